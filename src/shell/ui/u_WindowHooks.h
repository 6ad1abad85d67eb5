#pragma once
// Windows of the lower layers that the command module opens through hooks: the report text editor
// and the individual-flow report of the scenario page, and the individual-flow calculation window.
// The module fills them when it starts and empties them when it goes.

class TActions_DataModule;

void InstallWindowHooks(TActions_DataModule &AModule);
void ClearWindowHooks();
