#pragma once
// The flow calculation dialog: checks the network each time it becomes active, runs the
// calculation on a worker (the window stays live and its buttons wait), shows the total and,
// on Save, stamps the network's result info with it. GUI thread only.
#include "flow/ui/u_YV_FlowUi.h"

#include <QColor>
#include <QDialog>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TBackgroundRun;

class TFcalc : public QDialog {
    Q_OBJECT
public:
    explicit TFcalc(const TFlowModelLink &ALink);
    ~TFcalc() override;

    // Shows the dialog for the model; true when it closed with Save.
    static bool OpenModal(const TFlowModelLink &ALink);
    // The colour of the check's notes below its verdict: a warning's, not the success's green.
    static QColor CheckNoteColor() { return QColor(0xB3, 0x59, 0x00); }

    // The check of the network, as on activation.
    void CheckNetwork();
    // Starts the calculation; Finished tells when it is done.
    void Calculate();
    bool IsCalculating() const { return FRun != nullptr; }
    void Save();
    void done(int r) override;

    QPlainTextEdit *ProcCalc = nullptr;
    QCheckBox *chkRaz_vr = nullptr;
    QLabel *lblResult = nullptr;
    QPushButton *btnCalc = nullptr;
    QAction *acSave = nullptr;
    QAction *acCancel = nullptr;

signals:
    void CalculationFinished(bool ASuccess);

protected:
    void changeEvent(QEvent *AEvent) override;

private:
    void RunFinished(bool ASuccess, const QString &AError);
    void SetBusy(bool ABusy);

    TFlowModelLink FLink;
    double FTotalEvacTimeMinutes = 0;
    bool FCheckOk = false;
    bool FSaveEnabled = false; // Save's state outside a run
    bool FSaving = false;
    std::unique_ptr<TBackgroundRun> FRun;
};
