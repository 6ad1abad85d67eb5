// Documents from outside that once crashed or swelled the report: a template or an attachment
// nested 20,000 levels deep, a main part of millions of nodes, an RTF of tiny repeated pieces. Each
// is refused at once with a Russian reason (an attachment naming its file), and the report stays
// whole. Also what the rich-text converter writes: markup characters escaped, and the colours a
// colour table gives.
#include "common/TestHelpers.h"

#include "base/ZipArchive.h"
#include "base/u_Errors.h"
#include "report/RichTextDocx.h"
#include "report/RtfReader.h"
#include "report/RtfWriter.h"
#include "report/WordRtf.h"
#include "report/WordStoryCheck.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace {

const QByteArray Ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

QByteArray Para(const QByteArray &AText)
{
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + AText + "</w:t></w:r></w:p>";
}

// AInside nested in ALevels tables, one cell each.
QByteArray InTables(int ALevels, const QByteArray &AInside)
{
    return QByteArray("<w:tbl><w:tr><w:tc>").repeated(ALevels) + AInside +
           QByteArray("</w:tc></w:tr></w:tbl>").repeated(ALevels);
}

// A package of the content types and the main part (ADocument whole, or a body), with the main
// part's relationships when given.
QString WriteDocx(const QString &AFileName, const QByteArray &ABody,
                  const QByteArray &ADocument = QByteArray(), const QByteArray &ARelationships = QByteArray())
{
    TZipArchive zip(AFileName, TZipArchive::TMode::Create);
    if (!ARelationships.isEmpty())
        zip.Write(
            QStringLiteral("word/_rels/document.xml.rels"),
            "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
            "relationships\">" +
                ARelationships + "</Relationships>");
    zip.Write(QStringLiteral("[Content_Types].xml"),
              "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
              "content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    zip.Write(QStringLiteral("word/document.xml"), ADocument.isEmpty()
                                                       ? "<?xml version=\"1.0\"?><w:document " + Ns +
                                                             "><w:body>" + ABody + "</w:body></w:document>"
                                                       : ADocument);
    zip.Commit();
    return AFileName;
}

QString DepthReason()
{
    return QStringLiteral(
        "часть «word/document.xml» не прочитана: вложенность элементов XML глубже допустимых "
        "256 уровней");
}

class THostileDocumentTest : public testing::Test {
protected:
    QString File(const QString &AName) const { return Dir.filePath(AName); }

    // A template of the body, opened; the test fails when it is refused.
    std::unique_ptr<TWordReport> Template(const QByteArray &ABody)
    {
        auto r = TWordReport::CreateByTemplate(WriteDocx(File(QStringLiteral("template.docx")), ABody));
        EXPECT_TRUE(r->IsSupported()) << r->ErrorText().toStdString();
        return r;
    }

    // Why putting AFile in for "{A}" is refused; empty when it goes in.
    static QString Insert(TWordReport &AReport, const QString &AFile)
    {
        try {
            EXPECT_TRUE(AReport.ReplaceFile(QStringLiteral("{A}"), AFile, true));
        } catch (const EQvError &e) {
            return e.message();
        }
        return QString();
    }

    QTemporaryDir Dir;
};

} // namespace

TEST_F(THostileDocumentTest, ATemplateNestedDeeperThanAPartMayBeIsRefusedInWords)
{
    const struct {
        const char *Name;
        QByteArray Body;
        bool Read;
    } cases[] = {
        {"20,000 tables", InTables(20000, Para("{A}")), false},
        {"20,000 content controls",
         QByteArray("<w:sdt><w:sdtContent>").repeated(20000) + Para("{A}") +
             QByteArray("</w:sdtContent></w:sdt>").repeated(20000),
         false},
        {"84 tables: 257 levels", InTables(84, Para("{A}")), false},
        {"83 tables: 254 levels", InTables(83, Para("{A}")), true},
    };
    for (const auto &c : cases) {
        const QString name = WriteDocx(File(QStringLiteral("deep.docx")), c.Body);
        auto r = TWordReport::CreateByTemplate(name);
        EXPECT_EQ(r->IsSupported(), c.Read) << c.Name;
        if (c.Read)
            EXPECT_TRUE(r->StoryText().contains(QStringLiteral("{A}"))) << c.Name;
        else
            EXPECT_EQ(r->ErrorText(),
                      QStringLiteral("Не удалось открыть шаблон отчета \"deep.docx\": ") + DepthReason())
                << c.Name;
    }
}

