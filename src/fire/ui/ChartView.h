#pragma once
// Shows a chart model in a window: series, titles, axis label formats, legend and the red
// critical marks are taken from the model, as the image renderer takes them.
// GUI thread only.
#include "fire/ChartModel.h"

#include <QChartView>

class TChartView : public QChartView {
public:
    explicit TChartView(QWidget *AParent = nullptr);

    // Rebuilds the shown chart from the model; the model is not kept.
    void ShowModel(const TChartModel &AModel);
    // Where the value (AX, AY) lies in the view's own coordinates.
    QPointF MapValue(double AX, double AY) const;
};
