#pragma once
// MD5 digests (RFC 1321), used to check a downloaded installer against the announced digest.
#include <QByteArray>

#include <array>
#include <memory>

class QIODevice;

using TMD5Digest = std::array<unsigned char, 16>;

// Working state of an incremental digest: MD5Init, any number of MD5Update, then MD5Final,
// which wipes the state.
class TMD5Context {
public:
    TMD5Context();
    ~TMD5Context();
    TMD5Context(const TMD5Context &) = delete;
    TMD5Context &operator=(const TMD5Context &) = delete;

private:
    friend void MD5Init(TMD5Context &);
    friend void MD5Update(TMD5Context &, const void *, qsizetype);
    friend TMD5Digest MD5Final(TMD5Context &);
    struct TState;
    std::unique_ptr<TState> d;
};

void MD5Init(TMD5Context &context);
void MD5Update(TMD5Context &context, const void *data, qsizetype length);
TMD5Digest MD5Final(TMD5Context &context);

TMD5Digest MD5Buffer(const void *data, qsizetype length);
// Digest of the bytes of an 8-bit string (no terminator).
TMD5Digest MD5String(const QByteArray &text);
// Digest of the whole stream from its first byte; the stream's position is put back, also when
// reading fails (then EQvError). The stream must be open and seekable.
TMD5Digest MD5Stream(QIODevice &stream);
// 32 upper-case hexadecimal digits, first byte first.
QByteArray MD5DigestToStr(const TMD5Digest &digest);
