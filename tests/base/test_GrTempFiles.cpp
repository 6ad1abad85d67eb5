/*
 * Checks the life of temporary report files: a name is handed out in a folder of its own and noted
 * in a list file, and a later removal pass works through that list. The tests get names from
 * TGrTemp, create the files themselves, sometimes append lines to the list by hand, then run the
 * pass and look at the disk and at the lines left over. All of it happens below a redirected
 * temporary folder.
 */
#include "base/u_GlobalState.h"
#include "base/u_YV_GrTempFiles.h"
#include "common/AppFolders.h"
#include "common/TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns an empty list when the file is missing as well as when it holds no lines. Each line ends
// with a newline, so splitting leaves an empty last piece, which is removed.
QStringList ListLines()
{
    QFile f(TGrTemp::RemoveListFileName());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    lines.removeAll(QString());
    return lines;
}

class TGrTempTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        RedirectAppFolders(base.path());
    }
    void TearDown() override { RedirectAppFolders(QString()); }

    QTemporaryDir base;
};

} // namespace

TEST_F(TGrTempTest, ReportFilesGetAFreshGuidFolderInThePrivateWorkFolder)
{
    EXPECT_EQ(TGrTemp::ReportPath(), GetPrivateTempPath() + "Hollant/Report/");
    EXPECT_EQ(TGrTemp::RemoveListFileName(), GetPrivateTempPath() + "Hollant/NeedRemove.NeedRemove");

    const QString a = TGrTemp::GetReportTempFileName("Отчет.rtf");
    const QString b = TGrTemp::GetReportTempFileName("Отчет.rtf");
    static const QRegularExpression shape(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}/Отчет\\.rtf$");
    for (const QString &name : {a, b}) {
        ASSERT_TRUE(name.startsWith(TGrTemp::ReportPath()));
        EXPECT_TRUE(shape.match(name.mid(TGrTemp::ReportPath().size())).hasMatch()) << name.toStdString();
        EXPECT_TRUE(QFileInfo(QFileInfo(name).absolutePath()).isDir());
        // Only the folder is created; writing the file is left to the caller. The name is already
        // in the list by then.
        EXPECT_FALSE(QFile::exists(name));
    }
    // The same file name asked for twice must not collide, which is what the GUID folder is for.
    EXPECT_NE(QFileInfo(a).absolutePath(), QFileInfo(b).absolutePath());
    EXPECT_EQ(ListLines(), QStringList({a, b}));
}

TEST_F(TGrTempTest, RemovalPassDeletesListedFilesAndKeepsTheBusyOnes)
{
    const QString done = TGrTemp::GetReportTempFileName("a.rtf");
    const QString gone = TGrTemp::GetReportTempFileName("b.rtf"); // never written
    const QString twice = TGrTemp::GetReportTempFileName("c.rtf");
    WriteTestFile(done, "x");
    WriteTestFile(twice, "x");
    QFile f(TGrTemp::RemoveListFileName());
    ASSERT_TRUE(f.open(QIODevice::Append));
    // Lists this file a second time. When the pass reaches the second line, file and folder are
    // already gone, and the line must still be dropped.
    f.write(twice.toUtf8() + "\n");
    f.close();

    TGrTemp::ClearReportFiles();
    EXPECT_TRUE(ListLines().isEmpty());
    for (const QString &name : {done, gone, twice})
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(name).absolutePath())) << name.toStdString();

    // A folder that cannot go yet (something else lies in it) keeps the line for a later pass.
    const QString busy = TGrTemp::GetReportTempFileName("busy.rtf");
    WriteTestFile(busy, "x");
    const QString folder = QFileInfo(busy).absolutePath();
    WriteTestFile(folder + "/lock.tmp", "x");
    TGrTemp::ClearReportFiles();
    EXPECT_FALSE(QFile::exists(busy));
    EXPECT_EQ(ListLines(), QStringList({busy}));
    QFile::remove(folder + "/lock.tmp");
    // The report file went in the earlier pass, so this one meets a missing file and still has to
    // remove the folder and the line.
    TGrTemp::ClearReportFiles();
    EXPECT_TRUE(ListLines().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(TGrTempTest, RemovalPassLeavesFilesOutsideTheReportFolderAlone)
{
    const QString outside = base.filePath("project.fmt");
    WriteTestFile(outside, "keep");
    const QString inside = TGrTemp::GetReportTempFileName("r.rtf");
    // The text begins with the report path, so comparing the beginnings alone would accept it; the
    // dots have to be resolved first.
    const QString sneaky = TGrTemp::ReportPath() + "../../../project.fmt"; // resolves outside
    const QString link = TGrTemp::GetReportTempFileName("link.rtf");
    ASSERT_TRUE(QFile::link(outside, link));
    WriteTestFile(inside, "x");
    QFile f(TGrTemp::RemoveListFileName());
    ASSERT_TRUE(f.open(QIODevice::Append));
    // Adds a foreign file, a path that climbs out, and a whole folder.
    f.write(outside.toUtf8() + "\n" + sneaky.toUtf8() + "\n" + GetHomeDir().toUtf8() + "\n");
    f.close();

    TGrTemp::ClearReportFiles();
    EXPECT_TRUE(QFile::exists(outside));
    QFile kept(outside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Reading the content also rules out that the file was emptied through the link.
    EXPECT_EQ(kept.readAll(), "keep");
    EXPECT_FALSE(QFileInfo(link).isSymLink()); // the link went, not what it pointed to
    EXPECT_FALSE(QFile::exists(inside));
    EXPECT_TRUE(QFileInfo(GetHomeDir()).isDir());
    // Refused lines leave the list too, so they are not tried again on every pass.
    EXPECT_TRUE(ListLines().isEmpty());
}

TEST_F(TGrTempTest, RemovalPassWithoutAListDoesNothing)
{
    // No name was requested in this fresh folder, so there is no list yet, and the pass must not
    // create one.
    TGrTemp::ClearReportFiles();
    EXPECT_FALSE(QFile::exists(TGrTemp::RemoveListFileName()));
}
