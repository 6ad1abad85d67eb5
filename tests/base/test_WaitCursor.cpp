// The nested hourglass: only the outermost end restores the cursor.
#include "base/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
bool HourglassShown()
{
    const QCursor *c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

void Drain()
{
    while (WaitCursorCount() > 0)
        EndWaitCursor();
    BeginWaitCursor(); // resets a negative count, then balance it
    EndWaitCursor();
}
} // namespace

TEST(WaitCursor, NestedCallsRestoreOnlyAtTheOutermostEnd)
{
    Drain();
    ASSERT_FALSE(HourglassShown());
    BeginWaitCursor();
    BeginWaitCursor();
    EXPECT_EQ(WaitCursorCount(), 2);
    EXPECT_TRUE(HourglassShown());
    EndWaitCursor();
    EXPECT_TRUE(HourglassShown());
    EndWaitCursor();
    EXPECT_EQ(WaitCursorCount(), 0);
    EXPECT_FALSE(HourglassShown());
}

TEST(WaitCursor, AnExtraEndIsForgottenByTheNextBegin)
{
    Drain();
    BeginWaitCursor();
    EndWaitCursor();
    EndWaitCursor();
    EXPECT_EQ(WaitCursorCount(), -1);
    EXPECT_FALSE(HourglassShown());
    BeginWaitCursor();
    EXPECT_EQ(WaitCursorCount(), 1);
    EXPECT_TRUE(HourglassShown());
    EndWaitCursor();
    EXPECT_FALSE(HourglassShown());
    // Nothing of ours is left on Qt's override stack.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WaitCursor, ScopeEndsTheWaitWhenAnExceptionLeavesIt)
{
    Drain();
    try {
        TWaitCursorScope wait;
        EXPECT_TRUE(HourglassShown());
        throw std::runtime_error("x");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(WaitCursorCount(), 0);
    EXPECT_FALSE(HourglassShown());
}
