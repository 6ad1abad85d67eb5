/*
 * Checks how a building plan becomes the input of the zone fire model and how the results return
 * to the plan. RoomToOvindra hands over the rooms that take part, DoorToOvindra spreads the
 * openings over a matrix indexed by those rooms, and ZoneMathToRoom writes the computed times back
 * by room ID. The tests keep that order, with the model run between the last two steps. Three of
 * them share one two-floor plan, in which an excluded room, an excluded point and a corridor two
 * floors high make plan and model differ.
 */
#include "fire/u_GraphicXQOvindra.h"
#include "plan/GraphicXQTestUtils.h"
#include "zone/ZoneTestModel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Two floors at 0.1 m per pixel. Floor 0: the fire room A (10 x 5 m) with a window to the
// outside, a door to B, which spans both floors and has a door to the excluded store E;
// floor 1: the hall D joined to B by a door half a metre above the floor.
struct TTwoFloorPlan : TPlanFixture {
    // In the model A, B and D get the indexes 0, 1 and 2. E takes no part and gets none, so D
    // moves up to 2.
    TGraphicRoom *A, *B, *E, *D;
    TGraphicDoor *DoorAB, *Window, *DoorBE, *DoorBD;
    TCalcPoint *P1, *P2, *P3;

    TTwoFloorPlan()
    {
        Plan->SetFloorCount(2);
        for (int i = 0; i < 2; ++i) {
            TScale *scale = Floors.GetItem(i)->Scale();
            // 100 pixels stand for 10 m, so an outline of 100 by 50 pixels has an area of 50 and a
            // perimeter of 30. The scale belongs to the floor, so both floors need one.
            scale->Points = {QPoint(0, 0), QPoint(100, 0)};
            scale->SetLength(10);
            scale->Update();
        }
        A = AddRoom(QStringLiteral("Очаг"), RectOutline(0, 0, 100, 50), 0);
        A->Height = 3;
        A->StartLux = 50;
        A->Gd = 100;
        A->hr = 1.7;
        A->AutoPAvl = true;
        Plan->SetFireRoom(A);
        P1 = AddPoint(A, QStringLiteral("1"), QPoint(10, 10));
        P1->SetHr(1.7);
        // The excluded point stands between two that count, so a gap left in its place would show.
        P2 = AddPoint(A, QStringLiteral("2"), QPoint(20, 10));
        P2->SetInCalc(false);
        P3 = AddPoint(A, QStringLiteral("3"), QPoint(30, 10));
        P3->SetHr(1.5);
        P3->SetDist2Evak(2);

        B = AddRoom(QStringLiteral("Коридор"), RectOutline(100, 0, 100, 50), 0);
        B->Height = 6;
        B->StartLux = 40;
        B->hr = 1.7;
        // The outline gives 50, so an entered area of 40 shows which of the two reaches the model.
        B->SetS(40);
        B->StoreActiveFloorCount(2);
        E = AddRoom(QStringLiteral("Склад"), RectOutline(200, 0, 50, 50), 0);
        E->Height = 3;
        E->SetInCalc(false);
        D = AddRoom(QStringLiteral("Холл"), RectOutline(200, 0, 100, 50), 1);
        D->Height = 3;
        D->StartLux = 50;
        D->hr = 1.7;

        // The outline runs from x = 95 to 105 across the shared wall at 100, so it touches both A
        // and B. The window below crosses only the outer edge of A.
        DoorAB = MakeDoor(RectOutline(95, 20, 10, 8), 0, ptDoor, 0.9, 2, 0);
        Window = MakeDoor(RectOutline(40, -3, 20, 6), 0, ptWindow, 1.5, 1.2, 1.0);
        Window->Tv = 573;
        // Half open, unlike the other openings, so that the flow factor differs: 0.5 * 0.64 = 0.32
        // instead of 0.64.
        Window->opened_percent = 50;
        Window->tz = 30;
        DoorBE = MakeDoor(RectOutline(195, 20, 10, 8), 0, ptDoor, 1.2, 2.1, 0);
        // This outline is the same as that of the door to E; only the floor decides whether it
        // leads to D or to E.
        DoorBD = MakeDoor(RectOutline(195, 20, 10, 8), 1, ptOpening, 1.0, 2.0, 0.5);
        // Distinct IDs, as a project gives them, so that a mix-up shows.
        for (TClonableObject *obj :
             std::initializer_list<TClonableObject *>{A, B, E, D, DoorAB, Window, DoorBE, DoorBD})
            obj->SetID(Mapping.Add(obj, 0));
    }

