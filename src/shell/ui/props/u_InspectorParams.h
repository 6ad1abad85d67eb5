/*
 * Declares a one-field dialog on the shared property form: Load fills the name edit and Save
 * checks it and writes it back.
 */
#pragma once
// The dialog of a counting line. GUI thread only.
#include "plan/u_XqIsmClasses.h"
#include "shell/ui/props/DlgProps.h"

class TFrmInspectorParams : public TObjectPropsForm<TXqInspector> {
    Q_OBJECT
public:
    TFrmInspectorParams(QWidget *AOwner, TFireModel *AModel, TXqInspector *AObject,
                        TSyncableObjectList *AObjectList);

    QLineEdit *edName = nullptr;

protected:
    void Load(TXqInspector *AObject, TSyncableObjectList *AObjectList, bool AIsScenario) override;
    void Save(TXqInspector *AObject, TSyncableObjectList *AObjectList, bool &AValid) override;

private:
    // Set by Load and read by Save, so Load has to run first.
    bool FIsScenario = false;
};
