#include "flow/ui/u_YV_FlowUi.h"

#include "base/u_Version.h"
#include <QApplication>
#include <QPushButton>

namespace FlowUi {
namespace {
TMessageHook &MessageHook()
{
    static TMessageHook hook;
    return hook;
}
TAskHook &AskHook()
{
    static TAskHook hook;
    return hook;
}
QString Title(const QString &ACaption)
{
    return ACaption.isEmpty() ? QvApplicationTitle() : ACaption;
}
} // namespace

void SetHooks(TMessageHook AMessage, TAskHook AAsk)
{
    MessageHook() = std::move(AMessage);
    AskHook() = std::move(AAsk);
}

const TMessageHook &CurrentMessageHook()
{
    return MessageHook();
}

const TAskHook &CurrentAskHook()
{
    return AskHook();
}

void Message(QWidget *AParent, const QString &AText, const QString &ACaption)
{
    if (MessageHook())
        return MessageHook()(ACaption, AText);
    QMessageBox::warning(AParent, Title(ACaption), AText);
}

QMessageBox::StandardButton Ask(QWidget *AParent, const QString &ACaption, const QString &AText,
                                QMessageBox::StandardButtons AButtons, QMessageBox::Icon AIcon,
                                QMessageBox::StandardButton ADefault)
{
    if (AskHook())
        return AskHook()(ACaption, AText, AButtons);
    QMessageBox box(AIcon, Title(ACaption), AText, AButtons, AParent);
    if (ADefault != QMessageBox::NoButton)
        box.setDefaultButton(ADefault);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace FlowUi
