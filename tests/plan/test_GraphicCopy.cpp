/*
 * Exercises copying plan objects into a TGraphicCopy buffer and pasting them back into a plan. A
 * test fills the buffer either through SelectObject and CopyToBuffer or straight through
 * AddObject, then calls PasteFromBuffer and looks at the plan's lists, the selection, and the
 * changes and undo entries recorded by the fixture. Where the picture's edge matters,
 * SetBoundsRect supplies by hand the rectangle that CopyToBuffer would take from the selection. An
 * empty TTDItemTypes sets no filter on the kinds pasted.
 */
#include "plan/u_GraphicCopy.h"

#include "GraphicXQTestUtils.h"

#include <gtest/gtest.h>

namespace {

// Gives the plan a selection to work with, since CopyToBuffer reads what is selected and a paste
// selects what it has added.
struct TCopyFixture : TPlanFixture {
    TCustomSelection Selection;
    TGraphicCopy Buffer;

    TCopyFixture() { Plan->SetSelection(&Selection); }
    // Selection is a member here while Plan belongs to the base, so Selection would be destroyed
    // first and the plan would be left holding its address. Resetting Plan ends the plan while
    // Selection still exists.
    ~TCopyFixture() { Plan.reset(); }

    template <typename T, typename TList> T *AddTo(TList &AList, const QPolygon &AOutline, int AFloor = 0)
    {
        auto newItem = std::make_unique<T>(AFloor);
        newItem->Bounds = AOutline;
        // The list takes ownership and newItem is empty after the move, so the rest works through
        // the pointer Add returns.
        T *item = AList.Add(std::move(newItem));
        Plan->SetupParent(item);
        return item;
    }

    // A room straight into the buffer, as a copy from another plan leaves it.
    TGraphicRoom *BufferRoom(const QString &AName, const QPolygon &AOutline)
    {
        // This room dies on return, which is fine because AddObject stores a copy. AddObject
        // reports just success or refusal, so the copy is fetched as the last room of the buffer.
        TGraphicRoom room(0);
        room.SetName(AName);
        room.Bounds = AOutline;
        Buffer.AddObject(&room);
        return Buffer.Rooms().GetItem(Buffer.Rooms().Count() - 1);
    }

    QStringList RoomNames()
    {
        QStringList result;
        for (TGraphicRoom *room : Plan->Rooms)
            result << room->Name();
        return result;
    }
};

} // namespace

// Five of the nine calls are accepted, yet the buffer counts four, as the second border takes the
// place of the first. Objects() goes by kind, not by order of adding: room 0, window 1, border 2,
// ramp 3, though the ramp went in before either border.
TEST(TGraphicCopy, TakesPlanObjectsOnlyAsCopiesWithoutID)
{
    TCopyFixture f;
    TGraphicRoom *room = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
    room->SetID(77);
    TGraphicDoor *window = f.AddDoor(RectOutline(90, 40, 20, 20), 0, ptWindow);
    TCalcPoint *point = f.AddPoint(room, QStringLiteral("1"), QPoint(10, 10));
    auto *ramp = f.AddTo<TRamp>(f.Plan->StairList(), RectOutline(300, 0, 40, 100));
    auto *borderA = f.AddTo<TBuildingBorder>(f.Plan->BuildingBorder(), RectOutline(0, 0, 500, 500));
    TBuildingBorder borderB(0);
    borderB.Bounds = RectOutline(0, 0, 600, 600);
    TRoomUnion roomUnion(0);
    TXQPersonGroup group;

    EXPECT_TRUE(f.Buffer.AddObject(room));
    EXPECT_TRUE(f.Buffer.AddObject(window));
    EXPECT_TRUE(f.Buffer.AddObject(ramp));
    EXPECT_TRUE(f.Buffer.AddObject(borderA));
    EXPECT_TRUE(f.Buffer.AddObject(&borderB));
    EXPECT_FALSE(f.Buffer.AddObject(point));
    EXPECT_FALSE(f.Buffer.AddObject(&roomUnion));
    EXPECT_FALSE(f.Buffer.AddObject(&group));
    EXPECT_FALSE(f.Buffer.AddObject(nullptr));

    ASSERT_EQ(f.Buffer.Count(), 4) << "one border at most";
    EXPECT_EQ(f.Buffer.Objects(0)->Name(), QStringLiteral("A"));
    EXPECT_EQ(f.Buffer.Objects(0)->ID(), 0u);
    EXPECT_NE(f.Buffer.Objects(0), room);
    EXPECT_EQ(dynamic_cast<TGraphicDoor *>(f.Buffer.Objects(1))->ProemType, ptWindow);
    EXPECT_EQ(dynamic_cast<TXqPolygonObject *>(f.Buffer.Objects(2))->Bounds, borderB.Bounds)
        << "the last border wins";
    EXPECT_NE(dynamic_cast<TRamp *>(f.Buffer.Objects(3)), nullptr);
    // The index just past the end and a negative one both give null instead of failing.
    EXPECT_EQ(f.Buffer.Objects(4), nullptr);
    EXPECT_EQ(f.Buffer.Objects(-1), nullptr);

    f.Buffer.Clear();
    EXPECT_TRUE(f.Buffer.IsEmpty());
    EXPECT_TRUE(f.Buffer.BoundsRect().isEmpty());
}

