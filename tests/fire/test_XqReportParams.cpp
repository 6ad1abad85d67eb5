/*
 * Checks how the report parameters decide what is printed: the set of mean values is read from and
 * written to decimal text, and a quantity is included or not by its parameter, the entry's data
 * and the switches together.
 */
#include "base/u_Errors.h"
#include "fire/XqReport.h"

#include <gtest/gtest.h>

TEST(XqReportParams, AvgParamsTextIsTheDecimalBitSet)
{
    TXqReportParams params;
    EXPECT_EQ(params.IncludedAvgParamsToString(), QStringLiteral("1")); // the default {prFp}
    EXPECT_TRUE(params.IncludeAvgParams());

    struct Case {
        const char *text;
        TXQParameters expected;
    };
    // 65 is 64 + 1, so prFp is bit 0 and prGd is bit 6. 65537 is 65536 + 1: bit 16 goes and prFp
    // stays.
    const Case cases[] = {
        {"", TXQParameters()},
        {"0", TXQParameters()},
        {"65", TXQParameters{prFp, prGd}},
        {"65537", TXQParameters{prFp}}, // bits above 15 are dropped
    };
    for (const Case &c : cases) {
        params.IncludedAvgParamsFromString(QString::fromUtf8(c.text));
        EXPECT_EQ(params.IncludedAvgParams, c.expected) << c.text;
    }
    // The last case left prFp in the set, so this shows that a null string clears it.
    params.IncludedAvgParamsFromString(QString());
    EXPECT_FALSE(params.IncludeAvgParams());
    EXPECT_THROW(params.IncludedAvgParamsFromString(QStringLiteral("abc")), EQvError);
}

TEST(XqReportParams, WhichQuantityIsReportedForWhichEntry)
{
    TRoomData fireRoom;
    fireRoom.IsOchag = true;
    TRoomData plain;
    TRoomData exhaust;
    exhaust.Gd = 1200;

    TXqReportParams params;
    params.IncludedAvgParams = TXQParameters{prFp, prGd, prT2};

    struct Case {
        TXQParameter param;
        const TRoomData *entry;
        bool inAllRooms;
        bool expected;
    };
    const Case cases[] = {
        {prFp, &fireRoom, true, true},     {prFp, &plain, true, false},    {prFp, nullptr, true, true},
        {prGd, &exhaust, true, true},      {prGd, &plain, true, false},    {prT2, &plain, true, true},
        {prYk, &plain, true, false},       {prOFP_q, &plain, true, true},  {prOFP_q, &plain, false, false},
        {prOFP_q, &fireRoom, false, true}, {prOFP_T, &plain, false, true},
    };
    for (const Case &c : cases) {
        params.OFP_q_InAllRooms = c.inAllRooms;
        EXPECT_EQ(params.IncludeParam(c.param, c.entry), c.expected)
            << "param " << int(c.param) << " in all rooms " << c.inAllRooms;
    }
    // This switch outranks the rest: with OFP_q_InAllRooms still off from the last case, the fire
    // room reported prOFP_q a moment ago and now does not.
    params.IncludeOFPParams = false;
    EXPECT_FALSE(params.IncludeParam(prOFP_T, &plain));
    EXPECT_FALSE(params.IncludeParam(prOFP_q, &fireRoom));
}

TEST(XqReportParams, KelvinToCelsiusSubtractsExactly273)
{
    // The offset is 273, not 273.15.
    EXPECT_DOUBLE_EQ(KelvinToCelsius(293), 20.0);
    EXPECT_DOUBLE_EQ(KelvinToCelsius(0), -273.0);
}
