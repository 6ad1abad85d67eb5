// The poll of the background runs over a fake table (progress into the tree, one error box per
// failed run, finished runs freed, the timer off during the poll and on only while runs remain,
// nothing while minimised), and the project commands over real runs: closing asks first and then
// stops every run, with nothing written.
#include "common/RecordingPrompts.h"
#include "fire/XqProcProject.h"

#include "base/u_UserPrompts.h"
#include "shell/WiringSlots.h"
#include "shell/ui/u_CalcCommands.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cmath>

namespace {

// Records only the questions and answers each of them with the current value of Answer.
class TCalcDialogsFake : public IShellDialogs {
public:
    // The questions and messages of the commands, while the fake lives.
    TRecordingPrompts Prompts;
    TCalcDialogsFake()
    {
        Prompts.PassMessagesOn = true;
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                Asked << APrompt.Text;
        };
        // Answer is read when the prompt comes, not when this is installed, so a test can change
        // it between commands. The captured pointer ties the callbacks to this object, so it must
        // stay where it was built.
        Prompts.Answer = [this](const TRecordingPrompts::TPrompt &) { return Answer; };
    }
    QStringList Asked;
    TPromptButton Answer = pbNo;
    bool NewScenario(TFMScenario &, int &, int &, QString &) override { return false; }
    int GridMessageDlg(const QString &, const QStringList &) override { return -1; }
    bool ModalActive() override { return false; }
};

