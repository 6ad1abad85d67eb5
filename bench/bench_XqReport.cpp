// The zone-model RTF report of a stored 100-room run (one calculation point a room, 300 s): the
// whole document with every table and chart (budget 3 s), the summary and source tables alone
// (budget 200 ms), and the pictures of the hazard factors on the floor every 30 s. All load the
// stored run as the report does every time.
#include "../tests/fire/test_XqReportModel.h"
#include "BenchKeep.h"
#include "fire/XqReport.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct TStoredLargeRun {
    QTemporaryDir Dir;
    std::unique_ptr<TXqReportRunModel> Model;
    QString FileName;

    TStoredLargeRun()
    {
        QStringList names;
        for (int i = 0; i < 100; ++i)
            names << QString::number(i + 1);
        Model = std::make_unique<TXqReportRunModel>(names, 300, 0.1);
        FileName = Dir.filePath(QStringLiteral("XqScen1.xqresult"));
        Model->Store(FileName);
    }
};

TStoredLargeRun &LargeRun()
{
    static TStoredLargeRun run;
    return run;
}

void BM_XqReportComplete(benchmark::State &state)
{
    TStoredLargeRun &run = LargeRun();
    TXqReportParams params;
    params.IncludedAvgParams = TXQParameters({prFp, prGk, prRo2, prT2, prYk, prGm, prGd});
    params.ChartKind = TResultChartKind(state.range(0));
    QByteArray rtf;
    for (auto _ : state) {
        TXqReport report(run.Model->Model.get(), run.FileName, &params, 1);
        report.Generate(rtf, false);
        benchmark::DoNotOptimize(rtf.data());
    }
    BenchKeepReport(QStringLiteral("bench_zone_%1.rtf").arg(state.range(0)), rtf);
    state.counters["MB"] = double(rtf.size()) / 1e6;
}
BENCHMARK(BM_XqReportComplete)
    ->Arg(rgkSinglyWide)
    ->Arg(rgkAllInOne)
    ->Arg(rgkSinglyCompact)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_XqReportSummaryAndSourceTables(benchmark::State &state)
{
    TStoredLargeRun &run = LargeRun();
    TXqReportParams params;
    QString text;
    for (auto _ : state) {
        TXqReport report(run.Model->Model.get(), run.FileName, &params, 1);
        report.Prepare();
        report.SourceData(text);
        report.SourceTableRoomSize(text, -1);
        report.SourceTableDoorSize(text, -1, true, false);
        report.SourceGoreniaTable(text, report.MaxFpValue(), false);
        report.ResultReportItemTable(text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_XqReportSummaryAndSourceTables)->Unit(benchmark::kMillisecond);

// The hazard-factor pictures of the floor: 7 factors at 11 times.
void BM_XqReportVisionImages(benchmark::State &state)
{
    TStoredLargeRun &run = LargeRun();
    TXqReportParams params;
    params.IncludeVisionOFP = true;
    params.VisionOFPStep = 30;
    params.ShowParamCharts = false;
    params.ShowParamTables = false;
    params.InsertStageImages = false;
    QByteArray rtf;
    for (auto _ : state) {
        TXqReport report(run.Model->Model.get(), run.FileName, &params, 1);
        report.Generate(rtf, false);
        benchmark::DoNotOptimize(rtf.data());
    }
    BenchKeepReport(QStringLiteral("bench_zone_vision.rtf"), rtf);
    state.counters["MB"] = double(rtf.size()) / 1e6;
}
BENCHMARK(BM_XqReportVisionImages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
