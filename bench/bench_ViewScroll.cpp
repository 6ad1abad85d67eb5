// The memory the plan view holds for a scroll: the large project of the project benchmarks (5,000
// rooms on 20 floors, a 10,000-segment network) opened in the started main window, its view
// scrolled to the far corner of the plan (empty canvas) and back, through the view's scroll bars.
// Counters in MiB: the resident size of the process (Rss of /proc/self/smaps_rollup) and the bytes
// of the view's layer pictures, after the open (open_*), at the far corner (far_*) and back at the
// start (back_*); the first for the fire plan shown, then (net_*) for the network shown; *_step_ms
// the slowest scroll step on the way there (10 ms of it the view's own drawing delay).
//
// Release build, offscreen, one run each (MB resident / MB of layers / slowest step):
//                        open            far                  back
//   before, fire plan    242.4 / 44.0    347.1 / 122.1 / 337  347.2 / 122.1 / 22
//   before, network      347.2 / 122.1   347.2 / 122.1 / 12   347.2 / 122.1 / 12
//   after,  fire plan    242.5 / 44.0    243.0 /  42.5 /  34  250.2 /  44.0 / 36
//   after,  network      250.2 / 44.0    250.2 /  42.5 /  29  252.2 /  44.0 / 30
// Before, the layers grew to the whole plan bitmap on the way and kept it until the project was
// closed (+105 MB resident); now the plan's layer holds its content and the network's the view,
// each moved rather than grown, and the view holds at the far corner what it held at the start.
#include "BenchMemory.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_ModelViewer.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/u_Actions.h"
#include "shell/ui/u_Main_Union.h"
#include "shell/ui/u_Startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

void Settle(int AMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < AMilliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

double LayerBytes(TModelViewer &AViewer)
{
    double bytes = 0;
    for (int i = 0; i < AViewer.Layers().Count(); ++i)
        bytes += double(AViewer.Layers().Item(i)->Image.sizeInBytes());
    return bytes / MiB;
}

struct TFigures {
    double Resident = 0;
    double Layers = 0;
    double StepMs = 0; // the slowest step of the scroll that led here
};

TFigures Measure(TModelViewer &AViewer)
{
    Settle(1500);
    return {ResidentMegabytes(), LayerBytes(AViewer)};
}

// To the far corner in screen steps, as dragging the scroll bars does, each step given the time
// for the view's deferred drawing (10 ms) and whatever the drawing takes; the slowest step in ms.
double ScrollTo(TModelViewer &AViewer, int AX, int AY)
{
    QScrollBar *h = AViewer.horizontalScrollBar();
    QScrollBar *v = AViewer.verticalScrollBar();
    double slowest = 0;
    while (h->value() != AX || v->value() != AY) {
        const auto step = [](QScrollBar *ABar, int ATo) {
            const int d = ATo - ABar->value();
            ABar->setValue(ABar->value() + std::clamp(d, -ABar->pageStep(), ABar->pageStep()));
        };
        QElapsedTimer timer;
        timer.start();
        step(h, AX);
        step(v, AY);
        while (timer.elapsed() < 12)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
    }
    return slowest;
}

void BM_ViewFarScroll(benchmark::State &state)
{
    QTemporaryDir dir;
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-package"), dir.path()});
    const QString package = QDir(dir.path()).filePath(QStringLiteral("big.fmt"));
    if (!child.waitForFinished(600000) || child.exitCode() != 0 || !QFileInfo::exists(package)) {
        state.SkipWithError("the project package was not written");
        return;
    }
    InitApplication(*qApp);
    TFigures plan[3], net[3];
    for (auto _ : state) {
        TStartup startup;
        startup.Actions->StartUpdateCycle(500);
        startup.MainWindow->resize(1280, 900);
        startup.MainWindow->show();
        Settle(2000);
        if (!startup.Actions->ProjectCommands()->OpenProject(package)) {
            state.SkipWithError("the project did not open");
            return;
        }
        auto *viewer = dynamic_cast<TModelViewer *>(
            startup.MainWindow->findChild<QWidget *>(QStringLiteral("ModelViewer")));
        if (viewer == nullptr || viewer->FireModel() == nullptr) {
            state.SkipWithError("no plan view");
            return;
        }
        const auto walk = [&](TFigures *AFigures) {
            const int x = viewer->horizontalScrollBar()->value(), y = viewer->verticalScrollBar()->value();
            AFigures[0] = Measure(*viewer);
            const double there = ScrollTo(*viewer, viewer->horizontalScrollBar()->maximum(),
                                          viewer->verticalScrollBar()->maximum());
            AFigures[1] = Measure(*viewer);
            AFigures[1].StepMs = there;
            const double back = ScrollTo(*viewer, x, y);
            AFigures[2] = Measure(*viewer);
            AFigures[2].StepMs = back;
        };
        viewer->FireModel()->SetDrawType(dtOvindra, true);
        walk(plan);
        viewer->FireModel()->SetDrawType(dtHollant, true);
        walk(net);
        startup.Actions->ProjectCommands()->FileNew();
        Settle(500);
        startup.MainWindow->hide();
    }
    const char *when[] = {"open", "far", "back"};
    for (int i = 0; i < 3; ++i) {
        state.counters[std::string(when[i]) + "_mb"] = plan[i].Resident;
        state.counters[std::string(when[i]) + "_layers_mb"] = plan[i].Layers;
        state.counters[std::string("net_") + when[i] + "_mb"] = net[i].Resident;
        state.counters[std::string("net_") + when[i] + "_layers_mb"] = net[i].Layers;
        if (i > 0) {
            state.counters[std::string(when[i]) + "_step_ms"] = plan[i].StepMs;
            state.counters[std::string("net_") + when[i] + "_step_ms"] = net[i].StepMs;
        }
        std::printf(
            "%-5s fire plan: resident %.1f MB, layers %.1f MB, slowest step %.0f ms; network: resident "
            "%.1f MB, layers %.1f MB, slowest step %.0f ms\n",
            when[i], plan[i].Resident, plan[i].Layers, plan[i].StepMs, net[i].Resident, net[i].Layers,
            net[i].StepMs);
    }
}

} // namespace

BENCHMARK(BM_ViewFarScroll)->Unit(benchmark::kSecond)->Iterations(1);
