// The DOCX report engine on packages the tests build: placeholders split over runs, in tables and
// in a header; every saved document is read back by the engine and converted by LibreOffice.
#include "common/TestHelpers.h"

#include "base/FileUtils.h"
#include "base/UtoRTF.h"
#include "base/u_Errors.h"
#include "plan/u_BackImageList.h"
#include "report/PngChunks.h"
#include "report/WordRtf.h"
#include "report/WordStoryCheck.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <pugixml.hpp>
#include <zip.h>

#include <set>
#include <vector>

namespace {

// Put into the root element of each part built here, so that the fragments of the tests may use
// the "w:" and "r:" prefixes without declaring them. Another prefix, such as "wp:", has to be
// declared in the fragment itself.
const char *const WordNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// The section properties follow the body and give the numbers later tests count with: a page 11906
// twips wide less margins of 1701 and 850 leaves 9355 twips of text. The reference rIdH must match
// the relationship that WriteDocx writes for the header.
QByteArray WordDocXml(const QByteArray &Body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document ") + WordNs +
           "><w:body>" + Body +
           "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:pgSz w:w=\"11906\" "
           "w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"850\" w:bottom=\"1134\" w:left=\"1701\" "
           "w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
}

// The argument is raw XML, so a caller can put a "w:pPr" in front of the runs to give the
// paragraph a style, an alignment or a list.
QByteArray DocxPara(const QByteArray &Runs)
{
    return "<w:p>" + Runs + "</w:p>";
}

// Props is raw XML for the run properties, and an empty value leaves the element out. Text is not
// escaped. The space attribute keeps blanks at the ends of a run, which matters where a
// placeholder is split and its neighbours begin or end with a space.
QByteArray DocxRun(const QByteArray &Text, const QByteArray &Props = QByteArray())
{
    return "<w:r>" + (Props.isEmpty() ? QByteArray() : "<w:rPr>" + Props + "</w:rPr>") +
           "<w:t xml:space=\"preserve\">" + Text + "</w:t></w:r>";
}

// The grid is counted from the first row, so Rows must not be empty and the rows should be equally
// long. A cell gets one paragraph with one run even for an empty text, since a table cell has to
// end with a paragraph.
QByteArray DocxTable(const QList<QList<QByteArray>> &Rows)
{
    QByteArray t = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>";
    for (qsizetype c = 0; c < Rows.front().size(); ++c)
        t += "<w:gridCol w:w=\"2000\"/>";
    t += "</w:tblGrid>";
    for (const auto &row : Rows) {
        t += "<w:tr>";
        for (const QByteArray &cell : row)
            t += "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + DocxPara(DocxRun(cell)) +
                 "</w:tc>";
        t += "</w:tr>";
    }
    return t + "</w:tbl>";
}

// A package with a document, a header holding a placeholder, settings and the relationships.
void WriteDocx(const QString &FileName, const QByteArray &Body)
{
    // The parts are written as plain files into a directory that goes away with this object, and
    // then packed into FileName.
    QTemporaryDir dir;
    // A failed assertion leaves just this function; the test that called it runs on.
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path() + u'/';
    WriteTestFile(
        d + QStringLiteral("[Content_Types].xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/header1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
        "<Override PartName=\"/word/settings.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
        "</Types>");
    // The package relationships lead to the main part, and the main part's own relationships below
    // lead on to the header and the settings.
    WriteTestFile(
        d + QStringLiteral("_rels/.rels"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>");
    // rIdH is the identity the section properties in WordDocXml refer to; changing one without the
    // other detaches the header.
    WriteTestFile(d + QStringLiteral("word/_rels/document.xml.rels"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rIdH\" "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
                  "Target=\"header1.xml\"/><Relationship Id=\"rIdS\" "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
                  "Target=\"settings.xml\"/></Relationships>");
    // The header holds the same "{X}" as many test bodies. Tests use it to show that replacing in
    // the story leaves the header alone, and to read the first section's header text.
    WriteTestFile(d + QStringLiteral("word/header1.xml"),
                  QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:hdr ") +
                      WordNs + ">" + DocxPara(DocxRun("{X}")) + "</w:hdr>");
    // Settings begin with a tab stop alone, so an "updateFields" found in a saved document was put
    // there by the engine.
    WriteTestFile(d + QStringLiteral("word/settings.xml"),
                  QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:settings ") +
                      WordNs + "><w:defaultTabStop w:val=\"708\"/></w:settings>");
    WriteTestFile(d + QStringLiteral("word/document.xml"), WordDocXml(Body));
    ZipDirectory(d, FileName);
}

// One part of a saved package.
QByteArray PackagePart(const QString &FileName, const char *Part)
{
    // An unreadable package and an absent part both give an empty array, so a test that needs the
    // part has to check for its content or that it is not empty.
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(FileName).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    QByteArray data;
    if (zip_file_t *f = zip_fopen(zip, Part, 0)) {
        char buffer[4096];
        zip_int64_t got;
        // zip_fread gives 0 at the end and a negative number on an error, and the loop stops at
        // both. A part longer than the buffer is collected in steps of 4096 bytes.
        while ((got = zip_fread(f, buffer, sizeof buffer)) > 0)
            data.append(buffer, qsizetype(got));
        zip_fclose(f);
    }
    zip_close(zip);
    return data;
}

// GoogleTest makes a new fixture for each test, so the directory and the files in it are not
// shared between tests. Templates are written into Dir, which is why tests can name pictures and
// sub-templates beside them by a relative name.
class WordReportTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    // Path of the package Open wrote last. Tests that need one more part in it change this file
    // and then open it again themselves.
    QString Template;

    // Writes the body into a full package and opens it as a template. The file name is the same at
    // each call, so a second Open in a test overwrites the first package. A template that cannot
    // be read is recorded as a failure, but the report is still returned.
    std::unique_ptr<TWordReport> Open(const QByteArray &Body)
    {
        Template = Dir.path() + QStringLiteral("/template.docx");
        WriteDocx(Template, Body);
        auto r = TWordReport::CreateByTemplate(Template);
        EXPECT_TRUE(r->IsSupported()) << r->ErrorText().toStdString();
        return r;
    }

    // Saves, reads the result back with the engine and lets LibreOffice convert it; the saved story.
    QString SaveAndCheck(TWordReport &R, const QString &Name)
    {
        // The name keeps the saves of one test apart, so an earlier one can still be compared with
        // a later one.
        const QString out = Dir.path() + u'/' + Name + QStringLiteral(".docx");
        R.SaveAs(out);
        ExpectDocxValidates(out);
        // A second report reads the file from scratch and shares no state with R, so an edit that
        // reached the story but not the XML, or the other way round, shows up as a difference.
        auto back = TWordReport::Create(out);
        EXPECT_TRUE(back->IsSupported()) << Name.toStdString();
        pugi::xml_document doc;
        const QByteArray xml = PackagePart(out, "word/document.xml");
        // Parsed once more by pugixml directly, which does not depend on how the engine reads its
        // own output.
        EXPECT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size()))) << Name.toStdString();
        LastSaved = out;
        // The story kept up edit by edit is the one a fresh reading gives.
        EXPECT_EQ(back->StoryText(), R.StoryText()) << Name.toStdString();
        // The story from the file is returned, not the one in memory, so what a test expects is
        // checked against what was saved.
        return back->StoryText();
    }
    // The document SaveAndCheck wrote last, for looking into its parts. A plain SaveAs in a test
    // does not change it.
    QString LastSaved;
};

// Placeholders: "{X}" split over three runs, inside a table and in the header (not in the story).
QByteArray DocxThreePlaces()
{
    // The story reads "one {X} two\ra\a{X}\a\ab\ac\a\aend {x}\r": a paragraph ends with \r, a cell
    // with \a, and a row adds one more \a. The last placeholder is in lower case so that searches
    // must ignore case.
    return DocxPara(DocxRun("one ") + DocxRun("{") + DocxRun("X", "<w:b/>") + DocxRun("} two")) +
           DocxTable({{"a", "{X}"}, {"b", "c"}}) + DocxPara(DocxRun("end {x}"));
}

TEST_F(WordReportTest, LocateFindsAcrossRunsBothWaysWithWrapAndIgnoresCase)
{
    auto r = Open(DocxThreePlaces());
    const QString story = r->StoryText();
    // indexOf minds the case, so "{X}" finds the first two and "{x}" the third alone. The places
    // are 4, 14 and 28.
    const int first = int(story.indexOf(QStringLiteral("{X}")));
    const int second = int(story.indexOf(QStringLiteral("{X}"), first + 1));
    const int third = int(story.indexOf(QStringLiteral("{x}")));
    ASSERT_TRUE(first >= 0 && second > first && third > second);
    EXPECT_FALSE(story.contains(QStringLiteral("{X}{X}"))) << "header text stays out of the story";

    struct TStep {
        bool Forward;
        int Expected;
    };
    // From the start: forward runs 1, 2, 3 and wraps to 1; backward from there wraps to the last.
    const TStep steps[] = {{true, first},  {true, second},  {true, third},  {true, first},
                           {false, third}, {false, second}, {false, first}, {false, third}};
    r->MoveToStart();
    for (const TStep &s : steps) {
        // A search goes on from the selection the previous step left, so the order of the steps is
        // part of the test.
        ASSERT_TRUE(r->Locate(QStringLiteral("{x}"), s.Forward));
        EXPECT_EQ(r->SelStart(), s.Expected);
        EXPECT_EQ(r->SelectedText().toUpper(), QStringLiteral("{X}"));
    }
    // An absent text is an ordinary answer, false, while an empty one is an error of the caller
    // and throws.
    EXPECT_FALSE(r->Locate(QStringLiteral("{absent}"), true));
    EXPECT_THROW(r->Locate(QString(), true), EQvError);
}

// Backward searches look at several characters at a time: matches and other braces at every
// offset of such a block, the first character of the story included, are found in order.
TEST_F(WordReportTest, LocateBackwardFindsEveryPlaceholderAtAnyOffset)
{
    // The first placeholder stands at offset 0. After it come gaps of i % 11 letters, 0 to 10
    // long, so the following ones fall on shifting offsets, and each third is a "{y}" that shares
    // the braces but must not match.
    QByteArray text = "{x}";
    for (int i = 1; i < 40; ++i)
        text += QByteArray(std::size_t(i % 11), 'a') + (i % 3 == 0 ? "{y}" : "{x}");
    // The second paragraph ends in an unfinished "{X", close to the end of the story where the
    // wrapped search begins. It has to be passed over without reading beyond the end.
    auto r = Open(DocxPara(DocxRun(text)) + DocxPara(DocxRun("b{X")));
    const QString story = r->StoryText();
    // Collected from the end to the start, the order in which backward searches should meet them.
    std::vector<int> expected;
    // (A start of -1 would mean the end to lastIndexOf.)
    for (qsizetype at = story.size(); at > 0 && (at = story.lastIndexOf(QStringLiteral("{x}"), at - 1)) >= 0;)
        expected.push_back(int(at));
    // One at the start plus 39 from the loop less the 13 made "{y}", for i = 3, 6 up to 39, gives
    // 27.
    ASSERT_EQ(expected.size(), 27u);
    ASSERT_EQ(expected.back(), 0);
    // Nothing lies before the start, so the first backward search wraps at once and finds the last
    // match.
    r->MoveToStart();
    for (const int at : expected) {
        ASSERT_TRUE(r->Locate(QStringLiteral("{x}"), false));
        EXPECT_EQ(r->SelStart(), at);
    }
    ASSERT_TRUE(r->Locate(QStringLiteral("{X}"), false)) << "wraps to the last again";
    EXPECT_EQ(r->SelStart(), expected.front());
}

TEST_F(WordReportTest, ReplaceTextBigReplacesEveryOccurrenceOnceInBothDirections)
{
    // Both directions get a fresh report, since the first pass leaves no original placeholder
    // behind.
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward);
        auto r = Open(DocxThreePlaces());
        // Start in the middle so that the pass must wrap; the new text holds its own pattern.
        r->MoveToStart();
        // The first search selects the placeholder at 4 and the second the one in the table at 14,
        // so one occurrence lies on either side of the starting point.
        ASSERT_TRUE(r->Locate(QStringLiteral("{X}"), true));
        ASSERT_TRUE(r->Locate(QStringLiteral("{X}"), true));
        // With the three options after the direction off, the whole story is gone through. The
        // next test sets them on and gets one replacement with a paragraph after it.
        EXPECT_TRUE(r->ReplaceTextBig(QStringLiteral("{X}"), QStringLiteral("[{X} и {X}]"), forward, false,
                                      false, false));
        const QString story = SaveAndCheck(*r, QStringLiteral("big%1").arg(forward));
        EXPECT_EQ(story.count(QStringLiteral("[{X} и {X}]")), 3) << story.toStdString();
        // Three replacements hold two "{X}" each, which makes 6. Had the pass searched its own new
        // text again, the count would be higher or the pass would not end.
        EXPECT_EQ(story.count(QStringLiteral("{X}")), 6);
        EXPECT_TRUE(story.startsWith(QStringLiteral("one [{X} и {X}] two\r"))) << story.toStdString();
        // The header keeps its placeholder: the story does not reach it.
        EXPECT_TRUE(PackagePart(LastSaved, "word/header1.xml").contains("{X}"));
    }
}

