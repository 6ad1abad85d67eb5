/*
 * Searches a TIsmMap outward from PointA over eight neighbours until it closes a cell whose
 * estimate is zero. Each round offers the neighbours of the last closed node to TryNeighbour,
 * which adds nodes to the open list or lowers the cost of those in it, and then moves the first
 * open node to the closed list. The list that holds a heap node frees it. Closed nodes stay alive
 * after the search, so ResultList can follow their parents back from the last one.
 */
#pragma once
// The track search done the plain way, as a yardstick for the engine's search: nodes on the heap,
// a linked closed list and an open list kept sorted by (f, X, Y) with binary-search insertion,
// each with a position dictionary. The engine must find exactly the tracks this one finds; the
// benchmark measures the two side by side.
#include "ism/engine/IsmClasses.h"

#include <QPoint>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <vector>

namespace IsmRef {

// Both coordinates are cut to 32 bits before widening, so a negative Y cannot spread its sign into
// the X half: (0, -1) gives 0x00000000FFFFFFFF and (-1, 0) gives 0xFFFFFFFF00000000.
inline std::uint64_t PosKey(const QPoint &P)
{
    return (std::uint64_t(std::uint32_t(P.x())) << 32) | std::uint32_t(P.y());
}

struct TNode {
    std::int64_t Coup_total = 0; // f; wide enough for the estimate of an empty end-point list
    int Coup_esti = 0;           // h
    int Coup_move = 0;           // g
    TNode *Elt_suiv = nullptr;
    TNode *Elt_precd = nullptr;
    TNode *Parent = nullptr;
    QPoint Position;

    TNode(const QPoint &APos, TNode *AParent) : Parent(AParent), Position(APos) {}

    void Assign(const TNode &ASource)
    {
        Parent = ASource.Parent;
        Coup_esti = ASource.Coup_esti;
        Coup_move = ASource.Coup_move;
        Coup_total = ASource.Coup_total;
    }
    int CalcMove(bool AIsPatency) const
    {
        if (!Parent)
            return 0;
        // A step along one axis costs 10 and a diagonal one 14; a crowded cell makes that 40 or
        // 56. From a parent at 10, a straight step into a crowded cell gives 50.
        int step = (Position.x() == Parent->Position.x() || Position.y() == Parent->Position.y()) ? 10 : 14;
        if (!AIsPatency)
            step *= 4;
        return Parent->Coup_move + step;
    }
    int CalcEstimate(const QPoint &AEndPoint, const TPointList *AEndPointList) const
    {
        auto manhattan = [this](const QPoint &p) {
            return 10 * (std::abs(Position.x() - p.x()) + std::abs(Position.y() - p.y()));
        };
        if (!AEndPointList)
            return manhattan(AEndPoint);
        // An empty list leaves the largest int as the estimate, so no cell reaches 0 and no goal
        // is found. Adding the move cost to it would overflow an int, hence the 64-bit sum.
        int best = std::numeric_limits<int>::max();
        for (const QPoint &p : *AEndPointList)
            best = std::min(best, manhattan(p));
        return best;
    }
    void Calcul_coup(const QPoint &AEndPoint, bool AIsPatency, const TPointList *AEndPointList)
    {
        Coup_move = CalcMove(AIsPatency);
        Coup_esti = CalcEstimate(AEndPoint, AEndPointList);
        Coup_total = std::int64_t(Coup_move) + Coup_esti;
    }
    // For a node whose Coup_esti is already set: the estimate depends on the cell alone, so a new
    // parent changes only g and f.
    void Calcul_coup(bool AIsPatency)
    {
        Coup_move = CalcMove(AIsPatency);
        Coup_total = std::int64_t(Coup_move) + Coup_esti;
    }
};

// Closed list: doubly linked, owns its nodes.
class TListe {
public:
    ~TListe() { Clear(); }
    void Add(TNode *Elt)
    {
        Elt->Elt_precd = Last;
        Elt->Elt_suiv = nullptr;
        if (Last)
            Last->Elt_suiv = Elt;
        else
            First = Elt;
        Last = Elt;
        ++FCount;
        FDict[PosKey(Elt->Position)] = Elt;
    }
    TNode *Get(const QPoint &APos) const
    {
        const auto it = FDict.find(PosKey(APos));
        return it == FDict.end() ? nullptr : it->second;
    }
    void Clear()
    {
        for (TNode *n = First; n;) {
            TNode *next = n->Elt_suiv;
            delete n;
            n = next;
        }
        First = Last = nullptr;
        FCount = 0;
        FDict.clear();
    }
    int Count() const { return FCount; }

