#include "report/ui/RtfEditor.h"

#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "report/RichTextQt.h"
#include "report/RtfReader.h"
#include "report/RtfWriter.h"
#include "report/ui/TabsForm.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QSaveFile>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

namespace {

TCustomRtfEditor::TMessageSink &RtfEditorSink()
{
    static TCustomRtfEditor::TMessageSink sink;
    return sink;
}

TCustomRtfEditor::TLinkOpener &RtfEditorLinkOpener()
{
    static TCustomRtfEditor::TLinkOpener opener;
    return opener;
}

// Points to the document's pixels at 96 pixels per inch, and back.
double RtfEdPx(double Points)
{
    return Points * 4.0 / 3.0;
}

int RtfEdPt(double Pixels)
{
    return int(std::lround(Pixels * 3.0 / 4.0));
}

bool RtfEdLooksLikeRtf(const QByteArray &Text)
{
    return Text.trimmed().startsWith("{\\rtf");
}

} // namespace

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
    // The user's separator first, the point as well, as typed positions come from both.
    bool ok = false;
    double value = QLocale().toDouble(s, &ok);
    if (!ok)
        value = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > 1e6)
        throw EQvError(QStringLiteral("This is not a valid tab stop."));
    return int(std::lround(value * TabUnitPoints(unit)));
}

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

bool IsSafeLink(const QUrl &Url)
{
    const QString scheme = Url.scheme().toLower();
    return Url.isValid() && !Url.host().isEmpty() == (scheme != QLatin1String("mailto")) &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("mailto"));
}

void TRtfTextEdit::insertFromMimeData(const QMimeData *source)
{
    QTextEdit::insertFromMimeData(source);
    emit afterPaste();
}

void TRtfTextEdit::mouseReleaseEvent(QMouseEvent *e)
{
    QTextEdit::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && !textCursor().hasSelection()) {
        const QString anchor = anchorAt(e->position().toPoint());
        if (!anchor.isEmpty())
            emit linkClicked(QUrl(anchor));
    }
}

void TCustomRtfEditor::SetMessageSink(TMessageSink Sink)
{
    RtfEditorSink() = std::move(Sink);
}

void TCustomRtfEditor::SetLinkOpener(TLinkOpener Opener)
{
    RtfEditorLinkOpener() = std::move(Opener);
}

TCustomRtfEditor::TCustomRtfEditor(QWidget *AParent) : QWidget(AParent)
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
    layout->addWidget(FEditor, 1);
    layout->addWidget(status);
    BuildActions();
    connect(FEditor, &QTextEdit::cursorPositionChanged, this, [this] { RefreshState(); });
    connect(FEditor, &QTextEdit::currentCharFormatChanged, this, [this] { RefreshState(); });
    connect(FEditor->document(), &QTextDocument::modificationChanged, this, [this] { RefreshState(); });
    connect(FEditor, &TRtfTextEdit::afterPaste, this, [this] {
        if (FOnAfterPaste)
            FOnAfterPaste();
    });
    connect(FEditor, &TRtfTextEdit::linkClicked, this, [](const QUrl &url) {
        if (!IsSafeLink(url))
            return;
        if (RtfEditorLinkOpener())
            RtfEditorLinkOpener()(url);
        else
            QDesktopServices::openUrl(url);
    });
    RefreshState();
}

void TCustomRtfEditor::BuildActions()
{
    auto charAction = [this](const QString &text, const QKeySequence &key,
                             const std::function<void(QTextCharFormat &, bool)> &apply) {
        auto *a = new QAction(text, this);
        a->setCheckable(true);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, apply](bool on) {
            QTextCharFormat f;
            apply(f, on);
            FEditor->mergeCurrentCharFormat(f);
        });
        FFormatBar->addAction(a);
        return a;
    };
    actBold = charAction(QStringLiteral("Bold"), QKeySequence::Bold, [](QTextCharFormat &f, bool on) {
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    });
    actItalic = charAction(QStringLiteral("Italic"), QKeySequence::Italic,
                           [](QTextCharFormat &f, bool on) { f.setFontItalic(on); });
    actUnderline = charAction(QStringLiteral("Underline"), QKeySequence::Underline,
                              [](QTextCharFormat &f, bool on) { f.setFontUnderline(on); });
    actSuperscript =
        charAction(QStringLiteral("Superscript"), QKeySequence(), [](QTextCharFormat &f, bool on) {
            f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
        });
    actSubscript = charAction(QStringLiteral("Subscript"), QKeySequence(), [](QTextCharFormat &f, bool on) {
        f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
    });
    FFormatBar->addSeparator();
    auto alignAction = [this](const QString &text, Qt::Alignment align) {
        auto *a = new QAction(text, this);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, align] {
            FEditor->setAlignment(align);
            RefreshState();
        });
        FFormatBar->addAction(a);
        return a;
    };
    actAlignLeft = alignAction(QStringLiteral("Align Left"), Qt::AlignLeft | Qt::AlignAbsolute);
    actAlignCenter = alignAction(QStringLiteral("Center"), Qt::AlignHCenter);
    actAlignRight = alignAction(QStringLiteral("Align Right"), Qt::AlignRight | Qt::AlignAbsolute);
    actAlignJustify = alignAction(QStringLiteral("Justify"), Qt::AlignJustify);
    FFormatBar->addSeparator();
    actIndentLess = new QAction(QStringLiteral("Decrease Indent"), this);
    connect(actIndentLess, &QAction::triggered, this, [this] { IndentBy(-IndentStep); });
    actIndentMore = new QAction(QStringLiteral("Increase Indent"), this);
    connect(actIndentMore, &QAction::triggered, this, [this] { IndentBy(IndentStep); });
    FFormatBar->addAction(actIndentLess);
    FFormatBar->addAction(actIndentMore);

    actUndo = new QAction(QStringLiteral("&Undo"), this);
    actUndo->setShortcut(QKeySequence::Undo);
    connect(actUndo, &QAction::triggered, FEditor, &QTextEdit::undo);
    connect(FEditor, &QTextEdit::undoAvailable, actUndo, &QAction::setEnabled);
    actRedo = new QAction(QStringLiteral("&Redo"), this);
    actRedo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    connect(actRedo, &QAction::triggered, FEditor, &QTextEdit::redo);
    connect(FEditor, &QTextEdit::redoAvailable, actRedo, &QAction::setEnabled);
    actUndo->setEnabled(false);
    actRedo->setEnabled(false);
    FEditBar->addAction(actUndo);
    FEditBar->addAction(actRedo);
    actTabs = new QAction(QStringLiteral("&Tabs..."), this);
    connect(actTabs, &QAction::triggered, this, [this] { EditTabs(); });
    FFormatBar->addAction(actTabs);
}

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

