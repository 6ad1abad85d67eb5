// The people-flow calculation over small networks whose figures are worked out by hand.
#include "FlowTestNet.h"

#include "base/u_Errors.h"
#include "flow/u_YV_FlowBridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

// Runs the evacuation-time calculation on small networks and compares the outcome with figures
// derived by hand. A test builds its nodes and segments first, sets the options in Sets where they
// matter, then calls CalcPipeLineEvacTime, which fills the network itself with report rows, flow
// records at the nodes and times on the segments. The checks read those three places back, so they
// hold for the last run on that network. Expected times are rounded to three decimals at every
// step, as R() in the notes shows. The tolerance absorbs binary noise from adding such rounded
// times.
constexpr double kTol = 1e-9;

// Entrance of 100 persons at 0.1 m2 -> horizontal path 10 m x 2 m -> node 3 -> doorway -> exit.
struct TDoorwayNet : TFlowTestNet {
    // The initializers run in declaration order and so fix the numbering: entrance 1, exit 2,
    // middle node 3, corridor segment 1. The constructor body adds the door afterwards as segment
    // 2. Reordering these members would change the numbers of nodes and segments.
    int Enter = Entrance(100);
    // The qualified call is needed because the member Exit hides the base method of the same name
    // inside this struct.
    int Exit = TFlowTestNet::Exit();
    int Middle = Junction();
    int Corridor = Area(Enter, Middle, 10, 2);
    int Door;

    // AReversed swaps the end nodes of the door segment and nothing else, so both variants must
    // give the same flow from Middle to Exit.
    TDoorwayNet(double ADoorLength, bool AReversed)
    {
        Door = AReversed ? Area(Exit, Middle, ADoorLength, 1, atDoorway)
                         : Area(Middle, Exit, ADoorLength, 1, atDoorway);
    }
};

} // namespace

// Checks one flow in all the places a run writes to. Density is 100 * 0.1 / (10 * 2) = 0.5, which
// gives 33 m/min, and the time is R(10 / 33) = 0.303.
TEST(CalcPipeLineEvacTime, OneEntranceOverAHorizontalPath)
{
    TFlowTestNet n;
    const int enter = n.Entrance(100);
    const int exit = n.Exit();
    const int area = n.Area(enter, exit, 10, 2);

    EXPECT_DOUBLE_EQ(CalcPipeLineEvacTime(n.Net), 0.303);
    ASSERT_EQ(n.Net.GetReportSize(), 1);
    const TReport &row = n.Row(1);
    // The flow both starts on this segment and comes straight from an entrance, so both flags are
    // set and the row lists no arriving flows.
    EXPECT_TRUE(row.first);
    EXPECT_TRUE(row.input);
    EXPECT_EQ(row.MM, 1);
    EXPECT_EQ(row.Npot, 1);
    EXPECT_EQ(row.InpIndex, enter);
    EXPECT_EQ(row.OutpIndex, exit);
    EXPECT_EQ(row.Inp, QStringLiteral("1"));
    EXPECT_EQ(row.Outp, QStringLiteral("2"));
    EXPECT_EQ(row.type_, atHorizontal);
    EXPECT_EQ(row.Lud, 100);
    EXPECT_DOUBLE_EQ(row.Plch, 0.1);
    EXPECT_DOUBLE_EQ(row.D, 0.5);
    EXPECT_DOUBLE_EQ(row.q, 16.5);
    EXPECT_DOUBLE_EQ(row.v, 33);
    EXPECT_DOUBLE_EQ(row.t, 0.303);
    EXPECT_DOUBLE_EQ(row.tob, 0.303);
    EXPECT_EQ(row.sizeinnnode(), 0);

    ASSERT_EQ(n.Net.Node[exit].Size, 1);
    EXPECT_DOUBLE_EQ(n.Net.Node[exit].Params[1].tob, 0.303);
    EXPECT_DOUBLE_EQ(n.Net.Area[area].Tob, 0.303);
    EXPECT_DOUBLE_EQ(LastTotalEvacTime(n.Net), 0.303);
    // The list is indexed from 1 like the records of a node: element 0 is a filler, and the one
    // flow at the exit follows it.
    EXPECT_EQ(ExitFlowTimes(n.Net), (QList<double>{0, 0.303}));
    EXPECT_EQ(LastFlowNumber(n.Net), 1);
}

