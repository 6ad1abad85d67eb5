// Editing of the path network: checks, deleting, hit tests, moving, names, undo and hints.
#include "PipeLineTestUtils.h"

#include "base/FloatUtils.h"

#include "base/u_ModelTypes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Selected nodes and segments of the network.
int SelectedCount(const TPipeLine &ANet)
{
    // Nodes and segments are numbered from 1, so both loops run up to and including the size.
    int count = 0;
    for (int i = 1; i <= ANet.GetNodeSize(); ++i)
        count += ANet.Node[i].select ? 1 : 0;
    for (int i = 1; i <= ANet.GetAreaSize(); ++i)
        count += ANet.Area[i].select ? 1 : 0;
    return count;
}

// Records the undo calls the network makes.
class TNetworkUnDoLog : public IUnDo {
public:
    // Call names in the order they arrive; arguments are not kept. Tests compare the whole list,
    // so an extra or missing call fails as well as a wrong order.
    QStringList Calls;
    void Lock() override { Calls << "Lock"; }
    void UnLock() override { Calls << "UnLock"; }
    void StartChange(TClonableObject *) override { Calls << "Start"; }
    void StartChangeList(const TClonableObjectList<> &) override { Calls << "StartList"; }
    bool CancelChange(bool, bool) override
    {
        // Answers true, as EndChange does, so the network sees its undo step as closed
        // successfully.
        Calls << "Cancel";
        return true;
    }
    bool EndChange(bool) override
    {
        Calls << "End";
        return true;
    }
    void ChangeForAdd(TClonableObject *) override { Calls << "Add"; }
    void BeginDisable() override { Calls << "Disable"; }
    void EndDisable() override { Calls << "Enable"; }
};

} // namespace

TEST(TPipeLine, NewSegmentChecks)
{
    TTestNet t;
    const int e1 = t.Node(ntEnter, 0, 0);
    const int e2 = t.Node(ntEnter, 10, 0);
    const int x1 = t.Node(ntExit, 20, 0);
    const int x2 = t.Node(ntExit, 30, 0);
    const int n = t.Node(ntNode, 40, 0);
    t.Area(e1, n);
    t.Area(n, x1);

    // Two entries or two exits may not be joined, while an entry with an exit may. A plain node
    // passes even when paired with itself.
    EXPECT_FALSE(t.Net.not2startorend(e1, e2));
    EXPECT_FALSE(t.Net.not2startorend(x1, x2));
    EXPECT_TRUE(t.Net.not2startorend(e2, x2));
    EXPECT_TRUE(t.Net.not2startorend(n, n));

    // A pair that is already joined is refused whichever end is named first: the exit's segment
    // was added as n to x1 and is asked for as x1 to n.
    EXPECT_FALSE(t.Net.pathCheck(e1, n));
    EXPECT_FALSE(t.Net.pathCheck(n, e1));
    EXPECT_FALSE(t.Net.pathCheck(x1, n));
    EXPECT_TRUE(t.Net.pathCheck(e2, n));

    // An entry that already has a segment is refused. The limit concerns entries alone: n has two
    // segments and x1 has one, and both still pass.
    EXPECT_FALSE(t.Net.doubleEnterCheck(e1));
    EXPECT_TRUE(t.Net.doubleEnterCheck(e2));
    EXPECT_TRUE(t.Net.doubleEnterCheck(n));
    EXPECT_TRUE(t.Net.doubleEnterCheck(x1));
}

TEST(TPipeLine, AddAreaStartsUnconfirmedOnActiveFloor)
{
    TTestNet t(2);
    t.Net.activ_etag = 2;
    const int a = t.Node(ntNode, 0, 0, 2);
    const int b = t.Node(ntNode, 10, 0, 2);
    // Cleared after the nodes are made, so the flag checked at the end can come from AddArea
    // alone.
    t.Net.SetNeedSave(false);
    t.Net.AddArea(a, b, atStairUp);
    const TArea &s = t.Net.Area[1];
    EXPECT_EQ(s.etag, 2);
    EXPECT_EQ(s._type, atStairUp);
    // Length and width start at 0 and the width counts as unconfirmed, so a new segment is drawn
    // dashed until someone enters its size.
    EXPECT_EQ(s.l, 0);
    EXPECT_EQ(s.Sh, 0);
    EXPECT_TRUE(s.activ);
    EXPECT_FALSE(s.IsWidthChecked);
    EXPECT_TRUE(t.Net.NeedSave());
}

