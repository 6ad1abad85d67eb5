// The plan turned into the simulation's grids: units, painting order, doors and their sides,
// flights by level, persons placed and sized, and results written back into the plan.
#include "IsmConverterPlan.h"

#include "base/u_Errors.h"
#include "ism/IsmConverter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

TIsmProject *IsmConvertGround(TIsmConverterPlan &, TIsmConverter &c, const QRect &ARect,
                              std::unique_ptr<TIsmProject> &AOwner)
{
    AOwner = std::make_unique<TIsmProject>(0, 0, false);
    c.ConvertMap(AOwner.get(), ARect, true);
    AOwner->Map().CalcClearance(true);
    return AOwner.get();
}

} // namespace

TEST(IsmConverter, UnitsAndRounding)
{
    TIsmConverterPlan f;
    TIsmConverter c(f.Plan.get(), 10);
    EXPECT_DOUBLE_EQ(c.IsmCellSize(), 10.0);
    EXPECT_EQ(c.PlanToCellCoord(125), 12);
    EXPECT_EQ(c.CellToPlanCoord(12), 120);
    const struct {
        double metres;
        bool round;
        int cells;
    } cases[] = {{0.25, true, 2}, {0.25, false, 2}, {0.35, true, 4}, {0.15, true, 2},
                 {0.3, false, 3}, {5.0, true, 50},  {0.0, false, 0}};
    for (const auto &k : cases)
        EXPECT_EQ(c.MetrToCell(k.metres, k.round), k.cells) << k.metres << " " << k.round;

    // Out of range cell counts are refused before anything is converted.
    for (const int bad : {0, 51}) {
        TIsmConverter wrong(f.Plan.get(), bad);
        TIsmProjectList list;
        try {
            wrong.ConvertIsmList(list);
            FAIL() << bad;
        } catch (const EQvError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Число ячеек на метр должно быть от 1 до 50")))
                << bad;
        }
        EXPECT_EQ(list.Count(), 0);
    }

    TPlanFixture noScale;
    EXPECT_THROW(TIsmConverter(noScale.Plan.get(), 10).IsmCellSize(), EQvAssertion);
}

