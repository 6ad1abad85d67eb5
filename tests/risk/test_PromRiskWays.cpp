// Industrial risk of the assessment: the worked example of one scenario, the three ways on three
// rooms, two scenarios and two groups, the building frequency by its three sources and the
// failures of the calculation.
#include "GeneralProjectFixture.h"

#include "risk/CalcPromRisks.h"

#include <cmath>

namespace {

double Pe(double APep, double APdv = 0.001)
{
    return 1 - (1 - APep) * (1 - APdv);
}

double Qd(double APe, double AD)
{
    return (1 - APe) * (1 - AD);
}

double Q(double AHours, double ADays)
{
    return AHours * ADays / 8760;
}

// Equal to twelve digits.
void ExpectClose(double AActual, double AExpected, const char *AWhat = "")
{
    EXPECT_NEAR(AActual, AExpected, 1e-12 * std::abs(AExpected) + 1e-300) << AWhat;
}

} // namespace

class TPromWaysTest : public TAssessTest {
protected:
    // Rooms of categories 1, 3 and 5; room 0 has fire alarm and warning, room 1 extinguishing,
    // room 2 nothing. Scenario 0 burns in room 0, scenario 1 in room 1. Group 0 spends 4 h in
    // rooms 0 and 1, group 1 12 h in room 2.
    void SetUp() override
    {
        // 0.5 m a pixel: every room is 30 × 25 m.
        TFloor *floor = BasePlan().FloorList()->GetItem(0);
        floor->Scale()->AddPoint(QPoint(0, 0));
        floor->Scale()->AddPoint(QPoint(10, 0));
        floor->Scale()->SetLength(5);
        floor->Scale()->Update();
        const int categories[3] = {1, 3, 5};
        for (int i = 0; i < 3; ++i)
            BasePlan().Rooms.GetItem(i)->QualityId = categories[i];
        AddModels(2);
        Gp().SyncData(true);
        Gp().SetZdanieClass(bcF5_1);
        TPromZdanie &z = Gp().PromZdanie();
        z.SetrgAps(1);
        z.SetrgSoue(1);
        z.SetrgPdz(1);
        z.SetrgAupt(1);
        Room(0)->Aps = Room(0)->Soue = true;
        Room(1)->Aupt = true;
        for (int g = 0; g < 2; ++g) {
            TGroup *group = Gp().GroupList().Add();
            group->HoursInDay = g == 0 ? 8 : 12;
            group->DaysInYear = g == 0 ? 250 : 300;
        }
        Room(0)->SelfGroups().GetItem(Group(0))->HoursInDay = 4;
        Room(1)->SelfGroups().GetItem(Group(0))->HoursInDay = 4;
        Room(2)->SelfGroups().GetItem(Group(1))->HoursInDay = 12;
        SetFire(0, 0);
        SetFire(1, 1);
        AddPoint(0, 172.5); // evacuation probability 0.3
        AddPoint(1, 187.5); // 0.5
    }

    TRoomR *Room(int AIndex) { return Gp().RoomList().GetItem(AIndex); }
    TGroup *Group(int AIndex) { return Gp().GroupList().Items(AIndex); }
    double QV(int AIndex) { return Room(AIndex)->QualityValue(); }

    void SetFire(int AScenario, int ARoom)
    {
        TGraphicXQ *plan = Project->GetModel(AScenario + 1)->Ovindra();
        for (int i = 0; i < plan->Rooms.Count(); ++i)
            plan->Rooms.GetItem(i)->SetFire(false);
        if (ARoom < 0) {
            plan->SetFireRoom(nullptr);
            return;
        }
        TGraphicRoom *fire = plan->Rooms.GetItem(ARoom);
        fire->SetFire(true);
        plan->SetFireRoom(fire);
    }

