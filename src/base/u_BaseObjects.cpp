/*
 * Implements soft-deletable model objects, the list that indexes them, and the property and undo
 * plumbing around both. An object keeps its own deleted and in-calculation flags but is judged
 * through its parent chain; when the judged state changes, it tells its list, which only marks
 * itself stale. The next indexed read rebuilds the visible and in-calculation views in one pass,
 * unless an update is open, in which case the views of the last rebuild are served. Physical order
 * is tracked apart from state, so a flag change does not cost a rewrite of the identity table.
 * Property access by name runs through overridable hooks, and undo calls go to whatever service
 * the object's callback supplies at that moment.
 */
#include "base/u_BaseObjects.h"

#include <algorithm>

namespace {

[[noreturn]] void RaiseIndexOutOfRange(int AIndex, const char *AFile, int ALine)
{
    QvAssertFail(QStringLiteral("Индекс вне допустимого диапазона (%1)").arg(AIndex), AFile, ALine);
}

// A macro rather than a function, so that __FILE__ and __LINE__ name the method that made the
// check. The index expression is evaluated again when the check fails, so pass one without side
// effects.
#define QV_CHECK_INDEX(cond, index)                                                                          \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            RaiseIndexOutOfRange((index), __FILE__, __LINE__);                                               \
    } while (0)

} // namespace

// ---------------------------------------------------------------------------------------------
// TClonableObject

QString TClonableObject::GetName() const
{
    // Trimming only decides whether the name counts as blank; a name such as "  A" comes back with
    // its spaces.
    return IsDefaultName() ? DefaultName() : FName;
}

bool TClonableObject::IsDefaultName() const
{
    return FName.trimmed().isEmpty();
}

QString TClonableObject::DefaultName() const
{
    // The third visible item has index 2 and gets "3". A deleted object has index -1 even inside a
    // list, so it gets "0" as well.
    return QString::number(IndexOf() + 1);
}

void TClonableObject::StoreDeleted(bool Value)
{
    if (Value == FDeleted)
        return;
    // The effective state is compared, not the flag. Under a deleted parent the object is deleted
    // whatever its own flag says, so flipping the flag changes no view and the list is left alone.
    const bool wasDeleted = IsDeleted();
    FDeleted = Value;
    if (IsDeleted() != wasDeleted)
        NeedUpdate();
}

void TClonableObject::StoreInCalc(bool Value)
{
    if (Value == FInCalc)
        return;
    // Same comparison as for deletion: on a deleted object, or under a parent that is out of the
    // calculation, the new flag is stored without a notice because the effective state stays
    // False.
    const bool wasInCalc = IsInCalc();
    FInCalc = Value;
    if (IsInCalc() != wasInCalc)
        NeedUpdate();
}

bool TClonableObject::IsDeleted() const
{
    // Nothing is pushed down to children when a parent is deleted; each query climbs the chain
    // again. The chain must therefore be free of cycles, since the climb ends only at a deleted
    // ancestor or at nullptr.
    return FDeleted || (FParent != nullptr && FParent->IsDeleted());
}

bool TClonableObject::IsInCalc() const
{
    // A deleted object is out of the calculation even while its own flag is True, and so is one
    // with any ancestor that is out.
    return FInCalc && !IsDeleted() && (FParent == nullptr || FParent->IsInCalc());
}

void TClonableObject::SetParent(TClonableObject *Value)
{
    if (Value == FParent)
        return;
    // Without a list there are no views to go stale, so the states before and after need not be
    // compared.
    if (FList == nullptr) {
        FParent = Value;
        return;
    }
    // Detaching from a parent changes the effective state as much as attaching does, so the
    // list hears of both; otherwise its views would keep the old parent's verdict.
    const bool wasDeleted = IsDeleted();
    // Both states have to be read before FParent changes, because they are computed through it.
    const bool wasInCalc = IsInCalc();
    FParent = Value;
    if (IsDeleted() != wasDeleted || IsInCalc() != wasInCalc)
        NeedUpdate();
}

bool TClonableObject::IsChild(const TClonableObject *AParent) const
{
    if (AParent == nullptr)
        return false;
    // Starts at the parent, so an object is not its own child.
    for (const TClonableObject *p = FParent; p != nullptr; p = p->FParent)
        if (p == AParent)
            return true;
    return false;
}

