// Text in a rectangle and smooth stretching on images.
#include "base/misc_Draw.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {
// Rows that hold any dark pixel.
std::pair<int, int> InkRows(const QImage &img)
{
    // A first of -1 means that no dark row has been seen yet, so an image without ink gives {-1,
    // -1}. Pixels of grey 128 and above, such as the pale edges of smoothed letters, do not count
    // as ink.
    int first = -1, last = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                if (first < 0)
                    first = y;
                last = y;
                // Leaves the x loop only: one dark pixel settles a row, while the y loop runs on
                // so that last ends at the lowest inked row.
                break;
            }
    return {first, last};
}
} // namespace

TEST(DrawTextInRect, MeasuresWrappedTextAndPlacesItVertically)
{
    QImage img(200, 300, QImage::Format_RGB32);
    QPainter p(&img);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    p.setFont(f);
    // 120 pixels is too narrow for the long text, which forces the wrap. The top is at 0, so
    // offsets inside the rectangle are also image rows.
    const QRect r(10, 0, 120, 300);
    const QString text = QStringLiteral("Длинное название помещения на нескольких строках");
    const int oneLine = DrawTextInRect(QStringLiteral("Склад"), p, r, 0, dtvTop, true, true);
    const int wrapped = DrawTextInRect(text, p, r, 0, dtvTop, true, true);
    EXPECT_EQ(oneLine, p.fontMetrics().height() + 1);
    EXPECT_GT(wrapped, 2 * oneLine - 2);
    // With the wrap argument off, the same long text measures as a single line.
    EXPECT_EQ(DrawTextInRect(text, p, r, 0, dtvTop, false, true), oneLine);
    // Only the first 500 characters count.
    EXPECT_EQ(DrawTextInRect(QStringLiteral("слово ").repeated(200), p, r, 0, dtvTop, true, true),
              DrawTextInRect(QStringLiteral("слово ").repeated(200).left(500), p, r, 0, dtvTop, true, true));

    struct Case {
        int valign;
        // For a line height of 15 the three tops are 0, (300 - 15) / 2 = 142 and 285.
        int expectedTop;
    } cases[] = {{dtvTop, 0}, {dtvCenter, (0 + 300 - oneLine) / 2}, {dtvBottom, 300 - oneLine}};
    for (const auto &c : cases) {
        // Ink left from the previous case would widen the range that InkRows finds.
        img.fill(Qt::white);
        p.setPen(Qt::black);
        EXPECT_EQ(DrawTextInRect(QStringLiteral("Склад"), p, r, 0, c.valign, false, false), oneLine);
        const auto [first, last] = InkRows(img);
        // Also fails when nothing was drawn: first is then -1, below even the top case's 0.
        EXPECT_GE(first, c.expectedTop) << c.valign;
        EXPECT_LE(last, c.expectedTop + oneLine) << c.valign;
    }
    // The brush mode is left as it was.
    p.setBackgroundMode(Qt::OpaqueMode);
    DrawTextInRect(QStringLiteral("x"), p, r, dtfRight, dtvTop, false, false);
    EXPECT_EQ(p.backgroundMode(), Qt::OpaqueMode);
}

TEST(DrawTextInRect, RightAlignmentBitMovesTextToTheRightEdge)
{
    QImage left(200, 30, QImage::Format_RGB32), right(200, 30, QImage::Format_RGB32);
    for (auto *img : {&left, &right}) {
        img->fill(Qt::white);
        // The painter lives for one pass of the loop, so painting on each image has ended before
        // its pixels are read.
        QPainter p(img);
        p.setPen(Qt::black);
        DrawTextInRect(QStringLiteral("12,5"), p, QRect(0, 0, 200, 30), img == &right ? dtfRight : 0,
                       dtvCenter, false, false);
    }
    // Columns are the outer loop, so the first dark pixel found has the smallest x of the whole
    // image.
    auto inkLeftmost = [](const QImage &img) {
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (qGray(img.pixel(x, y)) < 128)
                    return x;
        return -1;
    };
    EXPECT_LT(inkLeftmost(left), 20);
    EXPECT_GT(inkLeftmost(right), 150);
}

