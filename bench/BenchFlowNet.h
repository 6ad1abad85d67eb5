#pragma once
// The large building of the flow benchmarks: 100 exits, each fed by a ten-floor stair with
// corridors and rooms on every floor; 20,000 nodes and 19,900 segments in all (every exit's part a
// tree). Nodes are spread over the drawing so that floor pictures have something to show.
#include "base/u_YV_DrawingSets.h"
#include "plan/u_YV_PipeLine.h"

#include <QPoint>

inline constexpr int kExits = 100;
inline constexpr int kFloors = 10;
inline constexpr int kRoomsPerExit = 94; // junction + room pairs on the corridors of one exit

struct TBigNet {
    TYV_DrawingSets Sets;
    TPipeLine Net{&Sets, nullptr};

    int AddNode(quint8 AKind, int AFloor)
    {
        Net.activ_etag = static_cast<quint8>(AFloor);
        Net.MouseXY = QPoint(20 + 7 * (Net.GetNodeSize() % 300), 20 + 7 * ((Net.GetNodeSize() / 300) % 200));
        Net.AddNode(AKind);
        return Net.GetNodeSize();
    }
    void AddArea(int ATop1, int ATop2, quint8 AKind, double AL, double ASh, int AFloor)
    {
        Net.activ_etag = static_cast<quint8>(AFloor);
        Net.AddArea(ATop1, ATop2, AKind);
        Net.Area.back().l = AL;
        Net.Area.back().Sh = ASh;
    }

    explicit TBigNet(bool ARazVr = false)
    {
        Sets.raz_vr = ARazVr;
        Sets.vr_sk = true;
        Net.Fasten = false;
        for (int f = 0; f < kFloors; ++f)
            Net.AddEtag();
        int seed = 1;
        auto next = [&seed](int AMod) {
            seed = int((unsigned(seed) * 1103515245u + 12345u) & 0x7fffffffu); // wraps, as unsigned may
            return seed % AMod;
        };
        for (int x = 0; x < kExits; ++x) {
            const int exit = AddNode(ntExit, 1);
            // Stair landings, floor 1 up to floor 10, the first behind the exit door.
            int landing[kFloors + 1] = {};
            for (int f = 1; f <= kFloors; ++f) {
                landing[f] = AddNode(ntNode, f);
                if (f == 1)
                    AddArea(landing[f], exit, atDoorway, 0.5, 1.2, f);
                else
                    AddArea(landing[f], landing[f - 1], atStairDown, 6, 1.35, f);
            }
            // One room straight off the ground landing, the rest along one corridor per floor.
            const int lobby = AddNode(ntEnter, 1);
            Net.Node[lobby].H = 40;
            Net.Node[lobby].Plch = 0.1;
            AddArea(lobby, landing[1], atHorizontal, 8, 2, 1);
            int tail[kFloors + 1];
            for (int f = 1; f <= kFloors; ++f)
                tail[f] = landing[f];
            for (int r = 0; r < kRoomsPerExit; ++r) {
                const int f = 1 + r % kFloors;
                const int junction = AddNode(ntNode, f);
                AddArea(junction, tail[f], atHorizontal, 3 + next(12), 1.5 + 0.5 * next(2), f);
                tail[f] = junction;
                const int room = AddNode(ntEnter, f);
                Net.Node[room].H = 5 + next(40);
                Net.Node[room].Plch = 0.1;
                AddArea(room, junction, atHorizontal, 2 + next(6), 1, f);
            }
        }
    }
};
