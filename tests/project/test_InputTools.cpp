// The variant's input handlers driven by scripted presses, moves and keys in plan coordinates:
// the segment tool of the network with its right-click rules, node presses with Ctrl, frames,
// Ctrl+arrow moves of fire-plan objects as one undo step, the scale tool's dialog codes and the
// cancelling of tools.
#include "ProjectFakes.h"
#include "base/u_Floors.h"
#include "common/HostServicesScope.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UndoRedo.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Viewer without a window for the model to talk to. Both painters are null and bitmap clearing
// does nothing, so the tests work on plan data alone; each cursor slot the model asks for is kept
// in order, and a test reads the latest with Cursors.last().
class TInputViewer : public IModelViewer {
public:
    TCustomSelection Frames;
    QList<int> Cursors;

    // The interface makes this method const while handing out a selection that callers may change,
    // hence the cast. Writing through it is well defined because the fixture's Viewer is not a
    // const object.
    TCustomSelection *Selection() const override { return const_cast<TCustomSelection *>(&Frames); }
    IXqPainter *XqPainter() const override { return nullptr; }
    IYvPainter *YvPainter() const override { return nullptr; }
    void ClearBitmap(quint32) override {}
    QRect ControlToBitmapViewportRect(int AExtendOffset) const override
    {
        // The area spans 0 to 1999 both ways, which holds the positive points these tests press,
        // the farthest being (900, 900). An AExtendOffset of 10 widens it to -10 to 2009.
        return QRect(0, 0, 2000, 2000).adjusted(-AExtendOffset, -AExtendOffset, AExtendOffset, AExtendOffset);
    }
    void SetToolCursor(int ASlot) override { Cursors.append(ASlot); }
};

constexpr Qt::KeyboardModifiers NoKeys = Qt::NoModifier;

// Gives each test a new project in its own temporary directory, with model 0 active, a viewer
// attached and a question handler whose answer the test can change through Question.Allow. Input
// goes in through the model's Do... methods, and results are read back from the network, the plan
// and the undo history.
class TInputToolsTest : public ::testing::Test {
protected:
    // The question handler is set before New() runs, and model 0 is active before the viewer is
    // attached to it.
    TInputToolsTest()
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->SetOnModelBeforeChange(&Question);
        Project->New();
        Project->StoreActiveModelIndex(0);
        Model()->SetViewer(&Viewer);
    }
    // The body runs while the members still exist, so the viewer is taken away from a live model,
    // and the teardown of the project that follows has no viewer to call.
    ~TInputToolsTest() override { Model()->SetViewer(nullptr); }

    // This and the accessors below look the object up on each call. Tests that undo read the
    // network or the room again through them, so they do not rely on an undo keeping the same
    // objects.
    TFireModel *Model() { return Project->BaseModel(); }
    THollant &Net() { return *Model()->Hollant(); }
    TGraphicXQ &Plan() { return *Model()->Ovindra(); }
    int UndoPos() { return Project->UndoRedo()->CurPos(); }

    // Presses and releases at one point, which makes a click and not a drag. The result is that of
    // the press; the release has no say in it. Tests that look at the state between the two, or
    // that drag, call the model directly.
    bool Press(int AX, int AY, Qt::MouseButton AButton = Qt::LeftButton,
               Qt::KeyboardModifiers AShift = NoKeys)
    {
        const bool used = Model()->DoMouseDown(AButton, AShift, QPoint(AX, AY));
        Model()->DoMouseUp(AButton, AShift, QPoint(AX, AY));
        return used;
    }

    // A network node of kind AKind at (AX, AY) on the first floor.
    int AddNode(int AX, int AY, quint8 AKind = ntNode)
    {
        // AddNode takes no coordinates, so the position has to be in MouseXY before the call. The
        // node lands on the grid point for it, which is why tests compare with SnapToGrid and not
        // with the raw number.
        Net().MouseXY = QPoint(AX, AY);
        Net().AddNode(AKind);
        // Nodes are numbered from 1 and a new one goes last, so the count is also its index.
        return Net().GetNodeSize();
    }

    // A rectangular room on the first floor.
    TGraphicRoom *AddRoom(const QRect &ARect)
    {
        auto newRoom = std::make_unique<TGraphicRoom>(0);
        // Qt builds the polygon from x plus width and y plus height: QRect(100, 100, 200, 100)
        // gives corners from (100, 100) to (300, 200). The first point is the top left corner,
        // which the move tests follow.
        newRoom->Bounds = QPolygon(ARect);
        newRoom->Height = 3;
        // The list takes ownership. The raw pointer is for use only while the room stays in the
        // list.
        auto *room = Plan().Rooms.Add(std::move(newRoom));
        Plan().DoObjectChange(ct_Add, it_XQRoom, room);
        // Adding to the list directly goes round the drawing tools, so the plan and the undo
        // history are told by hand. Tests read UndoPos() after AddRoom, so the addition does not
        // enter their counts.
        Model()->UndoChangeForAdd(room);
        return room;
    }

    void UseNetwork()
    {
        Model()->SetDrawType(dtHollant, false);
        // Cleared after the switch, so that a flag found set later comes from what the test did.
        Net().SetNeedSave(false);
    }

    // Members are destroyed in reverse order, so Project goes first, while the directory, the
    // question handler and the viewer it was given still exist. Keep Project last when adding
    // members.
    QTemporaryDir Dir;
    TFakeQuestion Question;
    TInputViewer Viewer;
    std::unique_ptr<TFMScenario> Project;
};

