// The network of a model variant: floors, whole-floor moves, removal of stray nodes, and the
// copy buffer carried through the clipboard text.
#include "PipeLineTestUtils.h"
#include "base/u_ModelTypes.h"
#include "plan/u_YV_Hollant.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Sets is declared before Net because Net receives its address at construction; members are
// destroyed in reverse order, so Sets also outlives Net. Records in Net are numbered from 1, with
// slot 0 kept as a placeholder, so the counts returned by Node() and Area() are also the indexes
// of the record just added.
struct THollantNet {
    TYV_DrawingSets Sets;
    THollant Net{&Sets, nullptr};

    explicit THollantNet(int AFloors = 2)
    {
        for (int i = 0; i < AFloors; ++i)
            Net.AddEtag();
        // The active floor decides where AddNode puts a node, so it is fixed at floor 1 once the
        // floors exist.
        Net.activ_etag = 1;
        Net.Fasten = false;
    }
    // AddNode takes its position from MouseXY and its floor from activ_etag, so both are set up
    // first. The floor is put back afterwards but MouseXY is not: a test that depends on the mouse
    // position has to set it after its last call of Node().
    int Node(quint8 AKind, int AX, int AY, quint8 AEtag = 1)
    {
        const quint8 saved = Net.activ_etag;
        Net.activ_etag = AEtag;
        Net.MouseXY = QPoint(AX, AY);
        Net.AddNode(AKind);
        Net.activ_etag = saved;
        // HaveSelected() also counts active records, so a flag left on here would make a fresh
        // network look as if it had a selection.
        Net.Node.back().activ = false;
        return Net.GetNodeSize();
    }
    // ATop1 and ATop2 are node indexes as returned by Node(). AddArea takes only the ends and the
    // direction, so length and width are written into the new record afterwards.
    int Area(int ATop1, int ATop2, double AL = 0, double ASh = 0)
    {
        Net.AddArea(ATop1, ATop2, atHorizontal);
        Net.Area.back().activ = false;
        Net.Area.back().l = AL;
        Net.Area.back().Sh = ASh;
        return Net.GetAreaSize();
    }
};

} // namespace

// SetActiveFloor(1) makes ActiveFloor() return 2, so feeding the result of the getter back into
// the setter would move one floor up. A negative index ends at floor 1; squeezing -5 + 1 into a
// quint8 would have given 252.
TEST(THollant, ActiveFloorReadsOneBasedAndWritesZeroBased)
{
    THollantNet t;
    EXPECT_FALSE(t.Net.Visible());
    t.Net.SetActiveFloor(0);
    EXPECT_EQ(t.Net.ActiveFloor(), 1);
    t.Net.SetActiveFloor(1);
    EXPECT_EQ(t.Net.ActiveFloor(), 2);
    t.Net.SetActiveFloor(-5); // never wraps to floor 0 or 255
    EXPECT_EQ(t.Net.ActiveFloor(), 1);
}

TEST(THollant, DeleteIncorrectNodesTakesSegmentsAlongSilentlyAndRestoresTheHandler)
{
    THollantNet t;
    const int a = t.Node(ntEnter, 10, 10);
    const int b = t.Node(ntNode, -5, 10);
    // QRect::bottom() is the last row still inside the rectangle, so bottom() + 1 is the first one
    // outside.
    const int c = t.Node(ntExit, 50, GetMaxBitmapRect().bottom() + 1);
    const int d = t.Node(ntExit, 60, 60);
    t.Area(a, b);
    t.Area(a, d);
    t.Area(c, d);
    int events = 0;
    // The handler is installed after the network is built, so that the counter sees only the
    // deletions.
    t.Net.OnObjectChange = [&](TChangeType, TTDItemType, TClonableObject *) { ++events; };
    t.Net.DeleteIncorrectNodes();
    EXPECT_EQ(events, 0);
    ASSERT_EQ(t.Net.GetNodeSize(), 2);
    // Segments a-b and c-d lose an end and go with it; only a-d is left. Node d moves from index 4
    // to 2, so the ends of the surviving segment must be renumbered from 1 and 4 to 1 and 2.
    ASSERT_EQ(t.Net.GetAreaSize(), 1);
    EXPECT_EQ(t.Net.Area[1].Top1, 1);
    EXPECT_EQ(t.Net.Area[1].Top2, 2);
    ASSERT_TRUE(t.Net.OnObjectChange);
    // An ordinary deletion has to reach the handler again, which shows that it was only silenced
    // during the cleanup and still works.
    t.Net.DeleteNode(1);
    EXPECT_GT(events, 0);
}

