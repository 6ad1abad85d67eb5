/*
 * Turns the questions and messages of the model parameters editor into calls of the common prompt
 * functions, so that a caller gets a plain bool or result code and never handles a dialog itself.
 */
#include "fire/ui/u_ModelParamsHooks.h"
#include "base/ui/u_WindowPrompts.h"

#include "base/u_Version.h"
#include "base/ui/DlgUtils.h"

#include <QApplication>
#include <QMessageBox>

bool ModelParamsAsk(QWidget *AParent, const QString &ACaption, const QString &AText, bool ADefaultYes)
{
    // Whatever the default button is, an answer other than Yes counts as No.
    return AskUser(AParent, QMessageBox::Warning, ACaption, AText, QMessageBox::Yes | QMessageBox::No,
                   ADefaultYes ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

void ModelParamsMessage(QWidget *AParent, const QString &AText)
{
    TellUser(AParent, QMessageBox::Information, QvApplicationTitle(), AText);
}

int ModelParamsMemo(QWidget *AParent, const QString &ACaption, const QString &AText, const QString &AButtons,
                    const QString &ACheckCaption, int ADefault, int ACancel)
{
    TMemoMessageDlg dialog(AParent, ACaption, AText, AButtons, ACheckCaption, ADefault, ACancel);
    RunModal(dialog);
    return dialog.ResultCode();
}