TEST_F(THostileDocumentTest, AnAttachmentThatCannotBeReadIsNamedWithItsReason)
{
    QByteArray truncated = ReadTestFile(WriteDocx(File(QStringLiteral("whole.docx")), Para("вложение")));
    truncated.truncate(truncated.size() / 2);
    const QString deepDocx = WriteDocx(File(QStringLiteral("deep.docx")), InTables(20000, Para("x")));
    const QString brokenDocx = File(QStringLiteral("broken.docx"));
    WriteTestFile(brokenDocx, truncated);
    const QString noBody = WriteDocx(File(QStringLiteral("nobody.docx")), QByteArray(),
                                     "<w:document " + Ns + "><w:other/></w:document>");
    const QString deepRtf = File(QStringLiteral("deep.rtf"));
    WriteTestFile(deepRtf,
                  "{\\rtf1 " + QByteArray("{").repeated(1001) + "x" + QByteArray("}").repeated(1001) + "}");
    const QString manyPars = File(QStringLiteral("pars.rtf"));
    WriteTestFile(manyPars, "{\\rtf1 " + QByteArray("\\par ").repeated(1'000'000) + "}");
    const struct {
        QString File;
        QString Reason;
    } cases[] = {
        {deepDocx, DepthReason()},
        {noBody, QStringLiteral("в документе нет части «word/document.xml» с его текстом")},
        {brokenDocx, QStringLiteral("ZIP-архив повреждён")},
        {deepRtf, QStringLiteral("ошибка чтения RTF: вложенность групп глубже 1000")},
        {manyPars,
         QStringLiteral("ошибка чтения RTF: документ занял бы в памяти больше допустимых 128 МБ (абзацы, "
                        "ячейки и фрагменты текста)")},
    };
    for (const auto &c : cases) {
        auto r = Template(Para("до {A} после") + Para("{B}"));
        const QString refused = Insert(*r, c.File);
        const QString head = QStringLiteral("Файл \"%1\" не вставлен в отчет: ").arg(c.File);
        EXPECT_EQ(refused, head + c.Reason);
        // The report stays whole: the rest of its text as it was, a good attachment still goes in
        // and the report saves and reads back.
        EXPECT_EQ(TWordStoryCheck::Verify(*r), QString());
        EXPECT_EQ(r->StoryText(), QStringLiteral("до  после\r{B}\r"));
        r->ReplaceText(QStringLiteral("{B}"), QStringLiteral("{A}"));
        EXPECT_EQ(Insert(*r, File(QStringLiteral("whole.docx"))), QString());
        const QString saved = File(QStringLiteral("saved.docx"));
        r->SaveAs(saved);
        auto back = TWordReport::Create(saved);
        ASSERT_TRUE(back->IsSupported());
        EXPECT_EQ(back->StoryText(), r->StoryText());
        EXPECT_TRUE(back->StoryText().contains(QStringLiteral("вложение")));
    }
}

