/*
 * Checks the persons of the evacuation model and the objects around them: step histories,
 * inspectors, safe areas, groups, distance marks, options and the graphic constructor. Several
 * person tests start from one shared teleport history, whose point times, floors, densities and
 * lost times are the source of the numbers expected later. A history grows in order: points first,
 * then the item that closes the step at the last point. Changing the shared history therefore
 * shifts expected values in several tests at once. The list tests hand objects over to a list and
 * go on working through the raw pointer that Add returns.
 */
#include "plan/u_XqIsmClasses.h"

#include "PlanTestUtils.h"
#include "base/FloatUtils.h"
#include "base/misc_Geometry.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

// A person walking on floor 0 for two steps, teleporting to floor 1 at the end of step 1 and
// walking there for two more steps, then one point beyond the last step.
//   point  0 (0,0)   t 0      item 0 floor 0
//   point  1 (10,0)  t 0.5    item 1 floor 0, density 0.5, teleport at point 1
//   point  2 (50,50) t 1.3    item 2 floor 1, density 0.7
//   point  3 (60,50) t 2.5    item 3 floor 1, density 0.2
//   point  4 (70,50) t 3.2    (no item)
void FillTeleportHistory(TXqPerson &person)
{
    // The first point after an item gets the time (items so far - 1) + its own offset - the time
    // left over by the last item. Point 2 comes after two items, so it gets (2 - 1) + 0.3 - 0 =
    // 1.3, and point 4 comes after four, so it gets (4 - 1) + 0.2 - 0 = 3.2. The history must be
    // empty on entry, or the indexes listed above no longer hold.
    TXqHistoryList &h = person.History();
    h.AddPoint(QPoint(0, 0), 7, false); // the first point is always at 0
    h.AddHistory(0, 0, 0, 0, 0, false, false, nullptr);
    h.AddPoint(QPoint(10, 0), 0.5, false);
    h.AddHistory(0, 0, 0.5, 0, 0.25, false, false, nullptr);
    h.AddPoint(QPoint(10, 0), 0, true); // same place: only marks the teleport
    h.AddPoint(QPoint(50, 50), 0.3, false);
    h.AddHistory(1, 0, 0.7, 0, 0.5, false, false, nullptr);
    h.AddPoint(QPoint(60, 50), 0.5, false);
    h.AddHistory(1, 0, 0.2, 0, 0, true, false, nullptr);
    h.AddPoint(QPoint(70, 50), 0.2, false);
}

// The two points form a line, which is what the crossing tests need from an inspector. The caller
// owns the result and must keep it alive while the raw pointer is in use.
std::unique_ptr<TXqInspector> MakeInspector(int floor, QPoint a, QPoint b)
{
    auto inspector = std::make_unique<TXqInspector>(floor);
    inspector->Bounds = QPolygon{a, b};
    return inspector;
}

// Runs f and returns the text of the EQvAssertion it raises, or an empty string when it raises
// nothing. Other kinds of exception are not caught here, so they fail the test instead of looking
// like a missing assertion.
template <typename F> QString PersonAssertionText(F &&f)
{
    try {
        f();
    } catch (const EQvAssertion &e) {
        return e.text();
    }
    return QString();
}

} // namespace

// Builds a history of two items by hand so that both timing rules appear: the first point after an
// item counts from the step number less the leftover time, and a further point in the same step
// counts from the previous point.
TEST(TXqHistoryList, PointTimesFollowTheSteps)
{
    TXqHistoryList h;
    h.AddPoint(QPoint(0, 0), 5, false);
    h.AddHistory(0, 0, 0, 0, 0, false, false, nullptr);
    h.AddPoint(QPoint(10, 0), 0.4, false);                // first of step 1: (1 - 1) + 0.4 - 0
    h.AddPoint(QPoint(20, 0), 0.4, false);                // next: previous + 0.4
    h.AddHistory(0, 0, 0, 0.2, 0, false, false, nullptr); // 0.2 s left over
    h.AddPoint(QPoint(30, 0), 0.5, false);                // first of step 2: (2 - 1) + 0.5 - 0.2
    h.AddPoint(QPoint(30, 0), 9, false);                  // same place: nothing

    ASSERT_EQ(h.Points().size(), 4);
    const double expected[] = {0, 0.4, 0.8, 1.3};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(h.Points()[i].T, expected[i], 1e-12) << i;
    // Item 1 was added after points 0, 1 and 2, so it refers to point 2, the last one at that
    // moment; the point added later belongs to the next step. No teleport was marked, hence -1.
    EXPECT_EQ(h[1].PointIndex, 2);
    EXPECT_EQ(h[1].TeleportPointIndex, -1);

    QPoint next;
    // The position after item 1 is point 2 + 1 = 3, which exists although no item closes it yet.
    // Index 2 is past the two items, so that call returns false.
    EXPECT_TRUE(h.NextPos(1, next));
    EXPECT_EQ(next, QPoint(30, 0));
    EXPECT_FALSE(h.NextPos(2, next));
    EXPECT_EQ(h.PosByIndex(0), QPoint(0, 0));
    EXPECT_EQ(h.PosByIndex(5), QPoint(30, 0)) << "beyond the items: the last point";
}

