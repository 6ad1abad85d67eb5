// The reference building of the zone benchmarks: the tests' grid of 5 x 5 x 3 m rooms joined by
// 0.9 x 2 m doors, one door to the outside in the far corner, the fire in the opposite corner, one
// calculation point per room, with the typical parameters of a public building.
#pragma once

#include "../tests/zone/ZoneTestModel.h"

inline std::unique_ptr<TZoneMath> BenchZoneReferenceGrid(int nx, int ny, int tmodel, double step)
{
    TModelParams p = TypicalModelParams();
    p.step = step;
    p.Tmodel = tmodel;
    return MakeGrid(nx, ny, p);
}
