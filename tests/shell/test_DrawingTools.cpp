// The drawing tools as a user meets them in the main window: tool-bar buttons, mouse presses in
// the plan viewer and keys. A polygon is finished by a right click, the select arrow and Esc end a
// tool and a drawing under way, the pressed button always names the tool in effect, a segment
// still being drawn is never saved, and a refused drawing says why.
#include "ShellFixture.h"

#include "base/u_BackgroundRun.h"
#include "common/RecordingPrompts.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_ModelViewer.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/u_ShellDialogs.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>

// Shortcut handling of a real key press (exported by QtGui; the test library is not linked).
bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                  const QString &text, bool autorep, ushort count);

namespace {

class TDrawingDialogs : public IShellDialogs {
public:
    // The questions and messages of the commands, while the fake lives.
    TRecordingPrompts Prompts;
    TDrawingDialogs()
    {
        Prompts.PassMessagesOn = true;
        ShowDrivenDialogs(Prompts);
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                Asked << APrompt.Text;
        };
        Prompts.Answer = [](const TRecordingPrompts::TPrompt &) { return pbNo; };
        Prompts.AnswerProjectFiles(&SaveName, &OpenName);
    }
    QStringList Asked;
    QString SaveName, OpenName;
    bool NewScenario(TFMScenario &, int &, int &, QString &) override { return false; }
    int GridMessageDlg(const QString &, const QStringList &) override { return -1; }
    bool ModalActive() override { return false; }
};

class TDrawingTools : public TShellTest {
public:
    void SetUp() override
    {
        TShellTest::SetUp();
        TActions_DataModule::SetShellDialogs(&dialogs);
        Start();
        viewer = Window().findChild<TModelViewer *>(QStringLiteral("ModelViewer"));
        ASSERT_NE(viewer, nullptr);
        Window().resize(1200, 900);
        Window().show();
        QApplication::setActiveWindow(&Window());
        Actions().UpdateActions();
    }
    void TearDown() override
    {
        TShellTest::TearDown();
        TActions_DataModule::SetShellDialogs(nullptr);
    }

    TFMScenario &Project() { return *Window().FireModelScenario(); }
    TFireModel &Model() { return *Project().ActiveModel(); }
    TGraphicXQ &Plan() { return *Model().Ovindra(); }
    THollant &Net() { return *Model().Hollant(); }
    QPoint PlanPos(const QPoint &AControl) { return viewer->Viewport().ControlToBitmap(AControl); }

    void Mouse(QWidget *AWidget, QEvent::Type AType, const QPoint &APos, Qt::MouseButton AButton,
               Qt::MouseButtons AButtons)
    {
        QMouseEvent e(AType, QPointF(APos), AWidget->mapToGlobal(QPointF(APos)), AButton, AButtons,
                      Qt::NoModifier);
        QApplication::sendEvent(AWidget, &e);
    }
    void MoveTo(const QPoint &APos) { Mouse(viewer->viewport(), QEvent::MouseMove, APos, Qt::NoButton, {}); }
    void Click(const QPoint &APos, Qt::MouseButton AButton = Qt::LeftButton)
    {
        MoveTo(APos);
        Mouse(viewer->viewport(), QEvent::MouseButtonPress, APos, AButton, AButton);
        Mouse(viewer->viewport(), QEvent::MouseButtonRelease, APos, AButton, {});
    }
    void DoubleClick(const QPoint &APos)
    {
        Click(APos);
        Mouse(viewer->viewport(), QEvent::MouseButtonDblClick, APos, Qt::LeftButton, Qt::LeftButton);
        Mouse(viewer->viewport(), QEvent::MouseButtonRelease, APos, Qt::LeftButton, {});
    }
    void Esc()
    {
        viewer->setFocus();
        const QString text = QStringLiteral("\x1b");
        if (qt_sendShortcutOverrideEvent(viewer, 0, Qt::Key_Escape, Qt::NoModifier, text, false, 1))
            return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, text);
        QApplication::sendEvent(viewer, &press);
    }
    // A click on the tool-bar button of the action.
    void Button(const char *AAction)
    {
        QToolButton *button = nullptr;
        for (QToolBar *bar : {Window().ToolBar_FireModel, Window().tlbHollant})
            if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(Act(AAction))))
                button = b;
        ASSERT_NE(button, nullptr) << AAction;
        ASSERT_TRUE(button->isEnabled()) << AAction;
        const QPoint c = button->rect().center();
        Mouse(button, QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
        Mouse(button, QEvent::MouseButtonRelease, c, Qt::LeftButton, {});
    }
    void View(const char *AAction)
    {
        Act(AAction)->trigger();
        Actions().UpdateActions();
    }
    // The one tool button shown pressed.
    QString PressedTool()
    {
        QString pressed;
        for (QAction *a : Actions().Actions())
            if (a->isCheckable() && a->isChecked() && a->actionGroup() != nullptr &&
                a->actionGroup() == Act("act_EditCancel")->actionGroup())
                pressed += a->objectName();
        return pressed;
    }

    TDrawingDialogs dialogs;
    TModelViewer *viewer = nullptr;
};