    // Start after 1 min, 2 min on the way: the evacuation probability is (0.8 t_bl − 2) / 1.
    void AddPoint(int AScenario, double ABlockTime)
    {
        auto point = std::make_unique<TResultItem>(nullptr, QStringLiteral("%1").arg(AScenario + 1));
        point->BlockTime = ABlockTime;
        point->StartEvacTime = 60;
        point->EvacTime = 120;
        Scen(AScenario)->CalcPointList().Add(std::move(point));
    }
};

TEST_F(TPromWaysTest, WorkedExampleOfOneScenario)
{
    TPromZdanie &z = Gp().PromZdanie();
    z.CalcType = ctpr2_Metoda34;
    z.rgFireFrequency = ffForSquareMore1000_1;
    z.rgRoomType = 0;
    z.FireFreqArea = 1000;
    z.FRpr = 2000.0L / 8760;
    TResultItem *point = Scen(0)->CalcPointList().Items(0);
    point->BlockTime = 180;
    point->StartEvacTime = 60;
    point->EvacTime = 120;
    point->ExitProbability = 0.001;

    Gp().CalcPromRisk();
    const TPromZdanie &s = Scen(0)->PromZdanie();
    EXPECT_NEAR(double(s.FPep), 0.4, 1e-12);
    EXPECT_NEAR(double(s.FRe), 0.4006, 1e-12);
    EXPECT_NEAR(double(s.FD), 0.9928, 1e-12);
    EXPECT_NEAR(double(s.FQd), 0.00431568, 1e-12);
    // The copy has the frequency of this run, not the one held before it.
    EXPECT_NEAR(double(s.FFreq), double(z.FFreq), 1e-6 * double(z.FFreq));
    EXPECT_NEAR(double(s.FPrisk), 2.99531E-4, 5e-10);
    EXPECT_NEAR(double(s.FRind), 6.83861E-5, 2e-10); // from P rounded as above
    EXPECT_EQ(Gp().ScenarioList().MaxPromRiskPotential(),
              double(std::max(s.FPrisk, Scen(1)->PromZdanie().FPrisk)));
    EXPECT_FALSE(Gp().IsPromRiskForRoom());

    // The copy passes through the text form: six significant digits.
    z.FRaupt = 0.123456789L;
    z.SetrgAupt(4); // typed in: the value stays
    Gp().CalcScenarioPromZdanie();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(double(Scen(i)->PromZdanie().FRaupt), 0.123457);
}

TEST_F(TPromWaysTest, WayOneCountsEachFireRoomOnce)
{
    Gp().PromZdanie().CalcType = ctpr1_RoomCountEqualScenarioCount;
    ASSERT_EQ(Gp().CalcWayPromRisk(), cwCalcWay1);
    const double pe0 = Pe(0.3);
    const double pe1 = Pe(0.5);
    const auto d = [&](int ARoom, int AFireRoom) {
        const TRoomR *r = Room(ARoom);
        return CalcProbabilityD(ARoom == AFireRoom, false, r->Aps ? 0.8 : 0, r->Soue ? 0.8 : 0, 0,
                                r->Aupt ? 0.9 : 0, 0);
    };

    Gp().CalcPromRisk();
    double p[3];
    for (int r = 0; r < 3; ++r) {
        p[r] = QV(0) * Qd(pe0, d(r, 0)) + QV(1) * Qd(pe1, d(r, 1));
        const TPromRiskList &list = Room(r)->RiskList();
        ASSERT_EQ(list.size(), 2);
        EXPECT_EQ(list[0].QRoomIndex, 0);
        EXPECT_EQ(list[1].QRoomIndex, 1);
        EXPECT_EQ(list[1].QContainsInScenarioIdx, -1);
        ExpectClose(list[1].D, d(r, 1));
        ExpectClose(Room(r)->PromRisk.P, p[r]);
        EXPECT_EQ(list[1].P, Room(r)->PromRisk.P);
        // The group entries carry the records with the group's q in the room.
        EXPECT_NEAR(Room(r)->SelfGroups().Find(Group(0))->PromRisk.q_ProbabilityOfPresence,
                    r < 2 ? Q(4, 250) : 0, 1e-15);
    }
    ExpectClose(Group(0)->PromRisk.R, (p[0] + p[1]) * Q(4, 250));
    ExpectClose(Group(1)->PromRisk.R, p[2] * Q(12, 300));
    EXPECT_NEAR(Gp().MaxPromRiskIndividual(), std::max(Group(0)->PromRisk.R, Group(1)->PromRisk.R), 0);

    // Both fires in room 0: the second record adds nothing.
    SetFire(1, 0);
    Gp().CalcPromRisk();
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(Room(r)->RiskList()[1].QContainsInScenarioIdx, 0);
        ExpectClose(Room(r)->PromRisk.P, QV(0) * Qd(pe0, d(r, 0)));
    }

    // No fire room: Q is 0 and two such scenarios are not the same fire room.
    SetFire(0, -1);
    SetFire(1, -1);
    Gp().CalcPromRisk();
    const TPromRiskList &list = Room(0)->RiskList();
    EXPECT_EQ(list[0].Q, 0);
    EXPECT_EQ(list[0].QRoomIndex, -1);
    EXPECT_EQ(list[1].QContainsInScenarioIdx, -1);
    EXPECT_EQ(Room(0)->PromRisk.P, 0);
}

