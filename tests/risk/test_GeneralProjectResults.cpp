// Taking the models' results into the scenarios: the zone short result, the flow report's points,
// the user's corrections kept by point name, failures that leave a scenario as it was, and the
// individual-flow values of a point.
#include "GeneralProjectFixture.h"

#include "base/u_YV_DrawingSets.h"
#include "flow/u_YV_Report.h"
#include "plan/u_XqIsmClasses.h"
#include "plan/u_YV_Hollant.h"

#include <pugixml.hpp>

namespace {

// Builds a flow report with the same figures for each point: 1.5 min, which is 90 s in a point,
// and a congestion time of 0.25. The total of 17 persons is deliberately unrelated to the points'
// counts, so a test can tell whether the total was read or summed.
std::unique_ptr<pugi::xml_document> FlowDocument(const QStringList &APoints, int APersons = 4)
{
    QString items;
    for (const QString &p : APoints)
        items += QStringLiteral("<Item CalcPointNumber=\"%1\" Time=\"1.5\" MaxCongestionTime=\"0.25\" "
                                "PersonCount=\"%2\"/>")
                     .arg(p)
                     .arg(APersons);
    auto doc = std::make_unique<pugi::xml_document>();
    const QByteArray text = (QStringLiteral("<Root><CalcPointTable>") + items +
                             QStringLiteral("</CalcPointTable><PersonCountInAllEnterNodes>17"
                                            "</PersonCountInAllEnterNodes></Root>"))
                                .toUtf8();
    // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns one. load_buffer parses a copy, so the local text may go out of scope.
    EXPECT_TRUE(doc->load_buffer(text.constData(), size_t(text.size())));
    return doc;
}

// Keeps the list's order, so comparing the names also checks the sorting.
QStringList PointNames(const TResultItemList &AList)
{
    QStringList names;
    for (const auto &p : AList)
        names << p->CalcPointName();
    return names;
}

} // namespace

// Two models give two scenarios, so a test can break one and watch the other. Models are counted
// from 1 and scenarios from 0: Model(1) belongs to Scen(0), Model(2) to Scen(1).
class TAssessResultsTest : public TAssessTest {
protected:
    TAssessResultsTest()
    {
        AddModels(2);
        Gp().SyncData(true);
    }
    TFireModel *Model(int AIndex = 1) { return Project->GetModel(AIndex); }
    TRoomR *RiskRoom(int AIndex)
    {
        return dynamic_cast<TRoomR *>(BasePlan().Rooms.GetItem(AIndex)->RoomExt());
    }
};

TEST_F(TAssessResultsTest, ZoneRowsAreBoundToRoomsByIdOrInCalculationIndex)
{
    // The zeros must not win as the smallest time: of 300, 250 and 90 the second gas is the
    // earliest. XML names may not contain brackets, so the reader has to cope with these
    // attributes specially.
    const QString roi = QStringLiteral("t_OFP_T=\"300\" t_OFP_L=\"0\" t_OFP_RoO2=\"0\" t_OFP_q=\"0\" "
                                       "t_OFP_Roi[1]=\"250\" t_OFP_Roi[2]=\"90\" t_OFP_Roi[3]=\"0\"");
    // The rows cover the ways of binding: by room id, by index, by an index one past the last
    // room, and without a point name. The third is dropped, the last goes to the room results
    // instead of the points.
    ZoneResult(Model(),
               {
                   {QStringLiteral("1"), 0, 1, 90, true, roi},
                   {QStringLiteral("10"), 2, 2, 150, false, QString(), false}, // by index: third room
                   {QStringLiteral("2"), 3, 3, 150, false, QString(), false},  // index = room count
                   {QString(), 1, 0, 200},                                     // the room's mean
               },
               1);
    Gp().UpdateResultCalc();
    // The row with the index out of range is dropped silently, without a message to the user.
    EXPECT_TRUE(Messages.isEmpty()) << MessageTexts().join('\n').toStdString();

    TScenario *s = Scen(0);
    ASSERT_NE(s->BlockXml(), nullptr);
    EXPECT_EQ(PointNames(s->CalcPointList()), (QStringList{"1", "10"})) << "sorted by number";
    TResultItem *p1 = s->CalcPointList().FindByName("1");
    EXPECT_EQ(p1->Room(), RiskRoom(0));
    EXPECT_DOUBLE_EQ(p1->BlockTime, 90);
    EXPECT_TRUE(p1->IsOchag);
    EXPECT_TRUE(p1->Checked);
    EXPECT_EQ(p1->MinParamOFP(), prmOFP_Roi2) << "the bracketed gas names are read";
    TResultItem *p10 = s->CalcPointList().FindByName("10");
    EXPECT_EQ(p10->Room(), RiskRoom(2));
    EXPECT_FALSE(p10->Checked);
    ASSERT_EQ(s->RoomResultList().Count(), 1);
    EXPECT_EQ(s->RoomResultList()[0]->Room(), RiskRoom(1));
    EXPECT_DOUBLE_EQ(s->T0(), 300);
    EXPECT_DOUBLE_EQ(s->DefaultRoomHr(), 1.7) << "a missing source value gives its default";
    EXPECT_EQ(s->TModel(), 600);
    EXPECT_TRUE(s->AutoPAvl());
    EXPECT_EQ(s->GetLiteraturaText(), QStringLiteral("Справочник"));
    EXPECT_FALSE(s->IsCustomXQ());
    // A single point with a user's blocking time marks the scenario as customized on the zone
    // side; the evacuation side has its own mark and stays unset.
    s->CalcPointList()[0]->SetCustomBlockTime(true);
    EXPECT_TRUE(s->IsCustomXQ());
    EXPECT_FALSE(s->IsCustomYV());
    EXPECT_TRUE(s->TableResultItemListErrors.isEmpty());

    // The other scenario has no results and no message.
    EXPECT_EQ(Scen(1)->CalcPointCount(), 0);
    EXPECT_EQ(Scen(1)->BlockXml(), nullptr);
}

