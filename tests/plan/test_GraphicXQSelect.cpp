/*
 * Checks how a plan picks, frames, moves, deletes, edits and unites drawn objects through an
 * attached selection. Each test builds its own fixture, which holds the plan, the selection and
 * the measurer that sizes room labels. Clicks and SelectObject put frames into the selection, the
 * plan's commands read them back from there, and recorded changes and undo calls show the side
 * effects. The plan keeps pointers to the selection and the measurer, so the order of teardown
 * matters.
 */
#include "plan/u_GraphicXQ.h"

#include "GraphicXQTestUtils.h"

#include <gtest/gtest.h>

namespace {

// Rooms among the selected objects.
int SelectedRoomCount(const TGraphicXQ &APlan)
{
    int count = 0;
    // A plan without a selection counts as 0. A selected label is a TRoomMarkRef and not a
    // TGraphicRoom, so the cast gives null and the label adds nothing.
    if (const TCustomSelection *selection = APlan.Selection())
        for (int i = 0; i < selection->Count(); ++i)
            count += dynamic_cast<TGraphicRoom *>(selection->GetSelectedObject(i)) != nullptr ? 1 : 0;
    return count;
}

// A plan with a selection and a fixed text measurer (room labels 6 px per character, 16 px high).
struct TSelectFixture : TPlanFixture {
    // Fixed character sizes make label positions computable: "R1" is 2 * 6 = 12 px wide, so
    // centred at x = 150 it runs from 144 to 156.
    TFixedTextMeasurer Measurer;
    TCustomSelection Selection;

    TSelectFixture()
    {
        SetTextMeasurer(&Measurer);
        Plan->SetSelection(&Selection);
    }
    // Members of a derived struct are destroyed before those of its base. Without the explicit
    // reset, Measurer and Selection would be gone while the base's Plan still pointed at them.
    ~TSelectFixture()
    {
        // The plan lets go of its frames while the selection still exists.
        Plan.reset();
        SetTextMeasurer(nullptr);
    }

    // The outline is set before the list takes ownership, and SetupParent is called once the
    // object is in the list. The returned pointer is borrowed from that list.
    template <typename T, typename TList> T *AddTo(TList &AList, const QPolygon &AOutline, int AFloor = 0)
    {
        auto newItem = std::make_unique<T>(AFloor);
        newItem->Bounds = AOutline;
        T *item = AList.Add(std::move(newItem));
        Plan->SetupParent(item);
        return item;
    }

    TXqPerson *AddPerson(const QPoint &APos, int AFloor = 0)
    {
        auto newPerson = std::make_unique<TXqPerson>(AFloor);
        newPerson->SetStartPos(APos);
        auto *person = Plan->PersonList().Add(std::move(newPerson));
        Plan->SetupParent(person);
        return person;
    }

    // Copies the framed objects in selection order. Tests compare whole lists, so they also notice
    // a wrong order or an extra frame.
    QList<TClonableObject *> Selected() const
    {
        QList<TClonableObject *> result;
        for (int i = 0; i < Selection.Count(); ++i)
            result << Selection.GetSelectedObject(i);
        return result;
    }
};

// One floor with a room of 300 x 300 (label "R1" at (144, 142) .. (156, 158)), a door across
// its right wall, a calculation point, a person, an inspector line, an obstacle, a border
// around everything, and a room and a door on the second floor in the same place.
struct TSearchPlan : TSelectFixture {
    TGraphicRoom *Room;
    TGraphicDoor *Door;
    TCalcPoint *Point;
    TXqPerson *Person;
    TXqInspector *Inspector;
    TImpassableObstacle *Obstacle;
    TBuildingBorder *Border;

