#pragma once
// Progress reports of a calculation run (the zone model, the flow calculation). The zone model
// calls its progress event on the calculating thread; the receiver may set the sender's stop flag
// from any thread, the run reads it once per report.
#include <QString>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>

enum TXqCalcStatus : int {
    xqcsInProgress = 0,
    xqcsBraked = 1,
    xqcsPaused = 2,
    xqcsFinished = 3,
    xqcsError = 4,
    xqcsWaiting = 5, // not started yet: waits for its turn (Text says why)
};

struct TProgressData {
    int32_t Iteration = 0;
    int32_t IterAll = 0;
    int32_t ModelTimeSeconds = 0;
    uint32_t StartTickCount = 0;
    uint32_t CurrentTickCount = 0;
    TXqCalcStatus Status = xqcsInProgress;
    QString Text;

    // Round(Iteration / IterAll * 100), halves to even; 0 while the run has no steps.
    int ProgressAsProcent() const
    {
        if (IterAll <= 0)
            return 0;
        return static_cast<int>(std::nearbyint(double(Iteration) / double(IterAll) * 100.0));
    }
};

// The object that reports progress (the zone model of one calculation). Its stop request is
// an atomic flag: set by the GUI thread, read by the calculating thread.
class TXqProgressSender {
public:
    virtual ~TXqProgressSender() = default;
    std::atomic<bool> FIsStopCalc{false};
};

using TXqProgressEvent = std::function<void(TXqProgressSender *sender, const TProgressData &data)>;
