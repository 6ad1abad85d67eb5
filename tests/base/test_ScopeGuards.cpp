// Scope guards: the update bracket closes on every way out, a failing close propagates only on a
// normal exit and never ends in std::terminate while another exception unwinds; the undo guards
// keep the service's lock and disable counts balanced.
#include "base/u_ScopeGuards.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The two error types are siblings, so a handler for one does not catch the other and the type
// alone tells which error got out.
struct TBodyError : std::runtime_error {
    TBodyError() : std::runtime_error("body") {}
};
struct TCloseError : std::runtime_error {
    TCloseError() : std::runtime_error("close") {}
};

// Something with update levels that logs its calls; FailClose makes the closing calls throw.
struct TBracketed {
    // The order of calls, as short words. The tests compare it whole, so a missing, repeated or
    // misplaced call shows up.
    std::vector<std::string> Log;
    // Open brackets on this object: raised by BeginUpdate, lowered by either closing call, and 0
    // again once all are closed.
    int Level = 0;
    bool FailClose = false;

    void BeginUpdate()
    {
        ++Level;
        Log.push_back("begin");
    }
    void EndUpdate()
    {
        // The level and the log change before the throw, so a close that fails still counts as
        // made.
        --Level;
        Log.push_back("end");
        if (FailClose)
            throw TCloseError();
    }
    void CancelUpdate()
    {
        --Level;
        Log.push_back("cancel");
        if (FailClose)
            throw TCloseError();
    }
    // An empty list is logged apart from a filled one, which lets the tests see that the
    // refreshing bracket passes no types.
    void Update(std::vector<int> ATypes) { Log.push_back(ATypes.empty() ? "update" : "update some"); }
};

using TLog = std::vector<std::string>;

template <TUpdateClose AClose> void RunBracket(TBracketed &AObject, bool AThrowInside, TCloseFailure AFailure)
{
    // Opened before "body" is logged and closed by its destructor, either at the end of the
    // function or while TBodyError unwinds.
    TUpdateBracket<TBracketed, AClose> bracket(AObject, AFailure);
    AObject.Log.push_back("body");
    if (AThrowInside)
        throw TBodyError();
}

// Runs one bracket and names what left it: "" (nothing), "body" or "close".
template <TUpdateClose AClose>
std::string Outcome(TBracketed &AObject, bool AThrowInside, TCloseFailure AFailure)
{
    // The bracket lives inside RunBracket, so its close has already run when a handler here is
    // entered.
    try {
        RunBracket<AClose>(AObject, AThrowInside, AFailure);
    } catch (const TBodyError &) {
        return "body";
    } catch (const TCloseError &) {
        return "close";
    }
    return "";
}

// One row of the table below: how the bracket closes, what goes wrong, which error should leave
// it, and the calls expected on the object.
struct TBracketCase {
    const char *Name;
    TUpdateClose Close;
    bool ThrowInside;
    bool FailClose;
    TCloseFailure Failure;
    std::string Escapes;
    TLog Log;
};

