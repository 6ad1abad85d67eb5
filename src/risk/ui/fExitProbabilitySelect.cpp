/*
 * Asks for one probability that can come from a fixed item or from typing. Edit opens the dialog
 * through ShowValue, and the text of FOther is the single source of the result: ItemChosen copies
 * a fixed value into it, and TakeValue parses it. The check runs twice, first in accept to decide
 * whether the dialog may close, then in Edit to hand the number over.
 */
#include "risk/ui/fExitProbabilitySelect.h"

#include "base/u_UserPrompts.h"
#include "risk/ui/RadioGroupCalcEdit.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmExitProbabilitySelect::TfrmExitProbabilitySelect(QWidget *AParent) : QDialog(AParent)
{
    setWindowTitle(QStringLiteral("Вероятность выхода через аварийные или иные выходы"));
    QStringList items = kExitProbabilityItems;
    // "Другое" has to land at index 2, which ItemChosen and ShowValue take as manual entry, so
    // kExitProbabilityItems must hold exactly two strings.
    items << QStringLiteral("Другое");
    FRadio = new TRadioGroup(QString(), items, this);
    // A probability; every key is taken as typed and refused by name when it is none.
    FOther = new TNumberEdit(TNumberRange(0, 1), this);
    FOther->setText(QStringLiteral("0"));
    FOther->setAccessibleName(QStringLiteral("Другое"));
    FOther->setObjectName(QStringLiteral("edOther"));
    FOther->setEnabled(false);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FRadio);
    layout->addWidget(FOther);
    layout->addWidget(buttons);
    connect(FRadio, &TRadioGroup::Clicked, this, &TfrmExitProbabilitySelect::ItemChosen);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmExitProbabilitySelect::ItemChosen(int AIndex)
{
    if (AIndex == 0 || AIndex == 1)
        FOther->setText(RiskFloatText(ExitProbabilityOfItem(AIndex), 10));
    // Item 2 keeps the text already there as a starting point for typing; -1 keeps it too but
    // locks the edit.
    FOther->setEnabled(AIndex == 2);
}

void TfrmExitProbabilitySelect::ShowValue(double AValue)
{
    // Written as a negation so that NaN, which fails both comparisons, also ends with no item
    // selected.
    if (!(AValue >= 0 && AValue <= 1)) {
        FRadio->SetItemIndex(-1);
        ItemChosen(-1);
        return;
    }
    int item = 2;
    // The comparison is exact: a value that differs from a fixed one by rounding alone opens as
    // item 2.
    for (int i : {0, 1})
        if (AValue == ExitProbabilityOfItem(i))
            item = i;
    FRadio->SetItemIndex(item);
    FOther->setText(RiskFloatText(AValue, 10));
    ItemChosen(item);
}

bool TfrmExitProbabilitySelect::TakeValue(double &AValue)
{
    // Nothing chosen would otherwise write the edit's 0 over every room.
    if (FRadio->ItemIndex() < 0) {
        UserPrompts().Message(this, TPromptIcon::Information, QString(),
                              QStringLiteral("Выберите значение вероятности."));
        return false;
    }
    double value = 0;
    if (!RiskParseFloat(this, FOther->text(), QStringLiteral("Другое"), value))
        return false;
    if (value < 0 || value > 1) {
        UserPrompts().Message(this, TPromptIcon::Information, QString(),
                              QStringLiteral("Вероятность должна лежать в пределах от 0 до 1."));
        return false;
    }
    // Written after the last check, so a refused entry leaves the caller's value as it was.
    AValue = value;
    return true;
}

void TfrmExitProbabilitySelect::accept()
{
    double value = 0;
    // The number is dropped here; a refusal keeps the dialog open with the user's input.
    if (TakeValue(value))
        QDialog::accept();
}

bool TfrmExitProbabilitySelect::Edit(QWidget *AParent, double &AValue)
{
    TfrmExitProbabilitySelect form(AParent);
    form.ShowValue(AValue);
    if (UserPrompts().RunModal(form) != QDialog::Accepted)
        return false;
    return form.TakeValue(AValue);
}
