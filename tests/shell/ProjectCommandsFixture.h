#pragma once
// The project commands over a real project with fake dialogs, a fake calculation table, a fake
// package writer and a turned clock.
#include "base/u_BackgroundRun.h"
#include "base/u_DateTime.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "common/AppFolders.h"
#include "common/RecordingPrompts.h"
#include "project/u_FireModel_Scenario.h"
#include "shell/u_ProjectCommands.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <set>
#include <thread>

namespace project_commands_fixture {

// Questions, messages and file choices arrive through Prompts, the rest through the overridden
// methods. The callbacks capture this, so the object must stay at its address while they can be
// called.
class TFakeDialogs : public IShellDialogs {
public:
    std::deque<TPromptButton> Answers; // empty: No
    QStringList Asked;                 // "caption|text"
    QStringList Messages;
    QString SaveName, OpenName;
    int SaveDialogs = 0, OpenDialogs = 0;
    bool Modal = false;
    // Handed back by GridMessageDlg as it stands, without checking it against the rows offered.
    int GridRow = -1;
    QStringList GridRows;
    bool NewScenarioOk = true;
    QString NewScenarioName = QStringLiteral("Новый");

    // The questions and messages of the commands, while the fake lives.
    TRecordingPrompts Prompts;
    TFakeDialogs()
    {
        // A file prompt in any mode other than Save counts as an open dialog.
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                Asked << APrompt.Caption + QLatin1Char('|') + APrompt.Text;
            else if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                Messages << APrompt.Text;
            else if (APrompt.Kind == TRecordingPrompts::TPrompt::File)
                ++(APrompt.Choice.Mode == TFileChoice::Save ? SaveDialogs : OpenDialogs);
        };
        // The kind of prompt is not looked at: whichever prompt gets here takes the front answer.
        // With two answers queued, the third prompt gets pbNo.
        Prompts.Answer = [this](const TRecordingPrompts::TPrompt &) {
            if (Answers.empty())
                return pbNo;
            const TPromptButton a = Answers.front();
            Answers.pop_front();
            return a;
        };
        Prompts.AnswerProjectFiles(&SaveName, &OpenName);
    }
    // The outputs are filled even when NewScenarioOk is false, so a refusal still leaves a name in
    // AName.
    bool NewScenario(TFMScenario &, int &AEvac, int &AFire, QString &AName) override
    {
        AEvac = 0;
        AFire = 0;
        AName = NewScenarioName;
        return NewScenarioOk;
    }
    int GridMessageDlg(const QString &, const QStringList &ARows) override
    {
        GridRows = ARows;
        return GridRow;
    }
    bool ModalActive() override { return Modal; }
};

// Nothing here adds to Running; the test does. A stop takes effect at once, so the model is no
// longer reported as running when the call returns. Models are compared by address only.
class TFakeTasks : public ICalcTaskTable {
public:
    std::set<const TFireModel *> Running;
    std::vector<std::pair<const TFireModel *, bool>> Stopped;
    int StopAll = 0;
    bool HaveInProgress() const override { return !Running.empty(); }
    bool HasTask(const TFireModel *AModel) const override { return Running.count(AModel) > 0; }
    void StopProcess(TFireModel *AModel, bool AQuiet) override
    {
        // Recorded even for a model that is not running; erasing an absent one does nothing.
        Stopped.emplace_back(AModel, AQuiet);
        Running.erase(AModel);
    }
    void StopAllProcessesAndWait() override
    {
        // Counts calls, not models: with two models running, one call adds 1 and leaves Stopped
        // untouched.
        ++StopAll;
        Running.clear();
    }
};

// The assessment project: one named entry per scenario; every call is logged.
class TFakeReport : public IAssessmentProject {
public:
    // The log is borrowed and must outlive the report.
    explicit TFakeReport(QStringList *ALog) : Log(ALog) {}
    QStringList Entries;
    QStringList *Log;
    void SaveToFile(const QString &) override { *Log << QStringLiteral("report"); }
    void LoadFromFile(const QString &) override { *Log << QStringLiteral("report-load"); }
    void SyncData(bool AFull) override
    {
        *Log << (AFull ? QStringLiteral("sync-full") : QStringLiteral("sync"));
    }
    // Both indexes must exist in Entries, which the test fills: moving 0 to 2 in A, B, C gives B,
    // C, A.
    void MoveFact(int ACur, int ANew) override { Entries.move(ACur, ANew); }
    void ModelListNeedUpdate() override {}
};

class TProjectCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        RedirectAppFolders(base.path());
        FreeGlobalState();
        project = std::make_unique<TFMScenario>(nullptr, base.path() + QStringLiteral("/tmp"));
        project->New();
        cmds = std::make_unique<TProjectCommands>(project.get(), &dialogs);
        cmds->CalcTasks = &tasks;
        // The field is read at every call, so assigning to now turns the clock for all later
        // readings.
        SetNowProvider([this] { return DateTimeFromQDateTime(now); });
        // As the project's own save: what the package holds is taken on this thread and counts
        // as saved from then on; the file is written on the save's worker, where it fails with
        // saveError or waits while writeGate is shut; a failed save gives the modified mark back.
        cmds->Storage.Save = [this](TFMScenario &p, const QString &name) {
            log << QStringLiteral("package");
            // Taken before the mark is cleared, so a failed save of an unmodified project does not
            // leave it marked as modified.
            const bool wasModified = p.NeedSave();
            p.SetNeedSave(false);
            // saveError is copied here, so changing it later affects only the next save. writeGate
            // is read live from the worker, hence atomic.
            return TProjectSaveSteps{[this, name, fail = saveError](TRunControl &AControl) {
                                         // A stop ends the wait too: a save left running when the
                                         // commands go must not hold their end.
                                         while (!writeGate.load() && !AControl.StopRequested())
                                             std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                         AControl.CheckStop();
                                         if (fail)
                                             throw EQvError(QStringLiteral("Диск полон"));
                                         // Opening for writing creates the file, or empties an
                                         // existing one; no content is written.
                                         QFile f(name);
                                         (void)f.open(QIODevice::WriteOnly);
                                     },
                                     [&p, name, wasModified](bool AWritten) {
                                         // The new name is stored only after a successful write,
                                         // so a failed save leaves the former one in place.
                                         if (AWritten)
                                             p.StoreSavedFileName(name);
                                         else if (wasModified)
                                             p.SetNeedSave(true);
                                     }};
        };
        // Nothing is read from the file; only the name and the modified mark change.
        cmds->Storage.Load = [this](TFMScenario &p, const QString &name) {
            log << QStringLiteral("load");
            p.StoreSavedFileName(name);
            p.SetNeedSave(false);
        };
        cmds->InstallHooks();
        cmds->SetSaveActions(&saveAction, &saveAction1);
        QDir().mkpath(cmds->ResultPath());
    }
    // The commands hold a plain pointer to the project, so they go first. This also runs when
    // SetUp stops at its assertion, where resetting the empty pointers is harmless.
    void TearDown() override
    {
        SetNowProvider(nullptr);
        cmds.reset();
        project.reset();
        FreeGlobalState();
        RedirectAppFolders(QString());
    }
    TFireModel *AddScenario(const QString &name)
    {
        TFireModel *m = project->AddNewModel(0, false, -1, -1);
        m->SetID(project->ModelList()->AddID(0));
        m->SetName(name);
        return m;
    }
    // The commands take ownership; the returned pointer is valid only while they keep this report.
    TFakeReport *UseReport()
    {
        auto r = std::make_unique<TFakeReport>(&log);
        TFakeReport *raw = r.get();
        cmds->SetReport(std::move(r));
        return raw;
    }
    QString File(const QString &name) const { return base.path() + QLatin1Char('/') + name; }
    // A failed assertion leaves only this function; the test itself goes on.
    void Touch(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Starts from default parameters, so earlier settings are replaced as a whole. The interval is
    // cut to eight bits: 300 would become 44.
    void SetAutoSave(bool enabled, int interval, bool beforeCalc, bool blinking)
    {
        TAutoSaveParams p;
        p.Enabled = enabled;
        p.Interval = static_cast<std::uint8_t>(interval);
        p.BeforeCalc = beforeCalc;
        p.Blinking = blinking;
        GlobalState().SetAutoSave(p);
    }

    QTemporaryDir base;
    QAction saveAction, saveAction1;
    std::unique_ptr<TFMScenario> project;
    // Points to dialogs and tasks, which are declared later and so destroyed earlier; TearDown
    // therefore resets it explicitly.
    std::unique_ptr<TProjectCommands> cmds;
    TFakeDialogs dialogs;
    TFakeTasks tasks;
    QStringList log;
    QDateTime now{QDate(2026, 3, 2), QTime(10, 0)};
    bool saveError = false;
    std::atomic<bool> writeGate{true}; // shut: a save's writing waits
};

} // namespace project_commands_fixture
