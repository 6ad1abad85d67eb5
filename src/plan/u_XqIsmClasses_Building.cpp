// The building objects of the individual-flow plan and the minimum-size check of new outlines.
#include "plan/u_XqIsmClasses.h"

#include "base/FloatUtils.h"
#include "base/misc_Geometry.h"
#include "base/u_Errors.h"
#include "plan/u_PlanPropNames.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {
// DoExistProp compares its argument with these keys by exact QString equality, so a name that
// reaches it in another letter case finds no match.
const QString PropPLength = QStringLiteral("PLENGTH");
const QString PropIsTop = QStringLiteral("ISTOP");
const QString PropCanAsStair = QStringLiteral("CANASSTAIR");
const QString PropLength = QStringLiteral("LENGTH");

// Edges as in misc_Geometry.h; an empty QRect when the accumulator is empty.
void JoinRect(TBoundsAccumulator &AAcc, const QRect &ARect)
{
    // StairExitRect returns a null rectangle for a flight without four corners. Passing that on
    // could stretch the result towards the plan origin.
    if (!ARect.isNull())
        AAcc.Add(ARect);
}
} // namespace

// ---- Simple areas -------------------------------------------------------------------------------

std::unique_ptr<TClonableObject> TBuildingBorder::CreateEmptyObject() const
{
    return std::make_unique<TBuildingBorder>();
}

bool TBuildingBorder::InPlace(const QPoint &APoint) const
{
    // The border is picked by its line, so a click well inside the enclosed area does not select
    // it.
    return PointOnPolyline(APoint, Bounds, 3, true);
}

std::unique_ptr<TClonableObject> TSafeArea::CreateEmptyObject() const
{
    return std::make_unique<TSafeArea>();
}

std::unique_ptr<TClonableObject> TImpassableObstacle::CreateEmptyObject() const
{
    return std::make_unique<TImpassableObstacle>();
}

// ---- TStairWay ----------------------------------------------------------------------------------

void TStairWay::Assign(const TClonableObject *ASource)
{
    TXqPolygonObject::Assign(ASource);
    const auto *src = dynamic_cast<const TStairWay *>(ASource);
    // A source of another class still supplies the base part copied above; the flight's own sizes
    // then keep their values.
    if (src == nullptr)
        return;
    // Only objects with an ID carry synchronised sizes across the models.
    if (IsSyncable(QStringLiteral("Width")))
        FWidth = src->FWidth;
    if (IsSyncable(QStringLiteral("IsTop")))
        FIsTop = src->FIsTop;
    if (IsSyncable(QStringLiteral("PLength")))
        FPLength = src->FPLength;
    if (IsSyncable(QStringLiteral("Height")))
        FHeight = src->FHeight;
}

// Copies the sizes unconditionally, where Assign asks IsSyncable about each one. Use it when a
// full duplicate is wanted.
void TStairWay::AssignAll(const TClonableObject *ASource)
{
    TXqPolygonObject::AssignAll(ASource);
    if (const auto *src = dynamic_cast<const TStairWay *>(ASource)) {
        FWidth = src->FWidth;
        FIsTop = src->FIsTop;
        FPLength = src->FPLength;
        FHeight = src->FHeight;
    }
}

std::unique_ptr<TClonableObject> TStairWay::CreateEmptyObject() const
{
    return std::make_unique<TStairWay>();
}

bool TStairWay::DoExistProp(const QString &AParam, bool &ASyncable) const
{
    if (TXqPolygonObject::DoExistProp(AParam, ASyncable))
        return true;
    // These four sizes are reported as syncable, which sets them apart from the ramp key added in
    // TRamp. ASyncable is written here only when a name matches.
    if (AParam == PropWidth || AParam == PropPLength || AParam == PropHeight || AParam == PropIsTop) {
        ASyncable = true;
        return true;
    }
    return false;
}

// Derives the stored sizes from the drawn outline and reports whether either one changed. FHeight
// is left alone because a plan outline cannot supply it. With a scale of 0.01, a first edge of 120
// units gives a width of 1.2.
bool TStairWay::UpdateValue(double AScale, const TModelOptions *)
{
    if (Bounds.size() != 4 || AScale <= 0)
        return false;
    bool changed = false;
    const double w = RoundTo(AScale * Distance(Bounds[0], Bounds[1]), 3);
    // The tolerant comparison keeps rounding noise from being reported as a change.
    if (!SameValue(w, FWidth)) {
        FWidth = w;
        changed = true;
    }
    // The outline need not be an exact rectangle, so the length is the mean of the two sides that
    // join the first edge to the opposite one. Sides of 300 and 310 units at a scale of 0.01 give
    // 3.05.
    const double l =
        RoundTo(AScale * (Distance(Bounds[1], Bounds[2]) + Distance(Bounds[0], Bounds[3])) / 2, 3);
    if (!SameValue(l, FPLength)) {
        FPLength = l;
        changed = true;
    }
    return changed;
}

