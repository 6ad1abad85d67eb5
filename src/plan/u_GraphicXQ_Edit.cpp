// Editing of the fire plan: editor state, new objects drawn point by point, deletion, unions,
// the fire room, renumbering, property edits and default parameters.
#include "plan/u_GraphicXQ.h"

#include "base/FloatUtils.h"
#include "base/misc_Geometry.h"
#include "base/u_GlobalState.h"
#include "base/u_ScopeGuards.h"

#include <QRandomGenerator>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// State

void TGraphicXQ::SetState(TState Value)
{
    // Any state switch, even to the same state, cancels an object still being drawn. The redraw is
    // limited to two cases: CancelObject reported that something was dropped, or the editor enters
    // or leaves stSetScale.
    const TState old = Fstate;
    Fstate = Value;
    const bool abandoned = FNewObject->CancelObject();
    if (abandoned || (old != Value && (old == stSetScale || Value == stSetScale)))
        ReDraw();
}

// Opens an undo change on the active floor and leaves it open; EndEditBackgImg closes it while the
// state is still stBkg. The two calls therefore have to come as a pair.
void TGraphicXQ::StartEditRBLayer()
{
    UndoStartChange(ActiveFloorObj());
    SetState(stBkg);
}

void TGraphicXQ::EndEditBackgImg(const TFloatRect &ALocation)
{
    if (Fstate == stBkg) {
        TFloor *floor = ActiveFloorObj();
        // A missing floor or an unchanged location takes the cancel branch, so the plan is not
        // marked for saving and no empty change is recorded.
        if (floor != nullptr && !(floor->Location() == ALocation)) {
            floor->SetLocation(ALocation);
            FNeedSave = true;
            UndoEndChange(false);
        } else {
            UndoCancelChange(false, true);
        }
    }
    SetState(stDraw);
}

// ---------------------------------------------------------------------------------------------
// New objects

void TGraphicXQ::AddRoom(std::unique_ptr<TXqGraphicObject> &AObject)
{
    const TModelParams &p = FXQOptions->ModelParams;
    auto room = std::make_unique<TGraphicRoom>(ActiveFloor());
    room->StartLux = p.DefaultRoomStartLux;
    room->Height = p.DefaultRoomHeight;
    room->Gd = p.DefaultRoomGd;
    room->hr = p.DefaultRoomHr;
    room->SetName(GetNewRoomName());
    room->StoreActiveFloorCount(1);
    AObject = std::move(room);
}

void TGraphicXQ::AddDoor(std::unique_ptr<TXqGraphicObject> &AObject, TProemType AProemType)
{
    const TModelParams &p = FXQOptions->ModelParams;
    auto door = std::make_unique<TGraphicDoor>(AProemType);
    door->SetFloor(ActiveFloor());
    door->opened_percent = 100;
    door->Height = p.DefaultDoorHeight;
    door->Width = p.DefaultDoorWidth;
    // Doors and windows share one class and differ here in three values: a window gets its sill
    // height and Tv but tz 0, a door stands at Bottom 0 with Tv 0 and takes the default tz.
    if (AProemType == ptWindow) {
        door->Bottom = p.DefaultWindowBottom;
        door->Tv = p.DefaultTv;
        door->tz = 0;
    } else {
        door->Bottom = 0;
        door->Tv = 0;
        door->tz = p.Defaulttz;
    }
    AObject = std::move(door);
}

// Picks the class to create from Fstate; the Rect variants of a state create the same object as
// the plain ones. The result is in no plan list yet: it belongs to the caller until
// CommitNewObject stores it. Without an active floor, or in a state that draws nothing, Valid is
// false and AObject is left as it was.
void TGraphicXQ::CreateNewObject(std::unique_ptr<TXqGraphicObject> &AObject, bool &Valid)
{
    Valid = false;
    if (ActiveFloor() < 0)
        return;
    Valid = true;
    switch (Fstate) {
    case stAddNewRoom:
    case stAddNewRoomRect:
        AddRoom(AObject);
        break;
    case stAddNewDoor:
    case stAddNewDoorRect:
        AddDoor(AObject, ptDoor);
        break;
    case stAddNewWindow:
    case stAddNewWindowRect:
        AddDoor(AObject, ptWindow);
        break;
    case stAddNewCalcPoint: {
        auto point = std::make_unique<TCalcPoint>(ActiveFloor());
        point->SetHr(FXQOptions->ModelParams.DefaultRoomHr);
        point->SetName(GetNewCalcPointName());
        AObject = std::move(point);
        break;
    }
    case stAddPerson:
        AObject = std::make_unique<TXqPerson>(ActiveFloor());
        break;
    case stAddPersonGroup: {
        auto multi = std::make_unique<TXqMultyPerson>();
        if (FCommonIsmOptions != nullptr && FCommonIsmOptions->MultyPerson() != nullptr)
            multi->Assign(FCommonIsmOptions->MultyPerson());
        // The floor is set after Assign, so whatever floor the template carries cannot override
        // the active one.
        multi->SetFloor(ActiveFloor());
        AObject = std::move(multi);
        break;
    }
    case stAddSafeArea:
        AObject = std::make_unique<TSafeArea>(ActiveFloor());
        break;
    case stAddBuildingBorder:
    case stAddBuildingBorderRect:
        AObject = std::make_unique<TBuildingBorder>(ActiveFloor());
        break;
    case stAddImpassableObstacle:
    case stAddImpassableObstacleRect:
        AObject = std::make_unique<TImpassableObstacle>(ActiveFloor());
        break;
    case stAddStair:
        AObject = std::make_unique<TStairWay>(ActiveFloor());
        break;
    case stAddRamp:
        AObject = std::make_unique<TRamp>(ActiveFloor());
        break;
    case stAddEntry:
    case stAddEntryRect:
        AObject = std::make_unique<TEntryWay>(ActiveFloor());
        break;
    case stAddInspector:
        AObject = std::make_unique<TXqInspector>(ActiveFloor());
        break;
    case stAddSize:
        AObject = std::make_unique<TXqSize>(ActiveFloor());
        break;
    default:
        Valid = false;
        break;
    }
}

