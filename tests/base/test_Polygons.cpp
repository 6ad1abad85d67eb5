// Boolean operations on outlines, merging of outline sets and the scan-line filler.
#include "base/uPolygons.h"

#include "TestShapes.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

namespace {

QPolygon Rect(int X, int Y, int W, int H)
{
    return QPolygon({QPoint(X, Y), QPoint(X + W, Y), QPoint(X + W, Y + H), QPoint(X, Y + H)});
}

// The reference merge: every pair through the full Boolean union, pass after pass.
TPolygons NaiveUnion(TPolygons Set, int Tol)
{
    bool Merged = true;
    auto Count = [&Set] {
        return std::count_if(Set.cbegin(), Set.cend(), [](const QPolygon &P) { return !P.isEmpty(); });
    };
    while (Count() > 1 && Merged) {
        Merged = false;
        for (qsizetype I = 0; I < Set.size(); ++I)
            for (qsizetype J = I + 1; J < Set.size(); ++J) {
                if (Set[I].isEmpty() || Set[J].isEmpty())
                    continue;
                const TPolygons U = PolygonBoolean(1, Set[I], Set[J], Tol);
                if (U.size() == 1) {
                    Set[I] = U[0];
                    Set[J].clear();
                    Merged = true;
                }
            }
    }
    TPolygons Result;
    for (const QPolygon &P : Set)
        if (!P.isEmpty())
            Result.append(P);
    return Result;
}

} // namespace

TEST(PolygonBoolean, SquaresOverlappingByHalf)
{
    const QPolygon Right = Rect(5, 0, 10, 10);
    const TPolygons Common = PolygonBoolean(0, Square10, Right, 1);
    ASSERT_EQ(Common.size(), 1);
    EXPECT_DOUBLE_EQ(PolygonArea(Common[0]), 50);
    EXPECT_EQ(PolygonBounds(Common[0]), QRect(5, 0, 6, 11));

    const TPolygons Both = PolygonBoolean(1, Square10, Right, 1);
    ASSERT_EQ(Both.size(), 1);
    EXPECT_DOUBLE_EQ(PolygonArea(Both[0]), 150);

    const TPolygons LeftPart = PolygonBoolean(2, Square10, Right, 1);
    ASSERT_EQ(LeftPart.size(), 1);
    EXPECT_DOUBLE_EQ(PolygonArea(LeftPart[0]), 50);
    EXPECT_EQ(PolygonBounds(LeftPart[0]), QRect(0, 0, 6, 11));

    // The inputs stay as they were.
    EXPECT_EQ(Square10, Rect(0, 0, 10, 10));
    EXPECT_EQ(Right, Rect(5, 0, 10, 10));
}

TEST(PolygonBoolean, OutputOrderIsStable)
{
    // The chained outline is stored with plans: its start and direction must not drift.
    const TPolygons Common = PolygonBoolean(0, Square10, Rect(5, 5, 10, 10), 1);
    ASSERT_EQ(Common.size(), 1);
    EXPECT_EQ(Common[0], QPolygon({QPoint(5, 5), QPoint(10, 5), QPoint(10, 10), QPoint(5, 10)}));
}

TEST(PolygonBoolean, SharedEdgeOrCornerHasNoCommonArea)
{
    EXPECT_TRUE(PolygonBoolean(0, Square10, Rect(10, 0, 10, 10), 1).isEmpty());
    EXPECT_DOUBLE_EQ(IntersectionArea(Square10, Rect(10, 0, 10, 10)), 0);
    EXPECT_DOUBLE_EQ(IntersectionArea(Square10, Rect(10, 10, 10, 10)), 0);
    EXPECT_FALSE(PolygonsOverlap(Square10, Rect(10, 3, 10, 4)));
    EXPECT_TRUE(PolygonsOverlap(Square10, Rect(8, 3, 10, 4)));

    // Side by side, the union is the outline around both; the shared wall is not part of it.
    const TPolygons Joined = PolygonBoolean(1, Square10, Rect(10, 0, 10, 10), 0);
    ASSERT_EQ(Joined.size(), 1);
    EXPECT_EQ(Joined[0], QPolygon({QPoint(20, 10), QPoint(10, 10), QPoint(0, 10), QPoint(0, 0), QPoint(10, 0),
                                   QPoint(20, 0)}));
    EXPECT_DOUBLE_EQ(PolygonArea(Joined[0]), 200);
}

