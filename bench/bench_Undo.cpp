// Undo on a large building: 5,000 room-like objects in a list with an ID mapping. One room's
// edit must record, undo and redo well under a millisecond; an edit of every room at once
// (a locked group, or a moved selection) well under 100 ms.
#include "base/u_ScopeGuards.h"
#include "project/FMPattern.h"
#include "project/u_UndoRedo.h"

#include <QPointF>
#include <QVector>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int RoomCount = 5000;

// Carries what a room copies on every snapshot: an outline, a few numbers, texts.
class TBenchRoom : public TSyncableObject {
public:
    QVector<QPointF> Points;
    double Height = 3.0;
    double Area = 0.0;
    double FireLoad = 0.0;
    int Floor = 0;
    QString Purpose;

    std::unique_ptr<TClonableObject> CreateEmptyObject() const override
    {
        return std::make_unique<TBenchRoom>();
    }
    void AssignAll(const TClonableObject *ASource) override
    {
        TSyncableObject::AssignAll(ASource);
        if (const auto *src = dynamic_cast<const TBenchRoom *>(ASource)) {
            Points = src->Points;
            Height = src->Height;
            Area = src->Area;
            FireLoad = src->FireLoad;
            Floor = src->Floor;
            Purpose = src->Purpose;
        }
    }
};

struct TBenchProject {
    TBenchProject() : Undo(100), Mapping(nullptr), Rooms(&Mapping)
    {
        Undo.OnGetModelFloor = [](int &AModel, int &AFloor) {
            AModel = 0;
            AFloor = 0;
        };
        Undo.OnAssignObject = [](int, TClonableObject *) {};
        for (int i = 0; i < RoomCount; ++i) {
            auto newRoom = std::make_unique<TBenchRoom>();
            newRoom->SetName(QStringLiteral("Помещение %1").arg(i + 1));
            newRoom->Purpose = QStringLiteral("Офис");
            newRoom->Floor = i % 10;
            for (int k = 0; k < 12; ++k)
                newRoom->Points.append(QPointF(i * 10 + k, k * 3));
            newRoom->OnGetUnDoObject = [this](IUnDo *&AUnDo) { AUnDo = &Undo; };
            auto *room = Rooms.Add(std::move(newRoom));
            Mapping.Add(room, 0);
        }
        for (int i = 0; i < RoomCount; ++i)
            Selection.append(Rooms.GetFactItem(i));
    }

    // One room edited the way the plan does it: a new outline point moved.
    static void EditRoom(TBenchRoom *ARoom, double ADelta)
    {
        ARoom->UndoStartChange(ARoom);
        ARoom->Points.detach();
        ARoom->Points[0].rx() += ADelta;
        ARoom->Height += ADelta;
        ARoom->UndoEndChange(false);
    }

    void EditAllLocked(double ADelta)
    {
        TUndoLockGuard group(Undo);
        for (int i = 0; i < RoomCount; ++i)
            EditRoom(Rooms.GetFactItem(i), ADelta);
    }

    void MoveAllAsSelection(double ADelta)
    {
        Undo.StartChangeList(Selection);
        for (int i = 0; i < RoomCount; ++i) {
            TBenchRoom *room = Rooms.GetFactItem(i);
            room->Points.detach();
            for (QPointF &p : room->Points)
                p.rx() += ADelta;
        }
        Undo.EndChange(true);
        Undo.UnLock();
    }

    TUndoList Undo;
    TScenarioMapping Mapping;
    TClonableObjectList<TBenchRoom> Rooms;
    TClonableObjectList<> Selection;
};

template <typename F> double Seconds(F &&AWork)
{
    const auto start = std::chrono::steady_clock::now();
    AWork();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Arg: 0 records the edit, 1 undoes it, 2 redoes it. The list is kept full (100 steps).
void BM_UndoOneRoomOf5000(benchmark::State &state)
{
    TBenchProject project;
    TBenchRoom *room = project.Rooms.GetFactItem(RoomCount / 2);
    for (int i = 0; i < 100; ++i)
        TBenchProject::EditRoom(room, 1.0);
    const auto phase = state.range(0);
    for (auto _ : state) {
        double seconds = 0;
        if (phase == 0) {
            seconds = Seconds([&] { TBenchProject::EditRoom(room, 1.0); });
        } else if (phase == 1) {
            seconds = Seconds([&] { benchmark::DoNotOptimize(project.Undo.DoUndo()); });
            project.Undo.DoRedo();
        } else {
            project.Undo.DoUndo();
            seconds = Seconds([&] { benchmark::DoNotOptimize(project.Undo.DoRedo()); });
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_UndoOneRoomOf5000)
    ->ArgName("record0_undo1_redo2")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Arg 0: every room edited under one lock; arg 1: all rooms moved as one selection.
// Arg 1 (second): 0 records, 1 undoes, 2 redoes.
void BM_UndoAll5000Rooms(benchmark::State &state)
{
    TBenchProject project;
    const bool asSelection = state.range(0) != 0;
    const auto phase = state.range(1);
    auto record = [&] {
        if (asSelection)
            project.MoveAllAsSelection(0.5);
        else
            project.EditAllLocked(0.5);
    };
    for (auto _ : state) {
        // Each round starts from an empty history: a hundred kept copies of the whole
        // building would measure the allocator, not the undo list.
        project.Undo.Clear();
        double seconds = 0;
        if (phase == 0) {
            seconds = Seconds(record);
        } else {
            record();
            seconds = Seconds([&] { benchmark::DoNotOptimize(project.Undo.DoUndo()); });
            if (phase == 2)
                seconds = Seconds([&] { benchmark::DoNotOptimize(project.Undo.DoRedo()); });
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_UndoAll5000Rooms)
    ->ArgNames({"selection", "record0_undo1_redo2"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The worst case of memory: every round keeps one more copy of the whole building, up to the
// hundred steps the history holds, then drops the oldest.
void BM_UndoAll5000RoomsFullHistory(benchmark::State &state)
{
    TBenchProject project;
    for (auto _ : state)
        state.SetIterationTime(Seconds([&] { project.EditAllLocked(0.5); }));
}
BENCHMARK(BM_UndoAll5000RoomsFullHistory)->UseManualTime()->Iterations(150)->Unit(benchmark::kMillisecond);

} // namespace