TEST_F(WordReportTest, ReplaceTextBigStopsAfterFirstAndInsertsParagraph)
{
    auto r = Open(DocxThreePlaces());
    EXPECT_TRUE(
        r->ReplaceTextBig(QStringLiteral("{X}"), QStringLiteral("long\ttext"), true, true, true, true));
    const QString story = SaveAndCheck(*r, QStringLiteral("first"));
    // The new paragraph mark comes right after the inserted text, so the rest of the old
    // paragraph, " two", moves into a paragraph of its own. The tab in the text stays a tab in the
    // story.
    EXPECT_TRUE(story.startsWith(QStringLiteral("one long\ttext\r two\r"))) << story.toStdString();
    // The placeholder in the table and the lower-case one at the end are left, which shows that
    // the pass stopped after one.
    EXPECT_EQ(story.count(QStringLiteral("{X}")) + story.count(QStringLiteral("{x}")), 2);
    EXPECT_FALSE(r->ReplaceTextBigFromStart(QStringLiteral("{absent}"), QStringLiteral("z")));
    ExpectConvertsToPdf(LastSaved);
}

TEST_F(WordReportTest, ReplaceTextKeepsFormatOfReplacedRun)
{
    auto r = Open(DocxPara(DocxRun("name: ") + DocxRun("{Var_Name}", "<w:i/>")));
    // The pattern is in lower case and the template's placeholder is not, so this replacement
    // ignores case too.
    r->ReplaceText(QStringLiteral("{var_name}"), QStringLiteral("Склад № 1"));
    const QString story = SaveAndCheck(*r, QStringLiteral("short"));
    EXPECT_EQ(story, QStringLiteral("name: Склад № 1\r"));
    // The italic property must stand directly before the new text, which ties the format to that
    // run and not just to some run of the document.
    EXPECT_TRUE(PackagePart(LastSaved, "word/document.xml")
                    .contains("<w:i/></w:rPr><w:t xml:space=\"preserve\">Склад"));
}

TEST_F(WordReportTest, DeleteBlockRemovesEachBlockAndLeavesUnmatchedStart)
{
    // Four kinds of block in one story: marks in two paragraphs with the end mark split over runs,
    // both marks within one paragraph, a block around a table, and a start mark with no end.
    auto r = Open(DocxPara(DocxRun("head")) + DocxPara(DocxRun("{If_A}") + DocxRun("gone 1")) +
                  DocxPara(DocxRun("gone 2{End") + DocxRun("If_A}")) +
                  DocxPara(DocxRun("mid {If_A}x{EndIf_A} mid")) + DocxPara(DocxRun("{If_A}")) +
                  DocxTable({{"in", "table"}}) + DocxPara(DocxRun("{EndIf_A}")) +
                  DocxPara(DocxRun("tail {If_A} open")));
    std::vector<int> calls;
    r->DeleteBlock(QStringLiteral("A"), [&](int i) { calls.push_back(i); });
    // The callback gets a running number for each deleted block, counted from 0. The start mark
    // without an end is not reported, so there are three calls.
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
    const QString story = SaveAndCheck(*r, QStringLiteral("blocks"));
    // The first block leaves one empty paragraph where there were two. "mid " and " mid" meet with
    // two spaces. The block with the table leaves one empty paragraph, and the open mark stays as
    // text.
    EXPECT_EQ(story, QStringLiteral("head\r\rmid  mid\r\rtail {If_A} open\r")) << story.toStdString();
    ExpectConvertsToPdf(LastSaved);
}

TEST_F(WordReportTest, KeepBlockRemovesMarksOnlyAndAnAbsentNameChangesNothing)
{
    auto r = Open(DocxPara(DocxRun("{If_B}keep") + DocxRun("{EndIf_B}")) + DocxPara(DocxRun("rest")));
    // The state to compare with is itself a saved file, so what saving does to the XML is the same
    // on both sides and a difference can come from KeepBlock alone.
    const QString before = SaveAndCheck(*r, QStringLiteral("keep0"));
    const QByteArray xmlBefore = PackagePart(LastSaved, "word/document.xml");
    r->KeepBlock(QStringLiteral("Absent"));
    EXPECT_EQ(SaveAndCheck(*r, QStringLiteral("keep1")), before);
    EXPECT_EQ(PackagePart(LastSaved, "word/document.xml"), xmlBefore);
    r->KeepBlock(QStringLiteral("B"));
    // Both marks go and the text between them stays in its paragraph, so the number of paragraphs
    // does not change.
    EXPECT_EQ(SaveAndCheck(*r, QStringLiteral("keep2")), QStringLiteral("keep\rrest\r"));
}

TEST_F(WordReportTest, DeleteParagraphDeletesFromTheLast)
{
    // Three paragraphs hold "{Del}": the first, the third with its text split over two runs, and
    // the one in the first cell of the table. The last of them in story order is the one in the
    // table.
    const QByteArray body = DocxPara(DocxRun("p1 {Del}")) + DocxPara(DocxRun("p2")) +
                            DocxPara(DocxRun("p3 {D") + DocxRun("el}")) + DocxTable({{"{Del}", "c"}}) +
                            DocxPara(DocxRun("p4"));
    {
        auto r = Open(body);
        // The second argument limits the deletion to the last holder; with false, as below, it
        // takes them all.
        EXPECT_TRUE(r->DeleteParagraph(QStringLiteral("{Del}"), true));
        // Only the last holder went: the one in the table, whose cell keeps an empty paragraph.
        EXPECT_EQ(SaveAndCheck(*r, QStringLiteral("del1")),
                  QStringLiteral("p1 {Del}\rp2\rp3 {Del}\r\ac\a\ap4\r"));
    }
    {
        auto r = Open(body);
        EXPECT_TRUE(r->DeleteParagraph(QStringLiteral("{Del}"), false));
        // The paragraphs of p1 and p3 are gone with their marks, while the cell is emptied and
        // keeps its end, \a, because a cell cannot be without a paragraph.
        EXPECT_EQ(SaveAndCheck(*r, QStringLiteral("del2")), QStringLiteral("p2\r\ac\a\ap4\r"));
        // With no holder left the answer is false. An empty text gives false as well, unlike
        // Locate, which throws for it.
        EXPECT_FALSE(r->DeleteParagraph(QStringLiteral("{Del}"), false));
        EXPECT_FALSE(r->DeleteParagraph(QString(), false));
        ExpectConvertsToPdf(LastSaved);
    }
}

TEST_F(WordReportTest, PictureFileNames)
{
    // The extension decides, whatever its case, and it must match whole: "tiff2" is not a picture.
    // A dot in a folder's name does not count, as "dir.png/g" shows. The test creates none of
    // these files.
    const struct {
        const char *Name;
        bool Picture;
    } cases[] = {{"a.PNG", true},  {"b.jpeg", true}, {"c.tiff2", false}, {"d.tif", true},
                 {"noext", false}, {"e.txt", false}, {"f.Emf", true},    {"dir.png/g", false}};
    for (const auto &c : cases)
        EXPECT_EQ(TWordReport::IsPictureFileName(QString::fromLatin1(c.Name)), c.Picture) << c.Name;
}

