#pragma once
// What the plan and the project tree share about their popup menu.
#include <QAction>
#include <QKeyEvent>
#include <QMenu>

// The keys that open a popup menu from the keyboard: the menu key and Shift+F10. Not every
// window system turns them into a context-menu event by itself.
inline bool IsContextMenuKey(const QKeyEvent &AEvent)
{
    const Qt::KeyboardModifiers mods = AEvent.modifiers() & ~Qt::KeypadModifier;
    return (AEvent.key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
           (AEvent.key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
}

// A popup whose items were all filtered out is not shown as an empty frame.
inline bool HasVisibleItem(const QMenu &AMenu)
{
    for (const QAction *a : AMenu.actions())
        if (a->isVisible() && !a->isSeparator())
            return true;
    return false;
}
