// The flow XML report of the large benchmark building (20,000 nodes, 19,900 segments) with 1,000
// calculation points, written to a file. Target: under 200 ms.
#include "BenchFlowNet.h"
#include "flow/u_YV_FlowBridge.h"
#include "flow/u_YV_ReportXml.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct TBigXmlReportNet : TBigNet {
    TBigXmlReportNet()
    {
        for (int a = 1, k = 1; a <= Net.GetAreaSize() && k <= 1000; a += 19, ++k)
            Net.Area[a].CalcPoint = QString::number(k);
        CalcPipeLineEvacTime(Net);
    }
};

void BM_FlowReportXml(benchmark::State &state)
{
    static TBigXmlReportNet big;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("flow.xml"));
    for (auto _ : state)
        TYvXmlReport::GenerateReport(TYvReportModel{&big.Net}, file);
    int points = 0;
    for (int a = 1; a <= big.Net.GetAreaSize(); ++a)
        points += big.Net.Area[a].HasCalcPoint();
    state.counters["segments"] = big.Net.GetAreaSize();
    state.counters["points"] = points;
}

} // namespace

BENCHMARK(BM_FlowReportXml)->Unit(benchmark::kMillisecond);
