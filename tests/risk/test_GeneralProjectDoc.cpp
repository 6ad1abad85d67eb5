// The assessment document: working time and its words, the first fire-hazard text, the class and
// its method, hours of groups in rooms, the changed state, scenario groupings and report
// sentences, and the source-data blocks.
#include "GeneralProjectFixture.h"

#include "base/FloatUtils.h"
#include "fire/XqReport.h"
#include "ism/IsmReportParams.h"
#include "plan/u_BackImageList.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <pugixml.hpp>

namespace {

// Gives a clock time on one fixed day. The time of day is the fraction of the value, so At(10, 30)
// is 46000 + 630 / 1440 = 46000.4375.
TDateTime At(int AHour, int AMinute)
{
    return 46000 + (AHour * 60 + AMinute) / 1440.0;
}

} // namespace

TEST_F(TAssessTest, NewDocumentDefaults)
{
    // A new document has version 0, which the report reads as 2, while a stored 1 is passed on
    // unchanged. Zero therefore works as "not set" and not as an oldest version.
    TGeneralProject &gp = Gp();
    EXPECT_EQ(gp.Version, 0);
    EXPECT_EQ(gp.VersionReport(), 2);
    gp.Version = 1;
    EXPECT_EQ(gp.VersionReport(), 1);
    EXPECT_TRUE(gp.IsShowPersonCountColumn);
    EXPECT_EQ(gp.Year, QDate::currentDate().year());
    EXPECT_EQ(gp.ScenarioModel(), Project.get());
    EXPECT_FALSE(gp.Changed());
    EXPECT_TRUE(gp.XqReportParams().ShowParamTables);
    EXPECT_TRUE(gp.IsmReportParams().ShowDetailTable);
}

TEST_F(TAssessTest, WorkingTimeAndItsWords)
{
    // The expected decimals are written with a comma, so the separator is fixed here and does not
    // depend on the locale of the machine.
    TFormatSettingsScope scope(QLatin1Char(','));
    struct TCase {
        int FromH, FromM, ToH, ToM;
        bool RoundTheClock;
        int Hours, Minutes;
        const char *Words;
        const char *Decimal;
    };
    // The rows cover a shift over midnight (22:00 to 6:00 is 8 hours), equal times (0 hours,
    // unless the round-the-clock flag makes them 24) and rounding to two decimals: 11 h 1 min is
    // 11 + 1 / 60 = 11.0167, shown as 11,02. They also cover the word forms, where 21 and 1 take
    // the singular but 11 does not, and a zero minute part is left out of the words.
    const TCase cases[] = {
        {8, 0, 9, 0, false, 1, 0, "1 час", "1"},
        {8, 0, 10, 30, false, 2, 30, "2 часа 30 минут", "2,5"},
        {8, 0, 19, 1, false, 11, 1, "11 часов 1 минута", "11,02"},
        {1, 0, 22, 22, false, 21, 22, "21 час 22 минуты", "21,37"},
        {0, 0, 0, 0, true, 24, 0, "24 часа", "24"},
        {22, 0, 6, 0, false, 8, 0, "8 часов", "8"},
        {9, 15, 9, 15, false, 0, 0, "0 часов", "0"},
        {6, 0, 20, 5, false, 14, 5, "14 часов 5 минут", "14,08"},
        {6, 0, 10, 44, false, 4, 44, "4 часа 44 минуты", "4,73"},
    };
    for (const TCase &c : cases) {
        TGeneralProject &gp = Gp();
        gp.TimeFrom = At(c.FromH, c.FromM);
        gp.TimeTo = At(c.ToH, c.ToM) + 3; // only hour and minute count
        gp.RoundTheClock = c.RoundTheClock;
        // Zero is a valid result for equal times, so the outputs start at -1 to show that WorkTime
        // really wrote them.
        int hours = -1;
        int minutes = -1;
        gp.WorkTime(hours, minutes);
        EXPECT_EQ(hours, c.Hours) << c.Words;
        EXPECT_EQ(minutes, c.Minutes) << c.Words;
        EXPECT_EQ(gp.WorkTimeWithHours(), QString::fromUtf8(c.Words));
        EXPECT_EQ(gp.WorkTimeStrDouble(), QString::fromUtf8(c.Decimal)) << c.Words;
    }
    // Three digits and more take the last form.
    EXPECT_EQ(HoursWord(101), QStringLiteral("часов"));
    // 112 ends in 2 and still takes the last form, as opposed to the two-digit 42 below, whose
    // last digit decides.
    EXPECT_EQ(MinutesWord(112), QStringLiteral("минут"));
    EXPECT_EQ(MinutesWord(42), QStringLiteral("минуты"));
}

