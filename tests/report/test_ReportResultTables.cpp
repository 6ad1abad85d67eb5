// Result tables of the calculation points and the table of scenario risks.
#include "test_GeneralReportBuilderFixture.h"

#include "common/RtfTableWidths.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRegularExpression>

#include <numeric>

#include "base/FloatUtils.h"
#include "base/UtoRTF.h"
#include "risk/CalcPromRisks.h"
#include "risk/uZdanie.h"

namespace {

TResultItem *RrtAddPoint(TScenario &AScenario, const QString &AName, bool AChecked = false)
{
    auto p = std::make_unique<TResultItem>(nullptr, AName, 600, false);
    p->EvacTime = 90;
    p->Checked = AChecked;
    p->NeevacCountByUser = 3;
    return AScenario.CalcPointList().Add(std::move(p));
}

QStringList RrtNames(const TScenario &AScenario)
{
    QStringList names;
    for (const auto &p : AScenario.CalcPointList())
        names << p->CalcPointName();
    return names;
}

} // namespace

class TReportResultTablesTest : public TReportBuilderTest {
protected:
    TScenario &Scenario(int AIndex) { return *Gp->ScenarioList().GetItem(AIndex); }
    // Generates a report from a template holding the scenario table's placeholders.
    QString GenerateTable(int AScenario)
    {
        Template(
            Builder->GetTemplateName(),
            GrbDocx::Paras({QStringLiteral("До"), QStringLiteral("{Var_TableResultForScenario}"),
                            QStringLiteral("Итог: {Var_NeevacCount}."),
                            QStringLiteral("{Var_TableResultForScenarioNote}"), QStringLiteral("После")}));
        Builder->Body = [this, AScenario](TTestReportBuilder &B) {
            B.InsertTableResultForScenario(&Scenario(AScenario));
        };
        Builder->Generate();
        return Output();
    }
};

TEST_F(TReportResultTablesTest, ScenarioTableOfPointsInNameOrder)
{
    AddScenarios(1);
    Gp->SetZdanieClass(bcF1_1);
    RrtAddPoint(Scenario(0), QStringLiteral("В"));
    RrtAddPoint(Scenario(0), QStringLiteral("А{x}"));
    RrtAddPoint(Scenario(0), QStringLiteral("Б"));
    const QString story = GenerateTable(0);
    ASSERT_EQ(Opened.size(), 1) << story.toStdString();
    const qsizetype a = story.indexOf(QStringLiteral("Точка А{x}"));
    const qsizetype b = story.indexOf(QStringLiteral("Точка Б"));
    const qsizetype c = story.indexOf(QStringLiteral("Точка В"));
    EXPECT_TRUE(story.contains(QStringLiteral("Количество неэвакуировавшихся людей"))) << story.toStdString();
    EXPECT_LT(story.indexOf(QStringLiteral("Расчетная точка")), a);
    EXPECT_GE(a, 0) << story.toStdString();
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, story.indexOf(QStringLiteral("После")));
    EXPECT_TRUE(story.contains(QStringLiteral("Итог: Общее количество неэвакуировавшихся: 0.")));
    // The report sorts for itself only.
    EXPECT_EQ(RrtNames(Scenario(0)),
              (QStringList{QStringLiteral("В"), QStringLiteral("А{x}"), QStringLiteral("Б")}));
    EXPECT_FALSE(story.contains(QStringLiteral("{Var_")));
}

