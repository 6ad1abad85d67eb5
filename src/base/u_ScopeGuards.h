#pragma once
// Scope guards: what a scope opens is closed on every way out of it. An update bracket over any
// type with BeginUpdate/EndUpdate (CancelUpdate for the cancelling kinds), the undo lock, disable
// and change scopes over the undo hooks of TClonableObject, and an action run on scope exit.
// A closing call that fails propagates on a normal exit; while another exception unwinds, it is
// swallowed, since a second exception would end in std::terminate.
#include "base/u_BaseObjects.h"

#include <exception>
#include <utility>

// What becomes of a failure of a guard's closing call.
enum class TCloseFailure {
    Propagate, // on a normal exit; swallowed while another exception unwinds
    Swallow,   // always: for event handlers, out of which a failing report must not escape
};

namespace ScopeGuardDetail {

// AExceptionsAtOpen is std::uncaught_exceptions() when the guard opened: more now means unwinding.
template <typename F> void Close(int AExceptionsAtOpen, TCloseFailure AFailure, F &&AClose)
{
    if (AFailure == TCloseFailure::Propagate && std::uncaught_exceptions() <= AExceptionsAtOpen) {
        AClose();
        return;
    }
    try {
        AClose();
    } catch (...) {
    }
}

} // namespace ScopeGuardDetail

// Runs AAction when the scope ends.
template <typename F> class TScopeExit {
public:
    explicit TScopeExit(F AAction, TCloseFailure AFailure = TCloseFailure::Propagate)
        : FAction(std::move(AAction)), FFailure(AFailure)
    {
    }
    ~TScopeExit() noexcept(false) { ScopeGuardDetail::Close(FExceptions, FFailure, FAction); }
    TScopeExit(const TScopeExit &) = delete;
    TScopeExit &operator=(const TScopeExit &) = delete;

private:
    F FAction;
    TCloseFailure FFailure;
    int FExceptions = std::uncaught_exceptions();
};

// How an update bracket closes.
enum class TUpdateClose {
    End,             // EndUpdate: the changes inside are reported
    Cancel,          // CancelUpdate: the open level is dropped unreported
    CancelAndUpdate, // CancelUpdate, then Update({}), which reports what the outer levels hold
};

// BeginUpdate now, the closing call of AClose at the end of the scope (or at Close).
// A null object opens no bracket.
template <typename T, TUpdateClose AClose = TUpdateClose::End> class TUpdateBracket {
public:
    explicit TUpdateBracket(T *AObject, TCloseFailure AFailure = TCloseFailure::Propagate)
        : FObject(AObject), FFailure(AFailure)
    {
        if (FObject != nullptr)
            FObject->BeginUpdate();
    }
    explicit TUpdateBracket(T &AObject, TCloseFailure AFailure = TCloseFailure::Propagate)
        : TUpdateBracket(&AObject, AFailure)
    {
    }
    ~TUpdateBracket() noexcept(false) { Close(); }
    TUpdateBracket(const TUpdateBracket &) = delete;
    TUpdateBracket &operator=(const TUpdateBracket &) = delete;

    // Closes the bracket before the scope ends; later calls and the scope's end do nothing.
    void Close()
    {
        T *object = std::exchange(FObject, nullptr);
        if (object == nullptr)
            return;
        ScopeGuardDetail::Close(FExceptions, FFailure, [object] {
            if constexpr (AClose == TUpdateClose::End) {
                object->EndUpdate();
            } else {
                object->CancelUpdate();
                if constexpr (AClose == TUpdateClose::CancelAndUpdate)
                    object->Update({});
            }
        });
    }

private:
    T *FObject;
    TCloseFailure FFailure;
    int FExceptions = std::uncaught_exceptions();
};

template <typename T> using TCancelBracket = TUpdateBracket<T, TUpdateClose::Cancel>;

namespace ScopeGuardDetail {

// An opening and a closing call of the undo service, made through the hooks of an owner
// (nothing without a service) or on the service itself.
template <void (TClonableObject::*AHookOpen)() const, void (TClonableObject::*AHookClose)() const,
          void (IUnDo::*AOpen)(), void (IUnDo::*AClose)()>
class TUndoPairGuard {
public:
    explicit TUndoPairGuard(const TClonableObject *AOwner) : FOwner(AOwner) { (FOwner->*AHookOpen)(); }
    explicit TUndoPairGuard(IUnDo &AUnDo) : FUnDo(&AUnDo) { (FUnDo->*AOpen)(); }
    ~TUndoPairGuard() noexcept(false)
    {
        Close(FExceptions, TCloseFailure::Propagate, [this] {
            if (FUnDo != nullptr)
                (FUnDo->*AClose)();
            else
                (FOwner->*AHookClose)();
        });
    }
    TUndoPairGuard(const TUndoPairGuard &) = delete;
    TUndoPairGuard &operator=(const TUndoPairGuard &) = delete;

private:
    const TClonableObject *FOwner = nullptr;
    IUnDo *FUnDo = nullptr;
    int FExceptions = std::uncaught_exceptions();
};

} // namespace ScopeGuardDetail

// Opens an undo group, so that the changes inside become one step, and closes it.
using TUndoLockGuard =
    ScopeGuardDetail::TUndoPairGuard<&TClonableObject::UndoLock, &TClonableObject::UndoUnLock, &IUnDo::Lock,
                                     &IUnDo::UnLock>;

// Switches undo recording off for its lifetime.
using TUndoDisableGuard =
    ScopeGuardDetail::TUndoPairGuard<&TClonableObject::UnDoBeginDisable, &TClonableObject::UnDoEndDisable,
                                     &IUnDo::BeginDisable, &IUnDo::EndDisable>;

// Sets the open undo step aside for its lifetime: the changes inside become steps of their own,
// and the step comes back as the newest one.
using TUndoStepAsideGuard =
    ScopeGuardDetail::TUndoPairGuard<&TClonableObject::UndoSetOpenStepAside,
                                     &TClonableObject::UndoBringOpenStepBack, &IUnDo::SetOpenStepAside,
                                     &IUnDo::BringOpenStepBack>;

// Records one change of AObject through the undo hooks of AHookOwner: End closes the step;
// leaving the scope without End (a refused edit, an exception) rolls the object back.
class TUndoChangeScope {
public:
    TUndoChangeScope(const TClonableObject &AHookOwner, TClonableObject *AObject) : FHookOwner(AHookOwner)
    {
        FHookOwner.UndoStartChange(AObject);
    }
    // Already unwinding or refusing: the rollback is the best effort it can be.
    ~TUndoChangeScope()
    {
        if (!FDone)
            ScopeGuardDetail::Close(0, TCloseFailure::Swallow,
                                    [this] { FHookOwner.UndoCancelChange(false, true); });
    }
    TUndoChangeScope(const TUndoChangeScope &) = delete;
    TUndoChangeScope &operator=(const TUndoChangeScope &) = delete;

    void End()
    {
        if (FDone)
            return;
        FDone = true;
        FHookOwner.UndoEndChange(false);
    }

private:
    const TClonableObject &FHookOwner;
    bool FDone = false;
};
