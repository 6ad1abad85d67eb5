/*
 * Builds a fixed-size dialog with an icon, a product name, a version line and a close button, and
 * runs it modally. The constructor makes the widgets but leaves the version line empty; showEvent
 * fills it in just before the box appears. OpenModal keeps the box alive only for the modal run.
 */
#include "shell/ui/u_about.h"

#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "shell/u_ActionIcons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("О программе"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *layout = new QVBoxLayout(this);
    ProgramIcon = new QLabel(this);
    ProgramIcon->setPixmap(QPixmap::fromImage(ProgramIconImage(64)));
    ProgramIcon->setAlignment(Qt::AlignCenter);
    layout->addWidget(ProgramIcon);
    ProductName = new QLabel(QStringLiteral("Quorvantile - Расчет пожарного риска"), this);
    ProductName->setAlignment(Qt::AlignCenter);
    QFont f = ProductName->font();
    f.setBold(true);
    ProductName->setFont(f);
    layout->addWidget(ProductName);
    Version = new QLabel(this);
    Version->setAlignment(Qt::AlignCenter);
    layout->addWidget(Version);
    Maker = new QLabel(QStringLiteral("Программа оценки пожарного риска зданий и сооружений"), this);
    Maker->setAlignment(Qt::AlignCenter);
    layout->addWidget(Maker);
    auto *Button1 = new QPushButton(QStringLiteral("Закрыть"), this);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(Button1, 0, Qt::AlignCenter);
    // The 0 leaves the height to the layout's hint. Widgets added after this line would not
    // enlarge the box.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

void TAboutBox::showEvent(QShowEvent *e)
{
    Version->setText(QStringLiteral("Версия ") + QvVersionText());
    QDialog::showEvent(e);
}

void TAboutBox::OpenModal(QWidget *parent)
{
    // On the stack, so RunModal must be done with the box before it returns.
    TAboutBox box(parent);
    UserPrompts().RunModal(box);
}
