// The industrial report body on small templates: the user's hazard texts, the blocks of the way of
// calculation, the table of protection systems in both report versions, stops and errors.
#include "test_GeneralReportBuilderFixture.h"

#include "base/FloatUtils.h"
#include "base/u_BackgroundRun.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "risk/CalcPromRisks.h"
#include "risk/uRClasses.h"

namespace {

// Two steps: RoundTo cuts the value to APlaces, then the mask prints at least one digit before the
// point and drops trailing zeros, so 0.80 comes out as 0.8. The tables are compared as text, so
// expected cells have to be formed the same way.
QString IbRound(double AValue, int APlaces)
{
    return FormatFloat(QStringLiteral("0.####################"), RoundTo(AValue, APlaces));
}

// The smallest document a user's text can come in: one font and one closed paragraph. AText is
// pasted as it is, so a brace or a backslash in it would become RTF syntax; callers pass plain
// words.
QString IbRtf(const QString &AText)
{
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Times New Roman;}}\\f0 ") + AText +
           QStringLiteral("\\par}");
}

// The way is not stored but follows from two fields: the calculation type tells way 1 from the
// other two, and the flag about persons in rooms tells way 2 from way 3.
void IbSetWay(TGeneralProject &AProject, TCalcWayPromRisk AWay)
{
    TPromZdanie &z = AProject.PromZdanie();
    z.CalcType = AWay == cwCalcWay1 ? ctpr1_RoomCountEqualScenarioCount : ctpr2_Metoda34;
    z.chkHaveInfoAboutPersonInRoom = AWay != cwCalcWay3;
    // Checks that the two fields really lead back to the way asked for. In a helper ASSERT returns
    // from the helper alone; the calling test is marked failed but goes on.
    ASSERT_EQ(AProject.CalcWayPromRisk(), AWay);
}

} // namespace

// An industrial assessment over three rooms with two scenarios.
class TReportIndustrialBodyTest : public TReportBuilderTest {
protected:
    // The plan is built first, then the scenarios, then SyncData, and only after that the builder.
    // The tests reach the rooms through the project's own list, by the index they were added with.
    TReportIndustrialBodyTest()
    {
        TGraphicXQ &plan = *Project->BaseModel()->Ovindra();
        TFloor *floor = plan.FloorList()->GetItem(0);
        // Ten drawing units stand for a length of 5, so each outline of 60 by 50 below measures 30
        // by 25.
        floor->Scale()->AddPoint(QPoint(0, 0));
        floor->Scale()->AddPoint(QPoint(10, 0));
        floor->Scale()->SetLength(5);
        floor->Scale()->Update();
        for (int i = 0; i < 3; ++i) {
            auto fresh = std::make_unique<TGraphicRoom>(0);
            // The last name would break the RTF table unescaped.
            fresh->SetName(i < 2 ? QStringLiteral("Склад %1").arg(i + 1) : QStringLiteral("Склад {3}\\"));
            // The rooms stand in a row and share their walls: x runs 0 to 60, 60 to 120 and 120 to
            // 180.
            fresh->Bounds = QPolygon(
                {QPoint(i * 60, 0), QPoint(i * 60 + 60, 0), QPoint(i * 60 + 60, 50), QPoint(i * 60, 50)});
            fresh->Height = 3;
            fresh->QualityId = 1;
            // The list takes the room over and fresh is empty from here on, so the steps after it
            // work through the returned pointer.
            TGraphicRoom *room = plan.Rooms.Add(std::move(fresh));
            plan.SetupParent(room);
            room->SetID(plan.Mapping()->Add(room, 0));
        }
        AddScenarios(2);
        Gp->SyncData(true);
        Gp->SetZdanieClass(bcF5_2);
        Gp->ConclusionNumber = QStringLiteral("17-П");
        Real = std::make_unique<TGeneralReportBuilder>(Gp.get());
        Real->TemplateFolder = TemplateDir();
        // Both builders write to one file. That is why the tests can run Real and then read the
        // document by Builder's file name.
        Real->ReportFileName = Builder->ReportFileName;
        // A grown Opened list is how RunBody learns that a report was finished; nothing is
        // launched.
        Real->OnOpenReport = [this](const QString &AFileName) { Opened << AFileName; };
    }
    // Real was given a raw pointer to the project held by the base fixture, so it goes while that
    // project is still alive.
    ~TReportIndustrialBodyTest() override { Real.reset(); }

