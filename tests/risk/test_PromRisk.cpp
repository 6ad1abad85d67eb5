// Industrial method: frequency table and ways, system reliabilities from device tables, the
// probabilities D and P_э.п., and the building-level calculation.
#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "risk/CalcPromRisks.h"
#include "risk/uGeneralProject.h"

#include <gtest/gtest.h>

namespace {

// Fills the probability column from row 0 down and keeps the text as given, so a case can use a
// dot, a comma, an empty cell or an unreadable value. The number of rows in use is not set here;
// callers give it separately.
TDeviceTable Devices(std::initializer_list<const char *> AProbabilities)
{
    TDeviceTable table;
    int row = 0;
    for (const char *p : AProbabilities)
        table.Cell(TDeviceTable::colProbability, row++) = QString::fromLatin1(p);
    return table;
}

} // namespace

TEST(QualityFrequency, TableAndUnknownCategory)
{
    EXPECT_DOUBLE_EQ(QualityFrequency(0), 0);
    EXPECT_DOUBLE_EQ(QualityFrequency(1), 2.2E-5);
    EXPECT_DOUBLE_EQ(QualityFrequency(4), 6E-6);
    EXPECT_DOUBLE_EQ(QualityFrequency(11), 9E-5);
    // These are the neighbours of the lowest and highest category checked above. A call that
    // returns normally reaches ADD_FAILURE, and the error text has to contain the rejected number.
    for (int bad : {-1, 12}) {
        try {
            QualityFrequency(bad);
            ADD_FAILURE() << bad;
        } catch (const EQvError &e) {
            EXPECT_TRUE(e.message().contains(QString::number(bad))) << e.message().toStdString();
        }
    }
}

TEST(TPromRisk, RecordStateAndFormulas)
{
    TPromRisk r;
    EXPECT_EQ(r.QRoomIndex, -1);
    EXPECT_EQ(r.QContainsInScenarioIdx, -1);
    EXPECT_FALSE(r.IsEmpty());
    r.Q = -1E-13;
    EXPECT_FALSE(r.IsEmpty()) << "within the tolerance of 0";
    r.Q = -1;
    EXPECT_TRUE(r.IsEmpty());

    // P = Q · (1 − Pe) · (1 − D) = 0.02 · 0.1 · 0.2 = 0.0004. Qd is expected to be the product of
    // the last two factors, 0.1 · 0.2 = 0.02.
    r.Q = 0.02;
    r.Pe = 0.9;
    r.D = 0.8;
    EXPECT_NEAR(r.CalcP(), 0.02 * 0.1 * 0.2, 1E-18);
    EXPECT_NEAR(r.Qd, 0.02, 1E-16);

    // Both records still hold the default room index here, so equal indexes alone do not make the
    // same room. D is compared with a tolerance: values 1E-14 apart count as equal.
    TPromRisk other;
    other.D = 0.8 + 1E-14;
    EXPECT_TRUE(r.SameD(other));
    EXPECT_FALSE(r.SameQRoom(other)) << "index -1 is no room";
    r.QRoomIndex = other.QRoomIndex = 3;
    EXPECT_TRUE(r.SameQRoom(other));
}

TEST(TPromZdanie, FrequencyByArea)
{
    TPromZdanie z;
    z.rgRoomType = 0;
    z.FireFreqArea = 1000;
    // The frequency is A · area^B: 0.0011 · 1000^0.6 = 0.0011 · 63.0957 = 0.0694053. The
    // coefficients used stay in FFreqA and FFreqB.
    EXPECT_NEAR(static_cast<double>(z.GetFreqByArea()), 0.0694053, 1E-7);
    EXPECT_EQ(z.FFreqA, 0.0011L);
    EXPECT_EQ(z.FFreqB, 0.6L);
    EXPECT_EQ(z.FFreqK, 0);

    z.rgRoomType = 8;
    EXPECT_THROW(z.GetFreqByArea(), EQvError);
    z.rgRoomType = -1;
    EXPECT_THROW(z.GetFreqByArea(), EQvError);
    z.rgRoomType = 7;
    // A negative area has no real value under a fractional exponent such as 0.6, so an error is
    // expected instead of a NaN.
    z.FireFreqArea = -5;
    EXPECT_THROW(z.GetFreqByArea(), EQvError);
}

