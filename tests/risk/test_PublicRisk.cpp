// Individual fire risk of a public building: both variants of the formula, the coefficients and
// the refusal of impossible person counts.
#include "risk/uZdanie.h"

#include <gtest/gtest.h>

namespace {

// The three equal 0.8 values give a protection coefficient of 0.8704, so its complement 0.1296 =
// 0.36 × 0.36 recurs in the expected results below. Everything not set here stays at the TZdanie
// defaults.
TZdanie Building(TBuildingClass AClass)
{
    TZdanie z;
    z.FClass = AClass;
    z.FQp = 0.04;
    z.FRobn = 0.8;
    z.FRsoue = 0.8;
    z.FRpdz = 0.8;
    return z;
}

} // namespace

TEST(TZdanie, CoefficientFormulas)
{
    // With equal arguments this is 1 − (1 − 0.8 × 0.8)² = 1 − 0.36² = 0.8704.
    EXPECT_NEAR(static_cast<double>(CalcKpz(0.8L, 0.8L, 0.8L)), 0.8704, 1E-15);
    // A first argument of 0 cancels the other two: they count only together with the first.
    EXPECT_NEAR(static_cast<double>(CalcKpz(0, 0.8L, 0.8L)), 0, 1E-15);
    // The measures combine as independent ones: their complements are multiplied, and the product
    // is taken from 1.
    EXPECT_NEAR(static_cast<double>(CalcPsp(0.8704L, 0.95L, 0.75L, 0.8L)), 1 - 0.1296 * 0.05 * 0.25 * 0.2,
                1E-15);
    EXPECT_NEAR(static_cast<double>(CalcPsp(0, 0, 0, 0)), 0, 1E-15);
}

TEST(TZdanie, CoefficientGettersByClassAndFlags)
{
    struct Case {
        TBuildingClass cls;
        bool sredstvapoj, avarvih;
        long double kf;
    };
    // The flag that earns 0.75 depends on the class: sredstvapoj for F1.1, avarvih for F1.3. F1.4
    // has it without either flag, and F2 gets 0 even with both.
    const Case cases[] = {
        {bcF1_1, true, false, 0.75L}, {bcF1_1, false, true, 0},      {bcF1_3, false, true, 0.75L},
        {bcF1_3, true, false, 0},     {bcF1_4, false, false, 0.75L}, {bcF2, true, true, 0},
    };
    for (const Case &c : cases) {
        TZdanie z = Building(c.cls);
        z.sredstvapoj = c.sredstvapoj;
        z.avarvih = c.avarvih;
        EXPECT_EQ(z.getKf(), c.kf) << int(c.cls);
    }
    TZdanie z;
    EXPECT_EQ(z.getKfps(), 0);
    EXPECT_EQ(z.getKev(), 0);
    z.dislocation = true;
    z.putievac = true;
    // Exact comparison needs the L suffix: a double 0.95 would differ from the long double value
    // in the last digits where long double is wider.
    EXPECT_EQ(z.getKfps(), 0.95L);
    EXPECT_EQ(z.getKev(), 0.8L);
}

TEST(TZdanie, CountedVariantForClassF11)
{
    TZdanie z = Building(bcF1_1);
    z.FNe = 100;
    z.FNneev = 10;
    z.SendPar(true, true);
    EXPECT_TRUE(z.Error().isEmpty());
    // Ten of 100 persons stay behind, so FRe = 0.999 × 90 / 100 = 0.8991. No further measure
    // applies, so FPsp equals FRpz, and the risk is 0.04 × (1 − 0.8991) × (1 − 0.8704), where
    // 0.1009 × 0.1296 = 0.01307664.
    EXPECT_NEAR(z.FRpz, 0.8704, 1E-15);
    EXPECT_NEAR(z.FPsp, 0.8704, 1E-15);
    EXPECT_NEAR(z.FRe, 0.8991, 1E-15);
    EXPECT_NEAR(z.Qv(), 0.04 * 0.01307664, 1E-17);
}

TEST(TZdanie, CountedVariantWithoutPersons)
{
    TZdanie z = Building(bcF1_3);
    z.avarvih = true;
    z.SendPar(false, false);
    EXPECT_DOUBLE_EQ(z.FRe, 0);
    EXPECT_NEAR(z.Qv(), 0.04 * (1 - z.FPsp), 1E-17);
    EXPECT_NEAR(z.FPsp, 1 - 0.1296 * 0.25, 1E-15);
}

TEST(TZdanie, ImpossibleCountsAreRefused)
{
    // More left behind than present, a negative number left behind, and a negative total.
    for (const auto &counts : {std::pair{100, 101}, std::pair{100, -1}, std::pair{-5, 0}}) {
        TZdanie z = Building(bcF1_4);
        z.FNe = counts.first;
        z.FNneev = counts.second;
        // A stale value that the refusal has to overwrite. Since the risk then reads 0, callers
        // must look at Error() to tell a refusal from a result.
        z.FQv = 123;
        z.SendPar(true, false);
        EXPECT_FALSE(z.Error().isEmpty()) << counts.first << " " << counts.second;
        EXPECT_DOUBLE_EQ(z.FRe, 0);
        EXPECT_DOUBLE_EQ(z.Qv(), 0);
    }
    // A later sound calculation clears the error.
    TZdanie z = Building(bcF1_4);
    z.FNe = 10;
    z.FNneev = 11;
    z.SendPar(true, false);
    // Ten of ten left behind is a valid input whose FRe is 0 as well, so only Error() tells it
    // from the refused 11 of 10.
    z.FNneev = 10;
    z.SendPar(true, false);
    EXPECT_TRUE(z.Error().isEmpty());
    EXPECT_DOUBLE_EQ(z.FRe, 0);
}