    TRoomR *Room(int AIndex) { return Gp->RoomList().GetItem(AIndex); }

    // The whole body over a template of the paragraphs; the last progress and its text; the story
    // of the report written, empty when none was.
    // Without paragraphs the template in use is the shipped one.
    QString RunBody(const QStringList &AParas, int *ALast = nullptr, const QString &AStopAt = QString())
    {
        if (!AParas.isEmpty())
            Template(Real->GetTemplateName(), GrbDocx::Paras(AParas));
        // The texts of an earlier run in the same test must not satisfy checks on this one.
        States.clear();
        int last = 0;
        QString text;
        TRunControl run;
        // The callback holds this call's locals by reference, so it is good only until RunBody
        // returns; the next call puts a new one in before it generates.
        Real->OnProgress = [&](TGeneralReportBuilder *, int AProgress, const QString &AText) {
            last = AProgress;
            text = AText;
            States << AText;
            // The stop is requested from inside the progress report, at the moment the named step
            // announces itself, so the place of the stop does not depend on timing.
            if (!AStopAt.isEmpty() && AText == AStopAt)
                run.Stop();
        };
        // As the program's run does: the figures first, on this (the GUI) thread.
        Real->PrepareFigures();
        // The report file is shared between runs, so a run that wrote nothing would still find the
        // older document there. Comparing the count before and after tells a fresh report from a
        // leftover.
        const qsizetype opened = Opened.size();
        Real->Generate(run);
        // A caller that passes ALast judges the end of the run itself, as the stop and error tests
        // do; otherwise anything but 100 fails here with the last progress text as the reason.
        if (ALast)
            *ALast = last;
        else
            EXPECT_EQ(last, 100) << text.toStdString();
        // Empty when this run wrote no report.
        return Opened.size() > opened ? Output() : QString();
    }

    // The systems: APS and AUPT count, SOUE is absent; room 1 has both, room 2 only APS.
    void SetSystems()
    {
        TPromZdanie &z = Gp->PromZdanie();
        z.SetrgAps(1);
        z.SetrgAupt(1);
        z.SetrgSoue(0);
        Room(0)->Aps = true;
        Room(0)->Aupt = true;
        // The third room is left without systems, which gives the tables a row of dashes.
        Room(1)->Aps = true;
        // With a zero value the comparisons of the cells would prove little, so both must be
        // positive.
        ASSERT_GT(double(z.FRaps), 0.0);
        ASSERT_GT(double(z.FRaupt), 0.0);
    }

    // The builder under test with its full body, next to the base fixture's Builder, whose body a
    // test can replace.
    std::unique_ptr<TGeneralReportBuilder> Real;
    // Progress texts of the latest run, in the order they were reported.
    QStringList States;
};

// Items are numbered from 1 and each placeholder stands in its own paragraph, so a dropped item
// must take its paragraph along and leave no empty line.
TEST_F(TReportIndustrialBodyTest, HazardTextsFillTheirItemsAndDropTheEmptyOnes)
{
    Gp->FireHazardRtfList = {IbRtf(QStringLiteral("Пути эвакуации")), QString(),
                             IbRtf(QStringLiteral("Третий раздел"))};
    QStringList paras{QStringLiteral("Номер {Var_ConclusionNumber}"),
                      QStringLiteral("{Var_EvacuationWaysRtf}")};
    // Nine placeholders against a list of three: item 2 is empty and items 4 to 9 have no entry at
    // all. Both cases must end the same way.
    for (int i = 1; i <= 9; ++i)
        paras << QStringLiteral("{Var_FireHazardRtf_%1}").arg(i);
    paras << QStringLiteral("Конец");
    const QString story = RunBody(paras);
    // The first text appears twice because the evacuation placeholder and item 1 both show the
    // first entry of the list. Item 3 follows directly, without a gap for item 2.
    EXPECT_EQ(story, QStringLiteral("Номер 17-П\rПути эвакуации\rПути эвакуации\rТретий раздел\rКонец\r"));
}

