// What background zone runs hold and how fast they stop, through the tasks the calculation commands
// start (the checks, the model made on the GUI thread, the worker, the result files, the hand-over
// to the plan), on the building of tests/fire/ZoneBuildingProject.h: 10 floors of 25 x 20 rooms (5,000 rooms,
// 5,000 calculation points) or one floor of them (500 rooms).
//   BM_ZoneRunHeld           one run: the GUI thread's share of its start, what it may hold at most
//                            (its need), the process's peak over it and what stays after it
//   BM_ZoneRunsAllScenarios  «Расчет времени ОФП для всех сценариев»: every scenario started at once,
//                            run to the end; the peak, and the process after them against before
//   BM_ZoneRunsStopTen       ten runs of 3,000,001 steps stopped a moment after their start, as
//                            closing the project stops them: the time from the stop to the last end
//   BM_ProjectSaveHeld       a save of the large project of BenchBigProject.h as the window makes it:
//                            what the process holds after it against before
// Memory in MB (1,048,576 bytes) from /proc/self (BenchMemory.h). Memory-heavy: run one at a time,
// in a Release build: qv_bench --benchmark_filter=ZoneRun
//
// Figures (Release, 8-core machine of 23 GB shared with other jobs, load 4-11; "before" is main
// a4b534c with this file, its need not told; runs of 600 s at 0.001 s, 1,201 stored points):
//   BM_ZoneRunHeld, one run                       before                  after
//     500 rooms    window held at the start       121 ms                  45-83 ms
//                  the run's peak over the process 169 MB, all kept after  25 MB (its need 162 MB)
//     5,000 rooms  window held at the start       4,432 ms                216-255 ms
//                  the run's peak over the process 2,201 MB, all kept      108-115 MB (its need 1,616 MB)
//                  run                            40.5 s                  32.8 s
//   BM_ZoneRunsAllScenarios (every scenario started at once; the process before, at its peak, after)
//     500 rooms x 10    before: 40 / 1,610 / 1,610 MB       after: 40 / 178 / 49 MB (8.3 s, was 44 s)
//     5,000 rooms x 2   before: 63 / 4,390 / 4,390 MB       after: 62 / 213 / 68 MB
//     5,000 rooms x 10  before: not run (some 22 GB)        after: 122 / 405 / 128 MB (1.05 x before),
//                       three at a time in the budget, to the end in 235 s
//   BM_ZoneRunsStopTen (500 rooms, ten runs of 3,000,001 steps; means of 3)
//     stopped after     the window held by the ten starts   the stop to the last run's end
//     100 ms            1,364 -> 248 ms                      466 -> 39 ms (peak 871 -> 84 MB)
//     1,000 ms          1,355 -> 215 ms                      112 -> 45 ms
//     3,000 ms          1,224 -> 205 ms                      27 -> 44 ms
//   BM_ProjectSaveHeld  held after a save of the 5,000-room project: +91.6 MB -> +0.3 MB
#include "../tests/fire/ZoneBuildingProject.h"
#include "BenchBigProject.h"
#include "BenchMemory.h"
#include "BenchPrompts.h"
#include "base/u_HeapReserve.h"
#include "common/AppFolders.h"
#include "fire/ui/uXqCalc.h"
#include "fire/ui/u_XQ_Proc.h"
#include "shell/u_ProjectCommands.h"
#include "zone/u_Ovindra.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

bool ZoneRunHaveWidgets(benchmark::State &state)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr)
        return true;
    state.SkipWithError("needs a QApplication");
    return false;
}

double PeakMegabytes()
{
    return ProcMegabytes("/proc/self/status", "VmHWM");
}

