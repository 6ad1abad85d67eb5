#pragma once
// The grid of one floor level of the individual-flow simulation and the objects that move and
// limit on it: cells and zone codes, the passability rule, the line walker, the grid map with its
// clearance passes, and the persons, doors, rooms and stairs of a level.
// Lengths are in cells; one simulation step is one second. A map and the objects on it belong to
// one level and are used from one thread at a time; read-only queries may run in parallel.
#include "base/u_HPoint.h"
#include "base/u_TSet.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TIsmPerson;

using TPointList = QList<QPoint>;
// A polygon in cells (a QPolygon converts to it).
using TIsmPolygon = QList<QPoint>;

// Side length in cells of a free square.
using TIsmClearance = std::uint8_t;

// ---- Zone codes -----------------------------------------------------------------------------

namespace IsmZone {
inline constexpr int Empty = 0;       // outside the modelled area
inline constexpr int Wall = 1;        // impassable
inline constexpr int Free = 2;        // free floor
inline constexpr int StairEntry = 3;  // entry edge of a flight
inline constexpr int RampEntry = 4;   // entry edge of a ramp walkers cannot use as stairs
inline constexpr int StairRamp = 5;   // entry edge of a ramp usable as stairs
inline constexpr int Landing = 6;     // exit edge of a flight or ramp
inline constexpr int Narrowing = 10;  // narrowing inside a room; impassable
inline constexpr int BandSize = 8000; // codes per band
inline constexpr int SafeBase = 100;
inline constexpr int RoomBase = 8100;
inline constexpr int EntryBase = 16100;
inline constexpr int DoorBase = 24100;
inline constexpr int StairBase = 32100;
inline constexpr int RampBase = 40100;
inline constexpr int BandsEnd = 48100;
} // namespace IsmZone

// Band constructors: number 0..7999 to its zone code (an assertion otherwise).
std::uint16_t SafeZone(int AIndex);
std::uint16_t RoomZone(int AIndex);
std::uint16_t EntryZone(int AIndex);
std::uint16_t DoorZone(int AIndex);
std::uint16_t StairZone(int AIndex);
std::uint16_t RampZone(int AIndex);
// The number within its band; codes below 100 answer themselves.
int ZoneNumber(int AZoneIndex);

// ---- Cell -----------------------------------------------------------------------------------

// Byte 0 the patency clearance, byte 1 the clearance, bytes 2-3 the zone code; one 32-bit value.
struct TIsmCell {
    std::uint32_t Value = 0;

    static TIsmCell Create(TIsmClearance AClearance, std::uint16_t AZoneIndex)
    {
        return TIsmCell{255u | (std::uint32_t(AClearance) << 8) | (std::uint32_t(AZoneIndex) << 16)};
    }
    TIsmClearance PatencyClearance() const { return TIsmClearance(Value & 0xFFu); }
    TIsmClearance Clearance() const { return TIsmClearance((Value >> 8) & 0xFFu); }
    std::uint16_t ZoneIndex() const { return std::uint16_t(Value >> 16); }
    void SetPatencyClearance(TIsmClearance v) { Value = (Value & ~0xFFu) | v; }
    void SetClearance(TIsmClearance v) { Value = (Value & ~0xFF00u) | (std::uint32_t(v) << 8); }
    void SetZoneIndex(std::uint16_t v) { Value = (Value & 0xFFFFu) | (std::uint32_t(v) << 16); }

    bool IsSafe() const { return ZoneIndex() >= 100 && ZoneIndex() <= 8099; }
    bool IsRoom() const { return ZoneIndex() >= 8100 && ZoneIndex() <= 16099; }
    bool IsEntry() const { return ZoneIndex() >= 16100 && ZoneIndex() <= 24099; }
    bool IsDoor() const { return ZoneIndex() >= 24100 && ZoneIndex() <= 32099; }
    bool IsStair() const { return ZoneIndex() >= 32100 && ZoneIndex() <= 40099; }
    bool IsRamp() const { return ZoneIndex() >= 40100 && ZoneIndex() <= 48099; }
    bool IsImpass() const { return ZoneIndex() < 2 || ZoneIndex() == IsmZone::Narrowing; }
    bool IsPatency() const { return PatencyClearance() != 0; }

