/*
 * Declares the form shared by stairs and ramps, with a derived slope field and a panel that only
 * ramps show.
 */
#pragma once
// The dialog of a stair flight or a ramp. GUI thread only.
#include "plan/u_XqIsmClasses.h"
#include "shell/ui/props/DlgProps.h"

class QLabel;

class TfrmStairWayParams : public TObjectPropsForm<TStairWay> {
    Q_OBJECT
public:
    TfrmStairWayParams(QWidget *AOwner, TFireModel *AModel, TStairWay *AObject,
                       TSyncableObjectList *AObjectList);

    TSpinEdit *seLevel = nullptr;
    TCalcEdit *ceWidth = nullptr;
    TCalcEdit *ceLength = nullptr;
    TCalcEdit *ceHeight = nullptr;
    TCalcEdit *ceSlope = nullptr;
    QCheckBox *chkIsTop = nullptr;
    // Holds cbCanAsStair; Load hides it for an object that is not a TRamp.
    QWidget *RampPanel = nullptr;
    QCheckBox *cbCanAsStair = nullptr;

protected:
    void Load(TStairWay *AObject, TSyncableObjectList *AObjectList, bool AIsScenario) override;
    void Save(TStairWay *AObject, TSyncableObjectList *AObjectList, bool &AValid) override;

private:
    void seSlopeChange();

    // True only while Load sets length and height, so that seSlopeChange returns at once.
    bool FSlopeSuspended = false;
    bool FIsScenario = false;
};
