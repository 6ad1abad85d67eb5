// Calculation-point results: evacuation probability bands, the evacuation condition, the first
// blocking factor, and the owning list with its name index and queries.
#include "base/u_Errors.h"
#include "risk/CalcPromRisks.h"
#include "risk/uGeneralProject.h"

#include <gtest/gtest.h>

namespace {

// The three times are in seconds, but AVrSk is in minutes, as its limit of 6 shows. The point is
// created outside the fire room.
std::unique_ptr<TResultItem> Point(const QString &AName, double AStart, double AEvac, double ABlock,
                                   double AVrSk = 0)
{
    auto item = std::make_unique<TResultItem>(nullptr, AName, ABlock, false);
    item->StartEvacTime = AStart;
    item->EvacTime = AEvac;
    item->VrSk = AVrSk;
    return item;
}

} // namespace

TEST(CalcProbabilityOfEvacuation, BandsAndTheirBoundaries)
{
    struct Case {
        double tr, tbl, tsk, tne, expected;
        const char *what;
    };
    // X is 0.8 × tbl, so 300 gives 240 and 150 gives 120. The result is 0 up to and including tr,
    // 0.999 from tr + tne on, and rises linearly between: 0.999 × (120 − 90) / 60. With tne not
    // positive there is no band, and X against tr alone decides, without a division.
    const Case cases[] = {
        {240, 300, 1, 60, 0, "X equal to tr"},
        {90, 300, 1, 150, 0.999, "X equal to tr + tne"},
        {90, 300, 1, 60, 0.999, "X beyond tr + tne"},
        {90, 150, 1, 60, 0.999 * 30 / 60, "X inside the band"},
        {90, 300, 6, 60, 0.999, "crowd time of exactly 6"},
        {90, 300, 7, 60, 0, "crowd time above 6"},
        {90, 150, 7, 60, 0, "crowd time above 6 inside the band"},
        {300, 300, 0, 60, 0, "X below tr"},
        {100, 300, 0, 0, 0.999, "no start time, X beyond tr"},
        {300, 300, 0, 0, 0, "no start time, X below tr"},
        {100, 300, 0, -5, 0.999, "negative start time never divides"},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(CalcProbabilityOfEvacuation(c.tr, c.tbl, c.tsk, c.tne), c.expected) << c.what;
}

TEST(TResultItem, ProbabilityOfEvacuationFromSecondsIsRounded)
{
    // EvacTime plays the part of tr and StartEvacTime that of tne: 0.8 × 300 = 240 lies past 90 +
    // 60, while a block time of 150 gives 120 and so 0.999 × 30 / 60 = 0.4995.
    auto item = Point(QStringLiteral("1"), 60, 90, 300, 1);
    EXPECT_DOUBLE_EQ(item->ProbabilityOfEvacuation(), 0.999);
    item->BlockTime = 150;
    EXPECT_DOUBLE_EQ(item->ProbabilityOfEvacuation(), 0.4995);
    item->BlockTime = 151; // 0.999 × 30.8 / 60 = 0.51282: four decimals
    EXPECT_DOUBLE_EQ(item->ProbabilityOfEvacuation(), 0.5128);
}

TEST(TResultItem, IndividualFlowValuesStandAlone)
{
    auto item = Point(QStringLiteral("1"), 60, 200, 300);
    // Type −1 marks values of an individual flow: the evacuation time already includes the start,
    // so 60 is not added to 200, and the stored Pe is returned without the rounding to four
    // decimals.
    item->StartEvacTimeCalcType = -1;
    item->Pe = 0.123456789;
    EXPECT_DOUBLE_EQ(item->FullEvacTime(), 200);
    EXPECT_DOUBLE_EQ(item->ProbabilityOfEvacuation(), 0.123456789);
    item->StartEvacTimeCalcType = 0;
    EXPECT_DOUBLE_EQ(item->FullEvacTime(), 260);
}

TEST(TResultItem, EvacuationCondition)
{
    struct Case {
        double start, evac, block, vrsk;
        bool expected;
        const char *what;
    };
    // Both parts must hold: start + evac ≤ 0.8 × block, here 60 + 180 = 240 = 0.8 × 300, and a
    // crowd time of at most 6 minutes. The last row has plenty of time left and fails by crowding
    // alone.
    const Case cases[] = {
        {60, 180, 300, 0, true, "full time equal to the needed time"},
        {60, 180 + 1E-11, 300, 0, true, "within the comparison tolerance"},
        {60, 180.001, 300, 0, false, "beyond the needed time"},
        {0, 10, 300, 6, true, "crowd time of exactly 6 minutes"},
        {0, 10, 300, 6.001, false, "crowd time above 6 minutes"},
    };
    for (const Case &c : cases) {
        auto item = Point(QStringLiteral("1"), c.start, c.evac, c.block, c.vrsk);
        EXPECT_EQ(item->IsCondition(), c.expected) << c.what;
        EXPECT_EQ(item->IsConditionStr(),
                  c.expected ? QStringLiteral("Выполняется") : QStringLiteral("Не выполняется"));
    }
}

TEST(TResultItem, MinutesAreRoundedToThousandths)
{
    auto item = Point(QStringLiteral("7"), 90, 100, 250);
    EXPECT_DOUBLE_EQ(item->EvacTimeMin(), 1.667);
    EXPECT_DOUBLE_EQ(item->StartEvacTimeMin(), 1.5);
    EXPECT_DOUBLE_EQ(item->BlockTimeMin(), 4.167);
    // The needed time is 0.8 × 250 = 200 s, and the time left is what remains after start and
    // evacuation: 200 − (90 + 100) = 10 s.
    EXPECT_DOUBLE_EQ(item->NeedTime(), 200);
    EXPECT_DOUBLE_EQ(item->NeedTimeMin(), 3.333);
    EXPECT_DOUBLE_EQ(item->LeftTime(), 10);
    EXPECT_EQ(item->FullCalcPointName(), QStringLiteral("Точка 7"));
}

TEST(TResultItem, FirstBlockingFactor)
{
    struct Case {
        double t[7];
        TParameterOFP expected;
        const char *what;
    };
    // The position in the row selects the factor: the first is T, the second L, the seventh Roi3.
    // Times of 0 or below are skipped, and a later factor wins only when it is earlier by more
    // than the tolerance.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0}, prmOFP_None, "nothing blocks"},
        {{120, 120, 0, 0, 0, 0, 0}, prmOFP_T, "equal times: the earlier factor"},
        {{0, 30, 0, 0, 0, 0, 0}, prmOFP_L, "zero means never"},
        {{-1, 50, 40, 0, 0, 0, 35}, prmOFP_Roi3, "the least positive time"},
        {{100, 100 + 1E-11, 0, 0, 0, 0, 0}, prmOFP_T, "equal within the tolerance"},
    };
    for (const Case &c : cases) {
        TResultItem item(nullptr, QStringLiteral("1"));
        item.SetMinParamOFP(c.t[0], c.t[1], c.t[2], c.t[3], c.t[4], c.t[5], c.t[6]);
        EXPECT_EQ(item.MinParamOFP(), c.expected) << c.what;
    }
}

