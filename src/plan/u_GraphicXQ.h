#pragma once
// The fire plan of one model variant: the rooms, doors, unions and calculation points of the
// zone model on the project's shared floors, the per-variant state of each floor, the zone-model
// options, the editor state and the editing operations. The unit is split by topic: the plan
// itself (u_GraphicXQ.cpp), its editing (u_GraphicXQ_Edit.cpp), the selection and frame edits
// (u_GraphicXQ_Select.cpp), copy and paste (u_GraphicCopy.cpp); further topics add their own
// source files. Message boxes and dialogs reach the user through the hooks below, so nothing
// here needs a widget. Everything here is used from the GUI thread only.
#include "base/misc_Geometry.h"
#include "base/uResultInfo.h"
#include "base/u_BaseObjects.h"
#include "base/u_Floors.h"
#include "base/u_ModelTypes.h"
#include "base/u_ScopeGuards.h"
#include "plan/SelectUtils.h"
#include "plan/u_XqClasses.h"
#include "plan/u_XqIsmClasses.h"
#include "zone/u_OvindraParams.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TGraphicXQ;
class TFloorInScenarioDict;
class TGraphicCopy;

// ---- Per-variant floor state --------------------------------------------------------------------

// The state of one shared floor inside one model variant. Its InCalc flag says whether the floor
// takes part in this variant's calculation; its parent is the shared floor, so a deleted floor
// takes its state (and every plan object on it) along.
class TFloorInScenario : public TClonableObject {
public:
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    void NeedUpdate() override;

    TFloorInScenarioDict *ListExt() const { return FListExt; }

private:
    friend class TFloorInScenarioDict;
    TFloorInScenarioDict *FListExt = nullptr; // not owned
};

// Shared floor -> its state in this variant; owns the states.
class TFloorInScenarioDict {
public:
    using TNotifyEvent = std::function<void(TFloorInScenarioDict *ASender)>;

    TFloorInScenarioDict() = default;
    TFloorInScenarioDict(const TFloorInScenarioDict &) = delete;
    TFloorInScenarioDict &operator=(const TFloorInScenarioDict &) = delete;

    TNotifyEvent OnNeedUpdate;

    // A floor that already has a state is a programming error.
    TFloorInScenario *AddFloor(TFloor *Key);
    TFloorInScenario *Find(const TFloor *Key) const;
    bool ContainsKey(const TFloor *Key) const { return FItems.count(Key) != 0; }
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear() { FItems.clear(); }
    // Clones of every state of ASource under the same floors.
    void Assign(const TFloorInScenarioDict &ASource);

private:
    std::unordered_map<const TFloor *, std::unique_ptr<TFloorInScenario>> FItems;
};

// ---- Zone-model options of a variant ------------------------------------------------------------

// How the maximum fire area is found: 1, 2 or 4 times the fire room's area, or ModelParams.FpMax.
enum TFpMaxIndex : int { fpmSquare1 = 0, fpmSquare2 = 1, fpmSquare4 = 2, fpmCustom = 3 };

class TXQOptions : public TModelOptions {
public:
    TXQOptions();

    TModelParams ModelParams;

    TModelParamsEx *ModelParamsEx() const { return FModelParamsEx.get(); }
    int GorNagruzkaId() const { return FGorNagruzkaId; }
    void SetGorNagruzkaId(int Value) { FGorNagruzkaId = Value; }
    TFpMaxIndex MaxFireSquareIndex() const { return FMaxFireSquareIndex; }
    void SetMaxFireSquareIndex(TFpMaxIndex Value) { FMaxFireSquareIndex = Value; }

    // The parameter record is zeroed; with AsDefault it takes the defaults of a new plan.
    // ModelParamsEx keeps its values.
    void Clear(bool AsDefault) override;
    void Assign(const TModelOptions *ASource) override;
    // The values that change a calculation's result; the defaults of new objects do not count.
    bool SameAs(const TModelOptions *AOther) const override;

private:
    std::unique_ptr<TModelParamsEx> FModelParamsEx;
    int FGorNagruzkaId = 0;
    TFpMaxIndex FMaxFireSquareIndex = fpmSquare1;
};

