// Flow calculation on the large building of BenchFlowNet.h.
#include "BenchFlowNet.h"
#include "base/u_YV_DrawingSets.h"
#include "flow/u_YV_FlowBridge.h"
#include "flow/u_YV_PipeLineErrorChecker.h"
#include "plan/u_YV_PipeLine.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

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
