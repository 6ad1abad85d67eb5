// The steps of the public-building report body, each run on a small template of its own.
#include "test_GeneralReportBuilderFixture.h"

#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_AttachList.h"
#include "risk/uRClasses.h"
#include "risk/uZdanie.h"

namespace {

// A point whose evacuation ends long after blocking: the evacuation condition fails.
void RpAddFailingPoint(TScenario &AScenario)
{
    auto p = std::make_unique<TResultItem>(nullptr, QStringLiteral("Т1"), 60, false);
    // Far beyond the 60 given above, while the passing point below has 30 against 600. With
    // margins this wide, a small change to either time does not turn the outcome round.
    p->EvacTime = 6000;
    AScenario.CalcPointList().Add(std::move(p));
}

// A point on a calculated path that leaves long before blocking.
void RpAddPassingPoint(TScenario &AScenario)
{
    auto p = std::make_unique<TResultItem>(nullptr, QStringLiteral("Т2"), 600, false);
    // A time above 0 is also what puts the point on a path: the tests below reset EvacTime to 0,
    // or leave it unset, to get a point without one.
    p->EvacTime = 30;
    AScenario.CalcPointList().Add(std::move(p));
}

// Makes one paragraph for each name, with the name itself as the text of its block. For
// ConditionTrue that is {If_ConditionTrue}«ConditionTrue»{EndIf_ConditionTrue}, so the surviving
// text tells which blocks the step kept.
QByteArray RpBlocks(const QStringList &ANames)
{
    QStringList paras;
    for (const QString &n : ANames)
        paras << QStringLiteral("{If_%1}«%1»{EndIf_%1}").arg(n);
    return GrbDocx::Paras(paras);
}

// The names whose "«name»" text is left in the story.
QStringList RpKept(const QString &AStory, const QStringList &ANames)
{
    // The quotation marks belong to the search: without them ConditionTrue would also be found
    // inside ConditionTrueLowRisk. The result follows the order of ANames and not that of the
    // story.
    QStringList kept;
    for (const QString &n : ANames)
        if (AStory.contains(u'«' + n + u'»'))
            kept << n;
    return kept;
}

// The story with its marks visible, for failure messages.
std::string RpShow(const QString &AStory)
{
    // In the story text a carriage return ends a paragraph and the bell character ends a table
    // cell. Neither is readable on a console, so both are swapped for visible signs in a copy.
    QString s = AStory;
    return s.replace(u'\r', QStringLiteral("¶\n")).replace(u'\a', QStringLiteral("¤")).toStdString();
}

} // namespace

// Lets a test run one builder step on a template made in memory and read the finished text.
// Scenarios have to be added before Scenario or Zdanie is used. A test that calls Run again must
// clear Opened first, since Run expects exactly one opened report.
class TReportPublicTest : public TReportBuilderTest {
protected:
    // The index counts from 0, while the report numbers scenarios from 1: Scenario(1) appears in
    // the text as "сценарий №2".
    TScenario &Scenario(int AIndex) { return *Gp->ScenarioList().GetItem(AIndex); }
    TZdanie &Zdanie(int AIndex) { return Scenario(AIndex).Zdanie(); }
    // Generates the main template ABody with the step as the body; the finished story.
    QString Run(const QByteArray &ABody, std::function<void(TTestReportBuilder &)> AStep)
    {
        // The template must be in place and the body set before Generate, which reads the one and
        // runs the other. Both are replaced at each call, so a test can run several bodies in
        // turn.
        Template(Builder->GetTemplateName(), ABody);
        Builder->Body = std::move(AStep);
        Builder->Generate();
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value; a failed
        // run therefore still goes on to read the output.
        EXPECT_EQ(Opened.size(), 1);
        return Output();
    }
};

TEST_F(TReportPublicTest, ConditionBlocksByLargestRiskAndEvacuation)
{
    struct TCase {
        const char *Name;
        double Risk;
        bool Failing;
        // Name of the single block that must survive. A risk of exactly 1e-6 counts as within the
        // limit, and within the limit the evacuation condition decides between ConditionTrue and
        // ConditionTrueLowRisk.
        const char *Kept;
    } cases[] = {
        {"above the limit", 2e-6, false, "ConditionFalse"},
        {"at the limit, evacuation met", 1e-6, false, "ConditionTrue"},
        {"at the limit, evacuation failed", 1e-6, true, "ConditionTrueLowRisk"},
        {"below the limit, evacuation failed", 5e-7, true, "ConditionTrueLowRisk"},
    };
    const QStringList names = {QStringLiteral("ConditionTrue"), QStringLiteral("ConditionFalse"),
                               QStringLiteral("ConditionTrueLowRisk"), QStringLiteral("RiskUnconfirmed")};
    AddScenarios(2);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Inputs the values rest on: a frequency, a time of presence, points on a calculated path.
        for (int i = 0; i < 2; ++i) {
            // The scenarios are shared by all the cases, so the points are cleared each time;
            // otherwise a failing point would carry over into the next case.
            Scenario(i).CalcPointList().Clear();
            Zdanie(i).FQp = 0.04;
            Zdanie(i).FTf = 12;
            RpAddPassingPoint(Scenario(i));
        }
        // The second scenario has the larger risk, which tells the maximum from other readings.
        // For 2e-6 the first scenario has 1e-6, and judging by it would keep ConditionTrue. At the
        // limit, a sum would be 1.5e-6 and would wrongly give ConditionFalse.
        Zdanie(0).FQv = c.Risk / 2;
        Zdanie(1).FQv = c.Risk;
        // The failing point goes into the scenario with the smaller risk, so the evacuation
        // condition has to be checked over all scenarios and not just the one that sets the risk.
        if (c.Failing)
            RpAddFailingPoint(Scenario(0));
        Opened.clear();
        const QString story = Run(RpBlocks(names), [](TTestReportBuilder &B) { B.InsertConditionBlocks(); });
        // Comparing the whole list shows that one block stays and the other three go,
        // RiskUnconfirmed among them, because frequency, presence time and paths are all supplied.
        EXPECT_EQ(RpKept(story, names), QStringList{QString::fromLatin1(c.Kept)});
        EXPECT_FALSE(story.contains(QStringLiteral("{If_"))) << RpShow(story);
    }
}

