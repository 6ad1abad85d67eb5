/*
 * Drives the main window from start-up to quitting and compares what it shows and stores with
 * fixed expectations. Tests call Start() first, then reach the window and its actions through the
 * fixture; destroying startup closes the window, which lets a second Start() read back what the
 * first one saved. Where a project's data would be needed, the tests put lambdas into the window's
 * and actions' hooks and change the captured locals between refreshes. Messages shown on the way
 * gather in the fixture's list. The last tests cover the lock file, exceptions leaving event
 * handlers and an optional screenshot.
 */
#include "ShellFixture.h"

#include "base/u_Errors.h"
#include "base/u_IniFile.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "shell/UpdateUtils.h"
#include "shell/WiringSlots.h"
#include "shell/ui/u_SystemError.h"
#include "shell/ui/u_about.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

// Shortcut handling of a real key press (exported by QtGui; the test library is not linked).
bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                  const QString &text, bool autorep, ushort count);

namespace {
// A key press and release as the window system delivers them: shortcuts first.
void KeyClick(QWidget *w, Qt::Key key)
{
    // Return and Escape carry the control character a real keyboard event has; other keys go
    // without text.
    const QString text = key == Qt::Key_Return   ? QStringLiteral("\r")
                         : key == Qt::Key_Escape ? QStringLiteral("\x1b")
                                                 : QString();
    // True means a shortcut took the key, and the widget then gets neither press nor release. This
    // is how Escape can reach an action while a text box has the focus.
    if (qt_sendShortcutOverrideEvent(w, 0, key, Qt::NoModifier, text, false, 1))
        return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}
} // namespace

using TMainWindow = TShellTest;

TEST_F(TMainWindow, StartsWithTheVersionedCaptionSevenPanelsAndDesignBounds)
{
    Start();
    Window().show();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(QvVersionText()).hasMatch());
    EXPECT_EQ(Window().windowTitle(),
              QStringLiteral("Quorvantile - Расчет пожарного риска - ") + QvVersionText());
    EXPECT_EQ(Window().StatusPanelCount(), 7);
    // Counts the labels by object name as well, so the reported number of panels is held against
    // the widgets that really exist in the status bar.
    EXPECT_EQ(Window()
                  .statusBar()
                  ->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^StatusPanel\\d$")))
                  .size(),
              7);
    // An empty "VIEW" section: design size, not maximised, no search history.
    EXPECT_FALSE(Window().isMaximized());
    EXPECT_EQ(Window().size(), QSize(1114, 700));
    EXPECT_TRUE(Window().SearchHistory().isEmpty());
    EXPECT_EQ(Window().ComboBox_Floors->maxVisibleItems(), 20);
    EXPECT_EQ(Window().sbSearch->toolTip(), QStringLiteral("Поск в дереве"));
    // Start-up ends with a new project in the whole view: fire plan and network with their bars.
    EXPECT_FALSE(Window().ToolBar_View->isHidden());
    EXPECT_FALSE(Window().tlbHollant->isHidden());
    EXPECT_TRUE(Window().tlbIsm->isHidden());
    EXPECT_FALSE(Window().ToolBar_FireModel->isHidden());
    EXPECT_EQ(Actions().CurrentView(), dtAll);
    Actions().UpdateActions();
    EXPECT_EQ(Window().StatusPanelText(5), QStringLiteral(" Базовая модель"));
    EXPECT_EQ(Window().ComboBox_Floors->count(), 1);
    EXPECT_TRUE(messages.isEmpty());

    // Hints wait a second before they appear. The start-up installs the window's own prompts: the
    // fixture's stand-in goes back over them.
    IUserPrompts *const standIn = CurrentUserPrompts();
    InitApplication(*qApp);
    SetUserPrompts(standIn);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 1000);
}

TEST_F(TMainWindow, PlacementAndSearchHistoryRoundTripThroughTheSettings)
{
    Start();
    Window().setGeometry(40, 50, 900, 600);
    // The text with a comma shows that the stored history is not split at commas when it is read
    // back.
    Window().cbSearch->addItems({QStringLiteral("Помещение 1"), QStringLiteral("a,b"), QStringLiteral("x")});
    startup.reset(); // closing writes the placement
    {
        TIniFile ini(GlobalState().IniFileName);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("VIEW"), QStringLiteral("FWidth"), 0), 900);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("VIEW"), QStringLiteral("FHeight"), 0), 600);
        EXPECT_FALSE(ini.ReadBool(QStringLiteral("VIEW"), QStringLiteral("Maximized"), true));
    }
    Start();
    EXPECT_EQ(Window().geometry(), QRect(40, 50, 900, 600));
    EXPECT_EQ(Window().SearchHistory(),
              (QStringList{QStringLiteral("Помещение 1"), QStringLiteral("a,b"), QStringLiteral("x")}));

    // The window is closed before the setting is changed: closing writes the placement itself and
    // would put Maximized back to false.
    startup.reset();
    GlobalState().ini->WriteBool(QStringLiteral("VIEW"), QStringLiteral("Maximized"), true);
    Start();
    EXPECT_TRUE(Window().windowState() & Qt::WindowMaximized);
}

