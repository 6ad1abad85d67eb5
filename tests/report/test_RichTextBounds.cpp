// What a rich text may become once shown: the reader counts paragraphs, characters and objects as
// it reads and refuses past a caller's bounds, the editor's bounds among them, before the text is
// decoded; the editor's document shows tables and boxes within budgets of its own and keeps the
// rest whole. The documents that once took minutes and gigabytes are generated here.
#include "base/u_Errors.h"
#include "report/RichTextQt.h"
#include "report/RtfReader.h"
#include "report/RtfWriter.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// The reader's refusal of ARtf under ALimits; empty when it reads.
QString Refusal(const QByteArray &ARtf, const rich::TRtfTextLimits &ALimits)
{
    // Only EQvError is turned into text. Any other exception leaves the function and fails the
    // test, so a crash of another kind can't pass for a refusal.
    try {
        rich::ReadRtf(ARtf, ALimits);
        return QString();
    } catch (const EQvError &e) {
        return e.message();
    }
}

QString Reason(const QString &AText)
{
    // The reader puts this prefix before its reason. PlainTextOverLimits, tested below, gives the
    // bare reason without it.
    return QStringLiteral("Ошибка чтения RTF: ") + AText;
}

} // namespace

TEST(RichTextBounds, EachBoundHoldsAtItsValueAndRefusesOnePast)
{
    // The values let each bound be passed alone. Four paragraphs of six characters would make 24,
    // so the total of 12 can be exceeded while every paragraph is still within its own bound: 6 +
    // 6 + 1 = 13 in three paragraphs.
    const rich::TRtfTextLimits limits{
        .MaxParagraphs = 4, .MaxParagraphChars = 6, .MaxChars = 12, .MaxObjects = 2};
    const QString paragraphs =
        Reason(QStringLiteral("в документе больше допустимых 4 абзацев (с абзацами ячеек таблиц)"));
    const QString longParagraph =
        Reason(QStringLiteral("в документе есть абзац длиннее допустимых 6 знаков"));
    const QString chars = Reason(QStringLiteral("в документе больше допустимых 12 знаков"));
    const QString objects =
        Reason(QStringLiteral("в документе больше допустимых 2 рисунков, объектов, полей и закладок"));
    const struct {
        const char *Case;
        QByteArray Rtf;
        QString Refused; // empty: read
    } cases[] = {
        {"four paragraphs", "{\\rtf1 a\\par b\\par c\\par d\\par}", {}},
        {"five paragraphs", "{\\rtf1 a\\par b\\par c\\par d\\par e\\par}", paragraphs},
        {"the last one without its end", "{\\rtf1 a\\par b\\par c\\par d\\par e}", paragraphs},
        {"cells count as paragraphs",
         "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl a\\cell b\\cell c\\cell\\row d\\par "
         "e\\par}",
         paragraphs},
        {"so do the cells a row defines empty",
         "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\cellx3000\\cellx4000\\cellx5000\\pard\\intbl a\\cell\\row}",
         paragraphs},
        {"six characters", "{\\rtf1 abcdef\\par abcdef\\par}", {}},
        {"seven characters", "{\\rtf1 abcdef\\par abcdefg\\par}", longParagraph},
        {"a tab and a line break count", "{\\rtf1 abcd\\tab e\\line\\par}", longParagraph},
        {"decoded characters count once",
         "{\\rtf1\\ansi\\ansicpg1251 \\'e0\\'e1\\'e2\\'e3\\u1046?\\u1047?\\par}",
         {}},
        {"twelve in all", "{\\rtf1 abcdef\\par abcdef\\par}", {}},
        {"thirteen in all", "{\\rtf1 abcdef\\par abcdef\\par a\\par}", chars},
        {"two objects", "{\\rtf1 {\\pict\\pngblip 00}{\\*\\bkmkstart x}\\par}", {}},
        {"three objects", "{\\rtf1 {\\pict\\pngblip 00}{\\*\\bkmkstart x}\\page\\par}", objects},
        {"a field is one",
         "{\\rtf1 {\\field{\\*\\fldinst P}{\\fldrslt }}{\\pict\\wmetafile8 00}{\\object\\objemb{\\*\\objdata "
         "00}}\\par}",
         objects},
    };
    // The whole message is compared, so a document refused by a different bound than the one its
    // case is about fails too. The second loop shows that the refusals come from the limits and
    // not from malformed RTF.
    for (const auto &c : cases)
        EXPECT_EQ(Refusal(c.Rtf, limits), c.Refused) << c.Case;
    // Without bounds the same documents read.
    for (const auto &c : cases)
        EXPECT_EQ(Refusal(c.Rtf, {}), QString()) << c.Case;
}

