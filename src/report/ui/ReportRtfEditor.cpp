/*
 * Edits report texts held as RTF bytes, either one text in a dialog or a list of texts with one
 * editor between them. Each dialog's static Edit loads the input, runs the window modally and
 * hands the result back only on acceptance. Before a text is kept it is serialised and measured,
 * both alone and together with the other texts of the file; a refusal leaves the window open.
 * Shared helpers give both editors the report's font and paragraph look, also after a paste.
 */
#include "report/ui/ReportRtfEditor.h"

#include "base/FloatUtils.h"
#include "base/misc.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "report/ui/RtfEditor.h"
#include "report/ui/RtfEditorFiles.h"
#include "risk/uGReportSerializer.h"

#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Button row shared by both dialogs. The object names let the buttons be found from outside, as no
// pointers are returned.
QWidget *ReportEdButtons(QDialog *Owner, const QString &Ok, const QString &Cancel)
{
    auto *panel = new QWidget(Owner);
    panel->setFixedHeight(41);
    auto *row = new QHBoxLayout(panel);
    row->addStretch(1);
    auto *ok = new QPushButton(Ok, panel);
    auto *cancel = new QPushButton(Cancel, panel);
    ok->setObjectName(QStringLiteral("btnOk"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Buttons in a dialog are auto-default, so a plain Enter could press one of them; here Enter
    // must not close the window.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    row->addWidget(ok);
    row->addWidget(cancel);
    // The call is virtual, so OK runs the accept of the derived dialog with its size check.
    QObject::connect(ok, &QPushButton::clicked, Owner, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, Owner, &QDialog::reject);
    return panel;
}

// The report's look: what the editors show for new text, what they save and what a paste gives.
QFont ReportTextFont()
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(12);
    return font;
}

QTextBlockFormat ReportTextBlock()
{
    QTextBlockFormat bf;
    // ProportionalHeight takes 150 as a percentage, that is, one and a half lines.
    bf.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    bf.setAlignment(Qt::AlignJustify);
    return bf;
}

// Why a text cannot be edited: the editor's reason for the text named AWhat.
QString ReportEdRefusal(const QString &AWhat, const EQvError &AError)
{
    return QStringLiteral("Текст «%1» не открыт в редакторе: %2.")
        .arg(AWhat, RtfEditorReason(AError.message()));
}

// The assessment keeps no text longer than a file the editor opens.
static_assert(TGReportSerializer::MaxRichTextBytes <= rich::RtfMaxFileBytes);

// A count of bytes as the messages give it: "67 108 884 байта".
QString ReportEdBytes(qint64 ABytes)
{
    return FormatFloat(QStringLiteral("#,##0"), double(ABytes), RussianFormatSettings()) + QLatin1Char(' ') +
           PluralWord(ABytes, QStringLiteral("байт"), QStringLiteral("байта"), QStringLiteral("байт"));
}

// Why the editor's text cannot be kept: the editor would not open it again, or the assessment
// file would not read it back, alone or with the other texts of the file, which take AOtherBytes
// (a save refuses what the reader would). Empty when it can.
QString ReportEdOverLimits(const TCustomRtfEditor &AEditor, const QString &AWhat, qint64 AOtherBytes)
{
    constexpr qint64 Bound = TGReportSerializer::MaxRichTextBytes;
    constexpr qint64 MiB = 1024 * 1024;
    // The same call produces the bytes that are stored later, so what is measured is what will be
    // kept.
    const QByteArray rtf = AEditor.SaveToString(true);
    QString reason = RtfEditorOverLimits(rtf);
    // As the assessment file holds it: the code page's letters as UTF-8.
    const qint64 bytes = Cp1251Utf8Size(rtf);
    // The first limit that is broken gives the reason; a size exactly at the bound passes.
    // Megabytes are rounded up, so 67 108 884 bytes, which is 64 MiB and 20 bytes, reads as 65 and
    // not as 64. The room left for this text is cut off at 0, since the other texts may exceed the
    // bound by themselves.
    if (reason.isEmpty() && bytes > Bound)
        reason = QStringLiteral("текст размером %1 МБ больше допустимых %2 МБ")
                     .arg((bytes + MiB - 1) / MiB)
                     .arg(Bound / MiB);
    else if (reason.isEmpty() && AOtherBytes + bytes > Bound)
        reason = QStringLiteral("тексты разделов вместе заняли бы %1, больше допустимых %2 (%3 МБ); этому "
                                "тексту остаётся %4")
                     .arg(ReportEdBytes(AOtherBytes + bytes), ReportEdBytes(Bound))
                     .arg(Bound / MiB)
                     .arg(ReportEdBytes(std::max<qint64>(Bound - AOtherBytes, 0)));
    return reason.isEmpty()
               ? QString()
               : QStringLiteral("Текст «%1» не сохранён: %2. Сократите его или уменьшите рисунки.")
                     .arg(AWhat, reason);
}

// Sets the look for new text, applies it at the cursor and repeats it after each paste. The
// handler is stored in the editor it points to.
void InstallPasteDefaults(TCustomRtfEditor *Editor)
{
    Editor->SetTextDefaults(ReportTextFont(), ReportTextBlock());
    ApplyTextDefaults(*Editor);
    Editor->FOnAfterPaste = [Editor] { ApplyTextDefaultsToAll(*Editor); };
}

} // namespace

