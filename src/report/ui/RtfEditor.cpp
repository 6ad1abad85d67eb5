/*
 * Builds a rich-text editing widget around a QTextEdit: bars, ruler and status line, plus file,
 * search, paste, picture and formatting commands. Loaded bytes are either parsed into the
 * rich-text model and converted into the editor's document, or decoded as Cp1251 plain text;
 * saving goes back through the same model to RTF. Commands write to the document through text
 * cursors, and RefreshState then copies the format at the caret back into the buttons, font fields
 * and ruler, with FUpdating stopping those fields from writing to the text again. The current file
 * name, where the untitled name means there is no file yet, and the document's modified mark
 * decide when the user is asked to save. The text edit itself refuses keys, pastes and text drops
 * that would change protected text.
 */
#include "report/ui/RtfEditor.h"

#include "base/AtomicFile.h"
#include "base/FileUtils.h"
#include "base/FloatUtils.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_HostServices.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/NumberField.h"
#include "base/ui/NumberSpinBox.h"
#include "base/ui/u_FileDialogs.h"
#include "plan/u_BackImageList.h"
#include "report/RichTextQt.h"
#include "report/RtfReader.h"
#include "report/RtfWriter.h"
#include "report/ui/FindReplaceForm.h"
#include "report/ui/RtfRuler.h"
#include "report/ui/TabsForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QSysInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QToolButton>
#include <QTransform>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace {

// Points to the document's pixels at 96 pixels per inch, and back.
double RtfEdPx(double Points)
{
    // An inch is 72 points or 96 pixels, hence 4/3: an indent of 36 points is stored in the
    // document as 48 pixels.
    return Points * 4.0 / 3.0;
}

int RtfEdPt(double Pixels)
{
    // The editor's dialogs and ruler work in whole points, so a fraction is lost here: 25 pixels
    // are 18.75 points and come back as 19. Halves round away from zero, so a hanging indent of
    // -48 pixels gives -36 just as 48 gives 36.
    return int(std::lround(Pixels * 3.0 / 4.0));
}

bool RtfEdLooksLikeRtf(const QByteArray &Text)
{
    // Whitespace before the signature is tolerated. Whatever fails this test, empty data included,
    // is taken by the loaders as plain Cp1251 text and never reaches the RTF reader.
    return Text.trimmed().startsWith("{\\rtf");
}

// Also serves as the mark for "no file yet": Save, Open and AskFileName compare FFileName with it,
// so a document under this name is sent to SaveAs and offers no folder of its own.
const QString RtfEdUntitled = QStringLiteral("Без имени");
const QString RtfEdFilter = QStringLiteral("Документы RTF (*.rtf *.RTF);;Текстовые файлы (*.txt *.TXT)");
// A bullet is ordinary text at the start of the paragraph, a sign and a tab, not a Qt list.
// HasBullet recognises it and SetBullets removes it by exactly these two characters, so both
// depend on this constant.
const QString RtfEdBullet = QStringLiteral("\u2022\t");

// Pictures wider than the text of a portrait A4 page are scaled down to it (twips).
constexpr int RtfEdMaxPictureWidth = 9638;

// A menu item's swatch: the colour framed in the menu's text colour.
QIcon RtfEdSwatch(const QColor &Color)
{
    QPixmap pix(14, 14);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setPen(QApplication::palette().color(QPalette::Text));
    // An invalid colour stands for "automatic" and gets only the frame, which sets it apart from
    // the white item.
    p.setBrush(Color.isValid() ? QBrush(Color) : QBrush(Qt::NoBrush));
    // The one-pixel outline of a 12 by 12 rectangle at (1, 1) covers pixels 1 to 13, the last that
    // fit in the 14-pixel square.
    p.drawRect(1, 1, 12, 12);
    return QIcon(pix);
}

// The selected blocks, first to last.
template <typename F> void RtfEdForEachBlock(QTextEdit *E, F &&Apply)
{
    // Without a selection both ends are the caret, so just its paragraph is visited. A selection
    // that ends at the very start of a paragraph includes that paragraph too. Apply may change the
    // text and format of the block it gets, but must not remove or join blocks, because the walk
    // goes on from that block and stops by comparing with the last one.
    const QTextCursor c = E->textCursor();
    QTextBlock b = E->document()->findBlock(c.selectionStart());
    const QTextBlock last = E->document()->findBlock(c.selectionEnd());
    for (; b.isValid(); b = b.next()) {
        Apply(b);
        if (b == last)
            break;
    }
}

} // namespace

// Gives the number of points in one unit, the common measure between ParseTabPosition and
// FormatTabPosition: a centimetre is 72 / 2.54 = 28.3464567 points. The switch has no default, so
// the throw is reached just for a value that matches no case.
double TabUnitPoints(TTabUnit Unit)
{
    switch (Unit) {
    case TTabUnit::Inches:
        return 72.0;
    case TTabUnit::Centimeters:
        return 28.3464567;
    case TTabUnit::Millimeters:
        return 2.83464567;
    case TTabUnit::Points:
        return 1.0;
    case TTabUnit::Picas:
        return 12.0;
    }
    throw EQvError(QStringLiteral("Invalid measurement unit"));
}

// ParseTabPosition compares these strings with the last two characters of the typed text in lower
// case, so an abbreviation has to stay two lower-case letters to be recognised on input.
QString TabUnitAbbrev(TTabUnit Unit)
{
    switch (Unit) {
    case TTabUnit::Inches:
        return QStringLiteral("in");
    case TTabUnit::Centimeters:
        return QStringLiteral("cm");
    case TTabUnit::Millimeters:
        return QStringLiteral("mm");
    case TTabUnit::Points:
        return QStringLiteral("pt");
    case TTabUnit::Picas:
        return QStringLiteral("pi");
    }
    throw EQvError(QStringLiteral("Invalid measurement unit"));
}

// Turns typed text into whole points. A unit at the end of the text wins over Current: "2.5 cm"
// splits into "2.5" and centimetres, and 2.5 * 28.3464567 = 70.87 becomes 71. Text without a unit,
// such as "36", is measured in Current. Text that is no number throws EQvError, which the caller
// has to handle.
int ParseTabPosition(const QString &Text, TTabUnit Current)
{
    QString s = Text.trimmed();
    TTabUnit unit = Current;
    if (s.size() >= 2) {
        const QString tail = s.right(2).toLower();
        for (TTabUnit u : {TTabUnit::Inches, TTabUnit::Centimeters, TTabUnit::Millimeters, TTabUnit::Points,
                           TTabUnit::Picas})
            if (tail == TabUnitAbbrev(u)) {
                unit = u;
                s = s.left(s.size() - 2).trimmed();
                break;
            }
    }
    // Read like every typed number: "." or "," whatever the locale.
    double value = 0;
    if (!ReadNumberField(s, -1e6, 1e6, value))
        throw EQvError(QStringLiteral("Неверная позиция табуляции."));
    return int(std::lround(value * TabUnitPoints(unit)));
}

// Shows as few decimals as the value needs. 72 points in inches give "1 in" and 36 give "0.5 in".
// 71 points are 2.5047 cm, which lies within 0.05 of a whole number of tenths, so "2.5 cm" is
// shown; the same 71 points are 25.047 mm and need two decimals, "25.05 mm".
QString FormatTabPosition(int Points, TTabUnit Unit)
{
    const double v = Points / TabUnitPoints(Unit);
    int decimals = 2;
    if (std::fabs(v - std::round(v)) < 0.005)
        decimals = 0;
    else if (std::fabs(v * 10 - std::round(v * 10)) < 0.05)
        decimals = 1;
    return QStringLiteral("%1 %2").arg(QString::number(v, 'f', decimals), TabUnitAbbrev(Unit));
}

// The last item has an invalid QColor, meaning "no colour set". The swatch, the colour setters and
// CheckCurrentColor each test isValid() for it, so an added item needs a valid colour unless it
// means the same. The list is built on first use and lives until the program ends, so the
// reference stays valid.
const QList<TRtfColorItem> &RtfColorItems()
{
    static const QList<TRtfColorItem> items = {
        {QStringLiteral("Черный"), QColor(0, 0, 0)},
        {QStringLiteral("Бордовый"), QColor(128, 0, 0)},
        {QStringLiteral("Зеленый"), QColor(0, 128, 0)},
        {QStringLiteral("Оливковый"), QColor(128, 128, 0)},
        {QStringLiteral("Темно-синий"), QColor(0, 0, 128)},
        {QStringLiteral("Фиолетовый"), QColor(128, 0, 128)},
        {QStringLiteral("Сине-зеленый"), QColor(0, 128, 128)},
        {QStringLiteral("Серый"), QColor(128, 128, 128)},
        {QStringLiteral("Серебристый"), QColor(192, 192, 192)},
        {QStringLiteral("Красный"), QColor(255, 0, 0)},
        {QStringLiteral("Салатовый"), QColor(0, 255, 0)},
        {QStringLiteral("Желтый"), QColor(255, 255, 0)},
        {QStringLiteral("Синий"), QColor(0, 0, 255)},
        {QStringLiteral("Розовый"), QColor(255, 0, 255)},
        {QStringLiteral("Бирюзовый"), QColor(0, 255, 255)},
        {QStringLiteral("Белый"), QColor(255, 255, 255)},
        {QStringLiteral("Авто"), QColor()},
    };
    return items;
}

