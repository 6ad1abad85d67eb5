#pragma once
// Archives no writer makes: two entries of one name. The entries are written under names of their
// own, then the one named ATwin is renamed AName in its header and in the directory alike (the two
// names of one length in UTF-8).
#include "base/ZipArchive.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <utility>

// False when the archive could not be written or the names differ in length.
inline bool WriteZipWithTwins(const QString &AZipName, const QList<std::pair<QString, QByteArray>> &AEntries,
                              const QString &AName, const QString &ATwin)
{
    const QByteArray name = AName.toUtf8(), twin = ATwin.toUtf8();
    if (name.size() != twin.size())
        return false;
    {
        TZipArchive zip(AZipName, TZipArchive::TMode::Create);
        for (const auto &[entry, bytes] : AEntries)
            zip.Write(entry, bytes, 1);
        zip.Commit();
    }
    QFile file(AZipName);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    if (bytes.count(twin) != 2) // the local header and the directory, nothing in the data
        return false;
    bytes.replace(twin, name);
    return file.seek(0) && file.write(bytes) == bytes.size();
}
