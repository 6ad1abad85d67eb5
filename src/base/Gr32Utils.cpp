/*
 * Draws text labels through a process-wide cache of rendered images, so a repeated label costs one
 * image blit instead of a new text layout. A draw builds a key from the painter's font, the colour
 * and the text, looks it up, and on a miss renders the label, stores it and adds its area to a
 * running pixel total. Once that total exceeds MaxCachedPixels, the next miss empties the whole
 * cache first. The image overload opens a painter and takes the same path.
 */
#include "base/Gr32Utils.h"

#include "base/u_Errors.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

namespace {

struct TTextCache {
    QHash<QString, QImage> Labels;
    // Sum of width times height over Labels; must change together with it.
    int64_t Pixels = 0;
};

TTextCache &Cache()
{
    static TTextCache cache;
    return cache;
}

QString LabelKey(const QFont &AFont, const QString &AText, uint32_t AColor)
{
    // Qt reports a point size of -1 for a font sized in pixels.
    const bool inPixels = AFont.pointSize() <= 0;
    const int size = inPixels ? AFont.pixelSize() : AFont.pointSize();
    // Bit 16 keeps a 12-pixel font apart from a 12-point one.
    const int style = (AFont.bold() ? 1 : 0) | (AFont.italic() ? 2 : 0) | (AFont.underline() ? 4 : 0) |
                      (AFont.strikeOut() ? 8 : 0) | (inPixels ? 16 : 0);
    QString key = AFont.family();
    key += QChar(char16_t(size & 0xFF));
    key += QChar(char16_t(style));
    for (int i = 0; i < 4; ++i)
        key += QChar(char16_t((AColor >> (8 * i)) & 0xFF));
    key += AText;
    return key;
}

// White text on transparent gives the coverage in every channel; the label keeps it as alpha,
// scaled by the colour's own alpha, over the colour's red, green and blue (premultiplied).
QImage RenderLabel(const QFont &AFont, const QPaintDevice &ATarget, const QString &AText, uint32_t AColor,
                   int AMaxWidth, int AMaxHeight)
{
    const QFontMetrics fm(AFont, &ATarget);
    const int cx = std::min(fm.horizontalAdvance(AText + QLatin1Char(' ')), AMaxWidth);
    const int cy = std::min(fm.height(), AMaxHeight);
    // At least 1 by 1, so a null image can only mean that allocation failed.
    QImage label(std::max(cx, 1), std::max(cy, 1), QImage::Format_ARGB32_Premultiplied);
    if (label.isNull())
        throw EQvError(QStringLiteral("RenderText(%1): недостаточно памяти (cx=%2, cy=%3)")
                           .arg(Cache().Pixels)
                           .arg(cx)
                           .arg(cy));
    // Dots per inch to dots per metre: 96 gives 960000 / 254 = 3779. Point-sized fonts then scale
    // as on the target.
    label.setDotsPerMeterX(ATarget.logicalDpiX() * 10000 / 254);
    label.setDotsPerMeterY(ATarget.logicalDpiY() * 10000 / 254);
    label.fill(Qt::transparent);
    {
        // The block ends the painter before the pixels are rewritten below.
        QPainter p(&label);
        p.setFont(AFont);
        p.setPen(Qt::white);
        // drawText takes the baseline, so the ascent puts the top of the text at row 0.
        p.drawText(0, fm.ascent(), AText);
    }
    const uint32_t r = (AColor >> 16) & 0xFF, g = (AColor >> 8) & 0xFF, b = AColor & 0xFF;
    const uint32_t master = AColor >> 24;
    const int width = label.width(), height = label.height();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(label.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Coverage 128 with colour alpha 128 gives 64; a red of 255 is then stored as 64,
            // never above alpha, as the premultiplied format requires.
            const uint32_t a = qAlpha(line[x]) * master / 255;
            line[x] = a ? qRgba(r * a / 255, g * a / 255, b * a / 255, a) : 0;
        }
    }
    return label;
}

} // namespace

void TGr32Helper::RenderText(QPainter &APainter, int X, int Y, const QString &AText, uint32_t AColor)
{
    QPaintDevice *target = APainter.device();
    if (!target || target->width() <= 0 || target->height() <= 0)
        return;
    TTextCache &cache = Cache();
    const QString key = LabelKey(APainter.font(), AText, AColor);
    auto it = cache.Labels.constFind(key);
    if (it == cache.Labels.constEnd()) {
        // Tested before adding: the total may pass the bound by one label.
        if (cache.Pixels > MaxCachedPixels)
            Clear();
        QImage label =
            RenderLabel(APainter.font(), *target, AText, AColor, target->width(), target->height());
        // Counted before the move below empties label.
        cache.Pixels += int64_t(label.width()) * label.height();
        // Reassigning the iterator matters: Clear and insert both invalidate the old one.
        it = cache.Labels.insert(key, std::move(label));
    }
    APainter.drawImage(QPoint(X, Y), *it);
}

void TGr32Helper::RenderText(QImage &ABmp, const QFont &AFont, int X, int Y, const QString &AText,
                             uint32_t AColor)
{
    if (ABmp.isNull() || ABmp.width() <= 0 || ABmp.height() <= 0)
        return;
    QPainter p(&ABmp);
    p.setFont(AFont);
    RenderText(p, X, Y, AText, AColor);
}

void TGr32Helper::Clear()
{
    Cache().Labels.clear();
    Cache().Pixels = 0;
}

int TGr32Helper::CachedCount()
{
    return int(Cache().Labels.size());
}

int64_t TGr32Helper::CachedPixels()
{
    return Cache().Pixels;
}
