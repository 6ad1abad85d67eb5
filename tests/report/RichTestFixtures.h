#pragma once
// RTF documents the rich-text tests, the fuzz seeds and the benchmark share: one written by the
// report builders (header, merged table, equation, picture, landscape section) and the samples
// in the style of common word processors in tests/report/data.
#include "base/UtoRTF.h"
#include "base/UtoRTFRisks.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace richfix {

// A PNG picture of W x H pixels with some content, so that it does not compress to nothing.
inline QByteArray PngPicture(int W, int H, int Seed = 0)
{
    QImage image(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            image.setPixel(x, y,
                           qRgb((x * 7 + Seed) & 255, (y * 13 + Seed * 3) & 255, ((x ^ y) + Seed) & 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The equation of the builder document, as RTF source (escaped backslashes).
inline QString BuilderFormula()
{
    return QStringLiteral("Q\\\\s\\\\do4(в) = \\\\f(1;2)");
}

// The builder document: every kind of piece the reports put into their RTF.
inline QByteArray BuilderRtf(const QByteArray &Png)
{
    QByteArray s;
    WriteRtfHeader(s, true);
    WriteRtfParagraph(RtfEscape(QStringLiteral("Отчёт {№1}")) + QStringLiteral("\\par"),
                      QStringLiteral("qc\\b"), QStringLiteral("f1"), QStringLiteral("fs28"), s);
    WriteRtfParagraph(QStringLiteral("Параметр\\cell Значение\\cell Ед.\\cell"), QStringLiteral("ql\\b"),
                      QStringLiteral("f1"), QStringLiteral("fs20"), s);
    s += RtfEncode(RtfTableRowMerged(3, 10, {40}, {true}, {}, {}, 9000, true));
    WriteRtfParagraph(QStringLiteral("\\cell 5,5\\cell м{\\super 2}\\cell"), QStringLiteral("ql"),
                      QStringLiteral("f1"), QStringLiteral("fs20"), s);
    s += RtfEncode(RtfTableRowMerged(3, 10, {40}, {}, {true}, {}, 9000, true));
    s += RtfEncode(RisksRtfEqParagraph(BuilderFormula()));
    WriteRtfParagraph(QStringLiteral("Риск ") + FloatToRtfSci(1.5E-5) + RtfSub(QStringLiteral("н")) +
                          QStringLiteral("\\par"),
                      QStringLiteral("qj"), QStringLiteral("f1"), QStringLiteral("fs24"), s);
    WritePngParagraph(Png, s);
    s += RtfEncode(
        RtfLandscapeSection({QStringLiteral("Страница 1"), QString(), QStringLiteral("Страница 2")}));
    WriteRtfEnd(s);
    return s;
}

} // namespace richfix
