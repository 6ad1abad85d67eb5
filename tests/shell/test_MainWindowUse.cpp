// The main window as a user drives it: keys, clicks and the wheel go into the real widgets
// (offscreen), the project is written and read for real, and only the file dialogs answer from a
// script.
#include "ShellFixture.h"

#include "base/FileUtils.h"
#include "base/u_BackgroundRun.h"
#include "base/u_UserPrompts.h"
#include "base/ui/u_WindowPrompts.h"
#include "common/RecordingPrompts.h"
#include "common/TestHelpers.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_FMSTRee.h"
#include "project/ui/u_ModelViewer.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/u_SaveProgress.h"
#include "shell/ui/u_ShellDialogs.h"
#include "shell/ui/u_SystemError.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// Shortcut handling of a real key press (exported by QtGui; the test library is not linked).
bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                  const QString &text, bool autorep, ushort count);

namespace {
// A key press and release as the window system delivers them: shortcuts first.
void PressKey(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : QString();
    if (qt_sendShortcutOverrideEvent(w, 0, key, mods, text, false, 1))
        return;
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

void ClickAt(QWidget *w, const QPoint &pos)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

// The file dialogs answer from a script; every question goes to the real message boxes' logic
// through the recorded answers.
class TFileScript : public TWidgetShellDialogs {
public:
    QString OpenName, SaveName;
    QStringList Asked;
    TPromptButton Answer = pbNo;
    // The questions and messages of the commands, while the script lives.
    TRecordingPrompts Prompts;
    TFileScript()
    {
        Prompts.PassMessagesOn = true;
        ShowDrivenDialogs(Prompts);
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                Asked << APrompt.Text;
        };
        Prompts.Answer = [this](const TRecordingPrompts::TPrompt &) { return Answer; };
        Prompts.AnswerProjectFiles(&SaveName, &OpenName);
    }
    void BeginWait() override {}
    void EndWait() override {}
};

// Runs AInspect on the first modal window that opens, then closes it with the button captioned
// APress. AInspect gets the captions of its buttons in order.
void OnNextModal(std::function<void(QWidget *, const QStringList &)> AInspect, const QString &APress)
{
    QTimer::singleShot(0, [AInspect = std::move(AInspect), APress] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        QStringList captions;
        QAbstractButton *press = nullptr;
        for (QAbstractButton *b : modal->findChildren<QAbstractButton *>()) {
            if (!b->isVisible() || !qobject_cast<QPushButton *>(b))
                continue;
            captions << b->text();
            if (b->text() == APress)
                press = b;
        }
        AInspect(modal, captions);
        if (press)
            press->click();
        else
            modal->close();
    });
}

bool HaveRussianQtCatalogue()
{
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                         QStringLiteral("/qtbase_ru.qm"));
}
} // namespace

