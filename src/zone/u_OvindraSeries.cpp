/*
 * Stores a sequence of records as runs of byte-identical neighbours, each run keeping one value
 * and the index just past its last point. Reads find the run of an index by its end. Changes go
 * through InsertRun, EraseRun and JoinAround, which keep the runs packed in fixed-size blocks.
 * Neighbouring runs must never hold the same value, since both the small footprint and the
 * run-by-run equality depend on it.
 */
#include "zone/u_OvindraSeries.h"

#include "base/u_Errors.h"

#include <algorithm>
#include <cstring>

// Compares bytes, not numbers, so 0.0 and -0.0 in a floating-point field count as different.
bool SameRecord(const TiParams &A, const TiParams &B)
{
    return std::memcmp(&A, &B, sizeof(TiParams)) == 0;
}

TiParamsArray::TiParamsArray(const TiParamsArray &AOther)
{
    *this = AOther;
}

TiParamsArray &TiParamsArray::operator=(const TiParamsArray &AOther)
{
    // Without this, clear() would empty the source before it is copied.
    if (this == &AOther)
        return *this;
    clear();
    for (size_t r = 0; r < AOther.FRuns; ++r) {
        const TRun &run = AOther.RunAt(r);
        InsertRun(r, run.Value, run.End);
    }
    return *this;
}

