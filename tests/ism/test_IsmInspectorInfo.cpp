#include "IsmTestPlan.h"
#include "base/FloatUtils.h"
#include "ism/IsmChart.h"

#include <gtest/gtest.h>

namespace {

// Crosses the line at x = 100 between points 1 and 2: at 2 s.
const std::vector<TIsmWalkStep> kQuickWalk = {{50}, {80, 0.6}, {110, 0.7}, {140, 0.9}, {190}};
// Crosses at 4 s.
const std::vector<TIsmWalkStep> kSlowWalk = {{50}, {65}, {80}, {95, 0.5}, {110}, {190}};
// Stays left of the line.
const std::vector<TIsmWalkStep> kNoCrossing = {{20}, {40}, {60}, {90}};

TIsmInspectorInfoItem MakeItem(int AGroup, int ACount, double AT, double ACrowding, double AStart, double APe,
                               double APep, int AUnevac)
{
    TIsmInspectorInfoItem item;
    item.MMGroup = AGroup;
    item.PersonCount = ACount;
    item.t = AT;
    item.MaxCrowding = ACrowding;
    item.StartEvacTime = AStart;
    item.Pe = APe;
    item.Pep = APep;
    item.UnevacCount = AUnevac;
    return item;
}

void ExpectItem(const TIsmInspectorInfoItem &AItem, int ACount, int AUnevac, double AT, double ACrowding,
                double AStart, double APe, double APep)
{
    EXPECT_EQ(AItem.PersonCount, ACount);
    EXPECT_EQ(AItem.UnevacCount, AUnevac);
    EXPECT_DOUBLE_EQ(AItem.t, AT);
    EXPECT_DOUBLE_EQ(AItem.MaxCrowding, ACrowding);
    EXPECT_DOUBLE_EQ(AItem.StartEvacTime, AStart);
    EXPECT_NEAR(AItem.Pe, APe, 1E-12);
    EXPECT_NEAR(AItem.Pep, APep, 1E-12);
}

} // namespace