TEST_F(TAssessResultsTest, FlowPointMissingInTheZoneResultsIsNamed)
{
    TScenario *s = Scen(0);
    ZoneResult(Model(), {{"1", 0}, {"2", 1}}, 1);
    Gp().UpdateResultCalc();
    // The document is handed over directly, so no flow scheme has to be calculated. The refresh
    // that follows reads the flow side only, and the zone points stay.
    s->SetEvacXml(FlowDocument({"1", "3"}));
    s->RefreshCalcPointList(false, true);
    EXPECT_EQ(PointNames(s->CalcPointList()), (QStringList{"1", "2", "3"}));
    // Both sides have two points, so there is no complaint about the counts, only about the name.
    // Point 2, missing on the flow side, is not reported here but by NamesWithoutEvacTime.
    EXPECT_EQ(s->TableResultItemListErrors,
              QStringLiteral("В зонной модели отсутствует расчетная точка \"3\""));
    TResultItem *p3 = s->CalcPointList().FindByName("3");
    EXPECT_EQ(p3->Room(), nullptr);
    EXPECT_DOUBLE_EQ(p3->EvacTime, 90) << "the flow report holds minutes";
    EXPECT_DOUBLE_EQ(p3->VrSk, 0.25);
    EXPECT_EQ(p3->PersonCount, 4);
    // Without a blocking time the point is not judged: its people are not counted as left behind
    // on a blocking time of 0, and it is neither the most critical point nor a failed one.
    EXPECT_FALSE(p3->IsBlockTimeCalculated());
    EXPECT_TRUE(p3->IsEvacTimeCalculated());
    EXPECT_EQ(p3->NeevacCount, 0);
    EXPECT_EQ(p3->NeevacCountByUser, 0);
    EXPECT_EQ(p3->IsConditionStr(), QStringLiteral("не рассчитано"));
    EXPECT_NE(s->CalcPointList().FindMinItem(), p3);
    EXPECT_TRUE(s->CalcPointList().FindByName("1")->IsBlockTimeCalculated());
    EXPECT_EQ(s->CalcPointList().NamesWithoutBlockTime(), QStringList{"3"});
    EXPECT_EQ(s->CalcPointList().NamesWithoutEvacTime(), QStringList{"2"}) << "no flow item: no path";
    // Taken from the document's own total; the points' counts of 4 would add up differently.
    EXPECT_EQ(s->PersonCountInAllEnterNodes(), 17);

    s->SetEvacXml(FlowDocument({"1", "2", "3", "4"}));
    s->RefreshCalcPointList(false, true);
    // The difference in counts comes first, then one sentence for each missing point in list
    // order. The count of 2 is that of the zone results, not of the list, which already holds
    // points known from the flow side alone.
    EXPECT_EQ(s->TableResultItemListErrors,
              QStringLiteral(
                  "Разное количество расчетных точек: расчет эвакуации - 4, расчет времени блокирования - 2. "
                  "В зонной модели отсутствует расчетная точка \"3\". "
                  "В зонной модели отсутствует расчетная точка \"4\""));

    // Without zone results there is nothing to compare with.
    s->SetBlockXml(nullptr);
    s->RefreshCalcPointList(false, true);
    EXPECT_EQ(s->CalcPointCount(), 4);
    EXPECT_TRUE(s->TableResultItemListErrors.isEmpty());
}

