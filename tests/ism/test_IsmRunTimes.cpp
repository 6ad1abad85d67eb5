// Evacuation times of whole runs checked against times worked out by hand from the speed and
// door tables. Plans at 10 cells a metre; a person of 0.08 m2 is a square of 4 x 4 cells. A lone
// person of group 0 walks at the table's 100 m/min at density 0, on the level and down stairs:
// 0.06 s a cell, 0.06 / KV s a cell on a flight whose speed factor KV is the cosine of its slope.
#include "IsmConverterPlan.h"

#include "flow/FlowTestNet.h"
#include "flow/u_YV_FlowBridge.h"
#include "ism/IsmRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kCell = 0.06; // s per 0.1 m at 100 m/min

QString RunLog(const TIsmRun &ARun)
{
    return ARun.Log().join('\n');
}

// A person's path points must be timed one cell's move apart from the start: a step that drops
// back or jumps shows a record missing or counted twice.
void ExpectEvenlyTimed(const TXqPerson *APerson, const std::vector<double> &AMoveTimes)
{
    const THPointList &pts = APerson->History().Points();
    ASSERT_EQ(pts.size(), qsizetype(AMoveTimes.size()) + 1);
    double t = 0;
    for (qsizetype k = 0; k < pts.size(); ++k) {
        // The first point off is enough to tell.
        if (std::fabs(pts[k].T - t) > 1e-9) {
            ADD_FAILURE() << "point " << k << " at " << pts[k].T << " s, expected " << t << " s";
            return;
        }
        if (k < qsizetype(AMoveTimes.size()))
            t += AMoveTimes[std::size_t(k)];
    }
}

} // namespace

TEST(IsmRunTimes, ALoneWalkerTakesLengthOverFreeSpeed)
{
    // The person's square starts at cell x = Trunc((x - 20) / 10) (0.4 m across around its
    // point) and ends when its left column reaches the exit's first column: every move a
    // straight 0.06 s cell. Walks within the first step and across many steps.
    const struct {
        int x, exitX;
        int cells;
    } cases[] = {{520, 620, 12}, {100, 620, 54}, {100, 3080, 300}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exitX);
        TIsmConverterPlan f;
        f.AddSafe(QStringLiteral("Выход"), RectOutline(c.exitX, 0, 300, 400));
        const TXqPerson *p = f.AddPerson(QStringLiteral("Ч"), QPoint(c.x, 200), 0, 0, 0.08);
        TIsmRun run(f.Plan.get(), 10);
        ASSERT_TRUE(run.Execute()) << RunLog(run).toStdString();
        ASSERT_EQ(p->State(), psInEnd) << RunLog(run).toStdString();
        EXPECT_NEAR(p->EvacTime(), c.cells * kCell, 1e-9);
        ExpectEvenlyTimed(p, std::vector<double>(std::size_t(c.cells), kCell));
    }
}

namespace {

// A room of 5.8 x 4 m whose 1 m door in the right wall leads into an exit.
struct TIsmRoomPlan : TIsmConverterPlan {
    TIsmRoomPlan()
    {
        TBuildingBorder *border = Plan->BuildingBorder().Add(std::make_unique<TBuildingBorder>(0));
        border->Bounds = RectOutline(0, 0, 1000, 500);
        Plan->SetupParent(border);
        AddRoom(QStringLiteral("Зал"), RectOutline(0, 0, 600, 400));
        TGraphicDoor *door =
            AddDoor(QPolygon{QPoint(590, 150), QPoint(590, 250), QPoint(610, 250), QPoint(610, 150)});
        door->Width = 1.0;
        AddSafe(QStringLiteral("Выход"), RectOutline(620, 0, 300, 400));
    }
};

} // namespace

