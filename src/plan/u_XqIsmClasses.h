#pragma once
// Objects of the individual-flow plan: the building (border, safe areas, obstacles, stair
// flights, ramps and landings), persons with their movement histories, person groups, the
// multi-person template, inspector lines, size marks, the individual-flow options and the
// point-by-point builder of these objects.
// Coordinates are integer pixels of the floor picture; real sizes take the floor's scale in
// metres per pixel; times are seconds. Everything here is used from the GUI thread only.
#include "base/uPolygons.h"
#include "base/uResultInfo.h"
#include "plan/u_XqClasses.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class TXqPerson;
struct TISMParams; // base/u_GlobalState.h

// ---- Building objects ---------------------------------------------------------------------------

// The outline of the building. A hit is near its line only, the inside is not.
class TBuildingBorder : public TXqPolygonObject {
public:
    using TXqPolygonObject::InPlace;
    using TXqPolygonObject::TXqPolygonObject;

    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    bool InPlace(const QPoint &APoint) const override;
};

// The area evacuated persons reach.
class TSafeArea : public TXqPolygonObject {
public:
    using TXqPolygonObject::TXqPolygonObject;
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
};

// An area persons cannot enter.
class TImpassableObstacle : public TXqPolygonObject {
public:
    using TXqPolygonObject::TXqPolygonObject;
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
};

// A stair flight of four points: P0-P1 the start edge, P2-P3 the far edge, P1-P2 and P3-P0 the
// long sides. It leads to the next level of its floor, or with IsTop to level 0 of the next floor.
class TStairWay : public TXqPolygonObject {
public:
    using TXqPolygonObject::TXqPolygonObject;

    // Metres: the start edge, the mean of the long sides, the rise.
    double Width() const { return FWidth; }
    void SetWidth(double Value) { FWidth = Value; }
    double PLength() const { return FPLength; }
    void SetPLength(double Value) { FPLength = Value; }
    double Height() const { return FHeight; }
    void SetHeight(double Value) { FHeight = Value; }
    bool IsTop() const { return FIsTop; }
    void SetIsTop(bool Value) { FIsTop = Value; }

    void Assign(const TClonableObject *ASource) override;
    void AssignAll(const TClonableObject *ASource) override;
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    bool DoExistProp(const QString &AParam, bool &ASyncable) const override;
    // Width and PLength from the outline, to 0.001 m.
    bool UpdateValue(double AScale, const TModelOptions *AData) override;
    // The outline as a rectangle of Width x PLength around its old centre.
    bool UpdateBounds(double AScale, const TModelOptions *AData) override;

    // The middle of the start edge; (0, 0) with fewer than two points.
    QPoint FirstLineCenter() const;
    // A slope of at most 1 in 8.
    bool IsFlat() const;
    // Speed factor on the flight: the cosine of the slope, 1 when flat.
    double KV() const;

private:
    double FWidth = 0;
    double FPLength = 0;
    double FHeight = 0;
    bool FIsTop = false;
};

// A sloped path without steps, drawn and simulated like a flight.
class TRamp : public TStairWay {
public:
    using TStairWay::TStairWay;

    bool CanAsStair() const { return FCanAsStair; }
    void SetCanAsStair(bool Value) { FCanAsStair = Value; }

    void Assign(const TClonableObject *ASource) override;
    void AssignAll(const TClonableObject *ASource) override;
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    bool DoExistProp(const QString &AParam, bool &ASyncable) const override;

private:
    bool FCanAsStair = false;
};

// A stair landing; its sizes are typed by the user, not taken from the outline.
class TEntryWay : public TXqPolygonObject {
public:
    using TXqPolygonObject::TXqPolygonObject;

    double Width() const { return FWidth; }
    void SetWidth(double Value) { FWidth = Value; }
    double Length() const { return FLength; }
    void SetLength(double Value) { FLength = Value; }

    void Assign(const TClonableObject *ASource) override;
    void AssignAll(const TClonableObject *ASource) override;
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    bool DoExistProp(const QString &AParam, bool &ASyncable) const override;

private:
    double FWidth = 0;
    double FLength = 0;
};

