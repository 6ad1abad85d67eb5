/*
 * Checks the command table, the merging of the menu definitions, and the live actions and menus
 * that come from them. The plain TEST cases read the static definitions and carry their own
 * expected values, so a wrong table entry shows up there. The TEST_F cases call Start() first and
 * then look at the created QAction objects through Actions() and Act(), using the table as the
 * reference. A command added to or removed from the table therefore needs the total, the category
 * counts and, where they apply, the tag and tool expectations changed together.
 */
#include "ShellFixture.h"
#include "shell/u_ActionTable.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <map>

TEST(TActionTable, HoldsTheCommandSetWithUniqueNamesShortcutsAndTheCategoryCounts)
{
    const auto &table = ActionTable();
    // The total equals the sum of the category counts below (6 + 9 + 6 + 11 and so on, up to the
    // 19 without a category), so both change with a new command.
    ASSERT_EQ(table.size(), 113u);
    QSet<QString> names;
    std::map<QString, QString> keyOwner;
    std::map<QString, int> perCategory;
    for (const TActionDef &def : table) {
        const QString name = QLatin1String(def.Name);
        EXPECT_FALSE(names.contains(name)) << def.Name;
        names.insert(name);
        EXPECT_FALSE(def.Caption.isEmpty()) << def.Name;
        ++perCategory[QLatin1String(def.Category)];
        // Shortcut is a C string in which an empty text means no key, so the test looks at the
        // first character and needs a non-null pointer.
        if (*def.Shortcut) {
            // Going through QKeySequence brings different spellings of one key to the same text,
            // so a clash is found even if the table writes the two shortcuts differently.
            const QString key =
                QKeySequence(QLatin1String(def.Shortcut), QKeySequence::PortableText).toString();
            ASSERT_FALSE(key.isEmpty()) << def.Name;
            // emplace keeps the entry that is already there, so on a clash keyOwner[key] still
            // names the first owner for the message.
            EXPECT_TRUE(keyOwner.emplace(key, name).second)
                << def.Name << " shares " << def.Shortcut << " with " << keyOwner[key].toStdString();
        }
    }
    const std::map<QString, int> expected{{"File", 6},
                                          {"Edit", 9},
                                          {"View", 6},
                                          {"Shema", 11},
                                          {"Export", 2},
                                          {"Options", 3},
                                          {"Help", 3},
                                          {"XQ_EditObjects", 8},
                                          {"XQ_Operations", 3},
                                          {"YV_EditObjects", 4},
                                          {"YV_Operations", 4},
                                          {"act_pmYV", 4},
                                          {"Calculate", 5},
                                          {"Scenario", 4},
                                          {"Dictionary", 2},
                                          {"DraftModel", 6},
                                          {"Ism", 13},
                                          {"IsmCalc", 1},
                                          {"", 19}};
    // Comparing whole maps checks the keys as well as the counts: a command in a category not
    // listed above fails here too.
    EXPECT_EQ(perCategory, expected);
    // Ctrl+S saves from the menu item; the tool-bar button has no key of its own.
    EXPECT_EQ(keyOwner[QStringLiteral("Ctrl+S")], QStringLiteral("act_FileSave1"));
    EXPECT_STREQ(FindActionDef(QStringLiteral("act_FileSave"))->Shortcut, "");
}

