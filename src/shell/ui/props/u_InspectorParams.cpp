/*
 * Lets the user rename one counting line and refuses a name that another line of the same list
 * already has. Load puts the current name into the edit and keeps the scenario flag. Save uses
 * that flag to ask whether the name may change, looks for a duplicate, writes the name and then
 * hands over to the base class.
 */
#include "shell/ui/props/u_InspectorParams.h"

#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "shell/ui/props/u_FlowObjectFields.h"
#include "shell/ui/props/u_SafeParams.h"

#include <QFormLayout>

TFrmInspectorParams::TFrmInspectorParams(QWidget *AOwner, TFireModel *AModel, TXqInspector *AObject,
                                         TSyncableObjectList *AObjectList)
    : TObjectPropsForm(AOwner, AModel, AObject, AObjectList)
{
    setWindowTitle(QStringLiteral("Регистратор"));
    auto *form = new QFormLayout(this);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    form->addRow(QStringLiteral("Наименование:"), edName);
    resize(300, 60);
}

void TFrmInspectorParams::Load(TXqInspector *AObject, TSyncableObjectList *AObjectList, bool AIsScenario)
{
    FIsScenario = AIsScenario;
    edName->setText(NameForEdit(AObject));
    LockByProp(edName, AObject, AIsScenario, QStringLiteral("Name"));
    TObjectPropsForm::Load(AObject, AObjectList, AIsScenario);
}

void TFrmInspectorParams::Save(TXqInspector *AObject, TSyncableObjectList *AObjectList, bool &AValid)
{
    if (AObject->CanEdit(!FIsScenario, QStringLiteral("Name"))) {
        const QString name = edName->text();
        // Null when the line has no list or one of another type; the duplicate check and the index
        // update are then skipped.
        auto *list = dynamic_cast<TXqInspectorList *>(AObject->List());
        // The list's name index learns only of names given through it, so the live
        // lines are asked directly as well.
        bool used = false;
        if (!name.isEmpty() && list != nullptr) {
            TXqInspector *found = list->FindByName(name);
            used = found != nullptr && found != AObject;
            for (int i = 0; !used && i < list->Count(); ++i) {
                TXqInspector *other = list->GetItem(i);
                used = other != AObject && other->GetName().compare(name, Qt::CaseInsensitive) == 0;
            }
        }
        if (used) {
            UserPrompts().Message(this, TPromptIcon::Information, QvApplicationTitle(),
                                  QStringLiteral("Регистратор с именем \"%1\" уже существует!").arg(name));
            // Leaving here keeps the old name and skips the base class's save.
            AValid = false;
            return;
        }
        // The name is set first, because UpdateName is given just the object.
        AObject->SetName(name);
        if (list != nullptr)
            list->UpdateName(AObject);
    }
    TObjectPropsForm::Save(AObject, AObjectList, AValid);
}
