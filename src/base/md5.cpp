/*
 * Computes MD5 digests on top of QCryptographicHash. A context holds a hasher only between MD5Init
 * and MD5Final, so feeding or finishing it outside that span fails its check. The buffer, string
 * and stream helpers run that same sequence on a local context, the stream one in pieces and with
 * the reading position put back.
 */
#include "base/md5.h"

#include "base/u_Errors.h"

#include <QCryptographicHash>
#include <QIODevice>

#include <optional>

// Empty before MD5Init and again after MD5Final; MD5Init on a context in use drops what was fed
// and starts afresh.
struct TMD5Context::TState {
    std::optional<QCryptographicHash> hash;
};

TMD5Context::TMD5Context() : d(std::make_unique<TState>()) {}
TMD5Context::~TMD5Context() = default;

void MD5Init(TMD5Context &context)
{
    context.d->hash.emplace(QCryptographicHash::Md5);
}

void MD5Update(TMD5Context &context, const void *data, qsizetype length)
{
    QV_CHECK(context.d->hash.has_value());
    if (length > 0)
        context.d->hash->addData(QByteArrayView(static_cast<const char *>(data), length));
}

TMD5Digest MD5Final(TMD5Context &context)
{
    QV_CHECK(context.d->hash.has_value());
    const QByteArray result = context.d->hash->result();
    context.d->hash.reset();
    TMD5Digest digest{};
    std::copy(result.begin(), result.end(), digest.begin());
    return digest;
}

TMD5Digest MD5Buffer(const void *data, qsizetype length)
{
    TMD5Context context;
    MD5Init(context);
    MD5Update(context, data, length);
    return MD5Final(context);
}

TMD5Digest MD5String(const QByteArray &text)
{
    return MD5Buffer(text.constData(), text.size());
}

TMD5Digest MD5Stream(QIODevice &stream)
{
    QV_CHECK(stream.isOpen() && !stream.isSequential());
    const qint64 saved = stream.pos();
    // Its destructor seeks back on every way out, the throws below included, so it is set up
    // before the first seek.
    struct TRestore {
        QIODevice &s;
        qint64 pos;
        ~TRestore() { s.seek(pos); }
    } restore{stream, saved};

    if (!stream.seek(0))
        throw EQvError(QStringLiteral("Не удалось прочитать данные для контрольной суммы MD5."));
    TMD5Context context;
    MD5Init(context);
    const qint64 size = stream.size();
    qint64 total = 0;
    char buffer[4096];
    for (;;) {
        const qint64 got = stream.read(buffer, sizeof buffer);
        if (got < 0)
            throw EQvError(QStringLiteral("Не удалось прочитать данные для контрольной суммы MD5."));
        if (got == 0)
            break;
        MD5Update(context, buffer, got);
        total += got;
        // Spares one more read once the size taken at the start is reached: 5000 bytes end after
        // reads of 4096 and 904.
        if (total == size)
            break;
    }
    return MD5Final(context);
}

QByteArray MD5DigestToStr(const TMD5Digest &digest)
{
    return QByteArray(reinterpret_cast<const char *>(digest.data()), int(digest.size())).toHex().toUpper();
}