TEST_F(TReportIndustrialBodyTest, CalcWayBlocksByTheWayOfCalculation)
{
    const QStringList paras{QStringLiteral("{If_CalcWay1}Один{EndIf_CalcWay1}"),
                            QStringLiteral("{If_CalcWay2}Два{EndIf_CalcWay2}"),
                            QStringLiteral("{If_CalcWay3}Три{EndIf_CalcWay3}"),
                            QStringLiteral("{If_CalcWay23}Общий{EndIf_CalcWay23}")};
    // A dropped block leaves its paragraph behind, empty. For way 1 that is the first text and
    // three bare paragraph ends; the last block is shared and stays for ways 2 and 3.
    const struct {
        TCalcWayPromRisk Way;
        QString Kept;
    } cases[] = {{cwCalcWay1, QStringLiteral("Один\r\r\r\r")},
                 {cwCalcWay2, QStringLiteral("\rДва\r\rОбщий\r")},
                 {cwCalcWay3, QStringLiteral("\r\rТри\rОбщий\r")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Way));
        IbSetWay(*Gp, c.Way);
        Template(Builder->GetTemplateName(), GrbDocx::Paras(paras));
        // The body is replaced by this one step, so the result shows the blocks alone, without the
        // sections that a full run would insert.
        Builder->Body = [](TTestReportBuilder &B) { B.InsertCalcWayBlocks(); };
        Builder->Generate();
        EXPECT_EQ(Output(), c.Kept);
    }
}

TEST_F(TReportIndustrialBodyTest, SystemsTableOfVersionTwoHasTheDColumns)
{
    SetSystems();
    QString rtf;
    // Built directly first, because the third room's name holds braces and a backslash: unescaped,
    // they would upset the brace balance.
    ASSERT_TRUE(Real->BuildFireSafetySystemsRtfTable(rtf));
    EXPECT_TRUE(RtfBracesBalanced(rtf));
    ASSERT_EQ(Gp->VersionReport(), 2);
    RunBody({QStringLiteral("До"), QStringLiteral("{Var_FireSafetySystemsTable}"), QStringLiteral("После")});
    std::unique_ptr<TWordReport> doc = TWordReport::Create(Builder->ReportFileName);
    ASSERT_EQ(doc->TablesCount(), 1);
    TWordTable t = doc->Table(1);
    // Two heading rows and one row for each of the three rooms.
    ASSERT_EQ(t.Rows(), 2 + 3);
    // The room, APS, AUPT and two D columns. SOUE is absent from the building and gets no column.
    ASSERT_EQ(t.Columns(), 5);
    // The D heading spans both D columns of the first row.
    ASSERT_EQ(t.CellsInRow(1), 4);
    EXPECT_EQ(t.CellText(1, 1), QStringLiteral("Помещение"));
    EXPECT_EQ(t.CellText(1, 2), QStringLiteral("АПС"));
    EXPECT_EQ(t.CellText(1, 3), QStringLiteral("АУПТ"));
    EXPECT_TRUE(t.CellText(1, 4).endsWith(QStringLiteral("защиты D")));
    EXPECT_EQ(t.CellText(2, 4), QStringLiteral("Является очагом пожара"));
    EXPECT_EQ(t.CellText(2, 5), QStringLiteral("Не является очагом пожара"));
    const TPromZdanie &z = Gp->PromZdanie();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TRoomR *room = Room(i);
        // Table rows count from 1 and two are headings, so room 0 sits in row 3 and room 2 in row
        // 5.
        const int r = i + 3;
        EXPECT_EQ(t.CellText(r, 1), room->NameFloorName());
        EXPECT_EQ(t.CellText(r, 2), room->Aps ? IbRound(double(z.FRaps), 6) : QStringLiteral("-"));
        EXPECT_EQ(t.CellText(r, 3), room->Aupt ? IbRound(double(z.FRaupt), 6) : QStringLiteral("-"));
        // The last argument tells whether the room is the seat of the fire, matching the two
        // subheadings. D is shown to 4 places, the system values to 6.
        EXPECT_EQ(t.CellText(r, 4), IbRound(Gp->CalcD(room, nullptr, true), 4));
        EXPECT_EQ(t.CellText(r, 5), IbRound(Gp->CalcD(room, nullptr, false), 4));
    }
    // A room without AUPT while AUPT counts.
    EXPECT_EQ(t.CellText(4, 3), QStringLiteral("-"));
    EXPECT_FALSE(doc->StoryText().contains(QStringLiteral("{Var_")));
    ExpectConvertsToPdf(Builder->ReportFileName);
}

