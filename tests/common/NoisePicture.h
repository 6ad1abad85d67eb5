#pragma once
// A picture that does not pack: each of its bytes costs a byte in an archive, so writing it takes
// as many steps as its size.
#include <QImage>
#include <QRandomGenerator>

inline QImage NoisePicture(int ASide, quint32 ASeed)
{
    QImage image(ASide, ASide, QImage::Format_ARGB32);
    QRandomGenerator random(ASeed);
    for (int y = 0; y < ASide; ++y)
        for (int x = 0; x < ASide; ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    return image;
}
