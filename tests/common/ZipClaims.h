#pragma once
// Archives that claim what they do not hold: an entry whose stored size (in its local header and
// in the central directory) says another number than the bytes it unpacks to. A reader that trusts
// the claim to refuse early, or streams past a small one, meets both kinds.
#include "base/ZipArchive.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

// An archive of the one entry AEntry holding AData, deflated, that claims AClaimedSize bytes
// unpacked (below 4 GiB); false when it could not be written.
inline bool WriteZipClaiming(const QString &AZipName, const QString &AEntry, const QByteArray &AData,
                             qint64 AClaimedSize)
{
    {
        TZipArchive zip(AZipName, TZipArchive::TMode::Create);
        zip.Write(AEntry, AData, 1);
        zip.Commit();
    }
    QFile file(AZipName);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype local = bytes.indexOf(QByteArray("PK\x03\x04", 4));
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    if (local != 0 || central <= 0)
        return false;
    qToLittleEndian(quint32(AClaimedSize), bytes.data() + local + 22);
    qToLittleEndian(quint32(AClaimedSize), bytes.data() + central + 24);
    return file.seek(0) && file.write(bytes) == bytes.size();
}
