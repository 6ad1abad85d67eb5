// The report text editor: RTF in, edits through its actions, RTF out with what Qt cannot show
// kept; tab positions, search, status, paste defaults and the two host windows.
#include "common/RecordingPrompts.h"
#include "common/TestHelpers.h"
#include "report/RichTextQt.h"
#include "report/RtfReader.h"
#include "report/ui/ReportRtfEditor.h"
#include "report/ui/RtfEditor.h"
#include "report/ui/TabsForm.h"

#include "RichTestFixtures.h"
#include "base/u_Errors.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

#include <utility>

using namespace rich;

namespace {

// An equation field and a metafile picture, neither of which Qt can show.
const QByteArray RtfEdOpaqueSample = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n"
                                     "\\pard\\plain Alpha beta gamma\\par\n"
                                     "\\pard {\\field{\\*\\fldinst EQ \\\\f(1;2)}{\\fldrslt 1/2}}\\par\n"
                                     "\\pard {\\pict\\wmetafile8\\picw100\\pich50\\picwgoal1500\\pichgoal750 "
                                     "010009000003220000000000\n0500000002010100000005000000}\\par\n}";

// Appends to the caller's lists in reading order, so two documents compare equal only if their
// pictures and fields also keep their order. A field's instruction is taken as plain text, while
// its result is walked in turn, so pictures and fields nested in a result are gathered too.
void RtfEdCollect(const std::vector<TInline> &Items, std::vector<TPicture> &Pics, QStringList &Fields)
{
    for (const TInline &item : Items) {
        // Picture is a range, not a single value, so an item with an empty one adds nothing.
        if (item.Kind == TInlineKind::Picture)
            Pics.insert(Pics.end(), item.Picture.begin(), item.Picture.end());
        if (item.Kind == TInlineKind::Field) {
            Fields << PlainText(item.Instruction);
            RtfEdCollect(item.Result, Pics, Fields);
        }
    }
}

// Pictures and field instructions of a document, paragraphs and table cells alike.
std::pair<std::vector<TPicture>, QStringList> RtfEdOpaqueParts(const TDocument &D)
{
    std::pair<std::vector<TPicture>, QStringList> out;
    for (const TSection &s : D.Sections)
        for (const TBlock &b : s.Blocks) {
            // A block's paragraphs are visited before its tables. Within a cell only the
            // paragraphs are walked.
            for (const TParagraph &p : b.Para)
                RtfEdCollect(p.Items, out.first, out.second);
            for (const TTable &t : b.Tab)
                for (const TRow &r : t.Rows)
                    for (const TCell &c : r.Cells)
                        for (const TParagraph &p : c.Paragraphs)
                            RtfEdCollect(p.Items, out.first, out.second);
        }
    return out;
}

// Collects the text of message prompts in the order they come; prompts of other kinds are not
// recorded. The hook captures this, so a guard must stay where it was built and not be copied.
// Messages keeps growing, so a test that checks several steps clears it between them.
struct RtfEdSinkGuard {
    QStringList Messages;
    TRecordingPrompts Prompts;
    RtfEdSinkGuard()
    {
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                Messages << APrompt.Text;
        };
    }
};

// Finds the first match from the start of the document, wherever the editor's cursor was, and
// makes it the selection the next action works on. The search ignores case, which is Qt's default,
// and a word that is absent gives a null cursor.
QTextCursor RtfEdSelect(QTextEdit *E, const QString &Word)
{
    QTextCursor c = E->document()->find(Word);
    E->setTextCursor(c);
    return c;
}

// A failed ASSERT leaves only this helper, which is why it returns void; the calling test goes on
// with its next picture.
void RtfEdShot(QWidget &W, const char *Name)
{
    W.show();
    const QImage shot = W.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(ScreenshotPath(QString::fromLatin1(Name))));
}

} // namespace