TClonableObject *TClonableObject::RootParent() const
{
    // With A under B under C, both A and B give C, while C itself gives nullptr rather than C.
    TClonableObject *root = FParent;
    while (root != nullptr && root->FParent != nullptr)
        root = root->FParent;
    return root;
}

void TClonableObject::NeedUpdate()
{
    if (FList != nullptr)
        FList->NeedUpdate();
}

int TClonableObject::IndexOf() const
{
    // The deleted test comes first, so asking a deleted object for its index does not trigger a
    // rebuild of the list.
    if (FList == nullptr || IsDeleted())
        return -1;
    return FList->IndexOf(this);
}

int TClonableObject::IndexOfFact() const
{
    return FList != nullptr ? FList->IndexOfFact(this) : -1;
}

void TClonableObject::MoveTo(int AIndex)
{
    // A deleted object is not moved, and a negative target is ignored; a target past the last
    // physical item is raised as an index error by MoveFact.
    if (IsAlive() && InList() && AIndex >= 0)
        FList->MoveFact(IndexOfFact(), AIndex);
}

TClonableObject *TClonableObject::GetOwner() const
{
    return FList != nullptr ? FList->GetOwner() : nullptr;
}

std::unique_ptr<TClonableObject> TClonableObject::CreateObject() const
{
    std::unique_ptr<TClonableObject> result = CreateEmptyObject();
    // The ID has to be in place before the copy is added to a list, because DoAdd registers an
    // object in the mapping only when it already has an ID. The list copy relies on this: it
    // creates the placeholder, adds it, and only then assigns the properties.
    result->FID = FID;
    return result;
}

std::unique_ptr<TClonableObject> TClonableObject::Clone() const
{
    std::unique_ptr<TClonableObject> result = CreateEmptyObject();
    // The new object starts with ID 0, which lets the ID check in Assign pass; the copy then ends
    // up with the same ID as this object.
    result->Assign(this);
    return result;
}

std::unique_ptr<TClonableObject> TClonableObject::CloneAll() const
{
    std::unique_ptr<TClonableObject> result = CreateEmptyObject();
    result->AssignAll(this);
    return result;
}

void TClonableObject::Assign(const TClonableObject *ASource)
{
    if (ASource == nullptr)
        return;
    // Only two different real IDs are a clash; a source without ID (an undo snapshot taken
    // before the object got its ID) is copied as it is.
    QV_ASSERT(FID == 0 || ASource->FID == 0 || FID == ASource->FID, "Ошибка передачи ID");
    FName = ASource->FName;
    // The source ID is taken even when it is 0, so assigning a source without ID to an object with
    // ID 5 leaves it with ID 0.
    FID = ASource->FID;
    // Goes through StoreDeleted, not a plain write, so that a list holding this object learns that
    // its views are stale.
    StoreDeleted(ASource->FDeleted);
}

void TClonableObject::AssignAll(const TClonableObject *ASource)
{
    Assign(ASource);
    // Assign quietly accepts nullptr, so the pointer has to be tested again here before it is
    // read.
    if (ASource != nullptr)
        StoreInCalc(ASource->FInCalc);
}

void TClonableObject::AssignChangeableProc(const TClonableObject *Src)
{
    if (Src != nullptr)
        OnGetUnDoObject = Src->OnGetUnDoObject;
}

bool TClonableObject::TrySelfObject(const TClonableObject *AOwner, TClonableObject *AObj,
                                    TClonableObject *&ASelfObj) const
{
    // Translation is needed only when both sides sit in lists. Otherwise AObj is handed back
    // unchanged with True, nullptr included. When the result is False, ASelfObj keeps whatever the
    // caller had in it.
    if (InList() && AObj != nullptr && InList(AOwner)) {
        if (!AObj->HasID())
            return false;
        TClonableObject *found = FList->ObjectByID(AObj->FID);
        if (found == nullptr)
            return false;
        ASelfObj = found;
        return true;
    }
    ASelfObj = AObj;
    return true;
}

