/*
 * Builds a one-field dialog for a safe area, fills it in Load and writes the name back in Save,
 * each ending with the base form's own step.
 */
#include "shell/ui/props/u_SafeParams.h"

#include "shell/ui/props/u_FlowObjectFields.h"

#include <QFormLayout>

QString NameForEdit(const TClonableObject *AObject)
{
    return AObject->IsDefaultName() ? QString() : AObject->GetName();
}

TfrmSafeParams::TfrmSafeParams(QWidget *AOwner, TFireModel *AModel, TSafeArea *AObject,
                               TSyncableObjectList *AObjectList)
    : TObjectPropsForm(AOwner, AModel, AObject, AObjectList)
{
    setWindowTitle(QStringLiteral("Безопасная зона"));
    auto *form = new QFormLayout(this);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    form->addRow(QStringLiteral("Наименование:"), edName);
    resize(300, 60);
}

void TfrmSafeParams::Load(TSafeArea *AObject, TSyncableObjectList *AObjectList, bool AIsScenario)
{
    // Save receives no scenario flag, so it is kept here for the permission check there.
    FIsScenario = AIsScenario;
    edName->setText(NameForEdit(AObject));
    LockByProp(edName, AObject, AIsScenario, QStringLiteral("Name"));
    TObjectPropsForm::Load(AObject, AObjectList, AIsScenario);
}

void TfrmSafeParams::Save(TSafeArea *AObject, TSyncableObjectList *AObjectList, bool &AValid)
{
    // CanEdit takes the opposite flag, true outside a scenario; a name that may not be edited is
    // left untouched.
    if (AObject->CanEdit(!FIsScenario, QStringLiteral("Name")))
        AObject->SetName(edName->text());
    TObjectPropsForm::Save(AObject, AObjectList, AValid);
}
