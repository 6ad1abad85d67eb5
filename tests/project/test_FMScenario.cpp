// The open project: variants by index, propagation of base-model edits to every scenario by ID,
// scenario deletion, undo that returns to the variant and floor of the step, model IDs, the
// modified flag, tree reports and the temporary folder.
#include "ProjectFakes.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UndoRedo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Each test starts with a project on which New has been called, with no viewer attached and with
// recorders for tree reports and selections. Tests that look at the tree reports first clear those
// left by their own preparation.
class TFMScenarioTest : public ::testing::Test {
protected:
    TFMScenarioTest()
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->OnTreeViewUpdate = [this](TFMScenario *, TTDItemTypes AKinds) {
            TreeReports.append(AKinds);
        };
        Project->OnTreeViewSelect = [this](TFireModel *, TTDItemType AType, int AIndex) {
            Selected.append({AType, AIndex});
        };
        // The project gets the address of a member of the fixture, so a test can switch
        // Question.Allow at any moment and the next question gets the new answer.
        Project->SetOnModelBeforeChange(&Question);
        Project->New();
    }

    // A new project with two scenarios cloned from the base model.
    void AddTwoScenarios()
    {
        // Each call makes the new scenario the active variant, which is why the helper goes back
        // to index 0 afterwards.
        Project->AddNewModel(0, true, -1, -1);
        Project->AddNewModel(0, true, -1, -1);
        Project->StoreActiveModelIndex(0);
        // Reports caused by the preparation are dropped, so a test sees those of its own edits.
        TreeReports.clear();
    }

    // The plan of the given model owns the room; the returned pointer is borrowed. In a scenario
    // or in the initial data the same steps leave the room without an ID.
    TGraphicRoom *AddRoom(TFireModel *AModel, int AFloor = 0)
    {
        auto newRoom = std::make_unique<TGraphicRoom>(AFloor);
        // A QPolygon made from this rectangle has the four corners (10,10), (110,10), (110,90) and
        // (10,90).
        newRoom->Bounds = QPolygon(QRect(10, 10, 100, 80));
        // Undo tests expect the height to come back to this 3.
        newRoom->Height = 3;
        auto *room = AModel->Ovindra()->Rooms.Add(std::move(newRoom));
        // as the plan commits a drawn room: announced (the base model gives the ID), then recorded
        AModel->Ovindra()->DoObjectChange(ct_Add, it_XQRoom, room);
        AModel->UndoChangeForAdd(room);
        return room;
    }

    // The assignment has to lie between the two undo calls, so that the step holds both the old
    // and the new height. The announcement comes last, when the value it carries to the scenarios
    // is final.
    void SetHeight(TFireModel *AModel, TGraphicRoom *ARoom, double AHeight)
    {
        AModel->UndoStartChange(ARoom);
        ARoom->Height = AHeight;
        AModel->UndoEndChange(false);
        AModel->Ovindra()->DoObjectChange(ct_Change, it_XQRoom, ARoom);
    }

    // Finds the room that stands for ARoom in another variant through their shared ID. The result
    // is null if nothing is registered under it or if the object is not a room; a counterpart
    // marked deleted is still found.
    TGraphicRoom *Counterpart(TFireModel *AModel, const TGraphicRoom *ARoom)
    {
        return dynamic_cast<TGraphicRoom *>(AModel->ScenarioMapping()->GetObject(ARoom->ID()));
    }

    // The folder and the question object are declared before the project, so they are destroyed
    // after it.
    QTemporaryDir Dir;
    TFakeQuestion Question;
    std::unique_ptr<TFMScenario> Project;
    QList<TTDItemTypes> TreeReports;
    QList<QPair<TTDItemType, int>> Selected;
};

