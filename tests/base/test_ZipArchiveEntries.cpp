// What an archive holds before anything of it is used: two entries that unpack to one path make it
// invalid (a reader would check one and use the other), a directory declaring more entries than
// any package has is refused before it is read, an entry copied into another archive goes as it is
// stored, never unpacked, and an entry is damaged when its data is not the size or the check sum it
// declares.
#include "base/FileUtils.h"
#include "base/ZipArchive.h"
#include "base/u_Errors.h"
#include "common/TestHelpers.h"
#include "common/ZipByHand.h"
#include "common/ZipTwins.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QString ZeOpenRefusal(const QString &AFileName, TZipArchive::TMode AMode)
{
    QString reason;
    const std::unique_ptr<TZipArchive> zip = TZipArchive::TryOpen(AFileName, AMode, reason);
    EXPECT_EQ(zip == nullptr, !reason.isEmpty());
    return reason;
}

// The 64-bit end of the directory declaring AEntries entries, its locator and the end record
// pointing at it: a file of 98 bytes.
QByteArray ZeDirectoryDeclaring(quint64 AEntries)
{
    QByteArray zip64(56, '\0');
    qToLittleEndian<quint32>(0x06064b50, zip64.data());
    qToLittleEndian<quint64>(44, zip64.data() + 4);
    qToLittleEndian<quint16>(45, zip64.data() + 12);
    qToLittleEndian<quint16>(45, zip64.data() + 14);
    qToLittleEndian<quint64>(AEntries, zip64.data() + 24);
    qToLittleEndian<quint64>(AEntries, zip64.data() + 32);
    QByteArray locator(20, '\0');
    qToLittleEndian<quint32>(0x07064b50, locator.data());
    qToLittleEndian<quint64>(0, locator.data() + 8);
    qToLittleEndian<quint32>(1, locator.data() + 16);
    QByteArray end(22, '\0');
    qToLittleEndian<quint32>(0x06054b50, end.data());
    qToLittleEndian<quint16>(0xFFFF, end.data() + 8);
    qToLittleEndian<quint16>(0xFFFF, end.data() + 10);
    qToLittleEndian<quint32>(0xFFFFFFFF, end.data() + 12);
    qToLittleEndian<quint32>(0xFFFFFFFF, end.data() + 16);
    return zip64 + locator + end;
}

} // namespace

TEST(TZipArchiveEntries, TwoEntriesOfOneNameMakeTheArchiveInvalid)
{
    QTemporaryDir dir;
    const struct {
        const char *Name;
        const char *Twin;
    } cases[] = {{"word/document.xml", "word/documenX.xml"},
                 {"Проект/fireModel.xml", "Проект/fireModeX.xml"}};
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.Name);
        const QString file = dir.filePath(QStringLiteral("twins.zip"));
        ASSERT_TRUE(WriteZipWithTwins(file,
                                      {{QStringLiteral("other.txt"), "x"},
                                       {name, "<checked/>"},
                                       {QString::fromUtf8(c.Twin), "<used/>"}},
                                      name, QString::fromUtf8(c.Twin)));
        const QString reason = QStringLiteral("в архиве два элемента с именем «%1»").arg(name);
        EXPECT_EQ(ZeOpenRefusal(file, TZipArchive::TMode::Read), reason);
        EXPECT_EQ(ZeOpenRefusal(file, TZipArchive::TMode::Update), reason);
        try {
            TZipArchive zip(file, TZipArchive::TMode::Read);
            ADD_FAILURE() << "opened";
        } catch (const EQvError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Ошибка архива %1: %2").arg(file, reason));
        }
    }
    // Names that differ in letter case only are two names.
    const QString file = dir.filePath(QStringLiteral("cases.zip"));
    ASSERT_TRUE(WriteZipWithTwins(file, {{QStringLiteral("a.xml"), "1"}, {QStringLiteral("b.xml"), "2"}},
                                  QStringLiteral("A.xml"), QStringLiteral("b.xml")));
    EXPECT_EQ(ZeOpenRefusal(file, TZipArchive::TMode::Read), QString());
}

