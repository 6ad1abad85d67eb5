// The popup menu of the project tree and of the plan, opened as a user opens it: a right click or
// the menu key delivered through the window system into the window the program builds.
#include "ShellFixture.h"

#include "common/RecordingPrompts.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_FMSTRee.h"
#include "project/ui/u_ModelViewer.h"
#include "risk/uGeneralProject.h"
#include "risk/uScenario.h"
#include "risk/ui/fNewScenario.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/u_ShellDialogs.h"
#include "shell/ui/u_SystemError.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Mouse and keys go to the window, as the window system sends them: the window finds the widget
// under the mouse or with the focus, and a right press brings the context-menu event with it.
void RightClick(QWidget *AWidget, const QPoint &APos)
{
    QWidget *top = AWidget->window();
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, Qt::NoModifier, AWidget->mapTo(top, APos));
}

void LeftClick(QWidget *AWidget, const QPoint &APos)
{
    QWidget *top = AWidget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, AWidget->mapTo(top, APos));
}

void KeyTo(QWidget *AWidget, Qt::Key AKey, Qt::KeyboardModifiers AMods)
{
    AWidget->setFocus();
    QTest::keyClick(AWidget->window()->windowHandle(), AKey, AMods);
}

// Typed key by key (QTest's own typing knows Latin letters only).
void TypeText(QWidget *AWidget, const QString &AText)
{
    for (const QChar ch : AText)
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(type, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(AWidget, &e);
        }
}

// The popup on screen, or nullptr.
QMenu *OpenPopup()
{
    QApplication::processEvents();
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

QStringList ShownItems(QMenu *AMenu)
{
    QStringList r;
    for (QAction *a : AMenu->actions())
        if (a->isVisible() && !a->isSeparator())
            r << a->text();
    return r;
}

QAction *ShownItem(QMenu *AMenu, const QString &AText)
{
    for (QAction *a : AMenu->actions())
        if (a->isVisible() && a->text() == AText)
            return a;
    return nullptr;
}

void ClosePopups()
{
    while (QWidget *p = QApplication::activePopupWidget())
        p->close();
}

// Runs AAct on the modal window of type T as soon as it is open (for at most two seconds).
template <class T> void WhenModal(std::function<void(T *)> AAct)
{
    auto *timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, AAct] {
        auto *modal = qobject_cast<T *>(QApplication::activeModalWidget());
        if (modal == nullptr && ++*ticks < 400)
            return;
        timer->stop();
        timer->deleteLater();
        if (modal != nullptr)
            AAct(modal);
    });
    timer->start(5);
}

const QString kAddScenario = QStringLiteral("Добавить сценарий");

} // namespace

