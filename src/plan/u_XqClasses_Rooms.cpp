// Rooms, room unions, their lists, the room label and the risk-assessment room hook.
#include "plan/u_XqClasses.h"

#include "base/FloatUtils.h"
#include "base/misc.h"
#include "base/misc_Geometry.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "plan/u_PlanPropNames.h"

#include <algorithm>
#include <cmath>

namespace {
// Keys of the room's own properties, used like the door keys: DoExistProp groups them, and the
// assign and compare methods use them to pick a field.
const QString PropStartLux = QStringLiteral("STARTLUX");
const QString PropKindId = QStringLiteral("KINDID");
const QString PropS = QStringLiteral("S");
const QString PropActiveFloorCount = QStringLiteral("ACTIVEFLOORCOUNT");
const QString PropGd = QStringLiteral("GD");
const QString PropQualityId = QStringLiteral("QUALITYID");
const QString PropFire = QStringLiteral("FIRE");
const QString PropAutoPAvl = QStringLiteral("AUTOPAVL");
const QString PropTofp = QStringLiteral("TOFP");

// Case-insensitive order of names in the user's locale.
bool NameLess(const QString &a, const QString &b)
{
    return CompareText(a, b) < 0;
}

bool SameText(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}
} // namespace

// ---- TMarkRoom ----------------------------------------------------------------------------------

QString TMarkRoom::DoGetText(void *AOwner, int) const
{
    // The void pointer must hold exactly a TGraphicRoom pointer, because this cast neither checks
    // nor adjusts it.
    return AOwner != nullptr ? static_cast<TGraphicRoom *>(AOwner)->GetName() : QString();
}

bool TMarkRoom::DoGetPosition(void *AOwner, int, const QSize &ASize, QPoint &AStorePos,
                              QPoint &ADrawPos) const
{
    // The stored position is relative to the room's top left corner, and the draw position adds
    // that corner. A 60 by 20 label in a 200 by 100 room at (500, 300) is stored as (70, 40) and
    // drawn at (570, 340). With IsFill the offset in FPoint replaces the centring.
    const QRect r = AOwner != nullptr ? static_cast<TGraphicRoom *>(AOwner)->BoundsRect() : QRect();
    if (IsFill())
        AStorePos = FPoint;
    else
        AStorePos = QPoint((r.width() - ASize.width()) / 2, (r.height() - ASize.height()) / 2);
    ADrawPos = AStorePos + r.topLeft();
    return true;
}

// The base font is set first and then overridden by the global room settings. An empty name or a
// size of zero keeps the base value, while style and colour are replaced in every case.
bool TMarkRoom::DoSetupFont(void *AOwner, int ASubIndex, TFontPrm &AFont) const
{
    TMark::DoSetupFont(AOwner, ASubIndex, AFont);
    const TFontPrm &settings = GlobalState().RoomParams().MarkFont;
    if (!settings.Name.isEmpty())
        AFont.Name = settings.Name;
    if (settings.Size > 0)
        AFont.Size = settings.Size;
    AFont.Style = settings.Style;
    AFont.Color = settings.Color;
    return true;
}

// ---- TRoomExtension -----------------------------------------------------------------------------

void TRoomExtension::SetParent(TClonableObject *Value)
{
    // The parent can be set once, cleared, or set again to the same room. Moving to another room
    // needs a null in between.
    QV_ASSERT(FParent == nullptr || Value == nullptr || Value == FParent, "Read-only Parent");
    QV_ASSERT(Value == nullptr || dynamic_cast<TGraphicRoom *>(Value) != nullptr, "Invalid Parent");
    TSyncableObject::SetParent(Value);
    // The extension shares its room's ID. Detaching does not reset FID here, so the last ID
    // remains.
    if (FParent != nullptr)
        FID = FParent->ID();
}

// The extension has no deleted state of its own here; it follows its room.
bool TRoomExtension::IsDeleted() const
{
    return !TClonableObject::IsAlive(FParent);
}

TGraphicRoom *TRoomExtension::GetRoom() const
{
    // SetParent asserts the type, which is why an unchecked cast is enough.
    return static_cast<TGraphicRoom *>(FParent);
}

// ---- TGraphicRoom -------------------------------------------------------------------------------

