// Main of the benchmark program: a widget application on the offscreen platform (painter
// benchmarks need fonts), then Google Benchmark. The heap is set up as the program sets it up.
//   qv_bench --write-project DIR   writes the large project of the project benchmarks into DIR
//   qv_bench --write-package DIR   writes it as the project package DIR/big.fmt
//   qv_bench --cold-read FILE      reads it once in this fresh process and prints time and memory
//   qv_bench --open FILE           opens any file as the open command does; prints time and answer
//   qv_bench --write-zone-building DIR FLOORS
//                                  writes the building of the zone-run benchmarks, FLOORS floors of
//                                  500 rooms with ten scenarios of 300 s at 0.0001 s, as DIR/building.fmt
// QV_BENCH_ARENAS=N in the environment lets threads started afterwards take up to N malloc arenas
// of their own instead of the program's one, to measure what the one arena costs them.
#include "base/u_HeapReserve.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool BenchWriteBigProject(const QString &ADir);
bool BenchWriteBigPackage(const QString &ADir);
int BenchColdRead(const QString &AFileName);
int BenchOpenFile(const QString &AFileName);
bool BenchWriteZoneBuilding(const QString &ADir, int AFloors);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ReserveProcessHeap();
#if defined(__GLIBC__)
    if (const int arenas = qEnvironmentVariableIntValue("QV_BENCH_ARENAS"); arenas > 0)
        mallopt(M_ARENA_MAX, arenas);
#endif
    QApplication app(argc, argv); // widget benchmarks need the widget application
    if (argc == 3 && std::strcmp(argv[1], "--write-project") == 0)
        return BenchWriteBigProject(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--write-package") == 0)
        return BenchWriteBigPackage(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--cold-read") == 0)
        return BenchColdRead(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0)
        return BenchOpenFile(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "--write-zone-building") == 0)
        return BenchWriteZoneBuilding(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3])) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
