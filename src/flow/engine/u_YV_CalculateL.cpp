// The simplified analytical people-flow model: flows are numbered from every exit upstream, each
// segment is computed after every segment that feeds it, and flows that meet are merged. Every
// value computed is rounded to the scheme's decimal places, half to even, in extended precision.
#include "flow/engine/u_YV_CalculateL.h"

#include "base/FloatUtils.h"
#include "base/u_BackgroundRun.h"
#include "base/u_Errors.h"
#include "flow/engine/u_YV_FlowTables.h"

#include <QHash>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <vector>

namespace {

constexpr int kDoorway = 4; // the segment kind whose length may be 0

// Holds one calculation from start to finish. For each exit area it lists the areas upstream, then
// computes them from the far end back to the exit. Flows pass between areas only as records kept
// at the nodes: an area reads the records of its upstream node and appends its own at the
// downstream one. An object computes one network, because Execute moves the result out and Reset
// does not empty the record store.
class TFlowCalculation {
public:
    TFlowCalculation(const TFlowInput &AInput, TRunControl *AControl);
    TFlowResult Execute();

private:
    struct TCollected {
        int Area;
        int Node; // downstream end
        int Flow;
    };
    struct TArrival { // a flow record of the upstream node, copied before the downstream one grows
        TFlowRecord P;
        int Group;
    };
    struct TNodeFlows { // the node's records in FRecords, chained in the order they were added
        int Head = -1;
        int Tail = -1;
        int Count = 0;
    };

    // Held by reference, so the input must outlive the calculation.
    const TFlowInput &FInput;
    TRunControl *FControl;
    TFlowResult FResult;
    std::vector<TFlowRecord> FRecords;
    std::vector<int> FNext; // record -> next record of its node, -1 at the end
    std::vector<TNodeFlows> FNodeFlows;
    // Runs on across all exits and is shared by the upstream walk and the merging, so a merged
    // flow never reuses the number of a branch.
    int FFlowCounter = 0; // last flow number handed out
    int FDecimals = 3;
    // When set, arriving flows are split into classes by their times; otherwise all flows arriving
    // at an area form one class.
    bool FRazVr = false;
    // When set, the time a congested flow needs to pass is worked out as tsk.
    bool FVrSk = false;
    // Set when some entrance has a non-zero mobility group. It selects MergeMixed instead of
    // MergeSingleGroup and lets the entrance's group count.
    bool FMixed = false;
    std::vector<std::vector<int>> FNodeAreas; // node -> areas touching it, in index order
    std::vector<int> FCollectStamp;           // area -> exit walk that collected it last
    int FWalk = 0;
    std::vector<TCollected> FCollected;
    std::vector<TArrival> FIn;
    std::vector<double> FUpTob;     // tob of each arriving flow at the upstream node
    std::vector<double> FArriveTob; // tob of each arriving flow as if alone on the area
    std::vector<int> FClass;        // 1-based class of each arriving flow
    int FClassCount = 0;
    qint64 FInputsListed = 0; // arriving flows listed by the rows so far

    // With three decimals 0.0625 becomes 0.062. Intermediate sums are rounded as well, so
    // regrouping a formula or moving a call of R can change the last digit of a result.
    long double R(long double x) const { return SchemeRound(x, FDecimals); }
    void Reset();
    void ReportProgress(int ADone, int AAll, std::chrono::steady_clock::time_point AStart);
    void CollectFlowAreas(int AArea, int ANode, int AFlow);
    void CalcCollectedAreas();
    void CalcFlowArea(int AArea, int ANode, int AFlow);
    void CalcFirstArea(int AArea, int AUp, int ADown, int AFlow);
    void GroupMergingFlows();
    void MergeSingleGroup(int AArea, int AUp, int ADown);
    void MergeMixed(int AArea, int AUp, int ADown);
    void CalcMaxCongestionTimes();
    void GatherRecords();