TEST(TActionTable, TagsCaptionsAndToolsFollowTheCommandTable)
{
    // Holds just the commands that carry a tag. A command missing from this map is expected to
    // have atNone, so giving a command a tag means adding it here.
    const std::map<QString, TTDActionType> tags{{"act_EditCopy", atCopy},
                                                {"act_EditCute", atCute},
                                                {"act_EditPaste", atPaste},
                                                {"act_EditDelete", atDelete},
                                                {"act_EditProps", atEdit},
                                                {"act_EditSelectAll", atSelectAll},
                                                {"acInCalcEnable", atIncCalc},
                                                {"acInCalcDisable", atExcCalc},
                                                {"act_FindTree", atFindTree},
                                                {"act_FMS_AddScenario", at_FMAdd},
                                                {"act_FMS_DelScenario", at_FMDel},
                                                {"act_FMS_MoveUpScenario", at_FMUp},
                                                {"act_FMS_MoveDnScenario", at_FMDn},
                                                {"acYvFromBaseDragOut", at_FMCloneBase},
                                                {"act_Shem_FloorAdd", atFloorAdd},
                                                {"act_Shem_FloorDelete", atFloorDel},
                                                {"acFloorInCalcEnable", atFloorIncCalc},
                                                {"acFloorInCalcDisable", atFloorExcCalc},
                                                {"act_XQ_UnionRoom", at_XQUnion},
                                                {"act_XQ_UnUnionRoom", at_XQUnUnion},
                                                {"act_XQ_CalcSettings", at_XQParams},
                                                {"act_XQ_FireSite", at_XQFireSite},
                                                {"act_pm_YV_InsertNode", at_YVAddNode},
                                                {"act_pm_YV_SelectLinkedElems", at_YVSelLinked},
                                                {"act_pm_YV_RemoveDash", at_YVRemoveDash},
                                                {"act_pm_YV_EditAllSelectedEnterNodes", at_YVEditNodes},
                                                {"acChangeAreaDirection", at_YVChangeDirection}};
    for (const TActionDef &def : ActionTable()) {
        const auto it = tags.find(QLatin1String(def.Name));
        EXPECT_EQ(def.Tag, it == tags.end() ? atNone : it->second) << def.Name;
        const QString cat = QLatin1String(def.Category);
        // Three whole categories are tools, plus three commands named one by one. QByteArray makes
        // == compare the text of the names; two bare char pointers would compare addresses.
        const bool tool = cat == QLatin1String("XQ_EditObjects") || cat == QLatin1String("YV_EditObjects") ||
                          cat == QLatin1String("Ism") || QByteArray(def.Name) == "act_EditCancel" ||
                          QByteArray(def.Name) == "acDeleteElement" ||
                          QByteArray(def.Name) == "act_Shem_Scale";
        EXPECT_EQ(def.Tool, tool) << def.Name;
    }
    // Captions whose blanks matter.
    EXPECT_EQ(FindActionDef(QStringLiteral("act_pm_YV_InsertNode"))->Caption,
              QStringLiteral("Добавление  узла"));
    EXPECT_EQ(FindActionDef(QStringLiteral("act_YV_DelAllCalcPoints"))->Caption,
              QStringLiteral("Удаление всех расчетных точек "));
    EXPECT_EQ(FindActionDef(QStringLiteral("acGeneralReport"))->Caption,
              QStringLiteral("Сводный отчет – расчет пожарного риска"));
    // The std::string on the right turns this into a text comparison instead of one between
    // pointers.
    EXPECT_EQ(FindActionDef(QStringLiteral("act_ViewHollant"))->Shortcut, std::string("Alt+G"));
}

TEST(TActionTable, MergingByGroupPutsTheViewMenusBetweenSchemeAndExport)
{
    // A menu without a caption stands in the list under its first item, which is how
    // act_ProgramParams gets among the captions.
    QStringList captions;
    for (const TMenuDef &m : MergeMenusByGroup(MainMenuDef(), XQMainMenuDef()))
        captions << (m.Caption.isEmpty() ? m.Items.first() : m.Caption);
    // The main definition has 11 menus. The view adds "Элементы" and "Операции" after "Схема", at
    // positions 4 and 5, which gives 13.
    EXPECT_EQ(captions,
              (QStringList{"Файл", "Вид", "Правка", "Схема", "Элементы", "Операции", "Экспорт", "Справочники",
                           "act_ProgramParams", "Настройки", "Проект", "Черновик", "Справка"}));
    // Position 4 is again the view's first own menu, now with the items of the other view.
    const auto yv = MergeMenusByGroup(MainMenuDef(), YVMainMenuDef());
    EXPECT_EQ(yv[4].Items.first(), QStringLiteral("act_EditCancel"));
    EXPECT_EQ(yv[4].Items.last(), QStringLiteral("acDeleteElement"));
    // Merging twice into the result replaces instead of doubling.
    EXPECT_EQ(MergeMenusByGroup(MergeMenusByGroup(MainMenuDef(), XQMainMenuDef()), YVMainMenuDef()).size(),
              13u);
    // Merging nothing leaves the 11 main menus. The double merge above must give 11 + 2 = 13;
    // appending the second pair would give 15.
    EXPECT_EQ(MergeMenusByGroup(MainMenuDef(), {}).size(), 11u);
}

using TActionModule = TShellTest;