TGraphicRoom::TGraphicRoom()
    : FMark(std::make_unique<TMarkRoom>(this, -1)), FCalcPointList(std::make_unique<TCalcPointList>(true))
{
}

// The floor index counts from zero; FullName adds 1 for display.
TGraphicRoom::TGraphicRoom(int AFloorIndex) : TGraphicRoom()
{
    QV_CHECK(AFloorIndex >= 0);
    FFloor = AFloorIndex;
}

// FUnionMember tells whether the union really lists this room. A room may hold only the link, as
// Assign can leave it, and then the union must not be touched. The direct removal, unlike Exclude,
// does not call NeedUpdate on the union.
TGraphicRoom::~TGraphicRoom()
{
    if (FRoomExt != nullptr && FRoomExt->Parent() == this)
        FRoomExt->SetParent(nullptr);
    // A union must not keep a freed member.
    if (FUnionRoom != nullptr && FUnionMember)
        FUnionRoom->FRooms.removeAll(this);
}

std::unique_ptr<TClonableObject> TGraphicRoom::CreateEmptyObject() const
{
    return std::make_unique<TGraphicRoom>();
}

// Beyond the filtered fields, this also carries over union membership and the label, then
// refreshes the calculation points. Area and floor count go through their setters.
void TGraphicRoom::Assign(const TClonableObject *ASource)
{
    const auto *src = dynamic_cast<const TGraphicRoom *>(ASource);
    QV_CHECK(src != nullptr);
    TXqPolygonObject::Assign(ASource);
    // A room with an ID takes the synchronised values and keeps its scenario data.
    if (IsSyncable(PropHr))
        hr = src->hr;
    if (IsSyncable(PropStartLux))
        StartLux = src->StartLux;
    if (IsSyncable(PropHeight))
        Height = src->Height;
    if (IsSyncable(PropKindId))
        KindId = src->KindId;
    if (IsSyncable(PropS))
        SetS(src->FS);
    if (IsSyncable(PropActiveFloorCount))
        StoreActiveFloorCount(src->FActiveFloorCount);
    if (IsSyncable(PropGd))
        Gd = src->Gd;
    if (IsSyncable(PropAutoPAvl))
        AutoPAvl = src->AutoPAvl;
    if (IsSyncable(PropQualityId))
        QualityId = src->QualityId;
    if (IsSyncable(PropFire))
        FFire = src->FetchFire();

    // The source's union pointer is not taken over as it is; TrySelfObject supplies this side's
    // counterpart. If it succeeds with a null result, the room ends up without a union. If it
    // fails, the present link stays.
    TClonableObject *self = nullptr;
    if (TrySelfObject(ASource, src->FUnionRoom, self)) {
        auto *unionRoom = dynamic_cast<TRoomUnion *>(self);
        QV_ASSERT(self == nullptr || unionRoom != nullptr, "Type mismatch by ID");
        // Rejoining the same union would only move the room to the end of its members.
        if (InList() && unionRoom != FUnionRoom) {
            // The old union must release the room first, because Include refuses a room whose
            // union is still alive.
            if (FUnionRoom != nullptr)
                FUnionRoom->Exclude(this);
            if (unionRoom != nullptr)
                unionRoom->Include(this);
        }
        // A room outside a list gets just the link: it is not added to FRooms, and FUnionMember is
        // not set.
        FUnionRoom = unionRoom;
    }
    FMark->Assign(src->FMark.get());
    for (TCalcPoint *point : *FCalcPointList)
        point->UpdatePos();
}

// No IsSyncable filter applies here. A source that is not a room contributes only its base part.
void TGraphicRoom::AssignAll(const TClonableObject *ASource)
{
    TXqPolygonObject::AssignAll(ASource);
    const auto *src = dynamic_cast<const TGraphicRoom *>(ASource);
    if (src == nullptr)
        return;
    hr = src->hr;
    StartLux = src->StartLux;
    Height = src->Height;
    KindId = src->KindId;
    SetS(src->FS);
    StoreActiveFloorCount(src->FActiveFloorCount);
    Gd = src->Gd;
    AutoPAvl = src->AutoPAvl;
    QualityId = src->QualityId;
    FFire = src->FetchFire();
    FTofp = src->FTofp;
}