bool TGraphicXQ::CheckNewObjectSquare(TXqPolygonObject *AObject)
{
    return CheckGraphicObjectSquare(
        AObject, [this](const QString &AMessage) { ShowPlanMessage(pmtInformation, QString(), AMessage); });
}

QString TGraphicXQ::NewObjectOutlineMessage()
{
    return QStringLiteral(
        "Контур объекта пересекает сам себя или имеет совпадающие вершины. Объект не создан.");
}

// A calculation point is stored in the list of the room under it, not in a list of the plan. With
// no room at its position it is refused, nothing has been changed, and the caller still owns it.
// The announcement comes last, when parent, list and final position are settled.
bool TGraphicXQ::CommitCalcPoint(TCalcPoint *APoint)
{
    TGraphicRoom *room = Rooms.ObjectInPoint(APoint->Pos(), ActiveFloor(), false);
    if (room == nullptr)
        return false;
    APoint->SetParent(room);
    room->CalcPointList()->Add(APoint);
    room->NormalizeCalcPointPos(APoint, GlobalState().CalcPointParams().Size);
    if (room->ActiveFloorCount() > 1)
        ShowPlanMessage(pmtWarning, QStringLiteral("Установка расчетной точки"),
                        QStringLiteral("Внимание! Высота рабочей зоны в расчетной точке принимается равной "
                                       "относительного нулевого уровня помещения."));
    DoObjectChange(ct_Add, it_XQCalcPoint, APoint);
    return true;
}

// Ownership passes in two steps: a Save or Commit helper puts the raw pointer into a list, and
// only then is AObject released. When an object is refused, AObject still owns it and Valid is
// false, so a new branch must release only after its list has accepted the object.
void TGraphicXQ::CommitNewObject(std::unique_ptr<TXqGraphicObject> &AObject, int ACount, bool &Valid)
{
    Valid = false;
    if (!AObject)
        return;
    TUndoLockGuard lock(this);
    if (auto *poly = dynamic_cast<TXqPolygonObject *>(AObject.get())) {
        // The outline is what was counted: the loose point beyond it goes, and points that were
        // never placed cannot be made up.
        if (ACount < 0 || poly->Bounds.size() < ACount)
            return;
        // After the check above this can only shorten the outline. With ACount 4, five points
        // become the first four, while three points have already been refused.
        poly->Bounds.resize(ACount);
        IUnDo *undo = nullptr;
        if (!DoGetUnDoObject(undo) && dynamic_cast<TGraphicDoor *>(poly) == nullptr)
            UpdateSizeScaledObject(poly);
        // Passing true for AIsNew makes DoorValidation run without AExchangeWidthLength for a
        // door, so its length is not measured from the outline just drawn.
        UpdateScaledObject(-1, poly, true);
        // A refused outline is never dropped without a word: a flat one (a door of no width) is
        // too small, any other one crosses itself.
        if (poly->Bounds.size() > 2) {
            if (!IsCorrectPolygon(poly->Bounds)) {
                // The size check runs first and has its own message callback, so the text about a
                // self-crossing outline appears only when the size was accepted.
                if (CheckNewObjectSquare(poly))
                    ShowPlanMessage(pmtInformation, QString(), NewObjectOutlineMessage());
                return;
            }
            if (!CheckNewObjectSquare(poly))
                return;
        }
    }
    Valid = true;
    // The raw pointer is taken before any release, because the undo record, the parent setup and
    // the selection below still need the object after AObject has let go of it.
    TXqGraphicObject *obj = AObject.get();
    if (auto *room = dynamic_cast<TGraphicRoom *>(obj)) {
        Valid = SaveRoom(room);
        if (Valid) {
            AObject.release();
            // The doors are validated after the room is in Rooms, since DoorValidation looks up
            // each door corner among the stored rooms and would otherwise miss the new one.
            DoorListValidation(ActiveFloor());
        }
    } else if (auto *door = dynamic_cast<TGraphicDoor *>(obj)) {
        Valid = SaveDoor(door);
        if (Valid)
            AObject.release();
    } else if (auto *point = dynamic_cast<TCalcPoint *>(obj)) {
        Valid = CommitCalcPoint(point);
        if (Valid)
            AObject.release();
    } else if (dynamic_cast<TXqMultyPerson *>(obj) != nullptr) {
        // The placed persons are recorded one by one; the template itself is never stored.
        CommitMultyPerson(AObject, Valid);
        return;
    } else if (CommitIsmObject(obj, Valid)) {
        if (Valid)
            AObject.release();
    } else {
        Valid = false;
    }
    if (!Valid || !TClonableObject::InList(obj))
        return;
    UndoChangeForAdd(obj);
    SetupParent(obj);
    // Calculation points live in one list per room, so their selection index comes from
    // IndexOfCalPoint instead of the object's own IndexOf.
    if (auto *point = dynamic_cast<TCalcPoint *>(obj))
        DoObjectSelect(it_XQCalcPoint, IndexOfCalPoint(point));
    else
        DoObjectSelect(GetItemType(obj), obj->IndexOf());
}

