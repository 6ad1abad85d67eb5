// The flow-model report of a large building: 100 exits, each fed by a ten-floor stair with
// corridors and rooms on every floor; 20,000 nodes and 19,900 segments, as in the flow calculation
// benchmark. Targets: the full derivation report with its floor pictures under 1 s, the table
// report under 500 ms.
#include "BenchFlowNet.h"
#include "BenchKeep.h"
#include "base/u_YV_DrawingSets.h"
#include "flow/u_YV_FlowBridge.h"
#include "flow/u_YV_Report.h"
#include "plan/u_YV_PipeLine.h"

#include <benchmark/benchmark.h>

namespace {

// The benchmark building, calculated, every tenth segment with a calculation point.
struct TBigReportNet : TBigNet {
    TBigReportNet()
    {
        // Every tenth segment carries a calculation point.
        for (int a = 10; a <= Net.GetAreaSize(); a += 10)
            Net.Area[a].CalcPoint = QString::number(a / 10);
        CalcPipeLineEvacTime(Net);
    }
};

TBigReportNet &BigNet()
{
    static TBigReportNet net;
    return net;
}

// Arguments: report type, floor pictures on. A new report object per run: its preparation counts.
void BM_FlowReport(benchmark::State &state)
{
    TBigReportNet &big = BigNet();
    const TYvReportParams params{static_cast<TReportType>(state.range(0)), state.range(1) != 0};
    qint64 bytes = 0;
    QByteArray last;
    for (auto _ : state) {
        TYVReport report(TYvReportModel{&big.Net}, 2, &params);
        QByteArray s;
        report.Generate(s, false);
        bytes = s.size();
        benchmark::DoNotOptimize(s.data());
        last = s;
    }
    BenchKeepReport(QStringLiteral("bench_flow_%1_%2.rtf").arg(state.range(0)).arg(state.range(1)), last);
    state.counters["segments"] = big.Net.GetAreaSize();
    state.counters["rows"] = big.Net.GetReportSize();
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

} // namespace

BENCHMARK(BM_FlowReport)
    ->Args({rtFull, 0})
    ->Args({rtTable, 0})
    ->Args({rtVeryShort, 0})
    ->Args({rtFull, 1})
    ->Unit(benchmark::kMillisecond);
