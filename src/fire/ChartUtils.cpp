/*
 * Builds line charts on a TChartModel that is either its own or borrowed, and draws them through
 * RenderChartImage. CollectXY thins points while a series is being filled; AddSeries or
 * CollectSeries then hand it to the chart, which holds it from there on. Adding a series also
 * refreshes the left axis's number format from the chart's range. AddRedPoint belongs after the
 * curves, since it takes its lines' ends from the range at that moment and changes the axis
 * offsets.
 */
#include "fire/ChartUtils.h"

#include "base/FloatUtils.h"
#include "fire/ChartRender.h"

#include <algorithm>
#include <cmath>

namespace {

// Also drops the series a borrowed chart already holds, so pointers to them become invalid.
void SetUpChart(TChartModel &AChart)
{
    AChart.Background = Qt::white;
    AChart.LegendVisible = true;
    AChart.Left.MinOffset = 6;
    AChart.Left.MaxOffset = 6;
    AChart.Series.clear();
}

} // namespace

// FOwnChart is declared before FChart and so initialised first; swapping the two members would
// make FChart read an unset pointer.
TChartGenerator::TChartGenerator() : FOwnChart(std::make_unique<TChartModel>()), FChart(FOwnChart.get())
{
    SetUpChart(*FChart);
}

TChartGenerator::TChartGenerator(TChartModel *AChart) : FChart(AChart)
{
    if (!FChart) {
        FOwnChart = std::make_unique<TChartModel>();
        FChart = FOwnChart.get();
    }
    SetUpChart(*FChart);
}

TChartGenerator::~TChartGenerator() = default;

// ASeries must not be null. The returned pointer refers to the series inside the chart and is
// valid while the chart keeps it.
TChartSeries *TChartGenerator::AddSeries(std::unique_ptr<TChartSeries> ASeries, const QString &ATitle,
                                         const QColor &AColor)
{
    ASeries->Color = AColor.isValid() ? AColor : FChart->NextFreeColor();
    // An empty ATitle hides the series from the legend but leaves any title it already had.
    ASeries->ShowInLegend = !ATitle.isEmpty();
    if (!ATitle.isEmpty())
        ASeries->Title = ATitle;
    TChartSeries *added = FChart->Add(std::move(ASeries));
    // Must follow Add, so that the new series counts in the maximum that picks the format.
    UpdateMaskLeftAxis();
    return added;
}

// When an equal series exists, ATitle and AColor are ignored and the existing one keeps its own.
TChartSeries *TChartGenerator::CollectSeries(std::unique_ptr<TChartSeries> ASeries, const QString &ATitle,
                                             const QColor &AColor)
{
    const int same = FindSameSeries(*ASeries);
    if (same >= 0)
        return FChart->Series[size_t(same)].get();
    return AddSeries(std::move(ASeries), ATitle, AColor);
}

int TChartGenerator::FindSameSeries(const TChartSeries &ASeries) const
{
    for (int i = int(FChart->Series.size()) - 1; i >= 0; --i) {
        const TChartSeries &s = *FChart->Series[size_t(i)];
        if (!s.IsAuxiliary() && SameSeries(s, ASeries, 1))
            return i;
    }
    return -1;
}

bool TChartGenerator::SameSeries(const TChartSeries &ASeries1, const TChartSeries &ASeries2, int AStep)
{
    // A step of 0 or less would keep the loop below from ending. Two empty series compare as
    // equal.
    if (ASeries1.Count() != ASeries2.Count() || AStep <= 0 || ASeries1.IsAuxiliary() ||
        ASeries2.IsAuxiliary())
        return false;
    // Every compared point, from the last down: a chart never drawn has no "last visible" point,
    // and comparing none would take any two series of the same length for one.
    for (int i = ASeries1.Count() - 1; i >= 0; i -= AStep)
        if (!SameValue(ASeries1.X(i), ASeries2.X(i)) || !SameValue(ASeries1.Y(i), ASeries2.Y(i)))
            return false;
    return true;
}

// Mind the order: AY comes before AX. With (0, 5) and (1, 5) stored, adding (2, 5) moves the last
// point to (2, 5), while (2, 7) is appended. The moved point takes the run's coordinate from the
// point before, so small deviations do not add up.
void TChartGenerator::CollectXY(TChartSeries &ASeries, double ATolerance, double AY, double AX)
{
    auto &pts = ASeries.Points;
    const size_t n = pts.size();
    if (n < 2) {
        pts.emplace_back(AX, AY);
        return;
    }
    QPointF &last = pts[n - 1];
    const QPointF &before = pts[n - 2];
    if (SameValue(AX, last.x(), ATolerance) && SameValue(AX, before.x(), ATolerance))
        last = QPointF(before.x(), AY);
    else if (SameValue(AY, last.y(), ATolerance) && SameValue(AY, before.y(), ATolerance))
        last = QPointF(AX, before.y());
    else
        pts.emplace_back(AX, AY);
}