TEST_F(TAssessTest, FirstFireHazardTextIsItemZero)
{
    // The single-text accessors work on item 0 of the list. Reading an empty list gives an empty
    // string, the first write creates the item, and a later write replaces it without touching the
    // items behind it.
    TGeneralProject &gp = Gp();
    EXPECT_EQ(gp.FireHazardRtf(), QString());
    gp.SetFireHazardRtf("a");
    EXPECT_EQ(gp.FireHazardRtfList, QStringList{"a"});
    gp.FireHazardRtfList << "b"
                         << "c";
    gp.SetFireHazardRtf("x");
    EXPECT_EQ(gp.FireHazardRtfList, (QStringList{"x", "b", "c"}));
    EXPECT_EQ(gp.FireHazardRtf(), QStringLiteral("x"));
}

TEST_F(TAssessTest, BuildingClassChoosesTheMethod)
{
    TGeneralProject &gp = Gp();
    EXPECT_FALSE(gp.IsPromRisks());
    EXPECT_TRUE(gp.IsF11F13F14());
    // Moving from a public class to F5.2 sets the object type to 1 as a side effect. The type is
    // then put to 0 by hand, so that a repeated call with the same class would show up if it
    // applied that default again.
    gp.SetZdanieClass(bcF5_2);
    EXPECT_TRUE(gp.IsPromRisks());
    EXPECT_EQ(gp.PromZdanie().rgObjectType, 1);
    gp.PromZdanie().rgObjectType = 0;
    gp.SetZdanieClass(bcF5_2); // the same class changes nothing
    EXPECT_EQ(gp.PromZdanie().rgObjectType, 0);
    gp.SetZdanieClass(bcF5_1);
    EXPECT_EQ(gp.PromZdanie().rgObjectType, 0);
    // F2 belongs to neither family: it is not industrial, and it is not one of F1.1, F1.3 and
    // F1.4. Code that branches on the two predicates must allow for both being false.
    gp.SetZdanieClass(bcF2);
    EXPECT_FALSE(gp.IsPromRisks());
    EXPECT_FALSE(gp.IsF11F13F14());

    // The way of calculation follows from CalcType even though the class is F2 at this point, so
    // CalcWayPromRisk does not check the class itself.
    gp.PromZdanie().CalcType = ctpr1_RoomCountEqualScenarioCount;
    EXPECT_EQ(gp.CalcWayPromRisk(), cwCalcWay1);
    gp.PromZdanie().CalcType = ctpr2_Metoda34;
    // The second calculation type splits further by whether the people in the rooms are known, so
    // the expectation asks the same predicate instead of assuming its default.
    EXPECT_EQ(gp.CalcWayPromRisk(), gp.PromZdanie().HaveInfoAboutPersonInRoom() ? cwCalcWay2 : cwCalcWay3);
    // A value outside the handled types has to raise an error and must not fall through to one of
    // the ways.
    gp.PromZdanie().CalcType = TCalcTypePromRisk(7);
    EXPECT_THROW(gp.CalcWayPromRisk(), EQvError);
}

