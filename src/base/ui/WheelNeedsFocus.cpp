#include "base/ui/WheelNeedsFocus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace {

class TWheelNeedsFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        const QEvent::Type type = AEvent->type();
        if (type != QEvent::Polish && type != QEvent::Wheel)
            return false;
        auto *widget = qobject_cast<QWidget *>(AWatched);
        if (widget == nullptr || !WheelNeedsFocus(widget))
            return false;
        if (type == QEvent::Polish) {
            // Qt gives these widgets the focus by the wheel before they see the event; then the
            // next step of the wheel would change the value after all.
            constexpr int wheelOnly = Qt::WheelFocus & ~Qt::StrongFocus;
            if ((widget->focusPolicy() & wheelOnly) != 0)
                widget->setFocusPolicy(Qt::FocusPolicy(widget->focusPolicy() & ~wheelOnly));
            return false;
        }
        if (widget->hasFocus())
            return false;
        // Not delivered, and left unaccepted: it goes on to the parents, so the form scrolls.
        AEvent->ignore();
        return true;
    }
};

} // namespace

void InstallWheelNeedsFocus(QApplication &AApp)
{
    AApp.installEventFilter(new TWheelNeedsFocus(&AApp));
}

bool WheelNeedsFocus(const QWidget *AWidget)
{
    return qobject_cast<const QComboBox *>(AWidget) != nullptr ||
           qobject_cast<const QAbstractSpinBox *>(AWidget) != nullptr;
}
