#pragma once
// The results of one zone-model run: room means and hazard factors at the calculation points as
// charts and tables, the hazard pictures, and, after a calculation in the foreground, the place
// where the user accepts the results. GUI thread only.
#include "fire/ChartModel.h"
#include "zone/u_Ovindra.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace pugi {
class xml_document;
}

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class TChartView;
class TFireModel;
class TShowResultTableModel;
class TVisionOFPForm;
class TXqReportParams;

// What a box entry or a report item stands for; the "all" entries have none.
struct TRoomDataForTag {
    TRoomData *Room = nullptr;
    int RoomIdex = 0;
    int CpIdx = 0; // 0 the room-mean record, 1.. the room's calculation points
    bool IsCalcPoint() const { return CpIdx > 0; }
};

class TF_ShowResult : public QDialog {
public:
    // AShortResultFileName empty: stored results, nothing to accept. AStopped: a run the user
    // stopped, shown without anything to accept either. True when the window closed with OK.
    static bool OpenModal(TFireModel *AFireModel, TZoneMath *AZoneMath, const QString &AShortResultFileName,
                          uint16_t AVersion, TXqReportParams *AReportParams, bool AStopped = false);

    TF_ShowResult(QWidget *AParent, const QString &AShortResultFileName, uint16_t AVersion,
                  TXqReportParams *AReportParams, bool AStopped = false);
    ~TF_ShowResult() override;

    void InitForm(TZoneMath *AZoneMath, TFireModel *AFireModel);
    void DrawAllData();
    // The short result under AFileName, its folder made when missing; the old file is replaced
    // only by a complete new one. Errors raise EQvError.
    void SaveResultToFileXmlShort(const QString &AFileName);
    // The zone-model XML report of the shown results into ADoc (the step of the short result).
    void SaveResultToXml(pugi::xml_document &ADoc, TXqReportParams *AReportParams, bool AFull);
    void GenerateReport();
    // Left-axis labels: a power of ten below -15 is rounding noise and reads as 0.
    static QString ChartResultGetAxisLabel(const QString &AText);

    bool IsForView() const { return FIsForView; }

    // Controls, named for tests and for the layout.
    QTabWidget *PageControl = nullptr;
    QComboBox *ComboResultRooms = nullptr;
    QComboBox *ComboOFPRooms = nullptr;
    QGroupBox *RadioResults = nullptr;
    QGroupBox *RadioOFP = nullptr;
    QButtonGroup *RadioResultsGroup = nullptr;
    QButtonGroup *RadioOFPGroup = nullptr;
    QTabWidget *InnerResults = nullptr;
    QTabWidget *InnerOFP = nullptr;
    TChartView *ChartResult = nullptr;
    QTableView *GridResult = nullptr;
    QPushButton *ButtonSave = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonReport = nullptr;
    QLabel *OutOfDateLabel = nullptr;
    // On the hazard page of a model without calculation points: why there is nothing to show.
    QLabel *NoPointsLabel = nullptr;
    // Below the chart or the table: why a series or the table ends before the run does.
    QLabel *SeriesEndLabel = nullptr;
    QLabel *TableEndLabel = nullptr;
    static QString NoCalcPointsText();
    const TChartModel &Chart() const { return FChart; }
    // The hidden report page: its item choice and its list.
    int ReportItemChoice() const { return FReportItemChoice; }

    void done(int r) override;

private:
    void BuildControls();
    void FillReportItems(int AChoice);
    void SetReportItemChoice(int AChoice);
    void MarkForReport();
    const TRoomDataForTag *SelectedTag(QComboBox *ABox) const;
    void DrawMeanChart(TXQParameter AParam, const TRoomDataForTag *ATag);
    void DrawOfpChart(TXQParameter AParam, const TRoomDataForTag *ATag);
    void FillMeanTable(TXQParameter AParam, const TRoomDataForTag &ATag);
    void ShowEndNotes(QLabel *ALabel, const QStringList &ANotes);
    // Why a table of one record ending at ALastTime stops before the run: empty when it does not.
    QString TableEndNote(const TRoomDataForTag &ATag, TXQParameter AParam, double ALastTime) const;
    void FillOfpTable(TXQParameter AParam, const TRoomDataForTag &ATag);
    void FillAllTable(TXQParameter AParam, bool AOfp);
    void FollowSelection(const TRoomDataForTag *ATag, bool AOfpPage);
    void PlaceChartAndGrid();
    void ShowVisionPage();

    bool FIsForView;
    bool FDrawing = false;
    QString FShortResultFileName;
    uint16_t FVersion;
    TXqReportParams *ReportParams;
    TZoneMath *FZoneMath = nullptr;
    TFireModel *FFireModel = nullptr;
    TVisionOFPForm *FVisionOFP = nullptr; // child of its page
    QWidget *FVisionPage = nullptr;
    TChartModel FChart;
    std::unique_ptr<TShowResultTableModel> FGridModel;
    std::vector<TRoomDataForTag> FResultTags; // by box index; index 0 the "all" entry
    std::vector<TRoomDataForTag> FOfpTags;
    std::vector<TRoomDataForTag> FReportItems;
    int FReportItemChoice = 0; // 0 rooms, 1 calculation points
};
