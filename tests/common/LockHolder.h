#pragma once
// A second process that holds a lock file the way a running copy of the program holds the lock of
// its project folder, until it is killed; killed, it leaves the file behind with its process
// number, as a copy of the program that was killed leaves it.
#include <QLockFile>
#include <QString>

#include <csignal>
#include <cstdio>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class TLockHolder {
public:
    explicit TLockHolder(const QString &ALockFile)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        std::fflush(nullptr);
        FPid = ::fork();
        if (FPid == 0) {
            ::close(ready[0]);
            QLockFile lock(ALockFile);
            lock.setStaleLockTime(0);
            const char taken = lock.tryLock(0) ? '1' : '0';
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
    ~TLockHolder() { Kill(); }
    TLockHolder(const TLockHolder &) = delete;
    TLockHolder &operator=(const TLockHolder &) = delete;

    // True when the process took the lock.
    bool Locked() const { return FLocked; }
    pid_t Pid() const { return FPid; }
    // Kills the process as a power cut would stop it; the lock file stays.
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
