// The project's temporary folder stays marked as this running copy's through everything that
// changes it (opening a file reads into a fresh folder that takes the place of the old one), so
// that the start of another copy never deletes it; the folder and its mark go with the project.
#include "base/FileUtils.h"
#include "base/u_Floors.h"
#include "project/u_FireModel_Scenario.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

namespace {

// True while a running copy holds the folder's mark.
bool Held(const QString &AFolder)
{
    QLockFile lock(QDir::cleanPath(AFolder) + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    return !lock.tryLock(0);
}

QStringList Entries(const QString &ADir)
{
    return QDir(ADir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(ProjectTempFolderOwner, TheFolderStaysMarkedThroughOpenAndNewAndGoesWithTheProject)
{
    QTemporaryDir temp;
    QTemporaryDir files;
    ASSERT_TRUE(temp.isValid() && files.isValid());
    const QString package = files.filePath(QStringLiteral("project.fmt"));
    {
        TFMScenario saved(nullptr, temp.path());
        saved.New();
        saved.FloorList()->GetItem(0)->SetName(QStringLiteral("Сохранённый"));
        saved.SaveToFile(package);
    }
    ASSERT_TRUE(Entries(temp.path()).isEmpty());

    auto project = std::make_unique<TFMScenario>(nullptr, temp.path());
    project->New();
    EXPECT_TRUE(Held(project->TempDir()));
    project->LoadFromFile(package);
    ASSERT_EQ(project->FloorList()->GetItem(0)->Name(), QStringLiteral("Сохранённый"));
    const QString opened = QDir::cleanPath(project->TempDir());
    EXPECT_TRUE(Held(opened));
    // A start of another copy now finds nothing to delete, and the folder is the only one left.
    EXPECT_TRUE(RemoveOrphanProjectTempDirs(temp.path()).isEmpty());
    const QString name = QFileInfo(opened).fileName();
    EXPECT_EQ(Entries(temp.path()), (QStringList{name, name + QStringLiteral(".lock")}));
    project->New();
    EXPECT_TRUE(Held(project->TempDir()));
    EXPECT_TRUE(RemoveOrphanProjectTempDirs(temp.path()).isEmpty());

    project.reset();
    EXPECT_TRUE(Entries(temp.path()).isEmpty());
}
