#pragma once
// Turns the building plan into the levels and grids of the individual-flow simulation, and
// writes the simulation's results back into the histories of the plan's persons.
// A converter is a short-lived object over one plan and one cell size; it owns nothing.
#include "base/uPolygons.h"
#include "ism/engine/IsmProject.h"

#include <QPolygon>
#include <QRect>
#include <QString>

#include <functional>

class TGraphicXQ;
class TXqPerson;

using TPolygonFillProc = std::function<void(int AX, int AY)>;

// Paints polygons into a grid; spans are clipped to the grid.
class TPoligonFiller : public TCustomPoligonFiller {
public:
    explicit TPoligonFiller(TIsmMap *AMap);
    // AZoneIndex < 0 paints nothing and only calls AFillProc.
    void FillPoligon(const QPolygon &APoints, int AZoneIndex, bool AExclBounds,
                     const TPolygonFillProc &AFillProc);

protected:
    void DoFill(int FromX, int ToX, int Y) override;

private:
    TIsmMap *FMap;
    int FZoneIndex = -1;
    TPolygonFillProc FFillProc;
};

class TIsmConverter {
public:
    TIsmConverter(TGraphicXQ *AXq, int ACellOnMetr);

    int CellOnMetr() const { return FCellOnMetr; }
    double MinHeightArea() const { return FMinHeightArea; }
    void SetMinHeightArea(double v) { FMinHeightArea = v; }
    double MinWidthArea() const { return FMinWidthArea; }
    void SetMinWidthArea(double v) { FMinWidthArea = v; }
    // Length and width of the density band ahead of a person, m.
    double StreamLength() const { return FStreamLength; }
    void SetStreamLength(double v) { FStreamLength = v; }
    double StreamWidth() const { return FStreamWidth; }
    void SetStreamWidth(double v) { FStreamWidth = v; }

    // Plan units per cell side.
    double IsmCellSize() const;
    int MetrToCell(double AValueMetr, bool AIsRound) const;

    int PlanToCellCoord(double AValue) const;
    QPoint PlanToCell(const TIsmProject *AIsm, const QPoint &APoint) const;
    QPolygon PlanToCellPolygon(const TIsmProject *AIsm, const QPolygon &APoints) const;
    QRect PlanToCellRect(const TIsmProject *AIsm, const QRect &ARect) const;
    int CellToPlanCoord(int AValue) const;
    QPoint CellToPlan(const TIsmProject *AIsm, const QPoint &ACell) const;

    void ConvertIsmList(TIsmProjectList &AIsmList);
    void ConvertLevel(TIsmProject *AIsm);
    void ConvertMap(TIsmProject *AIsm, const QRect &ARect, bool AFillEndPoints);
    TIsmPerson *ConvertPerson(TIsmProject *AIsm, TXqPerson *APerson);
    void ConvertLocationPerson(TIsmProject *AIsm, const TXqPerson *AXqPerson, const QPoint &AXqPos,
                               TIsmPerson *AIsmPerson) const;
    TXqPerson *AddPersonResult(const TIsmProject *AIsm, const TIsmPerson *AIsmPerson);

private:
    void CheckCellOnMetr() const;
    double FloorScale(int AFloorIndex) const;
    bool HeightAllowed(double AHeight) const { return FMinHeightArea <= 0 || AHeight >= FMinHeightArea; }
    void Fill(TIsmProject *AIsm, const QPolygon &APlanPoints, int AZone, bool AExclBounds = false,
              const TPolygonFillProc &AProc = {});
    void FillBuildingBorder(TIsmProject *AIsm);
    void FillRooms(TIsmProject *AIsm);
    void FillEntries(TIsmProject *AIsm);
    void FillObstacles(TIsmProject *AIsm);
    void FillSafeAreas(TIsmProject *AIsm, TIsmPointList *AEndPoints);
    void FillStairs(TIsmProject *AIsm, TIsmPointList *AEndPoints);
    void FillDoors(TIsmProject *AIsm);

    TGraphicXQ *FXq;
    int FCellOnMetr;
    double FMinHeightArea = 0;
    double FMinWidthArea = 0;
    double FStreamLength = 5.0;
    double FStreamWidth = 2.0;
};
