/*
 * Carries out the editing commands of a fire model on its plan (the XQ_ methods) or its network
 * (the YV_ methods), chosen by the model's draw type. Commands that change objects first ask
 * ModelBeforeChange or its selection variant, then work inside an update bracket or an undo
 * recording, and redraw once the bracket has closed. Floor commands touch plan, network and
 * background pictures together so that their floor numbers stay in step. Plan floors count from 0,
 * network floors and elements from 1. New pictures are written to a temporary file before the
 * model is changed, so a failed write leaves the floor as it was.
 */
#include "project/u_ModelCommands.h"

#include "base/u_Floors.h"
#include "base/u_HostServices.h"
#include "base/u_ScopeGuards.h"
#include "plan/SelectUtils.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicCopy.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_ModelRelevance.h"
#include "project/u_UnionModel.h"
#include "project/u_XqClipboard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cerrno>

namespace {

// Puts the plan into the picture state for the time of a picture command.
class TPlanStateScope {
public:
    // The old state is taken in the initialiser list, before the body switches to the picture
    // state; the other way round, the destructor would restore stBkg.
    explicit TPlanStateScope(TGraphicXQ *APlan) : FPlan(APlan), FState(APlan->State())
    {
        FPlan->SetState(stBkg);
    }
    // Runs on early returns and exceptions too, so a failing picture command cannot leave the plan
    // in the picture state.
    ~TPlanStateScope() { FPlan->SetState(FState); }
    // A copy would restore the state a second time, possibly after another command had changed it.
    TPlanStateScope(const TPlanStateScope &) = delete;
    TPlanStateScope &operator=(const TPlanStateScope &) = delete;

private:
    TGraphicXQ *FPlan;
    TState FState;
};

} // namespace

// ---- predicates -------------------------------------------------------------------------------

bool TModelCommands::CanCopy()
{
    // Draw types other than these two offer no copying. The other predicates follow the same
    // pattern, so a command is judged only by the side that is being shown.
    switch (FModel.DrawType()) {
    case dtOvindra:
        return XQ_CanCopy();
    case dtHollant:
        return YV_CanCopy();
    default:
        return false;
    }
}

bool TModelCommands::CanCute()
{
    switch (FModel.DrawType()) {
    case dtOvindra:
        return XQ_CanCute();
    case dtHollant:
        return YV_CanCute();
    default:
        return false;
    }
}

bool TModelCommands::CanDelete()
{
    switch (FModel.DrawType()) {
    case dtOvindra:
        return XQ_CanDelete();
    case dtHollant:
        return YV_CanDelete();
    default:
        return false;
    }
}

bool TModelCommands::CanPaste()
{
    switch (FModel.DrawType()) {
    case dtOvindra:
        return XQ_CanPaste();
    case dtHollant:
        return YV_CanPaste();
    default:
        return false;
    }
}

bool TModelCommands::XQ_CanDelete()
{
    // The selection may be null even when a plan exists, so the order of the tests matters: plan,
    // selection, content, and only then whether the objects may be changed.
    TCustomSelection *selection = FModel.Selection();
    return !FModel.OvindraNil() && selection != nullptr && !selection->IsEmpty() &&
           selection->CanChange(scCheck);
}

bool TModelCommands::XQ_CanCopy()
{
    return !FModel.OvindraNil() && FModel.Ovindra()->HaveSelected();
}

bool TModelCommands::XQ_CanPaste()
{
    return !FModel.OvindraNil() && CanPasteFromClipboard();
}

bool TModelCommands::YV_CanCopy()
{
    return !FModel.HollantNil() && FModel.Hollant()->HaveSelected();
}

bool TModelCommands::YV_CanDelete()
{
    return !FModel.HollantNil() && FModel.Hollant()->HaveSelected();
}

bool TModelCommands::YV_CanPaste()
{
    // What has been copied is asked of the class, not of this model's network; the network is
    // needed only as the target of the paste.
    return !FModel.HollantNil() && THollant::HaveCopyed();
}

// ---- clipboard and delete ---------------------------------------------------------------------

void TModelCommands::DoCopy()
{
    if (FModel.DrawType() == dtOvindra)
        XQ_Copy();
    else if (FModel.DrawType() == dtHollant)
        YV_Copy();
}

