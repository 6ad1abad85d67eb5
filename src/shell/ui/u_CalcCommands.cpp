#include "shell/ui/u_CalcCommands.h"

#include "project/u_FireModel_Scenario.h"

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
}

std::vector<TCalcTaskView> TXqCalcTaskTable::Views() const
{
    std::vector<TCalcTaskView> views;
    views.reserve(size_t(Tasks.Count()));
    for (int i = 0; i < Tasks.Count(); ++i) {
        const TXqCalcTask *task = Tasks.Item(i);
        views.push_back({task->FireModel(), task->FireModel()->Name(),
                         task->ProgressData().ProgressAsProcent(), task->State() == stNone,
                         task->FErrorMessage});
    }
    return views;
}

void TXqCalcTaskTable::RemoveTerminated()
{
    Tasks.RemoveTerminated();
}

TCalcProgressPoller::TCalcProgressPoller(ICalcPollTable *ATable) : FTable(ATable)
{
    Timer.setInterval(1000);
    QObject::connect(&Timer, &QTimer::timeout, [this] { Poll(); });
}

void TCalcProgressPoller::Poll()
{
    if (FTable == nullptr || !Timer.isActive() || (IsMinimized && IsMinimized()))
        return;
    Timer.stop();
    for (const TCalcTaskView &view : FTable->Views()) {
        if (ShowProgress)
            ShowProgress(view.Model, view.Progress, view.Finished, !view.ErrorText.isEmpty());
        // A failure is reported by the poll that sees its run finished; the run goes right after.
        if (view.Finished && !view.ErrorText.isEmpty() && ErrorBox)
            ErrorBox(view.ModelName + QStringLiteral(": Ошибка"), view.ErrorText);
    }
    FTable->RemoveTerminated();
    Resume();
}

void TCalcProgressPoller::Resume()
{
    if (FTable != nullptr && FTable->HaveInProgress())
        Timer.start();
    else
        Timer.stop();
}
