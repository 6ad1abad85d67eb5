#pragma once
// The largest file the process may write, for the life of the object: a write past it fails as on
// a full disk (EFBIG, "файл больше, чем позволено записывать"), for root too, whom a read-only
// folder does not stop.
#include <algorithm>
#include <csignal>
#include <sys/resource.h>

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t ABytes)
    {
        getrlimit(RLIMIT_FSIZE, &FBefore);
        FSignal = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the process
        rlimit limit = FBefore;
        limit.rlim_cur = std::min(ABytes, FBefore.rlim_max);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FBefore);
        std::signal(SIGXFSZ, FSignal);
    }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

private:
    rlimit FBefore{};
    void (*FSignal)(int) = nullptr;
};
