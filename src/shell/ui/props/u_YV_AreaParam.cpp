/*
 * Runs a frameless popup that edits one segment of a pipeline: its length, width, type, arrow
 * direction and calculation point. par fills the fields through Prepare, places the popup near the
 * cursor and runs it modally; btn_ApplyClick closes it as accepted only when Apply succeeds.
 * Prepare stores the pipeline and the segment index that Apply works on, so it must run before
 * Apply. Apply either writes the whole edit or leaves the segment as it was.
 */
#include "shell/ui/props/u_YV_AreaParam.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/NumberField.h"
#include "plan/u_InputRanges.h"
#include "plan/u_YV_PipeLine.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {
constexpr int CursorOffset = 5;
constexpr int EdgeMargin = 50;
} // namespace

// Keeps the popup inside the main window, working in the same coordinates as the cursor. For a
// main window at (0, 0) of 1000 x 800, a popup of 237 x 186 and the cursor at (900, 100), the
// start is (895, 95); 895 + 237 passes 1000, so left becomes 1000 - 237 - 50 = 713 and the result
// is (713, 95).
QPoint AreaParamPlacement(const QPoint &ACursor, const QSize &APopup, const QRect &AMain,
                          bool APositionsHonoured, const QRect &AParent)
{
    // The cursor plays no part here: the popup is centred on the parent, so for a parent 1000 wide
    // and a popup 237 wide the left offset is 381.
    if (!APositionsHonoured)
        return {AParent.x() + (AParent.width() - APopup.width()) / 2,
                AParent.y() + (AParent.height() - APopup.height()) / 2};
    int left = ACursor.x() - CursorOffset;
    int top = ACursor.y() - CursorOffset;
    // Right and bottom are exclusive, as the window's own Left + Width.
    const int mainRight = AMain.x() + AMain.width();
    const int mainBottom = AMain.y() + AMain.height();
    if (left < AMain.x())
        left = AMain.x() + EdgeMargin;
    if (top < AMain.y())
        top = AMain.y() + EdgeMargin;
    if (left + APopup.width() > mainRight)
        left = mainRight - APopup.width() - EdgeMargin;
    if (top + APopup.height() > mainBottom)
        top = mainBottom - APopup.height() - EdgeMargin;
    return {left, top};
}

// Wayland does not let a client choose the position of its top-level windows, and the offscreen
// and minimal platforms have no real desktop. The prefix test also covers names such as
// "wayland-egl".
bool WindowPositionsHonoured()
{
    const QString name = QGuiApplication::platformName();
    return !(name.startsWith(QLatin1String("wayland")) || name == QLatin1String("offscreen") ||
             name == QLatin1String("minimal"));
}

