#pragma once
// The window's prompts: message boxes, exec() and the program's file dialogs, installed once at
// start-up. The functions below take QMessageBox's own types and go through UserPrompts(), so a
// window asks as it always did and a test's stand-in still sees every prompt. GUI thread only.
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

// A message box with OK through the installed prompts.
void TellUser(QWidget *AParent, QMessageBox::Icon AIcon, const QString &ACaption, const QString &AText);
// A message box with AButtons through the installed prompts: the button pressed.
QMessageBox::StandardButton AskUser(QWidget *AParent, QMessageBox::Icon AIcon, const QString &ACaption,
                                    const QString &AText, QMessageBox::StandardButtons AButtons,
                                    QMessageBox::StandardButton ADefault = QMessageBox::NoButton);
// A dialog run modally through the installed prompts: its result.
int RunModal(QDialog &ADialog);