// Acts on the widget's current selection and the paragraphs it touches. Merging changes only the
// font family, size, line height and alignment; bold or colour stays. The edit block makes it a
// single undo step.
void ApplyTextDefaults(TCustomRtfEditor &Editor)
{
    QTextEdit *e = Editor.Editor();
    QTextCursor c = e->textCursor();
    c.beginEditBlock();
    QTextCharFormat cf;
    cf.setFontFamilies({ReportTextFont().family()});
    cf.setFontPointSize(ReportTextFont().pointSizeF());
    c.mergeCharFormat(cf);
    // textCursor() returns a copy, so the merge into c does not reach the format for text typed
    // next; this call sets it.
    e->mergeCurrentCharFormat(cf);
    c.mergeBlockFormat(ReportTextBlock());
    c.endEditBlock();
}

// Selects the whole document in the widget because ApplyTextDefaults works on the widget's cursor.
// Formatting moves no characters, so the old position is still valid afterwards; a former
// selection is reduced to its caret.
void ApplyTextDefaultsToAll(TCustomRtfEditor &Editor)
{
    QTextEdit *e = Editor.Editor();
    const QTextCursor was = e->textCursor();
    QTextCursor all(e->document());
    all.select(QTextCursor::Document);
    e->setTextCursor(all);
    ApplyTextDefaults(Editor);
    QTextCursor back(e->document());
    back.setPosition(was.position());
    e->setTextCursor(back);
}

// Only the end is trimmed, because a value's index ties it to its label: A, empty, B, blank
// becomes A, empty, B.
void DropTrailingBlank(QList<QByteArray> &Values)
{
    while (!Values.isEmpty() && Values.last().trimmed().isEmpty())
        Values.removeLast();
}

TfrmReportRtfEditor::TfrmReportRtfEditor(QWidget *AParent) : QDialog(AParent)
{
    resize(627, 365);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frEditor = new TCustomRtfEditor(this);
    layout->addWidget(frEditor, 1);
    layout->addWidget(ReportEdButtons(this, QStringLiteral("ОК"), QStringLiteral("Отмена")));
    InstallPasteDefaults(frEditor);
    // The text control takes Enter with any modifier itself; Ctrl+Enter must reach OK.
    frEditor->Editor()->installEventFilter(this);
}

// Sees the text control's keys before the control does; returning true keeps the line break out of
// the text. The modifier is tested as a bit, so Ctrl+Shift+Enter works too.
bool TfrmReportRtfEditor::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (k->modifiers() & Qt::ControlModifier)) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Handles the same shortcut when the focus is elsewhere in the dialog, for instance on a button,
// where the event filter sees nothing.
void TfrmReportRtfEditor::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier)) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// The OK button and Ctrl+Enter both end here. A refused text stays in the editor so that the user
// can shorten it.
void TfrmReportRtfEditor::accept()
{
    if (const QString refused = ReportEdOverLimits(*frEditor, windowTitle(), OtherTextBytes);
        !refused.isEmpty()) {
        UserPrompts().Message(this, TPromptIcon::Warning, windowTitle(), refused);
        return;
    }
    QDialog::accept();
}

// When it returns false OutRtf has been emptied, so the caller must test the result and not pass
// its stored text as the output.
bool TfrmReportRtfEditor::Edit(const QByteArray &InputRtf, QByteArray &OutRtf, const QString &ACaption,
                               qint64 AOtherTextBytes, QWidget *AParent)
{
    TfrmReportRtfEditor w(AParent);
    w.setWindowTitle(ACaption);
    w.OtherTextBytes = AOtherTextBytes;
    try {
        w.frEditor->LoadFromString(InputRtf);
    } catch (const EQvError &e) {
        // The stored text stays as it is: the user is told why it cannot be edited.
        UserPrompts().Message(AParent, TPromptIcon::Warning, ACaption, ReportEdRefusal(ACaption, e));
        OutRtf.clear();
        return false;
    }
    const int r = UserPrompts().RunModal(w);
    if (r != QDialog::Accepted) {
        OutRtf.clear();
        return false;
    }
    OutRtf = w.frEditor->SaveToString(true);
    return true;
}

