/*
 * Keeps outlines and calculation points consistent while they are copied, moved, measured and
 * drawn. Outlines hold integer pixels, and lengths become metres only through a scale passed in. A
 * calculation point holds both an absolute position and an offset from its parent room's first
 * corner: storing a position or changing the parent renews the offset, and UpdatePos turns it back
 * into a position after the room has moved. The objects' copy and property methods run the base
 * class's version first, then handle their own fields. The builder writes points through
 * SetObjectPoint, and FinishCount tells when the outline has been closed by hand.
 */
#include "plan/u_XqClasses.h"

#include "base/FloatUtils.h"
#include "base/misc.h"
#include "base/misc_Geometry.h"
#include "base/u_Errors.h"
#include "plan/u_PlanPropNames.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace {
const QString PropLevel = QStringLiteral("LEVEL");
const QString PropDist2Evak = QStringLiteral("DIST2EVAK");

} // namespace

// ---- TXqGraphicObject ---------------------------------------------------------------------------

TXqGraphicObject::TXqGraphicObject(int AFloorIndex)
{
    QV_CHECK(AFloorIndex >= 0);
    FFloor = AFloorIndex;
}

void TXqGraphicObject::Assign(const TClonableObject *ASource)
{
    TSyncableObject::Assign(ASource);
    // A source that is no floor object leaves floor and level as they were, without an assertion.
    if (const auto *src = dynamic_cast<const TXqGraphicObject *>(ASource)) {
        FFloor = src->FFloor;
        FLevel = src->FLevel;
    }
}

bool TXqGraphicObject::DoExistProp(const QString &AParam, bool &ASyncable) const
{
    if (TSyncableObject::DoExistProp(AParam, ASyncable))
        return true;
    if (AParam == PropLevel) {
        ASyncable = true;
        return true;
    }
    return false;
}

bool TXqGraphicObject::InFloor(int AFloor) const
{
    return FFloor <= AFloor && AFloor <= GetTopFloor();
}

bool TXqGraphicObject::SameFloor(const TXqGraphicObject *AObject) const
{
    if (AObject == nullptr)
        return false;
    // Two inclusive ranges overlap when each one's top reaches the other's start: floors 0 to 2
    // and 2 to 3 share floor 2.
    return FFloor == AObject->FFloor ||
           (GetTopFloor() >= AObject->FFloor && AObject->GetTopFloor() >= FFloor);
}

bool TXqGraphicObject::InPlace(const QPoint &) const
{
    return false;
}

void TXqGraphicObject::UpdateFloorIndex()
{
    if (IsDeleted())
        return;
    const TClonableObject *floor = RootParent();
    if (floor == nullptr)
        return;
    const int index = floor->IndexOf();
    // A negative index means the floor has no visible place at the moment, so the last known floor
    // is kept.
    if (index >= 0)
        FFloor = index;
}

// ---- TXqPolygonObject ---------------------------------------------------------------------------

void TXqPolygonObject::Assign(const TClonableObject *ASource)
{
    TXqGraphicObject::Assign(ASource);
    if (const auto *src = dynamic_cast<const TXqPolygonObject *>(ASource))
        Bounds = src->Bounds;
}

std::unique_ptr<TClonableObject> TXqPolygonObject::CreateEmptyObject() const
{
    return std::make_unique<TXqPolygonObject>();
}

QRect TXqPolygonObject::BoundsRect() const
{
    if (Bounds.isEmpty())
        return QRect();
    int left = Bounds[0].x(), right = left;
    int top = Bounds[0].y(), bottom = top;
    for (const QPoint &p : Bounds) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // A vertical line or a single point would otherwise give a rectangle without width. For a
    // single point both sides would be 0, and TBoundsAccumulator::Add would drop it as null.
    if (left == right)
        ++right;
    if (top == bottom)
        ++bottom;
    return RectFromEdges(left, top, right, bottom);
}

bool TXqPolygonObject::InPlace(const QPoint &APoint) const
{
    return PointInPolygon(APoint, Bounds);
}

bool TXqPolygonObject::InPlace(const QRect &ARect) const
{
    return RectInPolygon(ARect, Bounds);
}

bool TXqPolygonObject::InPlace(const TXqPolygonObject *AObject) const
{
    if (AObject == nullptr)
        return true;
    for (const QPoint &p : AObject->Bounds)
        if (!PointInPolygon(p, Bounds))
            return false;
    return true;
}

bool TXqPolygonObject::UpdateValue(double, const TModelOptions *)
{
    return false;
}

bool TXqPolygonObject::UpdateBounds(double, const TModelOptions *)
{
    return false;
}

