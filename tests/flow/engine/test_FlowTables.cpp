// People-flow table lookups, the consistency of the compiled-in table and the scheme rounding.
#include "flow/engine/u_YV_FlowTables.h"

#include "base/u_Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kTableTol = 1e-12;

struct DensityCase {
    int group;
    double D;
    double V;
    double q;
};

struct IntensityCase {
    int kind;
    int group;
    double q;
    double V;
};

} // namespace

TEST(PeopleFlowLookup, HorizontalValuesByDensity)
{
    const DensityCase cases[] = {
        {0, 0.15, 70, 10},  // halfway between the rows 0.1 and 0.2
        {0, 0.005, 100, 1}, // below the first row
        {0, 0.0, 100, 1},      {0, -1.0, 100, 1},
        {0, 0.01, 100, 1},     {0, 0.5, 33, 16.5}, // exactly on a row
        {0, 0.9, 15, 13.5},                        // last row, interpolation factor 1
        {0, 0.95, 15, 13.5},                       // beyond the table: maximum-density row
        {1, 0.15, 56, 10},                         // group 1 speeds are group 0's times 0.8
        {5, 0.6, 9.19, 4.6},                       // group 5 ends at 0.5
        {9, 0.45, 8.63, 3.83}, {7, 0.55, 30.45, 16.66},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.group << " D " << c.D);
        EXPECT_NEAR(HorizontalV(c.group, c.D), c.V, kTableTol);
        EXPECT_NEAR(HorizontalQ(c.group, c.D), c.q, kTableTol);
    }
}

TEST(PeopleFlowLookup, SpeedByIntensityStaysOnTheRisingBranch)
{
    const IntensityCase cases[] = {
        {1, 0, 10, 70},     {1, 0, 16.5, 33}, // the column's peak
        {1, 0, 16.6, 0},                      // above the peak: the segment cannot carry it
        {1, 0, 0.5, 100},                     // below the first row
        {1, 0, 16.3, 35.8},                   // rising branch (0.4 .. 0.5), not the falling one at 0.6
        {4, 0, 19.6, 33},   {4, 0, 19.7, 0},     {3, 0, 11, 22},
        {2, 4, 0, 0},                                                // group 4 has no stair data
        {2, 4, 1, 0},       {3, 4, 100, 0},      {2, 5, 5.2, 25.98}, // group 5 stair data end at D 0.2
        {2, 5, 5.3, 0},     {4, 7, 22.89, 21.4},                     // a column that rises to the last row
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " group " << c.group << " q " << c.q);
        EXPECT_NEAR(VByIntensity(c.kind, c.group, c.q), c.V, kTableTol);
    }
}

TEST(PeopleFlowLookup, MaximumDensityValues)
{
    EXPECT_DOUBLE_EQ(QAtMaxDensity(4, 0, 1.2), 7.0); // narrow doorway of group 0: 2.5 + 3.75 b
    EXPECT_DOUBLE_EQ(QAtMaxDensity(4, 0, 1.0), 6.25);
    EXPECT_DOUBLE_EQ(QAtMaxDensity(4, 0, 1.6), 8.5);
    EXPECT_DOUBLE_EQ(QAtMaxDensity(4, 1, 1.2), 8.5); // only group 0 has the width rule
    EXPECT_DOUBLE_EQ(QAtMaxDensity(1, 0, 1.2), 13.5);
    EXPECT_DOUBLE_EQ(VAtMaxDensity(4, 0), 15);
    EXPECT_DOUBLE_EQ(VAtMaxDensity(1, 5), 9.19);
    EXPECT_DOUBLE_EQ(QAtMaxDensity(2, 5, 2), 5.2);
    EXPECT_DOUBLE_EQ(QAtMaxDensity(2, 4, 2), -1);
    EXPECT_DOUBLE_EQ(VAtMaxDensity(2, 4), -1);
}

TEST(PeopleFlowLookup, LongDoorwayCountsAsHorizontalPath)
{
    EXPECT_EQ(EffectiveAreaKind(4, 0.7), 4);
    EXPECT_EQ(EffectiveAreaKind(4, 0.71), 1);
    EXPECT_EQ(EffectiveAreaKind(4, 0.0), 4);
    EXPECT_EQ(EffectiveAreaKind(2, 5), 2);
    EXPECT_EQ(EffectiveAreaKind(1, 0.5), 1);

    EXPECT_DOUBLE_EQ(AreaQAtMaxDensity(4, 0, 0.5, 1.0), 6.25);
    EXPECT_DOUBLE_EQ(AreaQAtMaxDensity(4, 0, 0.8, 1.0), 13.5);
    EXPECT_DOUBLE_EQ(AreaVAtMaxDensity(4, 2, 0.8), 10.93);
    EXPECT_NEAR(AreaVByIntensity(4, 0, 0.5, 16.5), 47, kTableTol); // doorway column
    EXPECT_NEAR(AreaVByIntensity(4, 0, 0.8, 16.5), 33, kTableTol); // horizontal column
}

TEST(PeopleFlowLookup, OutOfRangeGroupOrKindIsAnInternalError)
{
    EXPECT_THROW(HorizontalV(11, 0.1), EQvAssertion);
    EXPECT_THROW(HorizontalQ(-1, 0.1), EQvAssertion);
    EXPECT_THROW(VByIntensity(0, 0, 1), EQvAssertion);
    EXPECT_THROW(QAtMaxDensity(7, 0, 1), EQvAssertion);
    EXPECT_THROW(VAtMaxDensity(1, 11), EQvAssertion);
}