// The return value and AValid answer different questions: the return value says whether the type
// was handled here, AValid whether the object was stored. A person at a forbidden position gives
// true with AValid false, so the caller keeps and drops it. AValid is not written when the result
// is false.
bool TGraphicXQ::CommitIsmObject(TXqGraphicObject *AObject, bool &AValid)
{
    if (auto *person = dynamic_cast<TXqPerson *>(AObject)) {
        AValid = IsPersonPosValid(person);
        if (AValid) {
            person->SetName(QString::number(FPersonList.Count()));
            FPersonList.Add(person);
            DoObjectChange(ct_Add, it_ISMPerson, person);
        }
        return true;
    }
    if (auto *border = dynamic_cast<TBuildingBorder *>(AObject)) {
        // The existing border is deleted, with its own undo record, before the new one is added.
        // DoorValidation looks only at First(), so the plan is meant to hold a single border.
        if (!FBuildingBorder.IsEmpty())
            DeleteObject(FBuildingBorder.First());
        FBuildingBorder.Add(border);
        DoObjectChange(ct_Add, it_ISMBorder, border);
        DoorListValidation(ActiveFloor());
        AValid = true;
        return true;
    }
    TTDItemType type = itNone;
    if (!AppendIsmObject(AObject, type))
        return false;
    DoObjectChange(ct_Add, type, AObject);
    if (type == it_ISMEntry)
        DoorListValidation(ActiveFloor());
    AValid = true;
    return true;
}

// The list is chosen by GetItemType and the casts are unchecked, so each item type must match the
// real class. Stairs and ramps share FStairList, which relies on a ramp being a TStairWay. A type
// not listed here returns false and the object is stored nowhere.
bool TGraphicXQ::AppendIsmObject(TXqGraphicObject *AObject, TTDItemType &AType)
{
    AType = GetItemType(AObject);
    switch (AType) {
    case it_ISMSafe:
        FSafeAreaList.Add(static_cast<TSafeArea *>(AObject));
        return true;
    case it_ISMImpass:
        FImpassList.Add(static_cast<TImpassableObstacle *>(AObject));
        return true;
    case it_ISMStair:
    case it_ISMRamp:
        FStairList.Add(static_cast<TStairWay *>(AObject));
        return true;
    case it_ISMEntry:
        FEntryList.Add(static_cast<TEntryWay *>(AObject));
        return true;
    case it_ISMInspector:
        FInspectorList.Add(static_cast<TXqInspector *>(AObject));
        return true;
    case it_ISMSize:
        FSizeList.Add(static_cast<TXqSize *>(AObject));
        return true;
    default:
        return false;
    }
}

void TGraphicXQ::CommitMultyPerson(std::unique_ptr<TXqGraphicObject> &AObject, bool &Valid)
{
    auto *multi = static_cast<TXqMultyPerson *>(AObject.get());
    // The result is the number of free cells, not of persons placed, but comparing it with Count()
    // still works: 3 free cells for 10 persons reports 3 of 10, and 12 free cells for 10 persons
    // reports nothing because everybody fitted.
    const int placed = AddMultyPerson(multi, true);
    if (placed >= 0 && placed < multi->Count())
        ShowPlanMessage(pmtInformation, QString(),
                        QStringLiteral("Добавлены %1 из %2 чел.").arg(placed).arg(multi->Count()));
    // The drawn object becomes the template of the next placement.
    if (FCommonIsmOptions != nullptr) {
        if (FCommonIsmOptions->MultyPerson() != nullptr) {
            FCommonIsmOptions->MultyPerson()->Assign(multi);
        } else {
            // With no template yet, the drawn object itself is handed over. It is released first
            // so that two unique_ptr never own it at once; in the other branch it is only copied
            // from and stays with AObject.
            AObject.release();
            FCommonIsmOptions->SetMultyPerson(std::unique_ptr<TXqMultyPerson>(multi));
        }
    }
    Valid = placed > 0;
}

// Lays a grid over the room's bounding box, row by row from its top left corner, and appends the
// cells that lie in the room and touch no visible person or obstacle. The row order matters,
// because apmOrder hands the cells out in exactly this sequence.
void TGraphicXQ::FreeCellsInRoom(TGraphicRoom *ARoom, const QRect &ACell, int AFloor, QList<QRect> &ACells)
{
    const QRect box = ARoom->BoundsRect();
    // One unit is added so that neighbouring cells do not touch. With a cell width of 10 and a box
    // from x 0 to a right edge of 32, cells start at 0, 11 and 22, and the last one ends exactly
    // on the edge. It also keeps the loops advancing when a cell has zero size.
    const int stepX = ACell.width() + 1;
    const int stepY = ACell.height() + 1;
    for (int y = box.y(); y + ACell.height() <= RectBottom(box); y += stepY) {
        for (int x = box.x(); x + ACell.width() <= RectRight(box); x += stepX) {
            const QRect cell(x, y, ACell.width(), ACell.height());
            if (!ARoom->InPlace(cell))
                continue;
            bool blocked = false;
            for (TXqPerson *person : FPersonList)
                if (person->VisibleInFloor(AFloor) && PersonBounds(person, AFloor).intersects(cell)) {
                    blocked = true;
                    break;
                }
            for (TImpassableObstacle *obstacle : FImpassList)
                if (obstacle->InFloor(AFloor) && PolygonTouchesRect(obstacle->Bounds, cell)) {
                    blocked = true;
                    break;
                }
            if (!blocked)
                ACells.append(cell);
        }
    }
}

