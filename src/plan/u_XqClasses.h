#pragma once
// Objects placed on the floors of the fire plan: the floor-object and outline bases with their
// lists, rooms and room unions, doors, windows and openings, calculation points, the room label,
// the options base and the point-by-point builder of fire-plan objects.
// Coordinates are integer pixels of the floor picture; real sizes take the floor's scale in
// metres per pixel. Everything here is used from the GUI thread only.
#include "base/GraphicConstr.h"
#include "base/u_BaseObjects.h"
#include "base/u_ModelTypes.h"
#include "plan/MarkUtils.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>

#include <climits>
#include <functional>
#include <memory>

class TModelOptions;
class TGraphicRoom;
class TRoomUnion;
class TGraphicDoorList;
class TGraphicRoomList;

// ---- Floor objects ------------------------------------------------------------------------------

// Looks a property key up in a class's key tables: True when the key is known, with ASyncable
// telling whether the base model owns it (synchronised) or it is scenario data.
template <size_t NSynced, size_t NScenario>
bool FindPropKey(const QString &AParam, const QString (&ASynced)[NSynced],
                 const QString (&AScenario)[NScenario], bool &ASyncable)
{
    for (const QString &key : ASynced)
        if (AParam == key) {
            ASyncable = true;
            return true;
        }
    for (const QString &key : AScenario)
        if (AParam == key) {
            ASyncable = false;
            return true;
        }
    return false;
}

class TXqGraphicObject : public TSyncableObject {
public:
    TXqGraphicObject() = default;
    // On floor AFloorIndex (a visible index of the floor list); negative: assertion.
    explicit TXqGraphicObject(int AFloorIndex);

    int Floor() const { return FFloor; }
    void SetFloor(int Value) { FFloor = Value; }
    quint8 Level() const { return FLevel; }
    void SetLevel(quint8 Value) { FLevel = Value; }

    void Assign(const TClonableObject *ASource) override;
    bool DoExistProp(const QString &AParam, bool &ASyncable) const override;

    // FFloor <= AFloor <= GetTopFloor.
    virtual bool InFloor(int AFloor) const;
    // Same lowest floor, or overlapping floor ranges.
    virtual bool SameFloor(const TXqGraphicObject *AObject) const;
    virtual int GetTopFloor() const { return FFloor; }
    // Objects without an outline are hit-tested by their owners.
    virtual bool InPlace(const QPoint &APoint) const;
    // Re-reads the floor index from the root parent (the floor) when that one is visible.
    virtual void UpdateFloorIndex();
    virtual QString GetHintText() const { return GetName(); }

    bool InLevel(int AFloor, quint8 ALevel) const { return ALevel == FLevel && InFloor(AFloor); }

protected:
    int FFloor = 0;
    quint8 FLevel = 0;
};

class TXqPolygonObject : public TXqGraphicObject {
public:
    using TXqGraphicObject::TXqGraphicObject;

    // The outline in drawing order; the closing edge back to the first point is implied.
    QPolygon Bounds;

    void Assign(const TClonableObject *ASource) override;
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;

    virtual void AddPoint(const QPoint &APoint) { Bounds.append(APoint); }
    // From the smallest to the largest coordinates (far edges as in misc_Geometry.h, so a
    // 10 x 5 outline from (0, 0) gives Right 10, Bottom 5); a degenerate side gets width 1.
    virtual QRect BoundsRect() const;
    bool InPlace(const QPoint &APoint) const override;
    // All four corners of ARect inside the outline.
    virtual bool InPlace(const QRect &ARect) const;
    // Every point of AObject's outline inside this one (an empty outline gives True).
    virtual bool InPlace(const TXqPolygonObject *AObject) const;
    // Real-size values from the outline (after a resize); AData is the project's
    // TCommonXQOptions or nullptr. True when something changed.
    virtual bool UpdateValue(double AScale, const TModelOptions *AData);
    // The outline from the real-size values (after an edit or a scale change).
    virtual bool UpdateBounds(double AScale, const TModelOptions *AData);

