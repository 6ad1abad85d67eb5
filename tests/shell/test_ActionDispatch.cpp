// Every action bound to its command, and how a triggered command reaches its work: the guards
// before it (no model, base model) and the commands not in the program yet answering with one
// message.
#include "ShellFixture.h"
#include "base/u_HostServices.h"

#include "base/u_Version.h"
#include "common/RecordingPrompts.h"
#include "project/u_FireModel_Scenario.h"
#include "shell/u_ActionTable.h"
#include "shell/u_ProjectCommands.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QToolBar>
#include <QToolButton>
#include <map>

namespace {
// A message box as the fixture records it.
QString Shown(const QString &text)
{
    return QvApplicationTitle() + QStringLiteral(": ") + text;
}

// Answers every question with Cancel and every file dialog with nothing, so no command blocks.
class TCancelDialogs : public IShellDialogs {
public:
    // The questions and messages of the commands, while the fake lives.
    TRecordingPrompts Prompts;
    TCancelDialogs()
    {
        Prompts.PassMessagesOn = true;
        ShowDrivenDialogs(Prompts);
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                Asked << APrompt.Text;
        };
        Prompts.Answer = [](const TRecordingPrompts::TPrompt &) { return pbCancel; };
    }
    QStringList Asked;
    int NewScenarios = 0;
    bool NewScenario(TFMScenario &, int &, int &, QString &) override
    {
        ++NewScenarios;
        return false;
    }
    int GridMessageDlg(const QString &, const QStringList &) override { return -1; }
    bool ModalActive() override { return false; }
};

class TActionDispatch : public TShellTest {
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        TActions_DataModule::SetShellDialogs(&dialogs);
        // The picture and scale dialogs are cancelled (the fixture's prompts answer no file and
        // reject every dialog), no outside program is started.
        HostServices().OpenWithDesktop = [](const QUrl &) { return false; };
    }
    void TearDown() override
    {
        TShellTest::TearDown();
        TActions_DataModule::SetShellDialogs(nullptr);
        HostServices().OpenWithDesktop = nullptr;
    }
    // Triggers every command of the table but those that open a modal window or another program
    // (or close this one) and returns the ones that answered "not in the program yet". Each is
    // enabled first: an explicitly disabled action ignores a trigger.
    QSet<QString> NotAvailableAfterTriggeringAll()
    {
        static const QSet<QString> skipped{
            "act_FileQuit", "act_HelpAbout", "act_OpenHomeDir", "acAttachments", "acFPSDict", "acTmaxDict",
            "act_ProgramParams", "act_OptionsOvindra", "act_XQ_CalcSettings", "acCheckUpdate", "act_Help",
            "act_Video",
            // flow dialogs and questions
            "act_YV_EvacuationTime", "act_YV_GetAreasLength", "act_YV_SetAreasWidth",
            "act_YV_DelAllCalcPoints", "act_pm_YV_EditAllSelectedEnterNodes",
            // zone-model procedures' dialogs and questions
            "act_Shem_FloorAdd", "act_Shem_FloorDelete", "act_Shem_FloorEdit", "act_ExpActiveFloor",
            "act_ExpAllFloors", "act_XQ_ReNumRooms", "act_XQ_DelAllCalcPoints",
            // the draft's open dialog
            "act_DM_Open",
            // zone-model runs in the foreground with their boxes and windows; the report refusals
            "acXqCalcInThread", "act_XQ_DoCalcOFP", "acGeneralReport",
            // the base model's own refusal to be deleted
            "act_FMS_DelScenario"};
        QSet<QString> answered;
        for (const TActionDef &def : ActionTable()) {
            const QString name = QLatin1String(def.Name);
            if (skipped.contains(name))
                continue;
            messages.clear();
            QAction *a = Act(def.Name);
            a->setEnabled(true);
            a->trigger();
            if (messages.isEmpty())
                continue;
            EXPECT_EQ(messages, QStringList{Shown(TActions_DataModule::NotAvailableText())}) << def.Name;
            answered << name;
        }
        return answered;
    }
    TCancelDialogs dialogs;
};
} // namespace

