// One level stepping: preparation, the run to a step, moves within the time budget, the density
// band, doors, closing rooms, collisions, leaving over a flight, thread independence, and the
// chaining of the levels of a building.
#include "IsmTestLevel.h"

#include "base/u_BackgroundRun.h"
#include "base/u_Errors.h"
#include "ism/engine/AStar.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <set>
#include <thread>
#include <utility>

namespace {

// A corridor one cell wide ending in a safe cell on the right.
const QStringList IsmCorridorRows{
    QStringLiteral("##############"),
    QStringLiteral("#............s"),
    QStringLiteral("##############"),
};

QStringList IsmOpenRows(int AWidth, int AHeight)
{
    QStringList rows;
    for (int y = 0; y < AHeight; ++y)
        rows << QString(AWidth, QChar('.'));
    for (QString &row : rows)
        row[AWidth - 1] = row[AWidth - 2] = QChar('s');
    return rows;
}

int IsmFirstMoveStep(const TIsmExitRecord &ARecord)
{
    for (std::size_t i = 0; i < ARecord.Steps.size(); ++i)
        if (ARecord.PointIndexes[i] > 0)
            return ARecord.Steps[i];
    return -1;
}

} // namespace

TEST(IsmProject, EmptyLevelEndsAtOnce)
{
    TIsmTestLevel t(IsmCorridorRows);
    ASSERT_TRUE(t.Level->Calculate(-1));
    EXPECT_EQ(t.Log, QStringList({"Подготовка", "Расчет клиренса", "Начало расчета (до конца)",
                                  "Новая итерация", "Расчет завершен"}));
    EXPECT_TRUE(t.Level->IsEmpty());
}

TEST(IsmProject, StartDelayAndRunningToAStep)
{
    TIsmTestLevel t(IsmCorridorRows);
    TIsmPerson *p = t.Walker(0, QPoint(1, 1));
    ASSERT_TRUE(p);
    p->StepStatus().SkipStep(30);
    EXPECT_DOUBLE_EQ(p->StepStatus().StepRemain, -30.0);

    ASSERT_TRUE(t.Level->Calculate(5));
    EXPECT_EQ(t.Level->StepIndex(), 5);
    EXPECT_EQ(t.CountLog("Начало расчета (до 5)"), 1);
    EXPECT_EQ(t.CountLog("Новая итерация"), 6);
    t.Log.clear();
    ASSERT_TRUE(t.Level->Calculate(3)); // already there and nobody new: nothing at all
    EXPECT_TRUE(t.Log.isEmpty());
    EXPECT_EQ(t.Level->StepIndex(), 5);

    ASSERT_TRUE(t.Level->Calculate(-1));
    EXPECT_EQ(t.CountLog("Продолжение расчета (до конца)"), 1);
    EXPECT_EQ(t.CountLog("Эвакуация завершена"), 1);
    EXPECT_EQ(t.CountLog("Расчет завершен"), 1);
    ASSERT_EQ(t.Exits.size(), 1u);
    const TIsmExitRecord &e = t.Exits[0];
    EXPECT_TRUE(e.InEnd);
    EXPECT_FALSE(e.Virtual);
    EXPECT_EQ(IsmFirstMoveStep(e), 30);
    ASSERT_GE(e.Steps.size(), 31u);
    for (int s = 0; s < 30; ++s)
        EXPECT_EQ(e.Steps[std::size_t(s)], s); // one history item per waiting step
    EXPECT_EQ(e.Points.last().X, 13);
    EXPECT_TRUE(t.Level->IsEmpty());
}

TEST(IsmProject, TracksOfPersonsSharingEndCellsMatchTheirOwnSearches)
{
    // An exit 40 cells long gives more end cells than are estimated point by point: the persons
    // of one size share one estimate field, and their tracks are those of searches of their own.
    QStringList rows = IsmOpenRows(30, 40);
    for (int y = 10; y < 30; ++y)
        rows[y][12] = QChar('#');
    TIsmTestLevel t(rows);
    const QPoint starts[] = {{1, 1}, {3, 20}, {1, 38}, {20, 5}, {13, 20}};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(t.Walker(i, starts[i], i % 2 + 1));
    ASSERT_GT(t.Level->PersonList()[0]->EndPointList().size(), 16);
    ASSERT_TRUE(t.Level->Prepare());
    for (int i = 0; i < 5; ++i) {
        TIsmPerson *p = t.Level->PersonList()[i];
        TAStar own(&t.Level->Map(), p->CurrentPos(), &p->EndPointList(), p, false);
        ASSERT_TRUE(own.AlgoAStar()) << i;
        TPointList track;
        own.ResultList(track, 0);
        EXPECT_EQ(p->Track(), track) << i;
        EXPECT_GT(track.size(), 1) << i;
    }
}

