// What the step loop's detours stand on: the fresh patency of a copied window, which must agree
// with the level's own below the square size, and the change marks that tell a stale detour.
#include "IsmTestLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>

TEST(IsmProjectDetour, WindowPatencyMatchesTheWholeGridBelowTheSquareSize)
{
    // Walls and persons at random; the window's values must equal those of the whole grid worked
    // out fresh wherever either is below the cap.
    std::mt19937 rng(7);
    QStringList rows;
    for (int y = 0; y < 30; ++y) {
        QString row;
        for (int x = 0; x < 40; ++x)
            row += std::uniform_int_distribution<int>(0, 12)(rng) == 0 ? QChar('#') : QChar('.');
        row[39] = QChar('s'); // somewhere to go, or nobody is taken in
        rows << row;
    }
    TIsmTestLevel t(rows);
    TIsmMap &map = t.Level->Map();
    std::vector<TIsmPerson *> persons;
    for (int i = 0; i < 25; ++i) {
        // One draw a statement, y first (the persons these tests were written with): the order in
        // which a call's arguments are evaluated is the compiler's choice.
        const int y = std::uniform_int_distribution<int>(0, 27)(rng);
        const int x = std::uniform_int_distribution<int>(0, 37)(rng);
        const QPoint at(x, y);
        if (map.IsImpass(at.x(), at.y()) || map.PersonAtPoint(at))
            continue;
        if (TIsmPerson *p = t.Walker(i, at)) {
            map.SetupPersonPatency(p, false);
            persons.push_back(p);
        }
    }
    ASSERT_FALSE(persons.empty());
    TIsmPerson *self = persons.front();
    const int cap = 3;
    const TIsmRect window{5, 4, 24, 19};
    TIsmMap local(0, 0);
    map.CopyPatencyWindow(window, self->Bounds(), nullptr, cap, local);
    ASSERT_EQ(local.Width(), 20);
    ASSERT_EQ(local.Height(), 16);

    // The reference: the same grid with the person's own square left, worked out over all of it.
    auto whole = IsmMapFromText(rows);
    whole->CalcClearance(true);
    for (TIsmPerson *p : persons)
        if (p != self)
            whole->SetupPersonPatency(p, false);
    whole->CalcPatencyClearance(TIsmRect{0, 0, 39, 29});
    for (int x = window.Left; x <= window.Right; ++x)
        for (int y = window.Top; y <= window.Bottom; ++y) {
            EXPECT_EQ(local.Clearance(x - window.Left, y - window.Top), map.Clearance(x, y));
            EXPECT_EQ(local.ZoneIndex(x - window.Left, y - window.Top), map.ZoneIndex(x, y));
            if (map.Clearance(x, y) == 0)
                continue; // never entered, whatever its patency
            const int got = local.PatencyClearance(x - window.Left, y - window.Top);
            const int want = whole->PatencyClearance(x, y);
            if (want < cap || got < cap) {
                EXPECT_EQ(got, want) << x << "," << y;
            }
        }
    // The level itself is left as it was.
    EXPECT_EQ(map.PersonAtPoint(self->CurrentPos()), self);
    EXPECT_EQ(map.PatencyClearance(self->CurrentPos().x(), self->CurrentPos().y()), 0);

    // A square held by a ghost stays taken even where it is the person's own.
    TIsmMap withGhost(0, 0);
    const TIsmRect ghost = self->Bounds();
    map.CopyPatencyWindow(window, self->Bounds(), &ghost, cap, withGhost);
    EXPECT_EQ(
        withGhost.PatencyClearance(self->CurrentPos().x() - window.Left, self->CurrentPos().y() - window.Top),
        0);

    // A copy asked to stop gives up and says so; one not asked finishes.
    std::atomic<bool> stop{true};
    TIsmMap stopped(0, 0);
    EXPECT_FALSE(map.CopyPatencyWindow(window, self->Bounds(), nullptr, cap, stopped, &stop));
    stop = false;
    EXPECT_TRUE(map.CopyPatencyWindow(window, self->Bounds(), nullptr, cap, stopped, &stop));
    EXPECT_EQ(stopped.Width(), local.Width());
}

TEST(IsmProjectDetour, ChangeMarksTellWhereSomebodyCameOrWent)
{
    QStringList rows(20, QString(40, QChar('.')));
    for (QString &row : rows)
        row[39] = QChar('s');
    TIsmTestLevel t(rows);
    TIsmMap &map = t.Level->Map();
    TIsmPerson *p = t.Walker(0, QPoint(10, 10));
    ASSERT_TRUE(p);
    // Off: every rectangle counts as changed.
    EXPECT_GT(map.LastChange(TIsmRect{0, 0, 3, 3}), map.ChangeMark());

    map.EnableChangeMarks();
    const std::uint64_t start = map.ChangeMark();
    EXPECT_LE(map.LastChange(TIsmRect{0, 0, 39, 19}), start);
    map.SetupPersonPatency(p, false);
    EXPECT_GT(map.ChangeMark(), start);
    EXPECT_GT(map.LastChange(TIsmRect{14, 12, 14, 12}), start);
    // Blocks of 8 cells: a rectangle two blocks away saw nothing.
    EXPECT_LE(map.LastChange(TIsmRect{24, 0, 39, 7}), start);
    const std::uint64_t placed = map.ChangeMark();
    p->SetCurrentPos(QPoint(30, 2));
    map.SetupPersonPatency(p, false);
    EXPECT_LE(map.LastChange(TIsmRect{8, 8, 15, 15}), placed);
    EXPECT_GT(map.LastChange(TIsmRect{28, 0, 35, 5}), placed);
    // A new clearance changes everything.
    map.CalcClearance(false);
    EXPECT_GT(map.LastChange(TIsmRect{0, 16, 3, 19}), placed);
}

