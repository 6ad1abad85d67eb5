/*
 * Pins how plan doors and points stay consistent with rooms. A door's width and outline are
 * derived from each other through a metres-per-pixel scale, and the order of its points decides
 * which side it opens to. A point is kept both as an absolute position and as an offset from the
 * first point of its room's outline, so a room needs its Bounds before points are added. The tests
 * share no state.
 */
#include "plan/u_XqClasses.h"

#include "PlanTestUtils.h"
#include "base/FloatUtils.h"
#include "base/u_Errors.h"

#include <gtest/gtest.h>

namespace {

// A door across a vertical wall: P0-P1 is the width, P3 on the side it opens to.
std::unique_ptr<TGraphicDoor> MakeDoor(TProemType AKind, int AWidthPx)
{
    auto door = std::make_unique<TGraphicDoor>(AKind);
    door->Bounds = RectOutline(0, 0, AWidthPx, 10);
    return door;
}

// The room's list owns the added point; the returned pointer is only borrowed. The parent is set
// before the position, so RPos can be measured from the room's first point.
TCalcPoint *AddPoint(TGraphicRoom *ARoom, const QString &AName, const QPoint &APos)
{
    auto point = std::make_unique<TCalcPoint>(ARoom->Floor());
    point->SetName(AName);
    point->SetParent(ARoom);
    point->SetPos(APos);
    return ARoom->CalcPointList()->Add(std::move(point));
}

} // namespace

TEST(TGraphicDoor, BlockedOnlyForDoorsAndOpenings)
{
    // The flag is stored for a window too but reads False; changing the kind alone brings it out,
    // with no second SetIsBlocked.
    TGraphicDoor door(ptWindow);
    door.SetIsBlocked(true);
    EXPECT_FALSE(door.IsBlocked());
    door.ProemType = ptOpening;
    EXPECT_TRUE(door.IsBlocked());
    door.ProemType = ptDoor;
    EXPECT_TRUE(door.IsBlocked());
}

TEST(TGraphicDoor, WidthFromTheDrawing)
{
    TCommonXQOptions fromFirst, none;
    fromFirst.Clear(true);
    none.Clear(false);
    struct Case {
        int Px;
        const TModelOptions *Options;
        bool Changed;
        double Width;
    };
    // A new door is 0.8 m wide. At 0.01 m/px, 81 px gives 0.81 and counts as a change, while 80 px
    // gives the width it already has. Null options permit the update; options cleared with False
    // leave 0.8.
    const Case cases[] = {{81, &fromFirst, true, 0.81},
                          {80, &fromFirst, false, 0.8},
                          {81, nullptr, true, 0.81},
                          {81, &none, false, 0.8}};
    for (const Case &c : cases) {
        const auto doorPtr = MakeDoor(ptDoor, c.Px);
        TGraphicDoor &door = *doorPtr;
        EXPECT_EQ(door.UpdateValue(0.01, c.Options), c.Changed) << c.Px;
        EXPECT_DOUBLE_EQ(door.Width, c.Width) << c.Px;
    }
    // Rounded to millimetres, halves to even: 0.0125 m/px x 81 px = 1.0125 m.
    const auto doorPtr = MakeDoor(ptDoor, 81);
    TGraphicDoor &door = *doorPtr;
    EXPECT_TRUE(door.UpdateValue(0.0125, nullptr));
    EXPECT_DOUBLE_EQ(door.Width, 1.012);
    EXPECT_FALSE(door.UpdateValue(0, nullptr));
    door.Bounds.append(QPoint(1, 1));
    EXPECT_FALSE(door.UpdateValue(0.01, nullptr));
}

TEST(TGraphicDoor, DrawingFromTheWidthOnlyWhenValidated)
{
    const auto doorPtr = MakeDoor(ptDoor, 80);
    TGraphicDoor &door = *doorPtr;
    door.Width = 1.0;
    // Width drives the outline only once Valid is set. Then 1.0 m at 0.01 m/px is 100 px against
    // the 80 drawn, and the extra 20 are split evenly, so the door runs from x = -10 to 90.
    EXPECT_FALSE(door.UpdateBounds(0.01, nullptr));
    door.Valid = dvTrueInt;
    EXPECT_TRUE(door.UpdateBounds(0.01, nullptr));
    EXPECT_EQ(door.BoundsRect(), QRect(-10, 0, 100, 10));

    TGraphicDoorList doors(true);
    auto newListed = std::make_unique<TGraphicDoor>(ptWindow);
    newListed->Valid = dvTrueOut;
    auto *listed = doors.Add(std::move(newListed));
    doors.ClearValid();
    EXPECT_EQ(listed->Valid, dvEmpty);
}

