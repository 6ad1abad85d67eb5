// The chart builders and the image renderer: point merging, equal-series merging, start and end
// alignment, the critical point and its lines, the axis label pictures, and a drawn chart
// checked by its pixels.
#include "base/FloatUtils.h"
#include "fire/ChartRender.h"
#include "fire/ChartTestUtils.h"
#include "fire/ChartUtils.h"
#include "fire/XqChart.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace {

using TPoints = std::vector<QPointF>;

// Gives a series that is not yet in a chart: the points are taken as they stand, without merging,
// and the pointer owns the series until a test hands it to AddSeries, CollectSeries or
// AddSeriesRoomData. Colour, tag and kind keep their defaults.
std::unique_ptr<TChartSeries> MakeSeries(const TPoints &APoints, const QString &ATitle = QString())
{
    auto s = std::make_unique<TChartSeries>();
    s->Points = APoints;
    s->Title = ATitle;
    return s;
}

// A zone model of half-second points over 10 s with a critical temperature of 340 K; records
// are made by the tests and live in the fixture.
struct TZoneChart : testing::Test {
    // Generators in the tests get the address of this model, so it has to live as long as they do;
    // as a fixture member it outlasts the locals of a test body.
    TZoneMath Zone;
    // Held by pointer so that a reference returned by Record stays valid when the vector grows for
    // the next record.
    std::vector<std::unique_ptr<TRoomData>> Records;

    TZoneChart()
    {
        // With one step per stored point, value i of a record stands at i x 0.5 s. A full run of
        // 10 s therefore has 21 values, 0 to 20, and a shorter list of values ends the series
        // earlier: five values end at 2 s.
        Zone.ModelParams.step = 0.5;
        Zone.ModelParams.Tmodel = 10;
        Zone.StepsInPoint = 1;
        Zone.ModelParams.T_pred = 340;
    }

    // A record of the given values of the temperature at the point and the layer temperature.
    TRoomData &Record(const QString &AName, const std::vector<double> &AValues, double ACritical = 10,
                      double ACriticalMax = 10)
    {
        // The same number goes into OFP_T and T2, so one record can be charted as prOFP_T, which
        // has a critical value, or as prT2, which has none, with the same expected heights.
        auto r = std::make_unique<TRoomData>();
        r->name = AName;
        r->hr = 1.7;
        // Both times default to 10 s, the end of the run, so a record made without them has no
        // critical time before its end. A limited series runs on for 0.15 x t_OFP_max after
        // t_OFP_T, 1.5 s by default.
        r->t_OFP_T = ACritical;
        r->t_OFP_max = ACriticalMax;
        for (double v : AValues) {
            TiParams p;
            p.OFP_T = v;
            p.T2 = v;
            r->iParams_res.push_back(p);
        }
        Records.push_back(std::move(r));
        return *Records.back();
    }

    // 293 K rising by 10 K per stored point: 340 K is crossed between 2 s (333) and 2.5 s (343).
    TRoomData &Rising(const QString &AName, double ACritical = 2.35)
    {
        // The values go from 293 at 0 s to 493 at 10 s. The default critical time is the exact
        // crossing of 340: 2 + 0.5 x (340 - 333) / 10 = 2.35 s, so the time and the value agree on
        // the line.
        std::vector<double> v;
        for (int i = 0; i <= 20; ++i)
            v.push_back(293 + 10 * i);
        return Record(AName, v, ACritical, 10);
    }
};

} // namespace

// ---- Point merging ---------------------------------------------------------------------------

struct TCollectCase {
    const char *Name;
    TPoints Input; // (x, y) in the order added
    double Tolerance;
    TPoints Expected;
};

// Points are fed one by one, and a run is recognised by equal values or by equal times. While it
// lasts its last point is replaced by the newest, so a run of three or more keeps two points; a
// run of two already consists of its ends and stays whole.
TEST(TChartGenerator, CollectXYKeepsOnlyTheEndsOfEqualRuns)
{
    const TCollectCase cases[] = {
        {"one point", {{0, 1}}, 1e-7, {{0, 1}}},
        {"two equal points stay two", {{0, 1}, {1, 1}}, 1e-7, {{0, 1}, {1, 1}}},
        {"flat run", {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, 1e-7, {{0, 1}, {3, 1}}},
        {"rise then plateau",
         {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 2}},
         1e-7,
         {{0, 0}, {1, 1}, {2, 2}, {4, 2}}},
        {"plateau then rise", {{0, 2}, {1, 2}, {2, 2}, {3, 5}}, 1e-7, {{0, 2}, {2, 2}, {3, 5}}},
        {"vertical run", {{0, 5}, {1, 0}, {1, 1}, {1, 2}}, 1e-7, {{0, 5}, {1, 0}, {1, 2}}},
        {"vertical run of three keeps its ends", {{1, 0}, {1, 1}, {1, 2}, {1, 3}}, 1e-7, {{1, 0}, {1, 3}}},
        {"values within the tolerance are equal",
         {{0, 1}, {1, 1 + 5e-8}, {2, 1 - 5e-8}},
         1e-7,
         {{0, 1}, {2, 1}}},
        {"values beyond the tolerance are not",
         {{0, 1}, {1, 1 + 1e-6}, {2, 1}},
         1e-7,
         {{0, 1}, {1, 1 + 1e-6}, {2, 1}}},
        {"alternating values are all kept",
         {{0, 0}, {1, 1}, {2, 0}, {3, 1}},
         1e-7,
         {{0, 0}, {1, 1}, {2, 0}, {3, 1}}},
    };
    for (const TCollectCase &c : cases) {
        TChartSeries s;
        // CollectXY takes the value before the time, the reverse of QPointF's order; swapping the
        // two would turn flat runs into vertical ones.
        for (const QPointF &p : c.Input)
            TChartGenerator::CollectXY(s, c.Tolerance, p.y(), p.x());
        // An assertion that stops the test, since the loop below indexes Expected by the size of
        // s.Points.
        ASSERT_EQ(s.Points.size(), c.Expected.size()) << c.Name;
        for (size_t i = 0; i < s.Points.size(); ++i) {
            EXPECT_DOUBLE_EQ(s.Points[i].x(), c.Expected[i].x()) << c.Name << " point " << i;
            // This comparison allows only a few units in the last place, far less than the merging
            // tolerance. In the case of 1, 1 + 5e-8, 1 - 5e-8 the end of the run must thus carry
            // the value 1 of its start, not its own.
            EXPECT_DOUBLE_EQ(s.Points[i].y(), c.Expected[i].y()) << c.Name << " point " << i;
        }
    }
}

