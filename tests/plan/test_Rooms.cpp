/*
 * Tests rooms, the unions that join them, and the narrowings, name map, extension and name mark
 * that depend on a room. Lists own their rooms and unions; a union and its members only point at
 * each other, so freeing or deleting one side has to show on the other. Deletion is a mark that
 * can be taken back, and a union derives its state, bounds, default name and fire from the members
 * still live. Copying between two models matches objects by ID and leaves a scenario's own data
 * alone.
 */
#include "plan/u_XqClasses.h"

#include "PlanTestUtils.h"
#include "base/FloatUtils.h"
#include "base/u_Errors.h"

#include <gtest/gtest.h>

namespace {

TGraphicRoom *AddRoom(TGraphicRoomList &ARooms, const QString &AName, const QPolygon &AOutline,
                      int AFloor = 0)
{
    auto room = std::make_unique<TGraphicRoom>(AFloor);
    room->SetName(AName);
    room->Bounds = AOutline;
    return ARooms.Add(std::move(room));
}

// A union of rooms on floor 0 in one list pair.
struct TUnionFixture {
    TGraphicRoomList Rooms{true};
    TRoomUnionList Unions{true};
    TRoomUnion *Union = nullptr;
    TUnionFixture() { Union = Unions.Add(std::make_unique<TRoomUnion>(0)); }
};

} // namespace

// The outline is in pixels and the argument is the length of one pixel: 10 x 5 px at 0.5 gives 50
// * 0.25 = 12.5, and the perimeter 30 * 0.5 = 15. A value set by hand ends the automatic mode, and
// from then on the scale has no effect.
TEST(TGraphicRoom, AreaAndPerimeter)
{
    TGraphicRoom room;
    room.Bounds = RectOutline(0, 0, 10, 5);
    EXPECT_TRUE(room.AutoS());
    EXPECT_DOUBLE_EQ(room.GetS(0.5), 12.5);
    EXPECT_DOUBLE_EQ(room.CalcP(0.5), 15);
    room.SetS(20);
    EXPECT_FALSE(room.AutoS());
    EXPECT_DOUBLE_EQ(room.GetS(0.5), 20);
    EXPECT_DOUBLE_EQ(room.GetS(3), 20);
}

TEST(TGraphicRoom, FloorSpanAndFullName)
{
    TGraphicRoomList rooms(true);
    TGraphicRoom *room = AddRoom(rooms, QStringLiteral("Зал"), RectOutline(0, 0, 10, 10), 2);
    for (int bad : {0, -3}) {
        room->StoreActiveFloorCount(5);
        room->StoreActiveFloorCount(bad);
        EXPECT_EQ(room->ActiveFloorCount(), 1);
    }
    EXPECT_EQ(room->FullName(), QStringLiteral("Зал (Этаж №3)"));
    room->StoreActiveFloorCount(3);
    // Floors count from 0 in the data and from 1 in the name: floor 2 with a count of 3 covers 2
    // to 4, shown as 3-5.
    EXPECT_EQ(room->GetTopFloor(), 4);
    EXPECT_EQ(room->FullName(), QStringLiteral("Зал (Этаж №3-5)"));
}

TEST(TGraphicRoom, OnsetTimeRoundsHalfToEven)
{
    TGraphicRoom room;
    struct Case {
        double Tofp;
        int At;
        bool Blocked;
    };
    // The room is blocked from the rounded onset on. 60.5 rounds to 60 and so blocks at 60, where
    // rounding up would give 61; 58.5 gives 58 and 59.5 gives 60. An onset of 0 means none: even
    // 1000 is not blocked.
    const Case cases[] = {{59.5, 59, false}, {59.5, 60, true}, {60.5, 60, true}, {58.5, 58, true},
                          {0, 1000, false},  {-5, 0, false},   {10, -1, false}};
    for (const Case &c : cases) {
        room.SetTofp(c.Tofp);
        EXPECT_EQ(room.CheckOfp(c.At), c.Blocked) << c.Tofp << " at " << c.At;
    }
}

