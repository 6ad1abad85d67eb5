// Saving the large project of BenchBigProject.h (20 floors, 5,000 rooms, 8,000 doors, 10,000
// segments in each of 11 variants: a 91 MB description; a 4.53 MB package, 5.9 MB before), saved
// once and opened again as the user has it, the way the window saves it: the save command takes
// the project on the GUI thread, the package is written on the save's worker while the window's
// event loop runs, and a timer ticking every 10 ms on the GUI thread finds the longest moment the
// window did not answer. gui_ms: how long the command held the window; stall_ms: the longest the
// window did not answer (the worst of 5 saves); total_ms: the command to the package in place.
//
// Figures (Release, 8-core machine shared with other jobs; medians of 3 runs of 5 saves each, the
// runs of before and after taken in turn, load 5-12):
//   before (main 0ef67c1, the whole save on the GUI thread; the same measures through its commands):
//     BM_ProjectSaveOnOneThread   3,330 ms (2,970-3,710)
//     BM_ProjectSaveAsTheWindow   gui_ms 3,560 (2,990-3,660) = total_ms; stall_ms 3,890 (3,040-4,090)
//     BM_ProjectAutoSave          gui_ms 3,660 (3,020-3,920) = total_ms; stall_ms 3,850 (3,100-4,250)
//     (main 06ea03e, under a load of 20-40: 5,160 ms on one thread, the description written to
//     the save folder 0.6-1.1 s, packed at deflate's smallest setting 4.2-4.3 s)
//   after:
//     BM_ProjectSaveOnOneThread     490 ms (460-630; the same work on one thread)
//     BM_ProjectSaveAsTheWindow   gui_ms 266 (260-280: the project taken, the description's text
//                                 made in memory), stall_ms 375 (340-400), total_ms 600 (580-605)
//     BM_ProjectAutoSave          gui_ms 221 (206-238), stall_ms 328 (219-330), total_ms 560 (530-580)
//   packing the 91 MB description, by deflate level (BM_ProjectPackLevel):
//     1: 0.28 s, 7.2 MB   3: 0.27 s, 5.9 MB   6: 0.67 s, 5.0 MB   9: 2.8 s, 4.6 MB
//
// The description deflated by libdeflate at level 6 on the worker, the unchanged parts of the
// package taken over as stored, the changed files by a second name (main a4b534c before; Release,
// medians of 9 runs of 5 saves taken in turn with before, load 17-29):
//   BM_ProjectSaveOnOneThread   before 785 ms (544-1093), 5.89 MB; after 610 ms (541-918), 4.53 MB
//   BM_ProjectSaveAsTheWindow   before gui_ms 279, stall_ms 400, total_ms 692 (596-740);
//                               after gui_ms 223, stall_ms 256, total_ms 697 (560-832)
//   BM_ProjectSaveWithLargeFiles (100 MB of stored runs, 100 MB of attachments, a small plan):
//     /0 as opened:   before gui_ms 240-440, total 5.3-5.7 s; after gui_ms 1-2, total 0.45-0.49 s
//     /1 all replaced: before gui_ms 218-367, total 5.4-6.6 s; after gui_ms 2, total 5.1 s
//   BM_ProjectPackLevel is libdeflate's for the description now: 1: 0.21 s, 5.9 MB; 6: 0.56 s
//   (0.26 s of processor time when idle), 4.53 MB; 9: 4.4 s, 4.1 MB.
#include "BenchBigProject.h"
#include "base/FileUtils.h"
#include "base/u_BackgroundRun.h"
#include "base/u_GlobalState.h"
#include "common/AppFolders.h"
#include "project/u_AttachList.h"
#include "project/u_FireModelXml.h"
#include "shell/u_ProjectCommands.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

// The large project written once and opened again, as the user has it when saving.
struct TSaveBench {
    QTemporaryDir Home;
    QTemporaryDir Dir;
    std::unique_ptr<TFMScenario> Project;
    QString FileName;
    TSaveBench()
    {
        RedirectAppFolders(Home.path());
        FileName = QDir(Dir.path()).filePath(QStringLiteral("big.fmt"));
        {
            TBigProject big;
            big.Project->SaveToFile(FileName);
        }
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->LoadFromFile(FileName);
    }
    ~TSaveBench() { RedirectAppFolders(QString()); }
};

TSaveBench &SaveBench()
{
    static TSaveBench bench;
    return bench;
}

// The whole save on the calling thread, as the window did it before.
void BM_ProjectSaveOnOneThread(benchmark::State &state)
{
    TSaveBench &bench = SaveBench();
    for (auto _ : state) {
        bench.Project->SetNeedSave(true);
        bench.Project->SaveToFile(bench.FileName);
    }
    state.counters["MB"] = double(QFileInfo(bench.FileName).size()) / 1e6;
}
BENCHMARK(BM_ProjectSaveOnOneThread)->Unit(benchmark::kMillisecond)->Iterations(5);

