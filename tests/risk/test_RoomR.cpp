// Risk rooms over the plan rooms: names, floors, heights, areas and fire frequencies, which rooms
// take part, and the links between a plan room and its risk room.
#include "base/FloatUtils.h"
#include "base/UtoRTFRisks.h"
#include "base/u_Floors.h"
#include "base/u_RtfEq.h"
#include "risk/RisksCommon.h"
#include "risk/uGeneralProject.h"
#include "risk/uRClasses.h"

#include <gtest/gtest.h>

namespace {

// Builds a small plan of one floor with rooms and unions, links each plan room to a risk room in
// both directions, and checks what the risk side derives from the plan. Captions, heights, areas
// and fire frequencies are read through the link, so a change on the plan room shows in the risk
// room at once. The tests then break that link, by deleting rooms, by taking their category away
// or by freeing either side, and check that the risk room, the list and the result item notice it.
QPolygon Rect(int x, int y, int w, int h)
{
    return QPolygon{QPoint(x, y), QPoint(x + w, y), QPoint(x + w, y + h), QPoint(x, y + h)};
}

// One floor at 0.5 m per pixel with its rooms, unions and risk rooms. The risk rooms are
// declared last so that they go first, as the assessment frees them before the plan.
struct TPlan {
    TFloorList Floors{true};
    TGraphicRoomList Rooms{true};
    TRoomUnionList Unions{true};
    TRoomRList RiskRooms;
    // Borrowed pointer to the floor that the list took over in the constructor; rooms and unions
    // get it as their parent.
    TFloor *Floor = nullptr;

    TPlan()
    {
        auto newFloor = std::make_unique<TFloor>();
        newFloor->SetName(QStringLiteral("Этаж 1"));
        // Two points 10 pixels apart with a length of 5 give 0.5 m per pixel, so an outline of 20
        // by 10 pixels is 10 m by 5 m, or 50 m². Update comes last, when the points and the length
        // are both known.
        newFloor->Scale()->AddPoint(QPoint(0, 0));
        newFloor->Scale()->AddPoint(QPoint(10, 0));
        newFloor->Scale()->SetLength(5);
        newFloor->Scale()->Update();
        Floor = Floors.Add(std::move(newFloor));
    }

    // Sets the link on both sides, since neither SetParent nor SetRoomExt is relied on to do the
    // other's half. The raw pointer given to the plan room stays good after the move, because
    // moving a unique_ptr does not move the object it holds.
    TRoomR *Attach(TGraphicRoom *ARoom)
    {
        auto newRisk = std::make_unique<TRoomR>();
        newRisk->SetParent(ARoom);
        ARoom->SetRoomExt(newRisk.get());
        auto *risk = RiskRooms.Add(std::move(newRisk));
        return risk;
    }

    // The plan room goes into its list first and is linked afterwards through the pointer that Add
    // returns. The defaults give a room with fire-load category 1 and a height of 3, so a test
    // names just the values it is about.
    TRoomR *AddRoom(const QString &AName, const QPolygon &AOutline, int AQualityId = 1, double AHeight = 3)
    {
        auto newRoom = std::make_unique<TGraphicRoom>(0);
        newRoom->SetName(AName);
        newRoom->Bounds = AOutline;
        newRoom->QualityId = AQualityId;
        newRoom->Height = AHeight;
        newRoom->SetParent(Floor);
        auto *room = Rooms.Add(std::move(newRoom));
        return Attach(room);
    }

    // Takes risk rooms but includes their plan rooms, as the union lives on the plan side. The
    // union then gets a risk room of its own through the same Attach, which is what lets it
    // replace its members in the risk list.
    TRoomR *AddUnion(const QString &AName, std::initializer_list<TRoomR *> AMembers)
    {
        auto newU = std::make_unique<TRoomUnion>(0);
        newU->SetName(AName);
        newU->QualityId = 1;
        newU->SetParent(Floor);
        auto *u = Unions.Add(std::move(newU));
        for (TRoomR *member : AMembers)
            u->Include(member->GetRoom());
        return Attach(u);
    }
};

} // namespace

