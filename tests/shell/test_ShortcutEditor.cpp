// The shortcut editor: which menu items it lists and under what path, the stored key codes, the
// refusal of a combination in use, and a changed key reaching the live action and the next run.
#include "ShellFixture.h"
#include "shell/ui/settings/UShortcutEditor.h"

#include <QAction>
#include <QApplication>
#include <QKeySequenceEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// Builds a small menu bar with known object names and shortcuts and lets the editor list it in a
// plain list widget. Execute reads the menu into rows, ChangeRow or the dialog alters rows only,
// and Save carries them to the live actions and the settings file, from which LoadShortCuts
// applies them to a menu. Actions are matched by object name throughout, so the names given in
// BuildMenu and Add matter more than the captions.
class TShortcutEditorTest : public TShellTest {
protected:
    // File  -> Open (Ctrl+O), separator, Recent -> Last; Hidden "NSMB" -> Inner; Help -> About (F1)
    void BuildMenu()
    {
        file = bar.addMenu(QStringLiteral("&Файл"));
        open = Add(file, "act_Open", "&Открыть", QKeySequence(Qt::CTRL | Qt::Key_O));
        file->addSeparator();
        // One ampersand marks the mnemonic and the doubled one stands for a literal character,
        // which gives the path test a caption with both.
        QMenu *recent = file->addMenu(QStringLiteral("Пос&ледние && другие"));
        // Has no key but is still a command, so the editor must list it with code 0.
        last = Add(recent, "act_Last", "Последний", QKeySequence());
        QMenu *hidden = file->addMenu(QStringLiteral("Скрытое"));
        // A submenu appears in its parent as its menu action, so the name that excludes it goes
        // there. The item inside has an ordinary name and is left out only because of its parent.
        hidden->menuAction()->setObjectName(QStringLiteral("NSMB"));
        Add(hidden, "act_Inner", "Внутри", QKeySequence());
        Add(file, "N003", "Тоже скрыт", QKeySequence());
        QMenu *help = bar.addMenu(QStringLiteral("&Справка"));
        about = Add(help, "act_About", "О программе", QKeySequence(Qt::Key_F1));
    }
    // The object name set here is also the key under which the shortcut is stored.
    QAction *Add(QMenu *menu, const char *name, const char *caption, const QKeySequence &keys)
    {
        QAction *a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        a->setShortcut(keys);
        return a;
    }
    // A row's text is the path, a tab and the key, and only the part before the tab is taken.
    QStringList RowPaths() const
    {
        QStringList paths;
        for (int i = 0; i < list.count(); ++i)
            paths << list.item(i)->text().section(QLatin1Char('\t'), 0, 0);
        return paths;
    }

    // Owns the menus and, through them, the actions, so the pointers below stay valid as long as
    // it does.
    QMenuBar bar;
    QMenu *file = nullptr;
    QAction *open = nullptr, *last = nullptr, *about = nullptr;
    QListWidget list;
};

TEST(TShortcutEditorPath, DropsTheFirstAmpersandAndEmptyCaptions)
{
    // Only the first ampersand of a caption goes: A&&B&C becomes A&B&C. A caption that is empty,
    // or becomes empty as the lone ampersand does, adds no arrow to the path.
    const struct {
        QStringList captions;
        QString path;
    } cases[] = {
        {{QStringLiteral("&Файл"), QStringLiteral("&Открыть")}, QStringLiteral("Файл -> Открыть")},
        {{QStringLiteral("A&&B&C")}, QStringLiteral("A&B&C")},
        {{QStringLiteral("Вид"), QString(), QStringLiteral("&")}, QStringLiteral("Вид")},
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, QStringLiteral("a -> b -> c")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TShortcutEditor::ItemPath(c.captions), c.path) << c.captions.join(u'|').toStdString();
}

