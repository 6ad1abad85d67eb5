/*
 * Checks plan segments and the nodes at their ends: how links are made and dropped, who frees a
 * node, what enumeration shows, what copying carries over, and hit tests and label text. Most
 * tests build a small network, change an end or a deleted state, and then read the effect from the
 * other side, through the node's segment list or the enumeration of the segment list. Nodes in a
 * list belong to that list, while an unlisted node lives only as long as a segment holds it. Tests
 * share no network, but the text measurer is set globally and has to be withdrawn again.
 */
#include "PlanTestUtils.h"
#include "plan/u_YVClasses.h"

#include <gtest/gtest.h>

namespace {

// Reports its destruction, so that the tests see which unlisted nodes went away.
class TWatchedNode : public TYVNode {
public:
    // The flag is written from the destructor, so the bool must outlive the node.
    explicit TWatchedNode(bool *AGone) : FGone(AGone) {}
    ~TWatchedNode() override { *FGone = true; }

private:
    bool *FGone;
};

// One network as a model holds it: nodes and segments in lists over one ID mapping.
struct TNetwork {
    // Declared before the lists because both take its address. Members are destroyed in reverse
    // order, so the segments go first, then the nodes, and the mapping last.
    TTestMapping Mapping;
    TXqGraphicObjectList<TYVNode> Nodes{&Mapping};
    TYVAreaList Areas{&Mapping};

    TYVNode *Node(quint32 AID, const QPoint &APos, int AFloor = 0)
    {
        auto node = std::make_unique<TYVNode>(AFloor);
        node->SetID(AID);
        node->SetPos(APos);
        // The list takes ownership; the returned pointer is for use only and dies with the list
        // entry.
        return Nodes.Add(std::move(node));
    }

    TYVArea *Area(quint32 AID, TYVNode *A, TYVNode *B)
    {
        auto newArea = std::make_unique<TYVArea>();
        newArea->SetID(AID);
        // The segment joins the list before it gets its ends, so linking runs on a listed segment.
        // The raw pointer is kept because the unique_ptr is empty after the move.
        auto *area = Areas.Add(std::move(newArea));
        area->SetNode1(A);
        area->SetNode2(B);
        return area;
    }
};

} // namespace

TEST(TYVArea, NewSegmentHasNoEndsAndCountsAsDeletedButHasCalcPointZero)
{
    TYVArea area;
    EXPECT_TRUE(area.IsDeleted()) << "a segment without ends is not alive";
    EXPECT_TRUE(area.HasCalcPoint()) << "the number starts at 0";
    area.SetCalcPoint(-1);
    EXPECT_FALSE(area.HasCalcPoint());
    EXPECT_EQ(area.Mark()->Owner(), &area);
    EXPECT_EQ(area.Mark()->SubIndex(), -1);
}

TEST(TYVArea, EndsLinkAndUnlinkTheirNodes)
{
    TNetwork net;
    TYVNode *a = net.Node(1, QPoint(0, 0));
    TYVNode *b = net.Node(2, QPoint(100, 0));
    TYVNode *c = net.Node(3, QPoint(100, 100));
    TYVArea *ab = net.Area(10, a, b);
    EXPECT_EQ(a->Areas(), QList<TYVArea *>{ab});
    EXPECT_EQ(b->Areas(), QList<TYVArea *>{ab});
    EXPECT_FALSE(a->IsEmpty());

    ab->SetNode2(c);
    EXPECT_TRUE(b->Areas().isEmpty());
    EXPECT_TRUE(b->IsEmpty());
    EXPECT_EQ(net.Nodes.Count(), 3) << "a node in a list is never freed by its segments";
    EXPECT_EQ(c->Areas(), QList<TYVArea *>{ab});

    EXPECT_FALSE(a->AddArea(ab)) << "already present";
    EXPECT_TRUE(a->RemoveArea(ab));
    EXPECT_FALSE(a->RemoveArea(ab));
    // Puts back the link removed above, so that the Reverse and Delete checks start from a node
    // that knows its segment.
    a->AddArea(ab);

    // Reverse swaps the ends only.
    ab->Reverse();
    EXPECT_EQ(ab->Node1(), c);
    EXPECT_EQ(ab->Node2(), a);
    EXPECT_EQ(a->Areas(), QList<TYVArea *>{ab});

    ab->Delete();
    EXPECT_TRUE(a->IsEmpty()) << "a deleted segment does not keep the node in use";
}

