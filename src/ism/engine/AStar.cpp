#include "ism/engine/AStar.h"

#include "base/u_Errors.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

// Beyond this many end points the estimate comes from a distance field over the search area
// instead of a loop over the points; both give the same numbers.
constexpr qsizetype kAStarDirectEstimateLimit = 16;

constexpr int kAStarNeighbours[8][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

} // namespace

// ---- Open list --------------------------------------------------------------------------------

namespace IsmAStar {

// The heap has four children to a node: half as deep as a binary one, and the children of a node
// share a cache line. Keys are unique (a cell is in the list once), so any heap gives the same
// order of extraction.
constexpr std::size_t kHeapArity = 4;

void TSortedNodeList::SiftUp(std::size_t AIndex, std::uint64_t AKey)
{
    while (AIndex > 0) {
        const std::size_t parent = (AIndex - 1) / kHeapArity;
        if (FHeap[parent] < AKey)
            break;
        Place(AIndex, FHeap[parent]);
        AIndex = parent;
    }
    Place(AIndex, AKey);
}

void TSortedNodeList::Add(TNode ANode)
{
    FHeap.push_back(ANode.Key);
    SiftUp(FHeap.size() - 1, ANode.Key);
}

void TSortedNodeList::Update(TNode ANode)
{
    SiftUp(std::size_t(FCells[ANode.Index()].HeapPlace), ANode.Key);
}

TNode TSortedNodeList::ExtractSmaller()
{
    const TNode top{FHeap.front()};
    const std::uint64_t last = FHeap.back();
    FHeap.pop_back();
    const std::size_t n = FHeap.size();
    if (n == 0)
        return top;
    const std::uint64_t *heap = FHeap.data();
    std::size_t i = 0;
    for (;;) {
        const std::size_t first = kHeapArity * i + 1;
        if (first >= n)
            break;
        std::size_t child = first;
        std::uint64_t key = heap[first];
        const std::size_t end = std::min(first + kHeapArity, n);
        for (std::size_t c = first + 1; c < end; ++c) {
            // Which child is the least is a coin toss: a select, not a branch.
            const bool less = heap[c] < key;
            key = less ? heap[c] : key;
            child = less ? c : child;
        }
        if (last < key)
            break;
        Place(i, key);
        i = child;
    }
    Place(i, last);
    return top;
}

// ---- Search area ------------------------------------------------------------------------------

void TListe::Reset(int ALeft, int ATop, int ARight, int ABottom)
{
    FLeft = ALeft;
    FTop = ATop;
    FWidth = ARight - ALeft + 1;
    FHeight = ABottom - ATop + 1;
    const std::size_t n = std::size_t(FWidth) * std::size_t(FHeight);
    if (n > FCapacity) {
        FCells.reset(new TCellRecord[n]);
        FCapacity = n;
        FMark = 0;
    } else if (FMark > std::numeric_limits<std::uint32_t>::max() - 8) {
        for (std::size_t i = 0; i < FCapacity; ++i)
            FCells[i].Tag = 0;
        FMark = 0;
    }
    FMark += 4;
}

namespace {

// Spare workspaces of this thread: a level's searches run one after another on each thread, so
// one or two serve them all, and their memory is faulted in once.
std::vector<std::unique_ptr<TWorkspace>> &AStarSpareWorkspaces()
{
    thread_local std::vector<std::unique_ptr<TWorkspace>> spare;
    return spare;
}

std::unique_ptr<TWorkspace> AStarTakeWorkspace()
{
    auto &spare = AStarSpareWorkspaces();
    if (spare.empty())
        return std::make_unique<TWorkspace>();
    std::unique_ptr<TWorkspace> w = std::move(spare.back());
    spare.pop_back();
    return w;
}

void AStarGiveBackWorkspace(std::unique_ptr<TWorkspace> AWork)
{
    auto &spare = AStarSpareWorkspaces();
    if (spare.size() < 2)
        spare.push_back(std::move(AWork));
}

} // namespace

} // namespace IsmAStar

