// Background zone-model runs: four runs of the 100-room reference building (a grid of 5 x 5 x 3 m
// rooms joined by doors) on their own workers at once against the same four one after another,
// through the workers the background tasks use; and one poll of the command module over 50
// running tasks with their progress written into the project tree. Offscreen widgets.
// Run by hand in a Release build: qv_bench --benchmark_filter=CalcTasks
#include "../tests/fire/test_XqReportModel.h"
#include "BenchZoneGrid.h"
#include "base/ui/u_progress.h"
#include "fire/ui/uXqCalc.h"
#include "fire/ui/u_XQ_Proc.h"
#include "project/u_FireModel_Scenario.h"
#include "project/ui/u_FMSTRee.h"
#include "shell/ui/u_CalcCommands.h"
#include "zone/u_Ovindra.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

bool CalcTasksHaveWidgets(benchmark::State &state)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr)
        return true;
    state.SkipWithError("needs a QApplication");
    return false;
}

// Runs the zone models on the background workers, at most AParallel at a time, and answers the
// wall time in seconds. The end of each run reaches the GUI thread as it does in the program.
double CalcTasksRunAll(std::vector<std::unique_ptr<TZoneMath>> &AModels, int AParallel)
{
    const auto t0 = std::chrono::steady_clock::now();
    size_t next = 0;
    int running = 0;
    std::vector<std::unique_ptr<TXqThread>> workers;
    while (next < AModels.size() || running > 0) {
        while (running < AParallel && next < AModels.size()) {
            workers.push_back(std::make_unique<TXqThread>(AModels[next++].get()));
            ++running;
            workers.back()->Start([&running] { --running; });
        }
        // Sleeps until a notice of a worker arrives: the GUI thread takes no core from them.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The same with plain threads at normal priority: how far the engine itself scales when the
// machine is busy and the idle-priority workers get only the spare cores.
double CalcTasksRunAllPlain(std::vector<std::unique_ptr<TZoneMath>> &AModels, int AParallel)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t first = 0; first < AModels.size(); first += size_t(AParallel)) {
        std::vector<std::thread> threads;
        for (size_t i = first; i < std::min(AModels.size(), first + size_t(AParallel)); ++i)
            threads.emplace_back([m = AModels[i].get()] { m->iCalc(); });
        for (std::thread &t : threads)
            t.join();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Four runs of the 10 x 10 building (arguments: modelling time in seconds; 0 the background
// workers, 1 plain threads), one after another and on four workers at once, in turns so that
// both see the same machine.
void BM_CalcTasksFourRunsSpeedUp(benchmark::State &state)
{
    if (!CalcTasksHaveWidgets(state))
        return;
    const int tmodel = int(state.range(0));
    const auto makeFour = [tmodel] {
        std::vector<std::unique_ptr<TZoneMath>> models;
        for (int i = 0; i < 4; ++i)
            models.push_back(BenchZoneReferenceGrid(10, 10, tmodel, 0.0001));
        return models;
    };
    const bool plain = state.range(1) != 0;
    const auto runAll = plain ? CalcTasksRunAllPlain : CalcTasksRunAll;
    double serial = 0, parallel = 0;
    for (auto _ : state) {
        auto one = makeFour();
        serial += runAll(one, 1);
        auto four = makeFour();
        parallel += runAll(four, 4);
        benchmark::DoNotOptimize(four[0]->Room[0]->FDataList[0]->t_OFP_max);
    }
    state.counters["serial_s"] = serial / double(state.iterations());
    state.counters["parallel_s"] = parallel / double(state.iterations());
    state.counters["speed_up"] = serial / parallel;
}

// One poll over 50 running tasks of a project of 50 three-room scenarios, with the real tree.
// The tasks were asked to stop and their workers have ended, but no event has been processed
// since, so every task is still running for the poll and stays in the table.
void BM_CalcTasksPollOf50(benchmark::State &state)
{
    if (!CalcTasksHaveWidgets(state))
        return;
    QTemporaryDir dir;
    TFMScenario project(nullptr, dir.path());
    project.New();
    // A background run wants a saved project; no box may wait for an answer here.
    const QString saved = QDir(dir.path()).filePath(QStringLiteral("bench.fmt"));
    QFile(saved).open(QIODevice::WriteOnly);
    project.StoreSavedFileName(saved);
    XqProcHooks().Box = [](QMessageBox::Icon, const QString &, const QString &,
                           QMessageBox::StandardButtons) { return QMessageBox::Cancel; };
    TFireModel &base = *project.BaseModel();
    TXqReportRunModel::BuildRoomRow(*base.Ovindra(), base.FloorList()->GetItem(0)->Scale(),
                                    {QStringLiteral("П1"), QStringLiteral("П2"), QStringLiteral("П3")},
                                    TXqReportRunModel::Params(3600, 0.001));
    constexpr int kTasks = 50;
    for (int i = 0; i < kTasks; ++i)
        project.AddNewModel(0, true, -1, -1);
    TFMSTRee tree;
    tree.SetFireModelScenario(&project);

    TXqCalcTaskTable table;
    for (int i = 1; i <= kTasks; ++i) {
        auto task = std::make_unique<TXqCalcTask>(project.GetModel(i), &project);
        if (!task->Start()) {
            state.SkipWithError("a run did not start");
            table.StopAllProcessesAndWait();
            XqProcHooks().Box = nullptr;
            return;
        }
        task->Stop(false);
        table.Tasks.Add(std::move(task));
    }

    TCalcProgressPoller poller(&table);
    poller.IsMinimized = [] { return false; };
    poller.ShowProgress = [&tree](TFireModel *AModel, int AProgress, bool AFinished, bool AFailed) {
        tree.UpdateScenarioProgress(AModel, AProgress, AFinished, AFailed);
    };
    poller.ErrorBox = [](const QString &, const QString &) {};
    for (auto _ : state) {
        poller.Timer.start();
        poller.Poll();
    }
    state.counters["tasks"] = table.Tasks.Count();
    // The model nodes that show a percentage: the poll reached the tree.
    state.counters["nodes_shown"] =
        double(tree.findItems(QStringLiteral("%)"), Qt::MatchContains | Qt::MatchRecursive).size());
    poller.Timer.stop();
    table.StopAllProcessesAndWait();
    XqProcHooks().Box = nullptr;
}

} // namespace

BENCHMARK(BM_CalcTasksFourRunsSpeedUp)
    ->Args({20, 0})
    ->Args({20, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_CalcTasksPollOf50)->Unit(benchmark::kMicrosecond);