TEST_F(TFMScenarioTest, VariantsByIndex)
{
    AddTwoScenarios();
    // The base model and the two scenarios are counted; the initial data is not.
    ASSERT_EQ(Project->Count(), 3);
    // A negative index such as -5 means the initial data, while an index equal to Count gives
    // null.
    EXPECT_EQ(Project->GetModel(-5), Project->OriginalModel());
    EXPECT_EQ(Project->GetModel(3), nullptr);
    // Scenario numbers run one behind variant indices, because index 0 is the base model.
    EXPECT_EQ(Project->GetScenario(0), Project->GetModel(1));
    EXPECT_EQ(Project->GetScenario(1), Project->GetModel(2));
    EXPECT_EQ(Project->GetScenario(2), nullptr);
    // Here a negative index gives null and does not fall back to the base model or the initial
    // data.
    EXPECT_EQ(Project->GetScenario(-1), nullptr);
    EXPECT_EQ(Project->BaseModel()->ModelType, mtBase);
    EXPECT_EQ(Project->GetModel(1)->ModelType, mtScenario);
    EXPECT_EQ(Project->OriginalModel()->ModelType, mtOriginal);
}

TEST_F(TFMScenarioTest, ActiveModelNames)
{
    AddTwoScenarios();
    EXPECT_EQ(Project->ActiveModelName(), QStringLiteral("Базовая модель"));
    Project->StoreActiveModelIndex(-1);
    EXPECT_EQ(Project->ActiveModelIndex(), -1);
    EXPECT_EQ(Project->ActiveModelName(), QStringLiteral("Исходные данные"));
    Project->StoreActiveModelIndex(2);
    // In this project the number in the default name is the variant index.
    EXPECT_EQ(Project->ActiveModelName(), QStringLiteral("Сценарий 2"));
    // past the end goes back to the base model
    Project->StoreActiveModelIndex(7);
    EXPECT_EQ(Project->ActiveModelIndex(), 0);
}

TEST_F(TFMScenarioTest, RoomAddedChangedDeletedInBaseReachesEveryScenario)
{
    AddTwoScenarios();
    TFireModel *base = Project->BaseModel();
    TGraphicRoom *room = AddRoom(base);
    // Everything below depends on the ID, as Counterpart looks the room up by it.
    ASSERT_TRUE(room->HasID());
    for (int s = 0; s < 2; ++s) {
        TFireModel *scenario = Project->GetScenario(s);
        ASSERT_EQ(scenario->Ovindra()->Rooms.Count(), 1) << s;
        TGraphicRoom *copy = scenario->Ovindra()->Rooms.GetItem(0);
        // Each scenario has an object of its own under the shared ID, not a second reference to
        // the base room.
        EXPECT_NE(copy, room);
        EXPECT_EQ(copy->ID(), room->ID());
        EXPECT_EQ(copy->Bounds, room->Bounds);
        EXPECT_EQ(Counterpart(scenario, room), copy);
    }

    SetHeight(base, room, 4.5);
    for (int s = 0; s < 2; ++s)
        EXPECT_DOUBLE_EQ(Counterpart(Project->GetScenario(s), room)->Height, 4.5) << s;

    // Delete marks the room and keeps the object, so its ID can still be used for the announcement
    // and the lookups after it.
    room->Delete();
    base->Ovindra()->DoObjectChange(ct_Delete, it_XQRoom, room);
    for (int s = 0; s < 2; ++s) {
        EXPECT_TRUE(Counterpart(Project->GetScenario(s), room)->IsDeleted()) << s;
        // Count leaves deleted rooms out although the counterpart is still registered.
        EXPECT_EQ(Project->GetScenario(s)->Ovindra()->Rooms.Count(), 0) << s;
    }
}

