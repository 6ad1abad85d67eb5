// What a template or an attachment costs and what the report made of them becomes. Parts the
// report does not parse go into it as they are stored, never unpacked but checked against the size
// and check sum they declare; the parts it parses share one budget; a package with two parts of
// one name (by path, letter case or Unicode form) is refused; and nothing goes into a report that
// would take it past what the program reads back (its parts' bytes and nodes, the file's size,
// what it unpacks to), refused at once naming the file, while what went in before stays and the
// report reopens, every entry sound.
#include "common/TestHelpers.h"
#include "common/ZipByHand.h"
#include "common/ZipSound.h"
#include "common/ZipTwins.h"

#include "base/ZipArchive.h"
#include "base/u_Errors.h"
#include "report/WordRtf.h"
#include "report/WordStoryCheck.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QByteArray PbTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";

QByteArray PbPara(const QByteArray &AText, const QByteArray &AAttributes = QByteArray())
{
    return "<w:p" + AAttributes + "><w:r><w:t xml:space=\"preserve\">" + AText + "</w:t></w:r></w:p>";
}

QByteArray PbDocument(const QByteArray &ABody)
{
    return "<?xml version=\"1.0\"?><w:document "
           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
           ABody + "</w:body></w:document>";
}

QByteArray PbRelationships(const QByteArray &AItems)
{
    return "<?xml version=\"1.0\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           AItems + "</Relationships>";
}

// A package of the content types and the parts given, deflated at ALevel.
QString PbWritePackage(const QString &AFileName, const QList<std::pair<QString, QByteArray>> &AParts,
                       int ALevel = 1)
{
    TZipArchive zip(AFileName, TZipArchive::TMode::Create);
    zip.Write(QStringLiteral("[Content_Types].xml"), PbTypes, ALevel);
    for (const auto &[name, bytes] : AParts)
        zip.Write(name, bytes, ALevel);
    zip.Commit();
    return AFileName;
}

TZipEntry PbEntryOf(const QString &AFileName, const QString &AName)
{
    const TZipArchive zip(AFileName, TZipArchive::TMode::Read);
    for (const TZipEntry &entry : zip.Entries())
        if (entry.Name == AName || (AName.startsWith(u'*') && entry.Name.endsWith(AName.mid(1))))
            return entry;
    return {};
}

class TReportPackageTest : public testing::Test {
protected:
    QString File(const QString &AName) const { return Dir.filePath(AName); }

    std::unique_ptr<TWordReport> Template(const QByteArray &ABody)
    {
        auto r = TWordReport::CreateByTemplate(
            PbWritePackage(File(QStringLiteral("template.docx")),
                           {{QStringLiteral("word/document.xml"), PbDocument(ABody)}}));
        EXPECT_TRUE(r->IsSupported()) << r->ErrorText().toStdString();
        return r;
    }

    // Why putting AFile in for APlaceholder is refused; empty when it goes in.
    static QString Insert(TWordReport &AReport, const QString &AFile, const QString &APlaceholder)
    {
        try {
            EXPECT_TRUE(AReport.ReplaceFile(APlaceholder, AFile, true));
        } catch (const EQvError &e) {
            return e.message();
        }
        return QString();
    }

    // The report saved and opened again: its story is the one it was saved with.
    void ExpectReopens(TWordReport &AReport)
    {
        EXPECT_EQ(TWordStoryCheck::Verify(AReport), QString());
        const QString saved = File(QStringLiteral("saved.docx"));
        AReport.SaveAs(saved);
        EXPECT_EQ(ZipEntriesUnsound(saved), QString());
        auto back = TWordReport::Create(saved);
        ASSERT_TRUE(back->IsSupported()) << back->ErrorText().toStdString();
        EXPECT_EQ(back->StoryText(), AReport.StoryText());
    }

    QTemporaryDir Dir;
};

} // namespace

