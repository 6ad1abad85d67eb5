// Groups, posts and hours of groups in rooms of the industrial input model.
#include "base/u_Errors.h"
#include "risk/uRClasses.h"

#include <gtest/gtest.h>

TEST(TGroup, ProbabilityOfPresence)
{
    // The share of the year: 8 × 250 / 8760 = 0.228311, with 8760 = 24 × 365.
    EXPECT_NEAR(TGroup::Calc_q_ProbabilityOfPresence(8, 250), 0.228311, 1E-6);
    EXPECT_DOUBLE_EQ(TGroup::Calc_q_ProbabilityOfPresence(24, 365), 1);
    TGroup g;
    g.HoursInDay = 12;
    g.DaysInYear = 365;
    EXPECT_DOUBLE_EQ(g.q_ProbabilityOfPresence(), 0.5);
    // The argument replaces the group's own hours, while its days stay: 6 × 365 / 8760 = 0.25.
    EXPECT_DOUBLE_EQ(g.q_ProbabilityOfPresence(6), 0.25);
}

// A group with exactly one post is shown under the post's name; a second post brings the group's
// own name back. The index past the last post throws instead of returning null.
TEST(TGroup, DisplayNameFollowsASinglePost)
{
    TGroup g;
    g.Name = QStringLiteral("Смена А");
    EXPECT_EQ(g.DispName(), QStringLiteral("Смена А"));
    g.PostList().Add()->Name = QStringLiteral("Оператор");
    EXPECT_TRUE(g.IsSingle());
    EXPECT_EQ(g.DispName(), QStringLiteral("Оператор"));
    g.PostList().Add()->Name = QStringLiteral("Мастер");
    EXPECT_EQ(g.DispName(), QStringLiteral("Смена А"));
    EXPECT_THROW(g.PostList().Items(2), EQvAssertion);
}

TEST(TGroupList, NamesAndSingleness)
{
    TGroupList list;
    // An empty list counts as single. Two groups without posts do not, but with one post in each
    // they do.
    EXPECT_TRUE(list.IsSingle());
    TGroup *a = list.Add();
    a->Name = QStringLiteral("Цех");
    TGroup *b = list.Add();
    b->Name = QStringLiteral("Склад ");
    // The searched text is trimmed and compared without regard to case; the stored name is taken
    // as it is, so "Склад " with its trailing space cannot be found.
    EXPECT_TRUE(list.ExistName(QStringLiteral("  цЕХ ")));
    EXPECT_FALSE(list.ExistName(QStringLiteral("Склад"))) << "group names are not trimmed";
    EXPECT_FALSE(list.IsSingle());
    a->PostList().Add();
    b->PostList().Add();
    EXPECT_TRUE(list.IsSingle());
}

TEST(TGroupInRoomList, EntriesAppearOnFirstAccess)
{
    TGroup g1;
    TGroup g2;
    TGroupInRoomList room;
    EXPECT_TRUE(room.IsEmpty(&g1));
    // GetItem creates the missing entry and returns the same one afterwards, whereas Find only
    // looks. Code that must not add entries has to use Find.
    TGroupInRoom *entry = room.GetItem(&g1);
    EXPECT_EQ(room.GetItem(&g1), entry);
    EXPECT_EQ(entry->PromRisk.QRoomIndex, -1);
    EXPECT_TRUE(room.IsEmpty(&g1)) << "created with 0 hours";
    entry->HoursInDay = 1E-13;
    EXPECT_TRUE(room.IsEmpty(&g1)) << "within the tolerance of 0";
    entry->HoursInDay = 2;
    EXPECT_FALSE(room.IsEmpty(&g1));
    room.GetItem(&g2)->HoursInDay = 3;
    double hours = 0;
    for (TGroupInRoom *e : room)
        hours += e->HoursInDay;
    EXPECT_DOUBLE_EQ(hours, 5);
    room.Remove(&g1);
    // Removing a group that has no entry is harmless.
    room.Remove(&g1);
    EXPECT_EQ(room.Count(), 1);
    EXPECT_EQ(room.Find(&g1), nullptr);
}

TEST(TFloorR, OwnsItsLoads)
{
    TFloorRList floors;
    TFloorR *floor = floors.Add();
    floor->Name = QStringLiteral("Этаж 1");
    TCombustibleLoad *load = floor->CombustibleLoadList().Add();
    load->RoomName = QStringLiteral("Цех");
    load->Amount = 3;
    EXPECT_EQ(floors[0]->CombustibleLoadList().Count(), 1);
    // The loads go with their floor, so neither floor nor load may be used after this line.
    floors.Delete(0);
    EXPECT_TRUE(floors.IsEmpty());
}
