/*
 * Holds the objects of one plan variant over a list of floors it is given from outside, and keeps
 * for each floor a state of its own that becomes the parent of the objects there. Changes to
 * floors and rooms come back through handlers set in the constructor and make the dependent lists
 * refresh. Rooms, unions, persons and groups refer to each other by plain pointers, so clearing
 * and copying keep a set order and let go of the selection first. The queries read the same lists
 * for types, areas, names, indexes and bounds; TDoorRooms adds a grid over the rooms to find those
 * a door touches.
 */
#include "plan/u_GraphicXQ.h"

#include "base/FloatUtils.h"
#include "base/misc_Geometry.h"
#include "base/uPolygons.h"
#include "base/u_UserPrompts.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <climits>

// ---------------------------------------------------------------------------------------------
// TFloorInScenario

std::unique_ptr<TClonableObject> TFloorInScenario::CreateEmptyObject() const
{
    return std::make_unique<TFloorInScenario>();
}

// Passes a change of the floor's state on to the dictionary that holds it, whose handler is the
// plan's FloorNeedUpdate. A state outside a dictionary tells nobody.
void TFloorInScenario::NeedUpdate()
{
    if (FListExt != nullptr && FListExt->OnNeedUpdate)
        FListExt->OnNeedUpdate(FListExt);
}

// ---------------------------------------------------------------------------------------------
// TFloorInScenarioDict

TFloorInScenario *TFloorInScenarioDict::AddFloor(TFloor *Key)
{
    // A floor has one state at most, and a second AddFloor for it fails the check; GetFloorLocal
    // therefore looks with Find first. The dictionary owns the state, and the pointer returned is
    // valid until the entry is removed.
    QV_CHECK(Key != nullptr);
    QV_CHECK(!ContainsKey(Key));
    auto state = std::make_unique<TFloorInScenario>();
    state->SetParent(Key);
    state->FListExt = this;
    TFloorInScenario *result = state.get();
    FItems.emplace(Key, std::move(state));
    return result;
}

TFloorInScenario *TFloorInScenarioDict::Find(const TFloor *Key) const
{
    const auto it = FItems.find(Key);
    return it == FItems.end() ? nullptr : it->second.get();
}

void TFloorInScenarioDict::Assign(const TFloorInScenarioDict &ASource)
{
    if (&ASource == this)
        return;
    // The old states are freed here. Objects whose parent was one of them need SetupParent
    // afterwards, and pointers got from Find or AddFloor before this call are no longer valid.
    FItems.clear();
    for (const auto &[key, value] : ASource.FItems) {
        // The full copy: the in-calculation flag is all a floor state holds.
        std::unique_ptr<TClonableObject> clone = value->CloneAll();
        auto *state = dynamic_cast<TFloorInScenario *>(clone.get());
        QV_CHECK(state != nullptr);
        // Ownership is let go only after the type check, so a failed check still frees the clone.
        clone.release();
        // The copy is keyed by the same TFloor as the source, because both plans work over the
        // same floor objects; FListExt is set to this dictionary so that changes reach this plan
        // and not the source.
        state->SetParent(const_cast<TFloor *>(key));
        state->FListExt = this;
        FItems.emplace(key, std::unique_ptr<TFloorInScenario>(state));
    }
}

// ---------------------------------------------------------------------------------------------
// TXQOptions

TXQOptions::TXQOptions() : FModelParamsEx(std::make_unique<TModelParamsEx>()) {}

// Without AsDefault the parameters stay as TModelParams() makes them. With it the values below are
// laid over that state, so a field not named here keeps its initial value in both cases.
void TXQOptions::Clear(bool AsDefault)
{
    FGorNagruzkaId = -1;
    FMaxFireSquareIndex = fpmSquare1;
    ModelParams = TModelParams();
    if (!AsDefault)
        return;
    TModelParams &p = ModelParams;
    p.step = 0.0001;
    p.Tmodel = 200;
    p.T0 = 293.0;
    p.Dist2Evak = 3.0;
    p.DefaultRoomHr = 1.7;
    p.ProizvodKol = mccefry;
    p.mf = 10.0;
    p.Mu = 0.119;
    p.DefaultRoomHeight = 3.0;
    p.DefaultRoomStartLux = 50.0;
    p.DefaultRoomGd = 0;
    p.DefaultDoorHeight = 2.0;
    p.DefaultDoorWidth = 0.8;
    p.DefaultWindowBottom = 1.0;
    p.DefaultTv = 573.0;
    p.Defaulttz = 0;
    p.T_pred = 343.0;
    p.RoO2_pred = 0.226;
    p.Roi_pred[0] = 0.00116;
    p.Roi_pred[1] = 0.11;
    p.Roi_pred[2] = 0.000023;
    p.q_pred = 1400.0;
}

void TXQOptions::Assign(const TModelOptions *ASource)
{
    // A source of another options class is passed over in silence, and so is assigning to itself.
    // The extended parameters are copied into the object this one already owns, so the two never
    // share it.
    const auto *src = dynamic_cast<const TXQOptions *>(ASource);
    if (src == nullptr || src == this)
        return;
    ModelParams = src->ModelParams;
    src->FModelParamsEx->AssignTo(*FModelParamsEx);
    FGorNagruzkaId = src->FGorNagruzkaId;
    FMaxFireSquareIndex = src->FMaxFireSquareIndex;
}

// Decides whether two sets of options count as equal. Floating-point fields go through SameValue
// rather than ==, and the text of GorNagruzkaText is compared without regard to case. The
// Default... fields set in Clear are not compared here, so a difference in those alone does not
// show in this part of the test.
bool TXQOptions::SameAs(const TModelOptions *AOther) const
{
    if (!TModelOptions::SameAs(AOther))
        return false;
    const auto *other = dynamic_cast<const TXQOptions *>(AOther);
    if (other == nullptr)
        return false;
    if (FGorNagruzkaId != other->FGorNagruzkaId || FMaxFireSquareIndex != other->FMaxFireSquareIndex)
        return false;
    if (!SameValue(FModelParamsEx->WidthOfStripOfCombustibleLoad_b,
                   other->FModelParamsEx->WidthOfStripOfCombustibleLoad_b))
        return false;
    const TModelParams &a = ModelParams;
    const TModelParams &b = other->ModelParams;
    const auto same3 = [](const double(&x)[3], const double(&y)[3]) {
        return SameValue(x[0], y[0]) && SameValue(x[1], y[1]) && SameValue(x[2], y[2]);
    };
    return SameValue(a.step, b.step) && a.Tmodel == b.Tmodel &&
           a.GorNagruzkaText.compare(b.GorNagruzkaText, Qt::CaseInsensitive) == 0 && SameValue(a.Qn, b.Qn) &&
           SameValue(a.PSIud_orig, b.PSIud_orig) && SameValue(a.D, b.D) && SameValue(a.Lo2, b.Lo2) &&
           same3(a.Li, b.Li) && SameValue(a.Nu, b.Nu) && SameValue(a.Dist2Evak, b.Dist2Evak) &&
           SameValue(a.T0, b.T0) && SameValue(a.Td, b.Td) && a.ProizvodKol == b.ProizvodKol &&
           a.sredneobyem_ofp == b.sredneobyem_ofp && SameValue(a.mf, b.mf) && SameValue(a.Mu, b.Mu) &&
           SameValue(a.T_pred, b.T_pred) && SameValue(a.RoO2_pred, b.RoO2_pred) &&
           same3(a.Roi_pred, b.Roi_pred) && SameValue(a.q_pred, b.q_pred) && a.GorNagruzka == b.GorNagruzka &&
           SameValue(a.Vlin, b.Vlin) && SameValue(a.RoJid, b.RoJid);
}

