/*
 * Checks how EQ equation fields in RTF are turned into plain readable text. The first test gives
 * single field codes to RtfEqResult and compares the returned group byte for byte. The other two
 * build whole documents, let RtfAddEqFieldResults change them in place, and look at the result
 * groups it wrote. Where LibreOffice is installed, one document is also converted to text, which
 * shows that a real reader picks the results up.
 */
#include "base/u_RtfEq.h"
#include "common/TestHelpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// What a reader without equation fields shows in their place.
TEST(RtfEq, FieldCodesBecomeReadableResults)
{
    struct Case {
        const char *code, *result;
    };
    // The raw strings keep both backslashes because RTF writes a literal backslash as two. A
    // fraction part that is more than one plain term gains brackets: t + 1 over 2 gives (t + 1)/2,
    // while 1 over 2 stays 1/2.
    const Case cases[] = {
        {R"({\fs24\f1\insrsid1 EQ \\f(1;2)})", R"({\fs24 \f1 1/2})"},
        {R"({\insrsid1 EQ Q\\s\\do4(a) = \\f(t + 1;2)})", R"({Q{\sub a} = (t + 1)/2})"},
        {R"({EQ x\\s\\up6(-5)})", R"({x{\super -5}})"},
        {R"({EQ Q\\s\\do6({\pard\qj\i\fs18\f1 pk}) = 0,04})", R"({Q{\sub {\i \fs18 \f1 pk}} = 0,04})"},
        {R"({EQ \\r(;x + 1)})", R"({\u8730?(x + 1)})"},
        {R"({EQ \\b(1 - K) \'b7 P})", R"({(1 - K) \'b7 P})"},
        {R"({EQ \\f(10;2\'b75)})", R"({10/(2\'b75)})"},
        {R"({EQ \\i\\su(i=1;n;x)})", R"({\u931?{\sub i=1}{\super n} x})"},
        {R"({EQ \u945?\\s\\do4(1)})", R"({\u945?{\sub 1}})"},
        {R"({EQ \\f(1;2})", R"({1/2})"}, // an unclosed bracket: the group ends the arguments
    };
    for (const Case &c : cases)
        EXPECT_EQ(RtfEqResult(c.code), QByteArray(c.result)) << c.code;
}

TEST(RtfEq, OnlyEmptyEquationResultsAreFilled)
{
    // Four fields: one without a result group, one with an empty one, one already filled, and a
    // hyperlink, which is no equation.
    QByteArray doc(R"({\rtf1 {\pard{\field{\*\fldinst{\fs24 EQ \\f(1;2)}}}\par})"
                   R"({\pard{\field{\*\fldinst{\insrsid1}{\fs24 EQ \\f(3;4)}{\insrsid1}}{\fldrslt}}\par})"
                   R"({\pard{\field{\*\fldinst{EQ \\f(5;6)}}{\fldrslt kept}}\par})"
                   R"({\pard{\field{\*\fldinst { HYPERLINK \\l "b" }}{\fldrslt link}}\par}})");
    RtfAddEqFieldResults(doc);
    EXPECT_TRUE(doc.contains(R"({\fs24 EQ \\f(1;2)}}{\fldrslt {\fs24 1/2}}})")) << doc.constData();
    // The result repeats the groups of the field code, so the two that held just \insrsid1 come
    // out as empty groups.
    EXPECT_TRUE(doc.contains(R"({\insrsid1}}{\fldrslt {}{\fs24 3/4}{}}})")) << doc.constData();
    EXPECT_TRUE(doc.contains(R"({\fldrslt kept})"));
    EXPECT_TRUE(doc.contains(R"({\fldrslt link})"));
    // The document is edited as raw bytes, so one brace too few or too many would break all the
    // RTF after it.
    EXPECT_EQ(doc.count('{'), doc.count('}'));

    // LibreOffice now shows the formula's text.
    if (FindLibreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("eq.rtf"));
    WriteTestFile(rtf, doc);
    const QString txt = ConvertWithLibreOffice(rtf, QStringLiteral("txt:Text (encoded):UTF8"), dir.path());
    ASSERT_FALSE(txt.isEmpty());
    const QString text = QString::fromUtf8(ReadTestFile(txt));
    EXPECT_TRUE(text.contains(QStringLiteral("1/2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("3/4"))) << text.toStdString();
}

// A long report repeats the same formulas many times among others of the same length: every field
// gets the result of its own code, however often a code came before.
TEST(RtfEq, RepeatedFieldCodesKeepTheirOwnResults)
{
    struct Case {
        const char *code, *result;
    };
    const Case cases[] = {
        {R"(EQ \\f(1;2))", "1/2"}, {R"(EQ \\f(1;3))", "1/3"},  // as long as the one before
        {R"(EQ \\f(1;2))", "1/2"}, {R"(EQ \\f(1;2) )", "1/2"}, // the first code and a blank
        {R"(EQ \\f(2;1))", "2/1"}, {R"(EQ v = 15 м/мин)", "v = 15 м/мин"},
        {R"(EQ \\f(1;3))", "1/3"}, {R"(EQ v = 15 м/мин)", "v = 15 м/мин"},
        {R"(EQ \\f(1;2))", "1/2"},
    };
    QByteArray doc("{\\rtf1 ");
    for (const Case &c : cases)
        doc += "{\\pard{\\field{\\*\\fldinst{\\fs24 " + QByteArray(c.code) + "}}{\\fldrslt}}\\par}";
    doc += '}';
    RtfAddEqFieldResults(doc);
    QList<QByteArray> results;
    for (qsizetype at = doc.indexOf("{\\fldrslt {\\fs24 "); at >= 0;
         at = doc.indexOf("{\\fldrslt {\\fs24 ", at + 1)) {
        // The text runs from behind the prefix to the first "}}", which closes the run and the
        // result group together.
        const qsizetype from = at + qsizetype(strlen("{\\fldrslt {\\fs24 "));
        results << doc.mid(from, doc.indexOf("}}", from) - from).trimmed();
    }
    // The loop below indexes results by case number, so a different count has to stop the test
    // here.
    ASSERT_EQ(results.size(), qsizetype(std::size(cases))) << doc.constData();
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(results[qsizetype(k)], QByteArray(cases[k].result)) << k << ' ' << cases[k].code;
}