// arctan(a / b) in degrees; 0 for b <= 0.
double ArcTanDegrees(double a, double b);
// The near-square zone around a flight's far edge where arriving persons appear; an empty
// QRect with fewer than four points.
QRect StairExitRect(const TStairWay *AStair);

class TBuildingBorderList : public TXqPolygonObjectList<TBuildingBorder> {
public:
    using TXqPolygonObjectList<TBuildingBorder>::TXqPolygonObjectList;
};

class TSafeAreaList : public TXqPolygonObjectList<TSafeArea> {
public:
    using TXqPolygonObjectList<TSafeArea>::TXqPolygonObjectList;
};

class TImpassList : public TXqPolygonObjectList<TImpassableObstacle> {
public:
    using TXqPolygonObjectList<TImpassableObstacle>::TXqPolygonObjectList;
};

// Flights and ramps.
class TStairList : public TXqPolygonObjectList<TStairWay> {
public:
    using TXqPolygonObjectList<TStairWay>::TXqPolygonObjectList;
    using TXqPolygonObjectList<TStairWay>::BoundsRect;

    // The flights of one level (all for AFloorIndex -1) and those arriving at it from the level
    // or floor below, with AExitRect also their exit zones; a null QRect when none.
    QRect BoundsRect(int AFloorIndex, quint8 ALevel, bool AExitRect);
    // The highest level of the floor's IsTop flights; 0 when none.
    quint8 TopLevelInFloor(int AFloorIndex);
};

class TEntryList : public TXqPolygonObjectList<TEntryWay> {
public:
    using TXqPolygonObjectList<TEntryWay>::TXqPolygonObjectList;
};

// Shows one message to the user.
using TIsmMessageProc = std::function<void(const QString &AMessage)>;

// False, after showing the class's message through AShowMessage, when a newly drawn outline is
// smaller than 10 square pixels. An object of an unknown class raises EQvError then.
bool CheckGraphicObjectSquare(const TXqPolygonObject *AObject, const TIsmMessageProc &AShowMessage);

// ---- Persons ------------------------------------------------------------------------------------

enum TPersonState : int { psMoving = 0, psInEnd = 1, psStoped = 2 };
enum TAllocPersonMethod : int { apmRandom = 0, apmOrder, apmEven };
enum TPlacePersonType : int { pptRoom = 0, pptFloor };

// Mobility groups 0..10: the short name (AIsFull False) or the long one; other numbers give "".
QString GetMMGroupName(int AGroup, bool AIsFull);
// The proposed projection area in m2 of a group; False (and 0) when the user chooses it.
bool GetMMGroupSquareProj(int AGroup, double &AValue);
// The settings colour of a group, or -1 (the painter's own colour) for a group without an
// entry: the settings hold colours for groups 0..8 only.
int MMGroupColor(const TISMParams &AParams, int AGroup);

// The state of a person at the end of one simulation step.
struct TXqHistoryItem {
    double Density = 0;
    double StepRemain = 0;
    double LostTime = 0;
    int PointIndex = 0;
    qint16 FloorIndex = 0;
    quint8 Level = 0;
    // The path point at which the person changed floor or level in the step; -1 none.
    int TeleportPointIndex = -1;
    bool IsDead = false;
    bool IsGhost = false;
    TXqPerson *GhostPerson = nullptr; // not owned

    bool IsTeleport() const { return TeleportPointIndex >= 0; }
};

// Item k is simulation step k (item 0 the start). The path points are cut into ranges, one per
// item in order: a range starts after the previous one (at its last point when that item is a
// teleport) and ends at the item's teleport point, else at its PointIndex.
class TXqHistoryList : public QList<TXqHistoryItem> {
public:
    const THPointList &Points() const { return FPoints; }

    void ClearAll();
    // No path points.
    bool IsEmpty() const { return FPoints.isEmpty(); }
    bool AllowIndex(int AIndex) const { return AIndex >= 0 && AIndex < size(); }