bool TClonableObject::DoGetUnDoObject(IUnDo *&AUnDo) const
{
    // Cleared first because the callback may leave it alone, and because the hooks below pass in
    // an uninitialised pointer. The service is asked for on each call and not cached.
    AUnDo = nullptr;
    if (OnGetUnDoObject)
        OnGetUnDoObject(AUnDo);
    return AUnDo != nullptr;
}

void TClonableObject::UndoSetOpenStepAside() const
{
    // Left uninitialised on purpose of the call below: DoGetUnDoObject sets it before anything
    // reads it, and the service is used only when it returns True.
    IUnDo *undo;
    if (DoGetUnDoObject(undo))
        undo->SetOpenStepAside();
}

void TClonableObject::UndoBringOpenStepBack() const
{
    IUnDo *undo;
    if (DoGetUnDoObject(undo))
        undo->BringOpenStepBack();
}

void TClonableObject::UndoLock() const
{
    IUnDo *undo;
    if (DoGetUnDoObject(undo))
        undo->Lock();
}

void TClonableObject::UndoUnLock() const
{
    IUnDo *undo;
    if (DoGetUnDoObject(undo))
        undo->UnLock();
}

void TClonableObject::UndoStartChange(TClonableObject *AObject) const
{
    IUnDo *undo;
    if (DoGetUnDoObject(undo))
        undo->StartChange(AObject);
}

void TClonableObject::UndoStartChangeList(const TClonableObjectList<> &AObjectList) const
{
    IUnDo *undo;
    if (DoGetUnDoObject(undo))
        undo->StartChangeList(AObjectList);
}

// The service's Boolean result is dropped here and in UndoEndChange; a caller that needs it must
// get the service through DoGetUnDoObject.
void TClonableObject::UndoCancelChange(bool AIsFull, bool ARecursive) const
{
    IUnDo *undo;
    if (DoGetUnDoObject(undo))
        undo->CancelChange(AIsFull, ARecursive);
}

void TClonableObject::UndoEndChange(bool AIsFull) const
{
    IUnDo *undo;
    if (DoGetUnDoObject(undo))
        undo->EndChange(AIsFull);
}

void TClonableObject::UndoChangeForAdd(TClonableObject *AObject) const
{
    IUnDo *undo;
    if (DoGetUnDoObject(undo))
        undo->ChangeForAdd(AObject);
}

void TClonableObject::UnDoBeginDisable() const
{
    IUnDo *undo;
    if (DoGetUnDoObject(undo))
        undo->BeginDisable();
}

void TClonableObject::UnDoEndDisable() const
{
    IUnDo *undo;
    if (DoGetUnDoObject(undo))
        undo->EndDisable();
}

// ---------------------------------------------------------------------------------------------
// TSyncableObject

namespace {
const QString PropName = QStringLiteral("NAME");
const QString PropInCalc = QStringLiteral("INCALC");
} // namespace

// ASyncable is written only for a known name, so callers preset it. The name must already be in
// upper case; the public methods convert it before they call the hooks.
bool TSyncableObject::DoExistProp(const QString &AParam, bool &ASyncable) const
{
    if (AParam == PropName) {
        ASyncable = true;
        return true;
    }
    if (AParam == PropInCalc) {
        ASyncable = false;
        return true;
    }
    return false;
}

// AResult is left untouched for a name not handled here, and SameProp presets it to False. Stored
// names are compared, not displayed ones, so two unnamed items at different positions can still
// agree.
void TSyncableObject::DoSameProp(const QString &AParam, const TSyncableObject *AObj, bool &AResult) const
{
    if (AParam == PropInCalc)
        AResult = FInCalc == AObj->FInCalc;
    else if (AParam == PropName)
        AResult = FName == AObj->FName;
}

void TSyncableObject::DoAssignProp(const QString &AParam, const TSyncableObject *AObj)
{
    // The flag goes through its setter because it decides membership of the in-calculation view;
    // the name affects no view and is written directly.
    if (AParam == PropInCalc)
        StoreInCalc(AObj->FInCalc);
    else if (AParam == PropName)
        FName = AObj->FName;
}

bool TSyncableObject::ExistProp(const QString &AParam) const
{
    bool syncable = false;
    return DoExistProp(AParam.toUpper(), syncable);
}