    // Square pixels.
    double CalcSquareWithPoints() const;
    // Square metres.
    double CalcSquareWithScale(double AScale) const { return CalcSquareWithPoints() * AScale * AScale; }
    // Four points, axis-parallel, first edge horizontal.
    bool IsRectangle() const;
    // Metres along P0-P1; False for a scale <= 0 or not four points.
    bool WidthRect(double AScale, double &AWidth) const;
    // Metres, the mean of P0-P3 and P1-P2.
    bool LengthRect(double AScale, double &ALength) const;
    // Makes the four points a rectangle with the given real sides (0 keeps a side), optionally
    // about the former centre. True when the points changed.
    bool BuildRect(double AWidth, double ALength, double AScale, bool AIsCentering);
};

// The indexed owning list of floor objects, with hit tests and floor-index refresh.
template <typename T> class TXqGraphicObjectList : public TClonableObjectList<T> {
    using Base = TClonableObjectList<T>;

public:
    using Base::Base;

    bool RebuildIndexes() override
    {
        const bool result = Base::RebuildIndexes();
        if (result && FNeedUpdateFloorIndex) {
            FNeedUpdateFloorIndex = false;
            const int count = this->Count();
            for (int i = 0; i < count; ++i)
                this->GetItem(i)->UpdateFloorIndex();
        }
        return result;
    }

    // Only flags the refresh; the caller marks the list stale as well (floors changed).
    void NeedUpdateFloorIndex() { FNeedUpdateFloorIndex = true; }

    // The topmost (last drawn) visible item under APoint; AFloorIndex < 0 means any floor.
    T *ObjectInPoint(const QPoint &APoint, int AFloorIndex, bool AOnlyInCalc)
    {
        for (int i = this->Count() - 1; i >= 0; --i) {
            T *item = this->GetItem(i);
            if (AOnlyInCalc && !item->IsInCalc())
                continue;
            if (AFloorIndex >= 0 && !item->InFloor(AFloorIndex))
                continue;
            if (item->InPlace(APoint))
                return item;
        }
        return nullptr;
    }

private:
    bool FNeedUpdateFloorIndex = false;
};

// Accumulates rectangles edge by edge; empty when nothing was added.
struct TBoundsAccumulator {
    int Left = INT_MAX;
    int Top = INT_MAX;
    int Right = -INT_MAX;
    int Bottom = -INT_MAX;
    void Add(const QRect &R);
    bool IsEmpty() const { return Left > Right; }
    // An empty (null) QRect when nothing was added.
    QRect Rect() const;
};

// Is the outline hit by ARect: overlap with area, or a corner of ARect inside it.
bool PolygonTouchesRect(const QPolygon &APolygon, const QRect &ARect);

template <typename T> class TXqPolygonObjectList : public TXqGraphicObjectList<T> {
public:
    using TXqGraphicObjectList<T>::TXqGraphicObjectList;

    // The first visible item in order on the floor (any floor when negative) that ARect hits.
    T *ObjectInRect(const QRect &ARect, int AFloorIndex)
    {
        const int count = this->Count();
        for (int i = 0; i < count; ++i) {
            T *item = this->GetItem(i);
            if (AFloorIndex >= 0 && !item->InFloor(AFloorIndex))
                continue;
            if (PolygonTouchesRect(item->Bounds, ARect))
                return item;
        }
        return nullptr;
    }

    // The union of the items' rectangles on the floor (all items for -1); a null QRect when
    // no item matches.
    QRect BoundsRect(int AFloorIndex)
    {
        TBoundsAccumulator acc;
        const int count = this->Count();
        for (int i = 0; i < count; ++i) {
            T *item = this->GetItem(i);
            if (AFloorIndex == -1 || item->InFloor(AFloorIndex))
                acc.Add(item->BoundsRect());
        }
        return acc.Rect();
    }

    QRect BoundsRect(int AFloorIndex, quint8 ALevel)
    {
        TBoundsAccumulator acc;
        const int count = this->Count();
        for (int i = 0; i < count; ++i) {
            T *item = this->GetItem(i);
            if (AFloorIndex == -1 || item->InLevel(AFloorIndex, ALevel))
                acc.Add(item->BoundsRect());
        }
        return acc.Rect();
    }
};

