#include "base/u_InputMessages.h"

#include <QCoreApplication>
#include <QObject>

namespace {

TDroppedInputHook &DroppedInputHook()
{
    static TDroppedInputHook hook;
    return hook;
}

// Eats input on its way to any object of the GUI thread while it is installed.
class TInputSwallower : public QObject {
public:
    TInputSwallower() { QCoreApplication::instance()->installEventFilter(this); }
    ~TInputSwallower() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *AEvent) override
    {
        if (!IsUserInputEvent(AEvent->type()))
            return false;
        if (DroppedInputHook())
            DroppedInputHook()(AEvent);
        return true;
    }
};

constexpr QEvent::Type InputEventTypes[] = {
    QEvent::KeyPress,
    QEvent::KeyRelease,
    QEvent::ShortcutOverride,
    QEvent::MouseButtonPress,
    QEvent::MouseButtonRelease,
    QEvent::MouseButtonDblClick,
    QEvent::MouseMove,
    QEvent::NonClientAreaMouseButtonPress,
    QEvent::NonClientAreaMouseButtonRelease,
    QEvent::NonClientAreaMouseButtonDblClick,
    QEvent::NonClientAreaMouseMove,
    QEvent::Wheel,
    QEvent::TouchBegin,
    QEvent::TouchUpdate,
    QEvent::TouchEnd,
    QEvent::TouchCancel,
    QEvent::TabletPress,
    QEvent::TabletRelease,
    QEvent::TabletMove,
    QEvent::ContextMenu,
};

} // namespace

void SetDroppedInputHook(TDroppedInputHook AHook)
{
    DroppedInputHook() = std::move(AHook);
}

bool IsUserInputEvent(QEvent::Type AType)
{
    for (QEvent::Type t : InputEventTypes)
        if (t == AType)
            return true;
    return false;
}

void FlushInputMessages()
{
    if (QCoreApplication::instance() == nullptr)
        return;
    {
        // The window system's queue is only reachable by delivering it: whatever input it holds
        // goes to the filter and no further.
        TInputSwallower swallower;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // Input posted meanwhile by the handlers of other events.
    for (QEvent::Type t : InputEventTypes)
        QCoreApplication::removePostedEvents(nullptr, t);
}

const TDroppedInputHook &CurrentDroppedInputHook()
{
    return DroppedInputHook();
}
