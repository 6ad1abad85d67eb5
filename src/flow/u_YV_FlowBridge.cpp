/*
 * Carries a flow calculation from a network to the engine and back. BuildFlowInput copies the
 * nodes, segments and settings into a TFlowInput, CalcFlow works on that copy alone, and
 * WriteFlowResult checks the result and stores it in the network. This path runs either at once,
 * in CalcPipeLineEvacTime, or through a TBackgroundRun, in StartFlowCalculation; a failed run
 * clears the stored results. The query functions at the end read what the last write left in the
 * nodes and report rows, so they need no TFlowResult.
 */
#include "flow/u_YV_FlowBridge.h"

#include "base/u_BackgroundRun.h"
#include "base/u_Errors.h"
#include "base/u_YV_DrawingSets.h"
#include "flow/engine/u_YV_FlowTables.h"
#include "plan/u_YV_PipeLine.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

// BuildFlowInput copies the node type as a plain number, so both enumerations must agree; this
// stops the build if they drift apart.
static_assert(int(fnkEnter) == ntEnter && int(fnkExit) == ntExit && int(fnkJunction) == ntNode);
// A node never holds more records than a run may make, so the run's records always fit it.
static_assert(TNode::MaxFlowSlots == MaxFlowRecords);

namespace {

// The fields num and MM keep their zero defaults here. The record's group is not lost:
// WriteFlowResult puts it in the node's ParamFlags.
TParams ToParams(const TFlowRecord &ARecord)
{
    TParams p;
    p.D = ARecord.D;
    p.Sh = ARecord.Sh;
    p.t = ARecord.t;
    p.tz = ARecord.tz;
    p.tsk = ARecord.tsk;
    p.v = ARecord.v;
    p.q = ARecord.q;
    p.l = ARecord.l;
    p.Plchl = ARecord.Plchl;
    p.tob = ARecord.tob;
    p.Npot = ARecord.Npot;
    p.Lud = ARecord.Lud;
    return p;
}

// Results are addressed by node and segment index, so they fit only a network with the same counts
// and the same ends at each index. The ends are compared in order: a segment whose Top1 and Top2
// were swapped counts as changed.
bool SameShape(const TPipeLine &APipeLine, const TFlowInput &AInput)
{
    if (APipeLine.GetNodeSize() != AInput.NodeCount() || APipeLine.GetAreaSize() != AInput.AreaCount())
        return false;
    for (int a = 1; a <= AInput.AreaCount(); ++a)
        if (APipeLine.Area[a].Top1 != AInput.Areas[a].Top1 || APipeLine.Area[a].Top2 != AInput.Areas[a].Top2)
            return false;
    return true;
}

bool AllFinite(std::initializer_list<double> AValues)
{
    return std::all_of(AValues.begin(), AValues.end(), [](double v) { return std::isfinite(v); });
}

QString NonFiniteText(const QString &ASegment)
{
    return QStringLiteral("Расчет времени эвакуации остановлен: на участке №%1 получено значение, которое не "
                          "является конечным числом. Проверьте длину и ширину участка и параметры входов, "
                          "людей которых он ведет.")
        .arg(ASegment);
}

} // namespace