TEST(TResultItem, AssignKeepsUserSettingsAndTakesModelResults)
{
    TResultItem user(nullptr, QStringLiteral("1"), 100, false);
    user.Checked = true;
    user.ExitProbability = 0.05;
    user.NeevacCountByUser = 3;
    user.StartEvacTime = 30;
    user.StartEvacTimeCalcType = 5;
    user.SetCustomBlockTime(true);
    user.SetMinParamOFP(prmOFP_L);
    user.EvacTime = 77; // not custom: stays behind

    TResultItem fresh(nullptr, QStringLiteral("1"), 400, true);
    fresh.EvacTime = 10;
    // A recalculated point takes over what the user set on its predecessor. The block time of 100
    // replaces the fresh 400 because it was marked custom, and its blocking factor comes along
    // with it.
    fresh.AssignChangeable(user);
    EXPECT_TRUE(fresh.Checked) << "the fire room changed: its own flag wins";
    EXPECT_DOUBLE_EQ(fresh.ExitProbability, 0.05);
    EXPECT_EQ(fresh.NeevacCountByUser, 3);
    EXPECT_EQ(fresh.StartEvacTimeCalcType, 5);
    EXPECT_DOUBLE_EQ(fresh.BlockTime, 100);
    EXPECT_EQ(fresh.MinParamOFP(), prmOFP_L);
    EXPECT_DOUBLE_EQ(fresh.EvacTime, 10);

    TResultItem flow(nullptr, QStringLiteral("1"));
    flow.EvacTime = 55;
    flow.StartEvacTime = 12;
    flow.VrSk = 2;
    flow.PersonCount = 40;
    flow.NeevacCount = 4;
    // Evacuation results overwrite the times and counts, except for a start time typed by the user
    // (type 5). Once the type is 0, the same call takes the flow's 12.
    fresh.AssignYv(flow);
    EXPECT_DOUBLE_EQ(fresh.EvacTime, 55);
    EXPECT_DOUBLE_EQ(fresh.StartEvacTime, 30) << "a typed start time survives";
    EXPECT_EQ(fresh.PersonCount, 40);
    fresh.StartEvacTimeCalcType = 0;
    fresh.AssignYv(flow);
    EXPECT_DOUBLE_EQ(fresh.StartEvacTime, 12);

    TResultItem zone(nullptr, QStringLiteral("1"), 222, false);
    zone.SetMinParamOFP(prmOFP_q);
    // Fire results win even over a custom block time and clear its mark, so the order of the
    // Assign calls matters: user settings applied before this one would lose the block time.
    fresh.AssignXq(zone);
    EXPECT_DOUBLE_EQ(fresh.BlockTime, 222);
    EXPECT_FALSE(fresh.IsOchag);
    EXPECT_FALSE(fresh.CustomBlockTime());
    EXPECT_EQ(fresh.MinParamOFP(), prmOFP_q);
}

