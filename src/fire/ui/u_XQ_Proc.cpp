/*
 * Runs the fire calculation of a model from the user's side and handles its results, reports and
 * plan-wide edits. A foreground calculation passes through the model checks, preparation of a
 * TZoneMath, the background job behind a progress window and the result window, and only an
 * accepted, unstopped run is written to disk and copied into the plan. Stored runs take a shorter
 * way: fetch the file, load and check it, then open the same result window. Floor edits start from
 * the base model and repeat the change in the project's other models, so that their floor lists
 * stay in step. Dialogs go through UserPrompts and HostServices, and an installed service takes
 * the place of the built-in window.
 */
#include "fire/ui/u_XQ_Proc.h"

#include "base/u_HostServices.h"

#include "base/AtomicFile.h"
#include "base/FloatUtils.h"
#include "base/misc_Files.h"
#include "base/u_BackgroundRun.h"
#include "base/u_Errors.h"
#include "base/u_RunMemory.h"
#include "base/u_ScopeGuards.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/u_progress.h"
#include "fire/XqReport.h"
#include "fire/uZoneMathResultStreamSerializer.h"
#include "fire/u_GraphicXQOvindra.h"
#include "fire/u_XQ_ProcCore.h"
#include "fire/ui/u_ShowResult.h"
#include "plan/SelectUtils.h"
#include "plan/u_XqClasses.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_ModelCommands.h"
#include "project/u_OvindraXml.h"
#include "project/u_UnionModel.h"
#include "zone/u_Ovindra.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <filesystem>

namespace {

void XqProcError(const QString &AText)
{
    UserPrompts().Message(QApplication::activeWindow(), TPromptIcon::Critical, QStringLiteral("Ошибка"),
                          AText);
}

bool XqProcShowResult(TFireModel *AModel, TZoneMath *AZoneMath, const QString &AShortResultFileName,
                      IXqAssessmentReport *AReport, bool AStopped)
{
    // These defaults stand in when there is no report or it has no parameters. They live on this
    // stack frame, which is enough because OpenModal returns only after the window has closed.
    TXqReportParams defaults;
    const uint16_t version = AReport ? AReport->VersionReport() : 0;
    TXqReportParams *params = AReport && AReport->XqReportParams() ? AReport->XqReportParams() : &defaults;
    // An installed viewer gets the same arguments as the built-in window, and its answer is
    // likewise taken as acceptance by the user.
    if (const auto &show = HostServices().ShowZoneResult)
        return show(AModel, AZoneMath, AShortResultFileName, version, params, AStopped);
    return TF_ShowResult::OpenModal(AModel, AZoneMath, AShortResultFileName, version, params, AStopped);
}

// The window of foreground runs: the installed one, else the main window's start-up instance, else
// one of our own for this run.
Tf_progress *XqProcProgressWindow(std::unique_ptr<Tf_progress> &AOwn)
{
    // An installed window stays the property of whoever supplied it: AOwn is left empty, so
    // nothing here deletes it.
    if (const auto &window = HostServices().ZoneProgressWindow)
        return window();
    // The cast gives null for top-level widgets of other classes. Progress windows that report
    // IsInThread are passed over, as they do not serve foreground runs.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *progress = qobject_cast<Tf_progress *>(w); progress && !progress->IsInThread())
            return progress;
    // The returned pointer is valid only as long as AOwn, so the caller must keep AOwn alive until
    // its last use of the window, hiding included.
    AOwn = std::make_unique<Tf_progress>(QApplication::activeWindow(), true);
    return AOwn.get();
}

// Replaces AFileName by ATempName; the old file stays when that fails.
void XqProcReplaceFile(const QString &ATempName, const QString &AFileName)
{
    std::error_code error;
    // The error_code overload keeps the library from throwing its own exception type. Failures
    // leave as EQvError instead, the type the callers catch.
    std::filesystem::rename(QFile::encodeName(ATempName).toStdString(),
                            QFile::encodeName(AFileName).toStdString(), error);
    if (error)
        throw EQvError(
            QStringLiteral("Не удалось записать файл \"%1\".").arg(QDir::toNativeSeparators(AFileName)));
}

// An accepted run: the result file (for a saved project) and the short result replace the old
// ones together, and only then do the plan rooms, the stamp and the project change. A failed write
// leaves every earlier result as it was.
bool XqProcKeepRun(TFireModel &AModel, TFMScenario &AProject, TZoneMath &AZoneMath, const QString &AHash,
                   const QString &AShortTemp)
{
    const QString resultFile = AProject.GetXqResultFileName(&AModel);
    const QString resultTemp = resultFile + QStringLiteral(".part");
    const QString shortFile = AProject.GetXqResultShortXmlFileName(&AModel);
    // A project that was never saved gets no result file, only the short result.
    const bool withResultFile = !AProject.SavedFileName().isEmpty();
    // Runs on every way out, including a failed write. After a successful rename the temporary
    // name no longer exists and its removal does nothing.
    TScopeExit dropTemps([&] {
        QFile::remove(resultTemp);
        QFile::remove(AShortTemp);
    });
    try {
        if (withResultFile) {
            WriteZoneResultStream(AModel, AZoneMath, AHash, resultTemp);
            XqProcReplaceFile(resultTemp, resultFile);
        }
        // A missing short temporary is not an error: the step is skipped and the run is still
        // kept.
        if (QFileInfo::exists(AShortTemp))
            XqProcReplaceFile(AShortTemp, shortFile);
    } catch (const EQvError &e) {
        XqProcError(QStringLiteral("Не удалось сохранить результаты расчета: \r\n") + e.message());
        // False tells XQ_Proc_Calculate to put the old room times back. Nothing in the plan has
        // been changed here at this point.
        return false;
    }
    TGraphicXQ *plan = AModel.Ovindra();
    ZoneMathToRoom(*plan, &AZoneMath);
    plan->XqResultInfo()->Setup();
    AProject.SetNeedSave(true);
    return true;
}

} // namespace

