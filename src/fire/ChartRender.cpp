/*
 * Paints a chart model in two stages: DoLayout divides the target rectangle into title, legend,
 * axis and plot areas, then RenderChart paints into them. LayoutChart hands out the same geometry
 * without painting, so positions taken from it agree with the picture for the same model and
 * rectangle. TChartLayout::Map is the one conversion from chart values to pixels, shared by grid,
 * series and marks. Text is measured in the first stage and drawn in the second, so both must use
 * the same fonts and flags. Mark labels come after the series and get their spots from
 * FreeLabelPlace.
 */
#include "fire/ChartRender.h"

#include "base/FloatUtils.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Pixels: Pad is the inset on all four sides, Gap the space between neighbouring parts.
// RenderChart repeats some of these sums, so layout and painting must change together.
constexpr int Pad = 6;
constexpr int Gap = 4;
constexpr int SwatchWidth = 18;

// Sized in pixels, not points, so the text measured by DoLayout without a painter keeps its size
// whatever the resolution of the target.
QFont LabelFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    return f;
}

QFont MarkFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    f.setBold(true);
    return f;
}

QString AxisLabel(const TChartAxis &AAxis, double AValue)
{
    return ChartAxisLabel(AAxis, AValue);
}

// Labels of a picture without decimals would repeat at steps below 1: whole values only then.
std::vector<double> AxisTicks(const TChartAxis &AAxis, double AMin, double AMax, int AMaxCount)
{
    std::vector<double> ticks = ChartTicks(AMin, AMax, AMaxCount);
    // The tolerance keeps ticks that miss a whole number by rounding error. Ticks 0, 0.5, 1, 1.5
    // become 0, 1; a range without a whole tick leaves the list empty.
    if (!AxisLabelFormat(AAxis).contains(QLatin1Char('.')))
        std::erase_if(ticks, [](double v) { return std::abs(v - std::round(v)) > 1e-9; });
    return ticks;
}

// Size of an axis title as drawn along its axis (before any turn).
QSizeF TitleSize(const TChartAxis &AAxis, const QFont &AFont)
{
    if (AAxis.Title.isEmpty())
        return {0, 0};
    if (AAxis.TitleHtml) {
        QTextDocument doc;
        // Same document set-up as in DrawTitleText. Qt's default document margin would otherwise
        // be added to the size and shift the text.
        doc.setDocumentMargin(0);
        doc.setDefaultFont(AFont);
        doc.setHtml(AAxis.Title);
        return doc.size();
    }
    const QFontMetrics fm(AFont);
    return QSizeF(fm.horizontalAdvance(AAxis.Title), fm.height());
}

// Draws the title with its top-left corner at the origin of the painter.
void DrawTitleText(QPainter &APainter, const TChartAxis &AAxis, const QFont &AFont)
{
    if (AAxis.TitleHtml) {
        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(AFont);
        doc.setHtml(AAxis.Title);
        doc.drawContents(&APainter);
        return;
    }
    APainter.setFont(AFont);
    const QFontMetrics fm(AFont);
    // drawText at a point takes the baseline, so the ascent moves the top of the text to the
    // origin.
    APainter.drawText(QPointF(0, fm.ascent()), AAxis.Title);
}

// Series points into the chart model and is valid only while the model keeps that series. Rect
// covers swatch and text together.
struct TLegendEntry {
    const TChartSeries *Series;
    QRect Rect;
};

// Keeps the order of the chart's series. A series without a title is left out even when its
// ShowInLegend is set.
std::vector<const TChartSeries *> LegendSeries(const TChartModel &AChart)
{
    std::vector<const TChartSeries *> list;
    if (!AChart.LegendVisible)
        return list;
    for (const auto &s : AChart.Series)
        if (s->ShowInLegend && !s->Title.isEmpty())
            list.push_back(s.get());
    return list;
}

struct TFullLayout {
    TChartLayout Chart;
    std::vector<TLegendEntry> Legend;
};

