// The flow-model report of a large building: 100 exits, each fed by a ten-floor stair with
// corridors and rooms on every floor; 20,000 nodes and 19,900 segments, as in the flow calculation
// benchmark. Targets: the full derivation report under 2 s, the table report under 500 ms.
#include "base/u_YV_DrawingSets.h"
#include "flow/u_YV_FlowBridge.h"
#include "flow/u_YV_Report.h"
#include "plan/u_YV_PipeLine.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kReportExits = 100;
constexpr int kReportFloors = 10;
constexpr int kReportRoomsPerExit = 94;

struct TBigReportNet {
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

    TBigReportNet()
    {
        Sets.vr_sk = true;
        Net.Fasten = false;
        for (int f = 0; f < kReportFloors; ++f)
            Net.AddEtag();
        int seed = 1;
        auto next = [&seed](int AMod) {
            seed = (seed * 1103515245 + 12345) & 0x7fffffff;
            return seed % AMod;
        };
        for (int x = 0; x < kReportExits; ++x) {
            const int exit = AddNode(ntExit, 1);
            int landing[kReportFloors + 1] = {};
            for (int f = 1; f <= kReportFloors; ++f) {
                landing[f] = AddNode(ntNode, f);
                if (f == 1)
                    AddArea(landing[f], exit, atDoorway, 0.5, 1.2, f);
                else
                    AddArea(landing[f], landing[f - 1], atStairDown, 6, 1.35, f);
            }
            const int lobby = AddNode(ntEnter, 1);
            Net.Node[lobby].H = 40;
            Net.Node[lobby].Plch = 0.1;
            AddArea(lobby, landing[1], atHorizontal, 8, 2, 1);
            int tail[kReportFloors + 1];
            for (int f = 1; f <= kReportFloors; ++f)
                tail[f] = landing[f];
            for (int r = 0; r < kReportRoomsPerExit; ++r) {
                const int f = 1 + r % kReportFloors;
                const int junction = AddNode(ntNode, f);
                AddArea(junction, tail[f], atHorizontal, 3 + next(12), 1.5 + 0.5 * next(2), f);
                tail[f] = junction;
                const int room = AddNode(ntEnter, f);
                Net.Node[room].H = 5 + next(40);
                Net.Node[room].Plch = 0.1;
                AddArea(room, junction, atHorizontal, 2 + next(6), 1, f);
            }
        }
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
    for (auto _ : state) {
        TYVReport report(TYvReportModel{&big.Net}, 2, &params);
        QByteArray s;
        report.Generate(s, false);
        bytes = s.size();
        benchmark::DoNotOptimize(s.data());
    }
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