// A risk that rests on nothing certifies nothing: whatever its value, the conclusion keeps neither
// verdict and says why the value is not confirmed, in the words of the risk window.
TEST_F(TReportPublicTest, ConditionSaysUnconfirmedWhenTheRiskRestsOnNothing)
{
    struct TCase {
        const char *Name;
        double Qp, Tf;
        int Points; // 0 none, 1 on a path, 2 one without a path
        // Only part of the expected sentence; the name of the scenario is checked separately.
        const char *Reason;
    } cases[] = {
        {"no fire frequency", 0, 12, 1, "Частота возникновения пожара в здании равна 0"},
        {"no time of presence", 0.04, 0, 1, "время нахождения людей в здании не задано"},
        {"no points", 0.04, 12, 0, "В сценарии нет расчетных точек"},
        {"a point without a path", 0.04, 12, 2, "Расчетные точки без пути эвакуации"},
    };
    const QStringList names = {QStringLiteral("ConditionTrue"), QStringLiteral("ConditionFalse"),
                               QStringLiteral("ConditionTrueLowRisk"), QStringLiteral("RiskUnconfirmed")};
    AddScenarios(1);
    Gp->SetZdanieClass(bcF3);
    Zdanie(0).FClass = bcF3;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from an empty list and then sets frequency, presence time and points
        // anew, so that exactly one input is missing and the reason found can come from that one
        // alone.
        Scenario(0).CalcPointList().Clear();
        Zdanie(0).FQp = c.Qp;
        Zdanie(0).FTf = c.Tf;
        Zdanie(0).FQv = 0; // what a missing input gives: within the limit
        if (c.Points == 1)
            RpAddPassingPoint(Scenario(0));
        // Takes a point that would pass and removes its evacuation time. The list was cleared
        // above, so item 0 is the point just added.
        if (c.Points == 2) {
            RpAddPassingPoint(Scenario(0));
            Scenario(0).CalcPointList().Items(0)->EvacTime = 0;
        }
        Opened.clear();
        // RpBlocks is not enough here, since the RiskUnconfirmed block also has to carry the
        // placeholder that receives the reasons.
        const QByteArray body = GrbDocx::Paras(
            {QStringLiteral("{If_RiskUnconfirmed}«RiskUnconfirmed» Причины: {Var_RiskUnconfirmedReasons}"
                            "{EndIf_RiskUnconfirmed}"),
             QStringLiteral("{If_ConditionTrue}«ConditionTrue»{EndIf_ConditionTrue}"),
             QStringLiteral("{If_ConditionFalse}«ConditionFalse»{EndIf_ConditionFalse}"),
             QStringLiteral("{If_ConditionTrueLowRisk}«ConditionTrueLowRisk»{EndIf_ConditionTrueLowRisk}")});
        const QString story = Run(body, [](TTestReportBuilder &B) { B.InsertConditionBlocks(); });
        // Judged by the number alone, a risk of 0 would keep ConditionTrue; here the missing input
        // has to override it.
        EXPECT_EQ(RpKept(story, names), QStringList{QStringLiteral("RiskUnconfirmed")});
        EXPECT_TRUE(story.contains(QString::fromUtf8(c.Reason))) << RpShow(story);
        // The reason must also say which scenario it concerns, even when there is just one.
        EXPECT_TRUE(story.contains(Scenario(0).GetName())) << RpShow(story);
        EXPECT_FALSE(story.contains(QStringLiteral("{Var_"))) << RpShow(story);
    }
}

