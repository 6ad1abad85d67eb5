// Snapshot undo and redo. Invariants checked throughout: undo restores exactly the state
// before a step (values, deleted flags, physical places) and redo the state after it; a
// grouped edit is one step however many objects it touches; the position never leaves
// 0..Count; the model and floor of a step are the ones active when it began.
#include "project/u_UndoRedo.h"

#include "base/u_ScopeGuards.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

int LiveItems = 0;

// A plan object standing in for a room: one synchronised value and scenario data.
class TUndoItemObj : public TSyncableObject {
public:
    TUndoItemObj() { ++LiveItems; }
    ~TUndoItemObj() override { --LiveItems; }
    int Value = 0;
    QString Note;

    std::unique_ptr<TClonableObject> CreateEmptyObject() const override
    {
        return std::make_unique<TUndoItemObj>();
    }
    void AssignAll(const TClonableObject *ASource) override
    {
        TSyncableObject::AssignAll(ASource);
        if (const auto *src = dynamic_cast<const TUndoItemObj *>(ASource)) {
            Value = src->Value;
            Note = src->Note;
        }
    }
};

class TUndoRedoTest : public ::testing::Test {
protected:
    TUndoRedoTest() : Undo(100), List(true)
    {
        Undo.OnGetModelFloor = [this](int &AModel, int &AFloor) {
            AModel = Model;
            AFloor = Floor;
        };
        Undo.OnAssignObject = [this](int AModel, TClonableObject *AObject) {
            Assigned.append(AObject);
            AssignedModels.append(AModel);
        };
    }

    TUndoItemObj *AddObject(int AValue = 0)
    {
        auto item = std::make_unique<TUndoItemObj>();
        item->Value = AValue;
        item->OnGetUnDoObject = [this](IUnDo *&AUnDo) { AUnDo = &Undo; };
        return List.Add(std::move(item));
    }
    // One recorded edit, the way the plan records them.
    void Edit(TUndoItemObj *AObject, int AValue)
    {
        AObject->UndoStartChange(AObject);
        AObject->Value = AValue;
        AObject->UndoEndChange(false);
    }

    int Model = 1;
    int Floor = 0;
    TUndoList Undo;
    TClonableObjectList<TUndoItemObj> List;
    TClonableObjectList<> Assigned;
    QList<int> AssignedModels;
};

TEST_F(TUndoRedoTest, UndoAndRedoRestoreTheSnapshotsAndReportTheModel)
{
    TUndoItemObj *room = AddObject(1);
    Model = 2;
    Floor = 3;
    Edit(room, 5);
    Model = 0;
    Floor = 0;
    room->Note = QStringLiteral("после"); // not recorded: undo takes the whole snapshot back

    ASSERT_TRUE(Undo.CanUndo());
    EXPECT_FALSE(Undo.CanRedo());
    EXPECT_EQ(Undo.GetLastActiveModelIndexForUndo(), 2);
    EXPECT_EQ(Undo.GetLastActiveModelFloorIndexForUndo(), 3);
    TClonableObjectList<> objects;
    EXPECT_TRUE(Undo.GetObjectsForUndo(objects));
    EXPECT_EQ(objects, TClonableObjectList<>{room});

    EXPECT_TRUE(Undo.DoUndo());
    EXPECT_EQ(room->Value, 1);
    EXPECT_EQ(room->Note, QString());
    EXPECT_EQ(Assigned, TClonableObjectList<>{room});
    EXPECT_EQ(AssignedModels, QList<int>{2});
    EXPECT_FALSE(Undo.CanUndo());
    EXPECT_FALSE(Undo.DoUndo());
    EXPECT_EQ(Undo.GetLastActiveModelFloorIndexForRedo(), 3);

    EXPECT_TRUE(Undo.DoRedo());
    EXPECT_EQ(room->Value, 5);
    EXPECT_EQ(Undo.CurPos(), 1);
    EXPECT_FALSE(Undo.DoRedo());
}

TEST_F(TUndoRedoTest, KeepsTheLastHundredStepsAndFreesTheOldest)
{
    TUndoItemObj *room = AddObject(0);
    const int before = LiveItems;
    for (int i = 1; i <= 101; ++i)
        Edit(room, i);
    EXPECT_EQ(Undo.Count(), 100);
    EXPECT_EQ(Undo.CurPos(), 100);
    // Two snapshots per kept step: the 101st step's copies replaced the oldest one's.
    EXPECT_EQ(LiveItems - before, 200);
    EXPECT_EQ(static_cast<const TUndoItemObj *>(Undo.Item(0)->ObjectForUndo())->Value, 1);

    while (Undo.DoUndo()) {
    }
    EXPECT_EQ(room->Value, 1);
    EXPECT_EQ(Undo.CurPos(), 0);
}