bool TSyncableObject::IsSyncable(const QString &AParam) const
{
    // Tested before the name, so an object without ID answers False even for an unknown name
    // instead of raising the error below.
    if (!HasID())
        return false;
    const QString name = AParam.toUpper();
    if (name.isEmpty())
        return true;
    bool syncable = false;
    if (!DoExistProp(name, syncable))
        QvAssertFail(QStringLiteral("Неизвестный параметр <") + AParam + QStringLiteral(">"), __FILE__,
                     __LINE__);
    return syncable;
}

bool TSyncableObject::CanEdit(bool AInBase, const QString &AParam) const
{
    // In the base model the property is not looked up at all. In a scenario, an object with an ID
    // refuses "NAME", which is synchronised, but allows "INCALC"; an object without ID allows
    // both.
    return AInBase || !IsSyncable(AParam);
}

bool TSyncableObject::SameProp(const QString &AParam, const TSyncableObject *AObj) const
{
    const QString name = AParam.toUpper();
    bool syncable = false;
    // An unknown name is an ordinary False here, unlike in IsSyncable, where it is an error.
    if (AObj == nullptr || !DoExistProp(name, syncable))
        return false;
    bool result = false;
    DoSameProp(name, AObj, result);
    return result;
}

bool TSyncableObject::AssignProp(const QString &AParam, const TSyncableObject *AObj)
{
    const QString name = AParam.toUpper();
    bool syncable = false;
    if (AObj == nullptr || !DoExistProp(name, syncable))
        return false;
    DoAssignProp(name, AObj);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TSyncableObjectList

bool TSyncableObjectList::SameProp(const QString &AParam) const
{
    if (isEmpty())
        return false;
    const TSyncableObject *first = at(0);
    // Comparing each item with the first is enough to show that all agree. With a single item the
    // loop does not run and the answer is True.
    for (qsizetype i = 1; i < size(); ++i)
        if (!at(i)->SameProp(AParam, first))
            return false;
    return true;
}

bool TSyncableObjectList::CanEditProp(const QString &AParam, bool AInBase) const
{
    if (isEmpty())
        return false;
    // ExistProp has to come before CanEdit: in a scenario CanEdit ends in IsSyncable, which raises
    // an error for a name that an item with an ID does not know.
    for (const TSyncableObject *item : *this)
        if (!item->ExistProp(AParam) || !item->CanEdit(AInBase, AParam))
            return false;
    return true;
}

void TSyncableObjectList::AssignProp(const QString &AParam, TSyncableObject *AObject) const
{
    if (isEmpty())
        return;
    const TSyncableObject *source = AObject != nullptr ? AObject : at(0);
    for (TSyncableObject *item : *this)
        if (item != source)
            item->AssignProp(AParam, source);
}

// ---------------------------------------------------------------------------------------------
// TFactIndexMap

void TFactIndexMap::Insert(const TClonableObject *AKey, int AIndex)
{
    if (!FInTable) {
        for (auto &entry : FFew) {
            if (entry.first == AKey) {
                entry.second = AIndex;
                return;
            }
        }
        // Eight entries fit the short array. A ninth distinct key moves them all into the table,
        // with room reserved for 16, and is then inserted there.
        if (FFew.size() < FewItems) {
            FFew.emplace_back(AKey, AIndex);
            return;
        }
        MoveToTable(qsizetype(2 * FewItems));
    }
    FMany.insert(AKey, AIndex);
}

// The pointer leads into the container and may dangle after the next Insert, Reserve or Clear, so
// read the value at once.
const int *TFactIndexMap::Find(const TClonableObject *AKey) const
{
    if (!FInTable) {
        for (const auto &entry : FFew)
            if (entry.first == AKey)
                return &entry.second;
        return nullptr;
    }
    const auto it = FMany.constFind(AKey);
    return it != FMany.constEnd() ? &it.value() : nullptr;
}

void TFactIndexMap::Clear()
{
    FFew.clear();
    FMany.clear();
    // An emptied map starts again with the short array, even if it had grown into the table.
    FInTable = false;
}

void TFactIndexMap::Reserve(qsizetype ACount)
{
    if (FInTable)
        FMany.reserve(ACount);
    else if (ACount > qsizetype(FewItems))
        MoveToTable(ACount);
}

void TFactIndexMap::MoveToTable(qsizetype ACapacity)
{
    FMany.reserve(ACapacity);
    for (const auto &entry : FFew)
        FMany.insert(entry.first, entry.second);
    FFew.clear();
    // clear keeps the vector's capacity, so the request to shrink is what can give the memory of
    // the short array back.
    FFew.shrink_to_fit();
    FInTable = true;
}

// ---------------------------------------------------------------------------------------------
// TClonableObjectListBase

TClonableObjectListBase::TClonableObjectListBase(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}

TClonableObjectListBase::TClonableObjectListBase(TAbstractMapping *AMapping)
    : FOwnsObjects(true), FMapping(AMapping)
{
}

TClonableObjectListBase::~TClonableObjectListBase()
{
    FreeItems(FList);
}

void TClonableObjectListBase::FreeItems(std::vector<TClonableObject *> &AItems)
{
    // Take the items out first, so that nothing reaches a half-freed list.
    std::vector<TClonableObject *> items;
    items.swap(AItems);
    if (FOwnsObjects)
        for (TClonableObject *item : items)
            delete item;
}

int TClonableObjectListBase::Count()
{
    // While an update is open this does nothing, and the count is that of the views as they last
    // stood.
    RebuildIndexes();
    return static_cast<int>(FVisisbleObjectsIndexes.size());
}

int TClonableObjectListBase::InCalcCount()
{
    RebuildIndexes();
    return static_cast<int>(FInCalcList.size());
}

TClonableObject *TClonableObjectListBase::InheritedItem(int Index) const
{
    return FactAt(Index);
}

TClonableObject *TClonableObjectListBase::FactAt(int Index) const
{
    QV_CHECK_INDEX(AllowFactIndex(Index), Index);
    return FList[static_cast<size_t>(Index)];
}

TClonableObject *TClonableObjectListBase::VisibleAt(int Index)
{
    RebuildIndexes();
    QV_CHECK_INDEX(Index >= 0 && static_cast<size_t>(Index) < FVisisbleObjectsIndexes.size(), Index);
    // Two steps: visible index to physical index, then to the item. With A, a deleted B and C, the
    // visible view is [0, 2], so visible index 1 leads to physical index 2, which is C.
    return FList[static_cast<size_t>(FVisisbleObjectsIndexes[static_cast<size_t>(Index)])];
}

TClonableObject *TClonableObjectListBase::InCalcAt(int Index)
{
    RebuildIndexes();
    QV_CHECK_INDEX(Index >= 0 && static_cast<size_t>(Index) < FInCalcList.size(), Index);
    return FList[static_cast<size_t>(FInCalcList[static_cast<size_t>(Index)])];
}

void TClonableObjectListBase::NeedUpdate()
{
    // Only the flag is set, so many changes in a row cost one rebuild at the next read. The
    // notice, however, fires on each call, even when the list is stale already.
    FNeedUpdate = true;
    if (OnNeedUpdate)
        OnNeedUpdate(this);
}

int TClonableObjectListBase::IndexOf(const TClonableObject *AObject)
{
    if (!TClonableObject::IsAlive(AObject))
        return -1;
    RebuildIndexes();
    const TIndex *record = FindRecord(AObject);
    return record != nullptr ? record->Index : -1;
}

int TClonableObjectListBase::IndexOfInCalc(const TClonableObject *AObject)
{
    if (!TClonableObject::IsAlive(AObject))
        return -1;
    RebuildIndexes();
    const TIndex *record = FindRecord(AObject);
    return record != nullptr ? record->InCalcIndex : -1;
}

int TClonableObjectListBase::IndexOfFact(const TClonableObject *AObject)
{
    if (AObject == nullptr)
        return -1;
    // A change of state moves nothing, so physical indexes stay valid through it and only a
    // pending move calls for a rebuild.
    if (FNeedUpdateFact)
        RebuildIndexes();
    const TIndex *record = FindRecord(AObject);
    return record != nullptr ? record->FactIndex : -1;
}

// Does not rebuild by itself; callers do that first. Map and records are brought up to date
// together, so during a pending move they are both old but still match each other.
const TIndex *TClonableObjectListBase::FindRecord(const TClonableObject *AObject) const
{
    const int *index = FFactIndexes.Find(AObject);
    if (index == nullptr)
        return nullptr;
    return &FIndexes[static_cast<size_t>(*index)];
}

void TClonableObjectListBase::MoveFact(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex || CurIndex < 0 || NewIndex < 0)
        return;
    QV_CHECK_INDEX(AllowFactIndex(CurIndex), CurIndex);
    QV_CHECK_INDEX(AllowFactIndex(NewIndex), NewIndex);
    // Settling an earlier move first lets the new stale range start empty. While an update is open
    // the rebuild does not run, and MarkStaleRange joins the two ranges instead.
    if (FNeedUpdateFact)
        RebuildIndexes();
    TClonableObject *item = FList[static_cast<size_t>(CurIndex)];
    FList.erase(FList.begin() + CurIndex);
    // NewIndex is the item's final position, counted after its removal. Moving 0 to 2 in A B C D
    // gives B C A D: positions 0 to 2 have changed and D keeps its index, hence the range marked
    // below.
    FList.insert(FList.begin() + NewIndex, item);
    MarkStaleRange(std::min(CurIndex, NewIndex), std::max(CurIndex, NewIndex));
    // This flag is set along with the general one, since RebuildIndexes checks only FNeedUpdate
    // before it starts.
    FNeedUpdateFact = true;
    NeedUpdate();
}