// ---------------------------------------------------------------------------------------------
// TGraphicXQ: life cycle

TGraphicXQ::TGraphicXQ(TFloorList *AFloorList, TAbstractMapping *AMapping)
    : Rooms(AMapping), Doors(AMapping), FFloorList(AFloorList), FMapping(AMapping), FRoomUnionList(AMapping),
      FXqResultInfo(std::make_unique<TXqResultInfo>()), FXQOptions(std::make_unique<TXQOptions>()),
      FBuildingBorder(AMapping), FPersonList(AMapping), FSafeAreaList(AMapping), FImpassList(AMapping),
      FStairList(AMapping), FEntryList(AMapping), FInspectorList(AMapping), FSizeList(AMapping),
      FPersonGroupList(AMapping), FIsmResultInfo(std::make_unique<TIsmResultInfo>()),
      FIsmOptions(std::make_unique<TIsmOptions>()), FNewObject(std::make_unique<TXqIsmGraphicConstructor>())
{
    // The handlers capture this, which is why the destructor takes the list handlers off again
    // before anything is freed.
    FFloorListInner.OnNeedUpdate = [this](TFloorInScenarioDict *ASender) { FloorNeedUpdate(ASender); };
    FNewObject->SetOnCreateObject(
        [this](std::unique_ptr<TXqGraphicObject> &AObject, bool &Valid) { CreateNewObject(AObject, Valid); });
    FNewObject->SetOnCommitObject([this](std::unique_ptr<TXqGraphicObject> &AObject, int ACount,
                                         bool &Valid) { CommitNewObject(AObject, ACount, Valid); });
    Rooms.OnNeedUpdate = [this](TClonableObjectListBase *) { RoomNeedUpdate(); };
    Rooms.OnGetInCalcRoom = [this](TGraphicRoom *ASender, bool &AInCalc) { GetInCalcRoom(ASender, AInCalc); };
    FXQOptions->Clear(true);
    FIsmOptions->Clear(true);
    // Makes sure of one floor when there is a floor list. Adding a floor goes through
    // DoObjectChange and also moves the active floor, so FActiveFloor and FNeedSave are set only
    // after this call; otherwise a new plan would start as changed.
    StoreFloorCount(1);
    FActiveFloor = 0;
    FNeedSave = false;
    Fstate = stDraw;
    ReDraw();
}

TGraphicXQ::~TGraphicXQ()
{
    // Nothing may call back into a half-destroyed plan.
    Rooms.OnNeedUpdate = nullptr;
    // The lists are members and are destroyed after this body has run; a callback from them would
    // then reach lists that are already gone.
    Rooms.OnGetInCalcRoom = nullptr;
    FFloorListInner.OnNeedUpdate = nullptr;
    FNewObject->CancelObject();
    // The frames point at objects that are about to go.
    UnSelectAll();
    SetSelection(nullptr);
    // Unions refer to rooms and rooms to unions: let go of the links before either is freed.
    for (int i = 0; i < FRoomUnionList.FactCount(); ++i) {
        // The loops go by FactCount, since deleted items still in the lists hold links as well.
        TRoomUnion *u = FRoomUnionList.GetFactItem(i);
        for (int k = 0; k < u->Count(); ++k)
            u->GetItems(k)->SetUnionRoom(nullptr);
        u->Clear();
    }
    for (int i = 0; i < Doors.FactCount(); ++i)
        Doors.GetFactItem(i)->SetUnionRoom(nullptr);
}

// A plan cannot be made empty by the general cloning, as its constructor needs a floor list and a
// mapping; plans are copied into an existing one with Assign, AssignAll, AssignXq or AssignIsm.
std::unique_ptr<TClonableObject> TGraphicXQ::CreateEmptyObject() const
{
    QV_ASSERT(false, "Abstract Error");
    return nullptr;
}

void TGraphicXQ::Clear()
{
    FXqResultInfo->Clear();
    // Selection, marks, the object under construction and the fire room all point into the lists,
    // so they are dropped before the lists are emptied.
    UnSelectAll();
    FMarkRefs.clear();
    FNewObject->CancelObject();
    FFireRoom = nullptr;
    for (int i = 0; i < FRoomUnionList.FactCount(); ++i) {
        TRoomUnion *u = FRoomUnionList.GetFactItem(i);
        for (int k = 0; k < u->Count(); ++k)
            u->GetItems(k)->SetUnionRoom(nullptr);
        u->Clear();
    }
    for (int i = 0; i < Doors.FactCount(); ++i)
        Doors.GetFactItem(i)->SetUnionRoom(nullptr);
    // The links between unions, rooms and doors were cut above, so none of these three lists can
    // meet a freed partner while it is emptied.
    FRoomUnionList.Clear();
    Doors.Clear();
    Rooms.Clear();
    FIsmResultInfo->Clear();
    // Persons refer to groups and safe areas: they go first.
    FPersonList.Clear();
    FPersonGroupList.Clear();
    FBuildingBorder.Clear();
    FSafeAreaList.Clear();
    FImpassList.Clear();
    FStairList.Clear();
    FEntryList.Clear();
    FInspectorList.Clear();
    FSizeList.Clear();
    // The floor states go last, as they are the parents of the objects cleared above. The floors
    // themselves stay: the plan only refers to FFloorList, and the options are kept too.
    FFloorListInner.Clear();
    FActiveFloor = 0;
}

// ---------------------------------------------------------------------------------------------
// Floors

int TGraphicXQ::FloorCount() const
{
    return FFloorList == nullptr ? 0 : FFloorList->Count();
}

int TGraphicXQ::ActiveFloor() const
{
    // The stored number may lie past the end, for example after floors were removed; it is cut
    // here on each reading. A stored 4 with three floors gives 2, and no floors give -1, which
    // callers take as no active floor.
    return std::min(FActiveFloor, FloorCount() - 1);
}

TFloor *TGraphicXQ::ActiveFloorObj() const
{
    const int index = ActiveFloor();
    return index < 0 ? nullptr : FFloorList->GetItem(index);
}

TFloorInScenario *TGraphicXQ::ActiveFloorLocal()
{
    TFloor *floor = ActiveFloorObj();
    return floor == nullptr ? nullptr : GetFloorLocal(floor);
}

TScale *TGraphicXQ::Scale() const
{
    TFloor *floor = ActiveFloorObj();
    return floor == nullptr ? nullptr : floor->Scale();
}

