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

// The window a box asked over AParent belongs to: AParent, unless a modal window the user works
// in is open that AParent's window is not (or is not opened from): then that modal window, so the
// box comes up on top of it. Without AParent, the modal window, else the active one.
QWidget *PromptOwner(QWidget *AParent);

// The message box's icon of a prompt's icon.
QMessageBox::Icon MessageBoxIcon(TPromptIcon AIcon);

// The width a window needs for the window system to write ATitle whole in its title bar, beside
// the bar's icon and buttons.
int WindowTitleWidth(const QString &ATitle);
// Makes the box at least that wide for its title (QMessageBox itself allows too little room, and
// the window system cuts the program's title in the middle).
void FitTitle(QMessageBox &ABox);

// Installs the window's prompts for the rest of the program's life.
void InstallWindowPrompts();
