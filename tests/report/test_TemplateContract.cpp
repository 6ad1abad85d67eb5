// The report templates shipped with the program against the table of what the builder looks for,
// and the checker itself on broken templates.
#include "test_GeneralReportBuilderFixture.h"

#include "report/uTemplateContract.h"

#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <set>

namespace {

// The compiled-in template copied out, since the document engine reads files only.
QString ContractTestCopy(const QString &AName, const QString &ADir)
{
    // The copy keeps the template's own name, because CheckTemplate(path) picks the contract by
    // the file name.
    const QString copy = ADir + u'/' + AName;
    // QFile::copy does not overwrite, so an earlier copy of that name has to go first.
    QFile::remove(copy);
    // A failed copy gives a null string, which the callers test for before they open anything.
    if (!QFile::copy(QStringLiteral(":/templates/") + AName, copy))
        return QString();
    // A file copied out of Qt resources comes out read-only. Without the owner's write permission
    // it could not be changed later.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

// The names come from the resource folder itself, so a template added there enters these tests
// without a list to update. They are sorted because QDirIterator promises no order.
QStringList ContractShippedNames()
{
    QStringList names;
    for (QDirIterator it(QStringLiteral(":/templates"), {QStringLiteral("*.docx")}, QDir::Files);
         it.hasNext();)
        names << QFileInfo(it.next()).fileName();
    names.sort();
    return names;
}

} // namespace

// Comparing two sets catches both directions at once: a template nobody described and a contract
// whose file is gone. A set also makes the order of the two sources irrelevant.
TEST(TemplateContract, EveryShippedTemplateHasAContractAndEveryContractATemplate)
{
    std::set<QString> shipped;
    for (const QString &n : ContractShippedNames())
        shipped.insert(n);
    std::set<QString> contracted;
    for (const TTemplateContract &c : ShippedTemplateContracts())
        contracted.insert(c.FileName);
    EXPECT_EQ(shipped, contracted);
    // The names the builder asks for are among them.
    for (const QString &n :
         {TGeneralReportBuilder::TemplateName(false, 1), TGeneralReportBuilder::TemplateName(false, 2),
          TGeneralReportBuilder::TemplateName(true, 1), TGeneralReportBuilder::TemplateName(true, 2),
          TGeneralReportBuilder::TitleTemplateName(1)})
        EXPECT_TRUE(shipped.count(n)) << n.toStdString();
}

// The checker and the raw package part are two different readings. Word may split "{Var_Year}"
// over two text runs; the joined story would still show it whole, but the search for
// ">{Var_Year}<" in document.xml would fail.
TEST(TemplateContract, EveryShippedTemplatePasses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const TTemplateContract &c : ShippedTemplateContracts()) {
        SCOPED_TRACE(c.FileName.toStdString());
        const QString path = ContractTestCopy(c.FileName, dir.path());
        ASSERT_FALSE(path.isEmpty());
        const TTemplateCheck check = CheckTemplate(path);
        EXPECT_TRUE(check.Ok()) << check.Report().toStdString();
        // Every mark is written in one piece of text, so it also reads whole in the package part.
        const QString xml = QString::fromUtf8(GrbDocx::PartText(path, "word/document.xml"));
        for (const QString &m : c.Marks)
            EXPECT_TRUE(xml.contains(QStringLiteral(">{Var_") + m + QStringLiteral("}<"))) << m.toStdString();
    }
}

// The first lookup uses a lower-case name on purpose of the rule it covers: letter case does not
// matter when a contract is looked up. An unknown name gives nullptr, so the four pointers are
// asserted before they are used.
TEST(TemplateContract, TheLayoutsDifferAsTheBodiesExpect)
{
    const TTemplateContract *older = FindTemplateContract(QStringLiteral("reporttemplate.docx"));
    const TTemplateContract *newer = FindTemplateContract(QStringLiteral("ReportTemplate002.docx"));
    const TTemplateContract *promOlder = FindTemplateContract(QStringLiteral("PromReportTemplate.docx"));
    const TTemplateContract *promNewer = FindTemplateContract(QStringLiteral("PromReportTemplate002.docx"));
    ASSERT_TRUE(older && newer && promOlder && promNewer);
    EXPECT_EQ(FindTemplateContract(QStringLiteral("Other.docx")), nullptr);
    // The older layout has the one appendix per scenario; the newer one the appendices 5.1 to 5.4.
    EXPECT_TRUE(older->Marks.contains(QStringLiteral("ScenarioTemplate3")));
    EXPECT_FALSE(older->Marks.contains(QStringLiteral("ScenarioTemplate51")));
    EXPECT_FALSE(newer->Marks.contains(QStringLiteral("ScenarioTemplate3")));
    for (const char *m :
         {"ScenarioTemplate26", "ScenarioTemplate51", "ScenarioTemplate54", "TableScenarioTotal"})
        EXPECT_TRUE(newer->Marks.contains(QLatin1String(m))) << m;
    EXPECT_TRUE(promOlder->Marks.contains(QStringLiteral("ScenarioTemplate3")));
    EXPECT_TRUE(promNewer->Marks.contains(QStringLiteral("ScenarioTemplate52")));
    EXPECT_FALSE(promNewer->Marks.contains(QStringLiteral("ScenarioTemplate53")));
}

