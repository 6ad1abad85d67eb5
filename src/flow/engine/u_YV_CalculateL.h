#pragma once
// The people-flow calculation over an evacuation path network. It works on a copy of the network
// (TFlowInput, built on the GUI thread) and hands back a TFlowResult, so a run shares nothing with
// the network it came from and may run on any thread; the bridge in flow/u_YV_FlowBridge.h builds
// the input from a network and writes the result back.
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <vector>

class TRunControl;

// Node kinds, numbered as the network numbers them.
enum TFlowNodeKind : quint8 { fnkEnter = 1, fnkExit = 2, fnkJunction = 3 };

struct TFlowInputNode {
    quint8 Kind = fnkJunction;
    quint8 Group = 0;   // mobility group 0..10 (entrances)
    qint32 Persons = 0; // entrances
    double Plch = 0;    // projection area of one person, m2 (entrances)
    QString Label;      // as the reports show the node
};

struct TFlowInputArea {
    qint32 Top1 = 0;
    qint32 Top2 = 0;
    quint8 Kind = 0; // segment kind 1..6
    double l = 0;    // length, m
    double Sh = 0;   // width, m
    QString Label;   // as the messages name the segment
};

// The most flow records one run makes: a record per flow and node it reaches. A real network
// stays far below it: a building of 3,000 nodes whose 1,000 entrance flows each pass a hundred
// nodes without ever merging holds some 100,000. A run takes about 1 KB per record at its peak
// (its records, the report rows and the network's copy of both), so the budget keeps even a
// hostile network near half a gigabyte; a run beyond it is refused (EQvError) rather than taking
// all the memory.
constexpr int MaxFlowRecords = 500000;
// The most arriving flows the report rows of one run list (20 bytes each). A row lists every flow
// at its upstream node: a corridor that 200 rooms join one by one, no two flows ever meeting,
// lists about 2.7 million; the budget allows nearly four times that, about 200 MB.
constexpr qint64 MaxFlowInputs = 10000000;

struct TFlowInput {
    // 1-based like the network's arrays; element 0 is never read.
    std::vector<TFlowInputNode> Nodes = std::vector<TFlowInputNode>(1);
    std::vector<TFlowInputArea> Areas = std::vector<TFlowInputArea>(1);
    int Decimals = 3;   // every computed value is rounded to these places
    bool RazVr = false; // arrival times decide which flows merge
    bool VrSk = false;  // congestion times are evaluated
    // The names the messages use: short names of the mobility groups 0..10, segment kinds 1..6.
    std::array<QString, 11> GroupNames;
    std::array<QString, 7> KindNames;
    // The budgets of the run (lowered only by tests, which cannot afford a network beyond them).
    int MaxRecords = MaxFlowRecords;
    qint64 MaxInputs = MaxFlowInputs;

    int NodeCount() const { return static_cast<int>(Nodes.size()) - 1; }
    int AreaCount() const { return static_cast<int>(Areas.size()) - 1; }
};

// The working record of one flow at one node.
struct TFlowRecord {
    double D = 0;     // density on the first segment of a flow, else 0
    double Sh = 0;    // segment width, m
    double t = 0;     // time on the segment including the delay, min
    double tz = 0;    // delay before entering the segment, min
    double tsk = 0;   // congestion time in front of the segment, min
    double v = 0;     // speed, m/min
    double q = 0;     // intensity, m/min
    double l = 0;     // segment length, m
    double Plchl = 0; // projection area of one person, m2
    double tob = 0;   // time from the start of the evacuation, min
    qint32 Npot = 0;  // flow number
    qint32 Lud = 0;   // persons in the flow
    quint8 Group = 0; // mobility group of the record in a run with several groups, else 0
};

// One row of the report: one segment and flow. PotIn, qIn and ShIn have InCount + 1 entries.
struct TFlowRow {
    QString Inp;
    QString Outp;
    qint32 InpIndex = 0;
    qint32 OutpIndex = 0;
    bool first = false;
    bool input = false;
    quint8 type_ = 0;
    quint8 MM = 0; // mobility group + 1
    qint32 InCount = 0;
    QList<qint32> PotIn;
    QList<double> qIn;
    QList<double> ShIn;
    qint32 Npot = 0;
    qint32 Lud = 0;
    double qbuf = 0;
    double D = 0;
    double Sh = 0;
    double t = 0;
    double tz = 0;
    double tsk = 0;
    double v = 0;
    double q = 0;
    double l = 0;
    double Plch = 0;
    double tob = 0;
};

struct TFlowResult {
    // The flow records of node i are Records[NodeStart[i] .. NodeStart[i + 1]), in the order the
    // run added them; NodeStart has NodeCount + 2 entries.
    std::vector<TFlowRecord> Records;
    std::vector<int> NodeStart;
    std::vector<TFlowRow> Rows; // in the order of the run
    // 1-based per segment: the largest time and congestion time of its rows.
    std::vector<double> AreaTob;
    std::vector<double> AreaCongestionTime;
    double Total = 0; // evacuation time, min, rounded as the run returns it

    int NodeCount() const { return NodeStart.empty() ? 0 : static_cast<int>(NodeStart.size()) - 2; }
    int FlowCount(int ANode) const { return NodeStart[ANode + 1] - NodeStart[ANode]; }
    const TFlowRecord &Flow(int ANode, int AIndex) const { return Records[NodeStart[ANode] + AIndex]; }
};

// Numbers the flows from every exit upstream, each segment computed after every segment that
// feeds it, and merges flows that meet. Expects a network that passed the network checks; what it
// cannot compute (a zero length or width, no people at an entrance, a mobility group without data
// for a segment kind, a loop) raises EQvError with a Russian message. AControl, when given, gets
// a progress report per exit segment and may stop the run (EQvRunStopped).
TFlowResult CalcFlow(const TFlowInput &AInput, TRunControl *AControl = nullptr);

// Element 0 unused, then the time of every flow that reached an exit, exits in index order.
QList<double> ExitFlowTimes(const TFlowInput &AInput, const TFlowResult &AResult);

// "Общее расчетное время эвакуации = %s мин." with the minutes in the pattern "0.###".
QString TotalEvacTimeText(double minutes);

// Arrival classes of the m flows that reach one node (one step of the calculation, exposed for
// its tests). AUpTimes[i] is when flow i has reached the node, ADownTimes[i] when it would leave
// the next segment on its own. Two flows meet when the later one catches the earlier one up by the
// end of the segment, or they arrive together; meeting is followed through chains, since flows
// that each meet a third one leave the segment in one crowd. Classes are numbered 1.. in the order
// of their first member. Without ARazVr every flow is in class 1. AClassCount gets the number of
// classes.
std::vector<int> GroupMergingFlows(const std::vector<double> &AUpTimes, const std::vector<double> &ADownTimes,
                                   bool ARazVr, int &AClassCount);