TEST(CalcCommands, ClosingDuringRunsAsksThenStopsThemAll)
{
    TWiringRestore wiring; // the model options the commands install are put back
    TXqProcProject p;
    const QString saved = p.Dir.filePath(QStringLiteral("проект.fmt"));
    {
        // An empty file is enough: it only has to exist on disk under the stored name, so that the
        // project counts as saved, which a background run needs.
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    p.Project->StoreSavedFileName(saved);
    // The second scenario, found below as model 2, with an ID of its own.
    p.Project->AddNewModel(0, true, -1, -1)->SetID(p.Project->ModelList()->AddID(0));
    TCalcDialogsFake dialogs;
    TProjectCommands commands(p.Project.get(), &dialogs);
    TXqCalcTaskTable table;
    commands.CalcTasks = &table;
    // With an empty table the check lets the caller go on without asking.
    EXPECT_TRUE(commands.CheckInProgress());
    EXPECT_TRUE(dialogs.Asked.isEmpty());

    std::vector<TFireModel *> scenarios{p.Scenario(), p.Project->GetModel(2)};
    for (TFireModel *model : scenarios) {
        // 3600 / 0.001 = 3 600 000, which keeps both runs busy long enough to be still going when
        // they are checked and stopped.
        model->Ovindra()->XQOptions()->ModelParams.Tmodel = 3600;
        model->Ovindra()->XQOptions()->ModelParams.step = 0.001;
        ASSERT_TRUE(table.Tasks.Add(model, p.Project.get())->Start());
    }
    EXPECT_TRUE(table.HasTask(scenarios[1]));
    // The fake answers No, so closing is refused; two runs still bring one question, not one each.
    EXPECT_FALSE(commands.CheckInProgress());
    ASSERT_EQ(dialogs.Asked.size(), 1);
    commands.StopAllProcesses();
    // Checked with no waiting in between: StopAllProcesses must not return while a run is still
    // going.
    EXPECT_FALSE(table.HaveInProgress());
    for (TFireModel *model : scenarios) {
        // A stopped run leaves nothing behind, neither of the two result files nor a result in the
        // model.
        EXPECT_FALSE(QFileInfo::exists(p.Project->GetXqResultShortXmlFileName(model)));
        EXPECT_FALSE(QFileInfo::exists(p.Project->GetXqResultFileName(model)));
        EXPECT_TRUE(model->Ovindra()->XqResultInfo()->IsEmpty());
    }
}

TEST(CalcCommands, FailedRealRunIsReportedByThePoll)
{
    TWiringRestore wiring; // the model options the commands install are put back
    TXqProcProject p;
    const QString saved = p.Dir.filePath(QStringLiteral("проект.fmt"));
    {
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    p.Project->StoreSavedFileName(saved);
    TXqCalcTaskTable table;
    TCalcProgressPoller poller(&table);
    QStringList boxes;
    poller.ErrorBox = [&boxes](const QString &ACaption, const QString &AText) {
        boxes << ACaption + QLatin1Char('|') + AText;
    };
    TXqCalcTask *task = table.Tasks.Add(p.Scenario(), p.Project.get());
    // Has to come before Start, so that the run meets the prepared failure.
    TXqProcProject::FailRunMidway(*p.Scenario()->Ovindra());
    ASSERT_TRUE(task->Start());
    // Poll does nothing while the timer is off, so the calls in the loop need this first.
    poller.Resume();
    QDeadlineTimer deadline(60000);
    // Polling by hand on each pass saves waiting for the timer's own ticks, and the deadline of 60
    // seconds keeps a stuck run from hanging the test.
    while (table.HaveInProgress() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        poller.Poll();
        QThread::msleep(1);
    }
    ASSERT_FALSE(table.HaveInProgress());
    ASSERT_EQ(boxes.size(), 1);
    // Only the beginning is compared, because the number of the iteration and the rest of the text
    // depend on the run.
    EXPECT_TRUE(boxes[0].startsWith(
        p.Scenario()->Name() + QStringLiteral(": Ошибка|Ошибка при выполнении расчета \r\nна итерации №")))
        << boxes[0].toStdString();
    EXPECT_FALSE(poller.Timer.isActive());
}

// A table without threads: a run is just a view whose fields the test sets, and it ends when the
// test marks it finished.
class TCalcPollTableFake : public ICalcPollTable {
public:
    std::vector<TCalcTaskView> Tasks;
    std::vector<TCalcTaskView> Views() const override { return Tasks; }
    void RemoveTerminated() override
    {
        std::erase_if(Tasks, [](const TCalcTaskView &AView) { return AView.Finished; });
    }
    // True while any view is left, even a finished one. The poller therefore has to remove the
    // finished runs before it asks, or its timer would stay on after the last of them.
    bool HaveInProgress() const override { return !Tasks.empty(); }
};

// Table stands before Poller because the poller is built with its address. The callbacks write
// down what the poller reports, in order, so a test can compare whole lists.
struct TCalcPollFixture {
    TCalcPollTableFake Table;
    TCalcProgressPoller Poller{&Table};
    bool Minimized = false;
    QStringList Tree;  // "model percent finished failed"
    QStringList Boxes; // "caption|text"
    bool TimerOnDuringPoll = false;

    TCalcPollFixture()
    {
        Poller.IsMinimized = [this] { return Minimized; };
        Poller.ShowProgress = [this](const TCalcTaskView &AView) {
            // Once true it stays true, so a single callback made with the timer on is enough to
            // fail the check.
            TimerOnDuringPoll = TimerOnDuringPoll || Poller.Timer.isActive();
            // Three fields: a failed run that ended at 40 gives "40 1 1", and one still going at
            // 10 gives "10 0 0".
            Tree << QStringLiteral("%1 %2 %3")
                        .arg(AView.Progress)
                        .arg(int(AView.Finished))
                        .arg(int(!AView.ErrorText.isEmpty()));
        };
        Poller.ErrorBox = [this](const QString &ACaption, const QString &AText) {
            TimerOnDuringPoll = TimerOnDuringPoll || Poller.Timer.isActive();
            Boxes << ACaption + QLatin1Char('|') + AText;
        };
    }
};

TEST(CalcCommands, PollReportsEachFailureOnceAndFreesFinishedRuns)
{
    TCalcPollFixture f;
    // Two failed runs, one still going and one that ended well, so one poll meets each kind.
    f.Table.Tasks = {{nullptr, QStringLiteral("А"), 40, true, QStringLiteral("сбой 1")},
                     {nullptr, QStringLiteral("Б"), 10, false, {}},
                     {nullptr, QStringLiteral("В"), 70, true, QStringLiteral("сбой 2")},
                     {nullptr, QStringLiteral("Г"), 100, true, {}}};
    // the timer off: nothing polls
    f.Poller.Poll();
    EXPECT_TRUE(f.Tree.isEmpty());

    f.Poller.Resume();
    ASSERT_TRUE(f.Poller.Timer.isActive());
    EXPECT_EQ(f.Poller.Timer.interval(), 1000);
    f.Poller.Poll();
    EXPECT_EQ(f.Tree, (QStringList{"40 1 1", "10 0 0", "70 1 1", "100 1 0"}));
    // One box for each failed run, in table order; the fourth run is finished but has no error
    // text, so it gets none.
    EXPECT_EQ(f.Boxes, (QStringList{"А: Ошибка|сбой 1", "В: Ошибка|сбой 2"}));
    // A modal box runs an event loop of its own, in which an active timer could start a second
    // poll inside the first.
    EXPECT_FALSE(f.TimerOnDuringPoll);
    // The three finished runs are gone, and the one at 10 percent is now element 0, which is the
    // one ended below.
    ASSERT_EQ(f.Table.Tasks.size(), 1u);
    EXPECT_TRUE(f.Poller.Timer.isActive());

    // the last run ends without a failure: no box, and the timer stays off
    f.Table.Tasks[0].Finished = true;
    f.Table.Tasks[0].Progress = 100;
    f.Poller.Poll();
    // The boxes add up over both polls, so the same two mean that no failure was reported again.
    EXPECT_EQ(f.Boxes.size(), 2);
    EXPECT_TRUE(f.Table.Tasks.empty());
    EXPECT_FALSE(f.Poller.Timer.isActive());
}

TEST(CalcCommands, PollWhileMinimisedWaitsForTheRestore)
{
    TCalcPollFixture f;
    f.Table.Tasks = {{nullptr, QStringLiteral("А"), 55, true, QStringLiteral("сбой")}};
    f.Poller.Resume();
    f.Minimized = true;
    f.Poller.Poll();
    // While minimised the poll must leave everything as it was: nothing shown, the finished run
    // still in the table and the timer on, or the failure would be lost before the user could see
    // it.
    EXPECT_TRUE(f.Tree.isEmpty());
    EXPECT_TRUE(f.Boxes.isEmpty());
    EXPECT_TRUE(f.Poller.Timer.isActive());
    EXPECT_EQ(f.Table.Tasks.size(), 1u);
    f.Minimized = false;
    // The first poll after the restore makes up for it: it reports the failure, frees the run and
    // leaves the timer off.
    f.Poller.Poll();
    EXPECT_EQ(f.Boxes, QStringList{"А: Ошибка|сбой"});
    EXPECT_TRUE(f.Table.Tasks.empty());
    EXPECT_FALSE(f.Poller.Timer.isActive());
}

} // namespace