const QList<QPoint> DrawnLShape{QPoint(100, 100), QPoint(400, 100), QPoint(400, 250),
                                QPoint(250, 250), QPoint(250, 400), QPoint(100, 400)};

} // namespace

// ---- Polygon rooms --------------------------------------------------------------------------------

// Six corners and a right click make a room of exactly those six corners, whatever the user did
// at the end of the outline first; the tool stays for the next room and nothing follows the mouse.
TEST_F(TDrawingTools, PolygonRoomIsFinishedByARightClick)
{
    const struct {
        const char *name;
        std::function<void(TDrawingTools &)> before;
    } cases[] = {
        {"right click alone", [](TDrawingTools &) {}},
        {"click on the first corner", [](TDrawingTools &t) { t.Click(DrawnLShape[0]); }},
        {"first corner a pixel off", [](TDrawingTools &t) { t.Click(DrawnLShape[0] + QPoint(1, -1)); }},
        {"double click on the last corner", [](TDrawingTools &t) { t.DoubleClick(DrawnLShape[5]); }},
    };
    View("act_ViewOvindra");
    for (const auto &c : cases) {
        Button("act_XQ_AddRoom");
        ASSERT_EQ(Plan().State(), stAddNewRoom) << c.name;
        const int before = Plan().Rooms.Count();
        for (const QPoint &p : DrawnLShape)
            Click(p);
        c.before(*this);
        MoveTo(QPoint(600, 500));
        Click(QPoint(600, 500), Qt::RightButton);
        ASSERT_EQ(Plan().Rooms.Count(), before + 1) << c.name;
        QPolygon expected;
        for (const QPoint &p : DrawnLShape)
            expected << PlanPos(p);
        EXPECT_EQ(Plan().Rooms.GetItem(before)->Bounds, expected) << c.name;
        EXPECT_FALSE(Plan().NewObject()->IsEditing()) << c.name;
        EXPECT_FALSE(viewer->PopupAllowed()) << c.name;
        EXPECT_EQ(Plan().State(), stAddNewRoom) << c.name;
        EXPECT_EQ(PressedTool(), QStringLiteral("act_XQ_AddRoom")) << c.name;
        // The room stays as it is when the mouse moves on.
        MoveTo(QPoint(700, 600));
        EXPECT_EQ(Plan().Rooms.GetItem(before)->Bounds, expected) << c.name;
        // Each room is one undo step.
        Act("act_EditUnDo")->trigger();
        EXPECT_EQ(Project().ActiveModel()->Ovindra()->Rooms.Count(), before) << c.name;
    }
}

// ---- Ending a tool ------------------------------------------------------------------------------

