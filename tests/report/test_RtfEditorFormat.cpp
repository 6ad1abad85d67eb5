// The text editor's paragraph dialog, font and colour controls, and its find and replace
// window: each change is checked in the RTF the editor saves.
#include "common/RecordingPrompts.h"
#include "common/TestHelpers.h"
#include "report/RtfEditorTestUtils.h"
#include "report/RtfReader.h"
#include "report/ui/FindReplaceForm.h"
#include "report/ui/ParagraphFormatForm.h"
#include "report/ui/RtfEditor.h"
#include "report/ui/RtfRuler.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFontComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <functional>
#include <gtest/gtest.h>

using namespace rich;

namespace {

// Keeps the text of message prompts only; other kinds of prompt leave no entry. The callback holds
// this object's address, so a sink must stay where it was built. Messages is declared before
// Prompts and so outlives it.
struct RtfFmtSink {
    QStringList Messages;
    TRecordingPrompts Prompts;
    RtfFmtSink()
    {
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                Messages << APrompt.Text;
        };
    }
};

// Runs the paragraph dialog with the test's function; messages go on to the prompts before.
struct RtfFmtParaHook {
    TRecordingPrompts Prompts;
    // The function's return value stands for the dialog's result, so a test returns
    // QDialog::Accepted or Rejected. The hook has to exist before the call that opens the dialog.
    explicit RtfFmtParaHook(std::function<int(TParagraphFormatForm &)> Hook)
    {
        Prompts.PassMessagesOn = true;
        Prompts.OnRun<TParagraphFormatForm>(std::move(Hook));
    }
};

// Two paragraphs: the first centred with every indent and spacing set, "at least" 18 pt; the
// second justified at one and a half lines.
const QByteArray RtfFmtSample =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n"
    "\\pard\\qc\\li360\\ri180\\fi-180\\sb120\\sa240\\sl360 Alpha beta gamma\\par\n"
    "\\pard\\qj\\sl360\\slmult1 Delta beta\\par\n}";

// Reads saved RTF back through the reader, so the tests judge what would be in the file, not the
// editor's own document. Only the blocks' own paragraphs are gathered, in document order; table
// cells are not visited.
std::vector<TParagraph> RtfFmtParas(const QByteArray &Rtf)
{
    std::vector<TParagraph> out;
    // The range binds to a member of the temporary document, which keeps the whole document alive
    // until the loop ends.
    for (const TSection &s : ReadRtf(Rtf).Sections)
        for (const TBlock &b : s.Blocks)
            out.insert(out.end(), b.Para.begin(), b.Para.end());
    return out;
}

// The caption must match exactly, ampersands included. A missing one is reported by name before
// null is returned.
QAction *RtfFmtMenuItem(QMenu *Menu, const QString &Caption)
{
    for (QAction *a : Menu->actions())
        if (a->text() == Caption)
            return a;
    ADD_FAILURE() << "no menu item " << Caption.toStdString();
    return nullptr;
}

} // namespace

