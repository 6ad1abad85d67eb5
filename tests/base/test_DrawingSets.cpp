/*
 * Checks how drawing settings are read from and written to an INI file, and which file the program
 * picks for them. The fixture points the application folders into a temporary folder, so the tests
 * work on files of their own. The tests of values load and save TYV_DrawingSets objects under
 * explicit names. The tests of file choice ask DrawingSetsFileName and partly go through the
 * shared object of DrawingSets(), which SaveAndFreeDrawingSets writes out and drops, so that the
 * next use reads the file again.
 */
#include "base/FloatUtils.h"
#include "base/u_GlobalState.h"
#include "base/u_IniFile.h"
#include "base/u_YV_DrawingSets.h"
#include "common/AppFolders.h"
#include "common/TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TDrawingSetsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on without its
        // scratch folder.
        ASSERT_TRUE(base.isValid());
        RedirectAppFolders(base.path());
    }
    void TearDown() override
    {
        // The save comes first, while the folders still point into the scratch folder; after the
        // reset it would go to another place.
        SaveAndFreeDrawingSets();
        RedirectAppFolders(QString());
    }
    // The parts are joined without a separator, so this relies on GetAppDataPath ending in a
    // slash, as WorkDir does on GetPrivateTempPath.
    QString SettingsDir() const { return GetAppDataPath() + "Hollant/"; }
    QString WorkDir() const { return GetPrivateTempPath() + "Hollant/"; }
    QString Target() const { return SettingsDir() + "settingsUnion.ini"; }

    // As a member it is created before SetUp and removed after TearDown, so it outlives the last
    // save.
    QTemporaryDir base;
};

// Compared as a whole, so the order of sections and keys, the blank lines between sections and the
// final line break all count.
const char *const kDefaultsText =
    "[AREA]\nwidth=4\nColor=32768\nDColor=32768\nLupColor=32768\nLdownDColor=32768\ndl_str=13\n"
    "angle_str=0,35\nShowMarkArea=0\nFont=Arial,10,0,0\n\n"
    "[NODE]\nwidth=7\nENodeSize=7\nColor=32768\nLNum=2\nFont=Arial,10,0,0\n\n"
    "[PARAMS]\nstr_v=0\nraz_vr=0\nvr_sk=0\nFull_Report=1\nprecision=3\nQuestionMark=1\nShowNumPeople=0\n\n"
    "[FONT]\nname=Arial\nheight=12\ncolor=0\n";

} // namespace

TEST_F(TDrawingSetsTest, MissingFileGivesDefaultsAndSavingWritesEveryKeyInOrder)
{
    TYV_DrawingSets d;
    // Values set beforehand must not survive: loading a missing file puts the defaults back, so
    // the output has width=4 and not 99.
    d.ShUch = 99;
    d.MarkNodeFont = {"X", 1, 1, 1};
    d.LoadFromFile(base.filePath("none.ini"));
    const QString name = base.filePath("out.ini");
    ASSERT_TRUE(d.SaveToFile(name));
    // The test program runs under a Russian locale: the angle takes its comma.
    EXPECT_EQ(QString::fromUtf8(ReadTestFile(name)).toStdString(), kDefaultsText);
}

