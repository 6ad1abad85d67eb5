// What an XML document may become: its text is measured against the reader's limits (depth,
// nodes, value sizes, bytes) before a tree is built, so that a small file cannot become gigabytes
// of tree or a walk deeper than the stack; the refusal names the reason in Russian.
#include "XmlScanPaths.h"

#include "base/u_Errors.h"
#include "base/xml/u_XmlDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

QByteArray Nested(int ALevels, const QByteArray &AInside = QByteArray())
{
    return QByteArray("<a>").repeated(ALevels) + AInside + QByteArray("</a>").repeated(ALevels);
}

QString Over(const QByteArray &AText, const TXmlLimits &ALimits)
{
    return XmlOverLimits(AText.constData(), size_t(AText.size()), ALimits);
}

} // namespace

TEST(XmlLimits, MeasuresDepthNodesAndValuesAsTheParserWouldBuildThem)
{
    static constexpr const char *longValues[] = {"Picture", "*Rtf"};
    const TXmlLimits limits{1024, 10, 4, 16, longValues, 32};
    const QString depth = QStringLiteral("вложенность элементов XML глубже допустимых 4 уровней");
    const QString nodes = QStringLiteral("в документе больше 10 узлов XML");
    struct TCase {
        const char *Name;
        QByteArray Text;
        QString Reason; // empty: within the limits
    };
    const TCase cases[] = {
        {"four levels", Nested(4), QString()},
        {"five levels", Nested(5), depth},
        {"an empty element is a level too", Nested(4, "<b/>"), depth},
        {"siblings are no deeper", "<r>" + QByteArray("<a></a>").repeated(5) + "</r>", QString()},
        {"nor are empty siblings", "<r>" + QByteArray("<a />").repeated(5) + "</r>", QString()},
        // Elements, attributes and pieces of text count; end tags do not.
        {"ten nodes", "<r a=\"1\" b=\"2\">t<c/>u<d e='3'/>v</r>", QString()},
        {"eleven nodes", "<r a=\"1\" b=\"2\">t<c/>u<d e='3' f='4' g='5'/>v</r>", nodes},
        // Markup inside quoted values, comments and sections is no markup.
        {"quoted markup", "<r v=\"<a><a><a><a><a>\" w='>'/>", QString()},
        {"markup in a comment", "<r><!--<a><a><a><a><a>--></r>", QString()},
        {"markup in a section", "<r><![CDATA[<a><a><a><a><a>]]></r>", QString()},
        {"a declaration with brackets",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"a>b\"><!-- ] > -->]><r/>", QString()},
        // Text and attribute values: 16 bytes, 32 for the long names.
        {"a value of 16", "<Name>1234567890123456</Name>", QString()},
        {"a value of 17", "<Name>12345678901234567</Name>",
         QStringLiteral("значение «Name» размером 17 байт больше допустимых 16 байт")},
        {"pieces of one value together", "<Name>123456<!--x-->789012<![CDATA[34567]]></Name>",
         QStringLiteral("значение «Name» размером 17 байт больше допустимых 16 байт")},
        {"an attribute's value", "<r Name=\"12345678901234567\"/>",
         QStringLiteral("значение «Name» размером 17 байт больше допустимых 16 байт")},
        {"a long name", "<Picture>" + QByteArray(32, 'p') + "</Picture>", QString()},
        {"a long name's limit", "<picture>" + QByteArray(33, 'p') + "</picture>",
         QStringLiteral("значение «picture» размером 33 байт больше допустимых 32 байт")},
        {"a pattern's end", "<r TasksRtf=\"" + QByteArray(32, 'p') + "\"/>", QString()},
        {"the text of an inner element is its own", "<Picture><a>12345678901234567</a></Picture>",
         QStringLiteral("значение «a» размером 17 байт больше допустимых 16 байт")},
        // What cannot be measured to its end counts every "<" as an element with its text and every
        // "=" as an attribute: what a parser builds before it fails is bounded too.
        {"an unclosed tag", "<r><a/><a/><a b=\"", QString()},
        {"an unclosed tag with more", "<r><a/><a/><a b=\"<<<<x=", nodes},
        {"the whole text", QByteArray(1025, ' '),
         QStringLiteral("документ размером 2 КБ больше допустимых 1 КБ")},
    };
    // Wherever the steps of the scan cut the text: blanks before it move every mark across them.
    for (const bool wide : XmlScanPaths) {
        const TXmlScanPath path(wide);
        for (int pad = 0; pad < 140; pad += 3)
            for (const TCase &c : cases)
                EXPECT_EQ(Over(QByteArray(pad, ' ') + c.Text, limits).toStdString(), c.Reason.toStdString())
                    << c.Name << ", " << pad << " blanks before";
    }
}