    // AT is the duration of the move to APoint. A point equal to the last one is not appended,
    // but a teleport flag still marks the last point.
    void AddPoint(const QPoint &APoint, double AT, bool AIsTeleport);
    // Appends a stored point as it is (reading a saved history: no timing, no repeat check).
    void AppendPoint(const THPoint &P);
    void AddHistory(int AFloorIndex, quint8 ALevel, double ADensity, double AStepRemain, double ALostTime,
                    bool AIsDead, bool AIsGhost, TXqPerson *AGhostPerson);
    // Clamped to the items.
    const TXqHistoryItem &ItemByIndex(int AIndex) const;
    // The last point of step AIndex; beyond the last step the last path point.
    QPoint PosByIndex(int AIndex) const;
    bool NextPos(int AIndex, QPoint &APoint) const;
    // The path points of the floor's ranges, each range ending at its item's point.
    QPolygon FloorPathPointArray(int AFloorIndex) const;
    QList<QPointF> FloorPathFloatPointArray(int AFloorIndex) const;
    // The item at which the person left towards (AFloorIndex, ALevel); -1 none.
    int TeleportIndex(int AFloorIndex, quint8 ALevel, bool AIsMoveUp) const;

    // The last point of item AIndex's range.
    int RangeEnd(int AIndex) const;
    // The first point of the range after item AIndex's.
    int NextRangeStart(int AIndex) const;

private:
    template <typename TArray> void FloorPath(int AFloorIndex, bool AToLastPoint, TArray &AResult) const;

    THPointList FPoints;
};

class TXQPersonGroup;

class TXqPerson : public TXqGraphicObject {
public:
    TXqPerson();
    explicit TXqPerson(int AFloorIndex);
    ~TXqPerson() override;

    TPersonState State() const { return FState; }
    void SetState(TPersonState Value) { FState = Value; }
    QPoint StartPos() const { return FStartPos; }
    void SetStartPos(const QPoint &Value) { FStartPos = Value; }
    int CurrentPosIndex() const { return FCurrentPosIndex; }
    void SetCurrentPosIndex(int Value) { FCurrentPosIndex = Value; }
    int MMGroup() const { return FMMGroup; }
    void SetMMGroup(int Value) { FMMGroup = Value; }
    TSafeArea *SafeArea() const { return FSafeArea; }
    void SetSafeArea(TSafeArea *Value) { FSafeArea = Value; }
    TXQPersonGroup *PersonGroup() const { return FPersonGroup; }
    void SetPersonGroup(TXQPersonGroup *Value) { FPersonGroup = Value; }
    double ModelDelay() const { return FModelDelay; }
    void SetModelDelay(double Value) { FModelDelay = Value; }
    double SquareProj() const { return FSquareProj; }
    void SetSquareProj(double Value) { StoreSquareProj(Value); }
    // Side of the person's square, m: sqrt(2 * SquareProj) to 0.001.
    double Size() const { return FSize; }
    TXqHistoryList &History() { return *FHistory; }
    const TXqHistoryList &History() const { return *FHistory; }
    QPoint CurrentPos() const { return FetchCurrentPos(); }

    // State, history and the shown step are results and stay.
    void Assign(const TClonableObject *ASource) override;
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    bool DoExistProp(const QString &AParam, bool &ASyncable) const override;
    void DoSameProp(const QString &AParam, const TSyncableObject *AObj, bool &AResult) const override;
    void DoAssignProp(const QString &AParam, const TSyncableObject *AObj) override;
    QString GetHintText() const override;

    void StoreSquareProj(double Value);
    // Empties the history; unless AIsClear, adds the start point and the start item.
    void InitHistory(bool AIsClear);
    bool IsHistoryEmpty() const;
    void MoveToStart() { FCurrentPosIndex = 0; }
    QPoint FetchCurrentPos() const;
    bool VisibleInFloor(int AFloorIndex) const;
    bool InPlace(const TXqPolygonObject *APlace) const;
    // The person's square on the plan (scale in metres per pixel; 30 px wide for scale <= 0).
    QRect ClipRect(double AScale) const { return ClipRect(AScale, FetchCurrentPos()); }
    QRect ClipRect(double AScale, const QPoint &APos) const;
    // The squares overlap, edges included.
    bool IsCollision(const TXqPerson *APerson, double AScale) const;
    bool IsDead() const;
    bool IsWaiting() const;
    double DirectionAngle() const { return 0; }
    // The time of the last path point of a person that reached its end; else -1.
    double EvacTime() const;
    bool IsResultSafeArea(const TSafeArea *ASafe) const;
    double TotalLostTime() const;
    // The path point at which the person stands at time AT on the floor, or -1.
    int PosAt(int AFloorIndex, double AT) const;
    // The path point at which the person crosses an inspector line or a door, or -1.
    int HistoryPointIndexBySec(const TXqPolygonObject *AInspector) const;
    // Seconds spent in a crowd before passing the inspector.
    double CrowdingBySec(const TXqPolygonObject *AInspector, int AHistPointIndex) const;
    // The path point APointIndex is reached by ANeedTime; False for an index outside the path.
    bool RelevNeedTime(int APointIndex, double ANeedTime) const;
    QString DispName(bool AIsFull, bool AWithFloor) const;

private:
    void InitDefaults();

