// Calculation points the industrial method must tell apart by what was calculated for them: a
// point without an evacuation path whose start of evacuation alone would make it the worst, a
// point whose people start right at it (tр = 0), and the point table's two time columns, each
// showing its own time or "не рассчитано".
#include "base/FloatUtils.h"
#include "risk/CalcPromRisks.h"
#include "risk/uGeneralProject.h"

#include <gtest/gtest.h>

namespace {

// Times in seconds; AZone: the zone model gave the blocking time.
TResultItem *AddPromPoint(TResultItemList &AList, const char *AName, double AStart, double AEvac,
                          double ABlock, int APersons, bool AZone = true)
{
    auto item = std::make_unique<TResultItem>(nullptr, QString::fromUtf8(AName), ABlock, false);
    item->StartEvacTime = AStart;
    item->EvacTime = AEvac;
    item->PersonCount = APersons;
    item->SetNoZoneResult(!AZone);
    return AList.Add(std::move(item));
}

} // namespace

// A point nobody passes on the way out has no evacuation time: its start of evacuation of 2 min
// against 0,8 · 0,5 min would give it 0,2, below every judged point, if it were counted.
TEST(TPromZdanie, APointWithoutAnEvacuationPathNeverDecides)
{
    for (const bool alone : {false, true}) {
        SCOPED_TRACE(alone ? "the only point" : "beside a judged point");
        TPromZdanie z;
        TResultItemList points;
        z.CalcPointList = &points;
        z.FFreq = 0.05L;
        z.FRpr = 0.5L;
        if (!alone)
            AddPromPoint(points, "a", 60, 120, 300, 10); // X = 4 min ≥ 3: 0.999
        const TResultItem *noPath = AddPromPoint(points, "c", 120, 0, 30, 0);
        ASSERT_TRUE(noPath->IsBlockTimeCalculated());
        ASSERT_FALSE(noPath->IsEvacTimeCalculated());
        z.Calc();
        if (alone) {
            // Nothing judged: no probability of escape on the routes is claimed below 1.
            EXPECT_EQ(z.FPep, 1);
            EXPECT_EQ(z.FTbl, 0);
            EXPECT_EQ(z.FTne, 0);
            EXPECT_EQ(z.FPrisk, 0);
        } else {
            EXPECT_NEAR(static_cast<double>(z.FPep), 0.999, 1E-15);
            EXPECT_NEAR(static_cast<double>(z.FTbl), 5, 1E-15);
            EXPECT_NEAR(static_cast<double>(z.FTne), 1, 1E-15);
            EXPECT_NEAR(static_cast<double>(z.FTr), 2, 1E-15);
        }
    }
}

// People who start at the point pass it at once: tр = 0 is a calculated time, and the point is
// judged. Its start of 1 min against 0,8 · 0,5 min gives 0,4, the worst of the building.
TEST(TPromZdanie, APointWithPeopleAndNoWayToGoIsJudged)
{
    TPromZdanie z;
    TResultItemList points;
    z.CalcPointList = &points;
    z.FFreq = 0.05L;
    AddPromPoint(points, "a", 60, 120, 300, 10);
    const TResultItem *atOnce = AddPromPoint(points, "b", 60, 0, 30, 4);
    EXPECT_TRUE(atOnce->IsEvacTimeCalculated());
    EXPECT_TRUE(atOnce->IsTimesCalculated());
    EXPECT_EQ(atOnce->IsConditionStr().toStdString(), "Не выполняется"); // 1 min > 0,4 min
    z.Calc();
    EXPECT_NEAR(static_cast<double>(z.FPep), 0.4, 1E-15);
    EXPECT_NEAR(static_cast<double>(z.FTbl), 0.5, 1E-15);
    EXPECT_EQ(z.FTr, 0);

    // Without people the same point has no time of its own and is not judged.
    TResultItemList empty;
    const TResultItem *nobody = AddPromPoint(empty, "b", 60, 0, 30, 0);
    EXPECT_EQ(nobody->IsConditionStr().toStdString(), "не рассчитано");
}

// Each time column of the point table follows its own time: a point the network does not reach
// has its blocking time and no evacuation time, a point the zone model did not reach the reverse.
TEST(TPromZdanieText, EachTimeColumnShowsItsOwnTimeOrThatItWasNotCalculated)
{
    TFormatSettingsScope scope(QLatin1Char(','));
    TPromZdanie z;
    TResultItemList points;
    z.CalcPointList = &points;
    z.SetIsHall(false);
    AddPromPoint(points, "Только блокирование", 30, 0, 300, 0)->Pep = 0.5;
    AddPromPoint(points, "Только эвакуация", 30, 150, 0, 6, false)->Pep = 0.5;
    const QString table = z.CalcPointTableRtf();
    EXPECT_TRUE(
        table.contains(QStringLiteral("Только блокирование\\cell не рассчитано\\cell 5\\cell 0,5\\cell "
                                      "не рассчитано\\cell не рассчитано\\cell\\p}")))
        << table.toStdString();
    EXPECT_TRUE(
        table.contains(QStringLiteral("Только эвакуация\\cell 2,5\\cell не рассчитано\\cell 0,5\\cell "
                                      "не рассчитано\\cell не рассчитано\\cell\\p}")))
        << table.toStdString();
}