TEST_F(TUndoRedoTest, NewEditAfterUndoingEverythingDropsTheRedoTail)
{
    TUndoItemObj *room = AddObject(0);
    for (int i = 1; i <= 100; ++i)
        Edit(room, i);
    while (Undo.DoUndo()) {
    }
    ASSERT_EQ(Undo.CurPos(), 0);

    room->UndoStartChange(room);
    EXPECT_EQ(Undo.Count(), 100); // the oldest redo step made room; the position stays at 0 + 1
    EXPECT_EQ(Undo.CurPos(), 1);
    room->Value = 77;
    room->UndoEndChange(false);
    EXPECT_EQ(Undo.Count(), 1);
    EXPECT_FALSE(Undo.CanRedo());
    EXPECT_TRUE(Undo.DoUndo());
    EXPECT_EQ(room->Value, 0);
}

TEST_F(TUndoRedoTest, UndoClosesAnOpenStepFirstAndRedoRollsItBack)
{
    TUndoItemObj *room = AddObject(1);
    room->UndoStartChange(room);
    room->Value = 2;
    EXPECT_FALSE(Undo.CanUndo()); // the only step is still open
    EXPECT_TRUE(Undo.DoUndo());
    EXPECT_EQ(room->Value, 1);
    EXPECT_TRUE(Undo.DoRedo());
    EXPECT_EQ(room->Value, 2);

    // An edit in progress when redo comes is rolled back and forgotten; nothing to redo.
    Assigned.clear();
    room->UndoStartChange(room);
    room->Value = 3;
    EXPECT_FALSE(Undo.DoRedo());
    EXPECT_EQ(room->Value, 2);
    EXPECT_EQ(Undo.Count(), 1);
    EXPECT_TRUE(Assigned.isEmpty()); // an open step restores silently
}

TEST_F(TUndoRedoTest, RefusedEditIsRolledBackAndKeepsTheRedoSteps)
{
    TUndoItemObj *room = AddObject(1);
    Edit(room, 2);
    ASSERT_TRUE(Undo.DoUndo());

    room->UndoStartChange(room);
    room->Value = 9;
    room->UndoCancelChange(false, true);
    EXPECT_EQ(room->Value, 1);
    EXPECT_EQ(Undo.Count(), 1);
    EXPECT_EQ(Undo.CurPos(), 0);
    EXPECT_TRUE(Undo.DoRedo());
    EXPECT_EQ(room->Value, 2);
}

TEST_F(TUndoRedoTest, LockedEditsFormOneStepUndoneLastFirst)
{
    TUndoItemObj *a = AddObject(1);
    TUndoItemObj *b = AddObject(10);
    a->UndoLock();
    Edit(a, 2);
    Edit(b, 20);
    EXPECT_FALSE(Undo.CanUndo()); // the group is open until the last UnLock
    a->UndoUnLock();

    ASSERT_EQ(Undo.Count(), 1);
    const TUndoItem *step = Undo.Item(0);
    EXPECT_EQ(step->Object(), nullptr);
    ASSERT_NE(step->SubSteps(), nullptr);
    EXPECT_EQ(step->SubSteps()->Count(), 2);
    TClonableObjectList<> objects;
    Undo.GetObjectsForUndo(objects);
    EXPECT_EQ(objects, (TClonableObjectList<>{a, b}));

    EXPECT_TRUE(Undo.DoUndo());
    EXPECT_EQ(a->Value, 1);
    EXPECT_EQ(b->Value, 10);
    EXPECT_EQ(Assigned, (TClonableObjectList<>{b, a}));
    Assigned.clear();
    EXPECT_TRUE(Undo.DoRedo());
    EXPECT_EQ(a->Value, 2);
    EXPECT_EQ(b->Value, 20);
    EXPECT_EQ(Assigned, (TClonableObjectList<>{a, b}));
}

// One object changed twice in one step (a door widened, then rebuilt to its width): redo replays
// the changes in the order they were made and leaves the last.
TEST_F(TUndoRedoTest, AnObjectChangedTwiceInOneStepIsRedoneToItsLastChange)
{
    TUndoItemObj *door = AddObject(1);
    TUndoItemObj *room = AddObject(10);
    door->UndoLock();
    Edit(door, 2);
    Edit(room, 20);
    Edit(door, 3);
    door->UndoUnLock();
    ASSERT_EQ(Undo.Count(), 1);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(Undo.DoUndo());
        EXPECT_EQ(door->Value, 1);
        EXPECT_EQ(room->Value, 10);
        ASSERT_TRUE(Undo.DoRedo());
        EXPECT_EQ(door->Value, 3);
        EXPECT_EQ(room->Value, 20);
    }
}

