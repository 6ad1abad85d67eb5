// Selection of the fire plan: frames of the selected objects, the object under the mouse, the
// rubber band, the answers to frame moves and reshapes, and the commands that act on the
// selected objects.
#include "plan/u_GraphicXQ.h"

#include "base/misc_Geometry.h"
#include "base/u_GlobalState.h"
#include "base/u_ScopeGuards.h"

#include <cfloat>

namespace {

// The rectangle lies wholly inside the frame (far edges as in misc_Geometry.h).
bool RectWithin(const QRect &AInner, const QRect &AOuter)
{
    // All four comparisons let equal edges through, so a rectangle that touches the outer frame
    // still counts as inside: with an outer right edge of 100, an inner one of 100 passes and 101
    // fails.
    return AInner.x() >= AOuter.x() && AInner.y() >= AOuter.y() && RectRight(AInner) <= RectRight(AOuter) &&
           RectBottom(AInner) <= RectBottom(AOuter);
}

int CalcPointSize()
{
    return GlobalState().CalcPointParams().Size;
}

} // namespace

std::unique_ptr<TClonableObject> TRoomMarkRef::CreateEmptyObject() const
{
    // The new reference is bound to the same room, so it still stands for that room's label.
    return std::make_unique<TRoomMarkRef>(FRoom);
}

// ---------------------------------------------------------------------------------------------
// The selection object

void TGraphicXQ::SetSelection(TCustomSelection *Value)
{
    if (FSelection == Value)
        return;
    if (FSelection != nullptr) {
        // The handlers hold this plan's pointer, so the selection being left must lose them before
        // another one is taken. It must therefore still exist at the time of this call.
        FSelection->OnCanChange = nullptr;
        FSelection->OnAfterChange = nullptr;
    }
    FSelection = Value;
    // A null value just detaches the plan; the methods below treat a missing selection as nothing
    // selected.
    if (FSelection == nullptr)
        return;
    // Both handlers capture the plan as a raw pointer. The plan has to be detached with
    // SetSelection(nullptr) before it is destroyed if the selection lives longer.
    FSelection->OnCanChange = [this](TSelectionItem *Sender, TClonableObject *AObject,
                                     TSelectionChangeState AState,
                                     bool &AValid) { SelectionCanChange(Sender, AObject, AState, AValid); };
    FSelection->OnAfterChange = [this](TSelectionItem *Sender, TClonableObject *AObject,
                                       TSelectionChangeState AState, int ADX,
                                       int ADY) { SelectionAfterChange(Sender, AObject, AState, ADX, ADY); };
}

// A label is selected through a reference object, apart from its room. Each room gets one
// reference, made on first use and owned by FMarkRefs, so repeated calls return the same pointer
// until DropSelection clears the map. Callers must not delete it.
TRoomMarkRef *TGraphicXQ::MarkRef(TGraphicRoom *ARoom)
{
    if (ARoom == nullptr)
        return nullptr;
    // Indexing the map adds an empty entry for a room not met before; the next lines fill it.
    std::unique_ptr<TRoomMarkRef> &ref = FMarkRefs[ARoom];
    if (!ref)
        ref = std::make_unique<TRoomMarkRef>(ARoom);
    return ref.get();
}

void TGraphicXQ::DropSelection()
{
    // The selection may still point to label references, so it is emptied before the map destroys
    // them. In the other order it would hold dangling pointers.
    UnSelectAll();
    FMarkRefs.clear();
}

void TGraphicXQ::UnSelectAll()
{
    if (FSelection != nullptr)
        FSelection->UnSelectAll();
}

bool TGraphicXQ::HaveSelected() const
{
    return FSelection != nullptr && !FSelection->IsEmpty();
}

bool TGraphicXQ::IsObjectSelected(const TClonableObject *Value) const
{
    return Value != nullptr && FSelection != nullptr && FSelection->IsSelectedObject(Value);
}

