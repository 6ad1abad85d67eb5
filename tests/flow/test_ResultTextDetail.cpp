// The derivation text of the full flow report: golden texts of two worked examples, and the
// variants by area kind, delay, congestion setting, group and formula length.
#include "FlowTestNet.h"

#include "base/FloatUtils.h"
#include "flow/u_YV_FlowBridge.h"
#include "flow/u_YV_Report.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// One paragraph a line, so that a difference shows where it is.
QString DerivationLines(const QString &ARtf)
{
    QString text = ARtf;
    text.replace(QStringLiteral("}{\\pard"), QStringLiteral("}\n{\\pard"));
    return text;
}

// A file that cannot be opened yields a text with its name, so the comparison fails and shows
// which file was wanted. Trimming drops the line break at the end of the stored file, which the
// generated text does not have.
QString DerivationGolden(const char *AName)
{
    QFile file(QStringLiteral(QV_TEST_DATA_DIR "/") + QLatin1String(AName));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("missing ") + file.fileName();
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The text is made from the rows in ANet.Report, so these must be filled beforehand, by a
// calculation or by hand. The initial "old" would show up in the golden comparison if the report
// appended to the string.
QString Derivation(TPipeLine &ANet)
{
    TYVReport report(TYvReportModel{&ANet}, 2);
    QString text = QStringLiteral("old");
    EXPECT_TRUE(report.ResultTextDetail(text));
    return text;
}

// Entrance of 100 persons at 0.1 m2 -> horizontal path 10 m x 2 m -> node 3 -> doorway -> exit.
struct TDerivationDoorNet : TFlowTestNet {
    int Enter;
    int Out;
    int Middle;

    TDerivationDoorNet(double ADoorLength, bool AVrSk, int AGroup = 0)
    {
        // The setting has to be in place before the calculation at the end of the constructor,
        // which produces the rows that the text is made from.
        Sets.vr_sk = AVrSk;
        // 100 persons at 0.1 m2 cover 10 m2 of the 20 m2 path, so half of it is occupied. The flow
        // then meets a doorway half as wide as the path, which gives the delay these tests look
        // at.
        Enter = Entrance(100, 0.1, AGroup);
        Out = Exit();
        Middle = Junction();
        Area(Enter, Middle, 10, 2);
        Area(Middle, Out, ADoorLength, 1, atDoorway);
        CalcPipeLineEvacTime(Net);
    }
};

} // namespace

TEST(ResultTextDetail, WorkedExampleOfADelayedDoorway)
{
    // Numbers are printed with the current decimal separator, so it is fixed for the test. The
    // golden texts need the comma, while the tests with literal fragments such as 0.5 choose the
    // point.
    const TFormatSettingsScope comma(QLatin1Char(','));
    TDerivationDoorNet n(0.5, true);
    // The total is asserted first, so a change in the calculation stops the test here instead of
    // appearing as a long difference in the text.
    ASSERT_DOUBLE_EQ(LastTotalEvacTime(n.Net), 1.633);
    EXPECT_EQ(DerivationLines(Derivation(n.Net)), DerivationGolden("derivation_doorway.txt"));
}

TEST(ResultTextDetail, WorkedExampleOfTwoMergingEntrances)
{
    const TFormatSettingsScope comma(QLatin1Char(','));
    TFlowTestNet n;
    const int a = n.Entrance(20);
    const int b = n.Entrance(20);
    const int m = n.Junction();
    const int e = n.Exit();
    // The two entrances have equal numbers of people but paths of 5 m and 40 m, so their flows
    // reach the merge at different times.
    n.Area(a, m, 5, 1);
    n.Area(b, m, 40, 1);
    n.Area(m, e, 10, 2);
    ASSERT_DOUBLE_EQ(CalcPipeLineEvacTime(n.Net), 0.548);
    EXPECT_EQ(DerivationLines(Derivation(n.Net)), DerivationGolden("derivation_merge.txt"));
}

