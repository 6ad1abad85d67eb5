#pragma once
// The path network as plan objects: nodes and segments with IDs, soft delete, the
// in-calculation flag and a floor index, the segment's text mark and the segment list.
// The variant keeps its network in the record form (u_YV_PipeLine.h); this form mirrors those
// records field for field.
//
// Ownership: a segment never owns its nodes while they sit in a list. A node in no list belongs
// to the segments linked to it and goes with the last of them. A node that goes away first
// clears the links of its segments, which then count as deleted.
// Everything here is used from the GUI thread only.
#include "plan/MarkUtils.h"
#include "plan/u_XqClasses.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>

class TYVArea;

class TYVNode : public TXqGraphicObject {
public:
    using TXqGraphicObject::TXqGraphicObject;
    ~TYVNode() override;

    QPoint Pos() const { return FPos; }
    void SetPos(const QPoint &Value) { FPos = Value; }
    int X() const { return FPos.x(); }
    int Y() const { return FPos.y(); }
    // The segments linked to this node (not owned).
    const QList<TYVArea *> &Areas() const { return FAreas; }
    qint32 PersonCount() const { return FPersonCount; }
    void SetPersonCount(qint32 Value) { FPersonCount = Value; }
    qint32 MMGroup() const { return FMMGroup; }
    void SetMMGroup(qint32 Value) { FMMGroup = Value; }
    double SquareProj() const { return FSquareProj; }
    void SetSquareProj(double Value) { FSquareProj = Value; }
    // The node's name is the object's own name (Name / SetName).

    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    // The node's own values; the segment links stay, they belong to the segments.
    void Assign(const TClonableObject *ASource) override;
    // The linked segments' lists hear of it too: a segment's state follows its nodes.
    void NeedUpdate() override;

    // The trimmed name, else the 1-based visible position ("0" outside a list).
    QString DispName() const;
    // No linked segment is in a list and alive.
    bool IsEmpty() const;
    // Within 3 px on both axes.
    bool InPlace(const QPoint &APoint) const override;
    // Within ASize / 2 px on both axes.
    bool InPlace(const QPoint &APoint, int ASize) const;
    // True when appended (not present before).
    bool AddArea(TYVArea *AArea);
    // True when it was present.
    bool RemoveArea(TYVArea *AArea);

private:
    friend class TYVArea;

    QPoint FPos;
    QList<TYVArea *> FAreas; // not owned
    qint32 FPersonCount = 0;
    qint32 FMMGroup = 0;
    double FSquareProj = 0;
};

// The "length / width" label of one segment; its owner is the TYVArea.
class TYVMarkArea : public TMark {
public:
    using TMark::TMark;

protected:
    // Length " / " width, a zero width shown as "?".
    QString DoGetText(void *AOwner, int ASubIndex) const override;
    // The middle of the segment, when it lies in the plan area.
    bool DoPointLink(void *AOwner, int ASubIndex, QPoint &APoint) const override;
    bool DoGetPosition(void *AOwner, int ASubIndex, const QSize &ASize, QPoint &AStorePos,
                       QPoint &ADrawPos) const override;
    bool DoCanPlace(void *AOwner, int ASubIndex, const QPoint &AStorePos, const QPoint &ADrawPos,
                    const QSize &ASize) const override;
};

class TYVArea : public TXqGraphicObject {
public:
    TYVArea();
    explicit TYVArea(int AFloorIndex);
    ~TYVArea() override;

    TYVMarkArea *Mark() const { return FMark.get(); }
    TYVNode *Node1() const { return FNode1; }
    void SetNode1(TYVNode *Value) { StoreNode1(Value); }
    TYVNode *Node2() const { return FNode2; }
    void SetNode2(TYVNode *Value) { StoreNode2(Value); }
    double Length() const { return FLength; }
    void SetLength(double Value) { FLength = Value; }
    double Width() const { return FWidth; }
    void SetWidth(double Value) { FWidth = Value; }
    quint8 AreaType() const { return FAreaType; }
    void SetAreaType(quint8 Value) { FAreaType = Value; }
    bool IsWidthChecked() const { return FIsWidthChecked; }
    void SetIsWidthChecked(bool Value) { FIsWidthChecked = Value; }
    qint32 CalcPoint() const { return FCalcPoint; }
    void SetCalcPoint(qint32 Value) { FCalcPoint = Value; }
    double Tob() const { return FTob; }
    void SetTob(double Value) { FTob = Value; }

    // The old node lets go of this segment (and goes away when it is in no list and no other
    // segment holds it); the new one takes it.
    void StoreNode1(TYVNode *Value);
    void StoreNode2(TYVNode *Value);

    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    // Sizes and kind; the ends become this model's nodes of the same IDs (linked when this
    // segment is in a list); the mark's position. The calculation point stays.
    void Assign(const TClonableObject *ASource) override;
    // Assign plus the calculation point number.
    void AssignAll(const TClonableObject *ASource) override;
    // Deleted itself, or an end missing or deleted.
    bool IsDeleted() const override;
    // An alive end lies on the floor.
    bool InFloor(int AFloor) const override;
    // Within 3 px of the line between the ends.
    bool InPlace(const QPoint &APoint) const override;
    // An end inside ARect, or the box of the two ends meets it.
    bool InRect(const QRect &ARect) const;
    bool HasCalcPoint() const { return FCalcPoint >= 0; }
    // Swaps the ends; the links stay as they are.
    void Reverse() { std::swap(FNode1, FNode2); }

private:
    friend class TYVNode;
    // Replaces an end: the old node is unlinked (only if it is linked and not the other end),
    // the new one linked when ALink.
    void ReplaceNode(TYVNode *&AField, TYVNode *AValue, bool ALink, bool ANotify);

    std::unique_ptr<TYVMarkArea> FMark;
    TYVNode *FNode1 = nullptr;
    TYVNode *FNode2 = nullptr;
    double FLength = 0;
    double FWidth = 0;
    quint8 FAreaType = 0;
    bool FIsWidthChecked = false;
    qint32 FCalcPoint = 0;
    double FTob = 0;
};

// The segment list; enumerating it walks the visible (alive) segments.
class TYVAreaList : public TXqGraphicObjectList<TYVArea> {
public:
    using TXqGraphicObjectList<TYVArea>::TXqGraphicObjectList;
};