// What is missing can only add to a risk: one above the norm is stated as above it, with what is
// missing named in the same conclusion; within the norm the same gaps leave it unconfirmed.
TEST_F(TReportPublicTest, ARiskAboveTheNormWithGapsIsStatedAsExceeded)
{
    struct TCase {
        const char *Name;
        double Risk;
        bool NoPath;      // a point without an evacuation path
        bool NoBlockTime; // a point the fire plan lacks
        const char *Kept;
        // Part of the sentence that names what is missing, or null where nothing is, in which case
        // the verdict must stand without any addition.
        const char *Gap;
    } cases[] = {
        {"above, no path", 2e-6, true, false, "ConditionFalse", "Расчетные точки без пути эвакуации"},
        {"above, no blocking time", 2e-6, false, true, "ConditionFalse",
         "Время блокирования путей эвакуации не рассчитано для расчетных точек Т9"},
        {"within, no blocking time", 5e-7, false, true, "RiskUnconfirmed",
         "Время блокирования путей эвакуации не рассчитано для расчетных точек Т9"},
        {"above, nothing missing", 2e-6, false, false, "ConditionFalse", nullptr},
    };
    const QStringList names = {QStringLiteral("ConditionTrue"), QStringLiteral("ConditionFalse"),
                               QStringLiteral("ConditionTrueLowRisk"), QStringLiteral("RiskUnconfirmed")};
    AddScenarios(1);
    Gp->SetZdanieClass(bcF3);
    Zdanie(0).FClass = bcF3;
    // The words that introduce the gaps after a verdict of exceeding. They are also looked for
    // where they must not appear: with no gaps, and in the unconfirmed conclusion.
    const QString exceeded = QStringLiteral("Нормативное значение превышено уже без учета следующих данных");
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Scenario(0).CalcPointList().Clear();
        Zdanie(0).FQp = 0.04;
        Zdanie(0).FTf = 12;
        Zdanie(0).FQv = c.Risk;
        // One sound point is present in every case, so the scenario is never without points, which
        // would be a gap of its own and would blur the one under test.
        RpAddPassingPoint(Scenario(0));
        if (c.NoPath) {
            // EvacTime is left unset, and that makes this a point without an evacuation path,
            // although it has its 600 like the passing one.
            auto p = std::make_unique<TResultItem>(nullptr, QStringLiteral("Т8"), 600, false);
            Scenario(0).CalcPointList().Add(std::move(p));
        }
        if (c.NoBlockTime) {
            auto p = std::make_unique<TResultItem>(nullptr, QStringLiteral("Т9"));
            // Marks the point as having no result from the fire calculation, hence no blocking
            // time. EvacTime is filled in, so that the blocking time is what is missing and not
            // the path.
            p->SetNoZoneResult(true);
            p->EvacTime = 90;
            p->PersonCount = 50;
            Scenario(0).CalcPointList().Add(std::move(p));
        }
        Opened.clear();
        // The ConditionFalse block has no placeholder for reasons, so the builder must add the
        // gaps after its words by itself. The unconfirmed conclusion takes them through
        // {Var_RiskUnconfirmedReasons}. The full stop after "превышает" matters, because the check
        // below expects the addition right behind it.
        const QByteArray body = GrbDocx::Paras(
            {QStringLiteral("{If_RiskUnconfirmed}«RiskUnconfirmed» Причины: {Var_RiskUnconfirmedReasons}"
                            "{EndIf_RiskUnconfirmed}"),
             QStringLiteral("{If_ConditionTrue}«ConditionTrue»{EndIf_ConditionTrue}"),
             QStringLiteral("{If_ConditionFalse}«ConditionFalse» превышает.{EndIf_ConditionFalse}"),
             QStringLiteral("{If_ConditionTrueLowRisk}«ConditionTrueLowRisk»{EndIf_ConditionTrueLowRisk}")});
        const QString story = Run(body, [](TTestReportBuilder &B) { B.InsertConditionBlocks(); });
        EXPECT_EQ(RpKept(story, names), QStringList{QString::fromLatin1(c.Kept)}) << RpShow(story);
        // Stricter than a search for one kind of mark: no brace may remain, so neither block marks
        // nor placeholders are left over.
        EXPECT_FALSE(story.contains(QStringLiteral("{"))) << RpShow(story);
        // Without a gap the introducing words must be absent too, and there is nothing further to
        // look for.
        if (!c.Gap) {
            EXPECT_FALSE(story.contains(exceeded)) << RpShow(story);
            continue;
        }
        EXPECT_TRUE(story.contains(QString::fromUtf8(c.Gap))) << RpShow(story);
        // The gaps stand in the verdict's own paragraph, after its words.
        if (QLatin1String(c.Kept) == QLatin1String("ConditionFalse"))
            EXPECT_TRUE(story.contains(QStringLiteral("«ConditionFalse» превышает. ") + exceeded))
                << RpShow(story);
        else
            EXPECT_FALSE(story.contains(exceeded)) << RpShow(story);
    }
}

TEST_F(TReportPublicTest, ConditionBlocksWithoutScenarios)
{
    const QStringList names = {QStringLiteral("ConditionTrue"), QStringLiteral("ConditionFalse"),
                               QStringLiteral("ConditionTrueLowRisk")};
    // With no scenario there is neither a risk above the limit nor a point that fails, and the
    // builder is expected to keep the positive block and not to stop on the empty list.
    const QString story = Run(RpBlocks(names), [](TTestReportBuilder &B) { B.InsertConditionBlocks(); });
    EXPECT_EQ(RpKept(story, names), QStringList{QStringLiteral("ConditionTrue")});
}

