// Track search of the individual-flow simulation over a large floor with walls, doorways and
// obstacles: the engine's search against the plain sorted-list search it must agree with.
#include "../tests/ism/engine/RefAStar.h"
#include "ism/engine/AStar.h"
#include "ism/engine/IsmProject.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <thread>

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

// A floor of 60 x 30 m at 10 cells per metre: a corridor of 3 m along the middle, rooms of 6 m
// on both sides with 1.2 m doorways, exits across both ends of the corridor; persons of 0.4 m
// spread over the rooms.
std::unique_ptr<TIsmProject> IsmMakeBenchLevel(int APersons, int AThreads)
{
    constexpr int w = 600, h = 300, corridorTop = 135, corridorBottom = 165;
    auto level = std::make_unique<TIsmProject>(0, 0, false);
    level->SetMap(std::make_unique<TIsmMap>(TIsmRect{0, 0, w - 1, h - 1}));
    TIsmMap &map = level->Map();
    map.Clear(IsmZone::Free);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const bool wallRow = y == 0 || y == h - 1 || y == corridorTop - 1 || y == corridorBottom;
            const bool wallCol = (x % 60 == 0) && (y < corridorTop || y > corridorBottom);
            if (wallRow || wallCol || x == 0 || x == w - 1)
                map.SetZoneIndex(x, y, IsmZone::Wall);
        }
    for (int x = 24; x < w; x += 60)
        for (int d = 0; d < 12; ++d) {
            map.SetZoneIndex(x + d, corridorTop - 1, IsmZone::Free);
            map.SetZoneIndex(x + d, corridorBottom, IsmZone::Free);
        }
    for (int y = corridorTop; y < corridorBottom; ++y)
        for (int x : {0, 1, 2, 3, 4, 5, w - 6, w - 5, w - 4, w - 3, w - 2, w - 1})
            map.SetZoneIndex(x, y, SafeZone(0));
    level->SetMeterCountOnCell(0.1);
    level->SetStreamLength(50);
    level->SetStreamWidth(20);
    level->SetThreadCount(AThreads);
    map.CalcClearance(true);
    map.PointListByClearance(SafeZone(0), TIsmPolygon{{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}},
                             level->EndPointList(), 1, 255);
    std::mt19937 rng(59);
    int added = 0;
    for (int tries = 0; added < APersons && tries < APersons * 20; ++tries) {
        const int x = std::uniform_int_distribution<int>(8, w - 12)(rng);
        const int y = std::uniform_int_distribution<int>(2, h - 8)(rng);
        bool free = true;
        for (int dx = 0; dx < 4 && free; ++dx)
            for (int dy = 0; dy < 4 && free; ++dy)
                free = map.ZoneIndex(x + dx, y + dy) == IsmZone::Free &&
                       !map.PersonAtPoint(QPoint(x + dx, y + dy));
        if (!free)
            continue;
        auto p = std::make_unique<TIsmPerson>(added);
        p->SetName(QString::number(added));
        p->SetCurrentPos(QPoint(x, y));
        p->SetSize(4);
        p->SetSquareProj(0.1);
        p->SetSquareProjCell(10);
        if (TIsmPerson *in = level->AddPerson(std::move(p))) {
            map.SetupPersonPatency(in, false);
            ++added;
        }
    }
    // Placement happens again in the run; the cells were taken only to keep persons apart here.
    for (int i = 0; i < level->PersonList().Count(); ++i)
        map.SetupPersonPatency(level->PersonList()[i], true);
    return level;
}

// The whole run of one floor until everyone is out; argument 0 the threads (0 all cores), 1 the
// persons. Reports person-steps (history items) per second.
void BM_IsmFloorRun(benchmark::State &state)
{
    long long personSteps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto level = IsmMakeBenchLevel(int(state.range(1)), int(state.range(0)));
        long long items = 0;
        level->OnPersonExit = [&](TIsmProject *, TIsmPerson *APerson, bool) {
            items += APerson->History().size();
        };
        state.ResumeTiming();
        if (!level->Calculate(-1)) {
            state.SkipWithError("the run failed");
            return;
        }
        personSteps += items;
    }
    state.counters["person_steps_per_s"] =
        benchmark::Counter(double(personSteps), benchmark::Counter::kIsRate);
    state.counters["threads"] =
        double(state.range(0) > 0 ? state.range(0) : std::thread::hardware_concurrency());
}

} // namespace

BENCHMARK(BM_IsmFloorRun)
    ->Args({1, 1000})
    ->Args({0, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Argument 0: the open hall with furniture; 1: the floor with cross walls.
BENCHMARK(BM_IsmTrackSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsmTrackSearchPlain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
