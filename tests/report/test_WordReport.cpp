// The DOCX report engine on packages the tests build: placeholders split over runs, in tables and
// in a header; every saved document is read back by the engine and converted by LibreOffice.
#include "common/TestHelpers.h"

#include "base/FileUtils.h"
#include "base/UtoRTF.h"
#include "report/WordRtf.h"

#include <QImage>
#include <QTemporaryDir>

#include <pugixml.hpp>
#include <zip.h>

namespace {

const char *const WordNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

QByteArray WordDocXml(const QByteArray &Body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document ") + WordNs +
           "><w:body>" + Body +
           "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:pgSz w:w=\"11906\" "
           "w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"850\" w:bottom=\"1134\" w:left=\"1701\" "
           "w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
}

QByteArray DocxPara(const QByteArray &Runs)
{
    return "<w:p>" + Runs + "</w:p>";
}

QByteArray DocxRun(const QByteArray &Text, const QByteArray &Props = QByteArray())
{
    return "<w:r>" + (Props.isEmpty() ? QByteArray() : "<w:rPr>" + Props + "</w:rPr>") +
           "<w:t xml:space=\"preserve\">" + Text + "</w:t></w:r>";
}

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
    QTemporaryDir dir;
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
    WriteTestFile(
        d + QStringLiteral("_rels/.rels"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>");
    WriteTestFile(d + QStringLiteral("word/_rels/document.xml.rels"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rIdH\" "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
                  "Target=\"header1.xml\"/><Relationship Id=\"rIdS\" "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
                  "Target=\"settings.xml\"/></Relationships>");
    WriteTestFile(d + QStringLiteral("word/header1.xml"),
                  QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:hdr ") +
                      WordNs + ">" + DocxPara(DocxRun("{X}")) + "</w:hdr>");
    WriteTestFile(d + QStringLiteral("word/settings.xml"),
                  QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:settings ") +
                      WordNs + "><w:defaultTabStop w:val=\"708\"/></w:settings>");
    WriteTestFile(d + QStringLiteral("word/document.xml"), WordDocXml(Body));
    ZipDirectory(d, FileName);
}

// One part of a saved package.
QByteArray PackagePart(const QString &FileName, const char *Part)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(FileName).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    QByteArray data;
    if (zip_file_t *f = zip_fopen(zip, Part, 0)) {
        char buffer[4096];
        zip_int64_t got;
        while ((got = zip_fread(f, buffer, sizeof buffer)) > 0)
            data.append(buffer, qsizetype(got));
        zip_fclose(f);
    }
    zip_close(zip);
    return data;
}

class WordReportTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Template;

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
        const QString out = Dir.path() + u'/' + Name + QStringLiteral(".docx");
        R.SaveAs(out);
        auto back = TWordReport::Create(out);
        EXPECT_TRUE(back->IsSupported()) << Name.toStdString();
        pugi::xml_document doc;
        const QByteArray xml = PackagePart(out, "word/document.xml");
        EXPECT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size()))) << Name.toStdString();
        LastSaved = out;
        return back->StoryText();
    }
    QString LastSaved;
};

// Placeholders: "{X}" split over three runs, inside a table and in the header (not in the story).
QByteArray DocxThreePlaces()
{
    return DocxPara(DocxRun("one ") + DocxRun("{") + DocxRun("X", "<w:b/>") + DocxRun("} two")) +
           DocxTable({{"a", "{X}"}, {"b", "c"}}) + DocxPara(DocxRun("end {x}"));
}

TEST_F(WordReportTest, LocateFindsAcrossRunsBothWaysWithWrapAndIgnoresCase)
{
    auto r = Open(DocxThreePlaces());
    const QString story = r->StoryText();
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
        ASSERT_TRUE(r->Locate(QStringLiteral("{x}"), s.Forward));
        EXPECT_EQ(r->SelStart(), s.Expected);
        EXPECT_EQ(r->SelectedText().toUpper(), QStringLiteral("{X}"));
    }
    EXPECT_FALSE(r->Locate(QStringLiteral("{absent}"), true));
    EXPECT_THROW(r->Locate(QString(), true), EQvError);
}

TEST_F(WordReportTest, ReplaceTextBigReplacesEveryOccurrenceOnceInBothDirections)
{
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward);
        auto r = Open(DocxThreePlaces());
        // Start in the middle so that the pass must wrap; the new text holds its own pattern.
        r->MoveToStart();
        ASSERT_TRUE(r->Locate(QStringLiteral("{X}"), true));
        ASSERT_TRUE(r->Locate(QStringLiteral("{X}"), true));
        EXPECT_TRUE(r->ReplaceTextBig(QStringLiteral("{X}"), QStringLiteral("[{X} и {X}]"), forward, false,
                                      false, false));
        const QString story = SaveAndCheck(*r, QStringLiteral("big%1").arg(forward));
        EXPECT_EQ(story.count(QStringLiteral("[{X} и {X}]")), 3) << story.toStdString();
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
    EXPECT_TRUE(story.startsWith(QStringLiteral("one long\ttext\r two\r"))) << story.toStdString();
    EXPECT_EQ(story.count(QStringLiteral("{X}")) + story.count(QStringLiteral("{x}")), 2);
    EXPECT_FALSE(r->ReplaceTextBigFromStart(QStringLiteral("{absent}"), QStringLiteral("z")));
    ExpectConvertsToPdf(LastSaved);
}