// BuildFontControls makes one menu item of each entry and keeps Kind as an integer in the action's
// data, by which the item for the caret's underline is found when the menu opens.
const QList<TRtfUnderlineItem> &RtfUnderlineItems()
{
    static const QList<TRtfUnderlineItem> items = {
        {QStringLiteral("Нет"), rich::TUnderline::None},
        {QStringLiteral("Сплошное"), rich::TUnderline::Single},
        {QStringLiteral("По словам"), rich::TUnderline::Words},
        {QStringLiteral("Двойное"), rich::TUnderline::Double},
        {QStringLiteral("Точками"), rich::TUnderline::Dotted},
        {QStringLiteral("Штрихами"), rich::TUnderline::Dash},
        {QStringLiteral("Штрих-точка"), rich::TUnderline::DashDot},
        {QStringLiteral("Штрих-точка-точка"), rich::TUnderline::DashDotDot},
        {QStringLiteral("Волной"), rich::TUnderline::Wave},
        {QStringLiteral("Толстое"), rich::TUnderline::Thick},
    };
    return items;
}

bool IsSafeLink(const QUrl &Url)
{
    // The comparison in the middle ties the host to the scheme: http and https need a host, while
    // mailto must have none, since its address is part of the path. Any other scheme, file among
    // them, is turned down by the last condition even when the URL is well formed.
    const QString scheme = Url.scheme().toLower();
    return Url.isValid() && !Url.host().isEmpty() == (scheme != QLatin1String("mailto")) &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("mailto"));
}

namespace {

// Whether the character at APos (the one after that position) is protected.
bool RtfEdCharProtected(const QTextDocument *ADoc, int APos)
{
    // characterCount() includes the closing paragraph separator, which is no text. For the text
    // "ab" it is 3, so positions 0 and 1 can be asked about; -1 and 2 count as not protected,
    // which lets callers ask beyond either end.
    if (APos < 0 || APos >= ADoc->characterCount() - 1)
        return false;
    QTextCursor c(const_cast<QTextDocument *>(ADoc));
    // A cursor reports the format of the character before it, so it is placed one position further
    // to read the one at APos. The cursor only reads, which is why casting away const changes
    // nothing in the document.
    c.setPosition(APos + 1);
    return rich::TextFlag(c.charFormat(), rich::TTextFlag::Protected);
}

} // namespace

// Answers whether an edit through this cursor would touch protected text. With protected
// characters at positions 2 to 4, a caret at 3 has protected neighbours on both sides and is
// refused, while a caret at 2 or 5 stands at the edge of the run and may insert. With a selection,
// one protected character inside it is enough.
bool TRtfTextEdit::ChangesProtected(const QTextCursor &Cursor) const
{
    const QTextDocument *doc = document();
    if (!Cursor.hasSelection())
        // An insertion changes a protected run only inside it.
        return RtfEdCharProtected(doc, Cursor.position() - 1) && RtfEdCharProtected(doc, Cursor.position());
    const int from = Cursor.selectionStart();
    const int to = Cursor.selectionEnd();
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() < to; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            // A fragment is a run of one format, so its flag holds for its whole length. The two
            // strict comparisons test for overlap with the selection: a protected run that ends
            // exactly where the selection starts, or starts where it ends, does not count.
            const QTextFragment f = it.fragment();
            if (f.position() < to && f.position() + f.length() > from &&
                rich::TextFlag(f.charFormat(), rich::TTextFlag::Protected))
                return true;
        }
    return false;
}

// Gives PasteSpecial the same path as an ordinary paste, with the protected check before the
// insertion and the afterPaste signal after it.
void TRtfTextEdit::PasteData(const QMimeData *Data)
{
    insertFromMimeData(Data);
}

// Qt calls this both for a paste and for text dropped into the editor, so either one meets the
// protected check. The signal comes after the insertion, when the listener can already format the
// new text, and is not sent for a refused paste.
void TRtfTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (ChangesProtected(textCursor())) {
        QApplication::beep();
        return;
    }
    QTextEdit::insertFromMimeData(source);
    emit afterPaste();
}

// Works out which text the key is about to change and hands the key to QTextEdit only if none of
// it is protected. A read-only editor changes nothing, so its keys pass straight through and still
// scroll and copy.
void TRtfTextEdit::keyPressEvent(QKeyEvent *e)
{
    if (isReadOnly()) {
        QTextEdit::keyPressEvent(e);
        return;
    }
    // The range a key would change: the selection, else the character it deletes, else the
    // insertion point.
    QTextCursor c = textCursor();
    // Stays true for cutting, pasting and deleting. The last branch sets it for the keys that type
    // something; an arrow key or Ctrl+C makes it false, so moving and copying work inside
    // protected text.
    bool edits = true;
    if (e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Paste))
        ;
    else if (e->key() == Qt::Key_Backspace || e->matches(QKeySequence::DeleteStartOfWord)) {
        // At the very start of the document the move fails and nothing is selected.
        // ChangesProtected then applies its rule for an insertion point, which finds no character
        // on the left and lets the key through.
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
    if (edits && ChangesProtected(c)) {
        QApplication::beep();
        e->accept();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

// The base class goes first so that the selection is final when it is tested: releasing the button
// after dragging across a link selects text and opens nothing. The signal carries the address as
// it stands in the text; the constructor's handler decides whether to open it.
void TRtfTextEdit::mouseReleaseEvent(QMouseEvent *e)
{
    QTextEdit::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && !textCursor().hasSelection()) {
        const QString anchor = anchorAt(e->position().toPoint());
        if (!anchor.isEmpty())
            emit linkClicked(QUrl(anchor));
    }
}

// An empty answer tells the drag and drop handlers to leave the data to QTextEdit. Links that are
// not local files are skipped, so a web address dragged from a browser is still treated as text.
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

// Repeats the test of dragEnterEvent because Qt asks again while the pointer moves and delivers
// the drop according to the latest answer. Both handlers and dropEvent have to judge by the same
// DroppedFiles.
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
        // The place under the pointer counts here, not the caret: the cursor made from it has no
        // selection, so the drop is refused only inside a protected run, not at its edge.
        if (ChangesProtected(cursorForPosition(e->position().toPoint()))) {
            e->ignore();
            return;
        }
        QTextEdit::dropEvent(e);
        return;
    }
    e->acceptProposedAction();
    // The caret has to be at the drop point before the signal goes out, because DropFiles inserts
    // several pictures at the caret.
    setTextCursor(cursorForPosition(e->position().toPoint()));
    emit filesDropped(files);
}

// The order matters: the ruler is given the text edit, so FEditor is created first, and
// BuildActions runs before the caret and format signals are connected, since RefreshState touches
// the actions, the font fields, the ruler and the status labels without checking them for null.
// The closing RefreshState shows the state of the empty document.
TCustomRtfEditor::TCustomRtfEditor(QWidget *AParent) : QWidget(AParent), FFileName(RtfEdUntitled)
{
    setMinimumSize(550, 280);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FEditBar = new QToolBar(this);
    FFormatBar = new QToolBar(this);
    FEditor = new TRtfTextEdit(this);
    FEditor->setTabChangesFocus(false);
    FEditor->setAcceptRichText(true);
    FEditor->setAcceptDrops(true);
    FEditor->viewport()->setAcceptDrops(true); // files dropped from outside, not only text
    auto *status = new QStatusBar(this);
    FLineCol = new QLabel(this);
    FLineCol->setMinimumWidth(120);
    FModified = new QLabel(this);
    FModified->setMinimumWidth(60);
    FModified->setAlignment(Qt::AlignCenter);
    status->addWidget(FLineCol);
    status->addWidget(FModified);
    status->setSizeGripEnabled(false);
    layout->addWidget(FEditBar);
    layout->addWidget(FFormatBar);
    FRuler = new TRtfRuler(FEditor, this);
    layout->addWidget(FRuler);
    layout->addWidget(FEditor, 1);
    connect(FRuler, &TRtfRuler::indentsChanged, this, [this](int left, int first, int right) {
        QTextCursor edit = FEditor->textCursor();
        // RtfEdForEachBlock formats each paragraph through a cursor of its own. The edit block
        // open on the same document joins these changes into one undo step, so it has to be closed
        // after the loop.
        edit.beginEditBlock();
        RtfEdForEachBlock(FEditor, [&](const QTextBlock &b) {
            QTextBlockFormat f = b.blockFormat();
            f.setLeftMargin(RtfEdPx(left));
            f.setTextIndent(RtfEdPx(first));
            f.setRightMargin(RtfEdPx(right));
            QTextCursor(b).setBlockFormat(f);
        });
        edit.endEditBlock();
        RefreshState();
        FEditor->setFocus();
    });
    layout->addWidget(status);
    BuildActions();
    connect(FEditor, &QTextEdit::cursorPositionChanged, this, [this] { RefreshState(); });
    connect(FEditor, &QTextEdit::currentCharFormatChanged, this, [this] { RefreshState(); });
    // This connection belongs to the document object, not to the text edit. Loading therefore
    // fills the existing document; replacing it with setDocument would leave the modified label
    // without updates.
    connect(FEditor->document(), &QTextDocument::modificationChanged, this, [this] { RefreshState(); });
    connect(FEditor, &TRtfTextEdit::afterPaste, this, [this] {
        if (FOnAfterPaste)
            FOnAfterPaste();
    });
    connect(FEditor, &TRtfTextEdit::filesDropped, this,
            [this](const QStringList &files) { DropFiles(files); });
    FEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FEditor, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        std::unique_ptr<QMenu> menu(CreateContextMenu());
        menu->exec(FEditor->viewport()->mapToGlobal(at));
    });
    connect(FEditor, &TRtfTextEdit::linkClicked, this, [](const QUrl &url) {
        // A click on a link that the test does not admit is ignored without a message.
        if (!IsSafeLink(url))
            return;
        OpenWithDesktop(url);
    });
    RefreshState();
}

