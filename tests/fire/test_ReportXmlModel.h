/*
 * Builds a model variant with one floor and an empty plan, and beside it a run whose settings are
 * plain constants, so that nothing has to be calculated. Plan rooms come first: each gets its ID
 * from the plan's mapping, and the run room is then made from the plan room and carries the same
 * ID, which ties the two sides together. Callers add rooms through the helpers and may change
 * times and settings afterwards.
 */
#pragma once
// A model variant with a small fire plan and a run made up by hand (no calculation), for the
// tests, the seeds and the benchmark of the zone-model XML reports.
#include "base/u_Floors.h"
#include "fire/u_ReportXml.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_UnionModel.h"
#include "zone/u_Ovindra.h"

#include <QByteArray>
#include <QPolygon>

#include <memory>

struct TShortResultModel {
    // Declared before Model, which is given its address: members are destroyed in reverse order,
    // so the floor list outlives the model.
    TFloorList Floors{true};
    std::unique_ptr<TFireModel> Model;
    TGraphicXQ *Plan = nullptr;
    TZoneMath Run;

    TShortResultModel()
    {
        Floors.Add(std::make_unique<TFloor>());
        Model = std::make_unique<TFireModel>(QString(), nullptr, &Floors);
        Plan = Model->Ovindra();
        Plan->SetFloorCount(1);
        // 0.1 m per plan pixel.
        TScale *scale = Floors.GetItem(0)->Scale();
        // 100 pixels stand for a length of 10, so the outline Rect(0, 0, 100, 50) is a room of 10
        // m by 5 m.
        scale->Points = {QPoint(0, 0), QPoint(100, 0)};
        scale->SetLength(10);
        scale->Update();
        TModelParams &p = Run.ModelParams;
        p.step = 0.5;
        p.Tmodel = 600;
        p.Qn = 13.8e6;
        p.Vlin = 0.0108;
        p.PSIud_orig = 0.0145;
        p.D = 270;
        p.Lo2 = 1.03;
        p.Li[0] = 0.0022;
        p.Li[1] = 0.203;
        p.Li[2] = 0.0014;
        p.T0 = 293;
        p.Nu = 0.95;
        p.DefaultRoomHr = 1.7;
        p.RoJid = 800;
        p.FpMax = 0;
        p.GorNagruzkaText = QStringLiteral("Административное помещение");
        Run.GorNagruzkaLiteratura = QStringLiteral("Кошмаров Ю.А.");
    }

    static QPolygon Rect(int AX, int AY, int AW, int AH)
    {
        return QPolygon({QPoint(AX, AY), QPoint(AX + AW, AY), QPoint(AX + AW, AY + AH), QPoint(AX, AY + AH)});
    }

    TGraphicRoom *AddPlanRoom(const QString &AName, const QPolygon &AOutline, int AFloor = 0)
    {
        auto newRoom = std::make_unique<TGraphicRoom>(AFloor);
        newRoom->SetName(AName);
        newRoom->Bounds = AOutline;
        newRoom->Height = 3;
        newRoom->StartLux = 50;
        newRoom->hr = 1.7;
        auto *room = Plan->Rooms.Add(std::move(newRoom));
        Plan->SetupParent(room);
        // The ID is registered for the room now owned by the plan, through the pointer Add
        // returned; AddRunRoom later passes this ID on, so it must be set before a run room is
        // made.
        room->SetID(Plan->Mapping()->Add(room, 0));
        return room;
    }

    // A run room mirroring a plan room, with the critical times all at Tmodel.
    TRoom *AddRunRoom(const TGraphicRoom *ARoom, double AS, double AP, bool AIsOchag, bool AAutoPAvl,
                      int APoints)
    {
        TRoom *room =
            Run.AddRoom(AS, AP, ARoom->Height, ARoom->StartLux, ARoom->Gd, ARoom->hr, ARoom->GetName(),
                        ARoom->Floor(), AAutoPAvl, AIsOchag, APoints, ARoom->ID());
        // Points are numbered from 0 but named from "1".
        for (int k = 0; k < APoints; ++k)
            room->AddCalcPoint(k, 1.7, QString::number(k + 1), 0);
        // Runs after the points are added, so that their entries get the times too.
        for (auto &e : room->FDataList)
            SetTimes(*e, Run.ModelParams.Tmodel);
        return room;
    }

    static void SetTimes(TRoomData &AEntry, double AValue)
    {
        AEntry.t_OFP_T = AEntry.t_OFP_L = AEntry.t_OFP_RoO2 = AEntry.t_OFP_q = AValue;
        AEntry.t_OFP_Roi[0] = AEntry.t_OFP_Roi[1] = AEntry.t_OFP_Roi[2] = AValue;
    }
};
