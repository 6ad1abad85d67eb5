#pragma once
// The zone fire model of one calculation: rooms with their state per room and per calculation
// point, the opening matrix, the run counters and the time-stepped run.
//
// Threads: a model is built on the GUI thread and then run and read by one thread at a time;
// only FIsStopCalc (inherited) may be set from another thread during a run.
#include "base/u_ProgressData.h"
#include "zone/u_OvindraParams.h"
#include "zone/u_OvindraSeries.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A stored quantity or hazard factor.
enum TXQParameter : uint8_t {
    prFp,
    prGk,
    prRo2,
    prT2,
    prYk,
    prGm,
    prGd,
    prOFP_T,
    prOFP_L,
    prOFP_RoO2,
    prOFP_q,
    prOFP_Roi1,
    prOFP_Roi2,
    prOFP_Roi3,
};
constexpr int XQParameterCount = prOFP_Roi3 + 1;

// Set of TXQParameter.
class TXQParameters {
public:
    constexpr TXQParameters() = default;
    constexpr TXQParameters(std::initializer_list<TXQParameter> items)
    {
        for (TXQParameter p : items)
            include(p);
    }
    constexpr bool contains(TXQParameter p) const { return (m_bits >> p) & 1u; }
    constexpr void include(TXQParameter p) { m_bits |= 1u << p; }
    constexpr void exclude(TXQParameter p) { m_bits &= ~(1u << p); }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr bool operator==(const TXQParameters &) const = default;
    // The set as stored in files: bit i = member i.
    constexpr uint16_t toBits() const { return static_cast<uint16_t>(m_bits); }
    static constexpr TXQParameters fromBits(uint16_t ABits)
    {
        TXQParameters result;
        result.m_bits = ABits;
        return result;
    }

private:
    uint32_t m_bits = 0;
};

// True for the hazard factors prOFP_T..prOFP_Roi3, false for the layer quantities.
bool IsOfpParameter(TXQParameter AParam);

// One opening as seen from the room that owns it.
struct TProem {
    uint32_t FId = 0;  // plan object ID; all bits set for the temporary leak of a run
    double Gm_in = 0;  // smoke pushed into the owning room through it this step, kg/s
    double T2_in = 0;  // temperature of that inflow, K
    double Height = 0; // m
    double Bottom = 0; // sill above the floor of the owning room, m
    double Tv = 0;     // carries smoke only while the predicted layer is hotter, K
    double Tz = 0;     // carries smoke while model time is below it; 0 = never closes, s
    int32_t OpenPercent = 0;
    double Mu = 0;    // flow coefficient OpenPercent / 100 * 0.64
    double Width = 0; // m
    int32_t Floor = 0;
};
using TProemList = std::vector<TProem>;

// The openings between the rooms of a model: cell (i, j) lists the openings of room i towards room
// j (j == i: towards the outside), each opening between two rooms listed from both sides in the
// same order. Only the cells that hold an opening are kept, each row's in ascending j, so what the
// matrix holds grows with the openings, not with the square of the rooms.
class TProemMatrix {
public:
    struct TCell {
        int j = 0;
        TProemList List; // never empty
    };
    using TRow = std::vector<TCell>;

    // Rows, one per room.
    size_t size() const { return FRows.size(); }
    bool empty() const { return FRows.empty(); }
    // ARooms rows; the cells of rows that remain are kept, those towards a room now missing go.
    void Resize(size_t ARooms);
    void clear() { FRows.clear(); }
    const TRow &Row(size_t ARow) const { return FRows.at(ARow); }
    TRow &Row(size_t ARow) { return FRows.at(ARow); }
    // The openings of cell (ARow, AColumn); an empty list when it holds none.
    const TProemList &Cell(size_t ARow, size_t AColumn) const;
    // The cell's openings, nullptr when it holds none.
    TProemList *Find(size_t ARow, size_t AColumn);
    // Appends AProem to cell (ARow, AColumn).
    void Add(size_t ARow, size_t AColumn, const TProem &AProem);
    // Drops the last opening of cell (ARow, AColumn), the cell with it when that was its last.
    void PopBack(size_t ARow, size_t AColumn);
    // Openings in all cells (one between two rooms counts twice).
    size_t Count() const;
    // Bytes of memory the matrix holds beside its own object.
    size_t HeldBytes() const;

private:
    std::vector<TRow> FRows;
};