    [[noreturn]] static void ThrowTooBig(qint64 ALimit);
    void CheckArea(int AArea, bool AFirst) const;
    void CheckKindData(int AArea, int AGroup) const;
    TFlowRecord &AppendRecord(int ANode, int AGroup);
    TFlowRow &AppendRow(int AUp, int ADown, int AKind, int AGroup, int AInCount);
};

TFlowCalculation::TFlowCalculation(const TFlowInput &AInput, TRunControl *AControl)
    : FInput(AInput), FControl(AControl), FDecimals(AInput.Decimals), FRazVr(AInput.RazVr), FVrSk(AInput.VrSk)
{
}

TFlowResult TFlowCalculation::Execute()
{
    // Must come first: it checks the node indices of the areas, which the loops below use without
    // a check of their own.
    Reset();
    const auto start = std::chrono::steady_clock::now();
    const int areaCount = FInput.AreaCount();
    // Counted ahead only to give the progress its total. An area with an exit at both ends counts
    // once here and is walked once below, with Top1 as its exit.
    int exitAreas = 0;
    for (int a = 1; a <= areaCount; ++a) {
        const TFlowInputArea &area = FInput.Areas[a];
        if (FInput.Nodes[area.Top1].Kind == fnkExit || FInput.Nodes[area.Top2].Kind == fnkExit)
            ++exitAreas;
    }
    int done = 0;
    for (int a = 1; a <= areaCount; ++a) {
        const TFlowInputArea &area = FInput.Areas[a];
        int exitNode;
        if (FInput.Nodes[area.Top1].Kind == fnkExit)
            exitNode = area.Top1;
        else if (FInput.Nodes[area.Top2].Kind == fnkExit)
            exitNode = area.Top2;
        else
            continue;
        if (FControl)
            ReportProgress(done, exitAreas, start);
        // The exit area gets its own new number, which its upstream chain keeps until the first
        // fork.
        ++FFlowCounter;
        FCollected.clear();
        CollectFlowAreas(a, exitNode, FFlowCounter);
        CalcCollectedAreas();
        ++done;
    }
    // Now done equals the total, so this report carries the finished status. That also holds for a
    // network without exits, where both are 0.
    if (FControl)
        ReportProgress(done, exitAreas, start);

    CalcMaxCongestionTimes();
    // Has to precede the total, which reads the flows of the exit nodes through FResult.
    GatherRecords();
    double total = 0;
    for (int i = 1; i <= FInput.NodeCount(); ++i)
        if (FInput.Nodes[i].Kind == fnkExit)
            for (int k = 0; k < FResult.FlowCount(i); ++k)
                total = std::max(total, FResult.Flow(i, k).tob);
    FResult.Total = static_cast<double>(R(total));
    // FResult is a member, so without std::move the rows and records would be copied.
    return std::move(FResult);
}

void TFlowCalculation::ReportProgress(int ADone, int AAll, std::chrono::steady_clock::time_point AStart)
{
    // Comes before the report, so a requested stop takes effect first. It is looked at once per
    // exit area and once after the last, not inside a walk.
    FControl->CheckStop();
    TProgressData data;
    data.Iteration = ADone;
    data.IterAll = AAll;
    data.CurrentTickCount = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - AStart)
            .count());
    data.Status = ADone == AAll ? xqcsFinished : xqcsInProgress;
    FControl->ReportProgress(data);
}

void TFlowCalculation::Reset()
{
    const int nodeCount = FInput.NodeCount();
    const int areaCount = FInput.AreaCount();
    // If all entrances have group 0 the network is computed as a single group, with one record per
    // merge class.
    FMixed = false;
    for (int i = 1; i <= nodeCount; ++i)
        if (FInput.Nodes[i].Kind == fnkEnter && FInput.Nodes[i].Group != 0)
            FMixed = true;
    FFlowCounter = 0;
    FClassCount = 0;
    FInputsListed = 0;
    // Nodes and areas are numbered from 1, so the tables indexed by them get one more element and
    // entry 0 stays unused.
    FNodeFlows.assign(nodeCount + 1, {});
    // Only an estimate: splitting into classes or groups can give an area several records, so the
    // vector may still grow and move its elements.
    FRecords.reserve(areaCount);
    FNext.reserve(areaCount);
    FResult.Rows.reserve(areaCount);

    FNodeAreas.assign(nodeCount + 1, {});
    for (int a = 1; a <= areaCount; ++a) {
        const TFlowInputArea &area = FInput.Areas[a];
        QV_CHECK(area.Top1 >= 1 && area.Top1 <= nodeCount && area.Top2 >= 1 && area.Top2 <= nodeCount);
        FNodeAreas[area.Top1].push_back(a);
        // An area with both ends on one node is listed once, because the walk takes the size of
        // this list as the number of different areas at the node.
        if (area.Top2 != area.Top1)
            FNodeAreas[area.Top2].push_back(a);
    }
    // Walks are numbered from 1, so 0 means not collected yet. A new walk number makes the old
    // stamps stale without clearing the array.
    FCollectStamp.assign(areaCount + 1, 0);
    FWalk = 0;
}

