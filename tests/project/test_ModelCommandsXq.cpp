// The fire-plan commands of a variant on a real project: copy, cut, paste through the system
// clipboard with the kind filters of the variant's type, delete, select all, re-announcing the
// selection, unions, and the undo step each change makes.
#include "plan/SelectUtils.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_ModelCommands.h"
#include "project/u_UndoRedo.h"

#include "base/u_Errors.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

class TFakeKindQuestion : public IModelBeforeChange {
public:
    void ModelBeforeChange(TFireModel *, TTDItemType AObjectType, bool &ACanChange) override
    {
        Asked.append(AObjectType);
        ACanChange = !Refused.contains(AObjectType);
    }
    QList<TTDItemType> Refused;
    QList<TTDItemType> Asked;
};

class TModelCommandsXqTest : public ::testing::Test {
protected:
    TModelCommandsXqTest()
    {
        QGuiApplication::clipboard()->clear();
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->SetOnModelBeforeChange(&Question);
        Project->New();
        Room1 = AddRoom(QRect(10, 10, 100, 80));
        Room2 = AddRoom(QRect(110, 10, 100, 80));
        Door = AddDoor(ptDoor, QRect(105, 40, 10, 20));
        Window = AddDoor(ptWindow, QRect(10, 40, 4, 20));
        Project->AddNewModel(0, true, -1, -1);
        Show(0);
        Question.Asked.clear();
    }

    ~TModelCommandsXqTest() override
    {
        Detach();
        QGuiApplication::clipboard()->clear();
    }

    TFireModel *Base() { return Project->BaseModel(); }
    TFireModel *Scenario() { return Project->GetModel(1); }
    int UndoPos() { return Project->UndoRedo()->CurPos(); }

    void Detach()
    {
        for (int i = 0; i < Project->Count(); ++i) {
            Project->GetModel(i)->SetSelection(nullptr);
            Project->GetModel(i)->Ovindra()->SetSelection(nullptr);
        }
    }

    // As the viewer shows a variant: its one selection goes to the variant and its plan (the
    // variant's scenario rule comes last), in the fire-plan view.
    void Show(int AIndex)
    {
        Detach();
        Project->StoreActiveModelIndex(AIndex);
        TFireModel *model = Project->GetModel(AIndex);
        model->Ovindra()->SetSelection(&Selection);
        model->SetSelection(&Selection);
        model->SetDrawType(dtOvindra, false);
    }

    // As the plan commits a drawn object: announced (the base model gives the ID), then recorded.
    TGraphicRoom *AddRoom(const QRect &ARect)
    {
        auto newRoom = std::make_unique<TGraphicRoom>(0);
        newRoom->SetName(QStringLiteral("П%1").arg(Base()->Ovindra()->Rooms.Count() + 1));
        newRoom->Bounds = QPolygon(ARect);
        newRoom->Height = 3;
        auto *room = Base()->Ovindra()->Rooms.Add(std::move(newRoom));
        Base()->Ovindra()->DoObjectChange(ct_Add, it_XQRoom, room);
        Base()->UndoChangeForAdd(room);
        return room;
    }

    TGraphicDoor *AddDoor(TProemType AKind, const QRect &ARect)
    {
        auto newDoor = std::make_unique<TGraphicDoor>(AKind);
        newDoor->SetFloor(0);
        newDoor->Bounds = QPolygon(ARect);
        auto *door = Base()->Ovindra()->Doors.Add(std::move(newDoor));
        Base()->Ovindra()->DoObjectChange(ct_Add, Base()->Ovindra()->GetItemType(door), door);
        Base()->UndoChangeForAdd(door);
        return door;
    }

    void Select(TFireModel *AModel, const QList<TClonableObject *> &AObjects)
    {
        AModel->Ovindra()->UnSelectAll();
        for (TClonableObject *obj : AObjects)
            AModel->Ovindra()->SelectObject(AModel->SelfObject(obj), true, false, true);
    }

    static int Alive(auto &AList)
    {
        int count = 0;
        for (auto *item : AList.ToArray())
            count += item->IsAlive() ? 1 : 0;
        return count;
    }

    QTemporaryDir Dir;
    TFakeKindQuestion Question;
    // The viewer's selection outlives the variants.
    TCustomSelection Selection;
    std::unique_ptr<TFMScenario> Project;
    TGraphicRoom *Room1 = nullptr;
    TGraphicRoom *Room2 = nullptr;
    TGraphicDoor *Door = nullptr;
    TGraphicDoor *Window = nullptr;
};

