/*
 * Pins what TSet promises for strings and for 32-bit ids: single membership, replacement by
 * Assign, and free functions that accept a null pointer as an empty set. The order of enumeration
 * is not relied on, so members are sorted before they are compared.
 */
#include "base/u_TSet.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(TSet, KeepsEachMemberOnceAndComparesStringsExactly)
{
    TSet<QString> s;
    EXPECT_TRUE(s.IsEmpty());
    s.Include(QStringLiteral("Комната"));
    s.Include(QStringLiteral("Комната"));
    s.Include(QStringLiteral("комната"));
    // Three calls leave two members: the repeat is ignored, and the lower-case word is a different
    // string.
    EXPECT_EQ(s.Count(), 2);
    EXPECT_TRUE(s.Included(QStringLiteral("комната")));
    s.Exclude(QStringLiteral("Комната"));
    s.Exclude(QStringLiteral("нет такой"));
    EXPECT_EQ(s.Count(), 1);
    EXPECT_FALSE(s.Included(QStringLiteral("Комната")));
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
}

TEST(TSet, AssignClearsFirstAndEnumeratesTheMembers)
{
    TSetIDs ids;
    ids.Include(99);
    ids.Assign(std::vector<std::uint32_t>{3, 1, 3, 2});
    std::vector<std::uint32_t> members(ids.begin(), ids.end());
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<std::uint32_t>{1, 2, 3}));

    TSetIDs copy;
    copy.Include(7);
    copy.Assign(ids);
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_FALSE(copy.Included(7));
    // Assign clears the set first, so copying from itself would lose everything without special
    // care.
    copy.Assign(copy); // assigning itself keeps the members
    EXPECT_EQ(copy.Count(), 3);
}

TEST(TSet, AMissingSetIsEmpty)
{
    const TIntSet *missing = nullptr;
    EXPECT_EQ(SetCount(missing), 0);
    EXPECT_FALSE(SetIncluded(missing, 1));

    TSetIDs ids;
    ids.Include(5);
    EXPECT_TRUE(SetIncluded(&ids, 5));
    EXPECT_EQ(SetCount(&ids), 1);
}

TEST(TSet, HoldsManyThousandIds)
{
    TSetIDs ids;
    // The members are the multiples of 7 up to 350000; 218638 is one of them, 218639 is not.
    for (std::uint32_t id = 1; id <= 50000; ++id)
        ids.Include(id * 7);
    EXPECT_EQ(ids.Count(), 50000);
    EXPECT_TRUE(ids.Included(7 * 31234));
    EXPECT_FALSE(ids.Included(7 * 31234 + 1));
}