TEST_F(TPromWaysTest, WayTwoSplitsFireInTheRoomAndFireElsewhere)
{
    Gp().PromZdanie().CalcType = ctpr2_Metoda34;
    ASSERT_EQ(Gp().CalcWayPromRisk(), cwCalcWay2);
    Gp().CalcPromRisk();
    const double q = QV(0) + QV(1) + QV(2);
    ExpectClose(double(Gp().PromZdanie().FFreq), q);
    const double pe = Pe(0.3); // the least over the scenarios

    // Room 0: alarm and warning work the same with the fire inside or not, so no own share;
    // room 1's extinguishing share is taken out.
    const TRoomR *r0 = Room(0);
    EXPECT_EQ(r0->PromRisk1.Q, -1);
    ExpectClose(r0->PromRisk2.Q, QV(1));
    EXPECT_NEAR(r0->PromRisk2.D, 0.964, 1e-12);
    const double p0 = (q - QV(1)) * Qd(pe, 0.64) + QV(1) * Qd(pe, 0.964);
    ExpectClose(r0->PromRisk.P, p0);
    // Room 1: its own extinguishing only helps with the fire inside; no other room has one.
    const TRoomR *r1 = Room(1);
    ExpectClose(r1->PromRisk1.Q, QV(1));
    EXPECT_NEAR(r1->PromRisk1.D, 0.9, 1e-12);
    EXPECT_EQ(r1->PromRisk2.Q, -1);
    const double p1 = (q - QV(1)) * Qd(pe, 0) + QV(1) * Qd(pe, 0.9);
    ExpectClose(r1->PromRisk.P, p1);
    // Room 2: no systems; a fire in room 1 is met by extinguishing.
    const double p2 = (q - QV(1)) * Qd(pe, 0) + QV(1) * Qd(pe, 0.9);
    ExpectClose(Room(2)->PromRisk.P, p2);
    ExpectClose(Room(2)->PromRisk.Pe, pe);

    ExpectClose(Group(0)->PromRisk.R, Q(4, 250) * (p0 + p1));
    ExpectClose(Group(1)->PromRisk.R, Q(12, 300) * p2);
}

