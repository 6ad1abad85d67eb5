/*
 * Turns text into numbers and numbers into text, and compares and rounds doubles. The separators
 * come from two process-wide atomics that a TFormatSettingsScope overrides for its lifetime; while
 * one holds 0, the default locale supplies it. The text readers bring "." and "," to one separator
 * and hand the result to textToFloat, the strict parser beneath them all except the integer
 * reader. Output starts with toDecimal, which reduces a double to 15 decimal digits; FloatToStr
 * writes those directly, while FormatFloat picks a section of the picture, parses it, rounds the
 * digits and renders them. Because rounding works on decimal digits and not on the binary value,
 * 2.675 under "0.00" gives 2.68.
 */
#include "base/FloatUtils.h"

#include "base/u_Errors.h"

#include <QLocale>
#include <QUuid>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

// ---- Format settings -------------------------------------------------------------------------

namespace {
// 0 means "follow the default locale".
std::atomic<char16_t> g_decimal{0};
std::atomic<char16_t> g_thousand{0};

// A locale may give an empty separator or one of several characters; only the first UTF-16 unit is
// kept, and the fallback covers the empty case.
QChar firstChar(const QString &s, QChar fallback)
{
    return s.isEmpty() ? fallback : s.at(0);
}
} // namespace

// Each separator falls back to the locale on its own, so an override of the decimal one alone
// still leaves grouping to the locale. No other data is published through the two atomics, so
// relaxed loads are enough.
TFormatSettings FormatSettings()
{
    const char16_t dec = g_decimal.load(std::memory_order_relaxed);
    const char16_t th = g_thousand.load(std::memory_order_relaxed);
    TFormatSettings s{QChar(dec), QChar(th)};
    if (dec == 0 || th == 0) {
        const QLocale locale;
        if (dec == 0)
            s.DecimalSeparator = firstChar(locale.decimalPoint(), QLatin1Char('.'));
        if (th == 0)
            s.ThousandSeparator = firstChar(locale.groupSeparator(), QChar(0x00A0));
    }
    return s;
}

// A fixed pair, comma and no-break space, that neither a TFormatSettingsScope nor the locale can
// change.
TFormatSettings RussianFormatSettings()
{
    return {QLatin1Char(','), QChar(0x00A0)};
}

// Follows the same rule as FormatSettings for the decimal half, without looking up the group
// separator.
QChar DecimalSeparator()
{
    const char16_t dec = g_decimal.load(std::memory_order_relaxed);
    if (dec != 0)
        return QChar(dec);
    return firstChar(QLocale().decimalPoint(), QLatin1Char('.'));
}

// Saves the raw stored values, including 0, so that the destructor brings back "follow the locale"
// and not the separator the locale had at that moment. The settings are shared by all threads, and
// nested scopes must end in reverse order, or an inner scope's values come back last.
TFormatSettingsScope::TFormatSettingsScope(QChar decimalSeparator, QChar thousandSeparator)
    : m_oldDecimal(g_decimal.load()), m_oldThousand(g_thousand.load())
{
    // A null decimal separator is stored as 0 and so means the locale's, whereas a null thousand
    // separator leaves the current one in force.
    g_decimal.store(decimalSeparator.unicode());
    if (!thousandSeparator.isNull())
        g_thousand.store(thousandSeparator.unicode());
}

TFormatSettingsScope::~TFormatSettingsScope()
{
    g_decimal.store(m_oldDecimal);
    g_thousand.store(m_oldThousand);
}

// ---- Real comparison and integer conversion --------------------------------------------------

bool SameValue(double a, double b)
{
    // The tolerance is 1E-12 of the smaller magnitude, but at least 1E-12 itself. For values near
    // 1000000 it is about 0.000001; for values below 1 it stays 1E-12. A NaN on either side makes
    // the comparison false.
    const double tolerance = std::max(std::min(std::fabs(a), std::fabs(b)) * 1E-12, 1E-12);
    return std::fabs(a - b) <= tolerance;
}

bool SameValue(double a, double b, double epsilon)
{
    // A zero or negative epsilon asks for the default tolerance, not for exact equality.
    if (epsilon <= 0)
        return SameValue(a, b);
    return std::fabs(a - b) <= epsilon;
}