TEST(TRoomR, NamesFloorAndHeight)
{
    TFormatSettingsScope scope(QLatin1Char(','));
    TPlan plan;
    TRoomR *shop = plan.AddRoom(QStringLiteral("Цех"), Rect(0, 0, 20, 10), 1, 3.25);
    EXPECT_EQ(shop->Name(), QStringLiteral("Цех"));
    EXPECT_EQ(shop->GetName(), QStringLiteral("Цех")) << "the model-object name follows the room";
    EXPECT_EQ(shop->FloorName(), QStringLiteral("Этаж 1"));
    EXPECT_EQ(shop->NameFloorName(), QStringLiteral("Цех (Этаж 1)"));
    shop->IsHall = true;
    EXPECT_EQ(shop->NameFloorName(), QStringLiteral("Цех (Этаж 1) - зальное"));
    EXPECT_EQ(shop->HeightStr(), QStringLiteral("3,25"));
    EXPECT_FALSE(shop->IsUnionRoom());

    // A category of -1 takes the room out of the assessment; the caption goes empty although the
    // name and the floor are still set.
    shop->GetRoom()->QualityId = -1;
    EXPECT_EQ(shop->NameFloorName(), QString()) << "a room that takes no part has no caption";

    // A stair over two floors is named with both, never as a room of its lowest floor alone.
    TRoomR *stair = plan.AddRoom(QStringLiteral("Лестница"), Rect(30, 0, 40, 10), 1, 6);
    // The room still hangs on the first floor as its parent; the count of 2 alone turns the floor
    // part of the caption into a range.
    stair->GetRoom()->StoreActiveFloorCount(2);
    EXPECT_EQ(stair->NameFloorName(), QStringLiteral("Лестница (Этаж №1-2)"));
}

TEST(TRoomR, WithoutARoom)
{
    TRoomR loose;
    EXPECT_TRUE(loose.IsDeleted());
    EXPECT_FALSE(loose.IsUnionRoom());
    EXPECT_EQ(loose.Name(), QString());
    EXPECT_EQ(loose.FloorName(), QString());
    EXPECT_EQ(loose.NameFloorName(), QString());
    EXPECT_EQ(loose.HeightStr(), QString());
    EXPECT_EQ(loose.Square(), 0);
    EXPECT_EQ(loose.QualityValue(), 0);
    // The defaults of a new risk room hold without a plan room: this probability is preset, while
    // the flags below start as false.
    EXPECT_DOUBLE_EQ(loose.ExitProbability, 0.001);
    EXPECT_FALSE(loose.Soue || loose.Spdz || loose.Aps || loose.Aupt || loose.Opr || loose.IsHall);
}

TEST(TRoomR, UnionStandsInForItsMembers)
{
    TFormatSettingsScope scope(QLatin1Char(','));
    TPlan plan;
    // The room called Б is added before А, so the expected «А, Б» proves that the union sorts the
    // names rather than keeping the order of inclusion. The heights go by value instead: 3 of Б
    // comes before 4,5 of А.
    TRoomR *a = plan.AddRoom(QStringLiteral("Б"), Rect(0, 0, 20, 10), 1, 3);
    TRoomR *b = plan.AddRoom(QStringLiteral("А"), Rect(20, 0, 20, 20), 1, 4.5);
    TRoomR *u = plan.AddUnion(QString(), {a, b});

    EXPECT_TRUE(a->IsDeleted());
    EXPECT_TRUE(b->IsDeleted());
    EXPECT_FALSE(u->IsDeleted());
    EXPECT_TRUE(u->IsUnionRoom());
    EXPECT_EQ(u->Name(), QStringLiteral("А, Б")) << "default name of the union alone";
    u->GetRoom()->SetName(QStringLiteral("Участок"));
    EXPECT_EQ(u->Name(), QStringLiteral("Участок (А, Б)"));
    EXPECT_EQ(u->HeightStr(), QStringLiteral("3 (Б), 4,5 (А)"));
    // 20 by 10 pixels are 50 m² and 20 by 20 pixels are 100 m² at this scale; the union adds up
    // its members.
    EXPECT_DOUBLE_EQ(u->Square(), 50 + 100);

    // Three risk rooms were added, but after the refresh the list enumerates the union alone.
    // Counting the members as well would take their area and frequency twice.
    plan.RiskRooms.NeedUpdate();
    ASSERT_EQ(plan.RiskRooms.Count(), 1);
    EXPECT_EQ(plan.RiskRooms.GetItem(0), u);

    // A member that dies leaves the union below two live members: the union drops out and
    // the remaining member takes part again.
    a->GetRoom()->Delete();
    EXPECT_TRUE(u->IsDeleted());
    EXPECT_FALSE(b->IsDeleted());
}