TEST(IsmProject, MovesWithinTheTimeBudget)
{
    // Speed 2 cells/s and one second: two straight moves of 0.5 s, or one move when the second
    // would be diagonal (0.7071 s > 0.5 s left).
    const struct {
        QPoint second;
        int moves;
        double remain;
    } cases[] = {{{4, 2}, 2, 0.0}, {{4, 3}, 1, 0.5}};
    for (const auto &c : cases) {
        TIsmTestLevel t(IsmOpenRows(10, 6));
        TIsmPerson *p = t.Walker(0, QPoint(2, 2));
        ASSERT_TRUE(p);
        t.Level->Map().SetupPersonPatency(p, false);
        p->Track() = {QPoint(2, 2), QPoint(3, 2), c.second, c.second + QPoint(1, 0)};
        p->History().AddPoint(QPoint(1, 2), 0);
        p->History().AddPoint(QPoint(2, 2), 0);
        p->SetSpeed(2);
        p->StepStatus().Init(1.0);
        EXPECT_EQ(t.Level->MovePerson(p), c.moves) << c.second.y();
        EXPECT_NEAR(p->StepStatus().StepRemain, c.remain, 1e-9);
        EXPECT_EQ(p->CurrentPosIndex(), 0);
        EXPECT_EQ(p->Track().first(), p->CurrentPos());
        EXPECT_EQ(t.Level->PersonAtPoint(p->CurrentPos()), p);
        EXPECT_EQ(t.Level->PersonAtPoint(QPoint(2, 2)), nullptr);
        EXPECT_NEAR(p->History().Points().last().T, c.moves == 2 ? 0.5 : 0.5, 1e-9);
    }
}

TEST(IsmProject, EndOfTheTrackAndADetourAroundAPersonInTheWay)
{
    TIsmTestLevel t(IsmOpenRows(12, 7));
    TIsmPerson *p = t.Walker(0, QPoint(1, 3));
    TIsmPerson *other = t.Walker(1, QPoint(4, 3));
    ASSERT_TRUE(p && other);
    // Track of four cells: the index asked for (the current one when negative) at the last index
    // or beyond it is the end; without a track a person is at its end.
    p->Track() = {QPoint(1, 3), QPoint(2, 3), QPoint(3, 3), QPoint(4, 3)};
    const struct {
        int current, asked;
        bool inEnd;
    } cases[] = {{0, -1, false}, {2, -1, false}, {3, -1, true}, {0, 2, false}, {0, 3, true}, {1, 7, true}};
    for (const auto &k : cases) {
        p->SetCurrentPosIndex(k.current);
        EXPECT_EQ(t.Level->IsPersonInEnd(p, k.asked), k.inEnd) << k.current << " " << k.asked;
    }
    p->SetCurrentPosIndex(0);

    // The straight track to the exit runs through the other person. The person's scope is its
    // square widened by twice its speed (4 cells at 2 cells a second); the detour replaces the
    // track up to the last cell the scope holds, (5, 3), by a way around the occupied cell (a
    // crowded cell costs four straight steps), and the track goes on from there as before.
    t.Level->Map().CalcClearance(true);
    t.Level->Map().SetupPersonPatency(p, false);
    t.Level->Map().SetupPersonPatency(other, false);
    p->Track().clear();
    for (int x = 1; x <= 10; ++x)
        p->Track().append(QPoint(x, 3));
    p->SetSpeed(2);
    EXPECT_FALSE(t.Level->IsPersonInEnd(p));
    ASSERT_TRUE(t.Level->RecalcTrackInScope(p));
    const TPointList &track = p->Track();
    EXPECT_EQ(track.first(), QPoint(1, 3));
    EXPECT_FALSE(track.contains(QPoint(4, 3)));
    const qsizetype rejoin = track.indexOf(QPoint(5, 3));
    ASSERT_GT(rejoin, 0);
    for (qsizetype i = 0; i <= rejoin; ++i)
        EXPECT_TRUE(p->GetScope().Contains(track[i])) << i;
    EXPECT_EQ(track.mid(rejoin), TPointList({QPoint(5, 3), QPoint(6, 3), QPoint(7, 3), QPoint(8, 3),
                                             QPoint(9, 3), QPoint(10, 3)}));
    // Nobody moved meanwhile.
    EXPECT_EQ(t.Level->PersonAtPoint(QPoint(1, 3)), p);
    EXPECT_EQ(t.Level->PersonAtPoint(QPoint(4, 3)), other);

    // A track whose next cell already lies outside the scope has no detour.
    p->Track() = {QPoint(1, 3), QPoint(9, 3)};
    EXPECT_FALSE(t.Level->RecalcTrackInScope(p));
    EXPECT_EQ(p->Track(), TPointList({QPoint(1, 3), QPoint(9, 3)}));

    // In a corridor one cell wide the only way runs through the person in front, at four times
    // the cost: the way found is the track itself.
    TIsmTestLevel narrow(IsmCorridorRows);
    TIsmPerson *a = narrow.Walker(0, QPoint(2, 1));
    TIsmPerson *b = narrow.Walker(1, QPoint(3, 1));
    ASSERT_TRUE(a && b);
    narrow.Level->Map().SetupPersonPatency(a, false);
    narrow.Level->Map().SetupPersonPatency(b, false);
    a->Track() = {QPoint(2, 1), QPoint(3, 1), QPoint(4, 1), QPoint(5, 1), QPoint(6, 1)};
    a->SetSpeed(1);
    EXPECT_TRUE(narrow.Level->RecalcTrackInScope(a));
    EXPECT_EQ(a->Track(), TPointList({QPoint(2, 1), QPoint(3, 1), QPoint(4, 1), QPoint(5, 1), QPoint(6, 1)}));
}