// With 0.0 as one side the smaller magnitude is 0, so the test is simply whether the magnitude of
// a is at most 1E-12.
bool IsZero(double a)
{
    return SameValue(a, 0.0);
}

namespace {
// Casting a double outside the target's range to an integer is undefined behaviour, so such values
// are clamped first and NaN becomes 0. The argument must already be a whole number; the callers
// differ only in how they make it one.
std::int64_t saturate(double integral)
{
    if (std::isnan(integral))
        return 0;
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (integral >= limit)
        return std::numeric_limits<std::int64_t>::max();
    // Strictly less, because -2^63 itself is a valid 64-bit value.
    if (integral < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(integral);
}
} // namespace

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int64_t Round(double value)
{
    // nearbyint follows the current rounding mode, which is round-to-nearest-even by default.
    return saturate(std::nearbyint(value));
}

// Cuts toward zero, so -2.7 gives -2 where Floor gives -3.
std::int64_t Trunc(double value)
{
    return saturate(std::trunc(value));
}

// Scales, rounds to an integer and scales back: 1234.567 with 2 digits becomes 123456.7, then
// 123457, then 1234.57. Negative digits round to tens or hundreds. Ties go to even as in Round, so
// 0.125 with 2 digits gives 0.12. The scaled value has to fit in 64 bits, since Round clamps it.
double RoundTo(double value, int digits)
{
    const double factor = std::pow(10.0, digits);
    return double(Round(value * factor)) / factor;
}

std::int64_t Floor(double value)
{
    return saturate(std::floor(value));
}

// ---- Text to number ---------------------------------------------------------------------------

bool TryStrToInt(const QString &text, int &value)
{
    // Leading spaces and one sign are accepted, trailing blanks are not. On failure value keeps
    // what it held.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i >= n)
        return false;
    std::int64_t acc = 0;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        acc = acc * 10 + (c - u'0');
        // 2147483648 is the magnitude of the smallest int. Testing after each digit also keeps acc
        // far from overflowing, however long the text is.
        if (acc > 2147483648LL)
            return false;
    }
    if (negative)
        acc = -acc;
    // The loop lets 2147483648 through for the sake of "-2147483648"; without a minus sign it is
    // refused here.
    if (acc > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(acc);
    return true;
}

int StrToIntDef(const QString &text, int defaultValue)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : defaultValue;
}

namespace {
// Strict conversion of a number written with the given decimal separator: optional blanks,
// sign, digits with at most one separator, optional exponent, optional blanks. No grouping.
bool textToFloat(const QString &text, QChar separator, double &value)
{
    // The number is rebuilt with "." as its point because std::from_chars knows no other, whatever
    // the locale.
    std::string ascii;
    ascii.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Tabs and other control characters up to U+0020 count as blanks here; a no-break space does
    // not.
    auto isBlank = [&](qsizetype k) { return text.at(k).unicode() <= u' '; };
    while (i < n && isBlank(i))
        ++i;
    qsizetype end = n;
    while (end > i && isBlank(end - 1))
        --end;
    if (i >= end)
        return false;
    auto at = [&](qsizetype k) { return text.at(k).unicode(); };
    if (at(i) == u'+' || at(i) == u'-') {
        // Only the minus is copied: std::from_chars does not accept a leading plus.
        if (at(i) == u'-')
            ascii.push_back('-');
        ++i;
    }
    int mantissaDigits = 0;
    bool seenSeparator = false;
    for (; i < end; ++i) {
        const char16_t c = at(i);
        if (c >= u'0' && c <= u'9') {
            ascii.push_back(static_cast<char>(c));
            ++mantissaDigits;
        } else if (c == separator.unicode() && !seenSeparator) {
            seenSeparator = true;
            ascii.push_back('.');
        } else {
            // A second separator ends the mantissa too and then fails the exponent test below, so
            // "1.2.3" is refused.
            break;
        }
    }
    // Refuses a lone sign or separator, while "5." and ".5" both pass with one digit.
    if (mantissaDigits == 0)
        return false;
    // Remembered because std::from_chars reports overflow and underflow with the same error code;
    // the exponent's sign tells them apart below.
    bool negativeExponent = false;
    if (i < end) {
        if (at(i) != u'e' && at(i) != u'E')
            return false;
        ascii.push_back('e');
        ++i;
        if (i < end && (at(i) == u'+' || at(i) == u'-')) {
            negativeExponent = at(i) == u'-';
            ascii.push_back(static_cast<char>(at(i)));
            ++i;
        }
        int exponentDigits = 0;
        for (; i < end && at(i) >= u'0' && at(i) <= u'9'; ++i) {
            ascii.push_back(static_cast<char>(at(i)));
            ++exponentDigits;
        }
        // An "e" needs at least one digit after it, and nothing may follow the digits: "1e" and
        // "1e5x" are both refused.
        if (exponentDigits == 0 || i != end)
            return false;
    }
    double v = 0;
    const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // Too small a magnitude is zero; too large is no number we can hold.
        if (!negativeExponent)
            return false;
        v = 0;
    } else if (ec != std::errc() || ptr != ascii.data() + ascii.size()) {
        return false;
    }
    value = v;
    return true;
}

