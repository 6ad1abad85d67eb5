/*
 * Keeps segments and nodes pointing at each other consistently while either side is replaced,
 * copied or freed. A segment holds its two ends, a node holds the list of segments linked to it,
 * and changes of an end go through ReplaceNode, which updates both sides and may free the old
 * node. Change notices run from a node to its segments. Deletion, floor and hit tests of a segment
 * are worked out from its nodes on each call, and its mark derives text and place from the segment
 * that owns it.
 */
#include "plan/u_YVClasses.h"

#include "base/FloatUtils.h"
#include "base/misc_Geometry.h"
#include "base/u_ModelTypes.h"

#include <algorithm>
#include <cstdlib>

// ---- TYVNode ------------------------------------------------------------------------------------

TYVNode::~TYVNode()
{
    // The segments must not keep a pointer to a node that is gone.
    const QList<TYVArea *> areas = FAreas;
    // The loop walks a copy while FAreas is already empty, so nothing that NeedUpdate sets off can
    // change the list being walked.
    FAreas.clear();
    for (TYVArea *area : areas) {
        if (area->FNode1 == this)
            area->FNode1 = nullptr;
        if (area->FNode2 == this)
            area->FNode2 = nullptr;
        // Comes after both ends are checked, since one node may be both ends of a segment; the
        // notice then finds the links already cleared.
        area->NeedUpdate();
    }
}

std::unique_ptr<TClonableObject> TYVNode::CreateEmptyObject() const
{
    return std::make_unique<TYVNode>();
}

void TYVNode::Assign(const TClonableObject *ASource)
{
    TXqGraphicObject::Assign(ASource);
    const auto *src = dynamic_cast<const TYVNode *>(ASource);
    if (src == nullptr)
        return;
    FPos = src->FPos;
    FPersonCount = src->FPersonCount;
    FMMGroup = src->FMMGroup;
    FSquareProj = src->FSquareProj;
}

void TYVNode::NeedUpdate()
{
    TXqGraphicObject::NeedUpdate();
    // TYVArea has no override that would send the notice back to its nodes, so this does not run
    // in a circle.
    for (TYVArea *area : FAreas)
        area->NeedUpdate();
}

QString TYVNode::DispName() const
{
    const QString name = StoredName().trimmed();
    return name.isEmpty() ? QString::number(IndexOf() + 1) : name;
}

bool TYVNode::IsEmpty() const
{
    // A node without segments is empty too, as none_of is true for an empty list.
    return std::none_of(FAreas.begin(), FAreas.end(),
                        [](const TYVArea *area) { return area->InList() && !area->IsDeleted(); });
}

bool TYVNode::InPlace(const QPoint &APoint) const
{
    return InPlace(APoint, 6);
}

bool TYVNode::InPlace(const QPoint &APoint, int ASize) const
{
    // Integer division: sizes 6 and 7 both give a tolerance of 3. The differences below are taken
    // in 64 bits so that distant coordinates cannot overflow.
    const int tol = ASize / 2;
    return std::abs(qint64(APoint.x()) - FPos.x()) <= tol && std::abs(qint64(APoint.y()) - FPos.y()) <= tol;
}

bool TYVNode::AddArea(TYVArea *AArea)
{
    // A segment is listed once even when both its ends are this node; ReplaceNode relies on that
    // single entry.
    if (AArea == nullptr || FAreas.contains(AArea))
        return false;
    FAreas.append(AArea);
    return true;
}

bool TYVNode::RemoveArea(TYVArea *AArea)
{
    return FAreas.removeOne(AArea);
}

// ---- TYVMarkArea --------------------------------------------------------------------------------

namespace {

bool SegmentEnds(void *AOwner, QPoint &A, QPoint &B)
{
    // The cast holds only for a pointer that was handed over as a TYVArea, as the TYVArea
    // constructors do with this.
    const auto *area = static_cast<const TYVArea *>(AOwner);
    if (area == nullptr || area->Node1() == nullptr || area->Node2() == nullptr)
        return false;
    A = area->Node1()->Pos();
    B = area->Node2()->Pos();
    return true;
}

} // namespace