// The base answer is final for a room with one active floor, outside the calculation, deleted or
// not in a room list. For the rest, the list's OnGetInCalcRoom handler may override it.
bool TGraphicRoom::IsInCalc() const
{
    const bool inherited = TXqPolygonObject::IsInCalc();
    if (FActiveFloorCount <= 1 || !FInCalc || IsDeleted())
        return inherited;
    auto *list = dynamic_cast<TGraphicRoomList *>(FList);
    if (list == nullptr)
        return inherited;
    // Starting from the base answer means that a list without a handler leaves it unchanged.
    bool result = inherited;
    list->DoGetInCalcRoom(const_cast<TGraphicRoom *>(this), result);
    return result;
}

bool TGraphicRoom::DoExistProp(const QString &AParam, bool &ASyncable) const
{
    if (TXqPolygonObject::DoExistProp(AParam, ASyncable))
        return true;
    static const QString synced[] = {PropHr, PropStartLux,         PropHeight, PropKindId,
                                     PropS,  PropActiveFloorCount, PropGd,     PropQualityId};
    static const QString scenario[] = {PropFire, PropAutoPAvl, PropTofp};
    return FindPropKey(AParam, synced, scenario, ASyncable);
}

// Keys unknown here keep the base answer. The floor count is equal only if FFloor is equal too:
// two active floors from floor 0 differ from two active floors from floor 1.
void TGraphicRoom::DoSameProp(const QString &AParam, const TSyncableObject *AObj, bool &AResult) const
{
    TXqPolygonObject::DoSameProp(AParam, AObj, AResult);
    const auto *src = dynamic_cast<const TGraphicRoom *>(AObj);
    if (src == nullptr)
        return;
    if (AParam == PropHr)
        AResult = SameValue(hr, src->hr);
    else if (AParam == PropStartLux)
        AResult = SameValue(StartLux, src->StartLux);
    else if (AParam == PropHeight)
        AResult = SameValue(Height, src->Height);
    else if (AParam == PropKindId)
        AResult = KindId == src->KindId;
    else if (AParam == PropS)
        AResult = SameValue(FS, src->FS);
    else if (AParam == PropActiveFloorCount)
        AResult = FFloor == src->FFloor && FActiveFloorCount == src->FActiveFloorCount;
    else if (AParam == PropGd)
        AResult = SameValue(Gd, src->Gd);
    else if (AParam == PropQualityId)
        AResult = QualityId == src->QualityId;
    else if (AParam == PropTofp)
        AResult = SameValue(FTofp, src->FTofp);
}

// Area and floor count again go through their setters, so copying a floor count can trigger
// NeedUpdate.
void TGraphicRoom::DoAssignProp(const QString &AParam, const TSyncableObject *AObj)
{
    TXqPolygonObject::DoAssignProp(AParam, AObj);
    const auto *src = dynamic_cast<const TGraphicRoom *>(AObj);
    if (src == nullptr)
        return;
    if (AParam == PropHr)
        hr = src->hr;
    else if (AParam == PropStartLux)
        StartLux = src->StartLux;
    else if (AParam == PropHeight)
        Height = src->Height;
    else if (AParam == PropKindId)
        KindId = src->KindId;
    else if (AParam == PropS)
        SetS(src->FS);
    else if (AParam == PropActiveFloorCount)
        StoreActiveFloorCount(src->FActiveFloorCount);
    else if (AParam == PropGd)
        Gd = src->Gd;
    else if (AParam == PropQualityId)
        QualityId = src->QualityId;
    else if (AParam == PropTofp)
        FTofp = src->FTofp;
}

// A stored area wins over the drawn one. With no stored area, the outline is measured at the given
// scale.
double TGraphicRoom::GetS(double Scale) const
{
    return AutoS() ? CalcSquareWithScale(Scale) : FS;
}

bool TGraphicRoom::AutoS() const
{
    // An FS of zero is the mark for an automatic area. The tolerance absorbs floating-point
    // residue.
    return std::abs(FS) <= 1E-12;
}

