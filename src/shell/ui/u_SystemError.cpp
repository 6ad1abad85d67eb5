#include "shell/ui/u_SystemError.h"

#include "base/ui/WheelNeedsFocus.h"

TQvApplication::TQvApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Before any widget exists: scrolling a form with the wheel changes none of its values.
    InstallWheelNeedsFocus(*this);
}

bool TQvApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Nothing caught it on its way: whatever it is, the program did not handle it.
        ShowUnhandledException();
    }
    return false;
}