TEST_F(WordReportTest, ReplaceFileWithPictureMissingFileAndText)
{
    // Two equal placeholders share a paragraph but lie in separate runs, so two calls of
    // ReplaceFile are needed and each must leave the rest of the paragraph as it is.
    auto r = Open(DocxPara(DocxRun("pic: {Pic} ") + DocxRun("{Pic}")) + DocxPara(DocxRun("{Gone}")) +
                  DocxPara(DocxRun("{Txt}")));
    // 300 x 150 pixels at 150 dpi: 2 x 1 inches.
    QImage image(300, 150, QImage::Format_RGB32);
    image.fill(Qt::red);
    // PNG keeps the resolution per metre: 150 / 0.0254 is 5905.5, stored as 5906. That is 150.01
    // dpi, so the exact sizes expected below need the resolution rounded to whole dots per inch.
    image.setDotsPerMeterX(qRound(150 / 0.0254));
    image.setDotsPerMeterY(qRound(150 / 0.0254));
    ASSERT_TRUE(image.save(Dir.path() + QStringLiteral("/shot.PNG"), "PNG"));
    WriteTestFile(Dir.path() + QStringLiteral("/note.txt"), "из файла");

    // The relative name is looked up beside the template, in Dir. This call takes the first
    // "{Pic}" and the next one, with a full path, the second.
    EXPECT_TRUE(r->ReplaceFile(QStringLiteral("{Pic}"), QStringLiteral("shot.PNG"), true)); // relative name
    EXPECT_TRUE(r->ReplaceFile(QStringLiteral("{Pic}"), Dir.path() + QStringLiteral("/shot.PNG")));
    // A missing file is named with the reason, never left out unseen; its placeholder stays.
    try {
        // The exception is expected here. Reaching the line after the call means that a missing
        // file went unnoticed.
        r->ReplaceFile(QStringLiteral("{Gone}"), QStringLiteral("missing.png"));
        ADD_FAILURE() << "a missing file put in";
    } catch (const EQvError &e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Рисунок \"%1/missing.png\" не вставлен в отчет: файл не найден").arg(Dir.path()));
    }
    // This works only because the failed call left the placeholder in place. An empty replacement
    // leaves the empty paragraph seen in the story below.
    r->ReplaceText(QStringLiteral("{Gone}"), QString());
    EXPECT_TRUE(r->ReplaceFile(QStringLiteral("{Txt}"), QStringLiteral("note.txt")));
    const QString story = SaveAndCheck(*r, QStringLiteral("pictures"));
    // Pictures add no character to the story: "pic: " and the single space of the first run
    // remain. A text file is put in as its text.
    EXPECT_EQ(story, QStringLiteral("pic:  \r\rиз файла\r"));
    const QByteArray xml = PackagePart(LastSaved, "word/document.xml");
    EXPECT_EQ(xml.count("<wp:inline"), 2);
    // 2 inches are 2 x 914400 = 1828800 units and 1 inch is 914400. The pair stands twice for a
    // picture, so two pictures give 4.
    EXPECT_EQ(xml.count("cx=\"1828800\" cy=\"914400\""), 4) << "extent and transform of both pictures";
    EXPECT_TRUE(PackagePart(LastSaved, "word/_rels/document.xml.rels").contains("media/report1.png"));
    // The same file put in twice gives two media parts, report1 and report2. The template declares
    // no PNG type, so the engine has to add that too.
    EXPECT_FALSE(PackagePart(LastSaved, "word/media/report2.png").isEmpty());
    EXPECT_TRUE(PackagePart(LastSaved, "[Content_Types].xml").contains("Extension=\"png\""));
    ExpectConvertsToPdf(LastSaved);
}

// A picture takes the size its pixels and resolution give: the resolution a PNG declares per
// metre, the screen's where it declares none or one a decoder ignores; JPEG and the like are read
// whole.
TEST_F(WordReportTest, PicturesSizedByTheirOwnResolution)
{
    // A new image has the default resolution of the machine the test runs on, so the expected
    // sizes are worked out from it and not from a fixed 96.
    const int screenDpi = qRound(QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX() * 0.0254);
    ASSERT_GT(screenDpi, 0);
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Unequal resolutions show a mix-up of the axes: 300 pixels at 150 dpi are 2 inches wide, and
    // 200 pixels at 300 dpi are 2/3 of an inch high.
    image.setDotsPerMeterX(qRound(150 / 0.0254));
    image.setDotsPerMeterY(qRound(300 / 0.0254));
    QByteArray png;
    {
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    }
    // Copies the PNG with another body in its pHYs chunk, the one that holds the resolution, and
    // leaves the other chunks as they are.
    const auto phys = [&](const QByteArray &ABody) {
        return EditPng(png, [&](QByteArray &AType, QByteArray &ABodyOut) {
            if (AType == "pHYs")
                ABodyOut = ABody;
        });
    };
    // An emptied type makes EditPng leave the chunk out, so this copy declares no resolution at
    // all.
    const QByteArray noPhys = EditPng(png, [](QByteArray &AType, QByteArray &) {
        if (AType == "pHYs")
            AType.clear();
    });
    // Were the sizes equal, the saved PNG would have had no resolution chunk to begin with and the
    // cases made from it would test nothing.
    ASSERT_NE(noPhys.size(), png.size());
    // 2400 pixels at 96 dpi are 25 inches, far wider than the text of the test page.
    QImage wide(2400, 100, QImage::Format_RGB32);
    wide.fill(Qt::green);
    wide.setDotsPerMeterX(qRound(96 / 0.0254));
    wide.setDotsPerMeterY(qRound(96 / 0.0254));
    ASSERT_TRUE(wide.save(Dir.path() + QStringLiteral("/wide.png"), "PNG"));
    ASSERT_TRUE(image.save(Dir.path() + QStringLiteral("/photo.jpg"), "JPEG"));

    const qint64 inch = 914400;
    // The text is 9355 twips wide, and a twip is 635 units: 9355 x 635 = 5940425.
    const qint64 textWidth = 5940425;
    const qint64 screenW = 300 * inch / screenDpi, screenH = 200 * inch / screenDpi;
    // Unit 0 in pHYs gives a ratio and no length, so the screen's resolution holds. A zero across
    // falls back to the screen for the width alone; the height is still 200 / 300 inch. For
    // "wide.png" 22860000 x 952500 units shrink to 5940425 x 247517, rounded down, which keeps the
    // ratio of 24 to 1.
    const struct {
        const char *Name;
        QByteArray Bytes; // empty: already written
        qint64 Cx, Cy;
    } cases[] = {
        {"declared.png", png, 2 * inch, 2 * inch / 3},
        {"none.png", noPhys, screenW, screenH},
        {"unknownunit.png", phys(PhysBody(5906, 11811, 0)), screenW, screenH},
        {"zerox.png", phys(PhysBody(0, 11811, 1)), screenW, 200 * inch / 300},
        {"badsum.png",
         EditPng(
             png, [](QByteArray &, QByteArray &) {}, "pHYs"),
         screenW, screenH},
        // Capped to the test document's text width.
        {"wide.png", {}, textWidth, (100 * inch / 96) * textWidth / (2400 * inch / 96)},
        {"photo.jpg", {}, 2 * inch, 2 * inch / 3},
    };
    QByteArray body;
    for (const auto &c : cases) {
        if (!c.Bytes.isEmpty())
            WriteTestFile(Dir.path() + QStringLiteral("/") + QString::fromLatin1(c.Name), c.Bytes);
        // The placeholder is named after its file, and the paragraphs follow the order of the
        // cases, which the check at the end relies on.
        body += DocxPara(DocxRun(QByteArray("{") + c.Name + "}"));
    }
    auto r = Open(body);
    for (const auto &c : cases)
        ASSERT_TRUE(r->ReplaceFile(QStringLiteral("{%1}").arg(QString::fromLatin1(c.Name)),
                                   Dir.path() + QStringLiteral("/") + QString::fromLatin1(c.Name)))
            << c.Name;
    SaveAndCheck(*r, QStringLiteral("sized"));
    const QByteArray xml = PackagePart(LastSaved, "word/document.xml");
    qsizetype at = 0;
    for (const auto &c : cases) {
        // The search goes on from the previous match, so the n-th extent in the document belongs
        // to the n-th case. Moving on by one character below keeps the same extent from being
        // found twice.
        at = xml.indexOf("<wp:extent ", at);
        ASSERT_GE(at, 0) << c.Name;
        const QString extent = QString::fromUtf8(xml.mid(at, xml.indexOf("/>", at) - at));
        EXPECT_EQ(extent, QStringLiteral("<wp:extent cx=\"%1\" cy=\"%2\"").arg(c.Cx).arg(c.Cy)) << c.Name;
        ++at;
    }
}

