#pragma once
// The properties of a calculation point, one in its own form or several in rows.
#include "shell/ui/props/DlgProps.h"

#include "plan/u_XqClasses.h"

class Tf_CalcPointParams : public TObjectPropsForm<TCalcPoint> {
    Q_OBJECT
public:
    Tf_CalcPointParams(QWidget *AOwner, TFireModel *AModel, TCalcPoint *AObject,
                       TSyncableObjectList *AObjectList);

    // Single object.
    QLineEdit *edName = nullptr;
    TCalcEdit *edHr = nullptr;
    QCheckBox *chkIsOchag = nullptr;
    TCalcEdit *ceDist2Evak = nullptr;
    // Several objects.
    TCalcDlgProp *cedHr = nullptr;
    TCalcDlgProp *cedDist2Evak = nullptr;

protected:
    void Load(TCalcPoint *AObject, TSyncableObjectList *AObjectList, bool AIsScenario) override;
    void Save(TCalcPoint *AObject, TSyncableObjectList *AObjectList, bool &AValid) override;

private:
    // The distance is asked only for a point in the fire room.
    void chkIsOchagClick();
};
