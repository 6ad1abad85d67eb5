// Field tables: the written forms of each kind and place, and the reading rules that files of
// older builds and hand-edited files rely on (empty attribute against empty element, defaults
// against the current value, ranges, stages, fields written only).
#include "base/xml/u_XmlDocument.h"
#include "base/xml/u_XmlFieldTable.h"

#include <gtest/gtest.h>

namespace {

// The starting values differ from the defaults in SampleTable for Text, Number, Real and Flag, so
// a check after loading tells a default from an untouched member: Number starts at 7 and becomes
// -1 when the file gives nothing usable.
struct TFieldSample {
    QString Text = QStringLiteral("прежний");
    QString Kept = QStringLiteral("прежний");
    qint64 Number = 7;
    qint64 KeptNumber = 7;
    double Real = 0.5;
    bool Flag = false;
    int Late = 0;
    // Set by the setter of Late, not by a table entry of its own.
    int Seen = 0; // the late field saw this value of Number
    QString Derived = QStringLiteral("вывод");
};

// Builds the same fields for either place. Text and Number have a default while their twins Kept
// and KeptNumber use kXmlKeep, which puts both fallbacks side by side. The order of the chain is
// the order of the written output, so the expected strings below depend on it.
TXmlFieldTable<TFieldSample> SampleTable(TXmlFieldPlace APlace)
{
    using S = TFieldSample;
    TXmlFieldTable<S> table(APlace);
    table.Text("Text", &S::Text, QStringLiteral("умолч"))
        .Text("Kept", &S::Kept, kXmlKeep)
        .Int("Number", &S::Number, -1, 0, 100)
        .Int("KeptNumber", &S::KeptNumber, kXmlKeep, 0, 100)
        .Real("Real", &S::Real, 9)
        .Bool("Flag", &S::Flag, true)
        .Stage(1)
        .Int("Late",
             {[](const S &A) -> qint64 { return A.Late; },
              [](S &A, qint64 AValue) {
                  A.Late = int(AValue);
                  // Copying Number here records whether it had already been loaded when Late was
                  // read.
                  A.Seen = int(A.Number);
              }},
             0)
        .Stage(0)
        .Add("Derived", [](const S &A) { return A.Derived.toUtf8(); }, {});
    return table;
}

QString Printed(const pugi::xml_document &ADoc)
{
    return QString::fromUtf8(XmlDocumentBytes(ADoc, false));
}

} // namespace

TEST(TXmlFieldTable, WrittenFormsOfBothPlaces)
{
    TFieldSample sample;
    // The quote is escaped in an attribute but stays as it is in element text, so the two expected
    // forms differ there.
    sample.Text = QStringLiteral("a<b&\"c\"");
    sample.Kept.clear();
    sample.Real = -0.25;
    sample.Flag = true;
    // Late belongs to stage 1, yet a plain Save writes it: stages matter to loading.
    sample.Late = 3;
    struct TCase {
        TXmlFieldPlace Place;
        const char *Expected;
    };
    const TCase cases[] = {
        {TXmlFieldPlace::Attribute,
         "<S Text=\"a&lt;b&amp;&quot;c&quot;\" Kept=\"\" Number=\"7\" KeptNumber=\"7\" Real=\"-0.25\" "
         "Flag=\"true\" Late=\"3\" Derived=\"вывод\"/>"},
        // An empty text is an element without content.
        {TXmlFieldPlace::Element,
         "<S><Text>a&lt;b&amp;\"c\"</Text><Kept/><Number>7</Number><KeptNumber>7</KeptNumber>"
         "<Real>-0.25</Real><Flag>true</Flag><Late>3</Late><Derived>вывод</Derived></S>"},
    };
    for (const TCase &c : cases) {
        pugi::xml_document doc;
        SampleTable(c.Place).Save(sample, doc.append_child("S"));
        // A substring check leaves whatever the printed document holds around the element out of
        // the comparison.
        EXPECT_TRUE(Printed(doc).contains(QString::fromUtf8(c.Expected))) << Printed(doc).toStdString();
    }
    // The two forms differ in the zero before the point: 0.5 gives "0.5" or ".5". A number with an
    // exponent keeps it, as 1.5E-5 shows.
    EXPECT_EQ(XmlFieldRealText(0.5, TXmlRealForm::LeadingZero), QByteArray("0.5"));
    EXPECT_EQ(XmlFieldRealText(-0.5, TXmlRealForm::LeadingZero), QByteArray("-0.5"));
    EXPECT_EQ(XmlFieldRealText(0.5, TXmlRealForm::Short), QByteArray(".5"));
    EXPECT_EQ(XmlFieldRealText(1.5E-5, TXmlRealForm::LeadingZero), QByteArray("1.5E-5"));
}

