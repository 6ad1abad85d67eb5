// Sections of the report repeated once per scenario, on small sub-templates written by the tests.
#include "test_GeneralReportBuilderFixture.h"

#include "base/FloatUtils.h"
#include "fire/XqReport.h"
#include "fire/test_XqReportModel.h"
#include "flow/u_YV_ReportCommon.h"
#include "plan/u_GraphicXQ.h"
#include "zone/u_OvindraParams.h"

#include <pugixml.hpp>
#include <sstream>

namespace {

// Turns a bare name into a full placeholder, so NextScenario becomes {Var_NextScenario}. The same
// spelling serves the templates written here and the searches for marks left over in the story.
// Names pass through Latin-1, so they must stay ASCII.
QString ScTestMark(const char *AName)
{
    return QStringLiteral("{Var_%1}").arg(QString::fromLatin1(AName));
}

// A paragraph holding only a page break.
QByteArray ScTestPageBreak()
{
    // In the story text this paragraph reads as \f followed by the \r that ends it, which is how
    // the expected strings below spell a page break.
    return "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
}

// The report's verdict on congestion preset, as its filling from the model would leave it.
struct TScTestReportAccess : TYVReportCommon {
    using TYVReportCommon::FMaxCongestionTimeMin;
};

} // namespace

// A test first adds scenarios and writes the sub-templates it needs, then calls Build with a main
// template and a body that runs the insert methods under test. What the body returns is kept in a
// captured variable, and the written document is judged by its plain story text.
class TReportScenariosTest : public TReportBuilderTest {
protected:
    // Generates the report of the main template's paragraphs with the body; the story of the
    // written document, empty when the run failed. Progress texts are collected in Messages.
    QString Build(const QByteArray &AMainBody, std::function<void(TTestReportBuilder &)> ABody,
                  bool AConvert = false)
    {
        // Written under the name the builder itself asks for, so it must be on disk before
        // Generate. Sub-templates are not touched here and stay as the test last wrote them.
        Template(Builder->GetTemplateName(), AMainBody);
        Builder->Body = std::move(ABody);
        int last = 0;
        QString lastText;
        // The handler captures this call's locals by reference, so it is good for runs inside
        // Build alone. A later Build on the same builder replaces it.
        Builder->OnProgress = [&](TGeneralReportBuilder *, int AProgress, const QString &AText) {
            last = AProgress;
            lastText = AText;
            if (!AText.isEmpty())
                Messages << AText;
            // Called for empty texts too, unlike the collecting above, and while the report is
            // still being made, so a test can look at the half-filled document through
            // Builder->Word().
            if (OnMessage)
                OnMessage(AText);
        };
        // As the program's run does: the figures the sections print first.
        Builder->PrepareFigures();
        Builder->Generate();
        // The last progress value tells how the run ended: 100 stands for a written report. The
        // last text is printed on failure because it carries the reason.
        EXPECT_EQ(last, 100) << lastText.toStdString();
        // A fatal ASSERT cannot be used in a function that returns a value, so the failure is
        // recorded by the EXPECT and an empty story goes back. Callers' checks for expected text
        // then fail as well instead of reading a stale document.
        if (last != 100)
            return QString();
        // Conversion to PDF is asked for by a few tests or single cases, where the document's
        // structure and not just its text is to be proved readable.
        if (AConvert)
            ExpectConvertsToPdf(Builder->ReportFileName);
        return Output();
    }
    // Shorthand for templates of plain paragraphs: one string makes one paragraph. The QByteArray
    // form is for bodies that need raw markup.
    QString Build(const QStringList &AMainParas, std::function<void(TTestReportBuilder &)> ABody,
                  bool AConvert = false)
    {
        return Build(GrbDocx::Paras(AMainParas), std::move(ABody), AConvert);
    }

    // The index counts from zero while the printed scenario numbers start at one, so Scenario(1)
    // is the one shown as number 2.
    TScenario *Scenario(int AIndex) { return Gp->ScenarioList().GetItem(AIndex); }
    void NameScenarios()
    {
        // Steps through the Cyrillic capitals by code: index 0 gives "Пожар А" and index 2 "Пожар
        // В". It reaches just the scenarios already in the list, so call it again after adding
        // more.
        for (int i = 0; i < Gp->ScenarioList().Count(); ++i)
            Scenario(i)->FireModel()->SetName(QStringLiteral("Пожар %1").arg(QChar(u'А' + i)));
    }

    // Builds add to this list and do not clear it. A test that counts messages over several runs
    // has to clear it before the run it looks at.
    QStringList Messages;
    // Stays set from one Build to the next within a test; a test that captures loop locals in it
    // must assign it anew in that loop.
    std::function<void(const QString &AText)> OnMessage;
};

// ---- chaining ---------------------------------------------------------------------------------

TEST_F(TReportScenariosTest, ScenarioListGivesOneNumberedCopyPerScenario)
{
    // The closing NextScenario mark is the chain mark: it shows where the following scenario's
    // copy goes. It has to be gone from the finished story, which the check for "{Var_" below
    // covers.
    Template(
        QStringLiteral("ScenarioTemplate1.docx"),
        GrbDocx::Paras({QStringLiteral("Сценарий {Var_ScenarioNumber}: {Var_ScenarioName}"),
                        QStringLiteral("Вид горения: {Var_TypeFireProc}."), ScTestMark("NextScenario")}));
    // The counts must rise, because the loop adds just the difference: one scenario in the first
    // pass, two more in the second. The fixture's project is shared by both passes.
    for (int count : {1, 3}) {
        SCOPED_TRACE(count);
        AddScenarios(count - Gp->ScenarioList().Count());
        NameScenarios();
        bool result = false;
        const QString story =
            Build({QStringLiteral("До"), ScTestMark("ScenarioList1"), QStringLiteral("После")},
                  [&result](TTestReportBuilder &B) { result = B.InsertScenarioList1(); });
        EXPECT_TRUE(result);
        QStringList copies;
        // The expected copies are joined with nothing between them, so an extra empty paragraph
        // between two scenarios would fail the test. The kind of burning is not set here; the
        // sentence is the one a newly added scenario gives.
        for (int i = 0; i < count; ++i)
            copies << QStringLiteral("Сценарий %1: Пожар %2\rВид горения: круговое распространение по "
                                     "твердой горючей нагрузке.\r")
                          .arg(i + 1)
                          .arg(QChar(u'А' + i));
        EXPECT_TRUE(story.contains(QStringLiteral("До\r") + copies.join(QString()))) << story.toStdString();
        EXPECT_FALSE(story.contains(QStringLiteral("{Var_"))) << story.toStdString();
        EXPECT_TRUE(story.contains(QStringLiteral("После")));
    }
}

