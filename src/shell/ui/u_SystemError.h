#pragma once
// The application object: every unhandled exception ends up in the "Системная ошибка" box
// (base/ui/u_ErrorReport.h, where commands also find how to report what they caught).
#include "base/ui/u_ErrorReport.h"

#include <QApplication>

// Application object that routes exceptions escaping an event handler to ShowSystemError
// instead of letting them tear down the event loop, and holds the program's lists and spin boxes
// to the wheel rule (InstallWheelNeedsFocus).
class TQvApplication : public QApplication {
    Q_OBJECT
public:
    TQvApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
