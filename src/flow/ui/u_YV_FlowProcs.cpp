/*
 * Carries out the flow commands on the network of the given link: some open a dialog, the others
 * change nodes, segments or selection directly. A command without a network returns at once. The
 * direct edits of nodes open the model's update bracket first and an undo scope inside it, change
 * and announce the elements, and then end the undo step; the redraw, where there is one, follows
 * after the bracket has closed. Nodes and segments are indexed from 1, and 0 from the mouse
 * queries means that nothing was hit.
 */
#include "flow/ui/u_YV_FlowProcs.h"

#include "base/u_BaseObjects.h"
#include "base/u_ScopeGuards.h"
#include "base/u_UserPrompts.h"
#include "base/u_YV_DrawingSets.h"
#include "flow/ui/u_YV_AreaDialogs.h"
#include "flow/ui/u_YV_Fcalc.h"
#include "flow/ui/u_YV_NosilkiCalcForm.h"
#include "plan/u_YV_PipeLine.h"

namespace {

// The model's update bracket around a change of the network.
class TModelUpdate {
public:
    // Only a reference to the link is kept, so the link must outlive the bracket.
    explicit TModelUpdate(const TFlowModelLink &ALink) : FLink(ALink)
    {
        if (FLink.BeginUpdate)
            FLink.BeginUpdate();
    }
    // Closing in the destructor keeps begin and end paired on every way out of the block, an
    // exception included.
    ~TModelUpdate()
    {
        if (FLink.EndUpdate)
            FLink.EndUpdate();
    }
    TModelUpdate(const TModelUpdate &) = delete;
    TModelUpdate &operator=(const TModelUpdate &) = delete;

private:
    const TFlowModelLink &FLink;
};

// Listeners learn only the kind of element that changed; the object passed is null.
void Announce(TPipeLine &ANet, TTDItemType AKind)
{
    if (ANet.OnObjectChange)
        ANet.OnObjectChange(ct_Change, AKind, nullptr);
}

} // namespace

void FlowEvacuationTime(const TFlowModelLink &ALink)
{
    if (!ALink.PipeLine)
        return;
    if (!ALink.IsScenario &&
        UserPrompts().Question(
            ALink.Parent, TPromptIcon::Warning, QStringLiteral("Предупреждение"),
            QStringLiteral("Расчет возможен только для сценариев!\r\nБудет выполнена только проверка "
                           "модели эвакуации.\r\nПродолжить?"),
            pbOk | pbCancel, pbNone) != pbOk)
        return;
    TFcalc::OpenModal(ALink);
}

void FlowStretcherTransportTime(const TFlowModelLink &ALink)
{
    if (!ALink.PipeLine)
        return;
    // Without drawing settings the stretcher window works with 3 decimal places.
    const int precision = ALink.PipeLine->DrawingSets ? ALink.PipeLine->DrawingSets->precision : 3;
    TfrmNosilkiCalc::ShowForm(ALink, precision);
}

void FlowSetAreasWidth(const TFlowModelLink &ALink)
{
    if (ALink.PipeLine && TfrmSetupAreaWidth::OpenModal(ALink))
        ALink.PipeLine->SetNeedSave(true);
}

void FlowGetAreasLength(const TFlowModelLink &ALink)
{
    if (ALink.PipeLine)
        Tfm_YV_CalcL::OpenModal(ALink);
}

void FlowSetNodesNumCreate(const TFlowModelLink &ALink)
{
    // An empty network or a refused change leaves before the bracket, so no empty undo step is
    // recorded.
    if (!ALink.PipeLine || ALink.PipeLine->GetNodeSize() == 0 || !ALink.AllowChange(it_YVNode))
        return;
    TPipeLine &net = *ALink.PipeLine;
    TModelUpdate update(ALink);
    // Declared after the update bracket and therefore destroyed before it: the undo scope is gone
    // by the time EndUpdate runs.
    TUndoChangeScope undo(net, &net);
    for (int i = 1; i <= net.GetNodeSize(); ++i) {
        net.Node[i].number = QString::number(i);
        Announce(net, it_YVNode);
    }
    net.SetNeedSave(true);
    undo.End();
}