TEST_F(TReportScenariosTest, EachCopyHoldsOneChainMarkUntilTheLastIsRemoved)
{
    // The appendix filler runs while its copy is the only one with marks: one chain mark then.
    Template(QStringLiteral("ScenarioTemplate54.docx"),
             GrbDocx::Paras(
                 {QStringLiteral("Расчет риска: {Var_ScenarioName}"), ScTestMark("ScenarioTemplate54")}));
    for (int count : {1, 3}) {
        SCOPED_TRACE(count);
        AddScenarios(count - Gp->ScenarioList().Count());
        NameScenarios();
        QList<int> marksAtFill;
        // The progress message of the appendix is used as a probe: at that moment the marks
        // present in the working document are counted. The list is local to this pass, so the hook
        // is set again in each one.
        OnMessage = [&](const QString &AText) {
            if (AText.startsWith(QStringLiteral("Вставка приложений 5.4: ")))
                marksAtFill << int(Builder->Word()->StoryText().count(ScTestMark("ScenarioTemplate54")));
        };
        bool result = false;
        const QString story = Build({ScTestMark("ScenarioTemplate54"), QStringLiteral("Конец")},
                                    [&result](TTestReportBuilder &B) { result = B.InsertAppendix54(); });
        EXPECT_TRUE(result);
        // Checks two things at once: the message came once per scenario, and one mark was present
        // each time. For three scenarios the list must be 1, 1, 1. The parentheses matter, since
        // braces would make a list of the two numbers count and 1.
        EXPECT_EQ(marksAtFill, QList<int>(count, 1));
        QString expected;
        for (int i = 0; i < count; ++i)
            expected += QStringLiteral("Расчет риска: Пожар %1\r").arg(QChar(u'А' + i));
        EXPECT_TRUE(story.startsWith(expected + QStringLiteral("Конец"))) << story.toStdString();
    }
}

// With three scenarios and no place to continue from, the section holds the first copy alone, and
// one message names the template at fault.
TEST_F(TReportScenariosTest, SubTemplateWithoutChainMarkStopsWithAMessage)
{
    // Name is the sub-template's file, Start the mark in the main template where the section
    // begins. The two differ for ScenarioTemplate1.docx, whose section starts at ScenarioList1.
    struct TCase {
        const char *Name;
        const char *Start;
        std::function<bool(TTestReportBuilder &)> Insert;
    };
    const TCase cases[] = {
        {"ScenarioTemplate1.docx", "ScenarioList1",
         [](TTestReportBuilder &B) { return B.InsertScenarioList1(); }},
        {"ScenarioTemplate54.docx", "ScenarioTemplate54",
         [](TTestReportBuilder &B) { return B.InsertAppendix54(); }},
        {"ScenarioTemplate26.docx", "ScenarioTemplate26",
         [](TTestReportBuilder &B) { return B.InsertScenarioList26(false); }},
    };
    AddScenarios(3);
    NameScenarios();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Build appends to the list, so without this the messages of an earlier case would still
        // be there when this case's are searched.
        Messages.clear();
        Template(QString::fromLatin1(c.Name), GrbDocx::Paras({QStringLiteral("Копия: {Var_ScenarioName}")}));
        bool result = false;
        const QString story = Build({ScTestMark(c.Start), QStringLiteral("Конец")},
                                    [&](TTestReportBuilder &B) { result = c.Insert(B); });
        // True means that the section was put into the report, not that it holds a copy for every
        // scenario; the shortfall is told by the message.
        EXPECT_TRUE(result);
        EXPECT_TRUE(story.startsWith(QStringLiteral("Копия: Пожар А\rКонец"))) << story.toStdString();
        // Counting in a string list compares whole elements, so the message must be exactly this
        // text with this file name, given once and not once per scenario left out.
        EXPECT_EQ(
            Messages.count(
                QStringLiteral("В шаблоне \"%1\" нет метки продолжения").arg(QString::fromLatin1(c.Name))),
            1)
            << Messages.join(u'|').toStdString();
    }
}

// A missing chain mark matters only when another copy has to follow, so a single scenario must
// fill its section without the message.
TEST_F(TReportScenariosTest, OneScenarioNeedsNoChainMark)
{
    AddScenarios(1);
    Template(QStringLiteral("ScenarioTemplate1.docx"), GrbDocx::Paras({QStringLiteral("Один")}));
    const QString story =
        Build({ScTestMark("ScenarioList1")}, [](TTestReportBuilder &B) { B.InsertScenarioList1(); });
    EXPECT_TRUE(story.startsWith(QStringLiteral("Один")));
    EXPECT_FALSE(Messages.join(u'|').contains(QStringLiteral("метки продолжения")));
}