bool TGraphicXQ::IsOnlyCalcPointsSelected() const
{
    // With no selection, or an empty one, the answer is true as well, so a caller that needs at
    // least one point must also ask HaveSelected. Null entries are ignored, while a label
    // reference makes the answer false.
    if (FSelection == nullptr)
        return true;
    for (int i = 0; i < FSelection->Count(); ++i) {
        const TClonableObject *obj = FSelection->GetSelectedObject(i);
        if (obj != nullptr && dynamic_cast<const TCalcPoint *>(obj) == nullptr)
            return false;
    }
    return true;
}

int TGraphicXQ::SelectedRoomCount()
{
    return static_cast<int>(SelectedRooms().size());
}

// Takes only rooms selected by their own outline. A room whose label alone is selected is held as
// a TRoomMarkRef, fails the cast and is left out.
QList<TGraphicRoom *> TGraphicXQ::SelectedRooms() const
{
    QList<TGraphicRoom *> result;
    if (FSelection == nullptr)
        return result;
    for (int i = 0; i < FSelection->Count(); ++i)
        if (auto *room = dynamic_cast<TGraphicRoom *>(FSelection->GetSelectedObject(i)))
            result.append(room);
    return result;
}

// Translates the selection for outside use: label references are replaced by their rooms, so the
// caller does not meet a TRoomMarkRef. The list is appended to, not cleared first.
void TGraphicXQ::GetSelectedObjects(QList<TClonableObject *> &aList)
{
    if (FSelection == nullptr)
        return;
    for (int i = 0; i < FSelection->Count(); ++i) {
        TClonableObject *obj = FSelection->GetSelectedObject(i);
        if (auto *ref = dynamic_cast<TRoomMarkRef *>(obj))
            aList.append(ref->Room());
        else if (obj != nullptr)
            aList.append(obj);
    }
}

// ---------------------------------------------------------------------------------------------
// Selecting

void TGraphicXQ::SelectPolygonObject(TXqPolygonObject *AObject)
{
    // A frame needs points; an object without an outline gets none.
    if (AObject->Bounds.isEmpty())
        return;
    // FSelection is used without a test from here on, so the caller must have checked it, as
    // SelectObject does. The special kinds are tested before the general case because they are
    // polygon objects too.
    if (dynamic_cast<TBuildingBorder *>(AObject) != nullptr)
        FSelection->SelectItem(AObject->Bounds, AObject, true, true);
    else if (dynamic_cast<TXqInspector *>(AObject) != nullptr || dynamic_cast<TXqSize *>(AObject) != nullptr)
        FSelection->SelectItem(AObject->Bounds, AObject, true, false);
    else
        FSelection->SelectItem(AObject->Bounds, AObject, false);
}

