// An edit of many objects at once, made the way the window makes it (the variant's mouse, key and
// command handlers): undo and redo give back exactly the plans before and after it (the project's
// description after the edit equals the one after an undo and a redo, twice over), and the edit,
// its undo and its redo each update the project tree once, not once per object. Moves, resizes,
// property edits, deletions and pastes of rooms with their doors, of calculation points and of
// network objects; the project has a scenario, which follows the base model's plan.
#include "ProjectFakes.h"
#include "base/u_Floors.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModelXml.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_ModelCommands.h"
#include "project/u_UndoRedo.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// Named, not anonymous: the test program is built in unity batches.
namespace GroupEditRedo {

class TRedoViewer : public IModelViewer {
public:
    TCustomSelection Frames;

    TCustomSelection *Selection() const override { return const_cast<TCustomSelection *>(&Frames); }
    IXqPainter *XqPainter() const override { return nullptr; }
    IYvPainter *YvPainter() const override { return nullptr; }
    void ClearBitmap(quint32) override {}
    QRect ControlToBitmapViewportRect(int AExtendOffset) const override
    {
        return QRect(0, 0, 2000, 2000).adjusted(-AExtendOffset, -AExtendOffset, AExtendOffset, AExtendOffset);
    }
    void SetToolCursor(int) override {}
};

constexpr Qt::KeyboardModifiers NoKeys = Qt::NoModifier;

// Rooms of a floor in two rows, each room 100 x 80 from (100, 100); their doors sit on the
// walls they share, each room has a calculation point in its upper left part. Along the rows
// runs a network of nodes joined by segments.
constexpr int Columns = 4;
constexpr int RoomW = 100;
constexpr int RoomH = 80;
constexpr int Left = 100;
constexpr int Top = 100;

QRect RoomRect(int ARow, int AColumn)
{
    return QRect(Left + AColumn * RoomW, Top + ARow * RoomH, RoomW, RoomH);
}

// The first line in which two descriptions differ, for a readable failure.
std::string FirstDifference(const QByteArray &AExpected, const QByteArray &AActual)
{
    const QList<QByteArray> a = AExpected.split('\n');
    const QList<QByteArray> b = AActual.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return "line " + std::to_string(i + 1) + ": expected \"" + a.value(i).trimmed().toStdString() +
                   "\", got \"" + b.value(i).trimmed().toStdString() + "\"";
    return "none";
}

struct TRedoProject {
    QTemporaryDir Dir;
    TFakeQuestion Question;
    TRedoViewer Viewer;
    std::unique_ptr<TFMScenario> Project;
    int TreeUpdates = 0;

    TRedoProject()
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->OnTreeViewUpdate = [this](TFMScenario *, TTDItemTypes) { ++TreeUpdates; };
        Project->SetOnModelBeforeChange(&Question);
        Project->New();
        Project->StoreActiveModelIndex(0);
        Model()->SetViewer(&Viewer);
        BuildPlan();
        BuildNetwork();
        Model()->FillMapping(true);
        Project->AddNewModel(0, false, -1, -1);
        Project->StoreActiveModelIndex(0);
        Project->UndoRedo()->Clear();
        Model()->SetDrawType(dtOvindra, false);
    }
    ~TRedoProject() { Model()->SetViewer(nullptr); }

    TFireModel *Model() { return Project->BaseModel(); }
    TGraphicXQ &Plan() { return *Model()->Ovindra(); }
    THollant &Net() { return *Model()->Hollant(); }
    // The description a save writes, without the line of the save's own time.
    QByteArray Description()
    {
        QList<QByteArray> lines = FMScenarioXmlBytes(Project.get()).split('\n');
        lines.removeIf([](const QByteArray &ALine) { return ALine.contains("<AboutThisFile "); });
        return lines.join('\n');
    }