TEST_F(TFMScenarioTest, ScenarioKeepsItsOwnDataAndEditsStayLocal)
{
    AddTwoScenarios();
    TFireModel *base = Project->BaseModel();
    TGraphicRoom *room = AddRoom(base);
    TFireModel *first = Project->GetScenario(0);
    // a room drawn in a scenario gets no ID and never leaves it
    TGraphicRoom *own = AddRoom(first);
    EXPECT_FALSE(own->HasID());
    // The first scenario now has two rooms, the propagated one and its own; the base model and the
    // other scenario keep one.
    EXPECT_EQ(base->Ovindra()->Rooms.Count(), 1);
    EXPECT_EQ(Project->GetScenario(1)->Ovindra()->Rooms.Count(), 1);
    // a change in a scenario does not reach the base model
    SetHeight(first, Counterpart(first, room), 9);
    EXPECT_DOUBLE_EQ(room->Height, 3);
}

TEST_F(TFMScenarioTest, CalcPointsAndNetworkAreNotPropagated)
{
    AddTwoScenarios();
    TFireModel *base = Project->BaseModel();
    TGraphicRoom *room = AddRoom(base);

    // The room already has its counterparts when the point is added, so the points would have a
    // place to go if they were propagated.
    auto *point = room->CalcPointList()->Add(std::make_unique<TCalcPoint>(0));
    base->Ovindra()->DoObjectChange(ct_Add, it_XQCalcPoint, point);
    EXPECT_FALSE(point->HasID());
    for (int s = 0; s < 2; ++s)
        EXPECT_EQ(Counterpart(Project->GetScenario(s), room)->CalcPointList()->Count(), 0) << s;

    // a node moved in the base network stays where it is in the scenarios
    THollant *net = base->Hollant();
    // Nodes are used from index 1, so one node needs a size of 2.
    net->Node.resize(2);
    net->Node[1]._type = ntNode;
    net->Node[1].etag = 1;
    net->Node[1].X = 50;
    for (int s = 0; s < 2; ++s)
        Project->GetScenario(s)->Hollant()->Assign(net);
    // The scenarios took X = 50 through Assign before this move, so the 50 expected below shows
    // that the later 200 did not reach them.
    net->Node[1].X = 200;
    net->OnObjectChange(ct_Change, it_YVNode, nullptr);
    for (int s = 0; s < 2; ++s)
        EXPECT_EQ(Project->GetScenario(s)->Hollant()->Node[1].X, 50) << s;
}

TEST_F(TFMScenarioTest, NewScenarioCopiesBaseObjectsWithTheirIds)
{
    // The room exists before the scenario does, so it arrives by copying and not through a
    // propagated change.
    TGraphicRoom *room = AddRoom(Project->BaseModel());
    TFireModel *scenario = Project->AddNewModel(0, true, -1, -1);
    EXPECT_EQ(Project->ActiveModelIndex(), 1);
    ASSERT_NE(Counterpart(scenario, room), nullptr);
    EXPECT_NE(Counterpart(scenario, room), room);
    // and it goes on receiving base-model changes
    SetHeight(Project->BaseModel(), room, 6);
    EXPECT_DOUBLE_EQ(Counterpart(scenario, room)->Height, 6);
}

TEST_F(TFMScenarioTest, BaseAndScenarioIdsDiffer)
{
    // the add-scenario command asks the list for the next free ID
    TFireModel *scenario = Project->AddNewModel(0, true, -1, -1);
    // AddID(0) on the model list draws the next free ID, and the test stores it in the variant
    // itself.
    scenario->SetID(Project->ModelList()->AddID(0));
    EXPECT_NE(scenario->ID(), Project->BaseModel()->ID());
    TFireModel *second = Project->AddNewModel(0, true, -1, -1);
    second->SetID(Project->ModelList()->AddID(0));
    EXPECT_NE(second->ID(), scenario->ID());
    EXPECT_NE(second->ID(), Project->BaseModel()->ID());
    // a fresh project starts the sequence again, still without a clash
    Project->New();
    // The earlier scenarios went with the old project, so the clash to rule out is the one with
    // the new base model.
    TFireModel *again = Project->AddNewModel(0, true, -1, -1);
    again->SetID(Project->ModelList()->AddID(0));
    EXPECT_NE(again->ID(), Project->BaseModel()->ID());
}

