// The start of evacuation the public-building risk takes is the one its critical point has for
// the class chosen now: a class of the industrial method chosen before, whose points start after
// 30 s, leaves nothing behind in the risk or in its derivation.
#include "GeneralProjectFixture.h"

#include "base/RtfColumnFit.h"
#include "risk/CalcPromRisks.h"
#include "risk/RisksCommon.h"
#include "risk/uZdanie.h"

namespace {

class TRiskStartEvacTest : public TAssessTest {
protected:
    TRiskStartEvacTest()
    {
        AddModels(1);
        Gp().SyncData(true);
        TGraphicXQ &plan = *Project->GetModel(1)->Ovindra();
        plan.Rooms.GetItem(0)->SetFire(true);
        plan.SetFireRoom(plan.Rooms.GetItem(0));
        S().FireSiteSquare = 128;
        // The fire room's point: 0,156 min to get out, blocked after 0,672 min.
        auto item = std::make_unique<TResultItem>(RiskRoom(0), QStringLiteral("1"), 0.672 * 60, true);
        item->EvacTime = 0.156 * 60;
        item->Checked = true;
        Point = S().CalcPointList().Add(std::move(item));
        TZdanie &z = S().Zdanie();
        z.FClass = bcF3;
        z.FTr = 0.156;
        z.FTbl = 0.672;
        z.FTsk = 0;
        z.FTf = 12;
        z.FQp = 0.04;
    }
    TRoomR *RiskRoom(int AIndex)
    {
        return dynamic_cast<TRoomR *>(BasePlan().Rooms.GetItem(AIndex)->RoomExt());
    }
    TScenario &S() { return *Scen(0); }

    TResultItem *Point = nullptr;
};

} // namespace

// Whatever class came before, Ф3 takes the fire room's 5 + 0,01 · 128 = 6,28 s (0,105 min) of the
// point, also where the page last showed the industrial 0,5 min, and with it P э = 0,999.
TEST_F(TRiskStartEvacTest, TheRiskTakesTheStartOfItsPointForTheClassChosenNow)
{
    for (const TBuildingClass before : {bcF5_1, bcF5_2, bcF2, bcF3}) {
        SCOPED_TRACE(int(before));
        Gp().SetZdanieClass(before);
        S().Zdanie().FClass = before;
        S().CalcStartEvacTime();
        // The risk page copied the point's start of the class before.
        S().Zdanie().FTne = Point->StartEvacTimeMin();
        Gp().SetZdanieClass(bcF3);
        S().Zdanie().FClass = bcF3;
        Gp().CalcRiskSocial();
        const TZdanie &z = S().Zdanie();
        EXPECT_DOUBLE_EQ(z.FTne, 0.105);
        EXPECT_DOUBLE_EQ(Point->StartEvacTimeMin(), 0.105);
        EXPECT_TRUE(z.IsOchag);
        EXPECT_DOUBLE_EQ(z.FRe, 0.999);
        EXPECT_DOUBLE_EQ(z.FRe, Point->ProbabilityOfEvacuation()) << "the page's P э of the point";
        const QString &rtf = z.RtfReport();
        EXPECT_TRUE(rtf.contains(QStringLiteral("5 + 0,01 · 128 = 6,28 с = 0,105 мин.")))
            << RtfPlainText(rtf).toStdString();
        EXPECT_FALSE(rtf.contains(QStringLiteral("0,5 мин"))) << RtfPlainText(rtf).toStdString();
        EXPECT_TRUE(rtf.contains(QStringLiteral("0,999, \\par"))) << RtfPlainText(rtf).toStdString();
    }
}

// The point whose margin is least is found again for the start times of the class chosen now. A
// second point (1,9 min to the blocking, 0,1 min to get out) has the larger margin while every
// point starts after 0,5 min as in Ф5.1 (1,3 against the fire room's 0,016 min), the smaller once
// the fire room's starts after 0,105 min and the others after the scenario's 1,5 min as in Ф3 (0,3
// against 0,411 min): the risk takes that point's start, 1,5 min, not the fire room's.
TEST_F(TRiskStartEvacTest, TheRiskTakesThePointOfLeastMarginForTheClassChosenNow)
{
    auto item = std::make_unique<TResultItem>(RiskRoom(1), QStringLiteral("2"), 1.9 * 60, false);
    item->EvacTime = 0.1 * 60;
    TResultItem *other = S().CalcPointList().Add(std::move(item));
    Gp().SetZdanieClass(bcF5_1);
    S().Zdanie().FClass = bcF5_1;
    S().CalcStartEvacTime();
    ASSERT_DOUBLE_EQ(other->StartEvacTimeMin(), 0.5);
    ASSERT_EQ(S().CalcPointList().FindMinItem(), Point) << "under Ф5.1 the fire room's point";

    Gp().SetZdanieClass(bcF3);
    S().Zdanie().FClass = bcF3;
    S().SetStartEvacTimeMin(1.5);
    Gp().CalcRiskSocial();
    EXPECT_DOUBLE_EQ(Point->StartEvacTimeMin(), 0.105);
    EXPECT_DOUBLE_EQ(other->StartEvacTimeMin(), 1.5);
    EXPECT_EQ(S().CalcPointList().FindMinItem(), other);
    const TZdanie &z = S().Zdanie();
    EXPECT_DOUBLE_EQ(z.FTne, 1.5);
    EXPECT_FALSE(z.IsOchag) << "the point of the least margin lies outside the fire room";
}

// A start time of the scenario shorter than the formula's is the one the point and the risk take;
// the derivation says so instead of a formula whose seconds lead elsewhere.
TEST_F(TRiskStartEvacTest, AShorterStartOfTheScenarioIsStatedNotDerived)
{
    Gp().SetZdanieClass(bcF3);
    S().SetStartEvacTimeMin(0.05);
    Gp().CalcRiskSocial();
    const TZdanie &z = S().Zdanie();
    EXPECT_DOUBLE_EQ(z.FTne, 0.05);
    const QString &rtf = z.RtfReport();
    EXPECT_TRUE(rtf.contains(QStringLiteral("площадью 128 кв.м, принято равным 0,05 мин.")))
        << RtfPlainText(rtf).toStdString();
    EXPECT_FALSE(rtf.contains(QStringLiteral("5 + 0,01 · F"))) << RtfPlainText(rtf).toStdString();
}