TEST(TRoomRList, AreasFrequenciesAndLookUp)
{
    TPlan plan;
    TRoomR *store = plan.AddRoom(QStringLiteral("Склад"), Rect(0, 0, 20, 10), 3);   // 50 m²
    TRoomR *office = plan.AddRoom(QStringLiteral("Офис"), Rect(0, 20, 20, 20), 4);  // 100 m²
    TRoomR *none = plan.AddRoom(QStringLiteral("Тамбур"), Rect(0, 40, 10, 10), -1); // no category
    // Differs from the first store in letter case alone, so that it can take over the look-up once
    // the first one is deleted. Its outline of 10 by 10 pixels is 25 m².
    TRoomR *twin = plan.AddRoom(QStringLiteral("СКЛАД"), Rect(0, 60, 10, 10), 1);
    // Index 1 is the office, the second room added. Its outline gives 100 m², so the 120 expected
    // below can come from the typed value alone.
    plan.Rooms.GetItem(1)->SetS(120); // typed area wins over the outline
    plan.Rooms.NeedUpdate();

    EXPECT_DOUBLE_EQ(store->Square(), 50);
    EXPECT_DOUBLE_EQ(office->Square(), 120);
    EXPECT_NEAR(store->QualityValue(), 50 * 9E-5, 1E-15);
    EXPECT_EQ(none->QualityValue(), 0);
    EXPECT_TRUE(none->IsDeleted());

    // Each term is the area times the frequency per m² of the category: 0.0045 for category 3,
    // 0.00072 for category 4 and 0.00055 for category 1, together 0.00577. The room without a
    // category adds nothing, although it has an outline of 25 m².
    const double expected = 50 * 9E-5 + 120 * 6E-6 + 25 * 2.2E-5;
    // The sum is asked for before the list is refreshed, so it must itself leave out rooms that
    // take no part.
    EXPECT_NEAR(plan.RiskRooms.SumQualityValue(), expected, 1E-15);
    plan.RiskRooms.NeedUpdate();
    EXPECT_EQ(plan.RiskRooms.Count(), 3) << "the room without a category is not enumerated";

    EXPECT_EQ(plan.RiskRooms.FindByName(QStringLiteral("склад")), store) << "the first of equal names";
    EXPECT_EQ(plan.RiskRooms.FindByName(QStringLiteral("тамбур")), nullptr) << "only live rooms";
    // No NeedUpdate follows this deletion on purpose: the look-up and the sum have to ask the
    // rooms themselves whether they are still live.
    store->GetRoom()->Delete();
    EXPECT_EQ(plan.RiskRooms.FindByName(QStringLiteral("Склад")), twin);
    EXPECT_NEAR(plan.RiskRooms.SumQualityValue(), 120 * 6E-6 + 25 * 2.2E-5, 1E-15)
        << "a room deleted on the plan drops out before the list is told";

    // An empty list gives a sum of 0 and no room, not an error.
    TRoomRList empty;
    EXPECT_EQ(empty.SumQualityValue(), 0);
    EXPECT_EQ(empty.FindByName(QStringLiteral("Склад")), nullptr);
}

TEST(TRoomR, UnknownFireLoadCategoryIsRefused)
{
    TPlan plan;
    // Category 12 is unknown, which differs from -1: it raises an error instead of counting as 0.
    // The sum lets the same error through, so a total is not returned with one room silently
    // missing.
    TRoomR *room = plan.AddRoom(QStringLiteral("Цех"), Rect(0, 0, 10, 10), 12);
    EXPECT_THROW(room->QualityValue(), EQvError);
    EXPECT_THROW(plan.RiskRooms.SumQualityValue(), EQvError);
}