// A long title goes on as many lines as it needs rather than being cut at the chart's edge.
int TitleFlags(const TChartModel &AChart)
{
    // Used both to measure and to draw the title; different flags would wrap the text differently
    // from the height reserved for it.
    return (AChart.TitleLeft ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignTop | Qt::TextWordWrap;
}

// Works by shrinking r: the title takes the top, the legend the bottom or the right, and the axes
// share the rest. The Y ticks must come before the X ticks, because the widest Y label fixes the
// plot's left edge and so the width that decides how many X ticks fit.
TFullLayout DoLayout(const TChartModel &AChart, const QRect &ARect)
{
    TFullLayout out;
    TChartLayout &lay = out.Chart;
    const QFont labelFont = LabelFont();
    const QFontMetrics fm(labelFont);
    QRect r = ARect.adjusted(Pad, Pad, -Pad, -Pad);

    if (!AChart.Title.isEmpty()) {
        const QFontMetrics tfm(AChart.TitleFont);
        const QRect text = tfm.boundingRect(QRect(r.left(), r.top(), r.width(), std::max(r.height(), 1)),
                                            TitleFlags(AChart), AChart.Title);
        // At least one font line is reserved. The height may exceed what r has left, since a
        // wrapped title is not cut here.
        lay.Title = QRect(r.left(), r.top(), r.width(), std::max(text.height(), tfm.height()));
        r.setTop(lay.Title.bottom() + 1 + Gap);
    }

    // Legend: rows under the chart, or a column at its right.
    const auto legend = LegendSeries(AChart);
    if (!legend.empty()) {
        const int lineH = fm.height() + 2;
        if (AChart.LegendAtBottom) {
            // Entries flow from left to right with row positions counted from 0; they are moved to
            // their final height once the number of rows is known.
            int x = r.left(), rows = 1;
            std::vector<QRect> rects;
            for (const TChartSeries *s : legend) {
                const int w =
                    std::min(SwatchWidth + Gap + fm.horizontalAdvance(s->Title) + 3 * Gap, r.width());
                // The first test keeps an entry as wide as the whole row from leaving an empty row
                // before it. With r from 6 to 205 and entries of 90, two start at 6 and 96, and
                // the third would end at 276, so it opens row 2.
                if (x > r.left() && x + w > r.right()) {
                    x = r.left();
                    ++rows;
                }
                rects.emplace_back(x, (rows - 1) * lineH, w, lineH);
                x += w;
            }
            // QRect::bottom() is the last pixel inside, hence the + 1. With bottom 299 and two
            // rows of 16 the legend starts at 268 and fills 268 to 299.
            const int top = r.bottom() + 1 - rows * lineH;
            for (size_t i = 0; i < legend.size(); ++i)
                out.Legend.push_back({legend[i], rects[i].translated(0, top)});
            r.setBottom(top - Gap);
        } else {
            int w = 0;
            for (const TChartSeries *s : legend)
                w = std::max(w, SwatchWidth + Gap + fm.horizontalAdvance(s->Title) + Gap);
            // The column takes at most a third of the width; RenderChart elides titles that no
            // longer fit.
            w = std::min(w, r.width() / 3);
            const int left = r.right() + 1 - w;
            for (size_t i = 0; i < legend.size(); ++i)
                out.Legend.push_back({legend[i], QRect(left, r.top() + int(i) * lineH, w, lineH)});
            r.setRight(left - 2 * Gap);
        }
    }

    const TChartRange range = AChart.Range();
    double minX = 0, maxX = 1, minY = 0, maxY = 1;
    // Without valid data both axes keep 0 to 1, so an empty chart still gets a frame and a grid.
    if (range.Valid) {
        ChartAxisLimits(range.MinX, range.MaxX, minX, maxX);
        ChartAxisLimits(range.MinY, range.MaxY, minY, maxY);
    }
    lay.MinX = minX;
    lay.MaxX = maxX;
    lay.MinY = minY;
    lay.MaxY = maxY;

    const QSizeF leftTitle = TitleSize(AChart.Left, labelFont);
    const QSizeF bottomTitle = TitleSize(AChart.Bottom, labelFont);
    // A rotated title takes up its text height across the page, an upright one its width.
    const int leftTitleW =
        AChart.Left.Title.isEmpty()
            ? 0
            : int(std::ceil(AChart.Left.TitleRotated ? leftTitle.height() : leftTitle.width())) + Gap;
    // One line of tick labels plus the title below it. RenderChart places the bottom title by the
    // same sum.
    const int bottomH =
        fm.height() + Gap + (bottomTitle.isEmpty() ? 0 : int(std::ceil(bottomTitle.height())) + 2);
    // The height the plot is going to have, needed early to choose the tick count: about one per
    // 36 pixels and at least 2, so 360 pixels ask for 10.
    const int plotH = std::max(10, r.height() - bottomH - fm.height() / 2);
    lay.YTicks = AxisTicks(AChart.Left, minY, maxY, std::max(2, plotH / 36));
    int labelW = 0;
    for (double v : lay.YTicks)
        labelW = std::max(labelW, fm.horizontalAdvance(AxisLabel(AChart.Left, v)));
    const int left = r.left() + leftTitleW + labelW + Gap;
    // Half a text line above leaves room for the topmost Y label, and one text height at the right
    // for the part of the last X label that sticks out.
    lay.Plot =
        QRect(QPoint(left, r.top() + fm.height() / 2), QPoint(r.right() - fm.height(), r.bottom() - bottomH));
    // A tiny rectangle still yields a plot of 10 by 10, which may then reach past ARect; an
    // inverted one would break the mapping.
    if (lay.Plot.width() < 10)
        lay.Plot.setWidth(10);
    if (lay.Plot.height() < 10)
        lay.Plot.setHeight(10);
    lay.XTicks = AxisTicks(AChart.Bottom, minX, maxX, std::max(2, lay.Plot.width() / 70));
    // A positive offset moves the data inside the frame, a negative one lets it run past. Screen y
    // grows downwards, so the left axis's MaxOffset applies at the top and its MinOffset at the
    // bottom.
    lay.Data = QRectF(
        QPointF(lay.Plot.left() + AChart.Bottom.MinOffset, lay.Plot.top() + AChart.Left.MaxOffset),
        QPointF(lay.Plot.right() - AChart.Bottom.MaxOffset, lay.Plot.bottom() - AChart.Left.MinOffset));
    return out;
}

// Screen points of a line series; runs of points in one pixel column become that column's first,
// lowest, highest and last point.
QPolygonF LinePoints(const TChartSeries &ASeries, const TChartLayout &ALay, std::vector<QPolygonF> &AParts)
{
    // Holds the run being built. Runs closed by a gap go to AParts and the last one is returned,
    // so the caller has to add it itself.
    QPolygonF poly;
    // Thinning starts above two points per pixel column on average: with 400 pixels of data width,
    // from 801 points on.
    const bool thin = ASeries.Count() > 2 * std::max(1.0, ALay.Data.width());
    int column = INT_MIN;
    double first = 0, low = 0, high = 0, last = 0;
    // Emits the open column at its centre and leaves out a vertex equal to the one before. Heights
    // 5, 9, 2, 7 in column 30 give y 5, 2, 9, 7 at x 30.5. First and last are kept so that the
    // joins to the neighbouring columns stay right. INT_MIN means no column is open.
    auto flush = [&] {
        if (column == INT_MIN)
            return;
        const double x = column + 0.5;
        poly << QPointF(x, first);
        if (low != first)
            poly << QPointF(x, low);
        if (high != low)
            poly << QPointF(x, high);
        if (last != high)
            poly << QPointF(x, last);
        column = INT_MIN;
    };
    for (const QPointF &p : ASeries.Points) {
        // A non-finite point breaks the line. The open column must be flushed first or its points
        // would be lost; several such points in a row add no empty parts.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
            flush();
            if (poly.size() > 0)
                AParts.push_back(std::move(poly));
            poly = QPolygonF();
            continue;
        }
        const QPointF q = ALay.Map(p.x(), p.y());
        if (!thin) {
            poly << q;
            continue;
        }
        // floor, not a plain cast: truncation would put -0.5 and 0.5 into the same column 0.
        const int c = int(std::floor(q.x()));
        if (c != column) {
            flush();
            column = c;
            first = low = high = last = q.y();
        } else {
            low = std::min(low, q.y());
            high = std::max(high, q.y());
            last = q.y();
        }
    }
    flush();
    return poly;
}

