/*
 * Checks the rules that decide which commands, menus and tool bars are shown, enabled or checked,
 * first as plain functions and then through the real window. The function tests build a
 * TShellState by hand and compare the computed layout or update with expected values, often from a
 * table of cases. The TShellModule tests call Start first, then install a state provider; where it
 * captures a local state by reference, later edits of that state reach the module without
 * installing it again.
 */
#include "ShellFixture.h"
#include "shell/u_ActionRules.h"

#include <QAction>
#include <QToolBar>

namespace {
// A state with three entries in the model list, so 0 is the base model, 1 and 2 are scenarios, and
// -1 stands for the initial data. Fields not set here keep their defaults, and tests add to them
// as needed.
TShellState Model(int index, bool net, bool ism = false)
{
    TShellState s;
    s.HasModel = true;
    s.ActiveModelIndex = index;
    s.ModelCount = 3;
    s.Net = net;
    s.Ism = ism;
    return s;
}
} // namespace

// Without a network each requested view falls back to dtOvindra, so the first three rows expect
// the same result. With a network the requested view is kept, and the menu and command groups
// follow it.
TEST(TViewLayout, ViewSwitchingFollowsTheNetworkOverEveryRequestedView)
{
    struct Case {
        bool net;
        TDrawType asked;
        TDrawType view;
        TMergedMenu menu;
        bool evacTime, xqCalc, yvOps, xqUnion;
    };
    // Row four, for example, has a network and asks for dtAll: the view stays dtAll, no menu is
    // merged, and the evacuation time and fire calculation commands both show, while the editing
    // groups of the two single views stay hidden.
    const Case cases[] = {
        {false, dtAll, dtOvindra, TMergedMenu::XQ, false, true, false, true},
        {false, dtHollant, dtOvindra, TMergedMenu::XQ, false, true, false, true},
        {false, dtOvindra, dtOvindra, TMergedMenu::XQ, false, true, false, true},
        {true, dtAll, dtAll, TMergedMenu::None, true, true, false, false},
        {true, dtOvindra, dtOvindra, TMergedMenu::XQ, false, true, false, true},
        {true, dtHollant, dtHollant, TMergedMenu::YV, true, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "net " << c.net << " asked " << c.asked);
        const TViewLayout l = ComputeViewLayout(Model(0, c.net), c.asked);
        EXPECT_EQ(l.View, c.view);
        EXPECT_EQ(l.Merged, c.menu);
        // These two bars follow the network alone, not the view: with a network they show even in
        // dtOvindra.
        EXPECT_EQ(l.ViewToolBarVisible, c.net);
        EXPECT_EQ(l.HollantToolBarVisible, c.net);
        EXPECT_FALSE(l.IsmToolBarVisible);
        // The next checks take samples from each group, separators included, because a separator
        // has its own entry in Visible and must go together with its commands.
        EXPECT_EQ(l.Visible.at("act_YV_EvacuationTime"), c.evacTime);
        EXPECT_EQ(l.Visible.at("act_YV_EvacuationTimeInvalid"), c.evacTime);
        EXPECT_EQ(l.Visible.at("acXqCalcInThread"), c.xqCalc);
        EXPECT_EQ(l.Visible.at("acXqOpenResult"), c.xqCalc);
        EXPECT_EQ(l.Visible.at("act_YV_GetAreasLength"), c.yvOps);
        EXPECT_EQ(l.Visible.at("pmsepUnion"), c.yvOps);
        EXPECT_EQ(l.Visible.at("act_pm_YV_RemoveDash"), c.yvOps);
        EXPECT_EQ(l.Visible.at("act_XQ_UnionRoom"), c.xqUnion);
        EXPECT_EQ(l.Visible.at("pmsepInCalc"), c.xqUnion);
        EXPECT_EQ(l.Visible.at("act_DM_ItemTrans"), c.xqUnion);
        // Expected hidden in all six cases, so it has no column in the table.
        EXPECT_FALSE(l.Visible.at("act_XQ_DoCalcOFP"));
        EXPECT_EQ(l.CategoryEnabled.at("YV_EditObjects"), c.view == dtHollant);
        EXPECT_EQ(l.CategoryEnabled.at("YV_Operations"), c.view == dtHollant);
    }
    // The loop ran with Ism off; turning it on, even without a network, brings up its tool bar and
    // its calculation command.
    EXPECT_TRUE(ComputeViewLayout(Model(0, false, true), dtOvindra).IsmToolBarVisible);
    EXPECT_TRUE(ComputeViewLayout(Model(0, false, true), dtOvindra).Visible.at("acIsmCalculate"));
}