TEST(TPipeLine, DeleteNodeRemovesItsSegmentsAndRenumbersTheRest)
{
    TTestNet t;
    for (int i = 0; i < 6; ++i)
        t.Node(ntNode, i * 10, 0);
    t.Area(1, 2); // 1
    t.Area(3, 2); // 2: touches 3
    t.Area(3, 4); // 3: touches 3
    t.Area(5, 6); // 4
    t.Area(6, 3); // 5: touches 3
    t.Area(4, 6); // 6
    QList<TTDItemType> events;
    // Deletions are reported without an object, so a listener learns the kind of item that went
    // and cannot reach the item itself.
    t.Net.OnObjectChange = [&](TChangeType ct, TTDItemType it, TClonableObject *obj) {
        EXPECT_EQ(ct, ct_Delete);
        EXPECT_EQ(obj, nullptr);
        events << it;
    };
    t.Net.SetNeedSave(false);
    t.Net.DeleteNode(3);
    ASSERT_EQ(t.Net.GetNodeSize(), 5);
    ASSERT_EQ(t.Net.GetAreaSize(), 3);
    // Segments 2, 3 and 5 go with node 3, which leaves 1-2, 5-6 and 4-6. Ends above 3 then move
    // down by one, giving 1-2, 4-5 and 3-5. Without that shift the segments would point at the
    // wrong nodes.
    const QList<QPoint> ends = {{1, 2}, {4, 5}, {3, 5}};
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(QPoint(t.Net.Area[i].Top1, t.Net.Area[i].Top2), ends[i - 1]) << i;
    EXPECT_EQ(t.Net.Node[3].X, 30); // the old node 4
    // The segments are reported before their node, one event for each.
    EXPECT_EQ(events, (QList<TTDItemType>{it_YVArea, it_YVArea, it_YVArea, it_YVNode}));
    // DeleteNode leaves the save flag alone, unlike DeleteSelect, which sets it; a direct caller
    // has to mark the change itself.
    EXPECT_FALSE(t.Net.NeedSave());

    // Numbers outside the range, 0 included, are ignored without any change.
    t.Net.DeleteNode(0);
    t.Net.DeleteNode(99);
    t.Net.DeleteArea(0);
    EXPECT_EQ(t.Net.GetNodeSize(), 5);
    EXPECT_EQ(t.Net.GetAreaSize(), 3);
}

TEST(TPipeLine, DeleteSelectDeletesSelectedSegmentsThenNodes)
{
    TTestNet t;
    for (int i = 0; i < 5; ++i)
        t.Node(ntNode, i * 10, 0);
    for (int i = 1; i < 5; ++i)
        t.Area(i, i + 1);
    // The chain is 1-2, 2-3, 3-4, 4-5. The selection removes the second and third segments, and
    // deleting node 5 takes the fourth with it, so just 1-2 remains.
    t.Net.Area[2].select = true;
    t.Net.Area[3].select = true;
    t.Net.Node[5].select = true;
    t.Net.DeleteSelect();
    ASSERT_EQ(t.Net.GetNodeSize(), 4);
    ASSERT_EQ(t.Net.GetAreaSize(), 1);
    EXPECT_EQ(QPoint(t.Net.Area[1].Top1, t.Net.Area[1].Top2), QPoint(1, 2));
    EXPECT_EQ(SelectedCount(t.Net), 0);
    EXPECT_TRUE(t.Net.NeedSave());
}

TEST(TPipeLine, SelectionFrameAndCounts)
{
    TTestNet t;
    const int a = t.Node(ntEnter, 10, 10);
    const int b = t.Node(ntNode, 50, 50);
    const int c = t.Node(ntExit, 100, 100);
    t.Area(a, b);
    t.Area(b, c);
    // The drag goes up and to the left, so the frame must work with its corners in either order.
    // It spans 5 to 60 and holds nodes a and b. Segment 2 is out because its end c at 100 lies
    // outside.
    t.Net.MouseXYDwn = QPoint(60, 60);
    t.Net.MouseXY = QPoint(5, 5);
    EXPECT_TRUE(t.Net.NodeInRamka(a));
    EXPECT_TRUE(t.Net.AreaInRamka(1));
    EXPECT_FALSE(t.Net.AreaInRamka(2));
    t.Net.MouseXY = QPoint(10, 5); // on the edge: not strictly inside
    EXPECT_FALSE(t.Net.NodeInRamka(a));

    t.Net.Node[a].select = true;
    t.Net.Node[c].select = true;
    t.Net.Area[2].select = true;
    EXPECT_EQ(SelectedCount(t.Net), 3);
    t.Net.UnSelect();
    EXPECT_EQ(SelectedCount(t.Net), 0);
}

