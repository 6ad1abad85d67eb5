// The density map of a crowded hall: 500 persons in a 30 x 20 m hall at 10 cells per metre,
// counted afresh for every second, and redrawn for a second already counted.
#include "base/u_Floors.h"
#include "ism/DensityMap.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "plan/u_XqIsmClasses.h"
#include "project/u_UnionModel.h"

#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 0.01 m a plan pixel; persons 0.6 m apart in rows, each stepping 0.3 m right at second 1.
struct TDensityHall {
    // Members are destroyed in reverse order, so Model, declared last, goes first, while the
    // folder, floors, images and options it was given still exist. Keep it last.
    QTemporaryDir Dir;
    TFloorList Floors{true};
    TBackImageList Images{QString()};
    TCommonFMOptions Options;
    std::unique_ptr<TFireModel> Model;

    TDensityHall()
    {
        Floors.Add(std::make_unique<TFloor>());
        Options.SetYVModelType(yvISM);
        Model = std::make_unique<TFireModel>(Dir.path(), &Images, &Floors);
        Model->StoreCommonOptions(&Options);
        TGraphicXQ *plan = Model->Ovindra();
        plan->SetFloorCount(1);
        // Two points 100 pixels apart with a length of 1 give 0.01 m a pixel, so the 3000 x 2000
        // room below is 30 x 20 m.
        TScale *s = Floors.GetItem(0)->Scale();
        s->Points = {QPoint(0, 0), QPoint(100, 0)};
        s->SetLength(1);
        s->Update();
        plan->IsmOptions()->SetCellOnMetr(10);
        auto room = std::make_unique<TGraphicRoom>(0);
        room->SetName(QStringLiteral("Зал"));
        room->Bounds = QPolygon{QPoint(0, 0), QPoint(3000, 0), QPoint(3000, 2000), QPoint(0, 2000)};
        plan->SetupParent(plan->Rooms.Add(std::move(room)));
        for (int n = 0; n < 500; ++n) {
            // Rows of 25: person 0 stands at (100, 100) and person 499 at column 24, row 19, which
            // is (1540, 1240), so the whole crowd stays inside the room.
            const QPoint at(100 + (n % 25) * 60, 100 + (n / 25) * 60);
            auto fresh = std::make_unique<TXqPerson>(0);
            fresh->SetStartPos(at);
            fresh->SetSquareProj(0.125);
            // The list takes ownership; the raw pointer it returns is used for the rest of the
            // set-up, since fresh is empty after the move.
            TXqPerson *person = plan->PersonList().Add(std::move(fresh));
            plan->SetupParent(person);
            person->InitHistory(false);
            person->History().AddPoint(at + QPoint(30, 0), 1, false);
            person->History().AddHistory(0, 0, 0, 0, 0, false, false, nullptr);
        }
    }

    // Withdraws the pointer to Options from the model before any member is destroyed.
    ~TDensityHall() { Model->StoreCommonOptions(nullptr); }
};

void BM_DensityMapCount500Persons(benchmark::State &state)
{
    TDensityHall hall;
    // The map works on the hall's model through a raw pointer, so the hall is declared before it
    // and outlives it.
    TDensityMap map(hall.Model.get(), 10, true);
    QImage image;
    int t = 0;
    for (auto _ : state) {
        map.DrawTo(image, 0, t, true, false);
        // Alternates 0, 1, 0, so no call asks for the second drawn just before it.
        t = 1 - t;
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DensityMapCount500Persons)->Unit(benchmark::kMillisecond);

void BM_DensityMapRedraw500Persons(benchmark::State &state)
{
    TDensityHall hall;
    TDensityMap map(hall.Model.get(), 10, true);
    QImage image;
    // Draws second 0 once outside the timed loop, so the loop measures only repeats with the same
    // arguments.
    map.DrawTo(image, 0, 0, true, false);
    for (auto _ : state) {
        map.DrawTo(image, 0, 0, true, false);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DensityMapRedraw500Persons)->Unit(benchmark::kMillisecond);

} // namespace