constexpr uint32_t TemporaryProemId = 0xFFFFFFFFu;

// State of a room (entry 0 of its list) or of one calculation point (entries 1 and up).
class TRoomData {
public:
    uint32_t FId = 0;
    int32_t floor = 0;
    QString name;
    double Height = 0;
    double Lux = 0;
    double FS = 0;        // floor area, m2
    double Fp = 0;        // perimeter, m
    double FKe = 0;       // cached visibility factor; 0 = not computed yet
    double Gkm = 0;       // sum of the flows that entered the layer, kg/s
    double Gmm = 0;       // sum of the flows that left the layer, kg/s
    double Qpozh = 0;     // heat release, W
    double Gd = 0;        // smoke-exhaust capacity, m3/h
    double hr = 0;        // working-zone height or height of the point, m
    double Dist2Evak = 0; // own distance to a fire for heat flux, m; > 0 marks IsOtherOchag
    double T2P = 0;
    double Ro2P = 0;
    double Qw2 = 0;
    double t_OFP_T = 0;
    double t_OFP_L = 0;
    double t_OFP_RoO2 = 0;
    double t_OFP_Roi[3] = {0, 0, 0};
    double t_OFP_q = 0;
    double t_OFP_max = 0;
    double M = 0;    // optical density of the layer, Np/m
    double Sopt = 0; // optical quantity of smoke, Np*m2
    double xO2 = 0;
    double mO2 = 0;
    double xi[3] = {0, 0, 0};
    double mi[3] = {0, 0, 0};
    TiParams iParams_i0;
    TiParams iParams_i1;
    TiParamsArray iParams_res;
    bool in_report = false;
    bool IsOchag = false;
    bool IsCalcPoint = false;
    QString CalcPointName;

    // Visibility factor ln(0.315 * Lux) / 2.757, computed once.
    double Ke();
    double GetParamValue(TXQParameter AParam, int AIndex) const;
    double Get_T_OFP(TXQParameter AParam) const;
    double GetMinOFP_T() const;
    double GetMinOFP_T_Need() const { return 0.8 * GetMinOFP_T(); }
    QString ShortName() const { return IsCalcPoint ? CalcPointName : name; }
    QString FullName() const;
    QString FullNameWithOchag() const;
    bool IsOtherOchag() const { return Dist2Evak > 0; }
    bool IsAnyOchag() const { return IsOchag || IsOtherOchag(); }
};

class TRoom {
public:
    int32_t FCalcPointCount = 0;
    std::vector<std::unique_ptr<TRoomData>> FDataList; // entry 0 the room, entry k point k
    uint32_t FId = 0;
    int32_t calculated_step = 0;
    bool AutoPAvl = false;

    TRoomData *AddCalcPoint(int CalcPointIndex, double Hr, const QString &CalcPointName, double ADist2Evak);
};

// A list of entries that does not own them.
class TRoomDataList : public QList<TRoomData *> {
public:
    struct TByNameComparer {
        // <0, 0, >0; whole numbers compare as numbers, other texts ignoring case in the locale.
        int Compare(const TRoomData *left, const TRoomData *right) const;
        bool operator()(const TRoomData *left, const TRoomData *right) const
        {
            return Compare(left, right) < 0;
        }
    };
    void SortByName();
};

namespace ZonePhysics {
// The plume of one fire over a run. The factors that depend only on the
// heat release and the fire area are kept until an input changes (once the fire stops growing,
// for the rest of the run); the height part is computed at every call. The operations and their
// order are those of a fresh evaluation, so the flow is the same bit for bit.
class TPlume {
public:
    // Plume mass flow, kg/s: Qc convective heat release (W), Fp fire area, z height above the fire.
    double Flow(TproizvodKol kind, double Qc, double Fp, double z, double Ro0, double T0);

private:
    bool FReady = false;
    TproizvodKol FKind = tanaka;
    uint64_t FKey[4] = {0, 0, 0, 0}; // the bits of Qc, Fp, Ro0 and T0
    double FQc = 0, FQk = 0;
    double FScale = 0;                     // tanaka: 0.21 (g ro0^2 Qc / (1040 T0))^(1/3); McCaffrey: Qk^0.4
    double FBase = 0;                      // tanaka: 1.5 sqrt(Fp); NFPA: the limiting height 0.166 Qk^0.4
    double FFactor[3] = {0, 0, 0};         // McCaffrey: the ranges' factors; NFPA: the forms'
    bool FFactorReady[2] = {false, false}; // NFPA: each form's factors, computed on first use
};
} // namespace ZonePhysics

