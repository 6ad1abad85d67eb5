// The DOCX report engine on a report of about 200 pages: a template with 20 chained sub-templates,
// 50 RTF fragments, 40 pictures and 2,000 replacements, then saved. Target: under 3 s.
// A long table filled cell by cell (1,601 and 4,850 rows): every edit should cost the same however
// long the table is; target for 4,850 rows: under 0.5 s. The whole summary report of a public
// building is BM_ReportPublicBuilding (bench_Report.cpp).
#include "base/FileUtils.h"
#include "base/UtoRTF.h"
#include "report/WordRtf.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Goes inside the start tag of w:document, after its trailing space. The body fragments built
// below use the w: prefix without declaring it, so they are well-formed only under this root.
const char *const DocxBenchNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Makes the missing folders first. A short write counts as a failure too, and qFatal ends the
// process, so callers have nothing to check.
void WriteBenchFile(const QString &FileName, const QByteArray &Bytes)
{
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(Bytes) != Bytes.size())
        qFatal("cannot write %s", qPrintable(FileName));
}

// A page of text: 30 paragraphs, the placeholders of Names spread over them.
QByteArray BenchPage(const QStringList &Names)
{
    QByteArray page;
    const QByteArray text =
        QStringLiteral("Расчётное время эвакуации людей из помещения определяется как сумма "
                       "времени движения людского потока ")
            .toUtf8();
    // Names[p] lands in paragraph p, so names past the thirtieth would be dropped; the callers
    // here pass at most 15.
    for (int p = 0; p < 30; ++p) {
        page += "<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr><w:r><w:rPr><w:sz w:val=\"24\"/></w:rPr><w:t "
                "xml:space=\"preserve\">" +
                text + "</w:t></w:r>";
        if (p < Names.size())
            // Split over two runs, as word processors often leave placeholders.
            page += "<w:r><w:t>{" + Names[p].left(3).toUtf8() + "</w:t></w:r><w:r><w:t>" +
                    Names[p].mid(3).toUtf8() + "}</w:t></w:r>";
        page += "</w:p>";
    }
    // The closing page break starts the next page on a new sheet, however little the text fills.
    return page + "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
}