// Returns -1 when the base person stands in no room or the dialog is refused, otherwise the number
// of free cells found, which may exceed the number of persons added. All free cells are collected
// before the first person is placed, and each placement then uses up one of them.
int TGraphicXQ::AddMultyPerson(TXqMultyPerson *AMultyPerson, bool AIsDlg)
{
    QV_CHECK(AMultyPerson != nullptr);
    TXqPerson *base = AMultyPerson->BasePerson();
    const int floor = AMultyPerson->Floor();
    TGraphicRoom *room = Rooms.ObjectInPoint(base->StartPos(), floor, false);
    if (room == nullptr)
        return -1;
    if (AIsDlg && !DoObjectEdit(it_ISMPerson, AMultyPerson, nullptr))
        return -1;
    base->SetFloor(floor);
    // The cell is the size of the base person's square on the floor.
    QRect cell = PersonBounds(base, floor);
    // Only the size of the square matters from here on; FreeCellsInRoom supplies the positions.
    cell.moveTo(0, 0);
    QList<QRect> cells;
    if (AMultyPerson->PlaceType() == pptFloor) {
        for (TGraphicRoom *r : Rooms)
            if (r->InFloor(floor))
                FreeCellsInRoom(r, cell, floor, cells);
    } else {
        FreeCellsInRoom(room, cell, floor, cells);
    }
    const int n = static_cast<int>(cells.size());
    // This exit also protects the division below: past it both n and Count() are at least 1, so k
    // cannot be zero.
    if (n == 0 || AMultyPerson->Count() <= 0)
        return n;
    TUndoLockGuard lock(this);
    const int k = std::min(AMultyPerson->Count(), n);
    // Spacing for apmEven: a is the distance between chosen cells and index starts so that the
    // spare cells are split between both ends. With 10 cells and 3 persons, k is 3, a is 3 and
    // index starts at (10 - 6) / 2 = 2, which picks the original cells 2, 5 and 8.
    const int a = n / k;
    int index = (n - (k - 1) * a) / 2;
    for (int i = 0; i < k; ++i) {
        int taken = 0;
        switch (AMultyPerson->AllocMethod()) {
        case apmRandom:
            taken = RandomIndex(static_cast<int>(cells.size()));
            break;
        case apmOrder:
            taken = 0;
            break;
        case apmEven:
            taken = std::clamp(index, 0, static_cast<int>(cells.size()) - 1);
            break;
        }
        // Taking the cell out of the list keeps two persons from getting the same one. It also
        // lets apmOrder use index 0 every time.
        const QRect place = cells.takeAt(taken);
        std::unique_ptr<TClonableObject> clone = base->Clone();
        auto *person = static_cast<TXqPerson *>(clone.get());
        person->SetFloor(floor);
        person->SetStartPos(QPoint(place.x() + place.width() / 2, place.y() + place.height() / 2));
        // The unique_ptr keeps the clone until the list has taken it. The name is set after Add
        // because it is built from the person's position in the list.
        FPersonList.Add(person);
        clone.release();
        person->SetName(QString::number(person->IndexOf() + 1));
        person->InitHistory(false);
        SetupParent(person);
        UndoChangeForAdd(person);
        DoObjectChange(ct_Add, it_ISMPerson, person);
        // The list has just lost one cell before the next target, so the step is a - 1 rather than
        // a. In the example with 10 cells the index runs 2, 4, 6 over the shrinking list.
        index += a - 1;
    }
    return n;
}

void TGraphicXQ::AddPersonGroup(TXQPersonGroup *APersonGroup)
{
    QV_CHECK(APersonGroup != nullptr);
    FPersonGroupList.Add(APersonGroup);
    DoObjectChange(ct_Add, it_ISMGroup, APersonGroup);
    UndoChangeForAdd(APersonGroup);
}

namespace {

// At least 4 points and not all of them at one place.
bool IsStorableOutline(const QPolygon &ABounds)
{
    if (ABounds.size() < 4)
        return false;
    // Comparing neighbours is enough: if no point differs from the one before it, all of them
    // coincide. Three equal points followed by a different one are accepted.
    for (int i = 1; i < ABounds.size(); ++i)
        if (ABounds[i] != ABounds[i - 1])
            return true;
    return false;
}

} // namespace

// On true the list holds the raw pointer and the caller has to release its own ownership; on false
// nothing was stored and the caller still owns the room. SaveDoor follows the same rule.
bool TGraphicXQ::SaveRoom(TGraphicRoom *ARoom)
{
    if (ARoom == nullptr || !IsStorableOutline(ARoom->Bounds))
        return false;
    Rooms.Add(ARoom);
    DoObjectChange(ct_Add, it_XQRoom, ARoom);
    return true;
}

bool TGraphicXQ::SaveDoor(TGraphicDoor *ADoor)
{
    if (ADoor == nullptr || !IsStorableOutline(ADoor->Bounds))
        return false;
    Doors.Add(ADoor);
    DoObjectChange(ct_Add, GetItemType(ADoor), ADoor);
    return true;
}

// The result lies in 0 to ARange - 1, and a range of 1 or less gives 0 without asking any source.
// If RandomProc returns 7 for a range of 5, the clamp yields 4.
int TGraphicXQ::RandomIndex(int ARange)
{
    if (ARange <= 1)
        return 0;
    const int value =
        RandomProc ? RandomProc(ARange) : static_cast<int>(QRandomGenerator::global()->bounded(ARange));
    // An injected source must not take the placement out of range.
    return std::clamp(value, 0, ARange - 1);
}

// ---------------------------------------------------------------------------------------------
// Deleting

void TGraphicXQ::DeleteObject(TClonableObject *AObj)
{
    if (AObj == nullptr)
        return;
    TUndoLockGuard lock(this);
    UndoStartChange(AObj);
    // Deleting means setting a flag inside an undo change. The object has to stay readable
    // afterwards, as its type and pointer are still passed to the announcement below.
    AObj->SetDeleted(true);
    UndoEndChange(false);
    DoObjectChange(ct_Delete, GetItemType(AObj), AObj);
}

