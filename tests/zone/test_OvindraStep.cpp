// Single steps of the room step worked out by hand from the model's formulas: the first step of a
// fire room, a later step with outflow and exhaust of the previous step, the smoke passed between
// two rooms, and openings that open when hot or close at a given time.
#include "ZoneTestModel.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <utility>

namespace {

constexpr double RoT = 353.5138; // density times temperature of air
constexpr double T0 = 293;
constexpr double ro0 = RoT / T0;
constexpr double Cp = 1040;
constexpr double g = 9.81;
constexpr double dt = 0.05;

// The state of every room's entry 0 and of the openings right after one step.
struct TStepState {
    double Tau = 0;
    std::vector<TRoomData> d;
    TProemMatrix proems;
};

// Runs the model with a progress report after every step and keeps the state of each; element v
// is the state after step v (element 0 stays empty).
std::vector<TStepState> RunRecorded(TZoneMath &m)
{
    std::vector<TStepState> steps(1);
    uint32_t clock = 0;
    m.TickCount = [&clock] { return clock += 2000; }; // more than a second per step: a report each
    m.FOnProgress = [&](TXqProgressSender *, const TProgressData &p) {
        if (p.Status != xqcsInProgress || p.Iteration < 1)
            return;
        EXPECT_EQ(size_t(p.Iteration), steps.size());
        TStepState s;
        s.Tau = m.Tau;
        for (const auto &room : m.Room)
            s.d.push_back(*room->FDataList[0]);
        s.proems = m.Proems;
        steps.push_back(std::move(s));
    };
    EXPECT_TRUE(m.iCalc());
    EXPECT_EQ(steps.size(), size_t(m.Steps));
    return steps;
}

// A liquid fire of 4 m2 from the first step, step 0.05 s, exhaust from the start.
TModelParams PoolFire(int ATmodel)
{
    TModelParams p = TypicalModelParams();
    p.GorNagruzka = gnAqua;
    p.FpMax = 4;
    p.step = dt;
    p.Tmodel = ATmodel;
    p.Td = 0;
    return p;
}

// Fire room "А" of 3 x 3 x 3 m with 360 m3/h of exhaust and a door 0.9 m wide and 3 m high to the
// outside; with AHall a hall "Б" of 10 x 10 x 3 m with 720 m3/h of exhaust behind a door of
// 0.9 x 2 m.
std::unique_ptr<TZoneMath> FireRoom(const TModelParams &AParams, bool AHall)
{
    auto m = std::make_unique<TZoneMath>();
    m->ModelParams = AParams;
    m->AddRoom(9, 12, 3, 50, 360, 1.7, QStringLiteral("А"), 0, false, true, 0, 1);
    if (AHall) {
        m->AddRoom(100, 40, 3, 50, 720, 1.7, QStringLiteral("Б"), 0, false, false, 0, 2);
        m->AddProem(0, 1, 2, 0.9, 0, 0, 0, 100, 0, 10);
        m->AddProem(1, 0, 2, 0.9, 0, 0, 0, 100, 0, 10);
    }
    m->AddProem(0, 0, 3, 0.9, 0, 0, 0, 100, 0, 11);
    m->ochag_room = 0;
    SetProtectParams(*m);
    return m;
}

// Burning rate of the 4 m2 pool at time Tau, kg/s.
double PoolRate(double Tau)
{
    return std::sqrt(Tau / 1800) * 0.95 * 0.0145 * 4;
}

// Tanaka's plume at convective heat release Qc (W) over the 4 m2 pool, z above the floor.
double Plume(double Qc, double z)
{
    return 0.21 * std::cbrt(g * ro0 * ro0 * Qc / (Cp * T0)) * std::pow(1.5 * std::sqrt(4.0) + z, 5.0 / 3.0);
}

// Smoke through an opening of width 0.9 m and Mu 0.64 whose top Zt lies above the layer boundary
// Y (> sill) while the other side's level is at least Zt: one band of height Zt - Y driven by
// buoyancy alone.
double BuoyantFlow(double Zt, double Y, double rho)
{
    const double h = Zt - Y;
    return std::sqrt(2 * g * (ro0 - rho) * h * rho) * 0.64 * 0.9 * h;
}

void ExpectClose(double AActual, double AExpected, const char *AWhat)
{
    EXPECT_NEAR(AActual, AExpected, 1e-11 * std::max(1.0, std::fabs(AExpected))) << AWhat;
}

} // namespace

