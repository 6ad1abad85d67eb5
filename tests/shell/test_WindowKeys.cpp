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

namespace {

class TSavingDialogs : public IShellDialogs {
public:
    // The questions and messages of the commands, while the fake lives.
    TRecordingPrompts Prompts;
    TSavingDialogs()
    {
        Prompts.PassMessagesOn = true;
        ShowDrivenDialogs(Prompts);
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
    void SetUp() override
    {
        TShellTest::SetUp();
        TActions_DataModule::SetShellDialogs(&dialogs);
        ForgetFileDialogFolder();
    }
    void TearDown() override
    {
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
    const auto check = [&](const char *AView) {
        SCOPED_TRACE(AView);
        QSet<QChar> letters;
        for (QAction *a : Window().menuBar()->actions()) {
            if (!a->isVisible() || a->menu() == nullptr)
                continue;
            const QString title = a->menu()->title();
            const qsizetype at = title.indexOf(QLatin1Char('&'));
            ASSERT_GE(at, 0) << title.toStdString();
            ASSERT_LT(at + 1, title.size());
            const QChar letter = title[at + 1].toLower();
            EXPECT_TRUE(letter.isLetter()) << title.toStdString();
            EXPECT_FALSE(letters.contains(letter)) << title.toStdString();
            letters.insert(letter);
        }
        EXPECT_GE(letters.size(), 5);
    };
    check("whole");
    Act("act_ViewOvindra")->trigger();
    check("fire");
    // The captions the program compares stay the plain ones.
    EXPECT_TRUE(Actions().MenuBarCaptions().contains(QStringLiteral("Файл")));
    EXPECT_EQ(Window().menuBar()->actions().first()->menu()->title(), QStringLiteral("&Файл"));

    Window().show();
    QApplication::setActiveWindow(&Window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    QTest::keyClick(&Window(), Qt::Key_F10);
    QMenu *first = Window().menuBar()->actions().first()->menu();
    QTRY_VERIFY(first->isVisible());
    EXPECT_EQ(Window().menuBar()->activeAction(), first->menuAction());
    first->close();
}

TEST_F(TWindowKeys, RecentFilesAreOfferedAsSoonAsANewProjectIsSaved)
{
    Start();
    ASSERT_FALSE(Actions().ReopenMenu()->isEnabled()) << "a fresh settings folder has no recent files";
    dialogs.SaveName = base.path() + QStringLiteral("/Склад.fmt");
    Act("act_FileSave1")->trigger();
    ASSERT_TRUE(QFileInfo::exists(dialogs.SaveName));
    EXPECT_TRUE(Actions().ReopenMenu()->isEnabled());
    ASSERT_EQ(Actions().ReopenMenu()->actions().size(), 1);
    EXPECT_TRUE(Actions().ReopenMenu()->actions().first()->text().endsWith(dialogs.SaveName));
}

TEST_F(TWindowKeys, NewForgetsTheCountsOfThePreviousProject)
{
    Start();
    Act("act_ViewOvindra")->trigger();
    TGraphicXQ &plan = *Window().FireModelScenario()->ActiveModel()->Ovindra();
    auto room = std::make_unique<TGraphicRoom>(0);
    room->Bounds = QPolygon(QRect(10, 10, 100, 80));
    plan.Rooms.Add(std::move(room));
    Window().UpdateStatusBar();
    ASSERT_EQ(Window().StatusPanelText(3), QStringLiteral(" Помещений: 1"));
    Act("act_ViewAll")->trigger();
    EXPECT_EQ(Window().StatusPanelText(3), QStringLiteral(" Помещений: 1")) << "the whole view keeps them";

    Act("act_FileNew")->trigger();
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
    Actions().UpdateActions();
    EXPECT_TRUE(Window().ToolHintText().isEmpty());
}

// The dialogs start in the folder last used, else in the documents, never in the program's working
// folder; their words and dates are Russian under any locale.
TEST_F(TWindowKeys, FileDialogsStartInTheLastFolderUsedAndSpeakRussian)
{
    const QString was = QDir::currentPath();
    const auto back = qScopeGuard([&] { QDir::setCurrent(was); });
    ASSERT_TRUE(QDir::setCurrent(base.path()));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(FileDialogStartFolder(), QFileInfo(documents).isDir() ? documents : QDir::homePath());

    QDir(base.path()).mkpath(QStringLiteral("проекты/старые"));
    const QString folder = base.path() + QStringLiteral("/проекты");
    RememberFileDialogFolder(folder + QStringLiteral("/Склад.fmt"));
    EXPECT_EQ(FileDialogStartFolder(), folder);

    QFileDialog dialog;
    PrepareFileDialog(dialog);
    EXPECT_EQ(QFileInfo(dialog.directory().absolutePath()), QFileInfo(folder));
    EXPECT_EQ(dialog.locale().language(), QLocale::Russian);
    // The dates of the file list in Russian format, whatever the system's locale.
    auto *files = dialog.findChild<QFileSystemModel *>();
    ASSERT_NE(files, nullptr);
    const QModelIndex sub = files->index(folder + QStringLiteral("/старые"));
    QTRY_VERIFY(sub.isValid() && files->fileInfo(sub).exists());
    QAbstractItemModel *shown = dialog.proxyModel();
    ASSERT_NE(shown, nullptr);
    const QModelIndex date = static_cast<QAbstractProxyModel *>(shown)->mapFromSource(sub.siblingAtColumn(3));
    EXPECT_EQ(shown->data(date).toString(),
              QLocale(QLocale::Russian).toString(files->fileInfo(sub).lastModified(), QLocale::ShortFormat));
}
