// The project tree on the offscreen platform: the node structure and captions, lazy building,
// group refresh, selection following the plan and the plan following the tree, colours,
// progress captions and the search with quoted words.
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/ui/u_FMSTRee.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Gives each test a fresh scenario in its own temporary folder, with the base model active. The
// helpers put doors, rooms and network segments straight into a model's plan; a test then sets up
// a TFMSTRee over the scenario and compares captions, node data and the current item. The tree
// builds its branches only when they are opened, so a test adds its objects before it opens a
// branch, or asks for a refresh afterwards.
class TProjectTreeTest : public ::testing::Test {
protected:
    TProjectTreeTest()
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->New();
        Project->StoreActiveModelIndex(0);
    }

    TFireModel *Base() { return Project->BaseModel(); }

    // Doors differ only in type and AX; the outline is 20 wide, so steps of 30 keep them apart.
    // The list takes ownership and the returned pointer only refers to the stored door.
    TGraphicDoor *AddDoor(TFireModel *AModel, TProemType AType, int AX)
    {
        auto door = std::make_unique<TGraphicDoor>(AType);
        door->SetFloor(0);
        door->Bounds = QPolygon(QRect(AX, 10, 20, 4));
        return AModel->Ovindra()->Doors.Add(std::move(door));
    }

    // Every room gets the same rectangle, which is enough for tests that look only at counts and
    // captions.
    TGraphicRoom *AddRoom(TFireModel *AModel, const QString &AName)
    {
        auto room = std::make_unique<TGraphicRoom>(0);
        room->Bounds = QPolygon(QRect(10, 10, 100, 80));
        room->SetName(AName);
        return AModel->Ovindra()->Rooms.Add(std::move(room));
    }

    // Two nodes (entry and exit) joined by one segment on the first floor.
    static void AddSegment(THollant *ANet, const QString &ACalcPoint = QString())
    {
        // Network nodes are numbered from 1: in an empty network the entry becomes 1 and the exit
        // 2, and a second call gives 3 and 4. The number must be taken before the loop, because
        // each push_back raises the size.
        const int first = ANet->GetNodeSize() + 1;
        for (int k = 0; k < 2; ++k) {
            TNode node;
            node.Init();
            node._type = k == 0 ? ntEnter : ntExit;
            // Floors of the network count from 1, unlike SetFloor(0) on doors and rooms; this node
            // shows up under the first floor node, child 0.
            node.etag = 1;
            // The entry lies at X = 10 and the exit at 10 + 40 = 50. Further segments lie on the
            // same spot, which counting does not mind.
            node.X = 10 + 40 * k;
            node.Y = 10;
            ANet->Node.push_back(std::move(node));
        }
        ANet->AddArea(first, first + 1, atHorizontal);
        // AddArea has just appended the segment, so back() is the new one. An empty text means
        // that the segment has no calculation point.
        ANet->Area.back().CalcPoint = ACalcPoint;
    }

    // Reads the children as they are, in order and with the count that is part of the caption. It
    // expands nothing, so a node not yet built gives an empty list.
    static QStringList Captions(QTreeWidgetItem *ANode)
    {
        QStringList result;
        for (int i = 0; i < ANode->childCount(); ++i)
            result << ANode->child(i)->text(0);
        return result;
    }

    // Returns the first floor of a part: APart 0 is the fire part, 1 the evacuation part. Each
    // level must be expanded before its child is asked for, since child() gives null on a node
    // that is not built yet.
    QTreeWidgetItem *FloorNode(TFMSTRee &ATree, int AModel, int APart)
    {
        QTreeWidgetItem *model = ATree.ModelNode(AModel);
        ATree.ExpandNode(model);
        QTreeWidgetItem *part = model->child(APart);
        ATree.ExpandNode(part);
        return part->child(0);
    }

    // Declared before Project, so it is created first and destroyed last: the scenario needs the
    // path in its constructor and must be gone before the folder is removed.
    QTemporaryDir Dir;
    std::unique_ptr<TFMScenario> Project;
};