TEST(TGraphicCopy, CopyToBufferTakesTheSelectionAndItsBounds)
{
    TCopyFixture f;
    TGraphicRoom *room = f.AddRoom(QStringLiteral("A"), RectOutline(10, 20, 100, 100));
    TCalcPoint *point = f.AddPoint(room, QStringLiteral("1"), QPoint(30, 30));

    f.Plan->SelectObject(point, false, false, false);
    f.Plan->CopyToBuffer(&f.Buffer);
    EXPECT_TRUE(f.Buffer.IsEmpty()) << "points alone give nothing to paste";
    f.Plan->PasteFromBuffer(&f.Buffer, TTDItemTypes());
    EXPECT_EQ(f.Plan->Rooms.Count(), 1);
    // Changes is not cleared in this test, so it also shows that AddRoom and AddPoint of the
    // fixture report nothing.
    EXPECT_TRUE(f.Changes.isEmpty());

    f.Plan->SelectObject(room, false, false, false);
    f.Plan->CopyToBuffer(&f.Buffer);
    EXPECT_EQ(f.Buffer.Count(), 1);
    EXPECT_EQ(f.Buffer.BoundsRect(), f.Selection.BoundsRect());
    EXPECT_FALSE(f.Buffer.BoundsRect().isEmpty());
}

// A name in use gets the first free suffix. With A and A_1 in the plan, the first pasted A becomes
// A_2; the second must avoid that one too and becomes A_3, so the search has to see rooms added
// earlier in the same paste. B becomes B_1.
TEST(TGraphicCopy, PastedRoomsGetFreeSuffixedNamesAndLoseFireAndUnion)
{
    TCopyFixture f;
    f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
    f.AddRoom(QStringLiteral("A_1"), RectOutline(100, 0, 100, 100));
    TGraphicRoom *b = f.AddRoom(QStringLiteral("B"), RectOutline(200, 0, 100, 100));
    TGraphicRoom *c = f.AddRoom(QStringLiteral("C"), RectOutline(300, 0, 100, 100));
    ASSERT_TRUE(f.Plan->UnionRooms({b, c}));
    f.Plan->SetFireRoom(b);
    f.Plan->SetFloorCount(2);
    f.Plan->SetActiveFloor(1);

    f.BufferRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
    // Two copies bearing one name must not end up with one name.
    f.BufferRoom(QStringLiteral("A"), RectOutline(0, 200, 100, 100));
    f.Buffer.AddObject(b);
    // Drops whatever the setup recorded, so that the first change and the number of undo additions
    // below belong to the paste alone.
    f.Changes.clear();
    f.UnDo.Added.clear();
    f.Plan->PasteFromBuffer(&f.Buffer, TTDItemTypes());

    EXPECT_EQ(f.RoomNames(), QStringList({"A", "A_1", "B", "C", "A_2", "A_3", "B_1"}));
    ASSERT_EQ(f.Plan->Rooms.Count(), 7);
    // Pasted rooms follow the four existing ones in buffer order, so 4 is the first A and 6 is the
    // copy of B.
    TGraphicRoom *first = f.Plan->Rooms.GetItem(4);
    TGraphicRoom *pastedB = f.Plan->Rooms.GetItem(6);
    // Copied on another floor, stepped right and down all the same.
    EXPECT_EQ(first->Bounds, RectOutline(5, 5, 100, 100));
    EXPECT_EQ(first->Floor(), 1);
    EXPECT_EQ(first->Parent(), f.Plan->ActiveFloorLocal());
    EXPECT_EQ(first->ID(), 0u);
    EXPECT_FALSE(pastedB->Fire());
    EXPECT_FALSE(pastedB->InUnion());
    EXPECT_EQ(f.Plan->FireRoom(), b);
    // value(0) gives a default entry when the list is empty, so a missing change fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(f.Changes.value(0), TChange({ct_Add, it_XQRoom, first}));
    EXPECT_EQ(f.UnDo.Added.size(), 3);
    EXPECT_EQ(f.UnDo.LockDepth, 0);
    // The pasted objects make up the new selection.
    EXPECT_EQ(f.Selection.Count(), 3);
    EXPECT_TRUE(f.Plan->IsObjectSelected(pastedB));
}

