#pragma once
// Shared helpers of the risk methods: the building class, the number texts of the risk
// explanations and the comparison tolerance of the risk code. Texts follow the process-wide
// decimal separator (the user's locale; "," on a Russian system).
#include "base/FloatUtils.h"

#include <QString>
#include <cstdint>

// Functional fire-hazard class of the building. Stored as its ordinal: never renumber.
enum TBuildingClass : std::uint8_t {
    bcF1_1 = 0,
    bcF1_2 = 1,
    bcF1_3 = 2,
    bcF1_4 = 3,
    bcF2 = 4,
    bcF3 = 5,
    bcF4 = 6,
    bcF5_1 = 7, // industrial building: industrial method
    bcF5_2 = 8, // warehouse: industrial method
};

bool IsClassF11F13F14(TBuildingClass AClass);

// Value rounded to 10^ADigit, halves to even (ADigit = -3 rounds to 0.001).
long double RiskRoundTo(long double AValue, int ADigit);

// Comparison tolerance of the risk code (that of SameValue) on extended values: equal when the
// difference is at most 1E-12 times the smaller magnitude, and at least 1E-12.
bool RiskSameValue(long double A, long double B);
// -1, 0 or 1 with the same tolerance.
int RiskCompareValue(long double A, long double B);

// "0." followed by ADigits "#": integer part always, at most ADigits decimals, no trailing zeros.
QString FloatToStrDigits(std::uint8_t ADigits, long double AValue);
// Mantissa and power of ten for RTF EQ fields, e.g. 1,50·10\\s\\up6(-5); an empty format
// is the general form, which turns to the exponent below 1E-4.
QString FloatToRtfExp(const QString &AFormat, long double AValue);
// A whole RTF document holding the value in that form, centred, bold, 12 pt.
QString RiskValueToRtfPar(long double AValue);
// What a table cell, a grid or a conclusion shows in place of a value that was not calculated.
inline QString NotCalculatedText()
{
    return QStringLiteral("не рассчитано");
}
// Plain-text exponent form, e.g. 1,50·10^(-5); without an exponent at most 5 decimals.
QString FloatToStrExp(long double AValue);
// Rounded to 10^ADigit (halves to even), at most 20 decimals, no trailing zeros.
QString FloatToStrRounded(int ADigit, double AValue);
// Rounded to hundredths.
QString FloatToStrRound2(double AValue);

// The number of a text typed with either separator is StrToFloatAnySep of base/FloatUtils.h.
