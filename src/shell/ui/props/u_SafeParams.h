#pragma once
// The dialog of a safe area. GUI thread only.
#include "plan/u_XqIsmClasses.h"
#include "shell/ui/props/DlgProps.h"

class TfrmSafeParams : public TObjectPropsForm<TSafeArea> {
    Q_OBJECT
public:
    TfrmSafeParams(QWidget *AOwner, TFireModel *AModel, TSafeArea *AObject, TSyncableObjectList *AObjectList);

    QLineEdit *edName = nullptr;

protected:
    void Load(TSafeArea *AObject, TSyncableObjectList *AObjectList, bool AIsScenario) override;
    void Save(TSafeArea *AObject, TSyncableObjectList *AObjectList, bool &AValid) override;

private:
    bool FIsScenario = false;
};

// A name edit: empty while the object has its default name (empty text gives it
// back).
QString NameForEdit(const TClonableObject *AObject);