TEST_F(TDrawingSetsTest, SavedValuesReadBack)
{
    TYV_DrawingSets d;
    // Each value differs from its default, so a key that is not saved or not read back shows up.
    // The four area colours 1 to 4 also differ from each other, which reveals swapped keys.
    d.ShUch = 5;
    d.ColorUch = 1;
    d.ColorDUch = 2;
    d.ColorLUpUch = 3;
    d.ColorLDownUch = 4;
    d.ShUz = 9;
    d.ENodeSize = 11;
    d.ColorUz = 255;
    d.DoNum = 6;
    d.Dl_str = 20;
    // 0.125 is exact in binary, so the trip through text loses nothing.
    d.angle_str = 0.125;
    d.Str_v = d.raz_vr = d.vr_sk = true;
    d.Full_Report = false;
    d.precision = 6;
    d.SFontName = "Times New Roman";
    d.SFontHeight = 14;
    d.SFontColor = 65280;
    d.QuestionMark = false;
    d.ShowNumChl = d.MarkAreaVisible = true;
    d.MarkAreaFont = {"Courier New", 8, fsBold, 16};
    d.MarkNodeFont = {"Tahoma", 9, fsItalic, 32};
    const QString name = base.filePath("s.ini");
    ASSERT_TRUE(d.SaveToFile(name));
    EXPECT_TRUE(QString::fromUtf8(ReadTestFile(name)).contains("angle_str=0,125\n"));

    // A fresh object, so the values can only have come from the file.
    TYV_DrawingSets r;
    r.LoadFromFile(name);
    EXPECT_EQ(std::tuple(r.ShUch, r.ColorUch, r.ColorDUch, r.ColorLUpUch, r.ColorLDownUch, r.ShUz,
                         r.ENodeSize, r.ColorUz, r.DoNum, r.Dl_str, r.precision, r.SFontHeight, r.SFontColor),
              std::tuple(5, 1, 2, 3, 4, 9, 11, 255, 6, 20, 6, 14, 65280));
    EXPECT_DOUBLE_EQ(r.angle_str, 0.125);
    EXPECT_EQ(std::tuple(r.Str_v, r.raz_vr, r.vr_sk, r.Full_Report, r.QuestionMark, r.ShowNumChl,
                         r.MarkAreaVisible),
              std::tuple(true, true, true, false, false, true, true));
    EXPECT_EQ(r.SFontName, "Times New Roman");
    EXPECT_EQ(r.MarkAreaFont, d.MarkAreaFont);
    EXPECT_EQ(r.MarkNodeFont, d.MarkNodeFont);
}

TEST_F(TDrawingSetsTest, PrecisionBelowFourBecomesThreeAndAngleTakesEitherSeparator)
{
    // Each row tests two unrelated keys at once. For precision, "-1", "0" and the unreadable "abc"
    // end at 3, 4 and above stay, and "$10" is read as hexadecimal 16. For the angle, outer spaces
    // are ignored, while empty text, words, mixed separators and "inf" give the default 0.35.
    struct Case {
        const char *precision;
        int expectedPrecision;
        const char *angle;
        double expectedAngle;
    } cases[] = {
        {"2", 3, "0,5", 0.5},  {"5", 5, "0.5", 0.5},        {"-1", 3, " 0,25 ", 0.25}, {"4", 4, "", 0.35},
        {"3", 3, "abc", 0.35}, {"abc", 3, "1.234,5", 0.35}, {"$10", 16, "1E-1", 0.1},  {"0", 3, "inf", 0.35},
    };
    const QString name = base.filePath("s.ini");
    for (const Case &c : cases) {
        // PARAMS stands before AREA here, the reverse of the order in which they are saved:
        // reading does not depend on it.
        WriteTestFile(name, QByteArray("[PARAMS]\nprecision=") + c.precision +
                                "\n[AREA]\nangle_str=" + c.angle + "\n");
        TYV_DrawingSets d;
        d.LoadFromFile(name);
        EXPECT_EQ(d.precision, c.expectedPrecision) << c.precision;
        EXPECT_DOUBLE_EQ(d.angle_str, c.expectedAngle) << c.angle;
    }
}

