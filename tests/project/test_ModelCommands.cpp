// The editing commands of a variant on a real project: floors across every variant as one undo
// step, the network delete and paste questions, routing by view, background pictures and the
// network length set-up.
#include "ProjectFakes.h"
#include "common/RecordingPrompts.h"
#include "fire/ui/u_XQ_Proc.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_ModelCommands.h"
#include "project/u_UndoRedo.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace {

// Runs the editing commands of TModelCommands against a live project: a base model at index 0 and
// two further variants that share one floor list, one picture list and one undo history. A typical
// test builds a small network or writes a picture file, notes the undo position, runs a command,
// and then checks the data, the questions asked and how far the undo position moved. Question
// stands between a command and its change: Asked records each kind asked about, and Allow set to
// false refuses it. Floor indexes start at 0 while network floors (etag), nodes and segments count
// from 1, so floor index 1 is etag 2.
class TModelCommandsTest : public ::testing::Test {
protected:
    TModelCommandsTest()
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        // The question hook is set before New, so it is already in place while the project and its
        // variants are built. Tests that look at Question.Asked therefore clear it just before the
        // command under test.
        Project->SetOnModelBeforeChange(&Question);
        Project->New();
        Project->AddNewModel(0, true, -1, -1);
        Project->AddNewModel(0, true, -1, -1);
        Project->StoreActiveModelIndex(0);
        // Message box texts are collected in Messages, which lets a test count how many messages
        // one command produced.
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) { Messages.append(APrompt.Text); };
    }

    TFireModel *Base() { return Project->BaseModel(); }
    int UndoPos() { return Project->UndoRedo()->CurPos(); }

    // Two nodes joined by a segment on network floor AEtag of ANet.
    static void AddSegment(THollant *ANet, int AEtag, const QString &ACalcPoint = QString())
    {
        // Node and Area are addressed from 1, so the next free index is the current size plus 1.
        // On an empty network the segment joins nodes 1 and 2; a second call joins nodes 3 and 4
        // and becomes segment 2.
        const int first = ANet->GetNodeSize() + 1;
        for (int k = 0; k < 2; ++k) {
            TNode node;
            node._type = k == 0 ? ntEnter : ntExit;
            node.etag = quint8(AEtag);
            // The nodes land at X = 10 and X = 50, so each segment is 40 px long and, with l = 4
            // below, has a scale of 10 px per metre. The length set-up test depends on these
            // numbers.
            node.X = 10 + 40 * k;
            node.Y = 10;
            ANet->Node.push_back(std::move(node));
        }
        TArea area;
        area.Top1 = first;
        area.Top2 = first + 1;
        area.etag = quint8(AEtag);
        area._type = atHorizontal;
        area.l = 4;
        area.Sh = 1;
        area.CalcPoint = ACalcPoint;
        ANet->Area.push_back(area);
    }

    // The floor manager's delete: the base model asks, the others follow in one undo lock.
    void DeleteFloorEverywhere(int AIndex)
    {
        // The guard lives until the function returns, so the deletions in all variants fall under
        // one lock and end up as a single undo step. Opening a lock inside the loop instead would
        // not join them.
        TUndoLockGuard lock(Base());
        // The base model's answer decides for all: if it returns false, no other variant is
        // touched and their floors stay in line with the base. The others get true as second
        // argument, which suppresses the question, so the user is asked once and not once per
        // variant.
        if (TModelCommands(*Base()).DoDeleteFloor(AIndex, false))
            for (int i = 1; i < Project->Count(); ++i)
                TModelCommands(*Project->GetModel(i)).DoDeleteFloor(AIndex, true);
    }

    QString WritePicture(const QString &AName, QColor AColor)
    {
        QImage image(8, 6, QImage::Format_ARGB32);
        image.fill(AColor);
        const QString path = Dir.filePath(AName);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // The plan's message boxes.
    TRecordingPrompts Prompts;
    // Dir and Question are declared before Project, so they are destroyed after it. The project
    // holds a pointer to Question and works in the folder of Dir, and both must outlive it.
    QTemporaryDir Dir;
    TFakeQuestion Question;
    std::unique_ptr<TFMScenario> Project;
    QStringList Messages;
};