TEST_F(TReportResultTablesTest, ScenarioTableCellsHoldEachPointsOwnTimes)
{
    // Every time of a point differs from the others, so a value in the wrong column shows.
    AddScenarios(1);
    for (const TBuildingClass c : {bcF2, bcF1_1}) {
        SCOPED_TRACE(int(c));
        Gp->SetZdanieClass(c);
        Scenario(0).CalcPointList().Clear();
        TResultItem *a = RrtAddPoint(Scenario(0), QStringLiteral("А"));
        a->BlockTime = 300; // 5 min, so the necessary time is 4 min
        a->EvacTime = 90;
        TResultItem *b = RrtAddPoint(Scenario(0), QStringLiteral("Б"));
        b->BlockTime = 750; // 12,5 min, necessary 10 min
        b->EvacTime = 150;
        GenerateTable(0);
        ASSERT_EQ(Opened.size(), 1);
        Opened.clear();
        std::unique_ptr<TWordReport> doc = TWordReport::Create(Builder->ReportFileName);
        ASSERT_GE(doc->TablesCount(), 1);
        const TWordTable t = doc->Table(1);
        ASSERT_EQ(t.Rows(), 3);
        const struct {
            int Row;
            const char *Name, *Evac, *Block, *Need;
        } rows[] = {{2, "Точка А", "1,5", "5", "4"}, {3, "Точка Б", "2,5", "12,5", "10"}};
        for (const auto &r : rows) {
            SCOPED_TRACE(r.Name);
            EXPECT_EQ(t.CellText(r.Row, 1).trimmed(), QString::fromUtf8(r.Name));
            EXPECT_EQ(t.CellText(r.Row, 2).trimmed(), QString::fromUtf8(r.Evac));
            EXPECT_EQ(t.CellText(r.Row, 3).trimmed(), QString::fromUtf8(r.Block));
            EXPECT_EQ(t.CellText(r.Row, 4).trimmed(), QString::fromUtf8(r.Need));
        }
    }
}

// A point the fire plan lacks has no blocking time and a point without a path no evacuation time:
// both tables say so in those cells and judge neither, and nobody is counted as left behind there.
TEST_F(TReportResultTablesTest, TimesThatWereNotCalculatedAreSaidSoAndNotJudged)
{
    AddScenarios(1);
    TScenario &s = Scenario(0);
    auto flowOnly = std::make_unique<TResultItem>(nullptr, QStringLiteral("1T1"));
    flowOnly->SetNoZoneResult(true);
    flowOnly->EvacTime = 90;
    flowOnly->PersonCount = 50;
    s.CalcPointList().Add(std::move(flowOnly));
    s.CalcPointList().Add(std::make_unique<TResultItem>(nullptr, QStringLiteral("2"), 600, false)); // no path
    RrtAddPoint(s, QStringLiteral("3"))->NeevacCountByUser = 0;
    s.CalcNeevacCount(true);
    const QString nc = QStringLiteral("не рассчитано");
    struct TRow {
        int Row;
        const char *Evac, *Block, *Need, *Condition, *Count;
    };
    const TRow rows[] = {{2, "1,5", "не рассчитано", "не рассчитано", "не рассчитано", "не рассчитано"},
                         {3, "не рассчитано", "10", "8", "не рассчитано", "не рассчитано"},
                         {4, "1,5", "10", "8", "Выполняется", "0"}};
    for (const TBuildingClass c : {bcF1_1, bcF2}) {
        SCOPED_TRACE(int(c));
        Gp->SetZdanieClass(c);
        Opened.clear();
        GenerateTable(0);
        ASSERT_EQ(Opened.size(), 1);
        std::unique_ptr<TWordReport> doc = TWordReport::Create(Builder->ReportFileName);
        ASSERT_GE(doc->TablesCount(), 1);
        const TWordTable t = doc->Table(1);
        ASSERT_EQ(t.Rows(), 4);
        for (const TRow &r : rows) {
            SCOPED_TRACE(r.Row);
            EXPECT_EQ(t.CellText(r.Row, 2).trimmed(), QString::fromUtf8(r.Evac));
            EXPECT_EQ(t.CellText(r.Row, 3).trimmed(), QString::fromUtf8(r.Block));
            EXPECT_EQ(t.CellText(r.Row, 4).trimmed(), QString::fromUtf8(r.Need));
            EXPECT_EQ(t.CellText(r.Row, 6).trimmed(), QString::fromUtf8(r.Condition));
            if (c == bcF1_1)
                EXPECT_EQ(t.CellText(r.Row, 7).trimmed(), QString::fromUtf8(r.Count));
        }
    }
    // The appendix table: the evacuation probability of an unjudged point is not 0,999 nor 0.
    QString rtf;
    ASSERT_TRUE(Builder->TableResultForScenarioRtf(&s, rtf, false));
    const QString first = rtf.mid(rtf.indexOf(QStringLiteral("Точка 1T1")));
    EXPECT_TRUE(first.left(first.indexOf(QStringLiteral("\\cell}"))).endsWith(nc)) << first.toStdString();
    const QString second = rtf.mid(rtf.indexOf(QStringLiteral("Точка 2}")));
    EXPECT_TRUE(second.left(second.indexOf(QStringLiteral("\\cell}"))).endsWith(nc)) << second.toStdString();
    const QString third = rtf.mid(rtf.indexOf(QStringLiteral("Точка 3}")));
    EXPECT_TRUE(third.left(third.indexOf(QStringLiteral("\\cell}"))).endsWith(QStringLiteral("0,999")))
        << "a point with both times is judged";
}