TScale *TGraphicXQ::FloorScale(int AFloorIndex) const
{
    if (FFloorList == nullptr || !FFloorList->AllowIndex(AFloorIndex))
        return nullptr;
    return FFloorList->GetItem(AFloorIndex)->Scale();
}

// The selection is dropped first, since it belongs to the floor being left. Missing floors are
// added, the extra ones taking over the scale of the active floor if there is one.
void TGraphicXQ::SetActiveFloor(int AFloorNumber)
{
    UnSelectAll();
    if (FloorCount() < AFloorNumber)
        StoreFloorCount(AFloorNumber);
    FActiveFloor = AFloorNumber;
    if (FFloorList != nullptr) {
        while (FFloorList->Count() < AFloorNumber) {
            TScale *scale = Scale();
            FFloorList->Add(scale != nullptr ? std::make_unique<TFloor>(scale) : std::make_unique<TFloor>());
        }
    }
    // Re-entering the state abandons an object under construction on the old floor.
    const TState state = Fstate;
    SetState(stDraw);
    SetState(state);
}

// Only ever adds floors; a smaller Value removes none. It does send the active floor back to 0
// when that lies outside Value: with Value 2 and active floor 3, 1 < 3 holds. Each floor added
// becomes the active one through AddFloor.
void TGraphicXQ::StoreFloorCount(int Value)
{
    if (FFloorList == nullptr)
        return;
    if (Value - 1 < ActiveFloor())
        FActiveFloor = 0;
    while (FFloorList->Count() < Value)
        AddFloor();
}

void TGraphicXQ::AddFloor()
{
    if (FFloorList == nullptr)
        return;
    // A new floor starts from the list's default scale, while the very first one has none to start
    // from. Listeners are told before FActiveFloor moves, so during that call they still see the
    // former active floor.
    TScale *scale = FFloorList->Count() > 0 ? FFloorList->FindDefaultScale() : nullptr;
    TFloor *floor =
        FFloorList->Add(scale != nullptr ? std::make_unique<TFloor>(scale) : std::make_unique<TFloor>());
    DoObjectChange(ct_Add, it_XQFloor, floor);
    FActiveFloor = FFloorList->Count() - 1;
}

// Both indexes must be existing floors and differ, else the answer is False. With AOnlyCheck the
// answer comes after these tests and nothing is changed, so the same rules serve for asking and
// for moving.
bool TGraphicXQ::MoveFloor(int AFloor, int AFloorTag, bool AOnlyCheck)
{
    const int count = FloorCount();
    if (AFloor < 0 || AFloor >= count || AFloorTag < 0 || AFloorTag >= count || AFloor == AFloorTag)
        return false;
    if (AOnlyCheck)
        return true;
    TFloor *floor = FFloorList->GetItem(AFloor);
    UndoStartChange(floor);
    FFloorList->Move(AFloor, AFloorTag);
    UndoEndChange(false);
    // The objects keep their floor through their parent; their floor indexes follow.
    FloorNeedUpdate(FFloorList);
    DoObjectChange(ct_Delete, it_XQFloor, floor);
    return true;
}

void TGraphicXQ::DelFloor(int AIndex, bool IsOnlyItems)
{
    // The last remaining floor cannot be deleted. The test for two floors also covers a missing
    // floor list, for which FloorCount is 0, before FFloorList is used.
    if (FloorCount() < 2 || !FFloorList->AllowIndex(AIndex))
        return;
    FPersonList.InitHistory(true);
    if (IsOnlyItems)
        return;
    TFloor *floor = FFloorList->GetItem(AIndex);
    {
        TUndoLockGuard lock(this);
        // Removing the picture and marking the floor lie within one undo change, so they come back
        // together. The floor is only flagged as deleted; the object stays, and the undo can still
        // refer to it.
        UndoStartChange(floor);
        DelBackgImg(AIndex, true);
        floor->SetDeleted(true);
        UndoEndChange(false);
    }
    FloorNeedUpdate(FFloorList);
    DoObjectChange(ct_Delete, it_XQFloor, floor);
}

// Clears the name and the data of the floor's picture, and its location when asked. It opens no
// undo change of its own; DelFloor calls it inside one.
void TGraphicXQ::DelBackgImg(int AFloor, bool IsClearLocation)
{
    FNeedSave = true;
    if (FFloorList == nullptr || !FFloorList->AllowIndex(AFloor))
        return;
    TFloor *floor = FFloorList->GetItem(AFloor);
    floor->SetSourceBackgImgFileName(QString());
    floor->SourceBackgImg().clear();
    if (IsClearLocation)
        floor->ClearLocation();
}

void TGraphicXQ::ScaleToOther(TScale *AScale, bool AForce)
{
    if (FFloorList == nullptr || AScale == nullptr)
        return;
    TUpdateBracket update(this);
    for (int i = 0; i < FFloorList->Count(); ++i) {
        TFloor *floor = FFloorList->GetItem(i);
        // The floor that owns AScale is passed over, because it would be copied onto itself.
        // Without AForce only floors whose scale is still empty take the new one; with it the
        // others are overwritten too.
        if (floor->Scale() == AScale || (!AForce && !floor->Scale()->IsEmpty()))
            continue;
        UndoStartChange(floor);
        floor->Scale()->FromOther(*AScale);
        UndoEndChange(false);
        // The floor's objects are brought in line after its scale has changed, never before, as
        // they are to follow the new values.
        UpdateScaledObject(i, nullptr, false);
        FNeedSave = true;
    }
}

// Creates the state on first use, so callers get nullptr only for a null floor. Floors added to
// the shared list by another plan need no step of their own here.
TFloorInScenario *TGraphicXQ::GetFloorLocal(TFloor *AFloor)
{
    if (AFloor == nullptr)
        return nullptr;
    if (TFloorInScenario *found = FFloorListInner.Find(AFloor))
        return found;
    return FFloorListInner.AddFloor(AFloor);
}

bool TGraphicXQ::GetInCalcFloor(int AFloorIndex, int ACount)
{
    // True as soon as one floor of the span is in the calculation: floor 2 with a count of 3 asks
    // floors 2, 3 and 4. Indexes outside the list are skipped, and a count of 0 gives False.
    for (int i = AFloorIndex; i < AFloorIndex + ACount; ++i) {
        if (FFloorList == nullptr || !FFloorList->AllowIndex(i))
            continue;
        if (GetFloorLocal(FFloorList->GetItem(i))->IsInCalc())
            return true;
    }
    return false;
}

void TGraphicXQ::SetInCalcFloor(int AFloorIndex, bool AValue)
{
    if (FFloorList == nullptr || !FFloorList->AllowIndex(AFloorIndex))
        return;
    TFloorInScenario *state = GetFloorLocal(FFloorList->GetItem(AFloorIndex));
    // An unchanged value leaves here, so that no undo step and no need to save arise from setting
    // the same flag again.
    if (state->InCalc() == AValue)
        return;
    UndoStartChange(state);
    state->SetInCalc(AValue);
    UndoEndChange(false);
    FNeedSave = true;
}

