#pragma once
// The benchmarks' prompts while they run: nothing is shown; a question answers Cancel (else No,
// …, as a closed box would), a dialog runs through Run or is rejected. Installed for the life of
// the object.
#include "base/u_UserPrompts.h"
#include "shell/ui/props/DlgProps.h"

#include <QDialog>

#include <functional>

class TBenchPrompts : public IUserPrompts {
public:
    TBenchPrompts() : FBefore(CurrentUserPrompts()) { SetUserPrompts(this); }
    ~TBenchPrompts() override { SetUserPrompts(FBefore); }
    TBenchPrompts(const TBenchPrompts &) = delete;
    TBenchPrompts &operator=(const TBenchPrompts &) = delete;

    std::function<int(QDialog &)> Run;

    void Message(QWidget *, TPromptIcon, const QString &, const QString &) override {}
    TPromptButton Question(QWidget *, TPromptIcon, const QString &, const QString &, TPromptButtons AButtons,
                           TPromptButton) override
    {
        return EscapeButton(AButtons);
    }
    int RunModal(QDialog &ADialog) override { return Run ? Run(ADialog) : int(QDialog::Rejected); }
    QStringList ChooseFiles(QWidget *, const TFileChoice &) override { return {}; }

private:
    IUserPrompts *FBefore;
};

// A property dialog's host window run by ARun, with the dialog embedded in it.
template <typename F> std::function<int(QDialog &)> BenchRunProps(F ARun)
{
    return [ARun](QDialog &AHost) {
        auto *form = AHost.findChild<TPropsFormBase *>(QString(), Qt::FindDirectChildrenOnly);
        return form != nullptr ? ARun(AHost, *form) : int(QDialog::Rejected);
    };
}