TEST(TUpdateBracket, ClosesOnEveryWayOutAndLetsOnlyTheRightErrorEscape)
{
    const TLog endLog{"begin", "body", "end"};
    const TLog cancelLog{"begin", "body", "cancel"};
    // This kind of close makes two calls, the cancel first and then an update with an empty type
    // list.
    const TLog refreshLog{"begin", "body", "cancel", "update"};
    const auto P = TCloseFailure::Propagate;
    const auto S = TCloseFailure::Swallow;
    const std::vector<TBracketCase> cases{
        {"normal exit", TUpdateClose::End, false, false, P, "", endLog},
        {"exception inside: closed, the original escapes", TUpdateClose::End, true, false, P, "body", endLog},
        {"close fails on a normal exit: it escapes", TUpdateClose::End, false, true, P, "close", endLog},
        {"close fails while unwinding: swallowed", TUpdateClose::End, true, true, P, "body", endLog},
        {"swallowing bracket, close fails on a normal exit", TUpdateClose::End, false, true, S, "", endLog},
        {"swallowing bracket, close fails while unwinding", TUpdateClose::End, true, true, S, "body", endLog},
        {"cancel", TUpdateClose::Cancel, false, false, P, "", cancelLog},
        {"cancel on an exception", TUpdateClose::Cancel, true, false, P, "body", cancelLog},
        {"cancel fails on a normal exit", TUpdateClose::Cancel, false, true, P, "close", cancelLog},
        {"swallowing cancel fails on a normal exit", TUpdateClose::Cancel, false, true, S, "", cancelLog},
        {"cancel and update", TUpdateClose::CancelAndUpdate, false, false, S, "", refreshLog},
        {"cancel and update on an exception", TUpdateClose::CancelAndUpdate, true, false, S, "body",
         refreshLog},
        // A failing cancel skips the update after it.
        {"cancel and update, cancel fails", TUpdateClose::CancelAndUpdate, false, true, S, "", cancelLog},
    };
    for (const TBracketCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TBracketed object;
        // Set before the bracket exists, as the closing calls read it when they run.
        object.FailClose = c.FailClose;
        std::string escaped;
        // The kind of close is a template argument fixed at compile time, so the value from the
        // table has to be mapped to one of three instantiations.
        switch (c.Close) {
        case TUpdateClose::End:
            escaped = Outcome<TUpdateClose::End>(object, c.ThrowInside, c.Failure);
            break;
        case TUpdateClose::Cancel:
            escaped = Outcome<TUpdateClose::Cancel>(object, c.ThrowInside, c.Failure);
            break;
        case TUpdateClose::CancelAndUpdate:
            escaped = Outcome<TUpdateClose::CancelAndUpdate>(object, c.ThrowInside, c.Failure);
            break;
        }
        EXPECT_EQ(escaped, c.Escapes);
        EXPECT_EQ(object.Log, c.Log);
        // Holds in the failing rows too, since the level drops before the closing call throws.
        EXPECT_EQ(object.Level, 0);
    }
}

// Three brackets close in reverse order: again, b, a. The inner object's close fails in the
// middle, while TBodyError is already unwinding, and a must still close after it.
TEST(TUpdateBracket, NestedBracketsCloseInnerFirstAlsoWhenUnwinding)
{
    TBracketed outer, inner;
    try {
        // The object type is deduced, from a reference here and from a pointer in the next line;
        // the kind of close defaults to End.
        TUpdateBracket a(outer);
        TUpdateBracket b(&inner);
        TUpdateBracket again(outer);
        // Brackets on one object nest by counting, so two open ones give level 2.
        EXPECT_EQ(outer.Level, 2);
        inner.FailClose = true;
        outer.Log.push_back("body");
        throw TBodyError();
    } catch (const TBodyError &) {
    }
    EXPECT_EQ(outer.Log, (TLog{"begin", "begin", "body", "end", "end"}));
    EXPECT_EQ(outer.Level, 0);
    EXPECT_EQ(inner.Level, 0) << "a failing close of the inner bracket does not stop the outer ones";
}

// A bracket opened in a destructor that runs while unwinding exits that destructor normally:
// its failure belongs to the destructor, which may catch it, and must not be swallowed.
struct TCleanup {
    // References to the test's locals, which therefore have to be declared before the cleanup
    // object and outlive it.
    TBracketed &Object;
    std::string &Caught;
    ~TCleanup()
    {
        // The error has to be caught inside: a destructor is noexcept by default, so letting it
        // out would end in std::terminate.
        try {
            // Opens and closes at once, as the try block ends right after it.
            TUpdateBracket bracket(Object);
        } catch (const TCloseError &) {
            Caught = "close";
        }
    }
};