TEST(IsmRunTimes, ARoomEmptiesThroughItsDoorAtTheTablesRate)
{
    // 24 persons of 0.08 m2 through a door 1 m wide. The door lets one out per
    // 60 * 0.08 / (1.0 * q) s, q its table intensity at the density in front of it, read at no
    // less than 0.5 and between 19.6 (D 0.5) and 17.3 (D 0.8), or 2.5 + 3.75 * 1.0 = 6.25
    // (counted as D 0.9) in a crush: 0.245 to 0.768 s a person. Its second of a step does not
    // carry over beyond one refused person, so the last of 24 passes no earlier than in step
    // Floor(24 * 0.245) = 5, and still walks 3 cells into the exit. At the slowest rate the door
    // needs 23 * 0.768 s after the first, who is at most 60 cells away at a quarter of the free
    // speed.
    constexpr int n = 24;
    TIsmRoomPlan f;
    for (int i = 0; i < n; ++i)
        f.AddPerson(QStringLiteral("Ч%1").arg(i), QPoint(60 + (i % 6) * 85, 50 + (i / 6) * 90), 0, 0, 0.08);
    TIsmRun run(f.Plan.get(), 10);
    ASSERT_TRUE(run.Execute()) << RunLog(run).toStdString();
    double last = 0;
    for (int i = 0; i < n; ++i) {
        const TXqPerson *p = f.Plan->PersonList().GetItem(i);
        ASSERT_EQ(p->State(), psInEnd) << i;
        last = std::max(last, p->EvacTime());
    }
    const double fastest = 60 * 0.08 / 19.6;
    const double slowest = 60 * 0.08 / 6.25;
    EXPECT_GE(last, std::floor(n * fastest) + 3 * kCell);
    EXPECT_LE(last, (n - 1) * slowest + 60 * 4 * kCell);
}

namespace {

// Persons walk straight down one column of cells (x = 33) from floor to floor. On each upper
// floor a door (rows 50-52) and a stair entry (rows 53-60) lead to the top edge (row 60) of a
// flight drawn on the floor below; on the floor below that flight runs over rows 61-89 to its
// landing edge at row 90. The next flight down starts right below (edge 91, flight 92-120,
// landing 121); the exit on the ground floor begins at row 123.
struct TIsmStairPlan : TIsmConverterPlan {
    explicit TIsmStairPlan(int AFloors, double AHeight = 1.5) : TIsmConverterPlan(AFloors)
    {
        const int top = AFloors - 1;
        for (int floor = 0; floor < top; ++floor) {
            const int y = 600 + (top - 1 - floor) * 310;
            TStairWay *w = AddFlight(RectOutline(300, y, 100, 300), floor, true);
            w->SetHeight(AHeight);
        }
        TGraphicDoor *door = AddDoor(RectOutline(300, 500, 100, 20), top);
        door->Width = 1.0;
        auto entry = std::make_unique<TEntryWay>(top);
        entry->Bounds = RectOutline(300, 520, 100, 80);
        Plan->SetupParent(Plan->EntryList().Add(std::move(entry)));
        AddSafe(QStringLiteral("Выход"), RectOutline(250, 600 + (top - 1) * 310 + 320, 200, 100), 0);
        for (int floor = 1; floor < AFloors; ++floor) {
            AddObstacle(RectOutline(0, 0, 20, 20), floor);
            AddObstacle(RectOutline(700, 1500, 20, 20), floor);
        }
    }
};

// Moves from the top floor's row 43 (a person standing at plan y 450) down to the flight: 7 on
// free floor, 3 in the door, 7 in the entry and 1 off the entry edge, all at 0.06 s.
constexpr int kTopMoves = 18;
// Moves down one flight: 29 cells on it at 0.06 / KV s and 2 off it (landing edge, then the
// entry edge of the next flight or the floor before the exit) at 0.06 s.
double FlightMoves(double AKV)
{
    return 29 * kCell / AKV + 2 * kCell;
}

} // namespace

