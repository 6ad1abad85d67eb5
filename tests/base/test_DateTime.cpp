// TDateTime: days since 1899-12-30, to and from QDateTime, and the injectable clock.
#include "base/u_DateTime.h"

#include <gtest/gtest.h>

TEST(TDateTime, ConvertsToAndFromQDateTime)
{
    // A value's whole part counts days from the base date and its fraction runs forward within
    // that day, even below zero: -1.25 is one day back, 1899-12-29, plus a quarter day, so 06:00.
    const struct {
        double value;
        QDateTime expected;
    } cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {1.5, QDateTime(QDate(1899, 12, 31), QTime(12, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {45000.75, QDateTime(QDate(2023, 3, 15), QTime(18, 0))},
        {45000.0 + 1.0 / 86400.0, QDateTime(QDate(2023, 3, 15), QTime(0, 0, 1))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(QDateTimeFromDateTime(c.value), c.expected);
        EXPECT_NEAR(DateTimeFromQDateTime(c.expected), c.value, 1e-9);
    }
    // A value beyond the date range gives an invalid QDateTime, and an invalid QDateTime gives
    // 0.0, which is also the value of the base date itself.
    EXPECT_FALSE(QDateTimeFromDateTime(1e300).isValid());
    EXPECT_EQ(DateTimeFromQDateTime(QDateTime()), 0.0);
}

TEST(TDateTime, MillisecondsRoundTripOnBothSidesOfTheBaseDate)
{
    // -129600000 is 36 hours before the base, 1899-12-28 12:00, which the signed-day rule writes
    // as -2.5; 3888000000000 is exactly 45000 days.
    for (const qint64 ms : {qint64(0), qint64(1), qint64(-1), qint64(86399999), qint64(-86400000),
                            qint64(-129600000), qint64(3888000000000)}) {
        SCOPED_TRACE(ms);
        EXPECT_EQ(DateTimeToMilliseconds(MillisecondsToDateTime(ms)), ms);
    }
    EXPECT_EQ(DateTimeToMilliseconds(-1.25), -86400000 + 21600000) << "1899-12-29 06:00";
}

TEST(TDateTime, NowCanBeReplacedByATestClock)
{
    SetNowProvider([] { return 44000.5; });
    EXPECT_EQ(Now(), 44000.5);
    // An empty provider brings the system clock back, which later tests in the same process also
    // rely on. The one-second tolerance covers the time between the two clock readings.
    SetNowProvider({});
    const TDateTime system = Now();
    EXPECT_NEAR(system, DateTimeFromQDateTime(QDateTime::currentDateTime()), 1.0 / 86400.0);
}