// Each edge adds (xa + xb) * (ya - yb), and the sum is twice the signed area. The corners (0,0),
// (10,0), (10,5), (0,5) give 0 - 100 + 0 + 0, so 50 square pixels. The absolute value makes the
// drawing direction irrelevant.
double TXqPolygonObject::CalcSquareWithPoints() const
{
    const int n = static_cast<int>(Bounds.size());
    if (n < 3)
        return 0;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const QPoint &a = Bounds[i];
        const QPoint &b = Bounds[(i + 1) % n];
        // The casts come before the arithmetic, so large pixel coordinates cannot overflow int in
        // the sum or the product.
        sum += (double(a.x()) + b.x()) * (double(a.y()) - b.y());
    }
    return std::abs(sum) / 2;
}

bool TXqPolygonObject::IsRectangle() const
{
    if (Bounds.size() != 4)
        return false;
    const QPoint &p0 = Bounds[0], &p1 = Bounds[1], &p2 = Bounds[2], &p3 = Bounds[3];
    // The comparison is exact and depends on the order of the points: the same rectangle drawn
    // with a vertical first edge gives False.
    return p0.x() == p3.x() && p1.x() == p2.x() && p0.y() == p1.y() && p3.y() == p2.y();
}

bool TXqPolygonObject::WidthRect(double AScale, double &AWidth) const
{
    // On False the output keeps the caller's value, here and in LengthRect.
    if (AScale <= 0 || Bounds.size() != 4)
        return false;
    AWidth = AScale * Distance(Bounds[0], Bounds[1]);
    return true;
}

bool TXqPolygonObject::LengthRect(double AScale, double &ALength) const
{
    if (AScale <= 0 || Bounds.size() != 4)
        return false;
    // The two sides may differ in a quad drawn by hand: 10 and 12 pixels at a scale of 0.1 give
    // 1.1 m.
    ALength = AScale * (Distance(Bounds[0], Bounds[3]) + Distance(Bounds[1], Bounds[2])) / 2;
    return true;
}

bool TXqPolygonObject::BuildRect(double AWidth, double ALength, double AScale, bool AIsCentering)
{
    if (Bounds.isEmpty())
        return false;
    // The old centre must be taken before RectifyQuad, which changes the points in place.
    const QRect before = BoundsRect();
    const QPoint oldCentre(before.x() + before.width() / 2, before.y() + before.height() / 2);
    const bool changed = RectifyQuad(Bounds, AWidth, ALength, AScale);
    if (changed && AIsCentering) {
        const QRect after = BoundsRect();
        const QPoint newCentre(after.x() + after.width() / 2, after.y() + after.height() / 2);
        // Shifts the whole outline by the drift of its centre. If a width of 10 from x = 0 grows
        // to 20 from x = 0, the centre goes from 5 to 10, and the shift of -5 leaves the outline
        // at -5 to 15.
        Bounds.translate(oldCentre - newCentre);
    }
    return changed;
}

// ---- Lists --------------------------------------------------------------------------------------

void TBoundsAccumulator::Add(const QRect &R)
{
    // An object with an empty outline returns a null rectangle at (0, 0); adding it would stretch
    // the union to the picture's origin.
    if (R.isNull())
        return;
    Left = std::min(Left, R.x());
    Top = std::min(Top, R.y());
    Right = std::max(Right, RectRight(R));
    Bottom = std::max(Bottom, RectBottom(R));
}

QRect TBoundsAccumulator::Rect() const
{
    return IsEmpty() ? QRect() : RectFromEdges(Left, Top, Right, Bottom);
}

bool PolygonTouchesRect(const QPolygon &APolygon, const QRect &ARect)
{
    return RectIntersectsPolygon(ARect, APolygon) || RectCornerInPolygon(ARect, APolygon);
}

// ---- Options ------------------------------------------------------------------------------------

bool TModelOptions::SameAs(const TModelOptions *AOther) const
{
    // Descendants that accept derived classes as well say so with IsOfClass.
    return AOther != nullptr && typeid(*AOther) == typeid(*this);
}

void TCommonXQOptions::Assign(const TModelOptions *ASource)
{
    if (const auto *src = dynamic_cast<const TCommonXQOptions *>(ASource))
        FScalingOption = src->FScalingOption;
}

// ---- Calculation points -------------------------------------------------------------------------

bool TCalcPoint::ParentOrigin(QPoint &AOrigin) const
{
    const auto *room = dynamic_cast<const TXqPolygonObject *>(FParent);
    // Without an origin AOrigin stays unset, and the callers leave out whatever depends on it.
    if (room == nullptr || room->Bounds.isEmpty())
        return false;
    AOrigin = room->Bounds[0];
    return true;
}

