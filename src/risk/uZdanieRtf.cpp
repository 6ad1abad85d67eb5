// Explanation text of the public-building risk. The numbers are computed by SendPar; the text
// walks the reader through them.
#include "risk/uZdanie.h"

QString TZdanie::BuildRtfReport(bool AShowCaption, bool AShowScenarioName) const
{
    Q_UNUSED(AShowCaption);
    Q_UNUSED(AShowScenarioName);
    return QString();
}
