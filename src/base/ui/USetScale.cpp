/*
 * Lets the user set, replace or clear the length of a scale that the caller owns. OpenModal builds
 * the dialog on the stack, places it, runs it through the user prompts and returns its code. The
 * constructor fills the widgets from the scale, and only AcceptClick and ClearClick write to it,
 * so cancelling leaves it as it was. Both pointers are kept without ownership and must outlive the
 * dialog. Applying the scale to all floors is not done here: that choice is only reported by the
 * returned code.
 */
#include "base/ui/USetScale.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "base/u_UserPrompts.h"
#include "base/ui/NumberField.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <limits>

TFSetScale::TFSetScale(TScale *AScale, TFloorList *AFloorList, bool AForAll, QWidget *AParent)
    : QDialog(AParent), FScale(AScale), FFloorList(AFloorList)
{
    // The scale is read further down to fill the widgets, so it is required; the floor list may be
    // null, which AcceptClick tests for.
    QV_CHECK(AScale != nullptr);
    setWindowTitle(QStringLiteral("Установка масштаба"));

    auto *panel1 = new QWidget(this);
    auto *grid = new QGridLayout(panel1);
    auto *label1 = new QLabel(QStringLiteral("Длина выбранного участка, м:"), panel1);
    EditLength = new TNumberEdit(TScale::LengthInput, panel1);
    EditLength->setText(QStringLiteral("0"));
    label1->setBuddy(EditLength);
    chkIsDefault = new QCheckBox(QStringLiteral("Применять для новых этажей"), panel1);
    chkIsDefault->setToolTip(QStringLiteral("По умолчанию применяется для новых этажей"));
    cbForAll = new QCheckBox(QStringLiteral("Применить для всех этажей"), panel1);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(EditLength, 0, 1);
    grid->addWidget(chkIsDefault, 1, 0, 1, 2);
    grid->addWidget(cbForAll, 2, 0, 1, 2);

    auto *bottomPanel = new QWidget(this);
    auto *buttons = new QHBoxLayout(bottomPanel);
    Button1 = new QPushButton(QStringLiteral("Принять"), bottomPanel);
    Button2 = new QPushButton(QStringLiteral("Отмена"), bottomPanel);
    btClear = new QPushButton(QStringLiteral("Сбросить"), bottomPanel);
    Button1->setDefault(true);
    // With autoDefault on, a focused button becomes the default one, and Enter would then cancel
    // or clear instead of accepting.
    Button2->setAutoDefault(false);
    btClear->setAutoDefault(false);
    buttons->addWidget(btClear);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto *box = new QVBoxLayout(this);
    box->addWidget(panel1);
    box->addWidget(bottomPanel);

    EditLength->SetValue(FScale->Length());
    chkIsDefault->setChecked(FScale->IsDefault());
    cbForAll->setChecked(AForAll);
    // When the caller asks for all floors, the box is ticked and locked, so accepting gives
    // srAcceptedForAll.
    cbForAll->setEnabled(!AForAll);

    connect(Button1, &QPushButton::clicked, this, &TFSetScale::AcceptClick);
    connect(Button2, &QPushButton::clicked, this, [this] { done(srCancelled); });
    connect(btClear, &QPushButton::clicked, this, &TFSetScale::ClearClick);
    // Esc and the close box give "cancelled", like the cancel button.
    setResult(srCancelled);
}

int TFSetScale::Code() const
{
    // Esc ends a QDialog with 0, which is none of the codes and so is reported as srCancelled.
    const int r = result();
    return r == srAccepted || r == srAcceptedForAll || r == srCleared ? r : srCancelled;
}

void TFSetScale::AcceptClick()
{
    // A length that is no positive number would wipe the whole scale, points included, and an
    // endless one would make every area endless: the dialog names its range and stays open, so
    // the picked points are not lost.
    double length = 0;
    if (!EditLength->Take(length))
        return;
    FScale->SetLength(length);
    FScale->Update();
    const int code = cbForAll->isChecked() ? srAcceptedForAll : srAccepted;
    // The length is already stored when emptiness is tested. Unticking the box does nothing here:
    // a scale that is already the default stays so.
    if (!FScale->IsEmpty() && chkIsDefault->isChecked() && !FScale->IsDefault() && FFloorList)
        FFloorList->SetupScaleByDefault(FScale);
    done(code);
}

void TFSetScale::ClearClick()
{
    FScale->Clear();
    done(srCleared);
}

// On a 1920x1080 screen, a 300x150 dialog for point (1900, 1000) would overrun both edges: left
// becomes 1920 - 300 = 1620, and top flips above the point to 1000 - 150 - 10 = 840.
QPoint TFSetScale::Placement(const QPoint &APoint, const QSize &ADialog, const QRect &AMain,
                             const QSize &AScreen)
{
    int left, top;
    if (APoint.x() < 0)
        left = AMain.left() + (AMain.width() - ADialog.width()) / 2;
    else if (APoint.x() + ADialog.width() > AScreen.width())
        left = AScreen.width() - ADialog.width();
    else
        left = APoint.x();
    if (APoint.y() < 0)
        top = AMain.top() + (AMain.height() - ADialog.height()) / 2;
    else if (APoint.y() + 10 + ADialog.height() > AScreen.height())
        top = APoint.y() - ADialog.height() - 10;
    else
        top = APoint.y() + 10;
    return {left, top};
}

int TFSetScale::OpenModal(TScale *AScale, TFloorList *AFloorList, const QPoint &APoint, bool AForAll)
{
    QWidget *main = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w))
            main = w;
    TFSetScale dlg(AScale, AFloorList, AForAll, main);
    // Placement needs the final size, so the layout is applied before the move.
    dlg.adjustSize();
    const QScreen *screen = main ? main->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1 << 20, 1 << 20);
    const QRect mainRect = main ? main->frameGeometry() : QRect(QPoint(0, 0), screenSize);
    dlg.move(Placement(APoint, dlg.frameGeometry().size(), mainRect, screenSize));
    UserPrompts().RunModal(dlg);
    return dlg.Code();
}
