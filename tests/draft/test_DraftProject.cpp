// The project holds at most one survey draft: the first import makes it with the active layer set,
// a failed import keeps what was loaded, and closing lets the plan viewer and the folder go.
#include "DraftTestUtils.h"

#include "base/u_Errors.h"
#include "draft/u_DraftLayers.h"
#include "draft/u_DraftProject.h"
#include "project/u_FireModel_Scenario.h"

#include <QFileInfo>

namespace {

// Imports small survey archives through a project and checks both the draft it then holds and what
// the change callback was told. SetUp installs the draft import before any test body runs, because
// a load without an installed factory throws, and TearDown takes it out again. FShown keeps the
// callback arguments in order, so its size counts the announced changes and its last entry is null
// after a close.
class DraftProject : public TDraftFolderTest {
protected:
    void SetUp() override
    {
        TDraftFolderTest::SetUp();
        InstallDraftImport();
        FProject.OnDraftModelChange = [this](IProjectDraft *ADraft) { FShown.push_back(ADraft); };
    }
    void TearDown() override
    {
        SetProjectDraftFactory(nullptr);
        TDraftFolderTest::TearDown();
    }
    QString Archive(const char *AName, const QByteArray &AJson)
    {
        const QString file = Path(QString::fromLatin1(AName));
        WriteDraftJsonArchive(file, AJson);
        return file;
    }
    // Null when there is no draft, and also when the draft is of another class, so the tests
    // assert on it before going through it.
    TDraftModel *Draft() const { return dynamic_cast<TDraftModel *>(FProject.DraftModel()); }

    TFMScenario FProject;
    std::vector<IProjectDraft *> FShown;
};

TEST_F(DraftProject, TheFirstImportMakesTheDraftWithTheActiveLayerSet)
{
    TDraftParamLayerList set;
    set.AddLayer(itDoor)->Visible = true;
    const QString setFile = Path(QStringLiteral("Двери.dml"));
    ASSERT_TRUE(set.SaveToFile(setFile));
    // The list has to be in the ini before the first import, since the draft gets its layers when
    // it is made and later imports leave them alone.
    WriteFileListToIni(DraftModelIniFileName(), QLatin1String(DraftLayerGroupSection), {setFile}, 0);

    ASSERT_TRUE(FProject.LoadDraftModel(Archive("a.zip", R"({"id": "A"})")));
    ASSERT_NE(Draft(), nullptr);
    EXPECT_EQ(Draft()->ID, QStringLiteral("A"));
    ASSERT_NE(Draft()->Layers(), nullptr);
    ASSERT_EQ(Draft()->Layers()->Count(), 1);
    EXPECT_EQ(Draft()->Layers()->Items(0)->ItemType(), itDoor);
    EXPECT_EQ(FShown, std::vector<IProjectDraft *>{Draft()});

    // The next import fills the same draft; its layers stay.
    TDraftModel *first = Draft();
    const QString firstFolder = first->TempPathProj();
    ASSERT_TRUE(FProject.LoadDraftModel(Archive("b.zip", R"({"id": "B"})")));
    EXPECT_EQ(Draft(), first);
    EXPECT_EQ(Draft()->ID, QStringLiteral("B"));
    EXPECT_EQ(Draft()->Layers()->Count(), 1);
    EXPECT_FALSE(QFileInfo::exists(firstFolder));

    // A failed import keeps the draft; an error reaches the caller.
    EXPECT_FALSE(FProject.LoadDraftModel(Archive("c.zip", R"({"other": 1})")));
    // "[]" is valid JSON whose root is no object, which throws; the object above, with just an
    // unknown key, answers false.
    EXPECT_THROW(FProject.LoadDraftModel(Archive("d.zip", "[]")), EQvError);
    EXPECT_EQ(Draft()->ID, QStringLiteral("B"));
    // The two entries are the imports of A and B; neither refused archive was announced.
    EXPECT_EQ(FShown.size(), 2u);

    const QString folder = Draft()->TempPathProj();
    FProject.CloseDraftModel();
    EXPECT_EQ(FProject.DraftModel(), nullptr);
    EXPECT_EQ(FShown.back(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(folder));
    FProject.CloseDraftModel();
    EXPECT_EQ(FShown.size(), 3u) << "closing without a draft tells nobody";
}

TEST_F(DraftProject, WithoutALayerSetEveryItemIsShown)
{
    ASSERT_TRUE(FProject.LoadDraftModel(Archive("a.zip", R"({"id": "A"})")));
    ASSERT_NE(Draft()->Layers(), nullptr);
    EXPECT_EQ(Draft()->Layers()->Count(), 0);
    TDraftItemRoom room;
    // An empty layer list hides nothing: with no layer for rooms, the room still counts as shown.
    EXPECT_TRUE(Draft()->Layers()->InPlace(&room));
}

TEST_F(DraftProject, AFailedFirstImportLeavesTheProjectWithoutDraft)
{
    EXPECT_FALSE(FProject.LoadDraftModel(Archive("bad.zip", "not json")));
    EXPECT_EQ(FProject.DraftModel(), nullptr);
    EXPECT_TRUE(FShown.empty());
    EXPECT_TRUE(DraftFolders().isEmpty());
    // The archive below is a good one, so the throw comes from the missing factory.
    SetProjectDraftFactory(nullptr);
    EXPECT_THROW(FProject.LoadDraftModel(Archive("a.zip", R"({"id": "A"})")), EQvError);
}

} // namespace