    friend bool operator==(TIsmCell a, TIsmCell b) { return a.Value == b.Value; }
};
static_assert(sizeof(TIsmCell) == 4);

// May a walker step from a cell of zone A to a cell of zone B? AMode: 0 the wall test, 1 a person
// who walks stairs, 2 a person who needs a ramp.
bool CanMoveZone(TIsmCell AFrom, TIsmCell ATo, std::uint8_t AMode);
// Neither way across is allowed.
bool IsWall(TIsmCell A, TIsmCell B);

// ---- Small shared types -----------------------------------------------------------------------

// An inclusive rectangle of cells. It counts as empty when Right <= Left or Bottom <= Top.
struct TIsmRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int AX, int AY) const { return AX >= Left && AX <= Right && AY >= Top && AY <= Bottom; }
    bool Contains(const QPoint &P) const { return Contains(P.x(), P.y()); }
    bool Overlaps(const TIsmRect &R) const
    {
        return Left <= R.Right && R.Left <= Right && Top <= R.Bottom && R.Top <= Bottom;
    }
    friend bool operator==(const TIsmRect &, const TIsmRect &) = default;
};

struct TIsmPoint {
    int X = 0;
    int Y = 0;
    TIsmClearance Clearance = 0;
    bool border = false;

    QPoint AsPoint() const { return QPoint(X, Y); }
    bool IsRelevant(int ASize) const { return Clearance >= ASize; }
    bool IsBorder(int ASize) const { return IsRelevant(ASize) && (border || Clearance == ASize); }
};

class TIsmPointList : public QList<TIsmPoint> {
public:
    int Add(int AX, int AY, TIsmClearance AClearance, bool ABorder)
    {
        append(TIsmPoint{AX, AY, AClearance, ABorder});
        return int(size()) - 1;
    }
    int Add(const QPoint &APoint, TIsmClearance AClearance, bool ABorder)
    {
        return Add(APoint.x(), APoint.y(), AClearance, ABorder);
    }
};

// "Up" is decreasing Y.
enum class TIsmDirection {
    drNone,
    drUp,
    drDown,
    drLeft,
    drRight,
    drLeftUp,
    drRightUp,
    drRightDown,
    drLeftDown
};

// Visits a cell; setting AStop ends the walk.
using TIsmPointProc = std::function<void(int AX, int AY, bool &AStop)>;

// Walks the raster line from AP1 to AP2 column by column; 4-connected lines add the corner cell
// wherever the row changes. False when the visitor stopped the walk.
bool WalkLine(const QPoint &AP1, const QPoint &AP2, const TIsmPointProc &AProc, bool AFourConnected);

// ---- Map ------------------------------------------------------------------------------------

class TIsmMap {
public:
    // Both forms take an inclusive rectangle, so (AWidth, AHeight) gives AWidth + 1 by AHeight + 1
    // cells, the way the converter sizes its grids.
    TIsmMap(int AWidth, int AHeight);
    // The rectangle is inclusive: (0, 0, 1, 1) gives a 2 x 2 grid; an empty one a 1 x 1 grid.
    explicit TIsmMap(const TIsmRect &ALocation);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    QPoint Offset() const { return FOffset; }
    void SetSize(int ANewWidth, int ANewHeight);
    void Clear(std::uint16_t AZoneIndex);
    bool IsCellIndexValid(int AX, int AY) const { return AX >= 0 && AX < FWidth && AY >= 0 && AY < FHeight; }