TEST_F(TReportPublicTest, FireFrequencySentences)
{
    AddScenarios(2);
    struct TCase {
        const char *Name;
        // Values of RadioGroup1 for the two scenarios: 1 selects the wording for missing
        // statistics and 0 the wording that refers to the table. Scenarios that agree share one
        // sentence without a heading; in the last case wording and frequency both differ, so each
        // gets its own.
        int Radio0, Radio1;
        double Qp1;
        const char *Building;
        QStringList Expected; // paragraphs in order
    } cases[] = {
        {"one group, statistics",
         1,
         1,
         0.04,
         "",
         {QStringLiteral(
             "До В соответствии с пунктом 8 методики  частота возникновения пожара в течение года "
             "в расчете на одно учреждение при отсутствии статистической информации допускается "
             "принимать 0,04. После")}},
        {"one group, table, building name with ';'",
         0,
         0,
         0.04,
         "  Корпус 1; ",
         {QStringLiteral("До В соответствии с приложением №1 к пункту 8 методики  частота возникновения "
                         "пожара в течение года в расчете на одно учреждение равна 0,04 (Корпус 1). После")}},
        {"one group, building name a full stop",
         0,
         0,
         0.04,
         ".",
         {QStringLiteral("До В соответствии с приложением №1 к пункту 8 методики  частота возникновения "
                         "пожара в течение года в расчете на одно учреждение равна 0,04. После")}},
        {"two groups",
         1,
         0,
         0.0123456789012,
         "",
         {QStringLiteral(
              "До Для сценария №1: в соответствии с пунктом 8 методики  частота возникновения пожара "
              "в течение года в расчете на одно учреждение при отсутствии статистической "
              "информации допускается принимать 0,04."),
          QStringLiteral("Для сценария №2: в соответствии с приложением №1 к пункту 8 методики  частота "
                         "возникновения пожара в течение года в расчете на одно учреждение равна "
                         "0,0123456789. После")}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Zdanie(0).RadioGroup1 = c.Radio0;
        Zdanie(1).RadioGroup1 = c.Radio1;
        Zdanie(0).FQp = 0.04;
        Zdanie(1).FQp = c.Qp1;
        // Only the first building gets a name. "  Корпус 1; " must lose its spaces and semicolon
        // and appear as "(Корпус 1)", while a lone full stop counts as no name and brings no
        // brackets.
        Zdanie(0).SetBuildingName(QString::fromUtf8(c.Building));
        Opened.clear();
        const QString story =
            Run(GrbDocx::Paras({QStringLiteral("Начало"),
                                QStringLiteral("До {Var_FrequencyOfFireDuringTheYear0} После"),
                                QStringLiteral("Конец")}),
                [](TTestReportBuilder &B) { B.InsertFireFrequency(); });
        // The whole story is compared, including the double space after "методики". The
        // placeholder stands inside a paragraph, so "До" joins the first inserted sentence and
        // "После" the last. The second frequency, 0.0123456789012, is cut to ten decimals:
        // 0,0123456789.
        EXPECT_EQ(story, QStringLiteral("Начало\r") + c.Expected.join(u'\r') + QStringLiteral("\rКонец\r"));
    }
}

TEST_F(TReportPublicTest, StartEvacuationWordForms)
{
    struct TCase {
        // Chosen for the Russian word forms: 1, 21 and 31 take the singular, 11 the plural in
        // spite of its last digit, and 2.5 the plural as a fraction. The value 0.12345 must be
        // shown with four decimals.
        double Minutes;
        const char *Text;
    } cases[] = {{1, "1 минуте"},  {21, "21 минуте"}, {11, "11 минутам"},         {2.5, "2,5 минутам"},
                 {2, "2 минутам"}, {31, "31 минуте"}, {0.12345, "0,1234 минутам"}};
    // The sentence comes from a static function, so neither a template nor a scenario is needed to
    // check it.
    for (const TCase &c : cases)
        EXPECT_EQ(
            TGeneralReportBuilder::StartEvacTimeText(c.Minutes),
            QStringLiteral("Время начала эвакуации принимаем равным %1 (согласно Таблице П5.1 Приложения "
                           "№5 к пунктам 10, 11 Методики).")
                .arg(QString::fromUtf8(c.Text)))
            << c.Minutes;
}

TEST_F(TReportPublicTest, StartEvacuationOneAndTwoGroups)
{
    AddScenarios(3);
    // Equal times put all three scenarios into one group, which gets the sentence without a
    // heading.
    for (int i = 0; i < 3; ++i)
        Scenario(i).SetStartEvacTimeMin(1);
    const QByteArray body = GrbDocx::Paras(
        {QStringLiteral("До"), QStringLiteral("{Var_StartEvacTimeMinute24}"), QStringLiteral("После")});
    const QString sentence = QStringLiteral(
        "Время начала эвакуации принимаем равным %1 (согласно Таблице П5.1 Приложения №5 к пунктам "
        "10, 11 Методики).");
    auto step = [](TTestReportBuilder &B) { B.InsertStartEvacTime(); };
    // The two paragraph marks in a row mean that an empty paragraph stays between the inserted
    // text and "После".
    EXPECT_EQ(Run(body, step), QStringLiteral("До\r") + sentence.arg(QStringLiteral("1 минуте")) +
                                   QStringLiteral("\r\rПосле\r"));
    // Changing the middle scenario splits the group: 1 and 3 stay together though they are not
    // neighbours, and come first because the group is ordered by its first scenario.
    Scenario(1).SetStartEvacTimeMin(2.5);
    Opened.clear();
    EXPECT_EQ(Run(body, step),
              QStringLiteral("До\rДля сценария №1, 3: \r") + sentence.arg(QStringLiteral("1 минуте")) +
                  QStringLiteral("\rДля сценария №2: \r") + sentence.arg(QStringLiteral("2,5 минутам")) +
                  QStringLiteral("\r\rПосле\r"));
}

TEST_F(TReportPublicTest, ProtectionCoefficientBlocks)
{
    // Three variants for each of the four coefficients. The digit at the end is the value of the
    // radio group that selects the variant, so one of each three is to be kept.
    const QStringList blocks = {QStringLiteral("Kobn0"),  QStringLiteral("Kobn1"),  QStringLiteral("Kobn2"),
                                QStringLiteral("Ksoue0"), QStringLiteral("Ksoue1"), QStringLiteral("Ksoue2"),
                                QStringLiteral("Kpdz0"),  QStringLiteral("Kpdz1"),  QStringLiteral("Kpdz2"),
                                QStringLiteral("Kapi0"),  QStringLiteral("Kapi1"),  QStringLiteral("Kapi2")};
    QStringList sub = {QStringLiteral("{Var_CurScen}"),
                       QStringLiteral("Kobn={Var_Kobn} Ksoue={Var_Ksoue} Kpdz={Var_Kpdz} Kapi={Var_Kapi}")};
    for (const QString &b : blocks)
        sub << QStringLiteral("{If_%1}«%1»{EndIf_%1}").arg(b);
    // The last paragraph repeats the placeholder that calls for this template in the main one.
    // Inserting a copy thus leaves a place for the copy of the next group, and the final one has
    // to be removed at the end.
    sub << QStringLiteral("{Var_ScenarioTemplate24}");
    Template(QStringLiteral("ScenarioTemplate24.docx"), GrbDocx::Paras(sub));
    AddScenarios(2);
    for (int i = 0; i < 2; ++i) {
        TZdanie &z = Zdanie(i);
        z.FRobn = 0.8;
        // Expected as 0,1235 here, whereas the start time of evacuation shows the same 0.12345 as
        // 0,1234. The two texts round differently, so one formatting routine cannot simply be
        // swapped for the other.
        z.FRsoue = 0.12345;
        z.FRpdz = 0;
        z.FRap = 0.9;
        // RadioGroup3 belongs to Kobn and RadioGroup5 to Kpdz, so 1 keeps Kobn1 and 2 keeps Kpdz2.
        // The other two groups are 0 and keep Ksoue0 and Kapi0.
        z.RadioGroup3 = 1;
        z.RadioGroup4 = 0;
        z.RadioGroup5 = 2;
        z.RadioGroup2 = 0;
    }
    const QByteArray body = GrbDocx::Paras(
        {QStringLiteral("До"), QStringLiteral("{Var_ScenarioTemplate24}"), QStringLiteral("После")});
    auto step = [](TTestReportBuilder &B) { B.InsertCoefficientsByScenario(); };

    // For this class all four coefficients are filled in, and as both buildings have the same
    // values there is one copy of the template.
    Gp->SetZdanieClass(bcF2);
    QString story = Run(body, step);
    EXPECT_TRUE(story.contains(QStringLiteral("Kobn=0,8 Ksoue=0,1235 Kpdz=0 Kapi=0,9"))) << RpShow(story);
    EXPECT_EQ(RpKept(story, blocks), QStringList({QStringLiteral("Kobn1"), QStringLiteral("Ksoue0"),
                                                  QStringLiteral("Kpdz2"), QStringLiteral("Kapi0")}));
    EXPECT_FALSE(story.contains(QStringLiteral("{Var_"))) << RpShow(story);

    // Ф1.1 has no fire-extinguishing coefficient: its marks stay for the class blocks around them.
    // In this template nothing removes them, so the run names them and writes no report.
    Gp->SetZdanieClass(bcF1_1);
    Opened.clear();
    QString error;
    // A progress of -1 is how the builder reports an error, with the message as its text; ordinary
    // progress calls are ignored.
    Builder->OnProgress = [&error](TGeneralReportBuilder *, int AProgress, const QString &AText) {
        if (AProgress == -1)
            error = AText;
    };
    // The story is taken inside the body, straight after the step, because this run ends without a
    // report that could be read afterwards. Run is not used here for the same reason: it expects
    // one opened report.
    Builder->Body = [&story](TTestReportBuilder &B) {
        B.InsertCoefficientsByScenario();
        story = B.Word()->StoryText();
    };
    Builder->Generate();
    // The handler refers to a local variable of this test, so it is taken off the builder as soon
    // as the run is over.
    Builder->OnProgress = {};
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("{Var_Kapi}, {If_Kapi0}"))) << error.toStdString();
    EXPECT_TRUE(story.contains(QStringLiteral("Kpdz=0 Kapi={Var_Kapi}"))) << RpShow(story);
    // The first three coefficients are resolved as before, while all three Kapi variants are still
    // there with their marks.
    EXPECT_EQ(RpKept(story, blocks),
              QStringList({QStringLiteral("Kobn1"), QStringLiteral("Ksoue0"), QStringLiteral("Kpdz2"),
                           QStringLiteral("Kapi0"), QStringLiteral("Kapi1"), QStringLiteral("Kapi2")}));
    EXPECT_TRUE(story.contains(QStringLiteral("{If_Kapi1}")));

    // Two groups: one copy each, headed by its scenarios, with its own values.
    Gp->SetZdanieClass(bcF2);
    // A different value and a different choice in the second building, so that the scenarios no
    // longer share a copy.
    Zdanie(1).FRobn = 0.5;
    Zdanie(1).RadioGroup3 = 0;
    Opened.clear();
    story = Run(body, step);
    // The heading replaces {Var_CurScen} and is followed by an empty paragraph. Searching for
    // heading and value together shows that 0,8 stands under the first scenario and 0,5 under the
    // second.
    const qsizetype first = story.indexOf(QStringLiteral("Для сценария №1:\r\rKobn=0,8 "));
    const qsizetype second = story.indexOf(QStringLiteral("Для сценария №2:\r\rKobn=0,5 "));
    EXPECT_GE(first, 0) << RpShow(story);
    EXPECT_GT(second, first) << RpShow(story);
    // One occurrence of each variant means that each group's blocks were resolved by its own radio
    // group and that no copy was inserted twice.
    EXPECT_EQ(story.count(QStringLiteral("«Kobn1»")), 1);
    EXPECT_EQ(story.count(QStringLiteral("«Kobn0»")), 1);
    EXPECT_FALSE(story.contains(QStringLiteral("{Var_"))) << RpShow(story);
    EXPECT_TRUE(story.startsWith(QStringLiteral("До\r"))) << RpShow(story);
    EXPECT_TRUE(story.endsWith(QStringLiteral("После\r"))) << RpShow(story);
}