// A document that names a picture it lacks would leave the report naming a part it has not, which
// Word refuses to open: it is refused before anything of it goes in.
TEST_F(THostileDocumentTest, AnAttachmentNamingAPictureItLacksIsRefused)
{
    const QString lacking =
        WriteDocx(File(QStringLiteral("lacking.docx")), Para("вложение"), QByteArray(),
                  "<Relationship Id=\"rId7\" "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                  "image\" Target=\"media/image1.png\"/>");
    auto r = Template(Para("до {A} после"));
    EXPECT_EQ(
        Insert(*r, lacking),
        QStringLiteral("Файл \"%1\" не вставлен в отчет: в документе нет части «word/media/image1.png», на "
                       "которую он ссылается")
            .arg(lacking));
    const QString saved = File(QStringLiteral("saved.docx"));
    r->SaveAs(saved);
    auto back = TWordReport::Create(saved);
    ASSERT_TRUE(back->IsSupported()) << back->ErrorText().toStdString();
    EXPECT_EQ(back->StoryText(), r->StoryText());
}

// A template may claim any width for a column and any page: a column added to its table leaves
// the table within the text width.
TEST_F(THostileDocumentTest, AColumnAddedToATableOfClaimedWidthsKeepsToThePage)
{
    const QByteArray table =
        "<w:tbl><w:tblGrid><w:gridCol w:w=\"2147483647\"/><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc>" +
        Para("{T}") + "</w:tc><w:tc>" + Para("b") + "</w:tc></w:tr></w:tbl>";
    for (const QByteArray &section :
         {QByteArray(
              "<w:sectPr><w:pgSz w:w=\"11906\"/><w:pgMar w:left=\"1701\" w:right=\"850\"/></w:sectPr>"),
          QByteArray("<w:sectPr><w:pgSz w:w=\"2147483647\"/><w:pgMar w:left=\"-2147483648\" "
                     "w:right=\"-2147483648\"/></w:sectPr>")}) {
        auto r = Template(table + Para("после") + section);
        ASSERT_TRUE(r->Locate(QStringLiteral("{T}"), true));
        TWordTable t = r->SelectionTable();
        ASSERT_TRUE(t);
        t.AddColumn();
        const QString saved = File(QStringLiteral("columns.docx"));
        r->SaveAs(saved);
        TZipArchive zip(saved, TZipArchive::TMode::Read);
        pugi::xml_document xml;
        const QByteArray part = zip.Read(QStringLiteral("word/document.xml"));
        ASSERT_TRUE(xml.load_buffer(part.constData(), size_t(part.size())));
        qint64 total = 0;
        int columns = 0;
        for (const pugi::xpath_node &g : xml.select_nodes("//w:gridCol")) {
            const qint64 w = g.node().attribute("w:w").as_llong(-1);
            EXPECT_GE(w, 0);
            total += w;
            ++columns;
        }
        EXPECT_EQ(columns, 3);
        // The page's own text width, or the one a page without a sensible width gets.
        EXPECT_LE(total, section.contains("11906") ? 11906 - 1701 - 850 : 9355);
        EXPECT_GT(total, 0);
    }
}

