// Number text helpers. Every text table runs under both decimal separators: expected texts are
// written with "." and the separator in effect is put in their place.
#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "common/LocaleScope.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Tables that depend on the decimal separator run once per entry, so a helper with either
// character fixed in its code fails in one of the two passes.
const QChar kSeparators[] = {QLatin1Char('.'), QLatin1Char(',')};

// Replaces each "." in the text, so an expected text can hold a point only as the decimal
// separator. "_" stays as it is, because the picture test installs that very character as the
// thousand separator. The text is read as UTF-8 because one expected value ends in a Cyrillic
// letter.
QString withSep(const char *text, QChar sep)
{
    QString s = QString::fromUtf8(text);
    s.replace(QLatin1Char('.'), sep);
    return s;
}

// Shared by three tests. FloatToStr and FloatToShortStr take no picture, so their tables leave the
// format empty and use only the other two fields.
struct FormatCase {
    const char *format;
    double value;
    const char *expected; // "." stands for the decimal separator, "_" for the thousand one
};

} // namespace

// A "#" position drops a needless zero and a "0" position keeps it, which is why 0.5 gives ".5"
// under "#.###" but "0.5" under "#0.0#". Digits before the point are never cut: "#" still writes
// 42 for 42.4.
TEST(FormatFloat, WritesPicturesUnderBothSeparators)
{
    // Sections are split by ";" in the order positive, negative, zero. The negative section brings
    // its own sign marks, so -1.5 under "0.##;(0.##)" is "(1.5)" with no minus; an empty one falls
    // back to the first section and keeps the minus. In exponent pictures "E+" writes the sign for
    // positive exponents too and "E-" only for negative ones, while zeros after it pad: 1234 under
    // "0.00E+00" is 1.234 times 10 to the 3rd, hence "1.23E+03".
    const FormatCase cases[] = {
        {"0.##", 1.5, "1.5"},
        {"0.##", 12.3456, "12.35"},
        {"0.##", 1.005, "1.01"}, // half away from zero on the decimal value, not the binary one
        {"0.##", 2.675, "2.68"},
        {"0.##", -0.125, "-0.13"},
        {"0.##", -0.001, "0"}, // no "-0"
        {"0.##", 0.0, "0"},
        {"0.##", 1234.5, "1234.5"},
        {"0.###", 1.0 / 3.0, "0.333"},
        {"0.###", 2.0 / 3.0, "0.667"},
        {"0.###", 999.9996, "1000"},
        {"0.###", 1e-4, "0"},
        {"0.###############", 0.1 + 0.2, "0.3"},
        {"0.####################", 1e-20, "0.00000000000000000001"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 1e20, "100000000000000000000"},
        {"000", 7.0, "007"},
        {"0.00", 1.0, "1.00"},
        {"0.000", 0.0005, "0.001"},
        {"#0.0#", 0.5, "0.5"},
        {"#0.0#", 3.0, "3.0"},
        {"#.###", 0.5, ".5"},
        {"#.###", 0.0, ""},
        {"#", 0.0, ""},
        {"#", 42.4, "42"},
        {"0.#", 99.96, "100"},
        {",0.###", 1234567.891, "1_234_567.891"},
        {"#,##0.####", 1234.5, "1_234.5"},
        {"#,##0.####", 999.0, "999"},
        {"#,##0.####", -1000.0, "-1_000"},
        {"0,0", 123456.0, "123_456"},
        {"0.##;;?", 0.0, "?"},
        {"0.##;;?", -1.5, "-1.5"},
        {"0.##;(0.##)", -1.5, "(1.5)"},
        {"0.# 'м'", 1.25, "1.3 м"},
        {"\"x=\"0.#", 1.25, "x=1.3"},
        {"0.###E-", 0.00012345, "1.235E-4"},
        {"0.###E-", 12345.0, "1.235E4"},
        {"0.###E-", -0.5, "-5E-1"},
        {"0.###E-", 0.0, "0E0"},
        {"0.##E+", 12345.0, "1.23E+4"},
        {"0.##E+", 0.0012, "1.2E-3"},
        {"0.####E+", 99999.6, "1E+5"}, // the carry moves the exponent
        {"0.00E+00", 1234.0, "1.23E+03"},
        {"0.##e-", 1.5e-7, "1.5e-7"},
        {"", 1.5, "1.5"},
    };
    for (QChar sep : kSeparators) {
        // The thousand separator is set to a character that differs from both decimal separators.
        // With "," for both roles, "1,234,5" could not show which one went wrong.
        TFormatSettingsScope scope(sep, QLatin1Char('_'));
        for (const FormatCase &c : cases) {
            // std::to_string prints six decimals, so 1e-20 appears as 0.000000 in a failure
            // message; the picture text in front identifies the case.
            SCOPED_TRACE(std::string(c.format) + " of " + std::to_string(c.value));
            EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), withSep(c.expected, sep));
        }
    }
}