TEST_F(TFMScenarioTest, DeleteScenarioAndUndo)
{
    AddTwoScenarios();
    // Index 0 is the base model, which cannot be deleted; the call leaves the count at 3.
    Project->DeleteModel(0);
    EXPECT_EQ(Project->Count(), 3);

    // The pointer is taken before the deletion. It stays usable because the scenario is marked
    // deleted and kept for undo.
    TFireModel *last = Project->GetModel(2);
    Project->DeleteModel(2);
    EXPECT_EQ(Project->Count(), 2);
    EXPECT_TRUE(last->Deleted());
    // The variant before the deleted one becomes active, 1 after deleting 2, although the base
    // model was active before the call.
    EXPECT_EQ(Project->ActiveModelIndex(), 1);
    EXPECT_TRUE(Project->NeedSave());
    EXPECT_FALSE(TreeReports.isEmpty());

    // Clearing here makes sure that the report checked below comes from the undo.
    TreeReports.clear();
    Project->DoUndo();
    EXPECT_EQ(Project->Count(), 3);
    EXPECT_FALSE(last->Deleted());
    ASSERT_FALSE(TreeReports.isEmpty());
    EXPECT_TRUE(TreeReports.last().Contains(itModel));
    // Undo brings back the same object at its old index, not a copy, so pointers held elsewhere
    // remain right.
    EXPECT_EQ(Project->GetModel(2), last);
}

TEST_F(TFMScenarioTest, RefusedQuestionLeavesScenarioAndUndo)
{
    AddTwoScenarios();
    Question.Allow = false;
    // A refused question stops the deletion before anything changes, and the count stays 3.
    Project->DeleteModel(1);
    EXPECT_EQ(Project->Count(), 3);

    Question.Allow = true;
    TGraphicRoom *room = AddRoom(Project->BaseModel());
    SetHeight(Project->BaseModel(), room, 5);
    // The edit to be undone is in place, with the height gone from 3 to 5. Refusing now has to
    // leave the 5.
    Question.Allow = false;
    Project->DoUndo();
    EXPECT_DOUBLE_EQ(room->Height, 5);
}

TEST_F(TFMScenarioTest, UndoReturnsToVariantAndFloorOfTheStep)
{
    AddTwoScenarios();
    TFireModel *base = Project->BaseModel();
    // Adding a floor to the base model gives it to the scenarios too; the counterpart on floor
    // index 1 needs that floor.
    base->Ovindra()->AddFloor();
    for (int i = 1; i < Project->Count(); ++i)
        ASSERT_EQ(Project->GetModel(i)->FloorCount(), 2);
    TGraphicRoom *room = AddRoom(base, 1);

    // a change in the second scenario on the second floor
    Project->StoreActiveModelIndex(2);
    TFireModel *second = Project->GetModel(2);
    second->SetActiveFloor(1);
    TGraphicRoom *copy = Counterpart(second, room);
    // The change is only recorded for undo and not announced, as it concerns this scenario alone.
    second->UndoStartChange(copy);
    copy->Gd = 1234;
    second->UndoEndChange(false);

    // Variant and floor are both moved away from the place of the edit, so undo has to bring both
    // back.
    Project->StoreActiveModelIndex(0);
    base->SetActiveFloor(0);
    Project->DoUndo();
    EXPECT_EQ(Project->ActiveModelIndex(), 2);
    EXPECT_EQ(Project->ActiveModel()->ActiveFloor(), 1);
    // Gd was 0 before the step, and undo restores that value in the scenario's own room.
    EXPECT_DOUBLE_EQ(copy->Gd, 0);

    // Redo is started from the base model too, so that it has to find the variant by itself.
    Project->StoreActiveModelIndex(0);
    Project->DoRedo();
    EXPECT_EQ(Project->ActiveModelIndex(), 2);
    EXPECT_DOUBLE_EQ(copy->Gd, 1234);
}

