#pragma once
// The dialogs of the project commands as the main window's file and scenario dialogs; the
// commands' questions stand over the main window. GUI thread only.
#include "shell/u_ProjectCommands.h"

class QWidget;

class TWidgetShellDialogs : public IShellDialogs {
public:
    QWidget *PromptParent() override;
    bool NewScenario(TFMScenario &AProject, int &AEvacIndex, int &AFireIndex, QString &AName) override;
    int GridMessageDlg(const QString &ACaption, const QStringList &ARows) override;
    bool ModalActive() override;
    void BeginWait() override;
    void EndWait() override;
    void WaitForSave(TBackgroundRun &ARun) override;
    void ShowSaveFailure(const std::exception_ptr &AError) override;

private:
    QWidget *Parent() const;
};
