// The largest inputs the report and the assessment accept, read the way the windows read them:
// an attachment (DOCX, RTF of one long paragraph, RTF of many paragraphs) put into a report that is
// then saved, the largest template opened, filled and saved, and an assessment file of long rich
// texts opened into the project. Each input is made on disk first; then the peak memory above what
// the process held before the read (counter "peak_MB") and the time are taken. Goal: within 300 MB
// and 10 s each, or refused at once ("refused" 1, "seconds" small). Run one at a time with
// --benchmark_filter=BM_BigInput/<row>; a RelWithDebInfo build is what the figures in the readers'
// headers were taken with. Rows 0-4 are past the bounds, 5-9 the largest accepted.
//
// Before the report's text bound and the assessment's rich-text total, and after (MB, s; one run
// each on a loaded machine):
//   0 DOCX attachment, 58.5 MB of text     174 MB 4.5 s  ->  60 MB 0.6 s, refused
//   1 template, 60 MB text + 60 MB picture 180 MB 1.6 s  ->  62 MB 0.2 s, refused
//   2 RTF, one 60 MB paragraph             250 MB 10.4 s ->  78 MB 0.6 s, refused
//   3 RTF, 7,800 paragraphs of 8,000       338 MB 9.7 s  ->  96 MB 0.9 s, refused
//   4 assessment, two rich texts of 127 MB 849 MB 16.2 s -> 244 MB 3.2 s, refused
//   5-9 the largest accepted: 49, 51, 68, 92 and 226 MB; 0.5, 0.3, 1.0, 1.0 and 2.1 s
#include "base/u_Errors.h"
#include "project/u_FireModel_Scenario.h"
#include "report/WordRtf.h"
#include "risk/uGeneralProject.h"

#include "base/ZipArchive.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "BenchMemory.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <functional>

namespace {

const QByteArray BigTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Default Extension=\"png\" ContentType=\"image/png\"/></Types>";

QByteArray BigDocument(const QByteArray &ABody)
{
    return "<?xml version=\"1.0\"?><w:document "
           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
           ABody + "</w:body></w:document>";
}

// Words of plain Latin text (one byte a character, two in the story), AChars long.
QByteArray BigText(qint64 AChars)
{
    static const QByteArray words = "fire risk assessment of the building evacuation time ";
    QByteArray text;
    text.reserve(AChars);
    while (text.size() < AChars)
        text += words;
    text.truncate(AChars);
    return text;
}

// AParagraphs paragraphs of AChars characters each.
QByteArray BigParagraphs(int AParagraphs, qint64 AChars)
{
    const QByteArray para = "<w:p><w:r><w:t xml:space=\"preserve\">" + BigText(AChars) + "</w:t></w:r></w:p>";
    return para.repeated(AParagraphs);
}

void BigWritePackage(const QString &AFileName, const QList<std::pair<QString, QByteArray>> &AParts,
                     int ALevel = 6)
{
    TZipArchive zip(AFileName, TZipArchive::TMode::Create);
    zip.Write(QStringLiteral("[Content_Types].xml"), BigTypes, ALevel);
    for (const auto &[name, bytes] : AParts)
        zip.Write(name, bytes, ALevel);
    zip.Commit();
}

void BigWriteFile(const QString &AFileName, const QByteArray &ABytes)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(ABytes) != ABytes.size())
        qFatal("cannot write %s", qPrintable(AFileName));
}

QString BigSmallTemplate(const QTemporaryDir &ADir)
{
    const QString name = ADir.filePath(QStringLiteral("template.docx"));
    BigWritePackage(name, {{QStringLiteral("word/document.xml"),
                            BigDocument("<w:p><w:r><w:t>Приложение: {A} конец</w:t></w:r></w:p>")}});
    return name;
}

// The attachment put into the report and the report saved.
void BigInsert(const QTemporaryDir &ADir, const QString &AFile)
{
    auto report = TWordReport::CreateByTemplate(BigSmallTemplate(ADir));
    if (!report->IsSupported())
        throw EQvError(report->ErrorText());
    report->ReplaceFile(QStringLiteral("{A}"), AFile, true);
    report->SaveAs(ADir.filePath(QStringLiteral("report.docx")));
}

struct TBigRow {
    const char *Name;
    std::function<void(const QTemporaryDir &)> Make; // the input, on disk
    std::function<void(const QTemporaryDir &)> Read;
};