TEST_F(TModelCommandsTest, AddFloorIsOneUndoStepForEveryVariant)
{
    const int pos = UndoPos();
    TModelCommands(*Base()).DoAddFloor();
    EXPECT_EQ(UndoPos(), pos + 1);
    // The loop starts at -1, so the model that GetModel returns for that index must follow the
    // floor count as well as the variants from 0 up.
    for (int i = -1; i < Project->Count(); ++i)
        EXPECT_EQ(Project->GetModel(i)->FloorCount(), 2) << i;
    EXPECT_EQ(Base()->Hollant()->etag_num, 2);
    // The added floor becomes the active one; index 1 is the second floor. Tests that need the
    // first floor afterwards have to switch back themselves.
    EXPECT_EQ(Base()->ActiveFloor(), 1);
    EXPECT_EQ(Project->BackImages()->Count(), 2);

    Project->DoUndo();
    for (int i = -1; i < Project->Count(); ++i)
        EXPECT_EQ(Project->GetModel(i)->FloorCount(), 1) << i;
    EXPECT_EQ(Base()->Hollant()->etag_num, 1);
}

TEST_F(TModelCommandsTest, RefusedFloorAdditionChangesNothing)
{
    Question.Allow = false;
    TModelCommands(*Base()).DoAddFloor();
    EXPECT_EQ(Base()->FloorCount(), 1);
    EXPECT_EQ(Base()->Hollant()->etag_num, 1);
}

TEST_F(TModelCommandsTest, DeleteFloorAcrossVariantsIsOneUndoStep)
{
    TModelCommands(*Base()).DoAddFloor();
    for (int i = 0; i < Project->Count(); ++i) {
        THollant *net = Project->GetModel(i)->Hollant();
        // Tops the network up to two floors only where it has fewer, so the set-up is the same
        // whether or not the floor addition already reached this variant's network.
        while (net->etag_num < 2)
            net->AddEtag();
        AddSegment(net, 1);
        AddSegment(net, 2);
    }
    // The position is read after the set-up, so that the floor addition above is not counted as
    // part of the deletion.
    const int pos = UndoPos();
    Question.Asked.clear();
    DeleteFloorEverywhere(1);
    EXPECT_EQ(UndoPos(), pos + 1);
    // only the base model asked
    EXPECT_EQ(Question.Asked, QList<TTDItemType>{it_XQFloor});
    for (int i = 0; i < Project->Count(); ++i) {
        EXPECT_EQ(Project->GetModel(i)->FloorCount(), 1) << i;
        EXPECT_EQ(Project->GetModel(i)->Hollant()->etag_num, 1) << i;
        // Each network had one segment on etag 1 and one on etag 2. Deleting floor index 1 removes
        // the etag 2 segment and leaves one.
        EXPECT_EQ(Project->GetModel(i)->Hollant()->GetAreaSize(), 1) << i;
    }

    Project->DoUndo();
    for (int i = 0; i < Project->Count(); ++i) {
        EXPECT_EQ(Project->GetModel(i)->FloorCount(), 2) << i;
        EXPECT_EQ(Project->GetModel(i)->Hollant()->etag_num, 2) << i;
        EXPECT_EQ(Project->GetModel(i)->Hollant()->GetAreaSize(), 2) << i;
    }
    Project->DoRedo();
    for (int i = 0; i < Project->Count(); ++i)
        EXPECT_EQ(Project->GetModel(i)->Hollant()->GetAreaSize(), 1) << i;
}

TEST_F(TModelCommandsTest, NetworkOnlyFloorDeleteAsksNothing)
{
    THollant *net = Project->GetModel(1)->Hollant();
    net->AddEtag();
    AddSegment(net, 1);
    AddSegment(net, 2);
    // The network of this variant has two floors while the project has one, so active index 1
    // exists only in the network. The delete below passes -1, which stands for the active floor,
    // and so removes etag 2 and leaves the project's floor list alone.
    Project->GetModel(1)->SetActiveFloor(1);
    Question.Asked.clear();
    EXPECT_TRUE(TModelCommands(*Project->GetModel(1)).DoDeleteFloor(-1, true));
    EXPECT_TRUE(Question.Asked.isEmpty());
    EXPECT_EQ(net->etag_num, 1);
    EXPECT_EQ(net->GetAreaSize(), 1);
    EXPECT_EQ(Base()->FloorCount(), 1);
}

