#include "report/uGeneralReportBuilder.h"

#include "base/FileUtils.h"
#include "base/FloatUtils.h"
#include "base/ZipArchive.h"
#include "base/u_BackgroundRun.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/u_ReportOpener.h"
#include "base/u_ScopeGuards.h"
#include "base/u_UserPrompts.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "report/WordRtf.h"
#include "report/u_LibreOffice.h"
#include "risk/RisksCommon.h"
#include "risk/uScenario.h"
#include "risk/uZdanie.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <pugixml.hpp>
#include <sstream>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <utility>

// ---- TTempParamRep --------------------------------------------------------------------------------

namespace {

// A figure of the total-risk table by its parameter name: the scenario's risk inputs and results,
// and the times of its point with the least margin; 0 for an unknown name.
double TotalRiskFigure(const QString &AName, const TZdanie &z, const TResultItem *m)
{
    const std::pair<const char *, double> figures[] = {
        {"TOTALRISKTAB_QP", z.FQp},
        {"TOTALRISKTAB_RPR", z.FRpr},
        {"TOTALRISKTAB_RE", z.FRe},
        {"TOTALRISKTAB_TBL", m ? m->BlockTimeMin() : 0},
        {"TOTALRISKTAB_TN", m ? m->NeedTimeMin() : 0},
        {"TOTALRISKTAB_TNE", m ? m->StartEvacTimeMin() : 0},
        {"TOTALRISKTAB_TP", m ? m->EvacTimeMin() : 0},
        {"TOTALRISKTAB_TSK", z.FTsk},
        {"TOTALRISKTAB_RPZ", z.FRpz},
        {"TOTALRISKTAB_RPDZ", z.FRpdz},
        {"TOTALRISKTAB_RSOUE", z.FRsoue},
        {"TOTALRISKTAB_ROBN", z.FRobn},
        {"TOTALRISKTAB_RAP", z.FRap},
        {"TOTALRISKTAB_QVS", z.FQv},
    };
    for (const auto &[name, value] : figures)
        if (AName == QLatin1String(name))
            return value;
    return 0;
}

} // namespace

bool TTempParamRep::WriteValue(const TWordCell &ACell, const QString &AText, double AValue)
{
    // A number that was not calculated is said so in words (see GetValue).
    if (PType() == QStringLiteral("D") && !AText.isEmpty()) {
        ACell.Table.SetCellText(ACell.Row, ACell.Column, AText);
        return true;
    }
    if (PType() == QStringLiteral("D") && AValue == 0) {
        ACell.Table.SetCellText(ACell.Row, ACell.Column, QStringLiteral("0"));
        return true;
    }
    return TTempParam<TGeneralProject>::WriteValue(ACell, AText, AValue);
}

bool TTempParamRep::GetValue(const QString &AName, int AInd, QString &AText, double &AValue)
{
    AText.clear();
    AValue = 0;
    TScenarioList &list = Owner()->ScenarioList();
    if (AInd < 0 || AInd >= list.Count())
        return false;
    if (AName == QStringLiteral("VAR_CALCRISKS") && Owner()->RisksDisplayMode == rdPivot)
        return false;
    TScenario *s = list.GetItem(AInd);
    const TZdanie &z = s->Zdanie();
    const TResultItem *m = s->CalcPointList().FindMinItem(); // the point with the least margin
    if (AName == QStringLiteral("TOTALRISKTAB_NS"))
        AText = QString::number(AInd + 1);
    else if (AName == QStringLiteral("TOTALRISKTAB_RTN"))
        AText = m ? m->CalcPointName() : QString();
    else if (AName == QStringLiteral("TOTALRISKTAB_QV"))
        AValue = list.FindMaxRiskValue();
    else if (m == nullptr && AName.startsWith(QStringLiteral("TOTALRISKTAB_T")) &&
             AName != QStringLiteral("TOTALRISKTAB_TSK"))
        // No point has both its times: the point times of the table were not calculated, and a 0
        // there would read as a time.
        AText = NotCalculatedText();
    else
        AValue = TotalRiskFigure(AName, z, m);
    return true;
}

