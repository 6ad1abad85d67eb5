// Doors, windows and openings of the fire plan.
#include "plan/u_XqClasses.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "plan/u_PlanPropNames.h"

#include <algorithm>

namespace {
// These keys name the door's own properties. Assign, DoSameProp and DoAssignProp each map a key to
// a field, and DoExistProp sorts the keys into two groups, so a new field needs its key in all
// four and a plain copy in AssignAll.
const QString PropBottom = QStringLiteral("BOTTOM");
const QString PropTv = QStringLiteral("TV");
const QString PropProemType = QStringLiteral("PROEMTYPE");
const QString PropIsBlocked = QStringLiteral("ISBLOCKED");
const QString PropTz = QStringLiteral("TZ");
const QString PropOpenedPercent = QStringLiteral("OPENED_PERCENT");
} // namespace

std::unique_ptr<TClonableObject> TGraphicDoor::CreateEmptyObject() const
{
    return std::make_unique<TGraphicDoor>(ptDoor);
}

// Each field is copied only if IsSyncable accepts its key, so the target decides what it takes
// over. AssignAll is the counterpart without that filter.
void TGraphicDoor::Assign(const TClonableObject *ASource)
{
    const auto *src = dynamic_cast<const TGraphicDoor *>(ASource);
    QV_CHECK(src != nullptr);
    TXqPolygonObject::Assign(ASource);
    // A door with an ID takes the geometry and kind, and keeps its scenario data.
    if (IsSyncable(PropHeight))
        Height = src->Height;
    if (IsSyncable(PropWidth))
        Width = src->Width;
    if (IsSyncable(PropBottom))
        Bottom = src->Bottom;
    if (IsSyncable(PropTv))
        Tv = src->Tv;
    if (IsSyncable(PropTz))
        tz = src->tz;
    if (IsSyncable(PropProemType))
        ProemType = src->ProemType;
    if (IsSyncable(PropOpenedPercent))
        opened_percent = src->opened_percent;
    // The source's effective state is read, not its raw flag, so a flag set on a kind that cannot
    // be blocked arrives as false.
    if (IsSyncable(PropIsBlocked))
        FIsBlocked = src->FetchIsBlocked();
    // The old check result no longer fits the new values. UpdateBounds does nothing until Valid is
    // dvTrueOut or dvTrueInt again.
    Valid = dvEmpty;
}

void TGraphicDoor::AssignAll(const TClonableObject *ASource)
{
    const auto *src = dynamic_cast<const TGraphicDoor *>(ASource);
    QV_CHECK(src != nullptr);
    TXqPolygonObject::AssignAll(ASource);
    Height = src->Height;
    Width = src->Width;
    Bottom = src->Bottom;
    Tv = src->Tv;
    tz = src->tz;
    ProemType = src->ProemType;
    opened_percent = src->opened_percent;
    FIsBlocked = src->FetchIsBlocked();
}

// Base keys are looked up first. FindPropKey then searches the two arrays and reports through
// ASyncable which kind of key it found.
bool TGraphicDoor::DoExistProp(const QString &AParam, bool &ASyncable) const
{
    if (TXqPolygonObject::DoExistProp(AParam, ASyncable))
        return true;
    static const QString synced[] = {PropHeight, PropWidth, PropBottom, PropTv, PropProemType};
    static const QString scenario[] = {PropIsBlocked, PropTz, PropOpenedPercent};
    return FindPropKey(AParam, synced, scenario, ASyncable);
}

// The base class answers first, and its AResult stands for a key that matches no branch here.
// Floating-point fields go through SameValue, the others are compared exactly.
void TGraphicDoor::DoSameProp(const QString &AParam, const TSyncableObject *AObj, bool &AResult) const
{
    TXqPolygonObject::DoSameProp(AParam, AObj, AResult);
    const auto *src = dynamic_cast<const TGraphicDoor *>(AObj);
    if (src == nullptr)
        return;
    if (AParam == PropHeight)
        AResult = SameValue(Height, src->Height);
    else if (AParam == PropWidth)
        AResult = SameValue(Width, src->Width);
    else if (AParam == PropBottom)
        AResult = SameValue(Bottom, src->Bottom);
    else if (AParam == PropTv)
        AResult = SameValue(Tv, src->Tv);
    else if (AParam == PropProemType)
        AResult = ProemType == src->ProemType;
    else if (AParam == PropIsBlocked)
        AResult = FetchIsBlocked() == src->FetchIsBlocked();
    else if (AParam == PropTz)
        AResult = SameValue(tz, src->tz);
    else if (AParam == PropOpenedPercent)
        AResult = opened_percent == src->opened_percent;
}