// ---- Options ------------------------------------------------------------------------------------

class TModelOptions {
public:
    virtual ~TModelOptions() = default;
    virtual void Clear(bool AsDefault) = 0;
    virtual void Assign(const TModelOptions *ASource) = 0;
    // AOther is of this object's class or derived from it; descendants compare their fields.
    virtual bool SameAs(const TModelOptions *AOther) const;

protected:
    // Helper for SameAs: AOther is a T.
    template <typename T> static bool IsOfClass(const TModelOptions *AOther)
    {
        return dynamic_cast<const T *>(AOther) != nullptr;
    }
};

// The project-wide options of the fire plan: how a door's drawing and its width follow each other.
class TCommonXQOptions : public TModelOptions {
public:
    TScalingOption ScalingOption() const { return FScalingOption; }
    void SetScalingOption(TScalingOption Value) { FScalingOption = Value; }

    void Clear(bool AsDefault) override { FScalingOption = AsDefault ? soFromFirstPoint : soNone; }
    void Assign(const TModelOptions *ASource) override;
    bool SameAs(const TModelOptions *AOther) const override { return IsOfClass<TCommonXQOptions>(AOther); }

private:
    TScalingOption FScalingOption = soNone;
};

// ---- Calculation points -------------------------------------------------------------------------

class TCalcPoint : public TXqGraphicObject {
public:
    using TXqGraphicObject::TXqGraphicObject;

    double Hr() const { return FHr; }
    void SetHr(double Value) { FHr = Value; }
    double Dist2Evak() const { return FDist2Evak; }
    void SetDist2Evak(double Value) { FDist2Evak = Value; }
    int X() const { return FX; }
    int Y() const { return FY; }
    QPoint Pos() const { return FetchPos(); }
    void SetPos(const QPoint &Value) { StorePos(Value); }
    QPoint RPos() const { return FRPos; }

    void Assign(const TClonableObject *ASource) override;
    TClonableObject *GetOwner() const override;
    // Recomputes the position relative to the new parent room.
    void SetParent(TClonableObject *Value) override;
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    bool DoExistProp(const QString &AParam, bool &ASyncable) const override;
    void DoSameProp(const QString &AParam, const TSyncableObject *AObj, bool &AResult) const override;
    void DoAssignProp(const QString &AParam, const TSyncableObject *AObj) override;

    // Keep the relative position in step with the parent room's first point.
    void StoreX(int Value);
    void StoreY(int Value);
    QPoint FetchPos() const { return QPoint(FX, FY); }
    void StorePos(const QPoint &Value)
    {
        StoreX(Value.x());
        StoreY(Value.y());
    }
    // Follows a moved parent room.
    void UpdatePos();
    // The point takes part in the heat-flux calculation.
    bool IsOtherOchag() const { return FDist2Evak > 0; }
    // "name / room / hr".
    QString FullName() const;

private:
    // The parent room's first outline point; false without a parent room or outline.
    bool ParentOrigin(QPoint &AOrigin) const;

    QPoint FRPos;
    double FHr = 0;
    int FX = 0;
    int FY = 0;
    double FDist2Evak = 0;
};

class TCalcPointList : public TXqGraphicObjectList<TCalcPoint> {
public:
    using TXqGraphicObjectList<TCalcPoint>::TXqGraphicObjectList;

    // The i-th visible point assigns the i-th visible point of ASource, up to the shorter list.
    void AssignFrom(TCalcPointList &ASource);
    // Every point, deleted ones included.
    void SetupParent(TGraphicRoom *ARoom);
    // Physical order by CompareCalcPointNames of the names.
    void SortByCalcPointName();
};

