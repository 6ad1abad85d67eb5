// A chart's title longer than the chart is wide goes on over more lines instead of being cut at the
// edge: every line of it is drawn, and the plot starts below it.
#include "fire/ChartRender.h"
#include "fire/XqChart.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

// Whether any pixel of the rows AFrom..ATo of AImage has the colour AColor.
bool HasColourInRows(const QImage &AImage, int AFrom, int ATo, QColor AColor)
{
    for (int y = std::max(0, AFrom); y <= std::min(ATo, AImage.height() - 1); ++y)
        for (int x = 0; x < AImage.width(); ++x)
            if (AImage.pixelColor(x, y) == AColor)
                return true;
    return false;
}

} // namespace

TEST(ChartTitles, ALongTitleIsWrappedWholeAndDrawnToItsLastLine)
{
    // The results window's chart of the convective column: the longest of its titles.
    TZoneMath zone;
    TChartModel chart;
    TXqChartGenerator generator(nullptr, &chart, prGk, &zone);
    ASSERT_EQ(chart.Title, XqChartTitle(prGk));
    auto series = std::make_unique<TChartSeries>();
    series->Points = {{0, 0}, {10, 2}, {20, 3}};
    series->Title = QStringLiteral("Зал");
    chart.Add(std::move(series));

    const QFontMetrics fm(chart.TitleFont);
    ASSERT_GT(fm.horizontalAdvance(chart.Title), 420) << "a title that does not fit the narrow chart";
    for (const int width : {320, 420, 900}) {
        SCOPED_TRACE(width);
        const QRect area(0, 0, width, 320);
        const TChartLayout lay = LayoutChart(chart, area);
        ASSERT_FALSE(lay.Title.isEmpty());
        EXPECT_TRUE(area.contains(lay.Title));
        // Wrapped at its width, the whole title fits the place it is given.
        const QRect needed = fm.boundingRect(QRect(0, 0, lay.Title.width(), 10000),
                                             Qt::AlignLeft | Qt::TextWordWrap, chart.Title);
        EXPECT_LE(needed.height(), lay.Title.height());
        EXPECT_LE(needed.width(), lay.Title.width());
        EXPECT_GT(lay.Plot.top(), lay.Title.bottom());
        if (fm.horizontalAdvance(chart.Title) > lay.Title.width()) {
            EXPECT_GE(lay.Title.height(), 2 * fm.height()) << "cut instead of wrapped";
        }
        // The last line is drawn too.
        const QImage image = RenderChartImage(chart, area.size());
        EXPECT_TRUE(HasColourInRows(image, lay.Title.bottom() - fm.height() + 1, lay.Title.bottom(),
                                    chart.TitleColor));
    }
}
