#include "base/uPolygons.h"

#include "base/FloatUtils.h"
#include "base/misc_Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

int64_t SquaredDistance(const QPoint &A, const QPoint &B)
{
    const int64_t Dx = int64_t(A.x()) - B.x(), Dy = int64_t(A.y()) - B.y();
    return Dx * Dx + Dy * Dy;
}

struct TBox {
    int MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

TBox SegmentBox(const QPoint &A, const QPoint &B)
{
    return {std::min(A.x(), B.x()), std::min(A.y(), B.y()), std::max(A.x(), B.x()), std::max(A.y(), B.y())};
}

TBox PolygonBox(const QPolygon &P)
{
    TBox B{P[0].x(), P[0].y(), P[0].x(), P[0].y()};
    for (const QPoint &Q : P) {
        B.MinX = std::min(B.MinX, Q.x());
        B.MinY = std::min(B.MinY, Q.y());
        B.MaxX = std::max(B.MaxX, Q.x());
        B.MaxY = std::max(B.MaxY, Q.y());
    }
    return B;
}

// True when no point of one box lies within Gap of the other box (Chebyshev distance).
bool BoxesApart(const TBox &A, const TBox &B, int64_t Gap)
{
    return int64_t(A.MaxX) + Gap < B.MinX || int64_t(B.MaxX) + Gap < A.MinX ||
           int64_t(A.MaxY) + Gap < B.MinY || int64_t(B.MaxY) + Gap < A.MinY;
}

// Handles one pair of edges (PA, CA = A[I]) and (PB, CB = B[J]); answers whether anything was
// inserted.
bool InsertForEdgePair(QPolygon &A, qsizetype I, QPolygon &B, qsizetype J, int Tol)
{
    const QPoint PA = A[(I + A.size() - 1) % A.size()], CA = A[I];
    const QPoint PB = B[(J + B.size() - 1) % B.size()], CB = B[J];
    QPoint X;
    bool OnA = false, OnB = false;
    bool Inserted = false;
    if (IntersectSegments(PA, CA, PB, CB, Tol, X, OnA, OnB)) {
        if (!(OnA && OnB))
            return false;
        if (!PointsNear(X, PA, Tol) && !PointsNear(X, CA, Tol)) {
            A.insert(I, X);
            Inserted = true;
        }
        if (!PointsNear(X, PB, Tol) && !PointsNear(X, CB, Tol)) {
            B.insert(J, X);
            Inserted = true;
        }
        return Inserted;
    }
    // Parallel edges: put the ends of each that lie on the other into it, nearer end first, so
    // that both land in their order along the edge.
    auto InsertEnds = [&](QPolygon &Target, qsizetype Index, const QPoint &From, const QPoint &To,
                          const QPoint &E1, const QPoint &E2) {
        const bool SecondFirst = SquaredDistance(E2, From) < SquaredDistance(E1, From);
        const QPoint Order[2] = {SecondFirst ? E2 : E1, SecondFirst ? E1 : E2};
        for (const QPoint &E : Order) {
            if (PointOnSegment(E, From, To, Tol) && !PointsNear(E, From, Tol) && !PointsNear(E, To, Tol)) {
                Target.insert(Index++, E);
                Inserted = true;
            }
        }
    };
    InsertEnds(A, I, PA, CA, PB, CB);
    InsertEnds(B, J, PB, CB, PA, CA);
    return Inserted;
}

bool InsertFirstIntersection(QPolygon &A, QPolygon &B, int Tol)
{
    // Edges whose boxes are further apart than 2 Tol can neither cross within Tol nor touch.
    const int64_t Gap = 2 * int64_t(std::max(Tol, 0));
    for (qsizetype I = 0; I < A.size(); ++I) {
        const TBox EA = SegmentBox(A[(I + A.size() - 1) % A.size()], A[I]);
        for (qsizetype J = 0; J < B.size(); ++J) {
            if (BoxesApart(EA, SegmentBox(B[(J + B.size() - 1) % B.size()], B[J]), Gap))
                continue;
            if (InsertForEdgePair(A, I, B, J, Tol))
                return true;
        }
    }
    return false;
}

void AppendEdges(std::vector<TSegment> &Segments, const QPolygon &P)
{
    const qsizetype N = P.size();
    for (qsizetype I = 0; I < N; ++I)
        Segments.push_back({P[(I + N - 1) % N], P[I], polyOutside});
}

// Joins segments end to end into outlines. Each outline starts at the list's last segment; a
// pass over the list, from its end, takes every segment that continues the current point, and
// a pass that takes nothing backs up one point. Outlines of two points or fewer are dropped.
TPolygons ChainSegments(std::vector<TSegment> Segments, int Tol)
{
    TPolygons Result;
    while (!Segments.empty()) {
        const QPoint Start = Segments.back().P1;
        QPoint Current = Start;
        QPolygon Poly;
        for (;;) {
            bool Taken = false;
            for (qsizetype K = qsizetype(Segments.size()) - 1; K >= 0; --K) {
                const TSegment &S = Segments[size_t(K)];
                QPoint Other;
                if (PointsNear(S.P1, Current, Tol))
                    Other = S.P2;
                else if (PointsNear(S.P2, Current, Tol))
                    Other = S.P1;
                else
                    continue;
                Poly.append(Current);
                Current = Other;
                // The last segment moves into the gap; it has been looked at in this pass.
                Segments[size_t(K)] = Segments.back();
                Segments.pop_back();
                Taken = true;
            }
            if (!Taken) {
                if (Poly.isEmpty())
                    break;
                Current = Poly.takeLast();
            }
            if (PointsNear(Current, Start, Tol) || Segments.empty() || Poly.isEmpty())
                break;
        }
        if (Poly.size() > 2)
            Result.append(Poly);
    }
    return Result;
}

constexpr unsigned Bit(TPolygonPosition P)
{
    return 1u << P;
}

bool SelectionSets(int Operation, unsigned &SetA, unsigned &SetB)
{
    switch (Operation) {
    case 0:
        SetA = Bit(polyEdge) | Bit(polyInsideEdge) | Bit(polyInsideTouch) | Bit(polyInside);
        SetB = Bit(polyInsideEdge) | Bit(polyInsideTouch) | Bit(polyInside);
        return true;
    case 1:
        // A stretch of outline the two share is taken from B alone, and only where both lie on
        // the same side of it (see SharedEdgeIsOutline); A's copy would double it.
        SetA = Bit(polyOutside) | Bit(polyOutsideTouch) | Bit(polyOutsideEdge);
        SetB = SetA | Bit(polyEdge);
        return true;
    case 2:
        SetA = Bit(polyOutside) | Bit(polyOutsideTouch) | Bit(polyEdge);
        SetB = Bit(polyInsideTouch) | Bit(polyInside);
        return true;
    default:
        return false;
    }
}

// For a union: whether an edge P1-P2 of P that lies on Other's outline stays outline, that is
// whether P and Other lie on the same side of it. Where they lie on either side (two rooms wall
// to wall, a door set against a room) the edge is inside the union and would be left in it as a
// slit. The sides follow from the directions of the two edges and the turning of the outlines.
// An edge of Other that holds the whole edge is always there once the crossings are inserted;
// should none be found, the edge is kept.
bool SharedEdgeIsOutline(const QPoint &P1, const QPoint &P2, const QPolygon &P, const QPolygon &Other,
                         int Tol)
{
    const qsizetype N = Other.size();
    for (qsizetype I = 0; I < N; ++I) {
        const QPoint &V = Other[(I + N - 1) % N];
        const QPoint &W = Other[I];
        if (V == W || !PointOnSegment(P1, V, W, Tol) || !PointOnSegment(P2, V, W, Tol))
            continue;
        const int64_t Dot =
            int64_t(P2.x() - P1.x()) * (W.x() - V.x()) + int64_t(P2.y() - P1.y()) * (W.y() - V.y());
        const bool SameDirection = Dot > 0;
        const bool SameTurning = (SignedPolygonArea(P) > 0) == (SignedPolygonArea(Other) > 0);
        return SameDirection == SameTurning;
    }
    return true;
}

void SelectEdges(std::vector<TSegment> &Segments, const QPolygon &P, const QPolygon &Other, unsigned Set,
                 int Tol, bool AUnion)
{
    const qsizetype N = P.size();
    for (qsizetype I = 0; I < N; ++I) {
        const QPoint &P1 = P[(I + N - 1) % N];
        const QPoint &P2 = P[I];
        const TPolygonPosition Pos = ClassifySegment(P1, P2, Other, Tol);
        if (!(Set & Bit(Pos)))
            continue;
        if (AUnion && Pos == polyEdge && !SharedEdgeIsOutline(P1, P2, P, Other, Tol))
            continue;
        Segments.push_back({P1, P2, Pos});
    }
}

} // namespace

