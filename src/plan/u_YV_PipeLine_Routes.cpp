// The derived structure of the path network (routes from the exits back to the entries) and
// the queries the flow calculation, its reports and the hints ask of it.
#include "plan/u_YV_PipeLine.h"

#include "base/FloatUtils.h"
#include "base/u_YV_DrawingSets.h"

#include <algorithm>
#include <cmath>

// ---- BuildStruct ----------------------------------------------------------------------------------

void TPipeLine::BuildStruct()
{
    // Everything derived is reset first, so a second call starts afresh. A node that no walk
    // reaches keeps ExitIndex -1 and an empty route.
    const int nodeCount = GetNodeSize();
    const int areaCount = GetAreaSize();
    for (int i = 1; i <= nodeCount; ++i) {
        TNode &n = Node[i];
        n.ExitIndex = -1;
        n.Route.Create();
        n.EnterSet.Create();
        n.AreaIndexes.clear();
    }

    FAreaDict = std::make_unique<TPointDict>();
    FAreaDict->Reserve(2 * areaCount);
    for (int v = 1; v <= areaCount; ++v) {
        const int a = Area[v].Top1;
        const int b = Area[v].Top2;
        // A segment with a dangling end (a damaged file) takes no part in the routes.
        if (!IsValidNode(a) || !IsValidNode(b))
            continue;
        // Both directions are stored, so AreaOfPair need not care about order. Of two segments
        // between the same nodes the later one stays in the dictionary, while AreaIndexes lists
        // both.
        FAreaDict->AddOrSetValue(QPoint(a, b), v);
        FAreaDict->AddOrSetValue(QPoint(b, a), v);
        Node[a].AreaIndexes.push_back(v);
        Node[b].AreaIndexes.push_back(v);
    }

    // Depth-first walk from every exit over the segments in both directions, never straight
    // back to the node it came from. An explicit stack keeps long chains off the call stack,
    // and a node is entered at most once per exit, so a closed loop ends instead of running
    // forever; on a network without loops every node is reached once anyway.
    struct TFrame {
        int Key;
        int From;
        size_t Next; // half-steps: segment Next / 2, its Top1 side (even) or Top2 side (odd)
    };
    std::vector<TFrame> stack;
    std::vector<int> path; // node indexes from the exit to the present node
    // Node indexes start at 1, so 0 means not visited. Storing the exit index spares clearing the
    // array between exits.
    std::vector<int> visited(static_cast<size_t>(nodeCount) + 1, 0); // exit index of the last walk
    stack.reserve(64);
    path.reserve(64);

    // Puts a node on the path and, unless it is an entry, on the stack. Between calls path and
    // stack have the same length, which is why the loop below pops both together.
    auto enter = [&](int AFrom, int AKey, int AExit) {
        if (visited[AKey] == AExit)
            return;
        visited[AKey] = AExit;
        path.push_back(AKey);
        TNode &key = Node[AKey];
        // The exit index is handed on from node to node. A node reachable from several exits ends
        // up with the one walked last, unless it is itself an exit walked later.
        if (AFrom != -1)
            key.ExitIndex = Node[AFrom].ExitIndex;
        if (key._type == ntEnter) {
            // The walk ends at an entry: its route is the path read backwards.
            key.Route->clear();
            key.Route->reserve(static_cast<qsizetype>(path.size()));
            // With exit 5 and the path 5, 3, 1, entry 1 gets the route 1, 3, 5, and the EnterSet
            // of nodes 1, 3 and 5 each gains the key 1. The value 0 is a filler: only the keys are
            // read. An entry reached from a later exit has its route replaced.
            for (auto it = path.rbegin(); it != path.rend(); ++it) {
                key.Route->append(*it);
                Node[*it].EnterSet->insert(AKey, 0);
            }
            // An entry gets no frame, so the loop would never take it off the path; it has to
            // happen here.
            path.pop_back();
            return;
        }
        stack.push_back(TFrame{AKey, AFrom, 0});
    };

    for (int j = 1; j <= nodeCount; ++j) {
        if (Node[j]._type != ntExit)
            continue;
        path.clear();
        Node[j].ExitIndex = j;
        enter(-1, j, j);
        while (!stack.empty()) {
            TFrame &frame = stack.back();
            const TIntArray &areas = Node[frame.Key].AreaIndexes;
            // Both halves of every segment at this node are done: go back one node.
            if (frame.Next >= 2 * areas.size()) {
                stack.pop_back();
                path.pop_back();
                continue;
            }
            const TArea &s = Area[areas[frame.Next / 2]];
            const bool fromTop1 = frame.Next % 2 == 0;
            // Advanced before enter() is called, so the walk resumes at the next half-step when it
            // comes back to this node.
            ++frame.Next;
            const int key = frame.Key;
            const int from = frame.From;
            // frame may move once enter() pushes; only the copies above are used below.
            if (fromTop1) {
                if (key == s.Top1 && s.Top2 != from)
                    enter(key, s.Top2, j);
            } else if (key == s.Top2 && s.Top1 != from) {
                enter(key, s.Top1, j);
            }
        }
    }
}