class TXqResultInfo : public TResultInfo {};

// Indexes of the rooms a door touches.
using TConnectingRooms = QList<int>;

// The message callback of the plan's checks: the text, the object it is about (or nullptr) and
// whether it is a question. For a question True means that the calculation is not to go on.
using TShowMessageProc =
    std::function<bool(const QString &AText, TClonableObject *AObject, bool AIsQuestion)>;

// A message box of the plan. For a question the answer is True for "Yes".
enum TPlanMessageType : int { pmtInformation = 0, pmtWarning = 1, pmtError = 2, pmtQuestion = 3 };

// ---- Room mark in the selection ----------------------------------------------------------------

// Selection frames hold plan objects; a room's name label is not one, so its frame holds this
// stand-in for the label of Room. The plan keeps one per room for its own lifetime.
class TRoomMarkRef : public TClonableObject {
public:
    explicit TRoomMarkRef(TGraphicRoom *ARoom) : FRoom(ARoom) {}
    TGraphicRoom *Room() const { return FRoom; }
    TMarkRoom *Mark() const { return FRoom->Mark(); }
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;

private:
    TGraphicRoom *FRoom; // not owned
};

// ---- Editor state -------------------------------------------------------------------------------

// What a click on the plan does; the Rect states build the same object as their sister state in
// rectangle mode. Carried in tool actions: never reorder.
enum TState : int {
    stDraw = 0,
    stAddNewRoom,
    stAddNewRoomRect,
    stAddNewDoor,
    stAddNewDoorRect,
    stAddNewWindow,
    stAddNewWindowRect,
    stAddNewCalcPoint,
    stBkg,
    stBkgRot,
    stSetScale,
    stEditPosition,
    stDelete,
    stAddPerson,
    stAddPersonGroup,
    stAddSafeArea,
    stAddBuildingBorder,
    stAddBuildingBorderRect,
    stAddImpassableObstacle,
    stAddImpassableObstacleRect,
    stAddStair,
    stAddRamp,
    stAddEntry,
    stAddEntryRect,
    stAddInspector,
    stAddSize,
};

// ---- The plan -----------------------------------------------------------------------------------

class TGraphicXQ : public TClonableObject {
public:
    using TNotifyEvent = std::function<void(TGraphicXQ *ASender)>;
    using TRandomProc = std::function<int(int ARange)>;

    TGraphicXQ(TFloorList *AFloorList, TAbstractMapping *AMapping);
    ~TGraphicXQ() override;

    // A plan is never made through the generic factory.
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    void Assign(const TClonableObject *ASource) override;
    void AssignAll(const TClonableObject *ASource) override;

    // ---- virtual operations ----
    virtual void DoOnNeedRedraw();
    // The selection asks whether a frame may take its new shape or place.
    virtual void SelectionCanChange(TSelectionItem *Sender, TClonableObject *AObject,
                                    TSelectionChangeState AState, bool &AValid);
    // The selection tells that a frame change stood; the object follows its frame.
    virtual void SelectionAfterChange(TSelectionItem *Sender, TClonableObject *AObject,
                                      TSelectionChangeState AState, int ADX, int ADY);
    virtual void CreateNewObject(std::unique_ptr<TXqGraphicObject> &AObject, bool &Valid);
    virtual void CommitNewObject(std::unique_ptr<TXqGraphicObject> &AObject, int ACount, bool &Valid);
    // Shown when a new outline of a fair size crosses itself or repeats a corner.
    static QString NewObjectOutlineMessage();

