/*
 * Checks the geometry of stairs, ramps, landings and building borders, and the size check for
 * drawn outlines. For stairs the order of outline points carries the meaning: points 0 and 1 form
 * the start edge, points 2 and 3 the far edge where the exit lies. Sizes and outline are converted
 * into each other by a scale per pixel, and a TStairList combines outlines by floor, level and the
 * IsTop flag. The last tests feed outlines around the area limit to CheckGraphicObjectSquare and
 * compare the messages.
 */
#include "plan/u_XqIsmClasses.h"

#include "PlanTestUtils.h"
#include "base/misc_Geometry.h"
#include "base/u_Errors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The caller owns the new flight until it is moved into a list.
std::unique_ptr<TStairWay> MakeStair(int floor, quint8 level, const QPolygon &outline, bool isTop = false)
{
    auto stair = std::make_unique<TStairWay>(floor);
    stair->SetLevel(level);
    stair->Bounds = outline;
    stair->SetIsTop(isTop);
    return stair;
}

struct TEdges {
    int L, T, R, B;
};

// Uses RectRight and RectBottom because QRect's own right() and bottom() are one less than
// position plus size, which would shift every expected edge.
TEdges EdgesOf(const QRect &r)
{
    return {r.x(), r.y(), RectRight(r), RectBottom(r)};
}

} // namespace

TEST(TStairWay, FlatnessAndSpeedFactorFollowTheSlope)
{
    struct Case {
        double Length, Height;
        bool Flat;
        double KV;
    };
    // KV is length divided by slope length, but a flat stair gets exactly 1. For 8 and 1 the plain
    // ratio would be 8 / sqrt(65), about 0.9923, so the first case shows that the limit itself
    // counts as flat.
    const Case cases[] = {
        {8, 1, true, 1},                           // exactly 1 in 8
        {8, 1.1, false, 8 / std::sqrt(1.21 + 64)}, // ~0.99068
        {0, 1, true, 1},                           // no length: angle 0
        {3, 3, false, 3 / std::sqrt(18.0)},
    };
    for (const Case &c : cases) {
        TStairWay stair;
        stair.SetPLength(c.Length);
        stair.SetHeight(c.Height);
        EXPECT_EQ(stair.IsFlat(), c.Flat) << c.Length << " " << c.Height;
        EXPECT_NEAR(stair.KV(), c.KV, 1e-12) << c.Length << " " << c.Height;
    }
    // Repeats one case against a literal number, so an error shared by the code and the formula in
    // the table would still show.
    TStairWay steep;
    steep.SetPLength(8);
    steep.SetHeight(1.1);
    EXPECT_NEAR(steep.KV(), 0.99068, 1e-5);
}

TEST(TStairWay, SizesFollowTheOutlineAndBack)
{
    TStairWay stair;
    stair.Bounds = RectOutline(100, 100, 100, 200); // start edge 100 px, sides 200 px
    // At 0.01 per pixel the 100 px start edge gives width 1.0 and the 200 px side gives length
    // 2.0. The result tells whether a size changed.
    EXPECT_TRUE(stair.UpdateValue(0.01, nullptr));
    EXPECT_DOUBLE_EQ(stair.Width(), 1.0);
    EXPECT_DOUBLE_EQ(stair.PLength(), 2.0);
    EXPECT_FALSE(stair.UpdateValue(0.01, nullptr)) << "nothing changed the second time";
    // A scale of zero is refused and the sizes stay as they are.
    EXPECT_FALSE(stair.UpdateValue(0, nullptr));

    // Typed sizes rebuild the rectangle around its old centre.
    stair.SetWidth(2.0);
    stair.SetPLength(1.0);
    const QPoint centreBefore = stair.BoundsRect().center();
    // The way back divides by the scale: width 2.0 becomes a 200 px start edge and length 1.0 a
    // 100 px side. The tolerances below allow for points being rounded to whole pixels.
    EXPECT_TRUE(stair.UpdateBounds(0.01, nullptr));
    EXPECT_EQ(stair.Bounds.size(), 4);
    EXPECT_NEAR(
        std::hypot(stair.Bounds[1].x() - stair.Bounds[0].x(), stair.Bounds[1].y() - stair.Bounds[0].y()), 200,
        1);
    EXPECT_NEAR(
        std::hypot(stair.Bounds[2].x() - stair.Bounds[1].x(), stair.Bounds[2].y() - stair.Bounds[1].y()), 100,
        1);
    EXPECT_LE((stair.BoundsRect().center() - centreBefore).manhattanLength(), 2);

    // Only a four-point outline can be converted. With three points both directions report no
    // change and leave outline and typed sizes alone.
    TStairWay triangle;
    triangle.Bounds = QPolygon{QPoint(0, 0), QPoint(100, 0), QPoint(100, 100)};
    triangle.SetWidth(5);
    triangle.SetPLength(5);
    const QPolygon before = triangle.Bounds;
    EXPECT_FALSE(triangle.UpdateValue(0.01, nullptr));
    EXPECT_FALSE(triangle.UpdateBounds(0.01, nullptr));
    EXPECT_EQ(triangle.Bounds, before);
    EXPECT_DOUBLE_EQ(triangle.Width(), 5);
}

