#pragma once
// Cache of rendered labels. The plan painters draw the same small texts on every repaint; each
// distinct text (font, colour, text) is rendered once into a small image whose alpha is the
// text's coverage and blended onto the target afterwards. The cache is bounded by its pixel
// count and dropped as a whole when the bound is passed. GUI thread only (not locked).
#include <QString>
#include <cstdint>

class QFont;
class QImage;
class QPainter;

class TGr32Helper {
public:
    // Beyond this many cached pixels the next new label empties the cache first.
    static constexpr int64_t MaxCachedPixels = 2999999;

    // Draws AText with its top-left corner at (X, Y) onto the painter's device in the painter's
    // font and composition mode. AColor is 0xAARRGGBB: red, green and blue colour the text, alpha
    // is its overall opacity. Nothing is drawn on an empty device.
    static void RenderText(QPainter &APainter, int X, int Y, const QString &AText, uint32_t AColor);
    // The same on an image that no painter is working on.
    static void RenderText(QImage &ABmp, const QFont &AFont, int X, int Y, const QString &AText,
                           uint32_t AColor);
    static void Clear();

    static int CachedCount();
    static int64_t CachedPixels();

    TGr32Helper() = delete;
};