// ---- checks -----------------------------------------------------------------------------------

TShowMessageProc XqCheckMessageProc(TFireModel &AModel, TFMScenario &AProject)
{
    // The callback holds plain pointers, so the model and the project must outlive it. It returns
    // true for an error and for a question not answered with Yes; only a Yes gives false.
    return [model = &AModel, project = &AProject](const QString &AText, TClonableObject *AObject,
                                                  bool AIsQuestion) {
        // The object concerned is selected and scrolled into view before the text appears, so the
        // user can see what the message is about while answering it.
        if (AObject != nullptr && !model->OvindraNil()) {
            {
                // The inner block closes this update bracket before the view is moved and before
                // the message box opens, so no update is held open while the user reads.
                TUpdateBracket bracket(model);
                project->StoreActiveModelIndex(FireModelIndex(*project, model));
                // The floor is switched only when the object lies on another one, and before the
                // selection is made. Objects that are not TXqGraphicObject are selected without a
                // floor change.
                if (auto *object = dynamic_cast<TXqGraphicObject *>(AObject);
                    object != nullptr && object->Floor() != model->ActiveFloor())
                    model->SetActiveFloor(object->Floor());
                model->Ovindra()->SelectObject(AObject, false, true, true);
            }
            if (model->Viewer() && model->Selection())
                model->Viewer()->MakeVisible(model->Selection()->BoundsRect());
        }
        if (AIsQuestion)
            return UserPrompts().Question(QApplication::activeWindow(), TPromptIcon::Warning,
                                          model->Name() + QStringLiteral(": Предупреждение"), AText,
                                          pbYes | pbNo, pbNone) != pbYes;
        UserPrompts().Message(QApplication::activeWindow(), TPromptIcon::Critical,
                              model->Name() + QStringLiteral(": Ошибка"), AText);
        return true;
    };
}

// ---- calculation ------------------------------------------------------------------------------

