#pragma once
// A second process that holds something the way another running copy of the program holds it,
// until it is killed; killed, it leaves behind what a copy of the program that was killed leaves.
#include <QLockFile>
#include <QString>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class TForkedHolder {
public:
    // AHold runs in the child, which then waits to be killed; what AHold takes must outlive it
    // (the child never returns from it). Locked() tells what AHold answered.
    explicit TForkedHolder(const std::function<bool()> &AHold)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        std::fflush(nullptr);
        FPid = ::fork();
        if (FPid == 0) {
            ::close(ready[0]);
            const char taken = AHold() ? '1' : '0';
            (void)!::write(ready[1], &taken, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char taken = '0';
        if (FPid > 0 && ::read(ready[0], &taken, 1) == 1)
            FLocked = taken == '1';
        ::close(ready[0]);
    }
    ~TForkedHolder() { Kill(); }
    TForkedHolder(const TForkedHolder &) = delete;
    TForkedHolder &operator=(const TForkedHolder &) = delete;

    // True when the process took what it holds.
    bool Locked() const { return FLocked; }
    pid_t Pid() const { return FPid; }
    // Kills the process as a power cut would stop it.
    void Kill()
    {
        if (FPid <= 0)
            return;
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
        FPid = -1;
    }

private:
    pid_t FPid = -1;
    bool FLocked = false;
};

// Holds a lock file the way a running copy of the program holds the lock of its project folder;
// killed, it leaves the file behind with its process number.
class TLockHolder : public TForkedHolder {
public:
    explicit TLockHolder(const QString &ALockFile)
        : TForkedHolder([ALockFile] {
              auto *lock = new QLockFile(ALockFile); // held until the process is killed
              lock->setStaleLockTime(0);
              return lock->tryLock(0);
          })
    {
    }
};
