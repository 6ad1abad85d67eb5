// The run of the zone model: room step, opening flows, hazard factors and the time loop.
// The evaluation and summation order of every formula is kept as written: results must not
// depend on how the rooms are stored.
#include "zone/u_Ovindra.h"

#include "base/u_Errors.h"
#include "base/u_RunMemory.h"
#include "zone/u_VectorState.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

namespace {

constexpr double G = 9.81;
constexpr double RoT = 353.5138; // ambient density times ambient temperature of air
constexpr double AmbientVisibility = 50;
constexpr double O2Share = 0.23;
// The counters of a run as it forms them, in doubles so that nothing overflows on the way.
struct TRunCounts {
    double Steps = 0;
    double StepsInPoint = 0;
    double ResultPoints = 0;
};
TRunCounts RunCountsOf(const TModelParams &mp, int32_t APointsPerSecond)
{
    TRunCounts c;
    if (!(mp.step > 0 && mp.step < 1) || mp.Tmodel < 0 || APointsPerSecond <= 0)
        return c; // a run the checks refuse
    c.Steps = std::nearbyint(mp.Tmodel / mp.step) + 1;
    c.StepsInPoint = std::nearbyint(1.0 / APointsPerSecond / mp.step);
    c.ResultPoints = std::max(std::nearbyint(double(mp.Tmodel) * APointsPerSecond) + 1,
                              std::floor(c.Steps / std::max(c.StepsInPoint, 1.0)));
    return c;
}

// What the allocator takes for a block of ABytes: its header, and the rounding to 16 bytes.
double AllocatedBytes(double ABytes)
{
    return ABytes <= 0 ? 0.0 : std::ceil((ABytes + 16) / 16) * 16;
}

double TextBytes(const QString &AText)
{
    return AText.isEmpty() ? 0.0 : AllocatedBytes(24 + (double(AText.capacity()) + 1) * 2);
}

inline double NotNegative(double x)
{
    return x < 0 ? 0.0 : x; // a NaN stays NaN, so the hazard check still sees it
}

// x / y without the division when x is zero and y positive: the quotient is then x itself, its
// sign included. A room without a fire or without exhaust divides zeros at every step.
inline double OverPositive(double x, double y)
{
    return x == 0 && y > 0 ? x : x / y;
}

QString RoomText(const TRoomData *d)
{
    return d ? d->name : QString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Physics

namespace ZonePhysics {

double FireArea(TGorNagruzka kind, double Vlin, double mf, double psi, double stripWidth, double Tau,
                double Fmax)
{
    double Fp;
    switch (kind) {
    case gnAqua:
        Fp = Fmax;
        break;
    case gnHard: {
        const double ts = mf / psi;
        if (Tau <= ts) {
            const double r = Vlin * Tau;
            Fp = std::numbers::pi * (r * r);
        } else {
            Fp = std::numbers::pi * (Vlin * Vlin) * ts * (2 * Tau - ts);
        }
        break;
    }
    case gnHardLinear:
        Fp = 2 * Vlin * Tau * stripWidth;
        break;
    default:
        QvAssertFail("Unknown ModelParams.GorNagruzka", __FILE__, __LINE__);
    }
    if (Fp > Fmax)
        Fp = Fmax;
    return Fp;
}

double TPlume::Flow(TproizvodKol kind, double Qc, double Fp, double z, double Ro0, double T0)
{
    const uint64_t key[4] = {std::bit_cast<uint64_t>(Qc), std::bit_cast<uint64_t>(Fp),
                             std::bit_cast<uint64_t>(Ro0), std::bit_cast<uint64_t>(T0)};
    if (!FReady || kind != FKind || !std::equal(std::begin(key), std::end(key), FKey)) {
        FReady = true;
        FKind = kind;
        std::copy(std::begin(key), std::end(key), FKey);
        FQc = Qc;
        FQk = Qc / 1000;
        FFactorReady[0] = FFactorReady[1] = false;
        switch (kind) {
        case tanaka:
            FScale = 0.21 * std::pow(G * (Ro0 * Ro0) * Qc / (1040 * T0), 1.0 / 3.0);
            FBase = 1.5 * std::sqrt(Fp);
            break;
        case mccefry:
            FScale = std::pow(FQk, 0.4);
            FFactor[0] = 0.011 * FQk;
            FFactor[1] = 0.026 * FQk;
            FFactor[2] = 0.124 * FQk;
            break;
        case NFPA92B:
            FBase = 0.166 * std::pow(FQk, 0.4);
            break;
        }
    }
    switch (kind) {
    case tanaka:
        return FScale * std::pow(FBase + z, 5.0 / 3.0);
    case mccefry: {
        const double x = z / FScale;
        if (x < 0)
            return 0;
        if (x < 0.08)
            return FFactor[0] * std::pow(x, 0.566);
        if (x < 0.2)
            return FFactor[1] * std::pow(x, 0.909);
        return FFactor[2] * std::pow(x, 1.895);
    }
    case NFPA92B:
        if (z > FBase) {
            if (!FFactorReady[0]) {
                FFactorReady[0] = true;
                FFactor[0] = 0.071 * std::pow(FQk, 1.0 / 3.0);
                FFactor[1] = 1.8e-6 * FQc;
            }
            return FFactor[0] * std::pow(z, 5.0 / 3.0) + FFactor[1];
        }
        if (!FFactorReady[1]) {
            FFactorReady[1] = true;
            FFactor[2] = 0.032 * std::pow(FQk, 0.6);
        }
        return FFactor[2] * z;
    }
    return 0;
}

double HeatFlux(double Q, double L)
{
    const double h = L / 2;
    return 0.35 * Q / (4 * std::numbers::pi * (h * h));
}

} // namespace ZonePhysics

// ---------------------------------------------------------------------------------------------
// Opening flow

namespace {

// Smoke mass flow through an opening of sill Zb and top Zt (above the floor of the room that
// pushes), kg/s. Y: the pushing room's predicted layer boundary; Z: the other side's level (its
// boundary raised by the sill, or the room's height towards the outside); ror, Tr: the layer's
// density and temperature; dRor: the layer's density gain over the step; dRoj: how much denser
// the other side's layer is.
inline double OpeningFlow(double Y, double Z, double Zb, double Zt, double Mu, double Width, double ro0,
                          double ror, double Tr, double dRor, double dRoj)
{
    const auto B1 = [&] { return NotNegative(G * (ro0 - ror)); };
    const auto B2 = [&] { return NotNegative(G * (ro0 - ror) + 287 * dRor * Tr); };
    const auto B3 = [&] { return NotNegative(G * Z * (ro0 - ror) + G * dRoj); };
    const auto B4 = [&] { return NotNegative(G * Z * (ro0 - ror) + 287 * dRor * Tr + G * dRoj); };
    const auto B5 = [&] { return NotNegative(287 * dRor * Tr + G * dRoj); };
    // One band: pressure p over the band height h.
    const auto band = [&](double p, double h) {
        const double f = std::sqrt(2 * p * ror) * Mu * Width * h;
        return f < 0 ? 0.0 : f;
    };

    if (Y <= 0 && Z >= Zt) { // 1
        const double h = Zt - Zb - Y;
        return band(B2() * h, h);
    }
    if (0 < Y && Zb <= Y && Y < Zt && Z >= Zt) { // 2
        const double h = Zt - Y;
        return band(B1() * h, h);
    }
    if (0 < Y && Y < Zb && Z >= Zt) { // 3
        const double h = Zt - Zb;
        return band(B1() * h, h);
    }
    if (0 < Y && Zb <= Y && Y < Zt && Y < Z && Z < Zt) // 4
        return band(B1() * (Z - Y), Z - Y) + band(B3() * (Zt - Z), Zt - Z);
    if (0 < Y && Y < Zb && Zb < Z && Z < Zt) // 5
        return band(B1() * (Z - Zb), Z - Zb) + band(B3() * (Zt - Z), Zt - Z);
    if (0 < Y && Y < Zb && Y < Z && Z <= Zb) { // 6
        const double h = Zt - Zb;
        return band(B3() * h, h);
    }
    if (Y <= 0 && 0 < Z && Zb < Z && Z < Zt) // 7: the lower band's pressure counts from Y
        return band(B2() * (Z - Zb - Y), Z - Zb) + band(B4() * (Zt - Z), Zt - Z);
    if (Y <= 0 && 0 < Z && Z < Zb) { // 8
        const double h = Zt - Zb - Y;
        return band(B4() * h, h);
    }
    if (Y <= 0 && Z <= 0) { // 9
        const double h = Zt - Zb - Y;
        return band(B5() * h, h);
    }
    return 0;
}

} // namespace

double TZoneMath::ProemFlow(const TRoomData &d, int r, int j, const TProem &P) const
{
    const TRoomData *dj = nullptr;
    if (j != r)
        dj = FRooms.empty() ? Room[size_t(j)]->FDataList[0].get() : FRooms[size_t(j)].d;
    const double Z = dj ? dj->iParams_i0.YkP + P.Bottom : d.Height;
    const double ror = d.Ro2P;
    const double dRor = std::max(0.0, d.Ro2P - d.iParams_i1.Ro2);
    const double roj = dj ? dj->Ro2P : 0.0;
    const double dRoj = std::max(0.0, roj - ror);
    return OpeningFlow(d.iParams_i0.YkP, Z, P.Bottom, P.Bottom + P.Height, P.Mu, P.Width, ModelParams.Ro0,
                       ror, d.T2P, dRor, dRoj);
}

// ---------------------------------------------------------------------------------------------
// Room step

// A step of every room in three passes. The predicted layer of a room depends only on its own
// previous values and on the smoke it received in the previous step; the flow through an opening
// depends only on the predicted layers of its two sides; the corrected layer on the flows. So the
// predicted layers are computed for all rooms first, then the openings are walked in the order
// in which the rooms take smoke (which decides the openings through which both sides would push),
// then the corrected layers follow. Every value is computed by the same operations in the same
// order as a room-by-room step would.
void TZoneMath::StepRooms()
{
    const int n = int(FRooms.size());
    // The first step leaves the initial state, the second shows the state kept; steps after
    // them may be left out for a room at rest.
    const bool mayRest = !ReferenceMode && Currstep >= 3;
    for (int r = 0; r < n; ++r) {
        TZoneRoomRun &rr = FRooms[size_t(r)];
        rr.resting = mayRest && rr.mayRest && !rr.reached;
        if (rr.resting)
            rr.room->calculated_step = Currstep;
        else
            PredictRoom(r);
    }
    PushSmoke(ochag_room);
    for (int r = 0; r < n; ++r)
        if (FRooms[size_t(r)].step < Currstep)
            PushSmoke(r);
    for (int r = 0; r < n; ++r)
        if (!FRooms[size_t(r)].resting)
            CorrectRoom(r);
}

// The predicted layer; the room takes the smoke its neighbours gave in the previous step.
void TZoneMath::PredictRoom(int r)
{
    TZoneRoomRun &rr = FRooms[size_t(r)];
    TRoomData &d = *rr.d;
    const TModelParams &mp = ModelParams;
    const TProtectParams &pp = ProtectParams;
    TiParams &i0 = d.iParams_i0;
    TiParams &i1 = d.iParams_i1;
    const double tau = Tau;

    rr.room->calculated_step = Currstep;
    // The step moves on here rather than in a pass over all entries after the step: nobody
    // reads this room's current values before it has been predicted in the step.
    // Of the previous step the room reads only these: the rest of the record is moved once, when
    // the run ends. Every other value is written below or stays 0 in this room.
    const double T0 = mp.T0;
    const double YkP1 = i0.YkP, T21 = i0.T2, Gm1 = i0.Gm, Gd1 = i0.Gd, Ro21 = i0.Ro2;
    i1.Yk = i0.Yk;
    i1.YkP = YkP1;
    i1.T2 = T21;
    i1.Gm = Gm1;
    i1.Gd = Gd1;
    i1.Ro2 = Ro21;
    const double Qw2Was = 0.55 * d.Qpozh; // the previous step's heat release

    double Gk = 0, A = 0;
    if (r == ochag_room) {
        const double Fmax = mp.FpMax > 0 ? mp.FpMax : d.FS;
        double psi = mp.PSIud_orig;
        if (rr.room->AutoPAvl)
            psi = psi / 2.0;
        const double Fp = ZonePhysics::FireArea(mp.GorNagruzka, mp.Vlin, mp.mf, psi,
                                                FModelParamsEx->WidthOfStripOfCombustibleLoad_b, tau, Fmax);
        i0.Fp = Fp;
        if (mp.GorNagruzka == gnAqua)
            i0.PSIud = std::sqrt(tau / 1800) * pp.NuMulPsi * Fp;
        else
            i0.PSIud = pp.NuMulPsi * Fp;
        d.Qpozh = i0.PSIud * mp.Qn;
        const double Qc = d.Qpozh - Qw2Was;
        const double Gp = FPlume.Flow(mp.ProizvodKol, Qc, Fp, i0.Yk, mp.Ro0, mp.T0);
        Gk = Gp;
        A = Gp;
    }

    // Smoke the neighbours gave since this room last ran.
    const double noHeat = FNoInflowHeat;
    TZoneInflowCell *const inEnd = FInflows.data() + rr.in1;
    for (TZoneInflowCell *in = FInflows.data() + rr.in0; in != inEnd; ++in) {
        TProem &P = *in->P;
        const double g = P.Gm_in;
        Gk += in->heat * g;
        A += g;
        P.Gm_in = 0;
        P.T2_in = 0;
        in->heat = noHeat;
    }

    const double S = d.FS;
    const double H = d.Height;
    const double dt = mp.step;
    const double c1f = dt * T21 / rr.KT;
    const double a = YkP1 - Gk * dt / rr.KR;
    const double b = Gm1 * c1f;
    const double q2 = OverPositive(Qw2Was * dt, rr.KQ);
    const double e = Gd1 * c1f;
    const bool fireHeat = d.IsOchag;
    const double heat = fireHeat ? d.Qpozh * dt / rr.KQ : 0.0;
    double YkP;
    if (fireHeat)
        YkP = a + b - heat + q2 + e;
    else
        YkP = a + b + q2 + e;
    double Ro2P;
    if (H - YkP <= 1e-11 || d.Gkm - d.Gmm <= 1e-11)
        Ro2P = mp.Ro0;
    else
        Ro2P = (d.Gkm * dt - d.Gmm * dt) / ((H - YkP) * S);
    const double T2P = pp.Ro0MulT0 / Ro2P;
    i0.YkP = YkP;
    d.Ro2P = Ro2P;
    d.T2P = T2P;

    rr.Gk = Gk;
    rr.A = A;
    rr.a = a;
    rr.heat = heat;
    rr.dRor = std::max(0.0, Ro2P - Ro21);
    rr.heatOut = OverPositive(T2P, T0); // what the receivers take of T2P, divided once
}

// The smoke room r gives away in the step. A neighbour whose openings have not been walked yet
// in this step is walked first: smoke that it pushes into this room stops this room from pushing
// back through the same opening.
void TZoneMath::PushSmoke(int r)
{
    TZoneRoomRun &rr = FRooms[size_t(r)];
    const TRoomData &d = *rr.d;
    const int step = Currstep;
    const double tau = Tau;
    rr.step = step;
    if (rr.resting)
        return; // its layer is at the ceiling, above every opening
    const double YkP = d.iParams_i0.YkP, Ro2P = d.Ro2P, T2P = d.T2P, H = d.Height;
    const double dRor = rr.dRor, heatOut = rr.heatOut;
    const double ro0 = ModelParams.Ro0;
    double Gm = 0;
    const TZoneProemCell *const cellEnd = FCells.data() + rr.c1;
    for (const TZoneProemCell *cell = FCells.data() + rr.c0; cell != cellEnd; ++cell) {
        const TProem &P = *cell->P;
        const double Zt = P.Bottom + P.Height;
        if (!(Zt > YkP && T2P > P.Tv && (tau < P.Tz || P.Tz == 0)))
            continue;
        const TRoomData *dj = cell->dj;
        double Z = H, roj = 0.0; // the outside
        if (dj) {
            if (P.Gm_in != 0)
                continue; // the neighbour has pushed smoke through it in this step
            TZoneRoomRun &rj = FRooms[size_t(cell->j)];
            if (rj.step < step)
                PushSmoke(cell->j);
            rj.reached = true;
            Z = dj->iParams_i0.YkP + P.Bottom;
            roj = dj->Ro2P;
        }
        const double f =
            OpeningFlow(YkP, Z, P.Bottom, Zt, P.Mu, P.Width, ro0, Ro2P, T2P, dRor, std::max(0.0, roj - Ro2P));
        Gm += f;
        if (dj) {
            cell->Rev->Gm_in = f;
            cell->Rev->T2_in = T2P;
            cell->revIn->heat = heatOut;
        }
    }
    rr.Gm = Gm;
}

// The corrected layer, from the smoke given away.
void TZoneMath::CorrectRoom(int r)
{
    const TZoneRoomRun &rr = FRooms[size_t(r)];
    TRoomData &d = *rr.d;
    const TModelParams &mp = ModelParams;
    TiParams &i0 = d.iParams_i0;
    const double S = d.FS;
    const double H = d.Height;
    const double dt = mp.step;
    const double Gm = rr.Gm, A = rr.A, a = rr.a;

    const double GmmNow = d.Gmm + Gm + d.iParams_i1.Gd;
    const double GkmNow = d.Gkm + A;
    const double Qw2 = 0.55 * d.Qpozh;

    const double c2 = dt * d.T2P / rr.KT;
    const double b2 = Gm * c2;
    const double q2n = OverPositive(Qw2 * dt, rr.KQ);
    double Yk;
    if (d.IsOchag)
        Yk = a + b2 - rr.heat + q2n;
    else
        Yk = a + b2 + q2n;

    double Ro2;
    if (H - Yk <= 1e-11 || GkmNow - GmmNow <= 1e-11)
        Ro2 = mp.Ro0;
    else
        Ro2 = (GkmNow * dt - GmmNow * dt) / ((H - Yk) * S);

    double gd = 0;
    if (Tau > mp.Td) {
        gd = OverPositive(d.Gd * Ro2, 3600);
        if (gd > A)
            gd = A;
    }

    d.Gmm = GmmNow;
    d.Gkm = GkmNow;
    d.Qw2 = Qw2;
    i0.Gk = rr.Gk;
    i0.Gm = Gm;
    i0.Gd = gd;
    i0.Ro2 = Ro2;
    i0.T2 = ProtectParams.Ro0MulT0 / Ro2;
    i0.Yk = Yk < 0 ? 0 : Yk; // the density above keeps the volume of the negative boundary
}

// The room's step as one piece, each value written where the step's description has it: the
// three passes above give the same numbers, and the reference run steps with this one.
void TZoneMath::CalcRoom(int r)
{
    TRoom &R = *Room[size_t(r)];
    TRoomData &d = *R.FDataList[0];
    const TModelParams &mp = ModelParams;
    const TProtectParams &pp = ProtectParams;
    TiParams &i0 = d.iParams_i0;
    const TiParams &i1 = d.iParams_i1;

    R.calculated_step = Currstep;
    d.Qw2 = 0.55 * d.Qpozh; // the previous step's heat release

    double A = 0;
    if (r == ochag_room) {
        const double Fmax = mp.FpMax > 0 ? mp.FpMax : d.FS;
        double psi = mp.PSIud_orig;
        if (R.AutoPAvl)
            psi = psi / 2.0;
        const double Fp = ZonePhysics::FireArea(mp.GorNagruzka, mp.Vlin, mp.mf, psi,
                                                FModelParamsEx->WidthOfStripOfCombustibleLoad_b, Tau, Fmax);
        i0.Fp = Fp;
        if (mp.GorNagruzka == gnAqua)
            i0.PSIud = std::sqrt(Tau / 1800) * pp.NuMulPsi * Fp;
        else
            i0.PSIud = pp.NuMulPsi * Fp;
        d.Qpozh = i0.PSIud * mp.Qn;
        // The plume over the boundary of the previous step, from the convective heat release.
        const double z = i1.Yk;
        const double Qc = d.Qpozh - d.Qw2;
        const double Qk = Qc / 1000;
        double Gp = 0;
        switch (mp.ProizvodKol) {
        case tanaka:
            Gp = 0.21 * std::pow(G * (mp.Ro0 * mp.Ro0) * Qc / (1040 * mp.T0), 1.0 / 3.0) *
                 std::pow(1.5 * std::sqrt(Fp) + z, 5.0 / 3.0);
            break;
        case mccefry: {
            const double x = z / std::pow(Qk, 0.4);
            if (x < 0)
                Gp = 0;
            else if (x < 0.08)
                Gp = 0.011 * Qk * std::pow(x, 0.566);
            else if (x < 0.2)
                Gp = 0.026 * Qk * std::pow(x, 0.909);
            else
                Gp = 0.124 * Qk * std::pow(x, 1.895);
            break;
        }
        case NFPA92B:
            if (z > 0.166 * std::pow(Qk, 0.4))
                Gp = 0.071 * std::pow(Qk, 1.0 / 3.0) * std::pow(z, 5.0 / 3.0) + 1.8e-6 * Qc;
            else
                Gp = 0.032 * std::pow(Qk, 0.6) * z;
            break;
        }
        i0.Gk = Gp;
        A = Gp;
    }

    // The smoke the neighbours gave since this room last ran.
    for (TProemMatrix::TCell &cell : Proems.Row(size_t(r))) {
        if (cell.j == r)
            continue;
        for (TProem &P : cell.List) {
            i0.Gk += P.T2_in / mp.T0 * P.Gm_in;
            A += P.Gm_in;
            P.Gm_in = 0;
            P.T2_in = 0;
        }
    }

    // The predicted layer.
    const double S = d.FS;
    const double dt = mp.step;
    const double ro0 = mp.Ro0;
    const double c1 = dt * i1.T2 / (pp.Ro0MulT0 * S);
    const double a = i1.YkP - i0.Gk * dt / (ro0 * S);
    const double b = i1.Gm * c1;
    const double q2 = d.Qw2 * dt / (pp.Ro0MulT0Mul1040 * S);
    const double e = i1.Gd * c1;
    double YkP;
    if (d.IsOchag)
        YkP = a + b - d.Qpozh * dt / (pp.Ro0MulT0Mul1040 * S) + q2 + e;
    else
        YkP = a + b + q2 + e;
    i0.YkP = YkP;
    if (d.Height - YkP <= 1e-11 || d.Gkm - d.Gmm <= 1e-11)
        d.Ro2P = ro0;
    else
        d.Ro2P = (d.Gkm * dt - d.Gmm * dt) / ((d.Height - YkP) * S);
    d.T2P = pp.Ro0MulT0 / d.Ro2P;

    // The smoke given away; a neighbour that has not run in this step runs before it takes any.
    i0.Gm = 0;
    for (TProemMatrix::TCell &cell : Proems.Row(size_t(r))) {
        const int j = cell.j;
        TProemList &list = cell.List;
        for (size_t k = 0; k < list.size(); ++k) {
            TProem &P = list[k];
            if (!(P.Bottom + P.Height > i0.YkP && d.T2P > P.Tv && (Tau < P.Tz || P.Tz == 0)))
                continue;
            if (j == r) {
                i0.Gm += ProemFlow(d, r, r, P);
            } else if (P.Gm_in == 0) {
                if (Room[size_t(j)]->calculated_step < Currstep)
                    CalcRoom(j);
                const double f = ProemFlow(d, r, j, P);
                i0.Gm += f;
                TProem &back = (*Proems.Find(size_t(j), size_t(r)))[k];
                back.Gm_in = f;
                back.T2_in = d.T2P;
            }
        }
    }

    d.Gmm = d.Gmm + i0.Gm + i1.Gd;
    d.Gkm = d.Gkm + A;
    d.Qw2 = 0.55 * d.Qpozh;

    // The corrected layer.
    const double c2 = dt * d.T2P / (pp.Ro0MulT0 * S);
    const double b2 = i0.Gm * c2;
    const double q2n = d.Qw2 * dt / (pp.Ro0MulT0Mul1040 * S);
    double Yk;
    if (d.IsOchag)
        Yk = a + b2 - d.Qpozh * dt / (pp.Ro0MulT0Mul1040 * S) + q2n;
    else
        Yk = a + b2 + q2n;
    i0.Yk = Yk;
    double Ro2;
    if (d.Height - Yk <= 1e-11 || d.Gkm - d.Gmm <= 1e-11)
        Ro2 = ro0;
    else
        Ro2 = (d.Gkm * dt - d.Gmm * dt) / ((d.Height - Yk) * S);
    i0.Ro2 = Ro2;
    i0.T2 = pp.Ro0MulT0 / Ro2;

    // The exhaust, at most what entered in the step.
    if (Tau > mp.Td) {
        double gd = d.Gd * Ro2 / 3600;
        if (gd > A)
            gd = A;
        i0.Gd = gd;
    }

    if (Yk < 0)
        i0.Yk = 0; // the density above keeps the volume of the negative boundary
}

// ---------------------------------------------------------------------------------------------
// Hazard factors

void TZoneMath::CalcOFP(int i, bool AFull)
{
    TRoom &R = *Room[size_t(i)];
    const TModelParams &mp = ModelParams;
    const double dt = mp.step;
    const double ro0 = mp.Ro0;
    const double T0 = mp.T0;
    const double tModel = mp.Tmodel;
    const double tc = Currstep * dt;
    const bool mean = mp.sredneobyem_ofp;
    const bool fireRoom = i == ochag_room;
    const bool inRun = FRooms.size() == Room.size();

    // Inflows since the room's step; the same for every entry of the room, since entries of
    // other rooms do not change while this room is evaluated.
    double inSmoke = 0, inO2 = 0, inGas[3] = {0, 0, 0};
    if (!fireRoom && inRun) {
        const TZoneRoomRun &rr = FRooms[size_t(i)];
        const TZoneInflowCell *const inEnd = FInflows.data() + rr.in1;
        for (const TZoneInflowCell *in = FInflows.data() + rr.in0; in != inEnd; ++in) {
            const double g = in->P->Gm_in;
            if (!(g > 0))
                continue;
            const TRoomData &ej = *in->dj;
            inSmoke += g * ej.M / ej.iParams_i0.Ro2;
            inO2 += g * ej.xO2;
            for (int n = 0; n < 3; ++n)
                inGas[n] += g * ej.xi[n];
        }
    }

    const TRoomData *fire =
        inRun ? FRooms[size_t(ochag_room)].d : Room[size_t(ochag_room)]->FDataList[0].get();

    const uint8_t *twin = inRun ? &FTwin[size_t(FRooms[size_t(i)].twin0)] : nullptr;
    const size_t entries = R.FDataList.size();
    for (size_t ei = 0; ei < entries; ++ei) {
        TRoomData &e = *R.FDataList[ei];
        TiParams &p = e.iParams_i0;
        if (twin && twin[ei]) {
            // Same height, area, light and exposure as entry 0, which has just been evaluated
            // with the same layer values: the same operations give the same numbers. Nothing
            // reads a twin between the steps whose values are kept, so it is copied only then.
            if (!AFull)
                continue;
            const TRoomData &e0 = *R.FDataList[0];
            const TiParams &p0 = e0.iParams_i0;
            p.OFP_T = p0.OFP_T;
            p.OFP_L = p0.OFP_L;
            p.OFP_RoO2 = p0.OFP_RoO2;
            p.OFP_q = p0.OFP_q;
            for (int n = 0; n < 3; ++n) {
                p.OFP_Roi[n] = p0.OFP_Roi[n];
                e.xi[n] = e0.xi[n];
                e.mi[n] = e0.mi[n];
                e.t_OFP_Roi[n] = e0.t_OFP_Roi[n];
            }
            e.M = e0.M;
            e.Sopt = e0.Sopt;
            e.xO2 = e0.xO2;
            e.mO2 = e0.mO2;
            e.t_OFP_T = e0.t_OFP_T;
            e.t_OFP_L = e0.t_OFP_L;
            e.t_OFP_RoO2 = e0.t_OFP_RoO2;
            e.t_OFP_q = e0.t_OFP_q;
            e.t_OFP_max = e0.t_OFP_max;
            continue;
        }
        // The layer values and the entry's fixed data, read once: nothing below writes them.
        const double Yk = p.Yk, Ro2 = p.Ro2, T2 = p.T2, Gm = p.Gm, Gd = p.Gd, Gk = p.Gk, PSIud = p.PSIud;
        const double H = e.Height, hr = e.hr, FS = e.FS;
        const double layerMass = e.Gkm - e.Gmm;

        double tMax = e.t_OFP_max;
        const auto record = [&](double &t) {
            if (t == tModel) {
                t = tc;
                if (tc > tMax)
                    tMax = tc;
            }
        };
        bool failed = false;
        // A factor whose critical time is known is needed only where it is stored; the balances
        // behind it move on at every step all the same.
        const bool openT = AFull || e.t_OFP_T == tModel;
        const bool openL = AFull || e.t_OFP_L == tModel;
        const bool openO2 = AFull || e.t_OFP_RoO2 == tModel;
        const bool openGas[3] = {AFull || e.t_OFP_Roi[0] == tModel, AFull || e.t_OFP_Roi[1] == tModel,
                                 AFull || e.t_OFP_Roi[2] == tModel};

        // Height profile. An entry outside the layer (or in a layer of no thickness) sees
        // ambient air; w = 0 at the boundary itself.
        enum { Ambient, Mean, Profile } mode;
        double w = 0, z = 0;
        // Between stored points a factor's value is needed only to see whether it reaches its
        // limit. For z in (0, 1] the profile factor w = z e^(1.4 z) lies between the bounds
        // below (e^x above its tangent and below its chord), widened far beyond rounding; each
        // value is a chain of operations monotonic in w, so when neither bound reaches the
        // limit, w itself does not either and its exponential is not computed.
        double wLow = 0, wHigh = 0;
        bool wKnown = true;
        if (Yk > hr) {
            mode = Ambient;
        } else if (mean) {
            mode = Mean;
        } else {
            const double thickness = H - Yk;
            if (thickness <= 0) {
                mode = Ambient;
            } else {
                mode = Profile;
                if (openT || openL || openO2 || openGas[0] || openGas[1] || openGas[2]) {
                    z = (hr - Yk) / thickness;
                    if (!AFull && z > 1e-150 && z <= 1) {
                        constexpr double chord = 3.0551999668446745; // e^1.4 - 1, rounded up
                        wKnown = false;
                        wLow = z * (1 + 1.4 * z) * (1 - 1e-9);
                        wHigh = z * (1 + chord * z) * (1 + 1e-9);
                    } else {
                        w = z * std::exp(1.4 * z);
                    }
                }
            }
        }
        // Only the bounds of w are known (the exponential is computed at the first factor that
        // needs w itself).
        const auto bounded = [&] { return mode == Profile && !wKnown; };
        // Whether the factor of value(w) can be left alone at this step: it is off its limit at
        // both bounds of w.
        const auto offLimit = [&](auto value, auto reached) {
            if (!bounded())
                return false;
            const double a = value(wLow), b = value(wHigh);
            return std::isfinite(a) && std::isfinite(b) && !reached(a) && !reached(b);
        };
        const auto knowW = [&] {
            if (!wKnown) {
                w = z * std::exp(1.4 * z);
                wKnown = true;
            }
        };

        // Temperature.
        const auto tValue = [&](double AW) { return T0 + (T2 - T0) * AW; };
        const auto tReached = [&](double v) { return v >= mp.T_pred; };
        if (openT && !offLimit(tValue, tReached)) {
            knowW();
            double v;
            if (mode == Ambient)
                v = T0;
            else if (mode == Mean)
                v = T2;
            else
                v = tValue(w);
            p.OFP_T = v;
            if (!std::isfinite(v))
                failed = true;
            else if (tReached(v))
                record(e.t_OFP_T);
        }

        // Smoke and visibility.
        double M = e.M;
        if (!failed) {
            const double src = fireRoom ? PSIud * mp.D * dt : inSmoke * dt;
            const double out = Gm * dt * M / Ro2;
            const double Sopt = e.Sopt + (src - out);
            e.Sopt = Sopt;
            if (H - Yk > 0) {
                M = Sopt / ((H - Yk) * FS);
                e.M = M;
            }
        }
        // The visibility factor is cached in the entry (and kept in the result file) where it is
        // first needed.
        const auto keL = [&] { return e.Ke() * 2.38; };
        const auto lValue = [&](double AW) {
            const double v = AW == 0 ? AmbientVisibility : keL() / (M * AW);
            return v > AmbientVisibility ? AmbientVisibility : v;
        };
        const auto lReached = [&](double v) { return v <= mp.L_pred; };
        // With a positive numerator and density the value falls as w grows: its bound at the
        // larger w alone tells.
        const auto lOffLimit = [&] {
            if (!bounded() || !(keL() > 0 && M > 0))
                return offLimit(lValue, lReached);
            const double least = lValue(wHigh);
            return std::isfinite(least) && !lReached(least);
        };
        if (!failed && openL && !lOffLimit()) {
            knowW();
            double v;
            if (mode == Ambient)
                v = AmbientVisibility;
            else if (mode == Mean)
                v = keL() / M;
            else
                v = lValue(w);
            if (v > AmbientVisibility)
                v = AmbientVisibility;
            p.OFP_L = v;
            if (!std::isfinite(v))
                failed = true;
            else if (lReached(v))
                record(e.t_OFP_L);
        }

        // Oxygen and the toxic gases leave with the outflow and the exhaust.
        const double outShare = (Gm + Gd) * dt;
        const double massDt = layerMass * dt;
        double xO2 = e.xO2;
        if (!failed) {
            const double src = fireRoom ? (Gk - PSIud * mp.Lo2) * O2Share * dt : inO2 * dt;
            const double out = outShare * xO2;
            const double mO2 = e.mO2 + (src - out);
            e.mO2 = mO2;
            if (layerMass > 0) {
                xO2 = mO2 / massDt;
                e.xO2 = xO2;
            }
        }
        const auto o2Value = [&](double AW) { return (xO2 * Ro2 - O2Share * ro0) * AW + O2Share * ro0; };
        const auto o2Reached = [&](double v) { return v <= mp.RoO2_pred; };
        if (!failed && openO2 && !offLimit(o2Value, o2Reached)) {
            knowW();
            double v;
            if (mode == Ambient)
                v = O2Share * ro0;
            else if (mode == Mean)
                v = xO2 * Ro2;
            else
                v = o2Value(w);
            p.OFP_RoO2 = v;
            if (!std::isfinite(v))
                failed = true;
            else if (o2Reached(v))
                record(e.t_OFP_RoO2);
        }

        // Toxic gases.
        for (int n = 0; n < 3 && !failed; ++n) {
            const double src = fireRoom ? PSIud * mp.Li[n] * dt : inGas[n] * dt;
            const double out = outShare * e.xi[n];
            const double mi = e.mi[n] + (src - out);
            e.mi[n] = mi;
            if (layerMass > 0)
                e.xi[n] = mi / massDt;
            const double xr = e.xi[n] * Ro2;
            const double limit = mp.Roi_pred[n];
            const auto value = [&](double AW) { return xr * AW; };
            const auto reached = [&](double v) { return v >= limit; };
            if (!openGas[n] || offLimit(value, reached))
                continue;
            knowW();
            double v;
            if (mode == Ambient)
                v = 0;
            else if (mode == Mean)
                v = xr;
            else
                v = value(w);
            p.OFP_Roi[n] = v;
            if (!std::isfinite(v))
                failed = true;
            else if (reached(v))
                record(e.t_OFP_Roi[n]);
        }

        // Heat flux: the fire room's entries and the points exposed to the fire elsewhere.
        const bool exposed = ei > 0 && e.IsOtherOchag();
        if (!failed && (fireRoom || exposed) && (AFull || e.t_OFP_q == tModel)) {
            double F, Q, L;
            if (fireRoom) {
                F = p.Fp;
                Q = e.Qpozh;
                L = e.IsOtherOchag() ? e.Dist2Evak : mp.Dist2Evak;
            } else {
                F = fire->iParams_i0.Fp;
                Q = fire->Qpozh;
                L = e.Dist2Evak;
            }
            const double v = F <= 0 ? 0.0 : ZonePhysics::HeatFlux(Q, L);
            p.OFP_q = v;
            if (!std::isfinite(v))
                failed = true;
            else if (v >= mp.q_pred)
                record(e.t_OFP_q);
        }
        e.t_OFP_max = tMax;

        if (failed) {
            FOfpError = true;
            throw EQvError(QStringLiteral("Критическая ошибка при выполнении расчета ОФП. Помещение \"%1\"")
                               .arg(RoomText(R.FDataList[0].get())));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The run

void TZoneMath::CheckBeforeRun() const
{
    const TModelParams &mp = ModelParams;
    if (Room.empty())
        throw EQvError(QStringLiteral("В модели нет помещений"));
    if (ochag_room < 0 || size_t(ochag_room) >= Room.size())
        throw EQvError(QStringLiteral("Не задано помещение очага пожара"));
    if (!(mp.step > 0 && mp.step < 1))
        throw EQvError(QStringLiteral("Шаг моделирования должен быть больше 0 и меньше 1 с"));
    if (mp.Tmodel < 0)
        throw EQvError(QStringLiteral("Время моделирования не может быть отрицательным"));
    if (PointsPerSecond <= 0)
        QvAssertFail("Assertion failure", __FILE__, __LINE__);

    const TRunCounts counts = RunCountsOf(mp, PointsPerSecond);
    constexpr double intMax = std::numeric_limits<int32_t>::max();
    if (counts.Steps >= intMax || counts.StepsInPoint >= intMax || counts.ResultPoints >= intMax - 1)
        throw EQvError(QStringLiteral("Слишком много шагов расчета: увеличьте шаг моделирования "
                                      "или уменьшите время моделирования"));
    // Whatever else the process holds, a run larger than its budget can never start.
    const double need = MemoryNeed();
    const double capacity = RunMemoryCapacity();
    if (capacity > 0 && need > capacity)
        throw EQvError(RunMemoryRefusal(need, capacity, 0));

    const size_t n = Room.size();
    QV_CHECK(Proems.size() == n);
    for (size_t i = 0; i < n; ++i) {
        for (const auto &entry : Room[i]->FDataList)
            QV_CHECK(entry); // every calculation point was added
        for (const TProemMatrix::TCell &cell : Proems.Row(i))
            if (size_t(cell.j) != i) // each opening from both sides
                QV_CHECK(Proems.Cell(size_t(cell.j), i).size() == cell.List.size());
        const TRoomData &d = *Room[i]->FDataList[0];
        if (!(d.FS > 0))
            throw EQvError(QStringLiteral("Площадь помещения \"%1\" должна быть больше 0").arg(d.name));
        if (!(d.Height > 0))
            throw EQvError(QStringLiteral("Высота помещения \"%1\" должна быть больше 0").arg(d.name));
        if (!(d.Lux > 0))
            throw EQvError(QStringLiteral("Освещенность помещения \"%1\" должна быть больше 0").arg(d.name));
    }

    if ((mp.GorNagruzka == gnHard || mp.GorNagruzka == gnHardLinear) && !(mp.Vlin > 0))
        throw EQvError(QStringLiteral("Линейная скорость распространения пламени должна быть больше 0: "
                                      "пожар не может распространяться"));
    // Without load per area a solid fire stops spreading at once (and McCaffrey's plume of no
    // heat is 0 / 0); without a burning rate nothing burns at all.
    const QString fireRoom = Room[size_t(ochag_room)]->FDataList[0]->name;
    const QString load = mp.GorNagruzkaText.trimmed().isEmpty()
                             ? QString()
                             : QStringLiteral(" \"%1\"").arg(mp.GorNagruzkaText.trimmed());
    if (mp.GorNagruzka == gnHard && !(mp.mf > 0))
        throw EQvError(
            QStringLiteral("Пожарная нагрузка%1 в помещении очага пожара \"%2\" должна быть больше "
                           "0 кг/м²: пожар не может развиваться")
                .arg(load, fireRoom));
    if (!(mp.PSIud_orig > 0))
        throw EQvError(
            QStringLiteral("Удельная скорость выгорания пожарной нагрузки%1 в помещении очага пожара "
                           "\"%2\" должна быть больше 0: пожар не может развиваться")
                .arg(load, fireRoom));
    if (mp.GorNagruzka == gnHardLinear && !(FModelParamsEx->WidthOfStripOfCombustibleLoad_b > 0))
        throw EQvError(QStringLiteral("Ширина полосы горючей нагрузки должна быть больше 0: "
                                      "пожар не может распространяться"));
}

double TZoneMath::MemoryNeed() const
{
    const double points = RunCountsOf(ModelParams, PointsPerSecond).ResultPoints + 1;
    // The model as it is built: its rooms with their entries, and the openings.
    double bytes = AllocatedBytes(double(Room.capacity()) * sizeof(void *));
    double entries = 0;
    for (const auto &room : Room) {
        if (!room)
            continue;
        bytes += AllocatedBytes(sizeof(TRoom)) +
                 AllocatedBytes(double(room->FDataList.capacity()) * sizeof(void *));
        for (const auto &e : room->FDataList)
            if (e) {
                entries += 1;
                bytes += AllocatedBytes(sizeof(TRoomData)) + TextBytes(e->name) + TextBytes(e->CalcPointName);
            }
    }
    bytes += double(Proems.HeldBytes());
    // The run's leak from every room: its opening, and the room's row of cells grown for it.
    for (size_t i = 0; i < Proems.size(); ++i)
        bytes += AllocatedBytes(sizeof(TProem)) +
                 AllocatedBytes(2 * double(Proems.Row(i).size() + 1) * sizeof(TProemMatrix::TCell));
    // The run's tables, grown by doubling, and the map that pairs the openings while they are made.
    const double rooms = double(Room.size());
    const double openings = double(Proems.Count()) + rooms;
    bytes += AllocatedBytes(rooms * sizeof(TZoneRoomRun)) +
             AllocatedBytes(2 * openings * sizeof(TZoneProemCell)) +
             AllocatedBytes(2 * openings * sizeof(TZoneInflowCell)) + AllocatedBytes(2 * entries) +
             openings * (AllocatedBytes(3 * sizeof(void *)) + 2 * sizeof(void *));
    // Every entry's stored points, as if each differed from the one before.
    constexpr double pointsMax = std::numeric_limits<int32_t>::max();
    bytes += entries * double(TiParamsArray::MaxHeldBytes(size_t(std::min(points, pointsMax))));
    return bytes;
}

void TZoneMath::AddTemporaryProems()
{
    for (size_t i = 0; i < Room.size(); ++i) {
        const TRoomData &d = *Room[i]->FDataList[0];
        AddProem(int(i), int(i), 0.2, 0.3 * d.Fp / 2, 0, 0, 0, 100, d.floor, TemporaryProemId);
    }
    FTemporaryProems = true;
}

void TZoneMath::RemoveTemporaryProems()
{
    FRooms.clear();
    FCells.clear();
    FInflows.clear();
    if (!FTemporaryProems)
        return;
    FTemporaryProems = false;
    for (size_t i = 0; i < Room.size() && i < Proems.size(); ++i)
        if (const TProemList *list = Proems.Find(i, i); list && list->back().FId == TemporaryProemId)
            Proems.PopBack(i, i);
}

void TZoneMath::BuildCells()
{
    const int n = int(Room.size());
    const TProtectParams &pp = ProtectParams;
    // Every inflow starts empty (T2_in = 0).
    FNoInflowHeat = OverPositive(0.0, ModelParams.T0);
    FRooms.assign(size_t(n), TZoneRoomRun());
    FCells.clear();
    FInflows.clear();
    FTwin.clear();
    for (int r = 0; r < n; ++r) {
        TZoneRoomRun &rr = FRooms[size_t(r)];
        rr.room = Room[size_t(r)].get();
        rr.d = rr.room->FDataList[0].get();
        const double S = rr.d->FS;
        rr.KT = pp.Ro0MulT0 * S;
        rr.KR = ModelParams.Ro0 * S;
        rr.KQ = pp.Ro0MulT0Mul1040 * S;
    }
    for (int r = 0; r < n; ++r) {
        TZoneRoomRun &rr = FRooms[size_t(r)];
        rr.c0 = int(FCells.size());
        rr.in0 = int(FInflows.size());
        for (TProemMatrix::TCell &cell : Proems.Row(size_t(r))) {
            const int j = cell.j;
            TProemList &list = cell.List;
            TProem *rev = j == r ? nullptr : Proems.Find(size_t(j), size_t(r))->data();
            TRoomData *dj = j == r ? nullptr : FRooms[size_t(j)].d;
            for (size_t k = 0; k < list.size(); ++k) {
                TProem &P = list[k];
                FCells.push_back({j, &P, rev ? rev + k : nullptr, dj, nullptr});
                if (dj)
                    FInflows.push_back({&P, dj, FNoInflowHeat});
            }
        }
        rr.c1 = int(FCells.size());
        rr.in1 = int(FInflows.size());
        // Whether the room may rest while smoke has not reached it (see TZoneRoomRun::mayRest).
        rr.reached = false;
        rr.mayRest = r != ochag_room && !rr.d->IsOchag && rr.d->Gd >= 0;
        const auto &entries = rr.room->FDataList;
        for (size_t k = 1; k < entries.size(); ++k)
            if (entries[k]->IsOtherOchag())
                rr.mayRest = false;
        for (int c = rr.c0; c < rr.c1; ++c) {
            const TProem &P = *FCells[size_t(c)].P;
            if (!(P.Bottom + P.Height <= rr.d->Height))
                rr.mayRest = false;
        }
    }
    // Each opening between rooms pushes into the other side's inflow; the lists are complete, so
    // the addresses stay.
    std::unordered_map<const TProem *, TZoneInflowCell *> inflowOf;
    for (TZoneInflowCell &in : FInflows)
        inflowOf[in.P] = &in;
    for (TZoneProemCell &cell : FCells)
        if (cell.Rev)
            cell.revIn = inflowOf.at(cell.Rev);

    // A calculation point is a twin of its room's entry when every input of the hazard
    // evaluation that differs between entries is the same; its balances then stay equal to
    // the room's from the first step on (all start from zero).
    for (int r = 0; r < n; ++r) {
        TZoneRoomRun &rr = FRooms[size_t(r)];
        rr.twin0 = int(FTwin.size());
        rr.twinsOnly = true;
        const auto &list = Room[size_t(r)]->FDataList;
        TRoomData &e0 = *list[0];
        for (size_t k = 0; k < list.size(); ++k) {
            TRoomData &e = *list[k];
            const bool fluxSame = r == ochag_room ? e.IsOtherOchag() == e0.IsOtherOchag() : !e.IsOtherOchag();
            const bool same = k > 0 && !ReferenceMode && e.hr == e0.hr && e.Height == e0.Height &&
                              e.FS == e0.FS && e.Ke() == e0.Ke() && e.Dist2Evak == e0.Dist2Evak && fluxSame;
            FTwin.push_back(same ? 1 : 0);
            if (k > 0 && !same)
                rr.twinsOnly = false;
        }
    }
}

void TZoneMath::InitialState()
{
    const TModelParams &mp = ModelParams;
    for (const auto &room : Room) {
        room->calculated_step = 0;
        for (const auto &ep : room->FDataList) {
            TRoomData &e = *ep;
            e.iParams_res.assign(size_t(ResultPoints) + 1, TiParams());
            e.iParams_i0 = TiParams();
            e.iParams_i1 = TiParams();
            e.Gkm = 0;
            e.Gmm = 0;
            e.Qpozh = 0;
            e.T2P = mp.T0;
            e.Ro2P = mp.Ro0;
            e.t_OFP_T = e.t_OFP_L = e.t_OFP_RoO2 = e.t_OFP_q = mp.Tmodel;
            for (double &t : e.t_OFP_Roi)
                t = mp.Tmodel;
            e.t_OFP_max = 0;
            // Zero in a fresh model; cleared so that a second run repeats the first.
            e.M = e.Sopt = e.xO2 = e.mO2 = e.Qw2 = 0;
            for (int n = 0; n < 3; ++n)
                e.xi[n] = e.mi[n] = 0;
            TiParams &p = e.iParams_i1;
            p.Yk = p.YkP = e.Height;
            p.Ro2 = mp.Ro0;
            p.T2 = mp.T0;
            p.OFP_T = mp.T0;
            p.OFP_L = AmbientVisibility;
            p.OFP_RoO2 = O2Share * mp.Ro0;
            // The run moves the step on at the start of each room's step: the state before
            // step 1 waits in the current values. The reference run moves whole records after
            // each step and starts from a current record of zeros.
            if (!ReferenceMode)
                e.iParams_i0 = p;
        }
    }
    for (size_t i = 0; i < Proems.size(); ++i)
        for (TProemMatrix::TCell &cell : Proems.Row(i))
            for (TProem &P : cell.List)
                P.Gm_in = P.T2_in = 0;
    FPlume = ZonePhysics::TPlume();
    AddTemporaryProems();
    for (const auto &room : Room)
        for (const auto &ep : room->FDataList) {
            ep->iParams_res.Set(0, ep->iParams_i1);
            ep->iParams_res.Set(1, ep->iParams_i1);
        }
    BuildCells();
}

void TZoneMath::EvaluateRoom(int i, bool full, bool store, size_t index)
{
    const TZoneRoomRun &rr = FRooms[size_t(i)];
    const auto &list = rr.room->FDataList;
    const TRoomData &s = *rr.d;
    const uint8_t *twin = &FTwin[size_t(rr.twin0)];
    // The calculation points take the layer values of the room's entry. Nothing reads a point's
    // previous record during the run: it is moved when the run ends. A twin of the entry takes
    // them only where its values are kept (see CalcOFP).
    if (full || !rr.twinsOnly)
        for (size_t k = 1; k < list.size(); ++k) {
            if (!full && twin[k])
                continue;
            TRoomData &e = *list[k];
            e.iParams_i0 = TiParams();
            e.Qw2 = s.Qw2;
            e.iParams_i0.Fp = s.iParams_i0.Fp;
            e.iParams_i0.PSIud = s.iParams_i0.PSIud;
            e.Qpozh = s.Qpozh;
            e.iParams_i0.Gk = s.iParams_i0.Gk;
            e.iParams_i0.YkP = s.iParams_i0.YkP;
            e.Ro2P = s.Ro2P;
            e.T2P = s.T2P;
            e.iParams_i0.Gm = s.iParams_i0.Gm;
            e.Gmm = s.Gmm;
            e.Gkm = s.Gkm;
            e.iParams_i0.Yk = s.iParams_i0.Yk;
            e.iParams_i0.Ro2 = s.iParams_i0.Ro2;
            e.iParams_i0.T2 = s.iParams_i0.T2;
            e.iParams_i0.Gd = s.iParams_i0.Gd;
        }
    CalcOFP(i, full);
    // Later rooms read only entries 0 of this room, never write them: storing now is storing
    // after the step.
    if (store)
        for (const auto &ep : list)
            ep->iParams_res.Set(index, ep->iParams_i0);
}

void TZoneMath::MoveStepOn()
{
    for (const auto &room : Room)
        for (const auto &ep : room->FDataList) {
            ep->iParams_i1 = ep->iParams_i0;
            ep->iParams_i0 = TiParams();
        }
}

bool TZoneMath::iCalc()
{
    // The steps run on whatever thread calls; what ran there before must not slow them down.
    ClearUpperVectorState();
    StartCalcDate = QDateTime::currentDateTime();
    FIsStopCalc = false;
    Tau = 0;
    Currstep = 0;
    FOfpError = false;
    StartTickCount = TickCount();
    uint32_t lastReport = StartTickCount;

    try {
        CheckBeforeRun();
    } catch (const EQvError &e) {
        DoProgress(0, 0, 0, StartTickCount, lastReport, xqcsError, e.message());
        throw;
    }

    const TModelParams &mp = ModelParams;
    ResultPoints = int32_t(std::nearbyint(double(mp.Tmodel) * PointsPerSecond)) + 1;
    StepsInPoint = int32_t(std::nearbyint(1.0 / PointsPerSecond / mp.step));
    Steps = int32_t(std::nearbyint(mp.Tmodel / mp.step)) + 1;
    // Steps such as 0.04 s round StepsInPoint down, so the run reaches stored points beyond
    // ResultPoints: the store covers the last one it can reach.
    ResultPoints = std::max(ResultPoints, Steps / StepsInPoint);

    const auto fail = [&](const QString &text) {
        RemoveTemporaryProems();
        DoProgress(Currstep, Steps, int(std::nearbyint(Tau)), StartTickCount, lastReport, xqcsError, text);
    };
    try {
        DoProgress(0, Steps, int(std::nearbyint(Tau)), StartTickCount, lastReport, xqcsInProgress,
                   QStringLiteral("Подготовка к первой итерации"));
        ModelParams.Ro0 = RoT / ModelParams.T0;
        ModelParams.L_pred = 2.38 / ModelParams.Mu;
        InitialState();

        bool stopped = false;
        // The run ends on a stop after step AStep (0: before the first), keeping the state of it.
        const auto stopAfter = [&](int AStep) {
            if (!ReferenceMode)
                MoveStepOn();
            DoProgress(AStep, Steps, int(Tau), StartTickCount, lastReport, xqcsBraked,
                       QStringLiteral("Расчет прерван пользователем"));
            stopped = true;
        };
        // The set-up reported first: a stop asked meanwhile ends the run before its first step.
        if (FIsStopCalc.load(std::memory_order_relaxed)) {
            lastReport = TickCount(); // when it was seen
            stopAfter(0);
        }
        int lastStored = 1;
        // The clock is read about once a millisecond rather than at every step: the stride
        // between readings doubles while they fall into the same millisecond and halves when
        // more than one passed between two of them. A report thus comes at most about a
        // millisecond late, and a clock that moves at every reading is read at every step.
        constexpr int MaxClockStride = 64;
        int clockStride = 1, stepsToReading = 1;
        uint32_t lastReading = lastReport;
        for (int v = 1; !stopped && v <= Steps - 1; ++v) {
            Tau = Tau + mp.step;
            Currstep = v;
            if (ReferenceMode) {
                CalcRoom(ochag_room);
                for (size_t i = 0; i < Room.size(); ++i)
                    if (Room[i]->calculated_step < Currstep)
                        CalcRoom(int(i));
            } else {
                StepRooms();
            }
            const bool store = (v + 1) % StepsInPoint == 0;
            if (store)
                lastStored = (v + 1) / StepsInPoint;
            // A report may end the run here, and the last step is kept: both need every value.
            uint32_t now = lastReading;
            bool report = false;
            if (--stepsToReading == 0) {
                now = TickCount();
                const uint32_t gap = now - lastReading;
                lastReading = now;
                if (gap == 0 && clockStride < MaxClockStride)
                    clockStride *= 2;
                else if (gap > 1 && clockStride > 1)
                    clockStride /= 2;
                stepsToReading = clockStride;
                report = uint32_t(now - lastReport) > 1000 || v == 1;
            }
            // The flag is read at every step: a stop ends the run at the step that sees it, which
            // is evaluated whole and reported like any other.
            if (!report && FIsStopCalc.load(std::memory_order_relaxed)) {
                now = lastReading = TickCount();
                report = true;
            }
            const bool full = store || report || v == Steps - 1 || ReferenceMode;
            // A room at rest keeps the values of its last evaluation; where they are kept or
            // shown they are evaluated all the same. The hazard factors take the smoke pushed in
            // this step: a room reached in it is evaluated.
            for (size_t i = 0; i < Room.size(); ++i)
                if (full || !FRooms[i].resting || FRooms[i].reached)
                    EvaluateRoom(int(i), full, store, size_t(lastStored));
            if (ReferenceMode)
                MoveStepOn();

            if (report) {
                lastReport = now;
                DoProgress(v, Steps, int(Tau), StartTickCount, lastReport, xqcsInProgress,
                           QStringLiteral("В процессе..."));
                ClearUpperVectorState(); // the receiver's code ran on this thread
                if (FIsStopCalc)
                    stopAfter(v);
            }
        }
        if (!stopped) {
            if (!ReferenceMode)
                MoveStepOn();
            // Points after the last multiple of StepsInPoint carry the final state rather
            // than zeros that charts would draw as a drop to nothing.
            for (int k = lastStored + 1; k <= ResultPoints; ++k)
                for (const auto &room : Room)
                    for (const auto &ep : room->FDataList)
                        ep->iParams_res.Set(size_t(k), ep->iParams_i1);
        }

        EndTickCount = TickCount();
        EndCalcDate = QDateTime::currentDateTime();
        DoProgress(Currstep, Steps, int(std::nearbyint(Tau)), StartTickCount, lastReport, xqcsFinished,
                   QStringLiteral("Успешно завершено"));
        RemoveTemporaryProems();
        return true;
    } catch (const EQvError &e) {
        fail(e.message());
        throw;
    } catch (const std::exception &e) {
        fail(ExceptionText(e));
        throw;
    } catch (...) {
        fail(QStringLiteral("Неизвестная ошибка расчета"));
        throw;
    }
}