TEST_F(TAssessResultsTest, UserSettingsSurviveANewCalculationByPointName)
{
    TScenario *s = Scen(0);
    ZoneResult(Model(), {{"1", 0, 1, 100}, {"2", 1, 1, 110}, {"3", 2, 1, 120}}, 1);
    Gp().UpdateResultCalc();
    // Point 2 gets a full set of user values, points 1 and 3 just an exit probability. The three
    // probabilities differ, so a value carried over to the wrong point would show.
    TResultItem *p2 = s->CalcPointList().FindByName("2");
    p2->SetCustomBlockTime(true);
    p2->BlockTime = 55;
    p2->Checked = true;
    p2->ExitProbability = 0.2;
    TResultItem *p1 = s->CalcPointList().FindByName("1");
    p1->ExitProbability = 0.3;
    TResultItem *p3 = s->CalcPointList().FindByName("3");
    p3->ExitProbability = 0.4;

    // The next calculation: new times, point 3 gone. A new zone calculation replaces the zone
    // values, the user's blocking time among them; the other settings stay.
    ZoneResult(Model(), {{"1", 0, 1, 200}, {"2", 1, 1, 210}}, 5);
    Gp().UpdateResultCalc();
    ASSERT_EQ(PointNames(s->CalcPointList()), (QStringList{"1", "2"}));
    // Looked up again because an update can remove or replace points; a pointer from before it
    // must not be used.
    p1 = s->CalcPointList().FindByName("1");
    EXPECT_DOUBLE_EQ(p1->BlockTime, 200);
    EXPECT_DOUBLE_EQ(p1->ExitProbability, 0.3);
    p2 = s->CalcPointList().FindByName("2");
    EXPECT_FALSE(p2->CustomBlockTime());
    EXPECT_DOUBLE_EQ(p2->BlockTime, 210);
    EXPECT_TRUE(p2->Checked);
    EXPECT_DOUBLE_EQ(p2->ExitProbability, 0.2);

    // A refresh of the flow side alone keeps the user's blocking time.
    p2->SetCustomBlockTime(true);
    p2->BlockTime = 55;
    s->RefreshCalcPointList(false, true);
    p2 = s->CalcPointList().FindByName("2");
    EXPECT_TRUE(p2->CustomBlockTime());
    EXPECT_DOUBLE_EQ(p2->BlockTime, 55);

    // Point 3 comes back without its settings.
    ZoneResult(Model(), {{"1", 0, 1, 200}, {"2", 1, 1, 210}, {"3", 2, 1, 220}}, 9);
    Gp().UpdateResultCalc();
    // 0.001 is the default, not the 0.4 set earlier: the settings went with the point when it left
    // the list, and nothing remembers them for a later return.
    EXPECT_DOUBLE_EQ(s->CalcPointList().FindByName("3")->ExitProbability, 0.001);

    // The model loses its results: only the points the user timed stay, without a room.
    p2 = s->CalcPointList().FindByName("2");
    // The run before this was a new zone calculation too, which drops the user's mark, so it has
    // to be set again.
    p2->SetCustomBlockTime(true);
    p2->BlockTime = 55;
    // An empty stamp on the model means it has no results. The update then removes the scenario's
    // document and the points that came from it.
    Model()->Ovindra()->XqResultInfo()->Clear();
    Gp().UpdateResultCalc();
    EXPECT_EQ(s->BlockXml(), nullptr);
    ASSERT_EQ(PointNames(s->CalcPointList()), QStringList{"2"});
    EXPECT_EQ(s->CalcPointList()[0]->Room(), nullptr);
    EXPECT_DOUBLE_EQ(s->CalcPointList()[0]->BlockTime, 55);
    EXPECT_TRUE(s->CalcPointList()[0]->Checked);
}