TEST(IsmEvacProbability, TableOverRequiredTimeDelayCrossingAndCrowding)
{
    struct TCase {
        double N, d, t, c;
        double Pep, Pe;
        const char *What;
    };
    const TCase cases[] = {
        {100, 30, 100, 0, 0.999, 0.999, "N = t with a delay: at least t"},
        {100.00005, 30, 100, 0, 0.999, 0.999, "N a hair above t"},
        {99.99995, 30, 100, 0, 0.999, 0.999, "N a hair below t counts as equal"},
        {100, 0, 100, 0, 0.001, 0.999, "no delay, N = t: not greater for the first"},
        {120, 0, 100, 0, 0.999, 0.999, "no delay, N > t"},
        {120, 0, 100, 400, 0.999, 0, "no delay, N > t, crowding over the limit"},
        {80, 0, 100, 0, 0.001, 0, "no delay, N < t"},
        {120, -1, 100, 0, 0.999, 0.999, "an unset (negative) delay counts as none"},
        {85, 30, 100, 0, 0.5, 0.4995, "N between t - d and t: the share of the delay"},
        {85, 30, 100, 360, 0.5, 0.4995, "crowding of exactly 360 s is within the limit"},
        {85, 30, 100, 360.00005, 0.5, 0.4995, "crowding a hair above 360 s is within the limit"},
        {85, 30, 100, 360.01, 0.5, 0, "crowding of 360.01 s is over the limit"},
        {70.00005, 30, 100, 0, 0.001, 0, "N = t - d within the tolerance: not greater"},
        {60, 30, 100, 0, 0.001, 0, "N below t - d"},
        {130, 30, 100, 360.00005, 0.999, 0.999, "N above t, crowding a hair above 360 s"},
        {130, 30, 100, 360.01, 0.999, 0, "N above t, crowding over the limit"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_NEAR(EvacProbability(c.N, c.d, c.t), c.Pep, 1E-9);
        EXPECT_NEAR(EvacProbabilityWithCongestion(c.N, c.d, c.t, c.c), c.Pe, 1E-9);
    }
}

TEST(IsmInspectorInfo, ItemKeysAndClear)
{
    TIsmInspectorInfoItem item = MakeItem(2, 3, 10, 4, 5, 0.5, 0.6, 1);
    item.SquareProj = 0.125;
    item.PersonIndex = 7;
    EXPECT_EQ(TIsmInspectorInfo::ItemKey(item), QStringLiteral("7_2_0.125"));
    {
        // The key does not follow the decimal separator of the moment.
        const TFormatSettingsScope comma(QLatin1Char(','));
        EXPECT_EQ(TIsmInspectorInfo::ItemKey(item), QStringLiteral("7_2_0.125"));
    }

    item.Clear(true);
    EXPECT_EQ(TIsmInspectorInfo::ItemKey(item), QStringLiteral("-1_-1_0.000"));
    ExpectItem(item, 3, 1, 10, 4, 5, 0.5, 0.6);
    EXPECT_FALSE(item.IsEmpty());

    item.Clear(false);
    ExpectItem(item, 0, 0, 0, -1, -1, 0, 0);
    EXPECT_TRUE(item.IsEmpty());
}

TEST(IsmInspectorInfo, AddInfoMergesItemsOfOneKeyAndKeepsTheWorstCase)
{
    // Without a required time the items come worked out: their probabilities and late counts are
    // merged as they are.
    TIsmInspectorInfo done(nullptr, 0);
    done.AddInfo(MakeItem(2, 0, 10, 5, 3, 0.5, 0.6, 1)); // a count of 0 is one person
    done.AddInfo(MakeItem(2, 2, 8, 7, 2, 0.7, 0.4, 2));
    done.AddInfo(MakeItem(3, 4, 30, 1, 9, 0.9, 0.9, 0));
    ASSERT_EQ(done.Items().size(), 2);
    ExpectItem(done.Items().value(QStringLiteral("-1_2_0.000")), 3, 3, 10, 7, 2, 0.5, 0.4);
    ExpectItem(done.Total(), 7, 3, 30, 7, 2, 0.5, 0.4);

    // A negative start delay is unset only when it is the stored one.
    TIsmInspectorInfo start(nullptr, 0);
    start.AddInfo(MakeItem(1, 1, 1, 0, -1, 0, 0, 0));
    start.AddInfo(MakeItem(1, 1, 1, 0, 4, 0, 0, 0));
    EXPECT_EQ(start.Total().StartEvacTime, 4);
    start.AddInfo(MakeItem(1, 1, 1, 0, -1, 0, 0, 0));
    EXPECT_EQ(start.Total().StartEvacTime, -1);

    // With a required time of 100 s the probabilities come from the item's own times, and a
    // crossing after it makes the item's persons late.
    TIsmInspectorInfo need(nullptr, 100);
    need.AddInfo(MakeItem(2, 2, 85, 0, 30, 0.1, 0.1, 0));  // well in time: 0.999
    need.AddInfo(MakeItem(2, 1, 115, 0, 30, 0.1, 0.1, 0)); // (100 - 115 + 30) / 30 = 0.5
    need.AddInfo(MakeItem(2, 1, 90, 400, 30, 0, 0, 0));    // crowded: 0 with the limit
    ExpectItem(need.Total(), 4, 1, 115, 400, 30, 0, 0.5);
}

TEST(IsmInspectorInfo, ACrossingExactlyAtTheRequiredTimeIsInTime)
{
    // Required time 100 s, start delay 30 s. Late means crossing after the required time; a
    // crossing at 100 s itself is in time with both probabilities 0.999.
    const struct {
        double t;
        int unevac;
        double pe, pep;
    } cases[] = {
        {100, 0, 0.999, 0.999},
        {99.5, 0, 0.999, 0.999},
        {100.5, 1, 0.999 * 29.5 / 30, 29.5 / 30},
    };
    for (const auto &c : cases) {
        TIsmInspectorInfo need(nullptr, 100);
        need.AddInfo(MakeItem(0, 1, c.t, 0, 30, 0, 0, 0));
        SCOPED_TRACE(c.t);
        ExpectItem(need.Total(), 1, c.unevac, c.t, 0, 30, c.pe, c.pep);
    }
}

TEST(IsmInspectorInfo, PersonsAreAddedWhereTheirPathCrossesTheLine)
{
    TIsmTestPlan f;
    TXqPerson *quick = f.AddWalker(20, kQuickWalk);
    TXqPerson *slow = f.AddWalker(40, kSlowWalk);
    TXqPerson *away = f.AddWalker(60, kNoCrossing);
    TXqPerson *walking = f.AddWalker(80, kQuickWalk, psMoving); // crossed, never finished
    quick->SetMMGroup(2);
    slow->SetMMGroup(2);
    walking->SetMMGroup(3);
    walking->SetSquareProj(0.2);
    quick->SetModelDelay(30);
    slow->SetModelDelay(20);
    walking->SetModelDelay(25);

    TIsmInspectorInfo total(f.Inspector, 3);
    EXPECT_TRUE(total.AddInfoTotal(quick));
    EXPECT_TRUE(total.AddInfoTotal(slow));
    EXPECT_FALSE(total.AddInfoTotal(away));
    EXPECT_TRUE(total.AddInfoTotal(walking));
    ASSERT_EQ(total.Items().size(), 1);
    // Crowding: the steps up to the crossing with a density of 0.5 or more (quick: 0.6, 0.7).
    // The slow person crosses at 4 s, after the required 3 s: late, with (3 - 4 + 20) / 20.
    ExpectItem(total.Total(), 3, 1, 4, 2, 20, 0.999 * 0.95, 0.95);

    TIsmInspectorInfo bySquare(f.Inspector, 0);
    for (TXqPerson *p : {quick, slow, away, walking})
        bySquare.AddInfoByMMGroupSquare(p);
    EXPECT_EQ(bySquare.Items().keys(), QStringList({"-1_2_0.125", "-1_3_0.200"}));
    EXPECT_EQ(bySquare.Items().value("-1_2_0.125").PersonCount, 2);
    // No required time: fresh persons carry no probability and nobody is late.
    ExpectItem(bySquare.Total(), 3, 0, 4, 2, 20, 0, 0);

    TIsmInspectorInfo byPerson(f.Inspector, 0);
    EXPECT_TRUE(byPerson.AddInfoByPerson(slow));
    EXPECT_FALSE(byPerson.AddInfoByPerson(away));
    EXPECT_EQ(byPerson.Items().keys(), QStringList({"1_2_0.125"}));
    ExpectItem(byPerson.Total(), 1, 0, 4, 1, 20, 0, 0);
}

TEST(IsmInspectorInfo, NobodyCrossingLeavesAnEmptyTotal)
{
    TIsmTestPlan f;
    TXqPerson *away = f.AddWalker(60, kNoCrossing);
    TXqPerson *quick = f.AddWalker(20, kQuickWalk);

    TIsmInspectorInfo info(f.Inspector, 100);
    EXPECT_FALSE(info.AddInfoTotal(away));
    EXPECT_TRUE(info.IsEmpty());
    ExpectItem(info.Total(), 0, 0, 0, -1, -1, 0, 0);

    // A line on another floor is not crossed by a path of floor 0.
    TXqInspector other(1);
    other.Bounds = f.Inspector->Bounds;
    EXPECT_FALSE(TIsmInspectorInfo(&other, 0).AddInfoTotal(quick));
    // An accumulator without a line is crossed by nobody.
    EXPECT_FALSE(TIsmInspectorInfo(nullptr, 0).AddInfoTotal(quick));
}

TEST(IsmInspectorInfo, ADoorServesAsTheLine)
{
    TIsmTestPlan f;
    TXqPerson *quick = f.AddWalker(20, kQuickWalk);
    TGraphicDoor *door =
        f.AddDoor(QPolygon{QPoint(125, 0), QPoint(125, 200), QPoint(135, 200), QPoint(135, 0)});
    TIsmInspectorInfo info(door, 0);
    EXPECT_TRUE(info.AddInfoTotal(quick));
    EXPECT_EQ(info.Total().t, 3) << "the door's first edge lies between points 2 and 3";
}