int TPipeLine::AreaOfPair(int a, int b) const
{
    // Gives 0 when no segment joins the two nodes, and also before BuildStruct has filled the
    // dictionary. Callers test for a value above 0.
    int v = 0;
    if (FAreaDict && FAreaDict->TryGetValue(QPoint(a, b), v) && IsValidArea(v))
        return v;
    return 0;
}

// ---- Counts ---------------------------------------------------------------------------------------

int TPipeLine::CalcPersonCount(int SourceNodeIndex) const
{
    // Adds up H of the entries whose routes pass this node, so BuildStruct must have run. Entries
    // with H 3 and 4 behind the node give 7.
    QV_CHECK(IsValidNode(SourceNodeIndex) && Node[SourceNodeIndex].EnterSet);
    int result = 0;
    const TIntDict &set = *Node[SourceNodeIndex].EnterSet;
    for (auto it = set.keyBegin(); it != set.keyEnd(); ++it)
        if (IsValidNode(*it) && Node[*it]._type == ntEnter)
            result += Node[*it].H;
    return result;
}

int TPipeLine::CalcPersonCountInEtag(int EtagNumber) const
{
    int result = 0;
    // Read straight from the nodes, so neither this count nor the two below depend on BuildStruct.
    for (int i = 1; i <= GetNodeSize(); ++i)
        if (Node[i]._type == ntEnter && Node[i].etag == EtagNumber)
            result += Node[i].H;
    return result;
}

int TPipeLine::PersonCountInAllEnterNodes() const
{
    int result = 0;
    for (int i = 1; i <= GetNodeSize(); ++i)
        if (Node[i]._type == ntEnter)
            result += Node[i].H;
    return result;
}

int TPipeLine::MGNCount() const
{
    int result = 0;
    for (int i = 1; i <= GetNodeSize(); ++i)
        if (Node[i].IsMGN())
            result += Node[i].H;
    return result;
}

// ---- Congestion -----------------------------------------------------------------------------------

double TPipeLine::CalcMaxCongestionTime2(int Top1, int Top2) const
{
    // Follows the route of each entry behind Top1 from the entry up to Top2 and keeps the largest
    // congestion time met. For the route 1, 3, 5 with Top1 = 3 and Top2 = 5 both 1-3 and 3-5
    // count.
    double result = 0;
    if (!IsValidNode(Top1) || !Node[Top1].EnterSet)
        return result;
    const TIntDict &set = *Node[Top1].EnterSet;
    for (auto it = set.keyBegin(); it != set.keyEnd(); ++it) {
        if (!IsValidNode(*it) || !Node[*it].Route)
            continue;
        const TIntList &route = *Node[*it].Route;
        for (qsizetype k = 1; k < route.size(); ++k) {
            if (const int v = AreaOfPair(route[k - 1], route[k]); v > 0)
                result = std::max(result, Area[v].CongestionTime);
            // Tested after the segment is counted, so the one ending at Top2 is included. If Top2
            // is not met, the route is followed to its exit.
            if (route[k] == Top2)
                break;
        }
    }
    return result;
}