// Every area upstream of the exit area, each after the area it feeds, with the number of the
// flow on it: a fork hands every branch a new number, a plain continuation keeps it. Walked with
// an explicit stack in the order of the recursive definition (depth first, branches in index
// order), so a long chain cannot exhaust the thread's stack.
void TFlowCalculation::CollectFlowAreas(int AArea, int ANode, int AFlow)
{
    struct TStep {
        int Area;
        int Node;
        int Flow; // 0: a branch of a fork, numbered when it is reached
    };
    ++FWalk;
    std::vector<TStep> stack{{AArea, ANode, AFlow}};
    while (!stack.empty()) {
        TStep step = stack.back();
        stack.pop_back();
        // Numbering on arrival and not when pushed keeps the depth-first order. If flow 1 forks
        // into areas 3 and 5, area 3 gets number 2; if area 3 then forks in two, those branches
        // get 3 and 4, and area 5 gets 5.
        if (step.Flow == 0)
            step.Flow = ++FFlowCounter;
        // In a tree an area is reached once per walk, so a second visit means the areas form a
        // ring. Without this test the walk would not end.
        if (FCollectStamp[step.Area] == FWalk)
            throw EQvError(QStringLiteral("Ошибка: обнаружено зацикливание потока"));
        FCollectStamp[step.Area] = FWalk;
        FCollected.push_back({step.Area, step.Node, step.Flow});

        const TFlowInputArea &area = FInput.Areas[step.Area];
        // The end away from the exit, where the flows of this area come from.
        const int far = step.Node == area.Top2 ? area.Top1 : area.Top2;
        const std::vector<int> &candidates = FNodeAreas[far];
        // Three areas at the node mean this one and two branches, so each branch is numbered anew.
        // With two areas the number is kept, and with one the walk ends here.
        const bool fork = candidates.size() > 2; // the area itself is one of them
        // Pushed in reverse so that the branch with the lowest index is popped first.
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
            if (*it != step.Area)
                stack.push_back({*it, far, fork ? 0 : step.Flow});
    }
}

void TFlowCalculation::CalcCollectedAreas()
{
    // The list has each area after the one it feeds, so going backwards completes all records of a
    // node before the area leaving it reads them. For a chain collected as 1, 2, 3 the order is 3,
    // 2, 1.
    for (auto it = FCollected.rbegin(); it != FCollected.rend(); ++it)
        CalcFlowArea(it->Area, it->Node, it->Flow);
}

void TFlowCalculation::CheckArea(int AArea, bool AFirst) const
{
    const TFlowInputArea &area = FInput.Areas[AArea];
    // Written as a negated comparison so that a NaN is refused too, here and in the length checks
    // below.
    if (!(area.Sh > 0))
        throw EQvError(
            QStringLiteral("Ошибка: ширина на участке №%1 должна быть больше нуля").arg(area.Label));
    // A doorway may have no length, except where the density of a new flow is taken over it.
    if (area.Kind == kDoorway && !AFirst) {
        if (!(area.l >= 0))
            throw EQvError(QStringLiteral("Ошибка: длина на участке №%1 должна быть больше или равна "
                                          "(если это дверной проем <0.7) нулю")
                               .arg(area.Label));
    } else if (!(area.l > 0)) {
        throw EQvError(
            QStringLiteral("Ошибка: длина на участке №%1 должна быть больше нуля").arg(area.Label));
    }
}

// Group 4 has no stair data: its speed there would come out as -1 and its times negative.
void TFlowCalculation::CheckKindData(int AArea, int AGroup) const
{
    const TFlowInputArea &area = FInput.Areas[AArea];
    if (AreaVAtMaxDensity(area.Kind, AGroup, area.l) > 0 &&
        AreaQAtMaxDensity(area.Kind, AGroup, area.l, area.Sh) > 0)
        return;
    // An index outside the table gives an empty name, so the error can still be shown for an
    // unknown group or kind.
    auto name = [](const auto &ANames, int AIndex) {
        return AIndex >= 0 && AIndex < static_cast<int>(ANames.size()) ? ANames[AIndex] : QString();
    };
    throw EQvError(
        QStringLiteral("Ошибка: для группы мобильности \"%1\" нет данных о движении по участку №%2 (%3)")
            .arg(name(FInput.GroupNames, AGroup), area.Label, name(FInput.KindNames, area.Kind)));
}

