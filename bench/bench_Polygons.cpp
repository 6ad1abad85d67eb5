// Outline merging and polygon filling, both run while a plan is drawn.
#include "base/uPolygons.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

// Fifty rooms of 8 to 20 points on a 10 x 5 grid of 100 px cells. Each room is a rectangle with
// a top wall stepped upwards and reaches 2 px into its right and lower neighbours, as rooms drawn by
// hand do, so that neighbours cross and merge.
TPolygons FloorOfRooms()
{
    std::mt19937 Gen(2024);
    std::uniform_int_distribution<int> Steps(2, 8), Depth(3, 15);
    TPolygons Rooms;
    for (int Row = 0; Row < 5; ++Row)
        for (int Col = 0; Col < 10; ++Col) {
            const int X = Col * 100, Y = Row * 100, W = 102, H = 102;
            const int S = Steps(Gen);
            QPolygon Room;
            Room.append(QPoint(X, Y));
            // Top wall from left to right in S notches: two points per notch.
            for (int K = 1; K <= S; ++K) {
                const int Xk = X + W * K / (S + 1);
                const int D = (K % 2) ? -Depth(Gen) : 0;
                Room.append(QPoint(Xk, Y + D));
                Room.append(QPoint(Xk + 4, Y + D));
            }
            Room.append(QPoint(X + W, Y));
            Room.append(QPoint(X + W, Y + H));
            Room.append(QPoint(X, Y + H));
            Rooms.append(Room);
        }
    return Rooms;
}

void BM_UnionPolygons50Rooms(benchmark::State &State)
{
    const TPolygons Rooms = FloorOfRooms();
    qsizetype Count = 0;
    for (auto _ : State) {
        const TPolygons Merged = UnionPolygons(Rooms, 0);
        Count = Merged.size();
        benchmark::DoNotOptimize(Merged.data());
    }
    State.counters["outlines"] = double(Count);
}
BENCHMARK(BM_UnionPolygons50Rooms)->Unit(benchmark::kMillisecond);

void BM_PolygonBooleanTwoRooms(benchmark::State &State)
{
    const TPolygons Rooms = FloorOfRooms();
    for (auto _ : State) {
        for (int Op = 0; Op < 3; ++Op)
            benchmark::DoNotOptimize(PolygonBoolean(Op, Rooms[0], Rooms[1], 1).data());
    }
}
BENCHMARK(BM_PolygonBooleanTwoRooms)->Unit(benchmark::kMicrosecond);

class TCountingFiller : public TCustomPoligonFiller {
public:
    int64_t Cells = 0;

protected:
    void DoFill(int FromX, int ToX, int) override { Cells += ToX - FromX; }
};

// A 4000 x 4000 px outline of 200 points, a wavy circle, so that every row has several runs.
void BM_FillPoligon4000(benchmark::State &State)
{
    QPolygon Outline;
    const int N = 200;
    for (int K = 0; K < N; ++K) {
        const double A = 2 * M_PI * K / N;
        const double R = 2000 * (K % 2 ? 1.0 : 0.8);
        Outline.append(
            QPoint(int(std::lround(2000 + R * std::cos(A))), int(std::lround(2000 + R * std::sin(A)))));
    }
    TCountingFiller Filler;
    for (auto _ : State) {
        Filler.Cells = 0;
        Filler.FillPoligon(Outline, false);
        benchmark::DoNotOptimize(Filler.Cells);
    }
    State.counters["cells"] = double(Filler.Cells);
}
BENCHMARK(BM_FillPoligon4000)->Unit(benchmark::kMillisecond);

} // namespace
