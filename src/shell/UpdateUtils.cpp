#include "shell/UpdateUtils.h"

#include "base/u_GlobalState.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <memory>

namespace {
std::unique_ptr<QLockFile> &HeldLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}
} // namespace

QString AppMutexFileName(const QString &name)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = GetPrivateTempPath();
    return QDir(dir).filePath(name + QStringLiteral(".lock"));
}

bool CreateAppMutexes(const QString &name)
{
    // One lock stands for both the session-wide and the machine-wide name of the old program:
    // a per-user runtime folder has no machine-wide counterpart.
    auto lock = std::make_unique<QLockFile>(AppMutexFileName(name));
    lock->setStaleLockTime(0); // a lock is stale only when its process is gone
    if (!lock->tryLock(0))
        return false;
    HeldLock() = std::move(lock);
    return true;
}

void FreeAppMutexes()
{
    HeldLock().reset();
}
