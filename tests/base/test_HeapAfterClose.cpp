// The heap after a large project is closed: what was handed back stays handed back while the
// program idles, and the next read faults about as seldom as the first. Each case runs in a fresh
// child process, as a program starts: the reserve of the run changes the process for good.
#include "base/u_HeapReserve.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include "HeapProbe.h"

#include <sys/mman.h>
#define QV_TEST_HEAP_AFTER_CLOSE 1
#endif

#if defined(QV_TEST_HEAP_AFTER_CLOSE)

namespace heap_after_close_test {

using heapprobe::AllocateObjects;
using heapprobe::HugePagesOnRequest;
using heapprobe::MinorFaults;

constexpr size_t MiB = size_t(1) << 20;
constexpr uintptr_t HugePage = 2 * MiB;

// Whether the system makes huge pages of a range at once on request (MADV_COLLAPSE, Linux 6.1 on).
bool CollapseOnRequest()
{
    const size_t size = 2 * HugePage;
    void *raw = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return false;
    auto *range =
        reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(raw) + HugePage - 1) & ~(HugePage - 1));
    madvise(range, HugePage, MADV_HUGEPAGE);
    range[0] = 1;
    const bool done = madvise(range, HugePage, 25) == 0;
    munmap(raw, size);
    return done;
}

// The flags the system keeps for the mapping that holds AAddress ("hg": huge pages advised, "nh":
// refused), from /proc/self/smaps.
std::string FlagsAt(const void *AAddress)
{
    const auto address = reinterpret_cast<uintptr_t>(AAddress);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (line.find(':') == std::string::npos || line.find(" kB") == std::string::npos) {
            if (head >> std::hex >> begin >> dash >> end && dash == '-') {
                inside = begin <= address && address < end;
                continue;
            }
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line.substr(8) + " ";
    }
    return std::string();
}

// The project closed: every object goes but one in a thousand, which stays in use all over the
// heap, as a closed project leaves the program's own objects between its freed ones.
std::vector<void *> Close(std::vector<void *> &AObjects)
{
    std::vector<void *> kept;
    for (size_t i = 0; i < AObjects.size(); ++i)
        if (i % 1000 == 0)
            kept.push_back(AObjects[i]);
        else
            std::free(AObjects[i]);
    AObjects.clear();
    return kept;
}

// After the free memory is handed back, the ranges that still hold an object in use are no longer
// advised for huge pages: else the system fills each with a whole huge page again while the
// program idles, minutes after the close.
TEST(HeapAfterClose, RangesStillInUseAreNotRefilledWhileIdle)
{
    if (!HugePagesOnRequest())
        GTEST_SKIP() << "transparent huge pages are not given on request here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        ReserveProcessHeap();
        std::vector<void *> objects;
        {
            const THeapReserve read(128 * MiB);
            objects = AllocateObjects(96 * MiB);
        }
        const bool advised = FlagsAt(objects[objects.size() / 2]).find(" hg ") != std::string::npos;
        const std::vector<void *> kept = Close(objects);
        ReleaseFreeHeap();
        const bool refused = FlagsAt(kept[kept.size() / 2]).find(" nh ") != std::string::npos;
        std::_Exit(advised && refused ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// The next read after a close: the memory it takes lies first in the holes the first one left,
// between the objects still in use, then at the top of the heap, which must grow for a larger
// project; it faults about as seldom as the first read, instead of once per small page of every
// range that holds such an object and of all the heap grew by.
TEST(HeapAfterClose, ASecondReadFaultsAboutAsSeldomAsTheFirst)
{
    if (!HugePagesOnRequest() || !CollapseOnRequest())
        GTEST_SKIP() << "huge pages are not made on request here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        ReserveProcessHeap();
        constexpr size_t Total = 64 * MiB;
        std::vector<void *> objects;
        long first = 0, second = 0;
        {
            const THeapReserve read(96 * MiB);
            const long before = MinorFaults();
            objects = AllocateObjects(Total);
            first = MinorFaults() - before;
        }
        const std::vector<void *> kept = Close(objects);
        ReleaseFreeHeap();
        {
            const THeapReserve read(192 * MiB);
            const long before = MinorFaults();
            objects = AllocateObjects(2 * Total);
            second = MinorFaults() - before;
        }
        // 16384 small pages in the first read; a fault per huge page and a few hundred at the edges.
        const long bound = long(Total / (4 * 1024) / 8);
        std::_Exit(first < bound && second < 2 * bound ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

} // namespace heap_after_close_test

#endif
