/*
 * Checks the drawing objects of the plan and the lists and constructor that work on them: floor
 * ranges, outline geometry, hit tests, floor renumbering, snapping and the common options.
 * Outlines are small and in pixels, so areas, widths and bounds can be worked out by hand. Floor
 * -1 asks a list for objects on any floor, while an object itself cannot be made with it. Lists
 * refresh lazily: a requested update takes effect when the list is next counted.
 */
#include "plan/u_XqClasses.h"

#include "PlanTestUtils.h"
#include "base/u_Errors.h"

#include <gtest/gtest.h>

namespace {

// Makes a room that spans count floors from floor upwards, so floor 2 with count 3 covers 2, 3 and
// 4. The caller gets the ownership and can pass it on to a list.
std::unique_ptr<TGraphicRoom> MakeRoom(int floor, int count,
                                       const QPolygon &outline = RectOutline(0, 0, 10, 10))
{
    auto room = std::make_unique<TGraphicRoom>(floor);
    room->StoreActiveFloorCount(count);
    room->Bounds = outline;
    return room;
}

// Builds with snapping; the owner keeps the finished object.
class TTestConstructor : public TXqGraphicConstructor {
public:
    using TXqGraphicConstructor::GetPointLimits;
    using TXqGraphicConstructor::SetObjectPoint;
};

} // namespace

TEST(TXqGraphicObject, FloorRangesAndNegativeFloor)
{
    const auto room = MakeRoom(2, 3); // floors 2..4
    struct Case {
        int Floor;
        bool In;
    };
    for (const Case c : {Case{1, false}, Case{2, true}, Case{3, true}, Case{4, true}, Case{5, false}})
        EXPECT_EQ(room->InFloor(c.Floor), c.In) << c.Floor;

    TCalcPoint onFour(4), onOne(1);
    // The ranges 2..4 and 4..5 share floor 4, which is enough for SameFloor.
    const auto upper = MakeRoom(4, 2);
    EXPECT_TRUE(room->SameFloor(&onFour));
    EXPECT_TRUE(onFour.SameFloor(room.get()));
    EXPECT_TRUE(room->SameFloor(upper.get()));
    EXPECT_FALSE(room->SameFloor(&onOne));

    onFour.SetLevel(2);
    EXPECT_TRUE(onFour.InLevel(4, 2));
    EXPECT_FALSE(onFour.InLevel(4, 0));
    EXPECT_THROW(TGraphicRoom(-1), EQvAssertion);
    EXPECT_THROW(TCalcPoint(-1), EQvAssertion);
}

// Width and height are the differences of the extreme coordinates, raised to at least 1. The last
// outline spans x -2 to 8 and y 1 to 9, which gives 10 by 8.
TEST(TXqPolygonObject, BoundsRectNeverEmpty)
{
    TXqPolygonObject obj;
    obj.Bounds = {QPoint(5, 7)};
    EXPECT_EQ(obj.BoundsRect(), QRect(5, 7, 1, 1));
    obj.Bounds = {QPoint(0, 0), QPoint(10, 0)};
    EXPECT_EQ(obj.BoundsRect(), QRect(0, 0, 10, 1));
    obj.Bounds = {QPoint(3, 9), QPoint(-2, 4), QPoint(8, 1)};
    EXPECT_EQ(obj.BoundsRect(), QRect(-2, 1, 10, 8));
}

TEST(TXqPolygonObject, AreaWidthLengthAndRectangleTest)
{
    TXqPolygonObject obj;
    obj.Bounds = RectOutline(0, 0, 10, 5);
    EXPECT_TRUE(obj.IsRectangle());
    EXPECT_DOUBLE_EQ(obj.CalcSquareWithPoints(), 50);
    EXPECT_DOUBLE_EQ(obj.CalcSquareWithScale(0.1), 0.5);
    double width = 0, length = 0;
    // Width is the first side and length the second, times the scale: 10 * 0.1 = 1.0 and 5 * 0.1 =
    // 0.5. The area takes the scale twice, 50 * 0.1 * 0.1 = 0.5.
    ASSERT_TRUE(obj.WidthRect(0.1, width));
    ASSERT_TRUE(obj.LengthRect(0.1, length));
    EXPECT_DOUBLE_EQ(width, 1.0);
    EXPECT_DOUBLE_EQ(length, 0.5);
    EXPECT_FALSE(obj.WidthRect(0, width));

    // The same corners in the opposite direction keep the positive area of 50 but no longer pass
    // as a rectangle, so IsRectangle depends on the order of the points.
    obj.Bounds = {QPoint(0, 0), QPoint(0, 5), QPoint(10, 5), QPoint(10, 0)};
    EXPECT_DOUBLE_EQ(obj.CalcSquareWithPoints(), 50);
    EXPECT_FALSE(obj.IsRectangle());

    obj.Bounds = {QPoint(0, 0), QPoint(10, 0)};
    EXPECT_DOUBLE_EQ(obj.CalcSquareWithPoints(), 0);
    EXPECT_FALSE(obj.LengthRect(1, length));
}

