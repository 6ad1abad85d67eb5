/*
 * Runs the zone calculation of a fire model on a background thread and brings its results into
 * files and the plan. A task's Start prepares the zone model and hands it to the thread wrapper
 * together with two callbacks: one writes a temporary result file as part of the job, the other,
 * ThreadTerminated, decides what becomes of the run. Only a run that ended without a stop or an
 * error is saved. The task owns the zone model while the worker uses it by plain pointer, so the
 * worker has to end before the model is freed. The table holds one task per fire model and can
 * stop them all together.
 */
#include "fire/ui/uXqCalc.h"

#include "base/u_BackgroundRun.h"
#include "base/u_Errors.h"
#include "base/u_HeapReserve.h"
#include "base/ui/u_progress.h"
#include "fire/u_GraphicXQOvindra.h"
#include "fire/u_ReportXml.h"
#include "fire/u_XQ_ProcCore.h"
#include "fire/ui/u_XQ_Proc.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_OvindraXml.h"
#include "zone/u_Ovindra.h"

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <pthread.h>
#include <sched.h>

// ---- worker -----------------------------------------------------------------------------------

TXqThread::TXqThread(TZoneMath *AZoneMath)
    : FZoneMath(AZoneMath), FRun(std::make_unique<TBackgroundRun>()),
      FWorker(std::make_shared<std::atomic<pthread_t>>(pthread_t()))
{
    QV_CHECK(AZoneMath != nullptr);
}

// Without the stop request the join would last until the calculation ended by itself.
TXqThread::~TXqThread()
{
    // The run's destructor joins the worker before the model can go.
    if (FRun->IsRunning())
        Stop();
    FRun.reset();
}

void TXqThread::Start(std::function<void()> AOnTerminated, std::function<void()> AAfterCalc,
                      TRunMemoryBudget &ABudget)
{
    TZoneMath *zoneMath = FZoneMath;
    TBackgroundRun *run = FRun.get();
    // The run is also the context object, so the connection goes with it and a late end-of-run
    // notice can't reach a destroyed wrapper.
    QObject::connect(run, &TBackgroundRun::Finished, run,
                     [this, zoneMath, done = std::move(AOnTerminated)](bool ASuccess, const QString &AError) {
                         // Everything that needs the zone model comes before the callback, because
                         // ThreadTerminated frees it. The error text must be set by then as well,
                         // since that method reads it.
                         zoneMath->FOnProgress = nullptr;
                         // A stopped run leaves the message empty: stopping is not an error.
                         if (!ASuccess && !FRun->WasStopped())
                             FCalcExceptionMessage =
                                 QStringLiteral("Ошибка при выполнении расчета \r\nна итерации №") +
                                 QString::number(zoneMath->Iteration) + QStringLiteral("\r\n") + AError;
                         if (done)
                             done();
                     });
    // The job holds its own share of the cell for the thread handle, so Stop and the worker can
    // both reach it.
    run->Start([worker = FWorker,
                job = ZoneMathJob(*zoneMath, ABudget, std::move(AAfterCalc))](TRunControl &AControl) {
        // Stop needs this handle to lift the worker out of the idle priority set next.
        worker->store(pthread_self());
        QThread::currentThread()->setPriority(QThread::IdlePriority);
        job(AControl);
    });
}

// Only asks and returns without waiting. Both the run and the zone model carry a stop flag, and
// both are set. An empty handle means the worker has not yet got as far as storing it, so there is
// no priority to change.
void TXqThread::Stop()
{
    FRun->Stop();
    if (FZoneMath != nullptr)
        FZoneMath->FIsStopCalc.store(true);
    // The rest of the run is winding down: at the idle priority it would wait for a free processor.
    // The system lets a thread out of it only where the user may raise priorities (elsewhere the
    // stop waits for the worker's turn); the worker is not yet joined while the run counts as running.
    if (const pthread_t worker = FWorker->load(); worker != pthread_t() && FRun->IsRunning()) {
        // SCHED_OTHER accepts only the static priority 0, which the empty braces give.
        const sched_param normal{};
        pthread_setschedparam(worker, SCHED_OTHER, &normal);
    }
}

bool TXqThread::StopRequested() const
{
    return FRun->StopRequested();
}

