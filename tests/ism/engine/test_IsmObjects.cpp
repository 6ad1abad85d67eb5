// Persons, their time budget and history, collisions and ghosts; doors letting persons out at the
// normative rate; rooms closing; the stair list; the order of persons within a step.
#include "IsmTestGrid.h"

#include "base/u_Errors.h"
#include "ism/engine/IsmConstants.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Drives the engine's small objects by hand, outside a level run, and checks the numbers and
// messages they give back. Persons point at one another as collision partner or ghost, and those
// links decide who is blocked, who goes first and who sorts last. Doors and rooms work on a small
// map drawn as text, where a person takes up cells only after SetupPersonPatency. IsmAssertText
// returns the text of a raised EQvAssertion, or a null string when nothing is raised.
QString IsmAssertText(const std::function<void()> &AAction)
{
    try {
        AAction();
    } catch (const EQvAssertion &e) {
        return e.text();
    }
    return QString();
}

std::unique_ptr<TIsmPerson> MakePerson(int AIndex, QPoint APos, int ASize = 1)
{
    auto p = std::make_unique<TIsmPerson>(AIndex);
    p->SetCurrentPos(APos);
    p->SetSize(TIsmClearance(ASize));
    return p;
}

} // namespace

// IsComplete answers whether the remaining time can no longer pay for the next step, so a cost of
// 1.5 s against 1.0 s left is complete and a cost of exactly 1.0 s is not.
TEST(IsmStepStatus, BudgetOfOneSecondPerStep)
{
    // In binary floating point 0.1 + 0.2 is slightly more than 0.3, so a plain comparison would
    // refuse the last case.
    const struct {
        double remain, duration;
        bool complete;
    } cases[] = {
        {1.0, 1.0, false}, {1.0, 1.5, true},        {0.0, 0.1, true}, {-0.5, 0.1, true},
        {0.3, 0.2, false}, {0.3, 0.1 + 0.2, false}, // equal within the engine's tolerance: affordable
    };
    for (const auto &c : cases) {
        TIsmStepStatus s;
        s.StepRemain = c.remain;
        s.StepDuration = c.duration;
        EXPECT_EQ(s.IsComplete(), c.complete) << c.remain << " " << c.duration;
    }

    TIsmStepStatus s;
    s.Init(1.0);
    s.SetStepDuration(1.0);
    EXPECT_TRUE(s.UseStep());
    EXPECT_DOUBLE_EQ(s.StepRemain, 0.0);
    EXPECT_TRUE(s.IsComplete());
    EXPECT_FALSE(s.UseStep());

    // A step that does not fit leaves the remainder alone, so time is saved up: 1.0 plus the
    // second NewStep adds is 2.0, the 1.5 s step then leaves 0.5, and another does not fit.
    s.Init(1.0);
    s.SetStepDuration(1.5);
    EXPECT_FALSE(s.UseStep());
    EXPECT_DOUBLE_EQ(s.StepRemain, 1.0);
    s.NewStep();
    EXPECT_TRUE(s.UseStep());
    EXPECT_DOUBLE_EQ(s.StepRemain, 0.5);
    EXPECT_FALSE(s.UseStep());

    s.Init(-2.0); // waiting for the start of evacuation
    EXPECT_EQ(s.StepDuration, 0);
    s.SkipStep(0.5);
    EXPECT_DOUBLE_EQ(s.StepRemain, -2.5);

    EXPECT_EQ(IsmAssertText([&] { s.SetStepDuration(0); }), "Неверная длительность шага");
    EXPECT_THROW(s.SetStepDuration(-1), EQvAssertion);
}

