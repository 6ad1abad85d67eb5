/*
 * Tests the two charts the generator builds from finished walks: a staircase of how many people
 * are still on their way, and the density at a door over time. Each test fills a plan with
 * walkers, creates a generator with a step in seconds, prepares one chart, adds series to it and
 * then reads the points or draws the chart into an image. Preparing empties the chart, so it has
 * to come before the series are added. The helpers supply two fixed walks, read a staircase back
 * into heights and look for a colour near a mapped point.
 */
#include "IsmTestPlan.h"
#include "fire/ChartRender.h"
#include "ism/IsmChart.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Nine one-second steps to x = 140, then into the safe area at AEndT.
std::vector<TIsmWalkStep> WalkToSafe()
{
    std::vector<TIsmWalkStep> steps;
    for (int x = 50; x <= 140; x += 10)
        steps.push_back({x});
    steps.push_back({200});
    return steps;
}

// Ten px a second from x = 100 to x = 200 (t = 10): through the door at x = 145..155 between
// 4 and 6 s, ending in the safe area.
std::vector<TIsmWalkStep> WalkThroughDoor()
{
    std::vector<TIsmWalkStep> steps;
    for (int x = 100; x <= 200; x += 10)
        steps.push_back({x});
    return steps;
}

// Returns one height per interval. Interval k must be a flat pair of points, (k * AStep, h) and
// ((k + 1) * AStep, h), so six intervals make 12 points. The checks do not stop the test: the
// heights are returned even when the shape is wrong, and the loop bound keeps an odd last point
// from being read as a pair.
QList<int> StepHeights(const TChartSeries &ASeries, double AStep)
{
    // Checks the staircase shape while reading the heights off.
    QList<int> heights;
    EXPECT_EQ(ASeries.Count() % 2, 0);
    for (int i = 0; i + 1 < ASeries.Count(); i += 2) {
        // The integer division comes first and turns the point index into an interval index: with
        // a step of 2, i = 4 is interval 2, running from 4 s to 6 s.
        EXPECT_DOUBLE_EQ(ASeries.X(i), i / 2 * AStep);
        EXPECT_DOUBLE_EQ(ASeries.X(i + 1), (i / 2 + 1) * AStep);
        EXPECT_EQ(ASeries.Y(i), ASeries.Y(i + 1));
        heights << int(ASeries.Y(i));
    }
    return heights;
}

QList<int> Repeat(int AValue, int ACount)
{
    // The list constructor takes the count before the value, the reverse of this helper; swapped
    // ints would still compile.
    return QList<int>(ACount, AValue);
}

// Searches the 3 x 3 pixels around the point, because a mapped position is fractional and is cut
// down to whole pixels. The colour must match exactly, so a blended edge pixel does not count.
bool NearColour(const QImage &AImage, QPointF AAt, const QColor &AColor)
{
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (AImage.pixelColor(int(AAt.x()) + dx, int(AAt.y()) + dy) == AColor)
                return true;
    return false;
}

} // namespace