TEST(TXqPolygonObject, BuildRectKeepsTheCentre)
{
    TXqPolygonObject obj;
    obj.Bounds = RectOutline(100, 100, 20, 10);
    // Width 0.4 m at 0.01 m/px: the first side becomes 40 px, centred on the old rectangle.
    EXPECT_TRUE(obj.BuildRect(0.4, 0, 0.01, true));
    // 40 px around the centre x = 110 run from 90 to 130. The second argument 0 leaves the 10 px
    // side alone, and a repeated call returns false because nothing changes.
    EXPECT_EQ(obj.BoundsRect(), QRect(90, 100, 40, 10));
    EXPECT_FALSE(obj.BuildRect(0.4, 0, 0.01, true));
}

TEST(TXqPolygonObject, InPlaceTests)
{
    TXqPolygonObject obj;
    obj.Bounds = RectOutline(0, 0, 10, 10);
    EXPECT_TRUE(obj.InPlace(QPoint(5, 5)));
    EXPECT_FALSE(obj.InPlace(QPoint(15, 5)));
    EXPECT_TRUE(obj.InPlace(QRect(2, 2, 3, 3)));
    EXPECT_FALSE(obj.InPlace(QRect(8, 8, 5, 5)));
    TXqPolygonObject inner, empty;
    inner.Bounds = RectOutline(2, 2, 3, 3);
    EXPECT_TRUE(obj.InPlace(&inner));
    // An outline without points counts as contained, whereas a single point outside is enough to
    // refuse one.
    EXPECT_TRUE(obj.InPlace(&empty));
    inner.Bounds.append(QPoint(20, 20));
    EXPECT_FALSE(obj.InPlace(&inner));
}

TEST(TXqPolygonObjectList, HitTestsTopmostFirstAndBounds)
{
    TGraphicRoomList rooms(true);
    auto *lower = rooms.Add(MakeRoom(0, 1, RectOutline(0, 0, 20, 20)));
    auto *upper = rooms.Add(MakeRoom(0, 1, RectOutline(10, 10, 20, 20)));
    auto *other = rooms.Add(MakeRoom(1, 1, RectOutline(100, 100, 5, 5)));

    // Both rooms cover (15, 15), and the one added last lies on top. With the third argument true,
    // objects taken out of the calculation are skipped, so the lower room answers.
    EXPECT_EQ(rooms.ObjectInPoint(QPoint(15, 15), 0, false), upper);
    upper->SetInCalc(false);
    EXPECT_EQ(rooms.ObjectInPoint(QPoint(15, 15), 0, true), lower);
    EXPECT_EQ(rooms.ObjectInPoint(QPoint(15, 15), 1, false), nullptr);
    EXPECT_EQ(rooms.ObjectInPoint(QPoint(102, 102), -1, false), other);

    EXPECT_EQ(rooms.BoundsRect(0), QRect(0, 0, 30, 30));
    EXPECT_EQ(rooms.BoundsRect(-1), QRect(0, 0, 105, 105));
    EXPECT_TRUE(rooms.BoundsRect(7).isNull());
    other->SetLevel(1);
    EXPECT_EQ(rooms.BoundsRect(1, 1), QRect(100, 100, 5, 5));
    EXPECT_TRUE(rooms.BoundsRect(1, 0).isNull());
}