TEST_F(TReportPublicTest, KpzFormulaPerGroup)
{
    const QByteArray body =
        GrbDocx::Paras({QStringLiteral("До"), QStringLiteral("{Var_KpzFormul24}"), QStringLiteral("После")});
    auto step = [](TTestReportBuilder &B) { B.InsertKpzFormulas(); };
    // No scenario: no formula, and the placeholder's paragraph goes.
    EXPECT_EQ(Run(body, step), QStringLiteral("До\rПосле\r"));

    AddScenarios(2);
    for (int i = 0; i < 2; ++i) {
        Zdanie(i).FRobn = 0.8;
        Zdanie(i).FRsoue = 0.8;
        Zdanie(i).FRpdz = 0.8;
        // Deliberately not what the formula yields: 1 - (1 - 0.64) · (1 - 0.64) is 0.8704. Finding
        // 0,8765 in the report shows that the result printed is the stored FRpz, rounded to four
        // decimals, and not a new calculation.
        Zdanie(i).FRpz = 0.87654;
    }
    Opened.clear();
    const QString story = Run(body, step);
    // Here even a single group is headed by its scenarios, unlike the start time of evacuation,
    // where one common group has no heading.
    EXPECT_TRUE(story.contains(QStringLiteral("Для сценариев 1, 2:\r"))) << RpShow(story);
    EXPECT_TRUE(story.contains(QStringLiteral("Kп.з = 1 - (1 - 0,8 · 0,8) · (1 - 0,8 · 0,8) = 0,8765\r")))
        << RpShow(story);
    EXPECT_EQ(story.count(QStringLiteral("Kп.з")), 1);
}

