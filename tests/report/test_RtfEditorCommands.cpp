// The text editor's context-menu commands: the underline kinds Qt draws as a single line,
// protected, disabled and hidden text, the special paste and the about box. Each change is read
// back from the RTF the editor saves.
#include "common/RecordingPrompts.h"
#include "report/RichTextDocx.h"
#include "report/RtfEditorTestUtils.h"
#include "report/RtfReader.h"
#include "report/ui/RtfEditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

using namespace rich;

namespace {

// The sample carries no underline, protection, disabling or hiding of its own, so a flag found in
// the saved RTF was put there by a command. Having a word on both sides of "beta" lets the tests
// see whether a change spread beyond the selection.
const QByteArray CmdSample = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n"
                             "\\pard Alpha beta gamma\\par\n}";

// The caret right after the first character of AWord.
void CmdCaretInside(TCustomRtfEditor &E, const QString &AWord)
{
    // find() returns a cursor that selects the word, and setPosition without KeepAnchor drops that
    // selection. For "beta" in "Alpha beta gamma" the selection starts at 6, so the caret lands at
    // 7, between "b" and "e". Both neighbours of the caret then belong to the word, and the format
    // at the caret is not that of the space before it. The word has to be in the document.
    QTextCursor c = E.Editor()->document()->find(AWord);
    c.setPosition(c.selectionStart() + 1);
    E.Editor()->setTextCursor(c);
}

// Compares the full caption, including the "&" of a mnemonic, and looks at the menu's own items
// without going down into submenus. A caption that is not found is recorded as a failure and gives
// nullptr.
QAction *CmdItem(QMenu *Menu, const QString &Caption)
{
    for (QAction *a : Menu->actions())
        if (a->text() == Caption)
            return a;
    ADD_FAILURE() << "no menu item " << Caption.toStdString();
    return nullptr;
}

QString CmdText(const TCustomRtfEditor &E)
{
    return E.Editor()->document()->toPlainText();
}

} // namespace

// Runs the kinds in turn over one editor and the same word, so a row starts from whatever the row
// before it left. The kind is checked three ways: as the reader parses it, as the control word in
// the raw RTF, and as the check marks the user sees.
TEST(RtfEditorCommands, EveryUnderlineKindIsKeptAndShownChecked)
{
    const struct {
        const char *Caption;
        TUnderline Kind;
        const char *Word; // the RTF control word written
    } cases[] = {
        {"По словам", TUnderline::Words, "\\ulw"},         {"Двойное", TUnderline::Double, "\\uldb"},
        {"Толстое", TUnderline::Thick, "\\ulth"},          {"Точками", TUnderline::Dotted, "\\uld"},
        {"Волной", TUnderline::Wave, "\\ulwave"},          {"Сплошное", TUnderline::Single, "\\ul"},
        {"Штрих-точка", TUnderline::DashDot, "\\uldashd"},
    };
    TCustomRtfEditor ed;
    // QMenu::actions() returns separators as well as commands, so the number covers everything in
    // the menu and is larger than the seven rows above.
    EXPECT_EQ(ed.UnderlineStyle->actions().size(), 10);
    ed.LoadFromString(CmdSample);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Caption);
        // From a double line, so that a kind kept from before would show.
        RtfEditorTest::SelectWord(ed, QStringLiteral("beta"));
        // In the row for the double line itself this fires the same command twice in a row. The
        // kind must still be Double afterwards, so choosing a kind has to set it and not toggle
        // it.
        CmdItem(ed.UnderlineStyle, QStringLiteral("Двойное"))->trigger();
        CmdItem(ed.UnderlineStyle, QString::fromUtf8(c.Caption))->trigger();
        const QByteArray rtf = ed.SaveToString();
        EXPECT_EQ(RtfEditorTest::CharFormatOf(rtf, QStringLiteral("beta")).Underline, c.Kind);
        EXPECT_TRUE(rtf.contains(QByteArray(c.Word) + ' ') || rtf.contains(QByteArray(c.Word) + '\\'))
            << rtf.toStdString();
        EXPECT_EQ(RtfEditorTest::CharFormatOf(rtf, QStringLiteral("Alpha")).Underline, TUnderline::None);
        // The menu is never opened here, so its signal is sent by hand before the check marks are
        // read, giving it the same chance to refresh them as a real opening.
        emit ed.UnderlineStyle->aboutToShow();
        EXPECT_TRUE(CmdItem(ed.UnderlineStyle, QString::fromUtf8(c.Caption))->isChecked());
        EXPECT_TRUE(ed.actUnderline->isChecked());
    }
    // The underline button takes any kind away and gives a single line.
    ed.actUnderline->trigger();
    // The loop ends with "beta" selected and underlined by the last row's dash-dot line, so this
    // shows that the button removes a kind it would not itself have set.
    EXPECT_EQ(RtfEditorTest::CharFormatOf(ed.SaveToString(), QStringLiteral("beta")).Underline,
              TUnderline::None);
    // From a thick line the first press takes the underline off and the second puts one on. The
    // result is Single: the button does not go back to the kind that was there before.
    CmdItem(ed.UnderlineStyle, QStringLiteral("Толстое"))->trigger();
    ed.actUnderline->trigger();
    ed.actUnderline->trigger();
    EXPECT_EQ(RtfEditorTest::CharFormatOf(ed.SaveToString(), QStringLiteral("beta")).Underline,
              TUnderline::Single);
}