// An attachment that is no picture, or claims more pixels than any picture the program reads, is
// refused with its reason before its pixels are decoded, and a file larger than any picture may be
// before it is read; the report stays as it was and takes the next attachment.
TEST_F(WordReportTest, AttachmentsThatAreNoPictureOrTooLargeAreRefusedWithTheReason)
{
    QImage small(3, 2, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && small.save(&buffer, "PNG"));
    }
    // 7 x 2,000,000 pixels at one dot per metre: a few bytes of header.
    const QByteArray claim = EditPng(png, [](QByteArray &AType, QByteArray &ABody) {
        if (AType == "IHDR") {
            // An IHDR body starts with the width and then the height, four bytes each, in
            // big-endian order.
            qToBigEndian<quint32>(7, ABody.data());
            qToBigEndian<quint32>(2000000, ABody.data() + 4);
        } else if (AType == "pHYs") {
            ABody = PhysBody(1, 1, 1);
        } else if (AType == "IDAT") {
            // With the pixel data left out nothing could be decoded, so a refusal that names the
            // size must come from the header alone.
            AType.clear();
        }
    });
    const QString noPicture = QStringLiteral("формат изображения не распознан");
    // The reason differs with the failure: a header that claims too much, content that is no
    // picture, a damaged header, a false metafile, and a file one byte over the limit. In the last
    // message 130 stands against 129, so the two sizes do not read as equal.
    const struct {
        const char *Name;
        QByteArray Bytes;
        qint64 Size; // grown to this, sparse, when not 0
        QString Reason;
    } cases[] = {
        {"claim.png", claim, 0,
         QStringLiteral("изображение 7 × 2000000 точек слишком велико (допустимо не более 32768 точек по "
                        "стороне и 33 млн точек всего)")},
        {"text.png", "this is no picture", 0, noPicture},
        {"badheader.png",
         EditPng(
             png, [](QByteArray &, QByteArray &) {}, "IHDR"),
         0, QStringLiteral("файл изображения повреждён: его точки не удалось прочитать")},
        {"text.wmf", "this is no metafile", 0, QStringLiteral("файл не является рисунком")},
        {"huge.png", png, MaxPictureFileBytes + 1,
         QStringLiteral("файл размером 130 МБ больше допустимых 129 МБ")},
    };
    QByteArray body;
    for (const auto &c : cases)
        body += DocxPara(DocxRun(QByteArray("{") + c.Name + "}"));
    WriteTestFile(Dir.path() + QStringLiteral("/good.png"), png);
    body += DocxPara(DocxRun("{good}"));
    auto r = Open(body);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = Dir.path() + QStringLiteral("/") + QLatin1String(c.Name);
        WriteTestFile(path, c.Bytes);
        // Growing the file adds nothing but length. The PNG at its start stays readable, so the
        // size is the one reason left to refuse it.
        if (c.Size > 0)
            ASSERT_TRUE(QFile::resize(path, c.Size));
        const QString before = r->StoryText();
        try {
            r->ReplaceFile(QStringLiteral("{%1}").arg(QLatin1String(c.Name)), path, true);
            ADD_FAILURE() << "accepted";
        } catch (const EQvError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Рисунок \"%1\" не вставлен в отчет: %2").arg(path, c.Reason));
        }
        // Run after each refusal, since the same report goes on to the next attachment and a
        // half-done insertion would spoil it.
        EXPECT_EQ(TWordStoryCheck::Verify(*r), QString());
    }
    EXPECT_TRUE(r->ReplaceFile(QStringLiteral("{good}"), QStringLiteral("good.png"), true));
    r->SaveAs(Dir.path() + QStringLiteral("/refused.docx"));
    const QByteArray xml = PackagePart(Dir.path() + QStringLiteral("/refused.docx"), "word/document.xml");
    // One extent is that of "good.png". A refused attachment that had left a drawing behind would
    // raise the count.
    EXPECT_EQ(xml.count("<wp:extent "), 1);
}

// A template may claim a page near the largest 64-bit number and a picture a resolution of one
// dot per metre: the picture is still fitted to a page no wider than Word makes (22 inches).
TEST_F(WordReportTest, PicturesFitAPageOfAnyClaimedSize)
{
    QImage narrow(3, 2, QImage::Format_RGB32), wide(30000, 1, QImage::Format_RGB32);
    // At one dot per metre a pixel would be about 39 inches. The sizes expected below count a
    // pixel as one inch, as at 1 dpi.
    for (QImage *image : {&narrow, &wide}) {
        image->fill(Qt::blue);
        image->setDotsPerMeterX(1);
        image->setDotsPerMeterY(1);
    }
    ASSERT_TRUE(narrow.save(Dir.path() + QStringLiteral("/narrow.png"), "PNG"));
    ASSERT_TRUE(wide.save(Dir.path() + QStringLiteral("/wide.png"), "PNG"));
    // The first section properties in the body are the ones the engine reads.
    auto r = Open(DocxPara(DocxRun("{narrow}")) + DocxPara(DocxRun("{wide}")) +
                  "<w:sectPr><w:pgSz w:w=\"9223372036854775000\" w:h=\"16838\"/>"
                  "<w:pgMar w:left=\"0\" w:right=\"0\" w:top=\"0\" w:bottom=\"0\"/></w:sectPr>");
    // The margins of that section are zero, so the claimed page width would be the text width
    // itself. Turned from twips into units, 635 to each, it would not fit a 64-bit number.
    EXPECT_TRUE(r->ReplaceFile(QStringLiteral("{narrow}"), QStringLiteral("narrow.png"), true));
    EXPECT_TRUE(r->ReplaceFile(QStringLiteral("{wide}"), QStringLiteral("wide.png"), true));
    r->SaveAs(Dir.path() + QStringLiteral("/page.docx"));
    const QByteArray xml = PackagePart(Dir.path() + QStringLiteral("/page.docx"), "word/document.xml");
    const qint64 inch = 914400, page = 22 * inch;
    // The 3 x 2 pixel picture is 3 x 2 inches and fits. The other would be 30000 inches wide, so
    // it is cut to 22 inches, 20116800 units, and its height of one inch shrinks to 20116800 /
    // 30000 = 670, rounded down.
    const qint64 expected[][2] = {{3 * inch, 2 * inch}, {page, inch * page / (30000 * inch)}};
    qsizetype at = 0;
    for (const auto &e : expected) {
        at = xml.indexOf("<wp:extent ", at);
        ASSERT_GE(at, 0);
        EXPECT_EQ(QString::fromUtf8(xml.mid(at, xml.indexOf("/>", at) - at)),
                  QStringLiteral("<wp:extent cx=\"%1\" cy=\"%2\"").arg(e[0]).arg(e[1]));
        ++at;
    }
}

TEST_F(WordReportTest, RtfTableGoesInAsTableWithVerticalMerge)
{
    auto r = Open(DocxPara(DocxRun("before")) + DocxPara(DocxRun("{Rtf}")) + DocxPara(DocxRun("after")));
    QByteArray rtf;
    WriteRtfHeader(rtf, false);
    // Two rows of two cells with a paragraph before and after. The first cell of the upper row
    // starts a vertical merge with \clvmgf and the one below continues it with \clvmrg; \cellx
    // gives the right edge of a cell.
    rtf += "\\pard text\\par"
           "\\trowd\\clvmgf\\cellx2000\\cellx4000\\intbl top\\cell r1\\cell\\row"
           "\\trowd\\clvmrg\\cellx2000\\cellx4000\\intbl \\cell r2\\cell\\row\\pard last";
    WriteRtfEnd(rtf);
    EXPECT_TRUE(r->ReplaceRtf(QStringLiteral("{Rtf}"), rtf));
    const QString story = SaveAndCheck(*r, QStringLiteral("rtf"));
    // The text before the table takes the placeholder's paragraph, and the first row follows as
    // cells: "top" and "r1", each closed by \a, and one more \a for the row.
    EXPECT_TRUE(story.startsWith(QStringLiteral("before\rtext\rtop\ar1\a\a"))) << story.toStdString();
    EXPECT_TRUE(story.endsWith(QStringLiteral("last\rafter\r"))) << story.toStdString();
    const QByteArray xml = PackagePart(LastSaved, "word/document.xml");
    EXPECT_TRUE(xml.contains("<w:tbl>"));
    EXPECT_TRUE(xml.contains("w:vMerge"));
    // Any text of the story can serve as the pattern, here the word "after". The RTF is given
    // without a header and holds letters beyond ASCII.
    EXPECT_TRUE(r->ReplaceRtfText(QStringLiteral("after"), QStringLiteral("\\pard Ω слово\\par"), true));
    EXPECT_TRUE(SaveAndCheck(*r, QStringLiteral("rtf2")).contains(QStringLiteral("Ω слово")));
    ExpectConvertsToPdf(LastSaved);
}

TEST_F(WordReportTest, EmptyRtfTextRemovesItsPlaceholderOnly)
{
    // Text sections left empty by the user come as empty strings; damaged RTF still fails.
    auto r = Open(DocxPara(DocxRun("a {E1} b")) + DocxPara(DocxRun("{E2}")) + DocxPara(DocxRun("{E3}")));
    // The spaces on both sides of {E1} stay, so the paragraph reads "a  b" with two of them.
    EXPECT_TRUE(r->ReplaceRtfFromUnicodeRtf(QStringLiteral("{E1}"), QString()));
    // Blanks and line ends alone count as empty, just like the empty string.
    EXPECT_TRUE(r->ReplaceRtf(QStringLiteral("{E2}"), QByteArray(" \r\n")));
    EXPECT_THROW(r->ReplaceRtf(QStringLiteral("{E3}"), QByteArray("not rtf")), EQvError);
    // The third paragraph is empty as well: by the time the damaged RTF throws, {E3} has been
    // taken out of the story.
    EXPECT_EQ(SaveAndCheck(*r, QStringLiteral("empty")).left(10), QStringLiteral("a  b\r\r\r"));
}

TEST_F(WordReportTest, FloatAsSuperscriptExponent)
{
    auto r = Open(DocxPara(DocxRun("Q = {Q} 1/год", "<w:sz w:val=\"28\"/>")));
    // InsertFloatAsExpRecord is given no place here. It works on the selection, so the placeholder
    // has to be located first.
    ASSERT_TRUE(r->Locate(QStringLiteral("{Q}"), true));
    r->InsertFloatAsExpRecord(0.000012);
    QString mant, exp;
    // The expected mantissa and exponent come from the same conversion the program has, so the
    // test does not fix how many digits it gives.
    FloatToMantExp(0.000012, QString(), mant, exp);
    ASSERT_FALSE(exp.isEmpty());
    // In the story the raised exponent is plain text right after "10"; that it is raised can be
    // seen in the saved XML alone.
    EXPECT_EQ(SaveAndCheck(*r, QStringLiteral("float")),
              QStringLiteral("Q = ") + mant + QStringLiteral("·10") + exp + QStringLiteral(" 1/год\r"));
    pugi::xml_document doc;
    const QByteArray xml = PackagePart(LastSaved, "word/document.xml");
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    const pugi::xml_node sup = doc.select_node("//w:r[w:rPr/w:vertAlign/@w:val='superscript']").node();
    ASSERT_TRUE(sup);
    EXPECT_EQ(QString::fromUtf8(sup.child("w:t").text().get()), exp);
    EXPECT_TRUE(sup.child("w:rPr").child("w:sz")) << "the exponent keeps the placeholder's size";
    ExpectConvertsToPdf(LastSaved);
}