TEST(TStairWay, FirstLineCenterRoundsHalvesToEven)
{
    TStairWay stair;
    // Without an outline there is no start edge, and the origin is returned.
    EXPECT_EQ(stair.FirstLineCenter(), QPoint(0, 0));
    stair.Bounds = QPolygon{QPoint(0, 0), QPoint(5, 3), QPoint(5, 20), QPoint(0, 20)};
    EXPECT_EQ(stair.FirstLineCenter(), QPoint(2, 2)); // 2.5 -> 2, 1.5 -> 2
}

TEST(StairExitRect, GrowsTheFarEdgeIntoANearSquare)
{
    struct Case {
        QPoint P2, P3;
        TEdges Expected;
    };
    // The shorter side grows at both ends, and the numbers fit half the difference plus 1: (10 -
    // 0) / 2 + 1 = 6 for a straight edge and (4 - 4) / 2 + 1 = 1 for the square.
    const Case cases[] = {
        {QPoint(0, 0), QPoint(10, 0), {0, -6, 10, 6}},
        {QPoint(10, 0), QPoint(0, 0), {0, -6, 10, 6}}, // either direction
        {QPoint(0, 10), QPoint(0, 0), {-6, 0, 6, 10}}, // vertical far edge
        {QPoint(0, 0), QPoint(4, 4), {-1, 0, 5, 4}},   // square: grown sideways by 1
    };
    for (const Case &c : cases) {
        TStairWay stair;
        // The start edge is placed far away at (100, 100) to show that it has no influence on the
        // exit.
        stair.Bounds = QPolygon{QPoint(100, 100), QPoint(110, 100), c.P2, c.P3};
        const TEdges e = EdgesOf(StairExitRect(&stair));
        EXPECT_EQ(e.L, c.Expected.L);
        EXPECT_EQ(e.T, c.Expected.T);
        EXPECT_EQ(e.R, c.Expected.R);
        EXPECT_EQ(e.B, c.Expected.B);
    }
    TStairWay three;
    three.Bounds = QPolygon{QPoint(0, 0), QPoint(1, 0), QPoint(1, 1)};
    // With fewer than four points there is no far edge, so the result is a null rectangle.
    EXPECT_TRUE(StairExitRect(&three).isNull());
}

TEST(TStairList, BoundsRectTakesArrivingFlightsAndTheirExits)
{
    TStairList list(true);
    EXPECT_TRUE(list.BoundsRect(2, 0, true).isNull()) << "no flights: nothing";

    // A flight on floor 2 itself, an IsTop flight of floor 1 that arrives, and one of floor 1
    // that stays there.
    list.Add(MakeStair(2, 0, RectOutline(0, 0, 10, 10)));
    list.Add(MakeStair(1, 0, RectOutline(100, 100, 10, 20), true));
    list.Add(MakeStair(1, 0, RectOutline(500, 500, 10, 10)));

    // Joins the first two flights, (0, 0)-(10, 10) and (100, 100)-(110, 120). The flight at 500
    // would push the right edge to 510 if it were wrongly included.
    const TEdges plain = EdgesOf(list.BoundsRect(2, 0, false));
    EXPECT_EQ(plain.L, 0);
    EXPECT_EQ(plain.T, 0);
    EXPECT_EQ(plain.R, 110);
    EXPECT_EQ(plain.B, 120);

    // The far edge (110,120)-(100,120) grows to (100,114)-(110,126).
    const TEdges withExit = EdgesOf(list.BoundsRect(2, 0, true));
    EXPECT_EQ(withExit.B, 126);
    // The exit is exactly as wide as the flight, so only the bottom edge moves.
    EXPECT_EQ(withExit.R, 110);

    // A flight of level 0 arrives at level 1 of its floor.
    const TEdges level1 = EdgesOf(list.BoundsRect(1, 1, false));
    // A left edge of 100 instead of 0 shows that the flight of floor 2 is left out.
    EXPECT_EQ(level1.L, 100);
    EXPECT_EQ(level1.R, 510);

    // Everything for floor -1.
    EXPECT_EQ(EdgesOf(list.BoundsRect(-1, 0, false)).R, 510);
}

