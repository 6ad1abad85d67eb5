// A chart of 100,000 points drawn into a report-sized image, and the point merging that fills
// such a series.
#include "fire/ChartRender.h"
#include "fire/ChartUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int PointCount = 100000;

// A noisy rising curve with flat stretches, as a long run of a hazard factor looks.
double Value(int i)
{
    const double t = i * 0.01;
    return (i / 5000) % 3 == 0 ? std::floor(t / 50) * 10 : 293 + t + 5 * std::sin(t * 7);
}

void BM_ChartRender100k(benchmark::State &state)
{
    TChartGenerator gen;
    auto s = std::make_unique<TChartSeries>();
    for (int i = 0; i < PointCount; ++i)
        s->Points.emplace_back(i * 0.01, Value(i));
    TChartSeries *line = gen.AddSeries(std::move(s), QStringLiteral("Зал"));
    gen.AddRedPoint(*line, QStringLiteral("500"), 700, 500);
    QImage image;
    for (auto _ : state) {
        gen.Draw(image, 660, 300);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ChartRender100k)->Unit(benchmark::kMillisecond);

void BM_ChartCollectXY100k(benchmark::State &state)
{
    std::vector<double> values(PointCount);
    for (int i = 0; i < PointCount; ++i)
        values[size_t(i)] = Value(i);
    for (auto _ : state) {
        TChartSeries s;
        for (int i = 0; i < PointCount; ++i)
            TChartGenerator::CollectXY(s, 1e-7, values[size_t(i)], i * 0.01);
        benchmark::DoNotOptimize(s.Points.data());
    }
}
BENCHMARK(BM_ChartCollectXY100k)->Unit(benchmark::kMillisecond);

} // namespace
