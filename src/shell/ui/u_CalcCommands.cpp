/*
 * Runs zone-model calculations in the background and carries out the module's calculation and
 * report commands. A task table owns the started runs and hands out snapshots of them; the poller
 * reads these on a timer, passes them to the project tree, reports failures and has the ended runs
 * freed. InitCalcCommands joins the two and has to run before any command here. Commands that
 * start runs hold the timer off meanwhile and let Resume decide whether it goes on again. Commands
 * that need the assessment get it through a short-lived adapter, or a null pointer when there is
 * none.
 */
#include "shell/ui/u_CalcCommands.h"

#include "base/u_HostServices.h"
#include "base/u_ScopeGuards.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/u_progress.h"
#include "fire/ui/u_XQ_Proc.h"
#include "plan/u_XqIsmClasses.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_FMSTRee.h"
#include "report/ui/fGeneralReport.h"
#include "risk/uGeneralProject.h"
#include "shell/ui/u_Actions.h"

#include <QFileInfo>
#include <QWidget>

#include <algorithm>

int ShownPercent(const TProgressData &AData)
{
    // Keeps the figure within a bar's range: 104 is shown as 100 and -3 as 0.
    return std::clamp(AData.ProgressAsProcent(), 0, 100);
}

bool TXqCalcTaskTable::HaveInProgress() const
{
    return Tasks.HaveInProgress();
}

bool TXqCalcTaskTable::HasTask(const TFireModel *AModel) const
{
    return Tasks.IsInProgress(AModel);
}

void TXqCalcTaskTable::StopProcess(TFireModel *AModel, bool AQuiet)
{
    Tasks.StopProcess(AModel, AQuiet);
}

void TXqCalcTaskTable::StopAllProcessesAndWait()
{
    Tasks.StopAllProcessesAndWait();
    // InitCalcCommands hooks the poller's Resume here, so this has to follow the wait: only then
    // does Resume find no run left and keep the timer off.
    if (OnAllStopped)
        OnAllStopped();
}

std::vector<TCalcTaskView> TXqCalcTaskTable::Views() const
{
    std::vector<TCalcTaskView> views;
    views.reserve(size_t(Tasks.Count()));
    for (int i = 0; i < Tasks.Count(); ++i) {
        const TXqCalcTask *task = Tasks.Item(i);
        // The values are matched to the fields of TCalcTaskView by position, so both orders must
        // change together. Stopped needs the run to have ended as well: a run told to stop but
        // still winding down counts as neither finished nor stopped.
        views.push_back({task->FireModel(), task->FireModel()->Name(), ShownPercent(task->ProgressData()),
                         task->State() == stNone, task->FErrorMessage,
                         task->State() == stNone && task->WasStopped()});
    }
    return views;
}

void TXqCalcTaskTable::RemoveTerminated()
{
    Tasks.RemoveTerminated();
}

TCalcProgressPoller::TCalcProgressPoller(ICalcPollTable *ATable) : FTable(ATable)
{
    // Only the interval is set; the timer stays off until Resume finds a run in progress.
    Timer.setInterval(1000);
    QObject::connect(&Timer, &QTimer::timeout, [this] { Poll(); });
}

void TCalcProgressPoller::Poll()
{
    // While the window is minimised, ended runs stay in the table, and their errors are shown by
    // the first poll after it is restored.
    if (FTable == nullptr || !Timer.isActive() || (IsMinimized && IsMinimized()))
        return;
    // An error box can keep the event loop turning. With the timer left on, a tick would enter
    // Poll again and report the same failure twice, since its run is freed only after the loop.
    Timer.stop();
    for (const TCalcTaskView &view : FTable->Views()) {
        if (ShowProgress)
            ShowProgress(view.Model, view.Progress, view.Finished, !view.ErrorText.isEmpty(), view.Stopped);
        // A failure is reported by the poll that sees its run finished; the run goes right after.
        if (view.Finished && !view.ErrorText.isEmpty() && ErrorBox)
            ErrorBox(view.ModelName + QStringLiteral(": Ошибка"), view.ErrorText);
    }
    FTable->RemoveTerminated();
    Resume();
}

void TCalcProgressPoller::Resume()
{
    // Safe to call at any time: it also switches the timer off when nothing runs, and on a running
    // timer the start begins a full new interval.
    if (FTable != nullptr && FTable->HaveInProgress())
        Timer.start();
    else
        Timer.stop();
}

TShowMessageProc IsmCheckMessage(TFireModel &AModel, TFMScenario &AProject)
{
    // The same selection and boxes as the zone-model checks.
    return XqCheckMessageProc(AModel, AProject);
}

