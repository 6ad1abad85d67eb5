/*
 * Holds the working model of one level: a grid of cells with zones and clearances, and the
 * persons, doors, rooms and flights that stand on it. Zone codes decide which neighbouring cells a
 * person may step between, and CalcClearance turns those rules into the size of the square that
 * fits at each cell. SetupPersonPatency then writes persons into the grid as taken cells, from
 * which CalcPatencyClearance and CopyPatencyWindow work out the room left between them. Doors read
 * the same taken cells to measure crowding, and persons and doors both spend their step time
 * through TIsmStepStatus. Clearances are not updated when zones change, so they have to be
 * calculated again after walls or zones are drawn.
 */
#include "ism/engine/IsmClasses.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "ism/engine/IsmConstants.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>

// ---- Zone codes -----------------------------------------------------------------------------

namespace {

// A zone code is the base of its band plus a number within the band. An index of BandSize or more
// would spill into the next band and read as another kind of zone, hence the assertion.
std::uint16_t IsmBandZone(int ABase, int AIndex)
{
    QV_ASSERT(AIndex >= 0 && AIndex < IsmZone::BandSize, "Неверный номер зоны");
    return std::uint16_t(ABase + AIndex);
}

bool IsmIsEdgeZone(int z)
{
    return z == IsmZone::StairEntry || z == IsmZone::RampEntry || z == IsmZone::StairRamp;
}

} // namespace

std::uint16_t SafeZone(int AIndex)
{
    return IsmBandZone(IsmZone::SafeBase, AIndex);
}
std::uint16_t RoomZone(int AIndex)
{
    return IsmBandZone(IsmZone::RoomBase, AIndex);
}
std::uint16_t EntryZone(int AIndex)
{
    return IsmBandZone(IsmZone::EntryBase, AIndex);
}
std::uint16_t DoorZone(int AIndex)
{
    return IsmBandZone(IsmZone::DoorBase, AIndex);
}
std::uint16_t StairZone(int AIndex)
{
    return IsmBandZone(IsmZone::StairBase, AIndex);
}
std::uint16_t RampZone(int AIndex)
{
    return IsmBandZone(IsmZone::RampBase, AIndex);
}

// Undoes the band functions above: the code SafeBase + 2 * BandSize + 7 gives 7, whatever the
// band. Codes below SafeBase are single zones without a number and come back unchanged.
int ZoneNumber(int AZoneIndex)
{
    if (AZoneIndex < IsmZone::SafeBase)
        return AZoneIndex;
    return (AZoneIndex - IsmZone::SafeBase) % IsmZone::BandSize;
}

// Says whether a step from one cell to a neighbour may cross the zone border. The rule has a
// direction: a flight may be left straight onto a landing, but is entered from one through an
// entry zone. AMode picks the entry zones that count: 0 takes each of the three, 1 those leading
// to stairs, 2 the ramp entry. TAStar passes 2 for a person who needs ramps and 1 otherwise.
bool CanMoveZone(TIsmCell AFrom, TIsmCell ATo, std::uint8_t AMode)
{
    const int a = AFrom.ZoneIndex();
    const int b = ATo.ZoneIndex();
    if (a == b)
        return true;
    // Doors and safe zones accept a step from any zone, so this comes before the rules that look
    // at where the step starts.
    if (ATo.IsDoor() || ATo.IsSafe())
        return true;
    if (AFrom.IsSafe() && !ATo.IsImpass())
        return true;
    // Flights and their entry zones are kept out of the general rules for landings and doors
    // below; they have rules of their own, which would otherwise be bypassed.
    const bool bFlight = ATo.IsStair() || ATo.IsRamp();
    if (a == IsmZone::Landing && !bFlight && !IsmIsEdgeZone(b))
        return true;
    if (a == IsmZone::StairEntry && ATo.IsStair())
        return true;
    if ((a == IsmZone::RampEntry || a == IsmZone::StairRamp) && ATo.IsRamp())
        return true;
    if (AFrom.IsDoor() && !bFlight && !IsmIsEdgeZone(b))
        return true;
    if ((AFrom.IsStair() || AFrom.IsRamp()) && b == IsmZone::Landing)
        return true;
    // What is left to decide here is the step onto an entry zone, the one place where AMode
    // matters.
    if (AFrom.IsEntry() || AFrom.IsDoor() || a == IsmZone::Landing) {
        switch (AMode) {
        case 0:
            return IsmIsEdgeZone(b);
        case 1:
            return b == IsmZone::StairEntry || b == IsmZone::StairRamp;
        case 2:
            return b == IsmZone::RampEntry;
        default:
            return false;
        }
    }
    return false;
}

// Two cells have a wall between them when neither direction is allowed, even with mode 0, which
// admits all the entry zones. A one-way border, such as from a flight to a landing, is therefore
// no wall.
bool IsWall(TIsmCell A, TIsmCell B)
{
    return !CanMoveZone(A, B, 0) && !CanMoveZone(B, A, 0);
}

// ---- Line walker ----------------------------------------------------------------------------

bool WalkLine(const QPoint &AP1, const QPoint &AP2, const TIsmPointProc &AProc, bool AFourConnected)
{
    const int sx = AP2.x() < AP1.x() ? -1 : 1;
    const int sy = AP2.y() < AP1.y() ? -1 : 1;
    QPoint last = AP1;
    bool stop = false;
    // Each cell once, in walking order.
    auto visit = [&](int x, int y) {
        if (QPoint(x, y) == last)
            return true;
        last = QPoint(x, y);
        AProc(x, y, stop);
        return !stop;
    };
    AProc(AP1.x(), AP1.y(), stop);
    if (stop)
        return false;
    const bool vertical = AP1.x() == AP2.x();
    const long long dx = AP2.x() - AP1.x();
    const long long dy = AP2.y() - AP1.y();
    int column = AP1.x(); // the column the walk stands in
    int row = AP1.y();
    for (int x = AP1.x();; x += sx) {
        int target = AP2.y();
        // The row is computed afresh from the start point for each column, so rounding errors do
        // not add up along the line. A vertical line has dx = 0 and must not get here.
        if (!vertical)
            target = int(Round(double((x - AP1.x()) * dy) / double(dx) + AP1.y()));
        const int switchRow = (row + target) / 2;
        bool switched = column == x;
        while (row != target) {
            row += sy;
            // The second condition covers a move of a single row: from row 0 to row 1 the middle
            // is 0, which the row has already left, so the change of column happens on reaching
            // the target.
            if (!switched && (row == switchRow || row == target)) {
                if (AFourConnected && !visit(column, row))
                    return false;
                column = x;
                switched = true;
            }
            if (!visit(column, row))
                return false;
        }
        column = x;
        if (!visit(x, target))
            return false;
        if (x == AP2.x())
            break;
    }
    return true;
}

