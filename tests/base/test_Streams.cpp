// Binary stream primitives: the byte layout is shared with existing project and result files, so
// it is pinned byte for byte; counts read from a file must never force a huge allocation.
#include "base/StreamUtils.h"
#include "base/u_Errors.h"
#include "common/TestHelpers.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Runs Write on a helper over a memory buffer and returns what it produced. QBuffer writes
// straight into the array, so nothing has to be flushed or closed before the return.
QByteArray Written(const std::function<void(TStreamHelper &)> &Write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TStreamHelper helper(&buffer);
    Write(helper);
    return bytes;
}

// The spaces only group the fields for the eye and are dropped: "02000000 4100" gives six bytes.
QByteArray FromHex(const char *Hex)
{
    return QByteArray::fromHex(QByteArray(Hex).replace(' ', ""));
}

} // namespace

TEST(TStreamHelper, WritesEachValueInItsLittleEndianLayout)
{
    // Numbers go lowest byte first, so -2 becomes FE FF FF FF. A string is a 32-bit count followed
    // by UTF-16 units, with no terminator. The count is in units, not bytes or visible characters:
    // "AB" stores 2 and four bytes, and the emoji, a pair of surrogates, stores 2 as well.
    struct Case {
        const char *Name;
        std::function<void(TStreamHelper &)> Write;
        const char *Hex;
    };
    const Case cases[] = {
        {"true", [](TStreamHelper &h) { h.WriteBool(true); }, "01"},
        {"false", [](TStreamHelper &h) { h.WriteBool(false); }, "00"},
        {"int -2", [](TStreamHelper &h) { h.WriteInt(-2); }, "FEFFFFFF"},
        {"int64", [](TStreamHelper &h) { h.WriteInt64(0x0102030405060708LL); }, "0807060504030201"},
        {"double 1.5", [](TStreamHelper &h) { h.WriteDouble(1.5); }, "000000000000F83F"},
        {"string AB", [](TStreamHelper &h) { h.WriteString(QStringLiteral("AB")); }, "02000000 4100 4200"},
        {"empty string", [](TStreamHelper &h) { h.WriteString(QString()); }, "00000000"},
        {"cyrillic string", [](TStreamHelper &h) { h.WriteString(QStringLiteral("Жк")); },
         "02000000 1604 3A04"},
        {"surrogate pair counts two units", [](TStreamHelper &h) { h.WriteString(QStringLiteral("😀")); },
         "02000000 3DD8 00DE"},
    };
    // Both sides are turned into spaced hex so that a mismatch shows readable bytes.
    for (const Case &c : cases)
        EXPECT_EQ(Written(c.Write).toHex(' '), FromHex(c.Hex).toHex(' ')) << c.Name;
}

