// The track search: costs, order of expansion, goal test, limits, and tracks identical to the
// plain sorted-list search on random grids.
#include "IsmTestGrid.h"
#include "RefAStar.h"

#include "ism/engine/AStar.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TPointList FindTrack(const TIsmMap &AMap, QPoint AFrom, QPoint ATo, int ASize = 1, bool AUsePatency = false,
                     bool ANeedRamp = false)
{
    TAStar search(&AMap, AFrom, ATo, TIsmClearance(ASize), ANeedRamp, AUsePatency);
    TPointList track;
    if (search.AlgoAStar()) {
        EXPECT_TRUE(search.ResultList(track, 0));
    }
    return track;
}

} // namespace

TEST(IsmAStar, StraightAndDiagonalTracks)
{
    auto map = IsmMapFromText({"......", "......", "......", "......"});
    map->CalcClearance(true);
    EXPECT_EQ(FindTrack(*map, QPoint(0, 0), QPoint(3, 0)), TPointList({{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(FindTrack(*map, QPoint(0, 0), QPoint(2, 2)), TPointList({{0, 0}, {1, 1}, {2, 2}}));

    // A person of size 1 squeezes diagonally between walls that meet at a corner; size 2 does not fit.
    auto corner = IsmMapFromText({".#", "#."});
    corner->CalcClearance(true);
    EXPECT_EQ(FindTrack(*corner, QPoint(0, 0), QPoint(1, 1)), TPointList({{0, 0}, {1, 1}}));
    auto wide = IsmMapFromText({"......", "......", "##.###", "......", "......"});
    wide->CalcClearance(true);
    EXPECT_FALSE(FindTrack(*wide, QPoint(0, 0), QPoint(4, 4), 1).isEmpty());
    EXPECT_TRUE(FindTrack(*wide, QPoint(0, 0), QPoint(4, 3), 2).isEmpty());
}

TEST(IsmAStar, StartCellIsNeverTheGoal)
{
    auto map = IsmMapFromText({"#####", "#...#", "#####"});
    map->CalcClearance(true);
    TIsmPerson p(0);
    p.SetSize(1);
    const TPointList onlyStart = {QPoint(2, 1)};
    TAStar a(map.get(), QPoint(2, 1), &onlyStart, &p, false);
    EXPECT_FALSE(a.AlgoAStar()); // explores everything and finds no other end point
    TPointList untouched = {QPoint(9, 9)};
    EXPECT_FALSE(a.ResultList(untouched, 0));
    EXPECT_EQ(untouched.size(), 1);

    const TPointList ends = {QPoint(2, 1), QPoint(0, 1), QPoint(3, 1)};
    TAStar b(map.get(), QPoint(2, 1), &ends, &p, false);
    ASSERT_TRUE(b.AlgoAStar());
    TPointList track = {QPoint(9, 9), QPoint(8, 8)};
    ASSERT_TRUE(b.ResultList(track, 1)); // inserted where asked
    EXPECT_EQ(track, TPointList({{9, 9}, {2, 1}, {3, 1}, {8, 8}}));

    const TPointList none;
    TAStar c(map.get(), QPoint(2, 1), &none, &p, false);
    EXPECT_FALSE(c.AlgoAStar());
}

TEST(IsmAStar, EqualCostsGoToTheSmallerXThenY)
{
    auto map = IsmMapFromText({"#######", "#.....#", "#######"});
    map->CalcClearance(true);
    TIsmPerson p(0);
    p.SetSize(1);
    const TPointList ends = {QPoint(1, 1), QPoint(5, 1)};
    TAStar a(map.get(), QPoint(3, 1), &ends, &p, false);
    ASSERT_TRUE(a.AlgoAStar());
    TPointList track;
    a.ResultList(track, 0);
    EXPECT_EQ(track, TPointList({{3, 1}, {2, 1}, {1, 1}}));

    // (1, 2) and (2, 1) tie; the smaller X goes first and leads to the left end point.
    auto open = IsmMapFromText({".....", ".....", ".....", ".....", "....."});
    open->CalcClearance(true);
    const TPointList corners = {QPoint(2, 0), QPoint(0, 2)};
    TAStar b(open.get(), QPoint(2, 2), &corners, &p, false);
    ASSERT_TRUE(b.AlgoAStar());
    track.clear();
    b.ResultList(track, 0);
    EXPECT_EQ(track, TPointList({{2, 2}, {1, 2}, {0, 2}}));
}

TEST(IsmAStar, CrowdedCellsCostFourTimes)
{
    auto map = IsmMapFromText({".......", ".......", "......."});
    map->CalcClearance(true);
    map->SetPatency(3, 1, false);
    map->CalcPatencyClearance(TIsmRect{0, 0, 6, 2});
    // Around costs 14 + 14, through 40 + 10.
    const TPointList around = FindTrack(*map, QPoint(0, 1), QPoint(6, 1), 1, true);
    ASSERT_FALSE(around.isEmpty());
    EXPECT_FALSE(around.contains(QPoint(3, 1)));
    EXPECT_TRUE(FindTrack(*map, QPoint(0, 1), QPoint(6, 1), 1, false).contains(QPoint(3, 1)));
    // With no way around the crowded cell is still passable.
    auto corridor = IsmMapFromText({"#######", ".......", "#######"});
    corridor->CalcClearance(true);
    corridor->SetPatency(3, 1, false);
    corridor->CalcPatencyClearance(TIsmRect{0, 0, 6, 2});
    EXPECT_TRUE(FindTrack(*corridor, QPoint(0, 1), QPoint(6, 1), 1, true).contains(QPoint(3, 1)));
}

TEST(IsmAStar, LimitsScopeAndZoneRules)
{
    auto map = IsmMapFromText({"..........", "..........", "..........", "..........", ".........."});
    map->CalcClearance(true);
    TAStar far(map.get(), QPoint(4, 2), QPoint(9, 2), 1, false, false);
    far.SetMaxWayLength(5);
    EXPECT_FALSE(far.AlgoAStar()); // eight open after the first step
    TAStar near(map.get(), QPoint(4, 2), QPoint(5, 2), 1, false, false);
    near.SetMaxWayLength(5);
    EXPECT_TRUE(near.AlgoAStar()); // the goal came first
    TAStar unlimited(map.get(), QPoint(4, 2), QPoint(9, 2), 1, false, false);
    EXPECT_EQ(unlimited.MaxWayLength(), 0xFFFFFFFFu);
    EXPECT_TRUE(unlimited.AlgoAStar());

    // A caller may declare a cell on the way the goal.
    TAStar early(map.get(), QPoint(0, 2), QPoint(9, 2), 1, false, false);
    EXPECT_TRUE(early.AlgoAStar([](const QPoint &APos, bool &AInEnd) { AInEnd = APos == QPoint(3, 2); }));
    TPointList track;
    early.ResultList(track, 0);
    EXPECT_EQ(track, TPointList({{0, 2}, {1, 2}, {2, 2}, {3, 2}}));

    TAStar scoped(map.get(), QPoint(0, 0), QPoint(9, 4), 1, false, false);
    scoped.Scope = TIsmRect{0, 0, 5, 4};
    EXPECT_FALSE(scoped.AlgoAStar());
    scoped.Scope = TIsmRect{0, 0, 9, 4};
    EXPECT_TRUE(scoped.AlgoAStar());

    // Stairs are entered across their entry edge; a person who needs a ramp may not.
    auto stairs = IsmMapFromText({"#######", "D3fff6.", "#######"});
    stairs->CalcClearance(true);
    EXPECT_EQ(FindTrack(*stairs, QPoint(0, 1), QPoint(6, 1)).size(), 7);
    EXPECT_TRUE(FindTrack(*stairs, QPoint(0, 1), QPoint(6, 1), 1, false, true).isEmpty());
    EXPECT_TRUE(FindTrack(*stairs, QPoint(6, 1), QPoint(0, 1)).isEmpty()); // not against the flight
    auto ramp = IsmMapFromText({"#######", "D4rrr6.", "#######"});
    ramp->CalcClearance(true);
    EXPECT_EQ(FindTrack(*ramp, QPoint(0, 1), QPoint(6, 1), 1, false, true).size(), 7);
    EXPECT_TRUE(FindTrack(*ramp, QPoint(0, 1), QPoint(6, 1)).isEmpty());
}

// The engine's search against the plain one on random grids: zones, crowds, sizes, scopes, limits,
// one target or many end points (some outside the grid), and start cells anywhere.
TEST(IsmAStar, SameTracksAsThePlainSearch)
{
    std::mt19937 rng(20261215);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Each coordinate drawn in a statement of its own (y first, the grids these tests were written
    // with): the order in which a call's arguments are evaluated is the compiler's choice.
    auto pickPoint = [&](int x0, int x1, int y0, int y1) {
        const int y = pick(y0, y1);
        const int x = pick(x0, x1);
        return QPoint(x, y);
    };
    const char palette[] = "..............................###aabD33f6s";
    int found = 0;
    for (int round = 0; round < 500; ++round) {
        const int w = pick(2, 26), h = pick(2, 26);
        QStringList rows;
        for (int y = 0; y < h; ++y) {
            QString row;
            for (int x = 0; x < w; ++x)
                row += QChar(palette[pick(0, int(sizeof(palette)) - 2)]);
            rows << row;
        }
        auto map = IsmMapFromText(rows);
        map->CalcClearance(true);
        for (int i = pick(0, w * h / 6); i > 0; --i) {
            const QPoint wall = pickPoint(0, w - 1, 0, h - 1);
            map->SetPatency(wall.x(), wall.y(), false);
        }
        map->CalcPatencyClearance(TIsmRect{0, 0, w - 1, h - 1});

        QPoint start = pickPoint(-1, w, -1, h);
        if (pick(0, 4) != 0) // mostly on a cell the person can stand on
            for (int i = 0; i < 20 && map->Clearance(start.x(), start.y()) == 0; ++i)
                start = pickPoint(0, w - 1, 0, h - 1);
        const int size = std::max(1, pick(0, 3));
        const bool ramp = pick(0, 4) == 0, patency = pick(0, 1) == 1;
        TPointList ends;
        const bool single = pick(0, 2) == 0;
        for (int i = pick(0, 40); i > 0; --i)
            ends.append(pickPoint(-3, w + 2, -3, h + 2));
        const QPoint target = pickPoint(0, w - 1, 0, h - 1);
        TIsmRect scope;
        if (pick(0, 2) == 0)
            scope = TIsmRect{pick(-2, w / 2), pick(-2, h / 2), pick(w / 2, w + 1), pick(h / 2, h + 1)};
        const std::uint32_t limit = pick(0, 3) == 0 ? std::uint32_t(pick(1, 30)) : 0xFFFFFFFFu;

        TIsmPerson person(0);
        person.SetSize(TIsmClearance(size));
        person.SetMMGroup(ramp ? 4 : 0);
        std::unique_ptr<TAStar> mine;
        std::unique_ptr<IsmRef::TAStar> plain;
        if (single) {
            mine = std::make_unique<TAStar>(map.get(), start, target, TIsmClearance(size), ramp, patency);
            plain = std::make_unique<IsmRef::TAStar>(map.get(), start, target, TIsmClearance(size), ramp,
                                                     patency);
        } else {
            mine = std::make_unique<TAStar>(map.get(), start, &ends, &person, patency);
            plain =
                std::make_unique<IsmRef::TAStar>(map.get(), start, &ends, TIsmClearance(size), ramp, patency);
        }
        mine->Scope = plain->Scope = scope;
        mine->SetMaxWayLength(limit);
        plain->SetMaxWayLength(limit);

        SCOPED_TRACE(testing::Message() << "round " << round << "\n" << rows.join('\n').toStdString());
        const bool ok = mine->AlgoAStar();
        ASSERT_EQ(ok, plain->AlgoAStar());
        TPointList a, b;
        mine->ResultList(a, 0);
        plain->ResultList(b, 0);
        ASSERT_EQ(a, b);
        found += ok ? 1 : 0;
    }
    EXPECT_GT(found, 120); // the grids are not all dead ends
}

TEST(IsmAStar, ChangesOutsideTheCellsReadDoNotChangeTheSearch)
{
    // A search goes the same way on any grid that differs from this one only outside the cells
    // it reports as read: a wall anywhere else opened, or a floor cell walled up.
    struct TCase {
        QStringList Rows;
        QPoint From, To;
    };
    const TCase cases[] = {
        // No way: the cell walling the pocket off was read, and opening it finds the way.
        {{"##########", "#....#...#", "##########"}, {1, 1}, {7, 1}},
        // A way round a block of furniture, with room to spare.
        {{"............", "....###.....", "....###.....", "............", "............", "............"},
         {1, 2},
         {9, 1}},
    };
    for (const TCase &c : cases) {
        auto map = IsmMapFromText(c.Rows);
        map->CalcClearance(true);
        TAStar search(map.get(), c.From, c.To, 1, false, false);
        const bool found = search.AlgoAStar();
        TPointList track;
        search.ResultList(track, 0);
        const TIsmRect read = search.ReadBounds();
        int outside = 0;
        for (int x = 0; x < map->Width(); ++x)
            for (int y = 0; y < map->Height(); ++y) {
                if (read.Contains(x, y))
                    continue;
                ++outside;
                QStringList rows = c.Rows;
                rows[y][x] = rows[y][x] == QChar('#') ? QChar('.') : QChar('#');
                auto changed = IsmMapFromText(rows);
                changed->CalcClearance(true);
                TAStar again(changed.get(), c.From, c.To, 1, false, false);
                EXPECT_EQ(again.AlgoAStar(), found)
                    << c.Rows.join('/').toStdString() << " at " << x << "," << y;
                TPointList other;
                again.ResultList(other, 0);
                EXPECT_EQ(other, track) << c.Rows.join('/').toStdString() << " at " << x << "," << y;
            }
        EXPECT_GT(outside, 0) << "the search read the whole grid; the case shows nothing";
    }
}
