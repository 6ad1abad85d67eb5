#pragma once
// Binary stream primitives of the old project file and the zone-model result file: little-endian
// numbers, strings as a 32-bit count of UTF-16 code units, embedded streams as a 64-bit byte count
// followed by the bytes. Base64 text of a stream for embedding binary data in XML.
#include <QString>
#include <QtGlobal>

class QIODevice;

// Reads and writes values on a device it does not own. Reads that run past the end raise EQvError
// ("Ошибка чтения потока"), and counts read from a file are checked against the bytes that remain,
// so a damaged file never forces a huge allocation.
class TStreamHelper {
public:
    explicit TStreamHelper(QIODevice *AStream) : FStream(AStream) {}

    QIODevice *Stream() const { return FStream; }

    void WriteBool(bool Value);
    bool ReadBool();
    void WriteInt(qint32 Value);
    qint32 ReadInt();
    void WriteInt64(qint64 Value);
    qint64 ReadInt64();
    void WriteDouble(double Value);
    double ReadDouble();
    void WriteString(const QString &Value);
    QString ReadString();
    // Writes Value's size and all its bytes; Value ends positioned at its end.
    void WriteStream(QIODevice &Value);
    // Appends the embedded bytes to Value at its position, then rewinds Value to 0.
    void ReadStream(QIODevice &Value);

private:
    QIODevice *FStream;
};

// All Size bytes or EQvError ("Ошибка записи потока" / "Ошибка чтения потока").
void WriteRaw(QIODevice &Stream, const void *Data, qint64 Size);
void ReadRaw(QIODevice &Stream, void *Data, qint64 Size);

void WriteStringToStream(const QString &Text, QIODevice &Stream);
QString ReadStringFromStream(QIODevice &Stream);

// Base64 of the bytes from the stream's position to its end, in lines of 76 characters joined by CRLF.
QString StreamToBase64(QIODevice &Stream);
// Decodes Base64 text (line breaks ignored) into the stream at its position; bad text raises EQvError.
void Base64ToStream(const QString &Text, QIODevice &Stream);