// A command is bound by the name of its action: a misspelt or forgotten row would leave an action
// doing nothing, or a command that no action runs.
TEST(TCommandBindings, EveryActionOfTheTableRunsACommandOrIsMarkedNotYet)
{
    std::map<QString, const TActions_DataModule::TCommandBinding *> byName;
    for (const TActions_DataModule::TCommandBinding &b : TActions_DataModule::CommandBindings()) {
        const QString name = QLatin1String(b.Name);
        EXPECT_NE(FindActionDef(name), nullptr) << b.Name << " is bound but is not in the action table";
        EXPECT_TRUE(byName.emplace(name, &b).second) << b.Name << " is bound twice";
        EXPECT_NE(b.Run, nullptr) << b.Name
                                  << " is bound to nothing; a command not in the program yet is NotYet";
    }
    for (const TActionDef &def : ActionTable())
        EXPECT_EQ(byName.count(QLatin1String(def.Name)), 1u)
            << def.Name << " has neither a command nor the NotYet mark";
}

TEST_F(TActionDispatch, WithoutAModelOnlyTheCommandsThatNeedNoneAnswer)
{
    Start();
    Actions().SetStateProvider([] { return TShellState{}; });
    EXPECT_EQ(NotAvailableAfterTriggeringAll(), QSet<QString>{});
    EXPECT_TRUE(dialogs.Asked.isEmpty());
}

TEST_F(TActionDispatch, WithTheBaseModelEveryCommandButTheWorkingOnesAnswersNotAvailable)
{
    Start();
    ASSERT_EQ(Window().FireModelScenario()->ActiveModelIndex(), 0);
    // The commands that do their work today (the modal and outside ones are not triggered).
    const QSet<QString> working{"act_FileNew",
                                "act_FileOpen",
                                "act_FileSave",
                                "act_FileSave1",
                                "act_FileSaveAs",
                                "act_EditCancel",
                                "act_EditCopy",
                                "act_EditCute",
                                "act_EditPaste",
                                "act_EditUnDo",
                                "act_EditReDo",
                                "act_EditSelectAll",
                                "act_EditDelete",
                                "act_EditProps",
                                "act_ViewAll",
                                "act_ViewOvindra",
                                "act_ViewHollant",
                                "act_ViewScaleUp",
                                "act_ViewScaleDown",
                                "act_ViewScaleOriginal",
                                "act_Shem_BackImageAdd",
                                "act_Shem_BackImageChange",
                                "act_Shem_BackImageDelete",
                                "act_Shem_BackImageEdit",
                                "act_Shem_BackImageMove",
                                "act_Shem_BackImageRotate",
                                "act_Shem_Scale",
                                "act_OptionsHollant",
                                "acIsmAddPerson",
                                "acIsmAddPersonGroup",
                                "acIsmAddSafeArea",
                                "acIsmAddBuildingBorder",
                                "acIsmAddBuildingBorderRect",
                                "acIsmAddImpassableObstacle",
                                "acIsmAddImpassableObstacleRect",
                                "acIsmAddStairWay",
                                "acIsmAddRamp",
                                "acIsmAddEntryWay",
                                "acIsmAddEntryWayRect",
                                "acIsmAddInspector",
                                "acIsmAddSize",
                                "acInCalcEnable",
                                "acInCalcDisable",
                                "acFloorInCalcEnable",
                                "acFloorInCalcDisable",
                                "acChangeAreaDirection",
                                "acDeleteElement",
                                "acXQRenumberCalcPoints",
                                "act_XQ_FireSite",
                                "act_FindTree",
                                "act_Shem_CloneToOriginalProject",
                                "act_Shem_CloneFromOriginalProject",
                                "act_XQ_MoveObject",
                                "act_XQ_AddRoomRect",
                                "act_XQ_AddRoom",
                                "act_XQ_AddDoorRect",
                                "act_XQ_AddDoor",
                                "act_XQ_AddWindowRect",
                                "act_XQ_AddWindow",
                                "act_XQ_AddCalcPoint",
                                "act_XQ_UnionRoom",
                                "act_XQ_UnUnionRoom",
                                "act_YV_AddEntrance",
                                "act_YV_AddNode",
                                "act_YV_AddLine",
                                "act_YV_AddExit",
                                "act_FMS_AddScenario",
                                "act_FMS_DelScenario",
                                "act_FMS_MoveUpScenario",
                                "act_FMS_MoveDnScenario",
                                "acYvFromBaseDragOut",
                                "acYvFromOriginalDragOut",
                                "act_YV_SetNodesNumCreate",
                                "act_pm_YV_InsertNode",
                                "act_pm_YV_SelectLinkedElems",
                                "act_pm_YV_RemoveDash",
                                "act_YV_EvacuationTimeInvalid",
                                "act_DM_View",
                                "act_DM_Back",
                                "act_DM_ItemTrans",
                                "act_DM_ItemProp",
                                "act_DM_Close",
                                "acXqCalcInThreadAll",
                                "acXqOpenResult",
                                "acIsmCalculate"};
    QSet<QString> expected;
    for (const TActionDef &def : ActionTable())
        expected << QLatin1String(def.Name);
    expected -= working;
    expected -=
        QSet<QString>{"act_FileQuit", "act_HelpAbout", "act_OpenHomeDir", "acAttachments", "acFPSDict",
                      "acTmaxDict", "act_ProgramParams", "act_OptionsOvindra", "act_XQ_CalcSettings",
                      "acCheckUpdate", "act_Help", "act_Video",
                      // flow dialogs and questions
                      "act_YV_EvacuationTime", "act_YV_GetAreasLength", "act_YV_SetAreasWidth",
                      "act_YV_DelAllCalcPoints", "act_pm_YV_EditAllSelectedEnterNodes",
                      // zone-model procedures' dialogs and questions
                      "act_Shem_FloorAdd", "act_Shem_FloorDelete", "act_Shem_FloorEdit", "act_ExpActiveFloor",
                      "act_ExpAllFloors", "act_XQ_ReNumRooms", "act_XQ_DelAllCalcPoints",
                      // the draft's open dialog
                      "act_DM_Open",
                      // zone-model runs in the foreground with their boxes and windows; the report
                      // refusals
                      "acXqCalcInThread", "act_XQ_DoCalcOFP", "acGeneralReport"};
    EXPECT_EQ(NotAvailableAfterTriggeringAll(), expected);
}