void TCalcPoint::Assign(const TClonableObject *ASource)
{
    TXqGraphicObject::Assign(ASource);
    // Stricter than the base classes: a source of any other class is an assertion, not a partial
    // copy.
    const auto *src = dynamic_cast<const TCalcPoint *>(ASource);
    QV_CHECK(src != nullptr);
    FHr = src->FHr;
    FX = src->FX;
    FY = src->FY;
    FDist2Evak = src->FDist2Evak;
}

TClonableObject *TCalcPoint::GetOwner() const
{
    return FParent != nullptr ? FParent->GetOwner() : nullptr;
}

void TCalcPoint::SetParent(TClonableObject *Value)
{
    // The base call comes first because StoreX and StoreY measure from the new FParent. The point
    // stays where it is on the floor and only its offset changes: at x = 30 it is 20 from a corner
    // at 10, but 5 from one at 25.
    TXqGraphicObject::SetParent(Value);
    StoreX(FX);
    StoreY(FY);
}

std::unique_ptr<TClonableObject> TCalcPoint::CreateEmptyObject() const
{
    return std::make_unique<TCalcPoint>();
}

bool TCalcPoint::DoExistProp(const QString &AParam, bool &ASyncable) const
{
    if (TXqGraphicObject::DoExistProp(AParam, ASyncable))
        return true;
    if (AParam == PropHr || AParam == PropDist2Evak) {
        // Both values are scenario data, unlike the level, which the base class reports as
        // synchronised.
        ASyncable = false;
        return true;
    }
    return false;
}

void TCalcPoint::DoSameProp(const QString &AParam, const TSyncableObject *AObj, bool &AResult) const
{
    TXqGraphicObject::DoSameProp(AParam, AObj, AResult);
    const auto *src = dynamic_cast<const TCalcPoint *>(AObj);
    // For a source of another class, or a key not handled here, AResult keeps what the base class
    // left in it.
    if (src == nullptr)
        return;
    if (AParam == PropHr)
        AResult = SameValue(FHr, src->FHr);
    else if (AParam == PropDist2Evak)
        AResult = SameValue(FDist2Evak, src->FDist2Evak);
}

void TCalcPoint::DoAssignProp(const QString &AParam, const TSyncableObject *AObj)
{
    TXqGraphicObject::DoAssignProp(AParam, AObj);
    const auto *src = dynamic_cast<const TCalcPoint *>(AObj);
    if (src == nullptr)
        return;
    if (AParam == PropHr)
        FHr = src->FHr;
    else if (AParam == PropDist2Evak)
        FDist2Evak = src->FDist2Evak;
}

void TCalcPoint::StoreX(int Value)
{
    // The absolute position is stored even without a parent room; the offset then keeps its former
    // value until SetParent renews it.
    FX = Value;
    QPoint origin;
    if (ParentOrigin(origin))
        FRPos.setX(Value - origin.x());
}

void TCalcPoint::StoreY(int Value)
{
    FY = Value;
    QPoint origin;
    if (ParentOrigin(origin))
        FRPos.setY(Value - origin.y());
}

void TCalcPoint::UpdatePos()
{
    QPoint origin;
    if (!ParentOrigin(origin))
        return;
    // The fields are written directly because the offset must survive the move: with an offset of
    // 20, a corner going from 10 to 15 takes the point from 30 to 35.
    FX = origin.x() + FRPos.x();
    FY = origin.y() + FRPos.y();
}

QString TCalcPoint::FullName() const
{
    const QString roomName = FParent != nullptr ? FParent->GetName() : QString();
    // The three-argument form of arg substitutes in one pass, so a "%2" inside a point's name is
    // left as text.
    return QStringLiteral("%1 / %2 / %3").arg(GetName(), roomName, FormatFloat(QStringLiteral("0.##"), FHr));
}

void TCalcPointList::AssignFrom(TCalcPointList &ASource)
{
    const int count = std::min(Count(), ASource.Count());
    for (int i = 0; i < count; ++i)
        GetItem(i)->Assign(ASource.GetItem(i));
}

void TCalcPointList::SetupParent(TGraphicRoom *ARoom)
{
    // SetParent also recomputes the offset, so ARoom needs its outline by now; with an empty one
    // the offsets stay as they were.
    for (int i = 0; i < FactCount(); ++i)
        GetFactItem(i)->SetParent(ARoom);
}

