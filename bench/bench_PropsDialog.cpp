// The property dialog over 1,000 selected doors: opening it (limit 200 ms) and applying one
// ticked row to every door (limit 100 ms), offscreen.
#include "BenchPrompts.h"
#include "base/u_Floors.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_UnionModel.h"
#include "shell/ui/props/u_DoorParams.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <benchmark/benchmark.h>

namespace {

// Both benchmarks share one selection of this size, so their times in milliseconds are for 1,000
// doors at once.
constexpr int BenchDoorCount = 1000;

// Floors is declared before Model because Model is built on its address, and members are destroyed
// in reverse order. The doors themselves are moved into the plan; List holds just the pointers
// that Doors.Add returns.
struct TBenchDoors {
    TFloorList Floors{true};
    std::unique_ptr<TFireModel> Model;
    TSyncableObjectList List;

    TBenchDoors()
    {
        Floors.Add(std::make_unique<TFloor>());
        Model = std::make_unique<TFireModel>(QString(), nullptr, &Floors);
        for (int i = 0; i < BenchDoorCount; ++i) {
            // Every seventh door, starting with 0, is a ptOpening, 143 of the 1,000. Heights cycle
            // through 2, 2.1 and 2.2 and tz is 60 for every fifth door, so the selection holds
            // mixed values.
            auto door = std::make_unique<TGraphicDoor>(i % 7 ? ptDoor : ptOpening);
            door->Height = 2 + (i % 3) * 0.1;
            door->tz = i % 5 ? 0 : 60;
            door->Bounds = QPolygon(QRect(10 * i, 0, 4, 20));
            List << Model->Ovindra()->Doors.Add(std::move(door));
        }
    }
    bool Open() const
    {
        return TObjectPropsForm<TGraphicDoor>::OpenModal<Tf_DoorParams>(
            Model.get(), static_cast<TGraphicDoor *>(List.first()), const_cast<TSyncableObjectList *>(&List));
    }
};

TBenchDoors &BenchDoors()
{
    // Built on the first call and kept until the program ends, so neither benchmark times the
    // setup, and heights applied by one iteration stay for the next.
    static TBenchDoors doors;
    return doors;
}

void BM_PropsDialogOpen1000Doors(benchmark::State &state)
{
    TBenchDoors &doors = BenchDoors();
    TBenchPrompts prompts;
    // The callback answers Rejected without pressing OK, so the loop measures the opening alone
    // and the doors keep their values.
    prompts.Run = BenchRunProps([](QDialog &AHost, TPropsFormBase &) {
        AHost.show();
        return int(QDialog::Rejected);
    });
    for (auto _ : state)
        benchmark::DoNotOptimize(doors.Open());
}
BENCHMARK(BM_PropsDialogOpen1000Doors)->Unit(benchmark::kMillisecond);

void BM_PropsDialogApplyRow1000Doors(benchmark::State &state)
{
    TBenchDoors &doors = BenchDoors();
    qint64 elapsed = 0;
    TBenchPrompts prompts;
    // Open returns only after this callback, so elapsed is already set when the loop reads it. The
    // clock starts after the row is ticked and filled in, which leaves the showing of the dialog
    // out of the time.
    prompts.Run = BenchRunProps([&elapsed](QDialog &AHost, TPropsFormBase &AForm) {
        AHost.show();
        auto &f = dynamic_cast<Tf_DoorParams &>(AForm);
        f.cedHeight->SetActive(true);
        f.cedHeight->Ctrl()->setText(QStringLiteral("2,5"));
        QElapsedTimer clock;
        clock.start();
        f.OkButton()->click();
        elapsed = clock.nsecsElapsed();
        return AHost.result();
    });
    for (auto _ : state) {
        if (!doors.Open())
            state.SkipWithError("the row was not applied");
        // Manual time is given in seconds: 50,000,000 ns becomes 0.05 s, which is reported as 50
        // ms.
        state.SetIterationTime(double(elapsed) / 1e9);
    }
}
BENCHMARK(BM_PropsDialogApplyRow1000Doors)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
