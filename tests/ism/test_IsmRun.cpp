// Whole runs over small plans: conversion, preparation from the plan, results in the histories,
// the log, stopping, and independence from the number of threads.
#include "IsmConverterPlan.h"

#include "base/u_BackgroundRun.h"
#include "ism/IsmRun.h"

#include <gtest/gtest.h>

namespace {

// A room of 5.8 x 4 m with a 1 m door through its right wall into an exit of 3 x 4 m; 10 cells
// a metre.
struct TIsmRunPlan : TIsmConverterPlan {
    TIsmRunPlan()
    {
        TBuildingBorder *border = Plan->BuildingBorder().Add(std::make_unique<TBuildingBorder>(0));
        border->Bounds = RectOutline(0, 0, 1000, 500);
        Plan->SetupParent(border);
        AddRoom(QStringLiteral("Зал"), RectOutline(0, 0, 600, 400));
        TGraphicDoor *door =
            AddDoor(QPolygon{QPoint(590, 150), QPoint(590, 250), QPoint(610, 250), QPoint(610, 150)});
        door->Width = 1.0;
        door->SetName(QStringLiteral("Д1"));
        AddSafe(QStringLiteral("Выход"), RectOutline(620, 0, 300, 400));
    }
    // Persons of 0.08 m2 (0.4 m across).
    void AddCrowd(int ACount)
    {
        for (int i = 0; i < ACount; ++i)
            AddPerson(QStringLiteral("Ч%1").arg(i), QPoint(60 + (i % 6) * 85, 60 + (i / 6) * 70), 0, 0, 0.08);
    }
};

} // namespace

TEST(IsmRun, EmptyPlanAndStop)
{
    TIsmRunPlan f;
    TIsmRun run(f.Plan.get(), 10);
    ASSERT_TRUE(run.Execute());
    EXPECT_TRUE(run.Log().contains(QStringLiteral("Расчет завершен")));
    EXPECT_TRUE(run.Log().contains(QStringLiteral("Удаление этажа из расчета")));
    EXPECT_EQ(run.ExitCount(), 0);

    // A sink that stops the run: it fails and everybody is handed back where they stand.
    f.AddCrowd(3);
    TIsmRun stopped(f.Plan.get(), 10);
    stopped.OnLog = [](const QString &AText, bool &AStop) {
        if (AText.startsWith(QStringLiteral("Движение человека")))
            AStop = true;
    };
    EXPECT_FALSE(stopped.Execute());
    EXPECT_EQ(stopped.ExitCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.Plan->PersonList().GetItem(i)->State(), psStoped) << i;

    // The same stop asked of the run's control, as the program's stop command does.
    TRunControl control;
    TIsmRun controlled(f.Plan.get(), 10);
    controlled.RunControl = &control;
    controlled.OnLog = [&control](const QString &AText, bool &) {
        if (AText.startsWith(QStringLiteral("Движение человека")))
            control.Stop();
    };
    EXPECT_FALSE(controlled.Execute());
    EXPECT_EQ(controlled.ExitCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.Plan->PersonList().GetItem(i)->State(), psStoped) << i;
}

TEST(IsmRun, TwentyPersonsLeaveThroughTheDoor)
{
    TIsmRunPlan f;
    f.AddCrowd(20);
    TIsmRun run(f.Plan.get(), 10);
    ASSERT_TRUE(run.Execute()) << run.Log().join('\n').toStdString();
    EXPECT_EQ(run.ExitCount(), 20);
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        const TXqPerson *p = f.Plan->PersonList().GetItem(i);
        EXPECT_EQ(p->State(), psInEnd) << i;
        EXPECT_GE(p->History().Points().last().X, 620) << i;
        times.push_back(p->EvacTime());
    }
    std::sort(times.begin(), times.end());
    // Once the queue has formed the door is the bottleneck: one person of 0.08 m2 every 0.245 s
    // through 1 m (3.27 persons a second for 0.1 m2).
    const double capacity = 1.0 / TIsmTableSpeed::TminValue(0, 0.5, 0.08, 1.0);
    const double rate = 14.0 / (times[19] - times[5]);
    EXPECT_NEAR(rate, capacity, 0.6) << times[5] << " " << times[19];
    EXPECT_GT(run.PersonSteps(), 20);
}

TEST(IsmRun, SameHistoriesOnOneAndEightThreads)
{
    auto histories = [](int AThreads) {
        TIsmRunPlan f;
        f.AddCrowd(30);
        TIsmRun run(f.Plan.get(), 10);
        run.ThreadCount = AThreads;
        EXPECT_TRUE(run.Execute());
        std::vector<std::vector<QPoint>> result;
        for (int i = 0; i < f.Plan->PersonList().Count(); ++i) {
            std::vector<QPoint> pts;
            for (const THPoint &p : f.Plan->PersonList().GetItem(i)->History().Points())
                pts.push_back(HPointToPoint(p));
            result.push_back(pts);
        }
        return std::make_pair(result, run.Log());
    };
    const auto one = histories(1);
    const auto eight = histories(8);
    EXPECT_EQ(one.first, eight.first);
    EXPECT_EQ(one.second, eight.second);
}