TEST_F(TAssessTest, GroupHoursInRoomsAboveTheGroupsOwnAreReported)
{
    // The sync fills the room list from the model, so it has to come before the rooms are used.
    // The groups are added afterwards, and each room can still give an entry for them.
    Gp().SyncData(true);
    TGeneralProject &gp = Gp();
    TGroup *office = gp.GroupList().Add();
    office->Name = QStringLiteral("Офис");
    office->HoursInDay = 8;
    TGroup *guards = gp.GroupList().Add();
    guards->Name = QStringLiteral("Охрана");
    guards->HoursInDay = 8;
    TRoomRList &rooms = gp.RoomList();
    ASSERT_EQ(rooms.Count(), 3);
    // The office group spends 5 + 4 = 9 hours in two rooms against 8 of its own, so it is over its
    // limit by one hour.
    rooms.GetItem(0)->SelfGroups().GetItem(office)->HoursInDay = 5;
    rooms.GetItem(1)->SelfGroups().GetItem(office)->HoursInDay = 4;
    rooms.GetItem(0)->SelfGroups().GetItem(guards)->HoursInDay = 0.1 * 3; // 0.3 within the tolerance
    // The guards come to 0.3 + 7.7 = 8, exactly their own hours. The sum is built from inexact
    // doubles, so a plain comparison could report them because of a rounding error.
    rooms.GetItem(2)->SelfGroups().GetItem(guards)->HoursInDay = 7.7;
    EXPECT_DOUBLE_EQ(gp.CalcGroupInRoomHoursInDay(0), 9);
    // Two groups exist, so index 2 is the first one out of range.
    EXPECT_THROW(gp.CalcGroupInRoomHoursInDay(2), EQvAssertion);

    // The outputs start with values that mean something else, to prove that the check resets all
    // three when it has nothing to report.
    int index = 5;
    int code = 5;
    QString text = "x";
    gp.CheckCanDoIt(index, code, text);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(code, 0) << "the public-building method checks nothing";
    EXPECT_EQ(text, QString());

    // The room hours matter to the industrial method with known people in the rooms, so both the
    // class and the flag are set before the same data is checked again.
    gp.SetZdanieClass(bcF5_1);
    gp.PromZdanie().chkHaveInfoAboutPersonInRoom = true;
    ASSERT_TRUE(gp.PromZdanie().HaveInfoAboutPersonInRoom());
    // Each entry reads as own hours / hours summed over the rooms. The guards at 8 of 8 are
    // missing, since equality is allowed.
    EXPECT_EQ(gp.CheckGroupInRoomHours(),
              QStringLiteral("Превышено количество часов в комнатах у группы Офис: 8/9"));
    // With 7 own hours the guards' unchanged sum of 8 is now too much. Both groups end up in one
    // message, in the order of the group list, and the check returns it under code 3.
    guards->HoursInDay = 7;
    gp.CheckCanDoIt(index, code, text);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(text, QStringLiteral("Превышено количество часов в комнатах у группы Офис: 8/9, Охрана: 7/8"));
}

TEST_F(TAssessTest, GroupsOfScenariosAndTheChangedState)
{
    // Scenarios come from the models, so the models are added first and the sync follows. Scen(i)
    // counts from 0 and the project's models from 1 here: Scen(2) belongs to GetModel(3).
    AddModels(3);
    Gp().SyncData(false);
    TGeneralProject &gp = Gp();
    TGroup *group = gp.GroupList().Add();
    Scen(0)->GroupList << group;
    Scen(2)->GroupList << group;
    QList<TScenario *> found;
    gp.ScenarioListForGroup(group, found);
    EXPECT_EQ(found, (QList<TScenario *>{Scen(0), Scen(2)}));
    // This takes the group out of the scenarios but leaves it in the document's own list, as the
    // count of 1 below confirms.
    gp.RemoveGroupFromScenarioList(group);
    found.clear();
    gp.ScenarioListForGroup(group, found);
    EXPECT_TRUE(found.isEmpty());
    EXPECT_EQ(gp.GroupList().Count(), 1);

    // Editing the group lists directly does not raise the changed flag, so the document still
    // counts as unchanged after the steps above.
    EXPECT_FALSE(gp.Changed());
    // The document reports a change if one of its scenarios has one, and clearing the document's
    // flag clears the scenarios' flags as well. Otherwise it would turn changed again at once.
    Scen(1)->Change();
    EXPECT_TRUE(gp.Changed());
    gp.SetChanged(false);
    EXPECT_FALSE(Scen(1)->Changed());
    EXPECT_FALSE(gp.Changed());
    gp.Change();
    EXPECT_TRUE(gp.Changed());
    // A hidden scenario's flag does not count.
    gp.SetChanged(false);
    Scen(2)->Change();
    Project->GetModel(3)->SetInCalc(false);
    // The scenario list has to be told that a model left the calculation. The flag of Scen(2) is
    // still raised, but that scenario no longer takes part in the document's state.
    gp.ModelListNeedUpdate();
    EXPECT_FALSE(gp.Changed());
}