TEST(TGraphicRoom, MultiFloorRoomAsksTheListWhetherItIsInCalc)
{
    TGraphicRoomList rooms(true);
    TGraphicRoom *room = AddRoom(rooms, QStringLiteral("A"), RectOutline(0, 0, 10, 10));
    int asked = 0;
    rooms.OnGetInCalcRoom = [&](TGraphicRoom *, bool &AInCalc) {
        ++asked;
        AInCalc = false;
    };
    // A room on one floor answers without the callback; only with a second floor is the list
    // asked, and its answer is taken as it stands.
    EXPECT_TRUE(room->IsInCalc());
    EXPECT_EQ(asked, 0);
    room->StoreActiveFloorCount(2);
    EXPECT_FALSE(room->IsInCalc());
    EXPECT_GT(asked, 0);
    // A deleted room stays out whatever the floors say.
    rooms.OnGetInCalcRoom = [](TGraphicRoom *, bool &AInCalc) { AInCalc = true; };
    room->Delete();
    EXPECT_FALSE(room->IsInCalc());
}

TEST(TGraphicRoom, AssignKeepsScenarioDataOfARoomWithID)
{
    TGraphicRoom base;
    base.SetID(7);
    base.SetName(QStringLiteral("Зал"));
    base.Bounds = RectOutline(5, 5, 20, 10);
    base.hr = 1.7;
    base.StartLux = 50;
    base.Height = 3.5;
    base.KindId = 1;
    base.SetS(42);
    base.StoreActiveFloorCount(2);
    base.Gd = 1000;
    base.QualityId = 4;
    base.SetFire(true);
    base.AutoPAvl = true;
    base.SetTofp(30);
    base.Mark()->SetPoint(QPoint(3, 4));

    TGraphicRoom scenario;
    scenario.SetID(7);
    scenario.SetTofp(90);
    // Both rooms have ID 7, which makes this a copy from base to scenario: the descriptive
    // properties and the mark's position travel, while Fire, AutoPAvl and the 90 set above stay.
    scenario.Assign(&base);
    EXPECT_EQ(scenario.StoredName(), QStringLiteral("Зал"));
    EXPECT_EQ(scenario.Bounds, base.Bounds);
    EXPECT_DOUBLE_EQ(scenario.hr, 1.7);
    EXPECT_DOUBLE_EQ(scenario.StartLux, 50);
    EXPECT_DOUBLE_EQ(scenario.Height, 3.5);
    EXPECT_EQ(scenario.KindId, 1);
    EXPECT_DOUBLE_EQ(scenario.S(), 42);
    EXPECT_EQ(scenario.ActiveFloorCount(), 2);
    EXPECT_DOUBLE_EQ(scenario.Gd, 1000);
    EXPECT_EQ(scenario.QualityId, 4);
    EXPECT_EQ(scenario.Mark()->Point(), QPoint(3, 4));
    // Scenario data stays.
    EXPECT_FALSE(scenario.Fire());
    EXPECT_FALSE(scenario.AutoPAvl);
    EXPECT_DOUBLE_EQ(scenario.Tofp(), 90);

    // Without an ID on either side no value travels, only the object data.
    TGraphicRoom plainSource, plain;
    plainSource.Height = 9;
    plainSource.Bounds = RectOutline(0, 0, 1, 1);
    plain.Assign(&plainSource);
    EXPECT_DOUBLE_EQ(plain.Height, 0);
    EXPECT_EQ(plain.Bounds, plainSource.Bounds);

    // The full copy takes everything.
    TGraphicRoom full;
    full.AssignAll(&base);
    EXPECT_TRUE(full.Fire());
    EXPECT_TRUE(full.AutoPAvl);
    EXPECT_DOUBLE_EQ(full.Tofp(), 30);

    TGraphicDoor door;
    EXPECT_THROW(scenario.Assign(&door), EQvAssertion);
}