// The bars are filled partly by position, which fixes the order of the steps: BuildFontControls
// inserts before actBold and actAlignLeft and needs actUnderline's button, BuildFileActions
// inserts before the first action of the edit bar, and the bullets go before actIndentLess. Those
// actions must be on their bars by then.
void TCustomRtfEditor::BuildActions()
{
    auto charAction = [this](const QString &text, const QKeySequence &key,
                             const std::function<void(QTextCharFormat &, bool)> &apply) {
        auto *a = new QAction(text, this);
        a->setCheckable(true);
        a->setShortcut(key);
        // triggered comes from the user and not from setChecked, so RefreshState can tick the
        // button without formatting the text. The format starts empty and receives just the
        // property being changed; merging it leaves the font, colour and other attributes of the
        // selection as they were.
        connect(a, &QAction::triggered, this, [this, apply](bool on) {
            QTextCharFormat f;
            apply(f, on);
            FEditor->mergeCurrentCharFormat(f);
        });
        FFormatBar->addAction(a);
        return a;
    };
    actBold = charAction(QStringLiteral("Полужирный"), QKeySequence::Bold, [](QTextCharFormat &f, bool on) {
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    });
    actItalic = charAction(QStringLiteral("Курсив"), QKeySequence::Italic,
                           [](QTextCharFormat &f, bool on) { f.setFontItalic(on); });
    actUnderline =
        charAction(QStringLiteral("Подчеркнутый"), QKeySequence::Underline, [](QTextCharFormat &f, bool on) {
            rich::SetUnderline(f, on ? rich::TUnderline::Single : rich::TUnderline::None);
        });
    // Superscript and subscript are two values of one property, the vertical alignment, so turning
    // one on replaces the other, and turning either off returns the text to the normal line.
    actSuperscript =
        charAction(QStringLiteral("Надстрочный"), QKeySequence(), [](QTextCharFormat &f, bool on) {
            f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
        });
    actSubscript = charAction(QStringLiteral("Подстрочный"), QKeySequence(), [](QTextCharFormat &f, bool on) {
        f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
    });
    FFormatBar->addSeparator();
    auto alignAction = [this](const QString &text, Qt::Alignment align) {
        auto *a = new QAction(text, this);
        a->setCheckable(true);
        // The alignment buttons are checkable but in no exclusive group. Clicking the one that is
        // already active unticks it while the alignment stays, so RefreshState is needed to set
        // all four from the paragraph again.
        connect(a, &QAction::triggered, this, [this, align] {
            FEditor->setAlignment(align);
            RefreshState();
        });
        FFormatBar->addAction(a);
        return a;
    };
    // AlignAbsolute keeps left as left in right-to-left paragraphs, where Qt would otherwise swap
    // the two sides.
    actAlignLeft = alignAction(QStringLiteral("По левому краю"), Qt::AlignLeft | Qt::AlignAbsolute);
    actAlignCenter = alignAction(QStringLiteral("По центру"), Qt::AlignHCenter);
    actAlignRight = alignAction(QStringLiteral("По правому краю"), Qt::AlignRight | Qt::AlignAbsolute);
    actAlignJustify = alignAction(QStringLiteral("По ширине"), Qt::AlignJustify);
    FFormatBar->addSeparator();
    actIndentLess = new QAction(QStringLiteral("Уменьшить отступ"), this);
    connect(actIndentLess, &QAction::triggered, this, [this] { IndentBy(-IndentStep); });
    actIndentMore = new QAction(QStringLiteral("Увеличить отступ"), this);
    connect(actIndentMore, &QAction::triggered, this, [this] { IndentBy(IndentStep); });
    FFormatBar->addAction(actIndentLess);
    FFormatBar->addAction(actIndentMore);

    actUndo = new QAction(QStringLiteral("&Отменить"), this);
    actUndo->setShortcut(QKeySequence::Undo);
    connect(actUndo, &QAction::triggered, FEditor, &QTextEdit::undo);
    connect(FEditor, &QTextEdit::undoAvailable, actUndo, &QAction::setEnabled);
    actRedo = new QAction(QStringLiteral("&Повторить"), this);
    actRedo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    connect(actRedo, &QAction::triggered, FEditor, &QTextEdit::redo);
    connect(FEditor, &QTextEdit::redoAvailable, actRedo, &QAction::setEnabled);
    // Qt signals only changes in what can be undone, redone or copied. The state at the start,
    // with no history and no selection, has to be set by hand, here and for cutting and copying
    // below.
    actUndo->setEnabled(false);
    actRedo->setEnabled(false);
    FEditBar->addAction(actUndo);
    FEditBar->addAction(actRedo);
    actCut = new QAction(QStringLiteral("&Вырезать"), this);
    connect(actCut, &QAction::triggered, FEditor, &QTextEdit::cut);
    actCopy = new QAction(QStringLiteral("&Копировать"), this);
    connect(actCopy, &QAction::triggered, FEditor, &QTextEdit::copy);
    actPaste = new QAction(QStringLiteral("Вст&авить"), this);
    connect(actPaste, &QAction::triggered, FEditor, &QTextEdit::paste);
    actSelectAll = new QAction(QStringLiteral("Выделить &все"), this);
    connect(actSelectAll, &QAction::triggered, FEditor, &QTextEdit::selectAll);
    for (QAction *a : {actCut, actCopy})
        connect(FEditor, &QTextEdit::copyAvailable, a, &QAction::setEnabled);
    actCut->setEnabled(false);
    actCopy->setEnabled(false);
    FEditBar->addSeparator();
    for (QAction *a : {actCut, actCopy, actPaste})
        FEditBar->addAction(a);
    addAction(actSelectAll); // the editor's own Ctrl+A; here for the hosts
    actTabs = new QAction(QStringLiteral("&Табуляция..."), this);
    connect(actTabs, &QAction::triggered, this, [this] { EditTabs(); });
    FFormatBar->addAction(actTabs);
    actFont = new QAction(QStringLiteral("&Шрифт..."), this);
    connect(actFont, &QAction::triggered, this, [this] { EditFont(); });
    FFormatBar->addAction(actFont);
    actParagraph = new QAction(QStringLiteral("&Абзац..."), this);
    connect(actParagraph, &QAction::triggered, this, [this] { EditParagraph(); });
    FFormatBar->addAction(actParagraph);

    FEditBar->addSeparator();
    actFind = new QAction(QStringLiteral("&Найти..."), this);
    actFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(actFind, &QAction::triggered, this, [this] { ShowFind(false); });
    actFindNext = new QAction(QStringLiteral("Найти &далее"), this);
    actFindNext->setShortcut(QKeySequence(Qt::Key_F3));
    // Repeats the last search with its case setting, and a miss gives just a beep. Before any
    // search there is no text to repeat, so the find window opens instead.
    connect(actFindNext, &QAction::triggered, this, [this] {
        if (FLastFind.isEmpty())
            ShowFind(false);
        else
            FindNext(FLastFind, FLastMatchCase, true);
    });
    actReplace = new QAction(QStringLiteral("&Заменить..."), this);
    actReplace->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(actReplace, &QAction::triggered, this, [this] { ShowFind(true); });
    FEditBar->addAction(actFind);
    FEditBar->addAction(actFindNext);
    FEditBar->addAction(actReplace);

    BuildFontControls();
    BuildFileActions();

    actBullets = new QAction(QStringLiteral("Маркеры"), this);
    actBullets->setCheckable(true);
    connect(actBullets, &QAction::triggered, this, [this](bool on) { SetBullets(on); });
    FFormatBar->insertAction(actIndentLess, actBullets);

    // Commands of the context menu.
    actPasteSpecial = new QAction(QStringLiteral("Специальная &вставка..."), this);
    connect(actPasteSpecial, &QAction::triggered, this, [this] { PasteSpecial(); });
    // The signal reports later changes of the clipboard; the direct call after connecting covers
    // what it holds already.
    const auto updatePasteSpecial = [this] {
        actPasteSpecial->setEnabled(
            !TPasteSpecialForm::KindsOf(QApplication::clipboard()->mimeData()).isEmpty());
    };
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, updatePasteSpecial);
    updatePasteSpecial();
    const auto flagAction = [this](const QString &text, rich::TTextFlag flag) {
        auto *a = new QAction(text, this);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, flag](bool on) { SetTextFlag(flag, on); });
        return a;
    };
    actProtected = flagAction(QStringLiteral("&Защищенный"), rich::TTextFlag::Protected);
    actDisabled = flagAction(QStringLiteral("&Отключенный"), rich::TTextFlag::Disabled);
    actHidden = flagAction(QStringLiteral("&Скрытый"), rich::TTextFlag::Hidden);
    actAbout = new QAction(QStringLiteral("О п&рограмме..."), this);
    connect(actAbout, &QAction::triggered, this, [this] { About(); });
}