TEST_F(TReportScenariosTest, MissingSubTemplateOrPlaceholderDropsTheSection)
{
    // A template set of the user's own that lacks both sub-templates, with no compiled-in set behind it.
    Builder->BuiltInTemplateFolder.clear();
    AddScenarios(2);
    // Both start as true so that a body that was not run cannot pass for a refusal.
    bool list34 = true;
    bool list1 = true;
    const QString story =
        Build({QStringLiteral("До"), ScTestMark("ScenarioTemplate34"), QStringLiteral("После")},
              [&](TTestReportBuilder &B) {
                  // The first call finds its mark in the main template but no sub-template; the
                  // second finds neither. Both must answer false and let the run go on to its end.
                  list34 = B.InsertScenarioList34();
                  list1 = B.InsertScenarioList1();
              });
    EXPECT_FALSE(list34);
    EXPECT_FALSE(list1);
    // The placeholder's paragraph goes as a whole: an emptied paragraph left behind would read as
    // "До\r\rПосле".
    EXPECT_TRUE(story.startsWith(QStringLiteral("До\rПосле"))) << story.toStdString();
}

TEST_F(TReportScenariosTest, LastAppendixCopyLosesItsChainMarkAndPageBreak)
{
    AddScenarios(3);
    NameScenarios();
    // The page break stands between the copy's text and the chain mark, so it separates one
    // appendix from the next. After the last copy both have to go, or the report would get an
    // empty page there.
    Template(QStringLiteral("ScenarioTemplate3.docx"),
             GrbDocx::Paras(
                 {QStringLiteral("Приложение {Var_ScenarioNumber3}"), QStringLiteral("{Var_ScenarioName}")}) +
                 ScTestPageBreak() + GrbDocx::Para(ScTestMark("NextScenario3")));
    bool result = false;
    const QString story = Build(
        {QStringLiteral("До"), ScTestMark("ScenarioTemplate3"), QStringLiteral("После")},
        [&result](TTestReportBuilder &B) { result = B.InsertScenarioAppendix3(); }, true);
    EXPECT_TRUE(result);
    // The first two copies end in \r\f\r, their page break, while the third is followed directly
    // by "После". The whole sequence is compared from the start, so order and numbering are
    // checked too.
    EXPECT_TRUE(story.startsWith(QStringLiteral("До\rПриложение 1\rПожар А\r\f\rПриложение 2\rПожар Б\r\f\r"
                                                "Приложение 3\rПожар В\rПосле")))
        << story.toStdString();
    EXPECT_FALSE(story.contains(QStringLiteral("{Var_")));
}

// The opposite of a missing sub-template: here the nine files exist and the main template has no
// mark for them. The calls must return false and leave no copy's text in the report.
TEST_F(TReportScenariosTest, SectionWithoutItsPlaceholderIsSkipped)
{
    AddScenarios(2);
    for (const char *name : {"ScenarioTemplate1.docx", "ScenarioTemplate2.docx", "ScenarioTemplate3.docx",
                             "ScenarioTemplate26.docx", "ScenarioTemplate34.docx", "ScenarioTemplate51.docx",
                             "ScenarioTemplate52.docx", "ScenarioTemplate53.docx", "ScenarioTemplate54.docx"})
        Template(QString::fromLatin1(name), GrbDocx::Paras({QStringLiteral("Копия")}));
    QList<bool> results;
    const QString story = Build({QStringLiteral("Без разделов")}, [&results](TTestReportBuilder &B) {
        results << B.InsertScenarioList1() << B.InsertScenarioList34() << B.InsertScenarioTemplate2()
                << B.InsertScenarioAppendix3() << B.InsertScenarioList26(true) << B.InsertAppendix51()
                << B.InsertAppendix52() << B.InsertAppendix53() << B.InsertAppendix54();
    });
    // Nine refusals, one for each insert call in the body. The list has to grow with the body when
    // another section is added, as a different length fails the comparison.
    EXPECT_EQ(results, QList<bool>(9, false));
    EXPECT_TRUE(story.startsWith(QStringLiteral("Без разделов\r"))) << story.toStdString();
    EXPECT_FALSE(story.contains(QStringLiteral("Копия")));
}

// ---- fills ------------------------------------------------------------------------------------

TEST_F(TReportScenariosTest, FireSiteSentence)
{
    AddScenarios(2);
    TScenario *s = Scenario(1);
    // Appendix picks the wording. The list form declines the word for the scheme, "см. Схему", and
    // ends with a space because more text follows; the appendix form says "см. Схема" and ends at
    // the full stop.
    struct TCase {
        QString Site;
        bool Appendix;
        QString Expected;
    };
    const TCase cases[] = {
        // With no place typed and no fire room in the plan the label is not left bare.
        {QString(), false, QStringLiteral("нет данных. ")},
        {QString(), true, QStringLiteral("нет данных.")},
        {QStringLiteral("Склад"), false, QStringLiteral("Склад (см. Схему 2.1). ")},
        {QStringLiteral("Склад"), true, QStringLiteral("Склад (см. Схема 2.1).")},
    };
    for (const TCase &c : cases) {
        s->FireSite = c.Site;
        EXPECT_EQ(TGeneralReportBuilder::ScenarioFireSiteText(s, c.Appendix), c.Expected)
            << c.Site.toStdString() << c.Appendix;
    }
}

TEST_F(TReportScenariosTest, ScenarioFirstSentenceEndsWithOneFullStop)
{
    Template(QStringLiteral("ScenarioTemplate1.docx"),
             GrbDocx::Paras({QStringLiteral("[{Var_ScenarioFirst}]"), ScTestMark("NextScenario")}));
    AddScenarios(2);
    // The two scenarios take different roads through the sentence: the first has a hazard but no
    // place, the second a place and a blocked exit. The square brackets in the template make a
    // stray space or second full stop at the end visible.
    Scenario(0)->FireDangerSet.Include(fdMass);
    Scenario(1)->FireSite = QStringLiteral("Склад");
    Scenario(1)->EvacBlockSet.Include(ebExitFrom);
    const QString story =
        Build({ScTestMark("ScenarioList1")}, [](TTestReportBuilder &B) { B.InsertScenarioList1(); });
    const QString danger = Scenario(0)->GetFireDangerTextAsString();
    // The expected text below adds the full stop itself. Were the hazard text to bring its own,
    // that expectation would ask for two, so the test stops here instead.
    ASSERT_FALSE(danger.endsWith(u'.'));
    // The templates print the sentence after "Место возникновения пожара:": with no place it says so.
    EXPECT_TRUE(story.contains(QStringLiteral("[нет данных. ") + danger + QStringLiteral(".]")))
        << story.toStdString();
    // The block text is compared as it stands, trimmed and with no full stop added, unlike the
    // hazard text above.
    EXPECT_TRUE(story.contains(QStringLiteral("[Склад (см. Схему 2.1). ") +
                               Scenario(1)->GetBlockTextAsString().trimmed() + u']'))
        << story.toStdString();
}