TEST(IsmProject, OccupiedCellsStopAMoveUnlessTheyAreTheGhosts)
{
    TIsmTestLevel t(IsmOpenRows(10, 6));
    TIsmPerson *p = t.Walker(0, QPoint(1, 2));
    TIsmPerson *other = t.Walker(1, QPoint(4, 2));
    ASSERT_TRUE(p && other);
    t.Level->Map().SetupPersonPatency(p, false);
    t.Level->Map().SetupPersonPatency(other, false);
    p->Track() = {QPoint(1, 2), QPoint(2, 2), QPoint(3, 2), QPoint(4, 2), QPoint(5, 2)};
    p->StepStatus().Init(5.0);
    EXPECT_EQ(t.Level->MovePerson(p), 2);
    EXPECT_EQ(p->CollisionWith(), other);
    TIsmPerson *blocker = nullptr;
    EXPECT_FALSE(t.Level->TryPersonPlace(p, QPoint(4, 2), blocker));
    EXPECT_EQ(blocker, other);

    p->SetGhostPerson(other);
    EXPECT_TRUE(t.Level->TryPersonPlace(p, QPoint(4, 2), blocker));
    EXPECT_EQ(t.Level->MovePerson(p), 2); // walks through its ghost
    EXPECT_EQ(p->CurrentPos(), QPoint(5, 2));
    EXPECT_EQ(p->CollisionWith(), nullptr);
    // Leaving the ghost's cells hands them back to the ghost.
    EXPECT_EQ(t.Level->PersonAtPoint(QPoint(4, 2)), other);
    EXPECT_EQ(t.Level->MovePerson(other), 0); // a ghost stands still
}

