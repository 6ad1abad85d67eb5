/*
 * Checks a font description made of name, size, style bits and colour, both as text and against
 * QFont. ToString() writes the four items separated by commas, and FromString() must read them
 * back to an equal value. Reading is lenient: it begins from a standard font and replaces only
 * what the text supplies in usable form. ToFont() and FromFont() exchange everything but the
 * colour, which a QFont does not hold.
 */
#include "base/u_FontPrm.h"

#include <QFont>
#include <gtest/gtest.h>

TEST(TFontPrm, TextFormRoundTripsAndQuotesNamesThatNeedIt)
{
    // The style is a sum of bits: italic 2 plus underline 4 gives 6. A name with a blank, comma or
    // quote is put in quotes, and quotes inside it are doubled; an empty name stays unquoted.
    struct Case {
        TFontPrm font;
        const char *text;
    } cases[] = {
        {{"Arial", 10, fsBold, 0}, "Arial,10,1,0"},
        {{"Times New Roman", 12, fsItalic | fsUnderline, 255}, "\"Times New Roman\",12,6,255"},
        {{"A,B \"x\"", 8, 0, -1}, "\"A,B \"\"x\"\"\",8,0,-1"},
        {{"", 9, 0, 0}, ",9,0,0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.font.ToString(), QString::fromUtf8(c.text));
        TFontPrm back;
        back.FromString(c.font.ToString());
        EXPECT_EQ(back, c.font) << c.text;
    }
}

TEST(TFontPrm, FromStringStartsFromArialTenAndSkipsBadItems)
{
    // A missing colour keeps the 77 already there, but an unreadable one becomes 0. Sizes that are
    // not positive fall back to 10, style 255 is cut to the four known bits, 15, and "$FF" is
    // hexadecimal. The unquoted "Courier New" shifts the items: "New" is read as the size and
    // fails, and 11 lands in the style.
    struct Case {
        const char *text;
        TFontPrm expected; // read over a font whose colour is 77
    } cases[] = {
        {"", {"Arial", 10, 0, 77}},
        {"Tahoma", {"Tahoma", 10, 0, 77}},
        {"Tahoma,14,3", {"Tahoma", 14, fsBold | fsItalic, 77}},
        {"Tahoma,0,x,y", {"Tahoma", 10, 0, 0}},
        {"Tahoma,-5,255,$FF", {"Tahoma", 10, 15, 255}},
        {"Courier New,11,0,0", {"Courier", 10, 11, 0}}, // unquoted blank splits, as the old lists did
        {" \"Courier New\" , 11 , 1 , 5", {"Courier New", 11, fsBold, 5}},
    };
    for (const Case &c : cases) {
        TFontPrm f{"X", 1, fsBold, 77};
        f.FromString(QString::fromUtf8(c.text));
        EXPECT_EQ(f, c.expected) << c.text;
    }
}

TEST(TFontPrm, EmptinessAndDisplayName)
{
    EXPECT_TRUE((TFontPrm{"", 10, 0, 0}).IsEmpty());
    EXPECT_TRUE((TFontPrm{"Arial", 0, 0, 0}).IsEmpty());
    EXPECT_FALSE((TFontPrm{"Arial", 10, 0, 0}).IsEmpty());
    EXPECT_EQ((TFontPrm{"Arial", 10, 0, 0}).DispName(), "Arial, 10");
}

TEST(TFontPrm, CopiesNameSizeAndStyleToAndFromQFont)
{
    const TFontPrm prm{"DejaVu Sans", 14, fsBold | fsStrikeOut, 255};
    QFont font(QStringLiteral("DejaVu Sans"), 14);
    font.setBold(true);
    font.setStrikeOut(true);
    // The result tells whether the font was changed. With false as the second argument the size is
    // left alone, so the other font stays at 8 points and only its name and style change.
    EXPECT_FALSE(prm.ToFont(font, true)); // nothing to change
    QFont other(QStringLiteral("Serif"), 8);
    EXPECT_TRUE(prm.ToFont(other, false));
    EXPECT_EQ(other.pointSize(), 8);
    EXPECT_TRUE(other.bold() && other.strikeOut() && !other.italic());
    // The colour is set beforehand because FromFont() does not touch it; the comparison would fail
    // otherwise.
    TFontPrm back{"", 0, 0, 255};
    back.FromFont(font);
    EXPECT_EQ(back, prm);
    EXPECT_GT(prm.TextRect(3, 4, QStringLiteral("Помещение")).width(), 0);
    EXPECT_EQ(prm.TextRect(3, 4, QStringLiteral("x")).topLeft(), QPoint(3, 4));
}