    // The floor count is raised first, so that floor 1 exists for the last two objects. The border
    // reaches 100 px beyond the room on the right and at the bottom, which leaves a strip where
    // the border can be hit without the room.
    TSearchPlan()
    {
        Plan->SetFloorCount(2);
        Plan->SetActiveFloor(0);
        Room = AddRoom(QStringLiteral("R1"), RectOutline(0, 0, 300, 300));
        Door = AddDoor(RectOutline(280, 100, 40, 40));
        Point = AddPoint(Room, QStringLiteral("1"), QPoint(20, 20));
        Person = AddPerson(QPoint(100, 220));
        Inspector = AddTo<TXqInspector>(Plan->InspectorList(), QPolygon({QPoint(50, 260), QPoint(250, 260)}));
        Obstacle = AddTo<TImpassableObstacle>(Plan->ImpassList(), RectOutline(200, 20, 40, 40));
        Border = AddTo<TBuildingBorder>(Plan->BuildingBorder(), RectOutline(0, 0, 400, 400));
        AddRoom(QStringLiteral("Up"), RectOutline(0, 0, 300, 300), 1);
        AddDoor(RectOutline(100, 100, 40, 40), 1);
    }
};

} // namespace

// Each case clicks the same place twice: first as a pure query, then with selection. After the
// position, SelectObjectUnderMouse takes Ctrl, whether the individual-flow objects take part, and
// whether the hit is also selected.
TEST(TGraphicXQSelect, ObjectUnderMouseFollowsTheSearchOrder)
{
    const struct {
        const char *name;
        QPoint pos;
        // Decides whether persons, inspector lines, obstacles and the border can answer: the click
        // at (100, 220) gives the person with it and the room without it.
        bool withIsm;
        int expected; // 0 none, 1 room, 2 door, 3 point, 4 person, 5 inspector, 6 obstacle, 7 border
    } cases[] = {
        {"calculation point before its room", QPoint(25, 25), false, 3},
        {"door before the room it crosses", QPoint(290, 110), false, 2},
        {"plain room", QPoint(60, 120), false, 1},
        {"person only with the individual-flow objects", QPoint(100, 220), true, 4},
        {"without them the room under the person", QPoint(100, 220), false, 1},
        {"inspector line before the room", QPoint(150, 260), true, 5},
        {"obstacle before the room", QPoint(210, 30), true, 6},
        {"obstacle ignored without them", QPoint(210, 30), false, 1},
        {"border outside the room", QPoint(400, 200), true, 7},
        {"nothing outside the room without them", QPoint(400, 200), false, 0},
        {"floor 1 objects are not on the active floor", QPoint(120, 120), false, 1},
    };
    for (const auto &c : cases) {
        // A new plan for each case, because a frame left by one case could answer the click of the
        // next.
        TSearchPlan f;
        TClonableObject *expected[] = {nullptr,  f.Room,      f.Door,     f.Point,
                                       f.Person, f.Inspector, f.Obstacle, f.Border};
        EXPECT_EQ(f.Plan->SelectObjectUnderMouse(c.pos, false, c.withIsm, false), expected[c.expected])
            << c.name;
        // Looking only leaves the selection alone.
        EXPECT_TRUE(f.Selection.IsEmpty()) << c.name;
        TClonableObject *selected = f.Plan->SelectObjectUnderMouse(c.pos, false, c.withIsm, true);
        EXPECT_EQ(selected, expected[c.expected]) << c.name;
        if (selected != nullptr) {
            EXPECT_TRUE(f.Selection.IsSelectedObject(selected)) << c.name;
        }
    }
}

// The click frames a reference object for the label but returns the room, so a caller can't assume
// that the returned object is the one in the selection. The door selected beforehand must be
// dropped, which the count of 1 shows.
TEST(TGraphicXQSelect, RoomLabelClickSelectsTheLabelAloneAndAnswersTheRoom)
{
    TSearchPlan f;
    f.Plan->SelectObject(f.Door, false, false, false);
    EXPECT_EQ(f.Plan->SelectObjectUnderMouse(QPoint(150, 150), false, false, true), f.Room);
    ASSERT_EQ(f.Selection.Count(), 1);
    auto *ref = dynamic_cast<TRoomMarkRef *>(f.Selection.GetSelectedObject(0));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->Room(), f.Room);
    EXPECT_EQ(f.Selection.FocusedObject(), ref);
    EXPECT_FALSE(f.Plan->IsObjectSelected(f.Room));
    // The commands see the room behind its label.
    QList<TClonableObject *> objects;
    // GetSelectedObjects translates the label into its room, whereas SelectedRoomCount looks at
    // the raw frames and finds no room.
    f.Plan->GetSelectedObjects(objects);
    EXPECT_EQ(objects, QList<TClonableObject *>({f.Room}));
    EXPECT_EQ(SelectedRoomCount(*f.Plan), 0);

    // With Ctrl the label is not looked for: the room itself joins the selection.
    EXPECT_EQ(f.Plan->SelectObjectUnderMouse(QPoint(150, 150), true, false, true), f.Room);
    EXPECT_TRUE(f.Plan->IsObjectSelected(f.Room));
}

