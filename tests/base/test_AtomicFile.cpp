// Saving through a temporary file: the old file survives every failure, the failure is reported in
// Russian with the file's name, and no temporary file is left behind.
#include "base/AtomicFile.h"
#include "base/FileUtils.h"
#include "base/ZipArchive.h"
#include "base/u_Errors.h"
#include "common/FileSizeLimit.h"
#include "common/LimitedChild.h"
#include "common/TestHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>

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

// On a full disk a file small enough to be held by the device until the commit is refused like a
// large one, the old file kept: the device's last write is the commit's (Qt would take its failure
// for success and put an empty file in the old one's place). A read-only disk is said as such.
TEST(WriteFileAtomically, ASmallFileOnAFullOrReadOnlyDiskIsRefusedWithTheDisksReason)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("диск"));
    QDir().mkpath(folder);
    const QString name = folder + QStringLiteral("/Отчет.rtf");
    WriteTestFile(name, OldContents);
    const struct {
        LimitedChild::TLimit Limit;
        QString Reason;
    } cases[] = {
        {LimitedChild::TLimit::SmallDisk, QStringLiteral("недостаточно места на диске")},
        {LimitedChild::TLimit::ReadOnly, QStringLiteral("папка %1 доступна только для чтения").arg(folder)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Reason.toStdString());
        const std::optional<QString> said = LimitedChild::RunUnder(c.Limit, folder, [&] {
            // The child's own disk: the old file on it, then the disk filled.
            if (c.Limit == LimitedChild::TLimit::SmallDisk) {
                WriteTestFile(name, OldContents);
                LimitedChild::FillDisk(folder);
            }
            const QString failure = TryWriteFileAtomically(name, QByteArray("new, and short"));
            return failure + QLatin1Char('|') + QString::fromUtf8(ReadTestFile(name));
        });
        if (!said) {
            std::printf("[ SKIPPED  ] %s: this system lets no process mount a disk of its own\n",
                        c.Reason.toUtf8().constData());
            continue;
        }
        EXPECT_EQ(*said, c.Reason + QLatin1Char('|') + QString::fromUtf8(OldContents));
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
         QStringLiteral("путь %1 ведёт не в папку").arg(dir.filePath(QStringLiteral("plain.txt")))},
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

