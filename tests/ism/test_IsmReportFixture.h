#pragma once
// A model variant with an individual-flow plan for the density map and report tests: floors at
// 0.01 m per plan pixel (10 pixels a cell at 10 cells per metre), background pictures in a
// temporary folder, and persons whose stored paths are written point by point, one per second.
#include "base/u_Floors.h"
#include "plan/PlanTestUtils.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "plan/u_XqIsmClasses.h"
#include "project/u_UnionModel.h"

#include <QImage>
#include <QPoint>
#include <QTemporaryDir>

#include <memory>
#include <vector>

struct TIsmModelFixture {
    QTemporaryDir Dir;
    TFloorList Floors{true};
    std::unique_ptr<TBackImageList> Images;
    TCommonFMOptions Options;
    std::unique_ptr<TFireModel> Model;
    TGraphicXQ *Plan = nullptr;

    explicit TIsmModelFixture(int AFloors = 1)
    {
        Images = std::make_unique<TBackImageList>(Dir.path(), true);
        for (int i = 0; i < AFloors; ++i)
            Floors.Add(std::make_unique<TFloor>());
        Options.SetYVModelType(yvISM);
        Model = std::make_unique<TFireModel>(Dir.path(), Images.get(), &Floors);
        Model->StoreCommonOptions(&Options);
        Plan = Model->Ovindra();
        Plan->SetFloorCount(AFloors);
        for (int i = 0; i < AFloors; ++i) {
            TScale *s = Floors.GetItem(i)->Scale();
            s->Points = {QPoint(0, 0), QPoint(100, 0)};
            s->SetLength(1);
            s->Update();
            Floors.GetItem(i)->SetName(QStringLiteral("Этаж %1").arg(i + 1));
        }
        Plan->IsmOptions()->SetCellOnMetr(10);
    }

    ~TIsmModelFixture() { Model->StoreCommonOptions(nullptr); }

    TGraphicRoom *AddRoom(const QString &AName, const QPolygon &AOutline, int AFloor = 0, double AHeight = 3)
    {
        auto fresh = std::make_unique<TGraphicRoom>(AFloor);
        fresh->SetName(AName);
        fresh->Bounds = AOutline;
        fresh->Height = AHeight;
        TGraphicRoom *room = Plan->Rooms.Add(std::move(fresh));
        Plan->SetupParent(room);
        room->SetID(Plan->Mapping()->Add(room, 0));
        return room;
    }

    TImpassableObstacle *AddObstacle(const QPolygon &AOutline, int AFloor = 0)
    {
        auto o = std::make_unique<TImpassableObstacle>(AFloor);
        o->Bounds = AOutline;
        TImpassableObstacle *added = Plan->ImpassList().Add(std::move(o));
        Plan->SetupParent(added);
        return added;
    }

    TSafeArea *AddSafe(const QString &AName, const QPolygon &AOutline, int AFloor = 0)
    {
        auto safe = std::make_unique<TSafeArea>(AFloor);
        safe->SetName(AName);
        safe->Bounds = AOutline;
        TSafeArea *added = Plan->SafeAreaList().Add(std::move(safe));
        Plan->SetupParent(added);
        return added;
    }

    TXqInspector *AddInspector(const QString &AName, const QPolygon &AOutline, int AFloor = 0)
    {
        auto inspector = std::make_unique<TXqInspector>(AFloor);
        inspector->Bounds = AOutline;
        TXqInspector *added = Plan->InspectorList().Add(std::move(inspector));
        Plan->SetupParent(added);
        added->SetName(AName); // the list numbers what it takes
        return added;
    }

    // A person of 0.125 m2 (0.5 m across) standing at APos from second 0: its history holds the
    // start only.
    TXqPerson *AddStanding(const QPoint &APos, int AFloor = 0, const QString &AName = QString())
    {
        auto fresh = std::make_unique<TXqPerson>(AFloor);
        fresh->SetName(AName);
        fresh->SetStartPos(APos);
        fresh->SetSquareProj(0.125);
        TXqPerson *person = Plan->PersonList().Add(std::move(fresh));
        Plan->SetupParent(person);
        person->InitHistory(false);
        return person;
    }

    // A person walking through APath, one point per second from its start at APath[0]; with
    // ASafe it ends there.
    TXqPerson *AddWalker(const QString &AName, const std::vector<QPoint> &APath, TSafeArea *ASafe = nullptr,
                         double ADelay = 0, int AMMGroup = 0)
    {
        TXqPerson *person = AddStanding(APath.front(), 0, AName);
        person->SetModelDelay(ADelay);
        person->SetMMGroup(AMMGroup);
        TXqHistoryList &h = person->History();
        for (size_t k = 1; k < APath.size(); ++k) {
            h.AddPoint(APath[k], 1, false);
            h.AddHistory(0, 0, 0, 0, 0, false, false, nullptr);
        }
        person->SetSafeArea(ASafe);
        person->SetState(ASafe ? psInEnd : psMoving);
        return person;
    }

    // The cell of the density map's grid under a plan point.
    static QPoint CellAt(const QPoint &AOffset, const QPoint &APlan)
    {
        return QPoint(APlan.x() / 10, APlan.y() / 10) - AOffset;
    }
};