void TModelCommands::DoCute()
{
    {
        // The inner block closes the bracket before Draw is called, so the redraw happens after
        // the update has ended and not in the middle of it. DoPaste, DoDelete and DoEdit are built
        // the same way.
        TUpdateBracket bracket(FModel);
        if (FModel.DrawType() == dtOvindra)
            XQ_Cute();
        else if (FModel.DrawType() == dtHollant)
            YV_Cute();
    }
    FModel.Draw(true, true, false, false);
}

void TModelCommands::DoPaste()
{
    {
        TUpdateBracket bracket(FModel);
        if (FModel.DrawType() == dtOvindra)
            XQ_Paste();
        else if (FModel.DrawType() == dtHollant)
            YV_Paste();
    }
    FModel.DrawNow();
}

void TModelCommands::DoDelete(TTDItemType AObjectType)
{
    {
        TUpdateBracket bracket(FModel);
        if (FModel.DrawType() == dtOvindra)
            XQ_Delete();
        else if (FModel.DrawType() == dtHollant)
            YV_Delete(AObjectType);
    }
    FModel.Draw(true, true, false, false);
}

void TModelCommands::XQ_Copy()
{
    if (FModel.OvindraNil())
        return;
    // The buffer is only a go-between: the plan fills it, the clipboard takes its content, and it
    // is gone when the method returns.
    TGraphicCopy buffer;
    FModel.Ovindra()->CopyToBuffer(&buffer);
    CopySelectedToClipboard(&buffer);
}

void TModelCommands::XQ_Cute()
{
    if (FModel.OvindraNil())
        return;
    // The copy stays on the clipboard when the deletion is refused.
    XQ_Copy();
    XQ_Delete();
}

void TModelCommands::XQ_Delete()
{
    // Consent comes before the deletion, so a refusal leaves both the plan and its undo history
    // untouched by this method.
    if (FModel.OvindraNil() || !FModel.ModelBeforeChangeForSelection())
        return;
    // The plan records the deletion as one undo step.
    FModel.Ovindra()->DelSelect();
}

void TModelCommands::XQ_Paste()
{
    if (FModel.OvindraNil())
        return;
    TGraphicXQ *plan = FModel.Ovindra();
    TGraphicCopy buffer;
    // Filled from the clipboard before the plan is changed; when nothing usable arrives, the
    // method ends without asking for consent.
    if (!PasteFromClipboard(plan, &buffer))
        return;
    // One refusal pastes nothing; objects of kinds the variant does not take are skipped unasked
    // in a scenario (rooms and doors belong to the base model there).
    for (int i = 0; i < buffer.Count(); ++i) {
        // The whole buffer is checked before the first object is pasted, so a refusal at the last
        // object still leaves the plan unchanged. The question is put per object, which means
        // ModelBeforeChange can be called repeatedly for the same kind.
        const TTDItemType kind = plan->GetItemType(buffer.Objects(i));
        if (XQ_PasteAsks(FModel.ModelType, kind) && !FModel.ModelBeforeChange(kind))
            return;
    }
    // The plan records the paste as one undo step; the copies get their IDs as they are reported.
    plan->PasteFromBuffer(&buffer, XQ_PasteKinds(FModel.ModelType, !FModel.IsmModelNil()));
}

void TModelCommands::YV_Copy()
{
    if (FModel.HollantNil())
        return;
    // CopySelect fills the network's copy buffers from the selection, and CopyToClipboard passes
    // them on. The selection may be dropped only after that.
    THollant *net = FModel.Hollant();
    net->CopySelect();
    net->CopyToClipboard();
    net->UnSelect();
}

void TModelCommands::YV_Cute()
{
    if (FModel.HollantNil())
        return;
    THollant *net = FModel.Hollant();
    net->CopySelect();
    net->CopyToClipboard();
    // The selection is left standing, unlike in YV_Copy, because the deletion works on it. itNone
    // leads to the branch that removes the selected elements themselves. If the deletion is
    // refused, the copy is still on the clipboard.
    YV_Delete(itNone);
}