TPolygonPosition ClassifySegment(const QPoint &P1, const QPoint &P2, const QPolygon &Poly, int Tol)
{
    const int C = PointInPolygonTol(P1, Poly, Tol);
    const int D = PointInPolygonTol(P2, Poly, Tol);
    if (C != 0 && C + D == 0)
        return polyOutsideInside;
    const qsizetype N = Poly.size();
    const TBox Box = SegmentBox(P1, P2);
    const int64_t Gap = 2 * int64_t(std::max(Tol, 0));
    for (qsizetype I = 0; I < N; ++I) {
        const QPoint &V = Poly[(I + N - 1) % N];
        const QPoint &W = Poly[I];
        // A crossing on both edges lies within Tol of both boxes.
        if (BoxesApart(Box, SegmentBox(V, W), Gap))
            continue;
        QPoint X;
        bool OnA = false, OnB = false;
        if (IntersectSegments(P1, P2, V, W, Tol, X, OnA, OnB) && OnA && OnB && !PointsNear(X, P1, Tol) &&
            !PointsNear(X, P2, Tol) && !PointsNear(X, V, Tol) && !PointsNear(X, W, Tol))
            return polyOutsideInside;
    }
    if (C == 0 && D == 0) {
        switch (PointInPolygonTol(MidPoint(P1, P2), Poly, Tol)) {
        case 1:
            return polyInsideTouch;
        case -1:
            return polyOutsideTouch;
        default:
            return polyEdge;
        }
    }
    if (C == 0 || D == 0)
        return (C + D > 0) ? polyInsideTouch : polyOutsideTouch;
    return C > 0 ? polyInside : polyOutside;
}

