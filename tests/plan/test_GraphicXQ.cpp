/*
 * Checks a plan's options, its floors, and the answers it gives about rooms, openings and
 * calculation points. Most tests start from a fresh TPlanFixture, add objects through it, call one
 * plan method and compare the lists as well as what Changes and UnDo have recorded. The floors
 * live in a list outside the plan, which is why a second plan can be built on the same ones.
 * Several plan methods number rooms or floors by position, so indexes expected here shift when
 * something is deleted, moved or taken out of the calculation.
 */
#include "plan/u_GraphicXQ.h"

#include "GraphicXQTestUtils.h"
#include "base/FloatUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

// ---- options --------------------------------------------------------------------------------

TEST(TXQOptions, ClearWithDefaultsGivesTheValuesOfANewPlan)
{
    TXQOptions options;
    options.ModelParamsEx()->WidthOfStripOfCombustibleLoad_b = 2.5;
    // A value other than the default, so that the 0 expected for Qn below proves that Clear has
    // written it.
    options.ModelParams.Qn = 13.8e6;
    options.Clear(true);
    const TModelParams &p = options.ModelParams;
    const struct {
        const char *name;
        double actual;
        double expected;
    } cases[] = {
        {"step", p.step, 0.0001},
        {"Tmodel", double(p.Tmodel), 200},
        {"T0", p.T0, 293},
        {"Dist2Evak", p.Dist2Evak, 3},
        {"DefaultRoomHr", p.DefaultRoomHr, 1.7},
        {"mf", p.mf, 10},
        {"Mu", p.Mu, 0.119},
        {"DefaultRoomHeight", p.DefaultRoomHeight, 3},
        {"DefaultRoomStartLux", p.DefaultRoomStartLux, 50},
        {"DefaultRoomGd", p.DefaultRoomGd, 0},
        {"DefaultDoorHeight", p.DefaultDoorHeight, 2},
        {"DefaultDoorWidth", p.DefaultDoorWidth, 0.8},
        {"DefaultWindowBottom", p.DefaultWindowBottom, 1},
        {"DefaultTv", p.DefaultTv, 573},
        {"Defaulttz", p.Defaulttz, 0},
        {"T_pred", p.T_pred, 343},
        {"RoO2_pred", p.RoO2_pred, 0.226},
        {"Roi_pred[0]", p.Roi_pred[0], 0.00116},
        {"Roi_pred[1]", p.Roi_pred[1], 0.11},
        {"Roi_pred[2]", p.Roi_pred[2], 0.000023},
        {"q_pred", p.q_pred, 1400},
        {"Qn", p.Qn, 0},
        {"FpMax", p.FpMax, 0},
    };
    // EXPECT_DOUBLE_EQ allows a difference of 4 units in the last place. The name is printed
    // because a failure in any row reports the same line.
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(c.actual, c.expected) << c.name;
    EXPECT_EQ(p.ProizvodKol, mccefry);
    EXPECT_EQ(p.GorNagruzka, gnHard);
    EXPECT_TRUE(p.GorNagruzkaText.isEmpty());
    EXPECT_EQ(options.GorNagruzkaId(), -1);
    EXPECT_EQ(options.MaxFireSquareIndex(), fpmSquare1);
    // The extended parameters are not part of the record and keep their value.
    EXPECT_DOUBLE_EQ(options.ModelParamsEx()->WidthOfStripOfCombustibleLoad_b, 2.5);

    // Without the defaults the record ends up equal to a freshly constructed TModelParams, not to
    // the table above.
    options.Clear(false);
    EXPECT_EQ(options.ModelParams, TModelParams());
}

