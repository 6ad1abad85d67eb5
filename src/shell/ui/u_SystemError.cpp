#include "shell/ui/u_SystemError.h"

#include "base/u_Errors.h"
#include "base/ui/DlgUtils.h"
#include "base/ui/WheelNeedsFocus.h"

namespace {
TSystemErrorShower &shower()
{
    static TSystemErrorShower s;
    return s;
}
} // namespace

void SetSystemErrorShower(TSystemErrorShower s)
{
    shower() = std::move(s);
}

void ShowSystemError(const QString &message, QWidget *)
{
    if (shower()) {
        shower()(message);
        return;
    }
    // The error report: the main window's caption and the message, "Скопировать" and "Отмена".
    ShowExceptionReport(QStringLiteral("Системная ошибка"), EQvError(message), QString());
}

TQvApplication::TQvApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Before any widget exists: scrolling a form with the wheel changes none of its values.
    InstallWheelNeedsFocus(*this);
}

void ShowCurrentException()
{
    try {
        throw;
    } catch (const EQvError &e) {
        ShowSystemError(e.message());
    } catch (const std::exception &e) {
        ShowSystemError(ExceptionText(e));
    } catch (...) {
        ShowSystemError(QStringLiteral("Неизвестная ошибка"));
    }
}

bool TQvApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
    }
    return false;
}

const TSystemErrorShower &CurrentSystemErrorShower()
{
    return shower();
}