TEST(TPromZdanie, FrequencyByTypedAreasAndFixedValues)
{
    TPromZdanie z;
    z.ValueListEditor = {QStringLiteral("Склад=100"), QStringLiteral("Цех=abc"), QStringLiteral("Офис=200,5"),
                         QStringLiteral("Гараж=-10"), QStringLiteral("Без площади")};
    // A line's position picks its frequency, not its name. The first gives 100 · 2.2E-5 = 0.0022
    // and the third 200.5 · 9E-5 = 0.018045, together 0.020245; the unreadable area, the negative
    // one and the line without "=" add nothing. The argument limits how many lines are read, so 1
    // leaves just the first term.
    EXPECT_NEAR(static_cast<double>(z.GetFreqMetod(5)), 100 * 2.2E-5 + 200.5 * 9E-5, 1E-15);
    EXPECT_EQ(z.FFreqK, 1);
    EXPECT_NEAR(static_cast<double>(z.GetFreqMetod(1)), 100 * 2.2E-5, 1E-15);
    // More lines asked for than there are lines or categories: no error.
    for (int i = 0; i < 20; ++i)
        z.ValueListEditor << QStringLiteral("x=1");
    EXPECT_GT(z.GetFreqMetod(100), 0);

    z.rgObjectType = 0;
    EXPECT_EQ(z.GetFreqPosob(), 0.044L);
    // FFreqK was 1 after GetFreqMetod, so this also checks that changing the way of calculation
    // resets it.
    EXPECT_EQ(z.FFreqK, 0);
    z.rgObjectType = 1;
    EXPECT_EQ(z.GetFreqPosob(), 0.013L);
    z.rgObjectType = 2;
    EXPECT_EQ(z.GetFreqPosob(), 0);
}

