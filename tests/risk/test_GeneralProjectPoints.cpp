// What a scenario derives from its points: the start of evacuation in both methods, the
// evacuation probabilities, the non-evacuated persons, the fire-room area and the checked rooms.
#include "GeneralProjectFixture.h"

#include "risk/CalcPromRisks.h"

// Builds one model over a base plan whose room 0 has 100 m2, then marks that room as burning on
// the model's own plan. The area is thus set on the base plan and the fire on the model's, and the
// tests rely on both. Each test then puts in its points by hand and calls a single calculation.
class TAssessPointsTest : public TAssessTest {
protected:
    TAssessPointsTest()
    {
        BasePlan().AddFloor();
        AddBaseRoom(QStringLiteral("Склад"), 0, 1);
        BasePlan().Rooms.GetItem(0)->SetS(100);
        AddModels(1);
        Gp().SyncData(true);
        TGraphicXQ &plan = *Project->GetModel(1)->Ovindra();
        // The room's flag and the plan's reference to its fire room are set together, so both
        // point at the same room.
        plan.Rooms.GetItem(0)->SetFire(true);
        plan.SetFireRoom(plan.Rooms.GetItem(0));
    }
    // Gives null if the room's extension is not a TRoomR.
    TRoomR *RiskRoom(int AIndex)
    {
        return dynamic_cast<TRoomR *>(BasePlan().Rooms.GetItem(AIndex)->RoomExt());
    }
    TScenario &S() { return *Scen(0); }

    // The list takes ownership; the returned pointer is only for looking at the point while it
    // stays in the list. The blocking time is 300 s for each point made here.
    TResultItem *AddPoint(const QString &AName, TRoomR *ARoom, bool AChecked, double AStart = 0)
    {
        auto item = std::make_unique<TResultItem>(ARoom, AName, 300, false);
        item->Checked = AChecked;
        item->StartEvacTime = AStart;
        return S().CalcPointList().Add(std::move(item));
    }
};

TEST_F(TAssessPointsTest, PublicBuildingStartOfEvacuation)
{
    struct TCase {
        bool Checked;
        double ScenarioMin;
        double Expected; // s
        const char *What;
    };
    // For a checked point the smaller time wins: 0.05 min is 3 s and beats 6 s, while 0.2 min is
    // 12 s and loses. Rounding turns 0.123 min into 0.12 min, which is 7.2 s.
    const TCase cases[] = {
        {true, 0, 6, "fire room of 100 m2: 5 + 0.01 F, stored as 0.1 min"},
        {true, 0.05, 3, "a scenario time below that is taken"},
        {true, 0.2, 6, "a scenario time above it is not"},
        {false, 0.05, 3, "other points start at the scenario time"},
        {false, 0.123, 7.2, "rounded to 0.01 min"},
    };
    S().FireSiteSquare = 100;
    for (const TCase &c : cases) {
        S().CalcPointList().Clear();
        // 99 s matches no expected value, so a point the calculation passed over would fail the
        // test.
        TResultItem *p = AddPoint("1", RiskRoom(0), c.Checked, 99);
        S().SetStartEvacTimeMin(c.ScenarioMin);
        S().CalcStartEvacTime();
        EXPECT_NEAR(p->StartEvacTime, c.Expected, 1E-9) << c.What;
        // The expected value is rebuilt from the point's own times, so Pep must have been worked
        // out after the new start time was stored.
        EXPECT_DOUBLE_EQ(p->Pep, CalcPepProm(p->BlockTimeMin(), p->StartEvacTimeMin(), p->EvacTimeMin()))
            << c.What;
    }
    EXPECT_DOUBLE_EQ(FireRoomStartEvacTime(true, 0, 0), 5);
}

TEST_F(TAssessPointsTest, IndustrialStartOfEvacuationAndExitProbability)
{
    Gp().SetZdanieClass(bcF5_1);
    RiskRoom(1)->IsHall = true;
    RiskRoom(1)->ExitProbability = 0.5;
    struct TCase {
        QString Name;
        TRoomR *Room;
        bool Checked;
        std::int8_t Type;
        double Expected; // s
        const char *What;
    };
    // The kind of start time decides first: only type 0 is worked out. After that the room
    // matters, and a checked point in a hall starts at once, ahead of the 30 s for the fire floor.
    const TCase cases[] = {
        {"1", RiskRoom(1), true, 0, 0, "checked in a hall"},
        {"2", RiskRoom(0), true, 0, 30, "checked elsewhere"},
        {"3", RiskRoom(2), false, 0, 30, "on the fire floor"},
        {"4", RiskRoom(3), false, 0, 120, "on another floor"},
        {"5", RiskRoom(3), false, 2, 77, "a start time of another kind stays"},
        {"6", RiskRoom(1), true, 3, 77, "checked, of another kind"},
        {"7", nullptr, false, 0, 77, "no room"},
    };
    for (const TCase &c : cases) {
        TResultItem *p = AddPoint(c.Name, c.Room, c.Checked, 77);
        p->StartEvacTimeCalcType = c.Type;
    }
    S().SetStartEvacTimeMin(5); // moves nothing in this method
    S().CalcStartEvacTime();
    for (const TCase &c : cases) {
        const TResultItem *p = S().CalcPointList().FindByName(c.Name);
        EXPECT_DOUBLE_EQ(p->StartEvacTime, c.Expected) << c.What;
        // Without a room there is no exit probability to combine. Otherwise either way out is
        // enough: a Pep of 0.9 and an ExitProbability of 0.5 would give 1 - 0.1 * 0.5 = 0.95.
        if (c.Room == nullptr)
            EXPECT_EQ(p->Pe, 0) << c.What;
        else
            EXPECT_NEAR(p->Pe, 1 - (1 - p->Pep) * (1 - c.Room->ExitProbability), 1E-12) << c.What;
    }
    EXPECT_DOUBLE_EQ(PromStartEvacTime(false, false, true), 120);
}