// ---- The segment tool ---------------------------------------------------------------------------

TEST_F(TInputToolsTest, SegmentToolDrawsAChainFromEmptySpace)
{
    UseNetwork();
    Model()->YV_AddLine();
    EXPECT_EQ(Net()._New, yvtLine);
    EXPECT_EQ(Viewer.Cursors.last(), yvtLine);
    EXPECT_TRUE(TFireModel::IsToolCursorLoaded(yvtLine));
    const int pos0 = UndoPos();

    // The first press only makes the start node: no change of its own.
    EXPECT_FALSE(Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(100, 100)));
    EXPECT_EQ(Net().GetNodeSize(), 1);
    // lineOut is the index of the node the next segment starts from, and 0 when no segment is
    // being drawn.
    EXPECT_EQ(Net().lineOut, 1);
    EXPECT_FALSE(Net().NeedSave());
    EXPECT_EQ(Net()._New, yvtLine);

    // The second press adds an ordinary node and the segment, and goes on from the new node.
    EXPECT_FALSE(Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(300, 100)));
    ASSERT_EQ(Net().GetNodeSize(), 2);
    ASSERT_EQ(Net().GetAreaSize(), 1);
    EXPECT_EQ(Net().Area[1].Top1, 1);
    EXPECT_EQ(Net().Area[1].Top2, 2);
    EXPECT_EQ(Net().Node[2]._type, ntNode);
    EXPECT_EQ(Net().lineOut, 2);
    EXPECT_EQ(Net()._New, yvtLine);
    // The segment is one closed step; the next one is open for the segment that follows.
    ASSERT_EQ(UndoPos(), pos0 + 2);
    // The position counts steps while Item() counts from zero, so Item(pos0) is the first step
    // made after pos0 was read. With pos0 at 0, the position is now 2, Item(0) is the drawn
    // segment and Item(1) waits for the next.
    EXPECT_FALSE(Project->UndoRedo()->Item(pos0)->IsOpen());
    EXPECT_TRUE(Project->UndoRedo()->Item(pos0 + 1)->IsOpen());
    EXPECT_TRUE(Net().NeedSave());

    // A press on the node the drawing goes on from does nothing.
    EXPECT_TRUE(Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(300, 100)));
    EXPECT_EQ(Net().GetNodeSize(), 2);
    EXPECT_EQ(Net().GetAreaSize(), 1);
    EXPECT_EQ(Net().lineOut, 2);

    // A press on an existing node completes the segment and ends the drawing.
    const int exitNode = AddNode(300, 300, ntExit);
    EXPECT_TRUE(Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(300, 300)));
    ASSERT_EQ(Net().GetAreaSize(), 2);
    EXPECT_EQ(Net().Area[2].Top1, 2);
    EXPECT_EQ(Net().Area[2].Top2, exitNode);
    EXPECT_EQ(Net().lineOut, 0);
    EXPECT_EQ(Net()._New, yvtLine);
}