// TBodyError is already in flight when the bracket opens and still is when it closes, so nothing
// new was raised in between and the failing close must be told. A rule that merely asked whether
// some exception is in flight would swallow it and leave caught empty.
TEST(TUpdateBracket, TheUnwindingRuleCountsOnlyExceptionsRaisedAfterTheBracketOpened)
{
    TBracketed object;
    object.FailClose = true;
    std::string caught;
    try {
        TCleanup cleanup{object, caught};
        // Leaving the try block destroys cleanup, so its bracket runs before the handler below is
        // entered.
        throw TBodyError();
    } catch (const TBodyError &) {
    }
    EXPECT_EQ(caught, "close");
    EXPECT_EQ(object.Level, 0);
}

TEST(TUpdateBracket, NullObjectOpensNothingAndCloseRunsOnce)
{
    {
        // With a null object there is nothing to begin or end, and neither Close() nor the
        // destructor may touch the pointer.
        TUpdateBracket<TBracketed> none(static_cast<TBracketed *>(nullptr));
        none.Close();
    }
    TBracketed object;
    {
        TCancelBracket<TBracketed> bracket(&object);
        object.Log.push_back("body");
        // Cancels right here, ahead of "after" in the log. The second Close() and the destructor
        // then add nothing, hence the single "cancel".
        bracket.Close();
        object.Log.push_back("after");
        bracket.Close();
    }
    EXPECT_EQ(object.Log, (TLog{"begin", "body", "cancel", "after"}));

    // A pointer held in a variable brackets the object, not the pointer.
    TBracketed *pointer = &object;
    TUpdateBracket deduced(pointer);
    static_assert(std::is_same_v<decltype(deduced), TUpdateBracket<TBracketed>>);
}

TEST(TScopeExit, RunsItsActionOnEveryWayOut)
{
    int runs = 0;
    {
        // The action runs when the inner block ends, so the count can be checked straight after
        // it.
        TScopeExit exit([&] { ++runs; });
    }
    EXPECT_EQ(runs, 1);
    EXPECT_THROW(
        {
            TScopeExit exit([&] { ++runs; });
            throw TBodyError();
        },
        TBodyError);
    EXPECT_EQ(runs, 2);
    // The error leaves through the guard's destructor, which works only while that destructor is
    // declared as one that may throw.
    EXPECT_THROW({ TScopeExit exit([] { throw TCloseError(); }); }, TCloseError);
    // Here the action fails while TBodyError unwinds. Its own error is dropped and TBodyError
    // arrives; two escaping at once would mean std::terminate.
    EXPECT_THROW(
        {
            TScopeExit exit([] { throw TCloseError(); });
            throw TBodyError();
        },
        TBodyError);
    // Swallow drops the action's error on a normal exit as well.
    EXPECT_NO_THROW({ TScopeExit exit([] { throw TCloseError(); }, TCloseFailure::Swallow); });
}

// ---- undo guards --------------------------------------------------------------------------------

// Counts the service's lock and disable levels and logs the change calls.
class TCountingUnDo : public IUnDo {
public:
    int Locks = 0;
    int Disables = 0;
    bool FailUnlock = false;
    bool FailCancel = false;
    TLog Log;

    void Lock() override { ++Locks; }
    void UnLock() override
    {
        // Counted before the throw, so a failing unlock still leaves the count balanced.
        --Locks;
        if (FailUnlock)
            throw TCloseError();
    }
    void StartChange(TClonableObject *) override { Log.push_back("start"); }
    void StartChangeList(const TClonableObjectList<> &) override {}
    bool CancelChange(bool AIsFull, bool ARecursive) override
    {
        // Both flags go into the text: "cancel recursive" stands for AIsFull false and ARecursive
        // true.
        Log.push_back(std::string("cancel") + (AIsFull ? " full" : "") + (ARecursive ? " recursive" : ""));
        if (FailCancel)
            throw TCloseError();
        return true;
    }
    bool EndChange(bool AIsFull) override
    {
        Log.push_back(AIsFull ? "end full" : "end");
        return true;
    }
    void ChangeForAdd(TClonableObject *) override {}
    void BeginDisable() override { ++Disables; }
    void EndDisable() override { --Disables; }
};

