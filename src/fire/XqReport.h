#pragma once

#include "base/u_TSet.h"
#include "zone/u_Ovindra.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Time unit of the summary table of blocking times.
enum TTbUnits : uint8_t { tbuSeconds, tbuMinutes };

// What the summary table and the hazard-factor tables list: calculation points or rooms.
enum TXqReportItem : uint8_t { riCalcPoint, riRoom };

// Chart layout: one wide chart per quantity and table; one chart per quantity holding every
// table; one small chart per quantity and table.
enum TResultChartKind : uint8_t { rgkSinglyWide, rgkAllInOne, rgkSinglyCompact };

// Options of a zone-model report. The assessment project keeps one for all its scenarios.
class TXqReportParams {
public:
    TTbUnits TbUnits = tbuMinutes;
    int32_t ShowResStep = 10; // seconds between table rows
    bool IncludeOFPParams = true;
    TXQParameters IncludedAvgParams{prFp};
    bool ShowParamTables = true;
    bool ShowParamCharts = true;
    TXqReportItem ReportItem = riCalcPoint;
    bool InsertStageImages = true;
    bool OFP_q_InAllRooms = true;
    TResultChartKind ChartKind = rgkSinglyWide;
    bool IncludeVisionOFP = false;
    int32_t VisionOFPStep = 10;
    bool VisionOFPBlack = false;
    // Rooms left out when ReportItem is riRoom; owned by whoever assigns it.
    const TSetIDs *RoomsNotInReport = nullptr;

    // Whether a quantity is reported for an entry (an entry may be absent).
    bool IncludeParam(TXQParameter AParam, const TRoomData *ARoomData) const;
    bool IncludeAvgParams() const { return !IncludedAvgParams.isEmpty(); }
    // The set as the decimal text of its 16-bit value.
    QString IncludedAvgParamsToString() const;
    // Empty text gives the empty set; text that is not a whole number raises EQvError.
    void IncludedAvgParamsFromString(const QString &AStr);
};

// Degrees Celsius from kelvins, the way the reports print them (273, not 273.15).
inline double KelvinToCelsius(double x)
{
    return x - 273;
}

class QByteArray;
class TFireModel;
class TGraphicRoom;
class TXqTableList;
class TXQTable;
class TXqRtfParts;
class TXqPictures;
class TXqItemTable;

// The plate heights of a room, "0.###"; for a room union every live member's height with its
// name in brackets, joined by ", ".
QString GetRoomHeightText(const TGraphicRoom *ARoom);

// The layout of a result table of the zone reports: the widths (AWidths, twips) and the text size
// (AHalfPoints) the report gives the table, mended only where a word or a number would be split in
// its cell or the table would pass the page margin (base/RtfColumnFit.h). AHeader: the header cells
// as RTF, each ended by "\cell"; ACells: the cells' texts by column as written; ABoldColumns: the
// data columns written bold.
struct TZoneTableLayout {
    QString Size;                                  // "fsN", as the paragraphs take it
    std::vector<int> Widths;                       // twips
    int Gap = -1;                                  // the cells' margin of each side; -1: the row's own
    QString Row(int ABorder, bool ACentred) const; // the closing row definition
};
TZoneTableLayout ZoneTableLayout(const QString &AHeader, const std::vector<QStringList> &ACells,
                                 const std::vector<int> &AWidths, int AHalfPoints = 20,
                                 const std::vector<bool> &ABoldColumns = {});
// The widths of a row of ACells equal cells over ATotalWidth twips, as the report rows give them.
std::vector<int> ZoneEqualWidths(int ACells, int ATotalWidth);

// The header cells of the summary table of blocking times (RTF, each ended by "\cell", the unit
// after each time), as every zone report prints them.
QString BlockingTimeHeader(const TXqReportParams &AParams, uint16_t AVersion);

// The summary table of blocking times of the run and zone-model reports: the header cells (RTF,
// each ended by "\cell", the unit after each time), the entries the user marked (only points or
// only rooms, as the options say) in name order, each a row of plain texts, and the same texts by
// column. ATime prints a time given in seconds in the options' unit.
struct TBlockingTimeRows {
    QString Header;
    std::vector<QStringList> Rows;
    std::vector<QStringList> Columns;
    // A row as the table's RTF paragraph text: the name escaped, the blocking time bold.
    static QString RowText(const QStringList &ACells);
};
TBlockingTimeRows BlockingTimeRows(const TZoneMath &AZoneMath, const TXqReportParams &AParams,
                                   uint16_t AVersion, const std::function<QString(double)> &ATime);