class TMainWindowUse : public TShellTest {
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        TActions_DataModule::SetShellDialogs(&dialogs);
        SetSystemErrorShower([this](const QString &m) { errors << m; });
    }
    void TearDown() override
    {
        TShellTest::TearDown();
        TActions_DataModule::SetShellDialogs(nullptr);
        SetSystemErrorShower(
            [](const QString &m) { ADD_FAILURE() << "unexpected error box: " << m.toStdString(); });
        RemoveQtTranslations();
    }
    void StartShown()
    {
        Start();
        Window().resize(1200, 900);
        Window().show();
        QApplication::setActiveWindow(&Window());
        QApplication::processEvents();
        Actions().UpdateActions();
    }
    TFMScenario &Project() { return *Window().FireModelScenario(); }
    TFMSTRee &Tree() { return *Window().findChild<TFMSTRee *>(QStringLiteral("ModelTree")); }
    TModelViewer &Viewer() { return *Window().findChild<TModelViewer *>(QStringLiteral("ModelViewer")); }

    // Two rooms ("Кухня", "Холл"), a door and a window-less opening count; three network nodes
    // with one segment; then the change notice the tree rebuilds on.
    void FillBaseModel()
    {
        TFireModel *base = Project().BaseModel();
        for (const char *name : {"Кухня", "Холл"}) {
            auto room = std::make_unique<TGraphicRoom>(0);
            room->Bounds = QPolygon(QRect(10, 10, 100, 80));
            room->SetName(QString::fromUtf8(name));
            base->Ovindra()->Rooms.Add(std::move(room));
        }
        auto door = std::make_unique<TGraphicDoor>(ptDoor);
        door->SetFloor(0);
        door->Bounds = QPolygon(QRect(100, 30, 4, 20));
        base->Ovindra()->Doors.Add(std::move(door));
        THollant *net = base->Hollant();
        ASSERT_NE(net, nullptr);
        const int firstNode = net->GetNodeSize() + 1;
        for (int k = 0; k < 3; ++k) {
            TNode node;
            node.Init();
            node._type = k == 0 ? ntEnter : k == 2 ? ntExit : ntNode;
            node.etag = 1;
            node.X = 10 + 40 * k;
            node.Y = 10;
            net->Node.push_back(std::move(node));
        }
        net->AddArea(firstNode, firstNode + 1, atHorizontal);
        Project().OnTreeViewUpdate(&Project(), TTDItemTypes());
    }

    // Writes a package of the current project and starts a new one.
    QString SavedPackage(const QString &AName)
    {
        dialogs.SaveName = base.path() + QLatin1Char('/') + AName;
        Act("act_FileSaveAs")->trigger();
        EXPECT_TRUE(Actions().ProjectCommands()->WaitForSave()); // written on its worker
        return Project().SavedFileName();
    }

    QStringList ReopenCaptionsShown()
    {
        // As the user sees it: the list is filled when the menu pops up.
        QMenu *menu = Actions().ReopenMenu();
        menu->popup(QPoint(0, 0));
        QApplication::processEvents();
        QStringList r;
        for (QAction *a : menu->actions())
            r << a->text();
        menu->hide();
        return r;
    }

    TFileScript dialogs;
    QStringList errors;
};

TEST_F(TMainWindowUse, StandardDialogsSpeakRussianAfterStartUp)
{
    if (!HaveRussianQtCatalogue())
        GTEST_SKIP() << "qtbase_ru.qm is not installed (Debian package qt6-translations-l10n)";
    IUserPrompts *const standIn = CurrentUserPrompts();
    InitApplication(*qApp);
    // The start-up installed the window's own prompts: the fixture's stand-in goes back over them.
    SetUserPrompts(standIn);
    // The save question of the project commands, as the real message box shows it.
    TWidgetShellDialogs shell;
    TWindowPrompts window;
    IUserPrompts *const before = CurrentUserPrompts();
    SetUserPrompts(&window);
    QString caption;
    QStringList buttons;
    OnNextModal(
        [&](QWidget *box, const QStringList &captions) {
            caption = box->windowTitle();
            buttons = captions;
        },
        QStringLiteral("Отмена"));
    EXPECT_EQ(UserPrompts().Question(
                  shell.PromptParent(), TPromptIcon::Information, QStringLiteral("Внимание!"),
                  QStringLiteral("Возможно Вы хотите сохранить работу?"), pbYes | pbNo | pbCancel, pbNone),
              pbCancel);
    SetUserPrompts(before);
    EXPECT_EQ(caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(buttons.size(), 3);
    EXPECT_TRUE(buttons.contains(QStringLiteral("&Да"))) << buttons.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("&Нет"))) << buttons.join(QLatin1Char('|')).toStdString();

    // The open dialog of Qt's own (no desktop dialog offscreen).
    QFileDialog dlg(nullptr, QStringLiteral("Открыть"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList dialogButtons;
    for (QPushButton *b : dlg.findChildren<QPushButton *>())
        dialogButtons << b->text();
    EXPECT_TRUE(dialogButtons.contains(QStringLiteral("&Открыть")))
        << dialogButtons.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(dialogButtons.contains(QStringLiteral("Cancel")));
    // The dialog's own complaint about a name typed wrong.
    const char *notFound = "%1\nFile not found.\nPlease verify the correct file name was given.";
    const QString said = QFileDialog::tr(notFound);
    EXPECT_NE(said, QString::fromLatin1(notFound));
    EXPECT_TRUE(said.contains(QStringLiteral("айл"))) << said.toStdString();

    // A second start-up keeps one catalogue; taking it out brings Qt's English back.
    EXPECT_TRUE(InstallQtTranslations());
    RemoveQtTranslations();
    EXPECT_EQ(QMessageBox::tr("Show Details..."), QStringLiteral("Show Details..."));
}

// The boxes whose buttons the program names itself show those names, not Qt's.
TEST_F(TMainWindowUse, OwnButtonTextsOfTheErrorReportAndTheChoiceList)
{
    SetSystemErrorShower(nullptr);
    QStringList buttons;
    QString text;
    OnNextModal(
        [&](QWidget *box, const QStringList &captions) {
            buttons = captions;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Системная ошибка"));
            if (auto *memo = box->findChild<QPlainTextEdit *>())
                text = memo->toPlainText();
        },
        QStringLiteral("Отмена"));
    ShowSystemError(QStringLiteral("Файл повреждён"));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Скопировать"), QStringLiteral("Отмена")}));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Отправьте данную информацию разработчику: ")));
    EXPECT_TRUE(text.contains(QStringLiteral("Файл повреждён")));
    SetSystemErrorShower([this](const QString &m) { errors << m; });

    TWidgetShellDialogs shell;
    buttons.clear();
    OnNextModal([&](QWidget *, const QStringList &captions) { buttons = captions; }, QStringLiteral("ОК"));
    EXPECT_EQ(shell.GridMessageDlg(QStringLiteral("Выбор"), {QStringLiteral("Сценарий 1")}), 0);
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("ОК"), QStringLiteral("Отмена")}));
}