TEST_F(TReportIndustrialBodyTest, SystemsTableOfVersionOneIsAWordTableWithoutD)
{
    SetSystems();
    Gp->Version = 1;
    RunBody({QStringLiteral("{Var_FireSafetySystemsTable}"), QStringLiteral("После")});
    std::unique_ptr<TWordReport> doc = TWordReport::Create(Builder->ReportFileName);
    ASSERT_EQ(doc->TablesCount(), 1);
    TWordTable t = doc->Table(1);
    // This version has a single heading row, so the rooms start at row 2, not 3.
    ASSERT_EQ(t.Rows(), 4);
    ASSERT_EQ(t.Columns(), 3);
    EXPECT_EQ(t.CellText(1, 1), QStringLiteral("Помещение"));
    EXPECT_EQ(t.CellText(1, 2), QStringLiteral("АПС"));
    EXPECT_EQ(t.CellText(1, 3), QStringLiteral("АУПТ"));
    EXPECT_EQ(t.CellText(2, 3), IbRound(double(Gp->PromZdanie().FRaupt), 6));
    // Row 3 is the second room, which has no AUPT; row 4 is the third, which has no APS either.
    EXPECT_EQ(t.CellText(3, 3), QStringLiteral("-"));
    EXPECT_EQ(t.CellText(4, 2), QStringLiteral("-"));
    EXPECT_EQ(t.CellVerticalAlignment(1, 1), TWordVAlign::Center);
    EXPECT_FALSE(doc->StoryText().contains(QStringLiteral("{Var_")));
}

TEST_F(TReportIndustrialBodyTest, NoProtectionSystem)
{
    // Filled beforehand to show that a refusal also clears the output and does not hand old text
    // back.
    QString rtf = QStringLiteral("старое");
    EXPECT_FALSE(Real->BuildFireSafetySystemsRtfTable(rtf));
    EXPECT_TRUE(rtf.isEmpty());
    const QStringList paras{QStringLiteral("До"), QStringLiteral("Таблица {Var_FireSafetySystemsTable}"),
                            QStringLiteral("После")};
    // Version 2: the paragraph goes.
    EXPECT_EQ(RunBody(paras), QStringLiteral("До\rПосле\r"));
    // Version 1: a table of the rooms alone.
    Gp->Version = 1;
    RunBody(paras);
    std::unique_ptr<TWordReport> doc = TWordReport::Create(Builder->ReportFileName);
    ASSERT_EQ(doc->TablesCount(), 1);
    TWordTable t = doc->Table(1);
    // One heading row and three rooms. With no system present the room column is all that remains.
    EXPECT_EQ(t.Rows(), 4);
    EXPECT_EQ(t.Columns(), 1);
    // The name with braces and a backslash must arrive in the Word table unchanged.
    EXPECT_EQ(t.CellText(4, 1), Room(2)->NameFloorName());
}

TEST_F(TReportIndustrialBodyTest, GatesReportTheirStepsInOrderAndAStopSkipsTheRest)
{
    Gp->TargetRtf = IbRtf(QStringLiteral("Цель"));
    const QStringList paras{QStringLiteral("{Var_ConclusionNumber}"), QStringLiteral("{Var_TargetRtf}")};
    EXPECT_EQ(RunBody(paras), QStringLiteral("17-П\rЦель\r"));
    const QStringList body{QStringLiteral("Вставка общих данных"),
                           QStringLiteral("Вставка Rtf"),
                           QStringLiteral("Вставка размеров помещений и проемов"),
                           QStringLiteral("Вставка таблицы частоты возникновения пожара"),
                           QStringLiteral("Вставка таблицы систем противопожарной защиты по помещениям"),
                           QStringLiteral("Вставка групп и должностей"),
                           QStringLiteral("Вставка рисков по помещениям"),
                           QStringLiteral("Вставка приложений")};
    // Other texts may come before the first step, but from there the eight must follow one another
    // without anything between them.
    const qsizetype first = States.indexOf(body.front());
    ASSERT_GE(first, 0);
    EXPECT_EQ(States.mid(first, body.size()), body);

    // Stopped at the texts: the steps after it are skipped, the run still ends at 100, and the part
    // made is no report.
    int last = 0;
    // The second step of the list is the one that stops, so the checks below cover both the
    // skipped steps and the missing report.
    const QString story = RunBody(paras, &last, QStringLiteral("Вставка Rtf"));
    EXPECT_EQ(last, 100);
    EXPECT_TRUE(story.isEmpty());
    EXPECT_FALSE(States.contains(QStringLiteral("Вставка приложений")));
    // The one entry comes from the first run; the stopped run added none.
    EXPECT_EQ(Opened.size(), 1);
}