TEST_F(TReportResultTablesTest, ScenarioTableWithoutPointsAndForClassF2)
{
    AddScenarios(1);
    Gp->SetZdanieClass(bcF2);
    const QString story = GenerateTable(0);
    ASSERT_EQ(Opened.size(), 1) << story.toStdString();
    EXPECT_TRUE(story.contains(QStringLiteral("Расчетная точка"))) << story.toStdString();
    EXPECT_FALSE(story.contains(QStringLiteral("Количество неэвакуировавшихся")));
    EXPECT_FALSE(story.contains(QStringLiteral("Точка")));
    EXPECT_TRUE(story.contains(QStringLiteral("Итог: .")));
    EXPECT_FALSE(story.contains(QStringLiteral("{Var_")));
    // Header and one empty row: six cells each.
    std::unique_ptr<TWordReport> doc = TWordReport::Create(Builder->ReportFileName);
    ASSERT_GE(doc->TablesCount(), 1);
    TWordTable t = doc->Table(1);
    EXPECT_EQ(t.Rows(), 2);
    EXPECT_EQ(t.Columns(), 6);
    EXPECT_EQ(t.CellText(2, 1).trimmed(), QString());
}

TEST_F(TReportResultTablesTest, AppendixTableColumnsByClass)
{
    AddScenarios(1);
    TScenario &s = Scenario(0);
    QString rtf;
    EXPECT_FALSE(Builder->TableResultForScenarioRtf(&s, rtf, false));
    EXPECT_TRUE(rtf.contains(QStringLiteral("Вероятность эвакуации")));
    RrtAddPoint(s, QStringLiteral("2"));
    RrtAddPoint(s, QStringLiteral("1"));
    ASSERT_TRUE(Builder->TableResultForScenarioRtf(&s, rtf, false));
    EXPECT_LT(rtf.indexOf(QStringLiteral("Точка 1")), rtf.indexOf(QStringLiteral("Точка 2")));
    // Six equal columns over 9000 twips at 12 pt, each widened to its longest header word where it
    // needs: six such columns do not fit the page with the usual margins, so the cells take narrow
    // ones and the table keeps its size.
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\pard\\qc\\b\\fs24 Контрольная точка")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\trgaph57")));
    const std::vector<std::vector<int>> rows = RtfRowWidths(rtf);
    ASSERT_FALSE(rows.empty());
    ASSERT_EQ(rows.back().size(), 6u);
    EXPECT_LE(std::accumulate(rows.back().begin(), rows.back().end(), 0), RtfPageTextWidth);
    const QString family = ReportSerifFamily();
    if (!family.isEmpty()) {
        EXPECT_EQ(ColumnsNarrowerThanTheirWords(rtf, family).join(u'\n').toStdString(), "");
    }
    ASSERT_TRUE(Builder->TableResultForScenarioRtf(&s, rtf, true));
    // Seven columns of the given shares at 10 pt, the header's own line breaks kept.
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\pard\\qc\\b\\fs20 Контрольная точка")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("Количество неэвакуиро-\\line вавшихся людей\\cell}")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\cell Выполняется\\cell 3\\cell}")));
    ASSERT_EQ(RtfRowWidths(rtf).back().size(), 7u);
    if (!family.isEmpty()) {
        EXPECT_EQ(ColumnsNarrowerThanTheirWords(rtf, family).join(u'\n').toStdString(), "");
    }
}