// The reverse of UpdateValue: the stored width and length drive the outline. It needs four
// existing corners, so it cannot create a flight from nothing.
bool TStairWay::UpdateBounds(double AScale, const TModelOptions *)
{
    if (Bounds.size() != 4 || AScale <= 0)
        return false;
    return BuildRect(FWidth, FPLength, AScale, true);
}

QPoint TStairWay::FirstLineCenter() const
{
    // The origin stands for "no first edge", and a caller cannot tell it from a real centre at (0,
    // 0).
    if (Bounds.size() < 2)
        return QPoint(0, 0);
    // The first operand is widened to double before the addition, so two large coordinates cannot
    // overflow int.
    return QPoint(int(Round((double(Bounds[0].x()) + Bounds[1].x()) / 2)),
                  int(Round((double(Bounds[0].y()) + Bounds[1].y()) / 2)));
}

bool TStairWay::IsFlat() const
{
    // The slope is the rise over the plan length, and a flight up to 1:8 (about 7.1 degrees)
    // counts as flat. A rise of 0.3 over 3 gives 5.7 degrees and is flat; 1.5 over 3 gives 26.6
    // and is not. A zero length yields angle 0, hence flat.
    const double angle = ArcTanDegrees(FHeight, FPLength);
    const double limit = ArcTanDegrees(1, 8);
    return angle < limit || SameValue(angle, limit);
}

double TStairWay::KV() const
{
    if (IsFlat())
        return 1;
    const double root = std::sqrt(FHeight * FHeight + FPLength * FPLength);
    return root > 0 ? FPLength / root : 1;
}

double ArcTanDegrees(double a, double b)
{
    // Avoids the division by zero; a missing or negative base is treated as no slope.
    if (b <= 0)
        return 0;
    return std::atan(a / b) * 180 / std::numbers::pi;
}

// Builds a roughly square area centred on the edge between corners 2 and 3, the one opposite the
// first edge. For corners (100, 50) and (0, 50) the width is 100 and the height 0, so d is 51 and
// the area spans 0..100 by -1..101.
QRect StairExitRect(const TStairWay *AStair)
{
    if (AStair == nullptr || AStair->Bounds.size() < 4)
        return QRect();
    const QPoint p2 = AStair->Bounds[2];
    const QPoint p3 = AStair->Bounds[3];
    int left = std::min(p2.x(), p3.x());
    int right = std::max(p2.x(), p3.x());
    int top = std::min(p2.y(), p3.y());
    int bottom = std::max(p2.y(), p3.y());
    const int w = right - left;
    const int h = bottom - top;
    if (w > h) {
        // The extra 1 makes up for the remainder lost in the integer halving, so the widened side
        // never ends up shorter than the other one.
        const int d = (w - h) / 2 + 1;
        top -= d;
        bottom += d;
    } else {
        const int d = (h - w) / 2 + 1;
        left -= d;
        right += d;
    }
    return RectFromEdges(left, top, right, bottom);
}

// ---- TRamp --------------------------------------------------------------------------------------

void TRamp::Assign(const TClonableObject *ASource)
{
    TStairWay::Assign(ASource);
    const auto *src = dynamic_cast<const TRamp *>(ASource);
    // The key is scenario data, so this never copies; kept for the symmetry with the sizes.
    if (src != nullptr && IsSyncable(QStringLiteral("CanAsStair")))
        FCanAsStair = src->FCanAsStair;
}

// This is the path by which the ramp's own flag reaches a duplicate.
void TRamp::AssignAll(const TClonableObject *ASource)
{
    TStairWay::AssignAll(ASource);
    if (const auto *src = dynamic_cast<const TRamp *>(ASource))
        FCanAsStair = src->FCanAsStair;
}

std::unique_ptr<TClonableObject> TRamp::CreateEmptyObject() const
{
    // Without this override a ramp would produce a plain TStairWay, which has no FCanAsStair to
    // receive.
    return std::make_unique<TRamp>();
}

bool TRamp::DoExistProp(const QString &AParam, bool &ASyncable) const
{
    if (TStairWay::DoExistProp(AParam, ASyncable))
        return true;
    // The key is known but not syncable, so callers can tell it from an unknown name by the result
    // and from the sizes by ASyncable.
    if (AParam == PropCanAsStair) {
        ASyncable = false;
        return true;
    }
    return false;
}

// ---- TEntryWay ----------------------------------------------------------------------------------

void TEntryWay::Assign(const TClonableObject *ASource)
{
    TXqPolygonObject::Assign(ASource);
    const auto *src = dynamic_cast<const TEntryWay *>(ASource);
    // As in TStairWay, the base part is already copied when a foreign source ends the call here.
    if (src == nullptr)
        return;
    if (IsSyncable(QStringLiteral("Width")))
        FWidth = src->FWidth;
    if (IsSyncable(QStringLiteral("Length")))
        FLength = src->FLength;
}