// Positions are kept as whole points, so showing one again may not give back what was typed. 10 mm
// is 28.35 points, kept as 28, and 28 points are shown as 9.88 mm.
TEST(RtfEditor, TabPositionsInEveryUnit)
{
    struct Case {
        const char *Text;
        // The unit meant when the text names none, and also the unit of the shown text. A suffix
        // in the text wins: "1 in" under centimeters is 72 points and is shown as 2.54 cm.
        TTabUnit Unit;
        int Points;
        const char *Shown;
    } const cases[] = {
        {"2.5", TTabUnit::Centimeters, 71, "2.5 cm"}, {"1 in", TTabUnit::Centimeters, 72, "2.54 cm"},
        {"1", TTabUnit::Inches, 72, "1 in"},          {"10", TTabUnit::Millimeters, 28, "9.88 mm"},
        {" 36 PT ", TTabUnit::Inches, 36, "0.5 in"},  {"2", TTabUnit::Picas, 24, "2 pi"},
        {"3pi", TTabUnit::Points, 36, "36 pt"},       {"0,5", TTabUnit::Inches, 36, "0.5 in"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        // A value no case expects, so a position that was never parsed cannot pass for a right
        // one.
        int pt = -1;
        if (QString::fromLatin1(c.Text) == QLatin1String("0,5") && QLocale().decimalPoint() != u',')
            continue; // the comma is the separator of some users only
        pt = ParseTabPosition(QString::fromLatin1(c.Text), c.Unit);
        EXPECT_EQ(pt, c.Points);
        EXPECT_EQ(FormatTabPosition(pt, c.Unit), QString::fromLatin1(c.Shown));
    }
    // 71 points are 2.5047 cm: two decimals are kept and the trailing zero is dropped.
    EXPECT_EQ(FormatTabPosition(71, TTabUnit::Centimeters), QStringLiteral("2.5 cm"));
    // Nothing at all, no number, a unit without a number, a number too large for a double, and a
    // word that number parsers may take for a value. Each must end in the same message rather than
    // in some position.
    for (const char *bad : {"", "abc", "cm", "1e400", "nan"}) {
        SCOPED_TRACE(bad);
        try {
            ParseTabPosition(QString::fromLatin1(bad), TTabUnit::Centimeters);
            ADD_FAILURE() << "accepted";
        } catch (const EQvError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Неверная позиция табуляции."));
        }
    }
}

// The editor works in points and RTF in twips, twenty to a point: the stops at 71 and 144 points
// become 1420 and 2880. One indent step is 360 twips, or 18 points.
TEST(RtfEditor, EditsThroughActionsSaveAsControlWords)
{
    TCustomRtfEditor ed;
    ed.LoadFromString(RtfEdOpaqueSample);
    // Loading fills the document through the same object the user edits, so the modified flag has
    // to be down again afterwards.
    EXPECT_FALSE(ed.Editor()->document()->isModified());
    RtfEdSelect(ed.Editor(), QStringLiteral("beta"));
    ed.actBold->trigger();
    // Indent and tab stops belong to the paragraph, so they reach all of it though only "beta" is
    // selected. Bold stays with the selection.
    ed.actIndentMore->trigger();
    ed.SetTabStops({{71, QTextOption::LeftTab}, {72 * 2, QTextOption::CenterTab}});
    const QByteArray rtf = ed.SaveToString();
    EXPECT_TRUE(rtf.contains("\\b")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\li360")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\tx1420")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\tqc\\tx2880")) << rtf.constData();

    // The saved text is read back as a model, which ties each property to its paragraph or run;
    // the searches above only show that the control words occur.
    const TDocument back = ReadRtf(rtf);
    const TParagraph &first = back.Sections.at(0).Blocks.at(0).Para.at(0);
    EXPECT_EQ(first.Format.LeftIndent, 360);
    ASSERT_EQ(first.Format.Tabs.size(), 2u);
    EXPECT_EQ(first.Format.Tabs[0].Position, 1420);
    EXPECT_EQ(first.Format.Tabs[1].Kind, TTabKind::Center);
    // Bold on one word splits the paragraph into runs, so each flag comes from the run that holds
    // its word. Were the whole paragraph made bold, "Alpha" would carry it too and the second
    // check would fail.
    bool boldBeta = false, boldAlpha = false;
    for (const TInline &i : first.Items) {
        if (i.Text.contains(QStringLiteral("beta")))
            boldBeta = i.Format.Bold;
        if (i.Text.contains(QStringLiteral("Alpha")))
            boldAlpha = i.Format.Bold;
    }
    EXPECT_TRUE(boldBeta);
    EXPECT_FALSE(boldAlpha);
    EXPECT_EQ(ed.TabStops(),
              (QList<TCustomRtfEditor::TTabStop>{{71, QTextOption::LeftTab}, {144, QTextOption::CenterTab}}));
}

TEST(RtfEditor, OpaquePartsSurviveLoadEditSave)
{
    const std::vector<QByteArray> inputs{RtfEdOpaqueSample, richfix::BuilderRtf(richfix::PngPicture(30, 20))};
    for (const QByteArray &input : inputs) {
        TCustomRtfEditor ed;
        ed.LoadFromString(input);
        // A new cursor on a document stands at position 0, so the inserted text shifts everything
        // after it, the opaque parts included. They must be found again by where they now stand.
        QTextCursor c(ed.Editor()->document());
        c.insertText(QStringLiteral("Новое начало "));
        RtfEdSelect(ed.Editor(), QStringLiteral("Новое"));
        ed.actItalic->trigger();
        const QByteArray saved = ed.SaveToString();
        const auto before = RtfEdOpaqueParts(ReadRtf(input));
        const auto after = RtfEdOpaqueParts(ReadRtf(saved));
        // Both samples must contain a picture and a field, otherwise the comparisons below would
        // match empty lists and prove nothing.
        ASSERT_FALSE(before.first.empty());
        ASSERT_FALSE(before.second.isEmpty());
        EXPECT_EQ(after.first, before.first);
        EXPECT_EQ(after.second, before.second);
        EXPECT_TRUE(ReadRtf(saved).Sections.size() >= 1);
        EXPECT_TRUE(QString::fromLatin1(saved).contains(QStringLiteral("EQ")));
    }
}

// FindNext goes on from the current selection and does not wrap: the third search starts after
// "Two", finds nothing and tells the user, although an earlier "two" exists.
TEST(RtfEditor, FindReplaceAndNotFoundMessage)
{
    RtfEdSinkGuard sink;
    TCustomRtfEditor ed;
    ed.LoadFromString("{\\rtf1\\ansi one two one Two\\par}");
    EXPECT_TRUE(ed.FindNext(QStringLiteral("two")));
    EXPECT_EQ(ed.Editor()->textCursor().selectedText(), QStringLiteral("two"));
    EXPECT_TRUE(ed.FindNext(QStringLiteral("two"))); // case ignored: "Two"
    EXPECT_EQ(ed.Editor()->textCursor().selectedText(), QStringLiteral("Two"));
    EXPECT_FALSE(ed.FindNext(QStringLiteral("two")));
    EXPECT_EQ(sink.Messages, QStringList{QStringLiteral("Текст «two» не найден.")});

    sink.Messages.clear();
    // The replacement contains the word sought, so the search has to go on behind the inserted
    // text. Both matches lie before the cursor left by the searches above, so the replacement
    // covers the document from its start.
    EXPECT_EQ(ed.ReplaceAll(QStringLiteral("one"), QStringLiteral("oneone")), 2); // no endless loop
    EXPECT_EQ(ed.Editor()->toPlainText(), QStringLiteral("oneone two oneone Two"));
    // The last argument makes the match case-sensitive: only "Two" is replaced and "two" stays,
    // where the default would have counted 2.
    EXPECT_EQ(ed.ReplaceAll(QStringLiteral("Two"), QStringLiteral("3"), true), 1);
    EXPECT_TRUE(sink.Messages.isEmpty());
    EXPECT_EQ(ed.ReplaceAll(QStringLiteral("zzz"), QStringLiteral("y")), 0);
    EXPECT_EQ(sink.Messages, QStringList{QStringLiteral("Текст «zzz» не найден.")});
    // The search for "zzz" changed nothing and left no undo step, so a single undo takes back the
    // "3".
    ed.Editor()->undo();
    EXPECT_EQ(ed.Editor()->toPlainText(), QStringLiteral("oneone two oneone Two"));
}

// Line and column are counted from one: six steps right from the start of the second paragraph
// give column 7.
TEST(RtfEditor, StatusTextsAndEmptyDocument)
{
    TCustomRtfEditor ed;
    ed.LoadFromString("{\\rtf1\\ansi first\\par second line\\par}");
    EXPECT_EQ(ed.LineColText(), QStringLiteral("Стр:   1  Кол:   1"));
    EXPECT_EQ(ed.ModifiedText(), QString());
    QTextCursor c = ed.Editor()->textCursor();
    c.movePosition(QTextCursor::NextBlock);
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 6);
    ed.Editor()->setTextCursor(c);
    EXPECT_EQ(ed.LineColText(), QStringLiteral("Стр:   2  Кол:   7"));
    ed.Editor()->insertPlainText(QStringLiteral("x"));
    EXPECT_EQ(ed.ModifiedText(), QStringLiteral("Изменен"));

    // SaveToString(true) gives no bytes for a text without content, and bare paragraph marks count
    // as none. With false, an RTF document is written in every one of these cases.
    const std::pair<QByteArray, bool> empties[] = {
        {"", true}, {"{\\rtf1\\ansi \\par\\par}", true}, {"{\\rtf1\\ansi x\\par}", false}};
    for (const auto &[input, empty] : empties) {
        SCOPED_TRACE(input.constData());
        TCustomRtfEditor e;
        e.LoadFromString(input);
        EXPECT_EQ(e.SaveToString(true).isEmpty(), empty);
        EXPECT_TRUE(e.SaveToString(false).startsWith("{\\rtf"));
    }
}

