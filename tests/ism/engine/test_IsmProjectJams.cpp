// Persons a level cannot get out: a jam at a stair door that the collision rules alone never
// break, and the reason given for everybody left on the level when its run ends.
#include "IsmTestLevel.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// The stair door of the building benchmark, cut down: a corridor over rows 5-34 between walls,
// a flight of 12 x 15 cells (columns 30-41, rows 13-27) leading down, its entry edge (column 42)
// and a door two cells deep (columns 43-44) across rows 13-27. 10 cells a metre; persons of
// 4 x 4 cells.
std::unique_ptr<TIsmProject> IsmStairDoorLevel()
{
    constexpr int w = 60, h = 40;
    auto level = std::make_unique<TIsmProject>(1, 0, false);
    level->SetMap(std::make_unique<TIsmMap>(TIsmRect{0, 0, w - 1, h - 1}));
    TIsmMap &map = level->Map();
    map.Clear(IsmZone::Free);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (x == 0 || x == w - 1 || y <= 4 || y >= 35)
                map.SetZoneIndex(x, y, IsmZone::Wall);
    const int flight = level->StairList().AddStairProp(0, false, true, 1.0);
    TIsmDoor *door = level->DoorList().Add(std::make_unique<TIsmDoor>(&map, 1.5));
    door->SetZoneIndex1(IsmZone::Free);
    door->SetZoneIndex2(IsmZone::StairEntry);
    for (int y = 13; y <= 27; ++y) {
        for (int x = 30; x <= 41; ++x)
            map.SetZoneIndex(x, y, StairZone(flight));
        map.SetZoneIndex(42, y, IsmZone::StairEntry);
        door->Points1().append(QPoint(42, y));
        for (int x = 43; x <= 44; ++x) {
            map.SetZoneIndex(x, y, DoorZone(0));
            door->Points1().append(QPoint(x, y));
            door->Points2().append(QPoint(x, y));
        }
        for (int x = 45; x <= 64 && x < w - 1; ++x)
            door->Points2().append(QPoint(x, y));
    }
    map.CalcClearance(true);
    const TIsmPolygon all{{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
    map.PointListByClearance(StairZone(flight), all, level->EndPointList(), 1, 255);
    level->SetMeterCountOnCell(0.1);
    level->SetStreamLength(50);
    level->SetStreamWidth(20);
    return level;
}

TIsmPerson *IsmDoorWalker(TIsmProject &ALevel, int AIndex, QPoint APos)
{
    auto p = std::make_unique<TIsmPerson>(AIndex);
    p->SetName(QStringLiteral("Ч%1").arg(AIndex));
    p->SetCurrentPos(APos);
    p->SetSize(4);
    p->SetSquareProj(0.1);
    // One cell in the density ahead: with two others at most in a band of more than a hundred
    // cells it stays below 0.05, where the table gives 100 m/min.
    p->SetSquareProjCell(1);
    return ALevel.AddPerson(std::move(p));
}

} // namespace

TEST(IsmProjectJams, ThreeAtAStairDoorAllGetOut)
{
    // As the building benchmark left them at a stair door: Ч0 is walked through by Ч1 (below it)
    // and Ч2 (below the door's lower end), and those two block each other, each wanting a cell
    // of the other. A person walked through stands still, and a person walking through somebody
    // starts no other collision: nobody of the three could ever move again. Ч0 goes on, through
    // them where it must; once it no longer overlaps them, the two are an ordinary pair that
    // makes way. Everyone walks at the table's 100 m/min: 0.06 s a straight cell, 0.0849 s a
    // diagonal one, all within the first second:
    //   Ч0 from row 25: one diagonal onto the door's lower row (45, 24), 7 straight to the
    //       flight's end cells (column 38): 0.0849 + 7 * 0.06 = 0.5049 s;
    //   Ч0 from row 26: a diagonal through a cell of Ч2, one more into the door, 6 straight:
    //       2 * 0.0849 + 6 * 0.06 = 0.5297 s;
    //   Ч1: up the cells Ч0 left (3 straight), one diagonal into the door, 7 straight:
    //       0.0849 + 10 * 0.06 = 0.6849 s;
    //   Ч2: one diagonal, 2 straight up the door's first column, one diagonal onto the entry
    //       edge, 4 straight: 2 * 0.0849 + 6 * 0.06 = 0.5297 s.
    constexpr double straight = 0.06;
    const double diagonal = 0.06 * 1.4142;
    auto expected = [&](std::initializer_list<std::pair<int, double>> ARuns) {
        std::vector<double> v;
        for (const auto &[n, t] : ARuns)
            v.insert(v.end(), std::size_t(n), t);
        return v;
    };
    const struct {
        int ghostRow;
        std::vector<double> ghostMoves;
    } cases[] = {
        {25, expected({{1, diagonal}, {7, straight}})},
        {26, expected({{2, diagonal}, {6, straight}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ghostRow);
        auto level = IsmStairDoorLevel();
        TIsmPerson *g = IsmDoorWalker(*level, 0, QPoint(46, c.ghostRow));
        TIsmPerson *a = IsmDoorWalker(*level, 1, QPoint(46, 28));
        TIsmPerson *b = IsmDoorWalker(*level, 2, QPoint(42, 28));
        ASSERT_TRUE(g && a && b);
        a->SetGhostPerson(g);
        b->SetGhostPerson(g);
        QStringList log;
        std::map<int, std::vector<double>> moves; // the duration of every move, in order
        std::map<int, QPoint> ends;
        level->OnLog = [&](TIsmProject *, const QString &AText, int, bool &) { log << AText; };
        int handedBack = 0;
        level->OnPersonExit = [&](TIsmProject *ALevel, TIsmPerson *APerson, bool AVirtual) {
            if (!APerson->InEnd() || !AVirtual)
                return;
            // When Ч0 leaves, the cells it shared with the two are theirs again.
            for (const TIsmPerson *w : {a, b})
                if (APerson == g) {
                    const TIsmRect r = w->Bounds();
                    for (int x = r.Left; x <= r.Right; ++x)
                        for (int y = r.Top; y <= r.Bottom; ++y)
                            handedBack += ALevel->PersonAtPoint(QPoint(x, y)) == w ? 1 : 0;
                }
            for (const THPoint &pt : APerson->History().Points())
                moves[APerson->XqIndex()].push_back(pt.T);
            ends[APerson->XqIndex()] = APerson->CurrentPos();
        };
        ASSERT_TRUE(level->Calculate(-1)) << log.join('\n').toStdString();
        ASSERT_EQ(moves.size(), 3u) << log.join('\n').toStdString();
        EXPECT_EQ(handedBack, 2 * 16);
        const std::vector<double> want[] = {
            c.ghostMoves,
            expected({{3, straight}, {1, diagonal}, {7, straight}}),
            expected({{1, diagonal}, {2, straight}, {1, diagonal}, {4, straight}}),
        };
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(moves[i].size(), want[i].size());
            for (std::size_t k = 0; k < want[i].size(); ++k)
                EXPECT_NEAR(moves[i][k], want[i][k], 1e-9) << k;
            EXPECT_EQ(ends[i], QPoint(38, 24));
        }
        EXPECT_TRUE(log.contains(QStringLiteral("Разбор затора: Ч0(!)"))) << log.join('\n').toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Расчет завершен")));
        EXPECT_TRUE(log.filter(QStringLiteral("не эвакуирован")).isEmpty()) << log.join('\n').toStdString();
    }
}

TEST(IsmProjectJams, EveryoneLeftOnTheLevelIsNamedWithTheReason)
{
    // A corridor one cell wide with an exit at each end and a room (cells 7-8) that hazards
    // block from step 1. Ч0 waits 5 s before it sets off for the right exit, through the room;
    // Ч1 heads for the left exit, through Ч0's cell. When the room closes Ч0 has no way left and
    // stays where it is; Ч1, blocked by somebody who never moves, starts no collision with it.
    TIsmTestLevel t(QStringList{
        QStringLiteral("############"),
        QStringLiteral("#.........s#"),
        QStringLiteral("############"),
    });
    t.Level->Map().SetZoneIndex(1, 1, SafeZone(1));
    t.FillEndPoints();
    t.Level->RoomList().Add(
        std::make_unique<TIsmRoom>(&t.Level->Map(), TIsmPolygon{{7, 1}, {8, 1}, {8, 1}, {7, 1}}, 1));
    auto walker = [&](int AIndex, QPoint APos, int ATarget) {
        auto p = std::make_unique<TIsmPerson>(AIndex);
        p->SetName(QStringLiteral("Ч%1").arg(AIndex));
        p->SetCurrentPos(APos);
        p->SetSize(1);
        p->SetSquareProj(0.1);
        p->SetSquareProjCell(1);
        p->SetSafeZoneIndex(std::int16_t(ATarget));
        return t.Level->AddPerson(std::move(p));
    };
    TIsmPerson *cut = walker(0, QPoint(4, 1), SafeZone(0));
    TIsmPerson *blocked = walker(1, QPoint(6, 1), SafeZone(1));
    ASSERT_TRUE(cut && blocked);
    cut->StepStatus().SkipStep(5);
    ASSERT_TRUE(t.Level->Calculate(-1)) << t.Log.join('\n').toStdString();
    ASSERT_EQ(t.Exits.size(), 2u);
    for (const TIsmExitRecord &e : t.Exits)
        EXPECT_FALSE(e.InEnd || e.Dead) << e.XqIndex;
    EXPECT_EQ(t.CountLog(QStringLiteral("Человек Ч0 не эвакуирован: путь к выходу не найден")), 1)
        << t.Log.join('\n').toStdString();
    EXPECT_EQ(
        t.CountLog(QStringLiteral("Человек Ч1 не эвакуирован: движение остановилось, путь занят другими "
                                  "людьми")),
        1)
        << t.Log.join('\n').toStdString();
    // The run ended with persons on the level: it has not finished its work.
    EXPECT_EQ(t.CountLog(QStringLiteral("Расчет завершен")), 0);
    EXPECT_EQ(t.CountLog(QStringLiteral("Расчет не завершен: на уровне осталось человек: 2")), 1);
}
