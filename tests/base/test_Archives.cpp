// ZIP archives of a project folder. Archives come from outside (project files, survey drafts), so
// an entry must never land outside the target folder and a refused archive leaves nothing behind.
#include "base/FileUtils.h"
#include "base/ZipArchive.h"
#include "base/u_Errors.h"
#include "common/TestHelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <zip.h>

namespace {

// Relative path -> contents of every file below Dir.
QMap<QString, QByteArray> Tree(const QString &Dir)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(Dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Paths are kept relative to Dir so that trees under different roots compare equal. Only files
    // are listed: an empty folder leaves no trace in the map, and the Hidden flag is what brings
    // in names such as ".hidden".
    while (it.hasNext()) {
        const QString name = it.next();
        QFile file(name);
        file.open(QIODevice::ReadOnly);
        tree.insert(QDir(Dir).relativeFilePath(name), file.readAll());
    }
    return tree;
}

// Hidden and system entries count as content, so a leftover dot file or a broken link makes the
// answer false. QDir lists a folder that does not exist as empty too, so callers create the folder
// first when its emptiness is to mean something.
bool IsEmptyDir(const QString &Dir)
{
    return QDir(Dir)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .isEmpty();
}

} // namespace

TEST(ZipDirectory, RoundTripsAFolderTreeWithDeflatedSlashNamedEntries)
{
    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("project"));
    // Random bytes barely compress, which gives deflate a poor case beside the 5000 equal letters
    // below; the fixed seed makes the same bytes on each run.
    QByteArray noise(200000, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char &c : noise)
        c = char(generator.bounded(256));
    WriteTestFile(source + QStringLiteral("/fireModel.xml"), QByteArray(5000, 'a'));
    WriteTestFile(source + QStringLiteral("/Report/XqScen1.xqresult"), noise);
    WriteTestFile(source + QStringLiteral("/Attachments/План этажа.png"), "png");
    WriteTestFile(source + QStringLiteral("/Attachments/empty.txt"), QByteArray());
    WriteTestFile(source + QStringLiteral("/.hidden"), "h");
    const QString archive = root.filePath(QStringLiteral("project.fmt"));
    WriteTestFile(archive, "an older file that is replaced");

    ZipDirectory(source, archive);

    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        names << QString::fromUtf8(stat.name);
        // An entry without contents, here Attachments/empty.txt, has nothing to deflate, so its
        // method is left open; its name is still checked below.
        if (stat.size > 0) {
            EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE) << stat.name;
        }
    }
    // The archive was opened only to be read, so it is let go without libzip's writing step.
    zip_discard(zip);
    // The order of entries in the archive is not part of this check. The sort goes by character
    // code: "." comes before the capitals, those before "fireModel.xml", and Latin "empty.txt"
    // before the Cyrillic name.
    names.sort();
    EXPECT_EQ(names,
              QStringList({QStringLiteral(".hidden"), QStringLiteral("Attachments/empty.txt"),
                           QStringLiteral("Attachments/План этажа.png"),
                           QStringLiteral("Report/XqScen1.xqresult"), QStringLiteral("fireModel.xml")}));

    const QString target = root.filePath(QStringLiteral("unpacked"));
    // ExtractZip refuses a target that does not exist, so the folder has to be made first. Its
    // result is a text: empty means unpacked, anything else is the reason for a refusal.
    QDir().mkdir(target);
    EXPECT_TRUE(ExtractZip(archive, target).isEmpty());
    EXPECT_EQ(Tree(target), Tree(source));
}

TEST(ZipDirectory, AnEmptyFolderGivesAValidEmptyArchive)
{
    QTemporaryDir root;
    QDir().mkdir(root.filePath(QStringLiteral("empty")));
    const QString archive = root.filePath(QStringLiteral("empty.zip"));
    ZipDirectory(root.filePath(QStringLiteral("empty")), archive);
    // libzip by default leaves no file behind for an archive without entries, so the file itself
    // is checked before it is read back.
    ASSERT_TRUE(QFileInfo::exists(archive));
    QDir().mkdir(root.filePath(QStringLiteral("out")));
    EXPECT_TRUE(ExtractZip(archive, root.filePath(QStringLiteral("out"))).isEmpty());
    EXPECT_TRUE(IsEmptyDir(root.filePath(QStringLiteral("out"))));
}

