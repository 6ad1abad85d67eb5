// The flow engine on inputs built by hand, without a network: the result it hands out, the
// messages built from the input's labels and names, progress and stop, and the single steps
// exposed for their tests.
#include "FlowTestInput.h"

#include "base/FloatUtils.h"
#include "base/u_BackgroundRun.h"
#include "base/u_Errors.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Scheme results are rounded to 3 decimals, so 1e-9 absorbs only binary representation error; a
// result off by one last place (0.001) still fails.
constexpr double kTol = 1e-9;

// Entrance of 100 persons at 0.1 m2 -> horizontal path 10 m x 2 m -> node 3 -> doorway 0.5 m x 1 m
// -> exit, congestion times on.
struct TDoorwayInput : TFlowTestInput {
    // Members initialise in declaration order and each call appends to In, so the indexes are
    // Enter 1, Out 2, Middle 3 and Corridor 1, Door 2. Reordering the members renumbers the nodes
    // and changes the labels the tests expect.
    int Enter = Entrance(100);
    int Out = Exit();
    int Middle = Junction();
    int Corridor = Area(Enter, Middle, 10, 2);
    int Door = Area(Middle, Out, 0.5, 1, 4);

    TDoorwayInput() { In.VrSk = true; }
};

} // namespace

TEST(CalcFlow, HandsOutRecordsRowsAndSegmentTimes)
{
    const TDoorwayInput n;
    const TFlowResult r = CalcFlow(n.In);

    // 0.303 on the corridor plus 1.33 at the door.
    EXPECT_DOUBLE_EQ(r.Total, 1.633);
    ASSERT_EQ(r.Rows.size(), 2u);
    const TFlowRow &first = r.Rows[0];
    EXPECT_TRUE(first.first);
    EXPECT_TRUE(first.input);
    EXPECT_EQ(first.Inp, QStringLiteral("1"));
    EXPECT_EQ(first.Outp, QStringLiteral("3"));
    EXPECT_EQ(first.InCount, 0);
    // 100 persons x 0.1 m2 on 10 m x 2 m give D = 10 / 20 = 0.5. The table row for it has q = 16.5
    // and v = 33, and the time is 10 / 33 = 0.303.
    EXPECT_DOUBLE_EQ(first.D, 0.5);
    EXPECT_DOUBLE_EQ(first.q, 16.5);
    EXPECT_DOUBLE_EQ(first.v, 33);
    EXPECT_DOUBLE_EQ(first.tob, 0.303);
    const TFlowRow &door = r.Rows[1];
    EXPECT_EQ(door.InpIndex, n.Middle);
    EXPECT_EQ(door.OutpIndex, n.Out);
    EXPECT_EQ(door.MM, 1);
    EXPECT_EQ(door.InCount, 1);
    // The incoming lists are filled from index 1, with a zero in slot 0; the single flow that
    // feeds the door is number 1 and brings q = 16.5.
    EXPECT_EQ(door.PotIn, (QList<qint32>{0, 1}));
    EXPECT_EQ(door.qIn, (QList<double>{0, 16.5}));
    // The corridor's 16.5 x 2 m squeezed into 1 m gives 33. That is more than the door can carry,
    // so the flow drops to the maximum-density q of a narrow doorway, 2.5 + 3.75 x 1 = 6.25.
    EXPECT_DOUBLE_EQ(door.qbuf, 33);
    EXPECT_NEAR(door.q, 6.25, kTol);
    // Delay: (1 / 6.25 - 1 / 33) x 100 x 0.1 / 1 = 1.29697, rounded to 1.297. The congestion time
    // below is 100 x 0.1 / 6.25 = 1.6, and t is 0.5 / 15 + 1.297 = 1.330.
    EXPECT_NEAR(door.tz, 1.297, kTol);
    EXPECT_NEAR(door.tsk, 1.6, kTol);
    EXPECT_NEAR(door.t, 1.33, kTol);

    ASSERT_EQ(r.NodeCount(), 3);
    EXPECT_EQ(r.FlowCount(n.Enter), 0);
    ASSERT_EQ(r.FlowCount(n.Middle), 1);
    EXPECT_DOUBLE_EQ(r.Flow(n.Middle, 0).tob, 0.303);
    ASSERT_EQ(r.FlowCount(n.Out), 1);
    EXPECT_EQ(r.Flow(n.Out, 0).Npot, 1);
    EXPECT_EQ(r.Flow(n.Out, 0).Lud, 100);
    EXPECT_NEAR(r.Flow(n.Out, 0).tob, 1.633, kTol);

    // Per-segment arrays are indexed by segment number, so two segments need three slots.
    // ExitFlowTimes likewise starts with a zero before the first time.
    ASSERT_EQ(r.AreaTob.size(), 3u);
    EXPECT_NEAR(r.AreaTob[n.Corridor], 0.303, kTol);
    EXPECT_NEAR(r.AreaTob[n.Door], 1.633, kTol);
    EXPECT_EQ(r.AreaCongestionTime[n.Corridor], 0);
    EXPECT_NEAR(r.AreaCongestionTime[n.Door], 1.6, kTol);
    EXPECT_EQ(ExitFlowTimes(n.In, r), (QList<double>{0, 1.633}));
    for (const TFlowRow &row : r.Rows)
        EXPECT_EQ(row.Npot, 1);
}