TEST_F(TProjectTreeTest, ShowsOneLazyNodePerModel)
{
    Project->AddNewModel(0, true, -1, -1);
    Project->AddNewModel(0, true, -1, -1);
    TFMSTRee tree;
    tree.SetFireModelScenario(Project.get());
    // The base model and the two added ones.
    ASSERT_EQ(tree.topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem *node = tree.ModelNode(i);
        EXPECT_EQ(node->text(0), Project->GetModel(i)->FullName());
        EXPECT_EQ(node->childCount(), 0);
        // Qt by default draws no expand arrow on a node without children, so without this policy
        // the user could not open a lazy node.
        EXPECT_EQ(node->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        const TFMSTreeData *data = TFMSTRee::NodeData(node);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->ItemType, itModel);
        // -2 marks a node whose children are not built; it turns to 0 once the node has been
        // opened.
        EXPECT_EQ(data->ItemIndex, -2);
        EXPECT_EQ(data->ModelIndex, i);
    }
    // The active model's node is the selected one.
    EXPECT_EQ(tree.currentItem(), tree.ModelNode(Project->ActiveModelIndex()));
}

TEST_F(TProjectTreeTest, ExpansionBuildsPartsFloorsAndGroups)
{
    TFMSTRee tree;
    tree.SetFireModelScenario(Project.get());
    QTreeWidgetItem *model = tree.ModelNode(0);
    // Expanding through the item takes the path of a user's click, where FloorNode calls
    // ExpandNode directly.
    model->setExpanded(true);
    ASSERT_EQ(Captions(model), QStringList({"Моделирование пожара", "Моделирование эвакуации"}));
    EXPECT_EQ(TFMSTRee::NodeData(model)->ItemIndex, 0);
    // Opening the model builds one level only: the part nodes exist, but still carry the mark of
    // an unbuilt node.
    EXPECT_EQ(TFMSTRee::NodeData(model->child(0))->ItemIndex, -2);

    model->child(0)->setExpanded(true);
    ASSERT_EQ(model->child(0)->childCount(), Base()->FloorCount());
    QTreeWidgetItem *floor = model->child(0)->child(0);
    EXPECT_EQ(floor->text(0), Base()->FloorName(0));
    EXPECT_EQ(TFMSTRee::NodeData(floor)->ItemType, it_XQFloor);
    // An empty group shows its bare name, never "(0)".
    EXPECT_EQ(Captions(floor), QStringList({"Помещения", "Проемы", "Окна", "Расчетные точки"}));
    // A group such as this one has no data, so code that walks the tree must expect null from
    // NodeData.
    EXPECT_EQ(TFMSTRee::NodeData(floor->child(0)), nullptr);

    model->child(1)->setExpanded(true);
    QTreeWidgetItem *evac = model->child(1)->child(0);
    EXPECT_EQ(TFMSTRee::NodeData(evac)->ItemType, it_YVFloor);
    EXPECT_EQ(Captions(evac), QStringList({"Участки", "Узлы", "Расчетные точки"}));
    EXPECT_EQ(Captions(evac->child(1)), QStringList({"Входы", "Выходы", "Пути"}));
}

