/*
 * Declares a two-field form whose Load and Save overrides carry values between the widgets and the
 * mark.
 */
#pragma once
// The dialog of a size mark. GUI thread only.
#include "plan/u_XqIsmClasses.h"
#include "shell/ui/props/DlgProps.h"

class TfrmSizeParams : public TObjectPropsForm<TXqSize> {
    Q_OBJECT
public:
    TfrmSizeParams(QWidget *AOwner, TFireModel *AModel, TXqSize *AObject, TSyncableObjectList *AObjectList);

    // Both edits are created in the constructor as children of the dialog, which deletes them.
    QLineEdit *edName = nullptr;
    TCalcEdit *ceValue = nullptr;

protected:
    void Load(TXqSize *AObject, TSyncableObjectList *AObjectList, bool AIsScenario) override;
    void Save(TXqSize *AObject, TSyncableObjectList *AObjectList, bool &AValid) override;

private:
    bool FIsScenario = false;
};
