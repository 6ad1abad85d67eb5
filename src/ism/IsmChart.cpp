/*
 * Turns stored person histories into evacuation probabilities and chart series. TIsmInspectorInfo
 * takes the persons who reach its inspector, files them under a text key made by the chosen
 * grouping and keeps the worst case of each group; Total folds the groups into one through the
 * same AddInfo. A non-zero FNeedTime has the probabilities worked out from the times, while 0
 * merges values already present. TIsmChartGenerator fills a chart model, and its Prepare calls
 * must come before the series because they clear the chart.
 */
#include "ism/IsmChart.h"

#include "base/FloatUtils.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqIsmClasses.h"

#include <cmath>

namespace {

// Times closer than this count as equal in the probabilities.
constexpr double IsmProbabilityTolerance = 1E-4;
// The normative crowding limit, 6 minutes.
constexpr double IsmCrowdingLimit = 360;

// Values no more than 1E-4 apart are equal, and the greater and less tests leave out that band:
// 100.00005 is neither above nor below 100.
bool IsmTolSame(double a, double b)
{
    return std::fabs(a - b) <= IsmProbabilityTolerance;
}

bool IsmTolGreater(double a, double b)
{
    return a > b && !IsmTolSame(a, b);
}

bool IsmTolLess(double a, double b)
{
    return a < b && !IsmTolSame(a, b);
}

bool IsmTolAtLeast(double a, double b)
{
    return a > b || IsmTolSame(a, b);
}

bool IsmCrowdingWithinLimit(double AC)
{
    return !IsmTolGreater(AC, IsmCrowdingLimit);
}

} // namespace

// With AOnlyKey the counts, times and probabilities stay, so items of different groups end up with
// one common key; Total relies on that.
void TIsmInspectorInfoItem::Clear(bool AOnlyKey)
{
    PersonIndex = -1;
    MMGroup = -1;
    SquareProj = 0;
    if (AOnlyKey)
        return;
    PersonCount = 0;
    UnevacCount = 0;
    MaxCrowding = -1;
    t = 0;
    StartEvacTime = -1;
    Pe = 0;
    Pep = 0;
}

// For a positive Ad the result rises linearly between At - Ad and At. With AN = 100, Ad = 60 and
// At = 130 the range is 70 to 130 and the result is (100 - 130 + 60) / 60 = 0.5. From At upwards
// it is 0.999, and from At - Ad downwards 0.001.
double EvacProbability(double AN, double Ad, double At)
{
    // Avoids dividing by a zero Ad. The test is strict: AN equal to At gives 0.001.
    if (Ad <= 0)
        return IsmTolGreater(AN, At) ? 0.999 : 0.001;
    if (IsmTolGreater(AN, At - Ad) && IsmTolLess(AN, At))
        return (AN - At + Ad) / Ad;
    return IsmTolAtLeast(AN, At) ? 0.999 : 0.001;
}

// The same ranges, but scaled by 0.999 and with 0 at the bottom: 100, 60 and 130 give 0.4995.
// Crowding beyond the limit makes it 0 whatever the times.
double EvacProbabilityWithCongestion(double AN, double Ad, double At, double AC)
{
    if (!IsmCrowdingWithinLimit(AC))
        return 0;
    // The open range between t - d and t is empty for d near 0 or below: no division by it.
    if (IsmTolGreater(AN, At - Ad) && IsmTolLess(AN, At))
        return 0.999 * (AN - At + Ad) / Ad;
    return IsmTolAtLeast(AN, At) ? 0.999 : 0;
}

TIsmInspectorInfo::TIsmInspectorInfo(const TXqPolygonObject *AInspector, double ANeedTime)
    : FInspector(AInspector), FNeedTime(ANeedTime)
{
}

// The square is rounded to three decimals, so 0.1001 and 0.1004 fall into one group. Unused parts
// keep their cleared values, as in -1_2_0.100.
QString TIsmInspectorInfo::ItemKey(const TIsmInspectorInfoItem &AItem)
{
    // The key is internal: the same text whatever the decimal separator of the moment.
    QString square = FormatFloat(QStringLiteral("0.000"), AItem.SquareProj);
    square.replace(DecimalSeparator(), QLatin1Char('.'));
    return QString::number(AItem.PersonIndex) + QLatin1Char('_') + QString::number(AItem.MMGroup) +
           QLatin1Char('_') + square;
}

