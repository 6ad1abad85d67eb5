/*
 * Checks the picture adjustments behind the command icons at three levels: the 256-entry
 * brightness and contrast table, the disabled look computed from a small image, and the icons
 * drawn by name. Expected values are worked out by hand, so a change of rounding or grey weights
 * shows up here.
 */
#include "shell/u_ActionIcons.h"
#include "shell/u_ImageAdjust.h"

#include <gtest/gtest.h>

TEST(TImageAdjust, ContrastTableStretchesTheMiddleLevelsOverTheWholeRange)
{
    TLevelTable t{};
    // Contrast 0.1 cuts 13 levels off each end and spreads the remaining 242 - 13 = 229 over 0 to
    // 255.
    ASSERT_TRUE(BrightnessContrastTable(t, 0.1, 0));
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[12], 0);
    EXPECT_EQ(t[13], 0);
    EXPECT_EQ(t[242], 255);
    EXPECT_EQ(t[243], 255);
    EXPECT_EQ(t[255], 255);
    EXPECT_EQ(t[128], 128); // (255 / 229) * 115 rounds to 128
    for (int i = 1; i < 256; ++i)
        EXPECT_LE(t[i - 1], t[i]) << i;

    // False means there is nothing to adjust, yet the table is still rewritten as the identity:
    // entry 77 held about 71 after the stretch above.
    EXPECT_FALSE(BrightnessContrastTable(t, 0, 0));
    EXPECT_EQ(t[77], 77);
    // Negative contrast squeezes the range instead.
    ASSERT_TRUE(BrightnessContrastTable(t, -0.1, 0));
    EXPECT_EQ(t[0], 13);
    EXPECT_EQ(t[255], 242);
    // Brightness shifts and clamps.
    ASSERT_TRUE(BrightnessContrastTable(t, 0, 0.5));
    // Half brightness adds about 128, so 200 would become 328 and stops at 255.
    EXPECT_EQ(t[0], 128);
    EXPECT_EQ(t[200], 255);
}

TEST(TImageAdjust, DisabledPictureIsGreyHalfTransparentAndKeepsTransparentPixels)
{
    QImage img(3, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(255, 0, 0, 255));
    img.setPixel(1, 0, qRgba(0, 0, 0, 0));
    img.setPixel(2, 0, qRgba(242, 242, 242, 128));
    const QImage out = MakeDisabledImage(img);
    ASSERT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
    // Premultiplied storage holds colours already scaled by alpha, so they are divided back before
    // comparing.
    const QRgb red = qUnpremultiply(out.pixel(0, 0));
    EXPECT_EQ(qAlpha(red), 128);
    EXPECT_EQ(qRed(red), qGreen(red));
    EXPECT_EQ(qGreen(red), qBlue(red));
    // Red weighs 61 of 256 in the grey: 61 * 255 >> 8 = 60. The tolerance covers rounding at half
    // alpha.
    EXPECT_NEAR(qRed(red), (61 * 255) >> 8, 2);
    EXPECT_EQ(out.pixel(1, 0), 0u);
    const QRgb light = qUnpremultiply(out.pixel(2, 0));
    EXPECT_EQ(qAlpha(light), 64);
    EXPECT_GE(qRed(light), 250); // 242 is stretched to white
    EXPECT_TRUE(MakeAdjustedImage(QImage(), 0.5, 1, 0.1, 0).isNull());
}

TEST(TImageAdjust, CommandPicturesAreDrawnForTheAskedSize)
{
    const QImage icon = ActionIconImage(QStringLiteral("save"), 32);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_NE(icon.pixel(16, 16), 0u);
    EXPECT_TRUE(ActionIconImage(QString()).isNull());
    EXPECT_TRUE(ActionIconImage(QStringLiteral("no such picture")).isNull());
}
