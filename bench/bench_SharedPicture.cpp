// A report's hazard pictures of 200 floors that share one scanned picture of 5000 x 5000 points
// (one file named by every floor's entry of the picture list): a painter per floor, as the zone
// report makes them, each drawing its floor once and keeping its picture for the moments after.
// Counters: seconds, peak_MB (above what the process held before), held_MB (what the painters
// hold when all are drawn).
//
// Before the picture was decoded once for the floors sharing it, and after (Release, medians of
// 3, load average 22 to 25 on 8 cores): 246 s, peak 1,000 MB, 810 MB held -> 1.3 s, peak 200 MB
// (one picture decoded and scaled), 12 MB held.
#include "BenchMemory.h"
#include "base/u_Floors.h"
#include "fire/VisionOFPUtils.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int SharedFloors = 200;
constexpr int SharedSide = 5000;

// 200 floors of one room each, the picture of every one the same file, and a run of one point.
struct TSharedPictureFloors {
    QTemporaryDir Dir;
    TFloorList Floors{true};
    std::unique_ptr<TGraphicXQ> Plan;
    std::unique_ptr<TBackImageList> Images;
    TZoneMath Run;

    TSharedPictureFloors()
    {
        for (int f = 0; f < SharedFloors; ++f) {
            auto floor = std::make_unique<TFloor>();
            floor->SetLocation(TFloatRect{0, 0, float(SharedSide), float(SharedSide)});
            Floors.Add(std::move(floor));
        }
        Plan = std::make_unique<TGraphicXQ>(&Floors, nullptr);
        Plan->SetFloorCount(SharedFloors);
        Run.ModelParams.step = 0.5;
        Run.ModelParams.T_pred = 343;
        Run.StepsInPoint = 1;
        Run.ResultPoints = 1;
        for (int f = 0; f < SharedFloors; ++f) {
            auto newRoom = std::make_unique<TGraphicRoom>(f);
            newRoom->SetName(QStringLiteral("П%1").arg(f + 1));
            newRoom->Bounds =
                QPolygon{QPoint(500, 500), QPoint(4500, 500), QPoint(4500, 4500), QPoint(500, 4500)};
            Plan->SetupParent(Plan->Rooms.Add(std::move(newRoom)));
            TRoom *room = Run.AddRoom(12, 4.4, 3, 50, 0, 1.7, QString::number(f + 1), 0, false, f == 0, 0, 0);
            TiParams hot{};
            hot.OFP_T = 300;
            room->FDataList[0]->iParams_res.assign(1, hot);
        }
        Images = std::make_unique<TBackImageList>(Dir.path(), true);
        QImage picture(SharedSide, SharedSide, QImage::Format_ARGB32);
        for (int y = 0; y < SharedSide; ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < SharedSide; ++x)
                line[x] = (x / 50 + y / 50) % 2 != 0 ? qRgb(40, 40, 40) : qRgb(250, 250, 250);
        }
        Images->Add(&picture);
        const QString name = QFileInfo(Images->GetImageFileName(0)).fileName();
        for (int f = 1; f < SharedFloors; ++f)
            Images->AddImagePath(name);
    }
};

void BM_SharedPicture200Floors(benchmark::State &state)
{
    TSharedPictureFloors floors;
    const TFloorExportModel model{floors.Plan.get(), nullptr, floors.Images.get(), nullptr, false};
    for (auto _ : state) {
        ResetPeakMemory();
        const double before = ProcMegabytes("/proc/self/status", "VmRSS");
        QElapsedTimer timer;
        timer.start();
        std::vector<std::unique_ptr<TVisionOFP>> painters;
        QImage bitmap(700, 430, QImage::Format_RGB32);
        for (int f = 0; f < SharedFloors; ++f) {
            painters.push_back(std::make_unique<TVisionOFP>(model, true, &floors.Run));
            bitmap.fill(Qt::white);
            painters.back()->DrawTo(bitmap, prOFP_T, false, 0, f);
        }
        state.counters["seconds"] = double(timer.elapsed()) / 1000.0;
        state.counters["peak_MB"] = ProcMegabytes("/proc/self/status", "VmHWM") - before;
        state.counters["held_MB"] = ProcMegabytes("/proc/self/status", "VmRSS") - before;
        benchmark::DoNotOptimize(bitmap.constBits());
    }
}
BENCHMARK(BM_SharedPicture200Floors)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