void TModelCommands::YV_Delete(TTDItemType AObjectType)
{
    if (FModel.HollantNil())
        return;
    // What is asked about depends on the object type, since deleting calculation points leaves the
    // segments in place. The undo scope opens only after consent, so a refusal records nothing.
    if (!FModel.ModelBeforeChange(YV_DeleteAskKind(AObjectType)))
        return;
    THollant *net = FModel.Hollant();
    TUndoChangeScope change(FModel, net);
    if (AObjectType == it_YVCalcPoint) {
        // The segments stay; only their calculation points go.
        for (int i = 1; i <= net->GetAreaSize(); ++i) {
            TArea &area = net->Area[size_t(i)];
            if (!area.select)
                continue;
            // Deselected as it is handled, so the segments that lose their points do not stay
            // marked after the command.
            area.select = false;
            area.CalcPoint.clear();
            // The handler is optional. It gets a null object, so it learns that a segment has
            // changed but not which one.
            if (net->OnObjectChange)
                net->OnObjectChange(ct_Change, it_YVArea, nullptr);
        }
    } else {
        net->DeleteSelect();
    }
    change.End();
}

void TModelCommands::YV_Paste()
{
    if (FModel.HollantNil())
        return;
    THollant *net = FModel.Hollant();
    // Loads the copy buffers only, and has to come first because the questions below depend on
    // what they hold. A refused paste leaves the network's elements alone, though the buffers have
    // been refilled.
    net->PasteFromClipboard();
    // Element 0 of the copy buffers holds no copy.
    bool consent = true;
    // A size of 1 means there are no node copies and nothing to ask; a size of 3 means two copies.
    if (net->NodeCopy.size() > 1)
        consent = FModel.ModelBeforeChange(it_YVNode);
    // Asked only if the nodes were accepted: one refusal cancels the paste as a whole, so segments
    // are not pasted without their nodes.
    if (consent && net->AreaCopy.size() > 1)
        consent = FModel.ModelBeforeChange(it_YVArea);
    if (!consent)
        return;
    TUndoChangeScope change(FModel, net);
    net->PasteSelect();
    change.End();
}

// ---- edit and selection -----------------------------------------------------------------------

void TModelCommands::DoEdit(TTDItemType AObjectType)
{
    // Set inside the bracket but used after it, so that the redraw follows the end of the update.
    bool redraw = false;
    {
        TUpdateBracket bracket(FModel);
        // Floors are edited through the plan whatever the draw type is, and a network floor opens
        // the same floor object. This branch returns from inside the bracket and skips the redraw
        // at the end.
        if (AObjectType == it_XQFloor || AObjectType == it_YVFloor) {
            if (FModel.OvindraNil())
                return;
            TFloor *floor = FModel.Ovindra()->ActiveFloorObj();
            // Activating the same floor again applies the edited data; if EditObject reports no
            // change, this is left out.
            if (floor != nullptr && FModel.Ovindra()->EditObject(floor))
                FModel.SetActiveFloor(FModel.ActiveFloor());
            return;
        }
        if (FModel.DrawType() == dtOvindra)
            redraw = XQ_Edit();
        else if (FModel.DrawType() == dtHollant)
            redraw = YV_Edit();
    }
    if (redraw)
        FModel.Draw(true, true, false, false);
}

bool TModelCommands::XQ_Edit()
{
    if (FModel.OvindraNil() || FModel.Ovindra()->Selection() == nullptr)
        return false;
    return FModel.Ovindra()->EditSelectedObjects();
}

bool TModelCommands::YV_Edit()
{
    if (FModel.HollantNil())
        return false;
    THollant *net = FModel.Hollant();
    // Edits one element only, the first selected one, with nodes ahead of segments. With nodes 4
    // and 7 and segment 2 selected, node 4 is opened.
    for (int i = 1; i <= net->GetNodeSize(); ++i)
        if (net->Node[size_t(i)].select)
            return net->EditObject(it_YVNode, i);
    for (int i = 1; i <= net->GetAreaSize(); ++i)
        if (net->Area[size_t(i)].select)
            return net->EditObject(it_YVArea, i);
    return false;
}

void TModelCommands::UpdateSelected()
{
    TUpdateBracket bracket(FModel);
    if (FModel.DrawType() == dtOvindra)
        XQ_UpdateSelected();
    else if (FModel.DrawType() == dtHollant)
        YV_UpdateSelected();
}