// Clears or toggles first, then reports the object if asked to, and last adds a frame that depends
// on its type. A union is passed on room by room through this same method.
void TGraphicXQ::SelectObject(TClonableObject *Value, bool WithCtrl, bool AIsTreeUpdate, bool WithISM)
{
    if (FSelection == nullptr)
        return;
    // A plain selection of something already selected keeps the whole group, so that several
    // objects can be dragged together.
    if (!WithCtrl && !FSelection->IsSelectedObject(Value))
        FSelection->UnSelectAll();
    if (Value == nullptr)
        return;
    // With Ctrl the call is a toggle: a second call on the same object takes it out again. Callers
    // that loop over objects must therefore not pass one twice.
    if (WithCtrl && FSelection->IsSelectedObject(Value)) {
        FSelection->UnSelectItem(Value);
        return;
    }
    // The report goes out before any frame exists. A calculation point is reported with its index
    // from IndexOfCalPoint, the other objects with their own IndexOf.
    if (AIsTreeUpdate) {
        if (auto *point = dynamic_cast<TCalcPoint *>(Value))
            DoObjectSelect(it_XQCalcPoint, IndexOfCalPoint(point));
        else
            DoObjectSelect(GetItemType(Value), Value->IndexOf());
    }
    if (auto *roomUnion = dynamic_cast<TRoomUnion *>(Value)) {
        // The union has no frame of its own: its rooms are added to what is selected.
        TUpdateBracket update(FSelection);
        // The rooms are passed with WithCtrl set, otherwise each room would clear the one before
        // it. They are not reported one by one, as the union already has been.
        for (int i = 0; i < roomUnion->Count(); ++i) {
            TGraphicRoom *room = roomUnion->GetItems(i);
            if (room->IsAlive())
                SelectObject(room, true, false, WithISM);
        }
        return;
    }
    if (auto *poly = dynamic_cast<TXqPolygonObject *>(Value)) {
        SelectPolygonObject(poly);
        // A room brings the people standing in it into the selection; other polygon objects do
        // not.
        if (WithISM && dynamic_cast<TGraphicRoom *>(poly) != nullptr)
            SelectPersonInPlace(poly, false);
        return;
    }
    if (auto *point = dynamic_cast<TCalcPoint *>(Value)) {
        // The frame is 2 units wider than the point on every side, so a point 10 wide gets a frame
        // 14 wide.
        FSelection->SelectItem(CalcPointRect(point, CalcPointSize()).adjusted(-2, -2, 2, 2), point);
        return;
    }
    if (auto *person = dynamic_cast<TXqPerson *>(Value)) {
        // Without WithISM a person gets no frame, though a call without Ctrl has by then cleared
        // the old selection.
        if (WithISM)
            FSelection->SelectItem(PersonBounds(person, ActiveFloor()), person);
    }
}

bool TGraphicXQ::SelectPersonInPlace(TClonableObject *APlace, bool AIsTreeUpdate)
{
    Q_UNUSED(AIsTreeUpdate);
    if (FSelection == nullptr)
        return false;
    auto *place = dynamic_cast<TXqPolygonObject *>(APlace);
    // Only rooms, stairways, entries and safe areas can hold people here; other objects, null
    // included, give false.
    if (place == nullptr ||
        (dynamic_cast<TGraphicRoom *>(place) == nullptr && dynamic_cast<TStairWay *>(place) == nullptr &&
         dynamic_cast<TEntryWay *>(place) == nullptr && dynamic_cast<TSafeArea *>(place) == nullptr))
        return false;
    bool result = false;
    TUpdateBracket update(FSelection);
    for (TXqPerson *person : FPersonList) {
        // People already selected are skipped, so the result is true only when someone was newly
        // added. False can also mean that everyone in the place was selected before.
        if (FSelection->IsSelectedObject(person) || !person->InPlace(place))
            continue;
        FSelection->SelectItem(PersonBounds(person, ActiveFloor()), person);
        result = true;
    }
    return result;
}

TCalcPoint *TGraphicXQ::MouseInCalcPoint(const QPoint &AMousePos)
{
    const int floor = ActiveFloor();
    const int size = CalcPointSize();
    // Goes from the last room to the first, so where points of two rooms overlap, the later room
    // wins.
    for (int i = Rooms.Count() - 1; i >= 0; --i) {
        TGraphicRoom *room = Rooms.GetItem(i);
        if (!room->InFloor(floor))
            continue;
        // The rectangle test comes first, so GetSForRoom is asked only for a point under the
        // mouse. Points of a room for which it returns DBL_MAX cannot be hit.
        for (TCalcPoint *point : *room->CalcPointList())
            if (CalcPointRect(point, size).contains(AMousePos) && GetSForRoom(room, false) < DBL_MAX)
                return point;
    }
    return nullptr;
}

TMarkRoom *TGraphicXQ::MouseInMarkRoom(const QPoint &AMousePos)
{
    const int floor = ActiveFloor();
    for (TGraphicRoom *room : Rooms)
        if (room->InFloor(floor) && room->Mark()->InRect(AMousePos))
            return room->Mark();
    return nullptr;
}