TEST(TGraphicRoom, PropertyKeys)
{
    TGraphicRoom a, b;
    a.SetID(1);
    struct Case {
        const char *Key;
        bool Synced;
    };
    // Keys marked false are not carried over from the base model. Case does not matter, as tofp
    // shows, and an unknown key raises the assertion instead of returning false, so a misspelt key
    // is noticed.
    const Case cases[] = {{"NAME", true},      {"INCALC", false},   {"LEVEL", true},
                          {"HR", true},        {"STARTLUX", true},  {"HEIGHT", true},
                          {"KINDID", true},    {"S", true},         {"ACTIVEFLOORCOUNT", true},
                          {"GD", true},        {"QUALITYID", true}, {"FIRE", false},
                          {"AUTOPAVL", false}, {"tofp", false}};
    for (const Case &c : cases)
        EXPECT_EQ(a.IsSyncable(QString::fromLatin1(c.Key)), c.Synced) << c.Key;
    EXPECT_THROW(a.IsSyncable(QStringLiteral("WIDTH")), EQvAssertion);

    b.SetTofp(12);
    b.SetS(3);
    EXPECT_FALSE(a.SameProp(QStringLiteral("TOFP"), &b));
    // Not being syncable does not stop AssignProp: TOFP is copied on request. FIRE, further down,
    // is different: a stays without fire although b has it.
    EXPECT_TRUE(a.AssignProp(QStringLiteral("TOFP"), &b));
    EXPECT_TRUE(a.SameProp(QStringLiteral("TOFP"), &b));
    a.AssignProp(QStringLiteral("S"), &b);
    EXPECT_DOUBLE_EQ(a.S(), 3);
    // The floor span compares floor and count together.
    b.SetFloor(1);
    EXPECT_FALSE(a.SameProp(QStringLiteral("ACTIVEFLOORCOUNT"), &b));
    b.SetFire(true);
    a.AssignProp(QStringLiteral("FIRE"), &b);
    EXPECT_FALSE(a.Fire());
}

TEST(TRoomUnion, DeletedBelowTwoLiveMembers)
{
    TUnionFixture f;
    TGraphicRoom *r1 = AddRoom(f.Rooms, QStringLiteral("1"), RectOutline(0, 0, 10, 10));
    TGraphicRoom *r2 = AddRoom(f.Rooms, QStringLiteral("2"), RectOutline(10, 0, 10, 10));
    TGraphicRoom *r3 = AddRoom(f.Rooms, QStringLiteral("3"), RectOutline(20, 0, 10, 10));
    // A union with fewer than two live members counts as deleted, so a new one starts out that
    // way.
    EXPECT_TRUE(f.Union->IsDeleted());
    ASSERT_TRUE(f.Union->Include(r1));
    ASSERT_TRUE(f.Union->Include(r2));
    ASSERT_TRUE(f.Union->Include(r3));
    EXPECT_EQ(f.Unions.Count(), 1);
    EXPECT_TRUE(r1->InUnion());
    EXPECT_EQ(r1->UnionRoom(), f.Union);

    r1->Delete();
    r2->Delete();
    EXPECT_TRUE(f.Union->IsDeleted());
    EXPECT_FALSE(r3->InUnion());
    // The union became deleted by way of its rooms, without a call on the list of unions, so the
    // list is told to refresh before Count is asked.
    f.Unions.NeedUpdate();
    EXPECT_EQ(f.Unions.Count(), 0);
    // Deleted members stay in the union. Bringing back r2 makes two live ones with r3, and the
    // union is alive again without a new Include.
    r2->SetDeleted(false);
    EXPECT_FALSE(f.Union->IsDeleted());
    f.Unions.NeedUpdate();
    EXPECT_EQ(f.Unions.Count(), 1);

    // Geometry and area come from the live members.
    EXPECT_EQ(f.Union->BoundsRect(), QRect(10, 0, 20, 10));
    EXPECT_TRUE(f.Union->InPlace(QPoint(25, 5)));
    EXPECT_FALSE(f.Union->InPlace(QPoint(5, 5)));
    EXPECT_DOUBLE_EQ(f.Union->GetS(1), 200);
    f.Union->SetS(7);
    EXPECT_DOUBLE_EQ(f.Union->GetS(1), 7);
    EXPECT_FALSE(f.Union->FetchFire());
    r3->SetFire(true);
    EXPECT_TRUE(f.Union->FetchFire());
}

