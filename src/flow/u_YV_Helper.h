#pragma once
// Route questions about one evacuation network for the stretcher transport dialog: which
// entrances reach a node, which calculation points lie downstream of it, the chain of segments
// between two nodes and its horizontal and stair lengths. Routes follow the segments' direction,
// from Top1 to Top2. The indexes are built at the first query and not rebuilt: a helper answers
// for the network as it was then. GUI thread.
#include "plan/u_YV_PipeLine.h"

#include <QHash>
#include <QStringList>

// Node index -> the indexes of the segments filed under it, in filing order.
class TDictList {
public:
    void AddInt(int AKey, int AValue) { FItems[AKey].append(AValue); }
    const TIntList *Find(int AKey) const;
    void Clear() { FItems.clear(); }

private:
    QHash<int, TIntList> FItems;
};

class TPipelineHelper {
public:
    explicit TPipelineHelper(const TPipeLine *APipeline);

    void Prepare();
    // A route leads from node A to node B; ATrack (may be null) receives its segments from A to B.
    bool FindWay(int ANodeAIndex, int ANodeBIndex, TIntList *ATrack);
    // A route leads from node A into the segment; ATrack ends with that segment.
    bool FindWayArea(int ANodeAIndex, int AAreaIndex, TIntList *ATrack);
    // The segments with a calculation point reachable from the node (all of them for a negative
    // index), sorted by point name.
    void FillCalcPointList(TIntList &AList, int ANodeIndex);
    // The entrances from which the node is reachable (all for a negative index), sorted by label.
    void FillEnterList(TIntList &AList, int ANodeIndex);
    // Lengths of the track's segments: horizontal paths and doorways, and the rest (stairs, ramps).
    void LengthWay(const TIntList &ATrack, double &AHorizontal, double &AStairs) const;

    // Node indexes by their labels, numeric labels by value.
    struct TEnterComparer {
        const TPipeLine *FPipeline;
        bool operator()(int ALeft, int ARight) const;
    };
    // Segment indexes by the names of their calculation points, numeric names by value.
    struct TCalcPointComparer : TEnterComparer {
        bool operator()(int ALeft, int ARight) const;
    };

private:
    void EnsurePrepared();

    const TPipeLine *FPipeline;
    TDictList FAreas;        // segments by their Top1 node, in index order
    TIntList FCalcPointList; // segments that carry a calculation point
    TIntList FEnterList;     // entrances that start a segment, in index order
    bool FPrepared = false;
};

// The entrances with people from which no segment with a calculation point is reachable: their
// people leave without passing a point, so no point's time counts them. "Узел 5 (Этаж №2)", sorted
// by label.
QStringList EntrancesWithoutCalcPoint(TPipeLine &APipeLine);
// What that means for the risk, naming those entrances; empty when every entrance's people pass a
// point. The network check and the risk window say it in these words.
QString EntrancesWithoutCalcPointText(TPipeLine &APipeLine);
