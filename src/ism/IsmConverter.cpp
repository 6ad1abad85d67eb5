/*
 * Paints each level of a plan into a grid of zone numbers, places the starting persons on it, and
 * later carries their simulated paths back into plan coordinates. ConvertIsmList makes one project
 * per calculated floor and level; ConvertLevel then sizes and paints the map through ConvertMap
 * and adds the persons, who need the finished map to find a passable cell. Later shapes overwrite
 * earlier ones, so the order of the Fill methods is part of the result. Points pass between plan
 * and cells through the offset of the project's current map, so AddPersonResult must run while
 * that map is still in place.
 */
#include "ism/IsmConverter.h"

#include "base/FloatUtils.h"
#include "base/misc.h"
#include "base/misc_Geometry.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqIsmClasses.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <memory>

// ---- Polygon filler ---------------------------------------------------------------------------

TPoligonFiller::TPoligonFiller(TIsmMap *AMap) : FMap(AMap)
{
    QV_CHECK(AMap);
}

void TPoligonFiller::FillPoligon(const QPolygon &APoints, int AZoneIndex, bool AExclBounds,
                                 const TPolygonFillProc &AFillProc)
{
    // The base class hands over bare spans through DoFill, so the zone and the procedure travel in
    // fields. Each call overwrites both, which lets one filler serve several polygons in turn.
    FZoneIndex = AZoneIndex;
    FFillProc = AFillProc;
    TCustomPoligonFiller::FillPoligon(APoints, AExclBounds);
}

void TPoligonFiller::DoFill(int FromX, int ToX, int Y)
{
    // An object drawn beyond the modelled area paints only what lies on the grid.
    if (Y < 0 || Y >= FMap->Height())
        return;
    // Both ends of the span are inclusive. A span from -3 to 12 on a grid 10 cells wide paints
    // cells 0 to 9; one wholly outside leaves from above to, and the loop does not run.
    const int from = std::max(FromX, 0);
    const int to = std::min(ToX, FMap->Width() - 1);
    for (int x = from; x <= to; ++x) {
        // The zone is written before the procedure runs, so a procedure that reads the cell sees
        // the new zone.
        if (FZoneIndex >= 0)
            FMap->SetZoneIndex(x, Y, std::uint16_t(FZoneIndex));
        if (FFillProc)
            FFillProc(x, Y);
    }
}

// ---- Converter --------------------------------------------------------------------------------

TIsmConverter::TIsmConverter(TGraphicXQ *AXq, int ACellOnMetr) : FXq(AXq), FCellOnMetr(ACellOnMetr) {}

void TIsmConverter::CheckCellOnMetr() const
{
    // The upper limit also keeps the cells of one square metre, 50 * 50 = 2500, within the 16 bits
    // that ConvertPerson casts them to.
    if (FCellOnMetr < 1 || FCellOnMetr > 50)
        throw EQvError(
            QStringLiteral("Число ячеек на метр должно быть от 1 до 50 (задано %1)").arg(FCellOnMetr));
}

double TIsmConverter::FloorScale(int AFloorIndex) const
{
    TFloorList *floors = FXq ? FXq->FloorList() : nullptr;
    // 0 means "no scale": there is no plan, no floor list or no such floor. IsmCellSize refuses to
    // work with it, as it would divide by it.
    if (!floors || !floors->AllowIndex(AFloorIndex))
        return 0;
    return floors->GetItem(AFloorIndex)->Scale()->Scale();
}

double TIsmConverter::IsmCellSize() const
{
    QV_ASSERT(FXq && FXq->FloorList() && FXq->FloorList()->Count() > 0 && FloorScale(0) > 0,
              "Не задан масштаб первого этажа");
    // The scale is metres per plan unit. At 0.05 m per unit and 4 cells per metre, a metre is 20
    // units and a cell 5. The first floor's scale serves every floor, so cells have one size
    // throughout the building.
    return 1.0 / FloorScale(0) / FCellOnMetr;
}

int TIsmConverter::MetrToCell(double AValueMetr, bool AIsRound) const
{
    const double v = AValueMetr * FCellOnMetr;
    // At 4 cells per metre, 0.45 m gives 1.8: 2 cells when rounded, 1 when truncated. The 1e-9
    // keeps a product that should be whole, but came out as 28.999999999999996, from losing a
    // cell. Negative lengths become 0.
    return int(std::clamp<std::int64_t>(AIsRound ? Round(v) : Trunc(v + 1e-9), 0, 65535));
}

