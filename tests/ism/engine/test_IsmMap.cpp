// The grid map: cells and zone codes, the passability rule, clearance passes, candidate points,
// occupancy with ghosts, the line walker and the line of sight.
#include "IsmTestGrid.h"

#include "base/u_Errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The text of the fault AAction raises: a cell outside the map is a broken invariant.
QString MapErrorText(const std::function<void()> &AAction)
{
    try {
        AAction();
    } catch (const EQvAssertion &e) {
        return e.text();
    }
    // An action that raises nothing ends here, and the default QString then fails the comparison
    // with the expected message. Exceptions of other types pass through to the test.
    return QString();
}

// Returns the cells in the order WalkLine visits them. The visitor leaves its stop flag alone, so
// the walk runs to the end.
std::vector<QPoint> WalkCells(const QPoint &A, const QPoint &B, bool AFour)
{
    std::vector<QPoint> cells;
    WalkLine(
        A, B, [&](int x, int y, bool &) { cells.emplace_back(x, y); }, AFour);
    return cells;
}

} // namespace

TEST(IsmCell, PacksPatencyClearanceAndZoneIntoOneValue)
{
    const TIsmCell c = TIsmCell::Create(3, DoorZone(0));
    EXPECT_EQ(c.Value, 0x5E2403FFu); // zone 24100 in the high word, clearance 3, patency 255
    TIsmCell d = c;
    // Only the low byte may change: 0x5E2403FF becomes 0x5E240300, so the clearance and the zone
    // read below must be the ones given to Create.
    d.SetPatencyClearance(0);
    EXPECT_FALSE(d == c);
    EXPECT_FALSE(d.IsPatency());
    EXPECT_EQ(d.Clearance(), 3);
    EXPECT_EQ(d.ZoneIndex(), 24100);
}

// Six bands of 8000 codes follow each other from 100 on: safe, room, entry, door, stair, ramp. The
// number within a band is (code - 100) modulo 8000, so 24105 gives 24005 and then 5.
TEST(IsmCell, ZoneBandsAndNumbers)
{
    EXPECT_EQ(SafeZone(0), 100);
    EXPECT_EQ(RoomZone(7999), 16099);
    EXPECT_EQ(EntryZone(1), 16101);
    EXPECT_EQ(DoorZone(5), 24105);
    EXPECT_EQ(StairZone(2), 32102);
    EXPECT_EQ(RampZone(7999), 48099);
    EXPECT_EQ(ZoneNumber(24105), 5);
    EXPECT_EQ(ZoneNumber(RampZone(7999)), 7999);
    // Codes below 100 lie before the first band and come back unchanged.
    EXPECT_EQ(ZoneNumber(6), 6);
    EXPECT_EQ(ZoneNumber(100), 0);
    // A number outside 0..7999 would land in a neighbouring band: door 8000 would be 32100, the
    // first stair, and room -1 would be 8099, the last safe zone.
    EXPECT_THROW(DoorZone(8000), EQvAssertion);
    EXPECT_THROW(RoomZone(-1), EQvAssertion);

    // Mostly the edges of the bands, where an off-by-one shows: 8099 is still safe and 8100
    // already a room. 48100 lies past the last band and belongs to none, yet it is not an impasse;
    // of the low codes here 0, 1 and 10 are.
    const struct {
        int zone;
        bool safe, room, entry, door, stair, ramp, impass;
    } cases[] = {
        {0, false, false, false, false, false, false, true},
        {1, false, false, false, false, false, false, true},
        {2, false, false, false, false, false, false, false},
        {10, false, false, false, false, false, false, true},
        {8099, true, false, false, false, false, false, false},
        {8100, false, true, false, false, false, false, false},
        {24099, false, false, true, false, false, false, false},
        {24100, false, false, false, true, false, false, false},
        {40099, false, false, false, false, true, false, false},
        {48099, false, false, false, false, false, true, false},
        {48100, false, false, false, false, false, false, false},
    };
    for (const auto &c : cases) {
        const TIsmCell cell = TIsmCell::Create(1, std::uint16_t(c.zone));
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(cell.IsSafe(), c.safe);
        EXPECT_EQ(cell.IsRoom(), c.room);
        EXPECT_EQ(cell.IsEntry(), c.entry);
        EXPECT_EQ(cell.IsDoor(), c.door);
        EXPECT_EQ(cell.IsStair(), c.stair);
        EXPECT_EQ(cell.IsRamp(), c.ramp);
        EXPECT_EQ(cell.IsImpass(), c.impass);
    }
}