// ---- TProgressLevel -------------------------------------------------------------------------------

TProgressLevel::TProgressLevel(int ATotal) : FTotal(std::min(ATotal, 100)) {}

TProgressLevel::~TProgressLevel() = default;

void TProgressLevel::Clear()
{
    FItems.clear();
    FCurrentLocal = 0;
    FCountLocal = -1;
}

TProgressLevel *TProgressLevel::OpenChild() const
{
    if (FItems.empty() || FItems.back()->IsComplete())
        return nullptr;
    return FItems.back().get();
}

bool TProgressLevel::BeginItem(int ATotalItem, int ACountLocal)
{
    if (TProgressLevel *child = OpenChild())
        return child->BeginItem(ATotalItem, ACountLocal);
    FItems.push_back(std::make_unique<TProgressLevel>(ATotalItem));
    FItems.back()->FCountLocal = ACountLocal;
    return true;
}

bool TProgressLevel::EndItem()
{
    if (TProgressLevel *child = OpenChild())
        return child->EndItem();
    FCurrentLocal = 999;
    return true;
}

void TProgressLevel::Increment(int AValue)
{
    if (IsComplete())
        return;
    if (TProgressLevel *child = OpenChild()) {
        child->Increment(AValue);
        return;
    }
    int value = AValue;
    if (FCountLocal > 0)
        value = int(Round(double(AValue) * 100.0 / double(FCountLocal)));
    FCurrentLocal = std::min(FCurrentLocal + value, 100);
}

int TProgressLevel::Current() const
{
    if (IsComplete())
        return FTotal;
    int s = FCurrentLocal;
    for (const auto &item : FItems)
        s += item->Current();
    return int(std::min<std::int64_t>(Round(double(s) * double(FTotal) / 100.0), 100));
}

// ---- TGeneralReportBuilder -----------------------------------------------------------------------

namespace {

const QString ReportUnderscoreName = QStringLiteral("____________________");

QString ReportNameOrUnderscores(const QString &AName)
{
    return AName.isEmpty() ? ReportUnderscoreName : AName;
}

QString ReportVersionSuffix(int AVersion)
{
    return (QStringLiteral("000") + QString::number(AVersion)).right(3);
}

void ReportSetPackageHeaderText(const QString &AFileName, const QString &AText);

QString ReportErrorText(const std::exception &AError)
{
    return ExceptionText(AError);
}

} // namespace

TGeneralReportBuilder::TGeneralReportBuilder(TGeneralProject *AReport)
    : FReport(AReport), FProgressLevel(std::make_unique<TProgressLevel>(100))
{
    QV_ASSERT(AReport, "TGeneralReportBuilder: no project");
}

TGeneralReportBuilder::~TGeneralReportBuilder() = default;

QString TGeneralReportBuilder::FilledOrNoData(const QString &AValue)
{
    return AValue.trimmed().isEmpty() ? NoDataText() : AValue;
}

QStringList TGeneralReportBuilder::EmptyPrintedInputs(const TGeneralProject &AReport)
{
    QStringList result;
    const auto check = [&result](const QString &AValue, const QString &AName) {
        if (AValue.trimmed().isEmpty())
            result << AName;
    };
    check(AReport.ConclusionNumber, QStringLiteral("Номер заключения"));
    check(AReport.ObjectName, QStringLiteral("Наименование объекта"));
    check(AReport.ObjectNameRod, QStringLiteral("Наименование объекта в родительном падеже"));
    if (AReport.IsPromRisks()) {
        check(AReport.TargetRtf, QStringLiteral("Цель расчета"));
        check(AReport.TasksRtf, QStringLiteral("Задачи расчета"));
    } else {
        check(AReport.DegreeResistance, QStringLiteral("Степень огнестойкости здания"));
        check(AReport.SOUE, QStringLiteral("Тип системы оповещения и управления эвакуацией людей"));
    }
    TScenarioList &list = AReport.ScenarioList();
    for (int i = 0; i < list.Count(); ++i) {
        const TScenario *s = list.GetItem(i);
        const QString of = QStringLiteral(" (сценарий \"") + s->Name() + QStringLiteral("\")");
        if (ScenarioFireSitePlace(s).isEmpty())
            result << QStringLiteral("Место возникновения пожара") + of;
        check(ScenarioCalcAreaText(s), QStringLiteral("Расчетная площадь пожара") + of);
    }
    return result;
}

