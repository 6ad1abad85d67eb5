// Track search of the individual-flow simulation over a large floor with walls, doorways and
// obstacles: the engine's search against the plain sorted-list search it must agree with.
#include "../tests/ism/engine/RefAStar.h"
#include "ism/engine/AStar.h"
#include "ism/engine/IsmProject.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <sys/resource.h>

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

// ---- A building of five floors ----------------------------------------------------------------

// The plain way: every track search is the sorted-list search.
class TIsmBaselineLevel : public TIsmProject {
public:
    using TIsmProject::TIsmProject;

protected:
    bool SearchTrack(const TIsmMap &AMap, const TIsmPerson *APerson, const QPoint &AStart,
                     const QPoint *ATarget, const TPointList *AEnds, const TIsmRect &AScope, bool AUsePatency,
                     TPointList &ATrack, TIsmRect *) const override
    {
        std::optional<IsmRef::TAStar> search;
        if (ATarget)
            search.emplace(&AMap, AStart, *ATarget, APerson->Size(), APerson->NeedRamp(), AUsePatency);
        else
            search.emplace(&AMap, AStart, AEnds, APerson->Size(), APerson->NeedRamp(), AUsePatency);
        search->Scope = AScope;
        if (!search->AlgoAStar())
            return false;
        search->ResultList(ATrack, 0);
        return true;
    }
};

// Floors of 120 x 60 m at 10 cells per metre: a 3 m corridor along the middle, ten rooms of
// 12 m on each side with two 1.2 m doorways each, and at each end of the corridor a flight of
// 4 x 1.5 m down to the floor below, entered from the corridor through a door; the flights of
// all floors lie one above the other, so persons coming down go on down the next one. The
// ground floor has exits across both ends of the corridor, beside the foot of the stairs.
constexpr int IsmBldW = 1200, IsmBldH = 600, IsmBldCorTop = 285, IsmBldCorBottom = 314;

// A flight at [AFlightLeft, AFlightLeft + 39] x [ATop, ATop + 14], entered from the corridor on
// its right (AEnterFromRight) or left side through a door two cells deep and an entry edge.
void IsmAddBuildingFlight(TIsmProject &ALevel, int AFlightLeft, int ATop, bool AEnterFromRight)
{
    TIsmMap &map = ALevel.Map();
    const int i = ALevel.StairList().AddStairProp(0, false, true, 1.0);
    for (int x = AFlightLeft; x < AFlightLeft + 40; ++x)
        for (int y = ATop; y < ATop + 15; ++y)
            map.SetZoneIndex(x, y, StairZone(i));
    const int entry = AEnterFromRight ? AFlightLeft + 40 : AFlightLeft - 1;
    const int doorFrom = AEnterFromRight ? entry + 1 : entry - 2;
    const int d = ALevel.DoorList().Count();
    TIsmDoor *door = ALevel.DoorList().Add(std::make_unique<TIsmDoor>(&map, 1.5));
    door->SetZoneIndex1(IsmZone::Free);
    door->SetZoneIndex2(IsmZone::StairEntry);
    for (int y = ATop; y < ATop + 15; ++y) {
        map.SetZoneIndex(entry, y, IsmZone::StairEntry);
        for (int x = doorFrom; x < doorFrom + 2; ++x) {
            map.SetZoneIndex(x, y, DoorZone(d));
            door->Points1().append(QPoint(x, y));
            door->Points2().append(QPoint(x, y));
        }
        door->Points1().append(QPoint(entry, y));
        for (int k = 1; k <= 20; ++k)
            door->Points2().append(QPoint(AEnterFromRight ? doorFrom + 1 + k : doorFrom - k, y));
    }
}