TEST_F(THostileDocumentTest, AMainPartOfTooManyNodesOrBytesIsRefusedBeforeItIsParsed)
{
    // 500,000 paragraphs: 2.5 million nodes.
    const QString many = WriteDocx(File(QStringLiteral("many.docx")), Para("x").repeated(500'000));
    auto r = TWordReport::CreateByTemplate(many);
    EXPECT_FALSE(r->IsSupported());
    EXPECT_EQ(r->ErrorText(),
              QStringLiteral("Не удалось открыть шаблон отчета \"many.docx\": часть "
                             "«word/document.xml» не прочитана: в документе больше 1000000 узлов XML"));
    // A part that declares more than a part may hold is not even unpacked.
    const QString big = WriteDocx(File(QStringLiteral("big.docx")), QByteArray(),
                                  "<w:document " + Ns + "><w:body>" + QByteArray(65 * 1024 * 1024, ' ') +
                                      "</w:body></w:document>");
    r = TWordReport::CreateByTemplate(big);
    EXPECT_FALSE(r->IsSupported());
    EXPECT_EQ(r->ErrorText(),
              QStringLiteral("Не удалось открыть шаблон отчета \"big.docx\": часть "
                             "«word/document.xml»: файл размером 66 МБ больше допустимых 64 МБ"));
}

// What the report writes must read back: a document put into a table cell is refused when it
// would end deeper than a part may be.
TEST_F(THostileDocumentTest, AnInsertionNeverNestsDeeperThanAPartMay)
{
    const QString attached = WriteDocx(File(QStringLiteral("tables.docx")), InTables(50, Para("вложение")));
    auto deep = Template(InTables(50, Para("{A}")));
    EXPECT_EQ(Insert(*deep, attached),
              QStringLiteral(
                  "Файл \"%1\" не вставлен в отчет: вставляемый текст на месте вставки оказался бы вложен "
                  "глубже допустимых 256 уровней")
                  .arg(attached));
    EXPECT_EQ(TWordStoryCheck::Verify(*deep), QString());

    auto shallow = Template(InTables(30, Para("{A}")));
    EXPECT_EQ(Insert(*shallow, attached), QString());
    EXPECT_TRUE(shallow->StoryText().contains(QStringLiteral("вложение")));
    const QString saved = File(QStringLiteral("saved.docx"));
    shallow->SaveAs(saved);
    auto back = TWordReport::Create(saved);
    ASSERT_TRUE(back->IsSupported()) << back->ErrorText().toStdString();
    EXPECT_EQ(back->StoryText(), shallow->StoryText());
}

TEST(RtfLimits, ADocumentIsHeldToWhatItBecomesInMemory)
{
    // A paragraph and every group hold their tab stops whole: a word processor's 64 are kept.
    const rich::TDocument tabs =
        rich::ReadRtf("{\\rtf1\\pard" + QByteArray("\\tx100").repeated(100) + "\\tx9999 a\\par}");
    ASSERT_EQ(tabs.Sections.front().Blocks.size(), 1u);
    const std::vector<rich::TTab> &stops = tabs.Sections.front().Blocks.front().Para.front().Format.Tabs;
    ASSERT_EQ(stops.size(), 64u);
    EXPECT_EQ(stops.back().Position, 100);

    // Cell definitions repeated by every row, and paragraphs of five bytes each.
    for (const QByteArray &text : {"{\\rtf1\\trowd" + QByteArray("\\cellx100").repeated(3000) +
                                       QByteArray("\\row").repeated(3000) + "}",
                                   "{\\rtf1 " + QByteArray("\\par ").repeated(1'000'000) + "}"}) {
        try {
            rich::ReadRtf(text);
            ADD_FAILURE() << "read";
        } catch (const EQvError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Ошибка чтения RTF: документ занял бы в памяти больше допустимых "
                                     "128 МБ (абзацы, ячейки и фрагменты текста)"));
        }
    }
    // Well under the limit a long document reads.
    EXPECT_EQ(rich::ReadRtf("{\\rtf1 " + QByteArray("\\par ").repeated(100'000) + "}")
                  .Sections.front()
                  .Blocks.size(),
              100'000u);
}

namespace {

// The body of the document as WordprocessingML, parsed: it must be well-formed to a strict reader
// as Word is (pugixml lets a bare "&" pass).
void ParseFragment(const rich::TDocument &ADoc, pugi::xml_document &AXml)
{
    const QByteArray xml = "<w:document " + rich::DocxNamespaces() + "><w:body>" +
                           rich::ToWordprocessingML(ADoc).Body + "</w:body></w:document>";
    QXmlStreamReader strict(xml);
    while (!strict.atEnd())
        strict.readNext();
    ASSERT_FALSE(strict.hasError()) << strict.errorString().toStdString() << " at "
                                    << strict.characterOffset() << ": "
                                    << xml.mid(qsizetype(strict.characterOffset()) - 40, 80).constData();
    const pugi::xml_parse_result parsed = AXml.load_buffer(xml.constData(), size_t(xml.size()));
    ASSERT_TRUE(parsed) << parsed.description() << " at " << parsed.offset << ": "
                        << xml.mid(qsizetype(parsed.offset) - 40, 80).constData();
}

// The colour of the run whose text is AText: its w:color value, "auto" when it has none.
QString RunColor(const pugi::xml_document &AXml, const char *AText)
{
    for (const pugi::xpath_node &t : AXml.select_nodes("//w:r/w:t"))
        if (QString::fromUtf8(t.node().child_value()).trimmed() == QLatin1String(AText)) {
            const pugi::xml_node color = t.node().parent().child("w:rPr").child("w:color");
            return color ? QString::fromUtf8(color.attribute("w:val").value()) : QStringLiteral("auto");
        }
    return QStringLiteral("no run");
}

} // namespace

TEST(RichTextDocxMarkup, MarkupCharactersOfTheTextAreEscaped)
{
    const rich::TDocument doc =
        rich::ReadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 R&D <Sans>;}}\\pard\\f0 A & B <C> \"D\" "
                      "{\\*\\bkmkstart a&b}x{\\*\\bkmkend a&b}"
                      "{\\field{\\*\\fldinst HYPERLINK \"http://x/?a=1&b=<2>\"}{\\fldrslt R&D}}\\par}");
    pugi::xml_document xml;
    ParseFragment(doc, xml);
    QString text;
    for (const pugi::xpath_node &t : xml.select_nodes("//w:t"))
        text += QString::fromUtf8(t.node().child_value());
    EXPECT_EQ(text, QStringLiteral("A & B <C> \"D\" xR&D"));
    EXPECT_EQ(QString::fromUtf8(xml.select_node("//w:instrText").node().child_value()).trimmed(),
              QStringLiteral("HYPERLINK \"http://x/?a=1&b=<2>\""));
    EXPECT_EQ(QString::fromUtf8(xml.select_node("//w:bookmarkStart").node().attribute("w:name").value()),
              QStringLiteral("a&b"));
    EXPECT_EQ(QString::fromUtf8(xml.select_node("//w:rFonts").node().attribute("w:ascii").value()),
              QStringLiteral("R&D <Sans>"));
}