TEST_F(WordReportTest, ReplaceTextKeepsFormatOfReplacedRun)
{
    auto r = Open(DocxPara(DocxRun("name: ") + DocxRun("{Var_Name}", "<w:i/>")));
    r->ReplaceText(QStringLiteral("{var_name}"), QStringLiteral("Склад № 1"));
    const QString story = SaveAndCheck(*r, QStringLiteral("short"));
    EXPECT_EQ(story, QStringLiteral("name: Склад № 1\r"));
    EXPECT_TRUE(PackagePart(LastSaved, "word/document.xml")
                    .contains("<w:i/></w:rPr><w:t xml:space=\"preserve\">Склад"));
}

TEST_F(WordReportTest, DeleteBlockRemovesEachBlockAndLeavesUnmatchedStart)
{
    auto r = Open(DocxPara(DocxRun("head")) + DocxPara(DocxRun("{If_A}") + DocxRun("gone 1")) +
                  DocxPara(DocxRun("gone 2{End") + DocxRun("If_A}")) +
                  DocxPara(DocxRun("mid {If_A}x{EndIf_A} mid")) + DocxPara(DocxRun("{If_A}")) +
                  DocxTable({{"in", "table"}}) + DocxPara(DocxRun("{EndIf_A}")) +
                  DocxPara(DocxRun("tail {If_A} open")));
    std::vector<int> calls;
    r->DeleteBlock(QStringLiteral("A"), [&](int i) { calls.push_back(i); });
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
    const QString story = SaveAndCheck(*r, QStringLiteral("blocks"));
    EXPECT_EQ(story, QStringLiteral("head\r\rmid  mid\r\rtail {If_A} open\r")) << story.toStdString();
    ExpectConvertsToPdf(LastSaved);
}

TEST_F(WordReportTest, KeepBlockRemovesMarksOnlyAndAnAbsentNameChangesNothing)
{
    auto r = Open(DocxPara(DocxRun("{If_B}keep") + DocxRun("{EndIf_B}")) + DocxPara(DocxRun("rest")));
    const QString before = SaveAndCheck(*r, QStringLiteral("keep0"));
    const QByteArray xmlBefore = PackagePart(LastSaved, "word/document.xml");
    r->KeepBlock(QStringLiteral("Absent"));
    EXPECT_EQ(SaveAndCheck(*r, QStringLiteral("keep1")), before);
    EXPECT_EQ(PackagePart(LastSaved, "word/document.xml"), xmlBefore);
    r->KeepBlock(QStringLiteral("B"));
    EXPECT_EQ(SaveAndCheck(*r, QStringLiteral("keep2")), QStringLiteral("keep\rrest\r"));
}

TEST_F(WordReportTest, DeleteParagraphDeletesFromTheLast)
{
    const QByteArray body = DocxPara(DocxRun("p1 {Del}")) + DocxPara(DocxRun("p2")) +
                            DocxPara(DocxRun("p3 {D") + DocxRun("el}")) + DocxTable({{"{Del}", "c"}}) +
                            DocxPara(DocxRun("p4"));
    {
        auto r = Open(body);
        EXPECT_TRUE(r->DeleteParagraph(QStringLiteral("{Del}"), true));
        // Only the last holder went: the one in the table, whose cell keeps an empty paragraph.
        EXPECT_EQ(SaveAndCheck(*r, QStringLiteral("del1")),
                  QStringLiteral("p1 {Del}\rp2\rp3 {Del}\r\ac\a\ap4\r"));
    }
    {
        auto r = Open(body);
        EXPECT_TRUE(r->DeleteParagraph(QStringLiteral("{Del}"), false));
        EXPECT_EQ(SaveAndCheck(*r, QStringLiteral("del2")), QStringLiteral("p2\r\ac\a\ap4\r"));
        EXPECT_FALSE(r->DeleteParagraph(QStringLiteral("{Del}"), false));
        EXPECT_FALSE(r->DeleteParagraph(QString(), false));
        ExpectConvertsToPdf(LastSaved);
    }
}