TEST_F(TReportScenariosTest, CalcPointCountWordFollowsTheNumber)
{
    Template(QStringLiteral("ScenarioTemplate26.docx"),
             GrbDocx::Paras({QStringLiteral("в {Var_CalcPointCount} {Var_CalcPointCountUnit}"),
                             ScTestMark("ScenarioTemplate26")}));
    AddScenarios(1);
    // Russian takes the singular after 1 and also after 21, so the case of 21 proves that the word
    // follows the last digit and not merely the number one.
    const std::pair<int, const char *> cases[] = {{1, "контрольной точке"},
                                                  {21, "контрольной точке"},
                                                  {3, "контрольных точках"},
                                                  {5, "контрольных точках"}};
    for (const auto &[count, word] : cases) {
        // The list belongs to the scenario and outlives the pass, so it is emptied first;
        // otherwise the second case would count 22 points instead of 21.
        TResultItemList &points = Scenario(0)->CalcPointList();
        points.Clear();
        for (int i = 0; i < count; ++i)
            points.Add(std::make_unique<TResultItem>(nullptr, QString::number(i + 1)));
        const QString story = Build({ScTestMark("ScenarioTemplate26")},
                                    [](TTestReportBuilder &B) { B.InsertScenarioList26(false); });
        EXPECT_TRUE(story.startsWith(QStringLiteral("в %1 %2\r").arg(count).arg(QString::fromUtf8(word))))
            << story.toStdString();
    }
}

TEST_F(TReportScenariosTest, CombustibleLoadTableBySolidAndLiquidLoad)
{
    AddScenarios(1);
    TScenario *s = Scenario(0);
    // A reference into the scenario's own fire model: setting the load's kind in the loop changes
    // what the next Build reads.
    TModelParams &params = s->FireModel()->Ovindra()->XQOptions()->ModelParams;
    // Present is a text the table must show and Absent one it must not. The first two cases swap
    // the same pair, so the rows of the solid and of the liquid load are each checked both ways.
    struct TCase {
        TGorNagruzka Kind;
        bool Block;
        const char *Xml;
        const char *Present;
        const char *Absent;
    };
    const TCase cases[] = {
        {gnHard, true, "<Root><SourceData><Gor><GorTable FpMaxFact=\"12.5\"/></Gor></SourceData></Root>",
         "Линейная скорость распространения пламени", "Плотность жидкости"},
        {gnAqua, true, "<Root><SourceData><Gor><GorTable FpMaxFact=\"12.5\"/></Gor></SourceData></Root>",
         "Плотность жидкости", "Линейная скорость распространения пламени"},
        // Nodes missing from the results read as no actual area.
        {gnHard, true, "<Root/>", "Коэффициент полноты горения", "фактическая площадь"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Present);
        params.GorNagruzka = c.Kind;
        auto doc = std::make_unique<pugi::xml_document>();
        ASSERT_TRUE(doc->load_string(c.Xml));
        s->SetBlockXml(std::move(doc));
        // The results are written out as text before the run and again after it; comparing the two
        // strings catches a change anywhere in the tree, including nodes created by looking them
        // up.
        std::ostringstream before;
        s->BlockXml()->save(before);
        // The last argument asks for the PDF conversion in the liquid load's case alone.
        const QString story = Build(
            {QStringLiteral("До"), ScTestMark("GorNagruzkaTable"), QStringLiteral("После")},
            [s](TTestReportBuilder &B) { B.InsertGorNagruzkaTable(s); }, c.Kind == gnAqua);
        EXPECT_TRUE(story.contains(QString::fromUtf8(c.Present))) << story.toStdString();
        EXPECT_FALSE(story.contains(QString::fromUtf8(c.Absent)));
        EXPECT_FALSE(story.contains(ScTestMark("GorNagruzkaTable")));
        std::unique_ptr<TWordReport> out = TWordReport::Create(Builder->ReportFileName);
        // Counted in the saved file opened anew, so it shows what was written and not the
        // builder's working state.
        EXPECT_EQ(out->TablesCount(), 1);
        // The results are read, never changed.
        std::ostringstream after;
        s->BlockXml()->save(after);
        EXPECT_EQ(after.str(), before.str());
    }
    auto withAreaDoc = std::make_unique<pugi::xml_document>();
    ASSERT_TRUE(withAreaDoc->load_string(
        "<Root><SourceData><Gor><GorTable FpMaxFact=\"7.25\"/></Gor></SourceData></Root>"));
    s->SetBlockXml(std::move(withAreaDoc));
    const QString withArea =
        Build({ScTestMark("GorNagruzkaTable")}, [s](TTestReportBuilder &B) { B.InsertGorNagruzkaTable(s); });
    EXPECT_TRUE(withArea.contains(QStringLiteral("Максимальная фактическая площадь горения")));
    // The expected number goes through FormatFloat as well, so the check does not depend on the
    // decimal separator in force.
    EXPECT_TRUE(withArea.contains(FormatFloat(QStringLiteral("0.##"), 7.25))) << withArea.toStdString();

    // Without zone results the paragraph of the placeholder goes.
    s->SetBlockXml(nullptr);
    // With null results no table is made, and the neighbours must meet with no empty paragraph
    // between them.
    const QString none =
        Build({QStringLiteral("До"), ScTestMark("GorNagruzkaTable"), QStringLiteral("После")},
              [s](TTestReportBuilder &B) { B.InsertGorNagruzkaTable(s); });
    EXPECT_TRUE(none.startsWith(QStringLiteral("До\rПосле"))) << none.toStdString();
}

