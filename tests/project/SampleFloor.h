#pragma once
// A small office floor with a fire plan and an evacuation network, for painter tests, the
// screenshot and the benchmark of the painters.
#include "PainterTestUtils.h"
#include "base/u_YV_DrawingSets.h"
#include "plan/GraphicXQTestUtils.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FloorExport.h"

#include <QImage>

#include <gtest/gtest.h>

struct TSampleFloor : TPlanFixture {
    TTestSettings Settings;
    TYV_DrawingSets Sets;
    std::unique_ptr<THollant> Net;

    TSampleFloor()
    {
        Floors.Add(std::make_unique<TFloor>());
        Plan->SetFloorCount(1);
        Net = std::make_unique<THollant>(&Sets, &Floors);
        Net->AddEtag();
        Net->activ_etag = 1;
        Net->Fasten = false;
    }

    // The picture of the floor for the report's source data.
    QImage Picture()
    {
        TFloorExportModel model;
        model.Ovindra = Plan.get();
        model.GlobalState = Settings.State.get();
        QImage picture;
        EXPECT_TRUE(ExportFloorImageToSourceData(model, picture, 0, false));
        return picture;
    }

    int Node(quint8 AKind, int AX, int AY)
    {
        Net->MouseXY = QPoint(AX, AY);
        Net->AddNode(AKind);
        return Net->GetNodeSize();
    }

    // A corridor with offices on both sides, doors into it, windows, a fire room, a blocked door,
    // a union of two rooms, calculation points and a network along the corridor to the exit.
    void Build(int AOriginX = 40, int AOriginY = 40)
    {
        const int x0 = AOriginX, y0 = AOriginY;
        TGraphicRoom *hall = AddRoom(QStringLiteral("Коридор"), RectOutline(x0, y0 + 120, 600, 60));
        hall->KindId = 1;
        QList<TGraphicRoom *> top;
        for (int i = 0; i < 4; ++i) {
            TGraphicRoom *room =
                AddRoom(QStringLiteral("Каб. %1").arg(101 + i), RectOutline(x0 + i * 150, y0, 150, 120));
            top << room;
            AddDoor(RectOutline(x0 + i * 150 + 60, y0 + 117, 30, 6));
            AddDoor(RectOutline(x0 + i * 150 + 45, y0 - 3, 60, 6), 0, ptWindow);
            AddPoint(room, QString::number(i + 1), QPoint(x0 + i * 150 + 20, y0 + 20));
        }
        for (int i = 0; i < 3; ++i) {
            TGraphicRoom *room =
                AddRoom(QStringLiteral("Склад %1").arg(i + 1), RectOutline(x0 + i * 200, y0 + 180, 200, 140));
            TGraphicDoor *door = AddDoor(RectOutline(x0 + i * 200 + 80, y0 + 177, 40, 6));
            if (i == 2)
                door->SetIsBlocked(true);
            if (i == 1)
                room->SetInCalc(false);
        }
        top[0]->SetFire(true);
        Plan->SetFireRoom(top[0]);
        Plan->UnionRooms({top[2], top[3]});
        // Exit door at the corridor's end.
        AddDoor(RectOutline(x0 + 597, y0 + 135, 6, 30));

        const int a = Node(ntEnter, x0 + 75, y0 + 60);
        const int b = Node(ntNode, x0 + 75, y0 + 150);
        const int c = Node(ntEnter, x0 + 375, y0 + 60);
        const int d = Node(ntNode, x0 + 375, y0 + 150);
        const int e = Node(ntExit, x0 + 640, y0 + 150);
        Net->AddArea(a, b, atDoorway);
        Net->AddArea(b, d, atHorizontal);
        Net->AddArea(c, d, atDoorway);
        Net->AddArea(d, e, atHorizontal);
    }
};
