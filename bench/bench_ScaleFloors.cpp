// A scale applied to every floor ("Применить для всех этажей") of a building of 20 floors with
// 250 rooms and 125 doors each (5,000 rooms): every floor takes the scale and every door is
// validated again against the rooms of its floor. The window waits for it, so it must stay well
// under a second.
#include "base/u_Floors.h"
#include "plan/u_GraphicXQ.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QPolygon ScaleRect4(int x, int y, int w, int h)
{
    return QPolygon{QPoint(x, y), QPoint(x + w, y), QPoint(x + w, y + h), QPoint(x, y + h)};
}

struct TTallBuilding {
    static constexpr int FloorCount = 20, Cols = 25, Rows = 5, W = 100, H = 160, RoomH = 120;
    TFloorList Floors{true};
    std::unique_ptr<TGraphicXQ> Plan;

    TTallBuilding()
    {
        for (int f = 0; f < FloorCount; ++f)
            Floors.Add(std::make_unique<TFloor>());
        Plan = std::make_unique<TGraphicXQ>(&Floors, nullptr);
        Plan->SetFloorCount(FloorCount);
        for (int f = 0; f < FloorCount; ++f)
            for (int r = 0; r < Rows; ++r)
                for (int c = 0; c < Cols; ++c) {
                    const int x = c * W, y = r * H;
                    auto newRoom = std::make_unique<TGraphicRoom>(f);
                    newRoom->Bounds = ScaleRect4(x, y, W, RoomH);
                    Plan->SetupParent(Plan->Rooms.Add(std::move(newRoom)));
                    // A door from the room into the corridor room below it.
                    auto corridor = std::make_unique<TGraphicRoom>(f);
                    corridor->Bounds = ScaleRect4(x, y + RoomH, W, H - RoomH);
                    Plan->SetupParent(Plan->Rooms.Add(std::move(corridor)));
                    auto newDoor = std::make_unique<TGraphicDoor>(ptDoor);
                    newDoor->SetFloor(f);
                    newDoor->Bounds = ScaleRect4(x + 35, y + RoomH - 3, 30, 6);
                    Plan->SetupParent(Plan->Doors.Add(std::move(newDoor)));
                }
        TScale *scale = Floors.GetItem(0)->Scale();
        scale->AddPoint(QPoint(0, 0));
        scale->AddPoint(QPoint(1000, 0));
        scale->SetLength(25);
        scale->Update();
    }
};

void BM_ScaleToAllFloors(benchmark::State &state)
{
    TTallBuilding building;
    TScale *scale = building.Floors.GetItem(0)->Scale();
    double length = 25;
    for (auto _ : state) {
        // A new length each time, so that every floor and door really changes.
        length = length == 25 ? 30 : 25;
        scale->SetLength(length);
        scale->Update();
        building.Plan->ScaleToOther(scale, true);
    }
    state.counters["rooms"] = double(building.Plan->Rooms.Count());
    state.counters["doors"] = double(building.Plan->Doors.Count());
}
BENCHMARK(BM_ScaleToAllFloors)->Unit(benchmark::kMillisecond);

} // namespace
