// What a user trips over in the main window: menus reached by Alt+letter and F10, the recent-files
// menu after the first save, the status bar after "Новый", the hint of the drawing tool in hand,
// and where the file dialogs start.
#include "ShellFixture.h"

#include "base/ui/u_FileDialogs.h"
#include "common/RecordingPrompts.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/u_ShellDialogs.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <functional>

namespace {

// Drives the main window through its actions, menus and key events, then checks the captions,
// status panels, hint text and dialog settings that result. A fake of the shell dialogs hands the
// save command a file name chosen by the test, so a project can be saved with no dialog to click.
// The fixture installs that fake before the test body calls Start() and clears it after the base
// teardown. Saving finishes on a worker, so a test waits for it before it looks at the file or the
// recent-files menu.
class TSavingDialogs : public IShellDialogs {
public:
    // The questions and messages of the commands, while the fake lives.
    TRecordingPrompts Prompts;
    // The address of SaveName is passed here, not its text, so a test can set the name long after
    // construction, right before it triggers the save.
    TSavingDialogs()
    {
        Prompts.PassMessagesOn = true;
        ShowDrivenDialogs(Prompts);
        // Whatever is asked, the answer is pbNo, so no command waits for a person at the screen.
        Prompts.Answer = [](const TRecordingPrompts::TPrompt &) { return pbNo; };
        Prompts.AnswerProjectFiles(&SaveName, nullptr);
    }
    QString SaveName;
    bool NewScenario(TFMScenario &, int &, int &, QString &) override { return false; }
    int GridMessageDlg(const QString &, const QStringList &) override { return -1; }
    bool ModalActive() override { return false; }
};

class TWindowKeys : public TShellTest {
protected:
    // The module receives a plain pointer to the fixture's member, and the remembered dialog
    // folder outlives a single test. Both are therefore set afresh here and dropped again in
    // TearDown.
    void SetUp() override
    {
        TShellTest::SetUp();
        TActions_DataModule::SetShellDialogs(&dialogs);
        ForgetFileDialogFolder();
    }
    void TearDown() override
    {
        // The base goes first, while the fake is still installed. The pointer is cleared next,
        // because the fake dies with the fixture and must not be reachable from the following
        // test.
        TShellTest::TearDown();
        TActions_DataModule::SetShellDialogs(nullptr);
        ForgetFileDialogFolder();
    }
    TSavingDialogs dialogs;
};

} // namespace

