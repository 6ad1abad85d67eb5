// Cost of raising and catching the project exception, the price of every refused edit.
#include "base/u_Errors.h"

#include <benchmark/benchmark.h>

static void BM_RaiseAndCatchAssertion(benchmark::State &state)
{
    for (auto _ : state) {
        try {
            QV_ASSERT(false, "Assertion failure");
        } catch (const EQvAssertion &e) {
            benchmark::DoNotOptimize(e.text().size());
        }
    }
}
BENCHMARK(BM_RaiseAndCatchAssertion);
