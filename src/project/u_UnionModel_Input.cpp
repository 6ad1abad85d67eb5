// Mouse, key and tool handling of a model variant: the viewer hands over what it does not use
// itself, already in plan-bitmap coordinates, and the variant routes it by its view to the fire
// plan or to the evacuation network. Drags and keyboard moves become single undo steps.
// The handlers' update brackets swallow a failing report: it must not escape into the viewer.
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"

#include "base/u_Floors.h"
#include "base/u_HostServices.h"
#include "base/u_ScopeGuards.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_ModelCommands.h"

#include <QSet>

#include <utility>

namespace {

// One set serves the whole process, so a slot loaded by one variant counts as loaded for the
// others too. Only YV_SetTool and DeleteElement add to it, and neither adds slot 0.
QSet<int> &LoadedCursorSlots()
{
    static QSet<int> loaded;
    return loaded;
}

// Tells BeginObject in XQ_MouseDown whether the new outline is a rectangle. DoMouseUp names its
// own three states for finishing by a drag, so a state added here does not gain that behaviour.
bool IsRectState(TState AState)
{
    switch (AState) {
    case stAddNewRoomRect:
    case stAddNewDoorRect:
    case stAddNewWindowRect:
    case stAddSafeArea:
    case stAddBuildingBorderRect:
    case stAddImpassableObstacleRect:
    case stAddEntryRect:
        return true;
    default:
        return false;
    }
}

// In these two states DoMouseDown and DoMouseMove go to the fire plan whatever the draw type is,
// and DoMouseUp leaves both sub-models alone.
bool IsBkgState(TState AState)
{
    return AState == stBkg || AState == stBkgRot;
}

// The states a soft cancel keeps: the adding states and the delete state.
bool SoftCancelKeeps(TState AState)
{
    // The states to be left are listed and the default keeps, so a newly added state survives a
    // soft cancel unless it is entered here.
    switch (AState) {
    case stDraw:
    case stBkg:
    case stBkgRot:
    case stSetScale:
    case stEditPosition:
        return false;
    default:
        return true;
    }
}

// A kind other than entrance or exit counts as a plain node, so the caller always gets a usable
// item type.
TTDItemType NodeKindItemType(int AKind)
{
    switch (AKind) {
    case ntEnter:
        return it_YVEnter;
    case ntExit:
        return it_YVExit;
    default:
        return it_YVNode;
    }
}

// Copies the plan's selection into the list type that UndoStartChangeList takes. AList is appended
// to, not cleared, so the callers pass a fresh list.
void SelectedObjectList(TGraphicXQ &APlan, TClonableObjectList<> &AList)
{
    QList<TClonableObject *> objects;
    APlan.GetSelectedObjects(objects);
    for (TClonableObject *object : objects)
        AList.append(object);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Hooks and cursors

QString TFireModel::ToolCursorName(int ATool)
{
    // yvtNone and any number outside the five tools give "none", so the name is never empty.
    switch (ATool) {
    case yvtEnter:
        return QStringLiteral("vhod");
    case yvtExit:
        return QStringLiteral("vihod");
    case yvtNode:
        return QStringLiteral("uzel");
    case yvtLine:
        return QStringLiteral("line");
    case yvtDelete:
        return QStringLiteral("del");
    default:
        return QStringLiteral("none");
    }
}

bool TFireModel::IsToolCursorLoaded(int ASlot)
{
    return LoadedCursorSlots().contains(ASlot);
}

// ---------------------------------------------------------------------------------------------
// Tool commands

void TFireModel::XQ_SetTool(int AState)
{
    // The state arrives as an int and is cast unchecked, so callers must pass a TState value.
    // Without a fire plan every XQ_ tool command does nothing.
    if (!FOvindra)
        return;
    FOvindra->SetState(static_cast<TState>(AState));
}

void TFireModel::XQ_AddRoom()
{
    XQ_SetTool(stAddNewRoom);
}
void TFireModel::XQ_AddRoomRect()
{
    XQ_SetTool(stAddNewRoomRect);
}
void TFireModel::XQ_AddDoor()
{
    XQ_SetTool(stAddNewDoor);
}
void TFireModel::XQ_AddDoorRect()
{
    XQ_SetTool(stAddNewDoorRect);
}
void TFireModel::XQ_AddWindow()
{
    XQ_SetTool(stAddNewWindow);
}
void TFireModel::XQ_AddWindowRect()
{
    XQ_SetTool(stAddNewWindowRect);
}
void TFireModel::XQ_AddCalcPoint()
{
    XQ_SetTool(stAddNewCalcPoint);
}
void TFireModel::XQ_MoveObject()
{
    XQ_SetTool(stEditPosition);
}

void TFireModel::DeleteElement()
{
    // The plan's state is set whichever view is shown, as the network's tool is below; only the
    // missing sub-model is skipped.
    XQ_SetTool(stDelete);
    if (FHollant) {
        // The network tool is set even while the network is not shown, so that switching the
        // view keeps the chosen tool.
        FHollant->_New = yvtDelete;
        FHollant->Cr_Num = yvtDelete;
        LoadedCursorSlots().insert(yvtDelete);
        if (FViewer)
            FViewer->SetToolCursor(yvtDelete);
    }
}

void TFireModel::YV_SetTool(int ATool)
{
    if (HollantNil())
        return;
    // The tool number is also the cursor slot: yvtLine stores 4 in both fields and asks the viewer
    // for slot 4. Both fields are a single byte, so the number must fit one.
    FHollant->_New = static_cast<quint8>(ATool);
    FHollant->Cr_Num = static_cast<quint8>(ATool);
    // There is no "none" resource: slot 0 keeps the system's arrow.
    if (ATool != yvtNone)
        LoadedCursorSlots().insert(ATool);
    // This runs for yvtNone too, because slot 0 brings the arrow back; otherwise the cursor of the
    // tool just left would remain.
    if (FViewer)
        FViewer->SetToolCursor(ATool);
}

// ---------------------------------------------------------------------------------------------
// Cancelling and finishing moves

QList<QPolygon> TFireModel::SelectionOutlines() const
{
    // The outlines come in selection order and MoveFinish compares them one by one, so both lists
    // must be taken from the same selection. Without a selection the list is empty, which
    // MoveFinish takes as nothing to compare.
    QList<QPolygon> outlines;
    if (FSelection != nullptr)
        for (int i = 0; i < FSelection->Count(); ++i)
            outlines << FSelection->Items(i)->Bounds();
    return outlines;
}

void TFireModel::MoveFinish()
{
    // Either flag means that an undo step is open for a move. With neither set nothing is touched,
    // so the handlers can call this at any time, as DoMouseDown does before each press.
    if (!fStartMouseMove && !fStartKeyMove)
        return;
    // Only a move of the fire plan's frames has outlines to compare; a network drag has none.
    const QList<QPolygon> startOutlines = std::exchange(FMoveStartOutlines, {});
    // The field was emptied above, so a later network drag is never compared with the outlines of
    // an older move. For example, Ctrl+Right and then Ctrl+Left add (1,0) and (-1,0), the outlines
    // match again and the step is dropped.
    if (!startOutlines.isEmpty() && SelectionOutlines() == startOutlines) {
        // The mouse went somewhere and back, or every step was refused: nothing to undo.
        UndoCancelChange(true, true);
        UndoUnLock();
        fStartMouseMove = false;
        fStartKeyMove = false;
        return;
    }
    // Called while the step is still open, so that what follows from the move is undone together
    // with it.
    if (FOvindra && FOvindra->SelectedObjectsChange())
        Draw(true, true, false, false);
    UndoEndChange(true);
    UndoUnLock();
    fStartMouseMove = false;
    fStartKeyMove = false;
}

bool TFireModel::XQ_EndBackImageEdit(int ALayerTag)
{
    // A press on the layer with tag 3 lets the editing go on; every other tag ends it. DoCancel
    // passes -1 for that reason.
    if (!FOvindra || FOvindra->State() != stBkg || ALayerTag == 3)
        return false;
    // The plan gets a new location only when the painter reports one. With no painter, or one that
    // answers False as the interface's default does, the plan just ends its editing.
    TFloatRect location;
    if (FXqPainter && FXqPainter->EndEditBackgImg(location))
        FOvindra->EndEditBackgImg(location);
    else
        FOvindra->EndEditRBLayer();
    return true;
}

void TFireModel::XQ_Cancel(bool AIsSoft)
{
    if (!FOvindra)
        return;
    FOvindra->UnSelectAll();
    // The outline of an object given up must not stay on the plan.
    if (FOvindra->NewObject() && FOvindra->NewObject()->CancelObject())
        Draw(true, true, false, false);
    // The hard form always returns to stDraw. The soft form does so only from the listed states:
    // stAddNewRoom stays chosen, while stSetScale is left.
    if (!AIsSoft || !SoftCancelKeeps(FOvindra->State()))
        FOvindra->SetState(stDraw);
}

void TFireModel::YV_Cancel(bool AIsSoft)
{
    if (!FHollant)
        return;
    // The begun segment, the drag and the selection frame are given up in both forms; AIsSoft
    // decides only about the tool. DoCancel has rolled back the open undo step before it comes
    // here.
    FHollant->UnSelect();
    FHollant->lineOut = 0;
    FHollant->NodeInMove = 0;
    FHollant->ramka = false;
    if (!AIsSoft)
        YV_SetTool(yvtNone);
    Draw(true, true, false, false);
}

void TFireModel::DoCancel(bool AIsSoft)
{
    // Must come first: it acts only while the state is still stBkg, and XQ_Cancel below resets
    // that state.
    XQ_EndBackImageEdit(-1);
    // A drag or keyboard move under way is rolled back with the open step.
    fStartMouseMove = false;
    // The flags fall before the rollback, so that no later MoveFinish tries to close a step that
    // is already gone.
    fStartKeyMove = false;
    UndoCancelChange(true, true);
    UndoUnLock();
    // The two guards follow the rollback, which needs undo to be working. They are released in
    // reverse order, so the update bracket closes while undo is still disabled.
    TUndoDisableGuard noUndo(this);
    TUpdateBracket bracket(this, TCloseFailure::Swallow);
    XQ_Cancel(AIsSoft);
    // The network's tool is left alone while another view is shown, in keeping with DeleteElement,
    // which sets it for a later switch of view.
    if (FDrawType == dtHollant)
        YV_Cancel(AIsSoft);
}

void TFireModel::EndHalfDrawn()
{
    // lineOut holds the number of the segment's start node, and 0 means that none is being drawn.
    // If a press on empty floor made node 7, rolling the step back removes node 7, and lineOut
    // must then drop to 0 because its number no longer names that node.
    if (!FHollant || FHollant->lineOut <= 0)
        return;
    UndoCancelChange(false, true);
    FHollant->lineOut = 0;
    Draw(true, true, false, false);
}

// ---------------------------------------------------------------------------------------------
// Scale tool

bool TFireModel::DoSetScale()
{
    if (!FOvindra || FOvindra->ActiveFloorObj() == nullptr)
        return false;
    // Asked before DoCancel, so that a refusal leaves the current tool and any outline under way
    // as they were.
    if (!ModelBeforeChange(it_XQFloor))
        return false;
    // Must precede the next lines: the hard cancel resets the state to stDraw and releases the
    // undo lock, which would undo what is set up below.
    DoCancel(false);
    FOvindra->SetState(stSetScale);
    // The lock and the step stay open over the following mouse presses. ScaleDialog closes or
    // cancels them, or DoCancel does when the user gives up.
    UndoLock();
    UndoStartChange(FOvindra->ActiveFloorObj());
    DrawNow();
    return true;
}

void TFireModel::ScaleDialog()
{
    TScale *scale = FOvindra->Scale();
    if (scale == nullptr)
        return;
    const bool forAll = !IsmModelNil();
    const auto &dialog = HostServices().ScaleDialog;
    // Without a dialog from the host the result is 2, the code of a cancelled dialog, so the step
    // is rolled back and the tool ends.
    const int code = dialog ? dialog(scale, FFloorList, QPoint(-1, -1), forAll) : 2;
    // Both codes accept the scale. Code 12 also passes it to the other floors with the flag set,
    // whether or not it is the default.
    if (code == 1 || code == 12) {
        // The first accepted scale of a project becomes the default. This must happen before the
        // next test, so that even code 1 then calls ScaleToOther.
        if (FFloorList != nullptr && FFloorList->FindDefaultScale() == nullptr)
            scale->SetIsDefault(true);
        if (scale->IsDefault() || code == 12)
            FOvindra->ScaleToOther(scale, code == 12);
        UndoEndChange(true);
        FOvindra->UpdateScaledObject(FOvindra->ActiveFloor(), nullptr, false);
        FOvindra->SetNeedSave(true);
        FOvindra->SetState(stDraw);
        UndoUnLock();
    } else if (code == 2) {
        // Gives up the step that DoSetScale opened, then releases its lock.
        UndoCancelChange(true, true);
        UndoUnLock();
        FOvindra->SetState(stDraw);
    }
    // Code 11: the dialog cleared the scale; the tool stays and picks new points.
}

// ---------------------------------------------------------------------------------------------
// Mouse press

bool TFireModel::DoMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint &APos,
                             int ALayerTag)
{
    // A release may never have arrived. The old move is closed as its own undo step before this
    // press can open another.
    MoveFinish();
    // A press beside the plan counts as used, so the viewer opens no popup menu there.
    if (!GetMaxBitmapRect().contains(APos))
        return true;
    // Picture editing comes before the choice by draw type, and its presses always count as used,
    // whatever XQ_MouseDown answers.
    if (FOvindra && IsBkgState(FOvindra->State())) {
        XQ_MouseDown(AButton, AShift, APos, ALayerTag);
        return true;
    }
    if (FOvindra && FOvindra->State() == stSetScale) {
        // While the scale is incomplete a left press adds a point; the press after it is set opens
        // the dialog. Other buttons are used up without effect, so no popup menu interrupts the
        // tool.
        if (AButton == Qt::LeftButton) {
            TScale *scale = FOvindra->Scale();
            if (scale != nullptr) {
                if (scale->IsSet())
                    ScaleDialog();
                else
                    scale->AddPoint(APos);
            }
            FOvindra->ReDraw();
        }
        return true;
    }
    // Lives until the return, so the changes made by one press are reported together when it
    // closes.
    TUpdateBracket bracket(this, TCloseFailure::Swallow);
    if (FDrawType == dtOvindra)
        return XQ_MouseDown(AButton, AShift, APos, ALayerTag);
    if (FDrawType == dtHollant)
        return YV_MouseDown(AButton, AShift, APos);
    // The remaining draw types take no presses here; the answer leaves the popup menu to the
    // viewer.
    return false;
}

bool TFireModel::XQ_MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint &APos,
                              int ALayerTag)
{
    if (!FOvindra)
        return false;
    TGraphicXQ &plan = *FOvindra;
    // The press that ends the picture editing does nothing else, so it cannot also select or draw
    // something.
    if (XQ_EndBackImageEdit(ALayerTag))
        return true;
    const bool ctrl = AShift.testFlag(Qt::ControlModifier);
    const bool withIsm = !IsmModelNil();
    TXqIsmGraphicConstructor *maker = plan.NewObject();
    const TState state = plan.State();
    if (AButton == Qt::LeftButton) {
        if (state == stDelete) {
            // The earlier selection is dropped first, so that the press deletes the object under
            // the mouse and not whatever was selected before.
            plan.UnSelectAll();
            if (plan.SelectObjectUnderMouse(APos, false, withIsm, true) != nullptr)
                TModelCommands(*this).DoDelete(itNone);
            return true;
        }
        // The order matters: a press first tries to continue the outline under way, and only when
        // AddPoint refuses may it begin a new one.
        if (maker != nullptr && (maker->AddPoint(APos) || maker->BeginObject(APos, IsRectState(state)))) {
            Draw(true, true, false, false);
            return true;
        }
        // With an adding tool active, a press the maker refused must not fall through to selecting
        // objects.
        if (state != stDraw && state != stEditPosition)
            return true;
        if (plan.SelectObjectUnderMouse(APos, ctrl, withIsm, true) != nullptr)
            return true;
        // Nothing was hit, so a selection frame starts here; XQ_MouseUp ends it and selects what
        // it encloses.
        if (FSelection != nullptr)
            FSelection->BeginSelect(APos);
        return true;
    }
    if (AButton == Qt::RightButton) {
        // No outline is under way. With a tool chosen the press is simply used up; otherwise the
        // object under the mouse is selected and False lets the viewer open the popup menu for it.
        if (maker == nullptr || !maker->IsEditing()) {
            if (state != stDraw && state != stEditPosition)
                return true;
            plan.SelectObjectUnderMouse(APos, ctrl, withIsm, true);
            Draw(true, true, false, false);
            return false;
        }
        // The right click finishes the outline with its fixed corners.
        if (!maker->EndObject(maker->FinishCount()))
            Draw(true, true, false, false);
        return true;
    }
    return false;
}