TEST(TZdanie, TimedVariantForOtherClasses)
{
    struct Case {
        double tr, tne, tbl, tsk, pe;
        const char *what;
    };
    // X is 0.8 × tbl. At tbl = 5 it is 4, past tr + tne = 3, which gives 0.999; at tbl = 3 it is
    // 2.4, which gives 0.999 × (2.4 − 2) / 1 = 0.3996. Crowding longer than 6 brings 0 whatever X
    // is.
    const Case cases[] = {
        {2, 1, 5, 0, 0.999, "X beyond tr + tne"},
        {2, 1, 3, 0, 0.3996, "X inside the band"},
        {2, 1, 5, 6.5, 0, "crowding too long"},
    };
    for (const Case &c : cases) {
        TZdanie z = Building(bcF2);
        z.FTr = c.tr;
        z.FTne = c.tne;
        z.FTbl = c.tbl;
        z.FTsk = c.tsk;
        // FRpr is the share of the day in use: 12 / 24 = 0.5, and the 24 hours further down give
        // 1.
        z.FTf = 12;
        z.FRap = 0.9;
        z.SendPar(true, true);
        EXPECT_NEAR(z.FRe, c.pe, 1E-15) << c.what;
        EXPECT_DOUBLE_EQ(z.FRpr, 0.5);
        EXPECT_NEAR(z.FRpz, 0.8704, 1E-15);
        EXPECT_NEAR(z.Qv(), 0.04 * 0.1 * 0.5 * (1 - c.pe) * 0.1296, 1E-17) << c.what;
    }
    TZdanie z = Building(bcF3);
    z.FTf = 24;
    z.SendPar(false, false);
    EXPECT_DOUBLE_EQ(z.FRpr, 1);
}

TEST(TZdanie, ProtectionSystemsAndGrouping)
{
    TZdanie f11 = Building(bcF1_1);
    f11.RadioGroup2 = 0; // extinguishing does not count for F1.1
    // A RadioGroup value of 0 stands for a present system here and 1 for none, so only the class
    // decides between f11 and its copy f2.
    f11.RadioGroup3 = f11.RadioGroup4 = f11.RadioGroup5 = 1;
    EXPECT_FALSE(f11.FPSExists());
    TZdanie f2 = f11;
    f2.FClass = bcF2;
    EXPECT_TRUE(f2.FPSExists());
    f2.RadioGroup2 = 1;
    EXPECT_FALSE(f2.FPSExists());

    TZdanie other = Building(bcF2);
    // The classes differ, yet the three coefficients alone are compared, with a tolerance that
    // absorbs 1E-13.
    EXPECT_TRUE(f11.IsRobnRsoueRpdzEqual(other));
    other.FRpdz = 0.8 + 1E-13;
    EXPECT_TRUE(f11.IsRobnRsoueRpdzEqual(other));
    other.FRpdz = 0.7;
    EXPECT_FALSE(f11.IsRobnRsoueRpdzEqual(other));
}

// The risk arrives as a finished number while class, person counts and FPsp stay those of the
// target, so the target's own fields need not reproduce its Qv() until it is calculated anew.
TEST(TZdanie, AssignRiskCopiesInputsButNotIdentity)
{
    TZdanie src = Building(bcF2);
    src.RadioGroup4 = 2;
    src.putievac = true;
    src.SetBuildingName(QStringLiteral("Школа"));
    src.FTbl = 7;
    src.FQv = 1E-6;
    src.SetNameScen(QStringLiteral("Сценарий 1"));
    src.FNomScen = 1;
    src.FNe = 50;
    src.FPsp = 0.5;
    TZdanie dst;
    // A null source is accepted and ignored.
    dst.AssignRisk(nullptr);
    dst.AssignRisk(&src);
    EXPECT_EQ(dst.RadioGroup4, 2);
    EXPECT_TRUE(dst.putievac);
    EXPECT_EQ(dst.BuildingName(), QStringLiteral("Школа"));
    EXPECT_DOUBLE_EQ(dst.FTbl, 7);
    EXPECT_DOUBLE_EQ(dst.Qv(), 1E-6);
    EXPECT_DOUBLE_EQ(dst.FRobn, 0.8);
    EXPECT_TRUE(dst.NameScen().isEmpty());
    EXPECT_EQ(dst.FNomScen, 0);
    EXPECT_EQ(dst.FClass, bcF1_1);
    EXPECT_EQ(dst.FNe, 0);
    EXPECT_DOUBLE_EQ(dst.FPsp, 0);
}