TEST_F(TPromWaysTest, WayThreeGivesEveryGroupTheLargestRoomRisk)
{
    Gp().PromZdanie().CalcType = ctpr2_Metoda34;
    Gp().PromZdanie().chkHaveInfoAboutPersonInRoom = false;
    ASSERT_EQ(Gp().CalcWayPromRisk(), cwCalcWay3);
    Gp().CalcPromRisk();
    const double most = std::max({Room(0)->PromRisk.P, Room(1)->PromRisk.P, Room(2)->PromRisk.P});
    EXPECT_GT(most, 0);
    for (int g = 0; g < 2; ++g) {
        EXPECT_EQ(Group(g)->PromRisk.P, most);
        ExpectClose(Group(g)->PromRisk.R, most * Group(g)->q_ProbabilityOfPresence());
    }
}

TEST_F(TPromWaysTest, BuildingFrequencyBySource)
{
    TPromZdanie &z = Gp().PromZdanie();
    struct TCase {
        TFireFrequency Source;
        TBuildingClass Class;
        double Expected; // < 0: the sum of the rooms
    };
    const TCase cases[] = {
        {ffIndustrialAndWarehouse_2, bcF5_1, 0.044},
        {ffIndustrialAndWarehouse_2, bcF5_2, 0.013},
        {ffFromManual_0, bcF5_1, -1},
    };
    for (const TCase &c : cases) {
        z.rgFireFrequency = c.Source;
        Gp().SetZdanieClass(c.Class);
        const double expected = c.Expected < 0 ? QV(0) + QV(1) + QV(2) : c.Expected;
        ExpectClose(Gp().CalcQZdanie(), expected, c.Class == bcF5_1 ? "F5.1" : "F5.2");
        ExpectClose(double(z.FFreq), expected);
        EXPECT_EQ(double(z.FFreqK), c.Source == ffFromManual_0 ? 1 : 0);
    }
    // The warehouse share of a room follows its area.
    z.rgFireFrequency = ffIndustrialAndWarehouse_2;
    Gp().SetZdanieClass(bcF5_2);
    Gp().CalcQZdanie();
    const double share = Room(0)->Square() * 0.013 / Gp().SquareZdanie(false);
    ExpectClose(Gp().CalcQRoom(Room(0), true), share);
    ExpectClose(Gp().CalcQRoom(Room(0), false), 0.013 - share);
    ExpectClose(Gp().CalcQRoomAupt(Room(0)), Room(1)->Square() * 0.013 / Gp().SquareZdanie(false));
    EXPECT_EQ(Gp().CalcQRoomAupt(Room(1)), -1);
}

TEST_F(TPromWaysTest, FailuresOfTheCalculation)
{
    TPromZdanie &z = Gp().PromZdanie();
    z.CalcType = static_cast<TCalcTypePromRisk>(5);
    try {
        Gp().CalcPromRisk();
        ADD_FAILURE() << "an unknown way was calculated";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Способ расчета не определен"));
    }

    // Way 2 over rooms without area: a message, not a division by zero.
    z.CalcType = ctpr2_Metoda34;
    z.rgFireFrequency = ffIndustrialAndWarehouse_2;
    for (int i = 0; i < 3; ++i)
        BasePlan().Rooms.GetItem(i)->Bounds = QPolygon({QPoint(5, 5), QPoint(5, 5), QPoint(5, 5)});
    ASSERT_EQ(Gp().SquareZdanie(false), 0);
    try {
        Gp().CalcPromRisk();
        ADD_FAILURE() << "no error at area 0";
    } catch (const EQvError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Площадь помещений здания равна нулю")))
            << e.message().toStdString();
    }
}

