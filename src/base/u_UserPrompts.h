#pragma once
// What the program asks and tells the user: messages, questions, modal dialogs and file choices.
// Every layer reaches the window's prompts through UserPrompts(); the shell installs the window's
// implementation (base/ui/u_WindowPrompts.*) once at start-up, tests a recording stand-in. Plain
// types only, so that a layer without widgets can ask too. GUI thread only.
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

enum class TPromptIcon { NoIcon, Information, Warning, Critical, Question };

// The buttons of a message box; the values are those of QMessageBox::StandardButton, so the
// window's implementation passes them on as they are.
enum TPromptButton : unsigned {
    pbNone = 0,
    pbOk = 0x00000400,
    pbSave = 0x00000800,
    pbYes = 0x00004000,
    pbNo = 0x00010000,
    pbClose = 0x00200000,
    pbCancel = 0x00400000,
};
using TPromptButtons = unsigned;

// A file to open (one or several) or a name to save to.
struct TFileChoice {
    enum TMode { Open, OpenMany, Save };
    TMode Mode = Open;
    QString Caption;
    // The folder or file the dialog starts at; empty: the folder last chosen.
    QString Directory;
    QString Filter;
    // Save: the extension the dialog adds to a name typed without one (before asking about
    // overwriting it); empty: none.
    QString DefaultSuffix;
    // Save: the dialog asks before a chosen file that exists is replaced.
    bool ConfirmOverwrite = true;
    // Open: when set, the dialog shows the "open read-only" box preset with it and answers its state.
    bool *ReadOnly = nullptr;
};

class IUserPrompts {
public:
    virtual ~IUserPrompts() = default;
    // A message box with OK over AParent (nullptr: the active window). ACaption empty: the
    // program's title.
    virtual void Message(QWidget *AParent, TPromptIcon AIcon, const QString &ACaption,
                         const QString &AText) = 0;
    // A message box with AButtons; ADefault pbNone leaves the box's own default. The button pressed
    // (closing the box answers its escape button).
    virtual TPromptButton Question(QWidget *AParent, TPromptIcon AIcon, const QString &ACaption,
                                   const QString &AText, TPromptButtons AButtons, TPromptButton ADefault) = 0;
    // Runs a dialog modally: its result code.
    virtual int RunModal(QDialog &ADialog) = 0;
    // The chosen files; empty when cancelled.
    virtual QStringList ChooseFiles(QWidget *AParent, const TFileChoice &AChoice) = 0;
};

// The installed prompts; while none is installed, a stand-in that shows nothing, logs each prompt
// as a warning and answers as a closed box would (EscapeButton; dialogs rejected).
IUserPrompts &UserPrompts();
// The installed prompts, nullptr while none is.
IUserPrompts *CurrentUserPrompts();
// Installs APrompts (not owned; nullptr takes the installed one out).
void SetUserPrompts(IUserPrompts *APrompts);

// The answer of a box closed without a choice: Cancel, else No, else Close, else OK, else the
// first button.
TPromptButton EscapeButton(TPromptButtons AButtons);
