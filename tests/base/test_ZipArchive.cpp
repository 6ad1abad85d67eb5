// The self-closing archive: what is written reads back, nothing changes on disk without a commit,
// and a damaged or foreign file is refused with a Russian message naming it.
#include "base/FileUtils.h"
#include "base/ZipArchive.h"
#include "base/u_Errors.h"
#include "common/TestHelpers.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

// Tests the archive class on real files in temporary directories, plus a few damaged samples from
// the test data. Most tests write entries and commit inside an inner block, so the writing object
// is gone before the file is opened again for reading or updating. Entry names are compared as a
// sorted list, which makes the order inside the archive irrelevant but still shows a duplicate.
// Expected failures go through a helper that turns the thrown error into its message, so the exact
// wording is part of what is checked.
QStringList Names(const TZipArchive &AArchive)
{
    QStringList names;
    for (const TZipEntry &entry : AArchive.Entries())
        names << entry.Name;
    names.sort();
    return names;
}

// Builds the same 70000 bytes on every call, so a test can call it again for the expected value
// instead of keeping a copy. 7919 leaves 239 modulo 256, an odd step, so the data runs 0, 239, 222
// and on through all 256 byte values, zero included.
QByteArray Binary()
{
    QByteArray data;
    for (int i = 0; i < 70000; ++i)
        data += char((i * 7919) % 256);
    return data;
}

// Runs the body and returns the message of the EQvError it throws; other exceptions pass through.
// If nothing is thrown, the failure is recorded without stopping the test, and the empty result
// goes on to the caller's comparison. The file name serves only for that failure text.
QString ArchiveError(const QString &AFileName, const std::function<void()> &ABody)
{
    try {
        ABody();
    } catch (const EQvError &e) {
        return e.message();
    }
    ADD_FAILURE() << "no error for " << AFileName.toStdString();
    return QString();
}

} // namespace

TEST(TZipArchive, WhatIsWrittenReadsBackAndAnUpdateReplacesOnlyTheNamedEntry)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("отчет.docx"));
    {
        TZipArchive zip(name, TZipArchive::TMode::Create);
        zip.Write(QStringLiteral("word/document.xml"), "<first/>");
        zip.Write(QStringLiteral("word/media/План.bin"), Binary());
        zip.Write(QStringLiteral("word/document.xml"), "<second/>"); // replaces, no second entry
        zip.Commit();
    }
    {
        const TZipArchive zip(name, TZipArchive::TMode::Read);
        EXPECT_EQ(Names(zip),
                  (QStringList{QStringLiteral("word/document.xml"), QStringLiteral("word/media/План.bin")}));
        EXPECT_EQ(zip.Read(QStringLiteral("word/document.xml")), QByteArray("<second/>"));
        EXPECT_EQ(zip.Read(QStringLiteral("word/media/План.bin")), Binary());
        EXPECT_TRUE(zip.Contains(QStringLiteral("word/document.xml")));
        EXPECT_FALSE(zip.Contains(QStringLiteral("word/header1.xml")));
    }
    {
        // Update starts from the entries already in the file: one is replaced, one is added, and
        // the binary one, not mentioned here, must survive the commit.
        TZipArchive zip(name, TZipArchive::TMode::Update);
        zip.Write(QStringLiteral("word/document.xml"), "<third/>");
        zip.Write(QStringLiteral("word/header1.xml"), "<hdr/>");
        zip.Commit();
    }
    const TZipArchive zip(name, TZipArchive::TMode::Read);
    EXPECT_EQ(zip.Read(QStringLiteral("word/document.xml")), QByteArray("<third/>"));
    EXPECT_EQ(zip.Read(QStringLiteral("word/header1.xml")), QByteArray("<hdr/>"));
    EXPECT_EQ(zip.Read(QStringLiteral("word/media/План.bin")), Binary());
    QBuffer streamed;
    streamed.open(QIODevice::WriteOnly);
    for (const TZipEntry &entry : zip.Entries())
        if (entry.Name == QStringLiteral("word/media/План.bin")) {
            // Size is the unpacked length, 70000, not the space taken in the archive.
            EXPECT_EQ(entry.Size, Binary().size());
            zip.ReadTo(entry, streamed);
        }
    // This also fails if the loop met no entry of that name, since the buffer would then be empty.
    EXPECT_EQ(streamed.data(), Binary());
}

// The level trades time for size: every level reads back the same, the fastest gives the largest
// file and the library's own choice is the smallest.
TEST(TZipArchive, CompressionLevelsReadBackAlikeAndTradeSize)
{
    QByteArray xml;
    // The markup repeats, but the number jumps about (0, 7919, 5831 and so on) and recurs only
    // after 10007 rows. That leaves the levels something to differ on.
    for (int i = 0; i < 20000; ++i)
        xml += "<w:p><w:r><w:t>Строка " + QByteArray::number(i * 7919 % 10007) + "</w:t></w:r></w:p>";
    QTemporaryDir dir;
    std::map<int, qint64> sizes;
    for (const int level : {0, 1, 6, 9}) {
        const QString name = dir.filePath(QStringLiteral("level%1.docx").arg(level));
        {
            TZipArchive zip(name, TZipArchive::TMode::Create);
            zip.Write(QStringLiteral("word/document.xml"), xml, level);
            zip.Commit();
        }
        const TZipArchive zip(name, TZipArchive::TMode::Read);
        EXPECT_EQ(zip.Read(QStringLiteral("word/document.xml")), xml) << level;
        sizes[level] = QFileInfo(name).size();
    }
    EXPECT_GT(sizes[1], sizes[6]);
    EXPECT_GT(sizes[6], sizes[9]);
    // Level 0 does not mean storing without compression here: it leaves the choice to the library,
    // and the file comes out as large as with level 9.
    EXPECT_EQ(sizes[0], sizes[9]);
}