TEST_F(TActionDispatch, OutsideTheBaseModelTheBackgroundCommandsAskForItAndStop)
{
    Start();
    TShellState s;
    s.HasModel = true;
    s.ActiveModelIndex = 1;
    s.ModelCount = 2;
    Actions().SetStateProvider([&] { return s; });
    const QString askBase =
        Shown(QStringLiteral("Для выполнения этой операции нужно переключиться на Базовую модель"));
    for (const char *name : {"act_Shem_BackImageAdd", "act_Shem_BackImageChange"}) {
        messages.clear();
        Act(name)->trigger();
        EXPECT_EQ(messages, QStringList{askBase}) << name;
    }
    // Removing the picture does not ask.
    messages.clear();
    Act("act_Shem_BackImageDelete")->trigger();
    EXPECT_TRUE(messages.isEmpty());
}

// The buttons and menu items the user clicks reach the same commands.
TEST_F(TActionDispatch, ToolBarButtonsAndMenuItemsRunTheirCommands)
{
    Start();
    Window().show();
    TFMScenario &project = *Window().FireModelScenario();
    project.AddNewModel(0, true, -1, -1);
    ASSERT_EQ(project.Count(), 2);
    Actions().UpdateActions();
    auto *undo = qobject_cast<QToolButton *>(Window().ToolBar_File->widgetForAction(Act("act_EditUnDo")));
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->isEnabled());
    undo->click();
    EXPECT_EQ(project.Count(), 1);
    EXPECT_TRUE(messages.isEmpty());

    // A help command from its menu item (no address of the lessons is set up here).
    QAction *video = nullptr;
    for (QAction *item : Actions().TopMenu(QStringLiteral("Справка"))->actions())
        if (item->objectName() == QLatin1String("act_Video"))
            video = item;
    ASSERT_NE(video, nullptr);
    video->trigger();
    EXPECT_EQ(messages, QStringList{Shown(
                            QStringLiteral("Адрес страницы видеоуроков не задан в настройках программы."))});

    // The plan popup's own item of the scenario command.
    messages.clear();
    dialogs.NewScenarios = 0;
    Actions().UpdateActions();
    Actions().PopupItem(QStringLiteral("act_FMS_AddScenario"))->trigger();
    EXPECT_EQ(dialogs.NewScenarios, 1);
    EXPECT_EQ(project.Count(), 1); // the dialog was cancelled
    EXPECT_TRUE(messages.isEmpty());
}
