// Building the zone model and reading it back: rooms, calculation points, openings, the
// critical values and times, names and their order.
#include "ZoneTestModel.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

// Builds small zone models by hand and reads back what they store, without running a calculation.
// AddRoom gives each room a record of its own at the head of FDataList and empty places for
// calculation points, which AddCalcPoint later fills with copies of that record. Openings sit in a
// matrix addressed by a pair of rooms. Critical limits are read from the model's parameters and
// critical times from a record, both by the same parameter codes. Misuse, such as a position
// outside the list, must throw EQvAssertion.
TEST(TZoneMath, AddRoomCopiesArgumentsAndGrowsTheOpeningMatrixKeepingLists)
{
    TZoneMath m;
    EXPECT_EQ(m.ochag_room, 0);
    EXPECT_EQ(m.PointsPerSecond, 2);
    ASSERT_TRUE(m.FModelParamsEx);
    EXPECT_EQ(m.FModelParamsEx->WidthOfStripOfCombustibleLoad_b, 0);

    TRoom *a = m.AddRoom(20, 18, 3, 50, 100, 1.7, QStringLiteral("Зал"), 2, true, true, 0, 77);
    EXPECT_EQ(a->FId, 77u);
    EXPECT_TRUE(a->AutoPAvl);
    // The room was made for no calculation points, so the list holds just its own record.
    ASSERT_EQ(a->FDataList.size(), 1u);
    const TRoomData &d = *a->FDataList[0];
    EXPECT_EQ(d.FS, 20);
    EXPECT_EQ(d.Fp, 18);
    EXPECT_EQ(d.Height, 3);
    EXPECT_EQ(d.Lux, 50);
    EXPECT_EQ(d.Gd, 100);
    EXPECT_EQ(d.hr, 1.7);
    EXPECT_EQ(d.name, QStringLiteral("Зал"));
    EXPECT_EQ(d.floor, 2);
    EXPECT_TRUE(d.IsOchag);
    EXPECT_FALSE(d.IsCalcPoint);
    EXPECT_EQ(d.FId, 77u);
    EXPECT_EQ(m.RoomDataCount(), 1);

    ASSERT_TRUE(m.AddProem(0, 0, 2, 0.9, 0, 0, 0, 50, 2, 5));
    // An opening that is 50 percent open gets half of the 0.64 which the fully open one below
    // receives.
    EXPECT_DOUBLE_EQ(m.Proems.Cell(0, 0)[0].Mu, 0.32);

    m.AddRoom(10, 14, 3, 50, 0, 1.7, QStringLiteral("Коридор"), 2, false, false, 2, 78);
    // The second room turns the matrix from 1 x 1 into 2 x 2. The opening stored before must
    // survive, and the new cells start empty.
    ASSERT_EQ(m.Proems.size(), 2u);
    EXPECT_EQ(m.Proems.Cell(0, 0).size(), 1u); // kept
    EXPECT_TRUE(m.Proems.Cell(1, 1).empty());
    EXPECT_TRUE(m.Proems.Cell(0, 1).empty());
    // One for the first room, plus one and two points for the second: 1 + 3 = 4, although neither
    // point has been added yet.
    EXPECT_EQ(m.RoomDataCount(), 4);

    // Writes to the matrix directly. Here the open percentage comes before the height and width,
    // unlike in AddProem.
    AddProemToArray(0, 1, 100, 2.1, 1.2, 0.3, 400, 60, 2, 9, m.Proems);
    const TProem &p = m.Proems.Cell(0, 1)[0];
    EXPECT_EQ(p.FId, 9u);
    EXPECT_EQ(p.Height, 2.1);
    EXPECT_EQ(p.Width, 1.2);
    EXPECT_EQ(p.Bottom, 0.3);
    EXPECT_EQ(p.Tv, 400);
    EXPECT_EQ(p.Tz, 60);
    EXPECT_EQ(p.OpenPercent, 100);
    EXPECT_DOUBLE_EQ(p.Mu, 0.64);
    EXPECT_EQ(p.Gm_in, 0);
    EXPECT_EQ(p.T2_in, 0);
}

