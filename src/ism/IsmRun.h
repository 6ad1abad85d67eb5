#pragma once
// Runs the individual-flow simulation of a plan: converts it into levels, prepares each level from
// the plan when the run first reaches it, carries persons leaving over a flight into the level it
// leads to, writes every person's movement into the plan persons' histories and collects the log.
// Nothing in the program starts it; the tests and the benchmark do.
//
// The plan times a person's path from its history records, one per step after a start record, so
// a run starts every history with that record. A person going over a flight, down from above or up
// from the basement, goes on on the other level in the same step: the level it reaches has been
// brought up to that step and repeats it for the person at once. Every person who does not get
// out is named in the log with the reason, once.
#include "ism/IsmConverter.h"

#include <QString>
#include <QStringList>

#include <functional>

class TGraphicXQ;
class TRunControl;

class TIsmRun {
public:
    TIsmRun(TGraphicXQ *AXq, int ACellOnMetr);

    // Threads of the parallel loops of every level; 0 uses every core.
    int ThreadCount = 0;
    // Keep the log lines (a large run writes several per person and step).
    bool KeepLog = true;
    // Every log line; setting AStop ends the run.
    std::function<void(const QString &AText, bool &AStop)> OnLog;
    // The run's stop and progress, as for every long job of the program; none when empty. A stop
    // asked of it ends the run at the next log line, as AStop does.
    TRunControl *RunControl = nullptr;

    const QStringList &Log() const { return FLog; }
    int ExitCount() const { return FExitCount; }
    // Person-steps simulated: the history records written into the plan.
    long long PersonSteps() const { return FPersonSteps; }

    // False when a level failed or the run was stopped; the histories written so far stay.
    bool Execute();
    // Every person of the calculation got out in the last run; a run that ends with persons
    // inside says so in its last log line.
    bool Complete() const { return FComplete; }

private:
    TIsmProject *TargetLevel(TIsmProject *ASender, const TIsmPerson *APerson) const;

    TGraphicXQ *FXq;
    TIsmConverter FConverter;
    QStringList FLog;
    int FExitCount = 0;
    long long FPersonSteps = 0;
    bool FComplete = false;
};
