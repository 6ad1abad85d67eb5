// Routes along the segments' direction for the stretcher transport dialog.
#include "FlowTestNet.h"

#include "flow/u_YV_Helper.h"

#include <gtest/gtest.h>

namespace {

// Entrance 1 -> horizontal 10 m -> node 3 -> doorway 0.5 m -> node 4 -> stair down 6 m -> exit 2,
// and a second entrance 5 joining at node 4. Calculation points on the stair ("10") and the
// doorway ("9").
struct THelperNet : TFlowTestNet {
    // Members are initialised in the order they are declared, so the nodes get numbers 1 to 5 from
    // top to bottom. The segments below use these indexes and must stay after the nodes.
    int Enter = Entrance(10);
    // The call is qualified because the member Exit hides the base class function of the same
    // name.
    int Exit = TFlowTestNet::Exit();
    int Hall = Junction();
    int Landing = Junction();
    int Enter2 = Entrance(10);
    int Corridor = Area(Enter, Hall, 10, 1);
    int Door = Area(Hall, Landing, 0.5, 1, atDoorway);
    int Stair = Area(Landing, Exit, 6, 1, atStairDown);
    int Side = Area(Enter2, Landing, 4, 1);

    THelperNet()
    {
        Net.Area[Stair].CalcPoint = QStringLiteral("10");
        Net.Area[Door].CalcPoint = QStringLiteral("9");
    }
};

} // namespace

TEST(TPipelineHelper, FindsTheRouteAlongTheFlow)
{
    THelperNet n;
    TPipelineHelper helper(&n.Net);
    // The stale entry shows that a successful search replaces the track instead of adding to it.
    TIntList track{99};
    EXPECT_TRUE(helper.FindWay(n.Enter, n.Exit, &track));
    EXPECT_EQ(track, (TIntList{n.Corridor, n.Door, n.Stair}));
    // A way from a node to itself exists and has no segments, so the result is true with an empty
    // track.
    EXPECT_TRUE(helper.FindWay(n.Enter, n.Enter, &track));
    EXPECT_TRUE(track.isEmpty());
    EXPECT_FALSE(helper.FindWay(n.Exit, n.Enter, &track)); // against the flow
    // The track pointer may be null when only the answer matters. No segment leads into Enter2, so
    // it cannot be reached from Enter.
    EXPECT_FALSE(helper.FindWay(n.Enter, n.Enter2, nullptr));
    // The target here is a segment, not a node, and the route includes that segment as its last
    // element.
    EXPECT_TRUE(helper.FindWayArea(n.Enter2, n.Stair, &track));
    EXPECT_EQ(track, (TIntList{n.Side, n.Stair}));

    // The values start at -1 so that a result left unwritten cannot pass for a real length.
    double horizontal = -1;
    double stairs = -1;
    // The doorway counts as horizontal, giving 10 + 0.5 = 10.5, and only the stair goes into the
    // second sum.
    helper.LengthWay(TIntList{n.Corridor, n.Door, n.Stair}, horizontal, stairs);
    EXPECT_DOUBLE_EQ(horizontal, 10.5);
    EXPECT_DOUBLE_EQ(stairs, 6);
    // An empty route must reset both sums to 0 instead of keeping the 10.5 and 6 from the call
    // before.
    helper.LengthWay(TIntList(), horizontal, stairs);
    EXPECT_EQ(horizontal, 0);
    EXPECT_EQ(stairs, 0);
}

TEST(TPipelineHelper, SegmentDrawnAgainstTheFlowBreaksTheRoute)
{
    THelperNet n;
    // The doorway now leads from Landing to Hall. The way from Enter ends at Hall, while the way
    // from Enter2 joins after the doorway and stays whole.
    std::swap(n.Net.Area[n.Door].Top1, n.Net.Area[n.Door].Top2);
    TPipelineHelper helper(&n.Net);
    EXPECT_FALSE(helper.FindWay(n.Enter, n.Exit, nullptr));
    EXPECT_TRUE(helper.FindWay(n.Enter2, n.Exit, nullptr));
}

