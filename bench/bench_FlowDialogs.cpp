// F5's procedure on a large building (20,000 nodes): the calculation dialog opens (the network
// check), runs the calculation on its worker and shows the total. Besides the time to the shown
// result, "gui_stall_ms" is the longest the GUI thread went without serving its event loop during
// the run: the window must stay live however large the network.
#include "base/u_YV_DrawingSets.h"
#include "flow/ui/u_YV_Fcalc.h"
#include "plan/u_YV_PipeLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// 100 exits, each fed by a ten-floor stair with one corridor of rooms per floor.
struct TDialogBigNet {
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

    TDialogBigNet()
    {
        constexpr int exits = 100, floors = 10, roomsPerExit = 94;
        Sets.vr_sk = true;
        Net.Fasten = false;
        for (int f = 0; f < floors; ++f)
            Net.AddEtag();
        int seed = 1;
        auto next = [&seed](int AMod) {
            seed = (seed * 1103515245 + 12345) & 0x7fffffff;
            return seed % AMod;
        };
        for (int x = 0; x < exits; ++x) {
            const int exit = AddNode(ntExit, 1);
            int landing[floors + 1] = {};
            for (int f = 1; f <= floors; ++f) {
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
            int tail[floors + 1];
            for (int f = 1; f <= floors; ++f)
                tail[f] = landing[f];
            for (int r = 0; r < roomsPerExit; ++r) {
                const int f = 1 + r % floors;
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

void BM_FlowDialogEvacuationTime(benchmark::State &state)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr) {
        state.SkipWithError("needs a widget application");
        return;
    }
    TDialogBigNet big;
    TFlowModelLink link;
    link.PipeLine = &big.Net;
    link.Name = QStringLiteral("Сценарий");
    link.IsScenario = true;
    double stall = 0;
    bool shown = true;
    for (auto _ : state) {
        TFcalc dialog(link); // checks the network
        if (!dialog.btnCalc->isEnabled()) {
            state.SkipWithError("the generated network does not pass the checks");
            return;
        }
        QEventLoop loop;
        QObject::connect(&dialog, &TFcalc::CalculationFinished, &loop, &QEventLoop::quit);
        // A zero-time timer runs on every turn of the event loop: the gap between two turns is
        // how long the window could not react.
        QElapsedTimer turn;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            stall = std::max(stall, turn.nsecsElapsed() / 1e6);
            turn.restart();
        });
        turn.start();
        ticker.start();
        dialog.Calculate();
        if (dialog.IsCalculating())
            loop.exec();
        ticker.stop();
        stall = std::max(stall, turn.nsecsElapsed() / 1e6);
        shown =
            shown && dialog.lblResult->text().startsWith(QStringLiteral("Общее расчетное время эвакуации"));
    }
    if (!shown)
        state.SkipWithError("no total was shown");
    state.counters["nodes"] = big.Net.GetNodeSize();
    state.counters["gui_stall_ms"] = stall;
}

} // namespace

BENCHMARK(BM_FlowDialogEvacuationTime)->Unit(benchmark::kMillisecond)->UseRealTime();