TEST(ZipDirectory, AMissingFolderOrAnUnwritableTargetRaises)
{
    QTemporaryDir root;
    EXPECT_THROW(
        ZipDirectory(root.filePath(QStringLiteral("missing")), root.filePath(QStringLiteral("a.zip"))),
        EQvError);
    // The source folder exists this time, so the missing parent folders of the target are what
    // must raise the error.
    WriteTestFile(root.filePath(QStringLiteral("src/a.txt")), "a");
    EXPECT_THROW(ZipDirectory(root.filePath(QStringLiteral("src")),
                              root.filePath(QStringLiteral("no/such/dir/a.zip"))),
                 EQvError);
}

// The package of a save: a folder's files and a description given as bytes, deflated at the level
// asked for; the share written is told as it is written, and a stop keeps the old file as it was.
TEST(ZipDirectory, EntriesOfBytesJoinTheFolderAndAStopKeepsTheOldFile)
{
    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("save"));
    // 3 << 20 is 3,145,728 bytes that hardly shrink, so writing them takes long enough for a stop
    // to fall between the first share and the last.
    QByteArray noise(3 << 20, Qt::Uninitialized);
    QRandomGenerator generator(11);
    for (char &c : noise)
        c = char(generator.bounded(256));
    WriteTestFile(source + QStringLiteral("/tmp_Images_1/floor.png"), noise);
    // Declared ahead of the options that are given it, the text outlives them whether an entry
    // keeps a copy or only a view; keep this order.
    const std::string description = "<FireModel>" + std::string(400000, 'x') + "</FireModel>";
    const QString archive = root.filePath(QStringLiteral("project.fmt"));
    const QByteArray old = "the old package";
    WriteTestFile(archive, old);

    // Stopped once a share has been written: the old file stays, nothing of the new one is left.
    TZipDirectoryOptions options;
    options.Level = 3;
    options.Entries.emplace_back(QStringLiteral("fireModel.xml"), description);
    // -1 stands for "not stopped yet". The callback holds this variable by reference, so it must
    // live as long as the callback may be called.
    double stoppedAt = -1;
    options.Progress = [&](double ADone) {
        // Only the first share above 0.2 is noted. Told 0.1, the callback returns true and writing
        // goes on; told 0.25, it notes 0.25 and returns false; a further call with 0.3 would leave
        // 0.25 in place and return false again.
        if (ADone > 0.2 && stoppedAt < 0)
            stoppedAt = ADone;
        return stoppedAt < 0;
    };
    // TryZipDirectory hands the failure back as text, where ZipDirectory raises EQvError; an empty
    // string is success.
    EXPECT_EQ(TryZipDirectory(source, archive, options), QStringLiteral("запись архива остановлена"));
    EXPECT_GT(stoppedAt, 0.2);
    EXPECT_LT(stoppedAt, 1.0);
    EXPECT_EQ(ReadTestFile(archive), old);
    // The listing takes files only, so the source folder "save" does not show, while a partly
    // written package beside the old one would.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("project.fmt")});

    // Written whole: every share up to the whole is told, in order.
    std::vector<double> told;
    // The level and the entry of bytes stay set from the stopped run; only the callback is
    // replaced, by one that never stops the writing.
    options.Progress = [&](double ADone) {
        told.push_back(ADone);
        return true;
    };
    ASSERT_EQ(TryZipDirectory(source, archive, options), QString());
    ASSERT_FALSE(told.empty());
    // Equal neighbours pass this check: a share may be told twice, but it may not go back.
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_DOUBLE_EQ(told.back(), 1.0);
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        names << QString::fromUtf8(stat.name);
        // Neither entry is empty here, so the method is checked without the size condition.
        EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE) << stat.name;
    }
    zip_discard(zip);
    // The names are compared unsorted, so their order counts: the entry given as bytes stands
    // before the folder's file.
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("fireModel.xml"), QStringLiteral("tmp_Images_1/floor.png")}));
    const QString target = root.filePath(QStringLiteral("unpacked"));
    QDir().mkdir(target);
    ASSERT_TRUE(ExtractZip(archive, target).isEmpty());
    // The source folder has no fireModel.xml, so the expected tree is spelled out instead of being
    // read from it.
    EXPECT_EQ(Tree(target), (QMap<QString, QByteArray>{
                                {QStringLiteral("fireModel.xml"), QByteArray::fromStdString(description)},
                                {QStringLiteral("tmp_Images_1/floor.png"), noise}}));
}

