#pragma once
// The one place every unhandled exception ends up: the "Системная ошибка" box.
#include <QApplication>
#include <QString>
#include <functional>

class QWidget;

// Shows the "Системная ошибка" error report (the main window's caption and the message, buttons
// "Скопировать" and "Отмена"). The shower can be replaced (tests install one that records instead
// of blocking on a modal box).
void ShowSystemError(const QString &message, QWidget *parent = nullptr);
using TSystemErrorShower = std::function<void(const QString &message)>;
void SetSystemErrorShower(TSystemErrorShower shower);
const TSystemErrorShower &CurrentSystemErrorShower();

// Shows the exception being handled as ShowSystemError does; call it only inside a catch block.
// Commands run from a Qt signal catch their errors themselves and report them with it: the Qt
// frames between the signal and the event loop would be unwound without running their cleanup.
void ShowCurrentException();

// Application object that routes exceptions escaping an event handler to ShowSystemError
// instead of letting them tear down the event loop, and holds the program's lists and spin boxes
// to the wheel rule (InstallWheelNeedsFocus).
class TQvApplication : public QApplication {
    Q_OBJECT
public:
    TQvApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
