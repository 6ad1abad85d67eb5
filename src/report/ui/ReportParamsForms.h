#pragma once
// The option forms of the three model reports that the summary report includes. The report
// dialog embeds them without border; Load puts the options into the controls, Save takes them
// back. Neither checks anything: the controls' ranges are the only limits.
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QSpinBox;
class TIsmReportParams;
class TXqReportParams;
struct TYvReportParams;

// Zone-model report options. The rows of the quantity list carry their tag in Qt::UserRole: the
// hazard-factor heading, the heading of the volume averages, then the averaged quantities.
class TXqReportParamsForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int TagOfp = -3;
    static constexpr int TagAvg = -2;

    explicit TXqReportParamsForm(QWidget *AParent = nullptr);

    void Load(const TXqReportParams &AReportParams);
    void Save(TXqReportParams &AReportParams) const;

    // The row with the tag, or nullptr.
    QListWidgetItem *RowByTag(int ATag) const;

    QSpinBox *EditTableStep = nullptr;
    QComboBox *CBTbUnitsInReport = nullptr;
    QCheckBox *cbShowParamCharts = nullptr;
    QCheckBox *cbShowParamTables = nullptr;
    QListWidget *clbXQParams = nullptr;
    QButtonGroup *rgReportItem = nullptr;
    QComboBox *cbCPChartKind = nullptr;
    QCheckBox *chkInsertStageImages = nullptr;
    QCheckBox *chkOFP_q_InAllRooms = nullptr;
    QCheckBox *cbVision = nullptr;
    QSpinBox *seVisionOFPStep = nullptr;
    QCheckBox *cbVisionBW = nullptr;

private:
    void FillParamRows();
    void ParamRowChanged(QListWidgetItem *AItem);

    bool FSyncing = false;
};

// Flow-model report options.
class TYvReportParamsForm : public QWidget {
    Q_OBJECT
public:
    explicit TYvReportParamsForm(QWidget *AParent = nullptr);

    void Load(const TYvReportParams &AReportParams);
    void Save(TYvReportParams &AReportParams) const;

    QButtonGroup *rgReportType = nullptr;
    QCheckBox *chkInsertStageImages = nullptr;
};

// Individual-flow report options. The step and the number of intervals exclude each other when
// the user sets one of them above 0; loading shows the stored pair as it is.
class TIsmReportParamsForm : public QWidget {
    Q_OBJECT
public:
    explicit TIsmReportParamsForm(QWidget *AParent = nullptr);

    void Load(const TIsmReportParams &AReportParams);
    void Save(TIsmReportParams &AReportParams) const;

    QCheckBox *cbShowDetailTable = nullptr;
    QCheckBox *cbShowFloorImages = nullptr;
    QCheckBox *cbShowDinamicChart = nullptr;
    QCheckBox *cbShowDensityChart = nullptr;
    QCheckBox *cbShowDensityMap = nullptr;
    QSpinBox *seStepResult = nullptr;
    QSpinBox *seStepResultCount = nullptr;

private:
    bool FLoading = false;
};
