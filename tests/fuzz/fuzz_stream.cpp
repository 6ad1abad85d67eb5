// The binary stream helpers under the readers of the result file and the old project file: the
// first two bytes pick up to five reads, the rest of the input is the stream they read from.
// Every read either gives a value or refuses with EQvError; a count read from the stream must
// not make the helper allocate far beyond what the stream holds (the fuzzer's memory limit).
#include "FuzzCommon.h"

#include "base/StreamUtils.h"

#include <QBuffer>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize < 2)
        return 0;
    // Five steps, chosen by the first two bytes taken three bits at a time.
    const uint32_t steps = uint32_t(AData[0]) | (uint32_t(AData[1]) << 8);
    QBuffer stream;
    stream.setData(reinterpret_cast<const char *>(AData) + 2, qsizetype(ASize) - 2);
    stream.open(QIODevice::ReadOnly);
    TStreamHelper helper(&stream);
    for (int i = 0; i < 5; ++i) {
        const int op = int((steps >> (3 * i)) & 7u);
        bool refused = false;
        qvfuzz::Read([&] {
            refused = true;
            switch (op) {
            case 0:
                (void)helper.ReadBool();
                break;
            case 1:
                (void)helper.ReadInt();
                break;
            case 2:
                (void)helper.ReadInt64();
                break;
            case 3:
                (void)helper.ReadDouble();
                break;
            case 4:
                (void)helper.ReadString();
                break;
            case 5: {
                QBuffer embedded;
                embedded.open(QIODevice::ReadWrite);
                helper.ReadStream(embedded);
                // The embedded bytes are the rest of a result file: read them as such.
                TStreamHelper inner(&embedded);
                (void)inner.ReadString();
                (void)inner.ReadInt64();
                break;
            }
            case 6: {
                // Base64 text as embedded in XML; what it decodes to encodes and decodes back
                // to the same bytes.
                const QString text = QString::fromLatin1(stream.read(256));
                QBuffer decoded;
                decoded.open(QIODevice::ReadWrite);
                Base64ToStream(text, decoded);
                decoded.seek(0);
                QBuffer again;
                again.open(QIODevice::ReadWrite);
                Base64ToStream(StreamToBase64(decoded), again);
                if (again.data() != decoded.data())
                    qvfuzz::Finding("base64", QStringLiteral("decoded bytes do not survive a round trip"));
                break;
            }
            default:
                (void)ReadStringFromStream(stream);
                break;
            }
            refused = false;
        });
        if (refused)
            break;
    }
    return 0;
}