// ---- Equal series --------------------------------------------------------------------------

TEST(TChartGenerator, SameSeriesComparesEveryStepthPointFromTheLast)
{
    // Step is the stride of the comparison and TagB the tag given to the second series only; Same
    // is the expected answer.
    struct TCase {
        const char *Name;
        TPoints A, B;
        int Step;
        int TagB;
        bool Same;
    };
    // With three points and a step of 2 the points compared are 2 and 0. Point 1 is skipped, which
    // is why a 9 in place of its 2 still counts as the same series. A step of 1 compares all
    // three, and a step of 0 gives no match at all.
    const TPoints base = {{0, 1}, {1, 2}, {2, 3}};
    const TCase cases[] = {
        {"equal", base, base, 1, 0, true},
        {"equal within the default tolerance", base, {{0, 1}, {1, 2 + 1e-14}, {2, 3}}, 1, 0, true},
        {"another count", base, {{0, 1}, {1, 2}}, 1, 0, false},
        {"step 0", base, base, 0, 0, false},
        {"auxiliary", base, base, 1, AuxiliarySeriesTag, false},
        // A fresh chart has drawn nothing: equal counts alone must not make two rooms one line.
        {"same count, other last value", base, {{0, 1}, {1, 2}, {2, 4}}, 1, 0, false},
        {"same count, other first time", base, {{0.5, 1}, {1, 2}, {2, 3}}, 1, 0, false},
        {"a differing point between the compared ones", base, {{0, 1}, {1, 9}, {2, 3}}, 2, 0, true},
    };
    for (const TCase &c : cases) {
        TChartSeries a, b;
        a.Points = c.A;
        b.Points = c.B;
        b.Tag = c.TagB;
        EXPECT_EQ(TChartGenerator::SameSeries(a, b, c.Step), c.Same) << c.Name;
    }
}

// AddSeries always makes a new line, even for equal points, while CollectSeries first looks for an
// equal one. The first and third series are made equal on purpose to show which of the two is
// found.
TEST(TChartGenerator, CollectSeriesReturnsTheEqualSeriesFromTheEnd)
{
    TChartGenerator gen;
    TChartSeries *first = gen.AddSeries(MakeSeries({{0, 1}, {1, 2}}), QStringLiteral("A"));
    gen.AddSeries(MakeSeries({{0, 5}, {1, 6}}), QStringLiteral("B"));
    TChartSeries *third = gen.AddSeries(MakeSeries({{0, 1}, {1, 2}}), QString());
    // The empty title keeps the third series out of the legend. Its colour still differs from that
    // of the first, as equal points do not make AddSeries reuse a colour.
    EXPECT_FALSE(third->ShowInLegend);
    EXPECT_TRUE(first->ShowInLegend);
    EXPECT_NE(first->Color, third->Color);

    // The result is an index into the chart's series: 2 for the later of the two equal ones, not
    // 0. One differing value, 3 for 2, gives -1.
    EXPECT_EQ(gen.FindSameSeries(*MakeSeries({{0, 1}, {1, 2}})), 2);
    EXPECT_EQ(gen.FindSameSeries(*MakeSeries({{0, 1}, {1, 3}})), -1);
    // On a match the existing series is returned and the one passed in is not added, so the count
    // stays at 3. A caller must go on with the returned pointer, not with the series it gave away.
    EXPECT_EQ(gen.CollectSeries(MakeSeries({{0, 1}, {1, 2}}), QStringLiteral("C")), third);
    EXPECT_EQ(gen.Chart().Series.size(), 3u);
    TChartSeries *added = gen.CollectSeries(MakeSeries({{0, 7}, {1, 8}}), QStringLiteral("D"));
    EXPECT_EQ(gen.Chart().Series.size(), 4u);
    EXPECT_EQ(added->Title, QStringLiteral("D"));
}