// Records of one node keep the order the run added them in, whichever nodes were filled between.
TEST(CalcFlow, RecordsOfOneNodeKeepTheirOrderWithGroups)
{
    TFlowTestInput n;
    const int a = n.Entrance(20, 0.1, 0);
    const int b = n.Entrance(20, 0.1, 1);
    const int m = n.Junction();
    const int e = n.Exit();
    n.Area(a, m, 5, 1);
    n.Area(b, m, 5, 1);
    n.Area(m, e, 10, 2);
    const TFlowResult r = CalcFlow(n.In);
    // The slower group 1 sets the total. Its corridor has D = 20 x 0.1 / 5 = 0.4 and v = 32, so 5
    // / 32 rounds to 0.156; the shared path takes 10 / 32 = 0.3125, which rounds to the even
    // 0.312; the sum is 0.468.
    EXPECT_DOUBLE_EQ(r.Total, 0.468);
    ASSERT_EQ(r.FlowCount(m), 2);
    EXPECT_EQ(r.Flow(m, 0).Npot, 3); // B's area comes first
    EXPECT_EQ(r.Flow(m, 0).Group, 1);
    EXPECT_EQ(r.Flow(m, 1).Npot, 2);
    EXPECT_EQ(r.Flow(m, 1).Group, 0);
    ASSERT_EQ(r.FlowCount(e), 2);
    EXPECT_EQ(r.Flow(e, 0).Group, 1);
    EXPECT_EQ(r.Flow(e, 1).Group, 0);
    EXPECT_EQ(ExitFlowTimes(n.In, r).size(), 3);
}

