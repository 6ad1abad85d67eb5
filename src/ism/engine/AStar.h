#pragma once
// Track search of the individual-flow simulation: A* over the grid for a person's whole square.
// Costs are integers: 10 for a straight and 14 for a diagonal step, four times as much into a
// cell crowded by other persons; the estimate is 10 times the Manhattan distance to the nearest
// end point. Open nodes are taken in the total order (f, X, Y), so a search is reproducible to the
// cell. One TAStar serves one search on one thread; several may read one map at the same time.
// The open list is an indexed heap of four children over dense per-search arrays: keys are
// unique, so any heap gives the order of a plain sorted list (tests/ism/engine/RefAStar.h is
// that plain search). A search whose area is the whole grid it reads finds neighbours by index.
#include "ism/engine/IsmClasses.h"

#include <QPoint>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

// Lets a caller declare an extracted cell the goal.
using TInEndProc = std::function<void(const QPoint &APos, bool &AInEnd)>;

// The search's own lists; a namespace of their own keeps TNode apart from the flow network's.
namespace IsmAStar {

// An entry of the open list: a cell and its total cost when it was offered, packed into one
// number that orders as (f, X, Y). The cell's index in the search area runs column by column, so
// it orders as (X, Y); f = g + h stays below 2^32 because both are non-negative 32-bit integers.
struct TNode {
    std::uint64_t Key = 0;

    static TNode Make(std::int64_t ACoupTotal, int AIndex)
    {
        return TNode{(std::uint64_t(ACoupTotal) << 32) | std::uint32_t(AIndex)};
    }
    std::int64_t Coup_total() const { return std::int64_t(Key >> 32); }
    int Index() const { return int(std::uint32_t(Key)); }
};

// The open list: a heap in the order of TNode that knows where each cell sits, so a cell
// whose cost drops moves up in place. ACells is the search area's cell records, whose HeapPlace
// the list keeps.
struct TCellRecord;
class TSortedNodeList {
public:
    void Clear(TCellRecord *ACells)
    {
        FHeap.clear();
        FCells = ACells;
    }
    bool IsEmpty() const { return FHeap.empty(); }
    int Count() const { return int(FHeap.size()); }
    void Add(TNode ANode);
    // The cell's cost dropped: ANode carries the new key of a cell already in the list.
    void Update(TNode ANode);
    TNode ExtractSmaller();

private:
    void SiftUp(std::size_t AIndex, std::uint64_t AKey);
    inline void Place(std::size_t AIndex, std::uint64_t AKey);

    std::vector<std::uint64_t> FHeap;
    TCellRecord *FCells = nullptr;
};

// What a search knows of one cell, kept together: a step looks at all of it at once.
struct TCellRecord {
    std::uint32_t Tag = 0; // the search's mark plus the state; older marks read as new
    int Move = 0;          // g
    int Estimate = 0;      // h
    int Parent = 0;        // index of the parent cell, -1 for the start
    int HeapPlace = 0;     // place in the open list while open
};

// The cells one search has seen: dense records over the search area (the scope, or the whole
// grid, widened to the start cell). The records outlive the search and serve the next one on the
// same thread; a new search only moves the mark on, so starting one costs nothing per cell.
class TListe {
public:
    enum : std::uint8_t { csNew = 0, csOpen = 1, csClosed = 2 };

    void Reset(int ALeft, int ATop, int ARight, int ABottom);
    bool Contains(int AX, int AY) const
    {
        return unsigned(AX - FLeft) < unsigned(FWidth) && unsigned(AY - FTop) < unsigned(FHeight);
    }
    int Index(int AX, int AY) const { return (AX - FLeft) * FHeight + (AY - FTop); }
    QPoint Position(int AIndex) const { return QPoint(FLeft + AIndex / FHeight, FTop + AIndex % FHeight); }
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    std::uint8_t State(int AIndex) const
    {
        const std::uint32_t t = FCells[std::size_t(AIndex)].Tag;
        return t > FMark ? std::uint8_t(t - FMark) : std::uint8_t(csNew);
    }
    void SetState(int AIndex, std::uint8_t AState) { FCells[std::size_t(AIndex)].Tag = FMark + AState; }
    TCellRecord &operator[](int AIndex) { return FCells[std::size_t(AIndex)]; }
    const TCellRecord &operator[](int AIndex) const { return FCells[std::size_t(AIndex)]; }
    TCellRecord *Cells() { return FCells.get(); }

private:
    std::unique_ptr<TCellRecord[]> FCells;
    std::size_t FCapacity = 0;
    std::uint32_t FMark = 0;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
};

inline void TSortedNodeList::Place(std::size_t AIndex, std::uint64_t AKey)
{
    FHeap[AIndex] = AKey;
    FCells[std::uint32_t(AKey)].HeapPlace = int(AIndex);
}

// The arrays of one search, handed from search to search on one thread.
struct TWorkspace {
    TListe Cells;
    TSortedNodeList Open;
    std::vector<int> Distance; // estimate over the area for many end points
};

} // namespace IsmAStar