TEST(IsmPerson, CreationBoundsScopeAndName)
{
    TIsmPerson p(7);
    EXPECT_EQ(p.XqIndex(), 7);
    EXPECT_EQ(p.DoorIndex(), -1);
    EXPECT_EQ(p.SafeZoneIndex(), -1);
    EXPECT_TRUE(p.CanRecalcWay());
    EXPECT_TRUE(p.CanOutDoor());
    EXPECT_FALSE(p.Prepared() || p.InEnd() || p.IsDead() || p.IsGhost() || p.InVirtual());
    EXPECT_TRUE(p.TrackEmpty());

    p.SetSize(3);
    p.SetCurrentPos(QPoint(10, 5));
    EXPECT_EQ(p.Bounds(), (TIsmRect{10, 5, 12, 7}));
    const struct {
        double speed;
        int widen;
    } scopes[] = {{0, 0}, {1.0, 2}, {1.25, 2}, {1.75, 4}, {0.24, 0}}; // 2.5 rounds to 2, 3.5 to 4
    // The scope widens the square on every side by twice the speed, rounded to a whole number with
    // halves going to the even one; 0.24 gives 0.48 and so no widening.
    for (const auto &c : scopes) {
        p.SetSpeed(c.speed);
        EXPECT_EQ(p.GetScope(), (TIsmRect{10 - c.widen, 5 - c.widen, 12 + c.widen, 7 + c.widen})) << c.speed;
    }

    p.SetMMGroup(4);
    EXPECT_TRUE(p.NeedRamp());
    p.SetName(QStringLiteral("Человек 1"));
    TIsmPerson other(8);
    other.SetGhostPerson(&p);
    EXPECT_EQ(p.DispName(), QStringLiteral("Человек 1(!)"));
    other.SetGhostPerson(nullptr);
    EXPECT_EQ(p.DispName(), QStringLiteral("Человек 1"));
}

// SetGhostPerson has to release the old ghost as well as count the new one: moving a from b to c
// takes b from 2 to 1 and c from 0 to 1.
TEST(IsmPerson, GhostCountFollowsEveryChange)
{
    TIsmPerson a(0), b(1), c(2);
    a.SetGhostPerson(&b);
    c.SetGhostPerson(&b);
    EXPECT_EQ(b.GhostCount(), 2);
    a.SetGhostPerson(&c);
    EXPECT_EQ(b.GhostCount(), 1);
    EXPECT_EQ(c.GhostCount(), 1);
    EXPECT_TRUE(c.IsGhost());
    c.SetGhostPerson(nullptr);
    EXPECT_EQ(b.GhostCount(), 0);
    EXPECT_FALSE(b.IsGhost());
}

TEST(IsmPerson, HistoryOnePointPerCellOneItemPerStep)
{
    THistoryItemList h;
    EXPECT_EQ(IsmAssertText([&] { h.AddHistory(TIsmHistoryItem{}); }), "Путь пуст");
    EXPECT_EQ(h.AddPoint(QPoint(1, 1), 0.5), 0);
    // The same cell at a later time gives back index 0 instead of a second point, so a person
    // standing still does not lengthen the point list.
    EXPECT_EQ(h.AddPoint(QPoint(1, 1), 0.7), 0);
    EXPECT_EQ(h.Points().size(), 1);
    EXPECT_EQ(h.AddPoint(QPoint(2, 1), 0.7), 1);
    h.ClearAll();
    EXPECT_TRUE(h.isEmpty());
    EXPECT_TRUE(h.Points().isEmpty());

    TIsmPerson p(0);
    TIsmPerson ghost(1);
    p.SetSize(1);
    p.SetCurrentPos(QPoint(3, 4));
    p.SetDensity(0.25);
    p.SetDoorIndex(2);
    p.StepStatus().Init(0.5);
    p.StepStatus().SetStepDuration(0.4);
    p.SetGhostPerson(&ghost);
    p.HistoryAdd(0);
    // The repeated step number is what gets refused here, not the unchanged cell: HistoryAdd(2)
    // below stands still too and is accepted.
    EXPECT_EQ(IsmAssertText([&] { p.HistoryAdd(0); }), "Ошибка при добавлении в историю");
    p.SetCurrentPos(QPoint(4, 4));
    p.HistoryAdd(1);
    p.HistoryAdd(2); // standing still: a new item on the same point
    ASSERT_EQ(p.History().size(), 3);
    EXPECT_EQ(p.History().Points().size(), 2);
    const TIsmHistoryItem &first = p.History().first();
    EXPECT_EQ(first.StepIndex, 0);
    EXPECT_EQ(first.PointIndex, 0);
    EXPECT_EQ(first.DoorIndex, 2);
    EXPECT_DOUBLE_EQ(first.Density, 0.25);
    EXPECT_DOUBLE_EQ(first.StepStatus.StepRemain, 0.5);
    EXPECT_EQ(first.GhostPerson, &ghost);
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_EQ(p.History()[2].PointIndex, 1);
    EXPECT_DOUBLE_EQ(p.History().Points()[1].T, 0.4);

    // Death adds one closing item with step index -1, as it belongs to no step; the second call
    // must add nothing, so three items become four and not five.
    p.Kill();
    p.Kill();
    EXPECT_TRUE(p.IsDead());
    ASSERT_EQ(p.History().size(), 4);
    EXPECT_EQ(p.History().last().StepIndex, -1);
    EXPECT_TRUE(p.History().last().IsDead);
}

