#pragma once
// The copy buffer of the fire plan: ID-less full copies of selected plan objects, kept per kind,
// from which a plan pastes copies onto its active floor (TGraphicXQ::CopyToBuffer and
// TGraphicXQ::PasteFromBuffer). GUI thread only.
#include "plan/u_GraphicXQ.h"

#include <QRect>

class TGraphicCopy {
public:
    TGraphicCopy();
    TGraphicCopy(const TGraphicCopy &) = delete;
    TGraphicCopy &operator=(const TGraphicCopy &) = delete;

    TGraphicRoomList &Rooms() { return FRooms; }
    TGraphicDoorList &Doors() { return FDoors; }
    TBuildingBorderList &BuildingBorder() { return FBuildingBorder; }
    TXqPersonList &PersonList() { return FPersonList; }
    TSafeAreaList &SafeAreaList() { return FSafeAreaList; }
    TImpassList &ImpassList() { return FImpassList; }
    TStairList &StairList() { return FStairList; }
    TEntryList &EntryList() { return FEntryList; }
    TXqInspectorList &InspectorList() { return FInspectorList; }
    TXqSizeList &SizeList() { return FSizeList; }
    // The bounding rectangle of the selection at copy time.
    QRect BoundsRect() const { return FBoundsRect; }
    void SetBoundsRect(const QRect &Value) { FBoundsRect = Value; }

    // Items in all ten lists.
    int Count();
    // The items counted across the lists in the order above; nullptr past the end.
    TXqGraphicObject *Objects(int AIndex);

    void Clear();
    bool IsEmpty();
    // A full copy without ID goes to the list of its kind (one border at most); False for a
    // kind the buffer does not take (calculation points, unions, groups, labels).
    bool AddObject(const TClonableObject *AObj);

private:
    TGraphicRoomList FRooms{true};
    TGraphicDoorList FDoors{true};
    TBuildingBorderList FBuildingBorder{true};
    TXqPersonList FPersonList{true};
    TSafeAreaList FSafeAreaList{true};
    TImpassList FImpassList{true};
    TStairList FStairList{true};
    TEntryList FEntryList{true};
    TXqInspectorList FInspectorList{true};
    TXqSizeList FSizeList{true};
    QRect FBoundsRect;
};
