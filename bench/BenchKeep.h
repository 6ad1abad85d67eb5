#pragma once
// QV_KEEP_REPORTS=<folder> keeps a benchmark's generated document there, e.g. to compare the
// documents of two builds.
#include <QByteArray>
#include <QFile>
#include <QString>

inline void BenchKeepReport(const QString &AName, const QByteArray &ADocument)
{
    const QString keep = qEnvironmentVariable("QV_KEEP_REPORTS");
    if (keep.isEmpty())
        return;
    QFile file(keep + u'/' + AName);
    if (file.open(QIODevice::WriteOnly))
        file.write(ADocument);
}
