#pragma once
// The integrity check of an archive the program wrote, as an archiver's test makes it: every entry
// unpacks to the size and the CRC-32 its directory declares (computed here with zlib as the data
// streams by, not taken from the reader's own checks).
#include "base/ZipArchive.h"
#include "base/u_Errors.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <limits>

#include <zlib.h>

// Takes what is written and keeps only its length and check sum.
class TZipCrcSink final : public QIODevice {
public:
    TZipCrcSink() { open(QIODevice::WriteOnly); }
    qint64 Bytes = 0;
    uLong Crc = crc32(0, nullptr, 0);

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *AData, qint64 ASize) override
    {
        Crc = crc32(Crc, reinterpret_cast<const Bytef *>(AData), uInt(ASize));
        Bytes += ASize;
        return ASize;
    }
};

// The entries that fail, each with why; empty when every entry is sound.
inline QString ZipEntriesUnsound(const QString &AZipName)
{
    QStringList bad;
    try {
        TZipArchive zip(AZipName, TZipArchive::TMode::Read);
        zip.SetUnpackLimit(std::numeric_limits<qint64>::max());
        for (const TZipEntry &entry : zip.Entries()) {
            if (entry.IsDir)
                continue;
            TZipCrcSink sink;
            try {
                // No further than one piece past what it declares.
                zip.ReadTo(entry, sink, std::max<qint64>(entry.Size, 0));
            } catch (const EQvError &e) {
                bad << entry.Name + QStringLiteral(": ") + e.message();
                continue;
            }
            if (entry.Size != sink.Bytes || entry.Crc != qint64(sink.Crc))
                bad << QStringLiteral("%1: %2 bytes, CRC %3; declares %4 bytes, CRC %5")
                           .arg(entry.Name)
                           .arg(sink.Bytes)
                           .arg(qulonglong(sink.Crc), 8, 16, QLatin1Char('0'))
                           .arg(entry.Size)
                           .arg(entry.Crc, 8, 16, QLatin1Char('0'));
        }
    } catch (const EQvError &e) {
        bad << e.message();
    }
    return bad.join(QLatin1Char('\n'));
}