TEST(IsmProject, DensityBandAheadOfAPerson)
{
    TIsmTestLevel t(IsmOpenRows(70, 45));
    t.Level->SetStreamLength(50);
    t.Level->SetStreamWidth(20);
    TIsmPerson *p = t.Walker(0, QPoint(5, 20), 2);
    ASSERT_TRUE(p);
    p->Track() = {QPoint(5, 20), QPoint(6, 20)};
    auto band = [&] {
        std::set<std::pair<int, int>> cells;
        int visits = 0;
        t.Level->FillStreamPoints(p, [&](int x, int y, bool &) {
            cells.insert({x, y});
            ++visits;
        });
        return std::make_pair(cells, visits);
    };
    auto [cells, visits] = band();
    EXPECT_EQ(visits, 20 * 50); // rays from (6, 20) up to (6, 11), then (6, 21) down to (6, 30)
    EXPECT_TRUE(cells.count({6, 11}) && cells.count({6, 30}) && cells.count({55, 20}));
    EXPECT_FALSE(cells.count({6, 10}) || cells.count({6, 31}) || cells.count({56, 20}) ||
                 cells.count({5, 20}));

    // A wall cuts the rays it meets, and a ray that cannot start ends its side of the band.
    for (int y = 0; y < 45; ++y)
        t.Level->Map().SetZoneIndex(30, y, IsmZone::Wall);
    t.Level->Map().SetZoneIndex(6, 27, IsmZone::Wall);
    std::tie(cells, visits) = band();
    EXPECT_EQ(visits, 10 * 24 + 6 * 24);
    EXPECT_TRUE(cells.count({29, 26}) && !cells.count({6, 28}) && !cells.count({6, 27}));

    // Density: another person's projection once per person over the visited cells, not oneself.
    TIsmTestLevel d(IsmOpenRows(30, 12));
    TIsmPerson *a = d.Walker(0, QPoint(5, 5));
    TIsmPerson *b = d.Walker(1, QPoint(8, 5), 2);
    ASSERT_TRUE(a && b);
    d.Level->Map().SetupPersonPatency(a, false);
    d.Level->Map().SetupPersonPatency(b, false);
    a->Track() = {QPoint(5, 5), QPoint(6, 5)};
    EXPECT_DOUBLE_EQ(d.Level->CalcLocalDensity(a), 1.0 / 40); // 4 rays of 10 cells
    EXPECT_DOUBLE_EQ(a->Density(), 1.0 / 40);

    p->Track() = {p->CurrentPos()};
    EXPECT_THROW(t.Level->FillStreamPoints(p, [](int, int, bool &) {}), EQvError);
}

TEST(IsmProject, DirectionsAndKindsOfPath)
{
    const struct {
        QPoint next;
        TIsmDirection dir;
    } dirs[] = {{{5, 5}, TIsmDirection::drNone},    {{5, 3}, TIsmDirection::drUp},
                {{5, 9}, TIsmDirection::drDown},    {{1, 5}, TIsmDirection::drLeft},
                {{6, 5}, TIsmDirection::drRight},   {{4, 4}, TIsmDirection::drLeftUp},
                {{7, 1}, TIsmDirection::drRightUp}, {{6, 6}, TIsmDirection::drRightDown},
                {{4, 6}, TIsmDirection::drLeftDown}};
    for (const auto &c : dirs)
        EXPECT_EQ(TIsmProject::GetDirection(QPoint(5, 5), c.next), c.dir) << c.next.x() << "," << c.next.y();

    for (const bool up : {false, true}) {
        TIsmTestLevel t(
            QStringList{QStringLiteral("#######"), QStringLiteral("#.f3rDs"), QStringLiteral("#######")}, up);
        t.Level->StairList().AddStairProp(-1, true, true, 1.0); // ramp 1 flat
        const TIsmFloorType stair = up ? TIsmFloorType::ftStairUp : TIsmFloorType::ftStairDn;
        EXPECT_EQ(t.Level->FloorTypeOfCell(QPoint(1, 1)), TIsmFloorType::ftHoriz);
        EXPECT_EQ(t.Level->FloorTypeOfCell(QPoint(2, 1)), stair);
        EXPECT_EQ(t.Level->FloorTypeOfCell(QPoint(3, 1)), stair);
        EXPECT_EQ(t.Level->FloorTypeOfCell(QPoint(4, 1)), TIsmFloorType::ftHoriz);
        EXPECT_EQ(t.Level->FloorTypeOfCell(QPoint(5, 1)), TIsmFloorType::ftDoor);
    }
}

