// The open project's editing permissions by variant, the selection it keeps for the tree while a
// variant is in an update, the floor list's notice reaching every variant's fire plan, the
// painter's construction layer by the plan's state, and the floor picture written to a file.
#include "PainterTestUtils.h"
#include "ProjectFakes.h"
#include "base/u_ScopeGuards.h"
#include "plan/GraphicXQTestUtils.h"
#include "plan/u_GraphicXQ.h"
#include "project/uXqPainter.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_FloorExport.h"
#include "project/u_ModelCommands.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a small open project and checks how state set in one place reaches its variants; separate
// tests below exercise the painter and the floor picture without a project. The fixture leaves a
// base model and two scenarios, with index 0 active, so a test picks a variant by index and reads
// the project's answers. Rooms enter through the base plan and are announced, which is what gives
// the scenarios their own copies, found again by the shared ID. The painter tests use a fake scene
// that records layers and change notices.
class TProjectEntries : public ::testing::Test {
protected:
    TProjectEntries()
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->SetOnModelBeforeChange(&Question);
        Project->New();
        Project->AddNewModel(0, true, -1, -1);
        Project->AddNewModel(0, true, -1, -1);
        Project->StoreActiveModelIndex(0);
    }

    // A room drawn in the base model on AFloor: announced, so that every scenario gets its own.
    TGraphicRoom *AddRoom(int AFloor)
    {
        // The order matters: the plan's list takes ownership first, the parent is set up on the
        // stored object, and only then is the addition announced, so listeners see a complete
        // room. The raw pointer stays usable because the list now owns the room.
        TGraphicXQ *plan = Project->BaseModel()->Ovindra();
        auto newRoom = std::make_unique<TGraphicRoom>(AFloor);
        newRoom->Bounds = QPolygon(QRect(10, 10, 100, 80));
        newRoom->Height = 3;
        TGraphicRoom *room = plan->Rooms.Add(std::move(newRoom));
        plan->SetupParent(room);
        plan->DoObjectChange(ct_Add, it_XQRoom, room);
        return room;
    }

    // Members are destroyed in reverse order, so the project goes first, while the folder it works
    // in and the question object it points to still exist.
    QTemporaryDir Dir;
    TFakeQuestion Question;
    std::unique_ptr<TFMScenario> Project;
};

} // namespace

TEST_F(TProjectEntries, FirePlanObjectsAreEditedOnlyInTheSourceDataAndTheBaseModel)
{
    // Index -1 is the source data, 0 the base model, 1 and 2 the scenarios added by the fixture.
    const struct {
        int Active;
        bool Xq;
    } cases[] = {{-1, true}, {0, true}, {1, false}, {2, false}};
    for (const auto &c : cases) {
        Project->StoreActiveModelIndex(c.Active);
        ASSERT_EQ(Project->ActiveModelIndex(), c.Active);
        EXPECT_EQ(Project->CanEdit_XQObjects(), c.Xq) << c.Active;
        EXPECT_EQ(Project->CanOperations_XQObjects(), c.Xq) << c.Active;
        // The network is edited in every variant.
        EXPECT_TRUE(Project->CanEdit_YVObjects()) << c.Active;
        EXPECT_TRUE(Project->CanOperations_YVObjects()) << c.Active;
    }
}

TEST_F(TProjectEntries, ASelectionMadeDuringAnUpdateIsKeptWithItsIndex)
{
    TFireModel *base = Project->BaseModel();
    EXPECT_EQ(Project->SelectedItemIndex(), -1);
    {
        // The selection is read back while the bracket is still open, so it must be stored at once
        // rather than when the update ends.
        TUpdateBracket bracket(base);
        base->OnModelObjectSelect(base, it_XQRoom, 3);
        EXPECT_EQ(Project->SelectedItemType(), it_XQRoom);
        EXPECT_EQ(Project->SelectedItemIndex(), 3);
    }
    Project->StoreSelectedItemType(it_XQDoor);
    EXPECT_EQ(Project->SelectedItemType(), it_XQDoor);
    EXPECT_EQ(Project->SelectedItemIndex(), -1) << "a new kind forgets the index";
}