    // ---- events and hooks ----
    TNotifyEvent OnNeedRedraw;
    TObjectSelectEvent OnObjectSelect;
    TObjectChangeEvent OnObjectChange;
    TObjectEditEvent OnObjectEdit;
    // An edit of many objects announces each of them, and those who follow the plan update once
    // for them all: the edit holds an update bracket over the plan (TUpdateBracket), which opens
    // and closes the owner's own bracket through these hooks.
    std::function<void()> OnBeginUpdate;
    std::function<void()> OnEndUpdate;
    void BeginUpdate()
    {
        if (OnBeginUpdate)
            OnBeginUpdate();
    }
    void EndUpdate()
    {
        if (OnEndUpdate)
            OnEndUpdate();
    }
    // A uniform random number in 0 .. ARange - 1; a global generator when not set.
    TRandomProc RandomProc;

    // ---- lists ----
    TGraphicRoomList Rooms;
    TGraphicDoorList Doors;
    TRoomUnionList &RoomUnionList() { return FRoomUnionList; }
    TXqIsmGraphicConstructor *NewObject() const { return FNewObject.get(); }
    // The selection frames, supplied by the owning model variant (not owned; may be nullptr).
    // Setting one routes its OnCanChange/OnAfterChange to SelectionCanChange and
    // SelectionAfterChange. The selection must outlive the plan or be set to nullptr first.
    TCustomSelection *Selection() const { return FSelection; }
    void SetSelection(TCustomSelection *Value);
    TBuildingBorderList &BuildingBorder() { return FBuildingBorder; }
    TXqPersonList &PersonList() { return FPersonList; }
    TSafeAreaList &SafeAreaList() { return FSafeAreaList; }
    TImpassList &ImpassList() { return FImpassList; }
    TStairList &StairList() { return FStairList; }
    TEntryList &EntryList() { return FEntryList; }
    TXqInspectorList &InspectorList() { return FInspectorList; }
    TXqSizeList &SizeList() { return FSizeList; }
    TXqPersonGroupList &PersonGroupList() { return FPersonGroupList; }
    // Path of the old binary file last read or written.
    QString SavedFileName;

    // ---- properties ----
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    TGraphicRoom *FireRoom() const { return FFireRoom; }
    void SetFireRoom(TGraphicRoom *Value) { StoreFireRoom(Value); }
    bool NeedSave() const { return FNeedSave; }
    void SetNeedSave(bool Value) { FNeedSave = Value; }
    TFloorList *FloorList() const { return FFloorList; }
    TAbstractMapping *Mapping() const { return FMapping; }
    TCommonXQOptions *CommonXqOptions() const { return FCommonXqOptions; }
    void SetCommonXqOptions(TCommonXQOptions *Value) { FCommonXqOptions = Value; }
    TXQOptions *XQOptions() const { return FXQOptions.get(); }
    TXqResultInfo *XqResultInfo() const { return FXqResultInfo.get(); }
    TCommonISMOptions *CommonIsmOptions() const { return FCommonIsmOptions; }
    void SetCommonIsmOptions(TCommonISMOptions *Value) { FCommonIsmOptions = Value; }
    TIsmOptions *IsmOptions() const { return FIsmOptions.get(); }
    TIsmResultInfo *IsmResultInfo() const { return FIsmResultInfo.get(); }
    TState State() const { return Fstate; }
    void SetState(TState Value);

    // ---- life cycle ----
    void Clear();

    // ---- floors ----
    int ActiveFloor() const;
    void SetActiveFloor(int AFloorNumber);
    TFloor *ActiveFloorObj() const;
    TFloorInScenario *ActiveFloorLocal();
    TScale *Scale() const;
    int FloorCount() const;
    void SetFloorCount(int Value) { StoreFloorCount(Value); }
    void StoreFloorCount(int Value);
    void AddFloor();
    bool MoveFloor(int AFloor, int AFloorTag, bool AOnlyCheck);
    void DelFloor(int AIndex, bool IsOnlyItems);
    void DelBackgImg(int AFloor, bool IsClearLocation);
    void ScaleToOther(TScale *AScale, bool AForce);
    TFloorInScenario *FloorLocal(TFloor *AFloor) { return GetFloorLocal(AFloor); }
    TFloorInScenario *GetFloorLocal(TFloor *AFloor);
    bool GetInCalcFloor(int AFloorIndex, int ACount);
    void SetInCalcFloor(int AFloorIndex, bool AValue);
    void GetInCalcRoom(TGraphicRoom *ASender, bool &AInCalc);

