// The heap reserve of large reads: small objects allocated in it come on huge pages, and what is
// left is handed back once it ends; free memory goes back to the system on request.
#include "base/u_HeapReserve.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include "HeapProbe.h"

#include <malloc.h>
#define QV_TEST_HEAP_RESERVE 1
#endif

#if defined(QV_TEST_HEAP_RESERVE)

namespace {

using heapprobe::AllocateObjects;
using heapprobe::HugePagesOnRequest;
using heapprobe::MinorFaults;

constexpr size_t MiB = size_t(1) << 20;

// The process's resident memory, from /proc/self/status.
size_t ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return size_t(std::stoul(line.substr(6))) * 1024;
    return 0;
}

void FreeObjects(std::vector<void *> &AObjects)
{
    for (void *object : AObjects)
        std::free(object);
    AObjects.clear();
}

} // namespace

TEST(THeapReserve, ObjectsAllocatedInItTakeAFaultPerHugePage)
{
    if (!HugePagesOnRequest())
        GTEST_SKIP() << "transparent huge pages are not given on request here";
    constexpr size_t Total = 64 * MiB;
    std::vector<void *> objects;
    long faults = 0;
    {
        const THeapReserve reserve(Total + 16 * MiB);
        const long before = MinorFaults();
        objects = AllocateObjects(Total);
        faults = MinorFaults() - before;
    }
    FreeObjects(objects);
    // 16384 faults on small pages; a fault per huge page and a few hundred at the room's edge.
    EXPECT_LT(faults, long(Total / (4 * 1024) / 8)) << faults;
}

TEST(THeapReserve, LeftRoomIsHandedBackWhenItEnds)
{
    if (!HugePagesOnRequest())
        GTEST_SKIP() << "transparent huge pages are not given on request here";
    std::vector<void *> objects;
    {
        const THeapReserve outer(256 * MiB);
        {
            // Nested: the inner end keeps the outer room.
            const THeapReserve inner(8 * MiB);
        }
        objects = AllocateObjects(8 * MiB);
        EXPECT_GT(mallinfo2().keepcost, 128 * MiB);
        FreeObjects(objects);
        EXPECT_GT(mallinfo2().keepcost, 128 * MiB);
    }
    // The first free at the top after the end trims it, as the allocator does by itself.
    objects = AllocateObjects(MiB);
    FreeObjects(objects);
    EXPECT_LT(mallinfo2().keepcost, 64 * MiB);
}

// The reserve of the whole run serves a worker thread as well. Run in a fresh child process: it
// changes the process for good, and the heap must not have seen other threads yet.
TEST(THeapReserve, ProcessReserveServesWorkerThreads)
{
    if (!HugePagesOnRequest())
        GTEST_SKIP() << "transparent huge pages are not given on request here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        ReserveProcessHeap();
        long faults = 0;
        std::thread worker([&] {
            const long before = MinorFaults();
            std::vector<void *> objects = AllocateObjects(64 * MiB);
            faults = MinorFaults() - before;
            FreeObjects(objects);
        });
        worker.join();
        std::_Exit(faults < long(64 * MiB / (4 * 1024) / 8) ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// A closed project leaves its memory free all over the heap, a few objects still in use between;
// ReleaseFreeHeap hands it back to the system. Run in a fresh child process, as a program runs.
TEST(ReleaseFreeHeap, FreeMemoryBetweenObjectsStillInUseGoesBack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [](bool AProcessReserve) {
        if (AProcessReserve)
            ReserveProcessHeap();
        std::vector<void *> objects = AllocateObjects(96 * MiB);
        std::vector<void *> kept;
        for (size_t i = 0; i < objects.size(); ++i)
            if (i % 1024 == 0)
                kept.push_back(objects[i]);
            else
                std::free(objects[i]);
        const size_t closed = ResidentBytes();
        ReleaseFreeHeap();
        const size_t released = ResidentBytes();
        FreeObjects(kept);
        std::_Exit(closed > released + 64 * MiB ? 0 : 1);
    };
    EXPECT_EXIT(run(false), ::testing::ExitedWithCode(0), "") << "plain heap";
    if (HugePagesOnRequest())
        EXPECT_EXIT(run(true), ::testing::ExitedWithCode(0), "") << "with the reserve of the run";
}

// A read in progress on another thread keeps the room it reserved.
TEST(ReleaseFreeHeap, KeepsTheRoomOfAReserveAlive)
{
    if (!HugePagesOnRequest())
        GTEST_SKIP() << "transparent huge pages are not given on request here";
    const THeapReserve reserve(256 * MiB);
    ASSERT_GT(mallinfo2().keepcost, 128 * MiB);
    ReleaseFreeHeap();
    EXPECT_GT(mallinfo2().keepcost, 128 * MiB);
}

#endif
