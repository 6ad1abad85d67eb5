#pragma once
// The questions, messages and pickers of the model parameters editor. Unset members use the
// message boxes; tests replace them. GUI thread only.
#include <QString>

#include <functional>
#include <optional>

class QWidget;

struct TModelParamsUiHooks {
    // The confirmation with a check box (MemoMessageDlg's result code).
    std::function<int(QWidget *AParent, const QString &ACaption, const QString &AText,
                      const QString &AButtons, const QString &ACheckCaption, int ADefault, int ACancel)>
        Memo;
};
TModelParamsUiHooks &ModelParamsUiHooks();

// A Yes/No warning through the prompts; true for Yes.
bool ModelParamsAsk(QWidget *AParent, const QString &ACaption, const QString &AText, bool ADefaultYes);
void ModelParamsMessage(QWidget *AParent, const QString &AText);
int ModelParamsMemo(QWidget *AParent, const QString &ACaption, const QString &AText, const QString &AButtons,
                    const QString &ACheckCaption, int ADefault, int ACancel);