TEST_F(TModelCommandsTest, MoveFloorAcrossVariantsIsOneUndoStep)
{
    TModelCommands(*Base()).DoAddFloor();
    // DoAddFloor left the new floor active, and DoBackImageChange works on the active floor.
    // Without this line the picture would go to floor 1 and the checks on picture 0 would fail.
    Base()->SetActiveFloor(0);
    ASSERT_TRUE(
        TModelCommands(*Base()).DoBackImageChange(WritePicture(QStringLiteral("g.png"), Qt::gray), false));
    const QString picture = Project->BackImages()->GetImageFileName(0);
    TFloor *lower = Project->FloorList()->GetItem(0);
    TFloor *upper = Project->FloorList()->GetItem(1);
    for (int i = 0; i < Project->Count(); ++i) {
        THollant *net = Project->GetModel(i)->Hollant();
        while (net->etag_num < 2)
            net->AddEtag();
        AddSegment(net, 1);
    }

    // the check asks nothing and changes nothing
    Question.Asked.clear();
    // With true as last argument MoveFloor only reports whether the move is possible. It is called
    // for every variant before the real move, so a refusal could be seen while nothing has changed
    // yet.
    for (int i = 0; i < Project->Count(); ++i)
        EXPECT_TRUE(TModelCommands(*Project->GetModel(i)).MoveFloor(0, 1, true)) << i;
    EXPECT_TRUE(Question.Asked.isEmpty());
    EXPECT_EQ(Project->FloorList()->GetItem(0), lower);

    const int pos = UndoPos();
    {
        TUndoLockGuard lock(Base());
        // The base model's MoveFloor also moves the floor and its picture in the lists shared by
        // the project. The other variants then move just their own networks through YV_MoveFloor,
        // under the same lock, so the whole move is one undo step.
        ASSERT_TRUE(TModelCommands(*Base()).MoveFloor(0, 1, false));
        for (int i = 1; i < Project->Count(); ++i)
            TModelCommands(*Project->GetModel(i)).YV_MoveFloor(0, 1, false);
    }
    EXPECT_EQ(UndoPos(), pos + 1);
    EXPECT_EQ(Project->FloorList()->GetItem(0), upper);
    EXPECT_EQ(Project->BackImages()->GetImageFileName(1), picture);
    // Node 1 was put on etag 1, which is floor index 0. After the move to index 1 it must carry
    // etag 2, and undo has to bring back 1.
    for (int i = 0; i < Project->Count(); ++i)
        EXPECT_EQ(Project->GetModel(i)->Hollant()->Node[1].etag, 2) << i;

    Project->DoUndo();
    EXPECT_EQ(Project->FloorList()->GetItem(0), lower);
    EXPECT_EQ(Project->BackImages()->GetImageFileName(0), picture);
    for (int i = 0; i < Project->Count(); ++i)
        EXPECT_EQ(Project->GetModel(i)->Hollant()->Node[1].etag, 1) << i;
}

TEST_F(TModelCommandsTest, DeletingCalcPointsKeepsSegments)
{
    THollant *net = Base()->Hollant();
    AddSegment(net, 1, QStringLiteral("1"));
    AddSegment(net, 1, QStringLiteral("2"));
    net->Area[1].select = true;
    // Node 3 belongs to the second segment. It is selected to show that deleting calculation
    // points neither removes nor deselects nodes, although the selected segment 1 does lose its
    // selection.
    net->Node[3].select = true;
    Base()->SetDrawType(dtHollant, false);
    Question.Asked.clear();
    TModelCommands(*Base()).DoDelete(it_YVCalcPoint);
    EXPECT_EQ(Question.Asked, QList<TTDItemType>{it_YVCalcPoint});
    EXPECT_EQ(net->GetAreaSize(), 2);
    EXPECT_TRUE(net->Area[1].CalcPoint.isEmpty());
    EXPECT_FALSE(net->Area[1].select);
    EXPECT_EQ(net->Area[2].CalcPoint, QStringLiteral("2"));
    EXPECT_TRUE(net->Node[3].select);

    // one undo step brings the name back
    Project->DoUndo();
    // The network is fetched from the model again instead of read through net, so the check does
    // not rely on undo keeping the same THollant object.
    EXPECT_EQ(Base()->Hollant()->Area[1].CalcPoint, QStringLiteral("1"));
}

