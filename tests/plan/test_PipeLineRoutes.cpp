// Routes, person counts, congestion queries, report rows and segment lengths of the path network.
#include "PipeLineTestUtils.h"

#include "base/FloatUtils.h"

#include "base/u_Errors.h"

#include <gtest/gtest.h>

#include <algorithm>

// Nodes are numbered from 1 in the order they are made, so the exit is 2 and the middle node 3.
// The route therefore reads 1, 3, 2: it follows the segments, not the numbering.
TEST(TPipeLine, BuildStructOnAChainEntryNodeExit)
{
    TTestNet t;
    const int e = t.Node(ntEnter, 0, 0, 1, 10);
    const int x = t.Node(ntExit, 100, 0);
    const int n = t.Node(ntNode, 50, 0);
    t.Area(e, n);
    t.Area(n, x);
    t.Net.BuildStruct();
    EXPECT_EQ(*t.Net.Node[e].Route, (TIntList{1, 3, 2}));
    for (int i : {e, n, x}) {
        EXPECT_EQ(SetKeys(t.Net.Node[i]), QList<int>{1}) << i;
        EXPECT_EQ(t.Net.Node[i].ExitIndex, x) << i;
        EXPECT_EQ(t.Net.ExitNode(i), x);
    }
    EXPECT_EQ(t.Net.Node[n].AreaIndexes, (TIntArray{1, 2}));
    // The pair may be given in either order: segment 1 was drawn from entry to node and is asked
    // for here from node to entry. 0 means that no segment joins the two directly; entry and exit
    // meet only through node 3.
    EXPECT_EQ(t.Net.AreaOfPair(n, e), 1);
    EXPECT_EQ(t.Net.AreaOfPair(x, n), 2);
    EXPECT_EQ(t.Net.AreaOfPair(e, x), 0);
    EXPECT_EQ(t.Net.CalcPersonCount(x), 10);
    EXPECT_EQ(t.Net.EnterNodesAsString(n), QStringLiteral("1"));
}

TEST(TPipeLine, BuildStructMergesEntriesAndCountsPersons)
{
    // Entries 1 and 2 (floor 2) join node 3, which leads to exit 4; entry 5 is not connected
    // and exit 6 has no segment.
    TTestNet t(2);
    const int e1 = t.Node(ntEnter, 0, 0, 2, 30);
    const int e2 = t.Node(ntEnter, 0, 50, 2, 12);
    const int n = t.Node(ntNode, 50, 25, 2);
    const int x = t.Node(ntExit, 100, 25, 1);
    const int lonely = t.Node(ntEnter, 200, 200, 1, 7);
    const int bare = t.Node(ntExit, 300, 300, 1);
    t.Net.Node[e2].MM = 3;
    t.Net.Node[lonely].MM = 1;
    t.Area(e1, n);
    t.Area(n, e2); // drawn against the flow: the walk follows both directions
    t.Area(n, x, atStairDown);
    t.Net.BuildStruct();

    EXPECT_EQ(SetKeys(t.Net.Node[n]), (QList<int>{e1, e2}));
    EXPECT_EQ(SetKeys(t.Net.Node[x]), (QList<int>{e1, e2}));
    EXPECT_EQ(*t.Net.Node[e2].Route, (TIntList{e2, n, x}));
    EXPECT_EQ(t.Net.CalcPersonCount(n), 42);
    EXPECT_EQ(t.Net.EnterNodesAsString(x), QStringLiteral("1, 2"));
    EXPECT_EQ(t.Net.EnterNodesAsString(0), QString());
    // This count goes by the floor of the entry and ignores the routes, so floor 1 gives the 7
    // persons of entry 5 although nothing connects it. CalcPersonCount below gives 0 for the same
    // entry, because it relies on what BuildStruct recorded.
    EXPECT_EQ(t.Net.CalcPersonCountInEtag(2), 42);
    EXPECT_EQ(t.Net.CalcPersonCountInEtag(1), 7);
    EXPECT_EQ(t.Net.PersonCountInAllEnterNodes(), 49);
    EXPECT_EQ(t.Net.MGNCount(), 19);

    EXPECT_EQ(t.Net.Node[lonely].ExitIndex, -1);
    EXPECT_TRUE(t.Net.Node[lonely].Route->isEmpty());
    EXPECT_EQ(t.Net.CalcPersonCount(lonely), 0);
    EXPECT_EQ(t.Net.Node[bare].ExitIndex, bare);
    EXPECT_TRUE(SetKeys(t.Net.Node[bare]).isEmpty());
}