TEST_F(TUndoRedoTest, UnLockDropsAGroupWithNothingInIt)
{
    TUndoItemObj *room = AddObject(1);
    Edit(room, 2);

    struct TCase {
        const char *Name;
        bool CancelInside;
    };
    for (const TCase c : {TCase{"nothing recorded", false}, TCase{"the only change refused", true}}) {
        SCOPED_TRACE(c.Name);
        room->UndoLock();
        if (c.CancelInside) {
            room->UndoStartChange(room);
            room->Value = 3;
            room->UndoCancelChange(false, true);
        }
        room->UndoUnLock();
        EXPECT_EQ(Undo.Count(), 1);
        EXPECT_EQ(Undo.CurPos(), 1);
        EXPECT_EQ(room->Value, 2);
        EXPECT_EQ(Undo.LockedCount(), 0);
    }
}

TEST_F(TUndoRedoTest, StepSetAsideComesBackAfterTheStepsRecordedMeanwhile)
{
    // The open edit of several objects (a group under a lock) and the open edit of one.
    for (const bool grouped : {true, false}) {
        SCOPED_TRACE(grouped ? "grouped" : "single");
        Undo.Clear();
        List.Clear();
        TUndoItemObj *a = AddObject(1);
        TUndoItemObj *b = AddObject(10);
        TUndoItemObj *other = AddObject(100);
        if (grouped)
            a->UndoStartChangeList(TClonableObjectList<>{a, b});
        else
            a->UndoStartChange(a);
        {
            TUndoStepAsideGuard aside(a);
            EXPECT_EQ(Undo.LockedCount(), 0);
            Edit(other, 200);
            EXPECT_EQ(Undo.CurPos(), 1) << "a step of its own, closed";
            EXPECT_TRUE(Undo.CanUndo());
        }
        EXPECT_EQ(Undo.LockedCount(), grouped ? 1 : 0);
        a->Value = 2;
        b->Value = grouped ? 20 : 10;
        if (grouped)
            a->UndoUnLock();
        else
            a->UndoEndChange(false);
        ASSERT_EQ(Undo.CurPos(), 2);

        EXPECT_TRUE(Undo.DoUndo());
        EXPECT_EQ(a->Value, 1);
        EXPECT_EQ(b->Value, 10);
        EXPECT_EQ(other->Value, 200);
        EXPECT_TRUE(Undo.DoUndo());
        EXPECT_EQ(other->Value, 100);
        EXPECT_TRUE(Undo.DoRedo());
        EXPECT_TRUE(Undo.DoRedo());
        EXPECT_EQ(a->Value, 2);
        EXPECT_EQ(other->Value, 200);
    }

    // Set aside and cancelled after it came back: only the edit itself is rolled back.
    Undo.Clear();
    List.Clear();
    TUndoItemObj *a = AddObject(1);
    TUndoItemObj *other = AddObject(100);
    a->UndoStartChange(a);
    {
        TUndoStepAsideGuard aside(a);
        Edit(other, 200);
    }
    a->Value = 5;
    a->UndoCancelChange(false, true);
    EXPECT_EQ(a->Value, 1);
    EXPECT_EQ(other->Value, 200);
    EXPECT_EQ(Undo.CurPos(), 1);

    // Without an open step it changes nothing.
    {
        TUndoStepAsideGuard aside(a);
        Edit(a, 7);
    }
    EXPECT_EQ(Undo.CurPos(), 2);
    EXPECT_TRUE(Undo.DoUndo());
    EXPECT_EQ(a->Value, 1);
}