bool TModelCommands::XQ_UpdateSelected()
{
    if (FModel.OvindraNil())
        return false;
    TGraphicXQ *plan = FModel.Ovindra();
    // Exactly one object is required: with none or several selected there is no single object to
    // announce.
    QList<TClonableObject *> objects;
    plan->GetSelectedObjects(objects);
    if (objects.size() != 1)
        return false;
    // Selecting it again makes the plan announce it to the tree.
    plan->SelectObject(objects.first(), false, true, true);
    return true;
}

bool TModelCommands::YV_UpdateSelected()
{
    if (FModel.HollantNil())
        return false;
    THollant *net = FModel.Hollant();
    // The handler is optional, so the callers below still report success when nobody is listening.
    auto announce = [this](TTDItemType AKind, int AIndex) {
        if (FModel.OnModelObjectSelect)
            FModel.OnModelObjectSelect(&FModel, AKind, AIndex);
    };
    for (int i = 1; i <= net->GetNodeSize(); ++i) {
        const TNode &node = net->Node[size_t(i)];
        if (!node.select)
            continue;
        // A selected node without an item type ends the search at once; later nodes and selected
        // segments are then not announced.
        const TTDItemType kind = YV_NodeItemType(node._type);
        if (kind == itNone)
            return false;
        announce(kind, i);
        return true;
    }
    for (int i = 1; i <= net->GetAreaSize(); ++i)
        if (net->Area[size_t(i)].select) {
            announce(it_YVArea, i);
            return true;
        }
    return false;
}

void TModelCommands::DoSelectAll()
{
    if (FModel.DrawType() == dtOvindra)
        XQ_SelectAllInActiveFloor();
    else if (FModel.DrawType() == dtHollant)
        YV_SelectAllInActiveFloor();
}

void TModelCommands::XQ_SelectAllInActiveFloor()
{
    if (!FModel.OvindraNil())
        FModel.Ovindra()->SelectAllInFloor(-1, true);
}

void TModelCommands::XQ_SelectObject(TClonableObject *AObject)
{
    // The cast also gives null for a null pointer, so a missing object and one that is not graphic
    // are both ignored, and the present selection stays.
    if (FModel.OvindraNil() || dynamic_cast<TXqGraphicObject *>(AObject) == nullptr)
        return;
    // The selection becomes that object alone, even when it was one of several selected.
    FModel.Ovindra()->UnSelectAll();
    FModel.Ovindra()->SelectObject(AObject, false, false, true);
}

void TModelCommands::XQ_UnionRoom()
{
    // Consent is obtained before the bracket opens, and the plan is redrawn only if rooms were
    // really joined. XQ_UnUnionRoom mirrors this.
    if (FModel.OvindraNil() || !FModel.ModelBeforeChange(it_XQRoom))
        return;
    TUpdateBracket bracket(FModel);
    if (FModel.Ovindra()->UnionSelectedRooms())
        FModel.Ovindra()->ReDraw();
}

void TModelCommands::XQ_UnUnionRoom()
{
    if (FModel.OvindraNil() || !FModel.ModelBeforeChange(it_XQRoom))
        return;
    TUpdateBracket bracket(FModel);
    if (FModel.Ovindra()->UnUnionSelectedRooms())
        FModel.Ovindra()->ReDraw();
}

void TModelCommands::YV_SelectAllInActiveFloor()
{
    if (FModel.HollantNil())
        return;
    THollant *net = FModel.Hollant();
    // The flag is assigned, not just switched on, so elements of other floors lose their
    // selection. With activ_etag 2, a node on floor 2 becomes selected and a selected node on
    // floor 1 is released.
    for (int i = 1; i <= net->GetNodeSize(); ++i)
        net->Node[size_t(i)].select = net->Node[size_t(i)].etag == net->activ_etag;
    for (int i = 1; i <= net->GetAreaSize(); ++i)
        net->Area[size_t(i)].select = net->Area[size_t(i)].etag == net->activ_etag;
    FModel.Draw(false, true, false, false);
}