TEST_F(TMainWindow, SearchKeepsEightDistinctTextsAndReportsTheEnd)
{
    Start();
    QStringList searched;
    bool found = true;
    Window().TreeSearch = [&](const QString &t) {
        searched << t;
        return found;
    };
    for (int i = 1; i <= 9; ++i) {
        // The blanks around the text must be trimmed before it is searched, stored and shown
        // again.
        Window().cbSearch->setEditText(QStringLiteral("  узел %1 ").arg(i));
        Window().sbSearchClick();
    }
    QStringList history = Window().SearchHistory();
    // Nine texts went in and eight are kept, newest first, so "узел 1" has dropped out and "узел
    // 2" is last.
    ASSERT_EQ(history.size(), 8);
    EXPECT_EQ(history.first(), QStringLiteral("узел 9"));
    EXPECT_EQ(history.last(), QStringLiteral("узел 2"));
    EXPECT_EQ(searched.last(), QStringLiteral("узел 9"));
    EXPECT_EQ(Window().cbSearch->currentText(), QStringLiteral("узел 9"));

    // A known text moves to the top; Enter in the box searches too.
    found = false;
    // TreeSearch now answers false through the captured found, which leads to the end-of-search
    // message and an emptied box. The history still takes the text: "узел 5" moves up instead of
    // being added twice, so the size stays 8.
    Window().cbSearch->setEditText(QStringLiteral("узел 5"));
    KeyClick(Window().cbSearch->lineEdit(), Qt::Key_Return);
    history = Window().SearchHistory();
    EXPECT_EQ(history.size(), 8);
    EXPECT_EQ(history.first(), QStringLiteral("узел 5"));
    EXPECT_EQ(history.count(QStringLiteral("узел 5")), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Поиск: Поиск завершен."));
    EXPECT_TRUE(Window().cbSearch->currentText().isEmpty());

    // Without a tree nothing happens.
    Window().TreeSearch = nullptr;
    Window().cbSearch->setEditText(QStringLiteral("новое"));
    Window().sbSearchClick();
    // The search returns before it touches the history, so the new text is not stored either.
    EXPECT_EQ(Window().SearchHistory(), history);
}

TEST_F(TMainWindow, StatusBarFollowsTheViewAndEscapeCancelsTheToolFromATextBox)
{
    Start();
    TShellState s;
    s.HasModel = true;
    s.Net = true;
    s.View = dtOvindra;
    int cancels = 0;
    Actions().SetStateProvider([&] { return s; });
    Actions().OnDoCancel = [&] { ++cancels; };
    TStatusInfo info;
    info.HasFirePlan = true;
    info.View = dtOvindra;
    info.Net = true;
    info.FloorCount = 2;
    info.Rooms = 12;
    info.Openings = 7;
    info.Nodes = 30;
    info.Areas = 29;
    info.FileName = QStringLiteral("план.fmt");
    // The lambda captures info by reference, so the changes made to it below take effect at the
    // next refresh without setting the provider again.
    Window().StatusInfoProvider = [&] { return info; };
    Window().ActiveModelName = [] { return QStringLiteral("Базовая модель"); };
    Window().UpdateStatusBar();
    EXPECT_EQ(Window().StatusPanelText(1), QStringLiteral(" Масштаб: 100,00 %"));
    EXPECT_EQ(Window().StatusPanelText(2), QStringLiteral(" Этажей: 2"));
    EXPECT_EQ(Window().StatusPanelText(3), QStringLiteral(" Помещений: 12"));
    EXPECT_EQ(Window().StatusPanelText(4), QStringLiteral(" Проемов: 7"));
    EXPECT_EQ(Window().StatusPanelText(6), QStringLiteral(" Файл план.fmt"));
    info.View = dtAll; // the whole view keeps the previous counts
    Window().ModelViewerMouseMove(15, 20);
    EXPECT_EQ(Window().StatusPanelText(0), QStringLiteral("X: 15, Y: 20"));
    EXPECT_EQ(Window().StatusPanelText(3), QStringLiteral(" Помещений: 12"));
    // Panels 3 and 4 are shared between the views: rooms and openings on the fire plan, nodes and
    // segments on the network.
    info.View = dtHollant;
    Window().UpdateStatusBar();
    EXPECT_EQ(Window().StatusPanelText(3), QStringLiteral(" Узлов 30"));
    EXPECT_EQ(Window().StatusPanelText(4), QStringLiteral(" Участков 29"));
    Actions().UpdateActions();
    EXPECT_EQ(Window().StatusPanelText(5), QStringLiteral(" Базовая модель"));
    info.HasFirePlan = false;
    Window().UpdateStatusBar();
    // Without a fire plan every panel is blanked, including the mouse position and the file name
    // set earlier.
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(Window().StatusPanelText(i).isEmpty()) << i;

    Window().show();
    QApplication::setActiveWindow(&Window());
    // The action's enabled state is worked out from the state provider here. A disabled action
    // would not answer its shortcut, and the key press below would prove nothing.
    Actions().UpdateActions();
    ASSERT_TRUE(Act("act_EditCancel")->isEnabled());
    // A line edit with the focus is the hard case: it sees keys itself, yet Escape must still
    // cancel the tool, and exactly once.
    Window().cbSearch->lineEdit()->setFocus();
    KeyClick(Window().cbSearch->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
}

TEST_F(TMainWindow, AboutBoxShowsTheVersionAndQuitClosesTheWindow)
{
    Start();
    TAboutBox box;
    box.show();
    EXPECT_EQ(box.Version->text(), QStringLiteral("Версия ") + QvVersionText());
    EXPECT_EQ(box.ProductName->text(), QStringLiteral("Quorvantile - Расчет пожарного риска"));
    box.close();

    bool asked = false;
    // A refusal must keep the window open. The flag shows that quitting really asked, since a
    // window that merely stayed visible could also mean the action did nothing.
    Window().CanClose = [&] {
        asked = true;
        return false;
    };
    Window().show();
    Act("act_FileQuit")->trigger();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(Window().isVisible());
    Window().CanClose = [] { return true; };
    Act("act_FileQuit")->trigger();
    EXPECT_FALSE(Window().isVisible());
}

TEST_F(TMainWindow, RunningProgramHoldsItsLockFile)
{
    // A name of its own keeps the test apart from the lock of a program running on the same
    // machine.
    const QString name = QStringLiteral("QuorvantileTestLock");
    ASSERT_TRUE(CreateAppMutexes(name));
    QLockFile other(AppMutexFileName(name));
    // A timeout of 0 tries once without waiting. The lock is refused even within the same process,
    // because the file is already held.
    EXPECT_FALSE(other.tryLock(0));
    FreeAppMutexes();
    EXPECT_FALSE(QFile::exists(AppMutexFileName(name)));
}

TEST(TQvApplication, ExceptionEscapingAnEventHandlerReachesTheSystemErrorBox)
{
    TWiringRestore wiring; // the test main's shower comes back at the end
    QStringList shown;
    SetSystemErrorShower([&](const QString &m) { shown << m; });
    // The cast works when the test main created a TQvApplication; with a plain QApplication the
    // test stops here.
    auto *app = qobject_cast<TQvApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    struct Thrower : QObject {
        bool event(QEvent *) override { throw EQvError(QStringLiteral("Файл повреждён")); }
    } thrower;
    QEvent ev(QEvent::User);
    // notify() is called directly to see its answer: the exception is caught inside, its text goes
    // to the shower, and the event counts as not handled. If it got through, it would leave this
    // call and fail the test.
    EXPECT_FALSE(app->notify(&thrower, &ev));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), QStringLiteral("Файл повреждён"));
}

// Writes a picture of the main window when QV_SHELL_SCREENSHOT names a file (for a look by eye).
TEST_F(TMainWindow, PictureOfTheWindowOnRequest)
{
    // Without the variable the test is skipped rather than passed, so a normal run writes no file.
    const QString file = qEnvironmentVariable("QV_SHELL_SCREENSHOT");
    if (file.isEmpty())
        GTEST_SKIP() << "QV_SHELL_SCREENSHOT not set";
    Start();
    Window().show();
    QApplication::processEvents();
    EXPECT_TRUE(Window().grab().save(file));
}