// Network and Ism are on in each case, so the differences come from the model index and the view
// alone. Rooms are drawn in the initial data or the base model, calculation points and inspectors
// in a scenario, windows in both, and none of these tools works outside dtOvindra.
TEST(TViewLayout, DrawingToolsDependOnTheModelKindInTheFireView)
{
    struct Case {
        int index;
        TDrawType view;
        bool rooms, calcPoint, windows, ismCategory, inspector, ismPerson;
    };
    const Case cases[] = {
        {-1, dtOvindra, true, false, true, true, false, true}, // initial data
        {0, dtOvindra, true, false, true, true, false, true},  // base model
        {1, dtOvindra, false, true, true, false, true, true},  // scenario
        {2, dtOvindra, false, true, true, false, true, true},
        {0, dtHollant, false, false, false, false, false, false},
        {1, dtAll, false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.index << " view " << c.view);
        const TViewLayout l = ComputeViewLayout(Model(c.index, true, true), c.view);
        EXPECT_EQ(l.CategoryEnabled.at("XQ_EditObjects"), c.rooms);
        EXPECT_EQ(l.CategoryEnabled.at("XQ_Operations"), c.rooms);
        EXPECT_EQ(l.ActionEnabled.at("act_XQ_AddCalcPoint"), c.calcPoint);
        EXPECT_EQ(l.ActionEnabled.at("act_XQ_AddWindow"), c.windows);
        EXPECT_EQ(l.ActionEnabled.at("act_XQ_AddWindowRect"), c.windows);
        EXPECT_EQ(l.CategoryEnabled.at("Ism"), c.ismCategory);
        EXPECT_EQ(l.ActionEnabled.at("acIsmAddInspector"), c.inspector);
        EXPECT_EQ(l.ActionEnabled.at("acIsmAddPerson"), c.ismPerson);
        EXPECT_EQ(l.ActionEnabled.at("acIsmAddSafeArea"), c.ismPerson);
    }
    // Without a model no tool can draw.
    const TViewLayout none = ComputeViewLayout(TShellState{}, dtOvindra);
    // at() throws on a missing key, so the layout must hold these entries even when there is no
    // model, with false as their value.
    EXPECT_FALSE(none.ActionEnabled.at("act_XQ_AddWindow"));
    EXPECT_FALSE(none.CategoryEnabled.at("XQ_EditObjects"));
}

// Enabled and Checked are optionals: an empty one means the rule gives no value, which differs
// from false. A comparison with false therefore fails if the rule leaves the property undecided.
// The state is built up step by step, so the order of the checks matters.
TEST(TActionUpdate, EditViewAndNetworkPopupRules)
{
    TShellState none;
    for (const char *n : {"act_EditUnDo", "act_EditCancel", "act_EditProps"})
        EXPECT_EQ(ComputeActionUpdate(n, "Edit", none).Enabled, false) << n;
    EXPECT_FALSE(ComputeActionUpdate("act_EditCancel", "Edit", none).Checked.has_value());

    TShellState s = Model(0, true);
    s.CanUndo = true;
    s.CanPaste = true;
    EXPECT_EQ(ComputeActionUpdate("act_EditUnDo", "Edit", s).Enabled, true);
    EXPECT_EQ(ComputeActionUpdate("act_EditReDo", "Edit", s).Enabled, false);
    EXPECT_EQ(ComputeActionUpdate("act_EditPaste", "Edit", s).Enabled, true);
    EXPECT_EQ(ComputeActionUpdate("act_EditCopy", "Edit", s).Enabled, false);
    EXPECT_EQ(ComputeActionUpdate("act_EditSelectAll", "Edit", s).Enabled, true);
    // The cancel tool comes back pressed once no tool runs.
    EXPECT_EQ(ComputeActionUpdate("act_EditCancel", "Edit", s, false).Checked, true);
    // No checked state is given when the last argument is true, nor, as the next check shows, when
    // it is false but a tool is active.
    EXPECT_FALSE(ComputeActionUpdate("act_EditCancel", "Edit", s, true).Checked.has_value());
    s.ToolActive = true;
    EXPECT_FALSE(ComputeActionUpdate("act_EditCancel", "Edit", s, false).Checked.has_value());

    s.View = dtHollant;
    EXPECT_EQ(ComputeActionUpdate("act_ViewHollant", "View", s).Checked, true);
    EXPECT_EQ(ComputeActionUpdate("act_ViewAll", "View", s).Checked, false);
    EXPECT_EQ(ComputeActionUpdate("act_ViewScaleUp", "View", s).Enabled, true);
    EXPECT_EQ(ComputeActionUpdate("act_ViewAll", "View", none).Enabled, false);
    EXPECT_EQ(ComputeActionUpdate("act_ExpAllFloors", "Export", none).Enabled, false);
    EXPECT_EQ(ComputeActionUpdate("act_ProgramParams", "Options", s).Enabled, true);

    // The same command is checked before and after MouseOnArea is set, so that field alone
    // accounts for the change. Removing the dash stays disabled even then, as it waits for a
    // selection.
    EXPECT_EQ(ComputeActionUpdate("act_pm_YV_InsertNode", "act_pmYV", s).Enabled, false);
    s.MouseOnArea = 4;
    EXPECT_EQ(ComputeActionUpdate("act_pm_YV_InsertNode", "act_pmYV", s).Enabled, true);
    EXPECT_EQ(ComputeActionUpdate("act_pm_YV_SelectLinkedElems", "act_pmYV", s).Enabled, true);
    EXPECT_EQ(ComputeActionUpdate("act_pm_YV_RemoveDash", "act_pmYV", s).Enabled, false);
    // Both counts are set before the next two checks, so these show that the pair is enough, not
    // which count each command depends on.
    s.SelectedAreas = 1;
    s.SelectedEnterNodes = 2;
    EXPECT_EQ(ComputeActionUpdate("act_pm_YV_RemoveDash", "act_pmYV", s).Enabled, true);
    EXPECT_EQ(ComputeActionUpdate("act_pm_YV_EditAllSelectedEnterNodes", "act_pmYV", s).Enabled, true);
    EXPECT_EQ(ComputeActionUpdate("act_pm_YV_SelectLinkedElems", "act_pmYV", none).Enabled, false);
}

