#pragma once
// The window's prompts: message boxes, exec() and the program's file dialogs, installed once at
// start-up; everything else reaches them through UserPrompts(). GUI thread only.
#include "base/u_UserPrompts.h"

#include <QMessageBox>

class TWindowPrompts : public IUserPrompts {
public:
    void Message(QWidget *AParent, TPromptIcon AIcon, const QString &ACaption, const QString &AText) override;
    TPromptButton Question(QWidget *AParent, TPromptIcon AIcon, const QString &ACaption, const QString &AText,
                           TPromptButtons AButtons, TPromptButton ADefault) override;
    int RunModal(QDialog &ADialog) override;
    QStringList ChooseFiles(QWidget *AParent, const TFileChoice &AChoice) override;
};

// The message box's icon of a prompt's icon.
QMessageBox::Icon MessageBoxIcon(TPromptIcon AIcon);

// Installs the window's prompts for the rest of the program's life.
void InstallWindowPrompts();