// The room reaches right - 2, so a step of 5 would carry it to right + 3, past the edge. It goes 5
// left instead, to right - 105, while the vertical step stays +5. The person ignores the edge and
// moves from right - 50 to right - 45.
TEST(TGraphicCopy, NearTheRightEdgeShapesStepLeftButPersonsStillStepRightAndDown)
{
    TCopyFixture f;
    // This is one past the last pixel column; QRect::right() would be one less.
    const int right = GetMaxBitmapRect().x() + GetMaxBitmapRect().width();
    f.BufferRoom(QStringLiteral("A"), RectOutline(right - 100, 0, 98, 100));
    TXqPerson person(0);
    person.SetStartPos(QPoint(right - 50, 50));
    f.Buffer.AddObject(&person);
    f.Buffer.SetBoundsRect(QRect(right - 100, 0, 98, 100));

    f.Plan->PasteFromBuffer(&f.Buffer, TTDItemTypes());
    ASSERT_EQ(f.Plan->Rooms.Count(), 1);
    EXPECT_EQ(f.Plan->Rooms.GetItem(0)->Bounds, RectOutline(right - 105, 5, 98, 100));
    ASSERT_EQ(f.Plan->PersonList().Count(), 1);
    EXPECT_EQ(f.Plan->PersonList().GetItem(0)->StartPos(), QPoint(right - 45, 55));
    EXPECT_TRUE(f.Plan->IsObjectSelected(f.Plan->PersonList().GetItem(0)));
}

// A border is pasted without the step of 5, so its outline stays at (10, 10). The old border is
// marked as deleted and drops out of Count(), but the object stays in memory, which is why old can
// still be read afterwards. Its deletion is the first change reported.
TEST(TGraphicCopy, PastedBorderReplacesTheOldOneInPlace)
{
    TCopyFixture f;
    auto *old = f.AddTo<TBuildingBorder>(f.Plan->BuildingBorder(), RectOutline(0, 0, 500, 500));
    TBuildingBorder border(0);
    border.Bounds = RectOutline(10, 10, 600, 600);
    f.Buffer.AddObject(&border);
    f.Buffer.SetBoundsRect(QRect(10, 10, 600, 600));

    f.Plan->PasteFromBuffer(&f.Buffer, TTDItemTypes());
    EXPECT_TRUE(old->IsDeleted());
    ASSERT_EQ(f.Plan->BuildingBorder().Count(), 1);
    EXPECT_EQ(f.Plan->BuildingBorder().First()->Bounds, RectOutline(10, 10, 600, 600));
    EXPECT_EQ(f.Changes.value(0), TChange({ct_Delete, it_ISMBorder, old}));
}

