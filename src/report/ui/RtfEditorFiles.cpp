// The text editor's texts and files: reading a text or a file within what the editor shows, the
// file commands, and the RTF it gives back.
#include "report/ui/RtfEditorFiles.h"

#include "base/AtomicFile.h"
#include "base/FileUtils.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "base/ui/u_FileDialogs.h"
#include "report/RichTextQt.h"
#include "report/RtfReader.h"
#include "report/RtfWriter.h"
#include "report/ui/RtfEditor.h"

#include <QAction>
#include <QFileInfo>
#include <QFontInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolBar>

#include <memory>

namespace {

// Moves the editor's content between RTF or plain text, files, the printer and HTML. Loading has
// two stages: ReadRtfEditorContent parses and measures the bytes without touching the widget, then
// ShowLoaded replaces the text, so a refused text changes nothing. Saving serialises a clone of
// the document, checks that the result could be read again and only then writes it. New and Open
// first pass QuerySave, and a chosen file's name is adopted only after its load or save succeeded.
// FFileName holds either a path or the untitled name, which the commands compare with to learn
// whether there is a file.
const QString RtfEditorFilter = QStringLiteral("Документы RTF (*.rtf *.RTF);;Текстовые файлы (*.txt *.TXT)");

} // namespace

// Besides being shown in the save question, this string marks "no file yet": Save turns into
// SaveAs when FFileName equals it, and the dialogs then get no start folder.
QString RtfEditorUntitled()
{
    return QStringLiteral("Без имени");
}

QString RtfEditorReason(const QString &AMessage)
{
    QString reason = AMessage;
    // Takes away a run of full stops too, so a message ending in "..." also reads on cleanly.
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    // The second letter tells a word from an abbreviation; a one-letter reason has none to look at
    // and is left as it is.
    if (reason.size() > 1 && reason[0].isUpper() && !reason[1].isUpper()) // "RTF" stays as it is
        reason[0] = reason[0].toLower();
    return reason;
}

QString RtfEditorOverLimits(const QByteArray &ARtf)
{
    constexpr qint64 MiB = 1024 * 1024;
    // Checked before parsing, so an oversized text costs no parse. The size is rounded up for the
    // message: with a limit of 10 MiB, one byte more is reported as 11 against 10, not as 10
    // against 10.
    if (ARtf.size() > rich::RtfMaxFileBytes)
        return QStringLiteral("текст размером %1 МБ больше допустимых %2 МБ")
            .arg((ARtf.size() + MiB - 1) / MiB)
            .arg(rich::RtfMaxFileBytes / MiB);
    try {
        // The parsed document is dropped; only whether the reader throws matters. Each check
        // therefore costs a full parse of the text.
        ReadRtfEditorContent(ARtf);
    } catch (const EQvError &e) {
        // The reason without the reader's heading: what the editor wrote is no reading error.
        const QString heading = QStringLiteral("Ошибка чтения RTF: ");
        const QString reason = e.message();
        // The heading is cut first, so that RtfEditorReason lowers the first letter of the actual
        // reason and not that of the heading.
        return RtfEditorReason(reason.startsWith(heading) ? reason.mid(heading.size()) : reason);
    }
    return QString();
}

TRtfEditorContent ReadRtfEditorContent(const QByteArray &AText)
{
    TRtfEditorContent content;
    qsizetype start = 0;
    // The cast keeps bytes above 127 positive; as a signed char they would become wrong code
    // points. A text of blanks alone ends with start at its size, where the slice below is empty
    // and the text counts as plain.
    while (start < AText.size() && QChar::isSpace(uchar(AText[start])))
        ++start;
    if (QByteArrayView(AText).sliced(start).startsWith("{\\rtf")) {
        // The reader gets the whole text, leading blanks included; start serves only to recognise
        // the RTF signature.
        content.Document = rich::ReadRtf(AText, rich::EditorTextLimits);
        return content;
    }
    // One byte a character: the text is measured before it is decoded.
    if (const QString reason = rich::PlainTextOverLimits(AText, rich::EditorTextLimits); !reason.isEmpty())
        throw EQvError(reason.left(1).toUpper() + reason.mid(1));
    // Document stays unset here, which is how ShowLoaded tells plain text from RTF.
    content.Plain = Cp1251ToStr(AText);
    return content;
}

