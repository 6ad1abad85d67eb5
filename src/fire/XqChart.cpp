/*
 * Turns the stored values of a calculated zone model into chart lines, one quantity per generator.
 * CreateSeriesRoomData copies a record's points up to a time limit, then AddSeriesRoomData aligns
 * the start and end with the lines already on the chart and hands the result to CollectSeries,
 * which may merge equal lines. FMaxX carries the common end time from one added series to the
 * next. AddRedPointSeries and SeriesEndNotes read the record back through the Data pointer of a
 * series, so they come after the lines, while the run is still alive.
 */
#include "fire/XqChart.h"

#include "base/FloatUtils.h"

#include <cmath>
#include <map>

namespace {

struct TParamTitles {
    TXQParameter Param;
    const char16_t *Chart;
    const char16_t *Axis;
};

// The heat flux axis carries superscript markup. SetUpForParam turns TitleHtml on for that
// quantity alone, so markup in another row needs that test extended.
constexpr TParamTitles Titles[] = {
    {prFp, u"График зависимости площади очага пожара от времени", u"Fп, м2"},
    {prGk, u"График зависимости производительности конвективной колонки от времени", u"Gк, кг/с"},
    {prRo2, u"График зависимости плотности газовой среды в задымленной зоне от времени", u"Ro2, кг/м2"},
    {prT2, u"График зависимости температуры газовой среды в задымленной зоне от времени", u"T2, °K"},
    {prYk, u"График зависимости координаты задымленной зоны от времени", u"Yк, м"},
    {prGm, u"График зависимости расхода газов через проемы от времени", u"Gм, кг/с"},
    {prGd, u"График зависимости расхода газов через систему дымоудаления от времени", u"Gd, кг/с"},
    {prOFP_T, u"График зависимости температуры в рабочей зоне от времени", u"T, °K"},
    {prOFP_L, u"График зависимости дальности видимости от времени", u"L, м"},
    {prOFP_RoO2, u"График зависимости парциальной плотности кислорода от времени", u"RoO2, кг/м3"},
    {prOFP_q, u"График зависимости теплового излучения от времени", u"q, Вт · м<super>-2</super>"},
    {prOFP_Roi1, u"График зависимости парциальной плотности оксида углерода от времени", u"RoCO, кг/м3"},
    {prOFP_Roi2, u"График зависимости парциальной плотности диоксида углерода от времени", u"RoCO2, кг/м3"},
    {prOFP_Roi3, u"График зависимости парциальной плотности хлороводорода от времени", u"RoHCl, кг/м3"},
};

const TParamTitles &TitlesOf(TXQParameter AParam)
{
    // A quantity without a row gets the titles of the first one, prFp, so a new quantity needs its
    // own row to be labelled correctly.
    for (const TParamTitles &t : Titles)
        if (t.Param == AParam)
            return t;
    return Titles[0];
}

constexpr double CollectTolerance = 1e-7;
constexpr int LongLegendTitle = 90;

bool FlatTwoPoints(const TChartSeries &ASeries)
{
    return ASeries.Count() == 2 && SameValue(ASeries.Y(0), ASeries.Y(1));
}

// With equal last values the last point can slide along the time axis without changing the shape
// of the curve; EndAdjust relies on this.
bool FlatEnd(const TChartSeries &ASeries)
{
    const int n = ASeries.Count();
    return n >= 2 && SameValue(ASeries.Y(n - 1), ASeries.Y(n - 2));
}

// Where a series ends for the alignment: a flat end counts only a little past its last change.
double SeriesEnd(const TChartSeries &ASeries)
{
    // Needs at least one point. With the last but one point at 100 s and the last at 600 s, a flat
    // end gives min(600, 115) = 115 s, while differing values give 600 s.
    const int n = ASeries.Count();
    const double last = ASeries.X(n - 1);
    return FlatEnd(ASeries) ? std::min(last, 1.15 * ASeries.X(n - 2)) : last;
}

// Moves the last point of a flat end in either direction. For the points 100 s and 600 s, an AEnd
// of 170 s brings the last one back to 170 s, while 110 s lies before 115 s and changes nothing.
void EndAdjust(TChartSeries &ASeries, double AEnd)
{
    if (AEnd <= 0 || !FlatEnd(ASeries))
        return;
    if (AEnd >= SeriesEnd(ASeries))
        ASeries.Points.back().setX(AEnd);
}

} // namespace

