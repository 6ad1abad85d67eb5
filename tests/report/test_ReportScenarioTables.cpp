// The scenario's result table of the summary report as a reader gets it: the captions of the
// report data module, the edges its rows keep, and, once LibreOffice has set the document, no word
// or number split across the lines of its cell and nothing past the page's margins.
#include "test_GeneralReportBuilderFixture.h"

#include "common/PdfTableWords.h"
#include "common/RtfTableWidths.h"
#include "report/dmMainTexts.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The cells' right edges of the first row definition of an RTF text.
QList<int> Edges(const QString &ARtf)
{
    static const QRegularExpression cellx(QStringLiteral("\\\\cellx(-?\\d+)"));
    const QString first = ARtf.left(ARtf.indexOf(QStringLiteral("\\pard\\intbl")));
    QList<int> edges;
    for (const auto &m : cellx.globalMatch(first))
        edges << m.captured(1).toInt();
    return edges;
}

TResultItem *AddPoint(TScenario &AScenario, const QString &AName, double AEvacTime, double ABlockTime)
{
    auto p = std::make_unique<TResultItem>(nullptr, AName, ABlockTime, false);
    p->EvacTime = AEvacTime;
    p->NeevacCountByUser = 12;
    return AScenario.CalcPointList().Add(std::move(p));
}

} // namespace

class TReportScenarioTablesTest : public TReportBuilderTest {
protected:
    TScenario &Scenario() { return *Gp->ScenarioList().GetItem(0); }
    // The summary report of a template that holds the scenario table, saved as ACopy.
    void Generate(const QString &ACopy)
    {
        Template(Builder->GetTemplateName(),
                 GrbDocx::Paras({QStringLiteral("{Var_TableResultForScenario}"),
                                 QStringLiteral("{Var_NeevacCount}"),
                                 QStringLiteral("{Var_TableResultForScenarioNote}")}));
        Builder->Body = [this](TTestReportBuilder &B) { B.InsertTableResultForScenario(&Scenario()); };
        Builder->Generate();
        ASSERT_EQ(Opened.size(), 1);
        Opened.clear();
        QFile::remove(ACopy);
        ASSERT_TRUE(QFile::copy(Builder->ReportFileName, ACopy));
    }
};