TEST_F(TFMScenarioTest, UndoneBaseChangeIsRepeatedInScenarios)
{
    AddTwoScenarios();
    TFireModel *base = Project->BaseModel();
    TGraphicRoom *room = AddRoom(base);
    SetHeight(base, room, 7);
    ASSERT_DOUBLE_EQ(Counterpart(Project->GetScenario(1), room)->Height, 7);
    // The newest step is the height change: the base room goes from 7 to 3, and the scenarios
    // receive the 3 like any other base edit.
    Project->DoUndo();
    EXPECT_DOUBLE_EQ(room->Height, 3);
    for (int s = 0; s < 2; ++s)
        EXPECT_DOUBLE_EQ(Counterpart(Project->GetScenario(s), room)->Height, 3) << s;
    // undoing the addition takes the room out of every scenario too
    Project->DoUndo();
    // The second undo takes back the addition recorded by AddRoom. The room is marked deleted and
    // the object remains.
    EXPECT_TRUE(room->IsDeleted());
    for (int s = 0; s < 2; ++s)
        EXPECT_TRUE(Counterpart(Project->GetScenario(s), room)->IsDeleted()) << s;
}

TEST_F(TFMScenarioTest, UndoOfInitialDataEditActivatesBaseModel)
{
    AddTwoScenarios();
    Project->StoreActiveModelIndex(-1);
    // The initial data hands out no IDs, yet an edit there still makes the project need saving.
    TGraphicRoom *room = AddRoom(Project->OriginalModel());
    EXPECT_FALSE(room->HasID());
    EXPECT_TRUE(Project->NeedSave());
    Project->StoreActiveModelIndex(2);
    Project->DoUndo();
    // The step was made at index -1 and undone from index 2, but undo ends at the base model.
    EXPECT_EQ(Project->ActiveModelIndex(), 0);
    EXPECT_TRUE(room->IsDeleted());
}

TEST_F(TFMScenarioTest, NeedSaveLatchesUntilWrittenFalse)
{
    AddTwoScenarios();
    // Adding the scenarios may leave the flag set, so the test starts from a written false.
    Project->SetNeedSave(false);
    EXPECT_FALSE(Project->NeedSave());
    Project->GetScenario(1)->Ovindra()->SetNeedSave(true);
    // The flag of a plan deep in a scenario shows up in the project and stays there, even after
    // the plan's own flag is cleared below.
    EXPECT_TRUE(Project->NeedSave());
    Project->GetScenario(1)->Ovindra()->SetNeedSave(false);
    EXPECT_TRUE(Project->NeedSave());
    // Writing false to the project is what ends the latch; it reaches down to the scenarios, as
    // the last check shows.
    Project->SetNeedSave(false);
    EXPECT_FALSE(Project->NeedSave());
    EXPECT_FALSE(Project->GetScenario(1)->NeedSave());
}

TEST_F(TFMScenarioTest, TreeHearsOncePerCompletedEdit)
{
    AddTwoScenarios();
    TFireModel *base = Project->BaseModel();
    // Three edits run inside one update bracket, and the tree must hear of them together once it
    // closes.
    base->BeginUpdate();
    AddRoom(base);
    TGraphicRoom *second = AddRoom(base);
    SetHeight(base, second, 4);
    EXPECT_TRUE(TreeReports.isEmpty());
    base->EndUpdate();
    ASSERT_EQ(TreeReports.size(), 1);
    EXPECT_TRUE(TreeReports[0].Contains(it_XQRoom));
}

