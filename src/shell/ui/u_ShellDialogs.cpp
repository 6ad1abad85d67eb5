/*
 * Passes the project commands' requests on to the widget dialogs, the wait cursor and the wait for
 * a save. Nothing is stored between calls: the methods that need a parent window ask
 * TActions_DataModule for it each time.
 */
#include "shell/ui/u_ShellDialogs.h"

#include "base/WaitCursor.h"
#include "base/u_Version.h"
#include "base/ui/DlgUtils.h"
#include "base/ui/u_ErrorReport.h"
#include "risk/ui/fNewScenario.h"
#include "shell/ui/u_Actions.h"
#include "shell/ui/u_SaveProgress.h"

#include <QApplication>

QWidget *TWidgetShellDialogs::Parent() const
{
    return TActions_DataModule::PromptParent();
}

QWidget *TWidgetShellDialogs::PromptParent()
{
    return Parent();
}

bool TWidgetShellDialogs::NewScenario(TFMScenario &AProject, int &AEvacIndex, int &AFireIndex, QString &AName)
{
    return TfrmNewScenario::OpenModal(&AProject, AEvacIndex, AFireIndex, AName, Parent());
}

int TWidgetShellDialogs::GridMessageDlg(const QString &ACaption, const QStringList &ARows)
{
    // The program's own grid dialog with its "ОК" and "Отмена".
    return ::GridMessageDlg(Parent(), ACaption, ARows);
}

bool TWidgetShellDialogs::ModalActive()
{
    return QApplication::activeModalWidget() != nullptr;
}

void TWidgetShellDialogs::BeginWait()
{
    BeginWaitCursor();
}

void TWidgetShellDialogs::EndWait()
{
    EndWaitCursor();
}

void TWidgetShellDialogs::WaitForSave(TBackgroundRun &ARun)
{
    WaitForSaveRun(Parent(), ARun);
}

void TWidgetShellDialogs::ShowSaveFailure(const std::exception_ptr &AError)
{
    // Rethrowing makes the stored exception the current one, which ShowCurrentException needs
    // because it is handed only the parent. AError must hold an exception, since rethrowing a null
    // pointer is undefined.
    try {
        std::rethrow_exception(AError);
    } catch (...) {
        ShowCurrentException(Parent());
    }
}
