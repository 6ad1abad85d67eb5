/*
 * Answers, from fixed switch tables, whether an action applies to an item kind, to a selection or
 * to a paste. The fire plan and the network each have a table of their own; the selection
 * functions reduce a selection to item kinds and ask the same table, with itNone standing for an
 * empty selection. A kind that a table does not list gets no action from it. Nothing is stored
 * between calls, so an answer depends on the arguments alone, which for the network include the
 * select flags of the net passed in.
 */
#include "project/u_ModelRelevance.h"

#include "plan/u_YV_PipeLine.h"

namespace {

// Copy, cut, paste, delete, edit, select all, include in and exclude from the calculation,
// find in the tree.
bool IsObjectAction(TTDActionType A)
{
    // A range test over the declaration order of TTDActionType: a value inserted between atCopy
    // and atFindTree joins every kind that uses this test.
    return A >= atCopy && A <= atFindTree;
}

bool IsInCalcAction(TTDActionType A)
{
    return A == atIncCalc || A == atExcCalc || A == atFloorIncCalc || A == atFloorExcCalc;
}

bool XQ_Table(TTDItemType AItemType, TTDActionType A)
{
    switch (AItemType) {
    case itNone:
        return A == atPaste || A == atSelectAll;
    case itOvindra:
    case itHollant:
        return A == atSelectAll || A == at_XQParams;
    case it_XQFloor:
    case it_YVFloor:
        return A == atEdit || A == atSelectAll || A == atFloorAdd || A == atFloorDel || A == atFloorIncCalc ||
               A == atFloorExcCalc;
    case it_XQRoom:
        return IsObjectAction(A) || A == at_XQUnion || A == at_XQUnUnion;
    case it_XQDoor:
    case it_XQWindow:
    case it_XQCalcPoint:
    case it_XQUnion:
    case it_ISMBorder:
    case it_ISMPerson:
    case it_ISMSafe:
    case it_ISMImpass:
    case it_ISMStair:
    case it_ISMRamp:
    case it_ISMEntry:
    case it_ISMInspector:
    case it_ISMGroup:
        return IsObjectAction(A);
    default:
        return false;
    }
}

} // namespace

bool FM_RelevantModelAction(TTDActionType A)
{
    return A == at_FMAdd || A == at_FMDel || A == at_FMUp || A == at_FMDn || A == at_FMCloneBase ||
           A == at_XQParams;
}

bool XQ_RelevantActionTable(TTDItemType AItemType, TTDActionType AActionType, bool AIsScenario)
{
    if (AActionType == at_XQFireSite)
        return AIsScenario;
    // Tested ahead of the table, because the table itself lets these actions through:
    // atFloorIncCalc on it_XQFloor is True there, yet outside a scenario the answer has to be
    // False.
    if (!AIsScenario && IsInCalcAction(AActionType))
        return false;
    return XQ_Table(AItemType, AActionType);
}

bool YV_RelevantActionTable(TTDItemType AItemType, TTDActionType A)
{
    switch (AItemType) {
    case itNone:
        return A == atPaste || A == atSelectAll;
    case itHollant:
        return A == atSelectAll;
    case it_YVFloor:
        return A == atEdit || A == atSelectAll || A == atFloorAdd || A == atFloorDel;
    case it_YVArea:
    case it_YVCalcPoint:
        // The range stops at atSelectAll, so atFindTree, which lies beyond it, is named
        // separately.
        return (A >= atCopy && A <= atSelectAll) || A == atFindTree || A == at_YVAddNode ||
               A == at_YVSelLinked || A == at_YVRemoveDash || A == at_YVChangeDirection;
    case it_YVNode:
    case it_YVEnter:
    case it_YVExit:
        return (A >= atCopy && A <= atSelectAll) || A == atFindTree || A == at_YVEditNodes;
    default:
        return false;
    }
}

bool XQ_RelevantSelectionKinds(const QList<TTDItemType> &ASelectedKinds, TTDActionType AActionType,
                               bool AIsScenario)
{
    if (AActionType == atFindTree && ASelectedKinds.size() > 1)
        return false;
    if (ASelectedKinds.isEmpty())
        return XQ_RelevantActionTable(itNone, AActionType, AIsScenario);
    // One willing kind is enough. For a door and a room with at_XQUnion, the door answers False
    // and the room True, so the result is True.
    for (TTDItemType kind : ASelectedKinds)
        if (XQ_RelevantActionTable(kind, AActionType, AIsScenario))
            return true;
    return false;
}