// Looks through the rows, the segment results, the node records and the total, in that order, and
// throws at the first NaN or infinity. Rows come first because they name both ends of their
// segment directly, whereas a record needs the search below to find its segment.
void CheckFlowResultFinite(const TFlowInput &AInput, const TFlowResult &AResult)
{
    for (const TFlowRow &r : AResult.Rows)
        if (!AllFinite({r.qbuf, r.D, r.Sh, r.t, r.tz, r.tsk, r.v, r.q, r.l, r.Plch, r.tob}) ||
            !std::all_of(r.qIn.begin(), r.qIn.end(), [](double v) { return std::isfinite(v); }))
            throw EQvError(NonFiniteText(r.Inp + QLatin1Char('-') + r.Outp));
    for (int a = 1; a < int(AResult.AreaTob.size()) && a < int(AResult.AreaCongestionTime.size()); ++a)
        if (!AllFinite({AResult.AreaTob[a], AResult.AreaCongestionTime[a]}))
            throw EQvError(
                NonFiniteText(a <= AInput.AreaCount() ? AInput.Areas[a].Label : QString::number(a)));
    // A flow record is kept at the node that ends its segment on the way out, and the run adds a
    // row with every record: the k-th record of a node came along the segment of the k-th row
    // that ends there. Which end of a segment is which, and its number, tell nothing of that.
    for (int i = 1; i <= AResult.NodeCount(); ++i)
        for (int k = 0; k < AResult.FlowCount(i); ++k) {
            const TFlowRecord &f = AResult.Flow(i, k);
            if (AllFinite({f.D, f.Sh, f.t, f.tz, f.tsk, f.v, f.q, f.l, f.Plchl, f.tob}))
                continue;
            // The node's label is the fallback, used in the message when no row or no segment
            // matches the record.
            QString segment = i <= AInput.NodeCount() ? AInput.Nodes[i].Label : QString::number(i);
            int up = 0;
            // The counter seen advances only on rows that end at node i, because && skips the
            // increment for the others. With k = 1 and rows into node i from nodes 3 and 4, the
            // first compares 0 with 1 and goes on, the second compares 1 with 1 and sets up = 4.
            for (int seen = 0; const TFlowRow &r : AResult.Rows)
                if (r.OutpIndex == i && seen++ == k) {
                    up = r.InpIndex;
                    break;
                }
            // If no row was found, up is still 0 and the loop does not run. A segment may be
            // stored in either direction, so both orders of its ends are tried.
            for (int a = 1; up > 0 && a <= AInput.AreaCount(); ++a) {
                const TFlowInputArea &area = AInput.Areas[a];
                if ((area.Top1 == up && area.Top2 == i) || (area.Top1 == i && area.Top2 == up)) {
                    segment = area.Label;
                    break;
                }
            }
            throw EQvError(NonFiniteText(segment));
        }
    if (!std::isfinite(AResult.Total))
        throw EQvError(
            QStringLiteral("Расчет времени эвакуации остановлен: общее время эвакуации не является "
                           "конечным числом."));
}

// Takes a snapshot by value: later edits of the network do not reach a run that has started.
// DrawingSets must be set, since the rounding and both mode switches come from it.
TFlowInput BuildFlowInput(const TPipeLine &APipeLine)
{
    QV_CHECK(APipeLine.DrawingSets != nullptr);
    TFlowInput input;
    input.Decimals = SchemeDecimals(APipeLine.DrawingSets->precision);
    input.RazVr = APipeLine.DrawingSets->raz_vr;
    input.VrSk = APipeLine.DrawingSets->vr_sk;
    for (int g = 0; g < static_cast<int>(input.GroupNames.size()); ++g)
        input.GroupNames[g] = TNode::MMGroupName(1, g);
    for (int k = 0; k < static_cast<int>(input.KindNames.size()); ++k)
        input.KindNames[k] = TArea::AreaTypeName(k);

    const int nodeCount = APipeLine.GetNodeSize();
    // One extra element keeps the 1-based numbering, so node i of the network is Nodes[i] of the
    // input and no index needs converting. The segments below follow the same rule.
    input.Nodes.resize(static_cast<size_t>(nodeCount) + 1);
    for (int i = 1; i <= nodeCount; ++i) {
        const TNode &node = APipeLine.Node[i];
        TFlowInputNode &in = input.Nodes[i];
        in.Kind = node._type;
        in.Group = node.MM;
        in.Persons = node.H;
        in.Plch = node.Plch;
        in.Label = APipeLine.GetNodeNumString(i);
    }
    const int areaCount = APipeLine.GetAreaSize();
    input.Areas.resize(static_cast<size_t>(areaCount) + 1);
    for (int a = 1; a <= areaCount; ++a) {
        const TArea &area = APipeLine.Area[a];
        TFlowInputArea &in = input.Areas[a];
        in.Top1 = area.Top1;
        in.Top2 = area.Top2;
        in.Kind = area._type;
        in.l = area.l;
        in.Sh = area.Sh;
        // The network's own label, built from the node labels already at hand.
        if (APipeLine.IsValidNode(area.Top1) && APipeLine.IsValidNode(area.Top2))
            in.Label = input.Nodes[area.Top1].Label + QLatin1Char('-') + input.Nodes[area.Top2].Label;
        else
            in.Label = APipeLine.GetAreaNumString(a);
    }
    return input;
}