// The pictures of a document are decoded only while their pixels fit one budget for the whole
// document; the rest are shown as boxes of their size, the user is told once, and saving writes
// every picture back as it came. A file larger than any RTF may be is refused unread.
TEST(RtfEditor, PicturesOverTheDocumentBudgetAreShownAsBoxesAndKept)
{
    RtfEdSinkGuard sink;
    QTemporaryDir dir;
    // One bit per pixel: 16.7 million pixels in two megabytes, a few kilobytes as PNG.
    QImage half(4096, 4096, QImage::Format_Mono);
    // The pixels of a new QImage are uninitialised; one value throughout makes the picture the
    // same on each run and lets PNG pack it small.
    half.fill(0);
    // Ties the picture size to the bound: two pictures of 16,777,216 pixels use up the budget
    // exactly and the third is the first one over it. If the bound changes, the test stops here
    // instead of failing further on.
    ASSERT_EQ(qint64(half.width()) * half.height() * 2, rich::MaxDocumentPicturePixels);
    QByteArray png;
    {
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && half.save(&buffer, "PNG"));
    }
    const QByteArray pict = "{\\pict\\pngblip\\picw4096\\pich4096 " + png.toHex() + "}";
    const QString name = dir.filePath(QStringLiteral("three.rtf"));
    WriteTestFile(name, "{\\rtf1\\ansi " + pict + "\\par " + pict + "\\par " + pict + "\\par}");
    TCustomRtfEditor ed;
    ASSERT_TRUE(ed.LoadFromFile(name));
    EXPECT_EQ(sink.Messages, QStringList{rich::WithheldPicturesText(1)});
    QList<QSize> shown;
    // Each picture stands in its own paragraph and so has a fragment of its own; adjacent
    // characters of equal format would share one. The image format holds only a name, under which
    // the document keeps the picture itself as a resource.
    for (QTextBlock b = ed.Editor()->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                shown << ed.Editor()
                             ->document()
                             ->resource(QTextDocument::ImageResource,
                                        QUrl(it.fragment().charFormat().toImageFormat().name()))
                             .value<QImage>()
                             .size();
    // The size must be sure before the list is indexed below.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], QSize(4096, 4096));
    EXPECT_EQ(shown[1], QSize(4096, 4096));
    // The box has to stay under 1,048,576 pixels, a sixteenth of the picture it is shown for.
    EXPECT_LT(qint64(shown[2].width()) * shown[2].height(), 4096 * 4096 / 16) << shown[2].width();
    // The search is for one unbroken run of lower-case hexadecimal, so the writer must neither
    // wrap the picture's data nor change its letter case.
    EXPECT_EQ(ed.SaveToString(false).count(png.toHex()), 3);

    // Too large to read: refused with the reason, the text kept.
    const QString big = dir.filePath(QStringLiteral("big.rtf"));
    WriteTestFile(big, "{\\rtf1 x}");
    // Growing the file avoids building its contents in memory. One byte over the bound is reported
    // as 129 MB, since the size is rounded up and so does not look equal to the 128 MB allowed.
    ASSERT_TRUE(QFile::resize(big, rich::RtfMaxFileBytes + 1));
    sink.Messages.clear();
    EXPECT_FALSE(ed.LoadFromFile(big));
    EXPECT_EQ(sink.Messages,
              QStringList{QStringLiteral("Не удалось открыть файл \"big.rtf\": файл размером 129 МБ "
                                         "больше допустимых 128 МБ")});
    // The refused load left the earlier document whole, the undecoded picture included.
    EXPECT_EQ(ed.SaveToString(false).count(png.toHex()), 3);
}