TEST_F(TReportPackageTest, PartsTheReportDoesNotParseGoIntoItAsStoredNeverUnpacked)
{
    // 150 MB of zeros and an XML part over the part limit that nothing parses: more than the
    // parts parsed may unpack to, and than the part limit.
    const QString templ =
        PbWritePackage(File(QStringLiteral("template.docx")),
                       {{QStringLiteral("word/document.xml"), PbDocument(PbPara("до {A} после"))},
                        {QStringLiteral("word/media/zeros.bin"), QByteArray(150 << 20, '\0')},
                        {QStringLiteral("customXml/item1.xml"), "<a>" + QByteArray(65 << 20, ' ') + "</a>"}});
    const QString attached = PbWritePackage(
        File(QStringLiteral("attached.docx")),
        {{QStringLiteral("word/document.xml"),
          PbDocument(PbPara("вложение") + "<w:p><w:r><w:drawing><a:blip "
                                          "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                          "r:embed=\"rId5\"/></w:drawing></w:r></w:p>")},
         {QStringLiteral("word/_rels/document.xml.rels"),
          PbRelationships("<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                          "2006/relationships/image\" Target=\"media/image1.png\"/>")},
         {QStringLiteral("word/media/image1.png"), QByteArray(150 << 20, '\0')},
         {QStringLiteral("word/media/unused.bin"), QByteArray(150 << 20, '\0')}});
    auto r = TWordReport::CreateByTemplate(templ);
    ASSERT_TRUE(r->IsSupported()) << r->ErrorText().toStdString();
    EXPECT_EQ(Insert(*r, attached, QStringLiteral("{A}")), QString());
    EXPECT_EQ(r->StoryText(), QStringLiteral("до вложение\r после\r"));
    ExpectReopens(*r);
    const QString saved = File(QStringLiteral("saved.docx"));
    for (const auto &[from, name, as] :
         {std::tuple{templ, QStringLiteral("word/media/zeros.bin"), QStringLiteral("word/media/zeros.bin")},
          std::tuple{templ, QStringLiteral("customXml/item1.xml"), QStringLiteral("customXml/item1.xml")},
          std::tuple{attached, QStringLiteral("word/media/image1.png"), QStringLiteral("*image1.png")}}) {
        const TZipEntry source = PbEntryOf(from, name), copy = PbEntryOf(saved, as);
        EXPECT_GT(source.Size, 64 << 20) << name.toStdString();
        EXPECT_EQ(copy.Size, source.Size) << name.toStdString();
        EXPECT_EQ(copy.StoredSize, source.StoredSize) << name.toStdString();
    }
    // The attachment's part nothing refers to stays out.
    EXPECT_EQ(PbEntryOf(saved, QStringLiteral("*unused.bin")).Index, -1);
}

TEST_F(TReportPackageTest, ThePartsTheReportParsesShareOneBudget)
{
    // Each within the part limit, together past the package's budget.
    const QString name =
        PbWritePackage(File(QStringLiteral("budget.docx")),
                       {{QStringLiteral("word/document.xml"),
                         PbDocument(PbPara("{A}") + "<!--" + QByteArray(60 << 20, ' ') + "-->")},
                        {QStringLiteral("word/_rels/document.xml.rels"),
                         PbRelationships("<!--" + QByteArray(40 << 20, ' ') + "-->")}});
    auto r = TWordReport::CreateByTemplate(name);
    EXPECT_FALSE(r->IsSupported());
    EXPECT_EQ(r->ErrorText(),
              QStringLiteral("Не удалось открыть шаблон отчета \"budget.docx\": часть "
                             "«word/_rels/document.xml.rels» не прочитана: распакованные файлы больше "
                             "допустимых 96 МБ"));
}

TEST_F(TReportPackageTest, APackageWithTwoEntriesOfOneNameIsRefusedNamingIt)
{
    // The second main part, never checked, would be what the report holds.
    const QString twins = File(QStringLiteral("twins.docx"));
    ASSERT_TRUE(WriteZipWithTwins(twins,
                                  {{QStringLiteral("[Content_Types].xml"), PbTypes},
                                   {QStringLiteral("word/document.xml"), PbDocument(PbPara("{A}"))},
                                   {QStringLiteral("word/documenX.xml"),
                                    PbDocument(QByteArray("<w:tbl><w:tr><w:tc>").repeated(300) + PbPara("x") +
                                               QByteArray("</w:tc></w:tr></w:tbl>").repeated(300))}},
                                  QStringLiteral("word/document.xml"), QStringLiteral("word/documenX.xml")));
    const QString reason = QStringLiteral("в архиве два элемента с именем «word/document.xml»");
    auto refused = TWordReport::CreateByTemplate(twins);
    EXPECT_FALSE(refused->IsSupported());
    EXPECT_EQ(refused->ErrorText(),
              QStringLiteral("Не удалось открыть шаблон отчета \"twins.docx\": ") + reason);

    auto r = Template(PbPara("до {A} после"));
    EXPECT_EQ(Insert(*r, twins, QStringLiteral("{A}")),
              QStringLiteral("Файл \"%1\" не вставлен в отчет: %2").arg(twins, reason));
    EXPECT_EQ(r->StoryText(), QStringLiteral("до  после\r"));
    ExpectReopens(*r);
}

