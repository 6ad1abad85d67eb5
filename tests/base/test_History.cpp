// History copies of saved projects, and the small file-name and version helpers beside them.
// The pruned copy goes to the desktop trash, so HOME and XDG_DATA_HOME point into a scratch folder.
#include "base/misc_Files.h"
#include "common/TestHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh fixture, so its own scratch root with a project path, FFile, and the
// History folder beside it, FHistory. Neither exists after SetUp: a test writes the project or
// calls MakeCopies first, then moves or copies the file and reads the outcome back through Copies
// or the trash folder. The environment is shared by the whole process, so TearDown puts back what
// SetUp saved.
class THistoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Both values are saved before either is overwritten, since TearDown has no other source
        // for them.
        FOldHome = qgetenv("HOME");
        FOldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(FRoot.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(FRoot.filePath(QStringLiteral(".local/share"))));
        FFile = FRoot.filePath(QStringLiteral("projects/Склад.fmt"));
        FHistory = FRoot.filePath(QStringLiteral("projects/History"));
    }
    void TearDown() override
    {
        qputenv("HOME", FOldHome);
        qputenv("XDG_DATA_HOME", FOldData);
    }
    // Copies with stamps of 2020, oldest first.
    QStringList MakeCopies(int Count)
    {
        // The loop index becomes the last digit of the seconds: i = 3 gives 20200101120003000,
        // which is 12:00:03.000. Name order is thus age order, and names.first() is the oldest.
        // The stamp keeps its 17 digits only while Count is at most 10.
        QStringList names;
        for (int i = 0; i < Count; ++i) {
            names << FHistory + QStringLiteral("/Склад_2020010112000") + QString::number(i) +
                         QStringLiteral("000.fmt");
            WriteTestFile(names.last(), "x");
        }
        return names;
    }
    QStringList Copies() const
    {
        QStringList list;
        // ListHistoryCopies adds to the list it is given, so each call starts from an empty one.
        ListHistoryCopies(FFile, list);
        return list;
    }

    QTemporaryDir FRoot;
    QByteArray FOldHome, FOldData;
    QString FFile, FHistory;
};

} // namespace

TEST_F(THistoryTest, MovesTheFileUnderATimeStampedName)
{
    WriteTestFile(FFile, "saved project");
    ASSERT_TRUE(MoveFileToHistory(FFile, 5));
    EXPECT_FALSE(QFileInfo::exists(FFile));
    const QStringList copies = Copies();
    ASSERT_EQ(copies.size(), 1);
    const QString name = QFileInfo(copies.first()).fileName();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Склад_\\d{17}\\.fmt$")).match(name).hasMatch())
        << name.toStdString();
    // "Склад_" is six characters, so the 17 digits start at index 6. The stamp is read as local
    // time and compared with the local clock, with five seconds allowed for a slow run.
    const QDateTime stamp = QDateTime::fromString(name.mid(6, 17), QStringLiteral("yyyyMMddHHmmsszzz"));
    EXPECT_LE(qAbs(stamp.secsTo(QDateTime::currentDateTime())), 5);
    QFile copy(copies.first());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("saved project"));
}

TEST_F(THistoryTest, KeepsAtMostMaxCountCopiesByRecyclingTheOldest)
{
    // Five old copies and the moved file make six, one over the limit, so only the copy stamped
    // 12:00:00 has to go.
    const QStringList old = MakeCopies(5);
    WriteTestFile(FFile, "x");
    ASSERT_TRUE(MoveFileToHistory(FFile, 5));
    const QStringList copies = Copies();
    EXPECT_EQ(copies.size(), 5);
    EXPECT_FALSE(copies.contains(old.first()));
    EXPECT_FALSE(QFileInfo::exists(old.first()));
    // Recycled, not deleted: the user can still get it back.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Shows that the redirected environment took effect and the trash looked at below is the
    // scratch one, not the user's own.
    EXPECT_TRUE(trash.startsWith(FRoot.path())) << trash.toStdString();
    EXPECT_TRUE(
        QFileInfo::exists(trash + QStringLiteral("/Trash/files/") + QFileInfo(old.first()).fileName()));
    // Starts at 1 because old[0] was recycled; these four and the new copy make up the five.
    for (int i = 1; i < old.size(); ++i)
        EXPECT_TRUE(copies.contains(old[i]));
}