TEST_F(WordReportTest, TableOfContentsMarkedForUpdate)
{
    // A field is a row of runs: begin, the instruction, separate, the last result and end. Here
    // "old" is the result.
    const QByteArray toc = "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
                           "xml:space=\"preserve\"> TOC \\o \"1-3\" </w:instrText></w:r><w:r><w:fldChar "
                           "w:fldCharType=\"separate\"/></w:r>" +
                           DocxRun("old") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    {
        auto r = Open(DocxPara(DocxRun("x")) + toc);
        // This document has no heading, so the test looks at the marks that ask Word to update:
        // the field is made dirty, and the settings ask for an update on opening.
        r->UpdateTableOfContents();
        SaveAndCheck(*r, QStringLiteral("toc"));
        EXPECT_TRUE(PackagePart(LastSaved, "word/document.xml").contains("w:dirty=\"true\""));
        EXPECT_TRUE(PackagePart(LastSaved, "word/settings.xml").contains("<w:updateFields w:val=\"true\"/>"));
        ExpectConvertsToPdf(LastSaved);
    }
    {
        auto r = Open(DocxPara(DocxRun("x")));
        SaveAndCheck(*r, QStringLiteral("notoc0"));
        // Both parts are taken from a save made before the call, so the comparison is between two
        // saved files. Without a contents field the call must not change a byte.
        const QByteArray settings = PackagePart(LastSaved, "word/settings.xml");
        const QByteArray xml = PackagePart(LastSaved, "word/document.xml");
        r->UpdateTableOfContents();
        SaveAndCheck(*r, QStringLiteral("notoc1"));
        EXPECT_EQ(PackagePart(LastSaved, "word/settings.xml"), settings);
        EXPECT_EQ(PackagePart(LastSaved, "word/document.xml"), xml);
    }
}

TEST_F(WordReportTest, TableOfContentsListsTheHeadingsWithPageReferences)
{
    // The package has no styles part, so the level of a heading can be told from the style's
    // identity alone, "Heading1" to "Heading3".
    const auto heading = [](int ALevel, const QByteArray &AText) {
        return "<w:p><w:pPr><w:pStyle w:val=\"Heading" + QByteArray::number(ALevel) + "\"/></w:pPr>" +
               DocxRun(AText) + "</w:p>";
    };
    // The instruction asks for levels 1 to 2, and the whole field with its old result stands in
    // one paragraph, which the engine has to turn into one paragraph for each entry.
    const QByteArray toc =
        "<w:p><w:pPr><w:pStyle w:val=\"TOC1\"/></w:pPr><w:r><w:fldChar "
        "w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> TOC \\o "
        "\"1-2\" \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
        DocxRun("Обновите содержание") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    // The contents come first, so their entries are the first paragraphs of the saved body. The
    // level 3 heading stands between two listed ones to show that it is passed over.
    auto r = Open(toc + heading(1, "Введение") + DocxPara(DocxRun("Текст")) + heading(2, "Объект {А}") +
                  heading(3, "Мелкий раздел") + heading(1, "Выводы"));
    r->UpdateTableOfContents();
    const QString story = SaveAndCheck(*r, QStringLiteral("tocfill"));
    EXPECT_TRUE(story.startsWith(QStringLiteral("Введение\t"))) << story.toStdString();
    EXPECT_FALSE(story.contains(QStringLiteral("Обновите содержание")));
    EXPECT_EQ(story.count(QStringLiteral("Мелкий раздел")), 1) << "level 3 is not in the contents";

    const QByteArray xml = PackagePart(LastSaved, "word/document.xml");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    const pugi::xml_node body = doc.child("w:document").child("w:body");
    // The entries in order, each in the contents style of its level with a reference to its heading.
    const struct {
        const char *Style, *Text, *Ref;
    } entries[] = {
        {"TOC1", "Введение", "_TocQv1"}, {"TOC2", "Объект {А}", "_TocQv2"}, {"TOC1", "Выводы", "_TocQv3"}};
    pugi::xml_node p = body.child("w:p");
    for (const auto &e : entries) {
        SCOPED_TRACE(e.Text);
        ASSERT_TRUE(p);
        EXPECT_STREQ(p.child("w:pPr").child("w:pStyle").attribute("w:val").value(), e.Style);
        // last() counts within the parent run, and select_node takes the first match in the
        // document, so this is the first text of the entry, the heading, and not the page number
        // after it.
        EXPECT_STREQ(p.select_node(".//w:t[last()]").node().text().get(), e.Text);
        EXPECT_TRUE(
            QString::fromUtf8(p.select_node(".//w:instrText[contains(., 'PAGEREF')]").node().text().get())
                .contains(QString::fromUtf8(e.Ref)));
        // The reference is worth something only if a bookmark of that name exists, and the next
        // check makes sure it sits in the paragraph of the right heading.
        const pugi::xml_node mark =
            body.select_node((std::string(".//w:bookmarkStart[@w:name='") + e.Ref + "']").c_str()).node();
        ASSERT_TRUE(mark);
        EXPECT_EQ(QString::fromUtf8(mark.parent().child("w:r").child("w:t").text().get()),
                  QString::fromUtf8(e.Text));
        p = p.next_sibling("w:p");
    }
    // The field still closes after the last entry, so that Word's update replaces the whole list.
    EXPECT_EQ(xml.count("w:fldCharType=\"begin\""), 4);
    EXPECT_EQ(xml.count("w:fldCharType=\"end\""), 4);
    EXPECT_TRUE(PackagePart(LastSaved, "word/settings.xml").contains("<w:updateFields w:val=\"true\"/>"));
    ExpectConvertsToPdf(LastSaved);
}

TEST_F(WordReportTest, UnreadableTemplatesAreRefusedWithMessage)
{
    WriteTestFile(Dir.path() + QStringLiteral("/bad.docx"), "not a zip");
    const struct {
        const char *Name;
        const char *Reason; // after the file's name
    } cases[] = {{"absent.docx", ": файл не найден"}, {"bad.docx", ": файл не является ZIP-архивом"}};
    for (const auto &c : cases) {
        const QString name = Dir.path() + QStringLiteral("/") + QLatin1String(c.Name);
        // An object is returned for an unreadable file too. The failure is asked for with
        // IsSupported and ErrorText, and the message gives the name without its folder.
        auto r = TWordReport::CreateByTemplate(name);
        EXPECT_FALSE(r->IsSupported());
        EXPECT_EQ(r->ErrorText(), QStringLiteral("Не удалось открыть шаблон отчета \"%1\"%2")
                                      .arg(QLatin1String(c.Name), QString::fromUtf8(c.Reason)));
        // Searching in such a report finds nothing and does not throw.
        EXPECT_FALSE(r->Locate(QStringLiteral("x"), true));
    }
}

// Text inside a "w:t" after an element that does not belong there is part of the story, so
// that what is replaced is all that is saved.
TEST_F(WordReportTest, TextRunWithAnElementInsideIsReadWhole)
{
    auto r = Open(DocxPara("<w:r><w:t>{X}abcdef<w:tab/>ghijkl</w:t></w:r>"));
    // The tab element adds nothing to the story; the text on its two sides reads as one piece.
    EXPECT_EQ(r->StoryText(), QStringLiteral("{X}abcdefghijkl\r"));
    r->ReplaceText(QStringLiteral("{X}"), QStringLiteral("Y"));
    EXPECT_EQ(SaveAndCheck(*r, QStringLiteral("inner")), QStringLiteral("Yabcdefghijkl\r"));
    const QByteArray xml = PackagePart(LastSaved, "word/document.xml");
    // The rest of the run is written back as one text element and apart from the new "Y". The tab
    // goes with that rewriting, so the file says just what the story says.
    EXPECT_TRUE(xml.contains(">abcdefghijkl</w:t>")) << xml.toStdString();
    EXPECT_FALSE(xml.contains("<w:tab/>")) << xml.toStdString();
}

// A template whose relationships name a part it lacks is refused, naming the part.
TEST_F(WordReportTest, TemplateLackingAPartItNamesIsRefused)
{
    for (const char *part : {"word/header1.xml", "word/settings.xml"}) {
        SCOPED_TRACE(part);
        const QString name = Dir.path() + QStringLiteral("/lacking.docx");
        WriteDocx(name, DocxPara(DocxRun("{X}")));
        int error = 0;
        // Flags of 0 open the package for changes, unlike PackagePart, which opens it for reading.
        // The relationships in it go on naming the part that is taken out.
        zip_t *zip = zip_open(QFile::encodeName(name).constData(), 0, &error);
        ASSERT_TRUE(zip);
        // A name that is not found gives -1, which turns into an index no entry has. The deletion
        // then fails and the assertion stops the test.
        ASSERT_EQ(zip_delete(zip, zip_uint64_t(zip_name_locate(zip, part, 0))), 0);
        // libzip writes the changes when the archive is closed, so this has to succeed before the
        // template is opened.
        ASSERT_EQ(zip_close(zip), 0);
        auto r = TWordReport::CreateByTemplate(name);
        EXPECT_FALSE(r->IsSupported());
        EXPECT_EQ(
            r->ErrorText(),
            QStringLiteral("Не удалось открыть шаблон отчета \"lacking.docx\": в шаблоне нет части «%1», на "
                           "которую он ссылается")
                .arg(QLatin1String(part)));
    }
}