void TFlowCalculation::ThrowTooBig(qint64 ALimit)
{
    throw EQvError(
        QStringLiteral("Ошибка: сеть путей эвакуации слишком велика для расчета (более %1 записей о потоках)")
            .arg(ALimit));
}

// Adds an empty record to the end of the node's chain and returns it for filling. If a node
// receives records 4 and then 7, Head is 4, FNext[4] is 7 and Tail is 7. The reference holds only
// until the next call, which may move the records.
TFlowRecord &TFlowCalculation::AppendRecord(int ANode, int AGroup)
{
    const int k = static_cast<int>(FRecords.size());
    if (k >= FInput.MaxRecords)
        ThrowTooBig(FInput.MaxRecords);
    FRecords.emplace_back();
    FNext.push_back(-1);
    TNodeFlows &node = FNodeFlows[ANode];
    if (node.Tail < 0)
        node.Head = k;
    else
        FNext[node.Tail] = k;
    node.Tail = k;
    ++node.Count;
    TFlowRecord &r = FRecords.back();
    r.Group = static_cast<quint8>(AGroup);
    return r;
}

// Starts a result row with slots for all arriving flows of the area, not just those of its class.
// The reference holds until the next row is appended.
TFlowRow &TFlowCalculation::AppendRow(int AUp, int ADown, int AKind, int AGroup, int AInCount)
{
    // Counts slots and not rows, as their number can grow with the square of the arrivals: 100
    // flows in 100 classes give 100 rows of 100 slots, 10,000 in all.
    FInputsListed += AInCount;
    if (FInputsListed > FInput.MaxInputs)
        ThrowTooBig(FInput.MaxInputs);
    TFlowRow &row = FResult.Rows.emplace_back();
    row.Inp = FInput.Nodes[AUp].Label;
    row.Outp = FInput.Nodes[ADown].Label;
    row.InpIndex = AUp;
    row.OutpIndex = ADown;
    row.type_ = static_cast<quint8>(AKind);
    row.MM = static_cast<quint8>(AGroup + 1);
    row.InCount = AInCount;
    // The slots are filled from index 1, hence the extra element.
    row.PotIn.resize(AInCount + 1);
    row.qIn.resize(AInCount + 1);
    row.ShIn.resize(AInCount + 1);
    return row;
}

void TFlowCalculation::CalcFlowArea(int AArea, int ANode, int AFlow)
{
    const TFlowInputArea &area = FInput.Areas[AArea];
    const int up = ANode == area.Top2 ? area.Top1 : area.Top2;
    const bool first = FInput.Nodes[up].Kind == fnkEnter || FInput.Nodes[ANode].Kind == fnkEnter;
    // Done before the test for arriving flows, so a wrong size is reported even on a branch that
    // carries nobody.
    CheckArea(AArea, first);
    if (first) {
        CalcFirstArea(AArea, up, ANode, AFlow);
        return;
    }

    // The flows recorded at the upstream node, copied: appending at the downstream node may move
    // the records.
    FIn.clear();
    for (int i = FNodeFlows[up].Head; i >= 0; i = FNext[i])
        FIn.push_back({FRecords[i], FMixed ? FRecords[i].Group : 0});
    if (FIn.empty())
        return; // a branch that carries nobody

    // Each flow on the area as if alone: only its arrival time is wanted, for the merge classes.
    const int kind = area.Kind;
    const long double l = area.l;
    const long double Sh = area.Sh;
    FArriveTob.assign(FIn.size(), 0);
    for (size_t i = 0; i < FIn.size(); ++i) {
        const TFlowRecord &in = FIn[i].P;
        const int g = FIn[i].Group;
        // The same stream of people through another width: intensity 5 on width 2 becomes 10 on
        // width 1.
        long double q = R(static_cast<long double>(in.q) * in.Sh / Sh);
        long double v = R(AreaVByIntensity(kind, g, area.l, static_cast<double>(q)));
        long double delay = 0;
        // A speed of 0 means the area cannot pass this intensity. The flow then moves at maximum
        // density and is delayed by the difference between the time to pass this area and the time
        // to arrive. With Lud * Plchl = 10, 5 per minute passing and 10 arriving, the delay is
        // (1/5 - 1/10) * 10 = 1 minute.
        if (static_cast<double>(v) == 0) {
            CheckKindData(AArea, g);
            q = AreaQAtMaxDensity(kind, g, area.l, area.Sh);
            delay = R((1 / (q * Sh) - 1 / (static_cast<long double>(in.q) * in.Sh)) * in.Lud * in.Plchl);
            v = AreaVAtMaxDensity(kind, g, area.l);
        }
        const double t = static_cast<double>(R(l / v + delay));
        FArriveTob[i] = static_cast<double>(R(static_cast<long double>(in.tob) + t));
    }

    // Fills FClass and FClassCount from FIn and FArriveTob, which both merge methods then rely on.
    GroupMergingFlows();
    if (FMixed)
        MergeMixed(AArea, up, ANode);
    else
        MergeSingleGroup(AArea, up, ANode);
}

