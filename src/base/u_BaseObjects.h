#pragma once
// The object model every model element stands on: named, identified, soft-deletable objects
// whose deleted and in-calculation state follows their parent, the indexed owning list that
// keeps them in physical order with lazily rebuilt visible and in-calculation views, and the
// interfaces of the undo service and the ID mapping that the project implements.
// Everything here is used from the GUI thread only.
#include "base/u_Errors.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class TClonableObject;
class TSyncableObject;
class IUnDo;

// TClonableObjectList<T> is the indexed owning list of T; TClonableObjectList<> is the plain
// non-owning list of model objects that carries selections, undo sets and change notices.
template <typename T = void> class TClonableObjectList;

// What an object sees of the list that owns it. Lists are never freed through it.
class IClonableObjectList {
public:
    // Items in physical order, deleted ones included.
    virtual int InheritedCount() const = 0;
    virtual TClonableObject *InheritedItem(int Index) const = 0;
    // Marks the list's views stale.
    virtual void NeedUpdate() = 0;
    // Visible index, -1 when none.
    virtual int IndexOf(const TClonableObject *AObject) = 0;
    // Physical index, -1 when none.
    virtual int IndexOfFact(const TClonableObject *AObject) = 0;
    virtual void MoveFact(int CurIndex, int NewIndex) = 0;
    // An object of any kind with that ID in the model's mapping (no type check here, so an
    // object can find its counterparts of other kinds); nullptr without a mapping.
    virtual TClonableObject *ObjectByID(quint32 AID) const = 0;
    // The owner of the list's mapping (the model variant); nullptr without a mapping.
    virtual TClonableObject *GetOwner() const = 0;

protected:
    ~IClonableObjectList() = default;
};

// The undo service, implemented by the project's undo list.
class IUnDo {
public:
    virtual void Lock() = 0;
    virtual void UnLock() = 0;
    virtual void StartChange(TClonableObject *AObject) = 0;
    virtual void StartChangeList(const TClonableObjectList<> &AObjectList) = 0;
    virtual bool CancelChange(bool AIsFull, bool ARecursive) = 0;
    virtual bool EndChange(bool AIsFull) = 0;
    virtual void ChangeForAdd(TClonableObject *AObject) = 0;
    virtual void BeginDisable() = 0;
    virtual void EndDisable() = 0;
    // Sets the open step (and any undo group) aside, so that what is recorded until it comes back
    // forms steps of its own; it comes back as the newest step. A service without open steps
    // need not do anything.
    virtual void SetOpenStepAside() {}
    virtual void BringOpenStepBack() {}

protected:
    ~IUnDo() = default;
};

// Supplies the undo service; leaves AUnDo nullptr when there is none.
using TOnGetUnDoObjectEvent = std::function<void(IUnDo *&AUnDo)>;

class TClonableObject {
public:
    TClonableObject() = default;
    virtual ~TClonableObject() = default;
    TClonableObject(const TClonableObject &) = delete;
    TClonableObject &operator=(const TClonableObject &) = delete;

    TOnGetUnDoObjectEvent OnGetUnDoObject;

    // Identity and names. ID 0 means none.
    quint32 ID() const { return FID; }
    void SetID(quint32 AID) { FID = AID; }
    bool HasID() const { return FID != 0; }
    static bool HasID(const TClonableObject *AObject) { return AObject != nullptr && AObject->FID != 0; }
    // The stored name, or the default name when the stored one is blank.
    QString GetName() const;
    QString Name() const { return GetName(); }
    void SetName(const QString &AName) { FName = AName; }
    const QString &StoredName() const { return FName; }
    bool IsDefaultName() const;
    // The 1-based position among the visible items of the list; "0" outside a list.
    virtual QString DefaultName() const;