bool TXqThread::IsRunning() const
{
    return FRun->IsRunning();
}

TProgressData TXqThread::Progress() const
{
    return FRun->Progress();
}

// ---- task -------------------------------------------------------------------------------------

TXqCalcTask::TXqCalcTask(TFireModel *AFireModel, TFMScenario *AFMScenario)
    : FFMScenario(AFMScenario), FFireModel(AFireModel)
{
}

// The order matters: until it is joined, the worker may still be writing the temporary file or
// using the zone model, so both go after the thread.
TXqCalcTask::~TXqCalcTask()
{
    Stop(true);
    FThread.reset(); // joins the worker; its end-of-run notice is dropped
    DropResultTemp();
    Tf_progress::Dispose(std::move(FFormProgress));
    FZoneMath.reset();
    FState = stNone;
}

// Returns false when a run is still going or when no zone model could be prepared. What an earlier
// run left behind is cleared first, the thread before the model it points to.
bool TXqCalcTask::Start()
{
    if (FThread && FThread->IsRunning())
        return false;
    FState = stNone;
    FThread.reset();
    Tf_progress::Dispose(std::move(FFormProgress));
    FZoneMath.reset();

    FFormProgress = std::make_unique<Tf_progress>(nullptr, false);
    FFormProgress->setWindowTitle(FFireModel->Name() + QStringLiteral(" - расчет времени ОФП"));
    FFormProgress->show();
    FZoneMath = PrepareXqForCalc(FFireModel, FFMScenario);
    if (!FZoneMath) {
        FFormProgress.reset();
        return false;
    }
    // Called before the worker exists, so the handler has the zone model to itself.
    if (OnPrepared)
        OnPrepared(*FZoneMath);
    FErrorMessage.clear();
    FStopped = false;
    FState = stProcess;
    // Marks the source data the run starts from; SaveResults compares it with the plan's state at
    // the end.
    FXqHash = GetXqHash(FFireModel->Ovindra());
    FResultFile.clear();
    FResultTemp.clear();
    FResultTempWritten = false;
    FResultTempError.clear();
    // Without a saved file name both result names stay empty and WriteResultTemp does nothing.
    // Otherwise a target "a.dat" is first written as "a.dat.run.part" beside it.
    if (!FFMScenario->SavedFileName().isEmpty()) {
        FResultFile = FFMScenario->GetXqResultFileName(FFireModel);
        FResultTemp = FResultFile + QStringLiteral(".run.part");
        // Gathered before the worker starts, so WriteResultTemp need not read the fire model,
        // which may be edited during the run.
        FResultMeta = ZoneResultMeta(*FFireModel, FXqHash);
    }
    FThread = std::make_unique<TXqThread>(FZoneMath.get());
    FShownProgress = TProgressData();
    FFormProgress->Follow(FThread->Run(), [this](const TProgressData &AData) {
        FShownProgress = AData;
        if (OnProgress)
            OnProgress(AData);
    });
    // Both callbacks hold a plain pointer to this task, which its destructor makes good by joining
    // the worker before the fields go.
    FThread->Start([this] { ThreadTerminated(); }, [this] { WriteResultTemp(); }, *MemoryBudget);
    return true;
}

// Part of the worker's job, so a failure is kept as text and SaveResults raises it later. The
// fields set here have no lock: they are read only after the run has ended.
void TXqCalcTask::WriteResultTemp()
{
    if (FResultTemp.isEmpty())
        return;
    try {
        WriteZoneResultStream(*FZoneMath, FResultMeta, FResultTemp);
        FResultTempWritten = true;
    } catch (const EQvError &e) {
        FResultTempError = e.message();
    }
}

// The flag says whether the temporary file is still ours to delete. SaveResults clears it once the
// file has taken the final name, so a kept result is not touched here.
void TXqCalcTask::DropResultTemp()
{
    if (FResultTempWritten)
        QFile::remove(FResultTemp);
    FResultTempWritten = false;
}

