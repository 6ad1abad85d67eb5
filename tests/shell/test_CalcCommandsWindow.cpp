// The calculation commands in the main window over a 3-room project: Ctrl+F5 by model kind, a
// background run brought into the plan by the module's own poll, "для всех сценариев" beside a
// running scenario, the refusals of the hidden foreground command and of the summary report, the
// individual-flow check, and closing or destroying the window while runs go.
#include "ShellFixture.h"
#include "common/HostServicesScope.h"

#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/u_progress.h"
#include "common/RecordingPrompts.h"
#include "fire/XqProcProject.h"
#include "ism/ui/u_IsmCalculate.h"
#include "plan/u_XqIsmClasses.h"
#include "project/ui/u_FMSTRee.h"
#include "report/ui/fGeneralReport.h"
#include "risk/uGeneralProject.h"
#include "shell/ui/u_CalcCommands.h"
#include "shell/ui/u_ShellDialogs.h"
#include "shell/ui/u_WindowHooks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QThread>

#include <cmath>

namespace {

// Answers the running-runs and the calculation questions with going on, and the save question
// with No; a test may answer otherwise through Answer.
class TCalcWindowDialogs : public TWidgetShellDialogs {
public:
    QStringList Asked;
    std::function<TPromptButton(TPromptButtons)> Answer; // given the buttons offered
    // The questions and messages of the commands, while the fake lives.
    TRecordingPrompts Prompts;
    TCalcWindowDialogs()
    {
        Prompts.PassMessagesOn = true;
        ShowDrivenDialogs(Prompts);
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                Asked << APrompt.Text;
        };
        Prompts.Answer = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (Answer)
                return Answer(APrompt.Buttons);
            if (APrompt.Buttons & pbOk)
                return pbOk;
            return (APrompt.Buttons & pbCancel) ? pbNo : pbYes;
        };
    }
    void BeginWait() override {}
    void EndWait() override {}
};

class TCalcWindow : public TShellTest {
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        TActions_DataModule::SetShellDialogs(&dialogs);
        // messages: the commands' own messages and questions; the zone boxes are in boxes().
        prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if ((APrompt.Kind == TRecordingPrompts::TPrompt::Message ||
                 APrompt.Kind == TRecordingPrompts::TPrompt::Question) &&
                !IsZoneBox(APrompt))
                messages << APrompt.Caption + QStringLiteral(": ") + APrompt.Text;
        };
        HostServices().ShowZoneResult = [this](TFireModel *AModel, TZoneMath *, const QString &, uint16_t,
                                               TXqReportParams *, bool) {
            shownResults << AModel;
            return false;
        };
    }
    void TearDown() override
    {
        TShellTest::TearDown();
        TActions_DataModule::SetShellDialogs(nullptr);
    }

    TFMScenario &Project() { return *Window().FireModelScenario(); }
    TXqCalcTaskDict &Tasks() { return Actions().CalcTasks().Tasks; }
    // The program with the 3-room base model and AScenarios scenarios copied from it. A background
    // run wants a saved project (MarkSaved).
    void StartWithRooms(int AScenarios)
    {
        Start();
        TXqProcProject::BuildRooms(*Project().BaseModel(), 3);
        for (int i = 0; i < AScenarios; ++i)
            Project().AddNewModel(0, true, -1, -1)->SetID(Project().ModelList()->AddID(0));
        Project().SetNeedSave(false);
    }
    void MarkSaved()
    {
        const QString name = base.filePath(QStringLiteral("проект.fmt"));
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        Project().StoreSavedFileName(name);
    }
    TFireModel *Activate(int AIndex)
    {
        Project().SetActiveModelIndex(AIndex);
        Actions().UpdateActions();
        return Project().ActiveModel();
    }
    static void MakeLong(TFireModel *AModel)
    {
        AModel->Ovindra()->XQOptions()->ModelParams.Tmodel = 3600;
        AModel->Ovindra()->XQOptions()->ModelParams.step = 0.001;
    }
    // Runs the command even where the rules of the view keep its action hidden or disabled.
    void Run(const char *AName)
    {
        QAction *a = Act(AName);
        a->setVisible(true);
        a->setEnabled(true);
        a->trigger();
    }
    // «для всех сценариев» starts the runs one per turn of the event loop: takes the turns.
    void StartAllInTurns()
    {
        Run("acXqCalcInThreadAll");
        QDeadlineTimer deadline(60000);
        while (Actions().CalcTasks().StartsPending() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents();
    }
    // Lets the poll timer work until no run is left; false after a minute.
    bool WaitForNoRuns()
    {
        QDeadlineTimer deadline(60000);
        while (Tasks().HaveInProgress() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return !Tasks().HaveInProgress();
    }
    QString TreeText(TFireModel *AModel)
    {
        auto *tree = Window().findChild<TFMSTRee *>(QStringLiteral("ModelTree"));
        if (tree == nullptr)
            return {};
        const QList<QTreeWidgetItem *> items =
            tree->findItems(AModel->FullName(), Qt::MatchStartsWith | Qt::MatchRecursive);
        return items.isEmpty() ? QString() : items.first()->text(0);
    }
    QString Shown(const QString &AText) { return QvApplicationTitle() + QStringLiteral(": ") + AText; }

    TCalcWindowDialogs dialogs;
    THostServicesScope host;
    // The zone procedures' boxes: messages under a caption of their own (empty for the program's
    // title), not under the program's title as the commands' messages are.
    static bool IsZoneBox(const TRecordingPrompts::TPrompt &APrompt)
    {
        return APrompt.Kind == TRecordingPrompts::TPrompt::Message && APrompt.Caption != QvApplicationTitle();
    }
    // "caption|text" of the zone procedures' boxes.
    QStringList boxes() const
    {
        QStringList shown;
        for (const TRecordingPrompts::TPrompt &prompt : prompts.Prompts)
            if (IsZoneBox(prompt))
                shown << prompt.Caption + QLatin1Char('|') + prompt.Text;
        return shown;
    }
    QList<TFireModel *> shownResults;
};

} // namespace

