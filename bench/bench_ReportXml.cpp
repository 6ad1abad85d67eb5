// The short zone-model result of a large run, written after every calculation and read by the
// risk assessment: 500 rooms with 1,000 calculation points, a door between neighbours and a window
// in every room. Both directions must stay well below 100 ms.
#include "base/u_Floors.h"
#include "fire/uXqChartGenerator.h"
#include "fire/u_ReportXml.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_UnionModel.h"
#include "zone/u_Ovindra.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int RunRooms = 500;
constexpr int RunPointsPerRoom = 2;

// Builds a plan and a zone run side by side, with room i of one matching room i of the other.
// Floors stands before Model because the model is built on its address and has to go first.
struct TLargeShortResultRun {
    TFloorList Floors{true};
    std::unique_ptr<TFireModel> Model;
    TZoneMath Run;
    QTemporaryDir Dir;
    QString FileName;

    TLargeShortResultRun()
    {
        Floors.Add(std::make_unique<TFloor>());
        Model = std::make_unique<TFireModel>(QString(), nullptr, &Floors);
        TGraphicXQ *plan = Model->Ovindra();
        plan->SetFloorCount(1);
        Run.ModelParams.Tmodel = 600;
        Run.ModelParams.T0 = 293;
        Run.ModelParams.DefaultRoomHr = 1.7;
        Run.GorNagruzkaLiteratura = QStringLiteral("Кошмаров Ю.А.");
        for (int i = 0; i < RunRooms; ++i) {
            auto newRoom = std::make_unique<TGraphicRoom>(0);
            newRoom->SetName(QStringLiteral("Помещение %1").arg(i + 1));
            // Lays the rooms out in 20 rows of 25 squares: room 27 gets x = 200 and y = 100.
            const int x = (i % 25) * 100, y = (i / 25) * 100;
            newRoom->Bounds =
                QPolygon({QPoint(x, y), QPoint(x + 100, y), QPoint(x + 100, y + 100), QPoint(x, y + 100)});
            newRoom->Height = 3;
            newRoom->hr = 1.7;
            TGraphicRoom *room = plan->Rooms.Add(std::move(newRoom));
            plan->SetupParent(room);
            room->SetID(plan->Mapping()->Add(room, 0));
            // Room 0 is the fire room in the plan, and the same i == 0 is passed to AddRoom below,
            // so the two sides agree.
            if (i == 0)
                plan->SetFireRoom(room);
            // The run's room takes the name and ID of the plan's room, so the ID must have been
            // assigned by the mapping before this call.
            TRoom *r = Run.AddRoom(100, 40, 3, 50, 0, 1.7, room->GetName(), 0, false, i == 0,
                                   RunPointsPerRoom, room->ID());
            for (int k = 0; k < RunPointsPerRoom; ++k)
                r->AddCalcPoint(k, 1.7, QString::number(k + 1), 0);
            for (auto &e : r->FDataList) {
                // Gives times from 60.5 to 599.5, below the modelled 600 s. For room 1 and a
                // one-character point name it is 60 + 8 + 0.5 = 68.5. The three t_OFP_Roi values
                // are set to 600, the full modelled time.
                const double t = 60 + (i * 7 + int(e->CalcPointName.size())) % 540 + 0.5;
                e->t_OFP_T = e->t_OFP_L = e->t_OFP_RoO2 = e->t_OFP_q = t;
                e->t_OFP_Roi[0] = e->t_OFP_Roi[1] = e->t_OFP_Roi[2] = 600;
            }
            // With the same room on both sides this is the window. The doors are entered once in
            // each direction, and only from room 1 on, since room 0 has no earlier neighbour: 499
            // pairs make 998 calls.
            Run.AddProem(i, i, 1.2, 1.5, 1, 0, 0, 100, 0, 0);
            if (i > 0) {
                Run.AddProem(i - 1, i, 2, 0.9, 0, 0, 0, 100, 0, 0);
                Run.AddProem(i, i - 1, 2, 0.9, 0, 0, 0, 100, 0, 0);
            }
        }
        FileName = Dir.filePath(QStringLiteral("XqScen1.xqshortexport"));
    }

    // Writes to the same file name every time, which is also the one the reading benchmark opens.
    void Write() { TXqXmlReport(&Run, Model.get(), nullptr, nullptr, false, 0).GenerateReport(FileName); }
};

