#pragma once
// The dialog of persons of the individual-flow plan: one person in its designed
// form, several in rows, and the template of a multi-person placement in the
// designed form with its own buttons. GUI thread only.
#include "plan/u_XqIsmClasses.h"
#include "shell/ui/props/DlgProps.h"

#include <functional>

class QPushButton;
class TGraphicXQ;

class TfrmPerson : public TObjectPropsForm<TXqPerson> {
    Q_OBJECT
public:
    TfrmPerson(QWidget *AOwner, TFireModel *AModel, TXqPerson *AObject, TSyncableObjectList *AObjectList);

    // Edits the base person, the count and the placement of AMultyPerson; True on
    // "Принять".
    static bool EditMultyPerson(TFireModel *AModel, TXqMultyPerson *AMultyPerson);
    // Designed form.
    QLineEdit *edtName = nullptr;
    TCalcEdit *ceModelDelay = nullptr;
    QComboBox *cbMMGroup = nullptr;
    TCalcEdit *ceSqProj = nullptr;
    QToolButton *btSqProj = nullptr;
    QComboBox *cbSafe = nullptr;
    QComboBox *cbGroup = nullptr;
    QToolButton *sbEditGroup = nullptr;
    QToolButton *sbDelGroup = nullptr;
    QToolButton *sbAddGroup = nullptr;
    QWidget *BottomPanel = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QWidget *GroupPanel = nullptr;
    QSpinBox *seCountPerson = nullptr;
    QComboBox *cbPlaceType = nullptr;
    QComboBox *cbAllocMethod = nullptr;
    // Rows of several persons.
    TComboDlgProp *cbdMMGroup = nullptr;
    TCalcDlgProp *cedSqProj = nullptr;
    TCalcDlgProp *cedModelDelay = nullptr;
    TComboDlgProp *cbdSafe = nullptr;
    TComboDlgProp *cbdGroup = nullptr;

    void sbGroupClick(QToolButton *AButton);

protected:
    void Load(TXqPerson *AObject, TSyncableObjectList *AObjectList, bool AIsScenario) override;
    void Save(TXqPerson *AObject, TSyncableObjectList *AObjectList, bool &AValid) override;

private:
    TGraphicXQ *Plan() const;
    void BuildDesignedForm();
    void cbMMGroupChange(int AIndex);
    void btSqProjClick();
    // The lists with the entry of AIndex (-1: the first one) selected.
    void FillMMGroups(QComboBox *ABox, int AGroup);
    void FillSafeAreas(QComboBox *ABox, const TSafeArea *ASelected);
    void FillGroups(QComboBox *ABox, const TXQPersonGroup *ASelected);
    // The common part of the single-object and the multi-person load and save.
    void LoadPerson(const TXqPerson *APerson);
    void SavePerson(TXqPerson *APerson);

    TXqPerson *FPerson = nullptr; // the edited person; not owned
};
