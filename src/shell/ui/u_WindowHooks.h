#pragma once
// The one place where the program fills the host services (base/u_HostServices.h) through which
// the lower layers reach the windows above them. The command module fills them when it starts
// and empties them when it goes.

class TActions_DataModule;

void InstallHostServices(TActions_DataModule &AModule);
void ClearHostServices();
