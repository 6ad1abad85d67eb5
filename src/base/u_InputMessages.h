#pragma once
// Dropping the user's queued input after a long or outside operation. GUI thread only.
#include <QEvent>

#include <functional>

// Removes every pending keyboard and mouse event, whether posted or still waiting in the window
// system's queue, so that clicks and keys given while the program was busy (or given to another
// program's window) are not delivered afterwards. Other pending events are delivered as usual.
void FlushInputMessages();
// True for the kinds of event that FlushInputMessages drops: keys, mouse, wheel, touch, tablet
// and context-menu requests.
bool IsUserInputEvent(QEvent::Type AType);
// Sees every input event FlushInputMessages drops, just before it is dropped: whoever follows the
// state of the keys learns of the releases that never arrive.
using TDroppedInputHook = std::function<void(QEvent *AEvent)>;
void SetDroppedInputHook(TDroppedInputHook AHook);
const TDroppedInputHook &CurrentDroppedInputHook();
