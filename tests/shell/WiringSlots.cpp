/*
 * Turns hooks of different shapes (struct members, a static variable, getter and setter pairs)
 * into one list of TWiringSlot records whose closures read and write the live hook when called.
 * Snapshots, comparison and restore walk that list and match slots by name, so two slots must not
 * share one. The pieces fit this order: take a WiringState and a TWiringRestore, let the code run,
 * compare with a second WiringState, then hand the changed names to Restore.
 */
#include "shell/WiringSlots.h"

#include "base/u_DateTime.h"
#include "base/u_HostServices.h"
#include "base/u_InputMessages.h"
#include "base/u_UserPrompts.h"
#include "fire/ui/u_ShowResult.h"
#include "project/u_FireModel_Scenario.h"
#include "report/ui/fGeneralReport.h"
#include "shell/u_ActionBlinking.h"
#include "shell/ui/u_Actions.h"
#include "shell/ui/u_SystemError.h"

#include <cstdint>
#include <type_traits>

namespace {

// The type name tells different lambdas apart, but plain functions of one signature share a type,
// so their address is added. Two closures made by the same lambda expression compare equal
// whatever they capture.
template <typename R, typename... A> std::string Identity(const std::function<R(A...)> &AFunction)
{
    if (!AFunction)
        return {};
    std::string id = AFunction.target_type().name();
    if (const auto *plain = AFunction.template target<R (*)(A...)>())
        id += "@" + std::to_string(reinterpret_cast<std::uintptr_t>(*plain));
    return id;
}

// A null pointer gives the same empty string as an empty std::function, so ChangedWiringSlots
// recognises an unfilled slot of either kind in one way.
template <typename T> std::string Identity(T *APointer)
{
    return APointer ? "@" + std::to_string(reinterpret_cast<std::uintptr_t>(APointer)) : std::string();
}

template <typename T> bool Filled(const std::function<T> &AFunction)
{
    return bool(AFunction);
}

template <typename T> bool Filled(T *APointer)
{
    return APointer != nullptr;
}

// A slot read and written through a reference to it.
template <typename Ref> TWiringSlot Slot(const char *AName, const char *AEmptyReason, Ref ARef)
{
    TWiringSlot slot;
    // The name is copied into a QString, so a caller may pass a temporary buffer, as
    // HostServiceSlots does. The reason is kept as a bare pointer and must outlive the slot.
    slot.Name = QString::fromLatin1(AName);
    slot.EmptyReason = AEmptyReason;
    slot.IsSet = [ARef] { return Filled(ARef()); };
    slot.Identity = [ARef] { return Identity(ARef()); };
    slot.Save = [ARef] {
        // auto drops the reference, so this is a real copy made when Save is called. The returned
        // closure owns it and can run after the slot has changed.
        auto copy = ARef();
        return std::function<void()>([ARef, copy] { ARef() = copy; });
    };
    return slot;
}

// A slot behind a static setter and its reader.
template <typename Get, typename Set>
TWiringSlot Slot(const char *AName, const char *AEmptyReason, Get AGet, Set ASet)
{
    TWiringSlot slot;
    slot.Name = QString::fromLatin1(AName);
    slot.EmptyReason = AEmptyReason;
    slot.IsSet = [AGet] { return Filled(AGet()); };
    slot.Identity = [AGet] { return Identity(AGet()); };
    slot.Save = [AGet, ASet] {
        auto copy = AGet();
        return std::function<void()>([ASet, copy] { ASet(copy); });
    };
    return slot;
}

TWiringSlot Once(TWiringSlot ASlot)
{
    ASlot.InstalledOnce = true;
    return ASlot;
}

// The auto & return type keeps the lambda from returning a copy, so the assignment in Save reaches
// the variable itself.
#define QV_MEMBER(expr)                                                                                      \
    []() -> auto &                                                                                           \
    {                                                                                                        \
        return expr;                                                                                         \
    }

// The host services' members, by their names in the struct.
std::vector<TWiringSlot> HostServiceSlots()
{
    std::vector<TWiringSlot> list;
    ForEachHostService(HostServices(), [&list](const char *AName, auto &AMember, const char *AEmptyReason) {
        using TMember = std::remove_reference_t<decltype(AMember)>;
        // The closure holds the member's address and so sees later assignments; the struct must
        // stay in place as long as the list is used.
        TMember *member = &AMember;
        auto ref = [member]() -> TMember & { return *member; };
        list.push_back(
            Slot(qPrintable(QStringLiteral("HostServices().") + QLatin1String(AName)), AEmptyReason, ref));
    });
    return list;
}

std::vector<TWiringSlot> BuildSlots()
{
    std::vector<TWiringSlot> list = HostServiceSlots();
    std::vector<TWiringSlot> hooks = {
        // Every message, question and modal run of the program.
        Slot("SetUserPrompts", nullptr, &CurrentUserPrompts, &SetUserPrompts),
        // The project's survey draft, which the draft layer registers when it is linked in.
        Once(Slot("SetProjectDraftFactory", nullptr, &CurrentProjectDraftFactory, &SetProjectDraftFactory)),
        // The clock of the program.
        Slot("SetNowProvider", "empty: the system clock", &CurrentNowProvider, &SetNowProvider),
        // The shell's own commands and the application.
        Slot("TActions_DataModule::SetShellDialogs", "empty: the module's own window dialogs",
             &TActions_DataModule::CurrentShellDialogs, &TActions_DataModule::SetShellDialogs),
        Once(Slot("TActionBlinking::IconForIndex", nullptr, QV_MEMBER(TActionBlinking::IconForIndex))),
        Slot("SetSystemErrorShower", "empty: the error box (the test main fills it)",
             &CurrentSystemErrorShower, &SetSystemErrorShower),
        Once(Slot("SetDroppedInputHook", nullptr, &CurrentDroppedInputHook, &SetDroppedInputHook)),
    };
    list.insert(list.end(), hooks.begin(), hooks.end());
    return list;
}

#undef QV_MEMBER

} // namespace

