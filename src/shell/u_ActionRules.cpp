/*
 * Turns a snapshot of the open project into what the shell shows: which menus, tool bars and
 * actions are visible, enabled or pressed, which popup items appear, and what the status bar says.
 * ComputeViewLayout answers for a change of view, ComputeActionUpdate for one action in one update
 * pass. The functions keep no state between calls and hand their results back for the caller to
 * apply; PushSearchHistory alone edits its argument in place. Actions and categories are matched
 * by their exact text.
 */
#include "shell/u_ActionRules.h"

#include <QLocale>

TDrawType EffectiveDrawType(TDrawType requested, bool net)
{
    return net ? requested : dtOvindra;
}

TViewLayout ComputeViewLayout(const TShellState &s, TDrawType requested)
{
    TViewLayout r;
    // The rules below use the effective view, not the requested one: dtAll asked for without a
    // network becomes dtOvindra here and so brings the XQ menu.
    const TDrawType v = EffectiveDrawType(requested, s.Net);
    const bool net = s.Net;
    const bool ism = s.Ism;
    r.View = v;
    r.Merged = v == dtOvindra ? TMergedMenu::XQ : v == dtHollant ? TMergedMenu::YV : TMergedMenu::None;
    r.ViewToolBarVisible = net;
    r.HollantToolBarVisible = net;
    r.IsmToolBarVisible = ism;

    // Rooms and doors are drawn only in the initial data and the base model, calculation points
    // only in scenarios, windows in every model.
    const bool canEditXq = s.IsBaseOrOriginal();
    // Without a model nothing can be drawn, whatever the view.
    const bool fx = v == dtOvindra && s.HasModel;
    // The category gives the default and the action entries below correct it. In a scenario the
    // category is off, yet act_XQ_AddCalcPoint and the two window tools are switched back on; in
    // the base model the category is on and act_XQ_AddCalcPoint is switched off.
    r.CategoryEnabled[QStringLiteral("XQ_EditObjects")] = fx && canEditXq;
    r.CategoryEnabled[QStringLiteral("XQ_Operations")] = fx && canEditXq;
    r.ActionEnabled[QStringLiteral("act_XQ_AddCalcPoint")] = fx && s.IsScenario();
    r.ActionEnabled[QStringLiteral("act_XQ_AddWindow")] = fx;
    r.ActionEnabled[QStringLiteral("act_XQ_AddWindowRect")] = fx;

    const bool fy = v == dtHollant && net && s.HasModel;
    r.CategoryEnabled[QStringLiteral("YV_EditObjects")] = fy;
    r.CategoryEnabled[QStringLiteral("YV_Operations")] = fy;

    const bool fi = fx && ism;
    // In a scenario this turns the category off, and the names listed next stay usable only
    // because they have entries of their own.
    r.CategoryEnabled[QStringLiteral("Ism")] = fi && canEditXq;
    for (const char *name : {"acIsmAddSize", "acIsmAddPerson", "acIsmAddPersonGroup", "acIsmAddSafeArea"})
        r.ActionEnabled[QLatin1String(name)] = fi;
    r.ActionEnabled[QStringLiteral("acIsmAddInspector")] = fi && s.IsScenario();

    const bool allOrEvac = (v == dtAll || v == dtHollant) && net;
    r.Visible[QStringLiteral("act_YV_EvacuationTime")] = allOrEvac;
    r.Visible[QStringLiteral("act_YV_EvacuationTimeInvalid")] = allOrEvac;
    r.Visible[QStringLiteral("act_XQ_DoCalcOFP")] = false;
    for (const char *name : {"acXqCalcInThread", "acXqCalcInThreadAll", "acXqOpenResult"})
        r.Visible[QLatin1String(name)] = v == dtAll || v == dtOvindra;
    r.Visible[QStringLiteral("acIsmCalculate")] = ism;
    for (const char *name : {"act_YV_GetAreasLength", "act_YV_SetAreasWidth", "act_pm_YV_InsertNode",
                             "act_pm_YV_SelectLinkedElems", "act_pm_YV_RemoveDash",
                             "act_pm_YV_EditAllSelectedEnterNodes", "acChangeAreaDirection", "pmsepUnion"})
        r.Visible[QLatin1String(name)] = fy;
    for (const char *name : {"act_XQ_UnionRoom", "act_XQ_UnUnionRoom", "pmsepInCalc", "acInCalcEnable",
                             "acInCalcDisable", "act_DM_ItemTrans"})
        r.Visible[QLatin1String(name)] = fx;
    return r;
}

