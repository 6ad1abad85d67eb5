#include "base/u_ReportOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

TReportOpener &ReportOpener()
{
    static TReportOpener opener;
    return opener;
}

void OpenReportFile(const QString &AFileName)
{
    if (ReportOpener())
        ReportOpener()(AFileName);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(AFileName).absoluteFilePath()));
}
