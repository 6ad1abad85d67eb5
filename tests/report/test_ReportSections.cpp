// Sections of the report that read the people of the building from the evacuation reports.
#include "test_GeneralReportBuilderFixture.h"

#include "flow/u_YV_Report.h"
#include "ism/IsmReport.h"

TEST_F(TReportBuilderTest, EvacuationReportOfEachScenarioIsMadeOnce)
{
    AddScenarios(3);
    ASSERT_EQ(Gp->ScenarioList().Count(), 3);
    QList<TScenario *> made;
    Builder->OnYVReportMade = [&made](TScenario *AScenario) { made << AScenario; };
    TScenario *first = Gp->ScenarioList().GetItem(0);
    TYVReportCommon *report = Builder->GetYVReport(first);
    ASSERT_NE(report, nullptr);
    // Three sections reading the people of every scenario.
    for (int pass = 0; pass < 3; ++pass) {
        QString text;
        bool m4 = true;
        int mgn = -1;
        EXPECT_FALSE(Builder->InsertPersonCount21(text, m4, mgn));
        EXPECT_TRUE(text.isEmpty());
        EXPECT_FALSE(m4);
        EXPECT_EQ(mgn, 0);
    }
    EXPECT_EQ(Builder->GetYVReport(first), report);
    ASSERT_EQ(made.size(), 3);
    EXPECT_EQ(made[0], first);
    EXPECT_EQ(QSet<TScenario *>(made.begin(), made.end()).size(), 3);
}

TEST_F(TReportBuilderTest, ReportClassFollowsTheModelsFlowNetwork)
{
    AddScenarios(1);
    TScenario *s = Gp->ScenarioList().GetItem(0);
    ASSERT_TRUE(s->FireModel());
    TYVReportCommon *report = Builder->GetYVReport(s);
    if (s->FireModel()->HollantNil())
        EXPECT_NE(dynamic_cast<TIsmReport *>(report), nullptr);
    else
        EXPECT_NE(dynamic_cast<TYVReport *>(report), nullptr);
}

TEST_F(TReportBuilderTest, NoScenariosGiveNoPersonLines)
{
    QString text = QStringLiteral("старый");
    bool m4 = true;
    int mgn = 7;
    EXPECT_FALSE(Builder->InsertPersonCount21(text, m4, mgn));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(m4);
    EXPECT_EQ(mgn, 0);
}

TEST_F(TReportBuilderTest, ScenarioNamesUseModelNumbersForDefaultNames)
{
    AddScenarios(3);
    TScenarioList &list = Gp->ScenarioList();
    ASSERT_EQ(list.Count(), 3);
    list.GetItem(1)->FireModel()->SetName(QStringLiteral("Пожар в холле"));
    EXPECT_EQ(Builder->ScenarioNamesText({list.GetItem(0), list.GetItem(1), list.GetItem(2)}),
              QStringLiteral("1, Пожар в холле, 3"));
    EXPECT_EQ(Builder->ScenarioNamesText({list.GetItem(2)}), QStringLiteral("3"));
    EXPECT_EQ(Builder->ScenarioNamesText({}), QString());
}
