// RTF read into the model and converted to WordprocessingML: tables with grid, spans and
// vertical merges, complex fields, pictures as media parts; a converted document wrapped into a
// minimal DOCX package opens in LibreOffice.
#include "report/RichTextDocx.h"
#include "report/RtfReader.h"

#include "RichTestCompare.h"
#include "RichTestFixtures.h"
#include "base/FileUtils.h"
#include "common/TestHelpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <pugixml.hpp>

using namespace rich;

namespace {

// Body is only a handle into the tree that Xml owns, so it must not outlive this struct. A pugi
// document cannot be copied, which is one reason the struct is filled through a reference.
struct TDocxParsed {
    TDocxFragment Fragment;
    pugi::xml_document Xml;
    pugi::xml_node Body;
};

// The ASSERT macros return from this void function alone, not from the test that called it. Each
// caller therefore checks HasFatalFailure() before it touches Body.
void ParseDocx(const TDocument &Doc, TDocxParsed &Out)
{
    Out.Fragment = ToWordprocessingML(Doc);
    const QByteArray xml = richfix::DocxDocumentXml(Out.Fragment);
    // load_buffer works on its own copy of the text, so the tree stays valid after the local byte
    // array is gone.
    const pugi::xml_parse_result ok = Out.Xml.load_buffer(xml.constData(), size_t(xml.size()));
    ASSERT_TRUE(ok) << ok.description() << "\n" << xml.left(3000).toStdString();
    Out.Body = Out.Xml.child("w:document").child("w:body");
    ASSERT_TRUE(Out.Body);
}

// Takes direct children only, so elements nested deeper are not counted. The vector gives the
// tests a size to assert and an index to use.
std::vector<pugi::xml_node> Children(pugi::xml_node Node, const char *Name)
{
    std::vector<pugi::xml_node> result;
    for (pugi::xml_node c : Node.children(Name))
        result.push_back(c);
    return result;
}

std::string Attr(pugi::xml_node Node, const char *Path, const char *Attribute = "w:val")
{
    const pugi::xml_node n = Node.first_element_by_path(Path);
    return n ? n.attribute(Attribute).as_string("<none>") : std::string("<missing>");
}

// Joins the w:t text at any depth. Field instructions sit in w:instrText and tabs are elements of
// their own, so neither adds anything to the result.
std::string ParagraphText(pugi::xml_node P)
{
    std::string text;
    for (pugi::xpath_node t : P.select_nodes(".//w:t"))
        text += t.node().text().as_string();
    return text;
}

// The runs of a paragraph as a word each: begin, instr:<text>, separate, text:<text>, end, ...
std::vector<std::string> RunKinds(pugi::xml_node P)
{
    // Only runs directly under the paragraph are seen. Each gives exactly one word, chosen by the
    // first test that matches, so a run holding both a field mark and text would be reported by
    // its mark alone.
    std::vector<std::string> kinds;
    for (pugi::xml_node r : P.children("w:r")) {
        if (pugi::xml_node f = r.child("w:fldChar"))
            kinds.push_back(f.attribute("w:fldCharType").as_string());
        else if (pugi::xml_node i = r.child("w:instrText"))
            kinds.push_back(std::string("instr:") + i.text().as_string());
        else if (pugi::xml_node t = r.child("w:t"))
            kinds.push_back(std::string("text:") + t.text().as_string());
        else if (r.child("w:drawing"))
            kinds.push_back("drawing");
        else
            kinds.push_back("other");
    }
    return kinds;
}

TEST(RichTextDocx, MergedTableNodeByNode)
{
    TDocxParsed d;
    ParseDocx(ReadRtf(richfix::SampleRtf(TestDataPath(QStringLiteral("word_table.rtf")))), d);
    if (HasFatalFailure())
        return;
    const pugi::xml_node tbl = d.Body.child("w:tbl");
    ASSERT_TRUE(tbl);
    EXPECT_EQ(Attr(tbl, "w:tblPr/w:jc"), "center");
    EXPECT_EQ(Attr(tbl, "w:tblPr/w:tblBorders/w:top"), "single");

    // Cell boundaries -108, 2000, 4000, 6000, 8000 make four grid columns.
    std::vector<int> grid;
    for (pugi::xml_node c : tbl.child("w:tblGrid").children("w:gridCol"))
        grid.push_back(c.attribute("w:w").as_int());
    // Each column is the distance between neighbouring boundaries in twips: 2000 - (-108) = 2108,
    // then 2000 three times. The negative first edge therefore widens the first column.
    EXPECT_EQ(grid, (std::vector<int>{2108, 2000, 2000, 2000}));

    const auto rows = Children(tbl, "w:tr");
    ASSERT_EQ(rows.size(), 2u);
    const auto top = Children(rows[0], "w:tc");
    ASSERT_EQ(top.size(), 3u); // the second and third cell are one
    EXPECT_EQ(Attr(top[0], "w:tcPr/w:vMerge"), "restart");
    EXPECT_EQ(Attr(top[0], "w:tcPr/w:vAlign"), "center");
    EXPECT_EQ(Attr(top[0], "w:tcPr/w:tcBorders/w:left"), "single");
    // Border sizes count eighths of a point, so 4 is a half-point line and the 6 below is three
    // quarters of a point.
    EXPECT_EQ(Attr(top[0], "w:tcPr/w:tcBorders/w:left", "w:sz"), "4");
    EXPECT_EQ(Attr(top[0], "w:tcPr/w:tcW", "w:w"), "2108");
    EXPECT_EQ(ParagraphText(top[0].child("w:p")), "А");
    EXPECT_EQ(Attr(top[1], "w:tcPr/w:gridSpan"), "2");
    // The merged cell is as wide as the two grid columns it covers: 2000 + 2000.
    EXPECT_EQ(Attr(top[1], "w:tcPr/w:tcW", "w:w"), "4000");
    EXPECT_EQ(Attr(top[1], "w:tcPr/w:tcBorders/w:top"), "double");
    EXPECT_EQ(Attr(top[1], "w:tcPr/w:tcBorders/w:top", "w:sz"), "6");
    EXPECT_EQ(Attr(top[2], "w:tcPr/w:vAlign"), "bottom");
    const auto paragraphs = Children(top[2], "w:p");
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(ParagraphText(paragraphs[1]), "D2");

    const auto bottom = Children(rows[1], "w:tc");
    // Four cells, because this row has no horizontal merge and the cell covered by the vertical
    // merge is still written. Without it the following cells would move one column to the left.
    ASSERT_EQ(bottom.size(), 4u);
    const pugi::xml_node merge = bottom[0].first_element_by_path("w:tcPr/w:vMerge");
    ASSERT_TRUE(merge);
    EXPECT_FALSE(merge.attribute("w:val")); // continues the merge above
    // The merge belongs to the first column only and must not carry over to its neighbour.
    EXPECT_FALSE(bottom[1].first_element_by_path("w:tcPr/w:vMerge"));
    EXPECT_EQ(ParagraphText(bottom[3].child("w:p")), "G");

    // The paragraphs around the table stay outside it.
    EXPECT_EQ(ParagraphText(d.Body.child("w:p")), "Before");
    // Both lookups see only children of the body, so a cell's paragraph could not be taken for one
    // of these.
    EXPECT_EQ(ParagraphText(tbl.next_sibling("w:p")), "After");
}

TEST(RichTextDocx, FieldsStayFields)
{
    TDocxParsed d;
    ParseDocx(ReadRtf(richfix::SampleRtf(TestDataPath(QStringLiteral("word_fields.rtf")))), d);
    if (HasFatalFailure())
        return;
    const auto paragraphs = Children(d.Body, "w:p");
    ASSERT_GE(paragraphs.size(), 7u);

    // The equation is an EQ field that Word draws, with the result readers without it show.
    const pugi::xml_node eq = paragraphs[0];
    // A complex field is a flat sequence of runs: begin, the instruction, separate, the stored
    // result, end. The whole list is compared, so a lost or doubled mark fails too.
    EXPECT_EQ(RunKinds(eq),
              (std::vector<std::string>{"begin", "instr:EQ \\f(1;2)", "separate", "text:1/2", "end"}));
    // Finds the first run that carries the instruction, since the italics must be on that run and
    // not only on the result.
    EXPECT_TRUE(eq.find_child([](pugi::xml_node r) {
                      return r.child("w:instrText");
                  }).first_element_by_path("w:rPr/w:i"));

    // The spaces at the end of "Page " and "PAGE " are part of the expected text and must survive
    // both writing and parsing.
    EXPECT_EQ(RunKinds(paragraphs[1]),
              (std::vector<std::string>{"text:Page ", "begin", "instr:PAGE ", "separate", "text:3", "end"}));

    // The table of contents spans two paragraphs: begins in the first, ends in the second, each
    // with its dotted tab stop.
    const std::vector<std::string> toc1 = RunKinds(paragraphs[2]);
    // Guards the indexing below. Only the start of the list is compared, because this paragraph
    // holds no complete field.
    ASSERT_GE(toc1.size(), 3u);
    EXPECT_EQ(toc1[0], "begin");
    EXPECT_EQ(toc1[1], "instr:TOC \\o \"1-3\" ");
    EXPECT_EQ(Attr(paragraphs[2], "w:pPr/w:tabs/w:tab", "w:leader"), "dot");
    EXPECT_EQ(ParagraphText(paragraphs[2]), "One1");
    EXPECT_EQ(RunKinds(paragraphs[3]).back(), "end");
    EXPECT_EQ(ParagraphText(paragraphs[3]), "Two2");
}

TEST(RichTextDocx, PicturesAsMediaParts)
{
    const QByteArray png = richfix::PngPicture(40, 20);
    TDocxParsed d;
    ParseDocx(ReadRtf(richfix::BuilderRtf(png)), d);
    if (HasFatalFailure())
        return;
    // Stops here if the count is wrong, as the reference to the first entry would otherwise be
    // invalid.
    ASSERT_EQ(d.Fragment.Media.size(), 1u);
    const TDocxMedia &m = d.Fragment.Media[0];
    EXPECT_EQ(m.Data, png);
    EXPECT_EQ(m.ContentType.toStdString(), "image/png");
    EXPECT_EQ(m.PartName.toStdString(), "word/media/rtf1.png");
    // pugixml does not resolve namespaces: the prefix is compared as part of the name, so these
    // queries depend on the converter writing exactly these prefixes.
    const pugi::xpath_node inline_ = d.Body.select_node(".//wp:inline");
    ASSERT_TRUE(inline_);
    // Goal size 8500 x 4250 twips, 635 EMU each.
    EXPECT_EQ(Attr(inline_.node(), "wp:extent", "cx"), "5397500");
    // 4250 x 635 = 2698750. The factor is 914400 EMU to the inch divided by 1440 twips; the 40 x
    // 20 pixels of the picture play no part.
    EXPECT_EQ(Attr(inline_.node(), "wp:extent", "cy"), "2698750");
    // The drawing finds its data through this id, so it must equal the one the media entry offers
    // for the relationships part.
    EXPECT_EQ(Attr(inline_.node(), "a:graphic/a:graphicData/pic:pic/pic:blipFill/a:blip", "r:embed"),
              m.RelId.toStdString());

    // The landscape section ends in a paragraph carrying its settings.
    const pugi::xpath_node landscape = d.Body.select_node(".//w:pPr/w:sectPr/w:pgSz[@w:orient='landscape']");
    ASSERT_TRUE(landscape);
    // The width is that of the page as it lies, about 297 mm here. The orient attribute does not
    // swap the sides by itself.
    EXPECT_EQ(landscape.node().attribute("w:w").as_int(), 16840);
    // Counts only settings held in a paragraph; a w:sectPr placed directly under the body does not
    // match this path.
    EXPECT_EQ(d.Body.select_nodes(".//w:pPr/w:sectPr").size(), 2u); // the portrait part and the landscape one

    // Metafiles are parts of their own, unchanged; an object shows its result picture in its frame.
    TDocxParsed f;
    ParseDocx(ReadRtf(richfix::SampleRtf(TestDataPath(QStringLiteral("word_fields.rtf")))), f);
    if (HasFatalFailure())
        return;
    std::vector<std::string> types;
    for (const TDocxMedia &media : f.Fragment.Media)
        types.push_back(media.ContentType.toStdString());
    // Media come in document order, and the indexes used below rely on it.
    EXPECT_EQ(types, (std::vector<std::string>{"image/x-wmf", "image/jpeg", "image/x-emf"}));
    ASSERT_EQ(f.Fragment.Media.size(), 3u);
    EXPECT_EQ(f.Fragment.Media[0].Data, QByteArray::fromHex("0100090000035a00"));
    EXPECT_EQ(f.Fragment.Media[2].Data, QByteArray::fromHex("0102"));
    const pugi::xpath_node_set extents = f.Body.select_nodes(".//wp:extent");
    ASSERT_EQ(extents.size(), 3u);
    // The goal width of 1134 twips gives 720090 EMU. The object's frame below is 1500 x 800 twips,
    // so 952500 x 508000.
    EXPECT_EQ(extents[0].node().attribute("cx").as_llong(), 1134LL * 635);
    EXPECT_EQ(extents[2].node().attribute("cx").as_llong(), 1500LL * 635);
    EXPECT_EQ(extents[2].node().attribute("cy").as_llong(), 800LL * 635);
}

// Sizes as large as RTF numbers go: a picture stays within the largest page (22 inches), a
// picture's scale applies to what is left of it, and a cell without an edge of its own ends an
// inch after the one before it without wrapping round.
TEST(RichTextDocx, HugeSizesStayWithinThePage)
{
    // 22 inches are 20116800 EMU.
    constexpr long long page = 22LL * 914400;
    // The first case exceeds the page in size and scale alike. In the second the width is cut to
    // the page before the 50 % applies, giving half a page, and the negative height ends at the
    // minimum of 1 EMU. In the third, one inch is scaled up to the page limit while 720 twips at
    // 50 % become 228600 EMU.
    const struct {
        QByteArray Pict;
        long long Cx, Cy;
    } pictures[] = {
        {"\\picwgoal2147483647\\pichgoal2147483647\\picscalex2147483647\\picscaley2147483647", page, page},
        {"\\picw2147483647\\pich-5\\picscalex50", page / 2, 1},
        {"\\picwgoal1440\\pichgoal720\\picscalex2147483647\\picscaley50", page, 720LL * 635 / 2},
    };
    for (const auto &p : pictures) {
        SCOPED_TRACE(p.Pict.toStdString());
        TDocxParsed d;
        // Four bytes of data cannot hold a picture's dimensions, so the size can come only from
        // the control words under test.
        ParseDocx(ReadRtf("{\\rtf1{\\pict\\pngblip" + p.Pict + " 89504e47}}"), d);
        if (HasFatalFailure())
            return;
        const pugi::xpath_node extent = d.Body.select_node(".//wp:extent");
        ASSERT_TRUE(extent);
        EXPECT_EQ(extent.node().attribute("cx").as_llong(), p.Cx);
        EXPECT_EQ(extent.node().attribute("cy").as_llong(), p.Cy);
    }

    // Two cells but a single \cellx, already at the largest int: adding an inch for the second
    // cell would overflow, so its edge has to stay at the same value.
    const TDocument table = ReadRtf("{\\rtf1\\trowd\\cellx2147483647 a\\cell b\\cell\\row}");
    const TRow &row = table.Sections.at(0).Blocks.at(0).Tab.at(0).Rows.at(0);
    ASSERT_EQ(row.Cells.size(), 2u);
    EXPECT_EQ(row.Cells[0].Def.RightEdge, 2147483647);
    EXPECT_EQ(row.Cells[1].Def.RightEdge, 2147483647);
    TDocxParsed t;
    ParseDocx(table, t);
    if (HasFatalFailure())
        return;
    // Equal edges leave no room between them, so a zero width is acceptable; a wrapped edge would
    // show up as a negative one.
    for (pugi::xpath_node width : t.Body.select_nodes(".//w:tcW"))
        EXPECT_GE(width.node().attribute("w:w").as_llong(), 0);
}

// The fragment wrapped into the smallest package a word processor opens.
void WriteDocxPackage(const TDocxFragment &Fragment, const QString &Dir, const QString &File)
{
    QByteArray rels;
    for (const TDocxMedia &m : Fragment.Media) {
        // The id is the one the drawing refers to. Target is resolved from the folder of
        // word/document.xml, whereas PartName, used for the file below, starts at the package
        // root.
        rels += "<Relationship Id=\"" + m.RelId.toUtf8() +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                "Target=\"" +
                m.Target.toUtf8() + "\"/>";
        WriteTestFile(Dir + QLatin1Char('/') + m.PartName, m.Data);
    }
    // Every part needs a content type. Media get theirs by extension, so a new picture format
    // needs another Default here. The main document needs an Override because plain "xml" maps
    // only to a generic type.
    WriteTestFile(
        Dir + QStringLiteral("/[Content_Types].xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
        "<Default Extension=\"wmf\" ContentType=\"image/x-wmf\"/>"
        "<Default Extension=\"emf\" ContentType=\"image/x-emf\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>");
    // This is the entry point: a reader follows the relationship to find the main document.
    WriteTestFile(
        Dir + QStringLiteral("/_rels/.rels"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>");
    // The name follows from the part it serves, document.xml. With no media the list is simply
    // empty.
    WriteTestFile(Dir + QStringLiteral("/word/_rels/document.xml.rels"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                      rels + "</Relationships>");
    WriteTestFile(Dir + QStringLiteral("/word/document.xml"), richfix::DocxDocumentXml(Fragment));
    // Has to come last, since the archive is made from the files present in the directory at this
    // moment.
    ZipDirectory(Dir, File);
}

TEST(RichTextDocx, ConvertedDocumentOpensInLibreOffice)
{
    if (FindLibreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // The builder document followed by the word-processor samples, as one body.
    TDocument doc = ReadRtf(richfix::BuilderRtf(richfix::PngPicture(60, 30)));
    // Only blocks are carried over, so their font and colour numbers now refer to the tables of
    // the builder document. The checks below look at text, not at formatting.
    for (const char *sample : {"word_table.rtf", "word_fields.rtf", "word_cyr.rtf"}) {
        const TDocument more = ReadRtf(richfix::SampleRtf(TestDataPath(QString::fromLatin1(sample))));
        for (const TBlock &b : more.Sections.front().Blocks)
            doc.Sections.back().Blocks.push_back(b);
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString docx = dir.path() + QStringLiteral("/converted.docx");
    // The archive is written beside the package directory, not inside it, so it cannot end up
    // containing itself.
    WriteDocxPackage(ToWordprocessingML(doc), dir.path() + QStringLiteral("/package"), docx);
    ExpectConvertsToPdf(docx);
    // The helper can skip or fail only from within itself, so the test has to stop on its own
    // account.
    if (IsSkipped() || HasFatalFailure())
        return;
    // Naming UTF-8 in the filter keeps the Cyrillic text intact and matches the decoding below.
    const QString text = ConvertWithLibreOffice(docx, QStringLiteral("txt:Text (encoded):UTF8"),
                                                dir.path() + QStringLiteral("/txt"));
    ASSERT_FALSE(text.isEmpty());
    const QString content = QString::fromUtf8(ReadTestFile(text));
    for (const char *expected :
         {"Отчёт {№1}", "Значение", "Страница 2", "Before", "D2", "After", "Café Привет"})
        EXPECT_TRUE(content.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                   << content.toStdString();
}

} // namespace

TEST(RichTextDocx, ParagraphIndentsAreExplicitSoTheStyleOnesDoNotApply)
{
    // The report templates' body style indents the first line; RTF text without indents must not
    // take it (centred table cells would shift right).
    QByteArray rtf;
    WriteRtfHeader(rtf, false);
    // Each \pard resets the indents, so the three paragraphs do not inherit from one another.
    rtf += "\\pard plain\\par\\pard\\fi-300\\li600 hanging\\par\\pard\\fi400 first\\par";
    WriteRtfEnd(rtf);
    TDocxParsed d;
    ParseDocx(ReadRtf(rtf), d);
    if (HasFatalFailure())
        return;
    const auto paragraphs = Children(d.Body, "w:p");
    ASSERT_GE(paragraphs.size(), 3u);
    // A negative \fi turns into a positive hanging value, -300 to 300, and firstLine is then left
    // out, as the two exclude each other. Without any indent, zeros are still written, because a
    // missing attribute would let the style's value through.
    const struct {
        size_t Index;
        const char *Left, *FirstLine, *Hanging;
    } cases[] = {{0, "0", "0", "<none>"}, {1, "600", "<none>", "300"}, {2, "0", "400", "<none>"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Index);
        EXPECT_EQ(Attr(paragraphs[c.Index], "w:pPr/w:ind", "w:left"), c.Left);
        EXPECT_EQ(Attr(paragraphs[c.Index], "w:pPr/w:ind", "w:firstLine"), c.FirstLine);
        EXPECT_EQ(Attr(paragraphs[c.Index], "w:pPr/w:ind", "w:hanging"), c.Hanging);
    }
}

TEST(RichTextDocx, RunSizesColoursAndRowHeightsKeepTheirValues)
{
    // Sizes, colour channels and the two kinds of row height all differ, so a swap or a halving shows.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red18\\green52\\blue86;}"
        "\\pard{\\fs28\\cf1 Red}{\\fs18\\cf2 Blue}{\\fs24\\cf3 Mixed}\\par"
        "\\trowd\\trrh300\\cellx2000 \\pard\\intbl Low\\cell\\row"
        "\\trowd\\trrh-450\\cellx2000 \\pard\\intbl Fixed\\cell\\row"
        "\\pard After\\par}";
    TDocxParsed d;
    ParseDocx(ReadRtf(rtf), d);
    if (HasFatalFailure())
        return;
    std::map<std::string, std::pair<std::string, std::string>> runs; // text: size, colour
    // Keyed by text, so the order of runs does not matter. A run that was lost reads as a pair of
    // empty strings below and fails the comparison.
    for (pugi::xml_node r : d.Body.child("w:p").children("w:r"))
        runs[r.child("w:t").text().as_string()] = {Attr(r, "w:rPr/w:sz"), Attr(r, "w:rPr/w:color")};
    // \fs and w:sz both count half-points, so 28 passes through unchanged as 14 pt. The colour
    // table opens with an empty entry 0, which makes \cf1 the red one.
    EXPECT_EQ(runs["Red"], std::make_pair(std::string("28"), std::string("FF0000")));
    EXPECT_EQ(runs["Blue"], std::make_pair(std::string("18"), std::string("0000FF")));
    // 12 pt is the default size and needs no mark; the channels keep their order.
    EXPECT_EQ(runs["Mixed"], std::make_pair(std::string("<missing>"), std::string("123456")));

    const auto rows = Children(d.Body.child("w:tbl"), "w:tr");
    ASSERT_EQ(rows.size(), 2u);
    // The sign of \trrh selects the rule: 300 is a minimum height, -450 an exact one.
    EXPECT_EQ(Attr(rows[0], "w:trPr/w:trHeight", "w:hRule"), "atLeast");
    EXPECT_EQ(Attr(rows[0], "w:trPr/w:trHeight"), "300");
    EXPECT_EQ(Attr(rows[1], "w:trPr/w:trHeight", "w:hRule"), "exact");
    // The sign has done its work in the rule, so the height itself is written as a positive
    // number.
    EXPECT_EQ(Attr(rows[1], "w:trPr/w:trHeight"), "450");
}