    void BuildPlan()
    {
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < Columns; ++column) {
                const QRect r = RoomRect(row, column);
                auto newRoom = std::make_unique<TGraphicRoom>(0);
                newRoom->SetName(QStringLiteral("Помещение %1").arg(row * Columns + column + 1));
                newRoom->Bounds = QPolygon(r);
                newRoom->Height = 3;
                TGraphicRoom *room = Plan().Rooms.Add(std::move(newRoom));
                Plan().SetupParent(room);
                auto newPoint = std::make_unique<TCalcPoint>(0);
                newPoint->SetName(QString::number(row * Columns + column + 1));
                newPoint->SetParent(room);
                room->CalcPointList()->Add(std::move(newPoint))->SetPos(r.topLeft() + QPoint(20, 20));
                // A door in the wall to the right (within the row) and one in the wall below.
                if (column + 1 < Columns)
                    AddDoor(QRect(r.x() + RoomW - 3, r.y() + 25, 6, 30));
                if (row == 0)
                    AddDoor(QRect(r.x() + 35, r.y() + RoomH - 3, 30, 6));
            }
    }

    void AddDoor(const QRect &ARect)
    {
        auto newDoor = std::make_unique<TGraphicDoor>(ptDoor);
        newDoor->SetFloor(0);
        newDoor->Bounds = QPolygon(ARect);
        newDoor->Width = 0.9;
        Plan().SetupParent(Plan().Doors.Add(std::move(newDoor)));
    }

    void BuildNetwork()
    {
        Net().activ_etag = 1;
        Net().Fasten = false;
        int previous = 0;
        for (int i = 0; i < 6; ++i) {
            Net().MouseXY = QPoint(150 + i * 60, 400);
            Net().AddNode(i == 0 ? ntExit : (i == 5 ? ntEnter : ntNode));
            const int node = Net().GetNodeSize();
            if (previous > 0)
                Net().AddArea(node, previous, atHorizontal);
            previous = node;
        }
    }

    void Press(const QPoint &AAt, Qt::KeyboardModifiers AKeys = NoKeys)
    {
        Model()->DoMouseDown(Qt::LeftButton, AKeys, AAt);
        Model()->DoMouseUp(Qt::LeftButton, AKeys, AAt);
    }
    // A drag with the left button in a few mouse moves, released at the end.
    void Drag(const QPoint &AFrom, const QPoint &ATo, Qt::KeyboardModifiers AKeys = NoKeys)
    {
        Model()->DoMouseDown(Qt::LeftButton, AKeys, AFrom);
        for (int step = 1; step <= 4; ++step)
            Model()->DoMouseMove(Qt::LeftButton, AKeys, AFrom + (ATo - AFrom) * step / 4);
        Model()->DoMouseUp(Qt::LeftButton, AKeys, ATo);
    }
    // Every room and door of the floor in a frame dragged over empty space.
    void FrameAll()
    {
        Drag(QPoint(Left - 40, Top - 40), QPoint(Left + Columns * RoomW + 40, Top + 2 * RoomH + 40));
        ASSERT_EQ(Viewer.Frames.Count(), Plan().Rooms.Count() + Plan().Doors.Count());
    }
    // The network view with every node and segment in a frame.
    void FrameNetwork()
    {
        Model()->SetDrawType(dtHollant, false);
        Drag(QPoint(100, 350), QPoint(600, 450));
        ASSERT_TRUE(Net().HaveSelected());
    }
    QPoint NodeAt(int ANode) { return QPoint(Net().Node[ANode].X, Net().Node[ANode].Y); }
};

struct TGroupEdit {
    const char *Name;
    std::function<void(TRedoProject &)> Edit;
};

const QPoint InsideFirstRoom = RoomRect(0, 0).center() + QPoint(10, 10);