TEST(TXmlFieldTable, ReadingRules)
{
    struct TCase {
        const char *Title;
        TXmlFieldPlace Place;
        const char *Xml;
        const char *Text;
        const char *Kept;
        // The default -1 lies outside the range 0 to 100, so the range binds what is read and not
        // the default. Number="101" therefore ends as -1, while KeptNumber="x" leaves 7.
        qint64 Number, KeptNumber;
        double Real;
        bool Flag;
    };
    // Text and numbers part ways on an empty element: <Text/> gives an empty string and
    // <Kept></Kept> even replaces the kept value, but <Number/> falls back to -1.
    const TCase cases[] = {
        {"absent: defaults, or the current value", TXmlFieldPlace::Attribute, "<S/>", "умолч", "прежний", -1,
         7, 9, true},
        {"empty attributes count as absent", TXmlFieldPlace::Attribute,
         "<S Text=\"\" Kept=\"\" Number=\"\" KeptNumber=\"\" Real=\"\" Flag=\"\"/>", "умолч", "прежний", -1,
         7, 9, true},
        {"unreadable and out of range", TXmlFieldPlace::Attribute,
         "<S Number=\"101\" KeptNumber=\"x\" Real=\"1,5\" Flag=\"да\"/>", "умолч", "прежний", -1, 7, 9, true},
        {"read, names in any case", TXmlFieldPlace::Attribute,
         "<S TEXT=\"т\" kept=\"к\" number=\"100\" KeptNumber=\"0\" Real=\"-.5\" Flag=\"FALSE\"/>", "т", "к",
         100, 0, -0.5, false},
        {"elements only in the element place", TXmlFieldPlace::Attribute,
         "<S><Text>т</Text><Number>5</Number></S>", "умолч", "прежний", -1, 7, 9, true},
        {"an empty element is an empty text", TXmlFieldPlace::Element, "<S><Text/><Kept></Kept><Number/></S>",
         "", "", -1, 7, 9, true},
        {"the attribute before the element", TXmlFieldPlace::Element,
         "<S Text=\"атрибут\" "
         "Number=\"3\"><Text>элемент</Text><Number>4</Number><real>2.5</real><FLAG>0</FLAG></S>",
         "атрибут", "прежний", 3, 7, 2.5, false},
        {"the text of an element in pieces", TXmlFieldPlace::Element,
         "<S><Text>а<!-- x -->б<![CDATA[в]]></Text></S>", "абв", "прежний", -1, 7, 9, true},
    };
    for (const TCase &c : cases) {
        pugi::xml_document doc;
        // Default parsing drops the comment but leaves "а", "б" and the CDATA "в" as separate
        // nodes, so the last case needs the loader to join them into "абв".
        ASSERT_TRUE(doc.load_string(c.Xml)) << c.Title;
        // A new sample for each case, since kept values would otherwise carry over from the case
        // before.
        TFieldSample sample;
        SampleTable(c.Place).Load(sample, doc.document_element());
        EXPECT_EQ(sample.Text, QString::fromUtf8(c.Text)) << c.Title;
        EXPECT_EQ(sample.Kept, QString::fromUtf8(c.Kept)) << c.Title;
        EXPECT_EQ(sample.Number, c.Number) << c.Title;
        EXPECT_EQ(sample.KeptNumber, c.KeptNumber) << c.Title;
        // Exact comparison works because 9, -0.5 and 2.5 have exact binary forms.
        EXPECT_EQ(sample.Real, c.Real) << c.Title;
        EXPECT_EQ(sample.Flag, c.Flag) << c.Title;
    }
}

TEST(TXmlFieldTable, StagesAndFieldsWrittenOnly)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<S Number=\"42\" Late=\"5\" Derived=\"из файла\"/>"));
    const TXmlFieldTable<TFieldSample> table = SampleTable(TXmlFieldPlace::Attribute);
    TFieldSample sample;
    table.Load(sample, doc.document_element());
    EXPECT_EQ(sample.Late, 0) << "a later stage waits to be asked for";
    EXPECT_EQ(sample.Derived, QStringLiteral("вывод")) << "a field written only is not read";
    // The second pass must load into the same sample: Seen becomes 42 because the first pass left
    // Number there, where a fresh sample would still hold 7.
    table.Load(sample, doc.document_element(), nullptr, 1);
    EXPECT_EQ(sample.Late, 5);
    EXPECT_EQ(sample.Seen, 42) << "read after the first stage";
    EXPECT_EQ(sample.Text, QStringLiteral("умолч"));

    // A field that leaves itself out, and a custom piece with its messages.
    TXmlFieldTable<TFieldSample> custom(TXmlFieldPlace::Attribute);
    custom
        .Add("Maybe",
             [](const TFieldSample &A) -> std::optional<QByteArray> {
                 if (A.Flag)
                     return QByteArray("да");
                 // No value leaves the attribute out altogether, unlike an empty text, which is
                 // written as Kept="" above.
                 return std::nullopt;
             },
             {})
        .Custom([](const TFieldSample &, pugi::xml_node ANode) { ANode.append_child("Piece"); },
                [](TFieldSample &, pugi::xml_node ANode, QStringList *AMessages) {
                    // The list is used without a null check, so a load of this table has to pass
                    // one.
                    AMessages->append(QString::fromUtf8(ANode.first_child().name()));
                });
    pugi::xml_document out;
    // A default sample has Flag false, which takes the branch without a value. The custom piece
    // adds a child element although the table's place is Attribute.
    custom.Save(TFieldSample(), out.append_child("S"));
    EXPECT_FALSE(out.document_element().attribute("Maybe"));
    QStringList messages;
    TFieldSample target;
    // Loading from the node just saved makes "Piece" its first child, and that name comes back as
    // the message.
    custom.Load(target, out.document_element(), &messages);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Piece")});
}