// The pairs are directed. A flight may be left for 6, but 6 may not enter the flight directly,
// only through 3, and 4 and 5 lead to a ramp but not to a flight. Mode 0 accepts all three of
// these edges, mode 1 refuses 4, and mode 2 accepts 4 alone; the search passes 2 for a person who
// needs a ramp and 1 otherwise.
TEST(IsmCell, CanMoveZoneByZonePairAndMode)
{
    // Two rooms, or a room and free floor, do not join directly; a door or a safe zone has to lie
    // between them.
    const int a = RoomZone(0), b = RoomZone(1), door = DoorZone(0), safe = SafeZone(0), entry = EntryZone(0);
    const int flight = StairZone(0), ramp = RampZone(1), otherFlight = StairZone(1);
    const struct {
        int from, to;
        bool mode0, mode1, mode2;
    } cases[] = {
        {2, 2, true, true, true},           {a, a, true, true, true},
        {a, b, false, false, false},        {a, 2, false, false, false},
        {a, door, true, true, true},        {a, safe, true, true, true},
        {safe, 2, true, true, true},        {safe, flight, true, true, true},
        {safe, 1, false, false, false},     {safe, 10, false, false, false},
        {6, 2, true, true, true},           {6, a, true, true, true},
        {6, flight, false, false, false},   {6, 3, true, true, false},
        {6, 4, true, false, true},          {6, 5, true, true, false},
        {3, flight, true, true, true},      {3, ramp, false, false, false},
        {4, ramp, true, true, true},        {5, ramp, true, true, true},
        {5, flight, false, false, false},   {door, 2, true, true, true},
        {door, b, true, true, true},        {door, flight, false, false, false},
        {door, 3, true, true, false},       {door, 4, true, false, true},
        {flight, 6, true, true, true},      {ramp, 6, true, true, true},
        {flight, flight, true, true, true}, {flight, otherFlight, false, false, false},
        {flight, 2, false, false, false},   {entry, 2, false, false, false},
        {entry, door, true, true, true},    {entry, 5, true, true, false},
        {entry, 4, true, false, true},      {2, 3, false, false, false},
        {2, door, true, true, true},        {2, 1, false, false, false},
    };
    for (const auto &c : cases) {
        // Both cells get the same clearance, so the zone codes alone decide the answer.
        const TIsmCell from = TIsmCell::Create(1, std::uint16_t(c.from));
        const TIsmCell to = TIsmCell::Create(1, std::uint16_t(c.to));
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.from).arg(c.to).toStdString());
        EXPECT_EQ(CanMoveZone(from, to, 0), c.mode0);
        EXPECT_EQ(CanMoveZone(from, to, 1), c.mode1);
        EXPECT_EQ(CanMoveZone(from, to, 2), c.mode2);
    }
    const auto cell = [](int z) { return TIsmCell::Create(1, std::uint16_t(z)); };
    EXPECT_TRUE(IsWall(cell(a), cell(b)));
    EXPECT_TRUE(IsWall(cell(2), cell(1)));
    EXPECT_FALSE(IsWall(cell(a), cell(door)));
    EXPECT_FALSE(IsWall(cell(flight), cell(6))); // one way across is enough
}