// What the tree takes (the text and each node at its bytes) and all values together have bounds of
// their own: a small file cannot hold a tree of gigabytes, nor many values each within its own limit
// strings of gigabytes together. Pieces of text that are only blanks are no nodes and no values.
TEST(XmlLimits, BoundsTheTreeAndTheValuesTogether)
{
    const auto tree = [](const QByteArray &AText, qint64 AMax) {
        return Over(AText, TXmlLimits{0, 0, 0, 0, {}, 0, AMax, 0});
    };
    const auto values = [](const QByteArray &AText, qint64 AMax) {
        return Over(AText, TXmlLimits{0, 0, 0, 0, {}, 0, 0, AMax});
    };
    const QByteArray elements = "<r>" + QByteArray("<a/>").repeated(100) + "</r>";
    const qint64 elementsTree = elements.size() + 101 * XmlNodeBytes;
    EXPECT_EQ(tree(elements, elementsTree), QString());
    EXPECT_EQ(tree(elements, elementsTree - 1),
              QStringLiteral("документ XML занял бы в памяти больше допустимых %1 КБ")
                  .arg(elementsTree / 1024 + 1));
    const QByteArray attributes = "<r a=\"1\" b=\"2\">x</r>";
    const qint64 attributesTree = attributes.size() + 2 * XmlNodeBytes + 2 * XmlAttributeBytes;
    EXPECT_EQ(tree(attributes, attributesTree), QString());
    EXPECT_EQ(
        tree(attributes, attributesTree - 1),
        QStringLiteral("документ XML занял бы в памяти больше допустимых %1 байт").arg(attributesTree - 1));
    const QByteArray blanks = "<r>\n\t<a/>\n\t<a/>\n</r>";
    EXPECT_EQ(tree(blanks, blanks.size() + 3 * XmlNodeBytes), QString()) << "blanks";

    const QByteArray text = "<r a=\"12345\">\n\t<b c='123456'>12<![CDATA[3]]></b>\n</r>";
    EXPECT_EQ(values(text, 14), QString());
    EXPECT_EQ(values(text, 13), QStringLiteral("значения XML вместе больше допустимых 13 байт"));
    EXPECT_EQ(values("<r>" + QByteArray("<a v=\"1234\"/>").repeated(1000) + "</r>", 4000), QString());
    EXPECT_EQ(values("<r>" + QByteArray("<a v=\"1234\"/>").repeated(1001) + "</r>", 4000),
              QStringLiteral("значения XML вместе больше допустимых 4 КБ"));
}

// The parser reads UTF-16 too: its markup is measured just as well.
TEST(XmlLimits, MeasuresWideText)
{
    const TXmlLimits limits{0, 100, 4, 0, {}, 0};
    for (const bool bigEndian : {false, true}) {
        for (const int levels : {4, 5}) {
            const QString text = QString::fromLatin1(Nested(levels, "x"));
            QByteArray wide;
            for (const QChar c : QStringLiteral("\uFEFF") + text) {
                const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
                wide.append(bigEndian ? high : low).append(bigEndian ? low : high);
            }
            EXPECT_EQ(Over(wide, limits).isEmpty(), levels == 4)
                << bigEndian << " " << levels << " " << Over(wide, limits).toStdString();
        }
    }
}

TEST(XmlLimits, DocumentsOverTheirLimitsAreRefusedBeforeATreeIsBuilt)
{
    const TXmlLimits limits{0, 1000, 256, 0, {}, 0};
    pugi::xml_document doc;
    XmlParseDocument(doc, "<keep/>");
    try {
        XmlParseDocument(doc, Nested(20000), limits);
        ADD_FAILURE() << "20,000 levels read";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral(
                      "Документ XML не прочитан: вложенность элементов XML глубже допустимых 256 уровней."));
    }
    EXPECT_FALSE(doc.document_element()) << "nothing of the refused document or the one before";
    EXPECT_THROW(XmlParseDocument(doc, "<r>" + QByteArray("<a/>").repeated(1000) + "</r>", limits), EQvError);
    XmlParseDocument(doc, "<r>" + QByteArray("<a/>").repeated(999) + "</r>", limits);
    EXPECT_EQ(std::distance(doc.document_element().begin(), doc.document_element().end()), 999);
    // Within its limits a broken document keeps its parser's reason.
    EXPECT_THROW(XmlParseDocument(doc, "<a><b></a>", limits), EQvError);

    // The default limits hold a million small elements and refuse four million.
    XmlParseDocument(doc, "<r>" + QByteArray("<a/>").repeated(1'000'000) + "</r>");
    EXPECT_THROW(XmlParseDocument(doc, "<r>" + QByteArray("<a/>").repeated(4'000'000) + "</r>"), EQvError);
}