int TIsmConverter::PlanToCellCoord(double AValue) const
{
    // With 5 units per cell, 23 lies in cell 4. The small addition keeps a point exactly on a cell
    // edge from dropping into the cell before it through a division error.
    return int(Trunc(AValue / IsmCellSize() + 1e-7));
}

QPoint TIsmConverter::PlanToCell(const TIsmProject *AIsm, const QPoint &APoint) const
{
    const QPoint offset = AIsm->Map().Offset();
    // The offset is taken off after the truncation, so a plan point falls into the same
    // building-wide cell on every level, whatever the origin of that level's map.
    return QPoint(PlanToCellCoord(APoint.x()) - offset.x(), PlanToCellCoord(APoint.y()) - offset.y());
}

QPolygon TIsmConverter::PlanToCellPolygon(const TIsmProject *AIsm, const QPolygon &APoints) const
{
    QPolygon result;
    for (const QPoint &p : APoints)
        result << PlanToCell(AIsm, p);
    return result;
}

// The result includes both corner cells. With 5 units per cell, a width of 100 from x = 0 reaches
// from cell 0 to cell 20, which is 21 cells.
QRect TIsmConverter::PlanToCellRect(const TIsmProject *AIsm, const QRect &ARect) const
{
    if (ARect.isEmpty())
        return QRect(0, 0, 0, 0);
    // The plan's rectangles reach to their far edges (x + width), which the grid covers too.
    return QRect(PlanToCell(AIsm, ARect.topLeft()),
                 PlanToCell(AIsm, QPoint(RectRight(ARect), RectBottom(ARect))));
}

int TIsmConverter::CellToPlanCoord(int AValue) const
{
    // Gives the near edge of the cell. Plan coordinates are whole, so the fraction is dropped:
    // with 3.33 units per cell, cell 4 starts at 13, and 13 converts back to cell 3. Do not count
    // on an exact round trip.
    return int(Trunc(IsmCellSize() * AValue));
}

QPoint TIsmConverter::CellToPlan(const TIsmProject *AIsm, const QPoint &ACell) const
{
    const QPoint offset = AIsm->Map().Offset();
    return QPoint(CellToPlanCoord(ACell.x() + offset.x()), CellToPlanCoord(ACell.y() + offset.y()));
}

void TIsmConverter::ConvertIsmList(TIsmProjectList &AIsmList)
{
    CheckCellOnMetr();
    // The projects are appended, so a list that already holds levels is refused rather than filled
    // with duplicates.
    QV_CHECK(AIsmList.Count() == 0);
    for (int i = 0; i < FXq->FloorCount(); ++i) {
        if (!FXq->GetInCalcFloor(i, 1))
            continue;
        const int top = FXq->StairList().TopLevelInFloor(i);
        // Persons climb out of an underground floor and walk down from the others. The flag goes
        // into each project of the floor, and FillStairs reads it back as IsStairUp.
        const bool up = FXq->FloorList()->IsUnderground(i);
        for (int level = 0; level <= top; ++level)
            AIsmList.Add(std::make_unique<TIsmProject>(i, level, up));
    }
}

void TIsmConverter::ConvertLevel(TIsmProject *AIsm)
{
    // Truncated, not rounded, so the minimum is never stricter than the width asked for. The cap
    // comes before the cast to the narrower clearance type.
    AIsm->SetMinClearance(TIsmClearance(std::min(MetrToCell(FMinWidthArea, false), 255)));
    AIsm->SetStreamLength(MetrToCell(FStreamLength, true));
    AIsm->SetStreamWidth(MetrToCell(FStreamWidth, true));
    const QRect rect = FXq->CalcModellingArea(AIsm->Floor(), quint8(AIsm->Level()));
    ConvertMap(AIsm, rect, true);
    // The old persons go first, so converting a level again does not enter them twice. This must
    // follow ConvertMap, because ConvertPerson tests cells of the new map and uses its offset.
    AIsm->PersonList().Clear();
    TXqPersonList &persons = FXq->PersonList();
    for (int i = 0; i < persons.Count(); ++i)
        ConvertPerson(AIsm, persons.GetItem(i));
}