TEST(IsmMap, SizeOffsetAndRangeChecks)
{
    // The edges of the rectangle are inclusive, so 0 to 1 makes two columns. Below, columns 3 to 5
    // and rows 4 to 9 make a grid of 3 by 6.
    EXPECT_EQ(TIsmMap(TIsmRect{0, 0, 1, 1}).Width(), 2);
    // Equal left and right edges do not make a one-column map six rows high: the map falls back to
    // a single cell with its offset at the origin.
    const TIsmMap empty(TIsmRect{4, 4, 4, 9});
    EXPECT_EQ(empty.Width(), 1);
    EXPECT_EQ(empty.Height(), 1);
    EXPECT_EQ(empty.Offset(), QPoint(0, 0));
    TIsmMap map(TIsmRect{3, 4, 5, 9});
    EXPECT_EQ(map.Offset(), QPoint(3, 4));
    EXPECT_EQ(map.Width(), 3);
    EXPECT_EQ(map.Height(), 6);
    EXPECT_TRUE(map.IsEmpty(0, 0));

    // Cells are addressed from 0 whatever the offset is, so the valid range here is columns 0..2
    // and rows 0..5, and (3, 4), the offset itself, is already outside.
    EXPECT_EQ(MapErrorText([&] { map.Items(-1, 0); }), "Столбец клетки вне карты");
    EXPECT_EQ(MapErrorText([&] { map.Items(0, 6); }), "Строка клетки вне карты");
    // Both coordinates are wrong here; the column is checked first and gives the message.
    EXPECT_EQ(MapErrorText([&] { map.SetZoneIndex(3, -1, 2); }), "Столбец клетки вне карты");
    EXPECT_EQ(MapErrorText([&] { map.SetClearance(0, 6, 1); }), "Строка клетки вне карты");
    EXPECT_EQ(MapErrorText([&] { map.SetPatency(0, 6, true); }), "Строка клетки вне карты");
    // Reading through Patency is checked as strictly as writing, unlike the reads that follow.
    EXPECT_EQ(MapErrorText([&] { map.Patency(3, 0); }), "Столбец клетки вне карты");
    // Reads beyond the grid answer as if there were nothing there.
    EXPECT_EQ(map.Clearance(-1, 0), 0);
    // Zone 0 is the answer outside the grid, and it counts as empty and as an impasse, so callers
    // can probe neighbours without testing the bounds.
    EXPECT_EQ(map.ZoneIndex(0, 99), 0);
    EXPECT_TRUE(map.IsEmpty(7, 0));
    EXPECT_TRUE(map.IsImpass(7, 0));
    EXPECT_FALSE(map.IsDoor(-1, -1));

    map.SetItems(2, 5, TIsmCell::Create(4, RoomZone(3)));
    map.SetPatency(2, 5, false);
    EXPECT_EQ(map.PatencyClearance(2, 5), 0);
    // Growing from 3 by 6 to 4 by 7 has to keep each old cell at its own coordinates, while the
    // new corner (3, 6) starts empty.
    map.SetSize(4, 7);
    EXPECT_EQ(map.Clearance(2, 5), 4);
    EXPECT_TRUE(map.IsRoom(2, 5));
    EXPECT_TRUE(map.IsEmpty(3, 6));
    // Clear sets the zone code of the cells and leaves their clearance, so (2, 5) still has its 4.
    map.Clear(2);
    EXPECT_EQ(map.ZoneIndex(3, 6), 2);
    EXPECT_EQ(map.Clearance(2, 5), 4);
}