TEST_F(TModelCommandsXqTest, PredicatesFollowSelectionClipboardAndView)
{
    TModelCommands commands(*Base());
    EXPECT_FALSE(commands.CanCopy());
    EXPECT_FALSE(commands.CanDelete());
    EXPECT_FALSE(commands.CanPaste());

    Select(Base(), {Room1});
    EXPECT_TRUE(commands.CanCopy());
    EXPECT_TRUE(commands.CanCute());
    EXPECT_TRUE(commands.CanDelete());
    commands.DoCopy();
    EXPECT_TRUE(commands.CanPaste());
    // Copy alone changes nothing and records nothing.
    EXPECT_TRUE(Question.Asked.isEmpty());
    EXPECT_EQ(Alive(Base()->Ovindra()->Rooms), 2);

    // Our document's name in any letter case enables paste; an ordinary text does not.
    QGuiApplication::clipboard()->setText(QStringLiteral("просто текст"));
    EXPECT_FALSE(commands.CanPaste());
    QGuiApplication::clipboard()->setText(QStringLiteral("<a>selectedxqclipboardcopy</a>"));
    EXPECT_TRUE(commands.CanPaste());

    Base()->SetDrawType(dtAll, false);
    EXPECT_FALSE(commands.CanCopy());
    EXPECT_FALSE(commands.CanDelete());
    EXPECT_FALSE(commands.CanPaste());
}

TEST_F(TModelCommandsXqTest, PasteIntoBaseModelAsksForEveryKindAndIsOneUndoStep)
{
    TModelCommands commands(*Base());
    Select(Base(), {Room1, Door, Window});
    commands.DoCopy();
    const int pos = UndoPos();
    commands.DoPaste();
    EXPECT_EQ(Question.Asked, (QList<TTDItemType>{it_XQRoom, it_XQDoor, it_XQWindow}));
    EXPECT_EQ(Alive(Base()->Ovindra()->Rooms), 3);
    EXPECT_EQ(Alive(Base()->Ovindra()->Doors), 4);
    EXPECT_EQ(UndoPos(), pos + 1);
    // The copies are new objects of the project and reach the scenario.
    TGraphicRoom *copy = Base()->Ovindra()->Rooms.GetItem(2);
    EXPECT_NE(copy->ID(), 0u);
    EXPECT_NE(copy->ID(), Room1->ID());
    EXPECT_EQ(Alive(Scenario()->Ovindra()->Rooms), 3);
    // The pasted objects are the new selection.
    EXPECT_EQ(Selection.Count(), 3);

    Project->DoUndo();
    EXPECT_EQ(Alive(Base()->Ovindra()->Rooms), 2);
    EXPECT_EQ(Alive(Base()->Ovindra()->Doors), 2);
    EXPECT_EQ(Alive(Scenario()->Ovindra()->Rooms), 2);
}

TEST_F(TModelCommandsXqTest, PasteIntoScenarioTakesOnlyScenarioKinds)
{
    Select(Base(), {Room1, Door, Window});
    TModelCommands(*Base()).DoCopy();
    const int pos = UndoPos();
    Show(1);
    TModelCommands(*Scenario()).DoPaste();
    // Rooms and doors belong to the base model: skipped unasked; the window is asked for.
    EXPECT_EQ(Question.Asked, QList<TTDItemType>{it_XQWindow});
    EXPECT_EQ(Alive(Scenario()->Ovindra()->Rooms), 2);
    EXPECT_EQ(Alive(Scenario()->Ovindra()->Doors), 3);
    EXPECT_EQ(UndoPos(), pos + 1);
    EXPECT_EQ(Alive(Base()->Ovindra()->Doors), 2);

    // A refusal for any object of the buffer pastes nothing.
    Question.Refused = {it_XQWindow};
    TModelCommands(*Scenario()).DoPaste();
    EXPECT_EQ(Alive(Scenario()->Ovindra()->Doors), 3);
    EXPECT_EQ(UndoPos(), pos + 1);
}

TEST_F(TModelCommandsXqTest, RefusedPasteAndForeignClipboardChangeNothing)
{
    TModelCommands commands(*Base());
    Select(Base(), {Room1, Window});
    commands.DoCopy();
    const int pos = UndoPos();
    Question.Refused = {it_XQWindow};
    commands.DoPaste();
    EXPECT_EQ(Question.Asked, (QList<TTDItemType>{it_XQRoom, it_XQWindow}));
    EXPECT_EQ(Alive(Base()->Ovindra()->Rooms), 2);
    EXPECT_EQ(UndoPos(), pos);

    // Another root that names our document inside, and a plain text: nothing, no question.
    Question.Asked.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("<a>SelectedXQClipboardCopy</a>"));
    commands.DoPaste();
    QGuiApplication::clipboard()->setText(QStringLiteral("план"));
    commands.DoPaste();
    EXPECT_TRUE(Question.Asked.isEmpty());
    EXPECT_EQ(Alive(Base()->Ovindra()->Rooms), 2);
    // A damaged document of ours is reported, not pasted.
    QGuiApplication::clipboard()->setText(QStringLiteral("<SelectedXQClipboardCopy><RoomList>"));
    EXPECT_THROW(commands.DoPaste(), EQvError);
    EXPECT_EQ(Alive(Base()->Ovindra()->Rooms), 2);
    EXPECT_EQ(UndoPos(), pos);
}

