#pragma once
// A picture of 16 bits a channel as PNG, written by Qt's own writer: the kind of file a scanner or
// a photo program gives, which Qt decodes at 8 bytes a point.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QRgba64>
#include <QSize>

#include <algorithm>

// ASize points of AFill, the last one (bottom right) ALast.
inline QByteArray SixteenBitPng(const QSize &ASize, QRgba64 AFill, QRgba64 ALast)
{
    QByteArray png;
    QImage image(ASize, QImage::Format_RGBA64);
    if (image.isNull())
        return png;
    for (int y = 0; y < image.height(); ++y)
        std::fill_n(reinterpret_cast<QRgba64 *>(image.scanLine(y)), image.width(), AFill);
    reinterpret_cast<QRgba64 *>(image.scanLine(image.height() - 1))[image.width() - 1] = ALast;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        png.clear();
    return png;
}