// The captions as the data module holds them: the line breaks after "Время блокирования",
// "Время начала" and "Условие", the cells' edges of its rows.
TEST(ReportScenarioTables, DataModuleHeadersKeepTheirCaptionsAndEdges)
{
    const struct {
        const char *Name;
        QString Text;
        QList<int> Edges;
        QStringList Captions;
    } cases[] = {
        {"six columns",
         TdmReportMain::Text(TdmReportMain::txtTableResultCalcPointRtfHeader()),
         {1351, 3062, 4608, 6109, 7700, 10000},
         {QStringLiteral("\\qc\\b\\fs24 Расчетная точка\\cell Фактическое (расчетное) время эвакуации (\\b0 "
                         "t\\b{\\sub р}) (мин)\\cell Время блокирования\\line (t{\\sub бл}) (мин)\\cell "
                         "Необходимое время (t{\\sub бл}\\u183?0,8) (мин)\\cell Время начала\\line эвакуации "
                         "(t{\\sub нэ}) (мин)\\cell Условие\\line {"),
          QStringLiteral("6 мин}\\cell\\b0\\row")}},
        {"seven columns",
         TdmReportMain::Text(TdmReportMain::txtExTableResultCalcPointRtfHeader()),
         {1134, 2410, 3576, 4824, 5989, 7938, 10000},
         {QStringLiteral("Время блокировки (t{\\sub бл}) (мин)\\cell "),
          QStringLiteral("Время начала\\line Эвакуации (t{\\sub нэ}) (мин)\\cell Условие\\line {"),
          QStringLiteral("6 мин}\\cell Количество неэвакуировавшихся людей\\cell\\b0\\row")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Edges(c.Text), c.Edges);
        EXPECT_TRUE(c.Text.contains(QStringLiteral("\\trgaph108\\trleft-108")));
        for (const QString &caption : c.Captions)
            EXPECT_TRUE(c.Text.contains(caption)) << caption.toStdString();
    }
}

// "блокирования" and "Необходимое" do not fit their cells at 12 pt, and the data module's last
// edge lies past the right margin: those two columns widen, the others give up what they spare,
// and the last edge comes within the margin; the text stays 12 pt.
TEST(ReportScenarioTables, EdgesStayUnlessAWordNeedsMoreOrTheTablePassesTheMargin)
{
    const QString family = ReportSerifFamily();
    const std::vector<QStringList> rows{{QStringLiteral("Точка 1"), QStringLiteral("1,5"),
                                         QStringLiteral("10"), QStringLiteral("8"), QStringLiteral("0,75"),
                                         QStringLiteral("Выполняется")}};
    const TGeneralReportBuilder::TRtfTableEdges table = TGeneralReportBuilder::ResultTableEdges(false, rows);
    ASSERT_EQ(table.Edges.size(), 6);
    EXPECT_EQ(table.HalfPoints, 24);
    EXPECT_LE(table.Edges.last(), RtfPageTextWidth);
    const QList<int> &given = TdmReportMain::Edges6();
    EXPECT_GT(table.Edges[2] - table.Edges[1], given[2] - given[1]) << "блокирования";
    EXPECT_GT(table.Edges[3] - table.Edges[2], given[3] - given[2]) << "Необходимое";
    EXPECT_LT(table.Edges[5] - table.Edges[4], given[5] - given[4]) << "Условие";
    if (family.isEmpty())
        return;
    // Every header word and every value fits its column with the row's margins.
    const QStringList captions = RtfCellTexts(TdmReportMain::CaptionRow6());
    for (int c = 0; c < 6; ++c) {
        const int width = table.Edges[c] - (c > 0 ? table.Edges[c - 1] : -table.Gap);
        const double need = std::max(WidestWordTwips(family, captions[c], 24, true),
                                     WidestWordTwips(family, rows[0][c], 24, c == 0)) +
                            2 * table.Gap;
        EXPECT_GE(width, need) << captions[c].toStdString();
    }
}

TEST_F(TReportScenarioTablesTest, SetByAWordProcessorNoWordIsSplitAndNothingPassesTheMargins)
{
    if (FindLibreOffice().isEmpty() || PdfToTextMissing())
        GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    AddScenarios(1);
    AddPoint(Scenario(), QStringLiteral("Вентиляционная"), 93.25, 612.5);
    AddPoint(Scenario(), QStringLiteral("Электрощитовая"), 61, 91.875);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files, words;
    for (const TBuildingClass c : {bcF2, bcF1_1}) {
        SCOPED_TRACE(int(c));
        Gp->SetZdanieClass(c);
        const bool ext = c == bcF1_1;
        files << dir.filePath(QStringLiteral("scenario%1.docx").arg(int(c)));
        Generate(files.back());
        if (HasFatalFailure())
            return;
        QString texts = RtfReaderWords(ext ? TdmReportMain::CaptionRow7() : TdmReportMain::CaptionRow6());
        for (const auto &p : Scenario().CalcPointList())
            texts += u' ' + p->FullCalcPointName() + u' ' + p->IsConditionStr();
        words << texts;
    }
    const QStringList pdfs = ConvertAllWithLibreOffice(files, QStringLiteral("pdf"), dir.path());
    ASSERT_EQ(pdfs.size(), files.size());
    for (int i = 0; i < pdfs.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        const std::vector<TPdfPageWords> pages = PdfWords(pdfs[i]);
        EXPECT_EQ(PdfWordsSplit(pages, {words[i]}).join(u' ').toStdString(), "");
        EXPECT_EQ(PdfWordsPastMargins(pages, 1701, 850).join(u'\n').toStdString(), "");
    }
}