TEST_F(TInputToolsTest, PressOnASegmentSplitsItAndEndsTheDrawing)
{
    UseNetwork();
    const int a = AddNode(100, 100);
    const int b = AddNode(400, 100);
    Net().AddArea(a, b, atHorizontal);
    const int c = AddNode(250, 300);
    Model()->YV_AddLine();

    Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(250, 300)); // start at c
    EXPECT_EQ(Net().lineOut, c);
    EXPECT_FALSE(Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(250, 100)));

    ASSERT_EQ(Net().GetNodeSize(), 4);
    // The nodes a, b and c are 1, 2 and 3, so the node made by the split is 4.
    const int split = 4;
    // The split point lies where the press was, off the grid.
    EXPECT_EQ(Net().Node[split].X, 250);
    EXPECT_EQ(Net().Node[split].Y, 100);
    ASSERT_EQ(Net().GetAreaSize(), 3);
    // The split keeps segment 1 for the half from a and appends the half to b as segment 2. The
    // segment being drawn comes after both, as segment 3 from c to the split node.
    EXPECT_EQ(Net().Area[1].Top1, a);
    EXPECT_EQ(Net().Area[1].Top2, split);
    EXPECT_EQ(Net().Area[2].Top1, split);
    EXPECT_EQ(Net().Area[2].Top2, b);
    EXPECT_EQ(Net().Area[3].Top1, c);
    EXPECT_EQ(Net().Area[3].Top2, split);
    EXPECT_EQ(Net().lineOut, 0);
    EXPECT_EQ(Net()._New, yvtLine);
}

TEST_F(TInputToolsTest, RefusedQuestionDropsTheOpenSegment)
{
    UseNetwork();
    Model()->YV_AddLine();
    Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(100, 100));
    // Set only after the start node exists, so it is the segment that meets the refusal.
    Question.Allow = false;
    EXPECT_FALSE(Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(300, 100)));
    EXPECT_EQ(Net().GetAreaSize(), 0);
    EXPECT_EQ(Net().lineOut, 0);
    EXPECT_EQ(Net()._New, yvtLine);
    // Proves that the question was put for a segment, so the missing segment is due to the refusal
    // and not to a press that went astray.
    EXPECT_TRUE(Question.Asked.contains(it_YVArea));
}

// Differs from a refused question, which resets lineOut to 0: here the start node is kept, so the
// user can go on and pick another end.
TEST_F(TInputToolsTest, RejectedSegmentKeepsTheDrawingOpen)
{
    UseNetwork();
    const int a = AddNode(100, 100);
    const int b = AddNode(300, 100);
    Net().AddArea(a, b, atHorizontal);
    Model()->YV_AddLine();
    Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(100, 100));
    EXPECT_EQ(Net().lineOut, a);
    // The same pair again is no new segment; the drawing stays at a.
    EXPECT_TRUE(Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(300, 100)));
    EXPECT_EQ(Net().GetAreaSize(), 1);
    EXPECT_EQ(Net().lineOut, a);
}

TEST_F(TInputToolsTest, RightClickAbandonsTheSegmentOrSwitchesTheToolOff)
{
    UseNetwork();
    Model()->YV_AddLine();
    Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(100, 100));
    ASSERT_EQ(Net().lineOut, 1);

    // While a segment is drawn: only the segment goes, the tool stays; the press is used.
    Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(300, 100));
    ASSERT_EQ(Net().lineOut, 2);
    // Counts the closed step of the drawn segment and the open one for the next. From a position
    // of 0 before the drawing this is 2, and the right click brings it to 1.
    const int pos = UndoPos();
    EXPECT_TRUE(Model()->DoMouseDown(Qt::RightButton, NoKeys, QPoint(500, 500)));
    EXPECT_EQ(Net().lineOut, 0);
    // The step opened for the abandoned segment is dropped; the drawn one stays.
    EXPECT_EQ(UndoPos(), pos - 1);
    EXPECT_EQ(Net().GetAreaSize(), 1);
    EXPECT_EQ(Net()._New, yvtLine);

    // Without a segment: the tool is switched off and the popup menu may open.
    EXPECT_FALSE(Model()->DoMouseDown(Qt::RightButton, NoKeys, QPoint(500, 500)));
    EXPECT_EQ(Net()._New, yvtNone);
    EXPECT_EQ(Viewer.Cursors.last(), 0);
}

// Before a save the segment under way goes: a lone start node with its open step, while the node
// a chain goes on from stays, being the end of a drawn segment. The tool stays in both cases.
TEST_F(TInputToolsTest, HalfDrawnSegmentIsDroppedBeforeASave)
{
    UseNetwork();
    Model()->YV_AddLine();
    Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(100, 100));
    Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(300, 100));
    ASSERT_EQ(Net().lineOut, 2);
    const int pos = UndoPos();
    Model()->EndHalfDrawn();
    EXPECT_EQ(Net().lineOut, 0);
    EXPECT_EQ(Net().GetNodeSize(), 2);
    EXPECT_EQ(Net().GetAreaSize(), 1);
    EXPECT_EQ(UndoPos(), pos - 1);
    EXPECT_EQ(Net()._New, yvtLine);

    // The flag is compared with its value before the press, since making a lone start node and
    // dropping it again must leave it as it was.
    const bool modified = Net().NeedSave();
    Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(500, 300));
    ASSERT_EQ(Net().GetNodeSize(), 3);
    Model()->EndHalfDrawn();
    EXPECT_EQ(Net().GetNodeSize(), 2);
    EXPECT_EQ(Net().GetAreaSize(), 1);
    EXPECT_EQ(Net().lineOut, 0);
    EXPECT_EQ(Net().NeedSave(), modified);
    EXPECT_EQ(Net()._New, yvtLine);

    // Nothing under way: nothing changes.
    Model()->EndHalfDrawn();
    EXPECT_EQ(Net().GetNodeSize(), 2);
    EXPECT_EQ(UndoPos(), pos - 1);
}