// The flat cap ends strokes exactly at their points; Qt's default square cap would lengthen them
// and narrow the gaps of dashed lines. A PenWidth of 0 is Qt's cosmetic pen, one pixel wide at any
// scale.
QPen SeriesPen(const TChartSeries &ASeries)
{
    QPen pen(ASeries.Color, ASeries.PenWidth, ASeries.Style);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void DrawSeries(QPainter &APainter, const TChartSeries &ASeries, const TChartLayout &ALay)
{
    if (ASeries.Kind == TChartSeriesKind::Point) {
        // Whole pixels around the pixel of the value, so the marker covers it.
        const int size = ASeries.PointSize, half = size / 2;
        // With size 4 and a value at x 100.7 the square covers pixels 98 to 101, which include
        // pixel 100.
        for (const QPointF &p : ASeries.Points) {
            const QPointF q = ALay.Map(p.x(), p.y());
            APainter.fillRect(QRect(int(std::floor(q.x())) - half, int(std::floor(q.y())) - half, size, size),
                              ASeries.Color);
        }
        return;
    }
    std::vector<QPolygonF> parts;
    QPolygonF tail = LinePoints(ASeries, ALay, parts);
    parts.push_back(std::move(tail));
    APainter.setPen(SeriesPen(ASeries));
    // A polyline needs two vertices, so a lone point between two gaps leaves no trace.
    for (const QPolygonF &part : parts)
        if (part.size() > 1)
            APainter.drawPolyline(part);
}

// Labels above their points; a label that would cover one placed before takes the nearest free
// place, and one that finds none is left out (its value is in the legend).
void DrawMarks(QPainter &APainter, const TChartSeries &ASeries, const TChartLayout &ALay,
               const QRect &ABounds, std::vector<QRect> &APlaced)
{
    // APlaced is read and extended: it arrives with the areas of the marked points and the labels
    // of earlier series, and the labels drawn here are added for the next call.
    if (ASeries.Kind != TChartSeriesKind::Point || ASeries.Mark.isEmpty())
        return;
    const QFont font = MarkFont();
    const QFontMetrics fm(font);
    APainter.setFont(font);
    for (const QPointF &p : ASeries.Points) {
        const QPointF q = ALay.Map(p.x(), p.y());
        constexpr int Callout = 8;
        const QPointF tip(q.x(), q.y() - ASeries.PointSize / 2.0 - Callout);
        QRect box(0, 0, fm.horizontalAdvance(ASeries.Mark) + 6, fm.height() + 2);
        box.moveCenter(QPoint(int(tip.x()), int(tip.y()) - box.height() / 2));
        // std::clamp requires its lower limit not to exceed the upper one; the inner max ensures
        // that when the label is wider than the bounds.
        box.moveLeft(
            std::clamp(box.left(), ABounds.left(), std::max(ABounds.left(), ABounds.right() - box.width())));
        box.moveTop(std::max(box.top(), ABounds.top()));
        box = FreeLabelPlace(box, ABounds, APlaced);
        if (box.isNull())
            continue;
        APlaced.push_back(box);
        APainter.setPen(QPen(ASeries.Color, 1));
        // The callout joins the point to the near edge of its label, wherever the label went.
        const QPointF from(q.x(), q.y() - ASeries.PointSize / 2.0);
        // The line ends at the label's nearest x: straight up when the label is above the point,
        // at a corner when it was moved aside. It stops one pixel outside the box, below or above
        // it.
        const double toX = std::clamp(from.x(), double(box.left()), double(box.right()));
        const double toY = box.bottom() < from.y() ? box.bottom() + 1 : box.top() - 1;
        APainter.drawLine(from, QPointF(toX, toY));
        APainter.fillRect(box, Qt::white);
        APainter.setPen(Qt::black);
        APainter.drawText(box, Qt::AlignCenter, ASeries.Mark);
    }
}

// Swatches have minimum sizes so that thin lines and small points stay visible in the legend:
// points at least 4 pixels, lines at least 2.
void DrawLegendSwatch(QPainter &APainter, const TChartSeries &ASeries, const QRect &ARect)
{
    const int y = ARect.center().y();
    if (ASeries.Kind == TChartSeriesKind::Point) {
        const int s = std::max(4, ASeries.PointSize + 2);
        APainter.fillRect(QRect(ARect.left() + SwatchWidth / 2 - s / 2, y - s / 2, s, s), ASeries.Color);
        return;
    }
    QPen pen = SeriesPen(ASeries);
    pen.setWidth(std::max(2, ASeries.PenWidth));
    APainter.setPen(pen);
    APainter.drawLine(ARect.left(), y, ARect.left() + SwatchWidth, y);
}

} // namespace

