#pragma once
// Drawing helpers on QPainter/QImage: colour scale, text in a rectangle, smooth stretching.
#include "base/misc.h"

#include <QRect>
#include <QString>

class QImage;
class QPainter;

// Horizontal alignment bits of DrawTextInRect's Format, as stored by the callers.
enum : int {
    dtfCenter = 1,
    dtfRight = 2,
};
// Vertical placement of DrawTextInRect.
enum : int {
    dtvTop = 0,
    dtvCenter = 4,
    dtvBottom = 8,
};

// Fills ARect with the scale as a vertical gradient in bands 2 pixels high, the high end at the
// top. Nothing is drawn without a canvas or on an empty rectangle.
void DrawColorScale(QPainter *ACanvas, const QRect &ARect, const TArrayOfColor &AColors);

// Height of the text (at most its first 500 characters) in ARect's width, + 1. Unless
// ACalcOnly, draws it with a transparent background into a rectangle of that height placed at
// the top, centre or bottom of ARect by AVAlign; AFormat adds the horizontal alignment.
int DrawTextInRect(const QString &AText, QPainter &ACanvas, const QRect &ARect, int AFormat, int AVAlign,
                   bool AWordWrap, bool ACalcOnly);

// Makes ADest opaque 32-bit and draws the whole ASource smoothly stretched into ARect.
void StretchDrawHalftone(QImage &ADest, const QRect &ARect, const QImage &ASource);
// ADest becomes ASource scaled uniformly to fit into AW x AH.
void FitBitmapToSize(const QImage &ASource, QImage &ADest, int AW, int AH);
