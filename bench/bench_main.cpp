// Main of the benchmark program: a widget application on the offscreen platform (painter
// benchmarks need fonts, dialog benchmarks widgets), then Google Benchmark. The heap is set up as the program
// sets it up.
#include "base/u_HeapReserve.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ReserveProcessHeap();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
