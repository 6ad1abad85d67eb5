// The main window with its project: commands reach the project through the command module, with
// the package written for real and the dialogs answered by a script.
#include "ShellFixture.h"

#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "common/RecordingPrompts.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UndoRedo.h"
#include "shell/u_ProjectCommands.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>

#include "plan/u_GraphicXQ.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_ModelViewer.h"

namespace {
class TScriptDialogs : public IShellDialogs {
public:
    // The questions and messages of the commands, while the fake lives.
    TRecordingPrompts Prompts;
    TScriptDialogs()
    {
        Prompts.PassMessagesOn = true;
        ShowDrivenDialogs(Prompts);
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                Asked << APrompt.Text;
        };
        Prompts.Answer = [this](const TRecordingPrompts::TPrompt &) { return Answer; };
        Prompts.AnswerProjectFiles(&SaveName, nullptr);
    }
    QStringList Asked;
    QString SaveName;
    TPromptButton Answer = pbNo;
    bool NewScenario(TFMScenario &, int &, int &, QString &) override { return false; }
    int GridMessageDlg(const QString &, const QStringList &) override { return -1; }
    bool ModalActive() override { return false; }
};

class TProjectWiring : public TShellTest {
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        TActions_DataModule::SetShellDialogs(&dialogs);
    }
    void TearDown() override
    {
        TShellTest::TearDown();
        TActions_DataModule::SetShellDialogs(nullptr);
    }
    TFMScenario &Project() { return *Window().FireModelScenario(); }
    TScriptDialogs dialogs;
};
} // namespace

TEST_F(TProjectWiring, UndoSaveNewAndReopenThroughTheCommands)
{
    Start();
    ASSERT_EQ(Actions().ModelScenario(), &Project());
    EXPECT_EQ(Project().OnModelBeforeChange(), Actions().ProjectCommands());
    EXPECT_EQ(Project().Count(), 1);
    EXPECT_FALSE(Project().NeedSave());
    EXPECT_EQ(Window().ComboBox_Floors->count(), Project().ActiveModel()->FloorCount());

    // A scenario added as an undo step is taken back by the undo command.
    Project().AddNewModel(0, true, -1, -1);
    ASSERT_EQ(Project().Count(), 2);
    EXPECT_TRUE(Actions().State().CanUndo);
    EXPECT_TRUE(Actions().State().IsScenario());
    Actions().UpdateActions();
    Act("act_EditUnDo")->trigger();
    EXPECT_EQ(Project().Count(), 1);
    Actions().UpdateActions();
    Act("act_EditReDo")->trigger();
    EXPECT_EQ(Project().Count(), 2);

    // "Сохранить" on a never-saved project asks for the name and writes the package.
    dialogs.SaveName = base.path() + QStringLiteral("/Проект.fmt");
    Act("act_FileSave1")->trigger();
    ASSERT_TRUE(Actions().ProjectCommands()->WaitForSave()); // written on its worker
    EXPECT_TRUE(QFileInfo::exists(dialogs.SaveName));
    EXPECT_EQ(Project().SavedFileName(), dialogs.SaveName);
    EXPECT_FALSE(Project().NeedSave());
    Actions().UpdateReopenMenu(); // as when the list pops up
    ASSERT_EQ(Actions().ReopenMenu()->actions().size(), 1);
    EXPECT_EQ(Actions().ReopenMenu()->actions()[0]->text(), QStringLiteral("&1: ") + dialogs.SaveName);

    // A new project asks nothing when nothing changed.
    Act("act_FileNew")->trigger();
    EXPECT_EQ(Project().Count(), 1);
    EXPECT_TRUE(dialogs.Asked.isEmpty());

    // The reopen entry brings the saved project back.
    Actions().mm_File_ReOpenClick(Actions().ReopenMenu()->actions()[0]);
    EXPECT_EQ(Actions().Tag, 1);
    EXPECT_EQ(Project().Count(), 2);
    EXPECT_EQ(Project().SavedFileName(), dialogs.SaveName);

    // Deleting the base model is refused with the message of the command.
    Project().SetActiveModelIndex(0);
    messages.clear();
    Act("act_FMS_DelScenario")->trigger();
    EXPECT_TRUE(dialogs.Asked.isEmpty());
    EXPECT_EQ(messages,
              QStringList{QvApplicationTitle() + QStringLiteral(": Нельзя удалить базовую модель")});
}

TEST_F(TProjectWiring, ClosingAModifiedProjectAsksOnce)
{
    Start();
    Project().SetNeedSave(true);
    dialogs.Answer = pbCancel;
    EXPECT_FALSE(Window().close());
    EXPECT_EQ(dialogs.Asked, QStringList{QStringLiteral("Возможно Вы хотите сохранить работу?")});
    dialogs.Asked.clear();
    dialogs.Answer = pbNo;
    EXPECT_TRUE(Window().close());
    EXPECT_EQ(dialogs.Asked.size(), 1);
}

namespace {
void SendMouse(QWidget *AWidget, QEvent::Type AType, const QPoint &APos, Qt::MouseButton AButton,
               Qt::MouseButtons AButtons)
{
    QMouseEvent e(AType, QPointF(APos), AWidget->mapToGlobal(QPointF(APos)), AButton, AButtons,
                  Qt::NoModifier);
    QApplication::sendEvent(AWidget, &e);
}
} // namespace

// The drawing tools reach the variant: a rectangle room drawn with the mouse in the plan appears
// in the base model and the undo command takes it back.
TEST_F(TProjectWiring, RoomDrawnWithTheToolIsUndone)
{
    Start();
    auto *viewer = Window().findChild<TModelViewer *>(QStringLiteral("ModelViewer"));
    ASSERT_NE(viewer, nullptr);
    Window().resize(1200, 900);
    Window().show();
    TGraphicXQ *plan = Project().ActiveModel()->Ovindra();
    const int before = plan->Rooms.Count();
    Actions().UpdateActions();
    Act("act_ViewOvindra")->trigger();
    Actions().UpdateActions();
    Act("act_XQ_AddRoomRect")->trigger();
    QWidget *port = viewer->viewport();
    auto click = [&](const QPoint &APos) {
        SendMouse(port, QEvent::MouseMove, APos, Qt::NoButton, Qt::NoButton);
        SendMouse(port, QEvent::MouseButtonPress, APos, Qt::LeftButton, Qt::LeftButton);
        SendMouse(port, QEvent::MouseButtonRelease, APos, Qt::LeftButton, Qt::NoButton);
    };
    click(QPoint(40, 40));
    click(QPoint(200, 160));
    ASSERT_EQ(plan->Rooms.Count(), before + 1);
    Actions().UpdateActions();
    Act("act_EditUnDo")->trigger();
    EXPECT_EQ(Project().ActiveModel()->Ovindra()->Rooms.Count(), before);
}
