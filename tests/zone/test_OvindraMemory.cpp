// What a zone-model run holds: the stored points kept once per run of equal records, the opening
// matrix only in the cells that hold an opening, and the most a run can hold told before it starts.
#include "ZoneTestModel.h"
#include "base/u_RunMemory.h"
#include "zone/u_Ovindra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps its own count (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// Bytes the heap has handed out and not taken back.
double HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return double(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
#endif
}

TiParams Record(double AValue)
{
    TiParams p;
    p.T2 = AValue;
    p.OFP_L = -AValue;
    return p;
}

// The series holds what a plain array holds, point for point and bit for bit, its equal
// neighbours joined into one run.
void ExpectSameAs(const TiParamsArray &ASeries, const std::vector<TiParams> &APlain)
{
    ASSERT_EQ(ASeries.size(), APlain.size());
    size_t runs = 0;
    for (size_t k = 0; k < APlain.size(); ++k) {
        ASSERT_TRUE(SameRecord(ASeries[k], APlain[k])) << "point " << k;
        if (k == 0 || !SameRecord(APlain[k], APlain[k - 1]))
            ++runs;
    }
    EXPECT_EQ(ASeries.RunCount(), runs) << "equal neighbours are held once";
    size_t visited = 0;
    ASeries.ForEachRun([&](size_t AFirst, size_t ACount, const TiParams &AValue) {
        EXPECT_EQ(AFirst, visited);
        for (size_t k = AFirst; k < AFirst + ACount; ++k)
            EXPECT_TRUE(SameRecord(APlain[k], AValue)) << k;
        visited += ACount;
    });
    EXPECT_EQ(visited, APlain.size());
}

} // namespace

TEST(TiParamsArray, AnyOrderOfWritesReadsAsAPlainArray)
{
    // A few values, so that neighbours often come out equal, written at random places: at the
    // ends and inside runs, joining and splitting them; then grown, cut and copied.
    std::mt19937 random(124);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        TiParamsArray series;
        std::vector<TiParams> plain;
        const size_t count = 1 + random() % 70;
        series.assign(count, Record(0));
        plain.assign(count, Record(0));
        for (int op = 0; op < 300; ++op) {
            const TiParams value = Record(double(random() % 3));
            switch (random() % 10) {
            case 0:
                series.push_back(value);
                plain.push_back(value);
                break;
            case 1: {
                const size_t size = random() % 90;
                series.resize(size);
                plain.resize(size);
                break;
            }
            default:
                if (!plain.empty()) {
                    const size_t k = random() % plain.size();
                    series.Set(k, value);
                    plain[k] = value;
                }
            }
            ExpectSameAs(series, plain);
            if (::testing::Test::HasFailure())
                return;
        }
        const TiParamsArray copy = series;
        EXPECT_TRUE(copy == series);
        ExpectSameAs(copy, plain);
        // Reading backwards as the fire-area tables do.
        std::vector<TiParams> reversed(series.rbegin(), series.rend());
        ASSERT_EQ(reversed.size(), plain.size());
        for (size_t k = 0; k < plain.size(); ++k)
            EXPECT_TRUE(SameRecord(reversed[k], plain[plain.size() - 1 - k]));
    }
}

TEST(TiParamsArray, HoldsWhatChangesAndNoMoreThanItsBoundWhenAllDiffer)
{
    // 0 and -0 are different records: the series keeps every bit.
    TiParams zero, minusZero;
    minusZero.T2 = -0.0;
    TiParamsArray signs;
    signs.assign(3, zero);
    signs.Set(1, minusZero);
    EXPECT_EQ(signs.RunCount(), 3u);
    EXPECT_TRUE(std::signbit(signs[1].T2));

    const size_t points = 1201; // 600 s at two points a second
    TiParamsArray still, changing;
    still.assign(points, Record(1));
    changing.assign(points, Record(1));
    for (size_t k = 2; k < points; ++k) {
        still.Set(k, Record(7)); // one change, then the same state to the end
        changing.Set(k, Record(double(k)));
    }
    EXPECT_EQ(still.RunCount(), 2u);
    EXPECT_LT(still.HeldBytes(), 4096u) << "a room at rest holds one block";
    EXPECT_EQ(changing.RunCount(), points - 1);
    EXPECT_LE(changing.HeldBytes(), TiParamsArray::MaxHeldBytes(points));
    // Not much more than a plain array of the records.
    EXPECT_LT(double(TiParamsArray::MaxHeldBytes(points)), 1.1 * points * sizeof(TiParams));
}

