// The value codec of the XML documents: reals, integers, booleans and date-times, the attribute
// readers' defaults and the attribute lookups of a read scope.
#include "base/xml/u_XmlDocument.h"
#include "base/xml/u_XmlValues.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Tests how XML attribute values turn into text and back, and what the attribute readers return
// when a value is missing, empty or unreadable. The first tests call the converters directly; the
// later ones parse a short literal, look attributes up on its nodes and compare the values or the
// caller's defaults. Lookups run both plainly and under a TXmlReadScope, which must not change any
// answer. The parse helper fills a document that the caller owns, and the nodes are only handles
// into it, so that document has to outlive them.
pugi::xml_node Parse(pugi::xml_document &ADoc, const char *AText)
{
    XmlParseDocument(ADoc, QByteArray(AText));
    return ADoc.document_element();
}

} // namespace

TEST(XmlRealToText, WritesSixSignificantDigitsInTheFileForm)
{
    // The rows fix where the form changes. 0.05 stays plain as .05, but 0.005 becomes 5E-3. On the
    // large side 12345678 is rounded to six digits and padded to 12345700, while 99999999 rounds
    // up to nine digits and so turns into 1.00000E8. Large exponent forms keep their trailing
    // zeros; small ones such as 1E-10 do not.
    const struct {
        double Value;
        const char *Text;
    } cases[] = {
        {0, "0"},
        {0.5, ".5"},
        {-0.25, "-.25"},
        {0.05, ".05"},
        {0.005, "5E-3"},
        {3.14159265, "3.14159"},
        {353.5138, "353.514"},
        {123456789, "1.23457E8"},
        {1000000000, "1.00000E9"},
        {20, "20"},
        {-20, "-20"},
        {1, "1"},
        {0.1, ".1"},
        {1e-10, "1E-10"},
        {12345678, "12345700"},
        {99999999, "1.00000E8"},
        {999999.5, "1000000"},
        {293, "293"},
        {0.000023, "2.3E-5"},
        {1400, "1400"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(XmlRealToText(c.Value), QString::fromLatin1(c.Text)) << c.Value;
}

TEST(XmlTextToReal, ReadsTheWrittenFormsBackExactly)
{
    // None of these values has more than six significant digits, so writing loses nothing and
    // exact equality can be asked for. A value like 3.14159265 would come back as 3.14159.
    for (double value : {0.5, -0.25, 1e9, 20.0, 0.005, 353.514, 1.23457e8, 0.000023}) {
        double read = 0;
        ASSERT_TRUE(XmlTextToReal(XmlRealToText(value).toLatin1().constData(), read)) << value;
        EXPECT_EQ(read, value);
    }
    // The 7 is a marker: a refused text must leave the output argument alone. One check after the
    // loop covers all the bad texts, since nothing resets the value in between.
    double value = 7;
    for (const char *bad : {"", "  ", "abc", "1,5", "1.5x", "NAN", "INF", "1e999"})
        EXPECT_FALSE(XmlTextToReal(bad, value)) << bad;
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(XmlTextToReal(" +2.5 ", value));
    EXPECT_EQ(value, 2.5);
}

TEST(XmlTextToInt, ReadsWholeIntegersWithBlanksAndSignsAndRefusesTheRest)
{
    // Value is not used in rows where Ok is false. The rows at the ends of the qint64 range matter
    // most: the minimum has a magnitude one above the maximum, so a reader that built the positive
    // number first and then negated it would overflow there.
    const struct {
        const char *Text;
        bool Ok;
        qint64 Value;
    } cases[] = {
        {"12", true, 12},
        {"-7", true, -7},
        {"-0", true, 0},
        {"0042", true, 42},
        {"12 \t\r\n", true, 12},
        {" 12", true, 12},
        {"+5", true, 5},
        {" -3 ", true, -3},
        {"123456789012345678", true, 123456789012345678},
        {"-999999999999999999", true, -999999999999999999},
        {"9223372036854775807", true, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", true, std::numeric_limits<qint64>::min()},
        {"9223372036854775808", false, 0},
        {"-99999999999999999999", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"--1", false, 0},
        {"12x", false, 0},
        {"1 2", false, 0},
        {"12.5", false, 0},
        {"1e3", false, 0},
        {"-x", false, 0},
    };
    for (const auto &c : cases) {
        // 99 is not an expected result of any row, so finding it after a refusal proves that the
        // output was not written.
        qint64 value = 99;
        EXPECT_EQ(XmlTextToInt(c.Text, value), c.Ok) << c.Text;
        EXPECT_EQ(value, c.Ok ? c.Value : 99) << c.Text;
    }
}

TEST(XmlReaders, TakeTheDefaultForMissingEmptyOrUnreadableValues)
{
    pugi::xml_document doc;
    const pugi::xml_node n = Parse(
        doc,
        R"(<R a="12" b="" c="x" t1="TRUE" t2="False" t3="5" t4="0" t5="yes" big="99999999999" Name=""/>)");
    EXPECT_EQ(XmlReadInt(n, "A", 3), 12); // names without regard to case
    EXPECT_EQ(XmlReadInt(n, "b", 3), 3);
    EXPECT_EQ(XmlReadInt(n, "c", 3), 3);
    EXPECT_EQ(XmlReadInt(n, "missing", 3), 3);
    // 99999999999 lies above the upper bound of 1000, and the answer is the default 4, not a value
    // clamped to 1000.
    EXPECT_EQ(XmlReadIntRange(n, "big", 4, 0, 1000), 4);
    // In this check and the next three the default is the opposite of the expected answer, so the
    // result can only come from the attribute. Any letter case works, and the number 5 counts as
    // true.
    EXPECT_TRUE(XmlReadBool(n, "t1", false));
    EXPECT_FALSE(XmlReadBool(n, "t2", true));
    EXPECT_TRUE(XmlReadBool(n, "t3", false));
    EXPECT_FALSE(XmlReadBool(n, "t4", true));
    EXPECT_TRUE(XmlReadBool(n, "t5", true));
    EXPECT_EQ(XmlReadText(n, "Name", QStringLiteral("d")), QStringLiteral("d"));
}

TEST(XmlDateTime, WritesClockTimeToTheSecondAndReadsFixedPositions)
{
    // The 600 ms are cut off, not rounded: 07:05:04.600 is written with second 04, not 05.
    const TDateTime value = DateTimeFromQDateTime(QDateTime(QDate(2024, 3, 9), QTime(7, 5, 4, 600)));
    EXPECT_EQ(XmlDateTimeToText(value), QStringLiteral("2024-03-09T07:05:04Z"));
    const TDateTime read = XmlTextToDateTime(QStringLiteral("2024-03-09T07:05:04Z"), -1);
    EXPECT_EQ(QDateTimeFromDateTime(read), QDateTime(QDate(2024, 3, 9), QTime(7, 5, 4)));
    EXPECT_EQ(QDateTimeFromDateTime(XmlTextToDateTime(QStringLiteral("2024-03-09"), -1)),
              QDateTime(QDate(2024, 3, 9), QTime(0, 0)));
    // The offset is accepted but does not shift the clock: 07:05:04.250+03:00 stays 07:05:04.250.
    // The milliseconds are kept on reading, although writing drops them.
    EXPECT_EQ(QDateTimeFromDateTime(XmlTextToDateTime(QStringLiteral("2024-03-09T07:05:04.250+03:00"), -1)),
              QDateTime(QDate(2024, 3, 9), QTime(7, 5, 4, 250)));
    for (const char *bad : {"", "2024", "2024-13-01", "20x4-01-01", "2024-01-01T25:00:00Z"})
        EXPECT_EQ(XmlTextToDateTime(QString::fromLatin1(bad), -1), -1) << bad;
}

TEST(XmlReaders, AttributeTableInAReadScopeFindsWhatThePlainLookupFinds)
{
    // Lookups in and out of the written order, another letter case, an exact name after a folded
    // one, missing names, and a node of another document while the scope lasts.
    pugi::xml_document doc;
    const pugi::xml_node e = Parse(doc, R"(<R><e b="1" A="2" a="3" c="4" Dd="5"/><f x="6"/></R>)");
    pugi::xml_document other;
    const pugi::xml_node o = Parse(other, R"(<e b="7" a="8"/>)");
    const pugi::xml_node first = e.first_child();
    const pugi::xml_node second = first.next_sibling();
    // An exact name wins over one that differs only in case: "A" gives 2 and "a" gives 3 on the
    // same element, while "B" falls back to b and gives 1. The last pair asks a null node, which
    // must simply find nothing.
    const std::pair<pugi::xml_node, const char *> lookups[] = {
        {first, "b"},  {first, "A"},
        {first, "a"},  {first, "c"},
        {first, "dd"}, {first, "B"},
        {first, "zz"}, {second, "x"},
        {first, "a"},  {o, "a"},
        {first, "b"},  {o, "B"},
        {first, "C"},  {pugi::xml_node(), "a"},
    };
    // Filled before any scope exists, so it is the reference for the scoped run below.
    std::vector<std::string> plain;
    for (const auto &[node, name] : lookups)
        plain.push_back(XmlAttr(node, name) ? XmlAttr(node, name).value() : "-");
    EXPECT_EQ(plain, (std::vector<std::string>{"1", "2", "3", "4", "5", "1", "-", "6", "3", "8", "1", "7",
                                               "4", "-"}));
    {
        // This scope answers a lookup on the first element and then ends. If its table lived on,
        // the null node read in the next scope would give 1 instead of -1.
        const TXmlReadScope earlier(doc);
        EXPECT_EQ(XmlReadInt(first, "b", -1), 1);
    }
    std::vector<std::string> scoped;
    {
        TXmlReadScope scope(doc);
        // A missing element read first: nothing of an earlier scope's element may answer.
        EXPECT_EQ(XmlReadInt(pugi::xml_node(), "b", -1), -1);
        for (const auto &[node, name] : lookups) {
            const pugi::xml_attribute attr = XmlAttr(node, name);
            scoped.push_back(attr ? attr.value() : "-");
            // The text reader must agree with the attribute just found. The shared "-" makes a
            // missing attribute look alike on both sides.
            EXPECT_EQ(XmlReadText(node, name, QStringLiteral("-")), QString::fromStdString(scoped.back()));
        }
    }
    EXPECT_EQ(scoped, plain);
}

TEST(XmlReaders, ReadScopeFindsLongerNamesInAnyCaseAndMissesOnlyAbsentOnes)
{
    // Names that share their first letter, another letter case in the third letter or later, and
    // missing names that begin like present ones; a large element and a small one.
    pugi::xml_document doc;
    const pugi::xml_node root = Parse(doc, R"(<R><Room Index="0" ID="7" inCALC="false" IsBlocked="1"
        heIGHT="2.5" Name="Склад"/><P Index="3" xY="9"/></R>)");
    const pugi::xml_node room = root.first_child();
    const pugi::xml_node point = room.next_sibling();
    // A value of "-" means that the name must not be found. "Inc" is only the beginning of inCALC,
    // and "Xz" parts from xY at the second letter, so a match on leading letters alone would fail
    // here. The last row must give the 3 of the small element, not the 0 of the large one read
    // before it.
    const struct {
        pugi::xml_node Node;
        const char *Name;
        const char *Value;
    } cases[] = {
        {room, "InCalc", "false"}, {room, "INCALC", "false"}, {room, "IsIncludeToCalc", "-"},
        {room, "Height", "2.5"},   {room, "Index", "0"},      {room, "Id", "7"},
        {room, "isblocked", "1"},  {room, "Inc", "-"},        {room, "NAME", "Склад"},
        {room, "Level", "-"},      {point, "XY", "9"},        {point, "Xz", "-"},
        {point, "index", "3"},
    };
    TXmlReadScope scope(doc);
    for (const auto &c : cases) {
        const pugi::xml_attribute attr = XmlAttr(c.Node, c.Name);
        EXPECT_STREQ(attr ? attr.value() : "-", c.Value) << c.Name;
    }
    EXPECT_FALSE(XmlReadBool(room, "InCalc", true));
    EXPECT_DOUBLE_EQ(XmlReadReal(room, "HEIGHT", 0), 2.5);
}

TEST(XmlReaders, TextEqualToTheDefaultReadsAsTheDefault)
{
    // The default is handed back only for the very same text; other texts, those that begin
    // like it included, read as stored.
    pugi::xml_document doc;
    // The parser decodes &lt; to <, so it is the decoded value of "same" that equals the default,
    // not the characters in the source.
    const pugi::xml_node e =
        Parse(doc, R"(<e same="&lt;По умолчанию>" longer="&lt;По умолчанию>1" other="Узел 5" empty=""/>)");
    const QString fallback = QStringLiteral("<По умолчанию>");
    TXmlReadScope scope(doc);
    EXPECT_EQ(XmlReadText(e, "same", fallback), fallback);
    EXPECT_EQ(XmlReadText(e, "longer", fallback), QStringLiteral("<По умолчанию>1"));
    EXPECT_EQ(XmlReadText(e, "other", fallback), QStringLiteral("Узел 5"));
    EXPECT_EQ(XmlReadText(e, "empty", fallback), fallback);
    EXPECT_EQ(XmlReadText(e, "missing", fallback), fallback);
    // The same attribute was read above with another default. Here the default is the beginning of
    // the stored text, and the whole stored text must still come back.
    EXPECT_EQ(XmlReadText(e, "other", QStringLiteral("Узел")), QStringLiteral("Узел 5"));
}
