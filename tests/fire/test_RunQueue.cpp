// Background zone runs as «Расчет времени ОФП для всех сценариев» starts them on a saved project:
// ten runs stopped within their first 100 ms end at once; runs that do not fit the memory budget
// together wait their turn, their windows saying so, and run to their end one after another; a
// run that cannot fit at all is refused before it starts, naming what it needs; a wait for
// stopped runs that goes on shows how far it is.
#include "fire/XqProcProject.h"

#include "base/u_RunMemory.h"
#include "base/ui/u_progress.h"
#include "fire/ui/uXqCalc.h"
#include "zone/u_Ovindra.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace {

uint32_t SteadyMs()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void QueuePumpFor(int AMs)
{
    QElapsedTimer t;
    t.start();
    PumpEventsUntil([&] { return t.elapsed() >= AMs; });
}

class TRunQueueTest : public ::testing::Test {
protected:
    // A saved project of ARooms rooms in a row and AScenarios scenarios of ATmodel seconds at
    // AStep.
    std::unique_ptr<TXqProcProject> P;

    void Make(int ARooms, int AScenarios, int ATmodel, double AStep)
    {
        P = std::make_unique<TXqProcProject>(ARooms);
        const QString name = P->Dir.filePath(QStringLiteral("проект.fmt"));
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        P->Project->StoreSavedFileName(name);
        while (P->Project->Count() - 1 < AScenarios)
            P->Project->AddNewModel(0, true, -1, -1)->SetID(P->Project->ModelList()->AddID(0));
        for (int i = 1; i < P->Project->Count(); ++i) {
            TModelParams &mp = P->Project->GetModel(i)->Ovindra()->XQOptions()->ModelParams;
            mp.Tmodel = ATmodel;
            mp.step = AStep;
        }
    }
    TFireModel *Scenario(int AIndex) { return P->Project->GetModel(AIndex + 1); }
    int Scenarios() { return P->Project->Count() - 1; }
    QStringList ResultFolderFiles()
    {
        const QString folder = QFileInfo(P->Project->GetXqResultFileName(Scenario(0))).absolutePath();
        return QDir(folder).entryList(QDir::Files | QDir::Hidden);
    }
};

QDialog *StopWaitBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QDialog *>(w);
            box && box->isVisible() && box->windowTitle() == QStringLiteral("Остановка расчетов"))
            return box;
    return nullptr;
}

} // namespace

// The case on a smaller building: each run of 3,000,001 steps is stopped at a moment in
// its first 100 ms (its set-up, its first step or the steps after), as closing the project stops
// them all. Every run sees the stop at once: within 0.1 s on a free processor (qv_bench
// BM_ZoneRunsStopTen), here within a quarter of a second of a sanitized build on a machine busy
// with other tests (the fault, a stop seen only when the run reports, takes up to a second); and
// the wait for them shows no box.
TEST_F(TRunQueueTest, TenRunsStoppedWithinTheirFirst100MsEndAtOnce)
{
    Make(120, 10, 300, 0.0001);
    for (const int after : {0, 15, 40, 100}) {
        SCOPED_TRACE(testing::Message() << "stopped " << after << " ms after the start");
        TXqCalcTaskDict dict;
        std::map<TFireModel *, TProgressData> last;
        for (int i = 0; i < Scenarios(); ++i) {
            TXqCalcTask *task = dict.Add(Scenario(i), P->Project.get());
            task->OnPrepared = [](TZoneMath &AZoneMath) { AZoneMath.TickCount = SteadyMs; };
            task->OnProgress = [&last, model = Scenario(i)](const TProgressData &AData) {
                last[model] = AData;
            };
            ASSERT_TRUE(task->Start()) << P->Boxes.join(QLatin1Char(' ')).toStdString();
        }
        QueuePumpFor(after);
        const uint32_t stopTick = SteadyMs();
        QElapsedTimer wait;
        wait.start();
        dict.StopAllProcessesAndWait();
        const qint64 waited = wait.elapsed();
        EXPECT_EQ(dict.Count(), 0);
        // The end notices of the windows that went with their runs.
        PumpEventsUntil([] { return true; });

        int steps = 0;
        int64_t latest = 0;
        for (const auto &[model, data] : last) {
            // A run that got to its steps reports the stop with the moment it saw it; one stopped
            // before it began them ends at once.
            if (data.Status != xqcsFinished)
                continue;
            steps = std::max(steps, data.Iteration);
            latest = std::max<int64_t>(latest, int32_t(data.CurrentTickCount - stopTick));
        }
        std::printf("stopped after %d ms: the last run saw the stop after %lld ms (at most step %d), "
                    "all ended after %lld ms\n",
                    after, (long long)latest, steps, (long long)waited);
        EXPECT_LE(latest, 250) << "a run saw the stop late";
        EXPECT_LT(waited, TXqCalcTaskDict::StopWaitShownAfterMs) << "the wait showed its box";
        EXPECT_EQ(StopWaitBox(), nullptr);
        EXPECT_TRUE(ResultFolderFiles().isEmpty())
            << ResultFolderFiles().join(QLatin1Char(' ')).toStdString();
        for (int i = 0; i < Scenarios(); ++i)
            EXPECT_TRUE(Scenario(i)->Ovindra()->XqResultInfo()->IsEmpty());
    }
}