TEST(IsmRunTimes, OnePersonDownOneFlightTakesTheTableTimesOfItsMoves)
{
    // A flight 3 m long whose speed factor is the cosine of its slope. The time does not depend
    // on how the step in which the person reaches the flight is split between the floors.
    const struct {
        double height, kv;
    } cases[] = {
        {3 * std::tan(M_PI / 6), std::cos(M_PI / 6)}, // 30 degrees: 3.209 s
        {3.0, std::cos(M_PI / 4)},                    // 45 degrees: 3.661 s
        {1.5, 3 / std::sqrt(11.25)},                  // 3 m x 1.5 m: 3.145 s
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.height);
        TIsmStairPlan f(2, c.height);
        const TXqPerson *p = f.AddPerson(QStringLiteral("Ч"), QPoint(350, 450), 1, 0, 0.08);
        TIsmRun run(f.Plan.get(), 10);
        ASSERT_TRUE(run.Execute()) << RunLog(run).toStdString();
        ASSERT_EQ(p->State(), psInEnd) << RunLog(run).toStdString();
        EXPECT_EQ(p->History().last().FloorIndex, 0);
        EXPECT_NEAR(p->EvacTime(), kTopMoves * kCell + FlightMoves(c.kv), 1e-9);
        std::vector<double> moves(kTopMoves, kCell);
        moves.insert(moves.end(), 29, kCell / c.kv);
        moves.insert(moves.end(), 2, kCell);
        ExpectEvenlyTimed(p, moves);
        // One record per step from the start record on: the last step is the one the last
        // move falls in.
        EXPECT_EQ(p->History().size(), 1 + int(std::ceil(p->EvacTime())));
    }
}

TEST(IsmRunTimes, AGroupDownTwoFloorsKeepsItsTableTimes)
{
    // Three persons 1 m apart in the column above the door of the top floor: each walks 10 cells
    // (0.6 s) more than the one in front. Their density ahead stays below 0.05, where the table
    // still gives 100 m/min, so nobody slows down or waits: the first needs
    // 18 * 0.06 + 2 * (29 * 0.06 / 0.894 + 0.12) = 5.211 s, the others 5.811 s and 6.411 s.
    // Two small obstacles in the ground floor's far corners, nowhere near a path, give it the
    // extent of the floors above; they change nothing of the run.
    for (const bool cornered : {false, true}) {
        SCOPED_TRACE(cornered);
        TIsmStairPlan f(3);
        if (cornered) {
            f.AddObstacle(RectOutline(0, 0, 20, 20), 0);
            f.AddObstacle(RectOutline(700, 1500, 20, 20), 0);
        }
        const double kv = 3 / std::sqrt(11.25);
        std::vector<const TXqPerson *> group;
        for (int i = 0; i < 3; ++i)
            group.push_back(
                f.AddPerson(QStringLiteral("Ч%1").arg(i), QPoint(350, 450 - 100 * i), 2, 0, 0.08));
        TIsmRun run(f.Plan.get(), 10);
        ASSERT_TRUE(run.Execute()) << RunLog(run).toStdString();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const TXqPerson *p = group[std::size_t(i)];
            ASSERT_EQ(p->State(), psInEnd) << RunLog(run).toStdString();
            EXPECT_EQ(p->History().last().FloorIndex, 0);
            EXPECT_NEAR(p->EvacTime(), (kTopMoves + 10 * i) * kCell + 2 * FlightMoves(kv), 1e-9);
            EXPECT_EQ(p->History().size(), 1 + int(std::ceil(p->EvacTime())));
        }
    }
}

namespace {

// A basement (floor 0) under the ground floor (floor 1), the stair plan above turned upside down.
// The basement's top flight, 3 m long and 1.5 m high, lies over rows 30-60 at columns 30-40; in
// the basement a door (rows 68-70) and a stair entry (rows 61-67) lead up to its entry edge at row
// 60. Persons leave it over its landing edge at row 30 on the ground floor; a person is out once
// its square is in the exit (rows 18-27), its top row at 24.
struct TIsmBasementPlan : TIsmConverterPlan {
    TIsmBasementPlan() : TIsmConverterPlan(2)
    {
        Floors.SetFirst(1);
        AddFlight(RectOutline(300, 300, 100, 300), 0, true);
        auto entry = std::make_unique<TEntryWay>(0);
        entry->Bounds = RectOutline(300, 600, 100, 80);
        Plan->SetupParent(Plan->EntryList().Add(std::move(entry)));
        TGraphicDoor *door = AddDoor(RectOutline(300, 680, 100, 20), 0);
        door->Width = 1.0;
        AddSafe(QStringLiteral("Выход"), RectOutline(250, 180, 200, 100), 1);
    }
};

} // namespace

