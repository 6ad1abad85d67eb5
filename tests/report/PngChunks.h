#pragma once
// PNG files edited chunk by chunk, for tests and fuzz seeds of picture readers.
#include <QByteArray>

#include <functional>

#include <zlib.h>

// The chunks of a PNG edited: AEdit sees each chunk's type and body and may change the body,
// or the type to "" to drop the chunk; the check sums are written anew unless ABreakSum names a
// chunk whose sum is to be wrong.
inline QByteArray EditPng(const QByteArray &APng,
                          const std::function<void(QByteArray &, QByteArray &)> &AEdit,
                          const QByteArray &ABreakSum = {})
{
    auto be32 = [](const char *p) {
        const auto *b = reinterpret_cast<const unsigned char *>(p);
        return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
    };
    auto put32 = [](QByteArray &out, quint32 v) {
        for (int shift : {24, 16, 8, 0})
            out.append(char((v >> shift) & 0xff));
    };
    QByteArray out = APng.left(8);
    for (qsizetype at = 8; at + 12 <= APng.size();) {
        const quint32 length = be32(APng.constData() + at);
        QByteArray type = APng.mid(at + 4, 4);
        QByteArray body = APng.mid(at + 8, qsizetype(length));
        at += 12 + qsizetype(length);
        AEdit(type, body);
        if (type.isEmpty())
            continue;
        put32(out, quint32(body.size()));
        const QByteArray typed = type + body;
        out += typed;
        quint32 sum =
            quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size())));
        put32(out, type == ABreakSum ? sum ^ 1u : sum);
    }
    return out;
}

// The body of a physical-size chunk: dots per unit across and down, and the unit (1: metre).
inline QByteArray PhysBody(quint32 AX, quint32 AY, char AUnit)
{
    QByteArray b;
    for (quint32 v : {AX, AY})
        for (int shift : {24, 16, 8, 0})
            b.append(char((v >> shift) & 0xff));
    return b + AUnit;
}