TEST_F(TReportPublicTest, BasisListNumberedUnlessSingle)
{
    const QStringList &texts = TGeneralReportBuilder::BasisCalcTexts();
    // The cases index these texts directly up to 4, so the test must stop here if the list is
    // shorter.
    ASSERT_EQ(texts.size(), 5);
    struct TCase {
        const char *Name;
        QList<int> Indexes;
        QString Ext;
        QString Expected;
    } cases[] = {
        {"indexes 0 and 3",
         {0, 3},
         {},
         u'\t' + QStringLiteral("1) ") + texts[0] + QStringLiteral(";\r\t2) ") + texts[3] +
             QStringLiteral(".\r")},
        {"one index", {2}, {}, u'\t' + texts[2] + QStringLiteral(".\r")},
        {"an index and the user's own",
         {4},
         QStringLiteral("Своё {основание}"),
         u'\t' + QStringLiteral("1) ") + texts[4] + QStringLiteral(";\r\t2) Своё {основание}.\r")},
        {"an index out of the list", {7, 1}, {}, u'\t' + texts[1] + QStringLiteral(".\r")},
    };
    // Numbers appear only when at least two entries remain, the user's own text counting as one.
    // Entries end with a semicolon and the last with a full stop. Index 7 is skipped before
    // counting, so {7, 1} leaves a single entry without a number.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Gp->BasisCalcTextIndex = c.Indexes;
        Gp->BasisCalcTextExt = c.Ext;
        Opened.clear();
        const QString story =
            Run(GrbDocx::Paras({QStringLiteral("До"), QStringLiteral("{Var_BasisCalcTextRtf}"),
                                QStringLiteral("После")}),
                [](TTestReportBuilder &B) {
                    // The list is built as RTF and put in place of the placeholder. Braces have a
                    // meaning in RTF, so the user's "{основание}" has to be escaped on the way to
                    // come out unchanged.
                    B.Word()->ReplaceRtfFromUnicodeRtf(QStringLiteral("{Var_BasisCalcTextRtf}"),
                                                       B.BuildBasisCalcText());
                });
        EXPECT_EQ(story, QStringLiteral("До\r") + c.Expected + QStringLiteral("После\r"));
    }
    Gp->BasisCalcTextIndex.clear();
    Gp->BasisCalcTextExt.clear();
    Opened.clear();
    // With neither a chosen index nor a text of the user's the result is an empty string, not an
    // empty numbered list.
    EXPECT_TRUE(Builder->BuildBasisCalcText().isEmpty());
}

