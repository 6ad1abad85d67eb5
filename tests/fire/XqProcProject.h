#pragma once
// A project for the zone-model procedures: a base model with a row of rooms (the fire in the
// first, a window in it, doors between neighbours and one to the outside from the last), one
// calculation point per room, and one scenario copied from it. The message boxes, the results
// window and the dialogs of the procedures are recorded instead of shown.
#include "fire/ui/u_XQ_Proc.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/ProjectFakes.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "zone/ZoneTestModel.h"

#include <QPolygon>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <memory>

struct TXqProcProject {
    QTemporaryDir Dir;
    TFakeQuestion Question;
    std::unique_ptr<TFMScenario> Project;
    // "caption|text" of every message box, in order.
    QStringList Boxes;
    // Answers to the boxes with more than one button, in order; OK/Yes when none is left.
    std::deque<QMessageBox::StandardButton> Answers;
    // Pages the options dialog was opened on.
    QList<int> OptionPages;

    explicit TXqProcProject(int ARooms = 3)
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->SetOnModelBeforeChange(&Question);
        Project->New();
        BuildRooms(*Project->BaseModel(), ARooms);
        Project->AddNewModel(0, true, -1, -1);
        Project->StoreActiveModelIndex(0);
        Project->SetNeedSave(false);
        XqProcHooks() = {};
        XqProcHooks().Box = [this](QMessageBox::Icon, const QString &ACaption, const QString &AText,
                                   QMessageBox::StandardButtons AButtons) {
            Boxes << ACaption + QLatin1Char('|') + AText;
            if (AButtons == QMessageBox::Ok || Answers.empty())
                return AButtons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
            const QMessageBox::StandardButton answer = Answers.front();
            Answers.pop_front();
            return answer;
        };
        XqProcHooks().ModelOptions = [this](TFireModel *, int APage) {
            OptionPages << APage;
            return 0;
        };
    }
    ~TXqProcProject() { XqProcHooks() = {}; }

    TFireModel *Base() { return Project->BaseModel(); }
    TFireModel *Scenario() { return Project->GetModel(1); }
    TFireModel *Initial() { return Project->GetModel(-1); }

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

    // Rooms of 6 x 5 m, 3 m high, at 0.1 m a pixel; a short run of 300 s at 0.05 s.
    static void BuildRooms(TFireModel &AModel, int ARooms)
    {
        TGraphicXQ *plan = AModel.Ovindra();
        TScale *scale = AModel.FloorList()->GetItem(0)->Scale();
        scale->Points = {QPoint(0, 0), QPoint(100, 0)};
        scale->SetLength(10);
        scale->Update();
        TModelParams params = TypicalModelParams();
        params.step = 0.05;
        params.Tmodel = 300;
        params.DefaultRoomHr = 1.7;
        params.GorNagruzkaText = QStringLiteral("Административное помещение");
        plan->XQOptions()->ModelParams = params;
        QList<TGraphicRoom *> rooms;
        for (int i = 0; i < ARooms; ++i) {
            auto newRoom = std::make_unique<TGraphicRoom>(0);
            newRoom->SetName(QStringLiteral("П%1").arg(i + 1));
            newRoom->Bounds = Rect(i * 60, 0, 60, 50);
            newRoom->Height = 3;
            newRoom->StartLux = 50;
            newRoom->hr = 1.7;
            TGraphicRoom *room = plan->Rooms.Add(std::move(newRoom));
            plan->SetupParent(room);
            room->SetID(plan->Mapping()->Add(room, 0));
            auto newPoint = std::make_unique<TCalcPoint>(0);
            newPoint->SetName(QString::number(i + 1));
            newPoint->SetParent(room);
            TCalcPoint *point = room->CalcPointList()->Add(std::move(newPoint));
            point->SetPos(QPoint(i * 60 + 30, 25));
            point->SetHr(1.7);
            point->SetID(plan->Mapping()->Add(point, 0));
            rooms << room;
        }
        plan->SetFireRoom(rooms.front());
        AddDoor(*plan, Across(QPoint(20, 3), QPoint(20, -3)), ptWindow, 1.5, 1.2, 1);
        for (int i = 1; i < ARooms; ++i)
            AddDoor(*plan, Across(QPoint(i * 60 - 5, 20), QPoint(i * 60 + 5, 20)), ptDoor, 0.9, 2, 0);
        const int end = ARooms * 60;
        AddDoor(*plan, Across(QPoint(end - 5, 20), QPoint(end + 5, 20)), ptDoor, 0.9, 2, 0);
    }

    static void AddDoor(TGraphicXQ &APlan, const QPolygon &AOutline, TProemType AType, double AWidth,
                        double AHeight, double ABottom)
    {
        auto newDoor = std::make_unique<TGraphicDoor>(AType);
        newDoor->SetFloor(0);
        newDoor->Bounds = AOutline;
        newDoor->Width = AWidth;
        newDoor->Height = AHeight;
        newDoor->Bottom = ABottom;
        newDoor->opened_percent = 100;
        TGraphicDoor *door = APlan.Doors.Add(std::move(newDoor));
        APlan.SetupParent(door);
        door->SetID(APlan.Mapping()->Add(door, 0));
    }
};
