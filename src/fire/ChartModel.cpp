/*
 * Answers the questions a renderer asks before drawing a chart: which colour is free, how far the
 * data reach, which limits a flat range gets and where the axis labels go. The model owns its
 * series; a pointer returned by Add stays valid until its entry leaves Series.
 */
#include "fire/ChartModel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// No pure red among them: red belongs to the critical marks.
constexpr std::array<QRgb, 12> Palette = {0x1F77B4, 0x2CA02C, 0xFF7F0E, 0x9467BD, 0x8C564B, 0x17BECF,
                                          0xE377C2, 0x7F7F7F, 0xBCBD22, 0x000080, 0x008080, 0x556B2F};

} // namespace

TChartSeries *TChartModel::Add(std::unique_ptr<TChartSeries> ASeries)
{
    Series.push_back(std::move(ASeries));
    return Series.back().get();
}

int TChartModel::IndexOf(const TChartSeries *ASeries) const
{
    for (size_t i = 0; i < Series.size(); ++i)
        if (Series[i].get() == ASeries)
            return int(i);
    return -1;
}

QColor TChartModel::NextFreeColor() const
{
    for (QRgb rgb : Palette) {
        const QColor c(rgb);
        if (std::none_of(Series.begin(), Series.end(), [&](const auto &s) { return s->Color == c; }))
            return c;
    }
    // With twelve series using all twelve colours, the next one gets index 12 % 12 = 0, the first
    // again.
    return QColor(Palette[Series.size() % Palette.size()]);
}

TChartRange TChartModel::Range() const
{
    TChartRange r;
    for (const auto &s : Series)
        for (const QPointF &p : s->Points) {
            // A NaN would spoil the comparisons and an infinity the range, so such points are left
            // out whole.
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                continue;
            if (!r.Valid) {
                r = {p.x(), p.x(), p.y(), p.y(), true};
                continue;
            }
            r.MinX = std::min(r.MinX, p.x());
            r.MaxX = std::max(r.MaxX, p.x());
            r.MinY = std::min(r.MinY, p.y());
            r.MaxY = std::max(r.MaxY, p.y());
        }
    return r;
}

QString AxisLabelFormat(const TChartAxis &AAxis)
{
    return AAxis.ValueFormat.isEmpty() ? QStringLiteral("#,##0.###") : AAxis.ValueFormat;
}

void ChartAxisLimits(double AMin, double AMax, double &ALow, double &AHigh)
{
    ALow = AMin;
    AHigh = AMax;
    if (AHigh > ALow)
        return;
    // A flat 50 becomes 45 to 55; a flat 0 has no tenth to use and becomes -1 to 1.
    const double half = AMin == 0 ? 1 : std::abs(AMin) * 0.1;
    ALow = AMin - half;
    AHigh = AMax + half;
}

std::vector<double> ChartTicks(double AMin, double AMax, int AMaxCount)
{
    std::vector<double> ticks;
    if (!(AMax > AMin) || !std::isfinite(AMin) || !std::isfinite(AMax) || AMaxCount < 1)
        return ticks;
    const double rough = (AMax - AMin) / AMaxCount;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // For 0 to 37 with 5 labels, rough is 7.4 and power 1; 1, 2 and 5 are too small, so the step
    // stays 10.
    double step = power * 10;
    for (double m : {1.0, 2.0, 5.0})
        if (power * m >= rough) {
            step = power * m;
            break;
        }
    // The small allowance keeps a tick at AMin when the division lands just above a whole number.
    const double first = std::ceil(AMin / step - 1e-9);
    // A narrow range of huge values has steps below the resolution of its numbers: the ends only.
    if (!std::isfinite(first) || first + 1 == first)
        return {AMin, AMax};
    for (int i = 0; i <= 3 * AMaxCount + 2; ++i) {
        const double v = (first + i) * step;
        if (v > AMax + step * 1e-9)
            break;
        ticks.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    }
    return ticks;
}