// Every room counts its own entry and one per calculation point it was made for, added or not.
TEST(TZoneMath, RoomDataCountCountsEachRoomOnceAndEachOfItsPoints)
{
    const struct {
        std::vector<int> PointsPerRoom;
        int Count;
    } cases[] = {{{}, 0}, {{0}, 1}, {{0, 0, 0}, 3}, {{2}, 3}, {{0, 3, 1}, 7}};
    // For {0, 3, 1} the rooms contribute 1, 4 and 2, which makes 7.
    for (const auto &c : cases) {
        TZoneMath m;
        for (size_t i = 0; i < c.PointsPerRoom.size(); ++i)
            m.AddRoom(10, 14, 3, 50, 0, 1.7, QStringLiteral("П"), 0, false, i == 0, c.PointsPerRoom[i],
                      uint32_t(i + 1));
        EXPECT_EQ(m.RoomDataCount(), c.Count) << c.PointsPerRoom.size() << " rooms";
        EXPECT_FALSE(m.IsBroken());
    }
}

TEST(TRoom, AddCalcPointCopiesTheRoomAndRefusesPositionsOutsideTheList)
{
    TZoneMath m;
    TRoom *r = m.AddRoom(20, 18, 3, 50, 100, 1.7, QStringLiteral("Зал"), 1, false, true, 2, 7);
    TRoomData *cp = r->AddCalcPoint(1, 1.5, QStringLiteral("Т2"), 4);
    // Position 1 lands at index 2, because index 0 is taken by the room's own record.
    ASSERT_EQ(r->FDataList[2].get(), cp);
    // A place whose point has not been added is null, so code that walks the list must allow for
    // it.
    EXPECT_EQ(r->FDataList[1], nullptr);
    EXPECT_EQ(cp->FS, 20);
    EXPECT_EQ(cp->Fp, 18);
    EXPECT_EQ(cp->Height, 3);
    EXPECT_EQ(cp->Lux, 50);
    EXPECT_EQ(cp->Gd, 100);
    EXPECT_EQ(cp->name, QStringLiteral("Зал"));
    EXPECT_EQ(cp->floor, 1);
    EXPECT_TRUE(cp->IsOchag);
    EXPECT_EQ(cp->FId, 7u);
    EXPECT_TRUE(cp->IsCalcPoint);
    EXPECT_EQ(cp->hr, 1.5);
    EXPECT_EQ(cp->CalcPointName, QStringLiteral("Т2"));
    EXPECT_EQ(cp->Dist2Evak, 4);
    EXPECT_TRUE(cp->IsOtherOchag());

    // With two places the valid positions are 0 and 1; 2 is the first one past the end.
    for (int bad : {-1, 2, 100})
        EXPECT_THROW(r->AddCalcPoint(bad, 1, QStringLiteral("x"), 0), EQvAssertion) << bad;
    EXPECT_EQ(r->FDataList[1], nullptr); // nothing written
    // A room made without AddRoom has no record to copy from, so even position 0 is refused
    // although the count allows it.
    TRoom empty;
    empty.FCalcPointCount = 1;
    EXPECT_THROW(empty.AddCalcPoint(0, 1, QStringLiteral("x"), 0), EQvAssertion);
}

TEST(TZoneMath, CriticalValuesAndTimesAreReadByParameterAndLayerQuantitiesAreRefused)
{
    TZoneMath m;
    m.ModelParams = TypicalModelParams();
    // TypicalModelParams leaves this limit unset, so the test supplies it.
    m.ModelParams.L_pred = 20;
    const struct {
        TXQParameter p;
        double pred;
    } table[] = {{prOFP_T, 343},        {prOFP_L, 20},      {prOFP_RoO2, 0.226}, {prOFP_q, 1400},
                 {prOFP_Roi1, 1.16e-3}, {prOFP_Roi2, 0.11}, {prOFP_Roi3, 23e-6}};
    // Each time is a different number, so two fields swapped in the lookup would show.
    TRoomData d;
    d.t_OFP_T = 1;
    d.t_OFP_L = 2;
    d.t_OFP_RoO2 = 3;
    d.t_OFP_q = 4;
    d.t_OFP_Roi[0] = 5;
    d.t_OFP_Roi[1] = 6;
    d.t_OFP_Roi[2] = 7;
    const double times[] = {1, 2, 3, 4, 5, 6, 7};
    for (size_t k = 0; k < std::size(table); ++k) {
        EXPECT_TRUE(IsOfpParameter(table[k].p));
        EXPECT_EQ(m.GetPredOFP(table[k].p), table[k].pred) << k;
        EXPECT_EQ(d.Get_T_OFP(table[k].p), times[k]) << k;
    }
    for (TXQParameter p : {prFp, prGk, prRo2, prT2, prYk, prGm, prGd}) {
        EXPECT_FALSE(IsOfpParameter(p));
        EXPECT_THROW(m.GetPredOFP(p), EQvAssertion);
        EXPECT_THROW(d.Get_T_OFP(p), EQvAssertion);
    }
    EXPECT_EQ(d.GetMinOFP_T(), 1);
    d.t_OFP_T = 9;
    d.t_OFP_Roi[1] = 0.5;
    // With t_OFP_T raised to 9 the former minimum is gone, and the smallest time left is the 0.5
    // just stored.
    EXPECT_EQ(d.GetMinOFP_T(), 0.5);
    // 0.8 of the minimum: 0.8 x 0.5 = 0.4.
    EXPECT_EQ(d.GetMinOFP_T_Need(), 0.4);
}

