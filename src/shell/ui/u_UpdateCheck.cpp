/*
 * Runs one update check at a time as a chain of callbacks. Start creates the object and Begin asks
 * the server; Checked offers a newer version and starts the download, and Downloaded tells the
 * user the result. Paths that fail or are declined lead to End as well. End leaves the deletion to
 * the event loop, because it can be called from a callback of the updater that the object owns.
 */
#include "shell/ui/u_UpdateCheck.h"

#include "base/misc_Files.h"
#include "base/u_GlobalState.h"
#include "base/u_HostServices.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/DlgUtils.h"
#include "shell/UpdateUtils.h"
#include "shell/ui/u_Actions.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString ServerUnavailableText = QStringLiteral(
    "Сервер обновлений временно не доступен. \r\nУбедитесь что есть соединение с интернетом или "
    "повторите попытку обновления позже.");

// Returned by reference so that Start can set the pointer, and End and the destructor can clear
// it.
TUpdateCheck *&RunningCheck()
{
    static TUpdateCheck *check = nullptr;
    return check;
}

void Say(const QString &AText)
{
    UserPrompts().Message(TActions_DataModule::PromptParent(), TPromptIcon::Information, QvApplicationTitle(),
                          AText);
}

// The request address from the configured server; empty when none is configured or usable.
QString RequestUrl()
{
    // Slashes at the end are cut before the path is added: "host//" becomes "host", and a text of
    // slashes alone becomes empty.
    QString server = GlobalState().Update().Server.trimmed();
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    // A bare "host" without a scheme parses as a relative path with an empty host, so the test
    // below turns it down.
    const QUrl url(server);
    if (server.isEmpty() || !url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return QString();
    return server + QLatin1String(UpdateRequestPath);
}

} // namespace

QDialog *DownloadProgressForm(TFMUpdater *AUpdater, QWidget *AOwner)
{
    auto *form = new QDialog(AOwner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                                         Qt::WindowCloseButtonHint);
    form->setWindowTitle(QStringLiteral("Скачивание..."));
    form->setFixedSize(400, 150);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *bar = new QProgressBar(form);
    bar->setObjectName(QStringLiteral("ProgressBar"));
    bar->setRange(0, 100);
    bar->setValue(0);
    layout->addWidget(bar);
    layout->addStretch();
    auto *buttons = new QDialogButtonBox(form);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    // The button and the close box both end in reject(): the transfer stops at once.
    QObject::connect(buttons, &QDialogButtonBox::rejected, form, &QDialog::reject);
    // AUpdater is held as a plain pointer and must outlive the window; the destructor of
    // TUpdateCheck keeps to this by deleting the window first.
    QObject::connect(form, &QDialog::rejected, form, [AUpdater] { AUpdater->Abort(); });
    // The updater keeps the callback after the window is gone; the guarded pointer is null by then
    // and the percentage is dropped.
    QPointer<QProgressBar> guarded(bar);
    AUpdater->SetOnProgress([guarded](int percent) {
        if (guarded)
            guarded->setValue(percent);
    });
    return form;
}

TUpdateCheck *TUpdateCheck::Start(QWidget *AMainWindow, bool AModeAuto)
{
    if (RunningCheck() != nullptr)
        return nullptr;
    auto *check = new TUpdateCheck(AMainWindow, AModeAuto);
    RunningCheck() = check;
    check->Begin();
    // Begin can end the check at once, for example when no server is configured. The pointer is
    // then null again, while check would be an object waiting for deletion.
    return RunningCheck();
}

TUpdateCheck *TUpdateCheck::Running()
{
    return RunningCheck();
}

TUpdateCheck::TUpdateCheck(QWidget *AMainWindow, bool AModeAuto)
    : FMainWindow(AMainWindow), FModeAuto(AModeAuto)
{
}

TUpdateCheck::~TUpdateCheck()
{
    // Pairs with the cursor set in Begin when the check is destroyed before the server has
    // answered.
    if (FWaitCursor)
        QApplication::restoreOverrideCursor();
    // Null if the main window has already deleted it as its child.
    delete FProgress.data();
    if (RunningCheck() == this)
        RunningCheck() = nullptr;
}

