/*
 * Checks report templates against a built-in table of the placeholders, blocks and texts each one
 * needs. A path given alone is reduced to its file name, which selects the contract; the full
 * check then opens the document, takes its text once and runs each kind of search over it.
 * Findings gather in one result object, which a separate step turns into Russian lines for the
 * user. The table is built on first use and stays constant afterwards, so references and pointers
 * into it can be kept. Apart from it, only compiled search patterns are shared between calls.
 */
#include "report/uTemplateContract.h"

#include "report/WordRtf.h"

#include "base/ZipArchive.h"
#include "base/u_Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <memory>

namespace {

QStringList ContractJoin(std::initializer_list<QStringList> AParts)
{
    QStringList all;
    for (const QStringList &p : AParts)
        all += p;
    return all;
}

// Names are written as one space-separated literal. Adjacent source lines of a literal are joined
// by the compiler with nothing between them, so each line but the last must end in a space: "Year"
// followed directly by "MaxPersonCount" would become the single name "YearMaxPersonCount". Extra
// spaces do no harm, since empty parts are dropped.
QStringList ContractSplit(const char *ANames)
{
    return QString::fromLatin1(ANames).split(u' ', Qt::SkipEmptyParts);
}

// Builds the contracts in two stages: first the name lists that several templates share, then one
// table entry per file. A name added to a shared list becomes a requirement for each template
// using that list, so a mark belonging to one layout goes into that layout's own list.
std::vector<TTemplateContract> ContractBuildTable()
{
    // Marks of the public-building report shared by both layouts.
    const QStringList publicMarks = ContractSplit(
        "Title ConclusionNumber ObjectName ObjectNameRod SOUE DegreeResistance WorkTime WorkTimeWithAround "
        "Year "
        "MaxPersonCount MaxPersonCountUnit MaxMGNCount MaxMGNCountUnit MaxMMPersonCount GorNagruzkaTable "
        "ObjectDescriptionRtf EvacuationWaysRtf FireDangerRtf FireSafetiSystemsRtf PersonsInfoRtf "
        "FloorList33 "
        "BasisCalcTextRtf DocRetreatRtf ComplexEventsRtf FrequencyOfFireDuringTheYear0 ScenarioTemplate24 "
        "StartEvacTimeMinute24 KpzFormul24 RoomProemSizeRtf AttachList01 AttachList02 ScenarioList1 "
        "ScenarioTemplate34 ScenarioTemplate2 TableScenarioTotal RiskValue RiskUnconfirmedReasons");
    // Each name here demands two marks: F11 needs both "{If_F11}" and "{EndIf_F11}" in the
    // document.
    const QStringList publicBlocks = ContractSplit(
        "UsedYV UsedISM MGNExist MGNNotExist M4NotExist BasisExist BasisCalcText DocRetreat ComplexEvents "
        "chkIsShowPersonCountColumnChecked ConditionTrue ConditionFalse ConditionTrueLowRisk FPSExists F11 "
        "F12 "
        "ShowTotalRiskTab RiskUnconfirmed");
    // The older layout puts every scenario's appendix through one sub-template; the newer one has an
    // appendix per subject. Both hold the marks of either: the older layout's report leaves the first
    // kind of attachments behind the floor plans and has no scenario total, and takes the paragraphs
    // of those two marks out.
    const QStringList olderLayout = ContractSplit("ScenarioTemplate3");
    const QStringList publicNewer = ContractSplit("ScenarioTemplate26 ScenarioTemplate51 ScenarioTemplate52 "
                                                  "ScenarioTemplate53 ScenarioTemplate54");
    const QStringList industrialMarks = ContractSplit(
        "Title ConclusionNumber ObjectName ObjectNameRod Year TargetRtf TasksRtf ObjectDescriptionRtf "
        "EvacuationWaysRtf FireHazardRtf_1 FireHazardRtf_2 FireHazardRtf_3 FireHazardRtf_4 FireHazardRtf_5 "
        "FireHazardRtf_6 FireHazardRtf_7 FireHazardRtf_8 FireHazardRtf_9 FireDangerRtf FireSafetiSystemsRtf "
        "PersonsInfoRtf DocRetreatRtf ComplexEventsRtf MaxPersonCount MaxPersonCountUnit MaxMGNCount "
        "MaxMGNCountUnit MaxMMPersonCount GorNagruzkaTable FloorList33 RoomProemSizeRtf AttachList01 "
        "AttachList02 "
        "ScenarioTemplate34 ScenarioTemplate29 RoomFireFrequencyTable ScenarioFireFrequencyTable "
        "FireSafetySystemsTable GroupAndScenario PostList GroupInRoomHours QCalc RoomAndScenario "
        "RiskTableByScenario3 PivotRiskTable3 PromRiskIndivTable IndivRiskForPost PromRisksBuildingCalc "
        "RiskUnconfirmedReasons");
    const QStringList industrialBlocks = ContractSplit(
        "UsedYV UsedISM CalcWay1 CalcWay2 CalcWay3 CalcWay23 DocRetreat ComplexEvents "
        "chkIsShowPersonCountColumnChecked MGNExist MGNNotExist M4NotExist ConditionTrue ConditionFalse "
        "ConditionTrueLowRisk RiskUnconfirmed");
    const QStringList industrialNewer = ContractSplit("ScenarioTemplate51 ScenarioTemplate52");
    // The first item of a pair is searched for literally, so it carries its braces, while the
    // second is a bare block name. Each first item also appears among the required marks or texts
    // of the same template, because the inside check passes over an absent one and relies on the
    // other lists to report it.
    const QList<QPair<QString, QString>> publicInside = {
        {QStringLiteral("{Var_DocRetreatRtf}"), QStringLiteral("DocRetreat")},
        {QStringLiteral("{Var_ComplexEventsRtf}"), QStringLiteral("ComplexEvents")},
        {QStringLiteral("{Var_BasisCalcTextRtf}"), QStringLiteral("BasisCalcText")},
        {QStringLiteral("{TOTALRISKTAB_"), QStringLiteral("ShowTotalRiskTab")},
        {QStringLiteral("{Var_RiskUnconfirmedReasons}"), QStringLiteral("RiskUnconfirmed")},
    };
    const QList<QPair<QString, QString>> industrialInside = {
        {QStringLiteral("{Var_DocRetreatRtf}"), QStringLiteral("DocRetreat")},
        {QStringLiteral("{Var_ComplexEventsRtf}"), QStringLiteral("ComplexEvents")},
        {QStringLiteral("{Var_RiskUnconfirmedReasons}"), QStringLiteral("RiskUnconfirmed")},
    };
    const QStringList title = ContractSplit("ConfirmOrganization ConfirmPost ConfirmName AgreeOrganization "
                                            "AgreePost AgreeName Calc1Post Calc1Name Calc2Post Calc2Name "
                                            "Calc3Post Calc3Name");
    const QStringList titleBlocks = ContractSplit("Calc1NotEmpty Calc2NotEmpty Calc3NotEmpty");
    // Common to lists 1, 34 and 29; the last two add the scheme picture to it.
    const QStringList list1 =
        ContractSplit("ScenarioNumber ScenarioName ScenarioFirst ScenarioGorNagruzkaLit CalcAreaStr "
                      "TypeFireProc GorNagruzkaTable");
    const QStringList evacuation =
        ContractSplit("EvacTableListYv ScenarioPersonCount ScenarioPersonCountUnit ScenarioMMPersonCount");
    // Two opposite blocks; a template needs both, since the check looks at the template before
    // either is chosen.
    const QStringList congestion = ContractSplit("MaxCongestionTimeFit NotMaxCongestionTimeFit");

    std::vector<TTemplateContract> t;
    // Appends an entry with no texts, no inside rules and no contents field, and returns it so the
    // caller can fill those in. The reference points into the vector, so it must not be used after
    // the next add: growth may move the entries.
    auto add = [&t](const char *AName, const QStringList &AMarks, const QStringList &ABlocks,
                    const QString &AChain = QString()) -> TTemplateContract & {
        t.push_back({QString::fromLatin1(AName), AMarks, ABlocks, {}, {}, AChain, false});
        return t.back();
    };
    for (const char *name : {"ReportTemplate.docx", "ReportTemplate002.docx"}) {
        // The file name alone tells the layouts apart: "ReportTemplate002.docx" contains "002" and
        // gets the five marks of the newer list, while "ReportTemplate.docx" gets just
        // ScenarioTemplate3.
        const bool newer = QLatin1String(name).contains(QLatin1String("002"));
        TTemplateContract &c =
            add(name, ContractJoin({publicMarks, newer ? publicNewer : olderLayout}), publicBlocks);
        // A prefix without a closing brace, so a cell with any ending after the underscore
        // satisfies it.
        c.Texts = QStringList{QStringLiteral("{TOTALRISKTAB_")};
        c.Inside = publicInside;
        c.Contents = true;
    }
    for (const char *name : {"PromReportTemplate.docx", "PromReportTemplate002.docx"}) {
        const bool newer = QLatin1String(name).contains(QLatin1String("002"));
        TTemplateContract &c = add(
            name, ContractJoin({industrialMarks, newer ? industrialNewer : olderLayout}), industrialBlocks);
        c.Inside = industrialInside;
        c.Contents = true;
    }
    // With no chain name, the end of a title page is not examined.
    add("Title.docx", title, titleBlocks);
    add("TitleSample.docx", title, titleBlocks);
    // The chain name is also a mark of the public main templates. A copy therefore ends with the
    // same placeholder that the main template holds for the first one.
    add("ScenarioTemplate24.docx", ContractSplit("CurScen Kobn Ksoue Kpdz Kapi"),
        ContractSplit("Kobn0 Kobn1 Kobn2 Ksoue0 Ksoue1 Ksoue2 Kpdz0 Kpdz1 Kpdz2 Kapi0 Kapi1 Kapi2"),
        QStringLiteral("ScenarioTemplate24"));
    add("ScenarioTemplate1.docx", list1, ContractSplit("IsGorNagruzkaHard"), QStringLiteral("NextScenario"));
    add("ScenarioTemplate34.docx", ContractJoin({list1, ContractSplit("SchemaPictureXq3")}),
        ContractSplit("IsGorNagruzkaHard"), QStringLiteral("ScenarioTemplate34"));
    // The industrial appendix list: the marks of list 34, and the chain goes on in list 34's copies.
    add("ScenarioTemplate29.docx", ContractJoin({list1, ContractSplit("SchemaPictureXq3")}),
        ContractSplit("IsGorNagruzkaHard"), QStringLiteral("ScenarioTemplate34"));
    add("ScenarioTemplate2.docx",
        ContractSplit("ScenarioNumber2 ScenarioName TableResultForScenario NeevacCount "
                      "TableResultForScenarioNote CalcRisks"),
        ContractSplit("ShowScenarioNumber NotShowScenarioNumber"), QStringLiteral("NextScenario2"));
    // ScenarioTemplate2 is an ordinary mark here, a place inside the copy, while NextScenario3 is
    // the chain. The names must differ, because a chain mark may occur only once and only at the
    // end.
    add("ScenarioTemplate3.docx",
        ContractJoin(
            {ContractSplit("ScenarioNumber3 ScenarioName FireSite3 CalcPointCount GorNagruzka3 "
                           "GorNagruzkaTable TModel3 T03 DefaultRoomHr3 SchemaPictureXq3 ZoneReport3 "
                           "ScenarioTemplate2"),
             evacuation}),
        ContractJoin({congestion, ContractSplit("NotOFPqInAllRooms")}), QStringLiteral("NextScenario3"));
    // With the fire details (load, zone model, scheme) when the list is asked for them; without,
    // their paragraphs go.
    add("ScenarioTemplate26.docx",
        ContractSplit("ScenarioNumber3 ScenarioName FireSite3 CalcPointCount CalcPointCountUnit GorNagruzka3 "
                      "GorNagruzkaTable TModel3 T03 T03C DefaultRoomHr3 SchemaPictureXq3"),
        {}, QStringLiteral("ScenarioTemplate26"));
    add("ScenarioTemplate51.docx",
        ContractSplit(
            "ScenarioName MinParamOFPName XqChartAvgOfp XqTableAvgOfp XqTableResultOfp XqVisionOfp"),
        {}, QStringLiteral("ScenarioTemplate51"));
    // ScenarioEvacCond is both a mark and a block; the prefixes "{Var_" and "{If_" keep the two
    // apart. The entry is held by reference only until its inside rule is set, before the next
    // add.
    TTemplateContract &a52 = add(
        "ScenarioTemplate52.docx",
        ContractJoin({ContractSplit(
                          "ScenarioName ScenarioEvacDescription ScenarioEvacCond ScenarioEvacDescriptionRtf"),
                      evacuation}),
        ContractJoin({ContractSplit("ScenarioEvacCond"), congestion}), QStringLiteral("ScenarioTemplate52"));
    a52.Inside = {{QStringLiteral("{Var_ScenarioEvacCond}"), QStringLiteral("ScenarioEvacCond")}};
    add("ScenarioTemplate53.docx",
        ContractSplit("ScenarioName TableResultForScenario NeevacCount Pe TableResultForScenarioNote"), {},
        QStringLiteral("ScenarioTemplate53"));
    add("ScenarioTemplate54.docx", ContractSplit("ScenarioName CalcRisks"), {},
        QStringLiteral("ScenarioTemplate54"));
    add("AttachTemplate.docx", ContractSplit("AttachFullName AttachContent"), {},
        QStringLiteral("AttachTemplate"));
    return t;
}

// Returns the raw XML of the main part, or an empty array when the archive doesn't open, lacks the
// part or fails to read it. The caller sees all three as a document without a contents field, and
// the reason text is dropped.
QByteArray ContractDocumentPart(const QString &APath)
{
    const QString part = QStringLiteral("word/document.xml");
    QString reason;
    const std::unique_ptr<TZipArchive> zip = TZipArchive::TryOpen(APath, TZipArchive::TMode::Read, reason);
    if (!zip || !zip->Contains(part))
        return QByteArray();
    try {
        return zip->Read(part);
    } catch (const EQvError &) {
        return QByteArray();
    }
}

// A table-of-contents field, simple or complex, in the main document part.
bool ContractHasContentsField(const QString &APath)
{
    // The first alternative matches the instruction text of a complex field, the second the
    // attribute of a simple one. TOC has to be the first word of the instruction, so "PAGEREF
    // _Toc1" inside a filled contents doesn't count.
    static const QRegularExpression re(QStringLiteral(R"(<w:instrText[^>]*>\s*TOC\b|w:instr="\s*TOC\b)"));
    return re.match(QString::fromUtf8(ContractDocumentPart(APath))).hasMatch();
}

} // namespace

// Gives an empty string when there are no findings. The error text goes in unchanged because it
// already names the file; the other lines add the name here.
QString TTemplateCheck::Report() const
{
    QStringList lines;
    if (!Error.isEmpty())
        lines << Error;
    // Both values go into one arg call, which fills the places in a single pass. With chained
    // calls, a "%2" inside a file name would be taken for a place to fill.
    if (!MissingMarks.isEmpty())
        lines << QStringLiteral("В шаблоне \"%1\" нет меток: %2")
                     .arg(FileName, MissingMarks.join(QStringLiteral(", ")));
    for (const QString &b : BlockErrors)
        lines << QStringLiteral("В шаблоне \"%1\": %2").arg(FileName, b);
    if (!ChainError.isEmpty())
        lines << QStringLiteral("В шаблоне \"%1\": %2").arg(FileName, ChainError);
    return lines.join(u'\n');
}

const std::vector<TTemplateContract> &ShippedTemplateContracts()
{
    // A local static is initialised once, on the first call, even when several threads arrive
    // together.
    static const std::vector<TTemplateContract> table = ContractBuildTable();
    return table;
}

// Compares whole names, so "PromReportTemplate.docx" doesn't match the entry
// "ReportTemplate.docx". The pointer leads into the static table: the caller must not delete it
// and may keep it.
const TTemplateContract *FindTemplateContract(const QString &AFileName)
{
    for (const TTemplateContract &c : ShippedTemplateContracts())
        if (c.FileName.compare(AFileName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Walks the marks once, keeping an open flag per name. Blocks with different names may overlap
// freely, and a name may be used again after it is closed. For "{If_A}{If_A}{EndIf_A}" the second
// start is reported, the end then closes the name, and no missing end is added.
QStringList CheckTemplateBlocks(const QString &AText)
{
    static const QRegularExpression re(QStringLiteral(R"(\{(If|EndIf)_([^{}]+)\})"),
                                       QRegularExpression::CaseInsensitiveOption);
    struct TState {
        QString Name; // as first written
        bool Open = false;
    };
    // The builder finds marks ignoring letter case, so names are compared that way too.
    QHash<QString, TState> states;
    // Keeps the names in order of first appearance, because a QHash has no defined order and the
    // messages about missing ends would otherwise come out shuffled.
    QStringList order;
    QStringList errors;
    for (auto it = re.globalMatch(AText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool isStart = m.captured(1).compare(QLatin1String("If"), Qt::CaseInsensitive) == 0;
        const QString key = m.captured(2).toLower();
        if (!states.contains(key)) {
            states.insert(key, {m.captured(2), false});
            order << key;
        }
        TState &s = states[key];
        if (isStart) {
            if (s.Open)
                errors << QStringLiteral("блок \"%1\" открыт внутри блока с тем же именем").arg(s.Name);
            s.Open = true;
        } else {
            if (!s.Open)
                errors << QStringLiteral("метка \"{EndIf_%1}\" без начала блока \"{If_%1}\"").arg(s.Name);
            s.Open = false;
        }
    }
    // Only after the whole text is read can a block still open be called unclosed, so these
    // messages follow those found on the way.
    for (const QString &key : order)
        if (states[key].Open)
            errors << QStringLiteral("у блока \"{If_%1}\" нет конца \"{EndIf_%1}\"").arg(states[key].Name);
    return errors;
}

TTemplateCheck CheckTemplate(const QString &APath, const TTemplateContract &AContract)
{
    TTemplateCheck result;
    // A contract made by hand may have no file name; the messages then use the name from the path.
    result.FileName = AContract.FileName.isEmpty() ? QFileInfo(APath).fileName() : AContract.FileName;
    const std::unique_ptr<TWordReport> doc = TWordReport::Create(APath);
    // Stops here, so a file that can't be opened yields one error and not a list of all its marks
    // as missing.
    if (!doc->IsSupported()) {
        result.Error =
            QStringLiteral("Шаблон \"%1\" не открывается: %2").arg(result.FileName, doc->ErrorText());
        return result;
    }
    const QString text = doc->StoryText();
    // Plain search ignoring letter case. The closing brace in the searched mark matters: without
    // it "{Var_T03" would also be found in "{Var_T03C}".
    auto has = [&text](const QString &AMark) { return text.contains(AMark, Qt::CaseInsensitive); };
    for (const QString &m : AContract.Marks)
        if (!has(QStringLiteral("{Var_") + m + u'}'))
            result.MissingMarks << QStringLiteral("{Var_") + m + u'}';
    // Start and end are looked up separately. If just the end is absent, it appears here as a
    // missing mark and again below as a block error; if both are absent, only the missing marks
    // are listed.
    for (const QString &b : AContract.Blocks) {
        if (!has(QStringLiteral("{If_") + b + u'}'))
            result.MissingMarks << QStringLiteral("{If_") + b + u'}';
        if (!has(QStringLiteral("{EndIf_") + b + u'}'))
            result.MissingMarks << QStringLiteral("{EndIf_") + b + u'}';
    }
    for (const QString &t : AContract.Texts)
        if (!has(t))
            result.MissingMarks << t;
    if (AContract.Contents && !ContractHasContentsField(APath))
        result.MissingMarks << QStringLiteral("поле оглавления (TOC)");
    // This assignment replaces the list, so it has to come before the loop below, which appends to
    // it.
    result.BlockErrors = CheckTemplateBlocks(text);

    for (const auto &[mark, block] : AContract.Inside) {
        const int at = text.indexOf(mark, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue; // already reported as missing
        // Searches back from the mark's first occurrence for the block's start and forward for its
        // end. In "{If_DocRetreat}x{Var_DocRetreatRtf}{EndIf_DocRetreat}" the mark is at 16, the
        // start at 0 and the end at 35, so nothing is reported.
        const int start = text.lastIndexOf(QStringLiteral("{If_") + block + u'}', at, Qt::CaseInsensitive);
        const int end = text.indexOf(QStringLiteral("{EndIf_") + block + u'}', at, Qt::CaseInsensitive);
        if (start < 0 || end < 0)
            result.BlockErrors << QStringLiteral("\"%1\" стоит вне блока \"%2\"").arg(mark, block);
    }

    if (!AContract.Chain.isEmpty()) {
        const QString chain = QStringLiteral("{Var_") + AContract.Chain + u'}';
        // An absent chain mark goes into both the missing marks and the chain error, so the report
        // shows it twice. The end position is checked only when there is exactly one.
        const qsizetype count = text.count(chain, Qt::CaseInsensitive);
        if (count == 0) {
            result.MissingMarks << chain;
            result.ChainError = QStringLiteral("нет метки продолжения \"%1\"").arg(chain);
        } else if (count > 1) {
            result.ChainError =
                QStringLiteral("метка продолжения \"%1\" встречается больше одного раза").arg(chain);
        } else {
            // The next copy goes where the chain mark stands: nothing of this copy may follow it.
            const int at = text.indexOf(chain, 0, Qt::CaseInsensitive);
            // Whitespace and line breaks after the mark are allowed: "{Var_NextScenario}" with a
            // trailing newline passes, but any visible character after it is an error.
            const QString after = text.mid(at + chain.size());
            if (!after.trimmed().isEmpty())
                result.ChainError =
                    QStringLiteral("метка продолжения \"%1\" стоит не в конце шаблона").arg(chain);
        }
    }
    return result;
}

// The folder plays no part in choosing the contract. An unknown name is turned down without
// opening the file, so a renamed template has to go through the overload that takes a contract.
TTemplateCheck CheckTemplate(const QString &APath)
{
    const QString name = QFileInfo(APath).fileName();
    if (const TTemplateContract *c = FindTemplateContract(name))
        return CheckTemplate(APath, *c);
    TTemplateCheck result;
    result.FileName = name;
    result.Error = QStringLiteral("Шаблон \"%1\" не относится к шаблонам отчета").arg(name);
    return result;
}
