#pragma once
// A small flow engine input built by hand: nodes labelled by their index, segments by their end
// labels, settings of a fresh scheme (3 decimals, raz_vr and vr_sk off).
#include "flow/engine/u_YV_CalculateL.h"

struct TFlowTestInput {
    TFlowInput In;

    int Node(quint8 AKind, int APersons = 0, double APlch = 0, int AGroup = 0)
    {
        TFlowInputNode &node = In.Nodes.emplace_back();
        node.Kind = AKind;
        node.Persons = APersons;
        node.Plch = APlch;
        node.Group = static_cast<quint8>(AGroup);
        node.Label = QString::number(In.NodeCount());
        return In.NodeCount();
    }
    int Entrance(int APersons, double APlch = 0.1, int AGroup = 0)
    {
        return Node(fnkEnter, APersons, APlch, AGroup);
    }
    int Exit() { return Node(fnkExit); }
    int Junction() { return Node(fnkJunction); }

    int Area(int ATop1, int ATop2, double AL, double ASh, quint8 AKind = 1)
    {
        TFlowInputArea &area = In.Areas.emplace_back();
        area.Top1 = ATop1;
        area.Top2 = ATop2;
        area.l = AL;
        area.Sh = ASh;
        area.Kind = AKind;
        area.Label = In.Nodes[ATop1].Label + QLatin1Char('-') + In.Nodes[ATop2].Label;
        return In.AreaCount();
    }
};