void TIsmConverter::ConvertMap(TIsmProject *AIsm, const QRect &ARect, bool AFillEndPoints)
{
    CheckCellOnMetr();
    AIsm->SetMeterCountOnCell(1.0 / FCellOnMetr);
    AIsm->ExclZoneIndexes().Clear();
    // PlanToCellRect subtracts the offset of the current map. The one-cell map stands in while the
    // new one is measured, so that the offset of an earlier map does not shift the rectangle.
    AIsm->SetMap(std::make_unique<TIsmMap>(1, 1));
    const QRect r = PlanToCellRect(AIsm, ARect);
    AIsm->SetMap(std::make_unique<TIsmMap>(TIsmRect{r.left(), r.top(), r.right(), r.bottom()}));
    TIsmPointList *endPoints = AFillEndPoints ? &AIsm->EndPointList() : nullptr;
    if (AIsm->Level() > 0) {
        // Above level 0 there are only entries and flights, so everything is wall until one of
        // them is painted over it.
        AIsm->Map().Clear(IsmZone::Wall);
        FillEntries(AIsm);
        FillStairs(AIsm, endPoints);
        return;
    }
    // At level 0 the ground starts free, the building is filled in as solid, and the rooms are
    // then cut out of it. Doors come last because FillDoors reads the zones already lying on both
    // sides of each door.
    AIsm->Map().Clear(IsmZone::Free);
    FillBuildingBorder(AIsm);
    FillRooms(AIsm);
    FillEntries(AIsm);
    FillObstacles(AIsm);
    FillSafeAreas(AIsm, endPoints);
    FillStairs(AIsm, endPoints);
    FillDoors(AIsm);
}

void TIsmConverter::Fill(TIsmProject *AIsm, const QPolygon &APlanPoints, int AZone, bool AExclBounds,
                         const TPolygonFillProc &AProc)
{
    TPoligonFiller filler(&AIsm->Map());
    filler.FillPoligon(PlanToCellPolygon(AIsm, APlanPoints), AZone, AExclBounds, AProc);
}

void TIsmConverter::FillBuildingBorder(TIsmProject *AIsm)
{
    // Only the first border counts. Without one, the space between and around the rooms stays free
    // and can be walked on.
    if (FXq->BuildingBorder().Count() > 0)
        Fill(AIsm, FXq->BuildingBorder().GetItem(0)->Bounds, IsmZone::Wall);
}

void TIsmConverter::FillRooms(TIsmProject *AIsm)
{
    const double scale = FloorScale(AIsm->Floor());
    for (int i = 0; i < FXq->Rooms.Count(); ++i) {
        TGraphicRoom *room = FXq->Rooms.GetItem(i);
        if (room->Floor() != AIsm->Floor() || room->KindId > 1 || !room->IsInCalc() ||
            !HeightAllowed(room->Height))
            continue;
        const QPolygon cells = PlanToCellPolygon(AIsm, room->Bounds);
        // Taken before the room is added, so the zone number matches the room's place in RoomList.
        // Skipped rooms use up no number.
        const int index = AIsm->RoomList().Count();
        AIsm->RoomList().Add(std::make_unique<TIsmRoom>(&AIsm->Map(), TIsmPolygon(cells.begin(), cells.end()),
                                                        int(Trunc(room->Tofp()))));
        Fill(AIsm, room->Bounds, RoomZone(index));
        // The narrowings are worked out against the doors, so they are refreshed before being
        // read. They are painted after the room, over its zone.
        room->RefreshNarrows(FXq->Doors);
        for (int n = 0; n < room->Narrows.size(); ++n) {
            QPolygon narrow;
            if (room->NarrowBoundsByIndex(narrow, n, scale))
                Fill(AIsm, narrow, IsmZone::Narrowing);
        }
    }
}

void TIsmConverter::FillEntries(TIsmProject *AIsm)
{
    int k = 0;
    for (int i = 0; i < FXq->EntryList().Count(); ++i) {
        TEntryWay *entry = FXq->EntryList().GetItem(i);
        if (!entry->InLevel(AIsm->Floor(), quint8(AIsm->Level())) || !entry->IsInCalc())
            continue;
        // k counts painted entries only, so their zones run without gaps. Safe areas differ: they
        // keep their index in the plan's list.
        Fill(AIsm, entry->Bounds, EntryZone(k++));
    }
}

void TIsmConverter::FillObstacles(TIsmProject *AIsm)
{
    for (int i = 0; i < FXq->ImpassList().Count(); ++i) {
        TImpassableObstacle *o = FXq->ImpassList().GetItem(i);
        if (o->InFloor(AIsm->Floor()))
            Fill(AIsm, o->Bounds, IsmZone::Wall);
    }
}

