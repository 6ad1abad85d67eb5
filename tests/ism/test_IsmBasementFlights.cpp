// Two basements, each with a stair of two flights (from its own level to its landing level, and
// from there up to the floor above), climbed to the ground floor's exit: every level holds the
// flight that leads out of it and the one climbed into it, and no flight of another level.
#include "IsmConverterPlan.h"

#include "ism/IsmConverter.h"

#include <gtest/gtest.h>

TEST(IsmConverter, EachLevelOfATwoFlightBasementStairHoldsOnlyItsOwnFlights)
{
    // Floors 0 and 1 underground, floor 2 the ground floor. Flight A: floor 0, level 0 to its
    // landing level; B: floor 0, level 1 up to floor 1; C: floor 1, level 0 to its landing level;
    // D: floor 1, level 1 up to the ground floor. Each 10 x 10 cells, side by side.
    TIsmConverterPlan f(3);
    f.Floors.SetFirst(2);
    f.AddFlight(RectOutline(100, 300, 100, 100), 0, false)->SetLevel(0);
    f.AddFlight(RectOutline(300, 300, 100, 100), 0, true)->SetLevel(1);
    f.AddFlight(RectOutline(500, 300, 100, 100), 1, false)->SetLevel(0);
    f.AddFlight(RectOutline(700, 300, 100, 100), 1, true)->SetLevel(1);
    TIsmConverter c(f.Plan.get(), 10);
    const int column[] = {15, 35, 55, 75}; // a cell of A, B, C and D
    const struct {
        int Floor, Level;
        const char *Flights; // for A, B, C, D: 'o' the way out, 'a' climbed into the level, '-' none
    } cases[] = {
        {0, 0, "o---"}, {0, 1, "ao--"}, {1, 0, "-ao-"}, {1, 1, "--ao"}, {2, 0, "---a"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(QStringLiteral("floor %1, level %2").arg(k.Floor).arg(k.Level).toStdString());
        TIsmProject level(k.Floor, k.Level, k.Floor < 2);
        c.ConvertMap(&level, QRect(0, 0, 900, 500), true);
        const TIsmMap &map = level.Map();
        QString painted;
        for (const int x : column) {
            const TIsmCell cell = map.CellOrEmpty(x, 35);
            if (!cell.IsStair())
                painted += QLatin1Char('-');
            else if (level.StairList().IsVirtual(cell.ZoneIndex()))
                painted += QLatin1Char('o');
            else
                painted += QLatin1Char('a');
        }
        EXPECT_EQ(painted.toStdString(), k.Flights);
        for (const int x : column) {
            const TIsmCell cell = map.CellOrEmpty(x, 35);
            if (cell.IsStair() && !level.StairList().IsVirtual(cell.ZoneIndex())) {
                // Climbed up to its landing edge and left there.
                EXPECT_EQ(level.FloorTypeOfCell(QPoint(x, 35)), TIsmFloorType::ftStairUp) << x;
                EXPECT_EQ(map.ZoneIndex(x, 30), IsmZone::Landing) << x;
            }
        }
    }
}
