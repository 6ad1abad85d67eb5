// The room dialog over 1,000 selected rooms (offscreen): opening the generated form, and
// applying one ticked row to every room.
#include "BenchPrompts.h"
#include "base/u_GlobalState.h"
#include "common/AppFolders.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "shell/ui/props/u_RoomParams.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The fixture both benchmarks share: a fresh project in a temporary folder, whose plan holds the
// rooms that Rooms also lists for the dialog.
struct TThousandRooms {
    QTemporaryDir Dir;
    std::unique_ptr<TFMScenario> Project;
    TSyncableObjectList Rooms;

    TThousandRooms()
    {
        // The folders are redirected before the project is created, and the destructor undoes this
        // in reverse while Dir still exists.
        RedirectAppFolders(Dir.path());
        FreeGlobalState();
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path() + QStringLiteral("/tmp"));
        Project->New();
        TGraphicXQ &plan = *Project->BaseModel()->Ovindra();
        for (int i = 0; i < 1000; ++i) {
            auto room = std::make_unique<TGraphicRoom>(0);
            room->SetName(QStringLiteral("Помещение %1").arg(i));
            // A grid of 40 columns with 10 units between rooms: i = 41 falls in column 1, row 1,
            // at (110, 110).
            room->Bounds = QPolygon(QRect(110 * (i % 40), 110 * (i / 40), 100, 100));
            room->Height = 3 + (i % 3);
            room->QualityId = i % 7;
            // The move leaves room empty, so the returned pointer is the one to use from here on.
            TGraphicRoom *added = plan.Rooms.Add(std::move(room));
            plan.SetupParent(added);
            Rooms << added;
        }
    }
    ~TThousandRooms()
    {
        Project.reset();
        FreeGlobalState();
        RedirectAppFolders(QString());
    }
    bool Edit()
    {
        return Tf_RoomParams::Edit(Project->BaseModel(), static_cast<TGraphicRoom *>(Rooms[0]), &Rooms);
    }
};

bool HaveWidgets(benchmark::State &state)
{
    // The cast also gives null for a plain QCoreApplication, which cannot host widgets.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr)
        return true;
    state.SkipWithError("needs a QApplication");
    return false;
}

} // namespace

static void BM_RoomParamsOpen1000(benchmark::State &state)
{
    if (!HaveWidgets(state))
        return;
    TThousandRooms f;
    TBenchPrompts prompts;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.Edit());
}
BENCHMARK(BM_RoomParamsOpen1000)->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_RoomParamsApplyRow1000(benchmark::State &state)
{
    if (!HaveWidgets(state))
        return;
    TThousandRooms f;
    bool accepted = false;
    double height = 4;
    TBenchPrompts prompts;
    // Runs inside Edit() while the loop holds the clock paused, so only the OK click is timed.
    // Each pause here and in the loop must keep its matching resume.
    prompts.Run = BenchRunProps([&](QDialog &AHost, TPropsFormBase &AForm) {
        TDlgPropPanel *row = AForm.Rows().value(0); // "Высота, м:"
        row->SetActive(true);
        static_cast<TCalcDlgProp *>(row)->Ctrl()->SetValue(height);
        state.ResumeTiming();
        AForm.OkButton()->click();
        state.PauseTiming();
        accepted = AHost.result() == QDialog::Accepted;
        return AHost.result();
    });
    for (auto _ : state) {
        state.PauseTiming();
        // Twenty rounds take the height from 4.5 to 14. Steps of 0.5 are exact in binary, so the
        // comparison after the loop can use !=.
        height += 0.5;
        f.Edit();
        state.ResumeTiming();
    }
    // The last room started at 3, so it matches only if the final value reached the end of the
    // list.
    if (!accepted || static_cast<TGraphicRoom *>(f.Rooms[999])->Height != height)
        state.SkipWithError("the row was not applied");
}
BENCHMARK(BM_RoomParamsApplyRow1000)->Unit(benchmark::kMillisecond)->Iterations(20);