// Writes the parts of a minimal DOCX package under Work and zips them into FileName. Work is
// deleted with all its contents first, so parts of an earlier document can't get into this one; it
// must be a folder kept for this purpose alone.
void WriteBenchDocx(const QString &FileName, const QString &Work, const QByteArray &Body)
{
    QDir(Work).removeRecursively();
    WriteBenchFile(
        Work + QStringLiteral("/[Content_Types].xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
        "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
        "PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
    WriteBenchFile(Work + QStringLiteral("/_rels/.rels"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                   "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                   "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    // The body written here refers to no other part, so the document's relationship list starts
    // empty.
    WriteBenchFile(Work + QStringLiteral("/word/_rels/document.xml.rels"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>");
    // Body is pasted in as it is: it must already be escaped, well-formed UTF-8 XML. The section
    // properties follow it because w:sectPr has to be the last child of w:body. Sizes are in
    // twentieths of a point: 11906 x 16838 is A4.
    WriteBenchFile(
        Work + QStringLiteral("/word/document.xml"),
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document ") +
            DocxBenchNs + "><w:body>" + Body +
            "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" "
            "w:right=\"850\" w:bottom=\"1134\" w:left=\"1701\"/></w:sectPr></w:body></w:document>");
    ZipDirectory(Work + u'/', FileName);
}

// The files of the report benchmark, all inside Dir, together with the RTF fragment and the
// replacement pairs held in memory.
struct TDocxBenchInput {
    QTemporaryDir Dir;
    QString Template;
    QByteArray Rtf;
    QStringList Values; // placeholder name -> value, in pairs
};

// 100 pages in the template and 5 in each of 20 sub-templates; 2,000 value placeholders (one per
// paragraph on 2 of 3 pages), 50 RTF and 40 picture placeholders.
const TDocxBenchInput &DocxBenchInput()
{
    // The lambda runs once, at the first call, and later calls return the same object, so making
    // the files is not repeated.
    static const TDocxBenchInput *input = [] {
        auto *in = new TDocxBenchInput;
        const QString d = in->Dir.path();
        // These counters run on across all pages, template and sub-templates alike, so every
        // placeholder gets a number of its own. pageNames advances them and must therefore be
        // called once for each page.
        int var = 0, rtf = 0, pic = 0;
        auto pageNames = [&](int Page) {
            QStringList names;
            if (Page % 3 == 2) {
                if (rtf < 50)
                    names << QStringLiteral("Rtf_%1").arg(rtf++);
                if (pic < 40)
                    names << QStringLiteral("Pic_%1").arg(pic++);
            } else {
                // Of the 200 pages 134 come here, room for 2,010 names at 15 a page; the bound
                // stops at 2,000, so the last of them gets only 5.
                for (int i = 0; i < 15 && var < 2000; ++i)
                    names << QStringLiteral("Var_%1").arg(var++);
            }
            return names;
        };
        int page = 0;
        QByteArray body;
        for (; page < 100; ++page)
            body += BenchPage(pageNames(page));
        // The link of the chain: {Next} is replaced by a sub-template, which ends in a {Next} of
        // its own for the one after it.
        body += "<w:p><w:r><w:t>{Next}</w:t></w:r></w:p>";
        WriteBenchDocx(d + QStringLiteral("/template.docx"), d + QStringLiteral("/work"), body);
        for (int s = 0; s < 20; ++s) {
            QByteArray sub;
            // page goes on from 100, so the sub-templates hold pages 100 to 199 and continue the
            // pattern of threes.
            for (int k = 0; k < 5; ++k, ++page)
                sub += BenchPage(pageNames(page));
            sub += "<w:p><w:r><w:t>{Next}</w:t></w:r></w:p>";
            WriteBenchDocx(d + QStringLiteral("/sub%1.docx").arg(s), d + QStringLiteral("/work"), sub);
        }
        // Pairs lie side by side, name at the even index and value at the odd one: i = 1 gives
        // "{Var_1}" and "значение 3.25".
        for (int i = 0; i < var; ++i)
            in->Values << QStringLiteral("{Var_%1}").arg(i) << QStringLiteral("значение %1").arg(i * 3.25);
        // Each picture has its own width, 400 to 439 points, and its own colour, so no two files
        // are alike.
        for (int i = 0; i < 40; ++i) {
            QImage image(400 + i, 300, QImage::Format_RGB32);
            image.fill(qRgb(i * 5, 100, 200));
            image.save(d + QStringLiteral("/pic%1.png").arg(i), "PNG");
        }
        WriteRtfHeader(in->Rtf, false);
        for (int p = 0; p < 10; ++p)
            WriteRtfParagraph(QStringLiteral("Текст фрагмента RTF, абзац %1\\par").arg(p),
                              QStringLiteral("qj"), QStringLiteral("f1"), QStringLiteral("fs24"), in->Rtf);
        // Each pass writes the text of three cells, each closed by \cell, and then the row they
        // belong to; the 3 passed to WriteRtfTableRow matches those marks.
        for (int row = 0; row < 5; ++row) {
            WriteRtfParagraph(QStringLiteral("Участок %1\\cell 1,5\\cell м/мин\\cell").arg(row + 1),
                              QStringLiteral("ql"), QStringLiteral("f1"), QStringLiteral("fs20"), in->Rtf);
            WriteRtfTableRow(3, 10, {40}, 9000, in->Rtf, true);
        }
        WriteRtfEnd(in->Rtf);
        in->Template = d + QStringLiteral("/template.docx");
        return in;
    }();
    return *input;
}

void BM_DocxReport200Pages(benchmark::State &State)
{
    // Fetched before the timed loop, so building the input on the first call is not measured.
    const TDocxBenchInput &in = DocxBenchInput();
    const QString out = in.Dir.path() + QStringLiteral("/report.docx");
    int pages = 0, left = 0;
    for (auto _ : State) {
        auto r = TWordReport::CreateByTemplate(in.Template);
        if (!r->IsSupported())
            State.SkipWithError("template not opened");
        // The sub-templates go in first: half of the pages, with their placeholders, arrive only
        // with them, and the replacements below would otherwise find nothing there to fill.
        for (int s = 0; s < 20; ++s)
            r->ReplaceFile(QStringLiteral("{Next}"), in.Dir.path() + QStringLiteral("/sub%1.docx").arg(s),
                           true);
        // The twentieth sub-template leaves a last {Next} behind; it is emptied here so that it
        // does not show up among the placeholders left.
        r->ReplaceText(QStringLiteral("{Next}"), QString());
        for (int i = 0; i < 50; ++i)
            r->ReplaceRtf(QStringLiteral("{Rtf_%1}").arg(i), in.Rtf, true);
        for (int i = 0; i < 40; ++i)
            r->ReplaceFile(QStringLiteral("{Pic_%1}").arg(i),
                           in.Dir.path() + QStringLiteral("/pic%1.png").arg(i), true);
        for (qsizetype i = 0; i + 1 < in.Values.size(); i += 2)
            r->ReplaceTextBigFromStart(in.Values[i], in.Values[i + 1]);
        r->SaveAs(out);
        pages = int(r->StoryText().count(u'\f'));
        // Neither the page text nor the values contain a brace, so a count above 0 points to a
        // placeholder that was not replaced.
        left = int(r->StoryText().count(u'{'));
    }
    State.counters["pages"] = pages;
    State.counters["placeholders_left"] = left;
}
BENCHMARK(BM_DocxReport200Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

// A table of Rows x 4 made at a placeholder and filled cell by cell, every fourth cell a number with
// an exponent, as the report's pivot tables are; saved at the end. QV_KEEP_REPORTS=<folder> keeps
// the document, to compare the output of two builds.
void BM_DocxTableFill(benchmark::State &State)
{
    QTemporaryDir dir;
    const QString docx = dir.filePath(QStringLiteral("table.docx"));
    // The paragraph after {T} makes the table grow in the middle of the document, not at its end.
    WriteBenchDocx(docx, dir.filePath(QStringLiteral("work")),
                   "<w:p><w:r><w:rPr><w:sz w:val=\"20\"/></w:rPr><w:t>{T}</w:t></w:r></w:p>"
                   "<w:p><w:r><w:t>После таблицы</w:t></w:r></w:p>");
    const int rows = int(State.range(0));
    const QString out = dir.filePath(QStringLiteral("filled.docx"));
    for (auto _ : State) {
        auto w = TWordReport::CreateByTemplate(docx);
        // Locate has to succeed before AddTable, which takes no position of its own and relies on
        // the place just found.
        if (!w->IsSupported() || !w->Locate(QStringLiteral("{T}"), true)) {
            State.SkipWithError("the table template could not be opened");
            break;
        }
        TWordTable t = w->AddTable(rows, 4);
        // Rows and columns are counted from 1. Column 4 gets the number, from 1.25e-6 in row 1 to
        // about 6.06e-3 in row 4,850.
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= 3; ++c)
                t.SetCellText(r, c, QStringLiteral("Помещение %1, сценарий %2").arg(r).arg(c));
            w->InsertFloatAsExpRecord(t, r, 4, 1.25e-6 * r);
        }
        w->SaveAs(out);
    }
    // The two flags turn cells per iteration into seconds per cell, the save included: 4,850 rows
    // are 19,400 cells, so a run of 0.5 s shows about 26 µs. Similar figures for both row counts
    // mean that the cost of an edit does not grow with the table.
    State.counters["time_per_cell"] = benchmark::Counter(
        double(rows) * 4, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    const QString keep = qEnvironmentVariable("QV_KEEP_REPORTS");
    if (!keep.isEmpty()) {
        const QString copy = keep + QStringLiteral("/bench_table%1.docx").arg(rows);
        // QFile::copy does not overwrite, so an earlier copy is removed first. The copying must
        // happen here, before dir is destroyed and takes the document with it.
        QFile::remove(copy);
        QFile::copy(out, copy);
    }
}
BENCHMARK(BM_DocxTableFill)->Arg(1601)->Arg(4850)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