TEST_F(TModelCommandsTest, CutAsksAsNodeAndRefusalKeepsNetwork)
{
    THollant *net = Base()->Hollant();
    AddSegment(net, 1);
    net->Node[1].select = true;
    Base()->SetDrawType(dtHollant, false);
    Question.Allow = false;
    Question.Asked.clear();
    TModelCommands(*Base()).DoCute();
    EXPECT_EQ(Question.Asked, QList<TTDItemType>{it_YVNode});
    EXPECT_EQ(net->GetNodeSize(), 2);
    // the copy is on the clipboard all the same
    EXPECT_TRUE(THollant::HaveCopyed());
    Question.Allow = true;
    // The refused cut left node 1 selected, so itNone, which names no kind and deletes what is
    // selected, now has exactly that node to remove: two nodes become one.
    TModelCommands(*Base()).DoDelete(itNone);
    EXPECT_EQ(net->GetNodeSize(), 1);
}

TEST_F(TModelCommandsTest, ViewRoutesCommands)
{
    TModelCommands commands(*Base());
    THollant *net = Base()->Hollant();
    AddSegment(net, 1);
    net->Area[1].select = true;

    Base()->SetDrawType(dtAll, false);
    EXPECT_FALSE(commands.CanDelete());
    EXPECT_FALSE(commands.RelevantAction(it_XQRoom, atCopy));
    EXPECT_FALSE(commands.RelevantSelectionAction(atEdit));
    EXPECT_TRUE(commands.RelevantAction(itModel, at_XQParams));
    // Segment 1 is selected and its kind is named outright, yet nothing is deleted, because in the
    // dtAll view the delete is not routed to the network.
    commands.DoDelete(it_YVArea);
    EXPECT_EQ(net->GetAreaSize(), 1);

    Base()->SetDrawType(dtHollant, false);
    EXPECT_TRUE(commands.CanDelete());
    EXPECT_TRUE(commands.CanCopy());
    EXPECT_TRUE(commands.RelevantAction(itModel, at_XQParams));
    EXPECT_TRUE(commands.RelevantSelectionAction(atEdit));
    EXPECT_FALSE(commands.RelevantAction(it_YVFloor, atFloorIncCalc));

    Base()->SetDrawType(dtOvindra, false);
    EXPECT_TRUE(commands.RelevantAction(it_XQRoom, atCopy));
    EXPECT_FALSE(commands.RelevantAction(it_XQRoom, atIncCalc));
    // The view belongs to each variant: the base model was switched to dtOvindra above, but
    // variant 1 was not, so the action is still refused there. After its own switch below it is
    // allowed, while the base model refuses it even in that view.
    EXPECT_TRUE(TModelCommands(*Project->GetModel(1)).RelevantAction(it_XQRoom, atIncCalc) == false);
    Project->GetModel(1)->SetDrawType(dtOvindra, false);
    EXPECT_TRUE(TModelCommands(*Project->GetModel(1)).RelevantAction(it_XQRoom, atIncCalc));
    EXPECT_TRUE(TModelCommands(*Project->GetModel(1)).RelevantAction(it_Image, at_XQFireSite));
}

TEST_F(TModelCommandsTest, SelectAllTakesTheActiveNetworkFloor)
{
    THollant *net = Base()->Hollant();
    net->AddEtag();
    AddSegment(net, 1);
    AddSegment(net, 2);
    // Floor index 1 is etag 2, which holds nodes 3 and 4 and segment 2. Nodes 1 and 2 and segment
    // 1 lie on etag 1 and must stay unselected.
    Base()->SetActiveFloor(1);
    Base()->SetDrawType(dtHollant, false);
    TModelCommands(*Base()).DoSelectAll();
    EXPECT_FALSE(net->Node[1].select);
    EXPECT_FALSE(net->Area[1].select);
    EXPECT_TRUE(net->Node[3].select);
    EXPECT_TRUE(net->Area[2].select);
}

