#pragma once
// The individual-flow calculation window of one model: its options, the calculation log, a text
// summary of the stored results, the dynamics and door density charts and the density map, with
// a slider that steps the persons on the plan through their stored histories. The simulation is
// not started from here: the run command only checks the options and answers that the
// calculation is blocked, keeping the stored results. GUI thread only.
#include "fire/ChartModel.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSlider;
class QSpinBox;
class QTabWidget;
class TChartView;
class TFireModel;
class TGraphicXQ;
class TIsmOptionsForm;
class TIsmReportParams;
class TRunControl;

// One line of the calculation log: the index of the person it concerns, negative for a general
// line.
struct TIsmLogLine {
    QString Text;
    int PersonIndex = -1;
};

class TfrmIsmCalculate : public QWidget {
public:
    explicit TfrmIsmCalculate(QWidget *AOwner = nullptr);
    ~TfrmIsmCalculate() override;

    static const QString BlockedMessage;

    TFireModel *FireModel() const { return FFireModel; }
    // The model shown; nullptr shows none. A model other than the current one starts a fresh log
    // and fresh charts.
    void SetFireModel(TFireModel *AModel);

    void SetRunning();
    void SetIdle();
    // The options form into the plan's options; false (after the form's message) when they are
    // not valid.
    bool SaveOptions();
    // The log lines of person AFilter and the general ones; every line when AFilter is negative.
    void ShowLog(int AFilter);
    void ShowResult();

    void acCalculateExecute();
    // Asks the run of the window to stop; every run command starts with a fresh run control.
    void acStopExecute();
    // The run control of the current or last run command, for the simulation to follow.
    TRunControl &RunControl() const { return *FRunControl; }
    void acReportExecute();

    // Report options of the assessment project (not owned); nullptr: the report's defaults.
    TIsmReportParams *FReportParams = nullptr;
    // Log lines; the simulation fills them.
    std::vector<TIsmLogLine> FLog;
    // Called after the run command, to repaint the project tree.
    std::function<void()> OnAfterCalculate;

    QTabWidget *pcIsm = nullptr;
    QWidget *tsSourceData = nullptr, *tsLog = nullptr, *tsResult = nullptr, *tsDinamicChart = nullptr,
            *tsDensityChart = nullptr, *tsDensityMap = nullptr;
    QComboBox *cbLogPerson = nullptr;
    QPlainTextEdit *mmoLog = nullptr, *mmRes = nullptr;
    TChartView *ChartResult = nullptr, *ChartDensity = nullptr;
    QLabel *imDensityMap = nullptr;
    QWidget *pnCalc = nullptr, *pnTools = nullptr;
    QSpinBox *seStep = nullptr;
    QSlider *tbStep = nullptr;
    QAction *acCalculate = nullptr, *acStop = nullptr, *acReport = nullptr;
    TIsmOptionsForm *FSrcDataForm = nullptr; // a child of the source-data page

    // The chart models behind the two chart pages, for checks.
    const TChartModel &DinamicChart() const { return FDinamicChart; }
    const TChartModel &DensityChart() const { return FDensityChart; }

protected:
    void closeEvent(QCloseEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void pcIsmChange();
    void cbLogPersonChange();
    void tbStepChange();
    void seStepChange();
    void ShowDinamicChart();
    void ShowDensityChart();
    void ShowDensityMap();
    bool HasResults() const;
    bool CanReport() const;

    TFireModel *FFireModel = nullptr;
    TGraphicXQ *FXq = nullptr;
    std::unique_ptr<TRunControl> FRunControl;
    TChartModel FDinamicChart, FDensityChart;
    // 1 once the page's chart is built, 0 when it must be rebuilt.
    int FDinamicTag = 0, FDensityTag = 0;
};

// The single calculation window, nullptr before the first ShowIsmCalculateWindow (or after its
// owner went).
TfrmIsmCalculate *IsmCalculateWindow();
// Creates the window on first use, owned by AMainWindow and centred on it; then shows AModel with
// AReportParams, not modally.
void ShowIsmCalculateWindow(QWidget *AMainWindow, TFireModel *AModel, TIsmReportParams *AReportParams);
// The window must not outlive the model it shows: call before AModel is freed (a variant deleted,
// the project closed). The window then shows no model and is hidden.
void ForgetIsmCalculateModel(const TFireModel *AModel);
