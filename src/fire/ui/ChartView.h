#pragma once
// Shows a chart model in a window: series, titles, axis label formats, legend and the red
// critical marks are taken from the model, as the image renderer takes them.
// GUI thread only.
#include "fire/ChartModel.h"

#include <QChartView>

#include <functional>

class TChartView : public QChartView {
public:
    // What a window makes of a label text of the left axis before it is shown.
    using TAxisLabelHandler = std::function<QString(const QString &)>;

    explicit TChartView(QWidget *AParent = nullptr);

    // Takes effect at the next ShowModel.
    void SetLeftAxisLabelHandler(TAxisLabelHandler AHandler) { FLeftAxisLabel = std::move(AHandler); }

    // Rebuilds the shown chart from the model; the model is not kept.
    void ShowModel(const TChartModel &AModel);
    // Where the value (AX, AY) lies in the view's own coordinates.
    QPointF MapValue(double AX, double AY) const;
    // The label texts of the shown left axis, bottom up.
    QStringList LeftAxisLabels() const;

private:
    TAxisLabelHandler FLeftAxisLabel;
};
