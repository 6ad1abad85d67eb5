// A conditional block removed from a report: "{If_A}" ... "{EndIf_A}" around 100,000 one-word
// paragraphs (a file of about 100 KB). The removal joins every paragraph of the block; it should
// cost what the block holds, once: target under 1 s.
#include "base/ZipArchive.h"
#include "report/WordRtf.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Writes a .docx whose conditional block spans many paragraphs, then times only the call that
// deletes the block. The template is built once before the loop. Each iteration opens it afresh,
// since a deletion uses the block up, and compares the remaining text with the clock stopped.
QString DocxDeleteBlockTemplate(const QString &AFileName, int AParagraphs)
{
    // AText enters the XML unescaped, so it must hold no markup characters; xml:space="preserve"
    // keeps its edge spaces.
    const auto para = [](const QByteArray &AText) {
        return "<w:p><w:r><w:t xml:space=\"preserve\">" + AText + "</w:t></w:r></w:p>";
    };
    QByteArray body = para("до {If_A}начало");
    body.reserve(qsizetype(AParagraphs) * 48 + 1024);
    for (int i = 0; i < AParagraphs; ++i)
        body += para("слово");
    body += para("конец{EndIf_A} после");
    TZipArchive zip(AFileName, TZipArchive::TMode::Create);
    zip.Write(QStringLiteral("[Content_Types].xml"),
              "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
              "content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    zip.Write(QStringLiteral("word/document.xml"),
              "<?xml version=\"1.0\"?><w:document "
              "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                  body + "</w:body></w:document>");
    zip.Commit();
    return AFileName;
}

void BM_DocxDeleteBlockOfParagraphs(benchmark::State &AState)
{
    QTemporaryDir dir;
    const QString file =
        DocxDeleteBlockTemplate(dir.filePath(QStringLiteral("block.docx")), int(AState.range(0)));
    for (auto _ : AState) {
        AState.PauseTiming();
        auto r = TWordReport::Create(file);
        if (!r->IsSupported())
            AState.SkipWithError("template refused");
        AState.ResumeTiming();
        r->DeleteBlock(QStringLiteral("A"));
        AState.PauseTiming();
        // The space before {If_A} and the one after {EndIf_A} both stay, hence two in a row, in
        // one joined paragraph.
        if (r->StoryText() != QStringLiteral("до  после\r"))
            AState.SkipWithError("block not removed");
        // Destroyed while the clock is stopped, so freeing the report is not counted.
        r.reset();
        AState.ResumeTiming();
    }
}
// With linear cost the three times stand near 1 : 4 : 10; a steeper rise means repeated work.
BENCHMARK(BM_DocxDeleteBlockOfParagraphs)->Arg(10000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
