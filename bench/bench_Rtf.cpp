// Rich text of a long report: 200 pages of the builders' paragraphs and tables with 40 PNG
// pictures, about 6 MB of RTF. Targets: reading under 300 ms, conversion to WordprocessingML
// under 300 ms.
#include "base/UtoRTF.h"
#include "report/RichTextDocx.h"
#include "report/RtfReader.h"
#include "report/RtfWriter.h"

#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// A picture that compresses badly, as charts with text and hatching do: about 60 KB of PNG.
QByteArray NoisyPng(int Seed)
{
    // Seeding with the page number gives each picture its own noise and repeats it from run to
    // run.
    std::mt19937 random{quint32(Seed)};
    QImage image(150, 130, QImage::Format_RGB32);
    // Red and green are random, while blue follows a pattern: x = 20, y = 15 gives 300 & 255 = 44.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(int(random() % 256), int(random() % 256), (x * y) & 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

const QByteArray &LongReport()
{
    // Built on the first call and kept until the process ends, so the benchmarks share one text
    // and the returned reference stays valid. They call this before their loops, which keeps the
    // building out of the timings.
    static const QByteArray rtf = [] {
        QByteArray s;
        WriteRtfHeader(s, true);
        const QString text = QStringLiteral(
            "Расчётное время эвакуации людей из помещения определяется как сумма времени движения "
            "людского потока по отдельным участкам пути от наиболее удалённого места до выхода. ");
        for (int page = 0; page < 200; ++page) {
            WriteRtfParagraph(QStringLiteral("Раздел %1\\par").arg(page + 1), QStringLiteral("qc\\b"),
                              QStringLiteral("f1"), QStringLiteral("fs28"), s);
            for (int p = 0; p < 6; ++p)
                WriteRtfParagraph(text + text + FloatToRtfSci(1.5E-6 * (p + 1)) + QStringLiteral("\\par"),
                                  QStringLiteral("qj"), QStringLiteral("f1"), QStringLiteral("fs24"), s,
                                  true);
            for (int row = 0; row < 8; ++row) {
                // The text carries four \cell marks, matching the 4 passed to WriteRtfTableRow
                // after it; change both together. For row = 2 the first cells read "Участок 3" and
                // 25.
                WriteRtfParagraph(QStringLiteral("Участок %1\\cell %2\\cell 1,5\\cell м/мин\\cell")
                                      .arg(row + 1)
                                      .arg(row * 12.5),
                                  QStringLiteral("ql"), QStringLiteral("f1"), QStringLiteral("fs20"), s);
                WriteRtfTableRow(4, 10, {40}, 9000, s, true);
            }
            // Pages 0, 5, ... 195 get a picture, which makes the 40.
            if (page % 5 == 0)
                WritePngParagraph(NoisyPng(page), s);
            WriteRtfString(s, QStringLiteral("{\\pard\\page\\par}"));
        }
        WriteRtfEnd(s);
        return s;
    }();
    return rtf;
}

void BM_RtfRead(benchmark::State &state)
{
    const QByteArray &rtf = LongReport();
    for (auto _ : state) {
        rich::TDocument doc = rich::ReadRtf(rtf);
        // The document is local to the round, so freeing it is timed along with reading.
        benchmark::DoNotOptimize(doc.Sections.data());
    }
    // The size of the input in millions of bytes, not a rate.
    state.counters["MB"] = double(rtf.size()) / 1e6;
}

void BM_RtfToWordprocessingML(benchmark::State &state)
{
    // Parsed once before the loop, so only the conversion is timed.
    const rich::TDocument doc = rich::ReadRtf(LongReport());
    qint64 bytes = 0;
    for (auto _ : state) {
        const rich::TDocxFragment fragment = rich::ToWordprocessingML(doc);
        // Here the MB counter reports the size of the produced body, not of the RTF read.
        bytes = fragment.Body.size();
        benchmark::DoNotOptimize(fragment.Body.data());
    }
    state.counters["MB"] = double(bytes) / 1e6;
}

void BM_RtfWrite(benchmark::State &state)
{
    // The writer is fed a document that the reader produced, not the builders' text directly.
    const rich::TDocument doc = rich::ReadRtf(LongReport());
    for (auto _ : state) {
        const QByteArray rtf = rich::WriteRtf(doc);
        benchmark::DoNotOptimize(rtf.data());
    }
}

} // namespace

BENCHMARK(BM_RtfRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfToWordprocessingML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfWrite)->Unit(benchmark::kMillisecond);