// A DOCX attachment of AParagraphs paragraphs of 8,000 characters, put into a report.
TBigRow BigDocxAttachment(const char *AName, int AParagraphs)
{
    return {
        AName,
        [AParagraphs](const QTemporaryDir &ADir) {
            BigWritePackage(
                ADir.filePath(QStringLiteral("attached.docx")),
                {{QStringLiteral("word/document.xml"), BigDocument(BigParagraphs(AParagraphs, 8'000))}}, 9);
        },
        [](const QTemporaryDir &ADir) { BigInsert(ADir, ADir.filePath(QStringLiteral("attached.docx"))); }};
}

// A template of AParagraphs paragraphs of 8,000 characters and a 60 MB picture that does not
// pack, opened, filled and saved.
TBigRow BigTemplate(const char *AName, int AParagraphs)
{
    return {
        AName,
        [AParagraphs](const QTemporaryDir &ADir) {
            QByteArray picture(60 << 20, '\0');
            auto *random = QRandomGenerator::global();
            random->fillRange(reinterpret_cast<quint32 *>(picture.data()), picture.size() / 4);
            BigWritePackage(
                ADir.filePath(QStringLiteral("big_template.docx")),
                {{QStringLiteral("word/document.xml"),
                  BigDocument("<w:p><w:r><w:t>{A}</w:t></w:r></w:p>" + BigParagraphs(AParagraphs, 8'000))},
                 {QStringLiteral("word/media/image1.png"), picture}},
                1);
        },
        [](const QTemporaryDir &ADir) {
            auto report = TWordReport::CreateByTemplate(ADir.filePath(QStringLiteral("big_template.docx")));
            if (!report->IsSupported())
                throw EQvError(report->ErrorText());
            report->ReplaceText(QStringLiteral("{A}"), QStringLiteral("заполнено"));
            report->SaveAs(ADir.filePath(QStringLiteral("report.docx")));
        }};
}

// An RTF attachment of ABody, put into a report.
TBigRow BigRtf(const char *AName, std::function<QByteArray()> ABody)
{
    return {
        AName,
        [ABody](const QTemporaryDir &ADir) {
            BigWriteFile(ADir.filePath(QStringLiteral("attached.rtf")),
                         "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 " + ABody() +
                             "}");
        },
        [](const QTemporaryDir &ADir) { BigInsert(ADir, ADir.filePath(QStringLiteral("attached.rtf"))); }};
}

// An assessment file whose two rich texts hold ATextBytes characters each, opened into a project.
TBigRow BigAssessment(const char *AName, qsizetype ATextBytes)
{
    return {AName,
            [ATextBytes](const QTemporaryDir &ADir) {
                const QByteArray rtf = "{\\rtf1\\ansi " + BigText(ATextBytes) + "\\par}";
                BigWriteFile(ADir.filePath(QStringLiteral("Report.cmrep")),
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><ObjectDescriptionRtf>" + rtf +
                                 "</ObjectDescriptionRtf><FireDangerRtf>" + rtf + "</FireDangerRtf></Root>");
            },
            [](const QTemporaryDir &ADir) {
                TFMScenario project(nullptr, ADir.filePath(QStringLiteral("work")));
                project.New();
                TGeneralProject report(&project);
                report.LoadFromFile(ADir.filePath(QStringLiteral("Report.cmrep")));
            }};
}

const std::vector<TBigRow> &BigRows()
{
    static const std::vector<TBigRow> rows = {
        // 7,300 paragraphs of 8,000 characters: 58.5 MB of text in a file of some 100 KB.
        BigDocxAttachment("docx_attachment_58MB_text", 7'300),
        BigTemplate("template_60MB_text_60MB_picture", 7'500),
        BigRtf("rtf_one_60MB_paragraph", [] { return BigText(60'000'000) + "\\par"; }),
        BigRtf("rtf_7800_paragraphs_of_8000", [] { return (BigText(8'000) + "\\par ").repeated(7'800); }),
        BigAssessment("cmrep_two_127MB_rich_texts", 127'000'000),
        // The largest of each kind the bounds accept: a report's text of 16 million characters,
        // an assessment's rich texts of 64 MB together.
        BigDocxAttachment("docx_attachment_15.9M_chars", 1'985),
        BigTemplate("template_15.9M_chars_60MB_picture", 1'985),
        BigRtf("rtf_one_15.9M_char_paragraph", [] { return BigText(15'900'000) + "\\par"; }),
        BigRtf("rtf_1985_paragraphs_of_8000", [] { return (BigText(8'000) + "\\par ").repeated(1'985); }),
        BigAssessment("cmrep_two_32MB_rich_texts", 32 * 1024 * 1024 - 20),
    };
    return rows;
}

void BM_BigInput(benchmark::State &state)
{
    const TBigRow &row = BigRows().at(size_t(state.range(0)));
    state.SetLabel(row.Name);
    QTemporaryDir dir;
    row.Make(dir);
    for (auto _ : state) {
        ResetPeakMemory();
        const double before = ProcMegabytes("/proc/self/status", "VmRSS");
        QElapsedTimer timer;
        timer.start();
        QString refused;
        try {
            row.Read(dir);
        } catch (const EQvError &e) {
            refused = e.message();
        }
        state.counters["seconds"] = double(timer.elapsed()) / 1000.0;
        state.counters["peak_MB"] = ProcMegabytes("/proc/self/status", "VmHWM") - before;
        state.counters["idle_MB"] = before;
        state.counters["refused"] = refused.isEmpty() ? 0 : 1;
        if (!refused.isEmpty())
            std::fprintf(stderr, "%s: %s\n", row.Name, qPrintable(refused.left(300)));
    }
}
BENCHMARK(BM_BigInput)->DenseRange(0, 9)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