TEST_F(TReportPublicTest, PersonCountWithoutLowMobilityGroups)
{
    AddScenarios(1);
    // The scenario has no points, so the total is 0 and there are no people of low mobility. The
    // two template parts are simply joined, blocks first.
    const QString story =
        Run(RpBlocks({QStringLiteral("MGNExist"), QStringLiteral("MGNNotExist")}) +
                GrbDocx::Paras({QStringLiteral("Всего {Var_MaxPersonCount} {Var_MaxPersonCountUnit}."),
                                QStringLiteral("МГН: {Var_MaxMMPersonCount}|")}),
            [](TTestReportBuilder &B) { B.InsertMaxPersonCount(); });
    EXPECT_EQ(RpKept(story, {QStringLiteral("MGNExist"), QStringLiteral("MGNNotExist")}),
              QStringList{QStringLiteral("MGNNotExist")});
    // The bar after the placeholder makes emptiness visible: the number of people of low mobility
    // must become nothing at all, whereas the total is written as 0 with its unit.
    EXPECT_TRUE(story.contains(QStringLiteral("Всего 0 человек.\rМГН: |\r"))) << RpShow(story);
}

TEST_F(TReportPublicTest, CombustibleLoadTable)
{
    TFloorR *floor = Gp->FloorList().Add();
    // The braces check that a name entered by the user reaches the report as it is and is not
    // taken for a mark of the template.
    floor->Name = QStringLiteral("Этаж {1}");
    TCombustibleLoad *load = floor->CombustibleLoadList().Add();
    load->RoomName = QStringLiteral("Склад");
    load->ViewName = QStringLiteral("Бумага");
    load->Placing = QStringLiteral("Стеллажи");
    load->Amount = 120;
    const QString story = Run(GrbDocx::Paras({QStringLiteral("До"), QStringLiteral("{Var_GorNagruzkaTable}"),
                                              QStringLiteral("После")}),
                              [](TTestReportBuilder &B) { B.InsertCombustibleLoadTable(); });
    EXPECT_TRUE(story.contains(QStringLiteral("Этаж {1}"))) << RpShow(story);
    EXPECT_TRUE(story.contains(QStringLiteral("Склад\aБумага\aСтеллажи\aне более 120 кг/м²\a")))
        << RpShow(story);
    EXPECT_FALSE(story.contains(QStringLiteral("{Var_")));
    // The finished file is opened again to look at the table itself, since the story text shows
    // cells but not how many rows or tables there are.
    std::unique_ptr<TWordReport> doc = TWordReport::Create(Builder->ReportFileName);
    ASSERT_EQ(doc->TablesCount(), 1);
    // Three rows fit the column headings, the floor's name and its one load. Tables, rows and
    // cells are counted from 1.
    EXPECT_EQ(doc->Table(1).Rows(), 3);
    EXPECT_EQ(doc->Table(1).CellText(1, 1), QStringLiteral("Помещение"));
}

TEST_F(TReportPublicTest, AttachmentsOfOneKind)
{
    // Used once for each attachment. Its last paragraph holds a placeholder of its own, of which
    // nothing may remain in the finished story.
    Template(QStringLiteral("AttachTemplate.docx"),
             GrbDocx::Paras({QStringLiteral("Приложение: {Var_AttachFullName}"),
                             QStringLiteral("{Var_AttachContent}"), QStringLiteral("{Var_AttachTemplate}")}));
    TAttachList &attachments = *Project->AttachList();
    for (int i = 1; i <= 3; ++i) {
        const QString source = Dir.filePath(QStringLiteral("src%1.txt").arg(i));
        WriteTestFile(source, QStringLiteral("Содержимое %1").arg(i).toUtf8());
        TAttachItem *item = attachments.AddFromFile(source);
        ASSERT_NE(item, nullptr);
        // All three are of the first kind, which leaves the second kind empty for the other
        // placeholder.
        item->SetAttachType(attApp1);
        // The second one has no full name: its line goes.
        item->SetFullName(i == 2 ? QString() : QStringLiteral("Документ %1").arg(i));
    }
    const QByteArray body =
        GrbDocx::Paras({QStringLiteral("До"), QStringLiteral("{Var_AttachList01}"), QStringLiteral("Между"),
                        QStringLiteral("{Var_AttachList02}"), QStringLiteral("После")});
    // Both start with the opposite of what is expected, so the checks also fail if the body never
    // runs.
    bool first = false, second = true;
    const QString story = Run(body, [&](TTestReportBuilder &B) {
        first = B.InsertAttachList(QStringLiteral("{Var_AttachList01}"), attApp1);
        // No attachment is of this kind: the call returns false, and the paragraph of its
        // placeholder still has to go.
        second = B.InsertAttachList(QStringLiteral("{Var_AttachList02}"), attApp2);
    });
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    // The attachments keep the order in which they were added. For the second one the whole
    // paragraph is missing, including the fixed word "Приложение:", and its content follows
    // directly on that of the first.
    EXPECT_EQ(story, QStringLiteral("До\rПриложение: Документ 1\rСодержимое 1\rСодержимое 2\r"
                                    "Приложение: Документ 3\rСодержимое 3\rМежду\rПосле\r"));
}

