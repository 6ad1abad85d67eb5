/*
 * Passes the flow dialogs' messages and questions on to the program's common prompts; a message
 * always carries the warning icon.
 */
#include "flow/ui/u_YV_FlowUi.h"

#include "base/ui/u_WindowPrompts.h"

namespace FlowUi {

void Message(QWidget *AParent, const QString &AText, const QString &ACaption)
{
    // An empty caption is the program's title.
    TellUser(AParent, QMessageBox::Warning, ACaption, AText);
}

QMessageBox::StandardButton Ask(QWidget *AParent, const QString &ACaption, const QString &AText,
                                QMessageBox::StandardButtons AButtons, QMessageBox::Icon AIcon,
                                QMessageBox::StandardButton ADefault)
{
    // The icon moves ahead of the caption here, as AskUser expects it.
    return AskUser(AParent, AIcon, ACaption, AText, AButtons, ADefault);
}

} // namespace FlowUi
