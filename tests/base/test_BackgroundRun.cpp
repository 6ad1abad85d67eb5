// The background-run helper: the job runs on a worker, progress arrives on the GUI thread as a
// snapshot plus at most one pending notice, a stop reaches the job, failures of every kind come
// back as the finished signal's error text, and the result is handed over on the GUI thread.
#include "base/u_BackgroundRun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

struct TFinish {
    int Count = 0;
    bool Success = false;
    QString Error;
};

// Connects a recorder to Finished and runs the event loop until it fires (or 30 s pass).
TFinish WaitFinished(TBackgroundRun &ARun)
{
    TFinish finish;
    QEventLoop loop;
    QObject::connect(&ARun, &TBackgroundRun::Finished, &loop, [&](bool ASuccess, const QString &AError) {
        ++finish.Count;
        finish.Success = ASuccess;
        finish.Error = AError;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!ARun.IsFinished())
        loop.exec();
    QCoreApplication::processEvents(); // a second Finished would show up here
    return finish;
}

TProgressData Step(int AIteration)
{
    TProgressData d;
    d.Iteration = AIteration;
    d.IterAll = 100;
    return d;
}

} // namespace

TEST(TBackgroundRun, ResultIsHandedOverOnTheGuiThreadBeforeFinished)
{
    TBackgroundRun run;
    QThread *jobThread = nullptr;
    QThread *handOverThread = nullptr;
    bool finishedBeforeHandOver = false;
    int handed = 0;
    QObject::connect(&run, &TBackgroundRun::Finished, [&] { finishedBeforeHandOver = handed == 0; });
    run.Start<int>(
        [&](TRunControl &) {
            jobThread = QThread::currentThread();
            return 42;
        },
        [&](int &&AValue) {
            handOverThread = QThread::currentThread();
            handed = AValue;
        });
    EXPECT_TRUE(run.IsRunning());
    const TFinish finish = WaitFinished(run);
    EXPECT_EQ(finish.Count, 1);
    EXPECT_TRUE(finish.Success);
    EXPECT_TRUE(finish.Error.isEmpty());
    EXPECT_TRUE(run.Succeeded());
    EXPECT_FALSE(run.IsRunning());
    EXPECT_EQ(handed, 42);
    EXPECT_FALSE(finishedBeforeHandOver);
    EXPECT_NE(jobThread, QThread::currentThread());
    EXPECT_EQ(handOverThread, QThread::currentThread());
}

