// The indexed list's rebuild after a change and the per-access cost on a large building.
#include "base/u_BaseObjects.h"

#include <benchmark/benchmark.h>

namespace {

class TBenchItem : public TClonableObject {
public:
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override
    {
        return std::make_unique<TBenchItem>();
    }
};

// Items with a parent each (the floor state of a variant) and every tenth one deleted.
struct TBenchModel {
    explicit TBenchModel(int ACount) : List(true)
    {
        for (int i = 0; i < 8; ++i)
            Floors.push_back(std::make_unique<TBenchItem>());
        for (int i = 0; i < ACount; ++i) {
            auto item = std::make_unique<TBenchItem>();
            item->SetParent(Floors[static_cast<size_t>(i % 8)].get());
            item->SetDeleted(i % 10 == 0);
            List.Add(std::move(item));
        }
    }
    std::vector<std::unique_ptr<TBenchItem>> Floors;
    TClonableObjectList<TBenchItem> List;
};

void BM_ListRebuildAfterChange(benchmark::State &state)
{
    TBenchModel model(static_cast<int>(state.range(0)));
    TBenchItem *probe = model.List.GetFactItem(1);
    bool flag = false;
    for (auto _ : state) {
        flag = !flag;
        probe->SetInCalc(flag);                       // marks the list stale
        benchmark::DoNotOptimize(model.List.Count()); // one rebuild
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListRebuildAfterChange)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A move also rewrites the physical index of every item it shifted: the worst case moves the
// first item to the end, the usual one (a floor up or down) swaps neighbours.
void BM_ListRebuildAfterMove(benchmark::State &state)
{
    TBenchModel model(static_cast<int>(state.range(0)));
    const int from = state.range(1) != 0 ? 0 : model.List.FactCount() / 2;
    const int to = state.range(1) != 0 ? model.List.FactCount() - 1 : from + 1;
    for (auto _ : state) {
        model.List.MoveFact(from, to);
        benchmark::DoNotOptimize(model.List.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListRebuildAfterMove)->Args({100000, 1})->Args({100000, 0})->Unit(benchmark::kMillisecond);

void BM_ListIndexOfWhenClean(benchmark::State &state)
{
    TBenchModel model(static_cast<int>(state.range(0)));
    const int count = model.List.FactCount();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.List.IndexOf(model.List.GetFactItem(i)));
        i = (i + 7919) % count;
    }
}
BENCHMARK(BM_ListIndexOfWhenClean)->Arg(100000);

void BM_ListVisibleWalk(benchmark::State &state)
{
    TBenchModel model(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        qint64 sum = 0;
        for (TBenchItem *item : model.List)
            sum += item->ID();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListVisibleWalk)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
