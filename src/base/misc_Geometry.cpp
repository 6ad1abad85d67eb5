/*
 * Answers hit tests on points, segments, rectangles and polygons, measures lengths, angles and
 * areas, and constructs new points from old ones. Integer coordinates are widened to 64 bits or
 * double for most calculations, and constructed points come back to int through one clamping
 * round. Segment tests build on the signed distance to a line, crossing and outline checks on the
 * turn angle, and overlap tests on the area of the Boolean intersection. The functions hold no
 * state; only the quad correction changes its argument in place.
 */
#include "base/misc_Geometry.h"

#include "base/FloatUtils.h"
#include "base/uPolygons.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

// The zero defaults stand for "no direction"; a construction using them stays at its starting
// point.
struct TUnitVector {
    double X = 0;
    double Y = 0;
};

// Unit vector from P1 to P2; axis-parallel directions are exact, P1 = P2 gives (0, 0).
TUnitVector UnitVector(const QPoint &P1, const QPoint &P2)
{
    const int64_t Dx = int64_t(P2.x()) - P1.x();
    const int64_t Dy = int64_t(P2.y()) - P1.y();
    if (Dy == 0)
        return {double(Sign(Dx)), 0.0};
    if (Dx == 0)
        return {0.0, double(Sign(Dy))};
    // The angle only supplies the magnitudes, and the signs come from Dx and Dy. For (3, -4) these
    // are 0.6 and 0.8, giving (0.6, -0.8). Dy = 0 has to be handled before this division.
    const double H = std::atan(double(Dx) / double(Dy));
    return {std::fabs(std::sin(H)) * Sign(Dx), std::fabs(std::cos(H)) * Sign(Dy)};
}

QPoint Offset(const QPoint &P, double Dx, double Dy)
{
    return QPoint(RoundToInt(P.x() + Dx), RoundToInt(P.y() + Dy));
}

} // namespace