class TPopupMenus : public TShellTest {
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        SetSystemErrorShower([this](const QString &m) { errors << m; });
        // Only the file dialogs answer from a script; the new-scenario dialog is the real one, run
        // in its own modal loop.
        TActions_DataModule::SetShellDialogs(&files);
        files.Prompts.Run = [](QDialog &ADialog) { return ADialog.exec(); };
        Start();
        Window().resize(1200, 900);
        Window().show();
        QApplication::setActiveWindow(&Window());
        QVERIFY_WINDOW_EXPOSED();
        Actions().UpdateActions();
        // A message box nobody expects is noted and closed rather than waited for.
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                errors << QStringLiteral("unexpected box: ") + box->text();
                box->reject();
            }
        });
        watchdog.start(50);
    }
    void TearDown() override
    {
        watchdog.stop();
        ClosePopups();
        TActions_DataModule::SetShellDialogs(nullptr);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        SetSystemErrorShower(
            [](const QString &m) { ADD_FAILURE() << "unexpected error box: " << m.toStdString(); });
        TShellTest::TearDown();
    }
    void QVERIFY_WINDOW_EXPOSED() { ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window())); }

    TFMScenario &Project() { return *Window().FireModelScenario(); }
    TFMSTRee &Tree() { return *Window().findChild<TFMSTRee *>(QStringLiteral("ModelTree")); }
    TModelViewer &Viewer() { return *Window().findChild<TModelViewer *>(QStringLiteral("ModelViewer")); }

    QPoint NodePoint(QTreeWidgetItem *ANode) { return Tree().visualItemRect(ANode).center(); }

    // A room of 200 × 120 plan units at (100, 100) on the first floor of the base model.
    void AddRoom(const QString &AName)
    {
        auto room = std::make_unique<TGraphicRoom>(0);
        room->Bounds = QPolygon(QRect(100, 100, 200, 120));
        room->SetName(AName);
        Project().BaseModel()->Ovindra()->Rooms.Add(std::move(room));
        Project().OnTreeViewUpdate(&Project(), TTDItemTypes());
    }

    // Right click on the base model's node, "Добавить сценарий", the short name typed and
    // Enter pressed in the dialog.
    void AddScenarioFromTree(const QString &AName, bool *AFirstFocused = nullptr)
    {
        QTreeWidgetItem *baseNode = Tree().ModelNode(0);
        ASSERT_NE(baseNode, nullptr);
        // The mouse comes in over the tree first, as it does on the screen.
        QTest::mouseMove(Window().windowHandle(), Tree().viewport()->mapTo(&Window(), NodePoint(baseNode)));
        RightClick(Tree().viewport(), NodePoint(baseNode));
        QMenu *menu = OpenPopup();
        ASSERT_NE(menu, nullptr) << "no popup over the model node";
        EXPECT_EQ(Tree().currentItem(), baseNode);
        const QStringList shown = ShownItems(menu);
        EXPECT_TRUE(shown.contains(kAddScenario)) << shown.join(QLatin1Char('|')).toStdString();
        // A model node offers the model commands only: no clipboard, no search in the tree.
        EXPECT_FALSE(shown.contains(QStringLiteral("Найти в дереве")));
        EXPECT_FALSE(shown.contains(QStringLiteral("Копировать")));
        QAction *add = ShownItem(menu, kAddScenario);
        ASSERT_NE(add, nullptr);
        bool answered = false;
        WhenModal<TfrmNewScenario>([&](TfrmNewScenario *dialog) {
            if (AFirstFocused)
                *AFirstFocused = dialog->focusWidget() == dialog->cbFire;
            TypeText(dialog->edName, AName);
            QTest::keyClick(dialog->edName, Qt::Key_Return);
            answered = true;
        });
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(add).center());
        QApplication::processEvents();
        EXPECT_TRUE(answered) << "the new-scenario dialog did not open";
    }

    // The file dialogs answer from a script.
    class TFileScript : public TWidgetShellDialogs {
    public:
        QString OpenName, SaveName;
        QStringList Said;
        // The questions and messages of the commands, while the script lives.
        TRecordingPrompts Prompts;
        TFileScript()
        {
            Prompts.PassMessagesOn = true;
            ShowDrivenDialogs(Prompts);
            Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
                if (APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                    Said << APrompt.Text;
            };
            Prompts.Answer = [](const TRecordingPrompts::TPrompt &) { return pbNo; };
            Prompts.AnswerProjectFiles(&SaveName, &OpenName);
        }
        void BeginWait() override {}
        void EndWait() override {}
    };

    TFileScript files;
    QStringList errors;
    QTimer watchdog;
};

// The one way to a scenario: the popup of the model's node, then the new-scenario dialog.
TEST_F(TPopupMenus, RightClickOnTheModelNodeAddsAScenario)
{
    ASSERT_EQ(Project().Count(), 1);
    bool firstFocused = false;
    AddScenarioFromTree(QStringLiteral("Пожар в цехе"), &firstFocused);
    // The dialog opened with its first list focused, not its default button.
    EXPECT_TRUE(firstFocused);
    ASSERT_EQ(Project().Count(), 2);
    EXPECT_EQ(Project().ActiveModelIndex(), 1);
    ASSERT_EQ(Tree().ModelNodeCount(), 2);
    EXPECT_EQ(Tree().ModelNode(1)->text(0), QStringLiteral("Пожар в цехе"));
}

// The short name typed for a new scenario is what the tree, the file and the report call it.
TEST_F(TPopupMenus, ScenarioShortNameSurvivesSaveAndReopen)
{
    AddScenarioFromTree(QStringLiteral("Пожар в цехе"));
    AddScenarioFromTree(QString()); // left empty: the default name
    ASSERT_EQ(Project().Count(), 3);
    files.SaveName = base.path() + QStringLiteral("/Цех.fmt");
    Act("act_FileSaveAs")->trigger();
    ASSERT_TRUE(Actions().ProjectCommands()->WaitForSave()); // written on its worker
    ASSERT_FALSE(Project().SavedFileName().isEmpty());
    files.OpenName = Project().SavedFileName();
    Act("act_FileNew")->trigger();
    ASSERT_EQ(Project().Count(), 1);
    Act("act_FileOpen")->trigger();
    ASSERT_EQ(Project().Count(), 3);
    EXPECT_EQ(Project().GetModel(1)->FullName(), QStringLiteral("Пожар в цехе"));
    EXPECT_EQ(Project().GetModel(2)->FullName(), QStringLiteral("Сценарий 2"));
    ASSERT_EQ(Tree().ModelNodeCount(), 3);
    EXPECT_EQ(Tree().ModelNode(1)->text(0), QStringLiteral("Пожар в цехе"));
    // The summary report heads the scenario with this name.
    auto *report = dynamic_cast<TGeneralProject *>(Actions().ProjectCommands()->Report());
    ASSERT_NE(report, nullptr);
    report->SyncData(false);
    ASSERT_EQ(report->ScenarioList().Count(), 2);
    EXPECT_EQ(report->ScenarioList().GetItem(0)->Name(), QStringLiteral("Пожар в цехе"));
}