TEST(TRoomData, ParamValueNamesEachFieldOfTheStoredPoint)
{
    TRoomData d;
    d.iParams_res.resize(2);
    TiParams record;
    // Treats the record as a row of 16 doubles, so field k holds 100 + k. Moving a field or adding
    // one in the middle breaks the numbers in the table below.
    double *f = reinterpret_cast<double *>(&record);
    for (int k = 0; k < 16; ++k)
        f[k] = 100 + k;
    // Stored at index 1, not 0, so a lookup that ignores its index is caught.
    d.iParams_res.Set(1, record);
    // Field order of the stored point: Fp Gk Yk Ro2 T2 Gm Gd YkP OFP_T OFP_L OFP_RoO2 OFP_q Roi[3] PSIud
    const struct {
        TXQParameter p;
        int field;
    } table[] = {{prFp, 0},     {prGk, 1},        {prYk, 2},        {prRo2, 3},      {prT2, 4},
                 {prGm, 5},     {prGd, 6},        {prOFP_T, 8},     {prOFP_L, 9},    {prOFP_RoO2, 10},
                 {prOFP_q, 11}, {prOFP_Roi1, 12}, {prOFP_Roi2, 13}, {prOFP_Roi3, 14}};
    // For prOFP_T the field is 8, so 108 is expected. Fields 7 and 15 have no entry in the table.
    for (const auto &c : table)
        EXPECT_EQ(d.GetParamValue(c.p, 1), 100 + c.field) << int(c.p);
    // Caught by hand, because EXPECT_THROW would not let the message be compared.
    try {
        d.GetParamValue(TXQParameter(14), 1);
        ADD_FAILURE();
    } catch (const EQvAssertion &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Неизвестный параметр помещения"));
    }
}

TEST(TZoneMath, StepOfTheLatestCriticalTimeRoundsHalfToEvenAndFallsBackToTheLastPoint)
{
    TZoneMath m;
    m.AddRoom(20, 18, 3, 50, 0, 1.7, QStringLiteral("Зал"), 0, false, true, 0, 1);
    m.ModelParams.step = 0.05;
    m.StepsInPoint = 10;
    m.ResultPoints = 1201;
    // A reference to the room's own record, so the times set in the loop are what the model reads.
    TRoomData &d = *m.Room[0]->FDataList[0];
    const struct {
        double t;
        bool mul;
        int expected;
    } table[] = {
        {0, false, 1201},   // nothing critical
        {10, false, 20},    // 10 / 0.05 / 10
        {10, true, 21},     // x 1.05
        {10.25, false, 20}, // 20.5 -> 20
        {10.75, false, 22}, // 21.5 -> 22
        {700, false, 1201}, // beyond the stored points
    };
    // The index is time / step / StepsInPoint. 700 s would give 1400, which is past the 1201
    // stored points, so the last point is returned.
    for (const auto &c : table) {
        d.t_OFP_max = c.t;
        EXPECT_EQ(m.Get_step_ofp_max(0, 0, c.mul), c.expected) << c.t << " " << c.mul;
    }
    // The way back: 20 points x 10 steps x 0.05 s = 10 s.
    EXPECT_DOUBLE_EQ(m.IndexToTValue(20), 10);
}

