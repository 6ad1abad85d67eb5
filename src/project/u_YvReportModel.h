#pragma once
// The evacuation report's view of a model variant, filled from the variant itself: its network,
// its visible index, floor pictures with the background and the fire plan under the network, and
// the fire-plan room of each place. GUI-thread data: call it where the report is made.
#include "flow/u_YV_ReportCommon.h"

class TFMScenario;
class TFireModel;

// AProject may be null (the index is then 1).
TYvReportModel YvReportModelOf(TFMScenario *AProject, TFireModel *AModel);
