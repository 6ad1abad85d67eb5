/*
 * Declares a form whose editors are created in the constructor, filled by Load and read back by
 * Save.
 */
#pragma once
// The dialog of a stair landing. GUI thread only.
#include "plan/u_XqIsmClasses.h"
#include "shell/ui/props/DlgProps.h"

class TfrmEntryParams : public TObjectPropsForm<TEntryWay> {
    Q_OBJECT
public:
    TfrmEntryParams(QWidget *AOwner, TFireModel *AModel, TEntryWay *AObject,
                    TSyncableObjectList *AObjectList);

    TSpinEdit *seLevel = nullptr;
    TCalcEdit *ceWidth = nullptr;
    TCalcEdit *ceLength = nullptr;

protected:
    void Load(TEntryWay *AObject, TSyncableObjectList *AObjectList, bool AIsScenario) override;
    void Save(TEntryWay *AObject, TSyncableObjectList *AObjectList, bool &AValid) override;

private:
    // Set by Load and read by Save; its negation is the first argument of CanEdit.
    bool FIsScenario = false;
};