TEST_F(TReportIndustrialBodyTest, EmptyTextsLeaveNoPlaceholderAndTheirBlocksGo)
{
    Gp->DocRetreatRtf = IbRtf(QStringLiteral("Отступления"));
    // Three cases in one template: a placeholder inside a line, one alone in its paragraph, and
    // blocks whose fate depends on their text. Only the deviations text is given, so its block
    // stays and that of the complex events goes.
    const QString story =
        RunBody({QStringLiteral("А{Var_TargetRtf}Б"), QStringLiteral("{Var_TasksRtf}"),
                 QStringLiteral("{If_DocRetreat}{Var_DocRetreatRtf}{EndIf_DocRetreat}"),
                 QStringLiteral("{If_ComplexEvents}{Var_ComplexEventsRtf}{EndIf_ComplexEvents}"),
                 QStringLiteral("Конец")});
    // The aim and the tasks keep their headings in the template: they say that nothing was given.
    EXPECT_TRUE(story.startsWith(QStringLiteral("Анет данныхБ\rнет данных"))) << story.toStdString();
    EXPECT_TRUE(story.contains(QStringLiteral("\rОтступления\r"))) << story.toStdString();
    EXPECT_TRUE(story.endsWith(QStringLiteral("\rКонец\r"))) << story.toStdString();
    EXPECT_FALSE(story.contains(QStringLiteral("{Var_"))) << story.toStdString();
}

TEST_F(TReportIndustrialBodyTest, AnUnknownWayOfCalculationIsAnErrorBeforeTheRiskSections)
{
    // A value that the tests' ways do not use, so no way of calculation can be derived from it.
    Gp->PromZdanie().CalcType = static_cast<TCalcTypePromRisk>(7);
    int last = 0;
    const QString story = RunBody(
        {QStringLiteral("{If_CalcWay1}Один{EndIf_CalcWay1}"), QStringLiteral("{Var_ConclusionNumber}")},
        &last);
    // An error ends at -1, while a finished run and a stopped one both end at 100; the last
    // progress text carries the message.
    EXPECT_EQ(last, -1);
    EXPECT_EQ(States.last(), QStringLiteral("Способ расчета не определен"));
    // The document as far as it got is no report: nothing is written or opened.
    EXPECT_TRUE(story.isEmpty());
    EXPECT_TRUE(Opened.isEmpty());
}