void TCustomRtfEditor::RefreshState()
{
    if (FUpdating)
        return;
    FUpdating = true;
    const QTextCharFormat f = FEditor->currentCharFormat();
    actBold->setChecked(f.fontWeight() >= QFont::Bold);
    actItalic->setChecked(f.fontItalic());
    actUnderline->setChecked(f.fontUnderline());
    actSuperscript->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    actSubscript->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSubScript);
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
    return QString::asprintf("Line: %3d  Col: %3d", c.blockNumber() + 1, c.positionInBlock() + 1);
}

QString TCustomRtfEditor::ModifiedText() const
{
    return FEditor->document()->isModified() ? QStringLiteral("Modified") : QString();
}

void TCustomRtfEditor::Warning(QWidget *AParent, const QString &Text)
{
    if (RtfEditorSink())
        RtfEditorSink()(Text);
    else
        QMessageBox::warning(AParent, QString(), Text);
}

void TCustomRtfEditor::Warn(const QString &Text) const
{
    Warning(const_cast<TCustomRtfEditor *>(this), Text);
}

bool TCustomRtfEditor::EditTabs()
{
    TTabsForm form(this);
    form.Load(TabStops());
    if (TTabsForm::Run(form) != QDialog::Accepted)
        return false;
    SetTabStops(form.Stops());
    return true;
}

void TCustomRtfEditor::LoadFromString(const QByteArray &Rtf)
{
    if (RtfEdLooksLikeRtf(Rtf))
        rich::ToTextDocument(rich::ReadRtf(Rtf), *FEditor->document());
    else
        FEditor->setPlainText(Cp1251ToStr(Rtf));
    FEditor->document()->clearUndoRedoStacks();
    FEditor->document()->setModified(false);
    FEditor->moveCursor(QTextCursor::Start);
    RefreshState();
}

QByteArray TCustomRtfEditor::SaveToString(bool IsEmptyRtfIfNoText) const
{
    // Object characters (equations, pictures) count as text.
    if (IsEmptyRtfIfNoText && FEditor->document()->characterCount() <= 1)
        return {};
    if (IsEmptyRtfIfNoText) {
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
    return rich::WriteRtf(rich::FromTextDocument(*FEditor->document()));
}

bool TCustomRtfEditor::LoadFromFile(const QString &FileName)
{
    const QString failed =
        QStringLiteral("Не удалось открыть файл \"%1\"").arg(QFileInfo(FileName).fileName());
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        Warn(failed);
        return false;
    }
    const QByteArray data = f.readAll();
    // Parsed into a separate document first so that a broken file leaves the text alone.
    QTextDocument parsed;
    try {
        if (RtfEdLooksLikeRtf(data))
            rich::ToTextDocument(rich::ReadRtf(data), parsed);
        else
            parsed.setPlainText(Cp1251ToStr(data));
    } catch (const EQvError &) {
        Warn(failed);
        return false;
    }
    LoadFromString(data);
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
        data = SaveToString(false);
    }
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        Warn(QStringLiteral("Не удалось сохранить файл \"%1\"").arg(QFileInfo(FileName).fileName()));
        return false;
    }
    if (!SelectionOnly)
        FEditor->document()->setModified(false);
    return true;
}

bool TCustomRtfEditor::ExportHtml(const QString &FileName)
{
    const QByteArray data = FEditor->document()->toHtml().toUtf8();
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        Warn(QStringLiteral("Не удалось сохранить файл \"%1\"").arg(QFileInfo(FileName).fileName()));
        return false;
    }
    return true;
}

bool TCustomRtfEditor::FindNext(const QString &Text, bool MatchCase)
{
    const QTextDocument::FindFlags flags =
        MatchCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
    const QTextCursor found = FEditor->document()->find(Text, FEditor->textCursor(), flags);
    if (Text.isEmpty() || found.isNull()) {
        Warn(QStringLiteral("Text \"%1\" not found.").arg(Text));
        return false;
    }
    FEditor->setTextCursor(found);
    return true;
}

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
            at.insertText(By); // keeps the match's character format
            ++count;
        }
        edit.endEditBlock();
    }
    if (count == 0)
        Warn(QStringLiteral("Text \"%1\" not found.").arg(Text));
    return count;
}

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
    std::sort(tabs.begin(), tabs.end(),
              [](const QTextOption::Tab &a, const QTextOption::Tab &b) { return a.position < b.position; });
    QTextCursor c = FEditor->textCursor();
    QTextBlockFormat f;
    f.setTabPositions(tabs);
    c.mergeBlockFormat(f);
}