void TCalcPointList::SortByCalcPointName()
{
    const int count = FactCount();
    if (count < 2)
        return;
    QList<TCalcPoint *> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items.append(GetFactItem(i));
    // Names are read before anything moves: a default name depends on the visible order.
    QHash<const TCalcPoint *, QString> nameOf;
    for (TCalcPoint *item : items) {
        QV_CHECK(item != nullptr);
        nameOf.insert(item, item->GetName());
    }
    // A merge sort never leaves the range even when the name order is not transitive.
    std::stable_sort(items.begin(), items.end(), [&](const TCalcPoint *a, const TCalcPoint *b) {
        return CompareCalcPointNames(nameOf.value(a), nameOf.value(b)) < 0;
    });
    for (int i = 0; i < count; ++i) {
        // Slots below i are final, so the wanted item stands at i or later. For C, A, B the first
        // step gives A, C, B and the second A, B, C. The index is looked up anew each time because
        // earlier moves shift the items.
        const int current = IndexOfFact(items[i]);
        if (current != i)
            MoveFact(current, i);
    }
    NeedUpdate();
}

int CompareCalcPointNames(const QString &ALeft, const QString &ARight)
{
    return CompareNumStr(ALeft, ARight);
}

QRect CalcPointRect(const TCalcPoint *ACalcPoint, quint8 ASize)
{
    QV_CHECK(ACalcPoint != nullptr);
    return QRect(ACalcPoint->X(), ACalcPoint->Y(), ASize, ASize);
}

// ---- Builder ------------------------------------------------------------------------------------

int TXqGraphicConstructor::FinishCount() const
{
    const auto *polygon = dynamic_cast<const TXqPolygonObject *>(EditObject());
    // The last counted point is still loose. With FCountPoint at 6, five are fixed; if the fifth
    // lies 2 px right of and 1 px below the first, the result is 4.
    const int fixed = FCountPoint - 1;
    // With a single fixed point the first and the last would be the same one and would match at
    // once. The size test keeps the index below within the outline.
    if (polygon == nullptr || NeedRect() || fixed < 2 || fixed > polygon->Bounds.size())
        return -1;
    // The same closeness that makes two corners one for the outline check.
    const QPoint d = polygon->Bounds[fixed - 1] - polygon->Bounds[0];
    if (std::abs(d.x()) < 3 && std::abs(d.y()) < 3)
        return fixed - 1;
    return -1;
}

void TXqGraphicConstructor::GetPointLimits(const TXqGraphicObject *AObject, int &AMinCount, int &AMaxCount)
{
    if (dynamic_cast<const TCalcPoint *>(AObject) != nullptr) {
        AMinCount = 1;
        AMaxCount = 1;
        return;
    }
    // Anything without an outline keeps the limits the caller passed in.
    if (dynamic_cast<const TXqPolygonObject *>(AObject) == nullptr)
        return;
    // Every outline needs four points. Doors and openings also stop at four, while other outlines
    // keep the caller's maximum.
    AMinCount = 4;
    if (const auto *door = dynamic_cast<const TGraphicDoor *>(AObject))
        if (door->ProemType == ptDoor || door->ProemType == ptOpening)
            AMaxCount = 4;
}

bool TXqGraphicConstructor::SetObjectPoint(TXqGraphicObject *AObject, int AIndex, QPoint &APoint)
{
    const QRect limits = GetMaxBitmapRect();
    // Left and top inclusive, right and bottom exclusive.
    if (APoint.x() < limits.left() || APoint.x() >= limits.right() || APoint.y() < limits.top() ||
        APoint.y() >= limits.bottom())
        return false;
    // A calculation point has just one position, so AIndex is ignored; SetPos also renews its
    // offset from the room.
    if (auto *point = dynamic_cast<TCalcPoint *>(AObject)) {
        point->SetPos(APoint);
        return true;
    }
    auto *polygon = dynamic_cast<TXqPolygonObject *>(AObject);
    if (polygon == nullptr || AIndex < 0)
        return false;
    // Only ever grows the outline, so points after AIndex survive when an earlier one is set
    // again.
    if (AIndex >= polygon->Bounds.size())
        polygon->Bounds.resize(AIndex + 1);
    // The first point has nothing to align with, and in rectangle mode no snapping takes place.
    if (AIndex > 0 && !NeedRect()) {
        constexpr int Tol = 3;
        // Each call aligns at most one coordinate, x before y, and changes the caller's APoint
        // too. With the start at (100, 100) and the previous point at (200, 150), a click at (102,
        // 148) first gets x = 100 and then y = 150, which squares the corner.
        const auto snap = [&](const QPoint &to) {
            if (std::abs(to.x() - APoint.x()) <= Tol)
                APoint.setX(to.x());
            else if (std::abs(to.y() - APoint.y()) <= Tol)
                APoint.setY(to.y());
        };
        snap(StartPoint());
        // Runs second, so the previous point wins when both would set the same coordinate.
        snap(polygon->Bounds[AIndex - 1]);
    }
    polygon->Bounds[AIndex] = APoint;
    return true;
}
