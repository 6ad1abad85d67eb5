// Reference dictionaries of 10,000 user entries: every opening of the viewer loads the
// dictionary (limit 200 ms) and every filter the user applies builds the view again, sorted when
// a sort is in force (limit 50 ms).
//
// The import of a text file, as «Загрузить из внешнего файла» runs it (BM_DictImport): the file is
// read on a worker, the window's thread only takes what the job needs of the list and adds the
// entries read ("gui_ms"; "worker_ms" the job), "peak_MB" the process's peak above what it held
// before. Arg 0: 16.2 MB of 2.7 million short lines, past the entries the file holds (refused);
// arg 1: 799,999 lines, the most the file holds, with the save when the viewer closes
// ("save_ms") and the next opening's load ("load_ms"), both on the window's thread. Goal: an
// answer within 1 s on the window's thread and 300 MB. Run one at a time:
// --benchmark_filter=BM_DictImport/0.
//
// Before (everything on the window's thread, no bound on the entries) and after, Release, median
// of 3 runs on the shared machine at load 17-25 of 8 cores (so wall times are inflated; before's
// 2.7 million lines took 10 s of processor time):
//   0  2.7 million lines   gui 23,590 ms, peak 799 MB, accepted
//                          -> gui 0.02 ms (worker 344 ms), peak 47 MB, refused naming the bound
//   1  799,999 lines       gui 4,220 ms, peak 272 MB -> gui 430 ms (worker 1,800 ms), peak 179 MB
//      its save            2,880 ms -> 2,270 ms
//      the next opening    1,980 ms -> 3,010 ms right after the import in the same process (the
//                          import's entries freed first; a later opening 1,350 ms)
#include "shell/u_FPSDict.h"
#include "shell/u_TmaxDict.h"

#include "BenchMemory.h"
#include "base/u_Errors.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <optional>

namespace {

constexpr int DictEntryCount = 10000;

// One temporary home with the user folders of both kinds filled, made once for the run.
struct TBenchDictFolders {
    QTemporaryDir Dir;
    QString TmaxUser, FpsUser;

