// Levels joined by a flight: a person reaching the flight within its first step, a level brought
// up to a step for the level above keeping the persons who wait there, and the place under a
// person on a flight down kept clear on the level below.
#include "IsmTestLevel.h"

#include <gtest/gtest.h>

namespace {

// A landing ending in the edge and two columns of a flight down; the level below has floor
// under the flight and an exit on the left.
const QStringList IsmUpperRows{
    QStringLiteral("#########"),
    QStringLiteral("#eeeee3ff"),
    QStringLiteral("#eeeee3ff"),
    QStringLiteral("#########"),
};
const QStringList IsmLowerRows{
    QStringLiteral("#########"),
    QStringLiteral("seeeeeeee"),
    QStringLiteral("#eeeeeeee"),
    QStringLiteral("#########"),
};

// The upper level asks the lower one about the flight cells without running it.
void IsmJoinLevels(TIsmTestLevel &AUpper, TIsmTestLevel &ALower)
{
    AUpper.Level->SetNextLevel(ALower.Level.get());
    AUpper.Level->OnNeedCalc = [](TIsmProject *, TIsmProject *, int, bool &ASuccess) { ASuccess = true; };
}

// Places a person of the lower level at once, as the level's own preparation would.
TIsmPerson *IsmStandBelow(TIsmTestLevel &ALower, int AIndex, QPoint APos)
{
    TIsmPerson *p = ALower.Walker(AIndex, APos);
    if (p)
        ALower.Level->Map().SetupPersonPatency(p, false);
    return p;
}

} // namespace

TEST(IsmProjectLevels, FlightReachedWithinTheFirstStep)
{
    TIsmTestLevel upper(IsmUpperRows, false, 1);
    TIsmTestLevel lower(IsmLowerRows);
    auto upperExit = upper.Level->OnPersonExit;
    upper.Level->OnPersonExit = [&](TIsmProject *ASender, TIsmPerson *APerson, bool AVirtual) {
        upperExit(ASender, APerson, AVirtual);
        if (AVirtual) {
            EXPECT_TRUE(lower.Level->AddPersonFrom(ASender, APerson));
        }
    };
    ASSERT_TRUE(upper.Walker(0, QPoint(5, 1)));
    ASSERT_TRUE(upper.Level->Calculate(-1)) << upper.Log.join('\n').toStdString();
    ASSERT_EQ(upper.Exits.size(), 1u);
    const TIsmExitRecord &up = upper.Exits[0];
    EXPECT_TRUE(up.Virtual && up.InEnd);
    EXPECT_EQ(up.Step, 0);
    // The step is not over upstairs: its record is written by the level that goes on with it.
    EXPECT_TRUE(up.Steps.empty());
    ASSERT_FALSE(up.Points.isEmpty());
    EXPECT_EQ(QPoint(up.Points.last().X, up.Points.last().Y), QPoint(7, 1));

    ASSERT_EQ(lower.Level->PersonList().Count(), 1);
    EXPECT_EQ(lower.Level->PersonList()[0]->CurrentPos(), QPoint(7, 1));
    ASSERT_TRUE(lower.Level->Calculate(-1)) << lower.Log.join('\n').toStdString();
    ASSERT_EQ(lower.Exits.size(), 1u);
    const TIsmExitRecord &down = lower.Exits[0];
    EXPECT_TRUE(down.InEnd && !down.Virtual);
    ASSERT_FALSE(down.Steps.empty());
    EXPECT_EQ(down.Steps.front(), 0);
    for (std::size_t i = 1; i < down.Steps.size(); ++i)
        EXPECT_EQ(down.Steps[i], down.Steps[i - 1] + 1);
    EXPECT_EQ(down.Points.last().X, 0);
    EXPECT_EQ(lower.CountLog("Ошибка"), 0);
}

TEST(IsmProjectLevels, LevelBroughtUpToAStepKeepsItsWaitingPersons)
{
    TIsmTestLevel upper(IsmUpperRows, false, 1);
    TIsmTestLevel lower(IsmLowerRows);
    IsmJoinLevels(upper, lower);
    // Somebody stands below the flight, so the walker upstairs cannot step onto it.
    TIsmPerson *below = IsmStandBelow(lower, 10, QPoint(7, 1));
    ASSERT_TRUE(below);
    ASSERT_TRUE(lower.Level->Prepare());
    TIsmPerson *walker = upper.Walker(0, QPoint(6, 1));
    ASSERT_TRUE(walker);

    // Nothing moves: the level goes quiet before step 3, yet the walker keeps its place.
    ASSERT_TRUE(upper.Level->Calculate(3)) << upper.Log.join('\n').toStdString();
    EXPECT_EQ(upper.Level->StepIndex(), 3);
    EXPECT_TRUE(upper.Exits.empty());
    ASSERT_EQ(upper.Level->PersonList().Count(), 1);
    EXPECT_EQ(walker->CurrentPos(), QPoint(6, 1));
    EXPECT_EQ(upper.Level->PersonAtPoint(QPoint(6, 1)), walker);
    EXPECT_GE(upper.CountLog("Занято на другом этаже"), 1);

    // Once the place below is free it goes on from where it waited.
    lower.Level->Map().SetupPersonPatency(below, true);
    ASSERT_TRUE(upper.Level->Calculate(-1)) << upper.Log.join('\n').toStdString();
    ASSERT_EQ(upper.Exits.size(), 1u);
    EXPECT_TRUE(upper.Exits[0].Virtual && upper.Exits[0].InEnd);
    EXPECT_GT(upper.Exits[0].Step, 3);

    // Run to its end, a level hands over whoever is still waiting, stopped where they stand.
    TIsmTestLevel stuckUpper(IsmUpperRows, false, 1);
    TIsmTestLevel stuckLower(IsmLowerRows);
    IsmJoinLevels(stuckUpper, stuckLower);
    ASSERT_TRUE(IsmStandBelow(stuckLower, 10, QPoint(7, 1)));
    ASSERT_TRUE(stuckLower.Level->Prepare());
    ASSERT_TRUE(stuckUpper.Walker(0, QPoint(6, 1)));
    ASSERT_TRUE(stuckUpper.Level->Calculate(-1));
    ASSERT_EQ(stuckUpper.Exits.size(), 1u);
    EXPECT_FALSE(stuckUpper.Exits[0].InEnd);
}