TEST(IsmRunTimes, OnePersonUpFromTheBasementTakesTheTableTimesOfItsMoves)
{
    // Up the stairs the table gives 60 m/min at density 0: 0.1 s a cell, 0.1 / KV on the flight.
    // The person's square starts at row 83 below the flight and climbs straight up column 33:
    // 23 moves to the entry edge, 13 on free floor, 3 in the door and 7 in the entry (0.06 s
    // each), one off the edge onto the flight (0.1 s, the edge is no part of the slope), 29 over
    // the flight's rows 59-31, the first 3 in the basement and the rest, once the whole square is
    // on the flight, on the ground floor
    // (0.1 / 0.894 = 0.1118 s each), one off the landing edge and 5 over the ground floor to the
    // exit (0.06 s each): 1.38 + 0.1 + 3.242 + 0.36 = 5.082 s.
    TIsmBasementPlan f;
    const double kv = 3 / std::sqrt(11.25);
    const TXqPerson *p = f.AddPerson(QStringLiteral("Ч"), QPoint(350, 850), 0, 0, 0.08);
    TIsmRun run(f.Plan.get(), 10);
    ASSERT_TRUE(run.Execute()) << RunLog(run).toStdString();
    ASSERT_EQ(p->State(), psInEnd) << RunLog(run).toStdString();
    EXPECT_EQ(p->History().last().FloorIndex, 1);
    EXPECT_NEAR(p->EvacTime(), 23 * kCell + 0.1 + 29 * 0.1 / kv + 6 * kCell, 1e-9);
    std::vector<double> moves(23, kCell);
    moves.push_back(0.1);
    moves.insert(moves.end(), 29, 0.1 / kv);
    moves.insert(moves.end(), 6, kCell);
    ExpectEvenlyTimed(p, moves);
    // One record per step: no step holds the moves of two.
    EXPECT_EQ(p->History().size(), 1 + int(std::ceil(p->EvacTime())));
}

namespace {

// The basement plan above with a second flight under it, over rows 100-130 at columns 30-40,
// entered from its own door (rows 138-140) and stair entry (rows 131-137) below it. Its landing
// edge is row 100, from where floor leads up to the first flight's door (rows 68-70) or, with
// ALanding, a landing (a stair entry over rows 60-100) straight to the first flight's entry edge.
// Without ALanding the two flights are the top flights of two basements (floors 0 and 1, the
// ground floor 2); with it they are one basement's flights from its own level to its landing
// level and from there to the ground floor (floor 1).
struct TIsmTwoFlightBasementPlan : TIsmConverterPlan {
    // AFloors: more floors above the ground floor's.
    explicit TIsmTwoFlightBasementPlan(bool ALanding, int AFloors = 0)
        : TIsmConverterPlan(std::max(AFloors, ALanding ? 2 : 3))
    {
        const int ground = ALanding ? 1 : 2;
        Floors.SetFirst(ground);
        auto addEntry = [&](const QRect &ARect, int AFloor, int ALevel) {
            auto entry = std::make_unique<TEntryWay>(AFloor);
            entry->Bounds = RectOutline(ARect.x(), ARect.y(), ARect.width(), ARect.height());
            entry->SetLevel(quint8(ALevel));
            Plan->SetupParent(Plan->EntryList().Add(std::move(entry)));
        };
        TStairWay *lower = AddFlight(RectOutline(300, 1000, 100, 300), 0, !ALanding);
        addEntry(QRect(300, 1300, 100, 80), 0, 0);
        AddDoor(RectOutline(300, 1380, 100, 20), 0)->Width = 1.0;
        TStairWay *upper = AddFlight(RectOutline(300, 300, 100, 300), ground - 1, true);
        if (ALanding) {
            lower->SetLevel(0);
            upper->SetLevel(1);
            addEntry(QRect(300, 600, 100, 400), 0, 1);
        } else {
            addEntry(QRect(300, 600, 100, 80), 1, 0);
            AddDoor(RectOutline(300, 680, 100, 20), 1)->Width = 1.0;
        }
        AddSafe(QStringLiteral("Выход"), RectOutline(250, 180, 200, 100), ground);
    }
};

} // namespace