TEST_F(TCalcWindow, CtrlF5ChecksTheBaseModelInTheForegroundAndRunsAScenarioInTheBackground)
{
    StartWithRooms(1);
    MarkSaved();
    EXPECT_EQ(Act("acXqCalcInThread")->shortcut(), QKeySequence(QStringLiteral("Ctrl+F5")));

    // The base model is checked in the foreground; nothing runs behind.
    Activate(0);
    Run("acXqCalcInThread");
    EXPECT_FALSE(Tasks().HaveInProgress());
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_TRUE(boxes().last().endsWith(QStringLiteral("В модели пожара ошибок не обнаружено.")))
        << boxes().join('\n').toStdString();

    prompts.Clear();
    TFireModel *scenario = Activate(1);
    Run("acXqCalcInThread");
    ASSERT_NE(Tasks().Task(scenario), nullptr);
    EXPECT_TRUE(Actions().CalcPoller().Timer.isActive());
    ASSERT_TRUE(WaitForNoRuns());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_FALSE(Actions().CalcPoller().Timer.isActive());
    EXPECT_TRUE(TreeText(scenario).endsWith(QStringLiteral("(100% Выполнено)")))
        << TreeText(scenario).toStdString();
    EXPECT_TRUE(QFileInfo::exists(Project().GetXqResultShortXmlFileName(scenario)));
    EXPECT_TRUE(QFileInfo::exists(Project().GetXqResultFileName(scenario)));
    EXPECT_FALSE(scenario->Ovindra()->XqResultInfo()->IsEmpty());
    for (TGraphicRoom *room : scenario->Ovindra()->Rooms)
        EXPECT_GT(room->Tofp(), 0);

    // The stored results open for the model that has them only.
    Actions().UpdateActions();
    EXPECT_TRUE(Act("acXqOpenResult")->isEnabled());
    Act("acXqOpenResult")->trigger();
    EXPECT_EQ(shownResults, QList<TFireModel *>{scenario});
    Activate(0);
    EXPECT_FALSE(Act("acXqOpenResult")->isEnabled());
}