TEST(THollant, HaveSelectedSeesSelectedOrActiveRecords)
{
    THollantNet t;
    const int a = t.Node(ntEnter, 10, 10);
    EXPECT_FALSE(t.Net.HaveSelected());
    t.Net.Node[a].activ = true;
    EXPECT_TRUE(t.Net.HaveSelected());
    // The root tag is compared without regard to case, while another root name is refused.
    EXPECT_TRUE(THollant::IsClipboardText(QStringLiteral("<selectedpipelineclipboardcopy/>")));
    EXPECT_FALSE(THollant::IsClipboardText(QStringLiteral("<SelectedXQClipboardCopy/>")));
}

TEST(THollantClipboard, CopyingASegmentTakesItsEndsAndRoundTripsThroughTheText)
{
    THollantNet t;
    const int a = t.Node(ntEnter, 100, 100);
    const int b = t.Node(ntExit, 200, 150);
    t.Node(ntNode, 300, 300);
    const int s = t.Area(a, b, 12.5, 1.2);
    t.Net.Node[a].H = 17;
    t.Net.Node[a].MM = 2;
    t.Net.Node[a].Plch = 0.125;
    // Only the segment is marked. CopySelect must select both of its ends itself, because a
    // segment cannot be pasted without its nodes; the third node belongs to no selected segment
    // and stays out.
    t.Net.Area[s].select = true;
    t.Net.MouseXY = QPoint(7, 8);

    t.Net.CopySelect();
    EXPECT_TRUE(t.Net.Node[a].select);
    EXPECT_TRUE(t.Net.Node[b].select);
    // Two nodes and one segment, each list with its placeholder at index 0.
    ASSERT_EQ(t.Net.NodeCopy.size(), 3u);
    ASSERT_EQ(t.Net.AreaCopy.size(), 2u);
    // Copied segments refer to their ends by Id and not by index, since indexes in the source
    // network mean nothing in the network that receives them.
    EXPECT_EQ(t.Net.AreaCopy[1].Top1Id, t.Net.NodeCopy[1].Id);
    EXPECT_EQ(t.Net.AreaCopy[1].Top2Id, t.Net.NodeCopy[2].Id);

    const QString text = t.Net.BufferToText();
    EXPECT_TRUE(THollant::IsClipboardText(text));
    // The written count includes the placeholder record, hence 2 for a single segment.
    EXPECT_TRUE(text.contains(QStringLiteral("<AreaList Count=\"2\">")));

    THollantNet other;
    other.Net.BufferFromText(text);
    ASSERT_EQ(other.Net.NodeCopy.size(), 3u);
    ASSERT_EQ(other.Net.AreaCopy.size(), 2u);
    ASSERT_EQ(other.Net.MarkCopy.size(), 2);
    // The mouse position at the moment of copying travels in the text along with the records.
    EXPECT_EQ(other.Net.CopyPos, QPoint(7, 8));
    const TNode &n = other.Net.NodeCopy[1];
    EXPECT_EQ(n._type, ntEnter);
    EXPECT_EQ(n.H, 17);
    EXPECT_EQ(n.MM, 2);
    EXPECT_DOUBLE_EQ(n.Plch, 0.125);
    EXPECT_EQ(QPoint(n.X, n.Y), QPoint(100, 100));
    // numinarray holds the index the node had in the source network, not its place in the buffer.
    EXPECT_EQ(n.numinarray, a);
    const TArea &ar = other.Net.AreaCopy[1];
    EXPECT_DOUBLE_EQ(ar.l, 12.5);
    EXPECT_DOUBLE_EQ(ar.Sh, 1.2);
    EXPECT_EQ(ar.Top1Id, n.Id);
    // Writing the buffer just read must give the very same text, so a field that is written but
    // not read back shows up here even without a check of its own.
    EXPECT_EQ(other.Net.BufferToText(), text);

    // Paste onto floor 2 at the mouse: unnamed, selected, unconfirmed, linked among themselves.
    other.Net.activ_etag = 2;
    other.Net.MouseXY = QPoint(10, 20);
    other.Net.PasteSelect();
    ASSERT_EQ(other.Net.GetNodeSize(), 2);
    ASSERT_EQ(other.Net.GetAreaSize(), 1);
    EXPECT_EQ(QPoint(other.Net.Node[1].X, other.Net.Node[1].Y), QPoint(10, 20));
    // The top left corner of the group goes to the mouse: (100, 100) becomes (10, 20), a shift of
    // (-90, -80), and the same shift takes (200, 150) to (110, 70).
    EXPECT_EQ(QPoint(other.Net.Node[2].X, other.Net.Node[2].Y), QPoint(110, 70));
    EXPECT_EQ(other.Net.Node[1].number, DefaultNodeNumber());
    EXPECT_EQ(other.Net.Node[1].etag, 2);
    EXPECT_TRUE(other.Net.Node[1].select);
    EXPECT_EQ(other.Net.Area[1].Top1, 1);
    EXPECT_EQ(other.Net.Area[1].Top2, 2);
    EXPECT_TRUE(other.Net.Area[1].select);
    EXPECT_FALSE(other.Net.Area[1].IsWidthChecked);
    EXPECT_FALSE(other.Net.Area[1].HasCalcPoint());
    // The pasted segment brings exactly one mark with it, so marks and segments stay in step.
    EXPECT_EQ(other.Net.MarkArea->Count(), 1);
    // The buffer is spent.
    other.Net.PasteSelect();
    EXPECT_EQ(other.Net.GetNodeSize(), 2);
}

