#pragma once
// Finding the red critical marker in a drawn chart.
#include <QImage>
#include <QPointF>
#include <QRect>

inline bool IsChartRed(QRgb APixel)
{
    return qRed(APixel) > 200 && qGreen(APixel) < 60 && qBlue(APixel) < 60;
}

// Centre of the solid red 3 x 3 blocks of the image: the marker, not the one-pixel dashed lines;
// (-1, -1) when there is none. Only inside AArea when given (the legend has red squares too).
inline QPointF RedMarkerCentre(const QImage &AImage, int *ACount = nullptr, QRect AArea = QRect())
{
    const QRect area =
        (AArea.isNull() ? AImage.rect() : AArea).intersected(AImage.rect().adjusted(1, 1, -1, -1));
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            bool solid = true;
            for (int dy = -1; dy <= 1 && solid; ++dy)
                for (int dx = -1; dx <= 1 && solid; ++dx)
                    solid = IsChartRed(AImage.pixel(x + dx, y + dy));
            if (solid) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    if (ACount)
        *ACount = n;
    return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}
