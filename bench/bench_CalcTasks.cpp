// Background zone-model runs: four runs of the 100-room reference building (a grid of 5 x 5 x 3 m
// rooms joined by doors) on their own workers at once against the same four one after another,
// through the workers the background tasks use; and one poll of the command module over 50
// running tasks with their progress written into the project tree. Offscreen widgets.
// Run by hand in a Release build: qv_bench --benchmark_filter=CalcTasks
#include "../tests/fire/test_XqReportModel.h"
#include "BenchPrompts.h"
#include "BenchZoneGrid.h"
#include "base/ui/u_progress.h"
#include "fire/u_GraphicXQOvindra.h"
#include "fire/u_XQ_ProcCore.h"
#include "fire/ui/uXqCalc.h"
#include "fire/ui/u_XQ_Proc.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_OvindraXml.h"
#include "project/ui/u_FMSTRee.h"
#include "shell/ui/u_CalcCommands.h"
#include "zone/u_Ovindra.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <ctime>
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

// CPU time of the whole process, every thread: beside the wall time it tells whether parallel runs
// each cost more (contention in the engine) or only wait longer for a core (a busy machine).
double CalcTasksProcessCpu()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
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
    double serial = 0, parallel = 0, cpuSerial = 0, cpuParallel = 0;
    for (auto _ : state) {
        auto one = makeFour();
        double cpu = CalcTasksProcessCpu();
        serial += runAll(one, 1);
        cpuSerial += CalcTasksProcessCpu() - cpu;
        auto four = makeFour();
        cpu = CalcTasksProcessCpu();
        parallel += runAll(four, 4);
        cpuParallel += CalcTasksProcessCpu() - cpu;
        benchmark::DoNotOptimize(four[0]->Room[0]->FDataList[0]->t_OFP_max);
    }
    state.counters["serial_s"] = serial / double(state.iterations());
    state.counters["parallel_s"] = parallel / double(state.iterations());
    state.counters["speed_up"] = serial / parallel;
    state.counters["cpu_serial_s"] = cpuSerial / double(state.iterations());
    state.counters["cpu_parallel_s"] = cpuParallel / double(state.iterations());
    // Cores the runs actually had on average; the speed-up can be no more than their ratio.
    state.counters["cores_serial"] = cpuSerial / serial;
    state.counters["cores_parallel"] = cpuParallel / parallel;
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
    TBenchPrompts prompts;
    TFireModel &base = *project.BaseModel();
    TXqReportRunModel::BuildRoomRow(*base.Ovindra(), base.FloorList()->GetItem(0)->Scale(),
                                    {QStringLiteral("П1"), QStringLiteral("П2"), QStringLiteral("П3")},
                                    TXqReportRunModel::Params(3600, 0.001));
    constexpr int kTasks = 50;
    for (int i = 0; i < kTasks; ++i)
        project.AddNewModel(0, true, -1, -1)->SetID(project.ModelList()->AddID(0));
    TFMSTRee tree;
    tree.SetFireModelScenario(&project);

    TXqCalcTaskTable table;
    for (int i = 1; i <= kTasks; ++i) {
        auto task = std::make_unique<TXqCalcTask>(project.GetModel(i), &project);
        if (!task->Start()) {
            state.SkipWithError("a run did not start");
            table.StopAllProcessesAndWait();
            return;
        }
        task->Stop(false);
        table.Tasks.Add(std::move(task));
    }

    TCalcProgressPoller poller(&table);
    poller.IsMinimized = [] { return false; };
    poller.ShowProgress = [&tree](const TCalcTaskView &AView) {
        tree.UpdateScenarioProgress(AView.Model, AView.Progress, AView.Finished, !AView.ErrorText.isEmpty(),
                                    AView.Stopped, AView.Waiting);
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
}