void TClonableObjectListBase::MarkStaleRange(int ALo, int AHi)
{
    if (FStaleHi < 0) {
        FStaleLo = ALo;
        FStaleHi = AHi;
    } else {
        // Joins the ranges into one span: 1 to 2 and 5 to 6 become 1 to 6. The untouched items in
        // between merely get the same index written again.
        FStaleLo = std::min(FStaleLo, ALo);
        FStaleHi = std::max(FStaleHi, AHi);
    }
}

void TClonableObjectListBase::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex || CurIndex < 0 || NewIndex < 0)
        return;
    RebuildIndexes();
    const int count = static_cast<int>(FVisisbleObjectsIndexes.size());
    QV_CHECK_INDEX(CurIndex < count, CurIndex);
    QV_CHECK_INDEX(NewIndex < count, NewIndex);
    // With A, a deleted X, B and C, the visible view is [0, 2, 3]. Move(0, 1) becomes MoveFact(0,
    // 2) and leaves X B A C, so A ends up at visible index 1.
    MoveFact(FVisisbleObjectsIndexes[static_cast<size_t>(CurIndex)],
             FVisisbleObjectsIndexes[static_cast<size_t>(NewIndex)]);
}

TClonableObject *TClonableObjectListBase::ObjectByID(quint32 AID) const
{
    return FMapping != nullptr ? FMapping->GetObject(AID) : nullptr;
}

