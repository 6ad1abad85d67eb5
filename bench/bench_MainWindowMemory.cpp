// The resident memory of the started main window: idle with the empty project it starts with,
// with the large project of the project benchmarks open (5,000 rooms, 11 variants), and idle again
// after that project has been closed. The window is built, wired and shown as main() does it; the
// project is opened and closed through the window's own project commands.
// Counters in MiB: idle_mb, open_mb, closed_mb (from /proc/self/smaps_rollup, Rss), and the heap's
// share of idle and closed.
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

#include <cstdio>

namespace {

// The "Rss:" line of the process's memory summary, in MB; -1 when it cannot be read.
double ResidentMegabytes()
{
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("Rss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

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
    for (auto _ : state) {
        TStartup startup;
        startup.Actions->StartUpdateCycle(500);
        startup.MainWindow->resize(1024, 768);
        startup.MainWindow->show();
        Settle(3000);
        idle = ResidentMegabytes();
        idleHeap = HeapResidentMegabytes();
        TProjectCommands *commands = startup.Actions->ProjectCommands();
        if (!commands->OpenProject(package)) {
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
        startup.MainWindow->hide();
    }
    state.counters["idle_mb"] = idle;
    state.counters["open_mb"] = open;
    state.counters["closed_mb"] = closed;
    state.counters["idle_heap_mb"] = idleHeap;
    state.counters["closed_heap_mb"] = closedHeap;
    std::printf(
        "main window resident: idle %.1f MB, project open %.1f MB, closed %.1f MB (heap %.1f / %.1f MB)\n",
        idle, open, closed, idleHeap, closedHeap);
}

} // namespace

BENCHMARK(BM_MainWindowResident)->Unit(benchmark::kSecond)->Iterations(1);