void TGraphicXQ::GetInCalcRoom(TGraphicRoom *ASender, bool &AInCalc)
{
    if (ASender == nullptr)
        return;
    // Asked by the room list through OnGetInCalcRoom. A room over several floors counts as in the
    // calculation if at least one of them is. For a null sender AInCalc keeps the value it came
    // with.
    AInCalc = GetInCalcFloor(ASender->Floor(), ASender->ActiveFloorCount());
}

// ---------------------------------------------------------------------------------------------
// Change handlers

void TGraphicXQ::FloorNeedUpdate(void *Sender)
{
    // Sender tells the two sources apart. A change in the floor states leaves the floors in their
    // order, so only the lists are refreshed; a change in the floors themselves may have moved
    // them, so the floor indexes are renewed first and the lists refreshed after.
    const bool fromStates = Sender == &FFloorListInner;
    if (!fromStates) {
        Rooms.NeedUpdateFloorIndex();
        Doors.NeedUpdateFloorIndex();
        FPersonList.NeedUpdateFloorIndex();
        FSafeAreaList.NeedUpdateFloorIndex();
        FImpassList.NeedUpdateFloorIndex();
        FStairList.NeedUpdateFloorIndex();
        FEntryList.NeedUpdateFloorIndex();
        FInspectorList.NeedUpdateFloorIndex();
        FRoomUnionList.NeedUpdateFloorIndex();
    }
    Rooms.NeedUpdate();
    Doors.NeedUpdate();
    FPersonList.NeedUpdate();
    FSafeAreaList.NeedUpdate();
    FImpassList.NeedUpdate();
    FStairList.NeedUpdate();
    FEntryList.NeedUpdate();
    FInspectorList.NeedUpdate();
    FRoomUnionList.NeedUpdate();
}

// Called when the room list changes: unions are made of rooms, so their list has to refresh as
// well.
void TGraphicXQ::RoomNeedUpdate()
{
    FRoomUnionList.NeedUpdate();
}

void TGraphicXQ::SetupParent(TClonableObject *AObject)
{
    // A null object means the whole plan: the parents of all lists are set again, as is needed
    // after a copy, when the objects are new and must hang on this plan's floor states.
    if (AObject == nullptr) {
        SetupParentXq();
        SetupParentIsm();
        return;
    }
    // A calculation point belongs to its room and not to a floor, so its parent is left alone
    // here.
    if (dynamic_cast<TCalcPoint *>(AObject) != nullptr)
        return;
    if (auto *obj = dynamic_cast<TXqGraphicObject *>(AObject))
        SetupFloorParent(obj);
}

void TGraphicXQ::SetupFloorParent(TXqGraphicObject *AObject)
{
    // An object whose floor index is outside the list keeps the parent it has.
    if (FFloorList == nullptr || !FFloorList->AllowIndex(AObject->Floor()))
        return;
    AObject->SetParent(GetFloorLocal(FFloorList->GetItem(AObject->Floor())));
}

void TGraphicXQ::SetupParentXq()
{
    // Rooms, doors and unions are plan objects and no calculation points: no type tests.
    for (int i = 0; i < Rooms.FactCount(); ++i)
        SetupFloorParent(Rooms.GetFactItem(i));
    for (int i = 0; i < Doors.FactCount(); ++i)
        SetupFloorParent(Doors.GetFactItem(i));
    for (int i = 0; i < FRoomUnionList.FactCount(); ++i)
        SetupFloorParent(FRoomUnionList.GetFactItem(i));
}

void TGraphicXQ::SetupParentIsm()
{
    const auto setup = [this](auto &AList) {
        for (int i = 0; i < AList.FactCount(); ++i)
            SetupParent(AList.GetFactItem(i));
    };
    setup(FBuildingBorder);
    setup(FPersonList);
    setup(FSafeAreaList);
    setup(FImpassList);
    setup(FStairList);
    setup(FEntryList);
    setup(FInspectorList);
    setup(FSizeList);
}

