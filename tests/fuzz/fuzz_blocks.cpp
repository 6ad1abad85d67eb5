// The source-data blocks of an assessment as adding one reads them, chosen by the first byte: 0 a
// zone-model source export ".xqrepsrc", 1 a PNG picture, 2 a BMP picture, 3 a JPEG picture. A
// picture block that was accepted decodes again from what the block keeps; an export that was
// accepted prints and parses again.
#include "FuzzCommon.h"

#include "base/xml/u_XmlDocument.h"
#include "risk/uGeneralProject.h"

#include <QImage>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(true);
    qvfuzz::WorkDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize == 0)
        return 0;
    static const char *const names[] = {"input.xqrepsrc", "input.png", "input.bmp", "input.jpg"};
    const QString input = qvfuzz::InputFile(QString::fromLatin1(names[AData[0] % 4]), AData + 1, ASize - 1);
    TBlockXmlList blocks;
    bool added = false;
    qvfuzz::Read([&] {
        blocks.Add(input);
        added = true;
    });
    if (!added)
        return 0;
    if (blocks.Count() != 1)
        qvfuzz::Finding("block list does not hold the block", QString::number(blocks.Count()));
    TBlockXml &block = *blocks.Items(0);
    try {
        if (block.IsImageOnly) {
            if (block.CreatePictureFromImage().isNull())
                qvfuzz::Finding("accepted picture decodes empty", block.ShortFileName());
        } else {
            pugi::xml_document again;
            XmlParseDocument(again, XmlDocumentBytes(block.Xml(), false));
        }
    } catch (const EQvError &e) {
        qvfuzz::Finding("accepted block does not read again", e.message());
    }
    return 0;
}