// The select arrow and Esc end the tool: the arrow shows pressed, a click selects instead of
// drawing, and the button of the tool is released.
TEST_F(TDrawingTools, SelectArrowAndEscEndTheTool)
{
    const struct {
        const char *name;
        std::function<void(TDrawingTools &)> end;
    } ways[] = {
        {"select arrow", [](TDrawingTools &t) { t.Button("act_EditCancel"); }},
        {"Esc", [](TDrawingTools &t) { t.Esc(); }},
    };
    for (const auto &w : ways) {
        Act("act_FileNew")->trigger();
        View("act_ViewOvindra");
        Button("act_XQ_AddRoomRect");
        EXPECT_EQ(PressedTool(), QStringLiteral("act_XQ_AddRoomRect")) << w.name;
        const int rooms = Plan().Rooms.Count();
        Click(QPoint(100, 100));
        Click(QPoint(300, 250));
        ASSERT_EQ(Plan().Rooms.Count(), rooms + 1) << w.name;
        w.end(*this);
        EXPECT_EQ(Plan().State(), stDraw) << w.name;
        EXPECT_EQ(PressedTool(), QStringLiteral("act_EditCancel")) << w.name;
        Click(QPoint(200, 180));
        EXPECT_EQ(Plan().Selection()->Count(), 1) << w.name;
        Click(QPoint(500, 500));
        Click(QPoint(700, 600));
        EXPECT_EQ(Plan().Rooms.Count(), rooms + 1) << w.name;

        View("act_ViewHollant");
        const int nodes = Net().GetNodeSize();
        Button("act_YV_AddNode");
        EXPECT_EQ(PressedTool(), QStringLiteral("act_YV_AddNode")) << w.name;
        Click(QPoint(150, 500));
        ASSERT_EQ(Net().GetNodeSize(), nodes + 1) << w.name;
        w.end(*this);
        EXPECT_EQ(Net()._New, yvtNone) << w.name;
        EXPECT_EQ(PressedTool(), QStringLiteral("act_EditCancel")) << w.name;
        Click(QPoint(450, 650));
        EXPECT_EQ(Net().GetNodeSize(), nodes + 1) << w.name;
    }
}

// What is being drawn when the tool ends goes: the outline under way in the fire plan, the segment
// under way with its lone start node in the network.
TEST_F(TDrawingTools, SelectArrowAndEscCancelTheDrawingUnderWay)
{
    const struct {
        const char *name;
        std::function<void(TDrawingTools &)> end;
    } ways[] = {
        {"select arrow", [](TDrawingTools &t) { t.Button("act_EditCancel"); }},
        {"Esc", [](TDrawingTools &t) { t.Esc(); }},
    };
    for (const auto &w : ways) {
        Act("act_FileNew")->trigger();
        View("act_ViewOvindra");
        Button("act_XQ_AddRoom");
        const int rooms = Plan().Rooms.Count();
        for (int i = 0; i < 3; ++i)
            Click(DrawnLShape[i]);
        MoveTo(DrawnLShape[3]);
        ASSERT_TRUE(Plan().NewObject()->IsEditing()) << w.name;
        w.end(*this);
        EXPECT_FALSE(Plan().NewObject()->IsEditing()) << w.name;
        EXPECT_EQ(Plan().State(), stDraw) << w.name;
        Click(QPoint(600, 600), Qt::RightButton);
        EXPECT_EQ(Plan().Rooms.Count(), rooms) << w.name;

        View("act_ViewHollant");
        const int nodes = Net().GetNodeSize();
        Button("act_YV_AddLine");
        Click(QPoint(150, 500));
        ASSERT_EQ(Net().GetNodeSize(), nodes + 1) << w.name;
        ASSERT_GT(Net().lineOut, 0) << w.name;
        w.end(*this);
        EXPECT_EQ(Net().lineOut, 0) << w.name;
        EXPECT_EQ(Net().GetNodeSize(), nodes) << w.name;
        EXPECT_EQ(Net()._New, yvtNone) << w.name;
        EXPECT_EQ(PressedTool(), QStringLiteral("act_EditCancel")) << w.name;
    }
}

