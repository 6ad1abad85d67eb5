/*
 * Recolours a picture pixel by pixel. MakeAdjustedImage takes the alpha out of each pixel's
 * channels, runs them through the level table, mixes them with their grey value, scales the alpha
 * and multiplies it back in. The order matters: the table and the grey weights work on plain
 * colours, not on premultiplied ones.
 */
#include "shell/u_ImageAdjust.h"

#include <algorithm>
#include <cmath>

namespace {
int ClampByte(double v)
{
    return static_cast<int>(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

// Multiply and divide rounded to nearest, as the old integer helper did.
int MulDivRound(int a, int b, int c)
{
    return (a * b + c / 2) / c;
}
} // namespace

void FillLevelTable(TLevelTable &table, double a, double b, double c, double d)
{
    for (int i = 0; i < 256; ++i) {
        const double x = (c - b) * (i - a) / (d - a) + b;
        table[i] = static_cast<std::uint8_t>(x < 0 ? 0 : x > 255 ? 255 : ClampByte(x));
    }
}

bool BrightnessContrastTable(TLevelTable &table, double contrast, double brightness)
{
    const int c = static_cast<int>(std::nearbyint(brightness * 255));
    // The factor 127 keeps the span of the second line below, 255 - 2d, at 1 or more for a
    // contrast up to 1, so FillLevelTable does not divide by zero.
    const int d = static_cast<int>(std::nearbyint(contrast * 127));
    if (d < 0)
        FillLevelTable(table, 0, c - d, c + d + 255, 255);
    else
        FillLevelTable(table, d - c, 0, 255, 255 - d - c);
    return c != 0 || d != 0;
}

QImage MakeAdjustedImage(const QImage &source, double alphaFactor, double greyFactor, double contrast,
                         double brightness)
{
    if (source.isNull())
        return {};
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    TLevelTable table{};
    const bool useTable = BrightnessContrastTable(table, contrast, brightness);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = line[x];
            int a = qAlpha(p);
            int ch[3] = {qRed(p), qGreen(p), qBlue(p)};
            for (int &v : ch)
                v = a == 0 ? 0 : std::min(255, MulDivRound(v, 255, a));
            if (useTable)
                for (int &v : ch)
                    v = table[v];
            if (greyFactor > 0) {
                // The weights add up to 256, so the shift brings white back to exactly 255.
                const int lum = (61 * ch[0] + 174 * ch[1] + 21 * ch[2]) >> 8;
                for (int &v : ch)
                    v = greyFactor < 1 ? ClampByte(v + greyFactor * (lum - v)) : lum;
            }
            if (alphaFactor != 1)
                a = ClampByte(alphaFactor * a);
            for (int &v : ch)
                v = MulDivRound(v, a, 255);
            line[x] = qRgba(ch[0], ch[1], ch[2], a);
        }
    }
    return img;
}

QImage MakeDisabledImage(const QImage &source)
{
    // Contrast 0.1 gives d = 13: levels up to 13 become 0, those from 242 on become 255, and 100
    // becomes 97.
    return MakeAdjustedImage(source, 0.5, 1, 0.1, 0);
}