class TBenchShellDialogs : public IShellDialogs {
public:
    bool NewScenario(TFMScenario &, int &, int &, QString &) override { return false; }
    int GridMessageDlg(const QString &, const QStringList &) override { return -1; }
    bool ModalActive() override { return false; }
};

// A save started by AStart (true once started) as the window runs it: gui_ms is how long the start
// held the GUI thread, total_ms the time until the package was in place, stall_ms the longest gap
// between the ticks of a 10 ms timer on the GUI thread from the start on.
void MeasureWindowSave(benchmark::State &state, TProjectCommands &commands,
                       const std::function<bool()> &AStart)
{
    TSaveBench &bench = SaveBench();
    double gui = 0, total = 0, stall = 0;
    for (auto _ : state) {
        bench.Project->SetNeedSave(true);
        QElapsedTimer clock;
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
        clock.start();
        sinceTick.start();
        tick.start();
        if (!AStart() || !commands.Saving()) {
            state.SkipWithError("the save did not start");
            break;
        }
        const qint64 held = clock.elapsed();
        longest = std::max(longest, held);
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!commands.Saving())
                loop.quit();
        });
        poll.start();
        loop.exec();
        longest = std::max(longest, sinceTick.elapsed());
        const qint64 whole = clock.elapsed();
        if (!commands.WaitForSave() || bench.Project->NeedSave()) {
            state.SkipWithError("the save failed");
            break;
        }
        gui += double(held);
        total += double(whole);
        stall = std::max(stall, double(longest));
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["gui_ms"] = gui / n;
    state.counters["total_ms"] = total / n;
    state.counters["stall_ms"] = stall;
    state.counters["MB"] = double(QFileInfo(bench.FileName).size()) / 1e6;
}

// "Сохранить" through the project commands.
void BM_ProjectSaveAsTheWindow(benchmark::State &state)
{
    TSaveBench &bench = SaveBench();
    TBenchShellDialogs dialogs;
    TProjectCommands commands(bench.Project.get(), &dialogs);
    bench.Project->StoreSavedFileName(bench.FileName);
    MeasureWindowSave(state, commands, [&] { return commands.SaveProject(); });
}
BENCHMARK(BM_ProjectSaveAsTheWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

// The automatic save as its timer runs it when it is due (forced here, as before a calculation).
void BM_ProjectAutoSave(benchmark::State &state)
{
    TSaveBench &bench = SaveBench();
    TBenchShellDialogs dialogs;
    TProjectCommands commands(bench.Project.get(), &dialogs);
    bench.Project->StoreSavedFileName(bench.FileName);
    const TAutoSaveParams old = GlobalState().AutoSave();
    TAutoSaveParams params;
    params.Enabled = true;
    params.BeforeCalc = true;
    params.Blinking = false;
    GlobalState().SetAutoSave(params);
    MeasureWindowSave(state, commands, [&] { return commands.AutoSaveExecute(true); });
    GlobalState().SetAutoSave(old);
}
BENCHMARK(BM_ProjectAutoSave)->Unit(benchmark::kMillisecond)->Iterations(5);

// A project with four stored runs (25 MB each) and four attachments (25 MB each), saved
// once and opened again. The runs are shown (unpacked) before the first save; with state.range(0)
// = 1 every run and attachment is replaced by a new file before each save (as a new run and an
// edited attachment are), else they stay as opened.
struct TLargeFilesBench {
    QTemporaryDir Home;
    QTemporaryDir Dir;
    std::unique_ptr<TFMScenario> Project;
    QString FileName;
    QStringList Runs;
    QStringList Attachments;
    TLargeFilesBench()
    {
        RedirectAppFolders(Home.path());
        FileName = QDir(Dir.path()).filePath(QStringLiteral("files.fmt"));
        {
            // A small plan: what the window spends is what the files cost it.
            TFMScenario small(nullptr, Dir.path());
            small.New();
            for (int i = 1; i <= 4; ++i) {
                TFireModel *scenario = small.AddNewModel(0, false, -1, -1);
                scenario->SetID(small.ModelList()->AddID(0));
                const QString source = QDir(Dir.path()).filePath(QStringLiteral("attached%1.bin").arg(i));
                WriteBytes(source, i);
                small.AttachList()->AddFromFile(source);
                WriteBytes(small.GetXqResultFileName(scenario), i + 10);
            }
            small.SaveToFile(FileName);
        }
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->LoadFromFile(FileName);
        for (int i = 1; i <= 4; ++i) {
            Runs << Project->GetXqResultFileName(Project->GetModel(i));
            Project->FetchResultFile(Runs.last());
            Attachments << Project->AttachList()->GetFileName(Project->AttachList()->Item(i - 1));
        }
    }
    ~TLargeFilesBench() { RedirectAppFolders(QString()); }
    // 25 MB that deflate packs to about half.
    static void WriteBytes(const QString &AFileName, int ASeed)
    {
        QByteArray bytes(25 << 20, Qt::Uninitialized);
        quint32 x = quint32(ASeed);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            x = x * 1103515245u + 12345u;
            bytes[i] = char((x >> 16) & 0x0F);
        }
        QDir().mkpath(QFileInfo(AFileName).path());
        QFile file(AFileName + QStringLiteral(".new"));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        QFile::remove(AFileName);
        QFile::rename(file.fileName(), AFileName);
    }
};