// Every way the program saves a file (whole bytes, a file written over time, a ZIP archive) writes
// the file an open of the same name reads. A documents folder linked to another disk
// ("../../mnt/data/Docs") holds a link to a shared file ("../Shared/notes"): the shared file gets
// the bytes, the links stay, and the file at the links' textual place (home/user/Shared) is left
// byte for byte. A pipe, a link to a pipe or to a device and a link into a folder that is not there
// are refused with the reason before anything is written, and stay as they were.
TEST(WriteFileAtomically, EverySaveWritesTheFileTheSystemOpensAndOnlyARegularOne)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    for (const char *folder : {"home/user/Shared", "mnt/data/Docs", "mnt/data/Shared"})
        ASSERT_TRUE(QDir().mkpath(root + QString::fromLatin1(folder)));
    ASSERT_TRUE(QFile::link(QStringLiteral("../../mnt/data/Docs"), root + QStringLiteral("home/user/Docs")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../Shared/notes"), root + QStringLiteral("mnt/data/Docs/notes")));
    const QString opened = root + QStringLiteral("home/user/Docs/notes");
    const QString shared = root + QStringLiteral("mnt/data/Shared/notes");
    const QString unrelated = root + QStringLiteral("home/user/Shared/notes");
    WriteTestFile(unrelated, "a file of the user's own");

    const QString fifo = root + QStringLiteral("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("pipe"), root + QStringLiteral("to-pipe")));
    // A device of the test's own: a fault that replaced it would harm nothing of the system.
    const QString device = TestDeviceNode(root + QStringLiteral("dev/null"));
    ASSERT_TRUE(
        QFile::link(device.isEmpty() ? QStringLiteral("pipe") : device, root + QStringLiteral("to-null")));
    ASSERT_TRUE(QFile::link(QStringLiteral("gone/notes"), root + QStringLiteral("lost")));
    struct TRefused {
        QString Name;
        QString Reason;
    };
    const std::vector<TRefused> refused = {
        {fifo, QStringLiteral("это именованный канал (FIFO), а не файл")},
        {root + QStringLiteral("to-pipe"), QStringLiteral("это именованный канал (FIFO), а не файл")},
        {root + QStringLiteral("to-null"), device.isEmpty()
                                               ? QStringLiteral("это именованный канал (FIFO), а не файл")
                                               : QStringLiteral("это устройство, а не файл")},
        {root + QStringLiteral("lost"),
         QStringLiteral("символическая ссылка %1 указывает на gone/notes, а папки %2 нет")
             .arg(root + QStringLiteral("lost"), root + QStringLiteral("gone"))},
    };

    // Each way saves AData to AName; the reason it did not, empty when it did.
    struct TWay {
        const char *What;
        std::function<QString(const QString &AName, const QByteArray &AData)> Save;
        std::function<QByteArray(const QString &AName)> Read;
    };
    const std::vector<TWay> ways = {
        {"whole bytes",
         [](const QString &AName, const QByteArray &AData) { return TryWriteFileAtomically(AName, AData); },
         [](const QString &AName) { return ReadTestFile(AName); }},
        {"over time",
         [](const QString &AName, const QByteArray &AData) {
             TAtomicFile file(AName);
             if (!file.Open())
                 return file.Failure();
             file.Device().write(AData);
             return file.Commit() ? QString() : file.Failure();
         },
         [](const QString &AName) { return ReadTestFile(AName); }},
        {"archive",
         [](const QString &AName, const QByteArray &AData) {
             QString reason;
             const std::unique_ptr<TZipArchive> zip =
                 TZipArchive::TryOpen(AName, TZipArchive::TMode::Create, reason);
             if (!zip)
                 return reason;
             try {
                 zip->Write(QStringLiteral("notes.txt"), AData);
                 zip->Commit();
             } catch (const EQvError &e) {
                 return e.message();
             }
             return QString();
         },
         [](const QString &AName) {
             return TZipArchive(AName, TZipArchive::TMode::Read).Read(QStringLiteral("notes.txt"));
         }},
    };
    for (const TWay &way : ways) {
        SCOPED_TRACE(way.What);
        WriteTestFile(shared, OldContents);
        const QByteArray data = QByteArray("saved ") + way.What;
        EXPECT_EQ(way.Save(opened, data), QString());
        EXPECT_EQ(way.Read(opened), data);
        EXPECT_EQ(way.Read(shared), data);
        EXPECT_EQ(ReadTestFile(unrelated), QByteArray("a file of the user's own"));
        EXPECT_TRUE(QFileInfo(root + QStringLiteral("home/user/Docs")).isSymLink());
        EXPECT_TRUE(QFileInfo(root + QStringLiteral("mnt/data/Docs/notes")).isSymLink());
        for (const TRefused &c : refused) {
            SCOPED_TRACE(c.Name.toStdString());
            EXPECT_EQ(way.Save(c.Name, data), c.Reason);
        }
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode));
        if (!device.isEmpty()) {
            ASSERT_EQ(::stat(QFile::encodeName(device).constData(), &status), 0);
            EXPECT_TRUE(S_ISCHR(status.st_mode));
        }
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("gone")));
        EXPECT_EQ(FolderEntries(root),
                  (QStringList{QStringLiteral("dev"), QStringLiteral("home"), QStringLiteral("lost"),
                               QStringLiteral("mnt"), QStringLiteral("pipe"), QStringLiteral("to-null"),
                               QStringLiteral("to-pipe")}));
        EXPECT_EQ(FolderEntries(root + QStringLiteral("mnt/data/Shared")),
                  QStringList{QStringLiteral("notes")});
        EXPECT_EQ(FolderEntries(root + QStringLiteral("dev")),
                  device.startsWith(root) ? QStringList{QStringLiteral("null")} : QStringList());
    }
}