    TGraphicDoor *MakeDoor(const QPolygon &AOutline, int AFloor, TProemType AType, double AWidth,
                           double AHeight, double ABottom)
    {
        TGraphicDoor *door = AddDoor(AOutline, AFloor, AType);
        door->Width = AWidth;
        door->Height = AHeight;
        door->Bottom = ABottom;
        door->opened_percent = 100;
        return door;
    }
};

// The sill is kept apart from the door because the same door can have a different one in each of
// its two cells.
struct TExpectedCell {
    int Row, Col;
    const TGraphicDoor *Door;
    double Bottom;
};

} // namespace

TEST(TGraphicXQOvindra, RoomsGoOverInCalcOrderWithTheirPointsInCalc)
{
    TTwoFloorPlan f;
    TZoneMath m;
    RoomToOvindra(*f.Plan, m);

    ASSERT_EQ(m.Room.size(), 3u) << "the excluded store is not handed over";
    struct TExpectedRoom {
        const TGraphicRoom *Plan;
        int Floor;
        double S, P;
        bool Fire;
        int Points;
    };
    // The corridor keeps the perimeter of its outline, 30, although its area was entered by hand.
    const TExpectedRoom expected[] = {
        {f.A, 0, 50, 30, true, 2},
        {f.B, 0, 40, 30, false, 0}, // entered area wins over the outline
        {f.D, 1, 50, 30, false, 0},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const TExpectedRoom &e = expected[i];
        const TRoom &room = *m.Room[i];
        // Entry 0 describes the room itself and the calculation points follow from 1, so the list
        // is one longer than the number of points.
        const TRoomData &d = *room.FDataList.at(0);
        // Without this check, IDs that were all 0 would pass the comparisons below.
        ASSERT_NE(e.Plan->ID(), 0u);
        EXPECT_EQ(room.FId, e.Plan->ID());
        EXPECT_EQ(d.FId, e.Plan->ID());
        EXPECT_EQ(d.name, e.Plan->Name());
        EXPECT_EQ(d.floor, e.Floor);
        EXPECT_NEAR(d.FS, e.S, 1e-9);
        EXPECT_NEAR(d.Fp, e.P, 1e-9);
        EXPECT_DOUBLE_EQ(d.Height, e.Plan->Height);
        EXPECT_DOUBLE_EQ(d.Lux, e.Plan->StartLux);
        EXPECT_DOUBLE_EQ(d.Gd, e.Plan->Gd);
        EXPECT_DOUBLE_EQ(d.hr, e.Plan->hr);
        EXPECT_EQ(room.AutoPAvl, e.Plan->AutoPAvl);
        EXPECT_EQ(d.IsOchag, e.Fire);
        EXPECT_EQ(room.FCalcPointCount, e.Points);
        ASSERT_EQ(room.FDataList.size(), size_t(e.Points) + 1);
    }

    // The point left out of the calculation leaves no gap among the entries.
    const TRoom &fire = *m.Room[0];
    ASSERT_TRUE(fire.FDataList[1] && fire.FDataList[2]);
    EXPECT_EQ(fire.FDataList[1]->CalcPointName, QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(fire.FDataList[1]->hr, 1.7);
    EXPECT_DOUBLE_EQ(fire.FDataList[1]->Dist2Evak, 0);
    // The third point of the plan takes entry 2, directly after the first one.
    EXPECT_EQ(fire.FDataList[2]->CalcPointName, QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(fire.FDataList[2]->hr, 1.5);
    EXPECT_DOUBLE_EQ(fire.FDataList[2]->Dist2Evak, 2);
    EXPECT_TRUE(fire.FDataList[2]->IsCalcPoint);
}

TEST(TGraphicXQOvindra, OpeningMatrixFilledCellByCell)
{
    TTwoFloorPlan f;
    TZoneMath m;
    RoomToOvindra(*f.Plan, m);
    DoorToOvindra(*f.Plan, m);

    // The door to the excluded store opens the corridor to the outside; the sill of the upper
    // door is raised by half the two-floor corridor's height in the corridor's row.
    const TExpectedCell expected[] = {
        {0, 0, f.Window, 1.0}, {0, 1, f.DoorAB, 0},   {1, 0, f.DoorAB, 0},
        {1, 1, f.DoorBE, 0},   {1, 2, f.DoorBD, 3.5}, {2, 1, f.DoorBD, 0.5},
    };
    // A cell on the diagonal holds the openings of that room to the outside. An opening between
    // two rooms stands in both cells, (r, c) and (c, r), as seen from the room of the row.
    ASSERT_EQ(m.Proems.size(), 3u);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(testing::Message() << "cell " << r << "," << c);
            const auto *e = std::find_if(std::begin(expected), std::end(expected),
                                         [&](const TExpectedCell &x) { return x.Row == r && x.Col == c; });
            const TProemList &cell = m.Proems.Cell(size_t(r), size_t(c));
            // A cell that is not listed must be empty, such as (0, 2), since A and D share no
            // opening.
            if (e == std::end(expected)) {
                EXPECT_TRUE(cell.empty());
                continue;
            }
            ASSERT_EQ(cell.size(), 1u);
            const TProem &p = cell[0];
            EXPECT_EQ(p.FId, e->Door->ID());
            EXPECT_DOUBLE_EQ(p.Width, e->Door->Width);
            EXPECT_DOUBLE_EQ(p.Height, e->Door->Height);
            // The sill depends on the row: the upper door has 0.5 + 6 / 2 = 3.5 seen from the
            // corridor, and its own 0.5 seen from the hall.
            EXPECT_DOUBLE_EQ(p.Bottom, e->Bottom);
            EXPECT_DOUBLE_EQ(p.Tv, e->Door->Tv);
            EXPECT_DOUBLE_EQ(p.Tz, e->Door->tz);
            EXPECT_EQ(p.OpenPercent, e->Door->opened_percent);
            EXPECT_DOUBLE_EQ(p.Mu, e->Door->opened_percent / 100.0 * 0.64);
            EXPECT_EQ(p.Floor, e->Door->Floor());
        }
    }
}