// ---- Search -----------------------------------------------------------------------------------

TAStar::TAStar(const TIsmMap *AMap, const QPoint &APointA, const TPointList *AEndPointList,
               const TIsmPerson *APerson, bool AUsePatency)
    : PointA(APointA), map(AMap), FUsePatency(AUsePatency), FEndPointList(AEndPointList),
      FWork(IsmAStar::AStarTakeWorkspace()), liste_Ferme(FWork->Cells), liste_ouverte(FWork->Open),
      FDistance(FWork->Distance)
{
    QV_CHECK(AMap);
    if (APerson) {
        FClearance = APerson->Size();
        FNeedRamp = APerson->NeedRamp();
    }
}

TAStar::TAStar(const TIsmMap *AMap, const QPoint &APointA, const QPoint &APointB, TIsmClearance AClearance,
               bool ANeedRamp, bool AUsePatency)
    : PointA(APointA), PointB(APointB), map(AMap), FClearance(AClearance), FNeedRamp(ANeedRamp),
      FUsePatency(AUsePatency), FWork(IsmAStar::AStarTakeWorkspace()), liste_Ferme(FWork->Cells),
      liste_ouverte(FWork->Open), FDistance(FWork->Distance)
{
    QV_CHECK(AMap);
}

TAStar::~TAStar()
{
    IsmAStar::AStarGiveBackWorkspace(std::move(FWork));
}

// Which estimate the search uses, settled once the search area is known.
void TAStar::ChooseEstimate()
{
    FField = nullptr;
    if (!FEndPointList) {
        FEstimateMode = emTarget;
    } else if (FEndPointList->isEmpty()) {
        FEstimateMode = emNone;
    } else if (FEndPointList->size() <= kAStarDirectEstimateLimit) {
        FEstimateMode = emList;
    } else {
        FEstimateMode = emField;
        if (FSharedDistance && liste_Ferme.Left() == 0 && liste_Ferme.Top() == 0 &&
            liste_Ferme.Width() == map->Width() && liste_Ferme.Height() == map->Height()) {
            FField = FSharedDistance->data();
        } else {
            BuildDistanceField();
            FField = FDistance.data();
        }
    }
}

inline int TAStar::CalcEstimate(int AIndex, int AX, int AY) const
{
    switch (FEstimateMode) {
    case emTarget:
        return 10 * (std::abs(AX - PointB.x()) + std::abs(AY - PointB.y()));
    case emField:
        return 10 * FField[AIndex];
    case emList: {
        int best = std::numeric_limits<int>::max();
        for (const QPoint &p : *FEndPointList)
            best = std::min(best, std::abs(AX - p.x()) + std::abs(AY - p.y()));
        return 10 * best;
    }
    case emNone:
        break;
    }
    return std::numeric_limits<int>::max();
}

std::vector<int> TAStar::WholeGridDistanceField(const TIsmMap *AMap, const TPointList &AEndPointList)
{
    TAStar search(AMap, QPoint(0, 0), &AEndPointList, nullptr, false);
    search.liste_Ferme.Reset(0, 0, AMap->Width() - 1, AMap->Height() - 1);
    search.BuildDistanceField();
    return search.FDistance;
}