bool TGraphicRoom::NeedAssignCommon(const TGraphicRoom *Source) const
{
    return Source != nullptr && (KindId != Source->KindId || QualityId != Source->QualityId);
}

// Returns true only if something changed, so a null source or one with equal values gives false.
bool TGraphicRoom::AssignCommon(const TGraphicRoom *Source)
{
    if (!NeedAssignCommon(Source))
        return false;
    KindId = Source->KindId;
    QualityId = Source->QualityId;
    return true;
}

// Zero and negative counts are stored as 1, so a room spans at least one floor.
void TGraphicRoom::StoreActiveFloorCount(int Value)
{
    if (Value <= 0)
        Value = 1;
    if (Value == FActiveFloorCount)
        return;
    // IsInCalc depends on the floor count, so it is read before and after the change. NeedUpdate
    // runs only if the answer flips.
    const bool wasInCalc = IsInCalc();
    FActiveFloorCount = Value;
    if (IsInCalc() != wasInCalc)
        NeedUpdate();
}

bool TGraphicRoom::InUnion() const
{
    return TClonableObject::IsAlive(FUnionRoom);
}

// Perimeter of the closed outline in scaled units: a 300 by 400 rectangle at scale 0.01 gives 1400
// * 0.01 = 14. An empty outline gives 0, as the loop never runs.
double TGraphicRoom::CalcP(double AScale) const
{
    const int n = static_cast<int>(Bounds.size());
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const QPoint &a = Bounds[i];
        // The modulo joins the last corner back to the first.
        const QPoint &b = Bounds[(i + 1) % n];
        sum += std::hypot(double(b.x()) - a.x(), double(b.y()) - a.y());
    }
    return AScale * sum;
}

// An FTofp of zero or less never counts as reached. Otherwise the time is rounded first: with
// 12.4, AT = 12 passes and AT = 11 does not.
bool TGraphicRoom::CheckOfp(int AT) const
{
    return AT >= 0 && FTofp > 0 && AT >= Round(FTofp);
}

// Tests the top left and bottom right corners of each point's square against the given outline,
// which need not be the room's current one. A room without points passes.
bool TGraphicRoom::CheckCalcPointPos(const QPolygon &ABounds, int ASize) const
{
    for (TCalcPoint *point : *FCalcPointList) {
        const QPoint topLeft = point->Pos();
        if (!PointInPolygon(topLeft, ABounds) || !PointInPolygon(topLeft + QPoint(ASize, ASize), ABounds))
            return false;
    }
    return true;
}

void TGraphicRoom::CalcPointsOffset(int ADX, int ADY)
{
    for (TCalcPoint *point : *FCalcPointList) {
        point->StoreX(point->X() + ADX);
        point->StoreY(point->Y() + ADY);
    }
}

// Works for rectangular rooms only; in other shapes the point stays where it is.
void TGraphicRoom::NormalizeCalcPointPos(TCalcPoint *CalcPoint, int CalcPointSize) const
{
    if (CalcPoint == nullptr || !IsRectangle())
        return;
    const QRect r = BoundsRect();
    // With limits 100 to 200 and size 20, position 190 becomes 180 and 90 becomes 100. If the room
    // is smaller than the point, the low edge wins: with limits 100 to 110, position 95 first
    // becomes 90 and then 100.
    const auto keepInside = [CalcPointSize](int pos, int lo, int hi) {
        if (pos + CalcPointSize > hi) {
            pos = hi - CalcPointSize;
            if (pos < lo)
                pos = lo;
        } else if (pos < lo) {
            pos = lo;
        }
        return pos;
    };
    CalcPoint->StoreX(keepInside(CalcPoint->X(), r.x(), RectRight(r)));
    CalcPoint->StoreY(keepInside(CalcPoint->Y(), r.y(), RectBottom(r)));
}

