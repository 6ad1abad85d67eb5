// The foreground zone-model run against the bare run on the reference building of the zone
// benchmark (a grid of 5 x 5 x 3 m rooms joined by doors, the fire in one corner, the way out in
// the other): the worker thread, the progress window's event loop and the progress notices must
// cost next to nothing; and how long the window takes to end a run after Stop. Offscreen widgets.
// Run by hand in a Release build: qv_bench --benchmark_filter=XqProc
#include "BenchZoneGrid.h"
#include "base/ui/u_progress.h"
#include "fire/ui/u_XQ_Proc.h"
#include "zone/u_Ovindra.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

bool XqProcHaveWidgets(benchmark::State &state)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr)
        return true;
    state.SkipWithError("needs a QApplication");
    return false;
}

double XqProcSeconds(std::chrono::steady_clock::time_point AFrom)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - AFrom).count();
}

// The bare run and the foreground run of the 10 x 10 building in turns (arguments: modelling time
// in seconds), so that both see the same machine; the counter is the foreground run's overhead.
void BM_XqProcForegroundOverhead(benchmark::State &state)
{
    if (!XqProcHaveWidgets(state))
        return;
    const int tmodel = int(state.range(0));
    Tf_progress progress(nullptr, true);
    double bare = 0, foreground = 0;
    for (auto _ : state) {
        auto a = BenchZoneReferenceGrid(10, 10, tmodel, 0.0001);
        auto t0 = std::chrono::steady_clock::now();
        a->iCalc();
        bare += XqProcSeconds(t0);
        auto b = BenchZoneReferenceGrid(10, 10, tmodel, 0.0001);
        t0 = std::chrono::steady_clock::now();
        RunZoneMathInForeground(*b, progress);
        foreground += XqProcSeconds(t0);
        benchmark::DoNotOptimize(b->Room[0]->FDataList[0]->t_OFP_max);
    }
    state.counters["bare_s"] = bare / double(state.iterations());
    state.counters["foreground_s"] = foreground / double(state.iterations());
    state.counters["overhead_pct"] = (foreground / bare - 1) * 100;
}

// From Stop in the progress window to the run's end (the caller gets control back), after
// AStopAfter ms of a 600 s run.
void BM_XqProcStopLatency(benchmark::State &state)
{
    if (!XqProcHaveWidgets(state))
        return;
    Tf_progress progress(nullptr, true);
    double total = 0, worst = 0;
    for (auto _ : state) {
        auto m = BenchZoneReferenceGrid(10, 10, 600, 0.0001);
        std::chrono::steady_clock::time_point stopAt;
        QTimer::singleShot(int(state.range(0)), &progress, [&] {
            stopAt = std::chrono::steady_clock::now();
            emit progress.StopRequested();
        });
        const bool stopped = RunZoneMathInForeground(*m, progress);
        const double latency = XqProcSeconds(stopAt);
        if (!stopped)
            state.SkipWithError("the run was not stopped");
        total += latency;
        worst = std::max(worst, latency);
    }
    state.counters["stop_ms"] = total * 1000 / double(state.iterations());
    state.counters["worst_stop_ms"] = worst * 1000;
}

} // namespace

BENCHMARK(BM_XqProcForegroundOverhead)->Arg(60)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_XqProcStopLatency)
    ->Arg(300)
    ->Arg(1500)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