TEST_F(TProjectEntries, ObjectsOfEveryVariantFollowTheirFloorWhenTheFloorsAreReordered)
{
    // A new project has one floor; the second gives the move below somewhere to go.
    TModelCommands(*Project->BaseModel()).DoAddFloor();
    ASSERT_EQ(Project->FloorList()->Count(), 2);
    TGraphicRoom *room = AddRoom(0);
    ASSERT_TRUE(room->HasID());
    QList<TGraphicRoom *> rooms;
    for (int i = 0; i < Project->Count(); ++i) {
        // The base room's ID finds the counterpart in each variant. The cast gives null for an
        // unknown ID or an object of another kind, and the assertion stops there.
        auto *own =
            dynamic_cast<TGraphicRoom *>(Project->GetModel(i)->ScenarioMapping()->GetObject(room->ID()));
        ASSERT_NE(own, nullptr) << i;
        ASSERT_EQ(own->Floor(), 0) << i;
        rooms << own;
    }
    // The shared list alone changes; each plan hears of it and reads its floors again.
    Project->FloorList()->MoveFact(0, 1);
    // The pointers were collected before the move, so this shows that the same objects now report
    // floor 1. A count of one shows that reading the floors again neither lost nor doubled the
    // room.
    for (int i = 0; i < Project->Count(); ++i) {
        TGraphicXQ *plan = Project->GetModel(i)->Ovindra();
        EXPECT_EQ(plan->Rooms.Count(), 1) << i;
        EXPECT_EQ(rooms[i]->Floor(), 1) << "variant " << i;
        EXPECT_TRUE(rooms[i]->InFloor(1)) << "variant " << i;
    }
}

TEST(TXqPainter, CheckStateShowsTheConstructionLayerOnlyWhileBuildingOrSettingTheScale)
{
    TFakePlanScene scene; // outlives the painter
    TPlanFixture f;
    TTestSettings settings;
    TXqPainter painter;
    painter.SetGraphicXq(f.Plan.get());
    painter.SetGlobalState(settings.State.get());
    painter.StoreScen(&scene);
    painter.CheckState(); // no layers yet: nothing
    EXPECT_EQ(painter.LayerNewObj(), nullptr);
    painter.Draw();
    ASSERT_NE(painter.LayerMain(), nullptr);

    // Shown and hidden states are mixed, so the layer has to appear, go and come back in one run
    // with the same painter.
    const struct {
        TState State;
        bool Shown;
    } cases[] = {
        {stAddNewRoom, true},       {stDraw, false},         {stAddNewRoomRect, true},
        {stAddNewCalcPoint, false}, {stAddNewDoor, true},    {stAddNewDoorRect, true},
        {stAddNewWindow, true},     {stBkg, false},          {stAddNewWindowRect, true},
        {stSetScale, true},         {stEditPosition, false},
    };
    for (const auto &c : cases) {
        f.Plan->SetState(c.State);
        // Taken after SetState, so that only what CheckState itself reports to the scene is
        // counted. A notice is expected for hidden states too.
        const int changes = scene.Changes;
        painter.CheckState();
        EXPECT_GT(scene.Changes, changes) << int(c.State);
        TPlanLayer *layer = painter.LayerNewObj();
        if (!c.Shown) {
            // Either outcome is accepted: the layer may be gone or merely invisible. The checks
            // after this need a layer, hence the continue.
            EXPECT_TRUE(layer == nullptr || !layer->Visible) << int(c.State);
            continue;
        }
        ASSERT_NE(layer, nullptr) << int(c.State);
        EXPECT_TRUE(layer->Visible) << int(c.State);
        // The last layer in the list is drawn on top, so the figure being built is not covered by
        // the plan.
        EXPECT_EQ(scene.LayerList.IndexOf(layer), scene.LayerList.Count() - 1) << "in front";
    }
    // Detaches the painter from the scene before the locals are destroyed.
    painter.StoreScen(nullptr);
}

