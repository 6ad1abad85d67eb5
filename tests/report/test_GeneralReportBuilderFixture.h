/*
 * Builds minimal Word packages from strings, reads finished ones back, and gives each test a
 * builder whose report body the test supplies. The markup helpers make body fragments, Write wraps
 * them in the parts a package needs and zips them, and the fixture puts the result where its
 * builder looks for templates. A test registers templates and sets Body, runs the builder, then
 * compares the counters, the recorded opens and the story text of the output. Templates, project
 * and reports share one temporary folder that goes with the fixture.
 */
#pragma once
// Small DOCX templates written by the tests, and a project with an assessment over it for the
// report builder.
#include "common/TestHelpers.h"
#include "common/ZipSound.h"

#include "base/FileUtils.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "report/WordRtf.h"
#include "report/uGeneralReportBuilder.h"
#include "risk/uScenario.h"

#include <QTemporaryDir>
#include <memory>
#include <zip.h>

namespace GrbDocx {

// Para and Table use the w: prefix without declaring it, so their output parses only inside a root
// element that carries these declarations.
inline const char *Ns()
{
    return "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
}

// The text goes in unescaped, so it must not hold & or <, which would break the XML. The preserve
// attribute keeps leading and trailing spaces.
inline QByteArray Para(const QString &AText)
{
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + AText.toUtf8() + "</w:t></w:r></w:p>";
}

inline QByteArray Paras(const QStringList &ATexts)
{
    QByteArray body;
    for (const QString &t : ATexts)
        body += Para(t);
    return body;
}

// A table of single-paragraph cells, every column 1500 twips wide, cells aligned vertically as
// given ("top", "center", "bottom").
inline QByteArray Table(const QList<QStringList> &ARows, const char *AVAlign = "top")
{
    QByteArray t = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>";
    // The grid takes its column count from the first row, so ARows must not be empty and the rows
    // should be equally long.
    for (qsizetype c = 0; c < ARows.front().size(); ++c)
        t += "<w:gridCol w:w=\"1500\"/>";
    t += "</w:tblGrid>";
    for (const QStringList &row : ARows) {
        t += "<w:tr>";
        for (const QString &cell : row)
            t += "<w:tc><w:tcPr><w:tcW w:w=\"1500\" w:type=\"dxa\"/><w:vAlign w:val=\"" +
                 QByteArray(AVAlign) + "\"/></w:tcPr>" + Para(cell) + "</w:tc>";
        t += "</w:tr>";
    }
    return t + "</w:tbl>";
}

// The settings of the shipped templates: Word 2013's layout, where a table's indent is the place
// of its border (older layouts put the first cell's text there).
inline QByteArray ShippedSettings()
{
    return QByteArray("<w:settings ") + Ns() +
           "><w:compat><w:compatSetting w:name=\"compatibilityMode\" "
           "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat></w:settings>";
}

// A package with the body and a first-section header holding AHeader, and the settings part
// ASettings when given.
inline void Write(const QString &AFileName, const QByteArray &ABody,
                  const QString &AHeader = QStringLiteral("Колонтитул"), const QByteArray &ASettings = {})
{
    // Parts are laid out here as loose files and zipped at the end; the folder is removed on
    // return. A failed ASSERT leaves only this function, and the calling test goes on.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path() + u'/';
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
    // Settings are named in three places: this type list, the document's relationships and the
    // part itself. All three depend on the same emptiness check, so the package never declares a
    // part it lacks.
    WriteTestFile(
        d + QStringLiteral("[Content_Types].xml"),
        decl +
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
            "<Override PartName=\"/word/header1.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>" +
            (ASettings.isEmpty()
                 ? QByteArray()
                 : QByteArray("<Override PartName=\"/word/settings.xml\" ContentType=\"application/"
                              "vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>")) +
            "</Types>");
    WriteTestFile(d + QStringLiteral("_rels/.rels"),
                  decl +
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                      "2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    WriteTestFile(
        d + QStringLiteral("word/_rels/document.xml.rels"),
        decl +
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rIdH\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
            "2006/relationships/header\" Target=\"header1.xml\"/>" +
            (ASettings.isEmpty()
                 ? QByteArray()
                 : QByteArray("<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/"
                              "officeDocument/2006/relationships/settings\" Target=\"settings.xml\"/>")) +
            "</Relationships>");
    // Only the XML declaration is put in front, so ASettings has to be a whole w:settings element
    // with its namespaces, as ShippedSettings returns.
    if (!ASettings.isEmpty())
        WriteTestFile(d + QStringLiteral("word/settings.xml"), decl + ASettings);
    WriteTestFile(d + QStringLiteral("word/header1.xml"),
                  decl + "<w:hdr " + Ns() + ">" + Para(AHeader) + "</w:hdr>");
    // The section properties must be the last child of the body, hence after ABody; rIdH ties the
    // header to the relationship above. The text width is 11906 - 1701 - 850 = 9355 twips, so six
    // 1500-twip columns (9000) fit and seven (10500) do not.
    WriteTestFile(
        d + QStringLiteral("word/document.xml"),
        decl + "<w:document " + Ns() + "><w:body>" + ABody +
            "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:pgSz w:w=\"11906\" "
            "w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"850\" w:bottom=\"1134\" w:left=\"1701\" "
            "w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>");
    // The target folder may not exist yet: the fixture only names its template folder and does not
    // create it.
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    ZipDirectory(d, AFileName);
}

// One part of a written package, empty when missing.
inline QByteArray PartText(const QString &AFileName, const char *APart)
{
    QByteArray data;
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(AFileName).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return data;
    if (zip_file_t *f = zip_fopen(zip, APart, 0)) {
        char buffer[4096];
        zip_int64_t got;
        // Zero means the end of the part and a negative count a read error; both end the loop, so
        // after an error the bytes read so far are returned.
        while ((got = zip_fread(f, buffer, sizeof buffer)) > 0)
            data.append(buffer, qsizetype(got));
        zip_fclose(f);
    }
    zip_close(zip);
    return data;
}

// The main story of a written document, paragraph marks as "\r".
inline QString Story(const QString &AFileName)
{
    // A failed expectation here marks the test as failed but does not stop it, so the story is
    // still read. An unsupported document gives a marker text instead of an empty story, which
    // shows up in the caller's output.
    ExpectDocxValidates(AFileName);
    EXPECT_EQ(ZipEntriesUnsound(AFileName), QString());
    std::unique_ptr<TWordReport> doc = TWordReport::Create(AFileName);
    return doc->IsSupported() ? doc->StoryText() : QStringLiteral("<unreadable>");
}

} // namespace GrbDocx

