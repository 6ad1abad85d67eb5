/*
 * Hands a report to the host's handler if one is set, else to the desktop as an absolute file URL.
 */
#include "base/u_ReportOpener.h"

#include "base/u_HostServices.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void OpenReportFile(const QString &AFileName)
{
    if (const auto &show = HostServices().ShowReport)
        show(AFileName);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(AFileName).absoluteFilePath()));
}
