// Edits of many plan objects at once as a user makes them in the window, with mouse and keys only:
// rooms and their doors taken in a frame, dragged, undone with Ctrl+Z and redone with Ctrl+Shift+Z;
// each state is saved and the saved description compared.
#include "acceptance/UserDriver.h"
#include "acceptance/WalkSteps.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_FireModel_Scenario.h"

#include <QTemporaryDir>

#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Acceptance;
using namespace WalkSteps;

// Named, not anonymous: the walks are built in unity batches.
namespace PlanEditWalks {

// The first line in which two descriptions differ.
std::string FirstDifference(const QByteArray &AExpected, const QByteArray &AActual)
{
    const QList<QByteArray> a = AExpected.split('\n');
    const QList<QByteArray> b = AActual.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return "строка " + std::to_string(i + 1) + ": ожидалось «" + a.value(i).trimmed().toStdString() +
                   "», сохранено «" + b.value(i).trimmed().toStdString() + "»";
    return "нет";
}

// A drag with the left button held, in small moves as a hand makes it.
void DragOnPlan(QPoint AFrom, QPoint ATo)
{
    QWidget *plan = PlanArea();
    MoveMouse(plan, AFrom);
    QTest::mousePress(plan, Qt::LeftButton, Qt::NoModifier, AFrom);
    for (int step = 1; step <= 8; ++step) {
        QTest::mouseMove(plan, AFrom + (ATo - AFrom) * step / 8);
        Settle(10);
    }
    QTest::mouseRelease(plan, Qt::LeftButton, Qt::NoModifier, ATo);
    Settle(100);
}

// "Файл → Сохранить", and what it saved.
QByteArray SaveAndRead(const QString &AFile)
{
    EXPECT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Сохранить")}));
    // Written on its worker: the status bar shows it until the file is in place.
    EXPECT_TRUE(SaveEnded());
    return SavedDescription(AFile);
}

// The keys pressed in the plan, after a click into its free part as the user comes back to it.
void KeysOnPlan(int AKey, Qt::KeyboardModifiers AMods)
{
    Click(PlanArea(), QPoint(800, 650));
    Settle(50);
    KeyTo(PlanArea(), AKey, AMods);
    Settle(100);
}

// Rooms in rows with a door in each room's right wall, as the project the move was reported on
// holds them: a door's outline stored with its sides the other way round than the program turns
// them, so the doors are mended when the rooms move. Written as the program saves a project.
constexpr int RowRooms = 5;
constexpr int Rows = 2;

void WriteRoomsProject(const QString &AFile)
{
    QTemporaryDir work;
    TFMScenario project(nullptr, work.path());
    project.New();
    TGraphicXQ *plan = project.FetchBaseModel()->Ovindra();
    for (int i = 0; i < RowRooms * Rows; ++i) {
        const int x = 100 + (i % RowRooms) * 120;
        const int y = 100 + (i / RowRooms) * 90;
        auto room = std::make_unique<TGraphicRoom>(0);
        room->SetName(QStringLiteral("Помещение %1").arg(i + 1));
        room->Bounds = QPolygon(QRect(x, y, 110, 80));
        room->Height = 3;
        plan->SetupParent(plan->Rooms.Add(std::move(room)));
        auto door = std::make_unique<TGraphicDoor>(ptDoor);
        door->SetFloor(0);
        door->Bounds = QPolygon(QRect(x + 105, y + 20, 10, 30));
        door->Width = 0.9;
        plan->SetupParent(plan->Doors.Add(std::move(door)));
    }
    project.FetchBaseModel()->FillMapping(true);
    project.SaveToFile(AFile);
}

// The rooms project written as AFile, opened in place of the one open and shown on the fire plan:
// where its first room's corner is seen and the description a save of it writes.
void OpenRoomsProject(const QString &AFile, QPoint &ACorner, QByteArray &ASaved)
{
    WriteRoomsProject(AFile);
    NewProject();
    Step(QStringLiteral("открыть проект с десятью помещениями"), [&] {
        Answer(QStringLiteral("Откр"), FileName(AFile));
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Открыть")}));
        Settle(200);
        ASSERT_TRUE(ToolButton(QStringLiteral("act_ViewOvindra")));
        Settle(100);
        ACorner = FindRoomsCorner(1);
        ASSERT_GE(ACorner.x(), 0) << "помещения не видны на плане";
        ASaved = SaveAndRead(AFile);
        ASSERT_EQ(ASaved.count("<Room "), RowRooms * Rows);
    });
}

// The rooms and doors of the plan whose first room begins at ACorner taken in a frame drawn over
// the free space around them.
void FrameRooms(QPoint ACorner)
{
    DragOnPlan(ACorner - QPoint(40, 40), ACorner + QPoint(RowRooms * 120 + 40, Rows * 90 + 40));
}

// Ctrl+Z and Ctrl+Shift+Z twice: after each undo the saved plan is ABefore, after each redo AAfter.
void UndoRedoTwice(const QString &AFile, const QByteArray &ABefore, const QByteArray &AAfter)
{
    for (int round = 1; round <= 2; ++round) {
        Step(QStringLiteral("Ctrl+Z, раз %1").arg(round), [&] {
            KeysOnPlan(Qt::Key_Z, Qt::ControlModifier);
            const QByteArray undone = SaveAndRead(AFile);
            EXPECT_TRUE(undone == ABefore) << FirstDifference(ABefore, undone);
        });
        Step(QStringLiteral("Ctrl+Shift+Z, раз %1").arg(round), [&] {
            KeysOnPlan(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            const QByteArray redone = SaveAndRead(AFile);
            EXPECT_TRUE(redone == AAfter) << FirstDifference(AAfter, redone);
        });
    }
}

} // namespace PlanEditWalks

class TPlanEditWalk : public TUserWalk {};

// A project of ten rooms with their doors opened; the rooms and doors framed, dragged down and to
// the right, then Ctrl+Z and Ctrl+Shift+Z twice: after each undo the saved plan is the one before
// the drag, after each redo the one the drag made, every room and door of it.
TEST_F(TPlanEditWalk, FramedRoomsDraggedUndoneAndRedoneAreSavedAsTheDragLeftThem)
{
    using namespace PlanEditWalks;
    CurrentWalk() = QStringLiteral("перемещение помещений с дверями, отмена и возврат");
    const QString file = DocumentsFile(QStringLiteral("Перемещение.fmt"));
    QByteArray before;
    QPoint corner;
    OpenRoomsProject(file, corner, before);
    QByteArray moved;
    Step(QStringLiteral("рамка вокруг помещений, перетаскивание"), [&] {
        // The drag starts in the first room away from its name.
        FrameRooms(corner);
        DragOnPlan(corner + QPoint(20, 65), corner + QPoint(60, 185));
        moved = SaveAndRead(file);
        ASSERT_NE(moved, before) << "перетаскивание ничего не изменило";
        EXPECT_EQ(moved.count("<Room "), RowRooms * Rows);
    });
    UndoRedoTwice(file, before, moved);
}

// The same rooms and doors framed, the doors' width typed once for all of them in «Свойства» from
// the plan's popup menu: each door is rebuilt to the new width. Undone and redone twice, the saved
// plan is the one before and the one the edit made, every door rebuilt.
TEST_F(TPlanEditWalk, DoorsWidenedTogetherUndoneAndRedoneAreSavedAsTheEditLeftThem)
{
    using namespace PlanEditWalks;
    CurrentWalk() = QStringLiteral("ширина всех дверей, отмена и возврат");
    const QString file = DocumentsFile(QStringLiteral("Двери.fmt"));
    QByteArray before;
    QPoint corner;
    OpenRoomsProject(file, corner, before);
    QByteArray widened;
    Step(QStringLiteral("рамка вокруг помещений, «Свойства» двери: ширина 1,4 м"), [&] {
        FrameRooms(corner);
        Answer(QStringLiteral("Свойства проемов"), [](TForm &f) {
            // A row of the form: its box applies it, its field lies below the box.
            QCheckBox *apply = nullptr;
            for (QCheckBox *box : f.Widget()->findChildren<QCheckBox *>())
                if (box->isVisible() && Plain(box->text()) == QStringLiteral("Ширина, м:"))
                    apply = box;
            ASSERT_NE(apply, nullptr) << f.Text().toStdString();
            QTest::mouseClick(apply, Qt::LeftButton, Qt::NoModifier, QPoint(6, apply->height() / 2));
            ASSERT_TRUE(apply->isChecked());
            f.TypeInto(apply->parentWidget()->findChild<QLineEdit *>(), QStringLiteral("1,4"));
            f.Press(QStringLiteral("ОК"));
        });
        // The first room's door, in its right wall.
        ASSERT_TRUE(ContextMenuEntry(PlanArea(), corner + QPoint(110, 35), QStringLiteral("Свойства")));
        Settle(100);
        widened = SaveAndRead(file);
        ASSERT_NE(widened, before) << "ширина дверей не изменилась";
        EXPECT_EQ(widened.count("Width=\"1.4\""), RowRooms * Rows) << "не все двери получили ширину";
    });
    UndoRedoTwice(file, before, widened);
}
