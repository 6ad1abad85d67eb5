// Writing and reading the project description "fireModel.xml" of a large project: 20 floors,
// 5,000 rooms, 8,000 doors and a 10,000-segment network in the base model and in each of its
// 10 scenarios (the scenarios are full copies, as the program makes them).
#include "BenchBigProject.h"
#include "BenchMemory.h"
#include "base/u_Floors.h"
#include "base/u_HeapReserve.h"
#include "base/xml/u_XmlDocument.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModelXml.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_OvindraXml.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

TBigProject &BigProject()
{
    static TBigProject project;
    return project;
}

void BM_ProjectXmlWrite(benchmark::State &state)
{
    TBigProject &big = BigProject();
    for (auto _ : state)
        SaveFMScenarioXml(big.Project.get(), big.FileName);
    state.counters["MB"] = double(QFileInfo(big.FileName).size()) / 1e6;
}
BENCHMARK(BM_ProjectXmlWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProjectXmlRead(benchmark::State &state)
{
    TBigProject &big = BigProject();
    SaveFMScenarioXml(big.Project.get(), big.FileName);
    TFMScenario target(nullptr, big.Dir.path());
    double first = -1;
    long firstFaults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        target.Clear(false);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const long faults = MinorFaults();
        LoadFMScenarioXml(&target, big.FileName);
        if (first < 0) {
            first = double(timer.nsecsElapsed()) / 1e6;
            firstFaults = MinorFaults() - faults;
        }
    }
    // The first read also pays for touching fresh memory, as opening a project does: a page fault
    // per fresh page, 4 KiB or, where the heap is advised for huge pages, 2 MiB.
    state.counters["first_ms"] = first;
    state.counters["first_faults"] = double(firstFaults);
    if (target.Count() != Scenarios + 1 || target.GetModel(Scenarios)->Ovindra()->Rooms.Count() != Rooms)
        state.SkipWithError("project read back incompletely");
}
BENCHMARK(BM_ProjectXmlRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// Finding the variants in the text: the pass over the mapped file that precedes their parsing.
// Measuring each variant against the limits, bounding the list of children as it grows and handing
// back the pages behind it, the split takes 1.13× and 1.19× the CPU time of the bare split of
// b1a72aa, which measured nothing (medians of two sets of 16 paired runs of Release builds on a
// shared machine, the second under heavier load; 40 against 35 ms). The pass is bound by reading the
// file's pages.
void BM_ProjectXmlSplit(benchmark::State &state)
{
    TBigProject &big = BigProject();
    SaveFMScenarioXml(big.Project.get(), big.FileName);
    size_t children = 0;
    for (auto _ : state) {
        TXmlFileChildren file(big.FileName);
        if (!file.Split()) {
            state.SkipWithError("the project file could not be split");
            break;
        }
        children = file.Children().size();
    }
    state.counters["children"] = double(children);
    state.SetBytesProcessed(state.iterations() * QFileInfo(big.FileName).size());
}
BENCHMARK(BM_ProjectXmlSplit)->Unit(benchmark::kMillisecond);

// Measuring the whole text in memory against the limits of a description (its values together,
// each value, the depth), as the reader of a file it cannot split does before it parses.
void BM_ProjectXmlMeasure(benchmark::State &state)
{
    TBigProject &big = BigProject();
    SaveFMScenarioXml(big.Project.get(), big.FileName);
    QFile file(big.FileName);
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    TXmlLimits limits = FireModelDescriptionLimits();
    limits.MaxTreeBytes = 0; // the whole tree of this one would be refused: it is read a variant at a time
    for (auto _ : state) {
        if (!XmlOverLimits(text.constData(), size_t(text.size()), limits).isEmpty()) {
            state.SkipWithError("the project text is over the limits");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ProjectXmlMeasure)->Unit(benchmark::kMillisecond);

void BM_XqHash(benchmark::State &state)
{
    TBigProject &big = BigProject();
    TGraphicXQ *plan = big.Project->FetchBaseModel()->Ovindra();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetXqHash(plan));
}
BENCHMARK(BM_XqHash)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

void BM_ProjectXmlBuildDocument(benchmark::State &state)
{
    TBigProject &big = BigProject();
    for (auto _ : state) {
        pugi::xml_document doc;
        WriteFMScenarioDocument(big.Project.get(), doc);
    }
}
BENCHMARK(BM_ProjectXmlBuildDocument)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ProjectXmlSerialize(benchmark::State &state)
{
    TBigProject &big = BigProject();
    pugi::xml_document doc;
    WriteFMScenarioDocument(big.Project.get(), doc);
    for (auto _ : state)
        benchmark::DoNotOptimize(XmlDocumentBytes(doc, true).size());
}
BENCHMARK(BM_ProjectXmlSerialize)->Unit(benchmark::kMillisecond)->Iterations(2);

// The streamed text without the file: what the writer itself costs.
void BM_ProjectXmlStreamText(benchmark::State &state)
{
    TBigProject &big = BigProject();
    for (auto _ : state)
        benchmark::DoNotOptimize(FMScenarioXmlBytes(big.Project.get()).size());
}
BENCHMARK(BM_ProjectXmlStreamText)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// ---- The cold read: the first read of the project in a fresh process ------------------------------

namespace {

void PrintMemory(const char *AWhen)
{
    std::printf("%-14s rss_mb %.1f  anon_huge_mb %.1f", AWhen, ProcMegabytes("/proc/self/status", "VmRSS"),
                ProcMegabytes("/proc/self/smaps_rollup", "AnonHugePages"));
#if defined(__GLIBC__)
    // What the C library's allocator counts as in use (zero where another allocator serves malloc).
    const struct mallinfo2 info = mallinfo2();
    std::printf("  glibc_in_use_mb %.1f", double(info.uordblks + info.hblkhd) / MiB);
#endif
    std::printf("\n");
}

} // namespace

bool BenchWriteBigProject(const QString &ADir)
{
    QDir().mkpath(ADir);
    TBigProject big(ADir);
    SaveFMScenarioXml(big.Project.get(), big.FileName);
    std::printf("%s: %.1f MB\n", qPrintable(big.FileName), double(QFileInfo(big.FileName).size()) / 1e6);
    return QFileInfo::exists(big.FileName);
}

bool BenchWriteBigPackage(const QString &ADir)
{
    QDir().mkpath(ADir);
    TBigProject big;
    const QString file = QDir(ADir).filePath(QStringLiteral("big.fmt"));
    big.Project->SaveToFile(file);
    std::printf("%s: %.1f MB\n", qPrintable(file), double(QFileInfo(file).size()) / 1e6);
    return QFileInfo::exists(file);
}

namespace {

// Reads AFileName, as opening the project does, and returns the fingerprint of what was read (the
// same for every allocator and every run); prints the CPU (user, system) and wall time of the read.
QByteArray ColdReadOnce(const QString &AFileName, const char *ALabel, int &AModels, int &ARooms,
                        qsizetype &AMessages)
{
    QCryptographicHash fingerprint(QCryptographicHash::Sha1);
    TFMScenario project(nullptr, QFileInfo(AFileName).absolutePath());
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer timer;
    timer.start();
    QStringList readMessages;
    LoadFMScenarioXml(&project, AFileName, &readMessages);
    const double wall = double(timer.nsecsElapsed()) / 1e6;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const auto ms = [](const timeval &A, const timeval &B) {
        return double(B.tv_sec - A.tv_sec) * 1e3 + double(B.tv_usec - A.tv_usec) * 1e-3;
    };
    const double user = ms(before.ru_utime, after.ru_utime);
    const double sys = ms(before.ru_stime, after.ru_stime);
    std::printf("%-14s cpu_ms %.1f  user_ms %.1f  sys_ms %.1f  wall_ms %.1f  minor_faults %ld\n", ALabel,
                user + sys, user, sys, wall, after.ru_minflt - before.ru_minflt);
    PrintMemory(ALabel == std::string("read") ? "after_read" : "after_reread");
    AModels = project.Count();
    AMessages = readMessages.size();
    ARooms = 0;
    for (int i = 0; i < AModels; ++i) {
        TGraphicXQ *plan = project.GetModel(i)->Ovindra();
        ARooms += plan->Rooms.Count();
        fingerprint.addData(GetXqHash(plan).toUtf8());
    }
    return fingerprint.result().toHex().left(16);
}

void ReleaseAfterClose()
{
    QElapsedTimer timer;
    timer.start();
    ReleaseFreeHeap();
    std::printf("release        wall_ms %.1f\n", double(timer.nsecsElapsed()) / 1e6);
    PrintMemory("after_release");
}

} // namespace

// Reads AFileName once, as opening the project does, and prints the CPU and wall time of the
// read, the process's memory before, after the read, after the project is closed and after the
// free memory is handed back as the program does on closing; then reads it again in the same
// process (opening another project) and prints the same. A fingerprint of what was read is the
// same for every allocator and every run.
int BenchColdRead(const QString &AFileName)
{
    PrintMemory("start");
    int models = 0;
    int rooms = 0;
    qsizetype messages = 0;
    const QByteArray fingerprint = ColdReadOnce(AFileName, "read", models, rooms, messages);
    PrintMemory("after_close");
    ReleaseAfterClose();
    // A second later, after the allocator has been used again, as a running program uses it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (int i = 0; i < 1000; ++i) {
        char *volatile block = new char[size_t(64 + i)];
        delete[] block;
    }
    PrintMemory("after_idle");
    int models2 = 0;
    int rooms2 = 0;
    qsizetype messages2 = 0;
    const QByteArray again = ColdReadOnce(AFileName, "reread", models2, rooms2, messages2);
    ReleaseAfterClose();
    std::printf("models %d  rooms %d  messages %lld  fingerprint %s\n", models, rooms,
                static_cast<long long>(messages), fingerprint.constData());
    return models == Scenarios + 1 && rooms == (Scenarios + 1) * Rooms && again == fingerprint ? 0 : 1;
}
