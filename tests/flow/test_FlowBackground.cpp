// The flow calculation on a worker: the network stays readable on the GUI thread during the run,
// the result written back equals the synchronous run's, and a failure leaves no results.
#include "FlowTestNet.h"

#include "base/u_BackgroundRun.h"
#include "flow/u_YV_FlowBridge.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace {

// Exits each fed by a stair over AFloors floors, with rooms off one corridor per floor.
void AddBuilding(TFlowTestNet &ANet, int AExits, int AFloors, int ARoomsPerExit)
{
    // A generator with a fixed seed makes each call with the same arguments draw the same numbers.
    // The tests rely on it: they compare results across separately constructed buildings.
    quint32 seed = 1;
    auto next = [&seed](int AMod) {
        seed = (seed * 1103515245u + 12345u) & 0x7fffffffu;
        return int(seed % quint32(AMod));
    };
    for (int x = 0; x < AExits; ++x) {
        const int exit = ANet.Exit();
        // tail[f] is the node where floor f's corridor currently ends; slot 0 stays unused. While
        // the stair is being built it is still the stair node itself, so tail[f - 1] below links
        // stair to stair.
        std::vector<int> tail(AFloors + 1);
        for (int f = 1; f <= AFloors; ++f) {
            tail[f] = ANet.Junction(static_cast<quint8>(f));
            if (f == 1)
                ANet.Area(tail[f], exit, 0.5, 1.2, atDoorway);
            else
                ANet.Area(tail[f], tail[f - 1], 6, 1.35, atStairDown, static_cast<quint8>(f));
        }
        for (int r = 0; r < ARoomsPerExit; ++r) {
            // Rooms are dealt out to the floors in turn: 40 rooms on 5 floors make 8 per floor.
            const quint8 f = static_cast<quint8>(1 + r % AFloors);
            const int junction = ANet.Junction(f);
            ANet.Area(junction, tail[f], 3 + next(12), 1.5 + 0.5 * next(2), atHorizontal, f);
            // The corridor grows away from the stair: the new junction leads into the old end and
            // then becomes the end, so people from the farthest room pass all the nearer junctions
            // of their floor.
            tail[f] = junction;
            const int room = ANet.Entrance(5 + next(40), 0.1, 0, f);
            ANet.Area(room, junction, 2 + next(6), 1, atHorizontal, f);
        }
    }
}

// Each of the 20 exits has 5 stair or door segments and 2 for each of its 40 rooms, 85 in all, so
// the network has 1700 segments and 800 entrances. Arrival times are compared and congestion times
// are on.
struct TBuilding : TFlowTestNet {
    TBuilding() : TFlowTestNet(5)
    {
        Sets.raz_vr = true;
        Sets.vr_sk = true;
        AddBuilding(*this, 20, 5, 40);
    }
};

// A smaller one, for the runs a loop stops: 5 exits, 3 floors, 100 rooms.
struct TSmallBuilding : TFlowTestNet {
    TSmallBuilding() : TFlowTestNet(3)
    {
        Sets.raz_vr = true;
        Sets.vr_sk = true;
        AddBuilding(*this, 5, 3, 20);
    }
};

