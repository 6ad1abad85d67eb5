// The total-risk table: the values of its parameters by scenario.
#include "test_GeneralReportBuilderFixture.h"

#include "base/u_BackgroundRun.h"

namespace {

// Scenario k (0-based) gets risk values that tell the scenario and the field apart, and two points
// of which "Т2" leaves the least time.
void GrbFillScenarios(TGeneralProject &AProject)
{
    // The hundreds digit names the scenario and the last digit the field. Index 1 gives base 200,
    // so FQp is 201 and FRap 209, while its FQv is 2e-7. The tests below read these numbers back,
    // so a changed offset here must be changed in their expected values too.
    TScenarioList &list = AProject.ScenarioList();
    for (int k = 0; k < list.Count(); ++k) {
        TZdanie &z = list.GetItem(k)->Zdanie();
        const double base = (k + 1) * 100;
        z.FQp = base + 1;
        z.FRpr = base + 2;
        z.FRe = base + 3;
        z.FTsk = base + 4;
        z.FRpz = base + 5;
        z.FRpdz = base + 6;
        z.FRsoue = base + 7;
        z.FRobn = base + 8;
        z.FRap = base + 9;
        z.FQv = (k + 1) * 1e-7;
        TResultItemList &points = list.GetItem(k)->CalcPointList();
        // Points already in the list are dropped, so FindMinItem has just the two added below to
        // choose from.
        points.Clear();
        auto p1 = std::make_unique<TResultItem>(nullptr, QStringLiteral("Т1"), 600, false);
        auto p2 = std::make_unique<TResultItem>(nullptr, QStringLiteral("Т2"), 300, false);
        // Times are in seconds: 60 reads back as one minute, printed as "1,00" in the table. They
        // are set before the move below, since p2 is null once the list has taken the point.
        p2->EvacTime = 60;
        p2->StartEvacTime = 30;
        points.Add(std::move(p1));
        points.Add(std::move(p2));
    }
}

} // namespace

TEST_F(TReportBuilderTest, TotalRiskValuesByScenario)
{
    AddScenarios(3);
    ASSERT_EQ(Gp->ScenarioList().Count(), 3);
    GrbFillScenarios(*Gp);
    // Index 1 is the scenario queried through GetValue below. The pointer refers to an item held
    // by the list, so the points must stay in place while m is used.
    const TResultItem *m = Gp->ScenarioList().GetItem(1)->CalcPointList().FindMinItem();
    ASSERT_TRUE(m);
    ASSERT_EQ(m->CalcPointName(), QStringLiteral("Т2"));

    struct TCase {
        const char *Name;
        const char *Text;
        double Value;
    };
    // The scenario number comes back as text and counts from 1, so index 1 gives "2". QVS is the
    // scenario's own risk, 2 * 1e-7, while QV takes the third scenario's 3e-7. An unknown name
    // still succeeds, with empty text and 0.
    const TCase cases[] = {
        {"TOTALRISKTAB_NS", "2", 0},
        {"TOTALRISKTAB_QP", "", 201},
        {"TOTALRISKTAB_RPR", "", 202},
        {"TOTALRISKTAB_RE", "", 203},
        {"TOTALRISKTAB_RTN", "Т2", 0},
        {"TOTALRISKTAB_TBL", "", m->BlockTimeMin()},
        {"TOTALRISKTAB_TN", "", m->NeedTimeMin()},
        {"TOTALRISKTAB_TNE", "", m->StartEvacTimeMin()},
        {"TOTALRISKTAB_TP", "", m->EvacTimeMin()},
        {"TOTALRISKTAB_TSK", "", 204},
        {"TOTALRISKTAB_RPZ", "", 205},
        {"TOTALRISKTAB_RPDZ", "", 206},
        {"TOTALRISKTAB_RSOUE", "", 207},
        {"TOTALRISKTAB_ROBN", "", 208},
        {"TOTALRISKTAB_RAP", "", 209},
        {"TOTALRISKTAB_QVS", "", 2e-7},
        {"TOTALRISKTAB_QV", "", 3e-7}, // the largest over all scenarios
        {"SOMETHING_ELSE", "", 0},
        {"VAR_CALCRISKS", "", 0},
    };
    // The time rows above take their expected values from the same methods the point offers, so
    // these literals pin the unit: a blocking time of 300 s is 5 minutes, and the necessary time
    // is 4.
    EXPECT_EQ(m->BlockTimeMin(), 5);
    EXPECT_EQ(m->NeedTimeMin(), 4);
    TTempParamRep p(Gp.get(), QStringLiteral("{X}"));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Neither start value is an expected result, so a parameter that leaves an output
        // untouched fails, even where empty text or 0 is expected.
        QString text = QStringLiteral("old");
        double value = -5;
        EXPECT_TRUE(p.GetValue(QString::fromUtf8(c.Name), 1, text, value));
        EXPECT_EQ(text, QString::fromUtf8(c.Text));
        EXPECT_DOUBLE_EQ(value, c.Value);
    }
}