TEST(TRoomUnion, IncludeRefusalsAndExclude)
{
    TUnionFixture f;
    auto *other = f.Unions.Add(std::make_unique<TRoomUnion>(0));
    TGraphicRoom *a = AddRoom(f.Rooms, QStringLiteral("a"), RectOutline(0, 0, 10, 10));
    TGraphicRoom *b = AddRoom(f.Rooms, QStringLiteral("b"), RectOutline(10, 0, 10, 10));
    TGraphicRoom *upstairs = AddRoom(f.Rooms, QStringLiteral("c"), RectOutline(0, 0, 10, 10), 1);
    TGraphicRoom *d = AddRoom(f.Rooms, QStringLiteral("d"), RectOutline(0, 20, 10, 10));

    ASSERT_TRUE(f.Union->Include(a));
    EXPECT_FALSE(f.Union->Include(upstairs)); // another floor
    EXPECT_FALSE(f.Union->Include(a));        // already a member
    // b has to join before a is offered to the other union: with a alone, the first union would
    // not count as live and the refusal below would lose its reason.
    ASSERT_TRUE(f.Union->Include(b));
    ASSERT_TRUE(other->Include(d));
    EXPECT_FALSE(other->Include(a)); // a is in a live union

    EXPECT_FALSE(other->Exclude(a));
    EXPECT_TRUE(f.Union->Exclude(a));
    EXPECT_EQ(a->UnionRoom(), nullptr);
    EXPECT_EQ(f.Union->Count(), 1);
    EXPECT_TRUE(f.Union->IsDeleted());
    EXPECT_FALSE(f.Union->Exclude(a));
}

TEST(TRoomUnion, DefaultNameFromSortedMemberNames)
{
    TUnionFixture f;
    for (const char *name : {"б", "А", "в"})
        f.Union->Include(AddRoom(f.Rooms, QString::fromUtf8(name), RectOutline(0, 0, 10, 10)));
    // The rooms were added as б, А, в, and the name lists them sorted. Item 1 is therefore А, and
    // once it is deleted the name shrinks to the other two.
    EXPECT_EQ(f.Union->GetName(), QStringLiteral("А, б, в"));
    f.Rooms.GetItem(1)->Delete();
    EXPECT_EQ(f.Union->GetName(), QStringLiteral("б, в"));

    // A stored name equal to the default name is dropped; any other stays.
    f.Union->SetName(QStringLiteral("б, в"));
    auto *named = f.Unions.Add(std::make_unique<TRoomUnion>(0));
    named->Include(AddRoom(f.Rooms, QStringLiteral("x"), RectOutline(0, 0, 10, 10)));
    named->Include(AddRoom(f.Rooms, QStringLiteral("y"), RectOutline(0, 0, 10, 10)));
    named->SetName(QStringLiteral("Холл"));
    // Dropping a stored name that equals the default lets the union's name go on following its
    // members; kept as text it would go stale with the next change.
    f.Unions.UpdateNames();
    EXPECT_TRUE(f.Union->IsDefaultName());
    EXPECT_EQ(named->StoredName(), QStringLiteral("Холл"));

    EXPECT_EQ(f.Unions.IndexOfName(QStringLiteral("холл")), 1);
    EXPECT_EQ(f.Unions.FindByName(QStringLiteral("Б, В")), f.Union);
    EXPECT_EQ(f.Unions.FindByName(QStringLiteral("нет")), nullptr);
}

