// Copying a draft item's measured values onto plan objects: which kinds suit which objects, what
// is copied, and that a transfer is one undo step that asks first and reaches the scenarios.
#include "draft/u_DraftTransmit.h"
#include "plan/u_GraphicXQ.h"
#include "project/ProjectFakes.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Copies measured sizes from draft items onto plan objects, first with a bare transmitter on loose
// objects, then through DraftItemTransmitTo on a whole project. The constructor builds a base
// model with two rooms and a door and only then adds the scenario, so the scenario has
// counterparts for all three. Tests change the base model, look the counterpart up by ID and undo
// through the project. The fake question records what was asked and can refuse the change.
class DraftTransmit : public ::testing::Test {
protected:
    DraftTransmit()
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->SetOnModelBeforeChange(&Question);
        Project->New();
        Base = Project->BaseModel();
        Room1 = AddRoom();
        Room2 = AddRoom();
        Door = AddDoor(ptWindow);
        Scenario = Project->AddNewModel(0, true, -1, -1);
        Project->StoreActiveModelIndex(0);
        // Building the project may have asked questions of its own; clearing them lets a test tell
        // whether the transfer asked.
        Question.Asked.clear();
    }
    TGraphicRoom *AddRoom()
    {
        auto room = std::make_unique<TGraphicRoom>(0);
        room->Bounds = QPolygon(QRect(10, 10, 100, 80));
        room->Height = 3;
        auto *added = Base->Ovindra()->Rooms.Add(std::move(room));
        Base->Ovindra()->DoObjectChange(ct_Add, it_XQRoom, added);
        // The addition is recorded as an undo step of its own, so one undo after a transfer takes
        // back the new sizes and leaves the room in place.
        Base->UndoChangeForAdd(added);
        return added;
    }
    TGraphicDoor *AddDoor(TProemType AKind)
    {
        auto door = std::make_unique<TGraphicDoor>(AKind);
        // The door starts at x = 110, where the rooms' right side lies (10 + 100), and spans y
        // from 40 to 60, within their 10 to 90.
        door->Bounds = QPolygon(QRect(110, 40, 4, 20));
        auto *added = Base->Ovindra()->Doors.Add(std::move(door));
        Base->Ovindra()->SetupParent(added);
        Base->Ovindra()->DoObjectChange(ct_Add, Base->Ovindra()->GetItemType(added), added);
        Base->UndoChangeForAdd(added);
        return added;
    }
    template <class T> T *InScenario(const T *AObject)
    {
        // A base object and its copy in the scenario share one ID. The result is null when the
        // scenario has no such object or has one of another class.
        return dynamic_cast<T *>(Scenario->ScenarioMapping()->GetObject(AObject->ID()));
    }

    // Members are destroyed in reverse order, so the project goes first, while the folder it works
    // in and the question it points to still exist. Keep Dir and Question above it.
    QTemporaryDir Dir;
    TFakeQuestion Question;
    std::unique_ptr<TFMScenario> Project;
    TFireModel *Base = nullptr, *Scenario = nullptr;
    TGraphicRoom *Room1 = nullptr, *Room2 = nullptr;
    TGraphicDoor *Door = nullptr;
};

TEST_F(DraftTransmit, ValuesByKindAndTarget)
{
    TDraftItemRoom room;
    room.Height = 4.2;
    TDraftItemDoor door;
    door.Width = 0.9;
    door.Height = 2.1;
    TDraftItemOpening window;
    window.Width = 1.5;
    window.Height = 1.2;
    window.OpeningType = otWindow;
    TDraftItemOpening opening;
    opening.OpeningType = otOpening;
    opening.Width = 2;
    opening.Height = 2.5;
    TDraftItemMan man;
    TDraftItemComment note(itCommentary);

    // Before differs from After in the rows where the door is taken, so a change of ProemType
    // shows. Width and Height are compared for those rows alone; 0.8 and 2.0 are the sizes a new
    // door starts with.
    struct {
        TDraftItem *Item;
        TProemType Before, After;
        double Width, Height;
        bool DoorTaken, RoomTaken;
    } const cases[] = {
        {&door, ptWindow, ptDoor, 0.9, 2.1, true, false},
        {&window, ptDoor, ptWindow, 1.5, 1.2, true, false},
        {&opening, ptWindow, ptOpening, 2, 2.5, true, false},
        {&room, ptDoor, ptDoor, 0.8, 2.0, false, true},
        {&man, ptDoor, ptDoor, 0.8, 2.0, false, false},
        {&note, ptDoor, ptDoor, 0.8, 2.0, false, false},
    };
    // Both targets are made anew for each row, so no value carries over from the item before.
    for (const auto &c : cases) {
        TGraphicDoor target(c.Before);
        TGraphicRoom roomTarget(0);
        TDraftItemFMTransmitter t(c.Item);
        // "ALL" asks for everything the item can give; for a door that includes ProemType as well
        // as the sizes.
        t.AddParam(QStringLiteral("ALL"));
        EXPECT_EQ(t.Transmit(&target), c.DoorTaken) << int(c.Item->ItemType());
        EXPECT_EQ(t.Transmit(&roomTarget), c.RoomTaken) << int(c.Item->ItemType());
        if (c.DoorTaken) {
            EXPECT_EQ(target.ProemType, c.After);
            EXPECT_DOUBLE_EQ(target.Width, c.Width);
            EXPECT_DOUBLE_EQ(target.Height, c.Height);
        }
    }
    TGraphicRoom roomTarget(0);
    TDraftItemFMTransmitter t(&room);
    t.AddParam(QStringLiteral("ALL"));
    ASSERT_TRUE(t.Transmit(&roomTarget));
    EXPECT_DOUBLE_EQ(roomTarget.Height, 4.2);

    // Without parameters a suitable target still answers True but takes nothing; one name only.
    TGraphicDoor target(ptWindow);
    TDraftItemFMTransmitter none(&door);
    // The answer tells whether the target suits the item, not whether anything was changed.
    EXPECT_TRUE(none.Transmit(&target));
    EXPECT_EQ(target.ProemType, ptWindow);
    EXPECT_DOUBLE_EQ(target.Width, 0.8);
    TDraftItemFMTransmitter widthOnly(&door);
    // The name is given in lower case. With width alone the door goes from 0.8 to 0.9, while its
    // height stays 2.0 and its ProemType stays ptWindow.
    widthOnly.AddParam(QStringLiteral("width"));
    EXPECT_TRUE(widthOnly.Transmit(&target));
    EXPECT_EQ(target.ProemType, ptWindow);
    EXPECT_DOUBLE_EQ(target.Width, 0.9);
    EXPECT_DOUBLE_EQ(target.Height, 2.0);
}