void TFlowCalculation::CalcFirstArea(int AArea, int AUp, int ADown, int AFlow)
{
    const TFlowInputArea &area = FInput.Areas[AArea];
    const TFlowInputNode &entrance = FInput.Nodes[AUp];
    if (entrance.Persons < 1)
        throw EQvError(QStringLiteral("Ошибка: количество людей на входе №%1 должно быть больше нуля")
                           .arg(entrance.Label));
    if (!(entrance.Plch > 0))
        throw EQvError(QStringLiteral("Ошибка: средняя площадь горизонтальной проекции человека на входе №%1 "
                                      "должна быть больше нуля")
                           .arg(entrance.Label));
    const int g = FMixed ? entrance.Group : 0;
    QV_CHECK(IsFlowGroup(g));

    const long double l = area.l;
    const long double Sh = area.Sh;
    // The share of the floor covered by people: 50 persons of 0.1 on a 10 by 2 area give 5 / 20 =
    // 0.25. The checks on length, width, persons and projection keep this positive before
    // rounding.
    const double D =
        static_cast<double>(R(static_cast<long double>(entrance.Persons) * entrance.Plch / (l * Sh)));
    const double q = static_cast<double>(R(HorizontalQ(g, D)));
    const double v = static_cast<double>(R(HorizontalV(g, D)));
    const double t = static_cast<double>(R(l / v));
    double tob = t;
    const TNodeFlows &atEntrance = FNodeFlows[AUp];
    // A flow already recorded at the entrance under the same number is continued, so its time is
    // added: 1.2 at the node and 0.5 on the area give 1.7. Otherwise the time starts from zero.
    if (atEntrance.Count >= 1 && FRecords[atEntrance.Head].Npot == AFlow)
        tob = static_cast<double>(R(static_cast<long double>(t) + FRecords[atEntrance.Head].tob));
    const int inCount = atEntrance.Count;
    const double plch = entrance.Plch;
    const int lud = entrance.Persons;

    TFlowRecord &r = AppendRecord(ADown, g);
    r.Plchl = plch;
    r.Lud = lud;
    r.Npot = AFlow;
    r.Sh = area.Sh;
    r.l = area.l;
    r.D = D;
    r.q = q;
    r.v = v;
    r.t = t;
    r.tob = tob;

    TFlowRow &row = AppendRow(AUp, ADown, area.Kind, g, inCount);
    row.first = true;
    row.input = true;
    row.Npot = AFlow;
    row.Plch = plch;
    row.Lud = lud;
    row.Sh = area.Sh;
    row.l = area.l;
    row.D = D;
    row.q = q;
    row.v = v;
    row.t = t;
    row.tob = tob;
}

void TFlowCalculation::GroupMergingFlows()
{
    FUpTob.clear();
    for (const TArrival &in : FIn)
        FUpTob.push_back(in.P.tob);
    // The leading :: is needed: inside the class the plain name would find this method itself.
    FClass = ::GroupMergingFlows(FUpTob, FArriveTob, FRazVr, FClassCount);
}

