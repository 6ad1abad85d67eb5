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

namespace {

// Person counts put straight into a report, as its filling from the model would leave them.
struct TSectionsTestAccess : TYVReportCommon {
    using TYVReportCommon::FPersonCountInfo;
};

TYvPersonCountInfo &SectionsCounts(TYVReportCommon *AReport)
{
    auto &info = AReport->*(&TSectionsTestAccess::FPersonCountInfo);
    info = std::make_unique<TYvPersonCountInfo>();
    return *info;
}

} // namespace

TEST_F(TReportBuilderTest, MobilityGroupsTakeTheLargestCountOverScenarios)
{
    AddScenarios(2);
    TScenarioList &list = Gp->ScenarioList();
    ASSERT_EQ(list.Count(), 2);
    TYvPersonCountInfo &first = SectionsCounts(Builder->GetYVReport(list.GetItem(0)));
    first.Collect(0, 1, 3, 1.0, 2);
    first.Collect(0, 1, 2, 1.0, 4);
    first.Collect(0, 1, 9, 1.0, 25); // out of the table: skipped
    first.Collect(0, 1, 7, 1.0, 0);
    TYvPersonCountInfo &second = SectionsCounts(Builder->GetYVReport(list.GetItem(1)));
    second.Collect(0, 1, 5, 1.0, 2);

    QString text;
    bool m4 = false;
    int mgn = 0;
    ASSERT_TRUE(Builder->InsertPersonCount21(text, m4, mgn));
    EXPECT_TRUE(m4);
    EXPECT_EQ(mgn, std::max(first.TotalMGN(), second.TotalMGN()));
    QString m2, m4Line;
    TYVReportCommon *last = Builder->GetYVReport(list.GetItem(1));
    ASSERT_TRUE(last->SourcePersonCountMMGroupItem(2, 5, m2, false));
    ASSERT_TRUE(last->SourcePersonCountMMGroupItem(4, 2, m4Line, true));
    EXPECT_EQ(text, m2 + m4Line);
    EXPECT_TRUE(text.endsWith(QStringLiteral(".\\par}"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" 5 человек"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" 2 человека"))) << text.toStdString();
}