void TGraphicXQ::UpdateVariables()
{
    // The first room on fire in list order becomes the fire room, deleted rooms included. That is
    // why IsFloorHasFireRoom and PersonInFireSite ask whether it is alive before using it.
    FFireRoom = nullptr;
    for (int i = 0; i < Rooms.FactCount(); ++i) {
        TGraphicRoom *room = Rooms.GetFactItem(i);
        if (room->FetchFire()) {
            FFireRoom = room;
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Events

void TGraphicXQ::DoOnNeedRedraw()
{
    if (OnNeedRedraw)
        OnNeedRedraw(this);
}

void TGraphicXQ::DoObjectChange(TChangeType AChangeType, TTDItemType AObjectType, TClonableObject *AObject)
{
    // The need to save is noted before the handler runs, and also when there is no handler.
    FNeedSave = true;
    if (OnObjectChange)
        OnObjectChange(AChangeType, AObjectType, AObject);
}

void TGraphicXQ::DoObjectSelect(TTDItemType AObjectType, int AObjectIndex)
{
    // The tree follows a single selected object only.
    if (OnObjectSelect && (FSelection == nullptr || FSelection->Count() <= 1))
        OnObjectSelect(AObjectType, AObjectIndex);
}

bool TGraphicXQ::DoObjectEdit(TTDItemType AObjectType, TClonableObject *AObject,
                              TSyncableObjectList *AObjectList)
{
    // Without a handler nothing can be edited, and the answer is False.
    bool changed = false;
    if (OnObjectEdit)
        OnObjectEdit(AObjectType, AObject, AObjectList, changed);
    return changed;
}

bool TGraphicXQ::ShowPlanMessage(TPlanMessageType AType, const QString &ACaption, const QString &AText) const
{
    // Only a question has a real answer: True for Yes and False for anything else, closing the box
    // included. The other kinds show their text and return True.
    if (AType == pmtQuestion)
        return UserPrompts().Question(nullptr, TPromptIcon::Warning, ACaption, AText, pbYes | pbNo, pbNone) ==
               pbYes;
    // An error comes with the error's icon, as every error box does.
    const TPromptIcon icon = AType == pmtError     ? TPromptIcon::Critical
                             : AType == pmtWarning ? TPromptIcon::Warning
                                                   : TPromptIcon::Information;
    UserPrompts().Message(nullptr, icon, ACaption, AText);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Copies between variants

void TGraphicXQ::Assign(const TClonableObject *ASource)
{
    TClonableObject::Assign(ASource);
    const auto *src = dynamic_cast<const TGraphicXQ *>(ASource);
    QV_CHECK(src != nullptr);
    CopyFrom(src);
}

void TGraphicXQ::CopyFrom(const TGraphicXQ *ASrc)
{
    QV_CHECK(ASrc != nullptr);
    // The lists get new objects: frames of the old ones must not outlive them.
    DropSelection();
    TUndoDisableGuard noUndo(this);
    FActiveFloor = ASrc->FActiveFloor;
    // Takes over the options, unions, rooms, doors, border, obstacles, stairs and entries.
    // Persons, their groups, safe areas, inspectors and sizes of this plan are not touched.
    FXQOptions->Assign(ASrc->FXQOptions.get());
    FRoomUnionList.Assign(ASrc->FRoomUnionList);
    Rooms.Assign(ASrc->Rooms);
    Doors.Assign(ASrc->Doors);
    FBuildingBorder.Assign(ASrc->FBuildingBorder);
    FImpassList.Assign(ASrc->FImpassList);
    FStairList.Assign(ASrc->FStairList);
    FEntryList.Assign(ASrc->FEntryList);
    StoreFloorCount(FloorCount());
    // FFireRoom still points into the old room list until this call finds it anew among the
    // copies; the parents are then set to this plan's floor states.
    UpdateVariables();
    SetupParent(nullptr);
    FXqResultInfo->Assign(ASrc->FXqResultInfo.get());
    OnNeedRedraw = ASrc->OnNeedRedraw;
}

void TGraphicXQ::AssignAll(const TClonableObject *ASource)
{
    const auto *src = dynamic_cast<const TGraphicXQ *>(ASource);
    QV_CHECK(src != nullptr);
    FActiveFloor = src->FActiveFloor;
    if (FFloorList != nullptr) {
        for (int i = 0; i < FFloorList->FactCount(); ++i) {
            TFloor *floor = FFloorList->GetFactItem(i);
            // States are matched by the floor object itself and not by index, so only floors known
            // to both plans are copied. The floor loop includes deleted floors, whose state may be
            // needed again.
            const TFloorInScenario *other = src->FFloorListInner.Find(floor);
            if (other != nullptr)
                GetFloorLocal(floor)->AssignAll(other);
        }
    }
    StoreFloorCount(FloorCount());
    // Brings over the rooms, doors and unions only; the individual-flow objects are copied by
    // AssignIsm, which is called apart.
    AssignXq(src);
    UpdateVariables();
}

void TGraphicXQ::AssignXq(const TGraphicXQ *ASource)
{
    QV_CHECK(ASource != nullptr);
    // The lists get new objects: frames of the old ones must not outlive them.
    DropSelection();
    TUndoDisableGuard noUndo(this);
    FCommonXqOptions = ASource->FCommonXqOptions;
    FXQOptions->Assign(ASource->FXQOptions.get());
    FRoomUnionList.AssignAll(ASource->FRoomUnionList);
    Rooms.AssignAll(ASource->Rooms);
    // Calculation points are copied in a step of their own and matched by position, which relies
    // on AssignAll keeping the rooms, deleted ones included, in the source's order. Their parent
    // is then set to the new room, as they would otherwise not lead back to it.
    for (int i = 0; i < Rooms.FactCount() && i < ASource->Rooms.FactCount(); ++i) {
        TGraphicRoom *room = Rooms.GetFactItem(i);
        TCalcPointList *points = room->CalcPointList();
        points->AssignAll(*ASource->Rooms.GetFactItem(i)->CalcPointList());
        points->SetupParent(room);
    }
    Doors.AssignAll(ASource->Doors);
    // Results belong to the data they were calculated from, so they are cleared and not copied.
    FXqResultInfo->Clear();
    SetupParentXq();
}

void TGraphicXQ::AssignIsm(const TGraphicXQ *ASource)
{
    QV_CHECK(ASource != nullptr);
    // The lists get new objects: frames of the old ones must not outlive them.
    DropSelection();
    TUndoDisableGuard noUndo(this);
    FCommonIsmOptions = ASource->FCommonIsmOptions;
    FBuildingBorder.AssignAll(ASource->FBuildingBorder);
    FImpassList.AssignAll(ASource->FImpassList);
    FStairList.AssignAll(ASource->FStairList);
    FEntryList.AssignAll(ASource->FEntryList);
    FInspectorList.AssignAll(ASource->FInspectorList);
    FSizeList.AssignAll(ASource->FSizeList);
    // Safe areas, like groups, are filled before the persons, who refer to them.
    FSafeAreaList.AssignAll(ASource->FSafeAreaList);
    // Groups before persons: a person's group is found by its ID.
    FPersonGroupList.AssignAll(ASource->FPersonGroupList);
    FPersonList.AssignAll(ASource->FPersonList);
    FIsmOptions->Assign(ASource->FIsmOptions.get());
    FIsmResultInfo->Clear();
    SetupParentIsm();
}

// ---------------------------------------------------------------------------------------------
// Queries

TTDItemType TGraphicXQ::GetItemType(const TClonableObject *AObj) const
{
    if (AObj == nullptr)
        return itNone;
    if (dynamic_cast<const TFloor *>(AObj) != nullptr)
        return it_XQFloor;
    // A union is also a TGraphicRoom, so it has to be tested before the room, or each union would
    // be reported as a room.
    if (dynamic_cast<const TRoomUnion *>(AObj) != nullptr)
        return it_XQUnion;
    if (dynamic_cast<const TGraphicRoom *>(AObj) != nullptr)
        return it_XQRoom;
    if (const auto *door = dynamic_cast<const TGraphicDoor *>(AObj)) {
        // Door and opening share one item type, and a window has its own. Any other ProemType
        // gives itNone, although the object is a door.
        switch (door->ProemType) {
        case ptWindow:
            return it_XQWindow;
        case ptDoor:
        case ptOpening:
            return it_XQDoor;
        default:
            return itNone;
        }
    }
    if (dynamic_cast<const TCalcPoint *>(AObj) != nullptr)
        return it_XQCalcPoint;
    if (dynamic_cast<const TBuildingBorder *>(AObj) != nullptr)
        return it_ISMBorder;
    if (dynamic_cast<const TXqPerson *>(AObj) != nullptr)
        return it_ISMPerson;
    if (dynamic_cast<const TSafeArea *>(AObj) != nullptr)
        return it_ISMSafe;
    if (dynamic_cast<const TImpassableObstacle *>(AObj) != nullptr)
        return it_ISMImpass;
    // A ramp is a flight: test it first.
    if (dynamic_cast<const TRamp *>(AObj) != nullptr)
        return it_ISMRamp;
    if (dynamic_cast<const TStairWay *>(AObj) != nullptr)
        return it_ISMStair;
    if (dynamic_cast<const TEntryWay *>(AObj) != nullptr)
        return it_ISMEntry;
    if (dynamic_cast<const TXqInspector *>(AObj) != nullptr)
        return it_ISMInspector;
    if (dynamic_cast<const TXqSize *>(AObj) != nullptr)
        return it_ISMSize;
    if (dynamic_cast<const TXQPersonGroup *>(AObj) != nullptr)
        return it_ISMGroup;
    return itNone;
}

double TGraphicXQ::GetSForRoom(const TGraphicRoom *ARoom, bool WithUnion) const
{
    if (ARoom == nullptr)
        return 0;
    // A floor without a scale gives 0 as the scale value passed to GetS. With WithUnion a room in
    // a union answers with the area of the whole union.
    const TScale *scale = FloorScale(ARoom->Floor());
    const double s = scale == nullptr ? 0 : scale->Scale();
    if (WithUnion && ARoom->InUnion())
        return ARoom->UnionRoom()->GetS(s);
    return ARoom->GetS(s);
}

int TGraphicXQ::FireRoomIdxInCalc()
{
    // The index counts only the rooms in the calculation, so it differs from the position in Rooms
    // as soon as an earlier room is left out.
    return FFireRoom == nullptr ? -1 : Rooms.IndexOfInCalc(FFireRoom);
}

QString TGraphicXQ::GetRoomNameInCalc(int roomnum)
{
    if (roomnum < 0 || roomnum >= Rooms.InCalcCount())
        return QString();
    // A room without a name is shown by its zero-based number: an unnamed room at index 3 gives
    // "3". A number outside the calculated rooms gives an empty text.
    const QString name = Rooms.GetItemInCalc(roomnum)->Name();
    return name.isEmpty() ? QString::number(roomnum) : name;
}

int TGraphicXQ::CalcPointCount()
{
    int result = 0;
    for (TGraphicRoom *room : Rooms)
        result += room->CalcPointList()->Count();
    return result;
}

TCalcPoint *TGraphicXQ::GetCalcPoint(int AFloorIndex, int APointIndex)
{
    if (APointIndex < 0)
        return nullptr;
    // Points are numbered through the floor's rooms in list order. With rooms of 2, 0 and 3
    // points, index 3 passes the first two rooms at position 2 and gives the second point of the
    // third. A room over several floors is counted on each of them.
    int position = 0;
    for (TGraphicRoom *room : Rooms) {
        if (!room->InFloor(AFloorIndex))
            continue;
        TCalcPointList *points = room->CalcPointList();
        const int count = points->Count();
        if (APointIndex < position + count)
            return points->GetItem(APointIndex - position);
        position += count;
    }
    return nullptr;
}

// The reverse of GetCalcPoint, but for the active floor only: it answers -1 for a point whose room
// is not on that floor. Both must pass over the same rooms in the same order, or an index would
// lead to another point.
int TGraphicXQ::IndexOfCalPoint(const TCalcPoint *ACalcPoint)
{
    if (ACalcPoint == nullptr)
        return -1;
    const auto *owner = dynamic_cast<const TGraphicRoom *>(ACalcPoint->Parent());
    const int floor = ActiveFloor();
    if (owner == nullptr || !owner->InFloor(floor))
        return -1;
    int position = 0;
    for (TGraphicRoom *room : Rooms) {
        if (!room->InFloor(floor))
            continue;
        TCalcPointList *points = room->CalcPointList();
        if (room == owner) {
            const int index = points->IndexOf(ACalcPoint);
            return index < 0 ? -1 : position + index;
        }
        position += points->Count();
    }
    return -1;
}

QString TGraphicXQ::GetCalcPointsStr()
{
    QString result;
    for (TGraphicRoom *room : Rooms) {
        for (TCalcPoint *point : *room->CalcPointList()) {
            if (!result.isEmpty())
                result += QStringLiteral(", ");
            result += point->Name() + QStringLiteral(" / ") + room->Name() + QStringLiteral(" / ") +
                      FloatToShortStr(point->Hr()) + QStringLiteral(" м");
        }
        // The length is looked at after a whole room and not after each point, so a room is never
        // cut in the middle and the text can grow past 700 characters.
        if (result.size() > 700) {
            result += QStringLiteral(", ...");
            break;
        }
    }
    return result;
}

TConnectingRooms TGraphicXQ::GetConnectingRooms(const TGraphicDoor *Adoor, bool IsFull)
{
    // Builds the grid for this one door. To ask for many doors, keep one TDoorRooms and call Find
    // on it, as long as the rooms stay as they are.
    return TDoorRooms(*this, IsFull).Find(Adoor);
}

TDoorRooms::TDoorRooms(TGraphicXQ &APlan, bool AIsFull)
{
    // The indexes Find answers are positions in this sequence: in Rooms when AIsFull, else among
    // the rooms in the calculation. Rooms added, moved or removed later make the object out of
    // date.
    const int count = AIsFull ? APlan.Rooms.Count() : APlan.Rooms.InCalcCount();
    FRooms.reserve(size_t(count));
    std::vector<QRect> bounds;
    bounds.reserve(size_t(count));
    std::vector<int> sides;
    for (int i = 0; i < count; ++i) {
        TGraphicRoom *room = AIsFull ? APlan.Rooms.GetItem(i) : APlan.Rooms.GetItemInCalc(i);
        FRooms.push_back(room);
        // A pixel more all round: a corner on the room's edge lies in its cells.
        const QRect r = room->BoundsRect().normalized().adjusted(-1, -1, 1, 1);
        bounds.push_back(r);
        FArea = FArea.united(r);
        sides.push_back(std::max(r.width(), r.height()));
    }
    if (FRooms.empty())
        return;
    // Cells about the size of a typical room, and not many more than there are rooms.
    std::nth_element(sides.begin(), sides.begin() + std::ptrdiff_t(sides.size() / 2), sides.end());
    FCell = std::max(1, sides[sides.size() / 2]);
    const auto cellsOf = [this](int ACell) {
        return (qint64(FArea.width()) / ACell + 1) * (qint64(FArea.height()) / ACell + 1);
    };
    // Doubles the cell until the grid is small enough. Ten rooms allow 1064 cells: an area of
    // 10000 by 10000 with cells of 100 needs 101 x 101 = 10201, with 200 it is 2601, and with 400
    // it is 676, which fits.
    while (cellsOf(FCell) > 4 * qint64(FRooms.size()) + 1024)
        FCell *= 2;
    FColumns = FArea.width() / FCell + 1;
    const int rows = FArea.height() / FCell + 1;
    // A room over more than a few hundred cells is looked at for every door instead.
    constexpr qint64 MaxRoomCells = 256;
    // Gives the first and last column and row a rectangle covers, both included, and the number of
    // cells. With cells of 50, a room from 40 to 120 within the area covers columns 0 to 2. Since
    // FArea unites all bounds, the indexes stay inside the grid.
    const auto span = [&](const QRect &ARect, int &AX0, int &AY0, int &AX1, int &AY1) {
        AX0 = (ARect.left() - FArea.left()) / FCell;
        AY0 = (ARect.top() - FArea.top()) / FCell;
        AX1 = (ARect.right() - FArea.left()) / FCell;
        AY1 = (ARect.bottom() - FArea.top()) / FCell;
        return qint64(AX1 - AX0 + 1) * (AY1 - AY0 + 1);
    };
    FCellStart.assign(size_t(FColumns) * size_t(rows) + 1, 0);
    // The first pass counts the rooms of each cell, the second writes them into one shared array.
    // Counts are kept one place further on, so that summing turns them into starts: cells with 2,
    // 0 and 1 rooms give 0, 2, 0, 1 and then 0, 2, 2, 3, where cell c owns the places from entry c
    // up to entry c + 1.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int> filled;
        if (pass == 1) {
            for (size_t c = 1; c < FCellStart.size(); ++c)
                FCellStart[c] += FCellStart[c - 1];
            FCellRooms.resize(size_t(FCellStart.back()));
            // Holds the next free place of each cell, apart from FCellStart, which must keep the
            // starts for Find.
            filled.assign(FCellStart.begin(), FCellStart.end() - 1);
        }
        for (int i = 0; i < int(FRooms.size()); ++i) {
            int x0, y0, x1, y1;
            if (span(bounds[size_t(i)], x0, y0, x1, y1) > MaxRoomCells) {
                // Noted in the first pass only, or the room would stand in the list twice; both
                // passes must skip the same rooms for the counts to match what is written.
                if (pass == 0)
                    FEverywhere.push_back(i);
                continue;
            }
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const size_t c = size_t(y) * size_t(FColumns) + size_t(x);
                    if (pass == 0)
                        ++FCellStart[c + 1];
                    else
                        FCellRooms[size_t(filled[c]++)] = i; // rooms in ascending order
                }
        }
    }
}

TConnectingRooms TDoorRooms::Find(const TGraphicDoor *ADoor) const
{
    TConnectingRooms result;
    if (ADoor == nullptr || FRooms.empty())
        return result;
    // The rooms that may hold a corner of the door, in room order.
    std::vector<int> near = FEverywhere;
    for (const QPoint &p : ADoor->Bounds) {
        // A corner outside the united bounds touches no room, and its cell index would lie outside
        // the grid.
        if (!FArea.contains(p))
            continue;
        const size_t c =
            size_t((p.y() - FArea.top()) / FCell) * size_t(FColumns) + size_t((p.x() - FArea.left()) / FCell);
        near.insert(near.end(), FCellRooms.begin() + FCellStart[c], FCellRooms.begin() + FCellStart[c + 1]);
    }
    // Several corners can share a cell or a room. Sorting brings back the room order and puts
    // doubles side by side: 5, 2, 2, 7 becomes 2, 5, 7. The order matters because the search stops
    // at four rooms and so keeps the earliest.
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    for (const int i : near) {
        if (result.size() >= 4)
            break;
        const TGraphicRoom *room = FRooms[size_t(i)];
        // The spans of floors must overlap: a room on floors 1 to 2 is considered for a door on
        // floor 2 but not for one on floor 3.
        if (room->GetTopFloor() < ADoor->Floor() || ADoor->GetTopFloor() < room->Floor())
            continue;
        // The grid only narrows the choice; whether a corner really lies in the room is decided
        // here.
        const bool touches = std::any_of(ADoor->Bounds.begin(), ADoor->Bounds.end(),
                                         [room](const QPoint &p) { return room->InPlace(p); });
        if (touches)
            result.append(i);
    }
    return result;
}

bool TGraphicXQ::IsRoomExists(const TGraphicRoom *ExceptRoom, const QString &RoomName)
{
    // ExceptRoom lets a room be renamed without clashing with itself. Names that differ only in
    // case count as the same.
    for (TGraphicRoom *room : Rooms) {
        if (room != ExceptRoom &&
            QString::localeAwareCompare(room->Name().toLower(), RoomName.toLower()) == 0)
            return true;
    }
    return false;
}

namespace {

// The smallest k >= (distinct names + 1) whose decimal text is not among the names.
QString FirstFreeNumber(const QSet<QString> &ANames)
{
    // With the names "1", "2" and "4" the search starts at 4, finds it taken and gives "5"; the
    // gap at 3 is not filled. It ends because the names are finite in number.
    qint64 k = ANames.size() + 1;
    while (ANames.contains(QString::number(k)))
        ++k;
    return QString::number(k);
}

} // namespace

QString TGraphicXQ::GetNewRoomName()
{
    QSet<QString> names;
    for (TGraphicRoom *room : Rooms)
        names.insert(room->Name());
    return FirstFreeNumber(names);
}

QString TGraphicXQ::GetNewCalcPointName()
{
    QSet<QString> names;
    for (TCalcPoint *point : AllCalcPoints())
        names.insert(point->Name());
    return FirstFreeNumber(names);
}

QList<TCalcPoint *> TGraphicXQ::AllCalcPoints()
{
    QList<TCalcPoint *> result;
    for (TGraphicRoom *room : Rooms)
        for (TCalcPoint *point : *room->CalcPointList())
            result.append(point);
    return result;
}

bool TGraphicXQ::IsFloorHasFireRoom(int AFloorIndex) const
{
    return TClonableObject::IsAlive(FFireRoom) && FFireRoom->InFloor(AFloorIndex);
}

bool TGraphicXQ::IsFloorHasCalcPoint(int AFloorIndex)
{
    for (TGraphicRoom *room : Rooms)
        if (room->InFloor(AFloorIndex) && room->CalcPointList()->Count() > 0)
            return true;
    return false;
}

QList<double> TGraphicXQ::MaxHeightFloors()
{
    // The result has one entry for each floor, 0 where no room counts. Rooms over several floors
    // are left out, so heights of 3.0 and 3.5 beside a two-floor room of 7.0 give 3.5.
    QList<double> result(FloorCount(), 0.0);
    for (TGraphicRoom *room : Rooms) {
        if (room->ActiveFloorCount() > 1)
            continue;
        const int floor = room->Floor();
        if (floor < 0 || floor >= result.size())
            continue;
        result[floor] = std::max(result[floor], room->Height);
    }
    return result;
}

QRect TGraphicXQ::CalcExportRect(int AFloorIndex, bool AIsRoom, bool AIsDoors, bool AIsImg)
{
    // Left and top start at the largest value so that the first rectangle sets them; right and
    // bottom start at 0 and never fall below it. If nothing was united, left and top are put back
    // to 0 and the result is built from four zeros.
    int left = INT_MAX, top = INT_MAX, right = 0, bottom = 0;
    const auto unite = [&](const QRect &r) {
        left = std::min(left, r.x());
        top = std::min(top, r.y());
        right = std::max(right, RectRight(r));
        bottom = std::max(bottom, RectBottom(r));
    };
    if (AIsRoom)
        for (TGraphicRoom *room : Rooms)
            if (room->InFloor(AFloorIndex))
                unite(room->BoundsRect());
    if (AIsDoors)
        for (TGraphicDoor *door : Doors)
            if (door->InFloor(AFloorIndex))
                unite(door->BoundsRect());
    if (AIsImg && FFloorList != nullptr && FFloorList->AllowIndex(AFloorIndex)) {
        TFloor *floor = FFloorList->GetItem(AFloorIndex);
        if (floor->IsBackgImgExists()) {
            const TFloatRect &loc = floor->Location();
            unite(RoundFloatRect(QRectF(QPointF(loc.Left, loc.Top), QPointF(loc.Right, loc.Bottom))));
        }
    }
    if (left == INT_MAX)
        left = 0;
    if (top == INT_MAX)
        top = 0;
    return RectFromEdges(left, top, right, bottom);
}

TPolygons TGraphicXQ::GetUnionBounds(const TRoomUnion *AUnionRoom)
{
    TPolygons result;
    if (!TClonableObject::IsAlive(AUnionRoom))
        return result;
    TPolygons doors;
    TPolygons rooms;
    for (TGraphicDoor *door : Doors)
        if (door->UnionRoom() == AUnionRoom && door->ProemType != ptWindow)
            doors.append(door->Bounds);
    for (int i = 0; i < AUnionRoom->Count(); ++i) {
        TGraphicRoom *room = AUnionRoom->GetItems(i);
        if (room->IsAlive())
            rooms.append(room->Bounds);
    }
    const TPolygons merged = UnionPolygons(doors + rooms, 0);
    // One merged outline is the whole answer. If the parts do not join into one, the doors and
    // rooms are returned as separate polygons instead.
    if (merged.size() == 1)
        return merged;
    // The door is taken by value, since it is replaced step by step by the first polygon each
    // operation with a room gives. When nothing is left, the door is emptied and the other rooms
    // need no look.
    for (QPolygon door : doors) {
        for (const QPolygon &room : rooms) {
            const TPolygons rest = PolygonBoolean(2, door, room, 1);
            if (rest.isEmpty()) {
                door.clear();
                break;
            }
            door = rest.first();
        }
        result.append(door);
    }
    result += rooms;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Individual-flow queries

bool TGraphicXQ::IsEmptyIsm()
{
    // Rooms and doors do not count here: a plan that has only these is still empty for the
    // individual-flow model.
    return FBuildingBorder.IsEmpty() && FPersonList.IsEmpty() && FSafeAreaList.IsEmpty() &&
           FImpassList.IsEmpty() && FStairList.IsEmpty() && FEntryList.IsEmpty() &&
           FInspectorList.IsEmpty() && FSizeList.IsEmpty() && FPersonGroupList.IsEmpty();
}

QRect TGraphicXQ::CalcModellingArea(int AFloorIndex, quint8 ALevel)
{
    TBoundsAccumulator acc;
    const auto add = [&acc](const QRect &r) {
        if (!r.isNull())
            acc.Add(r);
    };
    // A level above 0 on a given floor has only entries and stairs, and their bounds are returned
    // as they are, without the margin and without the cut to the picture that the general case
    // applies below.
    if (AFloorIndex >= 0 && ALevel > 0) {
        add(FEntryList.BoundsRect(AFloorIndex, ALevel));
        add(FStairList.BoundsRect(AFloorIndex, ALevel, true));
        return acc.Rect();
    }
    add(Rooms.BoundsRect(AFloorIndex));
    add(Doors.BoundsRect(AFloorIndex));
    add(FSafeAreaList.BoundsRect(AFloorIndex));
    // The border is taken whatever floor is asked for, hence -1 in place of AFloorIndex.
    add(FBuildingBorder.BoundsRect(-1));
    add(FImpassList.BoundsRect(AFloorIndex));
    add(FEntryList.BoundsRect(AFloorIndex));
    add(FStairList.BoundsRect(AFloorIndex, ALevel, true));
    add(FInspectorList.BoundsRect(AFloorIndex));
    add(FSizeList.BoundsRect(AFloorIndex));
    for (TXqPerson *person : FPersonList)
        if (AFloorIndex == -1 || person->VisibleInFloor(AFloorIndex))
            add(PersonBounds(person, AFloorIndex));
    if (acc.IsEmpty())
        return QRect();
    // A margin of 30 pixels goes round everything found, and what then sticks out of the largest
    // picture is cut off.
    const QRect grown = acc.Rect().adjusted(-30, -30, 30, 30);
    return grown.intersected(GetMaxBitmapRect());
}

QRect TGraphicXQ::PersonBounds(const TXqPerson *APerson, int AFloorIndex) const
{
    QV_CHECK(APerson != nullptr);
    // A negative index means the person's own floor. The size of the rectangle depends on the
    // scale of the floor, so the same person can have different bounds on different floors.
    const int floor = AFloorIndex < 0 ? APerson->Floor() : AFloorIndex;
    QV_CHECK(floor < FloorCount());
    const TScale *scale = FloorScale(floor);
    return APerson->ClipRect(scale == nullptr ? 0 : scale->Scale());
}

TXqPerson *TGraphicXQ::PersonInPoint(const QPoint &APoint, int AFloorIndex)
{
    // Where persons overlap, the first in list order is found. A negative floor index searches all
    // floors and measures each person by the scale of their own.
    for (TXqPerson *person : FPersonList) {
        if (AFloorIndex >= 0 && !person->VisibleInFloor(AFloorIndex))
            continue;
        // QRect::contains takes the far edges as outside, as wanted here.
        if (PersonBounds(person, AFloorIndex).contains(APoint))
            return person;
    }
    return nullptr;
}

TXqPerson *TGraphicXQ::PersonInRect(const QRect &ARect, int AFloorIndex)
{
    for (TXqPerson *person : FPersonList) {
        if (AFloorIndex >= 0 && !person->VisibleInFloor(AFloorIndex))
            continue;
        if (PersonBounds(person, AFloorIndex).intersects(ARect))
            return person;
    }
    return nullptr;
}

bool TGraphicXQ::PersonInFireSite(const TXqPerson *APerson, bool AUseUnionRoom) const
{
    if (APerson == nullptr || !TClonableObject::IsAlive(FFireRoom))
        return false;
    const TGraphicRoom *site = FFireRoom;
    // A union is a room too, so it can stand in for the fire room: with AUseUnionRoom a person
    // anywhere in the union counts as being at the fire. Only the start position is tested, not
    // the person's whole outline.
    if (AUseUnionRoom && FFireRoom->InUnion())
        site = FFireRoom->UnionRoom();
    return site->InFloor(APerson->Floor()) && site->InPlace(APerson->StartPos());
}

bool TGraphicXQ::IsPersonPosValid(const TXqPerson *APerson)
{
    if (APerson == nullptr)
        return false;
    const int floor = APerson->Floor();
    const QRect bounds = PersonBounds(APerson, floor);
    // An obstacle touching the person's bounds on the same floor rules the position out, whatever
    // room it is in, so this comes before the search for a place.
    for (TImpassableObstacle *obstacle : FImpassList)
        if (obstacle->InFloor(floor) && PolygonTouchesRect(obstacle->Bounds, bounds))
            return false;
    const QPoint pos = APerson->StartPos();
    const TXqPolygonObject *place = nullptr;
    const auto findIn = [&](auto &AList) {
        for (auto *item : AList)
            if (place == nullptr && item->InFloor(floor) && item->InPlace(pos))
                place = item;
    };
    // The first room holding the start position is taken, then a stair, then an entry. The
    // person's bounds must also fit that one place, so somebody standing across the edge of two
    // rooms is not valid.
    findIn(Rooms);
    if (place == nullptr)
        findIn(FStairList);
    if (place == nullptr)
        findIn(FEntryList);
    return place != nullptr && place->InPlace(bounds);
}

void TGraphicXQ::ClearISMResult()
{
    // The persons' histories are reset with the results, so that no path from an earlier run stays
    // behind; DelFloor resets them as well.
    FIsmResultInfo->Clear();
    FPersonList.InitHistory(true);
}
