#include "base/u_HostServices.h"

THostServices &HostServices()
{
    static THostServices services;
    return services;
}