TEST(IsmPerson, CollisionsWithTheTrackAhead)
{
    auto a = MakePerson(0, QPoint(0, 0), 2);
    auto b = MakePerson(1, QPoint(3, 0), 2);
    a->Track() = {QPoint(0, 0), QPoint(1, 0), QPoint(2, 0), QPoint(3, 0), QPoint(4, 2), QPoint(5, 0)};
    a->SetCurrentPosIndex(0);
    EXPECT_FALSE(a->IsCollision(b.get())); // next cell (1, 0) reaches x 2 only
    a->SetCurrentPosIndex(1);
    a->SetCurrentPos(QPoint(1, 0));
    EXPECT_TRUE(a->IsCollision(b.get())); // its next cell (2, 0) overlaps
    // At its end a person's own square is tested instead of the next cell: at (1, 0) it covers x 1
    // to 2 and misses b, at (2, 1) it shares the single cell (3, 1).
    a->SetInEnd(true);
    EXPECT_FALSE(a->IsCollision(b.get()));
    a->SetCurrentPos(QPoint(2, 1));
    EXPECT_TRUE(a->IsCollision(b.get())); // corners overlap inclusively

    a->SetInEnd(false);
    a->SetCurrentPos(QPoint(0, 0));
    a->SetCurrentPosIndex(0);
    // Counting starts at the next cell and stops at the first one that is clear, so the answer is
    // 0 although (2, 0) and (3, 0) further along would overlap.
    EXPECT_EQ(a->CollisionLength(b.get()), 0); // (1, 0) does not touch
    a->SetCurrentPosIndex(1);
    EXPECT_EQ(a->CollisionLength(b.get()), 2); // (2, 0) and (3, 0); (4, 2) is clear, (5, 0) not counted
    a->SetCollisionWith(b.get());
    EXPECT_EQ(a->CollisionLength(nullptr), 2);
    a->SetCollisionWith(nullptr);
    EXPECT_EQ(a->CollisionLength(nullptr), 0);
}

TEST(IsmPerson, MutualBlocksAndWhoGoesFirst)
{
    auto a = MakePerson(0, QPoint(0, 0));
    auto b = MakePerson(1, QPoint(1, 0));
    auto c = MakePerson(2, QPoint(5, 5));
    EXPECT_FALSE(a->HasCollision());
    EXPECT_TRUE(a->IsForwardCollisionPerson()); // no partner

    a->SetCollisionWith(b.get());
    b->SetCollisionWith(a.get());
    EXPECT_TRUE(a->HasCollision());
    EXPECT_TRUE(a->IsForwardCollisionPerson()); // the partner is blocked by a itself
    a->SetGhostPerson(b.get());
    EXPECT_FALSE(a->HasCollision());             // resolved: a may walk through b
    EXPECT_FALSE(b->IsForwardCollisionPerson()); // b is a ghost now
    a->SetGhostPerson(c.get());
    EXPECT_FALSE(a->IsForwardCollisionPerson()); // its ghost is someone else
    a->SetGhostPerson(nullptr);

    // A chain: a is blocked by b, b by c; a goes first unless it would also run into c.
    b->SetCollisionWith(c.get());
    // The next cell (1, 1) is free while c stands at (5, 5); once c is moved onto it, getting past
    // b would only bring a up against c.
    a->Track() = {QPoint(0, 0), QPoint(1, 1)};
    a->SetCurrentPosIndex(0);
    EXPECT_TRUE(a->IsForwardCollisionPerson());
    c->SetCurrentPos(QPoint(1, 1));
    EXPECT_FALSE(a->IsForwardCollisionPerson());
    c->SetCollisionWith(a.get());
    EXPECT_TRUE(a->HasCollision()); // a is the partner of its partner's partner
}

