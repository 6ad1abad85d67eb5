/*
 * Formats counts and durations, reads and writes comma lists, compares and matches text, and
 * blends colours. Nothing is kept between calls except the collator that CompareText caches per
 * thread. Some functions build on others: names that are not both numbers fall back to text
 * comparison, integer lists are read through the comma-text parser, and both time texts start from
 * one estimate of the total. Colour mixing takes each channel to linear light, blends it there and
 * brings it back.
 */
#include "base/misc.h"

#include "base/FloatUtils.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

// ---- Text and lists ---------------------------------------------------------------------------

QString PluralWord(long long n, const QString &formOne, const QString &formFew, const QString &formMany)
{
    const QString &many = formMany.isEmpty() ? formFew : formMany;
    const QString s = QString::number(n);
    // Working on the decimal digits needs no absolute value, so a minus sign changes nothing. A 1
    // in the tens place outranks the last digit: 112 takes formMany, 22 takes formFew.
    if (s.size() >= 2 && s.at(s.size() - 2) == QLatin1Char('1'))
        return many;
    switch (s.back().unicode()) {
    case u'1':
        return formOne;
    case u'2':
    case u'3':
    case u'4':
        return formFew;
    default:
        return many;
    }
}

std::uint32_t ColorToArgb(TColor AColor, int AAlpha)
{
    const auto c = static_cast<std::uint32_t>(AColor);
    // Swaps red and blue and drops the top byte: 0x00112233 gives 0x332211, and 0xFF332211 at full
    // opacity.
    const std::uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    return rgb | (std::uint32_t(std::clamp(AAlpha, 0, 255)) << 24);
}

int CompareText(const QString &a, const QString &b)
{
    // A collator is costly to build and sorting calls this often: keep one per thread and
    // renew it when the default locale changes.
    thread_local QString collatorLocale;
    thread_local QCollator collator;
    const QLocale locale;
    // A new collator is case-sensitive, so the second test forces the set-up on a thread's first
    // call, whatever the locale's name.
    if (collatorLocale != locale.name() || collator.caseSensitivity() != Qt::CaseInsensitive) {
        collator = QCollator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        collatorLocale = locale.name();
    }
    return collator.compare(a, b);
}

int CompareNumStr(const QString &a, const QString &b)
{
    int x = 0, y = 0;
    if (TryStrToInt(a, x) && TryStrToInt(b, y))
        return x < y ? -1 : (x > y ? 1 : 0);
    return CompareText(a, b);
}

