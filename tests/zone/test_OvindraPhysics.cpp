// Fire area, plume correlations, opening flows and heat flux, each against its published form.
#include "ZoneTestModel.h"

#include "base/u_Errors.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>

using std::numbers::pi;

TEST(ZonePhysics, FireAreaGrowsByKindOfLoadWithHalvingAndCap)
{
    const double big = 1e9;
    const struct {
        const char *what;
        TGorNagruzka kind;
        double psi, Tau, Fmax, expected;
    } table[] = {
        {"circle before ts = 500 s", gnHard, 0.02, 100, big, pi},
        {"circle at ts", gnHard, 0.02, 500, big, 25 * pi},
        {"after ts", gnHard, 0.02, 600, big, 35 * pi},
        {"extinguishing halves psi: ts 1000 s", gnHard, 0.01, 600, big, 36 * pi},
        {"extinguishing, after ts", gnHard, 0.01, 1100, big, pi * 0.0001 * 1000 * 1200},
        {"cap", gnHard, 0.02, 600, 50, 50},
        {"liquid burns whole area at once", gnAqua, 0.02, 0.05, 12, 12},
        {"strip", gnHardLinear, 0.02, 100, big, 2 * 0.01 * 100 * 1.5},
        {"strip capped", gnHardLinear, 0.02, 100, 2, 2},
    };
    for (const auto &c : table)
        EXPECT_NEAR(ZonePhysics::FireArea(c.kind, 0.01, 10, c.psi, 1.5, c.Tau, c.Fmax), c.expected,
                    1e-12 * std::max(1.0, c.expected))
            << c.what;
    try {
        ZonePhysics::FireArea(TGorNagruzka(7), 0.01, 10, 0.02, 1, 1, big);
        ADD_FAILURE();
    } catch (const EQvAssertion &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Unknown ModelParams.GorNagruzka"));
    }
}

TEST(ZonePhysics, PlumeFlowFollowsThePublishedCorrelations)
{
    const double Ro0 = 353.5138 / 293, T0 = 293;
    // Tanaka: 0.21 (g rho0^2 Qc / (cp T0))^(1/3) (1.5 sqrt(F) + z)^(5/3), Qc in W.
    const auto tanakaRef = [&](double Qc, double F, double z) {
        return 0.21 * std::cbrt(9.81 * Ro0 * Ro0 * Qc / (1040 * T0)) *
               std::pow(1.5 * std::sqrt(F) + z, 5.0 / 3.0);
    };
    // McCaffrey, Q in kW: flame, intermittent and plume regions by z / Q^(2/5).
    const auto mccRef = [](double Qk, double z) {
        const double x = z / std::pow(Qk, 0.4);
        if (x < 0.08)
            return 0.011 * Qk * std::pow(x, 0.566);
        if (x < 0.2)
            return 0.026 * Qk * std::pow(x, 0.909);
        return 0.124 * Qk * std::pow(x, 1.895);
    };
    // NFPA 92B axisymmetric plume, Q in kW: limiting flame height 0.166 Q^(2/5);
    // above it 0.071 Q^(1/3) z^(5/3) + 0.0018 Q, below 0.032 Q^(3/5) z.
    const auto nfpaRef = [](double Qk, double z) {
        if (z > 0.166 * std::pow(Qk, 0.4))
            return 0.071 * std::cbrt(Qk) * std::pow(z, 5.0 / 3.0) + 0.0018 * Qk;
        return 0.032 * std::pow(Qk, 0.6) * z;
    };
    const struct {
        TproizvodKol kind;
        double Qc, F, z, expected;
    } table[] = {
        {tanaka, 1e6, 4, 2, tanakaRef(1e6, 4, 2)},
        {tanaka, 2.5e5, 0.5, 0, tanakaRef(2.5e5, 0.5, 0)},
        {mccefry, 1e6, 4, 0.5, mccRef(1000, 0.5)}, // flame region, x = 0.032
        {mccefry, 1e6, 4, 2, mccRef(1000, 2)},     // intermittent, x = 0.126
        {mccefry, 1e6, 4, 5, mccRef(1000, 5)},     // plume, x = 0.315
        {mccefry, 1e6, 4, -0.1, 0},
        {NFPA92B, 1e6, 4, 1, nfpaRef(1000, 1)}, // below the flame height 2.63 m
        {NFPA92B, 1e6, 4, 4, nfpaRef(1000, 4)},
        {TproizvodKol(9), 1e6, 4, 4, 0},
    };
    for (const auto &c : table)
        EXPECT_NEAR(ZonePhysics::TPlume().Flow(c.kind, c.Qc, c.F, c.z, Ro0, T0), c.expected,
                    1e-12 * std::max(1.0, c.expected))
            << int(c.kind) << " z=" << c.z;
    // The regions really differ: the table is not three copies of one formula.
    EXPECT_GT(ZonePhysics::TPlume().Flow(mccefry, 1e6, 4, 5, Ro0, T0),
              ZonePhysics::TPlume().Flow(mccefry, 1e6, 4, 2, Ro0, T0));
}

