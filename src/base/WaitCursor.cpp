#include "base/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
int gWaitCount = 0;
// Whether our hourglass is on Qt's override stack, so that we pop only what we pushed.
bool gCursorShown = false;
} // namespace

void BeginWaitCursor()
{
    if (gWaitCount < 0)
        gWaitCount = 0;
    ++gWaitCount;
    if (!gCursorShown) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        gCursorShown = true;
    }
}

void EndWaitCursor()
{
    --gWaitCount;
    if (gWaitCount <= 0 && gCursorShown) {
        QGuiApplication::restoreOverrideCursor();
        gCursorShown = false;
    }
}
