#include "shell/ui/u_Startup.h"

#include "base/FileUtils.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/u_Version.h"
#include "base/u_YV_DrawingSets.h"
#include "base/u_YV_GrTempFiles.h"
#include "base/ui/DlgUtils.h"
#include "base/ui/u_WindowPrompts.h"
#include "base/ui/u_progress.h"
#include "draft/u_DraftProject.h"
#include "fire/u_DataModule_FireParams.h"
#include "shell/UpdateUtils.h"
#include "shell/ui/u_Actions.h"
#include "shell/ui/u_Main_Union.h"
#include "shell/ui/u_SystemError.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace {
// Tool tips (the hints of the commands) appear after the mouse rests for a second.
class THintPauseStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 1000;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

std::unique_ptr<QTranslator> &QtTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}
} // namespace

bool InstallQtTranslations()
{
    std::unique_ptr<QTranslator> &own = QtTranslator();
    if (own)
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    own = std::move(translator);
    return true;
}

void RemoveQtTranslations()
{
    // The translator takes itself out of the application when it goes.
    QtTranslator().reset();
}

void InitApplication(QApplication &AApp)
{
    // Every text the user sees is Russian, the standard dialogs' included, and so is every number
    // shown, whatever LANG the program starts under (Debian's default C.UTF-8 writes "1,000.5").
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    InstallQtTranslations();
    // The title (QvApplicationTitle) captions the main window and the shell's message boxes; it
    // is not made the display name, which the platform would append to every dialog's caption.
    QApplication::setStyle(new THintPauseStyle);
    // Every message, question and modal dialog of the program goes through the window's prompts.
    InstallWindowPrompts();
    // A dialog is never narrower than its title.
    InstallDialogTitleFit(AApp);
    // Projects may hold a survey draft: the import reads its archives and pick lists.
    InstallDraftImport();
}

TStartup::TStartup()
{
    Actions = std::make_unique<TActions_DataModule>();
    Actions->Init(false);
    MainWindow = std::make_unique<Tfm_Main>();
    // The window of foreground calculations, owned by the main window.
    Progress = new Tf_progress(MainWindow.get(), true);
    // Start-up ends with a new project, as the "Новый" command makes it.
    Actions->Action(QStringLiteral("act_FileNew"))->trigger();
    // The first picture already shows the commands as the update rules leave them.
    Actions->UpdateActions();
}

TStartup::~TStartup()
{
    MainWindow.reset();
    Actions.reset();
}

int RunProgram(QApplication &app)
{
    InitApplication(app);
    // The fire reference tables are compiled in; a damaged one shows at start-up, not mid-edit.
    try {
        TDataModule_FireParams::Instance();
    } catch (const EQvError &e) {
        ShowSystemError(e.message());
    }
    int rc = 0;
    {
        TStartup startup;
        startup.Actions->StartUpdateCycle(500);
        CreateAppMutexes(QStringLiteral("KelvarinQuorvantile"));
        startup.MainWindow->show();
        // The automatic update check waits for the first idle moment after the window shows.
        QTimer::singleShot(0, startup.Actions.get(),
                           [&startup] { startup.Actions->CheckUpdateOnFirstIdle(); });
        rc = app.exec();
    }
    FreeAppMutexes();
    RemoveQtTranslations();
    return rc;
}

int RunApplication(QApplication &app)
{
    // Settings, home folder and the flow drawing settings come first.
    GlobalState();
    DrawingSets();
    // Report files of the previous run: removed at start-up, when no viewer holds them open.
    TGrTemp::ClearReportFiles();
    // Project folders of copies that were killed; those of copies still running are locked.
    RemoveOrphanProjectTempDirs(GetAppTempPath());
    const int rc = RunProgram(app);
    SaveAndFreeDrawingSets();
    FreeGlobalState();
    return rc;
}
