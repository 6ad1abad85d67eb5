/*
 * Shows a chart model as a Qt chart and reads positions and labels back from it. Each ShowModel
 * call builds a complete new chart, axes before series, and only then swaps it for the old one.
 * The left-axis label handler is applied during that build, so it must be set beforehand to have
 * effect. MapValue and LeftAxisLabels work on the chart currently in the view.
 */
#include "fire/ui/ChartView.h"

#include "base/FloatUtils.h"

#include <QCategoryAxis>
#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>

#include <algorithm>

namespace {

// Labels at the tick values, formatted by the model's picture (Qt's own axes take printf formats).
QCategoryAxis *MakeAxis(const TChartAxis &AAxis, double AMin, double AMax, int AMaxTicks,
                        const TChartView::TAxisLabelHandler &AHandler = {})
{
    auto *axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(AMin);
    const QString format = AxisLabelFormat(AAxis);
    QStringList used;
    for (double v : ChartTicks(AMin, AMax, AMaxTicks)) {
        // Russian format whatever the locale ("1 000,5", never "1,000.5").
        QString label = FormatFloat(format, v, RussianFormatSettings());
        // Runs before the duplicate check, because a handler may give several ticks the same text.
        if (AHandler)
            label = AHandler(label);
        // The axis keys its labels by text: keep equal texts apart invisibly.
        while (used.contains(label))
            label += QChar(0x200B);
        // QCategoryAxis ignores a label it already holds, so a repeated text would lose its tick.
        // Three ticks reading "0" get zero, one and two invisible characters.
        used << label;
        axis->append(label, v);
    }
    axis->setRange(AMin, AMax);
    axis->setTitleText(AAxis.Title);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    axis->setLabelsFont(font);
    axis->setTitleFont(font);
    axis->setGridLinePen(QPen(QColor(225, 225, 225), 1, Qt::DotLine));
    return axis;
}

} // namespace

TChartView::TChartView(QWidget *AParent) : QChartView(AParent)
{
    setFrameShape(QFrame::NoFrame);
}

void TChartView::ShowModel(const TChartModel &AModel)
{
    auto *chart = new QChart;
    chart->setBackgroundBrush(AModel.Background);
    chart->setBackgroundRoundness(0);
    chart->setTitle(AModel.Title);
    chart->setTitleFont(AModel.TitleFont);
    chart->setTitleBrush(AModel.TitleColor);
    chart->legend()->setVisible(AModel.LegendVisible);
    chart->legend()->setAlignment(AModel.LegendAtBottom ? Qt::AlignBottom : Qt::AlignRight);

    const TChartRange range = AModel.Range();
    // These limits stay in force when the model has no valid range, so an empty chart still gets
    // axes from 0 to 1.
    double minX = 0, maxX = 1, minY = 0, maxY = 1;
    if (range.Valid) {
        ChartAxisLimits(range.MinX, range.MaxX, minX, maxX);
        ChartAxisLimits(range.MinY, range.MaxY, minY, maxY);
    }
    // The tick limit follows the widget's size at this call: 700 pixels of width allow 10 ticks,
    // while 100 would allow one and is raised to 2.
    QCategoryAxis *axisX = MakeAxis(AModel.Bottom, minX, maxX, std::max(2, width() / 70));
    QCategoryAxis *axisY = MakeAxis(AModel.Left, minY, maxY, std::max(2, height() / 36), FLeftAxisLabel);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);

    for (const auto &s : AModel.Series) {
        QXYSeries *series = nullptr;
        if (s->Kind == TChartSeriesKind::Point) {
            auto *points = new QScatterSeries;
            points->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
            points->setMarkerSize(s->PointSize);
            points->setColor(s->Color);
            points->setBorderColor(s->Color);
            points->setPen(Qt::NoPen);
            if (!s->Mark.isEmpty()) {
                QFont font(QStringLiteral("Arial"));
                font.setPixelSize(13);
                font.setBold(true);
                // Qt replaces @xPoint and @yPoint in this text with the point's coordinates; other
                // text appears unchanged at each point.
                points->setPointLabelsFormat(s->Mark);
                points->setPointLabelsFont(font);
                points->setPointLabelsColor(Qt::black);
                // Lets a label near the edge of the plot area run past it instead of being cut.
                points->setPointLabelsClipping(false);
                points->setPointLabelsVisible(true);
            }
            series = points;
        } else {
            auto *line = new QLineSeries;
            line->setPen(QPen(s->Color, std::max(1, s->PenWidth), s->Style));
            series = line;
        }
        series->replace(QList<QPointF>(s->Points.begin(), s->Points.end()));
        series->setName(s->Title);
        // The series must be in the chart before attachAxis, which needs both series and axis
        // there, and before its legend markers can be found.
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
        const bool listed = s->ShowInLegend && !s->Title.isEmpty();
        for (QLegendMarker *marker : chart->legend()->markers(series))
            marker->setVisible(listed);
    }

    // setChart takes ownership of the new chart and releases the old one to the caller. Deleting
    // it afterwards keeps the view from pointing at a dead chart; its series and axes go with it.
    QChart *old = this->chart();
    setChart(chart);
    delete old;
}

QPointF TChartView::MapValue(double AX, double AY) const
{
    const QList<QAbstractSeries *> list = chart()->series();
    const QPointF scene = chart()->mapToPosition(QPointF(AX, AY), list.isEmpty() ? nullptr : list.first());
    // mapFromScene gives whole pixels within the viewport; adding the viewport's position turns
    // them into coordinates of this widget.
    return QPointF(mapFromScene(scene)) + viewport()->pos();
}

QStringList TChartView::LeftAxisLabels() const
{
    QStringList labels;
    if (chart() == nullptr)
        return labels;
    // Removes the invisible characters MakeAxis added, so equal labels can appear more than once
    // in the result.
    for (QAbstractAxis *axis : chart()->axes(Qt::Vertical))
        if (auto *category = qobject_cast<QCategoryAxis *>(axis))
            for (const QString &label : category->categoriesLabels())
                labels << QString(label).remove(QChar(0x200B));
    return labels;
}