TEST(IsmRunTimes, EveryFlightOfAClimbFromBelowIsTimedAsStairs)
{
    // Every move that starts on a flight cell is a move up the stairs: 0.1 / KV s (KV = 0.894 for
    // 3 m x 1.5 m), wherever the flight is split between the level it leaves and the level it
    // reaches. The person's square starts at row 153 and climbs column 33:
    //   on the lowest level: 23 moves to the entry edge at row 130 (free floor, door, entry:
    //     0.06 s), one off the edge (0.1 s), 3 on the flight (rows 129-127) until its square is
    //     wholly on it;
    //   on the level above: 26 more on the flight (rows 126-101, the last onto the landing edge),
    //     40 from the landing edge over free floor, door and entry, or over the landing, to the
    //     next entry edge at row 60 (0.06 s), one off that edge (0.1 s), 3 on the flight;
    //   on the ground floor: 26 on the flight, 6 from the landing edge into the exit (0.06 s).
    // 69 * 0.06 + 2 * 0.1 + 58 * 0.1 / 0.894 = 4.14 + 0.2 + 6.485 = 10.825 s, the same over two
    // basements as over one basement with a landing level.
    for (const bool landing : {false, true}) {
        SCOPED_TRACE(landing);
        TIsmTwoFlightBasementPlan f(landing);
        const double kv = 3 / std::sqrt(11.25);
        const TXqPerson *p = f.AddPerson(QStringLiteral("Ч"), QPoint(350, 1550), 0, 0, 0.08);
        TIsmRun run(f.Plan.get(), 10);
        ASSERT_TRUE(run.Execute()) << RunLog(run).toStdString();
        ASSERT_EQ(p->State(), psInEnd) << RunLog(run).toStdString();
        EXPECT_EQ(p->History().last().FloorIndex, landing ? 1 : 2);
        EXPECT_NEAR(p->EvacTime(), 69 * kCell + 2 * 0.1 + 58 * 0.1 / kv, 1e-9);
        std::vector<double> moves(23, kCell);
        moves.push_back(0.1);
        moves.insert(moves.end(), 29, 0.1 / kv);
        moves.insert(moves.end(), 40, kCell);
        moves.push_back(0.1);
        moves.insert(moves.end(), 29, 0.1 / kv);
        moves.insert(moves.end(), 6, kCell);
        ExpectEvenlyTimed(p, moves);
        EXPECT_EQ(p->History().size(), 1 + int(std::ceil(p->EvacTime())));
    }
}

namespace {

// Two basements (floors 0 and 1), the ground floor (2) and two floors above it (3 and 4). The
// basements' stairs climb columns 30-40 as in the plan above, into the exit over rows 18-27; the
// stairs of the floors above lie over columns 70-80 as in the stair plan, shifted right by 40
// columns: the top floor's door (rows 50-52) and stair entry (rows 52-60) lead onto the flight
// of floor 3 (rows 60-90), its landing edge onto the ground floor's flight (rows 91-121), and
// that flight's landing edge into the exit from row 123. On the ground floor a hall (columns
// 20-50, rows 15-40) holds the top of the basement stairs and their exit.
struct TIsmUpAndDownPlan : TIsmTwoFlightBasementPlan {
    TIsmUpAndDownPlan() : TIsmTwoFlightBasementPlan(false, 5)
    {
        for (const int floor : {2, 3}) {
            TStairWay *w = AddFlight(RectOutline(700, floor == 2 ? 910 : 600, 100, 300), floor, true);
            w->SetHeight(1.5);
        }
        AddDoor(RectOutline(700, 500, 100, 20), 4)->Width = 1.0;
        auto entry = std::make_unique<TEntryWay>(4);
        entry->Bounds = RectOutline(700, 520, 100, 80);
        Plan->SetupParent(Plan->EntryList().Add(std::move(entry)));
        AddSafe(QStringLiteral("Выход у лестницы"), RectOutline(650, 1230, 200, 100), 2);
        // The hall around the top of the basement stairs and its exit, blocked by hazards from
        // 11 s on.
        AddRoom(QStringLiteral("Холл"), RectOutline(200, 150, 300, 250), 2)->SetTofp(11);
        for (const int floor : {3, 4}) {
            AddObstacle(RectOutline(0, 0, 20, 20), floor);
            AddObstacle(RectOutline(1100, 1500, 20, 20), floor);
        }
    }
};

} // namespace