TEST_F(TAssessResultsTest, NonEvacuatedTotalAsksTheUserOnceSomeoneIsLeft)
{
    TScenario *s = Scen(0);
    ZoneResult(Model(), {{"1", 0}, {"2", 1}}, 1);
    Gp().UpdateResultCalc();
    EXPECT_EQ(s->Zdanie().FNneev, 0);

    // The counts are set on the points, then a newer result is needed to make the update refresh
    // anything. They are carried over by name and sum to 2 + 3 = 5.
    s->CalcPointList().FindByName("1")->NeevacCountByUser = 2;
    s->CalcPointList().FindByName("2")->NeevacCountByUser = 3;
    ZoneResult(Model(), {{"1", 0}, {"2", 1}}, 4);
    Gp().UpdateResultCalc();
    EXPECT_EQ(s->CalcPointList().SumNeevacCountByUser(), 5);
    // -1 stands for a total that the user still has to give; 0 is a real answer and is set while
    // nobody is left.
    EXPECT_EQ(s->Zdanie().FNneev, -1);

    // Nothing refreshed: the user's total stays.
    s->Zdanie().FNneev = 5;
    Gp().UpdateResultCalc();
    EXPECT_EQ(s->Zdanie().FNneev, 5);
}

TEST_F(TAssessResultsTest, MissingResultFilesLeaveTheScenarioUntouched)
{
    TScenario *s = Scen(1);
    ZoneResult(Model(2), {{"1", 0, 1, 100}}, 1);
    Gp().UpdateResultCalc();
    ASSERT_EQ(s->CalcPointCount(), 1);
    const TDateTime stamp = s->XqResultInfo.DateTimeOfCalc();

    // The newer stamp tells the update that there is something to fetch; removing the file then
    // makes the fetch fail.
    ZoneResult(Model(2), {{"1", 0, 1, 300}, {"2", 1}}, 7);
    QFile::remove(Project->GetXqResultFileName(Model(2)));
    Gp().UpdateResultCalc();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(
        Messages[0].Text,
        QStringLiteral("Отсутствуют результаты расчета ОФП для сценария 2. Нужно выполнить расчет ОФП"));
    // The old stamp has to stay. It differs from the model's, and this difference is what makes
    // the next update try again; copying the new stamp here would hide the results for good.
    EXPECT_EQ(s->XqResultInfo.DateTimeOfCalc(), stamp);
    EXPECT_EQ(s->CalcPointCount(), 1);
    EXPECT_DOUBLE_EQ(s->CalcPointList()[0]->BlockTime, 100);

    // The next call tries again.
    WriteFile(Project->GetXqResultFileName(Model(2)), "run");
    Gp().UpdateResultCalc();
    // The list of messages was not cleared, so still one means the second attempt added none.
    EXPECT_EQ(Messages.size(), 1);
    EXPECT_EQ(s->CalcPointCount(), 2);
    EXPECT_DOUBLE_EQ(s->CalcPointList().FindByName("1")->BlockTime, 300);
}