TEST(PolygonBoolean, UnknownOperationAndEmptyInputs)
{
    EXPECT_TRUE(PolygonBoolean(3, Square10, Rect(5, 0, 10, 10), 1).isEmpty());
    EXPECT_TRUE(PolygonBoolean(-1, Square10, Rect(5, 0, 10, 10), 1).isEmpty());

    EXPECT_TRUE(PolygonBoolean(0, Square10, QPolygon(), 1).isEmpty());
    const TPolygons Union = PolygonBoolean(1, QPolygon(), Square10, 1);
    ASSERT_EQ(Union.size(), 1);
    EXPECT_DOUBLE_EQ(PolygonArea(Union[0]), 100);
    const TPolygons Minus = PolygonBoolean(2, Square10, QPolygon(), 1);
    ASSERT_EQ(Minus.size(), 1);
    EXPECT_DOUBLE_EQ(PolygonArea(Minus[0]), 100);

    QPolygon A = Square10, Empty;
    InsertIntersections(A, Empty, 1);
    EXPECT_EQ(A, Square10);
    EXPECT_TRUE(Empty.isEmpty());
}

TEST(PolygonBoolean, AreaIdentityOnSeveralShapes)
{
    const struct {
        const char *Name;
        QPolygon A, B;
        double Common;
        double Slack; // crossings rounded to whole pixels
    } Cases[] = {
        {"corner overlap", Square10, Rect(5, 5, 10, 10), 25, 0},
        {"nested", Square10, Rect(2, 2, 4, 4), 16, 0},
        {"disjoint", Square10, Rect(30, 0, 5, 5), 0, 0},
        {"L over its notch", LShape, Rect(5, 5, 10, 10), 75, 0},
        {"triangle cut by a square", QPolygon({QPoint(0, 0), QPoint(20, 0), QPoint(0, 20)}),
         Rect(5, 5, 10, 10), 50, 0},
        {"crossing rectangles", Rect(0, 10, 40, 10), Rect(15, 0, 10, 40), 100, 0},
        // Crossings are rounded and points within 1 px joined, so the areas agree only roughly.
        {"skewed triangle", QPolygon({QPoint(0, 0), QPoint(21, 0), QPoint(0, 13)}), Rect(3, 2, 10, 10), 0, 8},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        const double Common = IntersectionArea(C.A, C.B);
        if (C.Slack == 0) {
            EXPECT_DOUBLE_EQ(Common, C.Common);
        }
        const double Union = PolygonsArea(PolygonBoolean(1, C.A, C.B, 1));
        EXPECT_NEAR(Union, PolygonArea(C.A) + PolygonArea(C.B) - Common, C.Slack);
        // Same in the other order.
        EXPECT_NEAR(PolygonsArea(PolygonBoolean(1, C.B, C.A, 1)), Union, C.Slack);
        EXPECT_NEAR(IntersectionArea(C.B, C.A), Common, C.Slack);
    }
}

TEST(PolygonBoolean, DifferenceSplitsOrKeepsTheHoleApart)
{
    // A band across the middle cuts the square into two.
    const TPolygons Halves = PolygonBoolean(2, Square10, Rect(-5, 4, 20, 2), 0);
    ASSERT_EQ(Halves.size(), 2);
    EXPECT_DOUBLE_EQ(PolygonsArea(Halves), 80);
    // A hole stays a separate outline.
    const TPolygons Holed = PolygonBoolean(2, Square10, Rect(2, 2, 4, 4), 0);
    ASSERT_EQ(Holed.size(), 2);
    EXPECT_DOUBLE_EQ(PolygonsArea(Holed), 116);
}