TEST_F(TFMScenarioTest, SelectionDuringOpenUpdateWaitsForTheReport)
{
    TFireModel *base = Project->BaseModel();
    base->BeginUpdate();
    // The bracket is open, so the selection is held back instead of going to the tree.
    base->Ovindra()->DoObjectSelect(it_XQRoom, 0);
    EXPECT_TRUE(Selected.isEmpty());
    // Asking for an update of the kind gives the closing bracket something to report; the waiting
    // selection is delivered with it, index included.
    base->Update(TTDItemTypes{it_XQRoom});
    base->EndUpdate();
    ASSERT_EQ(Selected.size(), 1);
    EXPECT_EQ(Selected[0].first, it_XQRoom);
    EXPECT_EQ(Selected[0].second, 0);
    // a selection outside any bracket goes straight through
    Project->StoreSelectedItemType(itNone);
    // The delivered selection is dropped so that the next one can be counted alone.
    Selected.clear();
    base->Ovindra()->DoObjectSelect(it_XQDoor, 2);
    ASSERT_EQ(Selected.size(), 1);
    EXPECT_EQ(Selected[0].first, it_XQDoor);
}

// Stands in for the plan window. History gets an entry for each StoreFireModel call, even with a
// model already shown, so an unchanged length proves that no second show took place.
class TScenarioViewer : public IProjectViewer {
public:
    TFireModel *FireModel() const override { return Shown; }
    void StoreFireModel(TFireModel *AModel) override
    {
        Shown = AModel;
        History.append(AModel);
    }
    void InitState() override { ++Fits; }
    TFireModel *Shown = nullptr;
    QList<TFireModel *> History;
    // Counts the calls to InitState, to tell a new project from a mere change of variant.
    int Fits = 0;
};

TEST(TFMScenarioViewer, ShowsTheActiveVariant)
{
    QTemporaryDir dir;
    // The viewer is declared outside the inner block so that it can still be read after the
    // project is gone.
    TScenarioViewer viewer;
    {
        TFMScenario project(&viewer, dir.path());
        project.New();
        EXPECT_EQ(viewer.Shown, project.BaseModel());
        EXPECT_EQ(viewer.Fits, 1);
        TFireModel *scenario = project.AddNewModel(0, true, -1, -1);
        EXPECT_EQ(viewer.Shown, scenario);
        // showing the same variant again is no new show
        const int shows = viewer.History.size();
        project.StoreActiveModelIndex(1);
        EXPECT_EQ(viewer.History.size(), shows);
        project.StoreActiveModelIndex(-1);
        EXPECT_EQ(viewer.Shown, project.OriginalModel());
        project.StoreActiveModelIndex(1);
        // The shown scenario itself is deleted, so the viewer has to be moved to the base model.
        project.DeleteModel(1);
        EXPECT_EQ(viewer.Shown, project.BaseModel());
    }
    // the project leaves the viewer showing nothing
    EXPECT_EQ(viewer.Shown, nullptr);
}

TEST(TFMScenarioFolder, TemporaryFolderLivesWithTheProject)
{
    QTemporaryDir dir;
    QString temp;
    {
        TFMScenario project(nullptr, dir.path());
        temp = project.TempDir();
        EXPECT_TRUE(temp.endsWith(QLatin1Char('/')));
        // The path ends with a slash, which would leave fileName empty; cleanPath removes it
        // first.
        EXPECT_TRUE(QFileInfo(QDir::cleanPath(temp)).fileName().startsWith(QStringLiteral("tmp_Project_")));
        project.New();
        // The file is written after the first New, so that the second one has something to clear
        // away.
        QFile stray(temp + QStringLiteral("leftover.txt"));
        ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
        // Closed before the folder is emptied, so that no open handle stands in the way of
        // removing the file.
        stray.close();
        // a new project starts in an empty folder with a picture folder ready
        project.New();
        EXPECT_TRUE(QFileInfo(project.TempDir()).isDir());
        EXPECT_FALSE(QFileInfo::exists(project.TempDir() + QStringLiteral("leftover.txt")));
        EXPECT_TRUE(QFileInfo(project.BackImages()->Directory()).isDir());
        EXPECT_EQ(project.Count(), 1);
        EXPECT_FALSE(project.NeedSave());
        // The path is read again, so the last check concerns the folder in use when the project
        // ends.
        temp = project.TempDir();
    }
    EXPECT_FALSE(QFileInfo::exists(temp));
}

} // namespace
