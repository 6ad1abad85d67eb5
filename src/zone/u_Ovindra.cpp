/*
 * Builds the data of a zone fire model and answers queries on what a run left in it. AddRoom fills
 * entry 0 of a room and leaves an empty slot for each calculation point, which AddCalcPoint fills
 * from entry 0. Openings go into a sparse matrix whose rows AddRoom keeps level with the rooms, so
 * both rooms of an opening must exist before it is added. The queries map a parameter to the
 * matching field, and times to stored points and back.
 */
#include "zone/u_Ovindra.h"

#include "base/FloatUtils.h"
#include "base/misc.h"
#include "base/u_Errors.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

// The count wraps about every 49.7 days. Unsigned subtraction still gives the right interval
// across one wrap: 5 - 4294967290 is 11 ms.
uint32_t SteadyTickCount()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

bool IsOfpParameter(TXQParameter AParam)
{
    // Relies on the hazard factors standing together in the enum; a new one must go between these
    // two.
    return AParam >= prOFP_T && AParam <= prOFP_Roi3;
}

// ---------------------------------------------------------------------------------------------
// TRoomData

double TRoomData::Ke()
{
    // Lux must be positive and final before the first call, since a later change would not reach
    // the cached value. At Lux 50 the result is ln(15.75) / 2.757, about 1.
    if (FKe == 0)
        FKe = std::log(0.315 * Lux) / 2.757;
    return FKe;
}

double TRoomData::GetParamValue(TXQParameter AParam, int AIndex) const
{
    QV_CHECK(AIndex >= 0 && size_t(AIndex) < iParams_res.size());
    const TiParams &p = iParams_res[size_t(AIndex)];
    switch (AParam) {
    case prFp:
        return p.Fp;
    case prGk:
        return p.Gk;
    case prRo2:
        return p.Ro2;
    case prT2:
        return p.T2;
    case prYk:
        return p.Yk;
    case prGm:
        return p.Gm;
    case prGd:
        return p.Gd;
    case prOFP_T:
        return p.OFP_T;
    case prOFP_L:
        return p.OFP_L;
    case prOFP_RoO2:
        return p.OFP_RoO2;
    case prOFP_q:
        return p.OFP_q;
    case prOFP_Roi1:
        return p.OFP_Roi[0];
    case prOFP_Roi2:
        return p.OFP_Roi[1];
    case prOFP_Roi3:
        return p.OFP_Roi[2];
    }
    QvAssertFail("Неизвестный параметр помещения", __FILE__, __LINE__);
}

// Critical time of a hazard factor. A run starts each at Tmodel, so that value also stands for a
// limit never reached. Layer quantities have no such time and end in the assertion.
double TRoomData::Get_T_OFP(TXQParameter AParam) const
{
    switch (AParam) {
    case prOFP_T:
        return t_OFP_T;
    case prOFP_L:
        return t_OFP_L;
    case prOFP_RoO2:
        return t_OFP_RoO2;
    case prOFP_q:
        return t_OFP_q;
    case prOFP_Roi1:
        return t_OFP_Roi[0];
    case prOFP_Roi2:
        return t_OFP_Roi[1];
    case prOFP_Roi3:
        return t_OFP_Roi[2];
    default:
        break;
    }
    QvAssertFail("Assertion failure", __FILE__, __LINE__);
}

double TRoomData::GetMinOFP_T() const
{
    double r = t_OFP_T;
    for (double t : {t_OFP_L, t_OFP_RoO2, t_OFP_Roi[0], t_OFP_Roi[1], t_OFP_Roi[2], t_OFP_q})
        r = std::min(r, t);
    return r;
}

QString TRoomData::FullName() const
{
    QString s = name + QStringLiteral(" / ") + FloatToShortStr(hr) + QStringLiteral("м");
    // For a point, name is the room's and hr its own height, so the text reads point / room /
    // height.
    if (IsCalcPoint)
        s = CalcPointName + QStringLiteral(" / ") + s;
    return s;
}

QString TRoomData::FullNameWithOchag() const
{
    return IsOchag ? FullName() + QStringLiteral(" (очаг)") : FullName();
}