// Searches in a fixed order and stops at the first hit: calculation points, existing frames,
// people, inspectors, sizes, labels, doors, the other plan objects, rooms and last the building
// border. Small things come before the rooms they lie on, which would otherwise hide them. With
// ASelect false the selection stays untouched.
TClonableObject *TGraphicXQ::SelectObjectUnderMouse(const QPoint &AMousePos, bool WithCtrl, bool WithISM,
                                                    bool ASelect)
{
    if (!ASelect)
        WithCtrl = false;
    TCalcPoint *point = MouseInCalcPoint(AMousePos);
    // A point not yet selected wins over a frame lying above it. One that is selected already is
    // left to its frame, so that it can be dragged.
    if ((point == nullptr || IsObjectSelected(point)) && !WithCtrl && FSelection != nullptr) {
        // A frame already under the mouse keeps the selection as it is, so a drag can start.
        TClonableObject *framed = nullptr;
        if (ASelect) {
            if (FSelection->BeginFocus(AMousePos))
                framed = FSelection->FocusedObject();
        } else {
            // A hint must not grab a frame: only look.
            for (int i = FSelection->Count() - 1; i >= 0 && framed == nullptr; --i) {
                TCursor cursor = crDefault;
                // UpdateCursor serves only as a hit test here; the cursor it fills in is thrown
                // away.
                if (FSelection->Items(i)->UpdateCursor(AMousePos, cursor))
                    framed = FSelection->GetSelectedObject(i);
            }
        }
        // A framed object that is not a TXqGraphicObject does not end the search, which goes on
        // through the lists below.
        if (dynamic_cast<TXqGraphicObject *>(framed) != nullptr)
            return framed;
    }
    const int floor = ActiveFloor();
    TClonableObject *result = point;
    if (result == nullptr && WithISM) {
        result = PersonInPoint(AMousePos, floor);
        if (result == nullptr)
            result = FInspectorList.ObjectInPoint(AMousePos, -1, false);
        if (result == nullptr)
            result = FSizeList.ObjectInPoint(AMousePos, -1, false);
    }
    // Labels are found only for a plain selecting click. A hint or a Ctrl click passes through to
    // what lies beneath.
    if (result == nullptr && !WithCtrl && ASelect) {
        if (TMarkRoom *mark = MouseInMarkRoom(AMousePos)) {
            auto *room = static_cast<TGraphicRoom *>(mark->Owner());
            if (FSelection != nullptr) {
                // The selection receives the label reference, while the caller is handed the room.
                // Focus begins at once, so the same mouse press can already drag the label.
                FSelection->UnSelectAll();
                FSelection->SelectItem(mark->ClipRect(), MarkRef(room));
                FSelection->BeginFocus(AMousePos);
            }
            return room;
        }
    }
    if (result == nullptr)
        result = Doors.ObjectInPoint(AMousePos, floor, false);
    if (result == nullptr && WithISM) {
        result = FImpassList.ObjectInPoint(AMousePos, floor, false);
        if (result == nullptr)
            result = FSafeAreaList.ObjectInPoint(AMousePos, floor, false);
        if (result == nullptr)
            result = FStairList.ObjectInPoint(AMousePos, floor, false);
        if (result == nullptr)
            result = FEntryList.ObjectInPoint(AMousePos, floor, false);
    }
    if (result == nullptr)
        result = Rooms.ObjectInPoint(AMousePos, floor, false);
    if (result == nullptr && WithISM)
        result = FBuildingBorder.ObjectInPoint(AMousePos, -1, false);
    if (result != nullptr && ASelect) {
        SelectObject(result, WithCtrl, true, WithISM);
        // The selected state is asked again because a Ctrl click may just have taken the person
        // out.
        auto *person = dynamic_cast<TXqPerson *>(result);
        if (person != nullptr && IsObjectSelected(person) && !person->IsHistoryEmpty())
            ReDraw();
    }
    return result;
}