TEST(IsmChart, DinamicSeriesCountsEveryIntervalAPersonIsStillOnItsWay)
{
    struct TCase {
        std::vector<double> Ends; // finish times of the persons
        quint16 Step;
        QList<int> Heights;
        const char *What;
    };
    // In the two-person case 10.005 s fills intervals 0..9 and 10.02 s fills 0..10, which gives
    // ten heights of 2 followed by a single 1.
    const TCase cases[] = {
        {{10.005}, 1, Repeat(1, 10), "10.005 s: intervals 0..9 (a hundredth more is tolerated)"},
        {{10.02}, 1, Repeat(1, 11), "10.02 s: intervals 0..10"},
        {{10.005, 10.02}, 1, Repeat(2, 10) << 1, "two persons"},
        {{10.5}, 2, Repeat(1, 6), "a step of 2 s"},
        {{10.5}, 0, Repeat(1, 11), "a step of 0 becomes 1 s"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        TIsmTestPlan f;
        for (size_t i = 0; i < c.Ends.size(); ++i)
            f.AddWalker(20 + 20 * int(i), WalkToSafe(), psInEnd, c.Ends[i]);
        f.AddWalker(150, WalkToSafe(), psMoving, 20); // not at its end: never counted
        TIsmChartGenerator gen(f.Plan.get(), c.Step);
        gen.PrepareDinamicChart(QString());
        const TChartSeries *s = gen.AddDinamicChartSeries(QStringLiteral("Общий"), Qt::red, nullptr, -1);
        // The heights are read with the generator's own step, not c.Step: for the case with 0 the
        // points are 1 s apart, and a step of 0 would expect each x to be 0.
        EXPECT_EQ(StepHeights(*s, gen.Step()), c.Heights);
    }
}

TEST(IsmChart, DinamicSeriesPerSafeAreaAndFloor)
{
    TIsmTestPlan f;
    TSafeArea *other = f.AddSafeArea(QStringLiteral("Выход Б"), 300);
    f.AddWalker(20, WalkToSafe(), psInEnd, 10.5);
    std::vector<TIsmWalkStep> toOther = WalkToSafe();
    // Only the last point moves, from 200 to 310, so that this walk ends in the second safe area,
    // which is placed at 300.
    toOther.back().X = 310;
    f.AddWalker(40, toOther, psInEnd, 12.5);

    TIsmChartGenerator gen(f.Plan.get(), 1);
    gen.PrepareDinamicChart(QStringLiteral("Графики динамики эвакуации"));
    // A null area with floor -1 sets no restriction, so both persons are counted here.
    const TChartSeries *all = gen.AddDinamicChartSeries(QStringLiteral("Общий"), Qt::red, nullptr, -1);
    const TChartSeries *first = gen.AddDinamicChartSeries(f.Safe->Name(), QColor(), f.Safe, -1);
    const TChartSeries *second = gen.AddDinamicChartSeries(other->Name(), QColor(), other, 0);
    const TChartSeries *upstairs = gen.AddDinamicChartSeries(QString(), QColor(), nullptr, 1);

    // Finishes at 10.5 s and 12.5 s: both persons fill intervals 0..10, and only the later one
    // fills 11 and 12.
    EXPECT_EQ(StepHeights(*all, 1), Repeat(2, 11) << 1 << 1);
    EXPECT_EQ(StepHeights(*first, 1), Repeat(1, 11));
    EXPECT_EQ(StepHeights(*second, 1), Repeat(1, 13));
    EXPECT_EQ(upstairs->Count(), 0) << "nobody on floor 1";

    EXPECT_EQ(all->Color, QColor(Qt::red));
    // An invalid colour was passed in, so the series has to receive one of its own, different from
    // those already in the chart.
    EXPECT_TRUE(first->Color.isValid());
    EXPECT_NE(first->Color, all->Color);
    EXPECT_NE(second->Color, first->Color);
    EXPECT_TRUE(first->ShowInLegend);
    EXPECT_FALSE(upstairs->ShowInLegend) << "an untitled series stays out of the legend";
    EXPECT_EQ(gen.Chart().Left.ValueFormat, QStringLiteral("#0"));

    // Preparing again starts an empty chart.
    gen.PrepareDensityChart(QString());
    EXPECT_TRUE(gen.IsEmpty());
    EXPECT_TRUE(gen.Chart().Title.isEmpty());
}

// A walker that is still moving has no finish, so neither chart has a time range to fill. Drawing
// must still work without points and give an image of the requested size.
TEST(IsmChart, NobodyFinishedLeavesBothSeriesEmpty)
{
    TIsmTestPlan f;
    f.AddWalker(20, WalkThroughDoor(), psMoving);
    TGraphicDoor *door =
        f.AddDoor(QPolygon{QPoint(145, 0), QPoint(145, 200), QPoint(155, 200), QPoint(155, 0)});
    door->Width = 0.8;
    TIsmChartGenerator gen(f.Plan.get(), 1);
    gen.PrepareDinamicChart(QString());
    EXPECT_EQ(gen.AddDinamicChartSeries(QStringLiteral("Общий"), Qt::red, nullptr, -1)->Count(), 0);
    gen.PrepareDensityChart(QString());
    EXPECT_EQ(gen.AddDensityChartSeries(QStringLiteral("Дверь 1"), door, QColor())->Count(), 0);
    QImage image;
    gen.Draw(image, 600, 350);
    EXPECT_EQ(image.size(), QSize(600, 350));
}

// Both walkers are at x = 100 + 10t. At 4 s they are at 140, just before the door, and at 6 s at
// 160, already past it, so the density falls to 0 from there on.
TEST(IsmChart, DensitySeriesSamplesTheDoorUpToTheLastFinish)
{
    TIsmTestPlan f;
    f.Plan->IsmOptions()->SetCellOnMetr(5); // two metres ahead: ten path points
    TGraphicDoor *door =
        f.AddDoor(QPolygon{QPoint(145, 0), QPoint(145, 200), QPoint(155, 200), QPoint(155, 0)});
    door->Width = 0.8;
    f.AddWalker(20, WalkThroughDoor());
    f.AddWalker(40, WalkThroughDoor());
    // Near the door, both persons give 2 * 0.125 m2 over 2 * 0.8 m.
    const double near = 0.25 / 1.6;

    struct TCase {
        quint16 Step;
        std::vector<QPointF> Points;
    };
    // Samples are taken at multiples of the step up to the finish at 10 s. A step of 2 lands on 10
    // and includes it; a step of 3 stops at 9, as 12 would be too late.
    const TCase cases[] = {
        {2, {{0, near}, {2, near}, {4, near}, {6, 0}, {8, 0}, {10, 0}}}, // the last finish included
        {3, {{0, near}, {3, near}, {6, 0}, {9, 0}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Step);
        TIsmChartGenerator gen(f.Plan.get(), c.Step);
        gen.PrepareDensityChart(QStringLiteral("Плотность людского потока на путях эвакуации"));
        const TChartSeries *s = gen.AddDensityChartSeries(QStringLiteral("Дверь 1"), door, QColor());
        // Must be fatal: the loop below indexes the expected points by the series' own count.
        ASSERT_EQ(s->Count(), int(c.Points.size()));
        for (int i = 0; i < s->Count(); ++i) {
            EXPECT_DOUBLE_EQ(s->X(i), c.Points[size_t(i)].x()) << i;
            EXPECT_NEAR(s->Y(i), c.Points[size_t(i)].y(), 1E-12) << i;
        }
        EXPECT_EQ(gen.Chart().Left.ValueFormat, QStringLiteral("#0.0#"));
    }
}

TEST(IsmChart, BothChartsRenderForAReport)
{
    TIsmTestPlan f;
    f.Plan->IsmOptions()->SetCellOnMetr(5);
    TGraphicDoor *door =
        f.AddDoor(QPolygon{QPoint(145, 0), QPoint(145, 200), QPoint(155, 200), QPoint(155, 0)});
    door->Width = 0.8;
    f.AddWalker(20, WalkThroughDoor());
    f.AddWalker(40, WalkToSafe(), psInEnd, 12.5);

    // If the variable is set, the images are written to that directory and stay there; otherwise
    // they go to the temporary one, which is deleted when the test ends.
    const QString dir = qEnvironmentVariable("QV_ISM_SCREENSHOT");
    QTemporaryDir temp;
    const QDir target(dir.isEmpty() ? temp.path() : dir);
    ASSERT_TRUE(target.mkpath(QStringLiteral(".")));

    TIsmChartGenerator gen(f.Plan.get(), 1);
    gen.PrepareDinamicChart(QStringLiteral("Графики динамики эвакуации"));
    gen.AddDinamicChartSeries(QStringLiteral("Общий"), Qt::red, nullptr, -1);
    EXPECT_EQ(gen.Chart().Title, QStringLiteral("Графики динамики эвакуации"));
    EXPECT_EQ(gen.Chart().Left.Title, QStringLiteral("Количество эвакуирующихся, чел"));
    EXPECT_EQ(gen.Chart().Bottom.Title, QStringLiteral("Время, сек"));
    QImage dinamic;
    gen.Draw(dinamic, 600, 350);
    ASSERT_EQ(dinamic.size(), QSize(600, 350));
    // The staircase: two persons until 10 s, one until 13 s; the drop is upright.
    const TChartLayout lay = LayoutChart(gen.Chart(), dinamic.rect());
    // Points on the upper step, halfway down the drop at 10 s and on the lower step.
    for (const QPointF &p : {lay.Map(5.5, 2), lay.Map(10, 1.5), lay.Map(11.5, 1)})
        EXPECT_TRUE(NearColour(dinamic, p, Qt::red)) << p.x() << " " << p.y();
    EXPECT_FALSE(NearColour(dinamic, lay.Map(5.5, 1), Qt::red)) << "no slope between the steps";
    // The title has a band of its own above the plot.
    int inked = 0;
    // Counts the pixels that are not white above the plot, stopping 8 px short of it so that
    // drawing at its upper edge does not pass for a title.
    for (int y = 0; y < lay.Plot.top() - 8; ++y)
        for (int x = 0; x < dinamic.width(); ++x)
            inked += dinamic.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
    EXPECT_GT(inked, 50);
    gen.PrepareDinamicChart(QString());
    gen.AddDinamicChartSeries(QStringLiteral("Общий"), Qt::red, nullptr, -1);
    EXPECT_LT(LayoutChart(gen.Chart(), dinamic.rect()).Plot.top(), lay.Plot.top()) << "no title, no band";
    // Saves the titled chart: the image was drawn before the generator was prepared again without
    // a title.
    ASSERT_TRUE(dinamic.save(target.filePath(QStringLiteral("ism_dinamic.png"))));

    gen.PrepareDensityChart(QStringLiteral("Плотность людского потока на путях эвакуации"));
    const TChartSeries *s = gen.AddDensityChartSeries(QStringLiteral("Дверь 1"), door, QColor());
    EXPECT_EQ(gen.Chart().Left.Title, QStringLiteral("Плотность людского потока, м2/м2"));
    QImage density;
    gen.Draw(density, 600, 350);
    const TChartLayout dlay = LayoutChart(gen.Chart(), density.rect());
    // One person's share, 0.125 / 1.6 = 0.078. The second walk steps from x = 140 straight to 200
    // and has no point within the door.
    EXPECT_TRUE(NearColour(density, dlay.Map(2, 0.125 / 1.6), s->Color));
    ASSERT_TRUE(density.save(target.filePath(QStringLiteral("ism_density.png"))));

    for (const char *name : {"ism_dinamic.png", "ism_density.png"})
        EXPECT_EQ(QImage(target.filePath(QLatin1String(name))).size(), QSize(600, 350)) << name;
}
