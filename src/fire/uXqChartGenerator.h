#pragma once
// The result sections of the zone-model reports written straight into an RTF stream (code page
// 1251, see base/UtoRTF.h): the hazard-factor floor pictures, the fire-area table, the tables of
// room-mean values and of hazard factors, and the charts of both. The charts come from a chart
// provider (IXqChartGenerator); TXqImageChartGenerator draws them into images on any thread.
//
// Threads: every procedure runs on the caller's thread and reads the run without locks; the
// caller keeps the run unchanged meanwhile. The sections that draw charts need a provider that
// can draw on that thread.
#include "fire/XqReport.h"
#include "fire/XqReportTables.h"
#include "zone/u_Ovindra.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <span>

class TFireModel;
class TGraphicXQ;

// Supplies the chart pictures of the result sections.
class IXqChartGenerator {
public:
    virtual ~IXqChartGenerator() = default;
    // Draws the chart of AParam for the entry ACpIdx of room ARoomIdx into ABitmap, sizing it.
    // A provider set to show every entry in one chart ignores the entry. AFull is set only for
    // the fire-area chart (the whole run, not cut after the critical time).
    virtual void GenerateChartBitmap(int ARoomIdx, int ACpIdx, TXQParameter AParam, TZoneMath *AZoneMath,
                                     bool AFull, QImage &ABitmap) = 0;
    // Brackets a series of GenerateChartBitmap calls; DisableChart also follows a failure.
    virtual void EnableChart() = 0;
    virtual void DisableChart() = 0;
};

// Draws through TXqChartGenerator and the QPainter renderer into an image: usable off the GUI
// thread, so the report sections never wait for it.
class TXqImageChartGenerator : public IXqChartGenerator {
public:
    // APlan is only handed to the chart builder and may be null.
    explicit TXqImageChartGenerator(TGraphicXQ *APlan = nullptr, QSize ASize = QSize(660, 300));

    // Every entry in one chart: the calculation points (rooms and points from the last to the
    // first) for a hazard factor, the rooms in run order for a room-mean quantity.
    bool FAllInOne = false;
    QSize FSize;

    void GenerateChartBitmap(int ARoomIdx, int ACpIdx, TXQParameter AParam, TZoneMath *AZoneMath, bool AFull,
                             QImage &ABitmap) override;
    void EnableChart() override {}
    void DisableChart() override {}

private:
    TGraphicXQ *FPlan;
};

// Quantities charted for every table, in the order the charts appear.
inline constexpr std::array<TXQParameter, 5> XqAvgChartParams{prFp, prRo2, prT2, prYk, prGd};
inline constexpr std::array<TXQParameter, 7> XqOfpChartParams{prOFP_T,    prOFP_L,    prOFP_RoO2, prOFP_Roi1,
                                                              prOFP_Roi2, prOFP_Roi3, prOFP_q};

struct TXqVisionFactor {
    TXQParameter Param;
    const char16_t *Title;
};
// The factors of the floor pictures with their section titles.
inline constexpr std::array<TXqVisionFactor, 7> XqVisionFactors{{
    {prOFP_T, u"Температура"},
    {prOFP_RoO2, u"Парциальная плотность кислорода"},
    {prOFP_L, u"Оптическая плотность дыма"},
    {prOFP_Roi1, u"Парциальная плотность оксида углерода"},
    {prOFP_Roi2, u"Парциальная плотность диоксида углерода"},
    {prOFP_Roi3, u"Парциальная плотность хлороводорода"},
    {prOFP_q, u"Тепловой поток"},
}};

// Floor pictures of every pictured factor from 0 to the modelling time every AStep seconds
// (at least 1, EQvError otherwise); EQvError too when the run is not the plan's.
void WriteVisionOfpImages(TFireModel *AFireModel, TZoneMath *AZoneMath, int AStep, QByteArray &ARtf,
                          bool ABlack);

// The table steps below are whole seconds between rows, at least 1 (EQvError otherwise).
// The table of the fire area over time; nothing when the run has no fire-room rows.
void WriteFireAreaTable(TZoneMath *AZoneMath, QByteArray &ARtf, int AStep);
// Without a list the tables are collected here and dropped afterwards.
void WriteAvgTables(TZoneMath *AZoneMath, QByteArray &ARtf, int AStep, quint16 AVersion, TXqTableList *AList);
void WriteOfpTables(TZoneMath *AZoneMath, QByteArray &ARtf, int AStep, quint16 AVersion, TXqTableList *AList,
                    bool AInAllRooms);