TEST_F(TModelCommandsTest, SelectionIsAnnouncedByNodeKind)
{
    THollant *net = Base()->Hollant();
    AddSegment(net, 1);
    QList<QPair<TTDItemType, int>> announced;
    Project->OnTreeViewSelect = [&](TFireModel *, TTDItemType AType, int AIndex) {
        announced.append({AType, AIndex});
    };
    Base()->SetDrawType(dtHollant, false);
    TModelCommands commands(*Base());
    // Node 2 is the second node made by AddSegment and has type ntExit, so it is announced as
    // it_YVExit and not as a general node.
    commands.YV_SelectNode(2);
    commands.UpdateSelected();
    commands.YV_SelectArea(1);
    commands.UpdateSelected();
    // Two select and update pairs give exactly two announcements. The second one names only the
    // segment, so selecting it replaced the node selection.
    ASSERT_EQ(announced.size(), 2);
    EXPECT_EQ(announced[0], qMakePair(it_YVExit, 2));
    EXPECT_EQ(announced[1], qMakePair(it_YVArea, 1));
}

TEST_F(TModelCommandsTest, PictureChangeKeepsOrClearsLocation)
{
    TFloor *floor = Project->FloorList()->GetItem(0);
    const TFloatRect location{1, 2, 30, 40};
    floor->SetLocation(location);
    TModelCommands commands(*Base());
    // The last argument says whether the floor's location is cleared with the change. False keeps
    // it, as when a picture is swapped for one of the same plan area; true, used further down,
    // resets it to an empty TFloatRect.
    ASSERT_TRUE(commands.DoBackImageChange(WritePicture(QStringLiteral("a.png"), Qt::red), false));
    const QString first = Project->BackImages()->GetImageFileName(0);
    ASSERT_TRUE(QFileInfo::exists(first));
    EXPECT_EQ(floor->Location(), location);
    EXPECT_EQ(Project->BackImages()->GetImage(0)->pixelColor(0, 0), QColor(Qt::red));

    ASSERT_TRUE(commands.DoBackImageChange(WritePicture(QStringLiteral("b.png"), Qt::blue), true));
    // The new picture gets a file name of its own instead of overwriting the old file, which is
    // what allows undo to return to the earlier picture by name.
    EXPECT_NE(Project->BackImages()->GetImageFileName(0), first);
    EXPECT_EQ(floor->Location(), TFloatRect());
    // the old file stays for undo
    EXPECT_TRUE(QFileInfo::exists(first));
    Project->DoUndo();
    EXPECT_EQ(Project->BackImages()->GetImageFileName(0), first);
}

TEST_F(TModelCommandsTest, UnreadablePictureChangesNothing)
{
    TFloor *floor = Project->FloorList()->GetItem(0);
    TModelCommands commands(*Base());
    ASSERT_TRUE(commands.DoBackImageChange(WritePicture(QStringLiteral("a.png"), Qt::green), false));
    const QString before = Project->BackImages()->GetImageFileName(0);
    const TFloatRect location{5, 5, 10, 10};
    floor->SetLocation(location);
    // State and undo position are taken after the good picture and the location are set, so any
    // later difference can only come from the failed changes.
    const TState state = Base()->Ovindra()->State();
    const int pos = UndoPos();

    const QString broken = Dir.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    // Covers a file that exists but cannot be decoded and one that does not exist. Both calls ask
    // for the location to be cleared, so an unchanged location shows that the picture is checked
    // before anything is altered.
    for (const QString &name : {broken, Dir.filePath(QStringLiteral("missing.png"))}) {
        Messages.clear();
        EXPECT_FALSE(commands.DoBackImageChange(name, true));
        // Exactly one message per failure; Messages is cleared on each pass so the two files are
        // counted separately.
        EXPECT_EQ(Messages.size(), 1);
        EXPECT_EQ(Project->BackImages()->GetImageFileName(0), before);
        EXPECT_EQ(floor->Location(), location);
        EXPECT_EQ(Base()->Ovindra()->State(), state);
        EXPECT_EQ(UndoPos(), pos);
    }
    // an empty name without a picture dialog does nothing
    EXPECT_FALSE(commands.DoBackImageChange(QString(), false));
    EXPECT_EQ(Project->BackImages()->GetImageFileName(0), before);
}