TEST(IsmProject, TwentyPersonsThroughAOneMetreDoor)
{
    // 10 cells per metre: a room of 5 x 5 m, a door of 1 m with approach strips of 2 m, persons of
    // 0.4 m and 0.1 m2.
    QStringList rows;
    rows << QString(77, QChar('#'));
    for (int y = 1; y <= 50; ++y)
        rows << QStringLiteral("#") + QString(50, QChar('a')) + (y >= 21 && y <= 30 ? "D" : "#") +
                    QString(25, QChar('s'));
    rows << QString(77, QChar('#'));
    TIsmTestLevel t(rows);
    t.Level->SetMeterCountOnCell(0.1);
    t.Level->SetStreamLength(50);
    t.Level->SetStreamWidth(20);
    TIsmDoor *door = t.Level->DoorList().Add(std::make_unique<TIsmDoor>(&t.Level->Map(), 1.0));
    door->SetZoneIndex1(RoomZone(0));
    door->SetZoneIndex2(SafeZone(0));
    for (int y = 21; y <= 30; ++y)
        for (int d = 1; d <= 20; ++d) {
            door->Points1() << QPoint(51 + d, y);
            door->Points2() << QPoint(51 - d, y);
        }
    int n = 0;
    for (int x = 5; x <= 45; x += 10)
        for (int y = 8; y <= 38; y += 10) {
            TIsmPerson *p = t.Walker(n++, QPoint(x, y), 4);
            ASSERT_TRUE(p);
            p->SetSquareProjCell(10);
        }
    ASSERT_EQ(n, 20);
    ASSERT_TRUE(t.Level->Calculate(-1));
    ASSERT_EQ(t.Exits.size(), 20u);
    int first = 1 << 30, last = 0;
    for (const TIsmExitRecord &e : t.Exits) {
        EXPECT_TRUE(e.InEnd);
        first = std::min(first, e.Step);
        last = std::max(last, e.Step);
    }
    // The door lets out one person of 0.1 m2 every 0.306 s: about 3.27 persons a second.
    const double rate = 19.0 / std::max(1, last - first);
    EXPECT_NEAR(rate, 3.27, 0.3) << first << " " << last;

    // A door without approach cells on the side in question counts as uncrowded.
    TIsmDoor bare(&t.Level->Map(), 1.0);
    bare.SetZoneIndex1(RoomZone(0));
    bare.SetZoneIndex2(SafeZone(0));
    TIsmPerson walker(0);
    walker.SetSquareProj(0.1);
    bare.InitQ();
    EXPECT_TRUE(bare.LetoutPerson(&walker, SafeZone(0)));
    EXPECT_NEAR(bare.Status().StepRemain, 1.0 - TIsmTableSpeed::TminValue(0, 0, 0.1, 1.0), 1e-12);
}

TEST(IsmProject, ClosingARoomKillsItsOccupantsAndReroutesOthers)
{
    TIsmTestLevel t(QStringList{
        QStringLiteral("##########"),
        QStringLiteral("#........s"),
        QStringLiteral("#........#"),
        QStringLiteral("#........#"),
        QStringLiteral("##########"),
    });
    t.Level->RoomList().Add(
        std::make_unique<TIsmRoom>(&t.Level->Map(), TIsmPolygon{{2, 1}, {7, 1}, {7, 2}, {2, 2}}, 10));
    TIsmPerson *inside = t.Walker(0, QPoint(4, 2));
    TIsmPerson *passer = t.Walker(1, QPoint(1, 1));
    ASSERT_TRUE(inside && passer);
    inside->StepStatus().SkipStep(20);
    passer->StepStatus().SkipStep(12);
    ASSERT_TRUE(t.Level->Calculate(-1)) << t.Log.join('\n').toStdString();
    const TIsmExitRecord *dead = t.ExitOf(0);
    const TIsmExitRecord *rerouted = t.ExitOf(1);
    ASSERT_TRUE(dead && rerouted);
    EXPECT_TRUE(dead->Dead);
    EXPECT_FALSE(dead->InEnd);
    ASSERT_GE(dead->Steps.size(), 11u); // steps 0..9, then the death
    EXPECT_EQ(dead->Steps[10], -1);
    EXPECT_EQ(std::count(dead->Steps.begin(), dead->Steps.end(), -1), 1);
    EXPECT_TRUE(rerouted->InEnd);
    EXPECT_EQ(IsmFirstMoveStep(*rerouted), 12);
    for (const THPoint &pt : rerouted->Points)
        EXPECT_TRUE(pt.Y == 3 || pt.X < 2 || pt.X > 7) << pt.X << "," << pt.Y;
    EXPECT_TRUE(t.Level->Map().IsImpass(4, 1));

    // Somebody the closed room cuts off waits where it is and ends the run stopped.
    TIsmTestLevel cut(
        QStringList{QStringLiteral("#######"), QStringLiteral("#.....s"), QStringLiteral("#######")});
    cut.Level->RoomList().Add(
        std::make_unique<TIsmRoom>(&cut.Level->Map(), TIsmPolygon{{2, 1}, {4, 1}, {4, 1}, {2, 1}}, 2));
    TIsmPerson *stuck = cut.Walker(0, QPoint(1, 1));
    ASSERT_TRUE(stuck);
    stuck->StepStatus().SkipStep(5);
    ASSERT_TRUE(cut.Level->Calculate(-1));
    ASSERT_EQ(cut.Exits.size(), 1u);
    EXPECT_FALSE(cut.Exits[0].InEnd);
    EXPECT_FALSE(cut.Exits[0].Dead);
    EXPECT_EQ(cut.CountLog("Расчет пути для человека Ч0 (1 - 1) - Путь не найден!"), 1);
    // Its level's run ends with it still there: not a finished run.
    EXPECT_EQ(cut.CountLog("Расчет не завершен: на уровне осталось человек: 1"), 1);
    EXPECT_EQ(cut.CountLog("Расчет завершен"), 0);
}