    // Checked access: "XIndex out of range" / "YIndex out of range".
    TIsmCell Items(int AX, int AY) const;
    void SetItems(int AX, int AY, TIsmCell ACell);
    void SetClearance(int AX, int AY, TIsmClearance AValue);
    void SetPatencyClearance(int AX, int AY, TIsmClearance AValue);
    void SetZoneIndex(int AX, int AY, std::uint16_t AValue);
    bool Patency(int AX, int AY) const;
    void SetPatency(int AX, int AY, bool AValue);
    // The cells column by column, as Index lays them out.
    const TIsmCell *CellData() const { return FCells.data(); }
    // Range-tolerant reads: 0 (or an empty cell) outside the grid.
    TIsmCell CellOrEmpty(int AX, int AY) const
    {
        return IsCellIndexValid(AX, AY) ? FCells[Index(AX, AY)] : TIsmCell{};
    }
    TIsmClearance Clearance(int AX, int AY) const { return CellOrEmpty(AX, AY).Clearance(); }
    TIsmClearance PatencyClearance(int AX, int AY) const { return CellOrEmpty(AX, AY).PatencyClearance(); }
    std::uint16_t ZoneIndex(int AX, int AY) const { return CellOrEmpty(AX, AY).ZoneIndex(); }
    bool IsDoor(int AX, int AY) const { return CellOrEmpty(AX, AY).IsDoor(); }
    bool IsRoom(int AX, int AY) const { return CellOrEmpty(AX, AY).IsRoom(); }
    bool IsEmpty(int AX, int AY) const { return CellOrEmpty(AX, AY).ZoneIndex() == IsmZone::Empty; }
    bool IsImpass(int AX, int AY) const { return CellOrEmpty(AX, AY).IsImpass(); }

    // Clearance from the walls over the whole grid; with AClearPatency every patency is reset.
    void CalcClearance(bool AClearPatency);
    // The same over a window; cells occupied inside RequiredPerson's square count as blocked.
    void CalcClearance(int AMinX, int AMinY, int AMaxX, int AMaxY, bool AClearPatency,
                       const TIsmPerson *ARequiredPerson);
    // Closes passages narrower than AMinClearance from their upper-left end (zone 1).
    void AdjustClearance(int AMinClearance, const TIsmZoneIndexes &AExclZoneIndex);
    // Square sizes free of walls and of persons, over the scope (inclusive).
    void CalcPatencyClearance(const TIsmRect &AScope);
    // Candidate cells of a zone inside a polygon's bounding box.
    void PointListByClearance(int AZoneIndex, const TIsmPolygon &ABounds, TIsmPointList &APointList,
                              int AMinClearance, int AMaxClearance) const;

    // Marks the person's square occupied (APatency False) or left (True; a ghost standing there
    // keeps its cells).
    void SetupPersonPatency(TIsmPerson *APerson, bool APatency);
    TIsmPerson *PersonAtPoint(const QPoint &APos) const
    {
        if (FPersonAt.empty() || !IsCellIndexValid(APos.x(), APos.y()))
            return nullptr;
        return FPersonAt[std::size_t(Index(APos.x(), APos.y()))];
    }
    static bool PersonAtPoint(const QPoint &APos, const TIsmPerson *APerson);

    void BuildLineItem(const QPoint &AP1, const QPoint &AP2, std::uint16_t AZoneIndex);
    void BuildPolylineItem(const TIsmPolygon &ABounds, std::uint16_t AZoneIndex, bool AClose);
    // Line of sight; with ADist > 0 also shorter than ADist cells.
    bool IsVisiblePoint(const QPoint &AP1, const QPoint &AP2, double ADist) const;
    static bool PointInLine(const QPoint &AP1, const QPoint &AP2, const QPoint &AP);

    int OccupiedCount() const { return FOccupied; }
    // Moves on with every change of a zone or a clearance (not of a patency): a track searched
    // without crowding holds while it stays the same.
    std::uint64_t LayoutMark() const { return FLayoutMark; }

