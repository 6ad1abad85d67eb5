/*
 * Checks the report options on their own, without a model: the defaults, and how a fixed interval
 * or a wanted number of schemes becomes the list of seconds at which schemes are drawn.
 */
#include "ism/IsmReportParams.h"

#include <gtest/gtest.h>

TEST(IsmReportParams, DefaultsWriteEverything)
{
    const TIsmReportParams p;
    EXPECT_TRUE(p.ShowDetailTable);
    EXPECT_EQ(p.StepResult, 0);
    EXPECT_EQ(p.StepResultCount, 5);
    EXPECT_TRUE(p.ShowDinamicChart);
    EXPECT_TRUE(p.ShowDensityChart);
    EXPECT_TRUE(p.ShowDensityMap);
    EXPECT_TRUE(p.ShowFloorImages);
}

TEST(IsmReportParams, TimedSchemeSeconds)
{
    struct TCase {
        int StepResult, StepResultCount, MaxHistoryIndex;
        double Step;
        QList<int> Seconds;
        const char *What;
    };
    // Without a fixed interval the step is the last index over the count less one: 120 / 4 = 30,
    // while 2 / 4 = 0.5 is raised to 1. One scheme would make that divisor 0, so a step of 0 is
    // expected.
    const TCase cases[] = {
        {0, 5, 120, 30, {0, 30, 60, 90, 120}, "five schemes over 121 history items"},
        {0, 5, 2, 1, {0, 1, 2}, "the derived interval is at least 1 s"},
        {0, 5, 10, 2.5, {0, 2, 5, 8, 10}, "nearest whole seconds, halves to even"},
        {0, 1, 120, 0, {}, "one scheme wanted: none"},
        {0, 0, 120, 0, {}, "none wanted"},
        {45, 0, 120, 45, {0, 45, 90}, "a fixed interval ignores the count"},
        {0, 5, -1, 1, {}, "no history"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        TIsmReportParams p;
        p.StepResult = c.StepResult;
        p.StepResultCount = c.StepResultCount;
        EXPECT_DOUBLE_EQ(p.GetStepResult(c.MaxHistoryIndex), c.Step);
        EXPECT_EQ(p.StepResultSeconds(c.MaxHistoryIndex), c.Seconds);
    }
}