// Part names of a package are one name whatever their letter case or Unicode form, and a path is
// one path however it is written: either part could be the one used. Refused as a template and as
// an attachment, naming both parts.
TEST_F(TReportPackageTest, TwoPartsOfOneNameInAnyCaseOrFormAreRefusedNamingBoth)
{
    const QString nfc = QStringLiteral("word/media/\u00e9.png"),
                  nfd = QStringLiteral("word/media/e\u0301.png");
    const QString twoParts =
        QStringLiteral("в документе две части с одним именем: «%1» и «%2» (имена частей не "
                       "различают регистр и способ записи букв)");
    const struct {
        QString First;
        QString Second;
        QString Reason;
    } cases[] = {
        {QStringLiteral("word/document.xml"), QStringLiteral("Word/Document.xml"),
         twoParts.arg(QStringLiteral("word/document.xml"), QStringLiteral("Word/Document.xml"))},
        {nfc, nfd, twoParts.arg(nfc, nfd)},
        {QStringLiteral("word/document.xml"), QStringLiteral("./word//document.xml"),
         QStringLiteral("в архиве два элемента с одним путём «word/document.xml»: «word/document.xml» и "
                        "«./word//document.xml»")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Second.toStdString());
        const QString twins = File(QStringLiteral("twins.docx"));
        QList<std::pair<QString, QByteArray>> parts{{c.First, PbDocument(PbPara("{A}"))},
                                                    {c.Second, PbDocument(PbPara("другой"))}};
        if (!c.First.endsWith(QStringLiteral(".xml")))
            parts.prepend({QStringLiteral("word/document.xml"), PbDocument(PbPara("{A}"))});
        PbWritePackage(twins, parts);
        auto refused = TWordReport::CreateByTemplate(twins);
        EXPECT_FALSE(refused->IsSupported());
        EXPECT_EQ(refused->ErrorText(),
                  QStringLiteral("Не удалось открыть шаблон отчета \"twins.docx\": ") + c.Reason);
        auto r = Template(PbPara("до {A} после"));
        EXPECT_EQ(Insert(*r, twins, QStringLiteral("{A}")),
                  QStringLiteral("Файл \"%1\" не вставлен в отчет: %2").arg(twins, c.Reason));
        EXPECT_EQ(r->StoryText(), QStringLiteral("до  после\r"));
    }
}

