#include "base/u_Cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, ConvertsCyrillicBothWays)
{
    const QString text = QStringLiteral("Помещение №5 «Ёлка» – 20 °C, €");
    const QByteArray bytes = StrToCp1251(text);
    EXPECT_EQ(bytes, QByteArray("\xCF\xEE\xEC\xE5\xF9\xE5\xED\xE8\xE5 \xB9"
                                "5 \xAB\xA8\xEB\xEA\xE0\xBB \x96 20 \xB0"
                                "C, \x88"));
    EXPECT_EQ(Cp1251ToStr(bytes), text);
}

TEST(Cp1251, EveryCodeSurvivesTheRoundTrip)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    EXPECT_EQ(StrToCp1251(Cp1251ToStr(all)), all);
}

TEST(Cp1251, WritesAQuestionMarkForWhatItLacks)
{
    // Chinese, a character outside the basic plane (one "?", not two) and a Latin letter with
    // an accent, which must not be replaced by a look-alike.
    EXPECT_EQ(StrToCp1251(QString::fromUtf8("a中b😀cé")), QByteArray("a?b?c?"));
    EXPECT_EQ(Cp1251RoundTrip(QStringLiteral("Схема 中")), QStringLiteral("Схема ?"));
    unsigned char code = 0;
    EXPECT_TRUE(TryCharToCp1251(u'я', code));
    EXPECT_EQ(code, 0xFF);
    EXPECT_FALSE(TryCharToCp1251(u'中', code));
}

// The table for long texts answers every UTF-16 unit as the single-character lookup does, and each
// of the 256 codes comes back from the character it stands for.
TEST(Cp1251, CodeTableAgreesWithTheLookup)
{
    const unsigned char *table = Cp1251CodeTable();
    int found = 0;
    for (int u = 0; u <= 0xFFFF; ++u) {
        unsigned char code = 0;
        const bool known = TryCharToCp1251(char16_t(u), code);
        ASSERT_EQ(known ? int(code) : 0, int(table[u])) << std::hex << u;
        found += known ? 1 : 0;
    }
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(int(table[Cp1251ToStr(QByteArray(1, char(i))).at(0).unicode()]), i) << i;
    EXPECT_GE(found, 255); // all but the code the converter leaves undefined, if any
}

// The size a code-page text takes as UTF-8 is counted as the conversion makes it, for every code.
TEST(Cp1251, Utf8SizeIsThatOfTheConvertedText)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(Cp1251Utf8Size(all.mid(i, 1)), Cp1251ToStr(all.mid(i, 1)).toUtf8().size()) << i;
    EXPECT_EQ(Cp1251Utf8Size(all), Cp1251ToStr(all).toUtf8().size());
    // A letter in two bytes, the numero sign in three.
    EXPECT_EQ(Cp1251Utf8Size("\xc6\xb9x"), 2 + 3 + 1);
    EXPECT_EQ(Cp1251Utf8Size(QByteArray()), 0);
}
