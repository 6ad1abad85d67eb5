// What a file may cost before it is read: a device or a pipe is refused at once (never waited on
// or read forever), a file over its reader's limit unread; an archive unpacks within the budget its
// reader gives, whatever its entries claim; a history copy leaves the file where it is.
#include "base/FileUtils.h"
#include "base/ZipArchive.h"
#include "base/misc_Files.h"
#include "base/u_Errors.h"
#include "common/TestHelpers.h"
#include "common/ZipByHand.h"
#include "common/ZipClaims.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace read_limits_test {

constexpr qint64 MiB = qint64(1) << 20;

QString MakeFifo(const QTemporaryDir &ADir, const QString &AName)
{
    const QString path = ADir.filePath(AName);
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    return path;
}

QString LinkTo(const QTemporaryDir &ADir, const QString &AName, const QString &ATarget)
{
    const QString path = ADir.filePath(AName);
    EXPECT_TRUE(QFile::link(ATarget, path));
    return path;
}

// Each kind of name answers with its reason and leaves the data as it was; nothing waits on a pipe
// that no one writes to, nor reads a device that never ends.
TEST(ReadFileWithin, RefusesWhatIsNoRegularFileAtOnceAndWhatIsTooLargeUnread)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.txt"));
    WriteTestFile(small, "twelve bytes");
    const QString sparse = dir.filePath(QStringLiteral("sparse.bin"));
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(8 * MiB + 1));
    }
    const struct {
        const char *What;
        QString Name;
        qint64 Limit;
        QString Reason;
    } cases[] = {
        {"a pipe", MakeFifo(dir, QStringLiteral("pipe.fmt")), 1 << 30,
         QStringLiteral("это именованный канал (FIFO), а не файл")},
        {"a link to a device", LinkTo(dir, QStringLiteral("zero.bimg"), QStringLiteral("/dev/zero")), 1 << 30,
         QStringLiteral("это устройство, а не файл")},
        {"a folder", dir.path(), 1 << 30, QStringLiteral("это папка, а не файл")},
        {"nothing", dir.filePath(QStringLiteral("missing.txt")), 1 << 30, QStringLiteral("файл не найден")},
        {"a link to nothing", LinkTo(dir, QStringLiteral("dangling"), dir.filePath(QStringLiteral("gone"))),
         1 << 30,
         QStringLiteral("символическая ссылка %1 указывает на %2, а файла %2 нет")
             .arg(dir.filePath(QStringLiteral("dangling")), dir.filePath(QStringLiteral("gone")))},
        {"a byte over the limit", sparse, 8 * MiB,
         QStringLiteral("файл размером 9 МБ больше допустимых 8 МБ")},
        {"over a limit of a few bytes", small, 11,
         QStringLiteral("файл размером 1 МБ больше допустимых 0 МБ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QByteArray data("kept");
        EXPECT_EQ(ReadFileWithin(c.Name, c.Limit, data), c.Reason);
        EXPECT_EQ(data, QByteArray("kept"));
        QFile file(c.Name);
        EXPECT_EQ(OpenFileWithin(file, c.Limit), c.Reason);
        EXPECT_FALSE(file.isOpen());
    }
    // At the limit, and through a link to a regular file, the file is read.
    QByteArray data;
    EXPECT_TRUE(ReadFileWithin(small, 12, data).isEmpty());
    EXPECT_EQ(data, QByteArray("twelve bytes"));
    data.clear();
    EXPECT_TRUE(ReadFileWithin(LinkTo(dir, QStringLiteral("link.txt"), small), 12, data).isEmpty());
    EXPECT_EQ(data, QByteArray("twelve bytes"));
    // An opened file is read from its start, within the limit given then.
    QFile file(small);
    ASSERT_TRUE(OpenFileWithin(file, 100).isEmpty());
    EXPECT_EQ(file.read(6), QByteArray("twelve"));
    EXPECT_EQ(ReadFileWithin(file, 11, data), QStringLiteral("файл размером 1 МБ больше допустимых 0 МБ"));
    EXPECT_TRUE(ReadFileWithin(file, 12, data).isEmpty());
    EXPECT_EQ(data, QByteArray("twelve bytes"));
}

TEST(TZipArchive, APipeOrADeviceIsNoArchiveAndIsRefusedAtOnce)
{
    QTemporaryDir dir;
    const std::pair<QString, QString> cases[] = {
        {MakeFifo(dir, QStringLiteral("pipe.zip")),
         QStringLiteral("это именованный канал (FIFO), а не файл")},
        {LinkTo(dir, QStringLiteral("zero.zip"), QStringLiteral("/dev/zero")),
         QStringLiteral("это устройство, а не файл")}};
    for (const auto &[name, what] : cases) {
        QString reason;
        EXPECT_EQ(TZipArchive::TryOpen(name, TZipArchive::TMode::Read, reason), nullptr);
        EXPECT_EQ(reason, what);
        const QString target = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(target));
        EXPECT_EQ(ExtractZip(name, target), what);
    }
}

class TUnzipBudgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FTarget = FDir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(FTarget));
    }
    QString Path(const QString &AName) const { return FDir.filePath(AName); }
    bool TargetEmpty() const
    {
        return QDir(FTarget).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
    }
    // The budget of a reader: 4 MiB together, "big.xml" a kind of at most 1 MiB, taken first.
    static constexpr qint64 Budget = 4 * MiB;
    static QString Unpack(const QString &AZip, const QString &ATarget)
    {
        QString reason;
        const std::unique_ptr<TZipUnpacker> unpacker = TZipUnpacker::Open(AZip, ATarget, Budget, reason);
        if (!unpacker)
            return reason;
        reason =
            unpacker->Extract([](const QString &APath) { return APath == QLatin1String("big.xml"); }, MiB);
        if (reason.isEmpty())
            reason = unpacker->Extract([](const QString &) { return true; }, TZipUnpacker::AnyEntrySize);
        return reason;
    }

    QTemporaryDir FDir;
    QString FTarget;
};

// An entry that claims more than its own limit, or entries that together claim more than the
// budget, are refused before anything is written, with the entry and both sizes named.
TEST_F(TUnzipBudgetTest, AClaimOverTheBudgetIsRefusedBeforeAnythingIsWritten)
{
    ASSERT_TRUE(
        WriteZipClaiming(Path(QStringLiteral("entry.zip")), QStringLiteral("big.xml"), "<a/>", 1900 * MiB));
    EXPECT_EQ(Unpack(Path(QStringLiteral("entry.zip")), FTarget),
              QStringLiteral("элемент «big.xml» размером 1900 МБ больше допустимых 1 МБ"));
    EXPECT_TRUE(TargetEmpty());

    ASSERT_TRUE(
        WriteZipClaiming(Path(QStringLiteral("total.zip")), QStringLiteral("other.bin"), "x", 5 * MiB));
    EXPECT_EQ(Unpack(Path(QStringLiteral("total.zip")), FTarget),
              QStringLiteral("распакованные файлы больше допустимых 4 МБ"));
    EXPECT_TRUE(TargetEmpty());
}

