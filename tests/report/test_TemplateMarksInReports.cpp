// Whole reports from the shipped templates: every mark the templates hold is filled where its step
// runs and taken out where none does, in both layouts of the public and of the industrial report.
#include "ReportEndToEndFixture.h"

#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "risk/CalcPromRisks.h"

#include <pugixml.hpp>

namespace {

// The text of a body section: from its heading (a whole paragraph, so not the contents' entry) to
// the next heading given; empty when either is missing.
QString TmSection(const QString &AStory, const QString &AHeading, const QString &ANextHeading)
{
    // The paragraph ends on both sides make the match exact, so longer text that merely contains
    // the heading is passed over. It also means a heading in the very first paragraph, with no
    // '\r' before it, counts as missing.
    const qsizetype from = AStory.indexOf(u'\r' + AHeading + u'\r');
    // The search starts one character on, so the '\r' that closes the first heading can also open
    // the next one. With from at -1 it starts at 0, and the check below discards the result.
    const qsizetype to = AStory.indexOf(u'\r' + ANextHeading + u'\r', from + 1);
    return from < 0 || to < 0 ? QString() : AStory.mid(from, to - from);
}

// Searches for the opening part of each family of marks, so a leftover is found whatever its full
// name. The checks are EXPECTs, so one run reports every family still present.
void TmExpectNoMarks(const QString &AStory)
{
    for (const char *mark : {"{Var_", "{If_", "{EndIf_", "{TOTALRISKTAB_"}) {
        const qsizetype at = AStory.indexOf(QLatin1String(mark));
        // The message shows up to 200 characters before the mark and 400 in all. A mark at 50
        // would give a negative start, so it is clamped to 0.
        EXPECT_LT(at, 0) << mark
                         << " at: " << ReportE2e::Show(AStory.mid(std::max<qsizetype>(0, at - 200), 400));
    }
}

} // namespace

// Skips its tests when the public template is not among the program's resources. The skip returns
// from SetUp before any data is filled in, and the test body does not run.
class TTemplateMarksPublicTest : public TReportEndToEndTest {
protected:
    void SetUp() override
    {
        if (!QFileInfo::exists(QStringLiteral(":/templates/ReportTemplate.docx")))
            GTEST_SKIP() << "the program has no templates built in";
        QDir().mkpath(TemplateDir());
        // The tests below address scenarios 0 and 1, so they depend on this count being at least
        // 2.
        FillPublicAssessment(2);
    }
};

// Generates the same assessment twice with only the version changed, so differences in placement
// come from the layout.
TEST_F(TTemplateMarksPublicTest, AttachmentsTotalsAndScenarioListInBothLayouts)
{
    const QString plans = QStringLiteral("Приложение 1. Планы этажей, размеры помещений и проемов");
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        Gp->Version = quint16(version);
        const QString story = Generate();
        // An empty story ends the whole test, because the negative checks further down would pass
        // on it.
        ASSERT_FALSE(story.isEmpty()) << States.join(u'|').toStdString();
        TmExpectNoMarks(story);
        // The first kind of attachments: behind the floor plans in the older layout, in an appendix of
        // their own in the newer one; the second kind in its appendix either way.
        const QString own =
            version == 1 ? TmSection(story, plans, QStringLiteral("Приложение 2. Дополнительные материалы"))
                         : TmSection(story, QStringLiteral("Приложение 2. Исходные документы"),
                                     QStringLiteral("Приложение 3. Дополнительные материалы"));
        EXPECT_TRUE(own.contains(QStringLiteral("\rСхема\r"))) << ReportE2e::Show(own);
        // The second attachment's text must stay out of the first one's section, which shows the
        // two kinds are not mixed.
        EXPECT_FALSE(own.contains(QStringLiteral("Текст приложения Акт")));
        // Counting over the whole story catches a second copy placed outside the expected section.
        EXPECT_EQ(story.count(QStringLiteral("\rСхема\r")), 1);
        EXPECT_EQ(story.count(QStringLiteral("Текст приложения Акт")), 1);
        if (version == 1)
            continue;
        // The scenario total follows its label as a table, a row per scenario.
        const qsizetype total = story.indexOf(QStringLiteral("Сводные результаты по всем сценариям:\r"));
        ASSERT_GE(total, 0);
        const QString table = story.mid(total);
        // The '\a' closes a table cell in the story, so the same word in running text does not
        // match.
        EXPECT_TRUE(table.contains(QStringLiteral("\rСценарий\a"))) << ReportE2e::Show(table.left(300));
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(table.contains(Scenario(i).Name() + u'\a')) << i << ReportE2e::Show(table.left(300));
        // The scenario list of the appendix goes without the fire details.
        const QString list =
            TmSection(story, QStringLiteral("Приложение 4. Перечень рассматриваемых сценариев пожара"),
                      QStringLiteral("Приложение 5. Результаты расчетов"));
        // This also guards the loop below: a missing section comes back empty and would satisfy
        // every check for absent text.
        EXPECT_TRUE(list.contains(QStringLiteral("Очаг пожара: Зал 2"))) << ReportE2e::Show(list);
        for (const char *detail :
             {"Время моделирования", "Начальная температура воздуха", "Высота рабочей зоны"})
            EXPECT_FALSE(list.contains(QString::fromUtf8(detail))) << detail << ReportE2e::Show(list);
    }
}

