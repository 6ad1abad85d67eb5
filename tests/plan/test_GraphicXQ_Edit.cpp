/*
 * Checks the editing commands of a plan: committing drawn objects, deleting, uniting rooms,
 * renumbering, changing defaults, editing by dialog and placing groups of persons. The fixture
 * holds the plan and records announced changes, undo calls and messages, so a test can compare
 * what was done with what was reported. A drawn object is made by CreateNewObject according to the
 * plan's state, gets its outline and goes to CommitNewObject, which stores it or clears the valid
 * flag. Undo groups must be closed again, which a lock depth of 0 proves.
 */
#include "plan/u_GraphicXQ.h"

#include "GraphicXQTestUtils.h"

#include <gtest/gtest.h>

// The existing room is named "1", so the drawn one becomes "2". The default height is changed to 4
// to show that the model parameters are read at creation; 50 and 1.7 are defaults left as they
// were.
TEST(TGraphicXQEdit, CommittedRoomTakesTheDefaultsAndIsRecordedAndAnnounced)
{
    TPlanFixture f;
    f.Plan->XQOptions()->ModelParams.DefaultRoomHeight = 4;
    f.AddRoom(QStringLiteral("1"), RectOutline(500, 500, 50, 50));
    ASSERT_TRUE(f.Draw(stAddNewRoom, RectOutline(0, 0, 100, 50)));
    ASSERT_EQ(f.Plan->Rooms.Count(), 2);
    TGraphicRoom *room = f.Plan->Rooms.GetItem(1);
    EXPECT_EQ(room->Name(), QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(room->Height, 4);
    EXPECT_DOUBLE_EQ(room->StartLux, 50);
    EXPECT_DOUBLE_EQ(room->hr, 1.7);
    EXPECT_EQ(room->Parent(), f.Plan->ActiveFloorLocal());
    EXPECT_EQ(f.Changes.value(0), TChange({ct_Add, it_XQRoom, room}));
    // The fixture's AddRoom leaves no undo record, so the list holds the drawn room alone.
    EXPECT_EQ(f.UnDo.Added, QList<TClonableObject *>({room}));
    EXPECT_EQ(f.UnDo.LockDepth, 0);
    EXPECT_TRUE(f.Messages.isEmpty());
}

// The size test uses the signed area. For the bow tie (0, 0), (50, 50), (50, 0), (0, 50) the cross
// products are 0, -2500, 2500 and 0, so the area is 0 and it is called too small. For the larger
// one they are 0, -10000, 4000 and 0, an area of 3000, so the size passes and the crossing itself
// is reported.
TEST(TGraphicXQEdit, CommitRefusesSmallIncorrectAndDegenerateOutlines)
{
    const struct {
        const char *name;
        TState state;
        QPolygon outline;
        // An empty text means that the refusal is silent, as for the room of three points.
        QString message;
    } cases[] = {
        {"room of 9 square pixels", stAddNewRoom, RectOutline(0, 0, 3, 3),
         QStringLiteral("Очень маленький размер комнаты. Комната не создана.")},
        {"small window", stAddNewWindow, RectOutline(0, 0, 3, 3),
         QStringLiteral("Очень маленький размер окна. Окно не создано.")},
        // The two halves of a bow tie cancel out: no area at all.
        {"crossed outline", stAddNewRoom,
         QPolygon({QPoint(0, 0), QPoint(50, 50), QPoint(50, 0), QPoint(0, 50)}),
         QStringLiteral("Очень маленький размер комнаты. Комната не создана.")},
        {"crossed outline of a fair size", stAddNewRoom,
         QPolygon({QPoint(0, 0), QPoint(100, 100), QPoint(100, 0), QPoint(0, 40)}),
         TGraphicXQ::NewObjectOutlineMessage()},
        // A flat outline fails the outline check and is reported as too small.
        {"four points at one place", stAddNewRoom,
         QPolygon({QPoint(5, 5), QPoint(5, 5), QPoint(5, 5), QPoint(5, 5)}),
         QStringLiteral("Очень маленький размер комнаты. Комната не создана.")},
        {"door of no width", stAddNewDoorRect,
         QPolygon({QPoint(10, 10), QPoint(10, 10), QPoint(10, 90), QPoint(10, 90)}),
         QStringLiteral("Очень маленький размер двери. Дверь не создана.")},
        {"room of three points", stAddNewRoom, QPolygon({QPoint(0, 0), QPoint(50, 0), QPoint(0, 50)}),
         QString()},
    };
    for (const auto &c : cases) {
        TPlanFixture f;
        EXPECT_FALSE(f.Draw(c.state, c.outline)) << c.name;
        // FactCount includes deleted entries, so 0 means that the object never entered a list, not
        // that it was added and taken out again.
        EXPECT_EQ(f.Plan->Rooms.FactCount() + f.Plan->Doors.FactCount(), 0) << c.name;
        EXPECT_TRUE(f.Changes.isEmpty()) << c.name;
        EXPECT_TRUE(f.UnDo.Added.isEmpty()) << c.name;
        // A refused commit must still close any undo group it opened.
        EXPECT_EQ(f.UnDo.LockDepth, 0) << c.name;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(f.Messages.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(f.Messages.size(), 1) << c.name;
            EXPECT_EQ(f.Messages[0].Text, c.message) << c.name;
        }
    }
}

// Doors and windows share one class and differ by ProemType. The plan's state picks the kind, and
// with it the set of defaults.
TEST(TGraphicXQEdit, NewDoorsAndWindowsTakeTheirOwnDefaults)
{
    TPlanFixture f;
    TModelParams &p = f.Plan->XQOptions()->ModelParams;
    // A value other than 0 shows who uses it: the door gets 30, the window stays at 0.
    p.Defaulttz = 30;
    f.Plan->SetState(stAddNewWindow);
    std::unique_ptr<TXqGraphicObject> object;
    bool valid = false;
    f.Plan->CreateNewObject(object, valid);
    ASSERT_TRUE(valid);
    auto *window = dynamic_cast<TGraphicDoor *>(object.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ProemType, ptWindow);
    EXPECT_EQ(window->opened_percent, 100);
    EXPECT_DOUBLE_EQ(window->Bottom, 1);
    EXPECT_DOUBLE_EQ(window->Tv, 573);
    EXPECT_DOUBLE_EQ(window->tz, 0);

    // The same owner is passed in again and comes back with the door, so the window pointer must
    // not be used from here on.
    f.Plan->SetState(stAddNewDoorRect);
    f.Plan->CreateNewObject(object, valid);
    auto *door = dynamic_cast<TGraphicDoor *>(object.get());
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->ProemType, ptDoor);
    EXPECT_DOUBLE_EQ(door->Bottom, 0);
    EXPECT_DOUBLE_EQ(door->Tv, 0);
    EXPECT_DOUBLE_EQ(door->tz, 30);
    EXPECT_DOUBLE_EQ(door->Width, 0.8);

    // None of these states draws an object. The owner is emptied before the call, so the null
    // check shows that nothing was created.
    for (TState none : {stDraw, stBkg, stSetScale, stDelete}) {
        f.Plan->SetState(none);
        object.reset();
        f.Plan->CreateNewObject(object, valid);
        EXPECT_FALSE(valid);
        EXPECT_EQ(object, nullptr);
    }
}