TEST(FormatFloat, FollowsTheLocaleUnlessPinned)
{
    // The test programs run under the Russian locale: comma and no-break space.
    EXPECT_EQ(DecimalSeparator(), QLatin1Char(','));
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.##"), 1234.5), QStringLiteral("1\u00A0234,5"));
    {
        // Only the decimal separator is given here. The thousand one must stay the no-break space
        // of the locale, which the check on FormatSettings() in this block pins down.
        TFormatSettingsScope scope(QLatin1Char('.'));
        EXPECT_EQ(FormatFloat(QStringLiteral("0.##"), 1.5), QStringLiteral("1.5"));
        EXPECT_EQ(FormatSettings().ThousandSeparator, QChar(0x00A0));
    }
    // The scope ended with the block, so the comma must be back. The loops in the other tests rely
    // on this: a scope that left its separator behind would leak into whatever runs next.
    EXPECT_EQ(FormatFloat(QStringLiteral("0.##"), 1.5), QStringLiteral("1,5"));
}

// Fifteen significant digits are kept and trailing zeros dropped: 0.1 + 0.2 is 0.30000000000000004
// in binary and comes out as "0.3". The plain form lasts up to 15 integer digits, so
// 123456789012345 is written out and 1e15, which needs 16, becomes "1E15". On the small side
// 0.00001 is still plain and 0.000001 turns into "1E-6".
TEST(FloatToStr, WritesTheGeneralFifteenDigitForm)
{
    const FormatCase cases[] = {
        {"", 0.0, "0"},
        {"", -0.0, "0"},
        {"", 1.5, "1.5"},
        {"", -2.25, "-2.25"},
        {"", 0.1 + 0.2, "0.3"},
        {"", 1.0 / 3.0, "0.333333333333333"},
        {"", 123456789012345.0, "123456789012345"},
        {"", 1e15, "1E15"},
        {"", 1e20, "1E20"},
        {"", 0.00001, "0.00001"},
        {"", 0.000001, "1E-6"},
        {"", 1.5e-7, "1.5E-7"},
        {"", -1e-20, "-1E-20"},
    };
    for (QChar sep : kSeparators) {
        TFormatSettingsScope scope(sep);
        for (const FormatCase &c : cases) {
            SCOPED_TRACE(c.value);
            EXPECT_EQ(FloatToStr(c.value), withSep(c.expected, sep));
        }
    }
    // Non-finite values give fixed words with no separator in them, so one run outside the loop is
    // enough. FormatFloat ignores its picture for infinity and returns the same kind of word.
    EXPECT_EQ(FloatToStr(std::nan("")), QStringLiteral("NAN"));
    EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), QStringLiteral("-INF"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.##"), std::numeric_limits<double>::infinity()),
              QStringLiteral("INF"));
}