TEST_F(TInputToolsTest, RightClickSelectsTheNodeUnderTheMouseAlone)
{
    UseNetwork();
    const int a = AddNode(100, 100);
    const int b = AddNode(300, 100, ntEnter);
    // Selected in advance, so that the right click has another selection to clear.
    Net().Node[a].select = true;
    QList<QPair<TTDItemType, int>> selected;
    Model()->OnModelObjectSelect = [&](TFireModel *, TTDItemType AType, int AIndex) {
        selected.append({AType, AIndex});
    };
    EXPECT_FALSE(Model()->DoMouseDown(Qt::RightButton, NoKeys, QPoint(300, 100)));
    EXPECT_FALSE(Net().Node[a].select);
    EXPECT_TRUE(Net().Node[b].select);
    ASSERT_FALSE(selected.isEmpty());
    // The reported type follows the kind of node: an ntEnter node comes as it_YVEnter. The last
    // report is the one checked, as the list may hold earlier ones.
    EXPECT_EQ(selected.last().first, it_YVEnter);
    EXPECT_EQ(selected.last().second, b);
}

// ---- Node presses, drags and frames ------------------------------------------------------------

TEST_F(TInputToolsTest, CtrlPressOnASelectedNodeUnselectsOnlyIt)
{
    UseNetwork();
    const int a = AddNode(100, 100);
    const int b = AddNode(300, 100);
    Press(100, 100);
    // With Ctrl an unselected node joins the selection, and the same press repeated below takes it
    // out again.
    Press(300, 100, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(Net().Node[a].select);
    EXPECT_TRUE(Net().Node[b].select);

    Press(300, 100, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(Net().Node[a].select);
    EXPECT_FALSE(Net().Node[b].select);

    // A plain press on another node keeps nothing else.
    Press(300, 100);
    EXPECT_FALSE(Net().Node[a].select);
    EXPECT_TRUE(Net().Node[b].select);
}

TEST_F(TInputToolsTest, NodeDragIsOneUndoStep)
{
    UseNetwork();
    const int a = AddNode(100, 100);
    const int pos0 = UndoPos();
    Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(100, 100));
    // Six moves of 10 each, so a step recorded per move would show up as more than one in the undo
    // position.
    for (int x = 110; x <= 160; x += 10)
        Model()->DoMouseMove(Qt::LeftButton, NoKeys, QPoint(x, 100));
    EXPECT_TRUE(Model()->IsMouseMoving());
    Model()->DoMouseUp(Qt::LeftButton, NoKeys, QPoint(160, 100));
    EXPECT_FALSE(Model()->IsMouseMoving());
    const int x0 = THollant::SnapToGrid(QPoint(100, 100)).x();
    // The drag adds the mouse's travel, 160 - 100 = 60, to the snapped start, and does not put the
    // node under the mouse. OldX has caught up with X after the release.
    EXPECT_EQ(Net().Node[a].X, x0 + 60);
    EXPECT_EQ(Net().Node[a].OldX, x0 + 60);
    EXPECT_EQ(UndoPos(), pos0 + 1);
    EXPECT_TRUE(Net().NeedSave());

    Project->DoUndo();
    EXPECT_EQ(Model()->Hollant()->Node[a].X, x0);
}

TEST_F(TInputToolsTest, FrameSelectsOnlyWhenReleasedElsewhere)
{
    UseNetwork();
    const int a = AddNode(100, 100);
    const int b = AddNode(300, 100);
    Net().AddArea(a, b, atHorizontal);
    const int far = AddNode(900, 900);

    // Released at its start: no selection changes.
    Net().Node[far].select = true;
    Model()->DoMouseDown(Qt::LeftButton, Qt::ControlModifier, QPoint(50, 50));
    EXPECT_TRUE(Net().ramka);
    Model()->DoMouseUp(Qt::LeftButton, Qt::ControlModifier, QPoint(50, 50));
    EXPECT_FALSE(Net().ramka);
    EXPECT_TRUE(Net().Node[far].select);
    EXPECT_FALSE(Net().Node[a].select);

    // The frame from (50, 50) to (350, 150) takes in nodes a and b and the segment between them.
    // The far node at (900, 900) is outside and, with no Ctrl held, loses its selection.
    Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(50, 50));
    Model()->DoMouseMove(Qt::LeftButton, NoKeys, QPoint(350, 150));
    Model()->DoMouseUp(Qt::LeftButton, NoKeys, QPoint(350, 150));
    EXPECT_TRUE(Net().Node[a].select);
    EXPECT_TRUE(Net().Node[b].select);
    EXPECT_TRUE(Net().Area[1].select);
    EXPECT_FALSE(Net().Node[far].select);
}