TEST(XmlLimits, FilesAreRefusedUnreadOverTheirSizeAndNeverReadFromADevice)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("big.xml"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<r/>");
    file.close();
    ASSERT_TRUE(QFile::resize(name, 3 * 1024 * 1024)); // a sparse file: nothing is read of it
    const TXmlLimits limits{2 * 1024 * 1024, 1000, 256, 0, {}, 0};
    pugi::xml_document doc;
    try {
        XmlLoadDocument(doc, name, limits);
        ADD_FAILURE() << "read";
    } catch (const EQvError &e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Файл \"%1\" не прочитан: файл размером 3 МБ больше допустимых 2 МБ.").arg(name));
    }
    EXPECT_EQ(XmlLoadWithin(doc, name, limits), QStringLiteral("файл размером 3 МБ больше допустимых 2 МБ"));
    // A device never ends: refused at once.
    if (QFileInfo::exists(QStringLiteral("/dev/zero")))
        EXPECT_EQ(XmlLoadWithin(doc, QStringLiteral("/dev/zero"), limits),
                  QStringLiteral("это не обычный файл"));
    // Over the other limits the reason is the measure's; a broken file keeps the parser's.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Nested(300));
    file.close();
    EXPECT_EQ(XmlLoadWithin(doc, name, limits),
              QStringLiteral("вложенность элементов XML глубже допустимых 256 уровней"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<a><b></a>");
    file.close();
    EXPECT_TRUE(XmlLoadWithin(doc, name, limits).startsWith(QStringLiteral("ошибка разбора XML (позиция ")));
}

// A child read on its own is held to the limits the reader gives, measured by the split before any
// child is parsed.
TEST(XmlLimits, AChildOfALargeFileIsHeldToItsLimits)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("doc.xml"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Root><Small/><Deep>" + Nested(70) + "</Deep></Root>");
    file.close();
    const TXmlLimits limits{0, 1000, 64, 0, {}, 0};
    TXmlFileChildren children(name, limits);
    try {
        children.Split();
        ADD_FAILURE() << "the deep child split";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral(
                      "Элемент «Deep» не прочитан: вложенность элементов XML глубже допустимых 64 уровней."));
    }
    EXPECT_TRUE(children.Children().empty());
}

// Split, the file as a whole is held to its own limits in the same pass: its size, its values over
// all children together, and the split's own list (the root and one node for each child).
TEST(XmlLimits, ASplitFileIsHeldAsAWhole)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("doc.xml"));
    const auto write = [&](const QByteArray &AText) {
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(AText);
    };
    const auto split = [&](const TXmlLimits &AChild, const TXmlLimits &AFile) {
        TXmlFileChildren children(name, AChild, AFile);
        try {
            return children.Split() ? QString::number(children.Children().size()) : QStringLiteral("false");
        } catch (const EQvError &e) {
            return e.message();
        }
    };
    const TXmlLimits child{0, 0, 64, 0, {}, 0, 0, 8};
    write("<R v=\"1\">\n" + QByteArray("<A v=\"123456\"/>\n").repeated(3) + "</R>\n");
    EXPECT_EQ(split(child, TXmlLimits{0, 0, 0, 0, {}, 0, 0, 19}), QStringLiteral("3"));
    EXPECT_EQ(
        split(child, TXmlLimits{0, 0, 0, 0, {}, 0, 0, 18}),
        QStringLiteral("Файл \"%1\" не прочитан: значения XML вместе больше допустимых 18 байт.").arg(name));
    EXPECT_EQ(split(TXmlLimits{0, 0, 64, 0, {}, 0, 0, 5}, TXmlLimits{}),
              QStringLiteral("Элемент «A» не прочитан: значения XML вместе больше допустимых 5 байт."));

    write("<R>" + QByteArray("<A/>").repeated(100) + "</R>");
    EXPECT_EQ(split(child, TXmlLimits{0, 101, 0, 0, {}, 0, 0, 0}), QStringLiteral("100"));
    EXPECT_EQ(split(child, TXmlLimits{0, 100, 0, 0, {}, 0, 0, 0}),
              QStringLiteral("Файл \"%1\" не прочитан: в документе больше 100 узлов XML.").arg(name));
    EXPECT_EQ(
        split(TXmlLimits{0, 0, 0, 0, {}, 0, 4 + XmlNodeBytes - 1, 0}, TXmlLimits{}),
        QStringLiteral("Элемент «A» не прочитан: документ XML занял бы в памяти больше допустимых 67 байт."));
    ASSERT_TRUE(QFile::resize(name, 3 * 1024 * 1024)); // refused unread
    EXPECT_EQ(
        split(child, TXmlLimits{2 * 1024 * 1024, 0, 0, 0, {}, 0, 0, 0}),
        QStringLiteral("Файл \"%1\" не прочитан: файл размером 3 МБ больше допустимых 2 МБ.").arg(name));
}