TEST(IsmConverter, DoorBetweenARoomAndOutside)
{
    TIsmConverterPlan f;
    f.AddRoom(QStringLiteral("Комната"), RectOutline(100, 100, 200, 200));
    // Points 0 and 1 inside the room, 2 and 3 outside.
    TGraphicDoor *d =
        f.AddDoor(QPolygon{QPoint(290, 180), QPoint(290, 220), QPoint(310, 220), QPoint(310, 180)});
    d->Width = 0.4;
    TIsmConverter c(f.Plan.get(), 10);
    std::unique_ptr<TIsmProject> owner;
    TIsmProject *ism = IsmConvertGround(f, c, QRect(0, 0, 500, 400), owner);
    ASSERT_EQ(ism->DoorList().Count(), 1);
    const TIsmDoor *door = ism->DoorList()[0];
    EXPECT_EQ(door->ZoneIndex1(), RoomZone(0));
    EXPECT_EQ(door->ZoneIndex2(), IsmZone::Free);
    EXPECT_DOUBLE_EQ(door->Width(), 0.4);
    EXPECT_EQ(ism->Map().ZoneIndex(30, 20), DoorZone(0));
    EXPECT_EQ(ism->Map().ZoneIndex(20, 20), RoomZone(0));
    EXPECT_EQ(ism->Map().ZoneIndex(40, 20), IsmZone::Free);
    ASSERT_FALSE(door->Points1().isEmpty());
    ASSERT_FALSE(door->Points2().isEmpty());
    for (const QPoint &p : door->Points1())
        EXPECT_TRUE(ism->Map().ZoneIndex(p.x(), p.y()) == IsmZone::Free || ism->Map().IsDoor(p.x(), p.y()));
    for (const QPoint &p : door->Points2())
        EXPECT_TRUE(ism->Map().ZoneIndex(p.x(), p.y()) == RoomZone(0) || ism->Map().IsDoor(p.x(), p.y()));
    EXPECT_EQ(ism->RoomList().Count(), 1);

    // A door in the middle of nowhere has no sides: it is left out with a log line.
    TGraphicDoor *lost =
        f.AddDoor(QPolygon{QPoint(2000, 2000), QPoint(2000, 2040), QPoint(2020, 2040), QPoint(2020, 2000)});
    lost->SetName(QStringLiteral("Д9"));
    QStringList log;
    auto second = std::make_unique<TIsmProject>(0, 0, false);
    second->OnLog = [&](TIsmProject *, const QString &t, int, bool &) { log << t; };
    c.ConvertMap(second.get(), QRect(0, 0, 500, 400), true);
    EXPECT_EQ(second->DoorList().Count(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Ошибка двери: Д9"))) << log.join('|').toStdString();
}

TEST(IsmConverter, NarrowingInFrontOfADoorTakesTheRoom)
{
    // A hall narrows along the wall its 1 m door goes through (half the door's width, 5 cells);
    // the door's inner face is point 3 to 2, inside the hall, the outer face opens on free floor.
    TIsmConverterPlan f;
    TGraphicRoom *hall = f.AddRoom(QStringLiteral("Зал"), RectOutline(0, 0, 600, 400));
    hall->KindId = 1;
    TGraphicDoor *d =
        f.AddDoor(QPolygon{QPoint(610, 150), QPoint(610, 250), QPoint(590, 250), QPoint(590, 150)});
    d->Width = 1.0;
    TIsmConverter c(f.Plan.get(), 10);
    std::unique_ptr<TIsmProject> owner;
    TIsmProject *ism = IsmConvertGround(f, c, QRect(0, 0, 800, 500), owner);
    const TIsmMap &map = ism->Map();
    ASSERT_EQ(ism->DoorList().Count(), 1);
    // Along the rest of the wall the narrowing stays; in front of the door it is hall again, up
    // to the door's cells, so the door has the hall on one side and the free floor on the other.
    for (const int x : {55, 57, 58}) {
        EXPECT_EQ(map.ZoneIndex(x, 5), IsmZone::Narrowing) << x;
        EXPECT_EQ(map.ZoneIndex(x, 26), IsmZone::Narrowing) << x;
    }
    EXPECT_EQ(map.ZoneIndex(54, 20), RoomZone(0));
    for (const int y : {15, 20, 24})
        for (const int x : {55, 57, 58}) {
            EXPECT_EQ(map.ZoneIndex(x, y), RoomZone(0)) << x << "," << y;
            EXPECT_GT(map.Clearance(x, y), 0) << x << "," << y;
        }
    EXPECT_EQ(map.ZoneIndex(60, 20), DoorZone(0));
    EXPECT_EQ(map.ZoneIndex(63, 20), IsmZone::Free);
    const TIsmDoor *door = ism->DoorList()[0];
    EXPECT_EQ(door->ZoneIndex1(), IsmZone::Free);
    EXPECT_EQ(door->ZoneIndex2(), RoomZone(0));

    // An ordinary room has no narrowings: nothing in front of its door is repainted.
    hall->KindId = 0;
    auto plain = std::make_unique<TIsmProject>(0, 0, false);
    c.ConvertMap(plain.get(), QRect(0, 0, 800, 500), true);
    EXPECT_EQ(plain->Map().ZoneIndex(57, 5), RoomZone(0));
    EXPECT_EQ(plain->Map().ZoneIndex(57, 20), RoomZone(0));
}

TEST(IsmConverter, FlightsBelongToTheirLevels)
{
    // Floor 0 underground, floor 1 the ground floor, floor 2 above.
    TIsmConverterPlan f(3);
    f.Floors.SetFirst(1);
    f.AddFlight(RectOutline(100, 100, 100, 50), 0, true); // from the basement up to the ground floor
    f.AddFlight(RectOutline(300, 100, 100, 50), 1, true); // from the ground floor up to floor 2
    TIsmConverter c(f.Plan.get(), 10);
    auto ground = std::make_unique<TIsmProject>(1, 0, false);
    c.ConvertMap(ground.get(), QRect(0, 0, 500, 300), true);
    // The flight down from the ground floor is not a way out of it: persons from the basement
    // arrive on it and walk it upwards there. Its own flight up lies there too.
    ASSERT_EQ(ground->StairList().Count(), 2);
    EXPECT_FALSE(ground->StairList()[0].IsVirtual());
    EXPECT_FALSE(ground->StairList()[1].IsVirtual());
    const TIsmCell basementFlight = ground->Map().CellOrEmpty(15, 12);
    ASSERT_TRUE(basementFlight.IsStair());
    EXPECT_TRUE(ground->StairList().GoesUp(basementFlight.ZoneIndex()));
    EXPECT_EQ(ground->FloorTypeOfCell(QPoint(15, 12)), TIsmFloorType::ftStairUp);
    EXPECT_EQ(ground->Map().ZoneIndex(15, 10), IsmZone::Landing);
    const TIsmCell ownFlight = ground->Map().CellOrEmpty(35, 12);
    ASSERT_TRUE(ownFlight.IsStair());
    EXPECT_FALSE(ground->StairList().GoesUp(ownFlight.ZoneIndex()));
    EXPECT_EQ(ground->FloorTypeOfCell(QPoint(35, 12)), TIsmFloorType::ftStairDn);
    for (const TIsmPoint &p : ground->EndPointList())
        EXPECT_FALSE(ground->Map().CellOrEmpty(p.X, p.Y).IsStair()) << p.X << "," << p.Y;

    auto upper = std::make_unique<TIsmProject>(2, 0, false);
    c.ConvertMap(upper.get(), QRect(0, 0, 500, 300), true);
    ASSERT_EQ(upper->StairList().Count(), 1);
    EXPECT_TRUE(upper->StairList()[0].IsVirtual()); // leads down to the ground floor
    EXPECT_FALSE(upper->EndPointList().isEmpty());

    auto basement = std::make_unique<TIsmProject>(0, 0, true);
    c.ConvertMap(basement.get(), QRect(0, 0, 500, 300), true);
    ASSERT_EQ(basement->StairList().Count(), 1);
    EXPECT_EQ(basement->StairList()[0].NextLevel, 0); // a top flight leads up

    TIsmProjectList list;
    c.ConvertIsmList(list);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_TRUE(list[0]->IsStairUp());
    EXPECT_FALSE(list[1]->IsStairUp());
    // Both the floor above and the basement lead to the ground level.
    EXPECT_EQ(list[2]->NextLevel(), list[1]);
    EXPECT_EQ(list[0]->NextLevel(), list[1]);
    EXPECT_EQ(list[1]->NextLevel(), nullptr);
}

TEST(IsmConverter, FlightsClimbedFromBelowArePaintedOnTheLevelTheyReach)
{
    // Floors 0 and 1 underground, floor 2 the ground floor. Floor 0 has a landing level: its
    // flight at level 0 leads to level 1, its top flight at level 1 up to floor 1; floor 1's top
    // flight leads up to the ground floor.
    TIsmConverterPlan f(3);
    f.Floors.SetFirst(2);
    f.AddFlight(RectOutline(100, 300, 100, 100), 0, false)->SetLevel(0);
    f.AddFlight(RectOutline(300, 300, 100, 100), 0, true)->SetLevel(1);
    f.AddFlight(RectOutline(500, 300, 100, 100), 1, true);
    TIsmConverter c(f.Plan.get(), 10);
    const struct {
        int floor, level;
        QPoint own;     // a cell of the flight leading out of the level, or (-1, -1)
        QPoint arrived; // a cell of the flight climbed into the level, or (-1, -1)
    } cases[] = {
        {0, 0, QPoint(15, 35), QPoint(-1, -1)},
        {0, 1, QPoint(35, 35), QPoint(15, 35)},
        {1, 0, QPoint(55, 35), QPoint(35, 35)},
        {2, 0, QPoint(-1, -1), QPoint(55, 35)},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(k.floor).arg(k.level).toStdString());
        TIsmProject level(k.floor, k.level, k.floor < 2);
        c.ConvertMap(&level, QRect(0, 0, 700, 500), true);
        const TIsmMap &map = level.Map();
        if (k.own.x() >= 0) {
            const int zone = map.ZoneIndex(k.own.x(), k.own.y());
            ASSERT_TRUE(map.CellOrEmpty(k.own.x(), k.own.y()).IsStair());
            EXPECT_TRUE(level.StairList().IsVirtual(zone));
            EXPECT_EQ(map.ZoneIndex(k.own.x(), 40), IsmZone::StairEntry); // entered from below
        }
        if (k.arrived.x() >= 0) {
            const int zone = map.ZoneIndex(k.arrived.x(), k.arrived.y());
            ASSERT_TRUE(map.CellOrEmpty(k.arrived.x(), k.arrived.y()).IsStair());
            // Walked up to its landing edge and left there; no way into it from its foot.
            EXPECT_FALSE(level.StairList().IsVirtual(zone));
            EXPECT_EQ(level.FloorTypeOfCell(k.arrived), TIsmFloorType::ftStairUp);
            EXPECT_DOUBLE_EQ(level.StairList().KV(zone), f.Plan->StairList().GetItem(0)->KV());
            EXPECT_EQ(map.ZoneIndex(k.arrived.x(), 30), IsmZone::Landing);
            EXPECT_NE(map.ZoneIndex(k.arrived.x(), 40), IsmZone::StairEntry);
        }
        for (const TIsmPoint &p : level.EndPointList())
            EXPECT_TRUE(k.own.x() >= 0 && map.ZoneIndex(p.X, p.Y) == map.ZoneIndex(k.own.x(), k.own.y()))
                << p.X << "," << p.Y;
    }
}

TEST(IsmConverter, OptionsAndBlockingTimesReachTheLevel)
{
    // Lengths in cells at 10 cells a metre: the narrowest passage cut down, the density band
    // rounded (half to even); the blocking step of a room is its blocking time cut down.
    TIsmConverterPlan f;
    f.AddSafe(QStringLiteral("Выход"), RectOutline(400, 0, 100, 300));
    f.AddRoom(QStringLiteral("Зал"), RectOutline(0, 0, 300, 300))->SetTofp(12.9);
    TIsmConverter c(f.Plan.get(), 10);
    EXPECT_DOUBLE_EQ(c.StreamLength(), 5.0);
    EXPECT_DOUBLE_EQ(c.StreamWidth(), 2.0);
    const struct {
        double minWidth, length, width;
        int minClearance, lengthCells, widthCells;
    } cases[] = {{0, 5.0, 2.0, 0, 50, 20}, {0.45, 1.25, 0.35, 4, 12, 4}, {0.5, 0.05, 2.25, 5, 0, 22}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.minWidth);
        c.SetMinWidthArea(k.minWidth);
        c.SetStreamLength(k.length);
        c.SetStreamWidth(k.width);
        EXPECT_DOUBLE_EQ(c.StreamLength(), k.length);
        EXPECT_DOUBLE_EQ(c.StreamWidth(), k.width);
        TIsmProject level(0, 0, false);
        EXPECT_DOUBLE_EQ(level.MeterCountOnCell(), 0.01);
        c.ConvertLevel(&level);
        EXPECT_DOUBLE_EQ(level.MeterCountOnCell(), 0.1);
        EXPECT_EQ(level.MinClearance(), k.minClearance);
        EXPECT_EQ(level.StreamLength(), k.lengthCells);
        EXPECT_EQ(level.StreamWidth(), k.widthCells);
        ASSERT_EQ(level.RoomList().Count(), 1);
        EXPECT_EQ(level.RoomList()[0]->OfpIndex(), 12);
    }
}

