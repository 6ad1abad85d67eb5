// The report template as the DOCX report engine opens it: the package, its main part, the first
// section's header and a sub-template inserted into itself; then the edits the report builder
// makes, a save and a second reading. The story kept edit by edit must be the one the saved file
// gives, and a damaged template is refused, never a fault.
#include "FuzzCommon.h"

#include "report/WordRtf.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(true);
    qvfuzz::WorkDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QString path = qvfuzz::InputFile(QStringLiteral("template.docx"), AData, ASize);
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
