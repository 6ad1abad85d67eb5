#pragma once
// The questions, messages and pickers of the model parameters editor: the questions and messages
// go through the prompts. GUI thread only.
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// A Yes/No warning through the prompts; true for Yes.
bool ModelParamsAsk(QWidget *AParent, const QString &ACaption, const QString &AText, bool ADefaultYes);
void ModelParamsMessage(QWidget *AParent, const QString &AText);
// The confirmation with a check box, run through the prompts: MemoMessageDlg's result code.
int ModelParamsMemo(QWidget *AParent, const QString &ACaption, const QString &AText, const QString &AButtons,
                    const QString &ACheckCaption, int ADefault, int ACancel);