    TBenchDictFolders()
    {
        TmaxUser = Dir.path() + QStringLiteral("/Tmax/");
        FpsUser = Dir.path() + QStringLiteral("/FPS/");
        TTmaxItemList tmax;
        TXmlTmaxSerializer tmaxSer(tmax, QString(), TmaxUser);
        tmaxSer.Load();
        TFPSItemList fps;
        TXmlFPSSerializer fpsSer(fps, QString(), FpsUser);
        fpsSer.Load();
        for (int i = 0; i < DictEntryCount; ++i) {
            auto t = std::make_unique<TTmaxItem>();
            t->SetName(QStringLiteral("Область номер %1").arg(i % 85));
            t->SetPlace(QStringLiteral("Населенный пункт %1").arg(i));
            t->SetTmax(20 + (i * 37 % 230) / 10.0);
            tmax.AddItem(std::move(t));
            auto f = std::make_unique<TFPSItem>();
            f->SetName(QStringLiteral("Система пожарной сигнализации, вариант %1").arg(i));
            if (i % 2)
                f->SetTf(1000 + i);
            else
                f->SetPe(0.9 + (i % 100) / 1000.0);
            fps.AddItem(std::move(f));
        }
        tmaxSer.Save();
        fpsSer.Save();
    }
};

const TBenchDictFolders &BenchDictFolders()
{
    static const TBenchDictFolders folders;
    return folders;
}

void BM_DictLoadTmax10k(benchmark::State &state)
{
    const TBenchDictFolders &f = BenchDictFolders();
    TTmaxItemList list;
    TXmlTmaxSerializer ser(list, QString(), f.TmaxUser);
    for (auto _ : state)
        ser.Load();
    if (list.ItemCount() != DictEntryCount)
        state.SkipWithError("wrong item count");
}
BENCHMARK(BM_DictLoadTmax10k)->Unit(benchmark::kMillisecond);

void BM_DictLoadFPS10k(benchmark::State &state)
{
    const TBenchDictFolders &f = BenchDictFolders();
    TFPSItemList list;
    TXmlFPSSerializer ser(list, QString(), f.FpsUser);
    for (auto _ : state)
        ser.Load();
    if (list.ItemCount() != DictEntryCount)
        state.SkipWithError("wrong item count");
}
BENCHMARK(BM_DictLoadFPS10k)->Unit(benchmark::kMillisecond);

// Filtering with the sort the viewer remembered: by text (arg 0: region) or by number (2: Tmax);
// -2 for no sort.
void BM_DictFilterTmax10k(benchmark::State &state)
{
    const TBenchDictFolders &f = BenchDictFolders();
    TTmaxItemList list;
    TXmlTmaxSerializer ser(list, QString(), f.TmaxUser);
    ser.Load();
    if (state.range(0) > -2)
        list.Sort(int(state.range(0)), false);
    const QString filters[] = {QStringLiteral("пункт 1"), QStringLiteral("область"),
                               QStringLiteral("номер 7 пункт")};
    size_t i = 0;
    for (auto _ : state) {
        list.ApplyFilter(filters[i++ % 3]);
        benchmark::DoNotOptimize(list.ItemCount());
    }
}
BENCHMARK(BM_DictFilterTmax10k)->Arg(-2)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_DictFilterFPS10k(benchmark::State &state)
{
    const TBenchDictFolders &f = BenchDictFolders();
    TFPSItemList list;
    TXmlFPSSerializer ser(list, QString(), f.FpsUser);
    ser.Load();
    list.Sort(2, true);
    size_t i = 0;
    const QString filters[] = {QStringLiteral("сигнализации 9"), QStringLiteral("система"),
                               QStringLiteral("0,9")};
    for (auto _ : state) {
        list.ApplyFilter(filters[i++ % 3]);
        benchmark::DoNotOptimize(list.ItemCount());
    }
}
BENCHMARK(BM_DictFilterFPS10k)->Unit(benchmark::kMillisecond);

void BM_DictImport(benchmark::State &state)
{
    const bool pastBound = state.range(0) == 0;
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/import.txt");
    {
        // "R;P;1" and the like: 6 bytes a line past the bound, as the file of the fault had.
        const qint64 lines = pastBound ? 2'700'000 : 799'999;
        QByteArray text;
        text.reserve(int(lines * 12));
        for (qint64 i = 0; i < lines; ++i)
            text += pastBound ? QByteArray("R;P;") + char('0' + i % 10) + '\n'
                              : "R" + QByteArray::number(i) + ";P;" + QByteArray::number(i % 90) + '\n';
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
            state.SkipWithError("cannot write the import file");
            return;
        }
        state.counters["file_MB"] = double(text.size()) / 1e6;
    }
    const QString user = dir.path() + QStringLiteral("/Tmax/");
    double gui = 0, worker = 0, save = 0, load = 0, peak = 0;
    bool refused = false;
    for (auto _ : state) {
        TTmaxItemList list;
        TXmlTmaxSerializer ser(list, QString(), user);
        ser.Load();
        QFile::remove(user + QStringLiteral("Main.xml"));
        ResetPeakMemory();
        const double before = ProcMegabytes("/proc/self/status", "VmHWM");
        QElapsedTimer clock;
        clock.start();
        TDictImportJob job = ser.ImportJob(file);
        gui = double(clock.nsecsElapsed()) / 1e6;
        std::optional<TDictImport> imported;
        clock.restart();
        try {
            imported = job(nullptr);
            refused = false;
        } catch (const EQvError &) {
            refused = true;
        }
        worker = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        if (imported)
            ser.AddImport(std::move(*imported));
        gui += double(clock.nsecsElapsed()) / 1e6;
        peak = ProcMegabytes("/proc/self/status", "VmHWM") - before;
        if (!pastBound) {
            clock.restart();
            ser.Save();
            save = double(clock.nsecsElapsed()) / 1e6;
            clock.restart();
            ser.Load();
            load = double(clock.nsecsElapsed()) / 1e6;
            if (list.ItemCount() != 799'999)
                state.SkipWithError("wrong item count");
        }
    }
    state.counters["gui_ms"] = gui;
    state.counters["worker_ms"] = worker;
    state.counters["peak_MB"] = peak;
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["save_ms"] = save;
    state.counters["load_ms"] = load;
}
BENCHMARK(BM_DictImport)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