TEST_F(TReportBuilderTest, TotalRiskValuesOutsideTheListOrWithoutPoints)
{
    AddScenarios(2);
    TTempParamRep p(Gp.get(), QStringLiteral("{X}"));
    QString text = QStringLiteral("old");
    double value = 7;
    // With two scenarios the valid indexes are 0 and 1, so -1 and 2 are the nearest ones outside.
    // A refused call still clears both outputs, which start as "old" and 7.
    EXPECT_FALSE(p.GetValue(QStringLiteral("TOTALRISKTAB_NS"), -1, text, value));
    EXPECT_FALSE(p.GetValue(QStringLiteral("TOTALRISKTAB_NS"), 2, text, value));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(value, 0);
    // A scenario without points has no point name, and its point times say they were not
    // calculated instead of reading 0; its own figures stay numbers.
    EXPECT_TRUE(p.GetValue(QStringLiteral("TOTALRISKTAB_RTN"), 0, text, value));
    EXPECT_TRUE(text.isEmpty());
    for (const char *time : {"TOTALRISKTAB_TBL", "TOTALRISKTAB_TN", "TOTALRISKTAB_TNE", "TOTALRISKTAB_TP"}) {
        SCOPED_TRACE(time);
        EXPECT_TRUE(p.GetValue(QString::fromUtf8(time), 0, text, value));
        EXPECT_EQ(text, QStringLiteral("не рассчитано"));
        EXPECT_EQ(value, 0);
    }
    EXPECT_TRUE(p.GetValue(QStringLiteral("TOTALRISKTAB_TSK"), 0, text, value));
    EXPECT_TRUE(text.isEmpty());
    // The pivot layout refuses VAR_CALCRISKS but still answers the table's own parameters. The
    // refusal is what leaves row 7 of the template below blank.
    Gp->RisksDisplayMode = rdPivot;
    EXPECT_FALSE(p.GetValue(QStringLiteral("VAR_CALCRISKS"), 0, text, value));
    EXPECT_TRUE(p.GetValue(QStringLiteral("TOTALRISKTAB_NS"), 0, text, value));
    EXPECT_EQ(text, QStringLiteral("1"));
}

// ---- the table in the document --------------------------------------------------------------------

namespace {

// The parameter column is the second one; the first holds the row headings.
QByteArray GrbRiskTemplate()
{
    // The tests address these rows by position, counting from 1, so a new row belongs at the end.
    // The "I" flag gives each scenario its own cell. Rows 5 and 6 differ only by the comma:
    // without it the cell comes out blank, with it the number is printed.
    const QList<QStringList> rows = {
        {QStringLiteral("Сценарий"), QStringLiteral("{TOTALRISKTAB_NS,S,I}")},
        {QStringLiteral("Частота"), QStringLiteral("{TOTALRISKTAB_QP,D0.####,I}")},
        {QStringLiteral("Риск"), QStringLiteral("{TOTALRISKTAB_QV,D0.00E+00}")},
        {QStringLiteral("Прим."), QStringLiteral("Примечание")},
        {QStringLiteral("Пусто"), QStringLiteral("{TOTALRISKTAB_NS}")},
        {QStringLiteral("Номер"), QStringLiteral("{TOTALRISKTAB_NS,}")},
        {QStringLiteral("Расчет"), QStringLiteral("{VAR_CALCRISKS,S}")},
        {QStringLiteral("tр"), QStringLiteral("{TOTALRISKTAB_TP,D0.00,I}")},
    };
    // "До" and "После" stand outside the conditional block, so they must survive when the block is
    // removed together with its table.
    return GrbDocx::Para(QStringLiteral("До")) + GrbDocx::Para(QStringLiteral("{If_ShowTotalRiskTab}")) +
           GrbDocx::Table(rows, "center") + GrbDocx::Para(QStringLiteral("{EndIf_ShowTotalRiskTab}")) +
           GrbDocx::Para(QStringLiteral("После"));
}

} // namespace

