// Flow calculation on a large building: 100 exits, each fed by a ten-floor stair with corridors
// and rooms on every floor; 20,000 nodes and 19,900 segments in all (every exit's part a tree).
#include "base/u_YV_DrawingSets.h"
#include "flow/u_YV_FlowBridge.h"
#include "flow/u_YV_PipeLineErrorChecker.h"
#include "plan/u_YV_PipeLine.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kExits = 100;
constexpr int kFloors = 10;
constexpr int kRoomsPerExit = 94; // junction + room pairs on the corridors of one exit

struct TBigNet {
    TYV_DrawingSets Sets;
    TPipeLine Net{&Sets, nullptr};

    int AddNode(quint8 AKind, int AFloor)
    {
        Net.activ_etag = static_cast<quint8>(AFloor);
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

    explicit TBigNet(bool ARazVr)
    {
        Sets.raz_vr = ARazVr;
        Sets.vr_sk = true;
        Net.Fasten = false;
        for (int f = 0; f < kFloors; ++f)
            Net.AddEtag();
        int seed = 1;
        auto next = [&seed](int AMod) {
            seed = (seed * 1103515245 + 12345) & 0x7fffffff;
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

void BM_FlowCalc(benchmark::State &state)
{
    TBigNet big(state.range(0) != 0);
    if (!TPipeLineErrorChecker::Check(big.Net).isEmpty()) {
        state.SkipWithError("the generated network does not pass the checks");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcPipeLineEvacTime(big.Net));
    state.counters["nodes"] = big.Net.GetNodeSize();
    state.counters["segments"] = big.Net.GetAreaSize();
    state.counters["rows"] = big.Net.GetReportSize();
}

// The engine alone on a prepared copy of the network.
void BM_FlowEngine(benchmark::State &state)
{
    TBigNet big(state.range(0) != 0);
    const TFlowInput input = BuildFlowInput(big.Net);
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcFlow(input));
}

// What the front end adds around the engine: the copy of the network taken before a run, and the
// write-back of a result (the result's own copy, made while the clock stops, not counted).
void BM_FlowBridge(benchmark::State &state)
{
    TBigNet big(state.range(0) != 0);
    const TFlowInput input = BuildFlowInput(big.Net);
    const TFlowResult result = CalcFlow(input);
    const bool writeBack = state.range(1) != 0;
    for (auto _ : state) {
        if (!writeBack) {
            benchmark::DoNotOptimize(BuildFlowInput(big.Net));
            continue;
        }
        state.PauseTiming();
        TFlowResult copy = result;
        state.ResumeTiming();
        WriteFlowResult(big.Net, input, std::move(copy));
    }
}

void BM_FlowCheck(benchmark::State &state)
{
    TBigNet big(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(TPipeLineErrorChecker::Check(big.Net));
}

} // namespace

// Argument: raz_vr (arrival times taken into account where flows merge).
BENCHMARK(BM_FlowCalc)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Arguments: raz_vr; 0 the input is built, 1 a result is written back.
BENCHMARK(BM_FlowBridge)->Args({0, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowCheck)->Unit(benchmark::kMillisecond);
