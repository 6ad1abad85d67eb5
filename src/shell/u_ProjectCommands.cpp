/*
 * Carries out the project commands (new, open, save, reopen, scenarios, undo) and asks the
 * questions that go before a change or a close. A user's save passes through StartUserSave and
 * MayOverwrite to StartSave, which takes the save on the calling thread and lets a worker write
 * it; SaveEnded then settles the outcome. Auto-save reaches the same StartSave from a one-second
 * timer, and FSaving and FUndoing keep it out while a save is taken or a step is undone. The
 * before-change hook drops the results an edit would make stale. FileNew, FileOpen and ReopenEntry
 * replace the project only after AskSaveBeforeClose agrees.
 */
#include "shell/u_ProjectCommands.h"

#include "base/FileUtils.h"
#include "base/Gr32Utils.h"
#include "base/u_BackgroundRun.h"
#include "base/u_DateTime.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/u_HeapReserve.h"
#include "base/u_ScopeGuards.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_ProjectFileDialogs.h"
#include "project/u_UndoRedo.h"
#include "shell/u_ActionBlinking.h"
#include "shell/u_OpenProjectMark.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <initializer_list>

namespace {
const QString kWarning = QStringLiteral("Предупреждение");

// A file as the messages name it.
QString ShownFile(const QString &AFileName)
{
    return QDir::toNativeSeparators(ShortenedName(QFileInfo(AFileName).absoluteFilePath()));
}

bool In(TTDItemType t, std::initializer_list<TTDItemType> set)
{
    return std::find(set.begin(), set.end(), t) != set.end();
}

// Kinds whose edit in the mtBase model counts for the whole project (IsProjectWide); the same edit
// in a scenario concerns that scenario alone.
bool SharedKind(TTDItemType t)
{
    return In(t, {it_XQRoom, it_XQDoor, it_XQWindow, it_XQUnion, it_ISMBorder, it_ISMSafe, it_ISMImpass,
                  it_ISMStair, it_ISMRamp, it_ISMEntry, it_ISMSize, it_ISMGroup});
}

// Besides naming the results an edit drops, this list decides whether ModelBeforeChange asks about
// running calculations. A kind may stand in several of the three lists: itModel is in all of them,
// it_XQRoom in this one and the next.
bool ZoneResultKind(TTDItemType t)
{
    return In(t, {itModel, itOvindra, it_XQFloor, it_XQRoom, it_XQDoor, it_XQWindow, it_XQCalcPoint});
}

bool IsmResultKind(TTDItemType t)
{
    return In(t, {itModel, it_XQFloor, it_XQRoom, it_XQDoor, it_ISMBorder, it_ISMPerson, it_ISMSafe,
                  it_ISMImpass, it_ISMStair, it_ISMRamp, it_ISMEntry, it_ISMYV, itISM});
}

bool FlowResultKind(TTDItemType t)
{
    return In(t, {itModel, itHollant, it_XQFloor, it_ISMYV, it_YVArea, it_YVNode, it_YVEnter, it_YVExit,
                  it_YVCalcPoint});
}

bool HasZoneResult(const TFireModel *m)
{
    return m && m->Ovindra() && !m->Ovindra()->XqResultInfo()->IsEmpty();
}

bool HasIsmResult(const TFireModel *m)
{
    return m && !m->IsmModelNil() && !m->Ovindra()->IsmResultInfo()->IsEmpty();
}

bool HasFlowResult(const TFireModel *m)
{
    return m && !m->HollantNil() && !m->Hollant()->ResultInfo()->IsEmpty();
}

// Runs f and always ends the wait cursor.
template <typename F> auto Waiting(IShellDialogs *d, F f)
{
    // The destructor runs when f throws as well, so an exception from a load or a save does not
    // leave the wait cursor on.
    struct Guard {
        IShellDialogs *D;
        ~Guard() { D->EndWait(); }
    } guard{d};
    d->BeginWait();
    return f();
}

// Counts a re-entrant activity.
struct TBusy {
    // A count and not a flag, so that an inner holder's end leaves the outer one's hold standing.
    int &Level;
    explicit TBusy(int &ALevel) : Level(ALevel) { ++Level; }
    ~TBusy() { --Level; }
};
} // namespace

TProjectCommands::TProjectCommands(TFMScenario *AProject, IShellDialogs *ADialogs)
    : FProject(AProject), FDialogs(ADialogs)
{
    QV_ASSERT(FDialogs != nullptr, "u_ProjectCommands");
    // Not started here: AutoSaveExecute starts and stops it by the settings. It ticks each second,
    // while the interval itself is judged by time stamps. It is also the context object of the
    // retry posted in SaveEnded, so deleting it in the destructor drops a retry still waiting.
    FAutoSaveTimer = new QTimer();
    FAutoSaveTimer->setInterval(1000);
    QObject::connect(FAutoSaveTimer, &QTimer::timeout, [this] { AutoSaveExecute(false); });
    FActionBlinking = std::make_unique<TActionBlinking>();
    FOpenMark = std::make_unique<TOpenProjectMark>(GetAppTempPath());
    // The save comes in two steps after BeginSave: the first is run by the worker, the second is
    // called from SaveEnded or the destructor. Both functions hold the shared pointer, so the save
    // object lives until the last of them is gone.
    Storage.Save = [](TFMScenario &AProject, const QString &AFileName) {
        std::shared_ptr<TProjectSave> save = AProject.BeginSave(AFileName);
        return TProjectSaveSteps{[save](TRunControl &AControl) { save->Write(&AControl); },
                                 [save](bool AWritten) { save->Finish(AWritten); }};
    };
    Storage.Load = [](TFMScenario &AProject, const QString &AFileName) { AProject.LoadFromFile(AFileName); };
}

