#pragma once
// A model variant with a row of rooms (the fire in the first, a window in it, a door between
// neighbours and one to the outside from the last), one calculation point per room, and its run
// computed and stored as the program stores it. Used by the report tests and the benchmark.
#include "base/u_Floors.h"
#include "fire/uZoneMathResultStreamSerializer.h"
#include "fire/u_GraphicXQOvindra.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_OvindraXml.h"
#include "project/u_UnionModel.h"
#include "zone/u_Ovindra.h"

#include "../zone/ZoneTestModel.h" // the typical parameters (also reached from bench/)

#include <QPolygon>

#include <memory>
#include <vector>

struct TXqReportRunModel {
    TFloorList Floors{true};
    std::unique_ptr<TFireModel> Model;
    TGraphicXQ *Plan = nullptr;
    std::vector<TGraphicRoom *> Rooms;

    static TModelParams Params(int ATmodel, double AStep)
    {
        TModelParams p = TypicalModelParams();
        p.step = AStep;
        p.Tmodel = ATmodel;
        p.DefaultRoomHr = 1.7;
        p.GorNagruzkaText = QStringLiteral("Административное помещение");
        return p;
    }

    static QPolygon Rect(int AX, int AY, int AW, int AH)
    {
        return QPolygon({QPoint(AX, AY), QPoint(AX + AW, AY), QPoint(AX + AW, AY + AH), QPoint(AX, AY + AH)});
    }

    // An opening 8 pixels wide across a wall, from a point in one place to a point in the other.
    static QPolygon Across(const QPoint &AFrom, const QPoint &ATo)
    {
        const QPoint side = AFrom.y() == ATo.y() ? QPoint(0, 8) : QPoint(8, 0);
        return QPolygon({AFrom + side, AFrom, ATo, ATo + side});
    }

    // ANames: the rooms from the fire room on; rooms are 6 x 5 m, 3 m high, at 0.1 m a pixel.
    TXqReportRunModel(const QStringList &ANames, int ATmodel, double AStep)
    {
        Floors.Add(std::make_unique<TFloor>());
        Model = std::make_unique<TFireModel>(QString(), nullptr, &Floors);
        Plan = Model->Ovindra();
        Plan->SetFloorCount(1);
        Rooms = BuildRoomRow(*Plan, Floors.GetItem(0)->Scale(), ANames, Params(ATmodel, AStep));
    }

    // A room of 60 x 50 in the cell (AX, AY) of the floor AFloor of APlan, 3 m high, with one
    // calculation point APoint at its middle.
    static TGraphicRoom *AddRoomWithPoint(TGraphicXQ &APlan, int AFloor, int AX, int AY, const QString &AName,
                                          const QString &APoint)
    {
        auto newRoom = std::make_unique<TGraphicRoom>(AFloor);
        newRoom->SetName(AName);
        newRoom->Bounds = Rect(AX * 60, AY * 50, 60, 50);
        newRoom->Height = 3;
        newRoom->StartLux = 50;
        newRoom->hr = 1.7;
        TGraphicRoom *room = APlan.Rooms.Add(std::move(newRoom));
        APlan.SetupParent(room);
        room->SetID(APlan.Mapping()->Add(room, 0));
        auto newPoint = std::make_unique<TCalcPoint>(AFloor);
        newPoint->SetName(APoint);
        newPoint->SetParent(room);
        TCalcPoint *point = room->CalcPointList()->Add(std::move(newPoint));
        point->SetPos(QPoint(AX * 60 + 30, AY * 50 + 25));
        point->SetHr(1.7);
        point->SetID(APlan.Mapping()->Add(point, 0));
        return room;
    }

    // The row of rooms with their points, the fire room, the window and the doors on the first
    // floor of APlan, with AParams as the plan's model parameters.
    static std::vector<TGraphicRoom *> BuildRoomRow(TGraphicXQ &APlan, TScale *AScale,
                                                    const QStringList &ANames, const TModelParams &AParams)
    {
        AScale->Points = {QPoint(0, 0), QPoint(100, 0)};
        AScale->SetLength(10);
        AScale->Update();
        APlan.XQOptions()->ModelParams = AParams;
        std::vector<TGraphicRoom *> rooms;
        for (int i = 0; i < ANames.size(); ++i) {
            rooms.push_back(AddRoomWithPoint(APlan, 0, i, 0, ANames[i], QString::number(i + 1)));
        }
        APlan.SetFireRoom(rooms.front());
        AddDoorTo(APlan, Across(QPoint(20, 3), QPoint(20, -3)), ptWindow, 1.5, 1.2, 1);
        for (int i = 1; i < int(rooms.size()); ++i)
            AddDoorTo(APlan, Across(QPoint(i * 60 - 5, 20), QPoint(i * 60 + 5, 20)), ptDoor, 0.9, 2, 0);
        const int end = int(rooms.size()) * 60;
        AddDoorTo(APlan, Across(QPoint(end - 5, 20), QPoint(end + 5, 20)), ptDoor, 0.9, 2, 0);
        return rooms;
    }

    static TGraphicDoor *AddDoorTo(TGraphicXQ &APlan, const QPolygon &AOutline, TProemType AType,
                                   double AWidth, double AHeight, double ABottom, int AFloor = 0)
    {
        auto newDoor = std::make_unique<TGraphicDoor>(AType);
        newDoor->SetFloor(AFloor);
        newDoor->Bounds = AOutline;
        newDoor->Width = AWidth;
        newDoor->Height = AHeight;
        newDoor->Bottom = ABottom;
        newDoor->opened_percent = 100;
        TGraphicDoor *door = APlan.Doors.Add(std::move(newDoor));
        APlan.SetupParent(door);
        door->SetID(APlan.Mapping()->Add(door, 0));
        return door;
    }

    TGraphicDoor *AddDoor(const QPolygon &AOutline, TProemType AType, double AWidth, double AHeight,
                          double ABottom)
    {
        return AddDoorTo(*Plan, AOutline, AType, AWidth, AHeight, ABottom);
    }

    // The plan's run, as the calculation command makes it.
    void Compute(TZoneMath &m)
    {
        m.ModelParams = Plan->XQOptions()->ModelParams;
        m.GorNagruzkaLiteratura = QStringLiteral("Справочник {1}");
        RoomToOvindra(*Plan, m);
        DoorToOvindra(*Plan, m);
        m.ochag_room = Plan->FireRoomIdxInCalc();
        double psi = m.ModelParams.PSIud_orig;
        if (m.Room[size_t(m.ochag_room)]->AutoPAvl)
            psi /= 2;
        m.ProtectParams.NuMulPsi = m.ModelParams.Nu * psi;
        m.ProtectParams.Ro0MulT0 = 353.5138;
        m.ProtectParams.Ro0MulT0Mul1040 = 353.5138 * 1040;
        m.ProtectParams.Ro0 = 353.5138 / m.ModelParams.T0;
        m.iCalc();
    }

    // Computes and stores the run with the plan's digest.
    void Store(const QString &AFileName)
    {
        TZoneMath m;
        Compute(m);
        TZoneMathResultStreamSerializer s(&m);
        s.FMeta.FGraphicXqHash = GetXqHash(Plan);
        s.SaveToFile(AFileName);
    }
};