size_t TiParamsArray::RunOf(size_t AIndex) const
{
    // This also rules out an empty array, for which FRuns - 1 would wrap around.
    QV_CHECK(AIndex < size());
    // The run stores and the charts walk the points in order: the last run and the one before
    // are asked most.
    if (AIndex >= RunStart(FRuns - 1))
        return FRuns - 1;
    // Finds the first run whose End exceeds the index. With ends 3, 5, 9 and index 3, mid 1 gives
    // high = 1, then mid 0 has End 3 <= 3, so low becomes 1.
    size_t low = 0, high = FRuns - 1; // the run is in [low, high)
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (RunAt(mid).End <= AIndex)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// The reference points into the run's slot, so it must not be kept across a change that shifts or
// frees runs.
const TiParams &TiParamsArray::operator[](size_t AIndex) const
{
    return RunAt(RunOf(AIndex)).Value;
}

void TiParamsArray::clear()
{
    FBlocks.clear();
    FRuns = 0;
}

void TiParamsArray::assign(size_t ACount, const TiParams &AValue)
{
    clear();
    if (ACount > 0)
        InsertRun(0, AValue, ACount);
}

void TiParamsArray::resize(size_t ACount)
{
    const size_t count = size();
    if (ACount > count) {
        const TiParams zero;
        if (FRuns > 0 && SameRecord(RunAt(FRuns - 1).Value, zero))
            RunAt(FRuns - 1).End = ACount;
        else
            InsertRun(FRuns, zero, ACount);
        return;
    }
    if (ACount == count)
        return;
    // Handled apart because ACount - 1 below would wrap around.
    if (ACount == 0) {
        clear();
        return;
    }
    // With ends 3, 5, 9 and a new size of 4, point 3 lies in run 1, run 2 is erased and the end of
    // run 1 becomes 4.
    const size_t last = RunOf(ACount - 1);
    while (FRuns > last + 1)
        EraseRun(FRuns - 1);
    RunAt(last).End = ACount;
}

void TiParamsArray::push_back(const TiParams &AValue)
{
    if (FRuns > 0 && SameRecord(RunAt(FRuns - 1).Value, AValue))
        ++RunAt(FRuns - 1).End;
    else
        InsertRun(FRuns, AValue, size() + 1);
}

void TiParamsArray::Set(size_t AIndex, const TiParams &AValue)
{
    const size_t r = RunOf(AIndex);
    TRun &run = RunAt(r);
    if (SameRecord(run.Value, AValue))
        return;
    const size_t start = RunStart(r);
    const uint64_t end = run.End;
    // A run of one point takes the new value in place, which may now match either neighbour.
    if (end - start == 1) {
        run.Value = AValue;
        JoinAround(r);
        return;
    }
    // Only ends are stored, so extending the previous run or inserting one before r moves the
    // start of the old run without touching it.
    if (AIndex == start) {
        if (r > 0 && SameRecord(RunAt(r - 1).Value, AValue))
            ++RunAt(r - 1).End;
        else
            InsertRun(r, AValue, AIndex + 1);
        return;
    }
    if (AIndex + 1 == end) {
        run.End = AIndex;
        if (r + 1 < FRuns && SameRecord(RunAt(r + 1).Value, AValue))
            return; // the next run starts one point earlier
        InsertRun(r + 1, AValue, end);
        return;
    }
    // Inside the run: it splits around the point.
    const TiParams was = run.Value;
    // Setting point 4 of a run covering 0 to 9 leaves ends 4, 5 and 10.
    run.End = AIndex;
    InsertRun(r + 1, AValue, AIndex + 1);
    InsertRun(r + 2, was, end);
}

void TiParamsArray::InsertRun(size_t ARun, const TiParams &AValue, uint64_t AEnd)
{
    QV_CHECK(ARun <= FRuns);
    if (FRuns == FBlocks.size() * BlockRuns)
        FBlocks.push_back(std::make_unique<TRun[]>(BlockRuns));
    // Goes from the back so that each run is copied before its slot is overwritten.
    for (size_t r = FRuns; r > ARun; --r)
        RunAt(r) = RunAt(r - 1);
    RunAt(ARun) = TRun{AValue, AEnd};
    ++FRuns;
}

void TiParamsArray::EraseRun(size_t ARun)
{
    QV_CHECK(ARun < FRuns);
    for (size_t r = ARun; r + 1 < FRuns; ++r)
        RunAt(r) = RunAt(r + 1);
    --FRuns;
    // A block left empty goes.
    while (FBlocks.size() * BlockRuns >= FRuns + BlockRuns)
        FBlocks.pop_back();
}

// The right neighbour is merged first because merging to the left erases ARun itself. Ends 3, 4, 9
// with equal values collapse into one run ending at 9.
void TiParamsArray::JoinAround(size_t ARun)
{
    if (ARun + 1 < FRuns && SameRecord(RunAt(ARun).Value, RunAt(ARun + 1).Value)) {
        RunAt(ARun).End = RunAt(ARun + 1).End;
        EraseRun(ARun + 1);
    }
    if (ARun > 0 && SameRecord(RunAt(ARun - 1).Value, RunAt(ARun).Value)) {
        RunAt(ARun - 1).End = RunAt(ARun).End;
        EraseRun(ARun);
    }
}

namespace {
// What the allocator adds to a block it hands out: its header, and the rounding to 16 bytes.
constexpr size_t AllocationOverhead = 16;
// For example, 100 bytes count as 131 / 16 * 16 = 128.
size_t Allocated(size_t ABytes)
{
    return ABytes == 0 ? 0 : (ABytes + AllocationOverhead + 15) / 16 * 16;
}
} // namespace

size_t TiParamsArray::HeldBytes() const
{
    return FBlocks.size() * Allocated(BlockRuns * sizeof(TRun)) +
           Allocated(FBlocks.capacity() * sizeof(FBlocks[0]));
}

// Upper estimate for ACount points when no two neighbours match, so that each needs its own run.
// Five blocks are counted with a list capacity of 8.
size_t TiParamsArray::MaxHeldBytes(size_t ACount)
{
    const size_t blocks = (ACount + BlockRuns - 1) / BlockRuns;
    // The block list grows by doubling.
    size_t capacity = blocks == 0 ? 0 : 1;
    while (capacity < blocks)
        capacity *= 2;
    return blocks * Allocated(BlockRuns * sizeof(TRun)) + Allocated(capacity * sizeof(FBlocks[0]));
}

// Comparing runs is enough because equal sequences split into the same runs.
bool TiParamsArray::operator==(const TiParamsArray &AOther) const
{
    if (FRuns != AOther.FRuns)
        return false;
    for (size_t r = 0; r < FRuns; ++r)
        if (RunAt(r).End != AOther.RunAt(r).End || !SameRecord(RunAt(r).Value, AOther.RunAt(r).Value))
            return false;
    return true;
}
