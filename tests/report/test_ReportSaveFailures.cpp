// The summary report's own file: named after the project however long its name (cut to what a
// file name may hold, as the save's names are), and, when the system refuses to write it, named
// with the system's reason in the project save's words, never the hidden file it is made in.
#include "test_GeneralReportBuilderFixture.h"

#include "base/u_BackgroundRun.h"
#include "common/FileSizeLimit.h"

#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <iostream>

namespace {

// A picture no archive can make smaller: noise.
QString NoisePicture(const QString &AFileName)
{
    QImage image(400, 400, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate());
    EXPECT_TRUE(image.save(AFileName));
    return AFileName;
}

QString FailureText(const QString &AReport, const QString &AReason)
{
    return QStringLiteral("Не удалось сохранить отчет в файл \"%1\": %2")
        .arg(QDir::toNativeSeparators(AReport), AReason);
}

} // namespace

class TReportSaveTest : public TReportBuilderTest {
protected:
    TReportSaveTest()
    {
        Template(QStringLiteral("ReportTemplate002.docx"),
                 GrbDocx::Paras({QStringLiteral("Заключение: {Var_Body}"), QStringLiteral("{Var_Picture}")}));
        Builder->OnProgress = [this](TGeneralReportBuilder *, int AProgress, const QString &AText) {
            Values << AProgress;
            Texts << AText;
        };
        Picture = NoisePicture(Dir.filePath(QStringLiteral("шум.png")));
        Builder->Body = [this](TTestReportBuilder &B) {
            B.Word()->ReplaceText(QStringLiteral("{Var_Body}"), QStringLiteral("готово"));
            B.Word()->ReplaceFile(QStringLiteral("{Var_Picture}"), Picture);
            if (Refuse)
                Refuse();
        };
    }
    // Every file of the reports' folder, hidden ones too.
    QStringList OutFiles() const
    {
        return QDir(Dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QString Picture;
    std::function<void()> Refuse;
    QList<int> Values;
    QStringList Texts;
};

TEST_F(TReportSaveTest, ARefusedReportNamesItsOwnFileAndTheSystemsReason)
{
    const QString out = Dir.filePath(QStringLiteral("out"));
    const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    std::unique_ptr<TFileSizeLimit> limit;
    const struct {
        const char *What;
        std::function<void()> Refuse;
        QString Reason;
    } cases[] = {
        // The picture alone is larger than the system lets a file grow, as on a full disk.
        {"a file larger than the system allows",
         [&limit] { limit = std::make_unique<TFileSizeLimit>(256 * 1024); }, FileWriteErrorText(EFBIG, out)},
        {"a read-only folder",
         [&out] { QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::ExeOwner); },
         FileWriteErrorText(EACCES, out)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Values.clear();
        Texts.clear();
        Opened.clear();
        QDir().mkpath(out);
        Refuse = c.Refuse;
        TRunControl control;
        Builder->Generate(control);
        limit.reset();
        // Root writes into a read-only folder: no refusal to check then, and said so.
        QFile probe(out + QStringLiteral("/probe"));
        const bool ignored = probe.open(QIODevice::WriteOnly) && QFileInfo(out).permissions() != writable;
        probe.remove();
        QFile::setPermissions(out, writable);
        if (ignored && !Values.isEmpty() && Values.back() == 100) {
            std::cout << "[ SKIPPED  ] " << c.What << ": this user writes into a read-only folder\n";
            QFile::remove(Builder->ReportFileName);
            continue;
        }
        ASSERT_FALSE(Values.isEmpty());
        ASSERT_EQ(Values.back(), -1) << Texts.join(u'|').toStdString();
        EXPECT_EQ(Texts.back(), FailureText(Builder->ReportFileName, c.Reason));
        EXPECT_TRUE(Opened.isEmpty());
        EXPECT_TRUE(OutFiles().isEmpty()) << OutFiles().join(u' ').toStdString();
    }
}

// A project may take a whole file name: its report's name is cut to fit, as the save's names are,
// and the report is made; a shorter one keeps the project's name whole.
TEST_F(TReportSaveTest, AReportIsMadeForAProjectWhoseNameTakesTheWholeFileName)
{
    Builder->ReportFileName.clear();
    const struct {
        int Letters;
        bool Cut;
    } cases[] = {{100, false}, {125, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Letters);
        const QString name = QString(c.Letters, QChar(u'Ж'));
        const QString folder = Dir.filePath(QStringLiteral("проекты %1").arg(c.Letters));
        QDir().mkpath(folder);
        const QString project = folder + u'/' + name + QStringLiteral(".fmt");
        ASSERT_LE(QFile::encodeName(QFileInfo(project).fileName()).size(), MaxFileNameBytes);
        WriteTestFile(project, "PK");
        Project->StoreSavedFileName(project);
        QStringList made;
        for (int run = 0; run < 2; ++run) {
            Values.clear();
            Texts.clear();
            Opened.clear();
            TRunControl control;
            Builder->Generate(control);
            ASSERT_FALSE(Values.isEmpty());
            ASSERT_EQ(Values.back(), 100) << Texts.join(u'|').toStdString();
            ASSERT_EQ(Opened.size(), 1);
            made << Opened[0];
        }
        // The second report beside the first, never over it; both whole and named after the project.
        ASSERT_NE(made[0], made[1]);
        for (const QString &report : made) {
            const QString file = QFileInfo(report).fileName();
            EXPECT_EQ(QFileInfo(report).absolutePath(), QFileInfo(folder).absoluteFilePath());
            EXPECT_LE(QFile::encodeName(file).size(), MaxFileNameBytes) << file.toStdString();
            EXPECT_TRUE(file.startsWith(name.left(100))) << file.toStdString();
            EXPECT_TRUE(file.endsWith(QStringLiteral(".docx"))) << file.toStdString();
            EXPECT_TRUE(GrbDocx::Story(report).contains(QStringLiteral("Заключение: готово")));
        }
        // A name cut short ends in a mark of the whole name, so two long names stay apart.
        if (c.Cut)
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^Ж+~[0-9a-f]{8}\\.docx$"))
                            .match(QFileInfo(made[0]).fileName())
                            .hasMatch())
                << QFileInfo(made[0]).fileName().toStdString();
        else
            EXPECT_EQ(QFileInfo(made[0]).fileName(), name + QStringLiteral(" - отчет.docx"));
        EXPECT_EQ(QFileInfo(made[1]).completeBaseName(),
                  QFileInfo(made[0]).completeBaseName() + QStringLiteral(" (2)"));
        // Nothing hidden left beside them.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }
}