// Each expected digit is the side of the largest passable square, uncrossed by walls, that has the
// cell as its upper left corner. In the open grid of 4 by 3 the corner gets 3, because the height
// runs out first; in the last grid (2, 0) gets 1, because a square of 2 would take in the blank at
// (3, 1).
TEST(IsmMap, ClearanceOfSmallGrids)
{
    const struct {
        const char *what;
        QStringList zones;
        QStringList clearance;
    } cases[] = {
        {"open floor: the last row and column are 1", {"....", "....", "...."}, {"3321", "2221", "1111"}},
        {"two rooms of different codes are walled from each other",
         {"aaabbb", "aaabbb", "aaabbb"},
         {"321321", "221221", "111111"}},
        {"a door between two rooms is no wall", {"aaDbb", "aaDbb", "aaDbb"}, {"33321", "22221", "11111"}},
        {"a narrowing is impassable", {"...", ".n.", "..."}, {"111", "101", "111"}},
        {"walls and the outside", {"#...", "#.. ", "#..."}, {"0211", "0210", "0111"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto map = IsmMapFromText(c.zones);
        map->CalcClearance(false);
        EXPECT_EQ(IsmClearanceText(*map), c.clearance);
    }
}

TEST(IsmMap, ClearanceWindowAndRequiredPerson)
{
    auto map = IsmMapFromText({"....", "....", "....", "...."});
    map->CalcClearance(false);
    TIsmPerson p(0);
    p.SetSize(1);
    p.SetCurrentPos(QPoint(1, 1));
    // The size and the position have to be set before this, since together they decide which cells
    // are marked as occupied.
    map->SetupPersonPatency(&p, false);
    // The occupied cell counts as blocked only for the person asked about.
    map->CalcClearance(0, 0, 3, 3, false, nullptr);
    EXPECT_EQ(map->Clearance(0, 0), 4);
    // With the person given, (1, 1) drops to 0, and the corner falls from 4 to 1 because a square
    // of 2 from (0, 0) would cover it.
    map->CalcClearance(0, 0, 3, 3, false, &p);
    EXPECT_EQ(map->Clearance(1, 1), 0);
    EXPECT_EQ(map->Clearance(0, 0), 1);
    EXPECT_EQ(map->PatencyClearance(1, 1), 0);
    EXPECT_EQ(map->PersonAtPoint(QPoint(1, 1)), &p);
    // Clearing the patency frees every cell and forgets who stood where.
    map->CalcClearance(-5, -5, 99, 99, true, nullptr);
    EXPECT_EQ(map->PatencyClearance(1, 1), 255);
    EXPECT_EQ(map->PersonAtPoint(QPoint(1, 1)), nullptr);
    EXPECT_EQ(map->OccupiedCount(), 0);
}

TEST(IsmMap, AdjustClearanceClosesNarrowDeadEnds)
{
    // The nook in the upper left is two cells wide and cannot hold a square of 3, while the room
    // below is 5 by 3 and can.
    const QStringList zones = {"#######", "#..####", "#..####", "#.....#", "#.....#", "#.....#", "#######"};
    auto map = IsmMapFromText(zones);
    map->CalcClearance(false);
    EXPECT_EQ(map->Clearance(1, 1), 2);
    EXPECT_EQ(map->Clearance(5, 3), 1); // by the right wall of the room

    TIsmZoneIndexes none;
    map->AdjustClearance(3, none);
    EXPECT_EQ(IsmZoneText(*map),
              QStringList({"#######", "#######", "#######", "#.....#", "#.....#", "#.....#", "#######"}));
    EXPECT_EQ(map->Clearance(1, 1), 0);
    EXPECT_EQ(map->Clearance(5, 3), 1); // its left neighbour is wider, so it stays
    // A clearance below the minimum alone does not close a cell: (1, 4) has 2, but it lies within
    // the square of 3 that starts at (1, 3).
    EXPECT_EQ(map->Clearance(1, 4), 2);

    // An excluded zone keeps its narrow places; a minimum of 0 changes nothing.
    auto kept = IsmMapFromText(zones);
    kept->CalcClearance(false);
    TIsmZoneIndexes free;
    free.Include(IsmZone::Free);
    // The set names the zones to leave alone, and the whole grid is free floor, so the same
    // minimum of 3 closes nothing this time.
    kept->AdjustClearance(3, free);
    kept->AdjustClearance(0, none);
    EXPECT_EQ(IsmZoneText(*kept), zones);
    EXPECT_EQ(kept->Clearance(1, 1), 2);
}

TEST(IsmMap, PatencyClearanceTreatsPersonsAsWalls)
{
    auto map = IsmMapFromText({".....", ".....", ".....", ".....", "....."});
    map->CalcClearance(true);
    TIsmPerson p(0);
    p.SetSize(1);
    p.SetCurrentPos(QPoint(2, 2));
    map->SetupPersonPatency(&p, false);
    map->CalcPatencyClearance(TIsmRect{0, 0, 4, 4});
    // Occupancy goes into the patency clearance only; the plain clearance keeps the full 5.
    EXPECT_EQ(map->Clearance(0, 0), 5);
    // From (0, 0) a square of 2 ends just before the person at (2, 2) and a square of 3 would
    // cover him. From (1, 1) even a square of 2 does, which leaves 1.
    EXPECT_EQ(map->PatencyClearance(0, 0), 2);
    EXPECT_EQ(map->PatencyClearance(2, 2), 0);
    EXPECT_EQ(map->PatencyClearance(3, 3), 2);
    EXPECT_EQ(map->PatencyClearance(1, 1), 1);

    // Cells outside the scope keep what they had.
    auto other = IsmMapFromText({".....", ".....", ".....", ".....", "....."});
    other->CalcClearance(true);
    other->SetPatency(2, 2, false);
    other->CalcPatencyClearance(TIsmRect{0, 0, 1, 1});
    // The full pass above gave this cell 2, so 255 shows that it was not recalculated.
    EXPECT_EQ(other->PatencyClearance(3, 3), 255);
    EXPECT_EQ(other->PatencyClearance(1, 1), 1);
}

TEST(IsmMap, PointListByClearanceMarksTheUpperLeftBorder)
{
    // The room is 3 by 3, with clearances 3, 2, 1 in its top row, 2, 2, 1 in the middle and 1, 1,
    // 1 at the bottom.
    auto map = IsmMapFromText({"#####", "#aaa#", "#aaa#", "#aaa#", "#####"});
    const TIsmPolygon room = {QPoint(1, 1), QPoint(3, 1), QPoint(3, 3), QPoint(1, 3)};

    TIsmPointList all;
    map->PointListByClearance(RoomZone(0), room, all, 1, 255);
    ASSERT_EQ(all.size(), 9);
    for (const TIsmPoint &p : all)
        EXPECT_EQ(p.border, p.X == 1 || p.Y == 1) << p.X << "," << p.Y;
    EXPECT_EQ(all.first().Clearance, 3);
    EXPECT_EQ(all.first().AsPoint(), QPoint(1, 1));
    EXPECT_EQ(all[1].AsPoint(), QPoint(1, 2)); // column by column

    // The maximum does not cap the clearance: with 2 and 2, cell (1, 1) is listed although it has
    // 3. Lowering the maximum to 1 drops (2, 2), the one cell of the four that is not on the
    // border. A minimum of 4 finds nothing, as the widest square here is 3.
    const struct {
        int min, max;
        std::vector<QPoint> cells;
        std::vector<bool> border;
    } cases[] = {
        {2, 2, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}, {true, true, true, false}},
        {2, 1, {{1, 1}, {1, 2}, {2, 1}}, {true, true, true}},
        {4, 255, {}, {}},
    };
    for (const auto &c : cases) {
        TIsmPointList list;
        map->PointListByClearance(RoomZone(0), room, list, c.min, c.max);
        std::vector<QPoint> cells;
        std::vector<bool> border;
        for (const TIsmPoint &p : list) {
            cells.push_back(p.AsPoint());
            border.push_back(p.border);
        }
        EXPECT_EQ(cells, c.cells) << c.min << " " << c.max;
        EXPECT_EQ(border, c.border) << c.min << " " << c.max;
    }
    // The polygon is the same, but no cell in it carries this room's code, so lying inside the
    // outline is not enough.
    TIsmPointList other;
    map->PointListByClearance(RoomZone(1), room, other, 1, 255);
    EXPECT_TRUE(other.isEmpty());

    const TIsmPoint p{0, 0, 2, false};
    EXPECT_TRUE(p.IsRelevant(2));
    EXPECT_FALSE(p.IsRelevant(3));
    // The stored flag is false, yet size 2 counts as on the border: with a clearance of exactly 2
    // the person's square has nothing to spare. Size 1 has.
    EXPECT_TRUE(p.IsBorder(2));
    EXPECT_FALSE(p.IsBorder(1));
}

// The two squares of 2 overlap: a covers columns 1 and 2, b covers 2 and 3, both in rows 1 and 2.
TEST(IsmMap, SetupPersonPatencyHandsCellsToTheGhost)
{
    auto map = IsmMapFromText({".....", ".....", ".....", "....."});
    map->CalcClearance(true);
    TIsmPerson a(0), b(1);
    a.SetSize(2);
    b.SetSize(2);
    a.SetCurrentPos(QPoint(1, 1));
    b.SetCurrentPos(QPoint(2, 1));
    map->SetupPersonPatency(&a, false);
    map->SetupPersonPatency(&b, false);
    a.SetGhostPerson(&b);
    // Releasing a frees column 1, which was its own, and passes the shared column 2 to the ghost,
    // so exactly the four cells of b stay occupied. The ghost has to be set before this call.
    map->SetupPersonPatency(&a, true);
    EXPECT_EQ(map->PersonAtPoint(QPoint(1, 1)), nullptr);
    EXPECT_EQ(map->PatencyClearance(1, 2), 255);
    EXPECT_EQ(map->PersonAtPoint(QPoint(2, 2)), &b);
    EXPECT_EQ(map->PatencyClearance(2, 1), 0);
    EXPECT_EQ(map->OccupiedCount(), 4);
    // The static form needs no map: it tests the square of the person given, here columns 2 and 3,
    // and answers false for a null person.
    EXPECT_TRUE(TIsmMap::PersonAtPoint(QPoint(3, 2), &b));
    EXPECT_FALSE(TIsmMap::PersonAtPoint(QPoint(4, 2), &b));
    EXPECT_FALSE(TIsmMap::PersonAtPoint(QPoint(3, 2), nullptr));
    EXPECT_EQ(map->PersonAtPoint(QPoint(-1, 0)), nullptr);

    // A square of 2 from column 4 needs column 5, and the grid ends at 4.
    a.SetCurrentPos(QPoint(4, 1)); // a square reaching past the grid is a broken invariant
    EXPECT_EQ(MapErrorText([&] { map->SetupPersonPatency(&a, false); }), "Столбец клетки вне карты");
}

TEST(IsmLine, BuildLineItemIsFourConnected)
{
    auto map = IsmMapFromText({"....", "....", "...."});
    // The line steps through (0, 0), (1, 0), (1, 1), (2, 1); the extra cell (1, 1) keeps two cells
    // from meeting only at a corner.
    map->BuildLineItem(QPoint(0, 0), QPoint(2, 1), IsmZone::Wall);
    EXPECT_EQ(IsmZoneText(*map), QStringList({"##..", ".##.", "...."}));

    // The last argument closes the outline: the line back from (3, 0) to (0, 2) overwrites the
    // walls at (1, 1) and (2, 1).
    map->BuildPolylineItem({QPoint(0, 2), QPoint(3, 2), QPoint(3, 0)}, RoomZone(1), true);
    EXPECT_EQ(IsmZoneText(*map), QStringList({"##bb", "bbbb", "bbbb"}));
}

TEST(IsmLine, WalkedCellsTouchTheWayTheConnectivityAsks)
{
    const std::pair<QPoint, QPoint> lines[] = {
        {{0, 0}, {2, 1}},  {{0, 0}, {1, 4}},   {{5, 5}, {0, 3}}, {{0, 0}, {0, -4}}, {{2, 2}, {-3, 2}},
        {{0, 0}, {7, -3}}, {{-2, 3}, {3, -4}}, {{0, 0}, {3, 3}}, {{1, 1}, {1, 1}},  {{4, 0}, {0, 9}},
    };
    for (const auto &[a, b] : lines) {
        SCOPED_TRACE(
            QStringLiteral("(%1,%2)-(%3,%4)").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y()).toStdString());
        for (bool four : {true, false}) {
            const std::vector<QPoint> cells = WalkCells(a, b, four);
            ASSERT_FALSE(cells.empty());
            EXPECT_EQ(cells.front(), a);
            EXPECT_EQ(cells.back(), b);
            // Starts from the second cell, because each one is compared with its predecessor; the
            // line from (1, 1) to itself has one cell and skips the loop.
            for (std::size_t i = 1; i < cells.size(); ++i) {
                const int dx = std::abs(cells[i].x() - cells[i - 1].x());
                const int dy = std::abs(cells[i].y() - cells[i - 1].y());
                if (four)
                    EXPECT_EQ(dx + dy, 1) << i;
                else
                    EXPECT_TRUE(std::max(dx, dy) == 1) << i;
            }
            if (!four) { // one cell per step along the longer axis
                // From (0, 0) to (7, -3) this makes 7 + 1 = 8 cells, both ends included.
                EXPECT_EQ(int(cells.size()), std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())) + 1);
            }
        }
    }
    // Rows round halves to the even neighbour: (1, 0.5) goes to row 0.
    EXPECT_EQ(WalkCells(QPoint(0, 0), QPoint(2, 1), false),
              std::vector<QPoint>({QPoint(0, 0), QPoint(1, 0), QPoint(2, 1)}));
    // Here the half goes the other way: (1, 1.5) goes to row 2, so neither plain rounding down nor
    // plain rounding up would satisfy both lines.
    EXPECT_EQ(WalkCells(QPoint(0, 1), QPoint(2, 2), false),
              std::vector<QPoint>({QPoint(0, 1), QPoint(1, 2), QPoint(2, 2)}));

    int visits = 0;
    // The visitor stops the walk on the third of ten cells, and WalkLine reports the early end by
    // returning false.
    EXPECT_FALSE(WalkLine(
        QPoint(0, 0), QPoint(9, 0), [&](int, int, bool &stop) { stop = ++visits == 3; }, true));
    EXPECT_EQ(visits, 3);
}