int CeilEps(double x, double eps)
{
    const std::int64_t whole = Trunc(x);
    std::int64_t result = whole;
    // With eps 0.001, 3.0005 stays 3 and 3.2 becomes 4. A negative x leaves no positive rest, so
    // with eps 0 or more -2.5 gives -2.
    if (x - static_cast<double>(whole) > eps)
        ++result;
    return static_cast<int>(
        std::clamp<std::int64_t>(result, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString StringsToCommaText(const QStringList &items)
{
    // One empty item must not read back as no item.
    if (items.size() == 1 && items.at(0).isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (qsizetype k = 0; k < items.size(); ++k) {
        if (k > 0)
            out += QLatin1Char(',');
        const QString &item = items.at(k);
        // Control characters count as blanks here because the reader ends an unquoted item at them
        // too. The items a b and c"d come out as "a b","c""d".
        const bool quote = std::any_of(item.begin(), item.end(), [](QChar c) {
            return c.unicode() <= u' ' || c == QLatin1Char(',') || c == QLatin1Char('"');
        });
        if (quote) {
            QString q = item;
            q.replace(QLatin1Char('"'), QLatin1String("\"\""));
            out += QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out += item;
        }
    }
    return out;
}

QStringList CommaTextToStrings(const QString &text)
{
    QStringList items;
    // The text ends at its first NUL, as the NUL-terminated texts of this format always did. A
    // NUL is neither blank nor part of an item, so past it no pass below would consume anything.
    // Before it, every pass starts on a quote, a comma or an item character and moves on.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const qsizetype n = nul < 0 ? text.size() : nul;
    auto isBlank = [&](qsizetype i) {
        return i < n && text.at(i).unicode() >= 1 && text.at(i).unicode() <= u' ';
    };
    qsizetype i = 0;
    while (isBlank(i))
        ++i;
    // Each turn takes one item, the blanks after it and at most one comma. So a b,,c gives a, b,
    // an empty item and c: the second comma starts an item of no characters.
    while (i < n) {
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            // A doubled quote adds one quote and goes on, a single one closes the item. Without a
            // closing quote the item runs to the end of the text.
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && text.at(i).unicode() > u' ' && text.at(i) != QLatin1Char(','))
                ++i;
            item = text.mid(start, i - start);
        }
        items << item;
        while (isBlank(i))
            ++i;
        if (i < n && text.at(i) == QLatin1Char(',')) {
            // The loop gets no further turn after a final comma, so the item behind it is added
            // here.
            if (i + 1 == n)
                items << QString(); // a trailing comma ends with an empty item
            do
                ++i;
            while (isBlank(i));
        }
    }
    return items;
}

QString IntArrayToStr(const QList<int> &values)
{
    QString out;
    for (qsizetype k = 0; k < values.size(); ++k) {
        if (k > 0)
            out += QLatin1Char(',');
        out += QString::number(values.at(k));
    }
    return out;
}

QList<int> StrToIntArray(const QString &text)
{
    QList<int> values;
    for (const QString &item : CommaTextToStrings(text)) {
        int v = 0;
        // A skipped item leaves no gap, so positions can shift: 5,x,7 gives 5 and 7.
        if (TryStrToInt(item, v))
            values << v;
    }
    return values;
}

bool MatchMask(const QString &text, const QString &mask)
{
    const QLocale locale;
    const QString t = locale.toUpper(Cp1251RoundTrip(text).left(255));
    const QString m = locale.toUpper(Cp1251RoundTrip(mask).left(255));
    // Greedy scan that goes back to the last "*" on a mismatch: linear for ordinary masks and
    // never worse than quadratic, unlike plain recursion.
    qsizetype ti = 0, mi = 0, starMask = -1, starText = 0;
    while (ti < t.size()) {
        if (mi < m.size() && m.at(mi) == QLatin1Char('*')) {
            starMask = mi++;
            starText = ti;
        } else if (mi < m.size() && (m.at(mi) == QLatin1Char('+') || m.at(mi) == t.at(ti))) {
            ++mi;
            ++ti;
        } else if (starMask >= 0) {
            // Lets the last star take one more character and tries the rest of the mask again.
            // With ABAC and *AC, the A at 0 fits but B is not C; the star grows to A, then to AB,
            // and AC fits at 2.
            mi = starMask + 1;
            ti = ++starText;
        } else {
            return false;
        }
    }
    // The text is used up, so only stars, which may stand for nothing, can be left over. An empty
    // mask therefore fits empty text alone.
    while (mi < m.size() && m.at(mi) == QLatin1Char('*'))
        ++mi;
    return mi == m.size();
}

// ---- Time texts -------------------------------------------------------------------------------

QString MSecToTimeStr(std::uint32_t milliseconds)
{
    // Parts of a second are cut: 3725999 ms is 3725 s, shown as 01:02:05. Hours are not split into
    // days, so the largest input gives 1193:02:47.
    const std::uint32_t seconds = milliseconds / 1000;
    const std::uint32_t h = seconds / 3600;
    const std::uint32_t m = seconds / 60 % 60;
    const std::uint32_t s = seconds % 60;
    auto two = [](std::uint32_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const QString ms = two(m) + QLatin1Char(':') + two(s);
    return h == 0 ? ms : two(h) + QLatin1Char(':') + ms;
}

std::int64_t EstimateTotalMs(std::uint32_t startTick, std::uint32_t currentTick, std::int64_t done,
                             std::int64_t total)
{
    // Before the first step is done there is nothing to estimate from.
    if (done <= 0 || total <= 0)
        return 0;
    const std::uint32_t elapsed = currentTick - startTick; // wraps like the tick counter
    // Doubles keep the product of ticks and steps from overflowing. 3000 ms for 25 of 100 steps
    // gives 12000.
    const double estimate =
        static_cast<double>(elapsed) * static_cast<double>(total) / static_cast<double>(done);
    return Round(estimate);
}

namespace {
// Brings a 64-bit time into the range MSecToTimeStr takes; a plain cast would turn a small
// negative into a huge duration.
std::uint32_t clampMs(std::int64_t ms)
{
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(ms, 0, std::numeric_limits<std::uint32_t>::max()));
}
} // namespace

QString FormatTotalTime(std::uint32_t startTick, std::uint32_t currentTick, std::int64_t done,
                        std::int64_t total)
{
    return MSecToTimeStr(clampMs(EstimateTotalMs(startTick, currentTick, done, total)));
}

QString FormatRemainingTime(std::uint32_t startTick, std::uint32_t currentTick, std::int64_t done,
                            std::int64_t total)
{
    const std::uint32_t elapsed = currentTick - startTick;
    // The subtraction is done in 64 bits, so it can go below zero and be clamped. With nothing
    // done it is 0 minus the elapsed time and shows 00:00.
    const std::int64_t remaining = EstimateTotalMs(startTick, currentTick, done, total) - elapsed;
    return MSecToTimeStr(clampMs(remaining));
}

// ---- Colours ----------------------------------------------------------------------------------

namespace {
int red(TColor c)
{
    return c & 0xFF;
}
int green(TColor c)
{
    return (c >> 8) & 0xFF;
}
int blue(TColor c)
{
    return (c >> 16) & 0xFF;
}

// Bytes are cut, not rounded; the tiny offset only keeps 1.0 computed as 0.99999... from
// turning white (255) into 254.
constexpr double kCutSlack = 1e-9;

// The sRGB curve from a stored byte to linear light, kept on a 0..255 scale: 128 gives about
// 0.2158 * 255 = 55.04, cut to 55.
int toLinear(int byte)
{
    const double c = byte / 255.0;
    const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    return static_cast<int>(linear * 255 + kCutSlack);
}

// The inverse curve, from a linear byte back to a stored one; the clamp keeps the result within
// one byte for the shifts in InterpolateColor.
int fromLinear(int byte)
{
    const double c = byte / 255.0;
    const double s = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return std::clamp(static_cast<int>(s * 255 + kCutSlack), 0, 255);
}

int mix(int a, int b, double f)
{
    return static_cast<int>(a * (1 - f) + b * f + kCutSlack);
}
} // namespace

TColor InterpolateColor(const TArrayOfColor &colors, double minValue, double maxValue, double value)
{
    QV_ASSERT(!colors.isEmpty(), "Массив цветов пуст.");
    const qsizetype high = colors.size() - 1;
    // A single colour has no neighbour to blend with, and the clamp of i below would get an upper
    // bound of -1.
    if (high == 0)
        return colors.at(0);
    // A scale whose maxValue lies below minValue works too, as both differences change sign.
    double t = (value - minValue) / (maxValue - minValue);
    // An empty range or a value that is no number has no position; it shows the high end.
    if (maxValue == minValue || std::isnan(t))
        t = 1;
    t = std::clamp(t, 0.0, 1.0);
    const double ht = static_cast<double>(high) * t;
    // The small offset puts a value lying on a colour into the segment below it, and the clamp
    // keeps i + 1 in the list. With three colours, t = 0.5 gives ht = 1, i = 0 and f = 1, the
    // middle colour; t = 0.75 gives i = 1 and f = 0.5.
    const qsizetype i = std::clamp<qsizetype>(static_cast<qsizetype>(ht - 0.000001), 0, high - 1);
    const double f = ht - static_cast<double>(i);
    const TColor a = colors.at(i);
    const TColor b = colors.at(i + 1);
    // Half way from black to white the linear mix is 127, which comes back as 187, lighter than a
    // plain average of the stored bytes.
    const int r = fromLinear(mix(toLinear(red(a)), toLinear(red(b)), f));
    const int g = fromLinear(mix(toLinear(green(a)), toLinear(green(b)), f));
    const int bl = fromLinear(mix(toLinear(blue(a)), toLinear(blue(b)), f));
    return r | (g << 8) | (bl << 16);
}

TColor ContrastTextColor(TColor color)
{
    // Weighs the stored bytes as they are, without toLinear: pure green gives 0.587 and gets black
    // text, pure red 0.299 and gets white.
    const double luminance = (0.299 * red(color) + 0.587 * green(color) + 0.114 * blue(color)) / 255;
    return luminance > 0.5 ? 0 : 16777215;
}
