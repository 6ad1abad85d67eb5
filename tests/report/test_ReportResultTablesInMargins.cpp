// The result tables of a scenario, in the body and in the appendix, as LibreOffice sets them in
// the summary report: their borders, not only their words, stay within the page's right margin, with
// six and with seven columns and with points whose times were not calculated.
#include "test_GeneralReportBuilderFixture.h"

#include "common/PdfTableRules.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TResultItem *RtmAddPoint(TScenario &AScenario, const QString &AName, double AEvacTime, double ABlockTime)
{
    auto p = std::make_unique<TResultItem>(nullptr, AName, ABlockTime, false);
    p->EvacTime = AEvacTime;
    p->NeevacCountByUser = 12;
    return AScenario.CalcPointList().Add(std::move(p));
}

} // namespace

class TReportResultTablesInMarginsTest : public TReportBuilderTest {};

TEST_F(TReportResultTablesInMarginsTest, BordersOfBothResultTablesStayWithinTheMargins)
{
    if (FindLibreOffice().isEmpty() || PdfToPpmMissing())
        GTEST_SKIP() << "LibreOffice or pdftoppm is not installed";
    AddScenarios(1);
    TScenario &s = *Gp->ScenarioList().GetItem(0);
    RtmAddPoint(s, QStringLiteral("Вентиляционная"), 93.25, 612.5);
    RtmAddPoint(s, QStringLiteral("Электрощитовая"), 61, 91.875);
    RtmAddPoint(s, QStringLiteral("Лестничная клетка"), 0, 30); // no evacuation time
    // The template's margins (30 mm left, 15 mm right) and layout are the summary report's.
    Template(Builder->GetTemplateName(),
             GrbDocx::Paras(
                 {QStringLiteral("{Var_TableResultForScenario}"), QStringLiteral("{Var_NeevacCount}"),
                  QStringLiteral("{Var_TableResultForScenarioNote}"), QStringLiteral("{Var_AppendixTable}")}),
             QStringLiteral("Колонтитул"), GrbDocx::ShippedSettings());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files;
    for (const TBuildingClass c : {bcF2, bcF1_1}) {
        SCOPED_TRACE(int(c));
        Gp->SetZdanieClass(c);
        const bool ext = c == bcF1_1;
        Builder->Body = [&s, ext](TTestReportBuilder &B) {
            B.InsertTableResultForScenario(&s);
            QString rtf;
            ASSERT_TRUE(B.TableResultForScenarioRtf(&s, rtf, ext));
            B.Word()->ReplaceRtfText(QStringLiteral("{Var_AppendixTable}"), rtf, true);
        };
        Opened.clear();
        Builder->Generate();
        ASSERT_EQ(Opened.size(), 1);
        files << dir.filePath(QStringLiteral("tables%1.docx").arg(int(c)));
        ASSERT_TRUE(QFile::copy(Builder->ReportFileName, files.back()));
    }
    const QStringList pdfs = ConvertAllWithLibreOffice(files, QStringLiteral("pdf"), dir.path());
    ASSERT_EQ(pdfs.size(), files.size());
    for (const QString &pdf : pdfs) {
        SCOPED_TRACE(pdf.toStdString());
        const std::vector<TPdfPageRules> pages = PdfVerticalRules(pdf);
        int rules = 0;
        for (const TPdfPageRules &page : pages)
            rules += int(page.Rules.size());
        EXPECT_GE(rules, 7) << "the borders of the tables";
        EXPECT_EQ(PdfRulesPastRightMargin(pages, 850).join(u'\n').toStdString(), "");
    }
}