TEST_F(TAssessTest, ScenarioGroupingsForTheReport)
{
    AddModels(3);
    Gp().SyncData(false);
    TScenarioList &list = Gp().ScenarioList();
    // Scenarios 0 and 2 share the value 1, so the expected groups are {0, 2} and {1}. RadioGroup1
    // is made equal for all three, which leaves FQp as the one difference.
    const double qp[] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        Scen(i)->Zdanie().FQp = qp[i];
        Scen(i)->Zdanie().RadioGroup1 = 1;
    }
    TIntListList groups;
    list.GetListGroupedByBuildingRisk(groups);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0], (TIntList{0, 2}));
    EXPECT_EQ(groups[1], (TIntList{1}));
    // Groups hold indices from 0, while the report text counts scenarios from 1, so {0, 2} is
    // printed as "1, 3".
    EXPECT_EQ(AsStringValuePlusOne(groups[0]), QStringLiteral("1, 3"));
    EXPECT_TRUE(groups.ContainsIndex(1));
    EXPECT_FALSE(groups.ContainsIndex(3));

    // One differing choice is enough to split a group: scenarios 0 and 2 still have the same FQp
    // but now stand apart, which makes three groups.
    Scen(2)->Zdanie().RadioGroup1 = 0;
    // The same container is reused for each grouping, so it is emptied before every call to keep
    // earlier groups out of the count.
    groups.clear();
    list.GetListGroupedByBuildingRisk(groups);
    EXPECT_EQ(groups.size(), 3);

    Scen(0)->SetStartEvacTimeMin(1.5);
    Scen(1)->SetStartEvacTimeMin(0.5);
    Scen(2)->SetStartEvacTimeMin(1.5);
    groups.clear();
    list.GetListGroupedByStartEvacTime(groups);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0], (TIntList{0, 2}));

    // Equal K values, with the F-dependent choices only outside F1.1, F1.3, F1.4.
    for (int i = 0; i < 3; ++i)
        Scen(i)->Zdanie().FRap = i == 1 ? 0.5 : 0.9;
    // FRap is 0.5 for scenario 1 and 0.9 for the others. The plain K grouping ignores it, and so
    // does the F variant with true. With false it counts and separates scenario 1.
    groups.clear();
    list.GetListGroupedByKVars(groups);
    EXPECT_EQ(groups.size(), 1);
    groups.clear();
    list.GetListGroupedByKVarsWithF(groups, true);
    EXPECT_EQ(groups.size(), 1);
    groups.clear();
    list.GetListGroupedByKVarsWithF(groups, false);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[1], (TIntList{1}));
    // RadioGroup4 counts even with true, unlike FRap, so scenario 2 now leaves the common group.
    Scen(2)->Zdanie().RadioGroup4 = 1;
    groups.clear();
    list.GetListGroupedByKVarsWithF(groups, true);
    EXPECT_EQ(groups.size(), 2);

    Scen(1)->Zdanie().FQv = 3E-6;
    EXPECT_DOUBLE_EQ(list.FindMaxRiskValue(), 3E-6);
    // For the default class the number of people comes from the scenario field FNe. After the
    // switch to F2 that 40 is no longer used, and the result is 0 without flow results.
    Scen(2)->Zdanie().FNe = 40;
    EXPECT_EQ(Gp().MaxPersonCount(), 40);
    Gp().SetZdanieClass(bcF2);
    EXPECT_EQ(Gp().MaxPersonCount(), 0) << "no flow results: nobody in the entrances";
}

TEST_F(TAssessTest, ReportSentencesOfAScenario)
{
    AddModels(1);
    Gp().SyncData(false);
    TScenario *s = Scen(0);
    EXPECT_EQ(s->GetBlockTextAsString(), QString());
    EXPECT_EQ(s->GetFireDangerTextAsString(), QString());
    // The staircase is included before the exit, yet the sentence names the exit first: the order
    // of the text does not depend on the order of the choices. The free text comes last, and the
    // sentence closes with a full stop and a space so that more text can follow.
    s->EvacBlockSet.Include(ebStairWayNear);
    s->EvacBlockSet.Include(ebExitFrom);
    s->AcceptBlockedOther = QStringLiteral("ворота склада");
    EXPECT_EQ(
        s->GetBlockTextAsString(),
        QStringLiteral("Примем заблокированным эвакуационный выход из очага пожара, лестничную клетку около "
                       "очага пожара, ворота склада. "));
    s->FireDangerSet.Include(fdMass);
    EXPECT_EQ(
        s->GetFireDangerTextAsString(),
        QStringLiteral("Данный сценарий является одним из самых опасных, так как очаг пожара расположен в "
                       "помещении с массовым пребыванием людей"));
    // The free text is joined with a comma. Unlike the blocking sentence, this one has no closing
    // full stop.
    s->FireDangerOther = QStringLiteral("без окон");
    EXPECT_TRUE(s->GetFireDangerTextAsString().endsWith(QStringLiteral("людей, без окон")));

    EXPECT_EQ(s->GetGorNagruzkaCaption(true),
              QStringLiteral("Круговое распространение по твердой горючей нагрузке"));
    EXPECT_TRUE(s->IsGorNagruzkaHard());
    // The caption and the solid-load predicate read the options of the scenario's model at each
    // call, so this change shows without another sync. The argument decides the first letter:
    // capital for true, small for false.
    Project->GetModel(1)->Ovindra()->XQOptions()->ModelParams.GorNagruzka = gnAqua;
    EXPECT_EQ(s->GetGorNagruzkaCaption(false), QStringLiteral("неустановившееся горение горючей жидкости"));
    EXPECT_FALSE(s->IsGorNagruzkaHard());
    EXPECT_EQ(s->GetLiteraturaText(), QString());
    EXPECT_THROW(s->T0(), EQvAssertion) << "the source values need the zone results";

    // The calculation also copies the scenario's name and its number, counted from 1, into the
    // building data.
    Gp().CalcRiskSocialForScenario(s, false, true);
    EXPECT_EQ(s->Zdanie().NameScen(), s->GetName());
    EXPECT_EQ(s->Zdanie().FNomScen, 1);
}