TEST(TShortcutEditorCodes, StoredCodesMapToKeySequencesAndBack)
{
    // The low byte is the key, with 0x2000 for Shift, 0x4000 for Ctrl and 0x8000 for Alt. Ctrl+O
    // is 0x4000 + 0x4F = 0x404F, and F12 with all three is 0xE07B. Code 0 is valid and means no
    // key, unlike the refused codes further down, which give no sequence at all.
    const struct {
        int code;
        QKeySequence keys;
    } cases[] = {
        {0, QKeySequence()},
        {0x4000 | 'O', QKeySequence(Qt::CTRL | Qt::Key_O)},
        {0x70, QKeySequence(Qt::Key_F1)},
        {0x2000 | 0x4000 | 0x8000 | 0x7B, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_F12)},
        {0x2E, QKeySequence(Qt::Key_Delete)},
        {0x4000 | 0xBD, QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {0x8000 | '5', QKeySequence(Qt::ALT | Qt::Key_5)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(KeySequenceFromShortCut(c.code), c.keys) << c.code;
        EXPECT_EQ(ShortCutFromKeySequence(c.keys), c.code) << c.code;
    }
    // Codes no key answers to.
    for (int bad : {-1, 0x10000, 0x07, 0x0100 | 'A', 0xFF})
        EXPECT_FALSE(KeySequenceFromShortCut(bad)) << bad;
    // The code has no bit for Meta, so such a combination cannot be stored.
    EXPECT_FALSE(ShortCutFromKeySequence(QKeySequence(Qt::META | Qt::Key_A)));
}

TEST_F(TShortcutEditorTest, ListsLeafCommandsUnderTheirPathsSkippingExcludedItems)
{
    BuildMenu();
    TShortcutEditor editor(&list);
    editor.Execute(&bar, GlobalState().IniFileName, QStringLiteral("SHORTCUTS"));
    // Rows follow the order of the menu. The separator, the whole NSMB submenu and N003 are
    // missing.
    EXPECT_EQ(RowPaths(), (QStringList{QStringLiteral("Файл -> Открыть"),
                                       QStringLiteral("Файл -> Последние && другие -> Последний"),
                                       QStringLiteral("Справка -> О программе")}));
    ASSERT_EQ(editor.Rows().size(), 3u);
    EXPECT_EQ(editor.Rows()[0].ShortCut, 0x4000 | 'O');
    EXPECT_EQ(editor.Rows()[1].ShortCut, 0);
    // A row points at the live action itself, which is how Save can reach it.
    EXPECT_EQ(editor.Rows()[2].MenuItem, about);
    EXPECT_EQ(TShortcutEditor::ExcludedNames().size(), 12);
}

TEST_F(TShortcutEditorTest, RefusesACombinationInUseButAlwaysAcceptsNone)
{
    BuildMenu();
    TShortcutEditor editor(&list);
    editor.Execute(&bar, GlobalState().IniFileName, QStringLiteral("SHORTCUTS"));
    const QString used = QStringLiteral(": Горячая клавиша уже используется, пожалуйста, выберите другую");

    EXPECT_FALSE(editor.ChangeRow(0, 0x4000 | 'O')); // its own key counts as in use
    EXPECT_FALSE(editor.ChangeRow(1, 0x70));         // another row's
    EXPECT_EQ(messages, (QStringList{used, used}));
    // A refused change leaves the row as it was.
    EXPECT_EQ(editor.Rows()[1].ShortCut, 0);

    // The second row has no key either, so 0 is exempt from the check for duplicates.
    EXPECT_TRUE(editor.ChangeRow(0, 0)); // two rows without a key
    // Ctrl+O was free again from the moment the first row gave it up. The check therefore looks at
    // the rows and not at the actions, where it is still set.
    EXPECT_TRUE(editor.ChangeRow(1, 0x4000 | 'O'));
    EXPECT_EQ(editor.Rows()[1].ShortCut, 0x4000 | 'O');
    // The list shows the new key at once, in the platform's own notation.
    EXPECT_TRUE(
        list.item(1)->text().endsWith(QKeySequence(Qt::CTRL | Qt::Key_O).toString(QKeySequence::NativeText)));
    EXPECT_EQ(messages.size(), 2);
    // Nothing reaches the actions before saving.
    EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
}

TEST_F(TShortcutEditorTest, DoubleClickChangesTheRowThroughTheDialog)
{
    BuildMenu();
    TShortcutEditor editor(&list);
    editor.Execute(&bar, GlobalState().IniFileName, QStringLiteral("SHORTCUTS"));
    list.setCurrentRow(1);
    // The cancelled round comes first, while the row still has no key, so a change leaking out of
    // it would show as a code other than 0.
    for (const bool accept : {false, true}) {
        // The dialog is modal and ListDblClick waits for it, so the answer is queued beforehand
        // and runs in the dialog's event loop.
        QTimer::singleShot(0, [accept] {
            auto *dlg = qobject_cast<TfrmShortcutChange *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Изменить гор. кл."));
            dlg->HotKey->setKeySequence(QKeySequence(Qt::CTRL | Qt::Key_L));
            dlg->findChild<QPushButton *>(accept ? QStringLiteral("Button1") : QStringLiteral("Button2"))
                ->click();
        });
        editor.ListDblClick();
        EXPECT_EQ(editor.Rows()[1].ShortCut, accept ? (0x4000 | 'L') : 0);
    }
    // "Нет" clears the key.
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<TfrmShortcutChange *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        // The dialog opens with the row's present key, here the Ctrl+L accepted in the loop above.
        EXPECT_FALSE(dlg->HotKey->keySequence().isEmpty());
        // Clearing only empties the field; the row changes when Button1 is clicked next.
        dlg->findChild<QToolButton *>(QStringLiteral("SpeedButton1"))->click();
        dlg->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    });
    editor.ListDblClick();
    EXPECT_EQ(editor.Rows()[1].ShortCut, 0);
}