// ---- the calculation commands of the command module ---------------------------------------------

namespace {
// The zone procedures read the assessment's report version and options through this.
class TCalcXqAssessment : public IXqAssessmentReport {
public:
    explicit TCalcXqAssessment(TGeneralProject &AProject) : FProject(AProject) {}
    uint16_t VersionReport() const override { return uint16_t(FProject.VersionReport()); }
    // Points at the parameters the project hands out, not at a copy made here, so what a procedure
    // changes through it is changed there.
    TXqReportParams *XqReportParams() override { return &FProject.XqReportParams(); }

private:
    TGeneralProject &FProject;
};

// Runs AWork with the assessment of the open project, or none.
template <typename F> void WithXqAssessment(TProjectCommands *ACommands, F AWork)
{
    // Missing commands, no report and a report of another type all end in the same null pointer,
    // so AWork has to accept null.
    auto *project = ACommands ? dynamic_cast<TGeneralProject *>(ACommands->Report()) : nullptr;
    if (!project) {
        AWork(nullptr);
        return;
    }
    // Lives only for the call below; AWork must not keep the pointer.
    TCalcXqAssessment report(*project);
    AWork(&report);
}
} // namespace

void TActions_DataModule::InitCalcCommands()
{
    FCalcTasks = std::make_unique<TXqCalcTaskTable>();
    // The poller borrows the table, so the table is made first and has to outlive it.
    FCalcPoller = std::make_unique<TCalcProgressPoller>(FCalcTasks.get());
    FCalcTasks->OnAllStopped = [this] { FCalcPoller->Resume(); };
    TCalcProgressPoller &poller = *FCalcPoller;
    poller.IsMinimized = [this] { return MainWindow != nullptr && MainWindow->isMinimized(); };
    poller.ShowProgress = [this](TFireModel *AModel, int AProgress, bool AFinished, bool AFailed,
                                 bool AStopped) {
        // Looked up on each call because the main window sets ModelTree; with no tree there the
        // progress is dropped.
        if (auto *tree = dynamic_cast<TFMSTRee *>(ModelTree))
            tree->UpdateScenarioProgress(AModel, AProgress, AFinished, AFailed, AStopped);
    };
    poller.ErrorBox = [](const QString &ACaption, const QString &AText) {
        UserPrompts().Message(PromptParent(), TPromptIcon::Critical, ACaption, AText);
    };
}

void TActions_DataModule::StopCalcTasks()
{
    // InitCalcCommands makes the table and the poller together, so this one check covers both.
    if (!FCalcTasks)
        return;
    FCalcPoller->Timer.stop();
    FCalcTasks->StopAllProcessesAndWait();
}

void TActions_DataModule::StartBackgroundCalc(TFireModel *AModel)
{
    tmrCheckProgressTimer();
    if (TXqCalcTask *running = FCalcTasks->Tasks.Task(AModel)) {
        // A model already in the table never gets a second run, even when its task has no window
        // to bring forward.
        if (Tf_progress *window = running->FormProgress()) {
            window->show();
            window->raise();
            window->activateWindow();
        }
        return;
    }
    // Into the table only once started: the checks before the start may show boxes, and a poll
    // meanwhile frees every task that is not running.
    auto task = std::make_unique<TXqCalcTask>(AModel, FScenario);
    // The tree shows the percentage of the run's window as the window gets it.
    task->OnProgress = [this, AModel](const TProgressData &AData) {
        // Passes on the percentage alone; that a run finished, failed or was stopped reaches the
        // tree through the poll.
        if (FCalcPoller->ShowProgress)
            FCalcPoller->ShowProgress(AModel, ShownPercent(AData), false, false, false);
    };
    // The table takes ownership of a started task; one that did not start is freed on return.
    if (task->Start())
        FCalcTasks->Tasks.Add(std::move(task));
}

void TActions_DataModule::tmrCheckProgressTimer()
{
    FCalcPoller->Poll();
}

void TActions_DataModule::acXqCalcInThreadExecute()
{
    // Only a scenario gets a background run; with another model active the calculation is called
    // directly.
    if (!IsScenarioActive()) {
        WithXqAssessment(FProjectCmds.get(), [this](IXqAssessmentReport *AReport) {
            XQ_Proc_Calculate(&Model(), FScenario, AReport);
        });
        return;
    }
    {
        FCalcPoller->Timer.stop();
        // Resumes the timer on every way out of the block, which closes before the redraw.
        TScopeExit resume([this] { FCalcPoller->Resume(); });
        StartBackgroundCalc(&Model());
    }
    RefreshView();
}