// The group is moved as a whole, never squeezed: the nodes are 100 apart before and after,
// whichever edge stops them. With the mouse at right - 10 the second node would land at right +
// 90, so the group is pushed back by 90.
TEST(THollantClipboard, PasteKeepsTheGroupInsideThePlanArea)
{
    const int right = GetMaxBitmapRect().right();
    struct TCase {
        QPoint Mouse;
        int ExpectLeft;
    } cases[] = {
        {QPoint(-40, 50), 0},                  // left of the plan: left edge at 0
        {QPoint(right - 10, 50), right - 100}, // near the right edge: right edge on it
        {QPoint(30, 50), 30},
    };
    for (const TCase &c : cases) {
        THollantNet t;
        const int a = t.Node(ntEnter, 100, 100);
        const int b = t.Node(ntExit, 200, 100);
        t.Area(a, b);
        t.Net.Area[1].select = true;
        t.Net.CopySelect();
        t.Net.MouseXY = c.Mouse;
        t.Net.PasteSelect();
        // The paste goes into the network the copy came from, so the originals keep indexes 1 and
        // 2 and the pasted nodes follow as 3 and 4.
        ASSERT_EQ(t.Net.GetNodeSize(), 4);
        EXPECT_EQ(t.Net.Node[3].X, c.ExpectLeft) << c.Mouse.x();
        EXPECT_EQ(t.Net.Node[4].X - t.Net.Node[3].X, 100);
        EXPECT_EQ(t.Net.Node[3].Y, 50);
    }
}

