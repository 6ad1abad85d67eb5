/*
 * Keeps two time stamps, the latest calculation and the first of its series, where a value of
 * practically zero means not set.
 */
#include "base/uResultInfo.h"

#include "base/u_Errors.h"

#include <cmath>
#include <cstdlib>

namespace {

bool IsZeroStamp(TDateTime AValue)
{
    return std::fabs(AValue) <= 1E-12;
}

// Whole seconds through integer milliseconds: dividing the day fraction directly would let
// rounding make two stamps exactly one second apart look like 0.999... s.
bool SameStampSecond(TDateTime A, TDateTime B)
{
    // The division drops the remainder: stamps 999 ms apart give 0 and match, 1000 ms apart give 1
    // and differ, in either order.
    return std::llabs(DateTimeToMilliseconds(A) - DateTimeToMilliseconds(B)) / 1000 == 0;
}

} // namespace

void TResultInfo::Clear()
{
    FDateTimeOfCalc = 0;
    FFirstDateTime = 0;
}

bool TResultInfo::IsEmpty() const
{
    // Only the latest stamp decides; a first stamp may still be set.
    return IsZeroStamp(FDateTimeOfCalc);
}

void TResultInfo::Setup()
{
    // One clock reading serves both stamps, so they are equal when a series starts.
    const TDateTime now = Now();
    FDateTimeOfCalc = now;
    // Later runs keep the first stamp until Clear zeroes it.
    if (IsZeroStamp(FFirstDateTime))
        FFirstDateTime = now;
}

void TResultInfo::Setup(TDateTime ADateTime, TDateTime AFirstDateTime)
{
    FDateTimeOfCalc = ADateTime;
    FFirstDateTime = AFirstDateTime;
}

bool TResultInfo::SameAs(const TResultInfo &AResultInfo) const
{
    return SameStampSecond(FDateTimeOfCalc, AResultInfo.FDateTimeOfCalc);
}

bool TResultInfo::SameFirstAs(const TResultInfo &AResultInfo) const
{
    return SameStampSecond(FFirstDateTime, AResultInfo.FFirstDateTime);
}

void TResultInfo::Assign(const TResultInfo *ASource)
{
    QV_CHECK(ASource != nullptr);
    // The virtual call goes through the source, so its class decides what is copied.
    ASource->AssignTo(this);
}

void TResultInfo::AssignTo(TResultInfo *ADest) const
{
    QV_CHECK(ADest != nullptr);
    ADest->FDateTimeOfCalc = FDateTimeOfCalc;
    ADest->FFirstDateTime = FFirstDateTime;
}