QString TGraphicXQ::GetHintText(const QPoint &APos, bool WithISM)
{
    // The last argument asks for a look only, so moving the mouse for a hint does not change the
    // selection.
    auto *obj = dynamic_cast<TXqGraphicObject *>(SelectObjectUnderMouse(APos, false, WithISM, false));
    return obj == nullptr ? QString() : obj->GetHintText();
}

bool TGraphicXQ::SelectObjectsInFrame(bool WithIsm)
{
    if (FSelection == nullptr)
        return false;
    const int floor = ActiveFloor();
    {
        // The inner block ends the update before the selection is asked whether it is empty.
        TUpdateBracket update(FSelection);
        FSelection->UnSelectAll();
        const auto selectIn = [&](auto &AList) {
            for (auto *item : AList.ToArray())
                if (item->InFloor(floor) && FSelection->InSelectFrame(item->Bounds))
                    SelectObject(item, true, true, true);
        };
        selectIn(Rooms);
        selectIn(Doors);
        if (WithIsm) {
            selectIn(FSafeAreaList);
            selectIn(FImpassList);
            selectIn(FStairList);
            selectIn(FEntryList);
            selectIn(FInspectorList);
            selectIn(FSizeList);
            // Selecting a room above may already have brought in its people. Since SelectObject
            // toggles with Ctrl, passing such a person again would remove him, hence the test for
            // those already selected.
            for (TXqPerson *person : FPersonList.ToArray())
                if (person->VisibleInFloor(floor) && !FSelection->IsSelectedObject(person) &&
                    FSelection->InSelectFrame(PersonBounds(person, floor)))
                    SelectObject(person, true, true, true);
        }
    }
    return !FSelection->IsEmpty();
}

void TGraphicXQ::SelectAllInFloor(int AFloorIndex, bool AIsAll)
{
    if (FSelection == nullptr)
        return;
    // A negative index stands for the active floor.
    const int floor = AFloorIndex < 0 ? ActiveFloor() : AFloorIndex;
    TUpdateBracket update(FSelection);
    FSelection->UnSelectAll();
    const auto selectOn = [&](auto &AList) {
        // WithCtrl keeps the objects added so far, and the objects are not reported one by one as
        // they are in SelectObjectsInFrame.
        for (auto *item : AList.ToArray())
            if (item->InFloor(floor))
                SelectObject(item, true, false, true);
    };
    selectOn(Rooms);
    selectOn(Doors);
    if (!AIsAll)
        return;
    // Building borders are taken without a floor test, unlike the other objects.
    for (TBuildingBorder *border : FBuildingBorder.ToArray())
        SelectObject(border, true, false, true);
    // As in SelectObjectsInFrame, people who came in with their room must not be toggled out
    // again.
    for (TXqPerson *person : FPersonList.ToArray())
        if (person->VisibleInFloor(floor) && !FSelection->IsSelectedObject(person))
            SelectObject(person, true, false, true);
    selectOn(FSafeAreaList);
    selectOn(FImpassList);
    selectOn(FStairList);
    selectOn(FEntryList);
    selectOn(FInspectorList);
    selectOn(FSizeList);
}

void TGraphicXQ::SetIsmCurrentPosIndex(int AIndex)
{
    // The new index is stored first, because the frames below are to match the positions at that
    // index.
    FPersonList.StoreCurrentPosIndex(AIndex);
    if (FSelection != nullptr) {
        const int floor = ActiveFloor();
        TUpdateBracket update(FSelection);
        // The loop runs over the people, not over the selection, since UnSelectItem shortens the
        // selection on the way. People no longer visible on the active floor lose their frame; the
        // others have it moved.
        for (TXqPerson *person : FPersonList.ToArray()) {
            if (!FSelection->IsSelectedObject(person))
                continue;
            if (!person->VisibleInFloor(floor))
                FSelection->UnSelectItem(person);
            else
                FSelection->UpdateBounds(person, PersonBounds(person, floor));
        }
    }
    ReDraw();
}

