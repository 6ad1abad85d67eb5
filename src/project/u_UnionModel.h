#pragma once
// One model variant of a project (initial data, base model or a scenario): its fire plan and
// its evacuation network on the project's shared floors, the ID mapping that pairs its objects
// with those of the other variants, the nested update levels that report changes once, and the
// deferred draw into the plan viewer. Also the list of variants with its ID allocator and the
// project-wide options. The viewer, the painters, the draw timer and the before-change question
// are reached through the interfaces of u_UnionModelIntf.h. GUI thread only.
#include "base/u_BaseObjects.h"
#include "base/u_ModelTypes.h"
#include "base/u_TSet.h"
#include "plan/SelectUtils.h"
#include "plan/u_XqClasses.h"
#include "plan/u_XqIsmClasses.h"
#include "project/FMPattern.h"
#include "project/u_UnionModelIntf.h"

#include <QList>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <QtCore/qnamespace.h>

#include <functional>
#include <memory>
#include <vector>

class QImage;
class TFloorList;
class TBackImageList;
class TGraphicXQ;
class THollant;
class TXqGraphicObject;
class TFireModel;
class TCommonFMOptions;
class TScale;

// Reports the gathered changes when the outermost level closes (ACancelUpdate False), or the
// dropping of a level (True). Updated comes in True; False keeps the changes for later.
using TModelUpdateEvent = std::function<void(TFireModel *ASender, bool ACancelUpdate, bool &Updated)>;
using TModelObjectChangeEvent = std::function<void(TFireModel *ASender, TChangeType AChangeType,
                                                   TTDItemType AObjectType, TClonableObject *AObject)>;
using TModelObjectSelectEvent =
    std::function<void(TFireModel *ASender, TTDItemType AObjectType, int AObjectIndex)>;
// Opens the property editor; sets AChanged when the dialog changed something.
using TModelObjectEditEvent =
    std::function<void(TFireModel *ASender, TTDItemType AObjectType, TClonableObject *AObject,
                       TSyncableObjectList *AObjectList, int AObjectIndex, bool &AChanged)>;
using TTreeViewFloorUpdate = std::function<void(TDrawType ADrawType, int AFloorIndex)>;
using TTreeViewDrawTypeUpdate = std::function<void(TDrawType ADrawType)>;

// The tools of the evacuation network (its field _New, and the cursor slot of the tool).
enum TYvTool : int { yvtNone = 0, yvtEnter = 1, yvtExit = 2, yvtNode = 3, yvtLine = 4, yvtDelete = 5 };

// Bits of the pending deferred draw.
enum TDrawTagBit : int {
    dtbImmediate = 1,  // an immediate draw was asked for since the last draw
    dtbAll = 2,        // a deferred request asked for a full redraw
    dtbUpdateOnly = 4, // a deferred request asked only for the layers to be refreshed
    dtbNormal = 8,     // a deferred request asked for a normal draw
};

class TFireModel : public TClonableObject {
public:
    TFireModel(const QString &ATempDir, TBackImageList *ABackImages, TFloorList *AFloorList);
    ~TFireModel() override;

    // Replaces this variant's timer; a pending draw is dropped.
    void SetDrawTimer(std::unique_ptr<IDrawTimer> ATimer);
    IDrawTimer *DrawTimer() const { return FDrawTimer.get(); }
    // The pending-draw bits (TDrawTagBit).
    int DrawTag() const { return FDrawTag; }

    TModelType ModelType = mtOriginal;
    // Refills the floor selector of the main window.
    TSetFloorComboBox SetFloorComboBox;

    TModelUpdateEvent OnModelUpdate;
    TModelObjectChangeEvent OnModelObjectChange;
    TModelObjectSelectEvent OnModelObjectSelect;
    TModelObjectEditEvent OnModelObjectEdit;
    IModelBeforeChange *OnModelBeforeChange() const { return FOnModelBeforeChange; }
    void SetOnModelBeforeChange(IModelBeforeChange *AValue) { FOnModelBeforeChange = AValue; }
    const TTreeViewFloorUpdate &DoTreeViewFloorUpdate() const { return FDoTreeViewFloorUpdate; }
    void SetDoTreeViewFloorUpdate(TTreeViewFloorUpdate AValue) { FDoTreeViewFloorUpdate = std::move(AValue); }
    const TTreeViewDrawTypeUpdate &DoTreeViewDrawTypeUpdate() const { return FDoTreeViewDrawTypeUpdate; }
    void SetDoTreeViewDrawTypeUpdate(TTreeViewDrawTypeUpdate AValue)
    {
        FDoTreeViewDrawTypeUpdate = std::move(AValue);
    }