std::unique_ptr<TIsmProject> IsmMakeBuildingFloor(int AFloor, int APersons, int AThreads, bool ABaseline,
                                                  std::mt19937 &ARng)
{
    std::unique_ptr<TIsmProject> level = ABaseline ? std::make_unique<TIsmBaselineLevel>(AFloor, 0, false)
                                                   : std::make_unique<TIsmProject>(AFloor, 0, false);
    level->SetMap(std::make_unique<TIsmMap>(TIsmRect{0, 0, IsmBldW - 1, IsmBldH - 1}));
    TIsmMap &map = level->Map();
    map.Clear(IsmZone::Free);
    for (int x = 0; x < IsmBldW; ++x)
        for (int y = 0; y < IsmBldH; ++y) {
            const bool inCorridor = y >= IsmBldCorTop && y <= IsmBldCorBottom;
            const bool wall = x == 0 || x == IsmBldW - 1 || y == 0 || y == IsmBldH - 1 ||
                              y == IsmBldCorTop - 1 || y == IsmBldCorBottom + 1 ||
                              (x % 120 == 0 && !inCorridor);
            if (wall)
                map.SetZoneIndex(x, y, IsmZone::Wall);
        }
    for (int room = 0; room < IsmBldW; room += 120)
        for (const int from : {room + 46, room + 60})
            for (int x = from; x < from + 12; ++x) {
                map.SetZoneIndex(x, IsmBldCorTop - 1, IsmZone::Free);
                map.SetZoneIndex(x, IsmBldCorBottom + 1, IsmZone::Free);
            }
    const TIsmPolygon whole{{0, 0}, {IsmBldW - 1, 0}, {IsmBldW - 1, IsmBldH - 1}, {0, IsmBldH - 1}};
    if (AFloor == 0) {
        for (int y = IsmBldCorTop; y <= IsmBldCorBottom; ++y)
            for (const int x : {0, 1, 2, 3, 4, 5, IsmBldW - 6, IsmBldW - 5, IsmBldW - 4, IsmBldW - 3,
                                IsmBldW - 2, IsmBldW - 1})
                map.SetZoneIndex(x, y, SafeZone(0));
        map.CalcClearance(true);
        map.PointListByClearance(SafeZone(0), whole, level->EndPointList(), 1, 255);
    } else {
        IsmAddBuildingFlight(*level, 2, IsmBldCorTop + 8, true);
        IsmAddBuildingFlight(*level, IsmBldW - 42, IsmBldCorTop + 8, false);
        map.CalcClearance(true);
        for (int i = 0; i < level->StairList().Count(); ++i)
            map.PointListByClearance(StairZone(i), whole, level->EndPointList(), 1, 255);
    }
    level->SetMeterCountOnCell(0.1);
    level->SetStreamLength(50);
    level->SetStreamWidth(20);
    level->SetThreadCount(AThreads);
    int added = 0;
    for (int tries = 0; added < APersons && tries < APersons * 50; ++tries) {
        const int x = std::uniform_int_distribution<int>(2, IsmBldW - 8)(ARng);
        int y =
            std::uniform_int_distribution<int>(2, IsmBldH - 8 - (IsmBldCorBottom - IsmBldCorTop + 3))(ARng);
        if (y >= IsmBldCorTop - 5)
            y += IsmBldCorBottom - IsmBldCorTop + 7;
        bool free = true;
        for (int dx = 0; dx < 4 && free; ++dx)
            for (int dy = 0; dy < 4 && free; ++dy)
                free = map.ZoneIndex(x + dx, y + dy) == IsmZone::Free &&
                       !map.PersonAtPoint(QPoint(x + dx, y + dy));
        if (!free)
            continue;
        auto p = std::make_unique<TIsmPerson>(AFloor * 100000 + added);
        p->SetName(QStringLiteral("%1-%2").arg(AFloor).arg(added));
        p->SetCurrentPos(QPoint(x, y));
        p->SetSize(4);
        p->SetSquareProj(0.1);
        p->SetSquareProjCell(10);
        if (TIsmPerson *in = level->AddPerson(std::move(p))) {
            map.SetupPersonPatency(in, false);
            ++added;
        }
    }
    for (int i = 0; i < level->PersonList().Count(); ++i)
        map.SetupPersonPatency(level->PersonList()[i], true);
    return level;
}

struct TIsmBuildingRun {
    long long PersonSteps = 0;
    // Of every history handed over, in the order of the hand-overs: two runs that agree on it
    // moved everyone the same way.
    std::uint64_t HistoryHash = 14695981039346656037ull;
    int Out = 0;
    // Persons the run names as not out, each with its reason.
    int NotOut = 0;
    bool Ok = false;
    QString Failure;
};