// Pressing inside one of several frames keeps them all. At (290, 110) two frames overlap, as the
// room ends at x = 300 and the door starts at 280, and the door answers.
TEST(TGraphicXQSelect, FrameUnderMouseKeepsTheSelectionSoADragCanStart)
{
    TSearchPlan f;
    f.Plan->SelectObject(f.Room, false, false, false);
    f.Plan->SelectObject(f.Door, true, false, false);
    // Inside the door frame: the door answers and both stay selected.
    EXPECT_EQ(f.Plan->SelectObjectUnderMouse(QPoint(290, 110), false, false, true), f.Door);
    EXPECT_EQ(f.Selection.Count(), 2);
    EXPECT_EQ(f.Selection.FocusedObject(), f.Door);
    // A calculation point that is not selected wins over the frame of its room.
    EXPECT_EQ(f.Plan->SelectObjectUnderMouse(QPoint(25, 25), false, false, true), f.Point);
    EXPECT_EQ(f.Selected(), QList<TClonableObject *>({f.Point}));
}

// After the object, SelectObject takes Ctrl, the tree event and the individual-flow flag. Without
// Ctrl it replaces the selection; with Ctrl it flips the frame of that one object. The last flag
// lets a room bring along the persons standing in it.
TEST(TGraphicXQSelect, SelectObjectTogglesWithCtrlAndSelectsUnionsThroughTheirRooms)
{
    TSelectFixture f;
    TGraphicRoom *a = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
    TGraphicRoom *b = f.AddRoom(QStringLiteral("B"), RectOutline(100, 0, 100, 100));
    TXqPerson *inA = f.AddPerson(QPoint(50, 50));
    TXqPerson *outside = f.AddPerson(QPoint(500, 500));

    f.Plan->SelectObject(a, false, false, true);
    EXPECT_EQ(f.Selected(), QList<TClonableObject *>({a, inA}));
    EXPECT_FALSE(f.Plan->IsObjectSelected(outside));
    // Ctrl takes the frame off A alone; the person that came in with it stays selected.
    f.Plan->SelectObject(a, true, false, true);
    EXPECT_EQ(f.Selected(), QList<TClonableObject *>({inA}));
    f.Plan->SelectObject(b, false, false, false);
    EXPECT_EQ(f.Selected(), QList<TClonableObject *>({b}));

    ASSERT_TRUE(f.Plan->UnionRooms({a, b}));
    TRoomUnion *roomUnion = a->UnionRoom();
    f.Plan->SelectObject(roomUnion, false, false, false);
    EXPECT_EQ(f.Selected(), QList<TClonableObject *>({a, b}));
    EXPECT_FALSE(f.Plan->IsObjectSelected(roomUnion));
    // Persons get a frame only together with the individual-flow objects.
    f.Plan->SelectObject(outside, false, false, false);
    // A and B were framed before the call, so the old frames are cleared even when nothing takes
    // their place.
    EXPECT_TRUE(f.Selection.IsEmpty());
}

// What counts is the number of frames before the new one joins: none for the point, one for the
// door, two for the room, so the third call stays silent.
TEST(TGraphicXQSelect, TreeEventOnlyWhileAtMostOneFrameIsSelected)
{
    TSearchPlan f;
    QList<QPair<int, int>> events;
    f.Plan->OnObjectSelect = [&events](TTDItemType AType, int AIndex) {
        events << qMakePair(int(AType), AIndex);
    };
    f.Plan->SelectObject(f.Point, false, true, false);
    f.Plan->SelectObject(f.Door, true, true, false);
    f.Plan->SelectObject(f.Room, true, true, false);
    EXPECT_EQ(events, (QList<QPair<int, int>>{{it_XQCalcPoint, 0}, {it_XQDoor, 0}}));
}