TEST(TStreamHelper, ReadsAndWritesTheStoredSequenceByteForByte)
{
    QFile file(TestDataPath(QStringLiteral("stream_values.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // readAll left the position at the end; the typed reads below start over from the first byte.
    file.seek(0);

    TStreamHelper reader(&file);
    EXPECT_TRUE(reader.ReadBool());
    EXPECT_EQ(reader.ReadInt(), -2);
    EXPECT_EQ(reader.ReadInt64(), 0x0102030405060708LL);
    EXPECT_EQ(reader.ReadDouble(), 1.5);
    EXPECT_EQ(reader.ReadString(), QStringLiteral("AB"));
    // The free function takes over on the same device in mid-sequence, so the helper must not read
    // ahead or keep a position of its own.
    EXPECT_EQ(ReadStringFromStream(file), QStringLiteral("Жк"));
    QByteArray embedded;
    QBuffer embeddedBuffer(&embedded);
    embeddedBuffer.open(QIODevice::ReadWrite);
    reader.ReadStream(embeddedBuffer);
    EXPECT_EQ(embedded, QByteArray("xyz"));
    // The target is rewound after the copy, so it can be read from its start at once.
    EXPECT_EQ(embeddedBuffer.pos(), 0);
    EXPECT_EQ(reader.ReadString(), QString());
    // Reaching the end exactly shows that the calls together consumed every stored byte.
    EXPECT_TRUE(file.atEnd());

    // The calls repeat the order of the reads above, since the layout carries no tags to tell one
    // value from the next.
    const QByteArray rewritten = Written([](TStreamHelper &h) {
        h.WriteBool(true);
        h.WriteInt(-2);
        h.WriteInt64(0x0102030405060708LL);
        h.WriteDouble(1.5);
        h.WriteString(QStringLiteral("AB"));
        WriteStringToStream(QStringLiteral("Жк"), *h.Stream());
        QByteArray data("xyz");
        QBuffer source(&data);
        source.open(QIODevice::ReadOnly);
        source.seek(2); // the whole stream is written whatever its position
        h.WriteStream(source);
        EXPECT_TRUE(source.atEnd());
        h.WriteString(QString());
    });
    EXPECT_EQ(rewritten.toHex(' '), stored.toHex(' '));
}

TEST(TStreamHelper, ReadTakesAnyNonZeroByteAsTrueAndNonPositiveCountsAsEmpty)
{
    // The fields are a boolean 07, a string count of -5 and the integer 42. The boolean takes one
    // byte and the count four, so the position after the string is 5, and the integer is read from
    // there intact.
    QByteArray bytes = FromHex("07 FBFFFFFF 2A000000");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TStreamHelper reader(&buffer);
    EXPECT_TRUE(reader.ReadBool());
    EXPECT_EQ(reader.ReadString(), QString()); // count -5: nothing more is read
    EXPECT_EQ(buffer.pos(), 5);
    EXPECT_EQ(reader.ReadInt(), 42);
}

TEST(TStreamHelper, EmptyEmbeddedStreamIsFollowedByTheNextValue)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    TStreamHelper helper(&buffer);
    QBuffer empty;
    empty.open(QIODevice::ReadWrite);
    helper.WriteStream(empty);
    helper.WriteInt(7);
    // The empty stream is stored as an eight-byte count of zero; the integer 7 follows directly in
    // four bytes.
    EXPECT_EQ(bytes.toHex(), QByteArray("000000000000000007000000"));

    buffer.seek(0);
    QByteArray target("keep");
    QBuffer targetBuffer(&target);
    targetBuffer.open(QIODevice::ReadWrite);
    // Placed at the end of "keep" so that a stray write would show as extra text.
    targetBuffer.seek(4);
    helper.ReadStream(targetBuffer);
    EXPECT_EQ(target, QByteArray("keep"));
    // Only the count was consumed; reading on from 8 gives the 7.
    EXPECT_EQ(buffer.pos(), 8);
    EXPECT_EQ(helper.ReadInt(), 7);
}

TEST(TStreamHelper, ReadStreamAppendsAtTheTargetPositionAndRewinds)
{
    // An eight-byte count of 2, then the bytes "AB". Writing starts at the target's position and
    // overwrites what is there: from position 1 of "xyz" the x stays and "yz" becomes "AB".
    QByteArray bytes = FromHex("0200000000000000 4142");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QByteArray target("xyz");
    QBuffer targetBuffer(&target);
    targetBuffer.open(QIODevice::ReadWrite);
    targetBuffer.seek(1);
    TStreamHelper(&buffer).ReadStream(targetBuffer);
    EXPECT_EQ(target, QByteArray("xAB"));
    EXPECT_EQ(targetBuffer.pos(), 0);
}

TEST(TStreamHelper, DamagedCountsAndShortDataRaiseAReadError)
{
    // Each count is checked against what is left. A count of 3 needs six bytes but four remain; a
    // count of 1 needs two but one remains. The first count claims 2147483647 units and must fail
    // without that much memory being reserved. A negative count is an error for an embedded
    // stream, while for a string it means empty.
    struct Case {
        const char *Name;
        const char *Hex;
        std::function<void(TStreamHelper &)> Read;
    };
    // One target serves both embedded cases; its size at the end shows that neither wrote anything
    // before failing.
    QBuffer sink;
    sink.open(QIODevice::ReadWrite);
    const Case cases[] = {
        {"string count beyond the data", "FFFFFF7F 4100 4200", [](TStreamHelper &h) { h.ReadString(); }},
        {"string one unit short", "03000000 4100 4200", [](TStreamHelper &h) { h.ReadString(); }},
        {"string odd byte left", "01000000 41", [](TStreamHelper &h) { h.ReadString(); }},
        {"embedded count beyond the data", "FFFFFFFFFFFFFF7F 00",
         [&](TStreamHelper &h) { h.ReadStream(sink); }},
        {"negative embedded count", "FEFFFFFFFFFFFFFF", [&](TStreamHelper &h) { h.ReadStream(sink); }},
        {"truncated integer", "0102", [](TStreamHelper &h) { h.ReadInt(); }},
        {"truncated double", "00000000", [](TStreamHelper &h) { h.ReadDouble(); }},
        {"nothing left for a boolean", "", [](TStreamHelper &h) { h.ReadBool(); }},
    };
    for (const Case &c : cases) {
        QByteArray bytes = FromHex(c.Hex);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TStreamHelper reader(&buffer);
        // Caught by hand because the message is checked too: each kind of damage must give the
        // same text.
        try {
            c.Read(reader);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EQvError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Ошибка чтения потока")) << c.Name;
        }
    }
    EXPECT_EQ(sink.size(), 0);
}

TEST(TStreamHelper, WritingToAReadOnlyDeviceRaises)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TStreamHelper helper(&buffer);
    // The device refuses the write, and the helper turns that into an exception so that a value is
    // not lost silently.
    EXPECT_THROW(helper.WriteInt(1), EQvError);
}

TEST(Base64, BreaksLinesAfter76CharactersWithCrLf)
{
    QByteArray data;
    // The values 0 to 199 include the zero byte and bytes above 127, which must survive the round
    // trip.
    for (int i = 0; i < 200; ++i)
        data += char(i);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const QString text = StreamToBase64(buffer);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // Every 3 bytes give 4 characters and the last 2 are padded to 4, so 67 groups make 268. Three
    // full lines take 228 and leave 40. A line break after the last line would show up here as a
    // fifth, empty part.
    ASSERT_EQ(lines.size(), 4); // 200 bytes give 268 characters
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(lines[1].size(), 76);
    EXPECT_EQ(lines[2].size(), 76);
    EXPECT_EQ(lines[3].size(), 40);
    EXPECT_EQ(lines.join(QString()), QString::fromLatin1(data.toBase64()));

    QByteArray decoded;
    QBuffer out(&decoded);
    out.open(QIODevice::WriteOnly);
    // The decoder gets the text with its line breaks and has to skip them.
    Base64ToStream(text, out);
    EXPECT_EQ(decoded, data);
}

TEST(Base64, EncodesFromTheCurrentPositionAndPadsShortData)
{
    // Skip is the position set before encoding, and bytes before it are left out: "xxM" from 2
    // encodes only "M", giving "TQ==". A buffer already at its end gives an empty text without a
    // line break.
    struct Case {
        QByteArray Data;
        int Skip;
        const char *Text;
    };
    const Case cases[] = {
        {"xxM", 2, "TQ=="},
        {"xxMa", 2, "TWE="},
        {"Man", 0, "TWFu"},
        {"abc", 3, ""},
    };
    for (const Case &c : cases) {
        QByteArray data = c.Data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(c.Skip);
        EXPECT_EQ(StreamToBase64(buffer), QString::fromLatin1(c.Text)) << c.Data.constData();
    }
}

TEST(Base64, DecodingWritesAtThePositionAndRejectsBadText)
{
    QByteArray target("12");
    QBuffer buffer(&target);
    buffer.open(QIODevice::ReadWrite);
    buffer.seek(2);
    // The line break falls inside a group of four characters and is dropped before decoding. The
    // three bytes land after "12", at the position set above.
    Base64ToStream(QStringLiteral("TW\r\nFu"), buffer);
    EXPECT_EQ(target, QByteArray("12Man"));
    // "TW" ahead of the star could be decoded by itself, yet the target stays unchanged: bad text
    // is rejected before anything is written.
    EXPECT_THROW(Base64ToStream(QStringLiteral("TW*u"), buffer), EQvError);
    EXPECT_THROW(Base64ToStream(QStringLiteral("ТЕКСТ"), buffer), EQvError);
    EXPECT_EQ(target, QByteArray("12Man"));
}