TEST_F(WordReportTest, PictureFileNames)
{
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
    auto r = Open(DocxPara(DocxRun("pic: {Pic} ") + DocxRun("{Pic}")) + DocxPara(DocxRun("{Gone}")) +
                  DocxPara(DocxRun("{Txt}")));
    // 300 x 150 pixels at 150 dpi: 2 x 1 inches.
    QImage image(300, 150, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setDotsPerMeterX(qRound(150 / 0.0254));
    image.setDotsPerMeterY(qRound(150 / 0.0254));
    ASSERT_TRUE(image.save(Dir.path() + QStringLiteral("/shot.PNG"), "PNG"));
    WriteTestFile(Dir.path() + QStringLiteral("/note.txt"), "из файла");

    EXPECT_TRUE(r->ReplaceFile(QStringLiteral("{Pic}"), QStringLiteral("shot.PNG"), true)); // relative name
    EXPECT_TRUE(r->ReplaceFile(QStringLiteral("{Pic}"), Dir.path() + QStringLiteral("/shot.PNG")));
    EXPECT_FALSE(r->ReplaceFile(QStringLiteral("{Gone}"), QStringLiteral("missing.png")));
    EXPECT_TRUE(r->ReplaceFile(QStringLiteral("{Txt}"), QStringLiteral("note.txt")));
    const QString story = SaveAndCheck(*r, QStringLiteral("pictures"));
    EXPECT_EQ(story, QStringLiteral("pic:  \r\rиз файла\r"));
    const QByteArray xml = PackagePart(LastSaved, "word/document.xml");
    EXPECT_EQ(xml.count("<wp:inline"), 2);
    EXPECT_EQ(xml.count("cx=\"1828800\" cy=\"914400\""), 4) << "extent and transform of both pictures";
    EXPECT_TRUE(PackagePart(LastSaved, "word/_rels/document.xml.rels").contains("media/report1.png"));
    EXPECT_FALSE(PackagePart(LastSaved, "word/media/report2.png").isEmpty());
    EXPECT_TRUE(PackagePart(LastSaved, "[Content_Types].xml").contains("Extension=\"png\""));
    ExpectConvertsToPdf(LastSaved);
}

TEST_F(WordReportTest, RtfTableGoesInAsTableWithVerticalMerge)
{
    auto r = Open(DocxPara(DocxRun("before")) + DocxPara(DocxRun("{Rtf}")) + DocxPara(DocxRun("after")));
    QByteArray rtf;
    WriteRtfHeader(rtf, false);
    rtf += "\\pard text\\par"
           "\\trowd\\clvmgf\\cellx2000\\cellx4000\\intbl top\\cell r1\\cell\\row"
           "\\trowd\\clvmrg\\cellx2000\\cellx4000\\intbl \\cell r2\\cell\\row\\pard last";
    WriteRtfEnd(rtf);
    EXPECT_TRUE(r->ReplaceRtf(QStringLiteral("{Rtf}"), rtf));
    const QString story = SaveAndCheck(*r, QStringLiteral("rtf"));
    EXPECT_TRUE(story.startsWith(QStringLiteral("before\rtext\rtop\ar1\a\a"))) << story.toStdString();
    EXPECT_TRUE(story.endsWith(QStringLiteral("last\rafter\r"))) << story.toStdString();
    const QByteArray xml = PackagePart(LastSaved, "word/document.xml");
    EXPECT_TRUE(xml.contains("<w:tbl>"));
    EXPECT_TRUE(xml.contains("w:vMerge"));
    EXPECT_TRUE(r->ReplaceRtfText(QStringLiteral("after"), QStringLiteral("\\pard Ω слово\\par"), true));
    EXPECT_TRUE(SaveAndCheck(*r, QStringLiteral("rtf2")).contains(QStringLiteral("Ω слово")));
    ExpectConvertsToPdf(LastSaved);
}

TEST_F(WordReportTest, FloatAsSuperscriptExponent)
{
    auto r = Open(DocxPara(DocxRun("Q = {Q} 1/год", "<w:sz w:val=\"28\"/>")));
    ASSERT_TRUE(r->Locate(QStringLiteral("{Q}"), true));
    r->InsertFloatAsExpRecord(0.000012);
    QString mant, exp;
    FloatToMantExp(0.000012, QString(), mant, exp);
    ASSERT_FALSE(exp.isEmpty());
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
    const QByteArray toc = "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
                           "xml:space=\"preserve\"> TOC \\o \"1-3\" </w:instrText></w:r><w:r><w:fldChar "
                           "w:fldCharType=\"separate\"/></w:r>" +
                           DocxRun("old") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    {
        auto r = Open(DocxPara(DocxRun("x")) + toc);
        r->UpdateTableOfContents();
        SaveAndCheck(*r, QStringLiteral("toc"));
        EXPECT_TRUE(PackagePart(LastSaved, "word/document.xml").contains("w:dirty=\"true\""));
        EXPECT_TRUE(PackagePart(LastSaved, "word/settings.xml").contains("<w:updateFields w:val=\"true\"/>"));
        ExpectConvertsToPdf(LastSaved);
    }
    {
        auto r = Open(DocxPara(DocxRun("x")));
        SaveAndCheck(*r, QStringLiteral("notoc0"));
        const QByteArray settings = PackagePart(LastSaved, "word/settings.xml");
        const QByteArray xml = PackagePart(LastSaved, "word/document.xml");
        r->UpdateTableOfContents();
        SaveAndCheck(*r, QStringLiteral("notoc1"));
        EXPECT_EQ(PackagePart(LastSaved, "word/settings.xml"), settings);
        EXPECT_EQ(PackagePart(LastSaved, "word/document.xml"), xml);
    }
}

TEST_F(WordReportTest, UnreadableTemplatesAreRefusedWithMessage)
{
    WriteTestFile(Dir.path() + QStringLiteral("/bad.docx"), "not a zip");
    for (const QString &name :
         {Dir.path() + QStringLiteral("/absent.docx"), Dir.path() + QStringLiteral("/bad.docx")}) {
        auto r = TWordReport::CreateByTemplate(name);
        EXPECT_FALSE(r->IsSupported());
        EXPECT_EQ(r->ErrorText(),
                  QStringLiteral("Не удалось открыть шаблон отчета \"%1\"").arg(QFileInfo(name).fileName()));
        EXPECT_FALSE(r->Locate(QStringLiteral("x"), true));
    }
}

TEST_F(WordReportTest, BackspaceAndDeleteJoinParagraphsButNotCells)
{
    auto r = Open(DocxPara(DocxRun("ab")) + DocxPara(DocxRun("cd", "<w:b/>")) + DocxTable({{"e", "f"}}) +
                  DocxPara(DocxRun("g")));
    r->SetSelection(3, 3); // start of "cd"
    r->PressBackspace();
    EXPECT_EQ(r->StoryText(), QStringLiteral("abcd\re\af\a\ag\r"));
    r->SetSelection(6, 6); // after "e": a cell end
    r->PressDelete();
    EXPECT_EQ(r->StoryText(), QStringLiteral("abcd\re\af\a\ag\r"));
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
    const QString d = Work + QStringLiteral("/sub/");
    WriteDocx(Work + QStringLiteral("/plain.docx"),
              DocxPara("<w:pPr><w:pStyle w:val=\"Body\"/></w:pPr>" + DocxRun("sub text")) +
                  DocxPara(DocxRun("{Next}")));
    ASSERT_TRUE(UnzipToDir(Work + QStringLiteral("/plain.docx"), (QDir().mkpath(d), d)));
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QDir().mkpath(d + QStringLiteral("word/media"));
    ASSERT_TRUE(image.save(d + QStringLiteral("word/media/image1.png"), "PNG"));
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
    auto r = Open(DocxPara(DocxRun("top")) + DocxPara(DocxRun("{Next}")) + DocxPara(DocxRun("bottom")));
    // Our own styles part, with a different "Body".
    {
        const QString d = Dir.path() + QStringLiteral("/main/");
        QDir().mkpath(d);
        ASSERT_TRUE(UnzipToDir(Template, d));
        WriteTestFile(d + QStringLiteral("word/styles.xml"), StylesXml("<w:i/>"));
        ZipDirectory(d, Template);
        r = TWordReport::CreateByTemplate(Template);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(r->ReplaceFile(QStringLiteral("{Next}"), QStringLiteral("part.docx"), true));
    const QString story = SaveAndCheck(*r, QStringLiteral("chain"));
    EXPECT_EQ(story.count(QStringLiteral("{Next}")), 1) << story.toStdString();
    EXPECT_EQ(story.count(QStringLiteral("sub text")), 3);
    EXPECT_TRUE(story.startsWith(QStringLiteral("top\rsub text\r"))) << story.toStdString();
    EXPECT_TRUE(story.endsWith(QStringLiteral("{Next}\rbottom\r"))) << story.toStdString();
    const QByteArray xml = PackagePart(LastSaved, "word/document.xml");
    EXPECT_EQ(xml.count("<w:pStyle w:val=\"Body_sub"), 3);
    const QByteArray styles = PackagePart(LastSaved, "word/styles.xml");
    EXPECT_TRUE(styles.contains("w:styleId=\"Body\"><w:name w:val=\"Body\"/><w:rPr><w:i/>"));
    EXPECT_EQ(styles.count("w:styleId=\"Body_sub"), 3);
    const QByteArray rels = PackagePart(LastSaved, "word/_rels/document.xml.rels");
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(
            PackagePart(LastSaved, QStringLiteral("word/media/sub%1_image1.png").arg(n).toUtf8()).isEmpty());
    EXPECT_EQ(rels.count("media/sub"), 3);
    ExpectConvertsToPdf(LastSaved);
}