void TGraphicXQ::FollowFrame(TClonableObject *AObj)
{
    if (FSelection == nullptr || AObj == nullptr)
        return;
    if (auto *person = dynamic_cast<TXqPerson *>(AObj)) {
        if (FSelection->IsSelectedObject(person))
            FSelection->UpdateBounds(person, PersonBounds(person, ActiveFloor()));
    } else if (auto *room = dynamic_cast<TGraphicRoom *>(AObj)) {
        // For a room it is the label's frame that is refreshed, not the outline's. The lookup uses
        // find, because MarkRef would create a reference for a label that was never selected.
        const auto it = FMarkRefs.find(room);
        if (it != FMarkRefs.end() && FSelection->IsSelectedObject(it->second.get()))
            FSelection->UpdateBounds(it->second.get(), room->Mark()->ClipRect());
    }
}

// ---------------------------------------------------------------------------------------------
// Moving and reshaping through the frames

void TGraphicXQ::SelectionCanChange(TSelectionItem *Sender, TClonableObject *AObject,
                                    TSelectionChangeState AState, bool &AValid)
{
    // AValid is only ever lowered to false here; where no rule objects, the caller's value stands.
    if (Sender == nullptr)
        return;
    if (!RectWithin(Sender->BoundsRect(), GetMaxBitmapRect())) {
        AValid = false;
        return;
    }
    if (auto *person = dynamic_cast<TXqPerson *>(AObject)) {
        // A person shown at a result time stands where the calculation put it.
        if (person->CurrentPosIndex() > 0)
            AValid = false;
        return;
    }
    if (AState == scResize || AState == scCheck) {
        auto *poly = dynamic_cast<TXqPolygonObject *>(AObject);
        const QPolygon &frame = Sender->Bounds();
        if (poly == nullptr || frame.size() <= 2)
            return;
        // The new outline is the one that has to stay a usable polygon.
        TXqPolygonObject probe;
        // The shape is tried on a temporary object, so a refused change leaves the real outline as
        // it was. An area of exactly 10 still passes.
        probe.Bounds = frame;
        if (!IsCorrectPolygon(frame) || probe.CalcSquareWithPoints() < 10) {
            AValid = false;
            return;
        }
        // A resize leaves the calculation points where they are, so the new outline has to suit
        // them.
        if (auto *room = dynamic_cast<TGraphicRoom *>(poly))
            if (!room->CheckCalcPointPos(frame, CalcPointSize()))
                AValid = false;
        return;
    }
    if (AState != scMove)
        return;
    if (auto *ref = dynamic_cast<TRoomMarkRef *>(AObject)) {
        const QRect r = Sender->BoundsRect();
        // Only the label's centre has to stay inside, so the label may stick out. A label at x =
        // 100 with width 40 has its centre at 120 and is accepted if the room's box starts at 120.
        // The box is the bounding rectangle, so in an L-shaped room the notch is allowed too.
        const QPoint centre(r.x() + r.width() / 2, r.y() + r.height() / 2);
        const QRect box = ref->Room()->BoundsRect();
        if (!(centre.x() >= box.x() && centre.y() >= box.y() && centre.x() <= RectRight(box) &&
              centre.y() <= RectBottom(box)))
            AValid = false;
        return;
    }
    if (auto *point = dynamic_cast<TCalcPoint *>(AObject)) {
        auto *room = dynamic_cast<TGraphicRoom *>(point->Parent());
        // The room carries its points when it moves itself.
        if (room == nullptr || IsObjectSelected(room)) {
            AValid = false;
            return;
        }
        // Corners 0 and 2 lie opposite each other in a four-cornered frame; both must be inside
        // the room's real outline, not just its bounding box.
        const QPolygon &frame = Sender->Bounds();
        if (frame.size() < 3 || !PointInPolygon(frame[0], room->Bounds) ||
            !PointInPolygon(frame[2], room->Bounds))
            AValid = false;
    }
}