// Differs from FloatToStr on tiny values: 1e-20 becomes "0", while FloatToStr keeps the exponent
// form for that magnitude. 1.5e-7 still keeps its exponent, so not every small number collapses to
// zero.
TEST(FloatToShortStr, TakesTheShorterForm)
{
    const FormatCase cases[] = {
        {"", 0.1, "0.1"},       {"", 1e-20, "0"},
        {"", 1e20, "1E20"},     {"", 123456.789, "123456.789"},
        {"", 1.5e-7, "1.5E-7"}, {"", 1.0 / 3.0, "0.333333333333333"},
        {"", -42.0, "-42"},
    };
    for (QChar sep : kSeparators) {
        TFormatSettingsScope scope(sep);
        for (const FormatCase &c : cases) {
            SCOPED_TRACE(c.value);
            EXPECT_EQ(FloatToShortStr(c.value), withSep(c.expected, sep));
        }
    }
}

TEST(StrToFloatAnySep, AcceptsPointAndCommaUnderBothSeparators)
{
    struct Case {
        const char *text;
        double value;
    };
    // Too small and too large are treated differently: "1E-400" underflows to 0 and is accepted,
    // whereas "1e400" in the list of bad texts is refused. A digit is needed on just one side of
    // the separator, so both "1." and ",25" are numbers.
    const Case good[] = {
        {"1.5", 1.5}, {"1,5", 1.5}, {"  ", 0.0},   {"", 0.0},       {" -2.5e3 ", -2500.0},
        {"+7", 7.0},  {"1.", 1.0},  {",25", 0.25}, {"1E-400", 0.0},
    };
    // Grouping is refused here, by point as well as by blank. "0x10", "inf" and "nan" are listed
    // because the C library's strtod accepts them, so a parser built straight on it would let them
    // through.
    const char *bad[] = {"1.234,5", "abc", "1e400", "1 000", "e5", "-", "1e", "0x10", "inf", "nan"};
    for (QChar sep : kSeparators) {
        TFormatSettingsScope scope(sep);
        for (const Case &c : good) {
            SCOPED_TRACE(c.text);
            EXPECT_DOUBLE_EQ(StrToFloatAnySep(QString::fromUtf8(c.text)), c.value);
            // Blank text is where the two readers part: StrToFloatAnySep gives 0, but the variant
            // with a default takes blank as "no value" and returns the default. The expected value
            // is therefore picked by whether the trimmed text is empty.
            EXPECT_DOUBLE_EQ(StrToFloatDefAnySep(QString::fromUtf8(c.text), 99.0),
                             QString::fromUtf8(c.text).trimmed().isEmpty() ? 99.0 : c.value);
        }
        for (const char *text : bad) {
            SCOPED_TRACE(text);
            EXPECT_THROW(StrToFloatAnySep(QString::fromUtf8(text)), EQvError);
            EXPECT_FALSE(IsFloatStr(QString::fromUtf8(text)));
            EXPECT_EQ(StrToFloatDefAnySep(QString::fromUtf8(text), 99.0), 99.0);
        }
        // Blank text is not a number for IsFloatStr even though StrToFloatAnySep reads it as 0, so
        // a false answer does not mean that the conversion would throw.
        EXPECT_FALSE(IsFloatStr(QString()));
        EXPECT_FALSE(IsFloatStr(QStringLiteral("  ")));
        EXPECT_TRUE(IsFloatStr(QStringLiteral("3,14")));
        EXPECT_TRUE(IsFloatStr(QStringLiteral("3.14")));
    }
}

TEST(StrToFloatAnySep, NamesTheTextInItsError)
{
    // A try block is used instead of EXPECT_THROW because the message itself is compared. FAIL()
    // covers the case where the call returns normally, which would otherwise let the test pass
    // without any check.
    try {
        StrToFloatAnySep(QStringLiteral("1,2,3"));
        FAIL() << "no exception";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("\"1,2,3\" не является числом"));
    }
}