TEST(ClassifySegment, PositionsAgainstASquare)
{
    const struct {
        QPoint P1, P2;
        TPolygonPosition Position;
    } Cases[] = {
        {QPoint(2, 2), QPoint(8, 8), polyInside},
        {QPoint(20, 2), QPoint(30, 8), polyOutside},
        {QPoint(5, 5), QPoint(20, 5), polyOutsideInside},
        {QPoint(-5, 5), QPoint(15, 5), polyOutsideInside}, // through, both ends outside
        {QPoint(0, 2), QPoint(0, 8), polyEdge},
        {QPoint(0, 0), QPoint(10, 10), polyInsideTouch}, // both ends on the outline
        {QPoint(10, 0), QPoint(20, 10), polyOutsideTouch},
        {QPoint(10, 5), QPoint(5, 5), polyInsideTouch},
        {QPoint(10, 5), QPoint(15, 5), polyOutsideTouch},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(ClassifySegment(C.P1, C.P2, Square10, 1), C.Position)
            << "(" << C.P1.x() << "," << C.P1.y() << ")-(" << C.P2.x() << "," << C.P2.y() << ")";
}

TEST(InsertIntersections, PutsEachCrossingIntoBothOutlinesInOrder)
{
    QPolygon A = Square10, B = Rect(5, 5, 10, 10);
    InsertIntersections(A, B, 1);
    EXPECT_EQ(A, QPolygon({QPoint(0, 0), QPoint(10, 0), QPoint(10, 5), QPoint(10, 10), QPoint(5, 10),
                           QPoint(0, 10)}));
    EXPECT_EQ(B, QPolygon({QPoint(5, 10), QPoint(5, 5), QPoint(10, 5), QPoint(15, 5), QPoint(15, 15),
                           QPoint(5, 15)}));

    // Overlapping collinear edges: each takes the other's ends that lie on it, nearer end first.
    QPolygon Long = Rect(0, 0, 30, 10), Short = Rect(10, 10, 10, 10);
    InsertIntersections(Long, Short, 0);
    EXPECT_EQ(Long, QPolygon({QPoint(0, 0), QPoint(30, 0), QPoint(30, 10), QPoint(20, 10), QPoint(10, 10),
                              QPoint(0, 10)}));
    EXPECT_EQ(Short, Rect(10, 10, 10, 10));
}

TEST(InsertIntersections, EndsOnRandomOutlines)
{
    // Rounded crossings of skewed outlines may add points of their own; the insertion must
    // still come to an end, and the operations must give outlines within the inputs' bounds.
    std::mt19937 Gen(12345);
    std::uniform_int_distribution<int> Coord(0, 60);
    for (int Round = 0; Round < 200; ++Round) {
        QPolygon A, B;
        for (int K = 0; K < 6; ++K) {
            A.append(QPoint(Coord(Gen), Coord(Gen)));
            B.append(QPoint(Coord(Gen), Coord(Gen)));
        }
        QPolygon WA = A, WB = B;
        InsertIntersections(WA, WB, Round % 2);
        EXPECT_LE(WA.size() + WB.size(), 4 * 7 * 7 * 4 + 12);
        for (int Op = 0; Op < 3; ++Op)
            for (const QPolygon &P : PolygonBoolean(Op, A, B, Round % 2))
                EXPECT_TRUE(QRect(-1, -1, 63, 63).contains(PolygonBounds(P)));
    }
}

TEST(UnionPolygons, MergesNeighboursAndKeepsOrder)
{
    const TPolygons Set = {Rect(100, 100, 10, 10), Rect(0, 0, 10, 10), Rect(10, 0, 10, 10),
                           Rect(20, 0, 10, 10)};
    const TPolygons Merged = UnionPolygons(Set, 0);
    ASSERT_EQ(Merged.size(), 2);
    EXPECT_EQ(Merged[0], Rect(100, 100, 10, 10));
    EXPECT_EQ(PolygonBounds(Merged[1]), QRect(0, 0, 31, 11));
    // One outline around all three rooms; their inner walls are not part of it.
    EXPECT_EQ(Merged[1], QPolygon({QPoint(30, 10), QPoint(20, 10), QPoint(10, 10), QPoint(0, 10),
                                   QPoint(0, 0), QPoint(10, 0), QPoint(20, 0), QPoint(30, 0)}));

    // Overlapping rooms merge into a plain outline.
    const TPolygons Overlapping =
        UnionPolygons({Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(12, 12, 10, 10)}, 0);
    ASSERT_EQ(Overlapping.size(), 1);
    EXPECT_DOUBLE_EQ(PolygonArea(Overlapping[0]), 100 + 75 + 91);

    EXPECT_TRUE(UnionPolygons({}, 0).isEmpty());
    EXPECT_EQ(UnionPolygons({QPolygon(), Square10, QPolygon()}, 0), TPolygons({Square10}));
}

TEST(UnionPolygons, SameAsMergingEveryPairInFull)
{
    // A floor of rooms on a grid, some touching, some apart, some overlapping: the quick path
    // for polygons far apart must not change the outcome.
    std::mt19937 Gen(777);
    std::uniform_int_distribution<int> Cell(0, 7), Size(8, 14), Shift(-2, 2);
    for (int Round = 0; Round < 20; ++Round) {
        TPolygons Rooms;
        for (int K = 0; K < 12; ++K) {
            const int X = Cell(Gen) * 10 + Shift(Gen), Y = Cell(Gen) * 10 + Shift(Gen);
            Rooms.append(Rect(X, Y, Size(Gen), Size(Gen)));
        }
        for (int Tol : {0, 1})
            EXPECT_EQ(UnionPolygons(Rooms, Tol), NaiveUnion(Rooms, Tol))
                << "round " << Round << " tol " << Tol;
    }
}

namespace {

using TSpan = std::tuple<int, int, int>; // FromX, ToX, Y

class TRecordingFiller : public TCustomPoligonFiller {
public:
    std::vector<TSpan> Spans;

protected:
    void DoFill(int FromX, int ToX, int Y) override { Spans.emplace_back(FromX, ToX, Y); }
};

std::vector<TSpan> Rows(int From, int To, int FromX, int ToX)
{
    std::vector<TSpan> R;
    for (int Y = From; Y <= To; ++Y)
        R.emplace_back(FromX, ToX, Y);
    return R;
}

} // namespace

TEST(TCustomPoligonFiller, SquareWithAndWithoutBounds)
{
    TRecordingFiller Filler;
    Filler.FillPoligon(Square10, false);
    EXPECT_EQ(Filler.Spans, Rows(0, 9, 0, 10));

    Filler.Spans.clear();
    Filler.FillPoligon(Square10, true);
    EXPECT_EQ(Filler.Spans, Rows(1, 9, 1, 9));

    Filler.Spans.clear();
    Filler.FillPoligon(QPolygon(), false);
    Filler.FillPoligon(QPolygon({QPoint(0, 0), QPoint(10, 0)}), false);
    EXPECT_TRUE(Filler.Spans.empty());
}

TEST(TCustomPoligonFiller, NonZeroWindingAndSeparateRuns)
{
    TRecordingFiller Filler;
    // A pentagram: its centre winds twice and is filled with the points.
    Filler.FillPoligon(
        QPolygon({QPoint(50, 0), QPoint(79, 90), QPoint(2, 34), QPoint(98, 34), QPoint(21, 90)}), false);
    std::vector<TSpan> Row50;
    for (const TSpan &S : Filler.Spans)
        if (std::get<2>(S) == 50)
            Row50.push_back(S);
    EXPECT_EQ(Row50, std::vector<TSpan>({TSpan(24, 76, 50)}));

    // A U: two runs per row in its legs, one across its base.
    Filler.Spans.clear();
    Filler.FillPoligon(QPolygon({QPoint(0, 0), QPoint(5, 0), QPoint(5, 10), QPoint(15, 10), QPoint(15, 0),
                                 QPoint(20, 0), QPoint(20, 20), QPoint(0, 20)}),
                       false);
    std::vector<TSpan> Expected;
    for (int Y = 0; Y < 10; ++Y) {
        Expected.emplace_back(0, 5, Y);
        Expected.emplace_back(15, 20, Y);
    }
    for (int Y = 10; Y < 20; ++Y)
        Expected.emplace_back(0, 20, Y);
    EXPECT_EQ(Filler.Spans, Expected);

    // Slanted edges round their crossing to the nearest pixel, halves to even.
    Filler.Spans.clear();
    Filler.FillPoligon(QPolygon({QPoint(0, 0), QPoint(0, 4), QPoint(2, 4)}), false);
    // Hypotenuse from (2,4) to (0,0): x = y / 2.
    EXPECT_EQ(Filler.Spans,
              std::vector<TSpan>({TSpan(0, 0, 0), TSpan(0, 0, 1), TSpan(0, 1, 2), TSpan(0, 2, 3)}));
}

TEST(THPointList, AddAnswersTheIndex)
{
    THPointList List;
    EXPECT_EQ(List.Add(QPoint(1, 2), 0.5), 0);
    EXPECT_EQ(List.Add(QPoint(3, 4), 1.5), 1);
    EXPECT_EQ(HPointToPoint(List[1]), QPoint(3, 4));
    EXPECT_DOUBLE_EQ(List[1].T, 1.5);
    EXPECT_EQ(sizeof(TRange), 6u);
}