TEST_F(TWindowKeys, EveryShownMenuTitleHasItsOwnAltLetterAndF10OpensTheFirstMenu)
{
    Start();
    // The set of letters starts empty on each call, so a letter has to be unique only among the
    // titles shown in one view.
    const auto check = [&](const char *AView) {
        SCOPED_TRACE(AView);
        QSet<QChar> letters;
        for (QAction *a : Window().menuBar()->actions()) {
            if (!a->isVisible() || a->menu() == nullptr)
                continue;
            const QString title = a->menu()->title();
            const qsizetype at = title.indexOf(QLatin1Char('&'));
            // A fatal assertion in a lambda leaves only the lambda: the test itself goes on with
            // the next view.
            ASSERT_GE(at, 0) << title.toStdString();
            ASSERT_LT(at + 1, title.size());
            // Lower case makes "Ф" and "ф" count as the same key.
            const QChar letter = title[at + 1].toLower();
            EXPECT_TRUE(letter.isLetter()) << title.toStdString();
            EXPECT_FALSE(letters.contains(letter)) << title.toStdString();
            letters.insert(letter);
        }
        // Without a minimum the loop would also pass on a bar where every menu is hidden.
        EXPECT_GE(letters.size(), 5);
    };
    check("whole");
    Act("act_ViewOvindra")->trigger();
    check("fire");
    // The captions the program compares stay the plain ones.
    EXPECT_TRUE(Actions().MenuBarCaptions().contains(QStringLiteral("Файл")));
    // The mark stands before the second letter, so this menu answers to "а", not "ф".
    EXPECT_EQ(Window().menuBar()->actions().first()->menu()->title(), QStringLiteral("Ф&айл"));

    Window().show();
    // F10 is handled by the window that has the focus, so the test waits for activation before it
    // sends the key.
    QApplication::setActiveWindow(&Window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    QTest::keyClick(&Window(), Qt::Key_F10);
    QMenu *first = Window().menuBar()->actions().first()->menu();
    QTRY_VERIFY(first->isVisible());
    EXPECT_EQ(Window().menuBar()->activeAction(), first->menuAction());
    // An open popup would grab the input, so it is closed before teardown.
    first->close();
}

TEST_F(TWindowKeys, RecentFilesAreOfferedAsSoonAsANewProjectIsSaved)
{
    Start();
    ASSERT_FALSE(Actions().ReopenMenu()->isEnabled()) << "a fresh settings folder has no recent files";
    // The name must be in place before the trigger, since the fake supplies it while the command
    // runs.
    dialogs.SaveName = base.path() + QStringLiteral("/Склад.fmt");
    Act("act_FileSave1")->trigger();
    ASSERT_TRUE(Actions().ProjectCommands()->WaitForSave()); // written on its worker
    ASSERT_TRUE(QFileInfo::exists(dialogs.SaveName));
    EXPECT_TRUE(Actions().ReopenMenu()->isEnabled());
    // Asserted, not just expected, because the next line takes the first entry of the list.
    ASSERT_EQ(Actions().ReopenMenu()->actions().size(), 1);
    // Only the end is compared: the entry puts a number before the path.
    EXPECT_TRUE(Actions().ReopenMenu()->actions().first()->text().endsWith(dialogs.SaveName));
}

TEST_F(TWindowKeys, NewForgetsTheCountsOfThePreviousProject)
{
    Start();
    Act("act_ViewOvindra")->trigger();
    TGraphicXQ &plan = *Window().FireModelScenario()->ActiveModel()->Ovindra();
    auto room = std::make_unique<TGraphicRoom>(0);
    room->Bounds = QPolygon(QRect(10, 10, 100, 80));
    // The room goes straight into the plan and past the commands, so the status bar has to be
    // refreshed by hand.
    plan.Rooms.Add(std::move(room));
    Window().UpdateStatusBar();
    ASSERT_EQ(Window().StatusPanelText(3), QStringLiteral(" Помещений: 1"));
    Act("act_ViewAll")->trigger();
    EXPECT_EQ(Window().StatusPanelText(3), QStringLiteral(" Помещений: 1")) << "the whole view keeps them";

    Act("act_FileNew")->trigger();
    // Here only the old count is ruled out; the exact zero is checked once the plan view is on
    // again.
    EXPECT_NE(Window().StatusPanelText(3), QStringLiteral(" Помещений: 1"));
    Act("act_ViewOvindra")->trigger();
    EXPECT_EQ(Window().StatusPanelText(3), QStringLiteral(" Помещений: 0"));
}

TEST_F(TWindowKeys, TheStatusBarSaysHowTheDrawingToolInHandIsUsed)
{
    Start();
    Act("act_ViewOvindra")->trigger();
    EXPECT_TRUE(Window().ToolHintText().isEmpty());
    Act("act_XQ_AddRoom")->trigger();
    EXPECT_TRUE(
        Window().ToolHintText().contains(QStringLiteral("правая кнопка мыши замыкает многоугольник")));
    Act("act_XQ_AddRoomRect")->trigger();
    EXPECT_TRUE(Window().ToolHintText().contains(QStringLiteral("Протяните мышью от угла до угла")));
    Act("act_EditCancel")->trigger();
    // Called directly, so that the check does not depend on the event loop running between the
    // trigger and the next line.
    Actions().UpdateActions();
    EXPECT_TRUE(Window().ToolHintText().isEmpty());
}

// The dialogs start in the folder last used, else in the documents, never in the program's working
// folder; their words and dates are Russian under any locale.
TEST_F(TWindowKeys, FileDialogsStartInTheLastFolderUsedAndSpeakRussian)
{
    const QString was = QDir::currentPath();
    // The working folder belongs to the whole process. The guard puts it back even when an
    // assertion ends the test early.
    const auto back = qScopeGuard([&] { QDir::setCurrent(was); });
    ASSERT_TRUE(QDir::setCurrent(base.path()));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A build machine may have no documents folder; the home folder is then the expected start.
    EXPECT_EQ(FileDialogStartFolder(), QFileInfo(documents).isDir() ? documents : QDir::homePath());

    QDir(base.path()).mkpath(QStringLiteral("проекты/старые"));
    const QString folder = base.path() + QStringLiteral("/проекты");
    // The file itself is never created: a path is enough, and what is kept is the folder part,
    // ".../проекты".
    RememberFileDialogFolder(folder + QStringLiteral("/Склад.fmt"));
    EXPECT_EQ(FileDialogStartFolder(), folder);

    QFileDialog dialog;
    PrepareFileDialog(dialog);
    // Compared as file infos, so two spellings of one folder still match.
    EXPECT_EQ(QFileInfo(dialog.directory().absolutePath()), QFileInfo(folder));
    EXPECT_EQ(dialog.locale().language(), QLocale::Russian);
    // The dates of the file list in Russian format, whatever the system's locale.
    auto *files = dialog.findChild<QFileSystemModel *>();
    ASSERT_NE(files, nullptr);
    const QModelIndex sub = files->index(folder + QStringLiteral("/старые"));
    // The file system model reads folders in the background, so the entry is polled for.
    QTRY_VERIFY(sub.isValid() && files->fileInfo(sub).exists());
    QAbstractItemModel *shown = dialog.proxyModel();
    ASSERT_NE(shown, nullptr);
    // Column 3 of QFileSystemModel is the modification date. The text is read through the proxy,
    // as the view reads it, so the source index has to be mapped first.
    const QModelIndex date = static_cast<QAbstractProxyModel *>(shown)->mapFromSource(sub.siblingAtColumn(3));
    EXPECT_EQ(shown->data(date).toString(),
              QLocale(QLocale::Russian).toString(files->fileInfo(sub).lastModified(), QLocale::ShortFormat));
}

namespace {

// The letter a caption shows underlined (after its single "&"), lower case; null when none.
QChar ShownLetter(const QString &ACaption)
{
    // Cuts off the shortcut that follows a tab. With no tab indexOf gives -1, and left(-1) returns
    // the whole text.
    const QString text = ACaption.left(ACaption.indexOf(QLatin1Char('\t')));
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        // A doubled "&" is a literal one and both characters are skipped. In "A && &Б" the pair at
        // 2 and 3 is passed over, and the mark at 5 yields "б".
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i;
    }
    return {};
}

// Finds a menu by its plain title. text() returns a copy, so stripping the marks leaves the action
// as it was; the result is null when nothing matches.
QMenu *BarMenu(QMenuBar *ABar, const QString &ATitle)
{
    for (QAction *a : ABar->actions())
        if (a->menu() && a->text().remove(QLatin1Char('&')) == ATitle)
            return a->menu();
    return nullptr;
}

// Returns the action, not its menu, because the caller also needs the caption. Entries without a
// submenu are passed over, so a plain command with the same caption is not taken by mistake.
QAction *SubmenuItem(QMenu *AMenu, const QString &ATitle)
{
    for (QAction *a : AMenu->actions())
        if (a->menu() && a->text().remove(QLatin1Char('&')) == ATitle)
            return a;
    return nullptr;
}

} // namespace