bool TIsmInspectorInfo::AddInfoTotal(const TXqPerson *APerson)
{
    return AddPerson(APerson, TKeyKind::Total);
}

bool TIsmInspectorInfo::AddInfoByMMGroupSquare(const TXqPerson *APerson)
{
    return AddPerson(APerson, TKeyKind::ByMMGroupSquare);
}

bool TIsmInspectorInfo::AddInfoByPerson(const TXqPerson *APerson)
{
    return AddPerson(APerson, TKeyKind::ByPerson);
}

// False means that the person has no history point for the inspector and nothing was added.
// PersonCount stays 0, which AddInfo takes as one person.
bool TIsmInspectorInfo::AddPerson(const TXqPerson *APerson, TKeyKind AKind)
{
    // An accumulator without a line is crossed by nobody.
    if (APerson == nullptr || FInspector == nullptr)
        return false;
    const int index = APerson->HistoryPointIndexBySec(FInspector);
    if (index < 0)
        return false;
    TIsmInspectorInfoItem item;
    item.Clear(false);
    item.MaxCrowding = APerson->CrowdingBySec(FInspector, index);
    item.StartEvacTime = APerson->ModelDelay();
    item.t = APerson->History().Points().at(index).T;
    // Key fields left cleared let persons who differ in them fall into one item.
    switch (AKind) {
    case TKeyKind::Total:
        break;
    case TKeyKind::ByMMGroup:
        item.MMGroup = APerson->MMGroup();
        break;
    case TKeyKind::ByMMGroupSquare:
        item.MMGroup = APerson->MMGroup();
        item.SquareProj = APerson->SquareProj();
        break;
    case TKeyKind::ByPerson:
        item.PersonIndex = APerson->IndexOf();
        item.MMGroup = APerson->MMGroup();
        item.SquareProj = APerson->SquareProj();
        break;
    }
    AddInfo(item);
    return true;
}

void TIsmInspectorInfo::AddInfo(const TIsmInspectorInfoItem &AInfoItem)
{
    const int n = AInfoItem.PersonCount == 0 ? 1 : AInfoItem.PersonCount;
    const QString key = ItemKey(AInfoItem);
    auto it = FItems.find(key);
    if (it != FItems.end()) {
        TIsmInspectorInfoItem &stored = *it;
        stored.PersonCount += n;
        if (AInfoItem.t > stored.t)
            stored.t = AInfoItem.t;
        if (AInfoItem.MaxCrowding > stored.MaxCrowding)
            stored.MaxCrowding = AInfoItem.MaxCrowding;
        if (stored.StartEvacTime < 0 || AInfoItem.StartEvacTime < stored.StartEvacTime)
            stored.StartEvacTime = AInfoItem.StartEvacTime;
    } else {
        TIsmInspectorInfoItem fresh = AInfoItem;
        fresh.PersonCount = n;
        // Added from the item further down; keeping the copied number would count 3 late persons
        // as 6.
        fresh.UnevacCount = 0;
        fresh.Pe = -1; // not set yet
        fresh.Pep = -1;
        it = FItems.insert(key, fresh);
    }
    TIsmInspectorInfoItem &stored = *it;

    double pe, pep;
    if (FNeedTime == 0) {
        // Items already worked out: their values as they are.
        pe = AInfoItem.Pe;
        pep = AInfoItem.Pep;
        stored.UnevacCount += AInfoItem.UnevacCount;
    } else {
        if (AInfoItem.t > FNeedTime)
            stored.UnevacCount += n;
        // Uses the incoming item's own times. The group's earliest start and latest t may come
        // from different persons, so the probabilities could not be worked out from the merged
        // item.
        pep = EvacProbability(FNeedTime, AInfoItem.StartEvacTime, AInfoItem.t);
        pe = EvacProbabilityWithCongestion(FNeedTime, AInfoItem.StartEvacTime, AInfoItem.t,
                                           AInfoItem.MaxCrowding);
    }
    // The group keeps its worst case.
    if (stored.Pe < 0 || pe < stored.Pe)
        stored.Pe = pe;
    if (stored.Pep < 0 || pep < stored.Pep)
        stored.Pep = pep;
}