TEST(IsmProjectDetour, VisitingOnlyThoseAVisitCanChangeKeepsTheRun)
{
    // Two crowds crossing through one gap in a wall: queues, detours, persons walking through
    // each other and leaving. The step loop that visits only the persons whose surroundings or
    // state changed must move everybody exactly as the one that visits everybody every pass.
    auto run = [](bool AEveryone, int AThreads, bool ACorridor) {
        QStringList rows;
        if (ACorridor) {
            // Face to face in a corridor one square wide, three from each end.
            TIsmTestLevel t(QStringList{
                QStringLiteral("##############################"),
                QStringLiteral("s............................s"),
                QStringLiteral("##############################"),
            });
            t.Level->Map().SetZoneIndex(29, 1, SafeZone(1));
            t.FillEndPoints();
            t.Level->SetVisitEveryone(AEveryone);
            t.Level->SetThreadCount(AThreads);
            for (int k = 0; k < 6; ++k) {
                auto p = std::make_unique<TIsmPerson>(k);
                p->SetName(QStringLiteral("Ч%1").arg(k));
                p->SetCurrentPos(QPoint(k < 3 ? 2 + k * 3 : 14 + k * 3, 1));
                p->SetSize(1);
                p->SetSquareProj(0.1);
                p->SetSquareProjCell(1);
                p->SetSafeZoneIndex(std::int16_t(k < 3 ? SafeZone(1) : SafeZone(0)));
                EXPECT_TRUE(t.Level->AddPerson(std::move(p)));
            }
            EXPECT_TRUE(t.Level->Calculate(-1));
            return std::make_pair(t.Exits, t.Log);
        }
        for (int y = 0; y < 20; ++y) {
            rows << QString(40, QChar('.'));
            rows[y][0] = QChar('s');
            rows[y][39] = QChar('s');
            if (y < 8 || y > 11)
                rows[y][20] = QChar('#');
        }
        TIsmTestLevel t(rows);
        for (int y = 0; y < 20; ++y)
            t.Level->Map().SetZoneIndex(39, y, SafeZone(1));
        t.FillEndPoints();
        t.Level->SetVisitEveryone(AEveryone);
        t.Level->SetThreadCount(AThreads);
        std::mt19937 rng(11);
        int n = 0;
        for (int k = 0; k < 400 && n < 30; ++k) {
            const int y = std::uniform_int_distribution<int>(1, 18)(rng);
            const int x = std::uniform_int_distribution<int>(2, 37)(rng);
            const QPoint at(x, y);
            const int size = 1 + k % 2;
            bool free = at.x() + size < 20 || at.x() > 20;
            for (int dx = 0; dx < size && free; ++dx)
                for (int dy = 0; dy < size && free; ++dy)
                    free = !t.Level->Map().PersonAtPoint(at + QPoint(dx, dy)) &&
                           !t.Level->Map().IsImpass(at.x() + dx, at.y() + dy);
            if (!free)
                continue;
            auto p = std::make_unique<TIsmPerson>(n);
            p->SetName(QStringLiteral("Ч%1").arg(n));
            p->SetCurrentPos(at);
            p->SetSize(size);
            p->SetSquareProj(0.1);
            p->SetSquareProjCell(std::uint16_t(size * size));
            p->SetSafeZoneIndex(std::int16_t(at.x() < 20 ? SafeZone(1) : SafeZone(0)));
            if (TIsmPerson *in = t.Level->AddPerson(std::move(p))) {
                t.Level->Map().SetupPersonPatency(in, false);
                ++n;
            }
        }
        for (int i = 0; i < t.Level->PersonList().Count(); ++i)
            t.Level->Map().SetupPersonPatency(t.Level->PersonList()[i], true);
        t.Level->OnLog = [&](TIsmProject *ASender, const QString &AText, int, bool &AStop) {
            t.Log << AText;
            if (ASender->StepIndex() > 2000)
                AStop = true;
        };
        EXPECT_TRUE(t.Level->Calculate(-1));
        return std::make_pair(t.Exits, t.Log);
    };
    for (const bool corridor : {false, true}) {
        const auto everyone = run(true, 1, corridor);
        EXPECT_GT(everyone.first.size(), corridor ? 5u : 25u);
        // The crossing has to bring out what the bookkeeping is about.
        if (!corridor) {
            EXPECT_GT(everyone.second.count(QStringLiteral("Поиск нового пути для человека")), 50);
        }
        EXPECT_GT(
            std::count_if(everyone.second.begin(), everyone.second.end(),
                          [](const QString &l) { return l.startsWith(QStringLiteral("Начало коллизии")); }),
            0);
        for (const int threads : {1, 4}) {
            const auto some = run(false, threads, corridor);
            ASSERT_EQ(some.first.size(), everyone.first.size()) << threads;
            for (std::size_t i = 0; i < some.first.size(); ++i) {
                EXPECT_EQ(some.first[i].XqIndex, everyone.first[i].XqIndex) << i;
                EXPECT_EQ(some.first[i].Steps, everyone.first[i].Steps) << i;
                EXPECT_EQ(some.first[i].PointIndexes, everyone.first[i].PointIndexes) << i;
                EXPECT_EQ(some.first[i].InEnd, everyone.first[i].InEnd) << i;
            }
            EXPECT_EQ(some.second, everyone.second) << threads;
        }
    }
}