class TTotalRiskTableTest : public TReportBuilderTest {
protected:
    // The report of AScenarios scenarios in the layout; false when the run did not end at 100.
    std::unique_ptr<TWordReport> Build(int AScenarios, TRisksDisplayMode AMode = rdPivot)
    {
        // The order matters: the scenarios must exist before they are filled, AfterFill then
        // changes the filled values, and the template must be on disk before Generate reads it.
        AddScenarios(AScenarios);
        GrbFillScenarios(*Gp);
        // An empty std::function throws when called, and most tests leave this hook unset.
        if (AfterFill)
            AfterFill();
        Gp->RisksDisplayMode = AMode;
        Template(QStringLiteral("ReportTemplate002.docx"), GrbRiskTemplate());
        Builder->Body = [](TTestReportBuilder &B) { B.InsertTotalRiskTable(); };
        TRunControl run;
        Builder->Generate(run);
        const int last = run.Progress().Iteration;
        // ASSERT_EQ cannot be used in a function that returns a value, so after a failed run the
        // report is still opened and returned.
        EXPECT_EQ(last, 100) << run.Progress().Text.toStdString();
        return TWordReport::Create(Builder->ReportFileName);
    }
    std::function<void()> AfterFill;
};

TEST_F(TTotalRiskTableTest, PointTimesThatWereNotCalculatedAreSaidSo)
{
    // The second scenario has no point with both its times: its evacuation time is not 0.
    AfterFill = [this] { Gp->ScenarioList().GetItem(1)->CalcPointList().Clear(); };
    std::unique_ptr<TWordReport> doc = Build(2);
    ASSERT_EQ(doc->TablesCount(), 1);
    const TWordTable t = doc->Table(1);
    // Column 1 holds the headings, so scenario n is in column n + 1. Row 8 is the evacuation time:
    // 60 s for the first scenario.
    EXPECT_EQ(t.CellText(8, 2), QStringLiteral("1,00"));
    EXPECT_EQ(t.CellText(8, 3), QStringLiteral("не рассчитано"));
}

TEST_F(TTotalRiskTableTest, SevenScenariosMakePiecesOfFiveAndTwo)
{
    std::unique_ptr<TWordReport> doc = Build(7);
    ASSERT_TRUE(doc->IsSupported());
    ASSERT_EQ(doc->TablesCount(), 2);
    TWordTable t1 = doc->Table(1), t2 = doc->Table(2);
    // Each piece repeats the heading column: 5 + 1 = 6 columns, then 2 + 1 = 3.
    EXPECT_EQ(t1.Columns(), 6);
    EXPECT_EQ(t2.Columns(), 3);
    const QStringList numbers1 = {QStringLiteral("Сценарий"), "1", "2", "3", "4", "5"};
    for (int c = 1; c <= 6; ++c) {
        EXPECT_EQ(t1.CellText(1, c), numbers1[c - 1]) << c;
        EXPECT_EQ(t1.CellVerticalAlignment(1, c), TWordVAlign::Center) << c;
    }
    EXPECT_EQ(t2.CellText(1, 2), QStringLiteral("6"));
    EXPECT_EQ(t2.CellText(1, 3), QStringLiteral("7"));
    // Row 2 holds FQp, which is 100 times the scenario number plus 1. Column 6 of the first piece
    // is scenario 5, and column 3 of the second is scenario 7.
    EXPECT_EQ(t1.CellText(2, 2), QStringLiteral("101"));
    EXPECT_EQ(t1.CellText(2, 6), QStringLiteral("501"));
    EXPECT_EQ(t2.CellText(2, 3), QStringLiteral("701"));
    // Rows without "I" are one cell across the piece.
    for (TWordTable *t : {&t1, &t2}) {
        // Two cells are the heading and one merged cell, whatever the number of scenarios in the
        // piece.
        for (int r = 3; r <= 7; ++r)
            EXPECT_EQ(t->CellsInRow(r), 2) << r;
        EXPECT_EQ(t->CellText(1, 1), QStringLiteral("Сценарий"));
        EXPECT_EQ(t->CellText(4, 2), QStringLiteral("Примечание"));
        EXPECT_EQ(t->CellText(5, 2), QString()); // no type
        EXPECT_EQ(t->CellText(7, 2), QString()); // no value in the pivot layout
    }
    // The largest risk, as mantissa, "·10" and the raised power.
    const QString risk = t1.CellText(3, 2);
    // The maximum is 7 * 1e-7, from scenario 7. The first piece holds only scenarios 1 to 5, so a
    // maximum taken per piece would start with 5 here.
    EXPECT_TRUE(risk.startsWith(u'7') && risk.endsWith(QStringLiteral("·10-07"))) << risk.toStdString();
    EXPECT_EQ(t2.CellText(3, 2), risk);
    // A merged cell takes its value from the first scenario of its piece, hence 1 and 6.
    EXPECT_EQ(t1.CellText(6, 2), QStringLiteral("1"));
    EXPECT_EQ(t2.CellText(6, 2), QStringLiteral("6"));

    // The second piece starts a new page, after a blank separator paragraph; the first does not.
    const QByteArray xml = GrbDocx::PartText(Builder->ReportFileName, "word/document.xml");
    // The inner search finds the first table and the outer one starts just past it. With fewer
    // than two tables the result is -1, which the assertion below stops on.
    const qsizetype second = xml.indexOf("<w:tbl>", xml.indexOf("<w:tbl>") + 1);
    ASSERT_GT(second, 0);
    EXPECT_FALSE(xml.left(second).contains("pageBreakBefore"));
    EXPECT_TRUE(xml.mid(second).contains("pageBreakBefore"));
    const QString story = doc->StoryText();
    EXPECT_TRUE(story.contains(QStringLiteral("\a\a  \r"))) << story.toStdString();
    // A brace left in the text would mean a parameter or a condition mark that was not replaced.
    EXPECT_FALSE(story.contains(QStringLiteral("{")));
    EXPECT_TRUE(story.startsWith(QStringLiteral("До\r")));
    ExpectConvertsToPdf(Builder->ReportFileName);
}

