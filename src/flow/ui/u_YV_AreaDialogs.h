#pragma once
// The two dialogs that set the length or the width of many segments of a network at once. Each
// is created on first use and kept for the rest of the run, so that the user's choices persist;
// every use binds it to the current model. GUI thread only.
#include "flow/ui/u_YV_FlowUi.h"
#include "plan/u_YV_PipeLine.h"

#include "base/ui/NumberField.h"
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// Which segments get the new width.
struct TAreaWidthFilter {
    enum TMode { wmAll, wmZeroWidth, wmValue };
    unsigned KindMask = 0; // bit k for segment kind k (1 horizontal .. 4 doorway)
    bool OnlySelected = false;
    bool ActiveFloorOnly = true;
    TMode Mode = wmAll;
    double Value = 0; // the width matched in Value mode
};
// The matching segments in index order.
TIntList MatchAreasForWidth(const TPipeLine &APipeLine, const TAreaWidthFilter &AFilter);

// "Определение длин участков": lengths from the drawing scale of a chosen segment.
class Tfm_YV_CalcL : public QDialog {
    Q_OBJECT
public:
    // True when closed by "Применить" (the lengths are then set).
    static bool OpenModal(const TFlowModelLink &ALink);
    static Tfm_YV_CalcL *Instance(); // null before first use

    void Bind(const TFlowModelLink &ALink);
    // Refills both segment lists, keeping their choices.
    void FillLists();
    void Apply();

    QComboBox *cbAreaForScale = nullptr;
    QRadioButton *rbAll = nullptr;
    QRadioButton *rbAllWithZero = nullptr;
    QRadioButton *rbWithNumber = nullptr;
    QComboBox *cbWithNumber = nullptr;
    QGroupBox *CBtypes = nullptr;
    QCheckBox *CBdver = nullptr;
    QCheckBox *CBLesB = nullptr;
    QCheckBox *CBlesT = nullptr;
    QCheckBox *CBgor = nullptr;
    QCheckBox *CBActivEtag = nullptr;

private:
    Tfm_YV_CalcL();
    void UpdateKinds();
    TFlowModelLink FLink;
};

// "Определение ширины участков": one width for a chosen set of segments.
class TfrmSetupAreaWidth : public QDialog {
    Q_OBJECT
public:
    // True when closed with OK; the width is then written when the model allows it.
    static bool OpenModal(const TFlowModelLink &ALink);
    static TfrmSetupAreaWidth *Instance();

    void Bind(const TFlowModelLink &ALink);
    // The first failing check's text and the widget to focus; empty when the input is sound.
    QString Validate(QWidget **AFocus = nullptr) const;
    TAreaWidthFilter Filter() const;
    void UpdateInfo();
    // Validates; closes with OK when segments match.
    void Apply();
    // Writes the width into the matching segments as one undo step.
    void WriteWidth();

    TNumberEdit *edtWidth = nullptr;
    QRadioButton *rbAll = nullptr;
    QRadioButton *rbNullValue = nullptr;
    QRadioButton *rbValue = nullptr;
    QComboBox *cbValue = nullptr;
    QCheckBox *chkDoor = nullptr;
    QCheckBox *chkStairDown = nullptr;
    QCheckBox *chkStairUp = nullptr;
    QCheckBox *chkHorizontal = nullptr;
    QCheckBox *chkActivEtag = nullptr;
    QCheckBox *chkOnlySelected = nullptr;
    QPlainTextEdit *mmoInfo = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    TfrmSetupAreaWidth();
    TFlowModelLink FLink;
};