    // ---- change handlers ----
    void FloorNeedUpdate(void *Sender);
    void RoomNeedUpdate();
    void SetupParent(TClonableObject *AObject);
    // SetupParent for an object known to be a plan object other than a calculation point.
    void SetupFloorParent(TXqGraphicObject *AObject);
    void SetupParentXq();
    void SetupParentIsm();
    void UpdateVariables();

    // ---- events ----
    void DoObjectChange(TChangeType AChangeType, TTDItemType AObjectType, TClonableObject *AObject);
    void DoObjectSelect(TTDItemType AObjectType, int AObjectIndex);
    bool DoObjectEdit(TTDItemType AObjectType, TClonableObject *AObject, TSyncableObjectList *AObjectList);
    void ReDraw() { DoOnNeedRedraw(); }
    // A message box through the installed prompts (base/u_UserPrompts.h): a question with Yes and
    // No (True for Yes), anything else a message with OK (True). Empty caption: the program's title.
    bool ShowPlanMessage(TPlanMessageType AType, const QString &ACaption, const QString &AText) const;

    // ---- copies between variants ----
    void CopyFrom(const TGraphicXQ *ASrc);
    void AssignXq(const TGraphicXQ *ASource);
    void AssignIsm(const TGraphicXQ *ASource);

    // ---- queries ----
    TTDItemType GetItemType(const TClonableObject *AObj) const;
    double GetSForRoom(const TGraphicRoom *ARoom, bool WithUnion) const;
    int FireRoomIdxInCalc();
    QString GetRoomNameInCalc(int roomnum);
    int CalcPointCount();
    // The point at APointIndex counting the points of the floor's rooms in room order; nullptr
    // past the end.
    TCalcPoint *GetCalcPoint(int AFloorIndex, int APointIndex);
    int IndexOfCalPoint(const TCalcPoint *ACalcPoint);
    QString GetCalcPointsStr();
    TConnectingRooms GetConnectingRooms(const TGraphicDoor *Adoor, bool IsFull);
    bool IsRoomExists(const TGraphicRoom *ExceptRoom, const QString &RoomName);
    QString GetNewRoomName();
    QString GetNewCalcPointName();
    bool IsFloorHasFireRoom(int AFloorIndex) const;
    bool IsFloorHasCalcPoint(int AFloorIndex);
    QList<double> MaxHeightFloors();
    QRect CalcExportRect(int AFloorIndex, bool AIsRoom, bool AIsDoors, bool AIsImg);
    TPolygons GetUnionBounds(const TRoomUnion *AUnionRoom);
    // None of the nine individual-flow lists holds anything.
    bool IsEmptyIsm();
    QRect CalcModellingArea(int AFloorIndex, quint8 ALevel);
    // The person's square on a floor (its own floor when negative).
    QRect PersonBounds(const TXqPerson *APerson, int AFloorIndex) const;
    TXqPerson *PersonInPoint(const QPoint &APoint, int AFloorIndex);
    // The first person shown on the floor (any floor when negative) whose square meets ARect.
    TXqPerson *PersonInRect(const QRect &ARect, int AFloorIndex);
    bool PersonInFireSite(const TXqPerson *APerson, bool AUseUnionRoom) const;
    // No obstacle meets the person's square, and the room, flight or landing under its start
    // position holds the whole square.
    bool IsPersonPosValid(const TXqPerson *APerson);
    void ClearISMResult();
    // The scale of a floor; nullptr outside the floor list.
    TScale *FloorScale(int AFloorIndex) const;

