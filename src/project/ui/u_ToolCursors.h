#pragma once
// The cursors of the network tools, drawn by the program itself: an arrow with a small sign of
// the tool ("vhod" entry, "vihod" exit, "uzel" node, "line" segment, "del" delete). GUI thread only.
#include <QCursor>
#include <QString>

// The cursor resource of that name; false for a name the program does not hold (such as "none").
bool LoadToolCursor(const QString &AName, QCursor &ACursor);
// The cursor of a screen cursor slot (the tool number); the standard arrow for slot 0 or an
// unknown slot.
QCursor ToolCursor(int ASlot);
