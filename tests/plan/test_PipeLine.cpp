// Path network records, labels, copies and floors.
#include "PipeLineTestUtils.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"

#include <gtest/gtest.h>

// Checks the records of a path network in memory: how they are created, labelled, copied, cleared
// and moved between floors. Nodes and segments are numbered from 1, with a placeholder in slot 0,
// and so are the per-node parameter arrays. Segments name their end nodes by index, and nodes and
// segments name their floor by number, so deleting or moving a floor must rewrite these references
// as well as the floor tables. The floor tests at the end follow those rewrites through; the
// earlier ones cover single records and whole copies.
TEST(TPipeLine, NewNetworkIsEmptyWithPlaceholderRecords)
{
    TYV_DrawingSets sets;
    TPipeLine net(&sets, nullptr);
    EXPECT_EQ(net.GetNodeSize(), 0);
    EXPECT_EQ(net.GetAreaSize(), 0);
    // An empty network still holds the placeholder, so the container is always one longer than
    // GetNodeSize reports.
    EXPECT_EQ(net.Node.size(), 1u);
    EXPECT_EQ(net.Area.size(), 1u);
    EXPECT_EQ(net.GetReportSize(), 0);
    EXPECT_TRUE(net.IsEmpty());
    EXPECT_FALSE(net.IsBigData());
    EXPECT_TRUE(net.Fasten);
    EXPECT_TRUE(net.Num_visible);
    EXPECT_EQ(net.etag_num, 0);
    EXPECT_TRUE(net.ResultInfo()->raz_vr);
}

TEST(TPipeLine, IsBigDataAboveThreeHundredNodesOrSegments)
{
    struct Case {
        int nodes, areas;
        bool big;
    };
    // The limit itself is not big, and exceeding it in either nodes or segments is enough.
    for (const Case c : {Case{300, 300, false}, Case{301, 0, true}, Case{0, 301, true}}) {
        TTestNet t;
        // One extra for slot 0; without it the 301 case would count only 300 nodes and not be big.
        t.Net.Node.resize(c.nodes + 1);
        t.Net.Area.resize(c.areas + 1);
        EXPECT_EQ(t.Net.IsBigData(), c.big) << c.nodes << " nodes, " << c.areas << " segments";
    }
}

TEST(TPipeLine, AddNodeTakesMousePositionFloorAndDefaults)
{
    TTestNet t(2);
    t.Net.activ_etag = 2;
    t.Net.MouseXY = QPoint(13, 21);
    // Snapping moves each coordinate to its step of 5 plus 2: 13 gives 10 + 2 = 12, and 21 gives
    // 20 + 2 = 22.
    t.Net.Fasten = true;
    t.Net.AddNode(ntEnter);
    ASSERT_EQ(t.Net.GetNodeSize(), 1);
    const TNode &n = t.Net.Node[1];
    EXPECT_EQ(QPoint(n.X, n.Y), QPoint(12, 22));
    EXPECT_EQ(QPoint(n.OldX, n.OldY), QPoint(12, 22));
    EXPECT_EQ(n._type, ntEnter);
    EXPECT_EQ(n.etag, 2);
    EXPECT_EQ(n.ExitIndex, -1);
    EXPECT_DOUBLE_EQ(n.Plch, 0.1);
    EXPECT_EQ(n.number, DefaultNodeNumber());
    EXPECT_TRUE(n.activ);
    // A new node has no parameter slots in use, only the placeholder.
    EXPECT_EQ(n.Params.size(), 1u);
    ASSERT_TRUE(n.Route && n.EnterSet);
    EXPECT_TRUE(t.Net.NeedSave());

    t.Net.Fasten = false;
    t.Net.AddNode(ntNode);
    EXPECT_EQ(QPoint(t.Net.Node[2].X, t.Net.Node[2].Y), QPoint(13, 21));
}