    // ---- life cycle and copies ----
    // Empty fire plan and network with one floor each.
    void New();
    void Clear();
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    // A new variant with this one's fire plan (IDs kept), hooks, type and options.
    std::unique_ptr<TFireModel> CloneExt() const;
    void AssignExt(const TClonableObject *ASource);
    void AssignChangeableProc(const TClonableObject *ASrc) override;
    // Takes the evacuation model of ASource.
    void AssignEvac(const TFireModel *ASource);

    // ---- names and kind ----
    QString DefaultName() const override;
    QString FullName() const;
    bool IsScenario() const { return ModelType == mtScenario; }
    bool OvindraNil() const { return FOvindra == nullptr; }
    bool HollantNil() const;
    bool IsmModelNil() const;
    const QString &Name1() const { return FName1; }
    void SetName1(const QString &AValue) { FName1 = AValue; }
    const QString &Description() const { return FDescription; }
    void SetDescription(const QString &AValue) { FDescription = AValue; }

    // ---- sub-models and shared state ----
    TGraphicXQ *Ovindra() const { return FOvindra.get(); }
    THollant *Hollant() const { return FHollant.get(); }
    TBackImageList *BackImages() const { return FBackImages; }
    TFloorList *FloorList() const { return FFloorList; }
    TScenarioMapping *ScenarioMapping() const { return FScenarioMapping.get(); }
    const QString &TempDir() const { return FTempDir; }
    const QString &FileName() const { return FFileName; }
    void SetFileName(const QString &AValue) { FFileName = AValue; }

    // ---- floors ----
    int ActiveFloor() const;
    void SetActiveFloor(int Value);
    int FloorCount() const;
    QString FloorName(int Index) const;

    // ---- options, flags, selection ----
    TCommonFMOptions *CommonOptions() const { return FCommonOptions; }
    void StoreCommonOptions(TCommonFMOptions *Value);
    // Latches the sub-models' modified flags into the own one.
    bool NeedSave();
    void SetNeedSave(bool Value);
    TCustomSelection *Selection() const { return FSelection; }
    void SetSelection(TCustomSelection *Value);

    // ---- objects by ID ----
    // The counterpart in this variant of an object of another variant; an assertion failure
    // when there is none of a compatible class.
    TClonableObject *SelfObject(const TClonableObject *AObject) const;
    TClonableObject *SelfObject(quint32 AID) const;
    void FillMapping(bool AIsNewID);
    // Brings data read from an older project version up to date; True when anything changed.
    bool ConvertToActualVersion(int AVersion, int AActualVersion);

    // ---- before-change questions ----
    bool ModelBeforeChange(TTDItemType AObjectType);
    bool ModelBeforeChangeForSelection();
    bool ModelBeforeChangeForList(const TClonableObjectList<> &AList);

    // ---- update levels ----
    void BeginUpdate();
    void EndUpdate();
    void Update(TTDItemTypes AUpdateTypes);
    void ClearUpdate() { FUpdateLevels.clear(); }
    void CancelUpdate();
    // No update bracket is open.
    bool CanUpdate() const { return FUpdateLevels.size() < 2; }
    // Only the outermost level is left and it holds unreported kinds. (Not NeedUpdate: that
    // name tells an owning list that its views are stale.)
    bool IsNeedUpdate() const { return FUpdateLevels.size() == 1 && !FUpdateLevels.front().IsEmpty(); }
    TTDItemTypes ItemsUpdate() const { return FUpdateLevels.empty() ? TTDItemTypes() : FUpdateLevels.back(); }
    int UpdateLevelCount() const { return static_cast<int>(FUpdateLevels.size()); }

    // ---- drawing ----
    void Draw(bool ReRender, bool ADrawDelayed, bool ADrawAll, bool AOnlyUpdate);
    void DrawNow() { Draw(true, false, false, false); }
    TDrawType DrawType() const { return FDrawType; }
    void SetDrawType(TDrawType ADrawType, bool NeedDraw);
    IModelViewer *Viewer() const { return FViewer; }
    // Called by the viewer when it starts (or, with nullptr, stops) showing this variant.
    void SetViewer(IModelViewer *AViewer);
    // True when either painter was given another sub-model.
    bool AttachPainters();
    IXqPainter *XqPainter() const { return FXqPainter; }
    void UpdateBackgLocation();