TEST(TRoomData, VisibilityFactorIsComputedOnceAndNamesCarryHeightAndFireMark)
{
    TRoomData d;
    // The light level must be set before the first call of Ke(), because that call fixes the
    // result for good.
    d.Lux = 50;
    EXPECT_DOUBLE_EQ(d.Ke(), std::log(0.315 * 50) / 2.757);
    d.Lux = 500; // cached
    EXPECT_DOUBLE_EQ(d.Ke(), std::log(0.315 * 50) / 2.757);

    d.name = QStringLiteral("Зал");
    d.hr = 1.7;
    // The expected height goes through the same formatter, so the check does not depend on how 1.7
    // is written.
    const QString h = FloatToShortStr(1.7);
    EXPECT_EQ(d.ShortName(), QStringLiteral("Зал"));
    EXPECT_EQ(d.FullName(), QStringLiteral("Зал / ") + h + QStringLiteral("м"));
    d.IsOchag = true;
    EXPECT_EQ(d.FullNameWithOchag(), d.FullName() + QStringLiteral(" (очаг)"));
    // From here on the short name is that of the point, and the full name puts it before the room.
    // A whole height is printed without decimals.
    d.IsCalcPoint = true;
    d.CalcPointName = QStringLiteral("Т1");
    d.hr = 2;
    EXPECT_EQ(d.ShortName(), QStringLiteral("Т1"));
    EXPECT_EQ(d.FullName(), QStringLiteral("Т1 / Зал / 2м"));
}

TEST(TRoomDataList, SortsWholeNumbersAsNumbersAndOtherNamesAsTextIgnoringCase)
{
    auto point = [](const QString &n) {
        auto d = std::make_unique<TRoomData>();
        d->IsCalcPoint = true;
        d->CalcPointName = n;
        // All points share one room name, so only their own names can decide the order.
        d->name = QStringLiteral("Зал");
        return d;
    };
    // Owns the records; the list takes raw pointers, so this vector has to outlive it.
    std::vector<std::unique_ptr<TRoomData>> own;
    for (const char *n : {"10", "9", "б", "А", "2a"})
        own.push_back(point(QString::fromUtf8(n)));
    TRoomDataList list;
    for (auto &d : own)
        list.append(d.get());
    TRoomDataList::TByNameComparer cmp;
    EXPECT_LT(cmp.Compare(own[1].get(), own[0].get()), 0); // 9 < 10 as numbers
    // "2a" is not a whole number, so the pair is compared as text, where "1" comes before "2".
    EXPECT_LT(cmp.Compare(own[0].get(), own[4].get()), 0); // "10" < "2a" as text
    EXPECT_EQ(cmp.Compare(own[3].get(), own[3].get()), 0);
    list.SortByName();
    QStringList names;
    for (TRoomData *d : list)
        names << d->CalcPointName;
    // Single pairs are checked here, not the complete order of the five names.
    EXPECT_EQ(names.indexOf(QStringLiteral("9")) < names.indexOf(QStringLiteral("10")), true);
    EXPECT_EQ(names.indexOf(QStringLiteral("А")) < names.indexOf(QStringLiteral("б")), true);

    // A room and a point compare by their room names.
    TRoomData room;
    room.name = QStringLiteral("Я");
    // The point's own name "10" plays no part once the other side is a room.
    EXPECT_LT(cmp.Compare(own[0].get(), &room), 0); // "Зал" < "Я"
}

TEST(TZoneMath, FireMarkCoversTheFireRoomAndExposedPoints)
{
    TZoneMath m;
    m.AddRoom(20, 18, 3, 50, 0, 1.7, QStringLiteral("Очаг"), 0, false, true, 0, 1);
    TRoom *r = m.AddRoom(20, 18, 3, 50, 0, 1.7, QStringLiteral("Зал"), 0, false, false, 2, 2);
    r->AddCalcPoint(0, 1.7, QStringLiteral("Т1"), 0);
    r->AddCalcPoint(1, 1.7, QStringLiteral("Т2"), 5);
    EXPECT_TRUE(m.IsOchagAny(0, 0));
    EXPECT_FALSE(m.IsOchagAny(1, 0));
    EXPECT_FALSE(m.IsOchagAny(1, 1));
    // The two points differ in their last argument, 0 against 5, and only the one with a distance
    // gets the mark, though its room is not on fire.
    EXPECT_TRUE(m.IsOchagAny(1, 2));
    EXPECT_TRUE(r->FDataList[2]->IsAnyOchag());
    r->FDataList[1]->in_report = true;
    // The flag is cleared in the records of calculation points too, not just in those of rooms.
    m.ClearRoomInReport();
    EXPECT_FALSE(r->FDataList[1]->in_report);
}