TEST(TZipArchive, WithoutACommitTheFileOnDiskStaysAsItWas)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.zip"));
    {
        TZipArchive zip(name, TZipArchive::TMode::Create);
        zip.Write(QStringLiteral("a.txt"), "one");
        zip.Commit();
    }
    const QByteArray before = ReadTestFile(name);
    // Both writing modes are tried on the existing file. Each object is destroyed at the end of
    // its pass without a commit, which must drop its writes.
    for (TZipArchive::TMode mode : {TZipArchive::TMode::Create, TZipArchive::TMode::Update}) {
        TZipArchive zip(name, mode);
        zip.Write(QStringLiteral("a.txt"), "two");
        zip.Write(QStringLiteral("b.txt"), "three");
    }
    EXPECT_EQ(ReadTestFile(name), before);
    // Hidden files are listed too, so a temporary file left beside the archive would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.zip")});

    // An archive without entries is still one: libzip alone would write no file.
    const QString empty = dir.filePath(QStringLiteral("empty.zip"));
    // The temporary object is destroyed at the end of this statement, before the next one opens
    // the file for reading.
    TZipArchive(empty, TZipArchive::TMode::Create).Commit();
    EXPECT_TRUE(Names(TZipArchive(empty, TZipArchive::TMode::Read)).isEmpty());
}

TEST(TZipArchive, ADamagedOrForeignFileIsRefusedWithAMessageNamingIt)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.zip"));
    {
        TZipArchive zip(good, TZipArchive::TMode::Create);
        zip.Write(QStringLiteral("a.txt"), Binary());
        zip.Commit();
    }
    const QString cut = dir.filePath(QStringLiteral("cut.zip"));
    // A ZIP file keeps its directory at the end, so the first 200 bytes still begin like an
    // archive but have lost it. Hence the expected reason is damage, not a foreign format.
    WriteTestFile(cut, ReadTestFile(good).left(200));
    struct TCase {
        QString Name;
        QString Reason;
    };
    const std::vector<TCase> refused = {
        {TestDataPath(QStringLiteral("not_a_zip.zip")), QStringLiteral("файл не является ZIP-архивом")},
        {cut, QStringLiteral("ZIP-архив повреждён")},
        {dir.filePath(QStringLiteral("missing.zip")), QStringLiteral("файл не найден")},
    };
    for (const TCase &c : refused) {
        SCOPED_TRACE(c.Name.toStdString());
        // Update is refused just like Read, even for the missing file: it does not create one.
        for (TZipArchive::TMode mode : {TZipArchive::TMode::Read, TZipArchive::TMode::Update}) {
            EXPECT_EQ(ArchiveError(c.Name, [&] { TZipArchive zip(c.Name, mode); }),
                      QStringLiteral("Ошибка архива %1: %2").arg(c.Name, c.Reason));
            QString reason;
            // The same refusal without an exception: a null result and the bare reason, without
            // the prefix and file name that the thrown message carries.
            EXPECT_EQ(TZipArchive::TryOpen(c.Name, mode, reason), nullptr);
            EXPECT_EQ(reason, c.Reason);
        }
    }

    // Its directory is whole, but the second entry's bytes do not match their checksum.
    const QString badCrc = TestDataPath(QStringLiteral("zip_bad_crc.zip"));
    // Opening succeeds, and the damage shows only when the second entry is read. The same object
    // is then asked for an absent entry, so one failed read must not spoil the next answer.
    const TZipArchive zip(badCrc, TZipArchive::TMode::Read);
    EXPECT_EQ(zip.Read(QStringLiteral("first.txt")).size(), 19);
    EXPECT_EQ(
        ArchiveError(badCrc, [&] { zip.Read(QStringLiteral("second.txt")); }),
        QStringLiteral("Ошибка архива %1: элемент «second.txt» не читается, архив повреждён").arg(badCrc));
    EXPECT_EQ(ArchiveError(badCrc, [&] { zip.Read(QStringLiteral("нет.txt")); }),
              QStringLiteral("Ошибка архива %1: в архиве нет элемента «нет.txt»").arg(badCrc));
}

TEST(TZipArchive, UnpackingMoreThanTheArchiveMayHoldIsRefused)
{
    QTemporaryDir dir;
    const QString bomb = dir.filePath(QStringLiteral("bomb.zip"));
    const qint64 limit = UnzipSizeLimit(0);
    {
        TZipArchive zip(bomb, TZipArchive::TMode::Create);
        // Zero bytes pack very tightly, so the file on disk stays small while its contents are
        // large. For an even limit the two halves add up to one byte more than allowed.
        zip.Write(QStringLiteral("half1"), QByteArray(limit / 2, '\0'));
        zip.Write(QStringLiteral("half2"), QByteArray(limit / 2 + 1, '\0'));
        zip.Commit();
    }
    const TZipArchive zip(bomb, TZipArchive::TMode::Read);
    // The first half must still be readable: the refusal comes when the running total would pass
    // the limit, not on opening. Both reads have to use this one object.
    EXPECT_EQ(zip.Read(QStringLiteral("half1")).size(), limit / 2);
    // Together the entries pass the limit, though each alone would not.
    EXPECT_EQ(ArchiveError(bomb, [&] { zip.Read(QStringLiteral("half2")); }),
              QStringLiteral("Ошибка архива %1: распакованные файлы больше допустимых 64 МБ").arg(bomb));
}