void InsertIntersections(QPolygon &A, QPolygon &B, int Tol)
{
    if (A.isEmpty() || B.isEmpty())
        return;
    // Sound outlines need at most one insertion per edge pair and per vertex; crossings rounded
    // to whole pixels can keep producing new ones, so the number of passes is bounded with a
    // wide margin.
    const int64_t MaxPasses = 4 * (int64_t(A.size()) + 1) * (int64_t(B.size()) + 1);
    for (int64_t Pass = 0; Pass < MaxPasses; ++Pass)
        if (!InsertFirstIntersection(A, B, Tol))
            return;
}

TPolygons PolygonBoolean(int Operation, const QPolygon &A, const QPolygon &B, int Tol)
{
    unsigned SetA = 0, SetB = 0;
    if (!SelectionSets(Operation, SetA, SetB))
        return {};
    QPolygon WA = A, WB = B;
    InsertIntersections(WA, WB, Tol);
    std::vector<TSegment> Segments;
    Segments.reserve(size_t(WA.size() + WB.size()));
    SelectEdges(Segments, WA, WB, SetA, Tol, Operation == 1);
    SelectEdges(Segments, WB, WA, SetB, Tol, Operation == 1);
    return ChainSegments(std::move(Segments), Tol);
}

TPolygons UnionPolygons(const TPolygons &Polys, int Tol)
{
    TPolygons Set = Polys;
    std::vector<TBox> Boxes(size_t(Set.size()));
    for (qsizetype I = 0; I < Set.size(); ++I)
        if (!Set[I].isEmpty())
            Boxes[size_t(I)] = PolygonBox(Set[I]);
    auto NonEmpty = [&Set] {
        return std::count_if(Set.cbegin(), Set.cend(), [](const QPolygon &P) { return !P.isEmpty(); });
    };
    const int64_t Gap = 2 * int64_t(std::max(Tol, 0));
    while (NonEmpty() > 1) {
        bool Merged = false;
        for (qsizetype I = 0; I < Set.size(); ++I) {
            if (Set[I].isEmpty())
                continue;
            for (qsizetype J = I + 1; J < Set.size(); ++J) {
                if (Set[J].isEmpty())
                    continue;
                TPolygons U;
                if (BoxesApart(Boxes[size_t(I)], Boxes[size_t(J)], Gap)) {
                    // Far apart, no crossing is inserted and every edge lies outside the other
                    // polygon: the union is just both edge lists chained.
                    std::vector<TSegment> Segments;
                    AppendEdges(Segments, Set[I]);
                    AppendEdges(Segments, Set[J]);
                    U = ChainSegments(std::move(Segments), Tol);
                } else {
                    U = PolygonBoolean(1, Set[I], Set[J], Tol);
                }
                if (U.size() == 1) {
                    Set[I] = U[0];
                    Boxes[size_t(I)] = PolygonBox(Set[I]);
                    Set[J].clear();
                    Merged = true;
                }
            }
        }
        if (!Merged)
            break;
    }
    TPolygons Result;
    for (const QPolygon &P : Set)
        if (!P.isEmpty())
            Result.append(P);
    return Result;
}