// Series are grouped by the text of their end time and reason. The list keeps the keys in the
// order met, which the sorted map would lose. Since the time is formatted with two decimals, ends
// at 170.001 and 170.002 s share one note.
QStringList TXqChartGenerator::SeriesEndNotes() const
{
    const double tmodel = FZoneMath->ModelParams.Tmodel;
    QStringList keys; // end and reason, in the order first met
    std::map<QString, QStringList> names;
    bool points = false;
    for (const auto &s : Chart().Series) {
        const auto *record = static_cast<const TRoomData *>(s->Data);
        if (s->IsAuxiliary() || record == nullptr || s->Count() < 2)
            continue;
        const double end = s->X(s->Count() - 1);
        if (end >= tmodel - CollectTolerance)
            continue;
        // A flat end is cut a little past its last change; the values after it are the same up to
        // the end of the run.
        bool same = FlatEnd(*s);
        // The scan begins after the last but one point, because AlignEnd may have moved the last
        // one. The stored values from there to the modelling time must equal the last drawn value;
        // one that differs rules this reason out.
        for (int i = 0; same && i < int(record->iParams_res.size()); ++i) {
            const double x = FZoneMath->IndexToTValue(i);
            if (x > tmodel)
                break;
            if (x > s->X(s->Count() - 2) &&
                !SameValue(record->GetParamValue(FParam, i), s->Y(s->Count() - 1), CollectTolerance))
                same = false;
        }
        QString reason;
        if (same)
            reason = QStringLiteral("далее значения не изменяются");
        else if (IsOfpParameter(FParam) && record->Get_T_OFP(FParam) < tmodel)
            reason = QStringLiteral("критическое значение достигнуто на %1 с")
                         .arg(FormatFloat(QStringLiteral("0.##"), record->Get_T_OFP(FParam)));
        else
            reason = QStringLiteral("далее значения не рассчитаны");
        const QString key = FormatFloat(QStringLiteral("0.##"), end) + QStringLiteral(" с: ") + reason;
        if (!names.count(key))
            keys << key;
        names[key] << QLatin1Char('"') + record->ShortName() + QLatin1Char('"');
        points = points || record->IsCalcPoint;
    }
    QStringList notes;
    for (const QString &key : std::as_const(keys)) {
        const QStringList &list = names[key];
        if (list.size() == 1)
            notes << (points ? QStringLiteral("Ряд точки ") : QStringLiteral("Ряд помещения ")) +
                         list.first() + QStringLiteral(" завершен на ") + key + QLatin1Char('.');
        else
            notes << (points ? QStringLiteral("Ряды точек ") : QStringLiteral("Ряды помещений ")) +
                         list.join(QStringLiteral(", ")) + QStringLiteral(" завершены на ") + key +
                         QLatin1Char('.');
    }
    return notes;
}

QString XqChartTitle(TXQParameter AParam)
{
    return QString::fromUtf16(TitlesOf(AParam).Chart);
}

QString XqAxisTitle(TXQParameter AParam)
{
    return QString::fromUtf16(TitlesOf(AParam).Axis);
}

TXqChartGenerator::TXqChartGenerator(TGraphicXQ *APlan, TXQParameter AParam, TZoneMath *AZoneMath)
    : TXqChartGenerator(APlan, nullptr, AParam, AZoneMath)
{
}

TXqChartGenerator::TXqChartGenerator(TGraphicXQ *APlan, TChartModel *AChart, TXQParameter AParam,
                                     TZoneMath *AZoneMath)
    : TChartGenerator(AChart), FOvindra(APlan), FZoneMath(AZoneMath), FParam(AParam)
{
    SetUpForParam();
}

void TXqChartGenerator::SetUpForParam()
{
    TChartModel &chart = Chart();
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    font.setBold(true);
    chart.TitleFont = font;
    chart.TitleColor = Qt::gray;
    chart.TitleLeft = true;
    chart.Series.clear();
    chart.LegendAtBottom = true;
    chart.Title = XqChartTitle(FParam);
    chart.Left.Title = XqAxisTitle(FParam);
    chart.Left.TitleHtml = FParam == prOFP_q;
    chart.Left.TitleRotated = true;
    chart.Bottom.Title = QStringLiteral("t, с");
}

// Builds the line without touching the chart. Unless AFull is set, a hazard factor that turns
// critical before the modelling time is cut at its critical time plus 15 % of t_OFP_max: 100 s and
// 200 s give 100 + 0.15 * 200 = 130 s.
std::unique_ptr<TChartSeries> TXqChartGenerator::CreateSeriesRoomData(const TRoomData &ARecord,
                                                                      const QString &ATitle, bool AFull) const
{
    auto series = std::make_unique<TChartSeries>();
    const double tmodel = FZoneMath->ModelParams.Tmodel;
    double limit = tmodel;
    double critTime = tmodel;
    double critValue = 0;
    bool critical = false;
    if (!AFull && IsOfpParameter(FParam)) {
        const double t = ARecord.Get_T_OFP(FParam);
        if (t < tmodel) {
            critical = true;
            critTime = t;
            critValue = FZoneMath->GetPredOFP(FParam);
            limit = critTime + 0.15 * ARecord.t_OFP_max;
        }
    }
    double prevX = 0, prevY = 0;
    for (int i = 0; i < int(ARecord.iParams_res.size()); ++i) {
        const double x = FZoneMath->IndexToTValue(i);
        if (x > limit)
            break;
        const double y = ARecord.GetParamValue(FParam, i);
        // The first NaN or infinite value ends the line; finite values after it are not taken.
        if (!std::isfinite(y))
            break;
        // With 340 at 10 s, 350 at 20 s and a critical value of 345 at 13 s, the point (13, 345)
        // goes between the two. Min and max cover rising and falling values alike, and the strict
        // time comparisons avoid doubling a stored point.
        if (critical && i > 0 && prevX < critTime && x > critTime && critValue >= std::min(prevY, y) &&
            critValue <= std::max(prevY, y))
            CollectXY(*series, CollectTolerance, critValue, critTime);
        CollectXY(*series, CollectTolerance, y, x);
        prevX = x;
        prevY = y;
    }
    // A borrowed pointer: the record, and so the run that owns it, must outlive the series.
    series->Data = &ARecord;
    series->Title =
        ATitle.isEmpty() ? ARecord.FullName().replace(QStringLiteral(" / "), QStringLiteral("/")) : ATitle;
    return series;
}