int TGraphicXQ::DelAllCalcPoint(TGraphicRoom *ARoom)
{
    int result = 0;
    {
        // The inner block ends both guards before ReDraw, so the plan is drawn after the whole
        // batch is finished.
        TUpdateBracket update(this);
        TUndoLockGuard lock(this);
        const auto deleteOf = [&](TGraphicRoom *room) {
            TCalcPointList *points = room->CalcPointList();
            // Counting down keeps the remaining indexes valid even if a deletion shortens the
            // list.
            for (int i = points->Count() - 1; i >= 0; --i) {
                DeleteObject(points->GetItem(i));
                ++result;
            }
        };
        if (ARoom != nullptr) {
            deleteOf(ARoom);
        } else {
            for (TGraphicRoom *room : Rooms)
                deleteOf(room);
        }
    }
    ReDraw();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Unions and the fire room

bool TGraphicXQ::UnionRooms(const QList<TGraphicRoom *> &ARooms)
{
    if (ARooms.size() < 2)
        return false;
    TUpdateBracket update(this);
    TUndoLockGuard lock(this);
    // Rooms leave their former unions first, so none enters the new one while still a member of
    // another.
    UnUnionRooms(ARooms);
    TRoomUnion *roomUnion = FRoomUnionList.Add(std::make_unique<TRoomUnion>());
    bool accepted = false;
    for (TGraphicRoom *room : ARooms) {
        UndoStartChange(room);
        if (!roomUnion->Include(room)) {
            UndoCancelChange(false, true);
            continue;
        }
        // The first accepted room supplies the initial values of the union and is not altered by
        // it, so its undo change can end at once. Each later room takes the common values from the
        // union, and its change stays open until AssignCommon is done so that these values are
        // recorded too.
        if (!accepted) {
            UndoEndChange(false);
            roomUnion->AssignInit(room);
            accepted = true;
        } else {
            room->AssignCommon(roomUnion);
            UndoEndChange(false);
        }
    }
    DoObjectChange(ct_Add, it_XQUnion, roomUnion);
    SetupParent(roomUnion);
    for (int i = 0; i < roomUnion->Count(); ++i)
        DoObjectChange(ct_Change, it_XQRoom, roomUnion->GetItems(i));
    return accepted;
}

// Rooms that are null or in no union are skipped, so a mixed selection may be passed. The result
// is true as soon as one room has left its union.
bool TGraphicXQ::UnUnionRooms(const QList<TGraphicRoom *> &ARooms)
{
    bool result = false;
    TUpdateBracket update(this);
    TUndoLockGuard lock(this);
    for (TGraphicRoom *room : ARooms) {
        if (room == nullptr || !room->InUnion())
            continue;
        UndoStartChange(room);
        if (room->UnionRoom()->Exclude(room)) {
            UndoEndChange(false);
            DoObjectChange(ct_Change, it_XQRoom, room);
            result = true;
        } else {
            UndoCancelChange(false, true);
        }
    }
    return result;
}

// Keeps the fire in one room at most: the old room is cleared before the new one is set, each in
// its own undo change. Null just clears the fire. Passing the current fire room again switches it
// off and on, so it ends up still burning.
void TGraphicXQ::StoreFireRoom(TGraphicRoom *Value)
{
    TUndoLockGuard lock(this);
    if (FFireRoom != nullptr) {
        UndoStartChange(FFireRoom);
        FFireRoom->SetFire(false);
        UndoEndChange(false);
    }
    if (Value != nullptr) {
        UndoStartChange(Value);
        Value->SetFire(true);
        UndoEndChange(false);
    }
    FFireRoom = Value;
}

// ---------------------------------------------------------------------------------------------
// Renumbering

void TGraphicXQ::RenumRooms()
{
    {
        TUpdateBracket update(this);
        TUndoLockGuard lock(this);
        int number = 0;
        for (TGraphicRoom *room : Rooms) {
            UndoStartChange(room);
            room->SetName(QString::number(++number));
            UndoEndChange(false);
            DoObjectChange(ct_Change, it_XQRoom, room);
        }
    }
    ReDraw();
}

void TGraphicXQ::RenumberCalcPoints()
{
    TUpdateBracket update(this);
    TUndoLockGuard lock(this);
    QList<TCalcPoint *> points = AllCalcPoints();
    // The comparison reads the names, so sorting has to finish before the first rename. The stable
    // sort leaves points whose names compare equal in the order AllCalcPoints gave them.
    std::stable_sort(points.begin(), points.end(), [](const TCalcPoint *a, const TCalcPoint *b) {
        return CompareCalcPointNames(a->Name(), b->Name()) < 0;
    });
    int number = 0;
    for (TCalcPoint *point : points) {
        UndoStartChange(point);
        point->SetName(QString::number(++number));
        UndoEndChange(false);
        DoObjectChange(ct_Change, it_XQCalcPoint, point);
    }
}

// ---------------------------------------------------------------------------------------------
// Property editing

bool TGraphicXQ::EditObject(TClonableObject *AObj)
{
    if (!TClonableObject::IsAlive(AObj))
        return false;
    const TTDItemType type = GetItemType(AObj);
    if (FSelection != nullptr)
        FSelection->EndFocus();
    TUndoLockGuard lock(this);
    // The undo change opens before the dialog and closes after the outline has been recalculated,
    // so the edited values and the resulting shape form one change. A refused dialog cancels it,
    // and nothing is announced.
    UndoStartChange(AObj);
    if (!DoObjectEdit(type, AObj, nullptr)) {
        UndoCancelChange(false, true);
        return false;
    }
    UpdateScaledObject(-1, AObj, false);
    FollowFrame(AObj);
    DoObjectChange(ct_Change, type, AObj);
    UndoEndChange(false);
    return true;
}

// Edits several objects through one dialog. A single object goes to EditObject and AFocused is
// then ignored; otherwise a null AFocused is replaced by the first object, whose type selects the
// dialog.
bool TGraphicXQ::EditObjects(TClonableObject *AFocused, const QList<TSyncableObject *> &AObjects)
{
    if (AObjects.isEmpty())
        return false;
    if (AObjects.size() == 1)
        return EditObject(AObjects.first());
    TClonableObject *focused = AFocused != nullptr ? AFocused : AObjects.first();
    const TTDItemType type = GetItemType(focused);
    if (FSelection != nullptr)
        FSelection->EndFocus();
    TUpdateBracket update(this);
    TUndoLockGuard lock(this);
    // One undo change is opened per object before the shared edit, and each must be closed again.
    // Three objects mean three starts, followed by either three cancels or three ends.
    for (TSyncableObject *obj : AObjects)
        UndoStartChange(obj);
    TSyncableObjectList list;
    list.append(AObjects);
    if (!DoObjectEdit(type, focused, &list)) {
        for (int i = 0; i < AObjects.size(); ++i)
            UndoCancelChange(false, true);
        return false;
    }
    for (TSyncableObject *obj : AObjects) {
        UpdateScaledObject(-1, obj, false);
        FollowFrame(obj);
        DoObjectChange(ct_Change, GetItemType(obj), obj);
        UndoEndChange(false);
    }
    return true;
}

namespace {

// Takes ANew (when given, i.e. not negative) when AToAll or when the value still is the old
// default; True when the value changed.
bool TakeDefault(double &AValue, double ANew, double AOldDefault, bool AToAll)
{
    // With an old default of 3 and a new one of 2.5, a value of 3 becomes 2.5 while a value of 4
    // stays, unless AToAll is set. A value already equal to ANew counts as unchanged, so it causes
    // no undo record.
    if (ANew < 0 || !(AToAll || SameValue(AValue, AOldDefault)) || SameValue(AValue, ANew))
        return false;
    AValue = ANew;
    return true;
}

} // namespace

void TGraphicXQ::SetupDefaultRoomParams(double ANewHeight, double ANewStartLux, double ANewGd, double ANewHr,
                                        bool AToAll)
{
    if (ANewHeight >= 0 || ANewStartLux >= 0 || ANewGd >= 0 || ANewHr >= 0) {
        TModelParams &p = FXQOptions->ModelParams;
        {
            TUpdateBracket update(this);
            TUndoLockGuard lock(this);
            for (TGraphicRoom *room : Rooms) {
                UndoStartChange(room);
                bool changed = TakeDefault(room->Height, ANewHeight, p.DefaultRoomHeight, AToAll);
                // The call stands to the left of the || on purpose: with changed first,
                // short-circuiting would skip the remaining parameters once one of them had
                // changed.
                changed = TakeDefault(room->StartLux, ANewStartLux, p.DefaultRoomStartLux, AToAll) || changed;
                changed = TakeDefault(room->Gd, ANewGd, p.DefaultRoomGd, AToAll) || changed;
                changed = TakeDefault(room->hr, ANewHr, p.DefaultRoomHr, AToAll) || changed;
                if (changed) {
                    UndoEndChange(false);
                    DoObjectChange(ct_Change, it_XQRoom, room);
                } else {
                    UndoCancelChange(false, true);
                }
            }
        }
        // The defaults are replaced only after the loop, because TakeDefault recognises untouched
        // rooms by comparing them with the old default.
        if (ANewHeight >= 0)
            p.DefaultRoomHeight = ANewHeight;
        if (ANewStartLux >= 0)
            p.DefaultRoomStartLux = ANewStartLux;
        if (ANewGd >= 0)
            p.DefaultRoomGd = ANewGd;
        if (ANewHr >= 0)
            p.DefaultRoomHr = ANewHr;
    }
    ReDraw();
}

void TGraphicXQ::SetupDefaultDoorParams(bool AIsScenario, double ANewWidth, double ANewHeight,
                                        double ANewBottom, double ANewTz, double ANewTv, bool AToAll)
{
    if (ANewWidth >= 0 || ANewHeight >= 0 || ANewBottom >= 0 || ANewTz >= 0 || ANewTv >= 0) {
        TModelParams &p = FXQOptions->ModelParams;
        {
            TUpdateBracket update(this);
            TUndoLockGuard lock(this);
            for (TGraphicDoor *door : Doors.ToArray()) {
                const auto take = [&](const char *AKey, double &AValue, double ANew, double AOldDefault) {
                    // In a scenario, properties that the door reports as syncable under this key
                    // are left alone; the others follow the usual default rule.
                    if (AIsScenario && door->IsSyncable(QString::fromLatin1(AKey)))
                        return false;
                    return TakeDefault(AValue, ANew, AOldDefault, AToAll);
                };
                UndoStartChange(door);
                bool changed = take("HEIGHT", door->Height, ANewHeight, p.DefaultDoorHeight);
                changed = take("BOTTOM", door->Bottom, ANewBottom, p.DefaultWindowBottom) || changed;
                changed = take("TZ", door->tz, ANewTz, p.Defaulttz) || changed;
                changed = take("TV", door->Tv, ANewTv, p.DefaultTv) || changed;
                // The width is tracked apart from the other values because it alone affects the
                // outline. DoorValidation rebuilds it after the property change has been closed,
                // since it opens an undo change of its own.
                const bool widthChanged = take("WIDTH", door->Width, ANewWidth, p.DefaultDoorWidth);
                if (changed || widthChanged) {
                    UndoEndChange(false);
                    DoObjectChange(ct_Change, it_XQDoor, door);
                    if (widthChanged)
                        DoorValidation(door, false, true);
                } else {
                    UndoCancelChange(false, true);
                }
            }
        }
        if (ANewHeight >= 0)
            p.DefaultDoorHeight = ANewHeight;
        if (ANewBottom >= 0)
            p.DefaultWindowBottom = ANewBottom;
        if (ANewTz >= 0)
            p.Defaulttz = ANewTz;
        if (ANewTv >= 0)
            p.DefaultTv = ANewTv;
        if (ANewWidth >= 0)
            p.DefaultDoorWidth = ANewWidth;
    }
    ReDraw();
}

// ---------------------------------------------------------------------------------------------
// Shape upkeep

bool TGraphicXQ::UpdateSizeScaledObject(TClonableObject *AObj)
{
    auto *poly = dynamic_cast<TXqPolygonObject *>(AObj);
    if (poly == nullptr)
        return false;
    const TScale *scale = FloorScale(poly->Floor());
    return poly->UpdateValue(scale == nullptr ? 0 : scale->Scale(), FCommonXqOptions);
}

void TGraphicXQ::FrameFollowsOutline(TXqPolygonObject *AObject)
{
    // An empty outline leaves the selection frame as it is.
    if (FSelection != nullptr && !AObject->Bounds.isEmpty())
        FSelection->UpdateBounds(AObject, AObject->Bounds);
}

namespace {

// While the doors of one floor are validated together, the rooms of that floor in list order: each
// door looks for its rooms among them, not among the whole building's (a scale applied to every
// floor validates every door). GUI thread only, as every edit of the plan.
class TFloorRooms {
public:
    // Instances form a stack through FOuter: the newest one becomes current and its destructor
    // restores the previous one, so they must be scoped locals. The list is a snapshot, so Rooms
    // should not gain or lose rooms while it is alive. A negative floor collects nothing.
    template <class TList> TFloorRooms(TList &ARooms, int AFloor) : FFloor(AFloor), FOuter(Current())
    {
        if (AFloor >= 0)
            for (TGraphicRoom *room : ARooms)
                if (room->InFloor(AFloor))
                    FRooms.append(room);
        Current() = this;
    }
    ~TFloorRooms() { Current() = FOuter; }
    TFloorRooms(const TFloorRooms &) = delete;
    TFloorRooms &operator=(const TFloorRooms &) = delete;

    // The rooms of AFloor when they are at hand, else nullptr.
    static const QList<TGraphicRoom *> *Of(int AFloor)
    {
        // Only the innermost instance is consulted. A null result means that no list fits this
        // floor, and DoorValidation then searches all rooms; it does not mean that the floor has
        // no rooms, which gives an empty list.
        const TFloorRooms *now = Current();
        return now != nullptr && now->FFloor >= 0 && now->FFloor == AFloor ? &now->FRooms : nullptr;
    }

private:
    static TFloorRooms *&Current()
    {
        static TFloorRooms *current = nullptr;
        return current;
    }
    int FFloor;
    TFloorRooms *FOuter;
    QList<TGraphicRoom *> FRooms;
};

} // namespace

// Works in two modes. A polygon object is updated alone and AFloorIndex is ignored; anything else,
// null included, updates the doors, stairs and sizes of the given floor, or of all floors when the
// index is negative. The result tells whether an outline changed.
bool TGraphicXQ::UpdateScaledObject(int AFloorIndex, TClonableObject *AObj, bool AIsNew)
{
    if (auto *poly = dynamic_cast<TXqPolygonObject *>(AObj)) {
        bool changed;
        if (auto *door = dynamic_cast<TGraphicDoor *>(poly)) {
            changed = DoorValidation(door, false, !AIsNew);
        } else {
            const TScale *scale = FloorScale(poly->Floor());
            changed = poly->UpdateBounds(scale == nullptr ? 0 : scale->Scale(), FCommonXqOptions);
        }
        if (changed)
            FrameFollowsOutline(poly);
        return changed;
    }
    bool result = false;
    TUpdateBracket update(this);
    TUpdateBracket selectionUpdate(FSelection);
    TFloorRooms floorRooms(Rooms, AFloorIndex);
    for (TGraphicDoor *door : Doors.ToArray())
        if (AFloorIndex < 0 || door->InFloor(AFloorIndex))
            if (DoorValidation(door, false, true)) {
                FrameFollowsOutline(door);
                result = true;
            }
    const auto rescale = [&](auto &AList) {
        for (auto *item : AList.ToArray()) {
            if (AFloorIndex >= 0 && !item->InFloor(AFloorIndex))
                continue;
            const TScale *scale = FloorScale(item->Floor());
            if (item->UpdateBounds(scale == nullptr ? 0 : scale->Scale(), FCommonXqOptions)) {
                FrameFollowsOutline(item);
                result = true;
            }
        }
    };
    rescale(FStairList);
    rescale(FSizeList);
    return result;
}

bool TGraphicXQ::UpdateScaledObjects(int AFloorIndex, const QList<TClonableObject *> &AObjects)
{
    bool result = false;
    bool others = false;
    TUpdateBracket update(this);
    // The frames follow the changed outlines and are drawn once, after the last.
    TUpdateBracket selectionUpdate(FSelection);
    {
        // This list serves the calls below because UpdateScaledObject returns from its polygon
        // branch before creating a TFloorRooms of its own, which would hide this one.
        TFloorRooms floorRooms(Rooms, AFloorIndex);
        for (TClonableObject *obj : AObjects) {
            if (dynamic_cast<TXqPolygonObject *>(obj) != nullptr)
                result = UpdateScaledObject(-1, obj, false) || result;
            else
                others = others || obj != nullptr;
        }
    }
    // However many objects are not polygons, they lead to one common pass over all floors; null
    // entries do not trigger it.
    if (others)
        result = UpdateScaledObject(-1, nullptr, false) || result;
    return result;
}

// Rechecks doors after their surroundings changed, for instance when a room, border or entry was
// added. Unlike UpdateScaledObject it passes false for AExchangeWidthLength, so a door that no
// longer joins two places gets length and width 0.
bool TGraphicXQ::DoorListValidation(int AFloorIndex)
{
    bool result = false;
    TUpdateBracket update(this);
    TUpdateBracket selectionUpdate(FSelection);
    TUndoLockGuard lock(this);
    TFloorRooms floorRooms(Rooms, AFloorIndex);
    for (TGraphicDoor *door : Doors.ToArray())
        if (AFloorIndex < 0 || door->InFloor(AFloorIndex))
            if (DoorValidation(door, false, false)) {
                FrameFollowsOutline(door);
                result = true;
            }
    return result;
}

void TGraphicXQ::CheckFloorDoors(int AFloorIndex)
{
    TFloorRooms floorRooms(Rooms, AFloorIndex);
    for (TGraphicDoor *door : Doors)
        if (door->Valid == dvEmpty && door->ProemType != ptWindow && door->InFloor(AFloorIndex))
            DoorValidation(door, true, false);
}

// With AOnlyCheck it classifies the door in Valid, leaves the outline alone and returns false.
// Otherwise it may reorder and rebuild the outline, returns whether that changed anything, and
// leaves Valid at dvEmpty so that CheckFloorDoors classifies the door later.
bool TGraphicXQ::DoorValidation(TGraphicDoor *ADoor, bool AOnlyCheck, bool AExchangeWidthLength)
{
    if (ADoor == nullptr)
        return false;
    ADoor->Valid = dvEmpty;
    if (ADoor->ProemType == ptWindow || ADoor->Bounds.size() != 4)
        return false;
    const TScalingOption option =
        FCommonXqOptions != nullptr ? FCommonXqOptions->ScalingOption() : soFromFirstPoint;
    const TScale *floorScale = FloorScale(ADoor->Floor());
    const double scale = floorScale == nullptr ? 0 : floorScale->Scale();
    double length = 0;
    double width = 0;
    if (option != soNone) {
        // The length is measured from the present outline only when AExchangeWidthLength asks for
        // it, and a failed measurement counts as 0. With soNone both sizes stay 0.
        if (AExchangeWidthLength && !ADoor->LengthRect(scale, length))
            length = 0;
        width = ADoor->Width;
    }
    // The place of each vertex: the first landing, else the first room of the door's floor
    // that holds it, else none.
    const TXqGraphicObject *places[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int v = 0; v < 4; ++v) {
        for (TEntryWay *entry : FEntryList) {
            if (entry->InFloor(ADoor->Floor()) && entry->InPlace(ADoor->Bounds[v])) {
                places[v] = entry;
                break;
            }
        }
        if (places[v] != nullptr)
            continue;
        const auto search = [&](auto &ARooms) -> TGraphicRoom * {
            for (TGraphicRoom *room : ARooms)
                if (room->InFloor(ADoor->Floor()) && room->InPlace(ADoor->Bounds[v]))
                    return room;
            return nullptr;
        };
        const QList<TGraphicRoom *> *floorRooms = TFloorRooms::Of(ADoor->Floor());
        places[v] = floorRooms != nullptr ? search(*floorRooms) : search(Rooms);
    }
    // Null counts as a place and means outside. Corners in A, A, B, B are normal, and A, A, null,
    // null is a normal door leading out. A, B, B, A is exchanged: the outline starts along the
    // other side. Four corners in one place are neither.
    const bool normal = places[0] == places[1] && places[2] == places[3] && places[0] != places[3];
    const bool exchanged = places[0] == places[3] && places[1] == places[2] && places[0] != places[1];
    if (AOnlyCheck) {
        if (!normal && !(option == soNone && exchanged))
            ADoor->Valid = dvFalse;
        else if (places[0] != nullptr && places[1] != nullptr && places[2] != nullptr)
            ADoor->Valid = dvTrueInt;
        else if (!FBuildingBorder.IsEmpty() &&
                 FBuildingBorder.First()->InPlace(static_cast<const TXqPolygonObject *>(ADoor)))
            ADoor->Valid = dvFalseOut;
        else
            ADoor->Valid = dvTrueOut;
        return false;
    }
    // A door still being drawn is not in the plan yet: nothing to record or announce.
    const bool inPlan = ADoor->InList();
    // The undo change has to open before the corners are swapped, otherwise the swap would be
    // missing from the record. Each path below closes it, by ending or cancelling.
    if (inPlan)
        UndoStartChange(ADoor);
    bool swapped = false;
    if (!normal && exchanged) {
        // Swapping corners 1 and 3 reverses the direction while corner 0 stays first: places A, B,
        // B, A become A, A, B, B. The places array and normal are not recalculated, which is why
        // the next test also asks for swapped.
        std::swap(ADoor->Bounds[1], ADoor->Bounds[3]);
        swapped = true;
    }
    if (!normal && !swapped && !AExchangeWidthLength) {
        length = 0;
        width = 0;
    }
    const bool centering = (swapped && AExchangeWidthLength) || option == soFromCenterPoint;
    const bool rebuilt = ADoor->BuildRect(width, length, scale, centering);
    // A swap counts as a change even if BuildRect reports none, because the order of the corners
    // is already different.
    if (rebuilt || swapped) {
        if (inPlan) {
            UndoEndChange(false);
            DoObjectChange(ct_Change, it_XQDoor, ADoor);
        }
        return true;
    }
    if (inPlan)
        UndoCancelChange(false, true);
    return false;
}
