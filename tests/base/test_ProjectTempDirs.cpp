// The project folders of the temporary working folder belong to the running copy that made them:
// its lock beside each folder keeps the start of another copy from deleting it, and a start deletes
// the folders of copies that were killed, whatever their lock files say.
#include "base/FileUtils.h"
#include "common/LockHolder.h"
#include "common/TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList Entries(const QString &ADir)
{
    return QDir(ADir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

// A project folder with one file in it.
void MakeFolder(const QString &AFolder)
{
    WriteTestFile(AFolder + QStringLiteral("/fireModel.xml"), "<FireModel/>");
}

} // namespace

TEST(ProjectTempDirs, AStartDeletesOnlyTheFoldersNoRunningCopyHolds)
{
    QTemporaryDir base;
    QTemporaryDir outside;
    ASSERT_TRUE(base.isValid() && outside.isValid());
    const QString dir = base.path() + QLatin1Char('/');

    // This copy's own folder.
    std::unique_ptr<QLockFile> own;
    ASSERT_EQ(NewProjectTempDir(base.path(), own), dir + QStringLiteral("tmp_Project_0"));
    MakeFolder(dir + QStringLiteral("tmp_Project_0"));
    // Another copy that runs.
    TLockHolder running(dir + QStringLiteral("tmp_Project_1.lock"));
    ASSERT_TRUE(running.Locked());
    MakeFolder(dir + QStringLiteral("tmp_Project_1"));
    // A copy that was killed: its lock file stays with its process number.
    {
        TLockHolder killed(dir + QStringLiteral("tmp_Project_2.lock"));
        ASSERT_TRUE(killed.Locked());
        MakeFolder(dir + QStringLiteral("tmp_Project_2"));
    }
    ASSERT_TRUE(QFileInfo::exists(dir + QStringLiteral("tmp_Project_2.lock")));
    // A folder without a lock at all, and a lock of a killed copy without its folder.
    MakeFolder(dir + QStringLiteral("tmp_Project_3"));
    TLockHolder(dir + QStringLiteral("tmp_Project_4.lock")).Kill();
    // Not project folders of this kind: kept whatever they are, also when a user's name starts
    // like one.
    MakeFolder(dir + QStringLiteral("tmp_Project_x"));
    MakeFolder(dir + QStringLiteral("tmp_Project_3-копия"));
    MakeFolder(dir + QStringLiteral("tmp_draft_2 старый"));
    // Survey draft folders are marked the same way.
    MakeFolder(dir + QStringLiteral("tmp_draft_0"));
    TLockHolder runningDraft(dir + QStringLiteral("tmp_draft_1.lock"));
    ASSERT_TRUE(runningDraft.Locked());
    MakeFolder(dir + QStringLiteral("tmp_draft_1"));
    WriteTestFile(dir + QStringLiteral("tmp_Project_5"), "a file");
    MakeFolder(outside.path());
    ASSERT_TRUE(QFile::link(outside.path(), dir + QStringLiteral("tmp_Project_6")));

    QStringList removed = RemoveOrphanProjectTempDirs(base.path());
    removed.sort();
    EXPECT_EQ(removed,
              (QStringList{dir + QStringLiteral("tmp_Project_2"), dir + QStringLiteral("tmp_Project_3"),
                           dir + QStringLiteral("tmp_draft_0")}));
    EXPECT_EQ(Entries(base.path()),
              (QStringList{QStringLiteral("tmp_Project_0"), QStringLiteral("tmp_Project_0.lock"),
                           QStringLiteral("tmp_Project_1"), QStringLiteral("tmp_Project_1.lock"),
                           QStringLiteral("tmp_Project_3-копия"), QStringLiteral("tmp_Project_5"),
                           QStringLiteral("tmp_Project_6"), QStringLiteral("tmp_Project_x"),
                           QStringLiteral("tmp_draft_1"), QStringLiteral("tmp_draft_1.lock"),
                           QStringLiteral("tmp_draft_2 старый")}));
    EXPECT_EQ(ReadTestFile(dir + QStringLiteral("tmp_Project_3-копия/fireModel.xml")),
              QByteArray("<FireModel/>"));
    EXPECT_EQ(ReadTestFile(dir + QStringLiteral("tmp_Project_0/fireModel.xml")), QByteArray("<FireModel/>"));
    EXPECT_EQ(ReadTestFile(dir + QStringLiteral("tmp_Project_1/fireModel.xml")), QByteArray("<FireModel/>"));
    EXPECT_EQ(ReadTestFile(outside.filePath(QStringLiteral("fireModel.xml"))), QByteArray("<FireModel/>"));

    // Once the other copy is killed, the next start deletes its folder too; this copy's stays.
    running.Kill();
    EXPECT_EQ(RemoveOrphanProjectTempDirs(base.path()), QStringList{dir + QStringLiteral("tmp_Project_1")});
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("tmp_Project_0/fireModel.xml")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("tmp_Project_1.lock")));

    // Released, the folder is nobody's.
    own.reset();
    EXPECT_EQ(RemoveOrphanProjectTempDirs(base.path()), QStringList{dir + QStringLiteral("tmp_Project_0")});
}

// A number whose lock another copy holds is skipped even before that copy made its folder (the
// lock comes first); the lock of a copy that was killed is taken over.
TEST(ProjectTempDirs, ANewFolderTakesTheFirstNumberNoRunningCopyHolds)
{
    QTemporaryDir base;
    const QString dir = base.path() + QLatin1Char('/');
    TLockHolder running(dir + QStringLiteral("tmp_Project_0.lock"));
    ASSERT_TRUE(running.Locked());
    TLockHolder(dir + QStringLiteral("tmp_Project_1.lock")).Kill();
    std::unique_ptr<QLockFile> first;
    EXPECT_EQ(NewProjectTempDir(base.path(), first), dir + QStringLiteral("tmp_Project_1"));
    std::unique_ptr<QLockFile> second;
    EXPECT_EQ(NewProjectTempDir(base.path(), second), dir + QStringLiteral("tmp_Project_2"));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("tmp_Project_0")));
    // Held by this copy: another lock of the same file is refused.
    QLockFile other(dir + QStringLiteral("tmp_Project_1.lock"));
    EXPECT_FALSE(other.tryLock(0));
}
