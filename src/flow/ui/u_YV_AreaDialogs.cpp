/*
 * Two modal dialogs that choose segments of a flow network, one to have their lengths determined
 * and one to have their widths set. Each is created on its first OpenModal, kept in a static
 * pointer and bound again to the caller's model link on every opening, so the user's choices carry
 * over. The length dialog passes its choices to the link's callback while still open. The width
 * dialog previews the matching segments as the fields change, and its widths are written only
 * after it has closed with acceptance. Preview, check and write share one filter and one matching
 * function.
 */
#include "flow/ui/u_YV_AreaDialogs.h"

#include "base/FloatUtils.h"
#include "base/u_ScopeGuards.h"
#include "base/u_UserPrompts.h"
#include "base/ui/NumberField.h"
#include "plan/u_InputRanges.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <limits>

namespace {

// QPointer turns null by itself when the dialog is destroyed, so OpenModal then builds a new one
// and DeleteKeptDialogs never meets a dangling pointer.
QPointer<Tfm_YV_CalcL> &CalcLInstance()
{
    static QPointer<Tfm_YV_CalcL> p;
    return p;
}
QPointer<TfrmSetupAreaWidth> &WidthInstance()
{
    static QPointer<TfrmSetupAreaWidth> p;
    return p;
}
// The kept dialogs go before the application, which they cannot outlive.
void DeleteKeptDialogs()
{
    // Each dialog registers this routine when it is created, so it may run twice. The first run
    // clears both pointers and the second deletes null, which does nothing.
    delete CalcLInstance().data();
    delete WidthInstance().data();
}

// An end is shown by its node number, or by its index when the number is still the default or the
// index is no valid node. Ends 3 and 12, both with default numbers, give "Участок 3 - 12". AArea
// itself is not checked, so it must be a valid segment index.
QString AreaCaption(const TPipeLine &ANet, int AArea)
{
    auto end = [&ANet](int ANode) {
        if (!ANet.IsValidNode(ANode))
            return QString::number(ANode);
        const QString &n = ANet.Node[ANode].number;
        return n == DefaultNodeNumber() ? QString::number(ANode) : n;
    };
    const TArea &a = ANet.Area[AArea];
    return QStringLiteral("Участок ") + end(a.Top1) + QStringLiteral(" - ") + end(a.Top2);
}

} // namespace

// Returns 1-based indexes into APipeLine.Area in ascending order. A segment must pass every
// condition that is switched on, and an empty list means that nothing matched.
TIntList MatchAreasForWidth(const TPipeLine &APipeLine, const TAreaWidthFilter &AFilter)
{
    TIntList result;
    for (int i = 1; i <= APipeLine.GetAreaSize(); ++i) {
        const TArea &a = APipeLine.Area[i];
        // Bit n of KindMask admits kind n: a segment of kind 3 passes when the mask contains 8.
        // Kinds above 4 are dropped before the shift, so no bit of the mask can admit them.
        if (a._type > 4 || !(AFilter.KindMask & (1u << a._type)))
            continue;
        if (AFilter.OnlySelected && !a.select)
            continue;
        if (AFilter.ActiveFloorOnly && a.etag != APipeLine.activ_etag)
            continue;
        if (AFilter.Mode == TAreaWidthFilter::wmZeroWidth && !SameValue(a.Sh, 0))
            continue;
        if (AFilter.Mode == TAreaWidthFilter::wmValue && !SameValue(a.Sh, AFilter.Value))
            continue;
        result << i;
    }
    return result;
}

// ---- Tfm_YV_CalcL ------------------------------------------------------------------------------