// Runs a local event loop until the run ends or 60 s pass; false means the time ran out. A run
// that has already ended is answered at once, because a signal emitted before the connect would
// never reach the loop.
bool WaitFinished(TBackgroundRun &ARun)
{
    if (ARun.IsFinished())
        return true;
    QEventLoop loop;
    QObject::connect(&ARun, &TBackgroundRun::Finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return ARun.IsFinished();
}

// Compares without tolerance: both sides come from the same arithmetic on the same input, so any
// difference counts. Both networks must have been built alike, since segments are read by the
// expected network's count. The ASSERTs on sizes leave this function before an index could run
// past the shorter side, but the calling test goes on.
void ExpectSameResults(const TPipeLine &AActual, const TPipeLine &AExpected)
{
    ASSERT_EQ(AActual.GetReportSize(), AExpected.GetReportSize());
    for (int i = 1; i <= AExpected.GetReportSize(); ++i) {
        SCOPED_TRACE(i);
        const TReport &a = *AActual.Report[i];
        const TReport &e = *AExpected.Report[i];
        EXPECT_EQ(a.Inp, e.Inp);
        EXPECT_EQ(a.Outp, e.Outp);
        EXPECT_EQ(a.InpIndex, e.InpIndex);
        EXPECT_EQ(a.OutpIndex, e.OutpIndex);
        EXPECT_EQ(a.first, e.first);
        EXPECT_EQ(a.input, e.input);
        EXPECT_EQ(a.type_, e.type_);
        EXPECT_EQ(a.MM, e.MM);
        EXPECT_EQ(a.sizeinnnode(), e.sizeinnnode());
        EXPECT_EQ(a.PotIn, e.PotIn);
        EXPECT_EQ(a.qIn, e.qIn);
        EXPECT_EQ(a.ShIn, e.ShIn);
        EXPECT_EQ(a.Npot, e.Npot);
        EXPECT_EQ(a.Lud, e.Lud);
        EXPECT_EQ(a.qbuf, e.qbuf);
        EXPECT_EQ(a.D, e.D);
        EXPECT_EQ(a.Sh, e.Sh);
        EXPECT_EQ(a.t, e.t);
        EXPECT_EQ(a.tz, e.tz);
        EXPECT_EQ(a.tsk, e.tsk);
        EXPECT_EQ(a.v, e.v);
        EXPECT_EQ(a.q, e.q);
        EXPECT_EQ(a.l, e.l);
        EXPECT_EQ(a.Plch, e.Plch);
        EXPECT_EQ(a.tob, e.tob);
    }
    ASSERT_EQ(AActual.GetNodeSize(), AExpected.GetNodeSize());
    for (int i = 1; i <= AExpected.GetNodeSize(); ++i) {
        SCOPED_TRACE(i);
        const TNode &a = AActual.Node[i];
        const TNode &e = AExpected.Node[i];
        ASSERT_EQ(a.Size, e.Size);
        EXPECT_EQ(a.ParamFlags, e.ParamFlags);
        EXPECT_EQ(a.ExitIndex, e.ExitIndex);
        // Route may be null; a null route counts as equal to an empty one, and otherwise the
        // contents are compared, not the pointers.
        EXPECT_EQ(a.Route ? QList<int>(*a.Route) : QList<int>(),
                  e.Route ? QList<int>(*e.Route) : QList<int>());
        for (int k = 1; k <= e.Size; ++k) {
            const TParams &x = a.Params[k];
            const TParams &y = e.Params[k];
            // Gathered into one flag, so a differing record gives one failure with its number
            // instead of one per field.
            const bool same = x.D == y.D && x.Sh == y.Sh && x.t == y.t && x.tz == y.tz && x.tsk == y.tsk &&
                              x.v == y.v && x.q == y.q && x.l == y.l && x.Plchl == y.Plchl &&
                              x.tob == y.tob && x.num == y.num && x.Npot == y.Npot && x.Lud == y.Lud &&
                              x.MM == y.MM;
            EXPECT_TRUE(same) << "record " << k;
        }
    }
    for (int i = 1; i <= AExpected.GetAreaSize(); ++i) {
        EXPECT_EQ(AActual.Area[i].Tob, AExpected.Area[i].Tob) << "segment " << i;
        EXPECT_EQ(AActual.Area[i].CongestionTime, AExpected.Area[i].CongestionTime) << "segment " << i;
    }
    EXPECT_EQ(LastTotalEvacTime(AActual), LastTotalEvacTime(AExpected));
    EXPECT_EQ(ExitFlowTimes(AActual), ExitFlowTimes(AExpected));
    EXPECT_EQ(LastFlowNumber(AActual), LastFlowNumber(AExpected));
}

} // namespace