    // ---- floor pictures (drawn in u_FloorExport.cpp from this variant's parts) ----
    // Floor AFloorIndex drawn as in the plan view, cut to its content and AMargins plan pixels on
    // every side (ExportFloorImage); False for an empty floor unless AIsEmptyPic.
    bool ExportImage(QImage &APicture, int AFloorIndex, TDrawType ADrawType, bool AIsShowFireSite,
                     bool AIsFullYV, bool AIsEmptyPic, int AMargins, bool ToSourceData, int AT) const;
    // The same saved as a Windows bitmap file, unions room by room and without persons' results.
    bool ExportImage(const QString &AFileName, int AFloorIndex, TDrawType ADrawType, bool AIsShowFireSite,
                     bool AIsFullYV, bool AIsEmptyPic, int AMargins) const;
    // The fire-plan picture of the reports' source data: unions as single rooms, margin 15.
    bool ExportImageToSourceData(QImage &APicture, int AFloorIndex, bool AIsShowFireSite) const;
    // The drawn content of a floor for the draw type; what the viewer fits when it shows a floor
    // (-1: the active one).
    QRect CalcExportRect(int AFloorIndex, TDrawType ADrawType) const;
    QRect BoundsRect(int AFloorIndex) const;

    // ---- hints ----
    QString GetHintText(TTDItemType AItemType, int AItemIndex, const TClonableObject *AItemObject);
    // APos in plan-bitmap coordinates.
    QString GetHintText(const QPoint &APos);

    // ---- scenario editing rule ----
    bool CanChange(const TClonableObject *AObject) const;
    void SelectionCanChange(TSelectionItem *Sender, TClonableObject *AObject, TSelectionChangeState AState,
                            bool &AValid);

    // ---- input from the plan viewer ----
    // Positions are plan-bitmap positions (the viewer converts its control positions). AButton
    // is the button of the press or release; AButtons the buttons held during a move; ALayerTag
    // the tag of the viewer layer under the mouse, -1 for none. DoMouseDown answers whether the
    // press was used: the viewer opens its popup menu only after an unused press.
    bool DoMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint &APos,
                     int ALayerTag = -1);
    void DoMouseMove(Qt::MouseButtons AButtons, Qt::KeyboardModifiers AShift, const QPoint &APos);
    // A release farther than RectDragDistance (plan pixels, either way summed) from where a
    // rectangle was started finishes it, as a second click there would.
    void DoMouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint &APos,
                   int ALayerTag = -1);
    static constexpr int RectDragDistance = 4;
    // Edits the item under APos (the last mouse position); True when something changed.
    bool DoDblClick(const QPoint &APos);
    // AKey is a Qt::Key; AShift the modifiers of this key message.
    void DoKeyDown(int &AKey, Qt::KeyboardModifiers AShift);
    void DoKeyUp(int &AKey, Qt::KeyboardModifiers AShift);

    // ---- tools ----
    void XQ_AddRoom();
    void XQ_AddRoomRect();
    void XQ_AddDoor();
    void XQ_AddDoorRect();
    void XQ_AddWindow();
    void XQ_AddWindowRect();
    void XQ_AddCalcPoint();
    void XQ_MoveObject();
    // The fire plan's delete state and the network's delete tool.
    void DeleteElement();
    void YV_AddEntrance() { YV_SetTool(yvtEnter); }
    void YV_AddExit() { YV_SetTool(yvtExit); }
    void YV_AddNode() { YV_SetTool(yvtNode); }
    void YV_AddLine() { YV_SetTool(yvtLine); }
    // The command form is the hard cancel of the network tool.
    void YV_Cancel(bool AIsSoft = false);
    // Sets _New and the cursor slot, loads the tool's cursor and shows it in the viewer.
    void YV_SetTool(int ATool);
    // Ends whatever tool or operation is under way; the soft form keeps the adding tools.
    void DoCancel(bool AIsSoft);
    // A segment still being drawn is abandoned as a right click abandons it (its lone start node
    // goes with its open undo step), so that a save never writes it; the tool stays.
    void EndHalfDrawn();
    // Starts setting the scale of the active floor; False without fire plan or when refused.
    bool DoSetScale();
    // Closes a drag or a keyboard move as one undo step; one that moved nothing records none.
    void MoveFinish();
    bool IsMouseMoving() const { return fStartMouseMove; }
    bool IsKeyMoving() const { return fStartKeyMove; }

    // The name of a tool's cursor resource ("none", "vhod", "vihod", "uzel", "line", "del").
    static QString ToolCursorName(int ATool);
    // The cursor slots loaded so far; slot 0 is the system's arrow and is never loaded.
    static bool IsToolCursorLoaded(int ASlot);