TEST_F(TPromWaysTest, HallFlagsAndFireRoomsOfTheScenarios)
{
    Room(0)->IsHall = true;
    Gp().PromZdanie().CalcType = ctpr1_RoomCountEqualScenarioCount;
    Gp().CalcPromRisk();
    EXPECT_TRUE(Scen(0)->PromZdanie().IsHall());
    EXPECT_FALSE(Scen(1)->PromZdanie().IsHall());
    const auto fireRoomOfSomeScenario = [this](const TRoomR *ARoom) {
        for (TScenario *scenario : Gp().ScenarioList())
            if (scenario->IsRoomHasOchag(ARoom))
                return true;
        return false;
    };
    EXPECT_TRUE(fireRoomOfSomeScenario(Room(0)));
    EXPECT_TRUE(fireRoomOfSomeScenario(Room(1)));
    EXPECT_FALSE(fireRoomOfSomeScenario(Room(2)));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(Gp().HasOchagInAnyScenario(Room(r)), fireRoomOfSomeScenario(Room(r))) << r;
    EXPECT_TRUE(Gp().IsPromRiskForRoom());

    // Only the rooms some scenario calculates count for the area in calculation.
    ExpectClose(Gp().SquareZdanie(false), 3 * 750);
    for (int m = 1; m <= 2; ++m) {
        Project->GetModel(m)->Ovindra()->Rooms.GetItem(2)->SetInCalc(false);
        Project->GetModel(m)->Ovindra()->Rooms.NeedUpdate();
    }
    ExpectClose(Gp().SquareZdanie(true), 2 * 750);
}

// An industrial risk of 0 certifies nothing when it rests on nothing: no posts, no fire frequency in
// any room, or a group with posts but without a time of presence. Each is named; a complete input
// gives no reason.
TEST_F(TPromWaysTest, UnconfirmedRiskNamesWhatIsMissing)
{
    struct TCase {
        const char *Name;
        bool Posts;
        bool Frequency;
        bool Presence;
        const char *Reason; // nullptr: confirmed
        bool Guards = true; // the second group has posts
        double GuardHours = 12;
    } cases[] = {
        {"complete", true, true, true, nullptr},
        {"no posts", false, true, true, "Не заданы группы людей и их должности", false},
        {"no frequency", true, false, true, "Частота возникновения пожара равна 0 во всех помещениях"},
        {"no presence", true, true, false, "Индивидуальный пожарный риск равен 0 для групп: Смена"},
        // Posts in one of the groups are posts: the other group, without posts and without a
        // risk, is nobody's missing time of presence.
        {"posts in the first group only", true, true, true, nullptr, false, 0},
        {"posts in the second group only", false, true, false, nullptr, true, 12},
    };
    Gp().PromZdanie().CalcType = ctpr1_RoomCountEqualScenarioCount;
    Gp().PromZdanie().rgFireFrequency = ffFromManual_0;
    Group(0)->Name = QStringLiteral("Смена");
    Group(1)->Name = QStringLiteral("Охрана");
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        for (int g = 0; g < 2; ++g) {
            while (!Group(g)->PostList().IsEmpty())
                Group(g)->PostList().Delete(0);
            if (g == 0 ? c.Posts : c.Guards)
                Group(g)->PostList().Add()->Name = QStringLiteral("Должность %1").arg(g);
        }
        for (int i = 0; i < 3; ++i)
            BasePlan().Rooms.GetItem(i)->QualityId = c.Frequency ? 1 + 2 * i : 0;
        Gp().SyncData(true);
        for (int i = 0; i < 2; ++i)
            Room(i)->SelfGroups().GetItem(Group(0))->HoursInDay = c.Presence ? 4 : 0;
        Room(2)->SelfGroups().GetItem(Group(1))->HoursInDay = c.GuardHours;
        Gp().CalcPromRisk();
        const QStringList reasons = Gp().RiskUnconfirmedReasons();
        if (!c.Reason) {
            EXPECT_TRUE(reasons.isEmpty()) << reasons.join(u'|').toStdString();
            EXPECT_GT(Gp().MaxPromRiskIndividual(), 0);
            continue;
        }
        ASSERT_EQ(reasons.size(), 1) << reasons.join(u'|').toStdString();
        EXPECT_TRUE(reasons[0].startsWith(QString::fromUtf8(c.Reason))) << reasons[0].toStdString();
        EXPECT_FALSE(reasons[0].contains(QStringLiteral("Охрана"))) << reasons[0].toStdString();
    }
}
