#pragma once
// The zone-model options editor of one fire model: fuel load, initial conditions, defaults of new
// plan elements and critical values of the hazard factors. Embedded by the model options dialog;
// Tf_ModelParamsDlg shows it alone. GUI thread only.
#include "plan/u_GraphicXQ.h"

#include "base/ui/NumberField.h"
#include <QDialog>
#include <QWidget>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class Tfr_FireParams;

class Tf_ModelParams : public QWidget {
public:
    explicit Tf_ModelParams(QWidget *AParent = nullptr);
    ~Tf_ModelParams() override;

    // Tags of the ">>" buttons: the default each one applies to the plan.
    enum TDefaultTag {
        dtRoomHeight = 1,
        dtRoomStartLux = 2,
        dtRoomGd = 3,
        dtDoorWidth = 4,
        dtDoorHeight = 5,
        dtWindowBottom = 6,
        dtDoortz = 7,
        dtWindowTv = 8,
        dtRoomHr = 9,
    };
    // The warning of a step above the largest, the largest written as the field shows numbers.
    static QString StepTooLargeMessage();

    // AGraphicXQ may be nullptr (no plan: no fire room, ">>" applies nothing).
    void Load(TGraphicXQ *AGraphicXQ, const TXQOptions &AOptions, bool AIsScenario);
    // False (after the question or message) leaves AOptions untouched.
    bool Save(TXQOptions &AOptions);
    bool CheckBeforeSave();

    void btTmaxClick();
    // Default critical values.
    void Button3Click();
    // One of the nine ">>" buttons.
    void Button4Click(int ATag);

    bool IsScenario() const { return FIsScenario; }
    Tfr_FireParams *FireParams() const { return FFireParams.get(); }
    QTabWidget *PageControl() const { return FPages; }
    TNumberEdit *DefaultEdit(int ATag) const { return FDefaultEdits[ATag]; }
    QPushButton *DefaultButton(int ATag) const { return FDefaultButtons[ATag]; }
    QWidget *BottomPanel() const { return FBottomPanel; }

    TNumberEdit *Edit12 = nullptr, *edtCalcStep = nullptr, *Edit9 = nullptr, *EditTd = nullptr;
    QToolButton *btTmax = nullptr;
    QRadioButton *RadioTanaka[3] = {};
    QCheckBox *CheckBoxSredneob_ofp = nullptr;
    TNumberEdit *Edit_T_pred = nullptr, *Edit_RoO2_pred = nullptr, *Edit_Roi1_pred = nullptr,
                *Edit_Roi2_pred = nullptr, *Edit_Roi3_pred = nullptr, *EditMu = nullptr,
                *Edit_q_pred = nullptr;
    QPushButton *Button3 = nullptr, *btnSave = nullptr, *btnCancel = nullptr;

private:
    void FocusOn(int APage, QWidget *AControl);

    TGraphicXQ *FGraphicXQ = nullptr;
    bool FIsScenario = false;
    std::unique_ptr<Tfr_FireParams> FFireParams;
    QTabWidget *FPages = nullptr;
    QWidget *FBottomPanel = nullptr;
    TNumberEdit *FDefaultEdits[10] = {};
    QPushButton *FDefaultButtons[10] = {};
};

// The editor alone: "Принять" saves into the plan's options and closes with OK; a refused save
// keeps the window open.
class Tf_ModelParamsDlg : public QDialog {
public:
    Tf_ModelParamsDlg(QWidget *AParent, TGraphicXQ *AGraphicXQ, bool AIsScenario);
    Tf_ModelParams *Editor() const { return FEditor; }
    void Accept();

private:
    TGraphicXQ *FGraphicXQ;
    Tf_ModelParams *FEditor;
};