TEST_F(TInputToolsTest, NodeToolsAddNodesOfTheirKind)
{
    UseNetwork();
    const struct {
        void (TFireModel::*Command)();
        int Tool;
        quint8 Kind;
        const char *Cursor;
    } cases[] = {
        {&TFireModel::YV_AddEntrance, yvtEnter, ntEnter, "vhod"},
        {&TFireModel::YV_AddExit, yvtExit, ntExit, "vihod"},
        {&TFireModel::YV_AddNode, yvtNode, ntNode, "uzel"},
    };
    int x = 100;
    for (const auto &c : cases) {
        (Model()->*c.Command)();
        EXPECT_EQ(Net()._New, c.Tool);
        EXPECT_EQ(TFireModel::ToolCursorName(c.Tool), QString::fromLatin1(c.Cursor));
        Press(x, 200);
        EXPECT_EQ(Net().Node[Net().GetNodeSize()]._type, c.Kind);
        EXPECT_EQ(Net().Node[Net().GetNodeSize()].X, THollant::SnapToGrid(QPoint(x, 200)).x());
        // Moves on so that the next press meets empty space and not the node just added.
        x += 100;
    }
    EXPECT_EQ(Net().GetNodeSize(), 3);
}

TEST_F(TInputToolsTest, DoubleClickWithAToolActiveEditsNothing)
{
    UseNetwork();
    AddNode(100, 100);
    int edits = 0;
    Model()->OnModelObjectEdit = [&](TFireModel *, TTDItemType, TClonableObject *, TSyncableObjectList *, int,
                                     bool &AChanged) {
        ++edits;
        AChanged = true;
    };
    Model()->YV_AddNode();
    EXPECT_FALSE(Model()->DoDblClick(QPoint(100, 100)));
    EXPECT_EQ(edits, 0);
    // The same double click on the same node now reaches the handler, which shows that the active
    // tool and not the position held it back before.
    Model()->YV_Cancel();
    EXPECT_TRUE(Model()->DoDblClick(QPoint(100, 100)));
    EXPECT_EQ(edits, 1);
}

// ---- Fire plan: keyboard moves, presses, cancel ------------------------------------------------

TEST_F(TInputToolsTest, CtrlArrowsMoveTheSelectionAsOneUndoStep)
{
    TGraphicRoom *room = AddRoom(QRect(100, 100, 200, 100));
    Model()->SetDrawType(dtOvindra, false);
    Plan().SelectObject(room, false, false, false);
    // The plan puts its selection into the viewer's Frames, so this confirms that the arrows have
    // something to move.
    ASSERT_FALSE(Viewer.Frames.IsEmpty());
    const QPoint start = room->Bounds.first();
    const int pos0 = UndoPos();

    for (int key : {int(Qt::Key_Left), int(Qt::Key_Left), int(Qt::Key_Up), int(Qt::Key_Left)}) {
        int k = key;
        Model()->DoKeyDown(k, Qt::ControlModifier);
    }
    EXPECT_TRUE(Model()->IsKeyMoving());
    // Each arrow press moves the room by one unit: three to the left and one up give (-3, -1).
    EXPECT_EQ(room->Bounds.first(), start + QPoint(-3, -1));
    // One step, open while Ctrl is held.
    ASSERT_EQ(UndoPos(), pos0 + 1);
    EXPECT_TRUE(Project->UndoRedo()->Item(pos0)->IsOpen());

    // Letting go of Ctrl is what ends the key move and closes its step; the arrows need no key-up
    // of their own.
    int ctrl = Qt::Key_Control;
    Model()->DoKeyUp(ctrl, NoKeys);
    EXPECT_FALSE(Model()->IsKeyMoving());
    ASSERT_EQ(UndoPos(), pos0 + 1);
    EXPECT_FALSE(Project->UndoRedo()->Item(pos0)->IsOpen());
    EXPECT_EQ(Project->UndoRedo()->LockedCount(), 0);

    Project->DoUndo();
    EXPECT_EQ(Model()->Ovindra()->Rooms.GetItem(0)->Bounds.first(), start);
}

