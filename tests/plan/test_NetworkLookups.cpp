// Path network operations read by value: selection counts, records appended as copies, the last
// item of an integer list, floor records and background settings, report-row lookups with the
// largest congestion time of a node pair, and moving a whole floor's nodes.
#include "plan/u_YV_Hollant.h"
#include "plan/u_YV_PipeLine.h"

#include "PipeLineTestUtils.h"

#include <gtest/gtest.h>

// Fills small path networks in memory, calls one lookup or record operation at a time and reads
// the public fields back. Nodes, segments and report rows are numbered from 1 and slot 0 is a
// placeholder, so the indices the fixture's Node returns go straight into Net.Node. Most tests use
// the TTestNet fixture; the last drives THollant itself and has to set up its floors, mouse
// position and snapping by hand.
TEST(TPipeLine, SelectionCountsCountSegmentsNodesAndEntryNodes)
{
    TTestNet t;
    const int entry = t.Node(ntEnter, 0, 0);
    const int exit = t.Node(ntExit, 100, 0);
    const int plain = t.Node(ntNode, 50, 0);
    const int entry2 = t.Node(ntEnter, 0, 50);
    // These two calls make segments 1 and 2, the numbers the Areas column of the table refers to.
    t.Area(entry, plain);
    t.Area(plain, exit);
    const struct {
        const char *Case;
        QList<int> Nodes, Areas;
        int NodeCount, EnterCount, AreaCount;
    } cases[] = {
        {"nothing", {}, {}, 0, 0, 0},
        {"an exit and a segment", {exit}, {2}, 1, 0, 1},
        {"entries and plain", {entry, plain, entry2}, {}, 3, 2, 0},
        {"everything", {entry, exit, plain, entry2}, {1, 2}, 4, 2, 2},
    };
    for (const auto &c : cases) {
        // Selection flags live in the records, so they outlast a case. Without this reset the
        // third case would still hold the exit from the second and count 4 nodes instead of 3.
        t.Net.UnSelect();
        for (int node : c.Nodes)
            t.Net.Node[node].select = true;
        for (int area : c.Areas)
            t.Net.Area[area].select = true;
        EXPECT_EQ(t.Net.SelectedNodeCount(), c.NodeCount) << c.Case;
        EXPECT_EQ(t.Net.SelectedEnterNodesCount(), c.EnterCount) << c.Case;
        EXPECT_EQ(t.Net.SelectedAreaCount(), c.AreaCount) << c.Case;
    }
}

TEST(TPipeLine, AddByAppendsACopyOfTheRecordWithTheCopysOwnRules)
{
    TTestNet t;
    const int a = t.Node(ntEnter, 0, 0);
    const int b = t.Node(ntExit, 30, 0);
    TArea src;
    src.Top1 = a;
    src.Top2 = b;
    src._type = atDoorway;
    src.l = 2;
    src.Sh = 0.9;
    // Set only so that the empty value read back later proves the copy skipped it.
    src.CalcPoint = QStringLiteral("X");
    t.Net.AddBy_Area(src);
    ASSERT_EQ(t.Net.GetAreaSize(), 1);
    EXPECT_EQ(t.Net.Area[1].Top1, a);
    EXPECT_EQ(t.Net.Area[1].Top2, b);
    EXPECT_EQ(t.Net.Area[1]._type, atDoorway) << "the source's kind, not the appended one's";
    EXPECT_DOUBLE_EQ(t.Net.Area[1].l, 2);
    EXPECT_DOUBLE_EQ(t.Net.Area[1].Sh, 0.9);
    EXPECT_TRUE(t.Net.Area[1].CalcPoint.isEmpty()) << "a copy leaves the calculation point";

    // Taken by value: the edits below must not reach node b, and a reference into Net.Node could
    // dangle when the append grows it.
    TNode node = t.Net.Node[b];
    node.X = 77;
    node.number = QStringLiteral("N");
    t.Net.AddBy_Node(node);
    ASSERT_EQ(t.Net.GetNodeSize(), 3);
    EXPECT_EQ(t.Net.Node[3]._type, ntExit) << "the source's kind, not the entry appended";
    EXPECT_EQ(t.Net.Node[3].X, 77);
    EXPECT_EQ(t.Net.Node[3].number, QStringLiteral("N"));
}

TEST(TIntList, DeleteLastRemovesTheLastItemAndNothingFromAnEmptyList)
{
    const struct {
        TIntList Before, After;
    } cases[] = {{{1, 2, 3}, {1, 2}}, {{7}, {}}, {{}, {}}};
    // By value, because the table is const and DeleteLast changes its list in place.
    for (auto c : cases) {
        c.Before.DeleteLast();
        EXPECT_EQ(c.Before, c.After);
    }
}

