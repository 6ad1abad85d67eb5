#pragma once
// The update check with its dialogs: ask the server, offer a newer version with its history,
// download and verify the installer with a progress window, then show the user where it lies.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QWidget;
class TFMUpdater;

// The download window: "Скачивание..." with a progress bar and "Отмена", which aborts the
// updater's transfer (as does closing the window). The caller owns the window.
QDialog *DownloadProgressForm(TFMUpdater *AUpdater, QWidget *AOwner);

// One check; it deletes itself when it ends.
class TUpdateCheck : public QObject {
    Q_OBJECT
public:
    // Starts a check unless one runs already; automatic mode is silent unless a version is offered.
    // Returns the running check, or nullptr when none was started.
    static TUpdateCheck *Start(QWidget *AMainWindow, bool AModeAuto);
    static TUpdateCheck *Running();
    ~TUpdateCheck() override;

    QDialog *ProgressWindow() const { return FProgress; }

signals:
    void Finished();

private:
    TUpdateCheck(QWidget *AMainWindow, bool AModeAuto);
    void Begin();
    void Checked(bool AOk);
    void Downloaded(bool AOk);
    void End();

    QPointer<QWidget> FMainWindow;
    bool FModeAuto;
    bool FWaitCursor = false;
    std::unique_ptr<TFMUpdater> FUpdater;
    QPointer<QDialog> FProgress;
};