QString TGeneralReportBuilder::TemplateName(bool AIndustrial, int AVersion)
{
    const QString base =
        AIndustrial ? QStringLiteral("PromReportTemplate") : QStringLiteral("ReportTemplate");
    if (AVersion == 1)
        return base + QStringLiteral(".docx");
    return base + ReportVersionSuffix(AVersion) + QStringLiteral(".docx");
}

QString TGeneralReportBuilder::TitleTemplateName(int AVersion)
{
    if (AVersion == 1)
        return QStringLiteral("Title.docx");
    return QStringLiteral("Title") + ReportVersionSuffix(AVersion) + QStringLiteral(".docx");
}

QString TGeneralReportBuilder::GetTemplateName() const
{
    return TemplateName(IsIndustrial(), FReport->VersionReport());
}

QString TGeneralReportBuilder::GetTitleTemplateName() const
{
    return TitleTemplateName(FReport->VersionReport());
}

QString TGeneralReportBuilder::FindTemplate(const QString &AName)
{
    if (AName.isEmpty() || AName.contains(u'/') || AName.contains(u'\\'))
        return {};
    const QString folder = TemplateFolder.isEmpty()
                               ? QCoreApplication::applicationDirPath() + QStringLiteral("/templates")
                               : TemplateFolder;
    const QString own = WithDelimiter(folder) + AName;
    if (QFileInfo(own).isFile())
        return own;
    if (BuiltInTemplateFolder.isEmpty())
        return {};
    const QString builtIn = WithDelimiter(BuiltInTemplateFolder) + AName;
    if (!QFileInfo::exists(builtIn))
        return {};
    // The document engine reads files only: the compiled-in template goes into the run's folder.
    if (!FRunDir) {
        errno = 0;
        FRunDir = std::make_unique<QTemporaryDir>(WithDelimiter(GetPrivateTempPath()) +
                                                  QStringLiteral("tmp_Report_XXXXXX"));
        if (!FRunDir->isValid()) {
            const QString reason = FileWriteErrorText(errno != 0 ? errno : EACCES, GetPrivateTempPath());
            throw EQvFileError(
                InFolderFailureText(
                    QStringLiteral("Не удалось создать временную папку отчета в папке программы"),
                    GetPrivateTempPath(), reason),
                reason);
        }
    }
    const QString copy = FRunDir->filePath(AName);
    if (QFileInfo(copy).isFile())
        return copy;
    if (!QFile::copy(builtIn, copy))
        throw EQvError(QStringLiteral("Не удалось скопировать шаблон отчета \"%1\"").arg(AName));
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

bool TGeneralReportBuilder::DoProgress(int AProgress, const QString &AStateStr)
{
    int value = AProgress;
    if (value == 100)
        value = 99;
    else if (value > 100)
        value = 100;
    // After an error the run is over for whoever listens.
    if (FErrorSent)
        return false;
    if (value == -1)
        FErrorSent = true;
    if (FControl) {
        TProgressData data;
        data.Iteration = value;
        data.IterAll = 100;
        data.Text = AStateStr;
        data.Status = value == -1 ? xqcsError : value == 100 ? xqcsFinished : xqcsInProgress;
        FControl->ReportProgress(data);
    }
    if (OnProgress)
        OnProgress(this, value, AStateStr);
    // Read after the watcher, so a stop asked while it looked at this report holds at once.
    return !(FControl && FControl->StopRequested());
}

void TGeneralReportBuilder::OnGuiThread(const std::function<void()> &AFunction)
{
    if (FControl && FControl->RunOnGui(AFunction))
        return;
    // A generation without a run of its own works on the GUI thread; a run going away drops it.
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        AFunction();
}

void TGeneralReportBuilder::ShowMessage(const QString &AText)
{
    // The call holds its own copies: a run dropped while the GUI thread shows it lets the worker go.
    OnGuiThread([AText] { UserPrompts().Message(nullptr, TPromptIcon::Information, QString(), AText); });
}

void TGeneralReportBuilder::PrepareFigures()
{
    FFiguresError.clear();
    try {
        if (IsIndustrial())
            FReport->CalcPromRisk();
        else
            FReport->CalcRiskSocial();
        std::set<TFireModel *> networks;
        TFMScenario *project = GetScenarioModel();
        for (TScenario *s : FReport->ScenarioList()) {
            TFireModel *model = s->FireModel();
            if (model != nullptr && !model->HollantNil() && networks.insert(model).second)
                FReport->CalcYvModel(model);
            // The stored runs the report reads on its worker are unpacked from the package here.
            if (model != nullptr && project != nullptr && !s->XqResultInfo.IsEmpty())
                if (const QString refused = project->FetchResultFile(project->GetXqResultFileName(model));
                    !refused.isEmpty())
                    throw EQvError(refused);
        }
    } catch (const std::exception &e) {
        FFiguresError = ReportErrorText(e);
    }
}

void TGeneralReportBuilder::ThrowFiguresError() const
{
    if (!FFiguresError.isEmpty())
        throw EQvError(FFiguresError);
}

void TGeneralReportBuilder::Generate()
{
    TRunControl own;
    Generate(own);
}

void TGeneralReportBuilder::Generate(TRunControl &AControl)
{
    TRunControl *outer = std::exchange(FControl, &AControl);
    try {
        RunGeneration();
    } catch (...) {
        FControl = outer;
        FFiguresError.clear();
        throw;
    }
    FControl = outer;
    FFiguresError.clear();
}

void TGeneralReportBuilder::RunGeneration()
{
    QV_ASSERT(GetScenarioModel(), "TGeneralReportBuilder: no project model");
    FErrorSent = false;
    FPageHeaderSet = false;
    FProgressLevel->Clear();
    FProgressLevel->BeginItem(5, -1);
    if (!DoProgress(FProgressLevel->Current(), QStringLiteral("Инициализация..."))) {
        DoProgress(999, QString());
        return;
    }
    try {
        const QString path = FindTemplate(GetTemplateName());
        if (path.isEmpty()) {
            ShowMessage(QStringLiteral("Не найден шаблон отчета. Построение отчета прервано."));
            DoProgress(999, QString());
        } else {
            FWord = TWordReport::CreateByTemplate(path, false);
            if (!FWord->IsSupported()) {
                ShowMessage(FWord->ErrorText());
                DoProgress(999, QString());
            } else {
                FillDocument();
            }
        }
    } catch (const std::exception &e) {
        DoProgress(-1, ReportErrorText(e));
    } catch (...) {
        DoProgress(-1, QStringLiteral("Неизвестная ошибка при построении отчета"));
    }
    FWord.reset();
    FRunDir.reset();
}

void TGeneralReportBuilder::FillDocument()
{
    TProgressLevel &level = *FProgressLevel;
    try {
        level.EndItem();
        level.BeginItem(3, -1);
        if (DoProgress(level.Current(), QStringLiteral("Формирование титульного листа")) && InsertTitle())
            InsertSignatories();
        level.EndItem();
        level.BeginItem(90, -1);
        if (IsIndustrial())
            FillIndustrialReport();
        else
            FillPublicBuildingReport();
        level.EndItem();
        level.BeginItem(2, -1);
        if (DoProgress(level.Current(), QStringLiteral("Завершение построения отчета"))) {
            TFireModel *base = GetScenarioModel()->BaseModel();
            if (!base || base->HollantNil())
                FWord->DeleteBlock(QStringLiteral("UsedYV"));
            else
                FWord->KeepBlock(QStringLiteral("UsedYV"));
            if (!base || base->IsmModelNil())
                FWord->DeleteBlock(QStringLiteral("UsedISM"));
            else
                FWord->KeepBlock(QStringLiteral("UsedISM"));
            FWord->UpdateTableOfContents();
            FWord->MoveToStart();
            InsertPageHeader();
        }
        level.EndItem();
    } catch (const std::exception &e) {
        // A report that failed on the way is no report: nothing of it is written or opened.
        DoProgress(-1, ReportErrorText(e));
        return;
    }
    // A stopped generation leaves the steps after the stop undone: the part made is no report.
    if (FControl && FControl->StopRequested()) {
        DoProgress(999, QString());
        return;
    }
    // The end is reported only once the document is written, so a failed save is never a success.
    OpenReport();
    DoProgress(999, QString());
}

QStringList TGeneralReportBuilder::TemplateMarksLeft(const QString &AText)
{
    static const QRegularExpression mark(QStringLiteral("\\{(?:Var|If)_[^}\\r\\a]{0,80}\\}?"));
    QStringList marks;
    for (const auto &m : mark.globalMatch(AText))
        if (!marks.contains(m.captured(0)))
            marks << m.captured(0);
    return marks;
}

namespace {

// Room after the report's name for the number of a name already taken, " (9999)", and ".docx".
constexpr int ReportNameReserve = 7 + 5;
// Room around the report's name for what its hidden temporary file adds: "." before it, "." with
// up to seven characters of a random number and ".docx" after, and the ".XXXXXX" of the archive
// writer's own temporary file.
constexpr int ReportPartReserve = 1 + 1 + 7 + 5 + 7;

QString ReportSaveFailureText(const QString &AFileName, const QString &AReason)
{
    return QStringLiteral("Не удалось сохранить отчет в файл \"%1\": %2")
        .arg(QDir::toNativeSeparators(AFileName), AReason);
}

} // namespace

QString TGeneralReportBuilder::DefaultReportFileName() const
{
    const QString saved = GetScenarioModel()->SavedFileName();
    const QString folder = saved.isEmpty() ? WithDelimiter(GetPrivateTempPath())
                                           : WithDelimiter(QFileInfo(saved).absolutePath());
    const QString base = saved.isEmpty() ? QStringLiteral("Отчет") : QFileInfo(saved).completeBaseName();
    // The project's name as long as a file name may be (a project's name may take it all).
    const QString stem = FitFileName(base + QStringLiteral(" - отчет"), ReportNameReserve);
    // A report the user kept (and perhaps edited) is never written over.
    QString name = folder + stem + QStringLiteral(".docx");
    for (int i = 2; QFileInfo::exists(name); ++i)
        name = folder + stem + QStringLiteral(" (%1).docx").arg(i);
    return name;
}

void TGeneralReportBuilder::OpenReport()
{
    // A template field left in the document means a step did not run: the document is not whole.
    const QStringList marks = TemplateMarksLeft(FWord->StoryText());
    if (!marks.isEmpty())
        throw EQvError(QStringLiteral("В отчете остались незаполненные поля шаблона: %1. Отчет не сохранен.")
                           .arg(marks.join(QStringLiteral(", "))));
    const QString name = ReportFileName.isEmpty() ? DefaultReportFileName() : ReportFileName;
    // Written where an open of the name reads, so that links stay links (as every save does).
    QString file;
    if (const QString refused = ResolveSaveFile(name, file); !refused.isEmpty())
        throw EQvFileError(ReportSaveFailureText(name, refused), refused);
    const QFileInfo target(file);
    errno = 0;
    if (!QDir().mkpath(target.absolutePath())) {
        // A file in the way of a folder answers "exists".
        const int code = errno == EEXIST ? ENOTDIR : errno;
        const QString reason = code != 0 ? FileWriteErrorText(code, target.absolutePath())
                                         : QStringLiteral("не удалось создать папку %1")
                                               .arg(QDir::toNativeSeparators(target.absolutePath()));
        throw EQvFileError(ReportSaveFailureText(name, reason), reason);
    }
    // The document is made under a name nothing has beside the report and takes the report's name
    // only when it is complete: a failure on the way leaves no file that looks like the report. The
    // document makes the file itself, so it gets the permissions any new file there gets.
    const QString partBase = FitFileName(target.completeBaseName(), ReportPartReserve);
    QString part;
    do
        part = target.absolutePath() + QStringLiteral("/.") + partBase + u'.' +
               QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".docx");
    while (QFileInfo::exists(part) || QFileInfo(part).isSymLink());
    TScopeExit dropPart([&part] {
        if (!part.isEmpty())
            QFile::remove(part);
    });
    // The user hears of the report's own file, never of the hidden one it is made in, and of the
    // system's reason (a full disk, a folder without permission).
    try {
        FWord->SaveAs(part);
        if (FPageHeaderSet)
            ReportSetPackageHeaderText(part, FPageHeader);
        if (WithContentsPages && DoProgress(99, QStringLiteral("Нумерация страниц содержания")))
            PaginateContents(part);
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(file).toStdString(),
                                error);
        if (error) {
            const QString reason = FileWriteErrorText(error.value(), target.absolutePath());
            throw EQvFileError(ReportSaveFailureText(name, reason), reason);
        }
    } catch (const EQvFileError &e) {
        throw EQvFileError(ReportSaveFailureText(name, e.Reason()), e.Reason());
    } catch (const EQvError &e) {
        QString text = e.message();
        text.replace(QDir::toNativeSeparators(part), QDir::toNativeSeparators(name));
        throw EQvError(text);
    }
    part.clear();
    // The desktop and the message that tells where the file is kept are the GUI thread's business.
    OnGuiThread([this, name] {
        if (OnOpenReport)
            OnOpenReport(name);
        else
            OpenReportFile(name);
    });
}