TEST(TPipeLine, SnapToGridTruncatesTowardZero)
{
    // The result is v / 5 * 5 + 2 in integer division. As -3 / 5 is 0, -3 lands on 2 like 0 and 4
    // do; -7 / 5 is -1, which gives -5 + 2 = -3. Rounding down instead would send -3 to -3 and -7
    // to -8.
    const std::pair<int, int> cases[] = {{0, 2}, {4, 2}, {5, 7}, {-3, 2}, {-7, -3}, {12, 12}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TPipeLine::SnapToGrid(QPoint(in, in)), QPoint(out, out)) << in;
}

TEST(TPipeLine, LabelsUseIndexForDefaultNameAndShowFloorCaptions)
{
    TTestNet t;
    const int a = t.Node(ntEnter, 10, 10);
    const int b = t.Node(ntNode, 50, 10);
    const int c = t.Node(ntExit, 90, 10);
    t.Net.Node[b].number = QStringLiteral("Б");
    // An emptied name is not the default one: the label stays empty and does not fall back to the
    // index, as node a's does.
    t.Net.Node[c].number = QString();
    const int s = t.Area(a, b);
    EXPECT_EQ(t.Net.GetNodeNumString(a), QStringLiteral("1"));
    EXPECT_EQ(t.Net.GetNodeNumString(b), QStringLiteral("Б"));
    EXPECT_EQ(t.Net.GetNodeNumString(c), QString());
    EXPECT_EQ(t.Net.GetAreaNumString(s), QStringLiteral("1-Б"));
    EXPECT_EQ(t.Net.GetNodeFullName(a, true), QStringLiteral("Узел 1 (Этаж № 1)"));
    EXPECT_EQ(t.Net.GetAreaFullName(s, false), QStringLiteral("Участок 1 - Б"));
    // The calculation point goes after a slash, ahead of the floor caption.
    t.Net.Area[s].CalcPoint = QStringLiteral("7");
    EXPECT_EQ(t.Net.GetAreaFullName(s, true), QStringLiteral("Участок 1 - Б / 7 (Этаж № 1)"));
}

TEST(TPipeLine, FloorCaptionWithoutFloorListFillsEmptyName)
{
    TTestNet t(2);
    // Asking for the caption has a side effect: an empty name is filled with the default and
    // stored in the record, as the second check shows.
    t.Net.EtagList[2].Name.clear();
    EXPECT_EQ(t.Net.GetEtagCaption(2), QStringLiteral("Этаж № 2"));
    EXPECT_EQ(t.Net.EtagList[2].Name, QStringLiteral("Этаж № 2"));

    TFloorList floors(true);
    auto floor = std::make_unique<TFloor>();
    floor->SetName(QStringLiteral("Подвал"));
    floors.Add(std::move(floor));
    // Once a floor list is set, the caption comes from it, with floor 1 taken from the list's
    // first item.
    t.Net.SetFloorList(&floors);
    EXPECT_EQ(t.Net.GetEtagCaption(1), QStringLiteral("Подвал"));
}

TEST(TNode, MobilityGroupNamesAndReducedMobility)
{
    TNode n;
    n.Init();
    n._type = ntEnter;
    n.MM = 5;
    EXPECT_EQ(
        n.GetMMGroupName(0),
        QStringLiteral("Дети дошкольного возраста (здания детских дошкольных образовательных учреждений)"));
    EXPECT_EQ(n.GetMMGroupName(1), QStringLiteral("Дети дошкольного возраста"));
    EXPECT_FALSE(n.IsMGN());
    n.MM = 4;
    // The argument chooses the wording: for group 5, 0 gives the long name and 1 the short one.
    // Reduced mobility depends on the node's kind too: group 4 counts on an entry, but not on the
    // plain node below.
    EXPECT_EQ(n.GetMMGroupName(1), QStringLiteral("M4"));
    EXPECT_TRUE(n.IsMGN());
    n._type = ntNode;
    EXPECT_FALSE(n.IsMGN());
    n.MM = 11; // out of the table, as after converting a group-10 node
    EXPECT_EQ(n.GetMMGroupName(0), QString());
    EXPECT_EQ(n.GetMMGroupName(2), QString());
}

