#include "ism/engine/IsmWorkers.h"

#include "ism/engine/IsmProject.h"

#include <exception>

// ---- Parallel loop ----------------------------------------------------------------------------

namespace {

// What a loop shares with its helpers. It lives as long as the last helper holding it, so a
// helper that the pool starts after the loop is over only finds it closed.
struct TIsmLoopState {
    std::atomic<int> Next{0};
    std::atomic<bool> Broken{false};
    std::atomic<bool> Closed{false};
    std::mutex Lock;
    std::condition_variable Idle;
    int Running = 0;
    std::exception_ptr Error;
};

// Takes chunks until none is left, the loop broke or (for a helper) the loop was closed.
void IsmLoopWork(TIsmLoopState &AState, int ACount, int AStride, bool AHelper,
                 const std::function<bool(int)> &AProc)
{
    const int chunks = (ACount + AStride - 1) / AStride;
    while (!AState.Broken.load(std::memory_order_relaxed) &&
           !(AHelper && AState.Closed.load(std::memory_order_relaxed))) {
        const int c = AState.Next.fetch_add(1);
        if (c >= chunks)
            return;
        const int end = std::min(ACount, (c + 1) * AStride);
        for (int i = c * AStride; i < end; ++i) {
            if (AState.Broken.load(std::memory_order_relaxed))
                return;
            if (!AProc(i)) {
                AState.Broken = true;
                return;
            }
        }
    }
}

} // namespace

// The cores of the machine; asking the system costs a file read each time.
int IsmCoreCount()
{
    static const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return cores;
}

TIsmWorkers &TIsmWorkers::Instance()
{
    static TIsmWorkers workers;
    return workers;
}

std::uint64_t TIsmWorkers::Post(std::function<void()> ATask, int AHelpers)
{
    std::lock_guard<std::mutex> lock(FLock);
    const int wanted = std::clamp(AHelpers, 0, std::max(IsmCoreCount(), 2) - 1);
    while (int(FThreads.size()) < wanted)
        FThreads.emplace_back([this] { Work(); });
    FTask = std::make_shared<const std::function<void()>>(std::move(ATask));
    ++FOffer;
    FWanted.store(wanted, std::memory_order_release);
    for (int i = std::min(wanted, FSleeping); i > 0; --i)
        FWake.notify_one();
    return FOffer;
}

void TIsmWorkers::Withdraw(std::uint64_t AOffer)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FOffer == AOffer) {
        FWanted.store(0, std::memory_order_relaxed);
        FTask.reset();
    }
}

TIsmWorkers::~TIsmWorkers()
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        FStop = true;
        FWake.notify_all();
    }
    for (std::thread &t : FThreads)
        t.join();
}

void TIsmWorkers::Work()
{
    for (;;) {
        // A short look for a task (about 20 microseconds) before sleeping.
        for (int spins = 0; spins < 200 && FWanted.load(std::memory_order_relaxed) <= 0; ++spins)
            IsmPause();
        std::shared_ptr<const std::function<void()>> task;
        {
            std::unique_lock<std::mutex> lock(FLock);
            if (!FStop && FWanted.load(std::memory_order_relaxed) <= 0) {
                ++FSleeping;
                FWake.wait(lock, [&] { return FStop || FWanted.load(std::memory_order_relaxed) > 0; });
                --FSleeping;
            }
            if (FStop)
                return;
            FWanted.fetch_sub(1, std::memory_order_relaxed);
            task = FTask;
        }
        if (task)
            (*task)();
    }
}

// Every thread takes chunks until none is left. The caller waits only for helpers that have
// started: one that comes later finds the loop closed and does nothing, so a busy machine costs
// no waiting for threads that are not running.
void IsmParallelFor(int ACount, int AStride, int AThreads, const std::function<bool(int)> &AProc)
{
    if (ACount <= 0)
        return;
    const int stride = std::max(AStride, 1);
    const int chunks = (ACount + stride - 1) / stride;
    int threads = AThreads > 0 ? AThreads : IsmCoreCount();
    threads = std::min(threads, chunks);
    auto state = std::make_shared<TIsmLoopState>();
    const std::function<bool(int)> *proc = &AProc;
    std::uint64_t offer = 0;
    if (threads > 1) {
        offer = TIsmWorkers::Instance().Post(
            [state, proc, ACount, stride]() {
                {
                    const std::lock_guard<std::mutex> lock(state->Lock);
                    if (state->Closed)
                        return;
                    ++state->Running;
                }
                try {
                    IsmLoopWork(*state, ACount, stride, true, *proc);
                } catch (...) {
                    const std::lock_guard<std::mutex> lock(state->Lock);
                    if (!state->Error)
                        state->Error = std::current_exception();
                    state->Broken = true;
                }
                const std::lock_guard<std::mutex> lock(state->Lock);
                if (--state->Running == 0)
                    state->Idle.notify_all();
            },
            threads - 1);
    }
    std::exception_ptr error;
    try {
        IsmLoopWork(*state, ACount, stride, false, AProc);
    } catch (...) {
        error = std::current_exception();
        state->Broken = true;
    }
    // Every chunk is taken: a helper not yet on its way has nothing to come for.
    if (offer != 0)
        TIsmWorkers::Instance().Withdraw(offer);
    std::unique_lock<std::mutex> lock(state->Lock);
    state->Closed = true;
    state->Idle.wait(lock, [&] { return state->Running == 0; });
    if (!error)
        error = state->Error;
    lock.unlock();
    if (error)
        std::rethrow_exception(error);
}
