// A floor picture of 16 bits a channel read as an underlay is (LoadBackImage, the reader the text
// editor's pictures share): a PNG made on disk first, then the peak memory above what the process
// held before the read (counter "peak_MB"), the time and whether it was read ("read" 1). Rows:
// 0 4,200 x 4,200 points at 16 bits (17.6 million, 141 MB as Qt decodes it), 1 5,792 x 5,792 at
// 16 bits (33.5 million, the point limit), 2 4,200 x 4,200 at 8 bits for comparison. Run one at a
// time with --benchmark_filter=BM_DeepPicture/<row>.
//
// Before the reader took pictures past Qt's 128 MB allocation limit, and after (Release, one run
// each; MB above the start, s):
//   0 16 bits, 17.6 M points  refused at once («формат изображения не распознан или файл
//                             повреждён»)  ->  read: peak 203 MB, 1.0 s, 67 MB kept (8 bits)
//   1 16 bits, 33.5 M points  refused at once  ->  read: peak 386 MB, 2.0 s, 128 MB kept
//   2 8 bits, 17.6 M points   peak 68 MB, 0.44 s  ->  the same (68 MB, 0.42 s)
// The peak of a 16-bit picture is its decoded points (8 bytes each) and their 8-bit copy (4 bytes
// each) for the moment of the conversion; what is kept takes 4 bytes a point.
#include "plan/u_BackImageList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRgba64>
#include <QTemporaryDir>

#include "BenchMemory.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A picture of ASide x ASide points, a gradient along the rows, as PNG in 16 or 8 bits a channel.
bool DeepWrite(const QString &AFileName, int ASide, bool ASixteen)
{
    QImage image(ASide, ASide, ASixteen ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    for (int y = 0; y < ASide; ++y) {
        const quint16 v = quint16(y * 65535 / ASide);
        if (ASixteen)
            std::fill_n(reinterpret_cast<QRgba64 *>(image.scanLine(y)), ASide,
                        QRgba64::fromRgba64(v, quint16(65535 - v), 0x4000, 0xFFFF));
        else
            std::fill_n(reinterpret_cast<QRgb *>(image.scanLine(y)), ASide,
                        qRgba(v >> 8, 255 - (v >> 8), 64, 255));
    }
    return image.save(AFileName, "PNG");
}

void BM_DeepPicture(benchmark::State &state)
{
    const int row = int(state.range(0));
    const int side = row == 1 ? 5792 : 4200;
    const bool sixteen = row != 2;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("floor.png"));
    if (!DeepWrite(file, side, sixteen)) {
        state.SkipWithError("the picture was not written");
        return;
    }
    for (auto _ : state) {
        ResetPeakMemory();
        const double before = ProcMegabytes("/proc/self/status", "VmRSS");
        QElapsedTimer timer;
        timer.start();
        QImage image;
        QString reason;
        const bool read = LoadBackImage(file, image, &reason);
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.counters["peak_MB"] = ProcMegabytes("/proc/self/status", "VmHWM") - before;
        state.counters["seconds"] = seconds;
        state.counters["read"] = read ? 1 : 0;
        state.counters["kept_MB"] = double(image.sizeInBytes()) / (1024.0 * 1024.0);
        if (!read)
            std::printf("refused: %s\n", qPrintable(reason));
    }
}

} // namespace

BENCHMARK(BM_DeepPicture)->DenseRange(0, 2)->Unit(benchmark::kSecond)->Iterations(1);