    TPersonState FState = psMoving;
    double FSize = 0;
    QPoint FStartPos;
    int FMMGroup = 0;
    double FSquareProj = 0;
    TSafeArea *FSafeArea = nullptr;         // not owned
    TXQPersonGroup *FPersonGroup = nullptr; // not owned
    std::unique_ptr<TXqHistoryList> FHistory;
    int FCurrentPosIndex = 0;
    double FModelDelay = 0;
};

class TXqPersonList : public TXqGraphicObjectList<TXqPerson> {
public:
    using TXqGraphicObjectList<TXqPerson>::TXqGraphicObjectList;

    // The history step shown for all persons; -1 in a new list.
    int CurrentPosIndex() const { return FCurrentPosIndex; }

    void InitHistory(bool AIsClear);
    void StoreCurrentPosIndex(int Value);
    bool IsHistoryEmpty();
    int MaxHistoryCount();
    int InEndCount();
    TXqPerson *LastFinish();
    // The union of the squares of the persons shown on the floor; a null QRect when none.
    QRect BoundsRect(double AScale, int AFloorIndex);
    // Files of the older numbering had no group 1.
    bool ConvertMMGroup();
    // Entry k: the persons that reached their end (on the floor, in ASafe) still on their way in
    // interval k of AStep seconds. AStep must be positive.
    void FillDinamicList(QList<int> &AList, int AFloorIndex, const TSafeArea *ASafe, quint16 AStep);
    bool UsePersonGroup(const TXQPersonGroup *APersonGroup, const TXqPerson *AExclPerson);
    // Some person has that safe area.
    bool UseSafeArea(const TSafeArea *ASafeArea);

private:
    int FCurrentPosIndex = -1;
};

class TXQPersonGroup : public TClonableObject {
public:
    QString DefaultName() const override;
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
};

class TXqPersonGroupList : public TClonableObjectList<TXQPersonGroup> {
public:
    using TClonableObjectList<TXQPersonGroup>::TClonableObjectList;
};

// The template of a multi-person placement: every placed person copies BasePerson.
class TXqMultyPerson : public TXqGraphicObject {
public:
    TXqMultyPerson();

    TXqPerson *BasePerson() const { return FBasePerson.get(); }
    int Count() const { return FCount; }
    void SetCount(int Value) { FCount = Value; }
    TAllocPersonMethod AllocMethod() const { return FAllocMethod; }
    void SetAllocMethod(TAllocPersonMethod Value) { FAllocMethod = Value; }
    TPlacePersonType PlaceType() const { return FPlaceType; }
    void SetPlaceType(TPlacePersonType Value) { FPlaceType = Value; }

    void Assign(const TClonableObject *ASource) override;
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;

private:
    std::unique_ptr<TXqPerson> FBasePerson;
    int FCount = 1;
    TAllocPersonMethod FAllocMethod = apmRandom;
    TPlacePersonType FPlaceType = pptRoom;
};

// A line at which passing persons are counted.
class TXqInspector : public TXqPolygonObject {
public:
    using TXqPolygonObject::InPlace;
    using TXqPolygonObject::TXqPolygonObject;

    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    // Within 3 px of the open line.
    bool InPlace(const QPoint &APoint) const override;
};

// Inspector names are unique without regard to case.
class TXqInspectorList : public TXqPolygonObjectList<TXqInspector> {
public:
    using TXqPolygonObjectList<TXqInspector>::TXqPolygonObjectList;

