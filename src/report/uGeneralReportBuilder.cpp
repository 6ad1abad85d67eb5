#include "report/uGeneralReportBuilder.h"

#include "base/FileUtils.h"
#include "base/FloatUtils.h"
#include "base/ZipArchive.h"
#include "base/u_BackgroundRun.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/u_ReportOpener.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "report/WordRtf.h"
#include "risk/uScenario.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <pugixml.hpp>
#include <sstream>

#include <algorithm>
#include <climits>
#include <utility>

// ---- TTempParamRep --------------------------------------------------------------------------------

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
    const TResultItem *m = s->CalcPointList().FindMinItem();
    if (AName == QStringLiteral("TOTALRISKTAB_NS"))
        AText = QString::number(AInd + 1);
    else if (AName == QStringLiteral("TOTALRISKTAB_QP"))
        AValue = z.FQp;
    else if (AName == QStringLiteral("TOTALRISKTAB_RPR"))
        AValue = z.FRpr;
    else if (AName == QStringLiteral("TOTALRISKTAB_RE"))
        AValue = z.FRe;
    else if (AName == QStringLiteral("TOTALRISKTAB_RTN"))
        AText = m ? m->CalcPointName() : QString();
    else if (AName == QStringLiteral("TOTALRISKTAB_TBL"))
        AValue = m ? m->BlockTimeMin() : 0;
    else if (AName == QStringLiteral("TOTALRISKTAB_TN"))
        AValue = m ? m->NeedTimeMin() : 0;
    else if (AName == QStringLiteral("TOTALRISKTAB_TNE"))
        AValue = m ? m->StartEvacTimeMin() : 0;
    else if (AName == QStringLiteral("TOTALRISKTAB_TP"))
        AValue = m ? m->EvacTimeMin() : 0;
    else if (AName == QStringLiteral("TOTALRISKTAB_TSK"))
        AValue = z.FTsk;
    else if (AName == QStringLiteral("TOTALRISKTAB_RPZ"))
        AValue = z.FRpz;
    else if (AName == QStringLiteral("TOTALRISKTAB_RPDZ"))
        AValue = z.FRpdz;
    else if (AName == QStringLiteral("TOTALRISKTAB_RSOUE"))
        AValue = z.FRsoue;
    else if (AName == QStringLiteral("TOTALRISKTAB_ROBN"))
        AValue = z.FRobn;
    else if (AName == QStringLiteral("TOTALRISKTAB_RAP"))
        AValue = z.FRap;
    else if (AName == QStringLiteral("TOTALRISKTAB_QVS"))
        AValue = z.FQv;
    else if (AName == QStringLiteral("TOTALRISKTAB_QV"))
        AValue = list.FindMaxRiskValue();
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
    if (const auto *qv = dynamic_cast<const EQvError *>(&AError))
        return qv->message();
    return QString::fromLocal8Bit(AError.what());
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
        FRunDir = std::make_unique<QTemporaryDir>(WithDelimiter(GetPrivateTempPath()) +
                                                  QStringLiteral("tmp_Report_XXXXXX"));
        if (!FRunDir->isValid())
            throw EQvError(
                QStringLiteral("Не удалось создать временную папку отчета: %1").arg(FRunDir->errorString()));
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

void TGeneralReportBuilder::ShowMessage(const QString &AText)
{
    FReport->ShowMessage(QString(), AText, TRiskMessageIcon::Warning);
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
        throw;
    }
    FControl = outer;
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
        // The user still gets the document as far as it got.
        DoProgress(-1, ReportErrorText(e));
        OpenReport();
        return;
    }
    // The end is reported only once the document is written, so a failed save is never a success.
    OpenReport();
    DoProgress(999, QString());
}

QString TGeneralReportBuilder::DefaultReportFileName() const
{
    const QString saved = GetScenarioModel()->SavedFileName();
    const QString folder = saved.isEmpty() ? WithDelimiter(GetPrivateTempPath())
                                           : WithDelimiter(QFileInfo(saved).absolutePath());
    const QString base = saved.isEmpty() ? QStringLiteral("Отчет") : QFileInfo(saved).completeBaseName();
    // A report the user kept (and perhaps edited) is never written over.
    QString name = folder + base + QStringLiteral(" - отчет.docx");
    for (int i = 2; QFileInfo::exists(name); ++i)
        name = folder + base + QStringLiteral(" - отчет (%1).docx").arg(i);
    return name;
}

