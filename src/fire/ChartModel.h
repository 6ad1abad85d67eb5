#pragma once
// The data of one line chart: series with their points and looks, the titles, the axis number
// formats and the legend. The chart builders fill it; the image renderer (ChartRender) and the
// window adapter (fire/ui/ChartView) both draw from it, so a report picture and the results
// window show the same chart.
// Threads: a model belongs to whoever fills it; any thread may fill and render its own model.
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

#include <memory>
#include <vector>

// Tag of the auxiliary series (red critical lines and points): every search, alignment and
// comparison of the builders skips them.
constexpr int AuxiliarySeriesTag = 99;

enum class TChartSeriesKind {
    Line,  // points joined by straight lines
    Point, // a square marker per point, no lines
};

struct TChartSeries {
    TChartSeriesKind Kind = TChartSeriesKind::Line;
    std::vector<QPointF> Points; // x ascending as the builders add them
    QColor Color;
    Qt::PenStyle Style = Qt::SolidLine;
    int PenWidth = 2; // 0 is the thinnest line the device draws
    QString Title;
    bool ShowInLegend = true;
    int Tag = 0;
    const void *Data = nullptr; // what the series shows, for the builder that made it
    int PointSize = 4;          // Point: side of the square marker, pixels
    QString Mark;               // Point: label above the marker, none when empty

    bool IsAuxiliary() const { return Tag == AuxiliarySeriesTag; }
    int Count() const { return int(Points.size()); }
    double X(int i) const { return Points[size_t(i)].x(); }
    double Y(int i) const { return Points[size_t(i)].y(); }
};

struct TChartAxis {
    QString Title;
    bool TitleHtml = false;    // the title is rich text (superscripts)
    bool TitleRotated = false; // turned by 90 degrees, reading upwards
    QString ValueFormat;       // FormatFloat picture of the labels; empty: the default picture
    int MinOffset = 0;         // pixels between the axis start and the smallest value
    int MaxOffset = 0;         // pixels between the largest value and the axis end
};

// Smallest and largest x and y over every series (auxiliary ones included, as they lie on the axes).
struct TChartRange {
    double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    bool Valid = false; // false without any point
};

class TChartModel {
public:
    QString Title;
    QFont TitleFont;
    QColor TitleColor = Qt::black;
    bool TitleLeft = false; // left-aligned, else centred
    bool LegendVisible = true;
    bool LegendAtBottom = false; // else on the right
    QColor Background = Qt::white;
    TChartAxis Left, Bottom;
    std::vector<std::unique_ptr<TChartSeries>> Series;

    TChartSeries *Add(std::unique_ptr<TChartSeries> ASeries);
    int IndexOf(const TChartSeries *ASeries) const;
    void Clear() { Series.clear(); }
    // The first colour of the palette that no series uses yet; the palette repeats when all are taken.
    QColor NextFreeColor() const;
    TChartRange Range() const;
};

// The label picture the renderers use for an axis: its own, else the default "#,##0.###".
QString AxisLabelFormat(const TChartAxis &AAxis);
// Label positions between AMin and AMax at a step of 1, 2 or 5 times a power of ten, at most
// about AMaxCount of them.
std::vector<double> ChartTicks(double AMin, double AMax, int AMaxCount);
// The shown range of a value range: a flat range is widened so that its line lies in the middle.
void ChartAxisLimits(double AMin, double AMax, double &ALow, double &AHigh);
