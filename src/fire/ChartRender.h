#pragma once
// Draws a chart model with QPainter: onto report images off the GUI thread as well as on it.
// Needs QtGui only (no widgets). Long series are thinned to the minimum and maximum of every
// pixel column, which draws the same picture.
#include "fire/ChartModel.h"

#include <QImage>
#include <QRect>

#include <vector>

class QPainter;

// Where the parts of a chart go in a given rectangle.
struct TChartLayout {
    QRect Plot;                // the framed data area
    double MinX = 0, MaxX = 1; // shown value ranges
    double MinY = 0, MaxY = 1;
    QRectF Data; // where MinX..MaxX, MinY..MaxY map to (axis offsets applied)
    std::vector<double> XTicks, YTicks;
    QRect Title; // the chart's title, its words wrapped to the width; empty without a title

    QPointF Map(double AX, double AY) const;
};

// The text of an axis label for AValue, by the axis's picture, in Russian format.
QString ChartAxisLabel(const TChartAxis &AAxis, double AValue);

TChartLayout LayoutChart(const TChartModel &AChart, const QRect &ARect);
void RenderChart(const TChartModel &AChart, QPainter &APainter, const QRect &ARect);
// A white image of ASize holding the chart.
QImage RenderChartImage(const TChartModel &AChart, QSize ASize);

// The place for a label nearest to ABox (where it belongs) inside ABounds that covers none of the
// places taken before: ABox moved up or down past a taken place, aside of one, or to an edge of
// the bounds; a move up counts least, one aside most. A null rectangle when no place is free.
QRect FreeLabelPlace(const QRect &ABox, const QRect &ABounds, const std::vector<QRect> &APlaced);
