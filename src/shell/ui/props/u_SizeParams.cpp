/*
 * Builds a dialog with the name and value of a size mark, fills and locks both fields in Load, and
 * writes back in Save what may be edited.
 */
#include "shell/ui/props/u_SizeParams.h"

#include "shell/ui/props/u_FlowObjectFields.h"
#include "shell/ui/props/u_SafeParams.h"

#include <QFormLayout>

TfrmSizeParams::TfrmSizeParams(QWidget *AOwner, TFireModel *AModel, TXqSize *AObject,
                               TSyncableObjectList *AObjectList)
    : TObjectPropsForm(AOwner, AModel, AObject, AObjectList)
{
    setWindowTitle(QStringLiteral("Размер"));
    auto *form = new QFormLayout(this);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    form->addRow(QStringLiteral("Наименование:"), edName);
    ceValue = new TCalcEdit(this);
    ceValue->setObjectName(QStringLiteral("ceValue"));
    form->addRow(QStringLiteral("Значение, м:"), ceValue);
    resize(300, 90);
}

void TfrmSizeParams::Load(TXqSize *AObject, TSyncableObjectList *AObjectList, bool AIsScenario)
{
    // Remembered because Save is not told whether it works on a scenario.
    FIsScenario = AIsScenario;
    // Shows nothing for a default name, by the same rule as the safe area dialog.
    edName->setText(NameForEdit(AObject));
    ceValue->SetValue(AObject->Value());
    LockByProp(edName, AObject, AIsScenario, QStringLiteral("Name"));
    LockByProp(ceValue, AObject, AIsScenario, QStringLiteral("Value"));
    TObjectPropsForm::Load(AObject, AObjectList, AIsScenario);
}

void TfrmSizeParams::Save(TXqSize *AObject, TSyncableObjectList *AObjectList, bool &AValid)
{
    // Name and value are asked about separately, so one can be saved while the other is locked.
    if (AObject->CanEdit(!FIsScenario, QStringLiteral("Name")))
        AObject->SetName(edName->text());
    if (AObject->CanEdit(!FIsScenario, QStringLiteral("Value")))
        AObject->SetValue(ceValue->Value());
    TObjectPropsForm::Save(AObject, AObjectList, AValid);
}
