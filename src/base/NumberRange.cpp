/*
 * Tests a number against a range and words the Russian messages that refuse it. Holds decides,
 * Request describes the same range by the same flags, and the TInputField methods put the field's
 * caption around that request, so a change to one flag's meaning has to be made in both places.
 */
#include "base/NumberRange.h"

#include "base/FloatUtils.h"

#include <cmath>
#include <limits>

bool TNumberRange::Holds(double AValue) const
{
    // Tested before the bounds, so a range from 1 to 150 with ZeroToo takes 0 although it lies
    // below Min.
    if (ZeroToo && AValue == 0)
        return true;
    // NaN compares false with both bounds and would pass without the isfinite test.
    if (!std::isfinite(AValue) || AValue < Min || AValue > Max)
        return false;
    if (Lower == TLowerBound::Excluded && AValue == Min)
        return false;
    return !Whole || AValue == std::floor(AValue);
}

QString TNumberRange::Request() const
{
    const QString what = (ZeroToo ? QStringLiteral("0 или ") : QString()) +
                         (Whole ? QStringLiteral("целое число") : QStringLiteral("число"));
    if (Lower == TLowerBound::Excluded) {
        // The largest double stands for no upper bound, so the message leaves it out.
        if (Max >= std::numeric_limits<double>::max())
            return QStringLiteral("введите %1 больше %2.").arg(what, NumberRangeBound(Min));
        return QStringLiteral("введите %1 больше %2 и не больше %3.")
            .arg(what, NumberRangeBound(Min), NumberRangeBound(Max));
    }
    if (Max >= std::numeric_limits<double>::max())
        return QStringLiteral("введите %1 не меньше %2.").arg(what, NumberRangeBound(Min));
    return QStringLiteral("введите %1 от %2 до %3.").arg(what, NumberRangeBound(Min), NumberRangeBound(Max));
}

QString NumberRangeBound(double AValue)
{
    return FormatFloat(QStringLiteral("0.##########"), AValue, RussianFormatSettings());
}

QString NumberCheckValue(double AValue)
{
    QString text = FloatToShortStr(AValue);
    // A value too small for the short text's decimals is not shown as the 0 it is not.
    if (AValue != 0 && std::isfinite(AValue) && (text == QLatin1String("0") || text == QLatin1String("-0")))
        text = FloatToStr(AValue);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString TInputField::Refusal() const
{
    return Name() + QStringLiteral(": ") + Range.Request();
}

QString TInputField::OutOfRange(const QString &AObject, double AValue) const
{
    QString request = Range.Request();
    // Drops the request's full stop, because the sentence ends in an exclamation mark.
    request.chop(1);
    return QStringLiteral("Ошибка, %1: значение поля «%2» (%3) вне допустимого диапазона, %4!")
        .arg(AObject, Name(), NumberCheckValue(AValue), request);
}