// A quiet stop marks the task as broken off at once; otherwise ThreadTerminated does so when it
// sees the request. Either way the state is not yet stNone, so RemoveTerminated leaves the task
// alone while its worker winds down.
void TXqCalcTask::Stop(bool AQuiet)
{
    if (FState != stProcess || !FZoneMath || !FThread)
        return;
    FThread->Stop();
    if (AQuiet)
        FState = stBreak;
}

bool TXqCalcTask::WorkerRunning() const
{
    return FThread && FThread->IsRunning();
}

void TXqCalcTask::ThreadTerminated()
{
    Tf_progress::Dispose(std::move(FFormProgress));
    FShownProgress = FThread->Progress();
    // A stop that comes in just as the calculation finishes still counts, and the results are
    // dropped.
    if (FState == stProcess && FThread && FThread->StopRequested())
        FState = stBreak;
    FStopped = FState == stBreak;
    if (FState == stProcess) {
        FErrorMessage = FThread ? FThread->FCalcExceptionMessage : QString();
        if (FErrorMessage.isEmpty())
            SaveResults();
    }
    // Runs on every path: after a stop, an error or a failed save the temporary file is removed,
    // after a good save there is none left.
    DropResultTemp();
    // The wrapper outlives the model here, and its Stop would otherwise write to freed memory.
    FThread->FZoneMath = nullptr;
    FZoneMath.reset();
    // Only now may RemoveTerminated take the task out of the table.
    FState = stNone;
    ReleaseFreeHeapSoon();
}

// The files first, each replacing the old one only when complete; the plan takes the results only
// when its source data are still those the run started from.
void TXqCalcTask::SaveResults()
{
    try {
        // Raises the worker's write error here, so it gets the same message as a failure of the
        // steps below, and no file is replaced.
        if (!FResultTempError.isEmpty())
            throw EQvError(FResultTempError);
        SaveZoneShortXmlResult(FFireModel, FFMScenario, FZoneMath.get());
        if (FResultTempWritten) {
            XqReplaceFile(FResultTemp, FResultFile);
            FResultTempWritten = false;
        }
    } catch (const EQvError &e) {
        FErrorMessage = QStringLiteral("Не удалось сохранить результаты расчета: \r\n") + e.message();
        return;
    }
    TGraphicXQ *plan = FFireModel->Ovindra();
    // The files stay, but the plan is left as it is and the scenario is not marked for saving.
    if (GetXqHash(plan) != FXqHash) {
        FErrorMessage = QStringLiteral("Исходные данные модели изменились во время расчета.\r\nРезультаты "
                                       "сохранены в файл, но в модель не перенесены: они устарели.");
        return;
    }
    ZoneMathToRoom(*plan, FZoneMath.get());
    plan->XqResultInfo()->Setup();
    FFMScenario->SetNeedSave(true);
}

// ---- table ------------------------------------------------------------------------------------

TXqCalcTaskDict::TXqCalcTaskDict() = default;
TXqCalcTaskDict::~TXqCalcTaskDict() = default;

// A model that already has a task gets that one back, and the scenario passed in is then ignored.
TXqCalcTask *TXqCalcTaskDict::Add(TFireModel *AFireModel, TFMScenario *AFMScenario)
{
    if (TXqCalcTask *task = Task(AFireModel))
        return task;
    FTasks.emplace_back(AFireModel, std::make_unique<TXqCalcTask>(AFireModel, AFMScenario));
    return FTasks.back().second.get();
}

// If the model already has a task, the one passed in is destroyed on return. Callers must go on
// with the returned pointer.
TXqCalcTask *TXqCalcTaskDict::Add(std::unique_ptr<TXqCalcTask> ATask)
{
    QV_CHECK(ATask != nullptr);
    if (TXqCalcTask *task = Task(ATask->FireModel()))
        return task;
    TFireModel *model = ATask->FireModel();
    FTasks.emplace_back(model, std::move(ATask));
    return FTasks.back().second.get();
}

// The table keeps ownership; null means the model has no task.
TXqCalcTask *TXqCalcTaskDict::Task(const TFireModel *AFireModel) const
{
    for (const auto &[model, task] : FTasks)
        if (model == AFireModel)
            return task.get();
    return nullptr;
}

void TXqCalcTaskDict::StopProcess(TFireModel *AFireModel, bool AQuiet)
{
    if (TXqCalcTask *task = Task(AFireModel))
        task->Stop(AQuiet);
}