bool TGeneralReportBuilder::InsertTitle()
{
    QString title = FindTemplate(GetTitleTemplateName());
    if (title.isEmpty())
        title = FindTemplate(QStringLiteral("TitleSample.docx"));
    if (title.isEmpty()) {
        FWord->ReplaceText(QStringLiteral("{Var_Title}"), QString());
        return false;
    }
    FWord->ReplaceFile(QStringLiteral("{Var_Title}"), title);
    return true;
}

void TGeneralReportBuilder::InsertSignatories()
{
    const TTitleReportInfo &info = FReport->TitleInfo;
    auto person = [this](const QString &ARole, const TResponsibleInfo &APerson) {
        FWord->ReplaceText(QStringLiteral("{Var_%1Organization}").arg(ARole), APerson.Organization);
        FWord->ReplaceText(QStringLiteral("{Var_%1Post}").arg(ARole), APerson.Post);
        FWord->ReplaceText(QStringLiteral("{Var_%1Name}").arg(ARole), ReportNameOrUnderscores(APerson.Name));
    };
    person(QStringLiteral("Confirm"), info.ConfirmInfo);
    person(QStringLiteral("Agree"), info.AgreeInfo);
    int slot = 1;
    for (const TResponsibleInfo &calc : info.CalcInfo) {
        if (calc.IsEmpty())
            continue;
        FWord->KeepBlock(QStringLiteral("Calc%1NotEmpty").arg(slot));
        FWord->ReplaceText(QStringLiteral("{Var_Calc%1Post}").arg(slot), calc.Post);
        FWord->ReplaceText(QStringLiteral("{Var_Calc%1Name}").arg(slot), ReportNameOrUnderscores(calc.Name));
        ++slot;
    }
    for (; slot <= 3; ++slot) {
        FWord->DeleteBlock(QStringLiteral("Calc%1NotEmpty").arg(slot));
        FWord->ReplaceText(QStringLiteral("{Var_Calc%1Post}").arg(slot), QString());
        FWord->ReplaceText(QStringLiteral("{Var_Calc%1Name}").arg(slot), ReportUnderscoreName);
    }
}