TEST(RtfEditor, FilesAndLinks)
{
    RtfEdSinkGuard sink;
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("a.rtf"));
    const QString deep = dir.filePath(QStringLiteral("deep.rtf"));
    {
        // The inner scope closes the file, so its bytes are flushed before the editor reads it.
        QFile f(deep);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 5001 groups are opened, past the 1000 the reader goes down to.
        f.write("{\\rtf1 " + QByteArray(5000, '{'));
    }
    TCustomRtfEditor ed;
    ed.LoadFromString("{\\rtf1\\ansi keep me\\par}");
    // A file the reader refuses is named with the reader's reason.
    const std::pair<QString, QString> refused[] = {
        {dir.filePath(QStringLiteral("missing.rtf")),
         QStringLiteral("Не удалось открыть файл \"missing.rtf\": файл не найден")},
        {deep, QStringLiteral(
                   "Не удалось открыть файл \"deep.rtf\": ошибка чтения RTF: вложенность групп глубже 1000")},
    };
    // The message names the file without its folder, and the text held before the attempt stays.
    for (const auto &[bad, message] : refused) {
        sink.Messages.clear();
        EXPECT_FALSE(ed.LoadFromFile(bad));
        EXPECT_EQ(sink.Messages, QStringList{message});
        EXPECT_EQ(ed.Editor()->toPlainText(), QStringLiteral("keep me"));
    }
    // Loading left the cursor at the start, so the mark lands before "keep me". It also sets the
    // modified flag, which a successful save must clear.
    ed.Editor()->insertPlainText(QStringLiteral("!"));
    ASSERT_TRUE(ed.SaveToFile(good));
    EXPECT_FALSE(ed.Editor()->document()->isModified());
    TCustomRtfEditor other;
    ASSERT_TRUE(other.LoadFromFile(good));
    EXPECT_EQ(other.Editor()->toPlainText(), QStringLiteral("!keep me"));
    // Saving does not create missing folders; it reports failure through its result.
    EXPECT_FALSE(ed.SaveToFile(dir.filePath(QStringLiteral("no/such/dir/x.rtf"))));

    // Only http, https and mailto pass. QUrl lowers the scheme's case, reads the drive letter of
    // "C:/" as a scheme, and finds no host in "http:relative".
    const std::pair<const char *, bool> links[] = {
        {"http://example.org/a", true}, {"HTTPS://example.org", true},  {"mailto:a@b.ru", true},
        {"file:///etc/passwd", false},  {"javascript:alert(1)", false}, {"C:/Windows/calc.exe", false},
        {"ftp://example.org", false},   {"http:relative", false},
    };
    for (const auto &[url, safe] : links) {
        SCOPED_TRACE(url);
        EXPECT_EQ(IsSafeLink(QUrl(QString::fromLatin1(url))), safe);
    }
}

