// Result time stamps: set when a calculation finishes, compared to the whole second.
#include "base/uResultInfo.h"

#include "base/u_Errors.h"

#include <gtest/gtest.h>

namespace {

constexpr double Second = 1.0 / 86400.0;

class ResultInfoClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetNowProvider([this] { return FNow; });
    }
    void TearDown() override { SetNowProvider({}); }
    TDateTime FNow = 45000.5;
};

} // namespace

TEST_F(ResultInfoClock, SetupStartsTheSeriesOnceAndMovesTheLastStamp)
{
    TResultInfo info;
    EXPECT_TRUE(info.IsEmpty());
    info.Setup();
    EXPECT_FALSE(info.IsEmpty());
    EXPECT_EQ(info.DateTimeOfCalc(), 45000.5);
    EXPECT_EQ(info.FirstDateTime(), 45000.5);

    FNow = 45001.25;
    info.Setup();
    EXPECT_EQ(info.DateTimeOfCalc(), 45001.25);
    EXPECT_EQ(info.FirstDateTime(), 45000.5);

    info.Clear();
    EXPECT_TRUE(info.IsEmpty());
    EXPECT_EQ(info.FirstDateTime(), 0);
}

TEST(TResultInfo, StampsLessThanAWholeSecondApartAreTheSame)
{
    const double base = 45123.4567;
    const struct {
        double apart;
        bool same;
    } cases[] = {
        {0.0, true},           {0.9 * Second, true},   {-0.9 * Second, true},  {0.999 * Second, true},
        {1.0 * Second, false}, {-1.0 * Second, false}, {61.0 * Second, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.apart / Second);
        TResultInfo a, b;
        a.Setup(base, base);
        b.Setup(base + c.apart, base - c.apart);
        EXPECT_EQ(a.SameAs(b), c.same);
        EXPECT_EQ(b.SameAs(a), c.same);
        EXPECT_EQ(a.SameFirstAs(b), c.same);
    }
}

TEST(TResultInfo, ExactlyOneSecondApartIsNeverTakenForTheSameSecond)
{
    // Stamps encoded from the time of day: the difference of two day fractions one second
    // apart often falls just short of a second in binary. Counted in milliseconds no such
    // pair may compare as the same.
    for (int s = 0; s < 86399; s += 7) {
        TResultInfo x, y;
        x.Setup(44927.0 + s / 86400.0, 0);
        y.Setup(44927.0 + (s + 1) / 86400.0, 0);
        ASSERT_FALSE(x.SameAs(y)) << s;
        ASSERT_TRUE(x.SameFirstAs(y));
    }
}

TEST(TResultInfo, AssignCopiesBothStamps)
{
    TResultInfo source, target;
    source.Setup(45000.5, 44999.0);
    target.Assign(&source);
    EXPECT_EQ(target.DateTimeOfCalc(), 45000.5);
    EXPECT_EQ(target.FirstDateTime(), 44999.0);
    EXPECT_THROW(target.Assign(nullptr), EQvAssertion);
}