bool RunZoneMathInForeground(TZoneMath &AZoneMath, Tf_progress &AProgress)
{
    // Clears the progress callback on every exit, exceptions included, so AZoneMath never leaves
    // here with a callback into a run that has ended.
    TScopeExit restore([&] { AZoneMath.FOnProgress = nullptr; });
    TBackgroundRun run;
    // The stop button only sets a flag in AZoneMath. The run does not end at the click, and
    // WaitFor goes on waiting until it does.
    const QMetaObject::Connection stop = QObject::connect(
        &AProgress, &Tf_progress::StopRequested, &run, [&AZoneMath] { AZoneMath.FIsStopCalc.store(true); });
    // The progress window may outlive this run, and the connected lambda refers to AZoneMath.
    // Declared after the run, this guard is also executed before the run is destroyed.
    TScopeExit disconnect([&] { QObject::disconnect(stop); });
    // The GUI thread waits in the progress window and leaves the model alone until the run ends.
    run.Start(ZoneMathJob(AZoneMath, TRunMemoryBudget::Program()));
    AProgress.WaitFor(run);
    // A stop counts only if steps were left undone. With Steps = 100, a stop at Currstep 40 gives
    // true; at Currstep 99 the test 99 < 99 fails and the run passes as complete.
    return run.StopRequested() && AZoneMath.Currstep < AZoneMath.Steps - 1;
}

// The order is: checks, preparation, run, result window, keeping. A model that is not a scenario
// goes only as far as the checks. Each early return before the run leaves stored results and room
// times untouched.
void XQ_Proc_Calculate(TFireModel *AModel, TFMScenario *AProject, IXqAssessmentReport *AReport)
{
    if (AModel == nullptr || AModel->OvindraNil() || AProject == nullptr)
        return;
    TGraphicXQ &plan = *AModel->Ovindra();
    const bool isScenario = AModel->IsScenario();
    if (!isScenario &&
        UserPrompts().Question(
            QApplication::activeWindow(), TPromptIcon::Warning, QStringLiteral("Предупреждение"),
            QStringLiteral("Расчет возможен только для сценариев!\r\nБудет выполнена только проверка модели "
                           "пожара.\r\nПродолжить?"),
            pbOk | pbCancel, pbNone) != pbOk)
        return;
    // Stops before the model check when the coefficient is zero and opens the options at page 1.
    // The calculation does not resume by itself afterwards; the user has to start it again.
    if (isScenario && IsZero(plan.XQOptions()->ModelParams.Nu)) {
        UserPrompts().Message(
            QApplication::activeWindow(), TPromptIcon::Warning, QString(),
            QStringLiteral("Не указан коэффициент полноты сгорания.\r\nУкажите коэффициент в настройках"));
        EditFireModelOptions(AModel, 1);
        return;
    }
    // Problems found are reported through the callback, so a failed check returns without a
    // message of its own.
    if (!plan.CheckErrors(!AModel->IsmModelNil(), XqCheckMessageProc(*AModel, *AProject), !isScenario))
        return;
    if (!isScenario) {
        UserPrompts().Message(QApplication::activeWindow(), TPromptIcon::Information, QString(),
                              QStringLiteral("В модели пожара ошибок не обнаружено."));
        return;
    }

    auto zoneMath = std::make_unique<TZoneMath>();
    // Stays empty when an existing progress window is used. It is declared before the hide guard
    // so that the guard, destroyed first, still finds the window alive.
    std::unique_ptr<Tf_progress> ownProgress;
    Tf_progress *progress = XqProcProgressWindow(ownProgress);
    progress->setWindowTitle(AModel->Name() + QStringLiteral(" - расчет времени ОФП"));
    progress->show();
    // The progress window is window-modal over the main window, which keeps the project out of
    // reach during the run (disabling the main window would disable its child window too).
    TScopeExit hideProgress([progress] {
        if (progress->isVisible())
            progress->hide();
    });

    try {
        PrepareZoneMath(plan, *zoneMath);
    } catch (const EQvError &e) {
        // Hidden by hand before the message, because the scope guard would act only after the user
        // had closed the error box.
        progress->hide();
        XqProcError(QStringLiteral("Ошибка при инициализации расчета: \r\n") + e.message());
        return;
    }

    // Taken before the run starts, so the hash written with the result belongs to the plan the
    // calculation was prepared from.
    const QString hash = GetXqHash(&plan);
    try {
        const bool stopped = RunZoneMathInForeground(*zoneMath, *progress);
        progress->hide();
        // The window writes the short result beside the real one; it replaces that only together
        // with the result file, once both are complete. A stopped run is shown, never kept.
        const QString shortTemp =
            stopped ? QString() : AProject->GetXqResultShortXmlFileName(AModel) + QStringLiteral(".part");
        // The window itself copies the times into the rooms when accepted; they go back when the
        // run cannot be kept.
        std::vector<double> times;
        // Remembers the time of each room by index, before the window can overwrite it.
        for (int i = 0; i < plan.Rooms.FactCount(); ++i)
            times.push_back(plan.Rooms.GetFactItem(i)->Tofp());
        const bool accepted = XqProcShowResult(AModel, zoneMath.get(), shortTemp, AReport, stopped);
        // The tests run left to right: files are written only for a run that was accepted and not
        // stopped. A refusal, a stop or a failed save all lead to the same restoring of times.
        if (!accepted || stopped || !XqProcKeepRun(*AModel, *AProject, *zoneMath, hash, shortTemp)) {
            // The second bound keeps the index inside the saved times should the room count have
            // grown meanwhile.
            for (int i = 0; i < plan.Rooms.FactCount() && i < int(times.size()); ++i)
                plan.Rooms.GetFactItem(i)->SetTofp(times[size_t(i)]);
            // Needed when the window wrote its short result but XqProcKeepRun was not reached. A
            // stopped run has an empty name and nothing to remove.
            if (!shortTemp.isEmpty())
                QFile::remove(shortTemp);
        }
    } catch (const EQvRunStopped &) {
        // Stopped while it waited for its turn: there is nothing to show.
        progress->hide();
    } catch (const EQvError &e) {
        progress->hide();
        XqProcError(QStringLiteral("Ошибка при выполнении расчета \r\nна итерации №") +
                    QString::number(zoneMath->Iteration) + QStringLiteral("\r\n") + e.message());
    }
}

