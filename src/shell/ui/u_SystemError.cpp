#include "shell/ui/u_SystemError.h"

#include "base/u_Errors.h"

#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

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

void ShowSystemError(const QString &message, QWidget *parent)
{
    if (shower()) {
        shower()(message);
        return;
    }
    QDialog box(parent);
    box.setWindowTitle(QStringLiteral("Системная ошибка"));
    auto *layout = new QVBoxLayout(&box);
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel(&box);
    icon->setPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    head->addWidget(icon, 0, Qt::AlignTop);
    auto *text = new QPlainTextEdit(message, &box);
    text->setReadOnly(true);
    head->addWidget(text, 1);
    layout->addLayout(head);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    auto *copy = buttons->addButton(QStringLiteral("Копировать"), QDialogButtonBox::ActionRole);
    QObject::connect(copy, &QPushButton::clicked, &box,
                     [message] { QGuiApplication::clipboard()->setText(message); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    box.resize(520, 260);
    box.exec();
}

TQvApplication::TQvApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TQvApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EQvError &e) {
        ShowSystemError(e.message());
    } catch (const std::exception &e) {
        ShowSystemError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowSystemError(QStringLiteral("Неизвестная ошибка"));
    }
    return false;
}