    // The cells of ARect (inside the grid) copied into AWindow, which takes its size, with the
    // patency clearance worked out afresh from who stands where, without changing this grid: the
    // cells of AFree count as left unless ATaken (may be nullptr) holds them too. Values below
    // ACap are exact; the others are ACap or more. A copy that sees AStop set between two columns
    // gives up and answers False; AWindow is then of no use.
    bool CopyPatencyWindow(const TIsmRect &ARect, const TIsmRect &AFree, const TIsmRect *ATaken, int ACap,
                           TIsmMap &AWindow, const std::atomic<bool> *AStop = nullptr) const;

    // Change marks for the step loop: once switched on, every change of a person's square moves a
    // counter on and stamps it on the blocks of 8 x 8 cells the square touches, so a caller can
    // tell whether anybody came or went in a rectangle since it looked. A new clearance or size
    // stamps every block.
    void EnableChangeMarks();
    std::uint64_t ChangeMark() const { return FChangeMark; }
    // The latest mark stamped on a block touching ARect (clipped to the grid); the largest number
    // while the marks are off.
    std::uint64_t LastChange(const TIsmRect &ARect) const;
    // With a log set, every block stamped is also appended to it (kAllBlocks when all are).
    static constexpr std::uint32_t kAllBlocks = 0xFFFFFFFFu;
    void SetChangeLog(std::vector<std::uint32_t> *ALog) { FChangeLog = ALog; }
    std::size_t BlockCount() const { return FBlockMarks.size(); }
    // Calls AProc(block) for each block of 8 x 8 cells touching ARect (clipped to the grid).
    template <typename TProc> void ForBlocks(const TIsmRect &ARect, TProc &&AProc) const
    {
        const int l = std::max(ARect.Left, 0) / 8, r = std::min(ARect.Right, FWidth - 1) / 8;
        const int t = std::max(ARect.Top, 0) / 8, b = std::min(ARect.Bottom, FHeight - 1) / 8;
        for (int i = l; i <= r; ++i)
            for (int j = t; j <= b; ++j)
                AProc(std::uint32_t(i * FBlockRows + j));
    }

private:
    std::size_t Index(int AX, int AY) const
    {
        return std::size_t(AX) * std::size_t(FHeight) + std::size_t(AY);
    }
    void CheckIndex(int AX, int AY) const;
    TIsmCell &Cell(int AX, int AY) { return FCells[Index(AX, AY)]; }
    void SetPersonAt(std::size_t AIndex, TIsmPerson *APerson);

    std::vector<TIsmCell> FCells; // column first: [X][Y]
    QPoint FOffset;
    int FWidth = 1;
    int FHeight = 1;
    // The person standing on each cell, laid out like FCells (not owned); allocated when the
    // first person is placed. A dense array: the step loop asks for every cell a person crosses.
    std::vector<TIsmPerson *> FPersonAt;
    int FOccupied = 0;
    std::uint64_t FLayoutMark = 0;
    std::vector<std::uint64_t> FBlockMarks; // column first, blocks of 8 x 8 cells
    int FBlockRows = 0;
    std::uint64_t FChangeMark = 0;
    std::vector<std::uint32_t> *FChangeLog = nullptr;
};

// ---- Time budget, history ---------------------------------------------------------------------

struct TIsmStepStatus {
    double StepDuration = 0; // seconds the next move costs
    double StepRemain = 0;   // seconds left in this step; negative while waiting for the start

    void Init(double AStepRemain)
    {
        StepRemain = AStepRemain;
        StepDuration = 0;
    }
    void NewStep() { StepRemain += 1.0; }
    void SetStepDuration(double AValue);
    bool IsComplete() const;
    bool UseStep();
    bool SkipStep(double AStepDuration);
};

struct TIsmHistoryItem {
    int StepIndex = 0; // -1 for the item written when the person dies
    int PointIndex = -1;
    std::int16_t DoorIndex = -1;
    double Density = 0;
    TIsmStepStatus StepStatus;
    bool InEnd = false;
    bool InVirtual = false;
    bool IsDead = false;
    bool IsGhost = false;
    TIsmPerson *GhostPerson = nullptr;

    bool IsEmpty() const { return PointIndex < 0; }
};