TEST_F(DraftTransmit, ARoomHeightOntoTheSelectionIsOneUndoStepAndReachesTheScenario)
{
    TDraftItemRoom item;
    item.Height = 4.5;
    // A mixed selection is accepted: the two rooms take the height, the door is passed over, and
    // the answer is true because something suited.
    ASSERT_TRUE(DraftItemTransmitTo(Base, &item, {Room1, Room2, Door}));
    EXPECT_FALSE(Question.Asked.isEmpty()) << "the before-change question is asked";
    EXPECT_DOUBLE_EQ(Room1->Height, 4.5);
    EXPECT_DOUBLE_EQ(Room2->Height, 4.5);
    EXPECT_EQ(Door->ProemType, ptWindow) << "the door does not suit a room item";
    ASSERT_NE(InScenario(Room1), nullptr);
    EXPECT_DOUBLE_EQ(InScenario(Room1)->Height, 4.5);
    EXPECT_DOUBLE_EQ(InScenario(Room2)->Height, 4.5);

    Project->DoUndo();
    EXPECT_DOUBLE_EQ(Room1->Height, 3) << "both rooms return in one step";
    EXPECT_DOUBLE_EQ(Room2->Height, 3);
    // The undo reaches the scenario's copy too, not just the base model.
    EXPECT_DOUBLE_EQ(InScenario(Room1)->Height, 3);
    EXPECT_EQ(Base->Ovindra()->Rooms.Count(), 2) << "the step before (the rooms' addition) stays";
}

TEST_F(DraftTransmit, ADoorWidthIsUndoneInOneStepAndReachesTheScenario)
{
    TDraftItemDoor item;
    item.Width = 0.9;
    item.Height = 2.1;
    ASSERT_TRUE(DraftItemTransmitTo(Base, &item, {Door}));
    // The plan's door was a ptWindow; taking values from a door item changes its kind along with
    // its width, and the single undo below returns both.
    EXPECT_EQ(Door->ProemType, ptDoor);
    EXPECT_DOUBLE_EQ(Door->Width, 0.9);
    ASSERT_NE(InScenario(Door), nullptr);
    EXPECT_DOUBLE_EQ(InScenario(Door)->Width, 0.9);
    EXPECT_EQ(InScenario(Door)->ProemType, ptDoor);
    Project->DoUndo();
    EXPECT_DOUBLE_EQ(Door->Width, 0.8);
    EXPECT_EQ(Door->ProemType, ptWindow);
    EXPECT_DOUBLE_EQ(InScenario(Door)->Width, 0.8);
}

TEST_F(DraftTransmit, NothingChangesWithoutSuitableTargetsOrWhenTheQuestionIsRefused)
{
    TDraftItemMan man;
    // Suitability is checked before the question, so a man, which suits neither rooms nor doors,
    // ends the transfer without asking.
    EXPECT_FALSE(DraftItemTransmitTo(Base, &man, {Room1, Door}));
    EXPECT_TRUE(Question.Asked.isEmpty()) << "nothing to change: nothing asked";
    TDraftItemRoom room;
    room.Height = 7;
    // An empty selection, a null item and a null model are answered with false, without a throw.
    EXPECT_FALSE(DraftItemTransmitTo(Base, &room, {}));
    EXPECT_FALSE(DraftItemTransmitTo(Base, nullptr, {Room1}));
    EXPECT_FALSE(DraftItemTransmitTo(nullptr, &room, {Room1}));
    // Here the room does suit, so the refusal alone stops the transfer and the height stays 3.
    Question.Allow = false;
    EXPECT_FALSE(DraftItemTransmitTo(Base, &room, {Room1}));
    EXPECT_DOUBLE_EQ(Room1->Height, 3);
    EXPECT_EQ(DraftTransmitQuestion(room),
              QStringLiteral("Перенести параметры элемента \"Помещение\" в выбранные элементы схемы?"));
}

} // namespace