// Runs after the edit bar has its first actions. The new ones are inserted before the action that
// was first, one after another, so they stand in the order of the list, followed by a separator
// and then the older buttons.
void TCustomRtfEditor::BuildFileActions()
{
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
    QAction *first = FEditBar->actions().value(0);
    for (QAction *a : {actNew, actOpen, actSave, actPrint})
        FEditBar->insertAction(first, a);
    FEditBar->insertSeparator(first);
    for (QAction *a : {actSaveAs, actSaveSelected, actExportHtml, actInsertPicture})
        addAction(a); // reached through the frame's keys and its hosts, not the bars
    FEditBar->addAction(actInsertPicture);
}

// Returns an empty string when the user cancels, because value(0) of an empty list is empty;
// callers test for that and do nothing. The focus goes back to the text in either case.
QString TCustomRtfEditor::AskFileName(const QString &Title, const QString &Filter, bool ASave)
{
    QString name;
    // The document's own folder, else the last folder used, else the documents.
    const QString start = FFileName == RtfEdUntitled ? QString() : QFileInfo(FFileName).absolutePath();
    TFileChoice choice;
    choice.Mode = ASave ? TFileChoice::Save : TFileChoice::Open;
    choice.Caption = Title;
    choice.Directory = start;
    choice.Filter = Filter;
    name = UserPrompts().ChooseFiles(this, choice).value(0);
    FEditor->setFocus();
    return name;
}

// True means that the caller may replace the text: it was unchanged, the user declined to save, or
// saving succeeded. Cancelling gives false, and so does a save that failed or whose file dialog
// was cancelled, so the changes are not lost through an error.
bool TCustomRtfEditor::QuerySave()
{
    if (!FEditor->document()->isModified())
        return true;
    const QString text = QStringLiteral("Сохранить изменения в «%1»?").arg(FFileName);
    const int answer =
        UserPrompts().Question(this, TPromptIcon::Question, QString(), text, pbYes | pbNo | pbCancel, pbNone);
    if (answer == pbCancel)
        return false;
    return answer != pbYes || Save();
}

bool TCustomRtfEditor::NewDocument()
{
    if (!QuerySave())
        return false;
    FEditor->clear();
    // QTextEdit's clear() keeps the typing format if the caret is already at the start, so it is
    // reset explicitly; otherwise bold, for example, could carry over into the new document.
    FEditor->setCurrentCharFormat(QTextCharFormat());
    // Open may have made the editor read-only for the previous file.
    FEditor->setReadOnly(false);
    ApplyDefaultsIfEmpty();
    // The default look is applied before these two calls, so it can neither be undone nor count as
    // a change that QuerySave would ask about.
    FEditor->document()->clearUndoRedoStacks();
    FEditor->document()->setModified(false);
    FFileName = RtfEdUntitled;
    RefreshState();
    return true;
}

// The question about unsaved changes comes first, then the file dialog, then the load. The name
// and the read-only state are taken over only after a successful load, so cancelling or a broken
// file leaves the previous document with its own name.
bool TCustomRtfEditor::Open()
{
    if (!QuerySave())
        return false;
    const QString title = QStringLiteral("Открыть");
    bool readOnly = false;
    TFileChoice choice;
    choice.Caption = title;
    choice.Directory = FFileName == RtfEdUntitled ? QString() : QFileInfo(FFileName).absolutePath();
    choice.Filter = RtfEdFilter;
    choice.ReadOnly = &readOnly;
    const QString name = UserPrompts().ChooseFiles(this, choice).value(0);
    FEditor->setFocus();
    if (name.isEmpty() || !LoadFromFile(name))
        return false;
    FFileName = name;
    FEditor->setReadOnly(readOnly);
    return true;
}

bool TCustomRtfEditor::Save()
{
    if (FFileName == RtfEdUntitled)
        return SaveAs();
    return SaveToFile(FFileName);
}

// The new name is adopted only once the file is written; after a failure the document still
// belongs to its former file, and the next Save goes there.
bool TCustomRtfEditor::SaveAs()
{
    const QString name = AskFileName(QStringLiteral("Сохранить как"), RtfEdFilter, true);
    if (name.isEmpty() || !SaveToFile(name))
        return false;
    FFileName = name;
    return true;
}

// Writes a copy of a part, so neither the document's name nor its modified mark changes.
bool TCustomRtfEditor::SaveSelected()
{
    if (!FEditor->textCursor().hasSelection())
        return false;
    const QString name = AskFileName(QStringLiteral("Сохранить выделенное"), RtfEdFilter, true);
    return !name.isEmpty() && SaveToFile(name, true);
}

bool TCustomRtfEditor::ExportHtmlAs()
{
    QString name = AskFileName(QStringLiteral("Куда сохранить HTML?"),
                               QStringLiteral("Документы HTML (*.HTML *.HTM *.html *.htm)"), true);
    if (name.isEmpty())
        return false;
    // Only a name without any suffix is completed: "report" becomes "report.html", while
    // "report.v2" is kept as typed.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".html");
    return ExportHtml(name);
}