TEST_F(TModelCommandsXqTest, CutDeletesAsOneStepAndRefusalKeepsTheCopy)
{
    TModelCommands commands(*Base());
    Select(Base(), {Room2, Door});
    Question.Refused = {it_XQDoor};
    const int pos = UndoPos();
    commands.DoCute();
    EXPECT_EQ(Alive(Base()->Ovindra()->Rooms), 2);
    EXPECT_EQ(Alive(Base()->Ovindra()->Doors), 2);
    EXPECT_EQ(UndoPos(), pos);
    EXPECT_TRUE(commands.CanPaste());

    Question.Refused.clear();
    commands.DoCute();
    EXPECT_FALSE(Room2->IsAlive());
    EXPECT_FALSE(Door->IsAlive());
    EXPECT_TRUE(Selection.IsEmpty());
    EXPECT_EQ(UndoPos(), pos + 1);
    EXPECT_FALSE(dynamic_cast<TGraphicRoom *>(Scenario()->SelfObject(Room2->ID()))->IsAlive());

    Project->DoUndo();
    EXPECT_TRUE(Room2->IsAlive());
    EXPECT_TRUE(Door->IsAlive());

    // What was cut pastes back as a copy.
    commands.DoPaste();
    EXPECT_EQ(Alive(Base()->Ovindra()->Rooms), 3);
}

TEST_F(TModelCommandsXqTest, DeleteGoesByViewAndScenarioRule)
{
    TModelCommands commands(*Base());
    Select(Base(), {Window});
    Base()->SetDrawType(dtAll, false);
    commands.DoDelete(itNone);
    EXPECT_TRUE(Window->IsAlive());

    Base()->SetDrawType(dtOvindra, false);
    const int pos = UndoPos();
    commands.DoDelete(itNone);
    EXPECT_FALSE(Window->IsAlive());
    EXPECT_EQ(Question.Asked, QList<TTDItemType>{it_XQWindow});
    EXPECT_EQ(UndoPos(), pos + 1);

    // A scenario may not delete the base model's rooms.
    Show(1);
    TModelCommands scenario(*Scenario());
    Select(Scenario(), {Room1});
    EXPECT_FALSE(scenario.CanDelete());
    EXPECT_TRUE(scenario.CanCopy());
}

TEST_F(TModelCommandsXqTest, SelectAllUpdateSelectedAndSelectObject)
{
    TModelCommands commands(*Base());
    commands.DoSelectAll();
    EXPECT_EQ(Selection.Count(), 4);

    // Re-announcing works for exactly one selected object.
    QList<std::pair<TTDItemType, int>> announced;
    Base()->Ovindra()->OnObjectSelect = [&](TTDItemType AType, int AIndex) {
        announced.append({AType, AIndex});
    };
    commands.UpdateSelected();
    EXPECT_TRUE(announced.isEmpty());

    commands.XQ_SelectObject(Room2);
    EXPECT_EQ(Selection.Count(), 1);
    EXPECT_TRUE(Selection.IsSelectedObject(Room2));
    EXPECT_TRUE(announced.isEmpty());
    commands.UpdateSelected();
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0].first, it_XQRoom);
    EXPECT_TRUE(Selection.IsSelectedObject(Room2));

    // Only plan objects are selected.
    commands.XQ_SelectObject(Base());
    EXPECT_TRUE(Selection.IsSelectedObject(Room2));
}

TEST_F(TModelCommandsXqTest, RefusedUnionChangesNothing)
{
    TModelCommands commands(*Base());
    Select(Base(), {Room1, Room2});
    Question.Refused = {it_XQRoom};
    const int pos = UndoPos();
    commands.XQ_UnionRoom();
    EXPECT_EQ(Question.Asked, QList<TTDItemType>{it_XQRoom});
    EXPECT_EQ(Room1->UnionRoom(), nullptr);
    EXPECT_EQ(Base()->Ovindra()->RoomUnionList().Count(), 0);
    EXPECT_EQ(UndoPos(), pos);
}

} // namespace