// Built on the first call and then reused. The closures read the hooks live, so a changed hook
// needs no new list.
const std::vector<TWiringSlot> &WiringSlots()
{
    static const std::vector<TWiringSlot> list = BuildSlots();
    return list;
}

TWiringState WiringState()
{
    TWiringState state;
    for (const TWiringSlot &slot : WiringSlots())
        state[slot.Name] = slot.Identity();
    return state;
}

QStringList ChangedWiringSlots(const TWiringState &ABefore, const TWiringState &AAfter)
{
    QStringList changed;
    for (const TWiringSlot &slot : WiringSlots()) {
        const auto before = ABefore.find(slot.Name);
        const auto after = AAfter.find(slot.Name);
        const std::string was = before != ABefore.end() ? before->second : std::string();
        const std::string is = after != AAfter.end() ? after->second : std::string();
        // For an InstalledOnce slot, going from empty to "X" is accepted, while "X" to empty or to
        // "Y" is reported. A name missing from either map counts as empty.
        if (was == is || (slot.InstalledOnce && was.empty()))
            continue;
        changed << slot.Name;
    }
    return changed;
}

TWiringRestore::TWiringRestore()
{
    for (const TWiringSlot &slot : WiringSlots())
        FRestorers[slot.Name] = slot.Save();
}

TWiringRestore::~TWiringRestore()
{
    // Runs the restorers that are left: none after a call of Restore, which clears the map.
    for (const auto &[name, restore] : FRestorers)
        restore();
}

void TWiringRestore::Restore(const QStringList &ANames)
{
    // A name with no saved entry is skipped without an error.
    for (const QString &name : ANames)
        if (const auto it = FRestorers.find(name); it != FRestorers.end())
            it->second();
    FRestorers.clear();
}