// What a measured text takes once parsed, wherever the steps of the scan cut it: its tree (the text
// and its nodes), and its values of 64 bytes or more together, in attributes or as text.
TEST(XmlLimits, TellsWhatTheTextTakes)
{
    const QByteArray v63(63, 'a'), v64(64, 'b'), t65(65, 'c');
    const QByteArray body =
        "<r x=\"" + v63 + "\" y='" + v64 + "'><a z=\"1\"/>" + t65 + "<b>" + v63 + "</b></r>";
    for (const bool wide : XmlScanPaths)
        for (int pad = 0; pad < 140; ++pad) {
            const TXmlScanPath path(wide);
            const QByteArray text = QByteArray(pad, ' ') + body;
            TXmlCost cost;
            EXPECT_EQ(XmlOverLimits(text.constData(), size_t(text.size()), TXmlLimits{}, &cost), QString());
            // Elements r, a, b; pieces of text t65 and v63; attributes x, y, z.
            EXPECT_EQ(cost.Tree, text.size() + 5 * XmlNodeBytes + 3 * XmlAttributeBytes) << pad;
            EXPECT_EQ(cost.LongValues, 64 + 65) << pad;
        }
}

namespace {

// A document made at random, and what the parser builds of it, counted as it is made: elements,
// attributes, pieces of text that are not blank (CDATA sections among them), and the values of
// XmlLongValue bytes or more. Values and text hold the other kind of quote, '>', '=', '/' and
// two-byte letters; blanks of any length lie between the elements; tags, values and text of up to
// a few hundred bytes cross the 64-byte steps of the scan anywhere.
struct TMade {
    QByteArray Text;
    qint64 Elements = 0;
    qint64 Attributes = 0;
    qint64 Pieces = 0;
    qint64 LongValues = 0;

    // What the tree takes, by the bytes the limits give a node.
    qint64 Tree() const
    {
        return Text.size() + (Elements + Pieces) * XmlNodeBytes + Attributes * XmlAttributeBytes;
    }
};

class TDocumentMaker {
public:
    explicit TDocumentMaker(unsigned ASeed) : FRandom(ASeed) {}

    // An element with its content, AMaxDepth levels at most.
    TMade Element(int AMaxDepth)
    {
        TMade made;
        AddElement(made, AMaxDepth);
        return made;
    }
    QByteArray Blanks(int AMax) { return Of(Pick(AMax + 1), " \t\r\n", false); }

private:
    int Pick(int ACount) { return std::uniform_int_distribution<int>(0, ACount - 1)(FRandom); }
    // Short mostly, now and then longer than a step of the scan.
    int Length() { return Pick(4) != 0 ? Pick(12) : 40 + Pick(200); }
    // ALength bytes or one more of ASet, with two-byte letters among them (ALetters).
    QByteArray Of(int ALength, const char *ASet, bool ALetters = true)
    {
        const QByteArray set(ASet);
        QByteArray out;
        while (out.size() < ALength) {
            if (ALetters && Pick(8) == 0)
                out += "Ж";
            else
                out += set[Pick(int(set.size()))];
        }
        return out;
    }
    void Counted(TMade &AMade, const QByteArray &AValue)
    {
        if (AValue.size() >= XmlLongValue)
            AMade.LongValues += AValue.size();
    }