// The copy made before a save joins the old ones: with a limit of five, four old copies and the new
// one are all kept.
TEST_F(THistoryTest, ACopyBeforeASaveJoinsFourOldOnesUnderALimitOfFive)
{
    const QStringList old = MakeCopies(4);
    WriteTestFile(FFile, "saved project");
    ASSERT_TRUE(CopyFileToHistory(FFile, 5));
    const QStringList copies = Copies();
    EXPECT_EQ(copies.size(), 5);
    for (const QString &copy : old)
        EXPECT_TRUE(copies.contains(copy)) << copy.toStdString();
    // Unlike a move, the copy leaves the project in its place with its contents unchanged.
    EXPECT_EQ(ReadTestFile(FFile), QByteArray("saved project"));
}

// A file whose name is one byte short of the longest has copies whose names fit, found and pruned
// as any others; another long name that starts the same has copies of its own.
TEST_F(THistoryTest, AFileWithAVeryLongNameHasCopiesThatFit)
{
    const QString dir = QFileInfo(FFile).path() + QLatin1Char('/');
    // Ж takes two bytes in UTF-8, so the name is 125 * 2 + 4 = 254 bytes. An underscore and 17
    // digits would bring it to 272, past the 255 checked below, so the copy can't carry the whole
    // name.
    const QString file = dir + QString(125, QChar(0x0416)) + QStringLiteral(".fmt");
    // Also 254 bytes, and different only in the last letter before the extension, so cutting the
    // name short is not enough to tell the two files' copies apart.
    const QString other = dir + QString(124, QChar(0x0416)) + QStringLiteral("Я.fmt");
    WriteTestFile(other, "other");
    ASSERT_TRUE(CopyFileToHistory(other, 2));
    // Each save puts a new file in the place of the old one, as the project's save does: the
    // copies are second names of the old ones.
    for (const char *contents : {"first", "second", "third"}) {
        // In the first round the file doesn't exist yet, and having nothing to copy counts as
        // success. The later rounds copy "first" and "second".
        ASSERT_TRUE(CopyFileToHistory(file, 2));
        // Writing straight into the project would change the copy that shares its data, so the new
        // contents go to a separate file first.
        WriteTestFile(dir + QStringLiteral("fresh"), contents);
        // QFile::rename doesn't replace an existing file, so the old one must go first; in the
        // first round there is none to remove.
        ASSERT_TRUE(QFile::remove(file) || !QFileInfo::exists(file));
        ASSERT_TRUE(QFile::rename(dir + QStringLiteral("fresh"), file));
    }
    // This copies "third", the third copy under a limit of two, which pushes "first" out to the
    // trash.
    ASSERT_TRUE(CopyFileToHistory(file, 2));
    QStringList copies;
    ListHistoryCopies(file, copies);
    // Sorting by name puts the older stamp first.
    copies.sort();
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(ReadTestFile(copies[0]), QByteArray("second"));
    EXPECT_EQ(ReadTestFile(copies[1]), QByteArray("third"));
    for (const QString &copy : copies)
        EXPECT_LE(QFile::encodeName(QFileInfo(copy).fileName()).size(), 255);
    QStringList others;
    ListHistoryCopies(other, others);
    // The other file's copy is older than all of these, yet pruning this file's copies must not
    // count or take it.
    ASSERT_EQ(others.size(), 1);
    EXPECT_EQ(ReadTestFile(others[0]), QByteArray("other"));
    // The oldest went to the trash, whose note needs room beside the name.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/Trash/files/");
    const QStringList trashed = QDir(trash).entryList(QDir::Files);
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_EQ(ReadTestFile(trash + trashed[0]), QByteArray("first"));
}

TEST_F(THistoryTest, MaxCountZeroNeverRecycles)
{
    MakeCopies(5);
    for (int i = 0; i < 3; ++i) {
        WriteTestFile(FFile, "x");
        ASSERT_TRUE(MoveFileToHistory(FFile, 0));
    }
    // Five old copies and three moves, with nothing recycled and no move landing on the name of
    // another.
    EXPECT_EQ(Copies().size(), 8);
}

