#pragma once
// Data of the people-flow calculation over the evacuation path network.
#include <QList>
#include <QString>
#include <QtGlobal>

#include <vector>

// The working record of one flow at one node: twelve 8-byte slots, as the older network
// files and the calculation lay it out.
struct TParams {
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
    qint32 num = 0;
    qint32 Npot = 0; // flow number
    qint32 Lud = 0;  // persons in the flow
    quint8 MM = 0;
};
static_assert(sizeof(TParams) == 96, "TParams keeps its twelve 8-byte slots");

// ---- The flow calculation ---------------------------------------------------------------------
// Everything a run leaves lives in the network it ran on (node flow records, report rows, segment
// results), so networks calculated one after another never see each other's numbers and a run on
// a worker thread shares nothing with other networks. One run at a time per network.

class TPipeLine;

// Evacuation time of the network in minutes, rounded to the scheme's decimal places. Numbers the
// flows from every exit upstream and refills the node flow records, the report rows and every
// segment's Tob and CongestionTime. Expects a network that passed TPipeLineErrorChecker; what it
// cannot compute (a zero length or width, no people at an entrance, a mobility group without data
// for a segment kind, a loop) raises EQvError with a Russian message and leaves no results.
double CalcPipeLineEvacTime(TPipeLine &APipeLine);

// The total of the network's last run (0 when it has none), rounded as the run returned it.
double LastTotalEvacTime(const TPipeLine &APipeLine);
// Element 0 unused, then the time of every flow that reached an exit in the last run, exits in
// index order.
QList<double> ExitFlowTimes(const TPipeLine &APipeLine);
// The largest raw flow number of the last run's report rows (0 when none): the size the reports
// need for their map from raw to consecutive flow numbers.
int LastFlowNumber(const TPipeLine &APipeLine);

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