// Pasting restyles the whole document, not just the inserted letters. The source is centered Arial
// at 20 points, so a paragraph left untouched would show up in the loop.
TEST(RtfEditor, PasteGivesTheWholeTextTheReportLook)
{
    TfrmReportRtfEditor w;
    TCustomRtfEditor &ed = *w.frEditor;
    ed.LoadFromString("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc\\f0\\fs40 first\\par second\\par}");
    QTextCursor c = ed.Editor()->textCursor();
    c.setPosition(3);
    ed.Editor()->setTextCursor(c);
    auto *mime = new QMimeData;
    mime->setText(QStringLiteral("XY"));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
    ed.Editor()->paste();
    EXPECT_EQ(ed.Editor()->toPlainText(), QStringLiteral("firXYst\nsecond"));
    // Position 3 plus the two pasted letters: restyling must not move the cursor.
    EXPECT_EQ(ed.Editor()->textCursor().position(), 5);
    for (QTextBlock b = ed.Editor()->document()->begin(); b.isValid(); b = b.next()) {
        EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
        EXPECT_EQ(b.blockFormat().lineHeight(), 150);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            EXPECT_EQ(it.fragment().charFormat().fontFamilies().toStringList().value(0),
                      QStringLiteral("Times New Roman"));
            EXPECT_EQ(it.fragment().charFormat().fontPointSize(), 12);
        }
    }
    const TDocument d = ReadRtf(ed.SaveToString());
    const TParaFormat &f = d.Sections.at(0).Blocks.at(0).Para.at(0).Format;
    EXPECT_EQ(f.Align, TAlign::Justify);
    // A line height of 150 percent is written as 360, since 240 stands for a single line when the
    // spacing is a multiple.
    EXPECT_EQ(f.LineSpacing, 360);
    EXPECT_TRUE(f.LineMultiple);
}

