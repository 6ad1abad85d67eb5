// Small shared helpers read by value: the parent-chain test, a rectangle widened to a point, the
// digest of an 8-bit string, the filler's span callback, a missing set, the program file version,
// unpacking through the safe extractor, the "skip this version" setting and the folder opener.
#include "base/FileUtils.h"
#include "base/md5.h"
#include "base/misc_Files.h"
#include "base/misc_Geometry.h"
#include "base/uPolygons.h"
#include "base/u_BaseObjects.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/u_HostServices.h"
#include "base/u_IniFile.h"
#include "base/u_ModelTypes.h"
#include "base/u_TSet.h"
#include "common/AppFolders.h"
#include "common/HostServicesScope.h"
#include "common/TestHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A link in the parent chain with nothing added: IsChild and SetParent come from the base class,
// and the one override hands back a fresh item with no parent set.
class TChainItem : public TClonableObject {
public:
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override
    {
        return std::make_unique<TChainItem>();
    }
};

// Hidden and System entries are listed too, so a dot file or a dangling link left behind by an
// extraction counts as content. A folder that does not exist also lists nothing and gives true, so
// callers must create it first.
bool IsEmptyFolder(const QString &ADir)
{
    return QDir(ADir)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .isEmpty();
}

} // namespace

TEST(TClonableObject, IsChildWalksTheWholeParentChainAndANilParentIsNoParent)
{
    // The chain is child -> parent -> grand, with other standing alone. The walk starts at the
    // object's parent, which is why an object is not its own child. Asking grand about nil is the
    // delicate case: its parent is nil as well, so comparing the two pointers without testing for
    // nil would answer true.
    TChainItem grand, parent, child, other;
    parent.SetParent(&grand);
    child.SetParent(&parent);
    const struct {
        const char *Case;
        const TClonableObject *Object;
        const TClonableObject *Parent;
        bool Expected;
    } cases[] = {
        {"own parent", &child, &parent, true},
        {"parent of the parent", &child, &grand, true},
        {"unrelated object", &child, &other, false},
        {"nil", &child, nullptr, false},
        {"nil for an object without parent", &grand, nullptr, false},
        {"a child is no parent", &grand, &child, false},
        {"itself", &child, &child, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.Object->IsChild(c.Parent), c.Expected) << c.Case;
}

TEST(ExtendRectByPoint, TheSmallestRectangleHoldingBothWithoutTheExtraPixel)
{
    // The far edges are left plus width and top plus height, one more than QRect's right() and
    // bottom(). QRect(0, 0, 10, 10) therefore ends at 10 both ways, and the point (15, -5) moves
    // only the top to -5 and the right edge to 15; the bottom stays at 10.
    const struct {
        QRect Rect;
        QPoint Point;
        QRect Expected;
    } cases[] = {
        {QRect(0, 0, 10, 10), QPoint(15, -5), RectFromEdges(0, -5, 15, 10)},
        {QRect(0, 0, 10, 10), QPoint(5, 5), QRect(0, 0, 10, 10)},
        {QRect(0, 0, 10, 10), QPoint(-3, 20), RectFromEdges(-3, 0, 10, 20)},
        // The far edges reach the point itself: a point on them changes nothing.
        {RectFromEdges(2, 2, 8, 8), QPoint(8, 8), RectFromEdges(2, 2, 8, 8)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExtendRectByPoint(c.Rect, c.Point), c.Expected) << c.Point.x() << "," << c.Point.y();
}

TEST(MD5String, DigestsTheBytesOfTheStringWithoutATerminator)
{
    // The digests are compared as text, so the upper-case hex digits are part of what is pinned.
    // The last text gives its length of 4 because the constructor would otherwise stop at the zero
    // byte and keep only "ab".
    const struct {
        QByteArray Text;
        const char *Digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        // A zero byte inside is digested like any other; nothing ends the string early.
        {QByteArray("ab\0c", 4), "CF1AA1426D75F0E4C1A49DA3B28808EF"},
    };
    for (const auto &c : cases) {
        // Shown as hex because a text may be empty or hold a zero byte, which would cut a plain
        // message short.
        SCOPED_TRACE(c.Text.toHex().toStdString());
        EXPECT_EQ(MD5DigestToStr(MD5String(c.Text)), QByteArray(c.Digest));
    }
}

TEST(TCustomPoligonFiller, TheSpanCallbackReceivesTheFillerAndEveryRun)
{
    // The square spans 2 to 5 both ways, but row 5 gets no run in either mode. With the bounds
    // filled, rows 2, 3 and 4 each run from x 2 to 5. With the bounds left out, row 2 goes as well
    // and each remaining run shrinks by one pixel at both ends, to 3 to 4.
    const QPolygon square{QPoint(2, 2), QPoint(5, 2), QPoint(5, 5), QPoint(2, 5)};
    TCustomPoligonFiller filler;
    filler.FillPoligon(square, false); // no callback: nothing happens

    QList<QList<int>> spans;
    filler.SetOnFill([&](TCustomPoligonFiller *ASender, int AFromX, int AToX, int AY) {
        EXPECT_EQ(ASender, &filler);
        spans.append({AFromX, AToX, AY});
    });
    filler.FillPoligon(square, false);
    EXPECT_EQ(spans, (QList<QList<int>>{{2, 5, 2}, {2, 5, 3}, {2, 5, 4}}));
    // The callback stays set and keeps appending, so the runs of the first mode must go before the
    // second is counted.
    spans.clear();
    filler.FillPoligon(square, true);
    EXPECT_EQ(spans, (QList<QList<int>>{{3, 4, 3}, {3, 4, 4}})) << "bounds left out";
}

TEST(TSet, AMissingSetIsEmptyAndAFilledOneIsNot)
{
    // A null pointer counts as a set without members, so callers need not tell an absent set from
    // an empty one.
    const TSetIDs *missing = nullptr;
    EXPECT_TRUE(SetIsEmpty(missing));
    TSetIDs ids;
    EXPECT_TRUE(SetIsEmpty(&ids));
    ids.Include(5);
    EXPECT_FALSE(SetIsEmpty(&ids));
}

TEST(GetExeFileVersion, TheRunningProgramHasItsBuildVersionAndOtherFilesNone)
{
    // Comparing with GetAppVersion() alone would pass if both gave the same wrong text, so the
    // next line pins the literal too. A file without a version and a file that does not exist both
    // give an empty string, not an error.
    EXPECT_EQ(GetExeFileVersion(QCoreApplication::applicationFilePath()), GetAppVersion());
    EXPECT_EQ(GetExeFileVersion(QCoreApplication::applicationFilePath()), QStringLiteral("1.0.0.0"));
    EXPECT_EQ(GetExeFileVersion(QStringLiteral("/bin/sh")), QString());
    EXPECT_EQ(GetExeFileVersion(QStringLiteral("/no/such/file")), QString());
}

TEST(UnzipToDir, AnswersWhetherTheArchiveWasUnpackedAndRefusesUnsafeOnesWithoutWriting)
{
    QTemporaryDir root;
    const QString good = TestDataPath(QStringLiteral("zip_backslash.zip"));
    // An empty Folder marks the case where the target is left uncreated. In the other cases the
    // folder exists, so a false answer comes from the archive.
    const struct {
        const char *Case;
        QString Archive;
        QString Folder;
        bool Expected;
    } cases[] = {
        {"a good archive", good, QStringLiteral("good"), true},
        {"a missing folder", good, QString(), false},
        {"no archive", TestDataPath(QStringLiteral("not_a_zip.zip")), QStringLiteral("none"), false},
        {"a missing file", root.filePath(QStringLiteral("nothing.zip")), QStringLiteral("missing"), false},
        {"an entry leaving the folder", TestDataPath(QStringLiteral("zip_slip.zip")), QStringLiteral("slip"),
         false},
        {"an absolute entry", TestDataPath(QStringLiteral("zip_absolute.zip")), QStringLiteral("abs"), false},
        {"a link", TestDataPath(QStringLiteral("zip_symlink.zip")), QStringLiteral("link"), false},
    };
    for (const auto &c : cases) {
        const QString folder =
            c.Folder.isEmpty() ? root.filePath(QStringLiteral("absent")) : root.filePath(c.Folder);
        // UnzipToDir answers false for a folder that does not exist. Without this step the refused
        // archives would pass the test for the wrong reason.
        if (!c.Folder.isEmpty())
            ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_EQ(UnzipToDir(c.Archive, folder), c.Expected) << c.Case;
        if (c.Expected) {
            // Only the target itself was created beforehand; sub and inner have to come from the
            // extraction.
            EXPECT_EQ(ReadTestFile(folder + QStringLiteral("/sub/inner/file.txt")), QByteArray("inside"))
                << c.Case;
        } else if (!c.Folder.isEmpty()) {
            // A refusal must come before the first write, so not even the harmless entries of a
            // refused archive may appear here.
            EXPECT_TRUE(IsEmptyFolder(folder)) << c.Case;
        } else {
            // The missing folder is refused, not created on the way.
            EXPECT_FALSE(QFileInfo::exists(folder)) << c.Case;
        }
    }
    // A damaged entry is an extraction error: raised, not answered.
    QTemporaryDir damaged;
    EXPECT_THROW(UnzipToDir(TestDataPath(QStringLiteral("zip_bad_crc.zip")), damaged.path()), EQvError);
}

TEST(IsIsmModelAvailable, TheIndividualFlowModelIsNotOffered)
{
    EXPECT_FALSE(IsIsmModelAvailable());
}

TEST(OpenFolderInExplorer, OpensTheFolderWithATrailingSlashThroughTheDesktop)
{
    // HostServices() is shared state, and the function set below captures a local list, so it must
    // not stay in place after the test. The scope is declared first to cover everything that
    // follows.
    const THostServicesScope restore;
    QList<QUrl> opened;
    HostServices().OpenWithDesktop = [&](const QUrl &AUrl) {
        opened.append(AUrl);
        return true;
    };
    EXPECT_TRUE(OpenFolderInExplorer(QStringLiteral("/home/user/Ovindra")));
    EXPECT_TRUE(OpenFolderInExplorer(QStringLiteral("/home/user/Ovindra/")));
    // Both spellings give the same address: the slash is added when missing and not doubled when
    // present.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/user/Ovindra/")),
                                   QUrl::fromLocalFile(QStringLiteral("/home/user/Ovindra/"))}));
    // The desktop's own answer becomes the result, so a refusal reaches the caller.
    HostServices().OpenWithDesktop = [](const QUrl &) { return false; };
    EXPECT_FALSE(OpenFolderInExplorer(QStringLiteral("/home/user")));
}

