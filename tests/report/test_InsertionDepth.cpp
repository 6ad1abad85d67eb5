// A document put into a report at a place nested in tables: when it would end exactly as deep as
// a part may be it goes in and the saved report reads back; one level deeper it is refused in
// words naming the file.
#include "base/ZipArchive.h"
#include "base/u_Errors.h"
#include "report/WordRtf.h"
#include "report/WordStoryCheck.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QByteArray WordMainNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// AInside nested in ALevels tables, one cell each: three levels a table.
QByteArray InNestedTables(int ALevels, const QByteArray &AInside)
{
    return QByteArray("<w:tbl><w:tr><w:tc>").repeated(ALevels) + AInside +
           QByteArray("</w:tc></w:tr></w:tbl>").repeated(ALevels);
}

QString WriteBodyDocx(const QString &AFileName, const QByteArray &ABody)
{
    TZipArchive zip(AFileName, TZipArchive::TMode::Create);
    zip.Write(QStringLiteral("[Content_Types].xml"),
              "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
              "content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    zip.Write(QStringLiteral("word/document.xml"), "<?xml version=\"1.0\"?><w:document " + WordMainNs +
                                                       "><w:body>" + ABody + "</w:body></w:document>");
    zip.Commit();
    return AFileName;
}

} // namespace

TEST(WordReportInsertion, ADocumentEndingExactlyAtTheDepthLimitGoesInOneLevelMoreIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The place: a paragraph in 40 tables, its text at level 5 + 3 · 40 (document, body, paragraph,
    // run, text).
    const QByteArray host = InNestedTables(40, "<w:p><w:r><w:t>{A}</w:t></w:r></w:p>");
    // Levels below the paragraph: 2 in a plain one (run, text), 4 in a bold link (link, run, run
    // properties, bold).
    const QByteArray plain = "<w:p><w:r><w:t>вложение</w:t></w:r></w:p>";
    const QByteArray boldLink =
        "<w:p><w:hyperlink "
        "w:anchor=\"a\"><w:r><w:rPr><w:b/></w:rPr><w:t>вложение</w:t></w:r></w:hyperlink></w:p>";
    const struct {
        const char *Case;
        QByteArray Attached;
        bool In;
    } cases[] = {
        // 3 + 3 · (40 + 43) + 1 + 4 = 256
        {"a bold link in 43 tables: exactly 256 levels", InNestedTables(43, boldLink), true},
        // 3 + 3 · (40 + 44) + 2 = 257
        {"a paragraph in 44 tables: 257 levels", InNestedTables(44, plain), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        const QString attached = WriteBodyDocx(dir.filePath(QStringLiteral("attached.docx")), c.Attached);
        auto report =
            TWordReport::CreateByTemplate(WriteBodyDocx(dir.filePath(QStringLiteral("template.docx")), host));
        ASSERT_TRUE(report->IsSupported()) << report->ErrorText().toStdString();
        QString refusal;
        try {
            EXPECT_TRUE(report->ReplaceFile(QStringLiteral("{A}"), attached, true));
        } catch (const EQvError &e) {
            refusal = e.message();
        }
        if (!c.In) {
            EXPECT_EQ(refusal.toStdString(),
                      QStringLiteral("Файл \"%1\" не вставлен в отчет: вставляемый текст "
                                     "на месте вставки оказался бы вложен глубже "
                                     "допустимых 256 уровней")
                          .arg(attached)
                          .toStdString());
            // The place is left empty, as for a file that is not there, and the report whole.
            EXPECT_FALSE(report->StoryText().contains(QStringLiteral("вложение")));
            EXPECT_EQ(TWordStoryCheck::Verify(*report).toStdString(), "");
            continue;
        }
        EXPECT_EQ(refusal.toStdString(), "");
        EXPECT_TRUE(report->StoryText().contains(QStringLiteral("вложение")));
        // What the report writes reads back.
        const QString saved = dir.filePath(QStringLiteral("saved.docx"));
        report->SaveAs(saved);
        auto back = TWordReport::Create(saved);
        ASSERT_TRUE(back->IsSupported()) << back->ErrorText().toStdString();
        EXPECT_EQ(back->StoryText(), report->StoryText());
    }
}