// The reference building drawn on a plan: ANx x ANy rooms of 6 x 5 x 3 m (one calculation point
// each) joined by 0.9 x 2 m doors, a window in the fire room in one corner and the door to the
// outside in the opposite one.
void CalcTasksDrawGrid(TGraphicXQ &APlan, TScale *AScale, int ANx, int ANy, const TModelParams &AParams)
{
    AScale->Points = {QPoint(0, 0), QPoint(100, 0)};
    AScale->SetLength(10);
    AScale->Update();
    APlan.XQOptions()->ModelParams = AParams;
    std::vector<TGraphicRoom *> rooms;
    for (int y = 0; y < ANy; ++y)
        for (int x = 0; x < ANx; ++x) {
            rooms.push_back(TXqReportRunModel::AddRoomWithPoint(
                APlan, 0, x, y, QStringLiteral("П%1-%2").arg(x + 1).arg(y + 1),
                QString::number(rooms.size() + 1)));
        }
    APlan.SetFireRoom(rooms.front());
    using M = TXqReportRunModel;
    M::AddDoorTo(APlan, M::Across(QPoint(20, 3), QPoint(20, -3)), ptWindow, 1.5, 1.2, 1);
    for (int y = 0; y < ANy; ++y)
        for (int x = 0; x < ANx; ++x) {
            const int bx = (x + 1) * 60, by = (y + 1) * 50;
            if (x + 1 < ANx)
                M::AddDoorTo(APlan, M::Across(QPoint(bx - 5, y * 50 + 20), QPoint(bx + 5, y * 50 + 20)),
                             ptDoor, 0.9, 2, 0);
            if (y + 1 < ANy)
                M::AddDoorTo(APlan, M::Across(QPoint(x * 60 + 30, by - 5), QPoint(x * 60 + 30, by + 5)),
                             ptDoor, 0.9, 2, 0);
        }
    const int ex = ANx * 60, ey = (ANy - 1) * 50 + 20;
    M::AddDoorTo(APlan, M::Across(QPoint(ex - 5, ey), QPoint(ex + 5, ey)), ptDoor, 0.9, 2, 0);
}

// A saved project whose base model holds the 10 x 10 building and AScenarios scenarios copied
// from it; no box waits for an answer while it lives.
struct TCalcTasksGridProject {
    // No box may wait for an answer here.
    TBenchPrompts Prompts;
    QTemporaryDir Dir;
    TFMScenario Project{nullptr, Dir.path()};

    TCalcTasksGridProject(int AScenarios, int ATmodel, double AStep)
    {
        Project.New();
        const QString saved = QDir(Dir.path()).filePath(QStringLiteral("bench.fmt"));
        QFile(saved).open(QIODevice::WriteOnly);
        Project.StoreSavedFileName(saved);
        TFireModel &base = *Project.BaseModel();
        CalcTasksDrawGrid(*base.Ovindra(), base.FloorList()->GetItem(0)->Scale(), 10, 10,
                          TXqReportRunModel::Params(ATmodel, AStep));
        // Each scenario takes a number of its own, as the program gives it: its result files are
        // named by it.
        for (int i = 0; i < AScenarios; ++i)
            Project.AddNewModel(0, true, -1, -1)->SetID(Project.ModelList()->AddID(0));
    }
};