// Manhattan distance to the nearest end point at every cell of the search area. An end point
// outside the area seeds its nearest area cell with the distance between the two, which keeps the
// Manhattan sums exact; two raster passes then carry the minimum over right-then-vertical and
// left-then-vertical staircases, which reach every cell at its Manhattan distance.
void TAStar::BuildDistanceField()
{
    const int w = liste_Ferme.Width();
    const int h = liste_Ferme.Height();
    const int left = liste_Ferme.Left();
    const int top = liste_Ferme.Top();
    constexpr int kFar = std::numeric_limits<int>::max() / 4;
    FDistance.assign(std::size_t(w) * std::size_t(h), kFar);
    auto at = [&](int i, int j) -> int & {
        return FDistance[std::size_t(i) * std::size_t(h) + std::size_t(j)];
    };
    for (const QPoint &p : *FEndPointList) {
        const int i = std::clamp(p.x() - left, 0, w - 1);
        const int j = std::clamp(p.y() - top, 0, h - 1);
        const int d = std::abs(p.x() - left - i) + std::abs(p.y() - top - j);
        at(i, j) = std::min(at(i, j), d);
    }
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j) {
            int v = at(i, j);
            if (i > 0)
                v = std::min(v, at(i - 1, j) + 1);
            if (j > 0)
                v = std::min(v, at(i, j - 1) + 1);
            at(i, j) = v;
        }
    for (int i = w - 1; i >= 0; --i)
        for (int j = h - 1; j >= 0; --j) {
            int v = at(i, j);
            if (i < w - 1)
                v = std::min(v, at(i + 1, j) + 1);
            if (j < h - 1)
                v = std::min(v, at(i, j + 1) + 1);
            at(i, j) = v;
        }
}

void TAStar::TryNeighbour(int AFrom, TIsmCell AFromCell, int AFromX, int AFromY, int AX, int AY)
{
    if (!FScopeIsEmpty && !Scope.Contains(AX, AY))
        return;
    if (!liste_Ferme.Contains(AX, AY))
        return; // outside the grid, or (cannot happen) outside the area that holds the scope
    Offer(AFrom, AFromCell, liste_Ferme.Index(AX, AY), map->CellOrEmpty(AX, AY), AX == AFromX || AY == AFromY,
          AX, AY);
}

// Neighbours when the search area is the whole grid and the scope takes all of it: a cell's
// index in the area is its index in the grid, and a neighbour's is a fixed offset away.
void TAStar::ExpandWholeGrid(int AFrom, int AFromX, int AFromY)
{
    const TIsmCell *cells = map->CellData();
    const int w = map->Width();
    const int h = map->Height();
    const TIsmCell from = cells[AFrom];
    for (const auto &d : kAStarNeighbours) {
        const int x = AFromX + d[0];
        const int y = AFromY + d[1];
        if (unsigned(x) >= unsigned(w) || unsigned(y) >= unsigned(h))
            continue; // outside the grid: empty
        const int idx = AFrom + d[0] * h + d[1];
        Offer(AFrom, from, idx, cells[idx], d[0] == 0 || d[1] == 0, x, y);
    }
}

inline void TAStar::Offer(int AFrom, TIsmCell AFromCell, int AIndex, TIsmCell ATo, bool AStraight, int AX,
                          int AY)
{
    if (ATo.ZoneIndex() == IsmZone::Empty || ATo.Clearance() < FClearance)
        return;
    // Within one zone the step is always allowed; only zone borders need the full rule.
    if (AFromCell.ZoneIndex() != ATo.ZoneIndex() && !CanMoveZone(AFromCell, ATo, FNeedRamp ? 2 : 1))
        return;
    const std::uint8_t state = liste_Ferme.State(AIndex);
    if (state == IsmAStar::TListe::csClosed)
        return;
    const bool patent = !(FUsePatency && ATo.PatencyClearance() < FClearance);
    int step = AStraight ? 10 : 14;
    if (!patent)
        step *= 4;
    const int g = liste_Ferme[AFrom].Move + step;
    IsmAStar::TCellRecord &rec = liste_Ferme[AIndex];
    if (state == IsmAStar::TListe::csOpen) {
        if (rec.Parent == AFrom || g >= rec.Move)
            return;
        rec.Parent = AFrom;
        rec.Move = g;
        liste_ouverte.Update(IsmAStar::TNode::Make(std::int64_t(g) + rec.Estimate, AIndex));
        return;
    }
    liste_Ferme.SetState(AIndex, IsmAStar::TListe::csOpen);
    rec.Parent = AFrom;
    rec.Move = g;
    rec.Estimate = CalcEstimate(AIndex, AX, AY);
    liste_ouverte.Add(IsmAStar::TNode::Make(std::int64_t(g) + rec.Estimate, AIndex));
}

