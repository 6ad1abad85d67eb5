// The total-risk table: the values of its parameters by scenario.
#include "test_GeneralReportBuilderFixture.h"

namespace {

// Scenario k (0-based) gets risk values that tell the scenario and the field apart, and two points
// of which "Т2" leaves the least time.
void GrbFillScenarios(TGeneralProject &AProject)
{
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
        points.Clear();
        auto p1 = std::make_unique<TResultItem>(nullptr, QStringLiteral("Т1"), 600, false);
        auto p2 = std::make_unique<TResultItem>(nullptr, QStringLiteral("Т2"), 300, false);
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
    const TResultItem *m = Gp->ScenarioList().GetItem(1)->CalcPointList().FindMinItem();
    ASSERT_TRUE(m);
    ASSERT_EQ(m->CalcPointName(), QStringLiteral("Т2"));

    struct TCase {
        const char *Name;
        const char *Text;
        double Value;
    };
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
    EXPECT_EQ(m->BlockTimeMin(), 5);
    EXPECT_EQ(m->NeedTimeMin(), 4);
    TTempParamRep p(Gp.get(), QStringLiteral("{X}"));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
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
    EXPECT_FALSE(p.GetValue(QStringLiteral("TOTALRISKTAB_NS"), -1, text, value));
    EXPECT_FALSE(p.GetValue(QStringLiteral("TOTALRISKTAB_NS"), 2, text, value));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(value, 0);
    // A scenario without points gives empty and zero point values.
    EXPECT_TRUE(p.GetValue(QStringLiteral("TOTALRISKTAB_RTN"), 0, text, value));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(p.GetValue(QStringLiteral("TOTALRISKTAB_TP"), 0, text, value));
    EXPECT_EQ(value, 0);
    Gp->RisksDisplayMode = rdPivot;
    EXPECT_FALSE(p.GetValue(QStringLiteral("VAR_CALCRISKS"), 0, text, value));
    EXPECT_TRUE(p.GetValue(QStringLiteral("TOTALRISKTAB_NS"), 0, text, value));
    EXPECT_EQ(text, QStringLiteral("1"));
}