TEST_F(TRunQueueTest, RunsThatDoNotFitTogetherWaitTheirTurnAndRunToTheirEnd)
{
    // Runs long enough for the others to be seen waiting (60,000 steps each).
    Make(3, 3, 60, 0.001);
    // What one run needs: the budget lets one run at a time. Written on the GUI thread as each run
    // is prepared, read by the runs' workers through the budget's capacity.
    std::atomic<double> need{0};
    TRunMemoryBudget budget([&need] { return 1.5 * need.load(); }, [] { return 0.0; }, [] { return -1.0; });
    TXqCalcTaskDict dict;
    double mostTaken = 0;
    QStringList waitingTexts;
    for (int i = 0; i < Scenarios(); ++i) {
        TXqCalcTask *task = dict.Add(Scenario(i), P->Project.get());
        task->MemoryBudget = &budget;
        task->OnPrepared = [&need](TZoneMath &AZoneMath) {
            need.store(std::max(need.load(), AZoneMath.MemoryNeed()));
        };
        ASSERT_TRUE(task->Start());
    }
    ASSERT_GT(need.load(), 0);
    bool sawWaiting = false;
    ASSERT_TRUE(PumpEventsUntil([&] {
        mostTaken = std::max(mostTaken, budget.Taken());
        for (int i = 0; i < dict.Count(); ++i) {
            TXqCalcTask *task = dict.Item(i);
            if (!task->IsWaiting())
                continue;
            sawWaiting = true;
            // The run's window says why it waits.
            if (Tf_progress *window = task->FormProgress(); window && window->lblWaiting->isVisible())
                waitingTexts << window->lblWaiting->text();
        }
        for (int i = 0; i < dict.Count(); ++i)
            if (dict.Item(i)->State() != stNone)
                return false;
        return true;
    }));
    EXPECT_TRUE(sawWaiting);
    EXPECT_LE(mostTaken, need.load()) << "two runs held their share at once";
    ASSERT_FALSE(waitingTexts.isEmpty());
    EXPECT_TRUE(waitingTexts.first().startsWith(QStringLiteral("Ожидает очереди")))
        << waitingTexts.first().toStdString();
    for (int i = 0; i < dict.Count(); ++i) {
        EXPECT_FALSE(dict.Item(i)->IsError()) << dict.Item(i)->FErrorMessage.toStdString();
        EXPECT_FALSE(dict.Item(i)->WasStopped());
        EXPECT_FALSE(Scenario(i)->Ovindra()->XqResultInfo()->IsEmpty()) << "scenario " << i;
    }
    EXPECT_EQ(ResultFolderFiles().size(), 2 * Scenarios()) << ResultFolderFiles().join(' ').toStdString();
}