// An entry that can reach several exits keeps one route. The walk for exit 3 comes after that for
// exit 1 and replaces Route and ExitIndex, while the entry sets add up, so both exits list entry
// 4.
TEST(TPipeLine, BuildStructLastExitWinsWhereExitsShareANode)
{
    // Exit 1 - node 2 - exit 3, entry 4 on node 2.
    TTestNet t;
    const int x1 = t.Node(ntExit, 0, 0);
    const int n = t.Node(ntNode, 50, 0);
    const int x3 = t.Node(ntExit, 100, 0);
    const int e = t.Node(ntEnter, 50, 50, 1, 5);
    t.Area(x1, n);
    t.Area(n, x3);
    t.Area(e, n);
    t.Net.BuildStruct();
    EXPECT_EQ(t.Net.Node[e].ExitIndex, x3);
    EXPECT_EQ(*t.Net.Node[e].Route, (TIntList{e, n, x3}));
    EXPECT_EQ(SetKeys(t.Net.Node[x1]), QList<int>{e});
    EXPECT_EQ(SetKeys(t.Net.Node[x3]), QList<int>{e});
    EXPECT_EQ(t.Net.CalcPersonCount(n), 5); // each entry once, however many walks reached it
}

TEST(TPipeLine, BuildStructEndsOnLoopsAndSkipsDanglingEnds)
{
    // Exit 1 - node 2 - node 3 - node 4 - back to node 2, entry 5 on node 4, a self-loop at
    // node 3, and a segment pointing at a node that does not exist.
    TTestNet t;
    const int x = t.Node(ntExit, 0, 0);
    const int a = t.Node(ntNode, 10, 0);
    const int b = t.Node(ntNode, 20, 0);
    const int c = t.Node(ntNode, 20, 10);
    const int e = t.Node(ntEnter, 30, 10, 1, 8);
    t.Area(x, a);
    t.Area(a, b);
    t.Area(b, c);
    t.Area(c, a);
    t.Area(c, e);
    t.Area(b, b);
    t.Area(c, 99);
    t.Area(-1, a);
    t.Net.BuildStruct();
    EXPECT_EQ(t.Net.Node[e].ExitIndex, x);
    // ASSERT, because first() and last() may not be called on an empty list. Only the ends are
    // compared: from node 4 the loop offers two ways to node 2, straight or through node 3.
    ASSERT_FALSE(t.Net.Node[e].Route->isEmpty());
    EXPECT_EQ(t.Net.Node[e].Route->first(), e);
    EXPECT_EQ(t.Net.Node[e].Route->last(), x);
    EXPECT_EQ(t.Net.CalcPersonCount(x), 8);
    // Segments 3, 4 and 5 join node 4 to existing nodes. Segment 7, from node 4 to the missing
    // node 99, is not listed, so following AreaIndexes from here leads to real nodes.
    EXPECT_EQ(t.Net.Node[c].AreaIndexes, (TIntArray{3, 4, 5}));
}