// The band lives in the selection: BeginSelect opens it, Processing moves its far corner, and
// SelectObjectsInFrame reads it while it is open. Here it runs from (-10, -10) to (320, 320).
TEST(TGraphicXQSelect, RubberBandSelectsWhatLiesInsideOnTheActiveFloor)
{
    TSearchPlan f;
    TGraphicRoom *far = f.AddRoom(QStringLiteral("Far"), RectOutline(1000, 1000, 50, 50));
    f.Selection.BeginSelect(QPoint(-10, -10));
    bool changed = false;
    f.Selection.Processing(QPoint(320, 320), changed);

    EXPECT_TRUE(f.Plan->SelectObjectsInFrame(false));
    EXPECT_TRUE(f.Plan->IsObjectSelected(f.Room));
    // The door's right side is at 280 + 40 = 320, level with the edge of the band, and still
    // counts as inside.
    EXPECT_TRUE(f.Plan->IsObjectSelected(f.Door));
    EXPECT_FALSE(f.Plan->IsObjectSelected(far));
    // The obstacle and the inspector line lie within the band too; the false flag is what leaves
    // them out.
    EXPECT_FALSE(f.Plan->IsObjectSelected(f.Obstacle));
    EXPECT_FALSE(f.Plan->IsObjectSelected(f.Inspector));
    // Room "Up" has the same outline on floor 1, so a count of 2 would mean that the floor was
    // ignored.
    EXPECT_EQ(SelectedRoomCount(*f.Plan), 1);

    EXPECT_TRUE(f.Plan->SelectObjectsInFrame(true));
    EXPECT_TRUE(f.Plan->IsObjectSelected(f.Obstacle));
    EXPECT_TRUE(f.Plan->IsObjectSelected(f.Inspector));
    EXPECT_TRUE(f.Plan->IsObjectSelected(f.Person));
    // The person standing in the room is selected once, not toggled off again.
    EXPECT_EQ(f.Selected().count(f.Person), 1);
    f.Selection.EndSelect();

    // A band of zero width selects nothing.
    f.Selection.BeginSelect(QPoint(50, 50));
    // From x = 50 to x = 50 the band is 150 high and has no width.
    f.Selection.Processing(QPoint(50, 200), changed);
    EXPECT_FALSE(f.Plan->SelectObjectsInFrame(true));
}

// The drag from (60, 120) to (70, 125) is a shift of (10, 5). The room's corner goes from (0, 0)
// to (10, 5), and its point is carried along from (20, 20) to (30, 25).
TEST(TGraphicXQSelect, DraggingARoomMovesItsOutlineAndItsPoints)
{
    TSearchPlan f;
    ASSERT_EQ(f.Plan->SelectObjectUnderMouse(QPoint(60, 120), false, false, true), f.Room);
    // The first click creates the frame; this one lands inside an existing frame, which is where a
    // drag starts.
    ASSERT_EQ(f.Plan->SelectObjectUnderMouse(QPoint(60, 120), false, false, true), f.Room);
    ASSERT_EQ(f.Selection.FocusedObject(), f.Room);
    bool changed = false;
    EXPECT_TRUE(f.Selection.Processing(QPoint(70, 125), changed));
    EXPECT_TRUE(changed);
    f.Selection.EndFocus();
    EXPECT_EQ(f.Room->Bounds, RectOutline(10, 5, 300, 300));
    EXPECT_EQ(f.Point->Pos(), QPoint(30, 25));
    EXPECT_TRUE(f.Plan->NeedSave());

    // Drops what the drag recorded, so that the room change found below comes from
    // SelectedObjectsChange.
    f.Changes.clear();
    // The door lies no longer across the wall in its normal orientation: it is repaired, and
    // the room and the door changes are announced.
    EXPECT_TRUE(f.Plan->SelectedObjectsChange());
    EXPECT_TRUE(f.Changes.contains(TChange({ct_Change, it_XQRoom, f.Room})));
}