TEST(TGraphicDoor, ReverseOnlyAFourPointDoor)
{
    const auto doorPtr = MakeDoor(ptDoor, 80);
    TGraphicDoor &door = *doorPtr;
    const QPolygon before = door.Bounds;
    // Reversing the order keeps the shape but swaps P0 with P3 and P1 with P2, so P3 lands on the
    // other side of the wall.
    ASSERT_TRUE(door.Reverse());
    EXPECT_EQ(door.Bounds, (QPolygon{before[3], before[2], before[1], before[0]}));

    for (TProemType kind : {ptWindow, ptOpening}) {
        const auto otherPtr = MakeDoor(kind, 80);
        TGraphicDoor &other = *otherPtr;
        EXPECT_FALSE(other.Reverse());
        EXPECT_EQ(other.Bounds, before);
    }
    door.Bounds.append(QPoint(5, 5));
    const QPolygon five = door.Bounds;
    EXPECT_FALSE(door.Reverse());
    EXPECT_EQ(door.Bounds, five);
}

TEST(TGraphicDoor, BottomAboveALowerRoomFloor)
{
    TGraphicDoor door(ptDoor);
    door.SetFloor(3);
    door.Bottom = 0.2;
    // Seen from floor 1, the door on floor 3 is two storeys up, each 9 / 3 = 3 m, so 0.2 + 6 =
    // 6.2. A room on the same floor or above gets the plain Bottom. A count of 0 acts as 1: 0.2 +
    // 2 x 9 = 18.2.
    EXPECT_DOUBLE_EQ(door.getBottom(9, 1, 3), 6.2);
    EXPECT_DOUBLE_EQ(door.getBottom(9, 3, 3), 0.2);
    EXPECT_DOUBLE_EQ(door.getBottom(9, 4, 1), 0.2);
    EXPECT_DOUBLE_EQ(door.getBottom(9, 1, 0), 18.2); // no division by zero
}

TEST(TGraphicDoor, OpensOnlyAsADoorIntoTheRoomHoldingP3)
{
    TGraphicRoom room(1);
    room.Bounds = RectOutline(0, 0, 100, 100);
    TGraphicDoor door(ptDoor);
    door.SetFloor(1);
    door.Bounds = {QPoint(40, -5), QPoint(50, -5), QPoint(50, 5), QPoint(40, 5)};
    EXPECT_TRUE(door.IsOpenTo(&room));
    EXPECT_TRUE(door.IsDoor());
    EXPECT_FALSE(door.IsOpenTo(nullptr));
    // P3 was (40, 5), inside the room; reversed it is (40, -5), outside. The second Reverse
    // restores it, so the next refusal comes from the floor alone.
    door.Reverse();
    EXPECT_FALSE(door.IsOpenTo(&room));
    door.Reverse();
    door.SetFloor(0);
    EXPECT_FALSE(door.IsOpenTo(&room));
    door.SetFloor(1);
    door.ProemType = ptOpening;
    EXPECT_FALSE(door.IsOpenTo(&room));
    EXPECT_TRUE(door.IsDoor());
    door.ProemType = ptWindow;
    EXPECT_FALSE(door.IsDoor());
}

