#pragma once
// The background zone-model runs as the commands see them: the table the project commands ask
// before a change, a close or an exit, and the once-a-second poll that shows the runs' progress
// in the project tree and reports their failures. GUI thread only.
#include "fire/ui/uXqCalc.h"
#include "plan/u_GraphicXQ.h"
#include "shell/u_ProjectCommands.h"

#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

// The percentage of a progress snapshot as the progress window's bar shows it.
int ShownPercent(const TProgressData &AData);

// What the poll reads of one run.
struct TCalcTaskView {
    TFireModel *Model = nullptr;
    QString ModelName;
    int Progress = 0; // percent, as the run's window shows it
    bool Finished = false;
    QString ErrorText;    // empty: no failure
    bool Stopped = false; // ended on a stop, nothing kept
    bool Waiting = false; // not started yet: waits for its turn
};

class ICalcPollTable {
public:
    virtual ~ICalcPollTable() = default;
    virtual std::vector<TCalcTaskView> Views() const = 0;
    // Frees the finished runs.
    virtual void RemoveTerminated() = 0;
    virtual bool HaveInProgress() const = 0;
};

class TXqCalcTaskTable : public ICalcTaskTable, public ICalcPollTable {
public:
    TXqCalcTaskTable();

    // Starts the runs of AModels one after another, one per turn of the event loop, so that the
    // window answers between them (preparing the run of a large model takes a good part of a
    // second); AStart starts one. A model that went, was stopped or is waiting already is left out.
    // A run waiting to be started counts as one in progress.
    void StartInTurns(const std::vector<TFireModel *> &AModels, std::function<void(TFireModel *)> AStart);
    // Runs waiting to be started.
    int StartsPending() const { return int(FToStart.size()); }

    bool HaveInProgress() const override;
    bool HasTask(const TFireModel *AModel) const override;
    void StopProcess(TFireModel *AModel, bool AQuiet) override;
    void StopAllProcessesAndWait() override;
    std::vector<TCalcTaskView> Views() const override;
    void RemoveTerminated() override;

    TXqCalcTaskDict Tasks;
    // After every run has been stopped and freed (the poll timer goes off with them).
    std::function<void()> OnAllStopped;
    // The window a long wait for stopped runs shows its progress over.
    std::function<QWidget *()> OwnerWindow;

private:
    void StartNext();

    std::deque<TFireModel *> FToStart;
    std::function<void(TFireModel *)> FStart;
    QTimer FStartTurn;
};

// The callback of the individual-flow plan check: selects the object concerned in the model and
// shows the message under the model's name; a warning asks whether to go on. True means "stop".
TShowMessageProc IsmCheckMessage(TFireModel &AModel, TFMScenario &AProject);

class TCalcProgressPoller {
public:
    explicit TCalcProgressPoller(ICalcPollTable *ATable);

    // One poll: skipped while the timer is off or the program is minimised (the timer keeps
    // running then). The timer is off during the poll and on afterwards exactly when runs remain.
    void Poll();
    // Switches the timer on when runs remain.
    void Resume();

    QTimer Timer; // 1000 ms, runs Poll
    std::function<bool()> IsMinimized;
    // The project tree: what the poll read of one run.
    std::function<void(const TCalcTaskView &)> ShowProgress;
    // An error box: caption and text.
    std::function<void(const QString &, const QString &)> ErrorBox;

private:
    ICalcPollTable *FTable;
};