// Fills Narrows with one depth per wall of a hall, based on the doors that open into it. The list
// is cleared first, so after a false return it is empty and NarrowBoundsByIndex rejects every
// index.
bool TGraphicRoom::RefreshNarrows(TGraphicDoorList &ADoors)
{
    Narrows.clear();
    if (!IsHall())
        return false;
    QList<TGraphicDoor *> doors;
    double width = 0;
    for (TGraphicDoor *door : ADoors) {
        if (!door->IsOpenTo(this))
            continue;
        doors.append(door);
        // The widest door sets the depth for all crossed walls. Doors of 0.8 and 1.2 give 0.6 at
        // each crossed wall, including the one with the narrower door.
        width = std::max(width, door->Width);
    }
    if (width <= 0)
        return false;
    const int n = static_cast<int>(Bounds.size());
    Narrows.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QPoint &a = Bounds[i];
        const QPoint &b = Bounds[(i + 1) % n];
        bool crossed = false;
        // A wall is crossed if the door's side from corner 0 to corner 3 cuts it. Both corners
        // exist because IsOpenTo accepts only doors with four.
        for (const TGraphicDoor *door : doors)
            if (SegmentsIntersect(door->Bounds[0], door->Bounds[3], a, b)) {
                crossed = true;
                break;
            }
        // Walls without a door get 0 rather than being left out, which keeps the indexes of
        // Narrows and Bounds in step.
        Narrows.append(crossed ? width / 2 : 0.0);
    }
    return true;
}