// An empty set gives a cleared item with no persons and probability 0. A single group comes back
// with its key fields intact, while several are merged with the keys cleared.
TIsmInspectorInfoItem TIsmInspectorInfo::Total() const
{
    if (FItems.isEmpty()) {
        TIsmInspectorInfoItem empty;
        empty.Clear(false);
        return empty;
    }
    if (FItems.size() == 1)
        return FItems.first();
    // Need time 0 makes AddInfo take each group's Pe and Pep as they are and add up UnevacCount.
    // The inspector may be null because AddInfo does not read it.
    TIsmInspectorInfo sum(nullptr, 0);
    for (TIsmInspectorInfoItem item : FItems) {
        item.Clear(true);
        sum.AddInfo(item);
    }
    return sum.FItems.first();
}

// ---- TIsmChartGenerator -----------------------------------------------------------------------

namespace {

const QString IsmDinamicValueFormat = QStringLiteral("#0");
const QString IsmDensityValueFormat = QStringLiteral("#0.0#");

} // namespace

// A step of 0 becomes 1, as the density loop would otherwise stay at time 0 and not end.
TIsmChartGenerator::TIsmChartGenerator(TGraphicXQ *AOvindra, quint16 AStep)
    : FOvindra(AOvindra), FStep(AStep == 0 ? 1 : AStep)
{
}

TIsmChartGenerator::TIsmChartGenerator(TGraphicXQ *AOvindra, TChartModel *AChart, quint16 AStep)
    : TChartGenerator(AChart), FOvindra(AOvindra), FStep(AStep == 0 ? 1 : AStep)
{
}

void TIsmChartGenerator::Prepare(const QString &ATitle, const QString &ALeftTitle)
{
    TChartModel &chart = Chart();
    chart.Clear();
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    font.setBold(true);
    chart.TitleFont = font;
    chart.Title = ATitle;
    chart.LegendAtBottom = true;
    chart.Left.Title = ALeftTitle;
    chart.Left.TitleHtml = false;
    chart.Left.TitleRotated = true;
    chart.Bottom.Title = QStringLiteral("Время, сек");
}

void TIsmChartGenerator::PrepareDinamicChart(const QString &ATitle)
{
    Prepare(ATitle, QStringLiteral("Количество эвакуирующихся, чел"));
}

void TIsmChartGenerator::PrepareDensityChart(const QString &ATitle)
{
    Prepare(ATitle, QStringLiteral("Плотность людского потока, м2/м2"));
}

TChartSeries *TIsmChartGenerator::AddDinamicChartSeries(const QString &ATitle, const QColor &AColor,
                                                        const TSafeArea *ASafe, int AFloorIndex)
{
    auto series = std::make_unique<TChartSeries>();
    if (FOvindra != nullptr) {
        QList<int> counts;
        FOvindra->PersonList().FillDinamicList(counts, AFloorIndex, ASafe, FStep);
        // Two points for each count: with step 5, counts 40 and 35 give (0, 40), (5, 40), (5, 35),
        // (10, 35).
        series->Points.reserve(size_t(counts.size()) * 2);
        for (qsizetype i = 0; i < counts.size(); ++i) {
            // Both ends of the interval: a staircase.
            series->Points.emplace_back(double(i) * FStep, counts[i]);
            series->Points.emplace_back(double(i + 1) * FStep, counts[i]);
        }
    }
    TChartSeries *added = AddSeries(std::move(series), ATitle, AColor);
    // The axis is shared, so the series added last decides the format.
    Chart().Left.ValueFormat = IsmDinamicValueFormat;
    return added;
}

// Samples the door from 0 up to the last finisher's time: with an end of 12 and step 5, at 0, 5
// and 10. Without a last finisher an empty series is still added.
TChartSeries *TIsmChartGenerator::AddDensityChartSeries(const QString &ATitle, const TGraphicDoor *ADoor,
                                                        const QColor &AColor)
{
    auto series = std::make_unique<TChartSeries>();
    const TXqPerson *last = FOvindra != nullptr ? FOvindra->PersonList().LastFinish() : nullptr;
    if (last != nullptr) {
        const double end = last->EvacTime();
        for (qint64 k = 0;; ++k) {
            const double at = double(k) * FStep;
            if (at > end)
                break;
            series->Points.emplace_back(at, FOvindra->DensityDoor(ADoor, at));
        }
    }
    TChartSeries *added = AddSeries(std::move(series), ATitle, AColor);
    Chart().Left.ValueFormat = IsmDensityValueFormat;
    return added;
}