TEST(IsmProject, FaceToFaceInAOneSquareCorridor)
{
    TIsmTestLevel t(QStringList{
        QStringLiteral("##############"),
        QStringLiteral("s............s"),
        QStringLiteral("##############"),
    });
    t.Level->Map().SetZoneIndex(13, 1, SafeZone(1));
    t.FillEndPoints();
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
    ASSERT_TRUE(walker(0, QPoint(2, 1), SafeZone(1)));
    ASSERT_TRUE(walker(1, QPoint(11, 1), SafeZone(0)));
    ASSERT_TRUE(t.Level->Calculate(-1));
    EXPECT_EQ(t.CountLog("Начало коллизии: "), 1) << t.Log.join('\n').toStdString();
    EXPECT_EQ(t.CountLog("Конец коллизии"), 1);
    const qsizetype start = t.Log.indexOf(QRegularExpression("^Начало коллизии: Ч\\d\\(!\\) - Ч\\d$"));
    ASSERT_GE(start, 0);
    EXPECT_LT(start, t.Log.indexOf(QRegularExpression("^Конец коллизии.*")));
    ASSERT_EQ(t.Exits.size(), 2u);
    EXPECT_TRUE(t.Exits[0].InEnd && t.Exits[1].InEnd);
    EXPECT_EQ(t.ExitOf(0)->Points.last().X, 13);
    EXPECT_EQ(t.ExitOf(1)->Points.last().X, 0);
}

TEST(IsmProject, LeavingOverAFlightIntoTheNextLevel)
{
    const QStringList rows{
        QStringLiteral("#########"),
        QStringLiteral("#eeeee3ff"),
        QStringLiteral("#eeeee3ff"),
        QStringLiteral("#########"),
    };
    TIsmTestLevel upper(rows, false, 1);
    QStringList lowerRows = rows;
    lowerRows[1][0] = QChar('s');
    for (int y = 1; y <= 2; ++y)
        for (int x = 6; x <= 8; ++x)
            lowerRows[y][x] = QChar('e');
    TIsmTestLevel lower(lowerRows);
    upper.Level->OnPersonExit = [&](TIsmProject *ASender, TIsmPerson *APerson, bool AVirtual) {
        TIsmExitRecord record;
        record.XqIndex = APerson->XqIndex();
        record.Step = ASender->StepIndex();
        record.Virtual = AVirtual;
        record.InEnd = APerson->InEnd();
        upper.Exits.push_back(std::move(record));
        if (AVirtual) {
            ASSERT_TRUE(lower.Level->AddPersonFrom(ASender, APerson));
        }
    };
    ASSERT_TRUE(upper.Walker(0, QPoint(1, 1)));
    // Somebody who needs a ramp finds no way out over a flight and is not taken in.
    EXPECT_EQ(upper.Walker(1, QPoint(1, 2), 1, TIsmTableSpeed::RampGroup), nullptr);
    ASSERT_TRUE(upper.Level->Calculate(-1)) << upper.Log.join('\n').toStdString();
    ASSERT_EQ(upper.Exits.size(), 1u);
    EXPECT_TRUE(upper.Exits[0].Virtual && upper.Exits[0].InEnd);
    EXPECT_EQ(upper.CountLog("Человек вышел с этажа"), 1);
    ASSERT_EQ(lower.Level->PersonList().Count(), 1);
    EXPECT_EQ(lower.Level->PersonList()[0]->CurrentPos(), QPoint(7, 1));
    EXPECT_EQ(lower.Level->PersonList()[0]->Name(), QStringLiteral("Ч0"));
    ASSERT_TRUE(lower.Level->Calculate(-1));
    ASSERT_EQ(lower.Exits.size(), 1u);
    EXPECT_TRUE(lower.Exits[0].InEnd && !lower.Exits[0].Virtual);
    EXPECT_EQ(lower.Exits[0].Points.last().X, 0);
}

