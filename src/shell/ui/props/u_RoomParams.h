#pragma once
// The properties dialog of a room, a room union or several selected rooms: geometry and
// fire-model inputs, kind and type for the risk method and, in a scenario, the fire room,
// automatic extinguishing and the hazard onset time. The rooms of a union keep one kind and
// type. GUI thread only.
#include "plan/u_XqClasses.h"
#include "shell/ui/props/DlgProps.h"
#include "shell/ui/props/u_RoomParamsLogic.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TGraphicXQ;

class Tf_RoomParams : public TObjectPropsForm<TGraphicRoom> {
    Q_OBJECT
public:
    Tf_RoomParams(QWidget *AOwner, TFireModel *AModel, TGraphicRoom *AObject,
                  TSyncableObjectList *AObjectList);

    // Opens the dialog over a room or union, or over several rooms (AObjectList not nullptr).
    static bool Edit(TFireModel *AModel, TGraphicRoom *ARoom, TSyncableObjectList *AObjectList);

protected:
    void Load(TGraphicRoom *AObject, TSyncableObjectList *AObjectList, bool AIsScenario) override;
    void Save(TGraphicRoom *AObject, TSyncableObjectList *AObjectList, bool &AValid) override;

private:
    void CreateDesignedForm();
    void LoadSingle(TGraphicRoom *ARoom);
    void LoadList(TGraphicRoom *ARoom);
    void SaveSingle(TGraphicRoom *ARoom, bool &AValid);
    void SaveList(TGraphicRoom *ARoom, TSyncableObjectList *AObjectList, bool &AValid);
    void Lock(TGraphicRoom *ARoom);
    bool CanEditKey(const TGraphicRoom *ARoom, const QString &AKey) const;
    // A number the user may have changed: written only when its text differs from the loaded one,
    // so a value with more decimals than shown survives an unrelated edit.
    static void LoadNumber(TCalcEdit *AEdit, double AValue);
    static bool NumberChanged(const TCalcEdit *AEdit);
    TGraphicXQ &Plan() const;

    void CheckAutoClick();
    void seActiveFloorCountChange();
    void cbRoomKindChange();
    void CBFireRoomClick();
    void btnEditMultyRoomClick();

    bool FIsScenario = false;
    TRoomChoices FKinds;
    TRoomChoices FQualities; // the entries of cbRoomQuality

    // Designed form (one object).
    QLineEdit *EditName = nullptr;
    TCalcEdit *EditHeight = nullptr;
    TCalcEdit *EditS = nullptr;
    QCheckBox *CheckAuto = nullptr;
    TCalcEdit *EditLuxStart = nullptr;
    TCalcEdit *Edit_Gd = nullptr;
    QSpinBox *seActiveFloorCount = nullptr;
    QLabel *lblStages = nullptr;
    TCalcEdit *Edit_Hr = nullptr;
    QComboBox *cbRoomKind = nullptr;
    QComboBox *cbRoomQuality = nullptr;
    QWidget *UnionPanel = nullptr;
    QPushButton *btnEditMultyRoom = nullptr;
    QWidget *ScenarioPanel = nullptr;
    QCheckBox *CBFireRoom = nullptr;
    QCheckBox *CBAutoPAvl = nullptr;
    QLabel *lbTofp = nullptr;
    QSpinBox *seTofp = nullptr;

    // Rows (several rooms).
    TCalcDlgProp *cedHeight = nullptr;
    TEditDlgProp<TSpinEdit> *sedFCount = nullptr;
    TCalcDlgProp *cedS = nullptr;
    TCalcDlgProp *cedGd = nullptr;
    TCalcDlgProp *cedHr = nullptr;
    TComboDlgProp *cbdKind = nullptr;
    TComboDlgProp *cbdQuality = nullptr;
    TEditDlgProp<TSpinEdit> *sedTOfp = nullptr;
};

// The editor of rooms and unions for the project's edit hook.
bool EditRoomParams(TFireModel *AModel, TClonableObject *AObject, TSyncableObjectList *AObjectList,
                    int AIndex);
