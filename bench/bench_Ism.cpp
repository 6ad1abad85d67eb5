// Track search of the individual-flow simulation over a large floor with walls, doorways and
// obstacles: the engine's search against the plain sorted-list search it must agree with.
#include "../tests/ism/engine/RefAStar.h"
#include "ism/engine/AStar.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

struct TIsmBenchFloor {
    std::unique_ptr<TIsmMap> Map;
    QPoint From;
    QPoint To;
    TIsmClearance Size = 2;
};

// 1200 x 600 cells (a 60 x 30 m floor at 5 cm cells) with a few hundred furniture blocks; with
// ACrossWalls also walls across the floor every 100 columns, each with two doorways at random
// heights, which make the search flood most of the floor.
TIsmBenchFloor IsmMakeBenchFloor(bool ACrossWalls)
{
    {
        TIsmBenchFloor f;
        constexpr int w = 1200, h = 600;
        f.Map = std::make_unique<TIsmMap>(TIsmRect{0, 0, w - 1, h - 1});
        f.Map->Clear(IsmZone::Free);
        std::mt19937 rng(58);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        for (int i = 0; i < 300; ++i) {
            const int x0 = pick(10, w - 70), y0 = pick(10, h - 40), bw = pick(5, 60), bh = pick(5, 30);
            for (int x = x0; x < x0 + bw; ++x)
                for (int y = y0; y < y0 + bh; ++y)
                    f.Map->SetZoneIndex(x, y, IsmZone::Wall);
        }
        for (int x = 100; ACrossWalls && x < w; x += 100) {
            const int door1 = pick(20, h / 2 - 40), door2 = pick(h / 2, h - 40);
            for (int y = 0; y < h; ++y) {
                const bool open = (y >= door1 && y < door1 + 20) || (y >= door2 && y < door2 + 20);
                for (int t = 0; t < 4; ++t)
                    f.Map->SetZoneIndex(x + t, y, open ? IsmZone::Free : IsmZone::Wall);
            }
        }
        f.From = QPoint(2, 2);
        f.To = QPoint(w - 5, h - 5);
        for (const QPoint p : {f.From, f.To})
            for (int x = p.x() - 2; x <= p.x() + 3; ++x)
                for (int y = p.y() - 2; y <= p.y() + 3; ++y)
                    if (f.Map->IsCellIndexValid(x, y))
                        f.Map->SetZoneIndex(x, y, IsmZone::Free);
        f.Map->CalcClearance(true);
        return f;
    }
}

const TIsmBenchFloor &IsmBenchFloor(bool ACrossWalls)
{
    static const TIsmBenchFloor hall = IsmMakeBenchFloor(false);
    static const TIsmBenchFloor rooms = IsmMakeBenchFloor(true);
    return ACrossWalls ? rooms : hall;
}

template <typename TSearch> TPointList IsmBenchSearch(const TIsmBenchFloor &f, bool &AFound)
{
    TSearch search(f.Map.get(), f.From, f.To, f.Size, false, false);
    AFound = search.AlgoAStar();
    TPointList track;
    search.ResultList(track, 0);
    return track;
}

template <typename TSearch> void IsmTrackSearch(benchmark::State &state)
{
    const TIsmBenchFloor &f = IsmBenchFloor(state.range(0) != 0);
    bool found = false, plainFound = false;
    const TPointList track = IsmBenchSearch<TSearch>(f, found);
    if (!found || track != IsmBenchSearch<IsmRef::TAStar>(f, plainFound)) {
        state.SkipWithError("no way, or the two searches disagree");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(IsmBenchSearch<TSearch>(f, found));
    state.counters["track"] = double(track.size());
    TAStar probe(f.Map.get(), f.From, f.To, f.Size, false, false);
    probe.AlgoAStar();
    state.counters["closed"] = double(probe.ClosedCount());
}

void BM_IsmTrackSearch(benchmark::State &state)
{
    IsmTrackSearch<TAStar>(state);
}
void BM_IsmTrackSearchPlain(benchmark::State &state)
{
    IsmTrackSearch<IsmRef::TAStar>(state);
}

} // namespace

// Argument 0: the open hall with furniture; 1: the floor with cross walls.
BENCHMARK(BM_IsmTrackSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsmTrackSearchPlain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