// Tries a finite set of positions. A nearest free box has each coordinate at its wanted value, at
// an edge of the bounds or touching a taken place, so combining those values is enough. With n
// taken places that makes (3 + 2n) squared candidates, each checked against n rectangles.
QRect FreeLabelPlace(const QRect &ABox, const QRect &ABounds, const std::vector<QRect> &APlaced)
{
    const auto free = [&](const QRect &ARect) {
        return ABounds.contains(ARect) && std::none_of(APlaced.begin(), APlaced.end(),
                                                       [&](const QRect &p) { return p.intersects(ARect); });
    };
    if (free(ABox))
        return ABox;
    // The + 1 accounts for QRect's inclusive right edge: bounds ending at 99 and a width of 20
    // give 80, and the box fills 80 to 99.
    std::vector<int> xs{ABox.left(), ABounds.left(), ABounds.right() - ABox.width() + 1};
    std::vector<int> ys{ABox.top(), ABounds.top(), ABounds.bottom() - ABox.height() + 1};
    for (const QRect &p : APlaced) {
        xs.push_back(p.right() + 1);
        xs.push_back(p.left() - ABox.width());
        ys.push_back(p.bottom() + 1);
        ys.push_back(p.top() - ABox.height());
    }
    // Stays null when no candidate is free; DrawMarks tests for that and skips the label.
    QRect best;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const int y : ys)
        for (const int x : xs) {
            const QRect box(x, y, ABox.width(), ABox.height());
            // Up is the first choice, down the next, aside the last: a label stays over its point.
            const qint64 dx = 3 * qint64(x - ABox.left());
            const qint64 dy = y < ABox.top() ? qint64(ABox.top() - y) : 2 * qint64(y - ABox.top());
            // A shift of 10 costs 100 upwards, 400 downwards and 900 sideways. 64 bits keep the
            // squares of large coordinates from overflowing.
            const qint64 distance = dx * dx + dy * dy;
            // The cheap comparison runs first and spares most collision checks. Being strict, it
            // keeps the earlier candidate on a tie.
            if (distance < bestDistance && free(box)) {
                best = box;
                bestDistance = distance;
            }
        }
    return best;
}

