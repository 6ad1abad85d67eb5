/*
 * Moves rooms and openings from the plan into the zone model and brings the result times back. On
 * the way in a room is known by its position among the rooms in the calculation: RoomToOvindra
 * adds rooms in that order and the door functions use the same positions as matrix rows and
 * columns, so that set must not change between the two calls. On the way back rooms are matched by
 * ID, and a model room whose ID is not found is passed over.
 */
#include "fire/u_GraphicXQOvindra.h"

#include "base/u_Errors.h"
#include "plan/u_GraphicXQ.h"

void RoomToOvindra(TGraphicXQ &APlan, TZoneMath &AOvindra)
{
    const int roomCount = APlan.Rooms.InCalcCount();
    for (int i = 0; i < roomCount; ++i) {
        TGraphicRoom *room = APlan.Rooms.GetItemInCalc(i);
        const TScale *scale = APlan.FloorScale(room->Floor());
        QV_ASSERT(scale != nullptr, "Assertion failure");
        const double s = room->GetS(scale->Scale());
        const double p = room->CalcP(scale->Scale());

        TCalcPointList *points = room->CalcPointList();
        const int pointCount = points->Count();
        // AddRoom takes the number of points before any point is added, so they are counted first.
        // This test and the one in the second loop must stay the same.
        int inCalcCount = 0;
        for (int j = 0; j < pointCount; ++j)
            if (points->GetItem(j)->IsInCalc())
                ++inCalcCount;

        TRoom *target = AOvindra.AddRoom(s, p, room->Height, room->StartLux, room->Gd, room->hr,
                                         APlan.GetRoomNameInCalc(i), room->Floor(), room->AutoPAvl,
                                         room->FetchFire(), inCalcCount, room->ID());
        // The model keeps one entry per handed-over point, so the points are numbered without
        // gaps; a point left out of the calculation would otherwise leave an empty entry.
        int k = 0;
        // With three points of which the second is out of the calculation, the first gets index 0
        // and the third index 1, matching a count of 2.
        for (int j = 0; j < pointCount; ++j) {
            TCalcPoint *point = points->GetItem(j);
            if (!point->IsInCalc())
                continue;
            target->AddCalcPoint(k++, point->Hr(), point->Name(), point->Dist2Evak());
        }
    }
}

void DoorToOvindra(TGraphicXQ &APlan, TZoneMath &AOvindra)
{
    DoorToOvindraProems(APlan, AOvindra.Proems);
}

namespace {

void AddDoorProem(TGraphicXQ &APlan, const TGraphicDoor *ADoor, int ARow, int ACol, TProemMatrix &Proems)
{
    // The sill is measured from the floor of the room that owns the cell's row.
    const TGraphicRoom *room = APlan.Rooms.GetItemInCalc(ARow);
    // Worked out per cell, so a door between two rooms can get a different sill height in each
    // direction.
    const double bottom = ADoor->getBottom(room->Height, room->Floor(), room->ActiveFloorCount());
    AddProemToArray(ARow, ACol, ADoor->opened_percent, ADoor->Height, ADoor->Width, bottom, ADoor->Tv,
                    ADoor->tz, ADoor->Floor(), ADoor->ID(), Proems);
}

} // namespace

void DoorToOvindraProems(TGraphicXQ &APlan, TProemMatrix &Proems)
{
    const int doorCount = APlan.Doors.InCalcCount();
    const TDoorRooms doorRooms(APlan, false);
    for (int d = 0; d < doorCount; ++d) {
        const TGraphicDoor *door = APlan.Doors.GetItemInCalc(d);
        const TConnectingRooms rooms = doorRooms.Find(door);
        if (rooms.isEmpty())
            continue;
        if (rooms.size() == 1) {
            AddDoorProem(APlan, door, rooms[0], rooms[0], Proems);
            continue;
        }
        const int r0 = rooms[0];
        const int r1 = rooms[1];
        AddDoorProem(APlan, door, r0, r1, Proems);
        AddDoorProem(APlan, door, r1, r0, Proems);
    }
}

void ZoneMathToRoom(TGraphicXQ &APlan, const TZoneMath *AZoneMath)
{
    if (AZoneMath == nullptr)
        return;
    // Goes over the plan's full room list, not just the rooms in the calculation, so a room left
    // out of this run does not keep the time of an earlier one.
    for (int i = 0; i < APlan.Rooms.FactCount(); ++i)
        APlan.Rooms.GetFactItem(i)->SetTofp(0);
    for (const auto &zoneRoom : AZoneMath->Room) {
        if (!zoneRoom || zoneRoom->FDataList.empty() || !zoneRoom->FDataList[0])
            continue;
        const TRoomData &mean = *zoneRoom->FDataList[0];
        // An ID of another kind of object counts as not found.
        auto *room = dynamic_cast<TGraphicRoom *>(APlan.Rooms.TClonableObjectListBase::ObjectByID(mean.FId));
        if (room != nullptr)
            room->SetTofp(mean.t_OFP_max);
    }
}