// SameAs ignores fields that just preset new objects or are recomputed, and here accepts load
// texts that differ in letter case. It does compare the extended parameters, although they lie
// outside the record and Clear leaves them alone.
TEST(TXQOptions, SameAsComparesCalculationValuesOnlyAndAssignCopiesAll)
{
    TXQOptions a;
    a.Clear(true);
    TXQOptions b;
    b.Assign(&a);
    EXPECT_TRUE(a.SameAs(&b));

    // Defaults of new objects and the recomputed values take no part.
    b.ModelParams.DefaultRoomHeight = 5;
    b.ModelParams.FpMax = 42;
    b.ModelParams.Ro0 = 1.1;
    b.ModelParams.GorNagruzkaText = QStringLiteral("ДРЕВЕСИНА");
    a.ModelParams.GorNagruzkaText = QStringLiteral("древесина");
    EXPECT_TRUE(a.SameAs(&b));
    // Reals compare with the relative tolerance.
    b.ModelParams.T0 = 293.0 * (1 + 1e-14);
    EXPECT_TRUE(a.SameAs(&b));

    // Each entry alters a single compared value, so a field dropped from SameAs shows up as one
    // failing pass.
    const std::function<void(TXQOptions &)> changes[] = {
        [](TXQOptions &o) { o.ModelParams.step = 0.001; },
        [](TXQOptions &o) { o.ModelParams.Roi_pred[2] = 1; },
        [](TXQOptions &o) { o.ModelParams.ProizvodKol = NFPA92B; },
        [](TXQOptions &o) { o.SetGorNagruzkaId(7); },
        [](TXQOptions &o) { o.SetMaxFireSquareIndex(fpmCustom); },
        [](TXQOptions &o) { o.ModelParamsEx()->WidthOfStripOfCombustibleLoad_b = 1; },
    };
    for (const auto &change : changes) {
        // A new copy for each change keeps the changes from adding up and hiding one another.
        TXQOptions c;
        c.Assign(&a);
        ASSERT_TRUE(a.SameAs(&c));
        change(c);
        EXPECT_FALSE(a.SameAs(&c));
        // Assign brings everything back, the extended parameters included.
        c.Assign(&a);
        EXPECT_TRUE(a.SameAs(&c));
    }
    // An options object of another class counts as different, whatever values it holds.
    TCommonXQOptions other;
    EXPECT_FALSE(a.SameAs(&other));
}

// ---- floors -----------------------------------------------------------------------------------

TEST(TGraphicXQFloors, NewPlanHasOneFloorAndAddFloorMakesTheNewOneActive)
{
    TPlanFixture f;
    EXPECT_EQ(f.Plan->FloorCount(), 1);
    EXPECT_EQ(f.Plan->ActiveFloor(), 0);
    EXPECT_EQ(f.Plan->State(), stDraw);
    EXPECT_FALSE(f.Plan->NeedSave());

    // Two points 100 apart standing for a length of 10 give a scale of 10 / 100 = 0.1. The new
    // floor takes over this scale but not the default mark, which is why the mark is set on the
    // first floor.
    f.Floors.GetItem(0)->Scale()->Points = {QPoint(0, 0), QPoint(100, 0)};
    f.Floors.GetItem(0)->Scale()->SetLength(10);
    f.Floors.GetItem(0)->Scale()->Update();
    f.Floors.GetItem(0)->Scale()->SetIsDefault(true);
    f.Plan->AddFloor();
    EXPECT_EQ(f.Plan->FloorCount(), 2);
    EXPECT_EQ(f.Plan->ActiveFloor(), 1);
    EXPECT_DOUBLE_EQ(f.Plan->Scale()->Scale(), 0.1);
    EXPECT_FALSE(f.Plan->Scale()->IsDefault());
    ASSERT_EQ(f.Changes.size(), 1);
    EXPECT_EQ(f.Changes[0], TChange({ct_Add, it_XQFloor, f.Floors.GetItem(1)}));
    EXPECT_TRUE(f.Plan->NeedSave());
}

// Asking for floor 3 of a one-floor plan grows it to three floors, and the active index is held to
// the last one, 2. SetFloorCount(2) then leaves all three floors in place, but an active index of
// 2 is outside the count asked for and falls back to 0. An active index of 1 fits and stays.
TEST(TGraphicXQFloors, ActiveFloorAndFloorCountNeverRemoveFloors)
{
    TPlanFixture f;
    f.Plan->SetActiveFloor(3);
    EXPECT_EQ(f.Plan->FloorCount(), 3);
    EXPECT_EQ(f.Plan->ActiveFloor(), 2);

    f.Plan->SetActiveFloor(2);
    f.Plan->SetFloorCount(2);
    EXPECT_EQ(f.Plan->FloorCount(), 3);
    EXPECT_EQ(f.Plan->ActiveFloor(), 0);

    f.Plan->SetActiveFloor(1);
    f.Plan->SetFloorCount(2);
    EXPECT_EQ(f.Plan->ActiveFloor(), 1);
}

