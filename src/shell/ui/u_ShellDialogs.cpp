#include "shell/ui/u_ShellDialogs.h"

#include "base/WaitCursor.h"
#include "base/u_Version.h"
#include "base/ui/DlgUtils.h"
#include "project/ui/u_ProjectFileDialogs.h"
#include "risk/ui/fNewScenario.h"
#include "shell/ui/u_Actions.h"

#include <QApplication>

QWidget *TWidgetShellDialogs::Parent() const
{
    TActions_DataModule *m = TActions_DataModule::Instance();
    return m && m->MainWindow ? m->MainWindow : QApplication::activeWindow();
}

QWidget *TWidgetShellDialogs::PromptParent()
{
    return Parent();
}

QString TWidgetShellDialogs::SelectSaveProjectFile(const QString &ACurrent)
{
    QString name;
    return ::SelectSaveProjectFile(ACurrent, name, Parent()) ? name : QString();
}

QString TWidgetShellDialogs::SelectOpenProjectFile(const QString &ACurrent)
{
    QString name;
    return ::SelectOpenProjectFile(ACurrent, name, Parent()) ? name : QString();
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