TEST(IsmRunTimes, PersonsFromBelowAndFromAboveReachTheGroundFloorInStep)
{
    // The ground floor takes persons climbing from the basements and persons coming down from
    // above. The climber needs 10.825 s as above (the hall's floor is level floor too): it comes
    // onto the ground floor in step 7 and is out in step 10, before the hall closes at the start
    // of step 11. The one from the top floor starts 10 s late and then needs the group's first
    // time, 18 * 0.06 + 2 * (29 * 0.06 / 0.894 + 0.12) = 5.211 s; it asks the ground floor for
    // its step 13 while the basements are still at their start. The ground floor goes on to
    // that step only once the basements have handed over what reaches it by then: run ahead
    // alone, it would have closed the hall before the climber came.
    TIsmUpAndDownPlan f;
    const double kv = 3 / std::sqrt(11.25);
    const TXqPerson *up = f.AddPerson(QStringLiteral("Снизу"), QPoint(350, 1550), 0, 0, 0.08);
    const TXqPerson *down = f.AddPerson(QStringLiteral("Сверху"), QPoint(750, 450), 4, 10, 0.08);
    TIsmRun run(f.Plan.get(), 10);
    ASSERT_TRUE(run.Execute()) << RunLog(run).toStdString();
    EXPECT_TRUE(run.Complete());
    ASSERT_EQ(up->State(), psInEnd) << RunLog(run).toStdString();
    ASSERT_EQ(down->State(), psInEnd) << RunLog(run).toStdString();
    EXPECT_EQ(up->History().last().FloorIndex, 2);
    EXPECT_EQ(down->History().last().FloorIndex, 2);
    EXPECT_NEAR(up->EvacTime(), 69 * kCell + 2 * 0.1 + 58 * 0.1 / kv, 1e-9);
    EXPECT_NEAR(down->EvacTime(), 10 + kTopMoves * kCell + 2 * FlightMoves(kv), 1e-9);
    for (const TXqPerson *p : {up, down})
        EXPECT_EQ(p->History().size(), 1 + int(std::ceil(p->EvacTime())));
}

TEST(IsmRunTimes, TheFlowModelOfTheSameBuildingGivesATimeOfTheSameOrder)
{
    // The building of the group above as a flow network: the three persons at one entrance on
    // the top floor, 1.8 m to the stairs 1 m wide, down two flights of 3.354 m each (3 m x 1.5 m
    // walked along the slope) with 0.2 m of landing after each, into the exit. The flow model
    // starts everybody at the entrance at the density of the first path (0.13) and lets the
    // flow, not each person, walk; the individual model starts them where they stand and walks
    // each one at its own density ahead (below 0.05). The two need not agree, but they are of
    // the same order.
    TIsmStairPlan f(3);
    for (int i = 0; i < 3; ++i)
        f.AddPerson(QStringLiteral("Ч%1").arg(i), QPoint(350, 450 - 100 * i), 2, 0, 0.08);
    TIsmRun run(f.Plan.get(), 10);
    ASSERT_TRUE(run.Execute()) << RunLog(run).toStdString();
    double individual = 0;
    for (int i = 0; i < 3; ++i)
        individual = std::max(individual, f.Plan->PersonList().GetItem(i)->EvacTime());

    TFlowTestNet n(3);
    n.Sets.precision = 5;
    const int enter = n.Entrance(3, 0.08, 0, 3);
    const int upper = n.Junction(3);
    const int middle = n.Junction(2);
    const int middleFoot = n.Junction(2);
    const int lower = n.Junction(1);
    const int exit = n.Exit(1);
    n.Area(enter, upper, 1.8, 1, atHorizontal, 3);
    n.Area(upper, middle, std::sqrt(11.25), 1, atStairDown, 3);
    n.Area(middle, middleFoot, 0.2, 1, atHorizontal, 2);
    n.Area(middleFoot, lower, std::sqrt(11.25), 1, atStairDown, 2);
    n.Area(lower, exit, 0.2, 1, atHorizontal, 1);
    const double flow = CalcPipeLineEvacTime(n.Net) * 60;
    RecordProperty("individual_s", QString::number(individual, 'f', 3).toStdString());
    RecordProperty("flow_s", QString::number(flow, 'f', 3).toStdString());
    std::printf("individual-flow %.3f s, flow model %.3f s\n", individual, flow);
    EXPECT_GT(flow, individual / 2);
    EXPECT_LT(flow, individual * 2);
}