TEST_F(TProjectTreeTest, DoorsAndWindowsAreCountedAndNumberedApart)
{
    AddDoor(Base(), ptDoor, 10);
    AddDoor(Base(), ptWindow, 40);
    AddDoor(Base(), ptDoor, 70);
    AddDoor(Base(), ptOpening, 100);
    AddRoom(Base(), QStringLiteral("Зал"));
    TFMSTRee tree;
    tree.SetFireModelScenario(Project.get());
    QTreeWidgetItem *floor = FloorNode(tree, 0, 0);
    // All four objects share the Doors list at indexes 0 to 3. Indexes 0, 2 and 3 (door, door,
    // opening) fall into the second group and index 1, the window, into the third.
    EXPECT_EQ(Captions(floor), QStringList({"Помещения (1)", "Проемы (3)", "Окна (1)", "Расчетные точки"}));
    EXPECT_EQ(Captions(floor->child(1)), QStringList({"Проём 1", "Проём 2", "Проём 3"}));
    EXPECT_EQ(Captions(floor->child(2)), QStringList({"Окно 1"}));
    const TFMSTreeData *window = TFMSTRee::NodeData(floor->child(2)->child(0));
    EXPECT_EQ(window->ItemType, it_XQDoor);
    // The index is the place in the shared Doors list and not the number in the caption: "Окно 1"
    // is the first window, yet stands at index 1 after a door.
    EXPECT_EQ(window->ItemIndex, 1);
    EXPECT_EQ(window->ItemObject, Base()->Ovindra()->Doors.GetItem(1));
    EXPECT_EQ(floor->child(0)->child(0)->text(0), Base()->Ovindra()->Rooms.GetItem(0)->DispName());
}

TEST_F(TProjectTreeTest, NetworkGroupsKeepOneCountAfterRefreshes)
{
    AddSegment(Base()->Hollant(), QStringLiteral("1"));
    AddSegment(Base()->Hollant());
    TFMSTRee tree;
    tree.SetFireModelScenario(Project.get());
    QTreeWidgetItem *floor = FloorNode(tree, 0, 1);
    // Two segments bring 2 x 2 = 4 nodes, two entries and two exits. Only the first was given a
    // calculation point, hence the count of 1.
    EXPECT_EQ(Captions(floor), QStringList({"Участки (2)", "Узлы (4)", "Расчетные точки (1)"}));
    EXPECT_EQ(Captions(floor->child(1)), QStringList({"Входы (2)", "Выходы (2)", "Пути"}));
    const TFMSTreeData *point = TFMSTRee::NodeData(floor->child(2)->child(0));
    EXPECT_EQ(point->ItemType, it_YVCalcPoint);
    EXPECT_EQ(point->ItemIndex, 1);

    tree.setCurrentItem(floor);
    // Segments also count from 1, so Area[2] is the second one, which had no point until now.
    Base()->Hollant()->Area[2].CalcPoint = QStringLiteral("2");
    tree.TreeViewNodeUpdate(it_YVArea);
    // The second refresh is the real check: if counts were added to the existing caption, or nodes
    // to the existing ones, it would show here.
    tree.TreeViewNodeUpdate(it_YVArea);
    // Looked up again, so that the checks do not rely on the refresh having kept the same item.
    floor = FloorNode(tree, 0, 1);
    EXPECT_EQ(Captions(floor), QStringList({"Участки (2)", "Узлы (4)", "Расчетные точки (2)"}));
    // Refreshing the segments moves the selection from the floor to their group. A group stands
    // for no single object, so the project's selected type is itNone.
    EXPECT_EQ(tree.currentItem(), floor->child(0));
    EXPECT_EQ(Project->SelectedItemType(), itNone);
}

TEST_F(TProjectTreeTest, SelectingANodeChoosesThePlanView)
{
    AddDoor(Base(), ptWindow, 10);
    AddSegment(Base()->Hollant());
    TFMSTRee tree;
    QList<TDrawType> views;
    // Plays the part of the program around the tree: it notes the requested view and applies it to
    // the model. It is set before the scenario, whose setup already selects a node.
    tree.OnDrawTypeCommand = [&](TDrawType AType) {
        views << AType;
        Base()->SetDrawType(AType, false);
    };
    tree.SetFireModelScenario(Project.get());
    QTreeWidgetItem *windowNode = FloorNode(tree, 0, 0)->child(2)->child(0);
    tree.setCurrentItem(windowNode);
    // last() must not be called on an empty list, so the test stops here if no view was requested.
    ASSERT_FALSE(views.isEmpty());
    EXPECT_EQ(views.last(), dtOvindra);
    EXPECT_EQ(Project->SelectedItemType(), it_XQDoor);

    QTreeWidgetItem *segmentNode = FloorNode(tree, 0, 1)->child(0)->child(0);
    tree.setCurrentItem(segmentNode);
    EXPECT_EQ(views.last(), dtHollant);
    EXPECT_EQ(Project->SelectedItemType(), it_YVArea);
    // The choice reaches the plan's own object too, here the first segment.
    EXPECT_TRUE(Base()->Hollant()->Area[1].select);

    tree.setCurrentItem(tree.ModelNode(0));
    EXPECT_EQ(views.last(), dtAll);
}