TEST(IsmPerson, ListAndStepOrder)
{
    TIsmPersonList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(list.Prepared());
    TIsmPerson *first = list.Add(MakePerson(0, QPoint(0, 0)));
    first->SetPrepared(true);
    TIsmPerson *last = list.Add(MakePerson(1, QPoint(0, 0)));
    EXPECT_FALSE(list.Prepared());
    last->SetPrepared(true);
    EXPECT_TRUE(list.Prepared());
    list.Delete(0);
    EXPECT_EQ(list[0], last);

    std::vector<std::unique_ptr<TIsmPerson>> owned;
    const double remains[] = {0.2, 0.9, 0.5, 0.9, 0.2};
    for (int i = 0; i < 5; ++i) {
        owned.push_back(MakePerson(i, QPoint(i, 0)));
        owned.back()->StepStatus().Init(remains[i]);
    }
    TIsmPerson helper(99);
    helper.SetGhostPerson(owned[1].get()); // a ghost goes last whatever its remainder
    // A negative result means the first argument goes earlier, and more time left goes first.
    // Person 1 has 0.9 s against 0.2 s and would lead, but being a ghost puts it last.
    EXPECT_GT(TStepRemainComparer::Compare(owned[1].get(), owned[0].get()), 0);
    EXPECT_LT(TStepRemainComparer::Compare(owned[3].get(), owned[2].get()), 0);
    EXPECT_EQ(TStepRemainComparer::Compare(owned[0].get(), owned[4].get()), 0);

    std::vector<TIsmPerson *> order;
    for (auto &p : owned)
        order.push_back(p.get());
    TStepRemainComparer::Sort(order);
    std::vector<int> indexes;
    for (TIsmPerson *p : order)
        indexes.push_back(p->XqIndex());
    EXPECT_EQ(indexes, std::vector<int>({3, 2, 0, 4, 1})); // equal remainders keep their order
    helper.SetGhostPerson(nullptr);
}