TEST_F(THistoryTest, AnOverfullHistoryLosesOneCopyPerMove)
{
    const QStringList old = MakeCopies(7);
    WriteTestFile(FFile, "x");
    ASSERT_TRUE(MoveFileToHistory(FFile, 5));
    // Seven and the new one make eight, and a single copy is recycled: the history stays above the
    // limit of five instead of being cut down to it at once.
    EXPECT_EQ(Copies().size(), 7);
    EXPECT_FALSE(QFileInfo::exists(old.first()));
}

TEST_F(THistoryTest, NothingToMoveIsSuccessWithoutAHistoryFolder)
{
    EXPECT_TRUE(MoveFileToHistory(QString(), 5));
    // FFile was never written in this test, so this is the case of a project not saved before.
    EXPECT_TRUE(MoveFileToHistory(FFile, 5));
    EXPECT_FALSE(QFileInfo::exists(FHistory));
}

TEST_F(THistoryTest, AFileInThePlaceOfTheHistoryFolderGivesFalseAndKeepsTheProject)
{
    WriteTestFile(FFile, "x");
    // A plain file holds the name History, so the folder can't be made; the move must fail before
    // the project leaves its place.
    WriteTestFile(FHistory, "x");
    EXPECT_FALSE(MoveFileToHistory(FFile, 5));
    EXPECT_TRUE(QFileInfo::exists(FFile));
}

TEST_F(THistoryTest, ListsOnlyFilesNamedLikeCopiesOfThisFile)
{
    const QStringList real = MakeCopies(2);
    WriteTestFile(FHistory + QStringLiteral("/Склад_2020010112000.fmt"), "x");      // stamp too short
    WriteTestFile(FHistory + QStringLiteral("/Склад_20200101120000000.xml"), "x");  // other extension
    WriteTestFile(FHistory + QStringLiteral("/Склад2_20200101120000000.fmt"), "x"); // other project
    // The name is a valid one for a copy, so only its being a folder keeps it out.
    QDir().mkpath(FHistory + QStringLiteral("/Склад_20200101120009000.fmt"));       // a folder
    // The entry already in the list must survive the call. After sorting it comes last, as the
    // paths begin with a slash, which sorts before letters.
    QStringList list{QStringLiteral("kept")};
    ListHistoryCopies(FFile, list);
    list.sort();
    EXPECT_EQ(list, (QStringList{real[0], real[1], QStringLiteral("kept")}));

    QStringList none;
    ListHistoryCopies(QString(), none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(AddFileNameSuffix, InsertsTheSuffixBeforeTheLastExtension)
{
    struct Case {
        const char *Name, *Suffix, *Expected;
    };
    // The third case has its only dot in the folder's name, which is no extension, so the suffix
    // goes at the end.
    const Case cases[] = {
        {"/data/plan.fmt", "_1", "/data/plan_1.fmt"},
        {"/data/plan.v2.fmt", "_old", "/data/plan.v2_old.fmt"},
        {"/data.d/plan", "_1", "/data.d/plan_1"},
        {"plan.png", "", "plan.png"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AddFileNameSuffix(QString::fromUtf8(c.Name), QString::fromUtf8(c.Suffix)),
                  QString::fromUtf8(c.Expected));
}

TEST(ProgramVersion, ComesFromTheBuildForTheRunningProgramOnly)
{
    EXPECT_EQ(GetAppVersion(), QStringLiteral("1.0.0.0"));

    // Four nines add up to the 36 checked below, to show that a failed call leaves its outputs
    // alone.
    int major = 9, minor = 9, release = 9, build = 9;
    QString product = QStringLiteral("unchanged");
    EXPECT_FALSE(
        GetFileVersionAndProduct(QStringLiteral("/no/such/file"), major, minor, release, build, product));
    // An existing program other than the running one is refused just like a missing file.
    EXPECT_FALSE(GetFileVersionAndProduct(QStringLiteral("/bin/sh"), major, minor, release, build, product));
    EXPECT_EQ(major + minor + release + build, 36);
    EXPECT_EQ(product, QStringLiteral("unchanged"));
    EXPECT_TRUE(GetFileVersionAndProduct(QCoreApplication::applicationFilePath(), major, minor, release,
                                         build, product));
    EXPECT_EQ(QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build), GetAppVersion());
    EXPECT_EQ(product, QStringLiteral("Quorvantile"));
}
