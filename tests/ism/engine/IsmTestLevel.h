/*
 * Builds a one-level simulation from a text drawing and keeps what it reports, so that a test can
 * check the outcome afterwards. The constructor sets the map and scale, hooks the log and exit
 * callbacks, then collects the candidate end cells from the finished map. Tests add persons
 * through Walker, run the level themselves and query the recorded lines and exits.
 */
#pragma once
// Small levels drawn as text (legend of IsmTestGrid.h) for the step-loop tests: 2 cells per metre,
// a density band of 5 x 2 m, safe cells and flight cells as candidate end cells.
#include "IsmTestGrid.h"

#include "ism/engine/IsmProject.h"

#include <QStringList>

#include <memory>
#include <vector>

struct TIsmExitRecord {
    int XqIndex = 0;
    int Step = 0;
    bool Virtual = false;
    bool InEnd = false;
    THPointList Points;
    std::vector<int> Steps;        // step of every history item
    std::vector<int> PointIndexes; // its last path point
    bool Dead = false;
};

// A level with its log and its exits recorded.
struct TIsmTestLevel {
    std::unique_ptr<TIsmProject> Level;
    QStringList Log;
    // Runs parallel to Log: entry i is the person index passed with line i.
    std::vector<int> LogPersons;
    std::vector<TIsmExitRecord> Exits;

    explicit TIsmTestLevel(const QStringList &ARows, bool AIsStairUp = false, int ALevel = 0)
        : Level(std::make_unique<TIsmProject>(0, ALevel, AIsStairUp))
    {
        Level->SetMap(IsmMapFromText(ARows));
        // At 0.5 m a cell, the length of 10 cells below is 5 m and the width of 4 cells is 2 m.
        Level->SetMeterCountOnCell(0.5);
        Level->SetStreamLength(10);
        Level->SetStreamWidth(4);
        // Both handlers capture this, so the object must stay where it was built; after a move
        // they would still write to the old one.
        Level->OnLog = [this](TIsmProject *, const QString &AText, int AIndex, bool &) {
            Log << AText;
            LogPersons.push_back(AIndex);
        };
        Level->OnPersonExit = [this](TIsmProject *ASender, TIsmPerson *APerson, bool AVirtual) {
            // The values follow the field order of TIsmExitRecord; the two empty braces are Steps
            // and PointIndexes, filled by the loop below.
            TIsmExitRecord r{APerson->XqIndex(),
                             ASender->StepIndex(),
                             AVirtual,
                             APerson->InEnd(),
                             APerson->History().Points(),
                             {},
                             {},
                             APerson->IsDead()};
            for (const TIsmHistoryItem &h : APerson->History()) {
                r.Steps.push_back(h.StepIndex);
                r.PointIndexes.push_back(h.PointIndex);
            }
            Exits.push_back(r);
        };
        FillEndPoints();
    }

    // Safe cells and cells of flight 0 as candidates, the flight leading to level ANextLevel.
    void FillEndPoints(int AFlightNextLevel = 0)
    {
        TIsmMap &map = Level->Map();
        map.CalcClearance(true);
        // Corners are cell indices, so a 6 by 4 map gives (0,0), (5,0), (5,3), (0,3).
        const TIsmPolygon all{
            {0, 0}, {map.Width() - 1, 0}, {map.Width() - 1, map.Height() - 1}, {0, map.Height() - 1}};
        Level->EndPointList().clear();
        map.PointListByClearance(SafeZone(0), all, Level->EndPointList(), 1, 255);
        map.PointListByClearance(SafeZone(1), all, Level->EndPointList(), 1, 255);
        // Guarded so that a repeated call does not add a second entry.
        if (Level->StairList().Count() == 0)
            Level->StairList().AddStairProp(std::int16_t(AFlightNextLevel), false, true, 1.0);
        map.PointListByClearance(StairZone(0), all, Level->EndPointList(), 1, 255);
    }

    // The level takes ownership; the returned pointer is only borrowed.
    TIsmPerson *Walker(int AIndex, QPoint APos, int ASize = 1, int AGroup = 0)
    {
        auto p = std::make_unique<TIsmPerson>(AIndex);
        p->SetName(QStringLiteral("Ч%1").arg(AIndex));
        p->SetCurrentPos(APos);
        p->SetSize(TIsmClearance(ASize));
        p->SetMMGroup(AGroup);
        p->SetSquareProj(0.1);
        p->SetSquareProjCell(1);
        return Level->AddPerson(std::move(p));
    }

    int CountLog(const QString &APrefix) const
    {
        int n = 0;
        for (const QString &l : Log)
            n += l.startsWith(APrefix) ? 1 : 0;
        return n;
    }
    // Gives the earliest record of that person, or nullptr if there is none. The pointer goes into
    // Exits, so a later exit may invalidate it.
    const TIsmExitRecord *ExitOf(int AXqIndex) const
    {
        for (const TIsmExitRecord &e : Exits)
            if (e.XqIndex == AXqIndex)
                return &e;
        return nullptr;
    }
};