QString ChartAxisLabel(const TChartAxis &AAxis, double AValue)
{
    // Russian format whatever the locale ("1 000,5", never "1,000.5").
    return FormatFloat(AxisLabelFormat(AAxis), AValue, RussianFormatSettings());
}

QPointF TChartLayout::Map(double AX, double AY) const
{
    // An empty value range maps to the middle instead of dividing by zero. Values outside the
    // range are not clamped and land outside Data. With y from 0 to 10, Data's bottom at 200 and a
    // height of 100, the value 2.5 lands at 175.
    const double fx = MaxX > MinX ? (AX - MinX) / (MaxX - MinX) : 0.5;
    const double fy = MaxY > MinY ? (AY - MinY) / (MaxY - MinY) : 0.5;
    return {Data.left() + fx * Data.width(), Data.bottom() - fy * Data.height()};
}

TChartLayout LayoutChart(const TChartModel &AChart, const QRect &ARect)
{
    return DoLayout(AChart, ARect).Chart;
}

// Computes the layout afresh on each call and paints from back to front: background, title, grid,
// frame, axis titles, series, marks, legend. The painter gets its former state back at the end.
void RenderChart(const TChartModel &AChart, QPainter &APainter, const QRect &ARect)
{
    const TFullLayout full = DoLayout(AChart, ARect);
    const TChartLayout &lay = full.Chart;
    const QFont labelFont = LabelFont();
    const QFontMetrics fm(labelFont);

    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.fillRect(ARect, AChart.Background);

    if (!AChart.Title.isEmpty()) {
        APainter.setFont(AChart.TitleFont);
        APainter.setPen(AChart.TitleColor);
        APainter.drawText(lay.Title, TitleFlags(AChart), AChart.Title);
    }

    // Grid and labels.
    APainter.setFont(labelFont);
    const QPen gridPen(QColor(225, 225, 225), 0, Qt::DotLine);
    for (double v : lay.YTicks) {
        const double y = std::round(lay.Map(lay.MinX, v).y());
        // Negative axis offsets make Data larger than the plot, so a tick at the end of the range
        // can fall outside the frame and is dropped.
        if (y < lay.Plot.top() || y > lay.Plot.bottom())
            continue;
        APainter.setPen(gridPen);
        APainter.drawLine(QPointF(lay.Plot.left(), y), QPointF(lay.Plot.right(), y));
        APainter.setPen(Qt::black);
        const QString text = AxisLabel(AChart.Left, v);
        APainter.drawText(
            QRectF(ARect.left(), y - fm.height() / 2.0, lay.Plot.left() - Gap - ARect.left(), fm.height()),
            Qt::AlignRight | Qt::AlignVCenter, text);
    }
    for (double v : lay.XTicks) {
        const double x = std::round(lay.Map(v, lay.MinY).x());
        if (x < lay.Plot.left() || x > lay.Plot.right())
            continue;
        APainter.setPen(gridPen);
        APainter.drawLine(QPointF(x, lay.Plot.top()), QPointF(x, lay.Plot.bottom()));
        APainter.setPen(Qt::black);
        const QString text = AxisLabel(AChart.Bottom, v);
        const int w = fm.horizontalAdvance(text);
        APainter.drawText(QPointF(x - w / 2.0, lay.Plot.bottom() + Gap + fm.ascent()), text);
    }
    APainter.setPen(QPen(Qt::darkGray, 1));
    // With a one-pixel pen drawRect covers one pixel more than the rectangle's size; shrinking it
    // keeps the border on the plot's outermost pixels.
    APainter.drawRect(lay.Plot.adjusted(0, 0, -1, -1));

    // Axis titles.
    APainter.setPen(Qt::black);
    if (!AChart.Left.Title.isEmpty()) {
        const QSizeF size = TitleSize(AChart.Left, labelFont);
        APainter.save();
        if (AChart.Left.TitleRotated) {
            // After the turn the text runs upwards from the origin, so it starts half its length
            // below the centre: for centre 150 and length 80 it runs from 190 up to 110.
            APainter.translate(ARect.left() + Pad, lay.Plot.center().y() + size.width() / 2);
            APainter.rotate(-90);
        } else {
            APainter.translate(ARect.left() + Pad, lay.Plot.center().y() - size.height() / 2);
        }
        DrawTitleText(APainter, AChart.Left, labelFont);
        APainter.restore();
    }
    if (!AChart.Bottom.Title.isEmpty()) {
        const QSizeF size = TitleSize(AChart.Bottom, labelFont);
        APainter.save();
        APainter.translate(lay.Plot.center().x() - size.width() / 2,
                           lay.Plot.bottom() + Gap + fm.height() + 2);
        DrawTitleText(APainter, AChart.Bottom, labelFont);
        APainter.restore();
    }

    // Series: the critical marks come last in the list, so they lie on top.
    APainter.save();
    // Keeps lines and points inside the frame. The clip is lifted before the marks, whose labels
    // may use the whole of ARect.
    APainter.setClipRect(lay.Plot);
    for (const auto &s : AChart.Series)
        DrawSeries(APainter, *s, lay);
    APainter.restore();
    // The labels keep clear of the marked points themselves as well as of each other.
    std::vector<QRect> placed;
    // Collected for the whole chart before the first label is placed; otherwise an early label
    // could cover a point of a later series. A PointSize of 4 reserves a square of 7 by 7.
    for (const auto &s : AChart.Series)
        if (s->Kind == TChartSeriesKind::Point && !s->Mark.isEmpty())
            for (const QPointF &p : s->Points) {
                const QPointF q = lay.Map(p.x(), p.y());
                const int half = s->PointSize / 2 + 1;
                placed.emplace_back(QPoint(int(q.x()) - half, int(q.y()) - half),
                                    QSize(2 * half + 1, 2 * half + 1));
            }
    for (const auto &s : AChart.Series)
        DrawMarks(APainter, *s, lay, ARect, placed);

    APainter.setFont(labelFont);
    for (const TLegendEntry &e : full.Legend) {
        DrawLegendSwatch(APainter, *e.Series, e.Rect);
        APainter.setPen(Qt::black);
        const QRect text = e.Rect.adjusted(SwatchWidth + Gap, 0, 0, 0);
        APainter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(e.Series->Title, Qt::ElideRight, text.width()));
    }
    APainter.restore();
}

QImage RenderChartImage(const TChartModel &AChart, QSize ASize)
{
    // At least 1 by 1, because QPainter cannot paint on a null image, which is what an empty size
    // would give.
    QImage image(ASize.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    RenderChart(AChart, painter, image.rect());
    return image;
}