TEST_F(TUndoRedoTest, GroupedEditOfThreeHundredObjectsIsUndoneCompletely)
{
    std::vector<TUndoItemObj *> rooms;
    for (int i = 0; i < 300; ++i)
        rooms.push_back(AddObject(i));

    // Both ways a group is recorded: one change after the other under a lock, and a whole
    // selection at once.
    for (const bool asSelection : {false, true}) {
        SCOPED_TRACE(asSelection ? "selection" : "locked edits");
        Undo.Clear();
        if (asSelection) {
            TClonableObjectList<> selection(rooms.begin(), rooms.end());
            rooms[0]->UndoStartChangeList(selection);
            for (TUndoItemObj *room : rooms)
                room->Value += 1000;
            rooms[0]->UndoEndChange(true);
        } else {
            rooms[0]->UndoLock();
            for (TUndoItemObj *room : rooms)
                Edit(room, room->Value + 1000);
        }
        rooms[0]->UndoUnLock();
        ASSERT_EQ(Undo.Count(), 1);

        Assigned.clear();
        ASSERT_TRUE(Undo.DoUndo());
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(rooms[static_cast<size_t>(i)]->Value, i);
        ASSERT_EQ(Assigned.size(), 300);
        EXPECT_EQ(Assigned.front(), rooms.back());
        EXPECT_EQ(Assigned.back(), rooms.front());

        ASSERT_TRUE(Undo.DoRedo());
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(rooms[static_cast<size_t>(i)]->Value, i + 1000);
        for (TUndoItemObj *room : rooms)
            room->Value -= 1000;
    }
}

TEST_F(TUndoRedoTest, ChangesClosedInsideAnOpenSelectionLeaveItsAfterCopiesToItsEnd)
{
    // A moved selection whose objects are then mended one by one, as doors are validated after a
    // move: each mending is a step of its own closed inside the selection's open step. Redo must
    // give the selection as it was at its end, every object of it.
    std::vector<TUndoItemObj *> rooms;
    for (int i = 0; i < 6; ++i)
        rooms.push_back(AddObject(i));
    TClonableObjectList<> selection(rooms.begin(), rooms.end());
    Undo.StartChangeList(selection);
    for (TUndoItemObj *room : rooms)
        room->Value += 100;
    Edit(rooms[2], rooms[2]->Value + 1000);
    Edit(rooms[4], rooms[4]->Value + 1000);
    for (TUndoItemObj *room : rooms)
        room->Value += 10;
    Undo.EndChange(true);
    Undo.UnLock();
    const std::vector<int> after{110, 111, 1112, 113, 1114, 115};
    ASSERT_EQ(Undo.Count(), 1);

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(Undo.DoUndo());
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(rooms[size_t(i)]->Value, i) << "undo, object " << i;
        ASSERT_TRUE(Undo.DoRedo());
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(rooms[size_t(i)]->Value, after[size_t(i)]) << "redo, object " << i;
    }
}

TEST_F(TUndoRedoTest, HugeSelectionNestsWithoutExhaustingTheStack)
{
    // A selection is recorded as a chain of nested sub-steps; every walk over it must be
    // iterative (the sanitized build has a small stack budget per frame).
    constexpr int count = 20000;
    TClonableObjectList<> selection;
    for (int i = 0; i < count; ++i)
        selection.append(AddObject(i));
    Undo.StartChangeList(selection);
    for (TClonableObject *object : selection)
        static_cast<TUndoItemObj *>(object)->Value = -1;
    Undo.EndChange(true);
    Undo.UnLock();

    TClonableObjectList<> objects;
    Undo.GetObjectsForUndo(objects);
    EXPECT_EQ(objects.size(), count);
    ASSERT_TRUE(Undo.DoUndo());
    EXPECT_EQ(static_cast<TUndoItemObj *>(selection.back())->Value, count - 1);
    ASSERT_TRUE(Undo.DoRedo());
    EXPECT_EQ(static_cast<TUndoItemObj *>(selection.front())->Value, -1);
    Undo.Clear(); // frees the chain
    EXPECT_EQ(Undo.Count(), 0);
}

TEST_F(TUndoRedoTest, UndoneAdditionIsDeletedInPlaceAndRedoBringsItBack)
{
    AddObject(1);
    TUndoItemObj *added = AddObject(2);
    AddObject(3);
    added->UndoChangeForAdd(added);
    EXPECT_FALSE(added->IsDeleted());

    ASSERT_TRUE(Undo.DoUndo());
    EXPECT_TRUE(added->IsDeleted());
    EXPECT_EQ(added->IndexOfFact(), 1);
    EXPECT_EQ(List.Count(), 2);

    ASSERT_TRUE(Undo.DoRedo());
    EXPECT_FALSE(added->IsDeleted());
    EXPECT_EQ(List.IndexOf(added), 1);
    EXPECT_EQ(List.Count(), 3);
}

