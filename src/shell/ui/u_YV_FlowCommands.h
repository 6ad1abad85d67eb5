#pragma once
// The flow commands on a model variant: the link the flow dialogs work through, built from the
// variant, and the editor of all selected entrances. GUI thread only.
#include "flow/ui/u_YV_FlowUi.h"

class QWidget;
class TFireModel;
class TFMScenario;

// The link of AModel: its network, name and kind, its before-change question, update bracket,
// redraw and tool state, the length set-up as an undo step, and AProject's report folder.
TFlowModelLink FlowLinkOf(TFireModel &AModel, QWidget *AParent, const TFMScenario *AProject = nullptr);

// The node editor over the selected entrances as one undo step of the network; a cancelled
// editor or a refused change leaves no step and no change.
void FlowEditAllSelectedEnterNodes(TFireModel &AModel, QWidget *AParent = nullptr);
// The same with the editor replaced (tests): AEdit answers whether the edit was accepted.
void FlowEditAllSelectedEnterNodes(TFireModel &AModel, const std::function<bool(TPipeLine &)> &AEdit);