TEST(ZoneRoomStep, FirstStepOfTheFireRoomByHand)
{
    auto m = FireRoom(PoolFire(1), false);
    const auto rec = RunRecorded(*m);
    const TRoomData &d = rec[1].d[0];
    const double S = 9, H = 3, Tau = 0.05;

    const double psi = PoolRate(Tau);
    const double Q = psi * 13.8e6;
    // No heat release yet in the previous step; the plume starts at the ceiling.
    const double G = Plume(Q - 0.55 * 0, H);
    const double heat = Q * dt / (RoT * Cp * S);
    const double a = H - G * dt / (ro0 * S);
    const double YkP = a - heat; // nothing left the room in the previous step
    // No mass in the layer yet: ambient density, so no buoyancy drives smoke out.
    const double Gkm = 0 + G;
    const double Gmm = 0 + 0 + 0;
    const double Qw2 = 0.55 * Q;
    const double Yk = a - heat + Qw2 * dt / (RoT * Cp * S);
    const double Ro2 = (Gkm * dt - Gmm * dt) / ((H - Yk) * S);
    const double Gd = std::min(360 * Ro2 / 3600, G);

    ExpectClose(d.iParams_i0.Fp, 4, "Fp");
    ExpectClose(d.iParams_i0.PSIud, psi, "PSIud");
    ExpectClose(d.Qpozh, Q, "Qpozh");
    ExpectClose(d.Qw2, Qw2, "Qw2");
    ExpectClose(d.iParams_i0.Gk, G, "Gk");
    ExpectClose(d.iParams_i0.YkP, YkP, "YkP");
    EXPECT_EQ(d.Ro2P, ro0);
    EXPECT_EQ(d.T2P, T0);
    EXPECT_EQ(d.iParams_i0.Gm, 0);
    ExpectClose(d.Gkm, Gkm, "Gkm");
    EXPECT_EQ(d.Gmm, 0);
    ExpectClose(d.iParams_i0.Yk, Yk, "Yk");
    ExpectClose(d.iParams_i0.Ro2, Ro2, "Ro2");
    ExpectClose(d.iParams_i0.T2, RoT / Ro2, "T2");
    ExpectClose(d.iParams_i0.Gd, Gd, "Gd");
    EXPECT_LT(Gd, G) << "the fixture must not cap the exhaust";
}

