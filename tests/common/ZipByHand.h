#pragma once
// Archives written byte by byte, for what no writer of the program makes: entries of gigabytes of
// zeros that cost milliseconds to write (one deflated block of zeros, repeated), entries that
// claim another size or check sum than their data, names a writer would refuse. Every entry is
// deflated; sizes stay below 4 GiB (no 64-bit records).
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>

struct TZipByHandEntry {
    QString Name;
    QByteArray Data;     // the entry's bytes, followed by
    qint64 Zeros = 0;    // as many zero bytes
    qint64 Claimed = -1; // the size it declares when not negative, else its own
    bool BadCrc = false; // it declares a check sum its data does not have
};

namespace zipbyhand {

// ABytes deflated at ALevel as a raw stream ending in a full flush, so that the pieces can follow
// each other; with AFinish the stream's last block instead.
inline QByteArray Deflated(const QByteArray &ABytes, bool AFinish, int ALevel = 1)
{
    z_stream z{};
    deflateInit2(&z, ALevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(ABytes.size())) + 64), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(ABytes.constData()));
    z.avail_in = uInt(ABytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, AFinish ? Z_FINISH : Z_FULL_FLUSH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

inline void Put16(QByteArray &AOut, quint32 AValue)
{
    char bytes[2];
    qToLittleEndian(quint16(AValue), bytes);
    AOut.append(bytes, 2);
}

inline void Put32(QByteArray &AOut, quint32 AValue)
{
    char bytes[4];
    qToLittleEndian(AValue, bytes);
    AOut.append(bytes, 4);
}

} // namespace zipbyhand

// Writes the archive; false when it could not be written.
inline bool WriteZipByHand(const QString &AZipName, const QList<TZipByHandEntry> &AEntries)
{
    using namespace zipbyhand;
    QFile file(AZipName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    constexpr qint64 Block = 1 << 20;
    const QByteArray zeroBlock(Block, '\0');
    const QByteArray deflatedBlock = Deflated(zeroBlock, false, 9);
    const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef *>(zeroBlock.constData()), uInt(Block));
    QByteArray central;
    qint64 offset = 0;
    for (const TZipByHandEntry &entry : AEntries) {
        const QByteArray name = entry.Name.toUtf8();
        const qint64 size = entry.Data.size() + entry.Zeros;
        // The data's own deflated piece, the zero blocks, the rest of the zeros, then the end.
        QList<QByteArray> pieces{Deflated(entry.Data, false)};
        uLong crc =
            crc32(0, reinterpret_cast<const Bytef *>(entry.Data.constData()), uInt(entry.Data.size()));
        const qint64 blocks = entry.Zeros / Block, rest = entry.Zeros % Block;
        for (qint64 i = 0; i < blocks; ++i)
            crc = crc32_combine(crc, blockCrc, Block);
        const QByteArray restZeros(rest, '\0');
        crc = crc32(crc, reinterpret_cast<const Bytef *>(restZeros.constData()), uInt(rest));
        const QByteArray tail = Deflated(restZeros, true);
        const qint64 stored = pieces[0].size() + blocks * deflatedBlock.size() + tail.size();
        if (entry.BadCrc)
            crc ^= 1;
        const quint32 claimed = quint32(entry.Claimed >= 0 ? entry.Claimed : size);
        QByteArray header;
        Put32(header, 0x04034b50);
        Put16(header, 20);
        Put16(header, 0x0800); // names in UTF-8
        Put16(header, 8);
        Put16(header, 0);
        Put16(header, 0x21); // 1 January 1980
        Put32(header, quint32(crc));
        Put32(header, quint32(stored));
        Put32(header, claimed);
        Put16(header, quint32(name.size()));
        Put16(header, 0);
        header += name;
        if (file.write(header) != header.size() || file.write(pieces[0]) != pieces[0].size())
            return false;
        for (qint64 i = 0; i < blocks; ++i)
            if (file.write(deflatedBlock) != deflatedBlock.size())
                return false;
        if (file.write(tail) != tail.size())
            return false;
        Put32(central, 0x02014b50);
        Put16(central, 20);
        Put16(central, 20);
        Put16(central, 0x0800);
        Put16(central, 8);
        Put16(central, 0);
        Put16(central, 0x21);
        Put32(central, quint32(crc));
        Put32(central, quint32(stored));
        Put32(central, claimed);
        Put16(central, quint32(name.size()));
        Put32(central, 0); // no extra field, no comment
        Put32(central, 0); // disk, internal attributes
        Put32(central, 0); // external attributes
        Put32(central, quint32(offset));
        central += name;
        offset += header.size() + stored;
    }
    QByteArray end;
    Put32(end, 0x06054b50);
    Put32(end, 0);
    Put16(end, quint32(AEntries.size()));
    Put16(end, quint32(AEntries.size()));
    Put32(end, quint32(central.size()));
    Put32(end, quint32(offset));
    Put16(end, 0);
    return file.write(central) == central.size() && file.write(end) == end.size() && file.flush();
}

// An archive whose directory alone costs what a test wants: entries of the given name lengths
// (each name a number padded with "a", so that no two are alike), every one of them pointing at
// the one empty entry at the file's start. The end record declares AEntries entries and
// ADirectoryBytes of directory when not negative (else the truth) and comes AEndRecords times.
struct TZipDirectoryByHand {
    QList<qint64> NameBytes; // one per entry
    qint64 Entries = -1;
    qint64 DirectoryBytes = -1;
    int EndRecords = 1;
};

inline QByteArray ZipDirectoryByHand(const TZipDirectoryByHand &ADirectory)
{
    using namespace zipbyhand;
    QByteArray out;
    Put32(out, 0x04034b50);
    Put16(out, 10);
    Put16(out, 0);
    Put16(out, 0); // stored
    Put32(out, 0x210000);
    Put32(out, 0); // check sum, sizes
    Put32(out, 0);
    Put32(out, 0);
    Put16(out, 1);
    Put16(out, 0);
    out += 'a';
    const qsizetype directoryAt = out.size();
    for (qsizetype i = 0; i < ADirectory.NameBytes.size(); ++i) {
        QByteArray name = QByteArray::number(i);
        name += QByteArray(std::max<qint64>(0, ADirectory.NameBytes[i] - name.size()), 'a');
        name.truncate(qsizetype(ADirectory.NameBytes[i]));
        Put32(out, 0x02014b50);
        Put16(out, 10);
        Put16(out, 10);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, 0x210000);
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, 0);
        Put16(out, quint32(name.size()));
        Put32(out, 0); // no extra field, no comment
        Put32(out, 0); // disk, internal attributes
        Put32(out, 0); // external attributes
        Put32(out, 0); // the entry at the start
        out += name;
    }
    const qint64 directoryBytes = out.size() - directoryAt;
    const qint64 entries = ADirectory.NameBytes.size();
    QByteArray end;
    Put32(end, 0x06054b50);
    Put32(end, 0);
    Put16(end, quint32((ADirectory.Entries >= 0 ? ADirectory.Entries : entries) & 0xFFFF));
    Put16(end, quint32((ADirectory.Entries >= 0 ? ADirectory.Entries : entries) & 0xFFFF));
    Put32(end, quint32(ADirectory.DirectoryBytes >= 0 ? ADirectory.DirectoryBytes : directoryBytes));
    Put32(end, quint32(directoryAt));
    Put16(end, 0);
    return out + end.repeated(ADirectory.EndRecords);
}