// Runs the building of AFloors floors with APersons persons spread evenly over them until
// everyone is out; persons reaching a flight go on from the same place one floor down.
TIsmBuildingRun IsmRunBuilding(int AFloors, int APersons, int AThreads, bool ABaseline,
                               benchmark::State *AState)
{
    if (AState)
        AState->PauseTiming();
    std::mt19937 rng(60);
    TIsmProjectList list;
    for (int f = 0; f < AFloors; ++f)
        list.Add(IsmMakeBuildingFloor(f, APersons / AFloors, AThreads, ABaseline, rng));
    TIsmBuildingRun result;
    list.OnPersonExit = [&](TIsmProject *ASender, TIsmPerson *APerson, bool AIsVirtual) {
        result.PersonSteps += APerson->History().size();
        auto mix = [&](std::int64_t v) {
            result.HistoryHash = (result.HistoryHash ^ std::uint64_t(v)) * 1099511628211ull;
        };
        mix(APerson->XqIndex());
        for (const TIsmHistoryItem &h : APerson->History()) {
            mix(h.StepIndex);
            mix(h.PointIndex);
            mix(std::llround(h.Density * 1e6));
        }
        for (const THPoint &pt : APerson->History().Points()) {
            mix(pt.X);
            mix(pt.Y);
        }
        if (!AIsVirtual) {
            result.Out += APerson->InEnd() ? 1 : 0;
            return;
        }
        // As the run driver does: the level below repeats the step for the person at once.
        if (TIsmProject *below = ASender->NextLevel())
            if (below->AddPersonFrom(ASender, APerson) && below->Prepared())
                below->Calculate(ASender->StepIndex());
    };
    list.OnLog = [&](TIsmProject *ASender, const QString &AText, int, bool &AStop) {
        if (AText.contains(QStringLiteral(" не эвакуирован: ")))
            ++result.NotOut;
        else if (AText.startsWith(QStringLiteral("Невозможно")) ||
                 AText.contains(QStringLiteral("не найден")))
            result.Failure = QStringLiteral("этаж %1: ").arg(ASender->Floor()) + AText;
        // An hour of simulated time is far beyond any evacuation of this building: a run that
        // gets there is stuck.
        if (ASender->StepIndex() > 3600 && !AStop) {
            AStop = true;
            result.Failure = QStringLiteral("этаж %1: шаг %2, осталось %3")
                                 .arg(ASender->Floor())
                                 .arg(ASender->StepIndex())
                                 .arg(ASender->PersonList().Count());
        }
    };
    if (AState)
        AState->ResumeTiming();
    int placed = 0;
    for (int i = 0; i < list.Count(); ++i)
        placed += list[i]->PersonList().Count();
    result.Ok = list.Calculate();
    // Everybody placed gets out: a run that leaves persons inside is not a finished run.
    if (result.Ok && result.Out != placed) {
        result.Ok = false;
        result.Failure =
            QStringLiteral("вышли %1, названы %2 из %3").arg(result.Out).arg(result.NotOut).arg(placed);
    }
    return result;
}

// Argument 0: 0 the baseline on one thread, 1 the engine on one thread, 2 on every core;
// argument 1 the persons. Reports person-steps (history items) per second.
void BM_IsmBuildingRun(benchmark::State &state)
{
    const bool baseline = state.range(0) == 0;
    const int threads = state.range(0) == 2 ? 0 : 1;
    TIsmBuildingRun run;
    long long personSteps = 0;
    for (auto _ : state) {
        run = IsmRunBuilding(5, int(state.range(1)), threads, baseline, &state);
        if (!run.Ok) {
            state.SkipWithError(("the run failed: " + run.Failure.toStdString()).c_str());
            return;
        }
        personSteps += run.PersonSteps;
    }
    state.counters["person_steps_per_s"] =
        benchmark::Counter(double(personSteps), benchmark::Counter::kIsRate);
    state.counters["out"] = double(run.Out);
    state.counters["not_out"] = double(run.NotOut);
    state.counters["person_steps"] = double(run.PersonSteps);
    state.counters["history_hash"] = double(run.HistoryHash >> 12);
    state.counters["threads"] = double(threads > 0 ? threads : int(std::thread::hardware_concurrency()));
}

// The processor time of the whole process, every thread included, in seconds.
double IsmProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The engine on argument 0 threads (0: every core), argument 1 persons over five floors. Reports
// besides the wall time the processor time of all threads together ("process_cpu_s"), which the
// benchmark's own CPU column (the calling thread alone) does not show.
void BM_IsmBuildingThreads(benchmark::State &state)
{
    const int threads = int(state.range(0));
    TIsmBuildingRun run;
    double cpu = 0;
    for (auto _ : state) {
        const double before = IsmProcessCpuSeconds();
        run = IsmRunBuilding(5, int(state.range(1)), threads, false, &state);
        cpu += IsmProcessCpuSeconds() - before;
        if (!run.Ok) {
            state.SkipWithError(("the run failed: " + run.Failure.toStdString()).c_str());
            return;
        }
    }
    state.counters["process_cpu_s"] = cpu / double(state.iterations());
    state.counters["out"] = double(run.Out);
    state.counters["not_out"] = double(run.NotOut);
    // In three parts of 16 bits, which every output format prints in full.
    for (int k = 0; k < 3; ++k)
        state.counters["hash" + std::to_string(k)] = double((run.HistoryHash >> (16 * k)) & 0xFFFFu);
    state.counters["threads"] = double(threads > 0 ? threads : int(std::thread::hardware_concurrency()));
}

} // namespace

BENCHMARK(BM_IsmFloorRun)
    ->Args({1, 1000})
    ->Args({0, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

BENCHMARK(BM_IsmBuildingRun)
    ->Args({0, 2000})
    ->Args({1, 2000})
    ->Args({2, 2000})
    ->Args({0, 10000})
    ->Args({1, 10000})
    ->Args({2, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Threads 1, 2, 4 and 8 on 2,000 persons; 10,000 persons on 1 and 8 threads.
BENCHMARK(BM_IsmBuildingThreads)
    ->Args({1, 2000})
    ->Args({2, 2000})
    ->Args({4, 2000})
    ->Args({8, 2000})
    ->Args({1, 10000})
    ->Args({8, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Argument 0: the open hall with furniture; 1: the floor with cross walls.
BENCHMARK(BM_IsmTrackSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsmTrackSearchPlain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
