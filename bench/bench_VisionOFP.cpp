// A hazard-factor picture of a large floor: 500 rooms coloured by their temperature at one
// moment, with names and scale, into a 1024 x 512 bitmap.
#include "base/u_Floors.h"
#include "fire/VisionOFPUtils.h"
#include "plan/u_GraphicXQ.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 25 rows of 20 rooms of 100 x 120 plan pixels; room r's temperature climbs at its own rate.
struct THazardFloor {
    // Declared before Plan, which is given its address, so it is destroyed after Plan.
    TFloorList Floors{true};
    std::unique_ptr<TGraphicXQ> Plan;
    TZoneMath Run;

    THazardFloor()
    {
        Floors.Add(std::make_unique<TFloor>());
        Plan = std::make_unique<TGraphicXQ>(&Floors, nullptr);
        Plan->SetFloorCount(1);
        Run.ModelParams.step = 0.5;
        Run.ModelParams.T_pred = 343;
        Run.StepsInPoint = 1;
        // 600 s at 0.5 s a point, plus the point at time zero; each room's array below has the
        // same length.
        Run.ResultPoints = 1201;
        for (int r = 0; r < 500; ++r) {
            // Room 21 is second in the second row: x = 100, y = 120.
            const int x = (r % 20) * 100, y = (r / 20) * 120;
            auto newRoom = std::make_unique<TGraphicRoom>(0);
            newRoom->SetName(QStringLiteral("П%1").arg(r + 1));
            newRoom->Bounds =
                QPolygon{QPoint(x, y), QPoint(x + 100, y), QPoint(x + 100, y + 120), QPoint(x, y + 120)};
            Plan->SetupParent(Plan->Rooms.Add(std::move(newRoom)));
            TRoom *room = Run.AddRoom(12, 4.4, 3, 50, 0, 1.7, QString::number(r + 1), 0, false, r == 0, 0, 0);
            TiParamsArray &res = room->FDataList[0]->iParams_res;
            res.resize(1201);
            for (size_t i = 0; i < res.size(); ++i) {
                TiParams v;
                // Rates repeat every 50 rooms: by the last point, i = 1200, room 0 has reached 295
                // and room 49 has reached 393, so neighbours differ and some pass T_pred.
                v.OFP_T = 293 + double(i) * (r % 50 + 1) / 600;
                res.Set(i, v);
            }
        }
    }
};

void BM_VisionOFP500Rooms(benchmark::State &state)
{
    THazardFloor floor;
    // The painter gets pointers into floor, which must outlive it.
    TVisionOFP painter(TFloorExportModel{floor.Plan.get(), nullptr, nullptr, nullptr, false}, true,
                       &floor.Run);
    QImage bitmap(1024, 512, QImage::Format_ARGB32_Premultiplied);
    int t = 0;
    for (auto _ : state) {
        // Clearing the last picture is part of the measured time.
        bitmap.fill(Qt::white);
        painter.DrawTo(bitmap, prOFP_T, false, t, 0);
        // Cycles through 60 moments, 0 to 590, so successive pictures differ.
        t = (t + 10) % 600;
        benchmark::DoNotOptimize(bitmap.constBits());
    }
}
BENCHMARK(BM_VisionOFP500Rooms)->Unit(benchmark::kMillisecond);

} // namespace
