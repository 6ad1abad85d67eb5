#include "base/u_Cp1251.h"

#include <QStringDecoder>

#include <array>

namespace {

// The code page's table comes from the system converter once; encoding then goes through the
// reverse table, which writes "?" where the converter would put its substitution byte 0x1A.
struct TCp1251Tables {
    std::array<char16_t, 256> toUnicode{};
    // Indexed by the UTF-16 unit: 0 where the code page lacks it (only U+0000 has the code 0).
    std::array<unsigned char, 0x10000> fromUnicode{};

    TCp1251Tables()
    {
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = static_cast<char>(i);
        QStringDecoder decoder("windows-1251");
        const QString decoded = decoder.isValid() ? decoder.decode(all) : QString();
        for (int i = 0; i < 256; ++i) {
            // Without the converter (no ICU) the lower half still holds.
            const char16_t u =
                decoded.size() == 256 ? decoded.at(i).unicode() : (i < 128 ? char16_t(i) : u'?');
            toUnicode[i] = u;
            if (i < 128 || u != u'?')
                fromUnicode[u] = static_cast<unsigned char>(i);
        }
        // The lower half is itself, whatever the converter said of the upper half.
        for (int i = 0; i < 128; ++i)
            fromUnicode[size_t(i)] = static_cast<unsigned char>(i);
    }
};

const TCp1251Tables &tables()
{
    static const TCp1251Tables t;
    return t;
}

} // namespace

qint64 Cp1251Utf8Size(QByteArrayView bytes)
{
    static const std::array<unsigned char, 256> sizes = [] {
        std::array<unsigned char, 256> r{};
        for (int i = 0; i < 256; ++i) {
            const char16_t u = tables().toUnicode[size_t(i)];
            r[size_t(i)] = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        }
        return r;
    }();
    qint64 n = 0;
    for (const char c : bytes)
        n += sizes[static_cast<unsigned char>(c)];
    return n;
}

const unsigned char *Cp1251CodeTable()
{
    return tables().fromUnicode.data();
}

bool TryCharToCp1251(char16_t c, unsigned char &code)
{
    if (c < 0x80) {
        code = static_cast<unsigned char>(c);
        return true;
    }
    const unsigned char found = tables().fromUnicode[c];
    if (found == 0)
        return false;
    code = found;
    return true;
}

QByteArray StrToCp1251(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        unsigned char code = 0;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append('?');
            ++i;
        } else if (TryCharToCp1251(c.unicode(), code)) {
            out.append(static_cast<char>(code));
        } else {
            out.append('?');
        }
    }
    return out;
}

QString Cp1251ToStr(const char *data, qsizetype length)
{
    QString out(length, Qt::Uninitialized);
    const auto &map = tables().toUnicode;
    QChar *dst = out.data();
    for (qsizetype i = 0; i < length; ++i)
        dst[i] = QChar(map[static_cast<unsigned char>(data[i])]);
    return out;
}

QString Cp1251ToStr(const QByteArray &bytes)
{
    return Cp1251ToStr(bytes.constData(), bytes.size());
}

QString Cp1251RoundTrip(const QString &text)
{
    return Cp1251ToStr(StrToCp1251(text));
}
