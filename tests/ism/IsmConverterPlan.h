#pragma once
// Plans for the converter and driver tests: floors at 0.01 m per plan unit (10 plan units a cell
// at 10 cells per metre), rooms, doors, safe areas and persons placed by plan coordinates.
#include "ism/engine/IsmClasses.h"
#include "plan/GraphicXQTestUtils.h"
#include "plan/u_XqIsmClasses.h"

#include <QFile>
#include <QStringList>

#include <memory>

struct TIsmConverterPlan : TPlanFixture {
    explicit TIsmConverterPlan(int AFloors = 1)
    {
        for (int i = 1; i < AFloors; ++i)
            Plan->AddFloor();
        for (int i = 0; i < AFloors; ++i) {
            TScale *s = Floors.GetItem(i)->Scale();
            s->Points = {QPoint(0, 0), QPoint(100, 0)};
            s->SetLength(1);
            s->Update();
        }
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

    TImpassableObstacle *AddObstacle(const QPolygon &AOutline, int AFloor = 0)
    {
        auto o = std::make_unique<TImpassableObstacle>(AFloor);
        o->Bounds = AOutline;
        TImpassableObstacle *added = Plan->ImpassList().Add(std::move(o));
        Plan->SetupParent(added);
        return added;
    }

    TStairWay *AddFlight(const QPolygon &AOutline, int AFloor, bool AIsTop)
    {
        auto w = std::make_unique<TStairWay>(AFloor);
        w->Bounds = AOutline;
        w->SetIsTop(AIsTop);
        w->SetWidth(1);
        w->SetPLength(3);
        w->SetHeight(1.5);
        TStairWay *added = Plan->StairList().Add(std::move(w));
        Plan->SetupParent(added);
        return added;
    }

    // A person (by default of 0.125 m2, 0.5 m across) standing at a plan point.
    TXqPerson *AddPerson(const QString &AName, const QPoint &APos, int AFloor = 0, double ADelay = 0,
                         double ASquare = 0.125)
    {
        auto fresh = std::make_unique<TXqPerson>(AFloor);
        fresh->SetName(AName);
        fresh->SetStartPos(APos);
        fresh->SetSquareProj(ASquare);
        fresh->SetModelDelay(ADelay);
        TXqPerson *person = Plan->PersonList().Add(std::move(fresh));
        Plan->SetupParent(person);
        person->InitHistory(true);
        return person;
    }
};

// Zone codes of a grid as text: the special codes as digits, rooms 'a'.., doors 'D'.., safe areas
// 's'.., entries 'e', flights 'f', ramps 'r'.
inline QStringList IsmZoneDump(const TIsmMap &AMap)
{
    QStringList rows;
    for (int y = 0; y < AMap.Height(); ++y) {
        QString row;
        for (int x = 0; x < AMap.Width(); ++x) {
            const TIsmCell c = AMap.Items(x, y);
            const int n = ZoneNumber(c.ZoneIndex());
            QChar ch('?');
            if (c.ZoneIndex() == IsmZone::Narrowing)
                ch = 'n';
            else if (c.ZoneIndex() < 10)
                ch = QChar('0' + c.ZoneIndex());
            else if (c.IsRoom())
                ch = QChar('a' + n % 20);
            else if (c.IsDoor())
                ch = QChar('D' + n % 10);
            else if (c.IsSafe())
                ch = QChar('s' + n % 5);
            else if (c.IsEntry())
                ch = 'e';
            else if (c.IsStair())
                ch = 'f';
            else if (c.IsRamp())
                ch = 'r';
            row += ch;
        }
        rows << row;
    }
    return rows;
}