// Follows a flag through its whole life: set from the menu in one editor, saved, loaded into a
// second editor, shown there as a check mark, and cleared again.
TEST(RtfEditorCommands, ProtectedDisabledAndHiddenTextToggleAndSurviveASave)
{
    // Pointers to members let one loop body serve the three flags: Flag picks the field of the
    // format read back, and Action picks the editor's command that belongs to it.
    const struct {
        const char *Caption;
        bool TCharFormat::*Flag;
        QAction *TCustomRtfEditor::*Action;
        const char *Word;
    } cases[] = {
        {"&Защищенный", &TCharFormat::Protected, &TCustomRtfEditor::actProtected, "\\protect"},
        {"&Отключенный", &TCharFormat::Disabled, &TCustomRtfEditor::actDisabled, "\\disabled"},
        {"&Скрытый", &TCharFormat::Hidden, &TCustomRtfEditor::actHidden, "\\v"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Caption);
        TCustomRtfEditor ed;
        ed.LoadFromString(CmdSample);
        // The caller owns the menu. It is declared after the editor and so destroyed before it,
        // while the editor it was made from still exists.
        std::unique_ptr<QMenu> menu(ed.CreateContextMenu());
        QAction *item = CmdItem(menu.get(), QString::fromUtf8(c.Caption));
        // The menu must list the editor's own action and not a copy, or its check mark could
        // differ from the member's. The test stops here on a mismatch, because the item is used
        // right below.
        ASSERT_EQ(item, ed.*c.Action);
        RtfEditorTest::SelectWord(ed, QStringLiteral("beta"));
        EXPECT_FALSE(item->isChecked());
        item->trigger();
        const QByteArray rtf = ed.SaveToString();
        EXPECT_TRUE(RtfEditorTest::CharFormatOf(rtf, QStringLiteral("beta")).*c.Flag) << rtf.toStdString();
        // The words on either side are outside the selection and must come back without the flag.
        EXPECT_FALSE(RtfEditorTest::CharFormatOf(rtf, QStringLiteral("Alpha")).*c.Flag);
        EXPECT_FALSE(RtfEditorTest::CharFormatOf(rtf, QStringLiteral("gamma")).*c.Flag);
        // Read back: the item shows the state of the text at the caret.
        TCustomRtfEditor again;
        // A second editor knows nothing but the RTF, so its check marks can come only from what
        // was saved.
        again.LoadFromString(rtf);
        CmdCaretInside(again, QStringLiteral("beta"));
        EXPECT_TRUE((again.*c.Action)->isChecked());
        CmdCaretInside(again, QStringLiteral("gamma"));
        EXPECT_FALSE((again.*c.Action)->isChecked());
        // And off again.
        RtfEditorTest::SelectWord(again, QStringLiteral("beta"));
        (again.*c.Action)->trigger();
        EXPECT_FALSE(RtfEditorTest::CharFormatOf(again.SaveToString(), QStringLiteral("beta")).*c.Flag);
        // The space after the control word keeps the search from matching a longer word with the
        // same beginning, which matters most for the short "\v".
        EXPECT_FALSE(again.SaveToString().contains(QByteArray(c.Word) + ' '));
    }
    // Hidden text stays hidden in the report.
    TDocument doc = ReadRtf("{\\rtf1\\ansi Alpha {\\v beta} gamma\\par}");
    // This goes from the RTF reader straight to the WordprocessingML writer without an editor, so
    // it covers the report's path and not the editor's.
    EXPECT_TRUE(ToWordprocessingML(doc).Body.contains("<w:vanish/>"));
}