// Runs the project's scenarios as background tasks, the whole way from the start to the results
// in the plan, at most AParallel at a time; the wall time in seconds, or a negative number when a
// run did not start or failed.
double CalcTasksRunTasks(TFMScenario &AProject, int AParallel)
{
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<TXqCalcTask>> tasks;
    int next = 1;
    for (;;) {
        const auto running = std::count_if(tasks.begin(), tasks.end(),
                                           [](const auto &ATask) { return ATask->State() != stNone; });
        if (running == 0 && next >= AProject.Count())
            break;
        if (running < AParallel && next < AProject.Count()) {
            tasks.push_back(std::make_unique<TXqCalcTask>(AProject.GetModel(next++), &AProject));
            if (!tasks.back()->Start())
                return -1;
            continue;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    for (const auto &task : tasks)
        if (task->IsError())
            return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Four scenarios of the 10 x 10 building (argument: modelling time in seconds) as the program runs
// them: background tasks that write both result files and hand their results to the plan.
void BM_CalcTasksFourTasksEndToEnd(benchmark::State &state)
{
    if (!CalcTasksHaveWidgets(state))
        return;
    TCalcTasksGridProject grid(4, int(state.range(0)), 0.0001);
    double serial = 0, parallel = 0, cpuSerial = 0, cpuParallel = 0;
    for (auto _ : state) {
        double cpu = CalcTasksProcessCpu();
        const double one = CalcTasksRunTasks(grid.Project, 1);
        cpuSerial += CalcTasksProcessCpu() - cpu;
        cpu = CalcTasksProcessCpu();
        const double four = CalcTasksRunTasks(grid.Project, 4);
        cpuParallel += CalcTasksProcessCpu() - cpu;
        if (one < 0 || four < 0) {
            state.SkipWithError("a run did not start or failed");
            return;
        }
        serial += one;
        parallel += four;
    }
    state.counters["serial_s"] = serial / double(state.iterations());
    state.counters["parallel_s"] = parallel / double(state.iterations());
    state.counters["speed_up"] = serial / parallel;
    state.counters["cpu_serial_s"] = cpuSerial / double(state.iterations());
    state.counters["cpu_parallel_s"] = cpuParallel / double(state.iterations());
    // Cores the runs actually had on average; the speed-up can be no more than their ratio.
    state.counters["cores_serial"] = cpuSerial / serial;
    state.counters["cores_parallel"] = cpuParallel / parallel;
}

// The GUI-thread end of one finished run of the 10 x 10 building (argument: modelling time in
// seconds), as the task does it: the short result, the result file the worker wrote taking its
// name, and the hand-over to the plan. The worker's part, the result file, is timed beside it.
void BM_CalcTasksEndOfRun(benchmark::State &state)
{
    if (!CalcTasksHaveWidgets(state))
        return;
    const int tmodel = int(state.range(0));
    // The longer run at a coarser step: the files grow with the stored points, not with the steps.
    TCalcTasksGridProject grid(1, tmodel, tmodel > 20 ? 0.01 : 0.0001);
    TFireModel *model = grid.Project.GetModel(1);
    std::unique_ptr<TZoneMath> zoneMath = PrepareXqForCalc(model, &grid.Project);
    if (!zoneMath) {
        state.SkipWithError("the run could not be prepared");
        return;
    }
    zoneMath->iCalc();
    const QString hash = GetXqHash(model->Ovindra());
    const QString resultFile = grid.Project.GetXqResultFileName(model);
    const QString temp = resultFile + QStringLiteral(".bench.part");
    const TXqRezultMeta meta = ZoneResultMeta(*model, hash);
    double worker = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto t0 = std::chrono::steady_clock::now();
        WriteZoneResultStream(*zoneMath, meta, temp);
        worker += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
        SaveZoneShortXmlResult(model, &grid.Project, zoneMath.get());
        XqReplaceFile(temp, resultFile);
        benchmark::DoNotOptimize(GetXqHash(model->Ovindra()) == hash);
        ZoneMathToRoom(*model->Ovindra(), zoneMath.get());
        model->Ovindra()->XqResultInfo()->Setup();
    }
    state.counters["rooms"] = double(zoneMath->Room.size());
    state.counters["result_kb"] = double(QFileInfo(resultFile).size()) / 1024.0;
    state.counters["worker_ms"] = worker * 1000 / double(state.iterations());
}

} // namespace

BENCHMARK(BM_CalcTasksFourTasksEndToEnd)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_CalcTasksEndOfRun)->Arg(20)->Arg(600)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CalcTasksFourRunsSpeedUp)
    ->Args({20, 0})
    ->Args({20, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_CalcTasksPollOf50)->Unit(benchmark::kMicrosecond);
