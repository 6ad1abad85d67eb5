/*
 * Fills a new project in memory. The TBigProject constructor tops up the floors, draws the plan
 * and the network into the base model and adds the scenarios last, because they copy the base as
 * it then stands. Values come from loop indexes, so repeated builds get the same content. Plan
 * floors count from 0, network floors from 1.
 */
#pragma once
// The large project of the project benchmarks: 20 floors, 5,000 rooms, 8,000 doors and a
// 10,000-segment network in the base model and in each of its 10 scenarios (the scenarios are
// full copies, as the program makes them); its description "fireModel.xml" is 91 MB, its package
// 4.6 MB.
#include "base/u_Floors.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace {

// Rooms and Doors must be multiples of this: with 5,010 rooms a floor would still take 250,
// putting room 5,000 on floor 20, past the last index 19.
constexpr int Floors = 20;
constexpr int Rooms = 5000;
constexpr int Doors = 8000;
constexpr int Segments = 10000;
constexpr int Scenarios = 10;

inline void BuildPlan(TFireModel *ABase)
{
    TGraphicXQ *plan = ABase->Ovindra();
    // One counter serves rooms, points and doors, so no ID repeats: room 0 takes 1, its point 2,
    // room 1 takes 3, and doors start at 7,501.
    quint32 id = 1;
    const int roomsPerFloor = Rooms / Floors;
    for (int i = 0; i < Rooms; ++i) {
        const int floor = i / roomsPerFloor;
        const int cell = i % roomsPerFloor;
        auto *room = new TGraphicRoom(floor);
        room->SetID(id++);
        room->Bounds = QPolygon(QRect((cell % 25) * 120, (cell / 25) * 90, 110, 80));
        room->Height = 3.3;
        room->StartLux = 50;
        room->hr = 1.7;
        room->KindId = cell % 3;
        if (i % 3 == 0)
            room->SetName(QStringLiteral("Помещение %1").arg(i));
        plan->Rooms.Add(room);
        if (i % 2 == 0) {
            auto *point = new TCalcPoint(floor);
            point->SetID(id++);
            point->SetParent(room);
            room->CalcPointList()->Add(point);
            point->SetPos(room->Bounds.boundingRect().center());
            point->SetHr(1.7);
        }
    }
    const int doorsPerFloor = Doors / Floors;
    for (int i = 0; i < Doors; ++i) {
        const int floor = i / doorsPerFloor;
        const int cell = i % doorsPerFloor;
        auto *door = new TGraphicDoor(cell % 10 == 0 ? ptWindow : ptDoor);
        door->SetID(id++);
        door->SetFloor(floor);
        door->Bounds = QPolygon(QRect((cell % 25) * 120 + 105, (cell / 25) * 90 + 20, 10, 30));
        door->Width = 0.9;
        door->tz = cell % 7 == 0 ? 120.5 : 0;
        plan->Doors.Add(door);
    }
    plan->SetupParent(nullptr);
}

inline void BuildNetwork(THollant *ANet)
{
    // Slot 0 stays a default node; the network's indexes start at 1.
    ANet->Node.assign(Segments + 2, TNode());
    for (int i = 1; i <= Segments + 1; ++i) {
        TNode &n = ANet->Node[size_t(i)];
        n.Init();
        n._type = i == 1 ? ntExit : (i % 4 == 0 ? ntEnter : ntNode);
        // Multiplying before dividing spreads the floors evenly: node 501 gives 10,000 / 10,001 =
        // 0, floor 1; node 502 gives floor 2; the last node gives floor 20.
        n.etag = static_cast<quint8>(1 + (i - 1) * Floors / (Segments + 1));
        n.X = 20 + (i % 100) * 25;
        n.Y = 20 + (i / 100) * 20;
        n.H = n._type == ntEnter ? 5 : 0;
        n.Plch = 0.125;
    }
    ANet->Area.assign(Segments + 1, TArea());
    for (int i = 1; i <= Segments; ++i) {
        TArea &a = ANet->Area[size_t(i)];
        // Joins node i + 1 to node i, so the segments form one unbranched chain ending at the
        // exit, node 1.
        a.Top1 = i + 1;
        a.Top2 = i;
        a.etag = ANet->Node[size_t(i)].etag;
        a.l = 3.5 + i % 17;
        a.Sh = 1.2;
        a._type = atHorizontal;
        ANet->MarkArea->AppendItem(ANet, i);
    }
    ANet->etag_num = Floors;
}

struct TBigProject {
    // Declared before Project so that it is destroyed after it and the folder outlives the
    // project.
    QTemporaryDir Dir;
    std::unique_ptr<TFMScenario> Project;
    QString FileName;

    TBigProject() : TBigProject(QString()) {}
    // ADir: where the project lives; empty for a temporary directory.
    explicit TBigProject(const QString &ADir)
    {
        Project = std::make_unique<TFMScenario>(nullptr, ADir.isEmpty() ? Dir.path() : ADir);
        Project->New();
        while (Project->FloorList()->Count() < Floors)
            Project->FloorList()->Add(std::make_unique<TFloor>());
        TFireModel *base = Project->FetchBaseModel();
        BuildPlan(base);
        BuildNetwork(base->Hollant());
        for (int i = 0; i < Scenarios; ++i)
            Project->AddNewModel(0, false, -1, -1)->SetID(Project->ModelList()->AddID(0));
        // Must choose the same folder as the Project line above.
        FileName = QDir(ADir.isEmpty() ? Dir.path() : ADir).filePath(QStringLiteral("fireModel.xml"));
    }
};

} // namespace