// Tries the refused edits one after another on a single editor, then shows that the neighbouring
// text can still be edited, and last lifts the protection and types in the same word.
TEST(RtfEditorCommands, ProtectedTextRefusesTypingDeletingAndPasting)
{
    TCustomRtfEditor ed;
    ed.LoadFromString("{\\rtf1\\ansi Alpha {\\protect beta} gamma\\par}");
    ed.show();
    const QString before = CmdText(ed);
    // The paste row needs something on the clipboard; with nothing there the text would stay the
    // same whether or not protection worked.
    QApplication::clipboard()->setText(QStringLiteral("X"));
    // Place sets the caret or selection and Act makes the edit. The selection "a beta g" starts
    // and ends in open text, yet the whole deletion has to be refused and not just the part over
    // "beta".
    const struct {
        const char *What;
        std::function<void()> Place;
        std::function<void()> Act;
    } refused[] = {
        {"typing inside", [&] { CmdCaretInside(ed, QStringLiteral("beta")); },
         [&] { QTest::keyClicks(ed.Editor(), QStringLiteral("zz")); }},
        {"backspace inside", [&] { CmdCaretInside(ed, QStringLiteral("beta")); },
         [&] { QTest::keyClick(ed.Editor(), Qt::Key_Backspace); }},
        {"delete of a selection across it",
         [&] { RtfEditorTest::SelectWord(ed, QStringLiteral("a beta g")); },
         [&] { QTest::keyClick(ed.Editor(), Qt::Key_Delete); }},
        {"typing over a selection", [&] { RtfEditorTest::SelectWord(ed, QStringLiteral("beta")); },
         [&] { QTest::keyClicks(ed.Editor(), QStringLiteral("q")); }},
        {"cut", [&] { RtfEditorTest::SelectWord(ed, QStringLiteral("beta")); },
         [&] { QTest::keyClick(ed.Editor(), Qt::Key_X, Qt::ControlModifier); }},
        {"paste", [&] { CmdCaretInside(ed, QStringLiteral("beta")); }, [&] { ed.actPaste->trigger(); }},
        {"enter", [&] { CmdCaretInside(ed, QStringLiteral("beta")); },
         [&] { QTest::keyClick(ed.Editor(), Qt::Key_Return); }},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.What);
        r.Place();
        r.Act();
        // The comparison is with the text from before the first row, so even a partial change,
        // such as open letters deleted around the protected word, would show here and in the rows
        // that follow.
        EXPECT_EQ(CmdText(ed), before);
    }
    // Beside it, and in the open text, editing goes on as usual.
    CmdCaretInside(ed, QStringLiteral("gamma"));
    QTest::keyClicks(ed.Editor(), QStringLiteral("Z"));
    // The caret stood after the "g" of "gamma", which puts the typed letter second in the word.
    EXPECT_EQ(CmdText(ed), QStringLiteral("Alpha beta gZamma"));
    RtfEditorTest::SelectWord(ed, QStringLiteral("Alpha"));
    QTest::keyClick(ed.Editor(), Qt::Key_Delete);
    // The selection covered "Alpha" without the space after it, so the result begins with that
    // space and the protected word next to it is untouched.
    EXPECT_EQ(CmdText(ed), QStringLiteral(" beta gZamma"));
    // The frame itself may lift the protection; then the text is open.
    RtfEditorTest::SelectWord(ed, QStringLiteral("beta"));
    // Protection stops edits to the text but not this command, which must work on a protected
    // selection or there would be no way to lift it.
    ed.actProtected->trigger();
    CmdCaretInside(ed, QStringLiteral("beta"));
    QTest::keyClicks(ed.Editor(), QStringLiteral("e"));
    // With the caret after the "b", typing "e" turns "beta" into "beeta".
    EXPECT_EQ(CmdText(ed), QStringLiteral(" beeta gZamma"));
}