// Index 0 belongs to the base model, so scenarios move only between 1 and the last index. With
// three entries, index 1 can't go up but can go down, and index 2, which equals 3 - 1, can go up
// but not down.
TEST(TActionUpdate, FloorScenarioAndDraftRules)
{
    struct Case {
        int index;
        bool floors, up, down, cloneNet;
    };
    // Three entries in the model list: base model and two scenarios.
    const Case cases[] = {{-1, true, false, false, false},
                          {0, true, false, false, false},
                          {1, false, false, true, true},
                          {2, false, true, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        const TShellState s = Model(c.index, true);
        EXPECT_EQ(ComputeActionUpdate("act_Shem_FloorAdd", "Shema", s).Enabled, c.floors);
        EXPECT_EQ(ComputeActionUpdate("act_Shem_FloorDelete", "Shema", s).Enabled, c.floors);
        // No value rather than false: the rule has no say in whether this command is enabled,
        // whatever the index.
        EXPECT_FALSE(ComputeActionUpdate("act_Shem_FloorEdit", "Shema", s).Enabled.has_value());
        EXPECT_EQ(ComputeActionUpdate("act_FMS_MoveUpScenario", "Scenario", s).Enabled, c.up);
        EXPECT_EQ(ComputeActionUpdate("act_FMS_MoveDnScenario", "Scenario", s).Enabled, c.down);
        EXPECT_EQ(ComputeActionUpdate("acYvFromBaseDragOut", "", s).Enabled, c.cloneNet);
    }
    TShellState s = Model(0, true);
    // Opening a draft is left undecided, while viewing one needs a loaded draft and is explicitly
    // disabled until then.
    EXPECT_EQ(ComputeActionUpdate("act_DM_Open", "DraftModel", s).Enabled, std::nullopt);
    EXPECT_EQ(ComputeActionUpdate("act_DM_View", "DraftModel", s).Enabled, false);
    s.DraftLoaded = true;
    EXPECT_EQ(ComputeActionUpdate("act_DM_Close", "DraftModel", s).Enabled, true);
    // A loaded draft is not enough for the item's properties, unlike closing the draft just above.
    EXPECT_EQ(ComputeActionUpdate("act_DM_ItemProp", "DraftModel", s).Enabled, false);
    EXPECT_EQ(ComputeActionUpdate("act_OpenHomeDir", "", s).Visible, false);
    s.View = dtAll;
    EXPECT_EQ(ComputeActionUpdate("acDeleteElement", "", s).Enabled, false);
    s.View = dtOvindra;
    EXPECT_EQ(ComputeActionUpdate("acDeleteElement", "", s).Enabled, true);
}

// The filters return one optional per item, at the same index as the input. A separator gets an
// empty value because it has no action type to test, and the other items get true or false.
TEST(TPopupFilter, OverTheTreeNeverShowsFindInTreeAndKeepsSeparators)
{
    const std::vector<TPopupItem> items{
        {"act_EditCopy", atCopy}, {"", atNone}, {"act_FindTree", atFindTree}, {"act_EditProps", atEdit}};
    // This predicate accepts each type, so the false for act_FindTree below can come only from the
    // tree filter's own exception; the viewer filter lets the same item through.
    const auto all = [](TTDActionType) { return true; };
    const auto tree = FilterPopupOverTree(items, all);
    ASSERT_EQ(tree.size(), 4u);
    EXPECT_EQ(tree[0], true);
    EXPECT_FALSE(tree[1].has_value());
    EXPECT_EQ(tree[2], false);
    EXPECT_EQ(tree[3], true);
    const auto viewer = FilterPopupOverViewer(items, all);
    EXPECT_EQ(viewer[2], true);
    const auto onlyEdit = FilterPopupOverViewer(items, [](TTDActionType t) { return t == atEdit; });
    EXPECT_EQ(onlyEdit[0], false);
    EXPECT_EQ(onlyEdit[3], true);
}

using TShellModule = TShellTest;

// Repeats the layout rules on real widgets and actions. The state begins as scenario 1 without a
// network, then becomes the base model with one, and the same requested view gives different
// results.
TEST_F(TShellModule, SwitchingViewsLaysOutBarsAndEnablesTools)
{
    Start();
    TShellState s = Model(1, false);
    Actions().SetStateProvider([&] { return s; });
    Actions().SetViewDrawType(dtHollant);
    // dtHollant was asked for, but there is no network, so the module settles on dtOvindra.
    EXPECT_EQ(Actions().CurrentView(), dtOvindra);
    // isHidden reads the bar's own flag; isVisible would also be false for a bar in a window that
    // is not shown.
    EXPECT_TRUE(Window().ToolBar_View->isHidden());
    EXPECT_TRUE(Window().tlbHollant->isHidden());
    EXPECT_FALSE(Act("act_XQ_AddRoomRect")->isEnabled());
    EXPECT_TRUE(Act("act_XQ_AddWindow")->isEnabled());
    EXPECT_TRUE(Act("act_XQ_AddCalcPoint")->isEnabled());

    // The provider holds s by reference, so this assignment is enough to switch the model;
    // SetViewDrawType then has to be called again to lay out the bars.
    s = Model(0, true);
    Actions().SetViewDrawType(dtHollant);
    EXPECT_EQ(Actions().CurrentView(), dtHollant);
    EXPECT_FALSE(Window().ToolBar_View->isHidden());
    EXPECT_FALSE(Window().tlbHollant->isHidden());
    EXPECT_TRUE(Act("act_YV_AddNode")->isEnabled());
    EXPECT_FALSE(Act("act_XQ_AddRoomRect")->isEnabled());
    EXPECT_FALSE(Act("act_XQ_UnionRoom")->isVisible());
    EXPECT_FALSE(Actions().PopupSeparator(QStringLiteral("pmsepInCalc"))->isVisible());
    EXPECT_TRUE(Actions().PopupSeparator(QStringLiteral("pmsepUnion"))->isVisible());

    // The view commands go through the same switch, and the update pass checks the current one.
    s.View = dtOvindra;
    // The update pass takes the view from the provided state, which the module does not write
    // back, so the test sets s.View itself. Updating before the trigger matters because a disabled
    // action ignores it.
    Actions().UpdateActions();
    Act("act_ViewOvindra")->trigger();
    Actions().UpdateActions();
    EXPECT_TRUE(Act("act_ViewOvindra")->isChecked());
    EXPECT_FALSE(Act("act_ViewHollant")->isChecked());
    EXPECT_TRUE(Act("act_XQ_AddRoomRect")->isEnabled());
    EXPECT_FALSE(Act("act_XQ_AddCalcPoint")->isEnabled());
}

// Popup items are separate from the tool bar's actions, so hiding one must leave the other
// visible. The test opens the popup over the tree, over the viewer, and over the tree with no node
// selected, and each step relies on the visibility left by the one before.
TEST_F(TShellModule, PopupFilterHidesOnlyThePopupItems)
{
    Start();
    TShellState s = Model(0, true);
    Actions().SetStateProvider([&] { return s; });
    Actions().SetViewDrawType(dtOvindra);
    int changes = 0;
    Actions().OnTreeChange = [&] { ++changes; };
    // The provider returns an optional predicate: a filled one describes the selected node, an
    // empty one says that no node is selected.
    Actions().TreeNodeRelevance = [] {
        return std::optional<TRelevantAction>(
            [](TTDActionType t) { return t == atFindTree || t == atFloorAdd; });
    };
    Actions().FM_PopupMenuPopup(TActions_DataModule::TPopupSource::Tree);
    EXPECT_EQ(changes, 1);
    // Hidden although the predicate accepts atFindTree, since the tree filter leaves this item
    // out. Undo is hidden for another reason: the predicate rejects its type.
    EXPECT_FALSE(Actions().PopupItem(QStringLiteral("act_FindTree"))->isVisible());
    EXPECT_TRUE(Actions().PopupItem(QStringLiteral("act_Shem_FloorAdd"))->isVisible());
    EXPECT_FALSE(Actions().PopupItem(QStringLiteral("act_EditUnDo"))->isVisible());
    // The undo button of the tool bar stays.
    EXPECT_TRUE(Act("act_EditUnDo")->isVisible());
    EXPECT_EQ(Actions().PopupItem(QStringLiteral("act_XQ_CalcSettings"))->text(), QStringLiteral("Свойства"));

    // Over the viewer the selection's predicate is used instead of the tree's. It accepts
    // atFindTree but not atFloorAdd, so these two items swap visibility compared with the first
    // popup.
    Actions().SelectionRelevance = [](TTDActionType t) { return t == atFindTree || t == at_XQUnion; };
    bool selectNone = false;
    Actions().OnSelectNone = [&] { selectNone = true; };
    Actions().FM_PopupMenuPopup(TActions_DataModule::TPopupSource::Viewer);
    EXPECT_TRUE(selectNone);
    EXPECT_TRUE(Actions().PopupItem(QStringLiteral("act_FindTree"))->isVisible());
    EXPECT_TRUE(Actions().PopupItem(QStringLiteral("act_XQ_UnionRoom"))->isVisible());
    EXPECT_FALSE(Actions().PopupItem(QStringLiteral("act_Shem_FloorAdd"))->isVisible());

    // No node selected: the popup stays as it was.
    Actions().TreeNodeRelevance = [] { return std::optional<TRelevantAction>(); };
    Actions().FM_PopupMenuPopup(TActions_DataModule::TPopupSource::Tree);
    // Still visible from the viewer popup; had the tree filter run, it would be hidden. The
    // unchanged counter shows that OnTreeChange was not called either.
    EXPECT_TRUE(Actions().PopupItem(QStringLiteral("act_FindTree"))->isVisible());
    EXPECT_EQ(changes, 1);
}

// Goes through the guards from the outermost in: no model gives silence, a model other than the
// base one gives a message, and an unsaved project stops the report.
TEST_F(TShellModule, GuardsOfTheModelTheBaseModelAndTheSavedProject)
{
    Start();
    // Without a model the model and project commands do nothing at all.
    Actions().SetStateProvider([] { return TShellState{}; });
    // The actions are triggered without an update pass after the state changed, so it is the guard
    // in the command that has to keep them silent.
    Act("act_ExpActiveFloor")->trigger();
    Act("act_FileNew")->trigger();
    EXPECT_TRUE(messages.isEmpty());
    Act("act_DM_Open")->trigger();
    EXPECT_TRUE(messages.isEmpty());

    TShellState s = Model(1, true);
    Actions().SetStateProvider([&] { return s; });
    messages.clear();
    EXPECT_FALSE(Actions().CheckBaseModelActive());
    Act("act_Shem_BackImageAdd")->trigger(); // asks for the base model first and stops there
    // One message comes from the direct call of CheckBaseModelActive and one from the command,
    // which asks the same question and goes no further.
    ASSERT_EQ(messages.size(), 2);
    // Compared by its ending because a recorded message also carries the program's title in front.
    EXPECT_TRUE(messages[0].endsWith(
        QStringLiteral("Для выполнения этой операции нужно переключиться на Базовую модель")));
    EXPECT_EQ(messages[0], messages[1]);
    s.ActiveModelIndex = 0;
    EXPECT_TRUE(Actions().CheckBaseModelActive());

    // With a model, the summary report asks for a saved project first.
    messages.clear();
    // The state now names the base model, so neither the model nor the base model guard can be the
    // source of this message.
    Act("acGeneralReport")->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("Необходимо сохранить проект для настройки отчета")));
}