// Records with equal values come back as the same series, and each further room adds ";
// name/height" to its title. The title is thus the only trace of how many rooms a line stands for.
TEST_F(TZoneChart, EqualRoomsShareOneLineAndItsLegendGrowsUpToALength)
{
    TXqChartGenerator gen(nullptr, prT2, &Zone);
    const std::vector<double> values = {300, 310, 320, 330, 330, 330};
    TChartSeries *a = gen.AddSeriesRoomData(Record(QStringLiteral("Холл"), values), QString(), false);
    TChartSeries *b = gen.AddSeriesRoomData(Record(QStringLiteral("Коридор"), values), QString(), false);
    TChartSeries *other =
        gen.AddSeriesRoomData(Record(QStringLiteral("Склад"), {300, 301, 302}), QString(), false);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    EXPECT_EQ(a->Title, QStringLiteral("Холл/1,7м; Коридор/1,7м"));

    // Grow the title past 90 characters: from then on " и др" once.
    for (int i = 0; a->Title.length() < 90; ++i)
        gen.AddSeriesRoomData(Record(QStringLiteral("Помещение %1").arg(i), values), QString(), false);
    // The loop above ends with the first title of 90 characters or more, still made of whole room
    // names. This copy is the base for checking that the next room adds the suffix and that the
    // one after it adds nothing.
    const QString full = a->Title;
    gen.AddSeriesRoomData(Record(QStringLiteral("Ещё одно"), values), QString(), false);
    EXPECT_EQ(a->Title, full + QStringLiteral(" и др"));
    gen.AddSeriesRoomData(Record(QStringLiteral("И ещё"), values), QString(), false);
    EXPECT_EQ(a->Title, full + QStringLiteral(" и др"));

    // A suffix in capitals must be recognised as well: the title is already long enough, and a
    // comparison that minds the case would add a second suffix behind this one.
    a->Title = QString(95, QLatin1Char('x')) + QStringLiteral(" И ДР");
    gen.AddSeriesRoomData(Record(QStringLiteral("Последнее"), values), QString(), false);
    EXPECT_TRUE(a->Title.endsWith(QStringLiteral("x И ДР")));
    // However many rooms were added, there are two lines: the shared one and that of the room with
    // three other values.
    EXPECT_EQ(gen.Chart().Series.size(), 2u);
}

// ---- Start and end alignment ------------------------------------------------------------------

TEST_F(TZoneChart, SeriesStartsAndEndsAreAligned)
{
    // Alignment happens at each addition and can change series that are already in the chart, so
    // Expected lists every series after the last addition and the order in Added matters.
    struct TCase {
        const char *Name;
        std::vector<TPoints> Added;    // in order
        std::vector<TPoints> Expected; // the chart's series afterwards
    };
    // Two of the cases by their numbers. A flat start with its second point at 10 would begin at
    // 0.7 x 10 = 7, but gives way to a start at 2 of the series before it. A flat end from 10 to
    // 100 is first cut to 1.15 x 10 = 11.5; a later series ending at 30 draws it on to 30, one
    // ending at 5 leaves it at 11.5.
    const TCase cases[] = {
        {"a flat start begins at 0.7 of its second point",
         {{{0, 1}, {10, 1}, {20, 5}}},
         {{{7, 1}, {10, 1}, {20, 5}}}},
        {"a later start takes the earlier start of the last series",
         {{{2, 0}, {10, 5}}, {{0, 1}, {10, 1}, {20, 5}}},
         {{{2, 0}, {10, 5}}, {{2, 1}, {10, 1}, {20, 5}}}},
        {"an earlier start moves every series to it",
         {{{5, 0}, {10, 5}}, {{1, 0}, {10, 3}}},
         {{{1, 0}, {10, 5}}, {{1, 0}, {10, 3}}}},
        {"a flat two-point series keeps its start and stretches to the others' end",
         {{{0, 0}, {4, 5}}, {{0, 1}, {10, 1}}},
         {{{0, 0}, {4, 5}}, {{0, 1}, {4, 1}}}},
        {"a flat end is cut at 1.15 of its last change, then follows a later end",
         {{{0, 0}, {10, 5}, {100, 5}}, {{0, 0}, {30, 2}}},
         {{{0, 0}, {10, 5}, {30, 5}}, {{0, 0}, {30, 2}}}},
        {"a flat end shorter than the common end is kept when the others end earlier",
         {{{0, 0}, {10, 5}, {100, 5}}, {{0, 0}, {5, 2}}},
         {{{0, 0}, {10, 5}, {11.5, 5}}, {{0, 0}, {5, 2}}}},
        {"a rising end is never moved",
         {{{0, 0}, {5, 3}}, {{0, 0}, {20, 2}}},
         {{{0, 0}, {5, 3}}, {{0, 0}, {20, 2}}}},
    };
    for (const TCase &c : cases) {
        TXqChartGenerator gen(nullptr, prT2, &Zone);
        // A fresh generator for each case, as starts and ends depend on the series already in the
        // chart. The false means a series that is not full, the only kind that is aligned.
        for (const TPoints &p : c.Added)
            gen.AddSeriesRoomData(MakeSeries(p), false);
        const auto &series = gen.Chart().Series;
        ASSERT_EQ(series.size(), c.Expected.size()) << c.Name;
        for (size_t s = 0; s < series.size(); ++s) {
            ASSERT_EQ(series[s]->Points.size(), c.Expected[s].size()) << c.Name << " series " << s;
            for (size_t i = 0; i < c.Expected[s].size(); ++i)
                EXPECT_EQ(series[s]->Points[i], c.Expected[s][i])
                    << c.Name << " series " << s << " point " << i;
        }
    }
    // Full series are placed as they are.
    TXqChartGenerator gen(nullptr, prT2, &Zone);
    // The same points as in the first case, which moved the start to 7; as a full series they keep
    // the start at 0.
    gen.AddSeriesRoomData(MakeSeries({{0, 1}, {10, 1}, {20, 5}}), true);
    EXPECT_EQ(gen.Chart().Series[0]->Points.front(), QPointF(0, 1));
}