TEST(TYVArea, UnlistedNodeGoesWithTheLastSegmentHoldingIt)
{
    bool firstGone = false;
    bool sharedGone = false;
    // No delete is written for these two: the segments free them when the last hold is dropped.
    // Both flags are declared earlier and so are still valid at that point.
    auto *first = new TWatchedNode(&firstGone);
    auto *shared = new TWatchedNode(&sharedGone);
    // Lives outside the inner block, so the listed node outlasts the segments that point to it.
    TNetwork net;
    TYVNode *listed = net.Node(1, QPoint(0, 0));
    {
        TYVArea one;
        TYVArea two;
        one.SetNode1(first);
        one.SetNode1(listed);
        EXPECT_TRUE(firstGone) << "replaced while in no list and held by nothing else";

        one.SetNode2(shared);
        two.SetNode1(shared);
        one.SetNode2(nullptr);
        EXPECT_FALSE(sharedGone) << "the other segment still holds it";

        // Both ends on one node: changing one end keeps the node.
        two.SetNode2(shared);
        // The shared node is still the second end of this segment, so it stays alive, and its list
        // holds the segment exactly once.
        two.SetNode1(nullptr);
        EXPECT_FALSE(sharedGone);
        EXPECT_EQ(shared->Areas(), QList<TYVArea *>{&two});
        one.SetNode1(nullptr);
        EXPECT_EQ(net.Nodes.Count(), 1);
    }
    EXPECT_TRUE(sharedGone) << "freed with the last segment";
}

TEST(TYVAreaList, EnumerationSkipsDeletedSegmentsAndSegmentsOfDeletedOrLostNodes)
{
    TNetwork net;
    TYVNode *a = net.Node(1, QPoint(0, 0));
    TYVNode *b = net.Node(2, QPoint(100, 0));
    TYVNode *c = net.Node(3, QPoint(100, 100));
    TYVNode *d = net.Node(4, QPoint(0, 100));
    TYVArea *ab = net.Area(10, a, b);
    TYVArea *bc = net.Area(11, b, c);
    TYVArea *cd = net.Area(12, c, d);
    TYVArea *da = net.Area(13, d, a);

    // Walks the list afresh on each call, so every check sees the state after the latest change.
    const auto visible = [&net] {
        QList<TYVArea *> result;
        for (TYVArea *area : net.Areas)
            result << area;
        return result;
    };
    EXPECT_EQ(visible(), (QList<TYVArea *>{ab, bc, cd, da}));

    bc->Delete();
    EXPECT_EQ(visible(), (QList<TYVArea *>{ab, cd, da}));

    // Deleting a node hides its segments at once: the node tells their list.
    d->Delete();
    EXPECT_TRUE(cd->IsDeleted());
    EXPECT_EQ(visible(), (QList<TYVArea *>{ab}));
    EXPECT_EQ(net.Areas.IndexOf(ab), 0);
    // The segment's ID is 10, so the name does not come from the ID; it agrees with index 0
    // counted from one.
    EXPECT_EQ(ab->DefaultName(), QStringLiteral("1"));

    // Restoring the node brings back both segments that ended on it. The segment bc stays hidden
    // because it was deleted itself, not through a node.
    d->SetDeleted(false);
    EXPECT_EQ(visible(), (QList<TYVArea *>{ab, cd, da}));

    // A node that goes away leaves its segments without that end, never with a dangling one.
    net.Nodes.Clear();
    EXPECT_EQ(ab->Node1(), nullptr);
    EXPECT_EQ(ab->Node2(), nullptr);
    EXPECT_TRUE(visible().isEmpty());
    // Counts hidden segments too: all four are still in the list although enumeration yields none.
    EXPECT_EQ(net.Areas.FactCount(), 4);
}

