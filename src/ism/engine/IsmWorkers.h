#pragma once
// The helper threads of the individual-flow engine and the waits between them, shared by the
// parallel loops (IsmParallelFor) and the detours a level hands out while it goes on. Internal to
// the engine.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The cores of the machine, at least 1.
int IsmCoreCount();

inline void IsmPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Waits until ADone answers True: a few pauses for the short waits, then the core is given up
// between looks, so a thread waiting for one that the system has put aside does not take its
// place.
template <typename TDone> void IsmWaitFor(TDone &&ADone)
{
    for (int spins = 0; !ADone(); ++spins) {
        if (spins < 256)
            IsmPause();
        else
            std::this_thread::yield();
    }
}

// Helper threads of the parallel loops, kept for the life of the program and started as the
// loops ask for them, never more than the cores but one. A task is offered to as many helpers as
// it asks for and only those are woken; the others sleep. A helper that has just finished looks
// for the next task a few microseconds before it goes to sleep: the loops of a step follow each
// other closely, and the look costs next to nothing.
class TIsmWorkers {
public:
    static TIsmWorkers &Instance();

    // Offers ATask to AHelpers helpers; a helper that comes late may still run it, so the task
    // itself decides whether there is anything left to do. Answers the offer's number for
    // Withdraw.
    std::uint64_t Post(std::function<void()> ATask, int AHelpers);
    // The offer is over (its task has nothing left): helpers not yet on their way stay asleep.
    void Withdraw(std::uint64_t AOffer);

    ~TIsmWorkers();
    TIsmWorkers(const TIsmWorkers &) = delete;
    TIsmWorkers &operator=(const TIsmWorkers &) = delete;

private:
    TIsmWorkers() = default;
    void Work();

    std::mutex FLock;
    std::condition_variable FWake;
    std::vector<std::thread> FThreads;
    std::shared_ptr<const std::function<void()>> FTask;
    std::uint64_t FOffer = 0;
    std::atomic<int> FWanted{0};
    int FSleeping = 0;
    bool FStop = false;
};