TEST(TPipeLine, BuildStructWalksAVeryLongChainWithoutRecursion)
{
    // Far deeper than a recursive walk could go on a thread's stack.
    const int length = 100000;
    TTestNet t;
    // Nodes and segments are written straight into the vectors, each one slot larger than its
    // highest index because numbering starts at 1. The chain has 100000 nodes and 99999 segments,
    // exit at 1 and entry at the far end, so the route counts down from 100000 to 1.
    t.Net.Node.resize(length + 1);
    for (int i = 1; i <= length; ++i) {
        t.Net.Node[i].Init();
        t.Net.Node[i].etag = 1;
    }
    t.Net.Node[1]._type = ntExit;
    t.Net.Node[length]._type = ntEnter;
    t.Net.Node[length].H = 3;
    t.Net.Area.resize(length);
    for (int i = 1; i < length; ++i) {
        t.Net.Area[i].Top1 = i + 1;
        t.Net.Area[i].Top2 = i;
    }
    t.Net.BuildStruct();
    const TIntList &route = *t.Net.Node[length].Route;
    ASSERT_EQ(route.size(), length);
    EXPECT_EQ(route.first(), length);
    EXPECT_EQ(route.last(), 1);
    EXPECT_EQ(t.Net.CalcPersonCount(1), 3);
}

TEST(TPipeLine, CalcPersonCountNeedsTheStructure)
{
    TTestNet t;
    TNode bare;
    bare.Init(); // no route lists yet, as read from a file
    t.Net.Node.push_back(bare);
    // Node 1 exists but has no lists before BuildStruct, and node 5 does not exist. Both raise the
    // assertion rather than return 0, which would look like an unconnected node.
    EXPECT_THROW(t.Net.CalcPersonCount(1), EQvAssertion);
    EXPECT_THROW(t.Net.CalcPersonCount(5), EQvAssertion);
}

namespace {

// Entry 1 - node 2 - node 3 - exit 4, entry 5 - node 3; congestion times and calculation
// points on the segments.
struct TBranch : TTestNet {
    TBranch()
    {
        Node(ntEnter, 0, 0, 1, 10);
        Node(ntNode, 10, 0);
        Node(ntNode, 20, 0);
        Node(ntExit, 30, 0);
        Node(ntEnter, 20, 10, 1, 4);
        Area(1, 2); // 1
        Area(2, 3); // 2
        Area(3, 4); // 3
        Area(5, 3); // 4
        const double congestion[] = {0, 0.5, 2.0, 0.25, 1.0};
        for (int i = 1; i <= 4; ++i)
            Net.Area[i].CongestionTime = congestion[i];
        Net.Area[1].CalcPoint = QStringLiteral("A");
        Net.Area[2].CalcPoint = QStringLiteral("B");
        Net.Area[4].CalcPoint = QStringLiteral("C");
        Net.BuildStruct();
    }
};

} // namespace

TEST(TPipeLine, CalcMaxCongestionTime2RunsUpToTheSegmentArrivingAtTop2)
{
    TBranch t;
    EXPECT_DOUBLE_EQ(t.Net.CalcMaxCongestionTime2(2, 3), 2.0); // segments 1, 2 of route 1
    EXPECT_DOUBLE_EQ(t.Net.CalcMaxCongestionTime2(3, 4), 2.0); // routes of 1 and 5 to the exit
    EXPECT_DOUBLE_EQ(t.Net.CalcMaxCongestionTime2(1, 2), 0.5);
    // Node 3 is also on route 1, whose segment 2 has 2.0, but that route does not pass node 5, so
    // segment 4 with 1.0 decides. Node 0 lies on no route and gives 0, not an assertion.
    EXPECT_DOUBLE_EQ(t.Net.CalcMaxCongestionTime2(5, 3), 1.0);
    EXPECT_DOUBLE_EQ(t.Net.CalcMaxCongestionTime2(0, 3), 0);
}