TEST(TYVArea, AssignTakesTheTargetModelsNodesAndAssignAllTheCalcPoint)
{
    TNetwork src;
    TYVNode *a = src.Node(1, QPoint(0, 0));
    TYVNode *b = src.Node(2, QPoint(100, 0), 1);
    TYVArea *area = src.Area(10, a, b);
    area->SetName(QStringLiteral("Проход"));
    area->SetLength(12.5);
    area->SetWidth(1.2);
    area->SetAreaType(4);
    area->SetIsWidthChecked(true);
    area->SetCalcPoint(7);
    area->SetTob(3);
    area->Mark()->SetPoint(QPoint(40, 8));

    TNetwork dst;
    // These match the source nodes in ID, position and floor but are separate objects, so the
    // checks on the ends can tell the two models apart.
    TYVNode *a2 = dst.Node(1, QPoint(0, 0));
    TYVNode *b2 = dst.Node(2, QPoint(100, 0), 1);
    auto newCopy = std::make_unique<TYVArea>();
    newCopy->SetID(10);
    auto *copy = dst.Areas.Add(std::move(newCopy));
    // Differs from both the initial 0 and the source's 7, so a reset and a copy would each be
    // noticed.
    copy->SetCalcPoint(3);
    copy->Assign(area);
    EXPECT_EQ(copy->Name(), QStringLiteral("Проход"));
    EXPECT_DOUBLE_EQ(copy->Length(), 12.5);
    EXPECT_DOUBLE_EQ(copy->Width(), 1.2);
    EXPECT_EQ(copy->AreaType(), 4);
    EXPECT_TRUE(copy->IsWidthChecked());
    EXPECT_EQ(copy->CalcPoint(), 3) << "Assign keeps the own calculation point";
    EXPECT_EQ(copy->Tob(), 0);
    EXPECT_EQ(copy->Node1(), a2);
    EXPECT_EQ(copy->Node2(), b2);
    EXPECT_EQ(a2->Areas(), QList<TYVArea *>{copy}) << "linked in a list";
    EXPECT_EQ(copy->Mark()->Point(), QPoint(40, 8));
    EXPECT_EQ(a->Areas(), QList<TYVArea *>{area}) << "the source's nodes are untouched";

    copy->AssignAll(area);
    EXPECT_EQ(copy->CalcPoint(), 7);
    EXPECT_EQ(copy->Node1(), a2);

    // A clone outside any list points at the source's nodes without linking them.
    {
        std::unique_ptr<TClonableObject> clone = area->Clone();
        auto *c = dynamic_cast<TYVArea *>(clone.get());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->ID(), 10u);
        EXPECT_EQ(c->Node1(), a);
        EXPECT_EQ(c->Node2(), b);
        // The source has 7; a plain clone keeps the initial 0, and only CloneAll below carries the
        // number over.
        EXPECT_EQ(c->CalcPoint(), 0);
        EXPECT_EQ(a->Areas(), QList<TYVArea *>{area});
        std::unique_ptr<TClonableObject> cloneAll = area->CloneAll();
        EXPECT_EQ(static_cast<TYVArea *>(cloneAll.get())->CalcPoint(), 7);
    }
    EXPECT_EQ(a->Areas(), QList<TYVArea *>{area}) << "freeing a clone leaves the source's links";
    EXPECT_EQ(src.Nodes.Count(), 2);

    TYVArea other;
    EXPECT_THROW(other.Assign(a), EQvAssertion) << "a segment takes only a segment";
}

TEST(TYVNode, AssignCopiesTheNodeValuesAndNotTheLinks)
{
    TNetwork net;
    TYVNode *a = net.Node(1, QPoint(5, 6), 2);
    TYVNode *b = net.Node(2, QPoint(50, 6), 2);
    net.Area(10, a, b);
    a->SetName(QStringLiteral("Вход"));
    a->SetPersonCount(25);
    a->SetMMGroup(3);
    a->SetSquareProj(0.125);

    std::unique_ptr<TClonableObject> clone = a->Clone();
    auto *c = dynamic_cast<TYVNode *>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Pos(), QPoint(5, 6));
    EXPECT_EQ(c->Floor(), 2);
    EXPECT_EQ(c->Name(), QStringLiteral("Вход"));
    EXPECT_EQ(c->PersonCount(), 25);
    EXPECT_EQ(c->MMGroup(), 3);
    EXPECT_DOUBLE_EQ(c->SquareProj(), 0.125);
    EXPECT_TRUE(c->Areas().isEmpty());
}

