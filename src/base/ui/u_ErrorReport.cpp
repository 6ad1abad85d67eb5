#include "base/ui/u_ErrorReport.h"

#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "base/ui/DlgUtils.h"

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

const TSystemErrorShower &CurrentSystemErrorShower()
{
    return shower();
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

QString ErrorBoxCaption()
{
    return QStringLiteral("Ошибка");
}

void ShowUnhandledException()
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

void ShowCurrentException(QWidget *AParent)
{
    try {
        throw;
    } catch (const EQvAssertion &) {
        ShowUnhandledException();
    } catch (const EQvError &e) {
        // What failed and why, in the program's words: nothing for the developer to hear of.
        UserPrompts().Message(AParent, TPromptIcon::Critical, ErrorBoxCaption(), e.message());
    } catch (...) {
        ShowUnhandledException();
    }
}
