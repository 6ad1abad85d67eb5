#pragma once
// The line-chart builder: adds series to a chart model, merges equal series, keeps the left-axis
// number format readable, marks a critical value with a red point and red dashed lines, and draws
// the chart into an image. The zone-model and individual-flow charts build on it.
// Threads: any thread may create, fill and draw a generator and its own chart; one at a time.
#include "fire/ChartModel.h"

#include <QImage>

#include <memory>

class TChartGenerator {
public:
    // A private chart owned by the generator.
    TChartGenerator();
    // Draws on AChart (borrowed; it must outlive the generator). The chart is set up afresh.
    explicit TChartGenerator(TChartModel *AChart);
    virtual ~TChartGenerator();
    TChartGenerator(const TChartGenerator &) = delete;
    TChartGenerator &operator=(const TChartGenerator &) = delete;

    TChartModel &Chart() { return *FChart; }
    const TChartModel &Chart() const { return *FChart; }

    // Adds the series with the given legend title (listed only when not empty) and colour (an
    // invalid colour takes the next free one); updates the left-axis format.
    TChartSeries *AddSeries(std::unique_ptr<TChartSeries> ASeries, const QString &ATitle,
                            const QColor &AColor = QColor());
    // The equal series already on the chart, dropping the given one; else the given one, added.
    TChartSeries *CollectSeries(std::unique_ptr<TChartSeries> ASeries, const QString &ATitle,
                                const QColor &AColor = QColor());
    // From the last series down, the first non-auxiliary one equal to ASeries; -1 when none.
    int FindSameSeries(const TChartSeries &ASeries) const;
    // Equal point counts and every AStep-th point, from the last one down, equal in x and y.
    static bool SameSeries(const TChartSeries &ASeries1, const TChartSeries &ASeries2, int AStep);
    // Appends (AX, AY), keeping only the first and last point of a run of equal x or equal y
    // (equal within ATolerance).
    static void CollectXY(TChartSeries &ASeries, double ATolerance, double AY, double AX);
    // Red point at the crossing of the series with the critical value AValue near ATime, with red
    // dashed lines to both axes; the point series, or nullptr when ATime lies outside the series.
    TChartSeries *AddRedPoint(TChartSeries &ASeries, const QString &AMark, double AValue, double ATime);
    void UpdateMaskLeftAxis();
    // Label picture for values of about AValue.
    virtual QString GetValueFormat(double AValue) const;
    bool IsEmpty() const { return FChart->Series.empty(); }
    // ABitmap becomes a white AWidth x AHeight image holding the chart.
    void Draw(QImage &ABitmap, int AWidth, int AHeight) const;

private:
    std::unique_ptr<TChartModel> FOwnChart;
    TChartModel *FChart;
};
