// Which actions apply to which items. The tree and the shell enable their commands from these
// answers, so a wrong entry either offers an edit the model must refuse or hides one it needs.
#include "plan/u_YV_PipeLine.h"
#include "project/u_ModelRelevance.h"

#include <gtest/gtest.h>

namespace {

// Checks which actions are reported as applicable to fire-plan, network and model items, and which
// item kinds can be pasted or asked about. One case record feeds two table-driven suites, where a
// single kind and action are looked up at a time. The remaining tests go a step further and pass
// whole selections, either as a list of kinds or as a small network with flags set on its
// elements. They depend on the same per-kind answers, so a changed table row can also change a
// selection result. Tests share no state.
struct TRelevanceCase {
    TTDItemType Item;
    TTDActionType Action;
    bool Scenario;
    bool Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TRelevanceCase. Without it a failing row is printed as raw bytes. Item and action appear as
// their enum numbers.
void PrintTo(const TRelevanceCase &C, std::ostream *os)
{
    *os << "item " << int(C.Item) << " action " << int(C.Action) << (C.Scenario ? " scenario" : " base");
}

// Empty on purpose: the class only gives this table a suite of its own. That is why both
// instantiations can use the prefix "Table" without clashing.
class XQRelevance : public ::testing::TestWithParam<TRelevanceCase> {};

TEST_P(XQRelevance, FollowsTable)
{
    const TRelevanceCase &c = GetParam();
    EXPECT_EQ(XQ_RelevantActionTable(c.Item, c.Action, c.Scenario), c.Expected);
}

// Columns are item, action, scenario, expected. Rows that differ only in the scenario flag pin the
// dependence on it: it_XQRoom with atIncCalc is false for the base and true in a scenario.
// GoogleTest numbers the cases by position, so a row inserted in the middle renames the ones after
// it; append within reason when filters refer to a number.
INSTANTIATE_TEST_SUITE_P(
    Table, XQRelevance,
    ::testing::Values(
        // nothing selected: paste and select all only
        TRelevanceCase{itNone, atPaste, false, true}, TRelevanceCase{itNone, atSelectAll, false, true},
        TRelevanceCase{itNone, atCopy, false, false}, TRelevanceCase{itNone, atDelete, true, false},
        // plan roots
        TRelevanceCase{itOvindra, at_XQParams, false, true},
        TRelevanceCase{itHollant, atSelectAll, false, true}, TRelevanceCase{itOvindra, atEdit, false, false},
        // floors: in-calculation actions only in scenarios
        TRelevanceCase{it_XQFloor, atEdit, false, true}, TRelevanceCase{it_YVFloor, atFloorDel, false, true},
        TRelevanceCase{it_XQFloor, atFloorIncCalc, false, false},
        TRelevanceCase{it_XQFloor, atFloorExcCalc, true, true},
        TRelevanceCase{it_XQFloor, atCopy, true, false},
        // rooms: actions 1 to 9 and the unions
        TRelevanceCase{it_XQRoom, atCopy, false, true}, TRelevanceCase{it_XQRoom, atFindTree, false, true},
        TRelevanceCase{it_XQRoom, at_XQUnion, false, true},
        TRelevanceCase{it_XQRoom, at_XQUnUnion, true, true},
        TRelevanceCase{it_XQRoom, atIncCalc, false, false}, TRelevanceCase{it_XQRoom, atIncCalc, true, true},
        TRelevanceCase{it_XQRoom, atExcCalc, true, true}, TRelevanceCase{it_XQRoom, atFloorAdd, false, false},
        // other plan objects: 1 to 9, no unions
        TRelevanceCase{it_XQDoor, atEdit, false, true}, TRelevanceCase{it_XQDoor, at_XQUnion, false, false},
        TRelevanceCase{it_XQCalcPoint, atDelete, true, true},
        TRelevanceCase{it_ISMInspector, atCute, false, true},
        TRelevanceCase{it_ISMGroup, atFindTree, false, true},
        // kinds with nothing
        TRelevanceCase{it_ISMSize, atCopy, false, false}, TRelevanceCase{itAll, atSelectAll, false, false},
        TRelevanceCase{itModel, atEdit, false, false}, TRelevanceCase{it_YVNode, atCopy, false, false},
        TRelevanceCase{it_Image, atDelete, false, false},
        // the fire site: any kind, exactly in scenarios
        TRelevanceCase{it_ISMSize, at_XQFireSite, true, true},
        TRelevanceCase{itNone, at_XQFireSite, true, true},
        TRelevanceCase{it_XQRoom, at_XQFireSite, false, false}));

class YVRelevance : public ::testing::TestWithParam<TRelevanceCase> {};

TEST_P(YVRelevance, FollowsTable)
{
    const TRelevanceCase &c = GetParam();
    // The network lookup takes no scenario flag, so the third column of the rows below has no
    // effect here and stays false.
    EXPECT_EQ(YV_RelevantActionTable(c.Item, c.Action), c.Expected);
}

// The selection tests further down build on some of these rows: it_YVArea refuses at_YVEditNodes
// while it_YVNode takes it, which lets a mixed selection show which element gave the answer.
INSTANTIATE_TEST_SUITE_P(Table, YVRelevance,
                         ::testing::Values(TRelevanceCase{itNone, atPaste, false, true},
                                           TRelevanceCase{itNone, atEdit, false, false},
                                           TRelevanceCase{itHollant, atSelectAll, false, true},
                                           TRelevanceCase{itHollant, at_XQParams, false, false},
                                           TRelevanceCase{it_YVFloor, atFloorAdd, false, true},
                                           TRelevanceCase{it_YVFloor, atFloorIncCalc, false, false},
                                           TRelevanceCase{it_YVFloor, atFloorExcCalc, false, false},
                                           TRelevanceCase{it_YVArea, atSelectAll, false, true},
                                           TRelevanceCase{it_YVArea, atIncCalc, false, false},
                                           TRelevanceCase{it_YVArea, atFindTree, false, true},
                                           TRelevanceCase{it_YVCalcPoint, at_YVChangeDirection, false, true},
                                           TRelevanceCase{it_YVArea, at_YVEditNodes, false, false},
                                           TRelevanceCase{it_YVNode, at_YVEditNodes, false, true},
                                           TRelevanceCase{it_YVEnter, atCute, false, true},
                                           TRelevanceCase{it_YVExit, at_YVAddNode, false, false},
                                           TRelevanceCase{it_XQRoom, atCopy, false, false}));

TEST(FMRelevance, ModelItemActions)
{
    // Walks the whole enum instead of a sample, so an action added later is expected to be refused
    // until it is listed in the condition below. This relies on the values running from 0 to
    // TTDActionTypeCount - 1 without gaps.
    for (int a = 0; a < TTDActionTypeCount; ++a) {
        const auto action = TTDActionType(a);
        const bool expected = action == at_FMAdd || action == at_FMDel || action == at_FMUp ||
                              action == at_FMDn || action == at_FMCloneBase || action == at_XQParams;
        EXPECT_EQ(FM_RelevantModelAction(action), expected) << a;
    }
}

TEST(XQRelevanceSelection, FindTreeOnlyForOneObject)
{
    // Two entries of the same kind still count as two objects. A single room is accepted on the
    // next line, so the refusal comes from the number selected and not from the kind.
    EXPECT_FALSE(XQ_RelevantSelectionKinds({it_XQRoom, it_XQRoom}, atFindTree, false));
    EXPECT_TRUE(XQ_RelevantSelectionKinds({it_XQRoom}, atFindTree, false));
    // one kind that takes the action is enough
    EXPECT_TRUE(XQ_RelevantSelectionKinds({it_XQDoor, it_XQRoom}, at_XQUnion, false));
    // Counterpart of the case above: with the room replaced by a window no selected kind takes the
    // union, so the answer turns false.
    EXPECT_FALSE(XQ_RelevantSelectionKinds({it_XQDoor, it_XQWindow}, at_XQUnion, false));
    // empty selection answers as "nothing selected"
    EXPECT_TRUE(XQ_RelevantSelectionKinds({}, atPaste, false));
    EXPECT_FALSE(XQ_RelevantSelectionKinds({}, atDelete, false));
}

// Builds a chain of three nodes, entrance 1, plain node 2 and exit 3, joined by segments 1-2 and
// 2-3. Each test gets a fresh network with nothing selected by the fixture.
class YVSelectionTest : public ::testing::Test {
protected:
    YVSelectionTest() : Net(nullptr, nullptr)
    {
        // Four slots for three nodes, and below three for two segments: the fixture fills elements
        // from index 1 and leaves element 0 at its defaults.
        Net.Node.resize(4);
        Net.Node[1]._type = ntEnter;
        Net.Node[2]._type = ntNode;
        Net.Node[3]._type = ntExit;
        Net.Area.resize(3);
        // Top1 and Top2 hold indices into Net.Node, so they must stay below the size set above.
        Net.Area[1].Top1 = 1;
        Net.Area[1].Top2 = 2;
        Net.Area[2].Top1 = 2;
        Net.Area[2].Top2 = 3;
    }
    TPipeLine Net;
};

// The flags carry over from step to step, so the order matters: nothing, one segment, segment plus
// node, then the node alone. Segments and nodes are counted together, and only a total of one is
// accepted.
TEST_F(YVSelectionTest, EditAndFindNeedExactlyOneElement)
{
    EXPECT_FALSE(YV_RelevantSelectionNet(Net, atEdit));
    Net.Area[1].select = true;
    EXPECT_TRUE(YV_RelevantSelectionNet(Net, atEdit));
    EXPECT_TRUE(YV_RelevantSelectionNet(Net, atFindTree));
    Net.Node[2].select = true;
    EXPECT_FALSE(YV_RelevantSelectionNet(Net, atEdit));
    Net.Area[1].select = false;
    EXPECT_TRUE(YV_RelevantSelectionNet(Net, atFindTree));
}

TEST_F(YVSelectionTest, OtherActionsTrySegmentThenNodes)
{
    // nothing selected: as for no item
    EXPECT_TRUE(YV_RelevantSelectionNet(Net, atPaste));
    EXPECT_FALSE(YV_RelevantSelectionNet(Net, atDelete));
    // a segment and a node: the segment does not take node editing, the node does
    Net.Area[2].select = true;
    Net.Node[1].select = true;
    // Each answer comes from a different element: node 1 accepts node editing, and segment 2
    // accepts the change of direction on the next line. Stopping at the first refusal would fail
    // here.
    EXPECT_TRUE(YV_RelevantSelectionNet(Net, at_YVEditNodes));
    EXPECT_TRUE(YV_RelevantSelectionNet(Net, at_YVChangeDirection));
    // with nodes only, a segment action does not apply
    Net.Area[2].select = false;
    EXPECT_FALSE(YV_RelevantSelectionNet(Net, at_YVChangeDirection));
    // paste is not an action of a selected node
    EXPECT_TRUE(YV_RelevantSelectionNet(Net, atPaste));
}

// A kind the network knows comes back unchanged; itNone and a fire-plan kind such as it_XQRoom
// both turn into it_YVNode, so the caller gets a network kind in these cases too.
TEST(YVDeleteKind, NetworkKindsKeptOthersAskedAsNode)
{
    EXPECT_EQ(YV_DeleteAskKind(it_YVCalcPoint), it_YVCalcPoint);
    EXPECT_EQ(YV_DeleteAskKind(itHollant), itHollant);
    EXPECT_EQ(YV_DeleteAskKind(it_YVExit), it_YVExit);
    EXPECT_EQ(YV_DeleteAskKind(itNone), it_YVNode);
    EXPECT_EQ(YV_DeleteAskKind(it_XQRoom), it_YVNode);
    EXPECT_EQ(YV_NodeItemType(ntEnter), it_YVEnter);
    EXPECT_EQ(YV_NodeItemType(0), itNone);
}

TEST(XQPasteKinds, ScenarioTakesOnlyItsOwnKinds)
{
    const TTDItemTypes scen = XQ_PasteKinds(mtScenario, false);
    // Compares the whole set, so one extra kind fails the test. The checks with the flag set to
    // true only probe single members.
    EXPECT_EQ(scen, (TTDItemTypes{it_XQWindow, it_XQCalcPoint, it_ISMSize}));
    const TTDItemTypes scenIsm = XQ_PasteKinds(mtScenario, true);
    EXPECT_TRUE(scenIsm.Contains(it_ISMPerson));
    EXPECT_TRUE(scenIsm.Contains(it_ISMInspector));
    EXPECT_FALSE(scenIsm.Contains(it_XQRoom));
    // rooms and doors are never asked about in a scenario; windows are
    EXPECT_FALSE(XQ_PasteAsks(mtScenario, it_XQRoom));
    EXPECT_FALSE(XQ_PasteAsks(mtScenario, it_XQDoor));
    EXPECT_TRUE(XQ_PasteAsks(mtScenario, it_XQWindow));
}

TEST(XQPasteKinds, BaseSkipsInspectorsAndSizesButAsks)
{
    // The initial data and the base model must give the same answers, so both run through
    // identical checks.
    for (TModelType type : {mtOriginal, mtBase}) {
        const TTDItemTypes plain = XQ_PasteKinds(type, false);
        EXPECT_TRUE(plain.Contains(it_XQRoom));
        EXPECT_TRUE(plain.Contains(it_XQFloor));
        EXPECT_FALSE(plain.Contains(it_ISMBorder));
        const TTDItemTypes ism = XQ_PasteKinds(type, true);
        EXPECT_TRUE(ism.Contains(it_ISMBorder));
        EXPECT_TRUE(ism.Contains(it_ISMGroup));
        EXPECT_FALSE(ism.Contains(it_ISMInspector));
        EXPECT_FALSE(ism.Contains(it_ISMSize));
        // The two functions deliberately disagree here: inspectors and sizes are missing from the
        // paste kinds even with the flag true, yet the question is still asked about them. Neither
        // answer can be derived from the other.
        EXPECT_TRUE(XQ_PasteAsks(type, it_ISMInspector));
        EXPECT_TRUE(XQ_PasteAsks(type, it_ISMSize));
    }
}

} // namespace
