#pragma once
// One calculation on a worker thread: the job runs there on a copy of its input, progress comes
// back as a snapshot plus a queued notification, a stop is an atomic flag the job polls, and an
// exception ends the job at the worker boundary and reaches the GUI thread as an error text. The
// result is handed over on the GUI thread before Finished is emitted.
//
// What the worker wrote is seen by the GUI thread through the program's own synchronisation, not
// only through Qt's (its event queue and QThread::wait are not built with ThreadSanitizer, so the
// tool cannot see them): the worker's end is a release store that the GUI thread reads with
// acquire right after waiting for it, before the hand-over and Finished; a progress notice is a
// release exchange the GUI thread takes with acquire before ProgressChanged; a call on the GUI
// thread passes under a mutex. Nothing the worker makes is handed to Qt's queue: its notices are
// signals without arguments, queued to slots connected on the GUI thread.
#include "base/u_Errors.h"
#include "base/u_ProgressData.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TBackgroundWorker;

// A stopped job that gives up without a result says so with this error.
class EQvRunStopped : public EQvError {
public:
    EQvRunStopped();
};

// What a job sees of its run. Any thread: the job calls it on the worker, Stop comes from the
// GUI thread.
class TRunControl {
public:
    bool StopRequested() const { return FStop.load(std::memory_order_relaxed); }
    void Stop() { FStop.store(true, std::memory_order_relaxed); }
    // Raises EQvRunStopped once a stop is asked for.
    void CheckStop() const;
    // Replaces the snapshot; the GUI thread is told unless a notice is already on its way.
    void ReportProgress(const TProgressData &AData);
    TProgressData Progress() const;
    // Runs AFunction on the GUI thread and waits until it has returned (a question to the user,
    // showing a finished file). False when it did not run: the run is going away, or it has no GUI
    // side. Called on the GUI thread itself, AFunction runs at once.
    bool RunOnGui(const std::function<void()> &AFunction);

private:
    friend class TBackgroundRun;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FNoticePending{false};
    mutable std::mutex FMutex;
    TProgressData FProgress;
    std::function<void()> FNotify; // posts the notice; set before the worker starts
    std::function<bool(const std::function<void()> &)> FRunOnGui; // set before the worker starts
};

// The progress event of an engine that reports through a TXqProgressSender (the zone model): each
// report goes to AControl, and a stop asked of the run is passed into the sender, whose flag the
// engine reads after reporting. Called on the worker.
TXqProgressEvent ProgressEventFor(TRunControl &AControl);

// Start, Stop, the accessors and the destructor: GUI thread (Stop and Progress also from any
// other). The job runs on the worker and must touch nothing but its own copy and the control.
class TBackgroundRun : public QObject {
    Q_OBJECT
public:
    using TJob = std::function<void(TRunControl &)>;
    // Runs on the GUI thread after the job returned normally; an exception it raises turns the
    // run into a failure.
    using THandOver = std::function<void()>;

    explicit TBackgroundRun(QObject *AParent = nullptr);
    // Asks a running job to stop and waits for it; nothing is handed over then. A job waiting in
    // RunOnGui is let go at once, its call not made.
    ~TBackgroundRun() override;

    // One run per object.
    void Start(TJob AJob, THandOver AHandOver = {});
    // A job that returns a value: the value goes to AHandOver on the GUI thread.
    template <typename TResult>
    void Start(std::function<TResult(TRunControl &)> AJob, std::function<void(TResult &&)> AHandOver)
    {
        auto slot = std::make_shared<std::optional<TResult>>();
        Start([job = std::move(AJob), slot](TRunControl &c) { slot->emplace(job(c)); },
              [handOver = std::move(AHandOver), slot] {
                  if (*slot && handOver)
                      handOver(std::move(**slot));
              });
    }

    void Stop() { FControl->Stop(); }
    bool StopRequested() const { return FControl->StopRequested(); }
    TProgressData Progress() const { return FControl->Progress(); }
    bool IsStarted() const { return FStarted; }
    bool IsRunning() const { return FStarted && !FDone; }
    bool IsFinished() const { return FDone; }
    bool Succeeded() const { return FDone && !FFailed; }
    // Empty while running and after success.
    const QString &ErrorText() const { return FError; }
    // After a failure: the job gave up because it was asked to stop.
    bool WasStopped() const { return FStoppedError; }

signals:
    // Queued from the worker; read Progress() for the latest snapshot.
    void ProgressChanged();
    void Finished(bool ASuccess, const QString &AError);

    // Emitted on the worker only, each queued to its slot on the GUI thread.
    void WorkerNotice(QPrivateSignal);
    void WorkerCall(QPrivateSignal);
    void WorkerEnded(QPrivateSignal);

private:
    struct TGuiCall;
    void NoticeArrived();
    void MakeGuiCalls();
    void WorkerDone();
    bool CallOnGui(const std::function<void()> &AFunction);

    std::unique_ptr<TRunControl> FControl;
    // The calls of RunOnGui not yet taken by the GUI thread; a worker waits on FGuiDone until
    // its call has been made or the run is closing.
    std::mutex FGuiMutex;
    std::condition_variable FGuiDone;
    std::deque<std::shared_ptr<TGuiCall>> FGuiCalls;
    bool FClosing = false;
    std::unique_ptr<TBackgroundWorker> FThread;
    THandOver FHandOver;
    bool FStarted = false;
    bool FDone = false;
    bool FFailed = false;
    bool FStoppedError = false;
    QString FError;
};