bool TCustomRtfEditor::Print()
{
    QPrinter printer;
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

bool TCustomRtfEditor::InsertPicture()
{
    // The filter lists the formats that the image plugins present at run time can read, for
    // instance "*.png *.jpg".
    QStringList patterns;
    for (const QByteArray &f : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(f);
    const QString name =
        AskFileName(QStringLiteral("Вставить рисунок"),
                    QStringLiteral("Рисунки (%1)").arg(patterns.join(QLatin1Char(' '))), false);
    return !name.isEmpty() && InsertPictureFile(name);
}

namespace {

// A photo's own orientation (its EXIF tag) applied, as a viewer shows it. Read from the header
// alone; the pixels are already decoded within the picture limit.
QImage RtfEdOriented(const QByteArray &AData, const QImage &AImage)
{
    QByteArray data = AData; // shares the bytes; QBuffer wants a non-const array
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const QImageIOHandler::Transformations t = QImageReader(&buffer).transformation();
    if (t == QImageIOHandler::TransformationNone)
        return AImage;
    // Rotate270 is all three flags at once: mirror, flip and a quarter turn. Taken first, it needs
    // one rotation instead of three steps. A half turn is mirror and flip together and is covered
    // by the general path below.
    if (t == QImageIOHandler::TransformationRotate270)
        return AImage.transformed(QTransform().rotate(270));
    // Mirroring comes before the quarter turn because Qt defines the combined transformations in
    // that order; the other way round, a mirrored and rotated photo would come out upside down.
    const QImage mirrored = AImage.mirrored(t.testFlag(QImageIOHandler::TransformationMirror),
                                            t.testFlag(QImageIOHandler::TransformationFlip));
    return t.testFlag(QImageIOHandler::TransformationRotate90) ? mirrored.transformed(QTransform().rotate(90))
                                                               : mirrored;
}

} // namespace

bool TCustomRtfEditor::InsertPictureFile(const QString &FileName)
{
    // The file's size and the picture's claimed size are checked before any pixel is decoded.
    QByteArray data;
    QImage image;
    // An empty reason means success throughout, so the picture is decoded only if the file could
    // be read. Either step's reason, or a null image, ends in one warning, and the text is not
    // touched.
    QString reason = ReadFileWithin(FileName, MaxPictureFileBytes, data);
    if (reason.isEmpty())
        ReadForeignPicture(data, image, &reason);
    if (!reason.isEmpty() || image.isNull()) {
        Warn(QStringLiteral("Не удалось вставить рисунок из файла \"%1\": %2")
                 .arg(QFileInfo(FileName).fileName(), reason));
        return false;
    }
    InsertImage(RtfEdOriented(data, image));
    return true;
}

void TCustomRtfEditor::InsertImage(const QImage &Image)
{
    // Through the rich-text bridge, so that the picture is saved as PNG data like any other.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    Image.save(&buffer, "PNG");
    // The goal sizes are in twips, 1440 to the inch, and a pixel is 1/96 inch, which makes 15
    // twips per pixel.
    int goalW = Image.width() * 15;
    int goalH = Image.height() * 15;
    // The height is scaled while goalW still holds the old width. A picture of 1000 by 500 pixels
    // starts at 15000 by 7500 twips and becomes 9638 by 4819, keeping its proportions; one 600
    // pixels wide takes 9000 and stays as it is.
    if (goalW > RtfEdMaxPictureWidth) {
        goalH = int(std::lround(double(goalH) * RtfEdMaxPictureWidth / goalW));
        goalW = RtfEdMaxPictureWidth;
    }
    const QByteArray rtf = "{\\rtf1\\ansi{\\pict\\pngblip\\picw" + QByteArray::number(Image.width()) +
                           "\\pich" + QByteArray::number(Image.height()) + "\\picwgoal" +
                           QByteArray::number(goalW) + "\\pichgoal" + QByteArray::number(goalH) + " " +
                           png.toHex() + "}}";
    // The reader's conversion produces the same image format as for a loaded document. Only that
    // format is taken from this temporary document, which is gone on return.
    QTextDocument parsed;
    rich::ToTextDocument(rich::ReadRtf(rtf), parsed);
    for (QTextBlock b = parsed.begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            QTextImageFormat image = f.toImageFormat();
            // A name of this editor's own: the bridge numbers its pictures per document.
            const QString name = QStringLiteral("qvrtfed-picture:%1").arg(FNextPicture++);
            // The format refers to the picture by name alone, so the image is registered in the
            // editor's own document, and before the insertion, for the layout to find it.
            // FNextPicture grows with each picture, so a later one does not replace an earlier one
            // under the same name.
            FEditor->document()->addResource(QTextDocument::ImageResource, QUrl(name), Image);
            image.setName(name);
            FEditor->textCursor().insertImage(image);
            return;
        }
}

// A single file is opened in place of the text, after the question about unsaved changes. Several
// files are inserted as pictures at the caret, with folders skipped. True means that the file was
// opened or that at least one picture went in.
bool TCustomRtfEditor::DropFiles(const QStringList &Files)
{
    if (Files.size() == 1) {
        if (!QuerySave() || !LoadFromFile(Files.front()))
            return false;
        FFileName = Files.front();
        return true;
    }
    QTextCursor c = FEditor->textCursor();
    const int start = c.selectionStart();
    // Groups the pictures into one undo step, although each insertion works through a different
    // cursor.
    c.beginEditBlock();
    bool any = false;
    for (const QString &file : Files) {
        if (QFileInfo(file).isDir())
            continue;
        // The call stands on the left of || so that it runs for each file; the other way round,
        // the first success would skip the remaining pictures.
        any = InsertPictureFile(file) || any;
    }
    c.endEditBlock();
    // Selects what was inserted, from the remembered start to the caret, which the insertions have
    // moved to the end of the last picture.
    QTextCursor inserted = FEditor->textCursor();
    inserted.setPosition(start);
    inserted.setPosition(FEditor->textCursor().position(), QTextCursor::KeepAnchor);
    FEditor->setTextCursor(inserted);
    return any;
}

bool TCustomRtfEditor::HasBullet() const
{
    return FEditor->textCursor().block().text().startsWith(RtfEdBullet);
}

// Turns each selected paragraph into a bulleted one or back. Paragraphs already in the wanted
// state are skipped, so a mixed selection becomes uniform and no paragraph gets a second bullet or
// a second step of indent.
void TCustomRtfEditor::SetBullets(bool On)
{
    const double step = RtfEdPx(IndentStep);
    QTextCursor edit = FEditor->textCursor();
    edit.beginEditBlock();
    RtfEdForEachBlock(FEditor, [&](const QTextBlock &b) {
        if (b.text().startsWith(RtfEdBullet) == On)
            return;
        QTextBlockFormat f = b.blockFormat();
        QList<QTextOption::Tab> tabs = f.tabPositions();
        QTextCursor c(b);
        if (On) {
            c.insertText(RtfEdBullet);
            // The left margin grows by one step and the first line goes back by the same step, so
            // the bullet stands where the text used to start. The tab stop at the new margin
            // brings the text after the bullet in line with the wrapped lines below it.
            f.setLeftMargin(f.leftMargin() + step);
            f.setTextIndent(-step);
            tabs.append(QTextOption::Tab(f.leftMargin(), QTextOption::LeftTab));
            // The new stop was added at the end, while the others may lie beyond it, so the list
            // is put back in order of position.
            std::sort(tabs.begin(), tabs.end(), [](const QTextOption::Tab &x, const QTextOption::Tab &y) {
                return x.position < y.position;
            });
        } else {
            c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, int(RtfEdBullet.size()));
            c.removeSelectedText();
            // The old margin is read before it is reduced, because the bullet's tab stop stands
            // exactly there. Half a pixel of tolerance allows for rounding in the stored
            // positions; the paragraph's other stops are kept. The margin does not go below zero.
            const double at = f.leftMargin();
            tabs.removeIf([at](const QTextOption::Tab &t) { return std::fabs(t.position - at) < 0.5; });
            f.setLeftMargin(std::max(0.0, at - step));
            f.setTextIndent(0);
        }
        f.setTabPositions(tabs);
        QTextCursor(b).setBlockFormat(f);
    });
    edit.endEditBlock();
    RefreshState();
}

void TCustomRtfEditor::BuildFontControls()
{
    FontName = new QFontComboBox(this);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setMaximumWidth(170);
    FontSize = new TWholeSpinBox(this);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    // Zero is in the range but means no size: SetFontSize ignores it, so it does not reach the
    // text.
    FontSize->setRange(0, 1638);
    FontSize->setKeyboardTracking(false); // a typed size applies once, not digit by digit
    FFormatBar->insertWidget(actBold, FontName);
    FFormatBar->insertWidget(actBold, FontSize);
    // RefreshState also sets this field, which fires the same signal. Without the FUpdating test,
    // merely moving the caret would write the displayed font into the text; the size field is
    // guarded in the same way.
    connect(FontName, &QFontComboBox::currentFontChanged, this, [this](const QFont &f) {
        if (!FUpdating)
            SetFontName(f.family());
    });
    connect(FontSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FUpdating)
            SetFontSize(v);
    });

    UnderlineStyle = new QMenu(QStringLiteral("Вид подчеркивания"), this);
    auto *styles = new QActionGroup(UnderlineStyle);
    for (const TRtfUnderlineItem &item : RtfUnderlineItems()) {
        QAction *a = UnderlineStyle->addAction(item.Name);
        a->setCheckable(true);
        a->setData(int(item.Kind));
        styles->addAction(a);
        connect(a, &QAction::triggered, this, [this, kind = item.Kind] { SetUnderlineStyle(kind); });
    }
    // The mark is set when the menu opens, from the format at the caret at that moment, so
    // RefreshState does not have to keep the menu up to date.
    connect(UnderlineStyle, &QMenu::aboutToShow, this, [this] {
        const int now = int(rich::UnderlineOf(FEditor->currentCharFormat()));
        for (QAction *a : UnderlineStyle->actions())
            a->setChecked(a->data().toInt() == now);
    });
    actUnderline->setMenu(UnderlineStyle);
    // The button itself still switches a single underline on and off, and only its arrow opens the
    // styles. The colour buttons below have no action of their own, so a click opens their menu at
    // once.
    if (auto *b = qobject_cast<QToolButton *>(FFormatBar->widgetForAction(actUnderline)))
        b->setPopupMode(QToolButton::MenuButtonPopup);

    ColorMenu = BuildColorMenu(QStringLiteral("Цвет текста"), false);
    BackgroundMenu = BuildColorMenu(QStringLiteral("Цвет фона"), true);
    actColor = ColorMenu->menuAction();
    actBackground = BackgroundMenu->menuAction();
    FFormatBar->insertAction(actAlignLeft, actColor);
    FFormatBar->insertAction(actAlignLeft, actBackground);
    FFormatBar->insertSeparator(actAlignLeft);
    for (QAction *a : {actColor, actBackground})
        if (auto *b = qobject_cast<QToolButton *>(FFormatBar->widgetForAction(a)))
            b->setPopupMode(QToolButton::InstantPopup);
}

// One builder serves both text and background; the flag chosen here is captured by each item and
// by the handler that marks the current colour. Items and group belong to the menu, and the menu
// to the editor.
QMenu *TCustomRtfEditor::BuildColorMenu(const QString &Title, bool Background)
{
    auto *menu = new QMenu(Title, this);
    auto *group = new QActionGroup(menu);
    for (const TRtfColorItem &item : RtfColorItems()) {
        QAction *a = menu->addAction(RtfEdSwatch(item.Color), item.Name);
        a->setCheckable(true);
        a->setData(item.Color);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, Background, color = item.Color] {
            if (Background)
                SetBackgroundColor(color);
            else
                SetTextColor(color);
        });
    }
    connect(menu, &QMenu::aboutToShow, this,
            [this, menu, Background] { CheckCurrentColor(menu, Background); });
    return menu;
}

