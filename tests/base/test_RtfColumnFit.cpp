// The mending of report table widths at its two ends: words that fill the page exactly keep the
// table as given, and words too wide even at the smallest size still leave a table no wider than
// the page.
#include "base/RtfColumnFit.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

int WidthSum(const std::vector<int> &AWidths)
{
    return std::accumulate(AWidths.begin(), AWidths.end(), 0);
}

} // namespace

TEST(MendRtfColumns, WordsThatFillThePageExactlyKeepTheGivenSize)
{
    const QStringList words{QStringLiteral("Помещение"), QStringLiteral("Площадь"), QStringLiteral("Время")};
    std::vector<QStringList> cells;
    std::vector<int> least;
    for (const QString &w : words) {
        cells.push_back({w});
        least.push_back(RtfLongestWordEstimate(w, 24, false) + RtfCellMargins);
    }
    const std::vector<int> given(3, 100);
    const TRtfColumnFit fit = MendRtfColumns(given, {}, cells, 24, WidthSum(least));
    EXPECT_EQ(fit.HalfPoints, 24);
    EXPECT_EQ(fit.Gap, -1);
    EXPECT_EQ(fit.Widths, least);
}

TEST(MendRtfColumns, ATableTooWideAtTheSmallestSizeIsScaledToThePage)
{
    // Twelve columns of words no line may break, each some 1,500 twips wide even at 7 points.
    QStringList headers;
    std::vector<QStringList> cells;
    for (int c = 0; c < 12; ++c) {
        headers << QStringLiteral("№");
        cells.push_back({QString(c % 2 == 0 ? 16 : 24, QChar(0x0416))}); // "ЖЖЖ..."
    }
    const std::vector<int> given(12, 500);
    const TRtfColumnFit fit = MendRtfColumns(given, headers, cells, 24);
    EXPECT_EQ(fit.HalfPoints, 14);
    EXPECT_EQ(fit.Gap, RtfNarrowCellGap);
    EXPECT_EQ(WidthSum(fit.Widths), RtfPageTextWidth);
    // Every column keeps its share of what the words need at 7 points with narrow margins.
    std::vector<int> least;
    for (const QStringList &column : cells)
        least.push_back(RtfLongestWordEstimate(column.front(), 14, false) + 2 * RtfNarrowCellGap);
    const int sumLeast = WidthSum(least);
    ASSERT_GT(sumLeast, RtfPageTextWidth);
    for (std::size_t c = 0; c < least.size(); ++c)
        EXPECT_NEAR(fit.Widths[c], double(least[c]) * RtfPageTextWidth / sumLeast, 12.0) << c;
    EXPECT_GT(fit.Widths[1], fit.Widths[0]);
}
