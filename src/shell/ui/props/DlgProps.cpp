#include "shell/ui/props/DlgProps.h"

#include "base/FloatUtils.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/DlgUtils.h"
#include "base/ui/NumberField.h"
#include "base/ui/u_WindowPrompts.h"
#include "project/u_UnionModel.h"
#include "shell/ui/u_SystemError.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <cmath>
#include <limits>

// ---- Messages ------------------------------------------------------------------------------------------

QPoint PropsDialogPlace(const QRect &AActive, const QSize &AHost)
{
    // Integer division truncating toward zero, as the placement always did.
    int left = AActive.left() + (AActive.width() - AHost.width()) / 2;
    int top = AActive.top() + (AActive.height() - AHost.height()) / 2;
    if (left == AActive.left())
        left = AActive.left() + 20;
    if (top == AActive.top())
        top = AActive.top() + 20;
    return {left, top};
}

// ---- TCalcEdit -----------------------------------------------------------------------------------------

TCalcEdit::TCalcEdit(QWidget *AParent) : TNumberEdit(TNumberRange(0, 10000), AParent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TCalcEdit::SetRange(double AMin, double AMax)
{
    TNumberEdit::SetRange(TNumberRange(AMin, AMax));
}

void TCalcEdit::SetDisplayFormat(const QString &AFormat)
{
    const double v = Value();
    FFormat = AFormat;
    if (!std::isnan(v) && !IsBlank())
        setText(Display(v));
}

void TCalcEdit::SetZeroText(const std::optional<QString> &AText)
{
    const bool showsZero = !IsBlank() && Value() == 0;
    FZeroText = AText;
    if (showsZero)
        setText(Display(0));
}

QString TCalcEdit::Display(double AValue) const
{
    if (AValue == 0 && FZeroText)
        return *FZeroText;
    // Russian format whatever the locale, so that the shown text reads back as the same value.
    return FormatFloat(FFormat, AValue, RussianFormatSettings());
}

std::optional<double> TCalcEdit::Typed() const
{
    // Read the same under every locale: the locale's thousands separator may be "," (C, English),
    // which must never swallow a decimal comma ("3,5" is 3.5, not 35).
    double v = 0;
    if (!ReadNumberField(text(), -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), v))
        return std::nullopt;
    if (FDecimals >= 0 && FDecimals <= 15) {
        // Half away from zero, as the shown text rounds.
        const double scale = std::pow(10.0, FDecimals);
        const double rounded = std::round(v * scale) / scale;
        if (std::isfinite(rounded))
            v = rounded;
    }
    return v;
}

double TCalcEdit::Value() const
{
    QString s = text().trimmed();
    if (s.isEmpty() || (FZeroText && !FZeroText->isEmpty() && s == *FZeroText))
        return 0;
    const std::optional<double> v = Typed();
    return v ? *v : std::numeric_limits<double>::quiet_NaN();
}

void TCalcEdit::SetValue(double AValue)
{
    setText(Display(AValue));
}

bool TCalcEdit::IsBlank() const
{
    return text().trimmed().isEmpty();
}

std::optional<double> TCalcEdit::Number() const
{
    // Blank text is a value only where it reads as the zero text ("Авто").
    const bool zeroText = FZeroText && !FZeroText->isEmpty();
    const TNumberRange range = Range();
    if (IsBlank() && FBlankCheckedByForm)
        return 0.0;
    if (IsBlank() || (zeroText && text().trimmed() == *FZeroText)) {
        if (zeroText && range.Holds(0))
            return 0.0;
        return std::nullopt;
    }
    const std::optional<double> v = Typed();
    if (!v || !range.Holds(*v))
        return std::nullopt;
    return v;
}

bool TCalcEdit::IsValid() const
{
    return Number().has_value();
}

QString TCalcEdit::RangeMessage() const
{
    return NumberRangeMessage(NumberFieldName(this), Range());
}

