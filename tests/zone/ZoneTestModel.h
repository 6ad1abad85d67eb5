#pragma once
// Small zone models for the tests: typical parameters of a public building and builders of
// corridors and grids of rooms.
#include "zone/u_Ovindra.h"

#include <memory>

inline TModelParams TypicalModelParams()
{
    TModelParams p;
    p.step = 0.05;
    p.Tmodel = 60;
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
    p.Mu = 0.119; // 20 m of visibility
    p.T_pred = 343;
    p.RoO2_pred = 0.226;
    p.Roi_pred[0] = 1.16e-3;
    p.Roi_pred[1] = 0.11;
    p.Roi_pred[2] = 23e-6;
    p.q_pred = 1400;
    return p;
}

// The derived constants the front end sets before a run.
inline void SetProtectParams(TZoneMath &m)
{
    double psi = m.ModelParams.PSIud_orig;
    if (m.Room[size_t(m.ochag_room)]->AutoPAvl)
        psi = psi / 2.0;
    m.ProtectParams.NuMulPsi = m.ModelParams.Nu * psi;
    m.ProtectParams.Ro0MulT0 = 353.5138;
    m.ProtectParams.Ro0MulT0Mul1040 = 353.5138 * 1040;
    m.ProtectParams.Ro0 = 353.5138 / m.ModelParams.T0;
}

// Adds a room of a x b x h metres with one calculation point at 1.7 m.
inline TRoom *AddBox(TZoneMath &m, const QString &name, double a, double b, double h, bool fire = false)
{
    TRoom *r =
        m.AddRoom(a * b, 2 * (a + b), h, 50, 0, 1.7, name, 0, false, fire, 1, uint32_t(m.Room.size() + 1));
    r->AddCalcPoint(0, 1.7, name + QStringLiteral("-т"), 0);
    return r;
}

// A door of 0.9 x 2 m between rooms a and b, or to the outside when b < 0.
inline void AddDoor(TZoneMath &m, int a, int b, double width = 0.9, double height = 2)
{
    if (b < 0) {
        m.AddProem(a, a, height, width, 0, 0, 0, 100, 0, 1000 + a);
        return;
    }
    m.AddProem(a, b, height, width, 0, 0, 0, 100, 0, uint32_t(1000 + a * 100 + b));
    m.AddProem(b, a, height, width, 0, 0, 0, 100, 0, uint32_t(1000 + a * 100 + b));
}

// A row of rooms joined one after the other; the fire in the first, the last opens outside.
inline std::unique_ptr<TZoneMath> MakeCorridor(int rooms, const TModelParams &params, double size = 5)
{
    auto m = std::make_unique<TZoneMath>();
    m->ModelParams = params;
    for (int i = 0; i < rooms; ++i)
        AddBox(*m, QStringLiteral("П%1").arg(i + 1), size, size, 3, i == 0);
    for (int i = 0; i + 1 < rooms; ++i)
        AddDoor(*m, i, i + 1);
    AddDoor(*m, rooms - 1, -1);
    m->ochag_room = 0;
    SetProtectParams(*m);
    return m;
}

// A grid of nx x ny rooms of 5 x 5 x 3 m, neighbours joined by doors, the far corner opens
// outside, the fire in the opposite corner.
inline std::unique_ptr<TZoneMath> MakeGrid(int nx, int ny, const TModelParams &params)
{
    auto m = std::make_unique<TZoneMath>();
    m->ModelParams = params;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            AddBox(*m, QStringLiteral("%1-%2").arg(x + 1).arg(y + 1), 5, 5, 3, x == 0 && y == 0);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const int i = y * nx + x;
            if (x + 1 < nx)
                AddDoor(*m, i, i + 1);
            if (y + 1 < ny)
                AddDoor(*m, i, i + nx);
        }
    AddDoor(*m, nx * ny - 1, -1);
    m->ochag_room = 0;
    SetProtectParams(*m);
    return m;
}
