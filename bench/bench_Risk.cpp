// Risk kernel on a large building: filling a scenario's point list, finding the most critical
// point and the building-level industrial calculation over all points.
#include "risk/CalcPromRisks.h"
#include "risk/uGeneralProject.h"

#include <benchmark/benchmark.h>

namespace {

void Fill(TResultItemList &AList, int ACount)
{
    for (int i = 0; i < ACount; ++i) {
        auto item = std::make_unique<TResultItem>(nullptr, QString::number(i), 200 + (i * 37) % 500, false);
        item->StartEvacTime = 30 + i % 60;
        item->EvacTime = 50 + (i * 13) % 300;
        AList.Add(std::move(item));
    }
}

} // namespace

static void BM_RiskFillPointList(benchmark::State &state)
{
    for (auto _ : state) {
        TResultItemList list;
        Fill(list, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RiskFillPointList)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_RiskFindMinIndex(benchmark::State &state)
{
    TResultItemList list;
    Fill(list, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        list.Changed();
        benchmark::DoNotOptimize(list.FindMinIndex());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RiskFindMinIndex)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_RiskPromCalc(benchmark::State &state)
{
    TResultItemList list;
    Fill(list, static_cast<int>(state.range(0)));
    TPromZdanie z;
    z.CalcPointList = &list;
    z.FFreq = 0.05L;
    z.SetrgAps(1);
    z.SetrgSoue(1);
    for (auto _ : state) {
        z.Calc();
        benchmark::DoNotOptimize(z.FRind);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RiskPromCalc)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_RiskSortByName(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TResultItemList list;
        Fill(list, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        list.SortByCalcPointName();
        benchmark::DoNotOptimize(list[0]);
    }
}
BENCHMARK(BM_RiskSortByName)->Arg(10000)->Unit(benchmark::kMillisecond);