TEST(TPipeLine, GetEnterAreasWithCalcPointsListsUpstreamPoints)
{
    TBranch t;
    TIntList list;
    t.Net.GetEnterAreasWithCalcPoints(&list, 3, 4);
    // Sorted so that the order of collection does not matter. Segments 1 and 2 come from the route
    // of entry 1, segment 4 from that of entry 5.
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (TIntList{1, 2, 4}));
    list.clear();
    t.Net.GetEnterAreasWithCalcPoints(&list, 2, 3);
    // Only what lies before the asked segment is listed: segment 2 has point B itself and is left
    // out. For the same reason the pair 1, 2 gives nothing, although segment 1 has point A.
    EXPECT_EQ(list, (TIntList{1}));
    list.clear();
    t.Net.GetEnterAreasWithCalcPoints(&list, 1, 2);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_THROW(t.Net.GetEnterAreasWithCalcPoints(nullptr, 1, 2), EQvAssertion);
    EXPECT_THROW(t.Net.GetEnterAreasWithCalcPoints(&list, 6, 2), EQvAssertion);
}

TEST(TPipeLine, ReportRowQueriesAndCongestionMaximaFollowVrSk)
{
    TTestNet t;
    auto row = [&](int in, int out, double tsk, bool first) {
        auto r = std::make_unique<TReport>();
        r->InpIndex = in;
        r->OutpIndex = out;
        r->tsk = tsk;
        r->first = first;
        t.Net.Report.push_back(std::move(r));
        return t.Net.Report.back().get();
    };
    row(0, 0, 0, false); // placeholder
    row(1, 2, 0.5, true);
    row(2, 3, 1.5, false);
    row(2, 3, 0.75, false);
    row(4, 3, 0.25, true);
    EXPECT_EQ(t.Net.GetReportSize(), 4);

    t.Sets.vr_sk = false;
    // With vr_sk off the maximum is 0 whatever the rows hold. With it on, the largest tsk wins,
    // here 1.5 from a row whose first is false.
    EXPECT_EQ(t.Net.MaxCongestionTimeAll(), 0);
    t.Sets.vr_sk = true;
    EXPECT_DOUBLE_EQ(t.Net.MaxCongestionTimeAll(), 1.5);

    t.Net.ClearReport();
    EXPECT_EQ(t.Net.GetReportSize(), 0);
    EXPECT_EQ(t.Net.MaxCongestionTimeAll(), 0);
}

namespace {

// Reference segment 1 of 100 px = 10 m; one segment of each kind, 30 px long (3 m when scaled).
struct TLengths : TTestNet {
    TLengths() : TTestNet(2)
    {
        Node(ntNode, 0, 0);
        Node(ntNode, 100, 0);
        Node(ntNode, 0, 30);
        Area(1, 2, atHorizontal, 10);
        // Kind k lands in segment k + 1, so kinds 1 to 6 are segments 2 to 7. All start at 7,
        // which cannot be mistaken for the 3 that scaling gives: 30 px * 10 / 100.
        for (quint8 kind = 1; kind <= 6; ++kind)
            Area(1, 3, kind, 7);
        Net.SetNeedSave(false);
    }
    double L(int i) const { return Net.Area[i].l; }
};

} // namespace

TEST(TPipeLine, SetupAreaLengthScalesByTheReferenceSegment)
{
    {
        TLengths t;
        EXPECT_TRUE(t.Net.SetupAreaLength(0, 0, true, false, false, false, true, true, true, true));
        EXPECT_DOUBLE_EQ(t.L(1), 10);
        for (int i = 2; i <= 5; ++i)
            EXPECT_DOUBLE_EQ(t.L(i), 3) << i;
        EXPECT_DOUBLE_EQ(t.L(6), 7); // ramps are never changed
        EXPECT_DOUBLE_EQ(t.L(7), 7);
        EXPECT_FALSE(t.Net.NeedSave());
    }
    {
        // Kind filters, zero lengths only, active floor only.
        TLengths t;
        t.Net.Area[3].l = 0;
        t.Net.Area[4].l = 0;
        t.Net.Area[4].etag = 2;
        EXPECT_TRUE(t.Net.SetupAreaLength(0, 0, false, true, false, true, false, false, true, true));
        EXPECT_DOUBLE_EQ(t.L(2), 7); // horizontal: filter off
        EXPECT_DOUBLE_EQ(t.L(3), 3); // stair down, length 0
        EXPECT_DOUBLE_EQ(t.L(4), 0); // stair up on another floor
    }
    {
        // One segment, without filters; a diagonal gives three rounded decimals.
        TLengths t;
        t.Node(ntNode, 33, 17);
        t.Area(1, 4, atRampUp, 1);
        // The first two arguments count from 0: reference 0 is segment 1, and 7 is the new segment
        // 8. Aimed at directly, even a ramp gets a length, while segment 2 keeps its 7.
        EXPECT_TRUE(t.Net.SetupAreaLength(0, 7, false, false, true, false, false, false, false, false));
        EXPECT_DOUBLE_EQ(t.L(8), 3.712); // sqrt(33^2 + 17^2) / 100 * 10 = 3.71214...
        EXPECT_DOUBLE_EQ(t.L(2), 7);
    }
}