    TNode *First = nullptr;
    TNode *Last = nullptr;

private:
    int FCount = 0;
    std::unordered_map<std::uint64_t, TNode *> FDict;
};

// Open list: sorted by (f, X, Y), owns its nodes.
class TSortedNodeList {
public:
    ~TSortedNodeList()
    {
        for (TNode *n : FList)
            delete n;
    }
    static bool Less(const TNode *a, const TNode *b)
    {
        if (a->Coup_total != b->Coup_total)
            return a->Coup_total < b->Coup_total;
        if (a->Position.x() != b->Position.x())
            return a->Position.x() < b->Position.x();
        return a->Position.y() < b->Position.y();
    }
    void Add(TNode *Elt)
    {
        FDict[PosKey(Elt->Position)] = Elt;
        FList.insert(std::lower_bound(FList.begin(), FList.end(), Elt, Less), Elt);
    }
    TNode *ExtractSmaller()
    {
        // The list must not be empty, which AlgoAStar checks first. The node now belongs to the
        // caller, who hands it to the closed list.
        TNode *n = FList.front();
        FList.erase(FList.begin());
        FDict.erase(PosKey(n->Position));
        return n;
    }
    TNode *Get(const QPoint &APos) const
    {
        const auto it = FDict.find(PosKey(APos));
        return it == FDict.end() ? nullptr : it->second;
    }
    void Update(TNode *Elt, const TNode &NewElt)
    {
        // This search relies on the old key still being in Elt, so it has to run before Assign.
        const auto old = std::lower_bound(FList.begin(), FList.end(), Elt, Less);
        if (old == FList.end() || *old != Elt)
            return;
        Elt->Assign(NewElt);
        // Elt still sits at its old place; its key only got smaller.
        const auto place = std::lower_bound(FList.begin(), FList.end(), Elt, Less);
        // Moves Elt forward and shifts the nodes in between back by one: with f of 10, 20, 30 and
        // the last lowered to 15, the order becomes 10, 15, 20.
        std::rotate(place, old, old + 1);
    }
    bool IsEmpty() const { return FList.empty(); }
    int Count() const { return int(FList.size()); }

private:
    std::vector<TNode *> FList;
    std::unordered_map<std::uint64_t, TNode *> FDict;
};

class TAStar {
public:
    TAStar(const TIsmMap *AMap, const QPoint &APointA, const TPointList *AEndPointList,
           TIsmClearance AClearance, bool ANeedRamp, bool AUsePatency)
        : PointA(APointA), map(AMap), FClearance(AClearance), FNeedRamp(ANeedRamp), FUsePatency(AUsePatency),
          FEndPointList(AEndPointList)
    {
    }
    TAStar(const TIsmMap *AMap, const QPoint &APointA, const QPoint &APointB, TIsmClearance AClearance,
           bool ANeedRamp, bool AUsePatency)
        : PointA(APointA), PointB(APointB), map(AMap), FClearance(AClearance), FNeedRamp(ANeedRamp),
          FUsePatency(AUsePatency)
    {
    }

    void SetMaxWayLength(std::uint32_t AValue) { FMaxWayLength = AValue; }

