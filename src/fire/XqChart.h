#pragma once
// The chart of one zone-model quantity against time: a series per room or calculation point of a
// calculated zone model, with the starts and ends of the series aligned and the critical values
// of the hazard factors marked.
// Threads: as TChartGenerator; the zone model must not run while a chart of it is filled.
#include "fire/ChartUtils.h"
#include "zone/u_Ovindra.h"

class TGraphicXQ;

class TXqChartGenerator : public TChartGenerator {
public:
    // On a private chart.
    TXqChartGenerator(TGraphicXQ *APlan, TXQParameter AParam, TZoneMath *AZoneMath);
    // On AChart (borrowed).
    TXqChartGenerator(TGraphicXQ *APlan, TChartModel *AChart, TXQParameter AParam, TZoneMath *AZoneMath);

    // The record's series placed on the chart, or the equal series already there.
    TChartSeries *AddSeriesRoomData(const TRoomData &ARecord, const QString &ATitle, bool AFull);
    TChartSeries *AddSeriesRoomData(std::unique_ptr<TChartSeries> ASeries, bool AFull);
    // The record's values over time, up to a little past the critical time unless full; the exact
    // point (t*, v*) is put in where the value crosses the critical value between stored points.
    std::unique_ptr<TChartSeries> CreateSeriesRoomData(const TRoomData &ARecord, const QString &ATitle,
                                                       bool AFull) const;
    // For a hazard factor, the critical point of every series.
    void AddRedPointSeries(bool AShowInLegend);
    // Why the series that stop before the end of the run stop there, one line for the series that
    // stop at the same time for the same reason: 'Ряд помещения "1" завершен на 170 с: далее
    // значения не изменяются.'
    QStringList SeriesEndNotes() const;

    TXQParameter Param() const { return FParam; }
    double MaxX() const { return FMaxX; }

private:
    void SetUpForParam();
    void AlignStart(TChartSeries &ASeries);
    void AlignEnd(TChartSeries &ASeries);

    TGraphicXQ *FOvindra;
    TZoneMath *FZoneMath;
    TXQParameter FParam;
    double FMaxX = 0;
};

// Chart title and left-axis title of a quantity.
QString XqChartTitle(TXQParameter AParam);
QString XqAxisTitle(TXQParameter AParam);