TEST_F(TWindowKeys, EveryMenuItemShowsALetterOfItsOwnWhileTheCommandsKeepTheirPlainCaptions)
{
    Start();
    for (const char *view : {"act_ViewOvindra", "act_ViewHollant"}) {
        SCOPED_TRACE(view);
        Act(view)->trigger();
        // A std::function, because the lambda calls itself for submenus. It takes a QWidget since
        // the bar and the menus share only that base, and each level has its own set of letters.
        std::function<void(QWidget *, const QString &)> check = [&](QWidget *AMenu, const QString &APath) {
            QSet<QChar> letters;
            for (QAction *a : AMenu->actions()) {
                if (a->isSeparator() || !a->isVisible())
                    continue;
                const QString path = APath + QStringLiteral(" > ") + a->text();
                const QChar letter = ShownLetter(a->text());
                EXPECT_TRUE(letter.isLetterOrNumber()) << path.toStdString();
                EXPECT_FALSE(letters.contains(letter)) << path.toStdString();
                letters.insert(letter);
                // A leaf is paired with the command of the same object name: the mark may stand in
                // the menu item but not in the command's texts. Leaves with no such command are
                // checked for their letter only.
                if (a->menu())
                    check(a->menu(), path);
                else if (QAction *command = Actions().Action(a->objectName())) {
                    EXPECT_FALSE(command->text().contains(QLatin1Char('&'))) << path.toStdString();
                    EXPECT_FALSE(command->toolTip().contains(QLatin1Char('&'))) << path.toStdString();
                    EXPECT_FALSE(command->statusTip().contains(QLatin1Char('&'))) << path.toStdString();
                }
            }
        };
        check(Window().menuBar(), QStringLiteral("bar"));
    }
    // A file name with "&" in the recent-files list shows it, the number being the letter.
    dialogs.SaveName = base.path() + QStringLiteral("/Склад & цех.fmt");
    Act("act_FileSave1")->trigger();
    ASSERT_TRUE(Actions().ProjectCommands()->WaitForSave()); // written on its worker
    ASSERT_EQ(Actions().ReopenMenu()->actions().size(), 1);
    // "Склад & цех.fmt" must appear as "Склад && цех.fmt", or Qt would take the single "&" for a
    // shortcut mark.
    EXPECT_EQ(Actions().ReopenMenu()->actions().first()->text(),
              QStringLiteral("&1: ") +
                  QString(dialogs.SaveName).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

TEST_F(TWindowKeys, AltWithTheKeysOfTheRussianLettersOpensMenusUnderALatinLayoutToo)
{
    Start();
    Act("act_ViewOvindra")->trigger();
    // A saved project, so that the recent-files submenu can be opened.
    dialogs.SaveName = base.path() + QStringLiteral("/Склад.fmt");
    Act("act_FileSave1")->trigger();
    ASSERT_TRUE(Actions().ProjectCommands()->WaitForSave()); // written on its worker
    ASSERT_TRUE(Actions().ReopenMenu()->isEnabled());
    Window().show();
    QApplication::setActiveWindow(&Window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    QMenuBar *bar = Window().menuBar();
    QMenu *view = BarMenu(bar, QStringLiteral("Вид"));
    QMenu *file = BarMenu(bar, QStringLiteral("Файл"));
    ASSERT_TRUE(view && file);
    ASSERT_EQ(ShownLetter(view->title()), QChar(u'в'));
    ASSERT_EQ(ShownLetter(file->title()), QChar(u'а'));
    // "Открыть..." is the command before it: the submenu of recent files takes its "т".
    QAction *reopen = SubmenuItem(file, QStringLiteral("Открыть..."));
    ASSERT_NE(reopen, nullptr);
    ASSERT_EQ(ShownLetter(reopen->text()), QChar(u'т'));

    // A Latin layout: Alt with the key of "в" gives "d", and opens "Вид".
    QTest::keyClick(&Window(), Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(view->isVisible());
    EXPECT_EQ(bar->activeAction(), view->menuAction());
    view->close();
    // The next key must not arrive while this popup is still open, or the popup would receive it.
    QTRY_VERIFY(!view->isVisible());

    // The Russian layout gives the letter itself; in the open menu the Latin key of "т" ("n")
    // opens the recent-files submenu.
    const auto key = Qt::Key(QChar(u'А').unicode());
    // Qt's key code for a Cyrillic letter is the Unicode value of its capital, so the typed text
    // "а" is passed separately.
    QTest::sendKeyEvent(QTest::Press, &Window(), key, QStringLiteral("а"), Qt::AltModifier);
    QTest::sendKeyEvent(QTest::Release, &Window(), key, QStringLiteral("а"), Qt::AltModifier);
    QTRY_VERIFY(file->isVisible());
    QTest::keyClick(file, Qt::Key_N);
    QTRY_VERIFY(reopen->menu()->isVisible());
    // The inner popup is closed before the menu that opened it.
    reopen->menu()->close();
    file->close();
}
