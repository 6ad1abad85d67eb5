/*
 * Checks the settings object and the folder functions against a temporary home. The fixture
 * redirects the program's folders first and then works out the ini name below them. From there a
 * test either writes raw ini text and looks at what a new TGlobalState makes of it, or calls
 * setters and reads the result through a separate TIniFile or a second object, so the file is what
 * links writer and reader. The global instance has to be freed before the redirection ends.
 */
#include "base/u_GlobalState.h"
#include "common/AppFolders.h"
#include "common/TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every test runs against a fresh temporary home.
class TGlobalStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here makes googletest skip the test body, but TearDown still runs.
        ASSERT_TRUE(base.isValid());
        RedirectAppFolders(base.path());
        // Must follow the redirection: GetHomeDir() answers for the folders in force at the time
        // of the call.
        iniName = GetHomeDir() + QStringLiteral("quorvantile.ini");
    }
    void TearDown() override
    {
        // Goes before the redirection is lifted, because an instance made by a test holds an ini
        // name inside this temporary folder and would carry it into the next test.
        FreeGlobalState();
        RedirectAppFolders(QString());
    }
    void WriteIni(const QByteArray &bytes) { WriteTestFile(iniName, bytes); }
    // Reads the ten slots path_0 to path_9 through a new TIniFile, so the result shows what is on
    // disk and not what a TGlobalState remembers. An unused slot reads as "none", which keeps the
    // list at ten entries and makes gaps visible.
    QStringList StoredPaths() const
    {
        TIniFile ini(iniName);
        QStringList paths;
        for (int i = 0; i < 10; ++i)
            paths.append(ini.ReadString("PATH", "path_" + QString::number(i), "none"));
        return paths;
    }

    QTemporaryDir base;
    QString iniName;
};

} // namespace