TEST_F(TModelCommandsTest, PictureDeleteKeepsLocationAndUndoes)
{
    TFloor *floor = Project->FloorList()->GetItem(0);
    TModelCommands commands(*Base());
    ASSERT_TRUE(commands.DoBackImageChange(WritePicture(QStringLiteral("a.png"), Qt::red), false));
    const QString file = Project->BackImages()->GetImageFileName(0);
    const TFloatRect location{1, 1, 9, 9};
    floor->SetLocation(location);
    commands.DoBackImageDelete();
    EXPECT_TRUE(Project->BackImages()->GetImageFileName(0).isEmpty());
    EXPECT_EQ(floor->Location(), location);
    // Deleting the picture only drops its name from the list. The file stays on disk because the
    // undo below makes the list point to it again.
    EXPECT_TRUE(QFileInfo::exists(file));
    Project->DoUndo();
    EXPECT_EQ(Project->BackImages()->GetImageFileName(0), file);

    // a picture object replaces the picture; nullptr only removes it
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    commands.DoBackImageChange(&image, true);
    EXPECT_EQ(Project->BackImages()->GetImage(0)->pixelColor(1, 1), QColor(Qt::yellow));
    EXPECT_EQ(floor->Location(), TFloatRect());
    // The cast picks the overload that takes a picture object, as opposed to the one that takes a
    // file name.
    commands.DoBackImageChange(static_cast<const QImage *>(nullptr), false);
    EXPECT_TRUE(Project->BackImages()->GetImageFileName(0).isEmpty() ||
                Project->BackImages()->GetImageFileName(0) != file);
}

TEST_F(TModelCommandsTest, AreaLengthSetupIsOneUndoStep)
{
    THollant *net = Base()->Hollant();
    AddSegment(net, 1);
    AddSegment(net, 1);
    net->Node[3].X = 10;
    // Segment 2 now runs from X = 10 to X = 90, which is 80 px. At the reference scale of 4 m per
    // 40 px that gives 80 * 4 / 40 = 8 m, the value expected below.
    net->Node[4].X = 90; // twice as long as the first
    const int pos = UndoPos();
    // the first segment (4 m over 40 px) is the reference for the horizontal ones
    TModelCommands(*Base()).SetupAreaLength(0, 0, true, false, false, false, false, true, false, false);
    EXPECT_EQ(UndoPos(), pos + 1);
    EXPECT_DOUBLE_EQ(net->Area[2].l, 8);
    Project->DoUndo();
    EXPECT_DOUBLE_EQ(Base()->Hollant()->Area[2].l, 4);

    // Undo has put the length back to 4, so a refused set-up that still changed something would
    // show up as 8.
    Question.Allow = false;
    TModelCommands(*Base()).SetupAreaLength(0, 0, true, false, false, false, false, true, false, false);
    EXPECT_DOUBLE_EQ(Base()->Hollant()->Area[2].l, 4);
}

} // namespace

TEST_F(TModelCommandsTest, AFloorAddedThroughOneVariantReachesTheNetworkOfEveryVariantInOneUndoStep)
{
    for (int through : {0, 1}) {
        const int pos = UndoPos();
        TFireModel *model = through == 0 ? Base() : Project->GetModel(1);
        // Goes through the free function AddFloor with either the base model or variant 1 as the
        // starting point. Both must give the same result, since a network left at one floor would
        // no longer match the shared floor list.
        AddFloor(model, Project.get());
        EXPECT_EQ(UndoPos(), pos + 1) << through;
        for (int i = 0; i < Project->Count(); ++i)
            EXPECT_EQ(Project->GetModel(i)->Hollant()->etag_num, 2)
                << "variant " << i << ", added through " << through;
        // Undo also restores the starting state for the next pass: the second round again begins
        // with one floor and must again end with two.
        Project->DoUndo();
        for (int i = 0; i < Project->Count(); ++i) {
            EXPECT_EQ(Project->GetModel(i)->FloorCount(), 1) << i;
            EXPECT_EQ(Project->GetModel(i)->Hollant()->etag_num, 1) << i;
        }
    }
}