void TGraphicXQ::SelectionAfterChange(TSelectionItem *Sender, TClonableObject *AObject,
                                      TSelectionChangeState AState, int ADX, int ADY)
{
    if (Sender == nullptr || AObject == nullptr)
        return;
    if (auto *poly = dynamic_cast<TXqPolygonObject *>(AObject)) {
        // The outline is read back from the frame, which covers moves and reshapes alike; the
        // offsets are needed only for what hangs on the object.
        Sender->ExtractBounds(poly->Bounds);
        // The points follow their room by the same offset. SelectionCanChange refuses a separate
        // move of a point whose room is selected, otherwise it would be shifted twice.
        if (AState == scMove)
            if (auto *room = dynamic_cast<TGraphicRoom *>(poly))
                room->CalcPointsOffset(ADX, ADY);
        if (AState == scResize)
            UpdateSizeScaledObject(poly);
    } else if (auto *point = dynamic_cast<TCalcPoint *>(AObject)) {
        point->SetPos(point->Pos() + QPoint(ADX, ADY));
    } else if (auto *ref = dynamic_cast<TRoomMarkRef *>(AObject)) {
        // The label position is kept relative to the top left of the room's bounding box: a frame
        // starting at (130, 90) in a room at (100, 50) is stored as (30, 40).
        if (!Sender->Bounds().isEmpty())
            ref->Mark()->SetPoint(Sender->Bounds().first() - ref->Room()->BoundsRect().topLeft());
    } else if (auto *person = dynamic_cast<TXqPerson *>(AObject)) {
        // The new start is set before InitHistory runs, so the history begins from the moved
        // position.
        person->SetStartPos(person->StartPos() + QPoint(ADX, ADY));
        person->InitHistory(true);
    }
    FNeedSave = true;
}