TEST(TNode, SetSizeKeepsExistingSlotsAndZeroesNewOnes)
{
    TNode n;
    n.Init();
    n.SetSize(2);
    n.Params[2].tob = 4.5;
    n.ParamFlags[2] = 3;
    // Growing must keep what slots 1 and 2 hold and zero the added ones. A size of 4 means five
    // slots, since slot 0 is extra.
    n.SetSize(4);
    EXPECT_EQ(n.Size, 4);
    ASSERT_EQ(n.Params.size(), 5u);
    ASSERT_EQ(n.ParamFlags.size(), 5u);
    EXPECT_DOUBLE_EQ(n.Params[2].tob, 4.5);
    EXPECT_EQ(n.ParamFlags[2], 3);
    EXPECT_DOUBLE_EQ(n.Params[4].tob, 0);
    // Shrinking cuts the arrays as well, leaving slots 0 and 1.
    n.SetSize(1);
    EXPECT_EQ(n.Params.size(), 2u);
}

TEST(TArea, KindNames)
{
    const QString names[] = {QString(),
                             QStringLiteral("Горизонтальный путь"),
                             QStringLiteral("Лестница вниз"),
                             QStringLiteral("Лестница вверх"),
                             QStringLiteral("Дверной проем"),
                             QStringLiteral("Пандус вниз"),
                             QStringLiteral("Пандус вверх"),
                             QString()};
    // Kinds 1 to 6 have names; 0 and 7, just outside them, must give an empty string.
    for (int k = 0; k <= 7; ++k)
        EXPECT_EQ(TArea::AreaTypeName(k), names[k]) << k;
}

TEST(TPipeLine, ConvertMMGroupRaisesOnlyEntryNodesOfAGroup)
{
    TTestNet t;
    const int e0 = t.Node(ntEnter, 0, 0);
    const int e3 = t.Node(ntEnter, 10, 0);
    const int x = t.Node(ntExit, 20, 0);
    t.Net.Node[e3].MM = 3;
    // An exit carrying a group must be left alone, since only entries are converted.
    t.Net.Node[x].MM = 2;
    EXPECT_TRUE(t.Net.ConvertMMGroup());
    EXPECT_EQ(t.Net.Node[e0].MM, 0);
    EXPECT_EQ(t.Net.Node[e3].MM, 4);
    EXPECT_EQ(t.Net.Node[x].MM, 2);
    // With both entries in group 0 there is nothing to raise, so the result is false even though
    // the exit still holds group 2.
    t.Net.Node[e3].MM = 0;
    EXPECT_FALSE(t.Net.ConvertMMGroup());
}