    // ---- editing ----
    void StartEditRBLayer();
    void EndEditBackgImg(const TFloatRect &ALocation);
    void EndEditRBLayer() { SetState(stDraw); }
    bool SaveRoom(TGraphicRoom *ARoom);
    bool SaveDoor(TGraphicDoor *ADoor);
    // Places copies of the template's base person on free cells of its room or floor; the
    // number of free cells found, or -1 without a room or when the dialog is not accepted.
    int AddMultyPerson(TXqMultyPerson *AMultyPerson, bool AIsDlg);
    void AddPersonGroup(TXQPersonGroup *APersonGroup);
    void DeleteObject(TClonableObject *AObj);
    int DelAllCalcPoint(TGraphicRoom *ARoom);
    // Puts the rooms into one new union, in their order; the selection command passes the
    // selected rooms. False for fewer than two rooms or when none was accepted.
    bool UnionRooms(const QList<TGraphicRoom *> &ARooms);
    // Takes the rooms out of their live unions; True when any was taken out.
    bool UnUnionRooms(const QList<TGraphicRoom *> &ARooms);
    void StoreFireRoom(TGraphicRoom *Value);
    void RenumRooms();
    void RenumberCalcPoints();
    bool EditObject(TClonableObject *AObj);
    // Edits several objects of one kind in one dialog; one object goes to EditObject.
    bool EditObjects(TClonableObject *AFocused, const QList<TSyncableObject *> &AObjects);
    void SetupDefaultRoomParams(double ANewHeight, double ANewStartLux, double ANewGd, double ANewHr,
                                bool AToAll);
    void SetupDefaultDoorParams(bool AIsScenario, double ANewWidth, double ANewHeight, double ANewBottom,
                                double ANewTz, double ANewTv, bool AToAll);

    // ---- shape upkeep after edits ----
    // A polygon object recomputes its outline from its real sizes (a door is left to the door
    // repair); nullptr recomputes every such shape of the floor (all floors when negative).
    bool UpdateScaledObject(int AFloorIndex, TClonableObject *AObj, bool AIsNew);
    // UpdateScaledObject(-1, object) for each of AObjects, objects of the floor AFloorIndex (a
    // selection): the doors look for their rooms among that floor's, and the objects that are
    // no polygons make one pass over every shape between them. True when any changed.
    bool UpdateScaledObjects(int AFloorIndex, const QList<TClonableObject *> &AObjects);
    // A polygon object recomputes its real sizes from its outline.
    bool UpdateSizeScaledObject(TClonableObject *AObj);
    // Repairs the doors of the floor (all floors when negative); True when any changed.
    bool DoorListValidation(int AFloorIndex);

    // Check mode sets the door's Valid; repair mode brings a door into its normal orientation
    // and its drawn width in step with Width (True when it changed).
    bool DoorValidation(TGraphicDoor *ADoor, bool AOnlyCheck, bool AExchangeWidthLength);
    // The check mode for every door of the floor not checked since its last change, the rooms
    // looked for among that floor's: what drawing the floor needs, in one pass.
    void CheckFloorDoors(int AFloorIndex);

    // ---- selection ----
    // Without WithCtrl the selection is emptied first (unless Value is selected already); with
    // WithCtrl a selected object is unselected. A union is selected through its live rooms.
    void SelectObject(TClonableObject *Value, bool WithCtrl, bool AIsTreeUpdate, bool WithISM);
    // The object under the mouse in the editor's fixed search order; with ASelect it is selected.
    TClonableObject *SelectObjectUnderMouse(const QPoint &AMousePos, bool WithCtrl, bool WithISM,
                                            bool ASelect);
    TCalcPoint *MouseInCalcPoint(const QPoint &AMousePos);
    TMarkRoom *MouseInMarkRoom(const QPoint &AMousePos);
    QString GetHintText(const QPoint &APos, bool WithISM);
    // Selects what lies inside the rubber band on the active floor; True when anything is selected.
    bool SelectObjectsInFrame(bool WithIsm);
    // Negative: the active floor.
    void SelectAllInFloor(int AFloorIndex, bool AIsAll);
    // Adds the persons standing in a room, flight, landing or safe area; True when any was added.
    bool SelectPersonInPlace(TClonableObject *APlace, bool AIsTreeUpdate);
    void UnSelectAll();
    // After a drag: brings the moved objects' shapes and the doors up to date.
    bool SelectedObjectsChange();
    bool DelSelect();
    // Empties the selection, selects the object under the mouse and deletes it; True when one was
    // found.
    bool DeleteObjectUnderMouse(const QPoint &AMousePos, bool WithISM);
    bool EditSelectedObjects();
    bool UnionSelectedRooms();
    bool UnUnionSelectedRooms();
    void InCalcEnableSelected() { SetInCalcSelected(true); }
    void InCalcDisableSelected() { SetInCalcSelected(false); }
    // The selected plan objects; a selected room label gives its room.
    void GetSelectedObjects(QList<TClonableObject *> &aList);
    int SelectedRoomCount();
    bool HaveSelected() const;
    bool IsObjectSelected(const TClonableObject *Value) const;
    // Every selected item is a calculation point or has no object; True for an empty selection.
    bool IsOnlyCalcPointsSelected() const;
    void SetIsmCurrentPosIndex(int AIndex);
    // The stand-in of a room's label in the selection.
    TRoomMarkRef *MarkRef(TGraphicRoom *ARoom);

