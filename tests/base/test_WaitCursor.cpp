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
    while (HourglassShown())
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
    EXPECT_TRUE(HourglassShown());
    EndWaitCursor();
    EXPECT_TRUE(HourglassShown());
    EndWaitCursor();
    EXPECT_FALSE(HourglassShown());
}

TEST(WaitCursor, AnExtraEndIsForgottenByTheNextBegin)
{
    Drain();
    BeginWaitCursor();
    EndWaitCursor();
    EndWaitCursor();
    EXPECT_FALSE(HourglassShown());
    // Had the extra end been kept, two begins and one end would leave the count at nought.
    BeginWaitCursor();
    BeginWaitCursor();
    EndWaitCursor();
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
    EXPECT_FALSE(HourglassShown());
}