TEST(RtfEditor, SingleWindowOkCancelAndCtrlEnter)
{
    struct Case {
        const char *Name;
        // Takes the place of the modal loop: it acts on the window as the user would, and the
        // number it returns is what the window is taken to have ended with.
        std::function<int(TfrmReportRtfEditor &)> Run;
        bool Answer;
        bool Empty;
    } const cases[] = {
        {"ctrl+enter",
         [](TfrmReportRtfEditor &w) {
             w.show();
             QTest::keyClick(w.frEditor->Editor(), Qt::Key_Return, Qt::ControlModifier);
             // Read from the window rather than assumed, so the case passes only if the key press
             // accepted the dialog.
             return w.result();
         },
         true, false},
        {"cancel after edit",
         [](TfrmReportRtfEditor &w) {
             w.frEditor->Editor()->insertPlainText(QStringLiteral("changed"));
             return int(QDialog::Rejected);
         },
         false, true},
        {"ok on empty text",
         [](TfrmReportRtfEditor &w) {
             w.frEditor->Editor()->clear();
             return int(QDialog::Accepted);
         },
         true, true},
    };
    TRecordingPrompts prompts;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        prompts.OnRun<TfrmReportRtfEditor>(c.Run);
        // Old contents show that Edit sets the output in every case, cancel included, where it
        // becomes empty. Cancel and an accepted empty text therefore differ only in the returned
        // answer.
        QByteArray out = "stale";
        EXPECT_EQ(TfrmReportRtfEditor::Edit("{\\rtf1\\ansi text\\par}", out, QStringLiteral("Раздел"), 0),
                  c.Answer);
        EXPECT_EQ(out.isEmpty(), c.Empty);
        if (!c.Empty) {
            EXPECT_TRUE(out.contains("text"));
        }
    }
}