TEST(TRoomUnion, TextsOfMembers)
{
    TUnionFixture f;
    TGraphicRoom *a = AddRoom(f.Rooms, QStringLiteral("A"), RectOutline(0, 0, 10, 10));
    TGraphicRoom *b = AddRoom(f.Rooms, QStringLiteral("B"), RectOutline(10, 0, 10, 10));
    f.Union->Include(a);
    f.Union->Include(b);
    b->SetFire(true);
    // Only b is on fire, yet a is marked too, because a room in a union shares the fire of its
    // fellow members. FullNameWithOchag below looks at the room itself and marks b only.
    EXPECT_EQ(a->DispName(), QStringLiteral("A (входит в \"A, B\") (в очаге)"));
    EXPECT_EQ(a->GetHintText(),
              QStringLiteral(
                  "Помещение: A (входит в \"A, B\") (в очаге)\n\rВходит в объединенное помещение: A, B"));
    TFormatSettingsScope comma(QLatin1Char(','));
    b->hr = 1.75;
    EXPECT_EQ(b->FullNameWithOchag(), QStringLiteral("B / 1,75 м (очаг)"));
    EXPECT_EQ(a->FullNameWithOchag(), QStringLiteral("A / 0 м"));
}

TEST(TRoomUnion, FreeingEitherSideLeavesNoDanglingLink)
{
    auto unionRoom = std::make_unique<TRoomUnion>();
    auto a = std::make_unique<TGraphicRoom>();
    auto b = std::make_unique<TGraphicRoom>();
    ASSERT_TRUE(unionRoom->Include(a.get()));
    ASSERT_TRUE(unionRoom->Include(b.get()));
    // The links are cleared from both sides: a freed room leaves the member list, and a freed
    // union resets the pointer of the rooms it lists.
    a.reset();
    EXPECT_EQ(unionRoom->Count(), 1);
    unionRoom.reset();
    EXPECT_EQ(b->UnionRoom(), nullptr);
}

// A copy kept outside any list (an undo step, a buffer) may point at a union that never listed it;
// freeing the union first and the copy afterwards must not touch the freed union.
TEST(TRoomUnion, CopyOutsideTheUnionOutlivesIt)
{
    auto unionRoom = std::make_unique<TRoomUnion>();
    auto member = std::make_unique<TGraphicRoom>();
    ASSERT_TRUE(unionRoom->Include(member.get()));
    auto copy = std::make_unique<TGraphicRoom>();
    // Sets the pointer of the copy alone; the union still counts one member. It cannot reset a
    // pointer it does not know of, so after its end the copy holds a stale address that its
    // destructor must not follow.
    copy->SetUnionRoom(unionRoom.get());
    EXPECT_EQ(unionRoom->Count(), 1);
    unionRoom.reset();
    EXPECT_EQ(member->UnionRoom(), nullptr);
    copy.reset(); // used to remove itself from the freed union
    SUCCEED();
}

