/*
 * Copies selected plan objects into a buffer and pastes clones of them onto a plan's active floor.
 * CopyToBuffer empties the buffer, hands each selected object to AddObject, which files a copy by
 * kind, and then stores the selection's bounds. PasteFromBuffer clones those copies once more, so
 * one buffer can be pasted again and again, and uses the bounds to choose the direction of the
 * shift. Each pasted item gets the active floor, that floor's state as parent and an ID of 0, and
 * is reported to the selection, the listeners and the undo only once it is in its list.
 */
#include "plan/u_GraphicCopy.h"

#include "base/misc_Geometry.h"
#include "base/u_ScopeGuards.h"

#include <QSet>

#include <type_traits>

// ---------------------------------------------------------------------------------------------
// TGraphicCopy

TGraphicCopy::TGraphicCopy() = default;

namespace {

// Calls AFunc on each of the ten lists in their fixed order.
template <typename TFunc> void ForEachList(TGraphicCopy &ACopy, TFunc AFunc)
{
    // Count, Objects and Clear all go through here, so a further list has to be named here to be
    // counted, indexed and emptied; its place in the order decides the indexes Objects answers.
    AFunc(ACopy.Rooms());
    AFunc(ACopy.Doors());
    AFunc(ACopy.BuildingBorder());
    AFunc(ACopy.PersonList());
    AFunc(ACopy.SafeAreaList());
    AFunc(ACopy.ImpassList());
    AFunc(ACopy.StairList());
    AFunc(ACopy.EntryList());
    AFunc(ACopy.InspectorList());
    AFunc(ACopy.SizeList());
}

// A full copy of AObj as a T without ID; nullptr when AObj is no T.
template <typename T> std::unique_ptr<T> CopyAs(const TClonableObject *AObj)
{
    // The kind is tested before cloning, so an object of another kind costs no copy. The
    // static_cast below relies on this test and on CloneAll giving an object of the source's own
    // class.
    if (dynamic_cast<const T *>(AObj) == nullptr)
        return nullptr;
    std::unique_ptr<TClonableObject> clone = AObj->CloneAll();
    clone->SetID(0);
    std::unique_ptr<T> result(static_cast<T *>(clone.release()));
    // The copy stands alone: a union of the source plan may be gone before the paste.
    if constexpr (std::is_same_v<T, TGraphicRoom> || std::is_same_v<T, TGraphicDoor>)
        result->SetUnionRoom(nullptr);
    return result;
}

// The list holds the object itself (deleted items included); only the pointer is compared.
template <typename TList> bool HoldsObject(const TList &AList, const void *AObject)
{
    // AObject is compared but never read, so it may point to an object that is already gone, as a
    // copied person's safe area or group can be.
    for (int i = 0; i < AList.FactCount(); ++i)
        if (AList.GetFactItem(i) == AObject)
            return true;
    return false;
}

// False means that AObj is no T and the list is unchanged; AddObject relies on this to try one
// kind after another until a list takes the object.
template <typename T, typename TList> bool AddCopy(const TClonableObject *AObj, TList &AList)
{
    std::unique_ptr<T> copy = CopyAs<T>(AObj);
    if (!copy)
        return false;
    AList.Add(std::move(copy));
    return true;
}

} // namespace

int TGraphicCopy::Count()
{
    int result = 0;
    ForEachList(*this, [&result](auto &AList) { result += AList.Count(); });
    return result;
}

// Walks the lists and takes each list's count off the index until it falls inside one. With 3
// rooms and 2 doors, index 4 leaves 1 after the rooms and gives the second door. Once an item is
// found, the remaining lists are passed over.
TXqGraphicObject *TGraphicCopy::Objects(int AIndex)
{
    if (AIndex < 0)
        return nullptr;
    TXqGraphicObject *result = nullptr;
    int index = AIndex;
    ForEachList(*this, [&](auto &AList) {
        if (result != nullptr)
            return;
        const int count = AList.Count();
        if (index < count)
            result = AList.GetItem(index);
        else
            index -= count;
    });
    return result;
}

void TGraphicCopy::Clear()
{
    FBoundsRect = QRect();
    ForEachList(*this, [](auto &AList) { AList.Clear(); });
}

bool TGraphicCopy::IsEmpty()
{
    return Count() == 0;
}