    // Own flags; the effective state through the parent chain is IsDeleted/IsInCalc.
    bool Deleted() const { return FDeleted; }
    void SetDeleted(bool Value) { StoreDeleted(Value); }
    bool InCalc() const { return FInCalc; }
    void SetInCalc(bool Value) { StoreInCalc(Value); }
    // Store the own flag; the list is told only when the effective state changed.
    void StoreDeleted(bool Value);
    void StoreInCalc(bool Value);
    virtual bool IsDeleted() const;
    virtual bool IsInCalc() const;
    bool IsAlive() const { return !IsDeleted(); }
    static bool IsAlive(const TClonableObject *AObject)
    {
        return AObject != nullptr && !AObject->IsDeleted();
    }
    bool InList() const { return FList != nullptr; }
    static bool InList(const TClonableObject *AObject)
    {
        return AObject != nullptr && AObject->FList != nullptr;
    }
    // Soft delete: the object stays in its list.
    void Delete() { SetDeleted(true); }

    TClonableObject *Parent() const { return FParent; }
    virtual void SetParent(TClonableObject *Value);
    // AParent is the parent or, further up, a parent of the parent; False for nullptr.
    bool IsChild(const TClonableObject *AParent) const;
    TClonableObject *RootParent() const;
    // Tells the owning list (only that one) that its views are stale.
    virtual void NeedUpdate();

    IClonableObjectList *List() const { return FList; }
    void SetList(IClonableObjectList *AList) { FList = AList; }
    int IndexOf() const;
    static int IndexOf(const TClonableObject *AObject) { return AObject ? AObject->IndexOf() : -1; }
    int IndexOfFact() const;
    // AIndex is a physical index; the undo list puts objects back with it.
    void MoveTo(int AIndex);
    TClonableObject *Owner() const { return GetOwner(); }
    virtual TClonableObject *GetOwner() const;

    // A new empty object of the same class for the same context.
    virtual std::unique_ptr<TClonableObject> CreateEmptyObject() const = 0;
    // An empty placeholder carrying this object's ID.
    std::unique_ptr<TClonableObject> CreateObject() const;
    virtual std::unique_ptr<TClonableObject> Clone() const;
    virtual std::unique_ptr<TClonableObject> CloneAll() const;
    // The synchronising copy: name, ID and own deleted flag; descendants add their
    // synchronised properties. Two different non-zero IDs are refused ("Ошибка передачи ID").
    virtual void Assign(const TClonableObject *ASource);
    // The full copy: Assign plus the own in-calculation flag; descendants copy everything.
    virtual void AssignAll(const TClonableObject *ASource);
    virtual void AssignChangeableProc(const TClonableObject *Src);
    // Turns AObj, held by AOwner of another model, into the object of this object's model
    // with the same ID. False when AObj has no ID or there is no such object.
    bool TrySelfObject(const TClonableObject *AOwner, TClonableObject *AObj,
                       TClonableObject *&ASelfObj) const;

    // Undo hooks: forwarded to the undo service when there is one, else nothing.
    bool DoGetUnDoObject(IUnDo *&AUnDo) const;
    void UndoLock() const;
    void UndoUnLock() const;
    void UndoStartChange(TClonableObject *AObject) const;
    void UndoStartChangeList(const TClonableObjectList<> &AObjectList) const;
    void UndoCancelChange(bool AIsFull, bool ARecursive) const;
    void UndoEndChange(bool AIsFull) const;
    void UndoChangeForAdd(TClonableObject *AObject) const;
    void UndoSetOpenStepAside() const;
    void UndoBringOpenStepBack() const;
    void UnDoBeginDisable() const;
    void UnDoEndDisable() const;

protected:
    QString FName;
    quint32 FID = 0;
    bool FDeleted = false;
    TClonableObject *FParent = nullptr;   // not owned
    IClonableObjectList *FList = nullptr; // set by an owning list's Add
    bool FInCalc = true;
};

