// Point lists, Boolean operations on two polygons, merging of a set of polygons, and the
// scan-line polygon filler.
//
// The Boolean operations work on integer outlines edge by edge (insert crossings, classify each
// edge against the other polygon, pick edges by operation, chain them). Their output order and
// the fragments they drop end up in stored plan data, so they must not be swapped for a general
// clipping library.
#pragma once

#include "base/misc_Geometry.h"
#include "base/u_HPoint.h"

#include <QList>
#include <QPoint>
#include <QPolygon>

#include <cstdint>
#include <functional>

// --- Point lists ----------------------------------------------------------------------------

using TArrayOfPoint = QPolygon;
using TPointList = QList<QPoint>;

// A horizontal run of a scan line, from X to X + Count.
#pragma pack(push, 1)
struct TRange {
    int32_t X = 0;
    uint16_t Count = 0;
};
#pragma pack(pop)
using TRangeList = QList<TRange>;

// --- Boolean operations ---------------------------------------------------------------------

// Position of an edge relative to another polygon. The classifier yields every value except
// polyOutsideEdge and polyInsideEdge, which exist for the selection sets.
enum TPolygonPosition : uint8_t {
    polyOutsideInside, // the edge crosses the outline
    polyOutside,
    polyOutsideTouch,
    polyOutsideEdge,
    polyEdge,
    polyInsideEdge,
    polyInsideTouch,
    polyInside,
};

struct TSegment {
    QPoint P1;
    QPoint P2;
    TPolygonPosition SegmentPosition = polyOutside;
};

TPolygonPosition ClassifySegment(const QPoint &P1, const QPoint &P2, const QPolygon &Poly, int Tol);

// Inserts the crossings and touching vertices of A and B into both outlines, one at a time until
// nothing more is found. Nothing happens when either polygon is empty.
void InsertIntersections(QPolygon &A, QPolygon &B, int Tol);

// Operation 0 intersection, 1 union, 2 difference A minus B; any other value gives no polygons.
// The union of outlines that touch along an edge is the outline around both: the edge they share
// is left out where they lie on either side of it, and taken once where they lie on one side.
TPolygons PolygonBoolean(int Operation, const QPolygon &A, const QPolygon &B, int Tol);

// Merges every pair whose union is one polygon, pass after pass, and answers the non-empty rest
// in their order.
TPolygons UnionPolygons(const TPolygons &Polys, int Tol);

// --- Scan-line filling ----------------------------------------------------------------------

class TCustomPoligonFiller;
using TPoligonFillProc = std::function<void(TCustomPoligonFiller *Sender, int FromX, int ToX, int Y)>;

// Calls the span operation for every run of every scan line inside a polygon (non-zero
// winding; an edge covers the rows from its upper end up to, not including, its lower end).
class TCustomPoligonFiller {
public:
    TCustomPoligonFiller() = default;
    virtual ~TCustomPoligonFiller() = default;
    TCustomPoligonFiller(const TCustomPoligonFiller &) = delete;
    TCustomPoligonFiller &operator=(const TCustomPoligonFiller &) = delete;

    const TPoligonFillProc &OnFill() const { return FOnFill; }
    void SetOnFill(TPoligonFillProc AValue) { FOnFill = std::move(AValue); }

    // With AExclBounds the outermost rows and the two end cells of every run are left out.
    virtual void FillPoligon(const QPolygon &APoints, bool AExclBounds);

protected:
    // One run of row Y from FromX to ToX; calls OnFill when it is set.
    virtual void DoFill(int FromX, int ToX, int Y);

private:
    TPoligonFillProc FOnFill;
};
