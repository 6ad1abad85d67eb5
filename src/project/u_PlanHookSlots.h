#pragma once
// What the project's draft factory holds now, for the check that the program's start-up fills it.
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"

#include <functional>

const TProjectDraftFactory &CurrentProjectDraftFactory();