TEST(TPipeLine, SetupAreaLengthKeepsLengthsWithoutAUsableReference)
{
    struct Case {
        const char *what;
        int reference;
        double referenceLength;
    };
    for (const Case c :
         {Case{"zero drawn length", 1, 10}, Case{"zero length", 0, 0}, Case{"no such segment", 40, 1}}) {
        TLengths t;
        t.Net.Area[2].Top2 = 1; // segment 2 drawn as a point
        // referenceLength is applied only in the case with reference 0, where segment 1 loses its
        // length. Reference 1 is the point-like segment 2, which would mean dividing by 0 px, and
        // 40 is past the last segment.
        if (c.reference == 0)
            t.Net.Area[1].l = c.referenceLength;
        EXPECT_FALSE(t.Net.SetupAreaLength(c.reference, 0, true, false, false, false, true, true, true, true))
            << c.what;
        EXPECT_DOUBLE_EQ(t.L(3), 7) << c.what;
    }
}

TEST(TPipeLine, AreaWidthsWithoutRepeats)
{
    TFormatSettingsScope comma(QLatin1Char(','));
    TTestNet t;
    t.Node(ntNode, 0, 0);
    for (double w : {1.2, 0.9, 1.2, 0.0, 0.9})
        t.Area(1, 1, atHorizontal, 0, w);
    TDoubleList values;
    t.Net.GetAreaWidthNoRepeating(values);
    // Widths keep the order of their first appearance, and a width of 0 counts as a value. The
    // text version drops what the list held before, here "old", and writes the decimal separator
    // set by the scope above.
    EXPECT_EQ(values, (TDoubleList{1.2, 0.9, 0.0}));
    QStringList texts{QStringLiteral("old")};
    t.Net.GetAreaWidthNoRepeating(texts);
    EXPECT_EQ(texts, (QStringList{"1,2", "0,9", "0"}));
}

TEST(TAreaList, SortByCalcPointComparesNumbersAsNumbers)
{
    TAreaList list;
    for (const char *name : {"A", "10", "b", "9", "a2"}) {
        TArea a;
        a.CalcPoint = QString::fromUtf8(name);
        list.append(a);
    }
    list.SortByCalcPoint();
    QStringList order;
    for (const TArea &a : list)
        order << a.CalcPoint;
    // 9 comes before 10 because two numeric names compare by value; as text it would be the other
    // way round. When one of the two is not a number, they are compared as text.
    EXPECT_EQ(order, (QStringList{"9", "10", "A", "a2", "b"}));

    const TAreaList::TAreaListByCalcPointComparer cmp;
    TArea x, y;
    x.CalcPoint = QStringLiteral("10");
    y.CalcPoint = QStringLiteral("9");
    EXPECT_GT(cmp.Compare(x, y), 0);
    y.CalcPoint = QStringLiteral("A");
    EXPECT_LT(cmp.Compare(x, y), 0); // "10" < "A" as text
}
