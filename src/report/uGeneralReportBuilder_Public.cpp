// The body of the public-building report.
#include "report/uGeneralReportBuilder.h"

void TGeneralReportBuilder::FillPublicBuildingReport() {}