TEST_F(TProjectTreeTest, SelectingAModelNodeActivatesTheModel)
{
    Project->AddNewModel(0, true, -1, -1);
    TFMSTRee tree;
    tree.SetFireModelScenario(Project.get());
    tree.setCurrentItem(tree.ModelNode(1));
    EXPECT_EQ(Project->ActiveModelIndex(), 1);
    // Going back as well checks a real change, whichever model was active at the start.
    tree.setCurrentItem(tree.ModelNode(0));
    EXPECT_EQ(Project->ActiveModelIndex(), 0);
}

TEST_F(TProjectTreeTest, FollowsThePlanSelection)
{
    AddSegment(Base()->Hollant());
    Project->AddNewModel(0, true, -1, -1);
    TFMSTRee tree;
    tree.SetFireModelScenario(Project.get());

    // Short mode: a fire-plan object selected while the evacuation part is shown moves the
    // selection up to that part.
    QTreeWidgetItem *segments = FloorNode(tree, 0, 1)->child(0);
    // The current node lies deep inside the evacuation part, so that a move up to the part can be
    // seen.
    tree.setCurrentItem(segments);
    // The plan holds no rooms at all: short mode finds its target without looking for the object.
    tree.TreeViewXQSelectedUpdate(Base(), it_XQRoom, 0);
    EXPECT_EQ(tree.currentItem(), tree.ModelNode(0)->child(1));

    // Another model's selection moves to its model node.
    tree.TreeViewXQSelectedUpdate(Project->GetModel(1), it_YVArea, 1);
    EXPECT_EQ(tree.currentItem(), tree.ModelNode(1));

    // Find mode goes down to the object's node.
    tree.SetShortSelectUpdate(false);
    // Starting at the model node makes the search go down through part, floor and group by itself.
    tree.setCurrentItem(tree.ModelNode(0));
    tree.TreeViewXQSelectedUpdate(Base(), it_YVExit, 2);
    QTreeWidgetItem *found = tree.currentItem();
    ASSERT_NE(TFMSTRee::NodeData(found), nullptr);
    EXPECT_EQ(TFMSTRee::NodeData(found)->ItemType, it_YVExit);
    // Node 1 is the entry and node 2 the exit of the single segment.
    EXPECT_EQ(TFMSTRee::NodeData(found)->ItemIndex, 2);
    EXPECT_EQ(Project->SelectedItemType(), it_YVExit);

    // A missing object leaves the group selected.
    tree.TreeViewXQSelectedUpdate(Base(), it_YVExit, 99);
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Выходы (1)"));
    // The exit found before must not stay selected in the project when the new one does not exist.
    EXPECT_EQ(Project->SelectedItemType(), itNone);
}