TEST(TStairList, TopLevelInFloorIsTheHighestIsTopLevel)
{
    TStairList list(true);
    // An empty list answers 0, so 0 alone does not prove that a top flight exists.
    EXPECT_EQ(list.TopLevelInFloor(0), 0);
    list.Add(MakeStair(0, 1, RectOutline(0, 0, 10, 10), true));
    list.Add(MakeStair(0, 3, RectOutline(0, 0, 10, 10), false));
    list.Add(MakeStair(0, 2, RectOutline(0, 0, 10, 10), true));
    list.Add(MakeStair(1, 5, RectOutline(0, 0, 10, 10), true));
    // Level 3 is higher but not marked IsTop, and level 5 belongs to another floor, so 2 wins over
    // 1.
    EXPECT_EQ(list.TopLevelInFloor(0), 2);
    EXPECT_EQ(list.TopLevelInFloor(1), 5);
}

TEST(TRamp, AssignKeepsCanAsStairAndAssignAllCopiesIt)
{
    TTestMapping mapping;
    TStairList list(&mapping);
    auto newTarget = std::make_unique<TRamp>(0);
    newTarget->SetID(7);
    // The list takes ownership; the returned raw pointer is valid only as long as the list keeps
    // the ramp.
    auto *target = list.Add(std::move(newTarget));
    TRamp source(0);
    // Both ramps need the same ID, since Assign synchronises sizes only for an object that has
    // one.
    source.SetID(7);
    source.SetCanAsStair(true);
    source.SetWidth(1.5);
    source.SetHeight(0.4);
    source.SetIsTop(true);

    target->Assign(&source);
    EXPECT_FALSE(target->CanAsStair()) << "scenario data never travels with Assign";
    EXPECT_DOUBLE_EQ(target->Width(), 1.5) << "synchronised sizes do";
    EXPECT_DOUBLE_EQ(target->Height(), 0.4);
    EXPECT_TRUE(target->IsTop());

    target->AssignAll(&source);
    EXPECT_TRUE(target->CanAsStair());

    // Without an ID nothing synchronises.
    TStairWay plain;
    TStairWay sized;
    sized.SetWidth(3);
    plain.Assign(&sized);
    EXPECT_DOUBLE_EQ(plain.Width(), 0);
    // AssignAll does not depend on the ID and copies the width that Assign left at 0.
    plain.AssignAll(&sized);
    EXPECT_DOUBLE_EQ(plain.Width(), 3);

    auto empty = source.CreateEmptyObject();
    // The empty object has the source's own class, not just the base TStairWay.
    EXPECT_NE(dynamic_cast<TRamp *>(empty.get()), nullptr);
    EXPECT_TRUE(source.ExistProp(QStringLiteral("CanAsStair")));
    EXPECT_FALSE(target->IsSyncable(QStringLiteral("CanAsStair")));
    EXPECT_TRUE(target->IsSyncable(QStringLiteral("PLength")));
}

TEST(TEntryWay, SizesTravelWithAssignAll)
{
    TEntryWay source;
    source.SetWidth(1.2);
    source.SetLength(2.4);
    TEntryWay target;
    target.AssignAll(&source);
    EXPECT_DOUBLE_EQ(target.Width(), 1.2);
    EXPECT_DOUBLE_EQ(target.Length(), 2.4);
    EXPECT_TRUE(target.ExistProp(QStringLiteral("LENGTH")));
}