TEST_F(TReportScenariosTest, CongestionBlocksFollowTheReportsVerdict)
{
    AddScenarios(1);
    TScenario *s = Scenario(0);
    struct TCase {
        TYVModelType Model;
        double Minutes;
        bool Fit;
    };
    // The flow report allows 6 minutes; the individual-flow report must stay below them.
    const TCase cases[] = {
        {yvHollant, 5.99, true}, {yvHollant, 6.0, true}, {yvHollant, 6.01, false},
        {yvISM, 5.99, true},     {yvISM, 6.0, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Model) << ' ' << c.Minutes);
        // The order counts: the model type first, then the new builder, then its report with the
        // preset time, and Build last. The report fetched here has to be the one the insert method
        // later reads.
        Project->BaseModel()->CommonOptions()->SetYVModelType(c.Model);
        // A fresh builder: each scenario's report is made once per builder.
        Builder = std::make_unique<TTestReportBuilder>(Gp.get());
        // A new builder has none of the fixture's settings, so the template folder, the output
        // file and the opening handler are given again. Build sets the body and the progress
        // handler.
        Builder->TemplateFolder = TemplateDir();
        Builder->ReportFileName = Dir.filePath(QStringLiteral("out/report.docx"));
        Builder->OnOpenReport = [](const QString &) {};
        TYVReportCommon *report = Builder->GetYVReport(s);
        // The using-declaration opens the field's name, yet the member pointer keeps the type of
        // the base class, so it can be applied to a report that is not a TScTestReportAccess,
        // without a cast.
        report->*(&TScTestReportAccess::FMaxCongestionTimeMin) = c.Minutes;
        // Both opposite blocks stand in one template, so that each case proves one kept and the
        // other removed.
        const QString story =
            Build({QStringLiteral("{If_MaxCongestionTimeFit}Успевают{EndIf_MaxCongestionTimeFit}"),
                   QStringLiteral("{If_NotMaxCongestionTimeFit}Скопление{EndIf_NotMaxCongestionTimeFit}"),
                   QStringLiteral("Людей: {Var_ScenarioPersonCount}{Var_ScenarioPersonCountUnit}."),
                   QStringLiteral("[{Var_ScenarioMMPersonCount}]"), ScTestMark("EvacTableListYv")},
                  [s](TTestReportBuilder &B) { B.InsertEvacuationResults(s); });
        EXPECT_EQ(story.contains(QStringLiteral("Успевают")), c.Fit) << story.toStdString();
        EXPECT_EQ(story.contains(QStringLiteral("Скопление")), !c.Fit);
        // The template has no space between the number and the unit, so the space in "0 человек"
        // has to come with the unit's text.
        EXPECT_TRUE(story.contains(QStringLiteral("Людей: 0 человек.")));
        EXPECT_FALSE(story.contains(QStringLiteral("{If_")));
        EXPECT_FALSE(story.contains(QStringLiteral("{EndIf_")));
        EXPECT_FALSE(story.contains(QStringLiteral("{Var_")));
    }
}

TEST_F(TReportScenariosTest, ZoneAppendixLeavesOutTheRoomsNotInTheReport)
{
    TGraphicXQ &base = *Project->BaseModel()->Ovindra();
    // The rooms are built in the base model before the scenario is added, because the scenario's
    // fire model takes them from there. The assertion on three rooms below checks that they
    // arrived.
    TXqReportRunModel::BuildRoomRow(
        base, base.FloorList()->GetItem(0)->Scale(),
        {QStringLiteral("Очаг"), QStringLiteral("Коридор"), QStringLiteral("Холл")},
        TXqReportRunModel::Params(60, 0.1));
    AddScenarios(1);
    TScenario *s = Scenario(0);
    TFireModel *model = s->FireModel();
    ASSERT_EQ(model->Ovindra()->Rooms.Count(), 3);
    // The scenario's run, stored where the project keeps it.
    TXqReportRunModel run({QStringLiteral("Очаг")}, 60, 0.1);
    // The run has to be tied to the scenario's plan before it is stored, so that the results
    // belong to the rooms the appendix will list.
    run.Plan = model->Ovindra();
    const QString resultFile = Project->GetXqResultFileName(model);
    QDir().mkpath(QFileInfo(resultFile).absolutePath());
    run.Store(resultFile);

    // These options belong to the project and are shared by its scenarios. Charts and stage
    // pictures are off because the checks below read text alone.
    TXqReportParams &params = Gp->XqReportParams();
    params.ReportItem = riRoom;
    params.ShowParamCharts = false;
    params.InsertStageImages = false;
    // Rooms are left out by identifier, and it is read from the scenario's model, not the base
    // one. The corridor is the middle room, so its neighbours on both sides must still be listed.
    const quint32 corridor = model->Ovindra()->Rooms.GetItem(1)->ID();
    Template(QStringLiteral("ScenarioTemplate51.docx"),
             GrbDocx::Paras({QStringLiteral("Приложение 5.1"), QStringLiteral("[{Var_MinParamOFPName}]"),
                             ScTestMark("XqChartAvgOfp"), ScTestMark("XqTableAvgOfp"),
                             ScTestMark("XqTableResultOfp"), ScTestMark("XqVisionOfp"),
                             ScTestMark("ScenarioTemplate51")}));
    for (bool leaveOut : {false, true}) {
        SCOPED_TRACE(leaveOut);
        // The set lives in the scenario and is emptied in every pass, so the first pass proves
        // that the corridor is listed when nothing is excluded.
        s->RoomsNotInReport.Clear();
        if (leaveOut)
            s->RoomsNotInReport.Include(corridor);
        bool result = false;
        const QString story = Build(
            {ScTestMark("ScenarioTemplate51"), QStringLiteral("Конец")},
            [&result](TTestReportBuilder &B) { result = B.InsertAppendix51(); }, leaveOut);
        EXPECT_TRUE(result);
        // The scenario has no calculation point, so no limiting hazard factor: the label says so.
        EXPECT_TRUE(story.startsWith(QStringLiteral("Приложение 5.1\r[нет данных]\r")))
            << story.toStdString();
        EXPECT_TRUE(story.contains(QStringLiteral("Таблица результатов")));
        EXPECT_TRUE(story.contains(QStringLiteral("Очаг")));
        EXPECT_TRUE(story.contains(QStringLiteral("Холл")));
        EXPECT_EQ(story.contains(QStringLiteral("Коридор")), !leaveOut);
        EXPECT_FALSE(story.contains(QStringLiteral("{Var_")));
        // The options shared by all scenarios do not keep pointing at this one.
        EXPECT_EQ(params.RoomsNotInReport, nullptr);
    }
}