// Being frameless, the popup has no title bar: the group box shows the caption, and the mouse
// handlers below let the user drag it.
TFpar::TFpar(QWidget *AOwner) : QDialog(AOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Fpar"));
    setWindowOpacity(230.0 / 255.0);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    Box = new QGroupBox(this);
    outer->addWidget(Box);
    auto *grid = new QGridLayout(Box);

    auto addEdit = [&](int ARow, const QString &ACaption, const char *AName, const TInputField &AInput) {
        auto *label = new QLabel(ACaption, Box);
        grid->addWidget(label, ARow, 0);
        auto *e = new TNumberEdit(AInput.Range, Box);
        label->setBuddy(e); // names the field in messages
        e->setObjectName(QLatin1String(AName));
        e->installEventFilter(this);
        grid->addWidget(e, ARow, 1);
        return e;
    };
    Ledit = addEdit(0, QStringLiteral("Длина, м:"), "Ledit", TSegmentInputs::Length);
    Dedit = addEdit(1, QStringLiteral("Ширина, м:"), "Dedit", TSegmentInputs::Width);

    grid->addWidget(new QLabel(QStringLiteral("Тип участка:"), Box), 2, 0);
    KeEdit = new QComboBox(Box);
    KeEdit->setObjectName(QStringLiteral("KeEdit"));
    // Types 1 to 6 sit at indexes 0 to 5. Prepare subtracts the one and Apply adds it back, so the
    // three places must change together.
    for (int t = 1; t <= 6; ++t)
        KeEdit->addItem(TArea::AreaTypeName(t));
    KeEdit->installEventFilter(this);
    grid->addWidget(KeEdit, 2, 1);

    grid->addWidget(new QLabel(QStringLiteral("Изменить направление стрелки"), Box), 3, 0);
    CBarrow = new QCheckBox(Box);
    CBarrow->setObjectName(QStringLiteral("CBarrow"));
    grid->addWidget(CBarrow, 3, 1);

    chkCalcPoint = new QCheckBox(QStringLiteral("Расчетная точка"), Box);
    chkCalcPoint->setObjectName(QStringLiteral("chkCalcPoint"));
    chkCalcPoint->setLayoutDirection(Qt::RightToLeft); // the text left of the box
    chkCalcPoint->setToolTip(QStringLiteral("Номер расчетной точки в результирующей таблице в конце отчета"));
    grid->addWidget(chkCalcPoint, 4, 0);
    edtCalcPoint = new QLineEdit(Box);
    edtCalcPoint->setObjectName(QStringLiteral("edtCalcPoint"));
    edtCalcPoint->installEventFilter(this); // Enter accepts here too
    grid->addWidget(edtCalcPoint, 4, 1);
    // clicked, unlike toggled, is not sent by setChecked, so Prepare can tick the box without its
    // loaded name being replaced by a new one.
    connect(chkCalcPoint, &QCheckBox::clicked, this, [this] { chkCalcPointClick(); });

    auto *buttons = new QHBoxLayout;
    btn_Apply = new QPushButton(QStringLiteral("Принять"), Box);
    btn_Cancel = new QPushButton(QStringLiteral("Отменить"), Box);
    for (QPushButton *b : {btn_Apply, btn_Cancel}) {
        b->setFlat(true);
        // Otherwise Enter on a widget without the event filter, such as a check box, could press
        // one of these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 5, 0, 1, 2);
    connect(btn_Apply, &QPushButton::clicked, this, [this] { btn_ApplyClick(); });
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(233 + 4, 182 + 4);
}

void TFpar::Prepare(TPipeLine *APL, int n, TModelType AModelType)
{
    QV_CHECK(APL != nullptr && APL->IsValidArea(n));
    PL = APL;
    nn = n;
    const TArea &area = PL->Area[nn];
    const QString caption = QStringLiteral("Участок №") + PL->GetAreaNumString(nn);
    setWindowTitle(caption);
    Box->setTitle(caption); // the popup has no frame to carry its caption
    Ledit->setText(FormatFloat(QStringLiteral("0.###"), area.l));
    Dedit->setText(FormatFloat(QStringLiteral("0.###"), area.Sh));
    // A type outside 1..6 selects nothing, and Apply then leaves the stored type alone.
    KeEdit->setCurrentIndex(area._type >= 1 && area._type <= 6 ? area._type - 1 : -1);
    // The box asks for one reversal and does not mirror a stored state, so it starts clear for
    // each segment.
    CBarrow->setChecked(false);
    // Only a scenario lets the user tick or untick the calculation point; in other models the box
    // still shows whether there is one.
    chkCalcPoint->setEnabled(AModelType == mtScenario);
    chkCalcPoint->setChecked(area.HasCalcPoint());
    edtCalcPoint->setText(area.HasCalcPoint() ? area.CalcPoint : QString());
    edtCalcPoint->setEnabled(chkCalcPoint->isChecked());
}

bool TFpar::par(TPipeLine *APL, int n, TModelType AModelType)
{
    Prepare(APL, n, AModelType);
    // Must come before the placement, which uses size().
    adjustSize();
    QWidget *main = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    // With no window to refer to, a rectangle of the popup's own size at the origin stands in for
    // it. Otherwise the frame limits the cursor placement, while the inner geometry serves for
    // centring.
    const QRect mainRect = main ? main->frameGeometry() : QRect(QPoint(0, 0), size());
    move(AreaParamPlacement(QCursor::pos(), size(), mainRect, WindowPositionsHonoured(),
                            main ? main->geometry() : mainRect));
    return UserPrompts().RunModal(*this) == QDialog::Accepted;
}

void TFpar::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    CBarrow->setChecked(false);
    if (Ledit->isEnabled())
        Ledit->setFocus();
}