void FlowDelAllCalcPoints(const TFlowModelLink &ALink)
{
    if (!ALink.PipeLine)
        return;
    if (UserPrompts().Question(
            ALink.Parent, TPromptIcon::Question, QStringLiteral("Удаление расчетных точек"),
            QStringLiteral("Вы уверены, что хотите удалить все расчетные точки из всех этажей проекта?"),
            pbYes | pbNo, pbNone) != pbYes)
        return;
    bool changed = false;
    {
        TModelUpdate update(ALink);
        // The model is asked first; if it refuses, the points are not touched and neither the
        // modified mark nor the redraw follows.
        changed = ALink.AllowChange(it_YVCalcPoint) && ALink.PipeLine->ResetAllCalcPoint();
        if (changed)
            ALink.PipeLine->SetNeedSave(true);
    }
    if (changed)
        ALink.DoRedraw();
}

void FlowInsertNode(const TFlowModelLink &ALink)
{
    if (!ALink.PipeLine || (ALink.ToolActive && ALink.ToolActive()))
        return;
    TPipeLine &net = *ALink.PipeLine;
    // A node under the mouse wins over a segment: there is nothing to split at an existing end.
    if (net.MouseOnNode() != 0)
        return;
    // The segment under the mouse; the editor's hover mark may lag behind the mouse.
    const int old = net.MouseOnArea();
    if (old == 0 || !ALink.AllowChange(it_YVNode))
        return;
    {
        TModelUpdate update(ALink);
        TUndoChangeScope undo(net, &net);
        const QPoint at = net.MouseXY;
        net.AddNode(ntNode);
        const int node = net.GetNodeSize();
        Announce(net, it_YVNode);
        // The new node stands exactly at the mouse, off the grid, so that it lies on the segment.
        net.Node[node].X = net.Node[node].OldX = at.x();
        net.Node[node].Y = net.Node[node].OldY = at.y();
        // A segment with floor 0 gives no floor to the node, which then takes the active one.
        net.Node[node].etag = net.Area[old].etag ? net.Area[old].etag : net.activ_etag;
        // The far end is saved before it is overwritten. If segment 5 joins nodes 2 and 7 and the
        // new node is 12, the added segment runs from 12 to 7 and segment 5 now ends at 12. The
        // old segment is addressed by index, which stays valid while AddArea grows the list.
        const int top2 = net.Area[old].Top2;
        net.AddArea(node, top2, atHorizontal);
        net.Area.back().etag = net.Area[old].etag;
        net.Area[old].Top2 = node;
        Announce(net, it_YVArea);
        undo.End();
    }
    ALink.DoRedraw();
}

void FlowSelectLinkedElems(const TFlowModelLink &ALink)
{
    if (!ALink.PipeLine)
        return;
    TPipeLine &net = *ALink.PipeLine;
    auto selectArea = [&net](int AArea) {
        TArea &a = net.Area[AArea];
        a.select = true;
        if (net.IsValidNode(a.Top1))
            net.Node[a.Top1].select = true;
        if (net.IsValidNode(a.Top2))
            net.Node[a.Top2].select = true;
    };
    if (const int node = net.MouseOnNode())
        net.Node[node].select = true;
    if (const int area = net.MouseOnArea())
        selectArea(area);
    // Passes repeat until one adds nothing, because a segment may be reached only through one with
    // a higher index. With segment 1 joining nodes 2 and 3, segment 2 joining 1 and 2, and node 1
    // selected, the first pass takes segment 2, the second segment 1, and the third ends the loop.
    // An earlier selection is not cleared, so it spreads too.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 1; i <= net.GetAreaSize(); ++i) {
            const TArea &a = net.Area[i];
            if (a.select)
                continue;
            const bool linked = (net.IsValidNode(a.Top1) && net.Node[a.Top1].select) ||
                                (net.IsValidNode(a.Top2) && net.Node[a.Top2].select);
            if (linked) {
                selectArea(i);
                changed = true;
            }
        }
    }
    ALink.DoRedraw();
}

void FlowRemoveDash(const TFlowModelLink &ALink)
{
    if (!ALink.PipeLine)
        return;
    TPipeLine &net = *ALink.PipeLine;
    bool any = false;
    // Only a selected segment whose width is still unchecked justifies an undo step and the
    // modified mark.
    for (int i = 1; i <= net.GetAreaSize(); ++i)
        any = any || (net.Area[i].select && !net.Area[i].IsWidthChecked);
    if (any) {
        // One undo step, so that the marks come back with one undo.
        TUndoChangeScope undo(net, &net);
        net.RemoveDashOnSelected();
        net.SetNeedSave(true);
        undo.End();
    }
    ALink.DoRedraw();
}