// Applies the gates of a foreground calculation and hands back a prepared TZoneMath without
// running it. The caller owns the object; null means that a gate or the preparation failed.
std::unique_ptr<TZoneMath> PrepareXqForCalc(TFireModel *AModel, TFMScenario *AProject)
{
    if (AModel == nullptr || AModel->OvindraNil() || AProject == nullptr)
        return nullptr;
    TGraphicXQ &plan = *AModel->Ovindra();
    if (!AModel->IsScenario()) {
        UserPrompts().Message(
            QApplication::activeWindow(), TPromptIcon::Warning, QString(),
            QStringLiteral("Расчет возможен только для сценариев!\r\nПереключитесь на сценарий в дереве и "
                           "запустите расчет."));
        return nullptr;
    }
    // Stricter than the foreground run: the project must have a file name and that file must exist
    // on disk at this moment.
    if (AProject->SavedFileName().isEmpty() || !QFileInfo(AProject->SavedFileName()).isFile()) {
        UserPrompts().Message(QApplication::activeWindow(), TPromptIcon::Warning, QString(),
                              QStringLiteral("Перед расчетом необходимо сохранить проект"));
        return nullptr;
    }
    if (IsZero(plan.XQOptions()->ModelParams.Nu)) {
        UserPrompts().Message(
            QApplication::activeWindow(), TPromptIcon::Warning, QString(),
            QStringLiteral("Не указан коэффициент полноты сгорания.\r\nУкажите коэффициент в настройках"));
        EditFireModelOptions(AModel, 1);
        return nullptr;
    }
    if (!plan.CheckErrors(!AModel->IsmModelNil(), XqCheckMessageProc(*AModel, *AProject), false))
        return nullptr;
    auto zoneMath = std::make_unique<TZoneMath>();
    try {
        PrepareZoneMath(plan, *zoneMath);
    } catch (const EQvError &e) {
        XqProcError(QStringLiteral("Ошибка при инициализации расчета: \r\n") + e.message());
        return nullptr;
    }
    return zoneMath;
}

// ---- stored results ---------------------------------------------------------------------------