TEST(THollantClipboard, ForeignOrDamagedTextsPasteNothingWrong)
{
    THollantNet t;
    t.Net.BufferFromText(QStringLiteral("<SelectedXQClipboardCopy><NodeList/></SelectedXQClipboardCopy>"));
    // Whether the buffer is left empty or holds just the placeholder is open; what counts is that
    // no node was read.
    EXPECT_LE(t.Net.NodeCopy.size(), 1u);
    t.Net.PasteSelect();
    EXPECT_EQ(t.Net.GetNodeSize(), 0);

    // One segment names a node that is not in the text, one has an impossible kind, a node has
    // an impossible kind and a huge slot count: only the sound parts arrive.
    const QString text = QStringLiteral(
        "<SelectedPipeLineClipboardCopy>"
        "<AreaList><TArea><Top1Id>A</Top1Id><Top2Id>B</Top2Id><_type>1</_type><l>2,5</l></TArea>"
        "<TArea><Top1Id>A</Top1Id><Top2Id>Z</Top2Id><_type>1</_type></TArea>"
        "<TArea><Top1Id>A</Top1Id><Top2Id>B</Top2Id><_type>9</_type></TArea></AreaList>"
        "<NodeList><TNode><_type>1</_type><X>5</X><Y>5</Y><Id>A</Id><Size>1e12</Size></TNode>"
        "<TNode><_type>3</_type><X>9</X><Y>5</Y><Id>B</Id></TNode>"
        "<TNode><_type>7</_type><X>1</X><Y>1</Y><Id>C</Id></TNode></NodeList>"
        "</SelectedPipeLineClipboardCopy>");
    t.Net.BufferFromText(text);
    ASSERT_EQ(t.Net.NodeCopy.size(), 3u);
    // The requested count of 1e12 would not fit a 32-bit integer; it is limited to the maximum,
    // and the node itself is kept.
    EXPECT_EQ(t.Net.NodeCopy[1].Size, THollant::MaxNodeSize);
    // Two of the three segments reach the buffer behind the placeholder. A further one drops out
    // at the paste, so a buffered segment is not yet sure to have both ends.
    ASSERT_EQ(t.Net.AreaCopy.size(), 3u);
    t.Net.MouseXY = QPoint(0, 0);
    t.Net.PasteSelect();
    EXPECT_EQ(t.Net.GetNodeSize(), 2);
    ASSERT_EQ(t.Net.GetAreaSize(), 1);
    EXPECT_EQ(t.Net.Area[1].Top1, 1);
    EXPECT_EQ(t.Net.Area[1].Top2, 2);
    // The text holds 2,5: a decimal comma is accepted as well as a point.
    EXPECT_DOUBLE_EQ(t.Net.Area[1].l, 2.5);
}

namespace {

// A clipboard text of nodes (id, x, y, slot count) and segments (two node ids, mark x and y).
struct TClipNode {
    const char *Id;
    qint64 X, Y;
    int Size;
};
struct TClipArea {
    const char *Top1Id, *Top2Id;
    qint64 MarkX, MarkY;
};

// Marks carry no Id of their own and are written from the same list as the segments, so the two go
// together by order. Ids are inserted without XML escaping and must not contain markup characters.
// Segments come before the nodes they name, so their ends cannot be matched while reading from top
// to bottom.
QString ClipText(const QList<TClipNode> &ANodes, const QList<TClipArea> &AAreas)
{
    QString text = QStringLiteral("<SelectedPipeLineClipboardCopy><AreaList>");
    for (const TClipArea &a : AAreas)
        text += QStringLiteral("<TArea><Top1Id>%1</Top1Id><Top2Id>%2</Top2Id><l>3</l><Sh>1</Sh>"
                               "<_type>1</_type></TArea>")
                    .arg(QLatin1String(a.Top1Id), QLatin1String(a.Top2Id));
    text += QStringLiteral("</AreaList><MarkAreaList>");
    for (const TClipArea &a : AAreas)
        text += QStringLiteral("<TMarkArea><X>%1</X><Y>%2</Y></TMarkArea>").arg(a.MarkX).arg(a.MarkY);
    text += QStringLiteral("</MarkAreaList><NodeList>");
    for (const TClipNode &n : ANodes)
        text += QStringLiteral("<TNode><_type>3</_type><Size>%1</Size><X>%2</X><Y>%3</Y><Id>%4</Id></TNode>")
                    .arg(n.Size)
                    .arg(n.X)
                    .arg(n.Y)
                    .arg(QLatin1String(n.Id));
    return text + QStringLiteral("</NodeList></SelectedPipeLineClipboardCopy>");
}

// The limits are kept as qint64 so that sums such as IntMin + 1 are computed wide; fields of 32
// bits take them through a cast.
constexpr qint64 IntMin = std::numeric_limits<qint32>::min();
constexpr qint64 IntMax = std::numeric_limits<qint32>::max();

} // namespace