// Fill AList (emptied first) with one table per entry marked for the report, merged; each table
// ends with the first row past the point of the entry's largest critical time.
void CollectAvgTables(TZoneMath *AZoneMath, int AStep, TXqTableList &AList);
void CollectOfpTables(TZoneMath *AZoneMath, int AStep, TXqTableList &AList);
// ATable (emptied first) gets the fire-room area rows; true when it has a row.
bool CollectFireAreaTable(TZoneMath *AZoneMath, int AStep, TXQTable &ATable);
// The largest fire area the run reached: the last positive stored area of the fire room's
// entry; 0 when no stored area is positive or the run has no fire room.
double MaxFireAreaFact(const TZoneMath &AZoneMath);

void WriteFireAreaChart(TZoneMath *AZoneMath, QByteArray &ARtf, IXqChartGenerator &AChartGenerator);
// The room-mean charts (with AIncludeAvg) and the hazard-factor charts. Without a list, one set of
// charts per entry marked for the report. AIsRoom: the report lists rooms, not points.
void WriteResultCharts(TZoneMath *AZoneMath, bool AIncludeAvg, bool AIsRoom, TXqTableList *AAvgList,
                       TXqTableList *AOfpList, quint16 AVersion, IXqChartGenerator &AChartGenerator,
                       QByteArray &ARtf, TResultChartKind AChartKind, bool AInAllRooms);
void WriteAvgCharts(TZoneMath *AZoneMath, bool AIsRoom, TXqTableList *AList, quint16 AVersion,
                    IXqChartGenerator &AChartGenerator, QByteArray &ARtf, TResultChartKind AChartKind,
                    bool AInAllRooms);
void WriteOfpCharts(TZoneMath *AZoneMath, bool AIsRoom, TXqTableList *AList, quint16 AVersion,
                    IXqChartGenerator &AChartGenerator, QByteArray &ARtf, TResultChartKind AChartKind,
                    bool AInAllRooms);
// The charts of AParams for one table, or without a table for entry ACpIdx of room ARoomIdx.
void WriteParamCharts(std::span<const TXQParameter> AParams, QImage &ABitmap, quint16 AVersion,
                      const TXQTable *ATable, IXqChartGenerator &AChartGenerator, QByteArray &ARtf,
                      bool AInAllRooms, TZoneMath *AZoneMath, TResultChartKind AChartKind, int ARoomIdx,
                      int ACpIdx);

// "Для помещения "/"Для расчетной точки " (plural for merged tables, "контрольной" for AVersion > 1)
// + the quoted names + ": ". Plain text: escape it before putting it into RTF.
QString XqTableCaption(const TXQTable &ATable, const TZoneMath *AZoneMath, quint16 AVersion);
// "Для помещения "/"Для расчетной точки " + the quoted full name of the entry + ":".
QString RoomDataCaption(const TZoneMath &AZoneMath, int ARoomIdx, int AIndex);

// The cells of a data row of the mean-volume table, as written.
QStringList AvgTableRowCells(const TAvgItemTable &AItem);
// The same for the hazard-factor table: a null item gives empty cells. The heat flux column is there
// with AInAllRooms or AIsOchag.
QStringList OfpTableRowCells(const TOfpItemTable *AItem, bool AInAllRooms, bool AIsOchag);

// How the data rows of one section table are written: the text size ("fsN") and the row
// definition, encoded once for the thousands of rows of a long table.
struct TXqSectionRow {
    QString Size;
    QByteArray Row;
};
// A data row of the mean-volume table: its paragraph and its row (7 cells with the fire area,
// else 6; border 10). Without ARow the cells are equal over 9000 twips at 10 pt.
void WriteAvgTableRow(QByteArray &ARtf, const TAvgItemTable &AItem, const TXqSectionRow *ARow = nullptr);
// A data row of the hazard-factor table, with the heat flux column when AInAllRooms or AIsOchag
// (8 cells, else 7); a null item writes empty cells.
void WriteOfpTableRow(QByteArray &ARtf, const TOfpItemTable *AItem, bool AInAllRooms, bool AIsOchag,
                      const TXqSectionRow *ARow = nullptr);
