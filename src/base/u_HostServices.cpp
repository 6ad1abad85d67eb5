#include "base/u_HostServices.h"

#include <QDesktopServices>
#include <QUrl>

THostServices &HostServices()
{
    static THostServices services;
    return services;
}

bool OpenWithDesktop(const QUrl &AUrl)
{
    if (const auto &open = HostServices().OpenWithDesktop)
        return open(AUrl);
    return QDesktopServices::openUrl(AUrl);
}