// Whole numbers by value ("2" before "10"), else case-insensitive text in the user's locale.
int CompareCalcPointNames(const QString &ALeft, const QString &ARight);
// Another visible point of a visible room bears AName (case-insensitive).
bool IsCalcPointNameUsed(const QString &AName, TGraphicRoomList &ARooms, const TCalcPoint *ACalcPoint);
// The marker square of the point (far edges X + ASize, Y + ASize).
QRect CalcPointRect(const TCalcPoint *ACalcPoint, quint8 ASize);

// ---- Rooms --------------------------------------------------------------------------------------

// The name label of a room or union; FPoint is the offset from the room's bounding rectangle.
class TMarkRoom : public TMark {
public:
    using TMark::TMark;

protected:
    QString DoGetText(void *AOwner, int ASubIndex) const override;
    bool DoGetPosition(void *AOwner, int ASubIndex, const QSize &ASize, QPoint &AStorePos,
                       QPoint &ADrawPos) const override;
    bool DoSetupFont(void *AOwner, int ASubIndex, TFontPrm &AFont) const override;
};

// The hook through which the risk assessment attaches its record to a base-model room.
class TRoomExtension : public TSyncableObject {
public:
    // Once set, the parent may only be detached (nullptr); it must be a room. Takes its ID.
    void SetParent(TClonableObject *Value) override;
    // The room is missing or deleted.
    bool IsDeleted() const override;
    TGraphicRoom *Room() const { return GetRoom(); }
    TGraphicRoom *GetRoom() const;
};

class TGraphicRoom : public TXqPolygonObject {
public:
    TGraphicRoom();
    explicit TGraphicRoom(int AFloorIndex);
    ~TGraphicRoom() override;

    // Smoke-exhaust capacity, m3/h.
    double Gd = 0;
    // Initial illuminance, lux.
    double StartLux = 0;
    // Height, m.
    double Height = 0;
    // Automatic extinguishing that meets the norms (as fire room).
    bool AutoPAvl = false;
    // Working-zone height, m.
    double hr = 0;
    // Room type row of the fire reference table; -1 = not counted in the risk.
    int QualityId = 0;
    // 0 room, 1 corridor, 2 staircase.
    int KindId = 0;
    // Corridor only: depth in metres of the narrowing strip along each outline edge.
    QList<double> Narrows;

    TRoomUnion *UnionRoom() const { return FUnionRoom; }
    void SetUnionRoom(TRoomUnion *Value) { FUnionRoom = Value; }
    TRoomExtension *RoomExt() const { return FRoomExt; }
    void SetRoomExt(TRoomExtension *Value) { FRoomExt = Value; }
    TCalcPointList *CalcPointList() const { return FCalcPointList.get(); }
    TMarkRoom *Mark() const { return FMark.get(); }
    double Tofp() const { return FTofp; }
    void SetTofp(double Value) { FTofp = Value; }
    double S() const { return FS; }
    bool Fire() const { return FetchFire(); }
    void SetFire(bool Value) { FFire = Value; }
    int ActiveFloorCount() const { return FActiveFloorCount; }

    void Assign(const TClonableObject *ASource) override;
    void AssignAll(const TClonableObject *ASource) override;
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    bool IsInCalc() const override;
    bool DoExistProp(const QString &AParam, bool &ASyncable) const override;
    void DoSameProp(const QString &AParam, const TSyncableObject *AObj, bool &AResult) const override;
    void DoAssignProp(const QString &AParam, const TSyncableObject *AObj) override;
    int GetTopFloor() const override { return FFloor + FActiveFloorCount - 1; }
    QString GetHintText() const override;

    virtual bool FetchFire() const { return FFire; }
    // Square metres: the entered area, else the outline's.
    virtual double GetS(double Scale) const;