TEST(IsmRun, DoorOfAHallOpensThroughItsNarrowing)
{
    // The hall narrows along the wall of its door; the strip in front of the door is walkable, so
    // everybody gets out.
    TIsmConverterPlan f;
    TGraphicRoom *hall = f.AddRoom(QStringLiteral("Зал"), RectOutline(0, 0, 600, 400));
    hall->KindId = 1;
    TGraphicDoor *door =
        f.AddDoor(QPolygon{QPoint(610, 150), QPoint(610, 250), QPoint(590, 250), QPoint(590, 150)});
    door->Width = 1.0;
    f.AddSafe(QStringLiteral("Выход"), RectOutline(620, 0, 300, 400));
    for (int i = 0; i < 6; ++i)
        f.AddPerson(QStringLiteral("Ч%1").arg(i), QPoint(100 + i * 60, 100 + (i % 2) * 150), 0, 0, 0.08);
    TIsmRun run(f.Plan.get(), 10);
    ASSERT_TRUE(run.Execute()) << run.Log().join('\n').toStdString();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f.Plan->PersonList().GetItem(i)->State(), psInEnd) << i;
}

namespace {

// Two floors at 10 cells a metre: on the ground floor a top flight of 1 x 3 m whose landing
// opens onto free floor and an exit further right; on the upper floor free floor, a door into
// the stair landing and the flight's top edge, which leads down.
struct TIsmTwoFloorPlan : TIsmConverterPlan {
    TIsmTwoFloorPlan() : TIsmConverterPlan(2)
    {
        AddFlight(RectOutline(300, 100, 100, 300), 0, true);
        auto entry = std::make_unique<TEntryWay>(1);
        entry->Bounds = RectOutline(300, 60, 100, 40);
        Plan->SetupParent(Plan->EntryList().Add(std::move(entry)));
        TGraphicDoor *door =
            AddDoor(QPolygon{QPoint(320, 50), QPoint(380, 50), QPoint(380, 70), QPoint(320, 70)}, 1);
        door->Width = 0.6;
        AddSafe(QStringLiteral("Выход"), RectOutline(700, 0, 200, 600));
        // Marks the upper floor's modelling area.
        AddObstacle(RectOutline(0, 0, 20, 20), 1);
        AddObstacle(RectOutline(880, 580, 20, 20), 1);
    }
};

} // namespace

TEST(IsmRun, PersonsComeDownAFlightToTheGroundFloor)
{
    // The upper persons walk round the stair landing to its door, several steps.
    TIsmTwoFloorPlan f;
    for (int i = 0; i < 4; ++i)
        f.AddPerson(QStringLiteral("В%1").arg(i), QPoint(550 + i * 60, 450), 1, 0, 0.08);
    f.AddPerson(QStringLiteral("Н"), QPoint(100, 300), 0, 0, 0.08);
    // One stands at the door and is on the flight within its first step, before it has a record
    // of its own upstairs.
    const TXqPerson *quick = f.AddPerson(QStringLiteral("Б"), QPoint(330, 30), 1, 0, 0.08);
    TIsmRun run(f.Plan.get(), 10);
    ASSERT_TRUE(run.Execute()) << run.Log().join('\n').toStdString();
    // Each upper person leaves twice: over the flight, then into the exit.
    EXPECT_EQ(run.ExitCount(), 5 * 2 + 1);
    EXPECT_EQ(quick->State(), psInEnd);
    EXPECT_GE(quick->History().Points().last().X, 700);
    EXPECT_EQ(quick->History().last().FloorIndex, 0);
    EXPECT_GE(run.Log().count(QStringLiteral("Человек вышел с этажа")), 4);
    for (int i = 0; i < 5; ++i) {
        const TXqPerson *p = f.Plan->PersonList().GetItem(i);
        EXPECT_EQ(p->State(), psInEnd) << i;
        EXPECT_GE(p->History().Points().last().X, 700) << i;
        const TXqHistoryList &h = p->History();
        const bool fromAbove = i < 4;
        int teleports = 0;
        for (const TXqHistoryItem &item : h)
            teleports += item.IsTeleport() ? 1 : 0;
        EXPECT_EQ(teleports, fromAbove ? 1 : 0) << i;
        EXPECT_EQ(h.last().FloorIndex, 0) << i;
        if (fromAbove) {
            EXPECT_EQ(h[1].FloorIndex, 1) << i;
            // The walk goes on downstairs from the cell where it left upstairs.
            EXPECT_GE(h.TeleportIndex(0, 0, false), 0) << i;
        }
    }
}
