#pragma once
// The procedures behind the flow model's menu and popup commands, each on the network of the
// model the link describes. Every change is asked of the model first and recorded as one undo
// step of the network. GUI thread only.
#include "flow/ui/u_YV_FlowUi.h"

// The calculation dialog; a model other than a scenario is only checked, after a warning.
void FlowEvacuationTime(const TFlowModelLink &ALink);
// The stretcher window with the scheme's decimal places.
void FlowStretcherTransportTime(const TFlowModelLink &ALink);
// The width dialog; accepted, the network is marked modified.
void FlowSetAreasWidth(const TFlowModelLink &ALink);
// The length dialog (lengths from the drawing scale).
void FlowGetAreasLength(const TFlowModelLink &ALink);
// Every node gets its index as its number.
void FlowSetNodesNumCreate(const TFlowModelLink &ALink);
// After a question, every calculation point of the network goes.
void FlowDelAllCalcPoints(const TFlowModelLink &ALink);
// Splits the segment under the mouse with a new node at the mouse point.
void FlowInsertNode(const TFlowModelLink &ALink);
// Selects the connected part of the network under the mouse.
void FlowSelectLinkedElems(const TFlowModelLink &ALink);
// The selected segments lose their "width not checked" dash.
void FlowRemoveDash(const TFlowModelLink &ALink);