TTDItemType YV_NodeItemType(int ANodeKind)
{
    switch (ANodeKind) {
    case ntEnter:
        return it_YVEnter;
    case ntExit:
        return it_YVExit;
    case ntNode:
        return it_YVNode;
    default:
        return itNone;
    }
}

bool YV_RelevantSelectionNet(const TPipeLine &ANet, TTDActionType AActionType)
{
    const int areaCount = ANet.GetAreaSize();
    const int nodeCount = ANet.GetNodeSize();
    if (AActionType == atEdit || AActionType == atFindTree) {
        // Counting ends at 2, since both actions need exactly one selected item: one segment plus
        // one node gives 2 and the answer is False. Area and Node are walked from 1 to the count
        // inclusive.
        int selected = 0;
        TTDItemType kind = itNone;
        for (int i = 1; i <= areaCount && selected < 2; ++i)
            if (ANet.Area[size_t(i)].select) {
                ++selected;
                kind = it_YVArea;
            }
        for (int i = 1; i <= nodeCount && selected < 2; ++i)
            if (ANet.Node[size_t(i)].select) {
                ++selected;
                kind = it_YVNode;
            }
        if (selected != 1)
            return false;
        return YV_RelevantActionTable(kind, AActionType);
    }
    bool anySelected = false;
    bool result = false;
    for (int i = 1; i <= areaCount; ++i)
        if (ANet.Area[size_t(i)].select) {
            anySelected = true;
            result = YV_RelevantActionTable(it_YVArea, AActionType);
            // All segments share one kind, so the first selected one answers for the rest.
            break;
        }
    // Nodes are asked only while no segment has agreed; their kinds can differ, so the search goes
    // on until one allows the action.
    if (!result)
        for (int i = 1; i <= nodeCount; ++i) {
            const TNode &node = ANet.Node[size_t(i)];
            if (!node.select)
                continue;
            anySelected = true;
            result = YV_RelevantActionTable(YV_NodeItemType(node._type), AActionType);
            if (result)
                break;
        }
    if (!anySelected)
        return YV_RelevantActionTable(itNone, AActionType);
    return result;
}

TTDItemType YV_DeleteAskKind(TTDItemType AObjectType)
{
    switch (AObjectType) {
    case itHollant:
    case it_YVArea:
    case it_YVNode:
    case it_YVEnter:
    case it_YVExit:
    case it_YVCalcPoint:
        return AObjectType;
    // A kind not listed above, such as it_YVFloor, is asked for as it_YVNode.
    default:
        return it_YVNode;
    }
}

TTDItemTypes XQ_PasteKinds(TModelType AModelType, bool AIsmInUse)
{
    if (AModelType == mtScenario) {
        if (AIsmInUse)
            return {it_XQWindow,     it_XQCalcPoint, it_ISMPerson, it_ISMSafe,
                    it_ISMInspector, it_ISMSize,     it_ISMGroup};
        // In a scenario it_ISMSize passes whatever AIsmInUse says; the set for the other model
        // types does not hold it.
        return {it_XQWindow, it_XQCalcPoint, it_ISMSize};
    }
    TTDItemTypes kinds{itOvindra, it_XQFloor, it_XQRoom, it_XQDoor, it_XQWindow, it_XQCalcPoint, it_XQUnion};
    if (AIsmInUse)
        kinds += {it_ISMBorder, it_ISMPerson, it_ISMSafe,  it_ISMImpass,
                  it_ISMStair,  it_ISMRamp,   it_ISMEntry, it_ISMGroup};
    return kinds;
}

bool XQ_PasteAsks(TModelType AModelType, TTDItemType AItemType)
{
    if (AModelType != mtScenario)
        return true;
    // The same kinds as the scenario set of XQ_PasteKinds with AIsmInUse True; a kind added there
    // needs adding here too, or this answers False for it.
    static constexpr TTDItemTypes scenarioKinds{it_XQWindow,     it_XQCalcPoint, it_ISMPerson, it_ISMSafe,
                                                it_ISMInspector, it_ISMSize,     it_ISMGroup};
    return scenarioKinds.Contains(AItemType);
}
