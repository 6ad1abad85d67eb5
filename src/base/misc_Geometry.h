// Plan geometry: point and polygon tests, measures and constructions.
//
// Coordinates are integer image pixels, x to the right and y downwards. A polygon is a QPolygon
// whose closing edge runs from the last point back to the first. Tolerances are in pixels.
//
// Rectangles: a QRect keeps its usual meaning (x, y, width, height), and its far edges are
// x() + width() and y() + height(), one past the last covered pixel. Where the functions below
// speak of Right and Bottom they mean these far edges (see RectRight / RectBottom), so the
// bounds of a single pixel are QRect(x, y, 1, 1) and agree with QPolygon::boundingRect().
#pragma once

#include <QList>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRectF>

// Polygons produced by the Boolean operations and merging.
using TPolygons = QList<QPolygon>;

// Half to even, clamped to int: a degenerate construction (a near-parallel crossing far away)
// must not wrap around.
int RoundToInt(double V);
// Euclidean distance of two points, in pixels.
double Distance(const QPoint &A, const QPoint &B);

inline int RectRight(const QRect &R)
{
    return R.x() + R.width();
}
inline int RectBottom(const QRect &R)
{
    return R.y() + R.height();
}
// The rectangle with the given edges; Right and Bottom are far edges.
inline QRect RectFromEdges(int Left, int Top, int Right, int Bottom)
{
    return QRect(Left, Top, Right - Left, Bottom - Top);
}

// --- Tests and measures ---------------------------------------------------------------------

// Even-odd crossing rule without tolerance: a point on a left or top edge counts as inside, on a
// right or bottom edge as outside.
bool PointInPolygon(const QPoint &P, const QPolygon &Points);
// 1 inside, 0 on the outline (within Tol), -1 outside; fewer than three points give -1.
int PointInPolygonTol(const QPoint &P, const QPolygon &Poly, int Tol);
bool RectInPolygon(const QRect &Rect, const QPolygon &Poly);
bool RectCornerInPolygon(const QRect &Rect, const QPolygon &Poly);
QPolygon RectToPolygon(const QRect &Rect);
bool PolygonsOverlap(const QPolygon &A, const QPolygon &B);
bool RectIntersectsPolygon(const QRect &Rect, const QPolygon &Poly);

bool PointsNear(const QPoint &A, const QPoint &B, int Tol);
QPoint MidPoint(const QPoint &A, const QPoint &B);
double SignedDistanceToLine(const QPoint &P, const QPoint &A, const QPoint &B);
int SideOfLine(const QPoint &P, const QPoint &A, const QPoint &B, int Tol);
bool PointOnSegment(const QPoint &P, const QPoint &A, const QPoint &B, int Tol);
bool PointNearSegment(const QPoint &P, const QPoint &A, const QPoint &B, int Tol);
bool PointOnPolyline(const QPoint &P, const QPolygon &Points, int Tol, bool Closed);
bool SegmentsIntersect(const QPoint &A, const QPoint &B, const QPoint &C, const QPoint &D);

// Crossing of the lines A1-A2 and B1-B2. False for (nearly) parallel lines, which leaves Point
// at (0, 0) and both flags false. OnA / OnB tell whether the crossing lies on each segment
// (their coordinate ranges widened by Tol).
bool IntersectSegments(const QPoint &A1, const QPoint &A2, const QPoint &B1, const QPoint &B2, int Tol,
                       QPoint &Point, bool &OnA, bool &OnB);

double SignedPolygonArea(const QPolygon &Poly);
double PolygonArea(const QPolygon &Poly);
double PolygonsArea(const TPolygons &Polys);
double IntersectionArea(const QPolygon &A, const QPolygon &B);

// Direction from A to B in degrees in [0, 360), measured with y downwards (down is 90).
double VectorAngle(const QPoint &A, const QPoint &B);
double TurnAngle(const QPoint &A, const QPoint &B, const QPoint &C);
bool IsCorrectPolygon(const QPolygon &Points);

// (min X, min Y) to (max X + 1, max Y + 1); no points give QRect(0, 0, 1, 1).
QRect PolygonBounds(const QPolygon &Points);
// The smallest rectangle holding Rect and P; far edges reach P itself (no + 1).
QRect ExtendRectByPoint(const QRect &Rect, const QPoint &P);
QPolygon ScalePointsToRect(const QRect &SrcRect, const QRect &DstRect, const QPolygon &Points);
QRect ScaleRectToRect(const QRect &SrcRect, const QRect &DstRect, const QRect &R);
// Each edge rounded to the nearest integer, halves to even.
QRect RoundFloatRect(const QRectF &R);

// --- Constructions --------------------------------------------------------------------------

QPoint PointAtDistance(const QPoint &P1, const QPoint &P2, double D);
QPoint PerpendicularPoint(const QPoint &P1, const QPoint &P2, double D);
// Makes four points a rectangle with sides Side1 (P0-P1) and Side2 (real lengths divided by
// Scale, or the present lengths when a value is 0). True when any point changed.
bool RectifyQuad(QPolygon &Points, double Side1, double Side2, double Scale);
