// What the report counts of a piece of a document before putting it in: its story characters
// (text in UTF-16 units, one for each paragraph, cell, row, tab and break), the levels of its
// elements and its XML nodes, each figure counted by hand.
#include "report/WordRtfImpl.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace {

struct TMeasureCase {
    const char *Xml;
    qint64 StoryChars;
    int Depth;
    qint64 Nodes;
};

TEST(WordTreeMeasures, StoryDepthAndNodesOfABlock)
{
    const TMeasureCase cases[] = {
        // p + "Да" + tab + "нет"; p r t "Да" tab t "нет".
        {"<w:p><w:r><w:t>Да</w:t><w:tab/><w:t>нет</w:t></w:r></w:p>", 7, 3, 7},
        // r: "ab" + cr; r t "ab" cr.
        {"<w:r><w:t>ab</w:t><w:cr/></w:r>", 3, 2, 4},
        // tr + tc + p + br + "ё 😀" (the last a pair of units); w:trPr and x:p count no
        // character. Nodes: 9 elements, 2 attributes, 1 text.
        {"<w:tbl><w:tr><w:trPr/><w:tc><w:p w:rsidR=\"00A1\"><w:r><w:br/>"
         "<w:t xml:space=\"preserve\">ё 😀</w:t></w:r></w:p><x:p/></w:tc></w:tr></w:tbl>",
         8, 6, 12},
    };
    for (const TMeasureCase &c : cases) {
        SCOPED_TRACE(c.Xml);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.Xml));
        EXPECT_EQ(wordml::StoryCharsOf(doc), c.StoryChars);
        const auto [depth, nodes] = wordml::ElementDepthAndNodes(doc.first_child());
        EXPECT_EQ(depth, c.Depth);
        EXPECT_EQ(nodes, c.Nodes);
        EXPECT_EQ(depth, wordml::ElementDepth(doc.first_child()));
        EXPECT_EQ(nodes, wordml::XmlNodeCount(doc.first_child()));
    }
}

} // namespace
