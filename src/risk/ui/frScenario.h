#pragma once
// The page of one assessment scenario: its description, the calculation-point results with the
// user's corrections, the risk inputs, the groups taking part and the rooms of the zone-model
// report. The page edits its TScenario directly; rows of the point grid are the scenario's points
// by position. GUI thread only.
#include "risk/RisksCommon.h"

#include "base/ui/NumberField.h"
#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QStyledItemDelegate>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class TGroupListEditorFrame;
class TRisksFrameWrapper;
class TScenario;
class TScenarioFrame;
class TScenarioReportParamsForm;

// One row of the calculation-point table as the grid shows and edits it.
struct TCalcPointRow {
    QString Name;
    bool IsOchag = false;
    bool Checked = false;
    int Id = 0; // position in the scenario's point list
    double VrSk = 0;
    double FactEvacTime = 0;
    double BlockTime = 0;
    double BlockTime08 = 0;
    double StartEvacTime = 0;
    double LoadedStartEvacTime = 0; // as filled: a real edit differs from it
    double ProbabilityOfEvacuation = 0;
    int NeevacCount = 0;
    int NeevacCountByUser = 0;
    QString Condition;
    bool IsCondition = true;
    int Personcount = 0;
    double Pep = 0;
    QString RoomName;
    // The zone model gave a blocking time / people pass the point: else its cells say so.
    bool BlockTimeCalculated = true;
    bool EvacTimeCalculated = true;
};

// The in-memory table of the grid. setData edits the row and then posts it: the check box column
// through the owner's post timer, the other columns at once. Writes are refused while loading.
class TCalcPointModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn {
        colName,
        colIsOchag,
        colChecked,
        colId,
        colVrSk,
        colFactEvacTime,
        colBlockTime,
        colBlockTime08,
        colStartEvacTime,
        colProbabilityOfEvacuation,
        colNeevacCount,
        colNeevacCountByUser,
        colCondition,
        colPersoncount,
        colPep,
        colRoomName,
        kColumnCount
    };
    explicit TCalcPointModel(QObject *AParent = nullptr);

    QVector<TCalcPointRow> Rows;
    QStringList Titles;
    bool Loading = false;
    int MinIndex = -1;                         // row drawn as the most critical point
    std::function<void(int ARow)> OnPost;      // row write-back
    std::function<void(int ARow)> OnCheckEdit; // a toggled check, posted later

    void SetRows(QVector<TCalcPointRow> ARows);
    void RowChanged(int ARow);
    QColor CellBackground(int ARow, int AColumn) const; // invalid: default
    QColor CellTextColor(int ARow, int AColumn) const;

    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation,
                        int ARole = Qt::DisplayRole) const override;
};

// Colours of the point grid: differing counts pink, a failed condition red, the most critical
// point's name orange.
class TCalcPointDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override;
};

class TScenarioFrame : public QWidget {
    Q_OBJECT
public:
    explicit TScenarioFrame(QWidget *AParent = nullptr);
    ~TScenarioFrame() override;

    TScenario *Scenario() const { return FScenario; }
    void SetScenario(TScenario *AValue);
    TRisksFrameWrapper &RisksFrame() const { return *FRisksFrame; }

    void Load();
    // False when the risk inputs refused a value (after its message).
    bool Save();
    void ShowInputsForSelectedF(TBuildingClass ABuildingClass);
    void UpdateIsPromRisks();
    bool IsPromRisks() const;
    bool RiskIsActive() const;
    void RefreshActivePage();
    void RefreshCalcStates();
    void RefreshCalcPointGrid(bool ARecalcNeevac);
    void RefreshRiskParams();
    void MoveCalcPointDataToPromRisksFrame();
    void SetStartEvacTime(const QString &AValue);
    // Posts a toggled check at once (the post timer does it otherwise).
    void PostPendingEdit();

    std::function<void(TScenario *AScenario, TScenarioFrame *APage)> OnDeleteScenario;
    std::function<void(TScenarioFrame *APage)> OnUpdateScenarioAction;

    // ---- controls ----
    QTabWidget *pcMain;
    QWidget *tsFireField, *tsResults, *tsRisks, *tsGroup, *tsReportParams;
    QLineEdit *edtFireSite, *edCalcAreaStr, *edAcceptBlockedOther, *edFireDangerOther;
    QPushButton *btnCalcAreaHint;
    QListWidget *clbBlock, *clbFireDanger;
    QPlainTextEdit *memEvacDescription, *memEvacCond;
    QPushButton *btnEvacDescriptionRtf;
    QTableView *grdCalcPoint;
    TCalcPointModel *mdCalcPoint;
    QLabel *lblEvacState, *lblBlockState;
    QPushButton *btnEvacReport, *btnBlockReport;
    QWidget *pnlStartEvacTime, *pnlFireSiteSquare;
    QLabel *lblStartEvacTime;
    TNumberEdit *edStartEvacTime;
    QPushButton *btnStartEvacTable;
    QDoubleSpinBox *edtFireSiteSquare;
    QCheckBox *chkEditBlock, *chkEditEvac;
    TGroupListEditorFrame *frGroupList;
    TScenarioReportParamsForm *ReportParamsForm() const { return FReportParams; }
    QTimer *tmrPost;

private:
    void BuildDescriptionTab();
    void BuildResultsTab();
    void Changed();
    void WriteBack(int ARow);
    void StartEvacTimeEdited();
    void FireSiteSquareEdited();
    void PickStartEvacTime();
    void ShowEvacReport();
    void ShowBlockReport();
    void EditEvacDescriptionRtf();
    void UpdateRtfButton();
    void GridDoubleClicked();

    TScenario *FScenario = nullptr; // not owned
    std::unique_ptr<TRisksFrameWrapper> FRisksFrame;
    TScenarioReportParamsForm *FReportParams = nullptr; // child of tsReportParams
    bool FIsLoading = false;
    bool FIsCalc = false;
    int FPendingRow = -1;
};

// The pages of the report dialog; neither list owns its pages.
class TScenarioFrameList : public QList<TScenarioFrame *> {
public:
    void UpdateIsPromRisks();
    void showInputsForSelectedF(TBuildingClass ABuildingClass);
};

// A tab of the report dialog that hosts one page.
class TTabSheetScenario : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    TScenarioFrame *ScenarioFrame = nullptr;
};
using TTabList = QList<TTabSheetScenario *>;
