// Lookups and small operations of the fire plan and its lists, read by value: the first object a
// rectangle hits, calculation points by position and copied between rooms, persons by rectangle,
// the selection's counts, deleting the object under the mouse, the door-to-union links, the
// picture files no floor names, and the person's history readers.
#include "plan/Select32Utils.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"

#include "GraphicXQTestUtils.h"
#include "common/TestHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TLookupPlan : TPlanFixture {
    TFixedTextMeasurer Measurer;
    TCustomSelection Selection;

    TLookupPlan()
    {
        SetTextMeasurer(&Measurer);
        Plan->SetSelection(&Selection);
    }
    ~TLookupPlan()
    {
        // Plan belongs to the base class and would be destroyed after Measurer and Selection,
        // whose addresses were handed out in the constructor. So it is freed here by hand, while
        // both still exist, and only then is the measurer withdrawn.
        Plan.reset();
        SetTextMeasurer(nullptr);
    }

    // The person list takes ownership, and the returned pointer is a plain reference into it.
    // SetupParent comes after Add, with the address the list now holds.
    TXqPerson *AddPerson(const QPoint &APos, int AFloor = 0)
    {
        auto newPerson = std::make_unique<TXqPerson>(AFloor);
        newPerson->SetStartPos(APos);
        auto *person = Plan->PersonList().Add(std::move(newPerson));
        Plan->SetupParent(person);
        return person;
    }
};

// A view of the plan at a fixed place and zoom.
class TFixedScene : public ISelectionScene {
public:
    QPointF Origin;
    double Scale = 1;
    QSize ViewportSize() const override { return QSize(200, 100); }
    QPointF ViewportOrigin() const override { return Origin; }
    double ViewScale() const override { return Scale; }
    // Nothing is painted in these tests, so a change of the overlay needs no answer.
    void SelectionOverlayChanged(const TSelection32 &, bool) override {}
};

} // namespace

TEST(TXqPolygonObjectList, ObjectInRectIsTheFirstVisibleItemTheRectangleHits)
{
    TLookupPlan f;
    f.Plan->SetFloorCount(2);
    TGraphicRoom *lower = f.AddRoom(QStringLiteral("lower"), RectOutline(0, 0, 20, 20));
    TGraphicRoom *upper = f.AddRoom(QStringLiteral("upper"), RectOutline(10, 10, 20, 20));
    TGraphicRoom *other = f.AddRoom(QStringLiteral("other"), RectOutline(100, 100, 5, 5), 1);
    // Floor -1 searches all floors, otherwise only the given one. The order of the rooms decides
    // between overlapping ones, and a rectangle without width or height still hits as a point.
    const struct {
        const char *Case;
        QRect Rect;
        int Floor;
        TGraphicRoom *Expected;
    } cases[] = {
        {"overlap with both: the first in order", QRect(15, 15, 2, 2), 0, lower},
        {"only the second", QRect(25, 25, 10, 10), 0, upper},
        {"no area, a corner inside", QRect(5, 5, 0, 0), 0, lower},
        {"nothing there", QRect(50, 50, 2, 2), -1, nullptr},
        {"another floor", QRect(101, 101, 2, 2), 0, nullptr},
        {"any floor", QRect(101, 101, 2, 2), -1, other},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f.Plan->Rooms.ObjectInRect(c.Rect, c.Floor), c.Expected) << c.Case;
    // Delete only marks the room and the pointer stays usable, so the search has to skip the room
    // to reach the second one.
    lower->Delete();
    EXPECT_EQ(f.Plan->Rooms.ObjectInRect(QRect(15, 15, 2, 2), 0), upper) << "a deleted room is passed over";
}

