// Whole XML documents: hostile text, saving, and reading a large file one child of the root at a
// time.
#include "base/u_Errors.h"
#include "base/xml/u_XmlDocument.h"
#include "base/xml/u_XmlValues.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>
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
    XmlSaveDocument(doc, name, XmlDefaultLimits());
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

    // A child holding an element of its own name, or its end tag quoted in a comment, ends
    // where its own end tag is (a project's variants are named as the root).
    write("<R><R><!-- </R> --><R/></R></R>");
    TXmlFileChildren quoted(name);
    ASSERT_TRUE(quoted.Split());
    ASSERT_EQ(quoted.Children().size(), 1u);
    ASSERT_TRUE(quoted.Parse(0, parsed));
    EXPECT_STREQ(parsed.Doc.document_element().last_child().name(), "R");
    // A child whose end tag does not match its start is not taken as well-formed.
    write("<Root><A><B></A></B></Root>");
    TXmlFileChildren crossed(name);
    EXPECT_FALSE(crossed.Split() && crossed.Parse(0, parsed));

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

// Wherever the 64-byte steps of the scan cut the text (the padding moves every mark across
// them), each child is found whole: quoted values holding '>', "/>", '<' in a CDATA section and
// the other kind of quote, children nested under their own name, end tags in comments, CDATA
// sections and processing instructions. Every child reads as the same element the whole
// document holds.
TEST(XmlFileChildren, FindsEachChildWholeWhereverTheTextIsCut)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("doc.xml"));
    for (int pad = 0; pad < 140; pad += 3) {
        const std::string x(size_t(pad), 'x');
        const std::string gt(size_t(pad % 70), '>');
        const std::string text = "<?xml version=\"1.0\"?>\n<Root>\n"
                                 "  <A v=\"" +
                                 x +
                                 "\" w='a\"b>c' u=\"it's/>\"/>\n"
                                 "  <B n=\"1\"><B a='" +
                                 gt + "' b=\"" + gt +
                                 "'\"><!-- </B> <B> -->"
                                 "<![CDATA[</B><B " +
                                 x +
                                 ">]]><?pi </B>?></B><B/>text > x \" y ' z</B>\n"
                                 "  <C x=\"" +
                                 gt + "\" y='" + x + "\"'></C><D/><E q=\"/\">" + x +
                                 "</E  >\n"
                                 "</Root>\n";
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.data(), qint64(text.size()));
        file.close();

        pugi::xml_document whole;
        ASSERT_TRUE(whole.load_string(text.c_str()));
        std::vector<std::string> expected;
        for (pugi::xml_node child : whole.document_element().children()) {
            if (child.type() != pugi::node_element)
                continue;
            std::ostringstream out;
            child.print(out);
            expected.push_back(out.str());
        }

        TXmlFileChildren split(name);
        ASSERT_TRUE(split.Split()) << "pad " << pad;
        std::vector<std::string> children;
        for (int i = 0; i < int(split.Children().size()); ++i) {
            TXmlFileChildren::TParsed parsed;
            EXPECT_TRUE(split.Parse(i, parsed)) << "pad " << pad << ", child " << i;
            std::ostringstream out;
            parsed.Doc.document_element().print(out);
            children.push_back(out.str());
        }
        EXPECT_EQ(children, expected) << "pad " << pad;
    }
}
