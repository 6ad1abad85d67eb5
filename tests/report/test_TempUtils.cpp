// Table-cell parameters of the templates: the parser as a table of cases, the comma text it splits
// with, and the values written into report table cells by type.
#include "test_GeneralReportBuilderFixture.h"

#include "base/FloatUtils.h"
#include "report/TempUtils.h"

#include <gtest/gtest.h>
#include <iterator>

namespace {

// An empty type is enough for an owner here: the tests pass its address and compare it with what
// Owner() returns.
struct TTempUtilsOwner {};

// One cell text and the answers its parser must give. The strings are UTF-8 and become QString in
// the loop, since some of them are Cyrillic.
struct TParamCase {
    const char *Text;
    bool IsParam;
    const char *Name;
    const char *PType;
    const char *ExtPType;
    bool IsArray;
    const char *CleanText; // nullptr: the text itself
};

} // namespace

// The text between the braces is split as comma text: first the name, then the type, then "I" for
// an array. Names, types and masks come out in upper case. "{TOTALRISKTAB_QP,D0.####,I}" gives the
// type "D", the mask "0.####" and an array. A second item that is there but empty means "S", while
// no second item at all leaves the type empty, so "{TOTALRISKTAB_NS,}" and "{TOTALRISKTAB_NS}"
// differ.
TEST(TempParam, ParsesTheCellForms)
{
    const TParamCase cases[] = {
        {"{TOTALRISKTAB_NS}", true, "TOTALRISKTAB_NS", "", "", false, nullptr}, // no type at all
        {"{TOTALRISKTAB_NS,}", true, "TOTALRISKTAB_NS", "S", "", false, nullptr},
        {"{totalrisktab_ns,s}", true, "TOTALRISKTAB_NS", "S", "", false, nullptr},
        {"{TOTALRISKTAB_NS,S,I}", true, "TOTALRISKTAB_NS", "S", "", true, nullptr},
        {"{TOTALRISKTAB_QP,D0.####,I}", true, "TOTALRISKTAB_QP", "D", "0.####", true, nullptr},
        {"{TOTALRISKTAB_QV,D0.00e+00}", true, "TOTALRISKTAB_QV", "D", "0.00E+00", false, nullptr},
        {"{VAR_X,RTF}", true, "VAR_X", "RTF", "", false, nullptr},
        {"{ A , D0.0 , I }", true, "A", "D", "0.0", true, nullptr},
        {"{A B C}", true, "A", "", "", false, nullptr}, // blanks separate items: type "B" is unknown
        {"{A,X,I}", true, "A", "", "", true, nullptr},  // unknown type, still an array
        {"{A,S,J}", true, "A", "S", "", false, nullptr},
        {"{A,,I}", true, "A", "S", "", true, nullptr},
        {"{A,\"D0.0\",I}", true, "A", "D", "0.0", true, nullptr},
        {"Итого: {A,S} руб.", true, "A", "S", "", false, nullptr},
        {"}{A}", true, "A", "", "", false, nullptr},
        {"{A{B}", true, "A{B", "", "", false, nullptr},
        {"{A\r\a,S}\r\a", true, "A", "S", "", false, "{A,S}"},
        {"{}", false, "", "", "", false, nullptr},
        {"{A", false, "", "", "", false, nullptr},
        {"A}", false, "", "", "", false, nullptr},
        {"Сценарий", false, "", "", "", false, nullptr},
        {"Строка\r\a", false, "", "", "", false, "Строка"},
        {"", false, "", "", "", false, nullptr},
    };
    TTempUtilsOwner owner;
    for (const TParamCase &c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        SCOPED_TRACE(text.toStdString());
        TTempParam<TTempUtilsOwner> p(&owner, text);
        EXPECT_EQ(p.Owner(), &owner);
        EXPECT_EQ(p.IsParam(), c.IsParam);
        EXPECT_EQ(p.Name(), QString::fromUtf8(c.Name));
        EXPECT_EQ(p.PType(), QString::fromUtf8(c.PType));
        EXPECT_EQ(p.ExtPType(), QString::fromUtf8(c.ExtPType));
        EXPECT_EQ(p.IsArray(), c.IsArray);
        // The pair "\r\a" ends a table cell in Word's text. It is dropped in the middle of the
        // text as well as at its end, so "{A\r\a,S}\r\a" reads "{A,S}".
        EXPECT_EQ(p.Text(), c.CleanText ? QString::fromUtf8(c.CleanText) : text);
    }
}

// ParseType answers through its reference arguments and must not leave an earlier answer there:
// the mask "old" is gone after the empty item, and the type "D" after the call that fails.
TEST(TempParam, ParseTypeAnswers)
{
    TTempUtilsOwner owner;
    TTempParam<TTempUtilsOwner> p(&owner, QString());
    QString type, ext = QStringLiteral("old");
    EXPECT_TRUE(p.ParseType(QString(), type, ext));
    EXPECT_EQ(type, QStringLiteral("S"));
    EXPECT_TRUE(ext.isEmpty());
    EXPECT_TRUE(p.ParseType(QStringLiteral("D"), type, ext)); // a number with an empty mask
    EXPECT_EQ(type, QStringLiteral("D"));
    // A mask may follow "D" directly, but "RTF" has to be the whole item, so a longer word is an
    // unknown type.
    EXPECT_FALSE(p.ParseType(QStringLiteral("RTFX"), type, ext));
    EXPECT_TRUE(type.isEmpty());
    // The generic parameter has no values of its own.
    QString value = QStringLiteral("x");
    double number = 5;
    // Besides returning false, the call resets both outputs, the text to empty and the number to
    // 0.
    EXPECT_FALSE(p.GetValue(QStringLiteral("A"), 0, value, number));
    EXPECT_TRUE(value.isEmpty());
    EXPECT_EQ(number, 0);
}

