#pragma once
// How the program tells the user of an exception: a failure it expects as an ordinary error box
// over the window the user acted in, a fault of its own in the one "Системная ошибка" box, which
// every unhandled exception reaches (TQvApplication, shell/ui/u_SystemError.h). GUI thread only.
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

// Reports the exception being handled; call it only inside a catch block. A failure the program
// expects, raised as EQvError with its Russian message (a refused file, a full disk, no permission,
// a name too long, input it cannot use), is an ordinary error box over AParent, the window the user
// acted in (nullptr: the one they work in); a fault of the program itself (a broken invariant,
// EQvAssertion, or any other exception) goes to the "Системная ошибка" box. Commands run from a
// Qt signal catch their errors themselves and report them with it: the Qt frames between the
// signal and the event loop would be unwound without running their cleanup.
void ShowCurrentException(QWidget *AParent = nullptr);
// The exception being handled in the "Системная ошибка" box, whatever it is: for one that nothing
// caught on its way to the event loop. Only inside a catch block.
void ShowUnhandledException();
// The caption of the ordinary error box.
QString ErrorBoxCaption();