bool TAStar::AlgoAStar(const TInEndProc &AInEndProc)
{
    FScopeIsEmpty = Scope.IsEmpty();
    wayfound = false;
    int left = 0, top = 0, right = map->Width() - 1, bottom = map->Height() - 1;
    if (!FScopeIsEmpty) {
        left = std::max(left, Scope.Left);
        top = std::max(top, Scope.Top);
        right = std::min(right, Scope.Right);
        bottom = std::min(bottom, Scope.Bottom);
    }
    if (left > right || top > bottom) {
        left = right = PointA.x();
        top = bottom = PointA.y();
    } else {
        left = std::min(left, PointA.x());
        top = std::min(top, PointA.y());
        right = std::max(right, PointA.x());
        bottom = std::max(bottom, PointA.y());
    }
    liste_Ferme.Reset(left, top, right, bottom);
    liste_ouverte.Clear(liste_Ferme.Cells());
    FDistance.clear();
    ChooseEstimate();
    const bool wholeGrid =
        left == 0 && top == 0 && right == map->Width() - 1 && bottom == map->Height() - 1 &&
        (FScopeIsEmpty ||
         (Scope.Left <= 0 && Scope.Top <= 0 && Scope.Right >= right && Scope.Bottom >= bottom));

    int cur = liste_Ferme.Index(PointA.x(), PointA.y());
    int cx = PointA.x(), cy = PointA.y();
    liste_Ferme.SetState(cur, IsmAStar::TListe::csClosed);
    liste_Ferme[cur].Move = 0;
    liste_Ferme[cur].Estimate = CalcEstimate(cur, cx, cy);
    liste_Ferme[cur].Parent = -1;
    FClosedCount = 1;
    FLastClosed = cur;
    int readLeft = cx, readTop = cy, readRight = cx, readBottom = cy;
    for (;;) {
        readLeft = std::min(readLeft, cx);
        readTop = std::min(readTop, cy);
        readRight = std::max(readRight, cx);
        readBottom = std::max(readBottom, cy);
        if (wholeGrid) {
            ExpandWholeGrid(cur, cx, cy);
        } else {
            const TIsmCell from = map->CellOrEmpty(cx, cy);
            for (const auto &d : kAStarNeighbours)
                TryNeighbour(cur, from, cx, cy, cx + d[0], cy + d[1]);
        }
        if (liste_ouverte.IsEmpty())
            break;
        const int idx = liste_ouverte.ExtractSmaller().Index();
        const QPoint pos = liste_Ferme.Position(idx);
        if (liste_Ferme[idx].Estimate == 0) {
            wayfound = true;
        } else if (AInEndProc) {
            bool inEnd = false;
            AInEndProc(pos, inEnd);
            wayfound = inEnd;
        }
        liste_Ferme.SetState(idx, IsmAStar::TListe::csClosed);
        ++FClosedCount;
        FLastClosed = idx;
        if (std::uint64_t(liste_ouverte.Count()) > std::uint64_t(FMaxWayLength) || wayfound)
            break;
        cur = idx;
        cx = pos.x();
        cy = pos.y();
    }
    FRead = TIsmRect{std::max(readLeft - 1, 0), std::max(readTop - 1, 0),
                     std::min(readRight + 1, map->Width() - 1), std::min(readBottom + 1, map->Height() - 1)};
    return wayfound;
}

bool TAStar::ResultList(TPointList &APointList, int AStartIndex) const
{
    if (!wayfound)
        return false;
    QV_CHECK(AStartIndex >= 0 && AStartIndex <= APointList.size());
    std::vector<QPoint> way;
    for (int i = FLastClosed; i >= 0 && liste_Ferme[i].Parent >= 0; i = liste_Ferme[i].Parent)
        way.push_back(liste_Ferme.Position(i));
    way.push_back(PointA);
    std::reverse(way.begin(), way.end());
    APointList.insert(AStartIndex, qsizetype(way.size()), QPoint());
    std::copy(way.begin(), way.end(), APointList.begin() + AStartIndex);
    return true;
}