// What users type reads the same under every locale: the C locale's "," thousands separator
// must not turn "3,5" into 35, and no separator is guessed from the locale.
TEST(TryParseUserNumber, ReadsTypedNumbersTheSameUnderEveryLocale)
{
    struct Case {
        const char *text;
        double value;
    };
    // Blanks may group the integer part: a plain space, U+00A0 or U+202F. Each group after the
    // first must have exactly three digits, so "12 345 678" is read, but "12 34", "1 0000" and "1
    // 000" with two spaces are not.
    const Case good[] = {
        {"3,5", 3.5},
        {"3.5", 3.5},
        {" 3,5 ", 3.5},
        {"1 000,5", 1000.5},
        {"1\u00A0000,5", 1000.5},
        {"1\u202F000.5", 1000.5},
        {"12 345 678", 12345678.0},
        {"1,234", 1.234}, // a comma is always the decimal one
        {"-0,25", -0.25},
        {"2,5e-3", 0.0025},
        {",5", 0.5},
    };
    // "1,5 000" fails because grouping stops at the decimal separator. Empty and blank texts fail
    // as well, unlike in StrToFloatAnySep, which reads them as 0.
    const char *bad[] = {"",        "  ",    "1.234,5", "1,234,5", "1 2", "12 34", "1 0000",
                         "1,5 000", "3,5 м", "abc",     "1e400",   "nan", "1  000"};
    for (const char *name : kTestLocales) {
        TLocaleScope locale(name);
        SCOPED_TRACE(name);
        for (const Case &c : good) {
            SCOPED_TRACE(c.text);
            // -99 is none of the expected values, so a call that returns true without storing a
            // result is caught.
            double v = -99;
            EXPECT_TRUE(TryParseUserNumber(QString::fromUtf8(c.text), v));
            EXPECT_DOUBLE_EQ(v, c.value);
        }
        for (const char *text : bad) {
            SCOPED_TRACE(text);
            double v = -99;
            EXPECT_FALSE(TryParseUserNumber(QString::fromUtf8(text), v));
            EXPECT_EQ(v, -99); // left alone
        }
    }
}

TEST(StrToFloatDefDotComma, ReadsBothSeparatorsAndFallsBackToTheDefault)
{
    for (QChar sep : kSeparators) {
        TFormatSettingsScope scope(sep);
        // Text that is blank or is no number gives the default instead of an exception. A second
        // separator, as in "1.2.3", counts as no number; it is not cut down to 1.2.
        EXPECT_DOUBLE_EQ(StrToFloatDefDotComma(QStringLiteral("1,5"), -1), 1.5);
        EXPECT_DOUBLE_EQ(StrToFloatDefDotComma(QStringLiteral(" 1.5 "), -1), 1.5);
        EXPECT_DOUBLE_EQ(StrToFloatDefDotComma(QStringLiteral("   "), -1), -1);
        EXPECT_DOUBLE_EQ(StrToFloatDefDotComma(QStringLiteral("пять"), -1), -1);
        EXPECT_DOUBLE_EQ(StrToFloatDefDotComma(QStringLiteral("1.2.3"), -1), -1);

        // The text is read as a real number first and then rounded down. This is why "2,7" gives 2
        // and not the default, and why "1e20", a valid number, still falls back when it does not
        // fit.
        EXPECT_EQ(StrToIntDefDotComma(QStringLiteral("2,7"), -1), 2);
        EXPECT_EQ(StrToIntDefDotComma(QStringLiteral("-2.5"), -1), -3); // floor, not trunc
        EXPECT_EQ(StrToIntDefDotComma(QStringLiteral("1e20"), -1), -1); // no 32-bit value
        EXPECT_EQ(StrToIntDefDotComma(QStringLiteral("x"), 5), 5);
    }
}