// Doors and windows share the class TGraphicDoor, so the filter has to go by ProemType to tell
// them apart. A paste leaves the buffer filled: the second call takes the room and the safe area
// from it, and the plain door is left out both times.
TEST(TGraphicCopy, KindFilterPastesOnlyTheKindsAsked)
{
    TCopyFixture f;
    f.BufferRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
    TGraphicDoor door(ptDoor);
    door.Bounds = RectOutline(90, 40, 20, 20);
    TGraphicDoor window(ptWindow);
    window.Bounds = RectOutline(40, 90, 20, 20);
    TSafeArea safe(0);
    safe.Bounds = RectOutline(200, 200, 50, 50);
    f.Buffer.AddObject(&door);
    f.Buffer.AddObject(&window);
    f.Buffer.AddObject(&safe);

    f.Plan->PasteFromBuffer(&f.Buffer, TTDItemTypes({it_XQWindow}));
    EXPECT_EQ(f.Plan->Rooms.Count(), 0);
    EXPECT_EQ(f.Plan->SafeAreaList().Count(), 0);
    ASSERT_EQ(f.Plan->Doors.Count(), 1);
    EXPECT_EQ(f.Plan->Doors.GetItem(0)->ProemType, ptWindow);
    EXPECT_EQ(f.Plan->Doors.GetItem(0)->Bounds, RectOutline(45, 95, 20, 20));

    f.Plan->PasteFromBuffer(&f.Buffer, TTDItemTypes({it_XQRoom, it_ISMSafe}));
    EXPECT_EQ(f.Plan->Rooms.Count(), 1);
    EXPECT_EQ(f.Plan->SafeAreaList().Count(), 1);
    EXPECT_EQ(f.Plan->Doors.Count(), 1);
}

TEST(TGraphicCopy, CopiesStepRightAndDownOnWhateverFloorTheyArePastedOn)
{
    // The copies lie on floor 0; pasted there or on floor 1, shapes step (5, 5), or to the left
    // near the picture's right edge, and persons always (5, 5).
    const int right = GetMaxBitmapRect().x() + GetMaxBitmapRect().width();
    // In the last case the shapes span 110, from right - 113 to right - 3. Five more would end at
    // right + 2, past the edge, so they step left.
    const struct {
        int Active;
        int Left;
        QPoint ShapeShift;
    } cases[] = {{0, 40, QPoint(5, 5)}, {1, 40, QPoint(5, 5)}, {1, right - 113, QPoint(-5, 5)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "active floor " << c.Active << ", left " << c.Left);
        TCopyFixture f;
        f.Plan->SetFloorCount(2);
        f.Plan->SetActiveFloor(c.Active);
        f.BufferRoom(QStringLiteral("A"), RectOutline(c.Left, 60, 90, 100));
        TGraphicDoor door(ptDoor);
        door.Bounds = RectOutline(c.Left + 90, 80, 20, 20);
        f.Buffer.AddObject(&door);
        TXqPerson person(0);
        person.SetStartPos(QPoint(c.Left + 30, 90));
        f.Buffer.AddObject(&person);
        // Covers the room, 90 wide, and the door of 20 that starts at its right side. The step is
        // decided for both together: in the last case the room alone would still have space on the
        // right, yet it moves left with the door.
        f.Buffer.SetBoundsRect(QRect(c.Left, 60, 110, 100));

        f.Plan->PasteFromBuffer(&f.Buffer, TTDItemTypes());
        ASSERT_EQ(f.Plan->Rooms.Count(), 1);
        EXPECT_EQ(f.Plan->Rooms.GetItem(0)->Bounds,
                  RectOutline(c.Left + c.ShapeShift.x(), 60 + c.ShapeShift.y(), 90, 100));
        EXPECT_EQ(f.Plan->Rooms.GetItem(0)->Floor(), c.Active);
        ASSERT_EQ(f.Plan->Doors.Count(), 1);
        EXPECT_EQ(f.Plan->Doors.GetItem(0)->Bounds.boundingRect(),
                  RectOutline(c.Left + 90 + c.ShapeShift.x(), 80 + c.ShapeShift.y(), 20, 20).boundingRect());
        ASSERT_EQ(f.Plan->PersonList().Count(), 1);
        // The person lands at Left + 35 in the last case too, where the room goes to Left - 5, so
        // the two do not keep their distance there.
        EXPECT_EQ(f.Plan->PersonList().GetItem(0)->StartPos(), QPoint(c.Left + 35, 95));
    }
}
