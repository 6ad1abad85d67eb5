#include "base/u_BackgroundRun.h"

#include "base/u_Errors.h"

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
    // One notice in the GUI thread's queue is enough: it reads the latest snapshot anyway.
    if (FNotify && !FNoticePending.exchange(true))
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

TBackgroundRun::TBackgroundRun(QObject *AParent) : QObject(AParent), FControl(std::make_unique<TRunControl>())
{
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
        FThread->wait();
    }
}

bool TBackgroundRun::CallOnGui(const std::function<void()> &AFunction)
{
    if (QThread::currentThread() == thread()) {
        AFunction();
        return true;
    }
    // Per call: made by the GUI thread, read by the worker, both under FGuiMutex.
    auto done = std::make_shared<bool>(false);
    {
        std::lock_guard lock(FGuiMutex);
        if (FClosing)
            return false;
    }
    QMetaObject::invokeMethod(
        this,
        [this, done, AFunction] {
            AFunction();
            {
                std::lock_guard lock(FGuiMutex);
                *done = true;
            }
            FGuiDone.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(FGuiMutex);
    FGuiDone.wait(lock, [this, &done] { return *done || FClosing; });
    return *done;
}

void TBackgroundRun::Start(TJob AJob, THandOver AHandOver)
{
    QV_CHECK(!FStarted && AJob);
    FStarted = true;
    FHandOver = std::move(AHandOver);
    FControl->FNotify = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                FControl->FNoticePending.store(false);
                emit ProgressChanged();
            },
            Qt::QueuedConnection);
    };
    FControl->FRunOnGui = [this](const std::function<void()> &AFunction) { return CallOnGui(AFunction); };
    TRunControl *control = FControl.get();
    FThread.reset(QThread::create([this, control, job = std::move(AJob)] {
        bool failed = true;
        bool stopped = false;
        QString error;
        try {
            job(*control);
            failed = false;
        } catch (const EQvRunStopped &e) {
            stopped = true;
            error = e.message();
        } catch (const EQvError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = ExceptionText(e);
        } catch (...) {
            error = QStringLiteral("Неизвестная ошибка расчета");
        }
        QMetaObject::invokeMethod(
            this, [this, failed, error, stopped] { WorkerDone(failed, error, stopped); },
            Qt::QueuedConnection);
    }));
    FThread->start();
}

void TBackgroundRun::WorkerDone(bool AFailed, const QString &AError, bool AStopped)
{
    FThread->wait();
    FThread.reset(); // frees the job and the copy it worked on
    QString error = AError;
    if (!AFailed && FHandOver) {
        try {
            FHandOver();
        } catch (const EQvError &e) {
            AFailed = true;
            error = e.message();
        } catch (const std::exception &e) {
            AFailed = true;
            error = ExceptionText(e);
        }
    }
    FHandOver = nullptr;
    FDone = true;
    FFailed = AFailed;
    FStoppedError = AFailed && AStopped;
    FError = error;
    emit Finished(!AFailed, error);
}
