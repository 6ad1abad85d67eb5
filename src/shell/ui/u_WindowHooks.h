#pragma once
// Windows of the lower layers that the command module opens through hooks: the report text editor
// and the individual-flow report of the scenario page, the individual-flow calculation window, and
// the opening of every report (u_ReportShow.h). The module fills them when it starts and empties
// them when it goes.

class TActions_DataModule;

void InstallWindowHooks(TActions_DataModule &AModule);
void ClearWindowHooks();