bool TGraphicCopy::AddObject(const TClonableObject *AObj)
{
    // A union is itself a TGraphicRoom, so without this test the room branch below would store it
    // as an ordinary room.
    if (AObj == nullptr || dynamic_cast<const TRoomUnion *>(AObj) != nullptr)
        return false;
    if (AddCopy<TGraphicRoom>(AObj, FRooms) || AddCopy<TGraphicDoor>(AObj, FDoors))
        return true;
    // An earlier border goes first, which keeps the list at one item at most; the paste takes only
    // its first one.
    if (dynamic_cast<const TBuildingBorder *>(AObj) != nullptr) {
        FBuildingBorder.Clear();
        return AddCopy<TBuildingBorder>(AObj, FBuildingBorder);
    }
    return AddCopy<TXqPerson>(AObj, FPersonList) || AddCopy<TSafeArea>(AObj, FSafeAreaList) ||
           AddCopy<TImpassableObstacle>(AObj, FImpassList) || AddCopy<TStairWay>(AObj, FStairList) ||
           AddCopy<TEntryWay>(AObj, FEntryList) || AddCopy<TXqInspector>(AObj, FInspectorList) ||
           AddCopy<TXqSize>(AObj, FSizeList);
}

// ---------------------------------------------------------------------------------------------
// TGraphicXQ: copy and paste

void TGraphicXQ::CopyToBuffer(TGraphicCopy *ABuffer)
{
    if (ABuffer == nullptr)
        return;
    // The buffer is emptied before the selection is looked at, so copying with nothing selected
    // leaves an empty buffer and a later paste does nothing.
    ABuffer->Clear();
    if (FSelection == nullptr)
        return;
    for (int i = 0; i < FSelection->Count(); ++i)
        ABuffer->AddObject(FSelection->GetSelectedObject(i));
    ABuffer->SetBoundsRect(FSelection->BoundsRect());
}

namespace {

bool KindAllowed(const TTDItemTypes &ATypes, TTDItemType AType)
{
    // An empty set of types stands for no restriction: each kind is allowed then.
    return ATypes == TTDItemTypes() || ATypes.Contains(AType);
}

} // namespace