// An object whose undo service is whatever the test passes in, null included. It keeps a bare
// pointer, so the service must outlive it.
class TUndoable : public TClonableObject {
public:
    explicit TUndoable(IUnDo *AUnDo)
    {
        OnGetUnDoObject = [AUnDo](IUnDo *&AResult) { AResult = AUnDo; };
    }
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override
    {
        return std::make_unique<TUndoable>(nullptr);
    }
};

TEST(TUndoGuards, LockAndDisableStayBalancedOnEveryWayOut)
{
    TCountingUnDo undo;
    const TUndoable owner(&undo);
    {
        TUndoLockGuard lock(&owner);
        TUndoDisableGuard off(&owner);
        // A second lock on the same owner adds a level instead of being ignored, so Locks reaches
        // 2 while Disables stays at 1.
        TUndoLockGuard nested(&owner);
        EXPECT_EQ(undo.Locks, 2);
        EXPECT_EQ(undo.Disables, 1);
    }
    EXPECT_EQ(undo.Locks, 0);
    EXPECT_EQ(undo.Disables, 0);

    // Both guards are open when the error is thrown, so unwinding has to release them both.
    const auto failInside = [&] {
        TUndoLockGuard lock(&owner);
        TUndoDisableGuard off(&owner);
        throw TBodyError();
    };
    EXPECT_THROW(failInside(), TBodyError);
    EXPECT_EQ(undo.Locks, 0);
    EXPECT_EQ(undo.Disables, 0);

    // The unlock closes the group and may fail: on a normal exit it is told, while unwinding not.
    undo.FailUnlock = true;
    EXPECT_THROW({ TUndoLockGuard lock(&owner); }, TCloseError);
    // The unlock fails again, now during unwinding: TBodyError must come through, and the counts
    // still return to 0.
    EXPECT_THROW(failInside(), TBodyError);
    EXPECT_EQ(undo.Locks, 0);
    EXPECT_EQ(undo.Disables, 0);

    // On the service itself, as the undo list disables itself while it restores.
    undo.FailUnlock = false;
    {
        TUndoLockGuard lock(undo);
        TUndoDisableGuard off(undo);
        EXPECT_EQ(undo.Locks, 1);
        EXPECT_EQ(undo.Disables, 1);
    }
    EXPECT_EQ(undo.Disables, 0);

    // Without an undo service the guards do nothing.
    const TUndoable alone(nullptr);
    // There is no counter to look at here; the check is that opening and closing both guards gets
    // by without a service.
    TUndoLockGuard lock(&alone);
    TUndoDisableGuard off(&alone);
}

TEST(TUndoChangeScope, EndClosesTheStepAndAnyOtherExitRollsItBack)
{
    TCountingUnDo undo;
    TUndoable owner(&undo);
    {
        TUndoChangeScope change(owner, &owner);
        // Closes the step. The second End() and the destructor must then add neither another "end"
        // nor a "cancel" to the log.
        change.End();
        change.End();
    }
    EXPECT_EQ(undo.Log, (TLog{"start", "end"}));

    undo.Log.clear();
    {
        // Left without End(), which counts as a refusal, so the destructor rolls the change back.
        TUndoChangeScope refused(owner, &owner);
    }
    EXPECT_EQ(undo.Log, (TLog{"start", "cancel recursive"}));

    // A failing rollback is swallowed both on a normal exit and while unwinding.
    undo.Log.clear();
    undo.FailCancel = true;
    EXPECT_NO_THROW({ TUndoChangeScope refused(owner, &owner); });
    EXPECT_THROW(
        {
            TUndoChangeScope change(owner, &owner);
            throw TBodyError();
        },
        TBodyError);
    // Two scopes, each with its start and one attempt at rolling back, logged before it throws.
    EXPECT_EQ(undo.Log, (TLog{"start", "cancel recursive", "start", "cancel recursive"}));
}

} // namespace