TEST(StartFlowCalculation, NetworkStaysReadableDuringTheRunAndGetsTheSynchronousResults)
{
    TBuilding sync;
    const double total = CalcPipeLineEvacTime(sync.Net);
    // Without a positive total the comparison at the end could pass on two empty networks.
    ASSERT_GT(total, 0);

    TBuilding background;
    std::unique_ptr<TBackgroundRun> run = StartFlowCalculation(background.Net);
    // Read the network on the GUI thread whenever progress arrives, before the result is in.
    int readsWhileRunning = 0;
    int persons = 0;
    QObject::connect(run.get(), &TBackgroundRun::ProgressChanged, [&] {
        // By the time a late progress signal arrives the results may already be in the network,
        // and the check for an empty report would fail wrongly.
        if (!run->IsRunning())
            return;
        ++readsWhileRunning;
        persons = background.Net.PersonCountInAllEnterNodes();
        for (int a = 1; a <= background.Net.GetAreaSize(); ++a)
            EXPECT_FALSE(background.Net.GetAreaNumString(a).isEmpty());
        EXPECT_EQ(background.Net.GetReportSize(), 0); // nothing written before the end
    });
    ASSERT_TRUE(WaitFinished(*run));
    EXPECT_TRUE(run->Succeeded()) << run->ErrorText().toStdString();
    // With no progress signal during the run, none of the checks in the handler would have been
    // made.
    EXPECT_GT(readsWhileRunning, 0);
    EXPECT_EQ(persons, sync.Net.PersonCountInAllEnterNodes());
    EXPECT_EQ(run->Progress().Iteration, 20); // one step per exit segment
    EXPECT_EQ(LastTotalEvacTime(background.Net), total);
    ExpectSameResults(background.Net, sync.Net);
}

TEST(StartFlowCalculation, FailureLeavesNoResultsAndKeepsTheMessage)
{
    TFlowTestNet n;
    const int a = n.Entrance(10);
    const int e = n.Exit();
    const int m = n.Junction();
    n.Area(a, m, 5, 1);
    const int out = n.Area(m, e, 10, 1);
    // Fills the network with results first, so the zeros checked at the end prove that the failed
    // run cleared them, not that there were none.
    ASSERT_GT(CalcPipeLineEvacTime(n.Net), 0);
    n.Net.Area[out].Sh = 0;

    std::unique_ptr<TBackgroundRun> run = StartFlowCalculation(n.Net);
    // Starts as true, so the test also fails if Finished never delivers its arguments.
    bool success = true;
    QString error;
    QObject::connect(run.get(), &TBackgroundRun::Finished, [&](bool ASuccess, const QString &AError) {
        success = ASuccess;
        error = AError;
    });
    ASSERT_TRUE(WaitFinished(*run));
    EXPECT_FALSE(success);
    EXPECT_EQ(error, QStringLiteral("Ошибка: ширина на участке №3-2 должна быть больше нуля"));
    EXPECT_EQ(n.Net.GetReportSize(), 0);
    for (int i = 1; i <= n.Net.GetNodeSize(); ++i)
        EXPECT_EQ(n.Net.Node[i].Size, 0);
    for (int i = 1; i <= n.Net.GetAreaSize(); ++i)
        EXPECT_EQ(n.Net.Area[i].Tob, 0);
}

// A network that lost a segment during the run cannot take the result.
TEST(StartFlowCalculation, ChangedNetworkRefusesTheResult)
{
    TFlowTestNet n;
    const int a = n.Entrance(10);
    const int e = n.Exit();
    n.Area(a, e, 5, 1);
    const int extra = n.Area(n.Entrance(5), e, 5, 1);
    std::unique_ptr<TBackgroundRun> run = StartFlowCalculation(n.Net);
    // The segment disappears after the start and before the event loop runs, so the finished
    // calculation meets a network with one segment fewer than it was started from.
    n.Net.DeleteArea(extra);
    ASSERT_TRUE(WaitFinished(*run));
    EXPECT_FALSE(run->Succeeded());
    EXPECT_EQ(run->ErrorText(),
              QStringLiteral("Сеть путей эвакуации изменилась во время расчета, результаты не записаны"));
    EXPECT_EQ(n.Net.GetReportSize(), 0);
}

