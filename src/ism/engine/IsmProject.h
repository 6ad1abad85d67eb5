#pragma once
// One level of one floor of the individual-flow simulation: its grid, doors, rooms, flights and
// persons, prepared once and then advanced in steps of one second until nothing moves; and the
// list of all levels of a building, chained the way persons pass between them.
// A level is driven from one thread. Two loops fan out over the persons (the track search when
// persons join, the local densities at each new step); each task writes only its own person, so
// the results do not depend on the number of threads. The helper threads are `TIsmWorkers`
// (IsmWorkers.h); a step's stages and moves are in IsmStep.cpp, the detours in IsmDetours.cpp.
//
// `TIsmProject::SearchTrack` is the one place a level searches tracks (virtual: the benchmark's
// baseline puts the sorted-list search there). Whole-grid searches of a level to the same end
// cells share one estimate field (`TAStar::WholeGridDistanceField`), built before the parallel
// searches. A level brought up to a step for the level above keeps its persons until its own run
// to the end; a person handed down a flight holds its square on the level below at once. `TAStar`
// takes its arrays from a per-thread pool and starts a search by moving a mark, not by clearing
// the grid. A detour searches a copy of its scope with fresh free-square sizes
// (`TIsmMap::CopyPatencyWindow`) and never writes the level; detours worked out ahead by the
// helpers are used only while the map's change marks (`EnableChangeMarks`/`LastChange`) show that
// nothing they depend on has changed. Helpers copy only while the level keeps its reading open; a
// copy under way when the level closes it is given up and handed out again later. The step loop
// visits only the persons a visit can change: a person blocked on this level watches the 8 x 8
// blocks of the cells it wants (the map logs the blocks it stamps, `SetChangeLog`) and is woken by
// a change there or by another person's doing (`Touch`); the collision stages look only at persons
// with a ghost or in a ring of two or three. `SetVisitEveryone` turns this off, and a test checks
// that both give the same run. A person's last detour is taken again without a search while its
// track is the same and nobody came or went in the cells that search read (`TAStar::ReadBounds`).
// A track searched without crowding over the whole grid depends only on the start, the square,
// the ramp need, the end cells and the grid's zones and clearances: one searched for two persons
// (persons come down a flight onto the same few cells) is kept and handed to the later ones
// while the grid's layout mark (`TIsmMap::LayoutMark`) stays the same.
//
// A person walked through (a ghost) stands still, and a person walking through somebody starts no
// other collision: a group of ghosts whose walkers are all blocked by one another would stand for
// ever. Such a jam lets its ghosts go on through their walkers (`ThawJam`, IsmStep.cpp).
#include "ism/engine/IsmClasses.h"
#include "ism/engine/IsmConstants.h"

#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class TIsmProject;
class TRunControl;

using TIsmLogEvent =
    std::function<void(TIsmProject *Sender, const QString &AText, int APersonIndex, bool &ANeedStop)>;
using TIsmNeedCalcEvent =
    std::function<void(TIsmProject *Sender, TIsmProject *AIsm, int AStepIndex, bool &ASuccess)>;
using TIsmPrepareEvent = std::function<void(TIsmProject *Sender, bool &ASuccess)>;
using TIsmPersonExitEvent = std::function<void(TIsmProject *Sender, TIsmPerson *APerson, bool AIsVirtual)>;

// Runs AProc(i) for i in [0, ACount) in chunks of AStride on up to AThreads threads (0: all cores);
// the calling thread takes part. AProc answers False to skip the iterations not yet started.
void IsmParallelFor(int ACount, int AStride, int AThreads, const std::function<bool(int)> &AProc);

class TIsmProject {
public:
    TIsmProject(int AFloorIndex, int ALevel, bool AIsStairUp);
    virtual ~TIsmProject();
    TIsmProject(const TIsmProject &) = delete;
    TIsmProject &operator=(const TIsmProject &) = delete;

