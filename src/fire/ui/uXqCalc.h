#pragma once
// Zone-model runs in the background: one task per calculating fire model, its worker and the
// table of running tasks the commands poll. Progress leaves the worker as a snapshot plus a queued
// notice. The worker also writes the result file of its run (beside the final name, from what the
// plan was when the run started); the short result, which reads the plan, and the hand-over to the
// plan happen on the GUI thread, where the written file takes its final name. GUI thread only,
// unless a member says otherwise.
#include "base/u_ProgressData.h"
#include "base/u_RunMemory.h"
#include "fire/uZoneMathResultStreamSerializer.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <pthread.h>

class QWidget;
class TBackgroundRun;
class TFireModel;
class TFMScenario;
class TZoneMath;
class Tf_progress;

enum TStateTask { stNone, stProcess, stBreak };

// The worker of one run: the job of ZoneMathJob over a borrowed model at the idle priority, its
// share of the memory budget taken when it starts. A failure ends the run at the worker boundary
// and is kept as its text.
class TXqThread {
public:
    explicit TXqThread(TZoneMath *AZoneMath);
    ~TXqThread(); // asks a running calculation to stop and waits for it

    // AOnTerminated runs on the GUI thread once the calculation has ended. AAfterCalc runs on the
    // worker after a calculation that ended normally and was not asked to stop.
    void Start(std::function<void()> AOnTerminated, std::function<void()> AAfterCalc = {},
               TRunMemoryBudget &ABudget = TRunMemoryBudget::Program());
    // Asks the run to stop: the model sees it at its next step (or while it waits, sets up or
    // writes its results); the worker leaves the idle priority where the system allows it.
    void Stop();
    bool StopRequested() const;
    bool IsRunning() const;
    TProgressData Progress() const; // any thread
    TBackgroundRun &Run() { return *FRun; }

    TZoneMath *FZoneMath;
    QString FCalcExceptionMessage;

private:
    std::unique_ptr<TBackgroundRun> FRun;
    // The worker's thread, set by the job as it starts.
    std::shared_ptr<std::atomic<pthread_t>> FWorker;
};

class TXqCalcTask {
public:
    TXqCalcTask(TFireModel *AFireModel, TFMScenario *AFMScenario);
    // Stops quietly and waits for the worker; a stopped run saves nothing.
    ~TXqCalcTask();
    TXqCalcTask(const TXqCalcTask &) = delete;
    TXqCalcTask &operator=(const TXqCalcTask &) = delete;

    // Prepares the model (its checks show their own messages) and starts the worker behind a
    // modeless progress window; false when the model could not be prepared.
    bool Start();
    // Asks the run to stop; a quiet stop is a break at once.
    void Stop(bool AQuiet);
    bool IsInProgress() const { return FState == stProcess; }
    // In progress and waiting for its turn to start (its progress says why).
    bool IsWaiting() const { return FState == stProcess && FShownProgress.Status == xqcsWaiting; }
    // Its worker has not ended yet (a stopped run winds down).
    bool WorkerRunning() const;
    bool IsError() const { return !FErrorMessage.isEmpty(); }
    // The last run ended on a stop: nothing of it was kept.
    bool WasStopped() const { return FStopped; }
    TStateTask State() const { return FState; }
    // The last progress snapshot the run's window was given; the final one once the run has ended.
    TProgressData ProgressData() const { return FShownProgress; }
    TFireModel *FireModel() const { return FFireModel; }
    Tf_progress *FormProgress() const { return FFormProgress.get(); }

    // Called with the prepared model before the worker starts (tests bend its clock).
    std::function<void(TZoneMath &)> OnPrepared;
    // The memory budget the run takes its share of: the program's (tests give one of their own).
    TRunMemoryBudget *MemoryBudget = &TRunMemoryBudget::Program();
    // Called with every snapshot the run's window is given, when it is given (the project tree
    // shows the same percentage).
    std::function<void(const TProgressData &)> OnProgress;

    // Failure text of the last run, kept until the next start.
    QString FErrorMessage;
    // Digest of the plan's source data when the run started.
    QString FXqHash;

private:
    void ThreadTerminated();
    void SaveResults();
    // Worker: the run's result file under FResultTemp.
    void WriteResultTemp();
    void DropResultTemp();

    std::unique_ptr<TZoneMath> FZoneMath;
    std::unique_ptr<Tf_progress> FFormProgress;
    std::unique_ptr<TXqThread> FThread;
    TFMScenario *FFMScenario;
    TFireModel *FFireModel;
    TStateTask FState = stNone;
    TProgressData FShownProgress;
    bool FStopped = false;
    // Taken when the run starts: the result file (empty for a project never saved), the name the
    // worker writes it under, and the plan's digest and counts stored with it.
    QString FResultFile;
    QString FResultTemp;
    TXqRezultMeta FResultMeta;
    // Set by the worker: the result file is written, or why it is not.
    bool FResultTempWritten = false;
    QString FResultTempError;
};

// The running tasks by fire model; owns them (removing a task frees it). The order of adding is
// kept.
class TXqCalcTaskDict {
public:
    TXqCalcTaskDict();
    ~TXqCalcTaskDict();

    // The model's task, made when missing (not started).
    TXqCalcTask *Add(TFireModel *AFireModel, TFMScenario *AFMScenario);
    // Takes a started task; a model that has a task already keeps it and ATask is freed.
    TXqCalcTask *Add(std::unique_ptr<TXqCalcTask> ATask);
    TXqCalcTask *Task(const TFireModel *AFireModel) const;
    int Count() const { return int(FTasks.size()); }
    TXqCalcTask *Item(int AIndex) const { return FTasks[size_t(AIndex)].second.get(); }

    bool HaveInProgress() const { return !FTasks.empty(); }
    bool IsInProgress(const TFireModel *AFireModel) const { return Task(AFireModel) != nullptr; }
    void StopProcess(TFireModel *AFireModel, bool AQuiet);
    // Frees every finished task (state stNone), last to first.
    void RemoveTerminated();
    // Stops every task quietly and frees them all once their workers have ended, waiting with
    // events (user input stays queued); a wait longer than StopWaitShownAfterMs shows its progress
    // in a box over AOwner.
    void StopAllProcessesAndWait(QWidget *AOwner = nullptr);
    static constexpr int StopWaitShownAfterMs = 500;

private:
    std::vector<std::pair<TFireModel *, std::unique_ptr<TXqCalcTask>>> FTasks;
};

// The short XML result of a run, in the project's result folder (made when missing).
void SaveZoneShortXmlResult(TFireModel *AFireModel, TFMScenario *AScenario, TZoneMath *AZoneMath);
// The result file of a run with the plan's digest AHash; nothing for a project never saved.
void SaveZoneResultStream(TFireModel *AFireModel, TFMScenario *AScenario, TZoneMath *AZoneMath,
                          const QString &AHash);