const TGroupEdit GroupEdits[] = {
    {"rooms and doors moved by the mouse",
     [](TRedoProject &P) {
         P.FrameAll();
         P.Drag(InsideFirstRoom, InsideFirstRoom + QPoint(37, 230));
     }},
    {"rooms and doors moved by Ctrl+arrows",
     [](TRedoProject &P) {
         P.FrameAll();
         for (int key : {int(Qt::Key_Right), int(Qt::Key_Right), int(Qt::Key_Down)})
             P.Model()->DoKeyDown(key, Qt::ControlModifier);
         int ctrl = Qt::Key_Control;
         P.Model()->DoKeyUp(ctrl, NoKeys);
     }},
    {"a room resized by its edge among the selected rooms and doors",
     [](TRedoProject &P) {
         P.FrameAll();
         // The middle of the right wall of the last room of the first row.
         const QRect r = RoomRect(0, Columns - 1);
         const QPoint edge(r.x() + r.width(), r.y() + r.height() / 2);
         P.Drag(edge, edge + QPoint(60, 0));
     }},
    {"calculation points moved together",
     [](TRedoProject &P) {
         for (int column = 0; column < Columns; ++column)
             P.Press(RoomRect(0, column).topLeft() + QPoint(20, 20), Qt::ControlModifier);
         ASSERT_EQ(P.Viewer.Frames.Count(), Columns);
         P.Drag(RoomRect(0, 0).topLeft() + QPoint(20, 20), RoomRect(0, 0).topLeft() + QPoint(50, 40));
     }},
    {"the heights of rooms edited together in their properties",
     [](TRedoProject &P) {
         P.FrameAll();
         // A click on a selected room keeps the selection and makes that room the one edited.
         P.Press(InsideFirstRoom);
         P.Project->SetOnModelObjectEdit([](TFireModel *, TTDItemType, TClonableObject *,
                                            TSyncableObjectList *AList, int, bool &AChanged) {
             for (TSyncableObject *object : *AList)
                 if (auto *room = dynamic_cast<TGraphicRoom *>(object))
                     room->Height = 4.5;
             AChanged = true;
         });
         TModelCommands(*P.Model()).DoEdit(it_XQRoom);
     }},
    {"the widths of doors edited together in their properties",
     [](TRedoProject &P) {
         // Each door is rebuilt to its new width in a step of its own, closed inside the edit's
         // open steps: redo gives the rebuilt doors only when it replays the steps in the order
         // they closed.
         P.FrameAll();
         // A click on a selected door makes the doors the objects edited.
         const QRect r = RoomRect(0, 0);
         P.Press(QPoint(r.x() + RoomW, r.y() + 40));
         P.Project->SetOnModelObjectEdit([](TFireModel *, TTDItemType, TClonableObject *,
                                            TSyncableObjectList *AList, int, bool &AChanged) {
             for (TSyncableObject *object : *AList)
                 if (auto *door = dynamic_cast<TGraphicDoor *>(object))
                     door->Width = 1.4;
             AChanged = true;
         });
         TModelCommands(*P.Model()).DoEdit(it_XQDoor);
     }},
    {"rooms and doors deleted",
     [](TRedoProject &P) {
         P.FrameAll();
         TModelCommands(*P.Model()).DoDelete(itNone);
     }},
    {"rooms and doors copied and pasted",
     [](TRedoProject &P) {
         P.FrameAll();
         TModelCommands(*P.Model()).DoCopy();
         TModelCommands(*P.Model()).DoPaste();
     }},
    {"network nodes and segments moved",
     [](TRedoProject &P) {
         P.FrameNetwork();
         P.Drag(P.NodeAt(2), P.NodeAt(2) + QPoint(40, 120));
     }},
    {"network nodes and segments deleted",
     [](TRedoProject &P) {
         P.FrameNetwork();
         TModelCommands(*P.Model()).DoDelete(itNone);
     }},
    {"network nodes and segments copied and pasted",
     [](TRedoProject &P) {
         P.FrameNetwork();
         TModelCommands(*P.Model()).DoCopy();
         TModelCommands(*P.Model()).DoPaste();
     }},
};

} // namespace GroupEditRedo

TEST(GroupEditRedo, RedoGivesExactlyThePlanTheEditMade)
{
    using namespace GroupEditRedo;
    for (const TGroupEdit &edit : GroupEdits) {
        SCOPED_TRACE(edit.Name);
        TRedoProject project;
        const QByteArray before = project.Description();
        const int steps = project.Project->UndoRedo()->CurPos();
        project.TreeUpdates = 0;
        edit.Edit(project);
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_LE(project.TreeUpdates, 1) << "tree updates of the edit";
        const QByteArray after = project.Description();
        ASSERT_NE(after, before) << "the edit changed nothing";
        ASSERT_EQ(project.Project->UndoRedo()->CurPos(), steps + 1) << "the edit is one undo step";
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round == 1 ? "first undo and redo" : "second undo and redo");
            project.TreeUpdates = 0;
            project.Project->DoUndo();
            EXPECT_LE(project.TreeUpdates, 1) << "tree updates of the undo";
            const QByteArray undone = project.Description();
            EXPECT_TRUE(undone == before) << "undo: " << FirstDifference(before, undone);
            project.TreeUpdates = 0;
            project.Project->DoRedo();
            EXPECT_LE(project.TreeUpdates, 1) << "tree updates of the redo";
            const QByteArray redone = project.Description();
            EXPECT_TRUE(redone == after) << "redo: " << FirstDifference(after, redone);
        }
    }
}