TEST(SeriesParallelReliability, DeviceTables)
{
    struct Case {
        TDeviceTable table;
        std::uint8_t count, type;
        long double expected;
        const char *what;
    };
    // Type 0 multiplies the reliabilities, 0.9 · 0.8 = 0.72; type 1 combines the failures, 1 − 0.1
    // · 0.2 = 0.98. A skipped cell must be neutral in both, which leaves 0.9 either way. Without
    // devices the same formulas give the empty product 1 in series and 1 − 1 = 0 in parallel.
    const Case cases[] = {
        {Devices({"0.9", "0,8"}), 2, 0, 0.72L, "series"},
        {Devices({"0.9", "0,8"}), 2, 1, 0.98L, "parallel"},
        {Devices({"0.9", ""}), 2, 0, 0.9L, "empty cell skipped, series"},
        {Devices({"0.9", " "}), 2, 1, 0.9L, "empty cell skipped, parallel"},
        {Devices({"0.9", "0.8"}), 1, 0, 0.9L, "only rows in use"},
        {Devices({}), 0, 0, 1, "no device, series"},
        {Devices({}), 0, 1, 0, "no device, parallel"},
        {Devices({"0.5"}), 1, 7, 1, "unknown connection"},
        {Devices({"0.5"}), 250, 0, 0.5L, "count beyond the table is clamped"},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(static_cast<double>(SeriesParallelReliability(c.table, c.count, c.type)),
                    static_cast<double>(c.expected), 1E-15)
            << c.what;
    EXPECT_THROW(SeriesParallelReliability(Devices({"0.9", "x"}), 2, 0), EQvError);
}

TEST(FillDeviceProbabilities, SkipsTimesThatAreNotPositive)
{
    TDeviceTable table;
    table.Cell(TDeviceTable::colMtbf, 0) = QStringLiteral("1000");
    table.Cell(TDeviceTable::colMtbf, 1) = QStringLiteral("0");
    table.Cell(TDeviceTable::colMtbf, 2) = QStringLiteral("-3");
    table.Cell(TDeviceTable::colMtbf, 3) = QStringLiteral("abc");
    table.Cell(TDeviceTable::colProbability, 1) = QStringLiteral("0,5");
    table.Cell(TDeviceTable::colMtbf, 5) = QStringLiteral("2000,0");
    QStringList errors;
    TFormatSettingsScope scope(QLatin1Char(','));
    // The expected values follow exp(−1000 / T): T = 1000 gives exp(−1) = 0.36787944 and T = 2000
    // gives exp(−0.5) = 0.60653066, written with the decimal comma of the scope above. Rows 1 to 3
    // each report an error and keep their probability cell as it was; the blank row 4 is passed
    // over without one, hence three errors.
    FillDeviceProbabilities(table, 6, errors);
    EXPECT_EQ(table.Cell(TDeviceTable::colProbability, 0), QStringLiteral("0,36787944"));
    EXPECT_EQ(table.Cell(TDeviceTable::colProbability, 1), QStringLiteral("0,5"));
    EXPECT_TRUE(table.Cell(TDeviceTable::colProbability, 2).isEmpty());
    EXPECT_TRUE(table.Cell(TDeviceTable::colProbability, 4).isEmpty());
    EXPECT_EQ(table.Cell(TDeviceTable::colProbability, 5), QStringLiteral("0,60653066"));
    EXPECT_EQ(errors.size(), 3);
}

TEST(TPromZdanie, SystemReliabilityByMethod)
{
    TPromZdanie z;
    EXPECT_EQ(z.FRaps, 0);
    EXPECT_EQ(z.FRaupt, 0);
    EXPECT_FALSE(z.FPSExists());
    z.SetrgAupt(1);
    EXPECT_EQ(z.FRaupt, 0.9L);
    z.SetrgAps(1);
    EXPECT_EQ(z.FRaps, 0.8L);
    z.SetrgOpr(1);
    EXPECT_EQ(z.FRopr, 0.7L);
    // A choice outside the list falls back to 0, for the stored index as well as for the
    // reliability.
    z.SetrgSoue(7);
    EXPECT_EQ(z.rgSoue(), 0);
    EXPECT_EQ(z.FRsoue, 0);
    z.SetrgPdz(-2);
    EXPECT_EQ(z.rgPdz(), 0);
    z.SetrgAps(2);
    EXPECT_EQ(z.FRaps, 0);
    EXPECT_TRUE(z.FPSExists());

    z.ArSPDZTable = Devices({"0.9", "0.8"});
    z.ArSPDZStrCount = 2;
    // Table, row count and connection flag are set before the setter that uses them. With this
    // flag true the devices combine as 1 − 0.1 · 0.2 = 0.98, the parallel form; a series product
    // would be 0.72.
    z.SPDZSerial = true;
    z.SetrgPdz(3);
    EXPECT_NEAR(static_cast<double>(z.FRpdz), 0.98, 1E-15);

    z.FRsoue = 0.55L;
    z.SetrgSoue(4);
    EXPECT_EQ(z.FRsoue, 0.55L) << "a typed value stays";
    z.FRsoue = -0.1L;
    z.SetrgSoue(4);
    EXPECT_EQ(z.FRsoue, 0);
    // The choice that keeps a typed value has a different index per system: 2 here, 4 for
    // SetrgSoue above. An unknown index then discards the typed 0.33.
    z.FRopr = 0.33L;
    z.SetrgOpr(2);
    EXPECT_EQ(z.FRopr, 0.33L);
    z.SetrgOpr(9);
    EXPECT_EQ(z.rgOpr(), 0);
    EXPECT_EQ(z.FRopr, 0);
}

TEST(CalcProbabilityD, FireRoomHallAndOtherRooms)
{
    // D is 1 minus the product of the failure chances. Alarm and warning work as a pair that fails
    // with 1 − 0.8 · 0.8 = 0.36. The first case has three factors of 0.2 and no pair, 1 − 0.008 =
    // 0.992; the second has the pair and two factors, 1 − 0.36 · 0.04 = 0.9856; the third has the
    // pair and three.
    EXPECT_NEAR(CalcProbabilityD(true, true, 0.8, 0.8, 0.8, 0.8, 0.8), 0.992, 1E-15);
    EXPECT_NEAR(CalcProbabilityD(false, false, 0.8, 0.8, 0.8, 0.8, 0.8), 0.9856, 1E-15);
    EXPECT_NEAR(CalcProbabilityD(true, false, 0.8, 0.8, 0.8, 0.8, 0.8), 1 - 0.36 * 0.2 * 0.2 * 0.2, 1E-15);
    EXPECT_NEAR(CalcProbabilityD(true, false, -1, 0.8, -0.5, 0, 0), 0, 1E-15) << "negatives count as 0";
    EXPECT_NEAR(CalcProbabilityD(false, false, 0.8, 0, 0, 0, 0), 0, 1E-15)
        << "alarm needs the warning system";
}

TEST(CalcPepProm, Bands)
{
    struct Case {
        double tbl, tne, tr, expected;
    };
    // With X = 0.8 · tbl, the result is 0.001 for X ≤ tr, 0.999 for X ≥ tr + tne, and (X − tr) /
    // tne between: tbl = 3 gives (2.4 − 2) / 1 = 0.4. The case 2.5, 0, 2 has X = 2 on both limits
    // and expects 0.001, so the lower band must be tested first. With tne = 0 no middle band
    // remains, which avoids a division by zero.
    const Case cases[] = {
        {5, 1, 2, 0.999}, {3, 1, 2, 0.4},     {2.5, 1, 2, 0.001},
        {3, 0, 2, 0.999}, {2.5, 0, 2, 0.001}, {3.75, 1, 2, 0.999},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(CalcPepProm(c.tbl, c.tne, c.tr), c.expected, 1E-15)
            << c.tbl << " " << c.tne << " " << c.tr;
}

TEST(TPromZdanie, CalcTakesTheWorstPoint)
{
    TPromZdanie z;
    // Without a point list Calc throws; an empty list, set below, is valid and leaves the neutral
    // results of no risk.
    EXPECT_THROW(z.Calc(), EQvAssertion);

    TResultItemList points;
    z.CalcPointList = &points;
    z.FFreq = 0.05L;
    z.FRpr = 0.5L;
    z.Calc();
    EXPECT_EQ(z.FPep, 1);
    EXPECT_EQ(z.FRe, 1);
    EXPECT_EQ(z.FQd, 0);
    EXPECT_EQ(z.FPrisk, 0);

    auto add = [&](const char *name, double startSec, double evacSec, double blockSec, double exitP) {
        auto item = std::make_unique<TResultItem>(nullptr, QString::fromLatin1(name), blockSec, false);
        item->StartEvacTime = startSec;
        item->EvacTime = evacSec;
        item->ExitProbability = exitP;
        points.Add(std::move(item));
    };
    add("a", 60, 120, 300, 0.01); // X = 4 min ≥ 3: 0.999
    add("b", 60, 120, 180, 0.03); // X = 2.4: 0.4
    add("c", 60, 120, 180, 0.05); // equal: the first stays
    z.SetrgAps(1);
    z.SetrgSoue(1);
    z.FRaupt = -1; // counts as 0
    z.Calc();
    EXPECT_NEAR(static_cast<double>(z.FPep), 0.4, 1E-15);
    // The 0.03 of point b, not the 0.05 of c, shows which of two equal points was kept. The cast
    // matters for the exact comparison: the value was stored as a double, which differs from 0.03L
    // where long double is wider.
    EXPECT_EQ(z.FPdv, static_cast<long double>(0.03));
    EXPECT_NEAR(static_cast<double>(z.FTbl), 3, 1E-15);
    EXPECT_NEAR(static_cast<double>(z.FTne), 1, 1E-15);
    EXPECT_NEAR(static_cast<double>(z.FTr), 2, 1E-15);
    EXPECT_EQ(z.FRaupt, 0);
    EXPECT_NEAR(static_cast<double>(z.FD), 0.64, 1E-15);
    // Routes and exits fail together with 0.6 · 0.97 = 0.582, so FRe is 0.418. FQd is 0.582 · (1 −
    // 0.64) = 0.20952, FPrisk 0.05 times that, and FRind takes half of FPrisk through FRpr.
    const double re = 1 - 0.6 * 0.97;
    EXPECT_NEAR(static_cast<double>(z.FRe), re, 1E-15);
    EXPECT_NEAR(static_cast<double>(z.FQd), (1 - re) * 0.36, 1E-15);
    EXPECT_NEAR(static_cast<double>(z.FPrisk), 0.05 * (1 - re) * 0.36, 1E-16);
    EXPECT_NEAR(static_cast<double>(z.FRind), 0.025 * (1 - re) * 0.36, 1E-16);
    EXPECT_EQ(TPromZdanie::CalcIndividualRisk(0.5L, 0.2L), 0.1L);
    EXPECT_EQ(TPromZdanie::CalcIndividualRisk(z.FRpr, z.FPrisk), z.FRind);
}

// A point whose blocking time the zone model did not give, or without an evacuation path, would
// take the least probability by its zeros (0.001): it is passed over by the building's calculation
// and by the scenario's least probability alike.
TEST(TPromZdanie, PointsWithoutTheirTimesDoNotDecide)
{
    TPromZdanie z;
    TResultItemList points;
    z.CalcPointList = &points;
    z.FFreq = 0.05L;
    auto judged = std::make_unique<TResultItem>(nullptr, QStringLiteral("a"), 300, false);
    judged->StartEvacTime = 60;
    judged->EvacTime = 120;
    // This stored value differs on purpose from the 0.999 that Calc derives from the times:
    // FindMinPep reads the stored one, and Calc leaves it alone.
    judged->Pep = 0.4;
    points.Add(std::move(judged));
    auto flowOnly = std::make_unique<TResultItem>(nullptr, QStringLiteral("b"));
    flowOnly->SetNoZoneResult(true);
    flowOnly->EvacTime = 120;
    flowOnly->PersonCount = 5;
    flowOnly->Pep = 0.001;
    points.Add(std::move(flowOnly));
    auto noPath = std::make_unique<TResultItem>(nullptr, QStringLiteral("c"), 30, false);
    noPath->Pep = 0.001;
    points.Add(std::move(noPath));
    z.Calc();
    EXPECT_NEAR(static_cast<double>(z.FPep), 0.999, 1E-15); // X = 4 min ≥ 3
    EXPECT_NEAR(static_cast<double>(z.FTbl), 5, 1E-15);
    EXPECT_DOUBLE_EQ(points.FindMinPep(), 0.4);
    // The list owns the item since the move and the local pointer is empty, so the point is looked
    // up by name.
    EXPECT_EQ(points.FindMinItem(), points.FindByName(QStringLiteral("a")));
    EXPECT_TRUE(points.IsCondition()) << "the unjudged points neither pass nor fail";
}

TEST(TPromZdanie, HallAndPersonInfo)
{
    TPromZdanie z;
    EXPECT_TRUE(z.IsHall());
    z.SetIsHall(false);
    EXPECT_TRUE(z.FTne_zal);
    EXPECT_TRUE(z.HaveInfoAboutPersonInRoom());
    z.chkHaveInfoAboutPersonInRoom = false;
    EXPECT_TRUE(z.HaveInfoAboutPersonInRoom()) << "one scenario per room";
    // The unticked flag takes effect under this calculation type; with the default type above the
    // answer stayed true regardless of it.
    z.CalcType = ctpr2_Metoda34;
    EXPECT_FALSE(z.HaveInfoAboutPersonInRoom());
}
