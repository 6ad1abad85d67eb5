#pragma once
// A small path network for the flow tests: nodes and segments added by index, no grid snap,
// calculation settings of a fresh scheme (3 decimals, raz_vr and vr_sk off); and a calculated one
// with a door that delays the flow, for the reports.
#include "base/u_YV_DrawingSets.h"
#include "flow/u_YV_FlowBridge.h"
#include "plan/u_YV_PipeLine.h"

struct TFlowTestNet {
    TYV_DrawingSets Sets;
    TPipeLine Net{&Sets, nullptr};

    explicit TFlowTestNet(int AFloors = 1)
    {
        Sets.precision = 3;
        Sets.raz_vr = false;
        Sets.vr_sk = false;
        for (int i = 0; i < AFloors; ++i)
            Net.AddEtag();
        Net.activ_etag = 1;
        Net.Fasten = false;
    }

    int AddNode(quint8 AKind, quint8 AEtag = 1)
    {
        Net.activ_etag = AEtag;
        Net.MouseXY = QPoint(10 * (Net.GetNodeSize() + 1), 10);
        Net.AddNode(AKind);
        Net.activ_etag = 1;
        return Net.GetNodeSize();
    }
    int Entrance(int AH, double APlch = 0.1, int AMM = 0, quint8 AEtag = 1)
    {
        const int i = AddNode(ntEnter, AEtag);
        Net.Node[i].H = AH;
        Net.Node[i].Plch = APlch;
        Net.Node[i].MM = static_cast<quint8>(AMM);
        return i;
    }
    int Exit(quint8 AEtag = 1) { return AddNode(ntExit, AEtag); }
    int Junction(quint8 AEtag = 1) { return AddNode(ntNode, AEtag); }

    int Area(int ATop1, int ATop2, double AL, double ASh, quint8 AKind = atHorizontal, quint8 AEtag = 1)
    {
        Net.activ_etag = AEtag;
        Net.AddArea(ATop1, ATop2, AKind);
        Net.activ_etag = 1;
        TArea &area = Net.Area.back();
        area.l = AL;
        area.Sh = ASh;
        return Net.GetAreaSize();
    }

    const TReport &Row(int AIndex) const { return *Net.Report.at(AIndex); }
};

// Entrance of 100 persons at 0.1 m2 -> horizontal path 10 m x 2 m -> node 3 -> doorway 0.5 m x 1 m
// -> exit: the doorway delays the flow by 1.297 min, 1.633 min in all.
struct TReportDoorNet : TFlowTestNet {
    int Enter = Entrance(100);
    int Out = Exit();
    int Middle = Junction();
    int Corridor = Area(Enter, Middle, 10, 2);
    int Door = Area(Middle, Out, 0.5, 1, atDoorway);

    explicit TReportDoorNet(bool AVrSk = true)
    {
        Sets.vr_sk = AVrSk;
        CalcPipeLineEvacTime(Net);
    }
};