// The menu key and Shift+F10 open the same popup at the selected node; the items follow its kind.
TEST_F(TPopupMenus, MenuKeysOpenThePopupOfTheSelectedNode)
{
    AddRoom(QStringLiteral("Склад"));
    QTreeWidgetItem *roomNode = Tree().SearchByText(nullptr, QStringLiteral("Склад"), true);
    ASSERT_NE(roomNode, nullptr);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } keys[] = {{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto &k : keys) {
        SCOPED_TRACE(QKeySequence(int(k.key) | int(k.mods)).toString().toStdString());
        Tree().setCurrentItem(Tree().ModelNode(0));
        KeyTo(&Tree(), k.key, k.mods);
        QMenu *menu = OpenPopup();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(ShownItems(menu).contains(kAddScenario));
        ClosePopups();

        // A room's node: the room's commands, no scenario commands, no search in the tree.
        Tree().setCurrentItem(roomNode);
        KeyTo(&Tree(), k.key, k.mods);
        menu = OpenPopup();
        ASSERT_NE(menu, nullptr);
        const QStringList shown = ShownItems(menu);
        EXPECT_TRUE(shown.contains(QStringLiteral("Копировать")))
            << shown.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(shown.contains(kAddScenario));
        EXPECT_FALSE(shown.contains(QStringLiteral("Найти в дереве")));
        ClosePopups();
    }
    // Other keys still move through the tree; F10 alone goes to the menu bar, not to this popup.
    Tree().setCurrentItem(Tree().ModelNode(0));
    KeyTo(&Tree(), Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(OpenPopup(), nullptr);
    KeyTo(&Tree(), Qt::Key_F10, Qt::NoModifier);
    if (QMenu *bar = OpenPopup())
        EXPECT_FALSE(ShownItems(bar).contains(kAddScenario));
    ClosePopups();
}

// Over the plan a right click on a room selects it and opens the popup for the selection; a
// right click that ends a polygon opens nothing; the menu key opens it too.
TEST_F(TPopupMenus, PlanPopupFollowsTheSelectionAndNotTheRightClickThatEndsAPolygon)
{
    Act("act_ViewOvindra")->trigger();
    Actions().UpdateActions();
    QWidget *port = Viewer().viewport();
    // A room drawn with the rectangle tool, then back to selecting.
    Act("act_XQ_AddRoomRect")->trigger();
    for (const QPoint &p : {QPoint(300, 300), QPoint(420, 380)}) {
        QTest::mouseMove(Window().windowHandle(), port->mapTo(&Window(), p));
        LeftClick(port, p);
    }
    Act("act_EditCancel")->trigger();
    ASSERT_EQ(Project().BaseModel()->Ovindra()->Rooms.Count(), 1);
    TGraphicRoom *room = Project().BaseModel()->Ovindra()->Rooms.GetItem(0);
    // Inside, away from the room's label in the middle.
    const QPoint inside(310, 370);
    QTest::mouseMove(Window().windowHandle(), port->mapTo(&Window(), inside));
    RightClick(port, inside);
    QMenu *menu = OpenPopup();
    ASSERT_NE(menu, nullptr) << "no popup over a room";
    TCustomSelection *selection = Project().BaseModel()->Selection();
    ASSERT_NE(selection, nullptr);
    EXPECT_TRUE(selection->IsSelectedObject(room));
    QStringList shown = ShownItems(menu);
    for (const char *item : {"Копировать", "Удалить", "Найти в дереве"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(item)))
            << item << ": " << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(shown.contains(kAddScenario));
    ClosePopups();

    KeyTo(&Viewer(), Qt::Key_Menu, Qt::NoModifier);
    menu = OpenPopup();
    ASSERT_NE(menu, nullptr) << "no popup by the menu key";
    EXPECT_TRUE(ShownItems(menu).contains(QStringLiteral("Копировать")));
    ClosePopups();

    // The right click that ends a polygon drawn with the tool opens no menu.
    Act("act_XQ_AddRoom")->trigger();
    for (const QPoint &p : {QPoint(400, 300), QPoint(520, 300), QPoint(520, 400)}) {
        QTest::mouseMove(Window().windowHandle(), port->mapTo(&Window(), p));
        LeftClick(port, p);
    }
    QTest::mouseMove(Window().windowHandle(), port->mapTo(&Window(), QPoint(400, 400)));
    RightClick(port, QPoint(400, 400));
    EXPECT_EQ(OpenPopup(), nullptr);
}