TEST(TGraphicDoor, AssignKeepsScenarioData)
{
    const auto basePtr = MakeDoor(ptDoor, 90);
    TGraphicDoor &base = *basePtr;
    base.SetID(5);
    base.Height = 2.2;
    base.Width = 0.9;
    base.Bottom = 0.1;
    base.Tv = 500;
    base.ProemType = ptOpening;
    base.tz = 60;
    base.opened_percent = 100;
    base.SetIsBlocked(true);

    TGraphicDoor scenario(ptDoor);
    scenario.SetID(5);
    scenario.tz = 120;
    scenario.opened_percent = 50;
    scenario.Valid = dvTrueOut;
    // Assign leaves tz, opened_percent and the blocked flag alone and resets Valid. The scenario
    // door is an opening afterwards, so the False from IsBlocked is the stored flag, not the rule
    // for windows.
    scenario.Assign(&base);
    EXPECT_EQ(scenario.Bounds, base.Bounds);
    EXPECT_DOUBLE_EQ(scenario.Height, 2.2);
    EXPECT_DOUBLE_EQ(scenario.Width, 0.9);
    EXPECT_DOUBLE_EQ(scenario.Bottom, 0.1);
    EXPECT_DOUBLE_EQ(scenario.Tv, 500);
    EXPECT_EQ(scenario.ProemType, ptOpening);
    EXPECT_DOUBLE_EQ(scenario.tz, 120);
    EXPECT_EQ(scenario.opened_percent, 50);
    EXPECT_FALSE(scenario.IsBlocked());
    EXPECT_EQ(scenario.Valid, dvEmpty);

    TGraphicDoor full;
    full.AssignAll(&base);
    EXPECT_DOUBLE_EQ(full.tz, 60);
    EXPECT_EQ(full.opened_percent, 100);
    EXPECT_TRUE(full.IsBlocked());

    TGraphicRoom room;
    EXPECT_THROW(full.Assign(&room), EQvAssertion);
    EXPECT_THROW(full.AssignAll(&room), EQvAssertion);

    EXPECT_TRUE(scenario.IsSyncable(QStringLiteral("ProemType")));
    EXPECT_FALSE(scenario.IsSyncable(QStringLiteral("OPENED_PERCENT")));
    EXPECT_TRUE(scenario.AssignProp(QStringLiteral("ISBLOCKED"), &base));
    EXPECT_TRUE(scenario.IsBlocked());
    EXPECT_TRUE(scenario.SameProp(QStringLiteral("ISBLOCKED"), &base));
}

TEST(TCalcPoint, NamesSortNumericAware)
{
    struct Case {
        const char *Left, *Right;
        int Sign;
    };
    // Two whole numbers compare by value, so 2 comes before 10. A2 and a10 compare as text with
    // case ignored, where 2 is greater than 1, so A2 comes after.
    const Case cases[] = {{"2", "10", -1}, {"10", "10", 0}, {"A2", "a10", 1}, {"5", "x", -1}, {"x", "5", 1}};
    for (const Case &c : cases) {
        const int r = CompareCalcPointNames(QString::fromLatin1(c.Left), QString::fromLatin1(c.Right));
        EXPECT_EQ((r > 0) - (r < 0), c.Sign) << c.Left << " vs " << c.Right;
    }

    TGraphicRoom room;
    room.Bounds = RectOutline(0, 0, 100, 100);
    for (const char *name : {"2", "10", "1"})
        AddPoint(&room, QString::fromLatin1(name), QPoint(10, 10));
    room.CalcPointList()->SortByCalcPointName();
    QStringList names;
    for (TCalcPoint *p : *room.CalcPointList())
        names << p->GetName();
    EXPECT_EQ(names, (QStringList{"1", "2", "10"}));
}

TEST(TCalcPoint, NameUsedByAnotherPoint)
{
    TGraphicRoomList rooms(true);
    auto newA = std::make_unique<TGraphicRoom>(0);
    newA->Bounds = RectOutline(0, 0, 100, 100);
    auto *a = rooms.Add(std::move(newA));
    auto newB = std::make_unique<TGraphicRoom>(0);
    newB->Bounds = RectOutline(100, 0, 100, 100);
    auto *b = rooms.Add(std::move(newB));
    TCalcPoint *own = AddPoint(a, QStringLiteral("P1"), QPoint(10, 10));
    // The last argument is the point to skip, so a name does not clash with itself.
    EXPECT_FALSE(IsCalcPointNameUsed(QStringLiteral("p1"), rooms, own));
    TCalcPoint *other = AddPoint(b, QStringLiteral("Р2"), QPoint(110, 10));
    EXPECT_TRUE(IsCalcPointNameUsed(QStringLiteral("р2"), rooms, own));
    // Delete only marks the object, so it can be restored below. A name is also free when just the
    // room holding its point is marked.
    other->Delete();
    EXPECT_FALSE(IsCalcPointNameUsed(QStringLiteral("р2"), rooms, own));
    other->SetDeleted(false);
    b->Delete();
    EXPECT_FALSE(IsCalcPointNameUsed(QStringLiteral("р2"), rooms, own));
}