// ---- Map ------------------------------------------------------------------------------------

namespace {

// Marks are unique over all grids, so a grid assigned from another never shows an earlier mark of
// its own.
std::uint64_t IsmNextLayoutMark()
{
    // Relaxed order is enough because a mark only has to be unique; it does not publish other data
    // between threads. The first mark handed out is 1.
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

// The arguments become the last column and row, because a rectangle includes its right and bottom
// edges: 10 and 5 give 11 columns and 6 rows. SetSize, in contrast, takes counts.
TIsmMap::TIsmMap(int AWidth, int AHeight) : TIsmMap(TIsmRect{0, 0, AWidth, AHeight}) {}

// Both edges belong to the rectangle, so Left 2 and Right 5 make 4 columns. Cells are addressed
// from 0 inside the map; FOffset keeps where the rectangle began.
TIsmMap::TIsmMap(const TIsmRect &ALocation)
{
    const TIsmRect r = ALocation.IsEmpty() ? TIsmRect{} : ALocation;
    FOffset = QPoint(r.Left, r.Top);
    FWidth = r.Right - r.Left + 1;
    FHeight = r.Bottom - r.Top + 1;
    FCells.assign(std::size_t(FWidth) * std::size_t(FHeight), TIsmCell{});
    FLayoutMark = IsmNextLayoutMark();
}

// Keeps the cells and persons of the common top left part and gives new cells the default content.
// Cells are stored column by column, so a new height moves nearly all of them and they are copied
// one at a time.
void TIsmMap::SetSize(int ANewWidth, int ANewHeight)
{
    QV_CHECK(ANewWidth > 0 && ANewHeight > 0);
    if (ANewWidth == FWidth && ANewHeight == FHeight)
        return;
    std::vector<TIsmCell> cells(std::size_t(ANewWidth) * std::size_t(ANewHeight), TIsmCell{});
    for (int x = 0; x < std::min(FWidth, ANewWidth); ++x)
        for (int y = 0; y < std::min(FHeight, ANewHeight); ++y)
            cells[std::size_t(x) * std::size_t(ANewHeight) + std::size_t(y)] = FCells[Index(x, y)];
    FCells.swap(cells);
    FLayoutMark = IsmNextLayoutMark();
    if (!FPersonAt.empty()) {
        std::vector<TIsmPerson *> persons(std::size_t(ANewWidth) * std::size_t(ANewHeight), nullptr);
        // Counted again from zero, since cells that were cut off may have held a person.
        FOccupied = 0;
        for (int x = 0; x < std::min(FWidth, ANewWidth); ++x)
            for (int y = 0; y < std::min(FHeight, ANewHeight); ++y) {
                TIsmPerson *p = FPersonAt[Index(x, y)];
                persons[std::size_t(x) * std::size_t(ANewHeight) + std::size_t(y)] = p;
                FOccupied += p ? 1 : 0;
            }
        FPersonAt.swap(persons);
    }
    // The size changes after both copies, because Index has to address the old layout until then;
    // the change marks are laid out from the new size and so come last.
    FWidth = ANewWidth;
    FHeight = ANewHeight;
    if (!FBlockMarks.empty())
        EnableChangeMarks();
}

// Changes the zones alone; clearances, patency and persons stay as they were until they are
// calculated or set anew.
void TIsmMap::Clear(std::uint16_t AZoneIndex)
{
    for (TIsmCell &c : FCells)
        c.SetZoneIndex(AZoneIndex);
    FLayoutMark = IsmNextLayoutMark();
}

void TIsmMap::CheckIndex(int AX, int AY) const
{
    QV_ASSERT(AX >= 0 && AX < FWidth, "Столбец клетки вне карты");
    QV_ASSERT(AY >= 0 && AY < FHeight, "Строка клетки вне карты");
}

TIsmCell TIsmMap::Items(int AX, int AY) const
{
    CheckIndex(AX, AY);
    return FCells[Index(AX, AY)];
}

void TIsmMap::SetItems(int AX, int AY, TIsmCell ACell)
{
    CheckIndex(AX, AY);
    Cell(AX, AY) = ACell;
    FLayoutMark = IsmNextLayoutMark();
}

void TIsmMap::SetClearance(int AX, int AY, TIsmClearance AValue)
{
    CheckIndex(AX, AY);
    Cell(AX, AY).SetClearance(AValue);
    FLayoutMark = IsmNextLayoutMark();
}

// Leaves the layout mark alone, as do the other changes of patency: the mark stands for zones and
// clearances, not for where persons stand.
void TIsmMap::SetPatencyClearance(int AX, int AY, TIsmClearance AValue)
{
    CheckIndex(AX, AY);
    Cell(AX, AY).SetPatencyClearance(AValue);
}

void TIsmMap::SetZoneIndex(int AX, int AY, std::uint16_t AValue)
{
    CheckIndex(AX, AY);
    Cell(AX, AY).SetZoneIndex(AValue);
    FLayoutMark = IsmNextLayoutMark();
}

bool TIsmMap::Patency(int AX, int AY) const
{
    CheckIndex(AX, AY);
    return FCells[Index(AX, AY)].IsPatency();
}

// Marks a single cell as free (255) or taken (0) without entering a person for it. CalcDoorDensity
// expects a person behind each taken cell it meets, so persons are entered with
// SetupPersonPatency.
void TIsmMap::SetPatency(int AX, int AY, bool AValue)
{
    CheckIndex(AX, AY);
    Cell(AX, AY).SetPatencyClearance(AValue ? 255 : 0);
}

void TIsmMap::CalcClearance(bool AClearPatency)
{
    CalcClearance(0, 0, FWidth - 1, FHeight - 1, AClearPatency, nullptr);
}

// Gives each cell the side of the largest square that fits with its top left corner there. The
// square can be one larger than the smallest of those at the right, lower and diagonal neighbours:
// 3, 2 and 4 give 3. With ARequiredPerson, taken cells inside that person's square count as
// blocked. Neighbours outside the rectangle are used with the values they have.
void TIsmMap::CalcClearance(int AMinX, int AMinY, int AMaxX, int AMaxY, bool AClearPatency,
                            const TIsmPerson *ARequiredPerson)
{
    AMinX = std::max(AMinX, 0);
    AMinY = std::max(AMinY, 0);
    AMaxX = std::min(AMaxX, FWidth - 1);
    AMaxY = std::min(AMaxY, FHeight - 1);
    const TIsmRect required = ARequiredPerson ? ARequiredPerson->Bounds() : TIsmRect{};
    FLayoutMark = IsmNextLayoutMark();
    // Runs from the bottom right corner up and left, so the three neighbours a cell depends on are
    // finished before it.
    for (int x = AMaxX; x >= AMinX; --x) {
        for (int y = AMaxY; y >= AMinY; --y) {
            TIsmCell &c = Cell(x, y);
            int v = 0;
            const bool free = !ARequiredPerson || c.IsPatency() || !required.Contains(x, y);
            if (!c.IsImpass() && free) {
                // On the last column or row a larger square would leave the grid, so the value is
                // 1; this also keeps the reads at x + 1 and y + 1 inside the grid.
                if (x == FWidth - 1 || y == FHeight - 1) {
                    v = 1;
                } else {
                    const TIsmCell right = Cell(x + 1, y);
                    v = IsWall(c, right) ? 1 : right.Clearance() + 1;
                    if (v > 1) {
                        const TIsmCell below = Cell(x, y + 1);
                        v = std::min(v, IsWall(c, below) ? 1 : below.Clearance() + 1);
                    }
                    if (v > 1) {
                        const TIsmCell diag = Cell(x + 1, y + 1);
                        v = std::min(v, IsWall(c, diag) ? 1 : diag.Clearance() + 1);
                    }
                }
            }
            c.SetClearance(TIsmClearance(std::min(v, 255)));
            if (AClearPatency)
                c.SetPatencyClearance(255);
        }
    }
    if (AClearPatency) {
        FPersonAt.clear();
        FOccupied = 0;
    }
    if (!FBlockMarks.empty())
        EnableChangeMarks();
}

// Closes places too narrow for AMinClearance. With a minimum of 3, a cell of clearance 2 beside a
// 3 is the far edge of a wide enough square and stays, while one whose upper, left and diagonal
// neighbours are all 0 starts a narrow strip and becomes a wall. Cells in the excluded zones keep
// their value.
void TIsmMap::AdjustClearance(int AMinClearance, const TIsmZoneIndexes &AExclZoneIndex)
{
    if (AMinClearance == 0)
        return;
    FLayoutMark = IsmNextLayoutMark();
    // The order matters: a cell looks up and left at neighbours already adjusted in this pass, so
    // closing the first cell of a narrow strip carries on through the cells behind it.
    for (int x = 0; x < FWidth; ++x) {
        for (int y = 0; y < FHeight; ++y) {
            TIsmCell &c = Cell(x, y);
            const int cl = c.Clearance();
            if (cl <= 0 || cl >= AMinClearance)
                continue;
            int m = 0;
            bool lowered = true;
            for (const QPoint d : {QPoint(0, -1), QPoint(-1, 0), QPoint(-1, -1)}) {
                const int v = Clearance(x + d.x(), y + d.y());
                // A larger neighbour means this cell lies inside that neighbour's square, and its
                // small value merely reflects its place near the far side.
                if (v > cl) {
                    lowered = false;
                    break;
                }
                m = std::max(m, v);
            }
            if (!lowered || AExclZoneIndex.Included(c.ZoneIndex()))
                continue;
            const int nv = m == 0 ? 0 : m - 1;
            c.SetClearance(TIsmClearance(nv));
            if (nv == 0)
                c.SetZoneIndex(IsmZone::Wall);
        }
    }
}

// Works out the largest square free of persons as well as walls, with the same recurrence as
// CalcClearance. Cells marked 0 are taken and stay 0; the others are replaced. Neighbours just
// outside AScope are read as they stand, so their values have to be usable.
void TIsmMap::CalcPatencyClearance(const TIsmRect &AScope)
{
    const int minX = std::max(AScope.Left, 0);
    const int minY = std::max(AScope.Top, 0);
    const int maxX = std::min(AScope.Right, FWidth - 1);
    const int maxY = std::min(AScope.Bottom, FHeight - 1);
    for (int x = maxX; x >= minX; --x) {
        for (int y = maxY; y >= minY; --y) {
            TIsmCell &c = Cell(x, y);
            if (c.Clearance() == 0 || c.PatencyClearance() == 0)
                continue;
            int v = c.Clearance();
            // A clearance of 1 already means that a wall or the grid edge is next to the cell.
            // Skipping the neighbours then also avoids reading past the last column and row, whose
            // cells get 1 from CalcClearance.
            if (v >= 2) {
                v = PatencyClearance(x + 1, y) + 1;
                if (v > 1)
                    v = std::min(v, PatencyClearance(x, y + 1) + 1);
                if (v > 1)
                    v = std::min(v, PatencyClearance(x + 1, y + 1) + 1);
            }
            c.SetPatencyClearance(TIsmClearance(std::min(v, 255)));
        }
    }
}

// Does the work of CalcPatencyClearance for one rectangle, but writes the result to AWindow and
// leaves this map unchanged. Inside AFree the stored marks are ignored and a cell is taken just
// where ATaken covers it; outside AFree, ATaken has no effect. AWindow must be a different map,
// since its cells are resized while this one is read. After a false return it is only partly
// filled.
bool TIsmMap::CopyPatencyWindow(const TIsmRect &ARect, const TIsmRect &AFree, const TIsmRect *ATaken,
                                int ACap, TIsmMap &AWindow, const std::atomic<bool> *AStop) const
{
    QV_CHECK(IsCellIndexValid(ARect.Left, ARect.Top) && IsCellIndexValid(ARect.Right, ARect.Bottom));
    const int w = ARect.Right - ARect.Left + 1;
    const int h = ARect.Bottom - ARect.Top + 1;
    // A square of ACap cells looks at most ACap cells further right and down; beyond that the
    // values only need to be large enough.
    const int right = std::min(ARect.Right + std::max(ACap, 1), FWidth - 1);
    const int bottom = std::min(ARect.Bottom + std::max(ACap, 1), FHeight - 1);
    const int ew = right - ARect.Left + 1;
    const int eh = bottom - ARect.Top + 1;
    // One more column and row past the extent: 0 beyond the grid, large enough otherwise.
    const std::size_t ph = std::size_t(eh) + 1;
    // The buffer keeps old values between calls. That does no harm because the extra column, the
    // extra row and each cell are written before the recurrence reads them.
    thread_local std::vector<std::uint8_t> patency;
    patency.resize((std::size_t(ew) + 1) * ph);
    const std::uint8_t pastRight = right + 1 >= FWidth ? 0 : 255;
    const std::uint8_t pastBottom = bottom + 1 >= FHeight ? 0 : 255;
    std::fill_n(patency.begin() + std::ptrdiff_t(std::size_t(ew) * ph), eh, pastRight);
    // The corner belongs to both borders, so it is 0 as soon as one of them lies beyond the grid.
    patency[std::size_t(ew) * ph + std::size_t(eh)] = std::min(pastRight, pastBottom);

    AWindow.FOffset = FOffset + QPoint(ARect.Left, ARect.Top);
    AWindow.FWidth = w;
    AWindow.FHeight = h;
    AWindow.FCells.resize(std::size_t(w) * std::size_t(h));
    AWindow.FLayoutMark = IsmNextLayoutMark();
    AWindow.FPersonAt.clear();
    AWindow.FOccupied = 0;
    for (int i = ew - 1; i >= 0; --i) {
        // Checked once per column, which bounds the delay of a stop without costing anything per
        // cell.
        if (AStop && AStop->load(std::memory_order_relaxed))
            return false;
        const int x = ARect.Left + i;
        const TIsmCell *cells = FCells.data() + Index(x, ARect.Top);
        std::uint8_t *cur = patency.data() + std::size_t(i) * ph;
        const std::uint8_t *next = cur + ph;
        cur[eh] = pastBottom;
        // Within AFree the person's own square is free, save what ATaken covers.
        const bool freeColumn = x >= AFree.Left && x <= AFree.Right;
        const bool takenColumn = ATaken && x >= ATaken->Left && x <= ATaken->Right;
        // Columns of the margin beyond the window are calculated for their effect on the ones
        // inside, but have nowhere to be written.
        TIsmCell *out = i < w ? AWindow.FCells.data() + std::size_t(i) * std::size_t(h) : nullptr;
        for (int j = eh - 1; j >= 0; --j) {
            const int y = ARect.Top + j;
            TIsmCell c = cells[j];
            bool taken = c.PatencyClearance() == 0;
            if (freeColumn && y >= AFree.Top && y <= AFree.Bottom)
                taken = takenColumn && y >= ATaken->Top && y <= ATaken->Bottom;
            int v = 0;
            if (c.Clearance() != 0 && !taken) {
                v = c.Clearance();
                if (v >= 2)
                    v = std::min({next[j], cur[j + 1], next[j + 1]}) + 1;
            }
            const std::uint8_t pv = std::uint8_t(std::min(v, 255));
            cur[j] = pv;
            if (out && j < h) {
                // The cell here is a copy, so the new value goes into the window while this map
                // keeps its own.
                c.SetPatencyClearance(pv);
                out[j] = c;
            }
        }
    }
    return true;
}

// Collects the cells of one zone, within the bounding box of ABounds, where a square of
// AMinClearance fits. Cells on the upper or left border of that set are added with true whatever
// their size, inner ones with false and just up to AMaxClearance. In a zone of 6 by 6 cells with
// limits 2 and 3, (0,0) is a border cell, (3,3) with value 3 is added as inner, and (1,1) with
// value 5 is left out.
void TIsmMap::PointListByClearance(int AZoneIndex, const TIsmPolygon &ABounds, TIsmPointList &APointList,
                                   int AMinClearance, int AMaxClearance) const
{
    if (ABounds.isEmpty())
        return;
    int minX = ABounds[0].x(), maxX = minX, minY = ABounds[0].y(), maxY = minY;
    for (const QPoint &p : ABounds) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const int w = maxX - minX + 1;
    const int h = maxY - minY + 1;
    std::vector<std::uint8_t> l(std::size_t(w) * std::size_t(h), 0);
    auto at = [&](int i, int j) -> std::uint8_t & {
        return l[std::size_t(i) * std::size_t(h) + std::size_t(j)];
    };
    // The clearance is counted afresh inside the zone, because the map's own values also extend
    // across borders into zones a person may step to.
    for (int i = w - 1; i >= 0; --i) {
        for (int j = h - 1; j >= 0; --j) {
            const int x = minX + i, y = minY + j;
            int v = 0;
            if (!IsEmpty(x, y) && ZoneIndex(x, y) == AZoneIndex) {
                if (i == w - 1 || j == h - 1)
                    v = 1;
                else
                    v = 1 + std::min({at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
            }
            at(i, j) = std::uint8_t(std::min(v, 255));
        }
    }
    for (int i = 0; i < w; ++i) {
        for (int j = 0; j < h; ++j) {
            const int v = at(i, j);
            if (v < AMinClearance)
                continue;
            // The tests for the first column and row stand first so that the reads at i - 1 and j
            // - 1 stay inside the table.
            const bool border = i == 0 || j == 0 || at(i, j - 1) < AMinClearance ||
                                at(i - 1, j) < AMinClearance || at(i - 1, j - 1) < AMinClearance;
            if (border)
                APointList.Add(minX + i, minY + j, TIsmClearance(v), true);
            else if (v <= AMaxClearance)
                APointList.Add(minX + i, minY + j, TIsmClearance(v), false);
        }
    }
}

// The table of persons is created when the first person is entered, so a map without persons
// carries none.
void TIsmMap::SetPersonAt(std::size_t AIndex, TIsmPerson *APerson)
{
    if (FPersonAt.empty()) {
        if (!APerson)
            return;
        FPersonAt.assign(FCells.size(), nullptr);
    }
    TIsmPerson *&slot = FPersonAt[AIndex];
    // Counts the change, not the call: replacing one person by another adds 1 - 1 = 0, and
    // clearing an empty cell also adds 0.
    FOccupied += (APerson ? 1 : 0) - (slot ? 1 : 0);
    slot = APerson;
}

// Divides the grid into blocks of 8 by 8 cells, rounding up, so 17 rows make 3 block rows, and
// stamps them all with a new change number.
void TIsmMap::EnableChangeMarks()
{
    // Everything counts as changed now; the counter never goes back.
    FBlockRows = (FHeight + 7) / 8;
    FBlockMarks.assign(std::size_t((FWidth + 7) / 8) * std::size_t(FBlockRows), ++FChangeMark);
    if (FChangeLog)
        FChangeLog->push_back(kAllBlocks);
}

// Returns the highest change number among the blocks the rectangle touches. Blocks are coarser
// than cells, so a change nearby can count as well. Without marks the largest possible number is
// returned, so that the area never passes as unchanged.
std::uint64_t TIsmMap::LastChange(const TIsmRect &ARect) const
{
    if (FBlockMarks.empty())
        return std::numeric_limits<std::uint64_t>::max();
    const int l = std::max(ARect.Left, 0) / 8, r = std::min(ARect.Right, FWidth - 1) / 8;
    const int t = std::max(ARect.Top, 0) / 8, b = std::min(ARect.Bottom, FHeight - 1) / 8;
    std::uint64_t last = 0;
    for (int i = l; i <= r; ++i)
        for (int j = t; j <= b; ++j)
            last = std::max(last, FBlockMarks[std::size_t(i) * std::size_t(FBlockRows) + std::size_t(j)]);
    return last;
}

// Takes (APatency false) or frees (true) the cells of the person's square at the current position.
// A move therefore has to free the old square before the position changes and take the new one
// after it. The whole square must lie inside the grid.
void TIsmMap::SetupPersonPatency(TIsmPerson *APerson, bool APatency)
{
    QV_CHECK(APerson);
    const TIsmRect b = APerson->Bounds();
    if (!FBlockMarks.empty()) {
        ++FChangeMark;
        const int l = std::max(b.Left, 0) / 8, r = std::min(b.Right, FWidth - 1) / 8;
        const int t = std::max(b.Top, 0) / 8, bt = std::min(b.Bottom, FHeight - 1) / 8;
        for (int i = l; i <= r; ++i)
            for (int j = t; j <= bt; ++j) {
                FBlockMarks[std::size_t(i) * std::size_t(FBlockRows) + std::size_t(j)] = FChangeMark;
                if (FChangeLog)
                    FChangeLog->push_back(std::uint32_t(i * FBlockRows + j));
            }
    }
    TIsmPerson *ghost = APerson->GhostPerson();
    const TIsmRect gb = ghost ? ghost->Bounds() : TIsmRect{};
    for (int x = b.Left; x <= b.Right; ++x) {
        for (int y = b.Top; y <= b.Bottom; ++y) {
            CheckIndex(x, y);
            if (!APatency) {
                Cell(x, y).SetPatencyClearance(0);
                // Sets the person together with the mark, because readers of a taken cell go on to
                // look up who stands there.
                SetPersonAt(Index(x, y), APerson);
            } else if (ghost && gb.Contains(x, y)) {
                Cell(x, y).SetPatencyClearance(0);
                SetPersonAt(Index(x, y), ghost);
            } else {
                Cell(x, y).SetPatencyClearance(255);
                SetPersonAt(Index(x, y), nullptr);
            }
        }
    }
}

bool TIsmMap::PersonAtPoint(const QPoint &APos, const TIsmPerson *APerson)
{
    return APerson && APerson->Bounds().Contains(APos);
}

// Drawn four-connected so that no two consecutive cells touch just at a corner; a diagonal step of
// the track search could slip through such a gap in a wall.
void TIsmMap::BuildLineItem(const QPoint &AP1, const QPoint &AP2, std::uint16_t AZoneIndex)
{
    WalkLine(
        AP1, AP2, [&](int x, int y, bool &) { SetZoneIndex(x, y, AZoneIndex); }, true);
}

void TIsmMap::BuildPolylineItem(const TIsmPolygon &ABounds, std::uint16_t AZoneIndex, bool AClose)
{
    for (qsizetype i = 1; i < ABounds.size(); ++i)
        BuildLineItem(ABounds[i - 1], ABounds[i], AZoneIndex);
    if (AClose && ABounds.size() >= 2)
        BuildLineItem(ABounds.first(), ABounds.last(), AZoneIndex);
}

// Follows the line until something blocks it: the grid edge, a cell of clearance 0, a wall between
// two consecutive cells, or the distance limit. A straight step counts 1 and a diagonal one
// 1.4142. Reaching ADist already stops the walk, so with 3 a cell two straight steps away is
// visible and one three steps away is not; 0 or less sets no limit.
bool TIsmMap::IsVisiblePoint(const QPoint &AP1, const QPoint &AP2, double ADist) const
{
    bool first = true;
    QPoint prev = AP1;
    double length = 0;
    return WalkLine(
        AP1, AP2,
        [&](int x, int y, bool &stop) {
            if (!IsCellIndexValid(x, y) || Clearance(x, y) == 0) {
                stop = true;
                return;
            }
            if (first) {
                first = false;
                prev = QPoint(x, y);
                return;
            }
            if (IsWall(CellOrEmpty(prev.x(), prev.y()), CellOrEmpty(x, y))) {
                stop = true;
                return;
            }
            if (ADist > 0) {
                length += (prev.x() == x || prev.y() == y) ? 1.0 : 1.4142;
                if (IsmLessOrEqual(ADist, length)) {
                    stop = true;
                    return;
                }
            }
            prev = QPoint(x, y);
        },
        false);
}

// Tests a cell against the line by arithmetic, without walking it. The first column covers the
// rows from the start to halfway to the next column's row; a later column covers those from just
// past the halfway row to its own. From (0,0) to (1,4) that is rows 0 to 2 in column 0 and rows 3
// to 4 in column 1.
bool TIsmMap::PointInLine(const QPoint &AP1, const QPoint &AP2, const QPoint &AP)
{
    auto between = [](int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); };
    // A vertical line is settled here, before rowAt would divide by dx = 0.
    if (AP1.x() == AP2.x())
        return AP.x() == AP1.x() && between(AP.y(), AP1.y(), AP2.y());
    if (!between(AP.x(), AP1.x(), AP2.x()))
        return false;
    const long long dx = AP2.x() - AP1.x();
    const long long dy = AP2.y() - AP1.y();
    const int sx = dx < 0 ? -1 : 1;
    auto rowAt = [&](int x) { return int(Round(double((x - AP1.x()) * dy) / double(dx) + AP1.y())); };
    if (AP.x() == AP1.x()) {
        const int mid = (AP1.y() + rowAt(AP1.x() + sx)) / 2;
        return between(AP.y(), AP1.y(), mid);
    }
    const int g = rowAt(AP.x());
    const int h = (g + rowAt(AP.x() - sx)) / 2;
    if (g == h)
        return AP.y() == g;
    return between(AP.y(), g, h + Sign(dy));
}

// ---- Time budget, history ---------------------------------------------------------------------

void TIsmStepStatus::SetStepDuration(double AValue)
{
    QV_ASSERT(AValue > 0, "Неверная длительность шага");
    StepDuration = AValue;
}

// The budget is used up when less than one whole step is left. With 1.0 remaining and steps of
// 0.4, two steps fit and the remaining 0.2 makes it complete.
bool TIsmStepStatus::IsComplete() const
{
    return IsmLessOrEqual(StepRemain, 0) || IsmLess(StepRemain, StepDuration);
}

bool TIsmStepStatus::UseStep()
{
    if (IsComplete())
        return false;
    StepRemain -= StepDuration;
    return true;
}

// Spends a given time without a step being made, even below zero, and tells whether a step of the
// usual StepDuration still fits.
bool TIsmStepStatus::SkipStep(double AStepDuration)
{
    StepRemain -= AStepDuration;
    return !IsComplete();
}

// A person who stays in place adds no new point: the index of the last one is returned, the new AT
// is dropped, and several history records share the point.
int THistoryItemList::AddPoint(const QPoint &APoint, double AT)
{
    if (!FPoints.isEmpty() && FPoints.last().X == APoint.x() && FPoints.last().Y == APoint.y())
        return int(FPoints.size()) - 1;
    return int(FPoints.Add(APoint, AT));
}

// The item is tied to the last point of the path whatever index it came with, so the point has to
// be added first.
void THistoryItemList::AddHistory(const TIsmHistoryItem &AHist)
{
    QV_ASSERT(!FPoints.isEmpty(), "Путь пуст");
    TIsmHistoryItem item = AHist;
    item.PointIndex = int(FPoints.size()) - 1;
    append(item);
}

// Both go together, because the records refer to the points by index.
void THistoryItemList::ClearAll()
{
    clear();
    FPoints.clear();
}

// ---- Person ---------------------------------------------------------------------------------

TIsmPerson::TIsmPerson(int AXqIndex) : FXqIndex(AXqIndex)
{
    FStepStatus.Init(0);
}

// The position is the top left cell and both edges are included: at (3,5) with size 4 the square
// covers columns 3 to 6 and rows 5 to 8.
TIsmRect TIsmPerson::Bounds(const QPoint &APos) const
{
    return TIsmRect{APos.x(), APos.y(), APos.x() + FSize - 1, APos.y() + FSize - 1};
}

// The square widened on each side by twice the speed, rounded: a speed of 1.3 gives a margin of 3
// cells. It may reach beyond the grid.
TIsmRect TIsmPerson::GetScope() const
{
    const int d = int(Round(2 * FSpeed));
    TIsmRect r = Bounds();
    return TIsmRect{r.Left - d, r.Top - d, r.Right + d, r.Bottom + d};
}

QString TIsmPerson::DispName() const
{
    return IsGhost() ? FName + QStringLiteral("(!)") : FName;
}

// FGhostCount holds how many persons name this one as their ghost person. The old one is released
// before the new one is counted, so setting the same person again leaves the count unchanged.
void TIsmPerson::SetGhostPerson(TIsmPerson *AValue)
{
    if (FGhostPerson)
        --FGhostPerson->FGhostCount;
    FGhostPerson = AValue;
    if (AValue)
        ++AValue->FGhostCount;
}

// Records the current state for one step. Two records in a row with the same step index are
// refused, as each step is meant to leave one entry.
void TIsmPerson::HistoryAdd(int AStepIndex)
{
    QV_ASSERT(FHistory.isEmpty() || FHistory.last().StepIndex != AStepIndex,
              "Ошибка при добавлении в историю");
    TIsmHistoryItem item;
    item.StepIndex = AStepIndex;
    item.PointIndex = FHistory.AddPoint(FCurrentPos, FStepStatus.StepDuration);
    item.Density = FDensity;
    item.DoorIndex = FDoorIndex;
    item.StepStatus = FStepStatus;
    item.InEnd = FInEnd;
    item.InVirtual = FInVirtual;
    item.IsDead = FIsDead;
    item.IsGhost = IsGhost();
    item.GhostPerson = FGhostPerson;
    FHistory.AddHistory(item);
}

void TIsmPerson::Kill()
{
    if (FIsDead)
        return;
    FIsDead = true;
    // The final record carries -1 instead of a step index and keeps the position and state at that
    // moment. The check above ensures it is written once.
    HistoryAdd(-1);
}

// Looks one track step ahead as well as at the present squares, so a clash is noticed before the
// two overlap. A person who has reached the end has no next step to test.
bool TIsmPerson::IsCollision(const TIsmPerson *APerson) const
{
    QV_CHECK(APerson);
    const TIsmRect other = APerson->Bounds();
    if (Bounds().Overlaps(other))
        return true;
    const int next = FCurrentPosIndex + 1;
    return !FInEnd && next >= 0 && next < FTrack.size() && Bounds(FTrack[next]).Overlaps(other);
}

// Counts the coming track positions, one after another, at which this square would overlap the
// other person, and stops at the first clear one. Without an argument the current collision
// partner is used; with neither the result is 0.
int TIsmPerson::CollisionLength(const TIsmPerson *APerson) const
{
    const TIsmPerson *p = APerson ? APerson : FCollisionWith;
    if (!p)
        return 0;
    const TIsmRect other = p->Bounds();
    int n = 0;
    for (qsizetype i = qsizetype(FCurrentPosIndex) + 1; i < FTrack.size(); ++i) {
        if (!Bounds(FTrack[i]).Overlaps(other))
            break;
        ++n;
    }
    return n;
}

// True when the blocking is mutual: either two persons block each other, or three form a ring in
// which this one waits for the second, the second for the third and the third for this one. Pairs
// already linked as ghost persons are not reported.
bool TIsmPerson::HasCollision() const
{
    const TIsmPerson *c = FCollisionWith;
    if (!c || !c->FCollisionWith)
        return false;
    if (c->FCollisionWith != this && c->FCollisionWith->FCollisionWith != this)
        return false;
    return FGhostPerson != c && c->FGhostPerson != this && c->FCollisionWith->FGhostPerson != this &&
           (!FGhostPerson || !c->FGhostPerson);
}

// Tells whether this person is the one who can go ahead. If the partner is itself held up by a
// third person, that holds just while this person's square, now and at its next step, is clear of
// the third.
bool TIsmPerson::IsForwardCollisionPerson() const
{
    if (IsGhost())
        return false;
    if (!FCollisionWith)
        return true;
    if (FGhostPerson && FGhostPerson != FCollisionWith)
        return false;
    const TIsmPerson *cc = FCollisionWith->FCollisionWith;
    if (!cc || cc == this)
        return true;
    return !IsCollision(cc);
}

// The list owns its persons through pointers, so the returned address stays valid when the list
// grows; the index, in contrast, changes when an earlier person is removed.
TIsmPerson *TIsmPersonList::Add(std::unique_ptr<TIsmPerson> APerson)
{
    QV_CHECK(APerson);
    APerson->FListIndex = Count();
    FItems.push_back(std::move(APerson));
    return FItems.back().get();
}

void TIsmPersonList::Renumber(int AFrom)
{
    for (std::size_t i = std::size_t(AFrom); i < FItems.size(); ++i)
        FItems[i]->FListIndex = int(i);
}

// Hands the person over to the caller with index -1, then renumbers those behind it so that
// FListIndex again equals the place in the list.
std::unique_ptr<TIsmPerson> TIsmPersonList::Take(int AIndex)
{
    QV_CHECK(AIndex >= 0 && AIndex < Count());
    std::unique_ptr<TIsmPerson> p = std::move(FItems[std::size_t(AIndex)]);
    FItems.erase(FItems.begin() + AIndex);
    p->FListIndex = -1;
    Renumber(AIndex);
    return p;
}

void TIsmPersonList::Delete(int AIndex)
{
    QV_CHECK(AIndex >= 0 && AIndex < Count());
    FItems.erase(FItems.begin() + AIndex);
    Renumber(AIndex);
}

// Ghosts come after all others; within each group the person with more time left goes first. Times
// equal within the tolerance count as a tie.
int TStepRemainComparer::Compare(const TIsmPerson *ALeft, const TIsmPerson *ARight)
{
    if (ALeft->IsGhost() != ARight->IsGhost())
        return ALeft->IsGhost() ? 1 : -1;
    const double l = ALeft->StepStatus().StepRemain;
    const double r = ARight->StepStatus().StepRemain;
    if (IsmSameValue(l, r))
        return 0;
    return l > r ? -1 : 1;
}

void TStepRemainComparer::Sort(std::vector<TIsmPerson *> &APersons)
{
    // A stable sort keeps tied persons in the order they had, so a run gives the same result each
    // time.
    std::stable_sort(APersons.begin(), APersons.end(),
                     [](const TIsmPerson *a, const TIsmPerson *b) { return Compare(a, b) < 0; });
}

// ---- Door, room, stairs -----------------------------------------------------------------------

TIsmDoor::TIsmDoor(TIsmMap *AMap, double AWidth) : FMap(AMap), FWidth(AWidth)
{
    QV_CHECK(AMap);
}

// FLetout is 0 before anyone asks, 1 after a person was let through and 2 after a refusal. Unspent
// time and density are carried into the next step just after a refusal, so that a passage longer
// than one step can build up enough time; otherwise both start from zero.
void TIsmDoor::InitQ()
{
    if (FLetout < 2) {
        FStatus.Init(0);
        FDv = 0;
    }
    FStatus.NewStep();
    FLetout = 0;
}

// Picks the strip of cells whose crowding counts for this person. The new zone decides if it is
// one of the door's two; otherwise the last zone does, and then the opposite list is taken. Gives
// null when neither zone belongs to the door.
const TPointList *TIsmDoor::ApproachCells(const TIsmPerson *APerson, int ANewZoneIndex) const
{
    const TPointList *points = nullptr;
    if (ANewZoneIndex == FZoneIndex1)
        points = &FPoints1;
    else if (ANewZoneIndex == FZoneIndex2)
        points = &FPoints2;
    else if (APerson->LastZoneIndex() == FZoneIndex1)
        points = &FPoints2;
    else if (APerson->LastZoneIndex() == FZoneIndex2)
        points = &FPoints1;
    return points;
}

// Density is the area of the persons touching the strip divided by the strip's cells. Each is
// counted once with the full square, even if partly outside, so the result can exceed 1: two
// persons of size 4 at a strip of 20 cells give 32 / 20 = 1.6.
double TIsmDoor::CalcDoorDensity(const TIsmPerson *APerson, int ANewZoneIndex) const
{
    QV_CHECK(APerson);
    const TPointList *points = ApproachCells(APerson, ANewZoneIndex);
    QV_ASSERT(points, "Ошибка в двери");
    QV_CHECK(!points->isEmpty());
    QSet<const TIsmPerson *> met;
    double sum = 0;
    for (const QPoint &p : *points) {
        if (FMap->PatencyClearance(p.x(), p.y()) != 0 || !FMap->IsCellIndexValid(p.x(), p.y()))
            continue;
        const TIsmPerson *person = FMap->PersonAtPoint(p);
        QV_CHECK(person);
        if (met.contains(person))
            continue;
        met.insert(person);
        sum += double(person->Size()) * person->Size();
    }
    // The person asking counts too, even when still outside the strip, so the density is above
    // zero.
    if (!met.contains(APerson))
        sum += double(APerson->Size()) * APerson->Size();
    return sum / double(points->size());
}

bool TIsmDoor::LetoutPerson(const TIsmPerson *APerson, int ANewZoneIndex)
{
    // After one refusal the door stays shut for everybody until InitQ starts the next step.
    if (FLetout == 2)
        return false;
    // Once the density exceeds 0.8 it is kept for the persons that follow, until InitQ resets it;
    // up to that value it is measured anew for each of them.
    if (IsmLessOrEqual(FDv, 0.8)) {
        // A door drawn exactly as deep as its approach strip has no cells in front of it: it
        // counts as uncrowded.
        const TPointList *side = ApproachCells(APerson, ANewZoneIndex);
        FDv = side && side->isEmpty() ? 0.0 : CalcDoorDensity(APerson, ANewZoneIndex);
    }
    // The time one passage takes depends on the person, the density and the door width; UseStep
    // then takes it from the door's remaining time or refuses.
    FStatus.SetStepDuration(
        TIsmTableSpeed::TminValue(APerson->MMGroup(), FDv, APerson->SquareProj(), FWidth));
    const bool ok = FStatus.UseStep();
    FLetout = ok ? 1 : 2;
    return ok;
}

TIsmDoor *TIsmDoorList::Add(std::unique_ptr<TIsmDoor> ADoor)
{
    QV_CHECK(ADoor);
    FItems.push_back(std::move(ADoor));
    return FItems.back().get();
}

void TIsmDoorList::InitQ()
{
    for (const auto &d : FItems)
        d->InitQ();
}

TIsmRoom::TIsmRoom(TIsmMap *AMap, const TIsmPolygon &ABounds, int AOfpIndex)
    : FBounds(ABounds), FMap(AMap), FOfpIndex(AOfpIndex)
{
    QV_CHECK(AMap);
}

// Draws the outline as walls once. A repeated call does nothing, so cells of the border that were
// given another zone in the meantime are not overwritten.
void TIsmRoom::CloseBorder()
{
    if (FClosed)
        return;
    FMap->BuildPolylineItem(FBounds, IsmZone::Wall, true);
    FClosed = true;
}

TIsmRoom *TIsmRoomList::Add(std::unique_ptr<TIsmRoom> ARoom)
{
    QV_CHECK(ARoom);
    FItems.push_back(std::move(ARoom));
    return FItems.back().get();
}

// The returned index is the number to use in the zone code of the flight; Find gets back to the
// properties through it.
int TIsmStairList::AddStairProp(std::int16_t ANextLevel, bool AIsFlat, bool AIsStair, double AKV,
                                bool AGoesUp)
{
    FItems.push_back(TIsmStairProp{ANextLevel, AIsFlat, AIsStair, AKV, AGoesUp});
    return Count() - 1;
}

// ZoneNumber drops the band, so the bands from StairBase to BandsEnd share this one list and the
// number alone picks the entry. Other codes and numbers without an entry give null.
const TIsmStairProp *TIsmStairList::Find(int AZoneIndex) const
{
    if (AZoneIndex < IsmZone::StairBase || AZoneIndex > IsmZone::BandsEnd)
        return nullptr;
    const int i = ZoneNumber(AZoneIndex);
    return i >= 0 && i < Count() ? &FItems[std::size_t(i)] : nullptr;
}

// For questions that make sense for flights alone: a code without properties is an error here,
// while the lookups further down answer it with a neutral value.
const TIsmStairProp &TIsmStairList::Checked(int AZoneIndex) const
{
    QV_CHECK(AZoneIndex >= IsmZone::StairBase && AZoneIndex <= IsmZone::BandsEnd);
    const TIsmStairProp *p = Find(AZoneIndex);
    QV_CHECK(p);
    return *p;
}

bool TIsmStairList::IsFlat(int AZoneIndex) const
{
    return Checked(AZoneIndex).IsFlat;
}

bool TIsmStairList::IsStair(int AZoneIndex) const
{
    return Checked(AZoneIndex).IsStair;
}

bool TIsmStairList::IsVirtual(int AZoneIndex) const
{
    const TIsmStairProp *p = Find(AZoneIndex);
    return p && p->IsVirtual();
}

bool TIsmStairList::GoesUp(int AZoneIndex) const
{
    const TIsmStairProp *p = Find(AZoneIndex);
    return p && p->GoesUp;
}

// A zone that is no flight gives 1.0, which leaves a product unchanged.
double TIsmStairList::KV(int AZoneIndex) const
{
    const TIsmStairProp *p = Find(AZoneIndex);
    return p ? p->KV : 1.0;
}

// -1 stands for a zone without flight properties.
int TIsmStairList::NextLevel(int AZoneIndex) const
{
    const TIsmStairProp *p = Find(AZoneIndex);
    return p ? p->NextLevel : -1;
}
