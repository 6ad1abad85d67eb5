#pragma once
// Options of the individual-flow report: which tables, charts, density maps and floor schemes it
// writes and how far apart its timed floor schemes lie.
#include <QList>

class TIsmReportParams {
public:
    bool ShowDetailTable = true; // the per-person tables
    int StepResult = 0;          // s between the timed schemes; 0: from StepResultCount
    int StepResultCount = 5;     // timed schemes wanted when StepResult is 0
    bool ShowDinamicChart = true;
    bool ShowDensityChart = true;
    bool ShowDensityMap = true; // a density map after each timed scheme
    bool ShowFloorImages = true;

    // Seconds between the timed schemes over a history whose last index is AMaxHistoryIndex: at
    // least 1 when derived from the count; 0 for none.
    double GetStepResult(int AMaxHistoryIndex) const;
    // The seconds of the timed schemes: the nearest whole second (halves to even) of 0, s, 2s, ...
    // while it does not pass AMaxHistoryIndex; empty when there are none.
    QList<int> StepResultSeconds(int AMaxHistoryIndex) const;
};
