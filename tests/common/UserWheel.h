#pragma once
// The mouse wheel as a user turns it: one notch at a point of a widget, delivered to the widget's
// window as the window system delivers it, so that Qt finds the widget under the mouse, gives the
// focus as it does for a wheel and passes an event the widget leaves to its parents.
#include <QApplication>
#include <QPoint>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

// ANotches > 0 turns the wheel away from the user (up), < 0 towards the user (down). False when
// the widget has no window on the screen.
inline bool TurnWheel(QWidget *AWidget, QPoint APos, int ANotches)
{
    QWidget *top = AWidget ? AWidget->window() : nullptr;
    QWindow *window = top ? top->windowHandle() : nullptr;
    if (window == nullptr)
        return false;
    const QPoint inWindow = AWidget->mapTo(top, APos);
    const QPoint global = AWidget->mapToGlobal(APos);
    const int steps = ANotches < 0 ? -ANotches : ANotches;
    for (int i = 0; i < steps; ++i) {
        QWheelEvent wheel(inWindow, global, QPoint(), QPoint(0, ANotches < 0 ? -120 : 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QApplication::instance()->notify(window, &wheel);
    }
    return true;
}