// A point is stored in the list of the room under it. At (300, 300) there is no room, so the
// commit fails; at (40, 40) the point goes to room A and takes it as parent.
TEST(TGraphicXQEdit, CalcPointNeedsARoomUnderItAndWarnsForTallRooms)
{
    TPlanFixture f;
    f.Plan->SetFloorCount(2);
    f.Plan->SetActiveFloor(0);
    TGraphicRoom *room = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
    EXPECT_FALSE(f.Draw(stAddNewCalcPoint, QPolygon({QPoint(300, 300)})));
    EXPECT_EQ(room->CalcPointList()->Count(), 0);

    ASSERT_TRUE(f.Draw(stAddNewCalcPoint, QPolygon({QPoint(40, 40)})));
    ASSERT_EQ(room->CalcPointList()->Count(), 1);
    TCalcPoint *point = room->CalcPointList()->GetItem(0);
    EXPECT_EQ(point->Parent(), room);
    EXPECT_EQ(point->Name(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(point->Hr(), 1.7);
    EXPECT_EQ(f.Changes.last(), TChange({ct_Add, it_XQCalcPoint, point}));
    EXPECT_TRUE(f.Messages.isEmpty());

    // Makes the room span two floors. The next point is stored all the same: the warning is a
    // plain message and not a question that could stop the commit.
    room->StoreActiveFloorCount(2);
    ASSERT_TRUE(f.Draw(stAddNewCalcPoint, QPolygon({QPoint(60, 60)})));
    EXPECT_EQ(room->CalcPointList()->GetItem(1)->Name(), QStringLiteral("2"));
    ASSERT_EQ(f.Messages.size(), 1);
    EXPECT_FALSE(f.Messages[0].Question);
    EXPECT_EQ(f.Messages[0].Caption, QStringLiteral("Установка расчетной точки"));
    EXPECT_TRUE(f.Messages[0].Text.startsWith(QStringLiteral("Внимание! Высота рабочей зоны")));
}

// The plan keeps one live border. Drawing another deletes the old one softly, which gives a
// FactCount of 2 against a Count of 1, and First passes over the deleted entry. Both border tools
// feed the same list.
TEST(TGraphicXQEdit, NewBorderReplacesTheOldOne)
{
    TPlanFixture f;
    ASSERT_TRUE(f.Draw(stAddBuildingBorder, RectOutline(0, 0, 200, 200)));
    ASSERT_TRUE(f.Draw(stAddBuildingBorderRect, RectOutline(0, 0, 300, 300)));
    EXPECT_EQ(f.Plan->BuildingBorder().FactCount(), 2);
    ASSERT_EQ(f.Plan->BuildingBorder().Count(), 1);
    EXPECT_EQ(f.Plan->BuildingBorder().First()->Bounds, RectOutline(0, 0, 300, 300));
}

TEST(TGraphicXQEdit, DeleteObjectIsSoftAndDelAllCalcPointCountsEveryRoom)
{
    TPlanFixture f;
    TGraphicRoom *a = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
    TGraphicRoom *b = f.AddRoom(QStringLiteral("B"), RectOutline(100, 0, 100, 100));
    f.AddPoint(a, QStringLiteral("1"), QPoint(10, 10));
    f.AddPoint(a, QStringLiteral("2"), QPoint(20, 10));
    f.AddPoint(b, QStringLiteral("3"), QPoint(110, 10));
    // A room limits the call to its own points, while null means all rooms. Point 3 is already
    // deleted by the second call, which therefore counts the two points of A.
    EXPECT_EQ(f.Plan->DelAllCalcPoint(b), 1);
    EXPECT_EQ(f.Plan->DelAllCalcPoint(nullptr), 2);
    EXPECT_EQ(f.Plan->CalcPointCount(), 0);
    EXPECT_EQ(a->CalcPointList()->FactCount(), 2);

    f.Changes.clear();
    f.Plan->DeleteObject(b);
    EXPECT_TRUE(b->Deleted());
    // B is marked as deleted but stays in the list, so both rooms are still counted here.
    EXPECT_EQ(f.Plan->Rooms.FactCount(), 2);
    EXPECT_EQ(f.Changes, QList<TChange>({{ct_Delete, it_XQRoom, b}}));
    EXPECT_EQ(f.UnDo.LockDepth, 0);
}

TEST(TGraphicXQEdit, UnionRoomsNeedsTwoRoomsAndMovesRoomsOutOfOldUnions)
{
    TPlanFixture f;
    TGraphicRoom *a = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
    TGraphicRoom *b = f.AddRoom(QStringLiteral("B"), RectOutline(100, 0, 100, 100));
    TGraphicRoom *c = f.AddRoom(QStringLiteral("C"), RectOutline(200, 0, 100, 100));
    // Distinct values on the first room make it visible what B and the union take over from it.
    a->KindId = 1;
    a->Height = 5;
    // One room is refused before a union object is created; FactCount would show even a deleted
    // one.
    EXPECT_FALSE(f.Plan->UnionRooms({a}));
    EXPECT_EQ(f.Plan->RoomUnionList().FactCount(), 0);

    ASSERT_TRUE(f.Plan->UnionRooms({a, b}));
    TRoomUnion *first = a->UnionRoom();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(b->UnionRoom(), first);
    EXPECT_EQ(b->KindId, 1) << "later rooms take the common values of the first";
    EXPECT_DOUBLE_EQ(first->Height, 5);
    EXPECT_EQ(first->Parent(), f.Plan->ActiveFloorLocal());
    // The union is announced ahead of its rooms, so a listener hears of it before any room that
    // refers to it.
    EXPECT_EQ(
        f.Changes,
        QList<TChange>({{ct_Add, it_XQUnion, first}, {ct_Change, it_XQRoom, a}, {ct_Change, it_XQRoom, b}}));
    EXPECT_EQ(f.UnDo.LockDepth, 0);

    // B and C form a new union; A alone leaves the first one empty, hence deleted.
    ASSERT_TRUE(f.Plan->UnionRooms({b, c}));
    TRoomUnion *second = c->UnionRoom();
    EXPECT_NE(second, first);
    EXPECT_EQ(b->UnionRoom(), second);
    // Moving B away leaves A as the single member. A union of one room is not kept, so A is
    // released as well, which is why the call on A and B below reports B alone.
    EXPECT_TRUE(first->IsDeleted());
    EXPECT_EQ(f.Plan->RoomUnionList().Count(), 1);

    f.Changes.clear();
    // True means that at least one room left a union. Repeating the call finds both rooms outside
    // and gives false.
    EXPECT_TRUE(f.Plan->UnUnionRooms({a, b}));
    EXPECT_FALSE(b->InUnion());
    EXPECT_EQ(f.Changes, QList<TChange>({{ct_Change, it_XQRoom, b}}));
    EXPECT_EQ(f.Plan->RoomUnionList().FactCount(), 2) << "the union object stays";
    EXPECT_FALSE(f.Plan->UnUnionRooms({a, b}));
}

TEST(TGraphicXQEdit, FireRoomMovesTheFlagUnderUndo)
{
    TPlanFixture f;
    TGraphicRoom *a = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
    TGraphicRoom *b = f.AddRoom(QStringLiteral("B"), RectOutline(100, 0, 100, 100));
    f.Plan->SetFireRoom(a);
    // Moving the flag changes two rooms, each with its own undo start, the old fire room first.
    // Together with the start for A from the first call this gives A, A, B.
    f.Plan->SetFireRoom(b);
    EXPECT_FALSE(a->Fire());
    EXPECT_TRUE(b->Fire());
    EXPECT_EQ(f.Plan->FireRoom(), b);
    EXPECT_EQ(f.UnDo.Started, QList<TClonableObject *>({a, a, b}));
    EXPECT_TRUE(f.Changes.isEmpty());
    EXPECT_EQ(f.Plan->FireRoomIdxInCalc(), 1);
    EXPECT_TRUE(f.Plan->IsFloorHasFireRoom(0));

    f.Plan->SetFireRoom(nullptr);
    // Sets the flag on the room itself, past the plan, which has just been told that there is no
    // fire room. UpdateVariables finds the room again by its flag.
    b->SetFire(true);
    f.Plan->UpdateVariables();
    EXPECT_EQ(f.Plan->FireRoom(), b);
}

// Rooms are numbered by their place in the list, whatever they were called. Points are sorted by
// old name across all rooms, numbers by value and ahead of letters: 2, 10, a. A plain text order
// would put 10 before 2.
TEST(TGraphicXQEdit, RenumberingNamesRoomsInListOrderAndPointsInNameOrder)
{
    TPlanFixture f;
    TGraphicRoom *a = f.AddRoom(QStringLiteral("Зал"), RectOutline(0, 0, 100, 100));
    TGraphicRoom *b = f.AddRoom(QStringLiteral("7"), RectOutline(100, 0, 100, 100));
    TCalcPoint *p10 = f.AddPoint(a, QStringLiteral("10"), QPoint(10, 10));
    TCalcPoint *pa = f.AddPoint(a, QStringLiteral("a"), QPoint(20, 10));
    TCalcPoint *p2 = f.AddPoint(b, QStringLiteral("2"), QPoint(110, 10));

    f.Plan->RenumRooms();
    EXPECT_EQ(a->Name(), QStringLiteral("1"));
    EXPECT_EQ(b->Name(), QStringLiteral("2"));
    f.Plan->RenumberCalcPoints();
    EXPECT_EQ(p2->Name(), QStringLiteral("1"));
    EXPECT_EQ(p10->Name(), QStringLiteral("2"));
    EXPECT_EQ(pa->Name(), QStringLiteral("3"));
    // Two rooms and three points make five changes, each with its own undo start and end.
    EXPECT_EQ(f.Changes.size(), 5);
    EXPECT_EQ(f.Changes.last(), TChange({ct_Change, it_XQCalcPoint, pa}));
    EXPECT_EQ(f.UnDo.Log.count("Start"), 5);
    EXPECT_EQ(f.UnDo.Log.count("End"), 5);
    EXPECT_EQ(f.UnDo.LockDepth, 0);
}

TEST(TGraphicXQEdit, EditObjectCancelsTheUndoStepWhenTheDialogChangesNothing)
{
    TPlanFixture f;
    TGraphicRoom *room = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
    // Captured by reference, so the test can switch the dialog's answer between calls.
    bool accept = false;
    QList<int> listSizes;
    f.Plan->OnObjectEdit = [&](TTDItemType, TClonableObject *, TSyncableObjectList *AList, bool &AChanged) {
        listSizes << (AList == nullptr ? 0 : int(AList->size()));
        AChanged = accept;
    };
    EXPECT_FALSE(f.Plan->EditObject(room));
    // The undo step opens before the dialog, since the dialog may alter the object, and is
    // cancelled when no change is reported. The lock encloses both.
    EXPECT_EQ(f.UnDo.Log, QStringList({"Lock", "Start", "Cancel", "UnLock"}));
    EXPECT_TRUE(f.Changes.isEmpty());

    accept = true;
    f.UnDo.Log.clear();
    EXPECT_TRUE(f.Plan->EditObject(room));
    EXPECT_EQ(f.UnDo.Log, QStringList({"Lock", "Start", "End", "UnLock"}));
    EXPECT_EQ(f.Changes, QList<TChange>({{ct_Change, it_XQRoom, room}}));

    TGraphicRoom *other = f.AddRoom(QStringLiteral("B"), RectOutline(100, 0, 100, 100));
    f.Changes.clear();
    // The first argument is the object being edited, the list holds all that take part. The two
    // single edits before it came with no list or an empty one, hence the zeros.
    EXPECT_TRUE(f.Plan->EditObjects(room, {room, other}));
    EXPECT_EQ(listSizes, QList<int>({0, 0, 2}));
    EXPECT_EQ(f.Changes.size(), 2);

    // The dialog would still accept, so the refusal comes from the plan and not from the callback.
    room->SetDeleted(true);
    EXPECT_FALSE(f.Plan->EditObject(room));
}

// A value of -1 leaves that parameter alone. The last flag decides which rooms follow a new
// default: with false those still at the old one, with true also those with values of their own.
TEST(TGraphicXQEdit, DefaultRoomParamsChangeRoomsStillAtTheOldDefault)
{
    TPlanFixture f;
    TGraphicRoom *plain = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
    TGraphicRoom *custom = f.AddRoom(QStringLiteral("B"), RectOutline(100, 0, 100, 100));
    // The default height is 3 at this point, so this room counts as untouched and the one with 6
    // as set by hand.
    plain->Height = 3;
    plain->hr = 1.7;
    custom->Height = 6;
    custom->hr = 1.7;

    // With nothing to set no undo group is opened, even though the last flag is true.
    f.Plan->SetupDefaultRoomParams(-1, -1, -1, -1, true);
    EXPECT_TRUE(f.UnDo.Log.isEmpty());
    EXPECT_DOUBLE_EQ(f.Plan->XQOptions()->ModelParams.DefaultRoomHeight, 3);

    f.Plan->SetupDefaultRoomParams(4, -1, -1, -1, false);
    EXPECT_DOUBLE_EQ(plain->Height, 4);
    EXPECT_DOUBLE_EQ(custom->Height, 6);
    EXPECT_DOUBLE_EQ(f.Plan->XQOptions()->ModelParams.DefaultRoomHeight, 4);
    EXPECT_EQ(f.Changes, QList<TChange>({{ct_Change, it_XQRoom, plain}}));
    // Both rooms get an undo step before it is known whether they change: it is ended for the
    // first and cancelled for the second.
    EXPECT_EQ(f.UnDo.Log, QStringList({"Lock", "Start", "End", "Start", "Cancel", "UnLock"}));

    f.Plan->SetupDefaultRoomParams(5, -1, -1, 2, true);
    EXPECT_DOUBLE_EQ(custom->Height, 5);
    EXPECT_DOUBLE_EQ(custom->hr, 2);
}

TEST(TGraphicXQEdit, DefaultDoorParamsKeepSynchronisedValuesInAScenario)
{
    TPlanFixture f;
    TGraphicDoor *fromBase = f.AddDoor(RectOutline(0, 0, 10, 4));
    fromBase->SetID(7);
    TGraphicDoor *own = f.AddDoor(RectOutline(50, 0, 10, 4));
    f.Plan->SetupDefaultDoorParams(true, -1, 2.5, -1, -1, -1, false);
    EXPECT_DOUBLE_EQ(own->Height, 2.5);
    // For the door with an ID a synchronised height keeps its 2.0, otherwise it follows the new
    // default of 2.5. Asking IsSyncable makes the expectation hold in both cases.
    EXPECT_DOUBLE_EQ(fromBase->Height, fromBase->IsSyncable(QStringLiteral("HEIGHT")) ? 2.0 : 2.5);
    EXPECT_DOUBLE_EQ(f.Plan->XQOptions()->ModelParams.DefaultDoorHeight, 2.5);
}

// StartEditRBLayer opens the undo step and switches the state; EndEditBackgImg closes the step and
// returns to drawing, so the two calls must come in pairs.
TEST(TGraphicXQEdit, MovingTheBackgroundStoresOnlyAChangedLocation)
{
    TPlanFixture f;
    f.Plan->StartEditRBLayer();
    EXPECT_EQ(f.Plan->State(), stBkg);
    // The floor's location is still the default rectangle, so passing the same value cancels the
    // step and leaves the plan without a need to save.
    f.Plan->EndEditBackgImg(TFloatRect());
    EXPECT_EQ(f.UnDo.Log, QStringList({"Start", "Cancel"}));
    EXPECT_FALSE(f.Plan->NeedSave());
    EXPECT_EQ(f.Plan->State(), stDraw);

    f.UnDo.Log.clear();
    f.Plan->StartEditRBLayer();
    f.Plan->EndEditBackgImg(TFloatRect{1, 2, 300, 400});
    EXPECT_EQ(f.UnDo.Log, QStringList({"Start", "End"}));
    EXPECT_EQ(f.Floors.GetItem(0)->Location(), (TFloatRect{1, 2, 300, 400}));
    EXPECT_TRUE(f.Plan->NeedSave());
}

// ---- placing many persons -----------------------------------------------------------------------

namespace {

// A room of 10 x 1 cells of 31 px (a person of 0.447 m at 0.015 m/px is 30 px wide plus a gap).
struct TMultyFixture : TPlanFixture {
    TGraphicRoom *Room = nullptr;
    TXqMultyPerson Multy;
    QList<int> Ranges;

    TMultyFixture()
    {
        // Two points 1000 px apart stand for 1000 * 0.0149 = 14.9 m, so 0.447 m becomes 0.447 /
        // 0.0149 = 30 px. Update is called once points and length are both set.
        Floors.GetItem(0)->Scale()->Points = {QPoint(0, 0), QPoint(1000, 0)};
        Floors.GetItem(0)->Scale()->SetLength(1000 * PixelScale());
        Floors.GetItem(0)->Scale()->Update();
        Room = AddRoom(QStringLiteral("A"), RectOutline(0, 0, 310, 31));
        // The position of the base person picks the room to fill, so it has to lie inside one.
        Multy.BasePerson()->SetStartPos(QPoint(5, 5));
        Plan->OnObjectEdit = [](TTDItemType, TClonableObject *, TSyncableObjectList *, bool &AChanged) {
            AChanged = true;
        };
    }
    // The person's square is 30 px at this scale.
    static double PixelScale() { return 0.447 / 30; }

    // Integer division turns positions back into columns: any x from 62 to 92 gives 2. The result
    // follows the person list and so shows the order of placement too.
    QList<int> PlacedColumns()
    {
        QList<int> result;
        for (TXqPerson *person : Plan->PersonList())
            result << person->StartPos().x() / 31;
        return result;
    }
};

} // namespace

// Each method gets a fixture of its own, because persons already placed take cells away from later
// calls.
TEST(TGraphicXQEdit, AddMultyPersonAllocatesEvenlyInOrderAndBySeededRandom)
{
    {
        TMultyFixture f;
        const QRect cell = f.Plan->PersonBounds(f.Multy.BasePerson(), 0);
        ASSERT_EQ(cell.width(), 30);
        f.Multy.SetCount(3);
        // Taking cell 2 leaves 0, 1, 3, 4, 5, 6, 7, 8, 9, where index 4 is cell 5. Without that
        // one, index 6 is cell 8. The call returns the 10 free cells it found, not the 3 persons
        // placed.
        f.Multy.SetAllocMethod(apmEven);
        EXPECT_EQ(f.Plan->AddMultyPerson(&f.Multy, false), 10);
        // a = 10 div 3 = 3; the index starts at (10 - 2 * 3) div 2 = 2 and advances by a - 1
        // over the shrinking list: cells 2, 4 and 6 of what is left.
        EXPECT_EQ(f.PlacedColumns(), QList<int>({2, 5, 8}));
        const QStringList names = {f.Plan->PersonList()[0]->Name(), f.Plan->PersonList()[2]->Name()};
        EXPECT_EQ(names, QStringList({"1", "3"}));
        EXPECT_EQ(f.UnDo.Added.size(), 3);
        EXPECT_EQ(f.Changes.size(), 3);
        EXPECT_EQ(f.UnDo.LockDepth, 0);
        for (TXqPerson *person : f.Plan->PersonList()) {
            EXPECT_EQ(person->Parent(), f.Plan->ActiveFloorLocal());
            EXPECT_TRUE(f.Plan->IsPersonPosValid(person));
        }
    }
    {
        TMultyFixture f;
        f.Multy.SetCount(2);
        f.Multy.SetAllocMethod(apmOrder);
        f.Plan->AddMultyPerson(&f.Multy, false);
        EXPECT_EQ(f.PlacedColumns(), QList<int>({0, 1}));
    }
    {
        TMultyFixture f;
        f.Multy.SetCount(3);
        f.Multy.SetAllocMethod(apmRandom);
        // A seeded source: the same answers every run.
        QList<int> answers = {9, 0, 4};
        // Replaces the random source and notes each range. A taken cell leaves the list, so the
        // ranges shrink from 10 to 8. Answer 9 gives cell 9, 0 gives cell 0, and 4 among the
        // remaining 1 to 8 gives cell 5.
        f.Plan->RandomProc = [&](int ARange) {
            f.Ranges << ARange;
            return answers.takeFirst();
        };
        f.Plan->AddMultyPerson(&f.Multy, false);
        EXPECT_EQ(f.Ranges, QList<int>({10, 9, 8}));
        EXPECT_EQ(f.PlacedColumns(), QList<int>({9, 0, 5}));
    }
}

TEST(TGraphicXQEdit, AddMultyPersonSkipsTakenCellsAndReportsAShortfall)
{
    TMultyFixture f;
    TPlanFixture &plan = f;
    f.Plan->SetCommonIsmOptions(nullptr);
    f.Multy.SetCount(3);
    f.Multy.SetAllocMethod(apmOrder);
    ASSERT_EQ(f.Plan->AddMultyPerson(&f.Multy, false), 10);
    // The three cells are taken now; an obstacle blocks two more.
    auto obstacle = std::make_unique<TImpassableObstacle>(0);
    // From x = 100 to 150 it touches column 3 (from 93) and column 4 (from 124). Columns 0 to 2
    // hold persons, so 10 - 3 - 2 = 5 cells are free, and the next call fills three of them.
    obstacle->Bounds = RectOutline(100, 0, 50, 31);
    f.Plan->ImpassList().Add(std::move(obstacle));
    EXPECT_EQ(f.Plan->AddMultyPerson(&f.Multy, false), 5);

    // Through the drawing tool: 5 free cells, 8 asked.
    TCommonISMOptions common;
    f.Plan->SetCommonIsmOptions(&common);
    f.Plan->SetState(stAddPersonGroup);
    std::unique_ptr<TXqGraphicObject> object;
    bool valid = false;
    f.Plan->CreateNewObject(object, valid);
    ASSERT_TRUE(valid);
    auto *multi = dynamic_cast<TXqMultyPerson *>(object.get());
    ASSERT_NE(multi, nullptr);
    // Two free cells are left by now, so 2 of the 8 are placed and the list grows from 3 + 3 to 8
    // persons.
    multi->SetCount(8);
    multi->BasePerson()->SetStartPos(QPoint(300, 10));
    plan.Messages.clear();
    // A shortfall is no failure: valid stays true, and the message tells how many were placed.
    f.Plan->CommitNewObject(object, 1, valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(f.Plan->PersonList().Count(), 8);
    ASSERT_EQ(plan.Messages.size(), 1);
    EXPECT_EQ(plan.Messages[0].Text, QStringLiteral("Добавлены 2 из 8 чел."));
    ASSERT_NE(common.MultyPerson(), nullptr) << "the drawn object is the next template";
    EXPECT_EQ(common.MultyPerson()->Count(), 8);

    // Outside every room nothing is placed.
    TXqMultyPerson outside;
    outside.BasePerson()->SetStartPos(QPoint(900, 900));
    // The result -1 means that no room lies under the base person, as opposed to a number of free
    // cells.
    EXPECT_EQ(f.Plan->AddMultyPerson(&outside, false), -1);
}

// The committed outline holds exactly the counted points: the loose point after them is cut off,
// and a count the outline does not reach (or no count) stores nothing.
TEST(TGraphicXQEdit, CommitKeepsExactlyTheCountedPoints)
{
    // An L shape with six corners, so that a cut at the wrong place would change the stored
    // outline.
    const QPolygon corners(
        {QPoint(10, 10), QPoint(110, 10), QPoint(110, 60), QPoint(60, 60), QPoint(60, 110), QPoint(10, 110)});
    const struct {
        const char *name;
        QPolygon outline;
        // Given to CommitNewObject apart from the outline. The outline may hold more points than
        // this, but not fewer.
        int count;
        bool stored;
    } cases[] = {
        {"loose point after six corners", corners + QPolygon({QPoint(300, 300)}), 6, true},
        {"as many points as counted", corners, 6, true},
        {"fewer points than counted", corners.mid(0, 4), 6, false},
        {"no count", corners, -1, false},
    };
    for (const auto &c : cases) {
        TPlanFixture f;
        f.Plan->SetState(stAddNewRoom);
        std::unique_ptr<TXqGraphicObject> object;
        bool valid = false;
        f.Plan->CreateNewObject(object, valid);
        ASSERT_TRUE(valid) << c.name;
        // The state for a new room creates a polygon object, which makes the static cast valid.
        // The outline is written directly, so its size can differ from the count.
        static_cast<TXqPolygonObject *>(object.get())->Bounds = c.outline;
        f.Plan->CommitNewObject(object, c.count, valid);
        EXPECT_EQ(valid, c.stored) << c.name;
        // Stops on a mismatch, since the check below reads room 0.
        ASSERT_EQ(f.Plan->Rooms.Count(), c.stored ? 1 : 0) << c.name;
        if (c.stored) {
            EXPECT_EQ(f.Plan->Rooms.GetItem(0)->Bounds, corners) << c.name;
        }
        EXPECT_EQ(f.UnDo.LockDepth, 0) << c.name;
    }
}