    TIsmMap &Map() { return *FMap; }
    const TIsmMap &Map() const { return *FMap; }
    // Replaces the grid (the converter sizes it to the level).
    void SetMap(std::unique_ptr<TIsmMap> AMap);
    TIsmPersonList &PersonList() { return FPersonList; }
    const TIsmPersonList &PersonList() const { return FPersonList; }
    TIsmPointList &EndPointList() { return FEndPointList; }
    const TIsmPointList &EndPointList() const { return FEndPointList; }
    TIsmDoorList &DoorList() { return FDoorList; }
    TIsmRoomList &RoomList() { return FRoomList; }
    TIsmStairList &StairList() { return FStairList; }
    const TIsmStairList &StairList() const { return FStairList; }
    TIsmZoneIndexes &ExclZoneIndexes() { return FExclZoneIndexes; }
    TIsmProject *NextLevel() const { return FNextLevel; }
    void SetNextLevel(TIsmProject *ALevel) { FNextLevel = ALevel; }
    bool IsStairUp() const { return FIsStairUp; }
    int Floor() const { return FFloor; }
    int Level() const { return FLevel; }
    bool NeedStop() const { return FNeedStop; }
    bool Prepared() const { return FPrepared; }
    int StepIndex() const { return FStepIndex; }
    // Metres per cell side.
    double MeterCountOnCell() const { return FMeterCountOnCell; }
    void SetMeterCountOnCell(double v) { FMeterCountOnCell = v; }
    // The narrowest passage kept open, cells; 0 none.
    TIsmClearance MinClearance() const { return FMinClearance; }
    void SetMinClearance(TIsmClearance v) { FMinClearance = v; }
    // Length and width of the density band ahead of a person, cells.
    int StreamLength() const { return FStreamLength; }
    void SetStreamLength(int v) { FStreamLength = v; }
    int StreamWidth() const { return FStreamWidth; }
    void SetStreamWidth(int v) { FStreamWidth = v; }
    // With True the step loop visits everybody in every pass instead of only the persons a visit
    // could change, and works every detour out afresh instead of taking a person's last one again
    // while it still holds; the run is the same either way (for tests).
    void SetVisitEveryone(bool v) { FVisitEveryone = v; }
    // Threads of the parallel loops; 0 uses every core.
    int ThreadCount() const { return FThreadCount; }
    void SetThreadCount(int v) { FThreadCount = v; }

    TIsmLogEvent OnLog;
    TIsmNeedCalcEvent OnNeedCalc;
    TIsmPrepareEvent OnPrepare;
    TIsmPersonExitEvent OnPersonExit;

    // The run the level belongs to (not owned; nullptr for none). A stop asked of it is taken at
    // the level's next log line, as a stop set by the log event is, and the start of every step
    // is reported to it as progress (the step's index as iteration and modelled seconds).
    TRunControl *RunControl() const { return FRunControl; }
    void SetRunControl(TRunControl *AControl) { FRunControl = AControl; }

    bool Log(const QString &AText, int APersonIndex = -1);
    void CalcClearance();
    bool Prepare();
    bool Calculate(int AToStepIndex);
    bool NextStep(bool ANewStep);
    bool CloseRooms(int AIndex);
    bool CalcTrack();
    void CalcTrackForPerson(TIsmPerson *APerson, bool AUsePatency);
    bool NeedRecalcTrack(const TIsmPerson *APerson) const;
    bool SetupPersonsPatency();
    bool GetNeedContinue() const;
    // Why a person still on the level when its run ends has not got out.
    QString NotOutReason(const TIsmPerson *APerson) const;
    bool IsEmpty() const { return FPrepared && FPersonList.IsEmpty(); }
    static TIsmDirection GetDirection(const QPoint &ACurrent, const QPoint &ANext);