// A model object whose named properties ("NAME", "INCALC", ...) are either synchronised
// from the base model (read-only in scenarios) or scenario data. Names are matched in upper case.
class TSyncableObject : public TClonableObject {
public:
    // True when AParam names a known property; ASyncable then says whether it is synchronised.
    // Descendants ask the inherited one first and test their own names when it says False.
    virtual bool DoExistProp(const QString &AParam, bool &ASyncable) const;
    virtual void DoSameProp(const QString &AParam, const TSyncableObject *AObj, bool &AResult) const;
    virtual void DoAssignProp(const QString &AParam, const TSyncableObject *AObj);

    bool ExistProp(const QString &AParam) const;
    // False without an ID; True for an empty name; an unknown name is a programming error.
    bool IsSyncable(const QString &AParam) const;
    bool CanEdit(bool AInBase, const QString &AParam) const;
    bool SameProp(const QString &AParam, const TSyncableObject *AObj) const;
    bool AssignProp(const QString &AParam, const TSyncableObject *AObj);
};

template <> class TClonableObjectList<void> : public QList<TClonableObject *> {
public:
    using QList<TClonableObject *>::QList;
};

// The objects of a multi-selection in a property editor. Not owning.
class TSyncableObjectList : public QList<TSyncableObject *> {
public:
    using QList<TSyncableObject *>::QList;

    // Every item agrees with the first one; False when empty.
    bool SameProp(const QString &AParam) const;
    // Every item knows the property and may edit it; False when empty.
    bool CanEditProp(const QString &AParam, bool AInBase) const;
    // Copies the property from AObject (the first item when nullptr) to the others.
    void AssignProp(const QString &AParam, TSyncableObject *AObject = nullptr) const;
};

// The ID-to-object registry of one model variant, implemented by the project.
class TAbstractMapping {
public:
    explicit TAbstractMapping(TClonableObject *AOwner) : FOwner(AOwner) {}
    virtual ~TAbstractMapping() = default;
    TAbstractMapping(const TAbstractMapping &) = delete;
    TAbstractMapping &operator=(const TAbstractMapping &) = delete;

    TClonableObject *Owner() const { return FOwner; }
    virtual TClonableObject *GetObject(quint32 AID) const = 0;
    // Registers AObject under AID (a new ID when 0) and returns the ID.
    virtual quint32 Add(TClonableObject *AObject, quint32 AID) = 0;

protected:
    TClonableObject *FOwner;
};

// Positions of one item in the three views; -1 = not in that view.
struct TIndex {
    int Index = -1;
    int FactIndex = -1;
    int InCalcIndex = -1;
};

// The physical index of each item of a list by identity. A list of a few items (a room's
// calculation points) keeps the pairs in a short array searched in order, since a hash table
// takes about a kilobyte even for one entry; a longer list moves them into a hash table.
class TFactIndexMap {
public:
    // Sets the index of AKey, replacing the one it had.
    void Insert(const TClonableObject *AKey, int AIndex);
    // nullptr when AKey has none.
    const int *Find(const TClonableObject *AKey) const;
    bool Contains(const TClonableObject *AKey) const { return Find(AKey) != nullptr; }
    void Clear();
    // Room for ACount entries in all.
    void Reserve(qsizetype ACount);

private:
    static constexpr size_t FewItems = 8;
    void MoveToTable(qsizetype ACapacity);

    std::vector<std::pair<const TClonableObject *, int>> FFew;
    QHash<const TClonableObject *, int> FMany;
    bool FInTable = false; // the entries are in FMany
};

// The untyped body of TClonableObjectList<T>. Items stay in physical order, deleted ones
// included; the visible and in-calculation views and the per-item records are rebuilt once
// on the first read after a change.
class TClonableObjectListBase : public IClonableObjectList {
public:
    using TNotifyEvent = std::function<void(TClonableObjectListBase *ASender)>;