TEST(TPipeLine, AssignCopiesNetworkFloorsAndCalcPoints)
{
    TTestNet src(2);
    const int a = src.Node(ntEnter, 10, 10, 1, 25);
    const int b = src.Node(ntExit, 40, 10, 2);
    const int s = src.Area(a, b, atStairDown, 12.5, 1.2);
    src.Net.Area[s].CalcPoint = QStringLiteral("3");
    src.Net.Area[s].IsWidthChecked = true;
    src.Net.Node[a].MM = 2;
    src.Net.Node[a].SetSize(3);
    src.Net.EtagList[2].Name = QStringLiteral("Второй");
    src.Net.btOffsets[2] = QPoint(5, 6);
    src.Net.RotationList[2] = 1.5f;
    src.Net.activ_etag = 2;

    TTestNet dst;
    // Three nodes against the source's two, so the size check below fails if Assign appends or
    // leaves a surplus record.
    dst.Node(ntNode, 1, 1);
    dst.Node(ntNode, 2, 2);
    dst.Node(ntNode, 3, 3);
    dst.Net.Assign(&src.Net);
    ASSERT_EQ(dst.Net.GetNodeSize(), 2);
    ASSERT_EQ(dst.Net.GetAreaSize(), 1);
    EXPECT_EQ(dst.Net.etag_num, 2);
    EXPECT_EQ(dst.Net.activ_etag, 2);
    EXPECT_EQ(dst.Net.Node[a].H, 25);
    EXPECT_EQ(dst.Net.Node[a].MM, 2);
    EXPECT_EQ(dst.Net.Node[a].Size, 3);
    EXPECT_EQ(dst.Net.Node[a].Params.size(), 4u);
    EXPECT_EQ(dst.Net.Node[b].etag, 2);
    EXPECT_EQ(dst.Net.Node[b].X, 40);
    const TArea &copy = dst.Net.Area[s];
    EXPECT_EQ(copy.Top1, a);
    EXPECT_EQ(copy.Top2, b);
    EXPECT_EQ(copy._type, atStairDown);
    EXPECT_DOUBLE_EQ(copy.l, 12.5);
    EXPECT_DOUBLE_EQ(copy.Sh, 1.2);
    EXPECT_TRUE(copy.IsWidthChecked);
    // Copying a whole network keeps the calculation point, whereas copying a single segment record
    // leaves it out.
    EXPECT_EQ(copy.CalcPoint, QStringLiteral("3"));
    EXPECT_EQ(dst.Net.EtagList[2].Name, QStringLiteral("Второй"));
    EXPECT_EQ(dst.Net.btOffsets[2], QPoint(5, 6));
    EXPECT_FLOAT_EQ(dst.Net.RotationList[2], 1.5f);

    // The copy is independent of its source.
    src.Net.Node[a].H = 1;
    EXPECT_EQ(dst.Net.Node[a].H, 25);
}

TEST(TPipeLine, AssignRefusesAnotherKindOfObject)
{
    TTestNet t;
    TFloor floor;
    // Another kind of object passes the compiler, so the mismatch is caught only at run time, by
    // the exception.
    EXPECT_THROW(t.Net.Assign(&floor), EQvAssertion);
}

TEST(TPipeLine, CopiesOfRecordsLeaveTheCalcPoint)
{
    TTestNet t;
    const int a = t.Node(ntEnter, 0, 0);
    const int b = t.Node(ntExit, 10, 0);
    TArea src;
    src.Top1 = a;
    src.Top2 = b;
    src._type = atDoorway;
    src.l = 2;
    src.Sh = 0.9;
    src.CalcPoint = QStringLiteral("X");
    // CopyAreaFrom overwrites an existing slot, so one is appended first. Its end nodes 1-1 and
    // horizontal kind differ from the source, which makes the copied values visible.
    t.Net.AddArea(1, 1, atHorizontal);
    t.Net.CopyAreaFrom(src, t.Net.GetAreaSize());
    EXPECT_EQ(t.Net.Area[1].Top1, a);
    EXPECT_EQ(t.Net.Area[1]._type, atDoorway);
    EXPECT_TRUE(t.Net.Area[1].CalcPoint.isEmpty());

    TNode node = t.Net.Node[b];
    node.X = 77;
    node.number = QStringLiteral("N");
    t.Net.AddNode(ntEnter);
    t.Net.CopyNodeFrom(node, t.Net.GetNodeSize());
    EXPECT_EQ(t.Net.Node[3]._type, ntExit);
    EXPECT_EQ(t.Net.Node[3].X, 77);
    EXPECT_EQ(t.Net.Node[3].number, QStringLiteral("N"));
}

TEST(TPipeLine, ClearEmptiesRecordsAndReportButKeepsFloors)
{
    TTestNet t(3);
    t.Node(ntEnter, 0, 0);
    t.Node(ntExit, 10, 0);
    t.Area(1, 2);
    t.Net.Report.push_back(std::make_unique<TReport>());
    // The first push only fills the unused row 0; this is the first row that lookups read.
    t.Net.Report.push_back(std::make_unique<TReport>());
    t.Net.ResultInfo()->Setup();
    t.Net._New = 4;
    t.Net.Clear();
    EXPECT_TRUE(t.Net.IsEmpty());
    EXPECT_EQ(t.Net.GetAreaSize(), 0);
    EXPECT_EQ(t.Net.GetReportSize(), 0);
    EXPECT_TRUE(t.Net.ResultInfo()->IsEmpty());
    EXPECT_EQ(t.Net._New, 0);
    EXPECT_EQ(t.Net.etag_num, 3);
}