TEST_F(TCalcWindow, AFailedRunIsReportedOnceByThePollUnderTheModelsName)
{
    StartWithRooms(1);
    MarkSaved();
    TFireModel *scenario = Activate(1);
    TXqProcProject::FailRunMidway(*scenario->Ovindra());
    Run("acXqCalcInThread");
    ASSERT_TRUE(Tasks().HaveInProgress());
    ASSERT_TRUE(WaitForNoRuns());
    // a few more ticks of the timer, had it stayed on, would repeat the box
    QDeadlineTimer settle(1500);
    while (!settle.hasExpired())
        QCoreApplication::processEvents();
    // The model's error box, under the model's name as the checks' boxes are.
    ASSERT_EQ(boxes().size(), 1) << boxes().join('\n').toStdString();
    EXPECT_TRUE(boxes()[0].startsWith(scenario->Name() + QStringLiteral(": Ошибка|Ошибка при выполнении "
                                                                        "расчета \r\nна итерации №")))
        << boxes()[0].toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(TreeText(scenario).endsWith(QStringLiteral("% Ошибка)"))) << TreeText(scenario).toStdString();
    EXPECT_FALSE(QFileInfo::exists(Project().GetXqResultShortXmlFileName(scenario)));
    EXPECT_TRUE(scenario->Ovindra()->XqResultInfo()->IsEmpty());
}

