// Plan geometry: point tests, angles, outline checks, bounds, scaling and constructions.
#include "base/misc_Geometry.h"

#include "TestShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One point with its answers from both tests. The tolerance variant gives 1 for inside, 0 for on
// the outline within the tolerance and -1 for outside.
struct TPointCase {
    QPoint P;
    bool Inside; // crossing rule
    int Tol0;    // tolerance variant, tolerance 0
    int Tol1;    // tolerance variant, tolerance 1
};

} // namespace

TEST(PointInPolygon, LeftAndTopEdgesCountInsideRightAndBottomOutside)
{
    // A point on the outline shows the difference: (10,5) is outside by the crossing rule but 0
    // for the tolerance variant. Tolerance 1 widens the outline on both sides: (-1,5) goes from -1
    // to 0, and (1,9), one pixel from two edges, goes from 1 to 0.
    const TPointCase Cases[] = {
        {QPoint(5, 5), true, 1, 1},     {QPoint(0, 5), true, 0, 0},     {QPoint(10, 5), false, 0, 0},
        {QPoint(5, 0), true, 0, 0},     {QPoint(5, 10), false, 0, 0},   {QPoint(-1, 5), false, -1, 0},
        {QPoint(11, 5), false, -1, 0},  {QPoint(12, 5), false, -1, -1}, {QPoint(10, 10), false, 0, 0},
        {QPoint(5, -2), false, -1, -1}, {QPoint(1, 9), true, 1, 0},
    };
    for (const TPointCase &C : Cases) {
        SCOPED_TRACE(testing::Message() << "(" << C.P.x() << ", " << C.P.y() << ")");
        EXPECT_EQ(PointInPolygon(C.P, Square10), C.Inside);
        EXPECT_EQ(PointInPolygonTol(C.P, Square10, 0), C.Tol0);
        EXPECT_EQ(PointInPolygonTol(C.P, Square10, 1), C.Tol1);
    }
}

TEST(PointInPolygon, ConcaveOutlineAndDegenerateInput)
{
    EXPECT_TRUE(PointInPolygon(QPoint(5, 15), LShape));
    EXPECT_FALSE(PointInPolygon(QPoint(15, 15), LShape)); // in the notch
    EXPECT_EQ(PointInPolygonTol(QPoint(15, 15), LShape, 1), -1);
    EXPECT_EQ(PointInPolygonTol(QPoint(15, 5), LShape, 1), 1);
    EXPECT_EQ(PointInPolygonTol(QPoint(15, 10), LShape, 0), 0);

    // Reversed orientation gives the same answers.
    QPolygon Reversed(LShape.rbegin(), LShape.rend());
    // The same points with the order of the corners turned round, so neither test may rely on the
    // sign of the area.
    EXPECT_TRUE(PointInPolygon(QPoint(5, 15), Reversed));
    EXPECT_EQ(PointInPolygonTol(QPoint(15, 15), Reversed, 1), -1);
    EXPECT_EQ(PointInPolygonTol(QPoint(5, 15), Reversed, 1), 1);

    const QPolygon TwoPoints({QPoint(0, 0), QPoint(10, 10)});
    // The point lies exactly on the line between the two points, yet the answer is -1: fewer than
    // three points enclose nothing, and this is decided before nearness to an edge.
    EXPECT_EQ(PointInPolygonTol(QPoint(5, 5), TwoPoints, 1), -1);
    EXPECT_FALSE(PointInPolygon(QPoint(5, 5), QPolygon()));
}

