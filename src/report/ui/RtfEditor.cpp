#include "report/ui/RtfEditor.h"

#include "base/u_HostServices.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "report/RichTextQt.h"
#include "report/ui/FindReplaceForm.h"
#include "report/ui/RtfEditorFiles.h"
#include "report/ui/RtfRuler.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontComboBox>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QStatusBar>
#include <QSysInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

TCustomRtfEditor::TCustomRtfEditor(QWidget *AParent) : QWidget(AParent), FFileName(RtfEditorUntitled())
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
    // A long document is laid out once: a bar that came with the first pass would narrow the text
    // and lay all of it out again (a large table twice as long).
    FEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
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
        if (!IsSafeLink(url))
            return;
        OpenWithDesktop(url);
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
    actBold = charAction(QStringLiteral("Полужирный"), QKeySequence::Bold, [](QTextCharFormat &f, bool on) {
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    });
    actItalic = charAction(QStringLiteral("Курсив"), QKeySequence::Italic,
                           [](QTextCharFormat &f, bool on) { f.setFontItalic(on); });
    actUnderline =
        charAction(QStringLiteral("Подчеркнутый"), QKeySequence::Underline, [](QTextCharFormat &f, bool on) {
            rich::SetUnderline(f, on ? rich::TUnderline::Single : rich::TUnderline::None);
        });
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
        connect(a, &QAction::triggered, this, [this, align] {
            FEditor->setAlignment(align);
            RefreshState();
        });
        FFormatBar->addAction(a);
        return a;
    };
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

void TCustomRtfEditor::About()
{
    UserPrompts().Message(
        this, TPromptIcon::Information, QStringLiteral("О программе"),
        QStringLiteral("Редактор текста RTF\n%1\nQt %2\n%3")
            .arg(QvApplicationTitle(), QString::fromLatin1(qVersion()), QSysInfo::prettyProductName()));
    FEditor->setFocus();
}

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

TFindReplaceForm *TCustomRtfEditor::ShowFind(bool Replace)
{
    if (!FFind)
        FFind = new TFindReplaceForm(this, this);
    FFind->Start(Replace, FEditor->textCursor().selectedText());
    FFind->show();
    FFind->raise();
    FFind->activateWindow();
    return FFind;
}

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
    const QStringList families = f.fontFamilies().toStringList();
    const QFont base = FEditor->document()->defaultFont();
    FontName->setCurrentFont(QFont(families.isEmpty() ? base.family() : families.front()));
    const double points = f.fontPointSize() > 0 ? f.fontPointSize() : base.pointSizeF();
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

bool TCustomRtfEditor::FindNext(const QString &Text, bool MatchCase, bool Quiet)
{
    FLastFind = Text;
    FLastMatchCase = MatchCase;
    const QTextDocument::FindFlags flags =
        MatchCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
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

bool TCustomRtfEditor::ReplaceNext(const QString &Text, const QString &By, bool MatchCase)
{
    QTextCursor c = FEditor->textCursor();
    const Qt::CaseSensitivity cs = MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (!Text.isEmpty() && c.hasSelection() && c.selectedText().compare(Text, cs) == 0)
        c.insertText(By); // keeps the match's character format
    FEditor->setTextCursor(c);
    return FindNext(Text, MatchCase);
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
        Warn(QStringLiteral("Текст «%1» не найден.").arg(Text));
    return count;
}