void TGeneralReportBuilder::OpenReport()
{
    const QString name = ReportFileName.isEmpty() ? DefaultReportFileName() : ReportFileName;
    QDir().mkpath(QFileInfo(name).absolutePath());
    FWord->SaveAs(name);
    if (FPageHeaderSet)
        ReportSetPackageHeaderText(name, FPageHeader);
    if (WithContentsPages && DoProgress(99, QStringLiteral("Нумерация страниц содержания")))
        PaginateContents(name);
    if (OnOpenReport)
        OnOpenReport(name);
    else
        OpenReportFile(name);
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

// ---- page numbers of the contents -------------------------------------------------------------------

// The Basic module LibreOffice runs over the report: it lays the document out, updates its
// contents index and writes the index's lines ("heading<tab>page") into a file.
const char *const ReportContentsMacro = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="QvContents" script:language="StarBasic">
Sub Pages(ADoc As String, AOut As String)
  Dim args(0) As New com.sun.star.beans.PropertyValue
  args(0).Name = "Hidden"
  args(0).Value = True
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(ADoc), "_blank", 0, args())
  idx = doc.getDocumentIndexes()
  s = ""
  If idx.getCount() &gt; 0 Then
    idx.getByIndex(0).update()
    s = idx.getByIndex(0).getAnchor().getString()
  End If
  n = FreeFile
  Open AOut For Output As #n
  Print #n, s
  Close #n
  doc.close(True)
End Sub
</script:module>
)";

const char *const ReportContentsLibrary = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE library:library PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "library.dtd">
<library:library xmlns:library="http://openoffice.org/2000/library" library:name="Standard" library:readonly="false" library:passwordprotected="false">
%1 <library:element library:name="QvContents"/>
</library:library>
)";

// The settings of a new private profile: the last version LibreOffice ran as, one no release reaches.
const char *const ReportProfileRegistry = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>99.9</value></prop></item>
</oor:items>
)";

// Runs LibreOffice headless with the private profile until it ends or the deadline passes (then
// it is killed); true when it ended by itself with exit code 0.
bool ReportRunLibreOffice(const QString &AProgram, const QString &AProfile, const QStringList &AArguments,
                          const QDeadlineTimer &ADeadline)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(
        AProgram,
        QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(AProfile).toString(),
                    QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo")} +
            AArguments);
    if (!process.waitForStarted(int(std::clamp<qint64>(ADeadline.remainingTime(), 0, 30000))))
        return false;
    if (!process.waitForFinished(int(std::clamp<qint64>(ADeadline.remainingTime(), 0, INT_MAX)))) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// LibreOffice's own contents of the document after its layout: the lines "heading<tab>page" of the
// first index, empty when LibreOffice is missing, fails or runs out of time.
QStringList ReportLibreOfficeContents(const QString &AProgram, const QString &AFileName, int ASeconds)
{
    if (AProgram.isEmpty() || !QFileInfo(AProgram).isExecutable())
        return {};
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QDeadlineTimer deadline(qint64(ASeconds) * 1000);
    const QString profile = dir.filePath(QStringLiteral("profile"));
    // A profile that has never recorded LibreOffice's version makes it run its graphics self-tests
    // at every start (seconds of processor time each); the new profile records one no release
    // reaches.
    if (!QDir().mkpath(profile + QStringLiteral("/user")))
        return {};
    QFile registry(profile + QStringLiteral("/user/registrymodifications.xcu"));
    if (!registry.open(QIODevice::WriteOnly))
        return {};
    registry.write(ReportProfileRegistry);
    registry.close();
    // The first start makes the rest of the profile; the module is added to its library afterwards.
    if (!ReportRunLibreOffice(AProgram, profile, {QStringLiteral("--terminate_after_init")}, deadline))
        return {};
    const QString library = profile + QStringLiteral("/user/basic/Standard/");
    const bool hasModule1 = QFileInfo::exists(library + QStringLiteral("Module1.xba"));
    QFile module(library + QStringLiteral("QvContents.xba"));
    QFile index(library + QStringLiteral("script.xlb"));
    if (!module.open(QIODevice::WriteOnly) || !index.open(QIODevice::WriteOnly))
        return {};
    module.write(ReportContentsMacro);
    index.write(
        QString::fromLatin1(ReportContentsLibrary)
            .arg(hasModule1 ? QStringLiteral(" <library:element library:name=\"Module1\"/>\n") : QString())
            .toUtf8());
    module.close();
    index.close();
    // A copy, so that LibreOffice's lock file never lands beside the user's report.
    const QString copy = dir.filePath(QStringLiteral("report.docx"));
    const QString out = dir.filePath(QStringLiteral("contents.txt"));
    if (!QFile::copy(AFileName, copy))
        return {};
    const QString call = QStringLiteral("macro:///Standard.QvContents.Pages(\"%1\",\"%2\")").arg(copy, out);
    if (!ReportRunLibreOffice(AProgram, profile, {call}, deadline))
        return {};
    QFile text(out);
    if (!text.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QString &line :
         QString::fromUtf8(text.readAll()).split(QRegularExpression(QStringLiteral("[\r\n]+"))))
        if (line.contains(u'\t'))
            lines << line;
    return lines;
}

// The text of a contents entry: the text runs before the tab that leads to its page reference (the
// run holding the reference's instruction), back to the start of the paragraph or to the field mark
// of the contents themselves that opens the first entry.
QString ReportContentsEntryText(pugi::xml_node AInstrRun)
{
    pugi::xml_node begin = AInstrRun.previous_sibling("w:r");
    QString text;
    for (pugi::xml_node r = begin ? begin.previous_sibling("w:r") : begin; r; r = r.previous_sibling("w:r")) {
        if (r.child("w:fldChar"))
            break;
        text.prepend(QString::fromUtf8(r.child("w:t").text().get()));
    }
    return text.simplified();
}