TEST(RtfEditorCommands, PasteSpecialOffersTheClipboardsFormsAndPastesTheChosenOne)
{
    TRecordingPrompts prompts;
    QString chosen;
    bool accept = true;
    QStringList offered;
    // Acts for the user in the dialog: notes the forms listed, picks the wanted one and answers
    // with accept or cancel. The locals are captured by reference, so a row steers the next run
    // just by setting them.
    prompts.OnRun<TPasteSpecialForm>([&](TPasteSpecialForm &AForm) {
        offered.clear();
        for (int i = 0; i < AForm.List()->count(); ++i)
            offered << AForm.List()->item(i)->text();
        // If the wanted form is not in the list, the form's own current row is left as it is; the
        // comparison of the offered list then shows the difference.
        const auto found = AForm.List()->findItems(chosen, Qt::MatchExactly);
        if (!found.isEmpty())
            AForm.List()->setCurrentItem(found.first());
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    });
    TCustomRtfEditor ed;
    int afterPaste = 0;
    ed.FOnAfterPaste = [&] { ++afterPaste; };

    // Nothing to paste: the command is off.
    QApplication::clipboard()->clear();
    // The command follows the clipboard, and calling the method directly with an empty clipboard
    // must also report that nothing was pasted.
    EXPECT_FALSE(ed.actPasteSpecial->isEnabled());
    EXPECT_FALSE(ed.PasteSpecial());

    // Both an HTML and a plain form are set so that the dialog has two entries to choose from.
    // setMimeData takes ownership of the object, so the test does not delete it.
    auto *data = new QMimeData;
    data->setHtml(QStringLiteral("<b>жирный</b>"));
    data->setText(QStringLiteral("жирный"));
    QApplication::clipboard()->setMimeData(data);
    EXPECT_TRUE(ed.actPasteSpecial->isEnabled());
    // The bold flag tells the two forms apart: the word is the same, but only the HTML has it in a
    // b element. In the cancelled row Bold is not looked at.
    const struct {
        const char *Chosen;
        bool Accept;
        bool Pasted;
        bool Bold;
    } cases[] = {
        {"Неформатированный текст", true, true, false},
        {"Форматированный текст (HTML)", true, true, true},
        {"Неформатированный текст", false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Chosen) + (c.Accept ? "" : ", cancelled"));
        // Loading the sample again removes what the row before pasted; otherwise the cancelled row
        // would still find the word.
        ed.LoadFromString(CmdSample);
        QTextCursor end = ed.Editor()->textCursor();
        end.movePosition(QTextCursor::End);
        ed.Editor()->setTextCursor(end);
        chosen = QString::fromUtf8(c.Chosen);
        accept = c.Accept;
        afterPaste = 0;
        EXPECT_EQ(ed.PasteSpecial(), c.Pasted);
        EXPECT_EQ(offered, (QStringList{"Форматированный текст (HTML)", "Неформатированный текст"}));
        // The hook must run once for a paste that happened and not at all after a cancel.
        EXPECT_EQ(afterPaste, c.Pasted ? 1 : 0);
        EXPECT_EQ(CmdText(ed).contains(QStringLiteral("жирный")), c.Pasted);
        if (c.Pasted)
            EXPECT_EQ(RtfEditorTest::CharFormatOf(ed.SaveToString(), QStringLiteral("жирный")).Bold, c.Bold);
    }

    // A picture.
    QImage picture(6, 4, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    picture.fill(Qt::red);
    QApplication::clipboard()->setImage(picture);
    chosen = QStringLiteral("Рисунок");
    accept = true;
    ed.LoadFromString(CmdSample);
    EXPECT_TRUE(ed.PasteSpecial());
    // With a picture alone on the clipboard the text forms must not be offered, and the list from
    // the earlier rows has been replaced.
    EXPECT_EQ(offered, QStringList{"Рисунок"});
    EXPECT_TRUE(ed.SaveToString().contains("\\pngblip"));
    // The clipboard belongs to the whole application, so it is left empty for whatever runs next.
    QApplication::clipboard()->clear();
}

TEST(RtfEditorCommands, ContextMenuHoldsTheCommandsAndAboutNamesTheProgram)
{
    TRecordingPrompts prompts;
    TCustomRtfEditor ed;
    std::unique_ptr<QMenu> menu(ed.CreateContextMenu());
    QStringList captions;
    for (QAction *a : menu->actions())
        captions << a->text();
    // The captions are compared with their "&" mnemonics and their dots, so a change to either
    // fails here too.
    for (const char *c : {"Специальная &вставка...", "&Шрифт...", "&Абзац...", "&Табуляция...", "&Защищенный",
                          "&Отключенный", "&Скрытый", "О п&рограмме..."})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(c))) << c;
    // The about text goes through the prompts object, which records it, so no window waits for an
    // answer.
    ed.actAbout->trigger();
    const auto shown = prompts.OfKind(TRecordingPrompts::TPrompt::Message);
    // Must hold before the first element is read below.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Caption, QStringLiteral("О программе"));
    EXPECT_TRUE(shown[0].Text.contains(QStringLiteral("Quorvantile"))) << shown[0].Text.toStdString();
}