TEST(TBuildingBorder, OnlyTheLineIsAHit)
{
    TBuildingBorder border;
    border.Bounds = RectOutline(0, 0, 100, 100);
    // The centre is inside the border but far from its line. The two hits below are 2 px from an
    // edge and the last miss is 4 px away, so the reach of the line lies between them.
    EXPECT_FALSE(border.InPlace(QPoint(50, 50)));
    EXPECT_TRUE(border.InPlace(QPoint(50, 2)));
    EXPECT_TRUE(border.InPlace(QPoint(2, 50))) << "the closing edge counts";
    EXPECT_FALSE(border.InPlace(QPoint(50, 104)));
}

TEST(CheckGraphicObjectSquare, RefusesSmallOutlinesWithTheClassMessage)
{
    // Area 9.5 square pixels.
    const QPolygon small{QPoint(0, 0), QPoint(19, 0), QPoint(0, 1)};
    struct Case {
        std::unique_ptr<TXqPolygonObject> Object;
        QString Message;
    };
    std::vector<Case> cases;
    // Filled one by one because a case holds a unique_ptr, which cannot be copied out of an
    // initializer list.
    cases.push_back({std::make_unique<TGraphicRoom>(),
                     QStringLiteral("Очень маленький размер комнаты. Комната не создана.")});
    // For this class the message depends on the kind passed in: a window has its own text, while
    // an opening shares the door's.
    cases.push_back({std::make_unique<TGraphicDoor>(ptWindow),
                     QStringLiteral("Очень маленький размер окна. Окно не создано.")});
    cases.push_back({std::make_unique<TGraphicDoor>(ptDoor),
                     QStringLiteral("Очень маленький размер двери. Дверь не создана.")});
    cases.push_back({std::make_unique<TGraphicDoor>(ptOpening),
                     QStringLiteral("Очень маленький размер двери. Дверь не создана.")});
    cases.push_back({std::make_unique<TSafeArea>(),
                     QStringLiteral("Очень маленький размер безопасной зоны. Безопасная зона не создана.")});
    cases.push_back({std::make_unique<TBuildingBorder>(),
                     QStringLiteral("Очень маленькая граница здания. Граница здания не создана.")});
    cases.push_back(
        {std::make_unique<TImpassableObstacle>(),
         QStringLiteral("Очень маленькое непроходимое препятствие. Непроходимое препятствие не создано.")});
    cases.push_back({std::make_unique<TStairWay>(),
                     QStringLiteral("Очень маленький лестничный марш. Лестничный марш не создан.")});
    cases.push_back({std::make_unique<TRamp>(),
                     QStringLiteral("Очень маленький лестничный марш. Лестничный марш не создан.")});
    cases.push_back({std::make_unique<TEntryWay>(),
                     QStringLiteral("Очень маленькая лестничная площадка. Лестничная площадка не создана.")});

    for (Case &c : cases) {
        QStringList shown;
        const auto show = [&](const QString &m) { shown << m; };
        c.Object->Bounds = small;
        EXPECT_FALSE(CheckGraphicObjectSquare(c.Object.get(), show));
        // Comparing the whole list also proves that the message is shown exactly once.
        EXPECT_EQ(shown, QStringList{c.Message});

        shown.clear();
        // The limit is inclusive: an area of exactly 10 passes without a message.
        c.Object->Bounds = RectOutline(0, 0, 10, 1); // area exactly 10
        EXPECT_TRUE(CheckGraphicObjectSquare(c.Object.get(), show));
        EXPECT_TRUE(shown.isEmpty());
    }
}

TEST(CheckGraphicObjectSquare, UnknownSmallObjectIsAFault)
{
    TXqInspector line;
    // A line has area 0 and so falls under the limit, but its class has no message of its own,
    // which leads to the exception.
    line.Bounds = QPolygon{QPoint(0, 0), QPoint(10, 0)};
    try {
        CheckGraphicObjectSquare(&line, nullptr);
        // Reached only if nothing was thrown; FAIL records the failure and returns, so the handler
        // below cannot hide it.
        FAIL() << "expected an error";
    } catch (const EQvAssertion &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Площадь проверяется у объекта неизвестного вида"));
    }
}
