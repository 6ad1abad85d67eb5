// Deleting text across paragraphs joins them as the word processor does: the joined paragraph has
// the first one's format and identity unless the first kept nothing, a table wholly inside goes,
// and a block of any length goes at the cost of what it holds.
#include "common/TestHelpers.h"

#include "base/ZipArchive.h"
#include "report/WordRtf.h"
#include "report/WordStoryCheck.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace {

// AText goes into the XML as it stands, so a test text must not hold "<" or "&". AAlign and AId
// end up in the two attributes that DrSavedParagraphs reads back.
QByteArray DrPara(const QByteArray &AText, const char *AAlign, const char *AId)
{
    return QByteArray("<w:p w14:paraId=\"") + AId + "\"><w:pPr><w:jc w:val=\"" + AAlign +
           "\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" + AText + "</w:t></w:r></w:p>";
}

QString DrWriteTemplate(const QString &AFileName, const QByteArray &ABody)
{
    // Two parts are written, the content types and the main part. The name comes back to the
    // caller so that the call can stand inside TWordReport::Create.
    TZipArchive zip(AFileName, TZipArchive::TMode::Create);
    zip.Write(QStringLiteral("[Content_Types].xml"),
              "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
              "content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    zip.Write(QStringLiteral("word/document.xml"),
              "<?xml version=\"1.0\"?><w:document "
              "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
              "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"><w:body>" +
                  ABody + "</w:body></w:document>",
              1);
    zip.Commit();
    return AFileName;
}

// The saved main part's paragraphs: alignment and identity of each.
QStringList DrSavedParagraphs(const QString &AFileName)
{
    const QByteArray xml =
        TZipArchive(AFileName, TZipArchive::TMode::Read).Read(QStringLiteral("word/document.xml"));
    pugi::xml_document doc;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a list cannot do.
    EXPECT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    QStringList paragraphs;
    // The path takes direct children of the body, so a paragraph in a table cell is not listed. A
    // table left behind shows up in the story instead.
    for (const pugi::xpath_node &p : doc.select_nodes("/w:document/w:body/w:p"))
        paragraphs << QStringLiteral("%1 %2").arg(
            QString::fromUtf8(p.node().child("w:pPr").child("w:jc").attribute("w:val").value()),
            QString::fromUtf8(p.node().attribute("w14:paraId").value()));
    return paragraphs;
}

} // namespace

TEST(WordDeleteRange, JoinedParagraphsKeepTheFirstOnesFormatUnlessItKeptNothing)
{
    QTemporaryDir dir;
    const QByteArray table =
        "<w:tbl><w:tr><w:tc>" + DrPara("в таблице", "left", "0000000T") + "</w:tc></w:tr></w:tbl>";
    // In the first case "а" stays before the block, so "ад" keeps center and 00000001. In the
    // second nothing stays before it: "д" takes "both" from the last paragraph but still the
    // identity 00000001. In the third both ends are empty, which leaves one empty paragraph,
    // "right 00000001", and the untouched "д" after it.
    const struct {
        const char *Name;
        QByteArray Body;
        QString Story;
        QStringList Paragraphs;
    } cases[] = {
        {"text before the block",
         DrPara("а{If_X}б", "center", "00000001") + DrPara("в", "right", "00000002") + table +
             DrPara("г{EndIf_X}д", "both", "00000003") + DrPara("после", "left", "00000004"),
         QStringLiteral("ад\rпосле\r"),
         {QStringLiteral("center 00000001"), QStringLiteral("left 00000004")}},
        {"nothing before the block in its paragraph, nor in the next",
         DrPara("{If_X}б", "center", "00000001") + DrPara("в", "right", "00000002") +
             DrPara("г{EndIf_X}д", "both", "00000003"),
         QStringLiteral("д\r"),
         {QStringLiteral("both 00000001")}},
        {"nothing before the block, text in the next",
         DrPara("{If_X}", "center", "00000001") + DrPara("в{EndIf_X}", "right", "00000002") +
             DrPara("д", "both", "00000003"),
         QStringLiteral("\rд\r"),
         {QStringLiteral("right 00000001"), QStringLiteral("both 00000003")}},
    };
    for (const auto &c : cases) {
        auto r = TWordReport::Create(DrWriteTemplate(dir.filePath(QStringLiteral("t.docx")), c.Body));
        ASSERT_TRUE(r->IsSupported()) << c.Name;
        r->DeleteBlock(QStringLiteral("X"));
        EXPECT_EQ(r->StoryText(), c.Story) << c.Name;
        // The story is kept up in memory during edits. Verify answers with a text, and the empty
        // one is the passing result.
        EXPECT_EQ(TWordStoryCheck::Verify(*r), QString()) << c.Name;
        const QString saved = dir.filePath(QStringLiteral("saved.docx"));
        r->SaveAs(saved);
        // Alignment and identity are not in the story text, so they have to be read from the saved
        // file.
        EXPECT_EQ(DrSavedParagraphs(saved), c.Paragraphs) << c.Name;
    }
}

TEST(WordDeleteRange, ABlockOfAHundredThousandParagraphsGoesAtTheCostOfWhatItHolds)
{
    QTemporaryDir dir;
    QByteArray body = DrPara("до {If_A}начало", "left", "00000001");
    // The filler paragraphs have neither properties nor identity; the marks sit in the first and
    // the last paragraph, so the whole run of them lies inside the block.
    for (int i = 0; i < 100'000; ++i)
        body += "<w:p><w:r><w:t>слово</w:t></w:r></w:p>";
    body += DrPara("конец{EndIf_A} после", "left", "00000002");
    auto r = TWordReport::Create(DrWriteTemplate(dir.filePath(QStringLiteral("block.docx")), body));
    ASSERT_TRUE(r->IsSupported());
    // Started after the template is open, so that building and reading the large package do not
    // count.
    QElapsedTimer timer;
    timer.start();
    r->DeleteBlock(QStringLiteral("A"));
    // Joined pair by pair it took minutes; once each, well under a second (more with sanitizers).
    EXPECT_LT(timer.elapsed(), 30'000);
    // The space before {If_A} and the one after {EndIf_A} both stay, hence two spaces between the
    // words.
    EXPECT_EQ(r->StoryText(), QStringLiteral("до  после\r"));
    EXPECT_EQ(TWordStoryCheck::Verify(*r), QString());
}
