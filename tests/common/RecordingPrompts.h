#pragma once
// The tests' stand-in for the window's prompts: installed for the life of the object (the one
// installed before comes back when it goes), it records every message, question, dialog run and
// file choice and answers them from the test's answers, without showing anything.
#include "base/u_UserPrompts.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <typeindex>
#include <typeinfo>
#include <vector>

class TRecordingPrompts : public IUserPrompts {
public:
    struct TPrompt {
        enum TKind { Message, Question, Run, File };
        TKind Kind = Message;
        QWidget *Parent = nullptr;
        TPromptIcon Icon = TPromptIcon::NoIcon;
        QString Caption;
        QString Text;
        TPromptButtons Buttons = pbNone;
        TPromptButton Default = pbNone;
        // Run: the dialog's class and title; File: the choice asked for.
        QString DialogClass;
        TFileChoice Choice;
    };

    TRecordingPrompts() : FBefore(CurrentUserPrompts()) { SetUserPrompts(this); }
    ~TRecordingPrompts() override { SetUserPrompts(FBefore); }
    TRecordingPrompts(const TRecordingPrompts &) = delete;
    TRecordingPrompts &operator=(const TRecordingPrompts &) = delete;

    // Answers to questions: Answer when set, else the next of Answers, else the button a closed
    // box answers (EscapeButton).
    std::function<TPromptButton(const TPrompt &)> Answer;
    std::deque<TPromptButton> Answers;
    // Runs a dialog in place of exec(); unset: the dialog is rejected. A dialog of a class given
    // to OnRun is run there instead.
    std::function<int(QDialog &)> Run;
    // Runs the dialogs of class T (or derived from it) with ARun in place of exec(); nullptr takes
    // T's runner out again.
    template <class T> void OnRun(std::function<int(T &)> ARun)
    {
        const std::type_index type(typeid(T));
        for (auto it = FRunners.begin(); it != FRunners.end();)
            it = it->Type == type ? FRunners.erase(it) : it + 1;
        if (!ARun)
            return;
        FRunners.push_back({type, [ARun](QDialog &ADialog, int &AResult) {
                                T *dialog = dynamic_cast<T *>(&ADialog);
                                if (dialog != nullptr)
                                    AResult = ARun(*dialog);
                                return dialog != nullptr;
                            }});
    }
    // Runs the dialogs of class T as the window's prompts do: shown, for the test to drive itself.
    template <class T> void RunShown()
    {
        OnRun<T>([](T &ADialog) { return ADialog.exec(); });
    }
    // The chosen files; unset: the choice is cancelled.
    std::function<QStringList(const TPrompt &)> Files;
    // Files answers the choice of a project file (one offering "*.fmt"): a save with *ASave, an
    // open with *AOpen, read at each choice (nullptr or empty: cancelled); any other choice is
    // cancelled.
    void AnswerProjectFiles(const QString *ASave, const QString *AOpen)
    {
        Files = [ASave, AOpen](const TPrompt &APrompt) {
            const QString *name = APrompt.Choice.Mode == TFileChoice::Save ? ASave : AOpen;
            if (!APrompt.Choice.Filter.contains(QLatin1String("*.fmt")) || name == nullptr)
                return QStringList();
            return name->isEmpty() ? QStringList() : QStringList{*name};
        };
    }

    // Messages go on to the prompts installed before this one (a fixture's), which record them;
    // only questions, runs and file choices stop here.
    bool PassMessagesOn = false;
    // Sees every prompt as it is recorded.
    std::function<void(const TPrompt &)> Seen;

    std::vector<TPrompt> Prompts;

    // The texts of the messages and questions shown, in order.
    QStringList Texts() const
    {
        QStringList texts;
        for (const TPrompt &prompt : Prompts)
            if (prompt.Kind == TPrompt::Message || prompt.Kind == TPrompt::Question)
                texts << prompt.Text;
        return texts;
    }
    // The texts of the messages and questions shown joined by "|", for one comparison.
    QString Joined() const { return Texts().join(QLatin1Char('|')); }
    // The prompts of one kind.
    std::vector<TPrompt> OfKind(TPrompt::TKind AKind) const
    {
        std::vector<TPrompt> found;
        for (const TPrompt &prompt : Prompts)
            if (prompt.Kind == AKind)
                found.push_back(prompt);
        return found;
    }
    void Clear() { Prompts.clear(); }

    void Message(QWidget *AParent, TPromptIcon AIcon, const QString &ACaption, const QString &AText) override
    {
        if (PassMessagesOn && FBefore != nullptr) {
            FBefore->Message(AParent, AIcon, ACaption, AText);
            return;
        }
        TPrompt prompt;
        prompt.Kind = TPrompt::Message;
        prompt.Parent = AParent;
        prompt.Icon = AIcon;
        prompt.Caption = ACaption;
        prompt.Text = AText;
        prompt.Buttons = pbOk;
        Record(prompt);
    }
    TPromptButton Question(QWidget *AParent, TPromptIcon AIcon, const QString &ACaption, const QString &AText,
                           TPromptButtons AButtons, TPromptButton ADefault) override
    {
        TPrompt prompt;
        prompt.Kind = TPrompt::Question;
        prompt.Parent = AParent;
        prompt.Icon = AIcon;
        prompt.Caption = ACaption;
        prompt.Text = AText;
        prompt.Buttons = AButtons;
        prompt.Default = ADefault;
        Record(prompt);
        if (Answer)
            return Answer(prompt);
        if (!Answers.empty()) {
            const TPromptButton answer = Answers.front();
            Answers.pop_front();
            return answer;
        }
        return EscapeButton(AButtons);
    }
    int RunModal(QDialog &ADialog) override
    {
        TPrompt prompt;
        prompt.Kind = TPrompt::Run;
        prompt.Caption = ADialog.windowTitle();
        prompt.DialogClass = QString::fromLatin1(typeid(ADialog).name());
        Record(prompt);
        for (auto it = FRunners.rbegin(); it != FRunners.rend(); ++it) {
            int result = QDialog::Rejected;
            if (it->Run(ADialog, result))
                return result;
        }
        return Run ? Run(ADialog) : int(QDialog::Rejected);
    }
    QStringList ChooseFiles(QWidget *AParent, const TFileChoice &AChoice) override
    {
        TPrompt prompt;
        prompt.Kind = TPrompt::File;
        prompt.Parent = AParent;
        prompt.Caption = AChoice.Caption;
        prompt.Choice = AChoice;
        Record(prompt);
        return Files ? Files(prompt) : QStringList();
    }

private:
    void Record(const TPrompt &APrompt)
    {
        Prompts.push_back(APrompt);
        if (Seen)
            Seen(APrompt);
    }

    struct TRunner {
        std::type_index Type;
        std::function<bool(QDialog &, int &)> Run;
    };
    std::vector<TRunner> FRunners;
    IUserPrompts *FBefore;
};

// Shows every dialog as the window's prompts do, for a test that drives the dialogs itself with
// timers; messages, questions and file choices are recorded.
class TShownDialogsPrompts : public TRecordingPrompts {
public:
    TShownDialogsPrompts()
    {
        Run = [](QDialog &ADialog) { return ADialog.exec(); };
    }
};