TEST(TXqHistoryList, TeleportMarksTheLastPointAndCutsTheRanges)
{
    TXqPerson person;
    FillTeleportHistory(person);
    const TXqHistoryList &h = person.History();
    // The teleport call adds no point: it records the current last point in the last item, so six
    // AddPoint calls leave five points.
    ASSERT_EQ(h.Points().size(), 5);
    EXPECT_EQ(h[1].TeleportPointIndex, 1);
    EXPECT_NEAR(h.Points()[2].T, 1.3, 1e-12);
    EXPECT_NEAR(h.Points()[3].T, 2.5, 1e-12);
    EXPECT_NEAR(h.Points()[4].T, 3.2, 1e-12);

    // The range after a teleport starts at the teleport point itself and runs on to the last point.
    EXPECT_EQ(h.FloorPathFloatPointArray(1),
              (QList<QPointF>{QPointF(10, 0), QPointF(50, 50), QPointF(60, 50), QPointF(70, 50)}));

    EXPECT_EQ(h.TeleportIndex(1, 0, true), 1);
    EXPECT_EQ(h.TeleportIndex(0, 0, true), -1) << "the first item is not below the target";
    EXPECT_EQ(h.TeleportIndex(0, 0, false), -1);
}

// The order of the checks matters: the history is still empty for the first two, then it gets one
// point but no item. A refused call must leave the history as it was.
TEST(TXqHistoryList, MisuseRaisesItsAssertions)
{
    TXqHistoryList h;
    EXPECT_EQ(PersonAssertionText([&] { h.AddHistory(0, 0, 0, 0, 0, false, false, nullptr); }),
              QStringLiteral("Путь пуст"));
    EXPECT_EQ(PersonAssertionText([&] { h.ItemByIndex(0); }), QStringLiteral("История пуста"));
    h.AddPoint(QPoint(1, 1), 0, false);
    EXPECT_EQ(PersonAssertionText([&] { h.PosByIndex(-1); }), QStringLiteral("Индекс вне диапазона"));
    EXPECT_FALSE(PersonAssertionText([&] { h.AddPoint(QPoint(2, 2), 1, true); }).isEmpty())
        << "a teleport needs an item to mark";
    EXPECT_EQ(h.Points().size(), 1) << "the refused call added nothing";
}