TClonableObject *TClonableObjectListBase::GetOwner() const
{
    return FMapping != nullptr ? FMapping->Owner() : nullptr;
}

void TClonableObjectListBase::Delete(int Index)
{
    // With no update open, the next call sees the shortened view, so Delete(0) twice removes the
    // first two visible items.
    VisibleAt(Index)->SetDeleted(true);
}

void TClonableObjectListBase::Remove(TClonableObject *AObject)
{
    if (AObject != nullptr)
        AObject->SetDeleted(true);
}

void TClonableObjectListBase::Clear()
{
    // The identity records have to go with the items: a new object may be allocated at a freed
    // item's address, and a leftover entry would make DoAdd refuse it as a member.
    FFactIndexes.Clear();
    FIndexes.clear();
    FAddedWhilePending.clear();
    FStaleHi = -1;
    FInCalcList.clear();
    FVisisbleObjectsIndexes.clear();
    FreeItems(FList);
}

int TClonableObjectListBase::DoAdd(TClonableObject *AObject)
{
    QV_CHECK(AObject != nullptr);
    // Membership, not only the record: an item appended during a pending move has none yet.
    QV_CHECK(!FFactIndexes.Contains(AObject) && !FAddedWhilePending.contains(AObject));
    if (FOwnsObjects) {
        // An object belongs to at most one owning list. A list that does not own its items leaves
        // their List pointer alone, so they keep reporting to their owner.
        QV_CHECK(AObject->List() == nullptr);
        AObject->SetList(this);
        if (FMapping != nullptr && AObject->HasID()) {
            try {
                FMapping->Add(AObject, AObject->ID());
            } catch (...) {
                // The object is not in FList yet, so detaching it is enough to leave it with the
                // caller as it was before the call.
                AObject->SetList(nullptr);
                throw;
            }
        }
    }
    FList.push_back(AObject);
    const int factIndex = FactCount() - 1;
    if (FNeedUpdateFact) {
        // With a move pending, the map and records still describe the old order, so this item gets
        // no record now. The set keeps it known as a member, and the widened stale range makes the
        // next rebuild enter it in the map.
        FAddedWhilePending.insert(AObject);
        MarkStaleRange(factIndex, factIndex);
        return factIndex;
    }
    // If a change of state is pending, the visible and in-calculation indexes stay -1 here,
    // because the coming rebuild recomputes both views anyway.
    TIndex record;
    record.FactIndex = factIndex;
    // Appending shifts no position, so the views stay current without a rebuild.
    if (!FNeedUpdate && !AObject->IsDeleted()) {
        // With four physical items, one of them deleted, the new item gets physical index 4 and
        // visible index 3.
        record.Index = static_cast<int>(FVisisbleObjectsIndexes.size());
        FVisisbleObjectsIndexes.push_back(factIndex);
        if (AObject->IsInCalc()) {
            record.InCalcIndex = static_cast<int>(FInCalcList.size());
            FInCalcList.push_back(factIndex);
        }
    }
    // With no move pending there is one record per earlier item, so the record appended next lands
    // exactly at factIndex, where FindRecord will look for it.
    FFactIndexes.Insert(AObject, factIndex);
    FIndexes.push_back(record);
    return factIndex;
}

