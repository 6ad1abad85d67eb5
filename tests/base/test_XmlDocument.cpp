// Whole XML documents: hostile text, saving, and reading a large file one child of the root at a
// time.
#include "base/u_Errors.h"
#include "base/xml/u_XmlDocument.h"
#include "base/xml/u_XmlValues.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(XmlParseDocument, RejectsBrokenTextAndNeverFetchesEntities)
{
    pugi::xml_document doc;
    EXPECT_THROW(XmlParseDocument(doc, QByteArray("<a><b></a>")), EQvError);
    EXPECT_THROW(XmlParseDocument(doc, QByteArray("")), EQvError);
    EXPECT_THROW(XmlParseDocument(doc, QByteArray("just text")), EQvError);
    // A DOCTYPE is skipped; an external entity is never resolved.
    XmlParseDocument(doc, QByteArray(R"(<?xml version="1.0"?>
        <!DOCTYPE r [<!ENTITY x SYSTEM "file:///etc/passwd">]>
        <r v="&x;">&x;</r>)"));
    EXPECT_EQ(QString::fromUtf8(doc.document_element().child_value()), QStringLiteral("&x;"));
}

TEST(XmlSaveDocument, WritesUtf8WithDeclarationAndTabIndentation)
{
    QTemporaryDir dir;
    pugi::xml_document doc;
    XmlInitDocument(doc);
    XmlWriteText(doc.append_child("FireModel").append_child("A"), "Name", QStringLiteral("Этаж"));
    const QString name = dir.filePath(QStringLiteral("fireModel.xml"));
    XmlSaveDocument(doc, name);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    EXPECT_TRUE(bytes.contains("\n\t<A Name=\"" + QStringLiteral("Этаж").toUtf8() + "\" />"));
}

TEST(XmlFileChildren, SplitsTheRootsChildrenAndRefusesWhatItCannotSplit)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("doc.xml"));
    const auto write = [&](const QByteArray &AText) {
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AText);
    };
    write("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- x --><Root a=\"1\">\n"
          "  <A v=\"a>b\" w='/>'/>text<!-- <B> --><B><B2/><Bx></Bx></B  >\n  "
          "<![CDATA[<C>]]><C></C>\n</Root>\n");
    TXmlFileChildren file(name);
    ASSERT_TRUE(file.Split());
    std::vector<std::string> names;
    for (const auto &child : file.Children())
        names.push_back(child.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(file.Find("b"), 1);
    EXPECT_EQ(file.Find("D"), -1);
    TXmlFileChildren::TParsed parsed;
    ASSERT_TRUE(file.Parse(0, parsed));
    EXPECT_STREQ(parsed.Doc.document_element().attribute("v").value(), "a>b");
    ASSERT_TRUE(file.Parse(1, parsed));
    EXPECT_STREQ(parsed.Doc.document_element().first_child().next_sibling().name(), "Bx");

    // A child cut at an end tag quoted in a comment: where the rest looks like the root's end
    // (a child named as the root, as a project's variants are), the split passes and the child's
    // text is not well-formed on its own; otherwise the split itself refuses.
    write("<R><R><!-- </R> --></R></R>");
    TXmlFileChildren quoted(name);
    ASSERT_TRUE(quoted.Split());
    EXPECT_FALSE(quoted.Parse(0, parsed));
    write("<Root><A><A></A></A></Root>");
    EXPECT_FALSE(TXmlFileChildren(name).Split());

    for (const char *refused : {
             "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Root><A/></Root>",
             "<!DOCTYPE Root><Root><A/></Root>",
             "<Root/>",
             "<Root></Root>",
             "<Root><A></Root>",
             "<Root><A/>",
             "",
         }) {
        write(refused);
        TXmlFileChildren other(name);
        EXPECT_FALSE(other.Split()) << refused;
    }
    QByteArray utf16("\xFF\xFE<\0R\0/\0>\0", 10);
    write(utf16);
    EXPECT_FALSE(TXmlFileChildren(name).Split());
}