TEST_F(TProjectTreeTest, FollowsTheViewAndTheFloor)
{
    // The fire plan and the network are each given their second floor separately.
    Base()->Ovindra()->AddFloor();
    Base()->Hollant()->AddEtag();
    TFMSTRee tree;
    tree.SetFireModelScenario(Project.get());
    tree.TreeViewDrawTypeUpdate(dtHollant);
    EXPECT_EQ(tree.currentItem(), tree.ModelNode(0)->child(1));
    // The floor index counts from 0 here, so 1 is the second floor and matches child(1) of the
    // part.
    tree.TreeViewFloorUpdate(dtHollant, 1);
    EXPECT_EQ(tree.currentItem(), tree.ModelNode(0)->child(1)->child(1));
    EXPECT_EQ(Project->SelectedItemType(), it_YVFloor);
    tree.TreeViewDrawTypeUpdate(dtAll);
    EXPECT_EQ(tree.currentItem(), tree.ModelNode(0));
}

TEST_F(TProjectTreeTest, ColoursShowResultsAndExcludedModels)
{
    Project->AddNewModel(0, true, -1, -1);
    TFMSTRee tree;
    tree.SetFireModelScenario(Project.get());
    TFireModel *scenario = Project->GetModel(1);
    scenario->SetInCalc(false);
    EXPECT_EQ(tree.NodeColor(tree.ModelNode(1)), QColor(Qt::gray));
    // An invalid colour means that the node has no colour of its own.
    EXPECT_FALSE(tree.NodeColor(tree.ModelNode(0)).isValid());

    tree.ExpandNode(tree.ModelNode(1));
    QTreeWidgetItem *fire = tree.ModelNode(1)->child(0);
    EXPECT_FALSE(tree.NodeColor(fire).isValid());
    scenario->Ovindra()->XqResultInfo()->Setup();
    // The colour is worked out at the time of the question, so no refresh is needed after Setup().
    // The model is still excluded from the calculation, but grey belongs to its own node and does
    // not hide the results of the fire part.
    EXPECT_EQ(tree.NodeColor(fire), QColor(Qt::darkGreen));
    EXPECT_FALSE(tree.NodeColor(tree.ModelNode(1)->child(1)).isValid());
}

TEST_F(TProjectTreeTest, ProgressCaptions)
{
    TFMSTRee tree;
    tree.SetFireModelScenario(Project.get());
    const QString name = Base()->FullName();
    // The rows fix which flag wins. A terminated run at 100 reads as done unless Stopped is set,
    // an error hides the interruption, and waiting is shown only while the run is not terminated.
    const struct {
        int Progress;
        bool Terminated;
        bool Error;
        QString Caption;
        bool Stopped = false;
        bool Waiting = false;
    } cases[] = {
        {45, false, false, name + " (45%)"},
        {45, true, false, name + " (45% Прервано)"},
        {100, true, false, name + " (100% Выполнено)"},
        {70, true, true, name + " (70% Ошибка)"},
        // stopped in the last half percent: 100 % shown, nothing kept
        {100, true, false, name + " (100% Прервано)", true},
        // not started: waits for memory the other runs hold
        {0, false, false, name + " (ожидает очереди)", false, true},
        // stopped while it waited
        {0, true, false, name + " (0% Прервано)", true, true},
    };
    // All rows go through one tree, so each call must build the caption anew instead of adding to
    // the one before.
    for (const auto &c : cases) {
        tree.UpdateScenarioProgress(Base(), c.Progress, c.Terminated, c.Error, c.Stopped, c.Waiting);
        EXPECT_EQ(tree.ModelNode(0)->text(0), c.Caption);
    }
}

TEST_F(TProjectTreeTest, SearchWordsKeepQuotedSpaces)
{
    // Words come back in upper case, which makes the search ignore case.
    EXPECT_EQ(TFMSTRee::SearchWords(QStringLiteral("  лест площ ")), QStringList({"ЛЕСТ", "ПЛОЩ"}));
    EXPECT_EQ(TFMSTRee::SearchWords(QStringLiteral("\"Проём 2\" этаж")), QStringList({"ПРОЁМ 2", "ЭТАЖ"}));
    EXPECT_TRUE(TFMSTRee::SearchWords(QStringLiteral("   ")).isEmpty());
}