// Writes one row and one record for each merge class. A class starts at the latest upstream time
// among its members and moves with their summed flow spread over the width of this area.
void TFlowCalculation::MergeSingleGroup(int AArea, int AUp, int ADown)
{
    const TFlowInputArea &area = FInput.Areas[AArea];
    const int kind = area.Kind;
    const long double l = area.l;
    const long double Sh = area.Sh;
    const int m = static_cast<int>(FIn.size());
    for (int c = 1; c <= FClassCount; ++c) {
        TFlowRow &row = AppendRow(AUp, ADown, kind, 0, m);
        int members = 0;
        int lud = 0;
        long double ludPlch = 0;
        long double Q = 0;
        double tob = 0;
        int lastNpot = 0;
        for (int i = 0; i < m; ++i) {
            if (FClass[i] != c)
                continue;
            const TFlowRecord &in = FIn[i].P;
            ++members;
            row.PotIn[members] = in.Npot;
            row.qIn[members] = in.q;
            row.ShIn[members] = in.Sh;
            lud += in.Lud;
            ludPlch += static_cast<long double>(in.Lud) * in.Plchl;
            // Rounded after each addition, so the order in which the flows were recorded can
            // affect the last digit.
            Q = R(Q + static_cast<long double>(in.q) * in.Sh);
            tob = members == 1 ? in.tob : std::max(tob, in.tob);
            lastNpot = in.Npot;
        }
        TFlowRecord r{};
        r.Lud = lud;
        // A flow that meets no other keeps its number; a real merge gets a new one.
        if (members == 1) {
            r.Npot = lastNpot;
            row.first = false;
        } else {
            r.Npot = ++FFlowCounter;
            row.first = true;
        }
        // The mean projection weighted by people: 10 persons of 0.1 and 30 of 0.125 give 4.75 / 40
        // = 0.11875, rounded to 0.119 at three decimals. The divisor is not 0, as a class has at
        // least one member and entrances with nobody are refused.
        r.Plchl = static_cast<double>(R(ludPlch / lud));
        r.q = static_cast<double>(R(Q / Sh));
        // Keeps the intensity the flow arrives with, since r.q is replaced below when the area is
        // congested.
        row.qbuf = r.q;
        r.v = static_cast<double>(R(AreaVByIntensity(kind, 0, area.l, r.q)));
        if (r.v == 0) {
            CheckKindData(AArea, 0);
            r.q = AreaQAtMaxDensity(kind, 0, area.l, area.Sh);
            const long double people = static_cast<long double>(r.Lud) * r.Plchl;
            // The delay formula of CalcFlowArea, now for the merged flow, whose arrival rate is Q.
            r.tz = static_cast<double>(R((1 / (r.q * Sh) - 1 / Q) * people));
            if (FVrSk)
                r.tsk = static_cast<double>(R(people / (r.q * Sh)));
            r.v = AreaVAtMaxDensity(kind, 0, area.l);
        }
        r.t = static_cast<double>(R(l / r.v + r.tz));
        r.tob = static_cast<double>(R(static_cast<long double>(tob) + r.t));
        r.Sh = area.Sh;
        r.l = area.l;

        AppendRecord(ADown, 0) = r;

        row.input = false;
        row.Npot = r.Npot;
        row.Lud = r.Lud;
        row.Plch = r.Plchl;
        row.q = r.q;
        row.tz = r.tz;
        row.tsk = r.tsk;
        row.v = r.v;
        row.t = r.t;
        row.tob = r.tob;
        row.Sh = r.Sh;
        row.l = r.l;
    }
}

