/*
 * Stores and loads simple values, strings and whole streams in a fixed little-endian layout, and
 * converts streams to and from Base64 text. The typed methods go through WriteLE and ReadLE, and
 * all binary transfers end in WriteRaw or ReadRaw, which throw EQvError when they cannot move
 * every byte. The data carry no type marks, so values must be read in the order and with the types
 * they were written. Strings and nested streams are preceded by their length, which is checked
 * against the source before the content is read.
 */
#include "base/StreamUtils.h"

#include "base/u_Errors.h"

#include <QIODevice>
#include <QtEndian>
#include <cstring>

namespace {

[[noreturn]] void RaiseReadError()
{
    throw EQvError(QStringLiteral("Ошибка чтения потока"));
}

[[noreturn]] void RaiseWriteError()
{
    throw EQvError(QStringLiteral("Ошибка записи потока"));
}

template <typename T> void WriteLE(QIODevice &Stream, T Value)
{
    char buf[sizeof(T)];
    qToLittleEndian(Value, buf);
    WriteRaw(Stream, buf, sizeof(T));
}

template <typename T> T ReadLE(QIODevice &Stream)
{
    char buf[sizeof(T)];
    ReadRaw(Stream, buf, sizeof(T));
    return qFromLittleEndian<T>(buf);
}

// A count read from the stream must fit in what the stream still holds. A sequential device cannot
// tell, so its data are read in bounded chunks instead of one allocation of the claimed size.
void CheckCount(QIODevice &Stream, qint64 Bytes)
{
    // A negative length can only come from damaged data or a wrong read position.
    if (Bytes < 0)
        RaiseReadError();
    // With 100 bytes left, a claimed length of two billion fails here, before memory is reserved
    // for it.
    if (!Stream.isSequential() && Bytes > Stream.size() - Stream.pos())
        RaiseReadError();
}

QByteArray ReadBytes(QIODevice &Stream, qint64 Bytes)
{
    CheckCount(Stream, Bytes);
    constexpr qint64 Chunk = 1 << 20;
    QByteArray result;
    if (!Stream.isSequential())
        result.reserve(Bytes);
    while (result.size() < Bytes) {
        // The buffer grows by at most 1 MiB ahead of the data that have arrived, so a false length
        // on a sequential device fails at the end of its data.
        const qint64 part = std::min(Chunk, Bytes - qint64(result.size()));
        const qsizetype old = result.size();
        result.resize(old + part);
        ReadRaw(Stream, result.data() + old, part);
    }
    return result;
}

} // namespace

void WriteRaw(QIODevice &Stream, const void *Data, qint64 Size)
{
    // A size of zero writes nothing and succeeds; a partial write counts as a failure.
    if (Size > 0 && Stream.write(static_cast<const char *>(Data), Size) != Size)
        RaiseWriteError();
}

void ReadRaw(QIODevice &Stream, void *Data, qint64 Size)
{
    char *p = static_cast<char *>(Data);
    qint64 done = 0;
    while (done < Size) {
        // A device may deliver less than asked, so reading goes on until the block is full. Zero
        // bytes count as an error just like -1, so a device that has no data ready yet fails too.
        const qint64 got = Stream.read(p + done, Size - done);
        if (got <= 0)
            RaiseReadError();
        done += got;
    }
}

void TStreamHelper::WriteBool(bool Value)
{
    const char b = Value ? 1 : 0;
    WriteRaw(*FStream, &b, 1);
}

bool TStreamHelper::ReadBool()
{
    char b = 0;
    ReadRaw(*FStream, &b, 1);
    return b != 0;
}

void TStreamHelper::WriteInt(qint32 Value)
{
    WriteLE<qint32>(*FStream, Value);
}

qint32 TStreamHelper::ReadInt()
{
    return ReadLE<qint32>(*FStream);
}

void TStreamHelper::WriteInt64(qint64 Value)
{
    WriteLE<qint64>(*FStream, Value);
}

qint64 TStreamHelper::ReadInt64()
{
    return ReadLE<qint64>(*FStream);
}