// ---------------------------------------------------------------------------------------------
// TProemMatrix

namespace {
// The cell of column AColumn in ARow, or where it would go.
template <typename TRowT> auto CellPlace(TRowT &ARow, size_t AColumn)
{
    // Needs the row in ascending j. With columns 1, 4 and 7, asking for 5 gives the cell of 7, so
    // callers must compare j before they take the result for a hit.
    return std::lower_bound(ARow.begin(), ARow.end(), AColumn,
                            [](const TProemMatrix::TCell &c, size_t column) { return size_t(c.j) < column; });
}
} // namespace

void TProemMatrix::Resize(size_t ARooms)
{
    QV_CHECK(ARooms <= size_t(std::numeric_limits<int>::max()));
    FRows.resize(ARooms);
    // Ascending j puts the cells to drop at the end of each row. Going from 5 rooms to 3 removes
    // rows 3 and 4, then columns 3 and 4 from the rest.
    for (TRow &row : FRows)
        row.erase(CellPlace(row, ARooms), row.end());
}

const TProemList &TProemMatrix::Cell(size_t ARow, size_t AColumn) const
{
    static const TProemList none;
    const TRow &row = FRows.at(ARow);
    const auto it = CellPlace(row, AColumn);
    return it != row.end() && size_t(it->j) == AColumn ? it->List : none;
}

TProemList *TProemMatrix::Find(size_t ARow, size_t AColumn)
{
    TRow &row = FRows.at(ARow);
    const auto it = CellPlace(row, AColumn);
    return it != row.end() && size_t(it->j) == AColumn ? &it->List : nullptr;
}

// May move cells and openings in memory, so pointers from Find must be taken again afterwards. The
// run therefore adds its temporary openings before it builds its tables of pointers.
void TProemMatrix::Add(size_t ARow, size_t AColumn, const TProem &AProem)
{
    QV_CHECK(AColumn < FRows.size());
    TRow &row = FRows.at(ARow);
    auto it = CellPlace(row, AColumn);
    if (it == row.end() || size_t(it->j) != AColumn)
        it = row.insert(it, TCell{int(AColumn), {}});
    it->List.push_back(AProem);
}

void TProemMatrix::PopBack(size_t ARow, size_t AColumn)
{
    TRow &row = FRows.at(ARow);
    const auto it = CellPlace(row, AColumn);
    QV_CHECK(it != row.end() && size_t(it->j) == AColumn);
    it->List.pop_back();
    // An empty cell must not stay: RemoveTemporaryProems calls back() on whatever list Find
    // returns.
    if (it->List.empty())
        row.erase(it);
}

size_t TProemMatrix::Count() const
{
    size_t count = 0;
    for (const TRow &row : FRows)
        for (const TCell &cell : row)
            count += cell.List.size();
    return count;
}

