#pragma once
// Which editing actions apply to which kind of item, and which kinds a paste or a network delete
// deals with. The variant commands and the project tree ask these tables; they hold no state.
#include "base/u_ModelTypes.h"

#include <QList>

class TPipeLine;

// Actions of a model item in the tree, whatever the view: add, delete, move, clone, parameters.
bool FM_RelevantModelAction(TTDActionType AActionType);

// The fire-plan table, with the two scenario rules applied: the in-calculation actions apply only
// in a scenario, and the fire-site action applies to any kind exactly in a scenario.
bool XQ_RelevantActionTable(TTDItemType AItemType, TTDActionType AActionType, bool AIsScenario);
// The network table.
bool YV_RelevantActionTable(TTDItemType AItemType, TTDActionType AActionType);

// The fire-plan answer for a selection given by the kinds of its objects in selection order:
// the table for itNone when empty; never atFindTree for more than one object; else True when the
// action applies to at least one of the kinds.
bool XQ_RelevantSelectionKinds(const QList<TTDItemType> &ASelectedKinds, TTDActionType AActionType,
                               bool AIsScenario);
// The network answer for the selected nodes and segments of ANet (see the command unit).
bool YV_RelevantSelectionNet(const TPipeLine &ANet, TTDActionType AActionType);

// The item kind under which a network node is announced: entry, exit or ordinary node; itNone
// for a node of any other kind.
TTDItemType YV_NodeItemType(int ANodeKind);
// The kind a network delete asks the before-change question for.
TTDItemType YV_DeleteAskKind(TTDItemType AObjectType);

// The kinds a fire-plan paste lets through into a variant of AModelType.
TTDItemTypes XQ_PasteKinds(TModelType AModelType, bool AIsmInUse);
// Whether a paste into a variant of AModelType asks the before-change question for an object of
// AItemType. In a scenario only the scenario kinds are asked for; elsewhere every kind is.
bool XQ_PasteAsks(TModelType AModelType, TTDItemType AItemType);