TEST(TGraphicXQ, CalcPointsAreCountedRoomByRoomOnTheFloorAndCopiedPointByPoint)
{
    TLookupPlan f;
    f.Plan->SetFloorCount(2);
    TGraphicRoom *a = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
    TGraphicRoom *up = f.AddRoom(QStringLiteral("Up"), RectOutline(0, 0, 100, 100), 1);
    TGraphicRoom *b = f.AddRoom(QStringLiteral("B"), RectOutline(100, 0, 100, 100));
    TCalcPoint *a1 = f.AddPoint(a, QStringLiteral("1"), QPoint(10, 10));
    TCalcPoint *a2 = f.AddPoint(a, QStringLiteral("2"), QPoint(20, 10));
    TCalcPoint *u1 = f.AddPoint(up, QStringLiteral("3"), QPoint(10, 10));
    TCalcPoint *b1 = f.AddPoint(b, QStringLiteral("4"), QPoint(110, 10));
    const struct {
        int Floor, Index;
        TCalcPoint *Expected;
    } cases[] = {{0, 0, a1},       {0, 1, a2}, {0, 2, b1},     {0, 3, nullptr},
                 {0, -1, nullptr}, {1, 0, u1}, {1, 1, nullptr}};
    // The index runs through the points of the rooms on the floor as if they were one list. On
    // floor 0 room A gives 0 and 1 and room B goes on with 2; room Up, added between them, is
    // skipped because it is on floor 1. An index below 0 or past the end gives null.
    for (const auto &c : cases)
        EXPECT_EQ(f.Plan->GetCalcPoint(c.Floor, c.Index), c.Expected) << c.Floor << "/" << c.Index;
    a1->Delete();
    EXPECT_EQ(f.Plan->GetCalcPoint(0, 0), a2) << "a deleted point is not counted";

    // The i-th point takes the i-th point of the source, up to the shorter list.
    a2->SetHr(1.5);
    TCalcPoint *b2 = f.AddPoint(b, QStringLiteral("5"), QPoint(120, 10));
    // Room A has one live point left, a2, so only b1 is overwritten, with its name and its Hr
    // value; b2 has no partner and keeps its name. The deleted a1 takes no part in the pairing, or
    // b1 would be named 1.
    b->CalcPointList()->AssignFrom(*a->CalcPointList());
    EXPECT_EQ(b1->GetName(), QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(b1->Hr(), 1.5);
    EXPECT_EQ(b2->GetName(), QStringLiteral("5")) << "beyond the shorter list";
}

TEST(TGraphicXQ, IsEmptyIsmLooksAtEveryIndividualFlowList)
{
    TLookupPlan f;
    EXPECT_TRUE(f.Plan->IsEmptyIsm());
    f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
    EXPECT_TRUE(f.Plan->IsEmptyIsm()) << "rooms are no individual-flow objects";
    auto safe = std::make_unique<TSafeArea>(0);
    f.Plan->SafeAreaList().Add(std::move(safe));
    EXPECT_FALSE(f.Plan->IsEmptyIsm());
    // A second plan, because the first already counts as filled by its safe area and could not
    // show the effect of a person.
    TLookupPlan g;
    g.AddPerson(QPoint(10, 10));
    EXPECT_FALSE(g.Plan->IsEmptyIsm());
}

TEST(TGraphicXQ, PersonInRectIsTheFirstPersonOnTheFloorWhoseSquareMeetsTheRectangle)
{
    TLookupPlan f;
    f.Plan->SetFloorCount(2);
    // Without a scale a person's square is 30 pixels: (85, 205) up to, not including, (115, 235).
    TXqPerson *first = f.AddPerson(QPoint(100, 220));
    TXqPerson *second = f.AddPerson(QPoint(110, 220));
    TXqPerson *upstairs = f.AddPerson(QPoint(300, 300), 1);
    // The second person's square runs from (95, 205) to (125, 235). So x = 100 lies in both
    // squares, x = 120 only in the second, and (125, 235) is the first pixel beyond its corner.
    // With floor -1 persons of all floors are searched.
    const struct {
        const char *Case;
        QRect Rect;
        int Floor;
        TXqPerson *Expected;
    } cases[] = {
        {"both: the first in the list", QRect(100, 220, 2, 2), 0, first},
        {"only the second", QRect(120, 220, 2, 2), 0, second},
        {"the far edges are outside", QRect(125, 235, 5, 5), 0, nullptr},
        {"another floor", QRect(300, 300, 2, 2), 0, nullptr},
        {"any floor", QRect(300, 300, 2, 2), -1, upstairs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f.Plan->PersonInRect(c.Rect, c.Floor), c.Expected) << c.Case;
}

TEST(TGraphicXQ, SelectionCountsAndThePointsOnlyTest)
{
    TLookupPlan f;
    TGraphicRoom *a = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
    TGraphicRoom *b = f.AddRoom(QStringLiteral("B"), RectOutline(100, 0, 100, 100));
    TCalcPoint *point = f.AddPoint(a, QStringLiteral("1"), QPoint(10, 10));
    TGraphicDoor *door = f.AddDoor(RectOutline(90, 40, 20, 20));
    EXPECT_EQ(f.Plan->SelectedRoomCount(), 0);
    // True means that nothing but points is selected, which also holds when nothing is; a caller
    // that needs a point must check for one separately.
    EXPECT_TRUE(f.Plan->IsOnlyCalcPointsSelected()) << "an empty selection";
    f.Plan->SelectObject(point, false, false, false);
    EXPECT_TRUE(f.Plan->IsOnlyCalcPointsSelected());
    EXPECT_EQ(f.Plan->SelectedRoomCount(), 0);
    // The second argument true adds to the selection. If it did not, room A would be gone once B
    // is selected, and the count at the end would be 1, not 2.
    f.Plan->SelectObject(door, true, false, false);
    EXPECT_FALSE(f.Plan->IsOnlyCalcPointsSelected()) << "a door";
    f.Plan->SelectObject(a, true, false, false);
    f.Plan->SelectObject(b, true, false, false);
    EXPECT_EQ(f.Plan->SelectedRoomCount(), 2);
}

TEST(TGraphicXQ, DeleteObjectUnderMouseDeletesWhatAClickWouldSelect)
{
    TLookupPlan f;
    TGraphicRoom *room = f.AddRoom(QStringLiteral("R"), RectOutline(0, 0, 300, 300));
    TGraphicDoor *door = f.AddDoor(RectOutline(280, 100, 40, 40));
    TGraphicRoom *kept = f.AddRoom(QStringLiteral("K"), RectOutline(400, 0, 100, 100));
    f.Plan->SelectObject(kept, false, false, false);
    // (290, 110) lies inside both the room, which ends at 300, and the door, which starts at 280.
    // One object goes, the one a click would pick, and room K survives although it was selected
    // beforehand.
    EXPECT_TRUE(f.Plan->DeleteObjectUnderMouse(QPoint(290, 110), false));
    EXPECT_TRUE(door->IsDeleted()) << "the door lies over the room";
    EXPECT_FALSE(room->IsDeleted());
    EXPECT_FALSE(kept->IsDeleted()) << "the selection was emptied first";
    EXPECT_FALSE(f.Plan->DeleteObjectUnderMouse(QPoint(3000, 3000), false));
    EXPECT_FALSE(room->IsDeleted());
    EXPECT_FALSE(kept->IsDeleted());
}

TEST(TGraphicXQ, SetupDoorUnionLinksTheDoorsBetweenRoomsOfOneUnionOnly)
{
    TLookupPlan f;
    f.Plan->SetFloorCount(2);
    TGraphicRoom *a = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
    TGraphicRoom *b = f.AddRoom(QStringLiteral("B"), RectOutline(100, 0, 100, 100));
    TGraphicRoom *c = f.AddRoom(QStringLiteral("C"), RectOutline(200, 0, 100, 100));
    // Vertices 0 and 1 in the left room, 2 and 3 in the right one.
    const auto across = [](int AX) {
        return QPolygon{QPoint(AX - 10, 40), QPoint(AX - 10, 60), QPoint(AX + 10, 60), QPoint(AX + 10, 40)};
    };
    TGraphicDoor *ab = f.AddDoor(across(100));
    TGraphicDoor *bc = f.AddDoor(across(200));
    TGraphicDoor *window = f.AddDoor(across(100), 0, ptWindow);
    TGraphicDoor *outside = f.AddDoor(RectOutline(40, -10, 20, 20));
    TGraphicRoom *upA = f.AddRoom(QStringLiteral("A2"), RectOutline(0, 0, 100, 100), 1);
    TGraphicRoom *upB = f.AddRoom(QStringLiteral("B2"), RectOutline(100, 0, 100, 100), 1);
    TGraphicDoor *upAB = f.AddDoor(across(100), 1);

    // Without unions no door gets a link, so the links checked later come from the unions made
    // below.
    f.Plan->SetupDoorUnion(-1);
    for (TGraphicDoor *door : {ab, bc, window, outside, upAB})
        EXPECT_EQ(door->UnionRoom(), nullptr) << "no union yet";

    ASSERT_TRUE(f.Plan->UnionRooms({a, b}));
    ASSERT_TRUE(f.Plan->UnionRooms({upA, upB}));
    TRoomUnion *ground = a->UnionRoom();
    TRoomUnion *first = upA->UnionRoom();
    ASSERT_NE(ground, nullptr);
    // Limited to floor 0, so the door upstairs keeps its empty link until the call with -1,
    // although its two rooms are already joined.
    f.Plan->SetupDoorUnion(0);
    const struct {
        const char *Case;
        TGraphicDoor *Door;
        TRoomUnion *Expected;
    } cases[] = {
        {"between two rooms of the union", ab, ground},     {"to a room outside the union", bc, nullptr},
        {"a window is never linked", window, nullptr},      {"a door to the outside", outside, nullptr},
        {"another floor is left as it was", upAB, nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.Door->UnionRoom(), c.Expected) << c.Case;
    f.Plan->SetupDoorUnion(-1);
    EXPECT_EQ(upAB->UnionRoom(), first) << "every floor";

    // Taken apart, the union no longer holds the door.
    f.Plan->UnUnionRooms({a, b});
    ASSERT_FALSE(a->InUnion());
    // The door was linked by the earlier calls, so this one has to clear a link as well as set
    // one.
    f.Plan->SetupDoorUnion(0);
    EXPECT_EQ(ab->UnionRoom(), nullptr);
}

TEST(TSelection32, ScaleFloatRectScalesBothCornersFromTheBasePoint)
{
    const struct {
        QPoint Base;
        double Scale;
        QRect Rect;
        QRectF Expected;
    } cases[] = {
        {QPoint(0, 0), 1, QRect(10, 20, 30, 40), QRectF(10, 20, 30, 40)},
        {QPoint(0, 0), 2, QRect(10, 20, 30, 40), QRectF(20, 40, 60, 80)},
        {QPoint(5, 10), 0.5, QRect(10, 20, 30, 40), QRectF(2.5, 5, 15, 20)},
    };
    // A corner p maps to (p - base) * scale. In the last row x is (10 - 5) * 0.5 = 2.5 and y is
    // (20 - 10) * 0.5 = 5, while the size is only scaled, 30 to 15 and 40 to 20.
    for (const auto &c : cases) {
        TFixedScene scene;
        scene.Origin = c.Base;
        scene.Scale = c.Scale;
        TSelection32 selection(&scene);
        selection.Draw(); // takes the base point from the view
        EXPECT_EQ(selection.ScaleFloatRect(c.Rect), c.Expected) << c.Scale;
    }
}

TEST(TBackImageList, ClearNotInListDeletesOnlyTheFilesNoEntryNamesWhateverTheirCase)
{
    QTemporaryDir base;
    TBackImageList list(base.path());
    const QDir dir(list.Directory());
    const QString kept = dir.filePath(QStringLiteral("Kept.bimg"));
    const QString named = dir.filePath(QStringLiteral("named.png"));
    const QString stray = dir.filePath(QStringLiteral("stray.png"));
    for (const QString &file : {kept, named, stray})
        WriteTestFile(file, "x");
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("sub"))));
    list.AddImagePath(QStringLiteral("kept.BIMG"));
    list.AddImagePath(QStringLiteral("named.png"));
    // Works by file name: Kept.bimg is saved by the entry kept.BIMG, while stray.png has no entry
    // and goes. The subfolder has no entry either, but it is not a file.
    list.ClearNotInList();
    EXPECT_TRUE(QFileInfo::exists(kept)) << "compared without case";
    EXPECT_TRUE(QFileInfo::exists(named));
    EXPECT_FALSE(QFileInfo::exists(stray));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("sub"))).isDir()) << "folders stay";

    // Braces are needed: with round brackets this line would declare a function. A list without a
    // folder must not delete anything, so the files of the other list are still there afterwards.
    TBackImageList none{QString()};
    none.ClearNotInList(); // no folder: nothing
    EXPECT_TRUE(QFileInfo::exists(named));
}