TEST_F(TReportScenariosTest, FireSiteNamesTheFireRoom)
{
    TGraphicXQ &base = *Project->BaseModel()->Ovindra();
    TXqReportRunModel::BuildRoomRow(base, base.FloorList()->GetItem(0)->Scale(),
                                    {QStringLiteral("Помещение 5")}, TXqReportRunModel::Params(60, 0.1));
    AddScenarios(2);
    // Done after the scenarios are added and before the fire room is read; the assertion below
    // makes sure that the scenario really has one, or the text with the room could not be checked.
    Gp->SyncData(true);
    TScenario *s = Scenario(1);
    ASSERT_NE(s->FireRoom(), nullptr);
    s->FireSite = QStringLiteral("Склад");
    s->FireDangerSet.Include(fdEvac);
    Template(QStringLiteral("ScenarioTemplate1.docx"),
             GrbDocx::Paras({QStringLiteral("{Var_ScenarioFirst}"), ScTestMark("NextScenario")}));
    const QString story =
        Build({ScTestMark("ScenarioList1")}, [](TTestReportBuilder &B) { B.InsertScenarioList1(); });
    // The typed place comes first, then the room in brackets, then the scheme. The room's name is
    // put after the label unchanged, so a room called "Помещение 5" gives "помещение Помещение 5".
    EXPECT_TRUE(story.contains(QStringLiteral("Склад (помещение Помещение 5) (см. Схему 2.1). ") +
                               s->GetFireDangerTextAsString() + QStringLiteral(".\r")))
        << story.toStdString();
    EXPECT_EQ(TGeneralReportBuilder::ScenarioFireSiteText(s, true),
              QStringLiteral("Склад (помещение Помещение 5) (см. Схема 2.1)."));
}

TEST_F(TReportScenariosTest, EvacuationAppendixKeepsTheConditionOnlyWhenGiven)
{
    AddScenarios(1);
    TScenario *s = Scenario(0);
    s->ScenarioEvacDescription = QStringLiteral("Люди выходят через два выхода");
    Template(
        QStringLiteral("ScenarioTemplate52.docx"),
        GrbDocx::Paras(
            {QStringLiteral("{Var_ScenarioName}: {Var_ScenarioEvacDescription}."),
             QStringLiteral("{If_ScenarioEvacCond}Условие: {Var_ScenarioEvacCond}.{EndIf_ScenarioEvacCond}"),
             QStringLiteral("[{Var_ScenarioEvacDescriptionRtf}]"),
             QStringLiteral("Людей: {Var_ScenarioPersonCount}{Var_ScenarioPersonCountUnit}"),
             ScTestMark("ScenarioTemplate52")}));
    // A condition of spaces counts as not given, the same as an empty one, and nullptr here means
    // that the line must be gone. The third case shows the trimming: " двери открыты " prints as
    // "Условие: двери открыты."
    const std::pair<const char *, const char *> cases[] = {
        {"  ", nullptr}, {"", nullptr}, {" двери открыты ", "Условие: двери открыты."}};
    for (const auto &[cond, expected] : cases) {
        SCOPED_TRACE(cond);
        s->ScenarioEvacCond = QString::fromUtf8(cond);
        const QString story = Build({ScTestMark("ScenarioTemplate52")},
                                    [](TTestReportBuilder &B) { EXPECT_TRUE(B.InsertAppendix52()); });
        EXPECT_TRUE(story.startsWith(s->Name() + QStringLiteral(": Люди выходят через два выхода.\r")))
            << story.toStdString();
        if (expected)
            EXPECT_TRUE(story.contains(QString::fromUtf8(expected))) << story.toStdString();
        else
            EXPECT_FALSE(story.contains(QStringLiteral("Условие"))) << story.toStdString();
        // The template's rich text description is not filled in by this test, so its brackets must
        // stay empty with no placeholder between them.
        EXPECT_TRUE(story.contains(QStringLiteral("[]\rЛюдей: 0 человек")));
        EXPECT_FALSE(story.contains(QStringLiteral("{Var_")));
        // The search for "If_" also matches inside "EndIf_", so one check covers both ends of the
        // block.
        EXPECT_FALSE(story.contains(QStringLiteral("If_")));
    }
}