// There may be fewer texts than labels; the missing ones are blank. On OK the blanks at the end
// are dropped, so two texts under four labels come back as two, while a blank before a filled text
// is kept to hold its place.
TEST(RtfEditor, ListWindowDropsTrailingBlankTexts)
{
    const QStringList labels{QStringLiteral("1. Общие"), QStringLiteral("2. Здание"),
                             QStringLiteral("3. Пути"), QStringLiteral("4. Выводы")};
    const QList<QByteArray> values{"{\\rtf1\\ansi A\\par}", "{\\rtf1\\ansi B\\par}"};
    struct Case {
        const char *Name;
        std::function<int(TReportRtfEditorList &)> Run;
        bool Answer;
        int Count;
    } const cases[] = {
        {"ok untouched", [](TReportRtfEditorList &) { return int(QDialog::Accepted); }, true, 2},
        {"cancel", [](TReportRtfEditorList &) { return int(QDialog::Rejected); }, false, 2},
        {"every text cleared",
         [](TReportRtfEditorList &w) {
             for (int i = 0; i < 2; ++i) {
                 // Leaving a row stores its text and OK stores the row still shown, so both
                 // cleared texts reach the result.
                 w.lbList->setCurrentRow(i);
                 w.frEditor->Editor()->clear();
             }
             return int(QDialog::Accepted);
         },
         true, 0},
        {"text in the last item",
         [](TReportRtfEditorList &w) {
             w.lbList->setCurrentRow(3);
             // Descriptions were given for the first two items only; an item without one shows its
             // label.
             EXPECT_EQ(w.meDescr->toPlainText(), QStringLiteral("4. Выводы"));
             w.frEditor->Editor()->insertPlainText(QStringLiteral("D"));
             return int(QDialog::Accepted);
         },
         true, 4},
    };
    TRecordingPrompts prompts;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        prompts.OnRun<TReportRtfEditorList>(c.Run);
        // Edit changes the list it is given, so each case starts from a fresh copy.
        QList<QByteArray> v = values;
        EXPECT_EQ(TReportRtfEditorList::Edit(nullptr, QStringLiteral("Отчёт"), labels, v,
                                             {QStringLiteral("Описание"), QString()}, 0),
                  c.Answer);
        EXPECT_EQ(v.size(), c.Count);
        if (c.Count == 4) {
            EXPECT_TRUE(v[2].isEmpty());
            EXPECT_TRUE(v[3].contains("D"));
        }
    }
}

TEST(RtfEditor, Screenshots)
{
    TCustomRtfEditor ed;
    // A fixed size keeps the pictures comparable between runs.
    ed.resize(700, 400);
    ed.LoadFromString(richfix::BuilderRtf(richfix::PngPicture(30, 20)));
    RtfEdShot(ed, "rtf_editor.png");
    TfrmReportRtfEditor single;
    single.frEditor->LoadFromString(RtfEdOpaqueSample);
    RtfEdShot(single, "rtf_editor_single.png");
    TReportRtfEditorList list(nullptr, QStringLiteral("Отчёт"),
                              {QStringLiteral("1. Общие"), QStringLiteral("2. Здание")}, {RtfEdOpaqueSample},
                              {});
    RtfEdShot(list, "rtf_editor_list.png");
}