TEST_F(TAssessResultsTest, UnreadableResultsKeepTheScenariosPreviousResults)
{
    ZoneResult(Model(1), {{"1", 0, 1, 100}}, 1);
    ZoneResult(Model(2), {{"1", 0, 1, 100}}, 1);
    Gp().UpdateResultCalc();
    // Kept to compare by address later: the scenario must hold the very same document, not an
    // equal one read again.
    pugi::xml_document *block = Scen(0)->BlockXml();
    const TDateTime stamp = Scen(0)->XqResultInfo.DateTimeOfCalc();

    struct TCase {
        QByteArray Document;
        const char *Fragment;
    };
    // The documents fail at different depths: broken XML, a word in place of a number, and a
    // decimal comma. The last one is made by replacing the text of the row's time, so the 100 in
    // the row and in the replace call have to match.
    const TCase cases[] = {
        {"<Root><TableResult><Item", "Ошибка разбора XML"},
        {ZoneDocument({{"1", 0, 1, 100, false, "t_OFP_T=\"fast\""}}, *Model(1)->Ovindra()).toUtf8(),
         "t_OFP_T"},
        {ZoneDocument({{"1", 0, 1, 100, false, "CpIdx2=\"1\" RoomID2=\"1\""}}, *Model(1)->Ovindra())
             .replace("GetMinOFP_T=\"100\"", "GetMinOFP_T=\"1,5\"")
             .toUtf8(),
         "GetMinOFP_T"},
    };
    // Grows with each case so that the stamps are always newer than the last ones. It also goes
    // into the other scenario's time, giving 110, 120 and 130 s, so a value left from the case
    // before would be noticed.
    int second = 10;
    for (const TCase &c : cases) {
        Messages.clear();
        ZoneResult(Model(1), c.Document, second);
        ZoneResult(Model(2), {{"1", 0, 1, 100 + second}}, second);
        Gp().UpdateResultCalc();
        // Both scenarios were due for an update, but only the broken one may report.
        ASSERT_EQ(Messages.size(), 1) << c.Fragment;
        EXPECT_TRUE(Messages[0].Text.startsWith(QStringLiteral("Результаты расчета сценария 1 \"")))
            << Messages[0].Text.toStdString();
        EXPECT_TRUE(Messages[0].Text.contains(QString::fromUtf8(c.Fragment)))
            << Messages[0].Text.toStdString();
        // Document, stamp and points are checked together, since a half-taken result would leave
        // them contradicting each other.
        EXPECT_EQ(Scen(0)->BlockXml(), block);
        EXPECT_EQ(Scen(0)->XqResultInfo.DateTimeOfCalc(), stamp);
        ASSERT_EQ(Scen(0)->CalcPointCount(), 1);
        EXPECT_DOUBLE_EQ(Scen(0)->CalcPointList()[0]->BlockTime, 100);
        // The other scenario went on.
        EXPECT_DOUBLE_EQ(Scen(1)->CalcPointList()[0]->BlockTime, 100 + second);
        second += 10;
    }
}

TEST_F(TAssessResultsTest, FailedSchemeCheckKeepsTheOldFlowStamps)
{
    TScenario *s = Scen(0);
    s->SetEvacXml(FlowDocument({"1"}));
    pugi::xml_document *evac = s->EvacXml();
    // The scenario's stamp is older than the 46000 given to the net below, which makes the update
    // run the scheme. The net has no nodes at all, so its check fails.
    s->YvResultInfo.Setup(45000, 45000);
    // The model's scheme was calculated since, but it has no exit now.
    THollant &net = *Model()->Hollant();
    net.ResultInfo()->Setup(46000, 46000);
    Gp().UpdateResultCalc();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].Caption.isEmpty()) << "the program's title";
    EXPECT_TRUE(Messages[0].Text.startsWith(QStringLiteral("Ошибка схемы: ")))
        << Messages[0].Text.toStdString();
    EXPECT_EQ(Messages[0].Icon, TPromptIcon::Information);
    EXPECT_EQ(s->EvacXml(), evac);
    EXPECT_EQ(s->YvResultInfo.DateTimeOfCalc(), 45000);
    EXPECT_EQ(s->CalcPointCount(), 1) << "the old flow points stay";

    // The next call tries again.
    Gp().UpdateResultCalc();
    EXPECT_EQ(Messages.size(), 2);

    // Nor does the scenario page get a report.
    QStringList shown;
    Gp().OnShowReport = [&shown](const QString &AFileName) { shown << AFileName; };
    EXPECT_FALSE(Gp().CalcAndShowYvReport(Model()));
    EXPECT_TRUE(shown.isEmpty());
    pugi::xml_document untouched;
    // Something is put into the document beforehand to show that a failed build does not clear or
    // change what the caller passed in.
    untouched.append_child("Old");
    EXPECT_FALSE(Gp().BuildYvXmlReport(Model(), untouched));
    EXPECT_TRUE(untouched.child("Old"));
}