void TIsmConverter::FillSafeAreas(TIsmProject *AIsm, TIsmPointList *AEndPoints)
{
    for (int i = 0; i < FXq->SafeAreaList().Count(); ++i) {
        TSafeArea *safe = FXq->SafeAreaList().GetItem(i);
        if (!safe->InFloor(AIsm->Floor()) || !safe->IsInCalc())
            continue;
        // The zone carries the index in the plan's own list, skipped areas included, so it leads
        // straight back to the plan's safe area.
        Fill(AIsm, safe->Bounds, SafeZone(i));
        if (AEndPoints) {
            const QPolygon cells = PlanToCellPolygon(AIsm, safe->Bounds);
            AIsm->Map().PointListByClearance(SafeZone(i), TIsmPolygon(cells.begin(), cells.end()),
                                             *AEndPoints, 1, 255);
        }
    }
}

void TIsmConverter::FillStairs(TIsmProject *AIsm, TIsmPointList *AEndPoints)
{
    // nl is the level a flight leads to from here, or -1 when persons do not leave this level by
    // it. It decides which edge is drawn as the way out and whether the flight supplies end
    // points.
    const int floor = AIsm->Floor();
    const int level = AIsm->Level();
    const int top = FXq->StairList().TopLevelInFloor(floor);
    const bool exitLevel = FXq->FloorList()->IsFirst(floor) && level == 0;
    for (int i = 0; i < FXq->StairList().Count(); ++i) {
        TStairWay *w = FXq->StairList().GetItem(i);
        if (!w->IsInCalc())
            continue;
        const bool here = w->InLevel(floor, quint8(level));
        int nl = -1;
        // A flight that persons walk up into this level from the level below: its upper part lies
        // here, and whoever comes up over it goes on climbing to its landing edge on this level.
        bool arriving = false;
        if (AIsm->IsStairUp()) {
            const bool fromBelow = (level > 0 && !w->IsTop() && w->InLevel(floor, quint8(level - 1))) ||
                                   (level == 0 && w->IsTop() && w->Floor() == floor - 1);
            // Climbing, a top flight leads to level 0 of the next floor, and another one to the
            // level above its own. On the floor's last level a flight that is not a top one leads
            // nowhere.
            if (here)
                nl = w->IsTop() ? 0 : (level < top ? w->Level() + 1 : -1);
            else if (fromBelow)
                arriving = true;
            else
                continue;
        } else {
            const bool below = (level > 0 && w->InLevel(floor, quint8(level - 1))) ||
                               (level == 0 && w->Floor() == floor - 1 && w->IsTop());
            if (!here && !below)
                continue;
            // Walking down, persons leave by the flights lying below. On level 0 of floor 2, the
            // top flight of floor 1 at level 3 gets nl = 3; on level 3 itself the same flight is
            // "here" and gets -1.
            nl = here ? -1 : w->Level();
            // Nobody leaves the ground floor's own level by the stairs: the basement's top flight
            // arrives on it.
            if (nl >= 0 && exitLevel) {
                nl = -1;
                arriving = true;
            }
        }
        auto *ramp = dynamic_cast<TRamp *>(w);
        int zone = 0;
        int edge = IsmZone::StairEntry;
        if (ramp) {
            const int k = AIsm->StairList().AddStairProp(std::int16_t(nl), ramp->IsFlat(), ramp->CanAsStair(),
                                                         ramp->KV(), arriving);
            zone = RampZone(k);
            edge = ramp->CanAsStair() ? IsmZone::StairRamp : IsmZone::RampEntry;
        } else {
            const int k = AIsm->StairList().AddStairProp(std::int16_t(nl), false, true, w->KV(), arriving);
            zone = StairZone(k);
        }
        // The body is painted without its bounds; the edge lines below then give the two ends
        // their own codes. A polygon with fewer than four corners keeps its body but gets no edges
        // and no end points.
        Fill(AIsm, w->Bounds, zone, true);
        const QPolygon cells = PlanToCellPolygon(AIsm, w->Bounds);
        if (cells.size() < 4)
            continue;
        auto edgeLine = [&](int a, int b, int code) {
            AIsm->Map().BuildLineItem(cells[a], cells[b], std::uint16_t(code));
        };
        // Corners 0 and 1 form one end of the flight, 2 and 3 the other. Persons leave by the
        // second end when climbing and by the first when walking down, so the roles of the ends
        // swap with the direction.
        if (nl >= 0) {
            if (AIsm->IsStairUp())
                edgeLine(2, 3, edge);
            else
                edgeLine(0, 1, edge);
            if (AEndPoints)
                AIsm->Map().PointListByClearance(zone, TIsmPolygon(cells.begin(), cells.end()), *AEndPoints,
                                                 1, 255);
        } else if (arriving) {
            edgeLine(0, 1, IsmZone::Landing);
        } else if (AIsm->IsStairUp()) {
            edgeLine(0, 1, IsmZone::Landing);
            edgeLine(2, 3, edge);
        } else {
            edgeLine(2, 3, IsmZone::Landing);
            if (!w->IsTop())
                edgeLine(0, 1, edge);
        }
    }
}

