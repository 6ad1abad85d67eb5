// The window adapter shows the same chart model as the image renderer: the series with their
// legend entries, the axis label pictures and the red critical point.
#include "base/FloatUtils.h"
#include "common/LocaleScope.h"
#include "fire/ChartRender.h"
#include "fire/ChartTestUtils.h"
#include "fire/ChartUtils.h"
#include "fire/ui/ChartView.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QDir>
#include <QLegendMarker>
#include <QTemporaryDir>
#include <QXYSeries>
#include <gtest/gtest.h>

namespace {

// A rising line crossing 340 at t = 4 s, its red point, and a second line left out of the legend.
struct TShownChart {
    TChartGenerator Gen;
    TChartSeries *Line = nullptr;

    TShownChart()
    {
        Gen.Chart().Title = QStringLiteral("График");
        Gen.Chart().Left.Title = QStringLiteral("T, °K");
        Gen.Chart().Bottom.Title = QStringLiteral("t, с");
        auto s = std::make_unique<TChartSeries>();
        s->Points = {{0, 300}, {10, 400}};
        Line = Gen.AddSeries(std::move(s), QStringLiteral("Зал"));
        auto hidden = std::make_unique<TChartSeries>();
        hidden->Points = {{0, 310}, {10, 320}};
        Gen.AddSeries(std::move(hidden), QString());
        TChartSeries *point = Gen.AddRedPoint(*Line, QStringLiteral("4"), 340, 4);
        point->Title = QStringLiteral("340");
        point->ShowInLegend = true;
    }
};

} // namespace

TEST(TChartView, ShowsTheModelsSeriesLegendAndAxisLabels)
{
    TShownChart c;
    TChartView view;
    view.resize(660, 300);
    view.ShowModel(c.Gen.Chart());
    QChart *chart = view.chart();
    EXPECT_EQ(chart->title(), QStringLiteral("График"));
    const auto series = chart->series();
    ASSERT_EQ(series.size(), 4);
    EXPECT_EQ(static_cast<QXYSeries *>(series[0])->count(), 2);
    EXPECT_EQ(static_cast<QXYSeries *>(series[0])->color(), c.Line->Color);
    const bool listed[] = {true, false, false, true}; // line, hidden line, dashes, red point
    for (int i = 0; i < 4; ++i)
        for (QLegendMarker *m : chart->legend()->markers(series[i]))
            EXPECT_EQ(m->isVisible(), listed[i]) << i;

    // The label texts come from the model's pictures, not from Qt's printf formats.
    c.Gen.Chart().Left.ValueFormat = QStringLiteral("0.00");
    view.ShowModel(c.Gen.Chart());
    const auto axes = view.chart()->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1);
    auto *axisY = qobject_cast<QCategoryAxis *>(axes.first());
    ASSERT_NE(axisY, nullptr);
    EXPECT_EQ(axisY->titleText(), QStringLiteral("T, °K"));
    ASSERT_FALSE(axisY->categoriesLabels().isEmpty());
    for (const QString &label : axisY->categoriesLabels()) {
        const double v = axisY->endValue(label);
        EXPECT_EQ(label, FormatFloat(QStringLiteral("0.00"), v));
    }
}

// Axis numbers are Russian under every locale, in the window and in report pictures alike:
// Debian's default C locale would write "1,000" and "0.5".
TEST(TChartView, AxisLabelsAreRussianUnderEveryLocale)
{
    for (const char *name : kTestLocales) {
        SCOPED_TRACE(name);
        TLocaleScope locale(name);
        TChartGenerator gen;
        auto s = std::make_unique<TChartSeries>();
        s->Points = {{0, 0}, {10, 2500}};
        gen.AddSeries(std::move(s), QStringLiteral("Зал"));
        gen.Chart().Left.ValueFormat = QStringLiteral("#,##0.###");
        EXPECT_EQ(ChartAxisLabel(gen.Chart().Left, 1000), QStringLiteral("1\u00A0000"));
        EXPECT_EQ(ChartAxisLabel(gen.Chart().Left, 1234.5), QStringLiteral("1\u00A0234,5"));
        TChartView view;
        view.resize(660, 300);
        view.ShowModel(gen.Chart());
        auto *axisY = qobject_cast<QCategoryAxis *>(view.chart()->axes(Qt::Vertical).first());
        ASSERT_NE(axisY, nullptr);
        bool sawThousands = false;
        for (const QString &label : axisY->categoriesLabels()) {
            EXPECT_FALSE(label.contains(QLatin1Char(','))) << label.toStdString(); // whole values only
            EXPECT_FALSE(label.contains(QLatin1Char('.'))) << label.toStdString();
            sawThousands = sawThousands || label.contains(QChar(0x00A0));
        }
        EXPECT_TRUE(sawThousands);
    }
}

TEST(TChartView, GrabbedViewShowsTheRedPointAtTheCriticalValue)
{
    TShownChart c;
    TChartView view;
    view.resize(660, 300);
    view.ShowModel(c.Gen.Chart());
    view.show();
    QApplication::processEvents();
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(660, 300));
    const QRect plot = view.mapFromScene(view.chart()->plotArea()).boundingRect().adjusted(-3, -3, 3, 3);
    const QPointF centre = RedMarkerCentre(image, nullptr, plot);
    const QPointF expected = view.MapValue(4, 340);
    EXPECT_NEAR(centre.x(), expected.x(), 3);
    EXPECT_NEAR(centre.y(), expected.y(), 3);

    const QString dir = qEnvironmentVariable("QV_FIRE_SCREENSHOT");
    QTemporaryDir temp;
    const QDir target(dir.isEmpty() ? temp.path() : dir);
    ASSERT_TRUE(target.mkpath(QStringLiteral(".")));
    EXPECT_TRUE(image.save(target.filePath(QStringLiteral("chart_view.png"))));
}