bool ShowXqResultFromFile(TFireModel *AModel, TFMScenario *AProject, IXqAssessmentReport *AReport)
{
    if (AModel == nullptr || AProject == nullptr)
        return false;
    const QString fileName = AProject->GetXqResultFileName(AModel);
    // A stored run is unpacked from the package when it is shown.
    if (const QString refused = AProject->FetchResultFile(fileName); !refused.isEmpty()) {
        XqProcError(refused);
        return false;
    }
    // No stored run is an ordinary case and gives false without a message, unlike a refused fetch
    // or a damaged file.
    if (!QFileInfo(fileName).isFile())
        return false;
    TZoneMath zoneMath;
    try {
        TZoneMathResultStreamSerializer serializer(&zoneMath);
        serializer.LoadFromFile(fileName, true, false);
        // Matching needs the loaded data, so it follows the load. An EQvError from loading,
        // matching or the finite check ends in the same message, and the window is not opened.
        serializer.MatchPlan(AModel->Ovindra());
        // A stored result is shown only when every value is a finite number.
        CheckZoneResultFinite(zoneMath);
    } catch (const EQvError &e) {
        XqProcError(e.message());
        return false;
    }
    // The empty short-result name opens the window for viewing only. The returned value is the
    // window's answer, so false can also mean that the user closed it without OK.
    return XqProcShowResult(AModel, &zoneMath, QString(), AReport, false);
}

bool ShowXqReportFromFile(TFireModel *AModel, TFMScenario *AProject, TXqReportParams *AReportParams,
                          uint16_t AVersion)
{
    if (AModel == nullptr || AProject == nullptr)
        return false;
    const QString fileName = AProject->GetXqResultFileName(AModel);
    if (const QString refused = AProject->FetchResultFile(fileName); !refused.isEmpty()) {
        XqProcError(refused);
        return false;
    }
    if (!QFileInfo(fileName).isFile())
        return false;
    // The report takes the file name rather than a loaded TZoneMath, so only the fetch and the
    // presence of the file are checked here.
    TXqReport report(AModel, fileName, AReportParams, AVersion);
    report.GenerateAndShow(false);
    return true;
}

// ---- options and plan-wide edits --------------------------------------------------------------

bool EditFireModelOptions(TFireModel *AModel, int APageIndex)
{
    if (AModel == nullptr || AModel->OvindraNil() || !HostServices().ModelOptions)
        return false;
    // A negative page stands for the page numbered like the current draw type: with -1 and a draw
    // type of value 2, page 2 opens.
    const int result =
        HostServices().ModelOptions(AModel, APageIndex < 0 ? int(AModel->DrawType()) : APageIndex);
    // Only the results 1 and 12 count as a change. Any other leaves the model without redraw or
    // update and returns false.
    if (result != 1 && result != 12)
        return false;
    // Result 12 differs from 1 only in switching the drawing to dtAll, which must precede the
    // redraw below.
    if (result == 12)
        AModel->SetDrawType(dtAll, false);
    TUpdateBracket bracket(AModel);
    AModel->Draw(true, false, true, false);
    AModel->Update(TTDItemTypes{itModel});
    return true;
}

void DeleteAllCalcPoints(TFireModel *AModel)
{
    if (AModel == nullptr || AModel->OvindraNil())
        return;
    TGraphicXQ &plan = *AModel->Ovindra();
    const int count = plan.CalcPointCount();
    if (count == 0) {
        UserPrompts().Message(QApplication::activeWindow(), TPromptIcon::Information, QString(),
                              QStringLiteral("Отсутствуют расчетные точки!"));
        return;
    }
    // The list of points is inserted last, so a percent sign inside it cannot be taken for a
    // placeholder.
    const QString text =
        QStringLiteral("Вы уверены, что хотите удалить все расчетные точки из всех помещений всех "
                       "этажей проекта (%1)?\r\n\r\nРасчетные точки: %2")
            .arg(count)
            .arg(plan.GetCalcPointsStr());
    if (UserPrompts().Question(QApplication::activeWindow(), TPromptIcon::Question,
                               QStringLiteral("Удаление всех расчетных точек"), text, pbYes | pbNo,
                               pbNone) != pbYes)
        return;
    // Opened only after the confirmation, so no update is pending while the question is on screen.
    TUpdateBracket bracket(AModel);
    // The model may refuse the change here, and then no point is deleted.
    if (AModel->ModelBeforeChange(it_XQCalcPoint))
        plan.DelAllCalcPoint(nullptr);
}