void TActions_DataModule::acXqCalcInThreadAllExecute()
{
    {
        FCalcPoller->Timer.stop();
        TScopeExit resume([this] { FCalcPoller->Resume(); });
        // Model 0 is left out: with a Count() of 4, models 1, 2 and 3 are started, and with 1 none
        // is.
        for (int i = 1; i < FScenario->Count(); ++i)
            StartBackgroundCalc(FScenario->GetModel(i));
    }
    RefreshView();
}

void TActions_DataModule::XqDoCalcOFPExecute()
{
    CancelTool();
    if (FProjectCmds && !FProjectCmds->AutoSaveExecute(true))
        return;
    tmrCheckProgressTimer();
    // Only a run of the active model is in the way; other models may go on calculating in the
    // background.
    if (FCalcTasks->HasTask(&Model())) {
        UserPrompts().Message(PromptParent(), TPromptIcon::Information, QvApplicationTitle(),
                              QStringLiteral("Расчет уже идет в фоновом режиме!"));
        return;
    }
    WithXqAssessment(FProjectCmds.get(), [this](IXqAssessmentReport *AReport) {
        XQ_Proc_Calculate(&Model(), FScenario, AReport);
    });
}

void TActions_DataModule::acXqOpenResultExecute()
{
    CancelTool();
    WithXqAssessment(FProjectCmds.get(), [this](IXqAssessmentReport *AReport) {
        ShowXqResultFromFile(&Model(), FScenario, AReport);
    });
}

void TActions_DataModule::acIsmCalculateExecute()
{
    CancelTool();
    const bool checkOnly = !IsScenarioActive();
    if (checkOnly && UserPrompts().Question(
                         Dialogs().PromptParent(), TPromptIcon::Warning, QStringLiteral("Предупреждение"),
                         QStringLiteral("Расчет возможен только для сценариев!\r\nБудет выполнена только "
                                        "проверка модели эвакуации (ИПМ).\r\nПродолжить?"),
                         pbOk | pbCancel, pbNone) != pbOk)
        return;
    TFireModel &model = Model();
    if (model.OvindraNil())
        return;
    TGraphicXQ &plan = *model.Ovindra();
    // A person list that already has a history skips the check. A failed check ends the command
    // before the project is saved.
    if (plan.PersonList().IsHistoryEmpty() &&
        !plan.CheckErrorsIsm(IsmCheckMessage(model, *FScenario), checkOnly))
        return;
    if (checkOnly) {
        UserPrompts().Message(PromptParent(), TPromptIcon::Information, QvApplicationTitle(),
                              QStringLiteral("В модели эвакуации (ИПМ) ошибок не обнаружено."));
        return;
    }
    if (FProjectCmds && !FProjectCmds->AutoSaveExecute(true))
        return;
    // The window is opened through a host hook; where none is set, the user gets the not-available
    // line.
    if (HostServices().OpenIsmWindow)
        HostServices().OpenIsmWindow(&model);
    else
        UserPrompts().Message(PromptParent(), TPromptIcon::Information, QvApplicationTitle(),
                              NotAvailableText());
}

void TActions_DataModule::acGeneralReportExecute()
{
    // Looks for the file itself, so a project never saved and one whose file has gone are both
    // turned away.
    if (!QFileInfo::exists(FScenario->SavedFileName())) {
        UserPrompts().Message(PromptParent(), TPromptIcon::Information, QvApplicationTitle(),
                              QStringLiteral("Необходимо сохранить проект для настройки отчета"));
        return;
    }
    tmrCheckProgressTimer();
    // A run of any model blocks the report, unlike the direct calculation, which asks about the
    // active model only.
    if (FCalcTasks->HaveInProgress()) {
        UserPrompts().Message(
            PromptParent(), TPromptIcon::Information, QvApplicationTitle(),
            QStringLiteral("Есть запущенные расчеты. Дождитесь завершения расчета для настройки отчета"));
        return;
    }
    // Comes after the refusals above, so a command turned away there leaves the plan tool in use.
    CancelTool();
    // A non-null project also proves that FProjectCmds is set, which the code below relies on.
    auto *project = FProjectCmds ? dynamic_cast<TGeneralProject *>(FProjectCmds->Report()) : nullptr;
    if (project == nullptr) {
        NotAvailable();
        return;
    }
    // An assessment the open could not read is replaced only when the user says so.
    if (!FProjectCmds->TakeAssessmentForChange())
        return;
    // A look at the assessment changes nothing of the project: only a change makes it one to save.
    if (TfrmGeneralReport::OpenModal(project, MainWindow))
        FScenario->SetNeedSave(true);
}