// The last argument set to true asks whether the move is possible without making it. Refused are a
// move onto itself, a negative index and an index equal to the floor count, 3. Neither a refusal
// nor a mere check leaves a trace in the changes or the undo log.
TEST(TGraphicXQFloors, MoveFloorRefusesBadIndexesAndReportsAMoveAsDelete)
{
    TPlanFixture f;
    f.Plan->SetFloorCount(3);
    TFloor *first = f.Floors.GetItem(0);
    f.Changes.clear();
    const struct {
        int from, to;
    } refused[] = {{1, 1}, {-1, 0}, {0, 3}, {3, 0}};
    for (const auto &c : refused) {
        EXPECT_FALSE(f.Plan->MoveFloor(c.from, c.to, false)) << c.from << "->" << c.to;
        EXPECT_FALSE(f.Plan->MoveFloor(c.from, c.to, true)) << c.from << "->" << c.to;
    }
    EXPECT_TRUE(f.Plan->MoveFloor(0, 2, true));
    EXPECT_EQ(f.Floors.GetItem(0), first);
    EXPECT_TRUE(f.Changes.isEmpty());
    EXPECT_TRUE(f.UnDo.Log.isEmpty());

    TGraphicRoom *room = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 50, 50), 0);
    EXPECT_TRUE(f.Plan->MoveFloor(0, 2, false));
    EXPECT_EQ(f.Floors.GetItem(2), first);
    ASSERT_EQ(f.Changes.size(), 1);
    // The moved floor is still in the list at index 2; ct_Delete is how listeners learn of a move,
    // so they cannot take it as proof that the floor is gone.
    EXPECT_EQ(f.Changes[0], TChange({ct_Delete, it_XQFloor, first}));
    EXPECT_EQ(f.UnDo.Log, QStringList({"Start", "End"}));
    // The room stays on its floor and learns the floor's new index.
    f.Plan->Rooms.Count();
    EXPECT_EQ(room->Floor(), 2);
}

// With one floor left the call does nothing, down to keeping the background file name and writing
// no undo entry. Otherwise the rooms of the floor go with it and the floors above move down, so
// room B changes from floor 1 to floor 0 without being touched itself.
TEST(TGraphicXQFloors, DelFloorDeletesTheFloorWithItsObjects)
{
    TPlanFixture f;
    f.Floors.GetItem(0)->SetSourceBackgImgFileName(QStringLiteral("a.bimg"));
    f.Floors.GetItem(0)->SetLocation(TFloatRect{1, 2, 3, 4});
    f.Plan->DelFloor(0, false);
    EXPECT_EQ(f.Floors.Count(), 1) << "the last floor is never deleted";
    EXPECT_EQ(f.Floors.GetItem(0)->SourceBackgImgFileName(), QStringLiteral("a.bimg"));
    EXPECT_TRUE(f.UnDo.Log.isEmpty());

    f.Plan->AddFloor();
    f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 50, 50), 0);
    f.AddRoom(QStringLiteral("B"), RectOutline(0, 0, 50, 50), 1);
    f.Changes.clear();
    // As with MoveFloor, true makes this a check that deletes nothing.
    f.Plan->DelFloor(0, true);
    EXPECT_EQ(f.Floors.Count(), 2);

    TFloor *floor = f.Floors.GetItem(0);
    // The floor leaves the list but is just marked as deleted, so the pointer taken before the
    // call can still be read. Its background file name and location are cleared as well.
    f.Plan->DelFloor(0, false);
    EXPECT_EQ(f.Floors.Count(), 1);
    EXPECT_TRUE(floor->Deleted());
    EXPECT_TRUE(floor->SourceBackgImgFileName().isEmpty());
    EXPECT_EQ(floor->Location(), TFloatRect());
    ASSERT_EQ(f.Plan->Rooms.Count(), 1);
    EXPECT_EQ(f.Plan->Rooms.GetItem(0)->Name(), QStringLiteral("B"));
    EXPECT_EQ(f.Plan->Rooms.GetItem(0)->Floor(), 0);
    // The floor is reported last, after whatever changes the removal of its objects has caused.
    EXPECT_EQ(f.Changes.last(), TChange({ct_Delete, it_XQFloor, floor}));
    EXPECT_EQ(f.UnDo.Log, QStringList({"Lock", "Start", "End", "UnLock"}));
}

