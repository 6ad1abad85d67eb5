#pragma once
// The marker that tells installers and other tools that the program runs: a lock file named
// after the given name in the user's runtime folder, held from start-up to the end of the
// process (the lock is released by the system when the process dies, so a crash leaves no
// stale marker behind). GUI thread only.
#include <QString>

// Takes the lock of the name for the rest of the run. A lock already held by another running
// copy, or one that cannot be created, changes nothing: the program runs on either way.
// Returns whether this process now holds the lock.
bool CreateAppMutexes(const QString &name);
// The lock file of a name.
QString AppMutexFileName(const QString &name);
// Releases the lock taken by CreateAppMutexes (program end, tests).
void FreeAppMutexes();
