// Reference dictionaries of 10,000 user entries: every opening of the viewer loads the
// dictionary (limit 200 ms) and every filter the user applies builds the view again, sorted when
// a sort is in force (limit 50 ms).
#include "shell/u_FPSDict.h"
#include "shell/u_TmaxDict.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int DictEntryCount = 10000;

// One temporary home with the user folders of both kinds filled, made once for the run.
struct TBenchDictFolders {
    QTemporaryDir Dir;
    QString TmaxUser, FpsUser;

    TBenchDictFolders()
    {
        TmaxUser = Dir.path() + QStringLiteral("/Tmax/");
        FpsUser = Dir.path() + QStringLiteral("/FPS/");
        TTmaxItemList tmax;
        TXmlTmaxSerializer tmaxSer(tmax, QString(), TmaxUser);
        tmaxSer.Load();
        TFPSItemList fps;
        TXmlFPSSerializer fpsSer(fps, QString(), FpsUser);
        fpsSer.Load();
        for (int i = 0; i < DictEntryCount; ++i) {
            auto t = std::make_unique<TTmaxItem>();
            t->SetName(QStringLiteral("Область номер %1").arg(i % 85));
            t->SetPlace(QStringLiteral("Населенный пункт %1").arg(i));
            t->SetTmax(20 + (i * 37 % 230) / 10.0);
            tmax.AddItem(std::move(t));
            auto f = std::make_unique<TFPSItem>();
            f->SetName(QStringLiteral("Система пожарной сигнализации, вариант %1").arg(i));
            if (i % 2)
                f->SetTf(1000 + i);
            else
                f->SetPe(0.9 + (i % 100) / 1000.0);
            fps.AddItem(std::move(f));
        }
        tmaxSer.Save();
        fpsSer.Save();
    }
};

const TBenchDictFolders &BenchDictFolders()
{
    static const TBenchDictFolders folders;
    return folders;
}

void BM_DictLoadTmax10k(benchmark::State &state)
{
    const TBenchDictFolders &f = BenchDictFolders();
    TTmaxItemList list;
    TXmlTmaxSerializer ser(list, QString(), f.TmaxUser);
    for (auto _ : state)
        ser.Load();
    if (list.ItemCount() != DictEntryCount)
        state.SkipWithError("wrong item count");
}
BENCHMARK(BM_DictLoadTmax10k)->Unit(benchmark::kMillisecond);

void BM_DictLoadFPS10k(benchmark::State &state)
{
    const TBenchDictFolders &f = BenchDictFolders();
    TFPSItemList list;
    TXmlFPSSerializer ser(list, QString(), f.FpsUser);
    for (auto _ : state)
        ser.Load();
    if (list.ItemCount() != DictEntryCount)
        state.SkipWithError("wrong item count");
}
BENCHMARK(BM_DictLoadFPS10k)->Unit(benchmark::kMillisecond);

// Filtering with the sort the viewer remembered: by text (arg 0: region) or by number (2: Tmax);
// -2 for no sort.
void BM_DictFilterTmax10k(benchmark::State &state)
{
    const TBenchDictFolders &f = BenchDictFolders();
    TTmaxItemList list;
    TXmlTmaxSerializer ser(list, QString(), f.TmaxUser);
    ser.Load();
    if (state.range(0) > -2)
        list.Sort(int(state.range(0)), false);
    const QString filters[] = {QStringLiteral("пункт 1"), QStringLiteral("область"),
                               QStringLiteral("номер 7 пункт")};
    size_t i = 0;
    for (auto _ : state) {
        list.ApplyFilter(filters[i++ % 3]);
        benchmark::DoNotOptimize(list.ItemCount());
    }
}
BENCHMARK(BM_DictFilterTmax10k)->Arg(-2)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_DictFilterFPS10k(benchmark::State &state)
{
    const TBenchDictFolders &f = BenchDictFolders();
    TFPSItemList list;
    TXmlFPSSerializer ser(list, QString(), f.FpsUser);
    ser.Load();
    list.Sort(2, true);
    size_t i = 0;
    const QString filters[] = {QStringLiteral("сигнализации 9"), QStringLiteral("система"),
                               QStringLiteral("0,9")};
    for (auto _ : state) {
        list.ApplyFilter(filters[i++ % 3]);
        benchmark::DoNotOptimize(list.ItemCount());
    }
}
BENCHMARK(BM_DictFilterFPS10k)->Unit(benchmark::kMillisecond);

} // namespace
