#include "ism/IsmReportParams.h"

#include "base/FloatUtils.h"

#include <algorithm>

double TIsmReportParams::GetStepResult(int AMaxHistoryIndex) const
{
    if (StepResult > 0)
        return StepResult;
    if (StepResultCount < 2)
        return 0;
    return std::max(1.0, double(AMaxHistoryIndex) / (StepResultCount - 1));
}

QList<int> TIsmReportParams::StepResultSeconds(int AMaxHistoryIndex) const
{
    QList<int> result;
    const double step = GetStepResult(AMaxHistoryIndex);
    if (step <= 0)
        return result;
    // Multiples rather than a running sum, so that no error builds up over a long run.
    for (qint64 k = 0;; ++k) {
        const qint64 second = Round(double(k) * step);
        if (second > AMaxHistoryIndex)
            break;
        result.append(int(second));
    }
    return result;
}