TEST_F(WordReportTest, BackspaceAndDeleteJoinParagraphsButNotCells)
{
    // The story is "ab\rcd\re\af\a\ag\r". The mark of the first paragraph is at 2 and "cd" starts
    // at 3. Once the two are joined, the mark before the table is at 4, "e" at 5 and its cell end
    // at 6.
    auto r = Open(DocxPara(DocxRun("ab")) + DocxPara(DocxRun("cd", "<w:b/>")) + DocxTable({{"e", "f"}}) +
                  DocxPara(DocxRun("g")));
    r->SetSelection(3, 3); // start of "cd"
    r->PressBackspace();
    EXPECT_EQ(r->StoryText(), QStringLiteral("abcd\re\af\a\ag\r"));
    r->SetSelection(4, 4); // the mark before the table: the table is not deleted with it
    r->PressDelete();
    EXPECT_EQ(r->StoryText(), QStringLiteral("abcd\re\af\a\ag\r"));
    r->SetSelection(6, 6); // after "e": a cell end
    r->PressDelete();
    EXPECT_EQ(r->StoryText(), QStringLiteral("abcd\re\af\a\ag\r"));
    // One step left of the cell end puts the caret before "e", where Delete removes an ordinary
    // character. The empty cell keeps its end.
    r->PressLeft();
    EXPECT_EQ(r->SelStart(), 5);
    r->PressDelete();
    EXPECT_EQ(SaveAndCheck(*r, QStringLiteral("keys")), QStringLiteral("abcd\r\af\a\ag\r"));
}

} // namespace

namespace {

// A sub-template: a styled paragraph, a picture part and its own chain placeholder.
void WriteSubTemplate(const QString &FileName, const QString &Work)
{
    // The unpacked package stays in "sub" under Work after packing, so a test can add a part there
    // and pack it again.
    const QString d = Work + QStringLiteral("/sub/");
    WriteDocx(Work + QStringLiteral("/plain.docx"),
              DocxPara("<w:pPr><w:pStyle w:val=\"Body\"/></w:pPr>" + DocxRun("sub text")) +
                  DocxPara(DocxRun("{Next}")));
    // The comma expression makes the directory first and then passes its path on. An empty answer
    // from ExtractZip means success.
    ASSERT_TRUE(ExtractZip(Work + QStringLiteral("/plain.docx"), (QDir().mkpath(d), d)).isEmpty());
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QDir().mkpath(d + QStringLiteral("word/media"));
    ASSERT_TRUE(image.save(d + QStringLiteral("word/media/image1.png"), "PNG"));
    // Puts a paragraph with a drawing before the one with {Next}. The searched text is exactly
    // what DocxPara and DocxRun produce; if their output changes, replace finds nothing and the
    // picture is silently left out.
    const QByteArray doc =
        ReadTestFile(d + QStringLiteral("word/document.xml"))
            .replace("<w:p><w:r><w:t xml:space=\"preserve\">{Next}",
                     "<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/"
                     "drawingml/2006/wordprocessingDrawing\"><wp:extent cx=\"95250\" cy=\"95250\"/>"
                     "<wp:docPr id=\"1\" name=\"p\"/><a:graphic xmlns:a=\"http://schemas."
                     "openxmlformats.org/drawingml/2006/main\"><a:graphicData uri=\"http://schemas."
                     "openxmlformats.org/drawingml/2006/picture\"><pic:pic xmlns:pic=\"http://"
                     "schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr><pic:cNvPr "
                     "id=\"1\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip "
                     "r:embed=\"rIdImg\"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData>"
                     "</a:graphic></wp:inline></w:drawing></w:r></w:p><w:p><w:r><w:t "
                     "xml:space=\"preserve\">{Next}");
    WriteTestFile(d + QStringLiteral("word/document.xml"), doc);
    // rIdImg ties the drawing to its media file. Together with the content type below it makes the
    // picture a proper part, which the merge has to carry over with a name and an identity of its
    // own.
    WriteTestFile(
        d + QStringLiteral("word/_rels/document.xml.rels"),
        ReadTestFile(d + QStringLiteral("word/_rels/document.xml.rels"))
            .replace("</Relationships>",
                     "<Relationship Id=\"rIdImg\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                     "2006/relationships/image\" Target=\"media/image1.png\"/></Relationships>"));
    WriteTestFile(
        d + QStringLiteral("[Content_Types].xml"),
        ReadTestFile(d + QStringLiteral("[Content_Types].xml"))
            .replace("<Default Extension=\"xml\"",
                     "<Default Extension=\"png\" ContentType=\"image/png\"/><Default Extension=\"xml\""));
    ZipDirectory(d, FileName);
}

// One paragraph style, "Body", whose run properties are the argument. Two packages can thus have a
// style of the same identity that looks different.
QByteArray StylesXml(const char *BodyStyle)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:styles ") + WordNs +
           "><w:style w:type=\"paragraph\" w:styleId=\"Body\"><w:name w:val=\"Body\"/><w:rPr>" + BodyStyle +
           "</w:rPr></w:style></w:styles>";
}

} // namespace

TEST_F(WordReportTest, SubTemplateChainMergesStylesAndMedia)
{
    WriteSubTemplate(Dir.path() + QStringLiteral("/part.docx"), Dir.path());
    {
        // The sub-template's "Body" differs from ours: it comes in renamed.
        const QString d = Dir.path() + QStringLiteral("/sub/");
        WriteTestFile(d + QStringLiteral("word/styles.xml"), StylesXml("<w:b/>"));
        WriteTestFile(
            d + QStringLiteral("[Content_Types].xml"),
            ReadTestFile(d + QStringLiteral("[Content_Types].xml"))
                .replace("</Types>",
                         "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
                         "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>"));
        ZipDirectory(d, Dir.path() + QStringLiteral("/part.docx"));
    }
    // This report is soon replaced. Open is called here to have the template file written, which
    // is then unpacked, given its styles and opened again.
    auto r = Open(DocxPara(DocxRun("top")) + DocxPara(DocxRun("{Next}")) + DocxPara(DocxRun("bottom")));
    // Our own styles part, with a different "Body".
    {
        const QString d = Dir.path() + QStringLiteral("/main/");
        QDir().mkpath(d);
        ASSERT_TRUE(ExtractZip(Template, d).isEmpty());
        // Italic here against bold in the sub-template: the same identity with another look, so
        // neither style may take the place of the other.
        WriteTestFile(d + QStringLiteral("word/styles.xml"), StylesXml("<w:i/>"));
        ZipDirectory(d, Template);
        r = TWordReport::CreateByTemplate(Template);
    }
    // The inserted file ends with its own {Next}, so each pass puts the next copy at the place the
    // previous one left. After three passes one placeholder remains.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(r->ReplaceFile(QStringLiteral("{Next}"), QStringLiteral("part.docx"), true));
    const QString story = SaveAndCheck(*r, QStringLiteral("chain"));
    EXPECT_EQ(story.count(QStringLiteral("{Next}")), 1) << story.toStdString();
    EXPECT_EQ(story.count(QStringLiteral("sub text")), 3);
    EXPECT_TRUE(story.startsWith(QStringLiteral("top\rsub text\r"))) << story.toStdString();
    EXPECT_TRUE(story.endsWith(QStringLiteral("{Next}\rbottom\r"))) << story.toStdString();
    const QByteArray xml = PackagePart(LastSaved, "word/document.xml");
    // Each inserted paragraph must name the renamed style; with the old name it would turn from
    // bold to italic without any error.
    EXPECT_EQ(xml.count("<w:pStyle w:val=\"Body_sub"), 3);
    const QByteArray styles = PackagePart(LastSaved, "word/styles.xml");
    EXPECT_TRUE(styles.contains("w:styleId=\"Body\"><w:name w:val=\"Body\"/><w:rPr><w:i/>"));
    // A copy of the style comes in with each insertion, even though the file is the same.
    EXPECT_EQ(styles.count("w:styleId=\"Body_sub"), 3);
    const QByteArray rels = PackagePart(LastSaved, "word/_rels/document.xml.rels");
    // Media names carry the number of the insertion, sub1 to sub3, so three files called
    // image1.png do not overwrite each other.
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(
            PackagePart(LastSaved, QStringLiteral("word/media/sub%1_image1.png").arg(n).toUtf8()).isEmpty());
    EXPECT_EQ(rels.count("media/sub"), 3);
    ExpectConvertsToPdf(LastSaved);
}

namespace {

QByteArray SavedDocumentXml(const QString &FileName)
{
    return PackagePart(FileName, "word/document.xml");
}

} // namespace