TEST(ZoneRoomStep, LaterStepCountsThePreviousOutflowAndExhaust)
{
    auto m = FireRoom(PoolFire(20), false);
    const auto rec = RunRecorded(*m);
    // Step 2 follows a step with exhaust but no outflow yet; step 300 one with both.
    for (const int k : {2, 300}) {
        SCOPED_TRACE(k);
        const TRoomData &before = rec[k - 1].d[0];
        const TiParams &was = before.iParams_i0;
        const TRoomData &d = rec[k].d[0];
        if (k > 2) {
            ASSERT_GT(was.Gm, 0);
        }
        ASSERT_GT(was.Gd, 0);
        const double S = 9, H = 3, Tau = rec[k].Tau;
        ASSERT_NEAR(Tau, k * dt, 1e-9);

        const double Q = PoolRate(Tau) * 13.8e6;
        const double Qw2was = 0.55 * before.Qpozh; // the walls' share is still last step's here
        const double G = Plume(Q - Qw2was, was.Yk);
        const double c1 = dt * was.T2 / (RoT * S);
        const double a = was.YkP - G * dt / (ro0 * S);
        const double heat = Q * dt / (RoT * Cp * S);
        const double YkP = a + was.Gm * c1 - heat + Qw2was * dt / (RoT * Cp * S) + was.Gd * c1;
        const double Ro2P = (before.Gkm * dt - before.Gmm * dt) / ((H - YkP) * S);
        ASSERT_GT(YkP, 0.2) << "the temporary leak must stay shut";
        ASSERT_LT(YkP, H);
        const double Gm = BuoyantFlow(3, YkP, Ro2P); // the door reaches the ceiling: Z = H = Zt
        const double Gmm = before.Gmm + Gm + was.Gd;
        const double Gkm = before.Gkm + G;
        const double Yk = a + Gm * dt * (RoT / Ro2P) / (RoT * S) - heat + 0.55 * Q * dt / (RoT * Cp * S);
        const double Ro2 = (Gkm * dt - Gmm * dt) / ((H - Yk) * S);
        const double Gd = std::min(360 * Ro2 / 3600, G);

        ExpectClose(d.iParams_i0.Gk, G, "Gk");
        ExpectClose(d.iParams_i0.YkP, YkP, "YkP");
        ExpectClose(d.Ro2P, Ro2P, "Ro2P");
        ExpectClose(d.T2P, RoT / Ro2P, "T2P");
        ExpectClose(d.iParams_i0.Gm, Gm, "Gm");
        ExpectClose(d.Gmm, Gmm, "Gmm");
        ExpectClose(d.Gkm, Gkm, "Gkm");
        ExpectClose(d.iParams_i0.Yk, Yk, "Yk");
        ExpectClose(d.iParams_i0.Ro2, Ro2, "Ro2");
        ExpectClose(d.iParams_i0.T2, RoT / Ro2, "T2");
        ExpectClose(d.iParams_i0.Gd, Gd, "Gd");
        EXPECT_GT(Gm, 0);
        EXPECT_LT(Gd, G) << "the fixture must not cap the exhaust";
    }
}

TEST(ZoneRoomStep, SmokePassesToTheNeighbourAndReachesItsLayerOneStepLater)
{
    auto m = FireRoom(PoolFire(20), true);
    const auto rec = RunRecorded(*m);
    const int k = 300;
    const TRoomData &fireWas = rec[k - 1].d[0];
    const TRoomData &fire = rec[k].d[0];
    const TRoomData &hallWas = rec[k - 1].d[1];
    const TRoomData &hall = rec[k].d[1];
    const TiParams &was = hallWas.iParams_i0;
    // The fire room's layer is below the door top, the hall's still above it: the door carries
    // one buoyant band both steps, and nothing comes back.
    for (const TStepState *s : {&rec[k - 1], &rec[k]}) {
        ASSERT_GT(s->d[0].iParams_i0.YkP, 0.2);
        ASSERT_LT(s->d[0].iParams_i0.YkP, 2);
        ASSERT_GE(s->d[1].iParams_i0.YkP, 2);
    }

    // What the fire room gave through the door in the previous step waited in the hall's
    // opening and enters the hall's layer now.
    const double fWas = BuoyantFlow(2, fireWas.iParams_i0.YkP, fireWas.Ro2P);
    ExpectClose(rec[k - 1].proems.Cell(1, 0)[0].Gm_in, fWas, "Gm_in after the previous step");
    ExpectClose(rec[k - 1].proems.Cell(1, 0)[0].T2_in, fireWas.T2P, "T2_in after the previous step");
    const double Gk = fireWas.T2P / T0 * fWas;
    const double A = fWas;

    // The hall has no fire: its layer moves by the inflow, the previous outflow and exhaust.
    const double S = 100, H = 3;
    const double c1 = dt * was.T2 / (RoT * S);
    const double a = was.YkP - Gk * dt / (ro0 * S);
    const double YkP = a + was.Gm * c1 + 0 + was.Gd * c1;
    const double Ro2P = (hallWas.Gkm * dt - hallWas.Gmm * dt) / ((H - YkP) * S);
    const double Gmm = hallWas.Gmm + 0 + was.Gd; // the hall's layer is above its only door
    const double Gkm = hallWas.Gkm + A;
    const double Yk = a + 0;
    const double Ro2 = (Gkm * dt - Gmm * dt) / ((H - Yk) * S);
    const double Gd = std::min(720 * Ro2 / 3600, A);
    ASSERT_GT(was.Gd, 0);
    ExpectClose(hall.iParams_i0.Gk, Gk, "hall Gk");
    ExpectClose(hall.iParams_i0.YkP, YkP, "hall YkP");
    ExpectClose(hall.Ro2P, Ro2P, "hall Ro2P");
    EXPECT_EQ(hall.iParams_i0.Gm, 0);
    ExpectClose(hall.Gmm, Gmm, "hall Gmm");
    ExpectClose(hall.Gkm, Gkm, "hall Gkm");
    ExpectClose(hall.iParams_i0.Yk, Yk, "hall Yk");
    ExpectClose(hall.iParams_i0.Ro2, Ro2, "hall Ro2");
    ExpectClose(hall.iParams_i0.T2, RoT / Ro2, "hall T2");
    ExpectClose(hall.iParams_i0.Gd, Gd, "hall Gd");
    EXPECT_LT(Gd, A) << "the fixture must not cap the hall's exhaust";

    // The fire room gives through both doors, and the hall's opening holds this step's share.
    const double Y = fire.iParams_i0.YkP;
    const double toHall = BuoyantFlow(2, Y, fire.Ro2P);
    const double outside = BuoyantFlow(3, Y, fire.Ro2P);
    ExpectClose(fire.iParams_i0.Gm, toHall + outside, "fire room Gm");
    ExpectClose(fire.Gmm, fireWas.Gmm + toHall + outside + fireWas.iParams_i0.Gd, "fire room Gmm");
    ExpectClose(rec[k].proems.Cell(1, 0)[0].Gm_in, toHall, "Gm_in");
    ExpectClose(rec[k].proems.Cell(1, 0)[0].T2_in, fire.T2P, "T2_in");
    EXPECT_EQ(rec[k].proems.Cell(0, 1)[0].Gm_in, 0) << "nothing came back";
}