TEST(TYvResultInfo, AssignToCopiesOptionAndTotalTime)
{
    TYvResultInfo a;
    a.Setup();
    // The option is true in a new network, so false shows that the value really was copied.
    a.raz_vr = false;
    a.TotalEvacTimeMinutes = 3.25;
    TYvResultInfo b;
    a.AssignTo(&b);
    EXPECT_FALSE(b.raz_vr);
    EXPECT_DOUBLE_EQ(b.TotalEvacTimeMinutes, 3.25);
    EXPECT_TRUE(b.SameAs(a));
}

TEST(TReport, SetSizeSizesFlowArrays)
{
    TReport r;
    // Three flows take four slots, with slot 0 unused as in the other records.
    r.setSize(3);
    EXPECT_EQ(r.sizeinnnode(), 3);
    EXPECT_EQ(r.PotIn.size(), 4);
    EXPECT_EQ(r.qIn.size(), 4);
    EXPECT_EQ(r.ShIn.size(), 4);
}

// ---- Floors ----

TEST(TPipeLine, AddEtagNamesNewFloorsAndStopsAtTheLimit)
{
    // Starts without floors, so the two calls below create floors 1 and 2.
    TTestNet t(0);
    t.Net.AddEtag();
    t.Net.AddEtag();
    EXPECT_EQ(t.Net.etag_num, 2);
    EXPECT_EQ(t.Net.EtagList[2].Number, 2);
    EXPECT_EQ(t.Net.EtagList[2].Name, QStringLiteral("Этаж № 2"));
    // Goes well past the limit; the surplus calls are ignored and the count stays at MaxEtag.
    for (int i = 0; i < 300; ++i)
        t.Net.AddEtag();
    EXPECT_EQ(t.Net.etag_num, TPipeLine::MaxEtag);
}

TEST(TPipeLine, MoveEtagDownRotatesFloorTablesAndRenumbers)
{
    TTestNet t(3);
    // Name and rotation both carry the floor's old number, so a table that was not moved along
    // with the others shows up.
    for (int f = 1; f <= 3; ++f) {
        t.Net.EtagList[f].Name = QStringLiteral("F%1").arg(f);
        t.Net.RotationList[f] = float(f);
    }
    const int n1 = t.Node(ntNode, 0, 0, 1);
    const int n2 = t.Node(ntNode, 0, 0, 2);
    const int n3 = t.Node(ntNode, 0, 0, 3);
    const int n3b = t.Node(ntNode, 5, 0, 3);
    t.Area(n3, n3b);
    t.Net.Area[1].etag = 3;
    // The move is a rotation, not a swap: floor 3 becomes 1, while 1 becomes 2 and 2 becomes 3.
    // Nodes and segments on those floors are renumbered the same way.
    ASSERT_TRUE(t.Net.MoveEtag(3, 1, false));
    EXPECT_EQ(t.Net.EtagList[1].Name, QStringLiteral("F3"));
    EXPECT_EQ(t.Net.EtagList[2].Name, QStringLiteral("F1"));
    EXPECT_EQ(t.Net.EtagList[3].Name, QStringLiteral("F2"));
    EXPECT_FLOAT_EQ(t.Net.RotationList[1], 3.f);
    EXPECT_EQ(t.Net.Node[n1].etag, 2);
    EXPECT_EQ(t.Net.Node[n2].etag, 3);
    EXPECT_EQ(t.Net.Node[n3].etag, 1);
    EXPECT_EQ(t.Net.Area[1].etag, 1);
    EXPECT_TRUE(t.Net.NeedSave());

    // A move onto itself, or from or to a number outside the three floors, is refused.
    EXPECT_FALSE(t.Net.MoveEtag(2, 2, false));
    EXPECT_FALSE(t.Net.MoveEtag(0, 1, false));
    EXPECT_FALSE(t.Net.MoveEtag(1, 4, true));
}