// The corridor brings intensity 16.5 over 2 m to a door 1 m wide, that is 16.5 * 2 / 1 = 33, more
// than the door can pass. The flow then moves at the door's own figures and gains a delay tz.
TEST(CalcPipeLineEvacTime, DoorwayAboveItsCapacityDelaysTheFlow)
{
    struct Case {
        double doorLength;
        bool vrSk;
        bool reversed; // the doorway drawn against the flow
        double q, v, tz, tsk, t, tob;
    };
    // In the first case the walk takes R(0.5 / 15) = 0.033, so t = 1.297 + 0.033 = 1.330 and tob =
    // 0.303 + 1.330 = 1.633. The congestion time is 100 * 0.1 / 6.25 = 1.6. With vr_sk off it is
    // reported as 0, while the delay and the total stay the same.
    const Case cases[] = {
        // q 33 exceeds the doorway: 2.5 + 3.75 * 1 = 6.25 at 15 m/min, tz = R((1/6.25 - 1/33) * 10)
        {0.5, true, false, 6.25, 15, 1.297, 1.6, 1.330, 1.633},
        {0.5, false, false, 6.25, 15, 1.297, 0, 1.330, 1.633},
        {0.5, true, true, 6.25, 15, 1.297, 1.6, 1.330, 1.633},
        // longer than 0.7 m: a horizontal path, 13.5 at maximum density
        {0.8, true, false, 13.5, 15, 0.438, 0.741, 0.491, 0.794},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "length " << c.doorLength << " vr_sk " << c.vrSk << " reversed " << c.reversed);
        TDoorwayNet n(c.doorLength, c.reversed);
        n.Sets.vr_sk = c.vrSk;
        EXPECT_DOUBLE_EQ(CalcPipeLineEvacTime(n.Net), c.tob);
        ASSERT_EQ(n.Net.GetReportSize(), 2);
        const TReport &row = n.Row(2);
        // The door continues flow 1 from the corridor, so the row keeps number 1 and is neither
        // the start of a flow nor fed by an entrance. The arriving flow sits in slot 1 of the
        // PotIn, qIn and ShIn lists.
        EXPECT_FALSE(row.first);
        EXPECT_FALSE(row.input);
        EXPECT_EQ(row.Npot, 1);
        // These nodes are the same for a door drawn backwards: the row follows the direction of
        // the flow, not the order in which the segment's ends were given.
        EXPECT_EQ(row.InpIndex, n.Middle);
        EXPECT_EQ(row.OutpIndex, n.Exit);
        EXPECT_EQ(row.sizeinnnode(), 1);
        EXPECT_EQ(row.PotIn.value(1), 1);
        EXPECT_DOUBLE_EQ(row.qIn.value(1), 16.5);
        EXPECT_DOUBLE_EQ(row.ShIn.value(1), 2);
        // qbuf keeps the intensity the door would need, 33, while q below holds the one it really
        // passes.
        EXPECT_DOUBLE_EQ(row.qbuf, 33);
        EXPECT_DOUBLE_EQ(row.D, 0);
        EXPECT_NEAR(row.q, c.q, kTol);
        EXPECT_NEAR(row.v, c.v, kTol);
        EXPECT_NEAR(row.tz, c.tz, kTol);
        EXPECT_NEAR(row.tsk, c.tsk, kTol);
        EXPECT_NEAR(row.t, c.t, kTol);
        EXPECT_NEAR(row.tob, c.tob, kTol);
        EXPECT_NEAR(n.Net.Area[n.Door].Tob, c.tob, kTol);
        EXPECT_NEAR(n.Net.Area[n.Door].CongestionTime, c.tsk, kTol);
        EXPECT_NEAR(n.Net.Area[n.Corridor].Tob, 0.303, kTol);
        // The corridor stays below its capacity, so the congestion is booked on the door segment
        // alone.
        EXPECT_EQ(n.Net.Area[n.Corridor].CongestionTime, 0);
    }
}

