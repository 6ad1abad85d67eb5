/*
 * Checks the whole-number percentage worked out from a run's iteration counters, including a fresh
 * object whose total is not yet set.
 */
#include "base/u_ProgressData.h"

#include <gtest/gtest.h>

TEST(TProgressData, PercentRoundsHalfToEvenAndSurvivesAnEmptyRun)
{
    TProgressData d;
    EXPECT_EQ(d.ProgressAsProcent(), 0);
    d.IterAll = 200;
    d.Iteration = 1; // 0.5 % -> 0
    EXPECT_EQ(d.ProgressAsProcent(), 0);
    d.Iteration = 3; // 1.5 % -> 2
    EXPECT_EQ(d.ProgressAsProcent(), 2);
    d.Iteration = 200;
    EXPECT_EQ(d.ProgressAsProcent(), 100);
}
