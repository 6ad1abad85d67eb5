// The time tables of a report over a large run: every stored point sampled at the table step,
// its values formatted, equal rows joined, then tables with the same rows merged.
#include "base/FloatUtils.h"
#include "fire/XqReportTables.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// 500 rooms, 1,201 stored points each (600 s at two points per second). Values climb for the
// first 300 s and then hold, so the later rows join; every fifth room copies the one before it,
// so some tables merge.
struct TLargeTableRun {
    TZoneMath Run;

    TLargeTableRun()
    {
        Run.ModelParams.step = 0.5;
        Run.StepsInPoint = 1;
        Run.ResultPoints = 1201;
        for (int r = 0; r < 500; ++r) {
            TRoom *room = Run.AddRoom(20, 18, 3, 50, 0, 1.7, QString::number(r + 1), 0, false, r == 0, 0,
                                      uint32_t(r + 1));
            TiParamsArray &res = room->FDataList[0]->iParams_res;
            res.resize(1201);
            const int shape = r % 5 == 4 ? r - 1 : r;
            for (size_t i = 0; i < res.size(); ++i) {
                const double t = std::min<double>(double(i), 600) * (1 + shape % 50 / 50.0);
                TiParams v;
                v.OFP_T = 293 + t / 10;
                v.OFP_L = std::max(20.0, 30 - t / 60);
                v.OFP_RoO2 = 0.273 - t / 1e5;
                v.OFP_Roi[0] = t * 1e-7;
                v.OFP_Roi[1] = t * 1e-5;
                v.OFP_Roi[2] = t * 1e-9;
                v.OFP_q = r == 0 ? t : 0;
                res.Set(i, v);
            }
        }
    }

    // The formatted values of the rows as the report samples them: a row for the first point
    // at or after each whole step.
    struct TRowValues {
        int Step;
        QString T, L, RoO2, Roi1, Roi2, Roi3, q;
    };
    std::vector<std::vector<TRowValues>> Sample(int AShowResStep) const
    {
        std::vector<std::vector<TRowValues>> result;
        const QString format = QStringLiteral("0.###");
        for (const auto &room : Run.Room) {
            TRoomData *d = room->FDataList[0].get();
            std::vector<TRowValues> &rows = result.emplace_back();
            int r = 0;
            for (int s = 0; s < int(d->iParams_res.size()); ++s) {
                const double t = Run.IndexToTValue(s);
                if (s > 0 && std::trunc(t / AShowResStep - r) <= 0)
                    continue;
                r = int(std::trunc(t / AShowResStep));
                const TiParams &v = d->iParams_res[size_t(s)];
                rows.push_back({AShowResStep * r, FormatFloat(format, v.OFP_T), FormatFloat(format, v.OFP_L),
                                FormatFloat(format, v.OFP_RoO2), FormatFloat(format, v.OFP_Roi[0]),
                                FormatFloat(format, v.OFP_Roi[1]), FormatFloat(format, v.OFP_Roi[2]),
                                d->IsAnyOchag() ? FormatFloat(format, v.OFP_q) : QString()});
            }
        }
        return result;
    }

    std::unique_ptr<TXqTableList> Collect(const std::vector<std::vector<TRowValues>> &ARows)
    {
        auto list = std::make_unique<TXqTableList>();
        for (int p = 0; p < int(Run.Room.size()); ++p) {
            TXQTable *table =
                list->Add(std::make_unique<TXQTable>(p, 0, Run.Room[size_t(p)]->FDataList[0].get()));
            for (const TRowValues &v : ARows[size_t(p)]) {
                auto row = std::make_unique<TOfpItemTable>(v.Step);
                row->OFP_T = v.T;
                row->OFP_L = v.L;
                row->OFP_RoO2 = v.RoO2;
                row->OFP_Roi1 = v.Roi1;
                row->OFP_Roi2 = v.Roi2;
                row->OFP_Roi3 = v.Roi3;
                row->OFP_q = v.q;
                table->Collect(std::move(row));
            }
        }
        list->Merge();
        return list;
    }
};

// Rows offered to the tables, joined and merged; the values come formatted.
void BM_XqTablesCollect500Rooms(benchmark::State &state)
{
    TLargeTableRun run;
    const auto rows = run.Sample(10);
    int tables = 0;
    for (auto _ : state) {
        auto list = run.Collect(rows);
        tables = list->Count();
        benchmark::DoNotOptimize(list);
    }
    state.counters["tables"] = tables;
}
BENCHMARK(BM_XqTablesCollect500Rooms)->Unit(benchmark::kMillisecond);

// The same with the formatting of every sampled value, as a report does it.
void BM_XqTablesFormatAndCollect500Rooms(benchmark::State &state)
{
    TLargeTableRun run;
    for (auto _ : state) {
        auto list = run.Collect(run.Sample(10));
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_XqTablesFormatAndCollect500Rooms)->Unit(benchmark::kMillisecond);

} // namespace