void TCalcEdit::keyPressEvent(QKeyEvent *AEvent)
{
    // Every key is taken as typed: a minus, a letter or an exponent stays, so that text which is
    // no number in range is refused by name on OK rather than read as another number.
    const QString typed = AEvent->text();
    if (!isReadOnly() && typed.size() == 1 && typed[0].isPrint() && FZeroText && !FZeroText->isEmpty() &&
        text() == *FZeroText)
        clear(); // a zero shown as its text is replaced by what is typed
    TNumberEdit::keyPressEvent(AEvent);
}

void TCalcEdit::focusInEvent(QFocusEvent *AEvent)
{
    TNumberEdit::focusInEvent(AEvent);
    if (FZeroText && !FZeroText->isEmpty() && text() == *FZeroText)
        selectAll();
}

void TCalcEdit::focusOutEvent(QFocusEvent *AEvent)
{
    TNumberEdit::focusOutEvent(AEvent);
    // What was typed reads as the display shows it ("0" as the zero text); bad text stays for
    // the check on OK.
    if (!isReadOnly() && !IsBlank() && IsValid())
        setText(Display(Value()));
}

// ---- TSpinEdit -----------------------------------------------------------------------------------------

TSpinEdit::TSpinEdit(QWidget *AParent) : TWholeSpinBox(AParent)
{
    setRange(0, 10000);
}

int TSpinEdit::Value() const
{
    return IsBlank() ? minimum() : value();
}

bool TSpinEdit::IsBlank() const
{
    return lineEdit()->text().trimmed().isEmpty();
}

void TSpinEdit::SetBlank()
{
    lineEdit()->clear();
}

// ---- Rows ----------------------------------------------------------------------------------------------

namespace {

constexpr int RowBoxLeft = 8;
constexpr int RowBoxTop = 5;
constexpr int CheckRowIndent = 25;

} // namespace

TDlgPropPanel::TDlgPropPanel(QWidget *AOwner, const QString &ACaption) : QFrame(AOwner)
{
    setFrameShape(QFrame::NoFrame);
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(RowBoxLeft, RowBoxTop, RowBoxLeft, RowBoxTop);
    FLayout->setSpacing(RowBoxTop);
    FCheckBox = new QCheckBox(ACaption, this);
    FLayout->addWidget(FCheckBox);
    connect(FCheckBox, &QCheckBox::clicked, this, [this](bool AChecked) { ActiveChanged(AChecked); });
}

void TDlgPropPanel::PlaceControl(QWidget *AControl, int AIndent)
{
    FControlRow = new QHBoxLayout;
    FControlRow->setContentsMargins(AIndent, 0, 0, 0);
    FControlRow->setSpacing(1);
    FControlRow->addWidget(AControl, 1);
    FLayout->addLayout(FControlRow);
}

bool TDlgPropPanel::GetActive() const
{
    return FCheckBox->isChecked();
}

void TDlgPropPanel::ActiveChanged(bool) {}

void TDlgPropPanel::SetActive(bool AValue)
{
    if (!CanEdit())
        return;
    FCheckBox->setChecked(AValue);
    ActiveChanged(AValue);
}

bool TDlgPropPanel::CanEdit() const
{
    return FCheckBox->isEnabled();
}

void TDlgPropPanel::SetCanEdit(bool AValue)
{
    // Clearing first also covers a row that is locked now.
    FCheckBox->setEnabled(true);
    SetActive(false);
    FCheckBox->setEnabled(AValue);
}

QString TDlgPropPanel::Caption() const
{
    return FCheckBox->text();
}

void TDlgPropPanel::SetCaption(const QString &AValue)
{
    FCheckBox->setText(AValue);
}

int TDlgPropPanel::ControlLeft() const
{
    return RowBoxLeft;
}

int TDlgPropPanel::ControlTop() const
{
    return 2 * RowBoxTop + FCheckBox->height();
}

int TDlgPropPanel::ControlWidth() const
{
    return width() - 2 * RowBoxLeft;
}

void SetRowExtButton(TDlgPropPanel *ARow, QHBoxLayout *ARowLayout, QWidget *ACtrl, QToolButton *&AButton,
                     bool AShow)
{
    if (AShow == (AButton != nullptr))
        return;
    if (!AShow) {
        delete AButton;
        AButton = nullptr;
        return;
    }
    AButton = new QToolButton(ARow);
    AButton->setText(QStringLiteral("..."));
    const int side = std::max(ACtrl->sizeHint().height(), 22);
    AButton->setFixedSize(side, side);
    ARowLayout->addWidget(AButton, 0, Qt::AlignTop);
}