void TModelCommands::YV_SelectArea(int AAreaIndex)
{
    // The index is checked before UnSelect, so an invalid one leaves the present selection as it
    // was. YV_SelectNode follows the same rule.
    if (FModel.HollantNil() || !FModel.Hollant()->IsValidArea(AAreaIndex))
        return;
    THollant *net = FModel.Hollant();
    net->UnSelect();
    net->Area[size_t(AAreaIndex)].select = true;
    FModel.Draw(true, true, false, false);
}

void TModelCommands::YV_SelectNode(int ANodeIndex)
{
    if (FModel.HollantNil() || !FModel.Hollant()->IsValidNode(ANodeIndex))
        return;
    THollant *net = FModel.Hollant();
    net->UnSelect();
    net->Node[size_t(ANodeIndex)].select = true;
    FModel.Draw(true, true, false, false);
}

// ---- relevance --------------------------------------------------------------------------------

bool TModelCommands::RelevantAction(TTDItemType AItemType, TTDActionType AActionType)
{
    // Handled ahead of the draw type, so actions on the model itself get an answer even when
    // neither plan nor network is shown.
    if (AItemType == itModel)
        return FM_RelevantModelAction(AActionType);
    switch (FModel.DrawType()) {
    case dtOvindra:
        return XQ_RelevantAction(AItemType, AActionType);
    case dtHollant:
        return YV_RelevantAction(AItemType, AActionType);
    default:
        return false;
    }
}

bool TModelCommands::RelevantSelectionAction(TTDActionType AActionType)
{
    switch (FModel.DrawType()) {
    case dtOvindra:
        return XQ_RelevantSelectionAction(AActionType);
    case dtHollant:
        return YV_RelevantSelectionAction(AActionType);
    default:
        return false;
    }
}

bool TModelCommands::XQ_RelevantAction(TTDItemType AItemType, TTDActionType AActionType)
{
    if (FModel.OvindraNil())
        return false;
    return XQ_RelevantActionTable(AItemType, AActionType, FModel.IsScenario());
}

bool TModelCommands::XQ_RelevantSelectionAction(TTDActionType AActionType)
{
    TCustomSelection *selection = FModel.Selection();
    if (FModel.OvindraNil() || selection == nullptr)
        return false;
    // Takes one entry per selected object, so the same kind can occur several times. An empty
    // selection is passed on as an empty list, and XQ_RelevantSelectionKinds decides what that
    // means.
    QList<TTDItemType> kinds;
    kinds.reserve(selection->Count());
    for (int i = 0; i < selection->Count(); ++i)
        kinds.append(FModel.Ovindra()->GetItemType(selection->GetSelectedObject(i)));
    return XQ_RelevantSelectionKinds(kinds, AActionType, FModel.IsScenario());
}

bool TModelCommands::YV_RelevantAction(TTDItemType AItemType, TTDActionType AActionType)
{
    if (FModel.HollantNil())
        return false;
    return YV_RelevantActionTable(AItemType, AActionType);
}

bool TModelCommands::YV_RelevantSelectionAction(TTDActionType AActionType)
{
    if (FModel.HollantNil())
        return false;
    return YV_RelevantSelectionNet(*FModel.Hollant(), AActionType);
}

// ---- floors -----------------------------------------------------------------------------------

void TModelCommands::DoAddFloor(const QList<TFireModel *> &AFollowers)
{
    if (!FModel.ModelBeforeChange(it_XQFloor))
        return;
    {
        TUpdateBracket bracket(FModel);
        TUndoLockGuard lock(&FModel);
        // The plan goes first because the steps below compare with FloorCount(), which has to
        // include the new floor by then.
        XQ_AddFloor();
        YV_AddFloor();
        // Followers get a floor only if they are behind. When this model grows from 2 to 3 floors,
        // a follower with 2 gets its third, while one that already has 3 is left alone; null
        // entries and models without a network are skipped.
        for (TFireModel *model : AFollowers)
            if (model != nullptr && !model->HollantNil() &&
                int(model->Hollant()->etag_num) < FModel.FloorCount())
                TModelCommands(*model).YV_AddFloor();
        // An empty entry for the new floor (and for any floor still without one).
        if (TBackImageList *pictures = FModel.BackImages())
            while (pictures->Count() < FModel.FloorCount())
                pictures->Add(nullptr);
    }
    // The new floor is the last one and indexes start at 0, so with three floors this activates
    // index 2. It waits until the undo lock and the bracket above have ended.
    FModel.SetActiveFloor(FModel.FloorCount() - 1);
    if (FModel.SetFloorComboBox)
        FModel.SetFloorComboBox();
}

