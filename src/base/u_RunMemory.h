#pragma once
// The memory of the calculation runs. A run says before it starts how much it can hold at most;
// the runs of the program share one budget, a quarter of the machine's memory for the whole
// process, so that runs started together never take the machine's memory from the system and
// the other programs (the out-of-memory killer would take the program with its unsaved project).
// A run that does not fit while others hold their share waits its turn; one that cannot fit even
// alone is refused before it starts, in words that name what it needs.
//
// Threads: any. The figures are read from the system at each call.
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

// Bytes of the machine's memory; 0 when the system does not tell.
double PhysicalMemoryBytes();
// Bytes the system could give without swapping now (its MemAvailable); -1 when it does not tell.
double AvailableMemoryBytes();
// Bytes this process holds in memory now (its resident set).
double ProcessResidentBytes();
// The most the process may hold with its runs: a quarter of the machine's memory.
double RunMemoryCapacity();

// "1 650 МБ": bytes in megabytes (1,048,576 bytes), rounded up, in Russian digits.
QString MemoryMegabytesText(double ABytes);
// Why a run that needs ANeed bytes cannot start: the process may hold ACapacity with its runs and
// holds AHeld without them (0: not counted).
QString RunMemoryRefusal(double ANeed, double ACapacity, double AHeld);

class TRunMemoryBudget {
public:
    // The share of one run: taken by Wait, given back when the last copy of it goes.
    class TShare;

    // ACapacity: the most the process may hold with its runs; AHeld: what it holds now;
    // AAvailable: what the system could still give (negative: not known).
    TRunMemoryBudget(std::function<double()> ACapacity, std::function<double()> AHeld,
                     std::function<double()> AAvailable);
    ~TRunMemoryBudget();
    TRunMemoryBudget(const TRunMemoryBudget &) = delete;
    TRunMemoryBudget &operator=(const TRunMemoryBudget &) = delete;

    // The budget of the program's runs, read from the machine.
    static TRunMemoryBudget &Program();

    // A run that will hold ABytes at most joins the queue.
    std::shared_ptr<TShare> Join(double ABytes);
    // Blocks until AShare may start (true) or AStopped holds (false; asked at least every 20 ms).
    // While it waits AWaiting gets the reason, again whenever it changes. Raises EQvError when
    // the run cannot fit even alone (what the process holds without runs and its own need pass the
    // capacity), naming what it needs.
    bool Wait(TShare &AShare, const std::function<bool()> &AStopped,
              const std::function<void(const QString &)> &AWaiting);
    // Bytes of the shares started and not given back.
    double Taken() const;

private:
    friend class TShare;
    struct TEntry {
        double Bytes = 0;
        bool Started = false;
        bool Refused = false; // can never start: out of the queue
    };
    void Leave(std::list<TEntry>::iterator AEntry);
    // Under FMutex: whether the first waiting share may start; else why not (empty: it never can).
    bool MayStart(std::list<TEntry>::iterator AEntry, QString &AReason, bool &ANever);

    std::function<double()> FCapacity, FHeld, FAvailable;
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    std::list<TEntry> FEntries; // in the order they joined
};

class TRunMemoryBudget::TShare {
public:
    ~TShare();
    TShare(const TShare &) = delete;
    TShare &operator=(const TShare &) = delete;
    double Bytes() const { return FEntry->Bytes; }
    // TRunMemoryBudget::Wait for this share.
    bool Wait(const std::function<bool()> &AStopped, const std::function<void(const QString &)> &AWaiting)
    {
        return FBudget.Wait(*this, AStopped, AWaiting);
    }

private:
    friend class TRunMemoryBudget;
    TShare(TRunMemoryBudget &ABudget, std::list<TEntry>::iterator AEntry) : FBudget(ABudget), FEntry(AEntry)
    {
    }
    TRunMemoryBudget &FBudget;
    std::list<TEntry>::iterator FEntry;
};