class TDontUpdateSetting : public testing::Test {
protected:
    // The order matters: GetHomeDir() is asked only after the redirection, so the settings file
    // lies in this test's own temporary folder and not in the user's. A failed assertion here
    // keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(FBase.isValid());
        RedirectAppFolders(FBase.path());
        FIni = GetHomeDir() + QStringLiteral("quorvantile.ini");
    }
    // The empty path ends the redirection. This runs before the members are destroyed, so the
    // folders stop pointing at FBase before it is deleted.
    void TearDown() override { RedirectAppFolders(QString()); }

    QTemporaryDir FBase;
    QString FIni;
};

TEST_F(TDontUpdateSetting, IsReadAtStartAndWrittenAtOnceOnAssignment)
{
    {
        // The inner block ends this object's life before the file is read again, so the later
        // value can only come from disk.
        TGlobalState fresh(FIni);
        EXPECT_EQ(fresh.DontUpdateForVersion(), QString()) << "missing key";
        fresh.SetDontUpdateForVersion(QStringLiteral("2.1.0.7"));
        EXPECT_EQ(fresh.DontUpdateForVersion(), QStringLiteral("2.1.0.7"));
        // In the file at once, under COMMON, before the object goes.
        EXPECT_EQ(TIniFile(FIni).ReadString(QStringLiteral("COMMON"), QStringLiteral("DontUpdateForVersion"),
                                            QString()),
                  QStringLiteral("2.1.0.7"));
    }
    TGlobalState later(FIni);
    EXPECT_EQ(later.DontUpdateForVersion(), QStringLiteral("2.1.0.7"));

    // Replaces the whole file with lower-case section and key names; the new object below must
    // still find the value.
    WriteTestFile(FIni, "[common]\ndontupdateforversion=3.0.0.1\n");
    EXPECT_EQ(TGlobalState(FIni).DontUpdateForVersion(), QStringLiteral("3.0.0.1")) << "keys without case";
}