// The contents' page references (to the bookmarks "_TocQv<n>" the contents were filled with) show
// the pages of the lines whose heading they name, taken in order; the number of references filled.
// The report changes only when it was written whole with them.
int ReportSetContentsPages(const QString &AFileName, const QStringList &ALines)
{
    QString reason;
    const std::unique_ptr<TZipArchive> zip =
        TZipArchive::TryOpen(AFileName, TZipArchive::TMode::Update, reason);
    if (!zip)
        return 0;
    QByteArray xml;
    try {
        xml = ReportZipRead(*zip, QStringLiteral("word/document.xml"));
    } catch (const EQvError &) {
        return 0;
    }
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default | pugi::parse_ws_pcdata))
        return 0;
    static const QRegularExpression ref(QStringLiteral("^\\s*PAGEREF\\s+_TocQv\\d+"));
    int filled = 0;
    int next = 0; // the first line not used yet
    for (pugi::xpath_node x : doc.select_nodes("//w:instrText")) {
        if (!ref.match(QString::fromUtf8(x.node().text().get())).hasMatch())
            continue;
        pugi::xml_node run = x.node().parent();
        const QString entry = ReportContentsEntryText(run);
        int found = -1;
        for (int i = next; i < ALines.size() && found < 0; ++i)
            if (ALines[i].section(u'\t', 0, -2).simplified() == entry)
                found = i;
        if (found < 0)
            continue;
        next = found + 1;
        const QString page = ALines[found].section(u'\t', -1).trimmed();
        pugi::xml_node separate = run.next_sibling("w:r");
        if (!separate ||
            QByteArray(separate.child("w:fldChar").attribute("w:fldCharType").value()) != "separate" ||
            page.isEmpty())
            continue;
        while (pugi::xml_node old = separate.next_sibling("w:r")) {
            if (old.child("w:fldChar"))
                break;
            old.parent().remove_child(old);
        }
        pugi::xml_node t = separate.parent().insert_child_after("w:r", separate).append_child("w:t");
        t.text().set(page.toUtf8().constData());
        ++filled;
    }
    if (filled == 0)
        return 0;
    std::ostringstream stream;
    doc.save(stream, "", pugi::format_raw);
    try {
        zip->Write(QStringLiteral("word/document.xml"), QByteArray::fromStdString(stream.str()));
        zip->Commit();
    } catch (const EQvError &) {
        return 0;
    }
    return filled;
}

} // namespace

int TGeneralReportBuilder::PaginateContents(const QString &AFileName) const
{
    QString program = LibreOfficeProgram;
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (program.isEmpty() &&
            QFileInfo(QStringLiteral("/usr/lib/libreoffice/program/soffice")).isExecutable())
            program = QStringLiteral("/usr/lib/libreoffice/program/soffice");
    }
    const QStringList lines = ReportLibreOfficeContents(program, AFileName, ContentsPassSeconds);
    if (lines.isEmpty())
        return 0;
    return ReportSetContentsPages(AFileName, lines);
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
    if (!IsRunning())
        return;
    // Stops the worker and waits for it; a message call it waits on is let go without showing.
    FRun.reset();
    RestoreHooks();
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
    FSavedMessage = FBuilder.Report()->OnMessage;
    FSavedOpenReport = FBuilder.OnOpenReport;
    TGeneralReportBuilder *builder = &FBuilder;
    FRun->Start([builder, message = FSavedMessage, open = FSavedOpenReport](TRunControl &AControl) {
        // The hooks the worker reaches the user by; put back on the GUI thread once it has ended.
        builder->Report()->OnMessage = [&AControl, message](const QString &ACaption, const QString &AText,
                                                            TRiskMessageIcon AIcon) {
            AControl.RunOnGui([&] {
                if (message)
                    message(ACaption, AText, AIcon);
            });
        };
        // The desktop and the message that tells where the file is kept are widgets' business.
        builder->OnOpenReport = [&AControl, open](const QString &AFileName) {
            AControl.RunOnGui([&] {
                if (open)
                    open(AFileName);
                else
                    OpenReportFile(AFileName);
            });
        };
        builder->Generate(AControl);
        const TProgressData last = AControl.Progress();
        if (last.Status == xqcsError)
            throw EQvError(last.Text);
    });
    return true;
}

void TGeneralReportRun::RestoreHooks()
{
    FBuilder.Report()->OnMessage = FSavedMessage;
    FBuilder.OnOpenReport = FSavedOpenReport;
}

void TGeneralReportRun::RunEnded(bool ASuccess, const QString &AError)
{
    RestoreHooks();
    if (ASuccess)
        emit Finished(100, QString());
    else
        emit Finished(-1, AError);
}