TEST(PointInPolygon, RectangleTests)
{
    // RectInPolygon() needs all four corners inside, while RectCornerInPolygon() is content with
    // one. The rectangle from (5,5) to (15,15) has only its first corner inside and so separates
    // the two.
    EXPECT_TRUE(RectInPolygon(QRect(2, 2, 5, 5), Square10));
    EXPECT_FALSE(RectInPolygon(QRect(5, 5, 10, 10), Square10));
    EXPECT_TRUE(RectCornerInPolygon(QRect(5, 5, 10, 10), Square10));
    EXPECT_FALSE(RectCornerInPolygon(QRect(12, 12, 5, 5), Square10));
    // The far corner of the rectangle is x + width: a rectangle touching the right edge from
    // inside has its right corners on that edge, which the crossing rule leaves outside.
    EXPECT_FALSE(RectInPolygon(QRect(2, 2, 8, 5), Square10));
    // The corners lie at x + width and y + height: 1 + 3 = 4 and 2 + 4 = 6. QRect::right() and
    // bottom() would give 3 and 5, one less.
    EXPECT_EQ(RectToPolygon(QRect(1, 2, 3, 4)),
              QPolygon({QPoint(1, 2), QPoint(4, 2), QPoint(4, 6), QPoint(1, 6)}));

    // Overlap must have an area: a rectangle that merely shares the edge at x = 10 does not
    // intersect.
    EXPECT_TRUE(RectIntersectsPolygon(QRect(5, 5, 10, 10), Square10));
    EXPECT_FALSE(RectIntersectsPolygon(QRect(10, 0, 5, 10), Square10)); // shares an edge only
    EXPECT_FALSE(RectIntersectsPolygon(QRect(30, 30, 5, 5), Square10));
}

TEST(VectorAngle, CoversAllQuadrantsWithYDownwards)
{
    // Angles run from 0 up to 360 and grow from the x axis towards positive y, which is down on
    // the plan, so (0,1) is 90. Two equal points have no direction and give 90 by convention.
    const struct {
        QPoint B;
        double Angle;
    } Cases[] = {
        {QPoint(1, 1), 45},    {QPoint(-1, 1), 135},
        {QPoint(-1, -1), 225}, {QPoint(1, -1), 315},
        {QPoint(1, 0), 0},     {QPoint(0, 1), 90},
        {QPoint(-1, 0), 180},  {QPoint(0, -1), 270},
        {QPoint(0, 0), 90},    {QPoint(2, 1), std::atan(0.5) * 180 / M_PI},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(testing::Message() << "(" << C.B.x() << ", " << C.B.y() << ")");
        EXPECT_NEAR(VectorAngle(QPoint(0, 0), C.B), C.Angle, 1e-9);
        // The same vector from another start must give the same angle, so only the difference of
        // the points may count.
        EXPECT_NEAR(VectorAngle(QPoint(100, -50), C.B + QPoint(100, -50)), C.Angle, 1e-9);
    }
    // Turning from (0,0) through (10,0) to (10,10): 270 with y downwards, never negative.
    EXPECT_NEAR(TurnAngle(QPoint(0, 0), QPoint(10, 0), QPoint(10, 10)), 270, 1e-9);
    // The same corner walked backwards gives the rest of the full circle: 360 - 270 = 90.
    EXPECT_NEAR(TurnAngle(QPoint(10, 10), QPoint(10, 0), QPoint(0, 0)), 90, 1e-9);
}

TEST(IsCorrectPolygon, AcceptsSimpleOutlinesOnly)
{
    // Neighbouring points must be at least 3 px apart, and the last and first points are
    // neighbours too: (0,2) to (0,0) is 2 px and fails. The bow-tie has well-spaced points and
    // fails because its edges cross.
    const struct {
        const char *Name;
        QPolygon Points;
        bool Correct;
    } Cases[] = {
        {"square", Square10, true},
        {"square reversed", QPolygon(Square10.rbegin(), Square10.rend()), true},
        {"concave L", LShape, true},
        {"triangle", QPolygon({QPoint(0, 0), QPoint(30, 0), QPoint(10, 20)}), true},
        {"bow-tie", QPolygon({QPoint(0, 0), QPoint(10, 10), QPoint(10, 0), QPoint(0, 10)}), false},
        {"points 2 px apart",
         QPolygon({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(8, 10), QPoint(0, 10)}), false},
        {"closing points 2 px apart",
         QPolygon({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10), QPoint(0, 2)}), false},
        {"points 3 px apart",
         QPolygon({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(7, 10), QPoint(0, 10)}), true},
        {"two points", QPolygon({QPoint(0, 0), QPoint(10, 10)}), false},
        {"empty", QPolygon(), false},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(IsCorrectPolygon(C.Points), C.Correct) << C.Name;
}