TEST(TPipeLine, FloorRecordsAndTheActiveFloorsBackground)
{
    TTestNet t(3);
    TEtag renamed;
    renamed.Number = 2;
    renamed.Name = QStringLiteral("Подвал");
    t.Net.ChangeEtag(renamed, 2);
    EXPECT_EQ(t.Net.EtagList[2].Name, QStringLiteral("Подвал"));
    EXPECT_EQ(t.Net.EtagList[2].Number, 2);
    t.Net.ChangeEtag(renamed, -1); // outside the records: nothing
    t.Net.ChangeEtag(renamed, TPipeLine::MaxEtag + 1);
    EXPECT_NE(t.Net.EtagList[1].Name, QStringLiteral("Подвал"));

    t.Net.activ_etag = 2;
    // Both floors get the same settings, so floor 1 can show that the reset reaches activ_etag
    // alone.
    for (int floor : {1, 2}) {
        t.Net.bt[floor] = std::make_shared<QImage>(4, 4, QImage::Format_ARGB32);
        t.Net.btOffsets[floor] = QPoint(10, 20);
        t.Net.RotationList[floor] = 90;
    }
    t.Net.ResetBackgroundProperties();
    EXPECT_EQ(t.Net.btOffsets[2], QPoint(0, 0));
    EXPECT_EQ(t.Net.RotationList[2], 0);
    EXPECT_NE(t.Net.bt[2], nullptr) << "the picture stays";
    EXPECT_EQ(t.Net.btOffsets[1], QPoint(10, 20)) << "only the active floor";

    t.Net.activ_etag = 1;
    // Floor 1 still has its offset and rotation here, so the zeros below come from this call,
    // which also drops the picture.
    t.Net.RemoveBackground();
    EXPECT_EQ(t.Net.bt[1], nullptr);
    EXPECT_EQ(t.Net.btOffsets[1], QPoint(0, 0));
    EXPECT_EQ(t.Net.RotationList[1], 0);
    EXPECT_NE(t.Net.bt[2], nullptr);
}

TEST(TPipeLine, ReportRowsOfANodePairAndTheirLargestCongestionTime)
{
    TTestNet t;
    // Report owns the row; the raw pointer returned stays valid while Report grows, but dangles
    // after ClearReport.
    auto row = [&](int in, int out, double tsk, bool first) {
        auto r = std::make_unique<TReport>();
        r->InpIndex = in;
        r->OutpIndex = out;
        r->tsk = tsk;
        r->first = first;
        t.Net.Report.push_back(std::move(r));
        return t.Net.Report.back().get();
    };
    // Its values would match the queries for 0 below if a search started at row 0.
    row(0, 0, 9, true); // the unused row 0 is never looked at
    TReport *r1 = row(1, 2, 0.5, true);
    TReport *r2 = row(2, 3, 1.5, false);
    row(2, 3, 0.75, false);
    TReport *r4 = row(4, 3, 0.25, true);

    t.Sets.vr_sk = false;
    EXPECT_EQ(t.Net.MaxCongestionTimeInReport(2, 3), 0) << "congestion times off";
    t.Sets.vr_sk = true;
    // Direction counts here: 2-3 has rows of 1.5 and 0.75 and gives 1.5, while 3-2 gives 0. A pair
    // without rows also gives 0.
    const struct {
        int In, Out;
        double Expected;
    } pairs[] = {{2, 3, 1.5}, {3, 2, 0}, {1, 2, 0.5}, {4, 3, 0.25}, {5, 6, 0}};
    for (const auto &p : pairs)
        EXPECT_DOUBLE_EQ(t.Net.MaxCongestionTimeInReport(p.In, p.Out), p.Expected) << p.In << "-" << p.Out;

    EXPECT_EQ(t.Net.FindNodeReportData(2, 3), r2);
    EXPECT_EQ(t.Net.FindNodeReportData(3, 2), r2) << "either order, the first row";
    EXPECT_EQ(t.Net.FindNodeReportData(1, 3), nullptr);
    EXPECT_EQ(t.Net.FindNodeReportData(0, 0), nullptr) << "row 0 is not a row";
    // Rows 2 and 3 also end at node 3, but their first flag is false, so the search passes on to
    // row 4.
    EXPECT_EQ(t.Net.FindEnterNodeReportData(3), r4) << "only rows that start a flow";
    EXPECT_EQ(t.Net.FindEnterNodeReportData(2), r1);
    EXPECT_EQ(t.Net.FindEnterNodeReportData(0), nullptr);

    t.Net.ClearReport();
    EXPECT_EQ(t.Net.FindNodeReportData(1, 2), nullptr);
    EXPECT_EQ(t.Net.FindEnterNodeReportData(1), nullptr);
}

TEST(THollant, MoveAllShiftsTheNodesOfOneFloorAndTheirOldPositions)
{
    TYV_DrawingSets sets;
    THollant net(&sets, nullptr);
    net.AddEtag();
    net.AddEtag();
    // With snapping on, AddNode would turn (10, 20) into (12, 22) and the exact positions below
    // would not hold.
    net.Fasten = false;
    // AddNode takes its floor from activ_etag and its position from MouseXY, so both are set
    // first. The new node is the last one, hence the size is its index.
    const auto node = [&](int AX, int AY, quint8 AEtag) {
        net.activ_etag = AEtag;
        net.MouseXY = QPoint(AX, AY);
        net.AddNode(ntEnter);
        return net.GetNodeSize();
    };
    const int a = node(10, 20, 1);
    // Placed between the two floor 1 nodes, so the move has to pick nodes by floor, not by a run
    // of indices.
    const int b = node(30, 40, 2);
    const int c = node(50, 60, 1);
    net.MoveAll(1, 5, -3);
    EXPECT_EQ(QPoint(net.Node[a].X, net.Node[a].Y), QPoint(15, 17));
    EXPECT_EQ(QPoint(net.Node[a].OldX, net.Node[a].OldY), QPoint(15, 17));
    EXPECT_EQ(QPoint(net.Node[c].X, net.Node[c].Y), QPoint(55, 57));
    EXPECT_EQ(QPoint(net.Node[b].X, net.Node[b].Y), QPoint(30, 40)) << "another floor";
}