// Either character may be typed as the decimal point. Grouping is not understood: "1,234.5" ends
// up with two separators and textToFloat refuses it.
QString withSeparator(const QString &text, QChar separator)
{
    QString s = text;
    s.replace(QLatin1Char('.'), separator);
    s.replace(QLatin1Char(','), separator);
    return s;
}
} // namespace

namespace {
// The ordinary space, the no-break space, the narrow no-break space and the thin space, as numbers
// pasted from other programs may be grouped with any of them.
bool isGroupBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

// QChar::isDigit would also accept the digits of other scripts, which textToFloat does not read.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

// Works with "." internally and does not depend on the separator settings: "1 234,5" becomes
// "1234.5". A comma is always the decimal point, so "1,234" is 1.234. On failure value is left
// alone.
bool TryParseUserNumber(const QString &text, double &value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Group blanks: only in the integer part, between a digit and a group of exactly three
    // digits, so that "1 2" or "12 34" (two numbers, a slip) is not read as one number.
    QString s;
    s.reserve(trimmed.size());
    bool inFraction = false;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (!isGroupBlank(c)) {
            if (!isAsciiDigit(c))
                inFraction = true; // separator, exponent or anything else ends the integer part
            s += c == QLatin1Char(',') ? QLatin1Char('.') : c;
            continue;
        }
        // A blank has to follow a digit directly, so one after the decimal separator or after
        // another blank refuses the whole text.
        if (inFraction || i == 0 || !isAsciiDigit(trimmed.at(i - 1)))
            return false;
        for (qsizetype k = 1; k <= 3; ++k)
            if (i + k >= trimmed.size() || !isAsciiDigit(trimmed.at(i + k)))
                return false;
        // A fourth digit means the group is not one of three: "1 2345" is refused.
        if (i + 4 < trimmed.size() && isAsciiDigit(trimmed.at(i + 4)))
            return false;
    }
    double v = 0;
    if (!textToFloat(s, QLatin1Char('.'), v) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool IsUserNumber(const QString &text)
{
    double v = 0;
    return TryParseUserNumber(text, v);
}

double UserNumberDef(const QString &text, double defaultValue)
{
    double v = 0;
    return TryParseUserNumber(text, v) ? v : defaultValue;
}

// Blank text counts as 0; any other text that is no number raises EQvError quoting it as it was
// given.
double StrToFloatAnySep(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    const QChar sep = DecimalSeparator();
    double v = 0;
    if (!textToFloat(withSeparator(text, sep), sep, v))
        throw EQvError(QStringLiteral("\"%1\" не является числом").arg(text));
    return v;
}

// Blank text gives the default here, not 0 as in StrToFloatAnySep.
double StrToFloatDefAnySep(const QString &text, double defaultValue)
{
    const QChar sep = DecimalSeparator();
    double v = 0;
    return textToFloat(withSeparator(text, sep), sep, v) ? v : defaultValue;
}

// False for blank text, even though StrToFloatAnySep reads that as 0.
bool IsFloatStr(const QString &text)
{
    const QChar sep = DecimalSeparator();
    double v = 0;
    return textToFloat(withSeparator(text, sep), sep, v);
}

bool IsNonNegativeIntStr(const QString &text)
{
    int v = 0;
    return TryStrToInt(text, v) && v >= 0;
}

double StrToFloatDefDotComma(const QString &text, double defaultValue)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return defaultValue;
    // The other of "." and "," is converted only when the current separator is one of the two;
    // with any third separator the text is parsed unchanged.
    const QChar sep = DecimalSeparator();
    if (sep == QLatin1Char(','))
        s.replace(QLatin1Char('.'), sep);
    else if (sep == QLatin1Char('.'))
        s.replace(QLatin1Char(','), sep);
    double v = 0;
    return textToFloat(s, sep, v) ? v : defaultValue;
}

int StrToIntDefDotComma(const QString &text, int defaultValue)
{
    // Rounds down, also below zero: "2,7" gives 2 and "-2,1" gives -3.
    const double v = std::floor(StrToFloatDefDotComma(text, defaultValue));
    // The range is checked before the cast, which would be undefined outside it. The negated form
    // makes a NaN fail as well.
    if (!(v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()))
        return defaultValue;
    return static_cast<int>(v);
}

// ---- Number to text ---------------------------------------------------------------------------

namespace {

// A finite value as decimal digits: value = 0.d1d2d3... x 10^exp, no leading or trailing
// zero digits; zero has no digits.
struct TDecimal {
    bool negative = false;
    std::string digits;
    // 123.45 has digits "12345" and exp 3; 0.05 has digits "5" and exp -1.
    int exp = 0;
};

// Takes the value with 15 significant digits, which hides the binary noise of sums such as
// 0.1 + 0.2 and is the precision the program shows numbers with.
TDecimal toDecimal(double value)
{
    TDecimal d;
    // Negative zero sets this flag too, so code that writes a sign also checks that there are
    // digits.
    d.negative = std::signbit(value);
    const double a = std::fabs(value);
    if (a == 0)
        return d;
    char buf[40];
    // One digit before the point and 14 behind it make the 15. The sum 0.1 + 0.2 prints as
    // 3.00000000000000e-01 and ends as digits "3" with exp 0.
    std::snprintf(buf, sizeof buf, "%.14e", a);
    // buf: "d.dddddddddddddde+XX"
    std::string digits;
    const char *p = buf;
    // Taking digits only skips the point, whichever character the C locale prints for it.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits.push_back(*p);
    int e = 0;
    if (*p == 'e')
        e = std::atoi(p + 1);
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    d.digits = digits;
    // The printed exponent belongs to d.ddd while exp belongs to 0.ddd, hence one more.
    d.exp = e + 1;
    return d;
}

// Keeps the first `count` digits, rounding half away from zero on the next one.
void roundDigits(TDecimal &d, int count)
{
    if (count >= static_cast<int>(d.digits.size()))
        return;
    // The last place kept lies above the first digit by more than one position, so the value is
    // under half a unit there and becomes zero. With count 0 the first digit still decides: 0.05
    // to one decimal gives 0.1.
    if (count < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[count] >= '5';
    d.digits.resize(count);
    if (up) {
        int i = count - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[i];
        } else {
            // The carry ran through all the kept digits: 9.96 cut to two digits turns "99" into
            // "100", and exp goes from 1 to 2, giving 10.
            d.digits.insert(d.digits.begin(), '1');
            ++d.exp;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    // Gives a value rounded away to nothing the same form as zero.
    if (d.digits.empty())
        d.exp = 0;
}

// One section of a picture format, parsed.
struct TSection {
    QString text; // the section's characters
    bool scientific = false;
    bool grouping = false;
    int intPlaceholders = 0;
    int forcedInt = 0; // placeholders from the first "0" up to the point
    int fracPlaceholders = 0;
    int forcedFrac = 0;    // placeholders up to the last "0" behind the point
    qsizetype expPos = -1; // index of the "E" in text
};

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// An "E" without a sign behind it is ordinary text, so words in a format may contain the letter.
bool isExponentAt(const QString &s, qsizetype i)
{
    return (s.at(i) == QLatin1Char('E') || s.at(i) == QLatin1Char('e')) && i + 1 < s.size() &&
           (s.at(i + 1) == QLatin1Char('+') || s.at(i + 1) == QLatin1Char('-'));
}

// Counts what rendering must know beforehand. "#,##0.0#" gives 4 integer placeholders with 1
// forced, 2 fraction placeholders with 1 forced, and grouping.
TSection parseSection(const QString &text)
{
    TSection s;
    s.text = text;
    bool afterPoint = false;
    int firstZeroInt = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isQuote(c)) {
            const qsizetype close = text.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the section as literal text.
            i = close < 0 ? text.size() : close;
            continue;
        }
        if (isExponentAt(text, i)) {
            s.scientific = true;
            s.expPos = i;
            // The zeros behind the "E" set the exponent's width and must not be counted as
            // fraction placeholders.
            break;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                ++s.fracPlaceholders;
                if (c == QLatin1Char('0'))
                    s.forcedFrac = s.fracPlaceholders;
            } else {
                if (c == QLatin1Char('0') && firstZeroInt < 0)
                    firstZeroInt = s.intPlaceholders;
                ++s.intPlaceholders;
            }
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
        } else if (c == QLatin1Char(',') && !afterPoint) {
            s.grouping = true;
        }
    }
    // Every placeholder from the first "0" on must show a digit, so "0##" forces three.
    if (firstZeroInt >= 0)
        s.forcedInt = s.intPlaceholders - firstZeroInt;
    return s;
}

// Writes the mantissa part of a section (everything before the exponent) for the digits
// `intDigits` and `fracDigits`.
QString renderDigits(const TSection &s, qsizetype end, const QString &intDigits, const QString &fracDigits,
                     const TFormatSettings &fs)
{
    QString out;
    const int nInt = s.intPlaceholders;
    const int m = static_cast<int>(intDigits.size());
    int intSeen = 0; // integer placeholders passed
    int intOut = 0;  // integer digits written
    int fracSeen = 0;
    bool afterPoint = false;
    auto putIntDigit = [&](QChar d) {
        out += d;
        ++intOut;
        // A separator goes in where the digits still to come form whole groups: 1234567 gets one
        // after the "1", with 6 left, and one after the "4", with 3 left.
        const int left = m - intOut;
        if (s.grouping && left > 0 && left % 3 == 0)
            out += fs.ThousandSeparator;
    };
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = s.text.at(i);
        if (isQuote(c)) {
            const qsizetype close = s.text.indexOf(c, i + 1);
            const qsizetype stop = close < 0 ? s.text.size() : close;
            out += s.text.mid(i + 1, stop - i - 1);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!afterPoint) {
                ++intSeen;
                // Digits are right-aligned on the placeholders; the first one takes the surplus.
                const int slotsLeft = nInt - intSeen; // placeholders after this one
                // With "00-00", 1234 gives "12-34" and 12345 gives "123-45". When there are fewer
                // digits than placeholders, the leading placeholders write nothing.
                while (intOut < m && m - intOut > slotsLeft)
                    putIntDigit(intDigits.at(intOut));
            } else {
                // Past the last digit a "#" writes nothing; the zeros that "0" demands were
                // already added by splitDigits.
                if (fracSeen < fracDigits.size())
                    out += fracDigits.at(fracSeen);
                ++fracSeen;
            }
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            // A format without integer placeholders still shows the integer digits.
            while (intOut < m)
                putIntDigit(intDigits.at(intOut));
            // Without fraction digits the point disappears too: 5 under "0.##" is "5".
            if (!fracDigits.isEmpty())
                out += fs.DecimalSeparator;
        } else if (c == QLatin1Char(',') && !afterPoint) {
            // grouping marker, written by putIntDigit
        } else {
            out += c;
        }
    }
    // Digits are left here only when the section has neither an integer placeholder nor a point.
    while (intOut < m)
        putIntDigit(intDigits.at(intOut));
    return out;
}

