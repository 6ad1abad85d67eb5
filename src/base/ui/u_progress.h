#pragma once
// Progress window of a zone-model calculation ("Вычисление..."). The start-up instance serves
// foreground runs: it is window-modal over its owner, so while a run pumps events only its own
// buttons act and the project can be neither edited nor closed. A background run gets its own
// modeless instance. GUI thread only; background progress is delivered to it on that thread.
#include "base/u_XqProgress.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class Tf_progress : public QWidget {
    Q_OBJECT
public:
    // AStartupInstance: the one shared window of foreground runs (owner: the main window).
    explicit Tf_progress(QWidget *AOwner = nullptr, bool AStartupInstance = false);

    // Progress callback of a run. Passes a stop asked for here into the sender, shows the
    // report while visible and keeps the interface alive.
    void MathProgress(TXqProgressSender *Sender, const TXqProgressData &AProgressData);
    // Not the start-up instance: belongs to a background calculation.
    bool IsInThread() const { return !FStartupInstance; }
    bool IsStopCalc() const { return FIsStopCalc; }

    QLabel *TextTime = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *TextIter = nullptr;
    QLabel *TextIterAll = nullptr;
    QLabel *lblLeft = nullptr;
    QLabel *lblAll = nullptr;
    QLabel *lblRemainsTime = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *btMinimize = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void MinimizeClick();

    bool FStartupInstance;
    bool FIsStopCalc = false;
    bool FInProgress = false;
};