TEST(SegmentTests, DistancesSidesAndNearness)
{
    // Positive is the side of larger y for a line drawn to the right, which is below it on the
    // plan. When both line points coincide, the plain distance is returned: 3 and 4 give 5.
    EXPECT_DOUBLE_EQ(SignedDistanceToLine(QPoint(5, 3), QPoint(0, 0), QPoint(10, 0)), 3);
    EXPECT_DOUBLE_EQ(SignedDistanceToLine(QPoint(5, -3), QPoint(0, 0), QPoint(10, 0)), -3);
    EXPECT_DOUBLE_EQ(SignedDistanceToLine(QPoint(3, 4), QPoint(0, 0), QPoint(0, 0)), 5);
    EXPECT_EQ(SideOfLine(QPoint(5, 3), QPoint(0, 0), QPoint(10, 0), 2), 1);
    EXPECT_EQ(SideOfLine(QPoint(5, -3), QPoint(0, 0), QPoint(10, 0), 2), -1);
    // At a distance equal to the tolerance the point counts as on the line, so the limit is
    // inclusive.
    EXPECT_EQ(SideOfLine(QPoint(5, 3), QPoint(0, 0), QPoint(10, 0), 3), 0);

    EXPECT_TRUE(PointOnSegment(QPoint(5, 1), QPoint(0, 0), QPoint(10, 0), 1));
    EXPECT_FALSE(PointOnSegment(QPoint(12, 0), QPoint(0, 0), QPoint(10, 0), 1)); // beyond the end

    EXPECT_TRUE(PointNearSegment(QPoint(5, 6), QPoint(0, 0), QPoint(10, 10), 1));
    // The point is 3 px off the diagonal along either axis and about 2.12 px off at right angles,
    // so both measures exceed the tolerance of 2.
    EXPECT_FALSE(PointNearSegment(QPoint(5, 8), QPoint(0, 0), QPoint(10, 10), 2));
    EXPECT_TRUE(PointNearSegment(QPoint(1, 5), QPoint(0, 0), QPoint(0, 10), 1)); // vertical: test (b)

    // The closing segment counts only for a closed outline of three points or more.
    const QPolygon Open({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10)});
    // (5,5) lies on the line from the last point back to the first, so it is found only when the
    // outline is treated as closed.
    EXPECT_TRUE(PointOnPolyline(QPoint(10, 5), Open, 0, false));
    EXPECT_FALSE(PointOnPolyline(QPoint(5, 5), Open, 0, false));
    EXPECT_TRUE(PointOnPolyline(QPoint(5, 5), Open, 0, true));
    EXPECT_TRUE(PointOnPolyline(QPoint(5, 5), QPolygon({QPoint(0, 0), QPoint(10, 10)}), 0, false));

    // Nearness is judged per axis: (2,-2) is about 2.83 px away in a straight line and still
    // passes with 2.
    EXPECT_TRUE(PointsNear(QPoint(0, 0), QPoint(2, -2), 2));
    EXPECT_FALSE(PointsNear(QPoint(0, 0), QPoint(3, 0), 2));
    EXPECT_EQ(MidPoint(QPoint(-3, 3), QPoint(0, 0)), QPoint(-1, 1)); // truncated towards zero
}

TEST(SegmentTests, Crossings)
{
    EXPECT_TRUE(SegmentsIntersect(QPoint(0, 0), QPoint(10, 10), QPoint(0, 10), QPoint(10, 0)));
    // The lines would meet at (5,5), but the first segment ends at (4,4).
    EXPECT_FALSE(SegmentsIntersect(QPoint(0, 0), QPoint(4, 4), QPoint(0, 10), QPoint(10, 0)));

    QPoint X;
    bool OnA = false, OnB = false;
    // The result tells whether the lines meet at all; whether the meeting point lies on each
    // segment comes back in the two flags. ASSERT stops the test here because X means nothing
    // after a false result.
    ASSERT_TRUE(
        IntersectSegments(QPoint(0, 0), QPoint(10, 10), QPoint(0, 10), QPoint(10, 0), 0, X, OnA, OnB));
    EXPECT_EQ(X, QPoint(5, 5));
    EXPECT_TRUE(OnA && OnB);
    // Lines cross beyond the second segment: a point, but on the first segment only.
    ASSERT_TRUE(IntersectSegments(QPoint(0, 0), QPoint(10, 0), QPoint(3, 2), QPoint(3, 8), 0, X, OnA, OnB));
    EXPECT_EQ(X, QPoint(3, 0));
    EXPECT_TRUE(OnA);
    EXPECT_FALSE(OnB);
    // ... unless the tolerance widens its range.
    IntersectSegments(QPoint(0, 0), QPoint(10, 0), QPoint(3, 2), QPoint(3, 8), 2, X, OnA, OnB);
    // The meeting point (3,0) is 2 px before the start of the second segment at (3,2), so a
    // tolerance of 2 just reaches it.
    EXPECT_TRUE(OnA && OnB);
    // Parallel.
    EXPECT_FALSE(IntersectSegments(QPoint(0, 0), QPoint(10, 0), QPoint(0, 5), QPoint(10, 5), 0, X, OnA, OnB));
    // Both flags were true after the previous call, so this also shows that a parallel pair resets
    // them.
    EXPECT_FALSE(OnA || OnB);
    // Nearly parallel lines meet beyond the integer range: the point is clamped, not wrapped.
    ASSERT_TRUE(
        IntersectSegments(QPoint(0, 0), QPoint(100000, 1), QPoint(0, 1), QPoint(100001, 2), 0, X, OnA, OnB));
    // The slopes are 1/100000 and 1/100001, so the lines meet near x = 10,000,100,000, far above
    // the largest int of 2,147,483,647.
    EXPECT_EQ(X.x(), std::numeric_limits<int>::max());
    EXPECT_FALSE(OnA || OnB);
}