TEST(TZipArchiveEntries, ADirectoryDeclaringMoreEntriesThanAnyPackageHoldsIsRefusedUnread)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("claims.zip"));
    const QString reason = QStringLiteral("в архиве больше 65535 элементов");
    for (const quint64 count : {quint64(65536), quint64(4'000'000'000)}) {
        WriteTestFile(file, ZeDirectoryDeclaring(count));
        EXPECT_EQ(ZeOpenRefusal(file, TZipArchive::TMode::Read), reason) << count;
        EXPECT_EQ(ZeOpenRefusal(file, TZipArchive::TMode::Update), reason) << count;
    }
    // As many as the record without the 64-bit extension can declare is no reason by itself.
    WriteTestFile(file, ZeDirectoryDeclaring(65535));
    EXPECT_NE(ZeOpenRefusal(file, TZipArchive::TMode::Read), reason);
}

// What a directory holds is bounded before libzip reads it, which keeps every name while the
// archive is open (and reads on past what the end record declares, as long as entries follow):
// names of 16 MiB together, 65,535 entries whatever the end record declares, entries within the
// directory's size, and the directory read once or twice however many end records point at it.
// A refusal costs a read of the directory, not libzip's copies of it.
TEST(TZipArchiveEntries, ADirectoryOverItsBoundsIsRefusedBeforeLibzipReadsIt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("names.zip"));
    const QString damaged = QStringLiteral("ZIP-архив повреждён");
    const QList<qint64> longest(256, 65535); // 16 MiB but 256 bytes
    const struct {
        const char *What;
        TZipDirectoryByHand Directory;
        QString Reason;
    } cases[] = {
        {"names of 16 MiB", {longest}, QString()},
        {"a byte more",
         {longest + QList<qint64>{257}},
         QStringLiteral("имена элементов архива вместе длиннее допустимых 16 МБ")},
        {"65,536 entries declared as none",
         {QList<qint64>(65536, 1)},
         QStringLiteral("в архиве больше 65535 элементов")},
        {"an entry past the directory's end", {longest, -1, 1000}, damaged},
        {"3,000 end records at one directory", {QList<qint64>(200, 65535), -1, -1, 3000}, damaged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        WriteTestFile(file, ZipDirectoryByHand(c.Directory));
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(ZeOpenRefusal(file, TZipArchive::TMode::Read), c.Reason);
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(ZeOpenRefusal(file, TZipArchive::TMode::Update), c.Reason);
    }
    // An end record that points at no entry (here in the archive's comment, at 33 MB from the start
    // of the file) is refused by libzip unread, and refuses nothing.
    {
        QByteArray data(33 << 20, '\0');
        QRandomGenerator(3).fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        TZipArchive zip(file, TZipArchive::TMode::Create);
        zip.Write(QStringLiteral("data.bin"), data, 1);
        zip.Commit();
    }
    QByteArray bytes = ReadTestFile(file);
    QByteArray spurious = bytes.right(22);
    qToLittleEndian<quint32>(quint32(bytes.size() - 22), spurious.data() + 12);
    qToLittleEndian<quint32>(0, spurious.data() + 16);
    qToLittleEndian<quint16>(22, bytes.data() + bytes.size() - 2);
    WriteTestFile(file, bytes + spurious);
    EXPECT_EQ(ZeOpenRefusal(file, TZipArchive::TMode::Read), QString());
}

TEST(TZipArchiveEntries, AnEntryCopiedIntoAnotherArchiveIsNeverUnpacked)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.zip"));
    const QByteArray zeros(20 << 20, '\0');
    {
        TZipArchive zip(source, TZipArchive::TMode::Create);
        zip.Write(QStringLiteral("zeros.bin"), zeros, 9);
        zip.Write(QStringLiteral("text.txt"), "текст");
        zip.Commit();
    }
    TZipArchive from(source, TZipArchive::TMode::Read);
    // Not a byte may be unpacked from it.
    from.SetUnpackLimit(0);
    std::vector<TZipEntry> entries = from.Entries();
    ASSERT_EQ(entries.size(), 2u);
    const QString copy = dir.filePath(QStringLiteral("copy.zip"));
    {
        TZipArchive zip(copy, TZipArchive::TMode::Create);
        zip.Copy(QStringLiteral("word/media/zeros.bin"), from, entries[0]);
        zip.Copy(QStringLiteral("text.txt"), from, entries[1]);
        zip.Commit();
    }
    EXPECT_EQ(from.Unpacked(), 0);
    const TZipArchive back(copy, TZipArchive::TMode::Read);
    const std::vector<TZipEntry> copied = back.Entries();
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied[0].Name, QStringLiteral("word/media/zeros.bin"));
    EXPECT_EQ(copied[0].StoredSize, entries[0].StoredSize);
    EXPECT_LT(copied[0].StoredSize, 100 * 1024);
    EXPECT_EQ(back.Read(copied[0]), zeros);
    EXPECT_EQ(back.Read(QStringLiteral("text.txt")), QStringLiteral("текст").toUtf8());
}

