#pragma once
// The integrity check of an archive the program wrote, as an archiver's test makes it: every entry
// unpacks to the size and the CRC-32 its directory declares (computed here with zlib as the data
// streams by, not taken from the reader's own checks); an entry as stored, read by libzip itself.
#include "base/ZipArchive.h"
#include "base/u_Errors.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <limits>
#include <ostream>

#include <zip.h>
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

// The entry of path APath (ZipEntryPath) as the archive stores it: its data still compressed,
// its method, size and check sum, which a copy taken over as stored keeps byte for byte. Method
// -1 when the archive has no such entry.
struct TZipStoredEntry {
    QByteArray Data;
    int Method = -1;
    qint64 Size = -1;
    quint32 Crc = 0;
    bool operator==(const TZipStoredEntry &) const = default;
};

// What a failed comparison shows of a stored entry.
inline void PrintTo(const TZipStoredEntry &AEntry, std::ostream *AOut)
{
    *AOut << "{method " << AEntry.Method << ", size " << AEntry.Size << ", crc " << AEntry.Crc << ", "
          << AEntry.Data.size() << " bytes stored}";
}

inline TZipStoredEntry ZipStoredEntry(const QString &AZipName, const QString &APath)
{
    TZipStoredEntry stored;
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(AZipName).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return stored;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(zip, zip_uint64_t(i), 0);
        zip_stat_t stat;
        if (!name || ZipEntryPath(QString::fromUtf8(name)) != APath ||
            zip_stat_index(zip, zip_uint64_t(i), 0, &stat) != 0)
            continue;
        stored.Method = stat.comp_method;
        stored.Size = qint64(stat.size);
        stored.Crc = stat.crc;
        if (zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(i), ZIP_FL_COMPRESSED)) {
            char buffer[1 << 16];
            zip_int64_t got = 0;
            while ((got = zip_fread(file, buffer, sizeof buffer)) > 0)
                stored.Data.append(buffer, qsizetype(got));
            zip_fclose(file);
        }
        break;
    }
    zip_discard(zip);
    return stored;
}