TEST(PolygonArea, SignFollowsOrientation)
{
    // The sign is positive for corners listed in the order of the square and negative for the
    // reverse. PolygonArea() drops the sign, so the sum over several outlines cannot cancel out;
    // two points or none add 0.
    EXPECT_DOUBLE_EQ(SignedPolygonArea(Square10), 100);
    EXPECT_DOUBLE_EQ(SignedPolygonArea(QPolygon(Square10.rbegin(), Square10.rend())), -100);
    EXPECT_DOUBLE_EQ(PolygonArea(LShape), 300);
    EXPECT_DOUBLE_EQ(PolygonArea(QPolygon({QPoint(0, 0), QPoint(10, 10)})), 0);
    EXPECT_DOUBLE_EQ(PolygonsArea({Square10, LShape, QPolygon()}), 400);
}

TEST(PolygonBounds, BoundsAndRectangles)
{
    // A QRect counts pixels, so corners from 0 to 20 give a width of 21. By the same rule an
    // outline with no points gives a 1 by 1 rectangle at the origin and not a null one.
    EXPECT_EQ(PolygonBounds(LShape), QRect(0, 0, 21, 21));
    EXPECT_EQ(PolygonBounds(LShape), LShape.boundingRect());
    EXPECT_EQ(PolygonBounds(QPolygon()), QRect(0, 0, 1, 1));

    // The edges are rounded, not the size. In the first row x runs from 0.5 to 2.5, which become 0
    // and 2, and y from 1.5 to 2.5 becomes 2 and 2, so a height of 1 shrinks to nothing.
    const struct {
        QRectF In;
        QRect Out;
    } Rounding[] = {
        {QRectF(0.5, 1.5, 2.0, 1.0), RectFromEdges(0, 2, 2, 2)}, // halves go to the even neighbour
        {QRectF(2.5, -0.5, 1.0, 3.0), RectFromEdges(2, 0, 4, 2)},
        {QRectF(0.4, 0.6, 10.2, 10.2), RectFromEdges(0, 1, 11, 11)},
    };
    for (const auto &C : Rounding)
        EXPECT_EQ(RoundFloatRect(C.In), C.Out);
}

TEST(PolygonBounds, ScalingUsesTheSmallerRatio)
{
    const QRect Src(10, 10, 100, 50);
    const QRect Dst(0, 0, 50, 50); // ratios 0.5 and 1: 0.5 wins
    // One ratio serves both axes, so the shape is not distorted: the far corner is 100 by 50 from
    // the source origin and lands at (50,25), leaving the lower half of the target unused.
    EXPECT_EQ(ScalePointsToRect(Src, Dst, QPolygon({QPoint(10, 10), QPoint(110, 60), QPoint(15, 13)})),
              QPolygon({QPoint(0, 0), QPoint(50, 25), QPoint(2, 2)})); // 2.5 -> 2, 1.5 -> 2
    EXPECT_EQ(ScaleRectToRect(Src, Dst, Src), QRect(0, 0, 50, 25));
    // A source of no size does not divide by zero.
    EXPECT_EQ(ScaleRectToRect(QRect(0, 0, 0, 0), Dst, QRect(0, 0, 0, 0)), QRect(0, 0, 0, 0));
    // The source has no width, so the ratio comes from the height alone: 20 / 10 = 2. The point 10
    // below the source origin lands 20 below the target origin, at 5 + 20 = 25.
    EXPECT_EQ(ScalePointsToRect(QRect(0, 0, 0, 10), QRect(5, 5, 20, 20), QPolygon({QPoint(0, 10)})),
              QPolygon({QPoint(5, 25)}));
}