TLargeShortResultRun &Large()
{
    // Shared by the writing and the reading benchmark and built at first use, so the 500 rooms are
    // set up once.
    static TLargeShortResultRun run;
    return run;
}

void BM_ShortResultWrite(benchmark::State &state)
{
    TLargeShortResultRun &run = Large();
    for (auto _ : state)
        run.Write();
}
BENCHMARK(BM_ShortResultWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShortResultRead(benchmark::State &state)
{
    TLargeShortResultRun &run = Large();
    // Writes the file itself, untimed, so that reading also works when a filter leaves the writing
    // benchmark out.
    run.Write();
    size_t items = 0;
    for (auto _ : state)
        items = ReadZoneShortResultFile(run.FileName).Items.size();
    // Each room must come back with its two points and one further entry: 500 × 3 = 1,500 items. A
    // reader that is fast because it drops items therefore fails.
    if (items != size_t(RunRooms * (RunPointsPerRoom + 1)))
        state.SkipWithError("wrong item count");
}
BENCHMARK(BM_ShortResultRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The mean-value and hazard-factor tables of a report over 50 rooms with two calculation points
// each, 600 s stored every half second and printed every 10 s: 150 tables of 61 rows.
struct TTableRun {
    TZoneMath Run;

    TTableRun()
    {
        // The numbers belong together: 600 s at a step of 0.5 s is 1,200 result points. Changing
        // one means changing the others.
        Run.ModelParams.step = 0.5;
        Run.ModelParams.Tmodel = 600;
        Run.StepsInPoint = 1;
        Run.ResultPoints = 1200;
        for (int i = 0; i < 50; ++i) {
            TRoom *r =
                Run.AddRoom(100, 40, 3, 50, i % 2 ? 500 : 0, 1.7, QStringLiteral("Помещение %1").arg(i + 1),
                            0, false, i == 0, 2, uint32_t(i + 1));
            for (int k = 0; k < 2; ++k)
                r->AddCalcPoint(k, 1.5 + 0.1 * k, QString::number(k + 1), 0);
            for (auto &e : r->FDataList) {
                e->in_report = true;
                // Sets rooms and heights apart in the tables: room 3 at height 1.5 is shifted by
                // 3.15.
                const double shift = i + 0.1 * double(e->hr);
                // Runs up to and including ResultPoints, so time zero is stored too: 1,201
                // entries, of which every twentieth falls on a printed 10 s row, 61 in all.
                for (int s = 0; s <= Run.ResultPoints; ++s) {
                    TiParams p;
                    p.Fp = 0.01 * s;
                    p.Gk = 0.3 + 1e-3 * s + shift;
                    p.Ro2 = 1.2 - 1e-4 * s;
                    p.T2 = 293 + 0.2 * s + shift;
                    p.Yk = 3 - 1e-3 * s;
                    p.Gm = 0.05 * s;
                    p.Gd = 0.7;
                    p.OFP_T = 293 + 0.1 * s + shift;
                    p.OFP_L = 30 - 0.02 * s;
                    // The slopes are small enough to keep falling values positive to the end: this
                    // one goes from 0.27 to 0.258, and OFP_L from 30 to 6.
                    p.OFP_RoO2 = 0.27 - 1e-5 * s;
                    p.OFP_q = 10.0 * s;
                    p.OFP_Roi[0] = 1e-6 * s;
                    p.OFP_Roi[1] = 1e-4 * s;
                    p.OFP_Roi[2] = 1e-8 * s;
                    e->iParams_res.push_back(p);
                }
            }
        }
    }
};

void BM_ResultTablesRtf(benchmark::State &state)
{
    // The library may call this function several times while it settles the iteration count. Being
    // static, the run with its 180,150 stored entries is filled just once.
    static TTableRun run;
    qsizetype size = 0;
    for (auto _ : state) {
        // Both writers share one buffer that starts empty in every iteration, so the reported size
        // is that of a single pass.
        QByteArray rtf;
        WriteAvgTables(&run.Run, rtf, 10, 0, nullptr);
        WriteOfpTables(&run.Run, rtf, 10, 0, nullptr, true);
        size = rtf.size();
    }
    state.counters["KiB"] = double(size) / 1024;
}
BENCHMARK(BM_ResultTablesRtf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
