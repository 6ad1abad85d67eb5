#include "risk/RisksCommon.h"
#include "base/u_RtfEq.h"

#include "base/UtoRTFRisks.h"
#include "base/u_Errors.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Significant digits a double carries reliably; texts never show more.
constexpr int kSignificant = 15;

QString WithSeparator(QString AText)
{
    AText.replace(QLatin1Char('.'), DecimalSeparator());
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
// to 15 integer digits, otherwise mantissa and exponent ("1.5E-5", "1E20"). The risk texts show
// values from 1E-4 down with a power of ten, so this differs from FloatToStr below 1E-4.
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

// The pattern "0." followed by AMaxDecimals "#", with the current separator.
QString MaxDecimalsText(long double AValue, int AMaxDecimals)
{
    return FormatFloat(QStringLiteral("0.") + QString(AMaxDecimals, QLatin1Char('#')),
                       static_cast<double>(AValue));
}

// Three significant digits shown with two decimals: the mantissa of the exponent forms.
QString MantissaText(long double AMantissa)
{
    const double rounded = QString::number(static_cast<double>(AMantissa), 'g', 3).toDouble();
    return WithSeparator(QString::number(rounded, 'f', 2));
}

// Splits "m.mmmE-x" (either separator) into the mantissa and the exponent; false without "E".
bool SplitExponent(const QString &AText, long double &AMantissa, int &AExponent)
{
    const qsizetype pos = AText.indexOf(QLatin1Char('E'));
    if (pos < 0)
        return false;
    AMantissa = StrToFloatDefAnySep(AText.left(pos), 0);
    AExponent = AText.mid(pos + 1).toInt();
    return true;
}

} // namespace

bool IsClassF11F13F14(TBuildingClass AClass)
{
    return AClass == bcF1_1 || AClass == bcF1_3 || AClass == bcF1_4;
}

// rint rounds by the current mode, which the program leaves at nearest-even.
long double RiskRoundTo(long double AValue, int ADigit)
{
    if (!std::isfinite(AValue))
        return AValue;
    if (ADigit == 0)
        return std::rint(AValue);
    // Powers of ten up to 10^20 are exact in long double; the table spares a pow per call.
    static const auto kPowers = [] {
        std::array<long double, 21> powers{};
        powers[0] = 1;
        for (std::size_t i = 1; i < powers.size(); ++i)
            powers[i] = powers[i - 1] * 10;
        return powers;
    }();
    const auto n = static_cast<std::size_t>(std::abs(ADigit));
    const long double factor = n < kPowers.size() ? kPowers[n] : std::pow(10.0L, static_cast<long double>(n));
    if (ADigit < 0)
        return std::rint(AValue * factor) / factor;
    return std::rint(AValue / factor) * factor;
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
    return MaxDecimalsText(AValue, ADigits);
}

QString FloatToRtfExp(const QString &AFormat, long double AValue)
{
    if (!(AValue >= 0))
        return FloatToStr(static_cast<double>(AValue));
    const QString text =
        (AFormat.isEmpty() ? GeneralText(AValue) : FormatFloat(AFormat, static_cast<double>(AValue)))
            .toUpper();
    long double mantissa = 0;
    int exponent = 0;
    if (!SplitExponent(text, mantissa, exponent))
        return MaxDecimalsText(AValue, 8);
    return MantissaText(mantissa) + QStringLiteral("·10\\\\s\\\\up6(") + QString::number(exponent) +
           QLatin1Char(')');
}

QString RiskValueToRtfPar(long double AValue)
{
    return RtfAddEqFieldResults(RisksRtfHeader() +
                                RisksRtfEqInline(FloatToRtfExp(QString(), AValue), QStringLiteral("qc\\b"),
                                                 QStringLiteral("f1"), QStringLiteral("fs24")) +
                                RisksRtfEnd());
}

QString FloatToStrExp(long double AValue)
{
    if (AValue < 0)
        return QLatin1Char('-') + MaxDecimalsText(-AValue, 5);
    const QString text = GeneralText(AValue).toUpper();
    long double mantissa = 0;
    int exponent = 0;
    if (!SplitExponent(text, mantissa, exponent))
        return MaxDecimalsText(AValue, 5);
    return MantissaText(mantissa) + QStringLiteral("·10^(") + QString::number(exponent) + QLatin1Char(')');
}

QString FloatToStrRounded(int ADigit, double AValue)
{
    return MaxDecimalsText(RiskRoundTo(AValue, ADigit), 20);
}

QString FloatToStrRound2(double AValue)
{
    return FloatToStrRounded(-2, AValue);
}