TEST(ResultTextDetail, VariantsByDoorwayLengthCongestionAndGroup)
{
    const TFormatSettingsScope point(QLatin1Char('.'));
    struct Case {
        const char *name;
        double doorLength;
        bool vrSk;
        int group;
        std::vector<const char *> present;
        std::vector<const char *> absent;
    };
    // The fragments are RTF source, where a backslash of a Word EQ field is doubled, so \\\\f( in
    // C++ stands for the start of a fraction. For the 0.8 m doorway the time is 0.8 / 15 + 0.438 =
    // 0.491. For the 0.5 m doorway the speed stays the symbol v, and neither the step that
    // determines a speed nor its limit may appear.
    const Case cases[] = {
        {"short doorway: the speed of the arriving flow",
         0.5,
         true,
         0,
         {"\\\\f(0.5;v)+1.297 = 1.33 мин.", "Вычислим время скопления"},
         {"Определим скорость:", "v{\\sub пред} = "}},
        {"a doorway of 0.8 m is a horizontal path",
         0.8,
         true,
         0,
         {"Определим скорость:", "v{\\sub пред} = 15 м/мин", "\\\\f(0.8;15)+0.438 = 0.491 мин."},
         {}},
        {"no congestion formula with congestion times off", 0.5, false, 0, {"время задержки"}, {"скопления"}},
        {"group 2 is named on the first area",
         0.5,
         true,
         2,
         {"{\\pard\\ql\\fs24\\f1 Группа маломобильности M2.\\par}"},
         {}},
        {"group 0 has no group line", 0.5, true, 0, {}, {"Группа маломобильности", "Без ограничений"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TDerivationDoorNet n(c.doorLength, c.vrSk, c.group);
        const QString text = Derivation(n.Net);
        for (const char *s : c.present)
            EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
        for (const char *s : c.absent)
            EXPECT_FALSE(text.contains(QString::fromUtf8(s))) << s;
        // The footnote and its marker once, on the first area.
        EXPECT_EQ(text.count(QStringLiteral("*Где l - длина участка")), 1);
        EXPECT_EQ(text.count(QStringLiteral(" м{\\super 2}*.\\par")), 1);
    }
}

TEST(ResultTextDetail, LongFormulasBreakAtTheirThresholds)
{
    const TFormatSettingsScope point(QLatin1Char('.'));
    // Each term counts its two values' characters plus 3 (intensity) or 2 (delay).
    struct Case {
        std::vector<std::pair<double, double>> terms; // q, width
        int intensityLines;
        int delayLines;
    };
    const std::pair<double, double> big{1234567.125, 12345.125}; // 20 characters
    const std::pair<double, double> small{1.5, 1};               // 4
    const std::pair<double, double> medium{12.5, 1};             // 5
    // The cases sit on both sides of each limit. The intensity formula takes a second line from 45
    // characters and a third from 90, the delay formula from 35 and 95. For example, four medium
    // terms and a small one measure 4 * 8 + 7 = 39 for intensity and 4 * 7 + 6 = 34 for the delay,
    // so both stay on one line.
    const Case cases[] = {
        // {terms, intensity lines, delay lines}: measure with 3 / with 2 per term in the comments.
        {{small}, 1, 1},                                  // 7 / 6
        {{big, {1234567.125, 123.125}}, 1, 2},            // 44 / 42
        {{big, {1234567.125, 1234.125}}, 2, 2},           // 45 / 43
        {{medium, medium, medium, medium, small}, 1, 1},  // 39 / 34
        {{medium, medium, medium, medium, medium}, 1, 2}, // 40 / 35
        {{big, big, big, {1234567.125, 12.125}}, 2, 2},   // 89 / 85
        {{big, big, big, {1234567.125, 123.125}}, 3, 2},  // 90 / 86
        {{big, big, big, big, small}, 3, 2},              // 99 / 94
        {{big, big, big, big, medium}, 3, 3},             // 100 / 95
        {{{0, 5}, small}, 1, 1},                          // the zero term is left out
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.terms.size());
        TFlowTestNet n;
        n.Sets.vr_sk = false;
        n.Area(n.Entrance(10), n.Exit(), 10, 2);
        // Report rows are counted from 1, so an empty row fills position 0 and the row under test
        // becomes the first real one.
        n.Net.Report.push_back(std::make_unique<TReport>());
        // The row is filled by hand, without a calculation, because the terms need exact printed
        // lengths that a real network would hardly produce.
        auto row = std::make_unique<TReport>();
        row->InpIndex = 1;
        row->OutpIndex = 2;
        row->Inp = QStringLiteral("1");
        row->Outp = QStringLiteral("2");
        row->first = true;
        row->Npot = 1;
        row->type_ = atHorizontal;
        row->MM = 1;
        row->l = 10;
        row->Sh = 2;
        // These two values are the printed results of the formulas, 77 for the intensity and 0.5
        // for the delay. They need not follow from the terms, and they let the checks below
        // recognise a result that stands on a line of its own.
        row->qbuf = 77;
        row->tz = 0.5;
        // The size must be set before the terms are written, and the terms are stored from index
        // 1, hence j + 1 below.
        row->setSize(static_cast<int>(c.terms.size()));
        for (size_t j = 0; j < c.terms.size(); ++j) {
            row->qIn[j + 1] = c.terms[j].first;
            row->ShIn[j + 1] = c.terms[j].second;
        }
        n.Net.Report.push_back(std::move(row));
        const QString text = Derivation(n.Net);

        const QString g = QStringLiteral("\\\\s\\\\do3(i)) = ");
        // On one line the fraction follows the head of the formula directly. Once the formula
        // breaks, the fraction opens a new EQ field, and with three lines the result gets a field
        // to itself.
        EXPECT_EQ(text.contains(g + QStringLiteral("\\\\f(")), c.intensityLines == 1);
        EXPECT_EQ(text.contains(QStringLiteral("EQ \\\\f(")), c.intensityLines > 1);
        EXPECT_EQ(text.contains(QStringLiteral("EQ  = 77 м/мин")), c.intensityLines == 3);
        // The delay formula breaks in the same way, but its second line begins with the minus
        // sign.
        EXPECT_EQ(text.contains(QStringLiteral("\\'b72) - \\\\f(1;(")), c.delayLines == 1);
        EXPECT_EQ(text.contains(QStringLiteral("EQ - \\\\f(1;")), c.delayLines > 1);
        EXPECT_EQ(text.contains(QStringLiteral("EQ  = 0.5 мин.")), c.delayLines == 3);
        // The sum opens with its first shown term.
        EXPECT_FALSE(text.contains(QStringLiteral("(+(")));
        // The reciprocal in the delay formula appears once in either layout, so breaking the line
        // must move it and not print it twice.
        EXPECT_EQ(text.count(QStringLiteral("\\f(1;(")), 1);
    }
}

TEST(ResultTextDetail, ShortDoorwayRowsByKindAndLength)
{
    struct Case {
        quint8 kind;
        double length;
        bool isShort;
    };
    // The limit of 0.7 m is included. In doubles 0.1 * 7 comes out slightly above 0.7 and must
    // still count as short, while 0.7000001 must not, so the comparison needs a tolerance well
    // below 1e-7. A horizontal path of 0.5 m is never a short doorway.
    const Case cases[] = {{atDoorway, 0.5, true},        {atDoorway, 0.7, true},  {atDoorway, 0.1 * 7, true},
                          {atDoorway, 0.7000001, false}, {atDoorway, 0.8, false}, {atHorizontal, 0.5, false}};
    for (const Case &c : cases) {
        TReport row;
        row.type_ = c.kind;
        row.l = c.length;
        // The kind is an 8-bit number and would be printed as a character without the conversion
        // to int.
        EXPECT_EQ(IsShortDoorwayRow(row), c.isShort) << int(c.kind) << " " << c.length;
    }
}
