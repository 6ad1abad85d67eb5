#pragma once
// Every slot through which the lower layers reach the window: the hook structs, the static
// setters and the installed openers. The start-up check reads which are filled; the check after
// each test compares them with what they were before it and puts back what a test left changed.
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <string>
#include <vector>

struct TWiringSlot {
    QString Name;
    // Why the running program leaves the slot empty (the layer's own default is the right one);
    // nullptr: the start-up must fill it.
    const char *EmptyReason = nullptr;
    // Filled once for the life of the program (by the first window, model or start-up) and never
    // taken out: a test that fills it the program's way leaves nothing behind.
    bool InstalledOnce = false;
    std::function<bool()> IsSet;
    // What the slot holds now: empty, or the type of the callable (and a plain function's address).
    std::function<std::string()> Identity;
    // A copy of the current value; calling the result puts it back.
    std::function<std::function<void()>()> Save;
};

const std::vector<TWiringSlot> &WiringSlots();

// The identities of all slots by name.
using TWiringState = std::map<QString, std::string>;
TWiringState WiringState();

// The slots whose identity differs between ABefore and AAfter; a slot filled once for the life
// of the program may go from empty to filled.
QStringList ChangedWiringSlots(const TWiringState &ABefore, const TWiringState &AAfter);

// The values of every slot, put back when the scope ends (all of them, or only those named to
// Restore before).
class TWiringRestore {
public:
    TWiringRestore();
    ~TWiringRestore();
    TWiringRestore(const TWiringRestore &) = delete;
    TWiringRestore &operator=(const TWiringRestore &) = delete;

    // Puts back the named slots now; the rest are left as they are.
    void Restore(const QStringList &ANames);

private:
    std::map<QString, std::function<void()>> FRestorers;
};