TEST_F(TAssessPointsTest, IndividualFlowPointsKeepTheirStartInThePublicMethod)
{
    Base()->CommonOptions()->SetYVModelType(yvISM);
    // Both values are set by hand, so any recalculation would overwrite them visibly.
    TResultItem *p = AddPoint("1", RiskRoom(0), true, 42);
    p->Pep = 0.5;
    S().CalcStartEvacTime();
    EXPECT_DOUBLE_EQ(p->StartEvacTime, 42);
    EXPECT_DOUBLE_EQ(p->Pep, 0.5);
}

TEST_F(TAssessPointsTest, NonEvacuatedPersonsOfAPoint)
{
    struct TCase {
        double Block; // s
        std::int8_t Type;
        bool ByUser;
        int Neevac, NeevacByUser;
        const char *What;
    };
    // The need is 0.8 of the blocking time: 0.8 * 225 = 180 s equals 60 + 120 s, so the limit
    // itself already counts as too late, while 0.8 * 240 = 192 s leaves 12 s to spare.
    const TCase cases[] = {
        {225, 0, true, 7, 7, "start 1 + evacuation 2 >= need 3 min: nobody gets out in time"},
        {240, 0, true, 0, 0, "need 3.2 min: everybody does"},
        {240, 0, false, 0, 9, "the user's count stays without IsSetupByUser"},
        {225, -1, true, 4, 4, "individual-flow counts are not worked out here"},
    };
    for (const TCase &c : cases) {
        TResultItem p(nullptr, "1", c.Block, false);
        p.StartEvacTime = 60;
        p.EvacTime = 120;
        // Three different counts show where a result came from: 7 is everybody, 4 the previous
        // count, 9 the user's. In the last case 4 stays and is copied over the 9.
        p.PersonCount = 7;
        p.NeevacCount = 4;
        p.NeevacCountByUser = 9;
        p.StartEvacTimeCalcType = c.Type;
        S().CalcNeevacCountForItem(&p, c.ByUser);
        EXPECT_EQ(p.NeevacCount, c.Neevac) << c.What;
        EXPECT_EQ(p.NeevacCountByUser, c.NeevacByUser) << c.What;
    }
}

TEST_F(TAssessPointsTest, FireSiteSquareIsTakenOnceFromTheFireRoom)
{
    S().SetupFireSiteSquare();
    EXPECT_DOUBLE_EQ(double(S().FireSiteSquare), 100);
    EXPECT_DOUBLE_EQ(S().Zdanie().FFireRoomAr, 100);
    S().FireSiteSquare = 40; // the user's area
    S().SetupFireSiteSquare();
    EXPECT_DOUBLE_EQ(double(S().FireSiteSquare), 40);

    // A new zone calculation from scratch takes the room's area again; a later run of the same
    // series keeps the user's.
    ZoneResult(Project->GetModel(1), {{"1", 0}}, 1);
    Gp().UpdateResultCalc();
    EXPECT_DOUBLE_EQ(double(S().FireSiteSquare), 100);
    S().FireSiteSquare = 40;
    // The newer stamp makes the update take this result, yet the area of 40 stays.
    ZoneResult(Project->GetModel(1), {{"1", 0}}, 2);
    Gp().UpdateResultCalc();
    EXPECT_DOUBLE_EQ(double(S().FireSiteSquare), 40);
    ZoneResult(Project->GetModel(1), {{"1", 0}}, 3, true);
    Gp().UpdateResultCalc();
    EXPECT_DOUBLE_EQ(double(S().FireSiteSquare), 100);
}

TEST_F(TAssessPointsTest, RoomResultsAreCheckedByTheFireAndByCheckedPoints)
{
    auto room = [this](int AIndex, bool AIsOchag) {
        return S().RoomResultList().Add(
            std::make_unique<TResultItem>(RiskRoom(AIndex), QString(), 100, AIsOchag));
    };
    TResultItem *fire = room(0, true);
    TResultItem *withChecked = room(1, false);
    TResultItem *unchecked = room(2, false);
    withChecked->Checked = true; // recomputed from scratch
    // One checked point is enough for its room, even next to an unchecked one.
    AddPoint("1", RiskRoom(1), false);
    AddPoint("2", RiskRoom(1), true);
    AddPoint("3", RiskRoom(2), false);
    // A mark left from before has to go, as the room's only point is unchecked.
    unchecked->Checked = true;
    Gp().RefreshCheckedByOchag();
    EXPECT_TRUE(fire->Checked);
    EXPECT_TRUE(withChecked->Checked);
    EXPECT_FALSE(unchecked->Checked);
}