// With the details asked for, the shipped list fills them from the scenario's zone results.
TEST_F(TTemplateMarksPublicTest, ScenarioListWithFireDetailsFillsThem)
{
    auto doc = std::make_unique<pugi::xml_document>();
    ASSERT_TRUE(doc->load_string("<Root><SourceData ModelParams.Tmodel=\"600\" ModelParams.T0=\"300\" "
                                 "ModelParams.DefaultRoomHr=\"2\"/></Root>"));
    // The scenario takes over the document, and doc is null afterwards. Only the scenario at index
    // 1 gets these values, which the report numbers as 2.
    Scenario(1).SetBlockXml(std::move(doc));
    // A template of one mark and a closing paragraph keeps the rest of the report out of the
    // result.
    Template(Builder->GetTemplateName(),
             GrbDocx::Paras({QStringLiteral("{Var_ScenarioTemplate26}"), QStringLiteral("Конец")}));
    bool inserted = false;
    // The body runs just the list step. The flag starts as false, so a body that is never called
    // fails the test as well.
    Builder->Body = [&inserted](TTestReportBuilder &B) { inserted = B.InsertScenarioList26(true); };
    Builder->Generate();
    const QString story = Output();
    EXPECT_TRUE(inserted);
    TmExpectNoMarks(story);
    const qsizetype second = story.indexOf(QStringLiteral("Сценарий № 2. "));
    // Text is needed before the second scenario, since the loop at the end cuts the story in two
    // here.
    ASSERT_GT(second, 0) << ReportE2e::Show(story);
    EXPECT_TRUE(story.mid(second).contains(
        QStringLiteral("Время моделирования: 600 с. Начальная температура воздуха: 300 К (27 °C). Высота "
                       "рабочей зоны: 2 м.")))
        << ReportE2e::Show(story);
    // The load of each scenario is named in its own copy.
    for (int i = 0; i < 2; ++i) {
        // For i = 0 the searched part is everything before the second scenario; for i = 1 the
        // length of -1 takes the rest of the story.
        const QString load = TGeneralReportBuilder::ScenarioGorNagruzkaText(&Scenario(i)) + u'.';
        EXPECT_TRUE(story.mid(i == 0 ? 0 : second, i == 0 ? second : -1).contains(load)) << i;
    }
}

