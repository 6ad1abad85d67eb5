/*
 * Asks in a modal two-option dialog whether emergency or other exits exist and turns the answer
 * into an exit probability and a matching index. SelectValue builds the form on the stack, runs it
 * through UserPrompts and writes both outputs only when the dialog is accepted, so a cancel leaves
 * the caller's values as they were.
 */
#include "risk/ui/fSelectExit.h"

#include "base/u_UserPrompts.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

TEvacForm::TEvacForm(QWidget *AParent) : QDialog(AParent)
{
    setWindowTitle(QStringLiteral("Выберите значение"));
    FRadio = new TRadioGroup(
        QString(),
        {QStringLiteral(
             "Аварийные или иные выходы имеются, но значение вероятности эвакуации через них отсутствуют"),
         QStringLiteral("Аварийные или иные выходы отсутствуют")},
        this);
    FRadio->SetItemIndex(0);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Выбор"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FRadio);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TEvacForm::SelectValue(QWidget *AParent, double &AValue, TPdv &APdvIndex)
{
    TEvacForm form(AParent);
    if (UserPrompts().RunModal(form) != QDialog::Accepted)
        return false;
    // Index 1 is the second caption and gives pdvAbsent with 0.001; any other index gives
    // pdvAvalaible with 0.03.
    const bool absent = form.FRadio->ItemIndex() == 1;
    APdvIndex = absent ? pdvAbsent : pdvAvalaible;
    AValue = absent ? 0.001 : 0.03;
    return true;
}