TEST(TCalcPoint, PositionFollowsTheRoomsFirstPoint)
{
    TGraphicRoom room;
    room.Bounds = RectOutline(100, 50, 100, 100);
    TCalcPoint *point = AddPoint(&room, QStringLiteral("1"), QPoint(110, 60));
    EXPECT_EQ(point->RPos(), QPoint(10, 10));
    room.Bounds.translate(100, 30);
    point->UpdatePos();
    EXPECT_EQ(point->Pos(), QPoint(210, 90));

    // With no parent there is nothing to measure from, so RPos keeps its last value while X
    // changes.
    point->SetParent(nullptr);
    EXPECT_EQ(point->RPos(), QPoint(10, 10));
    point->StoreX(500);
    EXPECT_EQ(point->X(), 500);
    EXPECT_EQ(point->RPos(), QPoint(10, 10));

    // Moving a room moves its points; a synchronising copy re-places them by the new first point.
    point->SetParent(&room);
    room.CalcPointsOffset(5, -5);
    EXPECT_EQ(point->Pos(), QPoint(505, 85));
    TGraphicRoom moved;
    moved.Bounds = RectOutline(0, 0, 100, 100);
    room.Assign(&moved);
    EXPECT_EQ(point->Pos(), point->RPos());
}

TEST(TCalcPoint, FullNameAndKeys)
{
    // Sets the decimal separator while in scope; the 1,7 below depends on it.
    TFormatSettingsScope comma(QLatin1Char(','));
    TGraphicRoom room;
    room.SetName(QStringLiteral("Холл"));
    room.Bounds = RectOutline(0, 0, 10, 10);
    TCalcPoint *point = AddPoint(&room, QStringLiteral("3"), QPoint(1, 1));
    point->SetHr(1.7);
    EXPECT_EQ(point->FullName(), QStringLiteral("3 / Холл / 1,7"));
    // Without a room its part of the name is empty, but both separators stay.
    point->SetParent(nullptr);
    EXPECT_EQ(point->FullName(), QStringLiteral("3 /  / 1,7"));

    point->SetID(4);
    EXPECT_FALSE(point->IsSyncable(QStringLiteral("HR")));
    EXPECT_FALSE(point->IsSyncable(QStringLiteral("DIST2EVAK")));
    EXPECT_TRUE(point->IsSyncable(QStringLiteral("LEVEL")));
    TCalcPoint other;
    other.SetDist2Evak(2.5);
    // A key that is not syncable can still be copied by an explicit AssignProp, and the key's case
    // does not matter.
    EXPECT_TRUE(point->AssignProp(QStringLiteral("dist2evak"), &other));
    EXPECT_TRUE(point->IsOtherOchag());
    EXPECT_TRUE(point->SameProp(QStringLiteral("DIST2EVAK"), &other));
    EXPECT_THROW(point->Assign(&room), EQvAssertion);
}

TEST(TCalcPoint, MarkerSquareInsideTheRoom)
{
    TGraphicRoom room;
    room.Bounds = RectOutline(0, 0, 100, 50);
    // With a side of 10 the marker spans x 95 to 105 and y -3 to 7, past the right and top edges,
    // so normalising pulls it to x = 100 - 10 = 90 and y = 0.
    TCalcPoint *point = AddPoint(&room, QStringLiteral("1"), QPoint(95, -3));
    EXPECT_EQ(CalcPointRect(point, 10), QRect(95, -3, 10, 10));
    EXPECT_FALSE(room.CheckCalcPointPos(room.Bounds, 10));
    room.NormalizeCalcPointPos(point, 10);
    EXPECT_EQ(point->Pos(), QPoint(90, 0));
    EXPECT_TRUE(room.CheckCalcPointPos(RectOutline(-1, -1, 102, 52), 10));

    // A square larger than the room sits at its left and top edges.
    room.NormalizeCalcPointPos(point, 200);
    EXPECT_EQ(point->Pos(), QPoint(0, 0));

    // Only rectangular rooms are normalised.
    room.Bounds = {QPoint(0, 0), QPoint(100, 0), QPoint(50, 50)};
    point->SetPos(QPoint(500, 500));
    room.NormalizeCalcPointPos(point, 10);
    EXPECT_EQ(point->Pos(), QPoint(500, 500));
}

TEST(TCalcPointList, SetupParent)
{
    TGraphicRoom a, b;
    a.Bounds = RectOutline(0, 0, 50, 50);
    b.Bounds = RectOutline(10, 10, 50, 50);
    AddPoint(&a, QStringLiteral("1"), QPoint(5, 5))->SetHr(1.5);
    AddPoint(&a, QStringLiteral("2"), QPoint(6, 6));

    TCalcPoint *second = a.CalcPointList()->GetItem(1);
    second->Delete();
    // A deleted point gets the new parent too. It stays at (6, 6), which measured from b's first
    // point (10, 10) is (-4, -4).
    a.CalcPointList()->SetupParent(&b);
    EXPECT_EQ(second->Parent(), &b);
    EXPECT_EQ(second->RPos(), QPoint(-4, -4));
}