TEST(TGraphicRoom, AssignTranslatesTheUnionByID)
{
    TTestMapping baseMap, scenMap;
    TGraphicRoomList baseRooms(&baseMap), scenRooms(&scenMap);
    TRoomUnionList baseUnions(&baseMap), scenUnions(&scenMap);
    auto newBaseUnion = std::make_unique<TRoomUnion>(0);
    newBaseUnion->SetID(50);
    auto *baseUnion = baseUnions.Add(std::move(newBaseUnion));
    auto newScenUnion = std::make_unique<TRoomUnion>(0);
    newScenUnion->SetID(50);
    auto *scenUnion = scenUnions.Add(std::move(newScenUnion));
    TGraphicRoom *baseRooms2[2];
    TGraphicRoom *scenRooms2[2];
    for (int i = 0; i < 2; ++i) {
        auto baseRoom = std::make_unique<TGraphicRoom>(0);
        baseRoom->SetID(10 + i);
        baseRoom->Bounds = RectOutline(10 * i, 0, 10, 10);
        baseRooms2[i] = baseRooms.Add(std::move(baseRoom));
        baseUnion->Include(baseRooms2[i]);
        auto scenRoom = std::make_unique<TGraphicRoom>(0);
        scenRoom->SetID(10 + i);
        scenRooms2[i] = scenRooms.Add(std::move(scenRoom));
    }
    // The scenario rooms were not put into a union directly. Assign takes the ID 50 of the base
    // room's union and joins the scenario's union with that ID; taking over the pointer would tie
    // the scenario to the base model.
    for (int i = 0; i < 2; ++i)
        scenRooms2[i]->Assign(baseRooms2[i]);
    EXPECT_EQ(scenRooms2[0]->UnionRoom(), scenUnion);
    EXPECT_EQ(scenUnion->Count(), 2);
    EXPECT_FALSE(scenUnion->IsDeleted());

    // Leaving the union in the base model follows into the scenario.
    baseUnion->Exclude(baseRooms2[1]);
    scenRooms2[1]->Assign(baseRooms2[1]);
    EXPECT_EQ(scenRooms2[1]->UnionRoom(), nullptr);
    EXPECT_EQ(scenUnion->Count(), 1);
}

TEST(TGraphicRoom, CorridorNarrowingsFromTheWidestDoor)
{
    TGraphicRoom hall;
    hall.KindId = 1;
    hall.Bounds = RectOutline(0, 0, 100, 20);
    TGraphicDoorList doors(true);
    // Across the bottom edge (edge 2), opening into the corridor (P3 inside).
    auto door = std::make_unique<TGraphicDoor>(ptDoor);
    door->Width = 1.2;
    door->Bounds = {QPoint(40, 25), QPoint(52, 25), QPoint(52, 15), QPoint(40, 15)};
    doors.Add(std::move(door));
    auto narrow = std::make_unique<TGraphicDoor>(ptDoor);
    narrow->Width = 0.8;
    narrow->Bounds = {QPoint(10, -5), QPoint(18, -5), QPoint(18, 5), QPoint(10, 5)};
    doors.Add(std::move(narrow));
    // An opening never narrows.
    auto opening = std::make_unique<TGraphicDoor>(ptOpening);
    opening->Width = 3;
    opening->Bounds = {QPoint(60, 25), QPoint(90, 25), QPoint(90, 15), QPoint(60, 15)};
    doors.Add(std::move(opening));

    ASSERT_TRUE(hall.RefreshNarrows(doors));
    // 0.6 is half of 1.2, the widest door, and goes to both long edges, 0 and 2. The 0.8 door on
    // edge 0 would give 0.4 and does not show, nor does the 1.5 that the opening would give.
    EXPECT_EQ(hall.Narrows, (QList<double>{0.6, 0, 0.6, 0}));

    QPolygon strip;
    ASSERT_TRUE(hall.NarrowBoundsByIndex(strip, 2, 0.1)); // 6 px deep along the bottom edge
    ASSERT_EQ(strip.size(), 4);
    EXPECT_EQ(strip.boundingRect(), QRect(QPoint(0, 14), QPoint(100, 20)));
    for (const QPoint &p : strip)
        EXPECT_TRUE(p.y() >= 14 && p.y() <= 20);
    EXPECT_FALSE(hall.NarrowBoundsByIndex(strip, 1, 0.1));
    EXPECT_FALSE(hall.NarrowBoundsByIndex(strip, 0, 0));
    EXPECT_FALSE(hall.NarrowBoundsByIndex(strip, 9, 0.1));

    hall.KindId = 0;
    EXPECT_FALSE(hall.RefreshNarrows(doors));
    EXPECT_TRUE(hall.Narrows.isEmpty());
}