TEST_F(TProjectTreeTest, SearchBuildsLazyNodesAndSkipsTheStart)
{
    AddDoor(Base(), ptDoor, 10);
    AddDoor(Base(), ptDoor, 40);
    TFMSTRee tree;
    tree.SetFireModelScenario(Project.get());
    // Nothing is built yet, so the search below can succeed only by building the branches it walks
    // through.
    EXPECT_EQ(tree.ModelNode(0)->childCount(), 0);

    QTreeWidgetItem *first = tree.SearchByText(nullptr, QStringLiteral("\"проём 2\""), false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(0), QStringLiteral("Проём 2"));
    // Without quotes, both words are searched apart: "Проём 1" holds neither "2".
    QTreeWidgetItem *any = tree.SearchByText(nullptr, QStringLiteral("проём"), true);
    ASSERT_NE(any, nullptr);
    // The group "Проемы (2)" comes earlier in the walk but does not match: it is spelled with "е",
    // and "е" and "ё" are different letters to the search.
    EXPECT_EQ(any->text(0), QStringLiteral("Проём 1"));
    EXPECT_EQ(tree.currentItem(), any);
    // The walk goes on after the given node; otherwise the start, which matches too, would be
    // found again and again.
    QTreeWidgetItem *next = tree.SearchByText(any, QStringLiteral("проём"), false);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->text(0), QStringLiteral("Проём 2"));
    // "Проём 2" is the last match and the search does not go round to the beginning.
    EXPECT_EQ(tree.SearchByText(next, QStringLiteral("проём"), false), nullptr);
    // Blank text gives no words, and no words match nothing rather than everything.
    EXPECT_EQ(tree.SearchByText(nullptr, QStringLiteral("  "), false), nullptr);
}

TEST_F(TProjectTreeTest, SearchFindsALandingByTwoWords)
{
    // The landings group is expected under this evacuation model type. The project's options
    // change first and are then handed to the base model, both before the tree is built.
    Project->CommonFMOptions()->SetYVModelType(yvISM);
    Base()->StoreCommonOptions(Project->CommonFMOptions());
    auto landing = std::make_unique<TEntryWay>();
    landing->SetFloor(0);
    landing->Bounds = QPolygon(QRect(10, 10, 40, 40));
    landing->SetName(QStringLiteral("А"));
    Base()->Ovindra()->EntryList().Add(std::move(landing));
    TFMSTRee tree;
    tree.SetFireModelScenario(Project.get());
    // The group comes first in the walk, then its landing.
    QTreeWidgetItem *group = tree.SearchByText(nullptr, QStringLiteral("лест площ"), true);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(0), QStringLiteral("Лестничные площадки (1)"));
    // Both captions contain both words, so only the group passed as the start makes the search
    // move on to the landing.
    QTreeWidgetItem *found = tree.SearchByText(group, QStringLiteral("лест площ"), true);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->text(0), QStringLiteral("Лестничная площадка А"));
    EXPECT_EQ(TFMSTRee::NodeData(found)->ItemType, it_ISMEntry);
}

TEST_F(TProjectTreeTest, ClearAndRebuildKeepNoStaleNodes)
{
    TFMSTRee tree;
    tree.SetFireModelScenario(Project.get());
    // Opens the node so that the rebuild has built children to throw away, not just a bare top
    // node.
    tree.ExpandNode(tree.ModelNode(0));
    Project->AddNewModel(0, true, -1, -1);
    tree.SetFireModelScenario(Project.get());
    // The base model and the added one; 3 would mean that the old node survived the rebuild.
    EXPECT_EQ(tree.ModelNodeCount(), 2);
    EXPECT_EQ(tree.topLevelItemCount(), 2);
    tree.SetFireModelScenario(nullptr);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    // After a null scenario an index without a node gives null instead of a leftover item.
    EXPECT_EQ(tree.ModelNode(0), nullptr);
}

} // namespace
