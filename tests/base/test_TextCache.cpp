// The rendered-text cache: one entry per font, colour and text; bounded by its pixel count.
#include "base/Gr32Utils.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {
// Filled with opaque white, so any pixel that differs was touched by the drawing.
QImage Target(int w = 200, int h = 60)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    return img;
}

// Builds a new QFont on each call; a cache hit must therefore rest on the font's properties, not
// on the object.
QFont LabelFont(int size = 10)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(size);
    return f;
}

int CountNonWhite(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != 0xFFFFFFFFu)
                ++n;
    return n;
}
} // namespace

TEST(TGr32Helper, OneEntryPerFontColourAndText)
{
    // The cache is static and outlives each test, so counting starts from a cleared one.
    TGr32Helper::Clear();
    QImage img = Target();
    TGr32Helper::RenderText(img, LabelFont(), 2, 2, QStringLiteral("Помещение 1"), 0xFF000000u);
    // Only the position differs, and it is not part of the key: the count stays at 1.
    TGr32Helper::RenderText(img, LabelFont(), 40, 20, QStringLiteral("Помещение 1"), 0xFF000000u);
    EXPECT_EQ(TGr32Helper::CachedCount(), 1);
    TGr32Helper::RenderText(img, LabelFont(), 2, 2, QStringLiteral("Помещение 1"), 0xFFFF0000u);
    EXPECT_EQ(TGr32Helper::CachedCount(), 2);
    QFont bold = LabelFont();
    bold.setBold(true);
    // Bold and the size of 12 are drawn in the red already cached, so each new entry is due to the
    // font alone.
    TGr32Helper::RenderText(img, bold, 2, 2, QStringLiteral("Помещение 1"), 0xFFFF0000u);
    TGr32Helper::RenderText(img, LabelFont(12), 2, 2, QStringLiteral("Помещение 1"), 0xFFFF0000u);
    EXPECT_EQ(TGr32Helper::CachedCount(), 4);
    TGr32Helper::Clear();
    EXPECT_EQ(TGr32Helper::CachedCount(), 0);
    EXPECT_EQ(TGr32Helper::CachedPixels(), 0);
}

TEST(TGr32Helper, DrawsInTheColourAndAlphaZeroDrawsNothingButCaches)
{
    TGr32Helper::Clear();
    QImage img = Target();
    // The same red with alpha 0 leaves the image white, but its label is still cached.
    TGr32Helper::RenderText(img, LabelFont(), 0, 0, QStringLiteral("ЖЖЖ"), 0x00FF0000u);
    EXPECT_EQ(CountNonWhite(img), 0);
    EXPECT_EQ(TGr32Helper::CachedCount(), 1);

    TGr32Helper::RenderText(img, LabelFont(), 0, 0, QStringLiteral("ЖЖЖ"), 0xFFFF0000u);
    EXPECT_GT(CountNonWhite(img), 20);
    // Edge pixels may be blended with the white; at least one fully covered pixel must carry the
    // exact colour.
    bool pureRed = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == 0xFFFF0000u)
                pureRed = true;
    EXPECT_TRUE(pureRed);
    // Text only lands right of and below the given corner.
    QImage shifted = Target();
    TGr32Helper::RenderText(shifted, LabelFont(), 100, 30, QStringLiteral("ЖЖЖ"), 0xFF0000FFu);
    for (int y = 0; y < shifted.height(); ++y)
        for (int x = 0; x < shifted.width(); ++x)
            if (shifted.pixel(x, y) != 0xFFFFFFFFu) {
                EXPECT_GE(x, 100);
                EXPECT_GE(y, 30);
            }
}

TEST(TGr32Helper, LabelIsCutToTheTargetAndEmptyTargetsDrawNothing)
{
    TGr32Helper::Clear();
    // The label is larger than this target both ways, so its entry is cut to 30 x 8 = 240 pixels.
    QImage small = Target(30, 8);
    TGr32Helper::RenderText(small, LabelFont(20), 0, 0, QStringLiteral("Очень длинная подпись"), 0xFF000000u);
    EXPECT_EQ(TGr32Helper::CachedPixels(), 30 * 8);

    QImage empty;
    TGr32Helper::RenderText(empty, LabelFont(), 0, 0, QStringLiteral("x"), 0xFF000000u);
    // The null image adds no entry; the one counted is the cut label from above.
    EXPECT_EQ(TGr32Helper::CachedCount(), 1);
}

TEST(TGr32Helper, PassingThePixelBoundEmptiesTheCacheBeforeTheNextNewLabel)
{
    TGr32Helper::Clear();
    // Labels are cut to the target, so a large one is needed for entries big enough to reach the
    // bound in few steps.
    QImage big = Target(2000, 1000);
    QPainter p(&big);
    QFont huge = LabelFont();
    huge.setPixelSize(400);
    p.setFont(huge);
    int added = 0;
    while (TGr32Helper::CachedPixels() <= TGr32Helper::MaxCachedPixels) {
        // The running number makes each text new; a repeated one would be found in the cache and
        // add no pixels.
        TGr32Helper::RenderText(p, 0, 0, QStringLiteral("ЖЖЖЖЖЖЖЖ%1").arg(added++), 0xFF000000u);
        // Stops the loop if the pixel count should fail to grow.
        ASSERT_LT(added, 1000);
    }
    // The bound is tested before adding, so the last label may pass it.
    EXPECT_EQ(TGr32Helper::CachedCount(), added);
    const int64_t before = TGr32Helper::CachedPixels();
    // The very first label, asked for while the cache is over its bound: a hit does not trigger
    // the emptying.
    TGr32Helper::RenderText(p, 0, 0, QStringLiteral("ЖЖЖЖЖЖЖЖ0"), 0xFF000000u); // cached: kept
    EXPECT_EQ(TGr32Helper::CachedPixels(), before);
    // A new label finds the bound passed, so the cache is emptied first and then holds this one
    // alone.
    TGr32Helper::RenderText(p, 0, 0, QStringLiteral("новая"), 0xFF000000u);
    EXPECT_EQ(TGr32Helper::CachedCount(), 1);
    EXPECT_LT(TGr32Helper::CachedPixels(), before);
    p.end();
    TGr32Helper::Clear();
}