TEST_F(WordReportTest, TableAddedAtPlaceholderTakesItsPlaceAndItsFont)
{
    // The placeholder is split over two runs and only the first has a size. The paragraph is
    // centred; the cells should take up both the size and the alignment.
    auto r = Open(DocxPara(DocxRun("intro")) +
                  DocxPara("<w:pPr><w:jc w:val=\"center\"/></w:pPr>" + DocxRun("{T", "<w:sz w:val=\"20\"/>") +
                           DocxRun("ab}")) +
                  DocxPara(DocxRun("before {M} after")));
    ASSERT_TRUE(r->Locate(QStringLiteral("{Tab}"), true));
    // AddTable replaces the located selection and leaves the caret in the first cell. Tables, rows
    // and columns are counted from 1.
    TWordTable t = r->AddTable(2, 3);
    ASSERT_TRUE(t.IsValid());
    EXPECT_EQ(r->TablesCount(), 1);
    EXPECT_EQ(r->Table(1), t);
    EXPECT_EQ(t.Rows(), 2);
    EXPECT_EQ(t.Columns(), 3);
    EXPECT_EQ(r->SelectionTable(), t);
    EXPECT_EQ(r->SelectionRow(), 1);
    EXPECT_EQ(r->SelectionColumn(), 1);
    t.SetCellText(1, 2, QStringLiteral("Тип"));
    t.SetCellText(2, 3, QStringLiteral("x"));
    // Setting a cell again replaces its text, so the cell must read "y" and not "xy".
    t.SetCellText(2, 3, QStringLiteral("y"));
    EXPECT_EQ(t.CellText(1, 2), QStringLiteral("Тип"));
    EXPECT_EQ(t.CellText(2, 3), QStringLiteral("y"));
    // The placeholder's paragraph mark follows the table; the cells are in the story with their ends.
    EXPECT_EQ(r->StoryText(), QStringLiteral("intro\r\aТип\a\a\a\a\ay\a\a\rbefore {M} after\r"));

    // In the middle of a paragraph: the text before stays before the table, the rest after it.
    ASSERT_TRUE(r->Locate(QStringLiteral("{M}"), true));
    TWordTable m = r->AddTable(1, 1, {3000});
    m.SetCellText(1, 1, QStringLiteral("m"));
    // The handle t was taken before the second table was added and must still lead to its own
    // table.
    EXPECT_EQ(t.Next(), m);
    EXPECT_FALSE(m.Next().IsValid());
    EXPECT_EQ(m.Index(), 2);
    const QString story = SaveAndCheck(*r, QStringLiteral("addtable"));
    EXPECT_TRUE(story.endsWith(QStringLiteral("\rbefore \rm\a\a after\r"))) << story.toStdString();
    const QByteArray xml = SavedDocumentXml(LastSaved);
    EXPECT_EQ(xml.count("<w:tblLayout w:type=\"fixed\"/>"), 2);
    EXPECT_EQ(xml.count("<w:insideV w:val=\"single\""), 2);
    EXPECT_TRUE(xml.contains("<w:gridCol w:w=\"3000\"/>"));
    // Text typed into the cells takes the placeholder's size and the paragraph's alignment.
    EXPECT_TRUE(xml.contains("<w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">Тип"));
    // One for the placeholder's own paragraph and six for the cells of the 2 x 3 table. The second
    // table came from a paragraph without alignment.
    EXPECT_EQ(xml.count("<w:jc w:val=\"center\"/>"), 1 + 6);
    // Row 3 of two, column 4 of three and table 3 of two: a number past the end throws and does
    // not enlarge anything.
    EXPECT_THROW(t.SetCellText(3, 1, QStringLiteral("z")), EQvError);
    EXPECT_THROW(t.CellText(1, 4), EQvError);
    EXPECT_THROW(r->Table(3), EQvError);
    ExpectConvertsToPdf(LastSaved);
}

// A growing table as the industrial report builds it: header row bold, each new row below it not
// bold, a group's first column merged over its rows, a number with a raised exponent in a cell.
TEST_F(WordReportTest, GrowingTableRowsFormatAndVerticalMerge)
{
    auto r = Open(DocxPara(DocxRun("{Var_Groups}")) + DocxPara(DocxRun("end")));
    ASSERT_TRUE(r->Locate(QStringLiteral("{Var_Groups}"), true));
    TWordTable t = r->AddTable(1, 3);
    const QStringList head = {QStringLiteral("Группа"), QStringLiteral("Должность"), QStringLiteral("q")};
    for (int c = 1; c <= 3; ++c)
        t.SetCellText(1, c, head[c - 1]);
    t.SelectRow(1);
    // The selection of a row takes in the ends of its cells and the end of the row, so it closes
    // with two \a.
    EXPECT_EQ(r->SelectedText(), QStringLiteral("Группа\aДолжность\aq\a\a"));
    r->SetSelectionBold(true);
    r->SetSelectionCellsVerticalAlignment(TWordVAlign::Center);
    // An empty group means that the row belongs to the group above; those are the cells merged
    // afterwards.
    const struct {
        const char *Group, *Post;
    } rows[] = {{"Г1", "Мастер"}, {"", "Сварщик"}, {"Г2", "Охрана"}};
    for (const auto &row : rows) {
        // The row goes below the selected one and becomes the selection itself, so the rows come
        // in order without selecting anything in between.
        ASSERT_TRUE(r->InsertRowsBelow(1));
        const int n = t.Rows();
        EXPECT_EQ(r->SelectionRow(), n) << "the new row is selected";
        EXPECT_EQ(r->SelectedText(), QStringLiteral("\a\a\a\a"));
        // A new row copies the format of the row above, which is the bold header for the first
        // one, so bold has to be switched off before the cells are filled.
        r->SetSelectionBold(false);
        t.SetCellText(n, 1, QString::fromUtf8(row.Group));
        t.SetCellText(n, 2, QString::fromUtf8(row.Post));
    }
    r->InsertFloatAsExpRecord(t, 2, 3, 0.000012);
    // The arguments are the first row and column and then the last ones: column 1 of rows 2 and 3.
    // The empty cell adds nothing, so the merged text is "Г1".
    t.Merge(2, 1, 3, 1);
    EXPECT_EQ(t.Rows(), 4);
    EXPECT_EQ(t.CellsInRow(3), 3) << "a continued vertical merge keeps its cell";
    EXPECT_EQ(t.CellText(2, 1), QStringLiteral("Г1"));
    EXPECT_EQ(t.CellText(3, 1), QString());
    EXPECT_EQ(t.CellVerticalAlignment(1, 2), TWordVAlign::Center);
    EXPECT_EQ(t.CellVerticalAlignment(2, 2), TWordVAlign::Center) << "new rows copy the cells' format";

    QString mant, exp;
    FloatToMantExp(0.000012, QString(), mant, exp);
    const QString story = SaveAndCheck(*r, QStringLiteral("growing"));
    EXPECT_EQ(story, QStringLiteral("Группа\aДолжность\aq\a\aГ1\aМастер\a") + mant + QStringLiteral("·10") +
                         exp + QStringLiteral("\a\a\aСварщик\a\a\aГ2\aОхрана\a\a\a\rend\r"));
    pugi::xml_document doc;
    const QByteArray xml = SavedDocumentXml(LastSaved);
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    const pugi::xpath_node_set trs = doc.select_nodes("//w:tbl/w:tr");
    ASSERT_EQ(trs.size(), 4u);
    // The nodes count from 0 while the table's own methods count from 1, so firstCell(1) is row 2.
    auto firstCell = [&](size_t Row) { return trs[Row].node().child("w:tc"); };
    EXPECT_STREQ(firstCell(1).child("w:tcPr").child("w:vMerge").attribute("w:val").value(), "restart");
    EXPECT_TRUE(firstCell(2).child("w:tcPr").child("w:vMerge"));
    // In WordprocessingML a vertical merge starts with "restart" and goes on with an element that
    // has no value, so the missing attribute is what marks the lower cell.
    EXPECT_FALSE(firstCell(2).child("w:tcPr").child("w:vMerge").attribute("w:val"));
    EXPECT_FALSE(firstCell(3).child("w:tcPr").child("w:vMerge")) << "a new row does not continue a merge";
    // The header runs are bold, the body runs explicitly not (they were copied from the header).
    const pugi::xml_node headRun = firstCell(0).select_node(".//w:r").node();
    EXPECT_TRUE(headRun.child("w:rPr").child("w:b"));
    EXPECT_FALSE(headRun.child("w:rPr").child("w:b").attribute("w:val"));
    // "Not bold" has to be written out as 0, while "bold" in the header is the bare element
    // without a value.
    EXPECT_STREQ(firstCell(1).select_node(".//w:r/w:rPr/w:b/@w:val").attribute().value(), "0");
    const pugi::xml_node sup = doc.select_node("//w:tc//w:r[w:rPr/w:vertAlign/@w:val='superscript']").node();
    EXPECT_EQ(QString::fromUtf8(sup.child("w:t").text().get()), exp);
    // Run properties stay in schema order: bold before the raised position.
    EXPECT_TRUE(xml.contains("<w:b w:val=\"0\"/><w:vertAlign w:val=\"superscript\"/>"));
    ExpectConvertsToPdf(LastSaved);
}

// The total-risk table: a template table found by its placeholder, widened, copied into pieces that
// start on new pages, rows merged across a piece.
TEST_F(WordReportTest, TemplateTableWidenedCopiedAndMergedAcross)
{
    QByteArray table = DocxTable({{"Сценарий", "{TOTALRISKTAB_NS,S,I}"}, {"Риск", "{TOTALRISKTAB_QV}"}});
    // Both replacements change all occurrences, so the four cells and the two grid columns become
    // 4000 wide, 8000 together, and the cells are aligned to the bottom.
    table.replace("<w:tcW w:w=\"2000\" w:type=\"dxa\"/>",
                  "<w:tcW w:w=\"4000\" w:type=\"dxa\"/><w:vAlign w:val=\"bottom\"/>");
    table.replace("<w:gridCol w:w=\"2000\"/>", "<w:gridCol w:w=\"4000\"/>");
    auto r = Open(DocxPara(DocxRun("top")) + table + DocxPara(QByteArray()));
    // The beginning of a placeholder is enough to find the table; what follows the underscore
    // differs from cell to cell.
    ASSERT_TRUE(r->Locate(QStringLiteral("{TOTALRISKTAB_"), true));
    TWordTable w = r->SelectionTable();
    ASSERT_TRUE(w.IsValid());
    EXPECT_EQ(r->SelectionColumn(), 2);
    EXPECT_EQ(r->SelectionCellsVerticalAlignment(), TWordVAlign::Bottom);
    // Seven scenarios: pieces of 5 and 2 columns.
    w.AddColumn(TWordVAlign::Bottom);
    // The order of the calls sets the sizes. One added column makes 3, a label and two scenarios,
    // and the copy is taken at that point. Three more columns then bring the first piece to 6, a
    // label and five.
    TWordTable copy = w.CopyAfter();
    for (int i = 0; i < 3; ++i)
        w.AddColumn(TWordVAlign::Bottom);
    EXPECT_EQ(w.Columns(), 6);
    EXPECT_EQ(copy.Columns(), 3);
    EXPECT_EQ(w.Next(), copy);
    EXPECT_EQ(r->TablesCount(), 2);
    // The loop works on copies of the handles, yet the edits reach the document's tables, as the
    // story and the saved XML show below.
    for (TWordTable piece : {w, copy}) {
        const int last = piece.Columns();
        for (int c = 2; c <= last; ++c)
            piece.SetCellText(1, c, QString::number(c - 1));
        // The cells of the risk row from column 2 to the last become one. The added ones are
        // empty, so the text stays the single placeholder.
        piece.Merge(2, 2, 2, last);
        EXPECT_EQ(piece.CellsInRow(2), 2);
        EXPECT_EQ(piece.CellText(2, 2), QStringLiteral("{TOTALRISKTAB_QV}"));
    }
    copy.InsertPageBreakBefore();
    const QString story = SaveAndCheck(*r, QStringLiteral("pieces"));
    // A paragraph with two spaces stands between the pieces. Two tables with no paragraph between
    // them would be shown by Word as one.
    EXPECT_EQ(story, QStringLiteral("top\rСценарий\a1\a2\a3\a4\a5\a\aРиск\a{TOTALRISKTAB_QV}\a\a  \r"
                                    "Сценарий\a1\a2\a\aРиск\a{TOTALRISKTAB_QV}\a\a\r"))
        << story.toStdString();
    pugi::xml_document doc;
    const QByteArray xml = SavedDocumentXml(LastSaved);
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    const pugi::xpath_node_set tables = doc.select_nodes("//w:body/w:tbl");
    ASSERT_EQ(tables.size(), 2u);
    // The widened table fits the text width (11906 - 1701 - 850 twips) and its merged cell spans five.
    int total = 0;
    // Six columns of 4000 would be 24000 twips against the 9355 of the text, so the columns must
    // shrink. Fewer than 10 twips may be lost by rounding.
    for (pugi::xml_node g : tables[0].node().child("w:tblGrid").children("w:gridCol"))
        total += g.attribute("w:w").as_int();
    EXPECT_LE(total, 11906 - 1701 - 850);
    EXPECT_GT(total, 11906 - 1701 - 850 - 10);
    EXPECT_STREQ(tables[0].node().select_node("w:tr[2]/w:tc[2]/w:tcPr/w:gridSpan/@w:val").attribute().value(),
                 "5");
    // Column 6 is an added one, so its alignment is the one given to AddColumn.
    EXPECT_STREQ(tables[0].node().select_node("w:tr[1]/w:tc[6]/w:tcPr/w:vAlign/@w:val").attribute().value(),
                 "bottom");
    EXPECT_FALSE(tables[0].node().select_node(".//w:pageBreakBefore"));
    // The break is a property of the first paragraph in the first cell of the copy, and it adds no
    // paragraph to the story.
    EXPECT_TRUE(tables[1].node().select_node("w:tr[1]/w:tc[1]/w:p/w:pPr/w:pageBreakBefore"));
    // A rectangle whose edge cuts a merged cell cannot be merged.
    EXPECT_THROW(w.Merge(1, 3, 2, 3), EQvError);
    ExpectConvertsToPdf(LastSaved);
}

TEST_F(WordReportTest, MergingKeepsTheTextsOfFilledCellsInOrder)
{
    auto r = Open(DocxTable({{"a", "", "c"}, {"", "e", ""}}) + DocxPara(QByteArray()));
    TWordTable t = r->Table(1);
    t.Merge(1, 1, 2, 3); // the whole table into one cell
    EXPECT_EQ(t.CellsInRow(1), 1);
    // Texts are gathered row by row, one paragraph each, and empty cells add no blank paragraph:
    // "a" and "c" from the first row, then "e".
    EXPECT_EQ(t.CellText(1, 1), QStringLiteral("a\rc\re"));
    // The second row stays in the story as one continued cell without text, so "\a\a" for the
    // first row is followed by "\a\a" for the second.
    EXPECT_EQ(SaveAndCheck(*r, QStringLiteral("rectangle")), QStringLiteral("a\rc\re\a\a\a\a\r"));
}

TEST_F(WordReportTest, TypingParagraphsAndTheFirstSectionHeader)
{
    auto r = Open(DocxPara(DocxRun("{Var_Tab}")));
    EXPECT_EQ(r->FirstSectionHeaderText(), QStringLiteral("{X}"));
    ASSERT_TRUE(r->Locate(QStringLiteral("{Var_Tab}"), true));
    // Turns the selected placeholder into a caret before it. What is typed then goes in front, and
    // {Var_Tab} remains for a later step.
    r->PressLeft();
    r->TypeText(QStringLiteral("Сценарий 1"));
    r->TypeParagraph();
    r->AddTable(1, 2).SetCellText(1, 1, QStringLiteral("t"));
    // The table takes the place of the caret with no empty paragraph before it. One row of two
    // cells gives "t\a", "\a" and the row's "\a", and the placeholder follows in its own
    // paragraph.
    EXPECT_EQ(SaveAndCheck(*r, QStringLiteral("typed")), QStringLiteral("Сценарий 1\rt\a\a\a{Var_Tab}\r"));
    ExpectConvertsToPdf(LastSaved);
}

namespace {

// Rewrites a package with one more part (and its content type and relationship when given).
void AddPackagePart(const QString &FileName, const QString &Work, const QString &Part,
                    const QByteArray &Bytes, const QByteArray &ContentType, const QByteArray &RelType)
{
    // Emptied first, since whatever is left in the directory would be packed into the package as
    // well.
    QDir(Work).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Work));
    ASSERT_TRUE(ExtractZip(FileName, Work + u'/').isEmpty());
    WriteTestFile(Work + u'/' + Part, Bytes);
    const QString types = Work + QStringLiteral("/[Content_Types].xml");
    // Part is a path from the root of the package without a leading slash, while a part name in
    // the content types has one.
    WriteTestFile(types, ReadTestFile(types).replace("</Types>", "<Override PartName=\"/" + Part.toUtf8() +
                                                                     "\" ContentType=\"" + ContentType +
                                                                     "\"/></Types>"));
    const QString rels = Work + QStringLiteral("/word/_rels/document.xml.rels");
    // The target is the bare file name, so the part has to lie in "word/". The identity is fixed,
    // so a package can take one part this way.
    WriteTestFile(rels, ReadTestFile(rels).replace("</Relationships>",
                                                   "<Relationship Id=\"rIdNum\" Type=\"" + RelType +
                                                       "\" Target=\"" + QFileInfo(Part).fileName().toUtf8() +
                                                       "\"/></Relationships>"));
    ZipDirectory(Work + u'/', FileName);
}

// One list definition and one instance that uses it. The identities are the same whatever the
// format, so two packages built with it collide and the merge has to renumber.
QByteArray NumberingXml(const char *Format)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:numbering ") + WordNs +
           "><w:abstractNum w:abstractNumId=\"0\"><w:nsid w:val=\"11112222\"/><w:lvl w:ilvl=\"0\"><w:start "
           "w:val=\"1\"/><w:numFmt w:val=\"" +
           Format +
           "\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId "
           "w:val=\"0\"/></w:num></w:numbering>";
}