bool TGraphicXQ::SelectedObjectsChange()
{
    if (FSelection == nullptr)
        return false;
    // The objects are copied out first, so the loop below does not depend on the selection staying
    // the same while changes are reported.
    QList<TClonableObject *> objects;
    for (int i = 0; i < FSelection->Count(); ++i)
        objects.append(FSelection->GetSelectedObject(i));
    // One update for the whole selection, however many objects it holds, and one draw of its
    // frames.
    TUpdateBracket update(this);
    TUpdateBracket selectionUpdate(FSelection);
    QList<TClonableObject *> shapes;
    // Label references have no shape to scale; they are reported below as a change of their room.
    for (TClonableObject *obj : objects)
        if (dynamic_cast<TRoomMarkRef *>(obj) == nullptr)
            shapes.append(obj);
    bool result = UpdateScaledObjects(ActiveFloor(), shapes);
    bool revalidate = false;
    for (TClonableObject *obj : objects) {
        if (auto *ref = dynamic_cast<TRoomMarkRef *>(obj)) {
            DoObjectChange(ct_Change, it_XQRoom, ref->Room());
            continue;
        }
        const TTDItemType type = GetItemType(obj);
        if (type != itNone)
            DoObjectChange(ct_Change, type, obj);
        // Changes to these kinds can affect where doors fit, so the doors are checked once after
        // the loop, not for every object. The method then returns true whatever
        // UpdateScaledObjects said.
        if (type == it_XQRoom || type == it_XQDoor || type == it_ISMBorder || type == it_ISMEntry)
            revalidate = true;
    }
    if (revalidate) {
        DoorListValidation(ActiveFloor());
        return true;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Commands on the selected objects

bool TGraphicXQ::DelSelect()
{
    if (FSelection == nullptr)
        return false;
    // A copy is walked, because deleting may alter the selection.
    QList<TClonableObject *> objects;
    for (int i = 0; i < FSelection->Count(); ++i)
        objects.append(FSelection->GetSelectedObject(i));
    bool result = false;
    {
        TUpdateBracket update(this);
        TUndoLockGuard lock(this);
        bool revalidate = false;
        for (TClonableObject *obj : objects) {
            if (auto *ref = dynamic_cast<TRoomMarkRef *>(obj)) {
                // Deleting a selected label only resets it; the room stays. If the room is
                // selected as well, its own deletion settles the matter. A reset does not set the
                // result, which reports real deletions only.
                TGraphicRoom *room = ref->Room();
                // A label in its own place already changes nothing, and leaves no step.
                if (objects.contains(room) || !room->Mark()->IsFill())
                    continue;
                UndoStartChange(room);
                room->Mark()->Clear();
                UndoEndChange(false);
                DoObjectChange(ct_Change, it_XQRoom, room);
                continue;
            }
            // An object may already have gone together with one deleted earlier in this loop.
            if (obj == nullptr || obj->IsDeleted())
                continue;
            // The type is read before the deletion, while the object is still intact.
            const TTDItemType type = GetItemType(obj);
            DeleteObject(obj);
            result = true;
            if (type == it_XQRoom || type == it_ISMEntry || type == it_ISMBorder)
                revalidate = true;
        }
        if (revalidate)
            DoorListValidation(ActiveFloor());
        UpdateVariables();
    }
    // The frames of the deleted objects are dropped only after the update and the undo lock have
    // ended.
    FSelection->UnSelectAll();
    return result;
}

bool TGraphicXQ::DeleteObjectUnderMouse(const QPoint &AMousePos, bool WithISM)
{
    // Without this, a click on an existing frame would keep the whole group selected, and all of
    // it would be deleted. The result tells whether something was under the mouse; for a label,
    // that is true although only its position is reset.
    UnSelectAll();
    TClonableObject *obj = SelectObjectUnderMouse(AMousePos, false, WithISM, true);
    DelSelect();
    return obj != nullptr;
}

bool TGraphicXQ::EditSelectedObjects()
{
    if (!HaveSelected())
        return false;
    FSelection->EndFocus();
    // The focused object decides the type to edit, and selected objects of other types are left
    // out: with three rooms and a door selected and a room focused, the three rooms are passed on.
    TClonableObject *focused = FSelection->FetchPredFocusedObject();
    const TTDItemType type = GetItemType(focused);
    QList<TSyncableObject *> objects;
    for (int i = 0; i < FSelection->Count(); ++i) {
        auto *obj = dynamic_cast<TSyncableObject *>(FSelection->GetSelectedObject(i));
        if (obj != nullptr && GetItemType(obj) == type)
            objects.append(obj);
    }
    if (objects.isEmpty())
        return false;
    return EditObjects(focused, objects);
}

bool TGraphicXQ::UnionSelectedRooms()
{
    return UnionRooms(SelectedRooms());
}

bool TGraphicXQ::UnUnionSelectedRooms()
{
    return UnUnionRooms(SelectedRooms());
}

void TGraphicXQ::SetInCalcSelected(bool AValue)
{
    if (FSelection != nullptr) {
        QList<TClonableObject *> objects;
        for (int i = 0; i < FSelection->Count(); ++i) {
            TClonableObject *obj = FSelection->GetSelectedObject(i);
            // Label references are left out, so a room with only its label selected keeps its
            // setting.
            if (obj != nullptr && dynamic_cast<TRoomMarkRef *>(obj) == nullptr)
                objects.append(obj);
        }
        TUndoLockGuard lock(this);
        for (TClonableObject *obj : objects) {
            // Each object's change is enclosed in its own undo start and end, so the old value is
            // captured before SetInCalc.
            UndoStartChange(obj);
            obj->SetInCalc(AValue);
            UndoEndChange(false);
        }
    }
    FNeedSave = true;
}
