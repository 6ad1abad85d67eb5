/*
 * Decides whether a dragged point is far enough away to become fixed, and clears the point count
 * and rectangle mode between objects.
 */
#include "base/GraphicConstr.h"

#include <cstdint>

bool TGraphicConstructorPoints::FixFreePoint()
{
    // The 64-bit differences keep the squares below from overflowing.
    const int64_t Dx = int64_t(FFreePoint.x()) - FLastPoint.x();
    const int64_t Dy = int64_t(FFreePoint.y()) - FLastPoint.y();
    if (FCountPoint >= 1 && Dx * Dx + Dy * Dy < int64_t(MinPointDistance) * MinPointDistance)
        return false;
    FLastPoint = FFreePoint;
    return true;
}

void TGraphicConstructorPoints::ResetPoints()
{
    FCountPoint = 0;
    FNeedRect = false;
}