// Names that differ as written but unpack to one path ("./", "//", "\\" as the separator, a folder
// and a file) are twins as well; the refusal names both entries, before anything is unpacked.
TEST(TZipArchiveEntries, TwoEntriesThatUnpackToOnePathMakeTheArchiveInvalid)
{
    QTemporaryDir dir;
    const struct {
        const char *First;
        const char *Second;
        const char *Path;
    } cases[] = {
        {"fireModel.xml", "./fireModel.xml", "fireModel.xml"},
        {"./fireModel.xml", "fireModel.xml", "fireModel.xml"},
        {".//./fireModel.xml", "fireModel.xml", "fireModel.xml"},
        {"tmp_Images_0/tmp_Img_0.bimg", "tmp_Images_0//tmp_Img_0.bimg", "tmp_Images_0/tmp_Img_0.bimg"},
        {"Проект/план.png", "Проект\\план.png", "Проект/план.png"},
        {"word/media/", "word/media", "word/media"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Second);
        const QString file = dir.filePath(QStringLiteral("twins.zip"));
        ASSERT_TRUE(WriteZipByHand(file, {{QStringLiteral("other.txt"), "x"},
                                          {QString::fromUtf8(c.First), "<checked/>"},
                                          {QString::fromUtf8(c.Second), "<used/>"}}));
        const QString reason =
            QStringLiteral("в архиве два элемента с одним путём «%1»: «%2» и «%3»")
                .arg(QString::fromUtf8(c.Path), QString::fromUtf8(c.First), QString::fromUtf8(c.Second));
        EXPECT_EQ(ZeOpenRefusal(file, TZipArchive::TMode::Read), reason);
        EXPECT_EQ(ZeOpenRefusal(file, TZipArchive::TMode::Update), reason);
        const QString target = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(target));
        EXPECT_EQ(ExtractZip(file, target), reason);
        EXPECT_TRUE(QDir(target).isEmpty());
    }
    // On this system a name in another letter case, or with its letters composed otherwise (NFC
    // and NFD), is another file: such entries unpack to two paths and are no twins.
    const QString nfc = QStringLiteral("план-\u00e9.png"), nfd = QStringLiteral("план-e\u0301.png");
    const QString file = dir.filePath(QStringLiteral("apart.zip"));
    ASSERT_TRUE(WriteZipByHand(file, {{QStringLiteral("a.xml"), "1"},
                                      {QStringLiteral("A.xml"), "2"},
                                      {nfc, "composed"},
                                      {nfd, "decomposed"}}));
    const QString target = dir.filePath(QStringLiteral("apart"));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_EQ(ExtractZip(file, target), QString());
    EXPECT_EQ(ReadTestFile(QDir(target).filePath(QStringLiteral("A.xml"))), QByteArray("2"));
    EXPECT_EQ(ReadTestFile(QDir(target).filePath(nfc)), QByteArray("composed"));
    EXPECT_EQ(ReadTestFile(QDir(target).filePath(nfd)), QByteArray("decomposed"));
}

// An entry is sound when its data unpacks to the size and the check sum it declares. The check
// unpacks to nowhere and stops one piece past what the entry declares: an entry of 1.9 GB that
// claims 10 bytes costs no more than a small one. Reading the entry finds the same faults.
TEST(TZipArchiveEntries, AnEntryWhoseDataIsNotWhatItDeclaresIsDamaged)
{
    QTemporaryDir dir;
    const QByteArray data(1 << 20, 'a');
    const struct {
        const char *What;
        TZipByHandEntry Entry;
        QString Damage;
    } cases[] = {
        {"sound", {QStringLiteral("x.bin"), data}, QString()},
        {"claims less",
         {QStringLiteral("x.bin"), data, 0, 10},
         QStringLiteral("элемент «x.bin» повреждён: в нём больше заявленных 10 байт")},
        {"claims more",
         {QStringLiteral("x.bin"), data, 0, 2 << 20},
         QStringLiteral("элемент «x.bin» повреждён: в нём 1048576 байт вместо заявленных 2097152")},
        {"another check sum",
         {QStringLiteral("x.bin"), data, 0, -1, true},
         QStringLiteral("элемент «x.bin» не читается, архив повреждён")},
        {"1.9 GB claiming 10 bytes",
         {QStringLiteral("x.bin"), {}, qint64(1900) << 20, 10},
         QStringLiteral("элемент «x.bin» повреждён: в нём больше заявленных 10 байт")},
    };
    const QString file = dir.filePath(QStringLiteral("x.zip"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(WriteZipByHand(file, {c.Entry}));
        const TZipArchive zip(file, TZipArchive::TMode::Read);
        const TZipEntry entry = zip.Entries().at(0);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(zip.Check(entry), c.Damage);
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_EQ(zip.Unpacked(), 0);
        if (c.Entry.Zeros > 0)
            continue;
        QByteArray read;
        const QString failed = zip.TryRead(entry, -1, read);
        EXPECT_EQ(failed.isEmpty(), c.Damage.isEmpty()) << failed.toStdString();
        if (QLatin1String(c.What) == QLatin1String("claims less"))
            EXPECT_EQ(failed,
                      QStringLiteral("элемент «x.bin» повреждён: в нём 1048576 байт вместо заявленных 10"));
    }
}