TEST(ExtractZip, AcceptsBackslashesAsFolderSeparators)
{
    QTemporaryDir target;
    // On Linux a backslash is an ordinary character of a file name; without the conversion the
    // entry would become one oddly named file in the top folder instead of sub/inner/file.txt.
    EXPECT_TRUE(ExtractZip(TestDataPath(QStringLiteral("zip_backslash.zip")), target.path()).isEmpty());
    EXPECT_EQ(Tree(target.path()),
              (QMap<QString, QByteArray>{{QStringLiteral("sub/inner/file.txt"), "inside"},
                                         {QStringLiteral("top.txt"), "top"}}));
}

TEST(ExtractZip, AnswersFalseForAMissingFolderOrSomethingThatIsNoArchive)
{
    QTemporaryDir root;
    const QString missing = root.filePath(QStringLiteral("missing"));
    // The archive is one that unpacks elsewhere, so only the missing folder can cause the refusal,
    // and the folder must not be created on the way.
    EXPECT_FALSE(ExtractZip(TestDataPath(QStringLiteral("zip_backslash.zip")), missing).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(ExtractZip(TestDataPath(QStringLiteral("not_a_zip.zip")), root.path()).isEmpty());
    EXPECT_FALSE(ExtractZip(root.filePath(QStringLiteral("nothing.zip")), root.path()).isEmpty());
    // One check serves both refusals above, as they share this target.
    EXPECT_TRUE(IsEmptyDir(root.path()));
}

TEST(ExtractZip, RefusesEntriesThatWouldLeaveTheFolderAndWritesNothing)
{
    const char *const archives[] = {"zip_slip.zip", "zip_absolute.zip", "zip_backslash_slip.zip",
                                    "zip_symlink.zip"};
    for (const char *archive : archives) {
        QTemporaryDir root;
        // The target lies two levels down so that an entry climbing out by one lands in "a", where
        // the listing below would show it. Each archive gets a new root, so one case cannot spoil
        // the next.
        const QString target = root.filePath(QStringLiteral("a/b"));
        QDir().mkpath(target);
        EXPECT_FALSE(ExtractZip(TestDataPath(QString::fromLatin1(archive)), target).isEmpty()) << archive;
        // The harmless first entry is not extracted either, and nothing appears next to the target.
        EXPECT_TRUE(IsEmptyDir(target)) << archive;
        EXPECT_EQ(QDir(root.filePath(QStringLiteral("a"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("b")})
            << archive;
    }
    // An absolute name would land outside every temporary folder, so this fixed path is looked at
    // separately. A file of that name already there also fails the check.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/evil_abs.txt")));
}

TEST(ExtractZip, RefusesToWriteThroughALinkAlreadyInTheFolder)
{
    QTemporaryDir root;
    const QString target = root.filePath(QStringLiteral("target"));
    const QString outside = root.filePath(QStringLiteral("outside"));
    QDir().mkpath(target);
    QDir().mkpath(outside);
    // The archive holds sub/inner/file.txt, so following this link would write into "outside".
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/sub")));
    EXPECT_FALSE(ExtractZip(TestDataPath(QStringLiteral("zip_backslash.zip")), target).isEmpty());
    EXPECT_TRUE(IsEmptyDir(outside));
    // top.txt does not pass through the link, yet it must be absent too: the archive is refused as
    // a whole.
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/top.txt")));
}

TEST(ExtractZip, ADamagedEntryRaisesAndRemovesWhatWasWritten)
{
    QTemporaryDir target;
    // Damage found in the contents is raised, unlike the refusals that come back as text. The
    // catch is written out so that the message can be read, and the line after the call is reached
    // only when nothing was raised.
    try {
        ExtractZip(TestDataPath(QStringLiteral("zip_bad_crc.zip")), target.path());
        ADD_FAILURE() << "no error";
    } catch (const EQvError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Ошибка архива "))) << e.message().toStdString();
    }
    EXPECT_TRUE(IsEmptyDir(target.path()));
}

// An entry whose name no file system takes (a 60 KB name: the longest a ZIP entry may have is
// 64 KB) is said in a message sized for a person: the package named, the entry shortened with "…",
// the system's reason, and nothing of the temporary folder it was unpacked into.
TEST(ExtractZip, AnEntryThatCannotBeWrittenIsNamedShortWithTheReason)
{
    QTemporaryDir root;
    const QString package = root.filePath(QStringLiteral("Проект.fmt"));
    const QString target = root.filePath(QStringLiteral("tmp_Project_1"));
    QDir().mkpath(target);
    struct TCase {
        QString Entry;
        QString Shown;
    };
    const QString longName(60 * 1024, QLatin1Char('a'));
    // Both shown names are 200 characters: 99 from the start, "…", and 100 from the end. In the
    // first, 13 of the folder part and 86 letters make 99, and 95 letters with ".bimg" make 100;
    // in the second, 87 letters and the 13 of "/picture.bimg" make the 100.
    const TCase cases[] = {
        {QStringLiteral("tmp_Images_0/") + longName + QStringLiteral(".bimg"),
         QStringLiteral("tmp_Images_0/") + QString(86, QLatin1Char('a')) + QChar(0x2026) +
             QString(95, QLatin1Char('a')) + QStringLiteral(".bimg")},
        {longName + QStringLiteral("/picture.bimg"), QString(99, QLatin1Char('a')) + QChar(0x2026) +
                                                         QString(87, QLatin1Char('a')) +
                                                         QStringLiteral("/picture.bimg")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Shown.toStdString());
        {
            // The inner block ends the writer's life before ExtractZip opens the same path.
            TZipArchive zip(package, TZipArchive::TMode::Create);
            // A good entry goes in first, so the empty target at the end also speaks for a file
            // that could be unpacked.
            zip.Write(QStringLiteral("fireModel.xml"), "<FireModel/>");
            zip.Write(c.Entry, "picture");
            zip.Commit();
        }
        try {
            ExtractZip(package, target);
            ADD_FAILURE() << "no error";
        } catch (const EQvError &e) {
            // The whole message is compared, so the target's path appearing anywhere in it would
            // fail. Passing both values to one arg call keeps a "%2" inside the first from being
            // filled in.
            EXPECT_EQ(e.message(),
                      QStringLiteral(
                          "Ошибка архива %1: элемент «%2» не удалось распаковать: имя файла слишком длинное")
                          .arg(package, c.Shown));
        }
        EXPECT_TRUE(IsEmptyDir(target));
    }
}

// A file and a folder of one name cannot both be unpacked: which one came first, the entry after it
// is named with that reason, never the system's number, and nothing of the archive is left.
TEST(ExtractZip, AFileAndAFolderOfOneNameAreSaidAsThat)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Склад.fmt"));
    const QString target = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(target);
    const struct {
        QStringList Entries;
        QString Refused;
        QString Name;
    } cases[] = {
        {{QStringLiteral("Report"), QStringLiteral("Report/XqScen1.xqresult")},
         QStringLiteral("Report/XqScen1.xqresult"),
         QStringLiteral("Report")},
        {{QStringLiteral("Report/XqScen1.xqresult"), QStringLiteral("Report")},
         QStringLiteral("Report"),
         QStringLiteral("Report")},
        {{QStringLiteral("a/b"), QStringLiteral("a/b/c/d.bimg")},
         QStringLiteral("a/b/c/d.bimg"),
         QStringLiteral("a/b")},
    };
    // Refused is the second entry of each case and Name the path both claim. In the last one "a/b"
    // is a file, so "a/b/c/d.bimg" fails at "a/b", two levels above its own name, and that is the
    // name to be told.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Refused.toStdString());
        {
            TZipArchive zip(package, TZipArchive::TMode::Create);
            // The order of writing is what tells the first two cases apart: file before folder,
            // then folder before file.
            for (const QString &entry : c.Entries)
                zip.Write(entry, "data");
            zip.Commit();
        }
        try {
            ExtractZip(package, target);
            ADD_FAILURE() << "no error";
        } catch (const EQvError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Ошибка архива %1: элемент «%2» не удалось распаковать: в архиве и "
                                     "файл, и папка с именем «%3»")
                          .arg(package, c.Refused, c.Name));
        }
        // The cases share one target, so this also shows that the next one starts from an empty
        // folder.
        EXPECT_TRUE(IsEmptyDir(target));
    }
}
