// The streamed XML writer: the same bytes as pugixml's printer, delivery to a sink in pieces,
// and handles of closed elements.
#include "base/u_Errors.h"
#include "base/xml/u_XmlDocument.h"
#include "base/xml/u_XmlStream.h"
#include "base/xml/u_XmlValues.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One small document with what the printer treats specially: late attributes after children,
// text elements, empty elements, escaping of every control character and of markup, UTF-8.
void WriteSample(TXmlOut ADoc)
{
    std::string all;
    for (int c = 1; c < 128; ++c)
        all.push_back(char(c));
    TXmlOut root = ADoc.append_child("Root");
    XmlWriteInt(root, "A", 1);
    TXmlOut item = root.append_child("Item");
    XmlWriteText(item, "Name", QStringLiteral("Комната <1> & \"2\" 'x'"));
    TXmlOut bounds = item.append_child("Bounds");
    XmlWritePoint(bounds, "Point", QPoint(-1, 2));
    XmlWritePoint(bounds, "Point", QPoint(3, 4));
    XmlWriteReal(item, "Height", 0.005);
    XmlWriteBool(item, "Fire", true);
    TXmlOut text = item.append_child("Text");
    text.SetText(all.c_str());
    XmlWriteText(text, "Late", QStringLiteral("после текста"));
    XmlWriteText(root.append_child("Empty"), "All", QString::fromLatin1(all.c_str()));
    root.append_child("Bare");
    XmlWriteText(root, "Z", QStringLiteral("\t\r\n"));
}

} // namespace

TEST(TXmlStream, PrintsTheSameBytesAsTheTreeReadableAndCompact)
{
    for (const bool readable : {true, false}) {
        pugi::xml_document doc;
        XmlInitDocument(doc);
        WriteSample(doc);
        TXmlStream stream(readable);
        stream.Declaration();
        WriteSample(stream.Document());
        stream.Finish();
        const QByteArray tree = XmlDocumentBytes(doc, readable);
        EXPECT_EQ(QByteArray::fromStdString(stream.Data()), tree) << "readable " << readable;
        // And it reads back to the same values.
        pugi::xml_document back;
        XmlParseDocument(back, tree);
        EXPECT_EQ(XmlReadText(XmlChild(back.document_element(), "Item"), "Name"),
                  QStringLiteral("Комната <1> & \"2\" 'x'"));
    }
}

TEST(TXmlStream, SinkReceivesTheWholeTextInPieces)
{
    QByteArray received;
    int calls = 0;
    {
        TXmlStream stream(true, [&](const char *AData, size_t ASize) {
            received.append(AData, qsizetype(ASize));
            ++calls;
        });
        stream.Declaration();
        TXmlOut root = stream.BeginStreamedRoot("Root");
        for (int i = 0; i < 40000; ++i) {
            TXmlOut item = root.append_child("Item");
            XmlWritePoint(item, "Point", QPoint(i, i));
            XmlWriteInt(item, "Index", i); // after a child
        }
        stream.Finish();
    }
    EXPECT_GT(calls, 1);
    EXPECT_TRUE(received.endsWith(
        "\t<Item Index=\"39999\">\n\t\t<Point X=\"39999\" Y=\"39999\" />\n\t</Item>\n</Root>\n"));
    pugi::xml_document doc;
    XmlParseDocument(doc, received);
    EXPECT_EQ(XmlElementCount(doc.document_element()), 40000);
}

TEST(TXmlStream, StaleHandleIsRefused)
{
    TXmlStream stream(true);
    TXmlOut root = stream.Document().append_child("Root");
    TXmlOut first = root.append_child("A");
    root.append_child("B"); // closes A
    EXPECT_THROW(XmlWriteInt(first, "X", 1), EQvAssertion);
}