TEST(TryStrToInt, AcceptsExactlyThe32BitIntegers)
{
    struct Case {
        const char *text;
        bool ok;
        int value;
    };
    // The pairs around INT_MIN and INT_MAX pin the range to the last unit. Blanks are not
    // symmetric: one in front is accepted and one behind is refused, so callers with padded text
    // have to trim it.
    const Case cases[] = {
        {"0", true, 0},
        {"+7", true, 7},
        {" 12", true, 12},
        {"-2147483648", true, INT_MIN},
        {"2147483647", true, INT_MAX},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"12 ", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"1.5", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int v = 0;
        EXPECT_EQ(TryStrToInt(QString::fromUtf8(c.text), v), c.ok);
        // The output is compared only after success; what a failed call leaves in it is not part
        // of the contract tested here.
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
        // -9 is not among the valid values in the table, so a returned default cannot be mistaken
        // for a parsed number.
        EXPECT_EQ(StrToIntDef(QString::fromUtf8(c.text), -9), c.ok ? c.value : -9);
    }
    EXPECT_TRUE(IsNonNegativeIntStr(QStringLiteral("0")));
    EXPECT_TRUE(IsNonNegativeIntStr(QStringLiteral("15")));
    EXPECT_FALSE(IsNonNegativeIntStr(QStringLiteral("-1")));
    EXPECT_FALSE(IsNonNegativeIntStr(QStringLiteral("1,5")));
}