void TStreamHelper::WriteDouble(double Value)
{
    quint64 bits;
    // Copies the bit pattern, so negative zero, infinities and NaN are stored like other values
    // and the byte order is handled as for an integer.
    std::memcpy(&bits, &Value, sizeof bits);
    WriteLE<quint64>(*FStream, bits);
}

double TStreamHelper::ReadDouble()
{
    const quint64 bits = ReadLE<quint64>(*FStream);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void TStreamHelper::WriteString(const QString &Value)
{
    WriteStringToStream(Value, *FStream);
}

QString TStreamHelper::ReadString()
{
    return ReadStringFromStream(*FStream);
}

void TStreamHelper::WriteStream(QIODevice &Value)
{
    // The whole device is stored whatever its current position, and one that cannot seek is
    // refused before anything is written.
    if (!Value.seek(0))
        RaiseReadError();
    const qint64 size = Value.size();
    WriteInt64(size);
    char buf[64 * 1024];
    qint64 left = size;
    while (left > 0) {
        const qint64 part = std::min<qint64>(left, sizeof buf);
        ReadRaw(Value, buf, part);
        WriteRaw(*FStream, buf, part);
        left -= part;
    }
}

void TStreamHelper::ReadStream(QIODevice &Value)
{
    const qint64 size = ReadInt64();
    // Checked before the first write, so an impossible size leaves Value untouched.
    CheckCount(*FStream, size);
    char buf[64 * 1024];
    qint64 left = size;
    while (left > 0) {
        const qint64 part = std::min<qint64>(left, sizeof buf);
        ReadRaw(*FStream, buf, part);
        WriteRaw(Value, buf, part);
        left -= part;
    }
    // Leaves Value at its start, ready for reading.
    Value.seek(0);
}

void WriteStringToStream(const QString &Text, QIODevice &Stream)
{
    // The count is in UTF-16 units, not bytes: a text of two Cyrillic letters takes 4 bytes for
    // the count and 4 for the units.
    WriteLE<qint32>(Stream, qint32(Text.size()));
    if (Text.isEmpty())
        return;
    QByteArray bytes(Text.size() * 2, Qt::Uninitialized);
    char *p = bytes.data();
    for (const QChar c : Text) {
        qToLittleEndian<quint16>(c.unicode(), p);
        p += 2;
    }
    WriteRaw(Stream, bytes.constData(), bytes.size());
}

QString ReadStringFromStream(QIODevice &Stream)
{
    const qint32 count = ReadLE<qint32>(Stream);
    // Null and empty strings are both stored as a bare zero count, so both come back as a null
    // string.
    if (count <= 0)
        return QString();
    // Widened before doubling, since twice a large count would overflow 32 bits.
    const QByteArray bytes = ReadBytes(Stream, qint64(count) * 2);
    QString result(count, Qt::Uninitialized);
    QChar *out = result.data();
    for (qint32 i = 0; i < count; ++i)
        out[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
    return result;
}

QString StreamToBase64(QIODevice &Stream)
{
    // Encodes from the current position to the end, so the caller rewinds the stream first if all
    // of it is wanted.
    const QByteArray encoded = Stream.readAll().toBase64();
    constexpr qsizetype LineLength = 76;
    QString result;
    result.reserve(encoded.size() + encoded.size() / LineLength * 2);
    // Line breaks go between lines only: 100 encoded characters become a line of 76, a break and a
    // line of 24.
    for (qsizetype i = 0; i < encoded.size(); i += LineLength) {
        if (i > 0)
            result += QLatin1String("\r\n");
        result += QLatin1String(encoded.constData() + i, std::min(LineLength, encoded.size() - i));
    }
    return result;
}

void Base64ToStream(const QString &Text, QIODevice &Stream)
{
    QByteArray compact = Text.toLatin1();
    // The strict decoding below rejects characters outside the alphabet, line breaks included, so
    // those are taken out first. Other blanks still count as errors.
    compact.removeIf([](char c) { return c == '\r' || c == '\n'; });
    const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw EQvError(QStringLiteral("Неверные данные в кодировке Base64"));
    // Reached only after the whole text has decoded, so bad input writes nothing to the stream.
    WriteRaw(Stream, decoded.decoded.constData(), decoded.decoded.size());
}