TEST(FitBitmapToSize, KeepsProportionsAndMakesAnOpaqueImage)
{
    // The smaller of the two ratios sets the scale: 1000x3000 into 1024x1024 takes 1024 / 3000,
    // and 1000 * 1024 / 3000 = 341.3 gives a width of 341.
    struct Case {
        QSize source;
        int w, h;
        QSize expected;
    } cases[] = {
        {{2048, 1024}, 1024, 1024, {1024, 512}},
        {{1000, 3000}, 1024, 1024, {341, 1024}},
        {{100, 50}, 1024, 1024, {1024, 512}}, // enlarged as well
    };
    for (const auto &c : cases) {
        QImage src(c.source, QImage::Format_ARGB32);
        src.fill(Qt::black);
        QImage dst;
        FitBitmapToSize(src, dst, c.w, c.h);
        EXPECT_EQ(dst.size(), c.expected) << c.source.width() << "x" << c.source.height();
        EXPECT_FALSE(dst.hasAlphaChannel());
        EXPECT_EQ(qGray(dst.pixel(dst.width() / 2, dst.height() / 2)), 0);
    }
    // Starts as a real 5x5 image, so the null result shows that an empty source clears the
    // destination instead of leaving it alone.
    QImage dst(5, 5, QImage::Format_RGB32);
    FitBitmapToSize(QImage(), dst, 100, 100);
    EXPECT_TRUE(dst.isNull());
}

TEST(StretchDrawHalftone, AveragesWhenShrinkingIntoTheRectangleOnly)
{
    // A 1-pixel checkerboard shrunk by 4 becomes mid grey, not black or white.
    QImage src(64, 64, QImage::Format_RGB32);
    // Each 4x4 block holds 8 white and 8 black pixels, an average of 127.5. Taking one source
    // pixel per target pixel would give 0 or 255, outside the tolerance of 30.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            src.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
    QImage dst(40, 40, QImage::Format_ARGB32);
    dst.fill(Qt::red);
    // The target covers 4..19 both ways, so (10, 10) lies inside it, and (3, 3) and (30, 30) must
    // stay red. The call also changes the destination's format from ARGB32 to RGB32.
    StretchDrawHalftone(dst, QRect(4, 4, 16, 16), src);
    EXPECT_EQ(dst.format(), QImage::Format_RGB32);
    EXPECT_NEAR(qGray(dst.pixel(10, 10)), 128, 30);
    EXPECT_EQ(dst.pixel(30, 30), 0xFFFF0000u);
    EXPECT_EQ(dst.pixel(3, 3), 0xFFFF0000u);
}

TEST(DrawColorScale, HighEndAtTheTopAndNothingOutsideTheRectangle)
{
    QImage img(30, 110, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Stored colours: red in the low byte.
    const TArrayOfColor colors{0x0000FF, 0xFF0000}; // red at the low end, blue at the high end
    // Covers columns 5..24 and rows 5..105; the pixels checked below at columns 4 and 25 and at
    // row 106 lie just outside.
    DrawColorScale(&p, QRect(5, 5, 20, 101), colors);
    // A null painter and a rectangle of no height must be harmless and leave the scale drawn above
    // as it is.
    DrawColorScale(nullptr, QRect(5, 5, 20, 100), colors);
    DrawColorScale(&p, QRect(5, 5, 20, 0), colors);
    p.end();
    // QRgb keeps blue in the low byte, the reverse of the stored colours, so a missed byte swap
    // would show red here.
    EXPECT_EQ(img.pixel(10, 5), 0xFF0000FFu); // top: blue
    EXPECT_GT(qRed(img.pixel(10, 105)), 240); // bottom row: nearly red
    EXPECT_LT(qBlue(img.pixel(10, 105)), 40);
    EXPECT_EQ(img.pixel(10, 5), img.pixel(10, 6)); // bands of two rows
    EXPECT_EQ(img.pixel(10, 106), 0xFFFFFFFFu);    // nothing below the rectangle
    EXPECT_EQ(img.pixel(4, 50), 0xFFFFFFFFu);
    EXPECT_EQ(img.pixel(25, 50), 0xFFFFFFFFu);
    // In between the colours mix in linear light: a mid band is neither end.
    const QRgb mid = img.pixel(10, 55);
    // Row 55 is halfway down. An equal mix in linear light comes to about 188 in both channels.
    EXPECT_GT(qRed(mid), 100);
    EXPECT_GT(qBlue(mid), 100);
}