// Events until ADone holds; the memory the program gives back after the runs is given back too.
void ZoneRunPump(const std::function<bool()> &ADone)
{
    while (!ADone()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

// Starts every scenario of AProject as the command «для всех сценариев» does; the milliseconds the
// GUI thread was held.
double ZoneRunStartAll(TFMScenario &AProject, TXqCalcTaskDict &ADict)
{
    QElapsedTimer held;
    held.start();
    for (int i = 1; i < AProject.Count(); ++i) {
        auto task = std::make_unique<TXqCalcTask>(AProject.GetModel(i), &AProject);
        if (task->Start())
            ADict.Add(std::move(task));
    }
    return double(held.nsecsElapsed()) / 1e6;
}

bool ZoneRunsEnded(const TXqCalcTaskDict &ADict)
{
    for (int i = 0; i < ADict.Count(); ++i)
        if (ADict.Item(i)->State() != stNone)
            return false;
    return true;
}

// Arguments: floors, rooms across, rooms down, modelling time in seconds, step in 0.0001 s.
void BM_ZoneRunHeld(benchmark::State &state)
{
    if (!ZoneRunHaveWidgets(state))
        return;
    const int floors = int(state.range(0)), nx = int(state.range(1)), ny = int(state.range(2));
    const int tmodel = int(state.range(3));
    const double step = double(state.range(4)) * 1e-4;
    for (auto _ : state) {
        TBenchPrompts prompts;
        TZoneBuildingProject building(floors, nx, ny, 1, tmodel, step);
        ReleaseFreeHeap();
        ResetPeakMemory();
        const double before = ResidentMegabytes();
        TXqCalcTaskDict dict;
        double need = 0;
        auto task = std::make_unique<TXqCalcTask>(building.Project->GetModel(1), building.Project.get());
        task->OnPrepared = [&need](TZoneMath &AZoneMath) { need = AZoneMath.MemoryNeed(); };
        QElapsedTimer held;
        held.start();
        if (!task->Start()) {
            state.SkipWithError("the run did not start");
            return;
        }
        const double startMs = double(held.nsecsElapsed()) / 1e6;
        TXqCalcTask *run = dict.Add(std::move(task));
        QElapsedTimer wall;
        wall.start();
        ZoneRunPump([&] { return run->State() == stNone; });
        if (run->IsError()) {
            state.SkipWithError(run->FErrorMessage.toUtf8().constData());
            return;
        }
        state.counters["rooms"] = floors * nx * ny;
        state.counters["gui_start_ms"] = startMs;
        state.counters["need_mb"] = need / 1048576.0;
        state.counters["before_mb"] = before;
        state.counters["peak_mb"] = PeakMegabytes();
        state.counters["run_peak_mb"] = PeakMegabytes() - before;
        state.counters["after_mb"] = ResidentMegabytes();
        state.counters["run_s"] = double(wall.nsecsElapsed()) / 1e9;
    }
}

// Arguments: floors, rooms across, rooms down, scenarios, modelling time in seconds, step in
// 0.0001 s.
void BM_ZoneRunsAllScenarios(benchmark::State &state)
{
    if (!ZoneRunHaveWidgets(state))
        return;
    const int floors = int(state.range(0)), nx = int(state.range(1)), ny = int(state.range(2));
    const int scenarios = int(state.range(3)), tmodel = int(state.range(4));
    const double step = double(state.range(5)) * 1e-4;
    for (auto _ : state) {
        TBenchPrompts prompts;
        TZoneBuildingProject building(floors, nx, ny, scenarios, tmodel, step);
        ReleaseFreeHeap();
        ResetPeakMemory();
        const double before = ResidentMegabytes();
        TXqCalcTaskDict dict;
        QElapsedTimer wall;
        wall.start();
        const double startMs = ZoneRunStartAll(*building.Project, dict);
        ZoneRunPump([&] { return ZoneRunsEnded(dict); });
        int failed = 0;
        for (int i = 0; i < dict.Count(); ++i)
            failed += dict.Item(i)->IsError() ? 1 : 0;
        const double peak = PeakMegabytes();
        dict.RemoveTerminated();
        ZoneRunPump([] { return true; });
        const double after = ResidentMegabytes();
        state.counters["rooms"] = floors * nx * ny;
        state.counters["runs"] = scenarios;
        state.counters["failed"] = failed;
        state.counters["gui_start_ms"] = startMs;
        state.counters["before_mb"] = before;
        state.counters["peak_mb"] = peak;
        state.counters["after_mb"] = after;
        state.counters["after_over_before"] = after / before;
        state.counters["wall_s"] = double(wall.nsecsElapsed()) / 1e9;
    }
}

// Arguments: floors, rooms across, rooms down, milliseconds from the start to the stop.
void BM_ZoneRunsStopTen(benchmark::State &state)
{
    if (!ZoneRunHaveWidgets(state))
        return;
    const int floors = int(state.range(0)), nx = int(state.range(1)), ny = int(state.range(2));
    const int after = int(state.range(3));
    TBenchPrompts prompts;
    TZoneBuildingProject building(floors, nx, ny, 10, 300, 0.0001); // 3,000,001 steps
    double stopMs = 0, startMs = 0, peak = 0;
    for (auto _ : state) {
        ReleaseFreeHeap();
        ResetPeakMemory();
        TXqCalcTaskDict dict;
        startMs += ZoneRunStartAll(*building.Project, dict);
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < after) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        QElapsedTimer stop;
        stop.start();
        dict.StopAllProcessesAndWait();
        stopMs += double(stop.nsecsElapsed()) / 1e6;
        peak = std::max(peak, PeakMegabytes());
    }
    state.counters["rooms"] = floors * nx * ny;
    state.counters["gui_start_ms"] = startMs / double(state.iterations());
    state.counters["stop_to_last_end_ms"] = stopMs / double(state.iterations());
    state.counters["peak_mb"] = peak;
}

class TZoneRunShellDialogs : public IShellDialogs {
public:
    bool NewScenario(TFMScenario &, int &, int &, QString &) override { return false; }
    int GridMessageDlg(const QString &, const QStringList &) override { return -1; }
    bool ModalActive() override { return false; }
};

// «Сохранить» of the large project, opened as the user has it, through the project commands; the
// events that follow the save are let run.
void BM_ProjectSaveHeld(benchmark::State &state)
{
    QTemporaryDir home, dir;
    RedirectAppFolders(home.path());
    const QString file = QDir(dir.path()).filePath(QStringLiteral("big.fmt"));
    {
        TBigProject big;
        big.Project->SaveToFile(file);
    }
    TFMScenario project(nullptr, dir.path());
    project.LoadFromFile(file);
    TZoneRunShellDialogs dialogs;
    TProjectCommands commands(&project, &dialogs);
    project.StoreSavedFileName(file);
    for (auto _ : state) {
        ReleaseFreeHeap();
        ZoneRunPump([] { return true; });
        const double before = ResidentMegabytes();
        project.SetNeedSave(true);
        if (!commands.SaveProject()) {
            state.SkipWithError("the save did not start");
            break;
        }
        ZoneRunPump([&] { return !commands.Saving(); });
        if (!commands.WaitForSave() || project.NeedSave()) {
            state.SkipWithError("the save failed");
            break;
        }
        const double after = ResidentMegabytes();
        state.counters["before_mb"] = before;
        state.counters["after_mb"] = after;
        state.counters["held_mb"] = after - before;
    }
    RedirectAppFolders(QString());
}

} // namespace