void SetEditRowLook(QWidget *ACtrl, bool AActive)
{
    if (auto *edit = qobject_cast<QLineEdit *>(ACtrl))
        edit->setReadOnly(!AActive);
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(ACtrl))
        spin->setReadOnly(!AActive);
    QPalette pal = ACtrl->parentWidget() ? ACtrl->parentWidget()->palette() : QPalette();
    if (!AActive)
        pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    ACtrl->setPalette(pal);
}

void LockPropEdit(QWidget *AEdit, bool ACanEdit)
{
    SetEditRowLook(AEdit, ACanEdit);
}

TCalcDlgProp::TCalcDlgProp(QWidget *AOwner, const QString &ACaption)
    : TEditDlgProp<TCalcEdit>(AOwner, ACaption)
{
    FCtrl->SetRange(0, 10000);
    FCtrl->SetDecimals(3);
    ActiveChanged(false);
}

void TCalcDlgProp::ActiveChanged(bool AActive)
{
    TEditDlgProp<TCalcEdit>::ActiveChanged(AActive);
    // A zero reads as the empty text where one is given, blank otherwise.
    FCtrl->SetZeroText((AActive || IsValue()) && !FEmptyText.isEmpty() ? FEmptyText : QString());
}

TComboDlgProp::TComboDlgProp(QWidget *AOwner, const QString &ACaption)
    : TCtrlDlgProp<QComboBox>(AOwner, ACaption)
{
    FCtrl->setEditable(false);
    FCtrl->setCurrentIndex(-1);
    ActiveChanged(false);
}

bool TComboDlgProp::GetActive() const
{
    return FCheckBox->isChecked() && FCtrl->currentIndex() >= 0;
}

TCheckDlgProp::TCheckDlgProp(QWidget *AOwner, const QString &ACaption)
    : TCtrlDlgProp<QCheckBox>(AOwner, ACaption)
{
    ControlRow()->setContentsMargins(CheckRowIndent, 0, CheckRowIndent, 0);
    FCtrl->setTristate(true);
    FCtrl->setCheckState(Qt::PartiallyChecked);
    // Once the row is active and the box was set, the indeterminate state is no longer offered.
    connect(FCtrl, &QCheckBox::stateChanged, this, [this](int AState) {
        if (FCheckBox->isChecked() && AState != Qt::PartiallyChecked)
            FCtrl->setTristate(false);
    });
    ActiveChanged(false);
}

bool TCheckDlgProp::GetActive() const
{
    return FCheckBox->isChecked() && FCtrl->checkState() != Qt::PartiallyChecked;
}

void TCheckDlgProp::ActiveChanged(bool AActive)
{
    TCtrlDlgProp<QCheckBox>::ActiveChanged(AActive);
    // An indeterminate box stays so until it is clicked (dropping the third state at once would
    // read it as ticked).
    if (AActive && FCtrl->checkState() != Qt::PartiallyChecked)
        FCtrl->setTristate(false);
}

// ---- TPropsFormBase ------------------------------------------------------------------------------------

QWidget *FirstEditableField(QWidget *AForm)
{
    // The focus chain holds the fields in the order the form made them.
    for (QWidget *w = AForm->nextInFocusChain(); w != AForm && w != nullptr; w = w->nextInFocusChain()) {
        if (!AForm->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() ||
            !w->isVisibleTo(AForm) || qobject_cast<QScrollArea *>(w) != nullptr)
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(w); edit && edit->isReadOnly())
            continue;
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(w); spin && spin->isReadOnly())
            continue;
        if (auto *text = qobject_cast<QPlainTextEdit *>(w); text && text->isReadOnly())
            continue;
        if (auto *text = qobject_cast<QTextEdit *>(w); text && text->isReadOnly())
            continue;
        return w;
    }
    return nullptr;
}