TEST_F(TReportResultTablesTest, StartEvacMarkAndNoteByMethodAndHall)
{
    AddScenarios(1);
    TScenario &s = Scenario(0);
    RrtAddPoint(s, QStringLiteral("1"));
    TResultItem *checked = RrtAddPoint(s, QStringLiteral("2"), true);
    checked->StartEvacTime = 120;
    s.FireSiteSquare = 25;
    QString rtf;

    // Industrial building, fire room no hall: no mark, no note.
    Gp->SetZdanieClass(bcF5_1);
    s.PromZdanie().SetIsHall(false);
    ASSERT_TRUE(Builder->TableResultForScenarioRtf(&s, rtf, false));
    EXPECT_FALSE(rtf.contains(u'*'));
    EXPECT_FALSE(Builder->StartEvacNoteRtf(&s, rtf));
    EXPECT_TRUE(rtf.isEmpty());

    s.PromZdanie().SetIsHall(true);
    ASSERT_TRUE(Builder->TableResultForScenarioRtf(&s, rtf, false));
    EXPECT_EQ(rtf.count(u'*'), 1);
    ASSERT_TRUE(Builder->StartEvacNoteRtf(&s, rtf));
    EXPECT_TRUE(rtf.contains(QStringLiteral("зального помещения с очагом пожара")));

    // Public building: a start time that is not the formula's is told as it stands, without the
    // formula.
    Gp->SetZdanieClass(bcF2);
    ASSERT_TRUE(Builder->StartEvacNoteRtf(&s, rtf));
    EXPECT_TRUE(rtf.contains(QStringLiteral("площадью 25 кв.м, принято равным 2 мин.")));
    EXPECT_FALSE(rtf.contains(QStringLiteral("0,01"))) << rtf.toStdString();
}

// The fire room's start of evacuation: the seconds are the formula's, 5 + 0,01·F, and the minutes
// the stored time the risk used (rounded to three places), never those minutes turned back into
// seconds (75 m²: 5,75 s, stored 0,096 min, which is 5,76 s).
TEST_F(TReportResultTablesTest, StartEvacFormulaPrintsTheFormulasSecondsAndTheUsedMinutes)
{
    AddScenarios(1);
    TScenario &s = Scenario(0);
    Gp->SetZdanieClass(bcF3);
    RrtAddPoint(s, QStringLiteral("1"));
    RrtAddPoint(s, QStringLiteral("2"), true);
    const struct {
        double Area;
        const char *Formula;
        const char *Wrong;
    } cases[] = {
        {75, "0,01 · 75 = 5,75 с = 0,096", "5,76 с"},
        {36.5, "0,01 · 36,5 = 5,365 с = 0,089", "5,34 с"},
        {12.25, "0,01 · 12,25 = 5,1225 с = 0,085", "5,123 с"},
        {0, "0,01 · 0 = 5 с = 0,083", "4,98 с"},
    };
    for (const auto &c : cases) {
        s.FireSiteSquare = c.Area;
        s.CalcStartEvacTime();
        QString rtf;
        ASSERT_TRUE(Builder->StartEvacNoteRtf(&s, rtf)) << c.Area;
        EXPECT_TRUE(rtf.contains(QString::fromUtf8(c.Formula))) << c.Area << " " << rtf.toStdString();
        EXPECT_FALSE(rtf.contains(QString::fromUtf8(c.Wrong))) << c.Area;
        EXPECT_TRUE(rtf.contains(QStringLiteral("определено по формуле"))) << c.Area;
    }
}

