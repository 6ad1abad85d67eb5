#include "project/u_UndoRedo.h"

#include "base/u_ScopeGuards.h"

#include <limits>

namespace {

// Sub-step lists have no limit: dropping the oldest sub-step would make undo restore only
// part of a grouped edit.
constexpr int SubStepLength = std::numeric_limits<int>::max();

[[noreturn]] void RaiseNoStep(int AIndex)
{
    QvAssertFail(QStringLiteral("Индекс вне допустимого диапазона (%1)").arg(AIndex), __FILE__, __LINE__);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TUndoItem

TUndoItem::TUndoItem(TUndoList *AParent, TClonableObject *AObject) : FParent(AParent), FObject(AObject)
{
    if (AObject != nullptr) {
        FObjectForUndo = AObject->CloneAll();
        FIndexForUndo = AObject->IndexOfFact();
    }
    if (AParent != nullptr)
        AParent->GetModelFloor(FActiveModelIndex, FActiveModelIndexFloor);
}

TUndoItem::~TUndoItem()
{
    // A grouped selection nests one sub-step under the other; free the levels one after the
    // other instead of recursing once per level.
    if (!FUndoList)
        return;
    std::vector<std::unique_ptr<TUndoList>> pending;
    pending.push_back(std::move(FUndoList));
    while (!pending.empty()) {
        std::unique_ptr<TUndoList> list = std::move(pending.back());
        pending.pop_back();
        for (const std::unique_ptr<TUndoItem> &item : list->FItems)
            if (item->FUndoList)
                pending.push_back(std::move(item->FUndoList));
    }
}

bool TUndoItem::HasSubSteps() const
{
    return FUndoList && !FUndoList->FItems.empty();
}

TUndoList *TUndoItem::SubList()
{
    if (!FUndoList) {
        FUndoList = std::make_unique<TUndoList>(SubStepLength);
        if (FParent != nullptr) {
            FUndoList->OnGetModelFloor = FParent->OnGetModelFloor;
            FUndoList->FRoot = FParent->FRoot;
        }
    }
    return FUndoList.get();
}

void TUndoItem::RestoreUndo()
{
    if (FObject != nullptr && FObjectForUndo) {
        FObject->AssignAll(FObjectForUndo.get());
        FObject->MoveTo(FIndexForUndo);
        if (!FStartingChange && OnAssignObject)
            OnAssignObject(FActiveModelIndex, FObject);
    }
    FStartingChange = false;
}

void TUndoItem::RestoreRedo()
{
    if (FObject != nullptr && FObjectForRedo) {
        FObject->AssignAll(FObjectForRedo.get());
        FObject->MoveTo(FIndexForRedo);
        if (OnAssignObject)
            OnAssignObject(FActiveModelIndex, FObject);
    }
}

void TUndoItem::DoUndo(bool ARecursive)
{
    if (!ARecursive) {
        RestoreUndo();
        return;
    }
    // Post-order with the sub-steps taken from the last to the first; a stack instead of
    // recursion, as the nesting can be as deep as a selection is large.
    struct TFrame {
        TUndoItem *Item;
        int Next; // the next sub-step to undo, counting down
    };
    auto frameOf = [](TUndoItem *AItem) {
        return TFrame{AItem, AItem->FUndoList ? static_cast<int>(AItem->FUndoList->FItems.size()) - 1 : -1};
    };
    std::vector<TFrame> stack{frameOf(this)};
    while (!stack.empty()) {
        TFrame &top = stack.back();
        if (top.Next >= 0) {
            TUndoItem *sub = top.Item->FUndoList->FItems[static_cast<size_t>(top.Next)].get();
            --top.Next;
            stack.push_back(frameOf(sub));
        } else {
            TUndoItem *item = top.Item;
            stack.pop_back();
            item->RestoreUndo();
        }
    }
}

void TUndoItem::DoRedo()
{
    // In the order the steps closed: a step's sub-steps, the first one first, and then the step,
    // whose after-copy was taken after them. Post-order on a stack, as in DoUndo.
    struct TFrame {
        TUndoItem *Item;
        size_t Next; // the next sub-step to redo, counting up
    };
    std::vector<TFrame> stack{{this, 0}};
    while (!stack.empty()) {
        TFrame &top = stack.back();
        if (top.Item->FUndoList && top.Next < top.Item->FUndoList->FItems.size()) {
            TUndoItem *sub = top.Item->FUndoList->FItems[top.Next].get();
            ++top.Next;
            stack.push_back({sub, 0});
        } else {
            TUndoItem *item = top.Item;
            stack.pop_back();
            item->RestoreRedo();
        }
    }
}

bool TUndoItem::GetObjects(TClonableObjectList<> &AList) const
{
    bool any = false;
    std::vector<const TUndoItem *> stack{this};
    while (!stack.empty()) {
        const TUndoItem *item = stack.back();
        stack.pop_back();
        if (item->FObject != nullptr) {
            AList.append(item->FObject);
            any = true;
        }
        if (item->FUndoList)
            for (auto it = item->FUndoList->FItems.rbegin(); it != item->FUndoList->FItems.rend(); ++it)
                stack.push_back(it->get());
    }
    return any;
}

// ---------------------------------------------------------------------------------------------
// TUndoList

TUndoList::TUndoList(int AUndoLength) : FUndoLength(AUndoLength), FRoot(this) {}

TUndoList::~TUndoList()
{
    Clear();
}

void TUndoList::Clear()
{
    FCurPos = 0;
    UnLock();
    FItems.clear();
}

TUndoItem *TUndoList::CurrentStep() const
{
    return FCurPos > 0 && FCurPos <= Count() ? FItems[static_cast<size_t>(FCurPos - 1)].get() : nullptr;
}

TUndoItem *TUndoList::UndoStep() const
{
    if (FCurPos < 1 || FCurPos > Count())
        RaiseNoStep(FCurPos - 1);
    return FItems[static_cast<size_t>(FCurPos - 1)].get();
}

TUndoItem *TUndoList::RedoStep() const
{
    if (FCurPos < 0 || FCurPos >= Count())
        RaiseNoStep(FCurPos);
    return FItems[static_cast<size_t>(FCurPos)].get();
}

bool TUndoList::CanUndo() const
{
    int n = Count();
    if (n > 0 && FItems.back()->FStartingChange)
        --n;
    return FCurPos > 0 && FCurPos <= n;
}

bool TUndoList::CanRedo() const
{
    return FCurPos < Count();
}

bool TUndoList::DoUndo()
{
    EndChange(true);
    if (!CanUndo())
        return false;
    {
        // Restoring copies objects back into the models; whatever the models announce meanwhile must
        // not be recorded as a new step in the middle of an undo.
        TUndoDisableGuard noRecording(*FRoot);
        UndoStep()->DoUndo(true);
    }
    --FCurPos;
    return true;
}

bool TUndoList::DoRedo()
{
    CancelChange(true, true);
    if (!CanRedo())
        return false;
    {
        TUndoDisableGuard noRecording(*FRoot);
        RedoStep()->DoRedo();
    }
    ++FCurPos;
    return true;
}

int TUndoList::GetLastActiveModelIndexForUndo() const
{
    return UndoStep()->FActiveModelIndex;
}

int TUndoList::GetLastActiveModelFloorIndexForUndo() const
{
    return UndoStep()->FActiveModelIndexFloor;
}

int TUndoList::GetLastActiveModelIndexForRedo() const
{
    return RedoStep()->FActiveModelIndex;
}

int TUndoList::GetLastActiveModelFloorIndexForRedo() const
{
    return RedoStep()->FActiveModelIndexFloor;
}

bool TUndoList::GetObjectsForUndo(TClonableObjectList<> &AList) const
{
    return UndoStep()->GetObjects(AList);
}

bool TUndoList::GetObjectsForRedo(TClonableObjectList<> &AList) const
{
    return RedoStep()->GetObjects(AList);
}

void TUndoList::GetModelFloor(int &AModelIndex, int &AFloorIndex)
{
    QV_ASSERT(static_cast<bool>(OnGetModelFloor), "Не задан обработчик UndoList.OnGetModelFloor");
    OnGetModelFloor(AModelIndex, AFloorIndex);
}

void TUndoList::Lock()
{
    if (CheckDisable())
        ++FLockedCount;
}

void TUndoList::UnLock()
{
    if (!CheckDisable() || FLockedCount == 0)
        return;
    if (--FLockedCount > 0)
        return;
    if (TUndoItem::IsEmpty(CurrentStep()))
        CancelChange(true, true);
    else
        EndChange(true);
}

void TUndoList::Trim()
{
    while (!FItems.empty() && Count() >= FUndoLength) {
        // The oldest step may be the one still recording (all the others are redo steps):
        // dropping it would lose the start of the edit, so the list stays over length until
        // the edit ends and discards the redo steps.
        if (FCurPos == 1 && FItems.front()->FStartingChange)
            break;
        FItems.erase(FItems.begin());
        if (FCurPos > 0)
            --FCurPos;
    }
}

TUndoItem *TUndoList::InsertStep(TClonableObject *AObject)
{
    auto item = std::make_unique<TUndoItem>(this, AObject);
    TUndoItem *result = item.get();
    result->OnAssignObject = [this](int AModelIndex, TClonableObject *AObj) {
        NotifyAssign(AModelIndex, AObj);
    };
    FItems.insert(FItems.begin() + FCurPos, std::move(item));
    ++FCurPos;
    return result;
}

TUndoItem *TUndoList::DoStartChange(TClonableObject *AObject)
{
    TUndoList *list = this;
    for (;;) {
        list->Trim();
        TUndoItem *current = list->CurrentStep();
        if (current != nullptr && current->FStartingChange) {
            // Lands under the innermost open step.
            list = current->SubList();
            continue;
        }
        if (AObject != nullptr && list->FLockedCount > 0) {
            // Locked: an empty group step first, which the change then lands under.
            list->InsertStep(nullptr);
            continue;
        }
        return list->InsertStep(AObject);
    }
}

void TUndoList::StartChange(TClonableObject *AObject)
{
    if (CheckDisable())
        DoStartChange(AObject);
}

void TUndoList::StartChangeList(const TClonableObjectList<> &AObjectList)
{
    if (!CheckDisable())
        return;
    Lock();
    // Each object lands under the step of the one before, which is the innermost open step
    // just made: go there directly instead of walking down the whole chain every time.
    TUndoItem *last = nullptr;
    for (TClonableObject *object : AObjectList) {
        if (last == nullptr) {
            last = DoStartChange(object);
        } else {
            Trim();
            last = last->SubList()->InsertStep(object);
        }
    }
}

void TUndoList::DropRedoSteps()
{
    if (FCurPos < Count())
        FItems.erase(FItems.begin() + FCurPos, FItems.end());
}

bool TUndoList::EndChange(bool AIsFull)
{
    if (!CheckDisable())
        return false;
    // The open steps from this level inwards; levels are handled from the innermost out.
    std::vector<std::pair<TUndoList *, TUndoItem *>> path;
    for (TUndoList *list = this; list != nullptr;) {
        TUndoItem *current = list->CurrentStep();
        if (current == nullptr || !current->FStartingChange)
            break;
        path.emplace_back(list, current);
        list = current->HasSubSteps() ? current->FUndoList.get() : nullptr;
    }
    if (path.empty())
        return false;
    // Without AIsFull only the innermost open step closes: the levels around it stay open and take
    // their after-copies when they close themselves. (A selection records one level per object, so
    // closing every other level here would leave those without an after-copy for redo.)
    for (auto level = path.rbegin(); level != path.rend(); ++level) {
        auto [list, step] = *level;
        const bool closed = AIsFull || level == path.rbegin();
        if (closed) {
            if (step->FObject != nullptr) {
                step->FObjectForRedo = step->FObject->CloneAll();
                step->FIndexForRedo = step->FObject->IndexOfFact();
            }
            // A locked top step stays open and takes its after-copy again at its next end.
            if (list->FLockedCount == 0)
                step->FStartingChange = false;
        }
        list->DropRedoSteps();
    }
    return true;
}

bool TUndoList::CancelChange(bool AIsFull, bool ARecursive)
{
    if (!CheckDisable())
        return false;
    TUndoList *list = this;
    TUndoItem *step = CurrentStep();
    if (step == nullptr || !step->FStartingChange)
        return false;
    if (!AIsFull) {
        // Only the innermost open step is rolled back.
        while (step->HasSubSteps()) {
            TUndoItem *inner = step->FUndoList->CurrentStep();
            if (inner == nullptr || !inner->FStartingChange)
                break;
            list = step->FUndoList.get();
            step = inner;
        }
    }
    {
        TUndoDisableGuard noRecording(*FRoot);
        step->DoUndo(ARecursive);
    }
    step->FObject = nullptr;
    if (ARecursive || step->IsEmpty()) {
        list->FItems.erase(list->FItems.begin() + (list->FCurPos - 1));
        --list->FCurPos;
    }
    return true;
}

void TUndoList::SetOpenStepAside()
{
    std::unique_ptr<TUndoItem> step;
    TUndoItem *current = CurrentStep();
    if (current != nullptr && current->FStartingChange) {
        step = std::move(FItems[static_cast<size_t>(FCurPos - 1)]);
        FItems.erase(FItems.begin() + (FCurPos - 1));
        --FCurPos;
    }
    FAside.emplace_back(std::move(step), FLockedCount);
    FLockedCount = 0;
}

void TUndoList::BringOpenStepBack()
{
    if (FAside.empty())
        return;
    auto [step, locked] = std::move(FAside.back());
    FAside.pop_back();
    FLockedCount = locked;
    if (!step)
        return;
    // The steps recorded meanwhile are done steps now; the edit goes on after them.
    DropRedoSteps();
    Trim();
    FItems.insert(FItems.begin() + FCurPos, std::move(step));
    ++FCurPos;
}

void TUndoList::ChangeForAdd(TClonableObject *AObject)
{
    if (!CheckDisable() || AObject == nullptr)
        return;
    AObject->SetDeleted(true);
    DoStartChange(AObject);
    AObject->SetDeleted(false);
    EndChange(false);
}

void TUndoList::NotifyAssign(int AModelIndex, TClonableObject *AObject) const
{
    if (FRoot->OnAssignObject)
        FRoot->OnAssignObject(AModelIndex, AObject);
}
