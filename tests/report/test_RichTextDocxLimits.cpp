// What a rich text becomes in WordprocessingML is bounded as it is written: a long text goes in
// pieces no longer than a value may be (never cutting a character in two), and a body past the
// limit it is given is given up.
#include "report/RichTextDocx.h"
#include "report/RtfReader.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace {

// The texts of the run's pieces, in order.
QStringList RtPieces(const rich::TDocxFragment &AFragment)
{
    const QByteArray xml = "<b " + rich::DocxNamespaces() + ">" + AFragment.Body + "</b>";
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    QStringList pieces;
    for (const pugi::xpath_node &t : doc.select_nodes("//w:r/w:t"))
        pieces << QString::fromUtf8(t.node().child_value());
    return pieces;
}

} // namespace

TEST(RichTextDocxLimits, ALongTextGoesInPiecesThatKeepEveryCharacterWhole)
{
    // 300,000 characters, a pair of surrogates (a character beyond the first plane) across the
    // place where the first piece would end.
    QString text = QString(262'143, u'а') + QString::fromUcs4(U"\U0001F600") + QString(37'855, u'б');
    rich::TDocument doc = rich::ReadRtf("{\\rtf1\\ansi x\\par}");
    doc.Sections.front().Blocks.front().Para.front().Items.front().Text = text;
    const QStringList pieces = RtPieces(rich::ToWordprocessingML(doc));
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(pieces.join(QString()), text);
    EXPECT_EQ(pieces[0].size(), 262'143);
    EXPECT_TRUE(pieces[1].startsWith(QString::fromUcs4(U"\U0001F600")));
    // A short text stays one piece.
    doc.Sections.front().Blocks.front().Para.front().Items.front().Text = QStringLiteral("коротко");
    EXPECT_EQ(RtPieces(rich::ToWordprocessingML(doc)), QStringList{QStringLiteral("коротко")});
}

TEST(RichTextDocxLimits, ABodyPastItsLimitIsGivenUp)
{
    const rich::TDocument doc = rich::ReadRtf("{\\rtf1 " + QByteArray("\\par ").repeated(10'000) + "}");
    rich::TDocxOptions options;
    const rich::TDocxFragment whole = rich::ToWordprocessingML(doc, options);
    EXPECT_FALSE(whole.TooLarge);
    options.MaxBodyBytes = whole.Body.size() - 1;
    const rich::TDocxFragment cut = rich::ToWordprocessingML(doc, options);
    EXPECT_TRUE(cut.TooLarge);
    EXPECT_TRUE(cut.Body.isEmpty());
    options.MaxBodyBytes = whole.Body.size();
    EXPECT_EQ(rich::ToWordprocessingML(doc, options).Body, whole.Body);
}