    // Copies kind and type when they differ; True when it copied.
    bool AssignCommon(const TGraphicRoom *Source);
    bool NeedAssignCommon(const TGraphicRoom *Source) const;
    // 0 makes the area automatic.
    void SetS(double AValue) { FS = AValue; }
    bool AutoS() const;
    // Values <= 0 become 1; the list hears of a changed calculation state.
    void StoreActiveFloorCount(int Value);
    bool InUnion() const;
    bool IsHall() const { return KindId == 1; }
    // Perimeter in metres.
    double CalcP(double AScale) const;
    // The onset time (rounded to whole seconds) has come by AT.
    bool CheckOfp(int AT) const;
    // Every visible point's marker square lies inside ABounds.
    bool CheckCalcPointPos(const QPolygon &ABounds, int ASize) const;
    void CalcPointsOffset(int ADX, int ADY);
    // A rectangular room keeps the point's marker square inside its bounds.
    void NormalizeCalcPointPos(TCalcPoint *CalcPoint, int CalcPointSize) const;
    // A corridor's narrowings from the widest door opening into it.
    bool RefreshNarrows(TGraphicDoorList &ADoors);
    // The narrowing strip along edge AIndex, always inside the room.
    bool NarrowBoundsByIndex(QPolygon &ABounds, int AIndex, double AScale) const;

    QString FullName() const;
    QString DispName() const;
    QString FullNameWithOchag() const;

protected:
    friend class TRoomUnion;

    int FActiveFloorCount = 1;
    bool FFire = false;
    double FTofp = 0;
    std::unique_ptr<TMarkRoom> FMark;
    double FS = 0;
    std::unique_ptr<TCalcPointList> FCalcPointList;
    TRoomUnion *FUnionRoom = nullptr; // not owned
    // True while the union lists this room among its members. Copies kept outside a list (undo
    // steps, buffers) may point at a union that never listed them and may be freed first.
    bool FUnionMember = false;
    TRoomExtension *FRoomExt = nullptr; // not owned
};

// Rooms of one floor that the fire model treats as one volume. Counts as deleted while fewer
// than two members are alive.
class TRoomUnion : public TGraphicRoom {
public:
    TRoomUnion() = default;
    explicit TRoomUnion(int AFloorIndex) : TGraphicRoom(AFloorIndex) {}
    ~TRoomUnion() override;

    int Count() const { return static_cast<int>(FRooms.size()); }
    TGraphicRoom *GetItems(int Index) const { return FRooms.at(Index); }

    void Assign(const TClonableObject *ASource) override;
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    bool IsInCalc() const override;
    bool IsDeleted() const override;
    // The live members' names, sorted without regard to case, joined by ", ".
    QString DefaultName() const override;
    int GetTopFloor() const override;
    using TGraphicRoom::InPlace;
    bool InPlace(const QPoint &APoint) const override;
    QRect BoundsRect() const override;
    bool FetchFire() const override;
    double GetS(double Scale) const override;

    // Initialises a new union from its first room.
    void AssignInit(const TGraphicRoom *Source);
    bool Include(TGraphicRoom *ARoom);
    bool Exclude(TGraphicRoom *ARoom);
    // Forgets the members; their links stay (readers refill at once).
    void Clear() { FRooms.clear(); }
    // Fewer than two members alive.
    bool IsEmpty() const;

private:
    friend class TGraphicRoom;
    QList<TGraphicRoom *> FRooms; // not owned
};

// Answers whether a room spanning several floors is in the calculation.
using TGetInCalcRoomEvent = std::function<void(TGraphicRoom *Sender, bool &AInCalc)>;
using TGraphicRoomNameDict = QHash<QString, TGraphicRoom *>;

class TGraphicRoomList : public TXqPolygonObjectList<TGraphicRoom> {
public:
    using TXqPolygonObjectList<TGraphicRoom>::TXqPolygonObjectList;

    TGetInCalcRoomEvent OnGetInCalcRoom;

    virtual void DoGetInCalcRoom(TGraphicRoom *ARoom, bool &AInCalc);

    // A name map of the visible rooms for many look-ups in one pass; not kept in step with
    // later changes (later rooms win on equal names).
    void PrepareFindByNameFast();
    TGraphicRoom *FindByNameFast(const QString &AName) const;
    void EndFindByNameFast() { FNameDict.reset(); }

private:
    std::unique_ptr<TGraphicRoomNameDict> FNameDict;
};

