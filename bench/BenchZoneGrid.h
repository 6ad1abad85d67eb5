// The reference building of the zone benchmarks: a grid of 5 x 5 x 3 m rooms joined by
// 0.9 x 2 m doors, one door to the outside in the far corner, the fire in the opposite corner,
// one calculation point per room.
#pragma once

#include "zone/u_Ovindra.h"

#include <memory>

inline std::unique_ptr<TZoneMath> BenchZoneReferenceGrid(int nx, int ny, int tmodel, double step)
{
    auto m = std::make_unique<TZoneMath>();
    TModelParams &p = m->ModelParams;
    p.step = step;
    p.Tmodel = tmodel;
    p.Qn = 13.8e6;
    p.Vlin = 0.0108;
    p.PSIud_orig = 0.0145;
    p.D = 270;
    p.Lo2 = 1.03;
    p.Li[0] = 0.0022;
    p.Li[1] = 0.203;
    p.Li[2] = 0.0014;
    p.T0 = 293;
    p.Nu = 0.95;
    p.Dist2Evak = 2;
    p.GorNagruzka = gnHard;
    p.ProizvodKol = tanaka;
    p.mf = 50;
    p.Mu = 0.119;
    p.T_pred = 343;
    p.RoO2_pred = 0.226;
    p.Roi_pred[0] = 1.16e-3;
    p.Roi_pred[1] = 0.11;
    p.Roi_pred[2] = 23e-6;
    p.q_pred = 1400;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            TRoom *r = m->AddRoom(25, 20, 3, 50, 0, 1.7, QStringLiteral("%1-%2").arg(x + 1).arg(y + 1), 0,
                                  false, x == 0 && y == 0, 1, uint32_t(y * nx + x + 1));
            r->AddCalcPoint(0, 1.7, QStringLiteral("Т"), 0);
        }
    uint32_t id = 10000;
    const auto door = [&](int a, int b) {
        m->AddProem(a, b, 2, 0.9, 0, 0, 0, 100, 0, id);
        if (a != b)
            m->AddProem(b, a, 2, 0.9, 0, 0, 0, 100, 0, id);
        ++id;
    };
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const int i = y * nx + x;
            if (x + 1 < nx)
                door(i, i + 1);
            if (y + 1 < ny)
                door(i, i + nx);
        }
    door(nx * ny - 1, nx * ny - 1);
    m->ochag_room = 0;
    m->ProtectParams.NuMulPsi = p.Nu * p.PSIud_orig;
    m->ProtectParams.Ro0MulT0 = 353.5138;
    m->ProtectParams.Ro0MulT0Mul1040 = 353.5138 * 1040;
    m->ProtectParams.Ro0 = 353.5138 / p.T0;
    return m;
}