TEST(TPipeLine, MouseOnNodeUsesToleranceAndActiveFloor)
{
    TTestNet t(2);
    t.Sets.ShUz = 7; // h = 3: hits from X - 5 to X + 6
    const int n = t.Node(ntNode, 100, 100);
    // Same place as the first node but on floor 2, so the active floor alone decides which of the
    // two is hit.
    t.Node(ntNode, 100, 100, 2);
    struct Case {
        QPoint mouse;
        int expected;
    };
    // The two hits include the extreme point (95, 106), 5 to the left and 6 below. The misses at
    // 94 and 107 are one pixel beyond those limits. A result of 0 means no node, which works
    // because numbering starts at 1.
    for (const Case c : {Case{{100, 100}, n}, Case{{95, 106}, n}, Case{{94, 100}, 0}, Case{{100, 107}, 0}}) {
        t.Net.MouseXY = c.mouse;
        EXPECT_EQ(t.Net.MouseOnNode(), c.expected) << c.mouse.x() << "," << c.mouse.y();
    }
    t.Net.activ_etag = 2;
    t.Net.MouseXY = QPoint(100, 100);
    EXPECT_EQ(t.Net.MouseOnNode(), 2);
    // With its node moved to floor 1, floor 2 has nothing left to hit at this point.
    t.Net.Node[2].etag = 1;
    EXPECT_EQ(t.Net.MouseOnNode(), 0);
}

TEST(TPipeLine, MouseOnAreaFollowsTheLineWithinWidth)
{
    TTestNet t(2);
    t.Sets.ShUch = 4;
    const int a = t.Node(ntNode, 0, 0);
    const int b = t.Node(ntNode, 100, 50);
    const int c = t.Node(ntNode, 300, 300, 2);
    const int d = t.Node(ntNode, 300, 400, 2);
    t.Area(a, b);
    t.Area(c, d);
    struct Case {
        QPoint mouse;
        int expected;
    };
    // The line passes through (50, 25). A mouse 3 pixels below it still hits and one 5 pixels
    // below does not. Past the end at (100, 50), x = 103 is accepted and 104 is not. The last
    // point lies on the segment of floor 2, which is not active yet.
    for (const Case k : {Case{{50, 25}, 1}, Case{{50, 28}, 1}, Case{{50, 30}, 0}, Case{{103, 52}, 1},
                         Case{{104, 50}, 0}, Case{{300, 350}, 0}}) {
        t.Net.MouseXY = k.mouse;
        EXPECT_EQ(t.Net.MouseOnArea(), k.expected) << k.mouse.x() << "," << k.mouse.y();
    }
    t.Net.activ_etag = 2;
    t.Net.MouseXY = QPoint(300, 350);
    EXPECT_EQ(t.Net.MouseOnArea(), 2);
    // A segment with a dangling end is never hit and does not crash the test.
    t.Net.Area[1].Top2 = 42;
    // There is no node 42. The mouse is put exactly on the end that does exist, on the segment's
    // own floor, so the missing end is the reason for the miss.
    t.Net.activ_etag = 1;
    t.Net.MouseXY = QPoint(0, 0);
    EXPECT_EQ(t.Net.MouseOnArea(), 0);
}

TEST(TPipeLine, MoveANMovesFromDragStartAndSnaps)
{
    TTestNet t;
    const int a = t.Node(ntNode, 102, 102);
    const int b = t.Node(ntNode, 202, 102);
    const int c = t.Node(ntNode, 302, 102);
    t.Area(a, b);
    t.Net.MouseXYDwn = QPoint(50, 50);
    t.Net.MouseXY = QPoint(50, 50);
    // With nothing selected and no distance dragged there is nothing to move, and the result says
    // so.
    EXPECT_FALSE(t.Net.moveAN());

    // No node selected: the ends of the selected segments move.
    t.Net.Area[1].select = true;
    // The drag is (11, 3), which takes node a to (113, 105). Each coordinate then snaps to the
    // nearest value of the form 5k + 2: 113 becomes 112 and 105 becomes 107.
    t.Net.MouseXY = QPoint(61, 53);
    EXPECT_TRUE(t.Net.moveAN());
    EXPECT_EQ(QPoint(t.Net.Node[a].X, t.Net.Node[a].Y), QPoint(112, 107));
    EXPECT_EQ(QPoint(t.Net.Node[b].X, t.Net.Node[b].Y), QPoint(212, 107));
    EXPECT_EQ(t.Net.Node[c].X, 302);
    // Repeated calls during one drag are absolute.
    EXPECT_TRUE(t.Net.moveAN());
    // Positions are worked out from where the drag began. If each call added to the current
    // position, the second one would shift the node again.
    EXPECT_EQ(QPoint(t.Net.Node[a].X, t.Net.Node[a].Y), QPoint(112, 107));

    // Selected nodes take precedence over selected segments.
    t.Net.Node[c].select = true;
    // The drag is now (-10, 0). Node c goes from 302 to 292, while node a stays at 112 although
    // its segment is still selected.
    t.Net.MouseXY = QPoint(40, 50);
    t.Net.moveAN();
    EXPECT_EQ(t.Net.Node[c].X, 292);
    EXPECT_EQ(t.Net.Node[a].X, 112);
}

