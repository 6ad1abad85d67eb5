// Main of the benchmark program: a widget application on the offscreen platform (painter
// benchmarks need fonts), then Google Benchmark. The heap is set up as the program sets it up.
//   qv_bench --write-project DIR   writes the large project of the project benchmarks into DIR
//   qv_bench --cold-read FILE      reads it once in this fresh process and prints time and memory
#include "base/u_HeapReserve.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstring>

bool BenchWriteBigProject(const QString &ADir);
int BenchColdRead(const QString &AFileName);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ReserveProcessHeap();
    QApplication app(argc, argv); // widget benchmarks need the widget application
    if (argc == 3 && std::strcmp(argv[1], "--write-project") == 0)
        return BenchWriteBigProject(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--cold-read") == 0)
        return BenchColdRead(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