void TGraphicDoor::DoAssignProp(const QString &AParam, const TSyncableObject *AObj)
{
    TXqPolygonObject::DoAssignProp(AParam, AObj);
    const auto *src = dynamic_cast<const TGraphicDoor *>(AObj);
    if (src == nullptr)
        return;
    if (AParam == PropHeight)
        Height = src->Height;
    else if (AParam == PropWidth)
        Width = src->Width;
    else if (AParam == PropBottom)
        Bottom = src->Bottom;
    else if (AParam == PropTv)
        Tv = src->Tv;
    else if (AParam == PropProemType)
        ProemType = src->ProemType;
    else if (AParam == PropIsBlocked)
        FIsBlocked = src->FetchIsBlocked();
    else if (AParam == PropTz)
        tz = src->tz;
    else if (AParam == PropOpenedPercent)
        opened_percent = src->opened_percent;
}

// Takes Width from the drawn shape and returns true only if the stored value changed. Options that
// are null or of another type fall back to soFromFirstPoint, so the width is still measured.
bool TGraphicDoor::UpdateValue(double AScale, const TModelOptions *AData)
{
    const auto *options = dynamic_cast<const TCommonXQOptions *>(AData);
    const TScalingOption option = options != nullptr ? options->ScalingOption() : soFromFirstPoint;
    double width = 0;
    if (option == soNone || !WidthRect(AScale, width))
        return false;
    // Three decimals are kept, so 0.9144 becomes 0.914. Rounding before the comparison keeps tiny
    // drawing differences from counting as a change.
    width = static_cast<double>(Round(width * 1000)) / 1000;
    if (SameValue(width, Width))
        return false;
    Width = width;
    return true;
}

// Works the opposite way to UpdateValue: the shape is rebuilt from Width.
bool TGraphicDoor::UpdateBounds(double AScale, const TModelOptions *)
{
    if (Valid != dvTrueOut && Valid != dvTrueInt)
        return false;
    return BuildRect(Width, 0, AScale, true);
}

// The kind masks the stored flag without clearing it, so FIsBlocked has an effect again once
// ProemType returns to a door or an opening.
bool TGraphicDoor::FetchIsBlocked() const
{
    return FIsBlocked && (ProemType == ptDoor || ProemType == ptOpening);
}

bool TGraphicDoor::IsDoor() const
{
    return (ProemType == ptDoor || ProemType == ptOpening) && Bounds.size() == 4;
}

// Stricter than IsDoor, as openings do not count. Corner 3 decides which room the door opens to,
// and the size test must come before that corner is read.
bool TGraphicDoor::IsOpenTo(const TGraphicRoom *ARoom) const
{
    return ARoom != nullptr && ProemType == ptDoor && InFloor(ARoom->Floor()) && Bounds.size() == 4 &&
           ARoom->InPlace(Bounds[3]);
}

bool TGraphicDoor::InUnion() const
{
    return TClonableObject::IsAlive(FUnionRoom);
}

// Corners 0, 1, 2, 3 become 3, 2, 1, 0, so IsOpenTo then tests the former corner 0 and the door
// opens to the other side.
bool TGraphicDoor::Reverse()
{
    if (ProemType != ptDoor || Bounds.size() != 4)
        return false;
    std::reverse(Bounds.begin(), Bounds.end());
    return true;
}

// Gives the sill height as seen from the room's lowest floor. A door on floor 1 with Bottom 0.1,
// in a room from floor 0 that is 6 high over 2 floors, gets 0.1 + 6 / 2 * 1 = 3.1.
double TGraphicDoor::getBottom(double room_height, int room_floor, int room_floorcount) const
{
    if (room_floor >= FFloor)
        return Bottom;
    // A room always spans at least one floor; guard the division all the same.
    const int floors = std::max(room_floorcount, 1);
    return Bottom + room_height / floors * (FFloor - room_floor);
}

void TGraphicDoorList::ClearValid()
{
    // Every physical door, deleted ones too: a plain pass, as it runs once per changed room.
    for (int i = 0; i < FactCount(); ++i)
        GetFactItem(i)->Valid = dvEmpty;
}
