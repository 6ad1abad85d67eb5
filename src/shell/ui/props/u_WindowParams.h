#pragma once
// The properties of a window, one in its own form or several in rows.
#include "shell/ui/props/DlgProps.h"

#include "plan/u_XqClasses.h"

class Tf_WindowParams : public TObjectPropsForm<TGraphicDoor> {
    Q_OBJECT
public:
    Tf_WindowParams(QWidget *AOwner, TFireModel *AModel, TGraphicDoor *AObject,
                    TSyncableObjectList *AObjectList);

    // Single object.
    TCalcEdit *EditHeight = nullptr;
    TCalcEdit *EditWidth = nullptr;
    TCalcEdit *EditBottom = nullptr;
    QSpinBox *Edit_Opened = nullptr;
    TCalcEdit *EditTv = nullptr;
    // Several objects.
    TCalcDlgProp *cedHeight = nullptr;
    TCalcDlgProp *cedWidth = nullptr;
    TCalcDlgProp *cedBottom = nullptr;
    TCalcDlgProp *cedTV = nullptr;
    TEditDlgProp<TSpinEdit> *sedOpen = nullptr;

protected:
    void Load(TGraphicDoor *AObject, TSyncableObjectList *AObjectList, bool AIsScenario) override;
    void Save(TGraphicDoor *AObject, TSyncableObjectList *AObjectList, bool &AValid) override;

private:
    // Locks what the model may not change.
    void SetEnabled(TGraphicDoor *AObject);
};
