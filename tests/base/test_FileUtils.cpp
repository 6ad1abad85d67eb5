// Temporary names, emptying and deleting folders, file times. The folder helpers delete
// recursively, so the tests that call them with a dangerous name first move the current and the
// home folder into a scratch folder: a fault then costs nothing.
#include "base/FileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Creates the parent folders too, so a test can name a deep path directly. An existing file loses
// its content. A failed ASSERT ends only this function, not the test that called it.
void Touch(const QString &Name, const QByteArray &Data = "x")
{
    QDir().mkpath(QFileInfo(Name).path());
    QFile file(Name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Data);
}

// Points HOME at a scratch folder and makes it the current folder for one test.
class TScratchHome {
public:
    // The old values are taken in the initializer list, before the body changes them. The folder
    // must already exist, or it cannot become the current one.
    explicit TScratchHome(const QString &Home) : FOldHome(qgetenv("HOME")), FOldCurrent(QDir::currentPath())
    {
        qputenv("HOME", QFile::encodeName(Home));
        QDir::setCurrent(Home);
    }
    // Runs on an early return from a failed ASSERT as well. The tests declare the guard after
    // their temporary folder, so the current folder moves away before that folder is deleted.
    ~TScratchHome()
    {
        qputenv("HOME", FOldHome);
        QDir::setCurrent(FOldCurrent);
    }

private:
    QByteArray FOldHome;
    QString FOldCurrent;
};

} // namespace

TEST(TempNames, TakeTheFirstFreeNumber)
{
    struct Case {
        // A plain name stands for a folder, a name with a trailing slash for an ordinary file.
        QStringList Existing;
        const char *Expected;
    };
    // The third case has a gap: with only number 1 taken the result is 0, not one more than the
    // highest.
    const Case cases[] = {
        {{}, "tmp_Project_0"},
        {{"tmp_Project_0", "tmp_Project_1"}, "tmp_Project_2"},
        {{"tmp_Project_1"}, "tmp_Project_0"},
        {{"tmp_Project_0/"}, "tmp_Project_1"}, // a file of that name blocks the number too
    };
    for (const Case &c : cases) {
        QTemporaryDir base;
        // Touch returns void, so the result of mkdir is cast to void to give both branches the
        // same type.
        for (const QString &name : c.Existing)
            name.endsWith(QLatin1Char('/')) ? Touch(base.filePath(name.chopped(1)))
                                            : (void)QDir(base.path()).mkdir(name);
        // The caller owns the lock and holds it as long as the pointer lives. Declared after base,
        // it is released before the folder is removed.
        std::unique_ptr<QLockFile> lock;
        const QString made = NewProjectTempDir(base.path(), lock);
        EXPECT_EQ(made, base.filePath(QString::fromLatin1(c.Expected)));
        EXPECT_TRUE(QFileInfo(made).isDir());
        ASSERT_NE(lock, nullptr);
        EXPECT_TRUE(lock->isLocked());
        // The lock file lies beside the folder and not in it, so emptying the folder leaves the
        // lock alone.
        EXPECT_EQ(lock->fileName(), made + QStringLiteral(".lock"));
    }
}