// --- Scan-line filling ----------------------------------------------------------------------

void TCustomPoligonFiller::DoFill(int FromX, int ToX, int Y)
{
    if (FOnFill)
        FOnFill(this, FromX, ToX, Y);
}

void TCustomPoligonFiller::FillPoligon(const QPolygon &APoints, bool AExclBounds)
{
    const qsizetype N = APoints.size();
    const QRect Bounds = PolygonBounds(APoints);
    const int E = AExclBounds ? 1 : 0;

    struct TEdge {
        int X1, Y1, X2, Y2;
        int MinY, MaxY;
        int Index; // order of the edge, the closing edge last; breaks ties between equal crossings
        bool Down;
    };
    std::vector<TEdge> Edges;
    Edges.reserve(size_t(N));
    for (qsizetype I = 0; I < N; ++I) {
        const QPoint &P1 = APoints[I];
        const QPoint &P2 = APoints[(I + 1) % N];
        if (P1.y() == P2.y())
            continue;
        Edges.push_back({P1.x(), P1.y(), P2.x(), P2.y(), std::min(P1.y(), P2.y()), std::max(P1.y(), P2.y()),
                         int(I), P1.y() < P2.y()});
    }
    // Active-edge walk: edges enter at their upper row and leave at their lower one.
    std::sort(Edges.begin(), Edges.end(), [](const TEdge &A, const TEdge &B) { return A.MinY < B.MinY; });

    struct TCrossing {
        int X;
        int Index;
        bool Down;
    };
    std::vector<const TEdge *> Active;
    std::vector<TCrossing> Crossings;
    size_t Next = 0;
    const int64_t LastRow = int64_t(RectBottom(Bounds)) - E;
    for (int64_t Row = int64_t(Bounds.y()) + E; Row <= LastRow; ++Row) {
        const int Y = int(Row);
        while (Next < Edges.size() && Edges[Next].MinY <= Y)
            Active.push_back(&Edges[Next++]);
        Active.erase(
            std::remove_if(Active.begin(), Active.end(), [Y](const TEdge *Ed) { return Ed->MaxY <= Y; }),
            Active.end());
        if (Active.empty())
            continue;
        Crossings.clear();
        for (const TEdge *Ed : Active) {
            const double X = double(Ed->X2 - Ed->X1) * double(Y - Ed->Y1) / double(Ed->Y2 - Ed->Y1) + Ed->X1;
            Crossings.push_back({RoundToInt(X), Ed->Index, Ed->Down});
        }
        std::sort(Crossings.begin(), Crossings.end(), [](const TCrossing &A, const TCrossing &B) {
            return A.X != B.X ? A.X < B.X : A.Index < B.Index;
        });
        // Non-zero winding: the counter follows the direction of the crossings.
        bool Reference = Crossings[0].Down;
        int Counter = 0;
        int RunStart = 0;
        for (size_t K = 0; K < Crossings.size(); ++K) {
            const TCrossing &C = Crossings[K];
            const int Before = Counter;
            Counter += (K == 0 || C.Down == Reference) ? 1 : -1;
            if (Before == 0 && Counter != 0) {
                RunStart = C.X;
            } else if (Before != 0 && Counter == 0) {
                // Computed in full int width: a run's 16-bit count would wrap on very wide plans.
                DoFill(RunStart + E, C.X - E, Y);
                Reference = C.Down;
            }
        }
    }
}