TEST(RichTextDocxMarkup, ColoursAreTheOnesTheTableGives)
{
    // A table that starts with a colour of its own: "\cf0" names it, text that names none stays
    // automatic, an empty entry is automatic; and the same after the document is written and read.
    const QByteArray rtf =
        "{\\rtf1\\ansi{\\colortbl\\red255\\green0\\blue0;\\red0\\green0\\blue255;;\\red0\\green128"
        "\\blue0;}\\pard plain {\\cf0 zero} {\\cf1 one} {\\cf2 two} {\\cf3 three}"
        "{\\cf1\\highlight3 marked}\\par}";
    const rich::TDocument read = rich::ReadRtf(rtf);
    for (const rich::TDocument &doc : {read, rich::ReadRtf(rich::WriteRtf(read))}) {
        pugi::xml_document xml;
        ParseFragment(doc, xml);
        EXPECT_EQ(RunColor(xml, "plain"), QStringLiteral("auto"));
        EXPECT_EQ(RunColor(xml, "zero"), QStringLiteral("FF0000"));
        EXPECT_EQ(RunColor(xml, "one"), QStringLiteral("0000FF"));
        EXPECT_EQ(RunColor(xml, "two"), QStringLiteral("auto"));
        EXPECT_EQ(RunColor(xml, "three"), QStringLiteral("008000"));
        EXPECT_EQ(QString::fromUtf8(xml.select_node("//w:shd").node().attribute("w:fill").value()),
                  QStringLiteral("008000"));
    }
    // A table that starts empty, as the program writes them: "\cf0" is the automatic colour.
    pugi::xml_document xml;
    ParseFragment(
        rich::ReadRtf("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\pard {\\cf0 zero} {\\cf1 one}\\par}"),
        xml);
    EXPECT_EQ(RunColor(xml, "zero"), QStringLiteral("auto"));
    EXPECT_EQ(RunColor(xml, "one"), QStringLiteral("FF0000"));
}