void TModelCommands::XQ_AddFloor()
{
    if (FModel.OvindraNil())
        return;
    FModel.Ovindra()->AddFloor();
    TFloorList *floors = FModel.FloorList();
    // AddFloor puts the new floor at the end of the list, so the last item is the one to record.
    // This can happen only after the addition, when the object exists.
    if (floors != nullptr && floors->Count() > 0)
        FModel.UndoChangeForAdd(floors->GetItem(floors->Count() - 1));
}

void TModelCommands::YV_AddFloor()
{
    if (FModel.HollantNil())
        return;
    // Recorded with the floor, so that undoing the addition leaves floors and network in step.
    FModel.UndoStartChange(FModel.Hollant());
    FModel.Hollant()->AddEtag();
    FModel.UndoEndChange(false);
}

bool TModelCommands::DoDeleteFloor(int AIndex, bool AOnlyYV)
{
    // A negative index stands for the active floor. It is resolved once, before the deletions,
    // because the active floor may change while they run and the picture, plan and network must
    // all lose the same one.
    const int index = AIndex >= 0 ? AIndex : FModel.ActiveFloor();
    // Removes the floor from the network alone: no consent is asked here, and plan and pictures
    // are not touched.
    if (AOnlyYV) {
        YV_DeleteFloor(index);
        return true;
    }
    if (!FModel.ModelBeforeChange(it_XQFloor))
        return false;
    TUpdateBracket bracket(FModel);
    TUndoLockGuard lock(&FModel);
    // The picture list may be shorter than the floor list, so a floor without an entry is passed
    // over instead of being an error.
    if (TBackImageList *pictures = FModel.BackImages();
        pictures != nullptr && index >= 0 && index < pictures->Count()) {
        FModel.UndoStartChange(pictures);
        pictures->Delete(index, false);
        FModel.UndoEndChange(false);
    }
    if (!FModel.OvindraNil())
        FModel.Ovindra()->DelFloor(index, false);
    YV_DeleteFloor(index);
    return true;
}

void TModelCommands::YV_DeleteFloor(int AIndex)
{
    if (FModel.HollantNil() || AIndex < 0)
        return;
    THollant *net = FModel.Hollant();
    FModel.UndoStartChange(net);
    // Network floors are numbered from 1: index 0 of the plan is floor 1 here.
    net->DeleteEtag(AIndex + 1);
    FModel.UndoEndChange(false);
}

bool TModelCommands::MoveFloor(int AFloor, int AFloorTag, bool AOnlyCheck)
{
    // A dry run that asks for no consent and records nothing. Plan and network must both agree,
    // and since YV_MoveFloor answers false without a network, so does the check.
    if (AOnlyCheck) {
        if (FModel.OvindraNil())
            return false;
        return FModel.Ovindra()->MoveFloor(AFloor, AFloorTag, true) && YV_MoveFloor(AFloor, AFloorTag, true);
    }
    if (!FModel.ModelBeforeChange(it_XQFloor))
        return false;
    TUpdateBracket bracket(FModel);
    TUndoLockGuard lock(&FModel);
    if (!FModel.OvindraNil())
        FModel.Ovindra()->MoveFloor(AFloor, AFloorTag, false);
    YV_MoveFloor(AFloor, AFloorTag, false);
    if (TBackImageList *pictures = FModel.BackImages()) {
        // Recording starts before the list is padded, so the added empty entries belong to the
        // same change as the move. With three floors and one entry, two are added, and moving
        // floor 0 to 2 then finds both positions.
        FModel.UndoStartChange(pictures);
        // A floor without a picture may have no entry yet; the pictures must move with their floors.
        while (pictures->Count() < FModel.FloorCount())
            pictures->Add(nullptr);
        pictures->Move(AFloor, AFloorTag);
        FModel.UndoEndChange(false);
    }
    return true;
}