// The shipped templates filled end to end for each way of calculation leave no mark behind.
TEST_F(TReportIndustrialBodyTest, ShippedTemplatesLeaveNoMarksForEveryWay)
{
    // A folder without templates makes the search fall back to the shipped ones. Where none is
    // found there is nothing to fill, and the test is skipped.
    Real->TemplateFolder = Dir.filePath(QStringLiteral("no-templates"));
    if (Real->FindTemplate(Real->GetTemplateName()).isEmpty())
        GTEST_SKIP() << "no shipped industrial template";
    SetSystems();
    Gp->ObjectName = QStringLiteral("Склад готовой продукции");
    Gp->FireHazardRtfList = {IbRtf(QStringLiteral("Пути")), QString(), IbRtf(QStringLiteral("Третий"))};
    Gp->TargetRtf = IbRtf(QStringLiteral("Цель"));
    TGroup *group = Gp->GroupList().Add();
    group->Name = QStringLiteral("Смена");
    group->HoursInDay = 8;
    group->DaysInYear = 250;
    TPost *post = group->PostList().Add();
    post->Name = QStringLiteral("Кладовщик");
    post->Amount = 3;
    // Two hours in each of the three rooms, 6 of the group's 8 hours in a day.
    for (int i = 0; i < 3; ++i)
        Room(i)->SelfGroups().GetItem(group)->HoursInDay = 2;
    for (TCalcWayPromRisk way : {cwCalcWay1, cwCalcWay2, cwCalcWay3}) {
        SCOPED_TRACE(int(way));
        IbSetWay(*Gp, way);
        // Cleared for each way, so the count of 1 below belongs to this run and not to the ones
        // before.
        Opened.clear();
        // The empty list keeps RunBody from writing a template of its own.
        const QString story = RunBody({});
        ASSERT_EQ(Opened.size(), 1);
        for (const char *mark : {"{Var_", "{If_", "{EndIf_"})
            EXPECT_FALSE(story.contains(QLatin1String(mark)))
                << mark << " in " << story.mid(story.indexOf(QLatin1String(mark)), 60).toStdString();
        EXPECT_TRUE(story.contains(QStringLiteral("Склад готовой продукции")));
        EXPECT_TRUE(story.contains(QStringLiteral("Третий")));
    }
    // Each way overwrites the same file, so it is the document of way 3 that gets converted.
    ExpectConvertsToPdf(Builder->ReportFileName);
}

// The industrial conclusion judges the individual risk alone: a risk within the norm keeps the
// plain verdict even where a point's evacuation fails, never the public "timely evacuation" words.
TEST_F(TReportIndustrialBodyTest, ConclusionWithinTheNormIgnoresThePublicEvacuationCondition)
{
    TGroup *group = Gp->GroupList().Add();
    group->Name = QStringLiteral("Смена");
    // Very short presence keeps the individual risk small enough for the norm checked below,
    // though the evacuation fails.
    group->HoursInDay = 0.1;
    group->DaysInYear = 1;
    group->PostList().Add()->Name = QStringLiteral("Кладовщик");
    for (int i = 0; i < 3; ++i)
        Room(i)->SelfGroups().GetItem(group)->HoursInDay = 0.01;
    // One failing point in each scenario, in rooms 0 and 1: evacuation takes 6000 against the 60
    // given to the constructor.
    for (int s = 0; s < 2; ++s) {
        // Evacuation ends long after blocking: the public condition fails.
        auto point = std::make_unique<TResultItem>(Room(s), QString::number(s + 1), 60, false);
        point->EvacTime = 6000;
        Gp->ScenarioList().GetItem(s)->CalcPointList().Add(std::move(point));
    }
    IbSetWay(*Gp, cwCalcWay2); // the building's frequency from the rooms
    const QStringList names = {QStringLiteral("ConditionTrue"), QStringLiteral("ConditionFalse"),
                               QStringLiteral("ConditionTrueLowRisk"), QStringLiteral("RiskUnconfirmed")};
    QStringList paras;
    // Each block prints its own name, so the story tells which were kept. The quotes matter:
    // without them ConditionTrue would also be found inside ConditionTrueLowRisk.
    for (const QString &n : names)
        paras << QStringLiteral("{If_%1}«%1»{EndIf_%1}").arg(n);
    const QString story = RunBody(paras);
    // The next checks guard the premise: the public condition fails, the risk is confirmed, and it
    // lies above zero but within 1e-6. If one of them broke, the verdict could be right for
    // another reason.
    ASSERT_FALSE(Gp->ScenarioList().IsCondition()) << "the fixture's points must fail the condition";
    ASSERT_TRUE(Gp->RiskUnconfirmedReasons().isEmpty())
        << Gp->RiskUnconfirmedReasons().join(u'|').toStdString();
    const double r = Gp->MaxPromRiskIndividual();
    ASSERT_GT(r, 0);
    ASSERT_LE(r, 1e-6);
    QStringList kept;
    for (const QString &n : names)
        if (story.contains(u'«' + n + u'»'))
            kept << n;
    // Comparing the whole list also proves that the other three verdicts are gone.
    EXPECT_EQ(kept, QStringList{QStringLiteral("ConditionTrue")}) << story.toStdString();
}