// Integer and fraction digit texts of d, whose decimal point stands after `pointPos` digits.
void splitDigits(const TDecimal &d, int pointPos, const TSection &s, QString &intDigits, QString &fracDigits)
{
    const int n = static_cast<int>(d.digits.size());
    intDigits.clear();
    fracDigits.clear();
    // Positions past the stored digits are zeros that toDecimal stripped: digits "12" with the
    // point after 4 give "1200".
    for (int k = 0; k < pointPos; ++k)
        intDigits += QLatin1Char(k < n ? d.digits[k] : '0');
    // A negative pointPos yields the zeros between the point and the first digit: 0.05 has
    // pointPos -1 and gives "05".
    for (int k = pointPos; k < n; ++k)
        fracDigits += QLatin1Char(k >= 0 ? d.digits[k] : '0');
    // Without a forced integer digit the part stays empty, so 0.5 is ".50" under "#.00" but "0.50"
    // under "0.00".
    while (intDigits.size() < s.forcedInt)
        intDigits.prepend(QLatin1Char('0'));
    while (fracDigits.size() < s.forcedFrac)
        fracDigits += QLatin1Char('0');
}

// Takes d by value because rounding changes it, and the sign test at the end needs the rounded
// digits.
QString formatSection(const TSection &s, TDecimal d, bool writeSign, const TFormatSettings &fs)
{
    QString intDigits, fracDigits;
    QString result;
    if (!s.scientific) {
        // The digits before the point plus the fraction places: 123.456 under "0.00" keeps 3 + 2
        // digits, giving 123.46.
        roundDigits(d, d.exp + s.fracPlaceholders);
        splitDigits(d, d.digits.empty() ? 0 : d.exp, s, intDigits, fracDigits);
        result = renderDigits(s, s.text.size(), intDigits, fracDigits, fs);
    } else {
        const int nInt = s.intPlaceholders;
        roundDigits(d, nInt + s.fracPlaceholders);
        // Read after rounding, since a carry raises exp: 9.999 under "0.00E+00" becomes digit "1"
        // with exp 2, so the exponent is 1 and the text "1.00E+01". 12345 gives "1.23E+04".
        const int exponent = d.digits.empty() ? 0 : d.exp - nInt;
        splitDigits(d, d.digits.empty() ? 0 : nInt, s, intDigits, fracDigits);
        result = renderDigits(s, s.expPos, intDigits, fracDigits, fs);
        const QString &t = s.text;
        result += t.at(s.expPos);
        // "E+" writes the sign of every exponent, "E-" only a minus.
        const bool alwaysSign = t.at(s.expPos + 1) == QLatin1Char('+');
        if (exponent < 0)
            result += QLatin1Char('-');
        else if (alwaysSign)
            result += QLatin1Char('+');
        qsizetype i = s.expPos + 2;
        int minDigits = 0;
        // At most four zeros set the minimum width; further "0" and "#" characters are dropped by
        // the loop below.
        while (i < t.size() && t.at(i) == QLatin1Char('0') && minDigits < 4) {
            ++minDigits;
            ++i;
        }
        QString e = QString::number(std::abs(exponent));
        while (e.size() < minDigits)
            e.prepend(QLatin1Char('0'));
        result += e;
        // Whatever follows the exponent digits is written as it stands.
        for (; i < t.size(); ++i) {
            const QChar c = t.at(i);
            if (isQuote(c)) {
                const qsizetype close = t.indexOf(c, i + 1);
                const qsizetype stop = close < 0 ? t.size() : close;
                result += t.mid(i + 1, stop - i - 1);
                i = stop;
            } else if (c != QLatin1Char('0') && c != QLatin1Char('#')) {
                result += c;
            }
        }
    }
    // Tested on the rounded digits, so -0.001 under "0.00" shows "0.00" without a minus. The sign
    // stands before any literal text of the section.
    if (writeSign && d.negative && !d.digits.empty())
        result.prepend(QLatin1Char('-'));
    return result;
}