TEST_F(TMainWindowUse, StatusBarCountsZoomAndPositionFollowTheProject)
{
    StartShown();
    FillBaseModel();
    Act("act_ViewOvindra")->trigger();
    EXPECT_EQ(Window().StatusPanelText(2), QStringLiteral(" Этажей: 1"));
    EXPECT_EQ(Window().StatusPanelText(3), QStringLiteral(" Помещений: 2"));
    EXPECT_EQ(Window().StatusPanelText(4), QStringLiteral(" Проемов: 1"));
    Act("act_ViewHollant")->trigger();
    EXPECT_EQ(Window().StatusPanelText(3), QStringLiteral(" Узлов 3"));
    EXPECT_EQ(Window().StatusPanelText(4), QStringLiteral(" Участков 1"));

    // The wheel over the plan zooms, and panel 1 shows the new scale.
    const QString before = Window().StatusPanelText(1);
    EXPECT_EQ(before, QStringLiteral(" Масштаб: 100,00 %"));
    QWidget *port = Viewer().viewport();
    const QPointF at(100, 100);
    QWheelEvent wheel(at, port->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &wheel);
    QApplication::processEvents();
    ASSERT_NE(Viewer().Viewport().Scale(), 1.0f);
    EXPECT_EQ(Window().StatusPanelText(1),
              QStringLiteral(" Масштаб: %1 %")
                  .arg(QLocale().toString(Viewer().Viewport().Scale() * 100.0, 'f', 2)));
    // Moving the mouse over the plan shows the plan point.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), port->mapToGlobal(QPointF(30, 40)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    int x = 0, y = 0;
    Viewer().ControlToBitmap(30, 40, x, y);
    EXPECT_EQ(Window().StatusPanelText(0), QStringLiteral("X: %1, Y: %2").arg(x).arg(y));

    // A room drawn with the tool is counted at once.
    Act("act_ViewOvindra")->trigger();
    Actions().UpdateActions();
    Act("act_XQ_AddRoomRect")->trigger();
    for (const QPoint &p : {QPoint(300, 300), QPoint(420, 380)}) {
        QMouseEvent m(QEvent::MouseMove, QPointF(p), port->mapToGlobal(QPointF(p)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(port, &m);
        ClickAt(port, p);
    }
    ASSERT_EQ(Project().BaseModel()->Ovindra()->Rooms.Count(), 3);
    EXPECT_EQ(Window().StatusPanelText(3), QStringLiteral(" Помещений: 3"));

    // Saving names the file in panel 6.
    const QString saved = SavedPackage(QStringLiteral("Счётчики.fmt"));
    EXPECT_EQ(Window().StatusPanelText(6), QStringLiteral(" Файл ") + saved);
}

TEST_F(TMainWindowUse, TreeSearchSelectsAndShowsTheFoundNode)
{
    StartShown();
    FillBaseModel();
    QLineEdit *edit = Window().cbSearch->lineEdit();

    // The magnifier button: the room is selected, its branch opened, the fire plan shown.
    edit->setText(QStringLiteral("  кухня "));
    ClickAt(Window().sbSearch, Window().sbSearch->rect().center());
    QTreeWidgetItem *node = Tree().currentItem();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), QStringLiteral("Кухня"));
    EXPECT_TRUE(node->isSelected());
    for (QTreeWidgetItem *p = node->parent(); p != nullptr; p = p->parent())
        EXPECT_TRUE(p->isExpanded()) << p->text(0).toStdString();
    EXPECT_TRUE(Act("act_ViewOvindra")->isChecked());
    EXPECT_EQ(Window().SearchHistory().first(), QStringLiteral("кухня"));

    // Enter in the box searches on from there: the node of the network, in the evacuation plan.
    // The key goes where the window system sends it, to the widget with the focus.
    edit->setFocus();
    edit->setText(QStringLiteral("Узел 2"));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    PressKey(QApplication::focusWidget(), Qt::Key_Return);
    node = Tree().currentItem();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), QStringLiteral("Узел 2"));
    for (QTreeWidgetItem *p = node->parent(); p != nullptr; p = p->parent())
        EXPECT_TRUE(p->isExpanded()) << p->text(0).toStdString();
    EXPECT_TRUE(Act("act_ViewHollant")->isChecked());
    EXPECT_EQ(Window().StatusPanelText(3), QStringLiteral(" Узлов 3"));
    EXPECT_TRUE(messages.isEmpty());

    // Nothing further on: the end of the search is said, the box emptied, the selection kept.
    edit->setFocus();
    edit->setText(QStringLiteral("кухня"));
    PressKey(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Поиск: Поиск завершен.")});
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(Tree().currentItem(), node);
}