TEST(TGraphicXQSelect, FrameChangesAreRefusedWhereTheObjectCannotFollow)
{
    TSearchPlan f;
    // Asks the plan about a proposed frame without dragging: the item holds the new outline while
    // the object keeps its present one. The answer comes back through valid, which starts as true
    // and is cleared by a refusal.
    const auto canChange = [&f](const QPolygon &AFrame, TClonableObject *AObject,
                                TSelectionChangeState AState) {
        TSelectionItem item(AFrame, AObject, false, false, false, false);
        bool valid = true;
        f.Plan->SelectionCanChange(&item, AObject, AState, valid);
        return valid;
    };
    EXPECT_TRUE(canChange(RectOutline(0, 0, 200, 200), f.Room, scResize));
    EXPECT_FALSE(canChange(RectOutline(0, 0, 3, 3), f.Room, scResize)) << "area below 10";
    EXPECT_FALSE(
        canChange(QPolygon({QPoint(0, 0), QPoint(50, 50), QPoint(50, 0), QPoint(0, 50)}), f.Room, scResize))
        << "crossed outline";
    // The new outline begins at (40, 40), while the calculation point stays at (20, 20).
    EXPECT_FALSE(canChange(RectOutline(40, 40, 200, 200), f.Room, scResize)) << "point left outside";
    EXPECT_FALSE(canChange(RectOutline(3990, 0, 20, 20), f.Obstacle, scMove)) << "beyond the largest picture";

    // A calculation point moves inside its room, but not while its room carries it.
    EXPECT_TRUE(canChange(RectOutline(50, 50, 14, 14), f.Point, scMove));
    // The frame begins inside the room at x = 295, but its centre, 295 + 7 = 302, is past the wall
    // at 300.
    EXPECT_FALSE(canChange(RectOutline(295, 50, 14, 14), f.Point, scMove));
    // With the room framed, the point moves along with it, so the same frame that was accepted
    // above is now refused.
    f.Plan->SelectObject(f.Room, false, false, false);
    EXPECT_FALSE(canChange(RectOutline(50, 50, 14, 14), f.Point, scMove));

    // A person shown at a result time stays where the calculation put it.
    EXPECT_TRUE(canChange(RectOutline(90, 90, 30, 30), f.Person, scMove));
    f.Person->SetCurrentPosIndex(1);
    EXPECT_FALSE(canChange(RectOutline(90, 90, 30, 30), f.Person, scMove));

    // A label keeps its centre over its room.
    TRoomMarkRef *ref = f.Plan->MarkRef(f.Room);
    // The two centres are (286, 288) and (306, 308). The room ends at 300 both ways, so the first
    // passes and the second does not.
    EXPECT_TRUE(canChange(RectOutline(280, 280, 12, 16), ref, scMove));
    EXPECT_FALSE(canChange(RectOutline(300, 300, 12, 16), ref, scMove));
}

// Deletion is soft: the objects are marked and stay in memory, so the pointers can still be asked
// afterwards. The changes come in selection order, room before door.
TEST(TGraphicXQSelect, DelSelectDeletesTheSelectedObjectsUnderOneUndoGroup)
{
    TSearchPlan f;
    f.Plan->SelectObject(f.Room, false, false, false);
    f.Plan->SelectObject(f.Door, true, false, false);
    f.Changes.clear();
    EXPECT_TRUE(f.Plan->DelSelect());
    EXPECT_TRUE(f.Room->IsDeleted());
    EXPECT_TRUE(f.Door->IsDeleted());
    EXPECT_TRUE(f.Point->IsDeleted()) << "points go with their room";
    EXPECT_TRUE(f.Selection.IsEmpty());
    // QList::value gives a default entry when the list is too short, so a missing change fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(f.Changes.value(0), TChange({ct_Delete, it_XQRoom, f.Room}));
    EXPECT_EQ(f.Changes.value(1), TChange({ct_Delete, it_XQDoor, f.Door}));
    EXPECT_EQ(f.UnDo.LockDepth, 0);
    EXPECT_EQ(f.UnDo.Log.first(), QStringLiteral("Lock"));
    EXPECT_FALSE(f.Plan->DelSelect()) << "nothing selected";
}

