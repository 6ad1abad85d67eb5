// A floor's background picture file as drawing a floor or the picture-load command reads it: our
// own ".bimg" layout first, any other picture through Qt's readers. A picture read has the size its
// header gives, never more than the program's limit, and what the program writes of it reads back
// to the same pixels.
#include "FuzzCommon.h"

#include "plan/u_BackImageList.h"

#include <QImage>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(true);
    qvfuzz::WorkDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QString input = qvfuzz::InputFile(QStringLiteral("input.bimg"), AData, ASize);
    QImage image;
    bool read = false;
    qvfuzz::Read([&] { read = LoadBackImage(input, image); });
    if (!read)
        return 0;
    if (image.isNull())
        qvfuzz::Finding("an empty picture read as a picture", QString());
    if (qint64(image.width()) * image.height() > MaxPicturePixels)
        qvfuzz::Finding("a picture over the size limit read",
                        QStringLiteral("%1 x %2").arg(image.width()).arg(image.height()));
    // The round trip checks the layout, which a few rows show as well as millions; a picture of
    // run lengths may still claim tens of millions of blank pixels within the limit.
    if (qint64(image.width()) * image.height() > 1024 * 1024)
        return 0;
    const QString copy = qvfuzz::WorkFile(QStringLiteral("copy.bimg"));
    SaveBimgFile(image, copy);
    QImage again;
    if (!LoadBackImage(copy, again) ||
        again.convertToFormat(QImage::Format_ARGB32) != image.convertToFormat(QImage::Format_ARGB32))
        qvfuzz::Finding("a picture written reads back otherwise",
                        QStringLiteral("%1 x %2").arg(image.width()).arg(image.height()));
    return 0;
}