void TXqCalcTaskDict::RemoveTerminated()
{
    // Goes from the end, so an erase moves only entries already visited: with tasks 0 and 2 of
    // three ended, 2 goes first and 0 keeps its place.
    for (size_t i = FTasks.size(); i-- > 0;)
        if (FTasks[i].second->State() == stNone) {
            // Out of the table before it goes, so nothing its end reaches sees a freed task.
            std::unique_ptr<TXqCalcTask> task = std::move(FTasks[i].second);
            FTasks.erase(FTasks.begin() + std::ptrdiff_t(i));
        }
}

void TXqCalcTaskDict::StopAllProcessesAndWait(QWidget *AOwner)
{
    // Every run is asked first, so they wind down together.
    for (const auto &entry : FTasks)
        entry.second->Stop(true);
    // Out of the table before they go, so nothing their end reaches sees a freed task.
    std::vector<std::pair<TFireModel *, std::unique_ptr<TXqCalcTask>>> tasks = std::move(FTasks);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    FTasks.clear();
    const auto running = [&tasks] {
        return int(std::count_if(tasks.begin(), tasks.end(),
                                 [](const auto &AEntry) { return AEntry.second->WorkerRunning(); }));
    };
    // Counted after the stop requests; with no worker left the wait is skipped altogether.
    const int all = running();
    if (all > 0) {
        // The ends of the workers come as queued notices: the wait takes events, user input
        // staying queued. One that goes on for more than a moment shows how far it is.
        QDialog box(AOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        box.setWindowTitle(QStringLiteral("Остановка расчетов"));
        box.setWindowModality(AOwner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
        auto *label = new QLabel(&box);
        auto *bar = new QProgressBar(&box);
        bar->setRange(0, all);
        auto *layout = new QVBoxLayout(&box);
        layout->addWidget(label);
        layout->addWidget(bar);
        // With three runs at the start and one left, the text says 2 of 3 and the bar stands at 2.
        const auto show = [&](int ALeft) {
            label->setText(QStringLiteral("Остановлено расчетов: %1 из %2").arg(all - ALeft).arg(all));
            bar->setValue(all - ALeft);
        };
        show(all);
        QEventLoop loop;
        QTimer check;
        check.setInterval(10);
        // The count is polled, as the tasks are out of the table and nothing else tells this loop
        // that a worker has ended. Timers fire only once the loop below runs, so quit can't come
        // too early.
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            const int left = running();
            show(left);
            if (left == 0)
                loop.quit();
        });
        QTimer later;
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, &box, [&] { box.show(); });
        // If the workers end sooner, the box is never shown.
        later.start(StopWaitShownAfterMs);
        check.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (box.isVisible() && AOwner != nullptr) {
            box.hide();
            AOwner->window()->activateWindow();
        }
    }
    // A quiet stop saves nothing: freeing a task whose worker has ended has nothing left to do.
    while (!tasks.empty())
        tasks.pop_back();
}

// ---- result files -----------------------------------------------------------------------------

void SaveZoneShortXmlResult(TFireModel *AFireModel, TFMScenario *AScenario, TZoneMath *AZoneMath)
{
    const QString fileName = AScenario->GetXqResultShortXmlFileName(AFireModel);
    const QString folder = QFileInfo(fileName).absolutePath();
    // mkpath also succeeds for a folder that already exists, so only a real failure raises the
    // error.
    if (!QDir().mkpath(folder))
        throw EQvError(
            QStringLiteral("Не удалось создать папку \"%1\".").arg(QDir::toNativeSeparators(folder)));
    TXqXmlReport report(AZoneMath, AFireModel, nullptr, nullptr, false, 0);
    report.GenerateReport(fileName);
}

void SaveZoneResultStream(TFireModel *AFireModel, TFMScenario *AScenario, TZoneMath *AZoneMath,
                          const QString &AHash)
{
    // Returns without an error, so the caller can't tell from this call whether a file was
    // written.
    if (AScenario->SavedFileName().isEmpty())
        return;
    WriteZoneResultStream(*AFireModel, *AZoneMath, AHash, AScenario->GetXqResultFileName(AFireModel));
}
