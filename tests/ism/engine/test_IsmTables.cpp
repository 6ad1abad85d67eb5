// The speed and door table: column choice, interpolation and clamping, the door rule, the
// letting-out time, and the transcription checked against the people-flow table.
#include "flow/engine/u_YV_FlowTables.h"
#include "ism/engine/IsmConstants.h"

#include "base/u_Errors.h"

#include <gtest/gtest.h>

namespace {

using FT = TIsmFloorType;

const FT kAllFloorTypes[] = {FT::ftHoriz,   FT::ftDoor,   FT::ftStairDn,
                             FT::ftStairUp, FT::ftRampDn, FT::ftRampUp};

} // namespace

TEST(IsmSpeedTable, SpeedByGroupPathAndDensity)
{
    const struct {
        int group;
        FT type;
        double D;
        double V;
    } cases[] = {
        {0, FT::ftHoriz, 0.005, 100}, // below the first row
        {0, FT::ftHoriz, 0.15, 70},   // halfway between 80 and 60
        {0, FT::ftHoriz, 0.1, 80},    // on a row
        {0, FT::ftHoriz, 0.95, 15},   // above the last row
        {0, FT::ftDoor, 0.1, 80},     // a doorway walks like a horizontal path
        {0, FT::ftStairDn, 0.6, 24.5},
        {0, FT::ftStairUp, 0.65, 16.75},
        {0, FT::ftRampDn, 0.1, 95}, // no ramp data: the stairs
        {1, FT::ftHoriz, 0.01, 80},
        {1, FT::ftRampDn, 0.01, 80}, // group 1 on a ramp reads the stairs-down column
        {2, FT::ftRampDn, 0.01, 45},
        {3, FT::ftRampUp, 0.2, 45.54},
        {3, FT::ftStairDn, 0.3, 16.67},
        {4, FT::ftStairDn, 0.01, 115}, // the ramp-needing group reads the ramp columns on stairs
        {4, FT::ftStairUp, 0.2, 35.17},
        {4, FT::ftRampUp, 0.9, 9.9},
        {10, FT::ftStairUp, 0.05, 53.81},
        // Where groups 5 and 9 have no data the last row with data holds.
        {5, FT::ftHoriz, 0.5, 9.19},
        {5, FT::ftHoriz, 0.55, 9.19},
        {5, FT::ftHoriz, 0.9, 9.19},
        {5, FT::ftStairDn, 0.3, 25.98},
        {5, FT::ftRampUp, 0.95, 19.05},
        {9, FT::ftHoriz, 0.8, 7.54},
        {9, FT::ftStairUp, 0.45, 6.185},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(TIsmTableSpeed::VValue(c.group, c.type, c.D), c.V, 1e-9)
            << "group " << c.group << " type " << int(c.type) << " D " << c.D;

    // No walker anywhere gets a zero speed.
    for (int g = 0; g < TIsmTableSpeed::GroupCount; ++g)
        for (FT t : kAllFloorTypes)
            for (double d = 0; d <= 1.0; d += 0.025)
                EXPECT_GT(TIsmTableSpeed::VValue(g, t, d), 0) << g << " " << int(t) << " " << d;
}

TEST(IsmSpeedTable, IntensityAndTheDoorRule)
{
    const struct {
        int group;
        FT type;
        double D, width, q;
    } cases[] = {
        {0, FT::ftDoor, 0.9, 1.0, 6.25},  // the door rule: 2.5 + 3.75 * width
        {0, FT::ftDoor, 0.9, 1.6, 8.5},   // wide enough: the table
        {0, FT::ftDoor, 0.85, 1.0, 12.9}, // below the last row: interpolated between 17.3 and 8.5
        {0, FT::ftDoor, 0.95, 0.8, 5.5},
        {5, FT::ftDoor, 0.9, 1.0, 6.25},
        {5, FT::ftDoor, 0.7, 1.0, 2.37},
        {0, FT::ftHoriz, 0.9, 1.0, 13.5},
        // Group 5 at the width boundary, where the rule (8.5 at 1.6 m) and the table (2.37) part.
        {5, FT::ftDoor, 0.9, 1.6, 2.37},
        {5, FT::ftDoor, 0.9, 1.59, 2.5 + 3.75 * 1.59},
        {2, FT::ftHoriz, 0.2, 1.0, 5.21}, // D * V to two decimals
        {4, FT::ftStairDn, 0.2, 1.0, 19.93},
        {0, FT::ftStairUp, 0.6, 5.0, 10.75},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(TIsmTableSpeed::QValue(c.group, c.type, c.D, c.width), c.q, 1e-9)
            << "group " << c.group << " type " << int(c.type) << " D " << c.D << " width " << c.width;

    EXPECT_THROW(TIsmTableSpeed::VValue(11, FT::ftHoriz, 0.1), EQvAssertion);
    EXPECT_THROW(TIsmTableSpeed::QValue(-1, FT::ftDoor, 0.1, 1.0), EQvAssertion);
}

TEST(IsmSpeedTable, DoorTimeClampsTheDensity)
{
    const struct {
        double D, square, width, seconds;
    } cases[] = {
        {0.3, 0.1, 1.0, 60.0 / (19.6 / 0.1)}, // below 0.5 counts as 0.5: 0.306 s
        {0.0, 0.1, 1.0, 60.0 / (19.6 / 0.1)},
        {0.6, 0.1, 1.0, 60.0 / (19.05 / 0.1)}, // 0.5 .. 0.8 as it is
        {0.8, 0.1, 1.0, 60.0 / (17.3 / 0.1)},
        {0.85, 0.1, 1.0, 0.96},                     // above 0.8 counts as 0.9: the door rule, 6.25
        {0.81, 0.2, 2.0, 60.0 / (2.0 * 8.5 / 0.2)}, // wide door at 0.9: the table
    };
    for (const auto &c : cases)
        EXPECT_NEAR(TIsmTableSpeed::TminValue(0, c.D, c.square, c.width), c.seconds, 1e-9) << c.D;
    EXPECT_NEAR(TIsmTableSpeed::TminValue(0, 0.3, 0.1, 1.0), 0.306, 5e-4);
}

// The columns the simulation reads are the people-flow table's, where both tables have data.
TEST(IsmSpeedTable, AgreesWithThePeopleFlowTable)
{
    // Flow kinds: 1 horizontal, 2 stairs down, 3 stairs up, 4 doorway, 5 ramp down, 6 ramp up.
    const struct {
        int ismCol, flowCol;
    } speeds[] = {{1, 1}, {4, 3}, {6, 5}};
    for (int g = 0; g < TIsmTableSpeed::GroupCount; ++g) {
        for (int r = 0; r < TIsmTableSpeed::RowCount; ++r) {
            const double *ism = TIsmTableSpeed::Table[g][r];
            const double *flow = PeopleFlowTable[g][r];
            SCOPED_TRACE(testing::Message() << "group " << g << " row " << r);
            if (flow[0] < 0)
                continue; // the flow table drops the rest of the group (groups 5 and 9)
            EXPECT_EQ(ism[0], flow[0]);
            for (const auto &s : speeds) {
                if (g == TIsmTableSpeed::RampGroup && s.ismCol != 1)
                    EXPECT_EQ(ism[s.ismCol], 0); // no stairs for the ramp group
                else
                    EXPECT_EQ(ism[s.ismCol], flow[s.flowCol] < 0 ? 0 : flow[s.flowCol])
                        << "column " << s.ismCol;
            }
            const bool ownDoor = g < 2 || g > 4;
            EXPECT_EQ(ism[3], ownDoor ? flow[8] : TIsmTableSpeed::Table[0][r][3]);
            if (g >= 2 && g <= 4) {
                EXPECT_EQ(ism[8], flow[9]);
                EXPECT_EQ(ism[10], flow[11]);
            } else {
                for (int c = 8; c < 12; ++c)
                    EXPECT_EQ(ism[c], 0) << "column " << c;
            }
            if (g < 2) { // groups 0 and 1 print every q column
                for (const auto &[ic, fc] : {std::pair{2, 2}, std::pair{5, 4}, std::pair{7, 6}})
                    EXPECT_EQ(ism[ic], flow[fc]) << "column " << ic;
            }
        }
    }
}