void TUpdateCheck::Begin()
{
    // With 1.2 installed and 1.5 declined, an automatic check passes 1.5 to the updater as the
    // current version, while a manual one passes 1.2.
    QString current = GetAppVersion();
    const TUpdateParams params = GlobalState().Update();
    // Versions up to a declined one are not offered again automatically.
    if (FModeAuto && NormalizeVersion(params.IgnorVersion) > NormalizeVersion(current))
        current = params.IgnorVersion;
    const QString url = RequestUrl();
    // No updater exists yet, which is allowed because Checked does not touch it when given false.
    if (url.isEmpty())
        return Checked(false);
    FUpdater = std::make_unique<TFMUpdater>(url, GetDownloadsPath(), current);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FWaitCursor = true;
    FUpdater->CheckUpdate([this](bool ok) { Checked(ok); });
}

void TUpdateCheck::Checked(bool AOk)
{
    // The wait cursor goes before any message or offer opens, and the flag keeps the destructor
    // from restoring it twice.
    if (FWaitCursor) {
        QApplication::restoreOverrideCursor();
        FWaitCursor = false;
    }
    if (!AOk) {
        if (!FModeAuto)
            Say(ServerUnavailableText);
        return End();
    }
    if (!FUpdater->NeedUpdate()) {
        if (!FModeAuto)
            Say(QStringLiteral("У вас установлена последняя версия."));
        return End();
    }
    const QString caption = FMainWindow ? FMainWindow->windowTitle() : QvApplicationTitle();
    const QString text = QStringLiteral("Доступна новая версия: ") + FUpdater->LastVersion() +
                         QStringLiteral("\n\r-----\n\r") + FUpdater->History();
    const QString buttons = QStringLiteral("Обновить,Отмена");
    const QString check = FModeAuto ? QStringLiteral("Не предлагать обновляться до этой версии") : QString();
    TMemoMessageDlg offer(FMainWindow, caption, text, buttons, check, -1, 1);
    UserPrompts().RunModal(offer);
    const int result = offer.ResultCode();
    // Codes 0 and 10 both start the download, so 10 does not store the version as declined.
    // Another code from 10 up, such as 11, stores it below; 1 just ends the check.
    if (result == 0 || result == 10) {
        FProgress = DownloadProgressForm(FUpdater.get(), FMainWindow);
        FProgress->show();
        FUpdater->DownLoad([this](bool ok) { Downloaded(ok); });
        return;
    }
    if (result >= 10) {
        // Read again after the dialog and written back whole, so only the declined version
        // changes.
        TUpdateParams params = GlobalState().Update();
        params.IgnorVersion = FUpdater->LastVersion();
        GlobalState().SetUpdate(params);
    }
    End();
}

void TUpdateCheck::Downloaded(bool AOk)
{
    // Hiding does not emit rejected, so the finished transfer is not aborted here.
    if (FProgress)
        FProgress->hide();
    if (!AOk) {
        Say(FUpdater->Aborted()
                ? QStringLiteral("Прервано пользователем.")
                : QStringLiteral(
                      "При скачивании файла произошла ошибка. Повторите попытку обновления позже."));
        return End();
    }
    // Nothing downloaded is run: the user installs the verified file from its folder.
    const QString folder = QDir::toNativeSeparators(GetDownloadsPath());
    OpenWithDesktop(QUrl::fromLocalFile(GetDownloadsPath()));
    Say(QStringLiteral(
            "Файл обновления загружен и проверен: %1\r\nЗакройте программу и установите обновление из "
            "папки %2.")
            .arg(QDir::toNativeSeparators(FUpdater->DownLoadFileName()), folder));
    End();
}

void TUpdateCheck::End()
{
    // Cleared before the signal, so a slot of Finished may start a new check. The destructor,
    // which runs later, compares the pointer and leaves that new entry alone.
    if (RunningCheck() == this)
        RunningCheck() = nullptr;
    emit Finished();
    deleteLater();
}
