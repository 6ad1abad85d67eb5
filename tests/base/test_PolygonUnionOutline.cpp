// The union of rooms and doors that touch is the outline around them: a wall two rooms share, or
// the side of a door set against a room, is not left in it as a slit. Overlapping, corner-touching
// and separate outlines merge as they always did.
#include "base/uPolygons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

QPolygon OutlineRect(int X, int Y, int W, int H)
{
    return QPolygon({QPoint(X, Y), QPoint(X + W, Y), QPoint(X + W, Y + H), QPoint(X, Y + H)});
}

QPolygon ReversedOutline(QPolygon P)
{
    std::reverse(P.begin(), P.end());
    return P;
}

// The corners of an outline as text, wherever it starts and whichever way it runs: points where
// the outline goes straight on are left out, while one where it turns back (the end of a slit)
// stays a corner.
std::string CornerText(const QPolygon &P)
{
    std::vector<QPoint> Kept;
    const qsizetype N = P.size();
    for (qsizetype I = 0; I < N; ++I) {
        const QPoint Prev = P[(I + N - 1) % N], Cur = P[I], Next = P[(I + 1) % N];
        const QPoint In = Cur - Prev, Out = Next - Cur;
        const long long Cross = (long long)In.x() * Out.y() - (long long)In.y() * Out.x();
        const long long Dot = (long long)In.x() * Out.x() + (long long)In.y() * Out.y();
        if (Cur == Prev || (Cross == 0 && Dot > 0))
            continue;
        Kept.push_back(Cur);
    }
    const auto Text = [](const std::vector<QPoint> &V) {
        std::ostringstream S;
        for (const QPoint &Q : V)
            S << "(" << Q.x() << "," << Q.y() << ")";
        return S.str();
    };
    std::string Best;
    for (int Pass = 0; Pass < 2; ++Pass) {
        for (size_t K = 0; K < Kept.size(); ++K) {
            std::vector<QPoint> R(Kept.begin() + long(K), Kept.end());
            R.insert(R.end(), Kept.begin(), Kept.begin() + long(K));
            const std::string T = Text(R);
            if (Best.empty() || T < Best)
                Best = T;
        }
        std::reverse(Kept.begin(), Kept.end());
    }
    return Best;
}

std::vector<std::string> CornersOf(const TPolygons &Polys)
{
    std::vector<std::string> Result;
    for (const QPolygon &P : Polys)
        Result.push_back(CornerText(P));
    return Result;
}

} // namespace

TEST(UnionPolygons, TouchingRoomsAndDoorsGiveTheOutlineAroundThem)
{
    const QPolygon Left = OutlineRect(0, 0, 100, 100);
    const QPolygon Right = OutlineRect(100, 0, 100, 100);
    const QPolygon BeyondGap = OutlineRect(110, 0, 100, 100);
    const struct {
        const char *Name;
        TPolygons Doors;
        TPolygons Rooms;
        TPolygons Outlines;
        // With the second room run the other way, when that gives other outlines.
        TPolygons ReversedOutlines = {};
    } Cases[] = {
        {"two rooms wall to wall", {}, {Left, Right}, {OutlineRect(0, 0, 200, 100)}},
        {"a door as wide as the shared wall",
         {OutlineRect(90, 0, 20, 100)},
         {Left, Right},
         {OutlineRect(0, 0, 200, 100)}},
        {"a door narrower than the shared wall",
         {OutlineRect(90, 40, 20, 20)},
         {Left, Right},
         {OutlineRect(0, 0, 200, 100)}},
        {"rooms sharing part of a wall",
         {OutlineRect(90, 40, 20, 20)},
         {Left, OutlineRect(100, 30, 100, 40)},
         {QPolygon({QPoint(0, 0), QPoint(100, 0), QPoint(100, 30), QPoint(200, 30), QPoint(200, 70),
                    QPoint(100, 70), QPoint(100, 100), QPoint(0, 100)})}},
        {"a door that fills a gap in the wall",
         {OutlineRect(100, 40, 10, 20)},
         {Left, BeyondGap},
         {QPolygon({QPoint(0, 0), QPoint(100, 0), QPoint(100, 40), QPoint(110, 40), QPoint(110, 0),
                    QPoint(210, 0), QPoint(210, 100), QPoint(110, 100), QPoint(110, 60), QPoint(100, 60),
                    QPoint(100, 100), QPoint(0, 100)})}},
        {"a door through a gap in the wall",
         {OutlineRect(90, 40, 30, 20)},
         {Left, BeyondGap},
         {QPolygon({QPoint(0, 0), QPoint(100, 0), QPoint(100, 40), QPoint(110, 40), QPoint(110, 0),
                    QPoint(210, 0), QPoint(210, 100), QPoint(110, 100), QPoint(110, 60), QPoint(100, 60),
                    QPoint(100, 100), QPoint(0, 100)})}},
        // As before the change.
        {"overlapping rooms",
         {},
         {Left, OutlineRect(50, 50, 100, 100)},
         {QPolygon({QPoint(0, 0), QPoint(100, 0), QPoint(100, 50), QPoint(150, 50), QPoint(150, 150),
                    QPoint(50, 150), QPoint(50, 100), QPoint(0, 100)})}},
        // Either way each room keeps its whole outline: run the same way round, the two meet in
        // one outline through the corner (which it passes twice); run against each other, they stay
        // apart.
        {"rooms touching at a corner",
         {},
         {Left, OutlineRect(100, 100, 100, 100)},
         {QPolygon({QPoint(0, 0), QPoint(100, 0), QPoint(100, 100), QPoint(200, 100), QPoint(200, 200),
                    QPoint(100, 200), QPoint(100, 100), QPoint(0, 100)})},
         {Left, OutlineRect(100, 100, 100, 100)}},
        {"rooms apart", {}, {Left, OutlineRect(150, 0, 100, 100)}, {Left, OutlineRect(150, 0, 100, 100)}},
    };
    for (const auto &C : Cases) {
        // Outlines are drawn either way round; the second room is also tried the other way.
        for (const bool Reverse : {false, true}) {
            TPolygons Rooms = C.Rooms;
            if (Reverse)
                Rooms[1] = ReversedOutline(Rooms[1]);
            for (const int Tol : {0, 1}) {
                SCOPED_TRACE(testing::Message()
                             << C.Name << (Reverse ? ", reversed" : "") << ", tolerance " << Tol);
                const TPolygons &Expected =
                    Reverse && !C.ReversedOutlines.isEmpty() ? C.ReversedOutlines : C.Outlines;
                EXPECT_EQ(CornersOf(UnionPolygons(C.Doors + Rooms, Tol)), CornersOf(Expected));
            }
        }
    }
}