TEST(ZoneRoomStep, OpeningsCarrySmokeOnlyWhenHotEnoughAndBeforeTheyClose)
{
    struct Case {
        const char *what;
        bool toHall; // the opening leads to the hall, else outside
        double bottom, height, Tv, Tz;
    };
    const Case cases[] = {
        {"window to the outside opens at 330 K", false, 2, 1, 330, 0},
        {"door to the outside closes at 6 s", false, 0, 3, 0, 6},
        {"door to the hall opens at 305 K", true, 0, 2.9, 305, 0},
        {"door to the hall closes at 6 s", true, 0, 2.9, 0, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TModelParams p = TypicalModelParams(); // a solid load: the layer heats up gradually
        p.Vlin = 0.03;
        p.Tmodel = 16;
        p.step = dt;
        auto m = std::make_unique<TZoneMath>();
        m->ModelParams = p;
        m->AddRoom(9, 12, 3, 50, 0, 1.7, QStringLiteral("А"), 0, false, true, 0, 1);
        m->AddRoom(100, 40, 3, 50, 0, 1.7, QStringLiteral("Б"), 0, false, false, 0, 2);
        if (c.toHall) {
            m->AddProem(0, 1, c.height, 0.9, c.bottom, c.Tv, c.Tz, 100, 0, 10);
            m->AddProem(1, 0, c.height, 0.9, c.bottom, c.Tv, c.Tz, 100, 0, 10);
        } else {
            m->AddProem(0, 0, c.height, 0.9, c.bottom, c.Tv, c.Tz, 100, 0, 10);
        }
        m->ochag_room = 0;
        SetProtectParams(*m);
        const auto rec = RunRecorded(*m);

        int open = 0, shut = 0;
        for (size_t v = 1; v < rec.size(); ++v) {
            const TRoomData &d = rec[v].d[0];
            const double Y = d.iParams_i0.YkP;
            ASSERT_GT(Y, 0.2) << v << ": the temporary leak must stay shut";
            // The flow through the opening alone: the fire room's outflow, or what waits in the
            // hall's side of the door.
            const double flow = c.toHall ? rec[v].proems.Cell(1, 0)[0].Gm_in : d.iParams_i0.Gm;
            if (c.toHall) {
                EXPECT_EQ(d.iParams_i0.Gm, flow) << v;
            }
            const bool smokeAtIt = c.bottom + c.height > Y && d.Ro2P < ro0;
            if (!smokeAtIt) {
                EXPECT_EQ(flow, 0) << v;
                continue;
            }
            const bool hot = d.T2P > c.Tv;
            const bool notClosed = c.Tz == 0 || rec[v].Tau < c.Tz;
            if (hot && notClosed) {
                ++open;
                EXPECT_GT(flow, 0) << v;
            } else {
                ++shut;
                EXPECT_EQ(flow, 0) << v << " at " << d.T2P << " K, " << rec[v].Tau << " s";
            }
        }
        EXPECT_GT(open, 0) << "the opening must carry smoke in some steps";
        EXPECT_GT(shut, 0) << "smoke must stand at the shut opening in some steps";
    }
}

TEST(ZoneRoomStep, EachOfTwoOpeningsBetweenTheSameRoomsCarriesItsOwnBand)
{
    // The fire room "А" of FireRoom(…, true) with a second opening to the hall beside its door
    // (and the same opening from the hall's side): wide or narrow, low or high, or entirely
    // below the layer. The door keeps 0.9 x 2 m from the floor.
    struct Case {
        const char *what;
        double bottom, height, width;
        bool carries; // reaches into the fire room's layer
    };
    const Case cases[] = {
        {"a wide opening higher up", 1.0, 1.5, 1.5, true},
        {"a narrow opening to the ceiling", 0.5, 2.5, 0.4, true},
        {"a low hatch below the layer", 0.0, 0.5, 0.8, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto m = FireRoom(PoolFire(20), true);
        m->AddProem(0, 1, c.height, c.width, c.bottom, 0, 0, 100, 0, 12);
        m->AddProem(1, 0, c.height, c.width, c.bottom, 0, 0, 100, 0, 12);
        const auto rec = RunRecorded(*m);
        const int k = 300;
        const TRoomData &fireWas = rec[k - 1].d[0];
        const TRoomData &fire = rec[k].d[0];
        const TRoomData &hall = rec[k].d[1];
        for (const TStepState *s : {&rec[k - 1], &rec[k]}) {
            ASSERT_GT(s->d[0].iParams_i0.YkP, 0.5);
            ASSERT_LT(s->d[0].iParams_i0.YkP, 2);
            ASSERT_GE(s->d[1].iParams_i0.YkP, 2.5) << "the hall's layer must stay above both openings";
        }

        // One buoyant band over the part of each opening in the layer (nothing below it).
        const auto band = [](double Zb, double Zt, double W, double Y, double rho) {
            if (Zt <= Y)
                return 0.0;
            const double h = Zt - std::max(Y, Zb);
            return std::sqrt(2 * g * (ro0 - rho) * h * rho) * 0.64 * W * h;
        };
        const auto flows = [&](const TRoomData &d) {
            const double Y = d.iParams_i0.YkP;
            return std::pair(band(0, 2, 0.9, Y, d.Ro2P),
                             band(c.bottom, c.bottom + c.height, c.width, Y, d.Ro2P));
        };
        const auto [door, second] = flows(fire);
        ExpectClose(rec[k].proems.Cell(1, 0)[0].Gm_in, door, "Gm_in of the door");
        ExpectClose(rec[k].proems.Cell(1, 0)[1].Gm_in, second, "Gm_in of the second opening");
        if (second > 0) {
            ExpectClose(rec[k].proems.Cell(1, 0)[1].T2_in, fire.T2P, "T2_in of the second opening");
        } else {
            EXPECT_EQ(rec[k].proems.Cell(1, 0)[1].T2_in, 0);
        }
        const double outside = BuoyantFlow(3, fire.iParams_i0.YkP, fire.Ro2P);
        ExpectClose(fire.iParams_i0.Gm, outside + door + second, "fire room Gm");

        // The hall takes both openings' smoke of the previous step into its layer.
        const auto [doorWas, secondWas] = flows(fireWas);
        ExpectClose(hall.iParams_i0.Gk, fireWas.T2P / T0 * doorWas + fireWas.T2P / T0 * secondWas, "hall Gk");
        if (c.carries) {
            EXPECT_GT(second, 0.1 * door) << "the fixture must let smoke through the second opening";
        } else {
            EXPECT_EQ(second, 0);
        }
    }
}