TEST_F(TZoneChart, ConstantRecordGivesTwoPointsCutToTheOthersEnd)
{
    TXqChartGenerator gen(nullptr, prT2, &Zone);
    // The 21 equal values shrink to the two ends of the run, 0 and 10 s. The second record has
    // five values and ends at 4 x 0.5 = 2 s with a rising end, which cannot move, so the flat line
    // is shortened to it.
    TChartSeries *flat =
        gen.AddSeriesRoomData(Record(QStringLiteral("A"), std::vector<double>(21, 300)), QString(), false);
    EXPECT_EQ(flat->Points, (TPoints{{0, 300}, {10, 300}}));
    gen.AddSeriesRoomData(Record(QStringLiteral("B"), {300, 310, 320, 330, 340}), QString(), false);
    EXPECT_EQ(flat->Points, (TPoints{{0, 300}, {2, 300}}));
    EXPECT_DOUBLE_EQ(gen.MaxX(), 2);
}

// A series that stops before the end of the run says why: its values stay the same from a
// little before (the flat end is cut), or its factor became critical; series that stop together
// for one reason share a line; a series that reaches the end says nothing.
TEST_F(TZoneChart, SeriesThatStopEarlySayWhy)
{
    // The expected notes hold times such as 1,15, so the decimal separator is fixed for the length
    // of the test.
    const TFormatSettingsScope comma(QLatin1Char(','));
    // Rising for two points, then the same up to the end of the run (10 s).
    const auto flat = [](double AFrom) {
        // The last change is at index 2, that is at 1 s, which puts the cut at 1.15 x 1 = 1.15 s
        // whatever the starting value. That lets two rooms with different values stop at one time
        // and share a note.
        std::vector<double> v{AFrom, AFrom + 10, AFrom + 20};
        v.resize(21, AFrom + 20);
        return v;
    };
    // The same from 1 s to 5 s, rising again afterwards.
    std::vector<double> stretch = flat(300);
    // The values stay at 320 up to index 10 (5 s) and jump to 331 at 5.5 s. With a critical time
    // of 1 s the series is limited to 1 + 0.15 x 10 = 2.5 s, inside the flat stretch, so its end
    // is flat and is cut to 1.15 s. The note must name the critical value as the reason, because
    // the record does change later.
    for (int i = 11; i <= 20; ++i)
        stretch[size_t(i)] = 320 + i;
    std::vector<double> rising;
    for (int i = 0; i <= 20; ++i)
        rising.push_back(300 + i);
    const struct {
        const char *Name;
        TXQParameter Param;
        std::vector<std::pair<const char *, std::vector<double>>> Records;
        // A value of 10 puts the critical time at the end of the run, so only flatness can stop a
        // series. A value of 4 limits the rising series to 4 + 1.5 = 5.5 s.
        double Critical; // of every record
        QStringList Notes;
    } cases[] = {
        {"a flat end cut at 1.15 of its last change",
         prT2,
         {{"A", flat(300)}},
         10,
         {QStringLiteral("Ряд помещения \"A\" завершен на 1,15 с: далее значения не изменяются.")}},
        {"two flat ends at the same time",
         prT2,
         {{"A", flat(300)}, {"C", flat(200)}},
         10,
         {QStringLiteral("Ряды помещений \"A\", \"C\" завершены на 1,15 с: далее значения не изменяются.")}},
        {"a flat end drawn on to a series that reaches the end",
         prT2,
         {{"A", flat(300)}, {"B", rising}},
         10,
         {}},
        {"a flat stretch cut after the critical time, changing later",
         prOFP_T,
         {{"D", stretch}},
         1,
         {QStringLiteral("Ряд помещения \"D\" завершен на 1,15 с: критическое значение достигнуто на 1 с.")}},
        {"a factor cut after its critical time",
         prOFP_T,
         {{"B", rising}},
         4,
         {QStringLiteral("Ряд помещения \"B\" завершен на 5,5 с: критическое значение достигнуто на 4 с.")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TXqChartGenerator gen(nullptr, c.Param, &Zone);
        for (const auto &[name, values] : c.Records)
            gen.AddSeriesRoomData(Record(QString::fromUtf8(name), values, c.Critical, 10), QString(), false);
        EXPECT_EQ(gen.SeriesEndNotes(), c.Notes);
    }
}

// ---- Series of a record and the critical point -------------------------------------------------

TEST_F(TZoneChart, SeriesOfARecordStopsAtTheLimitOrAtABadValue)
{
    // The limit for this record is 3.85 s, and the last stored point not beyond it is the one at
    // 3.5 s. That gives eight stored points from 0 to 3.5 s, and the inserted critical point makes
    // nine.
    TXqChartGenerator gen(nullptr, prOFP_T, &Zone);
    // Cut at t* + 0.15 x t_OFP_max = 2.35 + 1.5, with (t*, v*) put in between 2 s and 2.5 s.
    auto s = gen.CreateSeriesRoomData(Rising(QStringLiteral("Зал")), QString(), false);
    ASSERT_EQ(s->Count(), 9);
    EXPECT_EQ(s->Points[5], QPointF(2.35, 340));
    EXPECT_EQ(s->Points[4], QPointF(2, 333));
    EXPECT_EQ(s->Points.back(), QPointF(3.5, 363));
    EXPECT_EQ(s->Title, QStringLiteral("Зал/1,7м"));

    // Full: the whole run, no point put in.
    auto full = gen.CreateSeriesRoomData(Rising(QStringLiteral("Зал")), QStringLiteral("мой"), true);
    // All 21 stored values are there although the critical time is 2.35 s, and the given title
    // replaces the one built from the room's name and height.
    EXPECT_EQ(full->Count(), 21);
    EXPECT_EQ(full->Title, QStringLiteral("мой"));

    // A room-mean quantity has no critical value.
    TXqChartGenerator mean(nullptr, prT2, &Zone);
    EXPECT_EQ(mean.CreateSeriesRoomData(Rising(QStringLiteral("Зал")), QString(), false)->Count(), 21);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The series ends before the first value that is not finite and does not resume after it: the
    // 330 that follows is left out. NaN at index 2 leaves two points, infinity at index 1 leaves
    // one.
    EXPECT_EQ(gen.CreateSeriesRoomData(Record(QStringLiteral("N"), {300, 310, nan, 330}), QString(), false)
                  ->Count(),
              2);
    EXPECT_EQ(
        gen.CreateSeriesRoomData(Record(QStringLiteral("I"), {300, inf, 330}), QString(), false)->Count(), 1);
}

TEST_F(TZoneChart, RedPointLiesOnTheLineAtTheCriticalTimeAndValue)
{
    TXqChartGenerator gen(nullptr, prOFP_T, &Zone);
    TChartSeries *line = gen.AddSeriesRoomData(Rising(QStringLiteral("Зал")), QString(), false);
    // Each line with a critical point gets two auxiliary series behind the existing ones, first
    // the dashes and then the point, so the indexes 1 and 2 below rest on this order.
    gen.AddRedPointSeries(true);
    const auto &series = gen.Chart().Series;
    ASSERT_EQ(series.size(), 3u);
    const TChartSeries &dashes = *series[1];
    const TChartSeries &point = *series[2];
    EXPECT_TRUE(dashes.IsAuxiliary());
    EXPECT_EQ(dashes.Style, Qt::DashLine);
    EXPECT_EQ(dashes.Color, QColor(Qt::red));
    EXPECT_FALSE(dashes.ShowInLegend);
    // One path of three points: from the value axis along 340 to the critical time, then down to
    // 293, the lowest value in the chart.
    EXPECT_EQ(dashes.Points, (TPoints{{0, 340}, {2.35, 340}, {2.35, 293}}));
    EXPECT_TRUE(point.IsAuxiliary());
    EXPECT_EQ(point.Kind, TChartSeriesKind::Point);
    EXPECT_EQ(point.Points, (TPoints{{2.35, 340}}));
    EXPECT_EQ(point.Mark, FormatFloat(QStringLiteral("0.###"), 2.35));
    EXPECT_EQ(point.Title, QStringLiteral("340"));
    // Shown in the legend: the critical value takes the place of the line.
    EXPECT_TRUE(point.ShowInLegend);
    EXPECT_FALSE(line->ShowInLegend);
    // With the line itself hidden from the legend, its title gets the critical time added behind
    // the name.
    EXPECT_EQ(line->Title, QStringLiteral("Зал/1,7м - ") + FloatToStr(2.35));
    EXPECT_EQ(gen.Chart().Left.MinOffset, 0);
    EXPECT_EQ(gen.Chart().Bottom.MinOffset, -4);
    EXPECT_EQ(gen.Chart().Bottom.MaxOffset, -4);
}

// The critical time only selects the segment, counting a series' first point but not its last; the
// value then gives the place on it. On the line from (0, 300) to (10, 400) a time of 3 moves to 4,
// where 340 is crossed. From (0, 300) to (5, 310) the value would be met at 20, outside the
// segment, so the time 3 stays.
TEST_F(TZoneChart, RedPointOnlyForACriticalTimeInsideTheSeries)
{
    struct TCase {
        const char *Name;
        TPoints Points;
        double Time;
        bool Added;
        double Crossing;
    };
    const TCase cases[] = {
        {"inside: the crossing of the segment", {{0, 300}, {10, 400}}, 3, true, 4},
        {"at the first point", {{0, 300}, {10, 400}}, 0, true, 4},
        {"at the last point", {{0, 300}, {10, 400}}, 10, false, 0},
        {"beyond the series", {{0, 300}, {10, 400}}, 12, false, 0},
        {"before the series", {{1, 300}, {10, 400}}, 0.5, false, 0},
        {"a flat segment keeps the critical time", {{0, 340}, {10, 340}, {12, 400}}, 3, true, 3},
        {"a crossing outside its segment keeps the critical time",
         {{0, 300}, {5, 310}, {10, 400}},
         3,
         true,
         3},
    };
    for (const TCase &c : cases) {
        TChartGenerator gen;
        TChartSeries *s = gen.AddSeries(MakeSeries(c.Points), QStringLiteral("S"));
        // Null means that no point was added, so a caller has to test the result before using it.
        TChartSeries *p = gen.AddRedPoint(*s, QStringLiteral("m"), 340, c.Time);
        EXPECT_EQ(p != nullptr, c.Added) << c.Name;
        if (p) {
            EXPECT_EQ(p->Points, (TPoints{{c.Crossing, 340}})) << c.Name;
        }
        // After a success the last series is the red point itself, and a point must not get a
        // point of its own. After a refusal it is still the line, which is refused again.
        EXPECT_EQ(gen.AddRedPoint(*gen.Chart().Series.back(), QString(), 340, c.Time), nullptr) << c.Name;
    }
    // The drop line ends at 0 when the axis minimum lies on the other side of the value.
    TChartGenerator gen;
    // The line reaches 2 at time 7. The lowest value is -5, on the other side of zero from 2, so
    // the drop line stops at 0 instead of going down to -5.
    TChartSeries *s = gen.AddSeries(MakeSeries({{0, -5}, {10, 5}}), QStringLiteral("S"));
    gen.AddRedPoint(*s, QString(), 2, 5);
    EXPECT_EQ(gen.Chart().Series[1]->Points.back(), QPointF(7, 0));
}

// The record carries a critical time of 2.35 s inside the run, yet prT2 has no critical value to
// mark: the call adds nothing and leaves the line in the legend.
TEST_F(TZoneChart, RoomMeanQuantityGetsNoRedPoints)
{
    TXqChartGenerator gen(nullptr, prT2, &Zone);
    gen.AddSeriesRoomData(Rising(QStringLiteral("Зал")), QString(), false);
    gen.AddRedPointSeries(true);
    EXPECT_EQ(gen.Chart().Series.size(), 1u);
    EXPECT_TRUE(gen.Chart().Series[0]->ShowInLegend);
}

TEST_F(TZoneChart, ChartIsSetUpForItsQuantity)
{
    struct TCase {
        TXQParameter Param;
        const char16_t *Title;
        const char16_t *Axis;
        bool Html;
    };
    const TCase cases[] = {
        {prFp, u"График зависимости площади очага пожара от времени", u"Fп, м2", false},
        {prRo2, u"График зависимости плотности газовой среды в задымленной зоне от времени", u"Ro2, кг/м2",
         false},
        {prT2, u"График зависимости температуры газовой среды в задымленной зоне от времени", u"T2, °K",
         false},
        {prOFP_T, u"График зависимости температуры в рабочей зоне от времени", u"T, °K", false},
        {prOFP_q, u"График зависимости теплового излучения от времени", u"q, Вт · м<super>-2</super>", true},
        {prOFP_Roi3, u"График зависимости парциальной плотности хлороводорода от времени", u"RoHCl, кг/м3",
         false},
    };
    TChartModel borrowed;
    // A series left in the model shows that the constructor empties a chart it is given, so a
    // caller must not expect earlier series to survive.
    borrowed.Add(MakeSeries({{0, 0}}));
    // One model serves all the generators in turn, so each has to set every property afresh. The
    // HTML flag shows it: the heat flux title turns it on and the case after it needs it off
    // again. The model must also outlive each generator that borrows it.
    for (const TCase &c : cases) {
        TXqChartGenerator gen(nullptr, &borrowed, c.Param, &Zone);
        EXPECT_EQ(&gen.Chart(), &borrowed);
        EXPECT_TRUE(gen.IsEmpty());
        EXPECT_EQ(borrowed.Title, QString::fromUtf16(c.Title));
        EXPECT_EQ(borrowed.Left.Title, QString::fromUtf16(c.Axis));
        EXPECT_EQ(borrowed.Left.TitleHtml, c.Html);
        EXPECT_EQ(borrowed.Bottom.Title, QStringLiteral("t, с"));
        EXPECT_TRUE(borrowed.LegendAtBottom);
        EXPECT_TRUE(borrowed.TitleLeft);
    }
}

// ---- Axis label pictures ------------------------------------------------------------------------

TEST(TChartGenerator, ValueFormatFollowsTheMagnitude)
{
    // The quoted part of the format is literal text, so 5e-7 is written as 5*10E-7. The cases
    // place the change to this format between 2.3e-5, which still gets six decimals, and 1e-6.
    // Zero and negative values give an empty format.
    const QString sci = QStringLiteral("0.###\"*10\"E-");
    const struct {
        double Value;
        QString Format;
    } cases[] = {
        {1500, QStringLiteral("#,##0.####")},
        {0.5, QStringLiteral("#,##0.####")},
        {1.4e-4, QStringLiteral("#,##0.######")},
        {2.3e-5, QStringLiteral("#,##0.######")},
        {1e-6, sci},
        {5e-7, sci},
        {1e-20, sci},
        {0, QString()},
        {-3, QString()},
    };
    TChartGenerator gen;
    for (const auto &c : cases)
        EXPECT_EQ(gen.GetValueFormat(c.Value), c.Format) << c.Value;

    // The left axis follows the largest value on it.
    gen.AddSeries(MakeSeries({{0, 1e-7}, {1, 5e-7}}), QString());
    // The largest value is 5e-7 here. The next series raises it to 2.3e-5, and the format of the
    // whole axis changes with it, so the format has to be worked out again at each addition.
    EXPECT_EQ(gen.Chart().Left.ValueFormat, sci);
    gen.AddSeries(MakeSeries({{0, 0}, {1, 2.3e-5}}), QString());
    EXPECT_EQ(gen.Chart().Left.ValueFormat, QStringLiteral("#,##0.######"));

    // The expected texts contain separators, so a decimal point and a space between thousands are
    // fixed for the rest of the test.
    const TFormatSettingsScope point(QLatin1Char('.'), QLatin1Char(' '));
    EXPECT_EQ(FormatFloat(gen.GetValueFormat(2.3e-5), 2.3e-5), QStringLiteral("0.000023"));
    EXPECT_EQ(FormatFloat(gen.GetValueFormat(1234.5), 1234.5), QStringLiteral("1 234.5"));
    EXPECT_EQ(FormatFloat(gen.GetValueFormat(5e-7), 5e-7), QStringLiteral("5*10E-7"));
}

// ---- Drawing ------------------------------------------------------------------------------------

TEST_F(TZoneChart, RenderedChartShowsTheRedPointWhereTheLayoutPutsIt)
{
    TXqChartGenerator gen(nullptr, prOFP_T, &Zone);
    gen.AddSeriesRoomData(Rising(QStringLiteral("Зал")), QString(), false);
    gen.AddSeriesRoomData(Record(QStringLiteral("Холл"), {293, 293, 300, 320, 335, 345}, 2.3, 2.3), QString(),
                          false);
    gen.AddRedPointSeries(false);
    // Two lines, and for each of them the dashes and the point.
    ASSERT_EQ(gen.Chart().Series.size(), 6u);

    QImage image;
    gen.Draw(image, 660, 300);
    ASSERT_EQ(image.size(), QSize(660, 300));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));

    // The layout is computed for the rectangle of the drawn image; with another size Map would
    // give other pixels than those drawn.
    const TChartLayout lay = LayoutChart(gen.Chart(), image.rect());
    int blocks = 0;
    const QPointF centre = RedMarkerCentre(image, &blocks);
    EXPECT_GT(blocks, 0);
    // Both points lie at v* = 340 with t* 2.35 and 2.3 s: their markers merge around the middle.
    const QPointF expected = (lay.Map(2.35, 340) + lay.Map(2.3, 340)) / 2;
    EXPECT_NEAR(centre.x(), expected.x(), 2.5);
    EXPECT_NEAR(centre.y(), expected.y(), 2.5);
    for (const QPointF &p : {lay.Map(2.35, 340), lay.Map(2.3, 340)})
        EXPECT_TRUE(IsChartRed(image.pixel(int(p.x()), int(p.y()))));

    // The lines are there in their own colours, the dashed line runs to the left of the plot.
    const QColor colour = gen.Chart().Series[0]->Color;
    // The rising record has 293 + 2 x 10 = 313 at 1 s. The search covers two pixels above and
    // below, as rounding may shift the line.
    const QPointF onLine = lay.Map(1, 313);
    bool found = false;
    for (int dy = -2; dy <= 2 && !found; ++dy)
        found = image.pixelColor(int(onLine.x()), int(onLine.y()) + dy) == colour;
    EXPECT_TRUE(found);
    int redOnValueRow = 0;
    const int row = int(lay.Map(0, 340).y());
    // The count stops four pixels short of the middle of the markers, so that the red found is
    // mainly that of the dashes on the row of 340.
    for (int x = lay.Plot.left() + 1; x < int(expected.x()) - 4; ++x)
        redOnValueRow += IsChartRed(image.pixel(x, row)) ? 1 : 0;
    EXPECT_GT(redOnValueRow, 10);

    // When this variable names a folder, the picture is kept there for viewing, and the folder is
    // made if needed. Otherwise it goes to a temporary folder that is removed at the end of the
    // test.
    const QString dir = qEnvironmentVariable("QV_FIRE_SCREENSHOT");
    QTemporaryDir temp;
    const QDir target(dir.isEmpty() ? temp.path() : dir);
    ASSERT_TRUE(target.mkpath(QStringLiteral(".")));
    const QString path = target.filePath(QStringLiteral("chart.png"));
    ASSERT_TRUE(image.save(path));
    EXPECT_EQ(QImage(path).size(), QSize(660, 300));
}

