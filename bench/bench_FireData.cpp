// The fire reference tables load at start-up, before the main window: all of them together must
// take well under 20 ms. The typical-load look-up by name runs whenever a fire model's literature
// text is built.
#include "fire/u_DataModule_FireParams.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FireDataLoadAllTables(benchmark::State &state)
{
    for (auto _ : state) {
        TDataModule_FireParams module;
        benchmark::DoNotOptimize(module.DSQuessar().RowCount());
    }
}
BENCHMARK(BM_FireDataLoadAllTables)->Unit(benchmark::kMillisecond);

void BM_FireDataQuessarIdByName(benchmark::State &state)
{
    const TDataModule_FireParams &module = TDataModule_FireParams::Instance();
    // The last row: the look-up walks the whole table.
    const QString name = module.DSQuessar().Text(79, QStringLiteral("Name")).toUpper();
    for (auto _ : state)
        benchmark::DoNotOptimize(module.QuessarIDByGorNagruzkaText(name));
    if (module.QuessarIDByGorNagruzkaText(name) != 80)
        state.SkipWithError("wrong row");
}
BENCHMARK(BM_FireDataQuessarIdByName)->Unit(benchmark::kMicrosecond);

} // namespace