    // Chooses the person's end cells and takes it in; nullptr (the person freed) without any.
    TIsmPerson *AddPerson(std::unique_ptr<TIsmPerson> APerson);
    // A copy of a person arriving from another level, at the same place of the plan.
    TIsmPerson *AddPersonFrom(const TIsmProject *AIsm, const TIsmPerson *APerson);
    bool TryPersonPlace(TIsmPerson *APerson, const QPoint &APos, TIsmPerson *&APersonCollision);
    bool TryPersonPlace(TIsmPerson *APerson, const QPoint &APos);
    bool GetPatencyCell(int AX, int AY, bool &AOtherLevel);
    bool GetPatencyCell(const TIsmProject *ASrcIsm, int ASrcX, int ASrcY);
    TIsmProject *GetNextLevel(int AX, int AY);
    bool TryPersonInDoor(TIsmPerson *APerson, const QPoint &APos);
    bool TryPersonOutDoor(TIsmPerson *APerson, const QPoint &APos);
    // AIndex (the current index when negative) is the last index of the person's track or beyond
    // it; a person without a track is at its end.
    bool IsPersonInEnd(const TIsmPerson *APerson, int AIndex = -1) const;
    bool IsPersonInVirtual(const TIsmPerson *APerson, int AIndex = -1) const;
    bool PersonActive(const TIsmPerson *APerson) const;
    TIsmPerson *PersonAtPoint(const QPoint &APos) const { return FMap->PersonAtPoint(APos); }
    void FillStreamPoints(const TIsmPerson *APerson, const TIsmPointProc &AProc) const;
    double CalcLocalDensity(TIsmPerson *APerson) const;
    // The same without setting it.
    double LocalDensity(const TIsmPerson *APerson) const;
    // The index of a person in the person list, -1 when it is not there.
    int PersonIndex(const TIsmPerson *APerson) const;
    // The index for a log line; not looked up when nobody listens.
    int LogIndex(const TIsmPerson *APerson) const { return OnLog ? PersonIndex(APerson) : -1; }

