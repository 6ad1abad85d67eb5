// The room dialog from the running main window: a double click on a room in the plan opens it,
// and what it changes shows in the plan and the project tree.
#include "ShellFixture.h"
#include "shell/PropsPrompts.h"

#include "plan/u_GraphicXQ.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_FMSTRee.h"
#include "project/ui/u_ModelViewer.h"
#include "shell/ui/props/u_RoomParams.h"
#include "shell/ui/u_ShellDialogs.h"
#include "shell/ui/u_SystemError.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Works on the shell's real window: the tests reach the project, the plan viewer and the model
// tree through it and act by mouse events. The helpers dereference what they find, so the window
// must be started before they are called.
class TRoomParamsUse : public TShellTest {
protected:
    void TearDown() override
    {
        TShellTest::TearDown();
        // Reset only after the shell is gone, so an error shown while it closes still reaches the
        // test's handler.
        SetSystemErrorShower(nullptr);
    }
    TFMScenario &Project() { return *Window().FireModelScenario(); }
    TModelViewer &Viewer() { return *Window().findChild<TModelViewer *>(QStringLiteral("ModelViewer")); }
    QTreeWidget &Tree() { return *Window().findChild<TFMSTRee *>(QStringLiteral("ModelTree")); }

    // Opens every branch (the tree fills a branch when it opens), then looks for the text.
    bool TreeShows(const QString &AText)
    {
        // Opening a branch can add items that are closed themselves, so passes repeat until one
        // finds nothing left to open.
        for (bool opened = true; opened;) {
            opened = false;
            for (QTreeWidgetItemIterator it(&Tree()); *it; ++it)
                if (!(*it)->isExpanded()) {
                    (*it)->setExpanded(true);
                    opened = true;
                }
        }
        // Looks for part of the text in the first column, so a name is found even with other words
        // around it.
        for (QTreeWidgetItemIterator it(&Tree()); *it; ++it)
            if ((*it)->text(0).contains(AText))
                return true;
        return false;
    }

    // A point of the viewport over the room, as the viewer maps it.
    QPoint ControlPointIn(const TGraphicRoom &ARoom)
    {
        QWidget *port = Viewer().viewport();
        // The viewer maps only from control to bitmap, so the viewport is searched in steps of 4
        // pixels for a point that lands in the room, at least 8 units inside its bounding box and
        // so away from the walls. A room out of view gives (-1, -1), which the caller must check.
        for (int y = 0; y < port->height(); y += 4)
            for (int x = 0; x < port->width(); x += 4) {
                int bx = 0, by = 0;
                Viewer().ControlToBitmap(x, y, bx, by);
                if (ARoom.InPlace(QPoint(bx, by)) &&
                    ARoom.BoundsRect().adjusted(8, 8, -8, -8).contains(bx, by))
                    return {x, y};
            }
        return {-1, -1};
    }
};

// Sends the four events of a real double click in order. A release reports the left button as its
// cause but no button as still held.
void DoubleClick(QWidget *w, const QPoint &pos)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

} // namespace

TEST_F(TRoomParamsUse, ADoubleClickOnARoomOpensItsDialogAndTheNewNameShows)
{
    // An error box fails the test with its text instead of waiting for someone to close it.
    SetSystemErrorShower([](const QString &m) { ADD_FAILURE() << "error box: " << m.toStdString(); });
    Start();
    Window().resize(1200, 900);
    Window().show();
    QApplication::setActiveWindow(&Window());
    QApplication::processEvents();
    Act("act_ViewOvindra")->trigger();
    Actions().UpdateActions();
    QApplication::processEvents();
    // Two rooms where the plan view looks.
    int cx = 0, cy = 0;
    Viewer().ControlToBitmap(Viewer().viewport()->width() / 2, Viewer().viewport()->height() / 2, cx, cy);
    TFireModel *base = Project().BaseModel();
    TGraphicRoom *room = nullptr;
    for (const char *name : {"Кухня", "Холл"}) {
        auto r = std::make_unique<TGraphicRoom>(0);
        // The first room spans cx - 130 to cx - 10 and the second cx to cx + 120, leaving a gap of
        // 10 around the view's centre. After the loop room points to the second, "Холл", the one
        // that is clicked.
        r->Bounds = QPolygon(QRect(room ? cx : cx - 130, cy - 50, 120, 100));
        r->SetName(QString::fromUtf8(name));
        room = base->Ovindra()->Rooms.Add(std::move(r));
        base->Ovindra()->SetupParent(room);
    }
    // The rooms were added directly to the plan and not by an edit, so the tree is told to refresh
    // by hand.
    Project().OnTreeViewUpdate(&Project(), TTDItemTypes());
    QApplication::processEvents();
    // Without the old name in the tree now, its absence at the end would prove nothing.
    ASSERT_TRUE(TreeShows(QStringLiteral("Холл")));

    QString opened;
    prompts.Run = RunProps([&](QDialog &AHost, TPropsFormBase &AForm) {
        opened = QString::fromLatin1(AForm.metaObject()->className());
        auto *name = AForm.findChild<QLineEdit *>(QStringLiteral("EditName"));
        EXPECT_NE(name, nullptr);
        if (name) {
            name->selectAll();
            // The whole text is selected, so the insert replaces the old name.
            name->insert(QStringLiteral("Столовая"));
        }
        AForm.OkButton()->click();
        return AHost.result();
    });
    const QPoint at = ControlPointIn(*room);
    ASSERT_GE(at.x(), 0);
    DoubleClick(Viewer().viewport(), at);
    QApplication::processEvents();

    EXPECT_EQ(opened, QStringLiteral("Tf_RoomParams"));
    EXPECT_EQ(room->Name(), QStringLiteral("Столовая"));
    EXPECT_TRUE(TreeShows(QStringLiteral("Столовая")));
    EXPECT_FALSE(TreeShows(QStringLiteral("Холл")));
    EXPECT_TRUE(Project().NeedSave());
    // Action states are refreshed on request, so this comes before the look at Undo.
    Actions().UpdateActions();
    EXPECT_TRUE(Act("act_EditUnDo")->isEnabled());
}