// On a steep line the column follows from the row. From (0, 0) to (1, 4), row 2 gives 0.5, which
// rounds to the even column 0, and row 3 gives 0.75 and so column 1; hence (0, 2) and (1, 3) are
// on the line and (0, 3) and (1, 2) are not. Both ends count, in either direction.
TEST(IsmLine, PointInLineFollowsTheRasterColumns)
{
    const struct {
        QPoint a, b, p;
        bool in;
    } cases[] = {
        {{0, 0}, {4, 0}, {2, 0}, true},  {{0, 0}, {4, 0}, {2, 1}, false}, {{0, 0}, {4, 0}, {5, 0}, false},
        {{3, 1}, {3, 5}, {3, 3}, true},  {{3, 5}, {3, 1}, {3, 1}, true},  {{3, 1}, {3, 5}, {3, 6}, false},
        {{3, 1}, {3, 5}, {2, 3}, false}, {{0, 0}, {3, 3}, {1, 1}, true},  {{0, 0}, {3, 3}, {1, 0}, false},
        {{0, 0}, {3, 3}, {0, 0}, true},  {{0, 0}, {1, 4}, {0, 2}, true},  {{0, 0}, {1, 4}, {0, 3}, false},
        {{0, 0}, {1, 4}, {1, 3}, true},  {{0, 0}, {1, 4}, {1, 2}, false}, {{0, 4}, {1, 0}, {1, 1}, true},
        {{0, 4}, {1, 0}, {1, 2}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TIsmMap::PointInLine(c.a, c.b, c.p), c.in)
            << c.a.x() << "," << c.a.y() << " - " << c.b.x() << "," << c.b.y() << " at " << c.p.x() << ","
            << c.p.y();
}

// The length has to stay below the limit, so a line of exactly 2 fails at 2, and a limit of 0 or
// less switches the test off. The starting cell is tested too, and a line that leaves the grid is
// simply not visible instead of raising a fault. Between the rooms no wall cell is needed: the
// change of code from a to b blocks the view.
TEST(IsmLine, LineOfSight)
{
    auto map = IsmMapFromText({".......", ".......", "...#...", ".......", "aaabbbb", "aaabbbb"});
    map->CalcClearance(false);
    const struct {
        QPoint a, b;
        double dist;
        bool visible;
    } cases[] = {
        {{0, 0}, {2, 2}, 2, false},                             // two diagonal steps: 2.83
        {{0, 0}, {2, 0}, 2, false},                             // two straight steps: exactly 2
        {{0, 0}, {1, 1}, 2, true},                              // one diagonal step: 1.41
        {{0, 0}, {6, 0}, 0, true},                              // no length limit
        {{0, 0}, {6, 0}, -1, true}, {{0, 2}, {6, 2}, 0, false}, // the wall cell
        {{3, 2}, {0, 0}, 0, false},                             // starting on the wall
        {{0, 0}, {9, 0}, 0, false},                             // leaving the grid
        {{0, 4}, {6, 4}, 0, false},                             // from one room into another
        {{0, 4}, {2, 5}, 0, true},  {{6, 3}, {6, 3}, 1, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(map->IsVisiblePoint(c.a, c.b, c.dist), c.visible)
            << c.a.x() << "," << c.a.y() << " - " << c.b.x() << "," << c.b.y() << " within " << c.dist;
}