// A run keeps one plume and calls it at every step with the fire of that step: its flow must be
// the flow of a fresh evaluation bit for bit, whichever input changed since the last call.
TEST(ZonePhysics, PlumeKeptOverARunGivesTheFlowOfAFreshEvaluation)
{
    const double Ro0 = 353.5138 / 293, T0 = 293;
    const struct {
        double Qc, F, z;
    } calls[] = {
        {1e6, 4, 1},    {1e6, 4, 1.2},  {1e6, 4, 4},   // a steady fire, the layer moving
        {1e6, 9, 4},    {1e6, 9, 0.5},                 // the area alone changes
        {2e6, 9, 0.5},  {2e6, 9, 6},    {3e6, 9, 6},   // the heat release changes on each side
        {3e6, 9, 0.05}, {5e5, 9, 0.05}, {5e5, 9, 3.5}, // of the limits of every correlation
        {-1e3, 9, 2},   {-1e3, 9, 2},   {1e6, 4, 1},   // a negative release, then back
    };
    for (TproizvodKol kind : {tanaka, mccefry, NFPA92B, TproizvodKol(9)}) {
        ZonePhysics::TPlume plume;
        for (const auto &c : calls) {
            const double kept = plume.Flow(kind, c.Qc, c.F, c.z, Ro0, T0);
            const double fresh = ZonePhysics::TPlume().Flow(kind, c.Qc, c.F, c.z, Ro0, T0);
            EXPECT_EQ(std::memcmp(&kept, &fresh, sizeof(double)), 0)
                << int(kind) << " Qc=" << c.Qc << " F=" << c.F << " z=" << c.z << ": " << kept << " vs "
                << fresh;
        }
        // Another run's ambient air.
        EXPECT_EQ(plume.Flow(kind, 1e6, 4, 3, Ro0 * 1.1, T0 / 1.1),
                  ZonePhysics::TPlume().Flow(kind, 1e6, 4, 3, Ro0 * 1.1, T0 / 1.1))
            << int(kind);
    }
}

TEST(ZonePhysics, HeatFluxOfOneMegawattAtTwoMetres)
{
    EXPECT_NEAR(ZonePhysics::HeatFlux(1e6, 2), 27852.1, 0.05);
    EXPECT_NEAR(ZonePhysics::HeatFlux(1e6, 5), 0.35e6 / (4 * pi * 6.25), 1e-9);
}

namespace {

// Two rooms joined by an opening with sill 0.5 m and top 2.5 m; room 0 gives smoke.
struct FlowFixture {
    TZoneMath m;
    TProem P;
    FlowFixture()
    {
        m.AddRoom(20, 18, 3, 50, 0, 1.7, QStringLiteral("А"), 0, false, true, 0, 1);
        m.AddRoom(20, 18, 3, 50, 0, 1.7, QStringLiteral("Б"), 0, false, false, 0, 2);
        m.ModelParams.Ro0 = 353.5138 / 293;
        P.Bottom = 0.5;
        P.Height = 2;
        P.Width = 0.9;
        P.Mu = 0.64;
        TRoomData &d = *m.Room[0]->FDataList[0];
        d.Ro2P = 0.9;
        d.T2P = 353.5138 / 0.9;
        d.iParams_i1.Ro2 = 0.85;
        m.Room[1]->FDataList[0]->Ro2P = 1.0;
    }
    double flow(double Y, int j, double YkPj)
    {
        TRoomData &d = *m.Room[0]->FDataList[0];
        d.iParams_i0.YkP = Y;
        m.Room[1]->FDataList[0]->iParams_i0.YkP = YkPj;
        return m.ProemFlow(d, 0, j, P);
    }
};

} // namespace