TEST(IsmDoor, LetsOutAtTheNormativeRateAndCarriesTheRest)
{
    auto map = IsmMapFromText({"aaDbb", "aaDbb", "aaDbb", "aaDbb", "aaDbb"});
    map->CalcClearance(true);
    TIsmDoor door(map.get(), 1.0);
    // The pairs cross over: Points1 are the cells crossed on the way to ZoneIndex1, so they lie in
    // room 0, and Points2 lie in room 1 for those going to room 0.
    door.SetZoneIndex1(RoomZone(1));
    door.SetZoneIndex2(RoomZone(0));
    // Ten cells in front of the door on room 0's side, two of them taken: with the person who asks
    // the density is 0.3, which the door time counts as 0.5.
    for (int i = 0; i < 10; ++i)
        door.Points1().append(QPoint(i % 2, i / 2));
    door.Points2().append(QPoint(3, 0));
    auto standing1 = MakePerson(10, QPoint(0, 0));
    auto standing2 = MakePerson(11, QPoint(1, 0));
    map->SetupPersonPatency(standing1.get(), false);
    map->SetupPersonPatency(standing2.get(), false);

    // The walker is not set up on the map, so it is added to the two standing there: 3 of 10
    // cells. standing1 is already among them, so its own density stays at 2 of 10.
    auto walker = MakePerson(0, QPoint(2, 0));
    walker->SetSquareProj(0.1);
    // When the zone asked about is the door itself, the direction is taken from the zone the
    // person came from.
    walker->SetLastZoneIndex(RoomZone(0));
    EXPECT_DOUBLE_EQ(door.CalcDoorDensity(walker.get(), DoorZone(0)), 0.3);    // came from room 0
    EXPECT_DOUBLE_EQ(door.CalcDoorDensity(walker.get(), RoomZone(1)), 0.3);    // going to room 1
    EXPECT_DOUBLE_EQ(door.CalcDoorDensity(walker.get(), RoomZone(0)), 1.0);    // going back: the other side
    EXPECT_DOUBLE_EQ(door.CalcDoorDensity(standing1.get(), RoomZone(1)), 0.2); // counted once

    door.InitQ();
    // t is about 0.306 s, so three persons use 0.918 s and the 0.082 s left cannot pay for a
    // fourth.
    const double t = TIsmTableSpeed::TminValue(0, 0.3, 0.1, 1.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(door.LetoutPerson(walker.get(), DoorZone(0))) << i;
    EXPECT_FALSE(door.LetoutPerson(walker.get(), DoorZone(0)));
    EXPECT_NEAR(door.Status().StepRemain, 1.0 - 3 * t, 1e-12);
    EXPECT_NEAR(door.Status().StepRemain, 0.082, 5e-4);
    // Closed for the rest of the step: not even asked which side the person is on.
    auto lost = MakePerson(1, QPoint(2, 1));
    EXPECT_FALSE(door.LetoutPerson(lost.get(), 12345));

    door.InitQ(); // the door that refused someone keeps its remainder: 1.082 s
    EXPECT_NEAR(door.Status().StepRemain, 2.0 - 3 * t, 1e-12);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(door.LetoutPerson(walker.get(), DoorZone(0))) << i;
    // The 0.164 s or so left after three more persons is dropped, not carried over.
    door.InitQ(); // a door that refused nobody starts afresh
    EXPECT_DOUBLE_EQ(door.Status().StepRemain, 1.0);

    // The same call returned false above without looking at the zone; the door is open again here,
    // so a zone on neither side raises.
    EXPECT_EQ(IsmAssertText([&] { door.LetoutPerson(lost.get(), 12345); }), "Ошибка в двери");
    TIsmDoor bare(map.get(), 1.0);
    bare.SetZoneIndex1(RoomZone(1));
    EXPECT_THROW(bare.CalcDoorDensity(walker.get(), RoomZone(1)), EQvAssertion); // no approach cells
    EXPECT_THROW(TIsmDoor(nullptr, 1.0), EQvAssertion);

    TIsmDoorList doors;
    TIsmDoor *d = doors.Add(std::make_unique<TIsmDoor>(map.get(), 1.2));
    doors.InitQ();
    EXPECT_DOUBLE_EQ(d->Status().StepRemain, 1.0);
}

TEST(IsmDoor, DensityAboveTheLimitHoldsForTheStep)
{
    auto map = IsmMapFromText({"aaD", "aaD"});
    map->CalcClearance(true);
    TIsmDoor door(map.get(), 1.6);
    door.SetZoneIndex1(RoomZone(1));
    door.SetZoneIndex2(RoomZone(0));
    door.Points1() = {QPoint(0, 0)};
    auto walker = MakePerson(0, QPoint(2, 1));
    walker->SetSquareProj(0.1);
    const double dense = TIsmTableSpeed::TminValue(0, 1.0, 0.1, 1.6);
    const double sparse = TIsmTableSpeed::TminValue(0, 0.25, 0.1, 1.6);
    ASSERT_GT(dense, 2 * sparse);

    door.InitQ();
    EXPECT_TRUE(door.LetoutPerson(walker.get(), RoomZone(1)));                 // one cell, one person: 1.0
    // Swapping the cells within one step would cut the density from 1 of 1 to 1 of 4, yet the
    // second person is still charged the dense time: the high value is kept until InitQ.
    door.Points1() = {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}; // would give 0.25
    EXPECT_TRUE(door.LetoutPerson(walker.get(), RoomZone(1)));
    EXPECT_NEAR(door.Status().StepRemain, 1.0 - 2 * dense, 1e-12);
    door.InitQ(); // a new step measures again
    EXPECT_TRUE(door.LetoutPerson(walker.get(), RoomZone(1)));
    EXPECT_NEAR(door.Status().StepRemain, 1.0 - sparse, 1e-12);
}

TEST(IsmRoom, BlockedRoomsCloseTheirBorderOnce)
{
    auto map = IsmMapFromText({"......", ".aaaa.", ".aaaa.", ".aaaa.", "......"});
    const TIsmPolygon bounds = {QPoint(1, 1), QPoint(4, 1), QPoint(4, 3), QPoint(1, 3)};
    const struct {
        int ofp, step;
        bool blocked;
    } cases[] = {{0, 100, false}, {-1, 5, false}, {1, 0, false}, {1, 1, true}, {5, 4, false}, {5, 9, true}};
    // With zero or a negative value the room does not close, even at step 100; a positive value
    // closes it once the step reaches that number.
    for (const auto &c : cases)
        EXPECT_EQ(TIsmRoom(map.get(), bounds, c.ofp).CheckOfp(c.step), c.blocked) << c.ofp << " " << c.step;

    TIsmRoomList rooms;
    TIsmRoom *room = rooms.Add(std::make_unique<TIsmRoom>(map.get(), bounds, 3));
    EXPECT_FALSE(room->Closed());
    // The polygon's corners are cells of the room, so the 4 by 3 block gets a ring of ten closed
    // cells and keeps its two inner ones.
    room->CloseBorder();
    EXPECT_TRUE(room->Closed());
    EXPECT_EQ(IsmZoneText(*map), QStringList({"......", ".####.", ".#aa#.", ".####.", "......"}));
    // Opening one cell by hand shows whether the second call does anything: drawing the border
    // again would close it.
    map->SetZoneIndex(1, 1, RoomZone(0));
    room->CloseBorder(); // once only
    EXPECT_EQ(map->ZoneIndex(1, 1), RoomZone(0));
    EXPECT_THROW(TIsmRoom(nullptr, bounds, 1), EQvAssertion);
}

TEST(IsmStairs, PropertiesByZoneCode)
{
    TIsmStairList stairs;
    // The returned number is the one StairZone and RampZone take. The first argument comes back as
    // NextLevel, the second as IsFlat and the last as KV.
    EXPECT_EQ(stairs.AddStairProp(-1, false, true, 0.8), 0);
    EXPECT_EQ(stairs.AddStairProp(2, true, false, 0.5), 1);

    EXPECT_FALSE(stairs.IsFlat(StairZone(0)));
    EXPECT_TRUE(stairs.IsStair(StairZone(0)));
    EXPECT_TRUE(stairs.IsFlat(RampZone(1)));
    EXPECT_TRUE(stairs.IsVirtual(RampZone(1)));
    EXPECT_TRUE(stairs.IsVirtual(StairZone(1))); // flights and ramps share one numbering
    EXPECT_FALSE(stairs.IsVirtual(StairZone(0)));
    EXPECT_EQ(stairs.NextLevel(RampZone(1)), 2);
    EXPECT_DOUBLE_EQ(stairs.KV(StairZone(0)), 0.8);

    // Outside the flight and ramp bands, or past the list: the neutral answers.
    for (int z : {int(RoomZone(0)), int(DoorZone(1)), 2, int(StairZone(7))}) {
        EXPECT_FALSE(stairs.IsVirtual(z)) << z;
        EXPECT_DOUBLE_EQ(stairs.KV(z), 1.0) << z;
        EXPECT_EQ(stairs.NextLevel(z), -1) << z;
    }
    // These two have no neutral answer, so a caller must know that the code is a flight or ramp in
    // the list before asking.
    EXPECT_THROW(stairs.IsFlat(RoomZone(0)), EQvAssertion);
    EXPECT_THROW(stairs.IsStair(StairZone(7)), EQvAssertion);
}