TEST(IsmConverter, PersonsInAndResultsBack)
{
    TIsmConverterPlan f;
    f.AddSafe(QStringLiteral("Выход"), RectOutline(400, 0, 100, 300));
    TXqPerson *walker = f.AddPerson(QStringLiteral("Ч1"), QPoint(100, 100), 0, 30);
    TXqPerson *renamed = f.AddPerson(QStringLiteral("Ч2"), QPoint(100, 200));
    f.AddObstacle(RectOutline(195, 0, 20, 150));
    TXqPerson *walled = f.AddPerson(QStringLiteral("Ч3"), QPoint(220, 100));
    TIsmConverter c(f.Plan.get(), 10);
    auto ism = std::make_unique<TIsmProject>(0, 0, false);
    c.ConvertMap(ism.get(), QRect(0, 0, 500, 300), true);
    ism->Map().CalcClearance(true);
    ism->EndPointList().clear();
    c.ConvertMap(ism.get(), QRect(0, 0, 500, 300), false);
    ism->Map().CalcClearance(true);
    ism->Map().PointListByClearance(SafeZone(0), TIsmPolygon{{40, 0}, {50, 0}, {50, 30}, {40, 30}},
                                    ism->EndPointList(), 1, 255);
    TIsmPerson *p1 = c.ConvertPerson(ism.get(), walker);
    TIsmPerson *p2 = c.ConvertPerson(ism.get(), renamed);
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(c.ConvertPerson(ism.get(), walled), nullptr); // inside the obstacle
    EXPECT_EQ(p1->XqIndex(), 0);
    EXPECT_EQ(p1->Size(), 5);
    EXPECT_EQ(p1->SquareProjCell(), 13); // 100 x 0.125 = 12.5, up
    EXPECT_DOUBLE_EQ(p1->StepStatus().StepRemain, -30.0);
    EXPECT_EQ(p1->CurrentPos(), QPoint(7, 7));

    // Results go back as each person leaves; a person renamed meanwhile gets nothing.
    renamed->SetName(QStringLiteral("Другой"));
    std::vector<TXqPerson *> written;
    ism->OnPersonExit = [&](TIsmProject *ASender, TIsmPerson *APerson, bool) {
        written.push_back(c.AddPersonResult(ASender, APerson));
    };
    ism->SetStreamLength(50);
    ism->SetStreamWidth(20);
    ASSERT_TRUE(ism->Calculate(-1));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_TRUE(std::count(written.begin(), written.end(), walker) == 1);
    EXPECT_TRUE(std::count(written.begin(), written.end(), nullptr) == 1);
    EXPECT_TRUE(renamed->History().Points().isEmpty());
    EXPECT_EQ(walker->State(), psInEnd);
    const TXqHistoryList &h = walker->History();
    ASSERT_GT(h.size(), 30);
    // Plan points are cell corners moved to the middle of the person's square: (70 + 25, 70 + 25).
    EXPECT_EQ(HPointToPoint(h.Points().first()), QPoint(95, 95));
    EXPECT_GE(h.Points().last().X, 400 - 25);
    EXPECT_DOUBLE_EQ(h[0].LostTime, 0);
    EXPECT_LT(h[0].StepRemain, 0); // still waiting for its start
}

