/*
 * Checks an ini file reader and writer mostly through the bytes it leaves on disk. A typical test
 * seeds a file in a temporary folder or leaves it absent, acts through one or more TIniFile
 * objects, then compares the raw file or what a newly built object reads. Outside an update
 * bracket a write reaches the disk before the call returns, so the file can be inspected straight
 * away. Objects over one path have only the file in common, and refused writes are told by a false
 * result. The parsing of integer texts is tested first, without a file.
 */
#include "base/u_IniFile.h"
#include "common/TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class TIniFileTest : public testing::Test {
protected:
    // Must stay declared before name, whose initializer calls dir.filePath. GoogleTest builds a
    // new fixture for each test, so no test sees another's file.
    QTemporaryDir dir;
    QString name = dir.filePath(QStringLiteral("s.ini"));
};

} // namespace

// Hexadecimal texts are taken as a 32-bit pattern, so $FFFFFFFF gives -1, while decimal ones must
// fit the signed range, so 2147483648 is refused. Leading blanks pass, trailing ones do not.
TEST(TryStrToIntIni, AcceptsDecimalAndHexTextsOfThirtyTwoBits)
{
    struct Case {
        const char *text;
        bool ok;
        int value;
    } cases[] = {
        {"42", true, 42},
        {"-7", true, -7},
        {"+3", true, 3},
        {"  5", true, 5},
        {"$FF", true, 255},
        {"0x10", true, 16},
        {"0XfF", true, 255},
        {"x1A", true, 26},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, int(-2147483648LL)},
        {"2147483648", false, 0},
        {"$100000000", false, 0},
        {"abc", false, 0},
        {"", false, 0},
        {"12a", false, 0},
        {"1.5", false, 0},
        {"5 ", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"-", false, 0},
    };
    for (const Case &c : cases) {
        int v = 0;
        EXPECT_EQ(TryStrToIntIni(QString::fromUtf8(c.text), v), c.ok) << c.text;
        // The value is compared only after success; what a failed call leaves in v is not fixed
        // here.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST_F(TIniFileTest, MissingFileReadsDefaultsAndFirstWriteCreatesIt)
{
    TIniFile ini(name);
    EXPECT_EQ(ini.ReadString("A", "k", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("A", "k", 7), 7);
    EXPECT_TRUE(ini.ReadBool("A", "k", true));
    EXPECT_FALSE(ini.SectionExists("A"));
    // Reading alone must not create the file.
    EXPECT_FALSE(QFile::exists(name));

    EXPECT_TRUE(ini.WriteString("A", "Name", "Тахома"));
    EXPECT_TRUE(ini.WriteInteger("A", "Size", -12));
    EXPECT_TRUE(ini.WriteBool("B", "On", true));
    EXPECT_TRUE(ini.WriteBool("B", "Off", false));
    // A blank line is put before the second section but not after the last one, and booleans are
    // stored as 1 and 0.
    EXPECT_EQ(QString::fromUtf8(ReadTestFile(name)), "[A]\nName=Тахома\nSize=-12\n\n[B]\nOn=1\nOff=0\n");
}

TEST_F(TIniFileTest, NamesIgnoreLetterCaseAndValuesFollowTheOldRules)
{
    // The seed has a byte order mark, CRLF line ends and blanks around a key and its value. None
    // of these may end up in a name or a value: Color has to read as exactly $FF.
    WriteTestFile(name, "\xEF\xBB\xBF; comment\r\n[View]\r\n  Color = $FF \r\nOn=5\r\nWord=true\r\nEmpty=\r\n"
                        "Hex=0x10\r\n[view]\r\nColor=1\r\n");
    TIniFile ini(name);
    EXPECT_TRUE(ini.SectionExists("VIEW"));
    EXPECT_EQ(ini.ReadString("VIEW", "COLOR", ""), "$FF");
    EXPECT_EQ(ini.ReadInteger("view", "color", 0), 255); // first section of that name wins
    EXPECT_EQ(ini.ReadInteger("View", "Hex", 0), 16);
    EXPECT_TRUE(ini.ReadBool("View", "On", false));    // any non-zero integer
    EXPECT_FALSE(ini.ReadBool("View", "Word", false)); // not an integer: the default
    EXPECT_TRUE(ini.ReadBool("View", "Word", true));
    // The key exists, but its empty text is no integer, so the default 9 comes back.
    EXPECT_EQ(ini.ReadInteger("View", "Empty", 9), 9);
    // Keys come in file order with their own spelling, and only from the first [View]; the Color
    // of the later [view] adds nothing. The list of sections still shows both.
    EXPECT_EQ(ini.ReadSection("view"), QStringList({"Color", "On", "Word", "Empty", "Hex"}));
    EXPECT_EQ(ini.ReadSections(), QStringList({"View", "view"}));
}

TEST_F(TIniFileTest, RewritingKeepsCommentsUnknownKeysAndTheKeysOwnSpelling)
{
    WriteTestFile(name, "; user note\n[VIEW]\nzoom=1\nOther=x\n\n[PATH]\npath_0=none\n");
    TIniFile ini(name);
    // ZOOM matches the existing zoom, so only the value changes, in place. The new key Added goes
    // after the last key of its section, before the blank line that precedes [PATH].
    ini.WriteString("view", "ZOOM", "0");
    ini.WriteString("view", "Added", "y");
    EXPECT_EQ(QString::fromUtf8(ReadTestFile(name)),
              "; user note\n[VIEW]\nzoom=0\nOther=x\nAdded=y\n\n[PATH]\npath_0=none\n");
}

TEST_F(TIniFileTest, TwoObjectsOverOneFileNeverUndoEachOthersKeys)
{
    TIniFile a(name);
    TIniFile b(name);
    a.WriteString("VIEW", "First", "1");
    // b was built before a wrote First. Had b written out only what it knew at that time, First
    // would be lost.
    b.WriteString("VIEW", "Second", "2");
    EXPECT_EQ(a.ReadString("VIEW", "Second", ""), "2");
    a.WriteString("COMMON", "Third", "3");
    // A change of the same length right after: time stamps could not tell it apart.
    b.WriteString("VIEW", "First", "9");
    EXPECT_EQ(a.ReadString("VIEW", "First", ""), "9");
    // Writing from a stale copy in a would bring First back to 1; the new object c shows that the
    // file still holds 9.
    a.WriteString("VIEW", "Fourth", "4");
    TIniFile c(name);
    EXPECT_EQ(c.ReadString("VIEW", "First", ""), "9");
    EXPECT_EQ(c.ReadSection("VIEW"), QStringList({"First", "Second", "Fourth"}));
    EXPECT_EQ(c.ReadString("COMMON", "Third", ""), "3");
}

TEST_F(TIniFileTest, ValueWithLineBreakStaysOnItsLine)
{
    TIniFile ini(name);
    // Each line break becomes one space. Written as it stands, this value would start a [VIEW]
    // section at the next reading.
    ini.WriteString("PATH", "path_0", "/home/u/a\n[VIEW]\nZoom=0");
    TIniFile again(name);
    EXPECT_EQ(again.ReadSections(), QStringList({"PATH"}));
    EXPECT_EQ(again.ReadString("PATH", "path_0", ""), "/home/u/a [VIEW] Zoom=0");
}

TEST_F(TIniFileTest, UpdateBracketWritesTheFileOnceAtTheEnd)
{
    TIniFile ini(name);
    ini.BeginUpdate();
    ini.WriteString("A", "x", "1");
    ini.BeginUpdate();
    ini.WriteString("A", "y", "2");
    // Brackets nest: the inner end succeeds without touching the disk, and only the outermost one
    // writes both keys.
    EXPECT_TRUE(ini.EndUpdate());
    EXPECT_FALSE(QFile::exists(name));
    // A pending value can already be read from the object that holds it, though no file exists
    // yet.
    EXPECT_EQ(ini.ReadString("A", "y", ""), "2");
    EXPECT_TRUE(ini.EndUpdate());
    EXPECT_EQ(QString::fromUtf8(ReadTestFile(name)), "[A]\nx=1\ny=2\n");
}

TEST_F(TIniFileTest, ErasesSections)
{
    WriteTestFile(name, "[A]\nx=1\ny=2\n[B]\nz=3\n");
    TIniFile ini(name);
    EXPECT_TRUE(ini.EraseSection("b"));
    // Erasing a section that is not there counts as success and changes nothing.
    EXPECT_TRUE(ini.EraseSection("Missing"));
    EXPECT_EQ(QString::fromUtf8(ReadTestFile(name)), "[A]\nx=1\ny=2\n");
}

TEST_F(TIniFileTest, WriteIntoMissingFolderReportsFailure)
{
    TIniFile ini(dir.filePath(QStringLiteral("no/such/s.ini")));
    EXPECT_FALSE(ini.WriteString("A", "x", "1"));
    // The folder is not created for the write, and the value that could not be stored is not kept
    // in memory either.
    EXPECT_EQ(ini.ReadString("A", "x", "def"), "def");
}

// The file is written within the size its reader reads: a write that reaches the bound is read back,
// one that would pass it is refused and the file stays; a file past the bound (or no file at all)
// is not read and never written over.
TEST_F(TIniFileTest, WritesAndReadsUpToItsBoundAndNeverPast)
{
    TIniFile ini(name);
    // "[A]\n" and "k=" + value + "\n": the value that makes the file exactly the bound.
    const qint64 frame = 4 + 3;
    // Each v takes one byte in UTF-8, so the length in characters equals the length in bytes.
    const QString atBound(int(TIniFile::MaxFileBytes - frame), QLatin1Char('v'));
    ASSERT_TRUE(ini.WriteString("A", "k", atBound));
    EXPECT_EQ(QFileInfo(name).size(), TIniFile::MaxFileBytes);
    // A new object has to take the value from the disk, not from the memory of ini.
    EXPECT_EQ(TIniFile(name).ReadString("A", "k", "def"), atBound);

    const QByteArray written = ReadTestFile(name);
    EXPECT_FALSE(ini.WriteString("A", "k", atBound + QLatin1Char('v')));
    EXPECT_EQ(ReadTestFile(name), written);
    // The refused value is not kept either: the next read is the file's.
    EXPECT_EQ(ini.ReadString("A", "k", "def"), atBound);

    // A file one byte past the bound reads as empty and is kept byte for byte.
    const QByteArray past = "[A]\nk=" + QByteArray(int(TIniFile::MaxFileBytes - frame + 1), 'v') + "\n";
    WriteTestFile(name, past);
    TIniFile other(name);
    EXPECT_EQ(other.ReadString("A", "k", "def"), "def");
    EXPECT_FALSE(other.WriteString("A", "x", "1"));
    // Inside a bracket the refusal has to come from the closing EndUpdate, as that is where the
    // file would be written.
    other.BeginUpdate();
    other.WriteString("B", "y", "2");
    EXPECT_FALSE(other.EndUpdate());
    EXPECT_EQ(ReadTestFile(name), past);
}

TEST_F(TIniFileTest, APipeInPlaceOfTheFileIsNeitherReadNorWritten)
{
    // An assertion, because without the pipe the checks below would only test a missing file.
    ASSERT_EQ(mkfifo(QFile::encodeName(name).constData(), 0600), 0);
    TIniFile ini(name);
    EXPECT_EQ(ini.ReadString("A", "k", "def"), "def"); // at once, without waiting for a writer
    EXPECT_FALSE(ini.WriteString("A", "k", "1"));
    // The pipe is still in place: the refused write did not swap it for a regular file.
    EXPECT_TRUE(QFileInfo(name).isFile() == false && QFileInfo(name).exists());
}
