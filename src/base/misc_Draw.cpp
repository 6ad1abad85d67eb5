/*
 * Paints a colour scale and text through a QPainter and resamples images into 32-bit QImages. Text
 * is measured and drawn with the same flags within one call, so the height returned is also the
 * one used to place it. Fitting an image works out one scale for both sides, prepares a white
 * image of that size and leaves the resampling to the stretching routine. No state is kept between
 * calls.
 */
#include "base/misc_Draw.h"

#include <QImage>
#include <QPainter>
#include <cmath>

namespace {
constexpr int MaxDrawnChars = 500;

int TextFlags(int AFormat, bool AWordWrap)
{
    int flags = Qt::TextExpandTabs | (AWordWrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    // With both bits set (3) right wins, because it is tested first.
    if (AFormat & dtfRight)
        flags |= Qt::AlignRight;
    else if (AFormat & dtfCenter)
        flags |= Qt::AlignHCenter;
    else
        flags |= Qt::AlignLeft;
    return flags;
}
QColor StoredColor(TColor AColor)
{
    // The lowest byte is red: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
    return QColor(AColor & 0xFF, (AColor >> 8) & 0xFF, (AColor >> 16) & 0xFF);
}
} // namespace

void DrawColorScale(QPainter *ACanvas, const QRect &ARect, const TArrayOfColor &AColors)
{
    if (!ACanvas || ARect.height() <= 0 || ARect.width() <= 0)
        return;
    const int top = ARect.top();
    const int bottom = top + ARect.height();
    // Bands stop at the rectangle: the last one is cut instead of spilling below it.
    for (int y = top; y < bottom; y += 2) {
        // A height of 10 gives the positions 1, 0.8, 0.6, 0.4 and 0.2; position 0 itself is not
        // reached.
        const QColor c = StoredColor(InterpolateColor(AColors, 0, 1, 1 - double(y - top) / (bottom - top)));
        ACanvas->fillRect(QRect(ARect.left(), y, ARect.width(), std::min(2, bottom - y)), c);
    }
}

int DrawTextInRect(const QString &AText, QPainter &ACanvas, const QRect &ARect, int AFormat, int AVAlign,
                   bool AWordWrap, bool ACalcOnly)
{
    const QString text = AText.left(MaxDrawnChars);
    const int flags = TextFlags(AFormat, AWordWrap);
    // Right and bottom are exclusive here, as the callers' rectangles are.
    const int left = ARect.left(), top = ARect.top();
    const int right = left + ARect.width(), bottom = top + ARect.height();
    // Made very tall so that ARect's own height does not influence the measured one.
    const QRect measureRect(left, top, std::max(ARect.width(), 1), 1 << 20);
    const int h = ACanvas.boundingRect(measureRect, flags | Qt::AlignTop, text).height() + 1;
    if (ACalcOnly)
        return h;
    int y = top;
    // Text taller than ARect starts above it: top 0, bottom 20 and h 30 give y = -5.
    if (AVAlign == dtvCenter)
        y = (top + bottom - h) / 2;
    else if (AVAlign == dtvBottom)
        y = bottom - h;
    const Qt::BGMode oldMode = ACanvas.backgroundMode();
    ACanvas.setBackgroundMode(Qt::TransparentMode);
    ACanvas.drawText(QRect(left, y, right - left, h), flags | Qt::AlignTop, text);
    ACanvas.setBackgroundMode(oldMode);
    return h;
}

void StretchDrawHalftone(QImage &ADest, const QRect &ARect, const QImage &ASource)
{
    // Runs before the early return, so ADest changes format even when nothing is drawn.
    if (ADest.format() != QImage::Format_RGB32)
        ADest = ADest.convertToFormat(QImage::Format_RGB32);
    if (ASource.isNull() || ARect.width() <= 0 || ARect.height() <= 0 || ADest.isNull())
        return;
    // Scaling the image itself averages areas when shrinking, which a painter's bilinear
    // filter does not: scanned plans keep their thin lines.
    const QImage scaled = ASource.scaled(ARect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&ADest);
    p.drawImage(ARect.topLeft(), scaled);
}

void FitBitmapToSize(const QImage &ASource, QImage &ADest, int AW, int AH)
{
    if (ASource.isNull() || ASource.width() <= 0 || ASource.height() <= 0 || AW <= 0 || AH <= 0) {
        ADest = QImage();
        return;
    }
    const double s = std::min(double(AW) / ASource.width(), double(AH) / ASource.height());
    const int w = int(std::nearbyint(ASource.width() * s));
    const int h = int(std::nearbyint(ASource.height() * s));
    // Rounding can reach 0: 1000 x 1 into 100 x 100 has s = 0.1 and h = 0, raised to 1.
    ADest = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    // A new QImage has undefined pixels, and white is what shows behind transparent parts of the
    // source.
    ADest.fill(Qt::white);
    StretchDrawHalftone(ADest, ADest.rect(), ASource);
}
