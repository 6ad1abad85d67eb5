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
// Fits the box to what it shows: at least as wide as its title needs (QMessageBox itself allows
// too little room, and the window system cuts the program's title in the middle), and a long name
// in its text (a path, a file name of 255 bytes) wrapped inside the box (QLabel wraps only between
// words, and such a name would run past the box's right edge): a run of more than
// LongRunChars characters without a space gets a zero-width space after each "/" and every
// WrapRunChars characters. The marks show as nothing, and a copy of the box's text while it is
// open leaves them out.
void FitMessageBox(QMessageBox &ABox);
constexpr int LongRunChars = 40;
constexpr int WrapRunChars = 30;
// AText with the marks FitMessageBox puts into long names.
QString WithWrapMarks(const QString &AText);
// The zero-width space FitMessageBox puts into long names.
constexpr char16_t WrapMark = u'\u200B';

// Installs the window's prompts for the rest of the program's life.
void InstallWindowPrompts();