void TCustomRtfEditor::CheckCurrentColor(QMenu *Menu, bool Background)
{
    const QTextCharFormat f = FEditor->currentCharFormat();
    const QBrush brush = Background ? f.background() : f.foreground();
    // A missing brush is treated as an invalid colour, which matches the automatic item. A colour
    // outside the list matches no item.
    const QColor now = brush.style() == Qt::NoBrush ? QColor() : brush.color();
    for (QAction *a : Menu->actions()) {
        const QColor c = a->data().value<QColor>();
        a->setChecked(c.isValid() == now.isValid() && (!c.isValid() || c.rgb() == now.rgb()));
    }
}

void TCustomRtfEditor::SetTextColor(const QColor &Color)
{
    QTextCharFormat f;
    // Merging cannot remove a property, so the automatic colour is written as an empty brush.
    // CheckCurrentColor reads its NoBrush style as automatic again.
    f.setForeground(Color.isValid() ? QBrush(Color) : QBrush());
    FEditor->mergeCurrentCharFormat(f);
}

void TCustomRtfEditor::SetBackgroundColor(const QColor &Color)
{
    QTextCharFormat f;
    f.setBackground(Color.isValid() ? QBrush(Color) : QBrush());
    FEditor->mergeCurrentCharFormat(f);
}

void TCustomRtfEditor::SetTextFlag(rich::TTextFlag AFlag, bool AOn)
{
    QTextCharFormat f;
    rich::SetTextFlag(f, AFlag, AOn);
    FEditor->mergeCurrentCharFormat(f);
    RefreshState();
}