TEST(CalcFlow, MessagesNameWhatTheInputCalls)
{
    struct Case {
        const char *name;
        double width;
        int persons;
        int group;
        quint8 kind;
        const char *message;
    };
    // Each case breaks one thing and leaves the rest valid, so the message can only come from that
    // fault. In the last one group 4 can walk the first segment, which is horizontal, but has no
    // data for kind 2.
    const Case cases[] = {
        {"zero width", 0, 10, 0, 1, "Ошибка: ширина на участке №Холл-Выход А должна быть больше нуля"},
        {"nobody at the entrance", 1, 0, 0, 1,
         "Ошибка: количество людей на входе №Класс 5 должно быть больше нуля"},
        {"no data for the kind", 1, 10, 4, 2,
         "Ошибка: для группы мобильности \"Кресло\" нет данных о движении по участку №Холл-Выход А (Марш)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFlowTestInput n;
        const int a = n.Entrance(c.persons, 0.1, c.group);
        const int e = n.Exit();
        const int m = n.Junction();
        n.In.Nodes[a].Label = QStringLiteral("Класс 5");
        n.Area(a, m, 5, 1);
        const int out = n.Area(m, e, 6, c.width, c.kind);
        // Area() composes a label from its end nodes, so the custom name has to be set after the
        // call. With the default "3-2" the test could not tell a label taken from the input from
        // one rebuilt out of node numbers.
        n.In.Areas[out].Label = QStringLiteral("Холл-Выход А");
        n.In.GroupNames[4] = QStringLiteral("Кресло");
        n.In.KindNames[2] = QStringLiteral("Марш");
        try {
            CalcFlow(n.In);
            ADD_FAILURE() << "no error";
        } catch (const EQvError &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(CalcFlow, ReportsProgressPerExitSegmentAndGivesUpOnAStop)
{
    TFlowTestInput n;
    // Three separate entrance-exit pairs give three exit segments, hence three progress steps.
    for (int i = 0; i < 3; ++i) {
        const int enter = n.Entrance(10);
        n.Area(enter, n.Exit(), 5, 1);
    }
    TRunControl control;
    const TFlowResult r = CalcFlow(n.In, &control);
    EXPECT_EQ(r.Rows.size(), 3u);
    const TProgressData last = control.Progress();
    EXPECT_EQ(last.Iteration, 3);
    EXPECT_EQ(last.IterAll, 3);
    EXPECT_EQ(last.Status, xqcsFinished);

    TRunControl stopped;
    // The stop is requested before the calculation starts, so the test does not depend on timing:
    // the run has to notice it and leave by exception, without returning a partial result.
    stopped.Stop();
    EXPECT_THROW(CalcFlow(n.In, &stopped), EQvRunStopped);
}

TEST(GroupMergingFlows, FollowsMeetingThroughChains)
{
    struct Case {
        const char *name;
        // One time per flow at the start (up) and at the end (down) of the shared way. Two flows
        // meet when their order at the end is reversed or tied: 1 before 2 but 3 after 2.5 is an
        // overtaking.
        std::vector<double> up;
        std::vector<double> down;
        bool razVr;
        std::vector<int> classes;
    };
    const Case cases[] = {
        // Only the pairs 1-3, 2-4 and 3-4 meet; 3 and 4 leave together, so all four do.
        {"chain of four", {1, 4, 3, 2}, {2, 3, 1, 4}, true, {1, 1, 1, 1}},
        {"apart", {1, 2}, {1.5, 2.5}, true, {1, 2}},
        {"caught up", {1, 2}, {2.5, 2.5}, true, {1, 1}},
        {"overtaken", {1, 2}, {3, 2.5}, true, {1, 1}},
        {"numbered by first member", {3, 1, 3}, {4, 2, 4}, true, {1, 2, 1}},
        {"all one without arrival times", {1, 2}, {1.5, 2.5}, false, {1, 1}},
        {"one flow", {1}, {2}, true, {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -1, a value no grouping yields, so a count left unset shows up.
        int count = -1;
        const std::vector<int> classes = GroupMergingFlows(c.up, c.down, c.razVr, count);
        EXPECT_EQ(classes, c.classes);
        // Classes are numbered from 1 without gaps, so the highest expected number is also the
        // expected count.
        EXPECT_EQ(count, *std::max_element(c.classes.begin(), c.classes.end()));
    }
    int count = -1;
    // Kept out of the table because max_element on an empty list has no element to dereference.
    EXPECT_TRUE(GroupMergingFlows({}, {}, true, count).empty());
    EXPECT_EQ(count, 0);
}

TEST(TotalEvacTimeText, ShowsAtMostThreeDecimals)
{
    struct Case {
        double minutes;
        const char *text; // "#" stands for the decimal separator
    };
    const Case cases[] = {
        {1.5, "Общее расчетное время эвакуации = 1#5 мин."},
        {2, "Общее расчетное время эвакуации = 2 мин."},
        {1.633, "Общее расчетное время эвакуации = 1#633 мин."},
        {0.30349, "Общее расчетное время эвакуации = 0#303 мин."},
    };
    for (QChar sep : {QLatin1Char(','), QLatin1Char('.')}) {
        // Sets the decimal separator for one pass of the loop; the expected text gets the same
        // character in place of "#", so both notations share one table.
        TFormatSettingsScope scope(sep);
        for (const auto &c : cases)
            EXPECT_EQ(TotalEvacTimeText(c.minutes), QString::fromUtf8(c.text).replace(QLatin1Char('#'), sep));
    }
}
