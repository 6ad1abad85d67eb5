/*
 * A text edit that keeps protected runs from being changed by the user. Editing keys, pastes and
 * drops of data other than files are tested with ChangesProtected before QTextEdit handles them,
 * and a refused key or paste beeps. Dropped local files are not inserted here: the caret moves to
 * the drop point and filesDropped hands them on. A plain left click on a link emits linkClicked.
 */
#include "report/ui/RtfTextEdit.h"

#include "report/RichTextQt.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

// Accepts http, https and mailto only. The comparison of two booleans demands a host for web links
// and its absence for mailto, so "http:page" is refused.
bool IsSafeLink(const QUrl &Url)
{
    const QString scheme = Url.scheme().toLower();
    return Url.isValid() && !Url.host().isEmpty() == (scheme != QLatin1String("mailto")) &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("mailto"));
}

namespace {

// Whether the character at APos (the one after that position) is protected.
bool RtfEdCharProtected(const QTextDocument *ADoc, int APos)
{
    // Position -1, before the text, and the document's closing paragraph mark count as
    // unprotected, so typing at either end of the document is allowed.
    if (APos < 0 || APos >= ADoc->characterCount() - 1)
        return false;
    QTextCursor c(const_cast<QTextDocument *>(ADoc));
    // A cursor's charFormat describes the character before it, hence the step forward by one.
    c.setPosition(APos + 1);
    return rich::TextFlag(c.charFormat(), rich::TTextFlag::Protected);
}

} // namespace

bool TRtfTextEdit::ChangesProtected(const QTextCursor &Cursor) const
{
    const QTextDocument *doc = document();
    // At position 5 this tests characters 4 and 5; typing right before or right after a protected
    // run is allowed.
    if (!Cursor.hasSelection())
        // An insertion changes a protected run only inside it.
        return RtfEdCharProtected(doc, Cursor.position() - 1) && RtfEdCharProtected(doc, Cursor.position());
    const int from = Cursor.selectionStart();
    const int to = Cursor.selectionEnd();
    // Ranges are half open: a selection from 4 to 8 does not touch a fragment that starts at 8.
    // One overlapping protected fragment is enough to refuse the whole change.
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() < to; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.position() < to && f.position() + f.length() > from &&
                rich::TextFlag(f.charFormat(), rich::TTextFlag::Protected))
                return true;
        }
    return false;
}

// Lets PasteSpecial send data it has assembled through the same check and signal as an ordinary
// paste.
void TRtfTextEdit::PasteData(const QMimeData *Data)
{
    insertFromMimeData(Data);
}

// QTextEdit calls this for dropped data as well as for a paste. A refused insertion emits no
// afterPaste.
void TRtfTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (ChangesProtected(textCursor())) {
        QApplication::beep();
        return;
    }
    QTextEdit::insertFromMimeData(source);
    emit afterPaste();
}

void TRtfTextEdit::keyPressEvent(QKeyEvent *e)
{
    // Nothing can be typed into a read-only text, so keys go straight on without a beep.
    if (isReadOnly()) {
        QTextEdit::keyPressEvent(e);
        return;
    }
    // The range a key would change: the selection, else the character it deletes, else the
    // insertion point.
    QTextCursor c = textCursor();
    bool edits = true;
    // The empty branch is deliberate: cut and paste act on the selection or caret as it stands,
    // and edits stays true.
    if (e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Paste))
        ;
    else if (e->key() == Qt::Key_Backspace || e->matches(QKeySequence::DeleteStartOfWord)) {
        // c is a copy, so stretching it over the text to be deleted leaves the visible caret
        // alone. At the start of the document it cannot move and remains an insertion point.
        if (!c.hasSelection())
            c.movePosition(e->key() == Qt::Key_Backspace ? QTextCursor::PreviousCharacter
                                                         : QTextCursor::StartOfWord,
                           QTextCursor::KeepAnchor);
    } else if (e->key() == Qt::Key_Delete || e->matches(QKeySequence::DeleteEndOfWord) ||
               e->matches(QKeySequence::DeleteEndOfLine)) {
        if (!c.hasSelection())
            c.movePosition(e->key() == Qt::Key_Delete                  ? QTextCursor::NextCharacter
                           : e->matches(QKeySequence::DeleteEndOfWord) ? QTextCursor::EndOfWord
                                                                       : QTextCursor::EndOfBlock,
                           QTextCursor::KeepAnchor);
    } else
        edits = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Tab ||
                (!e->text().isEmpty() && e->text().at(0).isPrint() &&
                 !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
    // Keys that only move the caret or run a shortcut leave edits false and pass even inside
    // protected text. A refused key is accepted so that it does not travel on to the parent
    // widget.
    if (edits && ChangesProtected(c)) {
        QApplication::beep();
        e->accept();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

void TRtfTextEdit::mouseReleaseEvent(QMouseEvent *e)
{
    // QTextEdit goes first so that the selection is settled; a drag that selected text then does
    // not count as a click on a link.
    QTextEdit::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && !textCursor().hasSelection()) {
        const QString anchor = anchorAt(e->position().toPoint());
        if (!anchor.isEmpty())
            emit linkClicked(QUrl(anchor));
    }
}

// URLs that are not local files are left out, so a dropped web link is handled as ordinary data.
// Null data gives an empty list.
QStringList TRtfTextEdit::DroppedFiles(const QMimeData *Data)
{
    QStringList files;
    if (Data == nullptr || !Data->hasUrls())
        return files;
    for (const QUrl &url : Data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

void TRtfTextEdit::dragEnterEvent(QDragEnterEvent *e)
{
    if (!DroppedFiles(e->mimeData()).isEmpty())
        e->acceptProposedAction();
    else
        QTextEdit::dragEnterEvent(e);
}

void TRtfTextEdit::dragMoveEvent(QDragMoveEvent *e)
{
    if (!DroppedFiles(e->mimeData()).isEmpty())
        e->acceptProposedAction();
    else
        QTextEdit::dragMoveEvent(e);
}

void TRtfTextEdit::dropEvent(QDropEvent *e)
{
    const QStringList files = DroppedFiles(e->mimeData());
    if (files.isEmpty()) {
        // The drop point is tested, not the caret, because that is where the data would go.
        if (ChangesProtected(cursorForPosition(e->position().toPoint()))) {
            e->ignore();
            return;
        }
        QTextEdit::dropEvent(e);
        return;
    }
    e->acceptProposedAction();
    // The caret must move before the signal, since DropFiles inserts pictures at the editor's
    // caret.
    setTextCursor(cursorForPosition(e->position().toPoint()));
    emit filesDropped(files);
}
