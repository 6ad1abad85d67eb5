#pragma once
// The stretcher transport window: counts of non-mobile people and staff, the rescue path taken
// from a route of the network (or typed), the time and its report. Kept on top, created once and
// reused. GUI thread only.
#include "flow/ui/u_YV_FlowUi.h"

#include "base/ui/NumberField.h"
#include <QDialog>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class TPipelineHelper;

class TfrmNosilkiCalc : public QDialog {
    Q_OBJECT
public:
    ~TfrmNosilkiCalc() override;

    // Binds the window to the model and shows it modeless.
    static void ShowForm(const TFlowModelLink &ALink, int APrecision);
    static TfrmNosilkiCalc *Instance(); // null before first use

    // The list entries: -1 for "<Не задано>", else a node or a segment index.
    int ChosenEnter() const;
    int ChosenCalcPoint() const;
    void SelectEnter(int ANode);
    void SelectCalcPoint(int AArea);
    // Checks the fields and computes the time; false (with a message) when a check fails.
    bool Calculate();
    // Writes the report and opens it; the file name, empty when nothing was written.
    QString Report();

    TNumberEdit *edNemobCount = nullptr;
    TNumberEdit *edPersonalCount = nullptr;
    QComboBox *cbEnter = nullptr;
    QComboBox *cbCalcPoint = nullptr;
    TNumberEdit *edHorizontalLength = nullptr;
    TNumberEdit *edStairWay = nullptr;
    QLineEdit *edResult = nullptr;
    QPushButton *btnCalc = nullptr;
    QPushButton *btnReport = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void changeEvent(QEvent *AEvent) override;

private:
    explicit TfrmNosilkiCalc(QWidget *AParent);
    // The window is modeless: the network may have changed or gone since it was bound. A changed
    // network is bound afresh; a gone one unbinds the window (false).
    bool EnsureCurrent();
    void Bind(const TFlowModelLink &ALink, int APrecision);
    void FillEnterList();
    void FillCalcPointList();
    void RefreshPath(bool AZero);
    void EnterChanged();
    void CalcPointChanged();

    TFlowModelLink FLink;
    std::unique_ptr<TPipelineHelper> FHelper;
    int FPrecision = 3;
    int FNodeCount = 0; // the network's size when bound
    int FAreaCount = 0;
    bool FLoading = false;
};
