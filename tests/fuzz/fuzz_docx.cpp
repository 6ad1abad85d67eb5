// The report template as the DOCX report engine opens it: the package, its main part, the first
// section's header and a sub-template inserted into itself; then the edits the report builder
// makes, a save and a second reading. The story kept edit by edit must be the one the saved file
// gives, and a damaged template is refused, never a fault. An input that is no ZIP archive is the
// main part of a package made around it, so that changes reach the XML past the archive's checksums.
#include "FuzzCommon.h"

#include "report/WordRtf.h"

#include <zip.h>

namespace {

// Writes a package of the main part AXml and the parts the engine needs to AFileName.
void WritePackageAround(const QString &AFileName, const QByteArray &AXml)
{
    static const QByteArray types = "<?xml version=\"1.0\"?><Types "
                                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    static const QByteArray rels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
        "relationships\"><Relationship Id=\"rIdH\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
        "2006/relationships/header\" Target=\"header1.xml\"/></Relationships>";
    static const QByteArray header =
        "<w:hdr "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p><w:r><w:t>H</w:t>"
        "</w:r></w:p></w:hdr>";
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(AFileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        std::abort();
    const std::pair<const char *, const QByteArray *> parts[] = {{"[Content_Types].xml", &types},
                                                                 {"word/document.xml", &AXml},
                                                                 {"word/_rels/document.xml.rels", &rels},
                                                                 {"word/header1.xml", &header}};
    for (const auto &p : parts) {
        zip_source_t *src = zip_source_buffer(zip, p.second->constData(), zip_uint64_t(p.second->size()), 0);
        if (!src || zip_file_add(zip, p.first, src, ZIP_FL_ENC_UTF_8) < 0)
            std::abort();
    }
    if (zip_close(zip) != 0)
        std::abort();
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
    const QByteArray data(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    QString path = qvfuzz::WorkFile(QStringLiteral("template.docx"));
    if (data.startsWith("PK"))
        path = qvfuzz::InputFile(QStringLiteral("template.docx"), AData, ASize);
    else
        WritePackageAround(path, data);
    qvfuzz::Read([&] {
        auto r = TWordReport::CreateByTemplate(path);
        if (!r->IsSupported()) {
            if (r->ErrorText().isEmpty())
                qvfuzz::Finding("refused without a message", path);
            return;
        }
        r->FirstSectionHeaderText();
        r->ReplaceFile(QStringLiteral("{Sub}"), QStringLiteral("template.docx"), true);
        r->ReplaceTextBigFromStart(QStringLiteral("{X}"), QStringLiteral("значение {X}"));
        r->DeleteBlock(QStringLiteral("A"));
        r->KeepBlock(QStringLiteral("B"));
        r->DeleteParagraph(QStringLiteral("{Del}"), false);
        if (r->Locate(QStringLiteral("{T"), true)) {
            if (TWordTable t = r->SelectionTable()) {
                r->InsertRowsBelow(1);
                t.AddColumn(TWordVAlign::Center);
                if (t.Rows() > 1)
                    t.Merge(1, 1, 2, 1);
            } else {
                TWordTable fresh = r->AddTable(2, 2);
                fresh.SetCellText(2, 2, QStringLiteral("a\rb"));
                fresh.CopyAfter().InsertPageBreakBefore();
            }
        }
        r->SetSelection(0, int(r->StoryText().size()) / 2);
        r->SetSelectionBold(true);
        r->PressBackspace();
        r->InsertFloatAsExpRecord(1.5e-7);
        r->UpdateTableOfContents();
        const QString saved = qvfuzz::WorkFile(QStringLiteral("saved.docx"));
        r->SaveAs(saved);
        auto back = TWordReport::Create(saved);
        if (!back->IsSupported())
            qvfuzz::Finding("saved report unreadable", saved);
        if (back->StoryText() != r->StoryText())
            qvfuzz::Finding("story differs after saving", r->StoryText().left(200));
    });
    return 0;
}