// A step is kept only if the geometry differs at the end. Otherwise an undo after a move there and
// back would appear to do nothing.
TEST_F(TInputToolsTest, AMoveThatEndsWhereItBeganRecordsNoStep)
{
    TGraphicRoom *room = AddRoom(QRect(100, 100, 200, 100));
    Model()->SetDrawType(dtOvindra, false);
    const QPolygon start = room->Bounds;
    const int pos0 = UndoPos();
    // By keys: left and back right.
    Plan().SelectObject(room, false, false, false);
    for (int key : {int(Qt::Key_Left), int(Qt::Key_Right)}) {
        int k = key;
        Model()->DoKeyDown(k, Qt::ControlModifier);
    }
    int ctrl = Qt::Key_Control;
    Model()->DoKeyUp(ctrl, NoKeys);
    EXPECT_EQ(room->Bounds, start);
    EXPECT_EQ(UndoPos(), pos0) << "keys";
    // By the mouse, grabbed away from its label: there and back, then the next press closes it.
    Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(120, 120));
    Model()->DoMouseMove(Qt::LeftButton, NoKeys, QPoint(170, 140));
    Model()->DoMouseMove(Qt::LeftButton, NoKeys, QPoint(120, 120));
    Model()->DoMouseUp(Qt::LeftButton, NoKeys, QPoint(120, 120));
    // The release leaves the mouse move unsettled. This press on empty space ends it, so the undo
    // position is read only afterwards.
    Press(900, 900);
    EXPECT_EQ(room->Bounds, start);
    EXPECT_EQ(UndoPos(), pos0) << "mouse";
    EXPECT_EQ(Project->UndoRedo()->LockedCount(), 0);
    // A real move still is one step, and undone.
    Plan().SelectObject(room, false, false, false);
    Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(120, 120));
    Model()->DoMouseMove(Qt::LeftButton, NoKeys, QPoint(170, 140));
    Model()->DoMouseUp(Qt::LeftButton, NoKeys, QPoint(170, 140));
    Press(900, 900);
    EXPECT_NE(room->Bounds, start);
    EXPECT_EQ(UndoPos(), pos0 + 1);
    Project->DoUndo();
    EXPECT_EQ(Model()->Ovindra()->Rooms.GetItem(0)->Bounds, start);
}

TEST_F(TInputToolsTest, ArrowsWithoutCtrlOrSelectionDoNothing)
{
    TGraphicRoom *room = AddRoom(QRect(100, 100, 200, 100));
    Model()->SetDrawType(dtOvindra, false);
    const QPoint start = room->Bounds.first();
    const int pos0 = UndoPos();
    // Each of the three presses below lacks one thing a key move needs: a selection, then Ctrl,
    // then an arrow key.
    int key = Qt::Key_Left;
    Model()->DoKeyDown(key, Qt::ControlModifier); // nothing selected
    Plan().SelectObject(room, false, false, false);
    Model()->DoKeyDown(key, NoKeys); // no Ctrl
    key = Qt::Key_A;
    Model()->DoKeyDown(key, Qt::ControlModifier); // no arrow
    EXPECT_EQ(room->Bounds.first(), start);
    EXPECT_FALSE(Model()->IsKeyMoving());
    EXPECT_EQ(UndoPos(), pos0);
}

TEST_F(TInputToolsTest, RightClickOnAnObjectSelectsItForThePopup)
{
    TGraphicRoom *room = AddRoom(QRect(100, 100, 200, 100));
    Model()->SetDrawType(dtOvindra, false);
    // False leaves the press free for the popup menu, while the room under the mouse is already
    // selected for it.
    EXPECT_FALSE(Model()->DoMouseDown(Qt::RightButton, NoKeys, QPoint(150, 150)));
    EXPECT_TRUE(Plan().IsObjectSelected(room));
}