TPasteSpecialForm::TPasteSpecialForm(QWidget *AParent, const QMimeData *AData)
    : QDialog(AParent), FKinds(KindsOf(AData))
{
    setWindowTitle(QStringLiteral("Специальная вставка"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Вставить как:"), this));
    FList = new QListWidget(this);
    // Rows are added in the order of FKinds, so the row number is the index that Chosen looks up.
    // Sorting or filtering the list would break this.
    for (const TKind kind : FKinds)
        FList->addItem(KindCaption(kind));
    FList->setCurrentRow(0);
    layout->addWidget(FList);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// Lists what the data offers, from formatted text down to a picture, so the form's first,
// preselected row keeps the most formatting. It serves to enable the command, to fill the form and
// to check the clipboard again after the form closes.
QList<TPasteSpecialForm::TKind> TPasteSpecialForm::KindsOf(const QMimeData *AData)
{
    QList<TKind> kinds;
    if (AData == nullptr)
        return kinds;
    if (AData->hasHtml())
        kinds << pkHtml;
    if (AData->hasText())
        kinds << pkText;
    if (AData->hasImage())
        kinds << pkImage;
    return kinds;
}

QString TPasteSpecialForm::KindCaption(TKind AKind)
{
    switch (AKind) {
    case pkHtml:
        return QStringLiteral("Форматированный текст (HTML)");
    case pkText:
        return QStringLiteral("Неформатированный текст");
    case pkImage:
        break;
    }
    return QStringLiteral("Рисунок");
}

TPasteSpecialForm::TKind TPasteSpecialForm::Chosen() const
{
    // With no row selected currentRow() is -1 and the first kind is taken; for an empty list the
    // answer is plain text.
    return FKinds.value(std::max(FList->currentRow(), 0), pkText);
}

// Pastes the clipboard in the form the user picks. False means that nothing went in: nothing
// suitable was on the clipboard, the form was cancelled, the chosen kind had gone by then, or the
// place is protected.
bool TCustomRtfEditor::PasteSpecial()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (TPasteSpecialForm::KindsOf(data).isEmpty())
        return false;
    TPasteSpecialForm::TKind kind;
    {
        TPasteSpecialForm form(this, data);
        const int result = UserPrompts().RunModal(form);
        FEditor->setFocus();
        if (result != QDialog::Accepted)
            return false;
        kind = form.Chosen();
    }
    // The clipboard may have changed while the dialog was open: read it again.
    data = QApplication::clipboard()->mimeData();
    if (!TPasteSpecialForm::KindsOf(data).contains(kind))
        return false;
    // Needed here because a picture goes in through InsertImage, which does not pass the check in
    // insertFromMimeData.
    if (FEditor->ChangesProtected(FEditor->textCursor())) {
        QApplication::beep();
        return false;
    }
    if (kind == TPasteSpecialForm::pkImage) {
        // This path sends no afterPaste signal, so the host's callback is called by hand. Text and
        // HTML reach it through PasteData.
        InsertImage(qvariant_cast<QImage>(data->imageData()));
        if (FOnAfterPaste)
            FOnAfterPaste();
        return true;
    }
    // Holds just the chosen format; given the whole clipboard, QTextEdit would pick the richest
    // one itself and ignore the user's choice.
    QMimeData only;
    if (kind == TPasteSpecialForm::pkHtml)
        only.setHtml(data->html());
    else
        only.setText(data->text());
    FEditor->PasteData(&only);
    return true;
}

void TCustomRtfEditor::About()
{
    UserPrompts().Message(
        this, TPromptIcon::Information, QStringLiteral("О программе"),
        QStringLiteral("Редактор текста RTF\n%1\nQt %2\n%3")
            .arg(QvApplicationTitle(), QString::fromLatin1(qVersion()), QSysInfo::prettyProductName()));
    FEditor->setFocus();
}

// Each call makes a new menu, which the caller has to delete. The actions added here belong to the
// editor and outlive it, so their ticks and enabled states are the ones kept up to date elsewhere.
QMenu *TCustomRtfEditor::CreateContextMenu()
{
    QMenu *menu = FEditor->createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(actPasteSpecial);
    menu->addSeparator();
    for (QAction *a : {actFont, actParagraph, actTabs})
        menu->addAction(a);
    menu->addSeparator();
    for (QAction *a : {actProtected, actDisabled, actHidden})
        menu->addAction(a);
    menu->addSeparator();
    menu->addAction(actAbout);
    return menu;
}

void TCustomRtfEditor::SetUnderlineStyle(rich::TUnderline Kind)
{
    QTextCharFormat f;
    rich::SetUnderline(f, Kind);
    FEditor->mergeCurrentCharFormat(f);
    RefreshState();
}

void TCustomRtfEditor::SetFontName(const QString &Name)
{
    if (Name.isEmpty())
        return;
    QTextCharFormat f;
    f.setFontFamilies({Name});
    FEditor->mergeCurrentCharFormat(f);
}

// Qt takes only sizes above zero, so a zero from the spin box leaves the text at its size.
void TCustomRtfEditor::SetFontSize(int Points)
{
    if (Points <= 0)
        return;
    QTextCharFormat f;
    f.setFontPointSize(Points);
    FEditor->mergeCurrentCharFormat(f);
}

// Describes the caret's paragraph alone, even if several are selected, in whole points.
TParagraphAttrs TCustomRtfEditor::ParagraphAttrs() const
{
    const QTextBlockFormat f = FEditor->textCursor().blockFormat();
    TParagraphAttrs a;
    a.LeftIndent = RtfEdPt(f.leftMargin());
    a.RightIndent = RtfEdPt(f.rightMargin());
    a.FirstIndent = RtfEdPt(f.textIndent());
    const Qt::Alignment h = f.alignment() & Qt::AlignHorizontal_Mask;
    // The codes are the ones SetParagraphAttrs reads: 0 left, 1 right, 2 centred. Justified has no
    // code of its own there, so -1 falls into its default branch and the alignment is left alone.
    a.Alignment = (h & Qt::AlignJustify) ? -1 : (h & Qt::AlignRight) ? 1 : (h & Qt::AlignHCenter) ? 2 : 0;
    a.SpaceBefore = RtfEdPt(f.topMargin());
    a.SpaceAfter = RtfEdPt(f.bottomMargin());
    // Only a minimum line height can be stated in points. Any other kind, such as one and a half
    // lines, is reported as 0, the same as single spacing.
    a.LineSpacing = f.lineHeightType() == QTextBlockFormat::MinimumHeight ? RtfEdPt(f.lineHeight()) : 0;
    return a;
}

// Applies the values to each selected paragraph as one undo step. Every format starts as a copy of
// the paragraph's own, so tab stops and other properties that the form does not cover survive.
void TCustomRtfEditor::SetParagraphAttrs(const TParagraphAttrs &Attrs, bool ALineSpacing)
{
    QTextCursor edit = FEditor->textCursor();
    edit.beginEditBlock();
    RtfEdForEachBlock(FEditor, [&](const QTextBlock &b) {
        QTextBlockFormat f = b.blockFormat();
        f.setLeftMargin(RtfEdPx(Attrs.LeftIndent));
        f.setRightMargin(RtfEdPx(Attrs.RightIndent));
        f.setTextIndent(RtfEdPx(Attrs.FirstIndent));
        switch (Attrs.Alignment) {
        case 0:
            f.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
            break;
        case 1:
            f.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
            break;
        case 2:
            f.setAlignment(Qt::AlignHCenter);
            break;
        default:
            break; // justified stays justified
        }
        f.setTopMargin(RtfEdPx(Attrs.SpaceBefore));
        f.setBottomMargin(RtfEdPx(Attrs.SpaceAfter));
        // ParagraphAttrs reports proportional spacing as 0, so writing the line spacing back
        // unasked would turn one and a half lines into single. It is written only if the caller
        // says that it was edited; then 12 points become a minimum of 16 pixels, and 0 means
        // single.
        if (ALineSpacing) {
            if (Attrs.LineSpacing > 0)
                f.setLineHeight(RtfEdPx(Attrs.LineSpacing), QTextBlockFormat::MinimumHeight);
            else
                f.setLineHeight(0, QTextBlockFormat::SingleHeight);
        }
        QTextCursor(b).setBlockFormat(f);
    });
    edit.endEditBlock();
    RefreshState();
}

bool TCustomRtfEditor::EditParagraph()
{
    TParagraphFormatForm form(this);
    form.Load(ParagraphAttrs());
    const int answer = UserPrompts().RunModal(form);
    FEditor->setFocus();
    if (answer != QDialog::Accepted)
        return false;
    SetParagraphAttrs(form.Attrs(), form.LineSpacingEdited());
    return true;
}

TFindReplaceForm *TCustomRtfEditor::ShowFind(bool Replace)
{
    // The form is made on first use and kept; later calls restart it with the wanted mode and the
    // current selection.
    if (!FFind)
        FFind = new TFindReplaceForm(this, this);
    FFind->Start(Replace, FEditor->textCursor().selectedText());
    FFind->show();
    FFind->raise();
    FFind->activateWindow();
    return FFind;
}

// Moves each selected paragraph by its own margin, so differences between them remain until one
// reaches the left edge: with -36, margins of 50 and 20 points become 14 and 0. First-line and
// right indents are not touched.
void TCustomRtfEditor::IndentBy(int Points)
{
    QTextCursor c = FEditor->textCursor();
    c.beginEditBlock();
    const int first = FEditor->document()->findBlock(c.selectionStart()).blockNumber();
    const int last = FEditor->document()->findBlock(c.selectionEnd()).blockNumber();
    for (int i = first; i <= last; ++i) {
        QTextCursor b(FEditor->document()->findBlockByNumber(i));
        QTextBlockFormat f = b.blockFormat();
        const int now = RtfEdPt(f.leftMargin());
        f.setLeftMargin(RtfEdPx(std::max(0, now + Points)));
        b.setBlockFormat(f);
    }
    c.endEditBlock();
}

// Shows the format at the caret in the bars, ruler and status line. Setting the font fields fires
// their change signals, so FUpdating both blocks their handlers and keeps this method from
// entering itself. It is cleared on the last line, so no return may be added in between.
void TCustomRtfEditor::RefreshState()
{
    if (FUpdating)
        return;
    FUpdating = true;
    const QTextCharFormat f = FEditor->currentCharFormat();
    actBold->setChecked(f.fontWeight() >= QFont::Bold);
    actItalic->setChecked(f.fontItalic());
    actUnderline->setChecked(rich::UnderlineOf(f) != rich::TUnderline::None);
    actSuperscript->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    actSubscript->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSubScript);
    actProtected->setChecked(rich::TextFlag(f, rich::TTextFlag::Protected));
    actDisabled->setChecked(rich::TextFlag(f, rich::TTextFlag::Disabled));
    actHidden->setChecked(rich::TextFlag(f, rich::TTextFlag::Hidden));
    actBullets->setChecked(HasBullet());
    const QTextBlockFormat bf = FEditor->textCursor().blockFormat();
    FRuler->SetIndents(RtfEdPt(bf.leftMargin()), RtfEdPt(bf.textIndent()), RtfEdPt(bf.rightMargin()));
    const bool selected = FEditor->textCursor().hasSelection();
    actSaveSelected->setEnabled(selected);
    // Text without its own family or size is drawn in the document's default font, so that font is
    // what the fields show.
    const QStringList families = f.fontFamilies().toStringList();
    const QFont base = FEditor->document()->defaultFont();
    FontName->setCurrentFont(QFont(families.isEmpty() ? base.family() : families.front()));
    const double points = f.fontPointSize() > 0 ? f.fontPointSize() : base.pointSizeF();
    // The field holds whole sizes: 10.5 points appear as 11, while the text stays at 10.5, because
    // the guard suppresses the resulting signal.
    FontSize->setValue(int(std::lround(points)));
    const Qt::Alignment a = FEditor->alignment();
    actAlignLeft->setChecked(a & Qt::AlignLeft);
    actAlignCenter->setChecked(a & Qt::AlignHCenter);
    actAlignRight->setChecked(a & Qt::AlignRight);
    actAlignJustify->setChecked(a & Qt::AlignJustify);
    FLineCol->setText(LineColText());
    FModified->setText(ModifiedText());
    FUpdating = false;
}

QString TCustomRtfEditor::LineColText() const
{
    const QTextCursor c = FEditor->textCursor();
    // Counts from 1. The first number is that of the paragraph, not of the wrapped line on screen,
    // and the column counts from the start of the paragraph.
    return QStringLiteral("Стр: %1  Кол: %2").arg(c.blockNumber() + 1, 3).arg(c.positionInBlock() + 1, 3);
}

QString TCustomRtfEditor::ModifiedText() const
{
    return FEditor->document()->isModified() ? QStringLiteral("Изменен") : QString();
}

void TCustomRtfEditor::Warn(const QString &Text) const
{
    UserPrompts().Message(const_cast<TCustomRtfEditor *>(this), TPromptIcon::Warning, QString(), Text);
}

bool TCustomRtfEditor::EditFont()
{
    // The dialog starts from the document's default font, with the family and size of the text at
    // the caret laid over it where they are set.
    const QTextCharFormat current = FEditor->currentCharFormat();
    QFont font = FEditor->document()->defaultFont();
    const QStringList families = current.fontFamilies().toStringList();
    if (!families.isEmpty())
        font.setFamilies(families);
    if (current.fontPointSize() > 0)
        font.setPointSizeF(current.fontPointSize());
    font.setBold(current.fontWeight() >= QFont::Bold);
    font.setItalic(current.fontItalic());
    font.setUnderline(current.fontUnderline());
    font.setStrikeOut(current.fontStrikeOut());
    QFontDialog dialog(font, this);
    dialog.setWindowTitle(QStringLiteral("Шрифт"));
    const bool ok = UserPrompts().RunModal(dialog) == QDialog::Accepted;
    if (ok)
        font = dialog.selectedFont();
    FEditor->setFocus();
    if (!ok)
        return false;
    QTextCharFormat f;
    f.setFontFamilies(QStringList{font.family()});
    // A font sized in pixels reports -1 points; the text then keeps its size.
    if (font.pointSizeF() > 0)
        f.setFontPointSize(font.pointSizeF());
    f.setFontWeight(font.bold() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(font.italic());
    // A style Qt cannot draw that the text carries is kept while the text stays underlined.
    if (font.underline() != current.fontUnderline())
        f.setFontUnderline(font.underline());
    f.setFontStrikeOut(font.strikeOut());
    FEditor->mergeCurrentCharFormat(f);
    RefreshState();
    return true;
}

bool TCustomRtfEditor::EditTabs()
{
    TTabsForm form(this);
    form.Load(TabStops());
    if (UserPrompts().RunModal(form) != QDialog::Accepted)
        return false;
    SetTabStops(form.Stops());
    return true;
}

// An EQvError from the RTF reader goes on to the caller, unlike in LoadFromFile. It is thrown
// before ShowLoaded runs, so the text shown until then stays.
void TCustomRtfEditor::LoadFromString(const QByteArray &Rtf)
{
    if (RtfEdLooksLikeRtf(Rtf)) {
        const rich::TDocument doc = rich::ReadRtf(Rtf);
        ShowLoaded(&doc);
    } else {
        ShowLoaded(nullptr, Cp1251ToStr(Rtf));
    }
}

// Replaces the document's content, with the model if there is one and else with the plain text.
// The default look comes before the undo history and the modified mark are cleared, so that
// loading leaves nothing to undo or save. The warning about withheld pictures waits until the
// editor is in its final state.
void TCustomRtfEditor::ShowLoaded(const rich::TDocument *ADoc, const QString &APlain)
{
    int withheld = 0;
    if (ADoc != nullptr)
        withheld = rich::ToTextDocument(*ADoc, *FEditor->document());
    else
        FEditor->setPlainText(APlain);
    ApplyDefaultsIfEmpty();
    FEditor->document()->clearUndoRedoStacks();
    FEditor->document()->setModified(false);
    FEditor->moveCursor(QTextCursor::Start);
    RefreshState();
    if (withheld > 0)
        Warn(rich::WithheldPicturesText(withheld));
}

// Meant for setting up the editor or between texts: it drops the undo history and the modified
// mark, so a call in the middle of editing would hide the changes from QuerySave.
void TCustomRtfEditor::SetTextDefaults(const QFont &AFont, const QTextBlockFormat &ABlock)
{
    FHasDefaults = true;
    FDefaultFont = AFont;
    FDefaultBlock = ABlock;
    FEditor->document()->setDefaultFont(AFont);
    ApplyDefaultsIfEmpty();
    FEditor->document()->clearUndoRedoStacks();
    FEditor->document()->setModified(false);
    RefreshState();
}

void TCustomRtfEditor::ApplyDefaultsIfEmpty()
{
    // Blanks carry no look of their own: a section of blanks is as empty as one without text.
    if (!FHasDefaults || !FEditor->document()->toPlainText().trimmed().isEmpty())
        return;
    // Only family and size go into the character format; other attributes of the font, such as
    // bold, are not written to the text.
    QTextCharFormat chars;
    chars.setFontFamilies(QStringList{FDefaultFont.family()});
    chars.setFontPointSize(FDefaultFont.pointSizeF());
    QTextCursor all(FEditor->document());
    all.select(QTextCursor::Document);
    // Paragraph layout, the format of the paragraphs themselves and the format of the blanks in
    // them are three separate things. An empty paragraph has no characters, so without the middle
    // call it would keep its old font.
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
        // Paragraph breaks alone are no text, so a few empty paragraphs give an empty result. A
        // space does count here, unlike in ApplyDefaultsIfEmpty, so a text of blanks is written as
        // RTF.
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
    // The ranges are collected first and changed afterwards, because merging a format can join or
    // split the fragments being walked. Formatting adds no characters, so the stored positions
    // remain right.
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
        // The range is a single fragment with one format, so the format at its end holds for all
        // of it. Only what is missing is added: a run with a family but no size keeps the family
        // and gets the default size, or 12 points if the default font has no point size.
        const QTextCharFormat f = c.charFormat();
        QTextCharFormat add;
        if (c.charFormat().fontFamilies().toStringList().isEmpty())
            add.setFontFamilies(QStringList{shownFamily});
        if (!(f.fontPointSize() > 0))
            add.setFontPointSize(shownPoints > 0 ? shownPoints : 12.0);
        c.mergeCharFormat(add);
    }
    return rich::WriteRtf(rich::FromTextDocument(*doc));
}

// Returns false, after telling the user why, with the old text still in place. On success the text
// is replaced, but FFileName is not set: Open and DropFiles do that.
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
    // Read into the model first, so that a broken file leaves the text alone; the model is then
    // shown, not read again.
    if (!RtfEdLooksLikeRtf(data)) {
        ShowLoaded(nullptr, Cp1251ToStr(data));
        return true;
    }
    rich::TDocument doc;
    try {
        doc = rich::ReadRtf(data);
    } catch (const EQvError &e) {
        // The reader's reason goes on after a colon: "Ошибка чтения RTF" reads on as "ошибка чтения RTF".
        QString reason = e.message();
        // The second letter is tested so that a reason beginning with an abbreviation, like "RTF",
        // keeps its capitals.
        if (reason.size() > 1 && reason[0].isUpper() && reason[1].isLower())
            reason[0] = reason[0].toLower();
        Warn(failed + QStringLiteral(": ") + reason);
        return false;
    }
    // Lets go of the file's bytes before the document is built from the model, so that large files
    // are not held in both forms at once.
    data = QByteArray();
    ShowLoaded(&doc);
    return true;
}