TEST_F(TDrawingSetsTest, AngleFollowsThePinnedDecimalSeparator)
{
    const QString name = base.filePath("s.ini");
    for (const QChar sep : {QChar('.'), QChar(',')}) {
        // Lasts for one pass of the loop, so each separator is tried on its own.
        TFormatSettingsScope pin(sep);
        WriteTestFile(name, "[AREA]\nangle_str=0,5\n");
        TYV_DrawingSets d;
        d.LoadFromFile(name);
        EXPECT_DOUBLE_EQ(d.angle_str, 0.5);
        WriteTestFile(name, "[AREA]\nangle_str=0.25\n");
        // The same object loads again, and 0.25 must replace the 0.5 of the first load.
        d.LoadFromFile(name);
        EXPECT_DOUBLE_EQ(d.angle_str, 0.25);
        ASSERT_TRUE(d.SaveToFile(name));
        // Reads the raw text, since a parsed number would hide which separator was written: "0.25"
        // for the point, "0,25" for the comma.
        EXPECT_EQ(TIniFile(name).ReadString("AREA", "angle_str", ""), QString("0") + sep + "25");
    }
}

TEST_F(TDrawingSetsTest, FileNameFallsBackToAnOlderSettingsFile)
{
    // Nothing anywhere: the target, created by the save at program end.
    EXPECT_EQ(DrawingSetsFileName(), Target());
    // Asking for the name creates the work folder but not the target file.
    EXPECT_FALSE(QFile::exists(Target()));
    EXPECT_TRUE(QFileInfo(WorkDir()).isDir());
    DrawingSets().Dl_str = 21;
    SaveAndFreeDrawingSets();
    EXPECT_TRUE(QString::fromUtf8(ReadTestFile(Target())).contains("dl_str=21\n"));

    // An older file in the settings folder, then one in the work folder, is copied and read.
    for (const QString &older : {SettingsDir() + "settings.ini", WorkDir() + "settings.ini",
                                 GetPrivateTempPath() + "settings.ini"}) {
        // All four places are emptied so that only one older file exists in each pass; the target
        // saved by the previous pass would otherwise be chosen at once.
        QFile::remove(Target());
        QFile::remove(SettingsDir() + "settings.ini");
        QFile::remove(WorkDir() + "settings.ini");
        QFile::remove(GetPrivateTempPath() + "settings.ini");
        WriteTestFile(older, "[NODE]\nLNum=8\n");
        EXPECT_EQ(DrawingSetsFileName(), Target()) << older.toStdString();
        // 8 and not the default 2: the settings came from the older file.
        EXPECT_EQ(DrawingSets().DoNum, 8) << older.toStdString();
        // Drops the shared object; if it stayed, the next pass would see its value without reading
        // any file.
        SaveAndFreeDrawingSets();
        EXPECT_EQ(QString::fromUtf8(ReadTestFile(older)),
                  "[NODE]\nLNum=8\n"); // the older file is left as it was
    }

    // An existing target is never overwritten.
    WriteTestFile(Target(), "[NODE]\nLNum=3\n");
    // The last pass left an older file with LNum=8 in the temporary folder, so reading 3 proves
    // that the target wins.
    EXPECT_EQ(DrawingSetsFileName(), Target());
    EXPECT_EQ(DrawingSets().DoNum, 3);
}

TEST_F(TDrawingSetsTest, FileNameUsesTheWorkFolderFileWhenTheCopyFails)
{
    QDir().mkpath(Target()); // a folder in the way: the copy cannot be made
    WriteTestFile(WorkDir() + "settings.ini", "[NODE]\nLNum=8\n");
    EXPECT_EQ(DrawingSetsFileName(), WorkDir() + "settings.ini");
    // Removing the file in the work folder uncovers the next candidate, the one directly in the
    // temporary folder.
    QFile::remove(WorkDir() + "settings.ini");
    WriteTestFile(GetPrivateTempPath() + "settings.ini", "[NODE]\nLNum=8\n");
    EXPECT_EQ(DrawingSetsFileName(), GetPrivateTempPath() + "settings.ini");
    QFile::remove(GetPrivateTempPath() + "settings.ini");
    // With no older file left the answer is the target again, although a folder still has that
    // name.
    EXPECT_EQ(DrawingSetsFileName(), Target());
    QDir().rmdir(Target());
}