// As MergeSingleGroup, but one record per class and mobility group: every group of a class moves
// at its own speed in the intensity of the whole class.
void TFlowCalculation::MergeMixed(int AArea, int AUp, int ADown)
{
    const TFlowInputArea &area = FInput.Areas[AArea];
    const int kind = area.Kind;
    const long double l = area.l;
    const long double Sh = area.Sh;
    const int m = static_cast<int>(FIn.size());
    std::vector<bool> used(m, false);
    // The first unused flow stands for its class and group and takes in the others like it. For
    // three flows of one class with groups 0, 2 and 0, the first pass takes the first and third,
    // the second pass the middle one, giving two records.
    for (int d = 0; d < m; ++d) {
        if (used[d])
            continue;
        const int c = FClass[d];
        const int g = FIn[d].Group;
        QV_CHECK(IsFlowGroup(g));
        TFlowRow &row = AppendRow(AUp, ADown, kind, g, m);
        int k = 0;
        int same = 0;
        int lud = 0;
        long double ludPlch = 0;
        int classLud = 0;
        long double classLudPlch = 0;
        long double Q = 0;
        double tob = 0;
        for (int i = 0; i < m; ++i) {
            if (FClass[i] != c)
                continue;
            const TFlowRecord &in = FIn[i].P;
            ++k;
            // Flows of other groups in the class still add to the intensity, the start time and
            // the class totals below, but not to this record's people, and their numbers are left
            // out of the row.
            if (FIn[i].Group == g) {
                used[i] = true;
                ++same;
                lud += in.Lud;
                ludPlch += static_cast<long double>(in.Lud) * in.Plchl;
                row.PotIn[k] = in.Npot;
            }
            row.qIn[k] = in.q;
            row.ShIn[k] = in.Sh;
            Q = R(Q + static_cast<long double>(in.q) * in.Sh);
            tob = k == 1 ? in.tob : std::max(tob, in.tob);
            classLud += in.Lud;
            classLudPlch += static_cast<long double>(in.Lud) * in.Plchl;
        }
        // Averaged over the whole class, because the delay below depends on everybody passing the
        // area, not just on the people of this group.
        const long double fc = R(classLudPlch / classLud);

        TFlowRecord r{};
        // Counts flows of the same group, so a flow keeps its number even when it shares the area
        // with other groups.
        if (same < 2) {
            r.Npot = FIn[d].P.Npot;
            r.Lud = FIn[d].P.Lud;
            r.Plchl = FIn[d].P.Plchl;
            row.first = false;
        } else {
            r.Npot = ++FFlowCounter;
            r.Lud = lud;
            r.Plchl = static_cast<double>(R(ludPlch / lud));
            row.first = true;
        }
        r.q = static_cast<double>(R(Q / Sh));
        row.qbuf = r.q;
        r.v = static_cast<double>(R(AreaVByIntensity(kind, g, area.l, r.q)));
        if (r.v == 0) {
            CheckKindData(AArea, g);
            r.q = AreaQAtMaxDensity(kind, g, area.l, area.Sh);
            const long double people = classLud * fc;
            r.tz = static_cast<double>(R((1 / (r.q * Sh) - 1 / Q) * people));
            if (FVrSk)
                r.tsk = static_cast<double>(R(people / (r.q * Sh)));
            r.v = AreaVAtMaxDensity(kind, g, area.l);
        }
        r.t = static_cast<double>(R(l / r.v + r.tz));
        r.tob = tob + r.t;
        r.Sh = area.Sh;
        r.l = area.l;
        // The assignment below overwrites the whole record, including the group set by
        // AppendRecord, so r must carry it.
        r.Group = static_cast<quint8>(g);

        AppendRecord(ADown, g) = r;

        row.input = false;
        row.Npot = r.Npot;
        row.Lud = r.Lud;
        row.Plch = r.Plchl;
        row.q = r.q;
        row.tz = r.tz;
        row.tsk = r.tsk;
        row.v = r.v;
        row.t = r.t;
        row.tob = r.tob;
        row.Sh = r.Sh;
        row.l = r.l;
    }
}

// The largest time and congestion time of the rows on every area, whichever way the area was
// drawn. An area no flow crossed gets 0 for both.
void TFlowCalculation::CalcMaxCongestionTimes()
{
    struct TMax {
        double Tob = 0;
        double Tsk = 0;
    };
    QHash<quint64, TMax> byPair;
    // The smaller index goes into the upper 32 bits, so nodes 7 and 3 give the same key as 3 and
    // 7. Areas joining the same two nodes share one entry and get the same maxima.
    auto key = [](int a, int b) {
        return (static_cast<quint64>(static_cast<quint32>(std::min(a, b))) << 32) |
               static_cast<quint32>(std::max(a, b));
    };
    byPair.reserve(static_cast<qsizetype>(FResult.Rows.size()));
    for (const TFlowRow &row : FResult.Rows) {
        TMax &max = byPair[key(row.InpIndex, row.OutpIndex)];
        max.Tob = std::max(max.Tob, row.tob);
        max.Tsk = std::max(max.Tsk, row.tsk);
    }
    const int areaCount = FInput.AreaCount();
    FResult.AreaTob.assign(areaCount + 1, 0);
    FResult.AreaCongestionTime.assign(areaCount + 1, 0);
    for (int a = 1; a <= areaCount; ++a) {
        const TFlowInputArea &area = FInput.Areas[a];
        const auto it = byPair.constFind(key(area.Top1, area.Top2));
        FResult.AreaTob[a] = it == byPair.cend() ? 0 : it->Tob;
        FResult.AreaCongestionTime[a] = it == byPair.cend() || !FVrSk ? 0 : it->Tsk;
    }
}

