// The report's text is held to TWordReport::MaxStoryChars: a template whose main part holds more is
// refused as it is opened, and a Word document, an RTF (one long paragraph or many) or a text file
// that would take the report past it is refused naming the file before anything of it goes in,
// the report left as it was. What stays within it goes in, saves and reads back. (A document of
// 58 MB of text put in took 390 MB, an RTF of one 60 MB paragraph 445 MB and 11 s.)
#include "base/ZipArchive.h"
#include "base/u_Errors.h"
#include "report/RtfReader.h"
#include "report/WordRtf.h"
#include "report/WordStoryCheck.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr qint64 SbMax = TWordReport::MaxStoryChars;
constexpr int SbParaChars = 8'000;

QByteArray SbDocument(const QByteArray &ABody)
{
    return "<?xml version=\"1.0\"?><w:document "
           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
           ABody + "</w:body></w:document>";
}

QByteArray SbPara(const QByteArray &AText)
{
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + AText + "</w:t></w:r></w:p>";
}

// Paragraphs of SbParaChars characters whose story (text and marks) comes to AChars.
QByteArray SbParagraphs(qint64 AChars)
{
    const qint64 whole = AChars / (SbParaChars + 1), rest = AChars % (SbParaChars + 1);
    QByteArray body = SbPara(QByteArray(SbParaChars, 'a')).repeated(whole);
    if (rest > 0)
        body += SbPara(QByteArray(rest - 1, 'b'));
    return body;
}

QString SbPackage(const QString &AFileName, const QByteArray &ABody)
{
    TZipArchive zip(AFileName, TZipArchive::TMode::Create);
    zip.Write(QStringLiteral("[Content_Types].xml"),
              "<?xml version=\"1.0\"?><Types "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
              "Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" "
              "ContentType=\"image/png\"/></Types>",
              6);
    zip.Write(QStringLiteral("word/document.xml"), SbDocument(ABody), 6);
    // A picture the report does not parse, as the largest templates have.
    zip.Write(QStringLiteral("word/media/image1.png"), QByteArray(1 << 20, '\x5a'), 0);
    zip.Commit();
    return AFileName;
}

QString SbFile(const QString &AFileName, const QByteArray &ABytes)
{
    QFile f(AFileName);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(ABytes) == ABytes.size());
    return AFileName;
}

// The peak of this process's resident memory since the last reset, in MB; -1 where the system
// does not tell it.
double SbPeakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

double SbResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

bool SbResetPeak()
{
    FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool written = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && written;
}

class TReportStoryBoundTest : public testing::Test {
protected:
    QString File(const QString &AName) const { return Dir.filePath(AName); }
    QTemporaryDir Dir;
};

} // namespace

TEST_F(TReportStoryBoundTest, ATemplateOverTheBoundIsRefusedAsItIsOpened)
{
    // One paragraph more than the bound holds, and one paragraph less (which opens whole).
    const qint64 paragraphs = SbMax / (SbParaChars + 1);
    auto refused = TWordReport::CreateByTemplate(
        SbPackage(File(QStringLiteral("over.docx")), SbParagraphs((paragraphs + 1) * (SbParaChars + 1))));
    EXPECT_FALSE(refused->IsSupported());
    EXPECT_EQ(refused->ErrorText(),
              QStringLiteral("Не удалось открыть шаблон отчета \"over.docx\": часть «word/document.xml» не "
                             "прочитана: в ней больше допустимых 16000000 знаков текста"));

    const qint64 within = paragraphs * (SbParaChars + 1);
    auto opened = TWordReport::CreateByTemplate(
        SbPackage(File(QStringLiteral("within.docx")), SbParagraphs(within - 100) + SbPara("{A}")));
    ASSERT_TRUE(opened->IsSupported()) << opened->ErrorText().toStdString();
    EXPECT_EQ(opened->StoryText().size(), within - 100 + 4);
}