// A name that fits stays; one that does not is cut between characters and marked by the whole
// name, so that the same name always gives the same result and two names stay apart.
TEST(FitFileName, CutsBetweenCharactersAndKeepsLongNamesApart)
{
    const QString shortName = QStringLiteral("Склад.fmt");
    // The second argument is the number of bytes to keep free for what is added to the name;
    // together they must stay within 255 bytes.
    EXPECT_EQ(FitFileName(shortName, 16), shortName);
    const QString fits = QString(119, QChar(0x0416)) + QStringLiteral(".fmt"); // 242 bytes
    // 119 letters of 2 bytes and 4 for the extension make 242; with 13 reserved that is exactly
    // 255, the longest that still fits.
    EXPECT_EQ(FitFileName(fits, 13), fits);
    // 125 * 2 + 4 = 254 bytes, too long with 16 reserved. The next name has the same length and
    // differs only in its last letter, and the third is made of 4-byte characters, 63 * 4 + 4 =
    // 256 bytes.
    const QString letters = QString(125, QChar(0x0416)) + QStringLiteral(".fmt");
    const QString other = QString(124, QChar(0x0416)) + QStringLiteral("Я.fmt");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x94\xA5").repeated(63) + QStringLiteral(".fmt");
    for (const QString &name : {letters, other, emoji}) {
        const QString fitted = FitFileName(name, 16);
        EXPECT_LE(QFile::encodeName(fitted).size() + 16, 255);
        // The cut must not waste room. Of 255 - 16 = 239 bytes the mark takes 9, leaving 230:
        // space for 115 Cyrillic letters, or for 57 emoji with 2 bytes unused.
        EXPECT_GE(QFile::encodeName(fitted).size() + 16, 251);
        // The last 9 characters are the mark, a tilde and eight hex digits; what stands before
        // them must be the start of the original name.
        EXPECT_TRUE(name.startsWith(fitted.left(fitted.size() - 9)));
        EXPECT_TRUE(fitted.contains(QRegularExpression(QStringLiteral("~[0-9a-f]{8}$"))))
            << fitted.toStdString();
        // No half of a character: the name reads back as it was written.
        EXPECT_EQ(QFile::decodeName(QFile::encodeName(fitted)), fitted);
        EXPECT_EQ(FitFileName(name, 16), fitted);
    }
    // The two names share their first 124 letters, more than the cut keeps, so only the mark can
    // tell them apart.
    EXPECT_NE(FitFileName(letters, 16), FitFileName(other, 16));
}

TEST(TempNames, EachKindHasItsPrefixAndOnlyProjectAndImageFoldersAreCreated)
{
    QTemporaryDir base;
    // The folder is passed with and without a trailing slash; the results must not differ by a
    // doubled or missing one.
    const QString withDelimiter = base.path() + QLatin1Char('/');
    EXPECT_EQ(NewImagesTempDir(withDelimiter), base.filePath(QStringLiteral("tmp_Images_0")));
    EXPECT_TRUE(QFileInfo(base.filePath(QStringLiteral("tmp_Images_0"))).isDir());

    EXPECT_EQ(NewTempDirName(base.path()), base.filePath(QStringLiteral("tmp_Dir_0")));
    // Number 0 of this prefix was taken by the folder created above.
    EXPECT_EQ(NewTempDirName(base.path(), QStringLiteral("tmp_Images_")),
              base.filePath(QStringLiteral("tmp_Images_1")));
    // Only a name was given out, nothing was created, so the number stays free until the caller
    // makes the folder.
    EXPECT_FALSE(QFileInfo::exists(base.filePath(QStringLiteral("tmp_Dir_0"))));

    Touch(base.filePath(QStringLiteral("tmp_Img_0.png")));
    EXPECT_EQ(NewTempImageFileName(base.path(), QStringLiteral(".png")),
              base.filePath(QStringLiteral("tmp_Img_1.png")));
    // Numbers are counted for each extension apart: tmp_Img_0.png does not block tmp_Img_0.jpg.
    EXPECT_EQ(NewTempImageFileName(withDelimiter, QStringLiteral(".jpg")),
              base.filePath(QStringLiteral("tmp_Img_0.jpg")));
    EXPECT_FALSE(QFileInfo::exists(base.filePath(QStringLiteral("tmp_Img_0.jpg"))));
}

