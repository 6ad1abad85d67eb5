// What is read from a person's history and the person list: the whole-pixel path of a floor, the
// time a path point was reached, the use of a safe area, and the start delay in the fire room.
#include "plan/u_XqIsmClasses.h"

#include "PlanTestUtils.h"

#include <gtest/gtest.h>

namespace {

// Floor 0 from (0,0) to (10,0), a teleport at (10,0) to floor 1, there (50,50), (60,50) and one
// point after the last step, (70,50). Times: 0, 0.5, 1.3, 2.5, 3.2.
void WalkTwoFloors(TXqPerson &APerson)
{
    TXqHistoryList &h = APerson.History();
    h.AddPoint(QPoint(0, 0), 7, false);
    h.AddHistory(0, 0, 0, 0, 0, false, false, nullptr);
    h.AddPoint(QPoint(10, 0), 0.5, false);
    h.AddHistory(0, 0, 0.5, 0, 0.25, false, false, nullptr);
    h.AddPoint(QPoint(10, 0), 0, true);
    h.AddPoint(QPoint(50, 50), 0.3, false);
    h.AddHistory(1, 0, 0.7, 0, 0.5, false, false, nullptr);
    h.AddPoint(QPoint(60, 50), 0.5, false);
    h.AddHistory(1, 0, 0.2, 0, 0, true, false, nullptr);
    h.AddPoint(QPoint(70, 50), 0.2, false);
}

} // namespace

TEST(TXqHistoryList, FloorPathPointArrayEndsEachRangeAtItsItemsPoint)
{
    TXqPerson person;
    WalkTwoFloors(person);
    const TXqHistoryList &h = person.History();
    ASSERT_EQ(h.Points().size(), 5);
    EXPECT_EQ(h.FloorPathPointArray(0), (QPolygon{QPoint(0, 0), QPoint(10, 0)}));
    // The range after the teleport starts at the teleport point; unlike the real-number path it
    // stops at the last item's point, without the point after the last step.
    EXPECT_EQ(h.FloorPathPointArray(1), (QPolygon{QPoint(10, 0), QPoint(50, 50), QPoint(60, 50)}));
    EXPECT_EQ(h.FloorPathFloatPointArray(1).size(), 4);
    EXPECT_TRUE(h.FloorPathPointArray(2).isEmpty());
}

TEST(TXqPerson, RelevNeedTimeTellsWhetherAPathPointWasReachedInTime)
{
    TXqPerson person;
    WalkTwoFloors(person);
    const struct {
        int Point;
        double NeedTime;
        bool Expected;
    } cases[] = {
        {2, 1.3, true},                          // reached just then (equal within the tolerance)
        {2, 1.3 - 1e-13, true},                  // the tolerance of the real comparison
        {2, 1.29, false},       {3, 1.3, false}, // 2.5 s
        {4, 100, true},         {0, 0, true},    {-1, 100, false}, // no such point
        {5, 100, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(person.RelevNeedTime(c.Point, c.NeedTime), c.Expected) << c.Point << " by " << c.NeedTime;
}

TEST(TXqPersonList, UseSafeAreaIsTrueWhenAnyPersonHasThatSafeArea)
{
    TXqPersonList persons(true);
    TSafeArea used(0), unused(0);
    EXPECT_FALSE(persons.UseSafeArea(&used)) << "no persons";
    persons.Add(std::make_unique<TXqPerson>(0));
    TXqPerson *second = persons.Add(std::make_unique<TXqPerson>(0));
    EXPECT_FALSE(persons.UseSafeArea(&used));
    second->SetSafeArea(&used);
    EXPECT_TRUE(persons.UseSafeArea(&used));
    EXPECT_FALSE(persons.UseSafeArea(&unused));
}

TEST(FireSiteModelDelay, InTheFireRoomNoMoreThanFiveSecondsAndAHundredthPerSquareMetre)
{
    const struct {
        bool InFire;
        double Area, Default, Expected;
    } cases[] = {
        {false, 100, 60, 60},                      // outside the fire room: the default
        {true, 100, 60, 6},                        // 5 + 0.01 * 100
        {true, 1000, 10, 10},                      // the default when it is smaller
        {true, 0, 60, 5},     {true, 500, 10, 10}, // equal: either
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(FireSiteModelDelay(c.InFire, c.Area, c.Default), c.Expected)
            << c.InFire << " " << c.Area << " " << c.Default;
}