void TGraphicXQ::PasteFromBuffer(TGraphicCopy *ABuffer, const TTDItemTypes &ARelevItemTypes)
{
    if (ABuffer == nullptr || ABuffer->IsEmpty() || ActiveFloor() < 0)
        return;
    // Copies step 5 pixels right and down, whatever the floor, so that they are seen apart from
    // what they were copied from; back to the left or up where that would leave the picture.
    int dx = 5;
    int dy = 5;
    const QRect bounds = ABuffer->BoundsRect();
    if (!bounds.isEmpty()) {
        const QRect maxRect = GetMaxBitmapRect();
        // With the selection's right edge at 798 and the picture's at 800, 803 is past the edge
        // and dx becomes -5; with the edge at 795, 800 still fits and dx stays 5. The vertical
        // step is chosen in the same way and on its own.
        if (RectRight(bounds) + 5 > RectRight(maxRect))
            dx = -5;
        if (RectBottom(bounds) + 5 > RectBottom(maxRect))
            dy = -5;
    }
    const int floor = ActiveFloor();
    TFloorInScenario *floorState = ActiveFloorLocal();
    {
        // These guards live until the end of the inner block and close in reverse order, also when
        // an exception leaves it; ReDraw runs after all of them have ended.
        TUpdateBracket update(this);
        TUndoLockGuard lock(this);
        TUpdateBracket selectionUpdate(FSelection);
        Rooms.PrepareFindByNameFast();
        TScopeExit fastFind([this] { Rooms.EndFindByNameFast(); });
        UnSelectAll();
        // Clones the item onto the active floor; the caller appends it.
        const auto cloneOnFloor = [&](auto *AItem, int AShiftX, int AShiftY) {
            using T = std::remove_pointer_t<decltype(AItem)>;
            std::unique_ptr<TClonableObject> clone = AItem->CloneAll();
            std::unique_ptr<T> item(static_cast<T *>(clone.release()));
            item->SetID(0);
            item->SetFloor(floor);
            item->SetParent(floorState);
            // Only polygon kinds have Bounds to move. Persons are placed by their start position,
            // which their own branch shifts.
            if constexpr (std::is_base_of_v<TXqPolygonObject, T>)
                item->Bounds.translate(AShiftX, AShiftY);
            return item;
        };
        // Needs the item already in its list, hence the pointer that Add returns. The pasted items
        // join the selection one by one, so they end up selected in place of the old selection.
        const auto finish = [this](TXqGraphicObject *AItem) {
            if (FSelection != nullptr)
                SelectObject(AItem, true, false, dynamic_cast<TXqPerson *>(AItem) != nullptr);
            DoObjectChange(ct_Add, GetItemType(AItem), AItem);
            UndoChangeForAdd(AItem);
        };
        if (KindAllowed(ARelevItemTypes, it_XQRoom)) {
            // Names taken by this paste: two copied rooms of one name must not share the new one.
            QSet<QString> taken;
            for (TGraphicRoom *source : ABuffer->Rooms().ToArray()) {
                std::unique_ptr<TGraphicRoom> room = cloneOnFloor(source, dx, dy);
                const QString base = source->GetName() + QStringLiteral("_");
                // A copy of "Hall" becomes "Hall_1", or "Hall_2" when the plan or this paste
                // already has "Hall_1". The source's name is always extended, even if it is free
                // on this plan.
                for (qint64 k = 1;; ++k) {
                    const QString name = base + QString::number(k);
                    if (Rooms.FindByNameFast(name) == nullptr && !taken.contains(name)) {
                        room->SetName(name);
                        taken.insert(name);
                        break;
                    }
                }
                room->SetUnionRoom(nullptr);
                // A pasted room never burns, so copying the fire room does not give the plan a
                // second one.
                room->SetFire(false);
                finish(Rooms.Add(std::move(room)));
            }
        }
        for (TGraphicDoor *source : ABuffer->Doors().ToArray()) {
            // Doors and windows share one list, so the filter is asked for each item by its own
            // type and not once for the list.
            if (!KindAllowed(ARelevItemTypes, GetItemType(source)))
                continue;
            std::unique_ptr<TGraphicDoor> door = cloneOnFloor(source, dx, dy);
            door->SetUnionRoom(nullptr);
            finish(Doors.Add(std::move(door)));
        }
        if (KindAllowed(ARelevItemTypes, it_ISMBorder) && !ABuffer->BuildingBorder().IsEmpty()) {
            // The plan's border is replaced, not added to, and the new one keeps its place without
            // a shift. The loop runs over an array of the old items because DeleteObject changes
            // the plan meanwhile.
            for (TBuildingBorder *old : FBuildingBorder.ToArray())
                DeleteObject(old);
            finish(FBuildingBorder.Add(cloneOnFloor(ABuffer->BuildingBorder().First(), 0, 0)));
        }
        if (KindAllowed(ARelevItemTypes, it_ISMPerson)) {
            for (TXqPerson *source : ABuffer->PersonList().ToArray()) {
                std::unique_ptr<TXqPerson> person = cloneOnFloor(source, 0, 0);
                // Persons always step right and down, whatever the edge of the picture.
                person->SetStartPos(person->StartPos() + QPoint(5, 5));
                // A safe area or group of another plan means nothing here.
                if (!HoldsObject(FSafeAreaList, person->SafeArea()))
                    person->SetSafeArea(nullptr);
                if (!HoldsObject(FPersonGroupList, person->PersonGroup()))
                    person->SetPersonGroup(nullptr);
                finish(FPersonList.Add(std::move(person)));
            }
        }
        // Serves the kinds that need nothing beyond clone, shift and report. Ramps lie among the
        // stairs and so follow it_ISMStair here.
        const auto pasteList = [&](TTDItemType AKind, auto &ASource, auto &ATarget) {
            if (!KindAllowed(ARelevItemTypes, AKind))
                return;
            for (auto *source : ASource.ToArray()) {
                finish(ATarget.Add(cloneOnFloor(source, dx, dy)));
            }
        };
        pasteList(it_ISMSafe, ABuffer->SafeAreaList(), FSafeAreaList);
        pasteList(it_ISMImpass, ABuffer->ImpassList(), FImpassList);
        pasteList(it_ISMStair, ABuffer->StairList(), FStairList);
        pasteList(it_ISMEntry, ABuffer->EntryList(), FEntryList);
        pasteList(it_ISMInspector, ABuffer->InspectorList(), FInspectorList);
        pasteList(it_ISMSize, ABuffer->SizeList(), FSizeList);
        // Runs once after the rooms and doors are in place, since a door can touch rooms pasted
        // along with it.
        DoorListValidation(floor);
    }
    ReDraw();
}