bool TModelCommands::YV_MoveFloor(int AFloor, int AFloorTag, bool AOnlyCheck)
{
    if (FModel.Hollant() == nullptr)
        return false;
    THollant *net = FModel.Hollant();
    // Both numbers are shifted to the network's count from 1, so moving floor 0 to 2 becomes 1 to
    // 3. The check returns before an undo change is opened.
    if (AOnlyCheck)
        return net->MoveEtag(AFloor + 1, AFloorTag + 1, true);
    FModel.UndoStartChange(net);
    const bool moved = net->MoveEtag(AFloor + 1, AFloorTag + 1, false);
    FModel.UndoEndChange(false);
    return moved;
}

void TModelCommands::DoFloorNeedUpdate(void *Sender)
{
    if (!FModel.OvindraNil())
        FModel.Ovindra()->FloorNeedUpdate(Sender);
}

// ---- background pictures ----------------------------------------------------------------------

QString TModelCommands::WriteNewPicture(const QImage &APicture, const QString &ASource)
{
    const QString folder = FModel.BackImages()->Directory();
    const QString what =
        ASource.isEmpty()
            ? QStringLiteral("Не удалось сохранить изображение во временной папке программы")
            : QStringLiteral("Не удалось сохранить изображение из файла %1 во временной папке программы")
                  .arg(QDir::toNativeSeparators(ShortenedName(ASource)));
    // mkpath returns only true or false, so the cause is taken from errno. Without this reset, an
    // old value from an unrelated call could be reported as the reason.
    errno = 0;
    if (!QDir().mkpath(folder)) {
        // EEXIST means that something other than a folder has the name, so it is reported as
        // ENOTDIR. If errno is still 0, EACCES stands in, so that the message always has a reason;
        // other values pass through unchanged.
        const QString reason = FileWriteErrorText(errno == EEXIST ? ENOTDIR
                                                  : errno != 0    ? errno
                                                                  : EACCES,
                                                  folder);
        throw EQvFileError(InFolderFailureText(what, folder, reason), reason);
    }
    // A name of its own, apart from the list's: the list's next name is taken by the change.
    const QString written = NewTempImageFileName(folder, QStringLiteral(".new"));
    // Rethrown with the folder and the source file added to the message, while the original reason
    // is carried along separately.
    try {
        SaveBimgFile(APicture, written);
    } catch (const EQvFileError &e) {
        throw EQvFileError(InFolderFailureText(what, folder, e.Reason()), e.Reason());
    }
    return written;
}

void TModelCommands::StoreNewPicture(const QString &AWritten, bool AFullEnd)
{
    TBackImageList *pictures = FModel.BackImages();
    const int floor = FModel.ActiveFloor();
    // The list is changed first because it is the list that hands out the file name for the
    // floor's new picture. The written file takes that name only afterwards.
    FModel.UndoStartChange(pictures);
    const QString fileName = pictures->FictChangeImage(floor, QString());
    FModel.UndoEndChange(AFullEnd);
    // Beside it in the same folder: a rename never fails for want of room.
    QFile::remove(fileName);
    // QFile::rename does not replace an existing file, hence the removal before it. Copying is the
    // second choice if renaming fails.
    if (!QFile::rename(AWritten, fileName))
        QFile::copy(AWritten, fileName);
    // After a rename there is nothing left under this name; after a copy it removes the temporary
    // file.
    QFile::remove(AWritten);
}