class THistoryItemList : public QList<TIsmHistoryItem> {
public:
    const THPointList &Points() const { return FPoints; }
    // Appends the cell unless it is the last one; answers its index.
    int AddPoint(const QPoint &APoint, double AT);
    void AddHistory(const TIsmHistoryItem &AHist);
    void ClearAll();

private:
    THPointList FPoints;
};

// ---- Person ---------------------------------------------------------------------------------

class TIsmPerson {
public:
    explicit TIsmPerson(int AXqIndex);
    TIsmPerson(const TIsmPerson &) = delete;
    TIsmPerson &operator=(const TIsmPerson &) = delete;

    bool Prepared() const { return FPrepared; }
    void SetPrepared(bool v) { FPrepared = v; }
    int GhostCount() const { return FGhostCount; }
    const QString &Name() const { return FName; }
    void SetName(const QString &v) { FName = v; }
    QPoint CurrentPos() const { return FCurrentPos; }
    void SetCurrentPos(const QPoint &v) { FCurrentPos = v; }
    int MMGroup() const { return FMMGroup; }
    void SetMMGroup(int v) { FMMGroup = v; }
    const THistoryItemList &History() const { return FHistory; }
    THistoryItemList &History() { return FHistory; }
    double Speed() const { return FSpeed; }
    void SetSpeed(double v) { FSpeed = v; }
    double Density() const { return FDensity; }
    void SetDensity(double v) { FDensity = v; }
    const TPointList &Track() const { return FTrack; }
    TPointList &Track() { return FTrack; }
    int CurrentPosIndex() const { return FCurrentPosIndex; }
    void SetCurrentPosIndex(int v) { FCurrentPosIndex = v; }
    TIsmClearance Size() const { return FSize; }
    void SetSize(TIsmClearance v) { FSize = v; }
    std::uint16_t SquareProjCell() const { return FSquareProjCell; }
    void SetSquareProjCell(std::uint16_t v) { FSquareProjCell = v; }
    double SquareProj() const { return FSquareProj; }
    void SetSquareProj(double v) { FSquareProj = v; }
    const TIsmStepStatus &StepStatus() const { return FStepStatus; }
    TIsmStepStatus &StepStatus() { return FStepStatus; }
    bool SizeChanged() const { return FSizeChanged; }
    void SetSizeChanged(bool v) { FSizeChanged = v; }
    bool InEnd() const { return FInEnd; }
    void SetInEnd(bool v) { FInEnd = v; }
    bool IsDead() const { return FIsDead; }
    void SetIsDead(bool v) { FIsDead = v; }
    bool CanRecalcWay() const { return FCanRecalcWay; }
    void SetCanRecalcWay(bool v) { FCanRecalcWay = v; }
    TIsmPerson *GhostPerson() const { return FGhostPerson; }
    void SetGhostPerson(TIsmPerson *AValue);
    TIsmPerson *CollisionWith() const { return FCollisionWith; }
    void SetCollisionWith(TIsmPerson *v) { FCollisionWith = v; }
    // The person's place among those still moving in its level's current step; -1 outside it.
    int StepSlot() const { return FStepSlot; }
    void SetStepSlot(int v) { FStepSlot = v; }
    std::int16_t DoorIndex() const { return FDoorIndex; }
    void SetDoorIndex(std::int16_t v) { FDoorIndex = v; }
    bool CanOutDoor() const { return FCanOutDoor; }
    void SetCanOutDoor(bool v) { FCanOutDoor = v; }
    std::int16_t SafeZoneIndex() const { return FSafeZoneIndex; }
    void SetSafeZoneIndex(std::int16_t v) { FSafeZoneIndex = v; }
    std::uint16_t LastZoneIndex() const { return FLastZoneIndex; }
    void SetLastZoneIndex(std::uint16_t v) { FLastZoneIndex = v; }
    int XqIndex() const { return FXqIndex; }
    bool InVirtual() const { return FInVirtual; }
    void SetInVirtual(bool v) { FInVirtual = v; }
    const TPointList &EndPointList() const { return FEndPointList; }
    TPointList &EndPointList() { return FEndPointList; }
    // The person's place in the list that owns it; -1 outside any list.
    int ListIndex() const { return FListIndex; }

