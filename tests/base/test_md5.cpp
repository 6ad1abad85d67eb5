/*
 * Checks the MD5 functions against published digests, in one call and byte by byte through a
 * context, then takes the one-call result as the reference for digesting a QIODevice. The stream
 * tests also expect the device back at its earlier position, both on success and when a read error
 * makes MD5Stream throw.
 */
#include "base/md5.h"
#include "base/u_Errors.h"

#include <QBuffer>
#include <gtest/gtest.h>

// The test suite of RFC 1321, appendix A.5.
TEST(MD5, GivesThePublishedDigestsInUpperCase)
{
    const struct {
        const char *text;
        const char *digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QByteArray text(c.text);
        EXPECT_EQ(MD5DigestToStr(MD5Buffer(text.constData(), text.size())), QByteArray(c.digest));

        // The same digest when the bytes arrive in pieces.
        TMD5Context context;
        MD5Init(context);
        for (char ch : text)
            MD5Update(context, &ch, 1);
        EXPECT_EQ(MD5DigestToStr(MD5Final(context)), QByteArray(c.digest));
    }
}

TEST(MD5Stream, DigestsTheWholeStreamAndRestoresItsPosition)
{
    // Longer than one read block, so the reading loop goes round.
    QByteArray data;
    // 31 is odd, so the low byte takes all 256 values before repeating: 0, 31, 62 and so on, with
    // i = 9 giving 279, stored as 23.
    for (int i = 0; i < 10000; ++i)
        data.append(char(i * 31));
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // From the middle, a digest of only the remaining 5000 bytes would differ from that of the
    // whole buffer.
    buffer.seek(5000);
    EXPECT_EQ(MD5Stream(buffer), MD5Buffer(data.constData(), data.size()));
    EXPECT_EQ(buffer.pos(), 5000);

    QByteArray empty;
    QBuffer none(&empty);
    ASSERT_TRUE(none.open(QIODevice::ReadOnly));
    EXPECT_EQ(MD5DigestToStr(MD5Stream(none)), QByteArray("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(none.pos(), 0);
}

namespace {
// A seekable device whose reads fail after the first block.
class TFailingDevice : public QIODevice {
public:
    bool isSequential() const override { return false; }
    qint64 size() const override { return 100000; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // A read starting at 0 or 123 succeeds; once the position reaches 4096, -1 reports an
        // error to QIODevice, well before the 100000 bytes size() promises.
        if (pos() >= 4096)
            return -1;
        std::fill(data, data + maxSize, 'x');
        return maxSize;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
};
} // namespace

TEST(MD5Stream, RestoresThePositionWhenReadingFails)
{
    TFailingDevice device;
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    // Neither the start nor a place where reading fails, so only a real restore gives 123 again.
    device.seek(123);
    EXPECT_THROW(MD5Stream(device), EQvError);
    EXPECT_EQ(device.pos(), 123);
}
