// Speed of the zone model run on the reference building: a grid of 5 x 5 x 3 m rooms joined
// by 0.9 x 2 m doors, one door to the outside in the far corner, the fire in the opposite
// corner, one calculation point per room, 600 s at the default step 0.0001 s (6,000,000 steps).
// Run by hand in a Release build: qv_bench --benchmark_filter=Zone
// Fingerprints of BM_ZoneRun (Release; the same before and after the stored points were held as
// runs of equal records and the openings only where there is one, their order and every figure
// kept): 10/10/60 3974496053929533, 5/2/600 2501255879992197, 10/5/600 17054018149193,
// 10/10/600 1547371188973085 (--benchmark_format=json shows them whole).
#include "BenchZoneGrid.h"
#include "zone/u_Ovindra.h"
#include "zone/u_VectorState.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <thread>
#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

double ZoneThreadCpu()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Openings of a model, each counted once (a door between two rooms is listed from both sides).
int DoorCount(const TZoneMath &m)
{
    int doors = 0;
    for (size_t r = 0; r < m.Proems.size(); ++r)
        for (const TProemMatrix::TCell &cell : m.Proems.Row(r))
            if (size_t(cell.j) >= r)
                doors += int(cell.List.size());
    return doors;
}

// A fingerprint of every stored value and critical time of a run (FNV-1a over their bytes), so
// that two builds can show that they compute the same numbers; 52 bits, exact in a counter.
double ResultFingerprint(const TZoneMath &m)
{
    uint64_t h = 14695981039346656037ull;
    const auto add = [&h](const void *data, size_t size) {
        const auto *bytes = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < size; ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
    };
    for (const auto &room : m.Room)
        for (const auto &e : room->FDataList) {
            for (const TiParams &p : e->iParams_res)
                add(&p, sizeof(TiParams));
            const double times[] = {e->t_OFP_T,      e->t_OFP_L,      e->t_OFP_RoO2,   e->t_OFP_q,
                                    e->t_OFP_Roi[0], e->t_OFP_Roi[1], e->t_OFP_Roi[2], e->t_OFP_max};
            add(times, sizeof(times));
        }
    return double(h & ((uint64_t(1) << 52) - 1));
}

// Counts heap allocations, so that a run can show that its steps allocate nothing.
std::atomic<long long> g_allocations{0};

long long AllocationsOfRun(int nx, int ny, int tmodel, double step)
{
    auto m = BenchZoneReferenceGrid(nx, ny, tmodel, step);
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
    double seconds = 0, cpu = 0, fingerprint = 0;
    int doors = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto m = BenchZoneReferenceGrid(nx, ny, tmodel, step);
        doors = DoorCount(*m);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = ZoneThreadCpu();
        m->iCalc();
        cpu += ZoneThreadCpu() - c0;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        steps += m->Steps - 1;
        benchmark::DoNotOptimize(m->Room[0]->FDataList[0]->t_OFP_max);
        state.PauseTiming();
        fingerprint = ResultFingerprint(*m);
        state.ResumeTiming();
    }
    state.counters["rooms"] = nx * ny;
    state.counters["us_per_step"] = seconds * 1e6 / double(steps);
    // CPU time of the run per step and per room or door: the figure that does not depend on
    // what else the machine is doing.
    state.counters["cpu_s"] = cpu / double(state.iterations());
    state.counters["ns_per_room_door_step"] = cpu * 1e9 / double(steps) / double(nx * ny + doors);
    state.counters["fingerprint"] = fingerprint;
    // Allocations that grow with the number of steps: a short run against one 1 s longer.
    const long long extra = AllocationsOfRun(nx, ny, 2, 0.001) - AllocationsOfRun(nx, ny, 1, 0.001);
    state.counters["allocs_per_1000_steps"] = double(extra);
}

// Whether the upper halves of the AVX registers are in use on the calling thread (XINUSE bit 2);
// -1 where the CPU cannot tell.
int UpperVectorStateDirty()
{
#if defined(__x86_64__)
    unsigned a, b, c, d;
    if (!__builtin_cpu_supports("avx") || !__get_cpuid_count(0xD, 1, &a, &b, &c, &d) || !(a & 4u))
        return -1;
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return (lo >> 2) & 1u;
#else
    return -1;
#endif
}

// CPU seconds of one run of the reference grid on the calling thread.
double ZoneGridRunCpu(int tmodel)
{
    auto m = BenchZoneReferenceGrid(10, 10, tmodel, 0.0001);
    const double t0 = ZoneThreadCpu();
    m->iCalc();
    const double cpu = ZoneThreadCpu() - t0;
    benchmark::DoNotOptimize(m->Room[0]->FDataList[0]->t_OFP_max);
    return cpu;
}

// The same grid on the thread that built the application (as the program and this benchmark
// program do) and on a fresh worker that starts from a clean vector state like a plain process,
// in turns; the ratio shows what the application's start-up costs a run (argument: modelling
// time in seconds).
void BM_ZoneRunInApplication(benchmark::State &state)
{
    const int tmodel = int(state.range(0));
    double app = 0, worker = 0;
    state.counters["dirty_on_app_thread"] = UpperVectorStateDirty();
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            app += ZoneGridRunCpu(tmodel);
            std::thread plain([&] {
                ClearUpperVectorState();
                worker += ZoneGridRunCpu(tmodel);
            });
            plain.join();
        }
    }
    state.counters["app_cpu_s"] = app / double(2 * state.iterations());
    state.counters["worker_cpu_s"] = worker / double(2 * state.iterations());
    state.counters["ratio"] = app / worker;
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
BENCHMARK(BM_ZoneRunInApplication)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