TEST(TYVNode, DispNameAndHitTest)
{
    TNetwork net;
    net.Node(1, QPoint(0, 0));
    TYVNode *b = net.Node(2, QPoint(100, 50));
    // No name is set yet, so a number stands in. Here the ID and the place in the list counted
    // from one are both 2.
    EXPECT_EQ(b->DispName(), QStringLiteral("2"));
    b->SetName(QStringLiteral("  Выход 1 "));
    EXPECT_EQ(b->DispName(), QStringLiteral("Выход 1"));
    TYVNode lone;
    EXPECT_EQ(lone.DispName(), QStringLiteral("0"));

    // The reach is a square, not a circle: (103, 47) is 3 off on both axes and hits, while (104,
    // 50) is 4 off on one axis and misses, though it is nearer in a straight line. With size 11
    // the reach is 5, so 5 off hits and 6 off misses.
    EXPECT_TRUE(b->InPlace(QPoint(103, 47)));
    EXPECT_FALSE(b->InPlace(QPoint(104, 50)));
    EXPECT_TRUE(b->InPlace(QPoint(105, 45), 11));
    EXPECT_FALSE(b->InPlace(QPoint(106, 50), 11));
}

TEST(TYVArea, GeometryAndFloorQueries)
{
    TNetwork net;
    TYVNode *a = net.Node(1, QPoint(0, 0), 1);
    TYVNode *b = net.Node(2, QPoint(100, 100), 2);
    TYVArea *ab = net.Area(10, a, b);

    // The segment is the diagonal y = x. At x = 50 a point 3 below it hits and one 4 below misses.
    // The point (104, 104) lies on the same line, yet beyond the end.
    EXPECT_TRUE(ab->InPlace(QPoint(50, 53)));
    EXPECT_FALSE(ab->InPlace(QPoint(50, 54)));
    EXPECT_FALSE(ab->InPlace(QPoint(104, 104))) << "past the end";

    EXPECT_TRUE(ab->InRect(QRect(-5, -5, 10, 10))) << "an end inside";
    // The diagonal itself does not cross this rectangle: at x = 90 it is at y = 90, while the
    // rectangle spans y 10 to 14. Overlap with the bounding box is enough.
    EXPECT_TRUE(ab->InRect(QRect(90, 10, 5, 5))) << "inside the box of the ends";
    EXPECT_FALSE(ab->InRect(QRect(101, 0, 10, 10)));

    EXPECT_TRUE(ab->InFloor(1));
    EXPECT_TRUE(ab->InFloor(2));
    EXPECT_FALSE(ab->InFloor(0));
    b->Delete();
    EXPECT_FALSE(ab->InFloor(2)) << "only alive ends count";
}

TEST(TYVMarkArea, TextAndDefaultPlaceFollowTheSegment)
{
    TNetwork net;
    TYVNode *a = net.Node(1, QPoint(100, 100));
    TYVNode *b = net.Node(2, QPoint(200, 100));
    TYVArea *ab = net.Area(10, a, b);
    ab->SetLength(12.345);
    // Length is rounded to two decimals with a decimal comma, and a width not yet set shows as a
    // question mark. Below, 1.5 gives "1,5" without a padding zero.
    EXPECT_EQ(ab->Mark()->GetText(), QStringLiteral("12,35 / ?"));
    ab->SetWidth(1.5);
    EXPECT_EQ(ab->Mark()->GetText(), QStringLiteral("12,35 / 1,5"));

    // A local object, so it is withdrawn right after the rectangle is taken; otherwise later code
    // could reach a measurer that no longer exists.
    TFixedTextMeasurer measurer;
    SetTextMeasurer(&measurer);
    const QRect clip = ab->Mark()->ClipRect();
    SetTextMeasurer(nullptr);
    // Horizontal: centred above the middle (150, 100).
    EXPECT_EQ(clip.topLeft(), QPoint(150 - 6 * 11 / 2, 100 - 16 - 4));
}