    explicit TClonableObjectListBase(bool AOwnsObjects);
    // A list with a mapping always owns its items.
    explicit TClonableObjectListBase(TAbstractMapping *AMapping);
    virtual ~TClonableObjectListBase();
    TClonableObjectListBase(const TClonableObjectListBase &) = delete;
    TClonableObjectListBase &operator=(const TClonableObjectListBase &) = delete;

    // Fired on every NeedUpdate; owners pass the notice on to dependent lists.
    TNotifyEvent OnNeedUpdate;

    bool OwnsObjects() const { return FOwnsObjects; }
    TAbstractMapping *Mapping() const { return FMapping; }

    int Count();
    int InCalcCount();
    int FactCount() const { return static_cast<int>(FList.size()); }
    bool AllowIndex(int Index) { return Index >= 0 && Index < Count(); }
    bool AllowFactIndex(int Index) const { return Index >= 0 && Index < FactCount(); }
    bool IsEmpty() { return Count() == 0; }

    int InheritedCount() const override { return FactCount(); }
    TClonableObject *InheritedItem(int Index) const override;
    void NeedUpdate() override;
    int IndexOf(const TClonableObject *AObject) override;
    int IndexOfFact(const TClonableObject *AObject) override;
    int IndexOfInCalc(const TClonableObject *AObject);
    void MoveFact(int CurIndex, int NewIndex) override;
    TClonableObject *ObjectByID(quint32 AID) const override;
    TClonableObject *GetOwner() const override;

    // Moves visible item CurIndex to where visible item NewIndex lies physically.
    void Move(int CurIndex, int NewIndex);
    // Soft delete of the visible item at Index.
    void Delete(int Index);
    void Remove(TClonableObject *AObject);
    virtual void Clear();

    // No rebuild happens while an update is open; EndUpdate does not rebuild either.
    void BeginUpdate() { ++FUpdateLevel; }
    void EndUpdate()
    {
        if (FUpdateLevel > 0)
            --FUpdateLevel;
    }
    qint64 UpdateLevel() const { return FUpdateLevel; }

    // Returns False when nothing was stale or an update is open.
    virtual bool RebuildIndexes();

    // Room for ACount items in all, so that adding them one by one (reading a file) allocates
    // once instead of at every doubling.
    void Reserve(int ACount);

protected:
    int DoAdd(TClonableObject *AObject);
    // Whether AObject is among the physical items; a plain scan that needs no rebuild.
    bool HoldsFact(const TClonableObject *AObject) const;
    // The item's record as of the last rebuild; nullptr when it has none.
    const TIndex *FindRecord(const TClonableObject *AObject) const;
    TClonableObject *VisibleAt(int Index);
    TClonableObject *InCalcAt(int Index);
    TClonableObject *FactAt(int Index) const;

private:
    void FreeItems(std::vector<TClonableObject *> &AItems);
    void MarkStaleRange(int ALo, int AHi);

    qint64 FUpdateLevel = 0; // wide, so deep nesting never wraps
    bool FNeedUpdate = false;
    bool FNeedUpdateFact = false;
    bool FOwnsObjects;
    std::vector<TClonableObject *> FList;
    // The record of each item: its physical index by identity, and the record itself by that
    // physical index. A change of state rewrites only the contiguous records; the table by
    // identity is rewritten only after a physical move.
    TFactIndexMap FFactIndexes;
    std::vector<TIndex> FIndexes;
    // Items appended while a physical move is pending: they get their record at the rebuild,
    // but they are members already, and a second Add of them must be refused.
    QSet<const TClonableObject *> FAddedWhilePending;
    // The physical range whose identities need rewriting at the next rebuild (moves and
    // appends while a move is pending); empty when FStaleHi < 0.
    int FStaleLo = 0;
    int FStaleHi = -1;
    std::vector<int> FVisisbleObjectsIndexes;
    std::vector<int> FInCalcList;
    TAbstractMapping *FMapping = nullptr; // not owned
};