double TPipeLine::MaxCongestionTimeAll() const
{
    double result = 0;
    // With vr_sk switched off the answer is 0 whatever the rows hold.
    if (DrawingSets == nullptr || !DrawingSets->vr_sk)
        return result;
    for (const auto &row : Report)
        if (row)
            result = std::max(result, row->tsk);
    return result;
}

double TPipeLine::MaxCongestionTimeInReport(int InpIndex, int OutpIndex) const
{
    double result = 0;
    if (DrawingSets == nullptr || !DrawingSets->vr_sk)
        return result;
    for (const auto &row : Report)
        if (row && row->InpIndex == InpIndex && row->OutpIndex == OutpIndex)
            result = std::max(result, row->tsk);
    return result;
}

// ---- Report rows ----------------------------------------------------------------------------------

TReport *TPipeLine::FindNodeReportData(int NodeIndex1, int NodeIndex2) const
{
    // The direction does not matter: nodes 2 and 7 find the row 2-7 as well as 7-2. The search
    // starts at row 1, and empty rows are passed over.
    for (size_t i = 1; i < Report.size(); ++i) {
        TReport *row = Report[i].get();
        if (row && ((row->InpIndex == NodeIndex1 && row->OutpIndex == NodeIndex2) ||
                    (row->InpIndex == NodeIndex2 && row->OutpIndex == NodeIndex1)))
            return row;
    }
    return nullptr;
}

TReport *TPipeLine::FindEnterNodeReportData(int NodeIndex) const
{
    for (size_t i = 1; i < Report.size(); ++i) {
        TReport *row = Report[i].get();
        // Only rows with the first flag count, and the node may stand at either end.
        if (row && row->first && (row->InpIndex == NodeIndex || row->OutpIndex == NodeIndex))
            return row;
    }
    return nullptr;
}

void TPipeLine::ClearReport()
{
    // The rows are held by smart pointers, so a TReport pointer from the two finders above must
    // not be used after this.
    Report.clear();
}

// ---- Routes as seen from a node -------------------------------------------------------------------

int TPipeLine::ExitNode(int SourceNodeIndex) const
{
    // -1 stands both for an invalid index and for a node that no exit reaches.
    return IsValidNode(SourceNodeIndex) ? Node[SourceNodeIndex].ExitIndex : -1;
}

QString TPipeLine::EnterNodesAsString(int SourceNodeIndex) const
{
    if (!IsValidNode(SourceNodeIndex) || !Node[SourceNodeIndex].EnterSet)
        return QString();
    QStringList items;
    // Sorted keys give the same text every time, such as "2, 5, 11".
    for (int key : Node[SourceNodeIndex].EnterSet->SortedKeys())
        items << QString::number(key);
    return items.join(QStringLiteral(", "));
}

void TPipeLine::GetEnterAreasWithCalcPoints(TIntList *AreaIndexList, int AreaTop1, int AreaTop2) const
{
    // Appends to the caller's list without clearing it, so several calls can collect into one
    // list; a segment already there is not added twice.
    QV_CHECK(AreaIndexList != nullptr);
    QV_CHECK(AreaTop1 >= 1 && AreaTop1 < static_cast<int>(Node.size()));
    if (!Node[AreaTop1].EnterSet)
        return;
    for (int e : Node[AreaTop1].EnterSet->SortedKeys()) {
        if (!IsValidNode(e) || !Node[e].Route)
            continue;
        const TIntList &route = *Node[e].Route;
        for (qsizetype k = 1; k < route.size(); ++k) {
            const int a = route[k - 1];
            const int b = route[k];
            // The segment asked about ends the walk and is left out itself: only segments between
            // the entry and it are collected. Either order of its ends matches.
            if ((a == AreaTop1 && b == AreaTop2) || (a == AreaTop2 && b == AreaTop1))
                break;
            const int v = AreaOfPair(a, b);
            if (v > 0 && Area[v].HasCalcPoint() && !AreaIndexList->contains(v))
                AreaIndexList->append(v);
        }
    }
}

