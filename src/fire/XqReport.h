#pragma once

#include "base/u_TSet.h"
#include "zone/u_Ovindra.h"

#include <QString>

#include <cstdint>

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