class TAStar {
public:
    // To the nearest of the person's end points (AEndPointList is not owned and must outlive the
    // search); the person gives the square size and whether it needs ramps.
    TAStar(const TIsmMap *AMap, const QPoint &APointA, const TPointList *AEndPointList,
           const TIsmPerson *APerson, bool AUsePatency);
    // To one target cell.
    TAStar(const TIsmMap *AMap, const QPoint &APointA, const QPoint &APointB, TIsmClearance AClearance,
           bool ANeedRamp, bool AUsePatency);
    ~TAStar();
    TAStar(const TAStar &) = delete;
    TAStar &operator=(const TAStar &) = delete;

    TIsmClearance Clearance() const { return FClearance; }
    // Open nodes allowed before the search gives up; all bits set means unlimited.
    std::uint32_t MaxWayLength() const { return FMaxWayLength; }
    void SetMaxWayLength(std::uint32_t AValue) { FMaxWayLength = AValue; }

    bool AlgoAStar(const TInEndProc &AInEndProc = {});
    // Inserts start, ..., goal at AStartIndex; False when no way was found.
    bool ResultList(TPointList &APointList, int AStartIndex) const;
    // Cells taken from the open list, the start included (for measurements).
    int ClosedCount() const { return FClosedCount; }
    // The cells whose contents the last search looked at: the cells it expanded and their
    // neighbours, clipped to the grid. Another search over a grid that differs only outside them
    // goes the same way.
    TIsmRect ReadBounds() const { return FRead; }
    // The estimate field of a search over the whole grid to AEndPointList. Searches over the
    // whole grid to the same end points may share one (UseDistanceField, not owned) instead of
    // each building its own; the numbers are the same.
    static std::vector<int> WholeGridDistanceField(const TIsmMap *AMap, const TPointList &AEndPointList);
    void UseDistanceField(const std::vector<int> *AField) { FSharedDistance = AField; }

    bool wayfound = false;
    QPoint PointA;
    QPoint PointB;
    TIsmRect Scope; // allowed cells; empty means the whole grid

private:
    enum TEstimateMode { emTarget, emNone, emList, emField };
    void ChooseEstimate();
    int CalcEstimate(int AIndex, int AX, int AY) const;
    void BuildDistanceField();
    void TryNeighbour(int AFrom, TIsmCell AFromCell, int AFromX, int AFromY, int AX, int AY);
    void ExpandWholeGrid(int AFrom, int AFromX, int AFromY);
    void Offer(int AFrom, TIsmCell AFromCell, int AIndex, TIsmCell ATo, bool AStraight, int AX, int AY);

    const TIsmMap *map;
    bool FScopeIsEmpty = true;
    TIsmClearance FClearance = 0;
    bool FNeedRamp = false;
    bool FUsePatency = false;
    std::uint32_t FMaxWayLength = std::numeric_limits<std::uint32_t>::max();
    const TPointList *FEndPointList = nullptr;

    // Taken from this thread's spare workspaces and given back when the search goes.
    std::unique_ptr<IsmAStar::TWorkspace> FWork;
    IsmAStar::TListe &liste_Ferme;
    IsmAStar::TSortedNodeList &liste_ouverte;
    std::vector<int> &FDistance;
    int FClosedCount = 0;
    int FLastClosed = -1;
    TIsmRect FRead;
    const std::vector<int> *FSharedDistance = nullptr;
    TEstimateMode FEstimateMode = emTarget;
    const int *FField = nullptr; // the distance field in use, laid out like the search area
};