// A ";" inside quotes does not split. The quotes stay in the section because parseSection and
// renderDigits look for them again. At least one section is returned, even for an empty format, so
// at(0) is valid.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (isQuote(c)) {
            const qsizetype close = format.indexOf(c, i + 1);
            const qsizetype stop = close < 0 ? format.size() - 1 : close;
            current += format.mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

} // namespace

QString FloatToStr(double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    const TDecimal d = toDecimal(value);
    if (d.digits.empty())
        return QStringLiteral("0");
    const QChar sep = DecimalSeparator();
    const int n = static_cast<int>(d.digits.size());
    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    // Plain notation covers up to 15 integer digits and down to 0.00001; 1E15 and 0.000001 are
    // written as "1E15" and "1E-6".
    if (d.exp > 15 || d.exp < -4) {
        out += QLatin1Char(d.digits[0]);
        if (n > 1) {
            out += sep;
            out += QString::fromLatin1(d.digits.data() + 1, n - 1);
        }
        out += QLatin1Char('E');
        out += QString::number(d.exp - 1);
        return out;
    }
    if (d.exp <= 0) {
        out += QLatin1Char('0');
        out += sep;
        // The zeros that exp stands for: 0.05 has exp -1 and gets one zero between the separator
        // and the "5".
        out += QString(-d.exp, QLatin1Char('0'));
        out += QString::fromLatin1(d.digits.data(), n);
        return out;
    }
    for (int k = 0; k < d.exp; ++k)
        out += QLatin1Char(k < n ? d.digits[k] : '0');
    if (n > d.exp) {
        out += sep;
        out += QString::fromLatin1(d.digits.data() + d.exp, n - d.exp);
    }
    return out;
}

