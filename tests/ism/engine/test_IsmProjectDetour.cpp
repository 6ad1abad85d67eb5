// What the step loop's detours stand on: the fresh patency of a copied window, which must agree
// with the level's own below the square size, and the change marks that tell a stale detour.
#include "IsmTestLevel.h"

#include <gtest/gtest.h>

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
        const QPoint at(std::uniform_int_distribution<int>(0, 37)(rng),
                        std::uniform_int_distribution<int>(0, 27)(rng));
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