// A risk figure that proves nothing yet says why, beside the value and in the explanation: no time
// people stay in the building, no calculation points, points without an evacuation path.
TEST_F(TAssessTest, ARiskThatProvesNothingSaysWhy)
{
    AddModels(1);
    Gp().SyncData(false);
    TScenario *s = Scen(0);
    s->Zdanie().FClass = bcF2; // as the risk page sets it for the building's class
    s->CalcPointList().Clear();
    s->Zdanie().FTf = 0;
    const QString presence = QStringLiteral("Вероятность присутствия людей в здании равна 0");
    const QString noPoints = QStringLiteral("В сценарии нет расчетных точек");
    const QString noPath = QStringLiteral("Расчетные точки без пути эвакуации");
    const QString noFrequency = QStringLiteral("Частота возникновения пожара в здании равна 0");
    struct TCase {
        double Tf;
        double EvacTime; // of point "7"; below 0: no point at all
        double Qp;
        QStringList Said, Unsaid;
    };
    // A reason can stand alone or together with others, so each row lists both what must be said
    // and what must not. An evacuation time of 0 means the point has no path, and the text then
    // names it ("7"). In the fifth row nothing is missing and no reason appears.
    const TCase cases[] = {
        {0, -1, 0.04, {presence, noPoints}, {noPath, noFrequency}},
        {8, -1, 0.04, {noPoints}, {presence, noPath, noFrequency}},
        {8, 0, 0.04, {noPath, QStringLiteral(": 7.")}, {presence, noPoints, noFrequency}},
        {0, 90, 0.04, {presence}, {noPoints, noPath, noFrequency}},
        {8, 90, 0.04, {}, {presence, noPoints, noPath, noFrequency}},
        {8, 90, 0, {noFrequency}, {presence, noPoints, noPath}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Tf) + " / " + std::to_string(c.EvacTime) + " / " +
                     std::to_string(c.Qp));
        s->Zdanie().FQp = c.Qp;
        s->CalcPointList().Clear();
        if (c.EvacTime >= 0) {
            // The list takes over the point through the moved pointer, so all its fields are set
            // before it is handed over.
            auto point = std::make_unique<TResultItem>(nullptr, QStringLiteral("7"));
            point->EvacTime = c.EvacTime;
            point->BlockTime = 600;
            s->CalcPointList().Add(std::move(point));
        }
        s->Zdanie().FTf = c.Tf;
        // The risk has to be calculated after the inputs of the row are set, because the report
        // and FQv checked below are its results.
        Gp().CalcRiskSocialForScenario(s, true, true);
        const QString caveat = s->Zdanie().RiskCaveat();
        const QString rtf = s->Zdanie().RtfReport();
        for (const QString &t : c.Said) {
            EXPECT_TRUE(caveat.contains(t)) << caveat.toStdString();
            EXPECT_TRUE(rtf.contains(t)) << t.toStdString();
        }
        for (const QString &t : c.Unsaid) {
            EXPECT_FALSE(caveat.contains(t)) << caveat.toStdString();
            EXPECT_FALSE(rtf.contains(t)) << t.toStdString();
        }
        // A zero presence or fire frequency makes the risk 0. Missing points or paths do not: the
        // row with 8 hours and no points still gives a positive figure, so the value alone would
        // not reveal that something is lacking.
        if (c.Tf == 0 || c.Qp == 0)
            EXPECT_EQ(s->Zdanie().FQv, 0); // the formula is left as it is
        else
            EXPECT_GT(s->Zdanie().FQv, 0);
    }
    // Classes Ф1.1, Ф1.3 and Ф1.4 take neither the presence nor the times of the points, but the
    // fire frequency as every class does.
    s->CalcPointList().Clear();
    s->Zdanie().FTf = 0;
    s->Zdanie().FClass = bcF1_3;
    s->Zdanie().FQp = 0.04;
    // RiskCaveat is asked without a new calculation and follows the current fields. With no points
    // and zero presence this class still has nothing to explain; setting the frequency to 0 is
    // what brings a reason.
    EXPECT_EQ(s->RiskCaveat(), QString());
    s->Zdanie().FQp = 0;
    EXPECT_TRUE(s->RiskCaveat().startsWith(noFrequency)) << s->RiskCaveat().toStdString();
}