TEST(IsmProject, ThreadCountDoesNotChangeTheRun)
{
    auto run = [](int AThreads) {
        QStringList rows = IsmOpenRows(40, 24);
        for (int y = 0; y < 24; ++y)
            rows[y][39] = QChar('s');
        for (int y = 2; y < 22; ++y)
            if (y < 10 || y > 13)
                rows[y][30] = QChar('#');
        TIsmTestLevel t(rows);
        t.Level->SetThreadCount(AThreads);
        int n = 0;
        for (int x = 1; x < 28; x += 3)
            for (int y = 1; y < 23; y += 3, ++n)
                EXPECT_TRUE(t.Walker(n, QPoint(x, y), 1, n % 3));
        EXPECT_TRUE(t.Level->Calculate(-1));
        std::vector<std::pair<std::vector<int>, std::vector<QPoint>>> runs(static_cast<std::size_t>(n));
        for (const TIsmExitRecord &e : t.Exits) {
            std::vector<QPoint> pts;
            for (const THPoint &p : e.Points)
                pts.push_back(QPoint(p.X, p.Y));
            runs[std::size_t(e.XqIndex)] = {e.Steps, pts};
            EXPECT_TRUE(e.InEnd);
        }
        return std::make_pair(runs, t.Log);
    };
    const auto one = run(1);
    const auto eight = run(8);
    EXPECT_EQ(one.first, eight.first);
    EXPECT_EQ(one.second, eight.second);
}

TEST(IsmProject, ALogSinkStopsTheRun)
{
    TIsmTestLevel t(IsmCorridorRows);
    ASSERT_TRUE(t.Walker(0, QPoint(1, 1)));
    ASSERT_TRUE(t.Walker(1, QPoint(2, 1)));
    int iterations = 0;
    t.Level->OnLog = [&](TIsmProject *, const QString &AText, int, bool &AStop) {
        t.Log << AText;
        if (AText == QStringLiteral("Новая итерация") && ++iterations == 2)
            AStop = true;
    };
    EXPECT_FALSE(t.Level->Calculate(-1));
    EXPECT_TRUE(t.Level->NeedStop());
    EXPECT_EQ(t.CountLog("Расчет завершен"), 0);
    ASSERT_EQ(t.Exits.size(), 2u); // handed over where they stand
    EXPECT_FALSE(t.Exits[0].InEnd || t.Exits[1].InEnd);
    EXPECT_FALSE(t.Level->Calculate(-1)); // a stopped level stays stopped
}

