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
//
// The viewer opened and closed over a dictionary at its bound, with one change so that the close
// saves (BM_DictViewerAtBound; arg 0: 799,999 outdoor temperatures, 1: the same with the sort by
// region the viewer remembers, 2: 666,666 fire-protection systems): "open_hold_ms" and
// "close_hold_ms" the longest the window's thread took no event, "open_ms" and "close_ms" the
// whole of each. Goal: no hold over 1 s without the wait box. Before (load, sort and save on the
// window's thread, no sign of progress) and after (on a worker behind the program's wait box with
// its progress and «Прервать», shown after 300 ms), Release, median of 3:
//   0  open  hold 1,139 ms (whole 1,133 ms) -> hold 23 ms (whole 1,391 ms)
//      close hold 1,002 ms (whole 1,002 ms) -> hold 14 ms (whole 1,554 ms)
//   1  open  hold 1,660 ms (whole 1,652 ms) -> hold 20 ms (whole 1,689 ms)
//      close hold 1,066 ms (whole 1,066 ms) -> hold 20 ms (whole 1,454 ms)
//   2  open  hold 1,003 ms (whole   997 ms) -> hold 24 ms (whole 1,151 ms)
//      close hold 1,148 ms (whole 1,148 ms) -> hold 11 ms (whole   987 ms)
// (before at load 3.1-5.8 of 8 cores, after at load 14 by other builds on the machine, hence the
// longer wholes)
#include "shell/u_FPSDict.h"
#include "shell/u_TmaxDict.h"
#include "shell/ui/dict/u_DictViewer.h"

#include "BenchMemory.h"
#include "BenchPrompts.h"
#include "base/u_Errors.h"
#include "base/u_IniFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <memory>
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

// The longest the window's thread goes without taking its events: a timer that ticks every 5 ms
// notes the widest gap between two ticks.
class TWindowHold {
public:
    TWindowHold()
    {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            FMax = std::max(FMax, double(FClock.nsecsElapsed()) / 1e6);
            FClock.restart();
        });
    }
    void Start()
    {
        FMax = 0;
        FClock.start();
        FTimer.start();
    }
    // The widest gap, once the events of AMs more milliseconds have been taken.
    double Stop(int AMs = 50)
    {
        QEventLoop loop;
        QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
        loop.exec();
        FTimer.stop();
        return FMax;
    }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    double FMax = 0;
};

// The viewer opened and closed over a dictionary at its bound (arg 0: 799,999 outdoor
// temperatures; 1: the same sorted by region, as the viewer remembers a sort; 2: 666,666
// fire-protection systems), one entry changed, so that the close saves: "open_hold_ms" and
// "close_hold_ms" are the longest the window's thread took no event from the command to the
// viewer shown, and from «Закрыть» to the viewer gone; "open_ms" and "close_ms" the whole of each.
// Goal: no hold over 1 s without the program's wait box. Run one at a time.
void BM_DictViewerAtBound(benchmark::State &state)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    const bool fps = state.range(0) == 2;
    const qint64 count = fps ? 666'666 : 799'999;
    QTemporaryDir dir;
    const QString user = dir.path() + (fps ? QStringLiteral("/FPS/") : QStringLiteral("/Tmax/"));
    TTmaxItemList tmax;
    TFPSItemList fpsList;
    std::unique_ptr<TDictSerializerBase> ser;
    TDictItemListBase *list = nullptr;
    if (fps) {
        ser = std::make_unique<TXmlFPSSerializer>(fpsList, QString(), user);
        list = &fpsList;
    } else {
        ser = std::make_unique<TXmlTmaxSerializer>(tmax, QString(), user);
        list = &tmax;
    }
    ser->Load();
    list->Reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        if (fps) {
            auto f = std::make_unique<TFPSItem>();
            f->SetName(QStringLiteral("Система %1").arg(i));
            f->SetTf(1000 + double(i % 5000));
            list->AddItem(std::move(f));
        } else {
            auto t = std::make_unique<TTmaxItem>();
            t->SetName(QStringLiteral("Регион %1").arg(count - i));
            t->SetPlace(QStringLiteral("Пункт %1").arg(i));
            t->SetTmax(double(i % 90));
            list->AddItem(std::move(t));
        }
    }
    ser->Save();
    if (state.range(0) == 1) {
        TIniFile ini(ser->IniFileName());
        ini.WriteInteger(QStringLiteral("VIEWER"), QStringLiteral("SORTCOL"), 1);
    }
    list->Clear();
    TBenchPrompts prompts;
    TWindowHold hold;
    QElapsedTimer clock;
    double openHold = 0, closeHold = 0, openMs = 0, closeMs = 0;
    prompts.Run = [&](QDialog &AViewer) {
        AViewer.show();
        openMs = double(clock.nsecsElapsed()) / 1e6;
        openHold = hold.Stop();
        if (list->ItemCount() != count)
            state.SkipWithError("wrong item count");
        list->SetChanged(true);
        AViewer.hide();
        hold.Start();
        clock.restart();
        return int(QDialog::Rejected);
    };
    for (auto _ : state) {
        TDictViewer viewer(nullptr, list, QStringLiteral("Справочник"), ser.get());
        hold.Start();
        clock.start();
        viewer.Execute(false, true);
        closeMs = double(clock.nsecsElapsed()) / 1e6;
        closeHold = hold.Stop();
    }
    state.counters["open_hold_ms"] = openHold;
    state.counters["open_ms"] = openMs;
    state.counters["close_hold_ms"] = closeHold;
    state.counters["close_ms"] = closeMs;
}
BENCHMARK(BM_DictViewerAtBound)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
