// Speed of the zone model run on the reference building: a grid of 5 x 5 x 3 m rooms joined
// by 0.9 x 2 m doors, one door to the outside in the far corner, the fire in the opposite
// corner, one calculation point per room, 600 s at the default step 0.0001 s (6,000,000 steps).
// Run by hand in a Release build: qv_bench --benchmark_filter=Zone
#include "zone/u_Ovindra.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// Counts heap allocations, so that a run can show that its steps allocate nothing.
std::atomic<long long> g_allocations{0};

std::unique_ptr<TZoneMath> MakeReferenceGrid(int nx, int ny, int tmodel, double step)
{
    auto m = std::make_unique<TZoneMath>();
    TModelParams &p = m->ModelParams;
    p.step = step;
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

long long AllocationsOfRun(int nx, int ny, int tmodel, double step)
{
    auto m = MakeReferenceGrid(nx, ny, tmodel, step);
    const long long before = g_allocations.load();
    m->iCalc();
    return g_allocations.load() - before;
}

// The whole reference run: arguments nx, ny, modelling time in seconds.
void BM_ZoneRun(benchmark::State &state)
{
    const int nx = int(state.range(0)), ny = int(state.range(1)), tmodel = int(state.range(2));
    const double step = 0.0001;
    long long steps = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto m = MakeReferenceGrid(nx, ny, tmodel, step);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        m->iCalc();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        steps += m->Steps - 1;
        benchmark::DoNotOptimize(m->Room[0]->FDataList[0]->t_OFP_max);
    }
    state.counters["rooms"] = nx * ny;
    state.counters["us_per_step"] = seconds * 1e6 / double(steps);
    // Allocations that grow with the number of steps: a short run against one 1 s longer.
    const long long extra = AllocationsOfRun(nx, ny, 2, 0.001) - AllocationsOfRun(nx, ny, 1, 0.001);
    state.counters["allocs_per_1000_steps"] = double(extra);
}

} // namespace

#if !defined(__SANITIZE_ADDRESS__) // the sanitizer keeps its own allocator
void *operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
#endif

BENCHMARK(BM_ZoneRun)
    ->Args({10, 10, 60}) // a quick look at the reference building
    ->Args({5, 2, 600})
    ->Args({10, 5, 600})
    ->Args({10, 10, 600})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
