// Number texts of the risk explanations under both decimal separators, tolerance and rounding.
#include "base/u_Errors.h"
#include "risk/RisksCommon.h"

#include <gtest/gtest.h>

// Compares the number texts and the rounding of the risk explanations with fixed expected values.
// The text tests put a TFormatSettingsScope in force first and format afterwards, so the same
// functions are seen with a comma and with a point. The last two tests work on plain numbers and
// building classes and need no separator.
TEST(RisksCommon, NumberTextsUnderCommaSeparator)
{
    // The scope has to exist before the table below, because the texts are formatted while the
    // array is being filled, not in the loop.
    TFormatSettingsScope scope(QLatin1Char(','));
    struct Case {
        QString got;
        const char *expected;
    };
    const Case cases[] = {
        {FloatToStrDigits(4, 0.95L), "0,95"},
        {FloatToStrDigits(10, 0.04L), "0,04"},
        {FloatToStrDigits(4, 12), "12"},
        {FloatToStrDigits(4, 0.87040000001L), "0,8704"},
        {FloatToStrDigits(3, -0.0001L), "0"},
        {FloatToRtfExp(QString(), 0.0001L), "0,0001"},
        {FloatToRtfExp(QString(), 0.00009999L), "10,00·10\\\\s\\\\up6(-5)"}, // three significant digits
        {FloatToRtfExp(QString(), 2.3E-6L), "2,30·10\\\\s\\\\up6(-6)"},
        {FloatToRtfExp(QString(), 1.5E-5L), "1,50·10\\\\s\\\\up6(-5)"},
        {FloatToRtfExp(QString(), 1.23456E-7L), "1,23·10\\\\s\\\\up6(-7)"},
        {FloatToRtfExp(QString(), -0.5L), "-0,5"},
        {FloatToRtfExp(QString(), 0), "0"},
        {FloatToRtfExp(QString(), 1E20L), "1,00·10\\\\s\\\\up6(20)"},
        {FloatToRtfExp(QStringLiteral("0.00E+00"), 1.5E-5L), "1,50·10\\\\s\\\\up6(-5)"},
        {FloatToStrExp(2.3E-6L), "2,30·10^(-6)"},
        {FloatToStrExp(0.123456L), "0,12346"},
        {FloatToStrExp(-0.25L), "-0,25"},
        {FloatToStrExp(0), "0"},
        {FloatToStrExp(1E20L), "1,00·10^(20)"},
        {FloatToStrRound2(2.5), "2,5"},
        {FloatToStrRound2(2), "2"},
        {FloatToStrRound2(0.125), "0,12"}, // halves to even
        {FloatToStrRound2(0.135), "0,14"},
        {FloatToStrRound2(-1.005), "-1"},
        {FloatToStrRounded(-2, 2.5), "2,5"},
        {FloatToStrRounded(-2, 2), "2"},
        {FloatToStrRounded(-2, 0.125), "0,12"}, // halves to even
        {FloatToStrRounded(-3, 1.23456), "1,235"},
        {FloatToStrRounded(1, 1234), "1230"},
    };
    // A failed row does not stop the loop, so one run reports all the wrong texts.
    for (const Case &c : cases)
        EXPECT_EQ(c.got.toStdString(), std::string(c.expected));
}

TEST(RisksCommon, NumberTextsUnderPointSeparator)
{
    TFormatSettingsScope scope(QLatin1Char('.'));
    EXPECT_EQ(FloatToStrDigits(4, 0.95L), QStringLiteral("0.95"));
    // The scope changes the separator of the mantissa; the power of ten reads the same as under
    // the comma.
    EXPECT_EQ(FloatToRtfExp(QString(), 2.3E-6L), QStringLiteral("2.30·10\\\\s\\\\up6(-6)"));
    EXPECT_EQ(FloatToStrRounded(-2, 2.5), QStringLiteral("2.5"));
    EXPECT_EQ(FloatToStrExp(1.5E-5L), QStringLiteral("1.50·10^(-5)"));
    EXPECT_EQ(FloatToStrRound2(2.5), QStringLiteral("2.5"));
}

TEST(RisksCommon, ComparisonToleranceAndRounding)
{
    // These two calls bracket the tolerance at magnitude 1: a difference of 1E-13 is ignored, one
    // of 1E-11 is seen.
    EXPECT_TRUE(RiskSameValue(1, 1 + 1E-13L));
    EXPECT_FALSE(RiskSameValue(1, 1 + 1E-11L));
    EXPECT_TRUE(RiskSameValue(0, 1E-12L)); // absolute floor near zero
    EXPECT_FALSE(RiskSameValue(0, 2E-12L));
    // The gap of 5E-7 is far above the 1E-12 floor but is just 5E-13 of 1E6, so the values count
    // as equal.
    EXPECT_TRUE(RiskSameValue(1E6L, 1E6L + 5E-7L)); // relative to the magnitude
    EXPECT_EQ(RiskCompareValue(2, 1), 1);
    EXPECT_EQ(RiskCompareValue(1, 2), -1);
    // 0.125 and 0.375 are exact in binary, so both are true ties: 12.5 hundredths go to 12 and
    // 37.5 to 38.
    EXPECT_EQ(RiskRoundTo(0.125L, -2), 0.12L); // halves to even
    EXPECT_EQ(RiskRoundTo(0.375L, -2), 0.38L);
    EXPECT_EQ(RiskRoundTo(2.5L, 0), 2.0L);
    // A positive digit rounds to the left of the point: 150 is 1.5 hundreds, and the tie goes to
    // the even 2.
    EXPECT_EQ(RiskRoundTo(150, 2), 200.0L);
}

TEST(RisksCommon, ClassesOfTheCountingMethod)
{
    EXPECT_TRUE(IsClassF11F13F14(bcF1_1));
    // F1.2 is left out between F1.1 and F1.3, so the group cannot be tested as one unbroken range
    // of classes.
    EXPECT_FALSE(IsClassF11F13F14(bcF1_2));
    EXPECT_TRUE(IsClassF11F13F14(bcF1_3));
    EXPECT_TRUE(IsClassF11F13F14(bcF1_4));
    EXPECT_FALSE(IsClassF11F13F14(bcF5_2));
}
