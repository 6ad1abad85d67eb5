// Groups of people as the editors change them: names of new groups, which group or post may go,
// and a deleted group leaving no trace in rooms or scenarios.
#include "GeneralProjectFixture.h"
#include "risk/ui/frPromRisks.h"

namespace {

// The order and wording of Existing both matter less than its length and its taken numbers: those
// two decide Expected.
struct TNameCase {
    QStringList Existing;
    QString Expected;
};

} // namespace

TEST_F(TAssessTest, NewGroupNameSkipsTakenNumbers)
{
    // The expected numbers fit a search that starts at the group count plus one and steps up past
    // taken names. With №1 and №3 present the count is 2, so 3 is tried, found taken, and 4
    // results; the gap at 2 is not filled. Two unrelated names give 3 straight away.
    const TNameCase cases[] = {
        {{}, QStringLiteral("Группа №1")},
        {{QStringLiteral("Группа №1"), QStringLiteral("Группа №3")}, QStringLiteral("Группа №4")},
        {{QStringLiteral("Офис"), QStringLiteral("Охрана")}, QStringLiteral("Группа №3")},
        {{QStringLiteral("группа №2")}, QStringLiteral("Группа №3")}, // names compare without case
        {{QStringLiteral("Группа №2"), QStringLiteral("Группа №3"), QStringLiteral("Группа №4")},
         QStringLiteral("Группа №5")},
    };
    for (const TNameCase &c : cases) {
        // The groups of the previous case must go first, since their names and their count would
        // both shift the next result.
        Gp().GroupList().Clear();
        for (const QString &name : c.Existing)
            Gp().GroupList().Add()->Name = name;
        EXPECT_EQ(Gp().NewGroupName(), c.Expected) << c.Existing.join(QStringLiteral(", ")).toStdString();
    }
}

TEST_F(TAssessTest, GroupAndPostDeleteRules)
{
    TGroupList &groups = Gp().GroupList();
    groups.Add()->PostList().Add();
    EXPECT_FALSE(Gp().CanDeleteGroup(0)) << "the last group stays";
    EXPECT_FALSE(Gp().CanDeletePost(0)) << "a group's last post stays";
    // The new group has no posts, while group 0 gets a second one below. CanDeletePost takes a
    // group's index: group 0 can now spare a post, group 1 has none.
    groups.Add();
    groups.Items(0)->PostList().Add();
    EXPECT_TRUE(Gp().CanDeleteGroup(0));
    EXPECT_TRUE(Gp().CanDeleteGroup(1));
    EXPECT_FALSE(Gp().CanDeleteGroup(-1)) << "the \"all groups\" row is no group";
    EXPECT_FALSE(Gp().CanDeleteGroup(2));
    EXPECT_TRUE(Gp().CanDeletePost(0));
    EXPECT_FALSE(Gp().CanDeletePost(1)) << "a group without posts";
    EXPECT_FALSE(Gp().CanDeletePost(-1));
}

TEST_F(TAssessTest, DeletedGroupLeavesNoHoursInRoomsAndNoPlaceInScenarios)
{
    AddModels(2);
    Gp().SyncData(true);
    TGeneralProject &gp = Gp();
    TGroup *office = gp.GroupList().Add();
    office->Name = QStringLiteral("Офис");
    office->HoursInDay = 8;
    TGroup *guards = gp.GroupList().Add();
    guards->Name = QStringLiteral("Охрана");
    guards->HoursInDay = 12;
    ASSERT_EQ(gp.RoomList().Count(), 3);
    ASSERT_EQ(gp.ScenarioList().Count(), 2);
    // Each room gets hours for both groups, so a count of 1 after the deletion shows that one
    // entry went, and Find(guards) shows which one stayed.
    for (TRoomR *room : gp.RoomList()) {
        room->SelfGroups().GetItem(office)->HoursInDay = 2;
        room->SelfGroups().GetItem(guards)->HoursInDay = 3;
    }
    for (TScenario *s : gp.ScenarioList())
        s->GroupList = {office, guards};
    // Clearing the flag right before the deletion makes Changed() below report DeleteGroup and not
    // the setup.
    gp.SetChanged(false);

    // The office group is freed here, so its pointer must not be used afterwards; guards moves
    // from index 1 to 0.
    gp.DeleteGroup(0);

    ASSERT_EQ(gp.GroupList().Count(), 1);
    EXPECT_EQ(gp.GroupList().Items(0), guards);
    EXPECT_TRUE(gp.Changed());
    for (TRoomR *room : gp.RoomList()) {
        EXPECT_EQ(room->SelfGroups().Count(), 1) << "no entry of the freed group";
        EXPECT_EQ(room->SelfGroups().Find(guards)->HoursInDay, 3);
    }
    for (TScenario *s : gp.ScenarioList())
        EXPECT_EQ(s->GroupList, QList<TGroup *>{guards});
    // Index 0 now means guards: 3 rooms with 3 hours each give 9. Index 1 no longer exists, so
    // deleting it throws.
    EXPECT_DOUBLE_EQ(gp.CalcGroupInRoomHoursInDay(0), 9);
    EXPECT_THROW(gp.DeleteGroup(1), EQvAssertion);
}

// The scenario page's own items: 0.6/0.8/0.8/0.9 for item 0 and so on; −1 leaves a system out,
// "table" takes the device table.
TEST(ScenarioReliability, ItemsOfTheScenarioChoices)
{
    // Neither 0.5 nor 0.33 is among the fixed results below, so a returned value tells which
    // source it came from.
    constexpr long double T = 0.5L;  // the table's product
    constexpr long double C = 0.33L; // what the method setter left
    struct TCase {
        int System;
        int Item;
        long double Expected;
    };
    const TCase cases[] = {
        {TPromRisksFrame::sysAps, 0, 0.6L},  {TPromRisksFrame::sysAps, 3, 0},
        {TPromRisksFrame::sysAps, 4, -1},    {TPromRisksFrame::sysAps, 5, T},
        {TPromRisksFrame::sysAps, 6, C},     {TPromRisksFrame::sysSoue, 2, 0},
        {TPromRisksFrame::sysSoue, 3, -1},   {TPromRisksFrame::sysSoue, 4, T},
        {TPromRisksFrame::sysSoue, 5, C},    {TPromRisksFrame::sysAupt, 0, 0.8L},
        {TPromRisksFrame::sysAupt, 3, 0.9L}, {TPromRisksFrame::sysAupt, 4, 0},
        {TPromRisksFrame::sysAupt, 5, -1},   {TPromRisksFrame::sysAupt, 6, T},
        {TPromRisksFrame::sysPdz, 0, 0.9L},  {TPromRisksFrame::sysPdz, 1, 0.8L},
        {TPromRisksFrame::sysPdz, 4, -1},    {TPromRisksFrame::sysPdz, 5, T},
        {TPromRisksFrame::sysAps, -1, C},    {TPromRisksFrame::sysPdz, 7, C},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ScenarioReliability(c.System, c.Item, C, T), c.Expected)
            << "system " << c.System << " item " << c.Item;
}