// A node at x = -2147483648 made the paste shift by 2^31, which overflowed. Nodes outside the
// plan area are no longer read, and the shift is taken wide.
TEST(THollantClipboard, NodesOutsideThePlanAreaAreDroppedAndMarksFallBackInside)
{
    const QRect plan = GetMaxBitmapRect();
    const QString text =
        ClipText({{"A", IntMin, 5, 0},
                  {"B", 9, 5, 0},
                  {"C", IntMax, IntMax, 0},
                  {"D", 20, 5, 0},
                  {"E", 5, plan.bottom() + 1, 0}},
                 {{"A", "B", 40, 40}, {"B", "D", IntMax, 5}, {"D", "B", IntMin + 1, IntMin}});
    THollantNet t;
    t.Net.BufferFromText(text);
    // A and C lie far outside and E is one row below the plan, which leaves B and D behind the
    // placeholder.
    ASSERT_EQ(t.Net.NodeCopy.size(), 3u);
    EXPECT_EQ(t.Net.NodeCopy[1].Id, QStringLiteral("B"));
    EXPECT_EQ(t.Net.NodeCopy[2].Id, QStringLiteral("D"));
    t.Net.MouseXY = QPoint(100, 100);
    t.Net.PasteSelect();
    ASSERT_EQ(t.Net.GetNodeSize(), 2);
    EXPECT_EQ(QPoint(t.Net.Node[1].X, t.Net.Node[1].Y), QPoint(100, 100));
    // The dropped nodes must not count towards the corner of the group. It is (9, 5) from B alone,
    // so the shift is (91, 95) and D goes from x = 20 to 111.
    EXPECT_EQ(QPoint(t.Net.Node[2].X, t.Net.Node[2].Y), QPoint(111, 100));
    // The segment to the dropped node stays out; the marks that would leave the plan area go
    // back to their default places.
    ASSERT_EQ(t.Net.GetAreaSize(), 2);
    for (int i = 1; i <= 2; ++i) {
        // A mark is looked up by its network and the number of its segment, so it must exist even
        // when it has no stored position.
        const TMarkArea *mark = t.Net.MarkArea->GetItem(&t.Net, i);
        ASSERT_NE(mark, nullptr);
        // IsFill() is false when no position is stored, which lets the mark follow its default
        // place.
        EXPECT_FALSE(mark->IsFill()) << i;
    }
}