void TCustomRtfEditor::BuildFileActions()
{
    // The actions belong to the editor. The slots below are lambdas that drop the commands' bool
    // results, since an action has no use for them.
    auto add = [this](const QString &text, const QKeySequence &key, auto slot) {
        auto *a = new QAction(text, this);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    actNew = add(QStringLiteral("&Создать"), QKeySequence::New, [this] { NewDocument(); });
    actOpen = add(QStringLiteral("&Открыть..."), QKeySequence::Open, [this] { Open(); });
    actSave = add(QStringLiteral("&Сохранить"), QKeySequence::Save, [this] { Save(); });
    actSaveAs = add(QStringLiteral("Сохранить &как..."), QKeySequence(), [this] { SaveAs(); });
    actSaveSelected =
        add(QStringLiteral("Сохранить &выделенное..."), QKeySequence(), [this] { SaveSelected(); });
    actExportHtml = add(QStringLiteral("Экспорт в HTML..."), QKeySequence(), [this] { ExportHtmlAs(); });
    actPrint = add(QStringLiteral("&Печать"), QKeySequence::Print, [this] { Print(); });
    actInsertPicture = add(QStringLiteral("&Рисунок..."), QKeySequence(), [this] { InsertPicture(); });
    // The file commands go before whatever the edit bar already holds, so the bar must exist by
    // now. Inserting each before the same action keeps their order: new, open, save, print. With
    // an empty bar this is null, and they are appended.
    QAction *first = FEditBar->actions().value(0);
    for (QAction *a : {actNew, actOpen, actSave, actPrint})
        FEditBar->insertAction(first, a);
    FEditBar->insertSeparator(first);
    for (QAction *a : {actSaveAs, actSaveSelected, actExportHtml, actInsertPicture})
        addAction(a); // reached through the frame's keys and its hosts, not the bars
    FEditBar->addAction(actInsertPicture);
}

QString TCustomRtfEditor::AskFileName(const QString &Title, const QString &Filter, bool ASave)
{
    QString name;
    // The document's own folder, else the last folder used, else the documents.
    const QString start = FFileName == RtfEditorUntitled() ? QString() : QFileInfo(FFileName).absolutePath();
    TFileChoice choice;
    choice.Mode = ASave ? TFileChoice::Save : TFileChoice::Open;
    choice.Caption = Title;
    choice.Directory = start;
    choice.Filter = Filter;
    // A cancelled dialog leaves the list empty, and value(0) then gives an empty name, which the
    // callers take as "do nothing".
    name = UserPrompts().ChooseFiles(this, choice).value(0);
    FEditor->setFocus();
    return name;
}

bool TCustomRtfEditor::QuerySave()
{
    if (!FEditor->document()->isModified())
        return true;
    const QString text = QStringLiteral("Сохранить изменения в «%1»?").arg(FFileName);
    const int answer =
        UserPrompts().Question(this, TPromptIcon::Question, QString(), text, pbYes | pbNo | pbCancel, pbNone);
    if (answer == pbCancel)
        return false;
    // "No" lets the caller go on without saving. "Yes" gives Save's own result, so cancelling the
    // file dialog of an untitled document also stops the caller.
    return answer != pbYes || Save();
}

bool TCustomRtfEditor::NewDocument()
{
    if (!QuerySave())
        return false;
    FEditor->clear();
    // clear() leaves the current format alone when the caret already stands at the start, so it is
    // reset here as well.
    FEditor->setCurrentCharFormat(QTextCharFormat());
    // The previous file may have been opened read-only; a new document must accept typing.
    FEditor->setReadOnly(false);
    ApplyDefaultsIfEmpty();
    // After the defaults, since applying them is an edit that would otherwise stay undoable and
    // mark the new document as modified.
    FEditor->document()->clearUndoRedoStacks();
    FEditor->document()->setModified(false);
    FFileName = RtfEditorUntitled();
    RefreshState();
    return true;
}

bool TCustomRtfEditor::Open()
{
    if (!QuerySave())
        return false;
    const QString title = QStringLiteral("Открыть");
    bool readOnly = false;
    TFileChoice choice;
    choice.Caption = title;
    choice.Directory = FFileName == RtfEditorUntitled() ? QString() : QFileInfo(FFileName).absolutePath();
    choice.Filter = RtfEditorFilter;
    // The dialog hands back its read-only choice through this pointer, so the variable has to
    // outlive the call.
    choice.ReadOnly = &readOnly;
    const QString name = UserPrompts().ChooseFiles(this, choice).value(0);
    FEditor->setFocus();
    // LoadFromFile has already told the user why it failed; the old name and the read-only state
    // are kept.
    if (name.isEmpty() || !LoadFromFile(name))
        return false;
    FFileName = name;
    FEditor->setReadOnly(readOnly);
    return true;
}

bool TCustomRtfEditor::Save()
{
    if (FFileName == RtfEditorUntitled())
        return SaveAs();
    return SaveToFile(FFileName);
}

bool TCustomRtfEditor::SaveAs()
{
    const QString name = AskFileName(QStringLiteral("Сохранить как"), RtfEditorFilter, true);
    if (name.isEmpty() || !SaveToFile(name))
        return false;
    // Taken over only after the write, so a failed save leaves the document tied to its former
    // file.
    FFileName = name;
    return true;
}

bool TCustomRtfEditor::SaveSelected()
{
    if (!FEditor->textCursor().hasSelection())
        return false;
    const QString name = AskFileName(QStringLiteral("Сохранить выделенное"), RtfEditorFilter, true);
    // FFileName stays as it was: the file holds a part of the document and does not become its
    // file.
    return !name.isEmpty() && SaveToFile(name, true);
}

bool TCustomRtfEditor::ExportHtmlAs()
{
    QString name = AskFileName(QStringLiteral("Куда сохранить HTML?"),
                               QStringLiteral("Документы HTML (*.HTML *.HTM *.html *.htm)"), true);
    if (name.isEmpty())
        return false;
    // "report" becomes "report.html", while "report.htm" keeps its ending.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".html");
    return ExportHtml(name);
}

bool TCustomRtfEditor::Print()
{
    QPrinter printer;
    // The dialog stores the user's settings in this printer, so the same object has to go on to
    // PrintTo.
    QPrintDialog dialog(&printer, this);
    const bool go = UserPrompts().RunModal(dialog) == QDialog::Accepted;
    FEditor->setFocus();
    if (!go)
        return false;
    PrintTo(printer);
    return true;
}

void TCustomRtfEditor::PrintTo(QPrinter &Printer)
{
    Printer.setDocName(FFileName);
    FEditor->print(&Printer);
}

void TCustomRtfEditor::LoadFromString(const QByteArray &Rtf)
{
    // Reading comes first: when it throws, ShowLoaded is not reached and the current content
    // stands.
    ShowLoaded(ReadRtfEditorContent(Rtf));
}

void TCustomRtfEditor::ShowLoaded(const TRtfEditorContent &AContent)
{
    // Counts the pictures shown as boxes; plain text has none, so it stays 0 on that path.
    int withheld = 0;
    if (AContent.Document)
        withheld = rich::ToTextDocument(*AContent.Document, *FEditor->document());
    else
        FEditor->setPlainText(AContent.Plain);
    // The defaults are edits too, so they come before the undo history and the modified mark are
    // cleared.
    ApplyDefaultsIfEmpty();
    FEditor->document()->clearUndoRedoStacks();
    FEditor->document()->setModified(false);
    FEditor->moveCursor(QTextCursor::Start);
    RefreshState();
    if (withheld > 0)
        Warn(rich::WithheldPicturesText(withheld));
}

void TCustomRtfEditor::SetTextDefaults(const QFont &AFont, const QTextBlockFormat &ABlock)
{
    FHasDefaults = true;
    FDefaultFont = AFont;
    FDefaultBlock = ABlock;
    FEditor->document()->setDefaultFont(AFont);
    ApplyDefaultsIfEmpty();
    // Runs for a document with text as well: the undo history and the modified mark are lost, so a
    // host calls this while setting up, not amid the user's editing.
    FEditor->document()->clearUndoRedoStacks();
    FEditor->document()->setModified(false);
    RefreshState();
}

void TCustomRtfEditor::ApplyDefaultsIfEmpty()
{
    // Blanks carry no look of their own: a section of blanks is as empty as one without text.
    if (!FHasDefaults || !FEditor->document()->toPlainText().trimmed().isEmpty())
        return;
    QTextCharFormat chars;
    chars.setFontFamilies(QStringList{FDefaultFont.family()});
    chars.setFontPointSize(FDefaultFont.pointSizeF());
    QTextCursor all(FEditor->document());
    all.select(QTextCursor::Document);
    // Three merges, because an empty paragraph has no characters to carry a font: the block's
    // character format covers it, and the last merge covers any blanks.
    all.mergeBlockFormat(FDefaultBlock);
    all.mergeBlockCharFormat(chars);
    all.mergeCharFormat(chars);
    // What is typed next takes the caret's format: the first paragraph's.
    QTextCursor caret(FEditor->document());
    FEditor->setTextCursor(caret);
    FEditor->mergeCurrentCharFormat(chars);
}

QByteArray TCustomRtfEditor::SaveToString(bool IsEmptyRtfIfNoText) const
{
    // Object characters (equations, pictures) count as text.
    if (IsEmptyRtfIfNoText && FEditor->document()->characterCount() <= 1)
        return {};
    if (IsEmptyRtfIfNoText) {
        // Several empty paragraphs pass the count above but hold only separators, so they also
        // give "". A single space counts as text here, unlike in ApplyDefaultsIfEmpty.
        const QString all = FEditor->document()->toRawText();
        bool any = false;
        for (QChar ch : all)
            if (ch != QChar::ParagraphSeparator && ch != u'\n') {
                any = true;
                break;
            }
        if (!any)
            return {};
    }
    // Text without a font of its own is shown in the document's default font; it is written with
    // that font and size, so that it reopens as it was shown.
    const std::unique_ptr<QTextDocument> doc(FEditor->document()->clone());
    const QFont base = doc->defaultFont();
    // A host's default is written by its own name, as the host's pasted text is; Qt's own default
    // by the font the system drew it with.
    const QString shownFamily = FHasDefaults ? base.family() : QFontInfo(base).family();
    const double shownPoints = FHasDefaults ? base.pointSizeF() : QFontInfo(base).pointSizeF();
    // Ranges are gathered before any is changed, because merging a format can split or join the
    // fragments being walked. The merges leave the text's length alone, so the positions stay
    // valid.
    QList<std::pair<int, int>> bare;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            if (f.isImageFormat() || f.objectType() != QTextFormat::NoObject)
                continue;
            if (f.fontFamilies().toStringList().isEmpty() || !(f.fontPointSize() > 0))
                bare.append({fragment.position(), fragment.position() + fragment.length()});
        }
    for (const auto &[from, to] : bare) {
        QTextCursor c(doc.get());
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        // A fragment has one format throughout, so the format at the cursor stands for the whole
        // range.
        const QTextCharFormat f = c.charFormat();
        QTextCharFormat add;
        // Only what is missing is added: text with a family but no size keeps its family and gets
        // just the size.
        if (c.charFormat().fontFamilies().toStringList().isEmpty())
            add.setFontFamilies(QStringList{shownFamily});
        // 12 points stand in when the default font has no point size, as with a font set in
        // pixels.
        if (!(f.fontPointSize() > 0))
            add.setFontPointSize(shownPoints > 0 ? shownPoints : 12.0);
        c.mergeCharFormat(add);
    }
    return rich::WriteRtf(rich::FromTextDocument(*doc));
}