bool TModelCommands::DoBackImageChange(const QString &AFileName, bool IsClearLocation)
{
    if (FModel.OvindraNil() || FModel.BackImages() == nullptr)
        return false;
    // The shell asks for the picture with its own picture dialog; without a name nothing changes.
    const QString fileName = AFileName;
    if (fileName.isEmpty())
        return false;
    // Read first: the floor keeps its picture when the new one cannot be read.
    QImage picture;
    QString reason;
    // A name that is no file is told what it is, or where its link leads.
    if (!LoadBackImage(fileName, picture, &reason) || picture.isNull()) {
        // The loader's reason goes on a line of its own; without one, the message ends after the
        // file name.
        FModel.Ovindra()->ShowPlanMessage(
            pmtError, QStringLiteral("Ошибка"),
            QStringLiteral("Не удалось загрузить изображение из файла %1%2")
                .arg(QDir::toNativeSeparators(fileName),
                     reason.isEmpty() ? QString() : QStringLiteral("\n") + reason));
        return false;
    }
    // Written before anything changes: the floor keeps its picture when the new one cannot be kept.
    QString written;
    try {
        written = WriteNewPicture(picture, fileName);
    } catch (const EQvFileError &e) {
        FModel.Ovindra()->ShowPlanMessage(pmtError, QStringLiteral("Ошибка"), e.message());
        return false;
    }
    TGraphicXQ *plan = FModel.Ovindra();
    if (IsClearLocation && FModel.XqPainter() != nullptr && FModel.Viewer() != nullptr)
        FModel.XqPainter()->LoadBackgFromFile(QString());
    {
        TPlanStateScope state(plan);
        {
            // Removing the old picture from the plan is kept out of the undo history. The guard
            // must end before StoreNewPicture, which records the replacement as the change to
            // undo.
            TUndoDisableGuard noUndo(&FModel);
            plan->DelBackgImg(FModel.ActiveFloor(), IsClearLocation);
        }
        StoreNewPicture(written, true);
        // Setting the same floor again makes the model take up the new picture, so it has to
        // follow the storing of the file.
        FModel.SetActiveFloor(FModel.ActiveFloor());
        plan->SetNeedSave(true);
    }
    return true;
}

void TModelCommands::DoBackImageChange(const QImage *APic, bool IsClearLocation)
{
    if (FModel.OvindraNil() || FModel.BackImages() == nullptr)
        return;
    // A null image means the floor is to be left without a picture. A failed write throws to the
    // caller before the plan is touched; this overload shows no message itself.
    const QString written = APic != nullptr ? WriteNewPicture(*APic) : QString();
    TGraphicXQ *plan = FModel.Ovindra();
    TPlanStateScope state(plan);
    {
        TUndoDisableGuard noUndo(&FModel);
        plan->DelBackgImg(FModel.ActiveFloor(), IsClearLocation);
    }
    if (APic != nullptr)
        StoreNewPicture(written, false);
    FModel.SetActiveFloor(FModel.ActiveFloor());
    plan->SetNeedSave(true);
}

void TModelCommands::DoBackImageDelete()
{
    if (FModel.OvindraNil() || FModel.BackImages() == nullptr)
        return;
    TGraphicXQ *plan = FModel.Ovindra();
    {
        // Both guards end with this block, so the change to the picture list below is recorded for
        // undo, while the removal from the plan is not.
        TPlanStateScope state(plan);
        TUndoDisableGuard noUndo(&FModel);
        plan->DelBackgImg(FModel.ActiveFloor(), false);
        plan->SetNeedSave(true);
    }
    TBackImageList *pictures = FModel.BackImages();
    FModel.UndoStartChange(pictures);
    pictures->FictDelImage(FModel.ActiveFloor());
    FModel.UndoEndChange(false);
    FModel.SetActiveFloor(FModel.ActiveFloor());
}

void TModelCommands::DoBackImageMove()
{
    if (!FModel.OvindraNil())
        FModel.Ovindra()->StartEditRBLayer();
}

void TModelCommands::DoBackImageEdit()
{
    // The editor is supplied by the host program and may be absent, in which case the command does
    // nothing.
    if (const auto &edit = HostServices().EditBackImage)
        edit(&FModel, -1);
}

// ---- network lengths --------------------------------------------------------------------------

void TModelCommands::SetupAreaLength(int cbAreaForScaleItemIndex, int cbWithNumberItemIndex, bool rbAll,
                                     bool rbAllWithZero, bool rbWithNumber, bool CBActivEtag, bool CBdver,
                                     bool CBgor, bool CBLesB, bool CBlesT)
{
    // The network is tested first, so no consent is asked when there is nothing to change.
    if (FModel.Hollant() == nullptr || !FModel.ModelBeforeChange(it_YVArea))
        return;
    THollant *net = FModel.Hollant();
    // The lengths are set in a single call between start and end, so one undo change covers all
    // the segments it alters.
    FModel.UndoStartChange(net);
    net->SetupAreaLength(cbAreaForScaleItemIndex, cbWithNumberItemIndex, rbAll, rbAllWithZero, rbWithNumber,
                         CBActivEtag, CBdver, CBgor, CBLesB, CBlesT);
    FModel.UndoEndChange(false);
}