TEST(TXqPerson, PosAtFindsThePointOfATimeOnAFloor)
{
    TXqPerson person;
    EXPECT_EQ(person.PosAt(0, 0), -1) << "empty history";
    FillTeleportHistory(person);
    struct Case {
        int Floor;
        double T;
        int Expected;
    };
    // The result is the last point whose time is not later than T, provided the person is on the
    // asked floor then. T 2.0 lies between point 2 (1.3) and point 3 (2.5), so 2 is returned; at
    // 0.9 the person still stands on floor 0, so floor 1 gives -1. A time beyond the last point,
    // 3.2, gives -1 as well.
    const Case cases[] = {
        {0, 0, 0},          {0, 0.4, 0}, {0, 0.5, 1}, {0, 0.9, 1}, {1, 0.9, -1}, // still on floor 0
        {1, 1.5, 2},                                  // after the teleport: item 2 on floor 1 decides
        {0, 1.5, -1},       {1, 2.5, 3}, {1, 3.2, 4}, // the last point's time itself
        {1, 3.2000001, -1}, {1, 2.0, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(person.PosAt(c.Floor, c.T), c.Expected) << c.Floor << " @ " << c.T;
}

TEST(TXqPerson, CrossingOfInspectorsAndCrowding)
{
    TXqPerson person;
    FillTeleportHistory(person);
    struct Case {
        int Floor;
        QPoint A, B;
        int Point;
        double Crowding;
    };
    // Point is the end of the path segment that crosses the line: x = 55 lies between point 2 at x
    // = 50 and point 3 at x = 60, so 3 is expected. Crowding counts the dense items on the way to
    // the crossing; the densities 0.5 and 0.7 count, 0.2 does not. A line that is not crossed on
    // its floor gives -1 and 0.
    const Case cases[] = {
        {0, QPoint(5, -5), QPoint(5, 5), 1, 1},     // first segment on floor 0; item 1 has 0.5
        {1, QPoint(55, 40), QPoint(55, 60), 3, 2},  // floor 1, point 3: items 1 and 2 crowded
        {1, QPoint(65, 40), QPoint(65, 60), 4, 2},  // after the last step
        {0, QPoint(55, 40), QPoint(55, 60), -1, 0}, // wrong floor
        {1, QPoint(200, 0), QPoint(200, 10), -1, 0},
    };
    for (const Case &c : cases) {
        const auto inspector = MakeInspector(c.Floor, c.A, c.B);
        EXPECT_EQ(person.HistoryPointIndexBySec(inspector.get()), c.Point) << c.A.x();
        EXPECT_DOUBLE_EQ(person.CrowdingBySec(inspector.get(), -1), c.Crowding) << c.A.x();
    }

    // A door is accepted like an inspector. Its outline of four points is crossed by the same walk
    // from x = 50 to x = 60, so the point is again 3.
    TGraphicDoor door;
    door.SetFloor(1);
    door.Bounds = QPolygon{QPoint(55, 40), QPoint(55, 60), QPoint(57, 60), QPoint(57, 40)};
    EXPECT_EQ(person.HistoryPointIndexBySec(&door), 3);

    // These are the same two points as in the second case, but held by a safe area: the kind of
    // object is checked, and this one raises an assertion instead of returning -1.
    TSafeArea notAnInspector;
    notAnInspector.Bounds = QPolygon{QPoint(55, 40), QPoint(55, 60)};
    EXPECT_EQ(PersonAssertionText([&] { person.HistoryPointIndexBySec(&notAnInspector); }),
              QStringLiteral("Assertion failure"));

    // The fifth argument of AddHistory is the time lost in the step; the shared history holds 0.25
    // and 0.5 besides zeros, which add up to 0.75.
    EXPECT_DOUBLE_EQ(person.TotalLostTime(), 0.75);
}

// Size is the square root of twice the projection, rounded to three decimals: 0.1 gives sqrt(0.2)
// = 0.447 and 0.96 gives sqrt(1.92) = 1.386. The comparisons allow just a few last bits, so the
// rounding is part of what is tested.
TEST(TXqPerson, SizeIsTheSideOfTheProjectionSquare)
{
    TXqPerson person;
    EXPECT_DOUBLE_EQ(person.SquareProj(), 0.1);
    EXPECT_DOUBLE_EQ(person.Size(), 0.447);
    EXPECT_EQ(person.State(), psMoving);
    struct Case {
        double Square, Size;
    };
    for (const Case c :
         {Case{0.5, 1.0}, Case{0.2, 0.632}, Case{0.96, 1.386}, Case{0.03, 0.245}, Case{0, 0}}) {
        person.SetSquareProj(c.Square);
        EXPECT_DOUBLE_EQ(person.Size(), c.Size) << c.Square;
    }
    // The property copy goes through the same store.
    TXqPerson other;
    // The loop above left person with a projection of 0, so a size of 1.0 can only come from the
    // copied 0.5.
    other.SetSquareProj(0.5);
    person.DoAssignProp(QStringLiteral("SQUAREPROJ"), &other);
    EXPECT_DOUBLE_EQ(person.Size(), 1.0);
}

TEST(TXqPerson, MobilityGroupTables)
{
    struct Case {
        int Group;
        bool Known;
        double Square;
        const char16_t *Short;
    };
    // Groups 0, 1, 9 and 10 have a name but no projection of their own, while -1 and 11 lie
    // outside the table and give an empty name.
    const Case cases[] = {
        {-1, false, 0, u""},       {0, false, 0, u"Нет"},     {1, false, 0, u"М1"},
        {2, true, 0.2, u"М2"},     {3, true, 0.3, u"М3"},     {4, true, 0.96, u"М4"},
        {5, true, 0.03, u"Дети1"}, {6, true, 0.15, u"Дети2"}, {7, true, 0.2, u"Стац"},
        {8, true, 0.2, u"Стар"},   {9, false, 0, u"Слеп"},    {10, false, 0, u"Глух"},
        {11, false, 0, u""},
    };
    for (const Case &c : cases) {
        // The start value -1 shows that the out parameter is written in either case: a group
        // without a projection returns false and sets it to 0.
        double value = -1;
        EXPECT_EQ(GetMMGroupSquareProj(c.Group, value), c.Known) << c.Group;
        EXPECT_DOUBLE_EQ(value, c.Square) << c.Group;
        EXPECT_EQ(GetMMGroupName(c.Group, false), QString::fromUtf16(c.Short)) << c.Group;
    }
    // The Cyrillic М and the Latin M look alike on screen but are different characters, so the
    // code point itself is checked: 0x041C, not 0x004D.
    EXPECT_EQ(GetMMGroupName(2, false).at(0).unicode(), 0x041C) << "Cyrillic letter";
    EXPECT_EQ(GetMMGroupName(0, true), QStringLiteral("Без ограничений"));
    EXPECT_EQ(GetMMGroupName(10, true),
              QStringLiteral("Глухие и слабослышащие люди (специализированные дома инвалидов)"));

    // The settings hold colours for groups 0..8; 9 and 10 get the painter's own colour.
    TISMParams params;
    // Index 8 is the last one the settings hold, so it tests the upper edge; -1 tells the caller
    // that no stored colour exists.
    params.MMColors[8] = 0x123456;
    EXPECT_EQ(MMGroupColor(params, 8), 0x123456);
    EXPECT_EQ(MMGroupColor(params, 9), -1);
    EXPECT_EQ(MMGroupColor(params, 10), -1);
}

TEST(TXqPerson, SquareCollisionAndPosition)
{
    TXqPerson a;
    a.SetStartPos(QPoint(100, 100));
    // A scale of 0 cannot turn metres into pixels, so a fixed square of 30 px is used, with its
    // left edge at 100 - 15 = 85.
    QRect r = a.ClipRect(0);
    EXPECT_EQ(r.width(), 30);
    EXPECT_EQ(r.height(), 30);
    // QRect::center() works with the inclusive right edge, 85 + 30 - 1 = 114, and (85 + 114) / 2
    // rounds down to 99, one less than the start position.
    EXPECT_EQ(r.center(), QPoint(99, 99)); // 85..115 edges
    EXPECT_EQ(r.x(), 85);
    r = a.ClipRect(0.01); // 0.447 m = 44.7 px -> 45 div 2 = 22
    EXPECT_EQ(r.x(), 78);
    EXPECT_EQ(RectRight(r), 122);

    TXqPerson b;
    b.SetStartPos(QPoint(144, 100)); // edges touch at x = 122
    EXPECT_TRUE(a.IsCollision(&b, 0.01));
    // The left edge of b is now 145 - 22 = 123, one pixel past the right edge of a at 122. At 144
    // the two edges were equal, and touching counts as a collision.
    b.SetStartPos(QPoint(145, 100));
    EXPECT_FALSE(a.IsCollision(&b, 0.01));

    // Without a history the start position is shown; with one, the step's point.
    EXPECT_EQ(a.CurrentPos(), QPoint(100, 100));
    a.InitHistory(false);
    EXPECT_FALSE(a.History().IsEmpty());
    EXPECT_TRUE(a.IsHistoryEmpty()) << "just the start point and item";
    EXPECT_TRUE(a.IsWaiting());
    // InitHistory was not called for b, so its history starts empty and the indexes of the shared
    // history apply: item 2 sits at point 2 on floor 1.
    FillTeleportHistory(b);
    b.SetCurrentPosIndex(2);
    EXPECT_EQ(b.CurrentPos(), QPoint(50, 50));
    EXPECT_TRUE(b.VisibleInFloor(1));
    EXPECT_FALSE(b.VisibleInFloor(0));
    EXPECT_FALSE(b.IsWaiting());
    EXPECT_FALSE(b.IsDead());
    // Item 3 is the only one of the shared history added with the sixth argument true, and that
    // flag makes the person dead at this step.
    b.SetCurrentPosIndex(3);
    EXPECT_TRUE(b.IsDead());
}

TEST(TXqPerson, EvacuationResultsAndHint)
{
    TXqPerson person;
    FillTeleportHistory(person);
    person.SetName(QStringLiteral("Иван"));
    person.SetMMGroup(2);
    EXPECT_EQ(person.EvacTime(), -1) << "still moving";
    // Of the three states tried, psInEnd alone gives a time, that of the last point. A person who
    // moves or has stopped gets -1, which a caller must not take for a duration.
    person.SetState(psStoped);
    EXPECT_EQ(person.EvacTime(), -1);
    person.SetState(psInEnd);
    EXPECT_DOUBLE_EQ(person.EvacTime(), 3.2);

    // The rectangle spans x 60 to 80 and y 40 to 60, so the last point (70, 50) lies inside. No
    // safe area is assigned yet, so the position decides.
    TSafeArea safe(1);
    safe.Bounds = RectOutline(60, 40, 20, 20);
    EXPECT_TRUE(person.IsResultSafeArea(&safe)) << "ends inside it";
    TSafeArea other(1);
    other.Bounds = RectOutline(0, 0, 5, 5);
    EXPECT_FALSE(person.IsResultSafeArea(&other));
    // An assigned safe area decides by itself, whatever the position: other covers just 0 to 5,
    // far from (70, 50), yet it is accepted and safe no longer is.
    person.SetSafeArea(&other);
    EXPECT_TRUE(person.IsResultSafeArea(&other)) << "its own safe area decides";
    EXPECT_FALSE(person.IsResultSafeArea(&safe));

    person.SetCurrentPosIndex(1);
    {
        // The scope sets the decimal separator to a dot while the hint is built; otherwise the
        // text 3.2 would depend on the format settings in force.
        TFormatSettingsScope dot(QLatin1Char('.'));
        EXPECT_EQ(person.GetHintText(),
                  QStringLiteral("Человек: Иван\n\rМ2\n\rЭвакуация произведена за 3.2 секунд."));
    }
    TXqPerson ghost;
    ghost.SetName(QStringLiteral("Пётр"));
    // Item 1 is the current step set above. The expected text has a line for the ghost flag and
    // another with the ghost's name. The state goes back to psMoving so that the step is described
    // and not the finished evacuation.
    person.History()[1].GhostPerson = &ghost;
    person.History()[1].IsGhost = true;
    person.SetState(psMoving);
    EXPECT_EQ(
        person.GetHintText(),
        QStringLiteral("Человек: Иван\n\rМ2\n\rИтерация 1: Пропускающий\n\rИтерация 1: Пропускающий Пётр"));
}

// Assign treats a person as input data: place, mobility group, delay, projection, safe area and
// person group come over, while state, history and current step are those of a new person. The
// safe area and person group are the same objects, not copies.
TEST(TXqPerson, AssignCopiesTheInputButNotTheResults)
{
    TXqPerson source;
    source.SetStartPos(QPoint(3, 4));
    source.SetMMGroup(4);
    source.SetModelDelay(12.5);
    source.SetSquareProj(0.96);
    TSafeArea safe;
    TXQPersonGroup group;
    source.SetSafeArea(&safe);
    source.SetPersonGroup(&group);
    FillTeleportHistory(source);
    source.SetState(psInEnd);
    source.SetCurrentPosIndex(2);

    TXqPerson target;
    target.Assign(&source);
    EXPECT_EQ(target.StartPos(), QPoint(3, 4));
    EXPECT_EQ(target.MMGroup(), 4);
    EXPECT_DOUBLE_EQ(target.ModelDelay(), 12.5);
    EXPECT_DOUBLE_EQ(target.Size(), 1.386);
    EXPECT_EQ(target.SafeArea(), &safe);
    EXPECT_EQ(target.PersonGroup(), &group);
    EXPECT_EQ(target.State(), psMoving);
    EXPECT_TRUE(target.History().IsEmpty());
    EXPECT_EQ(target.CurrentPosIndex(), 0);

    EXPECT_TRUE(target.SameProp(QStringLiteral("SafeArea"), &source));
    EXPECT_TRUE(target.ExistProp(QStringLiteral("PersonGroup")));
    // A difference of 1e-14 can be represented at 12.5, so the two values are not bit-equal;
    // SameProp still calls them the same and so compares doubles with a tolerance.
    target.SetModelDelay(12.5 + 1e-14);
    EXPECT_TRUE(target.SameProp(QStringLiteral("ModelDelay"), &source));
}

TEST(TXqPersonList, StepsFinishersAndDynamics)
{
    TXqPersonList list(true);
    EXPECT_EQ(list.CurrentPosIndex(), -1);
    EXPECT_EQ(list.LastFinish(), nullptr);
    EXPECT_TRUE(list.IsHistoryEmpty());
    EXPECT_TRUE(list.BoundsRect(0, 0).isNull());

    // Two persons finishing at 2.5 s (the first one wins the tie) and one at 1.0 s.
    const double finish[] = {2.5, 1.0, 2.5};
    // InitHistory supplies the start point and item 0, so the next point gets (1 - 1) + t - 0 = t
    // and the finish times are exactly those in the array.
    for (double t : finish) {
        auto *p = list.Add(std::make_unique<TXqPerson>(0));
        p->InitHistory(false);
        p->History().AddPoint(QPoint(10, 10), t, false);
        p->History().AddHistory(0, 0, 0, 0, 0, false, false, nullptr);
        p->SetState(psInEnd);
    }
    // The walker has not finished, so it must not show up in InEndCount or LastFinish. Its single
    // item also stays below the maximum of 2 reached by the others.
    auto *walker = list.Add(std::make_unique<TXqPerson>(0));
    walker->InitHistory(false);

    EXPECT_EQ(list.InEndCount(), 3);
    EXPECT_EQ(list.LastFinish(), list[0]);
    EXPECT_FALSE(list.IsHistoryEmpty());
    EXPECT_EQ(list.MaxHistoryCount(), 2);
    walker->History().AddPoint(QPoint(5, 5), 0.3, false); // a point after the last item
    walker->History().AddHistory(0, 0, 0, 0, 0, false, false, nullptr);
    // The walker now has two items and a point that no item closes. That open point counts as one
    // more step, so the maximum becomes 2 + 1 = 3.
    walker->History().AddPoint(QPoint(6, 5), 0.3, false);
    EXPECT_EQ(list.MaxHistoryCount(), 3);

    // The old contents are replaced, not added to. The entries match the finishers still on the
    // way at 0, 1 and 2 s: 3 at the start, then 2, because the one with 1.0 s is already out at
    // exactly 1 s. The walker is not counted.
    QList<int> dynamics{9, 9, 9, 9, 9};
    list.FillDinamicList(dynamics, -1, nullptr, 1);
    EXPECT_EQ(dynamics, (QList<int>{3, 2, 2}));
    list.FillDinamicList(dynamics, 3, nullptr, 1);
    EXPECT_TRUE(dynamics.isEmpty());

    // The list keeps the requested step, while a person takes at most its own item count. That
    // limit is 2 here, one past the last item index, so a person's index can be equal to the
    // count.
    list.StoreCurrentPosIndex(5);
    EXPECT_EQ(list.CurrentPosIndex(), 5);
    EXPECT_EQ(list[0]->CurrentPosIndex(), 2) << "clamped to the item count";
    // Starting over also drops the finished states, so InEndCount falls from 3 to 0.
    list.InitHistory(true);
    EXPECT_EQ(list.CurrentPosIndex(), 0);
    EXPECT_TRUE(list.IsHistoryEmpty());
    EXPECT_EQ(list.InEndCount(), 0);
}

TEST(TXqPersonList, GroupsNamesAndConversion)
{
    TXqPersonList persons(true);
    auto *first = persons.Add(std::make_unique<TXqPerson>(0));
    first->SetMMGroup(2);
    // A person without a name is shown by the number in the list. The floor is printed counting
    // from 1, so floor 0 appears as №1.
    EXPECT_EQ(first->DispName(true, true), QStringLiteral("1 / М2 (Этаж №1)"));

    TXqPersonGroupList groups(true);
    auto *group = groups.Add(std::make_unique<TXQPersonGroup>());
    EXPECT_EQ(group->GetName(), QStringLiteral("Группа 1"));
    first->SetPersonGroup(group);
    first->SetName(QStringLiteral("  Анна "));
    EXPECT_EQ(first->DispName(true, false), QStringLiteral("Анна / М2 / Группа 1"));
    // The second argument is a person to leave out, so the call can ask whether anyone else uses
    // the group; first is the sole user, and the answer turns false.
    EXPECT_TRUE(persons.UsePersonGroup(group, nullptr));
    EXPECT_FALSE(persons.UsePersonGroup(group, first));
    // The person still refers to the group after Delete, so the display has to test for deletion
    // before it prints the group's name.
    group->Delete();
    EXPECT_EQ(first->DispName(true, false), QStringLiteral("Анна / М2")) << "a deleted group is not shown";

    auto *second = persons.Add(std::make_unique<TXqPerson>(0));
    // Group 2 becomes 3 while 0 stays, and the result tells whether a person changed. With second
    // deleted and first back at 0 nothing is left to convert, so the later call returns false.
    EXPECT_TRUE(persons.ConvertMMGroup());
    EXPECT_EQ(first->MMGroup(), 3);
    EXPECT_EQ(second->MMGroup(), 0);
    second->Delete();
    first->SetMMGroup(0);
    EXPECT_FALSE(persons.ConvertMMGroup());
}

TEST(TXqInspectorList, FreeNamesSkipUsedOnes)
{
    TXqInspectorList list(true);
    auto *a = list.Add(std::make_unique<TXqInspector>());
    auto *b = list.Add(std::make_unique<TXqInspector>());
    EXPECT_EQ(a->GetName(), QStringLiteral("1"));
    EXPECT_EQ(b->GetName(), QStringLiteral("2"));
    b->SetName(QStringLiteral("3"));
    // After SetName the list is told through UpdateName; from then on the lookup finds 3 and no
    // longer 2.
    list.UpdateName(b);
    // With two objects in the list 3 would be the next number, but b has taken it, so the new one
    // gets 4. The 2 that b gave up is not handed out again.
    auto *c = list.Add(std::make_unique<TXqInspector>());
    EXPECT_EQ(c->GetName(), QStringLiteral("4"));

    EXPECT_EQ(list.FindByName(QStringLiteral("3")), b);
    EXPECT_EQ(list.FindByName(QStringLiteral("2")), nullptr) << "renamed away";
    EXPECT_EQ(list.FindByName(QString()), nullptr);
    c->SetName(QStringLiteral("Вход"));
    list.UpdateName(c);
    EXPECT_EQ(list.FindByName(QStringLiteral("ВХОД")), c) << "without regard to case";
    c->Delete();
    EXPECT_EQ(list.FindByName(QStringLiteral("вход")), nullptr);
    list.Clear();
    EXPECT_EQ(list.FindByName(QStringLiteral("1")), nullptr);

    TXqInspector line;
    // A line has no inside, so a click counts when it is near enough: 3 px away is a hit, 4 px is
    // a miss.
    line.Bounds = QPolygon{QPoint(0, 0), QPoint(100, 0)};
    EXPECT_TRUE(line.InPlace(QPoint(50, 3)));
    EXPECT_FALSE(line.InPlace(QPoint(50, 4)));
}

TEST(TXqSize, ValueAndOutlineFollowEachOther)
{
    TXqSize mark;
    mark.Bounds = QPolygon{QPoint(0, 0), QPoint(300, 400)}; // 500 px
    // Length times scale gives the value, 500 * 0.01 = 5.0. The result reports a change, not
    // success: it is false for the unusable scale 0 and also for a repeated call that finds
    // nothing to do.
    EXPECT_FALSE(mark.UpdateValue(0, nullptr));
    EXPECT_TRUE(mark.UpdateValue(0.01, nullptr));
    EXPECT_DOUBLE_EQ(mark.Value(), 5.0);
    EXPECT_FALSE(mark.UpdateValue(0.01, nullptr));

    // A value of 10 at 0.01 per pixel needs 1000 px, twice the old length, so the offset (300,
    // 400) doubles. Growing about the centre moves the ends to x = -150 and x = 450, whose mean is
    // still 150; the check allows one pixel for rounding.
    mark.SetValue(10);
    EXPECT_TRUE(mark.UpdateBounds(0.01, nullptr));
    const QPoint d = mark.Bounds[1] - mark.Bounds[0];
    EXPECT_EQ(d, QPoint(600, 800)) << "1000 px along the same direction";
    EXPECT_NEAR((mark.Bounds[0].x() + mark.Bounds[1].x()) / 2.0, 150, 1) << "centre kept";
    EXPECT_FALSE(mark.UpdateBounds(0.01, nullptr));

    // A mark is a line between two points, so three points are rejected in both directions, even
    // with a value set.
    TXqSize three;
    three.Bounds = QPolygon{QPoint(0, 0), QPoint(1, 0), QPoint(2, 0)};
    three.SetValue(1);
    EXPECT_FALSE(three.UpdateValue(0.01, nullptr));
    EXPECT_FALSE(three.UpdateBounds(0.01, nullptr));
}

TEST(TIsmOptions, DefaultsComparisonAndCells)
{
    TIsmOptions options;
    options.Clear(true);
    EXPECT_EQ(options.CellOnMetr(), 10);
    struct Case {
        double Dist;
        int Cells;
    };
    // Metres times the 10 cells per metre are rounded up, but a tiny excess is forgiven: 1.005
    // gives 10.05 and so 11, while 1.0005 gives 10.005 and stays 10.
    for (const Case c : {Case{1.005, 11}, Case{1.0005, 10}, Case{0, 0}, Case{2.5, 25}})
        EXPECT_EQ(options.DistanceCell(c.Dist), c.Cells) << c.Dist;

    TIsmOptions copy;
    copy.Assign(&options);
    EXPECT_TRUE(copy.SameAs(&options));
    copy.SetMinWidthArea(0.5);
    EXPECT_FALSE(copy.SameAs(&options));
    copy.Clear(false);
    EXPECT_EQ(copy.CellOnMetr(), 0);
    TCommonISMOptions common;
    // SameAs can be given options of another class and then answers false.
    EXPECT_FALSE(copy.SameAs(&common));
    EXPECT_EQ(common.MultyPerson(), nullptr);
}

TEST(TXqIsmGraphicConstructor, PointLimitsAndPersonsTakeTheClick)
{
    class TTestIsmConstructor : public TXqIsmGraphicConstructor {
    public:
        using TXqIsmGraphicConstructor::GetPointLimits;
        using TXqIsmGraphicConstructor::SetObjectPoint;
    } constructor;

    struct Case {
        std::unique_ptr<TXqGraphicObject> Object;
        int Min, Max;
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<TXqPerson>(), 1, 1});
    cases.push_back({std::make_unique<TXqMultyPerson>(), 1, 1});
    cases.push_back({std::make_unique<TStairWay>(), 4, 4});
    cases.push_back({std::make_unique<TRamp>(), 4, 4});
    cases.push_back({std::make_unique<TXqInspector>(), 2, 2});
    cases.push_back({std::make_unique<TXqSize>(), 2, 2});
    // A maximum of -1 means no upper limit: the area needs at least 4 corners and may have more.
    cases.push_back({std::make_unique<TSafeArea>(), 4, -1});
    for (const Case &c : cases) {
        int minCount = -1, maxCount = -1;
        constructor.GetPointLimits(c.Object.get(), minCount, maxCount);
        EXPECT_EQ(minCount, c.Min) << typeid(*c.Object).name();
        EXPECT_EQ(maxCount, c.Max) << typeid(*c.Object).name();
    }

    TXqPerson person;
    QPoint far(-50, -60); // outside the plan area: persons are not checked
    EXPECT_TRUE(constructor.SetObjectPoint(&person, 0, far));
    EXPECT_EQ(person.StartPos(), QPoint(-50, -60));
    // A click on the multi-person object goes on to its base person, whose start position holds
    // the place.
    TXqMultyPerson multi;
    QPoint click(7, 8);
    EXPECT_TRUE(constructor.SetObjectPoint(&multi, 0, click));
    EXPECT_EQ(multi.BasePerson()->StartPos(), QPoint(7, 8));
}

TEST(TXqMultyPerson, AssignCopiesTheTemplate)
{
    TXqMultyPerson source;
    source.SetCount(25);
    source.SetAllocMethod(apmEven);
    source.SetPlaceType(pptFloor);
    source.BasePerson()->SetMMGroup(3);
    TXqMultyPerson target;
    EXPECT_EQ(target.Count(), 1);
    target.Assign(&source);
    EXPECT_EQ(target.Count(), 25);
    EXPECT_EQ(target.AllocMethod(), apmEven);
    EXPECT_EQ(target.PlaceType(), pptFloor);
    EXPECT_EQ(target.BasePerson()->MMGroup(), 3);
    // The target fills its own base person instead of taking over the pointer. If both shared one,
    // a change in the target would change the source too.
    EXPECT_NE(target.BasePerson(), source.BasePerson());
}