int RoundToInt(double V)
{
    // The clamp works on the 64-bit result, before the narrowing to int could wrap.
    return int(
        std::clamp<int64_t>(Round(V), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double Distance(const QPoint &A, const QPoint &B)
{
    return std::hypot(double(B.x()) - A.x(), double(B.y()) - A.y());
}

// --- Tests and measures ---------------------------------------------------------------------

bool PointInPolygon(const QPoint &P, const QPolygon &Points)
{
    // Counts the edges crossed by a ray from P towards larger x; an odd count means inside.
    bool Inside = false;
    const qsizetype N = Points.size();
    for (qsizetype I = 0, J = N - 1; I < N; J = I++) {
        const QPoint &Q = Points[I];
        const QPoint &R = Points[J];
        // One end counts as above and the other as not, so a vertex shared by two edges is not
        // counted twice, and a horizontal edge is skipped, which keeps the division below from
        // meeting zero.
        if ((P.y() < Q.y()) != (P.y() < R.y())) {
            const double X = Q.x() + double(R.x() - Q.x()) * double(P.y() - Q.y()) / double(R.y() - Q.y());
            if (P.x() < X)
                Inside = !Inside;
        }
    }
    return Inside;
}

int PointInPolygonTol(const QPoint &P, const QPolygon &Poly, int Tol)
{
    const qsizetype N = Poly.size();
    if (N < 3)
        return -1;
    // Flips between -1 and 1 at each edge crossed by a vertical ray from P towards larger y, so an
    // even count ends at -1.
    int R = -1;
    for (qsizetype I = 0, J = N - 1; I < N; J = I++) {
        // Q is the end with the smaller X, the vertex itself when both X are equal.
        QPoint Q = Poly[I];
        QPoint E = Poly[J];
        if (E.x() < Q.x())
            std::swap(Q, E);
        // The outline has priority over the crossing count: a point within Tol of an edge returns
        // 0 whatever the count is so far.
        if (PointOnSegment(P, Q, E, Tol))
            return 0;
        // The range is open at Q and closed at E, so a shared vertex counts once and a vertical
        // edge not at all. The products compare P's y with the edge's y at P.x without dividing;
        // E.x - Q.x is positive here, so the comparison keeps its direction.
        if (Q.x() < P.x() && P.x() <= E.x() &&
            (int64_t(P.y()) - Q.y()) * (int64_t(E.x()) - Q.x()) <
                (int64_t(E.y()) - Q.y()) * (int64_t(P.x()) - Q.x()))
            R = -R;
    }
    return R;
}

QPolygon RectToPolygon(const QRect &Rect)
{
    // The far edges are used, so a 10 x 10 rectangle at (0, 0) has its last corner at (0, 10) and
    // area 100. The corners run clockwise on screen, which gives a positive signed area.
    const int L = Rect.x(), T = Rect.y(), R = RectRight(Rect), B = RectBottom(Rect);
    return QPolygon({QPoint(L, T), QPoint(R, T), QPoint(R, B), QPoint(L, B)});
}

bool RectInPolygon(const QRect &Rect, const QPolygon &Poly)
{
    const QPolygon Corners = RectToPolygon(Rect);
    // Only the corners are tested, with the even-odd rule: a rectangle checked against its own
    // outline gives false, because its right and bottom corners count as outside.
    return std::all_of(Corners.cbegin(), Corners.cend(),
                       [&](const QPoint &C) { return PointInPolygon(C, Poly); });
}

bool RectCornerInPolygon(const QRect &Rect, const QPolygon &Poly)
{
    const QPolygon Corners = RectToPolygon(Rect);
    // A polygon lying wholly within the rectangle holds none of its corners and gives false;
    // RectIntersectsPolygon covers that case by area.
    return std::any_of(Corners.cbegin(), Corners.cend(),
                       [&](const QPoint &C) { return PointInPolygon(C, Poly); });
}

bool PolygonsOverlap(const QPolygon &A, const QPolygon &B)
{
    // Shapes that merely touch share no area and do not overlap.
    return IntersectionArea(A, B) > 0;
}

bool RectIntersectsPolygon(const QRect &Rect, const QPolygon &Poly)
{
    return PolygonsOverlap(RectToPolygon(Rect), Poly);
}

bool PointsNear(const QPoint &A, const QPoint &B, int Tol)
{
    // The neighbourhood is a square, not a circle: (0, 0) and (3, 3) are near with Tol 3 although
    // their distance is about 4.24.
    return std::abs(int64_t(A.x()) - B.x()) <= Tol && std::abs(int64_t(A.y()) - B.y()) <= Tol;
}

QPoint MidPoint(const QPoint &A, const QPoint &B)
{
    // Integer division truncates towards zero, as the plan code expects.
    return QPoint(int((int64_t(A.x()) + B.x()) / 2), int((int64_t(A.y()) + B.y()) / 2));
}

double SignedDistanceToLine(const QPoint &P, const QPoint &A, const QPoint &B)
{
    // Without a direction there is no side, so the plain distance is returned, which is never
    // negative; this also avoids dividing by zero.
    if (A == B)
        return Distance(P, A);
    // Positive means to the right of A-B as seen on screen: for A (0, 0), B (10, 0) and P (5, 3)
    // the product is 30, and divided by the length 10 gives 3.
    const int64_t Cross = (int64_t(B.x()) - A.x()) * (int64_t(P.y()) - A.y()) -
                          (int64_t(B.y()) - A.y()) * (int64_t(P.x()) - A.x());
    return double(Cross) / Distance(A, B);
}

int SideOfLine(const QPoint &P, const QPoint &A, const QPoint &B, int Tol)
{
    const double D = SignedDistanceToLine(P, A, B);
    if (D < -Tol)
        return -1;
    if (D > Tol)
        return 1;
    return 0;
}

bool PointOnSegment(const QPoint &P, const QPoint &A, const QPoint &B, int Tol)
{
    // The line test below treats A-B as endless, so the box widened by Tol is what limits it to
    // the segment.
    if (P.x() < std::min(A.x(), B.x()) - Tol || P.x() > std::max(A.x(), B.x()) + Tol)
        return false;
    if (P.y() < std::min(A.y(), B.y()) - Tol || P.y() > std::max(A.y(), B.y()) + Tol)
        return false;
    return SideOfLine(P, A, B, Tol) == 0;
}

bool PointNearSegment(const QPoint &P, const QPoint &A, const QPoint &B, int Tol)
{
    if (P.x() < std::min(A.x(), B.x()) - Tol || P.x() > std::max(A.x(), B.x()) + Tol)
        return false;
    if (P.y() < std::min(A.y(), B.y()) - Tol || P.y() > std::max(A.y(), B.y()) + Tol)
        return false;
    // Measures along the axes instead of at right angles, and one axis within Tol is enough. This
    // is stricter on slanted lines: for (0, 0)-(10, 10), P (3, 7) and Tol 3 both offsets are 4 and
    // the result is false, while PointOnSegment sees a distance of 2.83 and accepts it.
    if (A.x() != B.x()) {
        const int Y =
            RoundToInt(A.y() + double(B.y() - A.y()) * double(P.x() - A.x()) / double(B.x() - A.x()));
        if (std::abs(int64_t(Y) - P.y()) <= Tol)
            return true;
    }
    if (A.y() != B.y()) {
        const int X =
            RoundToInt(A.x() + double(B.x() - A.x()) * double(P.y() - A.y()) / double(B.y() - A.y()));
        if (std::abs(int64_t(X) - P.x()) <= Tol)
            return true;
    }
    return false;
}

bool PointOnPolyline(const QPoint &P, const QPolygon &Points, int Tol, bool Closed)
{
    const qsizetype N = Points.size();
    for (qsizetype I = 0; I + 1 < N; ++I)
        if (PointNearSegment(P, Points[I], Points[I + 1], Tol))
            return true;
    // With two points the closing edge would only repeat the one already tested.
    return Closed && N >= 3 && PointNearSegment(P, Points[0], Points[N - 1], Tol);
}

bool SegmentsIntersect(const QPoint &A, const QPoint &B, const QPoint &C, const QPoint &D)
{
    auto Straddles = [](double T1, double T2) {
        return (T1 <= 180 && T2 >= 180) || (T1 >= 180 && T2 <= 180);
    };
    // Each segment's ends must lie on different sides of the other's line, which shows as turn
    // angles on either side of 180. For A (0, 0), B (10, 0), C (5, -5) and D (5, 5) the first pair
    // is 45 and 315.
    return Straddles(TurnAngle(A, B, C), TurnAngle(A, B, D)) &&
           Straddles(TurnAngle(C, D, A), TurnAngle(C, D, B));
}

bool IntersectSegments(const QPoint &A1, const QPoint &A2, const QPoint &B1, const QPoint &B2, int Tol,
                       QPoint &Point, bool &OnA, bool &OnB)
{
    Point = QPoint();
    OnA = false;
    OnB = false;
    const int64_t Ax = int64_t(A2.x()) - A1.x(), Ay = int64_t(A2.y()) - A1.y();
    const int64_t Bx = int64_t(B2.x()) - B1.x(), By = int64_t(B2.y()) - B1.y();
    // Cross product of the two directions, 0 for parallel lines. Tol is compared with this product
    // too, where it is not a distance in pixels.
    const int64_t M = Ax * By - Bx * Ay;
    if (std::abs(M) <= Tol)
        return false;
    const int64_t C1 = int64_t(B1.x()) * By - int64_t(B1.y()) * Bx;
    const int64_t C2 = int64_t(A1.x()) * Ay - int64_t(A1.y()) * Ax;
    // The numerators are products of three coordinates: long double keeps them exact.
    const long double X = ((long double)Ax * C1 - (long double)Bx * C2) / M;
    const long double Y = ((long double)Ay * C1 - (long double)By * C2) / M;
    Point = QPoint(RoundToInt(double(X)), RoundToInt(double(Y)));
    auto Within = [Tol](long double V, int E1, int E2) {
        return V >= (long double)std::min(E1, E2) - Tol && V <= (long double)std::max(E1, E2) + Tol;
    };
    // The flags use the unrounded crossing. Both can be false while the result is true: the lines
    // then meet outside the segments.
    OnA = Within(X, A1.x(), A2.x()) && Within(Y, A1.y(), A2.y());
    OnB = Within(X, B1.x(), B2.x()) && Within(Y, B1.y(), B2.y());
    return true;
}

double SignedPolygonArea(const QPolygon &Poly)
{
    const qsizetype N = Poly.size();
    if (N < 3)
        return 0;
    int64_t Sum = 0;
    for (qsizetype I = 0; I < N; ++I) {
        const QPoint &P = Poly[I];
        const QPoint &Q = Poly[(I + 1) % N];
        // Each term is twice a signed triangle area, so halving waits until the exact integer sum
        // is complete. The corners (0, 0), (4, 0), (4, 3), (0, 3) sum to 24, area 12.
        Sum += int64_t(P.x()) * Q.y() - int64_t(P.y()) * Q.x();
    }
    return double(Sum) / 2.0;
}

double PolygonArea(const QPolygon &Poly)
{
    return std::fabs(SignedPolygonArea(Poly));
}

double PolygonsArea(const TPolygons &Polys)
{
    double Sum = 0;
    // Each outline adds its absolute area, so direction does not matter and overlapping outlines
    // count repeatedly.
    for (const QPolygon &P : Polys)
        Sum += PolygonArea(P);
    return Sum;
}

double IntersectionArea(const QPolygon &A, const QPolygon &B)
{
    return PolygonsArea(PolygonBoolean(0, A, B, 1));
}

double VectorAngle(const QPoint &A, const QPoint &B)
{
    const int64_t Dx = int64_t(B.x()) - A.x();
    const int64_t Dy = int64_t(B.y()) - A.y();
    // Angle to the x axis within 0 to 90, which the signs then place in a quadrant: (-1, -1) has
    // 45 and becomes 225. Equal points fall under Dx = 0 and give 90.
    const double Base = Dx == 0 ? 90.0 : std::atan(double(std::abs(Dy)) / double(std::abs(Dx))) * kRadToDeg;
    if (Dx < 0 && Dy < 0)
        return 180 + Base;
    if (Dx < 0)
        return 180 - Base;
    if (Dy < 0)
        return 360 - Base;
    return Base;
}

double TurnAngle(const QPoint &A, const QPoint &B, const QPoint &C)
{
    // Angle at B from the arm BA to the arm BC, clockwise on screen; 180 is straight on. Both
    // directions are below 360, so adding 360 once is enough.
    double T = VectorAngle(B, C) - VectorAngle(B, A);
    if (T < 0)
        T += 360;
    return T;
}

bool IsCorrectPolygon(const QPolygon &Points)
{
    const qsizetype N = Points.size();
    // Two points make no outline; the angle sums below would accept them.
    if (N < 3)
        return false;
    for (qsizetype I = 0; I < N; ++I) {
        const QPoint &P = Points[I];
        const QPoint &Q = Points[(I + 1) % N];
        // Neighbouring points less than 3 pixels apart on both axes are refused, the closing pair
        // included.
        if (std::abs(int64_t(P.x()) - Q.x()) < 3 && std::abs(int64_t(P.y()) - Q.y()) < 3)
            return false;
    }
    double S1 = 0, S2 = 0;
    for (qsizetype I = 0; I < N; ++I) {
        const double C = TurnAngle(Points[(I + N - 1) % N], Points[I], Points[(I + 1) % N]);
        S1 += C;
        S2 += 360 - C;
    }
    // The interior angles of a simple polygon add up to (N - 2) * 180. Depending on the direction
    // of travel they are in S1 or S2, so either may match: a clockwise square has S1 = 1080 and S2
    // = 360. A bow-tie of four points has 720 in both and fails.
    const double Expected = double(N - 2) * 180;
    return std::fabs(S1 - Expected) < 0.0001 || std::fabs(S2 - Expected) < 0.0001;
}

QRect PolygonBounds(const QPolygon &Points)
{
    if (Points.isEmpty())
        return QRect(0, 0, 1, 1);
    int MinX = Points[0].x(), MaxX = MinX, MinY = Points[0].y(), MaxY = MinY;
    for (const QPoint &P : Points) {
        MinX = std::min(MinX, P.x());
        MaxX = std::max(MaxX, P.x());
        MinY = std::min(MinY, P.y());
        MaxY = std::max(MaxY, P.y());
    }
    // The points (2, 3) and (5, 7) give width 4 and height 5, as both end pixels are covered.
    return RectFromEdges(MinX, MinY, MaxX + 1, MaxY + 1);
}

QRect ExtendRectByPoint(const QRect &Rect, const QPoint &P)
{
    return RectFromEdges(std::min(Rect.x(), P.x()), std::min(Rect.y(), P.y()),
                         std::max(RectRight(Rect), P.x()), std::max(RectBottom(Rect), P.y()));
}

namespace {

// One uniform scale from the source into the destination. A source side of size 0 gives no
// ratio; with both of size 0 every point maps onto the destination's corner whatever the scale.
double UniformScale(const QRect &SrcRect, const QRect &DstRect)
{
    const bool HasW = SrcRect.width() != 0, HasH = SrcRect.height() != 0;
    const double Sw = HasW ? double(DstRect.width()) / SrcRect.width() : 0;
    const double Sh = HasH ? double(DstRect.height()) / SrcRect.height() : 0;
    // The smaller ratio makes the source fit both ways: 200 x 100 into 100 x 100 uses 0.5.
    if (HasW && HasH)
        return std::min(Sw, Sh);
    if (HasW)
        return Sw;
    if (HasH)
        return Sh;
    return 1;
}

QPoint ScalePoint(const QPoint &P, const QRect &SrcRect, const QRect &DstRect, double S)
{
    // The destination corner is added after rounding, so moving the destination shifts the result
    // without changing its shape. The image is anchored at that corner, not centred.
    return QPoint(RoundToInt(double(int64_t(P.x()) - SrcRect.x()) * S) + DstRect.x(),
                  RoundToInt(double(int64_t(P.y()) - SrcRect.y()) * S) + DstRect.y());
}

} // namespace

QPolygon ScalePointsToRect(const QRect &SrcRect, const QRect &DstRect, const QPolygon &Points)
{
    const double S = UniformScale(SrcRect, DstRect);
    QPolygon Result;
    Result.reserve(Points.size());
    for (const QPoint &P : Points)
        Result.append(ScalePoint(P, SrcRect, DstRect, S));
    return Result;
}

QRect ScaleRectToRect(const QRect &SrcRect, const QRect &DstRect, const QRect &R)
{
    const double S = UniformScale(SrcRect, DstRect);
    const QPoint TopLeft = ScalePoint(QPoint(R.x(), R.y()), SrcRect, DstRect, S);
    // The far corner is scaled instead of the size, so rectangles sharing an edge still share it
    // afterwards. At scale 0.5, x ranges 0-3 and 3-6 become 0-2 and 2-3.
    const QPoint BottomRight = ScalePoint(QPoint(RectRight(R), RectBottom(R)), SrcRect, DstRect, S);
    return RectFromEdges(TopLeft.x(), TopLeft.y(), BottomRight.x(), BottomRight.y());
}

QRect RoundFloatRect(const QRectF &R)
{
    // Rounding edges can differ from rounding the size: x 1.4 with width 1.4 gives edges 1 and 3,
    // width 2.
    return RectFromEdges(RoundToInt(R.x()), RoundToInt(R.y()), RoundToInt(R.x() + R.width()),
                         RoundToInt(R.y() + R.height()));
}

// --- Constructions --------------------------------------------------------------------------

QPoint PointAtDistance(const QPoint &P1, const QPoint &P2, double D)
{
    const TUnitVector U = UnitVector(P1, P2);
    // D may exceed the distance to P2, and a negative D goes the opposite way.
    return Offset(P1, D * U.X, D * U.Y);
}

QPoint PerpendicularPoint(const QPoint &P1, const QPoint &P2, double D)
{
    const TUnitVector U = UnitVector(P1, P2);
    // The direction turned by 90 degrees: from (0, 0) towards (10, 0), D = 5 gives (0, 5), to the
    // right on screen. That is the side where SignedDistanceToLine is positive; a negative D takes
    // the other.
    return Offset(P1, -D * U.Y, D * U.X);
}

bool RectifyQuad(QPolygon &Points, double Side1, double Side2, double Scale)
{
    if (Points.size() != 4)
        return false;
    const QPoint P0 = Points[0];
    const TUnitVector U = UnitVector(P0, Points[1]);
    const bool UseScale = Scale != 0;
    // Points[0] and the direction of the first edge stay fixed. A real length counts only if Scale
    // is also non-zero; otherwise the present length is kept, for the second side the mean of the
    // two opposite edges.
    const double L1 = (Side1 != 0 && UseScale) ? Side1 / Scale : Distance(P0, Points[1]);
    const double L2 = (Side2 != 0 && UseScale)
                          ? Side2 / Scale
                          : (Distance(P0, Points[3]) + Distance(Points[1], Points[2])) / 2;
    const QPoint NewP1 = Offset(P0, L1 * U.X, L1 * U.Y);
    // Keep the rectangle on the side of the first edge where P2 was.
    const double W = TurnAngle(P0, NewP1, Points[2]) > 180 ? L2 : -L2;
    // The same offset from both ends of the first edge makes the shape a rectangle, up to
    // rounding.
    const QPoint NewP2 = Offset(NewP1, -W * U.Y, W * U.X);
    const QPoint NewP3 = Offset(P0, -W * U.Y, W * U.X);
    const bool Changed = NewP1 != Points[1] || NewP2 != Points[2] || NewP3 != Points[3];
    Points[1] = NewP1;
    Points[2] = NewP2;
    Points[3] = NewP3;
    return Changed;
}