protected:
    // Drag of selected objects or nodes, and Ctrl+arrow move, under way (one undo step each).
    bool fStartMouseMove = false;
    bool fStartKeyMove = false;
    // The outlines of the selection's frames when the move began: a move that leaves them all
    // where they were records no step.
    QList<QPolygon> FMoveStartOutlines;
    QList<QPolygon> SelectionOutlines() const;

    bool XQ_MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint &APos,
                      int ALayerTag);
    void XQ_MouseMove(Qt::MouseButtons AButtons, Qt::KeyboardModifiers AShift, const QPoint &APos);
    void XQ_MouseUp(const QPoint &APos);
    bool XQ_DblClick(const QPoint &APos);
    void XQ_KeyDown(int AKey, Qt::KeyboardModifiers AShift);
    bool XQ_EndBackImageEdit(int ALayerTag);
    void XQ_Cancel(bool AIsSoft);
    bool YV_MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint &APos);
    void YV_MouseMove(Qt::MouseButtons AButtons, Qt::KeyboardModifiers AShift, const QPoint &APos);
    void YV_MouseUp(const QPoint &APos);
    bool YV_DblClick();
    void ScaleDialog();

    // Notifications of the sub-models.
    void ObjectChanged(TChangeType AChangeType, TTDItemType AObjectType, TClonableObject *AObject);
    void ObjectSelected(TTDItemType AObjectType, int AObjectIndex);
    void XQ_ObjectEdit(TTDItemType AObjectType, TClonableObject *AObject, TSyncableObjectList *AObjectList,
                       bool &AChanged);
    void YV_ObjectEdit(TTDItemType AObjectType, int AObjectIndex, bool &AChanged);
    void DoCommitObject(std::unique_ptr<TXqGraphicObject> &AObject, int ACount, bool &Valid);
    void DoNeedRedraw() { Draw(true, true, false, false); }
    void DoDrawTimer();
    void SelectionAfterChange(TSelectionItem *Sender, TClonableObject *AObject, TSelectionChangeState AState,
                              int ADX, int ADY);

private:
    void XQ_SetTool(int AState);
    void YvSelectNodeEvent(int ANode);
    void DrawOvindra(bool ADrawAll, bool AOnlyUpdate);
    void DrawHollant(bool ADrawAll, bool AOnlyUpdate);
    void SetTimerEnabled(bool AValue);
    bool TimerEnabled() const { return FDrawTimer && FDrawTimer->Enabled(); }
    QString GetYvHintText(TTDItemType AItemType, int AItemIndex);

    std::vector<TTDItemTypes> FUpdateLevels; // [0] is the outermost
    QString FName1;
    QString FDescription;
    std::unique_ptr<TScenarioMapping> FScenarioMapping;
    TFloorList *FFloorList; // shared, not owned
    QString fModelTempDir;
    QString FTempDir;
    IModelViewer *FViewer = nullptr; // not owned
    std::unique_ptr<TGraphicXQ> FOvindra;
    std::unique_ptr<THollant> FHollant;
    TBackImageList *FBackImages;            // shared, not owned
    IXqPainter *FXqPainter = nullptr;       // the viewer's, not owned
    TCustomSelection *FSelection = nullptr; // the viewer's, not owned
    bool FNeedSave = false;
    QString FFileName;
    TDrawType FDrawType = dtAll;
    std::unique_ptr<IDrawTimer> FDrawTimer;
    int FDrawTag = 0;
    TCommonFMOptions *FCommonOptions = nullptr;         // not owned
    IModelBeforeChange *FOnModelBeforeChange = nullptr; // not owned
    TTreeViewFloorUpdate FDoTreeViewFloorUpdate;
    TTreeViewDrawTypeUpdate FDoTreeViewDrawTypeUpdate;
};

// The base model (visible position 0) and the scenarios, owned, with the allocator of model IDs.
// Variants are reached by position, never by ID, so the list has no mapping.
class TModelList : public TClonableObjectList<TFireModel> {
public:
    explicit TModelList(bool AOwnsObjects = true);
    ~TModelList() override;

    void Clear() override;
    // Registers a model ID and returns the ID to use: AID itself when it is free and not 0,
    // else the next candidate. Raises EQvError when the 32-bit IDs are spent.
    quint32 AddID(quint32 AID);
    // The next candidate ID.
    quint64 CurrentID() const { return FCurrentID; }

private:
    TSet<quint32> FSetID;
    // Wider than an ID, so that registering 0xFFFFFFFF never wraps the counter back to taken IDs.
    quint64 FCurrentID = 0;
};

// The options that hold for the whole project and are shared by every variant.
class TCommonFMOptions : public TModelOptions {
public:
    TCommonFMOptions();
    ~TCommonFMOptions() override;

    TYVModelType YVModelType() const { return FYVModelType; }
    void SetYVModelType(TYVModelType AValue) { FYVModelType = AValue; }
    TCommonXQOptions *CommonXQOptions() const { return FCommonXQOptions.get(); }
    TCommonISMOptions *CommonISMOptions() const { return FCommonISMOptions.get(); }

    // The individual-flow options are neither reset, copied nor compared.
    void Clear(bool AsDefault) override;
    void Assign(const TModelOptions *ASource) override;
    bool SameAs(const TModelOptions *AOther) const override;

private:
    TYVModelType FYVModelType = yvHollant;
    std::unique_ptr<TCommonXQOptions> FCommonXQOptions;
    std::unique_ptr<TCommonISMOptions> FCommonISMOptions;
};
