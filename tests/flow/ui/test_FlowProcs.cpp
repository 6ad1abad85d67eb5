// The flow menu procedures on a scenario's network: each change is one undo step that undo takes
// back, refused or empty changes leave no step, and the popup commands act on what is under the
// mouse.
#include "FlowProject.h"

#include "flow/ui/u_YV_FlowProcs.h"

TEST_F(TFlowProjectTest, NodesNumberedInCreationOrderInOneUndoStep)
{
    BuildLine(Net());
    Net().Node[2].number = QStringLiteral("Холл");
    const int pos = UndoPos();
    FlowSetNodesNumCreate(Link());
    EXPECT_EQ(UndoPos(), pos + 1);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(Net().Node[i].number, QString::number(i));
    Project->DoUndo();
    EXPECT_EQ(Net().Node[2].number, QStringLiteral("Холл"));
    EXPECT_EQ(Net().Node[1].number, DefaultNodeNumber());

    // A refused change leaves the numbers and no step.
    Question.Allow = false;
    FlowSetNodesNumCreate(Link());
    EXPECT_EQ(UndoPos(), pos);
    EXPECT_EQ(Net().Node[2].number, QStringLiteral("Холл"));
}

TEST_F(TFlowProjectTest, RemoveDashMarksSelectedSegmentsInOneUndoStep)
{
    BuildLine(Net());
    Net().Area[1].select = true;
    const int pos = UndoPos();
    FlowRemoveDash(Link());
    EXPECT_EQ(UndoPos(), pos + 1);
    EXPECT_TRUE(Net().Area[1].IsWidthChecked);
    EXPECT_FALSE(Net().Area[2].IsWidthChecked);
    Project->DoUndo();
    EXPECT_FALSE(Net().Area[1].IsWidthChecked);
    // Nothing to change: no step.
    Net().Area[1].select = false;
    FlowRemoveDash(Link());
    EXPECT_EQ(UndoPos(), pos);
}

TEST_F(TFlowProjectTest, InsertNodeSplitsTheSegmentUnderTheMouse)
{
    BuildLine(Net());
    const int pos = UndoPos();
    // Over an empty place nothing happens.
    Net().MouseXY = QPoint(200, 400);
    FlowInsertNode(Link());
    EXPECT_EQ(Net().GetNodeSize(), 3);
    EXPECT_EQ(Net().GetAreaSize(), 2);
    EXPECT_EQ(UndoPos(), pos);
    // Over a node neither.
    Net().MouseXY = QPoint(300, 100);
    FlowInsertNode(Link());
    EXPECT_EQ(Net().GetNodeSize(), 3);

    Net().MouseXY = QPoint(200, 100);
    FlowInsertNode(Link());
    ASSERT_EQ(Net().GetNodeSize(), 4);
    ASSERT_EQ(Net().GetAreaSize(), 3);
    EXPECT_EQ(UndoPos(), pos + 1);
    const TNode &node = Net().Node[4];
    EXPECT_EQ(node._type, ntNode);
    EXPECT_EQ(QPoint(node.X, node.Y), QPoint(200, 100));
    EXPECT_EQ(Net().Area[1].Top1, 1);
    EXPECT_EQ(Net().Area[1].Top2, 4);
    const TArea &half = Net().Area[3];
    EXPECT_EQ(half.Top1, 4);
    EXPECT_EQ(half.Top2, 2);
    EXPECT_EQ(half._type, atHorizontal);
    EXPECT_EQ(half.l, 0);
    EXPECT_EQ(half.Sh, 0);
    Project->DoUndo();
    EXPECT_EQ(Net().GetNodeSize(), 3);
    EXPECT_EQ(Net().GetAreaSize(), 2);
    EXPECT_EQ(Net().Area[1].Top2, 2);

    // While a drawing tool is in use the popup does nothing.
    Net()._New = 3;
    FlowInsertNode(Link());
    EXPECT_EQ(Net().GetNodeSize(), 3);
}

TEST_F(TFlowProjectTest, SelectLinkedElementsCoversTheConnectedPartOnly)
{
    BuildLine(Net());
    // A second, separate network part.
    const int a = AddNode(Net(), ntEnter, 100, 300, 5);
    const int b = AddNode(Net(), ntExit, 300, 300);
    AddArea(Net(), a, b, 4, 1);
    Net().MouseXY = QPoint(400, 100); // on the doorway of the first part
    FlowSelectLinkedElems(Link());
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(Net().Node[i].select) << i;
    EXPECT_TRUE(Net().Area[1].select);
    EXPECT_TRUE(Net().Area[2].select);
    EXPECT_FALSE(Net().Node[a].select);
    EXPECT_FALSE(Net().Node[b].select);
    EXPECT_FALSE(Net().Area[3].select);
}

TEST_F(TFlowProjectTest, DeleteAllCalcPointsAsksFirst)
{
    BuildLine(Net());
    Net().Area[2].CalcPoint = QStringLiteral("1");
    Answers = {QMessageBox::No};
    FlowDelAllCalcPoints(Link());
    EXPECT_EQ(Messages, QStringList{QStringLiteral(
                            "Вы уверены, что хотите удалить все расчетные точки из всех этажей проекта?")});
    EXPECT_TRUE(Net().Area[2].HasCalcPoint());
    const int pos = UndoPos();
    Answers = {QMessageBox::Yes};
    FlowDelAllCalcPoints(Link());
    EXPECT_FALSE(Net().Area[2].HasCalcPoint());
    EXPECT_EQ(UndoPos(), pos + 1);
}

TEST_F(TFlowProjectTest, EditSelectedEntrancesLeavesNoStepWhenCancelledOrRefused)
{
    BuildLine(Net());
    Net().Node[1].select = true;
    const int pos = UndoPos();
    auto editTo = [](int AH, bool AAccept) {
        return [AH, AAccept](TPipeLine &ANet) {
            ANet.Node[1].H = AH;
            return AAccept;
        };
    };
    // Cancelled: what the editor touched is rolled back, no step.
    FlowEditAllSelectedEnterNodes(*Scenario(), editTo(99, false));
    EXPECT_EQ(UndoPos(), pos);
    EXPECT_EQ(Net().Node[1].H, 20);
    // Refused by the model: the same.
    Question.Allow = false;
    FlowEditAllSelectedEnterNodes(*Scenario(), editTo(99, true));
    EXPECT_EQ(UndoPos(), pos);
    EXPECT_EQ(Net().Node[1].H, 20);
    // Accepted: one step.
    Question.Allow = true;
    FlowEditAllSelectedEnterNodes(*Scenario(), editTo(30, true));
    EXPECT_EQ(UndoPos(), pos + 1);
    EXPECT_EQ(Net().Node[1].H, 30);
    Project->DoUndo();
    EXPECT_EQ(Net().Node[1].H, 20);
}