TEST_F(TAssessResultsTest, IndividualFlowPointTakesTheInspectorStatistics)
{
    Base()->CommonOptions()->SetYVModelType(yvISM);
    TFireModel *model = Model();
    TGraphicXQ &plan = *model->Ovindra();
    // Draws a vertical line at AX, from 0 to 200. Once the object is moved into the list, only the
    // returned pointer may be used, as the local one is empty.
    const auto addInspector = [&plan](const QString &AName, int AX) {
        auto line = std::make_unique<TXqInspector>(0);
        line->Bounds = QPolygon{QPoint(AX, 0), QPoint(AX, 200)};
        TXqInspector *inspector = plan.InspectorList().Add(std::move(line));
        plan.SetupParent(inspector);
        inspector->SetName(AName);
        plan.InspectorList().UpdateName(inspector);
    };
    addInspector(QStringLiteral("1"), 100);
    // Two persons cross the line at x = 100: at 2 s and at 4 s.
    for (const QList<int> &xs : {QList<int>{50, 80, 110, 140, 190}, QList<int>{50, 65, 80, 95, 110, 190}}) {
        auto fresh = std::make_unique<TXqPerson>(0);
        fresh->SetStartPos(QPoint(xs.front(), 20));
        fresh->SetSquareProj(0.125);
        TXqPerson *person = plan.PersonList().Add(std::move(fresh));
        plan.SetupParent(person);
        person->InitHistory(false);
        // Starts at 1, because the first position is already the start. Each further position adds
        // one second: the first person goes from 80 to 110 in the 2nd second, the other from 95 to
        // 110 in the 4th.
        for (int k = 1; k < xs.size(); ++k) {
            person->History().AddPoint(QPoint(xs[k], 20), 1, false);
            person->History().AddHistory(0, 0, 0.5, 0, 0, false, false, nullptr);
        }
        person->SetState(psInEnd);
    }
    // With the individual-flow model this stamp, not the one of the flow net, says that there are
    // results to take.
    plan.IsmResultInfo()->Setup(46000, 46000);
    ZoneResult(model, {{"1", 0, 1, 600}, {"2", 1, 1, 600}}, 1);

    Gp().UpdateResultCalc();
    EXPECT_TRUE(Messages.isEmpty()) << MessageTexts().join('\n').toStdString();
    TScenario *s = Scen(0);
    // The values come straight from the inspectors' statistics, so no flow report is built.
    EXPECT_EQ(s->EvacXml(), nullptr);
    TResultItem *p = s->CalcPointList().FindByName("1");
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->EvacTime, 4) << "the latest crossing";
    // The type -1 keeps CalcNeevacCountForItem from working out the count by its own rule.
    EXPECT_EQ(p->StartEvacTimeCalcType, -1);
    EXPECT_EQ(p->PersonCount, 2);
    EXPECT_EQ(p->NeevacCount, 0);
    // Only the sign is checked for the values that depend on the details of the statistics.
    EXPECT_GT(p->Pep, 0);
    EXPECT_GE(p->VrSk, 0);
    EXPECT_GE(p->StartEvacTime, 0);
    EXPECT_EQ(s->PersonCountInAllEnterNodes(), 2);
    // Point 2 has no inspector: it keeps the zone values only, and the counts differ.
    EXPECT_EQ(s->CalcPointList().FindByName("2")->PersonCount, 0);
    EXPECT_EQ(
        s->TableResultItemListErrors,
        QStringLiteral(
            "Разное количество расчетных точек: расчет эвакуации - 1, расчет времени блокирования - 2"));
    // False means that no inspector bears the point's name and the point was not updated.
    EXPECT_FALSE(s->UpdateResultItemFromIsm(s->CalcPointList().FindByName("2"), true));

    // An inspector nobody crosses gives no negative times.
    addInspector(QStringLiteral("2"), 1000);
    s->RefreshCalcPointList(false, true);
    EXPECT_TRUE(s->TableResultItemListErrors.isEmpty());
    TResultItem *p2 = s->CalcPointList().FindByName("2");
    EXPECT_TRUE(s->UpdateResultItemFromIsm(p2, true));
    EXPECT_EQ(p2->PersonCount, 0);
    EXPECT_DOUBLE_EQ(p2->StartEvacTime, 0);
    EXPECT_DOUBLE_EQ(p2->VrSk, 0);
    p = s->CalcPointList().FindByName("1");

    // A user's evacuation time is kept unless the refresh sets the point up anew.
    p->SetCustomEvacTime(true);
    p->EvacTime = 33;
    // The second argument decides: false respects the user's mark, true overwrites the 33 with the
    // measured 4 even though the mark was set.
    EXPECT_TRUE(s->UpdateResultItemFromIsm(p, false));
    EXPECT_DOUBLE_EQ(p->EvacTime, 33);
    EXPECT_TRUE(s->UpdateResultItemFromIsm(p, true));
    EXPECT_DOUBLE_EQ(p->EvacTime, 4);
    EXPECT_FALSE(s->UpdateResultItemFromIsm(nullptr, true));
}

