// Saving through a temporary file: the old file survives every failure, the failure is reported in
// Russian with the file's name, and no temporary file is left behind.
#include "base/AtomicFile.h"
#include "base/u_Errors.h"
#include "common/FileSizeLimit.h"
#include "common/TestHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const QByteArray OldContents = "the saved project, version 1";

QStringList FolderEntries(const QString &ADir)
{
    return QDir(ADir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST(WriteFileAtomically, AWriteThatFailsOnTheWayKeepsTheOldFileAndReports)
{
    struct TCase {
        const char *What;
        TFileWriter Writer;
        bool LimitSize;
    };
    const QByteArray half(4096, 'x');
    const std::vector<TCase> cases = {
        {"writer gives up", [&](QIODevice &d) { return d.write(half) == half.size() && false; }, false},
        {"writer raises",
         [&](QIODevice &d) -> bool {
             d.write(half);
             throw std::runtime_error("stopped");
         },
         false},
        {"disk refuses the rest", [](QIODevice &d) { return d.write(QByteArray(1 << 20, 'y')) == (1 << 20); },
         true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("Проект.fmt"));
        WriteTestFile(name, OldContents);
        try {
            std::unique_ptr<TFileSizeLimit> limit;
            if (c.LimitSize)
                limit = std::make_unique<TFileSizeLimit>(64 * 1024);
            WriteFileAtomically(name, c.Writer);
            ADD_FAILURE() << "no error";
        } catch (const EQvError &e) {
            // The system's own reason where it refused; the writer's short data is only that.
            const QString reason = c.LimitSize ? QStringLiteral("файл больше, чем позволено записывать")
                                               : QStringLiteral("данные записаны не полностью");
            EXPECT_EQ(e.message(), QStringLiteral("Не удалось записать файл \"%1\": %2").arg(name, reason));
        } catch (const std::runtime_error &) {
            EXPECT_STREQ(c.What, "writer raises");
        }
        EXPECT_EQ(ReadTestFile(name), OldContents);
        EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("Проект.fmt")});
    }
}

TEST(WriteFileAtomically, ATargetThatCannotBeWrittenIsReportedWithItsReason)
{
    QTemporaryDir dir;
    WriteTestFile(dir.filePath(QStringLiteral("plain.txt")), "a file, not a folder");
    QDir().mkdir(dir.filePath(QStringLiteral("Отчеты")));
    struct TCase {
        QString Name;
        QString Reason;
    };
    const std::vector<TCase> cases = {
        {dir.filePath(QStringLiteral("нет/report.rtf")),
         QStringLiteral("папка %1 не найдена").arg(dir.filePath(QStringLiteral("нет")))},
        {dir.filePath(QStringLiteral("plain.txt/report.rtf")),
         QStringLiteral("%1 не является папкой").arg(dir.filePath(QStringLiteral("plain.txt")))},
        {dir.filePath(QStringLiteral("Отчеты")), QStringLiteral("на этом месте находится папка")},
        // Read-only even for the superuser.
        {QStringLiteral("/proc/qv_report.rtf"), QStringLiteral("нет прав на запись в папку /proc")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        EXPECT_EQ(TryWriteFileAtomically(c.Name, QByteArray("text")), c.Reason);
        try {
            WriteFileAtomically(c.Name, QByteArray("text"));
            ADD_FAILURE() << "no error";
        } catch (const EQvError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Не удалось записать файл \"%1\": %2").arg(c.Name, c.Reason));
        }
    }
    EXPECT_EQ(FolderEntries(dir.path()),
              (QStringList{QStringLiteral("plain.txt"), QStringLiteral("Отчеты")}));
    EXPECT_TRUE(FolderEntries(dir.filePath(QStringLiteral("Отчеты"))).isEmpty());
}

TEST(WriteFileAtomically, ReplacesTheFileAndWordsFailuresInTheCallersText)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.xml"));
    WriteTestFile(name, OldContents);
    EXPECT_EQ(TryWriteFileAtomically(name, QByteArray("new")), QString());
    EXPECT_EQ(ReadTestFile(name), QByteArray("new"));
    WriteFileAtomically(name, [](QIODevice &d) { return d.write("streamed") == 8; });
    EXPECT_EQ(ReadTestFile(name), QByteArray("streamed"));

    const QString missing = dir.filePath(QStringLiteral("x/Отчет.rtf"));
    const QString reason = QStringLiteral("папка %1 не найдена").arg(dir.filePath(QStringLiteral("x")));
    struct TCase {
        QString Template;
        QString Message;
    };
    const std::vector<TCase> cases = {
        {QStringLiteral("Не удалось записать отчет «%1»."),
         QStringLiteral("Не удалось записать отчет «%1».").arg(missing)},
        {QStringLiteral("Не удалось сохранить отчет в файл \"%1\": %2"),
         QStringLiteral("Не удалось сохранить отчет в файл \"%1\": %2").arg(missing, reason)},
    };
    for (const TCase &c : cases) {
        try {
            WriteFileAtomically(missing, QByteArray("text"), c.Template);
            ADD_FAILURE() << "no error";
        } catch (const EQvError &e) {
            EXPECT_EQ(e.message(), c.Message);
        }
    }
}

TEST(TAtomicFile, WrittenOverTimeTheFileChangesOnlyAtCommit)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("setup.bin"));
    WriteTestFile(name, OldContents);
    {
        TAtomicFile file(name);
        ASSERT_TRUE(file.Open());
        file.Device().write("part one ");
        EXPECT_EQ(ReadTestFile(name), OldContents);
        // Dropped without a commit: the download was abandoned.
    }
    EXPECT_EQ(ReadTestFile(name), OldContents);
    {
        TAtomicFile file(name);
        ASSERT_TRUE(file.Open());
        file.Device().write("part one ");
        file.Discard();
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(ReadTestFile(name), OldContents);
    TAtomicFile file(name);
    ASSERT_TRUE(file.Open());
    file.Device().write("part one ");
    file.Device().write("part two");
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(ReadTestFile(name), QByteArray("part one part two"));
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("setup.bin")});
}