// The pressed button always names the tool in effect: a tool the network ends on its own (a right
// click with no segment under way) releases its button at once, a view switch ends the tool, and
// a tool in effect shows its button pressed.
TEST_F(TDrawingTools, ButtonFollowsTheToolInEffect)
{
    View("act_ViewHollant");
    Button("act_YV_AddLine");
    Click(QPoint(150, 500));
    Click(QPoint(350, 500));
    // The first right click only abandons the segment under way; the tool stays.
    Click(QPoint(600, 600), Qt::RightButton);
    EXPECT_EQ(Net()._New, yvtLine);
    EXPECT_EQ(PressedTool(), QStringLiteral("act_YV_AddLine"));
    Click(QPoint(600, 600), Qt::RightButton);
    EXPECT_EQ(Net()._New, yvtNone);
    EXPECT_EQ(PressedTool(), QStringLiteral("act_EditCancel"));

    Button("act_YV_AddNode");
    View("act_ViewOvindra");
    View("act_ViewHollant");
    EXPECT_EQ(Net()._New, yvtNone);
    EXPECT_EQ(PressedTool(), QStringLiteral("act_EditCancel"));

    // A tool put in effect without its button (as the plan does when a variant keeps its tool)
    // presses that button at the next update.
    View("act_ViewOvindra");
    Model().XQ_AddRoomRect();
    Actions().UpdateActions();
    EXPECT_EQ(PressedTool(), QStringLiteral("act_XQ_AddRoomRect"));
    View("act_ViewHollant");
    Model().YV_AddExit();
    Actions().UpdateActions();
    EXPECT_EQ(PressedTool(), QStringLiteral("act_YV_AddExit"));
}

// ---- Saving while drawing -----------------------------------------------------------------------

// A segment started on empty space has a start node only; saving (by the command or by the
// auto-save's own write) leaves it out, and the reopened project has no loose node.
TEST_F(TDrawingTools, HalfDrawnSegmentIsNeverSaved)
{
    const struct {
        const char *name;
        bool byCommand;
    } saves[] = {{"save command", true}, {"auto-save write", false}};
    for (const auto &s : saves) {
        Act("act_FileNew")->trigger();
        Actions().UpdateActions();
        View("act_ViewHollant");
        Button("act_YV_AddLine");
        Click(QPoint(150, 500));
        Click(QPoint(350, 500));
        Click(QPoint(350, 500), Qt::RightButton); // the segment is finished
        ASSERT_EQ(Net().GetNodeSize(), 2) << s.name;
        Click(QPoint(550, 500)); // a new segment starts at node 3
        ASSERT_EQ(Net().GetNodeSize(), 3) << s.name;
        const QString file = base.filePath(QStringLiteral("half-%1.fmt").arg(s.byCommand));
        if (s.byCommand) {
            dialogs.SaveName = file;
            Act("act_FileSave")->trigger();
        } else {
            const TProjectSaveSteps steps = Actions().ProjectCommands()->Storage.Save(Project(), file);
            TRunControl control;
            steps.Write(control);
            steps.Finish(true);
        }
        EXPECT_EQ(Net().GetNodeSize(), 2) << s.name;
        EXPECT_EQ(Net().GetAreaSize(), 1) << s.name;
        EXPECT_EQ(Net().lineOut, 0) << s.name;

        Act("act_FileNew")->trigger();
        dialogs.OpenName = file;
        Act("act_FileOpen")->trigger();
        ASSERT_EQ(Project().SavedFileName(), QFileInfo(file).absoluteFilePath()) << s.name;
        EXPECT_EQ(Net().GetNodeSize(), 2) << s.name;
        EXPECT_EQ(Net().GetAreaSize(), 1) << s.name;
    }
}

// ---- Refused drawings ---------------------------------------------------------------------------

// A door drawn with no width is refused with the door's size message instead of vanishing.
TEST_F(TDrawingTools, DoorOfNoWidthIsRefusedWithAMessage)
{
    View("act_ViewOvindra");
    Button("act_XQ_AddRoomRect");
    Click(QPoint(100, 100));
    Click(QPoint(300, 300));
    Button("act_XQ_AddDoorRect");
    messages.clear();
    Click(QPoint(300, 150));
    MoveTo(QPoint(300, 220));
    Click(QPoint(300, 220));
    EXPECT_EQ(Plan().Doors.Count(), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral(": Очень маленький размер двери. Дверь не создана.")))
        << messages[0].toStdString();
    EXPECT_FALSE(Plan().NewObject()->IsEditing());
}
