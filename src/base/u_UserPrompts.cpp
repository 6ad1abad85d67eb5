/*
 * Prompts go through one process-wide pointer, which SetUserPrompts replaces without taking
 * ownership. While it is null, UserPrompts() hands out a local object that logs a warning and
 * answers at once, so callers need no null check.
 */
#include "base/u_UserPrompts.h"

#include <QDebug>

namespace {

IUserPrompts *gInstalled = nullptr;

class TUnwiredPrompts : public IUserPrompts {
public:
    void Message(QWidget *, TPromptIcon, const QString &ACaption, const QString &AText) override
    {
        qWarning().noquote() << "Сообщение без окна:" << ACaption << AText;
    }
    TPromptButton Question(QWidget *, TPromptIcon, const QString &ACaption, const QString &AText,
                           TPromptButtons AButtons, TPromptButton) override
    {
        qWarning().noquote() << "Вопрос без окна:" << ACaption << AText;
        return EscapeButton(AButtons);
    }
    int RunModal(QDialog &) override
    {
        qWarning() << "Диалог без окна";
        // Zero is QDialog::Rejected, so the caller sees a dismissed dialog.
        return 0;
    }
    QStringList ChooseFiles(QWidget *, const TFileChoice &AChoice) override
    {
        qWarning().noquote() << "Выбор файла без окна:" << AChoice.Caption;
        return {};
    }
};

} // namespace

IUserPrompts &UserPrompts()
{
    static TUnwiredPrompts unwired;
    return gInstalled ? *gInstalled : unwired;
}

IUserPrompts *CurrentUserPrompts()
{
    return gInstalled;
}

void SetUserPrompts(IUserPrompts *APrompts)
{
    gInstalled = APrompts;
}

TPromptButton EscapeButton(TPromptButtons AButtons)
{
    // The order decides: pbYes | pbNo answers pbNo, pbOk | pbCancel answers pbCancel.
    for (const TPromptButton button : {pbCancel, pbNo, pbClose, pbOk})
        if (AButtons & button)
            return button;
    // Takes the lowest set bit: pbSave | pbYes gives pbSave. The shift ends at zero once the bit
    // leaves the unsigned.
    for (unsigned bit = 1; bit != 0; bit <<= 1)
        if (AButtons & bit)
            return TPromptButton(bit);
    return pbNone;
}