    // The person's square at a position (inclusive), and at its current one.
    TIsmRect Bounds(const QPoint &APos) const;
    TIsmRect Bounds() const { return Bounds(FCurrentPos); }
    // The square widened by the cells reachable in about two seconds.
    TIsmRect GetScope() const;
    QString DispName() const;
    bool TrackEmpty() const { return FTrack.isEmpty(); }
    bool NeedRamp() const { return FMMGroup == 4; }
    bool IsGhost() const { return FGhostCount > 0; }

    void HistoryAdd(int AStepIndex);
    void Kill();

    bool IsCollision(const TIsmPerson *APerson) const;
    int CollisionLength(const TIsmPerson *APerson) const;
    bool HasCollision() const;
    bool IsForwardCollisionPerson() const;

private:
    bool FPrepared = false;
    std::uint16_t FGhostCount = 0;
    QString FName;
    QPoint FCurrentPos;
    int FMMGroup = 0;
    THistoryItemList FHistory;
    double FSpeed = 0;
    double FDensity = 0;
    TPointList FTrack;
    int FCurrentPosIndex = 0;
    TIsmClearance FSize = 0;
    std::uint16_t FSquareProjCell = 0;
    double FSquareProj = 0;
    TIsmStepStatus FStepStatus;
    bool FSizeChanged = false;
    bool FInEnd = false;
    bool FIsDead = false;
    bool FCanRecalcWay = true;
    TIsmPerson *FGhostPerson = nullptr;
    TIsmPerson *FCollisionWith = nullptr;
    int FStepSlot = -1;
    std::int16_t FDoorIndex = -1;
    bool FCanOutDoor = true;
    std::int16_t FSafeZoneIndex = -1;
    std::uint16_t FLastZoneIndex = 0;
    int FXqIndex = 0;
    bool FInVirtual = false;
    TPointList FEndPointList;
    int FListIndex = -1;

    friend class TIsmPersonList;
};

// Owns its persons; new persons are always appended.
class TIsmPersonList {
public:
    TIsmPerson *Add(std::unique_ptr<TIsmPerson> APerson);
    int Count() const { return int(FItems.size()); }
    TIsmPerson *operator[](int AIndex) const { return FItems[std::size_t(AIndex)].get(); }
    bool IsEmpty() const { return FItems.empty(); }
    bool Prepared() const { return FItems.empty() || FItems.back()->Prepared(); }
    void Delete(int AIndex);
    // Removes the person from the list and hands it to the caller.
    std::unique_ptr<TIsmPerson> Take(int AIndex);
    void Clear() { FItems.clear(); }

private:
    void Renumber(int AFrom);

    std::vector<std::unique_ptr<TIsmPerson>> FItems;
};

// Persons who are not ghosts first, then the larger step remainder first.
struct TStepRemainComparer {
    static int Compare(const TIsmPerson *ALeft, const TIsmPerson *ARight);
    // Sorts by Compare; persons that compare equal keep their list order, so runs repeat exactly.
    static void Sort(std::vector<TIsmPerson *> &APersons);
};

// ---- Door, room, stairs -----------------------------------------------------------------------

class TIsmDoor {
public:
    TIsmDoor(TIsmMap *AMap, double AWidth);

    double Width() const { return FWidth; }
    const TIsmStepStatus &Status() const { return FStatus; }
    TPointList &Points1() { return FPoints1; }
    TPointList &Points2() { return FPoints2; }
    const TPointList &Points1() const { return FPoints1; }
    const TPointList &Points2() const { return FPoints2; }
    std::uint16_t ZoneIndex1() const { return FZoneIndex1; }
    std::uint16_t ZoneIndex2() const { return FZoneIndex2; }
    void SetZoneIndex1(std::uint16_t v) { FZoneIndex1 = v; }
    void SetZoneIndex2(std::uint16_t v) { FZoneIndex2 = v; }