// An entry that claims a few bytes but unpacks to more than it may is stopped while it unpacks:
// the error names the archive and the entry, and nothing of the archive stays in the folder.
TEST_F(TUnzipBudgetTest, AnEntryThatUnpacksPastItsClaimIsStoppedAtItsLimit)
{
    const struct {
        const char *What;
        QString Entry;
        qint64 Bytes;
        QString Reason;
    } cases[] = {
        {"over its own limit", QStringLiteral("big.xml"), MiB + 1,
         QStringLiteral("элемент «big.xml» больше допустимых 1 МБ")},
        {"over the budget", QStringLiteral("other.bin"), 4 * MiB + 1,
         QStringLiteral("распакованные файлы больше допустимых 4 МБ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString zip = Path(QStringLiteral("lying.zip"));
        ASSERT_TRUE(WriteZipClaiming(zip, c.Entry, QByteArray(c.Bytes, ' '), 10));
        try {
            Unpack(zip, FTarget);
            ADD_FAILURE() << "unpacked";
        } catch (const EQvError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Ошибка архива %1: %2").arg(QDir::toNativeSeparators(zip), c.Reason));
        }
        EXPECT_TRUE(TargetEmpty());
    }
}

// The budget is the reader's, not a multiple of the archive's size: a well-compressed archive
// far under it unpacks, though a hundred times its size is much less.
TEST_F(TUnzipBudgetTest, AWellCompressedArchiveWithinTheBudgetUnpacks)
{
    const QString zip = Path(QStringLiteral("blank.zip"));
    {
        TZipArchive archive(zip, TZipArchive::TMode::Create);
        archive.Write(QStringLiteral("picture.bin"), QByteArray(70 * MiB, '\0'), 1);
        archive.Commit();
    }
    ASSERT_LT(QFileInfo(zip).size() * 100, 70 * MiB);
    EXPECT_FALSE(ExtractZip(zip, FTarget).isEmpty()) << "the default stays a multiple of the size";
    EXPECT_TRUE(TargetEmpty());
    EXPECT_TRUE(ExtractZip(zip, FTarget, 128 * MiB).isEmpty());
    EXPECT_EQ(QFileInfo(QDir(FTarget).filePath(QStringLiteral("picture.bin"))).size(), 70 * MiB);
}

// A reader that unpacks what it uses, step by step: an entry nobody asks for is never unpacked,
// and the budget holds for all steps together, for what the entries declare and for what they
// unpack to whatever they declared.
TEST_F(TUnzipBudgetTest, EntriesTakenStepByStepShareOneBudgetAndTheOthersStayPacked)
{
    const QString zip = Path(QStringLiteral("steps.zip"));
    ASSERT_TRUE(WriteZipByHand(zip, {{QStringLiteral("a.bin"), {}, 3 * MiB},
                                     {QStringLiteral("b.bin"), {}, 2 * MiB},
                                     {QStringLiteral("lying.bin"), {}, 2 * MiB, 10},
                                     {QStringLiteral("unused/zeros.bin"), {}, 1900 * MiB}}));
    QString reason;
    const std::unique_ptr<TZipUnpacker> unpacker = TZipUnpacker::Open(zip, FTarget, Budget, reason);
    ASSERT_NE(unpacker, nullptr) << reason.toStdString();
    EXPECT_EQ(unpacker->Files(),
              (QStringList{QStringLiteral("a.bin"), QStringLiteral("b.bin"), QStringLiteral("lying.bin"),
                           QStringLiteral("unused/zeros.bin")}));
    const auto only = [](const char *AName) {
        return [AName](const QString &APath) { return APath == QLatin1String(AName); };
    };
    constexpr qint64 any = TZipUnpacker::AnyEntrySize;
    ASSERT_EQ(unpacker->Extract(only("a.bin"), any), QString());
    EXPECT_EQ(QFileInfo(QDir(FTarget).filePath(QStringLiteral("a.bin"))).size(), 3 * MiB);
    // 3 and 2 MiB declared: past the 4 MiB of the budget, refused before it is written.
    EXPECT_EQ(unpacker->Extract(only("b.bin"), any),
              QStringLiteral("распакованные файлы больше допустимых 4 МБ"));
    EXPECT_FALSE(QFileInfo::exists(QDir(FTarget).filePath(QStringLiteral("b.bin"))));
    // 10 bytes declared, 2 MiB unpacked: stopped where the budget ends, and removed.
    try {
        unpacker->Extract(only("lying.bin"), any);
        ADD_FAILURE() << "unpacked";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ошибка архива %1: распакованные файлы больше допустимых 4 МБ")
                                   .arg(QDir::toNativeSeparators(zip)));
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(FTarget).filePath(QStringLiteral("lying.bin"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(FTarget).filePath(QStringLiteral("unused"))));
}

// A history copy made before a save: the file stays at its place with its bytes, and after the
// save puts a new file there by a rename, the copy still holds the old bytes.
TEST(CopyFileToHistory, TheFileStaysAndTheCopyKeepsTheOldBytesAfterTheFileIsReplaced)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Склад.fmt"));
    WriteTestFile(file, "first save");
    ASSERT_TRUE(CopyFileToHistory(file, 5));
    EXPECT_EQ(ReadTestFile(file), QByteArray("first save"));
    const QString fresh = dir.filePath(QStringLiteral("~Склад.fmt.tmp"));
    WriteTestFile(fresh, "second save");
    ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(file).constData()), 0);
    QStringList copies;
    ListHistoryCopies(file, copies);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(ReadTestFile(copies[0]), QByteArray("first save"));
    EXPECT_EQ(ReadTestFile(file), QByteArray("second save"));
    // The oldest copy goes when there are more than asked for.
    ASSERT_TRUE(CopyFileToHistory(file, 1));
    copies.clear();
    ListHistoryCopies(file, copies);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(ReadTestFile(copies[0]), QByteArray("second save"));
    // A missing file has nothing to copy and is no failure.
    EXPECT_TRUE(CopyFileToHistory(dir.filePath(QStringLiteral("none.fmt")), 5));
}

} // namespace read_limits_test