TEST_F(TRunQueueTest, RunThatCannotFitAtAllIsRefusedBeforeItStartsNamingItsNeed)
{
    Make(3, 1, 20, 0.01);
    double need = 0;
    TRunMemoryBudget budget([&need] { return 0.5 * need; }, [] { return 0.0; }, [] { return -1.0; });
    TXqCalcTask task(Scenario(0), P->Project.get());
    task.MemoryBudget = &budget;
    int steps = -1;
    task.OnPrepared = [&](TZoneMath &AZoneMath) {
        need = AZoneMath.MemoryNeed();
        AZoneMath.TickCount = [&steps, &AZoneMath] {
            steps = AZoneMath.Currstep;
            return SteadyMs();
        };
    };
    ASSERT_TRUE(task.Start());
    ASSERT_TRUE(PumpEventsUntil([&] { return task.State() == stNone; }));
    EXPECT_TRUE(task.IsError());
    EXPECT_TRUE(
        task.FErrorMessage.contains(QStringLiteral("Для расчета нужно %1 памяти, а программа на этом "
                                                   "компьютере может занять не более %2")
                                        .arg(MemoryMegabytesText(need), MemoryMegabytesText(need / 2))))
        << task.FErrorMessage.toStdString();
    EXPECT_EQ(steps, -1) << "the run did not begin";
    EXPECT_TRUE(ResultFolderFiles().isEmpty());
}

TEST_F(TRunQueueTest, WaitingRunStoppedEndsAtOnce)
{
    Make(3, 2, 3600, 0.0001);
    std::atomic<double> need{0}; // as above: written as each run is prepared, read by the workers
    // Nothing fits beside the first run, which goes on.
    TRunMemoryBudget budget([&need] { return 1.5 * need.load(); }, [] { return 0.0; }, [] { return -1.0; });
    TXqCalcTaskDict dict;
    for (int i = 0; i < 2; ++i) {
        TXqCalcTask *task = dict.Add(Scenario(i), P->Project.get());
        task->MemoryBudget = &budget;
        task->OnPrepared = [&need](TZoneMath &AZoneMath) {
            need.store(std::max(need.load(), AZoneMath.MemoryNeed()));
        };
        ASSERT_TRUE(task->Start());
    }
    TXqCalcTask *waiting = dict.Item(1);
    ASSERT_TRUE(PumpEventsUntil([&] { return waiting->IsWaiting(); }));
    dict.StopProcess(Scenario(1), true);
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(PumpEventsUntil([&] { return waiting->State() == stNone; }));
    EXPECT_LT(t.elapsed(), 100);
    EXPECT_TRUE(waiting->WasStopped());
    EXPECT_FALSE(waiting->IsError()) << waiting->FErrorMessage.toStdString();
    EXPECT_EQ(dict.Item(0)->State(), stProcess) << "the first run goes on";
    dict.StopAllProcessesAndWait();
}

// A worker that does not get to its end at once (a busy machine gives an idle run no processor):
// the wait shows a box with how many runs have ended, over the window, and takes it away.
TEST_F(TRunQueueTest, LongWaitForStoppedRunsShowsHowFarItIs)
{
    Make(3, 2, 3600, 0.0001);
    QWidget owner;
    owner.show();
    TXqCalcTaskDict dict;
    for (int i = 0; i < 2; ++i) {
        TXqCalcTask *task = dict.Add(Scenario(i), P->Project.get());
        // The first run is slow to see its stop.
        if (i == 0)
            task->OnPrepared = [](TZoneMath &AZoneMath) {
                AZoneMath.TickCount = [&AZoneMath, slept = std::make_shared<bool>(false)] {
                    if (AZoneMath.FIsStopCalc.load() && !*slept) {
                        *slept = true;
                        std::this_thread::sleep_for(std::chrono::milliseconds(900));
                    }
                    return SteadyMs();
                };
            };
        ASSERT_TRUE(task->Start());
    }
    QueuePumpFor(50);
    QStringList shown;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (QDialog *box = StopWaitBox())
            for (QLabel *label : box->findChildren<QLabel *>())
                if (!shown.contains(label->text()))
                    shown << label->text();
    });
    look.start(20);
    QElapsedTimer wait;
    wait.start();
    dict.StopAllProcessesAndWait(&owner);
    look.stop();
    EXPECT_GE(wait.elapsed(), 800);
    // While the slow run held the wait, the box said how many had stopped; a busy machine may let
    // it be seen once more as the last one ends, just before the box goes.
    ASSERT_FALSE(shown.isEmpty()) << "the wait showed nothing";
    EXPECT_EQ(shown.front(), QStringLiteral("Остановлено расчетов: 1 из 2"))
        << shown.join(u'|').toStdString();
    for (const QString &text : shown.mid(1))
        EXPECT_EQ(text, QStringLiteral("Остановлено расчетов: 2 из 2")) << shown.join(u'|').toStdString();
    EXPECT_EQ(StopWaitBox(), nullptr) << "the box went with the wait";
}