TActionUpdate ComputeActionUpdate(const QString &name, const QString &category, const TShellState &s,
                                  bool currentlyChecked)
{
    TActionUpdate u;
    const auto is = [&](const char *n) { return name == QLatin1String(n); };
    // A tool left in effect (the variant shown again, a tool the plan keeps) presses its button,
    // so that the button never shows another tool than the one a click uses.
    if (s.HasModel && s.ToolActive && !currentlyChecked && !s.ToolAction.isEmpty() && name == s.ToolAction)
        u.Checked = true;

    // Each category handled below returns from its own block, so the chain of names at the end is
    // reached only by actions of other categories or of none.
    if (category == QLatin1String("Edit")) {
        // The button of "no tool" goes down as soon as no tool runs. When it is already down
        // Checked stays unset, so the pass does not touch it again.
        if (is("act_EditCancel") && s.HasModel && !currentlyChecked && !s.ToolActive)
            u.Checked = true;
        if (!s.HasModel) {
            u.Enabled = false;
            return u;
        }
        if (is("act_EditUnDo"))
            u.Enabled = s.CanUndo;
        else if (is("act_EditReDo"))
            u.Enabled = s.CanRedo;
        else if (is("act_EditCopy"))
            u.Enabled = s.CanCopy;
        else if (is("act_EditCute"))
            u.Enabled = s.CanCut;
        else if (is("act_EditPaste"))
            u.Enabled = s.CanPaste;
        else if (is("act_EditDelete"))
            u.Enabled = s.CanDelete;
        else
            u.Enabled = true;
        return u;
    }
    if (category == QLatin1String("View")) {
        // Set for the whole category, so the buttons of the views not shown come up in the same
        // pass; this also overrides a Checked set above.
        u.Checked = false;
        u.Enabled = s.HasModel;
        if (s.HasModel) {
            if ((is("act_ViewAll") && s.View == dtAll) || (is("act_ViewOvindra") && s.View == dtOvindra) ||
                (is("act_ViewHollant") && s.View == dtHollant))
                u.Checked = true;
        }
        return u;
    }
    if (category == QLatin1String("Export") || category == QLatin1String("Options")) {
        u.Enabled = s.HasModel;
        return u;
    }
    if (category == QLatin1String("Shema")) {
        // The other actions of this category keep their state. IsBaseOrOriginal is false without a
        // model, so no separate test is needed.
        if (is("act_Shem_FloorAdd") || is("act_Shem_FloorDelete"))
            u.Enabled = s.IsBaseOrOriginal();
        return u;
    }
    if (category == QLatin1String("act_pmYV")) {
        if (!s.HasModel) {
            u.Enabled = false;
            return u;
        }
        if (is("act_pm_YV_InsertNode"))
            u.Enabled = s.MouseOnArea > 0;
        else if (is("act_pm_YV_SelectLinkedElems"))
            u.Enabled = true;
        else if (is("act_pm_YV_RemoveDash"))
            u.Enabled = s.SelectedAreas > 0;
        else if (is("act_pm_YV_EditAllSelectedEnterNodes"))
            u.Enabled = s.SelectedEnterNodes > 0;
        return u;
    }
    if (category == QLatin1String("DraftModel")) {
        if (is("act_DM_View") || is("act_DM_Back") || is("act_DM_Close"))
            u.Enabled = s.DraftLoaded;
        else if (is("act_DM_ItemProp") || is("act_DM_ItemTrans"))
            u.Enabled = s.DraftItemSelected;
        return u;
    }
    // The moving index k counts the base model as 0; the initial data is -1.
    const int k = s.HasModel ? s.ActiveModelIndex : -1;
    // Place 0 belongs to the base model, so scenario 1 cannot move up and the last one cannot move
    // down. With ModelCount 4, k = 1 allows down only, k = 2 both, k = 3 up only; k = -1 or 0
    // allows neither.
    if (is("act_FMS_MoveUpScenario"))
        u.Enabled = k > 1;
    else if (is("act_FMS_MoveDnScenario"))
        u.Enabled = k > 0 && k < s.ModelCount - 1;
    else if (is("acYvFromBaseDragOut") || is("acYvFromOriginalDragOut"))
        u.Enabled = s.IsScenario();
    else if (is("acDeleteElement"))
        u.Enabled = s.HasModel && s.View != dtAll;
    else if (is("acChangeAreaDirection"))
        u.Enabled = s.HasModel && s.View == dtHollant;
    else if (is("acInCalcEnable") || is("acInCalcDisable"))
        u.Enabled = s.HasModel && s.View == dtOvindra && s.HasSelection;
    else if (is("act_XQ_FireSite"))
        u.Enabled = s.HasModel && s.HasFirePlan && s.HasLiveFireRoom;
    else if (is("acXqOpenResult"))
        u.Enabled = s.HasModel && s.HasFirePlan && s.HasXqResult;
    else if (is("act_OpenHomeDir"))
        u.Visible = false;
    return u;
}