TEST_F(TZoneChart, ChartDrawsTheSameOnAWorkerThread)
{
    TXqChartGenerator gen(nullptr, prOFP_T, &Zone);
    gen.AddSeriesRoomData(Rising(QStringLiteral("Зал")), QString(), false);
    gen.AddRedPointSeries(true);
    QImage here, there;
    gen.Draw(here, 660, 300);
    // The worker captures locals by reference, so it is joined before the images are compared and
    // before anything goes out of scope. The two drawings run one after the other, not at the same
    // time.
    std::thread worker([&] { gen.Draw(there, 660, 300); });
    worker.join();
    EXPECT_EQ(here, there);
}

// Critical-value labels of lines that reach their limits close together: each label keeps its
// place when it is free, else takes the nearest free one inside the picture (up before down
// before aside), never over another.
TEST(ChartRender, LabelsTakeTheNearestFreePlaceAndNeverOverlap)
{
    const QRect bounds(0, 0, 300, 120);
    const QSize label(50, 16);
    const auto at = [&](int x, int y) { return QRect(QPoint(x, y), label); };
    // Rectangles that only touch do not overlap: a label 16 high placed at 34 ends at row 49, just
    // above one at 50. In that case going down to 66 would be the shorter way from 52, yet up is
    // taken first. With a full column the label moves aside by the width of a label, from 100 to
    // 150, or to 200 where the right edge leaves no room.
    const struct {
        const char *what;
        std::vector<QRect> placed;
        QRect wanted, expected;
    } cases[] = {
        {"free", {at(0, 50)}, at(100, 50), at(100, 50)},
        {"covered: up past it", {at(100, 50)}, at(110, 52), at(110, 34)},
        // Near the top there is no room above: below comes next, aside last.
        {"covered at the top", {at(100, 0)}, at(110, 0), at(110, 16)},
        {"covered at the top, below taken too",
         {at(100, 0), at(100, 16), at(100, 32)},
         at(110, 0),
         at(110, 48)},
        {"covered at the top, the whole column taken",
         {at(100, 0), at(100, 16), at(100, 32), at(100, 48), at(100, 64), at(100, 80), at(100, 96)},
         at(110, 0),
         at(150, 0)},
        {"covered at the right edge",
         {at(250, 0), at(250, 16), at(250, 32), at(250, 48), at(250, 64), at(250, 80), at(250, 96)},
         at(250, 0),
         at(200, 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FreeLabelPlace(c.wanted, bounds, c.placed), c.expected) << c.what;

    // Sixty labels that all want the same place near the top of a picture with room for 42 at
    // most: those that find room lie inside it and apart; the rest are left out.
    std::vector<QRect> placed;
    int left = 0;
    for (int i = 0; i < 60; ++i) {
        // The wanted places differ by up to two pixels, so the labels need not line up in exact
        // columns; hence the lower bound of 30 below rather than the ideal 42. A null rectangle
        // means that no free place was found.
        const QRect box = FreeLabelPlace(at(120 + i % 3, 2), bounds, placed);
        if (box.isNull()) {
            ++left;
            continue;
        }
        EXPECT_TRUE(bounds.contains(box)) << i;
        for (const QRect &other : placed)
            EXPECT_FALSE(other.intersects(box)) << i;
        // FreeLabelPlace knows only the labels it is given, so each accepted one must be added
        // here before the next is placed.
        placed.push_back(box);
    }
    EXPECT_GE(placed.size(), 30u); // 6 x 7 places of 50 x 16 in 300 x 120
    EXPECT_GT(left, 0);
}

TEST(ChartRender, LongSeriesKeepsTheExtremesOfEveryPixelColumn)
{
    TChartGenerator gen;
    auto s = std::make_unique<TChartSeries>();
    // With 100000 points in a picture 660 pixels wide, over 150 points fall into each column, and
    // they alternate between 0 and 10. A renderer that merely skipped points could lose one of the
    // two values in some columns.
    for (int i = 0; i < 100000; ++i)
        s->Points.emplace_back(i, (i % 2) ? 10.0 : 0.0);
    gen.AddSeries(std::move(s), QString(), QColor(0, 0, 255));
    QImage image;
    gen.Draw(image, 660, 300);
    const TChartLayout lay = LayoutChart(gen.Chart(), image.rect());
    const int top = int(lay.Map(0, 10).y()), bottom = int(lay.Map(0, 0).y());
    int columns = 0, full = 0;
    // Eight pixels at each side of the plot are left out. In the columns between, the line's
    // colour must be found within one pixel of both the highest and the lowest value.
    for (int x = lay.Plot.left() + 8; x < lay.Plot.right() - 8; ++x) {
        ++columns;
        bool hi = false, lo = false;
        for (int dy = -1; dy <= 1; ++dy) {
            hi = hi || image.pixelColor(x, top + dy) == QColor(0, 0, 255);
            lo = lo || image.pixelColor(x, bottom + dy) == QColor(0, 0, 255);
        }
        full += hi && lo ? 1 : 0;
    }
    EXPECT_EQ(full, columns);
}

TEST(ChartRender, EmptyFlatAndOddRangesDraw)
{
    TChartModel empty;
    EXPECT_EQ(RenderChartImage(empty, QSize(200, 100)).size(), QSize(200, 100));
    TChartGenerator gen;
    gen.AddSeries(MakeSeries({{5, 3}}), QStringLiteral("одна точка"));
    const TChartLayout lay = LayoutChart(gen.Chart(), QRect(0, 0, 300, 200));
    // A single point has no height of its own, so the range is widened to both sides of it;
    // otherwise Map would have a range of zero to divide by.
    EXPECT_LT(lay.MinY, 3);
    EXPECT_GT(lay.MaxY, 3);
    EXPECT_TRUE(lay.Plot.contains(lay.Map(5, 3).toPoint()));
    struct TCase {
        double Min, Max;
        int Count;
        std::vector<double> Ticks;
    };
    // Ticks are multiples of a round step inside the range, so they need not fall on its ends: 293
    // to 363 gives 300 to 360 by 20, and -3 to 7 gives 0 and 5. An empty range has none.
    const TCase cases[] = {
        {0, 1, 5, {0, 0.2, 0.4, 0.6, 0.8, 1}},
        {-3, 7, 2, {0, 5}},
        {293, 363, 4, {300, 320, 340, 360}},
        {1, 1, 5, {}},
        // Steps below the resolution of the values must not hang the drawing.
        {1e17, 1e17 + 32, 5, {1e17, 1e17 + 32}},
    };
    for (const TCase &c : cases) {
        // Doubles near 1e17 lie 16 apart, so a step of 32 / 5 = 6.4 added to 1e17 leaves it
        // unchanged, and a loop that adds such a step would not end.
        const std::vector<double> ticks = ChartTicks(c.Min, c.Max, c.Count);
        ASSERT_EQ(ticks.size(), c.Ticks.size()) << c.Min << ".." << c.Max;
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], c.Ticks[i], 1e-9) << c.Min << ".." << c.Max;
    }
    // The same narrow range goes through the whole renderer here, so that the drawing, and not
    // just the tick function, is shown to finish.
    TChartGenerator huge;
    huge.AddSeries(MakeSeries({{0, 1e17}, {1, 1e17 + 32}}), QString());
    EXPECT_EQ(RenderChartImage(huge.Chart(), QSize(200, 100)).size(), QSize(200, 100));
}