// An opening through which a room receives smoke from another room.
struct TZoneInflowCell {
    TProem *P;           // in Proems[owner][j]: the flow pushed into the owner
    const TRoomData *dj; // entry 0 of room j
    double heat = 0;     // the inflow's temperature over the ambient one: P->T2_in / T0 as the step takes it
};

// One opening of a room as the run walks it.
struct TZoneProemCell {
    int j;                  // the other room (j == owner: an opening to the outside)
    TProem *P;              // in Proems[owner][j]
    TProem *Rev;            // the same opening in Proems[j][owner], nullptr for the outside
    TRoomData *dj;          // entry 0 of room j, nullptr for the outside
    TZoneInflowCell *revIn; // Rev among room j's inflows, nullptr for the outside
};

// What the steps of one room read over a run.
struct TZoneRoomRun {
    TRoom *room = nullptr;
    TRoomData *d = nullptr; // entry 0
    double KT = 0;          // Ro0MulT0 * S
    double KR = 0;          // Ro0 * S
    double KQ = 0;          // Ro0MulT0Mul1040 * S
    int c0 = 0, c1 = 0;     // openings in FCells
    int in0 = 0, in1 = 0;   // openings from other rooms in FInflows
    int twin0 = 0;          // the entries' flags in FTwin
    bool twinsOnly = false; // every calculation point is a twin of entry 0
    int step = 0;           // the last step whose openings were walked
    // A room that smoke has not reached stays in the same state from the second step on, so
    // its steps are left out until smoke comes: when it is not the fire room, none of its
    // openings reaches above its ceiling (its layer there pushes nothing), it has no point
    // exposed to the fire and no negative exhaust.
    bool mayRest = false;
    bool reached = false; // a neighbour has pushed smoke into it
    bool resting = false; // left out in this step
    // Carried from the predicted layer of the step to the corrected one.
    double Gk = 0, A = 0; // smoke that entered: with its heat, by mass
    double a = 0;         // the boundary lowered by the smoke that entered
    double heat = 0;      // the fire's heat over the step (fire room)
    double dRor = 0;      // the layer's density gain over the step
    double heatOut = 0;   // what receivers take of the predicted temperature
    double Gm = 0;        // smoke given away in the step
};

class TZoneMath : public TXqProgressSender {
public:
    using TTickSource = std::function<uint32_t()>;

    TZoneMath();
    ~TZoneMath() override;
    TZoneMath(const TZoneMath &) = delete;
    TZoneMath &operator=(const TZoneMath &) = delete;

    TXqProgressEvent FOnProgress;
    double Tau = 0;
    int32_t Steps = 0;
    int32_t Currstep = 0;
    std::unique_ptr<TModelParamsEx> FModelParamsEx;
    TModelParams ModelParams;
    QString GorNagruzkaLiteratura;
    TProtectParams ProtectParams;
    int32_t Iteration = 0;
    int32_t PointsPerSecond = 2;
    int32_t ResultPoints = 0;
    int32_t StepsInPoint = 0;
    int32_t ochag_room = 0;
    std::vector<std::unique_ptr<TRoom>> Room;
    TProemMatrix Proems;
    QDateTime StartCalcDate, EndCalcDate;
    uint32_t StartTickCount = 0, EndTickCount = 0;

    // Millisecond tick source of the progress reports; a test installs its own clock.
    TTickSource TickCount;
    // Reference mode: the plain run the fast one is checked against. Every step takes the rooms
    // one by one with CalcRoom (the fire room first, a neighbour before it takes smoke), moves
    // every entry on by a whole record, evaluates every calculation point on its own and every
    // hazard factor at every step. The results are the same bit for bit, which a test checks;
    // never needed in production.
    bool ReferenceMode = false;