template <typename T> class TClonableObjectList : public TClonableObjectListBase {
public:
    explicit TClonableObjectList(bool AOwnsObjects) : TClonableObjectListBase(AOwnsObjects) {}
    explicit TClonableObjectList(TAbstractMapping *AMapping) : TClonableObjectListBase(AMapping) {}

    T *GetItem(int Index) { return static_cast<T *>(VisibleAt(Index)); }
    T *operator[](int Index) { return GetItem(Index); }
    T *First() { return GetItem(0); }
    T *GetItemInCalc(int Index) { return static_cast<T *>(InCalcAt(Index)); }
    T *GetFactItem(int Index) const { return static_cast<T *>(FactAt(Index)); }

    // Appends AObject and returns its physical index. An owning list takes ownership on
    // success; on failure the caller keeps the object.
    virtual int Add(T *AObject)
    {
        static_assert(std::is_base_of_v<TClonableObject, T>);
        return DoAdd(AObject);
    }
    // Ownership passes to the list when it takes the object, which is returned; a refused one
    // (the add throws, as it does in a list that does not own its items) is freed.
    template <std::derived_from<T> U> U *Add(std::unique_ptr<U> AObject)
    {
        QV_CHECK(OwnsObjects());
        U *object = AObject.get();
        try {
            Add(static_cast<T *>(object));
            (void)AObject.release();
            return object;
        } catch (...) {
            // A step after the append failed: the item is the list's already.
            if (HoldsFact(object))
                (void)AObject.release();
            throw;
        }
    }

    // Like the mapping lookup, but the object found must be a T ("Type mismatch by ID").
    T *ObjectByID(quint32 AID)
    {
        TClonableObject *found = TClonableObjectListBase::ObjectByID(AID);
        if (found == nullptr)
            return nullptr;
        T *typed = dynamic_cast<T *>(found);
        QV_ASSERT(typed != nullptr, "Type mismatch by ID");
        return typed;
    }

    // The visible items in order.
    QList<T *> ToArray()
    {
        QList<T *> result;
        const int count = Count();
        result.reserve(count);
        for (int i = 0; i < count; ++i)
            result.append(GetItem(i));
        return result;
    }

    // Copies of every physical item of ASource, deleted ones included, with the same IDs
    // and order: Assign makes the synchronising copies, AssignAll the full ones.
    void Assign(const TClonableObjectList<T> &ASource) { CopyFrom(ASource, false); }
    void AssignAll(const TClonableObjectList<T> &ASource) { CopyFrom(ASource, true); }

    // Walks the visible view; the count is read afresh on every step.
    class TEnumeratorEnd {};
    class TEnumerator {
    public:
        TEnumerator(TClonableObjectList *AList, int AIndex) : FList(AList), FIndex(AIndex) {}
        T *operator*() const { return FList->GetItem(FIndex); }
        TEnumerator &operator++()
        {
            ++FIndex;
            return *this;
        }
        bool operator!=(TEnumeratorEnd) const { return FIndex < FList->Count(); }

    private:
        TClonableObjectList *FList;
        int FIndex;
    };
    TEnumerator begin() { return TEnumerator(this, 0); }
    TEnumeratorEnd end() { return {}; }

private:
    void CopyFrom(const TClonableObjectList<T> &ASource, bool AAll)
    {
        if (&ASource == this)
            return;
        // The copies would belong to nobody in a list that does not own its items.
        QV_CHECK(OwnsObjects());
        Clear();
        for (int i = 0; i < ASource.FactCount(); ++i) {
            const T *source = ASource.GetFactItem(i);
            std::unique_ptr<TClonableObject> created = source->CreateObject();
            T *item = dynamic_cast<T *>(created.get());
            QV_CHECK(item != nullptr);
            (void)created.release();
            Add(std::unique_ptr<T>(item));
            if (AAll)
                item->AssignAll(source);
            else
                item->Assign(source);
        }
    }
};