    // ---- copy buffer ----
    void CopyToBuffer(TGraphicCopy *ABuffer);
    // Copies of the buffer's objects onto the active floor, shifted a little; an empty set of
    // kinds takes every kind.
    void PasteFromBuffer(TGraphicCopy *ABuffer, const TTDItemTypes &ARelevItemTypes);

private:
    void SetInCalcSelected(bool AValue);
    // The selected rooms in selection order.
    QList<TGraphicRoom *> SelectedRooms() const;
    // Frame outline and kind of a polygon object.
    void SelectPolygonObject(TXqPolygonObject *AObject);
    // Moves the frames of a person and of a selected room label to their objects.
    void FollowFrame(TClonableObject *AObj);
    // Empties the selection and forgets the label stand-ins (before lists are refilled).
    void DropSelection();
    // A selected object's frame takes its outline again.
    void FrameFollowsOutline(TXqPolygonObject *AObject);
    // Area of a new outline: at least 10 square pixels, else a message and False.
    bool CheckNewObjectSquare(TXqPolygonObject *AObject);
    void AddRoom(std::unique_ptr<TXqGraphicObject> &AObject);
    void AddDoor(std::unique_ptr<TXqGraphicObject> &AObject, TProemType AProemType);
    bool CommitCalcPoint(TCalcPoint *APoint);
    bool CommitIsmObject(TXqGraphicObject *AObject, bool &AValid);
    void CommitMultyPerson(std::unique_ptr<TXqGraphicObject> &AObject, bool &Valid);
    // Appends an individual-flow object to its list; False for another class.
    bool AppendIsmObject(TXqGraphicObject *AObject, TTDItemType &AType);
    void FreeCellsInRoom(TGraphicRoom *ARoom, const QRect &ACell, int AFloor, QList<QRect> &ACells);
    int RandomIndex(int ARange);
    QList<TCalcPoint *> AllCalcPoints();

    bool FVisible = false;
    TGraphicRoom *FFireRoom = nullptr; // an item of Rooms
    TState Fstate = stDraw;
    bool FNeedSave = false;
    TFloorList *FFloorList;     // shared, not owned
    TAbstractMapping *FMapping; // not owned
    int FActiveFloor = 0;
    TCommonXQOptions *FCommonXqOptions = nullptr; // not owned
    TRoomUnionList FRoomUnionList;
    TFloorInScenarioDict FFloorListInner;
    TCustomSelection *FSelection = nullptr; // not owned
    std::unordered_map<const TGraphicRoom *, std::unique_ptr<TRoomMarkRef>> FMarkRefs;
    std::unique_ptr<TXqResultInfo> FXqResultInfo;
    std::unique_ptr<TXQOptions> FXQOptions;
    TCommonISMOptions *FCommonIsmOptions = nullptr; // not owned
    TBuildingBorderList FBuildingBorder;
    TXqPersonList FPersonList;
    TSafeAreaList FSafeAreaList;
    TImpassList FImpassList;
    TStairList FStairList;
    TEntryList FEntryList;
    TXqInspectorList FInspectorList;
    TXqSizeList FSizeList;
    TXqPersonGroupList FPersonGroupList;
    std::unique_ptr<TIsmResultInfo> FIsmResultInfo;
    std::unique_ptr<TIsmOptions> FIsmOptions;
    std::unique_ptr<TXqIsmGraphicConstructor> FNewObject;