// A buffer that did not come through the text (a copy of a network read from an old file) may
// hold any position: the pasted nodes still land inside the plan area.
TEST(THollantClipboard, PasteOfExtremePositionsStaysInsideThePlanArea)
{
    const QRect plan = GetMaxBitmapRect();
    const struct {
        qint32 X1, Y1, X2, Y2;
        QPoint Mouse;
    } cases[] = {
        {qint32(IntMin), 5, 9, 5, QPoint(100, 100)},
        {qint32(IntMin), qint32(IntMin), qint32(IntMax), qint32(IntMax), QPoint(100, 100)},
        {qint32(IntMax), 0, qint32(IntMax), 0, QPoint(-1, -1)},
        {0, qint32(IntMax), 10, 10, QPoint(IntMax, IntMax)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.X1 << "," << c.Y1 << " " << c.X2 << "," << c.Y2);
        THollantNet t;
        // The nodes are created at ordinary places and moved afterwards by writing the fields, so
        // the extreme values reach the copy without passing through AddNode.
        const int a = t.Node(ntEnter, 10, 10);
        const int b = t.Node(ntExit, 50, 10);
        t.Area(a, b);
        t.Net.Node[a].X = c.X1;
        t.Net.Node[a].Y = c.Y1;
        t.Net.Node[b].X = c.X2;
        t.Net.Node[b].Y = c.Y2;
        t.Net.Area[1].select = true;
        t.Net.CopySelect();
        t.Net.MouseXY = c.Mouse;
        t.Net.PasteSelect();
        ASSERT_EQ(t.Net.GetNodeSize(), 4);
        // Only the pasted nodes are checked. In the second case the nodes are 2^32 - 1 apart,
        // wider than the plan, so the distance between them cannot be kept and each node has to be
        // brought inside separately.
        for (int i = 3; i <= 4; ++i)
            EXPECT_TRUE(plan.contains(QPoint(t.Net.Node[i].X, t.Net.Node[i].Y))) << i;
    }
}

// Every node of a 2 KB text asked for 100,000 flow slots, and reading and pasting allocated them
// all (some 400 MB for 40 nodes). Only the counts travel now; the records come with a calculation.
TEST(THollantClipboard, SlotCountsTravelWithoutFlowRecords)
{
    QList<TClipNode> nodes;
    QList<TClipArea> areas;
    // TClipNode and TClipArea store only the pointer, so the ids are literals and not strings
    // built inside the loop, which would be gone by the time ClipText reads them.
    static const char *const ids[] = {"n0",  "n1",  "n2",  "n3",  "n4",  "n5",  "n6",  "n7",  "n8",  "n9",
                                      "n10", "n11", "n12", "n13", "n14", "n15", "n16", "n17", "n18", "n19",
                                      "n20", "n21", "n22", "n23", "n24", "n25", "n26", "n27", "n28", "n29",
                                      "n30", "n31", "n32", "n33", "n34", "n35", "n36", "n37", "n38", "n39"};
    for (int i = 0; i < 40; ++i) {
        // The nodes run from x = 10 to x = 400 in one row. They must stay inside the plan area, or
        // reading would drop them and the counts below would not hold.
        nodes.append({ids[i], 10 + 10 * i, 10, 100000});
        if (i > 0)
            areas.append({ids[i - 1], ids[i], IntMin, 0});
    }
    THollantNet t;
    t.Net.BufferFromText(ClipText(nodes, areas));
    ASSERT_EQ(t.Net.NodeCopy.size(), 41u);
    for (size_t k = 1; k < t.Net.NodeCopy.size(); ++k) {
        EXPECT_EQ(t.Net.NodeCopy[k].Size, 100000);
        EXPECT_LE(t.Net.NodeCopy[k].Params.size(), 1u);
    }
    t.Net.MouseXY = QPoint(0, 0);
    t.Net.PasteSelect();
    ASSERT_EQ(t.Net.GetNodeSize(), 40);
    ASSERT_EQ(t.Net.GetAreaSize(), 39);
    for (int i = 1; i <= 40; ++i) {
        EXPECT_EQ(t.Net.Node[i].Size, 100000);
        // Size is the number of slots asked for, FlowCount() the number of records present. With
        // 100000 against 0, a loop over Params has to be bounded by FlowCount(), as Params holds
        // nothing but its entry 0.
        EXPECT_EQ(t.Net.Node[i].FlowCount(), 0);
        EXPECT_EQ(t.Net.Node[i].Params.size(), 1u);
        EXPECT_EQ(t.Net.Node[i].ParamFlags.size(), 1u);
    }
    // Copied again, the count is written as it came.
    t.Net.Area[1].select = true;
    t.Net.CopySelect();
    // The text must carry the requested count; writing the number of records held would lose it on
    // the second copy.
    EXPECT_TRUE(t.Net.BufferToText().contains(QStringLiteral("<Size>100000</Size>")));
}
