// Project files that cost more to open than they are worth, opened as the open command opens them
// (TFMScenario::LoadFromFile): a floor picture entry of 1 GiB of zeros the floor uses, declared as
// such or as ten bytes, and a package of a small project with thousands of entries of long names
// beside it (2,000 of 60 KB: a file of 235 MB; 6,000 of 64 KB: 750 MB). Each input is made on disk
// first; then the peak memory above what the process held before the open ("peak_MB"), the time,
// the bytes the open wrote ("written_MB", what reached the temporary folder, removed or not) and
// whether it was refused. Goal: refused or opened within 300 MB and 10 s, writing no more than a
// picture may be. Run one at a time with --benchmark_filter=BM_OpenHostile/<row>.
//
// Before the per-kind bound and the directory's bounds, and after (Release, medians of 3, load
// average 22 to 25 on 8 cores; peak MB above the process before the open, seconds, MB written):
//   0 picture entry of 1 GiB          opened,  0.1 MB,  3.2 s, 1,024 MB -> opened without it,
//                                                                          0.1 MB, 0.06 s, 0 MB
//   1 picture of 10 B holding 1 GiB   refused, 0.1 MB,  3.3 s, 1,024 MB -> refused, 0.1 MB, 0.5 s,
//                                                                          129 MB
//   2 2,000 names of 60 KB (235 MB)   opened,  587 MB,  3.5 s           -> refused, 0.1 MB, 0.03 s
//   3 6,000 names of 64 KB (750 MB)   opened, 1878 MB,  9.5 s           -> refused, 0.1 MB, 0.03 s
//   4 255 names of 64 KB (32 MB)      opened,   80 MB, 0.45 s           -> the same, 80 MB, 0.7 s
//   5 65,000 names of 256 B (37 MB)   opened,  111 MB, 0.74 s           -> the same, 111 MB, 0.7 s
// Through qv_bench --open (peak of the whole process, one picture entry of 1 GiB made by another
// writer, 6,000 names of 64 KB): 3.3 s and 1,024 MB written -> 0.14 s and none; 1,907 MB and
// 9.0 s -> refused, 29 MB and 0.07 s.
#include "BenchMemory.h"
#include "BenchPrompts.h"
#include "base/ZipArchive.h"
#include "base/u_Errors.h"
#include "common/ProcessWrites.h"
#include "common/ZipByHand.h"
#include "plan/u_BackImageList.h"
#include "project/u_FireModel_Scenario.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace {

// The entries of a saved project of one floor with a small picture, and the picture's entry.
QList<TZipByHandEntry> HostileBase(const QTemporaryDir &ADir, QString &APicture)
{
    TFMScenario project(nullptr, ADir.filePath(QStringLiteral("make")));
    project.New();
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(qRgb(200, 10, 10));
    project.BackImages()->SetImage(0, picture);
    const QString saved = ADir.filePath(QStringLiteral("base.fmt"));
    project.SaveToFile(saved);
    APicture =
        QStringLiteral("tmp_Images_0/") + QFileInfo(project.BackImages()->GetImageFileName(0)).fileName();
    QList<TZipByHandEntry> entries;
    const TZipArchive zip(saved, TZipArchive::TMode::Read);
    for (const TZipEntry &entry : zip.Entries())
        if (!entry.IsDir)
            entries.append({entry.Name, zip.Read(entry)});
    return entries;
}

struct THostileRow {
    const char *Name;
    std::function<QList<TZipByHandEntry>(QList<TZipByHandEntry> AEntries, const QString &APicture)> Make;
};

// The floor's picture replaced by 1 GiB of zeros, declaring AClaimed bytes (negative: its size).
THostileRow HostilePicture(const char *AName, qint64 AClaimed)
{
    return {AName, [AClaimed](QList<TZipByHandEntry> AEntries, const QString &APicture) {
                for (TZipByHandEntry &entry : AEntries)
                    if (entry.Name == APicture)
                        entry = {APicture, {}, qint64(1) << 30, AClaimed};
                return AEntries;
            }};
}

// AEntries more entries, empty, of names ANameBytes long (each a number padded with "x").
THostileRow HostileNames(const char *AName, int AEntries, int ANameBytes)
{
    return {AName, [AEntries, ANameBytes](QList<TZipByHandEntry> AList, const QString &) {
                for (int i = 0; i < AEntries; ++i) {
                    QString name = QStringLiteral("Attachments/%1").arg(i);
                    AList.append({name + QString(ANameBytes - name.size(), QLatin1Char('x')), {}});
                }
                return AList;
            }};
}

const std::vector<THostileRow> &HostileRows()
{
    static const std::vector<THostileRow> rows = {
        HostilePicture("picture_entry_of_1GiB", -1),
        HostilePicture("picture_of_10B_holding_1GiB", 10),
        HostileNames("2000_names_of_60KB", 2000, 60 * 1024),
        HostileNames("6000_names_of_64KB", 6000, 65535),
        // The most the directory's bounds accept: names of 16 MiB, and nearly the most entries.
        HostileNames("255_names_of_64KB", 255, 65535),
        HostileNames("65000_names_of_256B", 65000, 256),
    };
    return rows;
}

void BM_OpenHostile(benchmark::State &state)
{
    const THostileRow &row = HostileRows().at(size_t(state.range(0)));
    state.SetLabel(row.Name);
    TBenchPrompts prompts;
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("hostile.fmt"));
    {
        QString picture;
        const QList<TZipByHandEntry> entries = row.Make(HostileBase(dir, picture), picture);
        if (!WriteZipByHand(input, entries))
            qFatal("cannot write %s", qPrintable(input));
    }
    state.counters["file_MB"] = double(QFileInfo(input).size()) / MiB;
    for (auto _ : state) {
        QTemporaryDir work;
        TFMScenario project(nullptr, work.path());
        project.New();
        ResetPeakMemory();
        const double before = ProcMegabytes("/proc/self/status", "VmRSS");
        const qint64 written = ProcessBytesWritten();
        QElapsedTimer timer;
        timer.start();
        QString refused;
        try {
            project.LoadFromFile(input);
        } catch (const EQvError &e) {
            refused = e.message();
        }
        state.counters["seconds"] = double(timer.elapsed()) / 1000.0;
        state.counters["peak_MB"] = ProcMegabytes("/proc/self/status", "VmHWM") - before;
        state.counters["written_MB"] = double(ProcessBytesWritten() - written) / MiB;
        state.counters["refused"] = refused.isEmpty() ? 0 : 1;
        if (!refused.isEmpty())
            std::fprintf(stderr, "%s: %s\n", row.Name, qPrintable(refused.left(300)));
    }
}
BENCHMARK(BM_OpenHostile)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