void TGeneralReportBuilder::InsertPageHeader()
{
    // The document engine edits the main story only: the header is written into the saved package.
    FPageHeader = FReport->HeaderColontitul;
    FPageHeaderSet = true;
}

namespace {

// A missing part reads as empty.
QByteArray ReportZipRead(const TZipArchive &AZip, const QString &APart)
{
    return AZip.Contains(APart) ? AZip.Read(APart) : QByteArray();
}

// The part holding the first section's primary header, empty when the section has none.
QString ReportFirstHeaderPart(const QByteArray &ADocument, const QByteArray &ARels)
{
    pugi::xml_document doc, rels;
    if (!doc.load_buffer(ADocument.constData(), size_t(ADocument.size())) ||
        !rels.load_buffer(ARels.constData(), size_t(ARels.size())))
        return {};
    const pugi::xml_node sect = doc.select_node("//w:sectPr").node();
    QString id;
    for (pugi::xml_node ref : sect.children("w:headerReference"))
        if (QString::fromUtf8(ref.attribute("w:type").as_string("default")) == QStringLiteral("default"))
            id = QString::fromUtf8(ref.attribute("r:id").value());
    if (id.isEmpty())
        return {};
    for (pugi::xml_node rel : rels.document_element().children("Relationship")) {
        if (QString::fromUtf8(rel.attribute("Id").value()) != id)
            continue;
        const QString target = QString::fromUtf8(rel.attribute("Target").value());
        if (target.startsWith(u'/'))
            return target.mid(1);
        return QDir::cleanPath(QStringLiteral("word/") + target);
    }
    return {};
}

// The header's content becomes the text, one paragraph per line, in the format of its first
// paragraph and run.
QByteArray ReportHeaderWithText(const QByteArray &AHeader, const QString &AText)
{
    pugi::xml_document hdr;
    if (!hdr.load_buffer(AHeader.constData(), size_t(AHeader.size())))
        return {};
    pugi::xml_node root = hdr.document_element();
    pugi::xml_document keep;
    const pugi::xml_node firstPara = root.child("w:p");
    const pugi::xml_node pPr = keep.append_copy(firstPara.child("w:pPr"));
    const pugi::xml_node rPr = keep.append_copy(firstPara.select_node(".//w:r/w:rPr").node());
    while (pugi::xml_node child = root.first_child())
        root.remove_child(child);
    QString text = AText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (const QString &line : text.split(u'\n')) {
        pugi::xml_node p = root.append_child("w:p");
        if (pPr)
            p.append_copy(pPr);
        pugi::xml_node r = p.append_child("w:r");
        if (rPr)
            r.append_copy(rPr);
        pugi::xml_node t = r.append_child("w:t");
        t.append_attribute("xml:space") = "preserve";
        t.text().set(line.toUtf8().constData());
    }
    std::ostringstream out;
    hdr.save(out, "", pugi::format_raw);
    return QByteArray::fromStdString(out.str());
}

// A package without a header for its first section is left as it is.
void ReportSetPackageHeaderText(const QString &AFileName, const QString &AText)
{
    try {
        TZipArchive zip(AFileName, TZipArchive::TMode::Update);
        const QString part =
            ReportFirstHeaderPart(ReportZipRead(zip, QStringLiteral("word/document.xml")),
                                  ReportZipRead(zip, QStringLiteral("word/_rels/document.xml.rels")));
        const QByteArray header =
            part.isEmpty() ? QByteArray() : ReportHeaderWithText(ReportZipRead(zip, part), AText);
        if (header.isEmpty())
            return;
        zip.Write(part, header);
        zip.Commit();
    } catch (const EQvError &e) {
        throw EQvError(
            QStringLiteral("Не удалось записать колонтитул отчета \"%1\": %2").arg(AFileName, e.message()));
    }
}

} // namespace