void SaveFloorImageAsBitmap(TFireModel *AModel, bool AAllFloors)
{
    if (AModel == nullptr || AModel->OvindraNil())
        return;
    // The bitmap entry leads the list, and the loop skips bmp so that it does not appear twice.
    // Other formats read like "PNG (*.png)".
    QStringList filters{QStringLiteral("Точечный рисунок (*.bmp)")};
    for (const QByteArray &format : QImageWriter::supportedImageFormats())
        if (format != "bmp")
            filters << QStringLiteral("%1 (*.%2)")
                           .arg(QString::fromLatin1(format).toUpper(), QString::fromLatin1(format));
    const QString filter = filters.join(QStringLiteral(";;"));
    TFileChoice choice;
    choice.Mode = TFileChoice::Save;
    choice.Filter = filter;
    choice.DefaultSuffix = QStringLiteral("bmp");
    // A cancelled dialog gives an empty list, for which value(0) yields an empty string and the
    // export ends.
    QString fileName = UserPrompts().ChooseFiles(QApplication::activeWindow(), choice).value(0);
    if (fileName.isEmpty())
        return;
    // Only a name without any extension gets one: "plan" becomes "plan.bmp", while "plan.v2" keeps
    // its name and is written as a bitmap.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".bmp");
    // The chosen extension gives the format; one the writer does not know gives a bitmap.
    QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (!QImageWriter::supportedImageFormats().contains(format))
        format = "bmp";

    AModel->DoCancel(false);
    // Returns false only when writing failed. A floor that gives no picture counts as done, so the
    // export of all floors goes on past it.
    const auto exportFloor = [&](int AFloor, const QString &AName) {
        QImage picture;
        if (!AModel->ExportImage(picture, AFloor, AModel->DrawType(), true, false, true, 15, false, -1))
            return true;
        // The picture is encoded into the device of an atomic write. An empty text means success;
        // otherwise it holds the reason shown to the user.
        const QString failure = TryWriteFileAtomically(AName, [&](QIODevice &ADevice) {
            QImageWriter writer(&ADevice, format);
            return writer.write(picture);
        });
        if (failure.isEmpty())
            return true;
        XqProcError(QStringLiteral("Не удалось сохранить изображение в файл \"%1\": %2")
                        .arg(QDir::toNativeSeparators(AName), failure));
        return false;
    };
    if (!AAllFloors) {
        exportFloor(AModel->ActiveFloor(), fileName);
        return;
    }
    // File names carry the floor index from zero: three floors give the suffixes 0, 1 and 2. The
    // first failed write ends the loop, so one bad folder does not bring a message for every
    // floor; files already written remain.
    for (int i = 0; i < AModel->FloorCount(); ++i)
        if (!exportFloor(i, AddFileNameSuffix(fileName, QString::number(i))))
            return;
}

void RenumberRooms(TFireModel *AModel)
{
    if (AModel == nullptr || AModel->OvindraNil())
        return;
    // Asked first because the numbers take the place of the names the rooms have now.
    if (UserPrompts().Question(QApplication::activeWindow(), TPromptIcon::Question, QString(),
                               QStringLiteral("Присвоить помещениям в качестве имени порядковые номера?"),
                               pbOk | pbCancel, pbNone) != pbOk)
        return;
    TUpdateBracket bracket(AModel);
    AModel->Ovindra()->RenumRooms();
}

// ---- floors -----------------------------------------------------------------------------------

void AddFloor(TFireModel *AModel, TFMScenario *AProject)
{
    if (AModel == nullptr)
        return;
    // The floor list is shared: every other model's network takes the new floor in the same step.
    QList<TFireModel *> others;
    // Without a project only AModel gets the floor. AModel itself is left out of the list, since
    // the command already works on it.
    if (AProject != nullptr)
        for (int i = 0; i < AProject->Count(); ++i)
            if (TFireModel *model = AProject->GetModel(i); model != nullptr && model != AModel)
                others << model;
    TModelCommands(*AModel).DoAddFloor(others);
}

