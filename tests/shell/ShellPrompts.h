#pragma once
// The button of the recording prompts that gives the project commands' answer.
#include "base/u_UserPrompts.h"
#include "shell/u_ProjectCommands.h"

inline TPromptButton ToButton(TAnswer AAnswer)
{
    switch (AAnswer) {
    case TAnswer::Yes:
        return pbYes;
    case TAnswer::No:
        return pbNo;
    case TAnswer::Ok:
        return pbOk;
    case TAnswer::Cancel:
        break;
    }
    return pbCancel;
}

// The kind of question the project commands asked, told by its buttons and icon.
inline TAskKind KindOf(TPromptButtons AButtons, TPromptIcon AIcon)
{
    if (AButtons & pbOk)
        return TAskKind::WarningOkCancel;
    if (AButtons & pbCancel)
        return TAskKind::InfoYesNoCancel;
    return AIcon == TPromptIcon::Question ? TAskKind::QuestionYesNo : TAskKind::WarningYesNo;
}