// A blank separates items just as a comma does. Quotes keep blanks inside an item, a doubled quote
// stands for one, and an open quote runs to the end. A comma adds an empty last item when it is
// the very last character, which is how the parser tells "{A,}" from "{A}".
TEST(TempParam, CommaText)
{
    struct TCase {
        const char *Text;
        QStringList Items;
    };
    const TCase cases[] = {
        {"A,B", {"A", "B"}},
        {"  A  ,  B  ", {"A", "B"}},
        {"A B", {"A", "B"}},
        {"A,,B", {"A", "", "B"}},
        {"A,", {"A", ""}},
        {"A, ", {"A"}}, // the comma is not the last character
        {",A", {"", "A"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"open", {"open"}},
        {"", {}},
        {"   ", {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(SplitCommaText(QString::fromUtf8(c.Text)), c.Items);
    }
}

// ---- writing into a cell --------------------------------------------------------------------------

namespace {

// Values by name: "TEXT" and "NUM" and "TINY" have one, anything else has none.
class TTempUtilsParam : public TTempParam<TTempUtilsOwner> {
public:
    using TTempParam<TTempUtilsOwner>::TTempParam;
    // Both outputs are filled even for NONE, so the result alone tells the caller that there is no
    // value. The names are compared in upper case, as the parser leaves them.
    bool GetValue(const QString &AName, int AInd, QString &AText, double &AValue) override
    {
        AText = QStringLiteral("текст %1").arg(AInd);
        AValue = AName == QStringLiteral("TINY") ? 1.5e-7 : 2.25;
        return AName != QStringLiteral("NONE");
    }
};

} // namespace

// One table row per case, each written through SetValue. For TINY the value 1.5e-7 under the mask
// "0.00E+00" becomes the mantissa 1.5 formatted by "0.00", then "·10" and the power "-07".
TEST(TempParam, WritesTheCellByType)
{
    struct TCase {
        const char *Cell;
        QString Expected;
    };
    const TCase cases[] = {
        {"{TEXT,S}", QStringLiteral("текст 3")},
        {"{TEXT,}", QStringLiteral("текст 3")},
        {"{NUM,D0.0}", FormatFloat(QStringLiteral("0.0"), 2.25)},
        {"{TINY,D0.00E+00}", FormatFloat(QStringLiteral("0.00"), 1.5) + QStringLiteral("·10-07")},
        {"{TEXT,RTF}", QStringLiteral("{TEXT,RTF}")}, // left to the caller
        {"{TEXT}", QString()},                        // no type: emptied
        {"{TEXT,Q}", QString()},                      // unknown type: emptied
        {"{NONE,S}", QString()},                      // no value: its paragraph goes
        {"Заголовок", QStringLiteral("Заголовок")},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cells.docx"));
    QList<QStringList> rows;
    for (const TCase &c : cases)
        rows << QStringList{QString::fromUtf8(c.Cell)};
    GrbDocx::Write(file, GrbDocx::Table(rows));
    std::unique_ptr<TWordReport> doc = TWordReport::Create(file);
    ASSERT_TRUE(doc->IsSupported());
    TWordTable table = doc->Table(1);
    TTempUtilsOwner owner;
    for (int r = 1; r <= int(std::size(cases)); ++r) {
        TTempUtilsParam p(&owner, TWordCell{doc.get(), table, r, 1});
        // The index 3 reaches GetValue and comes back in "текст 3". SetValue returns true for
        // cells it leaves alone or empties too, so true does not mean that a value was written.
        EXPECT_TRUE(p.SetValue(3));
    }
    // The file is saved and opened again, so the checks read what was stored and not the state in
    // memory.
    doc->SaveAs(file);
    doc = TWordReport::Create(file);
    table = doc->Table(1);
    for (int r = 1; r <= int(std::size(cases)); ++r)
        EXPECT_EQ(table.CellText(r, 1), cases[r - 1].Expected) << cases[r - 1].Cell;
    // The power is raised.
    EXPECT_TRUE(GrbDocx::PartText(file, "word/document.xml").contains("superscript"));
}

// With two paragraphs in the cell, deleting the parameter's own paragraph can be told from
// emptying the whole cell.
TEST(TempParam, DeletesOnlyTheFirstParagraphAndNeedsACell)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cells.docx"));
    GrbDocx::Write(file, "<w:tbl><w:tblGrid><w:gridCol w:w=\"1500\"/></w:tblGrid><w:tr><w:tc>" +
                             GrbDocx::Paras({QStringLiteral("{NONE,S}"), QStringLiteral("второй")}) +
                             "</w:tc></w:tr></w:tbl>" + GrbDocx::Para(QString()));
    std::unique_ptr<TWordReport> doc = TWordReport::Create(file);
    TWordTable table = doc->Table(1);
    TTempUtilsOwner owner;
    TTempUtilsParam p(&owner, TWordCell{doc.get(), table, 1, 1});
    // The cell's paragraphs are joined by a lone "\r", which stays in the text, unlike the pair
    // "\r\a".
    EXPECT_EQ(p.Text(), QStringLiteral("{NONE,S}\rвторой"));
    EXPECT_TRUE(p.SetValue(0)); // the kept cell
    EXPECT_EQ(table.CellText(1, 1), QStringLiteral("второй"));
    TTempUtilsParam fromText(&owner, QStringLiteral("{TEXT,S}"));
    EXPECT_FALSE(fromText.SetValue(0)); // no cell kept
    // A cell that refers to no document is refused at construction, before any SetValue.
    EXPECT_THROW(TTempUtilsParam(&owner, TWordCell{}), EQvAssertion);
}