bool TFpar::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        // Returning true consumes the key, so neither the edit nor the dialog handles the same
        // press a second time.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            btn_ApplyClick();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        // The size edits take every key as typed: what is no size is refused by name on Apply.
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TFpar::chkCalcPointClick()
{
    // Ticking the box proposes a name from the pipeline; unticking clears it. Before Prepare has
    // set PL the name stays empty.
    edtCalcPoint->setText(chkCalcPoint->isChecked() && PL ? PL->GetNewCalcPointName() : QString());
    edtCalcPoint->setEnabled(chkCalcPoint->isChecked());
}

void TFpar::ShowMessage(const QString &AText)
{
    // A handler set by the owner of the popup takes the place of the message box.
    if (OnMessage)
        OnMessage(AText);
    else
        UserPrompts().Message(this, TPromptIcon::Information, QvApplicationTitle(), AText);
}

bool TFpar::ReadSize(TNumberEdit *AEdit, double &AValue)
{
    // The flow calculation divides by both sizes: a segment without length or width cannot be
    // computed, so zero is refused with the rest, and so is a size that is 0 at the field's
    // decimals. The size is kept at those decimals, as the popup shows it.
    const std::optional<double> v = AEdit->Number();
    // Covers both text that yields no number and a number that is not positive; v is dereferenced
    // only after the first test.
    if (!v || !TSegmentInputs::Positive(*v)) {
        ShowMessage(NumberAboveMessage(NumberFieldName(AEdit), 0, AEdit->Range().Max));
        // Leaves the refused text selected, so that typing replaces it.
        AEdit->setFocus();
        AEdit->selectAll();
        return false;
    }
    AValue = RoundTo(*v, TSegmentInputs::Decimals);
    return true;
}

bool TFpar::Apply()
{
    QV_CHECK(PL != nullptr && PL->IsValidArea(nn));
    double length = 0;
    double width = 0;
    // Both sizes are read before the segment is touched, so a refusal changes nothing. The second
    // is not read when the first fails, which gives one message at a time.
    if (!ReadSize(Ledit, length) || !ReadSize(Dedit, width))
        return false;
    // A copy, not a reference: it is what the segment is restored from when the calculation point
    // is refused.
    const TArea saved = PL->Area[nn];
    TArea &area = PL->Area[nn];
    area.l = length;
    area.Sh = width;
    // The reference to the segment is used again after this call, so the call must leave the
    // segment in its place.
    if (CBarrow->isChecked())
        PL->ChangeAreaDirection(nn);
    if (KeEdit->currentIndex() >= 0)
        area._type = static_cast<quint8>(KeEdit->currentIndex() + 1);
    // Written before the check, because CheckCalcPoint is given only the index and has to find the
    // name in the segment. An unticked box stores an empty name.
    area.CalcPoint = chkCalcPoint->isChecked() ? edtCalcPoint->text() : QString();
    if (!PL->CheckCalcPoint(nn)) {
        // Leave the segment as it was: a later Cancel must not keep half an edit.
        PL->Area[nn] = saved;
        ShowMessage(QStringLiteral("Расчетная точка \"%1\" уже существует. Задайте другое имя.")
                        .arg(edtCalcPoint->text()));
        return false;
    }
    // Set only after all checks have passed, so a refused edit does not mark the width as checked.
    area.IsWidthChecked = true;
    return true;
}

void TFpar::btn_ApplyClick()
{
    if (Apply())
        accept();
}

void TFpar::mousePressEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton) {
        // The window system moves the popup where it can; elsewhere it follows the mouse here.
        if (windowHandle() && windowHandle()->startSystemMove())
            return;
        FDragging = true;
        // The offset from the popup's corner is kept for the whole drag. A press at (120, 80) on a
        // popup at (100, 50) gives (20, 30); moving to (150, 90) then puts the popup at (130, 60).
        FDragOffset = AEvent->globalPosition().toPoint() - frameGeometry().topLeft();
        return;
    }
    QDialog::mousePressEvent(AEvent);
}

void TFpar::mouseMoveEvent(QMouseEvent *AEvent)
{
    // True only when the window system did not take over the move, so the popup is not moved by
    // both.
    if (FDragging)
        move(AEvent->globalPosition().toPoint() - FDragOffset);
    else
        QDialog::mouseMoveEvent(AEvent);
}

void TFpar::mouseReleaseEvent(QMouseEvent *AEvent)
{
    // Cleared on the release of any button, so a drag cannot outlast it.
    FDragging = false;
    QDialog::mouseReleaseEvent(AEvent);
}