// An industrial building of three rooms with two scenarios, a group of workers and attachments.
class TTemplateMarksIndustrialTest : public TReportEndToEndTest {
protected:
    void SetUp() override
    {
        if (!QFileInfo::exists(QStringLiteral(":/templates/PromReportTemplate.docx")))
            GTEST_SKIP() << "the program has no templates built in";
        QDir().mkpath(TemplateDir());
        TGraphicXQ &plan = *Project->BaseModel()->Ovindra();
        TFloor *floor = plan.FloorList()->GetItem(0);
        // Two points 10 plan units apart are given the length 5, so one unit is 0.5 and a room of
        // 60 by 50 units measures 30 by 25.
        floor->Scale()->AddPoint(QPoint(0, 0));
        floor->Scale()->AddPoint(QPoint(10, 0));
        floor->Scale()->SetLength(5);
        floor->Scale()->Update();
        for (int i = 0; i < 3; ++i) {
            auto fresh = std::make_unique<TGraphicRoom>(0);
            fresh->SetName(QStringLiteral("Склад %1").arg(i + 1));
            // The rooms stand side by side and share walls: for i = 1 the x range is 60 to 120.
            fresh->Bounds = QPolygon(
                {QPoint(i * 60, 0), QPoint(i * 60 + 60, 0), QPoint(i * 60 + 60, 50), QPoint(i * 60, 50)});
            fresh->Height = 3;
            fresh->QualityId = 1;
            // The plan takes ownership, so the code goes on with the returned pointer and not with
            // fresh.
            TGraphicRoom *room = plan.Rooms.Add(std::move(fresh));
            plan.SetupParent(room);
            room->SetID(plan.Mapping()->Add(room, 0));
        }
        AddScenarios(2);
        // Runs after the rooms and scenarios exist, because the loop below reads three entries of
        // the synchronised room list.
        Gp->SyncData(true);
        Gp->SetZdanieClass(bcF5_2);
        Gp->ObjectName = QStringLiteral("Склад готовой продукции");
        TGroup *group = Gp->GroupList().Add();
        group->Name = QStringLiteral("Смена");
        group->HoursInDay = 8;
        group->DaysInYear = 250;
        TPost *post = group->PostList().Add();
        post->Name = QStringLiteral("Кладовщик");
        post->Amount = 3;
        // Two hours in each of three rooms make 6, within the group's 8 hours a day.
        for (int i = 0; i < 3; ++i)
            Gp->RoomList().GetItem(i)->SelfGroups().GetItem(group)->HoursInDay = 2;
        AddAttachment(QStringLiteral("Схема"), attApp1, true);
        AddAttachment(QStringLiteral("Акт"), attApp2, false);
    }

    // The calculation way is not stored directly but follows from two settings: way 1 has its own
    // calculation type, while ways 2 and 3 share the other and differ in the flag. The final check
    // confirms that the settings give the way asked for.
    void SetWay(TCalcWayPromRisk AWay)
    {
        TPromZdanie &z = Gp->PromZdanie();
        z.CalcType = AWay == cwCalcWay1 ? ctpr1_RoomCountEqualScenarioCount : ctpr2_Metoda34;
        z.chkHaveInfoAboutPersonInRoom = AWay != cwCalcWay3;
        ASSERT_EQ(Gp->CalcWayPromRisk(), AWay);
    }
};

TEST_F(TTemplateMarksIndustrialTest, BothLayoutsLeaveNoMarkAndPlaceTheAttachments)
{
    const QString plans = QStringLiteral("Приложение 1. Планы этажей, размеры помещений и проемов");
    const struct {
        int Version;
        TCalcWayPromRisk Way;
    } cases[] = {{1, cwCalcWay1}, {1, cwCalcWay2}, {1, cwCalcWay3}, {2, cwCalcWay2}};
    // Each pass sets both version and way before generating, so nothing carries over from the
    // previous case's choice.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.Version << ", way " << int(c.Way));
        Gp->Version = quint16(c.Version);
        SetWay(c.Way);
        const QString story = Generate();
        ASSERT_FALSE(story.isEmpty()) << States.join(u'|').toStdString();
        // A report can have text and still have signalled -1 as progress, so this is checked apart
        // from the empty story.
        EXPECT_FALSE(Progress.contains(-1)) << States.join(u'|').toStdString();
        TmExpectNoMarks(story);
        EXPECT_TRUE(story.contains(QStringLiteral("Склад готовой продукции")));
        const QString own =
            c.Version == 1 ? TmSection(story, plans, QStringLiteral("Приложение 2. Дополнительные материалы"))
                           : TmSection(story, QStringLiteral("Приложение 2. Исходные документы"),
                                       QStringLiteral("Приложение 3. Дополнительные материалы"));
        EXPECT_TRUE(own.contains(QStringLiteral("\rСхема\r"))) << ReportE2e::Show(own);
        EXPECT_EQ(story.count(QStringLiteral("\rСхема\r")), 1);
        EXPECT_EQ(story.count(QStringLiteral("Текст приложения Акт")), 1);
    }
}