void TClonableObjectListBase::Reserve(int ACount)
{
    if (ACount <= 0)
        return;
    const size_t count = static_cast<size_t>(ACount);
    FList.reserve(count);
    FIndexes.reserve(count);
    FVisisbleObjectsIndexes.reserve(count);
    FInCalcList.reserve(count);
    FFactIndexes.Reserve(ACount);
}

bool TClonableObjectListBase::HoldsFact(const TClonableObject *AObject) const
{
    // Looks at the items themselves because a failed add may have appended the object without
    // reaching the step that records it.
    return std::find(FList.begin(), FList.end(), AObject) != FList.end();
}

bool TClonableObjectListBase::RebuildIndexes()
{
    if (FUpdateLevel > 0 || !FNeedUpdate)
        return false;
    // Cleared before the walk, so a NeedUpdate that arrives during it is kept for the next read.
    FNeedUpdate = false;
    FNeedUpdateFact = false;
    FAddedWhilePending.clear();
    FVisisbleObjectsIndexes.clear();
    FInCalcList.clear();
    const int count = FactCount();
    // Items leave only through Clear, and outside the range touched by moves (and appends
    // while a move was pending) every item still sits at the physical index it is known by.
    if (FStaleHi >= 0) {
        const int hi = std::min(FStaleHi, count - 1);
        // After a move from 0 to 2 in a long list, only three map entries are rewritten.
        for (int i = FStaleLo; i <= hi; ++i)
            FFactIndexes.Insert(FList[static_cast<size_t>(i)], i);
        FStaleHi = -1;
    }
    // Also makes records for items appended while a move was pending. The loop overwrites each
    // field, so no old values survive.
    FIndexes.resize(static_cast<size_t>(count));
    // One pass in physical order, so both views ascend. With A, a deleted B, C out of the
    // calculation and D, the visible view is [0, 2, 3] and the in-calculation view [0, 3]; D's
    // record holds visible 2, physical 3 and in-calculation 1.
    for (int i = 0; i < count; ++i) {
        TClonableObject *item = FList[static_cast<size_t>(i)];
        TIndex &record = FIndexes[static_cast<size_t>(i)];
        record.Index = -1;
        record.FactIndex = i;
        record.InCalcIndex = -1;
        if (!item->IsDeleted()) {
            record.Index = static_cast<int>(FVisisbleObjectsIndexes.size());
            FVisisbleObjectsIndexes.push_back(i);
            if (item->IsInCalc()) {
                record.InCalcIndex = static_cast<int>(FInCalcList.size());
                FInCalcList.push_back(i);
            }
        }
    }
    return true;
}