QString FormatFloat(const QString &format, double value)
{
    return FormatFloat(format, value, FormatSettings());
}

QString FormatFloat(const QString &format, double value, const TFormatSettings &fs)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    const QStringList sections = splitSections(format);
    const TDecimal d = toDecimal(value);
    QString chosen = sections.at(0);
    bool writeSign = true;
    // The sections are for positive, negative and zero values in that order, and a missing or
    // empty second or third falls back to the first. The choice is made before rounding, so -0.001
    // under "0.00;(0.00)" gives "(0.00)".
    if (d.digits.empty() && sections.size() > 2 && !sections.at(2).isEmpty()) {
        chosen = sections.at(2);
    } else if (d.negative && !d.digits.empty() && sections.size() > 1 && !sections.at(1).isEmpty()) {
        chosen = sections.at(1);
        // The negative section brings its own mark, such as brackets, so no minus is added.
        writeSign = false;
    }
    if (chosen.isEmpty())
        return FloatToStr(value);
    return formatSection(parseSection(chosen), d, writeSign, fs);
}

QString FloatToShortStr(double value)
{
    // For 1E20 the plain form needs 21 characters and the general one wins; at equal length the
    // plain form is returned.
    const QString formatted = FormatFloat(QStringLiteral("0.###############"), value);
    const QString general = FloatToStr(value);
    return general.size() < formatted.size() ? general : formatted;
}