TEST_F(TActionModule, EveryActionIsCreatedWithItsCaptionAsHintAndItsShortcut)
{
    Start();
    ASSERT_EQ(Actions().Actions().size(), 113u);
    for (QAction *a : Actions().Actions()) {
        const TActionDef *def = FindActionDef(a->objectName());
        // An assertion, because def is dereferenced in the lines that follow.
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(a->text(), def->Caption);
        EXPECT_EQ(a->toolTip(), a->text()) << def->Name;
        // The tag travels in the action's data as a plain int, so code that handles a triggered
        // action can read it back without the table.
        EXPECT_EQ(a->data().toInt(), int(def->Tag));
        if (*def->Icon) {
            EXPECT_FALSE(a->icon().isNull()) << def->Name;
        }
    }
    EXPECT_EQ(Act("acDeleteElement")->toolTip(), QStringLiteral("Удалить элемент"));
    EXPECT_EQ(Act("act_EditCancel")->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_TRUE(Act("act_EditCancel")->isChecked());
    EXPECT_FALSE(Act("act_XQ_DoCalcOFP")->isVisible());
    EXPECT_FALSE(Act("act_OpenHomeDir")->isVisible());
    // The tree popup's initial-data commands are hidden; the shared actions are not.
    EXPECT_FALSE(Actions().TreePopupItem(QStringLiteral("acYvFromOriginalDragOut"))->isVisible());
    EXPECT_FALSE(Actions().TreePopupItem(QStringLiteral("act_Shem_CloneToOriginalProject"))->isVisible());
    EXPECT_TRUE(Actions().TreePopupItem(QStringLiteral("acYvFromBaseDragOut"))->isVisible());
    // The same name was hidden in the tree popup above, so the popup needs an item of its own:
    // hiding the shared action would hide the command elsewhere as well.
    EXPECT_TRUE(Act("acYvFromOriginalDragOut")->isVisible());
}

TEST_F(TActionModule, MenuBarShowsTheMenusOfTheCurrentViewAndNeverTheHiddenOnes)
{
    Start();
    // The 11 captions expected in the fire view. "Настройки" and "Черновик" from the merged list
    // are not among them.
    const QStringList fire{"Файл",    "Вид",         "Правка",    "Схема",  "Элементы", "Операции",
                           "Экспорт", "Справочники", "Параметры", "Проект", "Справка"};
    // Without a network every view request ends in the fire view.
    Actions().SetStateProvider([] { return TShellState{}; });
    Actions().SetViewDrawType(dtAll);
    EXPECT_EQ(Actions().CurrentView(), dtOvindra);
    EXPECT_EQ(Actions().MenuBarCaptions(), fire);

    // With a model and a network the dtAll request is honoured, and the bar drops to nine captions
    // because "Элементы" and "Операции" are missing.
    TShellState s;
    s.HasModel = true;
    s.Net = true;
    Actions().SetStateProvider([&] { return s; });
    Actions().SetViewDrawType(dtAll);
    EXPECT_EQ(Actions().MenuBarCaptions(), (QStringList{"Файл", "Вид", "Правка", "Схема", "Экспорт",
                                                        "Справочники", "Параметры", "Проект", "Справка"}));
    Actions().SetViewDrawType(dtHollant);
    // The captions match those of the fire view although the element menu comes from a different
    // definition, so the last item is checked as well.
    EXPECT_EQ(Actions().MenuBarCaptions(), fire);
    const QList<QAction *> elements = Actions().TopMenu(QStringLiteral("Элементы"))->actions();
    EXPECT_EQ(elements.last()->objectName(), QStringLiteral("acDeleteElement"));
    // Passing false counts the hidden menus too: the 11 shown plus two hidden ones make 13.
    EXPECT_EQ(Actions().MenuBarCaptions(false).size(), 13);

    // The manual's menu item has its own caption and shows F1 without binding it a second time.
    const QList<QAction *> help = Actions().TopMenu(QStringLiteral("Справка"))->actions();
    // The mnemonic mark is removed before comparing. Qt draws the text after the tab in the
    // shortcut column without binding the key, so F1 is displayed while shortcut() stays empty.
    EXPECT_EQ(help.first()->text().remove(QLatin1Char('&')), QStringLiteral("Руководство пользователя\tF1"));
    EXPECT_TRUE(help.first()->shortcut().isEmpty());
}