    // Exposed for the step loop's tests.
    int MovePerson(TIsmPerson *APerson);
    void CalcStepDuration(TIsmPerson *APerson);
    TIsmFloorType FloorTypeOfCell(const QPoint &ACell) const;
    TIsmDirection NextDirection(const TIsmPerson *APerson) const;
    int LastTrackIndexInRect(const TIsmPerson *APerson, const TIsmRect &ARect) const;
    // A local detour around the persons near APerson, searched within its scope; the track up to
    // the last cell it keeps in the scope is replaced by the way found. False when none is found.
    bool RecalcTrackInScope(TIsmPerson *APerson);

protected:
    virtual void DoPersonExit(TIsmPerson *APerson);
    // The track search on AMap (the level's grid, or a window of it in its own cells) for the
    // person's square from AStart to ATarget, or to the nearest of AEnds when ATarget is nullptr,
    // within AScope (empty: the whole of AMap); the track goes into ATrack. ARead (may be
    // nullptr), when the search can tell, receives the cells of AMap it looked at, and is left as
    // it is otherwise. May run on several threads at once.
    virtual bool SearchTrack(const TIsmMap &AMap, const TIsmPerson *APerson, const QPoint &AStart,
                             const QPoint *ATarget, const TPointList *AEnds, const TIsmRect &AScope,
                             bool AUsePatency, TPointList &ATrack, TIsmRect *ARead) const;

private:
    // What a detour depends on of the person itself.
    struct TDetourKey {
        QPoint Pos;
        int PosIndex = 0;
        qsizetype TrackSize = 0;
        double Speed = 0;
        friend bool operator==(const TDetourKey &, const TDetourKey &) = default;
    };
    // A local detour worked out without touching the level: the new cells replace the track from
    // the current cell up to index LastIndex (to the end when ToEnd). It holds while the person
    // is as Key says and nobody came or went in Watch (in Read, once searched) after Mark.
    struct TDetour {
        bool Found = false;
        bool ToEnd = false;
        int LastIndex = -1;
        TPointList Way;
        TDetourKey Key;
        TIsmRect Watch;
        // The part of Watch the search looked at, once it is over.
        TIsmRect Read;
        std::uint64_t Mark = 0;
        // The person's local density at Mark, facing DensityDir from DensityPos.
        bool DensityKnown = false;
        QPoint DensityPos;
        TIsmDirection DensityDir = TIsmDirection::drNone;
        double Density = 0;
    };
    // The last detour of a person and what its track looked like afterwards.
    struct TDetourMemo {
        TDetour Detour;
        TPointList Section; // the track from the current cell to the detour's last cell
        QPoint Pos;
        int PosIndex = 0;
        qsizetype TrackSize = 0;
        double Speed = 0;
        int Size = 0;
    };
    // What a move attempt depends on of the person itself.
    struct TMoveKey {
        QPoint Pos;
        int PosIndex = 0;
        qsizetype TrackSize = 0;
        qsizetype HistoryPoints = 0;
        double Speed = 0;
        double Density = 0;
        double StepRemain = 0;
        double StepDuration = 0;
        const TIsmPerson *Ghost = nullptr;
        const TIsmPerson *Collision = nullptr;
        int GhostCount = 0;
        int DoorIndex = 0;
        int LastZone = 0;
        bool CanOutDoor = false;
        bool InEnd = false;
        bool InVirtual = false;
        bool Dead = false;
        friend bool operator==(const TMoveKey &, const TMoveKey &) = default;
    };
    // The step loop's notes on one active person, kept beside the active list.
    struct TActiveSlot {
        // The last move attempt failed at the first cell, on this level only: while the person is
        // as StuckKey says and nobody came or went in StuckTarget after StuckMark, another attempt
        // would fail the same way and change nothing.
        bool Stuck = false;
        // A ghost of a jam (ThawJam) that may move in this step.
        bool Thawed = false;
        std::uint32_t WatchGen = 0; // tells the blocks' current watch from earlier ones
        // The local density was worked out here, facing there, at this change mark.
        bool DensityKnown = false;
        QPoint DensityPos;
        TIsmDirection DensityDir = TIsmDirection::drNone;
        std::uint64_t DensityMark = 0;
        std::uint64_t StuckMark = 0;
        TIsmRect StuckTarget;
        TMoveKey StuckKey;
    };
    // The stages of a step, in the order NextStep takes them.
    bool CollectActive(bool ANewStep, std::vector<TIsmPerson *> &AActive);
    void WorkOutDensities(const std::vector<TIsmPerson *> &AActive);
    bool MoveUntilNobodyMoves(std::vector<TIsmPerson *> &AActive);
    bool VisitInPass(std::vector<TIsmPerson *> &AActive, int ASlot);
    bool EndCollisionsThatAreOver();
    bool StartCollisions();
    bool ThawJam();
    void EndStepOfTheRest(const std::vector<TIsmPerson *> &AActive);
    static TMoveKey MoveKeyOf(const TIsmPerson *APerson);
    static TDetourKey DetourKeyOf(const TIsmPerson *APerson);
    // AThaw: the person moves even while others walk through it, and steps through them.
    int MovePersonStep(TIsmPerson *APerson, bool &AStuckHere, bool AThaw = false);
    struct TDetourJob;
    struct TDetourBatch;
    struct TDetourRun;
    // ASearched: the search is over, and only what it looked at counts.
    bool DetourHolds(const TIsmPerson *APerson, const TDetour &ADetour, bool ASearched) const;
    // Nothing to search (the track leaves the scope at once), the input copied, or the copy given
    // up because AStop was set.
    enum class TDetourCopy { Nothing, Copied, Stopped };
    TDetourCopy CopyDetourInput(const TIsmPerson *APerson, TDetour &ADetour,
                                const std::atomic<bool> *AStop = nullptr) const;
    void FinishDetour(const TIsmPerson *APerson, TDetour &ADetour) const;
    bool SearchDetour(const TIsmPerson *APerson, TDetour &ADetour) const;
    // Answers the number of detours handed to the helpers.
    std::size_t StartDetoursAhead(const std::vector<TIsmPerson *> &AActive, std::size_t AFrom, int AThreads);
    // Stops helpers copying from the level (with AWaitForAll also waits for their searches).
    void CloseDetourReading(bool AWaitForAll);
    void ApplyDetour(TIsmPerson *APerson, const TDetour &ADetour);
    // Keeps the detour just tried (and applied when found) for the next try of the person.
    void KeepDetour(const TIsmPerson *APerson, const TDetour &ADetour);
    bool MemoHolds(const TIsmPerson *APerson, const TDetourMemo &AMemo) const;
    bool TryDetours(const std::vector<TIsmPerson *> &AActive);
    int EffectiveThreadCount() const;
    void BeginStepLoop(std::vector<TIsmPerson *> &AActive, bool ADensityNew);
    // The person's local density, worked out again only when its band may have changed.
    void UpdateDensity(TIsmPerson *APerson, const TDetour &ADetour);
    void NoteDensity(const TIsmPerson *APerson);
    void EndStepLoop();
    void StartPass();
    int NextInPass();
    void AfterVisit(int ASlot, bool ARemoved);
    void Wake(int ASlot);
    void DrainChanges();
    // Another person's doing changed APerson: it is visited again.
    void Touch(TIsmPerson *APerson);
    void CollisionChanged(const TIsmPerson *APerson);
    // In list order, the persons still in the step that walk through somebody, and those that may
    // block each other in a ring of two or three (valid until the next call of either).
    const std::vector<TIsmPerson *> &GhostedPersons();
    const std::vector<TIsmPerson *> &CollisionRings();
    const std::vector<TIsmPerson *> &EveryoneListed();
    template <typename TKeep>
    const std::vector<TIsmPerson *> &ListSlots(std::vector<int> &ASlots, TKeep &&AKeep);
    bool InClosedRoom(const QPoint &ACell) const;
    // The band ahead of a person whose persons make its local density: rays of L cells along R
    // from S - P * (H - 1) to S + P * (W - H), each with a second one beside it (Gap) on a
    // diagonal.
    struct TStreamBand {
        QPoint R, P, S, Gap;
        int L = 0, W = 0, H = 0;
        bool Diagonal = false;
    };
    TStreamBand StreamBand(const TIsmPerson *APerson) const;
    // A rectangle holding every cell of the band.
    TIsmRect StreamBounds(const TIsmPerson *APerson) const;
    template <typename TProc> void ForStreamPoints(const TIsmPerson *APerson, TProc &&AProc) const;
    void GiveUpGhost(TIsmPerson *APerson, bool AShortText);

