#pragma once
// The host services as they were when the scope began, put back when it ends: a test that puts a
// stand-in in place of a window leaves the program's wiring as it found it.
#include "base/u_HostServices.h"

class THostServicesScope {
public:
    THostServicesScope() : FSaved(HostServices()) {}
    ~THostServicesScope() { HostServices() = FSaved; }
    THostServicesScope(const THostServicesScope &) = delete;
    THostServicesScope &operator=(const THostServicesScope &) = delete;

private:
    THostServices FSaved;
};