// The total-risk table of the public report: the parameter column is the one the table step widens.
TEST(TemplateContract, TheTotalRiskTableHasItsParameterColumn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"ReportTemplate.docx", "ReportTemplate002.docx"}) {
        SCOPED_TRACE(name);
        const QString path = ContractTestCopy(QLatin1String(name), dir.path());
        std::unique_ptr<TWordReport> doc = TWordReport::Create(path);
        ASSERT_TRUE(doc->IsSupported());
        // Locate moves the selection to the mark it finds, and SelectionTable and SelectionColumn
        // below answer for that place. Nothing that moves the selection may come between them.
        ASSERT_TRUE(doc->Locate(QStringLiteral("{TOTALRISKTAB_"), true));
        TWordTable table = doc->SelectionTable();
        ASSERT_TRUE(table);
        EXPECT_EQ(doc->SelectionColumn(), 2);
        EXPECT_EQ(table.Columns(), 2);
        // Rows and columns are counted from 1. Each row needs a caption in column 1 and a
        // parameter at the very start of the cell in column 2.
        for (int r = 1; r <= table.Rows(); ++r) {
            EXPECT_FALSE(table.CellText(r, 1).isEmpty()) << r;
            EXPECT_TRUE(table.CellText(r, 2).startsWith(QStringLiteral("{TOTALRISKTAB_"))) << r;
        }
    }
}

// ---- the checker -------------------------------------------------------------------------------

