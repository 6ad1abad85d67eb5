/*
 * Builds a path network in memory: the constructor adds the floors, Node places nodes and Area
 * joins two of them, each through the network's own add call followed by filling in the newest
 * entry.
 */
#pragma once
// Small builders for path network tests.
#include "base/u_YV_DrawingSets.h"
#include "plan/u_YV_PipeLine.h"

#include <initializer_list>
#include <utility>

// A network with the given number of floors, floor 1 active, no grid snapping.
struct TTestNet {
    // Net holds a pointer to Sets, so Sets is declared first and outlives it.
    TYV_DrawingSets Sets;
    TPipeLine Net{&Sets, nullptr};

    explicit TTestNet(int AFloors = 1)
    {
        for (int i = 0; i < AFloors; ++i)
            Net.AddEtag();
        Net.activ_etag = 1;
        Net.Fasten = false;
        Net.SetNeedSave(false);
    }

    int Node(quint8 AKind, int AX, int AY, quint8 AEtag = 1, int AH = 0)
    {
        // The floor is switched only for the AddNode call; MouseXY keeps the new position.
        const quint8 saved = Net.activ_etag;
        Net.activ_etag = AEtag;
        Net.MouseXY = QPoint(AX, AY);
        Net.AddNode(AKind);
        Net.activ_etag = saved;
        Net.Node.back().H = AH;
        return Net.GetNodeSize();
    }

    int Area(int ATop1, int ATop2, quint8 AType = atHorizontal, double AL = 0, double ASh = 0)
    {
        Net.AddArea(ATop1, ATop2, AType);
        Net.Area.back().l = AL;
        Net.Area.back().Sh = ASh;
        return Net.GetAreaSize();
    }
};

inline QList<int> SetKeys(const TNode &ANode)
{
    return ANode.EnterSet ? ANode.EnterSet->SortedKeys() : QList<int>();
}
