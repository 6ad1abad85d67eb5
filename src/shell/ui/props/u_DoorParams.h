#pragma once
// The properties of a door or an opening without a door, one in its own form or several in rows.
#include "shell/ui/props/DlgProps.h"

#include "plan/u_XqClasses.h"

class Tf_DoorParams : public TObjectPropsForm<TGraphicDoor> {
    Q_OBJECT
public:
    Tf_DoorParams(QWidget *AOwner, TFireModel *AModel, TGraphicDoor *AObject,
                  TSyncableObjectList *AObjectList);

    // Single object.
    TCalcEdit *EditHeight = nullptr;
    TCalcEdit *EditWidth = nullptr;
    QSpinBox *Edit_Opened = nullptr;
    TCalcEdit *Edit_tz = nullptr;
    QComboBox *cbProemType = nullptr;
    QFrame *ScenarioPanel = nullptr;
    QCheckBox *cbIsBlocked = nullptr;
    QFrame *ActionPanel = nullptr;
    QCheckBox *cbReverse = nullptr;
    // Several objects.
    TCalcDlgProp *cedHeight = nullptr;
    TCalcDlgProp *cedWidth = nullptr;
    TEditDlgProp<TSpinEdit> *sedOpen = nullptr;
    TCalcDlgProp *cedTZ = nullptr;
    TComboDlgProp *cbdType = nullptr;
    TCheckDlgProp *cbdBlock = nullptr;

protected:
    void Load(TGraphicDoor *AObject, TSyncableObjectList *AObjectList, bool AIsScenario) override;
    void Save(TGraphicDoor *AObject, TSyncableObjectList *AObjectList, bool &AValid) override;

private:
    // Locks what the model may not change.
    void SetEnabled(TGraphicDoor *AObject);
    // Reversing the opening direction applies to doors only; a change of the type clears it.
    void cbProemTypeClick();
    bool InBase() const { return !IsScenario(); }
};