TEST(TRoomR, LeastEvacuationProbabilityAndClearing)
{
    TRoomR room;
    // Without risks the least probability is 0. The values after it are all above 0, so a search
    // that started its minimum from that 0 would wrongly keep it; the repeated 0.3 checks equal
    // values.
    EXPECT_EQ(room.MinPe(), 0);
    for (double pe : {0.5, 0.3, 0.3, 0.7}) {
        TPromRisk risk;
        risk.Pe = pe;
        room.RiskList().append(risk);
    }
    EXPECT_DOUBLE_EQ(room.MinPe(), 0.3);

    TGroup g1;
    TGroup g2;
    // The entry is found by the address of the group and can be used on the first request without
    // adding it. Later calls with the same address reach the same entry, which is how the hours
    // set here are read back at the end.
    room.SelfGroups().GetItem(&g1)->RiskList().append(TPromRisk());
    room.SelfGroups().GetItem(&g2)->RiskList().append(TPromRisk());
    room.SelfGroups().GetItem(&g2)->HoursInDay = 4;
    room.ClearRisks();
    EXPECT_TRUE(room.RiskList().isEmpty());
    EXPECT_TRUE(room.SelfGroups().GetItem(&g1)->RiskList().isEmpty());
    EXPECT_TRUE(room.SelfGroups().GetItem(&g2)->RiskList().isEmpty());
    EXPECT_EQ(room.SelfGroups().GetItem(&g2)->HoursInDay, 4) << "only the risks go";
}

TEST(TRoomR, FreeingEitherSideLeavesNoDanglingLink)
{
    {
        // The plan room outlives the risk room here, so the risk room's destructor has to clear
        // the pointer the plan room holds.
        TGraphicRoom room;
        {
            TRoomR risk;
            risk.SetParent(&room);
            room.SetRoomExt(&risk);
        }
        EXPECT_EQ(room.RoomExt(), nullptr);
    }
    // Now the risk room is the one that survives. Its name came from the plan room, so after that
    // room has gone it must read as empty instead of following the old pointer.
    TRoomR risk;
    {
        TGraphicRoom room;
        room.SetName(QStringLiteral("Цех"));
        risk.SetParent(&room);
        room.SetRoomExt(&risk);
        EXPECT_EQ(risk.Name(), QStringLiteral("Цех"));
    }
    EXPECT_EQ(risk.GetRoom(), nullptr);
    EXPECT_TRUE(risk.IsDeleted());
    EXPECT_EQ(risk.Name(), QString());
}

TEST(TResultItem, EmptyWithoutALiveRoom)
{
    TPlan plan;
    TRoomR *room = plan.AddRoom(QStringLiteral("Цех"), Rect(0, 0, 10, 10));
    TResultItem none(nullptr, QStringLiteral("1"));
    TResultItem item(room, QStringLiteral("2"));
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_FALSE(item.IsEmpty());
    room->GetRoom()->QualityId = -1;
    EXPECT_TRUE(item.IsEmpty());
    // The category leaves -1 before the deletion, so the last check does not rest on the value
    // tried just before.
    room->GetRoom()->QualityId = 0;
    room->GetRoom()->Delete();
    EXPECT_TRUE(item.IsEmpty());
}

TEST(RisksCommon, RiskValueAsRtfDocument)
{
    TFormatSettingsScope scope(QLatin1Char(','));
    const QString rtf = RiskValueToRtfPar(2.3E-6L);
    // The whole document is compared: header, one centred bold paragraph with an EQ field, and the
    // closing brace. The expected text goes through RtfAddEqFieldResults too, so the field results
    // are made the same way on both sides.
    EXPECT_EQ(rtf, RtfAddEqFieldResults(
                       RisksRtfHeader() +
                       QStringLiteral("{\\pard\\qc\\b {\\field{\\*\\fldinst{\\fs24\\f1\\insrsid1 EQ "
                                      "2,30·10\\\\s\\\\up6(-6)}}}}") +
                       QStringLiteral("}")));
    // A value that needs no power of ten stands in the field as a plain number.
    EXPECT_TRUE(RiskValueToRtfPar(0.5L).contains(QStringLiteral(" EQ 0,5}")));
}