TEST(RichTextBounds, TheEditorsBoundsAtTheirValues)
{
    // The documents are sized from the constants but the messages spell the numbers out, so
    // changing one of the editor's bounds fails here until the expected text is changed with it.
    const rich::TRtfTextLimits &limits = rich::EditorTextLimits;
    const QByteArray word = "abcdefg ";
    // Each \par ends an empty paragraph, so the count grows without adding any text and the
    // character bounds stay out of it.
    const auto paragraphs = [](qint64 ACount) {
        return "{\\rtf1 " + QByteArray("\\par ").repeated(ACount) + "}";
    };
    EXPECT_EQ(Refusal(paragraphs(limits.MaxParagraphs), limits), QString());
    EXPECT_EQ(
        Refusal(paragraphs(limits.MaxParagraphs + 1), limits),
        Reason(QStringLiteral("в документе больше допустимых 50000 абзацев (с абзацами ячеек таблиц)")));
    // One paragraph of 16384 letters is read, and the same with one more letter is refused. Its
    // length is far below the bound on the whole text.
    const QByteArray longest = QByteArray("a").repeated(limits.MaxParagraphChars);
    EXPECT_EQ(Refusal("{\\rtf1 " + longest + "\\par}", limits), QString());
    EXPECT_EQ(Refusal("{\\rtf1 " + longest + "a\\par}", limits),
              Reason(QStringLiteral("в документе есть абзац длиннее допустимых 16384 знаков")));
    // Eight characters a thousand times make a paragraph of 8,000, within the paragraph bound, and
    // 125 of them make exactly 1,000,000. The space after \par only ends the control word and
    // isn't counted, so the single "a" added below is character 1,000,001.
    const QByteArray line = word.repeated(1000) + "\\par ";
    EXPECT_EQ(Refusal("{\\rtf1 " + line.repeated(125) + "}", limits), QString());
    EXPECT_EQ(Refusal("{\\rtf1 " + line.repeated(125) + "a}", limits),
              Reason(QStringLiteral("в документе больше допустимых 1000000 знаков")));
    // Two paragraphs of 10,000 pictures reach the bound of 20,000 exactly, and one more picture in
    // a third, unended paragraph passes it.
    const QByteArray box = "{\\pict\\wmetafile8 00}";
    const QByteArray objects = (box.repeated(10'000) + "\\par ").repeated(2);
    EXPECT_EQ(Refusal("{\\rtf1 " + objects + "}", limits), QString());
    EXPECT_EQ(
        Refusal("{\\rtf1 " + objects + box + "}", limits),
        Reason(QStringLiteral("в документе больше допустимых 20000 рисунков, объектов, полей и закладок")));
}

TEST(RichTextBounds, HostileDocumentsAreRefusedBeforeTheyAreDecoded)
{
    // Three megabytes of paragraph ends, and paragraphs of 20 and 60 megabytes: they once took
    // half a gigabyte and minutes to show, or never finished their layout.
    EXPECT_EQ(
        Refusal("{\\rtf1 " + QByteArray("\\par").repeated(3 << 18) + "}", rich::EditorTextLimits),
        Reason(QStringLiteral("в документе больше допустимых 50000 абзацев (с абзацами ячеек таблиц)")));
    // The word has eight bytes, so shifting the megabytes by 17 gives the number of repeats: 20 <<
    // 17 is 2,621,440 words, or 20 MB, in one paragraph with no end.
    for (const qsizetype megabytes : {20, 60})
        EXPECT_EQ(Refusal("{\\rtf1 " + QByteArray("abcdefg ").repeated(megabytes << 17) + "}",
                          rich::EditorTextLimits),
                  Reason(QStringLiteral("в документе есть абзац длиннее допустимых 16384 знаков")));
    // Text in any code page, before it is decoded: four bytes are a character at least.
    EXPECT_EQ(Refusal("{\\rtf1\\ansi\\ansicpg936 " + QByteArray("\\'b0\\'a1").repeated(20000) + "}",
                      rich::EditorTextLimits),
              Reason(QStringLiteral("в документе есть абзац длиннее допустимых 16384 знаков")));
    // A font's or a bookmark's name has its bound whoever reads.
    const QByteArray name(rich::RtfMaxNameChars, 'n');
    // Empty limits switch off the caller's bounds, so what is tested here is the reader's own
    // bound on names. Both names are exactly at it and are read.
    EXPECT_EQ(Refusal("{\\rtf1{\\fonttbl{\\f0 " + name + ";}}{\\*\\bkmkstart " + name + "}x\\par}", {}),
              QString());
    // Each document has just one name that is a character too long, so the font table and the
    // bookmark are checked separately.
    for (const QByteArray &rtf :
         {"{\\rtf1{\\fonttbl{\\f0 " + name + "n;}}x\\par}", "{\\rtf1{\\*\\bkmkstart " + name + "n}x\\par}"})
        EXPECT_EQ(Refusal(rtf, {}),
                  Reason(QStringLiteral("имя шрифта или закладки длиннее допустимых 1024 знаков")));
}

TEST(RichTextBounds, PlainTextIsMeasuredByItsLines)
{
    const rich::TRtfTextLimits limits{.MaxParagraphs = 3, .MaxParagraphChars = 4, .MaxChars = 10};
    // Line ends aren't counted as characters, and \r\n, \r and \n each end one line. The first
    // text is 4 + 3 + 3 = 10 characters in three lines, just within. The second has four lines and
    // also 12 characters, and the paragraph bound is the one reported. Empty lines count as
    // paragraphs, so the fourth text has three.
    const struct {
        QByteArray Text;
        QString Refused;
    } cases[] = {
        {"abcd\r\nabc\nabc", {}},
        {"abcd\rabcd\r\nab\ncd",
         QStringLiteral("в документе больше допустимых 3 абзацев (с абзацами ячеек таблиц)")},
        {"abcde", QStringLiteral("в документе есть абзац длиннее допустимых 4 знаков")},
        {"\r\n\r\nabcd", {}},
        {"abcd\nabcd\nabc", QStringLiteral("в документе больше допустимых 10 знаков")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rich::PlainTextOverLimits(c.Text, limits), c.Refused) << c.Text.constData();
}

TEST(RichTextBounds, TablesAreShownWithinABudgetAndTheRestKeptWhole)
{
    // One row of 100 cells, repeated: 6,000 cells a table, so the second does not fit.
    QByteArray row = "\\trowd";
    // \cellx gives the right edge of a cell from the table's left side, so the edges have to grow
    // from cell to cell.
    for (int c = 1; c <= 100; ++c)
        row += "\\cellx" + QByteArray::number(c * 100);
    row += "\\pard\\intbl " + QByteArray("x\\cell ").repeated(100) + "\\row ";
    // The \pard paragraph without \intbl stands outside the table and parts the two, otherwise the
    // 120 rows would follow each other as one.
    const QByteArray rtf = "{\\rtf1 " + row.repeated(60) + "\\pard between\\par " + row.repeated(60) + "}";
    const rich::TDocument doc = rich::ReadRtf(rtf);
    QTextDocument shown;
    rich::ToTextDocument(doc, shown);
    int tables = 0;
    for (QTextFrame *frame : shown.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            ++tables;
            EXPECT_EQ(table->rows(), 60);
            EXPECT_EQ(table->columns(), 100);
        }
    // The second table is shown as a line of text that tells its row count. It must still come
    // back as the full table, which the comparison of the documents checks.
    EXPECT_EQ(tables, 1);
    EXPECT_TRUE(shown.toPlainText().contains(QStringLiteral("[Таблица: строк 60]")));
    EXPECT_TRUE(rich::FromTextDocument(shown) == doc);
}

TEST(RichTextBounds, BoxesBeyondTheDrawnOnesShareOneFrame)
{
    // Metafiles of one inch each: the first ones are drawn, the rest share the empty frame, and
    // every one comes back as it was.
    QByteArray body;
    // Each picture has a different \picw, so two boxes mixed up while they share one frame would
    // make the documents differ at the end.
    for (int i = 0; i < 2100; ++i)
        body += "{\\pict\\wmetafile8\\picw" + QByteArray::number(100 + i) +
                "\\pich100\\picwgoal1440\\pichgoal1440 0100}";
    const rich::TDocument doc = rich::ReadRtf("{\\rtf1 " + body + "\\par}");
    QTextDocument shown;
    rich::ToTextDocument(doc, shown);
    QStringList names;
    // Qt joins neighbouring characters of the same format into one fragment. Getting 2100
    // fragments therefore also shows that boxes with the same image name keep formats of their
    // own.
    for (auto it = shown.begin().begin(); !it.atEnd(); ++it)
        names << it.fragment().charFormat().toImageFormat().name();
    ASSERT_EQ(names.size(), 2100);
    // The first 2000 boxes have images of their own, indexes 0 to 1999, which leaves 100 for the
    // shared frame.
    EXPECT_EQ(names.count(QStringLiteral("qvrich-image:box")), 100);
    EXPECT_NE(names[1999], QStringLiteral("qvrich-image:box"));
    EXPECT_EQ(names[2000], QStringLiteral("qvrich-image:box"));
    const QImage frame = shown.resource(QTextDocument::ImageResource, QUrl(names.back())).value<QImage>();
    EXPECT_EQ(frame.size(), QSize(16, 16));
    // The shown size comes from \picwgoal: 1440 twips are one inch, or 96 pixels at 96 dots per
    // inch, though \picw of this box says 100.
    EXPECT_EQ(shown.begin().begin().fragment().charFormat().toImageFormat().width(), 96);
    EXPECT_TRUE(rich::FromTextDocument(shown) == doc);
}

TEST(RichTextBounds, TheShownDocumentIsBuiltWithoutUndoStepsAndKeepsPictureBytes)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The declared sizes don't match the 3 by 2 image, and the second picture is marked as a
    // metafile while holding PNG bytes. Decoding and encoding the pictures again would change
    // them, so the bytes and sizes have to be carried through as read. The control codes 1 and 2
    // among the letters must return as well.
    const QByteArray rtf = "{\\rtf1 one\\par {\\pict\\pngblip\\picw1\\pich1 " + png.toHex() +
                           "}{\\pict\\emfblip\\picw10\\pich10 " + png.toHex() + "}\\par " +
                           QByteArray("\\'01\\'02x").repeated(3000) + "\\par}";
    const rich::TDocument doc = rich::ReadRtf(rtf);
    QTextDocument shown;
    rich::ToTextDocument(doc, shown);
    // Undo works for the user's edits, but there is no step that would take the loaded text itself
    // away.
    EXPECT_TRUE(shown.isUndoRedoEnabled());
    EXPECT_EQ(shown.availableUndoSteps(), 0);
    const rich::TDocument back = rich::FromTextDocument(shown);
    EXPECT_TRUE(back == doc);
    // The RTF written from both documents is compared too, since that is the form in which the
    // text is saved.
    EXPECT_EQ(rich::WriteRtf(back), rich::WriteRtf(doc));
}