const char *const NumberingType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";
const char *const NumberingRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";

} // namespace

TEST_F(WordReportTest, SubTemplateListsGetTheirOwnNumbering)
{
    const QString sub = Dir.path() + QStringLiteral("/list.docx");
    // The item refers to instance 1, and the {L} after it lets the same file be put in again.
    WriteDocx(sub, DocxPara("<w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>" +
                            DocxRun("item")) +
                       DocxPara(DocxRun("{L}")));
    AddPackagePart(sub, Dir.path() + QStringLiteral("/listwork"), QStringLiteral("word/numbering.xml"),
                   NumberingXml("decimal"), NumberingType, NumberingRel);
    // Without lists of its own the template has no numbering part, and the engine must create one
    // with its content type and relationship. With them, the template's Roman list uses the same
    // identities as the incoming decimal one.
    for (const bool ownLists : {false, true}) {
        SCOPED_TRACE(ownLists);
        auto r = Open(DocxPara(DocxRun("{L}")));
        if (ownLists) {
            AddPackagePart(Template, Dir.path() + QStringLiteral("/mainwork"),
                           QStringLiteral("word/numbering.xml"), NumberingXml("upperRoman"), NumberingType,
                           NumberingRel);
            // The report opened before was read without the numbering part, so the changed package
            // is opened anew.
            r = TWordReport::CreateByTemplate(Template);
        }
        EXPECT_TRUE(r->ReplaceFile(QStringLiteral("{L}"), sub, true));
        EXPECT_TRUE(r->ReplaceFile(QStringLiteral("{L}"), sub, true));
        EXPECT_EQ(SaveAndCheck(*r, QStringLiteral("lists%1").arg(ownLists)),
                  QStringLiteral("item\ritem\r{L}\r"));
        pugi::xml_document numbering, doc;
        const QByteArray bytes = PackagePart(LastSaved, "word/numbering.xml");
        ASSERT_TRUE(numbering.load_buffer(bytes.constData(), size_t(bytes.size())));
        const QByteArray xml = SavedDocumentXml(LastSaved);
        ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
        // Two insertions bring two lists, and the template's own one makes three where it has one.
        const int count = ownLists ? 3 : 2;
        EXPECT_EQ(numbering.select_nodes("//w:abstractNum").size(), size_t(count));
        EXPECT_EQ(numbering.select_nodes("//w:num").size(), size_t(count));
        EXPECT_TRUE(numbering.select_node("/w:numbering/w:abstractNum[last()]/following-sibling::w:num"))
            << "definitions precede instances";
        // Every inserted paragraph names an instance of its own whose definition is a decimal list.
        std::set<std::string> used;
        // Follows the chain a reader of the document takes: from the paragraph's number to the
        // instance, and from there to the definition. A wrong link would end at the Roman list or
        // at nothing.
        for (pugi::xpath_node n : doc.select_nodes("//w:numPr/w:numId/@w:val")) {
            const std::string id = n.attribute().value();
            used.insert(id);
            const std::string abs =
                numbering.select_node(("//w:num[@w:numId='" + id + "']/w:abstractNumId/@w:val").c_str())
                    .attribute()
                    .value();
            EXPECT_TRUE(numbering.select_node(
                ("//w:abstractNum[@w:abstractNumId='" + abs + "']/w:lvl/w:numFmt[@w:val='decimal']").c_str()))
                << id;
        }
        // Two different instances for the two items: the second copy does not go on with the
        // numbers of the first.
        EXPECT_EQ(used.size(), 2u);
        std::set<std::string> nsids;
        for (pugi::xpath_node n : numbering.select_nodes("//w:nsid/@w:val"))
            nsids.insert(n.attribute().value());
        // The sources share one nsid value, so the definitions can differ in it only if the merge
        // gives the incoming ones new values.
        EXPECT_EQ(nsids.size(), size_t(count));
        EXPECT_TRUE(PackagePart(LastSaved, "[Content_Types].xml").contains("/word/numbering.xml"));
        EXPECT_TRUE(PackagePart(LastSaved, "word/_rels/document.xml.rels").contains("numbering.xml"));
        ExpectConvertsToPdf(LastSaved);
    }
}