// The stop at 2880 twips is 144 points, or 5.08 cm. The dialog edits stops in points and uses the
// unit only to read and show them, and nothing reaches the paragraph until it is accepted.
TEST(RtfEditor, TabsDialogSetsClearsAndRedrawsInTheUnit)
{
    RtfEdSinkGuard sink;
    TCustomRtfEditor ed;
    ed.LoadFromString("{\\rtf1\\ansi\\pard\\tqr\\tx2880 a\\tab b\\par}");
    // The handler runs inside EditTabs below, in place of the modal loop.
    sink.Prompts.OnRun<TTabsForm>([&sink](TTabsForm &f) {
        auto shown = [&f] {
            QStringList out;
            for (int i = 0; i < f.lsbTabStopPositions->count(); ++i)
                out << f.lsbTabStopPositions->item(i)->text();
            return out;
        };
        EXPECT_EQ(shown(), QStringList{QStringLiteral("5.08 cm")});
        EXPECT_EQ(f.edtTabStopPosition->text(), QStringLiteral("5.08 cm"));
        EXPECT_EQ(f.grpAlignment->checkedId(), 2); // right
        // The button ids follow left, center, right as 0, 1 and 2; the checked one applies to the
        // next stop set.
        f.grpAlignment->button(0)->setChecked(true);
        f.edtTabStopPosition->setText(QStringLiteral("2.5"));
        // Enter in the position box sets the stop just as the button does.
        QTest::keyClick(f.edtTabStopPosition, Qt::Key_Return);
        f.edtTabStopPosition->setText(QStringLiteral("1 in"));
        f.grpAlignment->button(1)->setChecked(true);
        f.btnSet->click();
        // Stops are listed by position, not by order of entry: 72 points go between 71 and 144,
        // and the new stop becomes the current row.
        EXPECT_EQ(shown(), (QStringList{QStringLiteral("2.5 cm"), QStringLiteral("2.54 cm"),
                                        QStringLiteral("5.08 cm")}));
        EXPECT_EQ(f.lsbTabStopPositions->currentRow(), 1);
        f.edtTabStopPosition->setText(QStringLiteral("two"));
        // A position that cannot be read gives a message and leaves the three stops as they were.
        EXPECT_FALSE(f.SetStop());
        EXPECT_EQ(sink.Messages, QStringList{QStringLiteral("Неверная позиция табуляции.")});
        EXPECT_EQ(f.Stops().size(), 3);
        // The combo box rows follow the order of TTabUnit. The change of unit only redraws the
        // list, so 71 points come back exactly, not as a value worked out from "2.5 cm".
        f.cmbMeasurementUnits->setCurrentIndex(int(TTabUnit::Points));
        EXPECT_EQ(shown(),
                  (QStringList{QStringLiteral("71 pt"), QStringLiteral("72 pt"), QStringLiteral("144 pt")}));
        f.lsbTabStopPositions->setCurrentRow(2);
        f.btnClear->click(); // the last one: the new last is selected
        EXPECT_EQ(f.lsbTabStopPositions->currentRow(), 1);
        EXPECT_EQ(f.edtTabStopPosition->text(), QStringLiteral("72 pt"));
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(ed.EditTabs());
    // Takes the handler away once its dialog has been run.
    sink.Prompts.OnRun<TTabsForm>(nullptr);
    EXPECT_EQ(ed.TabStops(),
              (QList<TCustomRtfEditor::TTabStop>{{71, QTextOption::LeftTab}, {72, QTextOption::CenterTab}}));
    // A stop's kind is written before its position, and a left stop has no kind word: hence \tqc
    // only ahead of 1440.
    EXPECT_TRUE(ed.SaveToString().contains("\\tx1420\\tqc\\tx1440"));

    // With no stops there is no position to offer, and setting stays disabled while the box is
    // empty.
    TTabsForm empty;
    empty.Load({});
    EXPECT_TRUE(empty.edtTabStopPosition->text().isEmpty());
    EXPECT_FALSE(empty.btnSet->isEnabled());
    RtfEdShot(empty, "rtf_editor_tabs.png");
}