// The RTF report of one computed zone-model run: head, source data, summary table of blocking
// times, hazard-factor pictures, charts and time tables, floor pictures. Every section is also
// its own operation, because the summary report places them one by one.
//
// Threads: the thread of the caller; charts and pictures are drawn into QImage. The run must
// not be calculated meanwhile, and it must outlive the report unless the report owns it.
class TXqReport {
public:
    // Over a run in memory (AZoneMath may be nullptr for the source sections only). Without
    // options the report uses defaults of its own.
    TXqReport(TFireModel *AModel, TZoneMath *AZoneMath, TXqReportParams *AReportParams, uint16_t AVersion);
    // Over a stored run, loaded by Prepare; AResultFileName must not be empty.
    TXqReport(TFireModel *AModel, const QString &AResultFileName, TXqReportParams *AReportParams,
              uint16_t AVersion);
    virtual ~TXqReport();
    TXqReport(const TXqReport &) = delete;
    TXqReport &operator=(const TXqReport &) = delete;

    static QString NoResultsMessage();

    // Folder of the head files "XqReportHeader1".."3"; the program's folder unless set.
    QString HeaderFolder;

    // Loads a stored run (damaged file: the reader's EQvError; a run made for another state of
    // the plan: EQvError with the out-of-date message) and collects the tables. False when
    // there is no run or no file.
    virtual bool Prepare();
    virtual void GenerateBody(QByteArray &S);
    // The whole document into S (cleared first); S stays as it was when Prepare fails.
    void Generate(QByteArray &S, bool AOneHalf);
    // Saves the document and opens it; without results the user is told so and nothing opens.
    void GenerateAndShow(bool AOneHalf);

    // Sections: ARtf is emptied first; true when the section has content.
    bool Header(QString &ARtf);
    bool SourceData(QString &ARtf);
    bool SourceTableRoomSize(QString &ARtf, int AFloorIndex);
    bool SourceTableDoorSize(QString &ARtf, int AFloorIndex, bool AIsShowSizeColumn, bool AAllowInUnion);
    bool SourceGoreniaTable(QString &ARtf, double AMaxFpFact, bool AFull);
    bool SourceFloorImage(QString &ARtf, int FloorIndex, bool AIsShowFireSite);
    bool ResultReportItemTable(QString &ARtf);
    bool ResultVisionOfpImages(QString &ARtf);
    // The same section appended to a document: its pictures go in as the bytes they are.
    bool WriteResultVisionOfpImages(QByteArray &S);
    bool ResultAvgOfpCharts(QString &ARtf);
    // The same section appended to a document: its pictures go in as the bytes they are.
    bool WriteResultAvgOfpCharts(QByteArray &S);
    bool ResultAvgChartList(QString &ARtf);
    bool ResultOfpChartList(QString &ARtf);
    bool ResultAvgTableList(QString &ARtf);
    bool ResultOfpTableList(QString &ARtf);
    bool ResultZmTableList(TXqTableList *ATableList, QString &ARtf);
    bool ResultZmChartList(TXqTableList *ATableList, QString &ARtf);
    bool ResultZmTable(TXQTable *ATable, QString &ARtf);
    bool ResultZmChart(TXQParameter AParam, QString &ARtf);
    bool ResultZmChart(TXQTable *ATable, QString &ARtf);

    // The largest fire area the run reached: the last positive stored area of the fire room;
    // 0 without a run or without a positive area.
    double MaxFpValue() const;

    bool Prepared() const { return FPrepared; }
    TZoneMath *ZoneMath() const { return FZoneMath; }
    const TRoomDataList &ReportItemList() const { return FReportItemList; }
    TXqTableList *OfpTableList() const { return FOfpTableList.get(); }
    TXqTableList *AvgTableList() const { return FAvgTableList.get(); }
    const TXqReportParams &ReportParams() const { return *FReportParams; }

private:
    void CollectTables();
    QString TableCaption(const TXQTable &ATable) const;
    bool ResultOfpTable(TXQTable *ATable, QString &ARtf);
    bool ResultAvgTable(TXQTable *ATable, QString &ARtf);
    bool VisionOfpImages(TXqRtfParts &ARtf);
    bool AvgOfpCharts(TXqRtfParts &ARtf);
    bool ChartList(bool AOfp, TXqRtfParts &ARtf);
    bool ZmChartList(TXqTableList *ATableList, TXqRtfParts &ARtf);
    bool ZmChart(TXQParameter AParam, TXqRtfParts &ARtf);
    bool ZmChart(TXQTable *ATable, TXqRtfParts &ARtf, TXqPictures *APictures = nullptr);
    QSize ChartSize() const;
    // The widest a chart is shown (twips), so that a row of them fits the page's text.
    int ChartMaxWidth() const;

    TFireModel *FFireModel;
    uint16_t FVersion;
    bool FPrepared = false;
    TXqReportParams *FReportParams;
    std::unique_ptr<TXqReportParams> FSelfParams;
    TZoneMath *FZoneMath;
    std::unique_ptr<TZoneMath> FOwnZoneMath;
    QString FResultFileName;
    TRoomDataList FReportItemList;
    std::unique_ptr<TXqTableList> FOfpTableList;
    std::unique_ptr<TXqTableList> FAvgTableList;
};
