#include "risk/RisksCommon.h"

#include "base/u_Errors.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Significant digits a double carries reliably; texts never show more.
constexpr int kSignificant = 15;

QString WithSeparator(QString AText)
{
    AText.replace(QLatin1Char('.'), RiskDecimalSeparator());
    return AText;
}

QString StripTrailingZeros(QString AText)
{
    if (AText.contains(QLatin1Char('.'))) {
        while (AText.endsWith(QLatin1Char('0')))
            AText.chop(1);
        if (AText.endsWith(QLatin1Char('.')))
            AText.chop(1);
    }
    if (AText == QLatin1String("-0"))
        AText = QStringLiteral("0");
    return AText;
}

QString NonFiniteText(double AValue)
{
    if (std::isnan(AValue))
        return QStringLiteral("NAN");
    return AValue < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// The general form with 15 significant digits, "." as separator: fixed notation from 1E-4 up
// to 15 integer digits, otherwise mantissa and exponent ("1.5E-5", "1E20").
QString GeneralText(long double AValue)
{
    const double d = static_cast<double>(AValue);
    if (!std::isfinite(d))
        return NonFiniteText(d);
    if (d == 0)
        return QStringLiteral("0");
    const QString sci = QString::number(d, 'e', kSignificant - 1);
    const qsizetype pos = sci.indexOf(QLatin1Char('e'));
    const int exponent = sci.mid(pos + 1).toInt();
    if (exponent >= kSignificant || exponent < -4)
        return StripTrailingZeros(sci.left(pos)) + QLatin1Char('E') + QString::number(exponent);
    return StripTrailingZeros(QString::number(d, 'f', std::max(0, kSignificant - 1 - exponent)));
}

// The pattern "0." followed by AMaxDecimals "#", "." as separator.
QString MaxDecimalsText(long double AValue, int AMaxDecimals)
{
    const double d = static_cast<double>(AValue);
    if (!std::isfinite(d))
        return NonFiniteText(d);
    int decimals = std::max(0, AMaxDecimals);
    if (d != 0) {
        const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(d))));
        decimals = std::min(decimals, std::max(0, kSignificant - 1 - exponent));
    }
    return StripTrailingZeros(QString::number(d, 'f', decimals));
}

// Three significant digits shown with two decimals: the mantissa of the exponent forms.
QString MantissaText(long double AMantissa)
{
    const double rounded = QString::number(static_cast<double>(AMantissa), 'g', 3).toDouble();
    return WithSeparator(QString::number(rounded, 'f', 2));
}

// Splits a general text "m.mmmE-x" into the mantissa and the exponent; false without "E".
bool SplitExponent(const QString &AText, long double &AMantissa, int &AExponent)
{
    const qsizetype pos = AText.indexOf(QLatin1Char('E'));
    if (pos < 0)
        return false;
    AMantissa = AText.left(pos).toDouble();
    AExponent = AText.mid(pos + 1).toInt();
    return true;
}

} // namespace

bool IsClassF11F13F14(TBuildingClass AClass)
{
    return AClass == bcF1_1 || AClass == bcF1_3 || AClass == bcF1_4;
}

QString RiskDecimalSeparator()
{
    return QLocale().decimalPoint();
}

long double RiskRoundTo(long double AValue, int ADigit)
{
    if (!std::isfinite(AValue))
        return AValue;
    if (ADigit == 0)
        return std::nearbyint(AValue);
    const long double factor = std::pow(10.0L, std::abs(ADigit));
    if (ADigit < 0)
        return std::nearbyint(AValue * factor) / factor;
    return std::nearbyint(AValue / factor) * factor;
}

bool RiskSameValue(long double A, long double B)
{
    const long double eps = std::max(std::min(std::fabs(A), std::fabs(B)) * 1E-12L, 1E-12L);
    return std::fabs(A - B) <= eps;
}

int RiskCompareValue(long double A, long double B)
{
    if (RiskSameValue(A, B))
        return 0;
    return A < B ? -1 : 1;
}

QString FloatToStrDigits(std::uint8_t ADigits, long double AValue)
{
    return WithSeparator(MaxDecimalsText(AValue, ADigits));
}

QString FloatToRtfExp(const QString &AFormat, long double AValue)
{
    // Every caller asks for the general form; other patterns have no use here.
    QV_CHECK(AFormat.isEmpty());
    if (!(AValue >= 0))
        return WithSeparator(GeneralText(AValue));
    const QString text = GeneralText(AValue).toUpper();
    long double mantissa = 0;
    int exponent = 0;
    if (!SplitExponent(text, mantissa, exponent))
        return WithSeparator(MaxDecimalsText(AValue, 8));
    return MantissaText(mantissa) + QStringLiteral("·10\\\\s\\\\up6(") + QString::number(exponent)
        + QLatin1Char(')');
}

QString FloatToStrExp(long double AValue)
{
    if (AValue < 0)
        return QLatin1Char('-') + WithSeparator(MaxDecimalsText(-AValue, 5));
    const QString text = GeneralText(AValue).toUpper();
    long double mantissa = 0;
    int exponent = 0;
    if (!SplitExponent(text, mantissa, exponent))
        return WithSeparator(MaxDecimalsText(AValue, 5));
    return MantissaText(mantissa) + QStringLiteral("·10^(") + QString::number(exponent) + QLatin1Char(')');
}

QString FloatToStrRounded(int ADigit, double AValue)
{
    return WithSeparator(MaxDecimalsText(RiskRoundTo(AValue, ADigit), 20));
}

QString FloatToStrRound2(double AValue)
{
    return FloatToStrRounded(-2, AValue);
}

long double StrToFloatAnySep(const QString &AText)
{
    QString text = AText.trimmed();
    if (text.isEmpty())
        return 0;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.startsWith(QLatin1Char('+')))
        text.remove(0, 1);
    // Digits, one sign, separator and exponent only: no "inf", "nan" or hexadecimal forms.
    const bool plain = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')
            || c == QLatin1Char('e') || c == QLatin1Char('E') || c == QLatin1Char('-')
            || c == QLatin1Char('+');
    });
    long double value = 0;
    if (plain) {
        const QByteArray bytes = text.toLatin1();
        const char *first = bytes.constData();
        const char *last = first + bytes.size();
        const auto [ptr, ec] = std::from_chars(first, last, value);
        if (ec == std::errc() && ptr == last && std::isfinite(value))
            return value;
    }
    throw EQvError(QStringLiteral("'%1' is not a valid floating point value").arg(AText));
}
