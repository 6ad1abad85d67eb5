/*
 * Builds the callbacks through which the flow dialogs act on a model, and edits the selected nodes
 * of its network as one undo step. The link keeps a plain pointer to the model, so its callbacks
 * may be used only while the model lives. Alive answers that question, and is set only when a
 * project is given.
 */
#include "shell/ui/u_YV_FlowCommands.h"

#include "base/u_ScopeGuards.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_ModelCommands.h"
#include "project/u_UnionModel.h"
#include "shell/ui/props/u_YV_NodeParam.h"

TFlowModelLink FlowLinkOf(TFireModel &AModel, QWidget *AParent, const TFMScenario *AProject)
{
    TFlowModelLink link;
    // Taken once, when the link is built; it is null for a model without a network.
    link.PipeLine = AModel.HollantNil() ? nullptr : AModel.Hollant();
    link.Name = AModel.Name();
    link.IsScenario = AModel.IsScenario();
    link.Parent = AParent;
    TFireModel *model = &AModel;
    if (AProject) {
        link.ReportFolder = AProject->GetResultPath();
        // The model is looked for before it is touched: a closed one may be freed.
        link.Alive = [project = const_cast<TFMScenario *>(AProject), model, net = link.PipeLine] {
            // The network is compared too: a model still in the project whose network has been
            // replaced or dropped since then counts as gone.
            for (int i = 0; i < project->Count(); ++i)
                if (project->GetModel(i) == model)
                    return !model->HollantNil() && model->Hollant() == net;
            return false;
        };
    }
    // Evaluated at each call, so the names follow the present plan. They come in room order, and
    // without a plan the list is empty.
    link.ZoneCalcPointNames = [model] {
        QStringList names;
        if (TGraphicXQ *plan = model->OvindraNil() ? nullptr : model->Ovindra())
            for (int i = 0; i < plan->Rooms.InCalcCount(); ++i) {
                // As the fire calculation takes them (RoomToOvindra).
                TCalcPointList *points = plan->Rooms.GetItemInCalc(i)->CalcPointList();
                for (int j = 0; j < points->Count(); ++j)
                    if (points->GetItem(j)->IsInCalc())
                        names << points->GetItem(j)->Name();
            }
        return names;
    };
    link.BeforeChange = [model](TTDItemType AKind) { return model->ModelBeforeChange(AKind); };
    link.BeginUpdate = [model] { model->BeginUpdate(); };
    link.EndUpdate = [model] { model->EndUpdate(); };
    link.Redraw = [model] { model->Draw(true, true, true, false); };
    // Asks the model for its network each time instead of using link.PipeLine, as the network may
    // have changed since the link was built.
    link.ToolActive = [model] { return !model->HollantNil() && model->Hollant()->_New != 0; };
    link.SetupAreaLength = [model](int AScale, int ANumber, bool AAll, bool AAllWithZero, bool AWithNumber,
                                   bool AActiveFloor, bool ADoor, bool AHorizontal, bool AStairDown,
                                   bool AStairUp) {
        TModelCommands(*model).SetupAreaLength(AScale, ANumber, AAll, AAllWithZero, AWithNumber, AActiveFloor,
                                               ADoor, AHorizontal, AStairDown, AStairUp);
    };
    return link;
}

void FlowEditAllSelectedEnterNodes(TFireModel &AModel, const std::function<bool(TPipeLine &)> &AEdit)
{
    if (AModel.HollantNil())
        return;
    THollant &net = *AModel.Hollant();
    // Leaving without End rolls the network back and records nothing.
    TUndoChangeScope undo(net, &net);
    // The editor works on the network first and the model is asked afterwards, only if the edit
    // was accepted. A false from either skips End, so changes already made to the network are
    // rolled back.
    if (AEdit(net) && AModel.ModelBeforeChange(it_YVNode)) {
        net.SetNeedSave(true);
        undo.End();
    }
}

void FlowEditAllSelectedEnterNodes(TFireModel &AModel, QWidget *AParent)
{
    // The lambda converts to the std::function parameter and so selects the other overload, which
    // holds the undo handling for both.
    FlowEditAllSelectedEnterNodes(
        AModel, [AParent](TPipeLine &ANet) { return TFuzel::EditSelectedNodes(&ANet, AParent); });
}