int TGeneralReportBuilder::PaginateContents(const QString &AFileName) const
{
    return PaginateContentsWithLibreOffice(LibreOfficeProgram.isEmpty() ? FindLibreOffice()
                                                                        : LibreOfficeProgram,
                                           AFileName, ContentsPassSeconds);
}

void TGeneralReportBuilder::InsertTotalRiskTable()
{
    const int n = FReport->ScenarioList().Count();
    if (FReport->RisksDisplayMode != rdPivot || n == 0) {
        FWord->DeleteBlock(QStringLiteral("ShowTotalRiskTab"));
        return;
    }
    FWord->KeepBlock(QStringLiteral("ShowTotalRiskTab"));
    if (!FWord->Locate(QStringLiteral("{TOTALRISKTAB_"), true))
        return;
    TWordTable table = FWord->SelectionTable();
    if (!table)
        return;
    const int c0 = FWord->SelectionColumn();
    const TWordVAlign va = FWord->SelectionCellsVerticalAlignment();
    constexpr int PieceWidth = 5;
    int pieces = n / PieceWidth;
    int last = n % PieceWidth; // scenarios in the last piece
    if (last > 0)
        ++pieces;
    else
        last = PieceWidth;
    for (int i = 1; i < last; ++i)
        table.AddColumn(va);
    if (pieces > 1) {
        table.CopyAfter(); // the short piece, last in the document
        for (int i = last; i < PieceWidth; ++i)
            table.AddColumn(va);
        for (int i = 2; i < pieces; ++i)
            table.CopyAfter();
    }
    int offset = 0;
    for (int e = 1; e <= pieces; ++e) {
        const int width = e == pieces ? last : PieceWidth;
        const int cl = c0 + width - 1;
        for (int r = 1; r <= table.Rows(); ++r) {
            if (table.CellsInRow(r) < c0) // a row merged across the parameter column
                continue;
            TTempParamRep param(FReport, TWordCell{FWord.get(), table, r, c0});
            param.SetValue(offset);
            if (param.IsArray()) {
                for (int i = c0 + 1; i <= cl; ++i)
                    param.SetValue(TWordCell{FWord.get(), table, r, i}, offset + (i - c0));
            } else if (cl > c0) {
                table.Merge(r, c0, r, cl);
            }
        }
        offset += PieceWidth;
        if (e < pieces) {
            table = table.Next();
            if (!table)
                throw EQvError(QStringLiteral("Таблица рисков по сценариям не найдена"));
            table.InsertPageBreakBefore();
        }
    }
}