// Runs stopped or dropped at random moments, a few hundred times: each either ends with the
// synchronous run's results or leaves the network as it was; under the sanitizers a run that goes
// away under its worker shows as a report.
TEST(StartFlowCalculation, RunsStoppedAtRandomMomentsLeaveTheNetworkWhole)
{
    TSmallBuilding sync;
    ASSERT_GT(CalcPipeLineEvacTime(sync.Net), 0);
    // Never calculated, so it shows what a network must look like after a stopped run: no report
    // rows, no node records and zero segment times.
    const TSmallBuilding untouched;
    // How long one run lasts here; the stops fall within it.
    int runMs = 1;
    {
        TSmallBuilding timed;
        QElapsedTimer elapsed;
        elapsed.start();
        std::unique_ptr<TBackgroundRun> run = StartFlowCalculation(timed.Net);
        ASSERT_TRUE(WaitFinished(*run));
        // At least 1 ms, so the range the stops are drawn from is not empty even if the run takes
        // less than a millisecond.
        runMs = std::max<int>(1, int(elapsed.elapsed()));
    }
    // The fixed seed repeats the same sequence of draws, though the thread timing still varies
    // from one execution to the next.
    std::mt19937 random(7);
    int stopped = 0, completed = 0;
    constexpr int Runs = 150;
    // Ends at the first failure, so one broken run does not repeat its messages up to 150 times.
    // Every third run is dropped: 50 dropped and 100 stopped.
    for (int i = 0; i < Runs && !::testing::Test::HasFailure(); ++i) {
        const bool drop = i % 3 == 2; // the window that owns the run goes
        SCOPED_TRACE(QStringLiteral("run %1, %2").arg(i).arg(drop ? "dropped" : "stopped").toStdString());
        // Declared before the run and therefore destroyed after it, so the network outlives the
        // run that was started on it.
        TSmallBuilding b;
        std::unique_ptr<TBackgroundRun> run = StartFlowCalculation(b.Net);
        bool succeeded = false; // a run dropped after its end has handed its result over
        QObject::connect(run.get(), &TBackgroundRun::Finished,
                         [&succeeded](bool ASuccess) { succeeded = ASuccess; });
        QTimer stop; // goes with the run when it ended first
        stop.setSingleShot(true);
        // The reset happens in a timer's handler and not in one of the run's own signals, so the
        // run is not deleted in the middle of its own emission.
        QObject::connect(&stop, &QTimer::timeout, [&] {
            if (drop)
                run.reset();
            else
                run->Stop();
        });
        stop.start(std::uniform_int_distribution<int>(0, runMs)(random));
        QEventLoop loop;
        QTimer poll;
        // Polled because a dropped run is gone and can no longer signal its end; the null test
        // must come first.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!run || run->IsFinished())
                loop.quit();
        });
        poll.start(1);
        loop.exec();
        // The signal's flag decides, not the run object: a run may finish, write its results and
        // be dropped before the next poll, and then only the flag remains.
        if (succeeded) {
            ++completed;
            ExpectSameResults(b.Net, sync.Net);
        } else {
            ++stopped;
            // A dropped run can no longer be asked, so only its network is checked. One that still
            // exists must have ended by the stop and not by an error.
            if (run)
                EXPECT_TRUE(run->WasStopped()) << run->ErrorText().toStdString();
            ExpectSameResults(b.Net, untouched.Net);
        }
    }
    // At least one run must really have been interrupted; how many completed depends on the
    // machine, so that number is only printed.
    EXPECT_GT(stopped, 0);
    std::printf("%d flow runs stopped, %d completed\n", stopped, completed);
}