TEST_F(TGlobalStateTest, FoldersLieBelowTheUsersFoldersAndOnlyHomeAndTempAreCreated)
{
    // The platform's application-data folder of the program, below the user's home.
    const QString root = GetAppDataPath();
    EXPECT_TRUE(root.startsWith(QDir(base.path()).absolutePath() + "/")) << root.toStdString();
    EXPECT_TRUE(root.endsWith("/quorvantile/")) << root.toStdString();
    EXPECT_EQ(GetAppDataPath(), root);
    EXPECT_EQ(GetHomeDir(), root + "Ovindra/");
    EXPECT_EQ(GetAppTempPath(), root + "Ovindra/XqTemp/");
    EXPECT_EQ(GetDownloadsPath(), root + "Ovindra/Downloads/");
    EXPECT_EQ(GetUserDataPath(), root + "Ovindra/Data/");
    EXPECT_EQ(GetUserDictPath(), root + "Ovindra/Data/Dict/");
    EXPECT_TRUE(QFileInfo(root + "Ovindra/XqTemp").isDir());
    // GetDownloadsPath() and the data path functions were called above, so this shows that they
    // only build a name.
    EXPECT_FALSE(QFileInfo::exists(root + "Ovindra/Downloads"));
    EXPECT_FALSE(QFileInfo::exists(root + "Ovindra/Data"));
    EXPECT_EQ(GetExeDictPath(), GetExePath() + "Data/Dict/");
    EXPECT_TRUE(GetExePath().endsWith('/'));

    // A deleted home comes back on the next call.
    QDir(root + "Ovindra").removeRecursively();
    // Called for its side effect alone: it has to make the temp folder again together with the
    // missing parent.
    GetAppTempPath();
    EXPECT_TRUE(QFileInfo(root + "Ovindra/XqTemp").isDir());

    const QString temp = GetPrivateTempPath();
    EXPECT_EQ(temp, QDir(base.path()).absolutePath() + "/run/quorvantile/");
    // Masking and comparing with an empty set demands that none of these four bits is set; the
    // owner's bits play no part.
    EXPECT_EQ(QFile::permissions(temp) &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(TGlobalStateTest, SettingsFileIsNamedAfterTheProgram)
{
    const QString home = GetHomeDir();
    EXPECT_EQ(SettingsFileNameFor("/usr/bin/quorvantile"), home + "quorvantile.ini");
    EXPECT_EQ(SettingsFileNameFor("C:/prog/Quorvantile.exe"), home + "Quorvantile.ini");
    // Only the last extension is cut, so app.v2.bin keeps its inner dot and gives app.v2.ini.
    // Letter case is kept, and an empty program path falls back to quorvantile.ini.
    EXPECT_EQ(SettingsFileNameFor("/opt/q/app.v2.bin"), home + "app.v2.ini");
    EXPECT_EQ(SettingsFileNameFor(""), home + "quorvantile.ini");
    EXPECT_TRUE(GetSettingsFileName().startsWith(home));
    EXPECT_TRUE(GetSettingsFileName().endsWith(".ini"));
}

TEST_F(TGlobalStateTest, MissingFileGivesEveryDefaultAndWritesNothing)
{
    TGlobalState s(iniName);
    EXPECT_FALSE(s.InvertMouseWheel());
    EXPECT_TRUE(s.ZoomToMouse());
    EXPECT_TRUE(s.Resampling());
    EXPECT_EQ(s.BkgColor(), 16777215);
    EXPECT_TRUE(s.ShowHint());
    const TFontPrm arial{"Arial", 10, 0, 0};
    EXPECT_EQ(s.RoomParams(), (TRoomParams{true, 0, 100, arial}));
    EXPECT_EQ(s.CalcPointParams(), (TCalcPointParams{10, 16711680, arial}));
    EXPECT_EQ(s.DoorParams(), (TDoorParams{255, 16711680, 32768, 150, 15780518}));
    EXPECT_EQ(s.AutoSave(), (TAutoSaveParams{true, 5, true, true}));
    EXPECT_EQ(s.HistCopy(), (THistCopyParams{true, 5}));
    EXPECT_EQ(s.Update(), (TUpdateParams{true, ""}));
    EXPECT_EQ(s.ISMParams(), TISMParams{});
    EXPECT_EQ(s.IniFileName, iniName);
    EXPECT_TRUE(s.FileReopenList.isEmpty());
    s.FullReopen();
    EXPECT_TRUE(s.FileReopenList.isEmpty());
    // Comes last on purpose: by now the constructor, the getters and FullReopen() have all run,
    // and none of them may have created the file.
    EXPECT_FALSE(QFile::exists(iniName));
}

TEST_F(TGlobalStateTest, EverySetterWritesAtOnceAndALaterStartReadsItBack)
{
    // From here to update, every field differs from its default, so a setter that wrote nothing,
    // or a getter that fell back, would show up below.
    const TRoomParams room{false, 123, 7, {"Times New Roman", 14, fsBold, 255}};
    const TDoorParams door{1, 2, 3, 4, 5};
    const TCalcPointParams point{20, 65280, {"Tahoma", 9, fsItalic, 16}};
    const TAutoSaveParams autoSave{false, 30, false, false};
    const THistCopyParams hist{false, 12};
    const TUpdateParams update{false, "2.0.0.1"};
    TISMParams ism;
    ism.MMColors = {1, -1, 3, 4, 5, 6, 7, 8, 16777215};
    {
        // The inner scope ends this object before the file is read, so t can get the values only
        // from disk.
        TGlobalState s(iniName);
        s.SetInvertMouseWheel(true);
        s.SetZoomToMouse(false);
        s.SetResampling(false);
        s.SetBkgColor(42);
        s.SetShowHint(false);
        s.SetRoomParams(room);
        s.SetDoorParams(door);
        s.SetCalcPointParams(point);
        s.SetAutoSave(autoSave);
        s.SetHistCopy(hist);
        s.SetUpdate(update);
        s.SetISMParams(ism);
        EXPECT_EQ(s.RoomParams(), room);
    }
    TIniFile ini(iniName);
    // A font is stored as name, size, style and colour in one comma-separated value. The name with
    // blanks is quoted, and fsBold is written as 1.
    EXPECT_EQ(ini.ReadString("VIEW", "MarkRoomFont", ""), "\"Times New Roman\",14,1,255");
    EXPECT_EQ(ini.ReadString("VIEW", "RoomColorTransp", ""), "7");
    EXPECT_EQ(ini.ReadString("VIEW", "VisibleRoomName", ""), "0");
    EXPECT_EQ(ini.ReadString("ISM", "MMColors", ""), "1,-1,3,4,5,6,7,8,16777215");

    TGlobalState t(iniName);
    EXPECT_TRUE(t.InvertMouseWheel());
    EXPECT_FALSE(t.ZoomToMouse());
    EXPECT_FALSE(t.Resampling());
    EXPECT_EQ(t.BkgColor(), 42);
    EXPECT_FALSE(t.ShowHint());
    EXPECT_EQ(t.RoomParams(), room);
    EXPECT_EQ(t.DoorParams(), door);
    EXPECT_EQ(t.CalcPointParams(), point);
    EXPECT_EQ(t.AutoSave(), autoSave);
    EXPECT_EQ(t.HistCopy(), hist);
    EXPECT_EQ(t.Update(), update);
    EXPECT_EQ(t.ISMParams(), ism);
}

TEST_F(TGlobalStateTest, SettersKeepKeysOfOtherWritersInTheSameFile)
{
    TGlobalState s(iniName);
    // Writes its key after s was constructed. If a setter wrote back a whole copy of the file
    // taken at construction, this key would be lost.
    TIniFile other(s.IniFileName);
    other.WriteString("VIEW", "WindowState", "2"); // the main window's own key
    s.SetZoomToMouse(false);
    EXPECT_EQ(TIniFile(iniName).ReadString("VIEW", "WindowState", ""), "2");
}

TEST_F(TGlobalStateTest, MarkFontsFallBackToTheOlderSections)
{
    // MarkRoomFont in VIEW wins, then the older section, then Arial 10. Once the older room
    // section exists, even empty, a missing size means 12 instead of 10. Room and point fall back
    // separately, so a room section leaves the point font at its default. Style is a bit sum: 5 is
    // bold (1) plus underline (4).
    struct Case {
        const char *ini;
        TFontPrm room;
        TFontPrm point;
    } cases[] = {
        {"", {"Arial", 10, 0, 0}, {"Arial", 10, 0, 0}},
        {"[ROOMNAMEFONT]\nName=Tahoma\n", {"Tahoma", 12, 0, 0}, {"Arial", 10, 0, 0}},
        {"[ROOMNAMEFONT]\n[CALCPOINTFONT]\nName=Verdana\nColor=255\nSize=8\nStyle=5\n",
         {"Arial", 12, 0, 0},
         {"Verdana", 8, fsBold | fsUnderline, 255}},
        {"[VIEW]\nMarkRoomFont=Courier,9,2,3\n[ROOMNAMEFONT]\nName=Tahoma\n",
         {"Courier", 9, fsItalic, 3},
         {"Arial", 10, 0, 0}},
    };
    for (const Case &c : cases) {
        WriteIni(c.ini);
        TGlobalState s(iniName);
        EXPECT_EQ(s.RoomParams().MarkFont, c.room) << c.ini;
        EXPECT_EQ(s.CalcPointParams().MarkFont, c.point) << c.ini;
    }
}

TEST_F(TGlobalStateTest, NumbersFollowTheValueRules)
{
    // A byte keeps the value modulo 256: 300 gives 300 - 256 = 44, and -1 gives 255. 261 wraps to
    // 5, which is also the default, so 300 is the case that proves the wrapping. A Boolean is true
    // for any nonzero number, while the word "true" is no number and yields the default. The
    // colour keeps the full value, and both $ and 0x introduce hexadecimal.
    struct Case {
        const char *value;
        int interval; // byte, default 5
        bool enabled; // Boolean, default true
        int bkg;      // colour, default 16777215
    } cases[] = {
        {"261", 5, true, 261},        {"300", 44, true, 300},      {"x", 5, true, 16777215},
        {"$FF", 255, true, 255},      {"-1", 255, true, -1},       {"0", 0, false, 0},
        {"0x0000FF", 255, true, 255}, {"true", 5, true, 16777215},
    };
    for (const Case &c : cases) {
        const QByteArray v = c.value;
        // One text goes into three keys, so each case shows the three conversions side by side.
        WriteIni("[AUTOSAVE]\nInterval=" + v + "\nEnabled=" + v + "\n[VIEW]\nBkgColor=" + v + "\n");
        TGlobalState s(iniName);
        EXPECT_EQ(s.AutoSave().Interval, c.interval) << c.value;
        EXPECT_EQ(s.AutoSave().Enabled, c.enabled) << c.value;
        EXPECT_EQ(s.BkgColor(), c.bkg) << c.value;
    }
}

TEST(TISMParams, ReadsEachEntryOrMinusOne)
{
    using A = std::array<int, 9>;
    // Entries keep their position: an empty or unreadable one becomes -1 and does not shift the
    // rest, so ",$FF,,-5" puts 255 second and -5 fourth. Missing entries at the end also become
    // -1, and those past the ninth are dropped.
    struct Case {
        const char *text;
        A colors;
    } cases[] = {
        {"255,abc,65280", {255, -1, 65280, -1, -1, -1, -1, -1, -1}},
        {"", {-1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"1,2,3,4,5,6,7,8,9,10,11", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {",$FF,,-5", {-1, 255, -1, -5, -1, -1, -1, -1, -1}},
    };
    for (const Case &c : cases) {
        TISMParams p;
        // Filled with a value that would give away any entry FromString() left untouched.
        p.MMColors.fill(7);
        p.FromString(QString::fromUtf8(c.text));
        EXPECT_EQ(p.MMColors, c.colors) << c.text;
    }
    TISMParams p;
    p.MMColors = {255, -1, 65280, 0, 1, 2, 3, 4, 5};
    EXPECT_EQ(p.AsString(), "255,-1,65280,0,1,2,3,4,5");
}

TEST_F(TGlobalStateTest, AddReopenMovesAStoredNameToTheTopWithoutLosingAny)
{
    QByteArray text = "[PATH]\n";
    for (int i = 0; i < 10; ++i)
        text += "path_" + QByteArray::number(i) + "=f" + QByteArray::number(i) + "\n";
    WriteIni(text);
    TGlobalState s(iniName);
    // f3 leaves slot 3 for slot 0; f0 to f2 move down by one, and f4 to f9 stay where they are.
    s.AddReopen("f3");
    EXPECT_EQ(StoredPaths(), QStringList({"f3", "f0", "f1", "f2", "f4", "f5", "f6", "f7", "f8", "f9"}));
    // A name not yet stored pushes the last one, f9, off the full list.
    s.AddReopen("new");
    EXPECT_EQ(StoredPaths(), QStringList({"new", "f3", "f0", "f1", "f2", "f4", "f5", "f6", "f7", "f8"}));
    // F0 therefore counts as new: f0 stays and f8 drops out.
    s.AddReopen("F0"); // letter case counts
    EXPECT_EQ(StoredPaths(), QStringList({"F0", "new", "f3", "f0", "f1", "f2", "f4", "f5", "f6", "f7"}));
    // The move frees the last slot itself, so nothing is lost.
    s.AddReopen("f7"); // the last one
    EXPECT_EQ(StoredPaths(), QStringList({"f7", "F0", "new", "f3", "f0", "f1", "f2", "f4", "f5", "f6"}));
    EXPECT_TRUE(s.FileReopenList.isEmpty()); // the caller refreshes it
}

TEST_F(TGlobalStateTest, AddReopenOnAnEmptyListAndFullReopenSkipsMissingFiles)
{
    const QString a = base.filePath("a.fmt");
    const QString b = base.filePath("b.fmt");
    const QString gone = base.filePath("gone.fmt");
    for (const QString &f : {a, b, gone})
        WriteTestFile(f, "x");
    TGlobalState s(iniName);
    s.AddReopen(a);
    s.AddReopen(gone);
    s.AddReopen(b);
    EXPECT_EQ(StoredPaths(),
              QStringList({b, gone, a, "none", "none", "none", "none", "none", "none", "none"}));
    // Removed only after it was stored, which leaves a name in the middle slot without a file
    // behind it.
    QFile::remove(gone);
    s.FullReopen();
    // The newest name comes first, and the missing file leaves no gap.
    EXPECT_EQ(s.FileReopenList, QStringList({b, a}));
    EXPECT_EQ(StoredPaths()[1], gone); // still stored
}

TEST_F(TGlobalStateTest, GlobalInstanceUsesTheProgramsSettingsFile)
{
    GlobalState().SetBkgColor(5);
    EXPECT_EQ(GlobalState().IniFileName, GetSettingsFileName());
    // Without this the next call would answer from the old object's memory; now the 5 has to come
    // from the file.
    FreeGlobalState();
    EXPECT_EQ(GlobalState().BkgColor(), 5);
}