// The chained records laid out node by node, each node's in the order they were added.
void TFlowCalculation::GatherRecords()
{
    const int nodeCount = FInput.NodeCount();
    // The records of node i run from NodeStart[i] up to NodeStart[i + 1], so the last node needs a
    // closing entry. With 2, 0 and 1 records at nodes 1 to 3 the array is 0, 0, 2, 2, 3.
    FResult.NodeStart.assign(nodeCount + 2, 0);
    FResult.Records.clear();
    FResult.Records.reserve(FRecords.size());
    for (int i = 0; i <= nodeCount; ++i) {
        FResult.NodeStart[i] = static_cast<int>(FResult.Records.size());
        for (int k = FNodeFlows[i].Head; k >= 0; k = FNext[k])
            FResult.Records.push_back(FRecords[k]);
    }
    FResult.NodeStart[nodeCount + 1] = static_cast<int>(FResult.Records.size());
}

} // namespace

// Two flows meet when the one that leaves the upstream node no earlier arrives downstream no
// later, that is, it catches up. Classes are transitive: flows that both meet a third share its
// class. Upstream times 1, 1.5, 4 and arrivals 3, 2.8, 5 give classes 1, 1, 2. Both lists must
// have the same length.
std::vector<int> GroupMergingFlows(const std::vector<double> &AUpTimes, const std::vector<double> &ADownTimes,
                                   bool ARazVr, int &AClassCount)
{
    QV_CHECK(AUpTimes.size() == ADownTimes.size());
    const int m = static_cast<int>(AUpTimes.size());
    std::vector<int> classes(m, 1);
    AClassCount = m > 0 ? 1 : 0;
    // Without splitting all flows get class 1; an empty list gives no classes.
    if (!ARazVr || m < 2)
        return classes;
    std::vector<int> root(m);
    std::iota(root.begin(), root.end(), 0);
    auto find = [&root](int i) {
        while (root[i] != i) {
            // Shortens the path to the root while searching, so later searches take fewer steps.
            root[i] = root[root[i]];
            i = root[i];
        }
        return i;
    };
    for (int j = 0; j + 1 < m; ++j) {
        for (int k = j + 1; k < m; ++k) {
            // Both comparisons include equality, so flows with equal times at both ends merge.
            const bool meet = (AUpTimes[j] >= AUpTimes[k] && ADownTimes[j] <= ADownTimes[k]) ||
                              (AUpTimes[k] >= AUpTimes[j] && ADownTimes[k] <= ADownTimes[j]);
            if (!meet)
                continue;
            const int rj = find(j);
            const int rk = find(k);
            // The lower index becomes the root, so the root of a class is its first flow.
            if (rj != rk)
                root[std::max(rj, rk)] = std::min(rj, rk);
        }
    }
    // 0 marks a class without a number. Numbers are given in order of first appearance, which
    // makes them run from 1 to AClassCount without gaps, as MergeSingleGroup expects.
    std::vector<int> number(m, 0);
    AClassCount = 0;
    for (int i = 0; i < m; ++i) {
        const int r = find(i);
        if (number[r] == 0)
            number[r] = ++AClassCount;
        classes[i] = number[r];
    }
    return classes;
}

TFlowResult CalcFlow(const TFlowInput &AInput, TRunControl *AControl)
{
    // A fresh object per call, so no records or flow numbers carry over from an earlier
    // calculation. Errors leave as exceptions and no partial result is returned.
    return TFlowCalculation(AInput, AControl).Execute();
}

QList<double> ExitFlowTimes(const TFlowInput &AInput, const TFlowResult &AResult)
{
    // Starts with a zero, so the list is not empty even when nobody reaches an exit.
    QList<double> times{0.0};
    // Bounded by both node counts, so a result with fewer nodes than the input is not read past
    // its end.
    for (int i = 1; i <= AInput.NodeCount() && i <= AResult.NodeCount(); ++i)
        if (AInput.Nodes[i].Kind == fnkExit)
            for (int k = 0; k < AResult.FlowCount(i); ++k)
                times.append(AResult.Flow(i, k).tob);
    return times;
}

QString TotalEvacTimeText(double minutes)
{
    // The pattern is fixed and does not follow the number of decimals the scheme rounds to.
    return QStringLiteral("Общее расчетное время эвакуации = %1 мин.")
        .arg(FormatFloat(QStringLiteral("0.###"), minutes));
}