namespace {

// The first passable zone at a cell or, in this order, left, right, above and below it.
int IsmSideZone(const TIsmMap &AMap, const QPoint &AP, int ASkip)
{
    const QPoint around[] = {AP, AP + QPoint(-1, 0), AP + QPoint(1, 0), AP + QPoint(0, -1),
                             AP + QPoint(0, 1)};
    for (const QPoint &p : around) {
        const TIsmCell c = AMap.CellOrEmpty(p.x(), p.y());
        // ASkip lets the search for the far side of a thin door pass over the zone already found
        // on the near side. With -1 no zone is skipped; a result of 0 means that none was found.
        if (!c.IsImpass() && c.ZoneIndex() != ASkip)
            return c.ZoneIndex();
    }
    return 0;
}

// A room's narrowing along the wall of a door would shut the door: the strip in front of the
// door's first face, as deep as the narrowing, takes the zone that lies beyond the narrowing.
void OpenNarrowing(TIsmMap &AMap, const QPolygon &ADoor)
{
    // No strip inside the grid can be deeper than this, so the loop ends even when the narrowing
    // does not.
    const int limit = AMap.Width() + AMap.Height();
    QPolygon strip;
    int r = 1;
    for (; r <= limit; ++r) {
        // Started afresh from the door each time, because RectifyQuad changes the quad in place.
        strip = ADoor;
        // A negative width puts the strip on the side of the face away from the door.
        if (!RectifyQuad(strip, 0, -r, 1))
            return;
        if (AMap.ZoneIndex(strip[2].x(), strip[2].y()) != IsmZone::Narrowing ||
            AMap.ZoneIndex(strip[3].x(), strip[3].y()) != IsmZone::Narrowing)
            break;
    }
    // A depth of 1 means the narrowing does not cover the whole face, so there is nothing to open.
    // With a narrowing 3 cells deep, the loop stops at 4 and that strip is painted.
    if (r == 1 || r > limit)
        return;
    // The loop stopped because at least one outer corner had left the narrowing, so one of the two
    // gives the zone beyond it.
    int zone = AMap.ZoneIndex(strip[2].x(), strip[2].y());
    if (zone == IsmZone::Narrowing)
        zone = AMap.ZoneIndex(strip[3].x(), strip[3].y());
    TPoligonFiller(&AMap).FillPoligon(strip, zone, false, {});
}

} // namespace