TEST(StartEvacTimeByCalcType, TableAndUnknownType)
{
    const struct {
        std::int8_t type;
        // Types −1, 0 and 5 return the time passed in; 1 to 4 have fixed values and ignore it.
        // Anything outside −1 to 5 throws, so a new type needs its own case.
        double expected;
    } cases[] = {{-1, 3.3}, {0, 3.3}, {1, 0.5}, {2, 2.0}, {3, 0.5}, {4, 0}, {5, 3.3}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(StartEvacTimeByCalcType(c.type, 3.3), c.expected) << int(c.type);
    for (std::int8_t bad : {std::int8_t(-2), std::int8_t(6)}) {
        try {
            StartEvacTimeByCalcType(bad, 1);
            ADD_FAILURE() << int(bad);
        } catch (const EQvAssertion &e) {
            EXPECT_EQ(e.text(), QStringLiteral("Unknown StartEvacTimeCalcType"));
        }
    }
}

TEST(ParameterOFPToStr, WordingsAndUnknownValue)
{
    // The flag selects the wording: with true an undefined factor gives an empty string, with
    // false a visible placeholder, which also serves values outside the enumeration.
    EXPECT_EQ(ParameterOFPToStr(prmOFP_None, true), QString());
    EXPECT_EQ(ParameterOFPToStr(prmOFP_None, false), QStringLiteral("<Не определен>"));
    EXPECT_EQ(ParameterOFPToStr(prmOFP_T, false), QStringLiteral("T - Температура, K"));
    // The escaped letter in HCl is the Cyrillic one that looks like a Latin C, so text typed in
    // Latin letters would not compare equal.
    EXPECT_EQ(ParameterOFPToStr(prmOFP_Roi3, true),
              QStringLiteral("концентрация токсичных продуктов горения и термического разложения H\u0421l"));
    EXPECT_EQ(ParameterOFPToStr(static_cast<TParameterOFP>(42), false), QStringLiteral("<Не определен>"));
}

TEST(TResultItemList, NamesAreUniqueWithoutRegardToCase)
{
    TResultItemList list;
    TResultItem *first = list.Add(Point(QStringLiteral("Точка"), 0, 0, 0));
    ASSERT_NE(first, nullptr);
    // A duplicate is reported by a null result and an error line, without an exception. The list
    // takes the point by unique_ptr, so the caller must check the result before using it.
    EXPECT_EQ(list.Add(Point(QStringLiteral("точка"), 0, 0, 0)), nullptr);
    EXPECT_EQ(list.Count(), 1);
    ASSERT_EQ(list.ErrorLines().size(), 1);
    EXPECT_TRUE(
        list.ErrorLines().first().startsWith(QStringLiteral("Дублирование расчетных точек по имени")));
    EXPECT_EQ(list.FindByName(QStringLiteral("ТОЧКА")), first);
    EXPECT_EQ(list.FindByName(QString()), nullptr);
    EXPECT_EQ(list.FindByName(QStringLiteral("другая")), nullptr);

    // Removing a point frees its name for a new one.
    list.Delete(0);
    EXPECT_EQ(list.FindByName(QStringLiteral("Точка")), nullptr);
    EXPECT_NE(list.Add(Point(QStringLiteral("точка"), 0, 0, 0)), nullptr);
    // Extract takes the point out of the list and hands it over alive, unlike Delete.
    auto extracted = list.Extract(0);
    EXPECT_EQ(extracted->CalcPointName(), QStringLiteral("точка"));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_THROW(list.Items(0), EQvAssertion);
}

TEST(TResultItemList, SortsNumbersAsNumbers)
{
    TResultItemList list;
    for (const char *name : {"10", "c", "9", "B", "a2"})
        list.Add(Point(QString::fromUtf8(name), 0, 0, 0));
    list.SortByCalcPointName();
    QStringList names;
    for (const auto &item : list)
        names << item->CalcPointName();
    // Plain text order would put "10" before "9" and "B" before "a2". Numbers compare by value and
    // come before words, and words ignore case.
    EXPECT_EQ(names, (QStringList{"9", "10", "a2", "B", "c"}));
    EXPECT_THROW(TResultItemList::TCalcPointByNameComparer::Compare(nullptr, list[0]), EQvAssertion);
}

TEST(TResultItemList, EmptyListGivesNeutralAnswers)
{
    TResultItemList list;
    EXPECT_EQ(list.FindMinIndex(), -1);
    EXPECT_EQ(list.FindMinItem(), nullptr);
    // The neutral value for a minimum of probabilities is 1, and a condition over no points holds.
    // Callers that need real points must check for an empty list themselves.
    EXPECT_DOUBLE_EQ(list.FindMinPep(), 1);
    EXPECT_TRUE(list.IsCondition());
    EXPECT_FALSE(list.ContainsChecked());
    EXPECT_FALSE(list.ContainsOchag());
    EXPECT_EQ(list.SumNeevacCountByUser(), 0);
}

TEST(TResultItemList, MostCriticalPointAndAggregates)
{
    TResultItemList list;
    // The time left is 0.8 × block − start − evac: 240 − 100 = 140 here, and 200 − 160 = 40 for
    // the next two, where the first of equals is chosen. The fourth point has 230 left, so its
    // crowding makes IsCondition false without making it the minimum.
    list.Add(Point(QStringLiteral("1"), 0, 100, 300));                   // left 140
    TResultItem *b = list.Add(Point(QStringLiteral("2"), 60, 100, 250)); // left 40
    list.Add(Point(QStringLiteral("3"), 60, 100, 250));                  // left 40, later: not chosen
    list.Add(Point(QStringLiteral("4"), 0, 10, 300, 7));                 // crowd fails
    // FindMinPep reads these stored values, which are set by hand here independently of the times.
    b->Pep = 0.4;
    list[0]->Pep = 0.9;
    list[2]->Pep = 0.7;
    list[3]->Pep = 0.5;
    b->NeevacCountByUser = 2;
    list[2]->NeevacCountByUser = 5;
    list[3]->Checked = true;
    EXPECT_EQ(list.FindMinIndex(), 1);
    EXPECT_EQ(list.FindMinItem(), b);
    EXPECT_DOUBLE_EQ(list.FindMinPep(), 0.4);
    EXPECT_FALSE(list.IsCondition());
    EXPECT_TRUE(list.ContainsChecked());
    EXPECT_FALSE(list.ContainsOchag());
    EXPECT_EQ(list.SumNeevacCountByUser(), 7);

    // The cached answer follows value changes only after Changed; removals drop it at once.
    b->BlockTime = 1000;
    EXPECT_EQ(list.FindMinIndex(), 1);
    list.Changed();
    EXPECT_EQ(list.FindMinIndex(), 2);
    list.Delete(2);
    // The indexes shift after a removal, so the same index now removes point "4". Points "1" with
    // 140 and "2" with 640 remain, hence index 0.
    list.Delete(2);
    EXPECT_EQ(list.FindMinIndex(), 0);
    list.Clear();
    EXPECT_EQ(list.FindMinItem(), nullptr);
}