    // ---- checks before a calculation, derived quantities, old ".xqt" file ----
public:
    // The zone-model check: the first failing step shows its message (through AShowMsg when
    // given, else the plan's message box) and gives False.
    bool CheckErrors(bool AIsISM, const TShowMessageProc &AShowMsg, bool ACommonCheck);
    bool CheckFloorsScale(bool AEqualAll, const TShowMessageProc &AShowMsg);
    // Two questions the user may overrule; False when the calculation is not to go on.
    bool CheckHeightFloors(const TShowMessageProc &AShowMsg);
    bool CheckErrorsIsm(const TShowMessageProc &AShowMsg, bool ACommonCheck);
    // The live rooms of the union are joined by doors and openings.
    bool CheckUnion(const TRoomUnion *AUnion);
    // Links each door and opening of the floor (all floors when negative) to the union of the two
    // rooms it joins, and unlinks the others; the union's outline then takes in its doors.
    void SetupDoorUnion(int AFloorIndex);
    // The rooms or landings at the two ends of a door or opening; False for a window or a door
    // that joins nothing.
    bool PlacesInDoor(TGraphicDoor *ADoor, TXqGraphicObject *(&APlaces)[2]);
    // "из "A" в "B"", "из "A" наружу" or empty.
    QString DoorFullName(TGraphicDoor *ADoor, bool AAllowInUnion);
    double CalcFpMax();
    // The area AS times 1, 2 or 4; any other rule is an assertion failure.
    static double FpMaxByIndex(TFpMaxIndex AIndex, double AS);
    double PersonModelDelay(const TXqPerson *APerson, bool AIsDefault);
    bool PersonInDoorArea(const TXqPerson *APerson, double AT, const TGraphicDoor *ADoor, double ADist);
    // Persons per square metre of the door's strip, at most 0.9; 0 for a door without width.
    double DensityDoor(const TGraphicDoor *ADoor, double AT);

    // The old single-model file. A damaged file raises EQvError and leaves the plan as it was;
    // an empty name or a missing file does nothing. The plan of the 5,000-room project of the
    // benchmarks takes 14 MB as such a file; the rest of the limit is room for floor pictures
    // carried inside. Reading takes about the file's size in memory.
    static constexpr qint64 MaxFileBytes = qint64(512) << 20;
    void LoadFromFile(const QString &filename);
    void SaveToFile(const QString &filename);

private:
    bool ShowCheckError(const TShowMessageProc &AShowMsg, const QString &AText, TClonableObject *AObject);
};

// The rooms each door touches as GetConnectingRooms finds them (the first four in room order, by
// their index among all rooms or among those in the calculation), for many doors at once: the
// rooms are put once into the cells of a grid over the plan by their bounds, so that a door looks
// only at the rooms of the cells its corners lie in, not at every room. The plan's rooms must not
// change while it is used.
class TDoorRooms {
public:
    TDoorRooms(TGraphicXQ &APlan, bool AIsFull);
    TConnectingRooms Find(const TGraphicDoor *ADoor) const;

private:
    std::vector<TGraphicRoom *> FRooms;
    QRect FArea;      // the grid's place in plan coordinates
    int FCell = 1;    // the side of a cell
    int FColumns = 0; // cells across
    // Room indexes by cell, ascending in each: cell c holds FCellRooms[FCellStart[c]..FCellStart[c + 1]).
    std::vector<int> FCellStart, FCellRooms;
    std::vector<int> FEverywhere; // rooms too large for the grid, looked at for every door
};