TEST(PeopleFlowTable, IsConsistent)
{
    for (int g = 0; g < FlowGroupCount; ++g) {
        SCOPED_TRACE(testing::Message() << "group " << g);
        const auto &rows = PeopleFlowTable[g];
        EXPECT_EQ(rows[0][0], 0.01);
        int lastDataRow = 0;
        for (int r = 1; r < FlowRowCount; ++r) {
            if (rows[r][0] == FlowNoData)
                continue;
            EXPECT_GT(rows[r][0], rows[r - 1][0]) << "row " << r;
            lastDataRow = r;
        }
        const bool shortGroup = g == 5 || g == 9;
        EXPECT_EQ(lastDataRow, shortGroup ? 6 : 10);
        for (int r = lastDataRow + 1; r < FlowRowCount; ++r)
            for (int c = 0; c < FlowColCount; ++c)
                EXPECT_EQ(rows[r][c], FlowNoData) << "row " << r << " col " << c;
        // The maximum-density row repeats each column's last row with data.
        for (int c = 0; c < FlowColCount; ++c) {
            double last = FlowNoData;
            for (int r = 0; r < FlowRowCount; ++r)
                if (rows[r][c] != FlowNoData)
                    last = rows[r][c];
            EXPECT_EQ(MaxDensityRows[g][c], last) << "col " << c;
        }
    }
    for (int r = 0; r < FlowRowCount; ++r) {
        for (int c = 0; c < FlowColCount; ++c) {
            const double g0 = PeopleFlowTable[0][r][c];
            const double expected = c % 2 == 1 ? g0 * 0.8 : g0;
            EXPECT_NEAR(PeopleFlowTable[1][r][c], expected, 1e-12) << "group 1 row " << r << " col " << c;
        }
        for (int kind : {2, 3})
            EXPECT_EQ(PeopleFlowTable[4][r][2 * kind], FlowNoData) << "group 4 stairs, row " << r;
    }
    // Group 5 has no stair and ramp data from D 0.3 on.
    for (int r = 4; r < 7; ++r)
        for (int kind : {2, 3, 5, 6})
            EXPECT_EQ(PeopleFlowTable[5][r][2 * kind - 1], FlowNoData);
    // A few figures away from the checks above.
    EXPECT_EQ(PeopleFlowTable[7][6][8], 16.54);
    EXPECT_EQ(PeopleFlowTable[10][2][3], 79.41);
    EXPECT_EQ(PeopleFlowTable[3][4][9], 65.7);
}

TEST(SchemeRound, TakesHalvesToTheEvenNeighbour)
{
    struct Case {
        double x;
        int decimals;
        double expected;
    };
    const Case cases[] = {
        {0.0625, 3, 0.062}, {0.1875, 3, 0.188},  {-0.0625, 3, -0.062},     {2.5, 0, 2},    {3.5, 0, 4},
        {-2.5, 0, -2},      {0.30303, 3, 0.303}, {1.29697, 3, 1.297},      {0.0004, 3, 0}, {125, -1, 120},
        {135, -1, 140},     {1.6334, 3, 1.633},  {10.0 / 3.0, 5, 3.33333},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " to " << c.decimals);
        EXPECT_EQ(static_cast<double>(SchemeRound(c.x, c.decimals)), c.expected);
    }
    EXPECT_TRUE(std::isnan(SchemeRound(std::numeric_limits<long double>::quiet_NaN(), 3)));
    EXPECT_EQ(SchemeRound(std::numeric_limits<long double>::infinity(), 3),
              std::numeric_limits<long double>::infinity());
    EXPECT_EQ(SchemeRound(1.25L, 1000000), 1.25L); // a scale beyond range leaves the value
}

TEST(SchemeRound, DecimalsNeverBelowThree)
{
    EXPECT_EQ(SchemeDecimals(0), 3);
    EXPECT_EQ(SchemeDecimals(2), 3);
    EXPECT_EQ(SchemeDecimals(3), 3);
    EXPECT_EQ(SchemeDecimals(6), 6);
    EXPECT_DOUBLE_EQ(double(SchemeRound(HorizontalQ(0, 0.15), 3)), 10);
    EXPECT_DOUBLE_EQ(double(SchemeRound(HorizontalQ(0, 0.12), 0)), 9);   // 8.8
    EXPECT_DOUBLE_EQ(double(SchemeRound(HorizontalQ(0, 0.12), -1)), 10); // to tens
    EXPECT_DOUBLE_EQ(double(SchemeRound(HorizontalQ(0, 0.12), 1)), 8.8);
}

// The q of a horizontal path rounded as the scheme rounds: a negative digit count is decimal
// places, a positive one rounds to tens and more; halves go to the even neighbour.
TEST(PeopleFlowLookup, HorizontalQRoundedTakesDigitsAsNegativeDecimals)
{
    const struct {
        int Group;
        int Digits;
        double D;
        double Expected;
    } cases[] = {
        {0, -3, 0.15, 10},  // 10 exactly
        {0, -1, 0.12, 8.8}, // 8.8 to one place
        {0, 0, 0.12, 9},    // to whole units
        {0, 1, 0.12, 10},   // to tens
        {0, 0, 0.5, 16},    // 16.5: the even neighbour below
        {0, 0, 0.9, 14},    // 13.5: the even neighbour above
        {0, -2, 0.3, 14.1}, // a row of the table as it stands
        {5, -2, 0.6, 4.6},  // beyond the group's densities: the maximum-density value
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.Group << ", D " << c.D << ", digits " << c.Digits);
        EXPECT_DOUBLE_EQ(HorizontalQRounded(c.Group, c.Digits, c.D), c.Expected);
    }
}