namespace {

// Returns the number of nodes after adding, which is the new node's number counted from 1. The
// areas refer to their ends by this number, so nodes have to be added before the areas that join
// them. For an entrance AH is the number of persons.
int AddFlowNode(THollant &ANet, quint8 AKind, int AX, int AH = 0)
{
    TNode node;
    node.Init();
    node._type = AKind;
    node.etag = 1;
    node.X = AX;
    node.Y = 100;
    node.H = AH;
    node.Plch = 0.1;
    node.number = DefaultNodeNumber();
    node.Route.Create();
    node.EnterSet.Create();
    ANet.Node.push_back(std::move(node));
    return ANet.GetNodeSize();
}

// ATop1 and ATop2 are numbers returned by AddFlowNode, given in the direction of walking. APoint
// must be the same name as in the zone results, since the two sides meet by name.
void AddFlowArea(THollant &ANet, int ATop1, int ATop2, double AL, double ASh, quint8 AKind,
                 const QString &APoint)
{
    TArea a;
    a.Top1 = ATop1;
    a.Top2 = ATop2;
    a.etag = 1;
    a._type = AKind;
    a.l = AL;
    a.Sh = ASh;
    a.CalcPoint = APoint;
    ANet.Area.push_back(a);
}

} // namespace

TEST_F(TAssessResultsTest, FlowResultsComeFromARunOfTheModelsScheme)
{
    // Entrance (20 people) -> junction -> exit, a calculation point on each segment.
    THollant &net = *Model()->Hollant();
    const int e = AddFlowNode(net, ntEnter, 100, 20);
    const int j = AddFlowNode(net, ntNode, 300);
    const int x = AddFlowNode(net, ntExit, 500);
    AddFlowArea(net, e, j, 10, 1.2, atHorizontal, QStringLiteral("1"));
    AddFlowArea(net, j, x, 6, 1.5, atDoorway, QStringLiteral("2"));
    // The same 1 as in the etag of the nodes and areas made by the helpers.
    net.activ_etag = 1;
    net.ResultInfo()->Setup(46000, 46000);
    // 600 s is far more than this short path takes, so nobody is left behind and the update has no
    // reason to ask for a total.
    ZoneResult(Model(), {{"1", 0, 1, 600}, {"2", 1, 1, 600}}, 1);

    Gp().UpdateResultCalc();
    EXPECT_TRUE(Messages.isEmpty()) << MessageTexts().join('\n').toStdString();
    TScenario *s = Scen(0);
    ASSERT_NE(s->EvacXml(), nullptr);
    // The scenario takes over the net's stamp only when the run has succeeded; the next update
    // then finds nothing to do.
    EXPECT_EQ(s->YvResultInfo.DateTimeOfCalc(), 46000);
    EXPECT_TRUE(s->TableResultItemListErrors.isEmpty()) << s->TableResultItemListErrors.toStdString();
    ASSERT_EQ(s->CalcPointCount(), 2);
    for (const auto &p : s->CalcPointList()) {
        EXPECT_GT(p->EvacTime, 0) << p->CalcPointName().toStdString();
        // There is one path, so all 20 pass both points.
        EXPECT_EQ(p->PersonCount, 20) << p->CalcPointName().toStdString();
        EXPECT_NE(p->Room(), nullptr) << "the zone point took the flow values";
    }
    // Point 2 lies behind the junction, so the flow reaches it after passing point 1.
    EXPECT_GT(s->CalcPointList().FindByName("2")->EvacTime, s->CalcPointList().FindByName("1")->EvacTime);
    EXPECT_EQ(s->PersonCountInAllEnterNodes(), 20);
    EXPECT_EQ(s->Zdanie().FNe, 20);
    // Everybody out long before the blocking time; the user's total is not needed.
    EXPECT_EQ(s->CalcPointList().SumNeevacCountByUser(), 0);
    EXPECT_EQ(s->Zdanie().FNneev, 0);

    // The scenario page's report: a fresh run, then the document is opened.
    QStringList shown;
    Gp().OnShowReport = [&shown](const QString &AFileName) { shown << AFileName; };
    // Chosen before the call, because the report's settings are derived from it: the net's
    // Full_Report is checked below.
    Gp().YvReportParams().ReportType = rtFull;
    ASSERT_TRUE(Gp().CalcAndShowYvReport(Model()));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral(".rtf")));
    EXPECT_TRUE(net.DrawingSets->Full_Report);
    EXPECT_TRUE(net.DrawingSets->vr_sk);
}