bool TCustomRtfEditor::SaveToFile(const QString &FileName, bool SelectionOnly)
{
    QByteArray data;
    if (SelectionOnly) {
        QTextDocument part;
        QTextCursor(&part).insertFragment(FEditor->textCursor().selection());
        data = rich::WriteRtf(rich::FromTextDocument(part));
    } else {
        // False asks for RTF even without any text, so that an empty document becomes a valid file
        // and not one of zero bytes.
        data = SaveToString(false);
    }
    if (!TryWriteFileAtomically(FileName, data).isEmpty()) {
        Warn(QStringLiteral("Не удалось сохранить файл \"%1\"").arg(QFileInfo(FileName).fileName()));
        return false;
    }
    // Cleared only after the file has been written, since QuerySave relies on it. Saving a
    // selection leaves the rest unsaved, so the mark stays.
    if (!SelectionOnly)
        FEditor->document()->setModified(false);
    return true;
}

// An export is no save of the document: the modified mark stays, and closing or opening still
// asks.
bool TCustomRtfEditor::ExportHtml(const QString &FileName)
{
    const QByteArray data = FEditor->document()->toHtml().toUtf8();
    if (!TryWriteFileAtomically(FileName, data).isEmpty()) {
        Warn(QStringLiteral("Не удалось сохранить файл \"%1\"").arg(QFileInfo(FileName).fileName()));
        return false;
    }
    return true;
}

bool TCustomRtfEditor::FindNext(const QString &Text, bool MatchCase, bool Quiet)
{
    // Remembered before searching, so that F3 repeats the text even if it was not found this time.
    FLastFind = Text;
    FLastMatchCase = MatchCase;
    const QTextDocument::FindFlags flags =
        MatchCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
    // A search from a cursor with a selection begins after that selection, so repeating it moves
    // on from the last match. It runs to the end of the document and does not start again from the
    // top.
    const QTextCursor found = FEditor->document()->find(Text, FEditor->textCursor(), flags);
    if (Text.isEmpty() || found.isNull()) {
        if (Quiet)
            QApplication::beep();
        else
            Warn(QStringLiteral("Текст «%1» не найден.").arg(Text));
        return false;
    }
    FEditor->setTextCursor(found);
    return true;
}

// Replaces only if the selection is itself a match, and then looks for the next one. The first
// call, with nothing selected, therefore just finds: for "a" in "a b a", the first call selects
// the first letter, the second replaces it and selects the last one.
bool TCustomRtfEditor::ReplaceNext(const QString &Text, const QString &By, bool MatchCase)
{
    QTextCursor c = FEditor->textCursor();
    const Qt::CaseSensitivity cs = MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (!Text.isEmpty() && c.hasSelection() && c.selectedText().compare(Text, cs) == 0)
        c.insertText(By); // keeps the match's character format
    FEditor->setTextCursor(c);
    return FindNext(Text, MatchCase);
}

// Works through the whole document from its start, wherever the caret is, as one undo step, and
// returns the number of replacements. Empty search text is never passed to the loop and ends in
// the same message as no match.
int TCustomRtfEditor::ReplaceAll(const QString &Text, const QString &By, bool MatchCase)
{
    const QTextDocument::FindFlags flags =
        MatchCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
    int count = 0;
    if (!Text.isEmpty()) {
        QTextCursor edit(FEditor->document());
        edit.beginEditBlock();
        QTextCursor at(FEditor->document());
        for (;;) {
            at = FEditor->document()->find(Text, at, flags);
            if (at.isNull())
                break;
            // Afterwards the cursor stands behind the inserted text, where the next search begins.
            // A replacement that contains the search text is thus not replaced again: "a" by "aa"
            // in "a a" gives "aa aa" after two rounds.
            at.insertText(By); // keeps the match's character format
            ++count;
        }
        edit.endEditBlock();
    }
    if (count == 0)
        Warn(QStringLiteral("Текст «%1» не найден.").arg(Text));
    return count;
}

// Reads the stops of the caret's paragraph, rounded to whole points, whereas SetTabStops writes to
// each selected paragraph.
QList<TCustomRtfEditor::TTabStop> TCustomRtfEditor::TabStops() const
{
    QList<TTabStop> out;
    for (const QTextOption::Tab &t : FEditor->textCursor().blockFormat().tabPositions())
        out.append(TTabStop{RtfEdPt(t.position), t.type});
    return out;
}

void TCustomRtfEditor::SetTabStops(const QList<TTabStop> &Stops)
{
    QList<QTextOption::Tab> tabs;
    for (const TTabStop &s : Stops)
        tabs.append(QTextOption::Tab(RtfEdPx(s.Position), s.Type));
    // The stops are accepted in any order and stored by rising position.
    std::sort(tabs.begin(), tabs.end(),
              [](const QTextOption::Tab &a, const QTextOption::Tab &b) { return a.position < b.position; });
    QTextCursor c = FEditor->textCursor();
    // Merging a format that holds nothing but tab stops replaces the stops and leaves the indents,
    // alignment and spacing of the selected paragraphs alone.
    QTextBlockFormat f;
    f.setTabPositions(tabs);
    c.mergeBlockFormat(f);
}
