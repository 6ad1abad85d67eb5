// A file put into a report where its placeholder stood, as the report builder inserts an
// attachment: the first byte picks the file's extension ("d" a Word document, "r" an RTF one, any
// other a picture's), the next eight the template's page width (twips, as a signed 64-bit number
// the template may claim), the rest is the file. A picture is refused with its reason or placed
// with an extent inside the page's text width; a document is refused with its reason or put in,
// and the report saved with it reads back; anything else is a finding.
#include "FuzzCommon.h"

#include "base/ZipArchive.h"
#include "report/WordRtf.h"

#include <QRegularExpression>
#include <QtEndian>

namespace {

void WriteTemplate(const QString &AFileName, qint64 APageWidth)
{
    const QByteArray document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        "<w:p><w:r><w:t>{Pic}</w:t></w:r></w:p><w:sectPr><w:pgSz w:w=\"" +
        QByteArray::number(APageWidth) +
        "\" w:h=\"16838\"/><w:pgMar w:left=\"1701\" w:right=\"850\" w:top=\"1134\" w:bottom=\"1134\"/>"
        "</w:sectPr></w:body></w:document>";
    static const QByteArray types = "<?xml version=\"1.0\"?><Types "
                                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    TZipArchive zip(AFileName, TZipArchive::TMode::Create);
    zip.Write(QStringLiteral("[Content_Types].xml"), types);
    zip.Write(QStringLiteral("word/document.xml"), document);
    zip.Commit();
}

// The saved main part; empty when the package cannot give it, which the caller names a finding.
QByteArray MainPart(const QString &AFileName)
{
    QString reason;
    const auto zip = TZipArchive::TryOpen(AFileName, TZipArchive::TMode::Read, reason);
    if (!zip || !zip->Contains(QStringLiteral("word/document.xml")))
        return {};
    try {
        return zip->Read(QStringLiteral("word/document.xml"));
    } catch (const EQvError &) {
        return {};
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(true);
    qvfuzz::WorkDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    static const char *const extensions[] = {"png", "jpg", "bmp", "gif", "wmf", "emf", "tif", "ico"};
    if (ASize < 9)
        return 0;
    const bool document = AData[0] == 'd' || AData[0] == 'r';
    const QString ext = AData[0] == 'd'   ? QStringLiteral("docx")
                        : AData[0] == 'r' ? QStringLiteral("rtf")
                                          : QString::fromLatin1(extensions[AData[0] % std::size(extensions)]);
    const qint64 pageWidth = qFromLittleEndian<qint64>(AData + 1);
    const QString templ = qvfuzz::WorkFile(QStringLiteral("template.docx"));
    WriteTemplate(templ, pageWidth);
    const QString picture = qvfuzz::InputFile(QStringLiteral("picture.") + ext, AData + 9, ASize - 9);
    qvfuzz::Read([&] {
        auto r = TWordReport::Create(templ);
        if (!r->IsSupported())
            qvfuzz::Finding("the test template refused", r->ErrorText());
        try {
            if (!r->ReplaceFile(QStringLiteral("{Pic}"), picture, true))
                qvfuzz::Finding("an existing file not put in", picture);
        } catch (const EQvError &e) {
            // Refused in words that name the file.
            if (!e.message().contains(picture))
                qvfuzz::Finding("refused without the file's name", e.message());
            throw;
        }
        const QString saved = qvfuzz::WorkFile(QStringLiteral("saved.docx"));
        r->SaveAs(saved);
        auto back = TWordReport::Create(saved);
        if (!back->IsSupported())
            qvfuzz::Finding("saved report unreadable", back->ErrorText());
        if (back->StoryText() != r->StoryText())
            qvfuzz::Finding("story differs after saving", r->StoryText().left(200));
        if (document)
            return;
        // The page as the template gives it, or A4 with usual margins where it gives none.
        const qint64 textTwips = pageWidth > 1701 + 850 ? pageWidth - 1701 - 850 : 6 * 1440;
        const QByteArray xml = MainPart(saved);
        static const QRegularExpression extent(QStringLiteral("<wp:extent cx=\"(-?\\d+)\" cy=\"(-?\\d+)\""));
        const QRegularExpressionMatch m = extent.match(QString::fromUtf8(xml));
        if (!m.hasMatch())
            qvfuzz::Finding("a picture accepted without an extent", QString());
        const qint64 cx = m.captured(1).toLongLong(), cy = m.captured(2).toLongLong();
        if (cx <= 0 || cy <= 0 || (textTwips < 22 * 1440 && cx > textTwips * 635))
            qvfuzz::Finding("a picture placed with an extent off the page",
                            QStringLiteral("%1 x %2 EMU, text %3 twips").arg(cx).arg(cy).arg(textTwips));
    });
    return 0;
}
