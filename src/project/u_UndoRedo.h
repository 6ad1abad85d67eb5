#pragma once
// Snapshot undo and redo of the project. A step copies the edited object whole when the edit
// starts and again when it ends, with the object's physical place in its list; undo and redo
// copy one of the two back. A step can hold sub-steps, so an edit of many objects is one step.
// Each step remembers the model variant and floor that were active.
// GUI thread only.
#include "base/u_BaseObjects.h"

#include <functional>
#include <memory>
#include <vector>

class TUndoList;

// Supplies the active model variant and its active floor.
using TGetModelFloorEvent = std::function<void(int &AModelIndex, int &AFloorIndex)>;
// Told after a closed step has restored AObject in the model variant AModelIndex.
using TNotifyAssignEvent = std::function<void(int AModelIndex, TClonableObject *AObject)>;

// One step.
class TUndoItem {
public:
    // Opens a step: takes the before-copy of AObject (nullptr for a group step) and, with
    // AParent, the active model and floor.
    TUndoItem(TUndoList *AParent, TClonableObject *AObject);
    ~TUndoItem();
    TUndoItem(const TUndoItem &) = delete;
    TUndoItem &operator=(const TUndoItem &) = delete;

    TNotifyAssignEvent OnAssignObject;

    // Restores the before-copy; with ARecursive first every sub-step, the last one first.
    // The step is closed afterwards.
    void DoUndo(bool ARecursive);
    // Redoes every sub-step, the first one first, then restores the after-copy: the order in
    // which the steps closed, so that what a step holds at its end is what redo leaves.
    void DoRedo();
    // Appends the objects of the step and of all its sub-steps; True when any was appended.
    bool GetObjects(TClonableObjectList<> &AList) const;
    bool IsEmpty() const { return FObject == nullptr && !HasSubSteps(); }
    static bool IsEmpty(const TUndoItem *AItem) { return AItem == nullptr || AItem->IsEmpty(); }

    int ActiveModelIndex() const { return FActiveModelIndex; }
    TClonableObject *Object() const { return FObject; }
    const TClonableObject *ObjectForUndo() const { return FObjectForUndo.get(); }
    // The step is still recording.
    bool IsOpen() const { return FStartingChange; }
    // The sub-steps; nullptr until the first one.
    const TUndoList *SubSteps() const { return FUndoList.get(); }
    bool HasSubSteps() const;

private:
    friend class TUndoList;
    TUndoList *SubList();
    void RestoreUndo();
    void RestoreRedo();

    int FActiveModelIndex = 0;
    int FActiveModelIndexFloor = 0;
    TUndoList *FParent; // the list that holds this step; not owned
    std::unique_ptr<TUndoList> FUndoList;
    TClonableObject *FObject; // not owned
    std::unique_ptr<TClonableObject> FObjectForUndo;
    std::unique_ptr<TClonableObject> FObjectForRedo;
    int FIndexForUndo = -1;
    int FIndexForRedo = -1;
    bool FStartingChange = true;
};

// The steps of the project (at most AUndoLength of them), or the sub-steps of one step.
class TUndoList : public IUnDo {
public:
    explicit TUndoList(int AUndoLength);
    virtual ~TUndoList();
    TUndoList(const TUndoList &) = delete;
    TUndoList &operator=(const TUndoList &) = delete;

    TGetModelFloorEvent OnGetModelFloor;
    TNotifyAssignEvent OnAssignObject;

    void Clear();
    bool CanUndo() const;
    bool CanRedo() const;
    // Closes an open step, then undoes the step before the position; False when there is none.
    bool DoUndo();
    // Rolls an open step back, then redoes the step at the position; False when there is none.
    bool DoRedo();

    // The model, floor and objects of the step that undo or redo would restore. Such a step
    // must exist (CanUndo, CanRedo); otherwise an index failure is raised.
    int GetLastActiveModelIndexForUndo() const;
    int GetLastActiveModelFloorIndexForUndo() const;
    int GetLastActiveModelIndexForRedo() const;
    int GetLastActiveModelFloorIndexForRedo() const;
    bool GetObjectsForUndo(TClonableObjectList<> &AList) const;
    bool GetObjectsForRedo(TClonableObjectList<> &AList) const;

    // Asks OnGetModelFloor; a missing handler is a programming error.
    virtual void GetModelFloor(int &AModelIndex, int &AFloorIndex);

    // Recording is off while a disable is open: nothing is recorded and Lock does not count.
    void BeginDisable() override { ++FDisableCount; }
    void EndDisable() override
    {
        if (FDisableCount > 0)
            --FDisableCount;
    }
    bool CheckDisable() const { return FDisableCount == 0; }

    // While locked, the changes recorded form one step, closed by the last UnLock.
    void Lock() override;
    void UnLock() override;
    // Opens a step for AObject; inside an open step it becomes a sub-step of it.
    void StartChange(TClonableObject *AObject) override;
    // One step for all objects; the caller ends it with EndChange(true) and UnLock.
    void StartChangeList(const TClonableObjectList<> &AObjectList) override;
    // Rolls the innermost open step back (every open level with AIsFull) and drops it (with
    // ARecursive, or when it is left empty).
    bool CancelChange(bool AIsFull, bool ARecursive) override;
    // Closes the innermost open step (every open level with AIsFull) and drops the redo steps;
    // False when no step was open.
    bool EndChange(bool AIsFull) override;
    // Records the addition of AObject: undo deletes it softly, redo brings it back.
    void ChangeForAdd(TClonableObject *AObject) override;
    // Takes the open step out of the list, with the undo group count, until it is brought back
    // after the steps recorded meanwhile. Calls nest.
    void SetOpenStepAside() override;
    void BringOpenStepBack() override;

    int Count() const { return static_cast<int>(FItems.size()); }
    TUndoItem *Item(int AIndex) const { return FItems.at(static_cast<size_t>(AIndex)).get(); }
    // The number of done steps: those before it can be undone, those from it on redone.
    int CurPos() const { return FCurPos; }
    int LockedCount() const { return FLockedCount; }

private:
    friend class TUndoItem;
    TUndoItem *CurrentStep() const;
    TUndoItem *UndoStep() const;
    TUndoItem *RedoStep() const;
    void Trim();
    TUndoItem *InsertStep(TClonableObject *AObject);
    TUndoItem *DoStartChange(TClonableObject *AObject);
    void DropRedoSteps();
    void NotifyAssign(int AModelIndex, TClonableObject *AObject) const;

    int FDisableCount = 0;
    int FLockedCount = 0;
    int FUndoLength;
    int FCurPos = 0;
    std::vector<std::unique_ptr<TUndoItem>> FItems;
    // Open steps set aside (nullptr where there was none) with the group count of their time.
    std::vector<std::pair<std::unique_ptr<TUndoItem>, int>> FAside;
    // The project's list, whose OnAssignObject every sub-step list forwards to.
    TUndoList *FRoot;
};