// ---- Lengths and widths ---------------------------------------------------------------------------

namespace {

double Round3(double x)
{
    // Three decimals: 2.34567 becomes 2345.67, then 2346, then 2.346.
    return static_cast<double>(Round(x * 1000)) / 1000;
}

} // namespace

// Works out segment lengths in proportion to one reference segment. If it is drawn 200 pixels long
// and has length 10, a segment drawn 50 pixels long gets 50 / 200 * 10 = 2.5. A false result means
// that nothing was changed.
bool TPipeLine::SetupAreaLength(int cbAreaForScaleItemIndex, int cbWithNumberItemIndex, bool rbAll,
                                bool rbAllWithZero, bool rbWithNumber, bool CBActivEtag, bool CBdver,
                                bool CBgor, bool CBLesB, bool CBlesT)
{
    // Drawn length in 1/10000 pixel, -1 for a segment with a dangling end.
    auto drawn = [this](int i) -> qint64 {
        const TArea &a = Area[i];
        if (!IsValidNode(a.Top1) || !IsValidNode(a.Top2))
            return -1;
        const double dx = std::abs(double(Node[a.Top1].X) - Node[a.Top2].X);
        const double dy = std::abs(double(Node[a.Top1].Y) - Node[a.Top2].Y);
        const double gx = double(Round(dx * 10000)) / 10000;
        const double gy = double(Round(dy * 10000)) / 10000;
        return Round(std::sqrt(gx * gx + gy * gy) * 10000);
    };
    // List items count from 0 and segments from 1, hence the + 1 here and for the numbered segment
    // below.
    const int r = cbAreaForScaleItemIndex + 1;
    if (!IsValidArea(r))
        return false;
    const qint64 pr = drawn(r);
    const double lr = Area[r].l;
    // Without a drawn length or a known length the proportion says nothing; keep the lengths.
    if (pr <= 0 || lr == 0)
        return false;
    auto scaled = [&](int i) { return Round3(double(drawn(i)) / double(pr) * lr); };

    if (rbAll || rbAllWithZero) {
        for (int i = 1; i <= GetAreaSize(); ++i) {
            // The reference keeps its length as entered instead of a rounded copy of it.
            if (i == r)
                continue;
            const TArea &a = Area[i];
            const bool kindOn = (a._type == atHorizontal && CBgor) || (a._type == atStairDown && CBLesB) ||
                                (a._type == atStairUp && CBlesT) || (a._type == atDoorway && CBdver);
            // With rbAllWithZero only segments still at length 0 are filled in, even if rbAll is
            // set too. A segment of a kind not switched on, or off the active etag when
            // CBActivEtag is set, is left alone.
            if (!kindOn || (rbAllWithZero && a.l != 0) || (CBActivEtag && a.etag != activ_etag) ||
                drawn(i) < 0)
                continue;
            Area[i].l = scaled(i);
        }
    }
    // Runs besides the loop above, and the kind and etag filters do not apply to it.
    if (rbWithNumber) {
        const int w = cbWithNumberItemIndex + 1;
        if (IsValidArea(w) && drawn(w) >= 0)
            Area[w].l = scaled(w);
    }
    return true;
}

void TPipeLine::GetAreaWidthNoRepeating(TDoubleList &AList) const
{
    AList.clear();
    // Widths are compared exactly and kept in the order of first appearance, not sorted.
    for (int i = 1; i <= GetAreaSize(); ++i)
        if (!AList.contains(Area[i].Sh))
            AList.append(Area[i].Sh);
}

void TPipeLine::GetAreaWidthNoRepeating(QStringList &AList) const
{
    TDoubleList values;
    GetAreaWidthNoRepeating(values);
    values.AssignTo(AList);
}
