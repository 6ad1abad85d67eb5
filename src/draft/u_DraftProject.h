#pragma once
// How the project reaches the survey draft: the draft it makes on the first import carries a
// layer list with the layer set in use ("DraftModel.ini" in the home folder names it).
#include "draft/u_DraftModel.h"

#include <memory>

// A new empty draft with its layer list, the active layer set loaded into it.
std::unique_ptr<TDraftModel> NewProjectDraftModel();
// Start-up: lets projects import drafts and reads the pick lists from the ".vks" files.
void InstallDraftImport();