TEST_F(TShortcutEditorTest, SavedKeysReachTheLiveActionsAndTheNextRun)
{
    BuildMenu();
    {
        TShortcutEditor editor(&list);
        editor.Execute(&bar, GlobalState().IniFileName, QStringLiteral("SHORTCUTS"));
        // Ctrl, Shift and L make 0x4000 + 0x2000 + 0x4C = 0x604C, the number the file must hold
        // later.
        ASSERT_TRUE(editor.ChangeRow(1, 0x4000 | 0x2000 | 'L'));
        ASSERT_TRUE(editor.ChangeRow(2, 0));
        // The one step that touches the actions and the file; until here only the rows have
        // changed.
        editor.Save();
    }
    EXPECT_EQ(last->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    EXPECT_TRUE(about->shortcut().isEmpty());

    FreeGlobalState(); // a new run: fresh actions, keys from the settings file
    const QString file = GlobalState().IniFileName;
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(GlobalState().ini->ReadInteger(QStringLiteral("SHORTCUTS"), QStringLiteral("act_Last"), -1),
              0x6000 | 'L');
    // Here the command sits directly in the first menu instead of a submenu, so its key can be
    // found only by object name and not by path.
    QMenuBar fresh;
    QMenu *m = fresh.addMenu(QStringLiteral("Файл"));
    QAction *a = m->addAction(QStringLiteral("Последний"));
    a->setObjectName(QStringLiteral("act_Last"));
    QAction *f1 = m->addAction(QStringLiteral("О программе"));
    f1->setObjectName(QStringLiteral("act_About"));
    // A default set before loading, which the stored 0 has to remove.
    f1->setShortcut(Qt::Key_F1);
    TShortcutEditor::LoadShortCuts(&fresh, file, QStringLiteral("SHORTCUTS"));
    EXPECT_EQ(a->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    EXPECT_TRUE(f1->shortcut().isEmpty()); // a stored 0 is "no key"
}

TEST_F(TShortcutEditorTest, AStoredValueWithoutAKeyLeavesTheDefault)
{
    BuildMenu();
    TIniFile &ini = *GlobalState().ini;
    // In turn: not a number, empty, negative, above the 16-bit limit of 65535, and 0x107, which
    // sets a bit that belongs neither to the key nor to a modifier. All leave the default in
    // place, unlike a stored 0.
    for (const char *bad : {"abc", "", "-5", "70000", "263"}) { // 263: bit 0x100 and key 7
        ini.WriteString(QStringLiteral("SHORTCUTS"), QStringLiteral("act_Open"), QLatin1String(bad));
        // The same menu is loaded again in each round, so the default must survive all of them.
        TShortcutEditor::LoadShortCuts(&bar, GlobalState().IniFileName, QStringLiteral("SHORTCUTS"));
        EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O)) << bad;
    }
}

TEST_F(TShortcutEditorTest, AnEmptyListSavesNothing)
{
    TShortcutEditor editor(&list);
    // A null menu bar is accepted and gives no rows.
    editor.Execute(nullptr, GlobalState().IniFileName, QStringLiteral("SHORTCUTS"));
    editor.Save();
    // Saving without rows must not even create the file, which no earlier step here has done
    // either.
    EXPECT_FALSE(QFileInfo::exists(GlobalState().IniFileName));
}

} // namespace