TEST(TZoneMath, ProemFlowTakesTheFirstCaseThatHoldsAndItsBands)
{
    FlowFixture f;
    const double ro0 = f.m.ModelParams.Ro0, ror = 0.9, Tr = 353.5138 / 0.9;
    const double dRor = 0.05, dRoj = 0.1;
    const double Zt = 2.5;
    const auto F = [&](double p) { return std::sqrt(2 * p * ror) * 0.64 * 0.9; };
    const auto B1 = 9.81 * (ro0 - ror);
    const auto B2 = B1 + 287 * dRor * Tr;
    const auto B3 = [&](double Z) { return 9.81 * Z * (ro0 - ror) + 9.81 * dRoj; };
    const auto B4 = [&](double Z) { return 9.81 * Z * (ro0 - ror) + 287 * dRor * Tr + 9.81 * dRoj; };
    const double B5 = 287 * dRor * Tr + 9.81 * dRoj;
    const double out = -1; // j = r: Z is the room height, 3 m
    const struct {
        int n;
        double Y, Zj; // Zj: the neighbour's YkP, or out
        double expected;
    } table[] = {
        {1, -0.1, out, F(B2 * 2.1) * 2.1},
        // outside, boundary between sill and top: sqrt(2 g (rho0 - rho) (Zt - Y) rho) Mu W (Zt - Y)
        {2, 1.0, out, std::sqrt(2 * 9.81 * (ro0 - ror) * (Zt - 1.0) * ror) * 0.64 * 0.9 * (Zt - 1.0)},
        {3, 0.3, out, F(B1 * 2) * 2},
        {4, 1.0, 1.5, F(B1 * 1.0) * 1.0 + F(B3(2.0) * 0.5) * 0.5},  // Z = 2.0
        {5, 0.3, 1.0, F(B1 * 1.0) * 1.0 + F(B3(1.5) * 1.0) * 1.0},  // Z = 1.5
        {6, 0.3, 0.0, F(B3(0.5) * 2) * 2},                          // Z = 0.5 = Zb
        {7, -0.1, 1.0, F(B2 * 1.1) * 1.0 + F(B4(1.5) * 1.0) * 1.0}, // Z = 1.5
        {8, -0.1, -0.2, F(B4(0.3) * 2.1) * 2.1},                    // Z = 0.3
        {9, -0.1, -0.6, F(B5 * 2.1) * 2.1},                         // Z = -0.1
        {0, 2.5, out, 0},                                           // boundary at the top of the opening
        {0, 2.7, out, 0},                                           // above it
        {0, -0.1, 0.0, 0},                // Y <= 0 with the neighbour level at the sill
        {0, 1.0, 5.0, F(B1 * 1.5) * 1.5}, // a neighbour level above the top acts like the outside
    };
    for (const auto &c : table) {
        const int j = c.Zj == out ? 0 : 1;
        EXPECT_NEAR(f.flow(c.Y, j, j ? c.Zj : 0), c.expected, 1e-12 * std::max(1.0, c.expected))
            << "case " << c.n << " Y=" << c.Y;
        if (c.n) {
            EXPECT_GT(c.expected, 0) << c.n;
        }
    }
}

TEST(TZoneMath, ProemFlowOfALayerDenserThanAirIsZeroWhereOnlyBuoyancyDrives)
{
    FlowFixture f;
    TRoomData &d = *f.m.Room[0]->FDataList[0];
    d.Ro2P = 1.3; // denser than ambient
    d.iParams_i1.Ro2 = 1.3;
    EXPECT_EQ(f.flow(1.0, 0, 0), 0);           // case 2 uses B1 alone
    EXPECT_EQ(f.flow(0.3, 0, 0), 0);           // case 3
    const double banded = f.flow(0.3, 1, 0.0); // case 6: the negative buoyancy is cut at 0
    EXPECT_TRUE(std::isfinite(banded));
    EXPECT_GE(banded, 0);
}
