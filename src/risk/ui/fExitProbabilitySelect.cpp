#include "risk/ui/fExitProbabilitySelect.h"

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
    items << QStringLiteral("Другое");
    FRadio = new TRadioGroup(QString(), items, this);
    FOther = new QLineEdit(QStringLiteral("0"), this);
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
    FOther->setEnabled(AIndex == 2);
}

bool TfrmExitProbabilitySelect::Edit(QWidget *AParent, double &AValue)
{
    TfrmExitProbabilitySelect form(AParent);
    if (RiskRunDialog(form) != QDialog::Accepted)
        return false;
    double value = 0;
    if (!RiskParseFloat(AParent, form.FOther->text(), QStringLiteral("Другое"), value))
        return false;
    if (value < 0 || value > 1) {
        RiskMessage(AParent, QString(), QStringLiteral("Вероятность должна лежать в пределах от 0 до 1."));
        return false;
    }
    AValue = value;
    return true;
}