// Entrance A (20 persons, 5 m) and entrance B (20 persons, 40 m) meet at node 3 before a 10 m x 2 m
// path to the exit. A runs at D 0.4 (q 16, 40 m/min, 0.125 min), B at D 0.05 (q 5, 100 m/min,
// 0.4 min). The exit path is numbered 1, its branches 2 (A) and 3 (B); B's area is computed first.
TEST(CalcPipeLineEvacTime, MergesFlowsByArrivalTime)
{
    struct Case {
        const char *name;
        int lengthB;
        bool razVr;
        double total;
        int mergedRows;
    };
    // With raz_vr off both flows join whatever their times, and the crowd starts from the later
    // arrival: 0.4 + 0.148 = 0.548. With it on, A passes the exit at 0.25, before B reaches the
    // junction at 0.4, so two rows remain. With both branches 5 m long the flows arrive at 0.125
    // together: 32 over 2 m is q 16 at 40 m/min, and 0.125 + 0.25 = 0.375.
    const Case cases[] = {
        {"one crowd without arrival times", 40, false, 0.548, 1},
        {"A is long gone when B arrives", 40, true, 0.5, 2},
        {"arriving together", 5, true, 0.375, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFlowTestNet n;
        n.Sets.raz_vr = c.razVr;
        const int a = n.Entrance(20);
        const int b = n.Entrance(20);
        const int m = n.Junction();
        const int e = n.Exit();
        n.Area(a, m, 5, 1);
        n.Area(b, m, c.lengthB, 1);
        n.Area(m, e, 10, 2);

        EXPECT_NEAR(CalcPipeLineEvacTime(n.Net), c.total, kTol);
        // There is one row for either branch, plus one for the merged crowd or two for flows that
        // stay apart.
        ASSERT_EQ(n.Net.GetReportSize(), 2 + c.mergedRows);
        EXPECT_EQ(n.Row(1).Npot, 3); // B first
        EXPECT_EQ(n.Row(2).Npot, 2);
        EXPECT_EQ(n.Net.Node[e].Size, c.mergedRows);
        if (c.mergedRows == 1) {
            const TReport &row = n.Row(3);
            EXPECT_TRUE(row.first);
            // Numbers 1 to 3 went to the exit path and its branches, so the merged crowd takes the
            // next one, 4. Its 40 persons are the sum of both entrances.
            EXPECT_EQ(row.Npot, 4); // a new flow
            EXPECT_EQ(row.Lud, 40);
            EXPECT_EQ(row.sizeinnnode(), 2);
            EXPECT_EQ(row.PotIn, (QList<qint32>{0, 3, 2}));
            EXPECT_DOUBLE_EQ(row.Plch, 0.1);
            EXPECT_EQ(LastFlowNumber(n.Net), 4);
        } else {
            // Each flow alone on the exit path: B at q 2.5, 100 m/min; A at q 8, 80 m/min.
            const TReport &rowB = n.Row(3);
            const TReport &rowA = n.Row(4);
            EXPECT_FALSE(rowB.first);
            EXPECT_FALSE(rowA.first);
            EXPECT_EQ(rowB.Npot, 3);
            EXPECT_EQ(rowA.Npot, 2);
            // A flow that stays apart fills slot 1 with its own number and leaves slot 2 at 0,
            // whereas the merged row above lists both arrivals.
            EXPECT_EQ(rowB.PotIn, (QList<qint32>{0, 3, 0}));
            EXPECT_EQ(rowA.PotIn, (QList<qint32>{0, 2, 0}));
            EXPECT_DOUBLE_EQ(rowB.q, 2.5);
            EXPECT_DOUBLE_EQ(rowB.v, 100);
            // B needs 0.4 + 10 / 100 = 0.5 and A needs 0.125 + 10 / 80 = 0.25. The total is the
            // larger of the two.
            EXPECT_DOUBLE_EQ(rowB.tob, 0.5);
            EXPECT_DOUBLE_EQ(rowA.q, 8);
            EXPECT_DOUBLE_EQ(rowA.v, 80);
            EXPECT_DOUBLE_EQ(rowA.tob, 0.25);
        }
    }
}

// Follows the merged crowd through the intensity table. Between the rows 8 (80) and 12 (60) the
// speed is 80 - 20 * 2.5 / 4 = 67.5, and the time is R(10 / 67.5) = 0.148.
TEST(CalcPipeLineEvacTime, MergedFlowFiguresWithoutArrivalTimes)
{
    TFlowTestNet n;
    const int a = n.Entrance(20);
    const int b = n.Entrance(20);
    const int m = n.Junction();
    const int e = n.Exit();
    n.Area(a, m, 5, 1);
    n.Area(b, m, 40, 1);
    const int out = n.Area(m, e, 10, 2);
    CalcPipeLineEvacTime(n.Net);
    // Q = 5 + 16 = 21 over 2 m: q 10.5, between the rows 8 (80) and 12 (60): 67.5 m/min.
    const TReport &row = n.Row(3);
    EXPECT_DOUBLE_EQ(row.qbuf, 10.5);
    EXPECT_DOUBLE_EQ(row.q, 10.5);
    EXPECT_DOUBLE_EQ(row.v, 67.5);
    EXPECT_DOUBLE_EQ(row.t, 0.148);
    EXPECT_DOUBLE_EQ(row.tob, 0.548); // after the later of the two, B at 0.4
    // The arrivals are listed in the order in which the branches were computed, B with 5 before A
    // with 16. The widths in ShIn use the same slots.
    EXPECT_EQ(row.qIn, (QList<double>{0, 5, 16}));
    EXPECT_EQ(row.ShIn, (QList<double>{0, 1, 1}));
    EXPECT_DOUBLE_EQ(n.Net.Area[out].Tob, 0.548);
}

// Group 1 at B switches the whole run to per-group records: both groups share the intensity of
// their class but keep their own speeds.
TEST(CalcPipeLineEvacTime, MixedGroupsKeepOneRecordPerGroup)
{
    TFlowTestNet n;
    const int a = n.Entrance(20, 0.1, 0);
    const int b = n.Entrance(20, 0.1, 1);
    const int m = n.Junction();
    const int e = n.Exit();
    n.Area(a, m, 5, 1);
    n.Area(b, m, 5, 1);
    n.Area(m, e, 10, 2);

    // B: D 0.4, q 16, 32 m/min, t = R(0.15625) = 0.156; the exit path: Q 32 over 2 m = 16,
    // group 1 at 32 m/min: t = R(0.3125) = 0.312 (half to even), group 0 at 40 m/min: 0.25.
    EXPECT_DOUBLE_EQ(CalcPipeLineEvacTime(n.Net), 0.468);
    ASSERT_EQ(n.Net.GetReportSize(), 4);
    // MM is the group number plus one: group 1 at B gives 2, and group 0 at A gives 1.
    EXPECT_EQ(n.Row(1).MM, 2);
    EXPECT_DOUBLE_EQ(n.Row(1).v, 32);
    EXPECT_DOUBLE_EQ(n.Row(1).t, 0.156);
    EXPECT_EQ(n.Row(2).MM, 1);

    const TReport &rowB = n.Row(3);
    EXPECT_EQ(rowB.MM, 2);
    EXPECT_FALSE(rowB.first);
    EXPECT_EQ(rowB.Npot, 3);
    EXPECT_EQ(rowB.Lud, 20);
    // In per-group rows the number of the flow stays in the slot of its branch: B is in slot 1
    // here and A in slot 2 below. The intensities of both branches are still listed, because
    // together they set q = (16 + 16) / 2 = 16.
    EXPECT_EQ(rowB.PotIn, (QList<qint32>{0, 3, 0}));
    EXPECT_EQ(rowB.qIn, (QList<double>{0, 16, 16}));
    EXPECT_DOUBLE_EQ(rowB.q, 16);
    EXPECT_DOUBLE_EQ(rowB.v, 32);
    EXPECT_DOUBLE_EQ(rowB.t, 0.312);
    EXPECT_NEAR(rowB.tob, 0.468, kTol);

    const TReport &rowA = n.Row(4);
    EXPECT_EQ(rowA.MM, 1);
    EXPECT_EQ(rowA.Npot, 2);
    EXPECT_EQ(rowA.PotIn, (QList<qint32>{0, 0, 2}));
    EXPECT_DOUBLE_EQ(rowA.v, 40);
    // A reaches the junction at 0.125, but its time on the exit path counts from the later
    // arrival: 0.156 + 0.25 = 0.406.
    EXPECT_NEAR(rowA.tob, 0.406, kTol);

    ASSERT_EQ(n.Net.Node[e].Size, 2);
    // ParamFlags holds the group number itself, not the MM value, in the same order as the records
    // of the node.
    EXPECT_EQ(n.Net.Node[e].ParamFlags[1], 1);
    EXPECT_EQ(n.Net.Node[e].ParamFlags[2], 0);
}

// Two entrances lead straight to one exit without meeting, so the exit keeps a record for either
// flow and the total is the larger time, 0.303 against 0.125.
TEST(CalcPipeLineEvacTime, TwoExitPathsAtOneExit)
{
    TFlowTestNet n;
    const int a = n.Entrance(100);
    const int b = n.Entrance(20);
    const int e = n.Exit();
    n.Area(a, e, 10, 2);
    n.Area(e, b, 5, 1); // drawn from the exit: still B's path to it
    EXPECT_DOUBLE_EQ(CalcPipeLineEvacTime(n.Net), 0.303);
    EXPECT_EQ(n.Net.Node[e].Size, 2);
    EXPECT_EQ(ExitFlowTimes(n.Net), (QList<double>{0, 0.303, 0.125}));
    EXPECT_EQ(n.Row(1).Npot, 1);
    EXPECT_EQ(n.Row(2).Npot, 2);
}

// Nodes are numbered entrance 1, exit 2, junction 3, which is why the messages name segment 3-2.
// Every case spoils a network that has just been computed, so the checks at the end also prove
// that the earlier results were wiped.
TEST(CalcPipeLineEvacTime, RefusesWhatItCannotCompute)
{
    struct Case {
        const char *name;
        double width;
        double length;
        int persons;
        int group;
        quint8 kind;
        bool doubleExitPath;
        const char *message;
    };
    const Case cases[] = {
        {"zero width", 0, 10, 10, 0, atHorizontal, false,
         "Ошибка: ширина на участке №3-2 должна быть больше нуля"},
        {"zero length", 1, 0, 10, 0, atHorizontal, false,
         "Ошибка: длина на участке №3-2 должна быть больше нуля"},
        {"negative doorway", 1, -0.1, 10, 0, atDoorway, false,
         "Ошибка: длина на участке №3-2 должна быть больше или равна (если это дверной проем <0.7) нулю"},
        {"nobody at the entrance", 1, 10, 0, 0, atHorizontal, false,
         "Ошибка: количество людей на входе №1 должно быть больше нуля"},
        {"wheelchairs on a stair", 1, 6, 10, 4, atStairDown, false,
         "Ошибка: для группы мобильности \"M4\" нет данных о движении по участку №3-2 (Лестница вниз)"},
        {"two paths between the same nodes", 1, 10, 10, 0, atHorizontal, true,
         "Ошибка: обнаружено зацикливание потока"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFlowTestNet n;
        const int a = n.Entrance(10, 0.1, c.group);
        const int e = n.Exit();
        const int m = n.Junction();
        n.Area(a, m, 5, 1);
        n.Area(m, e, 10, 1);
        // A sound run first: a refused one must not leave its results behind.
        ASSERT_GT(CalcPipeLineEvacTime(n.Net), 0);
        // Set after the sound run, since an empty entrance would have stopped that one too. Cases
        // about something else keep 10 persons.
        n.Net.Node[a].H = c.persons;
        if (c.doubleExitPath) {
            n.Area(m, e, c.length, c.width, c.kind);
        } else {
            // Segment 2 is the one from the junction to the exit. It is changed in place so that
            // its number and end nodes stay as the message expects.
            TArea &out = n.Net.Area[2];
            out.l = c.length;
            out.Sh = c.width;
            out._type = c.kind;
        }
        try {
            CalcPipeLineEvacTime(n.Net);
            ADD_FAILURE() << "no error";
        } catch (const EQvAssertion &) {
            // The handler stands ahead of the one for EQvError so that an internal assertion
            // counts as a failure and is not compared as a user message.
            ADD_FAILURE() << "an internal error instead of a message";
        } catch (const EQvError &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(n.Net.GetReportSize(), 0);
        EXPECT_EQ(LastTotalEvacTime(n.Net), 0);
        for (int i = 1; i <= n.Net.GetNodeSize(); ++i)
            EXPECT_EQ(n.Net.Node[i].Size, 0);
        for (int i = 1; i <= n.Net.GetAreaSize(); ++i)
            EXPECT_EQ(n.Net.Area[i].Tob, 0);
    }
}

// The first network is computed on another thread and the second on this one. The results must
// stay with their own network, so reading the first after the second run still gives 1.633.
TEST(CalcPipeLineEvacTime, EveryNetworkKeepsItsOwnRun)
{
    TDoorwayNet first(0.5, false);
    TFlowTestNet second;
    const int enter = second.Entrance(100);
    second.Area(enter, second.Exit(), 10, 2);

    double firstTotal = 0;
    std::thread worker([&] { firstTotal = CalcPipeLineEvacTime(first.Net); });
    // The join comes before any read of firstTotal, which the worker writes through a reference.
    // The two runs therefore follow one another and do not overlap.
    worker.join();
    EXPECT_DOUBLE_EQ(CalcPipeLineEvacTime(second.Net), 0.303);
    EXPECT_DOUBLE_EQ(firstTotal, 1.633);
    EXPECT_DOUBLE_EQ(LastTotalEvacTime(first.Net), 1.633);
    EXPECT_DOUBLE_EQ(LastTotalEvacTime(second.Net), 0.303);
    EXPECT_EQ(second.Row(1).Npot, 1); // numbering starts again in every run
    // A second run on the same network gives the same rows, not more.
    EXPECT_DOUBLE_EQ(CalcPipeLineEvacTime(first.Net), 1.633);
    // Still two rows and one exit record after the repeat: a run replaces the results of the
    // previous one.
    EXPECT_EQ(first.Net.GetReportSize(), 2);
    EXPECT_EQ(first.Net.Node[first.Exit].Size, 1);
}