TEST(IsmRunTimes, ASafeExitOnTheFloorComesBeforeTheStairs)
{
    // The upper floor has an exit of its own 2.4 m to the right of the person, further than the
    // flight (1.8 m below). The person stays upstairs and ends in that exit.
    TIsmStairPlan f(2);
    f.AddSafe(QStringLiteral("Выход сверху"), RectOutline(570, 300, 200, 300), 1);
    const TXqPerson *p = f.AddPerson(QStringLiteral("Ч"), QPoint(350, 450), 1, 0, 0.08);
    TIsmRun run(f.Plan.get(), 10);
    ASSERT_TRUE(run.Execute()) << RunLog(run).toStdString();
    ASSERT_EQ(p->State(), psInEnd);
    EXPECT_EQ(p->History().last().FloorIndex, 1);
    EXPECT_GE(p->History().Points().last().X, 570);
    EXPECT_FALSE(run.Log().contains(QStringLiteral("Человек вышел с этажа")));
}

TEST(IsmRunTimes, PersonsTheLevelCannotTakeAreNamedInTheLog)
{
    // One person stands inside an obstacle, one on the upper floor that has no way down to the
    // exit (no door to its flight); the third walks out. The run succeeds and says who was left
    // out and why.
    TIsmConverterPlan f(2);
    f.AddSafe(QStringLiteral("Выход"), RectOutline(620, 0, 300, 400));
    f.AddObstacle(RectOutline(0, 0, 300, 400));
    f.AddObstacle(RectOutline(0, 0, 20, 20), 1);
    f.AddObstacle(RectOutline(880, 580, 20, 20), 1);
    f.AddPerson(QStringLiteral("Стена"), QPoint(150, 200), 0, 0, 0.08);
    f.AddPerson(QStringLiteral("Верх"), QPoint(400, 300), 1, 0, 0.08);
    const TXqPerson *free = f.AddPerson(QStringLiteral("Свободный"), QPoint(450, 200), 0, 0, 0.08);
    TIsmRun run(f.Plan.get(), 10);
    ASSERT_TRUE(run.Execute()) << RunLog(run).toStdString();
    EXPECT_EQ(free->State(), psInEnd);
    EXPECT_EQ(run.ExitCount(), 1);
    EXPECT_TRUE(run.Log().contains(
        QStringLiteral("Человек Стена исключен из расчета: его место вне расчетной области или непроходимо")))
        << RunLog(run).toStdString();
    EXPECT_TRUE(run.Log().contains(
        QStringLiteral("Человек Верх исключен из расчета: на уровне нет подходящего для него выхода")))
        << RunLog(run).toStdString();
}