TPropsFormBase::TPropsFormBase(QWidget *AOwner, TFireModel *AModel, TSyncableObjectList *AObjectList)
    : QWidget(AOwner), FModel(AModel), FObjectList(AObjectList)
{
    if (IsEditList()) {
        // A blank, sizeable form of rows.
        resize(450, 400);
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        FScrollBox = new QScrollArea(this);
        FScrollBox->setFrameShape(QFrame::NoFrame);
        FScrollBox->setWidgetResizable(true);
        auto *content = new QWidget;
        FRowsLayout = new QVBoxLayout(content);
        FRowsLayout->setContentsMargins(0, 0, 0, 0);
        FRowsLayout->setSpacing(0);
        FRowsLayout->addStretch(1);
        FScrollBox->setWidget(content);
        box->addWidget(FScrollBox);
    }
}

TPropsFormBase::~TPropsFormBase() = default;

bool TPropsFormBase::IsScenario() const
{
    return FModel != nullptr && FModel->IsScenario();
}

bool TPropsFormBase::SameProp(const QString &AName) const
{
    return FObjectList != nullptr && FObjectList->SameProp(AName);
}

bool TPropsFormBase::CanEditProp(const QString &AName) const
{
    return FObjectList != nullptr && FObjectList->CanEditProp(AName, !IsScenario());
}

void TPropsFormBase::AddRow(TDlgPropPanel *ARow)
{
    QV_CHECK(FRowsLayout != nullptr);
    // Rows stack downward in creation order, above the closing stretch.
    FRowsLayout->insertWidget(FRowsLayout->count() - 1, ARow);
    FRows << ARow;
}

TEditDlgProp<TSpinEdit> *TPropsFormBase::AddSpinEditProp(const QString &AName, const QString &ACaption,
                                                         int AValue)
{
    auto *row = new TEditDlgProp<TSpinEdit>(FScrollBox->widget(), ACaption);
    AddRow(row);
    row->SetCanEdit(CanEditProp(AName));
    row->SetIsValue(SameProp(AName));
    if (row->IsValue())
        row->Ctrl()->SetValue(AValue);
    else
        row->Ctrl()->SetBlank();
    return row;
}

TCalcDlgProp *TPropsFormBase::AddCalcEditProp(const QString &AName, const QString &ACaption, double AValue,
                                              const QString &AEmptyText)
{
    auto *row = new TCalcDlgProp(FScrollBox->widget(), ACaption);
    AddRow(row);
    row->SetEmptyText(AEmptyText);
    row->SetIsValue(SameProp(AName));
    // The zero text must be known before the value is shown.
    row->SetCanEdit(CanEditProp(AName));
    if (row->IsValue())
        row->Ctrl()->SetValue(AValue);
    else
        row->Ctrl()->SetBlank();
    return row;
}

TCheckDlgProp *TPropsFormBase::AddCheckBoxProp(const QString &AName, const QString &ACaption,
                                               const QString &AText, bool AValue)
{
    auto *row = new TCheckDlgProp(FScrollBox->widget(), ACaption);
    AddRow(row);
    row->Ctrl()->setText(AText);
    row->SetIsValue(SameProp(AName));
    if (row->IsValue())
        row->Ctrl()->setCheckState(AValue ? Qt::Checked : Qt::Unchecked);
    row->SetCanEdit(CanEditProp(AName));
    return row;
}

TComboDlgProp *TPropsFormBase::AddComboBoxProp(const QString &AName, const QString &ACaption)
{
    (void)AName;
    auto *row = new TComboDlgProp(FScrollBox->widget(), ACaption);
    AddRow(row);
    return row;
}

TCalcEdit *TPropsFormBase::FindBadNumber() const
{
    for (TCalcEdit *edit : findChildren<TCalcEdit *>())
        if (edit->isVisibleTo(const_cast<TPropsFormBase *>(this)) && edit->isEnabled() &&
            !edit->isReadOnly() && !edit->IsValid())
            return edit;
    return nullptr;
}