    bool FIsStairUp;
    std::unique_ptr<TIsmMap> FMap;
    TIsmPersonList FPersonList;
    TIsmPointList FEndPointList;
    bool FPrepared = false;
    int FStepIndex = -1;
    double FMeterCountOnCell = 0.01;
    TIsmDoorList FDoorList;
    TIsmRoomList FRoomList;
    TIsmStairList FStairList;
    TIsmZoneIndexes FExclZoneIndexes;
    TIsmClearance FMinClearance = 0;
    int FStreamLength = 0;
    int FStreamWidth = 0;
    TIsmProject *FNextLevel = nullptr;
    int FFloor;
    int FLevel;
    bool FNeedStop = false;
    TRunControl *FRunControl = nullptr;
    bool FNeedContinue = false;
    bool FNeedNextLevel = false;
    int FThreadCount = 0;
    // Estimate fields of whole-grid track searches, one per distinct end-cell list; built before
    // the parallel track searches and only read during them.
    std::vector<std::pair<TPointList, std::vector<int>>> FDistanceFields;
    // What a whole-grid track search without crowding depends on: the start, the person's square
    // and ramp need, and its end cells (an index into FKnownEnds); the grid's zones and
    // clearances are the same while its layout mark is FKnownTracksMark.
    struct TTrackKey {
        QPoint Start;
        int Size = 0;
        bool NeedRamp = false;
        int Ends = 0;
        friend bool operator==(const TTrackKey &, const TTrackKey &) = default;
    };
    struct TTrackKeyHash {
        std::size_t operator()(const TTrackKey &AKey) const;
    };
    // A key searched once (Kept False) or more often, with the track then kept. Persons coming
    // down a flight arrive on the same few cells, so their tracks are searched once per cell;
    // keeping only what was asked for twice spares the memory of the many tracks asked for once.
    struct TKnownTrack {
        bool Kept = false;
        TPointList Track;
    };
    TTrackKey TrackKeyOf(const TIsmPerson *APerson);
    std::vector<TPointList> FKnownEnds;
    std::unordered_map<TTrackKey, TKnownTrack, TTrackKeyHash> FKnownTracks;
    std::uint64_t FKnownTracksMark = 0;
    // Persons that left the level stay allocated until the level goes: histories of others name
    // them as ghosts, and the map may still point at them.
    std::vector<std::unique_ptr<TIsmPerson>> FLeftPersons;
    // The step loop's notes, one per active person, and the detours worked out together.
    std::vector<TActiveSlot> FSlots;
    // The step loop's lists: the persons of the step by slot (nullptr once done), the slots to
    // visit in this pass (a heap) and in the next, the blocks' watchers, the persons whose state
    // others changed, the blocks stamped, and the slots that may have a ghost or be in a ring.
    std::vector<TIsmPerson *> *FActive = nullptr;
    std::vector<int> FPass;
    std::vector<int> FNext;
    std::vector<std::uint32_t> FQueuedPass;
    std::vector<char> FQueuedNext;
    std::uint32_t FPassGen = 0;
    int FCurrent = -1;
    std::vector<std::vector<std::pair<int, std::uint32_t>>> FWatchers;
    std::vector<std::uint32_t> FWatchedBlocks;
    std::vector<TIsmPerson *> FTouched;
    std::vector<std::uint32_t> FChangeLog;
    std::vector<int> FGhosted;
    std::vector<int> FRings;
    std::vector<char> FInRings;
    std::vector<TIsmPerson *> FListed;
    int FDetourFrom = 0;
    bool FVisitEveryone = false;
    TDetour FDetour;
    // The last detour of each person on the level, kept across steps.
    std::unordered_map<const TIsmPerson *, TDetourMemo> FDetourMemos;
    // Detours worked out ahead, by step slot, for the current step; the helpers' shared state.
    std::vector<std::shared_ptr<TDetourJob>> FDetourJobs;
    std::vector<std::size_t> FAheadPicks;
    std::shared_ptr<TDetourRun> FDetourRun;
    std::uint64_t FDetourOffer = 0; // the helpers' offer of the latest hand-out while it is open
    // Detours handed to the helpers, those of them used, and the times one was wanted.
    std::size_t FAheadDone = 0;
    std::size_t FAheadUsed = 0;
    std::size_t FAheadAsks = 0;
};

// All levels of a building. Levels are added floor by floor from the lowest, each floor's levels
// from 0 upwards: the underground levels chain upwards, their top to the ground level, the others
// downwards to it. The levels above ground run from the top down, then the underground ones from
// the deepest up, then the ground level. A level whose person steps onto a flight first brings the
// level the flight leads to up to the same step; the ground level, so asked, first brings the
// underground ones.
class TIsmProjectList {
public:
    TIsmPrepareEvent OnPrepareLevel;
    TIsmPersonExitEvent OnPersonExit;
    TIsmLogEvent OnLog;

    // The run of every level, those added later included (not owned; nullptr for none).
    void SetRunControl(TRunControl *AControl);

    void Add(std::unique_ptr<TIsmProject> AIsm);
    int Count() const { return int(FItems.size()); }
    TIsmProject *operator[](int AIndex) const { return FItems[std::size_t(AIndex)].get(); }
    bool Calculate();
    void DoNeedCalc(TIsmProject *Sender, TIsmProject *AIsm, int AStepIndex, bool &ASuccess);

private:
    void RemoveLevel(TIsmProject *AIsm);

    std::vector<std::unique_ptr<TIsmProject>> FItems;
    TRunControl *FRunControl = nullptr;
};