TEST(IsmConverter, GoldenZoneDump)
{
    TIsmConverterPlan f;
    TBuildingBorder *border = f.Plan->BuildingBorder().Add(std::make_unique<TBuildingBorder>(0));
    border->Bounds = RectOutline(0, 0, 300, 200);
    f.Plan->SetupParent(border);
    f.AddRoom(QStringLiteral("А"), RectOutline(20, 20, 120, 80));
    f.AddRoom(QStringLiteral("Б"), RectOutline(160, 20, 120, 80));
    f.AddDoor(QPolygon{QPoint(130, 50), QPoint(130, 70), QPoint(170, 70), QPoint(170, 50)});
    // A corridor below both rooms, a door into it from room A, and its end opening into the exit.
    f.AddRoom(QStringLiteral("Коридор"), RectOutline(20, 120, 240, 40));
    f.AddDoor(QPolygon{QPoint(80, 90), QPoint(100, 90), QPoint(100, 130), QPoint(80, 130)});
    f.AddDoor(QPolygon{QPoint(250, 130), QPoint(250, 150), QPoint(270, 150), QPoint(270, 130)});
    f.AddObstacle(RectOutline(150, 130, 20, 20));
    f.AddSafe(QStringLiteral("Выход"), RectOutline(270, 110, 60, 70));
    TIsmConverter c(f.Plan.get(), 10);
    auto ism = std::make_unique<TIsmProject>(0, 0, false);
    c.ConvertMap(ism.get(), QRect(0, 0, 330, 210), true);
    const QStringList dump = IsmZoneDump(ism->Map());
    QFile golden(QStringLiteral(QV_TEST_DATA_DIR "/ism_zone_dump.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList expected = QString::fromUtf8(golden.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(dump, expected) << dump.join('\n').toStdString();
    EXPECT_EQ(ism->DoorList().Count(), 3);
}