// Removes the report rows, the node records and both segment times together, so that no part of an
// earlier or broken run remains beside the others.
void ClearFlowResults(TPipeLine &APipeLine)
{
    APipeLine.ClearReport();
    for (int i = 1; i <= APipeLine.GetNodeSize(); ++i)
        APipeLine.Node[i].SetSize(0);
    for (int a = 1; a <= APipeLine.GetAreaSize(); ++a) {
        APipeLine.Area[a].Tob = 0;
        APipeLine.Area[a].CongestionTime = 0;
    }
}

// All checks come before the first change, so a result that fails them leaves the network as it
// was. From there on the old records and rows are replaced. The strings and lists of the rows are
// moved out, so the caller must not use AResult afterwards.
void WriteFlowResult(TPipeLine &APipeLine, const TFlowInput &AInput, TFlowResult &&AResult)
{
    if (!SameShape(APipeLine, AInput))
        throw EQvError(
            QStringLiteral("Сеть путей эвакуации изменилась во время расчета, результаты не записаны"));
    QV_CHECK(AResult.NodeCount() == AInput.NodeCount() &&
             static_cast<int>(AResult.AreaTob.size()) == AInput.AreaCount() + 1);
    // What is not a finite number is never shown, stored or printed: the run stops here.
    CheckFlowResultFinite(AInput, AResult);

    const int nodeCount = APipeLine.GetNodeSize();
    for (int i = 1; i <= nodeCount; ++i) {
        TNode &node = APipeLine.Node[i];
        const int count = AResult.FlowCount(i);
        node.SetSize(count);
        for (int k = 0; k < count; ++k) {
            const TFlowRecord &r = AResult.Flow(i, k);
            // The node's arrays count from 1 and the result's records from 0: record 0 goes to
            // Params[1]. The readers below loop from 1 to FlowCount() accordingly.
            node.Params[k + 1] = ToParams(r);
            node.ParamFlags[k + 1] = r.Group;
        }
    }

    APipeLine.ClearReport();
    APipeLine.Report.reserve(AResult.Rows.size() + 1);
    APipeLine.Report.push_back(std::make_unique<TReport>()); // placeholder row 0
    for (TFlowRow &from : AResult.Rows) {
        auto row = std::make_unique<TReport>();
        row->Inp = std::move(from.Inp);
        row->Outp = std::move(from.Outp);
        row->InpIndex = from.InpIndex;
        row->OutpIndex = from.OutpIndex;
        row->first = from.first;
        row->input = from.input;
        row->type_ = from.type_;
        row->MM = from.MM;
        row->PotIn = std::move(from.PotIn);
        row->qIn = std::move(from.qIn);
        row->ShIn = std::move(from.ShIn);
        row->setSize(from.InCount);
        row->Npot = from.Npot;
        row->Lud = from.Lud;
        row->qbuf = from.qbuf;
        row->D = from.D;
        row->Sh = from.Sh;
        row->t = from.t;
        row->tz = from.tz;
        row->tsk = from.tsk;
        row->v = from.v;
        row->q = from.q;
        row->l = from.l;
        row->Plch = from.Plch;
        row->tob = from.tob;
        APipeLine.Report.push_back(std::move(row));
    }

    APipeLine.BuildStruct(); // the reports follow the routes of this run
    for (int a = 1; a <= APipeLine.GetAreaSize(); ++a) {
        APipeLine.Area[a].Tob = AResult.AreaTob[a];
        APipeLine.Area[a].CongestionTime = AResult.AreaCongestionTime[a];
    }
}