TEST_F(TTotalRiskTableTest, WholePiecesAndASingleScenario)
{
    struct TCase {
        int Scenarios;
        QList<int> Columns;
    };
    // Multiples of five must not leave an empty piece at the end: 10 gives two tables, while 11
    // adds a third with a heading and one scenario.
    const TCase cases[] = {{5, {6}}, {10, {6, 6}}, {1, {2}}, {11, {6, 6, 2}}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Scenarios);
        // A fresh project each time; the assessment goes before the project it refers to.
        Builder.reset();
        Gp.reset();
        Project =
            std::make_unique<TFMScenario>(nullptr, Dir.filePath(QStringLiteral("p%1").arg(c.Scenarios)));
        Project->New();
        Gp = std::make_unique<TGeneralProject>(Project.get());
        // The new builder has none of the fixture's settings, so the folder, the file name and the
        // open handler are set again before Build uses it.
        Builder = std::make_unique<TTestReportBuilder>(Gp.get());
        Builder->TemplateFolder = TemplateDir();
        Builder->ReportFileName = Dir.filePath(QStringLiteral("out/%1.docx").arg(c.Scenarios));
        Builder->OnOpenReport = [](const QString &) {};
        std::unique_ptr<TWordReport> doc = Build(c.Scenarios);
        ASSERT_EQ(doc->TablesCount(), c.Columns.size());
        for (int i = 0; i < c.Columns.size(); ++i)
            EXPECT_EQ(doc->Table(i + 1).Columns(), c.Columns[i]) << i;
        const TWordTable last = doc->Table(doc->TablesCount());
        // The last column of the last piece must be the last scenario: for 11 that is column 2 of
        // table 3.
        EXPECT_EQ(last.CellText(1, last.Columns()), QString::number(c.Scenarios));
        const int breaks =
            GrbDocx::PartText(Builder->ReportFileName, "word/document.xml").count("pageBreakBefore");
        // Only the presence of a break is compared, not how many times the property occurs in the
        // markup.
        EXPECT_EQ(breaks > 0, c.Columns.size() > 1);
    }
}

TEST_F(TTotalRiskTableTest, DetailedLayoutRemovesTheBlockWithItsTable)
{
    // The condition is false in this layout, so the marks and the table between them go, and only
    // the outer paragraphs stay.
    std::unique_ptr<TWordReport> doc = Build(3, rdDetailed);
    EXPECT_EQ(doc->TablesCount(), 0);
    const QString story = doc->StoryText();
    EXPECT_TRUE(story.contains(QStringLiteral("До")));
    EXPECT_TRUE(story.contains(QStringLiteral("После")));
    EXPECT_FALSE(story.contains(QStringLiteral("ShowTotalRiskTab")));
}

TEST_F(TReportBuilderTest, PageHeaderTakesTheProjectText)
{
    // The last argument is the template's own header text, which the project's text must replace.
    Template(QStringLiteral("ReportTemplate002.docx"), GrbDocx::Para(QStringLiteral("Текст")),
             QStringLiteral("Шаблонный колонтитул"));
    Gp->HeaderColontitul = QStringLiteral("Школа № 5");
    Builder->Generate();
    std::unique_ptr<TWordReport> doc = TWordReport::Create(Builder->ReportFileName);
    ASSERT_TRUE(doc->IsSupported());
    EXPECT_EQ(doc->FirstSectionHeaderText(), QStringLiteral("Школа № 5"));
    // The header is read separately above, so the story holds just the body paragraph and its end
    // mark.
    EXPECT_EQ(doc->StoryText(), QStringLiteral("Текст\r"));
    ExpectConvertsToPdf(Builder->ReportFileName);
}