TEST(TGraphicXQOvindra, DoorTouchingThreeRoomsJoinsTheFirstTwoAndLooseDoorIsSkipped)
{
    TPlanFixture f;
    f.AddRoom(QStringLiteral("1"), RectOutline(0, 0, 50, 50));
    f.AddRoom(QStringLiteral("2"), RectOutline(50, 0, 50, 50));
    f.AddRoom(QStringLiteral("3"), RectOutline(0, 50, 100, 50));
    // This square covers the corner where the three rooms meet, so it touches all of them; the
    // next door touches none.
    f.AddDoor(RectOutline(45, 45, 10, 10));
    f.AddDoor(RectOutline(500, 500, 10, 10));
    TProemMatrix proems;
    // The matrix is filled directly here, without a model, so the test gives it the size for three
    // rooms itself.
    proems.Resize(3);
    DoorToOvindraProems(*f.Plan, proems);
    // r + c equals 1 only in the cells (0, 1) and (1, 0), the pair for the first two rooms.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(proems.Cell(size_t(r), size_t(c)).size(), (r + c == 1) ? 1u : 0u) << r << "," << c;
    EXPECT_EQ(proems.Count(), 2u) << "the cells without an opening hold nothing";
}

TEST(TGraphicXQOvindra, ComputedCriticalTimesComeBackByRoomId)
{
    TTwoFloorPlan f;
    // A value left from before, so that the reset of a room outside the model can be seen.
    f.E->SetTofp(99);
    TZoneMath m;
    m.ModelParams = TypicalModelParams();
    m.ModelParams.Tmodel = 300;
    m.ModelParams.step = 0.5;
    RoomToOvindra(*f.Plan, m);
    DoorToOvindra(*f.Plan, m);
    // The model needs the index among the rooms in the calculation, which can differ from the
    // position in the plan when a room is left out.
    m.ochag_room = f.Plan->FireRoomIdxInCalc();
    ASSERT_EQ(m.ochag_room, 0);
    SetProtectParams(m);
    ASSERT_TRUE(m.iCalc());

    ZoneMathToRoom(*f.Plan, &m);
    // The list leaves out E, so that its positions match the room indexes of the model.
    const TGraphicRoom *rooms[] = {f.A, f.B, f.D};
    for (size_t i = 0; i < std::size(rooms); ++i)
        EXPECT_DOUBLE_EQ(rooms[i]->Tofp(), m.Room[i]->FDataList[0]->t_OFP_max) << i;
    EXPECT_GT(f.A->Tofp(), 0) << "the fire room reaches a hazard within the run";
    EXPECT_EQ(f.E->Tofp(), 0) << "a room outside the model is reset";

    // A model room whose ID is not a room of the plan changes nothing.
    m.Room[0]->FDataList[0]->FId = f.DoorAB->ID();
    ZoneMathToRoom(*f.Plan, &m);
    EXPECT_EQ(f.A->Tofp(), 0);
    EXPECT_DOUBLE_EQ(f.B->Tofp(), m.Room[1]->FDataList[0]->t_OFP_max);

    // Without a model nothing may be touched, not even by the reset, so the 7 has to survive.
    f.B->SetTofp(7);
    ZoneMathToRoom(*f.Plan, nullptr);
    EXPECT_EQ(f.B->Tofp(), 7);
}