class TRoomUnionList : public TXqPolygonObjectList<TRoomUnion> {
public:
    using TXqPolygonObjectList<TRoomUnion>::TXqPolygonObjectList;

    // Case-insensitive; -1 / nullptr when none.
    int IndexOfName(const QString &AName);
    TRoomUnion *FindByName(const QString &AName);
    // A stored name equal to the default name is dropped, so the union follows its members.
    void UpdateNames();
};

// ---- Doors, windows and openings ----------------------------------------------------------------

// Result of door validation.
enum TDoorValid : int { dvEmpty = 0, dvFalse, dvTrueOut, dvTrueInt, dvFalseOut };

// P0-P1 lies along the wall and is the width; a door opens into the room holding P3.
class TGraphicDoor : public TXqPolygonObject {
public:
    TGraphicDoor() = default;
    explicit TGraphicDoor(TProemType AProemType) : ProemType(AProemType) {}

    // Metres.
    double Height = 2.0;
    double Width = 0.8;
    // Lower edge above the floor (a window's sill), m.
    double Bottom = 0;
    // Window opening temperature, K.
    double Tv = 0;
    // Closing moment, s; 0 = always open.
    double tz = 0;
    quint8 opened_percent = 0;
    TProemType ProemType = ptDoor;
    TDoorValid Valid = dvEmpty;

    TRoomUnion *UnionRoom() const { return FUnionRoom; }
    void SetUnionRoom(TRoomUnion *Value) { FUnionRoom = Value; }
    bool IsBlocked() const { return FetchIsBlocked(); }
    void SetIsBlocked(bool Value) { FIsBlocked = Value; }

    void Assign(const TClonableObject *ASource) override;
    void AssignAll(const TClonableObject *ASource) override;
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    bool DoExistProp(const QString &AParam, bool &ASyncable) const override;
    void DoSameProp(const QString &AParam, const TSyncableObject *AObj, bool &AResult) const override;
    void DoAssignProp(const QString &AParam, const TSyncableObject *AObj) override;
    // The width from the drawing, to 0.001 m.
    bool UpdateValue(double AScale, const TModelOptions *AData) override;
    // A validated door's drawing from its width, about its centre.
    bool UpdateBounds(double AScale, const TModelOptions *AData) override;

    // A window is never blocked.
    bool FetchIsBlocked() const;
    bool IsDoor() const;
    // A door of kind ptDoor on one of the room's floors whose P3 lies in the room.
    bool IsOpenTo(const TGraphicRoom *ARoom) const;
    bool InUnion() const;
    // Reverses the opening direction of a four-point door.
    bool Reverse();
    // Lower edge above the floor of a room starting on room_floor and spanning room_floorcount
    // floors of room_height in total.
    double getBottom(double room_height, int room_floor, int room_floorcount) const;

private:
    TRoomUnion *FUnionRoom = nullptr; // not owned
    bool FIsBlocked = false;
};

class TGraphicDoorList : public TXqPolygonObjectList<TGraphicDoor> {
public:
    using TXqPolygonObjectList<TGraphicDoor>::TXqPolygonObjectList;
    // Every visible door is validated again at the next check.
    void ClearValid();
};

// ---- Point-by-point builder ---------------------------------------------------------------------

class TXqGraphicConstructor : public TGraphicConstructor<TXqGraphicObject> {
public:
    // The count to finish an outline with: every fixed point, but a last corner put back on the
    // first one (the user closing the outline) is not a corner of its own. -1 when that is all
    // but the loose point.
    int FinishCount() const;

protected:
    void GetPointLimits(const TXqGraphicObject *AObject, int &AMinCount, int &AMaxCount) override;
    // Snaps a point to the start point and then to the previous point (3 px).
    bool SetObjectPoint(TXqGraphicObject *AObject, int AIndex, QPoint &APoint) override;
};