TEST(PolygonBoolean, TheUnionTakesASharedEdgeOnceWhereBothLieOnOneSide)
{
    // Overlapping rooms whose top and bottom walls run along each other: those walls are outline
    // once, and the output keeps its start and direction.
    const TPolygons Both = PolygonBoolean(1, OutlineRect(0, 0, 10, 10), OutlineRect(5, 0, 10, 10), 0);
    EXPECT_EQ(Both, TPolygons({QPolygon({QPoint(10, 10), QPoint(5, 10), QPoint(0, 10), QPoint(0, 0),
                                         QPoint(5, 0), QPoint(10, 0), QPoint(15, 0), QPoint(15, 10)})}));
    // A room inside another along one wall: the outer room.
    EXPECT_EQ(CornersOf(PolygonBoolean(1, OutlineRect(0, 0, 20, 10), OutlineRect(0, 0, 10, 10), 0)),
              CornersOf({OutlineRect(0, 0, 20, 10)}));
}

// Only the union leaves out an edge the two outlines share with each on its side: the difference
// keeps it as the outline of what remains (a room beside another, a door set against a room, as
// the union's outline is made of doors less their rooms).
TEST(PolygonBoolean, TheDifferenceKeepsAnEdgeSharedWithWhatItTakesAway)
{
    const QPolygon Left = OutlineRect(0, 0, 100, 100);
    const struct {
        const char *Name;
        QPolygon A, B;
        TPolygons Difference;
    } Cases[] = {
        {"a room beside another", Left, OutlineRect(100, 0, 100, 100), {Left}},
        {"a room beside a longer one", Left, OutlineRect(100, -50, 100, 200), {Left}},
        {"a door set against a room", OutlineRect(100, 40, 10, 20), Left, {OutlineRect(100, 40, 10, 20)}},
        {"a door through the wall", OutlineRect(90, 40, 20, 20), Left, {OutlineRect(100, 40, 10, 20)}},
    };
    for (const auto &C : Cases)
        for (const bool Reverse : {false, true})
            for (const int Tol : {0, 1}) {
                SCOPED_TRACE(testing::Message()
                             << C.Name << (Reverse ? ", reversed" : "") << ", tolerance " << Tol);
                const QPolygon B = Reverse ? ReversedOutline(C.B) : C.B;
                const TPolygons Difference = PolygonBoolean(2, C.A, B, Tol);
                EXPECT_EQ(CornersOf(Difference), CornersOf(C.Difference));
                EXPECT_DOUBLE_EQ(PolygonsArea(Difference), PolygonsArea(C.Difference));
            }
}
