// The building of the zone-run benchmarks and walks, drawn on a plan as the user draws it: AFloors floors,
// each a grid of ANx x ANy rooms of 6 x 5 x 3 m (one calculation point each at 1.7 m) joined by
// 0.9 x 2 m doors, a window in the first room of each floor and a door to the outside from the
// last; AScenarios scenarios copied from the base model, the fire of scenario k in the first
// room of floor k (modulo the floors). 10 floors of 25 x 20 rooms are the 5,000-room project of
// the zone benchmarks, one floor of them the 500-room project. The project is saved (a
// calculation wants a saved project), as AFileName or "building.fmt" in its temporary folder.
#pragma once

#include "base/u_Floors.h"
#include "fire/test_XqReportModel.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_FireModel_Scenario.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <vector>

struct TZoneBuildingProject {
    QTemporaryDir Dir;
    std::unique_ptr<TFMScenario> Project;
    QString FileName;

    TZoneBuildingProject(int AFloors, int ANx, int ANy, int AScenarios, int ATmodel, double AStep,
                         const QString &AFileName = QString())
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->New();
        while (Project->FloorList()->Count() < AFloors)
            Project->FloorList()->Add(std::make_unique<TFloor>());
        TFireModel &base = *Project->BaseModel();
        TGraphicXQ &plan = *base.Ovindra();
        plan.SetFloorCount(AFloors);
        plan.XQOptions()->ModelParams = TXqReportRunModel::Params(ATmodel, AStep);
        std::vector<std::vector<TGraphicRoom *>> rooms;
        rooms.resize(static_cast<size_t>(AFloors));
        for (int f = 0; f < AFloors; ++f) {
            TScale *scale = base.FloorList()->GetItem(f)->Scale();
            scale->Points = {QPoint(0, 0), QPoint(100, 0)};
            scale->SetLength(10);
            scale->Update();
            for (int y = 0; y < ANy; ++y)
                for (int x = 0; x < ANx; ++x)
                    rooms[size_t(f)].push_back(
                        AddRoom(plan, f, x, y, QStringLiteral("%1.%2").arg(f + 1).arg(y * ANx + x + 1)));
            TXqReportRunModel::AddDoorTo(plan, TXqReportRunModel::Across(QPoint(20, 3), QPoint(20, -3)),
                                         ptWindow, 1.5, 1.2, 1, f);
            for (int y = 0; y < ANy; ++y)
                for (int x = 0; x < ANx; ++x) {
                    const int bx = (x + 1) * 60, by = (y + 1) * 50;
                    if (x + 1 < ANx)
                        TXqReportRunModel::AddDoorTo(plan,
                                                     TXqReportRunModel::Across(QPoint(bx - 5, y * 50 + 20),
                                                                               QPoint(bx + 5, y * 50 + 20)),
                                                     ptDoor, 0.9, 2, 0, f);
                    if (y + 1 < ANy)
                        TXqReportRunModel::AddDoorTo(plan,
                                                     TXqReportRunModel::Across(QPoint(x * 60 + 30, by - 5),
                                                                               QPoint(x * 60 + 30, by + 5)),
                                                     ptDoor, 0.9, 2, 0, f);
                }
            const int ex = ANx * 60, ey = (ANy - 1) * 50 + 20;
            TXqReportRunModel::AddDoorTo(plan,
                                         TXqReportRunModel::Across(QPoint(ex - 5, ey), QPoint(ex + 5, ey)),
                                         ptDoor, 0.9, 2, 0, f);
        }
        plan.SetFireRoom(rooms.front().front());
        for (int k = 0; k < AScenarios; ++k) {
            TFireModel *scenario = Project->AddNewModel(0, true, -1, -1);
            scenario->SetID(Project->ModelList()->AddID(0));
            // The copy's rooms are in the base model's order.
            TGraphicXQ &copy = *scenario->Ovindra();
            copy.SetFireRoom(copy.Rooms.GetItem((k % AFloors) * ANx * ANy));
        }
        FileName =
            AFileName.isEmpty() ? QDir(Dir.path()).filePath(QStringLiteral("building.fmt")) : AFileName;
        Project->SaveToFile(FileName);
        Project->SetNeedSave(false);
    }

private:
    static TGraphicRoom *AddRoom(TGraphicXQ &APlan, int AFloor, int AX, int AY, const QString &AName)
    {
        return TXqReportRunModel::AddRoomWithPoint(APlan, AFloor, AX, AY, AName, AName);
    }
};