// The bodies of both methods are filled in by their own units; a report without them is the
// template with its title and closing blocks.
// ---- TGeneralReportRun ----------------------------------------------------------------------------

TGeneralReportRun::TGeneralReportRun(TGeneralReportBuilder &ABuilder, QObject *AParent)
    : QObject(AParent), FBuilder(ABuilder)
{
}

TGeneralReportRun::~TGeneralReportRun()
{
    // Stops the worker and waits for it; a message call it waits on is let go without showing.
    FRun.reset();
}

bool TGeneralReportRun::IsRunning() const
{
    return FRun && FRun->IsRunning();
}

void TGeneralReportRun::Stop()
{
    if (FRun)
        FRun->Stop();
}

bool TGeneralReportRun::StopRequested() const
{
    return FRun && FRun->StopRequested();
}

int TGeneralReportRun::Progress() const
{
    return FRun ? FRun->Progress().Iteration : 0;
}

QString TGeneralReportRun::StateText() const
{
    return FRun ? FRun->Progress().Text : QString();
}

bool TGeneralReportRun::Start()
{
    if (IsRunning())
        return false;
    // The last run may still be emitting its end: it goes once the GUI thread is back in its loop.
    if (FRun)
        FRun.release()->deleteLater();
    FRun = std::make_unique<TBackgroundRun>();
    FRun->setParent(this); // a run given to deleteLater still goes with this object
    connect(FRun.get(), &TBackgroundRun::ProgressChanged, this, &TGeneralReportRun::ProgressChanged);
    connect(FRun.get(), &TBackgroundRun::Finished, this, &TGeneralReportRun::RunEnded);
    FBuilder.PrepareFigures();
    TGeneralReportBuilder *builder = &FBuilder;
    FRun->Start([builder](TRunControl &AControl) {
        builder->Generate(AControl);
        const TProgressData last = AControl.Progress();
        if (last.Status == xqcsError)
            throw EQvError(last.Text);
    });
    return true;
}

void TGeneralReportRun::RunEnded(bool ASuccess, const QString &AError)
{
    if (ASuccess)
        emit Finished(100, QString());
    else
        emit Finished(-1, AError);
}