    void AddElement(TMade &AMade, int ADepth)
    {
        static const char *const names[] = {"a", "Room", "Point", "x_1", "Помещение"};
        const QByteArray name = names[Pick(5)];
        ++AMade.Elements;
        AMade.Text += "<" + name;
        const int attributes = Pick(6);
        for (int i = 0; i < attributes; ++i) {
            const char quote = Pick(3) == 0 ? '\'' : '"';
            const QByteArray value = Of(Length(), quote == '"' ? "ab1 '>=/" : "ab1 \">=/");
            ++AMade.Attributes;
            Counted(AMade, value);
            AMade.Text += Blanks(2) + " v" + QByteArray::number(i) + Blanks(1) + "=" + Blanks(1) + quote +
                          value + quote;
        }
        if (ADepth <= 1 || Pick(3) == 0) {
            AMade.Text += Blanks(1) + "/>";
            return;
        }
        AMade.Text += ">";
        bool afterText = false; // a piece of text ends at markup only
        for (int items = Pick(5); items > 0; --items) {
            const int kind = afterText ? Pick(2) : Pick(4);
            afterText = kind >= 2;
            if (kind == 0) {
                AddElement(AMade, ADepth - 1);
            } else if (kind == 1) {
                const QByteArray data = Of(Length(), "ab<>&\"' ");
                ++AMade.Pieces;
                Counted(AMade, data);
                AMade.Text += "<![CDATA[" + data + "]]>";
            } else if (kind == 2) {
                AMade.Text += Blanks(70);
            } else {
                const QByteArray text = Blanks(3) + Of(1 + Length(), "ab1\"'>=/") + Blanks(3);
                ++AMade.Pieces;
                Counted(AMade, text);
                AMade.Text += text;
            }
        }
        AMade.Text += "</" + name + Blanks(1) + ">";
    }

    std::mt19937 FRandom;
};

// What the parser builds of AText, counted on its tree: the maker's own count is checked by it.
TMade Parsed(const QByteArray &AText)
{
    TMade made;
    pugi::xml_document doc;
    if (!doc.load_buffer(AText.constData(), size_t(AText.size())))
        return made;
    made.Text = AText;
    struct TWalker : pugi::xml_tree_walker {
        TMade *Made;
        bool for_each(pugi::xml_node &ANode) override
        {
            if (ANode.type() == pugi::node_element) {
                ++Made->Elements;
                Made->Attributes += std::distance(ANode.attributes_begin(), ANode.attributes_end());
            } else if (ANode.type() == pugi::node_pcdata || ANode.type() == pugi::node_cdata) {
                ++Made->Pieces;
            }
            return true;
        }
    } walker;
    walker.Made = &made;
    doc.traverse(walker);
    return made;
}

} // namespace

// What the measure says a text takes once parsed is what the parser builds of it, for documents
// made at random: measured whole, and split into the children of a root, each child on its own.
TEST(XmlLimits, MeasuresWhatTheParserBuildsOfAnyDocument)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("doc.xml"));
    for (unsigned seed = 1; seed <= 150; ++seed) {
        TDocumentMaker maker(seed);
        const QByteArray pad = maker.Blanks(63);
        const TMade made = maker.Element(7);
        const TMade parsed = Parsed(made.Text);
        ASSERT_EQ(parsed.Text, made.Text) << "seed " << seed << ": not well-formed";
        ASSERT_EQ(std::tuple(parsed.Elements, parsed.Attributes, parsed.Pieces),
                  std::tuple(made.Elements, made.Attributes, made.Pieces))
            << "seed " << seed;

        std::vector<TMade> children;
        QByteArray file = pad + "<Root>";
        for (int i = 0; i < 3; ++i) {
            children.push_back(maker.Element(5));
            file += maker.Blanks(9) + children.back().Text;
        }
        file += "</Root>";
        QFile out(name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(file);
        out.close();

        // No limits; and each value held to 32 bytes but for the names that may be long (all
        // here), which has the scan read the tags mark by mark.
        static constexpr const char *anyName[] = {"*"};
        const TXmlLimits limitsOf[] = {TXmlLimits{}, TXmlLimits{0, 0, 0, 32, anyName, 1 << 20}};
        for (const bool wide : XmlScanPaths) {
            const TXmlScanPath path(wide);
            const QByteArray text = pad + made.Text;
            for (const TXmlLimits &limits : limitsOf) {
                TXmlCost cost;
                EXPECT_EQ(XmlOverLimits(text.constData(), size_t(text.size()), limits, &cost), QString())
                    << "seed " << seed;
                EXPECT_EQ(cost.Tree, pad.size() + made.Tree()) << "seed " << seed;
                EXPECT_EQ(cost.LongValues, made.LongValues) << "seed " << seed;
            }

            TXmlFileChildren split(name);
            ASSERT_TRUE(split.Split()) << "seed " << seed;
            ASSERT_EQ(split.Children().size(), children.size()) << "seed " << seed;
            for (size_t i = 0; i < children.size(); ++i) {
                EXPECT_EQ(split.Children()[i].Size, children[i].Text.size())
                    << "seed " << seed << ", child " << i;
                EXPECT_EQ(split.Children()[i].Cost.Tree, children[i].Tree())
                    << "seed " << seed << ", child " << i;
                EXPECT_EQ(split.Children()[i].Cost.LongValues, children[i].LongValues)
                    << "seed " << seed << ", child " << i;
            }
        }
    }
}