void TIsmConverter::FillDoors(TIsmProject *AIsm)
{
    TIsmMap &map = AIsm->Map();
    for (int i = 0; i < FXq->Doors.Count(); ++i) {
        TGraphicDoor *d = FXq->Doors.GetItem(i);
        if (d->IsBlocked() || d->ProemType == ptWindow || !d->InFloor(AIsm->Floor()) || !d->IsInCalc() ||
            !HeightAllowed(d->Height))
            continue;
        const QPolygon cells = PlanToCellPolygon(AIsm, d->Bounds);
        if (cells.size() < 4)
            continue;
        if (cells.size() == 4) {
            OpenNarrowing(map, cells);
            // The corners in reverse order make the opposite face the first one, so the same
            // function opens the other side.
            OpenNarrowing(map, QPolygon{cells[3], cells[2], cells[1], cells[0]});
        }
        int z1 = IsmSideZone(map, cells[0], -1);
        if (z1 == 0)
            z1 = IsmSideZone(map, cells[1], -1);
        // Corner 2 looks for a zone other than z1. Corner 3 then accepts any, so a door standing
        // within a single zone gets z1 on both sides instead of being dropped.
        int z2 = IsmSideZone(map, cells[2], z1);
        if (z2 == 0)
            z2 = IsmSideZone(map, cells[3], -1);
        // A door whose sides cannot be told apart is left out; the rest of the plan converts.
        if (z1 == 0 || z2 == 0) {
            AIsm->Log(QStringLiteral("Ошибка двери: ") + d->GetName());
            continue;
        }
        const int index = AIsm->DoorList().Count();
        TIsmDoor *door = AIsm->DoorList().Add(std::make_unique<TIsmDoor>(&map, d->Width));
        const int zone = DoorZone(index);
        door->SetZoneIndex1(std::uint16_t(z1));
        door->SetZoneIndex2(std::uint16_t(z2));
        TPoligonFiller filler(&map);
        // Zone -1 leaves the painting to the procedure, which keeps the cells of a safe area as
        // they are where a door overlaps it.
        filler.FillPoligon(cells, -1, false, [&](int x, int y) {
            if (!map.CellOrEmpty(x, y).IsSafe())
                map.SetZoneIndex(x, y, std::uint16_t(zone));
        });
        // The approach strips: 2 m across the door from each face.
        auto strip = [&](QPolygon AQuad, int AOther, TPointList &AOut) {
            // A positive width runs from the face through the door, so the strip holds the door
            // itself and the zone on its far side. At 4 cells per metre it is 8 cells deep. Cells
            // of other zones are left out.
            if (!RectifyQuad(AQuad, 0, 2.0 * FCellOnMetr, 1))
                return;
            filler.FillPoligon(AQuad, -1, false, [&](int x, int y) {
                const int z = map.ZoneIndex(x, y);
                if (z == zone || z == AOther)
                    AOut.append(QPoint(x, y));
            });
        };
        strip(cells, z2, door->Points1());
        strip(QPolygon{cells[3], cells[2], cells[1], cells[0]}, z1, door->Points2());
    }
}

TIsmPerson *TIsmConverter::ConvertPerson(TIsmProject *AIsm, TXqPerson *APerson)
{
    // Only the persons who start on the level: those coming over a flight from another level are
    // handed over by the run, which prepares the level first.
    if (APerson->State() != psMoving || !APerson->IsInCalc() ||
        !APerson->InLevel(AIsm->Floor(), quint8(AIsm->Level())))
        return nullptr;
    // The index in the plan's list and the name are what AddPersonResult later uses to find the
    // person again.
    auto person = std::make_unique<TIsmPerson>(FXq->PersonList().IndexOf(APerson));
    person->SetName(APerson->GetName());
    person->SetMMGroup(APerson->MMGroup());
    person->StepStatus().SkipStep(FXq->PersonModelDelay(APerson, false));
    ConvertLocationPerson(AIsm, APerson, APerson->StartPos(), person.get());
    person->SetSquareProj(APerson->SquareProj());
    // The projection area in cells, rounded up: at 4 cells per metre, 0.1 m2 is 1.6 and becomes 2.
    person->SetSquareProjCell(std::uint16_t(std::max(
        0, CeilEps(double(std::uint16_t(FCellOnMetr * FCellOnMetr)) * APerson->SquareProj(), 0.01))));
    const TIsmMap &map = AIsm->Map();
    const QPoint c = person->CurrentPos();
    // Converting to cells moves the corner left and up, possibly into the wall beside the person,
    // so the cells to the right and below are tried too. Only this one cell is tested, not the
    // whole body.
    const QPoint tries[] = {c, c + QPoint(1, 0), c + QPoint(0, 1), c + QPoint(1, 1)};
    bool placed = false;
    for (const QPoint &p : tries) {
        if (map.IsCellIndexValid(p.x(), p.y()) && !map.IsImpass(p.x(), p.y())) {
            person->SetCurrentPos(p);
            placed = true;
            break;
        }
    }
    // Persons the level cannot take are left out of the run; the log says who and why.
    if (!placed) {
        AIsm->Log(
            QStringLiteral("Человек %1 исключен из расчета: его место вне расчетной области или непроходимо")
                .arg(person->DispName()));
        return nullptr;
    }
    // The name is copied because the person is moved away in the next call, which may refuse it.
    const QString name = person->DispName();
    TIsmPerson *added = AIsm->AddPerson(std::move(person));
    if (!added)
        AIsm->Log(QStringLiteral("Человек %1 исключен из расчета: на уровне нет подходящего для него выхода")
                      .arg(name));
    return added;
}