TEST(TGraphicRoomList, FastNameMap)
{
    TGraphicRoomList rooms(true);
    EXPECT_THROW(rooms.FindByNameFast(QStringLiteral("A")), EQvAssertion);
    TGraphicRoom *first = AddRoom(rooms, QStringLiteral("A"), RectOutline(0, 0, 1, 1));
    TGraphicRoom *second = AddRoom(rooms, QStringLiteral("A"), RectOutline(0, 0, 1, 1));
    TGraphicRoom *unnamed = AddRoom(rooms, QString(), RectOutline(0, 0, 1, 1));
    rooms.PrepareFindByNameFast();
    // Of two equal names the later room wins, upper and lower case differ, and a room without a
    // name is found by its number in the list, counted from 1.
    EXPECT_EQ(rooms.FindByNameFast(QStringLiteral("A")), second);
    EXPECT_EQ(rooms.FindByNameFast(QStringLiteral("a")), nullptr);
    EXPECT_EQ(rooms.FindByNameFast(QStringLiteral("3")), unnamed);
    second->Delete();
    rooms.PrepareFindByNameFast();
    EXPECT_EQ(rooms.FindByNameFast(QStringLiteral("A")), first);
    rooms.EndFindByNameFast();
    EXPECT_THROW(rooms.FindByNameFast(QStringLiteral("A")), EQvAssertion);
}

namespace {
class TTestExtension : public TRoomExtension {
public:
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override
    {
        return std::make_unique<TTestExtension>();
    }
};
} // namespace

// The extension takes its ID and deleted state from its room, and without a room counts as
// deleted. It is declared outside the block so that it outlives the room, whose end has to reset
// the pointer.
TEST(TRoomExtension, AttachesOnceAndDetachesWhenTheRoomGoes)
{
    TTestExtension ext;
    EXPECT_TRUE(ext.IsDeleted());
    {
        TGraphicRoom room;
        room.SetID(33);
        ext.SetParent(&room);
        room.SetRoomExt(&ext);
        EXPECT_EQ(ext.ID(), 33u);
        EXPECT_EQ(ext.Room(), &room);
        EXPECT_FALSE(ext.IsDeleted());
        TGraphicRoom other;
        try {
            ext.SetParent(&other);
            FAIL() << "no assertion";
        } catch (const EQvAssertion &e) {
            EXPECT_EQ(e.text(), QStringLiteral("Read-only Parent"));
        }
        room.Delete();
        EXPECT_TRUE(ext.IsDeleted());
    }
    EXPECT_EQ(ext.Room(), nullptr);
    TCalcPoint notARoom;
    try {
        ext.SetParent(&notARoom);
        FAIL() << "no assertion";
    } catch (const EQvAssertion &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Invalid Parent"));
    }
}

TEST(TMarkRoom, CentredUntilMovedAndFollowsTheRoom)
{
    TFixedTextMeasurer measurer;
    SetTextMeasurer(&measurer);
    TGraphicRoom room;
    room.SetName(QStringLiteral("0123456789")); // 60 x 16
    room.Bounds = RectOutline(100, 100, 200, 100);
    TMarkRoom *mark = room.Mark();
    EXPECT_EQ(mark->GetText(), room.GetName());
    // The text is 60 x 16 and the room's centre (200, 150), so the mark starts at (170, 142).
    EXPECT_EQ(mark->ClipRect(), QRect(170, 142, 60, 16));
    EXPECT_FALSE(mark->IsFill());
    EXPECT_TRUE(mark->Move(10, 0));
    // After the move the position is kept relative to the room's corner: 170 + 10 - 100 = 80 and
    // 142 - 100 = 42. Shifting the room by 5 then takes the mark along, 105 + 80 = 185.
    EXPECT_EQ(mark->Point(), QPoint(80, 42));
    room.Bounds.translate(5, 5);
    EXPECT_EQ(mark->ClipRect(), QRect(185, 147, 60, 16));
    // The measurer is a local object, so its pointer must be withdrawn before the test ends. With
    // EXPECT checks only, this line is reached even after a failed one.
    SetTextMeasurer(nullptr);
}