TEST_F(TReportScenariosTest, ResultAppendixByBuildingClass)
{
    AddScenarios(1);
    TScenario *s = Scenario(0);
    s->CalcPointList().Add(std::make_unique<TResultItem>(nullptr, QStringLiteral("Точка 1")));
    Template(
        QStringLiteral("ScenarioTemplate53.docx"),
        GrbDocx::Paras({QStringLiteral("Перед таблицей"), ScTestMark("TableResultForScenario"),
                        ScTestMark("NeevacCount"), ScTestMark("Pe"), ScTestMark("TableResultForScenarioNote"),
                        QStringLiteral("После таблицы"), ScTestMark("ScenarioTemplate53")}));
    // Extended marks the class whose report also has the column of people not evacuated, their
    // total and the probability section.
    struct TCase {
        TBuildingClass Class;
        bool Extended;
    };
    for (const TCase &c : {TCase{bcF1_1, true}, TCase{bcF2, false}}) {
        SCOPED_TRACE(int(c.Class));
        // The class is set both in the project and in the scenario's own building data, so that
        // the two agree for the run.
        Gp->SetZdanieClass(c.Class);
        s->Zdanie().FClass = c.Class;
        // The count is 4 for both classes, so its absence in the second case comes from the class
        // and not from a zero.
        s->Zdanie().FNneev = 4;
        const QString story = Build({ScTestMark("ScenarioTemplate53")},
                                    [](TTestReportBuilder &B) { EXPECT_TRUE(B.InsertAppendix53()); });
        // The text before the table is left whole.
        EXPECT_TRUE(story.startsWith(QStringLiteral("Перед таблицей\r"))) << story.toStdString();
        EXPECT_TRUE(story.contains(QStringLiteral("Точка 1")));
        EXPECT_EQ(story.contains(QStringLiteral("Общее количество неэвакуировавшихся: 4")), c.Extended)
            << story.toStdString();
        EXPECT_EQ(story.contains(QStringLiteral("Рассчитаем вероятность эвакуации")), c.Extended);
        // The search is case-sensitive: the capital letter matches the column's caption and not
        // the line "Общее количество...", which has a check of its own.
        EXPECT_EQ(story.contains(QStringLiteral("Количество неэвакуиро")), c.Extended);
        EXPECT_TRUE(story.contains(QStringLiteral("После таблицы")));
        EXPECT_FALSE(story.contains(QStringLiteral("{Var_")));
    }
}

TEST_F(TReportScenariosTest, ResultsSectionShowsTheScenarioNumber)
{
    AddScenarios(2);
    NameScenarios();
    // The template holds two opposite blocks, with the number and without it. With two scenarios
    // the numbered one must stay and the other go, together with its text.
    Template(QStringLiteral("ScenarioTemplate2.docx"),
             GrbDocx::Paras({QStringLiteral("{If_ShowScenarioNumber}Сценарий {Var_ScenarioNumber2}. "
                                            "{EndIf_ShowScenarioNumber}{If_NotShowScenarioNumber}Без номера. "
                                            "{EndIf_NotShowScenarioNumber}{Var_ScenarioName}"),
                             ScTestMark("TableResultForScenario"), ScTestMark("NextScenario2")}));
    bool result = false;
    const QString story = Build({ScTestMark("ScenarioTemplate2"), QStringLiteral("Итог")},
                                [&result](TTestReportBuilder &B) { result = B.InsertScenarioTemplate2(); });
    EXPECT_TRUE(result);
    const qsizetype first = story.indexOf(QStringLiteral("Сценарий 1. Пожар А\r"));
    const qsizetype second = story.indexOf(QStringLiteral("Сценарий 2. Пожар Б\r"));
    EXPECT_GE(first, 0) << story.toStdString();
    EXPECT_GT(second, first);
    // The phrase is the caption of the table's first column, so two of them mean one table per
    // copy, header included, though these scenarios have no calculation points.
    EXPECT_EQ(story.count(QStringLiteral("Расчетная точка")), 2);
    EXPECT_GT(story.indexOf(QStringLiteral("Итог")), second);
    EXPECT_FALSE(story.contains(QStringLiteral("Без номера")));
    EXPECT_FALSE(story.contains(QStringLiteral("{")));
}

TEST_F(TReportScenariosTest, SchemeListGoesToTwoPlacesWithTheFloorPlans)
{
    TGraphicXQ &base = *Project->BaseModel()->Ovindra();
    TXqReportRunModel::BuildRoomRow(base, base.FloorList()->GetItem(0)->Scale(),
                                    {QStringLiteral("Очаг"), QStringLiteral("Коридор")},
                                    TXqReportRunModel::Params(60, 0.1));
    AddScenarios(2);
    Gp->SyncData(true);
    Template(QStringLiteral("ScenarioTemplate34.docx"),
             GrbDocx::Paras({QStringLiteral("Схема {Var_ScenarioNumber}"), ScTestMark("SchemaPictureXq3"),
                             ScTestMark("ScenarioTemplate34")}));
    QList<bool> results;
    const QString story =
        Build({QStringLiteral("Раздел 3"), ScTestMark("ScenarioTemplate34"), QStringLiteral("Раздел 4"),
               ScTestMark("ScenarioTemplate29"), QStringLiteral("Конец")},
              [&results](TTestReportBuilder &B) {
                  // The left call runs before the right one, so the section at the default mark is
                  // filled first. The second call names another starting mark but repeats the same
                  // sub-template, whose chain mark stays ScenarioTemplate34.
                  results << B.InsertScenarioList34()
                          << B.InsertScenarioList34(ScTestMark("ScenarioTemplate29"));
              });
    EXPECT_EQ(results, QList<bool>({true, true}));
    const qsizetype s3 = story.indexOf(QStringLiteral("Раздел 3"));
    const qsizetype s4 = story.indexOf(QStringLiteral("Раздел 4"));
    const qsizetype end = story.indexOf(QStringLiteral("Конец"));
    ASSERT_TRUE(s3 >= 0 && s4 > s3 && end > s4) << story.toStdString();
    // The story is cut at the headings so that each place must hold both schemes in order; a
    // search over the whole story would pass with both lists in one place.
    for (const auto &[from, to] : {std::pair{s3, s4}, std::pair{s4, end}}) {
        const QString section = story.mid(from, to - from);
        const qsizetype first = section.indexOf(QStringLiteral("Схема 1"));
        EXPECT_GE(first, 0) << section.toStdString();
        EXPECT_GT(section.indexOf(QStringLiteral("Схема 2")), first);
        EXPECT_TRUE(section.contains(QStringLiteral("Помещения, включенные в область расчета:")))
            << section.toStdString();
    }
    EXPECT_FALSE(story.contains(QStringLiteral("{Var_"))) << story.toStdString();
    // One plan of the floor per copy.
    EXPECT_EQ(GrbDocx::PartText(Builder->ReportFileName, "word/document.xml").count("<w:drawing"), 4);
}