TChartSeries *TChartGenerator::AddRedPoint(TChartSeries &ASeries, const QString &AMark, double AValue,
                                           double ATime)
{
    if (ASeries.IsAuxiliary() || ASeries.Points.empty())
        return nullptr;
    const auto [minIt, maxIt] =
        std::minmax_element(ASeries.Points.begin(), ASeries.Points.end(),
                            [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
    // The end is excluded so that a later x exists for the segment. Written as a negation, the
    // test also rejects a NaN time.
    if (!(ATime >= minIt->x() && ATime < maxIt->x()))
        return nullptr;

    // The crossing of the value on the segment that holds the critical time.
    int k = 0;
    for (int i = 0; i < ASeries.Count(); ++i)
        if (ASeries.X(i) <= ATime)
            k = i;
    // ATime itself stays the answer when the segment is level or meets AValue outside its ends.
    // From (10, 2) to (20, 6) the value 3 is crossed at 10 + 1 * 10 / 4 = 12.5.
    double crossing = ATime;
    if (k + 1 < ASeries.Count() && !SameValue(ASeries.Y(k), ASeries.Y(k + 1))) {
        const double x0 = ASeries.X(k), x1 = ASeries.X(k + 1), y0 = ASeries.Y(k), y1 = ASeries.Y(k + 1);
        const double t = x0 + (AValue - y0) * (x1 - x0) / (y1 - y0);
        if (t >= std::min(x0, x1) && t <= std::max(x0, x1))
            crossing = t;
    }

    const TChartRange range = FChart->Range();
    double floorY = range.MinY;
    // The vertical line ends at the lowest value of the chart, or at 0 when that value and AValue
    // differ in sign: from 20 it goes down to 5 if the minimum is 5, but to 0 if it is -3.
    if ((floorY > 0) != (AValue > 0) || (floorY < 0) != (AValue < 0))
        floorY = 0;

    auto lines = std::make_unique<TChartSeries>();
    lines->Tag = AuxiliarySeriesTag;
    lines->ShowInLegend = false;
    lines->Color = Qt::red;
    lines->Style = Qt::DashLine;
    lines->PenWidth = 0;
    lines->Points = {{range.MinX, AValue}, {crossing, AValue}, {crossing, floorY}};
    // Added directly, not through AddSeries, so the axis format is left alone. The point follows
    // as a later series and is drawn over the lines.
    FChart->Add(std::move(lines));

    auto point = std::make_unique<TChartSeries>();
    point->Kind = TChartSeriesKind::Point;
    point->Tag = AuxiliarySeriesTag;
    point->ShowInLegend = false;
    point->Color = Qt::red;
    point->PointSize = 4;
    point->Mark = AMark;
    point->Points = {{crossing, AValue}};
    TChartSeries *added = FChart->Add(std::move(point));

    // These offsets stay for whatever is drawn later: the value range now fills the plot's height,
    // and its ends in x lie 4 pixels outside the frame.
    FChart->Left.MinOffset = 0;
    FChart->Left.MaxOffset = 0;
    FChart->Bottom.MinOffset = -4;
    FChart->Bottom.MaxOffset = -4;
    return added;
}

void TChartGenerator::UpdateMaskLeftAxis()
{
    const TChartRange range = FChart->Range();
    FChart->Left.ValueFormat = GetValueFormat(range.Valid ? range.MaxY : 0);
}

QString TChartGenerator::GetValueFormat(double AValue) const
{
    // The limits follow the decimals shown: 0.002 fits into four, 0.00005 needs six, and 5e-7
    // falls through to the exponent form.
    if (AValue > 1.4e-4)
        return QStringLiteral("#,##0.####");
    if (AValue > 1e-6)
        return QStringLiteral("#,##0.######");
    if (AValue <= 0)
        return QString();
    return QStringLiteral("0.###\"*10\"E-");
}

void TChartGenerator::Draw(QImage &ABitmap, int AWidth, int AHeight) const
{
    ABitmap = RenderChartImage(*FChart, QSize(AWidth, AHeight));
}
