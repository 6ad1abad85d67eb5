/*
 * Finds routes through a network by following its segments from Top1 to Top2, and uses them to
 * tell which entrances lead to which calculation points. One pass over the segments builds three
 * indexes that the searches share; the queries that need them build them at first use, so callers
 * need no set-up call. A depth-first search is the base: reaching a segment, listing points and
 * listing entrances all reduce to it. The two functions at the end use a helper of their own to
 * turn missed points into text for the user.
 */
#include "flow/u_YV_Helper.h"

#include "base/misc.h"
#include "base/u_Errors.h"

#include <QSet>

#include <algorithm>
#include <vector>

// Looks the key up without inserting it. The pointer leads into the hash, so it holds only until
// the next AddInt or Clear.
const TIntList *TDictList::Find(int AKey) const
{
    const auto it = FItems.constFind(AKey);
    return it == FItems.cend() ? nullptr : &*it;
}

TPipelineHelper::TPipelineHelper(const TPipeLine *APipeline) : FPipeline(APipeline)
{
    QV_CHECK(FPipeline != nullptr);
}

bool TPipelineHelper::TEnterComparer::operator()(int ALeft, int ARight) const
{
    return CompareNumStr(FPipeline->GetNodeNumString(ALeft), FPipeline->GetNodeNumString(ARight)) < 0;
}

bool TPipelineHelper::TCalcPointComparer::operator()(int ALeft, int ARight) const
{
    return CompareNumStr(FPipeline->Area[ALeft].CalcPoint, FPipeline->Area[ARight].CalcPoint) < 0;
}

void TPipelineHelper::EnsurePrepared()
{
    if (!FPrepared)
        Prepare();
}

// Clearing first lets a caller run this again to pick up a changed network.
void TPipelineHelper::Prepare()
{
    FAreas.Clear();
    FCalcPointList.clear();
    FEnterList.clear();
    QSet<int> entrances;
    for (int a = 1; a <= FPipeline->GetAreaSize(); ++a) {
        const TArea &area = FPipeline->Area[a];
        FAreas.AddInt(area.Top1, a);
        if (area.HasCalcPoint())
            FCalcPointList.append(a);
        // Several segments may start at one entrance; the set keeps it in the list once.
        if (FPipeline->IsValidNode(area.Top1) && FPipeline->Node[area.Top1]._type == ntEnter &&
            !entrances.contains(area.Top1)) {
            entrances.insert(area.Top1);
            FEnterList.append(area.Top1);
        }
    }
    FPrepared = true;
}

// Depth first along the segments' direction; the first route in filing order wins, and a node
// already on the current path is not entered again. An explicit stack keeps long routes off the
// thread's stack.
bool TPipelineHelper::FindWay(int ANodeAIndex, int ANodeBIndex, TIntList *ATrack)
{
    EnsurePrepared();
    struct TFrame {
        int Node;
        const TIntList *Areas;
        qsizetype Next;
    };
    QSet<int> onPath;
    std::vector<TFrame> stack;
    auto found = [&]() {
        if (ATrack) {
            ATrack->clear();
            // Next was already moved past the segment taken, so Next - 1 is the one the route
            // leaves by: frames for nodes 1 and 4, left by segments 2 and 5, give the track 2, 5.
            for (const TFrame &frame : stack)
                ATrack->append(frame.Areas->at(frame.Next - 1));
        }
        return true;
    };
    // A node reaches itself with an empty track, even when no segment starts there.
    if (ANodeAIndex == ANodeBIndex)
        return found();
    const TIntList *start = FAreas.Find(ANodeAIndex);
    if (!start)
        return false;
    onPath.insert(ANodeAIndex);
    stack.push_back({ANodeAIndex, start, 0});
    while (!stack.empty()) {
        TFrame &frame = stack.back();
        if (frame.Next >= frame.Areas->size()) {
            // Off the path again, the node may still be entered through another branch.
            onPath.remove(frame.Node);
            stack.pop_back();
            continue;
        }
        const int next = FPipeline->Area[frame.Areas->at(frame.Next++)].Top2;
        // Tested before the node's own segments are looked up, so a target that starts no segment
        // is still found.
        if (next == ANodeBIndex)
            return found();
        if (onPath.contains(next))
            continue;
        const TIntList *areas = FAreas.Find(next);
        if (!areas)
            continue;
        onPath.insert(next);
        stack.push_back({next, areas, 0});
    }
    return false;
}

bool TPipelineHelper::FindWayArea(int ANodeAIndex, int AAreaIndex, TIntList *ATrack)
{
    EnsurePrepared();
    QV_CHECK(FPipeline->IsValidArea(AAreaIndex));
    // On failure ATrack stays as it was; when the node is the segment's own Top1, the track is
    // that segment alone.
    if (!FindWay(ANodeAIndex, FPipeline->Area[AAreaIndex].Top1, ATrack))
        return false;
    if (ATrack)
        ATrack->append(AAreaIndex);
    return true;
}

void TPipelineHelper::FillCalcPointList(TIntList &AList, int ANodeIndex)
{
    EnsurePrepared();
    AList.clear();
    for (int a : std::as_const(FCalcPointList))
        if (ANodeIndex < 0 || FindWayArea(ANodeIndex, a, nullptr))
            AList.append(a);
    // Points with equal names keep their index order; the inner braces fill the comparer's base.
    std::stable_sort(AList.begin(), AList.end(), TCalcPointComparer{{FPipeline}});
}

void TPipelineHelper::FillEnterList(TIntList &AList, int ANodeIndex)
{
    EnsurePrepared();
    AList.clear();
    for (int e : std::as_const(FEnterList))
        if (ANodeIndex < 0 || FindWay(e, ANodeIndex, nullptr))
            AList.append(e);
    std::stable_sort(AList.begin(), AList.end(), TEnterComparer{FPipeline});
}

void TPipelineHelper::LengthWay(const TIntList &ATrack, double &AHorizontal, double &AStairs) const
{
    AHorizontal = 0;
    AStairs = 0;
    for (int a : ATrack) {
        const TArea &area = FPipeline->Area[a];
        if (area._type == atHorizontal || area._type == atDoorway)
            AHorizontal += area.l;
        else
            AStairs += area.l;
    }
}

QStringList EntrancesWithoutCalcPoint(TPipeLine &APipeLine)
{
    TPipelineHelper helper(&APipeLine);
    TIntList entrances, points;
    helper.FillEnterList(entrances, -1);
    QStringList result;
    for (int e : std::as_const(entrances)) {
        // An entrance without people has nobody who could miss a point.
        if (APipeLine.Node[e].H <= 0)
            continue;
        helper.FillCalcPointList(points, e);
        if (points.isEmpty())
            result << QStringLiteral("Узел %1 (%2)")
                          .arg(APipeLine.GetNodeNumString(e),
                               APipeLine.GetEtagCaption(APipeLine.Node[e].etag));
    }
    return result;
}

QString EntrancesWithoutCalcPointText(TPipeLine &APipeLine)
{
    const QStringList unseen = EntrancesWithoutCalcPoint(APipeLine);
    if (unseen.isEmpty())
        return QString();
    return QStringLiteral("Люди входов %1 выходят из здания, не проходя ни одной расчетной точки: их время "
                          "эвакуации в риске не учтено. Задайте расчетную точку на участке их пути к выходу.")
        .arg(unseen.join(QStringLiteral(", ")));
}