// Starting on floor 2 and covering three floors, the room takes up floors 2, 3 and 4. Switching on
// floor 4 alone brings it into the calculation; floor 1 lies just below it and does not.
TEST(TGraphicXQFloors, RoomOnSeveralFloorsIsInCalcWhenAnyOfItsFloorsIs)
{
    TPlanFixture f;
    f.Plan->SetFloorCount(5);
    TGraphicRoom *room = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 50, 50), 2);
    room->StoreActiveFloorCount(3);
    for (int i = 0; i < 5; ++i)
        f.Plan->SetInCalcFloor(i, false);
    EXPECT_FALSE(room->IsInCalc());
    EXPECT_EQ(f.Plan->Rooms.InCalcCount(), 0);
    f.Plan->SetInCalcFloor(4, true);
    EXPECT_TRUE(room->IsInCalc());
    EXPECT_EQ(f.Plan->Rooms.InCalcCount(), 1);
    f.Plan->SetInCalcFloor(4, false);
    f.Plan->SetInCalcFloor(1, true);
    EXPECT_FALSE(room->IsInCalc());
    // The second argument is a number of floors: the call asks about floors 5 to 7 of a plan whose
    // last index is 4, and gets false.
    EXPECT_FALSE(f.Plan->GetInCalcFloor(5, 3)) << "indexes past the last floor count nothing";
}

// The dictionary holds one state per floor, and a second AddFloor for the same floor throws
// instead of returning the existing state. Assign makes states of its own that carry the InCalc
// value over.
TEST(TFloorInScenarioDict, AddFloorTwiceIsAnAssertion)
{
    TFloorList floors(true);
    auto *floor = floors.Add(std::make_unique<TFloor>());
    TFloorInScenarioDict dict;
    TFloorInScenario *state = dict.AddFloor(floor);
    EXPECT_EQ(state->Parent(), floor);
    EXPECT_EQ(state->ListExt(), &dict);
    EXPECT_THROW(dict.AddFloor(floor), EQvAssertion);

    state->SetInCalc(false);
    TFloorInScenarioDict copy;
    copy.Assign(dict);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_FALSE(copy.Find(floor)->InCalc());
    EXPECT_NE(copy.Find(floor), state);
    // The floor is marked after the copy was made, yet the copied state reports it, so IsDeleted
    // reads the shared floor and not a stored value.
    floor->SetDeleted(true);
    EXPECT_TRUE(copy.Find(floor)->IsDeleted());
}

// ---- queries ----------------------------------------------------------------------------------

TEST(TGraphicXQ, GetNewRoomNameTakesTheFirstFreeNumberFromTheNameCount)
{
    // The search starts at the number of distinct names plus one and goes up while the number is
    // taken. Names 1, 1, 2 hold two distinct ones, so 3 is tried and is free; names 2, 3 also
    // start at 3, which is taken, and give 4. Gaps lower down are not filled: 1, 2, 5 gives 4.
    const QList<QStringList> names = {{"1", "2", "5"}, {"A", "B"}, {}, {"1", "1", "2"}, {"2", "3"}};
    const QStringList expected = {"4", "3", "1", "3", "4"};
    for (int i = 0; i < names.size(); ++i) {
        TPlanFixture f;
        for (const QString &name : names[i])
            f.AddRoom(name, RectOutline(0, 0, 50, 50));
        EXPECT_EQ(f.Plan->GetNewRoomName(), expected[i]) << names[i].join(',').toStdString();
    }
}