TEST(Round, TakesHalvesToTheEvenNeighbourAndNeverConvertsNaN)
{
    // Halves go to the even neighbour, so 0.5 gives 0 and 2.5 gives 2 but 1.5 gives 2. FormatFloat
    // rounds halves away from zero instead (2.5 under "0" is "3"), so the two are not
    // interchangeable.
    const struct {
        double value;
        std::int64_t rounded;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {2.5001, 3}};
    for (const auto &c : cases)
        EXPECT_EQ(Round(c.value), c.rounded) << c.value;
    // NaN becomes 0, and values outside the 64-bit range stop at its nearest end. A plain C++ cast
    // of any of these would be undefined behaviour, so the range has to be tested before
    // converting.
    EXPECT_EQ(Round(std::nan("")), 0);
    EXPECT_EQ(Round(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Round(-std::numeric_limits<double>::infinity()), std::numeric_limits<std::int64_t>::min());
    // For negative values the two differ: Trunc goes towards zero and Floor goes down.
    EXPECT_EQ(Trunc(-1.9), -1);
    EXPECT_EQ(Floor(-1.1), -2);
    EXPECT_EQ(Trunc(std::nan("")), 0);
}

TEST(SameValue, UsesTheRelativeToleranceWithAnAbsoluteFloor)
{
    // The default tolerance is 1e-12 of the value. At 1.0 a difference of 1e-13 is within it and
    // 1e-11 is not.
    EXPECT_TRUE(SameValue(1.0, 1.0 + 1e-13));
    EXPECT_FALSE(SameValue(1.0, 1.0 + 1e-11));
    EXPECT_TRUE(SameValue(1e6, 1e6 + 1e-7)); // 1e6 * 1e-12 = 1e-6
    EXPECT_FALSE(SameValue(1e6, 1e6 + 1e-5));
    // Near zero a purely relative tolerance would shrink to nothing, so an absolute 1e-12 remains:
    // 1e-12 still equals 0 and 2e-12 no longer does.
    EXPECT_TRUE(SameValue(0.0, 1e-12));
    EXPECT_FALSE(SameValue(0.0, 2e-12));
    EXPECT_TRUE(IsZero(-5e-13));
    // NaN equals nothing, itself included, so SameValue cannot serve to detect it.
    EXPECT_FALSE(SameValue(std::nan(""), std::nan("")));
    EXPECT_TRUE(SameValue(1.0, 1.05, 0.1));
    EXPECT_FALSE(SameValue(1.0, 1.2, 0.1));
    EXPECT_TRUE(SameValue(1.0, 1.0 + 1e-13, 0)); // 0 means the default tolerance
}

TEST(SameSecond, IsTrueBelowOneWholeSecond)
{
    const double t = 45000.5; // some day at noon
    // Times are counted in days, so one second is 1/86400. Near 45000 a double resolves about
    // 7e-12 days, less than a microsecond, so the 0.999 second cases keep a clear margin.
    const double second = 1.0 / 86400.0;
    EXPECT_TRUE(SameSecond(t, t));
    EXPECT_TRUE(SameSecond(t, t + 0.999 * second));
    // The arguments are swapped here because the order must not matter: the difference counts
    // without its sign.
    EXPECT_TRUE(SameSecond(t + 0.999 * second, t));
    EXPECT_FALSE(SameSecond(t, t + second));
    EXPECT_FALSE(SameSecond(t, t - 2 * second));
}

TEST(NewGuidString, IsBracedUpperCaseAndFresh)
{
    const QString a = NewGuidString();
    // Anchored at both ends and limited to A-F, so lower-case digits, missing braces or extra text
    // all fail.
    static const QRegularExpression shape(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    EXPECT_TRUE(shape.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, NewGuidString());
}

TEST(FloatKeyPress, FiltersDecimalKeystrokes)
{
    // One key typed into a field: the text is what stands there before the key, and the caret is
    // the position where it would go. A maxDecimals of -1 means no limit and a caret of -1 means
    // that the position is unknown.
    struct Case {
        char16_t key;
        const char *text;
        int maxDecimals;
        int caret;
        bool passes;
    };
    // The limit counts only digits typed after the separator. "3.14" with a limit of 2 refuses a
    // "4" at caret 4, but takes it at caret 0 or 1, where it only lengthens the integer part.
    // Either character counts as the separator already present, so "," is refused in "3.1".
    const Case cases[] = {
        {u'a', "", 2, 0, false},                                  // not a number key
        {u'-', "3", 2, 1, false},    {u'5', "", 2, 0, true},      // empty text: anything numeric
        {u'.', "", 2, 0, true},      {u'4', "3.14", 2, 4, false}, // third decimal
        {u'4', "3,14", 2, 4, false}, {u'4', "3.14", 2, 0, true},  // caret in the integer part
        {u'4', "3.14", 2, 1, true},                               // caret right before the separator
        {u'4', "3.1", 2, 3, true},   {u'.', "3.14", 2, 0, false}, // one separator only
        {u',', "3.1", -1, 0, false}, {u'9', "3.14", -1, 4, true}, // no limit
        {u'9', "3.14", 2, -1, true},                              // caret unknown
        {u'\b', "3.14", 2, 4, true}, {u'7', "314", 2, 3, true},
    };
    for (QChar sep : kSeparators) {
        TFormatSettingsScope scope(sep);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.text) + " key " + char(c.key) + " caret " + std::to_string(c.caret));
            QChar key(c.key);
            FloatKeyPress(key, QString::fromUtf8(c.text), c.maxDecimals, c.caret);
            // The key is passed by reference, and a refused one is replaced with a null QChar.
            EXPECT_EQ(key, c.passes ? QChar(c.key) : QChar());
        }
    }
}

TEST(IntKeyPress, PassesDigitsAndBackspaceOnly)
{
    for (char16_t k : {u'0', u'9', u'\b'}) {
        QChar key(k);
        IntKeyPress(key);
        EXPECT_EQ(key, QChar(k));
    }
    // The last key is the Arabic-Indic digit three, which QChar::isDigit() accepts. It must be
    // dropped, so the filter has to compare with "0" to "9" and not ask Unicode.
    for (char16_t k : {u'-', u'.', u'a', u' ', u'٣'}) {
        QChar key(k);
        IntKeyPress(key);
        EXPECT_TRUE(key.isNull());
    }
}