// A builder whose bodies are the test's.
class TTestReportBuilder : public TGeneralReportBuilder {
public:
    using TGeneralReportBuilder::ShowMessage;
    using TGeneralReportBuilder::TGeneralReportBuilder;
    // Called by whichever of the two fill methods the builder picks, on the thread that runs the
    // generation, so a background run calls it off the GUI thread. When unset, the body's marks
    // stay unfilled.
    std::function<void(TTestReportBuilder &)> Body;
    int PublicBodies = 0;
    int IndustrialBodies = 0;

protected:
    void FillPublicBuildingReport() override
    {
        // Counted before Body runs, so a body that throws is counted too.
        ++PublicBodies;
        if (Body)
            Body(*this);
    }
    void FillIndustrialReport() override
    {
        ++IndustrialBodies;
        if (Body)
            Body(*this);
    }
};

// A fresh project with an assessment, a template folder and a folder for the finished reports.
class TReportBuilderTest : public testing::Test {
protected:
    TReportBuilderTest()
    {
        // The project takes its folder from Dir, the general project is built on the project and
        // the builder on the general project, so the order is fixed.
        Project = std::make_unique<TFMScenario>(nullptr, Dir.filePath(QStringLiteral("project")));
        Project->New();
        Gp = std::make_unique<TGeneralProject>(Project.get());
        Builder = std::make_unique<TTestReportBuilder>(Gp.get());
        Builder->TemplateFolder = TemplateDir();
        Builder->ReportFileName = Dir.filePath(QStringLiteral("out/report.docx"));
        // Records the file name instead of opening anything; an empty list afterwards tells a test
        // that no report was offered.
        Builder->OnOpenReport = [this](const QString &AFileName) { Opened << AFileName; };
    }
    ~TReportBuilderTest() override
    {
        // The builder goes before the general project it was given, while Opened, which its hook
        // writes to, is still alive. Project and then Dir follow as members.
        Builder.reset();
        Gp.reset();
    }

    QString TemplateDir() const { return Dir.filePath(QStringLiteral("templates")); }
    void Template(const QString &AName, const QByteArray &ABody,
                  const QString &AHeader = QStringLiteral("Колонтитул"), const QByteArray &ASettings = {})
    {
        GrbDocx::Write(TemplateDir() + u'/' + AName, ABody, AHeader, ASettings);
    }
    void AddScenarios(int ACount)
    {
        for (int i = 0; i < ACount; ++i) {
            TFireModel *model = Project->AddNewModel(0, false, -1, -1);
            model->SetID(Project->ModelList()->AddID(0));
        }
        // Done once, after every new model has its ID, so that the general project takes in the
        // finished set.
        Gp->SyncData(false);
    }
    // Reads the name at the time of the call, so a test that changes ReportFileName gets the new
    // file.
    QString Output() const { return GrbDocx::Story(Builder->ReportFileName); }

    // Declared first so that it is destroyed last, after the objects that work with files in it.
    QTemporaryDir Dir;
    std::unique_ptr<TFMScenario> Project;
    std::unique_ptr<TGeneralProject> Gp;
    std::unique_ptr<TTestReportBuilder> Builder;
    QStringList Opened;
};