// A label has no object to delete. DelSelect clears its stored position and answers false,
// although it announces a change of the room.
TEST(TGraphicXQSelect, DeletingALabelClearsItsPlaceAndKeepsTheRoom)
{
    TSearchPlan f;
    // There must be a stored position to clear. (144, 142) is where the centred label would be
    // anyway, so the click at (150, 150) hits it.
    f.Room->Mark()->SetPoint(QPoint(144, 142));
    ASSERT_EQ(f.Plan->SelectObjectUnderMouse(QPoint(150, 150), false, false, true), f.Room);
    f.Changes.clear();
    EXPECT_FALSE(f.Plan->DelSelect());
    EXPECT_FALSE(f.Room->Mark()->IsFill());
    EXPECT_TRUE(f.Room->IsAlive());
    EXPECT_EQ(f.Changes, QList<TChange>({{ct_Change, it_XQRoom, f.Room}}));
}

// A union needs two rooms among the selected objects; a door framed with them is passed over. The
// selection grows by Ctrl from A to the door to B, and the union succeeds at the third step.
TEST(TGraphicXQSelect, UnionsAndCalculationStateThroughTheSelection)
{
    TSelectFixture f;
    TGraphicRoom *a = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
    TGraphicRoom *b = f.AddRoom(QStringLiteral("B"), RectOutline(100, 0, 100, 100));
    TGraphicDoor *door = f.AddDoor(RectOutline(90, 40, 20, 20));

    f.Plan->SelectObject(a, false, false, false);
    EXPECT_FALSE(f.Plan->UnionSelectedRooms()) << "one room";
    f.Plan->SelectObject(door, true, false, false);
    EXPECT_FALSE(f.Plan->UnionSelectedRooms()) << "a door is no room";
    f.Plan->SelectObject(b, true, false, false);
    EXPECT_EQ(SelectedRoomCount(*f.Plan), 2);
    ASSERT_TRUE(f.Plan->UnionSelectedRooms());
    EXPECT_EQ(a->UnionRoom(), b->UnionRoom());
    ASSERT_NE(a->UnionRoom(), nullptr);

    // Resets the flag, so that the check below is about InCalcDisableSelected and not about the
    // union made before it.
    f.Plan->SetNeedSave(false);
    f.Plan->InCalcDisableSelected();
    EXPECT_FALSE(a->InCalc());
    EXPECT_FALSE(b->InCalc());
    EXPECT_FALSE(door->InCalc());
    EXPECT_TRUE(f.Plan->NeedSave());
    f.Plan->InCalcEnableSelected();
    EXPECT_TRUE(door->InCalc());
    EXPECT_EQ(f.UnDo.LockDepth, 0);

    f.Plan->SelectObject(b, false, false, false);
    EXPECT_TRUE(f.Plan->UnUnionSelectedRooms());
    EXPECT_FALSE(b->InUnion());
    EXPECT_FALSE(f.Plan->UnUnionSelectedRooms()) << "already out";
}

TEST(TGraphicXQSelect, SelectionQueriesAndWhatEmptiesIt)
{
    TSearchPlan f;
    EXPECT_FALSE(f.Plan->HaveSelected());
    EXPECT_FALSE(f.Plan->IsObjectSelected(nullptr));
    f.Plan->SelectObject(f.Point, false, false, false);
    EXPECT_TRUE(f.Plan->HaveSelected());
    f.Plan->SelectObject(f.Room, true, false, false);

    f.Plan->SetActiveFloor(1);
    EXPECT_FALSE(f.Plan->HaveSelected()) << "floor change";
    f.Plan->SetActiveFloor(0);
    // With -1 the active floor is taken: both floors have a room in the same place, yet one room
    // is counted. The second argument brings in the persons and the border.
    f.Plan->SelectAllInFloor(-1, true);
    EXPECT_TRUE(f.Plan->IsObjectSelected(f.Border));
    EXPECT_TRUE(f.Plan->IsObjectSelected(f.Person));
    EXPECT_TRUE(f.Plan->IsObjectSelected(f.Door));
    EXPECT_EQ(SelectedRoomCount(*f.Plan), 1);
    f.Plan->Clear();
    EXPECT_FALSE(f.Plan->HaveSelected()) << "clear";
}