TEST(TPipelineHelper, StopsOnALoop)
{
    TFlowTestNet n;
    const int a = n.Junction();
    const int b = n.Junction();
    const int c = n.Junction();
    // The two segments form a ring and c is connected to nothing. A search that did not notice
    // visited nodes would go from a to b and back without end.
    n.Area(a, b, 1, 1);
    n.Area(b, a, 1, 1);
    TPipelineHelper helper(&n.Net);
    EXPECT_FALSE(helper.FindWay(a, c, nullptr));
}

TEST(TPipelineHelper, ListsEntrancesAndCalculationPointsInNameOrder)
{
    THelperNet n;
    // The names are chosen so that numeric order, 2 before 10, differs both from plain text order
    // and from the order in which the entrances were created.
    n.Net.Node[n.Enter].number = QStringLiteral("10");
    n.Net.Node[n.Enter2].number = QStringLiteral("2");
    TPipelineHelper helper(&n.Net);

    TIntList list{99};
    // With -1 there is no target node and all entrances are listed. With a node given, only those
    // with a way to it remain: Hall is reached from Enter alone, the exit from both.
    helper.FillEnterList(list, -1);
    EXPECT_EQ(list, (TIntList{n.Enter2, n.Enter}));
    helper.FillEnterList(list, n.Hall);
    EXPECT_EQ(list, (TIntList{n.Enter}));
    helper.FillEnterList(list, n.Exit);
    EXPECT_EQ(list, (TIntList{n.Enter2, n.Enter}));

    helper.FillCalcPointList(list, -1);
    EXPECT_EQ(list, (TIntList{n.Door, n.Stair})); // "9" before "10"
    helper.FillCalcPointList(list, n.Enter);
    EXPECT_EQ(list, (TIntList{n.Door, n.Stair}));
    // Enter2 joins after the doorway, so only the stair's point lies ahead of it. From the exit no
    // segment leads on, and the list is emptied.
    helper.FillCalcPointList(list, n.Enter2);
    EXPECT_EQ(list, (TIntList{n.Stair}));
    helper.FillCalcPointList(list, n.Exit);
    EXPECT_TRUE(list.isEmpty());
}

// People count in the risk only through a calculation point on their way out: the entrances with
// people whose way passes none are named with their floor; a point downstream of the join covers
// both, an empty entrance is nobody.
TEST(TPipelineHelper, EntrancesWhoseWayPassesNoCalculationPoint)
{
    const struct {
        const char *Name;
        bool StairPoint, DoorPoint;
        int Persons2;
        QStringList Expected; // node labels
    } cases[] = {
        {"a point on the common stair", true, false, 10, {}},
        {"a point only before the join", false, true, 10, {QStringLiteral("2")}},
        {"no point", false, false, 10, {QStringLiteral("1"), QStringLiteral("2")}},
        {"the second entrance empty", false, true, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        THelperNet n;
        n.Net.Node[n.Enter].number = QStringLiteral("1");
        n.Net.Node[n.Enter2].number = QStringLiteral("2");
        // The person count decides whether the entrance matters. With 0 people it is not listed,
        // even though its way misses the point on the doorway.
        n.Net.Node[n.Enter2].H = c.Persons2;
        // The constructor has already set both points, so each one the case does not want must be
        // cleared explicitly.
        n.Net.Area[n.Stair].CalcPoint = c.StairPoint ? QStringLiteral("10") : QString();
        n.Net.Area[n.Door].CalcPoint = c.DoorPoint ? QStringLiteral("9") : QString();
        QStringList expected;
        for (const QString &label : c.Expected)
            expected << QStringLiteral("Узел %1 (%2)").arg(label, n.Net.GetEtagCaption(1));
        // With no point at all this function lists both entrances. Leaving out the note for a
        // scheme without points is therefore up to its caller.
        EXPECT_EQ(EntrancesWithoutCalcPoint(n.Net), expected);
    }
}
