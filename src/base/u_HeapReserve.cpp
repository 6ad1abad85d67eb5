#include "base/u_HeapReserve.h"

#include <QTimer>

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

void ReleaseFreeHeapSoon()
{
    static bool pending = false;
    if (pending)
        return;
    pending = true;
    QTimer::singleShot(0, [] {
        pending = false;
        ReleaseFreeHeap();
    });
}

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
constexpr int DefaultMmapMax = 65536;
constexpr size_t MaxReserve = size_t(1024) * MiB;
// MADV_COLLAPSE, which older C library headers do not name.
constexpr int CollapseAdvice = 25;

std::mutex Mutex;
int Depth = 0;
// The reserve of the whole run, once made; it counts in Depth for good.
bool ProcessReserveMade = false;
// The lowest address ever advised: the heap above it is what the advice covers.
uintptr_t AdvisedBegin = 0;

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
    if (AEnd <= ABegin)
        return;
    madvise(reinterpret_cast<void *>(ABegin), AEnd - ABegin, MADV_HUGEPAGE);
    if (AdvisedBegin == 0 || ABegin < AdvisedBegin)
        AdvisedBegin = ABegin;
}

// Where the heap begins, from the process's map of its memory; 0 when it cannot be read.
uintptr_t HeapStart()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.size() > 6 && line.compare(line.size() - 6, 6, "[heap]") == 0)
            return uintptr_t(std::stoull(line.substr(0, line.find('-')), nullptr, 16));
    return 0;
}

// After a trim the free holes between the objects still in use are empty, but the system's
// collector fills every advised 2 MiB range that still holds a page in use with a whole huge page
// again, minutes later: an idle program would grow by 2 MiB per such range. So the advice is
// taken back from the heap below its top room until the next read gives it again (Readvise).
void Unadvise(uintptr_t AEnd)
{
    const uintptr_t pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    AEnd &= ~(pageSize - 1);
    if (AdvisedBegin != 0 && AEnd > AdvisedBegin)
        madvise(reinterpret_cast<void *>(AdvisedBegin), AEnd - AdvisedBegin, MADV_NOHUGEPAGE);
}

// The whole heap advised again for a read. A hole the trim emptied whole takes a huge page at its
// first use, as fresh room does; a 2 MiB range that still holds an object in use kept its small
// pages and would fault page by page (most of a second read's time where faults are dear), so such
// ranges are made huge pages at once (MADV_COLLAPSE, Linux 6.1 on; refused for a range with
// nothing in it, harmless elsewhere). The read fills them: the heap serves from its holes first.
void Readvise()
{
    // The first time, from the heap's first huge page: memory the program freed before any read
    // lies below the first room and is served first.
    if (AdvisedBegin == 0)
        AdvisedBegin = (HeapStart() + HugePage - 1) & ~(HugePage - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
    if (AdvisedBegin == 0 || end <= AdvisedBegin)
        return;
    madvise(reinterpret_cast<void *>(AdvisedBegin), end - AdvisedBegin, MADV_HUGEPAGE);
    // One range at a time: a range the system refuses ends a call over many.
    for (uintptr_t range = AdvisedBegin; range + HugePage <= end; range += HugePage)
        madvise(reinterpret_cast<void *>(range), HugePage, CollapseAdvice);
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
    // only at the ends of a block, so the new room is untouched when it is advised. A block that
    // large would be mapped apart from the heap (after a close much lies free in the holes): for
    // this one block the allocator maps nothing, else the heap would grow later, unadvised, page by
    // page.
    const size_t request = std::max(room, info.fordblks - room) + 64;
    const bool mappedApart = request >= LargestThreshold - 64 * 1024;
    if (mappedApart)
        mallopt(M_MMAP_MAX, 0);
    mallopt(M_TOP_PAD, int(ABytes - room));
    void *block = std::malloc(request);
    mallopt(M_TOP_PAD, int(DefaultTopPad));
    if (mappedApart)
        mallopt(M_MMAP_MAX, DefaultMmapMax);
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
    Readvise();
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
    Unadvise(reinterpret_cast<uintptr_t>(sbrk(0)) - mallinfo2().keepcost);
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