TEST(TGraphicXQSelect, CopyFromAnotherVariantDropsFramesOfReplacedObjects)
{
    TSearchPlan f;
    // The second plan uses the fixture's floors and mapping through pointers, so it must be
    // destroyed before them; being declared after f ensures that. It has no objects of its own.
    TGraphicXQ other(&f.Floors, &f.Mapping);
    f.Plan->SelectObject(f.Room, false, false, true);
    ASSERT_TRUE(f.Plan->HaveSelected());
    // The rooms are replaced by copies: a frame of a freed room would be left dangling.
    f.Plan->AssignXq(&other);
    EXPECT_FALSE(f.Plan->HaveSelected());
}

// A mixed selection is reduced to the kind of the focused object before the edit callback is
// called: of A, the door and B, the list holds A and B.
TEST(TGraphicXQSelect, EditSelectedObjectsTakesTheKindOfTheFocusedObject)
{
    TSelectFixture f;
    TGraphicRoom *a = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
    TGraphicRoom *b = f.AddRoom(QStringLiteral("B"), RectOutline(200, 0, 100, 100));
    TGraphicDoor *door = f.AddDoor(RectOutline(90, 40, 20, 20));
    TClonableObject *edited = nullptr;
    // The callback can't report -1, so the value would give away a callback that was not called.
    int listSize = -1;
    f.Plan->OnObjectEdit = [&](TTDItemType, TClonableObject *AObject, TSyncableObjectList *AList,
                               bool &AChanged) {
        edited = AObject;
        listSize = AList == nullptr ? 0 : int(AList->size());
        AChanged = true;
    };
    EXPECT_FALSE(f.Plan->EditSelectedObjects());
    f.Plan->SelectObject(a, false, false, false);
    f.Plan->SelectObject(door, true, false, false);
    f.Plan->SelectObject(b, true, false, false);
    // The last frame counts as focused when none was grabbed: both rooms, not the door.
    EXPECT_TRUE(f.Plan->EditSelectedObjects());
    EXPECT_EQ(edited, b);
    EXPECT_EQ(listSize, 2);
    EXPECT_EQ(f.UnDo.LockDepth, 0);
}

TEST(TGraphicXQSelect, ResultTimeMovesPersonFramesAndDropsPersonsThatLeftTheFloor)
{
    TSelectFixture f;
    f.Plan->SetFloorCount(2);
    f.Plan->SetActiveFloor(0);
    TXqPerson *stays = f.AddPerson(QPoint(100, 100));
    TXqPerson *leaves = f.AddPerson(QPoint(300, 100));
    // At time index 1 this person stands at (150, 100), 50 px to the right of its start, and is
    // still on floor 0.
    stays->InitHistory(false);
    stays->History().AddPoint(QPoint(150, 100), 1, false);
    stays->History().AddHistory(0, 0, 0, 0, 0, false, false, nullptr);
    // This person keeps its coordinates and goes to floor 1, so its frame is dropped because of
    // the floor and not because of a move.
    leaves->InitHistory(false);
    leaves->History().AddPoint(QPoint(300, 100), 1, true);
    leaves->History().AddHistory(1, 0, 0, 0, 0, false, false, nullptr);
    f.Plan->SelectObject(stays, true, false, true);
    f.Plan->SelectObject(leaves, true, false, true);
    ASSERT_EQ(f.Selection.Count(), 2);

    f.Plan->SetIsmCurrentPosIndex(1);
    EXPECT_EQ(f.Selected(), QList<TClonableObject *>({stays}));
    // The frame is compared with the plan's own geometry first, then with fixed points, so an
    // error shared by both would still show.
    EXPECT_EQ(f.Selection.ItemOf(stays)->BoundsRect(), f.Plan->PersonBounds(stays, 0));
    // The frame stands where the person is at that time, not at its start.
    EXPECT_TRUE(f.Selection.ItemOf(stays)->BoundsRect().contains(QPoint(150, 100)));
    EXPECT_FALSE(f.Selection.ItemOf(stays)->BoundsRect().contains(QPoint(100, 100)));
}