TEST_F(TReportScenariosTest, ShippedSubTemplatesChainWithoutLeftoverMarks)
{
    // No sub-template of the test's own: the compiled-in ones are taken.
    for (const char *name : {"ScenarioTemplate1.docx", "ScenarioTemplate2.docx", "ScenarioTemplate3.docx",
                             "ScenarioTemplate26.docx", "ScenarioTemplate34.docx", "ScenarioTemplate51.docx",
                             "ScenarioTemplate52.docx", "ScenarioTemplate53.docx", "ScenarioTemplate54.docx"})
        ASSERT_TRUE(QFileInfo::exists(QStringLiteral(":/templates/") + QString::fromLatin1(name))) << name;
    AddScenarios(3);
    NameScenarios();
    Scenario(1)->FireSite = QStringLiteral("Склад");
    Scenario(2)->ScenarioEvacCond = QStringLiteral("двери открыты");
    // Marks are the paragraphs of the main template, Body the calls made on it. Keep the two in
    // step: a call whose mark is not listed has to expect false.
    struct TCase {
        const char *Layout;
        QStringList Marks;
        std::function<void(TTestReportBuilder &)> Body;
    };
    const TCase cases[] = {
        {"current",
         {ScTestMark("ScenarioList1"), ScTestMark("ScenarioTemplate34"), ScTestMark("ScenarioTemplate2"),
          ScTestMark("ScenarioTemplate26"), ScTestMark("ScenarioTemplate51"),
          ScTestMark("ScenarioTemplate52"), ScTestMark("ScenarioTemplate53"),
          ScTestMark("ScenarioTemplate54")},
         [](TTestReportBuilder &B) {
             EXPECT_TRUE(B.InsertScenarioList1());
             EXPECT_TRUE(B.InsertScenarioList34());
             EXPECT_TRUE(B.InsertScenarioTemplate2());
             // This layout has no mark for the older appendix, so the call must be refused and
             // leave the other sections alone.
             EXPECT_FALSE(B.InsertScenarioAppendix3());
             EXPECT_TRUE(B.InsertScenarioList26(false));
             EXPECT_TRUE(B.InsertAppendix51());
             EXPECT_TRUE(B.InsertAppendix52());
             EXPECT_TRUE(B.InsertAppendix53());
             EXPECT_TRUE(B.InsertAppendix54());
         }},
        {"older",
         {ScTestMark("ScenarioTemplate3")},
         [](TTestReportBuilder &B) { EXPECT_TRUE(B.InsertScenarioAppendix3()); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Layout);
        Messages.clear();
        const QString story = Build(c.Marks + QStringList{QStringLiteral("Конец отчета")}, c.Body, true);
        ASSERT_FALSE(story.isEmpty());
        for (const char *mark : {"{Var_", "{If_", "{EndIf_"})
            EXPECT_FALSE(story.contains(QString::fromLatin1(mark))) << mark << '\n' << story.toStdString();
        EXPECT_FALSE(Messages.join(u'|').contains(QStringLiteral("метки продолжения")));
        // The name must appear at least once per section: eight times in the current layout with
        // its eight marks, once in the older one. More is allowed, as a sub-template may print the
        // name again.
        for (int i = 0; i < 3; ++i)
            EXPECT_GE(story.count(QStringLiteral("Пожар %1").arg(QChar(u'А' + i))), int(c.Marks.size()));
        // The closing paragraph must be the last text, so no copy may land after it. Trimming
        // takes off the paragraph mark that ends the story.
        EXPECT_TRUE(story.trimmed().endsWith(QStringLiteral("Конец отчета")))
            << story.right(200).toStdString();
    }
}

// The calculation area the lists print: the user's text, else the largest fire area of the zone run,
// else nothing known (the report then says "нет данных" and asks about it first).
TEST_F(TReportScenariosTest, CalcAreaFromTheUserElseFromTheZoneRun)
{
    // The expected "14,66" has a comma, so the separator is fixed for this test instead of being
    // left to the system's settings.
    const TFormatSettingsScope comma(QLatin1Char(','));
    AddScenarios(1);
    TScenario *s = Scenario(0);
    // Own is what the user typed, and it wins over the zone run even when both are there. An area
    // of 0, a missing node and missing results all come out as an empty text.
    const struct {
        const char *Own;
        const char *Xml; // nullptr: no zone results
        const char *Expected;
    } cases[] = {
        {"", "<Root><SourceData><Gor><GorTable FpMaxFact=\"14.66\"/></Gor></SourceData></Root>",
         "14,66 кв.м"},
        {"50 м²", "<Root><SourceData><Gor><GorTable FpMaxFact=\"14.66\"/></Gor></SourceData></Root>",
         "50 м²"},
        {"", "<Root><SourceData><Gor><GorTable FpMaxFact=\"0\"/></Gor></SourceData></Root>", ""},
        {"", "<Root/>", ""},
        {"", nullptr, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Xml ? c.Xml : "no zone results");
        s->CalcAreaStr = QString::fromUtf8(c.Own);
        // Stays null in the case without results, and storing null then clears what the case
        // before left in the scenario.
        std::unique_ptr<pugi::xml_document> doc;
        if (c.Xml) {
            doc = std::make_unique<pugi::xml_document>();
            ASSERT_TRUE(doc->load_string(c.Xml));
        }
        s->SetBlockXml(std::move(doc));
        EXPECT_EQ(TGeneralReportBuilder::ScenarioCalcAreaText(s), QString::fromUtf8(c.Expected));
        const QStringList empty = TGeneralReportBuilder::EmptyPrintedInputs(*Gp);
        // The input is reported as empty exactly when there is no text to print: "14,66 кв.м" must
        // keep it off the list although the user typed nothing, while an area of 0 must put it
        // there.
        EXPECT_EQ(empty.join(u'|').contains(QStringLiteral("Расчетная площадь пожара")), !*c.Expected);
    }
}