TEST_F(TCalcWindow, AllScenariosBesideARunningOneShowsItsWindowStartsTheOthersAndTheCommandsWait)
{
    StartWithRooms(2);
    MarkSaved();
    TFireModel *first = Project().GetModel(1);
    TFireModel *second = Project().GetModel(2);
    MakeLong(first);
    MakeLong(second);
    Activate(1);
    Run("acXqCalcInThread");
    TXqCalcTask *running = Tasks().Task(first);
    ASSERT_NE(running, nullptr);
    ASSERT_NE(running->FormProgress(), nullptr);
    running->FormProgress()->hide();

    Run("acXqCalcInThreadAll");
    // The window answers between the starts: none is made within the command.
    EXPECT_EQ(Tasks().Count(), 1);
    EXPECT_EQ(Actions().CalcTasks().StartsPending(), 2);
    EXPECT_TRUE(Actions().CalcTasks().HaveInProgress());
    QDeadlineTimer deadline(60000);
    while (Actions().CalcTasks().StartsPending() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents();
    EXPECT_EQ(Tasks().Count(), 2);
    EXPECT_EQ(Tasks().Task(first), running); // not started again
    EXPECT_TRUE(running->IsInProgress());
    EXPECT_TRUE(running->FormProgress()->isVisible());
    ASSERT_NE(Tasks().Task(second), nullptr);
    EXPECT_TRUE(Tasks().Task(second)->IsInProgress());
    EXPECT_TRUE(Actions().CalcPoller().Timer.isActive());

    // The hidden foreground command refuses a model that runs; the report waits for every run.
    Run("act_XQ_DoCalcOFP");
    EXPECT_EQ(messages, QStringList{Shown(QStringLiteral("Расчет уже идет в фоновом режиме!"))});
    EXPECT_TRUE(boxes().isEmpty());
    messages.clear();
    Activate(0);
    Run("acGeneralReport");
    EXPECT_EQ(messages, QStringList{Shown(QStringLiteral(
                            "Есть запущенные расчеты. Дождитесь завершения расчета для настройки отчета"))});
    EXPECT_EQ(Tasks().Count(), 2);
}

TEST_F(TCalcWindow, SummaryReportWantsASavedProject)
{
    StartWithRooms(0);
    Run("acGeneralReport");
    EXPECT_EQ(messages,
              QStringList{Shown(QStringLiteral("Необходимо сохранить проект для настройки отчета"))});
    // a file name that is not on disk counts as unsaved
    Project().StoreSavedFileName(base.filePath(QStringLiteral("нет.fmt")));
    messages.clear();
    Run("acGeneralReport");
    EXPECT_EQ(messages,
              QStringList{Shown(QStringLiteral("Необходимо сохранить проект для настройки отчета"))});
    MarkSaved();
    messages.clear();
    // A saved project opens the report dialog over its assessment and is to be saved afterwards.
    QStringList opened;
    dialogs.Prompts.Run = [this, &opened](QDialog &ADialog) {
        if (auto *dialog = qobject_cast<TfrmGeneralReport *>(&ADialog)) {
            opened << dialog->windowTitle();
            EXPECT_EQ(dialog->Report(),
                      dynamic_cast<TGeneralProject *>(Actions().ProjectCommands()->Report()));
            dialog->btnClose->click();
        }
        return ADialog.result();
    };
    ASSERT_FALSE(Project().NeedSave());
    Run("acGeneralReport");
    dialogs.Prompts.Run = nullptr;
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(opened, QStringList{QStringLiteral("Сводный отчет - расчет пожарного риска")});
    EXPECT_TRUE(Project().NeedSave());
    EXPECT_TRUE(QFileInfo::exists(Project().GetReportFileName()));
}

TEST_F(TCalcWindow, IndividualFlowCheckOnTheBaseModelAsksChecksAndOpensNoWindow)
{
    StartWithRooms(1);
    QList<TFireModel *> opened;
    HostServices().OpenIsmWindow = [&opened](TFireModel *AModel) { opened << AModel; };
    TFireModel *base = Activate(0);
    const QString question = QStringLiteral("Расчет возможен только для сценариев!\r\nБудет выполнена только "
                                            "проверка модели эвакуации (ИПМ).\r\nПродолжить?");

    dialogs.Answer = [](TPromptButtons) { return pbCancel; };
    Run("acIsmCalculate");
    EXPECT_EQ(dialogs.Asked, QStringList{question});
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    // Without a building border the check stops with the model's error box.
    dialogs.Answer = nullptr;
    Run("acIsmCalculate");
    EXPECT_EQ(boxes(), QStringList{base->Name() + QStringLiteral(": Ошибка|Не задана граница здания.")});
    EXPECT_TRUE(messages.isEmpty());

    // The border around the row of rooms, crossed by the outer door and the window.
    auto border = std::make_unique<TBuildingBorder>(0);
    border->Bounds = QPolygon({QPoint(0, 0), QPoint(180, 0), QPoint(180, 50), QPoint(0, 50)});
    base->Ovindra()->BuildingBorder().Add(std::move(border));
    prompts.Clear();
    dialogs.Asked.clear();
    Run("acIsmCalculate");
    EXPECT_EQ(dialogs.Asked, QStringList{question});
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_EQ(messages, QStringList{Shown(QStringLiteral("В модели эвакуации (ИПМ) ошибок не обнаружено."))});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(TCalcWindow, IndividualFlowOnAScenarioSkipsTheCheckAfterARunAndOpensTheWindow)
{
    StartWithRooms(1);
    QList<TFireModel *> opened;
    HostServices().OpenIsmWindow = [&opened](TFireModel *AModel) { opened << AModel; };
    TFireModel *scenario = Activate(1);
    TGraphicXQ &plan = *scenario->Ovindra();

    // No people, no safe area: the full check of a scenario stops.
    Run("acIsmCalculate");
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith(scenario->Name() + QStringLiteral(": Ошибка|Отсутствуют люди")));
    EXPECT_TRUE(opened.isEmpty());

    // A person who has moved: the plan was checked by that run.
    auto fresh = std::make_unique<TXqPerson>(0);
    fresh->SetStartPos(QPoint(30, 25));
    fresh->SetSquareProj(0.125);
    TXqPerson *person = plan.PersonList().Add(std::move(fresh));
    plan.SetupParent(person);
    person->InitHistory(false);
    person->History().AddPoint(QPoint(40, 25), 1, false);
    person->History().AddHistory(0, 0, 0.5, 0, 0, false, false, nullptr);
    prompts.Clear();
    dialogs.Asked.clear();
    Run("acIsmCalculate");
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_EQ(opened, QList<TFireModel *>{scenario});

    // The module's own opener shows the single calculation window on the scenario's model.
    InstallHostServices(Actions());
    Run("acIsmCalculate");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_NE(IsmCalculateWindow(), nullptr);
    EXPECT_TRUE(IsmCalculateWindow()->isVisible());
    EXPECT_EQ(IsmCalculateWindow()->FireModel(), scenario);

    // Without an opener the command says the function is not available.
    HostServices().OpenIsmWindow = nullptr;
    Run("acIsmCalculate");
    EXPECT_EQ(messages, QStringList{Shown(TActions_DataModule::NotAvailableText())});

    // The window outlives the models: a freed model is let go of, and the window hides.
    Project().ClearModels();
    EXPECT_EQ(IsmCalculateWindow()->FireModel(), nullptr);
    EXPECT_FALSE(IsmCalculateWindow()->isVisible());
}

TEST_F(TCalcWindow, ClosingTheMainWindowDuringARunAsksThenStopsItAndWritesNothing)
{
    StartWithRooms(1);
    MarkSaved();
    TFireModel *scenario = Activate(1);
    MakeLong(scenario);
    Window().show();
    Run("acXqCalcInThread");
    ASSERT_TRUE(Tasks().HaveInProgress());

    // Declined: the window stays and the run goes on.
    dialogs.Answer = [](TPromptButtons) { return pbNo; };
    EXPECT_FALSE(Window().close());
    EXPECT_TRUE(Window().isVisible());
    ASSERT_NE(Tasks().Task(scenario), nullptr);
    EXPECT_TRUE(Tasks().Task(scenario)->IsInProgress());

    dialogs.Answer = nullptr;
    dialogs.Asked.clear();
    EXPECT_TRUE(Window().close());
    EXPECT_EQ(dialogs.Asked.value(0), QStringLiteral("На данный момент выполняются расчеты. Закрытие проекта "
                                                     "приведет к перыванию всех расчетов. Продолжить?"));
    EXPECT_FALSE(Tasks().HaveInProgress());
    EXPECT_FALSE(Actions().CalcPoller().Timer.isActive());
    const QString shortFile = Project().GetXqResultShortXmlFileName(scenario);
    EXPECT_FALSE(QFileInfo::exists(shortFile));
    EXPECT_TRUE(scenario->Ovindra()->XqResultInfo()->IsEmpty());
    startup.reset();
    EXPECT_FALSE(QFileInfo::exists(shortFile));
}

TEST_F(TCalcWindow, DestroyingTheWindowWithRunsGoingStopsThemBeforeTheProjectGoes)
{
    StartWithRooms(2);
    MarkSaved();
    MakeLong(Project().GetModel(1));
    MakeLong(Project().GetModel(2));
    Activate(1);
    StartAllInTurns();
    ASSERT_EQ(Tasks().Count(), 2);
    const QString shortFile = Project().GetXqResultShortXmlFileName(Project().GetModel(1));
    // No close question: the program ends through its destructors with both runs going.
    startup.reset();
    EXPECT_FALSE(QFileInfo::exists(shortFile));
}

TEST_F(TCalcWindow, AMinimisedWindowHoldsTheFailureBackUntilItIsRestored)
{
    StartWithRooms(1);
    MarkSaved();
    TFireModel *scenario = Activate(1);
    TXqProcProject::FailRunMidway(*scenario->Ovindra());
    Window().show();
    Window().setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(Window().isMinimized());
    Run("acXqCalcInThread");
    TXqCalcTask *task = Tasks().Task(scenario);
    ASSERT_NE(task, nullptr);
    QDeadlineTimer deadline(60000);
    while (task->State() != stNone && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    ASSERT_EQ(task->State(), stNone);
    // two ticks of the timer while minimised: nothing shown, the run kept for the report
    QDeadlineTimer ticks(2200);
    while (!ticks.hasExpired())
        QCoreApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(Tasks().Task(scenario), task);
    EXPECT_TRUE(Actions().CalcPoller().Timer.isActive());

    Window().setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(WaitForNoRuns());
    // The model's error box, under the model's name.
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith(scenario->Name() + QStringLiteral(": Ошибка|")));
    EXPECT_FALSE(Actions().CalcPoller().Timer.isActive());
}