TReportRtfEditorList::TReportRtfEditorList(QWidget *AOwner, const QString &ACaption,
                                           const QStringList &ALabelArr, const QList<QByteArray> &AValueArr,
                                           const QStringList &ADescrArr)
    : QDialog(AOwner), FLabels(ALabelArr), FDescr(ADescrArr)
{
    setWindowTitle(ACaption);
    resize(1121, 659);
    // Gives every label a value: missing ones become empty and values beyond the last label are
    // not taken.
    for (int i = 0; i < FLabels.size(); ++i)
        FValues.append(i < AValueArr.size() ? AValueArr[i] : QByteArray());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    lbList = new QListWidget(split);
    lbList->setWordWrap(true);
    lbList->addItems(FLabels);
    auto *right = new QSplitter(Qt::Vertical, split);
    frEditor = new TCustomRtfEditor(right);
    meDescr = new QPlainTextEdit(right);
    meDescr->setReadOnly(true);
    right->setSizes({555, 104});
    split->setSizes({328, 788});
    layout->addWidget(split, 1);
    layout->addWidget(ReportEdButtons(this, QStringLiteral("Применить"), QStringLiteral("Отмена")));
    InstallPasteDefaults(frEditor);
    // Connected before the first row is chosen, so that choosing it loads the first text through
    // SelectItem.
    connect(lbList, &QListWidget::currentRowChanged, this, [this](int row) { SelectItem(row); });
    if (!FLabels.isEmpty())
        lbList->setCurrentRow(0);
}

// The open item is left out because its live text is measured separately; one that could not be
// shown counts with its stored bytes. With values of 10, 20 and 30, the second one open and 5
// bytes elsewhere, the sum is 45, or 65 if the second is not shown.
qint64 TReportRtfEditorList::OtherBytes() const
{
    qint64 bytes = OtherTextBytes;
    for (int i = 0; i < FValues.size(); ++i)
        if (i != ItemIndex || !FShown)
            bytes += Cp1251Utf8Size(FValues[i]);
    return bytes;
}

// Only the open text needs checking: the others were checked when the user left them, or were not
// edited.
void TReportRtfEditorList::accept()
{
    if (ItemIndex >= 0 && ItemIndex < FValues.size() && FShown)
        if (const QString refused = ReportEdOverLimits(*frEditor, FLabels[ItemIndex], OtherBytes());
            !refused.isEmpty()) {
            UserPrompts().Message(this, TPromptIcon::Warning, windowTitle(), refused);
            return;
        }
    QDialog::accept();
}

// Leaves the current item and opens another, in a fixed order: check the old text, store it, then
// load the new one. Index -1 only stores, without the check, and leaves no item open.
bool TReportRtfEditorList::SelectItem(int Index)
{
    if (Index == ItemIndex)
        return true;
    if (Index >= 0 && ItemIndex >= 0 && ItemIndex < FValues.size() && FShown)
        if (const QString refused = ReportEdOverLimits(*frEditor, FLabels[ItemIndex], OtherBytes());
            !refused.isEmpty()) {
            UserPrompts().Message(this, TPromptIcon::Warning, windowTitle(), refused);
            // The list has already moved to the new row; it is put back silently so that this does
            // not start another selection.
            const QSignalBlocker quiet(lbList);
            lbList->setCurrentRow(ItemIndex);
            return false;
        }
    if (ItemIndex >= 0 && ItemIndex < FValues.size() && FShown)
        FValues[ItemIndex] = frEditor->SaveToString(true);
    ItemIndex = Index;
    FShown = true;
    // Lifts the read-only state that an item which failed to load may have left behind.
    frEditor->Editor()->setReadOnly(false);
    if (ItemIndex >= 0 && ItemIndex < FValues.size()) {
        try {
            frEditor->LoadFromString(FValues[ItemIndex]);
        } catch (const EQvError &e) {
            // Not shown, so not stored back either: the item keeps its text.
            FShown = false;
            // Emptied so that the previous item's text does not appear under this label.
            frEditor->LoadFromString(QByteArray());
            frEditor->Editor()->setReadOnly(true);
            UserPrompts().Message(this, TPromptIcon::Warning, windowTitle(),
                                  ReportEdRefusal(FLabels[ItemIndex], e));
        }
        // Descriptions may be fewer than the labels; a missing or empty one is replaced by the
        // label.
        const QString d = ItemIndex < FDescr.size() ? FDescr[ItemIndex] : QString();
        meDescr->setPlainText(d.isEmpty() ? FLabels[ItemIndex] : d);
    }
    return true;
}

// The window edits its own copies, so AValueArr changes only on acceptance. It may come back
// shorter than the labels, as blank values at the end are dropped; the constructor fills them in
// again next time.
bool TReportRtfEditorList::Edit(QWidget *AOwner, const QString &ACaption, const QStringList &ALabelArr,
                                QList<QByteArray> &AValueArr, const QStringList &ADescrArr,
                                qint64 AOtherTextBytes)
{
    TReportRtfEditorList w(AOwner, ACaption, ALabelArr, AValueArr, ADescrArr);
    w.OtherTextBytes = AOtherTextBytes;
    const int r = UserPrompts().RunModal(w);
    // Closing stores the text of the item being edited.
    w.SelectItem(-1);
    if (r != QDialog::Accepted)
        return false;
    AValueArr = w.Values();
    DropTrailingBlank(AValueArr);
    return true;
}