// Each case loads the sample, edits one paragraph through the dialog and reads the saved RTF
// again. The expected format is the loaded one with just the named fields changed, so an attribute
// that changes unasked fails the case too.
TEST(RtfEditorFormat, ParagraphDialogShowsAndWritesTheParagraph)
{
    struct Case {
        const char *Name;
        // Must be 0 or 1: the checks below reach the other paragraph as 1 - Paragraph.
        int Paragraph;
        std::function<void(TParagraphFormatForm &)> Edit;
        // Serves both as the dialog's answer and as the value EditParagraph must return.
        bool Accept;
        std::function<void(TParaFormat &)> Expect; // on the paragraph as loaded
    } const cases[] = {
        {"indents and spacing", 0,
         [](auto &f) {
             f.seLeftIndent->setValue(36);
             f.seRightIndent->setValue(0);
             f.seFirstIndent->setValue(12);
             f.seSpaceBefore->setValue(0);
             f.seSpaceAfter->setValue(3);
         },
         true,
         [](auto &p) {
             // The boxes take points and the model holds twips, 20 to a point: 36 becomes 720, 12
             // becomes 240, 3 becomes 60. Alignment and line spacing are not named here, so they
             // must come through unchanged.
             p.LeftIndent = 720, p.RightIndent = 0, p.FirstIndent = 240, p.SpaceBefore = 0, p.SpaceAfter = 60;
         }},
        {"alignment right", 0, [](auto &f) { f.rgAlignment->button(1)->click(); }, true,
         [](auto &p) { p.Align = TAlign::Right; }},
        {"line spacing 0 is single", 0, [](auto &f) { f.seLineSpacing->setValue(0); }, true,
         [](auto &p) { p.LineSpacing = 0; }},
        {"line spacing at least 20", 0, [](auto &f) { f.seLineSpacing->setValue(20); }, true,
         [](auto &p) { p.LineSpacing = 400; }},
        // The dialog cannot show one and a half lines or justification: untouched, both stay.
        {"justified, one and a half lines kept", 1, [](auto &f) { f.seLeftIndent->setValue(18); }, true,
         [](auto &p) { p.LeftIndent = 360; }},
        {"justified made left", 1, [](auto &f) { f.rgAlignment->button(0)->click(); }, true,
         [](auto &p) { p.Align = TAlign::Left; }},
        {"one and a half lines made at least 15", 1, [](auto &f) { f.seLineSpacing->setValue(15); }, true,
         [](auto &p) { p.LineSpacing = 300, p.LineMultiple = false; }},
        {"cancel", 0, [](auto &f) { f.seLeftIndent->setValue(100); }, false, [](auto &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomRtfEditor ed;
        ed.LoadFromString(RtfFmtSample);
        // Taken from the editor's own output, not from the sample, so that both sides of the
        // comparison have been through the same loading and saving.
        const std::vector<TParagraph> before = RtfFmtParas(ed.SaveToString());
        ASSERT_EQ(before.size(), 2u);
        // "Alpha" occurs only in the first paragraph and "Delta" only in the second, while "beta"
        // is in both and could not tell them apart.
        RtfEditorTest::SelectWord(ed, c.Paragraph == 0 ? QStringLiteral("Alpha") : QStringLiteral("Delta"));
        RtfFmtParaHook hook([&c](TParagraphFormatForm &f) {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Абзац"));
            c.Edit(f);
            return c.Accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        EXPECT_EQ(ed.EditParagraph(), c.Accept);
        const std::vector<TParagraph> after = RtfFmtParas(ed.SaveToString());
        ASSERT_EQ(after.size(), 2u);
        TParaFormat expected = before[size_t(c.Paragraph)].Format;
        c.Expect(expected);
        EXPECT_EQ(after[size_t(c.Paragraph)].Format, expected);
        // The paragraph outside the selection must keep its whole format, whichever of the two was
        // edited.
        EXPECT_EQ(after[size_t(1 - c.Paragraph)].Format, before[size_t(1 - c.Paragraph)].Format);
    }

    // What the dialog shows of the two paragraphs.
    TCustomRtfEditor ed;
    ed.LoadFromString(RtfFmtSample);
    QList<TParagraphAttrs> shown;
    // Rejecting leaves the document as it was, so one editor can show both paragraphs in turn.
    RtfFmtParaHook hook([&shown](TParagraphFormatForm &f) {
        shown << f.Attrs();
        // Filling the boxes must not count as an edit. The second paragraph shows 0 for its one
        // and a half lines, and only this flag tells that 0 from one the user typed to get single
        // spacing.
        EXPECT_FALSE(f.LineSpacingEdited());
        return int(QDialog::Rejected);
    });
    RtfEditorTest::SelectWord(ed, QStringLiteral("Alpha"));
    ed.EditParagraph();
    RtfEditorTest::SelectWord(ed, QStringLiteral("Delta"));
    ed.EditParagraph();
    ASSERT_EQ(shown.size(), 2);
    // In order: left, right and first-line indent, alignment, space before and after, line
    // spacing. The sample's twips divided by 20 give the points: 360 is 18, 180 is 9, 120 is 6,
    // 240 is 12. Alignment follows the button numbers: 0 left, 1 right, 2 centre.
    EXPECT_EQ(shown[0], (TParagraphAttrs{18, 9, -9, 2, 6, 12, 18}));
    // Justification has no button and shows as -1; spacing given as a multiple of lines shows as
    // 0.
    EXPECT_EQ(shown[1], (TParagraphAttrs{0, 0, 0, -1, 0, 0, 0}));

    // A selection over both paragraphs sets both.
    QTextCursor all(ed.Editor()->document());
    all.select(QTextCursor::Document);
    ed.Editor()->setTextCursor(all);
    // Sets the attributes without a dialog. Spacing 0 has to clear both the "at least" 18 pt of
    // the first paragraph and the one and a half lines of the second.
    ed.SetParagraphAttrs({10, 0, 0, 2, 0, 0, 0});
    for (const TParagraph &p : RtfFmtParas(ed.SaveToString())) {
        EXPECT_EQ(p.Format.LeftIndent, 200);
        EXPECT_EQ(p.Format.Align, TAlign::Center);
        EXPECT_EQ(p.Format.LineSpacing, 0);
    }

    TParagraphFormatForm form;
    form.Load({18, 9, -9, 2, 6, 12, 18});
    QDir::current().mkpath(QStringLiteral("."));
    form.show();
    // Only the writing of the picture is checked; its look is not compared with anything.
    EXPECT_TRUE(form.grab().toImage().save(ScreenshotPath(QStringLiteral("rtf_editor_paragraph.png"))));
}

// The steps share one editor and build on each other: the attributes set first are looked up in
// the menus next and taken away last.
TEST(RtfEditorFormat, FontColourAndUnderlineControls)
{
    TCustomRtfEditor ed;
    ed.LoadFromString(RtfFmtSample);
    EXPECT_EQ(RtfColorItems().size(), 17);
    EXPECT_EQ(ed.ColorMenu->actions().size(), 17);
    EXPECT_EQ(ed.BackgroundMenu->actions().last()->text(), QStringLiteral("Авто"));

    // The size box and the font box apply to the selection and show the caret's text.
    RtfEditorTest::SelectWord(ed, QStringLiteral("beta"));
    ed.FontSize->setValue(20);
    ASSERT_GT(ed.FontName->count(), 1);
    // Picks an entry that differs from the current one, since choosing the same index again would
    // signal no change. The check above makes sure that index 1 exists.
    ed.FontName->setCurrentIndex(ed.FontName->currentIndex() == 0 ? 1 : 0);
    RtfFmtMenuItem(ed.ColorMenu, QStringLiteral("Красный"))->trigger();
    RtfFmtMenuItem(ed.BackgroundMenu, QStringLiteral("Желтый"))->trigger();
    RtfFmtMenuItem(ed.UnderlineStyle, QStringLiteral("Точками"))->trigger();
    TDocument doc;
    TCharFormat beta = RtfEditorTest::CharFormatOf(ed.SaveToString(), QStringLiteral("beta"), &doc);
    // The model counts font sizes in half-points, so 20 pt is stored as 40.
    EXPECT_EQ(beta.Size, 40);
    ASSERT_NE(doc.FontByNumber(beta.Font), nullptr);
    EXPECT_EQ(doc.FontByNumber(beta.Font)->Name, ed.FontName->currentFont().family());
    EXPECT_EQ(beta.Underline, TUnderline::Dotted);
    // Colours are indexes into the document's table and 0 is the automatic one, so a colour that
    // was set must be above 0. ASSERT is used because the indexes are looked up just below.
    ASSERT_GT(beta.Color, 0);
    ASSERT_GT(beta.Highlight, 0);
    EXPECT_EQ(doc.Colors[size_t(beta.Color)], (TColor{false, 255, 0, 0}));
    EXPECT_EQ(doc.Colors[size_t(beta.Highlight)], (TColor{false, 255, 255, 0}));
    const TCharFormat alpha = RtfEditorTest::CharFormatOf(ed.SaveToString(), QStringLiteral("Alpha"));
    // The sample names no size, so untouched text has the RTF default of 24 half-points, shown as
    // 12 in the size box further down.
    EXPECT_EQ(alpha.Size, 24);
    EXPECT_EQ(alpha.Color, 0);

    // Opening a menu checks the selection's own entry.
    emit ed.ColorMenu->aboutToShow();
    EXPECT_TRUE(RtfFmtMenuItem(ed.ColorMenu, QStringLiteral("Красный"))->isChecked());
    emit ed.UnderlineStyle->aboutToShow();
    EXPECT_TRUE(RtfFmtMenuItem(ed.UnderlineStyle, QStringLiteral("Точками"))->isChecked());
    RtfEditorTest::SelectWord(ed, QStringLiteral("Alpha"));
    EXPECT_EQ(ed.FontSize->value(), 12);
    emit ed.ColorMenu->aboutToShow();
    EXPECT_TRUE(RtfFmtMenuItem(ed.ColorMenu, QStringLiteral("Авто"))->isChecked());
    // The menu entries below act on the selection, so "beta" has to be selected again first.
    RtfEditorTest::SelectWord(ed, QStringLiteral("beta"));
    EXPECT_EQ(ed.FontSize->value(), 20);

    // Automatic and None take the attributes away again.
    RtfFmtMenuItem(ed.ColorMenu, QStringLiteral("Авто"))->trigger();
    RtfFmtMenuItem(ed.BackgroundMenu, QStringLiteral("Авто"))->trigger();
    RtfFmtMenuItem(ed.UnderlineStyle, QStringLiteral("Нет"))->trigger();
    beta = RtfEditorTest::CharFormatOf(ed.SaveToString(), QStringLiteral("beta"));
    EXPECT_EQ(beta.Color, 0);
    EXPECT_EQ(beta.Highlight, 0);
    EXPECT_EQ(beta.Underline, TUnderline::None);
    EXPECT_FALSE(ed.actUnderline->isChecked());

    // Size 0 in the box is no size: the text keeps its own.
    ed.FontSize->setValue(0);
    EXPECT_EQ(RtfEditorTest::CharFormatOf(ed.SaveToString(), QStringLiteral("beta")).Size, 40);
}

TEST(RtfEditorFormat, FindAndReplaceWindow)
{
    // Takes the "not found" messages, so that the test can read them and no box waits for an
    // answer.
    RtfFmtSink sink;
    TCustomRtfEditor ed;
    ed.LoadFromString("{\\rtf1\\ansi\\pard Beta one beta two {\\b beta} three\\par}");
    RtfEditorTest::SelectWord(ed, QStringLiteral("one"));
    TFindReplaceForm *find = ed.ShowFind(false);
    EXPECT_EQ(find->windowTitle(), QStringLiteral("Поиск"));
    // The word selected in the editor becomes the text to search for.
    EXPECT_EQ(find->edtFind->text(), QStringLiteral("one"));
    EXPECT_TRUE(find->edtReplace->isHidden());
    EXPECT_TRUE(find->btnReplaceAll->isHidden());

    // From the caret on, case-blind unless asked.
    find->edtFind->setText(QStringLiteral("BETA"));
    find->btnFindNext->click();
    // The plain text is "Beta one beta two beta three", with matches at 0, 9 and 18. The search
    // starts from the selected "one" and so finds 9, not the earlier match at 0.
    EXPECT_EQ(ed.Editor()->textCursor().selectionStart(), 9);
    find->chkMatchCase->setChecked(true);
    find->btnFindNext->click();
    EXPECT_EQ(sink.Messages, QStringList{QStringLiteral("Текст «BETA» не найден.")});
    find->edtFind->clear();
    EXPECT_FALSE(find->btnFindNext->isEnabled());

    // F3 repeats the last search; at the end only a beep, no message.
    sink.Messages.clear();
    find->chkMatchCase->setChecked(false);
    find->edtFind->setText(QStringLiteral("beta"));
    find->btnFindNext->click(); // the bold one
    ed.actFindNext->trigger();
    EXPECT_TRUE(sink.Messages.isEmpty());

    // Replace: the selection when it matches, then the next match; a selection that does not
    // match is only searched from.
    ed.Editor()->moveCursor(QTextCursor::Start);
    TFindReplaceForm *replace = ed.ShowFind(true);
    EXPECT_EQ(replace, find); // one window per editor
    EXPECT_EQ(replace->windowTitle(), QStringLiteral("Замена"));
    EXPECT_FALSE(replace->edtReplace->isHidden());
    replace->edtReplace->setText(QStringLiteral("gamma"));
    replace->btnReplace->click(); // nothing selected: finds the first
    EXPECT_EQ(ed.Editor()->textCursor().selectedText(), QStringLiteral("Beta"));
    replace->btnReplace->click();
    EXPECT_EQ(ed.Editor()->toPlainText(), QStringLiteral("gamma one beta two beta three"));
    // "gamma" is one character longer than "Beta", so the match that was at 9 is now at 10.
    EXPECT_EQ(ed.Editor()->textCursor().selectionStart(), 10);
    replace->btnReplaceAll->click();
    EXPECT_EQ(ed.Editor()->toPlainText(), QStringLiteral("gamma one gamma two gamma three"));
    QStringList bold; // a replacement keeps the format of what it replaced
    for (const TSection &s : ReadRtf(ed.SaveToString()).Sections)
        for (const TBlock &b : s.Blocks)
            for (const TParagraph &p : b.Para)
                for (const TInline &i : p.Items)
                    if (i.Format.Bold)
                        bold << i.Text;
    // Exactly one bold run, and no more than the word itself: the format neither got lost nor
    // spread to the text around it.
    EXPECT_EQ(bold, QStringList{QStringLiteral("gamma")});
    EXPECT_TRUE(sink.Messages.isEmpty());
    // No match is left, and that is reported; the successful run before it gave no message.
    replace->btnReplaceAll->click();
    EXPECT_EQ(sink.Messages, QStringList{QStringLiteral("Текст «beta» не найден.")});

    replace->resize(420, 150);
    EXPECT_TRUE(replace->grab().toImage().save(ScreenshotPath(QStringLiteral("rtf_editor_replace.png"))));
}

TEST(RtfEditorFormat, RulerMarkersSetTheIndents)
{
    const QByteArray source = "{\\rtf1\\ansi\\pard\\li720\\fi-360\\ri360 Hanging text\\par\\pard Plain\\par}";
    // A move is caused by no button though the left one is held, and after a release none is held.
    // sendEvent delivers at once, so the ruler's state can be checked right after each call.
    auto mouse = [](TRtfRuler *R, QEvent::Type Type, QPoint At) {
        const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(Type, QPointF(At), QPointF(R->mapToGlobal(At)), button, held, Qt::NoModifier);
        QApplication::sendEvent(R, &e);
    };
    struct Case {
        const char *Name;
        TRtfRuler::TMarker Marker;
        int Dx;                 // pixels
        // First counts from Left, and a pixel is 15 twips at 96 per inch. The source has left 720
        // and first -360, so the first line starts at 360. Moving left by 24 pixels adds 360 and
        // gives 1080; the first line stays at 360, hence -720. Drags past an edge stop there: the
        // first line at 0 is -720 from a left indent of 720.
        int Left, First, Right; // twips after the drag
    } const cases[] = {
        // The left marker carries the other lines; the first line stays where it was.
        {"left 24 px right", TRtfRuler::mkLeft, 24, 1080, -720, 360},
        {"first line 12 px right", TRtfRuler::mkFirst, 12, 720, -180, 360},
        {"first line past the edge", TRtfRuler::mkFirst, -500, 720, -720, 360},
        {"left past the edge", TRtfRuler::mkLeft, -500, 0, 360, 360},
        {"right 12 px right", TRtfRuler::mkRight, 12, 720, -360, 180},
        {"right past the edge", TRtfRuler::mkRight, 2000, 720, -360, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomRtfEditor ed;
        ed.resize(700, 300);
        // The guide line counts as visible only while the window around it is shown.
        ed.show();
        ed.LoadFromString(source);
        const TParaFormat plain = RtfFmtParas(ed.SaveToString()).back().Format;
        TRtfRuler *r = ed.Ruler();
        // 36 pt and 18 pt at 96 pixels per inch.
        EXPECT_EQ(r->MarkerX(TRtfRuler::mkLeft) - r->MarkerX(TRtfRuler::mkFirst), 24);
        // MarkerX is the marker's left edge; half the width more puts the press in its middle.
        const int x = r->MarkerX(c.Marker) + TRtfRuler::MarkerWidth / 2;
        // The first-line marker is gripped near the top of the ruler, the other two near the
        // bottom.
        const int y = c.Marker == TRtfRuler::mkFirst ? 5 : r->height() - 6;
        mouse(r, QEvent::MouseButtonPress, {x, y});
        ASSERT_TRUE(r->Dragging());
        mouse(r, QEvent::MouseMove, {x + c.Dx, y});
        EXPECT_TRUE(r->GuideLine()->isVisible());
        mouse(r, QEvent::MouseButtonRelease, {x + c.Dx, y});
        EXPECT_FALSE(r->Dragging());
        EXPECT_FALSE(r->GuideLine()->isVisible());
        const std::vector<TParagraph> paras = RtfFmtParas(ed.SaveToString());
        ASSERT_EQ(paras.size(), 2u);
        EXPECT_EQ(paras[0].Format.LeftIndent, c.Left);
        EXPECT_EQ(paras[0].Format.FirstIndent, c.First);
        EXPECT_EQ(paras[0].Format.RightIndent, c.Right);
        // The drag must reach only the first paragraph.
        EXPECT_EQ(paras[1].Format, plain);
    }

    // A press off the markers starts nothing.
    TCustomRtfEditor ed;
    ed.resize(700, 300);
    ed.show();
    ed.LoadFromString(source);
    // The press is 60 pixels right of the left marker, and the first-line marker lies 24 pixels to
    // its other side, so neither is hit.
    mouse(ed.Ruler(), QEvent::MouseButtonPress, {ed.Ruler()->MarkerX(TRtfRuler::mkLeft) + 60, 13});
    EXPECT_FALSE(ed.Ruler()->Dragging());
}

// The font dialog starts from the selection's font and applies the chosen one to it; a cancelled
// dialog changes nothing.
TEST(RtfEditorFormat, FontDialogShowsAndAppliesTheSelectionsFont)
{
    TCustomRtfEditor ed;
    ed.LoadFromString(RtfFmtSample);
    QFont offered;
    // Captured by reference, so the one hook below serves both runs: cancelled first, accepted
    // after the flag is turned.
    bool accept = false;
    TRecordingPrompts prompts;
    prompts.OnRun<QFontDialog>([&](QFontDialog &ADialog) {
        EXPECT_EQ(ADialog.windowTitle(), QStringLiteral("Шрифт"));
        QFont font = ADialog.currentFont();
        offered = font;
        font.setPointSize(17);
        font.setItalic(true);
        font.setStrikeOut(true);
        // The font is changed in both runs, so the cancelled one proves that a choice already made
        // in the dialog is dropped.
        ADialog.setCurrentFont(font);
        if (accept)
            ADialog.accept();
        else
            ADialog.reject();
        return ADialog.result();
    });
    RtfEditorTest::SelectWord(ed, QStringLiteral("beta"));
    const TCharFormat before = RtfEditorTest::CharFormatOf(ed.SaveToString(), QStringLiteral("beta"));
    EXPECT_FALSE(ed.EditFont());
    EXPECT_EQ(RtfEditorTest::CharFormatOf(ed.SaveToString(), QStringLiteral("beta")), before);
    // Still the font offered in the cancelled run, with the model's half-points turned into
    // points.
    EXPECT_EQ(offered.pointSize(), before.Size / 2);
    EXPECT_EQ(offered.bold(), before.Bold);

    accept = true;
    ASSERT_TRUE(ed.actFont != nullptr);
    // Goes through the action this time, which checks that it is connected to the same dialog.
    ed.actFont->trigger();
    const TCharFormat beta = RtfEditorTest::CharFormatOf(ed.SaveToString(), QStringLiteral("beta"));
    // 17 pt in half-points.
    EXPECT_EQ(beta.Size, 34);
    EXPECT_TRUE(beta.Italic);
    EXPECT_TRUE(beta.Strike);
    EXPECT_EQ(beta.Bold, before.Bold);
    // Text outside the selection keeps its font.
    EXPECT_EQ(RtfEditorTest::CharFormatOf(ed.SaveToString(), QStringLiteral("Alpha")).Size, 24);
    EXPECT_EQ(ed.FontSize->value(), 17);
}

// The editor's bars, title and status line speak Russian.
TEST(RtfEditorFormat, BarsAndStatusAreRussian)
{
    TCustomRtfEditor ed;
    QStringList texts;
    for (QToolBar *bar : {ed.EditBar(), ed.FormatBar()})
        for (QAction *a : bar->actions())
            if (!a->isSeparator() && !a->text().isEmpty())
                texts << a->text();
    // With no captions gathered the loop below would pass without checking anything.
    ASSERT_FALSE(texts.isEmpty());
    for (const QString &t : texts) {
        bool latin = false;
        for (QChar c : t)
            latin = latin || (c.isLetter() && c.unicode() < 0x80);
        // An ASCII letter marks a caption as untranslated, unless the caption contains "HTML";
        // that one is let through whole.
        EXPECT_FALSE(latin && !t.contains(QStringLiteral("HTML"))) << t.toStdString();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Полужирный")));
    EXPECT_TRUE(texts.contains(QStringLiteral("&Шрифт...")));
    EXPECT_EQ(ed.FileName(), QStringLiteral("Без имени"));
    EXPECT_TRUE(ed.LineColText().startsWith(QStringLiteral("Стр:")));
}