TEST(IsmProjectLevels, PlaceUnderAPersonOnAFlightStaysClear)
{
    TIsmTestLevel upper(IsmUpperRows, false, 1);
    TIsmTestLevel lower(IsmLowerRows);
    IsmJoinLevels(upper, lower);
    ASSERT_TRUE(lower.Level->Prepare());
    // A square of two cells with its right half already on the flight.
    TIsmPerson *walker = upper.Walker(0, QPoint(6, 1), 2);
    ASSERT_TRUE(walker);
    upper.Level->Map().SetupPersonPatency(walker, false);

    // Somebody walked in below the half on the flight: the next move would put the walker on top.
    TIsmPerson *below = IsmStandBelow(lower, 10, QPoint(7, 2));
    ASSERT_TRUE(below);
    TIsmPerson *other = nullptr;
    EXPECT_FALSE(upper.Level->TryPersonPlace(walker, QPoint(7, 1), other));
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(upper.CountLog("Занято на другом этаже"), 1);
    // Off the flight nothing below matters.
    lower.Level->Map().SetupPersonPatency(below, true);
    EXPECT_TRUE(upper.Level->TryPersonPlace(walker, QPoint(7, 1), other));

    // A person handed down holds its square below at once, so the next one from above sees it;
    // an arrival onto a taken square leaves the one standing there in place.
    TIsmPerson arriving(20);
    arriving.SetName(QStringLiteral("П"));
    arriving.SetSize(1);
    arriving.SetCurrentPos(QPoint(8, 1));
    TIsmPerson *handed = lower.Level->AddPersonFrom(upper.Level.get(), &arriving);
    ASSERT_TRUE(handed);
    EXPECT_EQ(lower.Level->PersonAtPoint(QPoint(8, 1)), handed);
    EXPECT_FALSE(lower.Level->GetPatencyCell(upper.Level.get(), 8, 1));

    below->SetCurrentPos(QPoint(8, 2));
    lower.Level->Map().SetupPersonPatency(below, false);
    arriving.SetCurrentPos(QPoint(8, 2));
    TIsmPerson *second = lower.Level->AddPersonFrom(upper.Level.get(), &arriving);
    ASSERT_TRUE(second);
    EXPECT_EQ(lower.Level->PersonAtPoint(QPoint(8, 2)), below);
}

// Persons arriving one after another on the same cell, as they do at the foot of a flight: the
// track searched for the first ones serves the next only while the grid stays as it was.
TEST(IsmProjectLevels, TrackOfAnArrivalCellServesTheNextArrivalsUntilTheGridChanges)
{
    TIsmTestLevel t({
        QStringLiteral("##########"),
        QStringLiteral("s........#"),
        QStringLiteral("s........#"),
        QStringLiteral("s........#"),
        QStringLiteral("##########"),
    });
    const QPoint cell(8, 2);
    auto arrive = [&](int AIndex) {
        TIsmPerson *p = t.Walker(AIndex, cell);
        EXPECT_TRUE(p);
        EXPECT_TRUE(t.Level->CalcTrack());
        return p ? p->Track() : TPointList{};
    };
    const TPointList first = arrive(0);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.first(), cell);
    EXPECT_EQ(first.last().x(), 0);
    EXPECT_TRUE(first.contains(QPoint(4, 2)));
    EXPECT_EQ(arrive(1), first);
    EXPECT_EQ(arrive(2), first);

    // A wall across the row the track follows: the next arrival walks round it.
    t.Level->Map().SetZoneIndex(4, 1, IsmZone::Wall);
    t.Level->Map().SetZoneIndex(4, 2, IsmZone::Wall);
    t.Level->Map().CalcClearance(true);
    const TPointList round = arrive(3);
    ASSERT_FALSE(round.isEmpty());
    EXPECT_EQ(round.last().x(), 0);
    for (const QPoint &c : round)
        EXPECT_NE(t.Level->Map().ZoneIndex(c.x(), c.y()), IsmZone::Wall) << c.x() << "," << c.y();
    EXPECT_TRUE(round.contains(QPoint(4, 3)));
    // Two arriving in one go get the same new way.
    TIsmPerson *a = t.Walker(4, cell);
    TIsmPerson *b = t.Walker(5, cell);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(t.Level->CalcTrack());
    EXPECT_EQ(a->Track(), round);
    EXPECT_EQ(b->Track(), round);
    EXPECT_EQ(t.CountLog("Расчет пути для человека"), 0);
}