TEST_F(TReportResultTablesTest, ScenarioRiskTableTakesTheLargestRisk)
{
    AddScenarios(3);
    Gp->SetZdanieClass(bcF2);
    const double risks[] = {2e-7, 5e-6, 1e-6};
    for (int i = 0; i < 3; ++i)
        Scenario(i).Zdanie().FQv = risks[i];
    QString rtf;
    ASSERT_TRUE(Builder->ScenarioTotalTableRtf(rtf));
    QString mant, exp;
    FloatToMantExp(5e-6, QStringLiteral("0.##E-"), mant, exp);
    EXPECT_EQ(mant, QStringLiteral("5"));
    EXPECT_EQ(exp, QStringLiteral("-6"));
    EXPECT_TRUE(rtf.contains(QStringLiteral("max\\{Q{\\sub в,1}, Q{\\sub в,2}, Q{\\sub в,3}\\} = ") +
                             FloatToRtfSci(5e-6, QStringLiteral("0.##E-"))))
        << rtf.toStdString();
    EXPECT_EQ(rtf.count(QStringLiteral("K{\\sub ап}")), 1);
    EXPECT_EQ(rtf.count(RtfTableRow(7, 1, {20}, 9000, true)), 4);

    for (int i = 0; i < 3; ++i)
        Scenario(i).Zdanie().FQv = i == 0 ? 0 : -1e-6;
    Gp->SetZdanieClass(bcF1_3);
    ASSERT_TRUE(Builder->ScenarioTotalTableRtf(rtf));
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\} = ") + FloatToRtfSci(0, QStringLiteral("0.##E-")) + u'}'))
        << rtf.toStdString();
    EXPECT_EQ(rtf.count(RtfTableRow(6, 1, {20}, 9000, true)), 4);
}

TEST_F(TReportResultTablesTest, NoScenariosGiveNoRiskTable)
{
    QString rtf;
    EXPECT_FALSE(Builder->ScenarioTotalTableRtf(rtf));
    EXPECT_TRUE(rtf.contains(QStringLiteral("max\\{\\}")));
}

TEST_F(TReportResultTablesTest, RiskValueAndCalcRisksInPivotLayout)
{
    AddScenarios(2);
    Gp->SetZdanieClass(bcF2);
    Scenario(0).Zdanie().FQv = 3e-7;
    Scenario(1).Zdanie().FQv = 4e-6;
    Template(Builder->GetTemplateName(),
             GrbDocx::Paras({QStringLiteral("Риск:"), QStringLiteral("{Var_RiskValue}"),
                             QStringLiteral("Расчет {Var_CalcRisks}"), QStringLiteral("Конец")}));
    Gp->RisksDisplayMode = rdPivot;
    Builder->Body = [this](TTestReportBuilder &B) {
        B.InsertRiskValue();
        B.InsertCalcRisks(&Scenario(0));
    };
    Builder->Generate();
    const QString story = Output();
    ASSERT_EQ(Opened.size(), 1) << story.toStdString();
    // The largest risk in a paragraph of its own.
    EXPECT_TRUE(story.contains(QStringLiteral("Риск:\r4") + DecimalSeparator() + QStringLiteral("00·10-6\r")))
        << story.toStdString();
    EXPECT_FALSE(story.contains(QStringLiteral("Расчет"))) << story.toStdString();
    EXPECT_TRUE(story.contains(QStringLiteral("Конец")));
    EXPECT_FALSE(story.contains(QStringLiteral("{Var_")));
}

