// A picture file as the report engine sizes it when it places the picture: a PNG from the chunks
// ahead of its pixel data. Whatever those give must be what the decoder gives whenever it reads
// the same bytes: the same size and the same resolution.
#include "FuzzCommon.h"

#include "report/WordRtfImpl.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QByteArray data(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    wordml::TPictureFacts facts;
    bool read = false;
    qvfuzz::Read([&] { read = wordml::PngPictureFacts(data, facts); });
    if (!read)
        return 0;
    if (facts.Pixels.isEmpty())
        qvfuzz::Finding("a picture of no pixels read", QString());
    // Decoding millions of pixels shows nothing that a small picture does not.
    if (qint64(facts.Pixels.width()) * facts.Pixels.height() > 1024 * 1024)
        return 0;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    const QImage image = reader.read();
    if (image.isNull())
        return 0; // pixel data the decoder refuses: the header alone decided the size
    if (image.size() != facts.Pixels || image.dotsPerMeterX() != facts.DpmX ||
        image.dotsPerMeterY() != facts.DpmY)
        qvfuzz::Finding("a picture sized otherwise than the decoder reads it",
                        QStringLiteral("%1 x %2 at %3 x %4 dots per metre, decoded %5 x %6 at %7 x %8")
                            .arg(facts.Pixels.width())
                            .arg(facts.Pixels.height())
                            .arg(facts.DpmX)
                            .arg(facts.DpmY)
                            .arg(image.width())
                            .arg(image.height())
                            .arg(image.dotsPerMeterX())
                            .arg(image.dotsPerMeterY()));
    return 0;
}