TChartSeries *TXqChartGenerator::AddSeriesRoomData(const TRoomData &ARecord, const QString &ATitle,
                                                   bool AFull)
{
    return AddSeriesRoomData(CreateSeriesRoomData(ARecord, ATitle, AFull), AFull);
}

// Takes ownership. The title is saved before the move, and given is only compared afterwards, not
// dereferenced, as CollectSeries may have dropped the series. Alignment shifts points, so it comes
// before the search for an equal line.
TChartSeries *TXqChartGenerator::AddSeriesRoomData(std::unique_ptr<TChartSeries> ASeries, bool AFull)
{
    if (!AFull) {
        AlignStart(*ASeries);
        AlignEnd(*ASeries);
    }
    const TChartSeries *given = ASeries.get();
    const QString title = ASeries->Title;
    TChartSeries *placed = CollectSeries(std::move(ASeries), title);
    if (placed != given) {
        // One line for several records: the legend names them all, up to a length.
        if (placed->Title.length() >= LongLegendTitle) {
            if (!placed->Title.endsWith(QStringLiteral(" и др"), Qt::CaseInsensitive))
                placed->Title += QStringLiteral(" и др");
        } else {
            placed->Title += QStringLiteral("; ") + title;
        }
    }
    return placed;
}

// Gives the lines a common first time. The new series is compared with the last suitable line on
// the chart: if that line starts earlier, the new one takes its start, otherwise the lines on the
// chart are moved to the start of the new one.
void TXqChartGenerator::AlignStart(TChartSeries &ASeries)
{
    if (ASeries.Points.empty() || FlatTwoPoints(ASeries))
        return;
    // An unchanging beginning is shortened: with the second point at 100 s the first moves to 70
    // s.
    if (ASeries.Count() >= 2 && SameValue(ASeries.Y(0), ASeries.Y(1)))
        ASeries.Points[0].setX(0.7 * ASeries.X(1));
    const TChartSeries *other = nullptr;
    for (const auto &s : Chart().Series)
        if (s.get() != &ASeries && !s->IsAuxiliary() && !FlatTwoPoints(*s) && !s->Points.empty())
            other = s.get();
    if (other && other->X(0) < ASeries.X(0)) {
        ASeries.Points[0].setX(other->X(0));
        return;
    }
    const double start = ASeries.X(0);
    for (const auto &s : Chart().Series)
        if (!s->IsAuxiliary() && !s->Points.empty())
            s->Points[0].setX(start);
}

// FMaxX only grows. A line flat from 100 s on ends at 115 s while it is alone; when a line ending
// at 170 s is added, FMaxX becomes 170 and the flat line is stretched to it. Lines whose last two
// values differ keep their own end.
void TXqChartGenerator::AlignEnd(TChartSeries &ASeries)
{
    if (ASeries.Count() < 2)
        return;
    const double end = SeriesEnd(ASeries);
    if (end > FMaxX) {
        FMaxX = end;
        for (const auto &s : Chart().Series)
            if (!s->IsAuxiliary())
                EndAdjust(*s, FMaxX);
    }
    EndAdjust(ASeries, FMaxX);
}

void TXqChartGenerator::AddRedPointSeries(bool AShowInLegend)
{
    if (!IsOfpParameter(FParam))
        return;
    const double critValue = FZoneMath->GetPredOFP(FParam);
    std::vector<TChartSeries *> lines;
    // The lines are gathered before the first red point is made, so the loop below does not walk
    // Chart().Series itself.
    for (const auto &s : Chart().Series)
        if (!s->IsAuxiliary())
            lines.push_back(s.get());
    for (TChartSeries *s : lines) {
        if (AShowInLegend)
            s->ShowInLegend = false;
        const auto *record = static_cast<const TRoomData *>(s->Data);
        if (!record)
            continue;
        const double critTime = record->Get_T_OFP(FParam);
        TChartSeries *point =
            AddRedPoint(*s, FormatFloat(QStringLiteral("0.###"), critTime), critValue, critTime);
        if (!point)
            continue;
        // The point is titled with the critical value, the line with the critical time.
        // AShowInLegend swaps the legend entries: points in, lines out.
        point->Title = FormatFloat(GetValueFormat(critValue), critValue);
        point->ShowInLegend = AShowInLegend;
        if (!s->Title.isEmpty())
            s->Title += QStringLiteral(" - ") + FloatToStr(critTime);
    }
}