// The width rule of the report's tables: the given widths and size stay unless a number or a
// header word would be split (with the cell margins) or the table would pass the page; the text
// size is lowered only when the words cannot fit at the given one.
TEST(ReportColumnWidths, NumbersAndHeaderWordsKeepWhole)
{
    using B = TGeneralReportBuilder;
    const struct {
        const char *Name;
        QStringList Headers;
        std::vector<QStringList> Cells;
        int Total;
        int Size; // the size the table takes
    } cases[] = {
        {"industrial scenario table",
         {QStringLiteral("Помещение №"),
          QStringLiteral("Эффективность срабатывания средств противопожарной защиты D"),
          QStringLiteral("Вероятность эвакуации по эвакуационным путям Pэп"),
          QStringLiteral("Вероятность выхода через аварийные выходы Pдв"),
          QStringLiteral("Вероятность эвакуации Рэ"), QStringLiteral("Условная вероятность поражения Qd")},
         {{QStringLiteral("П1 (1 этаж)")},
          {QStringLiteral("0,0000001")},
          {QStringLiteral("0,7548")},
          {QStringLiteral("0,001")},
          {QStringLiteral("0,754784")},
          {QStringLiteral("2,45·10-5")}},
         B::TemplateTextWidth,
         20},
        {"short header, long room names",
         {QStringLiteral("Помещение"), QStringLiteral("Q")},
         {{QStringLiteral("Складское помещение готовой продукции № 12"), QStringLiteral("Цех")},
          {QStringLiteral("0,000123456789")}},
         9000,
         24},
        {"one column", {QStringLiteral("Группа")}, {{QStringLiteral("Смена")}}, 5000, 24},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<int> given = RtfCellWidths(int(c.Headers.size()), {}, c.Total);
        const B::TColumnFit fit = B::MendColumns(given, c.Headers, c.Cells, 24, c.Total, false);
        EXPECT_EQ(fit.HalfPoints, c.Size);
        ASSERT_EQ(int(fit.Widths.size()), int(c.Headers.size()));
        EXPECT_LE(std::accumulate(fit.Widths.begin(), fit.Widths.end(), 0), c.Total);
        for (int col = 0; col < c.Headers.size(); ++col) {
            int need = 0;
            for (const QString &word : c.Headers[col].split(u' '))
                need = std::max(need, B::TextWidthEstimate(word, fit.HalfPoints, true));
            for (const QString &cell : c.Cells[size_t(col)])
                if (!cell.contains(u' ')) // a number or a single word never breaks
                    need = std::max(need, B::TextWidthEstimate(cell, fit.HalfPoints, false));
            EXPECT_GE(fit.Widths[size_t(col)], need + B::CellMargins) << c.Headers[col].toStdString();
        }
    }
    // Where every word fits, the table keeps the widths it was given.
    const B::TColumnFit rooms =
        B::MendColumns({4500, 4500}, cases[1].Headers, cases[1].Cells, 24, 9000, false);
    EXPECT_EQ(rooms.Widths, (std::vector<int>{4500, 4500}));
    // At 12 pt the industrial header words alone are wider than the page: hence 10 pt.
    int words12 = 0;
    for (const QString &header : cases[0].Headers) {
        int widest = 0;
        for (const QString &word : header.split(u' '))
            widest = std::max(widest, B::TextWidthEstimate(word, 24, true));
        words12 += widest + B::CellMargins;
    }
    EXPECT_GT(words12, B::TemplateTextWidth);
}

// The estimate is never narrower than the text set in Times New Roman or its metric twin, so a
// column made from it holds its words.
TEST(ReportColumnWidths, EstimateCoversTheFontsWidths)
{
    QString family;
    for (const char *name : {"Times New Roman", "Liberation Serif"})
        if (QFontDatabase::families().contains(QString::fromLatin1(name)))
            family = QString::fromLatin1(name);
    if (family.isEmpty())
        GTEST_SKIP() << "neither Times New Roman nor Liberation Serif is installed";
    for (const bool bold : {false, true}) {
        QFont font(family);
        font.setPixelSize(2400); // 12 pt in twips: 240; ten times finer
        font.setBold(bold);
        const QFontMetricsF metrics(font);
        for (const char *text :
             {"противопожарной", "эвакуационным", "Вероятность", "Эффективность", "блокирования", "Помещение",
              "0,754784", "2,45·10-5", "ЖШЩЮ", "шум", "0,0000001", "Pэп"}) {
            const QString t = QString::fromUtf8(text);
            const double real = metrics.horizontalAdvance(t) / 10.0;
            EXPECT_GE(TGeneralReportBuilder::TextWidthEstimate(t, 24, bold), real)
                << text << (bold ? " bold" : "");
        }
    }
}