TEST(TProemMatrix, CellsWithoutAnOpeningCostNothing)
{
    // Two grids, the second with nine times the rooms: what the openings hold grows with them,
    // not with the square of the rooms (81 times).
    size_t openings = 0;
    const auto heldBy = [&openings](int ASide) {
        const double before = HeapInUse();
        auto m = MakeGrid(ASide, ASide, TypicalModelParams());
        const double model = HeapInUse() - before;
        openings = m->Proems.Count();
        return std::make_pair(model, double(m->Proems.HeldBytes()));
    };
    const auto [small, smallProems] = heldBy(20);
    const auto [large, largeProems] = heldBy(60);
    EXPECT_LT(large / small, 12) << small << " and " << large << " bytes";
    EXPECT_LT(largeProems / smallProems, 12) << smallProems << " and " << largeProems << " bytes";
    // 3,600 rooms and about 7,100 doors, each listed from both sides: some hundred bytes a side.
    EXPECT_LT(largeProems / double(openings), 200);
}

TEST(TZoneMath, RunHoldsNoMoreThanItsNeedAndWhatChangesOnly)
{
    struct TCase {
        const char *What;
        int Side;
        int Tmodel;
        double Step;
        double HeldShareMin, HeldShareMax; // of the need, at the end of the run
    } cases[] = {
        // One room burning: every stored point differs, the need is what it holds.
        {"one room", 1, 600, 0.05, 0.7, 1.0},
        // Smoke reaches few of 900 rooms in a minute: the rest hold one record each.
        {"grid of 900 rooms", 30, 60, 0.01, 0.0, 0.35},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const double before = HeapInUse();
        TModelParams p = TypicalModelParams();
        p.Tmodel = c.Tmodel;
        p.step = c.Step;
        auto m = MakeGrid(c.Side, c.Side, p);
        const double need = m->MemoryNeed();
        double atEnd = 0;
        m->FOnProgress = [&](TXqProgressSender *, const TProgressData &AData) {
            if (AData.Status == xqcsFinished)
                atEnd = HeapInUse() - before; // the run's tables still there
        };
        ASSERT_TRUE(m->iCalc());
        ASSERT_GT(atEnd, 0);
        EXPECT_LE(atEnd, need) << "the need told before the run counts all it holds";
        EXPECT_GE(atEnd, c.HeldShareMin * need) << atEnd << " of " << need << " bytes";
        EXPECT_LE(atEnd, c.HeldShareMax * need) << atEnd << " of " << need << " bytes";
    }
}

TEST(TZoneMath, RunTooLargeForThisMachineIsRefusedNamingWhatItNeeds)
{
    TModelParams p = TypicalModelParams();
    p.Tmodel = 2000000; // 4 million stored points for each of its entries
    p.step = 0.5;
    auto m = MakeCorridor(20, p);
    ASSERT_GT(m->MemoryNeed(), RunMemoryCapacity());
    try {
        m->CheckBeforeRun();
        FAIL() << "refused";
    } catch (const EQvError &e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Для расчета нужно %1 памяти").arg(MemoryMegabytesText(m->MemoryNeed()))))
            << e.message().toStdString();
    }
}

// The stop is read at every step and before the first one: a run never goes on to its next
// report (about a second) after it.
TEST(TZoneMath, StopEndsTheRunAtTheStepThatSeesIt)
{
    struct TCase {
        const char *What;
        int StopAtStep; // -1: during the set-up
    } cases[] = {{"set-up", -1}, {"first step", 1}, {"between reports", 2345}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        TModelParams p = TypicalModelParams();
        p.Tmodel = 60;
        p.step = 0.001;
        auto m = MakeCorridor(3, p);
        const size_t openings = m->Proems.Count();
        // A clock that stands still: no report but the first step's, whatever the steps take.
        m->TickCount = [] { return 5u; };
        std::vector<TProgressData> log;
        m->FOnProgress = [&](TXqProgressSender *, const TProgressData &AData) { log.push_back(AData); };
        if (c.StopAtStep < 0) {
            m->FOnProgress = [&](TXqProgressSender *ASender, const TProgressData &AData) {
                log.push_back(AData);
                if (AData.Iteration == 0 && AData.Status == xqcsInProgress)
                    ASender->FIsStopCalc.store(true); // as a stop asked while the run is set up
            };
        }
        // The flag is set at the first reading of the clock from the step on (the clock is read
        // every few steps), as a stop from another thread in the program comes at any time.
        int setAt = 0;
        if (c.StopAtStep >= 0)
            m->TickCount = [&m, &c, &setAt] {
                if (setAt == 0 && m->Currstep >= c.StopAtStep) {
                    setAt = m->Currstep;
                    m->FIsStopCalc.store(true);
                }
                return 5u;
            };
        ASSERT_TRUE(m->iCalc());
        const int stoppedAt = std::max(setAt, 0);
        if (c.StopAtStep >= 0) {
            EXPECT_GE(setAt, c.StopAtStep);
            EXPECT_LT(setAt, c.StopAtStep + 64);
        }
        EXPECT_EQ(m->Currstep, stoppedAt);
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2].Status, xqcsBraked);
        EXPECT_EQ(log[log.size() - 2].Iteration, stoppedAt);
        EXPECT_EQ(log.back().Status, xqcsFinished);
        EXPECT_EQ(m->Proems.Count(), openings) << "the run's leaks are gone";
    }
}