TEST(IsmProject, TheRunControlStopsTheRunAsTheLogSinkDoes)
{
    // Stopped at the second step by the log sink, by the run's control from the log event, and
    // by the control from another thread while the step starts: the same persons handed over at
    // the same cells, and the control saw every step start.
    enum TWay { wySink, wyControl, wyOtherThread };
    std::vector<std::pair<int, QPoint>> handed[3];
    for (const TWay way : {wySink, wyControl, wyOtherThread}) {
        SCOPED_TRACE(int(way));
        TRunControl control;
        TIsmTestLevel t(IsmCorridorRows);
        ASSERT_TRUE(t.Walker(0, QPoint(1, 1)));
        ASSERT_TRUE(t.Walker(1, QPoint(2, 1)));
        if (way != wySink)
            t.Level->SetRunControl(&control);
        std::vector<int> steps;
        t.Level->OnLog = [&](TIsmProject *, const QString &AText, int, bool &AStop) {
            t.Log << AText;
            if (AText != QStringLiteral("Новая итерация"))
                return;
            steps.push_back(control.Progress().Iteration);
            if (steps.size() < 2)
                return;
            if (way == wySink)
                AStop = true;
            else if (way == wyControl)
                control.Stop();
            else
                std::thread([&] { control.Stop(); }).join();
        };
        EXPECT_FALSE(t.Level->Calculate(-1));
        EXPECT_TRUE(t.Level->NeedStop());
        EXPECT_EQ(t.CountLog("Расчет завершен"), 0);
        for (const TIsmExitRecord &e : t.Exits) {
            EXPECT_FALSE(e.InEnd);
            handed[way].emplace_back(e.XqIndex, QPoint(e.Points.last().X, e.Points.last().Y));
        }
        EXPECT_EQ(handed[way].size(), 2u);
        if (way != wySink) {
            EXPECT_EQ(steps, (std::vector<int>{0, 1}));
            EXPECT_EQ(control.Progress().ModelTimeSeconds, 1);
        }
        EXPECT_FALSE(t.Level->Calculate(-1)); // a stopped level stays stopped
    }
    EXPECT_EQ(handed[wyControl], handed[wySink]);
    EXPECT_EQ(handed[wyOtherThread], handed[wySink]);

    // The list's control reaches the levels added before and after it was set.
    TRunControl control;
    TIsmProjectList list;
    list.Add(std::make_unique<TIsmProject>(1, 0, false));
    list.SetRunControl(&control);
    list.Add(std::make_unique<TIsmProject>(2, 0, false));
    EXPECT_EQ(list[0]->RunControl(), &control);
    EXPECT_EQ(list[1]->RunControl(), &control);
}

TEST(IsmProject, PlacementConflictFailsThePreparation)
{
    TIsmTestLevel t(IsmCorridorRows);
    ASSERT_TRUE(t.Walker(0, QPoint(3, 1)));
    ASSERT_TRUE(t.Walker(1, QPoint(3, 1)));
    EXPECT_FALSE(t.Level->Calculate(-1));
    EXPECT_EQ(t.CountLog("Невозможно разместить человека Ч1. Конфликт с человеком: Ч0"), 1);

    // No end cell reachable: the track search fails and so does the level.
    TIsmTestLevel walled(
        QStringList{QStringLiteral("#####"), QStringLiteral("#..#s"), QStringLiteral("#####")});
    ASSERT_TRUE(walled.Walker(0, QPoint(1, 1)));
    EXPECT_FALSE(walled.Level->Calculate(-1));
    EXPECT_EQ(walled.CountLog("Расчет пути для человека Ч0 (1 - 1) - Путь не найден!"), 1);
}

TEST(IsmProjectList, LevelsChainAndRunFromTheTop)
{
    TIsmProjectList list;
    QStringList removed;
    list.OnLog = [&](TIsmProject *ASender, const QString &AText, int, bool &) {
        if (AText == QStringLiteral("Удаление этажа из расчета"))
            removed << QStringLiteral("%1.%2").arg(ASender->Floor()).arg(ASender->Level());
    };
    auto add = [&](int AFloor, int ALevel, bool AUp) {
        auto level = std::make_unique<TIsmProject>(AFloor, ALevel, AUp);
        TIsmProject *p = level.get();
        list.Add(std::move(level));
        return p;
    };
    TIsmProject *basement = add(0, 0, true);
    TIsmProject *ground = add(1, 0, false);
    TIsmProject *f1stairs = add(1, 1, false);
    TIsmProject *top = add(2, 0, false);
    // The basement leads up to the ground level, the floors above down to it.
    EXPECT_EQ(basement->NextLevel(), ground);
    EXPECT_EQ(ground->NextLevel(), nullptr);
    EXPECT_EQ(f1stairs->NextLevel(), ground);
    EXPECT_EQ(top->NextLevel(), f1stairs);
    ASSERT_TRUE(list.Calculate());
    // The ground level waits for the levels below it.
    EXPECT_EQ(removed, QStringList({"2.0", "1.1", "0.0", "1.0"}));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Calculate());

    TIsmProjectList wrong;
    wrong.Add(std::make_unique<TIsmProject>(0, 0, false));
    try {
        wrong.Add(std::make_unique<TIsmProject>(1, 0, true));
        FAIL();
    } catch (const EQvAssertion &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Неверный порядок в списке уровней ISM"));
    }
}
