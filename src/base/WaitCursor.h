#pragma once
// The hourglass cursor for long operations. Calls nest: only the outermost end restores the
// cursor. GUI thread only; any layer may use it (Qt GUI, no widgets).

void BeginWaitCursor();
void EndWaitCursor();

// Keeps the hourglass for the lifetime of a scope, also when an exception leaves it.
class TWaitCursorScope {
public:
    TWaitCursorScope() { BeginWaitCursor(); }
    ~TWaitCursorScope() { EndWaitCursor(); }
    TWaitCursorScope(const TWaitCursorScope &) = delete;
    TWaitCursorScope &operator=(const TWaitCursorScope &) = delete;
};