TEST(TXqPainter, TheDrawingFlagsReadWhatWasSet)
{
    TXqPainter painter;
    // A new painter: excluded objects paler, unions room by room, no individual flow, results
    // and the fire site shown.
    EXPECT_TRUE(painter.IsDrawExcludeFromCalc());
    EXPECT_FALSE(painter.IsSingleUnionRoom());
    EXPECT_FALSE(painter.IsDrawIsm());
    EXPECT_TRUE(painter.IsDrawIsmResult());
    EXPECT_TRUE(painter.IsShowFireSite());
    // Each flag is set to the opposite of its default, so a setter that stored nothing or wrote to
    // another flag would show up below.
    painter.SetIsDrawExcludeFromCalc(false);
    painter.SetIsSingleUnionRoom(true);
    painter.SetIsDrawIsm(true);
    painter.SetIsDrawIsmResult(false);
    painter.SetIsShowFireSite(false);
    EXPECT_FALSE(painter.IsDrawExcludeFromCalc());
    EXPECT_TRUE(painter.IsSingleUnionRoom());
    EXPECT_TRUE(painter.IsDrawIsm());
    EXPECT_FALSE(painter.IsDrawIsmResult());
    EXPECT_FALSE(painter.IsShowFireSite());
}

TEST(ExportFloorImage, TheFileFormWritesTheSamePictureAsABitmapFile)
{
    TPlanFixture f;
    f.Floors.Add(std::make_unique<TFloor>());
    f.Plan->SetFloorCount(1);
    TTestSettings settings;
    f.AddRoom(QStringLiteral("A"), RectOutline(500, 300, 400, 400));
    TFloorExportModel model;
    model.Ovindra = f.Plan.get();
    model.GlobalState = settings.State.get();
    QImage picture;
    // The in-memory form serves as the reference for the file written below with the same floor
    // and options.
    ASSERT_TRUE(ExportFloorImage(model, picture, 0, dtAll, true, false, false, 15, false, -1));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("floor.bmp"));
    ASSERT_TRUE(ExportFloorImage(model, file, 0, dtAll, true, false, false, 15));
    QFile bytes(file);
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes.read(2), QByteArray("BM")) << "a Windows bitmap";
    const QImage back(file);
    // The 400 by 400 room plus a margin of 15 on each side: 400 + 2 * 15 = 430. Pixel (215, 215)
    // is then the middle of the room, and (5, 5) lies in the margin, which is opaque white.
    ASSERT_EQ(back.size(), QSize(430, 430));
    EXPECT_EQ(back.pixel(215, 215), picture.pixel(215, 215));
    EXPECT_EQ(back.pixel(5, 5), 0xFFFFFFFFu);

    // An empty floor gives no file unless an empty picture is asked for.
    TPlanFixture empty;
    // The floor exists but holds no objects, so the refusal comes from the lack of content, not
    // from a wrong floor index.
    empty.Floors.Add(std::make_unique<TFloor>());
    empty.Plan->SetFloorCount(1);
    model.Ovindra = empty.Plan.get();
    const QString none = dir.filePath(QStringLiteral("none.bmp"));
    EXPECT_FALSE(ExportFloorImage(model, none, 0, dtAll, true, false, false, 15));
    EXPECT_FALSE(QFile::exists(none));
    // Only the flag before the margin differs from the refused call. The size is 130 because an
    // empty picture is 100 wide and high before the margins: 100 + 2 * 15.
    EXPECT_TRUE(ExportFloorImage(model, none, 0, dtAll, true, false, true, 15));
    EXPECT_EQ(QImage(none).size(), QSize(130, 130));
}
