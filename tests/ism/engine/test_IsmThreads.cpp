// The helper threads of the parallel loops: a loop runs on no more threads than it asks for,
// every index once, and helpers that have nothing to do sleep instead of spinning.
#include "ism/engine/IsmProject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

double IsmTestProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

TEST(IsmThreads, ALoopRunsOnTheThreadsItAsksForAndVisitsEveryIndexOnce)
{
    // A loop on every core first, so that helpers beyond the two asked for exist and could join.
    IsmParallelFor(64, 1, 0, [](int) { return true; });
    for (const int threads : {1, 2, 3}) {
        std::mutex lock;
        std::set<std::thread::id> ids;
        std::vector<std::atomic<int>> visits(400);
        IsmParallelFor(400, 4, threads, [&](int i) {
            visits[std::size_t(i)]++;
            const std::lock_guard<std::mutex> guard(lock);
            ids.insert(std::this_thread::get_id());
            // Long enough for every woken helper to take a chunk.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            return true;
        });
        EXPECT_LE(int(ids.size()), threads) << threads;
        for (std::size_t i = 0; i < visits.size(); ++i)
            ASSERT_EQ(visits[i].load(), 1) << "threads " << threads << ", index " << i;
    }
    // However many threads a loop asks for, it runs on no more than there are cores.
    const int cores = std::max(int(std::thread::hardware_concurrency()), 2);
    std::mutex lock;
    std::set<std::thread::id> ids;
    IsmParallelFor(400, 4, 2 * cores + 2, [&](int) {
        {
            const std::lock_guard<std::mutex> guard(lock);
            ids.insert(std::this_thread::get_id());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        return true;
    });
    EXPECT_LE(int(ids.size()), cores);
}

TEST(IsmThreads, IdleHelpersDoNotSpin)
{
    if (std::thread::hardware_concurrency() < 3)
        GTEST_SKIP() << "needs three cores to tell spinning helpers from working ones";
    // Helpers for every core exist; loops on two threads follow each other with pauses between
    // them, as the loops of a step do between the moves. The one helper a loop asks for is woken;
    // the others sleep, and nobody burns the pauses.
    IsmParallelFor(64, 1, 0, [](int) { return true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double cpu0 = IsmTestProcessCpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    std::atomic<int> sum{0};
    for (int k = 0; k < 400; ++k) {
        IsmParallelFor(20, 10, 2, [&](int i) {
            sum += i;
            return true;
        });
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = IsmTestProcessCpuSeconds() - cpu0;
    EXPECT_EQ(sum.load(), 400 * 190);
    // Spinning helpers would keep several cores busy all the time.
    EXPECT_LT(cpu, 0.8 * wall) << "CPU " << cpu << " s over " << wall << " s";
}