void TPropsFormBase::LoadHostPart(TSyncableObject *AObject, bool AIsScenario)
{
    if (IsEditList()) {
        if (AIsScenario)
            cbdInCalc = AddCheckBoxProp(QStringLiteral("InCalc"), QStringLiteral("Участие в модели пожара"),
                                        QStringLiteral("Исключить из расчетов"), !AObject->InCalc());
        return;
    }
    if (cbInCalc == nullptr)
        return;
    cbInCalc->setChecked(!AObject->IsInCalc());
    // Excluded only through its parent: it cannot be included here.
    const TClonableObject *parent = AObject->Parent();
    cbInCalc->setEnabled(
        !(cbInCalc->isChecked() && AObject->InCalc() && parent != nullptr && !parent->IsInCalc()));
}

void TPropsFormBase::SaveHostPart(TSyncableObject *AObject, bool &AValid)
{
    if (IsEditList()) {
        if (cbdInCalc != nullptr && cbdInCalc->Active()) {
            AObject->SetInCalc(cbdInCalc->Ctrl()->checkState() != Qt::Checked);
            FObjectList->AssignProp(QStringLiteral("InCalc"), AObject);
            AValid = true;
        }
        return;
    }
    if (cbInCalc != nullptr && cbInCalc->isEnabled())
        AObject->SetInCalc(!cbInCalc->isChecked());
}

void TPropsFormBase::OkClicked()
{
    try {
        if (!CheckNumberSpinBoxes(this))
            return;
        if (TCalcEdit *bad = FindBadNumber()) {
            UserPrompts().Message(FHost, TPromptIcon::Information, QvApplicationTitle(), bad->RangeMessage());
            TrySetFocus(bad);
            return;
        }
        bool valid = true;
        DoSave(valid);
        if (valid && FHost)
            FHost->done(QDialog::Accepted);
    } catch (...) {
        ShowCurrentException(window());
    }
}

bool TPropsFormBase::RunModal(TFireModel *AModel, bool AIsList,
                              const std::function<TPropsFormBase *(QWidget *AHost)> &ACreate)
{
    // Owned by the open modal window when there is one, so that it stays above it.
    QWidget *active = QApplication::activeModalWidget();
    QWidget *owner = active != nullptr ? active : QApplication::activeWindow();
    QDialog host(owner);
    auto *box = new QVBoxLayout(&host);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    TPropsFormBase *form = nullptr;
    QWidget *buttons = AddButtonsPanel(
        &host, QStringLiteral("ОК,Отмена"), 0,
        [&host, &form](QObject *ASender) {
            if (ASender->property("tag").toInt() != 0)
                host.done(QDialog::Rejected);
            else if (form != nullptr)
                form->OkClicked();
        },
        1);
    form = ACreate(&host);
    form->FHost = &host;
    const QList<QPushButton *> pressed = PanelButtons(buttons);
    form->FOkButton = pressed.value(0);
    form->FCancelButton = pressed.value(1);
    int strips = ButtonsPanelHeight;
    if (AModel != nullptr && AModel->IsScenario() && !AIsList) {
        form->cbInCalc = AddCheckBoxPanel(&host, QStringLiteral("Исключить из расчетов"));
        // Above the buttons.
        QWidget *strip = form->cbInCalc->parentWidget();
        box->removeWidget(strip);
        box->insertWidget(box->indexOf(buttons), strip);
        strips += CheckBoxPanelHeight;
    }
    form->DoLoad();

    host.setWindowTitle(form->windowTitle());
    form->setWindowFlags(Qt::Widget);
    box->insertWidget(0, form, 1);
    if (AIsList) {
        host.setSizeGripEnabled(true);
    }
    host.resize(form->width(), form->height() + strips);
    if (!AIsList)
        host.setFixedSize(host.size().expandedTo(host.minimumSizeHint()));
    form->show();
    // The first field the user can change takes the focus, not OK: Space would close the
    // dialog and typed text would go nowhere.
    if (QWidget *first = FirstEditableField(form))
        first->setFocus(Qt::TabFocusReason);

    if (active != nullptr) {
        // The host's frame is not made yet: take it as wide as the active window's.
        const QSize frame = active->frameGeometry().size() - active->size();
        host.move(PropsDialogPlace(active->frameGeometry(), host.size() + frame));
    }

    const int result = UserPrompts().RunModal(host);
    return result == QDialog::Accepted;
}
