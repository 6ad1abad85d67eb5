#pragma once
// Progress window of a calculation ("Вычисление..."). The start-up instance serves foreground
// runs: the run works on a worker while the caller waits in this window's event loop, and the
// window is window-modal over its owner, so only its own buttons act and the project can be
// neither edited nor closed meanwhile. A background run gets its own modeless instance.
// GUI thread only; progress reaches it as queued notices of the run.
#include "base/u_ProgressData.h"

#include <QWidget>

#include <functional>
#include <memory>

class TBackgroundRun;
class QLabel;
class QProgressBar;
class QPushButton;

class Tf_progress : public QWidget {
    Q_OBJECT
public:
    // AStartupInstance: the one shared window of foreground runs (owner: the main window).
    explicit Tf_progress(QWidget *AOwner = nullptr, bool AStartupInstance = false);

    // Shows a progress snapshot while visible. Never pumps events.
    void ShowProgress(const TProgressData &AProgressData);
    // A background run's window: shows ARun's progress as it arrives; closing the window stops
    // the run. AShown, when given, gets every snapshot the window is given (while hidden too), so
    // that another view shows the same figures.
    void Follow(TBackgroundRun &ARun, std::function<void(const TProgressData &)> AShown = {});
    // A foreground run: shows the window and waits in its own event loop until the started ARun
    // has finished, showing its progress; closing the window (after the question) stops the run.
    // Returns after success, else raises the run's error: EQvRunStopped when it gave up on a stop,
    // EQvError with its text otherwise.
    void WaitFor(TBackgroundRun &ARun);
    // Not the start-up instance: belongs to a background calculation.
    bool IsInThread() const { return !FStartupInstance; }
    bool IsStopCalc() const { return FIsStopCalc; }
    // The window of a run that has ended: freed now or, while its stop question is up, once the
    // question is answered (the question's box is the window's child, on the stack of the close
    // that asks: freeing the window under it would free the box).
    static void Dispose(std::unique_ptr<Tf_progress> AWindow);

    QLabel *TextTime = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *TextIter = nullptr;
    QLabel *TextIterAll = nullptr;
    QLabel *lblLeft = nullptr;
    QLabel *lblAll = nullptr;
    QLabel *lblRemainsTime = nullptr;
    QLabel *lblWaiting = nullptr; // why a run that has not started waits; hidden otherwise
    QPushButton *Button1 = nullptr;
    QPushButton *btMinimize = nullptr;

signals:
    // Closing the window asked the shown run to stop.
    void StopRequested();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void MinimizeClick();

    bool FStartupInstance;
    bool FIsStopCalc = false;
    bool FAsking = false;
    bool FDisposed = false; // the run has ended; the window goes after the question
};