// Builds the strip along one wall that RefreshNarrows marked. ABounds is written only after the
// checks, so a false return leaves the caller's polygon alone.
bool TGraphicRoom::NarrowBoundsByIndex(QPolygon &ABounds, int AIndex, double AScale) const
{
    // The index is checked against both lists, since Narrows is not rebuilt here and the outline
    // may have a different number of corners by now.
    if (AScale <= 0 || AIndex < 0 || AIndex >= Narrows.size() || AIndex >= Bounds.size() ||
        Narrows[AIndex] <= 0)
        return false;
    const QPoint a = Bounds[AIndex];
    const QPoint b = Bounds[(AIndex + 1) % Bounds.size()];
    const int sx = Sign(b.x() - a.x());
    const int sy = Sign(b.y() - a.y());
    // The probe starts at the middle of the wall and moves one step to one side of it, using only
    // the signs of the wall's direction. For a wall from (0, 0) to (100, 0) the signs are 1 and 0,
    // so the probe goes from (50, 0) to (50, 1).
    QPoint probe((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    if (sx == sy)
        probe += QPoint(-sx, sy);
    else if (sx == 0 || sy == 0)
        probe += QPoint(sy, sx);
    else
        probe += QPoint(sy, -sx);
    // The sign of the depth records whether the probe landed inside the room, so the walls may run
    // in either direction around the outline.
    const double depth = InPlace(probe) ? Narrows[AIndex] : -Narrows[AIndex];
    ABounds = QPolygon{a, b, probe, probe};
    RectifyQuad(ABounds, 0, depth, AScale);
    return true;
}

QString TGraphicRoom::FullName() const
{
    // Floors are shown counting from 1: a room from floor index 0 to 2 reads "1-3", and a room on
    // a single floor shows just one number.
    QString floors = QString::number(FFloor + 1);
    if (GetTopFloor() != FFloor)
        floors += QLatin1Char('-') + QString::number(GetTopFloor() + 1);
    return GetName() + QStringLiteral(" (Этаж №") + floors + QLatin1Char(')');
}

QString TGraphicRoom::DispName() const
{
    QString result = GetName();
    const bool inUnion = InUnion();
    if (inUnion)
        result += QStringLiteral(" (входит в \"") + FUnionRoom->GetName() + QStringLiteral("\")");
    // A member also gets the fire mark when only its union is on fire, which means that some other
    // live member is. The inUnion test guards the pointer.
    if (FetchFire() || (inUnion && FUnionRoom->FetchFire()))
        result += QStringLiteral(" (в очаге)");
    return result;
}

QString TGraphicRoom::FullNameWithOchag() const
{
    QString result =
        GetName() + QStringLiteral(" / ") + FormatFloat(QStringLiteral("0.##"), hr) + QStringLiteral(" м");
    // Only the room's own fire counts here, unlike in DispName.
    if (FetchFire())
        result += QStringLiteral(" (очаг)");
    return result;
}

QString TGraphicRoom::GetHintText() const
{
    QString result = QStringLiteral("Помещение: ") + DispName();
    if (InUnion())
        result += QStringLiteral("\n\rВходит в объединенное помещение: ") + FUnionRoom->GetName();
    return result;
}

// ---- TRoomUnion ---------------------------------------------------------------------------------

TRoomUnion::~TRoomUnion()
{
    // Members must not keep a link to a freed union.
    for (TGraphicRoom *room : std::as_const(FRooms))
        if (room->FUnionRoom == this) {
            // Both fields are cleared together, so the room's destructor will not reach for the
            // freed union later.
            room->FUnionRoom = nullptr;
            room->FUnionMember = false;
        }
}

std::unique_ptr<TClonableObject> TRoomUnion::CreateEmptyObject() const
{
    return std::make_unique<TRoomUnion>();
}

void TRoomUnion::Assign(const TClonableObject *ASource)
{
    QV_CHECK(dynamic_cast<const TRoomUnion *>(ASource) != nullptr);
    // The member list is not copied; rooms join a union through their own Assign.
    TGraphicRoom::Assign(ASource);
}

// Seeds a union with values from one room, without making that room a member. FS is not taken
// over, so a union whose FS is zero goes on summing its members.
void TRoomUnion::AssignInit(const TGraphicRoom *Source)
{
    QV_CHECK(Source != nullptr);
    AssignCommon(Source);
    FFloor = Source->FFloor;
    Height = Source->Height;
    StoreActiveFloorCount(Source->FActiveFloorCount);
    StartLux = Source->StartLux;
    Gd = Source->Gd;
    hr = Source->hr;
    AutoPAvl = Source->AutoPAvl;
}

// A union needs two live members to count as filled; one alone still makes it empty. The loop
// stops at the second.
bool TRoomUnion::IsEmpty() const
{
    int alive = 0;
    for (const TGraphicRoom *room : FRooms)
        if (room->IsAlive() && ++alive >= 2)
            return false;
    return true;
}

// A union therefore disappears and returns with its membership, without its own deleted mark being
// changed.
bool TRoomUnion::IsDeleted() const
{
    return TGraphicRoom::IsDeleted() || IsEmpty();
}

bool TRoomUnion::IsInCalc() const
{
    if (!TGraphicRoom::IsInCalc())
        return false;
    // A single member outside the calculation takes the whole union out of it.
    return std::all_of(FRooms.begin(), FRooms.end(),
                       [](const TGraphicRoom *room) { return room->IsInCalc(); });
}

// Refuses a null room, a room in a live union, a room already listed and a room on another floor.
bool TRoomUnion::Include(TGraphicRoom *ARoom)
{
    if (ARoom == nullptr || ARoom->InUnion())
        return false;
    // The first member defines the floor that later ones must match.
    if (FRooms.isEmpty())
        FFloor = ARoom->FFloor;
    if (ARoom->FFloor != FFloor || FRooms.contains(ARoom))
        return false;
    // Membership drives both states, so they are compared around the change. Adding the second
    // live member turns IsDeleted from true to false and triggers NeedUpdate.
    const bool wasDeleted = IsDeleted();
    const bool wasInCalc = IsInCalc();
    FRooms.append(ARoom);
    ARoom->FUnionRoom = this;
    ARoom->FUnionMember = true;
    if (IsDeleted() != wasDeleted || IsInCalc() != wasInCalc)
        NeedUpdate();
    return true;
}

// Undoes Include on both sides of the link. It acts only if the room points to this union and the
// union lists it. Dropping one of two live members makes the union count as deleted.
bool TRoomUnion::Exclude(TGraphicRoom *ARoom)
{
    if (ARoom == nullptr || ARoom->FUnionRoom != this || !FRooms.contains(ARoom))
        return false;
    const bool wasDeleted = IsDeleted();
    const bool wasInCalc = IsInCalc();
    FRooms.removeOne(ARoom);
    ARoom->FUnionRoom = nullptr;
    ARoom->FUnionMember = false;
    if (IsDeleted() != wasDeleted || IsInCalc() != wasInCalc)
        NeedUpdate();
    return true;
}

QString TRoomUnion::DefaultName() const
{
    QStringList names;
    for (const TGraphicRoom *room : FRooms)
        if (room->IsAlive())
            names.append(room->GetName());
    // Sorting makes the name independent of the order of joining, which UpdateNames relies on when
    // it compares names.
    std::sort(names.begin(), names.end(), NameLess);
    return names.join(QStringLiteral(", "));
}

// The first live member answers for the union; its own floor serves when there is none.
int TRoomUnion::GetTopFloor() const
{
    for (const TGraphicRoom *room : FRooms)
        if (room->IsAlive())
            return room->GetTopFloor();
    return FFloor;
}

// A union's area is that of its live members, so hit testing and BoundsRect ask them and not the
// union's own Bounds.
bool TRoomUnion::InPlace(const QPoint &APoint) const
{
    return std::any_of(FRooms.begin(), FRooms.end(),
                       [&](const TGraphicRoom *room) { return room->IsAlive() && room->InPlace(APoint); });
}

QRect TRoomUnion::BoundsRect() const
{
    TBoundsAccumulator acc;
    for (const TGraphicRoom *room : FRooms)
        if (room->IsAlive())
            acc.Add(room->BoundsRect());
    return acc.Rect();
}

// The fire state comes from the live members alone; the union's own FFire is not read.
bool TRoomUnion::FetchFire() const
{
    return std::any_of(FRooms.begin(), FRooms.end(),
                       [](const TGraphicRoom *room) { return room->IsAlive() && room->FetchFire(); });
}

// A stored area wins. Otherwise each live member adds its own GetS, stored or measured: 20 stored
// plus 15.5 measured gives 35.5.
double TRoomUnion::GetS(double Scale) const
{
    if (!AutoS())
        return FS;
    double sum = 0;
    for (const TGraphicRoom *room : FRooms)
        if (room->IsAlive())
            sum += room->GetS(Scale);
    return sum;
}

// ---- Lists --------------------------------------------------------------------------------------

void TGraphicRoomList::DoGetInCalcRoom(TGraphicRoom *ARoom, bool &AInCalc)
{
    if (OnGetInCalcRoom)
        OnGetInCalcRoom(ARoom, AInCalc);
}

// Takes a snapshot of the names for FindByNameFast. It must be run again after rooms are added,
// removed or renamed, because the dictionary holds plain pointers and does not follow the list.
void TGraphicRoomList::PrepareFindByNameFast()
{
    if (!FNameDict)
        FNameDict = std::make_unique<TGraphicRoomNameDict>();
    FNameDict->clear();
    for (TGraphicRoom *room : *this)
        FNameDict->insert(room->GetName(), room);
}

TGraphicRoom *TGraphicRoomList::FindByNameFast(const QString &AName) const
{
    // PrepareFindByNameFast must have run before the first lookup. An unknown name gives null.
    QV_ASSERT(FNameDict != nullptr, "Need PrepareFindByNameFast");
    return FNameDict->value(AName, nullptr);
}

// Ignores case, and the first match wins.
int TRoomUnionList::IndexOfName(const QString &AName)
{
    const int count = Count();
    for (int i = 0; i < count; ++i)
        if (SameText(GetItem(i)->GetName(), AName))
            return i;
    return -1;
}

TRoomUnion *TRoomUnionList::FindByName(const QString &AName)
{
    const int index = IndexOfName(AName);
    return index >= 0 ? GetItem(index) : nullptr;
}

// Clears a stored name that merely repeats the default one. With members A and B, a stored "A, B"
// is dropped, while a name of the user's own stays.
void TRoomUnionList::UpdateNames()
{
    for (int i = 0; i < FactCount(); ++i) {
        TRoomUnion *unionRoom = GetFactItem(i);
        if (!unionRoom->IsDefaultName() && unionRoom->StoredName() == unionRoom->DefaultName())
            unionRoom->SetName(QString());
    }
}

// ---- Calculation point names --------------------------------------------------------------------

bool IsCalcPointNameUsed(const QString &AName, TGraphicRoomList &ARooms, const TCalcPoint *ACalcPoint)
{
    // Names are compared across all rooms, ignoring case. ACalcPoint itself is skipped, so a point
    // may keep its present name; passing null skips no point.
    for (TGraphicRoom *room : ARooms)
        for (TCalcPoint *point : *room->CalcPointList())
            if (point != ACalcPoint && SameText(point->GetName(), AName))
                return true;
    return false;
}
