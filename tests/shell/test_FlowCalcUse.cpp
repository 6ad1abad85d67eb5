// F5 in the main window on a scenario: the calculation dialog checks the network (green), runs
// the calculation, shows the total, and Save stamps the network's result info, which the project
// file keeps.
#include "ShellFixture.h"

#include "common/RecordingPrompts.h"
#include "flow/engine/u_YV_CalculateL.h"
#include "flow/u_YV_FlowBridge.h"
#include "flow/ui/u_YV_Fcalc.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/u_ShellDialogs.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Takes an evacuation calculation from a hand-built network through the dialog to a saved and
// reopened project. The dialogs object below answers the shell's prompts and supplies the file
// names; it is registered before the window starts and withdrawn after the base teardown. The
// calculation dialog is modal, so the steps inside it are queued beforehand and run while it is
// open. Its total is then compared with the label, with the network's result info and with what is
// read back from the file.
class TFlowCalcDialogs : public TWidgetShellDialogs {
public:
    QString OpenName, SaveName;
    QStringList Asked;
    // The questions and messages of the commands, while the fake lives.
    TRecordingPrompts Prompts;
    TFlowCalcDialogs()
    {
        Prompts.PassMessagesOn = true;
        ShowDrivenDialogs(Prompts);
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                Asked << APrompt.Text;
        };
        Prompts.Answer = [](const TRecordingPrompts::TPrompt &) { return pbOk; };
        // Takes the addresses of the names, so a test can fill in SaveName or OpenName just before
        // the command that needs it.
        Prompts.AnswerProjectFiles(&SaveName, &OpenName);
    }
    void BeginWait() override {}
    void EndWait() override {}
};

class TFlowCalcUse : public TShellTest {
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        TActions_DataModule::SetShellDialogs(&dialogs);
    }
    void TearDown() override
    {
        TShellTest::TearDown();
        // Cleared after the base teardown, so the dialogs are still registered while that runs and
        // no pointer to this fixture's member outlives it.
        TActions_DataModule::SetShellDialogs(nullptr);
    }
    TFMScenario &Project() { return *Window().FireModelScenario(); }

    // Entrance of 40 people -> junction -> exit on the scenario's network.
    static void BuildNetwork(THollant &ANet)
    {
        // Areas refer to nodes by numbers counted from one, so this must be taken before nodes are
        // added. In an empty network first is 1, and the two areas join 1 to 2 and 2 to 3.
        const int first = ANet.GetNodeSize() + 1;
        for (int k = 0; k < 3; ++k) {
            TNode node;
            node.Init();
            node._type = k == 0 ? ntEnter : k == 2 ? ntExit : ntNode;
            node.etag = 1;
            node.X = 10 + 60 * k;
            node.Y = 10;
            node.H = k == 0 ? 40 : 0;
            node.Plch = 0.1;
            node.number = DefaultNodeNumber();
            node.Route.Create();
            node.EnterSet.Create();
            ANet.Node.push_back(std::move(node));
        }
        for (int k = 0; k < 2; ++k) {
            TArea a;
            a.Top1 = first + k;
            a.Top2 = first + k + 1;
            a.etag = 1;
            a._type = k == 0 ? atHorizontal : atDoorway;
            a.l = k == 0 ? 15 : 0.5;
            a.Sh = k == 0 ? 1.5 : 1.2;
            ANet.Area.push_back(a);
        }
    }

    TFlowCalcDialogs dialogs;
};

} // namespace

TEST_F(TFlowCalcUse, F5OnAScenarioCalculatesAndSaveKeepsTheTotalInTheProjectFile)
{
    Start();
    Window().show();
    QApplication::setActiveWindow(&Window());
    Project().AddNewModel(0, true, -1, -1);
    Project().SetActiveModelIndex(1);
    Actions().UpdateActions();
    TFireModel *scenario = Project().ActiveModel();
    ASSERT_TRUE(scenario->IsScenario());
    BuildNetwork(*scenario->Hollant());

    QString memo, shown;
    bool green = false;
    // Queued before the command, because trigger does not return while the modal dialog is open;
    // the timer fires in the dialog's event loop.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TFcalc *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Read before the calculation starts, so text and colour are those of the network check.
        memo = dialog->ProcCalc->toPlainText();
        green = dialog->ProcCalc->palette().color(QPalette::Text) == QColor(Qt::darkGreen);
        ASSERT_TRUE(dialog->btnCalc->isEnabled());
        // Connected before the click so that the signal cannot be missed. The loop is entered only
        // if the calculation is still running; after one that had already finished, it would wait
        // for a signal that never comes.
        QEventLoop loop;
        QObject::connect(dialog, &TFcalc::CalculationFinished, &loop, &QEventLoop::quit);
        dialog->btnCalc->click();
        if (dialog->IsCalculating())
            loop.exec();
        shown = dialog->lblResult->text();
        dialog->acSave->trigger();
    });
    Act("act_YV_EvacuationTime")->trigger(); // what F5 runs
    EXPECT_EQ(Act("act_YV_EvacuationTime")->shortcut(), QKeySequence(Qt::Key_F5));

    EXPECT_EQ(memo, QStringLiteral("В процессе проверки введенных данных ошибок не обнаружено."));
    EXPECT_TRUE(green);
    const double total = LastTotalEvacTime(*scenario->Hollant());
    // A positive total keeps the comparisons below from passing on two zeros.
    ASSERT_GT(total, 0);
    EXPECT_EQ(shown, TotalEvacTimeText(total));
    const TYvResultInfo &info = *scenario->Hollant()->ResultInfo();
    EXPECT_FALSE(info.IsEmpty());
    EXPECT_DOUBLE_EQ(info.TotalEvacTimeMinutes, total);
    // Copied, because New and Open below replace the project; scenario and info must not be used
    // after them.
    const TDateTime stamp = info.DateTimeOfCalc();

    // Saved and read back.
    dialogs.SaveName = base.path() + QStringLiteral("/Расчет.fmt");
    Act("act_FileSaveAs")->trigger();
    ASSERT_TRUE(Actions().ProjectCommands()->WaitForSave()); // written on its worker
    const QString file = Project().SavedFileName();
    ASSERT_FALSE(file.isEmpty());
    // An empty project in between ensures that the values compared come from the file, not from
    // memory.
    Act("act_FileNew")->trigger();
    dialogs.OpenName = file;
    Act("act_FileOpen")->trigger();
    ASSERT_EQ(Project().SavedFileName(), file);
    ASSERT_GE(Project().Count(), 2);
    const TYvResultInfo &back = *Project().GetModel(1)->Hollant()->ResultInfo();
    EXPECT_DOUBLE_EQ(back.TotalEvacTimeMinutes, total);
    // TDateTime counts in days, so 1.0 / 86400 allows a difference of one second.
    EXPECT_NEAR(back.DateTimeOfCalc(), stamp, 1.0 / 86400);
}