    bool AlgoAStar()
    {
        // Read once per search, so Scope has to be set before the call; an empty Scope puts no
        // limit on the cells.
        FScopeIsEmpty = Scope.IsEmpty();
        wayfound = false;
        liste_Ferme.Clear();
        TNode *current = new TNode(PointA, nullptr);
        current->Calcul_coup(PointB, true, FEndPointList);
        liste_Ferme.Add(current);
        for (;;) {
            const QPoint p = current->Position;
            const QPoint around[8] = {{p.x(), p.y() + 1},     {p.x(), p.y() - 1},     {p.x() + 1, p.y()},
                                      {p.x() - 1, p.y()},     {p.x() + 1, p.y() + 1}, {p.x() + 1, p.y() - 1},
                                      {p.x() - 1, p.y() + 1}, {p.x() - 1, p.y() - 1}};
            for (const QPoint &c : around)
                TryNeighbour(current, c);
            if (liste_ouverte.IsEmpty())
                break;
            current = liste_ouverte.ExtractSmaller();
            if (current->Coup_esti == 0)
                wayfound = true;
            liste_Ferme.Add(current);
            // Counted after the extraction: a start on open floor opens eight cells, seven remain,
            // and a limit of 5 ends the search. A goal reached in the same round still counts as
            // found.
            if (std::int64_t(liste_ouverte.Count()) > std::int64_t(FMaxWayLength) || wayfound)
                break;
        }
        return wayfound;
    }

    bool ResultList(TPointList &APointList, int AStartIndex) const
    {
        if (!wayfound)
            return false;
        // Inserting at the same index each time reverses the goal-to-start walk. The start has no
        // parent, so the loop stops before it and PointA goes in last, ahead of the others.
        for (TNode *n = liste_Ferme.Last; n && n->Parent; n = n->Parent)
            APointList.insert(AStartIndex, n->Position);
        APointList.insert(AStartIndex, PointA);
        return true;
    }

    bool wayfound = false;
    QPoint PointA;
    QPoint PointB;
    TIsmRect Scope;

private:
    bool CanMove(const QPoint &AFrom, const QPoint &ATo) const
    {
        if (!FScopeIsEmpty && !Scope.Contains(ATo))
            return false;
        if (map->IsEmpty(ATo.x(), ATo.y()))
            return false;
        // Crowding is not asked about here, because it makes a cell dearer in TryNeighbour without
        // closing it.
        return map->Clearance(ATo.x(), ATo.y()) >= FClearance &&
               CanMoveZone(map->CellOrEmpty(AFrom.x(), AFrom.y()), map->CellOrEmpty(ATo.x(), ATo.y()),
                           FNeedRamp ? 2 : 1);
    }
    void TryNeighbour(TNode *ANode, const QPoint &ACell)
    {
        // A closed cell is not opened again, even when a cheaper way to it turns up later.
        if (!CanMove(ANode->Position, ACell) || liste_Ferme.Get(ACell))
            return;
        const bool patency = !(FUsePatency && map->PatencyClearance(ACell.x(), ACell.y()) < FClearance);
        if (TNode *e = liste_ouverte.Get(ACell)) {
            if (e->Parent == ANode)
                return;
            TNode trial(ACell, ANode);
            trial.Coup_esti = e->Coup_esti;
            trial.Calcul_coup(patency);
            // Only a strictly cheaper way replaces the parent; on a tie the first one found stays,
            // which decides between tracks of equal cost.
            if (trial.Coup_move < e->Coup_move)
                liste_ouverte.Update(e, trial);
            return;
        }
        TNode *n = new TNode(ACell, ANode);
        n->Calcul_coup(PointB, patency, FEndPointList);
        liste_ouverte.Add(n);
    }

    const TIsmMap *map;
    bool FScopeIsEmpty = true;
    TIsmClearance FClearance;
    bool FNeedRamp;
    bool FUsePatency;
    std::uint32_t FMaxWayLength = std::numeric_limits<std::uint32_t>::max();
    const TPointList *FEndPointList = nullptr;
    TSortedNodeList liste_ouverte;
    TListe liste_Ferme;
};

} // namespace IsmRef