TEST_F(TReportStoryBoundTest, AnAttachmentThatWouldTakeTheReportPastTheBoundIsRefusedNamingIt)
{
    // The template holds 20,000 characters; each attachment alone stays within the bound, and
    // with the template's text it is past it.
    const QByteArray host = SbPara("до {A} после") + SbPara(QByteArray(20'000, 't'));
    const qint64 chars = SbMax - 10'000;
    const QByteArray rtfHead = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    const struct {
        const char *Kind;
        QString File;
        bool AsRead; // refused by the RTF reader as it reads, before the document is made
    } cases[] = {
        {"a Word document", SbPackage(File(QStringLiteral("attached.docx")), SbParagraphs(chars)), false},
        {"an RTF of one paragraph",
         SbFile(File(QStringLiteral("one.rtf")), rtfHead + QByteArray(chars, 'r') + "}"), true},
        {"an RTF of many paragraphs",
         SbFile(File(QStringLiteral("many.rtf")),
                rtfHead + (QByteArray(SbParaChars, 'r') + "\\par ").repeated(chars / (SbParaChars + 1)) +
                    "}"),
         true},
        {"a text file", SbFile(File(QStringLiteral("notes.txt")), QByteArray(chars, 'x')), false},
    };
    const QString reason =
        QStringLiteral("вместе с текстом, в который он вставляется, больше допустимых 16000000 знаков");
    for (const auto &c : cases) {
        auto report = TWordReport::CreateByTemplate(SbPackage(File(QStringLiteral("template.docx")), host));
        ASSERT_TRUE(report->IsSupported()) << report->ErrorText().toStdString();
        const QString before = report->StoryText();
        try {
            report->ReplaceFile(QStringLiteral("{A}"), c.File, true);
            ADD_FAILURE() << c.Kind << ": put in";
        } catch (const EQvError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Файл \"%1\" не вставлен в отчет: %2%3")
                          .arg(c.File, c.AsRead ? QStringLiteral("ошибка чтения RTF: ") : QString(), reason))
                << c.Kind;
        }
        // Only the placeholder went.
        EXPECT_EQ(report->StoryText(), QString(before).remove(QStringLiteral("{A}"))) << c.Kind;
        EXPECT_EQ(TWordStoryCheck::Verify(*report), QString()) << c.Kind;
    }
}

TEST_F(TReportStoryBoundTest, AnAttachmentWithinTheBoundGoesInSavesAndReadsBack)
{
    auto report = TWordReport::CreateByTemplate(
        SbPackage(File(QStringLiteral("template.docx")), SbPara("до {A} после") + SbPara("{B}")));
    ASSERT_TRUE(report->IsSupported()) << report->ErrorText().toStdString();
    // Together just within the bound: a document of 15.9 million characters, then a short RTF.
    const qint64 chars = SbMax - 100'000;
    EXPECT_TRUE(report->ReplaceFile(
        QStringLiteral("{A}"), SbPackage(File(QStringLiteral("attached.docx")), SbParagraphs(chars)), true));
    EXPECT_TRUE(report->ReplaceFile(
        QStringLiteral("{B}"), SbFile(File(QStringLiteral("short.rtf")), "{\\rtf1\\ansi the end\\par of it}"),
        true));
    const QString story = report->StoryText();
    EXPECT_GT(story.size(), chars);
    EXPECT_LE(story.size(), SbMax);
    EXPECT_TRUE(story.endsWith(QStringLiteral("the end\rof it\r"))) << story.right(40).toStdString();
    const QString saved = File(QStringLiteral("report.docx"));
    report->SaveAs(saved);
    auto back = TWordReport::Create(saved);
    ASSERT_TRUE(back->IsSupported()) << back->ErrorText().toStdString();
    EXPECT_EQ(back->StoryText(), story);
}

TEST_F(TReportStoryBoundTest, AnRtfParagraphPastTheBoundIsRefusedBeforeItIsDecoded)
{
    // One paragraph of 60 million characters in a single-byte code page (it took 250 MB and 10 s
    // to refuse): the reader stops as soon as the bytes it has pending are past the bound, never
    // holding them decoded.
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Times New Roman;}}\\f0 " +
                           QByteArray(60'000'000, 'r') + "\\par}";
    if (!SbResetPeak())
        GTEST_SKIP() << "the system does not reset the peak of memory";
    const double before = SbResidentMb();
    try {
        rich::ReadRtf(rtf, {.MaxChars = SbMax, .CharsBefore = 1'000});
        ADD_FAILURE() << "read";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Ошибка чтения RTF: вместе с текстом, в который он вставляется, "
                                 "больше допустимых 16000000 знаков"));
    }
    // What the bound lets pend, 16 MB, and no more; decoded, the paragraph would take 120 MB.
    EXPECT_LT(SbPeakMb() - before, 60.0);
}