void TIsmConverter::ConvertLocationPerson(TIsmProject *AIsm, const TXqPerson *AXqPerson, const QPoint &AXqPos,
                                          TIsmPerson *AIsmPerson) const
{
    const QRect rect = AXqPerson->ClipRect(FloorScale(AIsm->Floor()), AXqPos);
    int size = CeilEps(FCellOnMetr * AXqPerson->Size(), 0.01);
    const QPoint cur = PlanToCell(AIsm, rect.topLeft());
    AIsmPerson->SetCurrentPos(cur);
    const QPoint offset = AIsm->Map().Offset();
    const double cell = IsmCellSize();
    // Tests whether size cells from the corner stay within the person's rectangle. With 5 units
    // per cell, a rectangle from 20 to 27 starts in cell 4; two cells would end at 29, so the size
    // drops from 2 to 1.
    const bool fits = rect.right() >= CeilEps(cell * (offset.x() + cur.x() + size), 0.01) - 1 &&
                      rect.bottom() >= CeilEps(cell * (offset.y() + cur.y() + size), 0.01) - 1;
    // A person is never smaller than one cell.
    if (!fits && size > 1) {
        --size;
        AIsmPerson->SetSizeChanged(true);
        AIsm->Log(QStringLiteral("Изменен размер человека"), AIsm->PersonList().Count());
    }
    AIsmPerson->SetSize(TIsmClearance(std::clamp(size, 1, 255)));
}

TXqPerson *TIsmConverter::AddPersonResult(const TIsmProject *AIsm, const TIsmPerson *AIsmPerson)
{
    TXqPersonList &persons = FXq->PersonList();
    if (!persons.AllowIndex(AIsmPerson->XqIndex()))
        return nullptr;
    TXqPerson *person = persons.GetItem(AIsmPerson->XqIndex());
    // Both index and name must match, so a result is not written to another person if the list has
    // changed since the conversion.
    if (!person || person->GetName() != AIsmPerson->Name())
        return nullptr;
    const int w = FXq->PersonBounds(person, AIsm->Floor()).width();
    // The simulation keeps a person's top left cell, so half the width is added to reach the
    // middle. A width of 8 gives 4, and 9 gives 5.
    const QPoint shift((w + 1) / 2, (w + 1) / 2);
    const THPointList &points = AIsmPerson->History().Points();
    TXqHistoryList &history = person->History();
    QPoint lastWritten;
    int prev = -1;
    // Writes the points not yet written up to ATo, so each goes in once and ahead of its record.
    // For records at points 0, 0 and 2 it writes point 0, then nothing, then 1 and 2.
    auto writePoints = [&](int ATo) {
        for (int k = prev + 1; k <= ATo && k < points.size(); ++k) {
            lastWritten = CellToPlan(AIsm, HPointToPoint(points[k])) + shift;
            history.AddPoint(lastWritten, points[k].T, false);
        }
        prev = std::max(prev, ATo);
    };
    for (const TIsmHistoryItem &item : AIsmPerson->History()) {
        writePoints(item.PointIndex);
        TXqPerson *ghost = nullptr;
        if (item.GhostPerson && persons.AllowIndex(item.GhostPerson->XqIndex()))
            ghost = persons.GetItem(item.GhostPerson->XqIndex());
        const bool complete = item.StepStatus.IsComplete();
        // The remainder of a step goes into the first of the two values when the step is complete
        // and into the second when it is not; the other stays 0.
        history.AddHistory(AIsm->Floor(), quint8(AIsm->Level()), item.Density,
                           complete ? item.StepStatus.StepRemain : 0,
                           complete ? 0 : item.StepStatus.StepRemain, item.IsDead, item.IsGhost, ghost);
    }
    // Points after the last record still belong to the path. For a person without records, this
    // writes all of them.
    writePoints(int(points.size()) - 1);
    // A person who ended on a flight keeps its state, since the next level goes on with it. The
    // history is only added to, so the levels must be written in the order they were walked.
    if (!AIsmPerson->InEnd())
        person->SetState(psStoped);
    else if (!AIsmPerson->InVirtual())
        person->SetState(psInEnd);
    else if (!history.isEmpty())
        // The last record is the one before the step in which the person reached the flight,
        // unless that step ended upstairs; the level below writes the rest of the step.
        history.AddPoint(lastWritten, 0, true);
    return person;
}
