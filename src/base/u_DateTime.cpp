/*
 * Converts between TDateTime, a millisecond count and QDateTime, and holds the clock behind Now().
 * Both QDateTime conversions go through the millisecond count, which runs evenly across the base
 * date, so only the two millisecond functions deal with the odd form of negative values.
 */
#include "base/u_DateTime.h"

#include <cmath>

namespace {

const QDate &BaseDate()
{
    static const QDate base(1899, 12, 30);
    return base;
}

std::function<TDateTime()> &NowProvider()
{
    static std::function<TDateTime()> provider;
    return provider;
}

} // namespace

qint64 DateTimeToMilliseconds(TDateTime AValue)
{
    const double days = std::trunc(AValue);
    const qint64 dayMs = static_cast<qint64>(days) * MSecsPerDay;
    // The time of day counts forwards from the start of the day even for negative days.
    const qint64 timeMs = std::llround(std::fabs(AValue - days) * MSecsPerDay);
    // For -1.25 this is -86400000 + 21600000 = -64800000. A time that rounds up to a full day
    // simply carries into the next one.
    return dayMs + timeMs;
}

TDateTime MillisecondsToDateTime(qint64 AMSecs)
{
    // Floor division: the day before the base date starts at -86400000 ms.
    qint64 days = AMSecs / MSecsPerDay;
    qint64 timeMs = AMSecs % MSecsPerDay;
    if (timeMs < 0) {
        --days;
        timeMs += MSecsPerDay;
    }
    const double fraction = static_cast<double>(timeMs) / MSecsPerDay;
    // The fraction points away from zero: -64800000 ms becomes day -1 and 21600000 ms, hence -1 -
    // 0.25 = -1.25.
    return days < 0 ? static_cast<double>(days) - fraction : static_cast<double>(days) + fraction;
}

TDateTime DateTimeFromQDateTime(const QDateTime &ADateTime)
{
    if (!ADateTime.isValid())
        return 0;
    const qint64 days = BaseDate().daysTo(ADateTime.date());
    const qint64 timeMs = ADateTime.time().msecsSinceStartOfDay();
    return MillisecondsToDateTime(days * MSecsPerDay + timeMs);
}

QDateTime QDateTimeFromDateTime(TDateTime AValue)
{
    // Must come before the conversion to qint64, which is undefined for NaN, infinity and values
    // out of range.
    if (!std::isfinite(AValue) || std::fabs(AValue) > 3.0e6) // beyond year 10000 either way
        return QDateTime();
    const qint64 ms = DateTimeToMilliseconds(AValue);
    qint64 days = ms / MSecsPerDay;
    qint64 timeMs = ms % MSecsPerDay;
    if (timeMs < 0) {
        --days;
        timeMs += MSecsPerDay;
    }
    return QDateTime(BaseDate().addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(timeMs)));
}

TDateTime Now()
{
    const auto &provider = NowProvider();
    if (provider)
        return provider();
    return DateTimeFromQDateTime(QDateTime::currentDateTime());
}

void SetNowProvider(std::function<TDateTime()> AProvider)
{
    NowProvider() = std::move(AProvider);
}

const std::function<TDateTime()> &CurrentNowProvider()
{
    return NowProvider();
}
