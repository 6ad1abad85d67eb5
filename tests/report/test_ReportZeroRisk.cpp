// A risk of nothing is printed "0" wherever the report prints a risk, never "0,00·10+00".
#include "test_GeneralReportBuilderFixture.h"

#include "base/u_BackgroundRun.h"
#include "risk/RisksCommon.h"
#include "risk/uZdanie.h"

TEST_F(TReportBuilderTest, AZeroRiskIsPrintedAsZero)
{
    AddScenarios(2);
    Gp->RisksDisplayMode = rdPivot;
    // One zero and one real risk go into the same row, so the plain "0" is checked beside a value
    // that must still take the exponent form.
    Gp->ScenarioList().GetItem(0)->Zdanie().FQv = 0;
    Gp->ScenarioList().GetItem(1)->Zdanie().FQv = 2.5e-7;
    const QList<QStringList> rows = {
        {QStringLiteral("Сценарий"), QStringLiteral("{TOTALRISKTAB_NS,S,I}")},
        {QStringLiteral("Риск"), QStringLiteral("{TOTALRISKTAB_QVS,D0.00E+00,I}")}};
    // The template is made before the builder runs, and the builder's body fills in the risk table
    // alone, so the report is expected to hold exactly one table.
    Template(QStringLiteral("ReportTemplate002.docx"),
             GrbDocx::Para(QStringLiteral("{If_ShowTotalRiskTab}")) + GrbDocx::Table(rows, "center") +
                 GrbDocx::Para(QStringLiteral("{EndIf_ShowTotalRiskTab}")));
    Builder->Body = [](TTestReportBuilder &B) { B.InsertTotalRiskTable(); };
    TRunControl run;
    Builder->Generate(run);
    std::unique_ptr<TWordReport> doc = TWordReport::Create(Builder->ReportFileName);
    ASSERT_EQ(doc->TablesCount(), 1);
    // Tables and cells count from one. Column 1 holds the captions, so row 2 has the zero risk in
    // column 2 and 2.5e-7 in column 3.
    const TWordTable t = doc->Table(1);
    EXPECT_EQ(t.CellText(2, 2), QStringLiteral("0"));
    EXPECT_TRUE(t.CellText(2, 3).endsWith(QStringLiteral("·10-07"))) << t.CellText(2, 3).toStdString();
    // The risk value paragraph and the explanation take the same form.
    EXPECT_EQ(FloatToRtfExp(QString(), 0), QStringLiteral("0"));
}