    TXqInspector *FindByName(const QString &AName);
    QString GetFreeName(const TXqInspector *AObject);
    void UpdateName(TXqInspector *AObject);
    using TXqPolygonObjectList<TXqInspector>::Add;
    // Names the new inspector with the first free number.
    int Add(TXqInspector *AObject) override;
    void Clear() override;

private:
    QHash<QString, TXqInspector *> FCPNames; // not owning
};

// A measured distance between two points.
class TXqSize : public TXqPolygonObject {
public:
    using TXqPolygonObject::InPlace;
    using TXqPolygonObject::TXqPolygonObject;

    // Metres to 0.01; 0 = not set.
    double Value() const { return FValue; }
    void SetValue(double AValue) { FValue = AValue; }

    void Assign(const TClonableObject *ASource) override;
    void AssignAll(const TClonableObject *ASource) override;
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    bool DoExistProp(const QString &AParam, bool &ASyncable) const override;
    void DoSameProp(const QString &AParam, const TSyncableObject *AObj, bool &AResult) const override;
    void DoAssignProp(const QString &AParam, const TSyncableObject *AObj) override;
    bool InPlace(const QPoint &APoint) const override;
    bool UpdateValue(double AScale, const TModelOptions *AData) override;
    // Stretches the second point to Value, keeping the centre.
    bool UpdateBounds(double AScale, const TModelOptions *AData) override;

private:
    double FValue = 0;
};

class TXqSizeList : public TXqPolygonObjectList<TXqSize> {
public:
    using TXqPolygonObjectList<TXqSize>::TXqPolygonObjectList;
};

// ---- Options and result stamp -------------------------------------------------------------------

class TIsmOptions : public TModelOptions {
public:
    double DefaultModelDelay() const { return FDefaultModelDelay; }
    void SetDefaultModelDelay(double Value) { FDefaultModelDelay = Value; }
    quint16 CellOnMetr() const { return FCellOnMetr; }
    void SetCellOnMetr(quint16 Value) { FCellOnMetr = Value; }
    double MinWidthArea() const { return FMinWidthArea; }
    void SetMinWidthArea(double Value) { FMinWidthArea = Value; }
    double MinHeightArea() const { return FMinHeightArea; }
    void SetMinHeightArea(double Value) { FMinHeightArea = Value; }

    void Clear(bool AsDefault) override;
    void Assign(const TModelOptions *ASource) override;
    bool SameAs(const TModelOptions *AOther) const override;

    // Grid cells that cover ADist metres.
    quint16 DistanceCell(double ADist) const;

private:
    double FDefaultModelDelay = 0;
    quint16 FCellOnMetr = 0;
    double FMinWidthArea = 0;
    double FMinHeightArea = 0;
};

class TCommonISMOptions : public TModelOptions {
public:
    // The template of the last multi-person placement; nullptr until one was made.
    TXqMultyPerson *MultyPerson() const { return FMultyPerson.get(); }
    void SetMultyPerson(std::unique_ptr<TXqMultyPerson> Value) { FMultyPerson = std::move(Value); }

    // Nothing to reset or copy: the template is remembered for the session only.
    void Clear(bool) override {}
    void Assign(const TModelOptions *) override {}
    bool SameAs(const TModelOptions *AOther) const override { return IsOfClass<TCommonISMOptions>(AOther); }

private:
    std::unique_ptr<TXqMultyPerson> FMultyPerson;
};

class TIsmResultInfo : public TResultInfo {};

// ---- Point-by-point builder ---------------------------------------------------------------------

class TXqIsmGraphicConstructor : public TXqGraphicConstructor {
protected:
    void GetPointLimits(const TXqGraphicObject *AObject, int &AMinCount, int &AMaxCount) override;
    // Persons take the clicked point as it is, without the plan-area test and snapping.
    bool SetObjectPoint(TXqGraphicObject *AObject, int AIndex, QPoint &APoint) override;
};

// The start delay of a person: in the fire room no more than 5 s + 0.01 s per m2 of its area.
double FireSiteModelDelay(bool AInFireSite, double AFireArea, double ADefault);
