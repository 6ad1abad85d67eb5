// The resident memory of the started main window: idle with the empty project it starts with,
// with the large project of the project benchmarks open (5,000 rooms, 11 variants), and idle again
// after that project has been closed. The window is built, wired and shown as main() does it; the
// project is opened and closed through the window's own project commands.
// Counters in MiB: idle_mb, open_mb, closed_mb (from /proc/self/smaps_rollup, Rss), the heap's share
// of idle and closed, the largest figure while the idle program is followed for minutes after the
// close (closed_max_mb) and after a second open and close (reclosed_max_mb); in seconds the first and
// the second open of the project by the same process.
// BenchOpenFile (qv_bench --open FILE) opens one file the way the open command does, a picture the
// way the floor-picture command does, and prints the time, the program's answer, the process's
// peak memory and what it wrote (to the temporary folder, removed again or not), for measuring
// what a file costs (with /usr/bin/time -v as well).
#include "BenchMemory.h"
#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "common/AppFolders.h"
#include "common/ProcessWrites.h"
#include "plan/u_BackImageList.h"
#include "project/u_FireModel_Scenario.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/u_Actions.h"
#include "shell/ui/u_Main_Union.h"
#include "shell/ui/u_Startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>

namespace {

// The resident part of the C library's heap ([heap]) in MB, for telling the allocator's free pages
// from memory in use.
double HeapResidentMegabytes()
{
    QFile file(QStringLiteral("/proc/self/smaps"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool inHeap = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty() && !line.endsWith(" kB") && line.contains('-'))
            inHeap = line.endsWith("[heap]");
        else if (inHeap && line.startsWith("Rss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Events for AMilliseconds: the window lays itself out, paints and runs its timers.
void Settle(int AMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < AMilliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The large project as a project package, written by a child process so that building it costs
// this process no memory.
QString WriteBigPackage(const QString &ADir)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-package"), ADir});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return QString();
    const QString file = QDir(ADir).filePath(QStringLiteral("big.fmt"));
    return QFileInfo::exists(file) ? file : QString();
}

// Seconds the memory is followed after each close (QV_BENCH_WATCH_SECONDS, 180 by default): the
// system may hand memory back to the program's heap long after the close, so a few seconds do
// not show what an idle program holds.
int WatchSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("QV_BENCH_WATCH_SECONDS");
    return seconds > 0 ? seconds : 180;
}

// The largest resident figure over the watch, printed every ten seconds; ALast gets the last one.
double WatchResident(const char *AWhat, double &ALast)
{
    double largest = 0;
    for (int second = 1; second <= WatchSeconds(); ++second) {
        Settle(1000);
        ALast = ResidentMegabytes();
        largest = std::max(largest, ALast);
        if (second % 10 == 0)
            std::printf("%s +%d s: %.1f MB\n", AWhat, second, ALast);
    }
    return largest;
}

long ProcessMinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Opens the package through the window's command; the seconds it took, or -1, and the page faults
// it cost (where a fault is dear, most of the time of a read).
double TimedOpen(TProjectCommands *ACommands, const QString &APackage, long &AFaults)
{
    QElapsedTimer timer;
    timer.start();
    const long faults = ProcessMinorFaults();
    if (!ACommands->OpenProject(APackage))
        return -1;
    AFaults = ProcessMinorFaults() - faults;
    return double(timer.elapsed()) / 1000;
}

void BM_MainWindowResident(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString package = WriteBigPackage(dir.path());
    if (package.isEmpty()) {
        state.SkipWithError("the project package was not written");
        return;
    }
    InitApplication(*qApp);
    double idle = 0, open = 0, closed = 0, idleHeap = 0, closedHeap = 0;
    double closedMax = 0, closedEnd = 0, firstOpen = 0, secondOpen = 0, reclosedMax = 0, reclosedEnd = 0;
    long firstFaults = 0, secondFaults = 0;
    for (auto _ : state) {
        TStartup startup;
        startup.Actions->StartUpdateCycle(500);
        startup.MainWindow->resize(1024, 768);
        startup.MainWindow->show();
        Settle(3000);
        idle = ResidentMegabytes();
        idleHeap = HeapResidentMegabytes();
        TProjectCommands *commands = startup.Actions->ProjectCommands();
        firstOpen = TimedOpen(commands, package, firstFaults);
        if (firstOpen < 0) {
            state.SkipWithError("the project did not open");
            return;
        }
        Settle(3000);
        open = ResidentMegabytes();
        // A project just opened is unchanged: the new one replaces it without a question.
        if (!commands->FileNew()) {
            state.SkipWithError("the project did not close");
            return;
        }
        Settle(3000);
        closed = ResidentMegabytes();
        closedHeap = HeapResidentMegabytes();
        closedMax = std::max(closed, WatchResident("closed", closedEnd));
        // The same project read again by the same process, then closed again.
        secondOpen = TimedOpen(commands, package, secondFaults);
        if (secondOpen < 0 || !commands->FileNew()) {
            state.SkipWithError("the project did not open or close a second time");
            return;
        }
        reclosedMax = WatchResident("closed again", reclosedEnd);
        startup.MainWindow->hide();
    }
    state.counters["idle_mb"] = idle;
    state.counters["open_mb"] = open;
    state.counters["closed_mb"] = closed;
    state.counters["closed_max_mb"] = closedMax;
    state.counters["reclosed_max_mb"] = reclosedMax;
    state.counters["idle_heap_mb"] = idleHeap;
    state.counters["closed_heap_mb"] = closedHeap;
    state.counters["first_open_s"] = firstOpen;
    state.counters["second_open_s"] = secondOpen;
    state.counters["first_open_faults"] = double(firstFaults);
    state.counters["second_open_faults"] = double(secondFaults);
    std::printf("main window resident: idle %.1f MB, project open %.1f MB, closed %.1f MB (heap %.1f / %.1f "
                "MB)\n",
                idle, open, closed, idleHeap, closedHeap);
    std::printf("after the close, over %d s: at most %.1f MB, at the end %.1f MB; after a second open and "
                "close: at most %.1f MB, at the end %.1f MB\n",
                WatchSeconds(), closedMax, closedEnd, reclosedMax, reclosedEnd);
    std::printf("open: first %.2f s, %ld page faults; second %.2f s (%.2f times), %ld page faults\n",
                firstOpen, firstFaults, secondOpen, secondOpen / firstOpen, secondFaults);
}

// Prompts that print what the program says instead of showing it.
class TPrintedPrompts : public IUserPrompts {
public:
    TPrintedPrompts() : FBefore(CurrentUserPrompts()) { SetUserPrompts(this); }
    ~TPrintedPrompts() override { SetUserPrompts(FBefore); }
    TPrintedPrompts(const TPrintedPrompts &) = delete;
    TPrintedPrompts &operator=(const TPrintedPrompts &) = delete;

    void Message(QWidget *, TPromptIcon, const QString &ACaption, const QString &AText) override
    {
        std::printf("message: %s: %s\n", qPrintable(ACaption), qPrintable(AText));
    }
    TPromptButton Question(QWidget *, TPromptIcon, const QString &, const QString &AText,
                           TPromptButtons AButtons, TPromptButton) override
    {
        std::printf("question: %s\n", qPrintable(AText));
        return EscapeButton(AButtons);
    }
    int RunModal(QDialog &) override { return 0; }
    QStringList ChooseFiles(QWidget *, const TFileChoice &) override { return {}; }

private:
    IUserPrompts *FBefore;
};

} // namespace

int BenchOpenFile(const QString &AFileName)
{
    QTemporaryDir dir;
    RedirectAppFolders(dir.path());
    TPrintedPrompts prompts;
    const qint64 written = ProcessBytesWritten();
    QElapsedTimer timer;
    timer.start();
    int result = 0;
    const QString suffix = QFileInfo(AFileName).suffix().toLower();
    if (suffix == QLatin1String("bimg") || suffix == QLatin1String("png") || suffix == QLatin1String("bmp") ||
        suffix == QLatin1String("jpg") || suffix.startsWith(QLatin1String("im"))) {
        QImage image;
        QString reason;
        if (LoadBackImage(AFileName, image, &reason)) {
            std::printf("picture %d x %d\n", image.width(), image.height());
        } else {
            std::printf("refused: %s\n", qPrintable(reason));
            result = 1;
        }
    } else {
        TFMScenario project(nullptr, dir.path());
        try {
            project.LoadFromFile(AFileName);
            std::printf("opened: %d models\n", project.Count());
        } catch (const EQvError &e) {
            std::printf("refused: %s\n", qPrintable(e.message()));
            result = 1;
        }
    }
    std::printf("time %.2f s, peak %.0f MB, written %.1f MB\n", double(timer.elapsed()) / 1000,
                ProcMegabytes("/proc/self/status", "VmHWM"), double(ProcessBytesWritten() - written) / MiB);
    return result;
}

BENCHMARK(BM_MainWindowResident)->Unit(benchmark::kSecond)->Iterations(1);