TEST(TPipeLine, MoveANKeepsMovedNodesInsideThePlanArea)
{
    const QRect plan = GetMaxBitmapRect();
    struct Case {
        const char *what;
        QPoint drag;
    };
    // The second case pushes just node a over the left border: 102 - 108 = -6, while node b would
    // land at 44. Limiting each node on its own would squeeze the pair together, so the whole drag
    // has to be limited.
    const Case cases[] = {
        {"far left", {-500, 0}},
        {"just left of the origin", {-108, -3}},
        {"far right and down", {plan.width() + 100, plan.height() + 100}},
        {"up", {0, -1000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TTestNet t;
        const int a = t.Node(ntNode, 102, 102);
        const int b = t.Node(ntNode, 152, 202);
        t.Net.Node[a].select = true;
        t.Net.Node[b].select = true;
        t.Net.MouseXYDwn = QPoint(0, 0);
        t.Net.MouseXY = c.drag;
        EXPECT_TRUE(t.Net.moveAN());
        // QRect::contains counts points on the edge as inside, so nodes may end up exactly on the
        // border.
        for (int i : {a, b})
            EXPECT_TRUE(plan.contains(t.Net.Node[i].X, t.Net.Node[i].Y))
                << t.Net.Node[i].X << "," << t.Net.Node[i].Y;
        // The shape is kept.
        EXPECT_EQ(t.Net.Node[b].X - t.Net.Node[a].X, 50);
        EXPECT_EQ(t.Net.Node[b].Y - t.Net.Node[a].Y, 100);
    }
}

TEST(TPipeLine, MoveCircRotatesAboutTheDragStart)
{
    TTestNet t;
    const int a = t.Node(ntNode, 200, 100);
    t.Net.Node[a].select = true;
    t.Net.MouseXYDwn = QPoint(100, 100);
    // The mouse is straight below the centre, and only its direction matters: it is 50 away, yet
    // the node keeps its own distance of 100 and lands at (100, 200).
    t.Net.MouseXY = QPoint(100, 150); // a quarter turn (y points down)
    t.Net.moveCirc();
    EXPECT_EQ(QPoint(t.Net.Node[a].X, t.Net.Node[a].Y), QPoint(100, 200));
    t.Net.Fasten = true;
    // The second call again starts from (200, 100); a turn of the already turned node would give
    // (0, 100). With Fasten set the result snaps to the 5k + 2 grid, so (100, 200) becomes (102,
    // 202).
    t.Net.moveCirc();
    EXPECT_EQ(QPoint(t.Net.Node[a].X, t.Net.Node[a].Y), QPoint(102, 202));
}

TEST(TPipeLine, ChangeSelectedAreaDirectionIsOneUndoStep)
{
    TTestNet t;
    TNetworkUnDoLog undo;
    t.Net.OnGetUnDoObject = [&](IUnDo *&u) { u = &undo; };
    t.Node(ntNode, 0, 0);
    t.Node(ntNode, 10, 0);
    t.Area(1, 2);
    t.Area(1, 2);
    // Both segments run from 1 to 2, so the unselected one shows that the swap is limited to the
    // selection.
    t.Net.Area[2].select = true;
    t.Net.ChangeSelectedAreaDirection();
    EXPECT_EQ(QPoint(t.Net.Area[1].Top1, t.Net.Area[1].Top2), QPoint(1, 2));
    EXPECT_EQ(QPoint(t.Net.Area[2].Top1, t.Net.Area[2].Top2), QPoint(2, 1));
    EXPECT_EQ(undo.Calls, (QStringList{"Start", "End"}));
}

TEST(TPipeLine, EditObjectPassesNodeKindAndClosesTheUndoStep)
{
    TTestNet t;
    TNetworkUnDoLog undo;
    t.Net.OnGetUnDoObject = [&](IUnDo *&u) { u = &undo; };
    const int e = t.Node(ntEnter, 0, 0);
    const int x = t.Node(ntExit, 10, 0);
    const int n = t.Node(ntNode, 20, 0);
    // Without an editor callback the call returns false before any undo step is opened.
    EXPECT_FALSE(t.Net.EditObject(it_YVNode, e)); // no editor
    EXPECT_TRUE(undo.Calls.isEmpty());

    bool answer = true;
    TTDItemType seen = itNone;
    // The editor reports through its last argument whether something was changed. The lambda reads
    // answer by reference, so the test can switch later calls to a refusal.
    t.Net.OnObjectEdit = [&](TTDItemType type, int, bool &changed) {
        seen = type;
        changed = answer;
    };
    QList<TTDItemType> changes;
    t.Net.OnObjectChange = [&](TChangeType, TTDItemType type, TClonableObject *) { changes << type; };
    // The caller passes it_YVNode each time. The editor and the change event must receive the kind
    // taken from the node itself.
    const std::pair<int, TTDItemType> kinds[] = {{e, it_YVEnter}, {x, it_YVExit}, {n, it_YVNode}};
    for (const auto &[index, type] : kinds) {
        EXPECT_TRUE(t.Net.EditObject(it_YVNode, index));
        EXPECT_EQ(seen, type);
    }
    EXPECT_EQ(changes, (QList<TTDItemType>{it_YVEnter, it_YVExit, it_YVNode}));
    EXPECT_EQ(undo.Calls.count("End"), 3);

    undo.Calls.clear();
    answer = false;
    EXPECT_FALSE(t.Net.EditObject(it_YVArea, 1));
    // An editor that changed nothing gets its step cancelled, and no change event is sent: the
    // count stays at 3.
    EXPECT_EQ(undo.Calls, (QStringList{"Start", "Cancel"}));
    EXPECT_EQ(changes.size(), 3);

    undo.Calls.clear();
    // When the editor throws, the open undo step must be cancelled before the exception reaches
    // the caller; otherwise it would stay open.
    t.Net.OnObjectEdit = [](TTDItemType, int, bool &) { throw std::runtime_error("editor failed"); };
    EXPECT_THROW(t.Net.EditObject(it_YVArea, 1), std::runtime_error);
    EXPECT_EQ(undo.Calls, (QStringList{"Start", "Cancel"}));
}

TEST(TPipeLine, GetNewCalcPointNameTakesFirstFreeNumberFromCountPlusOne)
{
    struct Case {
        QStringList names;
        QString expected;
    };
    // The search starts at the number of different names plus one and goes up to the first free
    // number. With 1, 2 and 5 it starts at 4, which is free. With 3 and 4 it starts at 3 and moves
    // on to 5. The pair 1, 1 counts as one name, hence 2.
    const Case cases[] = {
        {{}, "1"},         {{"1", "2", "5"}, "4"}, {{"1", "1"}, "2"}, {{"3", "4"}, "5"},
        {{"A", "B"}, "3"}, {{"", "2"}, "3"}, // a segment without a point does not count
    };
    for (const Case &c : cases) {
        TTestNet t;
        t.Node(ntNode, 0, 0);
        for (const QString &name : c.names) {
            t.Area(1, 1);
            t.Net.Area.back().CalcPoint = name;
        }
        EXPECT_EQ(t.Net.GetNewCalcPointName(), c.expected) << c.names.join(',').toStdString();
    }
}

TEST(TPipeLine, CheckCalcPointIgnoresLetterCase)
{
    TTestNet t;
    t.Node(ntNode, 0, 0);
    // The names a1 and A1 clash, so both segments fail. An empty name means no point and passes.
    for (const char *name : {"a1", "", "A1", "b"}) {
        t.Area(1, 1);
        t.Net.Area.back().CalcPoint = QString::fromUtf8(name);
    }
    EXPECT_FALSE(t.Net.CheckCalcPoint(1));
    EXPECT_TRUE(t.Net.CheckCalcPoint(2));
    EXPECT_FALSE(t.Net.CheckCalcPoint(3));
    EXPECT_TRUE(t.Net.CheckCalcPoint(4));
}

TEST(TPipeLine, ResetAllCalcPointReportsWhetherAnyWasSet)
{
    TTestNet t;
    TNetworkUnDoLog undo;
    t.Net.OnGetUnDoObject = [&](IUnDo *&u) { u = &undo; };
    int changes = 0;
    t.Net.OnObjectChange = [&](TChangeType ct, TTDItemType it, TClonableObject *) {
        // Adds 1 for a change of a segment and 0 for any other event. Just the segment that had a
        // point may report, so the count ends at 1 and not 2.
        changes += ct == ct_Change && it == it_YVArea;
    };
    t.Node(ntNode, 0, 0);
    t.Area(1, 1);
    t.Area(1, 1);
    t.Net.Area[2].CalcPoint = QStringLiteral("1");
    EXPECT_TRUE(t.Net.ResetAllCalcPoint());
    EXPECT_TRUE(t.Net.Area[2].CalcPoint.isEmpty());
    EXPECT_TRUE(t.Net.NeedSave());
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(t.Net.ResetAllCalcPoint());
    EXPECT_EQ(changes, 1);
    // The first reset ends its undo step. The second finds no point to clear, so its step is
    // cancelled and leaves no empty entry.
    EXPECT_EQ(undo.Calls, (QStringList{"Start", "End", "Start", "Cancel"}));
}

TEST(TPipeLine, SelectedEntryNodeEditorData)
{
    TTestNet t;
    EXPECT_TRUE(t.Net.IsSelectedEnterNodesMMEqual());
    EXPECT_TRUE(t.Net.IsSelectedEnterNodesPlChEqual());
    // With no entry selected the editor still gets values: equal for both questions, -1 for MM and
    // 0 for Plch.
    EXPECT_EQ(t.Net.GetFirstSelectedEnterNodesMM(), -1);
    EXPECT_EQ(t.Net.GetFirstSelectedEnterNodesPlCh(), 0);
    const int a = t.Node(ntEnter, 0, 0);
    const int b = t.Node(ntEnter, 10, 0);
    const int n = t.Node(ntNode, 20, 0);
    for (int i : {a, b, n})
        t.Net.Node[i].select = true;
    t.Net.Node[a].MM = 2;
    t.Net.Node[b].MM = 2;
    t.Net.Node[n].MM = 7; // not an entry node
    t.Net.Node[b].Plch = 0.125;
    EXPECT_TRUE(t.Net.IsSelectedEnterNodesMMEqual());
    // Node a keeps the Plch it was created with, which differs from the 0.125 given to b. The
    // first selected entry is a, so the getter returns its 0.1.
    EXPECT_FALSE(t.Net.IsSelectedEnterNodesPlChEqual());
    EXPECT_EQ(t.Net.GetFirstSelectedEnterNodesMM(), 2);
    EXPECT_DOUBLE_EQ(t.Net.GetFirstSelectedEnterNodesPlCh(), 0.1);
    t.Net.Node[b].MM = 3;
    EXPECT_FALSE(t.Net.IsSelectedEnterNodesMMEqual());
}

TEST(TPipeLine, HintTexts)
{
    // The expected texts use a decimal comma, so the separator is fixed for the duration of the
    // test.
    TFormatSettingsScope comma(QLatin1Char(','));
    TTestNet t(3);
    t.Net.activ_etag = 2;
    const int e = t.Node(ntEnter, 100, 100, 2, 12);
    // The other ends lie on floors 3 and 1, so each stair hint has to name the floor at its far
    // end as seen from active floor 2.
    const int up = t.Node(ntNode, 200, 100, 3);
    const int down = t.Node(ntNode, 300, 100, 1);
    t.Net.Node[e].MM = 1;
    t.Net.Node[e].Plch = 0.125;
    const int s1 = t.Area(e, up, atStairUp, 3.5, 1.2);
    const int s2 = t.Area(down, e, atStairDown, 4, 0);
    t.Net.Area[s2].CalcPoint = QStringLiteral("9");

    EXPECT_EQ(t.Net.GetNodeHintText(e),
              QStringLiteral("Узел № 1\r\nЭтаж № 2\r\nЛюдей: 12\r\nСредняя площадь: 0,125\r\n"
                             "Группа маломобильности M1"));
    // A plain node shows its number and floor alone; the people, area and mobility lines belong to
    // entries.
    EXPECT_EQ(t.Net.GetNodeHintText(up), QStringLiteral("Узел № 2\r\nЭтаж № 3"));
    EXPECT_EQ(t.Net.GetAreaHintText(s1),
              QStringLiteral("Участок № 1-2 (Лестница вверх)\r\nСпуск с Этаж № 3\r\n"
                             "Длина : 3,5\r\nШирина : 1,2\r\nРасчетная точка: нет"));
    EXPECT_EQ(t.Net.GetAreaHintText(s2),
              QStringLiteral("Участок № 3-1 (Лестница вниз)\r\nСпуск на Этаж № 1\r\n"
                             "Длина : 4\r\nШирина : 0\r\nРасчетная точка: 9"));
    // Through the hit tests.
    EXPECT_EQ(t.Net.GetHintText(QPoint(100, 100)), t.Net.GetNodeHintText(e));
    // The second segment also runs across x = 150, from 300 back to 100, and the first one is the
    // expected answer.
    EXPECT_EQ(t.Net.GetHintText(QPoint(150, 100)), t.Net.GetAreaHintText(s1));
    EXPECT_EQ(t.Net.GetHintText(QPoint(150, 300)), QString());
}

TEST(TPipeLine, RemoveDashAndDefaultNodeNumbers)
{
    TTestNet t;
    t.Node(ntNode, 0, 0);
    t.Net.Node[1].number = QStringLiteral("A");
    t.Area(1, 1);
    t.Area(1, 1);
    t.Net.Area[2].select = true;
    t.Net.RemoveDashOnSelected();
    // Removing the dash means marking the width as confirmed, and it touches the selected segment
    // alone.
    EXPECT_FALSE(t.Net.Area[1].IsWidthChecked);
    EXPECT_TRUE(t.Net.Area[2].IsWidthChecked);
    t.Net.SetDefaultNodeNum();
    // The custom number A is overwritten by the node's position in the list.
    EXPECT_EQ(t.Net.GetNodeNumString(1), QStringLiteral("1"));
}

// ---- Segment labels ----

namespace {

// Every label text is 40 x 10 pixels.
class TBoxMeasurer : public ITextMeasurer {
public:
    // A fixed size makes label positions plain arithmetic that does not depend on installed fonts.
    QSize TextExtent(const TFontPrm &, const QString &) const override { return QSize(40, 10); }
};

// Installs the measurer before each test and removes it afterwards. The measurer is a member of
// the fixture, so the global pointer has to be reset before the fixture is destroyed.
class TPipeLineMarks : public ::testing::Test {
protected:
    void SetUp() override { SetTextMeasurer(&Measurer); }
    void TearDown() override { SetTextMeasurer(nullptr); }
    TBoxMeasurer Measurer;
};

QList<int> MarkSubIndexes(const TPipeLine &ANet)
{
    QList<int> result;
    // Labels are counted from 0, while the SubIndex they return is the segment number, which
    // starts at 1.
    for (int i = 0; i < ANet.MarkArea->Count(); ++i)
        result << ANet.MarkArea->Item(i)->SubIndex();
    return result;
}

} // namespace

TEST_F(TPipeLineMarks, SegmentsKeepOneLabelEachThroughAddAndDelete)
{
    TTestNet t;
    for (int i = 0; i < 4; ++i)
        t.Node(ntNode, i * 50, 0);
    t.Area(1, 2);
    t.Area(2, 3);
    t.Area(3, 4);
    t.Area(4, 1);
    EXPECT_EQ(MarkSubIndexes(t.Net), (QList<int>{1, 2, 3, 4}));
    // The former segments 3 and 4 become 1 and 2, and their labels must take the new numbers, or
    // they would refer to segments that are gone.
    t.Net.DeleteNode(2); // takes segments 1 and 2 and their labels
    EXPECT_EQ(MarkSubIndexes(t.Net), (QList<int>{1, 2}));
    EXPECT_EQ(t.Net.MarkArea->Item(0)->Owner(), &t.Net);
    t.Net.Clear();
    EXPECT_EQ(t.Net.MarkArea->Count(), 0);
}

TEST_F(TPipeLineMarks, LabelShowsLengthAndWidthBesideTheSegmentMiddle)
{
    TFormatSettingsScope comma(QLatin1Char(','));
    TTestNet t(2);
    t.Node(ntNode, 100, 100);
    t.Node(ntNode, 200, 100);
    t.Node(ntNode, 100, 300);
    t.Node(ntNode, 200, 300);
    t.Area(1, 2, atHorizontal, 12.345, 0);
    t.Area(1, 3, atHorizontal, 3, 1.5);
    t.Area(1, 4, atHorizontal, 3, 1.5);
    TMarkArea *flat = t.Net.MarkArea->GetItem(&t.Net, 1);
    TMarkArea *vertical = t.Net.MarkArea->GetItem(&t.Net, 2);
    TMarkArea *falling = t.Net.MarkArea->GetItem(&t.Net, 3);
    ASSERT_TRUE(flat && vertical && falling);
    // The length is rounded to two decimals, and an unknown width of 0 is shown as a question
    // mark.
    EXPECT_EQ(flat->GetText(), QStringLiteral("12,35 / ?"));
    EXPECT_EQ(vertical->GetText(), QStringLiteral("3 / 1,5"));
    // The label box is 40 by 10. Over a level segment it is centred on the middle, 150 - 20 = 130,
    // and its bottom edge stays 4 pixels above the line.
    EXPECT_EQ(flat->ClipRect().topLeft(), QPoint(150 - 20, 100 - 10 - 4));
    // Beside a vertical segment the box starts 4 pixels to the right of x = 100, with its bottom
    // edge level with the middle at y = 200.
    EXPECT_EQ(vertical->ClipRect().topLeft(), QPoint(104, 200 - 10));
    EXPECT_EQ(falling->ClipRect().topLeft(), QPoint(150 + 2, 200 - 10 - 2)); // (X1-X2)(Y1-Y2) > 0
    t.Net.MarkArea->SetVisible(true);
    EXPECT_TRUE(flat->Visible());
    // Labels disappear with their floor even while labels in general are switched on.
    t.Net.activ_etag = 2;
    EXPECT_FALSE(flat->Visible());
}

TEST_F(TPipeLineMarks, PlacedLabelsOfSelectedSegmentsFollowADrag)
{
    TTestNet t;
    t.Node(ntNode, 102, 102);
    t.Node(ntNode, 202, 102);
    t.Node(ntNode, 302, 102);
    t.Area(1, 2);
    t.Area(2, 3);
    t.Net.MarkArea->SetVisible(true);
    TMarkArea *moving = t.Net.MarkArea->GetItem(&t.Net, 1);
    TMarkArea *staying = t.Net.MarkArea->GetItem(&t.Net, 2);
    // SetPoint gives a label a fixed place, as opposed to the default one worked out from its
    // segment.
    moving->SetPoint(QPoint(120, 60));
    staying->SetPoint(QPoint(220, 60));
    t.Net.Area[1].select = true;
    t.Net.MouseXYDwn = QPoint(0, 0);
    // The drag (20, 10) is a multiple of the snapping step in both directions, so nodes and label
    // move by exactly that amount and (120, 60) becomes (140, 70).
    t.Net.MouseXY = QPoint(20, 10);
    ASSERT_TRUE(t.Net.moveAN());
    EXPECT_EQ(moving->Point(), QPoint(140, 70));
    // The second segment changes shape because it shares node 2, but it is not selected, so its
    // label keeps its place.
    EXPECT_EQ(staying->Point(), QPoint(220, 60));

    // A label that cannot follow that far goes back to its default place.
    moving->SetPoint(QPoint(5, 5));
    // The label would land at (5 - 10, 5 - 10), which is negative. The node itself still moves,
    // from 102 to 92, and IsFill turning false shows that the label has lost its fixed place.
    t.Net.MouseXY = QPoint(-10, -10);
    ASSERT_TRUE(t.Net.moveAN());
    EXPECT_EQ(t.Net.Node[1].X, 92);
    EXPECT_FALSE(moving->IsFill());
    EXPECT_EQ(staying->Point(), QPoint(220, 60));
}

TEST_F(TPipeLineMarks, AssignRecreatesPlacedLabels)
{
    TTestNet src;
    src.Node(ntNode, 0, 0);
    src.Node(ntNode, 50, 0);
    src.Area(1, 2);
    src.Area(2, 1);
    src.Net.MarkArea->GetItem(&src.Net, 2)->SetPoint(QPoint(30, 40));
    TTestNet dst;
    dst.Net.Assign(&src.Net);
    EXPECT_EQ(MarkSubIndexes(dst.Net), (QList<int>{1, 2}));
    // The lookup uses the destination as owner, so the copied labels must belong to dst and not to
    // the source network.
    const TMarkArea *copy = dst.Net.MarkArea->GetItem(&dst.Net, 2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Point(), QPoint(30, 40));
    // A label that was never placed must stay that way in the copy, so that it keeps its default
    // position beside the segment.
    EXPECT_FALSE(dst.Net.MarkArea->GetItem(&dst.Net, 1)->IsFill());
}
