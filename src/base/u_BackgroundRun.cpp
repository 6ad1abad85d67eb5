#include "base/u_BackgroundRun.h"

#include "base/u_Errors.h"

#include <QPointer>
#include <QThread>

EQvRunStopped::EQvRunStopped() : EQvError(QStringLiteral("Расчет прерван пользователем")) {}

void TRunControl::CheckStop() const
{
    if (StopRequested())
        throw EQvRunStopped();
}

void TRunControl::ReportProgress(const TProgressData &AData)
{
    {
        std::lock_guard lock(FMutex);
        FProgress = AData;
    }
    // One notice in the GUI thread's queue is enough: it reads the latest snapshot anyway. The
    // release pairs with the acquire of the notice's slot, so that a handler sees what the job
    // wrote before it reported.
    if (FNotify && !FNoticePending.exchange(true, std::memory_order_release))
        FNotify();
}

TProgressData TRunControl::Progress() const
{
    std::lock_guard lock(FMutex);
    return FProgress;
}

bool TRunControl::RunOnGui(const std::function<void()> &AFunction)
{
    return FRunOnGui && FRunOnGui(AFunction);
}

TXqProgressEvent ProgressEventFor(TRunControl &AControl)
{
    return [&AControl](TXqProgressSender *ASender, const TProgressData &AData) {
        AControl.ReportProgress(AData);
        if (ASender && AControl.StopRequested())
            ASender->FIsStopCalc.store(true);
    };
}

// The worker thread of a run. The end mark is its last access to anything the GUI thread reads
// or frees; Join reads it with acquire once the thread is gone.
class TBackgroundWorker : public QThread {
public:
    TBackgroundWorker(TBackgroundRun::TJob AJob, TRunControl &AControl, std::function<void()> AOnEnded)
        : FJob(std::move(AJob)), FControl(AControl), FOnEnded(std::move(AOnEnded))
    {
    }
    ~TBackgroundWorker() override { Join(); }

    // Waits until the thread has ended; True when it ran to its end, all it wrote visible here.
    bool Join()
    {
        wait();
        return FEnded.load(std::memory_order_acquire);
    }

    // Set on the worker, read after Join.
    bool Failed = true;
    bool Stopped = false;
    QString Error;

protected:
    void run() override
    {
        try {
            FJob(FControl);
            Failed = false;
        } catch (const EQvRunStopped &e) {
            Stopped = true;
            Error = e.message();
        } catch (const EQvError &e) {
            Error = e.message();
        } catch (const std::exception &e) {
            Error = ExceptionText(e);
        } catch (...) {
            Error = QStringLiteral("Неизвестная ошибка расчета");
        }
        FJob = nullptr; // the copy the job worked on goes here, not on the GUI thread
        // The notice is queued; its slot joins this thread before it reads anything.
        FOnEnded();
        FEnded.store(true, std::memory_order_release);
    }

private:
    TBackgroundRun::TJob FJob;
    TRunControl &FControl;
    const std::function<void()> FOnEnded;
    std::atomic<bool> FEnded{false};
};

// A call of RunOnGui: made by the worker, taken and made by the GUI thread, Done under FGuiMutex.
// Shared, as either side may go first: the run while its GUI thread makes the call (a question's
// own event loop), the worker once the run is closing.
struct TBackgroundRun::TGuiCall {
    std::function<void()> Function;
    bool Done = false;
};

TBackgroundRun::TBackgroundRun(QObject *AParent) : QObject(AParent), FControl(std::make_unique<TRunControl>())
{
    connect(this, &TBackgroundRun::WorkerNotice, this, &TBackgroundRun::NoticeArrived, Qt::QueuedConnection);
    connect(this, &TBackgroundRun::WorkerCall, this, &TBackgroundRun::MakeGuiCalls, Qt::QueuedConnection);
    connect(this, &TBackgroundRun::WorkerEnded, this, &TBackgroundRun::WorkerDone, Qt::QueuedConnection);
}

TBackgroundRun::~TBackgroundRun()
{
    if (FThread) {
        Stop();
        {
            std::lock_guard lock(FGuiMutex);
            FClosing = true;
        }
        FGuiDone.notify_all();
        FThread.reset(); // joins the worker
    }
}

void TBackgroundRun::NoticeArrived()
{
    FControl->FNoticePending.exchange(false, std::memory_order_acquire);
    emit ProgressChanged();
}

bool TBackgroundRun::CallOnGui(const std::function<void()> &AFunction)
{
    if (QThread::currentThread() == thread()) {
        AFunction();
        return true;
    }
    const auto call = std::make_shared<TGuiCall>(TGuiCall{AFunction});
    {
        std::lock_guard lock(FGuiMutex);
        if (FClosing)
            return false;
        FGuiCalls.push_back(call);
    }
    emit WorkerCall(QPrivateSignal());
    std::unique_lock lock(FGuiMutex);
    FGuiDone.wait(lock, [this, &call] { return call->Done || FClosing; });
    if (!call->Done)
        std::erase(FGuiCalls, call);
    return call->Done;
}

void TBackgroundRun::MakeGuiCalls()
{
    const QPointer<TBackgroundRun> self(this);
    for (;;) {
        std::shared_ptr<TGuiCall> call;
        {
            std::lock_guard lock(FGuiMutex);
            if (FGuiCalls.empty())
                return;
            call = std::move(FGuiCalls.front());
            FGuiCalls.pop_front();
        }
        call->Function();
        if (!self)
            return; // the run went while the call was made; its worker was let go
        {
            std::lock_guard lock(FGuiMutex);
            call->Done = true;
        }
        FGuiDone.notify_all();
    }
}

void TBackgroundRun::Start(TJob AJob, THandOver AHandOver)
{
    QV_CHECK(!FStarted && AJob);
    FStarted = true;
    FHandOver = std::move(AHandOver);
    FControl->FNotify = [this] { emit WorkerNotice(QPrivateSignal()); };
    FControl->FRunOnGui = [this](const std::function<void()> &AFunction) { return CallOnGui(AFunction); };
    FThread = std::make_unique<TBackgroundWorker>(std::move(AJob), *FControl,
                                                  [this] { emit WorkerEnded(QPrivateSignal()); });
    FThread->start();
}

void TBackgroundRun::WorkerDone()
{
    QV_CHECK(FThread->Join());
    bool failed = FThread->Failed;
    const bool stopped = FThread->Stopped;
    QString error = FThread->Error;
    FThread.reset();
    if (!failed && FHandOver) {
        try {
            FHandOver();
        } catch (const EQvError &e) {
            failed = true;
            error = e.message();
        } catch (const std::exception &e) {
            failed = true;
            error = ExceptionText(e);
        }
    }
    FHandOver = nullptr;
    FDone = true;
    FFailed = failed;
    FStoppedError = failed && stopped;
    FError = error;
    emit Finished(!failed, error);
}