// A presence of 0 says why: the working hours of the object when they give nothing, else the
// field of the risk page that was set to 0 although the object works.
TEST_F(TAssessTest, ZeroPresenceGivesItsRealReason)
{
    AddModels(1);
    Gp().SyncData(false);
    TScenario *s = Scen(0);
    s->Zdanie().FClass = bcF2;
    s->Zdanie().FQp = 0.04;
    // The presence stays 0 through the whole loop. Just the working hours change, so each row
    // tests which cause is given and not whether there is one.
    s->Zdanie().FTf = 0;
    // Two rows give no working time (0 - 0 and 9 - 9), so the hours themselves are named as the
    // cause. The range 8 - 20 gives 12 hours and the flag gives 24, so there the zero must come
    // from the field on the risk page.
    const struct {
        const char *Name;
        double From, To; // hours
        bool RoundTheClock;
        const char *Said;
        const char *Unsaid;
    } cases[] = {
        {"no working hours", 0, 0, false, "время работы 00:00 - 00:00, «Круглосуточно» не отмечено",
         "в поле «Время нахождения людей в здании»"},
        {"equal hours", 9, 9, false, "время работы 09:00 - 09:00", "в поле"},
        {"08:00 - 20:00", 8, 20, false,
         "в поле «Время нахождения людей в здании» на странице «Расчет рисков» указано 0 ч, хотя время "
         "работы "
         "объекта — 08:00 - 20:00",
         "00:00 - 00:00"},
        {"round the clock", 0, 0, true, "хотя время работы объекта — круглосуточно", "не отмечено"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Times are fractions of a day, so 8 hours become 8 / 24 = 0.333.
        Gp().TimeFrom = c.From / 24;
        Gp().TimeTo = c.To / 24;
        Gp().RoundTheClock = c.RoundTheClock;
        const QString caveat = s->RiskCaveat();
        EXPECT_TRUE(caveat.startsWith(QStringLiteral("Вероятность присутствия людей в здании равна 0")))
            << caveat.toStdString();
        EXPECT_TRUE(caveat.contains(QString::fromUtf8(c.Said))) << caveat.toStdString();
        EXPECT_FALSE(caveat.contains(QString::fromUtf8(c.Unsaid))) << caveat.toStdString();
    }
}

// A point named only in the evacuation network has no blocking time: it is named for every class,
// the counting classes Ф1.1, Ф1.3 and Ф1.4 included, and for the industrial method by scenario.
TEST_F(TAssessTest, PointsWithoutABlockingTimeAreNamed)
{
    AddModels(1);
    Gp().SyncData(false);
    TScenario *s = Scen(0);
    s->Zdanie().FQp = 0.04;
    s->Zdanie().FTf = 12;
    auto point = std::make_unique<TResultItem>(nullptr, QStringLiteral("1T1"));
    // This mark is what makes the point count as having no blocking time. It does have an
    // evacuation time, so it must not also be listed among the points without a path.
    point->SetNoZoneResult(true);
    point->EvacTime = 90;
    point->PersonCount = 50;
    s->CalcPointList().Add(std::move(point));
    auto judged = std::make_unique<TResultItem>(nullptr, QStringLiteral("2"), 600, false);
    judged->EvacTime = 60;
    s->CalcPointList().Add(std::move(judged));
    const QString said = QStringLiteral(
        "Время блокирования путей эвакуации не рассчитано для расчетных точек 1T1: на плане модели "
        "пожара нет расчетных точек с такими именами");
    // One class that does not use the times of the points and one that does: the text has to
    // appear for both.
    for (const TBuildingClass cls : {bcF1_1, bcF2}) {
        SCOPED_TRACE(int(cls));
        s->Zdanie().FClass = cls;
        const QString caveat = s->RiskCaveat();
        EXPECT_TRUE(caveat.contains(said)) << caveat.toStdString();
        EXPECT_FALSE(caveat.contains(QStringLiteral("точек 1T1, 2"))) << "the judged point is not named";
        EXPECT_FALSE(caveat.contains(QStringLiteral("без пути эвакуации"))) << caveat.toStdString();
    }
    // A typed blocking time is a blocking time.
    s->CalcPointList().FindByName(QStringLiteral("1T1"))->SetCustomBlockTime(true);
    EXPECT_FALSE(s->RiskCaveat().contains(said)) << s->RiskCaveat().toStdString();
    s->CalcPointList().FindByName(QStringLiteral("1T1"))->SetCustomBlockTime(false);

    Gp().SetZdanieClass(bcF5_1);
    TGroup *group = Gp().GroupList().Add();
    group->Name = QStringLiteral("Смена");
    group->PostList().Add()->Name = QStringLiteral("Оператор");
    const QStringList reasons = Gp().RiskUnconfirmedReasons();
    // The industrial method collects reasons for the whole document, so each one carries the name
    // of its scenario in front. The list is searched for an entry equal to the complete string.
    EXPECT_TRUE(
        reasons.contains(QStringLiteral("Сценарий \"%1\": ").arg(s->GetName()) + s->NoBlockTimeText()))
        << reasons.join(u'|').toStdString();
}

// ---- Source-data blocks ----------------------------------------------------------------------------

TEST_F(TAssessTest, SourceBlocksFromExportsAndPictures)
{
    TBlockXmlList &blocks = Gp().FullModelList();
    // The extension is in capitals on purpose: it has to be recognised in any case, and the short
    // name keeps the spelling of the file.
    const QString xmlFile = Dir.filePath("Этаж.XQREPSRC");
    WriteFile(xmlFile, "<Root><Rooms Count=\"2\"/></Root>");
    EXPECT_EQ(blocks.Add(xmlFile), 0);
    EXPECT_FALSE(blocks.Items(0)->IsImageOnly);
    EXPECT_EQ(blocks.Items(0)->ShortFileName(), QStringLiteral("Этаж.XQREPSRC"));
    EXPECT_STREQ(blocks.Items(0)->Root().child("Rooms").attribute("Count").value(), "2");
    // A block made from an export holds XML and no image, so callers have to look at IsImageOnly
    // before asking for a picture.
    EXPECT_THROW(blocks.Items(0)->CreatePictureFromImage(), EQvAssertion);

    // PNG is lossless, so the size and the exact colour of a pixel must survive the way into the
    // block and back.
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = Dir.filePath("plan.png");
    ASSERT_TRUE(image.save(png, "PNG"));
    EXPECT_EQ(blocks.Add(png), 1);
    TBlockXml *picture = blocks.Items(1);
    EXPECT_TRUE(picture->IsImageOnly);
    EXPECT_FALSE(picture->IsDefault);
    const QImage back = picture->CreatePictureFromImage();
    EXPECT_EQ(back.size(), QSize(7, 5));
    EXPECT_EQ(back.pixelColor(3, 3), QColor(Qt::red));

    struct TBad {
        QString Name;
        QByteArray Data;
    };
    // An unsupported type, a PNG that ends after its signature and XML with unclosed elements.
    // Each must fail with an error and leave the two earlier blocks as the whole list.
    const TBad bad[] = {
        {"notes.txt", "not a picture"},
        {"broken.png", "\x89PNG\r\n"},
        {"broken.xqrepsrc", "<Root><Rooms>"},
    };
    for (const TBad &b : bad) {
        WriteFile(Dir.filePath(b.Name), b.Data);
        EXPECT_THROW(blocks.Add(Dir.filePath(b.Name)), EQvError) << b.Name.toStdString();
        EXPECT_EQ(blocks.Count(), 2) << b.Name.toStdString();
    }
    EXPECT_THROW(blocks.Add(Dir.filePath("missing.png")), EQvError);
    EXPECT_EQ(blocks.Count(), 2);

    // A picture over the limit, or a file larger than any picture or export may be, is refused
    // with the true reason; the large ones before they are read (sparse files).
    const QString over =
        QStringLiteral("изображение 8000 × 8000 точек слишком велико (допустимо не более 32768 "
                       "точек по стороне и 33 млн точек всего)");
    // A Windows bitmap of run lengths, whose header alone may claim this, and its palette.
    QByteArray bitmap(54 + 1024, '\0');
    bitmap[0] = 'B';
    bitmap[1] = 'M';
    // The header fields are little-endian whatever the machine. The pixel data is said to start at
    // 54 + 1024 = 1078, which is also the end of the file, so there are no pixels at all.
    qToLittleEndian<quint32>(quint32(bitmap.size()), bitmap.data() + 2);
    qToLittleEndian<quint32>(54 + 1024, bitmap.data() + 10);
    qToLittleEndian<quint32>(40, bitmap.data() + 14);
    // 8000 is well within the limit for a side, but 8000 × 8000 is 64 million points against 33
    // million allowed, so it is the total that refuses the picture.
    qToLittleEndian<qint32>(8000, bitmap.data() + 18);
    qToLittleEndian<qint32>(8000, bitmap.data() + 22);
    qToLittleEndian<quint16>(1, bitmap.data() + 26);
    qToLittleEndian<quint16>(8, bitmap.data() + 28);
    // Compression 1 with 8 bits per point means run lengths. The file size then says nothing about
    // the dimensions, so this small file can plausibly claim them.
    qToLittleEndian<quint32>(1, bitmap.data() + 30);
    // The sizes are one byte over their limits, and the message rounds them up to whole megabytes:
    // 129 MB plus one byte reads as 130, so it never says that 129 is larger than 129.
    const struct {
        const char *Name;
        QByteArray Data;
        qint64 Size; // grown to this when not 0
        QString Message;
    } refused[] = {
        {"big.bmp", bitmap, 0, QStringLiteral("Не удалось прочитать рисунок \"%1\": ") + over},
        {"zeros.png", "", MaxPictureFileBytes + 1,
         QStringLiteral(
             "Не удалось прочитать рисунок \"%1\": файл размером 130 МБ больше допустимых 129 МБ")},
        {"zeros.xqrepsrc", "", TBlockXmlList::MaxXmlFileBytes + 1,
         QStringLiteral("Не удалось прочитать файл \"%1\": файл размером 129 МБ больше допустимых 128 МБ")},
    };
    for (const auto &r : refused) {
        const QString name = Dir.filePath(QLatin1String(r.Name));
        WriteFile(name, r.Data);
        if (r.Size > 0)
            ASSERT_TRUE(QFile::resize(name, r.Size));
        // The message is compared as well as the type of the error, hence the catch. The failure
        // line is reached when the file was accepted without an error.
        try {
            blocks.Add(name);
            ADD_FAILURE() << r.Name << " added";
        } catch (const EQvError &e) {
            EXPECT_EQ(e.message(), r.Message.arg(name)) << r.Name;
        }
        EXPECT_EQ(blocks.Count(), 2) << r.Name;
    }
}

TEST_F(TAssessTest, DefaultSourceBlockIsReplacedAndComesFirst)
{
    TBlockXmlList &blocks = Gp().FullModelList();
    const QString xmlFile = Dir.filePath("user.xqrepsrc");
    WriteFile(xmlFile, "<Root/>");
    // The user's block goes in first, so that the generated one has to move ahead of it to reach
    // index 0.
    blocks.Add(xmlFile);
    Gp().SyncData(true);
    // Two refreshes in a row must leave one generated block, the second taking the place of the
    // first. Together with the user's file that makes 2 blocks, not 3.
    Gp().RefreshDefaultSourceData(true);
    Gp().RefreshDefaultSourceData(false);
    ASSERT_EQ(blocks.Count(), 2);
    TBlockXml *generated = blocks.Items(0);
    EXPECT_TRUE(generated->IsDefault);
    // The generated block has no file behind it, and its name field holds a fixed title in place
    // of a path.
    EXPECT_EQ(generated->FullFileName, QStringLiteral("Исходные данные"));
    EXPECT_TRUE(generated->Root().child("Rooms")) << "the zone model's source export";
    EXPECT_EQ(blocks.Items(1)->FullFileName, xmlFile);

    // Just the generated block goes. The user's block stays and moves from index 1 to 0.
    blocks.DeleteDefault();
    ASSERT_EQ(blocks.Count(), 1);
    EXPECT_FALSE(blocks.Items(0)->IsDefault);
}