void TEntryWay::AssignAll(const TClonableObject *ASource)
{
    TXqPolygonObject::AssignAll(ASource);
    if (const auto *src = dynamic_cast<const TEntryWay *>(ASource)) {
        FWidth = src->FWidth;
        FLength = src->FLength;
    }
}

std::unique_ptr<TClonableObject> TEntryWay::CreateEmptyObject() const
{
    return std::make_unique<TEntryWay>();
}

bool TEntryWay::DoExistProp(const QString &AParam, bool &ASyncable) const
{
    if (TXqPolygonObject::DoExistProp(AParam, ASyncable))
        return true;
    if (AParam == PropWidth || AParam == PropLength) {
        ASyncable = true;
        return true;
    }
    return false;
}

// ---- TStairList ---------------------------------------------------------------------------------

QRect TStairList::BoundsRect(int AFloorIndex, quint8 ALevel, bool AExitRect)
{
    TBoundsAccumulator acc;
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        TStairWay *stair = GetItem(i);
        // Floor -1 selects all flights and skips the level tests, so ALevel and AExitRect have no
        // effect then.
        if (AFloorIndex == -1 || stair->InLevel(AFloorIndex, ALevel)) {
            JoinRect(acc, stair->BoundsRect());
            continue;
        }
        // The test for a level above 0 must come first: at level 0 the cast of ALevel - 1 would
        // wrap to 255.
        const bool fromLevelBelow = ALevel > 0 && stair->InLevel(AFloorIndex, quint8(ALevel - 1));
        // The lowest level of a floor is reached by the top flight of the floor below. For floor
        // 2, level 0, that is a flight on floor 1 with IsTop set.
        const bool fromFloorBelow = ALevel == 0 && stair->IsTop() && stair->Floor() == AFloorIndex - 1;
        if (fromLevelBelow || fromFloorBelow) {
            JoinRect(acc, stair->BoundsRect());
            // Only flights arriving from below add their exit area, since their far edge opens
            // onto the requested level.
            if (AExitRect)
                JoinRect(acc, StairExitRect(stair));
        }
    }
    return acc.Rect();
}

// Finds the highest level among the floor's top flights. The result 0 also means that the floor
// has no top flight.
quint8 TStairList::TopLevelInFloor(int AFloorIndex)
{
    quint8 result = 0;
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        const TStairWay *stair = GetItem(i);
        if (stair->IsTop() && stair->Floor() == AFloorIndex)
            result = std::max(result, stair->Level());
    }
    return result;
}

// ---- Minimum size -------------------------------------------------------------------------------

bool CheckGraphicObjectSquare(const TXqPolygonObject *AObject, const TIsmMessageProc &AShowMessage)
{
    QV_CHECK(AObject != nullptr);
    // An area of exactly 10 is accepted. On false the object itself is untouched, and dropping it
    // is up to the caller.
    if (AObject->CalcSquareWithPoints() >= 10)
        return true;
    QString message;
    // Derived classes before their bases: a ramp is a flight, a union is a room.
    if (dynamic_cast<const TGraphicRoom *>(AObject) != nullptr)
        message = QStringLiteral("Очень маленький размер комнаты. Комната не создана.");
    else if (const auto *door = dynamic_cast<const TGraphicDoor *>(AObject))
        message = door->ProemType == ptWindow
                      ? QStringLiteral("Очень маленький размер окна. Окно не создано.")
                      : QStringLiteral("Очень маленький размер двери. Дверь не создана.");
    else if (dynamic_cast<const TSafeArea *>(AObject) != nullptr)
        message = QStringLiteral("Очень маленький размер безопасной зоны. Безопасная зона не создана.");
    else if (dynamic_cast<const TBuildingBorder *>(AObject) != nullptr)
        message = QStringLiteral("Очень маленькая граница здания. Граница здания не создана.");
    else if (dynamic_cast<const TImpassableObstacle *>(AObject) != nullptr)
        message =
            QStringLiteral("Очень маленькое непроходимое препятствие. Непроходимое препятствие не создано.");
    else if (dynamic_cast<const TStairWay *>(AObject) != nullptr)
        message = QStringLiteral("Очень маленький лестничный марш. Лестничный марш не создан.");
    else if (dynamic_cast<const TEntryWay *>(AObject) != nullptr)
        message = QStringLiteral("Очень маленькая лестничная площадка. Лестничная площадка не создана.");
    else
        QvAssertFail("Площадь проверяется у объекта неизвестного вида", __FILE__, __LINE__);
    // The callback is optional; without one the refusal shows only in the return value.
    if (AShowMessage)
        AShowMessage(message);
    return false;
}