// One class serves windows, doors and plain openings, so its kind decides the type: ptWindow gives
// a type of its own, while ptOpening counts as a door. Null gives itNone.
TEST(TGraphicXQ, GetItemTypeByClassAndOpeningKind)
{
    TPlanFixture f;
    TGraphicDoor window(ptWindow), door(ptDoor), opening(ptOpening);
    TGraphicRoom room;
    TRoomUnion roomUnion;
    TCalcPoint point;
    EXPECT_EQ(f.Plan->GetItemType(&window), it_XQWindow);
    EXPECT_EQ(f.Plan->GetItemType(&door), it_XQDoor);
    EXPECT_EQ(f.Plan->GetItemType(&opening), it_XQDoor);
    EXPECT_EQ(f.Plan->GetItemType(&room), it_XQRoom);
    EXPECT_EQ(f.Plan->GetItemType(&roomUnion), it_XQUnion);
    EXPECT_EQ(f.Plan->GetItemType(&point), it_XQCalcPoint);
    EXPECT_EQ(f.Plan->GetItemType(f.Floors.GetItem(0)), it_XQFloor);
    EXPECT_EQ(f.Plan->GetItemType(nullptr), itNone);
}

// IndexOfCalPoint numbers the points of the active floor alone, going through its rooms in list
// order. Room O stands between A and B in the list but lies on floor 1, so its point is skipped
// and b1 gets 2. From floor 1 the same b1 gives -1.
TEST(TGraphicXQ, CalcPointPositionsCountRoomsOfTheFloorInOrder)
{
    TPlanFixture f;
    f.Plan->SetFloorCount(2);
    TGraphicRoom *a = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 50, 50), 0);
    TGraphicRoom *other = f.AddRoom(QStringLiteral("O"), RectOutline(0, 0, 50, 50), 1);
    TGraphicRoom *b = f.AddRoom(QStringLiteral("B"), RectOutline(100, 0, 50, 50), 0);
    TCalcPoint *a1 = f.AddPoint(a, QStringLiteral("1"), QPoint(10, 10));
    TCalcPoint *a2 = f.AddPoint(a, QStringLiteral("2"), QPoint(20, 10));
    f.AddPoint(other, QStringLiteral("3"), QPoint(10, 10));
    TCalcPoint *b1 = f.AddPoint(b, QStringLiteral("4"), QPoint(110, 10));
    EXPECT_EQ(f.Plan->CalcPointCount(), 4);
    f.Plan->SetActiveFloor(0);
    EXPECT_EQ(f.Plan->IndexOfCalPoint(a1), 0);
    EXPECT_EQ(f.Plan->IndexOfCalPoint(a2), 1);
    EXPECT_EQ(f.Plan->IndexOfCalPoint(b1), 2);
    f.Plan->SetActiveFloor(1);
    EXPECT_EQ(f.Plan->IndexOfCalPoint(b1), -1);
    // Unlike the index, the text covers the points of both floors.
    EXPECT_TRUE(f.Plan->IsFloorHasCalcPoint(1));
    EXPECT_EQ(f.Plan->GetCalcPointsStr(),
              QStringLiteral("1 / A / 0 м, 2 / A / 0 м, 3 / O / 0 м, 4 / B / 0 м"));
}

// The door's corners lie at x = 48 and x = 52, on either side of the wall at 50, so A and B each
// hold two of them. Upper covers the same place but lies on floor 1, so index 1 is missing from
// the result.
TEST(TGraphicXQ, ConnectingRoomsNeedASharedFloorAndAVertexInside)
{
    TPlanFixture f;
    f.Plan->SetFloorCount(2);
    f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 50, 50), 0);
    f.AddRoom(QStringLiteral("Upper"), RectOutline(0, 0, 200, 200), 1);
    f.AddRoom(QStringLiteral("B"), RectOutline(50, 0, 50, 50), 0);
    TGraphicDoor *door =
        f.AddDoor(QPolygon({QPoint(48, 10), QPoint(48, 20), QPoint(52, 20), QPoint(52, 10)}), 0);
    EXPECT_EQ(f.Plan->GetConnectingRooms(door, true), TConnectingRooms({0, 2}));
    // Upper goes out with its floor and A by its own flag. B is then the one room left in the
    // calculation, and its index drops from 2 to 0.
    f.Plan->SetInCalcFloor(1, false);
    f.Plan->Rooms.GetItem(0)->SetInCalc(false);
    // Indexes count in the list of rooms in the calculation.
    EXPECT_EQ(f.Plan->GetConnectingRooms(door, false), TConnectingRooms({0}));
}