TEST(TPipeLine, MoveEtagBlockingSegments)
{
    // A stair from floor 1 to floor 2 blocks moving either of its floors or a floor between them;
    // with the check only nothing changes.
    TTestNet t(3);
    const int a = t.Node(ntNode, 0, 0, 1);
    const int b = t.Node(ntNode, 0, 0, 2);
    t.Node(ntNode, 0, 0, 3);
    t.Area(a, b, atStairUp);
    struct Case {
        int from, to;
        bool free;
    };
    // The stair blocks a move that would leave its ends on floors that are not neighbours. Moving
    // 1 to 3 puts them on 3 and 1, and moving 3 to 2 puts them on 1 and 3. Moving 3 to 1 only
    // shifts the stair to floors 2 and 3, so it is free.
    for (const Case c : {Case{1, 3, false}, Case{2, 3, false}, Case{3, 2, false}, Case{3, 1, true}}) {
        EXPECT_EQ(t.Net.MoveEtag(c.from, c.to, true), c.free) << c.from << "->" << c.to;
        EXPECT_EQ(t.Net.GetAreaSize(), 1);
    }
    // Moving floor 3 between the stair's floors would split it: the move goes ahead without it.
    EXPECT_TRUE(t.Net.MoveEtag(3, 2, false));
    // The check-only call refused this same move, but the real one succeeds and drops the stair. A
    // caller that wants to keep such segments must ask with the check first.
    EXPECT_EQ(t.Net.GetAreaSize(), 0);
    EXPECT_EQ(t.Net.Node[a].etag, 1);
    EXPECT_EQ(t.Net.Node[b].etag, 3);
}

TEST(TPipeLine, DeleteEtagRemovesItsNodesAndSegmentsEndingThere)
{
    TTestNet t(3);
    t.Net.EtagList[3].Name = QStringLiteral("Верх");
    const int a = t.Node(ntEnter, 0, 0, 1, 5);
    const int b = t.Node(ntNode, 10, 0, 2);
    const int c = t.Node(ntExit, 20, 0, 3);
    const int d = t.Node(ntNode, 30, 0, 1);
    t.Area(a, d); // floor 1 only
    t.Area(d, b); // drawn on floor 1, ends on floor 2
    t.Area(b, c); // floor 2 to 3
    t.Net.Area[3].etag = 2;
    int deletions = 0;
    // Counts deletion notices alone. Three are expected: node b and the two segments that end at
    // it.
    t.Net.OnObjectChange = [&](TChangeType ct, TTDItemType, TClonableObject *) {
        deletions += ct == ct_Delete;
    };
    t.Net.DeleteEtag(2);
    EXPECT_EQ(t.Net.etag_num, 2);
    ASSERT_EQ(t.Net.GetNodeSize(), 3);
    ASSERT_EQ(t.Net.GetAreaSize(), 1);
    EXPECT_EQ(t.Net.Area[1].Top1, a);
    // Removing node 2 shifts c from 3 to 2 and d from 4 to 3, so the surviving segment's end must
    // be rewritten to still point at d.
    EXPECT_EQ(t.Net.Area[1].Top2, 3); // d moved down from 4
    EXPECT_EQ(t.Net.Node[2].etag, 2); // c, formerly on floor 3
    EXPECT_EQ(t.Net.EtagList[2].Name, QStringLiteral("Верх"));
    // The records after the removed floor move down one, and the slot this frees at the end is
    // blanked, not left as a second copy of the top floor.
    EXPECT_EQ(t.Net.EtagList[3].Number, 0);
    EXPECT_TRUE(t.Net.EtagList[3].Name.isEmpty());
    EXPECT_EQ(deletions, 3);
    (void)c;
}