TEST(Constructions, PointsAlongAndAcrossADirection)
{
    // The point across is the direction turned from (x, y) to (-y, x). From (0,0) towards (3,4) by
    // 10 the step is (6,8), and turned it is (-8,6). Equal points have no direction, so P1 itself
    // is returned.
    const struct {
        QPoint P1, P2;
        double D;
        QPoint Along, Across;
    } Cases[] = {
        {QPoint(0, 0), QPoint(10, 0), 2.5, QPoint(2, 0), QPoint(0, 2)}, // half to even
        {QPoint(0, 0), QPoint(10, 0), 3.5, QPoint(4, 0), QPoint(0, 4)},
        {QPoint(0, 0), QPoint(0, -10), 5, QPoint(0, -5), QPoint(5, 0)},
        {QPoint(0, 0), QPoint(3, 4), 10, QPoint(6, 8), QPoint(-8, 6)},
        {QPoint(0, 0), QPoint(-3, -4), 5, QPoint(-3, -4), QPoint(4, -3)},
        {QPoint(7, 7), QPoint(7, 7), 5, QPoint(7, 7), QPoint(7, 7)},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(testing::Message() << "to (" << C.P2.x() << ", " << C.P2.y() << ") by " << C.D);
        EXPECT_EQ(PointAtDistance(C.P1, C.P2, C.D), C.Along);
        EXPECT_EQ(PerpendicularPoint(C.P1, C.P2, C.D), C.Across);
    }
}

TEST(Constructions, RectifyQuadKeepsTheSideOfP2)
{
    // Scale 0.5 m per pixel: 5 m by 3 m is 10 by 6 pixels, below the first edge where P2 was.
    QPolygon Below({QPoint(0, 0), QPoint(8, 1), QPoint(9, 5), QPoint(1, 4)});
    // The quad is changed in place and its first point stays put. The first edge keeps its
    // direction: (8,1) stretched to 10 px is about (9.92, 1.24), rounded to (10,1). The other
    // side, 6 px at right angles, is about (-0.74, 5.95), which gives (9,7) and (-1,6).
    EXPECT_TRUE(RectifyQuad(Below, 5, 3, 0.5));
    EXPECT_EQ(Below, QPolygon({QPoint(0, 0), QPoint(10, 1), QPoint(9, 7), QPoint(-1, 6)}));

    // Here P2 lies above the first edge, so the second side is laid out upwards to y = -6; a fixed
    // side would flip the room over.
    QPolygon Above({QPoint(0, 0), QPoint(8, 0), QPoint(8, -5), QPoint(0, -5)});
    EXPECT_TRUE(RectifyQuad(Above, 5, 3, 0.5));
    EXPECT_EQ(Above, QPolygon({QPoint(0, 0), QPoint(10, 0), QPoint(10, -6), QPoint(0, -6)}));

    // No sizes: the present lengths are kept, the second the mean of the two sides.
    QPolygon Skewed({QPoint(0, 0), QPoint(10, 0), QPoint(10, 6), QPoint(0, 4)});
    // The sides are 6 and 4 px long, so their mean of 5 becomes the second size, and the first
    // stays at 10.
    EXPECT_TRUE(RectifyQuad(Skewed, 0, 0, 0.5));
    EXPECT_EQ(Skewed, QPolygon({QPoint(0, 0), QPoint(10, 0), QPoint(10, 5), QPoint(0, 5)}));
    // Already a rectangle: nothing changes.
    EXPECT_FALSE(RectifyQuad(Skewed, 0, 0, 0));

    QPolygon Three({QPoint(0, 0), QPoint(10, 0), QPoint(10, 6)});
    // Only four points can be rectified; other outlines are refused, and the number of points
    // stays as it was.
    EXPECT_FALSE(RectifyQuad(Three, 5, 3, 0.5));
    EXPECT_EQ(Three.size(), 3);
}
