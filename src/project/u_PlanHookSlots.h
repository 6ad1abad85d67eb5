#pragma once
// What the plan's global hooks hold now, for the check that the program's start-up fills them.
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"

#include <functional>

const TDrawTimerFactory &CurrentDrawTimerFactory();
const TProjectDraftFactory &CurrentProjectDraftFactory();