TEST_F(TReportPublicTest, FloorPlansAndAttachmentsByReportVersion)
{
    TGraphicXQ &plan = *Project->BaseModel()->Ovindra();
    TFloor *floor = plan.FloorList()->GetItem(0);
    // Sets the scale of the plan: two points 10 apart stand for a length of 5, so the room of 60
    // by 50 below measures 30 by 25. Update is called once the points and the length are in place.
    floor->Scale()->AddPoint(QPoint(0, 0));
    floor->Scale()->AddPoint(QPoint(10, 0));
    floor->Scale()->SetLength(5);
    floor->Scale()->Update();
    auto fresh = std::make_unique<TGraphicRoom>(0);
    fresh->SetName(QStringLiteral("Зал А"));
    fresh->Bounds = QPolygon({QPoint(0, 0), QPoint(60, 0), QPoint(60, 50), QPoint(0, 50)});
    fresh->Height = 3;
    // The list takes over the room, which leaves fresh empty; from here on the pointer returned by
    // Add is the one to use.
    TGraphicRoom *room = plan.Rooms.Add(std::move(fresh));
    plan.SetupParent(room);
    room->SetID(plan.Mapping()->Add(room, 0));
    // Called after the scale and the room are complete, so that the data behind the report
    // includes them.
    Gp->SyncData(true);
    Template(QStringLiteral("AttachTemplate.docx"),
             GrbDocx::Paras({QStringLiteral("Приложение: {Var_AttachFullName}"),
                             QStringLiteral("{Var_AttachContent}"), QStringLiteral("{Var_AttachTemplate}")}));
    const QString source = Dir.filePath(QStringLiteral("doc.txt"));
    WriteTestFile(source, QByteArray("content"));
    TAttachItem *item = Project->AttachList()->AddFromFile(source);
    ASSERT_NE(item, nullptr);
    item->SetFullName(QStringLiteral("Документ"));
    item->SetAttachType(attApp1);
    auto step = [](TTestReportBuilder &B) { B.InsertRoomSizesAndAttachments(); };

    // Version 2: the floors at their placeholder, the attachments at their own.
    Gp->Version = 2;
    QString story = Run(GrbDocx::Paras({QStringLiteral("До"), QStringLiteral("{Var_RoomProemSizeRtf}"),
                                        QStringLiteral("Между"), QStringLiteral("{Var_AttachList01}"),
                                        QStringLiteral("{Var_AttachList02}"), QStringLiteral("После")}),
                        step);
    // A text that is not found gives -1. As the first position must be above 0 and each later one
    // above the one before, the comparisons check both presence and order.
    qsizetype floorAt = story.indexOf(QStringLiteral("Этаж №1"));
    qsizetype roomAt = story.indexOf(QStringLiteral("Зал А"));
    qsizetype between = story.indexOf(QStringLiteral("Между"));
    qsizetype attachAt = story.indexOf(QStringLiteral("Приложение: Документ\rcontent\r"));
    EXPECT_GT(floorAt, 0) << RpShow(story);
    EXPECT_GT(roomAt, floorAt) << RpShow(story);
    EXPECT_GT(between, roomAt) << RpShow(story);
    EXPECT_GT(attachAt, between) << RpShow(story);
    EXPECT_FALSE(story.contains(QStringLiteral("{Var_"))) << RpShow(story);

    // Version 1: the placeholder comes back after the floors and takes the attachments there.
    Gp->Version = 1;
    // The second run uses the same project, so only the version and the template differ. This
    // template has no {Var_AttachList01}, and the attachment must nevertheless appear, before
    // "Между".
    Opened.clear();
    story = Run(GrbDocx::Paras({QStringLiteral("До"), QStringLiteral("{Var_RoomProemSizeRtf}"),
                                QStringLiteral("Между"), QStringLiteral("{Var_AttachList02}"),
                                QStringLiteral("После")}),
                step);
    floorAt = story.indexOf(QStringLiteral("Этаж №1"));
    roomAt = story.indexOf(QStringLiteral("Зал А"));
    attachAt = story.indexOf(QStringLiteral("Приложение: Документ\rcontent\r"));
    between = story.indexOf(QStringLiteral("Между"));
    EXPECT_GT(floorAt, 0) << RpShow(story);
    EXPECT_GT(roomAt, floorAt) << RpShow(story);
    EXPECT_GT(attachAt, roomAt) << RpShow(story);
    EXPECT_GT(between, attachAt) << RpShow(story);
    EXPECT_FALSE(story.contains(QStringLiteral("{Var_"))) << RpShow(story);
    // The second kind has no attachments, so the paragraph of {Var_AttachList02} disappears and
    // "После" follows "Между" directly.
    EXPECT_TRUE(story.endsWith(QStringLiteral("Между\rПосле\r"))) << RpShow(story);
}