bool BenchWriteZoneBuilding(const QString &ADir, int AFloors)
{
    if (AFloors < 1 || !QDir().mkpath(ADir))
        return false;
    TZoneBuildingProject building(AFloors, 25, 20, 10, 300, 0.0001,
                                  QDir(ADir).filePath(QStringLiteral("building.fmt")));
    std::printf("%s: %d rooms, %.1f MB\n", qPrintable(building.FileName), AFloors * 500,
                double(QFileInfo(building.FileName).size()) / 1e6);
    return QFileInfo::exists(building.FileName);
}

BENCHMARK(BM_ZoneRunHeld)
    ->Args({1, 25, 20, 600, 10})  // the 500-room project, 600 s at 0.001 s
    ->Args({10, 25, 20, 600, 10}) // the 5,000-room project
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_ZoneRunsAllScenarios)
    ->Args({1, 25, 20, 10, 600, 10})  // the 500-room project, ten scenarios
    ->Args({10, 25, 20, 2, 600, 10})  // the 5,000-room project, two scenarios
    ->Args({10, 25, 20, 10, 600, 10}) // and ten
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_ZoneRunsStopTen)
    ->Args({1, 25, 20, 100})
    ->Args({1, 25, 20, 1000})
    ->Args({1, 25, 20, 3000})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ProjectSaveHeld)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
