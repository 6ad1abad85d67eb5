// F5's procedure on a large building (20,000 nodes): the calculation dialog opens (the network
// check), runs the calculation on its worker and shows the total. Besides the time to the shown
// result, "gui_stall_ms" is the longest the GUI thread went without serving its event loop during
// the run: the window must stay live however large the network.
#include "BenchFlowNet.h"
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

void BM_FlowDialogEvacuationTime(benchmark::State &state)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr) {
        state.SkipWithError("needs a widget application");
        return;
    }
    TBigNet big;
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