    // Once per new step: one more second; a door that refused someone keeps its remainder.
    void InitQ();
    // Density in front of the door on the side the person comes from.
    double CalcDoorDensity(const TIsmPerson *APerson, int ANewZoneIndex) const;
    bool LetoutPerson(const TIsmPerson *APerson, int ANewZoneIndex);
    // The approach cells on the side the person comes from; nullptr when the sides do not match.
    const TPointList *ApproachCells(const TIsmPerson *APerson, int ANewZoneIndex) const;

private:
    TIsmStepStatus FStatus;
    TIsmMap *FMap;
    double FWidth;
    TPointList FPoints1;
    TPointList FPoints2;
    std::uint16_t FZoneIndex1 = 0;
    std::uint16_t FZoneIndex2 = 0;
    double FDv = 0;
    std::uint8_t FLetout = 0; // 0 nobody asked, 1 someone let out, 2 someone refused
};

class TIsmDoorList {
public:
    TIsmDoor *Add(std::unique_ptr<TIsmDoor> ADoor);
    int Count() const { return int(FItems.size()); }
    TIsmDoor *operator[](int AIndex) const { return FItems[std::size_t(AIndex)].get(); }
    void InitQ();

private:
    std::vector<std::unique_ptr<TIsmDoor>> FItems;
};

class TIsmRoom {
public:
    TIsmRoom(TIsmMap *AMap, const TIsmPolygon &ABounds, int AOfpIndex);
    // The step at which hazardous factors block the room; below 1 never.
    int OfpIndex() const { return FOfpIndex; }
    bool Closed() const { return FClosed; }
    const TIsmPolygon &Bounds() const { return FBounds; }
    // Hazardous factors block the room at this step.
    bool CheckOfp(int AIndex) const { return FOfpIndex >= 1 && AIndex >= FOfpIndex; }
    // Walls the room's border in, once.
    void CloseBorder();

private:
    TIsmPolygon FBounds;
    TIsmMap *FMap;
    int FOfpIndex;
    bool FClosed = false;
};

class TIsmRoomList {
public:
    TIsmRoom *Add(std::unique_ptr<TIsmRoom> ARoom);
    int Count() const { return int(FItems.size()); }
    TIsmRoom *operator[](int AIndex) const { return FItems[std::size_t(AIndex)].get(); }

private:
    std::vector<std::unique_ptr<TIsmRoom>> FItems;
};

struct TIsmStairProp {
    std::int16_t NextLevel = -1; // the level the flight leads to; -1 within this level
    bool IsFlat = false;         // a ramp gentle enough to count as horizontal
    bool IsStair = false;        // walkers who need no ramp may use it
    double KV = 1.0;             // speed coefficient
    // Walked upwards on a level that is otherwise walked down (the flight from the basement
    // arriving on the ground floor); every flight of an upward level is walked upwards anyway.
    bool GoesUp = false;

    bool IsVirtual() const { return NextLevel >= 0; }
};

// Flights and ramps of a level, indexed by their zone code.
class TIsmStairList {
public:
    int AddStairProp(std::int16_t ANextLevel, bool AIsFlat, bool AIsStair, double AKV, bool AGoesUp = false);
    int Count() const { return int(FItems.size()); }
    const TIsmStairProp &operator[](int AIndex) const { return FItems[std::size_t(AIndex)]; }

    bool IsFlat(int AZoneIndex) const;
    bool IsStair(int AZoneIndex) const;
    bool IsVirtual(int AZoneIndex) const;
    bool GoesUp(int AZoneIndex) const;
    double KV(int AZoneIndex) const;
    int NextLevel(int AZoneIndex) const;

private:
    const TIsmStairProp *Find(int AZoneIndex) const;
    const TIsmStairProp &Checked(int AZoneIndex) const;

    std::vector<TIsmStairProp> FItems;
};