TEST_F(TUndoRedoTest, UndoPutsAnObjectBackAtItsPhysicalPlace)
{
    TUndoItemObj *a = AddObject(1);
    TUndoItemObj *b = AddObject(2);
    TUndoItemObj *c = AddObject(3);

    a->UndoStartChange(a);
    List.MoveFact(0, 2);
    a->UndoEndChange(false);
    ASSERT_EQ(List.GetFactItem(2), a);

    ASSERT_TRUE(Undo.DoUndo());
    EXPECT_EQ(List.GetFactItem(0), a);
    EXPECT_EQ(List.GetFactItem(1), b);
    ASSERT_TRUE(Undo.DoRedo());
    EXPECT_EQ(List.GetFactItem(2), a);

    // A deleted object is not moved: its snapshot says deleted, and it stays where it is.
    c->UndoStartChange(c);
    c->Delete();
    List.MoveFact(List.IndexOfFact(c), 0);
    c->UndoEndChange(false);
    ASSERT_TRUE(Undo.DoRedo() == false);
    ASSERT_TRUE(Undo.DoUndo());
    EXPECT_FALSE(c->IsDeleted());
    EXPECT_EQ(List.IndexOfFact(c), 1);
}

TEST_F(TUndoRedoTest, NothingIsRecordedWhileDisabled)
{
    TUndoItemObj *room = AddObject(1);
    room->UnDoBeginDisable();
    room->UndoLock();
    EXPECT_EQ(Undo.LockedCount(), 0);
    Edit(room, 2);
    room->UndoChangeForAdd(room);
    EXPECT_FALSE(room->Deleted());
    room->UndoUnLock();
    room->UnDoEndDisable();
    EXPECT_EQ(Undo.Count(), 0);

    room->UnDoEndDisable(); // at 0: nothing
    Edit(room, 3);
    EXPECT_EQ(Undo.Count(), 1);
}

TEST_F(TUndoRedoTest, ChangesAnnouncedDuringARestoreAreNotRecorded)
{
    TUndoItemObj *room = AddObject(1);
    TUndoItemObj *mirror = AddObject(0);
    Edit(room, 2);
    // The project repeats a restored object into the scenarios, which edits objects there.
    Undo.OnAssignObject = [&](int, TClonableObject *) { Edit(mirror, room->Value); };

    ASSERT_TRUE(Undo.DoUndo());
    EXPECT_EQ(mirror->Value, 1);
    EXPECT_EQ(Undo.Count(), 1);
    EXPECT_EQ(Undo.CurPos(), 0);
    ASSERT_TRUE(Undo.DoRedo());
    EXPECT_EQ(mirror->Value, 2);
    EXPECT_EQ(Undo.CurPos(), 1);
}

TEST_F(TUndoRedoTest, EditStartedInAFullListOfRedoStepsKeepsItsBeginning)
{
    TUndoItemObj *a = AddObject(0);
    TUndoItemObj *b = AddObject(0);
    for (int i = 1; i <= 100; ++i)
        Edit(a, i);
    while (Undo.DoUndo()) {
    }
    ASSERT_EQ(Undo.Count(), 100);
    ASSERT_EQ(Undo.CurPos(), 0);

    a->UndoLock();
    Edit(a, 500);
    Edit(b, 600);
    a->UndoUnLock();
    ASSERT_EQ(Undo.Count(), 1);
    ASSERT_TRUE(Undo.DoUndo());
    EXPECT_EQ(a->Value, 0);
    EXPECT_EQ(b->Value, 0);
}

TEST_F(TUndoRedoTest, MissingStepsAndHandlersAreProgrammingErrors)
{
    TClonableObjectList<> objects;
    EXPECT_THROW(Undo.GetLastActiveModelIndexForUndo(), EQvAssertion);
    EXPECT_THROW(Undo.GetObjectsForRedo(objects), EQvAssertion);

    TUndoList bare(100);
    TUndoItemObj *room = AddObject(1);
    try {
        bare.StartChange(room);
        FAIL() << "no model-and-floor handler";
    } catch (const EQvAssertion &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Не задан обработчик UndoList.OnGetModelFloor"));
    }
    EXPECT_EQ(bare.Count(), 0);
    EXPECT_EQ(bare.CurPos(), 0);
}

TEST_F(TUndoRedoTest, ChangeScopeRollsBackWhenLeftWithoutEnd)
{
    TUndoItemObj *room = AddObject(1);
    try {
        TUndoChangeScope change(*room, room);
        room->Value = 2;
        throw std::runtime_error("отказ");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(room->Value, 1);
    EXPECT_EQ(Undo.Count(), 0);

    {
        TUndoChangeScope change(*room, room);
        room->Value = 3;
        change.End();
    }
    EXPECT_EQ(Undo.Count(), 1);
    ASSERT_TRUE(Undo.DoUndo());
    EXPECT_EQ(room->Value, 1);
}

} // namespace