    TRoom *AddRoom(double S, double P, double Height, double Lux, double Gd, double hr, const QString &Aname,
                   int aFloor, bool aAutoPAvl, bool IsOchag, int CalcPointCount, uint32_t Id);
    bool AddProem(int r1, int r2, double Height, double Width, double Bottom, double Tv, double Tz,
                  uint8_t OpenPercent, int aFloor, uint32_t Id);
    void FreeProems();

    // Data entries over all rooms: each room's own and those of its calculation points.
    int RoomDataCount() const;
    void ClearRoomInReport();
    double IndexToTValue(int AIndex) const;
    double GetPredOFP(TXQParameter AParam) const;
    int Get_step_ofp_max(int RoomIdx, int CpIdx, bool MulFivePercent) const;
    bool IsOchagAny(int RoomIdx, int CpIdx) const;

    // The run. True when it ends normally or after a stop; failures are reported with
    // xqcsError and raised. Refuses unsound input before the first step (EQvError).
    bool iCalc();
    // Throws EQvError with the reason when the model cannot be run, a run too large for the
    // memory of this machine among them.
    void CheckBeforeRun() const;
    // The bytes a run of the model holds at most: the model as built (rooms, their entries, the
    // openings) and what the run adds (its tables, every entry's stored points as if each differed
    // from the one before). Any parameters; the run refuses those the checks refuse.
    double MemoryNeed() const;
    // A model held in memory is never damaged.
    bool IsBroken() const { return false; }

    // One step of every room: the predicted layers, the smoke through the openings, the corrected
    // layers.
    void StepRooms();
    // One step of room r on its own, during a run (the reference mode steps with it): the fire,
    // the smoke that came in, the predicted layer, the smoke given away (a neighbour that is to
    // take smoke and has not run in this step runs first), the corrected layer and the exhaust.
    // StepRooms gives the same numbers for every room. Precondition: r has not run in the step.
    void CalcRoom(int r);
    // Smoke mass flow out of room r through P towards room j (j == r: outside), kg/s.
    double ProemFlow(const TRoomData &d, int r, int j, const TProem &P) const;
    // Hazard factors of every entry of room i for the current step. AFull: every hazard factor,
    // else only those whose critical time is still to be found (the layer balances always move on).
    void CalcOFP(int i, bool AFull);

protected:
    virtual void DoProgress(int AIteration, int AIterAll, int AModelTimeSeconds, uint32_t AStartTickCount,
                            uint32_t ACurrentTickCount, TXqCalcStatus AStatus, const QString &AText);

private:
    void BuildCells();
    void PredictRoom(int r);
    void PushSmoke(int r);
    void CorrectRoom(int r);
    void AddTemporaryProems();
    void RemoveTemporaryProems();
    void InitialState();
    void EvaluateRoom(int i, bool full, bool store, size_t index);
    // Every entry's current record becomes its previous one; the current one is zeroed.
    void MoveStepOn();

    std::vector<TZoneRoomRun> FRooms;      // every room, during a run only
    std::vector<TZoneProemCell> FCells;    // openings of every room, rooms in order, j ascending
    std::vector<TZoneInflowCell> FInflows; // the openings from other rooms in the same order
    double FNoInflowHeat = 0;              // TZoneInflowCell::heat of an empty inflow
    std::vector<uint8_t> FTwin;            // per entry of every room, rooms in order: 1 = same as entry 0
    ZonePhysics::TPlume FPlume;            // of the fire room, kept over the run
    bool FTemporaryProems = false;
    bool FOfpError = false;
};

void AddProemToArray(int r1, int r2, uint8_t OpenPercent, double Height, double Width, double Bottom,
                     double Tv, double Tz, int aFloor, uint32_t Id, TProemMatrix &Proems);

// Physics of the room step as plain functions, so that each correlation can be checked alone.
namespace ZonePhysics {
// Fire area of the fire room at time Tau, capped by Fmax; psi is PSIud_orig, already halved
// for automatic extinguishing. Raises "Unknown ModelParams.GorNagruzka".
double FireArea(TGorNagruzka kind, double Vlin, double mf, double psi, double stripWidth, double Tau,
                double Fmax);
// Heat flux of a fire of heat release Q at distance L, W/m2.
double HeatFlux(double Q, double L);
} // namespace ZonePhysics