TEST_F(TInputToolsTest, RightClickFinishesAPolygonBeingDrawn)
{
    Model()->SetDrawType(dtOvindra, false);
    Model()->XQ_AddRoom();
    EXPECT_TRUE(Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(100, 100)));
    // Corners are set by separate clicks, so the mouse travels between them with no button held.
    Model()->DoMouseMove(Qt::NoButton, NoKeys, QPoint(300, 100));
    EXPECT_TRUE(Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(300, 100)));
    Model()->DoMouseMove(Qt::NoButton, NoKeys, QPoint(300, 300));
    EXPECT_TRUE(Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(300, 300)));
    Model()->DoMouseMove(Qt::NoButton, NoKeys, QPoint(100, 300));
    EXPECT_TRUE(Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(100, 300)));
    ASSERT_TRUE(Plan().NewObject()->IsEditing());
    // Here the right press is used up by finishing the polygon and returns true, unlike a right
    // press on an object. The tool stays on for the next room.
    EXPECT_TRUE(Model()->DoMouseDown(Qt::RightButton, NoKeys, QPoint(100, 300)));
    EXPECT_FALSE(Plan().NewObject()->IsEditing());
    EXPECT_EQ(Plan().Rooms.Count(), 1);
    EXPECT_EQ(Plan().State(), stAddNewRoom);
}

// A rectangle is drawn by two clicks or by one drag from corner to corner; a click that does not
// move leaves the rectangle open for the second click.
TEST_F(TInputToolsTest, ARectangleIsDrawnByTwoClicksOrByOneDrag)
{
    Model()->SetDrawType(dtOvindra, false);
    struct TCase {
        const char *Way;
        // A release (2, 1) away from the press still counts as a click, while (200, 160) away is a
        // drag that completes the rectangle.
        QPoint ReleaseAt; // of the first press
        bool SecondClick;
    } const cases[] = {
        {"drag", QPoint(300, 260), false},
        {"two clicks", QPoint(100, 100), true},
        {"a shake of the hand is a click", QPoint(102, 101), true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Way);
        // Rooms from earlier cases stay in the plan. Items count from zero, so the old count is
        // the index of the room this case adds.
        const int rooms = Plan().Rooms.Count();
        Model()->XQ_AddRoomRect();
        EXPECT_TRUE(Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(100, 100)));
        Model()->DoMouseMove(Qt::LeftButton, NoKeys, c.ReleaseAt);
        Model()->DoMouseUp(Qt::LeftButton, NoKeys, c.ReleaseAt);
        EXPECT_EQ(Plan().Rooms.Count(), rooms + (c.SecondClick ? 0 : 1));
        if (c.SecondClick) {
            ASSERT_TRUE(Plan().NewObject()->IsEditing());
            Model()->DoMouseMove(Qt::NoButton, NoKeys, QPoint(300, 260));
            Press(300, 260);
        }
        ASSERT_EQ(Plan().Rooms.Count(), rooms + 1);
        EXPECT_EQ(Plan().Rooms.GetItem(rooms)->Bounds.boundingRect(),
                  QRect(QPoint(100, 100), QPoint(300, 260)));
        EXPECT_FALSE(Plan().NewObject()->IsEditing());
        // Ends the tool, so that the next case starts it afresh.
        Model()->DoCancel(false);
    }
}

TEST_F(TInputToolsTest, SoftCancelKeepsAddingToolsHardCancelEndsThem)
{
    struct {
        void (TFireModel::*Command)();
        TState State;
        // Tells whether the state outlives DoCancel(true). Moving an object does not: the plan is
        // back in stDraw at once, and the hard cancel that follows leaves it there.
        bool KeptBySoft;
    } const cases[] = {
        {&TFireModel::XQ_AddRoom, stAddNewRoom, true},
        {&TFireModel::XQ_AddDoorRect, stAddNewDoorRect, true},
        {&TFireModel::XQ_AddCalcPoint, stAddNewCalcPoint, true},
        {&TFireModel::DeleteElement, stDelete, true},
        {&TFireModel::XQ_MoveObject, stEditPosition, false},
    };
    for (const auto &c : cases) {
        (Model()->*c.Command)();
        EXPECT_EQ(Plan().State(), c.State);
        Model()->DoCancel(true);
        EXPECT_EQ(Plan().State(), c.KeptBySoft ? c.State : stDraw) << c.State;
        Model()->DoCancel(false);
        EXPECT_EQ(Plan().State(), stDraw);
    }
}

TEST_F(TInputToolsTest, SoftCancelKeepsTheNetworkToolHardCancelDropsIt)
{
    UseNetwork();
    Model()->YV_AddLine();
    // Starts a segment, so the soft cancel has something to drop: lineOut goes to 0 while the tool
    // stays.
    Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(100, 100));
    Model()->DoCancel(true);
    EXPECT_EQ(Net().lineOut, 0);
    EXPECT_EQ(Net()._New, yvtLine);
    Model()->DoCancel(false);
    EXPECT_EQ(Net()._New, yvtNone);
}

