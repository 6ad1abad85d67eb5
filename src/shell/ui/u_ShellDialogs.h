#pragma once
// The questions and dialogs of the project commands as message boxes and file dialogs of the
// main window. GUI thread only.
#include "shell/u_ProjectCommands.h"

class QWidget;

class TWidgetShellDialogs : public IShellDialogs {
public:
    TAnswer Ask(TAskKind AKind, const QString &ACaption, const QString &AText) override;
    void Message(const QString &AText) override;
    QString SelectSaveProjectFile(const QString &ACurrent) override;
    QString SelectOpenProjectFile(const QString &ACurrent) override;
    bool NewScenario(TFMScenario &AProject, int &AEvacIndex, int &AFireIndex, QString &AName) override;
    int GridMessageDlg(const QString &ACaption, const QStringList &ARows) override;
    bool ModalActive() override;
    void BeginWait() override;
    void EndWait() override;

private:
    QWidget *Parent() const;
};
