// Building and walking an evacuation path network of a large building.
#include "base/u_YV_DrawingSets.h"
#include "plan/u_YV_PipeLine.h"

#include <benchmark/benchmark.h>

namespace {

// A building of AFloors floors with ANodesPerFloor nodes each. Every floor has a landing;
// corridors of ten nodes branch off it, each corridor node serving up to three rooms (entry
// nodes). The landings are joined by stairs down to the landing of floor 1, which leads to the
// only exit. The first corridor of the top floor is closed into a ring back to its landing,
// so that there are as many segments as nodes and the walk meets a loop.
void BuildBuilding(TPipeLine &ANet, int AFloors, int ANodesPerFloor)
{
    ANet.Fasten = false;
    for (int f = 0; f < AFloors; ++f)
        ANet.AddEtag();
    int exitNode = 0;
    int lowerLanding = 0;
    for (int f = 1; f <= AFloors; ++f) {
        ANet.activ_etag = static_cast<quint8>(f);
        int left = ANodesPerFloor;
        if (f == 1) {
            ANet.MouseXY = QPoint(10, 10);
            ANet.AddNode(ntExit);
            exitNode = ANet.GetNodeSize();
            --left;
        }
        ANet.MouseXY = QPoint(20, 20);
        ANet.AddNode(ntNode);
        const int landing = ANet.GetNodeSize();
        --left;
        if (f == 1)
            ANet.AddArea(landing, exitNode, atDoorway);
        else
            ANet.AddArea(landing, lowerLanding, atStairDown);
        int corridor = 0;
        int previous = landing;
        int firstCorridorEnd = 0;
        while (left > 0) {
            if (corridor % 10 == 0)
                previous = landing;
            ANet.MouseXY = QPoint(40 + (corridor % 10) * 30, 40 + (corridor / 10) * 30);
            ANet.AddNode(ntNode);
            const int node = ANet.GetNodeSize();
            --left;
            ANet.AddArea(node, previous, atHorizontal);
            if (corridor == 9)
                firstCorridorEnd = node;
            for (int room = 0; room < 3 && left > 0; ++room, --left) {
                ANet.MouseXY = QPoint(ANet.MouseXY.x() + 5, ANet.MouseXY.y() + 10 * (room + 1));
                ANet.AddNode(ntEnter);
                ANet.Node.back().H = 10 + room;
                ANet.AddArea(ANet.GetNodeSize(), node, atDoorway);
            }
            previous = node;
            ++corridor;
        }
        if (f == AFloors && firstCorridorEnd > 0)
            ANet.AddArea(firstCorridorEnd, landing, atHorizontal);
        lowerLanding = landing;
    }
}

void BM_PipeLineBuildNetwork(benchmark::State &state)
{
    TYV_DrawingSets sets;
    const int perFloor = static_cast<int>(state.range(0)) / 10;
    for (auto _ : state) {
        TPipeLine net(&sets, nullptr);
        BuildBuilding(net, 10, perFloor);
        benchmark::DoNotOptimize(net.Area.data());
    }
    state.SetComplexityN(state.range(0));
}

void BM_PipeLineBuildStruct(benchmark::State &state)
{
    TYV_DrawingSets sets;
    TPipeLine net(&sets, nullptr);
    BuildBuilding(net, 10, static_cast<int>(state.range(0)) / 10);
    for (auto _ : state) {
        net.BuildStruct();
        benchmark::DoNotOptimize(net.Node.data());
    }
    state.counters["nodes"] = net.GetNodeSize();
    state.counters["segments"] = net.GetAreaSize();
    state.counters["persons_at_exit"] = net.CalcPersonCount(1);
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_PipeLineBuildNetwork)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_PipeLineBuildStruct)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
