#pragma once
// Figures of the stored individual-flow results of a plan: the charts of the persons still
// evacuating and of the density in the exit doors over time, and the statistics of the persons
// that cross one inspector line (or door), with the two evacuation probabilities against a
// required time.
// Threads: GUI thread, like the plan whose persons are read; a chart is drawn into an image
// through the chart builder's own Draw.
#include "fire/ChartModel.h"
#include "fire/ChartUtils.h"

#include <QColor>
#include <QMap>
#include <QString>

class TGraphicDoor;
class TGraphicXQ;
class TSafeArea;
class TXqPerson;
class TXqPolygonObject;

// Line charts of the stored results, time on the bottom axis in intervals of Step seconds.
class TIsmChartGenerator : public TChartGenerator {
public:
    // On a private chart (report pictures). AOvindra is not owned. A step of 0 becomes 1.
    TIsmChartGenerator(TGraphicXQ *AOvindra, quint16 AStep);
    // On AChart (borrowed), the calculation window's chart.
    TIsmChartGenerator(TGraphicXQ *AOvindra, TChartModel *AChart, quint16 AStep);

    quint16 Step() const { return FStep; }

    // Empty charts with their axis titles; the chart title shows only when ATitle is not empty.
    void PrepareDinamicChart(const QString &ATitle);
    void PrepareDensityChart(const QString &ATitle);
    // Persons still evacuating per interval as a staircase: the persons that reached their end,
    // on floor AFloorIndex (every floor when negative) and in ASafe (every exit when nullptr).
    // An invalid colour takes the chart's next free one; the legend lists titled series only.
    TChartSeries *AddDinamicChartSeries(const QString &ATitle, const QColor &AColor, const TSafeArea *ASafe,
                                        int AFloorIndex);
    // The density in ADoor every Step seconds up to the last finish; empty when nobody finished.
    TChartSeries *AddDensityChartSeries(const QString &ATitle, const TGraphicDoor *ADoor,
                                        const QColor &AColor);

private:
    void Prepare(const QString &ATitle, const QString &ALeftTitle);

    TGraphicXQ *FOvindra;
    quint16 FStep;
};

// One person, one group of persons, or the total at one inspector.
struct TIsmInspectorInfoItem {
    int PersonIndex = -1;      // index of the person in its list; -1: not one person
    int MMGroup = -1;          // mobility group; -1: not one group
    double SquareProj = 0;     // m2; 0: not keyed by area
    int PersonCount = 0;       // persons merged into the item
    int UnevacCount = 0;       // persons that crossed later than the required time
    double MaxCrowding = -1;   // s, the longest crowding met before crossing
    double t = 0;              // s, the latest crossing
    double StartEvacTime = -1; // s, the smallest start delay
    double Pe = 0;             // the smallest probability with the crowding limit
    double Pep = 0;            // the smallest probability without it

    // Resets the key fields, and unless AOnlyKey the values too.
    void Clear(bool AOnlyKey);
    bool IsEmpty() const { return PersonCount == 0; }
};

// Probability that a person starting after Ad seconds and crossing at At seconds has evacuated
// by the required time AN. Comparisons of the times allow 0.0001 s.
double EvacProbability(double AN, double Ad, double At);
// The same with the crowding limit: 0 once the person stood in a crowd for more than 360 s (AC).
double EvacProbabilityWithCongestion(double AN, double Ad, double At, double AC);

// The statistics of one inspector, keyed by person, mobility group and projection area.
class TIsmInspectorInfo {
public:
    using TItems = QMap<QString, TIsmInspectorInfoItem>;

    // AInspector: a TXqInspector or a door (not owned; nullptr for a pure accumulator, which
    // crosses nobody). ANeedTime: the required time, s; 0 for none.
    TIsmInspectorInfo(const TXqPolygonObject *AInspector, double ANeedTime);

    const TXqPolygonObject *Inspector() const { return FInspector; }
    double NeedTime() const { return FNeedTime; }
    const TItems &Items() const { return FItems; }

    // "PersonIndex_MMGroup_SquareProj", the area with three decimals and a point.
    static QString ItemKey(const TIsmInspectorInfoItem &AItem);

    // Add one person: everybody under one key, by group, by group and area, or by person. False,
    // adding nothing, when the person's stored path never crosses the inspector.
    bool AddInfoTotal(const TXqPerson *APerson);
    bool AddInfoByMMGroupSquare(const TXqPerson *APerson);
    bool AddInfoByPerson(const TXqPerson *APerson);
    // Merges one item under its key: counts summed, the latest crossing and longest crowding, the
    // smallest start delay and the worst probabilities kept. With a required time the item's
    // probabilities and late count are worked out here; without one they are taken as they come.
    void AddInfo(const TIsmInspectorInfoItem &AInfoItem);
    // Every item merged into one.
    TIsmInspectorInfoItem Total() const;
    bool IsEmpty() const { return FItems.isEmpty(); }

private:
    enum class TKeyKind { Total, ByMMGroup, ByMMGroupSquare, ByPerson };
    bool AddPerson(const TXqPerson *APerson, TKeyKind AKind);

    const TXqPolygonObject *FInspector;
    double FNeedTime;
    TItems FItems;
};
