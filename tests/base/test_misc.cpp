#include "base/misc.h"
#include "base/u_Errors.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(PluralWord, FollowsRussianPluralRules)
{
    const struct {
        long long n;
        const char *word;
    } cases[] = {
        {0, "файлов"},   {1, "файл"},     {2, "файла"},   {4, "файла"},  {5, "файлов"},   {11, "файлов"},
        {12, "файлов"},  {14, "файлов"},  {21, "файл"},   {22, "файла"}, {25, "файлов"},  {101, "файл"},
        {111, "файлов"}, {112, "файлов"}, {122, "файла"}, {-1, "файл"},  {-11, "файлов"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PluralWord(c.n, QStringLiteral("файл"), QStringLiteral("файла"), QStringLiteral("файлов")),
                  QString::fromUtf8(c.word))
            << c.n;
    // Without a third form the second serves.
    EXPECT_EQ(PluralWord(5, QStringLiteral("раз"), QStringLiteral("раза")), QStringLiteral("раза"));
}

TEST(CompareNumStr, ComparesNumbersByValueAndTextsByCollation)
{
    EXPECT_GT(CompareNumStr(QStringLiteral("10"), QStringLiteral("9")), 0);
    EXPECT_EQ(CompareNumStr(QStringLiteral("-3"), QStringLiteral("2")), -1);
    EXPECT_EQ(CompareNumStr(QStringLiteral("007"), QStringLiteral("7")), 0);
    EXPECT_GT(CompareNumStr(QStringLiteral("b"), QStringLiteral("A")), 0);
    EXPECT_LT(CompareNumStr(QStringLiteral("10"), QStringLiteral("9a")), 0);
    EXPECT_EQ(CompareNumStr(QStringLiteral("Этаж"), QStringLiteral("этаж")), 0);
    // Ё sorts with Е, before Ж, although its code comes after every other Cyrillic letter.
    EXPECT_LT(CompareNumStr(QStringLiteral("Ёж"), QStringLiteral("жук")), 0);
    EXPECT_LT(CompareNumStr(QStringLiteral("Лестница"), QStringLiteral("помещение")), 0);
}

TEST(CeilEps, RoundsUpOnlyBeyondTheTolerance)
{
    const struct {
        double x, eps;
        int result;
    } cases[] = {{2.0000001, 0.001, 2}, {2.2, 0.001, 3},   {-1.5, 0.001, -1}, {2.0, 0.0, 2},
                 {2.0005, 0.001, 2},    {2.002, 0.001, 3}, {0.0, 0.001, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(CeilEps(c.x, c.eps), c.result) << c.x;
    EXPECT_EQ(CeilEps(std::nan(""), 0.001), 0);
}

TEST(CommaText, QuotesLikeTheRunTimeLibrary)
{
    const struct {
        QStringList items;
        const char *text;
    } cases[] = {
        {{"a", "b"}, "a,b"},
        {{"Times New Roman", "10"}, "\"Times New Roman\",10"},
        {{"a,b", "say \"hi\""}, "\"a,b\",\"say \"\"hi\"\"\""},
        {{"a", "", "b"}, "a,,b"},
        {{}, ""},
        {{""}, "\"\""},
        {{QStringLiteral("Кровля")}, "Кровля"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringsToCommaText(c.items), QString::fromUtf8(c.text));
        EXPECT_EQ(CommaTextToStrings(QString::fromUtf8(c.text)), c.items);
    }
    // Reading also splits at blanks outside quotes and keeps a trailing empty item.
    EXPECT_EQ(CommaTextToStrings(QStringLiteral("  a b , c,")), (QStringList{"a", "b", "c", ""}));
    EXPECT_EQ(CommaTextToStrings(QStringLiteral("\"open")), QStringList{"open"});
}

// A NUL used to stop the item scan without being consumed, so the reader appended empty items
// until the memory ran out. The text now ends at the first NUL; other control characters are blanks.
TEST(CommaText, EndsAtANulAndTreatsOtherControlCharactersAsBlanks)
{
    const struct {
        QString text;
        QStringList items;
    } cases[] = {
        {QString(QChar(u'\0')), {}},
        {QStringLiteral("A") + QChar(u'\0'), {"A"}},
        {QStringLiteral("A") + QChar(u'\0') + QStringLiteral("B,C"), {"A"}},
        {QStringLiteral("A,") + QChar(u'\0') + QStringLiteral("B"), {"A", ""}},
        {QStringLiteral("A, ") + QChar(u'\0'), {"A"}},
        {QStringLiteral("\"A ") + QChar(u'\0') + QStringLiteral("B\",C"), {"A "}},
        {QStringLiteral("\"A\"") + QChar(u'\0'), {"A"}},
        {QChar(u'\0') + QStringLiteral(",,,"), {}},
        {QStringLiteral("\x01"
                        "A\x1f,\tB\r\n"),
         {"A", "B"}},
        {QStringLiteral("Arial\x7f,10"), {QStringLiteral("Arial\x7f"), "10"}},
        {QStringLiteral("\"\x02\",\x1b"), {QStringLiteral("\x02")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toUtf8().toHex().toStdString());
        EXPECT_EQ(CommaTextToStrings(c.text), c.items);
    }
    // A long run of NULs after an item still ends at once.
    EXPECT_EQ(CommaTextToStrings(QStringLiteral("A") + QString(100000, QChar(u'\0'))), QStringList{"A"});
    EXPECT_EQ(StrToIntArray(QStringLiteral("1,2") + QChar(u'\0') + QStringLiteral(",3")), (QList<int>{1, 2}));
}

TEST(IntArray, WritesAndReadsCommaText)
{
    EXPECT_EQ(IntArrayToStr({1, -2, 30}), QStringLiteral("1,-2,30"));
    EXPECT_EQ(IntArrayToStr({}), QString());
    EXPECT_EQ(StrToIntArray(QStringLiteral("1,x,-2,,3.5,99999999999,30")), (QList<int>{1, -2, 30}));
    EXPECT_TRUE(StrToIntArray(QString()).isEmpty());
}

TEST(MatchMask, MatchesTheWholeTextIgnoringCase)
{
    const struct {
        const char *text;
        const char *mask;
        bool match;
    } cases[] = {
        {"plan1.png", "*.PNG", true},
        {"plan1.png", "plan+.png", true},
        {"plan1.png", "plan+", false},
        {"", "*", true},
        {"", "", true},
        {"", "+", false},
        {"a", "", false},
        {"plan1.png", "*", true},
        {"plan1.png", "p*n*.p+g", true},
        {"plan1.png", "*.jpg", false},
        {"aaa", "a*a*a", true},
        {"aa", "a*a*a", false},
        {"этаж 1.bmp", "ЭТАЖ*", true},
        {"план.png", "ПЛАН.PNG", true},
        {"x?y", "x+y", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchMask(QString::fromUtf8(c.text), QString::fromUtf8(c.mask)), c.match)
            << c.text << " / " << c.mask;
    // Only the first 255 characters take part.
    EXPECT_TRUE(
        MatchMask(QString(255, QLatin1Char('a')) + QStringLiteral("b"), QString(255, QLatin1Char('a'))));
    // A long text against many stars stays fast.
    EXPECT_FALSE(MatchMask(QString(255, QLatin1Char('a')), QStringLiteral("*a*a*a*a*a*a*a*a*b")));
}

TEST(MSecToTimeStr, WritesHoursOnlyWhenThereAreAny)
{
    const struct {
        std::uint32_t ms;
        const char *text;
    } cases[] = {
        {0, "00:00"},       {59999, "00:59"},         {60000, "01:00"},           {3723000, "01:02:03"},
        {3599999, "59:59"}, {360000000, "100:00:00"}, {4294967295u, "1193:02:47"}};
    for (const auto &c : cases)
        EXPECT_EQ(MSecToTimeStr(c.ms), QString::fromUtf8(c.text)) << c.ms;
}

TEST(EstimateTotalMs, ExtrapolatesFromTheStepsDone)
{
    EXPECT_EQ(EstimateTotalMs(1000, 3000, 1, 4), 8000);
    EXPECT_EQ(EstimateTotalMs(0, 5, 2, 1), 2);                       // 2.5 -> 2, halves to even
    EXPECT_EQ(EstimateTotalMs(0, 7, 2, 1), 4);                       // 3.5 -> 4
    EXPECT_EQ(EstimateTotalMs(0xFFFFFF00u, 0x100, 1, 2), 1024);      // the tick counter wrapped
    EXPECT_EQ(EstimateTotalMs(0, 4000000000u, 1, 4), 16000000000LL); // no 32-bit overflow
    EXPECT_EQ(EstimateTotalMs(0, 1000, 0, 10), 0);                   // nothing done yet: no division by 0
    EXPECT_EQ(EstimateTotalMs(0, 1000, -1, 10), 0);

    EXPECT_EQ(FormatTotalTime(1000, 61000, 1, 2), QStringLiteral("02:00"));
    EXPECT_EQ(FormatRemainingTime(1000, 61000, 1, 2), QStringLiteral("01:00"));
    EXPECT_EQ(FormatRemainingTime(0, 1000, 0, 2), QStringLiteral("00:00"));
    // More done than planned: the estimate lies behind us, nothing remains.
    EXPECT_EQ(FormatRemainingTime(0, 60000, 4, 2), QStringLiteral("00:00"));
}

TEST(InterpolateColor, MixesInLinearLight)
{
    const TColor black = 0, white = 0xFFFFFF, red = 0x0000FF, blue = 0xFF0000;
    EXPECT_EQ(InterpolateColor({black, white}, 0, 1, 0.5), 0xBBBBBB); // 187, not 127
    EXPECT_EQ(InterpolateColor({black, white}, 0, 1, 0), black);
    EXPECT_EQ(InterpolateColor({black, white}, 0, 1, 1), white);
    EXPECT_EQ(InterpolateColor({black, white}, 0, 1, -5), black); // clamped
    EXPECT_EQ(InterpolateColor({black, white}, 0, 1, 7), white);
    EXPECT_EQ(InterpolateColor({black, white}, 10, 20, 15), 0xBBBBBB);
    // Three colours: the middle of the range is the middle colour exactly.
    EXPECT_EQ(InterpolateColor({red, white, blue}, 0, 1, 0.5), white);
    EXPECT_EQ(InterpolateColor({red, white, blue}, 0, 1, 0.25) & 0xFF, 0xFF);
    EXPECT_EQ(InterpolateColor({0x123456}, 0, 1, 0.3), 0x123456);
    // No position: the high end, never a NaN turned into an index.
    EXPECT_EQ(InterpolateColor({black, white}, 5, 5, 5), white);
    EXPECT_EQ(InterpolateColor({black, white}, 5, 5, 1), white);
    EXPECT_EQ(InterpolateColor({black, white}, 0, 1, std::nan("")), white);
    // The high byte of a stored colour does not leak into the result.
    EXPECT_EQ(InterpolateColor({black, TColor(0x7FFFFFFF)}, 0, 1, 1), white);
}

TEST(InterpolateColor, RefusesAnEmptyScale)
{
    try {
        InterpolateColor({}, 0, 1, 0.5);
        FAIL() << "no assertion";
    } catch (const EQvAssertion &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Массив цветов пуст."));
        EXPECT_TRUE(e.message().contains(QStringLiteral("misc.cpp")));
    }
}

TEST(ContrastTextColor, PicksBlackOnLightColours)
{
    EXPECT_EQ(ContrastTextColor(0xFFFFFF), 0);
    EXPECT_EQ(ContrastTextColor(0x00FFFF), 0); // yellow
    EXPECT_EQ(ContrastTextColor(0x000000), 16777215);
    EXPECT_EQ(ContrastTextColor(0xFF0000), 16777215); // blue
    EXPECT_EQ(ContrastTextColor(0x808080), 0);        // 128 / 255 lies just above one half
    EXPECT_EQ(ContrastTextColor(0x7F7F7F), 16777215);
}