// The rooms every door touches, found for all doors at once through the grid of rooms, are those the
// plain walk over every room finds: on plans of rooms of any size and place, over several floors,
// some out of the calculation, doors of a few pixels and doors across many rooms (the first four).
TEST(TGraphicXQ, DoorRoomsOfTheGridAreThoseOfTheWalkOverEveryRoom)
{
    const auto walk = [](TGraphicXQ &APlan, const TGraphicDoor *ADoor, bool AIsFull) {
        TConnectingRooms result;
        const int count = AIsFull ? APlan.Rooms.Count() : APlan.Rooms.InCalcCount();
        for (int i = 0; i < count && result.size() < 4; ++i) {
            TGraphicRoom *room = AIsFull ? APlan.Rooms.GetItem(i) : APlan.Rooms.GetItemInCalc(i);
            // Both spans are inclusive, so a two-floor room starting on floor 0 has top floor 1
            // and still meets a door on floor 1.
            if (room->GetTopFloor() < ADoor->Floor() || ADoor->GetTopFloor() < room->Floor())
                continue;
            // Just the door's vertices are tested: a long door passing right through a small room
            // with no vertex in it does not touch that room.
            if (std::any_of(ADoor->Bounds.begin(), ADoor->Bounds.end(),
                            [room](const QPoint &p) { return room->InPlace(p); }))
                result.append(i);
        }
        return result;
    };
    // The fixed seed makes the generator give the same numbers on each run, so a failing plan can
    // be met again. SCOPED_TRACE below tells which of the twelve it was.
    std::mt19937 random(124);
    // Both limits are included, so between(0, 2) can give each of the three floors and between(0,
    // 3) == 0 is true about one time in four.
    const auto between = [&](int ALow, int AHigh) {
        return std::uniform_int_distribution<int>(ALow, AHigh)(random);
    };
    for (int plan = 0; plan < 12; ++plan) {
        SCOPED_TRACE(plan);
        TPlanFixture f;
        f.Plan->SetFloorCount(3);
        const int rooms = between(1, 300);
        for (int i = 0; i < rooms; ++i) {
            // Most rooms small; some across the whole plan; negative places too.
            const bool huge = between(0, 40) == 0;
            const int w = huge ? between(2000, 6000) : between(1, 120);
            const int h = huge ? between(2000, 6000) : between(1, 120);
            const int x = between(-500, 3000), y = between(-500, 3000);
            QPolygon outline = between(0, 3) == 0
                                   ? QPolygon({QPoint(x, y), QPoint(x + w, y + h / 2), QPoint(x, y + h)})
                                   : RectOutline(x, y, w, h);
            TGraphicRoom *room = f.AddRoom(QString::number(i), outline, between(0, 2));
            if (between(0, 5) == 0)
                room->SetInCalc(false);
            if (between(0, 6) == 0)
                room->StoreActiveFloorCount(2); // a room over two floors
        }
        QList<TGraphicDoor *> doors;
        for (int i = 0; i < 400; ++i) {
            const int x = between(-600, 3200), y = between(-600, 3200);
            const int w = between(0, 3) == 0 ? between(200, 2000) : between(2, 12);
            doors << f.AddDoor(RectOutline(x, y, w, between(2, 12)), between(0, 2));
        }
        for (const bool full : {true, false}) {
            // Built once for the finished plan and then asked about each door. Find has to return
            // the same indexes in the same order as the walk, as the lists are compared element by
            // element.
            const TDoorRooms found(*f.Plan, full);
            for (const TGraphicDoor *door : doors)
                ASSERT_EQ(found.Find(door), walk(*f.Plan, door, full))
                    << (full ? "all rooms" : "in calculation");
        }
    }
}