TEST(TBackgroundRun, EveryKindOfFailureReachesTheGuiThreadAsText)
{
    struct Case {
        const char *name;
        std::function<void(TRunControl &)> job;
        std::function<void()> handOver;
        QString error;
        bool stopped;
    };
    const Case cases[] = {
        {"project error",
         [](TRunControl &) { throw EQvError(QStringLiteral("Ошибка: нет данных")); },
         {},
         QStringLiteral("Ошибка: нет данных"),
         false},
        {"standard exception",
         [](TRunControl &) { throw std::runtime_error("bad_alloc"); },
         {},
         QStringLiteral("Внутренняя ошибка программы: bad_alloc"),
         false},
        {"anything else",
         [](TRunControl &) { throw 7; },
         {},
         QStringLiteral("Неизвестная ошибка расчета"),
         false},
        {"stopped",
         [](TRunControl &AControl) {
             AControl.Stop();
             AControl.CheckStop();
         },
         {},
         QStringLiteral("Расчет прерван пользователем"),
         true},
        {"hand-over refuses", [](TRunControl &) {}, [] { throw EQvError(QStringLiteral("Сеть изменилась")); },
         QStringLiteral("Сеть изменилась"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBackgroundRun run;
        run.Start(c.job, c.handOver);
        const TFinish finish = WaitFinished(run);
        EXPECT_EQ(finish.Count, 1);
        EXPECT_FALSE(finish.Success);
        EXPECT_EQ(finish.Error, c.error);
        EXPECT_FALSE(run.Succeeded());
        EXPECT_EQ(run.ErrorText(), c.error);
        EXPECT_EQ(run.WasStopped(), c.stopped);
    }
}

TEST(TBackgroundRun, StopReachesThePollingJobAndNothingIsHandedOverAfterAFailure)
{
    TBackgroundRun run;
    std::atomic<bool> started{false};
    bool handedOver = false;
    run.Start(
        [&](TRunControl &AControl) {
            started = true;
            while (true) {
                AControl.CheckStop();
                QThread::msleep(1);
            }
        },
        [&] { handedOver = true; });
    while (!started)
        QThread::msleep(1);
    EXPECT_FALSE(run.StopRequested());
    run.Stop();
    const TFinish finish = WaitFinished(run);
    EXPECT_FALSE(finish.Success);
    EXPECT_TRUE(run.WasStopped());
    EXPECT_FALSE(handedOver);
}

// However fast the job reports, the GUI thread's queue holds one notice at a time, and the
// snapshot it reads is the latest.
TEST(TBackgroundRun, ProgressSnapshotsArriveWithoutFloodingTheQueue)
{
    TBackgroundRun run;
    std::atomic<bool> burstDone{false};
    std::atomic<bool> mayFinish{false};
    int notices = 0;
    int lastSeen = 0;
    QObject::connect(&run, &TBackgroundRun::ProgressChanged, [&] {
        ++notices;
        lastSeen = run.Progress().Iteration;
    });
    run.Start([&](TRunControl &AControl) {
        for (int i = 1; i <= 1000; ++i)
            AControl.ReportProgress(Step(i));
        burstDone = true;
        while (!mayFinish)
            QThread::msleep(1);
        AControl.ReportProgress(Step(1001));
    });
    // The GUI thread handles no events during the burst.
    while (!burstDone)
        QThread::msleep(1);
    EXPECT_EQ(run.Progress().Iteration, 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(lastSeen, 1000);
    mayFinish = true;
    WaitFinished(run);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(lastSeen, 1001);
}

TEST(TBackgroundRun, DestroyingARunningRunStopsItAndHandsNothingOver)
{
    std::atomic<bool> started{false};
    std::atomic<bool> sawStop{false};
    bool handedOver = false;
    {
        TBackgroundRun run;
        run.Start(
            [&](TRunControl &AControl) {
                started = true;
                while (!AControl.StopRequested())
                    QThread::msleep(1);
                sawStop = true;
            },
            [&] { handedOver = true; });
        while (!started)
            QThread::msleep(1);
    }
    EXPECT_TRUE(sawStop);
    QCoreApplication::processEvents();
    EXPECT_FALSE(handedOver);
}

// A call to the GUI thread is made there while the job waits for it; a run destroyed while the
// job waits lets the job go without making the call (the GUI thread is then waiting for the job).
TEST(TBackgroundRun, CallsOnTheGuiThreadAreWaitedForOrDroppedWhenTheRunGoes)
{
    QThread *gui = QThread::currentThread();
    {
        TBackgroundRun run;
        QThread *callThread = nullptr;
        std::atomic<bool> called{false};
        bool madeAndWaited = false;
        run.Start([&](TRunControl &AControl) {
            const bool made = AControl.RunOnGui([&] {
                callThread = QThread::currentThread();
                QThread::msleep(20); // the job must still be waiting afterwards
                called = true;
            });
            madeAndWaited = made && called;
        });
        EXPECT_TRUE(WaitFinished(run).Success);
        EXPECT_EQ(callThread, gui);
        EXPECT_TRUE(madeAndWaited);
    }
    std::atomic<bool> asking{false};
    std::atomic<int> result{-1};
    int calls = 0;
    {
        TBackgroundRun run;
        run.Start([&](TRunControl &AControl) {
            asking = true;
            result = AControl.RunOnGui([&] { ++calls; }) ? 1 : 0;
        });
        while (!asking)
            QThread::msleep(1);
        QThread::msleep(20); // the call is queued; no event loop runs
    }
    EXPECT_EQ(result.load(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    // The run goes while the call is being made (from the call's own event loop, as under a
    // question): the job is let go, and nothing of the run is touched once the call returns.
    {
        auto run = std::make_unique<TBackgroundRun>();
        std::atomic<int> madeWhileGoing{-1};
        run->Start(
            [&](TRunControl &AControl) { madeWhileGoing = AControl.RunOnGui([&] { run.reset(); }) ? 1 : 0; });
        QDeadlineTimer deadline(30000);
        while (run && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(run, nullptr);
        EXPECT_EQ(madeWhileGoing.load(), 0);
    }
    // A control without a run has no GUI side.
    TRunControl alone;
    EXPECT_FALSE(alone.RunOnGui([&] { ++calls; }));
    EXPECT_EQ(calls, 0);
}

// The handlers read plain fields the job wrote: the progress handler what was written before the
// report it shows, a call on the GUI thread what was written before it (and the job what the call
// wrote), the hand-over and Finished everything. Under scripts/tsan.sh a read the run does not
// order after its write is a report; here the values are checked.
TEST(TBackgroundRun, HandlersSeeEverythingTheJobWroteBeforeThem)
{
    constexpr int Cells = 300;
    std::vector<int> cells(Cells, -1);
    QString note;
    int fromGui = 0;
    int seenByJob = 0;
    const auto whole = [&] {
        for (int i = 0; i < Cells; ++i)
            if (cells[size_t(i)] != i * i)
                return false;
        return true;
    };
    TBackgroundRun run;
    int notices = 0;
    int badNotices = 0;
    QObject::connect(&run, &TBackgroundRun::ProgressChanged, [&] {
        ++notices;
        const int written = run.Progress().Iteration;
        for (int i = 0; i < written; ++i)
            if (cells[size_t(i)] != i * i) {
                ++badNotices;
                break;
            }
    });
    bool callSaw = false;
    bool handOverSaw = false;
    bool finishedSaw = false;
    QObject::connect(&run, &TBackgroundRun::Finished, [&] {
        finishedSaw = whole() && note == QStringLiteral("все клетки, ответ 7") && seenByJob == 7;
    });
    run.Start(
        [&](TRunControl &AControl) {
            for (int i = 0; i < Cells; ++i) {
                cells[size_t(i)] = i * i;
                AControl.ReportProgress(Step(i + 1));
                if (i % 50 == 0)
                    QThread::msleep(1); // lets the GUI thread read some notices meanwhile
            }
            note = QStringLiteral("все клетки");
            AControl.RunOnGui([&] {
                callSaw = whole() && note == QStringLiteral("все клетки");
                fromGui = 7;
            });
            seenByJob = fromGui;
            note += QStringLiteral(", ответ %1").arg(seenByJob);
        },
        [&] { handOverSaw = whole() && note == QStringLiteral("все клетки, ответ 7") && seenByJob == 7; });
    EXPECT_TRUE(WaitFinished(run).Success);
    EXPECT_GT(notices, 0);
    EXPECT_EQ(badNotices, 0);
    EXPECT_TRUE(callSaw);
    EXPECT_TRUE(handOverSaw);
    EXPECT_TRUE(finishedSaw);
}

// Runs at once end each with their own outcome, however their ends fall: here both workers are
// done before the GUI thread takes either notice.
TEST(TBackgroundRun, RunsAtOnceEndEachWithTheirOwnOutcome)
{
    std::atomic<bool> firstDone{false};
    std::atomic<bool> secondDone{false};
    TBackgroundRun first;
    TBackgroundRun second;
    TFinish one;
    TFinish two;
    for (auto [run, finish] : {std::pair{&first, &one}, std::pair{&second, &two}})
        QObject::connect(run, &TBackgroundRun::Finished, [finish](bool ASuccess, const QString &AError) {
            ++finish->Count;
            finish->Success = ASuccess;
            finish->Error = AError;
        });
    int handed = 0;
    first.Start([&](TRunControl &) {
        firstDone = true;
        throw EQvError(QStringLiteral("Первый не сошелся"));
    });
    second.Start<int>(
        [&](TRunControl &) {
            while (!firstDone)
                QThread::msleep(1);
            secondDone = true;
            return 2;
        },
        [&](int &&AValue) { handed = AValue; });
    while (!secondDone)
        QThread::msleep(1);
    QThread::msleep(20); // both workers have passed their ends
    WaitFinished(first);
    WaitFinished(second);
    EXPECT_EQ(one.Count, 1);
    EXPECT_FALSE(one.Success);
    EXPECT_EQ(one.Error, QStringLiteral("Первый не сошелся"));
    EXPECT_FALSE(first.WasStopped());
    EXPECT_EQ(two.Count, 1);
    EXPECT_TRUE(two.Success);
    EXPECT_TRUE(two.Error.isEmpty());
    EXPECT_EQ(handed, 2);
}
