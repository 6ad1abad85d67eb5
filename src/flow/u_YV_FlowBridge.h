#pragma once
// The flow calculation's front end: builds the engine's input from a network on the GUI thread,
// writes a result back into it, and runs the calculation in the foreground or on a worker.
// Everything a run leaves lives in the network it ran on (node flow records, report rows, segment
// results), so networks calculated one after another never see each other's numbers.
// GUI thread only (the engine itself runs wherever it is called).
#include "flow/engine/u_YV_CalculateL.h"

#include <QList>
#include <memory>

class QObject;
class TBackgroundRun;
class TPipeLine;

// The copy of the network the engine works on: node kinds, groups, persons, projection areas and
// labels, segment ends, kinds, lengths, widths and labels, and the scheme's settings.
TFlowInput BuildFlowInput(const TPipeLine &APipeLine);
// Replaces the network's results (node flow records, report rows, every segment's Tob and
// CongestionTime) with those of a run on AInput, and rebuilds the routes so that the reports follow
// the routes of the run. Refuses (EQvError) when the network no longer has AInput's nodes and
// segments.
void WriteFlowResult(TPipeLine &APipeLine, const TFlowInput &AInput, TFlowResult &&AResult);
// Refuses (EQvError naming the segment) a result holding a value that is no finite number; the
// run's writer calls it before anything is written.
void CheckFlowResultFinite(const TFlowInput &AInput, const TFlowResult &AResult);
// Leaves the network without results, as a failed run does.
void ClearFlowResults(TPipeLine &APipeLine);

// Evacuation time of the network in minutes, rounded to the scheme's decimal places: builds the
// input, runs the engine and writes the result back. What the engine refuses raises EQvError with
// its Russian message and leaves no results in the network.
double CalcPipeLineEvacTime(TPipeLine &APipeLine);

// The same calculation on a worker thread from a copy of the network; the network stays readable
// on the GUI thread meanwhile. On success the result is written back on the GUI thread before
// Finished; a failure leaves no results, a stop leaves the network as it was. The network must
// outlive the returned run; destroying the run stops it without writing anything.
std::unique_ptr<TBackgroundRun> StartFlowCalculation(TPipeLine &APipeLine, QObject *AParent = nullptr);

// The total of the network's last run (0 when it has none), rounded as the run returned it.
double LastTotalEvacTime(const TPipeLine &APipeLine);
// Element 0 unused, then the time of every flow that reached an exit in the last run, exits in
// index order.
QList<double> ExitFlowTimes(const TPipeLine &APipeLine);
// The largest raw flow number of the last run's report rows (0 when none): the size the reports
// need for their map from raw to consecutive flow numbers.
int LastFlowNumber(const TPipeLine &APipeLine);