TEST(ClearDir, EmptiesTheFolderWithoutFollowingLinks)
{
    QTemporaryDir root;
    const QString dir = root.filePath(QStringLiteral("work"));
    const QString outside = root.filePath(QStringLiteral("outside"));
    Touch(dir + QStringLiteral("/a.txt"));
    Touch(dir + QStringLiteral("/.hidden"));
    Touch(dir + QStringLiteral("/sub/deeper/b.txt"));
    Touch(outside + QStringLiteral("/keep.txt"));
    // A deletion that went through this link would destroy keep.txt outside the folder; only the
    // link itself may go.
    ASSERT_TRUE(QFile::link(outside, dir + QStringLiteral("/link")));

    EXPECT_TRUE(ClearDir(dir));
    EXPECT_TRUE(QFileInfo(dir).isDir());
    // Hidden and System are needed to list dot files and broken links, which a plain listing would
    // pass over.
    EXPECT_TRUE(
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
}

TEST(ClearDir, CreatesAMissingFolderWithItsParents)
{
    QTemporaryDir root;
    // None of the three levels exists, and the name ends in a slash.
    const QString dir = root.filePath(QStringLiteral("a/b/c/"));
    EXPECT_TRUE(ClearDir(dir));
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

TEST(DeleteDirTree, DeletesTheFolderWithEverythingInIt)
{
    QTemporaryDir root;
    const QString dir = root.filePath(QStringLiteral("tree"));
    Touch(dir + QStringLiteral("/x/y/z.txt"));
    EXPECT_TRUE(DeleteDirTree(dir));
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_TRUE(DeleteDirTree(dir)); // already gone
    EXPECT_TRUE(QFileInfo(root.path()).isDir());
}

TEST(IsProtectedDir, CoversTheRootTheHomeFolderItsParentsAndRelativeNames)
{
    QTemporaryDir scratch;
    // Two levels deep, so that the home folder has a parent inside the scratch folder to test.
    const QString home = scratch.filePath(QStringLiteral("home/user"));
    QDir().mkpath(home);
    const QString linkToHome = scratch.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(home, linkToHome));
    TScratchHome guard(home);

    struct Case {
        QString Dir;
        bool Protected;
    };
    // Names are resolved before they are compared: "sub/.." leads back to the home folder although
    // sub does not exist, and a link counts as the folder it points to. Folders below the home
    // folder or beside its parent are not protected.
    const Case cases[] = {
        {QString(), true},
        {QStringLiteral("   "), true},
        {QStringLiteral("/"), true},
        {QStringLiteral("//"), true},
        {QStringLiteral("work"), true},
        {QStringLiteral("."), true},
        {home, true},
        {home + QStringLiteral("/"), true},
        {home + QStringLiteral("/sub/.."), true},
        {scratch.filePath(QStringLiteral("home")), true},
        {linkToHome, true},
        {home + QStringLiteral("/Ovindra/XqTemp"), false},
        {scratch.filePath(QStringLiteral("other")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsProtectedDir(c.Dir), c.Protected) << c.Dir.toStdString();
}

TEST(ClearDir, RefusesAnEmptyRelativeOrHomeNameAndTouchesNothing)
{
    QTemporaryDir scratch;
    const QString home = scratch.filePath(QStringLiteral("home"));
    Touch(home + QStringLiteral("/settings.ini"));
    // Makes "work" a real folder under the current one, so the refusal below is due to the
    // relative name and not to a missing folder.
    Touch(home + QStringLiteral("/work/file.txt"));
    TScratchHome guard(home);

    for (const QString &dir : {QString(), QStringLiteral("work"), QStringLiteral("./"), home}) {
        EXPECT_FALSE(ClearDir(dir)) << dir.toStdString();
        EXPECT_FALSE(DeleteDirTree(dir)) << dir.toStdString();
    }
    // A false result alone would not show that nothing was deleted before the refusal, so the
    // files are looked for as well.
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/settings.ini")));
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/work/file.txt")));
}

TEST(FileTimes, GiveTheModificationTimeOrTheirFallback)
{
    QTemporaryDir root;
    const QString name = root.filePath(QStringLiteral("f.txt"));
    Touch(name);
    QFile file(name);
    // The time can be set only on an open file, and ReadWrite keeps the content, unlike WriteOnly.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime stamp(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();

    const QDateTime written = GetFileWriteTime(name);
    EXPECT_EQ(written.timeSpec(), Qt::UTC);
    // QDateTime compares moments, not clock readings, so the UTC and the local result both equal
    // the stamp; the time zone kind is therefore checked separately.
    EXPECT_EQ(written, stamp);
    EXPECT_EQ(written.time(), QTime(5, 6, 7));
    const QDateTime local = GetFileDateTime(name);
    EXPECT_EQ(local.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(local, stamp);

    const QString missing = root.filePath(QStringLiteral("missing.txt"));
    // The fallbacks differ: GetFileDateTime gives an invalid time for a missing file,
    // GetFileWriteTime the current one, checked within 5 seconds.
    EXPECT_FALSE(GetFileDateTime(missing).isValid());
    EXPECT_LE(qAbs(GetFileWriteTime(missing).secsTo(QDateTime::currentDateTime())), 5);
}