// Persons of limited mobility count for the classes Ф1.1, Ф1.3 and Ф1.4 only, and only from a flow
// scheme that was calculated; the largest scenario's count is the project's.
TEST_F(TAssessResultsTest, LargestCountOfPersonsWithLimitedMobility)
{
    // Adds a bare entrance with just a kind, a number of persons and a mobility group. That is
    // enough here, because the persons are counted from the nodes and no scheme is run.
    const auto entrance = [](THollant &ANet, int APersons, quint8 AGroup) {
        TNode n;
        n.Init();
        n._type = ntEnter;
        n.H = APersons;
        n.MM = AGroup;
        ANet.Node.push_back(std::move(n));
    };
    // Of the 36 persons in the first model 6 count, and of the 12 in the second 9, as the groups 0
    // and 5 are left out.
    entrance(*Model(1)->Hollant(), 6, 2);
    entrance(*Model(1)->Hollant(), 30, 0); // no limit of mobility
    entrance(*Model(2)->Hollant(), 9, 4);
    entrance(*Model(2)->Hollant(), 3, 5); // a special category, not M1 to M4
    const struct {
        const char *Name;
        TBuildingClass Class;
        bool Calculated;
        int Expected;
    } cases[] = {
        {"Ф1.1, calculated", bcF1_1, true, 9},
        {"Ф1.3, calculated", bcF1_3, true, 9},
        {"Ф2, calculated", bcF2, false, 0},
        {"Ф1.1, not calculated", bcF1_1, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Gp().SetZdanieClass(c.Class);
        // Stamps are set or cleared in both scenarios for each case, so no case depends on the one
        // before.
        for (int i = 0; i < 2; ++i) {
            if (c.Calculated)
                Scen(i)->YvResultInfo.Setup(46000, 46000);
            else
                Scen(i)->YvResultInfo.Clear();
        }
        EXPECT_EQ(Scen(0)->MGNCount(), c.Calculated ? 6 : 0);
        // The larger of 6 and 9, not their sum of 15.
        EXPECT_EQ(Gp().MaxMGNCount(), c.Expected);
    }
}

// Clearing a scenario's results: the zone and the flow documents go each on its own; all results
// go with the three stamps, the user's inputs stay.
TEST_F(TAssessResultsTest, ClearingResults)
{
    TScenario *s = Scen(0);
    // One row is a point and one, without a name, a room's mean, so both result lists have
    // something to lose.
    ZoneResult(Model(), {{"1", 0}, {QString(), 1, 0, 200}}, 1);
    Gp().UpdateResultCalc();
    s->SetEvacXml(FlowDocument({"1"}));
    // The stamps are set by hand, as neither a flow scheme nor an individual-flow model was run.
    // Without them the later checks for empty stamps would prove nothing.
    s->YvResultInfo.Setup(46000, 46000);
    s->IsmResultInfo.Setup(46000, 46000);
    s->FireSite = QStringLiteral("Склад");
    ASSERT_NE(s->BlockXml(), nullptr);
    ASSERT_EQ(s->CalcPointCount(), 1);
    ASSERT_EQ(s->RoomResultList().Count(), 1);

    // Each of the two calls must leave the other side's document alone, so the zone document is
    // checked in between.
    s->ClearYvResult();
    EXPECT_EQ(s->EvacXml(), nullptr);
    EXPECT_NE(s->BlockXml(), nullptr);
    s->ClearXqResult();
    EXPECT_EQ(s->BlockXml(), nullptr);
    EXPECT_EQ(s->CalcPointCount(), 1) << "the documents go, the points stay";

    // Unlike the two calls before, this one also empties the points and the room results, and it
    // resets the stamps, so the scenario no longer claims to have been calculated.
    s->ClearResults();
    EXPECT_EQ(s->CalcPointCount(), 0);
    EXPECT_EQ(s->RoomResultList().Count(), 0);
    EXPECT_TRUE(s->XqResultInfo.IsEmpty());
    EXPECT_TRUE(s->YvResultInfo.IsEmpty());
    EXPECT_TRUE(s->IsmResultInfo.IsEmpty());
    EXPECT_EQ(s->FireSite, QStringLiteral("Склад"));
}