QString TYVMarkArea::DoGetText(void *AOwner, int) const
{
    const auto *area = static_cast<const TYVArea *>(AOwner);
    if (area == nullptr)
        return QString();
    // A length of 12 with a width of 0 reads "12 / ?".
    return FormatFloat(QStringLiteral("0.##"), area->Length()) + QStringLiteral(" / ") +
           FormatFloat(QStringLiteral("0.##;;?"), area->Width());
}

bool TYVMarkArea::DoPointLink(void *AOwner, int, QPoint &APoint) const
{
    QPoint a, b;
    if (!SegmentEnds(AOwner, a, b))
        return false;
    APoint = QPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    return GetMaxBitmapRect().contains(APoint);
}

bool TYVMarkArea::DoGetPosition(void *AOwner, int, const QSize &ASize, QPoint &AStorePos,
                                QPoint &ADrawPos) const
{
    if (IsFill()) {
        AStorePos = FPoint;
        ADrawPos = FPoint;
        return true;
    }
    QPoint a, b;
    if (!SegmentEnds(AOwner, a, b))
        return false;
    const QPoint m((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    const int w = ASize.width();
    const int h = ASize.height();
    // The sign tells the slope, with y growing downwards. For ends (0,0) and (100,100) the product
    // is positive, and a 40 x 10 label goes right of the middle, to (52,38). For (0,100) and
    // (100,0) it is negative and the label goes left, to (8,38). Zero means a vertical or
    // horizontal line, or ends that coincide.
    const qint64 f = qint64(a.x() - b.x()) * (a.y() - b.y());
    if (f > 0)
        ADrawPos = QPoint(m.x() + 2, m.y() - h - 2);
    else if (f < 0)
        ADrawPos = QPoint(m.x() - w - 2, m.y() - h - 2);
    else if (a.x() == b.x())
        ADrawPos = QPoint(m.x() + 4, m.y() - h);
    else
        ADrawPos = QPoint(m.x() - w / 2, m.y() - h - 4);
    AStorePos = ADrawPos;
    return true;
}

bool TYVMarkArea::DoCanPlace(void *, int, const QPoint &, const QPoint &ADrawPos, const QSize &) const
{
    return GetMaxBitmapRect().contains(ADrawPos);
}

// ---- TYVArea ------------------------------------------------------------------------------------

TYVArea::TYVArea() : FMark(std::make_unique<TYVMarkArea>(this, -1)) {}

TYVArea::TYVArea(int AFloorIndex)
    : TXqGraphicObject(AFloorIndex), FMark(std::make_unique<TYVMarkArea>(this, -1))
{
}

TYVArea::~TYVArea()
{
    // The mark goes first, while its owner still has both ends; as a plain member it would outlive
    // them.
    FMark.reset();
    // No notice to the list: it may be the one freeing this segment.
    ReplaceNode(FNode1, nullptr, false, false);
    // When both ends are one node, the first call leaves it alone because it is still the other
    // end; this call unlinks it and frees it if no list or segment holds it.
    ReplaceNode(FNode2, nullptr, false, false);
}

void TYVArea::ReplaceNode(TYVNode *&AField, TYVNode *AValue, bool ALink, bool ANotify)
{
    if (AField == AValue)
        return;
    TYVNode *old = AField;
    // The field is set before the old node is touched, so this segment no longer points at it when
    // it is deleted. RemoveArea has by then taken the segment off the node's list, so the node's
    // destructor does not call back here.
    AField = AValue;
    TYVNode *other = &AField == &FNode1 ? FNode2 : FNode1;
    // A node that is still the other end keeps this segment; only a node that held this
    // segment can be freed by losing it, and only when nothing else holds it.
    if (old != nullptr && old != other && old->RemoveArea(this) && !old->InList() && old->FAreas.isEmpty())
        delete old;
    if (ALink && AValue != nullptr)
        AValue->AddArea(this);
    if (ANotify)
        NeedUpdate();
}

void TYVArea::StoreNode1(TYVNode *Value)
{
    ReplaceNode(FNode1, Value, true, true);
}

void TYVArea::StoreNode2(TYVNode *Value)
{
    ReplaceNode(FNode2, Value, true, true);
}

std::unique_ptr<TClonableObject> TYVArea::CreateEmptyObject() const
{
    return std::make_unique<TYVArea>();
}

void TYVArea::Assign(const TClonableObject *ASource)
{
    TXqGraphicObject::Assign(ASource);
    const auto *src = dynamic_cast<const TYVArea *>(ASource);
    QV_CHECK(src != nullptr);
    FLength = src->FLength;
    FWidth = src->FWidth;
    FAreaType = src->FAreaType;
    FIsWidthChecked = src->FIsWidthChecked;
    // Outside a list the ends are set without entering the nodes' FAreas. RemoveArea later finds
    // nothing for such an end, so ReplaceNode does not free the node.
    const bool link = InList();
    const auto resolve = [this, src](TYVNode *ANode, TYVNode *&AResult) {
        TClonableObject *self = nullptr;
        // False leaves the end as it is, while true with a null object clears it.
        if (!TrySelfObject(src, ANode, self))
            return false;
        AResult = dynamic_cast<TYVNode *>(self);
        QV_ASSERT(self == nullptr || AResult != nullptr, "Type mismatch by ID");
        return true;
    };
    TYVNode *node = nullptr;
    if (resolve(src->FNode1, node))
        ReplaceNode(FNode1, node, link, true);
    node = nullptr;
    if (resolve(src->FNode2, node))
        ReplaceNode(FNode2, node, link, true);
    FMark->Assign(src->FMark.get());
}

void TYVArea::AssignAll(const TClonableObject *ASource)
{
    TXqGraphicObject::AssignAll(ASource);
    const auto *src = dynamic_cast<const TYVArea *>(ASource);
    QV_CHECK(src != nullptr);
    FLength = src->FLength;
    FWidth = src->FWidth;
    FAreaType = src->FAreaType;
    FIsWidthChecked = src->FIsWidthChecked;
    FCalcPoint = src->FCalcPoint;
}

bool TYVArea::IsDeleted() const
{
    return TXqGraphicObject::IsDeleted() || !IsAlive(FNode1) || !IsAlive(FNode2);
}

bool TYVArea::InFloor(int AFloor) const
{
    // A segment between two floors belongs to both.
    return (IsAlive(FNode1) && FNode1->InFloor(AFloor)) || (IsAlive(FNode2) && FNode2->InFloor(AFloor));
}

bool TYVArea::InPlace(const QPoint &APoint) const
{
    if (FNode1 == nullptr || FNode2 == nullptr)
        return false;
    return PointNearSegment(APoint, FNode1->Pos(), FNode2->Pos(), 3);
}

bool TYVArea::InRect(const QRect &ARect) const
{
    if (FNode1 == nullptr || FNode2 == nullptr)
        return false;
    const QPoint a = FNode1->Pos();
    const QPoint b = FNode2->Pos();
    if (ARect.contains(a) || ARect.contains(b))
        return true;
    // The + 1 keeps the box of a horizontal or vertical segment from being empty. The box is
    // coarser than the line: a small rectangle near (80,10) meets the segment from (0,0) to
    // (100,100).
    const QRect box = RectFromEdges(std::min(a.x(), b.x()), std::min(a.y(), b.y()),
                                    std::max(a.x(), b.x()) + 1, std::max(a.y(), b.y()) + 1);
    return box.intersects(ARect);
}