// Floor 0 gives the larger of 3 and 4.5. Room C covers two floors, so its 9 counts for neither,
// and D is deleted; floors 1 and 2 have no other room and stay at 0.
TEST(TGraphicXQ, MaxHeightFloorsTakesSingleFloorRoomsOnly)
{
    TPlanFixture f;
    f.Plan->SetFloorCount(3);
    f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 50, 50), 0)->Height = 3;
    f.AddRoom(QStringLiteral("B"), RectOutline(0, 0, 50, 50), 0)->Height = 4.5;
    TGraphicRoom *tall = f.AddRoom(QStringLiteral("C"), RectOutline(0, 0, 50, 50), 1);
    tall->Height = 9;
    tall->StoreActiveFloorCount(2);
    TGraphicRoom *gone = f.AddRoom(QStringLiteral("D"), RectOutline(0, 0, 50, 50), 2);
    gone->Height = 7;
    gone->SetDeleted(true);
    EXPECT_EQ(f.Plan->MaxHeightFloors(), QList<double>({4.5, 0, 0}));
}

// Clear takes away rooms, doors and unions but no floors: the count stays 2 and floor 0 is the
// active one.
TEST(TGraphicXQ, ClearEmptiesEveryListAndTheActiveFloor)
{
    TPlanFixture f;
    f.Plan->SetFloorCount(2);
    TGraphicRoom *a = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 50, 50), 1);
    TGraphicRoom *b = f.AddRoom(QStringLiteral("B"), RectOutline(50, 0, 50, 50), 1);
    f.AddDoor(RectOutline(48, 10, 4, 10), 1);
    ASSERT_TRUE(f.Plan->UnionRooms({a, b}));
    f.Plan->Clear();
    EXPECT_EQ(f.Plan->Rooms.FactCount(), 0);
    EXPECT_EQ(f.Plan->Doors.FactCount(), 0);
    EXPECT_EQ(f.Plan->RoomUnionList().FactCount(), 0);
    EXPECT_EQ(f.Plan->ActiveFloor(), 0);
    EXPECT_EQ(f.Plan->FloorCount(), 2);
}

// References inside the copy must lead to copied objects: the fire room is the copy's room, the
// point's parent is that room, and the room's parent is the copy's own local object for floor 1. A
// pointer left into the source plan would fail here.
TEST(TGraphicXQ, AssignAllCopiesPlanWithPointsAndFloorStates)
{
    TPlanFixture f;
    f.Plan->SetFloorCount(2);
    TGraphicRoom *a = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 50, 50), 1);
    f.AddPoint(a, QStringLiteral("7"), QPoint(10, 10));
    f.AddDoor(RectOutline(48, 10, 4, 10), 1);
    f.Plan->StoreFireRoom(a);
    f.Plan->SetInCalcFloor(0, false);
    f.Plan->XQOptions()->ModelParams.Tmodel = 600;
    f.Plan->XqResultInfo()->Setup();

    // Both plans share the fixture's floors. Declared after the fixture, the copy is destroyed
    // first, while those floors still exist.
    TGraphicXQ copy(&f.Floors, &f.Mapping);
    copy.AssignAll(f.Plan.get());
    ASSERT_EQ(copy.Rooms.Count(), 1);
    TGraphicRoom *room = copy.Rooms.GetItem(0);
    EXPECT_NE(room, a);
    EXPECT_EQ(room->Name(), QStringLiteral("A"));
    EXPECT_EQ(copy.FireRoom(), room);
    ASSERT_EQ(room->CalcPointList()->Count(), 1);
    EXPECT_EQ(room->CalcPointList()->GetItem(0)->Parent(), room);
    EXPECT_EQ(copy.Doors.Count(), 1);
    EXPECT_EQ(room->Parent(), copy.FloorLocal(f.Floors.GetItem(1)));
    EXPECT_FALSE(copy.GetInCalcFloor(0, 1));
    EXPECT_EQ(copy.XQOptions()->ModelParams.Tmodel, 600);
    // Results are not copied: Setup was called on the source's info, and the copy's is still
    // empty.
    EXPECT_TRUE(copy.XqResultInfo()->IsEmpty());
}