TEST_F(TMainWindowUse, RecentFilesGetEveryFileReadAndDropRemovedOnes)
{
    StartShown();
    // Saved under a name typed without its extension: the list holds the file written.
    const QString first = SavedPackage(QStringLiteral("Первый"));
    EXPECT_TRUE(first.endsWith(QStringLiteral("/Первый.fmt"))) << first.toStdString();
    const QString second = SavedPackage(QStringLiteral("Второй.fmt"));
    EXPECT_EQ(ReopenCaptionsShown(),
              (QStringList{QStringLiteral("&1: ") + second, QStringLiteral("&2: ") + first}));

    // A file opened with "Открыть" (Ctrl+O) goes to the top once it was read.
    dialogs.OpenName = first;
    PressKey(&Window(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Project().SavedFileName(), first);
    EXPECT_EQ(ReopenCaptionsShown(),
              (QStringList{QStringLiteral("&1: ") + first, QStringLiteral("&2: ") + second}));

    // A file removed after the list was shown: its entry does nothing and says nothing, and the
    // list shown next no longer has it.
    QMenu *menu = Actions().ReopenMenu();
    menu->popup(QPoint(0, 0));
    QApplication::processEvents();
    ASSERT_EQ(menu->actions().size(), 2);
    ASSERT_TRUE(QFile::remove(second));
    menu->actions()[1]->trigger();
    menu->hide();
    EXPECT_EQ(Project().SavedFileName(), first);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(dialogs.Asked.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(ReopenCaptionsShown(), QStringList{QStringLiteral("&1: ") + first});
}

// A save the system refuses is the machine's state, not the program's fault: an ordinary error over
// the window naming the file and the system's reason, never the box that asks the user to send it to
// the developer; the project is not taken to be saved there.
TEST_F(TMainWindowUse, ASaveTheSystemRefusesIsAnOrdinaryErrorNamingTheFileAndTheReason)
{
    StartShown();
    FillBaseModel();
    const QString plain = base.filePath(QStringLiteral("просто файл"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct {
        QString File;
        QString Reason;
    } cases[] = {
        // Read-only for the superuser too.
        {QStringLiteral("/proc/Склад.fmt"), QStringLiteral("/proc")},
        {plain + QStringLiteral("/Склад.fmt"), QDir::toNativeSeparators(plain)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        prompts.Clear();
        errors.clear();
        dialogs.SaveName = c.File;
        Project().SetNeedSave(true);
        Act("act_FileSaveAs")->trigger();
        // A name the save refuses at once, or a folder that refuses the package as it is written.
        EXPECT_FALSE(Actions().ProjectCommands()->WaitForSave());
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        const auto shown = prompts.OfKind(TRecordingPrompts::TPrompt::Message);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].Caption, ErrorBoxCaption());
        EXPECT_EQ(shown[0].Icon, TPromptIcon::Critical);
        EXPECT_EQ(shown[0].Parent, &Window());
        EXPECT_TRUE(shown[0].Text.contains(QDir::toNativeSeparators(c.File))) << shown[0].Text.toStdString();
        EXPECT_TRUE(shown[0].Text.contains(c.Reason)) << shown[0].Text.toStdString();
        EXPECT_FALSE(shown[0].Text.contains(QStringLiteral("разработчику"))) << shown[0].Text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.File));
        EXPECT_NE(Project().SavedFileName(), c.File);
        EXPECT_TRUE(Project().NeedSave());
    }
}

TEST_F(TMainWindowUse, AFileThatIsNoProjectSaysWhy)
{
    // The project description that will not parse, and a package without it.
    QTemporaryDir broken, empty;
    {
        QFile xml(broken.filePath(QStringLiteral("fireModel.xml")));
        ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
        xml.write("<FireModel><AboutThisFile Version=\"3\"></FireModel>");
    }
    {
        QFile other(empty.filePath(QStringLiteral("readme.txt")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("x");
    }
    const QString brokenFmt = base.filePath(QStringLiteral("broken.fmt"));
    const QString noDescription = base.filePath(QStringLiteral("nodescription.fmt"));
    ZipDirectory(broken.path(), brokenFmt);
    ZipDirectory(empty.path(), noDescription);
    const QString garbage = base.filePath(QStringLiteral("garbage.fmt"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no archive at all, only text");
    }
    const QString zeroBytes = base.filePath(QStringLiteral("zero.fmt"));
    QFile(zeroBytes).open(QIODevice::WriteOnly);

    const struct {
        QString File;
        QString Reason;
    } cases[] = {
        {garbage, QStringLiteral("Файл не является ZIP-архивом.")},
        {zeroBytes, QStringLiteral("Файл пуст.")},
        {noDescription, QStringLiteral("В архиве нет описания проекта \"fireModel.xml\".")},
        {brokenFmt, QStringLiteral("Файл \"fireModel.xml\" повреждён. Ошибка разбора XML (позиция ")},
    };

    StartShown();
    FillBaseModel();
    const QString kept = SavedPackage(QStringLiteral("Хороший.fmt"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        prompts.Clear();
        dialogs.OpenName = c.File;
        PressKey(&Window(), Qt::Key_O, Qt::ControlModifier);
        // A file that is no project is an ordinary error over the window, not the program's fault.
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        const auto shown = prompts.OfKind(TRecordingPrompts::TPrompt::Message);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].Icon, TPromptIcon::Critical);
        EXPECT_EQ(shown[0].Parent, &Window());
        const QStringList lines = shown[0].Text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << shown[0].Text.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Ошибка при открытии файла: ") + QDir::toNativeSeparators(c.File));
        EXPECT_TRUE(lines[1].startsWith(c.Reason)) << lines[1].toStdString();
        // The open project stays as it was, and a file that was not read is not offered again.
        EXPECT_EQ(Project().SavedFileName(), kept);
        EXPECT_EQ(Project().BaseModel()->Ovindra()->Rooms.Count(), 2);
        EXPECT_FALSE(ReopenCaptionsShown().join(QLatin1Char('|')).contains(c.File));
    }
}

// Ctrl+S hands the writing to a worker: the status bar shows the save while the window goes on
// taking the user's drawing, which stays unsaved; «Прервать» there stops the save and keeps the old
// file; «Новый» while a save is written waits for it in a box over the window.
TEST_F(TMainWindowUse, CtrlSWritesWhileTheUserGoesOnAndTheStatusBarShowsAndStopsIt)
{
    StartShown();
    FillBaseModel();
    Act("act_ViewOvindra")->trigger();
    const QString file = SavedPackage(QStringLiteral("Склад.fmt"));
    ASSERT_FALSE(file.isEmpty());
    const QByteArray old = ReadTestFile(file);
    QApplication::processEvents(); // a moment passes before the next key
    // From here each save's writing waits at a gate, as a large project's goes on for seconds.
    auto gate = std::make_shared<std::atomic<bool>>(false);
    TProjectCommands &cmds = *Actions().ProjectCommands();
    cmds.Storage.Save = [take = cmds.Storage.Save, gate](TFMScenario &AProject, const QString &AName) {
        const TProjectSaveSteps steps = take(AProject, AName);
        return TProjectSaveSteps{[gate, write = steps.Write](TRunControl &AControl) {
                                     while (!gate->load() && !AControl.StopRequested())
                                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                     AControl.CheckStop();
                                     write(AControl);
                                 },
                                 steps.Finish};
    };
    auto *panel = Window().findChild<TSaveProgressPanel *>(QStringLiteral("SaveProgress"));
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());

    Project().FloorList()->GetItem(0)->SetName(QStringLiteral("Склад сырья"));
    Project().SetNeedSave(true);
    PressKey(&Window(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(cmds.Saving());
    EXPECT_TRUE(panel->isVisible());
    // The user draws a room meanwhile: it is there and counted at once.
    QWidget *port = Viewer().viewport();
    Actions().UpdateActions();
    Act("act_XQ_AddRoomRect")->trigger();
    for (const QPoint &p : {QPoint(300, 300), QPoint(420, 380)}) {
        QMouseEvent m(QEvent::MouseMove, QPointF(p), port->mapToGlobal(QPointF(p)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(port, &m);
        ClickAt(port, p);
    }
    EXPECT_EQ(Project().BaseModel()->Ovindra()->Rooms.Count(), 3);
    EXPECT_EQ(Window().StatusPanelText(3), QStringLiteral(" Помещений: 3"));
    EXPECT_TRUE(cmds.Saving());

    // «Прервать»: the old file stays whole and the work unsaved; nothing to tell.
    panel->StopButton()->click();
    EXPECT_FALSE(cmds.WaitForSave());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(ReadTestFile(file), old);
    EXPECT_TRUE(Project().NeedSave());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();

    // Ctrl+S again, then «Новый» while it is written: a box over the window shows the save, and
    // nothing is asked, since the file then holds all the work.
    PressKey(&Window(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(cmds.Saving());
    QString box;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            box = modal->windowTitle();
            gate->store(true);
            poll.stop();
        }
    });
    poll.start();
    Act("act_FileNew")->trigger();
    EXPECT_EQ(box, QStringLiteral("Сохранение проекта"));
    EXPECT_TRUE(dialogs.Asked.isEmpty()) << dialogs.Asked.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Project().BaseModel()->Ovindra()->Rooms.Count(), 0);
    ASSERT_TRUE(Actions().ProjectCommands()->OpenProject(file));
    EXPECT_EQ(Project().FloorList()->GetItem(0)->Name(), QStringLiteral("Склад сырья"));
    EXPECT_EQ(Project().BaseModel()->Ovindra()->Rooms.Count(), 3);
    EXPECT_TRUE(errors.isEmpty());
}
