#include "base/u_HeapReserve.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define QV_HEAP_RESERVE 1
#endif

#if defined(QV_HEAP_RESERVE)

namespace {

constexpr size_t MiB = size_t(1) << 20;
constexpr uintptr_t HugePage = 2 * MiB;
// The allocator serves a block from its heap only below a mapping threshold, which it raises by
// itself, up to 32 MiB, once a larger block it had mapped apart is freed; the room it keeps free
// at the top of the heap (the trimming threshold) then becomes twice that. Setting any of its
// parameters stops that adjustment, so the thresholds are first raised as far as it would raise
// them itself, and every parameter set here is put back to those values.
constexpr size_t LargestThreshold = 32 * MiB;
constexpr size_t TrimThreshold = 2 * LargestThreshold;
constexpr size_t DefaultTopPad = 128 * 1024;
constexpr size_t MaxReserve = size_t(1024) * MiB;

std::mutex Mutex;
int Depth = 0;
// The reserve of the whole run, once made; it counts in Depth for good.
bool ProcessReserveMade = false;

// "always" gives huge pages without advice, "never" not at all.
bool HugePagesOnRequest()
{
    static const bool result = [] {
        std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string text;
        return std::getline(mode, text) && text.find("[madvise]") != std::string::npos;
    }();
    return result;
}

size_t ReserveLimit()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return std::min(MaxReserve, size_t(pages) * size_t(pageSize) / 4);
}

void RaiseThresholds()
{
    // Mapped, never touched, unmapped; volatile so that the pair is not optimized away.
    void *volatile block = std::malloc(LargestThreshold - 64 * 1024);
    std::free(block);
}

void Advise(uintptr_t ABegin, uintptr_t AEnd)
{
    // From the huge page the room starts in, so that successive reserves join into one range.
    ABegin &= ~(HugePage - 1);
    if (AEnd > ABegin)
        madvise(reinterpret_cast<void *>(ABegin), AEnd - ABegin, MADV_HUGEPAGE);
}

// Makes the free room at the top of the heap ABytes and advises it.
void Grow(size_t ABytes)
{
    const struct mallinfo2 info = mallinfo2();
    const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
    const size_t room = info.keepcost;
    if (room >= ABytes) {
        Advise(end - room, end);
        return;
    }
    // Larger than the room at the top and than all free memory elsewhere, the block can only come
    // from the top, and with the pad set the heap grows for it in one step. The allocator writes
    // only at the ends of a block, so the new room is untouched when it is advised.
    const size_t request = std::max(room, info.fordblks - room) + 64;
    if (request >= LargestThreshold - 64 * 1024)
        return; // it would be mapped apart from the heap
    mallopt(M_TOP_PAD, int(ABytes - room));
    void *block = std::malloc(request);
    mallopt(M_TOP_PAD, int(DefaultTopPad));
    const uintptr_t newEnd = reinterpret_cast<uintptr_t>(sbrk(0));
    if (block != nullptr && newEnd > end)
        Advise(end - room, newEnd);
    std::free(block);
}

} // namespace

THeapReserve::THeapReserve(size_t ABytes)
{
    const size_t bytes = std::min(ABytes, ReserveLimit());
    if (bytes < HugePage || !HugePagesOnRequest())
        return;
    const std::lock_guard<std::mutex> lock(Mutex);
    static std::once_flag raised;
    std::call_once(raised, RaiseThresholds);
    // The room must outlast the frees of the blocks that made it.
    if (Depth++ == 0)
        mallopt(M_TRIM_THRESHOLD, INT32_MAX);
    FActive = true;
    Grow(bytes);
}

THeapReserve::~THeapReserve()
{
    if (!FActive)
        return;
    const std::lock_guard<std::mutex> lock(Mutex);
    if (--Depth == 0)
        mallopt(M_TRIM_THRESHOLD, int(TrimThreshold));
}

void ReserveProcessHeap()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // One arena: threads would otherwise get heaps of their own that nobody advises. Arenas of
        // their own did not make the threaded individual-flow runs faster (the same wall time,
        // 4-10 % more processor time; qv_bench with QV_BENCH_ARENAS measures it).
        mallopt(M_ARENA_MAX, 1);
        static const THeapReserve reserve(MaxReserve);
        const std::lock_guard<std::mutex> lock(Mutex);
        ProcessReserveMade = Depth > 0;
    });
}

void ReleaseFreeHeap()
{
    const std::lock_guard<std::mutex> lock(Mutex);
    // A read in progress keeps the room it reserved.
    if (Depth > (ProcessReserveMade ? 1 : 0))
        return;
    // Every free page of the heap goes back, the room at its top included. The room of the whole
    // run is then made again, untouched (it costs nothing until used), where the free memory left
    // between the objects still in use allows it (see Grow).
    malloc_trim(0);
    if (ProcessReserveMade)
        Grow(std::min(MaxReserve, ReserveLimit()));
}

#else

// Elsewhere the heap is left to the allocator.
void ReserveProcessHeap() {}
void ReleaseFreeHeap() {}
THeapReserve::THeapReserve(size_t) {}

THeapReserve::~THeapReserve() = default;

#endif