void IShellDialogs::WaitForSave(TBackgroundRun &ARun)
{
    // User input stays out, so no command can be given meanwhile, but timers still fire. An
    // auto-save tick arriving here turns back at Saving(). The condition is tested again after
    // each exec, so the loop ending early does not end the wait.
    QEventLoop loop;
    QObject::connect(&ARun, &TBackgroundRun::Finished, &loop, &QEventLoop::quit);
    while (ARun.IsRunning())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void IShellDialogs::ShowSaveFailure(const std::exception_ptr &AError)
{
    QString text;
    try {
        // The exception is raised again only to be sorted by type. AError must hold one, as
        // std::rethrow_exception may not be given a null pointer; SaveEnded makes an exception
        // when none was kept.
        std::rethrow_exception(AError);
    } catch (const EQvError &e) {
        text = e.message();
    } catch (const std::exception &e) {
        text = ExceptionText(e);
    } catch (...) {
        text = QStringLiteral("Неизвестная ошибка");
    }
    UserPrompts().Message(PromptParent(), TPromptIcon::Critical, QStringLiteral("Ошибка"), text);
}

TProjectCommands::~TProjectCommands()
{
    if (Saving()) {
        // Stopped and waited for: the old file stays, and so does the project's modified mark.
        FSaveRun.reset();
        // With the run its connection to SaveEnded is gone, so the finish step is called here
        // instead. SaveEnded empties FSaveFinish before calling it, which keeps the step from
        // running twice.
        if (FSaveFinish)
            FSaveFinish(false);
    }
    FActionBlinking->Disable();
    delete FAutoSaveTimer;
    // The hooks are withdrawn only while they are still this object's; those of another object
    // installed later stay in place.
    if (FProject && FProject->OnModelBeforeChange() == this) {
        // The hooks point here: the project must not call them any more.
        FProject->SetOnModelBeforeChange(nullptr);
        FProject->SetOnModelObjectEdit(nullptr);
        FProject->OnModelListNeedUpdate = nullptr;
    }
}

void TProjectCommands::InstallHooks()
{
    if (!FProject)
        return;
    FProject->SetOnModelObjectEdit([this](TFireModel *ASender, TTDItemType AObjectType,
                                          TClonableObject *AObject, TSyncableObjectList *AObjectList,
                                          int AObjectIndex, bool &AChanged) {
        ModelEditObject(ASender, AObjectType, AObject, AObjectList, AObjectIndex, AChanged);
    });
    FProject->SetOnModelBeforeChange(this);
    // FReport is looked up at each call and not captured, because NewReport replaces the object
    // whenever the project is replaced.
    FProject->OnModelListNeedUpdate = [this](void *) {
        if (FReport)
            FReport->ModelListNeedUpdate();
    };
}

QDateTime TProjectCommands::CurrentTime() const
{
    return QDateTimeFromDateTime(::Now());
}

// ---- result folder ----------------------------------------------------------------------------

QString TProjectCommands::ResultPath() const
{
    return FProject ? FProject->GetResultPath() : QString();
}

QString TProjectCommands::ReportFileName() const
{
    return FProject ? FProject->GetReportFileName() : QString();
}

QString TProjectCommands::XqResultFileName(const TFireModel *AModel) const
{
    // This name and the two that follow need a project, while ResultPath and ReportFileName answer
    // an empty string without one.
    return FProject->GetXqResultFileName(AModel);
}

QString TProjectCommands::XqShortResultFileName(const TFireModel *AModel) const
{
    return FProject->GetXqResultShortXmlFileName(AModel);
}

QString TProjectCommands::IsmResultFileName(const TFireModel *AModel) const
{
    return FProject->GetIsmResultFileName(AModel);
}

// ---- edit hook --------------------------------------------------------------------------------

bool TProjectCommands::KindHasDialog(TTDItemType AKind)
{
    return In(AKind, {it_XQFloor, it_YVFloor, it_XQRoom, it_XQUnion, it_XQDoor, it_XQWindow, it_XQCalcPoint,
                      it_ISMPerson, it_ISMSafe, it_ISMStair, it_ISMRamp, it_ISMEntry, it_ISMInspector,
                      it_ISMSize, it_ISMGroup, it_YVArea, it_YVNode, it_YVEnter, it_YVExit});
}

// AChanged is written only when an editor has run. A kind outside KindHasDialog is passed over in
// silence; a kind in it without an entry in FEditors gets the message, and in both cases the
// caller's value of AChanged stands.
void TProjectCommands::ModelEditObject(TFireModel *ASender, TTDItemType AObjectType, TClonableObject *AObject,
                                       TSyncableObjectList *AObjectList, int AObjectIndex, bool &AChanged)
{
    if (!KindHasDialog(AObjectType))
        return;
    const auto it = FEditors.find(AObjectType);
    if (it == FEditors.end() || !it->second) {
        // The dialog is not in the program yet: nothing was edited.
        UserPrompts().Message(FDialogs->PromptParent(), TPromptIcon::Information, QvApplicationTitle(),
                              QStringLiteral("Эта функция пока недоступна в программе."));
        return;
    }
    AChanged = it->second(ASender, AObject, AObjectList, AObjectIndex);
}

// ---- before-change hook -----------------------------------------------------------------------

bool TProjectCommands::IsProjectWide(const TFireModel *ASender, TTDItemType AObjectType) const
{
    // These two kinds concern the whole project whichever model is edited. For the rest it depends
    // on the sender: it_XQRoom edited in the mtBase model is project-wide, edited in a scenario it
    // is not, and it_XQCalcPoint is not in either.
    if (AObjectType == it_XQFloor || AObjectType == it_ISMYV)
        return true;
    return ASender && ASender->ModelType == mtBase && SharedKind(AObjectType);
}

bool TProjectCommands::RunningFor(TFireModel *ASender, bool AProjectWide) const
{
    if (!CalcTasks)
        return false;
    if (CalcTasks->HasTask(ASender))
        return true;
    // Starts at 1, the first scenario. Index 0 is the base model, which is looked at only when it
    // is the sender itself.
    if (AProjectWide && FProject)
        for (int i = 1; i < FProject->Count(); ++i)
            if (CalcTasks->HasTask(FProject->GetModel(i)))
                return true;
    return false;
}

template <typename F> void TProjectCommands::ForModels(TFireModel *ASender, bool AProjectWide, F f)
{
    // Unlike the searches for results and tasks, this loop starts at 0, so the base model is
    // cleared too. A sender that is in the list gets f once, from the loop.
    if (AProjectWide && FProject) {
        for (int i = 0; i < FProject->Count(); ++i)
            f(FProject->GetModel(i));
        // A sender outside the list (the initial data) is cleared too.
        if (ASender && FProject->ModelList()->IndexOf(ASender) < 0)
            f(ASender);
    } else if (ASender) {
        f(ASender);
    }
}

void TProjectCommands::ClearXqResults(TFireModel *AModel)
{
    if (!AModel || !AModel->Ovindra())
        return;
    // The results in memory and the two files named after the model go together; a file left
    // behind would still hold results of the model as it was before the edit.
    AModel->Ovindra()->XqResultInfo()->Clear();
    FProject->RemoveResultFile(XqResultFileName(AModel));
    FProject->RemoveResultFile(XqShortResultFileName(AModel));
}

void TProjectCommands::ClearIsmResults(TFireModel *AModel)
{
    if (!AModel || AModel->IsmModelNil())
        return;
    AModel->Ovindra()->ClearISMResult();
    FProject->RemoveResultFile(IsmResultFileName(AModel));
}

void TProjectCommands::ClearFlowResults(TFireModel *AModel)
{
    if (!AModel || AModel->HollantNil())
        return;
    // Only the results in memory are cleared here; no result file is removed.
    AModel->Hollant()->ResultInfo()->Clear();
}

// Called before an edit. ACanChange is only ever set to false, so the caller must pass it in as
// true. Both questions come before anything is touched: someone who agrees to break off the
// calculations but then refuses to lose the results keeps both, since the clearing and the
// stopping wait until the end.
void TProjectCommands::ModelBeforeChange(TFireModel *ASender, TTDItemType t, bool &ACanChange)
{
    const bool wide = IsProjectWide(ASender, t);
    const bool running = RunningFor(ASender, wide);
    bool askedRunning = false;
    if (running && ZoneResultKind(t)) {
        if (UserPrompts().Question(
                FDialogs->PromptParent(), TPromptIcon::Warning, kWarning,
                QStringLiteral("На данный момент выполняются расчеты ОФП. Изменения приведут к "
                               "прерыванию расчетов. Продолжить?"),
                pbYes | pbNo, pbNo) != pbYes) {
            ACanChange = false;
            return;
        }
        askedRunning = true;
    }

    // The sender is looked at on its own first, because it may be the base model or lie outside
    // the list, and the loop below begins with the first scenario.
    bool zone = HasZoneResult(ASender), ism = HasIsmResult(ASender), flow = HasFlowResult(ASender);
    if (wide && FProject)
        for (int i = 1; i < FProject->Count(); ++i) {
            TFireModel *m = FProject->GetModel(i);
            zone = zone || HasZoneResult(m);
            ism = ism || HasIsmResult(m);
            flow = flow || HasFlowResult(m);
        }
    // A hit needs both a result that exists and a kind that touches it. With all three results
    // present, it_XQWindow hits only the zone results, it_XQRoom the zone and ISM ones, and
    // it_ISMYV the ISM and flow ones.
    const bool zoneHit = zone && ZoneResultKind(t);
    const bool ismHit = ism && IsmResultKind(t);
    const bool flowHit = flow && FlowResultKind(t);
    if (zoneHit || ismHit || flowHit) {
        QString list;
        if (zoneHit)
            list += QStringLiteral("ОФП, ");
        if (ismHit)
            list += QStringLiteral("ИПМ, ");
        if (flowHit)
            list += QStringLiteral("Времени эвакуации, ");
        // Takes off the last comma and space. At least one hit is certain here, so the list is
        // never empty.
        list.chop(2);
        if (UserPrompts().Question(
                FDialogs->PromptParent(), TPromptIcon::Warning, kWarning,
                QStringLiteral("Были выполнены расчеты: ") + list +
                    QStringLiteral(". Изменения приведут к удалению результатов расчетов. Продолжить?"),
                pbYes | pbNo, pbNo) != pbYes) {
            ACanChange = false;
            return;
        }
        if (zoneHit)
            ForModels(ASender, wide, [this](TFireModel *m) { ClearXqResults(m); });
        if (ismHit)
            ForModels(ASender, wide, [this](TFireModel *m) { ClearIsmResults(m); });
        if (flowHit)
            ForModels(ASender, wide, [this](TFireModel *m) { ClearFlowResults(m); });
        if (OnTreeRepaint)
            OnTreeRepaint();
    }

    // The tasks are asked for again, since a calculation may have ended while the questions stood
    // open. The sender is stopped first and left out of the loop, so it is not stopped twice. An
    // edit of a kind outside ZoneResultKind gets here with askedRunning false and leaves running
    // calculations alone.
    if (askedRunning && CalcTasks) {
        if (CalcTasks->HasTask(ASender))
            CalcTasks->StopProcess(ASender, true);
        if (wide && FProject)
            for (int i = 1; i < FProject->Count(); ++i) {
                TFireModel *m = FProject->GetModel(i);
                if (m != ASender && CalcTasks->HasTask(m))
                    CalcTasks->StopProcess(m, true);
            }
    }
}

// ---- file commands ----------------------------------------------------------------------------

bool TProjectCommands::CheckInProgress()
{
    // This only asks. The stopping is left to StopAllProcesses, after the question about saving,
    // so that Cancel there leaves the calculations running.
    if (!CalcTasks || !CalcTasks->HaveInProgress())
        return true;
    return UserPrompts().Question(
               FDialogs->PromptParent(), TPromptIcon::Warning, kWarning,
               QStringLiteral("На данный момент выполняются расчеты. Закрытие проекта приведет к "
                              "перыванию всех расчетов. Продолжить?"),
               pbYes | pbNo, pbNo) == pbYes;
}

void TProjectCommands::StopAllProcesses()
{
    if (CalcTasks)
        CalcTasks->StopAllProcessesAndWait();
}

bool TProjectCommands::AskSaveBeforeClose()
{
    if (!FProject)
        return true;
    // A save being written ends first; if it failed, the project is modified again.
    WaitForSave();
    bool result = CheckInProgress();
    if (result && FProject->NeedSave()) {
        switch (UserPrompts().Question(
            FDialogs->PromptParent(), TPromptIcon::Information, QStringLiteral("Внимание!"),
            QStringLiteral("Возможно Вы хотите сохранить работу?"), pbYes | pbNo | pbCancel, pbNone)) {
        case pbCancel:
            result = false;
            break;
        case pbYes:
            // SaveProject returns once the writing has begun, so the wait is what tells whether
            // the file was written. A file dialog the user cancels, a refused overwrite or a
            // failed write makes the answer false, and the project stays open.
            result = SaveProject() && WaitForSave();
            break;
        default:
            break;
        }
    }
    // Last of all, when nothing can keep the project open any more: the calculations cannot be
    // taken up again once they are stopped for a close that is then called off.
    if (result)
        StopAllProcesses();
    return result;
}

bool TProjectCommands::Saving() const
{
    return FSaveRun && FSaveRun->IsRunning();
}

// Ends when no save is running and none waits to be repeated. SaveEnded may leave a retry in
// FRetry when the user agrees to overwrite a changed file; it is started here at once and waited
// for in the next round. The answer is the outcome of the last save, also when there was nothing
// to wait for.
bool TProjectCommands::WaitForSave()
{
    for (;;) {
        if (Saving())
            FDialogs->WaitForSave(*FSaveRun);
        if (!FRetry)
            return FLastSaveWritten;
        RetrySave();
    }
}

void TProjectCommands::RetrySave()
{
    if (!FRetry)
        return;
    // Emptied before the save starts, because StartUserSave calls WaitForSave, which would
    // otherwise come back here without end. The posted timer and a wait may both call this for the
    // same retry; the second finds FRetry empty and does nothing.
    const TRetry retry = *FRetry;
    FRetry.reset();
    StartUserSave(retry.FileName, retry.Kind);
}

bool TProjectCommands::StartSave(const QString &AFileName, TSaveKind AKind)
{
    // No other save may be running, as the members of the last one are replaced below. Whatever
    // goes wrong while the save is taken leaves as an exception before that point; the return
    // value is true in every other case.
    QV_CHECK(static_cast<bool>(Storage.Save) && !Saving());
    TBusy busy(FSaving);
    const TProjectSaveSteps steps = Waiting(FDialogs, [this, &AFileName] {
        // The assessment file goes into the package too, so it is written first; one the open
        // could not read goes as it was, until the user starts a new one.
        QDir().mkpath(ResultPath());
        if (FReport && FAssessmentUnread.isEmpty())
            FReport->SaveToFile(ReportFileName());
        return Storage.Save(*FProject, AFileName);
    });
    FSaveRun = std::make_unique<TBackgroundRun>();
    FSaveFinish = steps.Finish;
    FSaveKind = AKind;
    // The worker's function holds its own share of this pointer: the worker fills it, and
    // SaveEnded reads it when the run has finished. Each save gets a new one, so that an earlier
    // failure is not told again.
    FSaveFailure = std::make_shared<std::exception_ptr>();
    QObject::connect(FSaveRun.get(), &TBackgroundRun::Finished, FSaveRun.get(),
                     [this](bool AWritten, const QString &) { SaveEnded(AWritten); });
    // The failure is kept as raised, so that it is told as what it is: the run passes on its text.
    FSaveRun->Start([write = steps.Write, failure = FSaveFailure](TRunControl &AControl) {
        try {
            write(AControl);
        } catch (const EQvRunStopped &) {
            // A stop is passed on to the run but not kept as a failure, since SaveEnded has
            // nothing to tell about it.
            throw;
        } catch (...) {
            *failure = std::current_exception();
            throw;
        }
    });
    if (OnSaveStarted)
        OnSaveStarted(*FSaveRun);
    return true;
}

void TProjectCommands::SaveEnded(bool AWritten)
{
    TBusy busy(FSaving);
    const bool stopped = FSaveRun->WasStopped();
    // Moved out and cleared before the call, so that neither the destructor nor a second pass can
    // run the step again. It is called for a failed or stopped save too, with false.
    const std::function<void(bool)> finish = std::move(FSaveFinish);
    FSaveFinish = nullptr;
    FLastSaveWritten = AWritten;
    if (finish)
        finish(AWritten);
    if (AWritten) {
        // A save that was written, whoever asked for it, lets the next failed or skipped auto-save
        // be told again and lifts the one-minute wait.
        FAutoSaveErrorShown = false;
        FAutoSaveSkipShown = false;
        FAutoSaveRetryAt = QDateTime();
        // Other copies opening this file from now on are told this one has it.
        FOpenMark->Hold(MarkedFile());
        // Only an auto-save restarts the interval here. After a user's save AutoSaveExecute does
        // the same as soon as it finds that NeedSave is false.
        if (FSaveKind == TSaveKind::Auto) {
            StopBlinking();
            FAutoSaveTimeStamp = CurrentTime();
        }
        if (FSaveKind == TSaveKind::SaveAs) {
            GlobalState().AddReopen(FProject->SavedFileName());
            // A project saved for the first time is the list's first entry, and the list may
            // have been empty.
            if (OnReopenListChanged)
                OnReopenListChanged();
        }
        // The file name shown follows.
        if (OnFloorListChange)
            OnFloorListChange();
        return;
    }
    // A stop leaves the old file as it was, which the user asked for: nothing to tell.
    if (stopped)
        return;
    // When the worker's function kept nothing, the run's own text is made into an exception, so
    // that the code below and ShowSaveFailure have one to raise.
    std::exception_ptr failure = FSaveFailure ? *FSaveFailure : nullptr;
    if (!failure)
        failure = std::make_exception_ptr(EQvError(FSaveRun->ErrorText()));
    // Another program saved the file while this save was written: nothing was replaced.
    try {
        // Raised only to pick out EQvFileChanged. Every other failure falls through the empty
        // handler to the lines after it.
        std::rethrow_exception(failure);
    } catch (const EQvFileChanged &e) {
        if (FSaveKind == TSaveKind::Auto)
            AutoSaveSkipped(e.Target);
        else if (AskOverwriteChanged(e.Target)) {
            // Written again from the event loop, or by a wait for this save.
            FRetry = TRetry{e.Target, FSaveKind};
            // The save cannot be started right here: StartSave destroys the run in FSaveRun, and
            // this is still being called from that run's signal.
            QTimer::singleShot(0, FAutoSaveTimer, [this] { RetrySave(); });
        }
        return;
    } catch (...) {
    }
    if (FSaveKind == TSaveKind::Auto)
        AutoSaveFailed(failure);
    else
        FDialogs->ShowSaveFailure(failure);
}

void TProjectCommands::AutoSaveFailed(const std::exception_ptr &AError)
{
    // The blinking goes on and the interval stays: the save is still due.
    FAutoSaveRetryAt = CurrentTime().addSecs(60);
    // Only the first failure is shown. Further attempts fail in silence until a save is written or
    // ResetAutoSave clears the flag.
    if (FAutoSaveErrorShown)
        return;
    FAutoSaveErrorShown = true;
    FDialogs->ShowSaveFailure(AError);
}

// Says whether a save may go ahead. The project's own file passes while its stamp is the one kept;
// if it has changed, a user's save asks and an auto-save gives up. Any other file is asked about
// only when another running copy holds it. A change that comes after this check, while the save is
// being written, arrives in SaveEnded as EQvFileChanged.
bool TProjectCommands::MayOverwrite(const QString &AFileName, TSaveKind AKind)
{
    const QString file = TFMScenario::SaveFileOf(AFileName);
    const TFileStamp now = FileStampOf(file);
    // Nothing there to replace; or a name nothing may be saved to, which the save refuses in words.
    if (file.isEmpty() || !now.Exists)
        return true;
    const TFileStamp &kept = FProject->SavedFileStamp();
    if (kept.File == file) {
        if (now.SameAs(kept))
            return true;
        if (AKind != TSaveKind::Auto)
            return AskOverwriteChanged(AFileName);
        AutoSaveSkipped(AFileName);
        return false;
    }
    if (AKind == TSaveKind::Auto || !FOpenMark->HeldByOther(file))
        return true;
    // Not the project's own file: the save replaces it as it finds it when it begins.
    return UserPrompts().Question(FDialogs->PromptParent(), TPromptIcon::Warning, kWarning,
                                  QStringLiteral("Файл \"%1\" открыт в другой копии программы. Перезаписать?")
                                      .arg(ShownFile(AFileName)),
                                  pbYes | pbNo, pbNo) == pbYes;
}

bool TProjectCommands::AskOverwriteChanged(const QString &AFileName)
{
    if (UserPrompts().Question(
            FDialogs->PromptParent(), TPromptIcon::Warning, kWarning,
            QStringLiteral("Файл \"%1\" изменён другой программой после открытия. Перезаписать?")
                .arg(ShownFile(AFileName)),
            pbYes | pbNo, pbNo) != pbYes)
        return false;
    // The user's word is for the project file as it is now: a change from now on is asked about
    // again. Another file is replaced as the save finds it when it begins.
    const QString file = TFMScenario::SaveFileOf(AFileName);
    // With the new stamp kept, the save that follows finds the file unchanged in MayOverwrite and
    // does not put the same question twice.
    if (FProject->SavedFileStamp().File == file)
        FProject->StoreSavedFileStamp(FileStampOf(file));
    return true;
}

void TProjectCommands::AutoSaveSkipped(const QString &AFileName)
{
    // Without the flag the message would come back with the timer's next tick, since a due
    // auto-save goes through MayOverwrite each time.
    if (FAutoSaveSkipShown)
        return;
    FAutoSaveSkipShown = true;
    UserPrompts().Message(
        FDialogs->PromptParent(), TPromptIcon::Warning, kWarning,
        QStringLiteral("Файл \"%1\" изменён другой программой после открытия, автосохранение "
                       "его не перезаписывает. Сохраните проект командой «Сохранить» или "
                       "«Сохранить как».")
            .arg(ShownFile(AFileName)));
}

QString TProjectCommands::MarkedFile() const
{
    // The mark's name is a hash of the file name's text, so two copies meet only if both use the
    // same spelling. SaveFileOf gives that one spelling, and MayOverwrite asks HeldByOther with it
    // too. Without a saved file the name is empty, and Hold then marks nothing.
    return FProject ? TFMScenario::SaveFileOf(FProject->SavedFileName()) : QString();
}

void TProjectCommands::ResetAutoSave()
{
    // An invalid stamp makes the next AutoSaveExecute begin the interval at its own time, so a
    // project just opened gets a full interval and not the rest of the last project's.
    FAutoSaveTimeStamp = QDateTime();
    FAutoSaveRetryAt = QDateTime();
    FAutoSaveErrorShown = false;
    FAutoSaveSkipShown = false;
}

// True means that the writing has started, not that it has ended. The wait has to come before
// MayOverwrite: the save being written changes the file and may change the stamp it is compared
// with.
bool TProjectCommands::StartUserSave(const QString &AFileName, TSaveKind AKind)
{
    // A save being written ends first: two saves never write one file.
    WaitForSave();
    if (!MayOverwrite(AFileName, AKind))
        return false;
    try {
        return StartSave(AFileName, AKind);
    } catch (const EQvAssertion &) {
        throw;
    } catch (const EQvError &) {
        // What could not be taken (a name refused, a copy the project's folder refused): said as
        // a failed save.
        FLastSaveWritten = false;
        // FLastSaveWritten is lowered for the sake of WaitForSave: a retry started there may end
        // here, and the wait must not answer with an older save's success.
        FDialogs->ShowSaveFailure(std::current_exception());
        return false;
    }
}

bool TProjectCommands::SaveProject()
{
    if (!FProject)
        return false;
    if (FProject->SavedFileName().isEmpty())
        return SaveProjectAs();
    return StartUserSave(FProject->SavedFileName(), TSaveKind::Save);
}

bool TProjectCommands::SaveProjectAs()
{
    if (!FProject)
        return false;
    QString name;
    if (!SelectSaveProjectFile(FProject->SavedFileName(), name, FDialogs->PromptParent()))
        return false;
    return StartUserSave(name, TSaveKind::SaveAs);
}

void TProjectCommands::NewReport()
{
    // FReport stays null without a factory or a project, which is why its users here test it
    // first. Whoever replaces the project must call this after the new contents are in place, as
    // the factory is given the project.
    FReport.reset();
    FAssessmentUnread.clear();
    if (AssessmentFactory && FProject)
        FReport = AssessmentFactory(*FProject);
}

bool TProjectCommands::TakeAssessmentForChange()
{
    if (FAssessmentUnread.isEmpty())
        return true;
    if (UserPrompts().Question(
            FDialogs->PromptParent(), TPromptIcon::Warning, QStringLiteral("Оценка риска не прочитана"),
            QStringLiteral("Оценка пожарного риска в файле проекта \"%1\" не прочитана при открытии: %2.\n"
                           "Она хранится в проекте без изменений.\n\n"
                           "Начать новую оценку? При сохранении проекта она заменит прежнюю.")
                .arg(QDir::toNativeSeparators(ShortenedName(FProject->SavedFileName())), FAssessmentUnread),
            pbYes | pbNo, pbNo) != pbYes)
        return false;
    // A non-empty text makes StartSave leave the assessment file as it is. Once it is cleared, the
    // next save writes FReport over that file, so it is cleared only on the user's word.
    FAssessmentUnread.clear();
    return true;
}

bool TProjectCommands::OpenProject(const QString &AFileName)
{
    if (!FProject)
        return false;
    QString name = AFileName;
    // An empty name, or one that is no file, brings up the dialog, which starts from the project's
    // present file. FileOpen passes an empty name for that purpose.
    if ((name.isEmpty() || !QFileInfo(name).isFile()) &&
        !SelectOpenProjectFile(FProject->SavedFileName(), name, FDialogs->PromptParent()))
        return false;
    // The package being written is made of the project's folder, which the read replaces.
    WaitForSave();
    bool elsewhere = false;
    Waiting(FDialogs, [this, &name, &elsewhere] {
        QV_CHECK(static_cast<bool>(Storage.Load));
        // If the load throws, the exception goes to the caller through Waiting, with the earlier
        // report and the earlier mark still in place.
        Storage.Load(*FProject, name);
        NewReport();
        if (FReport) {
            // An assessment file that cannot be unpacked or read is kept in the package as it is,
            // and every save takes it over so, until the user starts a new assessment; the project
            // opens with an empty one meanwhile.
            QString unread;
            // There are three outcomes. A file that cannot be fetched leaves its reason in unread;
            // no reason and no file means that the project has no assessment, and the new report
            // stays empty; a file that LoadFromFile refuses gives its reason in the handlers
            // below.
            FProject->FetchResultFile(ReportFileName(), &unread);
            if (unread.isEmpty() && QFileInfo(ReportFileName()).isFile()) {
                try {
                    FReport->LoadFromFile(ReportFileName());
                } catch (const EQvFileError &e) {
                    unread = e.Reason();
                } catch (const EQvError &e) {
                    unread = e.message();
                }
            }
            FAssessmentUnread = unread;
            FReport->SyncData(true);
        }
        // The answer is kept and told only after Waiting has returned, so that no message box
        // stands under the wait cursor.
        elsewhere = FOpenMark->Hold(MarkedFile());
        // The closed project's memory and the read's own go back to the system.
        TGr32Helper::Clear();
        ReleaseFreeHeap();
        return true;
    });
    if (!FAssessmentUnread.isEmpty())
        UserPrompts().Message(
            FDialogs->PromptParent(), TPromptIcon::Warning, QvApplicationTitle(),
            QStringLiteral("Оценка пожарного риска в файле проекта \"%1\" не прочитана: %2.\n"
                           "Она хранится в проекте без изменений и так и сохраняется. Окно «Сводный отчет – "
                           "расчет пожарного риска» спросит, начать ли вместо неё новую.")
                .arg(QDir::toNativeSeparators(ShortenedName(name)), FAssessmentUnread));
    // Opened all the same: the saves of either copy ask before they replace the other's.
    if (elsewhere)
        UserPrompts().Message(FDialogs->PromptParent(), TPromptIcon::Information, QvApplicationTitle(),
                              QStringLiteral("Файл \"%1\" уже открыт в другой копии программы. Изменения, "
                                             "сохранённые одной копией, другая не перезапишет без вопроса.")
                                  .arg(ShownFile(name)));
    return true;
}

bool TProjectCommands::FileNew()
{
    if (!FProject || !AskSaveBeforeClose())
        return false;
    Waiting(FDialogs, [this] {
        FProject->New();
        TGr32Helper::Clear();
        ReleaseFreeHeap();
        return true;
    });
    if (OnViewAll)
        OnViewAll();
    NewReport();
    // A new project has no file, so it holds no mark; SaveEnded makes one after the first save
    // that is written.
    FOpenMark->Release();
    ResetAutoSave();
    if (OnProjectReplaced)
        OnProjectReplaced();
    return true;
}

bool TProjectCommands::FileOpen()
{
    // The order is the one the user meets: first the present project is settled, then the file is
    // chosen. If either is refused, the callbacks below are not called and the auto-save state
    // stays.
    if (!FProject || !AskSaveBeforeClose() || !OpenProject(QString()))
        return false;
    if (OnViewAll)
        OnViewAll();
    ResetAutoSave();
    if (OnProjectReplaced)
        OnProjectReplaced();
    if (OnFloorListChange)
        OnFloorListChange();
    if (OnReopenListChanged)
        OnReopenListChanged();
    return true;
}

bool TProjectCommands::FileSave()
{
    if (!SaveProject())
        return false;
    if (OnFloorListChange)
        OnFloorListChange();
    // The save has often only begun here, and Saving() then keeps this call from starting another.
    // It brings the timer in line with the settings, and if NeedSave is already false it restarts
    // the interval and ends the blinking.
    AutoSaveExecute(false);
    return true;
}

bool TProjectCommands::FileSaveAs()
{
    if (!SaveProjectAs())
        return false;
    if (OnFloorListChange)
        OnFloorListChange();
    AutoSaveExecute(false);
    return true;
}

QStringList TProjectCommands::ReopenCaptions()
{
    GlobalState().FullReopen();
    QStringList r;
    const QStringList &list = GlobalState().FileReopenList;
    // The captions count from 1, and ReopenEntry takes that number as its tag.
    for (int i = 0; i < list.size(); ++i)
        r << QString::number(i + 1) + QStringLiteral(": ") + list[i];
    return r;
}

bool TProjectCommands::ReopenEntry(int ATag)
{
    const QStringList &list = GlobalState().FileReopenList;
    if (list.isEmpty())
        return false;
    // Tag 3 opens list[2]. Zero and negative tags open the first entry, and a tag beyond the list
    // is refused below.
    const int index = std::max(ATag, 1) - 1;
    if (index >= list.size())
        return false;
    // A copy and not a reference: the save offered by AskSaveBeforeClose may be a first save,
    // which adds a name to this very list.
    const QString name = list[index];
    // A file deleted since the menu was built is passed over without a word.
    if (!QFileInfo(name).isFile() || !AskSaveBeforeClose() || !OpenProject(name))
        return false;
    if (OnViewAll)
        OnViewAll();
    ResetAutoSave();
    if (OnProjectReplaced)
        OnProjectReplaced();
    return true;
}

// ---- scenario commands ------------------------------------------------------------------------

void TProjectCommands::AddScenario()
{
    if (!FProject)
        return;
    int evac = -1, fire = -1;
    QString name;
    if (!FDialogs->NewScenario(*FProject, evac, fire, name))
        return;
    TFireModel *base = FProject->BaseModel();
    QV_CHECK(base != nullptr);
    {
        // The block closes the bracket before the report and the view are told of the new
        // scenario. Inside it the new model is taken to be the last of the list, hence Count() - 1
        // as the active index.
        TUpdateBracket bracket(base);
        TFireModel *model = FProject->AddNewModel(fire, false, -1, evac);
        model->SetID(FProject->ModelList()->AddID(0));
        // The short name is the model's own name, which the project file keeps; left empty,
        // the model goes by its default name.
        model->SetName(name);
        FProject->SetActiveModelIndex(FProject->Count() - 1);
        model->Update(TTDItemTypes{itModel});
        FProject->UndoChangeForAdd(model);
    }
    FProject->SetNeedSave(true);
    if (FReport)
        FReport->SyncData(false);
    if (OnViewAll)
        OnViewAll();
}

void TProjectCommands::DeleteScenario()
{
    if (!FProject)
        return;
    // The count includes the base model at index 0, so fewer than two models means that there is
    // no scenario. An active index of 0 or -1, the base model or the initial data, is refused
    // further down.
    if (FProject->Count() < 2) {
        UserPrompts().Message(FDialogs->PromptParent(), TPromptIcon::Information, QvApplicationTitle(),
                              QStringLiteral("Отсутствуют сценарии"));
        return;
    }
    const int i = FProject->ActiveModelIndex();
    if (i < 1) {
        UserPrompts().Message(FDialogs->PromptParent(), TPromptIcon::Information, QvApplicationTitle(),
                              QStringLiteral("Нельзя удалить базовую модель"));
        return;
    }
    TFireModel *model = FProject->GetModel(i);
    if (UserPrompts().Question(
            FDialogs->PromptParent(), TPromptIcon::Question, QStringLiteral("Удаление сценария"),
            QStringLiteral("Удалить сценарий \"%1\"?").arg(model->GetName()), pbYes | pbNo, pbNone) != pbYes)
        return;
    FProject->DeleteModel(i);
    if (OnViewAll)
        OnViewAll();
}

bool TProjectCommands::MoveScenario(bool AUp)
{
    if (!FProject)
        return false;
    const int count = FProject->Count();
    const int i = FProject->ActiveModelIndex();
    const int j = AUp ? i - 1 : i + 1;
    // Both ends must be scenarios of the list: the base model and the initial data never move.
    if (i < 1 || i >= count || j < 1 || j >= count)
        return false;
    TFireModel *moved = FProject->GetModel(i);
    TModelList *list = FProject->ModelList();
    TUpdateBracket bracket(moved);
    list->Move(i, j);
    if (FReport) {
        // Read after the move: item j is now the moved scenario and item i the neighbour it
        // changed places with.
        FReport->MoveFact(list->IndexOfFact(list->GetItem(j)) - 1, list->IndexOfFact(list->GetItem(i)) - 1);
        FReport->ModelListNeedUpdate();
    }
    FProject->SetNeedSave(true);
    FProject->SetActiveModelIndex(j);
    moved->Update(TTDItemTypes{itModel});
    return true;
}

QStringList TProjectCommands::NetworkSourceRows()
{
    QStringList rows;
    if (!FProject)
        return rows;
    // The active model is left out, so from there on a row's number is one less than the model's
    // index. CopyNetworkFromModel turns the row back into an index and relies on this order.
    const int active = FProject->ActiveModelIndex();
    for (int i = 0; i < FProject->Count(); ++i)
        if (i != active)
            rows << FProject->GetModel(i)->FullName();
    return rows;
}

void TProjectCommands::CopyNetworkFromModel()
{
    if (!FProject || FProject->ActiveModelIndex() < 1)
        return;
    const int active = FProject->ActiveModelIndex();
    const int r =
        FDialogs->GridMessageDlg(QStringLiteral("Клонировать модель эвакуации из:"), NetworkSourceRows());
    if (r < 0 || r >= FProject->Count() - 1)
        return;
    // With model 2 of four active, the rows 0, 1, 2 stand for the models 0, 1, 3: row 1 is below 2
    // and stays 1, row 2 becomes 3.
    CopyEvacuationNetwork(FProject->GetModel(active), FProject->GetModel(r < active ? r : r + 1));
}

void TProjectCommands::CopyNetworkFromOriginal()
{
    if (!FProject || FProject->ActiveModelIndex() < 1)
        return;
    // Does nothing when there are no initial data or the user refuses the change; the tree is
    // refreshed in either case.
    CopyEvacuationNetwork(FProject->ActiveModel(), FProject->OriginalModel());
    if (FProject->OnTreeViewUpdate)
        FProject->OnTreeViewUpdate(FProject, TTDItemTypes());
}

void TProjectCommands::CopyEvacuationNetwork(TFireModel *ATarget, TFireModel *ASource)
{
    if (!ATarget || !ASource || !ATarget->IsScenario() || !ATarget->Hollant() || !ASource->Hollant())
        return;
    // Asked before the undo step is opened, so that a refusal leaves no step half begun. With the
    // hook of this class installed, it_YVNode concerns only the flow results, and only those of
    // the target.
    if (!ATarget->ModelBeforeChange(it_YVNode))
        return;
    TUpdateBracket bracket(ATarget);
    ATarget->UndoStartChange(ATarget->Hollant());
    ATarget->Hollant()->Assign(ASource->Hollant());
    ATarget->UndoEndChange(false);
    ATarget->Update(TTDItemTypes{itHollant});
    ATarget->DrawNow();
}

bool TProjectCommands::ApplyChangeToScenarios(int ADirection)
{
    if (!FProject)
        return false;
    // Direction 1 makes a copy of the base model the new initial data. Any other value goes the
    // opposite way and rebuilds the list of models, base model included.
    if (ADirection == 1) {
        if (UserPrompts().Question(
                FDialogs->PromptParent(), TPromptIcon::Warning, QStringLiteral("! Внимание !"),
                QStringLiteral("Изменение коснётся исходных данных"), pbYes | pbNo, pbNo) != pbYes)
            return false;
        TFireModel *base = FProject->BaseModel();
        QV_CHECK(base != nullptr);
        FProject->StoreOriginalModel(base->CloneExt());
        // The copy is to count as initial data; as an mtBase model its edits would be taken for
        // project-wide ones by IsProjectWide.
        FProject->OriginalModel()->ModelType = mtOriginal;
        FProject->SetNeedSave(true);
    } else {
        if (UserPrompts().Question(
                FDialogs->PromptParent(), TPromptIcon::Warning, QStringLiteral("! Внимание !"),
                QStringLiteral("Изменение коснётся всех сценариев"), pbYes | pbNo, pbNo) != pbYes)
            return false;
        // No model may stay active while the list is emptied. The number of models is read before
        // that, so that as many are added again.
        FProject->SetActiveModelIndex(-1);
        const int n = FProject->Count();
        FProject->ClearModelList();
        for (int i = 0; i < n; ++i)
            FProject->AddNewModel(-1, false, -1, -1);
        FProject->SetNeedSave(true);
    }
    if (FProject->OnTreeViewUpdate)
        FProject->OnTreeViewUpdate(FProject, TTDItemTypes());
    FProject->SetActiveModelIndex(FProject->ActiveModelIndex());
    return true;
}

int TProjectCommands::OptionsPageFor(TTDItemType AKind)
{
    if (In(AKind, {itOvindra, it_XQFloor, it_XQRoom, it_XQDoor, it_XQWindow, it_XQCalcPoint, it_XQUnion}))
        return 1;
    // The two ranges rest on the order of TTDItemType: a kind inserted between their ends gets
    // page 2 as well, and moving one of the ends changes the pages of others. Kinds named in
    // neither test get page 0.
    if (AKind == itHollant || (AKind >= it_ISMBorder && AKind <= it_ISMInspector) || AKind == it_ISMGroup ||
        (AKind >= it_YVArea && AKind <= it_YVCalcPoint))
        return 2;
    return 0;
}

void TProjectCommands::RenameModel(TFireModel *AModel, const QString &AName)
{
    // An equal value returns early here and in the setters below, so that confirming a form
    // without a change does not mark the project as modified.
    if (!AModel || AModel->Name1() == AName)
        return;
    AModel->SetName1(AName);
    if (FProject)
        FProject->SetNeedSave(true);
}

void TProjectCommands::SetModelDescription(TFireModel *AModel, const QString &AText)
{
    if (!AModel || AModel->Description() == AText)
        return;
    AModel->SetDescription(AText);
    if (FProject)
        FProject->SetNeedSave(true);
}

void TProjectCommands::SetModelShortName(TFireModel *AModel, const QString &AName)
{
    // Compared with the stored name and not with GetName, which gives a default name when none is
    // stored; typing that default in is a change to be kept.
    if (!AModel || AModel->StoredName() == AName)
        return;
    AModel->SetName(AName);
    if (FProject)
        FProject->SetNeedSave(true);
}

void TProjectCommands::SetModelInCalc(TFireModel *AModel, bool AInCalc)
{
    if (!AModel || AModel->InCalc() == AInCalc)
        return;
    AModel->SetInCalc(AInCalc);
    if (FProject)
        FProject->SetNeedSave(true);
}

void TProjectCommands::EditAttachments()
{
    if (!FProject || !OnEditAttachments)
        return;
    // A changed list counts as unsaved work of the project (TFMScenario::NeedSave).
    OnEditAttachments(*FProject);
}

// ---- undo -------------------------------------------------------------------------------------

void TProjectCommands::DoUndo()
{
    if (!FProject)
        return;
    // A timer tick that comes in while the step is being undone finds FUndoing above 0 and does
    // not save a project that is only half restored.
    TBusy busy(FUndoing);
    FProject->DoUndo();
}

void TProjectCommands::DoRedo()
{
    if (!FProject)
        return;
    TBusy busy(FUndoing);
    FProject->DoRedo();
}

// ---- auto-save --------------------------------------------------------------------------------

void TProjectCommands::SetSaveActions(QAction *ASave, QAction *ASave1)
{
    FSave = ASave;
    FSave1 = ASave1;
    // An index below 0 means that the action has no picture number yet. It needs one, since
    // StopBlinking copies the number of FSave to FSave1.
    if (FSave && TActionBlinking::ImageIndex(FSave) < 0)
        FSave->setProperty("qvImageIndex", SaveImage);
    if (FSave1 && TActionBlinking::ImageIndex(FSave1) < 0)
        FSave1->setProperty("qvImageIndex", SaveImage);
}

bool TProjectCommands::Blinking() const
{
    return FActionBlinking->Enabled();
}

void TProjectCommands::StopBlinking()
{
    FActionBlinking->Disable();
    // FActionBlinking is given FSave alone, while FSave1 gets the fixed SaveBlinkImage in
    // AutoSaveExecute. Its picture is therefore taken back by hand, after Disable.
    if (FSave && FSave1)
        TActionBlinking::SetImageIndex(FSave1, TActionBlinking::ImageIndex(FSave));
}

// Called by the timer, after a user's save, and with AForce by callers that want the project saved
// first. The answer is false only when the user cancels at the question about a project without a
// file; a save that fails or is put off does not change it.
bool TProjectCommands::AutoSaveExecute(bool AForce)
{
    bool result = true;
    const TAutoSaveParams params = GlobalState().AutoSave();
    const QDateTime now = CurrentTime();
    // A function of its own so that its many early returns still reach the common end below.
    [&] {
        if (!params.Enabled && !params.BeforeCalc)
            return;
        const bool force = AForce && params.BeforeCalc;
        // A stamp from 1900 or earlier counts as none, just as an invalid one does, and the
        // interval then starts now.
        if (!FAutoSaveTimeStamp.isValid() || FAutoSaveTimeStamp.date().year() <= 1900)
            FAutoSaveTimeStamp = now;
        if (params.Enabled != FAutoSaveTimer->isActive()) {
            if (params.Enabled)
                FAutoSaveTimer->start();
            else
                FAutoSaveTimer->stop();
        }
        if (!FProject)
            return;
        if (force && FProject->SavedFileName().isEmpty()) {
            // OK means going on without a save, and it gives true; no file dialog is opened from
            // here.
            result = UserPrompts().Question(
                         FDialogs->PromptParent(), TPromptIcon::Warning, kWarning,
                         QStringLiteral("Перед дальнейшими действиями рекомендуется сохранить проект. "
                                        "Продолжить без сохранения?"),
                         pbOk | pbCancel, pbNone) == pbOk;
            return;
        }
        if (!FProject->NeedSave()) {
            // While there is nothing to save the stamp moves along, so the interval is counted
            // from about the first change and not from the last save.
            FAutoSaveTimeStamp = now;
            StopBlinking();
            return;
        }
        if (!FAutoSaveTimer->isActive())
            return;
        // Less than a minute would save all the time.
        const qint64 minutes = std::max<int>(params.Interval, 1);
        // With an interval of 5 and a stamp of 12:00:00 the blinking starts at 12:04:50 and the
        // save is due at 12:05:00. An interval of 0 is taken as 1, which gives 50 and 60 seconds.
        // A forced call passes both time tests.
        const QDateTime saveAt = FAutoSaveTimeStamp.addSecs(minutes * 60);
        const QDateTime blinkAt = saveAt.addMSecs(-10000);
        if (!force && now < blinkAt)
            return;
        if (params.Blinking) {
            FActionBlinking->Enable(FSave, {SaveImage, SaveBlinkImage}, 500);
            if (FSave1)
                TActionBlinking::SetImageIndex(FSave1, SaveBlinkImage);
        } else {
            StopBlinking();
        }
        if (!force && now < saveAt)
            return;
        // A project that has no file yet gets as far as the blinking, which reminds the user, but
        // there is no name to save it under.
        if (FProject->SavedFileName().isEmpty())
            return;
        // Never in the middle of another save or an undo step, and never under a modal dialog
        // the timer may fire in; the next tick tries again. After a failed save, not before a
        // minute has passed: taking a large project's save holds the window for a moment.
        if (FSaving > 0 || Saving() || FUndoing > 0 || (!AForce && FDialogs->ModalActive()) ||
            (!force && FAutoSaveRetryAt.isValid() && now < FAutoSaveRetryAt))
            return;
        // Another program's save of the file is never replaced by this one.
        if (!MayOverwrite(FProject->SavedFileName(), TSaveKind::Auto))
            return;
        // Written on a worker: the window goes on at once. The interval restarts and the
        // blinking stops when the save has been written (SaveEnded).
        std::exception_ptr failure;
        // Only a failure to take the save is caught here; one in the writing comes later through
        // SaveEnded. Both end in AutoSaveFailed.
        try {
            StartSave(FProject->SavedFileName(), TSaveKind::Auto);
        } catch (const std::exception &) {
            failure = std::current_exception();
        }
        if (failure)
            AutoSaveFailed(failure);
    }();
    // Needed also when both settings are off: the function above then returns before it compares
    // the timer with the settings, and a timer still running from earlier ones is stopped here.
    if (!params.Enabled) {
        FAutoSaveTimer->stop();
        StopBlinking();
    }
    return result;
}