TEST(IsmRunTimes, EveryPersonNotOutIsNamedWithTheReason)
{
    const QString notOut = QStringLiteral("Человек %1 не эвакуирован: %2");

    // The hall's blocking time is 2 s: at the start of its third second the hall closes with
    // whoever is still inside. The near person walks 8 cells (0.48 s) into the exit; the far one
    // needs some 55 cells (3.3 s) to the door.
    {
        TIsmRoomPlan f;
        f.Plan->Rooms.GetItem(0)->SetTofp(2);
        const TXqPerson *near = f.AddPerson(QStringLiteral("Ближний"), QPoint(560, 200), 0, 0, 0.08);
        const TXqPerson *far = f.AddPerson(QStringLiteral("Дальний"), QPoint(60, 60), 0, 0, 0.08);
        TIsmRun run(f.Plan.get(), 10);
        ASSERT_TRUE(run.Execute()) << RunLog(run).toStdString();
        EXPECT_EQ(near->State(), psInEnd);
        EXPECT_EQ(far->State(), psStoped);
        EXPECT_EQ(
            run.Log().count(notOut.arg(QStringLiteral("Дальний"),
                                       QStringLiteral("помещение заблокировано опасными факторами пожара"))),
            1)
            << RunLog(run).toStdString();
        EXPECT_EQ(run.Log().filter(QStringLiteral("не эвакуирован")).size(), 1);
        // The run does not call itself finished.
        EXPECT_FALSE(run.Complete());
        EXPECT_EQ(run.Log().last(), QStringLiteral("Расчет не завершен: в здании осталось человек: 1"));
        EXPECT_FALSE(run.Log().contains(QStringLiteral("Расчет завершен")));
    }

    // The ground floor, with the exit and the flight, is left out of the run: the person upstairs
    // has no way out at all. The level says so when it takes its persons, once.
    {
        TIsmStairPlan f(2);
        f.Plan->SetInCalcFloor(0, false);
        const TXqPerson *p = f.AddPerson(QStringLiteral("Ч"), QPoint(350, 450), 1, 0, 0.08);
        TIsmRun run(f.Plan.get(), 10);
        ASSERT_TRUE(run.Execute()) << RunLog(run).toStdString();
        EXPECT_NE(p->State(), psInEnd);
        EXPECT_EQ(run.Log().count(QStringLiteral(
                      "Человек Ч исключен из расчета: на уровне нет подходящего для него выхода")),
                  1)
            << RunLog(run).toStdString();
        EXPECT_TRUE(run.Log().filter(QStringLiteral("не эвакуирован")).isEmpty())
            << RunLog(run).toStdString();
    }

    // A run stopped at the first move: nobody is out, and each of the three is named once.
    {
        TIsmRoomPlan f;
        for (int i = 0; i < 3; ++i)
            f.AddPerson(QStringLiteral("Ч%1").arg(i), QPoint(100 + 150 * i, 200), 0, 0, 0.08);
        TIsmRun run(f.Plan.get(), 10);
        run.OnLog = [](const QString &AText, bool &AStop) {
            if (AText.startsWith(QStringLiteral("Движение человека")))
                AStop = true;
        };
        EXPECT_FALSE(run.Execute());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(run.Log().count(
                          notOut.arg(QStringLiteral("Ч%1").arg(i), QStringLiteral("расчет уровня прерван"))),
                      1)
                << i << RunLog(run).toStdString();
    }

    // The same stop on the upper floor of two, where the person is 37 cells from the door and
    // gets no nearer than 21 in its first second (16 moves of 0.06 s): the level stopped names
    // its person, and the run names the person downstairs, whose level it never came to.
    {
        TIsmStairPlan f(2);
        f.AddPerson(QStringLiteral("Верх"), QPoint(350, 150), 1, 0, 0.08);
        f.AddPerson(QStringLiteral("Низ"), QPoint(350, 1000), 0, 0, 0.08);
        TIsmRun run(f.Plan.get(), 10);
        run.OnLog = [](const QString &AText, bool &AStop) {
            if (AText.startsWith(QStringLiteral("Движение человека")))
                AStop = true;
        };
        EXPECT_FALSE(run.Execute());
        EXPECT_EQ(
            run.Log().count(notOut.arg(QStringLiteral("Верх"), QStringLiteral("расчет уровня прерван"))), 1)
            << RunLog(run).toStdString();
        EXPECT_EQ(run.Log().count(notOut.arg(QStringLiteral("Низ"), QStringLiteral("расчет прерван"))), 1)
            << RunLog(run).toStdString();
    }
}