TEST(TemplateContract, BlockBalance)
{
    // The errors are compared as a whole list, so their wording, number and order all count.
    struct TCase {
        const char *Text;
        QStringList Errors;
    };
    // A name may be used again once its block is closed. A block opened inside itself is reported
    // and its second start is not counted, so the second end has no start left and gives a second
    // error. Blocks that cross are accepted, and "{If_}" and "{EndIf}", having no name, are not
    // taken as block marks.
    const TCase cases[] = {
        {"{If_A}a{EndIf_A} {If_B}{If_C}c{EndIf_C}{EndIf_B} {If_A}again{EndIf_A}", {}},
        {"{if_a}letter case is ignored{ENDIF_A}", {}},
        {"{If_A}no end", {QStringLiteral("у блока \"{If_A}\" нет конца \"{EndIf_A}\"")}},
        {"no start{EndIf_A}", {QStringLiteral("метка \"{EndIf_A}\" без начала блока \"{If_A}\"")}},
        {"{If_A}{If_A}x{EndIf_A}{EndIf_A}",
         {QStringLiteral("блок \"A\" открыт внутри блока с тем же именем"),
          QStringLiteral("метка \"{EndIf_A}\" без начала блока \"{If_A}\"")}},
        {"{If_A}{If_B}crossed{EndIf_A}{EndIf_B}", {}},
        {"{Var_X} {If_} {EndIf}", {}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(CheckTemplateBlocks(QString::fromUtf8(c.Text)), c.Errors) << c.Text;
}

// GoogleTest makes a new fixture object for each test, so every test gets an empty folder of its
// own, removed when the test ends.
class TTemplateContractFixture : public testing::Test {
protected:
    QTemporaryDir Dir;
    // Only builds the path and creates nothing. The tests write to it under a real template name
    // when the contract has to be found by that name.
    QString Path(const char *AName) const { return Dir.path() + u'/' + QLatin1String(AName); }
};

// The three faults a template edited by hand most often has, each on its own.
TEST_F(TTemplateContractFixture, BrokenTemplatesAreReported)
{
    // What each broken template must report: the marks missing, in order, the number of block
    // errors, and whether the chain mark is complained about.
    struct TCase {
        const char *Name;
        QStringList Paragraphs;
        QStringList Missing;
        int BlockErrors;
        bool ChainError;
    };
    // The faults overlap in the report. A block without its end, as in Title.docx, counts both as
    // a missing mark and as a block error. A lost chain mark, as in ScenarioTemplate54.docx,
    // counts as a missing mark and as a chain error.
    const TCase cases[] = {
        {"AttachTemplate.docx",
         {QStringLiteral("{Var_AttachFullName}"), QStringLiteral("{Var_AttachTemplate}")},
         {QStringLiteral("{Var_AttachContent}")},
         0,
         false},
        {"Title.docx",
         {QStringLiteral("{Var_ConfirmOrganization} {Var_ConfirmPost} {Var_ConfirmName}"),
          QStringLiteral("{Var_AgreeOrganization} {Var_AgreePost} {Var_AgreeName}"),
          QStringLiteral("{If_Calc1NotEmpty}{Var_Calc1Post} {Var_Calc1Name}{EndIf_Calc1NotEmpty}"),
          QStringLiteral("{If_Calc2NotEmpty}{Var_Calc2Post} {Var_Calc2Name}"),
          QStringLiteral("{If_Calc3NotEmpty}{Var_Calc3Post} {Var_Calc3Name}{EndIf_Calc3NotEmpty}")},
         {QStringLiteral("{EndIf_Calc2NotEmpty}")},
         1,
         false},
        {"ScenarioTemplate54.docx",
         {QStringLiteral("Сценарий {Var_ScenarioName}"), QStringLiteral("{Var_CalcRisks}")},
         {QStringLiteral("{Var_ScenarioTemplate54}")},
         0,
         true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        GrbDocx::Write(Path(c.Name), GrbDocx::Paras(c.Paragraphs));
        const TTemplateCheck check = CheckTemplate(Path(c.Name));
        EXPECT_FALSE(check.Ok());
        // Error is for a file that cannot be checked at all. These files open, so the fault has to
        // be told through the other fields.
        EXPECT_TRUE(check.Error.isEmpty());
        EXPECT_EQ(check.MissingMarks, c.Missing);
        EXPECT_EQ(check.BlockErrors.size(), c.BlockErrors) << check.Report().toStdString();
        EXPECT_EQ(!check.ChainError.isEmpty(), c.ChainError) << check.Report().toStdString();
        EXPECT_TRUE(check.Report().contains(QLatin1String(c.Name))) << check.Report().toStdString();
    }
}

// The chain mark is where the next copy of the sub-template goes in, so text after it would end up
// behind all the later copies. An empty paragraph after it is allowed. With two marks the answer
// is "more than once", even though one of them does stand last.
TEST_F(TTemplateContractFixture, TheChainMarkStandsOnceAndLast)
{
    const TTemplateContract *c = FindTemplateContract(QStringLiteral("ScenarioTemplate54.docx"));
    ASSERT_TRUE(c);
    struct TCase {
        QStringList Paragraphs;
        const char *Error;
    };
    const TCase cases[] = {
        {{QStringLiteral("{Var_ScenarioName}"), QStringLiteral("{Var_CalcRisks}"),
          QStringLiteral("{Var_ScenarioTemplate54}"), QString()},
         ""},
        {{QStringLiteral("{Var_ScenarioName}"), QStringLiteral("{Var_ScenarioTemplate54}"),
          QStringLiteral("{Var_CalcRisks}")},
         "метка продолжения \"{Var_ScenarioTemplate54}\" стоит не в конце шаблона"},
        {{QStringLiteral("{Var_ScenarioName} {Var_ScenarioTemplate54}"), QStringLiteral("{Var_CalcRisks}"),
          QStringLiteral("{Var_ScenarioTemplate54}")},
         "метка продолжения \"{Var_ScenarioTemplate54}\" встречается больше одного раза"},
    };
    for (const TCase &tc : cases) {
        GrbDocx::Write(Path("t.docx"), GrbDocx::Paras(tc.Paragraphs));
        // The contract is passed in here, since "t.docx" is not a name that has one.
        const TTemplateCheck check = CheckTemplate(Path("t.docx"), *c);
        EXPECT_EQ(check.ChainError, QString::fromUtf8(tc.Error));
        // The mark is present in every case, so a wrong place or a second copy must not be
        // reported as a missing mark.
        EXPECT_TRUE(check.MissingMarks.isEmpty());
    }
}

// Both files hold the same marks and differ only in where "{Var_ScenarioEvacCond}" stands: inside
// its block in the first, before an empty block of that name in the second. The error can
// therefore come from the place alone.
TEST_F(TTemplateContractFixture, AMarkOutsideItsBlockIsReported)
{
    const TTemplateContract *c = FindTemplateContract(QStringLiteral("ScenarioTemplate52.docx"));
    ASSERT_TRUE(c);
    // Everything else the contract asks for, so that no missing mark clouds the result. Blocks may
    // be empty: the contract wants their start and end marks.
    const QString rest =
        QStringLiteral("{Var_ScenarioName} {Var_ScenarioEvacDescription} "
                       "{Var_ScenarioEvacDescriptionRtf} {Var_EvacTableListYv} "
                       "{Var_ScenarioPersonCount} {Var_ScenarioPersonCountUnit} "
                       "{Var_ScenarioMMPersonCount} {If_MaxCongestionTimeFit}{EndIf_MaxCongestionTimeFit}"
                       "{If_NotMaxCongestionTimeFit}{EndIf_NotMaxCongestionTimeFit}");
    GrbDocx::Write(Path("in.docx"),
                   GrbDocx::Paras({rest,
                                   QStringLiteral("{If_ScenarioEvacCond}{Var_ScenarioEvacCond}"
                                                  "{EndIf_ScenarioEvacCond}"),
                                   QStringLiteral("{Var_ScenarioTemplate52}")}));
    EXPECT_TRUE(CheckTemplate(Path("in.docx"), *c).Ok())
        << CheckTemplate(Path("in.docx"), *c).Report().toStdString();
    GrbDocx::Write(Path("out.docx"),
                   GrbDocx::Paras({rest, QStringLiteral("{Var_ScenarioEvacCond}"),
                                   QStringLiteral("{If_ScenarioEvacCond}{EndIf_ScenarioEvacCond}"),
                                   QStringLiteral("{Var_ScenarioTemplate52}")}));
    EXPECT_EQ(CheckTemplate(Path("out.docx"), *c).BlockErrors,
              QStringList{QStringLiteral("\"{Var_ScenarioEvacCond}\" стоит вне блока \"ScenarioEvacCond\"")});
}

// Three outcomes kept apart: a known name whose file is no package, a name without a contract, and
// a readable template that lacks something.
TEST_F(TTemplateContractFixture, UnreadableAndUnknownFiles)
{
    WriteTestFile(Path("AttachTemplate.docx"), "not a package");
    TTemplateCheck check = CheckTemplate(Path("AttachTemplate.docx"));
    EXPECT_FALSE(check.Ok());
    // Only the beginning of the message is compared; the rest may carry further detail about the
    // failure.
    EXPECT_TRUE(check.Error.startsWith(QStringLiteral("Шаблон \"AttachTemplate.docx\" не открывается")))
        << check.Error.toStdString();
    // No such file exists either, yet the message is about the name: the contract is looked up
    // before the file is opened.
    check = CheckTemplate(Path("Missing.docx"));
    EXPECT_EQ(check.Error, QStringLiteral("Шаблон \"Missing.docx\" не относится к шаблонам отчета"));
    // A main template without a table of contents misses it like a mark.
    GrbDocx::Write(Path("ReportTemplate.docx"), GrbDocx::Para(QStringLiteral("{Var_Title}")));
    check = CheckTemplate(Path("ReportTemplate.docx"));
    EXPECT_TRUE(check.MissingMarks.contains(QStringLiteral("поле оглавления (TOC)")));
    EXPECT_FALSE(check.MissingMarks.contains(QStringLiteral("{Var_Title}")));
}

// ---- the marks each template must hold -----------------------------------------------------------

namespace {

// What the report's steps look for, per template, written out here on its own so that the checker's
// table is held against it. Words: a name is a placeholder "{Var_<name>}"; "[B]" a block "B";
// "[B:m1,m2]" a block holding those placeholders, or a literal text when one starts with "{"; "TOC"
// the contents field. The chain mark goes last.
struct TPartMarks {
    // The real file name, since the checker finds the contract by it.
    const char *File;
    QString Words;
    // The name inside the last "{Var_...}" mark; nullptr for a template that is not repeated, such
    // as the main ones and the title pages.
    const char *Chain;
};

// Shared by both public layouts, which append their own appendix marks. The closing blank matters:
// without it the last word here and the first one appended would join into one. A word may stand
// only once in a list, because the test that leaves a word out would otherwise still find its
// twin.
const QString PartPublic = QStringLiteral(
    "Title [UsedYV] [UsedISM] TOC ConclusionNumber ObjectName ObjectNameRod SOUE DegreeResistance WorkTime "
    "WorkTimeWithAround Year MaxPersonCount MaxPersonCountUnit [MGNExist] [MGNNotExist] [M4NotExist] "
    "MaxMGNCount MaxMGNCountUnit MaxMMPersonCount GorNagruzkaTable ObjectDescriptionRtf EvacuationWaysRtf "
    "FireDangerRtf FireSafetiSystemsRtf PersonsInfoRtf FloorList33 [BasisExist] "
    "[BasisCalcText:BasisCalcTextRtf] [DocRetreat:DocRetreatRtf] [ComplexEvents:ComplexEventsRtf] "
    "[chkIsShowPersonCountColumnChecked] [ConditionTrue] [ConditionFalse] [ConditionTrueLowRisk] "
    "FrequencyOfFireDuringTheYear0 [FPSExists] ScenarioTemplate24 StartEvacTimeMinute24 KpzFormul24 [F11] "
    "[F12] RoomProemSizeRtf AttachList01 AttachList02 ScenarioList1 ScenarioTemplate34 ScenarioTemplate2 "
    "[ShowTotalRiskTab:{TOTALRISKTAB_QV}] TableScenarioTotal RiskValue "
    "[RiskUnconfirmed:RiskUnconfirmedReasons] ");
// The industrial counterpart, also ending in a blank for the words its two layouts append. Blocks
// written without a colon, such as "[CalcWay1]", are checked for their start and end marks only.
const QString PartIndustrial = QStringLiteral(
    "Title [UsedYV] [UsedISM] TOC [CalcWay1] [CalcWay2] [CalcWay3] [CalcWay23] ConclusionNumber ObjectName "
    "ObjectNameRod Year TargetRtf TasksRtf ObjectDescriptionRtf EvacuationWaysRtf FireHazardRtf_1 "
    "FireHazardRtf_2 FireHazardRtf_3 FireHazardRtf_4 FireHazardRtf_5 FireHazardRtf_6 FireHazardRtf_7 "
    "FireHazardRtf_8 FireHazardRtf_9 FireDangerRtf FireSafetiSystemsRtf PersonsInfoRtf "
    "[DocRetreat:DocRetreatRtf] [ComplexEvents:ComplexEventsRtf] [chkIsShowPersonCountColumnChecked] "
    "MaxPersonCount MaxPersonCountUnit [MGNExist] [MGNNotExist] [M4NotExist] MaxMGNCount MaxMGNCountUnit "
    "MaxMMPersonCount GorNagruzkaTable FloorList33 RoomProemSizeRtf AttachList01 AttachList02 "
    "ScenarioTemplate34 ScenarioTemplate29 RoomFireFrequencyTable ScenarioFireFrequencyTable "
    "FireSafetySystemsTable GroupAndScenario PostList GroupInRoomHours QCalc RoomAndScenario "
    "RiskTableByScenario3 PivotRiskTable3 PromRiskIndivTable IndivRiskForPost PromRisksBuildingCalc "
    "[ConditionTrue] [ConditionFalse] [ConditionTrueLowRisk] [RiskUnconfirmed:RiskUnconfirmedReasons] ");
// Each of the three last words holds two placeholders in one block, so the four marks stand or
// fall together when the word is left out.
const QString PartTitle =
    QStringLiteral("ConfirmOrganization ConfirmPost ConfirmName AgreeOrganization AgreePost AgreeName "
                   "[Calc1NotEmpty:Calc1Post,Calc1Name] [Calc2NotEmpty:Calc2Post,Calc2Name] "
                   "[Calc3NotEmpty:Calc3Post,Calc3Name]");
// Common to ScenarioTemplate1 and ScenarioTemplate34. It has no closing blank, so the word added
// for the latter brings its own in front.
const QString PartList1 = QStringLiteral(
    "ScenarioNumber ScenarioName ScenarioFirst [IsGorNagruzkaHard] ScenarioGorNagruzkaLit CalcAreaStr "
    "TypeFireProc GorNagruzkaTable");
// Made to be appended: the blank is at the front, and whatever follows has to begin with one too.
const QString PartEvacuation = QStringLiteral(" EvacTableListYv ScenarioPersonCount ScenarioPersonCountUnit "
                                              "ScenarioMMPersonCount [MaxCongestionTimeFit] "
                                              "[NotMaxCongestionTimeFit]");

// The strings above must be defined before this table. Objects of one source file are initialized
// in the order they stand, and the table copies and joins them. A chain name often equals the
// template's own name, but ScenarioTemplate1, 2 and 3 use "NextScenario" marks and AttachTemplate
// its own.
const TPartMarks PartTable[] = {
    {"ReportTemplate.docx", PartPublic + QStringLiteral("ScenarioTemplate3"), nullptr},
    {"ReportTemplate002.docx",
     PartPublic +
         QStringLiteral("ScenarioTemplate26 ScenarioTemplate51 ScenarioTemplate52 ScenarioTemplate53 "
                        "ScenarioTemplate54"),
     nullptr},
    {"PromReportTemplate.docx", PartIndustrial + QStringLiteral("ScenarioTemplate3"), nullptr},
    {"PromReportTemplate002.docx", PartIndustrial + QStringLiteral("ScenarioTemplate51 ScenarioTemplate52"),
     nullptr},
    {"Title.docx", PartTitle, nullptr},
    {"TitleSample.docx", PartTitle, nullptr},
    {"ScenarioTemplate24.docx",
     QStringLiteral("CurScen Kobn Ksoue Kpdz Kapi [Kobn0] [Kobn1] [Kobn2] [Ksoue0] [Ksoue1] [Ksoue2] [Kpdz0] "
                    "[Kpdz1] [Kpdz2] [Kapi0] [Kapi1] [Kapi2]"),
     "ScenarioTemplate24"},
    {"ScenarioTemplate1.docx", PartList1, "NextScenario"},
    {"ScenarioTemplate34.docx", PartList1 + QStringLiteral(" SchemaPictureXq3"), "ScenarioTemplate34"},
    {"ScenarioTemplate2.docx",
     QStringLiteral("[ShowScenarioNumber] [NotShowScenarioNumber] ScenarioNumber2 ScenarioName "
                    "TableResultForScenario NeevacCount TableResultForScenarioNote CalcRisks"),
     "NextScenario2"},
    {"ScenarioTemplate3.docx",
     QStringLiteral("ScenarioNumber3 ScenarioName FireSite3 CalcPointCount GorNagruzka3 GorNagruzkaTable "
                    "TModel3 T03 DefaultRoomHr3 SchemaPictureXq3") +
         PartEvacuation + QStringLiteral(" [NotOFPqInAllRooms] ZoneReport3 ScenarioTemplate2"),
     "NextScenario3"},
    {"ScenarioTemplate26.docx",
     QStringLiteral("ScenarioNumber3 ScenarioName FireSite3 CalcPointCount CalcPointCountUnit GorNagruzka3 "
                    "GorNagruzkaTable TModel3 T03 T03C DefaultRoomHr3 SchemaPictureXq3"),
     "ScenarioTemplate26"},
    {"ScenarioTemplate51.docx",
     QStringLiteral("ScenarioName MinParamOFPName XqChartAvgOfp XqTableAvgOfp XqTableResultOfp XqVisionOfp"),
     "ScenarioTemplate51"},
    {"ScenarioTemplate52.docx",
     QStringLiteral("ScenarioName ScenarioEvacDescription [ScenarioEvacCond:ScenarioEvacCond] "
                    "ScenarioEvacDescriptionRtf") +
         PartEvacuation,
     "ScenarioTemplate52"},
    {"ScenarioTemplate53.docx",
     QStringLiteral("ScenarioName TableResultForScenario NeevacCount Pe TableResultForScenarioNote"),
     "ScenarioTemplate53"},
    {"ScenarioTemplate54.docx", QStringLiteral("ScenarioName CalcRisks"), "ScenarioTemplate54"},
    {"AttachTemplate.docx", QStringLiteral("AttachFullName AttachContent"), "AttachTemplate"},
};

// One word of a list: its paragraph and what the checker names when the paragraph is missing, in
// the checker's order (placeholders, then blocks, then texts).
struct TPartPiece {
    // Ready XML of a whole paragraph, so leaving a piece out means not appending it.
    QByteArray Paragraph;
    QStringList Texts; // as they stand in the document
    // The exact wording the checker uses in its report, which may name a literal text by less than
    // Texts holds.
    QString Missing;
};

// Turns a word list into paragraphs to build a template from and texts to look for. Words are
// split at blanks, which is why the items of a block are separated by commas and no name may
// contain a blank.
std::vector<TPartPiece> PartPieces(const QString &AWords)
{
    std::vector<TPartPiece> pieces;
    for (const QString &w : AWords.split(u' ', Qt::SkipEmptyParts)) {
        TPartPiece p;
        // The contents are a field and not a mark. Texts stays empty, so the test on the shipped
        // documents does not search their story for it, while the checker's own wording goes into
        // Missing.
        if (w == QLatin1String("TOC")) {
            p.Paragraph = "<w:p><w:fldSimple w:instr=\" TOC \\o &quot;1-3&quot; \"><w:r><w:t>Содержание</w:t>"
                          "</w:r></w:fldSimple></w:p>";
            p.Missing = QStringLiteral("поле оглавления (TOC)");
        } else if (w.startsWith(u'[')) {
            // Drops the brackets: "[Calc1NotEmpty:Calc1Post,Calc1Name]" becomes
            // "Calc1NotEmpty:Calc1Post,Calc1Name", and the part before the colon is the block's
            // name.
            const QString inner = w.mid(1, w.size() - 2);
            const QString block = inner.section(u':', 0, 0);
            QStringList marks, texts;
            // Without a colon this section is empty and the loop does not run, which leaves a
            // block with nothing inside.
            for (const QString &m : inner.section(u':', 1).split(u',', Qt::SkipEmptyParts)) {
                if (m.startsWith(u'{'))
                    texts << m;
                else
                    marks << QStringLiteral("{Var_") + m + u'}';
            }
            const QString start = QStringLiteral("{If_") + block + u'}';
            const QString end = QStringLiteral("{EndIf_") + block + u'}';
            // The contents go between the two block marks because a placeholder outside its block
            // is an error of its own. Keeping all of it in one paragraph also means the blocks
            // stay balanced when the piece is left out.
            p.Paragraph = GrbDocx::Para(start + marks.join(QString()) + texts.join(QString()) + end);
            // Taken before the texts are shortened below, since the search in a document needs
            // them in full.
            p.Texts = QStringList{start, end} + marks + texts;
            // The checker names a literal text by its beginning.
            for (QString &t : texts)
                t = t.section(u'_', 0, 0) + u'_';
            // The order follows the report: placeholders, then block marks, then texts. For
            // "[ShowTotalRiskTab:{TOTALRISKTAB_QV}]" it gives "{If_ShowTotalRiskTab},
            // {EndIf_ShowTotalRiskTab}, {TOTALRISKTAB_".
            p.Missing = (marks + QStringList{start, end} + texts).join(QStringLiteral(", "));
        } else {
            p.Missing = QStringLiteral("{Var_") + w + u'}';
            p.Paragraph = GrbDocx::Para(p.Missing);
            p.Texts = {p.Missing};
        }
        pieces.push_back(p);
    }
    return pieces;
}

} // namespace

// A template written to the table with every mark passes; with any one of them missing, the checker
// names exactly that one.
TEST_F(TTemplateContractFixture, ATemplateMissingAMarkOfItsListIsToldWhich)
{
    for (const TPartMarks &t : PartTable) {
        SCOPED_TRACE(t.File);
        const std::vector<TPartPiece> pieces = PartPieces(t.Words);
        // Kept apart from the pieces and put last in every file, so no run fails because of the
        // chain mark. Without a chain it is an empty array and adds nothing.
        const QByteArray chain =
            t.Chain ? GrbDocx::Para(QStringLiteral("{Var_%1}").arg(QLatin1String(t.Chain))) : QByteArray();
        // Writes the template without the piece at that index and checks it. Every call overwrites
        // the same file, because the name decides which contract is used.
        auto write = [&](size_t ALeftOut) {
            QByteArray body;
            for (size_t i = 0; i < pieces.size(); ++i)
                if (i != ALeftOut)
                    body += pieces[i].Paragraph;
            GrbDocx::Write(Path(t.File), body + chain);
            return CheckTemplate(Path(t.File));
        };
        // An index one past the end matches no piece, so nothing is left out.
        const TTemplateCheck whole = write(pieces.size());
        EXPECT_TRUE(whole.Ok()) << whole.Report().toStdString();
        for (size_t i = 0; i < pieces.size(); ++i) {
            const TTemplateCheck check = write(i);
            // The whole report is compared, not searched, so an extra block or chain error beside
            // the missing mark fails the test as well.
            EXPECT_EQ(check.Report().toStdString(), QStringLiteral("В шаблоне \"%1\" нет меток: %2")
                                                        .arg(QLatin1String(t.File), pieces[i].Missing)
                                                        .toStdString());
        }
    }
}

// The shipped templates hold every mark of their list, read from the documents themselves.
TEST(TemplateContract, EveryShippedTemplateHoldsItsWholeList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const TPartMarks &t : PartTable) {
        SCOPED_TRACE(t.File);
        const QString path = ContractTestCopy(QLatin1String(t.File), dir.path());
        ASSERT_FALSE(path.isEmpty());
        std::unique_ptr<TWordReport> doc = TWordReport::Create(path);
        ASSERT_TRUE(doc->IsSupported());
        // Read once per template; every text of the list is then looked for in it.
        const QString story = doc->StoryText();
        for (const TPartPiece &p : PartPieces(t.Words))
            for (const QString &text : p.Texts) {
                // A shipped table holds its own cells; the list's sample cell stands for any of them.
                const QString want = text.startsWith(QLatin1String("{TOTALRISKTAB_"))
                                         ? QStringLiteral("{TOTALRISKTAB_")
                                         : text;
                EXPECT_TRUE(story.contains(want)) << want.toStdString();
            }
    }
}

// ---- how the templates look --------------------------------------------------------------------

// Each template opens in another word processor and its first page shows something: text in dark
// pixels on white.
TEST(TemplateContractRender, EveryShippedTemplateRendersItsFirstPage)
{
    if (FindLibreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The packages go to a folder of their own: the PDF files come out beside them.
    const QString docs = dir.path() + QStringLiteral("/docx");
    ASSERT_TRUE(QDir().mkpath(docs));
    QStringList copies;
    for (const QString &name : ContractShippedNames())
        copies << ContractTestCopy(name, docs);
    // A failed copy is a null string in the list, so one look at the list covers all the copies.
    ASSERT_FALSE(copies.contains(QString()));
    // All the files go in one call. The result must have one entry per source, and an empty entry,
    // caught in the loop, means that file was not converted.
    const QStringList pdfs = ConvertAllWithLibreOffice(copies, QStringLiteral("pdf"), dir.path());
    ASSERT_EQ(pdfs.size(), copies.size());
    for (const QString &pdf : pdfs) {
        SCOPED_TRACE(pdf.toStdString());
        ASSERT_FALSE(pdf.isEmpty());
        const QString png = RenderPdfFirstPage(pdf, dir.path(), 60);
        ASSERT_FALSE(png.isEmpty());
        // QImage reports an unreadable picture by being null. That is asserted before the division
        // by its width below.
        const QImage page(png);
        ASSERT_FALSE(page.isNull());
        // A4 upright.
        EXPECT_NEAR(double(page.height()) / page.width(), 297.0 / 210.0, 0.02);
        // Counts the pixels whose grey value is below 160, each comparison adding 0 or 1. White is
        // 255, so the paper and the faint edges of letters stay out of the count.
        qsizetype dark = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                dark += qGray(page.pixel(x, y)) < 160;
        // The main templates' first page holds only the title mark, a line of text.
        EXPECT_GT(dark, 40) << "a blank first page";
    }
}

// ---- the templates put together -----------------------------------------------------------------

namespace {

// How one sub-template is repeated: the first copy replaces Start in the main document, and every
// later copy replaces the Chain mark that the copy before it brought along.
struct TContractChain {
    const char *Start;
    const char *File;
    const char *Chain;
};

// Fills what the report steps would: the title, each chain of sub-templates with two copies (each
// copy's name filled before the next goes in), then every other mark with a sample text and every
// block kept. Returns the document, saved as AOut.
QString ContractAssemble(const QString &ADir, const QString &AMain,
                         const std::vector<TContractChain> &AChains, bool AIndustrial, const QString &AOut)
{
    // The sub-templates are later named without a folder; the caller puts them all in ADir, beside
    // the main template.
    std::unique_ptr<TWordReport> doc = TWordReport::CreateByTemplate(ADir + u'/' + AMain);
    // This text holds none of the expected headings, so the caller's checks fail instead of
    // working on an unreadable document.
    if (!doc->IsSupported())
        return QStringLiteral("<unreadable>");
    doc->ReplaceFile(QStringLiteral("{Var_Title}"), QStringLiteral("Title.docx"));
    for (const TContractChain &c : AChains) {
        // Where the next copy goes: the main document's mark at first, the chain mark from then
        // on.
        QString at = QLatin1String(c.Start);
        const QString chain = QLatin1String(c.Chain);
        // Two copies are the fewest that prove the chain works, because the second can go in only
        // where the first one's mark stands.
        for (int i = 1; i <= 2; ++i) {
            EXPECT_TRUE(doc->ReplaceFile(at, QLatin1String(c.File), true)) << c.File << " " << i;
            doc->ReplaceText(QStringLiteral("{Var_ScenarioName}"), QStringLiteral("Пожар %1").arg(i));
            doc->ReplaceText(QStringLiteral("{Var_AttachFullName}"), QStringLiteral("Документ %1").arg(i));
            // The template holds two variants of its heading in opposite blocks. On its own it
            // keeps the numbered one; inside ScenarioTemplate3, below, the other one is kept.
            if (QLatin1String(c.File) == QLatin1String("ScenarioTemplate2.docx")) {
                doc->KeepBlock(QStringLiteral("ShowScenarioNumber"));
                doc->DeleteBlock(QStringLiteral("NotShowScenarioNumber"));
            }
            if (QLatin1String(c.File) == QLatin1String("ScenarioTemplate3.docx")) {
                // A template within a template. The main document's own "{Var_ScenarioTemplate2}"
                // must be used up by now, or this call could fill that place instead of the one in
                // the new copy.
                doc->ReplaceFile(QStringLiteral("{Var_ScenarioTemplate2}"),
                                 QStringLiteral("ScenarioTemplate2.docx"));
                doc->KeepBlock(QStringLiteral("NotShowScenarioNumber"));
                doc->DeleteBlock(QStringLiteral("ShowScenarioNumber"));
                // The inner template goes in once per copy, so its chain mark has no successor and
                // is emptied here. Left in, it would be filled later like an ordinary mark and
                // show up in the report.
                doc->ReplaceText(QStringLiteral("{Var_NextScenario2}"), QString());
            }
            at = chain;
        }
        if (QLatin1String(c.File) == QLatin1String("ScenarioTemplate3.docx")) {
            // The last copy's chain mark goes with the page break before it, as the appendix step types it.
            EXPECT_TRUE(doc->Locate(chain, true));
            doc->PressBackspace();
            doc->PressBackspace();
            doc->PressDelete();
            doc->PressBackspace();
            if (AIndustrial) {
                doc->PressBackspace();
                doc->PressBackspace();
            }
        } else {
            // The other templates have no page break to remove, so the last mark simply goes with
            // its paragraph. This has to happen before the next chain starts, because several
            // chains share a mark, such as "{Var_AttachTemplate}".
            doc->DeleteParagraph(chain, false);
        }
    }
    // Matches a placeholder or a total-risk parameter up to its first closing brace. Excluding
    // braces inside keeps two neighbouring marks from being taken as one.
    static const QRegularExpression marks(QStringLiteral(R"(\{(?:Var_|TOTALRISKTAB_)[^{}]*\})"));
    static const QRegularExpression blocks(QStringLiteral(R"(\{If_([^{}]+)\})"));
    // The names are collected in full before KeepBlock changes the document, and a name used by
    // several blocks is handled once.
    for (const QString &b : [&] {
             QStringList names;
             for (auto it = blocks.globalMatch(doc->StoryText()); it.hasNext();)
                 names << it.next().captured(1);
             names.removeDuplicates();
             return names;
         }())
        doc->KeepBlock(b);
    // The story is read anew after the blocks are settled. The iterator works on its own copy of
    // that text, so replacing marks in the document does not disturb the loop.
    for (auto it = marks.globalMatch(doc->StoryText()); it.hasNext();) {
        const QString m = it.next().captured(0);
        // "{Var_Year}" loses its first five characters and the closing brace and becomes "[Year]".
        // The sample has no curly brace, so the caller can take any brace left in the story for an
        // unfilled mark.
        doc->ReplaceText(m, m.startsWith(QLatin1String("{TOTALRISKTAB_"))
                                ? QStringLiteral("0,5")
                                : u'[' + m.mid(5).chopped(1) + u']');
    }
    // Comes after all replacements, so that the contents list the final headings and not the marks
    // that stood in them.
    doc->UpdateTableOfContents();
    doc->SaveAs(AOut);
    return doc->StoryText();
}

} // namespace

// Builds the four main reports from the shipped templates in the way the report steps do, checks
// their text, and then lets LibreOffice convert the saved files.
TEST(TemplateContractAssembly, TheShippedTemplatesMakeWholeReports)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tpl = dir.path() + QStringLiteral("/templates");
    ASSERT_TRUE(QDir().mkpath(tpl));
    for (const QString &name : ContractShippedNames())
        ASSERT_FALSE(ContractTestCopy(name, tpl).isEmpty());
    // The order of the chains is part of the case. ScenarioTemplate2 is done here, before
    // ScenarioTemplate3 is added at the end of the older list, because the latter brings the same
    // mark in again.
    const std::vector<TContractChain> publicCommon = {
        {"{Var_ScenarioTemplate24}", "ScenarioTemplate24.docx", "{Var_ScenarioTemplate24}"},
        {"{Var_ScenarioList1}", "ScenarioTemplate1.docx", "{Var_NextScenario}"},
        {"{Var_ScenarioTemplate34}", "ScenarioTemplate34.docx", "{Var_ScenarioTemplate34}"},
        {"{Var_ScenarioTemplate2}", "ScenarioTemplate2.docx", "{Var_NextScenario2}"},
        {"{Var_AttachList02}", "AttachTemplate.docx", "{Var_AttachTemplate}"},
    };
    // Both places take ScenarioTemplate34.docx and so share its chain mark. The one named like the
    // mark has to be finished first; otherwise the second copy for "{Var_ScenarioTemplate29}"
    // could land in the other place.
    const std::vector<TContractChain> industrialCommon = {
        {"{Var_ScenarioTemplate34}", "ScenarioTemplate34.docx", "{Var_ScenarioTemplate34}"},
        {"{Var_ScenarioTemplate29}", "ScenarioTemplate34.docx", "{Var_ScenarioTemplate34}"},
        {"{Var_AttachList02}", "AttachTemplate.docx", "{Var_AttachTemplate}"},
    };
    // The positions in this list matter, since the industrial variant below takes entries out of
    // it by index.
    const std::vector<TContractChain> newer = {
        {"{Var_AttachList01}", "AttachTemplate.docx", "{Var_AttachTemplate}"},
        {"{Var_ScenarioTemplate26}", "ScenarioTemplate26.docx", "{Var_ScenarioTemplate26}"},
        {"{Var_ScenarioTemplate51}", "ScenarioTemplate51.docx", "{Var_ScenarioTemplate51}"},
        {"{Var_ScenarioTemplate52}", "ScenarioTemplate52.docx", "{Var_ScenarioTemplate52}"},
        {"{Var_ScenarioTemplate53}", "ScenarioTemplate53.docx", "{Var_ScenarioTemplate53}"},
        {"{Var_ScenarioTemplate54}", "ScenarioTemplate54.docx", "{Var_ScenarioTemplate54}"},
    };
    const TContractChain older = {"{Var_ScenarioTemplate3}", "ScenarioTemplate3.docx", "{Var_NextScenario3}"};
    struct TCase {
        const char *Main;
        bool Industrial;
        std::vector<TContractChain> Chains;
        // The number of chains whose sub-template has the scenario name mark. The older public
        // report has six chains, but ScenarioTemplate24 and AttachTemplate have no such mark,
        // which leaves 4.
        int Copies; // sections named after a scenario
    };
    std::vector<TContractChain> publicNewer = publicCommon, industrialNewer = industrialCommon;
    publicNewer.insert(publicNewer.end(), newer.begin(), newer.end());
    // Entries 2 and 3, ScenarioTemplate51 and ScenarioTemplate52, are the only new appendices the
    // industrial layout has. The attachment list at the front is added separately.
    industrialNewer.insert(industrialNewer.end(), newer.begin() + 2, newer.begin() + 4);
    industrialNewer.push_back(newer.front());
    std::vector<TContractChain> publicOlder = publicCommon, industrialOlder = industrialCommon;
    publicOlder.push_back(older);
    industrialOlder.push_back(older);
    const TCase cases[] = {
        {"ReportTemplate.docx", false, publicOlder, 4},
        {"ReportTemplate002.docx", false, publicNewer, 8},
        {"PromReportTemplate.docx", true, industrialOlder, 3},
        {"PromReportTemplate002.docx", true, industrialNewer, 4},
    };
    QStringList reports;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Main);
        const QString out = dir.path() + QStringLiteral("/Report_") + QLatin1String(c.Main);
        const QString story = ContractAssemble(tpl, QLatin1String(c.Main), c.Chains, c.Industrial, out);
        // Nothing is left unfilled, no chain mark stays behind and each chain made its copies.
        EXPECT_FALSE(story.contains(u'{')) << story.toStdString();
        // The contents list the scenario headings too, each entry followed by its page tab.
        EXPECT_EQ(story.count(QRegularExpression(QStringLiteral("Пожар 1(?!\t)"))), c.Copies)
            << story.toStdString();
        EXPECT_EQ(story.count(QRegularExpression(QStringLiteral("Пожар 2(?!\t)"))), c.Copies);
        // "{Var_AttachList02}" is a chain in all four reports, while "{Var_AttachList01}" is one
        // in the newer layouts only. In the older ones it is filled as a plain mark, so the second
        // document appears once there and twice in the newer.
        EXPECT_EQ(story.count(QStringLiteral("Документ 2")),
                  c.Main == QLatin1String("ReportTemplate.docx") ||
                          c.Main == QLatin1String("PromReportTemplate.docx")
                      ? 1
                      : 2);
        // The older appendix keeps the page break between its two copies only.
        const bool withAppendix3 = !QLatin1String(c.Main).contains(QLatin1String("002"));
        // Each of the two copies of ScenarioTemplate3 brings a page break, and the key presses
        // take away the last one. Two breaks here would mean that they missed it, none that they
        // went too far.
        EXPECT_EQ(story.count(u'\f'), withAppendix3 ? 1 : 0);
        EXPECT_TRUE(story.contains(QStringLiteral("ОТЧЕТ")));
        reports << out;
    }
    // Placed after the loop, so the text checks run even where LibreOffice is absent and only the
    // conversion is skipped.
    if (FindLibreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    for (const QString &pdf : ConvertAllWithLibreOffice(reports, QStringLiteral("pdf"), dir.path()))
        EXPECT_FALSE(pdf.isEmpty());
}
