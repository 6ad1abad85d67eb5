// The foreground zone-model run against the bare run on the reference building of the zone
// benchmark (a grid of 5 x 5 x 3 m rooms joined by doors, the fire in one corner, the way out in
// the other): the worker thread, the progress window's event loop and the progress notices must
// cost next to nothing; and how long the window takes to end a run after Stop. Offscreen widgets.
// Run by hand in a Release build: qv_bench --benchmark_filter=XqProc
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

std::unique_ptr<TZoneMath> XqProcReferenceGrid(int nx, int ny, int tmodel)
{
    auto m = std::make_unique<TZoneMath>();
    TModelParams &p = m->ModelParams;
    p.step = 0.0001;
    p.Tmodel = tmodel;
    p.Qn = 13.8e6;
    p.Vlin = 0.0108;
    p.PSIud_orig = 0.0145;
    p.D = 270;
    p.Lo2 = 1.03;
    p.Li[0] = 0.0022;
    p.Li[1] = 0.203;
    p.Li[2] = 0.0014;
    p.T0 = 293;
    p.Nu = 0.95;
    p.Dist2Evak = 2;
    p.GorNagruzka = gnHard;
    p.ProizvodKol = tanaka;
    p.mf = 50;
    p.Mu = 0.119;
    p.T_pred = 343;
    p.RoO2_pred = 0.226;
    p.Roi_pred[0] = 1.16e-3;
    p.Roi_pred[1] = 0.11;
    p.Roi_pred[2] = 23e-6;
    p.q_pred = 1400;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            TRoom *r = m->AddRoom(25, 20, 3, 50, 0, 1.7, QStringLiteral("%1-%2").arg(x + 1).arg(y + 1), 0,
                                  false, x == 0 && y == 0, 1, uint32_t(y * nx + x + 1));
            r->AddCalcPoint(0, 1.7, QStringLiteral("Т"), 0);
        }
    uint32_t id = 10000;
    const auto door = [&](int a, int b) {
        m->AddProem(a, b, 2, 0.9, 0, 0, 0, 100, 0, id);
        if (a != b)
            m->AddProem(b, a, 2, 0.9, 0, 0, 0, 100, 0, id);
        ++id;
    };
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const int i = y * nx + x;
            if (x + 1 < nx)
                door(i, i + 1);
            if (y + 1 < ny)
                door(i, i + nx);
        }
    door(nx * ny - 1, nx * ny - 1);
    m->ochag_room = 0;
    m->ProtectParams.NuMulPsi = p.Nu * p.PSIud_orig;
    m->ProtectParams.Ro0MulT0 = 353.5138;
    m->ProtectParams.Ro0MulT0Mul1040 = 353.5138 * 1040;
    m->ProtectParams.Ro0 = 353.5138 / p.T0;
    return m;
}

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
        auto a = XqProcReferenceGrid(10, 10, tmodel);
        auto t0 = std::chrono::steady_clock::now();
        a->iCalc();
        bare += XqProcSeconds(t0);
        auto b = XqProcReferenceGrid(10, 10, tmodel);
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
        auto m = XqProcReferenceGrid(10, 10, 600);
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