void DeleteFloorInAllModels(int AFloorIndex, TFMScenario *AProject)
{
    TFireModel *base = AProject ? AProject->BaseModel() : nullptr;
    if (base == nullptr || base->OvindraNil())
        return;
    if (base->FloorCount() <= 1) {
        UserPrompts().Message(QApplication::activeWindow(), TPromptIcon::Warning, QString(),
                              QStringLiteral("Вы не можете удалить единственный этаж!"));
        return;
    }
    // A negative index means the active floor of the base model. An index past the last floor is
    // ignored without a message.
    const int index = AFloorIndex < 0 ? base->ActiveFloor() : AFloorIndex;
    if (index >= base->FloorCount())
        return;
    if (UserPrompts().Question(QApplication::activeWindow(), TPromptIcon::Question,
                               QStringLiteral("Внимание!"),
                               QStringLiteral("Вы действительно хотите удалить этаж: ") +
                                   base->FloorName(index) + QStringLiteral("?"),
                               pbYes | pbNo, pbNone) != pbYes)
        return;
    {
        TUpdateBracket bracket(base);
        TUndoLockGuard lock(base);
        // The base model decides: the other models lose the floor only after it has. The loop
        // starts at 1 because it takes index 0 to be the base model.
        if (TModelCommands(*base).DoDeleteFloor(index, false))
            for (int i = 1; i < AProject->Count(); ++i)
                if (TFireModel *model = AProject->GetModel(i))
                    TModelCommands(*model).DoDeleteFloor(index, true);
    }
    // Read after the deletion. If index 2 is still active when three floors have become two, the
    // test 2 < 2 fails and floor 1 becomes active.
    const int active = base->ActiveFloor();
    // Set again (the views follow) or, past the end, the new last floor.
    base->SetActiveFloor(active < base->FloorCount() ? active : base->FloorCount() - 1);
}

// Works in two passes: first each network is asked whether it can follow the move, then the floor
// is moved in the base model and after it in the others. False means that the user declined or the
// base model did not move.
bool MoveFloorInAllModels(int AFloorIndex, int ATargetIndex, TFMScenario *AProject)
{
    TFireModel *base = AProject ? AProject->BaseModel() : nullptr;
    if (base == nullptr || base->OvindraNil())
        return false;
    for (int i = 0; i < AProject->Count(); ++i) {
        TFireModel *model = AProject->GetModel(i);
        // A network that has not yet met the newer floors gets them (empty) first; without them
        // it could neither be checked nor follow the move.
        if (model != nullptr && !model->HollantNil())
            while (model->Hollant()->etag_num < model->FloorCount() &&
                   model->Hollant()->etag_num < TPipeLine::MaxEtag)
                model->Hollant()->AddEtag();
        // The last argument true makes this a trial of the move. Models without a network have no
        // links to break and are not tried.
        if (model != nullptr && !model->HollantNil() &&
            !TModelCommands(*model).YV_MoveFloor(AFloorIndex, ATargetIndex, true)) {
            if (UserPrompts().Question(
                    QApplication::activeWindow(), TPromptIcon::Warning, QStringLiteral("Предупреждение"),
                    QStringLiteral(
                        "При перемещении этажа будут нарушены связи путей эвакуации. Данные участки "
                        "будут удалены. Продолжить?"),
                    pbOk | pbCancel, pbNone) != pbOk)
                return false;
            // One consent covers the whole project, so the first network that would lose links
            // ends the trial and the user is asked once.
            break;
        }
    }
    // Kept as an object rather than an index, because the move renumbers the floors.
    TFloor *active = base->Ovindra()->ActiveFloorObj();
    bool moved = false;
    {
        TUpdateBracket bracket(base);
        TUndoLockGuard lock(base);
        // The networks are moved only after the base model has accepted the move, so they cannot
        // get ahead of its floor list.
        if (TModelCommands(*base).MoveFloor(AFloorIndex, ATargetIndex, false)) {
            for (int i = 1; i < AProject->Count(); ++i)
                if (TFireModel *model = AProject->GetModel(i))
                    TModelCommands(*model).YV_MoveFloor(AFloorIndex, ATargetIndex, false);
            moved = true;
        }
    }
    if (active != nullptr && base->FloorList() != nullptr) {
        // Finds the remembered floor at its new place, so the user stays on the same floor: if it
        // was first of three and now stands last, the active index goes from 0 to 2.
        const int index = base->FloorList()->IndexOf(active);
        if (index >= 0)
            base->SetActiveFloor(index);
    }
    return moved;
}

void ManageFloors(TFireModel *AModel, TFMScenario *AProject)
{
    if (AModel == nullptr || AModel->OvindraNil())
        return;
    if (HostServices().FloorManager)
        HostServices().FloorManager(AModel, AProject);
    // Redrawn whether or not a floor manager is installed, as its answer is not looked at.
    AModel->Draw(true, true, false, false);
}