size_t TProemMatrix::HeldBytes() const
{
    // Each block the allocator hands out carries its header and is rounded to 16 bytes.
    const auto allocated = [](size_t ABytes) { return ABytes == 0 ? 0 : (ABytes + 16 + 15) / 16 * 16; };
    // Capacities count here, not sizes, as spare room is held too. A block of 100 bytes counts as
    // (100 + 31) / 16 * 16 = 128.
    size_t bytes = allocated(FRows.capacity() * sizeof(TRow));
    for (const TRow &row : FRows) {
        bytes += allocated(row.capacity() * sizeof(TCell));
        for (const TCell &cell : row)
            bytes += allocated(cell.List.capacity() * sizeof(TProem));
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// TRoom

TRoomData *TRoom::AddCalcPoint(int CalcPointIndex, double Hr, const QString &CalcPointName, double ADist2Evak)
{
    QV_CHECK(!FDataList.empty() && FDataList[0]);
    // Points are numbered from 0 here but stored one further on, behind the room's own entry.
    QV_CHECK(CalcPointIndex >= 0 && CalcPointIndex < FCalcPointCount &&
             size_t(CalcPointIndex) + 1 < FDataList.size());
    const TRoomData &r = *FDataList[0];
    auto d = std::make_unique<TRoomData>();
    // The room's data is copied, so later changes to entry 0 do not reach the point.
    d->FS = r.FS;
    d->Fp = r.Fp;
    d->Height = r.Height;
    d->Lux = r.Lux;
    d->Gd = r.Gd;
    d->name = r.name;
    d->floor = r.floor;
    d->IsOchag = r.IsOchag;
    d->FId = r.FId;
    d->IsCalcPoint = true;
    d->hr = Hr;
    d->CalcPointName = CalcPointName;
    d->Dist2Evak = ADist2Evak;
    TRoomData *result = d.get();
    // The room owns the entry; filling the same slot again frees the earlier one and leaves its
    // pointer dangling.
    FDataList[size_t(CalcPointIndex) + 1] = std::move(d);
    return result;
}

// ---------------------------------------------------------------------------------------------
// TRoomDataList

int TRoomDataList::TByNameComparer::Compare(const TRoomData *left, const TRoomData *right) const
{
    const bool points = left->IsCalcPoint && right->IsCalcPoint;
    const QString &a = points ? left->CalcPointName : left->name;
    const QString &b = points ? right->CalcPointName : right->name;
    return CompareNumStr(a, b);
}

void TRoomDataList::SortByName()
{
    // Stable, so entries with equal names keep their order in the list.
    std::stable_sort(begin(), end(), TByNameComparer());
}

// ---------------------------------------------------------------------------------------------
// TZoneMath: building and queries

TZoneMath::TZoneMath() : FModelParamsEx(std::make_unique<TModelParamsEx>()), TickCount(&SteadyTickCount) {}

TZoneMath::~TZoneMath()
{
    FreeProems();
}

TRoom *TZoneMath::AddRoom(double S, double P, double Height, double Lux, double Gd, double hr,
                          const QString &Aname, int aFloor, bool aAutoPAvl, bool IsOchag, int CalcPointCount,
                          uint32_t Id)
{
    QV_CHECK(CalcPointCount >= 0);
    auto room = std::make_unique<TRoom>();
    room->FId = Id;
    room->AutoPAvl = aAutoPAvl;
    room->FCalcPointCount = CalcPointCount;
    // Point slots stay null until AddCalcPoint fills them, and a run is refused while one is null.
    room->FDataList.resize(size_t(CalcPointCount) + 1);
    auto d = std::make_unique<TRoomData>();
    d->FS = S;
    d->Fp = P;
    d->Height = Height;
    d->Lux = Lux;
    d->Gd = Gd;
    d->name = Aname;
    d->floor = aFloor;
    d->IsOchag = IsOchag;
    d->hr = hr;
    d->FId = Id;
    d->IsCalcPoint = false;
    d->Dist2Evak = 0;
    room->FDataList[0] = std::move(d);
    Room.push_back(std::move(room));
    Proems.Resize(Room.size());
    // The pointer outlives growth of Room, which moves only the owning pointers.
    return Room.back().get();
}

// Records one direction only. An opening between two rooms needs a second call with r1 and r2
// swapped, in the same order among its fellows, because the run pairs the two lists by position;
// r1 == r2 means the outside.
void AddProemToArray(int r1, int r2, uint8_t OpenPercent, double Height, double Width, double Bottom,
                     double Tv, double Tz, int aFloor, uint32_t Id, TProemMatrix &Proems)
{
    QV_CHECK(r1 >= 0 && size_t(r1) < Proems.size() && r2 >= 0 && size_t(r2) < Proems.size());
    TProem p;
    p.FId = Id;
    p.Gm_in = 0;
    p.T2_in = 0;
    p.Height = Height;
    p.Bottom = Bottom;
    p.Tv = Tv;
    p.Tz = Tz;
    p.OpenPercent = OpenPercent;
    // An opening 75 percent open gets 0.75 * 0.64 = 0.48.
    p.Mu = OpenPercent / 100.0 * 0.64;
    p.Width = Width;
    p.Floor = aFloor;
    Proems.Add(size_t(r1), size_t(r2), p);
}

bool TZoneMath::AddProem(int r1, int r2, double Height, double Width, double Bottom, double Tv, double Tz,
                         uint8_t OpenPercent, int aFloor, uint32_t Id)
{
    // OpenPercent is the third argument here but the eighth of AddProem; a mix-up would convert
    // silently.
    AddProemToArray(r1, r2, OpenPercent, Height, Width, Bottom, Tv, Tz, aFloor, Id, Proems);
    return true;
}

void TZoneMath::FreeProems()
{
    // These tables point into Proems, so they go with it. Afterwards the matrix has no rows, and
    // openings can be added again only once AddRoom has resized it.
    FRooms.clear();
    FCells.clear();
    FInflows.clear();
    Proems.clear();
}

int TZoneMath::RoomDataCount() const
{
    int n = 0;
    // Slots still waiting for their point count too: 3 rooms with 2 points each give 9.
    for (const auto &r : Room)
        n += int(r->FDataList.size());
    return n;
}

void TZoneMath::ClearRoomInReport()
{
    for (const auto &r : Room)
        for (const auto &d : r->FDataList)
            if (d)
                d->in_report = false;
}

double TZoneMath::IndexToTValue(int AIndex) const
{
    // iCalc sets StepsInPoint. With a step of 0.1 s and 5 steps per point, index 10 is 5 s.
    return AIndex * StepsInPoint * ModelParams.step;
}

// Temperature, heat flux and gases reach these limits from below, visibility and oxygen from
// above. L_pred is derived from Mu when a run starts.
double TZoneMath::GetPredOFP(TXQParameter AParam) const
{
    switch (AParam) {
    case prOFP_T:
        return ModelParams.T_pred;
    case prOFP_L:
        return ModelParams.L_pred;
    case prOFP_RoO2:
        return ModelParams.RoO2_pred;
    case prOFP_q:
        return ModelParams.q_pred;
    case prOFP_Roi1:
        return ModelParams.Roi_pred[0];
    case prOFP_Roi2:
        return ModelParams.Roi_pred[1];
    case prOFP_Roi3:
        return ModelParams.Roi_pred[2];
    default:
        break;
    }
    QvAssertFail("Assertion failure", __FILE__, __LINE__);
}

int TZoneMath::Get_step_ofp_max(int RoomIdx, int CpIdx, bool MulFivePercent) const
{
    const TRoomData *d = Room.at(size_t(RoomIdx))->FDataList.at(size_t(CpIdx)).get();
    QV_CHECK(d);
    // The inverse of IndexToTValue: 30 s at a step of 0.1 s and 5 steps per point is point 60, or
    // 63 with the five percent added.
    double x = d->t_OFP_max / ModelParams.step / StepsInPoint;
    if (MulFivePercent)
        x = x * 1.05;
    const double r = std::nearbyint(x);
    // A time of 0 means that no factor reached its limit, so the whole series is taken; a result
    // past the end is cut to the last point.
    if (!(r > 0) || r > ResultPoints) // also a NaN from an empty run
        return ResultPoints;
    return int(r);
}

// CpIdx counts entries, so 0 is the room itself. Each entry of the fire room qualifies, elsewhere
// only one with its own distance to the fire.
bool TZoneMath::IsOchagAny(int RoomIdx, int CpIdx) const
{
    if (RoomIdx == ochag_room)
        return true;
    const TRoomData *d = Room.at(size_t(RoomIdx))->FDataList.at(size_t(CpIdx)).get();
    return d && d->IsOtherOchag();
}

void TZoneMath::DoProgress(int AIteration, int AIterAll, int AModelTimeSeconds, uint32_t AStartTickCount,
                           uint32_t ACurrentTickCount, TXqCalcStatus AStatus, const QString &AText)
{
    // Set before the handler is looked at, so the counter moves on even when nobody listens.
    Iteration = AIteration;
    if (!FOnProgress)
        return;
    TProgressData data;
    data.Iteration = AIteration;
    data.IterAll = AIterAll;
    data.ModelTimeSeconds = AModelTimeSeconds;
    data.StartTickCount = AStartTickCount;
    data.CurrentTickCount = ACurrentTickCount;
    data.Status = AStatus;
    data.Text = AText;
    // iCalc reads the stop flag after an in-progress report, so a handler can end the run from
    // here.
    FOnProgress(this, data);
}