// A part the report copies as it is stored is checked first: one whose data is not the size or the
// check sum it declares (a picture claiming 10 bytes that unpacks to 1.9 GB) is refused naming it,
// in a template and in an attachment, and the report reopens with every entry sound. What a
// package's parts declare unpacked is bounded, so that the check costs a second at most.
TEST_F(TReportPackageTest, APartCopiedAsStoredIsCheckedAgainstItsSizeAndCheckSum)
{
    const QByteArray drawing = "<w:p><w:r><w:drawing><a:blip "
                               "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                               "r:embed=\"rId5\"/></w:drawing></w:r></w:p>";
    const QByteArray pictureRels =
        PbRelationships("<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                        "2006/relationships/image\" Target=\"media/z.bin\"/>");
    const auto package = [&](const QString &AName, const QByteArray &ABody, const TZipByHandEntry &AMedia) {
        const QString file = File(AName);
        EXPECT_TRUE(WriteZipByHand(file, {{QStringLiteral("[Content_Types].xml"), PbTypes},
                                          {QStringLiteral("word/document.xml"), PbDocument(ABody)},
                                          {QStringLiteral("word/_rels/document.xml.rels"), pictureRels},
                                          AMedia}));
        return file;
    };
    const QString z = QStringLiteral("word/media/z.bin");
    const QString longer =
        QStringLiteral("элемент «word/media/z.bin» повреждён: в нём больше заявленных 10 байт");
    const struct {
        const char *What;
        TZipByHandEntry Media;
        QString Reason;
    } cases[] = {
        {"1.9 GB claiming 10 bytes", {z, {}, qint64(1900) << 20, 10}, longer},
        {"another check sum",
         {z, QByteArray(1000, 'p'), 0, -1, true},
         QStringLiteral("элемент «word/media/z.bin» не читается, архив повреждён")},
        {"claiming more",
         {z, QByteArray(1000, 'p'), 0, 5000},
         QStringLiteral("элемент «word/media/z.bin» повреждён: в нём 1000 байт вместо заявленных 5000")},
        {"1.5 GiB, as declared",
         {z, {}, qint64(1536) << 20},
         QStringLiteral("части шаблона занимают в распакованном виде больше допустимых 1024 МБ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString templ = package(QStringLiteral("z.docx"), PbPara("до {A} после") + drawing, c.Media);
        auto refused = TWordReport::CreateByTemplate(templ);
        EXPECT_FALSE(refused->IsSupported());
        EXPECT_EQ(refused->ErrorText(),
                  QStringLiteral("Не удалось открыть шаблон отчета \"z.docx\": ") + c.Reason);
        const QString attached =
            package(QStringLiteral("attached.docx"), PbPara("вложение") + drawing, c.Media);
        auto r = Template(PbPara("до {A} после"));
        QString reason = c.Reason;
        reason.replace(QStringLiteral("части шаблона занимают"), QStringLiteral("части отчета заняли бы"));
        EXPECT_EQ(Insert(*r, attached, QStringLiteral("{A}")),
                  QStringLiteral("Файл \"%1\" не вставлен в отчет: %2").arg(attached, reason));
        EXPECT_EQ(r->StoryText(), QStringLiteral("до  после\r"));
        ExpectReopens(*r);
    }
    // A sound template and attachment of 600 MB of zeros each: each within the bound, together past it.
    const QString zeros =
        package(QStringLiteral("zeros.docx"), PbPara("до {A} после") + drawing, {z, {}, qint64(600) << 20});
    auto r = TWordReport::CreateByTemplate(zeros);
    ASSERT_TRUE(r->IsSupported()) << r->ErrorText().toStdString();
    EXPECT_EQ(
        Insert(*r, zeros, QStringLiteral("{A}")),
        QStringLiteral("Файл \"%1\" не вставлен в отчет: части отчета заняли бы в распакованном виде больше "
                       "допустимых 1024 МБ")
            .arg(zeros));
    ExpectReopens(*r);
}

// A part that declares less than it unpacks to is stopped by the part limit as it unpacks, not
// only by what the package may unpack in all.
TEST_F(TReportPackageTest, APartUnpackingPastItsClaimIsStoppedAtThePartLimit)
{
    // 70 MB: past the part limit, within the package's budget.
    const QString lying = File(QStringLiteral("lying.docx"));
    ASSERT_TRUE(WriteZipByHand(
        lying, {{QStringLiteral("[Content_Types].xml"), PbTypes},
                {QStringLiteral("word/document.xml"),
                 PbDocument(PbPara("{A}") + "<!--" + QByteArray(70 << 20, ' ') + "-->"), 0, 1000}}));
    const QString reason =
        QStringLiteral("часть «word/document.xml» не прочитана: элемент «word/document.xml» "
                       "больше допустимых 64 МБ");
    auto refused = TWordReport::CreateByTemplate(lying);
    EXPECT_EQ(refused->ErrorText(),
              QStringLiteral("Не удалось открыть шаблон отчета \"lying.docx\": ") + reason);
    auto r = Template(PbPara("до {A} после"));
    EXPECT_EQ(Insert(*r, lying, QStringLiteral("{A}")),
              QStringLiteral("Файл \"%1\" не вставлен в отчет: %2").arg(lying, reason));
}

// Each insertion of an attachment has the budget of a package of its own, also the second of one
// file: a main part of 55 MB (a comment the report drops) goes in twice, past the 96 MB one
// package may unpack.
TEST_F(TReportPackageTest, TheSameLargeAttachmentGoesInTwice)
{
    const QString attached = PbWritePackage(
        File(QStringLiteral("attached.docx")),
        {{QStringLiteral("word/document.xml"),
          PbDocument(PbPara("вложение") +
                     "<w:p><w:r><w:drawing><a:blip "
                     "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                     "r:embed=\"rId5\"/></w:drawing></w:r></w:p><!--" +
                     QByteArray(55 << 20, ' ') + "-->")},
         {QStringLiteral("word/_rels/document.xml.rels"),
          PbRelationships("<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                          "2006/relationships/image\" Target=\"media/image1.png\"/>")},
         {QStringLiteral("word/media/image1.png"), "picture"}});
    auto r = Template(PbPara("{A}") + PbPara("{B}"));
    EXPECT_EQ(Insert(*r, attached, QStringLiteral("{A}")), QString());
    EXPECT_EQ(Insert(*r, attached, QStringLiteral("{B}")), QString());
    EXPECT_EQ(r->StoryText(), QStringLiteral("вложение\r\rвложение\r\r"));
    ExpectReopens(*r);
}

TEST_F(TReportPackageTest, AttachmentsThatWouldTakeTheReportPastItsLimitsAreRefused)
{
    // PbRelationships of 25 MB: two fit, the third would take the report's past the part limit.
    QByteArray links;
    for (int i = 0; i < 25; ++i)
        links += "<Relationship Id=\"rId" + QByteArray::number(i) +
                 "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
                 "Target=\"http://x/" +
                 QByteArray(1 << 20, 'a') + "\" TargetMode=\"External\"/>";
    const QString linked =
        PbWritePackage(File(QStringLiteral("linked.docx")),
                       {{QStringLiteral("word/document.xml"), PbDocument(PbPara("ссылки"))},
                        {QStringLiteral("word/_rels/document.xml.rels"), PbRelationships(links)}});
    links.clear();
    {
        auto r = Template(PbPara("{A}") + PbPara("{B}") + PbPara("{C}"));
        EXPECT_EQ(Insert(*r, linked, QStringLiteral("{A}")), QString());
        EXPECT_EQ(Insert(*r, linked, QStringLiteral("{B}")), QString());
        EXPECT_EQ(
            Insert(*r, linked, QStringLiteral("{C}")),
            QStringLiteral("Файл \"%1\" не вставлен в отчет: часть отчета «word/_rels/document.xml.rels» "
                           "заняла бы больше допустимых 64 МБ")
                .arg(linked));
        EXPECT_EQ(r->StoryText(), QStringLiteral("ссылки\rссылки\r\r"));
        ExpectReopens(*r);
    }

    // A text of 629,145 paragraphs: within what the text reader takes, past the nodes a part may
    // hold once in the report.
    const QString pars = File(QStringLiteral("pars.rtf"));
    WriteTestFile(pars, "{\\rtf1 " + QByteArray("\\par ").repeated(629'145) + "}");
    {
        auto r = Template(PbPara("до {A} после"));
        EXPECT_EQ(
            Insert(*r, pars, QStringLiteral("{A}")),
            QStringLiteral("Файл \"%1\" не вставлен в отчет: в части отчета «word/document.xml» было бы "
                           "больше 1000000 узлов XML")
                .arg(pars));
        EXPECT_EQ(r->StoryText(), QStringLiteral("до  после\r"));
        ExpectReopens(*r);
    }

    // A main part of 60 MB (values nobody reads as text, 3 MB each): an attachment of 5 MB more is
    // refused, one of 3 MB is the largest that goes in, and the report holding it reopens.
    const auto values = [](int AMegabytes) {
        QByteArray paras;
        for (int i = 0; i < AMegabytes / 3; ++i)
            paras += PbPara(QByteArray(), " w:rsidR=\"" + QByteArray(3 << 20, 'a') + '"');
        if (AMegabytes % 3)
            paras += PbPara(QByteArray(), " w:rsidR=\"" + QByteArray((AMegabytes % 3) << 20, 'a') + '"');
        return paras;
    };
    const QString large =
        PbWritePackage(File(QStringLiteral("large.docx")),
                       {{QStringLiteral("word/document.xml"), PbDocument(PbPara("вложение") + values(5))}});
    const QString largest =
        PbWritePackage(File(QStringLiteral("largest.docx")),
                       {{QStringLiteral("word/document.xml"), PbDocument(PbPara("вложение") + values(3))}});
    {
        auto r = Template(PbPara("{A}{B}") + values(60));
        EXPECT_EQ(
            Insert(*r, large, QStringLiteral("{A}")),
            QStringLiteral("Файл \"%1\" не вставлен в отчет: часть отчета «word/document.xml» заняла бы "
                           "больше допустимых 64 МБ")
                .arg(large));
        EXPECT_EQ(Insert(*r, largest, QStringLiteral("{B}")), QString());
        EXPECT_TRUE(r->StoryText().startsWith(QStringLiteral("вложение\r\r")))
            << r->StoryText().left(20).toStdString();
        ExpectReopens(*r);
    }

    // Pictures of 65 MB that cannot be packed smaller: the second would make a report larger than
    // a package may be.
    QByteArray noise(65 << 20, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    const QString pictured = PbWritePackage(
        File(QStringLiteral("pictured.docx")),
        {{QStringLiteral("word/document.xml"),
          PbDocument(PbPara("рисунок") + "<w:p><w:r><w:drawing><a:blip "
                                         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                         "r:embed=\"rId5\"/></w:drawing></w:r></w:p>")},
         {QStringLiteral("word/_rels/document.xml.rels"),
          PbRelationships("<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                          "2006/relationships/image\" Target=\"media/image1.png\"/>")},
         {QStringLiteral("word/media/image1.png"), noise}});
    noise.clear();
    {
        auto r = Template(PbPara("{A}") + PbPara("{B}"));
        EXPECT_EQ(Insert(*r, pictured, QStringLiteral("{A}")), QString());
        EXPECT_EQ(Insert(*r, pictured, QStringLiteral("{B}")),
                  QStringLiteral("Файл \"%1\" не вставлен в отчет: отчет занял бы больше допустимых 128 МБ")
                      .arg(pictured));
        ExpectReopens(*r);
    }
}

TEST_F(TReportPackageTest, AFileThatCannotBeReadIsNamedWithTheReason)
{
    const QString pipeDocx = File(QStringLiteral("pipe.docx")), pipeRtf = File(QStringLiteral("pipe.rtf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipeDocx).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipeRtf).constData(), 0600), 0);
    // A device under a document's name: read, it would never end.
    const QString device = File(QStringLiteral("device.docx"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    const QString folder = File(QStringLiteral("folder.rtf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString missing = File(QStringLiteral("missing.docx"));
    const QString pipeText = QStringLiteral("это именованный канал (FIFO), а не файл");
    const struct {
        QString File;
        QString Reason;
    } cases[] = {{pipeDocx, pipeText},
                 {pipeRtf, pipeText},
                 {device, QStringLiteral("это устройство, а не файл")},
                 {folder, QStringLiteral("это папка, а не файл")},
                 {missing, QStringLiteral("файл не найден")},
                 {File(QStringLiteral("missing.png")), QStringLiteral("файл не найден")}};
    for (const auto &c : cases) {
        auto templ = TWordReport::CreateByTemplate(c.File);
        EXPECT_FALSE(templ->IsSupported()) << c.File.toStdString();
        EXPECT_EQ(templ->ErrorText(), QStringLiteral("Не удалось открыть шаблон отчета \"%1\": %2")
                                          .arg(QFileInfo(c.File).fileName(), c.Reason));
        auto r = Template(PbPara("до {A} после"));
        const QString head = c.File.endsWith(QStringLiteral(".png"))
                                 ? QStringLiteral("Рисунок \"%1\" не вставлен в отчет: ")
                                 : QStringLiteral("Не удалось прочитать файл \"%1\": ");
        EXPECT_EQ(Insert(*r, c.File, QStringLiteral("{A}")), head.arg(c.File) + c.Reason);
        // Nothing changed: the placeholder stays for whoever handles the refusal.
        EXPECT_EQ(r->StoryText(), QStringLiteral("до {A} после\r"));
    }
}
