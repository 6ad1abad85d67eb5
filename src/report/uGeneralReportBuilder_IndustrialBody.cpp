// The body of the industrial report.
#include "report/uGeneralReportBuilder.h"

void TGeneralReportBuilder::FillIndustrialReport() {}