// The input is built outside the try block, so a failure there leaves the former results in place.
// An exception from the calculation or from the write clears them and is then passed on to the
// caller.
double CalcPipeLineEvacTime(TPipeLine &APipeLine)
{
    const TFlowInput input = BuildFlowInput(APipeLine);
    try {
        TFlowResult result = CalcFlow(input);
        const double total = result.Total;
        WriteFlowResult(APipeLine, input, std::move(result));
        return total;
    } catch (...) {
        // Half a run would read as results; leave none.
        ClearFlowResults(APipeLine);
        throw;
    }
}

// The input is copied here, before the run starts, and both lambdas share ownership of it. The
// network is held by a plain pointer, so it must outlive the run. The calculating lambda uses only
// the copy; the network is touched in the lambda that receives the result and in the Finished
// handler.
std::unique_ptr<TBackgroundRun> StartFlowCalculation(TPipeLine &APipeLine, QObject *AParent)
{
    auto input = std::make_shared<const TFlowInput>(BuildFlowInput(APipeLine));
    auto run = std::make_unique<TBackgroundRun>(AParent);
    TPipeLine *net = &APipeLine;
    // Connected before Start so that the signal cannot be missed. A run that was stopped keeps the
    // results the network already had, while one that failed clears them. With the run itself as
    // context, the connection ends when the run is destroyed.
    QObject::connect(run.get(), &TBackgroundRun::Finished, run.get(), [net, run = run.get()](bool ASuccess) {
        if (!ASuccess && !run->WasStopped())
            ClearFlowResults(*net);
    });
    run->Start<TFlowResult>(
        [input](TRunControl &AControl) { return CalcFlow(*input, &AControl); },
        [net, input](TFlowResult &&AResult) { WriteFlowResult(*net, *input, std::move(AResult)); });
    return run;
}

// The total is not stored but derived: it is the latest time among the flows at the exits. Flows
// of 2.5 and 3.25 min give 3.25, and a network without records gives 0.
double LastTotalEvacTime(const TPipeLine &APipeLine)
{
    double total = 0;
    for (int i = 1; i <= APipeLine.GetNodeSize(); ++i) {
        const TNode &node = APipeLine.Node[i];
        if (node._type == ntExit)
            for (int k = 1; k <= node.FlowCount(); ++k)
                total = std::max(total, node.Params[k].tob);
    }
    // Without drawing settings three decimals apply, which is also the least SchemeDecimals
    // returns: 1.23456 becomes 1.235.
    const int precision = APipeLine.DrawingSets ? APipeLine.DrawingSets->precision : 3;
    return static_cast<double>(SchemeRound(total, SchemeDecimals(precision)));
}

// The leading zero makes the flows count from 1, so the list has one more element than there are
// flows; after a cleared run it holds just that zero.
QList<double> ExitFlowTimes(const TPipeLine &APipeLine)
{
    QList<double> times{0.0};
    for (int i = 1; i <= APipeLine.GetNodeSize(); ++i) {
        const TNode &node = APipeLine.Node[i];
        if (node._type == ntExit)
            for (int k = 1; k <= node.FlowCount(); ++k)
                times.append(node.Params[k].tob);
    }
    return times;
}

// Row 0 is the placeholder, so the scan starts at 1. It takes the largest number, not the count of
// rows: flows 3, 7 and 5 give 7.
int LastFlowNumber(const TPipeLine &APipeLine)
{
    int result = 0;
    for (int i = 1; i <= APipeLine.GetReportSize(); ++i)
        result = std::max(result, APipeLine.Report[i]->Npot);
    return result;
}