TEST_F(TInputToolsTest, PressOutsideThePlanIsConsumed)
{
    UseNetwork();
    Model()->YV_AddNode();
    // The node tool is on, so a press inside the plan would have added a node; true here means the
    // press was swallowed.
    EXPECT_TRUE(Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(-50, -50)));
    EXPECT_EQ(Net().GetNodeSize(), 0);
}

// ---- The scale tool ----------------------------------------------------------------------------

class TScaleToolTest : public TInputToolsTest {
protected:
    THostServicesScope Host;

    // Starts the tool and picks two points; the dialog answers ACode.
    void PickTwoPoints(int ACode, double ALength = 10)
    {
        // The handler stays installed after this method returns, so ACode and ALength are captured
        // by value. It also holds this and must not be called once the test object is gone.
        HostServices().ScaleDialog = [=, this](TScale *AScale, TFloorList *, const QPoint &, bool) {
            ++Dialogs;
            // Does to the scale what the answer implies: 1 accepts it, 12 accepts it for all
            // floors, 11 clears the points, and 2, the cancel, leaves it alone.
            if (ACode == 1 || ACode == 12)
                AScale->SetLength(ALength);
            if (ACode == 11)
                AScale->Points.clear();
            return ACode;
        };
        // A failed ASSERT leaves only this helper; the calling test would still go on to its own
        // checks.
        ASSERT_TRUE(Model()->DoSetScale());
        EXPECT_EQ(Plan().State(), stSetScale);
        Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(100, 100));
        Model()->DoMouseMove(Qt::NoButton, NoKeys, QPoint(300, 100));
        Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(300, 100));
        // Two points make the scale set but do not open the dialog. That takes a further press,
        // made below on the second point.
        EXPECT_EQ(Dialogs, 0);
        EXPECT_TRUE(Plan().Scale()->IsSet());
        Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(300, 100));
        EXPECT_EQ(Dialogs, 1);
    }

    int Dialogs = 0;
};

TEST_F(TScaleToolTest, AcceptedScaleBecomesDefaultAndIsOneUndoStep)
{
    const int pos0 = UndoPos();
    PickTwoPoints(1);
    EXPECT_EQ(Plan().State(), stDraw);
    EXPECT_TRUE(Plan().Scale()->IsDefault());
    EXPECT_TRUE(Plan().NeedSave());
    EXPECT_EQ(UndoPos(), pos0 + 1);
    EXPECT_EQ(Project->UndoRedo()->LockedCount(), 0);
}

TEST_F(TScaleToolTest, AcceptedForAllFloorsCopiesTheScale)
{
    // The second floor has to exist before the scale is accepted, as the copy goes to floors
    // already there. Its index is 1, the first floor being 0.
    Plan().AddFloor();
    PickTwoPoints(12, 20);
    EXPECT_EQ(Plan().State(), stDraw);
    EXPECT_TRUE(Plan().FloorScale(1)->IsSet());
    EXPECT_DOUBLE_EQ(Plan().FloorScale(1)->Length(), 20);
}

TEST_F(TScaleToolTest, CancelRollsTheScaleBack)
{
    const int pos0 = UndoPos();
    PickTwoPoints(2);
    EXPECT_EQ(Plan().State(), stDraw);
    // PickTwoPoints has seen the scale set before the dialog answered, so finding it unset shows
    // that the picked points were taken back, and the unchanged position that no step remains.
    EXPECT_FALSE(Plan().Scale()->IsSet());
    EXPECT_EQ(UndoPos(), pos0);
    EXPECT_EQ(Project->UndoRedo()->LockedCount(), 0);
}

TEST_F(TScaleToolTest, ClearedScaleKeepsTheToolForNewPoints)
{
    PickTwoPoints(11);
    EXPECT_EQ(Plan().State(), stSetScale);
    EXPECT_FALSE(Plan().Scale()->IsSet());
    Model()->DoMouseDown(Qt::LeftButton, NoKeys, QPoint(100, 200));
    // One point and not three: the cleared points are gone, and picking starts over.
    EXPECT_EQ(Plan().Scale()->Points.size(), 1);
    Model()->DoCancel(false);
    EXPECT_EQ(Plan().State(), stDraw);
    // Cancelling with a single point picked must also release any lock on the undo history.
    EXPECT_EQ(Project->UndoRedo()->LockedCount(), 0);
}

TEST_F(TScaleToolTest, RefusedQuestionDoesNotStartTheTool)
{
    Question.Allow = false;
    // The question comes before the tool starts, so a refusal leaves the plan in its drawing
    // state.
    EXPECT_FALSE(Model()->DoSetScale());
    EXPECT_EQ(Plan().State(), stDraw);
}

} // namespace