std::vector<std::optional<bool>> FilterPopupOverTree(const std::vector<TPopupItem> &items,
                                                     const TRelevantAction &relevant)
{
    std::vector<std::optional<bool>> r;
    r.reserve(items.size());
    // The result has one entry per item in the same order, so the caller can match them by
    // position. Items tagged atFindTree are hidden without asking the callback, which must not be
    // empty once another action is in the list.
    for (const TPopupItem &item : items) {
        if (item.Action.isEmpty())
            r.emplace_back();
        else
            r.emplace_back(item.Tag != atFindTree && relevant(item.Tag));
    }
    return r;
}

std::vector<std::optional<bool>> FilterPopupOverViewer(const std::vector<TPopupItem> &items,
                                                       const TRelevantAction &relevantSelection)
{
    std::vector<std::optional<bool>> r;
    r.reserve(items.size());
    // Same pairing by position as over the tree, but here the callback decides on atFindTree too.
    for (const TPopupItem &item : items) {
        if (item.Action.isEmpty())
            r.emplace_back();
        else
            r.emplace_back(relevantSelection(item.Tag));
    }
    return r;
}

QStringList ComputeStatusTexts(const TStatusInfo &info, const QStringList &prev)
{
    QStringList t = prev;
    // A shorter prev is padded, so the fixed positions written below exist.
    while (t.size() < 7)
        t << QString();
    // Without a plan the panels that are otherwise taken over from prev are emptied as well.
    if (!info.HasFirePlan) {
        for (QString &s : t)
            s.clear();
        return t;
    }
    const QLocale loc;
    // Zoom is a factor: 1.25 is shown as 125 with two decimals, with the decimal sign of the
    // default locale.
    t[1] = QStringLiteral(" Масштаб: %1 %").arg(loc.toString(info.Zoom * 100.0, 'f', 2));
    t[2] = QStringLiteral(" Этажей: %1").arg(info.FloorCount);
    // In dtAll, and in dtHollant without a network, neither branch runs and panels 3 and 4 keep
    // their texts from prev.
    if (info.View == dtOvindra) {
        t[3] = QStringLiteral(" Помещений: %1").arg(info.Rooms);
        t[4] = QStringLiteral(" Проемов: %1").arg(info.Openings);
    } else if (info.View == dtHollant && info.Net) {
        t[3] = QStringLiteral(" Узлов %1").arg(info.Nodes);
        t[4] = QStringLiteral(" Участков %1").arg(info.Areas);
    }
    t[6] = QStringLiteral(" Файл %1").arg(info.FileName);
    return t;
}

QString StatusMouseText(int x, int y)
{
    return QStringLiteral("X: %1, Y: %2").arg(x).arg(y);
}

QString StatusModelText(const QString &modelName)
{
    return QLatin1Char(' ') + modelName;
}

void PushSearchHistory(QStringList &history, const QString &trimmedText)
{
    if (trimmedText.isEmpty())
        return;
    // Removing the old copy first keeps the entries unique, so repeating a text in a full list of
    // 8 only reorders it, while a new text makes 9 and drops the oldest. The comparison is
    // case-sensitive.
    history.removeAll(trimmedText);
    history.prepend(trimmedText);
    while (history.size() > SearchHistoryMax)
        history.removeLast();
}