Tfm_YV_CalcL::Tfm_YV_CalcL() : QDialog(nullptr)
{
    setWindowTitle(QStringLiteral("Определение длин участков"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral(" Параметры определения "), this);
    auto *g = new QGridLayout(group);
    g->addWidget(new QLabel(QStringLiteral("Участок для масштаба:"), group), 0, 0, 1, 2);
    cbAreaForScale = new QComboBox(group);
    g->addWidget(cbAreaForScale, 1, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Определяемые участки:"), group), 2, 0, 1, 2);
    rbAll = new QRadioButton(QStringLiteral("Все"), group);
    rbAll->setChecked(true);
    rbAllWithZero = new QRadioButton(QStringLiteral("Все с нулевыми значениями"), group);
    rbWithNumber = new QRadioButton(QStringLiteral("№"), group);
    cbWithNumber = new QComboBox(group);
    g->addWidget(rbAll, 3, 0, 1, 2);
    g->addWidget(rbAllWithZero, 4, 0, 1, 2);
    g->addWidget(rbWithNumber, 5, 0);
    g->addWidget(cbWithNumber, 5, 1);
    CBtypes = new QGroupBox(QStringLiteral(" Включая "), group);
    auto *k = new QVBoxLayout(CBtypes);
    CBdver = new QCheckBox(QStringLiteral("Дверные проемы"), CBtypes);
    CBLesB = new QCheckBox(QStringLiteral("Лестницы вниз"), CBtypes);
    CBlesT = new QCheckBox(QStringLiteral("Лестницы вверх"), CBtypes);
    CBgor = new QCheckBox(QStringLiteral("Горизонтальные пути"), CBtypes);
    for (QCheckBox *c : {CBdver, CBLesB, CBlesT, CBgor}) {
        c->setChecked(true);
        k->addWidget(c);
    }
    g->addWidget(CBtypes, 6, 0, 1, 2);
    CBActivEtag = new QCheckBox(QStringLiteral("Только для активного этажа"), group);
    CBActivEtag->setChecked(true);
    g->addWidget(CBActivEtag, 7, 0, 1, 2);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    auto *apply = new QPushButton(QStringLiteral("Применить"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отменить"), this);
    apply->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // activated fires only on a choice by the user, so refilling the list in FillLists does not
    // switch the radio button.
    connect(cbWithNumber, &QComboBox::activated, this, [this] { rbWithNumber->setChecked(true); });
    for (QRadioButton *r : {rbAll, rbAllWithZero, rbWithNumber})
        connect(r, &QRadioButton::toggled, this, &Tfm_YV_CalcL::UpdateKinds);
    connect(apply, &QPushButton::clicked, this, &Tfm_YV_CalcL::Apply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

Tfm_YV_CalcL *Tfm_YV_CalcL::Instance()
{
    return CalcLInstance().data();
}

// Returns true when the dialog was accepted. By then Apply has already called the link's callback,
// so nothing is left to do here.
bool Tfm_YV_CalcL::OpenModal(const TFlowModelLink &ALink)
{
    // The pointer is null on the first call and after the dialog was destroyed. Otherwise the
    // existing dialog is reused with its check boxes and radio buttons as the user left them.
    if (!CalcLInstance()) {
        CalcLInstance() = new Tfm_YV_CalcL();
        qAddPostRoutine(DeleteKeptDialogs);
    }
    Tfm_YV_CalcL *dialog = CalcLInstance().data();
    dialog->Bind(ALink);
    return UserPrompts().RunModal(*dialog) == QDialog::Accepted;
}

void Tfm_YV_CalcL::Bind(const TFlowModelLink &ALink)
{
    FLink = ALink;
    FillLists();
    UpdateKinds();
}

// Rebuilds both lists from the bound network, with row 0 standing for segment 1. The selection is
// kept by row and not by segment, so after a change of network the same row may name another
// segment.
void Tfm_YV_CalcL::FillLists()
{
    for (QComboBox *box : {cbAreaForScale, cbWithNumber}) {
        const int keep = std::max(box->currentIndex(), 0);
        box->clear();
        if (FLink.PipeLine)
            for (int i = 1; i <= FLink.PipeLine->GetAreaSize(); ++i)
                box->addItem(AreaCaption(*FLink.PipeLine, i));
        // A kept row that no longer exists falls back to the first: row 7 in a list of 5 becomes
        // 0. An empty list gets -1, no selection.
        box->setCurrentIndex(keep < box->count() ? keep : (box->count() ? 0 : -1));
    }
}

// The kinds do not apply to a single numbered segment. Disabling the group leaves the ticks as
// they are, and Apply still passes them on.
void Tfm_YV_CalcL::UpdateKinds()
{
    CBtypes->setEnabled(!rbWithNumber->isChecked());
}

// Hands the choices over before closing. The two segments go as list rows, so segment 1 is 0 and
// an empty list gives -1. The kinds are passed as doorways, horizontal, stairs down, stairs up,
// which is not their order on screen; keep this in mind when changing the call, as the flags are
// all bool and a swap would compile.
void Tfm_YV_CalcL::Apply()
{
    if (FLink.SetupAreaLength)
        FLink.SetupAreaLength(cbAreaForScale->currentIndex(), cbWithNumber->currentIndex(),
                              rbAll->isChecked(), rbAllWithZero->isChecked(), rbWithNumber->isChecked(),
                              CBActivEtag->isChecked(), CBdver->isChecked(), CBgor->isChecked(),
                              CBLesB->isChecked(), CBlesT->isChecked());
    accept();
}

// ---- TfrmSetupAreaWidth ------------------------------------------------------------------------

TfrmSetupAreaWidth::TfrmSetupAreaWidth() : QDialog(nullptr)
{
    setWindowTitle(QStringLiteral("Определение ширины участков"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral(" Параметры определения "), this);
    auto *g = new QGridLayout(group);
    auto *widthLabel = new QLabel(QStringLiteral("Установить ширину , м:"), group);
    g->addWidget(widthLabel, 0, 0);
    // The width a segment may have; every key is taken as typed and refused by name when it is no
    // width.
    edtWidth = new TNumberEdit(TSegmentInputs::Width.Range, group);
    edtWidth->setText(QStringLiteral("0"));
    widthLabel->setBuddy(edtWidth);
    g->addWidget(edtWidth, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Определяемые участки:"), group), 1, 0, 1, 2);
    rbAll = new QRadioButton(QStringLiteral("Все"), group);
    rbAll->setChecked(true);
    rbNullValue = new QRadioButton(QStringLiteral("Все с нулевыми значениями"), group);
    rbValue = new QRadioButton(QStringLiteral("Со значением, м"), group);
    cbValue = new QComboBox(group);
    cbValue->setEditable(true);
    cbValue->setEnabled(false);
    // Any width a segment may hold, a file's included.
    SetNumberFieldRange(cbValue, TNumberRange(0, std::numeric_limits<double>::max()));
    g->addWidget(rbAll, 2, 0, 1, 2);
    g->addWidget(rbNullValue, 3, 0, 1, 2);
    g->addWidget(rbValue, 4, 0);
    g->addWidget(cbValue, 4, 1);
    auto *types = new QGroupBox(QStringLiteral("Тип участка"), group);
    auto *k = new QVBoxLayout(types);
    chkDoor = new QCheckBox(QStringLiteral("Дверные проемы"), types);
    chkStairDown = new QCheckBox(QStringLiteral("Лестницы вниз"), types);
    chkStairUp = new QCheckBox(QStringLiteral("Лестницы вверх"), types);
    chkHorizontal = new QCheckBox(QStringLiteral("Горизонтальные пути"), types);
    const std::pair<QCheckBox *, int> kinds[] = {{chkDoor, atDoorway},
                                                 {chkStairDown, atStairDown},
                                                 {chkStairUp, atStairUp},
                                                 {chkHorizontal, atHorizontal}};
    for (const auto &[box, kind] : kinds) {
        // Filter reads this property back as the bit number of the kind, so a new kind box needs
        // it as well as a place in Filter's loop.
        box->setProperty("tag", kind);
        k->addWidget(box);
    }
    g->addWidget(types, 5, 0, 1, 2);
    chkActivEtag = new QCheckBox(QStringLiteral("Только для активного этажа"), group);
    chkActivEtag->setChecked(true);
    chkOnlySelected = new QCheckBox(QStringLiteral("Только выделенные"), group);
    g->addWidget(chkActivEtag, 6, 0, 1, 2);
    g->addWidget(chkOnlySelected, 7, 0, 1, 2);
    layout->addWidget(group);
    mmoInfo = new QPlainTextEdit(this);
    mmoInfo->setReadOnly(true);
    mmoInfo->setMaximumHeight(80);
    layout->addWidget(mmoInfo);
    auto *buttons = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("Применить"), this);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(rbValue, &QRadioButton::toggled, cbValue, &QWidget::setEnabled);
    // Switching from one button to another toggles both, so UpdateInfo runs twice; it only
    // recomputes the text, so the repeat is harmless.
    for (QRadioButton *r : {rbAll, rbNullValue, rbValue})
        connect(r, &QRadioButton::toggled, this, &TfrmSetupAreaWidth::UpdateInfo);
    for (QCheckBox *c : {chkDoor, chkStairDown, chkStairUp, chkHorizontal, chkActivEtag, chkOnlySelected})
        connect(c, &QCheckBox::toggled, this, &TfrmSetupAreaWidth::UpdateInfo);
    connect(edtWidth, &QLineEdit::textChanged, this, &TfrmSetupAreaWidth::UpdateInfo);
    connect(cbValue, &QComboBox::currentTextChanged, this, &TfrmSetupAreaWidth::UpdateInfo);
    connect(btnSave, &QPushButton::clicked, this, &TfrmSetupAreaWidth::Apply);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSetupAreaWidth *TfrmSetupAreaWidth::Instance()
{
    return WidthInstance().data();
}

// True means that the user accepted, not that widths were changed: AllowChange may still refuse
// the write.
bool TfrmSetupAreaWidth::OpenModal(const TFlowModelLink &ALink)
{
    if (!WidthInstance()) {
        WidthInstance() = new TfrmSetupAreaWidth();
        qAddPostRoutine(DeleteKeptDialogs);
    }
    TfrmSetupAreaWidth *dialog = WidthInstance().data();
    dialog->Bind(ALink);
    if (UserPrompts().RunModal(*dialog) != QDialog::Accepted)
        return false;
    // Permission is asked only after acceptance, so the dialog can be opened and its preview read
    // without it.
    if (ALink.AllowChange(it_YVArea))
        dialog->WriteWidth();
    return true;
}

// FLink is set first because refilling cbValue can emit currentTextChanged, which runs UpdateInfo
// on the bound network.
void TfrmSetupAreaWidth::Bind(const TFlowModelLink &ALink)
{
    FLink = ALink;
    // clear() would lose the typed value, so it is saved here and put back after the refill, even
    // when the new network has no such width.
    const QString keep = cbValue->currentText();
    QStringList widths;
    if (FLink.PipeLine)
        FLink.PipeLine->GetAreaWidthNoRepeating(widths);
    cbValue->clear();
    cbValue->addItems(widths);
    cbValue->setCurrentText(keep);
    // Called explicitly because the network may have changed while the text of cbValue stayed the
    // same, and then no signal refreshes the preview.
    UpdateInfo();
}

namespace {
// The widths the dialog may set are a segment's; any number is read first, so that the message
// tells text that is no number from a number out of range.
constexpr double MaxWidth = TSegmentInputs::Width.Range.Max;
constexpr double AnyWidth = std::numeric_limits<double>::max();
} // namespace

// Turns the current state of the controls into the filter that the preview, the check and the
// write all use, so the segments listed are chosen by the same rules as those changed.
TAreaWidthFilter TfrmSetupAreaWidth::Filter() const
{
    TAreaWidthFilter f;
    for (QCheckBox *c : {chkDoor, chkStairDown, chkStairUp, chkHorizontal})
        if (c->isChecked())
            f.KindMask |= 1u << c->property("tag").toInt();
    f.OnlySelected = chkOnlySelected->isChecked();
    f.ActiveFloorOnly = chkActivEtag->isChecked();
    f.Mode = rbNullValue->isChecked() ? TAreaWidthFilter::wmZeroWidth
             : rbValue->isChecked()   ? TAreaWidthFilter::wmValue
                                      : TAreaWidthFilter::wmAll;
    double value = 0;
    // Text that is no number gives 0. This matters only in wmValue mode, where Validate refuses
    // such text before the filter is used for matching.
    f.Value = ReadNumberField(cbValue->currentText(), -AnyWidth, AnyWidth, value) ? value : 0;
    return f;
}

// Returns the message for the first failed check, or an empty string when all is in order. AFocus
// may be null; otherwise it receives the field to correct, or null when the fault is no single
// field, as with no kind ticked.
QString TfrmSetupAreaWidth::Validate(QWidget **AFocus) const
{
    QWidget *focus = nullptr;
    QString text;
    double v = 0;
    // The width is read twice to choose the message: "abc" fails this wide range and is reported
    // as wrong input, while "-1" passes it and fails the next check, which names the allowed
    // range.
    if (!ReadNumberField(edtWidth->text(), -AnyWidth, AnyWidth, v)) {
        text = QStringLiteral("Неправильно указана ширина участка");
        focus = edtWidth;
    } else if (!ReadNumberField(edtWidth->text(), 0, MaxWidth, v)) {
        // The field's range: a width outside it would be stored as typed.
        text = NumberRangeMessage(NumberFieldName(edtWidth), 0, MaxWidth);
        focus = edtWidth;
    } else if (rbValue->isChecked() && !ReadNumberField(cbValue->currentText(), -AnyWidth, AnyWidth, v)) {
        text = QStringLiteral(
            "Неправильно указана ширина участков, у которых будет производиться установка ширины");
        focus = cbValue;
    } else if (Filter().KindMask == 0) {
        text = QStringLiteral("Не выбран тип участка");
    }
    if (AFocus)
        *AFocus = focus;
    return text;
}

// Shows either the first error or the segments that would change. Matching is skipped while there
// is an error, and without a network a valid input leaves the box empty.
void TfrmSetupAreaWidth::UpdateInfo()
{
    QString text = Validate();
    if (text.isEmpty() && FLink.PipeLine) {
        QStringList labels;
        for (int i : MatchAreasForWidth(*FLink.PipeLine, Filter()))
            labels << FLink.PipeLine->GetAreaNumString(i);
        text = QStringLiteral("Изменяемые участки: ") + labels.join(QStringLiteral(", "));
    }
    mmoInfo->setPlainText(text);
}

// Only checks and closes; the widths are written by OpenModal through WriteWidth. On an error the
// dialog stays open with the input untouched.
void TfrmSetupAreaWidth::Apply()
{
    QWidget *focus = nullptr;
    const QString error = Validate(&focus);
    if (!error.isEmpty()) {
        UserPrompts().Message(this, TPromptIcon::Warning, QString(), error);
        if (focus)
            focus->setFocus();
        return;
    }
    // Valid input that matches no segment is refused as well, so the user can loosen the
    // conditions instead of closing without effect.
    if (!FLink.PipeLine || MatchAreasForWidth(*FLink.PipeLine, Filter()).isEmpty()) {
        UserPrompts().Message(this, TPromptIcon::Warning, QString(),
                              QStringLiteral("Не один из участов не подходит под указанные критерии"));
        return;
    }
    accept();
}

// Checks the input and matches the segments again from the controls, which keep their state after
// the dialog closes, and does nothing if either gives no result.
void TfrmSetupAreaWidth::WriteWidth()
{
    if (!FLink.PipeLine || !Validate().isEmpty())
        return;
    TPipeLine &net = *FLink.PipeLine;
    // The list is complete before the first write. The filter may test Sh, the very field being
    // changed, so matching and writing must stay separate.
    const TIntList areas = MatchAreasForWidth(net, Filter());
    if (areas.isEmpty())
        return;
    double width = 0;
    // The result needs no test, because Validate has just read the same text with the same range.
    ReadNumberField(edtWidth->text(), 0, MaxWidth, width);
    // Opened only once there is something to change, and ended after the last write, so one scope
    // covers all the segments.
    TUndoChangeScope undo(net, &net);
    for (int i : areas)
        net.Area[i].Sh = width;
    undo.End();
}

// Ctrl with either Enter key applies from any field that lets the key through. Plain Enter goes on
// to QDialog, which presses the default button.
void TfrmSetupAreaWidth::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Escape)
        return reject();
    if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) &&
        (AEvent->modifiers() & Qt::ControlModifier))
        return Apply();
    QDialog::keyPressEvent(AEvent);
}
