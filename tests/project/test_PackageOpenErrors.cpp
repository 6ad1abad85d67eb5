// A file that cannot be opened as a project says why: not a ZIP archive, a damaged, unsafe or
// too large one, no project description inside, or a description that does not parse (with the position).
// Both the project package and the single-model package give the same reasons.
#include "base/FileUtils.h"
#include "base/u_Errors.h"
#include "common/ZipClaims.h"
#include "project/u_FireModelFile.h"
#include "project/u_FireModel_Scenario.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <zip.h>

namespace {

void WriteBytes(const QString &AFileName, const QByteArray &AData)
{
    QFile file(AFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AData);
}

// An archive of one entry as the program never writes it: a name leaving the folder, a link.
void WriteUnsafeZip(const QString &AZipName, const char *AEntry, bool ALink)
{
    QFile::remove(AZipName);
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(AZipName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    static const char data[] = "x";
    const zip_int64_t index = zip_file_add(zip, AEntry, zip_source_buffer(zip, data, 1, 0), 0);
    ASSERT_GE(index, 0);
    if (ALink)
        zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(S_IFLNK | 0777) << 16);
    ASSERT_EQ(zip_close(zip), 0);
}

// A real archive of one file.
void WriteZipOf(const QString &AZipName, const QString &AEntry, const QByteArray &AData)
{
    QTemporaryDir folder;
    WriteBytes(folder.filePath(AEntry), AData);
    ZipDirectory(folder.path(), AZipName);
}

class TOpenErrorTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid() && Files.isValid());
        Project = std::make_unique<TFMScenario>(nullptr, Temp.path());
        Project->New();
    }

    // The message of opening AFileName the way its extension is opened: a project package, or
    // a single model into the base model.
    QString OpenError(const QString &AFileName)
    {
        try {
            if (AFileName.endsWith(QStringLiteral(".fmt")))
                Project->LoadFromFile(AFileName);
            else
                FireModelLoadFromFile(Project->BaseModel(), false, AFileName);
        } catch (const EQvError &e) {
            return e.message();
        }
        return QString();
    }

    QTemporaryDir Temp;
    QTemporaryDir Files;
    std::unique_ptr<TFMScenario> Project;
};

} // namespace

TEST_P(TOpenErrorTest, TheMessageNamesTheFileAndTheReason)
{
    const QString ext = QString::fromLatin1(GetParam());
    const struct {
        const char *Name;
        std::function<void(const QString &)> Write;
        QString Reason;
    } cases[] = {
        {"text", [](const QString &f) { WriteBytes(f, "Здесь нет никакого архива"); },
         QStringLiteral("Файл не является ZIP-архивом.")},
        {"empty", [](const QString &f) { WriteBytes(f, QByteArray()); }, QStringLiteral("Файл пуст.")},
        {"damaged", [](const QString &f) { WriteBytes(f, QByteArrayLiteral("PK\x03\x04 cut short")); },
         QStringLiteral("ZIP-архив повреждён.")},
        {"slip", [](const QString &f) { WriteUnsafeZip(f, "../evil.txt", false); },
         QStringLiteral("В архиве есть элемент «../evil.txt», путь которого ведёт за пределы папки.")},
        {"link", [](const QString &f) { WriteUnsafeZip(f, "up", true); },
         QStringLiteral("В архиве есть символическая ссылка «up».")},
        {"bomb",
         [](const QString &f) {
             ASSERT_TRUE(WriteZipClaiming(f, QStringLiteral("fireModel.xml"), "<FireModel/>",
                                          MaxPackageDescriptionBytes + 1));
         },
         QStringLiteral("Элемент «fireModel.xml» размером %1 МБ больше допустимых %2 МБ.")
             .arg((MaxPackageDescriptionBytes >> 20) + 1)
             .arg(MaxPackageDescriptionBytes >> 20)},
        {"nodescription",
         [](const QString &f) { WriteZipOf(f, QStringLiteral("plan.png"), "not a description"); },
         QStringLiteral("В архиве нет описания проекта \"fireModel.xml\".")},
        {"badxml",
         [](const QString &f) { WriteZipOf(f, QStringLiteral("fireModel.xml"), "<FireModel><Floor"); },
         QStringLiteral("Файл \"fireModel.xml\" повреждён. Ошибка разбора XML (позиция ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = Files.filePath(QString::fromLatin1(c.Name) + ext);
        c.Write(file);
        const QStringList lines = OpenError(file).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Ошибка при открытии файла: ") + QDir::toNativeSeparators(file));
        EXPECT_TRUE(lines[1].startsWith(c.Reason)) << lines[1].toStdString();
        // The temporary folder the description was unpacked into is not shown to the user.
        EXPECT_FALSE(lines[1].contains(Temp.path())) << lines[1].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(ProjectAndSingleModel, TOpenErrorTest, ::testing::Values(".fmt", ".fmm"));
