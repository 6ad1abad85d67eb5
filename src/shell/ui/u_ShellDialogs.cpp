#include "shell/ui/u_ShellDialogs.h"

#include "base/WaitCursor.h"
#include "base/u_Version.h"
#include "base/ui/DlgUtils.h"
#include "project/ui/u_ProjectFileDialogs.h"
#include "risk/ui/fNewScenario.h"
#include "shell/ui/u_Actions.h"

#include <QApplication>
#include <QMessageBox>

QWidget *TWidgetShellDialogs::Parent() const
{
    TActions_DataModule *m = TActions_DataModule::Instance();
    return m && m->MainWindow ? m->MainWindow : QApplication::activeWindow();
}

TAnswer TWidgetShellDialogs::Ask(TAskKind AKind, const QString &ACaption, const QString &AText)
{
    QMessageBox box(Parent());
    box.setWindowTitle(ACaption.isEmpty() ? QvApplicationTitle() : ACaption);
    box.setText(AText);
    switch (AKind) {
    case TAskKind::WarningYesNo:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        break;
    case TAskKind::InfoYesNoCancel:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case TAskKind::WarningOkCancel:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case TAskKind::QuestionYesNo:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TAnswer::Yes;
    case QMessageBox::No:
        return TAnswer::No;
    case QMessageBox::Ok:
        return TAnswer::Ok;
    default:
        return TAnswer::Cancel;
    }
}

void TWidgetShellDialogs::Message(const QString &AText)
{
    TActions_DataModule::ShowMessage(QvApplicationTitle(), AText);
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