// ---- Misc -------------------------------------------------------------------------------------

QString NewGuidString()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

bool SameSecond(double a, double b)
{
    // Compared in whole milliseconds so that two stamps exactly one second apart never pass
    // as equal through the rounding of day fractions.
    const double ms = std::fabs(a - b) * 86400000.0;
    return !std::isnan(ms) && std::nearbyint(ms) < 1000.0;
}

// Refuses a key by setting it to the null character. The text is the field's content before the
// key takes effect, and a minus sign is not among the accepted keys.
void FloatKeyPress(QChar &key, const QString &text, int maxDecimals, int caretPos)
{
    const QChar backspace(8);
    const bool isSeparator = key == QLatin1Char('.') || key == QLatin1Char(',');
    const bool isDigit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    if (!isSeparator && !isDigit && key != backspace) {
        key = QChar();
        return;
    }
    if (text.isEmpty())
        return;
    if (isSeparator && (text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(',')))) {
        key = QChar();
        return;
    }
    // A negative maxDecimals or caretPos switches off the limit on decimals.
    if (maxDecimals < 0 || caretPos < 0 || key == backspace)
        return;
    const QChar sep = DecimalSeparator();
    // The replacement is one character for one, so positions found here hold for text itself.
    const qsizetype p = withSeparator(text, sep).indexOf(sep) + 1; // 1-based, 0 when none
    // A digit typed left of the separator adds no decimal. In "12,34" with a limit of 2, p is 3:
    // with the caret at 2 the digit is allowed, at 5 it is refused because 2 decimals are already
    // there.
    if (p == 0 || p - 1 >= caretPos)
        return;
    if (text.size() - p >= maxDecimals)
        key = QChar();
}

// Lets through digits and backspace only, so a sign cannot be typed.
void IntKeyPress(QChar &key)
{
    if (!((key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == QChar(8)))
        key = QChar();
}