void TFireModel::YvSelectNodeEvent(int ANode)
{
    // Numbers that name no node are ignored, so callers may pass the result of a search or an add
    // directly.
    if (FHollant && FHollant->IsValidNode(ANode))
        ObjectSelected(NodeKindItemType(FHollant->Node[ANode]._type), ANode);
}

bool TFireModel::YV_MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint &APos)
{
    if (HollantNil() || AButton == Qt::MiddleButton)
        return false;
    THollant &net = *FHollant;
    const bool ctrl = AShift.testFlag(Qt::ControlModifier);
    // Must be set before the two searches below, which take no position and work from this field.
    net.MouseXY = APos;
    // Numbers start at 1 and 0 means no hit. A node wins over a segment: with a node under the
    // mouse the segments are not searched and s stays 0.
    int n = net.MouseOnNode();
    int s = n > 0 ? 0 : net.MouseOnArea();
    // Pressing on something already selected keeps the whole selection, so that several items can
    // be dragged together. Any other press without Ctrl clears it.
    if (!ctrl) {
        const bool onSelected = (n > 0 && net.Node[n].select) || (s > 0 && net.Area[s].select);
        if (!onSelected)
            net.UnSelect();
    }
    net.ramka = false;

    if (AButton == Qt::RightButton) {
        UndoCancelChange(false, true);
        bool result = true;
        // A right click works in two stages. While a segment is being drawn it only abandons the
        // segment and counts as used; with none it puts the tool away and answers False, so the
        // popup menu may open.
        if (net.lineOut <= 0) {
            YV_SetTool(yvtNone);
            result = false;
        }
        net.lineOut = 0;
        net.Cr_Num = 0;
        net.MouseXY = APos;
        // An unselected item becomes the sole selection, also with Ctrl held, when the clearing
        // above was skipped. A selected one leaves the group as it is.
        if (n > 0 && !net.Node[n].select) {
            net.UnSelect();
            net.Node[n].select = true;
            YvSelectNodeEvent(n);
        } else if (s > 0 && !net.Area[s].select) {
            net.UnSelect();
            net.Area[s].select = true;
            ObjectSelected(it_YVArea, s);
        }
        Draw(true, true, false, false);
        return result;
    }

    const int tool = net._New;
    if (n > 0 && net.Node[n].etag == net.activ_etag) {
        if (tool == yvtDelete) {
            // The question comes before any change or undo step, so a refusal leaves nothing to
            // roll back. The press counts as used either way.
            if (ModelBeforeChange(it_YVNode)) {
                net.SetNeedSave(true);
                UndoStartChange(&net);
                net.DeleteNode(n);
                UndoEndChange(false);
                Draw(true, true, false, false);
                ObjectChanged(ct_Delete, it_YVNode, nullptr);
            }
            return true;
        }
        if (tool == yvtLine) {
            // The first node opens an undo step that stays open until the segment is finished or
            // abandoned. A second node that fails the checks changes nothing: lineOut and the step
            // remain, and another node can be picked.
            if (net.lineOut <= 0) {
                net.lineOut = n;
                UndoStartChange(&net);
            } else if (n != net.lineOut && net.pathCheck(net.lineOut, n) && net.doubleEnterCheck(n) &&
                       net.not2startorend(net.lineOut, n)) {
                // Once the node passed the checks the segment is over in both cases: either its
                // step is closed with the new segment or it is cancelled on refusal.
                if (ModelBeforeChange(it_YVArea)) {
                    net.AddArea(net.lineOut, n, atHorizontal);
                    UndoEndChange(false);
                    ObjectChanged(ct_Add, it_YVArea, nullptr);
                    ObjectSelected(it_YVArea, net.GetAreaSize());
                } else {
                    UndoCancelChange(false, true);
                }
                net.lineOut = 0;
            }
            Draw(true, true, false, false);
            return true;
        }
        if (ctrl)
            net.Node[n].select = !net.Node[n].select;
        else
            net.Node[n].select = true;
        net.MouseXYDwn = APos;
        // Arms a drag without opening an undo step. YV_MouseMove opens one when the mouse moves,
        // so a plain click records none.
        net.NodeInMove = n;
        Draw(true, true, false, false);
        if (net.Node[n].select)
            YvSelectNodeEvent(n);
        return true;
    }

    // A node of another floor counts as none for the press itself.
    if (net.MarkArea && net.MarkArea->Select(APos)) {
        // The step stays open while the label is dragged, and YV_MouseUp closes it when the label
        // is let go.
        UndoStartChange(&net);
        net.SetNeedSave(true);
        Draw(true, true, false, false);
        return true;
    }
    if (n <= 0)
        s = net.MouseOnArea();
    if (s > 0) {
        if (tool == yvtDelete) {
            if (ModelBeforeChange(it_YVArea)) {
                UndoStartChange(&net);
                net.SetNeedSave(true);
                net.DeleteArea(s);
                UndoEndChange(false);
                Draw(true, true, false, false);
                ObjectChanged(ct_Delete, it_YVArea, nullptr);
            }
            return true;
        }
        // Only without a tool does a press select the segment. With the line tool the hit falls
        // through to the code below, which may split the segment.
        if (tool == yvtNone) {
            net.Area[s].activ = true;
            if (ctrl)
                net.Area[s].select = !net.Area[s].select;
            else
                net.Area[s].select = true;
            net.MouseXYDwn = APos;
            // Here 1 is only a mark that a drag is armed, not a node number; YV_MouseMove and
            // YV_MouseUp just test for a value above 0.
            net.NodeInMove = 1;
            Draw(true, true, false, false);
            if (net.Area[s].select)
                ObjectSelected(it_YVArea, s);
        }
    }
    // The tool number is handed to AddNode as the node kind, so the two numberings must stay in
    // step. The new node is the last one, hence GetNodeSize() as its number.
    if (tool == yvtEnter || tool == yvtExit || tool == yvtNode) {
        if (ModelBeforeChange(it_YVNode)) {
            UndoStartChange(&net);
            net.AddNode(static_cast<quint8>(tool));
            UndoEndChange(false);
            ObjectChanged(ct_Add, it_YVNode, nullptr);
            YvSelectNodeEvent(net.GetNodeSize());
            Draw(true, true, false, false);
        }
    }
    if (net.lineOut > 0 && n <= 0) {
        // The segment hit already starts or ends at the start node, so splitting it is pointless.
        // The press is used up and the drawing goes on.
        if (s > 0 && (net.Area[s].Top1 == net.lineOut || net.Area[s].Top2 == net.lineOut))
            return true;
        const bool wasNone = tool == yvtNone;
        // The tool is switched only while the node is added. Both branches below put restoreTool
        // back, which is the line tool unless no tool was set before.
        net._New = yvtNode;
        const int restoreTool = wasNone ? yvtNone : yvtLine;
        if (ModelBeforeChange(it_YVArea)) {
            const bool split = s > 0;
            net.AddNode(ntNode);
            const int newNode = net.GetNodeSize();
            // Splits the segment that was hit. If it joined nodes 2 and 5, the line started at
            // node 7 and the new node is 8, a segment 8-5 is added, the old one becomes 2-8 and
            // the line adds 7-8. Top2 must be read for the new segment before it is overwritten.
            if (split) {
                net.Node[newNode].X = net.MouseXY.x();
                net.Node[newNode].Y = net.MouseXY.y();
                net.Node[newNode].OldX = net.MouseXY.x();
                net.Node[newNode].OldY = net.MouseXY.y();
                net.AddArea(newNode, net.Area[s].Top2, atHorizontal);
                net.Area[s].Top2 = newNode;
            }
            net.AddArea(net.lineOut, newNode, atHorizontal);
            // After a split the line has reached the network and ends. On empty floor the new node
            // becomes the next start, so a chain can be drawn press by press.
            net.lineOut = split ? 0 : newNode;
            Draw(true, true, false, false);
            // Each segment of a chain is its own undo step: this one closes here, and the next is
            // opened below when the chain goes on.
            UndoEndChange(true);
            ObjectChanged(ct_Add, it_YVNode, nullptr);
            ObjectChanged(ct_Add, it_YVArea, nullptr);
            ObjectSelected(it_YVArea, net.GetAreaSize());
            net._New = static_cast<quint8>(restoreTool);
            if (net.lineOut > 0)
                UndoStartChange(&net);
        } else {
            net.lineOut = 0;
            Draw(true, true, false, false);
            UndoCancelChange(true, true);
            net._New = static_cast<quint8>(restoreTool);
        }
        return false;
    }
    if (tool == yvtLine && net.lineOut <= 0 && n <= 0 && s <= 0) {
        // The lone start node is no change of its own until a segment leaves it.
        const bool modified = net.NeedSave();
        net._New = yvtNode;
        // Stays open until the next press, so the start node and its first segment form one step.
        // A right click or EndHalfDrawn cancels it, and the node goes with it.
        UndoStartChange(&net);
        net.AddNode(ntNode);
        net.SetNeedSave(modified);
        net.lineOut = net.GetNodeSize();
        Draw(true, true, false, false);
        net._New = yvtLine;
    }
    // Reads the field afresh because the branch above may have set it. The frame starts only on
    // empty floor with no tool; its start point is kept for the comparison in YV_MouseUp.
    if (net._New == yvtNone && n <= 0 && s <= 0) {
        net.ramka = true;
        net.MouseXYDwn = APos;
        Draw(true, true, false, false);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Mouse move

void TFireModel::DoMouseMove(Qt::MouseButtons AButtons, Qt::KeyboardModifiers AShift, const QPoint &APos)
{
    TCancelBracket<TFireModel> bracket(this, TCloseFailure::Swallow);
    // The button was released where no message reached the variant, so the drag is closed before
    // this move is handled.
    if (fStartMouseMove && !AButtons.testFlag(Qt::LeftButton))
        MoveFinish();
    if (FOvindra && IsBkgState(FOvindra->State())) {
        XQ_MouseMove(AButtons, AShift, APos);
        return;
    }
    // The scale's open end follows the mouse. Points are fixed only by presses in DoMouseDown.
    if (FOvindra && FOvindra->State() == stSetScale) {
        if (TScale *scale = FOvindra->Scale())
            scale->LastPoint(APos);
        FOvindra->ReDraw();
        return;
    }
    if (FDrawType == dtOvindra)
        XQ_MouseMove(AButtons, AShift, APos);
    else if (FDrawType == dtHollant)
        YV_MouseMove(AButtons, AShift, APos);
}

void TFireModel::XQ_MouseMove(Qt::MouseButtons AButtons, Qt::KeyboardModifiers AShift, const QPoint &APos)
{
    Q_UNUSED(AShift);
    if (!FOvindra)
        return;
    TGraphicXQ &plan = *FOvindra;
    const bool withIsm = !IsmModelNil();
    // Hovering selects the object that a press would delete, so the user sees it beforehand.
    if (plan.State() == stDelete) {
        plan.SelectObjectUnderMouse(APos, false, withIsm, true);
        if (FViewer)
            FViewer->SetToolCursor(IsToolCursorLoaded(yvtDelete) ? yvtDelete : 0);
        return;
    }
    if (plan.NewObject() && plan.NewObject()->ProcessObject(APos)) {
        plan.ReDraw();
        return;
    }
    if (FSelection == nullptr)
        return;
    FSelection->UpdateCursor(APos, crDefault);
    if (AButtons.testFlag(Qt::LeftButton)) {
        const bool focused = FSelection->FocusedItem() != nullptr;
        // The step must be open before Processing shifts anything, so that it holds the old
        // positions. It is opened on trial, and the branches below cancel it when this move
        // changed nothing.
        if (focused && !fStartMouseMove) {
            MoveFinish();
            TClonableObjectList<> list;
            SelectedObjectList(plan, list);
            FMoveStartOutlines = SelectionOutlines();
            UndoStartChangeList(list);
        }
        bool changed = false;
        // True with changed False means the selection handled the move but nothing shifted. The
        // trial step is then withdrawn, unless a drag is already running and owns it.
        if (FSelection->Processing(APos, changed)) {
            if (!changed) {
                if (focused && !fStartMouseMove) {
                    UndoCancelChange(true, true);
                    UndoUnLock();
                }
                return;
            }
            if (!fStartMouseMove) {
                fStartMouseMove = true;
                if (!AButtons.testFlag(Qt::LeftButton))
                    MoveFinish();
            }
            plan.SetState(stEditPosition);
            plan.ReDraw();
            return;
        }
        // An item is held but the selection did not process the move; the trial step is withdrawn
        // here as well.
        if (focused) {
            if (!fStartMouseMove) {
                UndoCancelChange(true, true);
                UndoUnLock();
            }
            return;
        }
    }
    // Over an unselected calculation point or room mark the arrow replaces the cursor that
    // UpdateCursor chose.
    if (FViewer) {
        TCalcPoint *point = plan.MouseInCalcPoint(APos);
        TMarkRoom *mark = plan.MouseInMarkRoom(APos);
        if ((point != nullptr && !plan.IsObjectSelected(point)) ||
            (mark != nullptr && mark->Selected() == false))
            FViewer->SetToolCursor(0);
    }
}

void TFireModel::YV_MouseMove(Qt::MouseButtons AButtons, Qt::KeyboardModifiers AShift, const QPoint &APos)
{
    if (HollantNil())
        return;
    THollant &net = *FHollant;
    net.MouseXY = APos;
    if (net.NodeInMove > 0) {
        if (!fStartMouseMove) {
            // Asked only until the drag has begun. A refusal disarms the drag, so the question is
            // not repeated with every further move.
            if (!ModelBeforeChange(it_YVNode) || !AButtons.testFlag(Qt::LeftButton)) {
                net.NodeInMove = 0;
                return;
            }
            UndoStartChange(&net);
        }
        // moveCirc gives no result to test, so a move with Alt always counts as one.
        bool moved;
        if (AShift.testFlag(Qt::AltModifier)) {
            net.moveCirc();
            moved = true;
        } else {
            moved = net.moveAN();
        }
        // Once begun, a drag goes on even through moves that shift nothing. Before that, a move
        // without effect cancels the step just opened and the drag stays armed.
        if (moved || fStartMouseMove) {
            fStartMouseMove = true;
            Draw(false, true, false, false);
        } else {
            UndoCancelChange(false, true);
        }
        return;
    }
    // For big networks the searches and highlights on each mouse move are skipped, since they walk
    // through nodes and segments every time.
    const bool big = net.IsBigData();
    // Resets every highlight and tells whether one was lit, so that the last line of the handler
    // redraws only when something disappears.
    auto clearHighlights = [&net] {
        bool any = false;
        for (int i = 1; i <= net.GetNodeSize(); ++i) {
            any = any || net.Node[i].activ;
            net.Node[i].activ = false;
        }
        for (int i = 1; i <= net.GetAreaSize(); ++i) {
            any = any || net.Area[i].activ;
            net.Area[i].activ = false;
        }
        return any;
    };
    const int node = big ? 0 : net.MouseOnNode();
    if (node > 0) {
        clearHighlights();
        net.Node[node].activ = true;
        Draw(true, true, false, false);
        return;
    }
    if (net.MarkArea && net.MarkArea->SelectedMove(APos)) {
        Draw(true, true, false, false);
        return;
    }
    const int area = big ? 0 : net.MouseOnArea();
    if (area > 0) {
        clearHighlights();
        net.Area[area].activ = true;
        Draw(true, true, false, false);
        return;
    }
    // The frame and the begun segment follow the mouse, so each move needs a redraw even with
    // nothing under it.
    if (net.ramka || net.lineOut > 0) {
        Draw(true, true, false, false);
        return;
    }
    if (!big && clearHighlights())
        Draw(true, true, false, false);
}

// ---------------------------------------------------------------------------------------------
// Mouse release

void TFireModel::DoMouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint &APos,
                           int ALayerTag)
{
    // A rectangle dragged from one corner to the other ends at the release, as the second click
    // would end it; a click without a drag waits for that click.
    if (AButton == Qt::LeftButton && FDrawType == dtOvindra && FOvindra &&
        (FOvindra->State() == stAddNewRoomRect || FOvindra->State() == stAddNewDoorRect ||
         FOvindra->State() == stAddNewWindowRect)) {
        const auto *constructor = FOvindra->NewObject();
        // The distance is the sum of both directions. From (100,100) a release at (103,102) gives
        // 3 + 2 = 5, more than 4, and finishes the rectangle; one at (102,102) gives 4 and waits
        // for the second click.
        if (constructor != nullptr && constructor->IsEditing() && constructor->NeedRect() &&
            (APos - constructor->StartPoint()).manhattanLength() > RectDragDistance) {
            // The release is played as the second press. DoMouseDown finishes any open move
            // itself, hence the early return.
            DoMouseDown(AButton, AShift, APos, ALayerTag);
            return;
        }
    }
    {
        // The bracket has a block of its own so that it closes before MoveFinish ends the undo
        // step.
        TUpdateBracket<TFireModel, TUpdateClose::CancelAndUpdate> bracket(this, TCloseFailure::Swallow);
        if (FOvindra && IsBkgState(FOvindra->State())) {
            // The viewer moves the picture itself; the release only ends its drag.
        } else if (FDrawType == dtOvindra) {
            XQ_MouseUp(APos);
        } else if (FDrawType == dtHollant) {
            YV_MouseUp(APos);
        }
    }
    MoveFinish();
}

void TFireModel::XQ_MouseUp(const QPoint &APos)
{
    Q_UNUSED(APos);
    if (!FOvindra)
        return;
    TGraphicXQ &plan = *FOvindra;
    if (FSelection != nullptr) {
        // Must be read before EndSelect, which ends the frame; either answer leads to selecting
        // what lies in it.
        const bool framing = FSelection->FreeSelect();
        if (FSelection->EndSelect() || framing) {
            plan.SelectObjectsInFrame(!IsmModelNil());
            return;
        }
        if (FSelection->EndFocus())
            return;
    }
    if (plan.State() == stAddNewCalcPoint || plan.State() == stEditPosition) {
        plan.SetNeedSave(true);
        if (plan.State() == stEditPosition)
            plan.SetState(stDraw);
    }
}

void TFireModel::YV_MouseUp(const QPoint &APos)
{
    if (HollantNil())
        return;
    THollant &net = *FHollant;
    // Closes the step that the press on the label opened. Without a grabbed label there is nothing
    // to close here.
    if (net.MarkArea && net.MarkArea->Unselect()) {
        UndoEndChange(false);
        Draw(true, true, false, false);
    }
    if (net.NodeInMove > 0) {
        // Only a drag that really began is reported and marks the network as changed; a plain
        // click just disarms it. MoveFinish closes the undo step afterwards.
        if (fStartMouseMove) {
            ObjectChanged(ct_Change, it_YVNode, nullptr);
            net.SetNeedSave(true);
        }
        net.NodeInMove = 0;
    }
    // Every node's present position becomes its old one, so that the next drag starts from where
    // the nodes now stand.
    for (int i = 1; i <= net.GetNodeSize(); ++i) {
        net.Node[i].OldX = net.Node[i].X;
        net.Node[i].OldY = net.Node[i].Y;
    }
    if (net.ramka) {
        net.ramka = false;
        // A click without a drag encloses nothing. The press has already dealt with the selection,
        // so the items stay as they are.
        if (APos == net.MouseXYDwn)
            return;
        net.MouseXY = APos;
        for (int i = 1; i <= net.GetAreaSize(); ++i) {
            const TArea &area = net.Area[i];
            // A segment belongs to the shown floor when at least one end lies on it, so one that
            // joins two floors can be framed from either.
            const bool onFloor = (net.IsValidNode(area.Top1) && net.Node[area.Top1].etag == net.activ_etag) ||
                                 (net.IsValidNode(area.Top2) && net.Node[area.Top2].etag == net.activ_etag);
            if (!onFloor)
                continue;
            // The flag is assigned, not added to: items of this floor outside the frame become
            // unselected, while those of other floors keep their state.
            net.Area[i].select = net.AreaInRamka(i);
            if (net.Area[i].select)
                ObjectSelected(it_YVArea, i);
        }
        for (int i = 1; i <= net.GetNodeSize(); ++i) {
            if (net.Node[i].etag != net.activ_etag)
                continue;
            net.Node[i].select = net.NodeInRamka(i);
            if (net.Node[i].select)
                YvSelectNodeEvent(i);
        }
        Draw(true, true, false, false);
    }
}

// ---------------------------------------------------------------------------------------------
// Double click and keys

bool TFireModel::DoDblClick(const QPoint &APos)
{
    TUpdateBracket bracket(this, TCloseFailure::Swallow);
    bool result = false;
    if (FDrawType == dtOvindra)
        result = XQ_DblClick(APos);
    else if (FDrawType == dtHollant) {
        // YV_DblClick takes no position and searches from this field, so it is set first.
        if (!HollantNil())
            FHollant->MouseXY = APos;
        result = YV_DblClick();
    }
    if (result)
        Draw(true, true, false, false);
    return result;
}

bool TFireModel::XQ_DblClick(const QPoint &APos)
{
    // While an outline is being drawn, a double click belongs to the drawing and must not open an
    // editor.
    if (!FOvindra || (FOvindra->NewObject() && FOvindra->NewObject()->IsEditing()))
        return false;
    TClonableObject *object = FOvindra->SelectObjectUnderMouse(APos, false, !IsmModelNil(), true);
    if (object == nullptr)
        return false;
    return FOvindra->EditObject(object);
}

bool TFireModel::YV_DblClick()
{
    // With a network tool active the two presses have already done the tool's work, so no editor
    // opens.
    if (HollantNil() || FHollant->_New != yvtNone)
        return false;
    THollant &net = *FHollant;
    const int node = net.MouseOnNode();
    if (node > 0)
        return net.EditObject(it_YVNode, node);
    const int area = net.MouseOnArea();
    if (area > 0)
        return net.EditObject(it_YVArea, area);
    // Select serves here only to find the label under the mouse. Its segment number is read before
    // Unselect lets the label go, so no label drag stays armed while the editor is open.
    if (net.MarkArea && net.MarkArea->Select(net.MouseXY)) {
        const int labelled = net.MarkArea->SelectedItem()->SubIndex();
        net.MarkArea->Unselect();
        return net.EditObject(it_YVArea, labelled);
    }
    return false;
}

void TFireModel::DoKeyDown(int &AKey, Qt::KeyboardModifiers AShift)
{
    TCancelBracket<TFireModel> bracket(this, TCloseFailure::Swallow);
    if (FDrawType == dtOvindra)
        XQ_KeyDown(AKey, AShift);
}

void TFireModel::XQ_KeyDown(int AKey, Qt::KeyboardModifiers AShift)
{
    // Arrow keys move objects only with Ctrl held and something selected; otherwise the key is
    // ignored and no undo step is opened.
    if (!FOvindra || FSelection == nullptr || !AShift.testFlag(Qt::ControlModifier) || FSelection->IsEmpty())
        return;
    // Each key message moves the selection by one plan pixel, and y grows downwards, so Up is -1.
    QPoint step;
    switch (AKey) {
    case Qt::Key_Left:
        step = QPoint(-1, 0);
        break;
    case Qt::Key_Right:
        step = QPoint(1, 0);
        break;
    case Qt::Key_Up:
        step = QPoint(0, -1);
        break;
    case Qt::Key_Down:
        step = QPoint(0, 1);
        break;
    default:
        return;
    }
    // Only the first arrow key opens a step. Further ones, key repeats included, join it until
    // DoKeyUp sees Ctrl released.
    if (!fStartKeyMove) {
        MoveFinish();
        TClonableObjectList<> list;
        SelectedObjectList(*FOvindra, list);
        FMoveStartOutlines = SelectionOutlines();
        UndoStartChangeList(list);
    }
    if (FSelection->Move(step.x(), step.y())) {
        if (!fStartKeyMove) {
            fStartKeyMove = true;
            if (!AShift.testFlag(Qt::ControlModifier))
                MoveFinish();
        }
        FOvindra->ReDraw();
    }
    // The first move was refused, so the step opened above is withdrawn. A move already running
    // keeps its step even when one key press has no effect.
    if (!fStartKeyMove) {
        UndoCancelChange(true, true);
        UndoUnLock();
    }
}

void TFireModel::DoKeyUp(int &AKey, Qt::KeyboardModifiers AShift)
{
    Q_UNUSED(AShift);
    TCancelBracket<TFireModel> bracket(this, TCloseFailure::Swallow);
    // Releasing an arrow key does not end the move. Right, Right and Up with Ctrl held throughout
    // therefore become one undo step.
    if (AKey == Qt::Key_Control)
        MoveFinish();
}