bool TCustomRtfEditor::LoadFromFile(const QString &FileName)
{
    const QString failed =
        QStringLiteral("Не удалось открыть файл \"%1\"").arg(QFileInfo(FileName).fileName());
    // Missing, a folder, a pipe or a device: refused with the reason, without waiting on it.
    QByteArray data;
    if (const QString reason = ReadFileWithin(FileName, rich::RtfMaxFileBytes, data); !reason.isEmpty()) {
        Warn(failed + QStringLiteral(": ") + reason);
        return false;
    }
    // Read first, so that a broken file or one beyond what the editor shows leaves the text alone;
    // what was read is then shown, not read again.
    std::optional<TRtfEditorContent> content;
    try {
        content = ReadRtfEditorContent(data);
    } catch (const EQvError &e) {
        Warn(failed + QStringLiteral(": ") + RtfEditorReason(e.message()));
        return false;
    }
    // Frees the raw bytes before the document is built in the editor, so both need not be held at
    // once.
    data = QByteArray();
    ShowLoaded(*content);
    return true;
}

bool TCustomRtfEditor::SaveToFile(const QString &FileName, bool SelectionOnly)
{
    QByteArray data;
    if (SelectionOnly) {
        // The selection goes into a document of its own, so the same conversion to RTF serves both
        // cases.
        QTextDocument part;
        QTextCursor(&part).insertFragment(FEditor->textCursor().selection());
        data = rich::WriteRtf(rich::FromTextDocument(part));
    } else {
        // An empty document is still written as RTF, not as an empty file.
        data = SaveToString(false);
    }
    // What is written here opens here again.
    if (const QString reason = RtfEditorOverLimits(data); !reason.isEmpty()) {
        Warn(QStringLiteral("Файл \"%1\" не сохранён: %2").arg(QFileInfo(FileName).fileName(), reason));
        return false;
    }
    // The call returns the error's text; empty means written.
    if (!TryWriteFileAtomically(FileName, data).isEmpty()) {
        Warn(QStringLiteral("Не удалось сохранить файл \"%1\"").arg(QFileInfo(FileName).fileName()));
        return false;
    }
    // After saving a selection the rest is still unsaved, so the modified mark must stay.
    if (!SelectionOnly)
        FEditor->document()->setModified(false);
    return true;
}

bool TCustomRtfEditor::ExportHtml(const QString &FileName)
{
    // HTML is an export: neither the document's name nor its modified mark changes.
    const QByteArray data = FEditor->document()->toHtml().toUtf8();
    if (!TryWriteFileAtomically(FileName, data).isEmpty()) {
        Warn(QStringLiteral("Не удалось сохранить файл \"%1\"").arg(QFileInfo(FileName).fileName()));
        return false;
    }
    return true;
}