TLargeFilesBench &LargeFilesBench()
{
    static TLargeFilesBench bench;
    return bench;
}

// "Сохранить" of the project with 100 MB of stored runs and 100 MB of attachments: gui_ms is what
// the window is held.
void BM_ProjectSaveWithLargeFiles(benchmark::State &state)
{
    TLargeFilesBench &bench = LargeFilesBench();
    TBenchShellDialogs dialogs;
    TProjectCommands commands(bench.Project.get(), &dialogs);
    bench.Project->StoreSavedFileName(bench.FileName);
    int round = 0;
    double gui = 0, total = 0;
    for (auto _ : state) {
        if (state.range(0) == 1) {
            state.PauseTiming();
            ++round;
            for (int i = 0; i < 4; ++i) {
                TLargeFilesBench::WriteBytes(bench.Runs[i], round * 100 + i);
                TLargeFilesBench::WriteBytes(bench.Attachments[i], round * 100 + i + 50);
            }
            state.ResumeTiming();
        }
        bench.Project->SetNeedSave(true);
        QElapsedTimer clock;
        clock.start();
        if (!commands.SaveProject() || !commands.Saving()) {
            state.SkipWithError("the save did not start");
            break;
        }
        gui += double(clock.elapsed());
        if (!commands.WaitForSave()) {
            state.SkipWithError("the save failed");
            break;
        }
        total += double(clock.elapsed());
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["gui_ms"] = gui / n;
    state.counters["total_ms"] = total / n;
    state.counters["MB"] = double(QFileInfo(bench.FileName).size()) / 1e6;
}
BENCHMARK(BM_ProjectSaveWithLargeFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The GUI thread's part alone: the description's text made in memory, its objects recorded.
void BM_ProjectDescriptionText(benchmark::State &state)
{
    TSaveBench &bench = SaveBench();
    const std::string first = FMScenarioXmlText(bench.Project.get());
    size_t size = first.size();
    for (auto _ : state) {
        TXmlObjectTally objects;
        size = FMScenarioXmlText(bench.Project.get(), {}, size + size / 8, &objects).size();
    }
    state.counters["MB"] = double(size) / 1e6;
}
BENCHMARK(BM_ProjectDescriptionText)->Unit(benchmark::kMillisecond)->Iterations(5);

// The saving thread's check of the description before it is written: its text measured, and its
// objects charged with the text's trees as the open charges them.
void BM_ProjectDescriptionCheck(benchmark::State &state)
{
    TSaveBench &bench = SaveBench();
    TXmlObjectTally objects;
    const std::string text = FMScenarioXmlText(bench.Project.get(), {}, 0, &objects);
    for (auto _ : state)
        if (!FMScenarioXmlRefusal(text, objects).isEmpty())
            state.SkipWithError("the description is refused");
    state.counters["MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_ProjectDescriptionCheck)->Unit(benchmark::kMillisecond)->Iterations(5);

// The worker's part: the description packed at the deflate level given.
void BM_ProjectPackLevel(benchmark::State &state)
{
    TSaveBench &bench = SaveBench();
    const std::string text = FMScenarioXmlText(bench.Project.get());
    QTemporaryDir empty;
    const QString archive = QDir(empty.path()).filePath(QStringLiteral("pack/level.fmt"));
    QDir().mkpath(QFileInfo(archive).path());
    TZipDirectoryOptions options;
    options.Level = int(state.range(0));
    options.Entries.emplace_back(QStringLiteral("fireModel.xml"), text);
    const QString folder = QDir(empty.path()).filePath(QStringLiteral("folder"));
    QDir().mkpath(folder);
    for (auto _ : state)
        if (!TryZipDirectory(folder, archive, options).isEmpty()) {
            state.SkipWithError("not packed");
            break;
        }
    state.counters["MB"] = double(QFileInfo(archive).size()) / 1e6;
}
BENCHMARK(BM_ProjectPackLevel)->Arg(1)->Arg(3)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