TEST(TXqGraphicObjectList, FloorIndexFollowsTheFloorList)
{
    TClonableObjectList<TXqPolygonObject> floors(true);
    for (int i = 0; i < 3; ++i)
        floors.Add(std::make_unique<TXqPolygonObject>());
    TGraphicRoomList rooms(true);
    auto newRoom = MakeRoom(2, 1);
    // The room hangs on the floor object and not on its number, so deleting floor 0 can turn its
    // index from 2 into 1.
    newRoom->SetParent(floors.GetFactItem(2));
    auto *room = rooms.Add(std::move(newRoom));
    ASSERT_EQ(rooms.Count(), 1);

    floors.GetFactItem(0)->Delete();
    rooms.NeedUpdate();
    EXPECT_EQ(rooms.Count(), 1);
    EXPECT_EQ(room->Floor(), 2); // not asked to refresh floors
    // The plain update above left the index at 2. This separate request makes the next Count take
    // the number from the parent floor again.
    rooms.NeedUpdateFloorIndex();
    rooms.NeedUpdate();
    EXPECT_EQ(rooms.Count(), 1);
    EXPECT_EQ(room->Floor(), 1);

    // A room without a floor keeps its index.
    auto *loose = rooms.Add(MakeRoom(5, 1));
    rooms.NeedUpdateFloorIndex();
    rooms.NeedUpdate();
    // Called for its effect: the pending update runs here, and without it the check below would
    // see the room before the refresh.
    rooms.Count();
    EXPECT_EQ(loose->Floor(), 5);
}

TEST(TXqGraphicConstructor, LimitsByKind)
{
    TTestConstructor builder;
    struct Case {
        std::unique_ptr<TXqGraphicObject> Obj;
        int Min, Max;
    };
    Case cases[5];
    cases[0] = {std::make_unique<TGraphicRoom>(), 4, -1};
    cases[1] = {std::make_unique<TGraphicDoor>(ptDoor), 4, 4};
    cases[2] = {std::make_unique<TGraphicDoor>(ptOpening), 4, 4};
    cases[3] = {std::make_unique<TGraphicDoor>(ptWindow), 4, -1};
    cases[4] = {std::make_unique<TCalcPoint>(), 1, 1};
    for (const Case &c : cases) {
        int lo = -1, hi = -1;
        builder.GetPointLimits(c.Obj.get(), lo, hi);
        EXPECT_EQ(lo, c.Min);
        EXPECT_EQ(hi, c.Max);
    }
}

TEST(TXqGraphicConstructor, SnapsToStartThenPreviousPoint)
{
    TTestConstructor builder;
    std::unique_ptr<TXqGraphicObject> created;
    // The callback supplies a TGraphicRoom, which is what makes the static_cast of EditObject
    // below valid.
    builder.SetOnCreateObject([](std::unique_ptr<TXqGraphicObject> &AObject, bool &Valid) {
        AObject = std::make_unique<TGraphicRoom>();
        Valid = true;
    });
    ASSERT_TRUE(builder.BeginObject(QPoint(100, 100), false));
    auto *room = static_cast<TGraphicRoom *>(builder.EditObject());
    // At 40 and 48 px from the start point this one is too far off to snap and is stored as given;
    // the next is 2 px off in x and in y and is pulled in.
    QPoint p1(140, 148);
    ASSERT_TRUE(builder.SetObjectPoint(room, 1, p1));
    EXPECT_EQ(p1, QPoint(140, 148));
    QPoint p2(102, 150);
    ASSERT_TRUE(builder.SetObjectPoint(room, 2, p2));
    EXPECT_EQ(p2, QPoint(100, 148)); // x to the start point, then y to the previous one
    EXPECT_EQ(room->Bounds.size(), 3);
    EXPECT_EQ(room->Bounds[2], QPoint(100, 148));

    QPoint outside(-1, 10);
    EXPECT_FALSE(builder.SetObjectPoint(room, 3, outside));
    const QRect maxRect = GetMaxBitmapRect();
    // A point on the right() edge is refused too, so the allowed x values end before it.
    QPoint farEdge(maxRect.right(), 10);
    EXPECT_FALSE(builder.SetObjectPoint(room, 3, farEdge));

    TCalcPoint point;
    QPoint at(30, 40);
    EXPECT_TRUE(builder.SetObjectPoint(&point, 0, at));
    EXPECT_EQ(point.Pos(), QPoint(30, 40));
    builder.CancelObject();
}

TEST(TCommonXQOptions, ClearAssignSameAs)
{
    TCommonXQOptions a, b;
    a.Clear(true);
    EXPECT_EQ(a.ScalingOption(), soFromFirstPoint);
    a.Clear(false);
    EXPECT_EQ(a.ScalingOption(), soNone);
    // This value differs from what either Clear call sets, so after Assign it can only come from
    // b.
    b.SetScalingOption(soFromCenterPoint);
    a.Assign(&b);
    EXPECT_EQ(a.ScalingOption(), soFromCenterPoint);
    EXPECT_TRUE(a.SameAs(&b));
    EXPECT_FALSE(a.SameAs(nullptr));
}
