/*
 * A size counts only once rounded to thousandths: 0.0004 fails, 0.0006 passes.
 */
#include "plan/u_InputRanges.h"

#include <cmath>

bool TSegmentInputs::Positive(double AValue)
{
    return std::isfinite(AValue) && std::nearbyint(AValue * 1000) > 0;
}
