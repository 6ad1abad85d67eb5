// The zone-model RTF report: which rows, columns and charts each option gives, the summary table
// of blocking times, and whole documents of a computed and stored run.
#include "base/FloatUtils.h"
#include "base/RtfColumnFit.h"
#include "base/UtoRTF.h"
#include "base/u_Cp1251.h"
#include "common/HostServicesScope.h"
#include "common/RtfTableWidths.h"
#include "common/TestHelpers.h"
#include "fire/VisionOFPUtils.h"
#include "fire/XqReport.h"
#include "fire/XqReportTables.h"
#include "fire/test_XqReportModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <functional>
#include <numeric>

namespace {

// A run made up by hand: every entry holds ResultPoints points filled by a value function of
// the point index, and no factor becomes critical.
struct THandRun {
    // The tests change this run directly after the rooms are added, since the report reads it
    // through a pointer.
    TZoneMath Run;

    // The number of stored points is the modelling time divided by the time between points, plus
    // one for time zero. For 60 s, a step of 1.5 s and 2 steps in a point that is 60 / 3 + 1 = 21
    // points.
    THandRun(int ATmodel, double AStep, int AStepsInPoint)
    {
        Run.ModelParams = TXqReportRunModel::Params(ATmodel, AStep);
        Run.StepsInPoint = AStepsInPoint;
        Run.ResultPoints = int(ATmodel / (AStep * AStepsInPoint)) + 1;
    }

    // Adds a room with one calculation point and fills both entries: FDataList[0] is the room,
    // FDataList[1] the point. The tests rely on that order when they set critical times on the
    // point.
    TRoom *Add(const QString &AName, bool AFire, double AGd, uint32_t AId,
               const std::function<void(int, TiParams &)> &AFill = {})
    {
        TRoom *room = Run.AddRoom(30, 22, 3, 50, AGd, 1.7, AName, 0, false, AFire, 1, AId);
        // Must come before the loop, which fills only the entries that exist by then; a point
        // added later would have no values.
        room->AddCalcPoint(0, 1.7, AName + QStringLiteral("-1"), 0);
        for (auto &e : room->FDataList) {
            e->iParams_res.resize(size_t(Run.ResultPoints));
            for (int s = 0; s < Run.ResultPoints; ++s) {
                TiParams v;
                v.Fp = AFire ? s : 0;
                // The temperature rises by one with each point, so neighbouring rows differ and
                // are not joined into one. It also lets a test read the point index from a cell:
                // 297 is point 4.
                v.T2 = v.OFP_T = 293 + s;
                v.Ro2 = 1.2;
                v.Yk = 3 - s * 0.01;
                v.Gk = v.Gm = 0.5 + s;
                v.Gd = AGd > 0 ? 0.1 : 0;
                v.OFP_L = 30;
                v.OFP_RoO2 = 0.27;
                // Only the fire room has heat flux by default. Elsewhere it is zero throughout,
                // which is why rooms away from the fire give identical charts of it.
                v.OFP_q = AFire ? 100 + s : 0;
                // Called last, so the caller's function can replace any of the defaults above.
                if (AFill)
                    AFill(s, v);
                e->iParams_res.Set(size_t(s), v);
            }
            // A critical time equal to the modelling time stands for "not reached", which is how
            // the quiet rooms of these tests are made.
            SetTimes(*e, Run.ModelParams.Tmodel);
        }
        if (AFire)
            Run.ochag_room = int(Run.Room.size()) - 1;
        return room;
    }

    // Sets the seven factor times and their overall time. The overall one is a separate field and
    // does not follow later changes to a single factor, so a test has to set whichever of them its
    // table reads.
    static void SetTimes(TRoomData &AEntry, double AValue)
    {
        AEntry.t_OFP_T = AEntry.t_OFP_L = AEntry.t_OFP_RoO2 = AEntry.t_OFP_q = AValue;
        AEntry.t_OFP_Roi[0] = AEntry.t_OFP_Roi[1] = AEntry.t_OFP_Roi[2] = AValue;
        AEntry.t_OFP_max = AValue;
    }
};

QString Decode(const QByteArray &ARtf)
{
    return Cp1251ToStr(ARtf);
}

// Every picture group as "P", so that what lies between pictures can be compared.
QString WithoutPictures(QString AText)
{
    static const QRegularExpression pict(QStringLiteral(R"(\{\\pict[^}]*\})"));
    return AText.replace(pict, QStringLiteral("P"));
}

// The texts that group AGroup of APattern matches in AText, in order.
QStringList Matches(const QString &AText, const QRegularExpression &APattern, int AGroup)
{
    QStringList result;
    for (const auto &m : APattern.globalMatch(AText))
        result << m.captured(AGroup);
    return result;
}

// The picture groups in order.
QStringList Pictures(const QString &AText)
{
    static const QRegularExpression pict(QStringLiteral(R"(\{\\pict[^}]*\})"));
    return Matches(AText, pict, 0);
}

// The rows' time labels in order (first cell of every data row).
QStringList TimeLabels(const QString &ATable)
{
    static const QRegularExpression label(QStringLiteral(R"(\{\\pard\\ql\\fs\d+\\f1 ([0-9-]+)\\cell )"));
    return Matches(ATable, label, 1);
}

// Row 0 is the header and row 1 the first data row. An index past the end gives an empty string,
// so a short table fails a comparison without a crash.
QString RowText(const QString &ATable, int AIndex)
{
    return ATable.split(QStringLiteral("\\row")).value(AIndex);
}

} // namespace

TEST(TXqReport, RowsStartAtTheFirstPointOnOrAfterEachStepAndStopAtTheLastCriticalTime)
{
    // Points every 3 s, each with its own temperature 293 + index, so that no rows join.
    struct TCase {
        double CriticalTime;
        QStringList OfpLabels;
        QStringList OfpTemperatures;
    };
    // A row uses the first stored point at or after its time. With a point every 3 s, the row for
    // 10 s takes point 4 at 12 s, so 297, and the row for 20 s takes point 7 at 21 s, so 300. In
    // the second case the row for 30 s would need point 10, which lies past the critical time of
    // 21 s.
    const TCase cases[] = {
        {60, {"0", "10", "20", "30", "40", "50", "60"}, {"293", "297", "300", "303", "307", "310", "313"}},
        // Critical at 21 s (point 7): the hazard-factor table ends there, the mean one does not.
        {21, {"0", "10", "20"}, {"293", "297", "300"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.CriticalTime);
        THandRun h(60, 1.5, 2);
        TRoom *room = h.Add(QStringLiteral("1"), true, 0, 1);
        // Set on the calculation point, which the default report lists. Only the overall time is
        // changed, and it alone decides where the hazard-factor table ends.
        room->FDataList[1]->t_OFP_max = c.CriticalTime;
        // Neither a plan nor parameters are given: a report on a run in memory can do its tables
        // without a plan, and null parameters mean the defaults.
        TXqReport report(nullptr, &h.Run, nullptr, 1);
        ASSERT_TRUE(report.Prepare());
        ASSERT_EQ(report.OfpTableList()->Count(), 1);
        QString text;
        ASSERT_TRUE(report.ResultZmTable(report.OfpTableList()->Items(0), text));
        EXPECT_EQ(TimeLabels(text), c.OfpLabels);
        QStringList temperatures;
        for (int i = 0; i < report.OfpTableList()->Items(0)->Count(); ++i)
            temperatures << static_cast<TOfpItemTable *>(report.OfpTableList()->Items(0)->Items(i))->OFP_T;
        EXPECT_EQ(temperatures, c.OfpTemperatures);
        ASSERT_TRUE(report.ResultZmTable(report.AvgTableList()->Items(0), text));
        // Seven rows from 0 to 60 s in both cases, since the mean-volume table does not end at the
        // critical time.
        EXPECT_EQ(TimeLabels(text).size(), 7);
    }
}

TEST(TXqReport, TableStepBelowOneSecondCountsAsOneSecond)
{
    // A zero step would divide by zero; the option dialogs never offer it, a damaged file might.
    THandRun h(3, 0.5, 1);
    h.Add(QStringLiteral("1"), true, 0, 1);
    TXqReportParams params;
    // The step of zero is handled as 1 s. For a run of 3 s with a point every 0.5 s, the rows 0,
    // 1, 2 and 3 then take points 0, 2, 4 and 6.
    params.ShowResStep = 0;
    TXqReport report(nullptr, &h.Run, &params, 1);
    ASSERT_TRUE(report.Prepare());
    QString text;
    ASSERT_TRUE(report.ResultZmTable(report.OfpTableList()->Items(0), text));
    EXPECT_EQ(TimeLabels(text), QStringList({"0", "1", "2", "3"}));
}

TEST(TXqReport, ColumnsFollowTheIncludedQuantitiesOfEachEntry)
{
    // The three rooms separate the two conditions: the first has both fire and exhaust, the second
    // has neither, and the third has exhaust only.
    THandRun h(20, 0.5, 1);
    h.Add(QStringLiteral("Очаг"), true, 500, 1);
    h.Add(QStringLiteral("Коридор"), false, 0, 2);
    h.Add(QStringLiteral("Холл"), false, 500, 3);
    const QString fp = QStringLiteral("Площадь очага пожара");
    const QString gd = QStringLiteral("Расход через систему дымоудаления");
    const QString t2 = QStringLiteral("Среднеобъемная температура");
    const QString q = QStringLiteral("Тепловое излучение");
    struct TCase {
        const char *Name;
        TXQParameters Avg;
        bool QInAllRooms;
        int Room;
        bool Written;    // mean-volume table
        QStringList Has; // in the mean-volume header
        QStringList Lacks;
        int Cells;  // mean-volume cells
        bool WithQ; // heat-flux column of the hazard-factor table
    };
    // The cell count is the time column plus the quantities that apply to the room. Fire area
    // applies to the fire room and exhaust flow to rooms with exhaust, so {prGd, prT2} gives 2
    // cells in the corridor and 3 in the hall. When no quantity is left, the table is not written
    // at all.
    const TCase cases[] = {
        {"fire room, area and exhaust", {prFp, prGd}, true, 0, true, {fp, gd}, {t2}, 3, true},
        {"room outside the fire: no area, only column left", {prFp}, true, 1, false, {}, {}, 0, true},
        {"room without exhaust: no exhaust column", {prGd, prT2}, false, 1, true, {t2}, {gd, fp}, 2, false},
        {"room with exhaust", {prGd, prT2}, false, 2, true, {t2, gd}, {fp}, 3, false},
        {"fire room keeps the heat flux", {prT2}, false, 0, true, {t2}, {}, 2, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TXqReportParams params;
        params.IncludedAvgParams = c.Avg;
        params.OFP_q_InAllRooms = c.QInAllRooms;
        params.ReportItem = riRoom;
        TXqReport report(nullptr, &h.Run, &params, 1);
        ASSERT_TRUE(report.Prepare());
        // Tables of rooms with equal rows are merged: look for the room among the entries.
        const auto find = [&](TXqTableList *AList) -> TXQTable * {
            for (int i = 0; i < AList->Count(); ++i)
                if (AList->Items(i)->FIndexList.contains(h.Run.Room[size_t(c.Room)]->FDataList[0].get()))
                    return AList->Items(i);
            return nullptr;
        };
        TXQTable *avg = find(report.AvgTableList());
        TXQTable *ofp = find(report.OfpTableList());
        ASSERT_NE(avg, nullptr);
        ASSERT_NE(ofp, nullptr);
        QString text;
        EXPECT_EQ(report.ResultZmTable(avg, text), c.Written);
        for (const QString &s : c.Has)
            EXPECT_TRUE(text.contains(s)) << s.toStdString();
        for (const QString &s : c.Lacks)
            EXPECT_FALSE(text.contains(s)) << s.toStdString();
        if (c.Written) {
            // Equal cells over 9000 or 4500 twips, a column wider only where its words need it.
            const int width = c.Cells > 4 ? 9000 : 4500;
            EXPECT_EQ(RowText(text, 0).count(QStringLiteral("\\cellx")), c.Cells);
            EXPECT_EQ(RowText(text, 1).count(QStringLiteral("\\cell ")), c.Cells);
            const std::vector<int> widths = RtfRowWidths(RowText(text, 0)).front();
            EXPECT_EQ(widths.front(), width / c.Cells) << text.left(600).toStdString();
            EXPECT_GE(std::accumulate(widths.begin(), widths.end(), 0), width);
        }
        ASSERT_TRUE(report.ResultZmTable(ofp, text));
        EXPECT_EQ(text.contains(q), c.WithQ);
        // Time and six factors make 7 cells; the heat flux adds the eighth. It appears in the fire
        // room in any case, and in the others only when the option asks for it in all rooms.
        EXPECT_EQ(RowText(text, 1).count(QStringLiteral("\\cell ")), c.WithQ ? 8 : 7);
        // The heat flux is not collected where it is not shown, so equal rows still join.
        auto *first = static_cast<TOfpItemTable *>(ofp->Items(0));
        EXPECT_EQ(first->OFP_q.isEmpty(), !c.WithQ);
    }
}

// No column of the zone report's tables is narrower than the widest word of its header or the
// widest word or number of its cells, set in the report's font at the table's size.
TEST(TXqReport, TableColumnsHoldTheirLongestWords)
{
    const QString family = ReportSerifFamily();
    // Word widths can only be measured with the font itself, so without it the test is skipped and
    // does not fail.
    if (family.isEmpty())
        GTEST_SKIP() << "neither Times New Roman nor Liberation Serif is installed";
    // The decimal separator is fixed to a comma so that the texts compared below do not depend on
    // the machine's settings.
    const TFormatSettingsScope comma(QLatin1Char(','));
    THandRun h(600, 0.5, 1);
    TRoom *fire =
        h.Add(QStringLiteral("Коридор"), true, 500, 1, [](int s, TiParams &v) { v.Gk = 0.6716 + s; });
    h.Add(QStringLiteral("Горизонтальный"), false, 0, 2);
    TRoomData &p = *fire->FDataList[1];
    // Chosen for its length in minutes: 40.297 / 60 is 0.6716 to four places, one of the longest
    // numbers that a cell of the summary must hold.
    p.t_OFP_T = 40.297;
    p.t_OFP_L = 61;
    p.t_OFP_q = 77;
    for (const TXqReportItem item : {riRoom, riCalcPoint}) {
        SCOPED_TRACE(int(item));
        TXqReportParams params;
        params.TbUnits = tbuMinutes;
        params.ReportItem = item;
        params.ShowParamTables = true;
        params.IncludeOFPParams = true;
        TXqReport report(nullptr, &h.Run, &params, 2);
        ASSERT_TRUE(report.Prepare());
        QString summary, ofp, avg;
        ASSERT_TRUE(report.ResultReportItemTable(summary));
        ASSERT_TRUE(report.ResultOfpTableList(ofp));
        ASSERT_TRUE(report.ResultAvgTableList(avg));
        // Checked for calculation points only, since the time was set on the point's entry and the
        // room's own entry still has the modelling time.
        if (item == riCalcPoint)
            EXPECT_TRUE(summary.contains(QStringLiteral("0,6716"))) << summary.toStdString(); // 40.297 s
        for (const QString &table : {summary, ofp, avg}) {
            const std::vector<std::vector<int>> rows = RtfRowWidths(table);
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(ColumnsNarrowerThanTheirWords(table, family).join(QLatin1Char('\n')).toStdString(), "");
        }
        // Ten columns: the name, the blocking time, the needed time and the seven hazard factors.
        // This is the widest table of the three, so its total is also held between 9000 twips and
        // the width of the page's text.
        EXPECT_EQ(RtfRowWidths(summary).front().size(), 10u);
        const std::vector<int> widths = RtfRowWidths(summary).front();
        EXPECT_GE(std::accumulate(widths.begin(), widths.end(), 0), 9000);
        EXPECT_LE(std::accumulate(widths.begin(), widths.end(), 0), RtfPageTextWidth);
    }
}

// Below a chart, the report says why a series stops before the end of the run; a series that
// reaches it gets no word.
TEST(TXqReport, ChartsSayWhyASeriesStopsBeforeTheRun)
{
    const TFormatSettingsScope comma(QLatin1Char(','));
    THandRun h(100, 0.5, 2); // a stored point a second
    // The layer temperature stops changing at 40 s: its line is cut at 1.15 x 40 s.
    h.Add(QStringLiteral("Очаг"), true, 0, 1, [](int s, TiParams &v) { v.T2 = 293 + std::min(s, 40); });
    // The number comes from the cut: the last change is at 40 s, and 1.15 x 40 is 46, well before
    // the end of the run at 100 s.
    const QString note =
        QStringLiteral("Ряд помещения \"Очаг\" завершен на 46 с: далее значения не изменяются.");
    for (const TResultChartKind kind : {rgkSinglyWide, rgkAllInOne, rgkSinglyCompact}) {
        SCOPED_TRACE(int(kind));
        TXqReportParams params;
        params.ShowParamCharts = true;
        params.ChartKind = kind;
        params.ReportItem = riRoom;
        params.IncludedAvgParams = TXQParameters{prT2, prYk};
        TXqReport report(nullptr, &h.Run, &params, 1);
        ASSERT_TRUE(report.Prepare());
        QString text;
        ASSERT_TRUE(report.ResultAvgChartList(text));
        // The sentence must appear once in each layout, even though the layouts place their charts
        // differently.
        EXPECT_EQ(text.count(note), 1) << WithoutPictures(text).toStdString();
        // The smoke layer keeps falling to the end: nothing said of it.
        EXPECT_EQ(text.count(QStringLiteral("завершен")), 1);
    }
}

TEST(TXqReport, EmptyMeanVolumeSetMeansNoMeanVolumeListChartsOrTables)
{
    THandRun h(10, 0.5, 1);
    h.Add(QStringLiteral("Очаг"), true, 0, 1);
    TXqReportParams params;
    params.IncludedAvgParams = TXQParameters();
    TXqReport report(nullptr, &h.Run, &params, 1);
    ASSERT_TRUE(report.Prepare());
    // With no quantities chosen the list is a null pointer and not an empty list, so code that
    // walks it must test for null first.
    EXPECT_EQ(report.AvgTableList(), nullptr);
    QString text;
    // Both functions return false and leave the text empty, so no heading without content gets
    // into the report. The hazard-factor tables do not depend on this set and are still written.
    EXPECT_FALSE(report.ResultAvgTableList(text));
    EXPECT_FALSE(report.ResultAvgChartList(text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(report.ResultOfpTableList(text));
}

TEST(TXqReport, RoomFilterAppliesToRoomsOnly)
{
    THandRun h(10, 0.5, 1);
    h.Add(QStringLiteral("1"), true, 0, 11);
    h.Add(QStringLiteral("2"), false, 0, 12);
    h.Add(QStringLiteral("3"), false, 0, 13);
    TSetIDs left;
    left.Include(12);
    for (TXqReportItem item : {riRoom, riCalcPoint}) {
        SCOPED_TRACE(int(item));
        TXqReportParams params;
        params.ReportItem = item;
        // The parameters hold only the address of the set, so it must live as long as the report
        // uses them.
        params.RoomsNotInReport = &left;
        TXqReport report(nullptr, &h.Run, &params, 1);
        ASSERT_TRUE(report.Prepare());
        QStringList names;
        for (const TRoomData *d : report.ReportItemList())
            names << d->ShortName();
        // The room names are gathered from both table lists, because a filter applied to the item
        // list alone would leave the dropped room in the tables.
        QStringList tableRooms;
        for (TXqTableList *list : {report.OfpTableList(), report.AvgTableList()})
            for (int i = 0; i < list->Count(); ++i)
                for (const TRoomData *d : list->Items(i)->FIndexList)
                    tableRooms << d->name;
        // The same filter has two outcomes. With rooms as report items, the room with ID 12
        // disappears from items and tables; with calculation points, it is ignored and all three
        // points stay.
        if (item == riRoom) {
            EXPECT_EQ(names, QStringList({"1", "3"}));
            EXPECT_FALSE(tableRooms.contains(QStringLiteral("2")));
        } else {
            EXPECT_EQ(names, QStringList({"1-1", "2-1", "3-1"}));
            EXPECT_TRUE(tableRooms.contains(QStringLiteral("2")));
        }
    }
}

TEST(TXqReport, SummaryTableTimesInSecondsOrMinutes)
{
    THandRun h(600, 0.5, 1);
    // The braces in the name have to come out escaped, as they would otherwise open and close RTF
    // groups and break the row.
    TRoom *fire = h.Add(QStringLiteral("Очаг {1}"), true, 0, 1);
    h.Add(QStringLiteral("Холл"), false, 0, 2);
    TRoomData &p = *fire->FDataList[1];
    // The blocking time is the smallest of the factor times, here 61 s from t_OFP_L, and the
    // needed time is 0.8 x 61 = 48.8 s. The overall time is left at 600, so a table that read it
    // would show the wrong figure. A factor at 600, the modelling time, reads as not reached.
    p.t_OFP_T = 125;
    p.t_OFP_L = 61;
    p.t_OFP_RoO2 = 600;
    p.t_OFP_Roi[0] = 90;  // carbon monoxide
    p.t_OFP_Roi[1] = 100; // carbon dioxide
    p.t_OFP_Roi[2] = 110;
    p.t_OFP_q = 77;
    struct TCase {
        TTbUnits Units;
        uint16_t Version;
        const char *Header;
        const char *FireRow;
        const char *QuietRow;
    };
    // The order of the columns differs from the order of the fields: carbon dioxide, 100, is
    // written before carbon monoxide, 90. In minutes the same times are divided by 60 and kept to
    // four places at most, so 61 gives 1,0167 and 600 gives 10. The version changes only the
    // wording of the first column.
    const TCase cases[] = {
        {tbuSeconds, 1, "Расч. точка № / Помещение № / Высота раб. зоны\\cell Время блоки- рования, c.\\cell",
         "Очаг \\{1\\}-1 / Очаг \\{1\\} / 1,7м (очаг)\\cell {\\b 61} \\cell 48,8\\cell 125\\cell 61\\cell "
         "не достигается\\cell 100\\cell "
         "90\\cell "
         "110\\cell 77\\cell",
         // No factor becomes critical: the modelling time is the blocking time the calculation takes,
         // 0.8 of it the needed time, and each factor reads as not reached.
         "Холл-1 / Холл / 1,7м\\cell {\\b 600} \\cell 480\\cell не достигается\\cell не достигается\\cell "
         "не достигается\\cell не достигается\\cell не достигается\\cell не достигается\\cell "
         "не достигается\\cell"},
        {tbuMinutes, 2,
         "Контр. точка № / Помещение № / Высота раб. зоны\\cell Время блоки- рования, мин.\\cell",
         "Очаг \\{1\\}-1 / Очаг \\{1\\} / 1,7м (очаг)\\cell {\\b 1,0167} \\cell 0,8133\\cell 2,0833\\cell "
         "1,0167\\cell не достигается\\cell "
         "1,6667\\cell 1,5\\cell 1,8333\\cell 1,2833\\cell",
         "Холл-1 / Холл / 1,7м\\cell {\\b 10} \\cell 8\\cell не достигается\\cell не достигается\\cell "
         "не достигается\\cell не достигается\\cell не достигается\\cell не достигается\\cell "
         "не достигается\\cell"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Units));
        TXqReportParams params;
        params.TbUnits = c.Units;
        TXqReport report(nullptr, &h.Run, &params, c.Version);
        QString text;
        // Prepare has to come first; before it the function returns false and writes nothing.
        EXPECT_FALSE(report.ResultReportItemTable(text)) << "nothing before the preparation";
        ASSERT_TRUE(report.Prepare());
        ASSERT_TRUE(report.ResultReportItemTable(text));
        // The text size is the one the table's words fit at.
        const QString size = QStringLiteral("\\fs%1").arg(RtfTableTextSize(text));
        EXPECT_TRUE(text.startsWith(QStringLiteral("{\\pard\\qc\\b") + size + QStringLiteral("\\f1 ") +
                                    QString::fromUtf8(c.Header)))
            << text.left(200).toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("{\\pard\\ql\\b0") + size + QStringLiteral("\\f1 ") +
                                  QString::fromUtf8(c.FireRow) + QStringLiteral("}")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("{\\pard\\ql\\b0") + size + QStringLiteral("\\f1 ") +
                                  QString::fromUtf8(c.QuietRow) + QStringLiteral("}")))
            << text.toStdString();
    }
}

namespace {

// A run of the fire room "Очаг" and the hall "Холл" beside it, both quiet.
void FireRoomAndHall(THandRun &AH)
{
    // The fire room goes first and gets index 0, the hall index 1; the layout test below looks up
    // the hall's table by that index.
    AH.Add(QStringLiteral("Очаг"), true, 0, 1);
    AH.Add(QStringLiteral("Холл"), false, 0, 2);
}

} // namespace

TEST(TXqReport, ChartLayoutsPlaceTheParagraphBreaks)
{
    THandRun h(20, 0.5, 1);
    FireRoomAndHall(h);
    struct TCase {
        TResultChartKind Kind;
        TXQParameters Avg;
        const char *Expected;
    };
    // Compact charts go two to a line, and an odd last one still gets its own paragraph end, so
    // three charts give two breaks and two charts give one. Wide charts take a paragraph each, and
    // the all-in-one layout adds no break at this level.
    const TCase cases[] = {
        {rgkSinglyCompact, {prRo2, prT2, prYk}, "PP\\par P\\par "},
        {rgkSinglyCompact, {prRo2, prT2}, "PP\\par "},
        {rgkSinglyWide, {prRo2, prT2, prYk}, "P\\par P\\par P\\par "},
        {rgkAllInOne, {prRo2, prT2, prYk}, "PPP"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Kind));
        TXqReportParams params;
        params.ChartKind = c.Kind;
        params.ReportItem = riRoom;
        params.IncludedAvgParams = c.Avg;
        TXqReport report(nullptr, &h.Run, &params, 1);
        ASSERT_TRUE(report.Prepare());
        TXQTable *quiet = nullptr;
        // The table is found by its room index and not by its position, so the test does not
        // depend on the order in which the tables are listed.
        for (int i = 0; i < report.AvgTableList()->Count(); ++i)
            if (report.AvgTableList()->Items(i)->FRoomIdx == 1)
                quiet = report.AvgTableList()->Items(i);
        ASSERT_NE(quiet, nullptr);
        QString text;
        ASSERT_TRUE(report.ResultZmChart(quiet, text));
        EXPECT_EQ(WithoutPictures(text).toStdString(), c.Expected);
        // Pictures must be hex text: binary data would defeat the picture pattern used above and
        // could not pass through the text encoding.
        EXPECT_FALSE(text.contains(QStringLiteral("\\bin")));
    }
}

// Charts keep their pixels and are shown no wider than the page's text: a wide chart across it, the
// compact ones two in a row, the all-in-one ones across a landscape page.
TEST(TXqReport, ChartsAreShownWithinTheTextWidth)
{
    THandRun h(20, 0.5, 1);
    FireRoomAndHall(h);
    // The display height keeps the proportions of the pixels: 8500 x 300 / 660 is 3864, 4250 x 220
    // / 330 is 2833, and 13240 x 600 / 960 is 8275. Two compact charts of 4250 fill the same 8500
    // twips as one wide chart.
    const struct {
        TResultChartKind Kind;
        const char *Size; // pixels, then display size in twips
    } cases[] = {
        {rgkSinglyWide, "\\picw660\\pich300\\picwgoal8500\\pichgoal3864 "},
        {rgkSinglyCompact, "\\picw330\\pich220\\picwgoal4250\\pichgoal2833 "},
        {rgkAllInOne, "\\picw960\\pich600\\picwgoal13240\\pichgoal8275 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Kind));
        TXqReportParams params;
        params.ChartKind = c.Kind;
        TXqReport report(nullptr, &h.Run, &params, 1);
        ASSERT_TRUE(report.Prepare());
        QString text;
        ASSERT_TRUE(report.ResultAvgOfpCharts(text));
        const QStringList pictures = Pictures(text);
        // Without this an empty list would skip the loop below and the test would pass with
        // nothing compared.
        ASSERT_FALSE(pictures.isEmpty());
        for (const QString &picture : pictures)
            EXPECT_TRUE(picture.startsWith(QStringLiteral("{\\pict\\pngblip") + QLatin1String(c.Size)))
                << picture.left(80).toStdString();
    }
}

TEST(TXqReport, AllInOneChartsShareOneLandscapeSection)
{
    THandRun h(20, 0.5, 1);
    FireRoomAndHall(h);
    TXqReportParams params;
    params.ChartKind = rgkAllInOne;
    TXqReport report(nullptr, &h.Run, &params, 2);
    ASSERT_TRUE(report.Prepare());
    QString text;
    ASSERT_TRUE(report.ResultAvgOfpCharts(text));
    // One section for both lists: with a section for each, the count would be 2.
    EXPECT_EQ(text.count(QStringLiteral("\\lndscpsxn")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Графики развития ОФП для контрольных точек\\par")));
    EXPECT_TRUE(text.contains(QStringLiteral("Графики среднеобъемных значений\\par")));
    // One chart per hazard factor (the heat flux of both rooms by default) and one fire-area chart.
    EXPECT_EQ(text.count(QStringLiteral("{\\pict")), 7 + 1);
}

// The document takes the charts section as its text encoded, the pictures' digits included, and
// the section is the two chart lists, in one landscape section for the all-in-one layout.
TEST(TXqReport, ChartsSectionInTheDocumentIsItsTextEncoded)
{
    THandRun h(20, 0.5, 1);
    FireRoomAndHall(h);
    struct TCase {
        TResultChartKind Kind;
        TXqReportItem Item;
        TXQParameters Avg;
    };
    // The cases cover both ways of joining the lists, with and without a landscape section, and
    // the last one leaves out the mean-volume list.
    const TCase cases[] = {
        {rgkSinglyWide, riCalcPoint, {prFp, prT2}},
        {rgkSinglyCompact, riRoom, {prRo2, prT2, prYk}},
        {rgkAllInOne, riCalcPoint, {prFp, prT2}},
        {rgkAllInOne, riRoom, {}}, // hazard factors only: a landscape section of one list
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Kind));
        TXqReportParams params;
        params.ChartKind = c.Kind;
        params.ReportItem = c.Item;
        params.IncludedAvgParams = c.Avg;
        TXqReport report(nullptr, &h.Run, &params, 2);
        // The buffer starts with a brace to show that the writer appends: a refusal must leave it
        // as it was, and a success must keep what was there before the section.
        QByteArray document("{");
        EXPECT_FALSE(report.WriteResultAvgOfpCharts(document)); // not prepared: nothing written
        EXPECT_EQ(document, QByteArray("{"));
        ASSERT_TRUE(report.Prepare());
        QString text, avg, ofp;
        ASSERT_TRUE(report.ResultAvgOfpCharts(text));
        // The return value follows the set: an empty one gives false and an empty string, which
        // then adds nothing to the joined text.
        EXPECT_EQ(report.ResultAvgChartList(avg), !c.Avg.isEmpty());
        ASSERT_TRUE(report.ResultOfpChartList(ofp));
        // Writing each list separately and joining them here shows that the section adds nothing
        // of its own apart from the landscape wrapping.
        EXPECT_EQ(text, c.Kind == rgkAllInOne ? RtfLandscapeSection({avg, ofp}) : avg + ofp);
        EXPECT_GT(text.count(QStringLiteral("{\\pict")), 1);
        ASSERT_TRUE(report.WriteResultAvgOfpCharts(document));
        EXPECT_EQ(document, QByteArray("{") + RtfEncode(text));
    }
}

// Rooms away from the fire draw the same chart of the heat flux, and the list of charts may
// reuse such a picture, but every table keeps the pictures of its own charts.
TEST(TXqReport, ChartListHoldsEachTablesOwnPictures)
{
    THandRun h(20, 0.5, 1);
    FireRoomAndHall(h);
    // Each of these two rooms differs from the hall in one factor. That keeps the four tables from
    // being merged, while their remaining charts can still be alike.
    h.Add(QStringLiteral("Коридор"), false, 0, 3, [](int s, TiParams &v) { v.OFP_T = 300 + 2 * s; });
    h.Add(QStringLiteral("Лестница"), false, 0, 4, [](int s, TiParams &v) { v.OFP_L = 30 - s; });
    for (const TResultChartKind kind : {rgkSinglyWide, rgkSinglyCompact}) {
        SCOPED_TRACE(int(kind));
        TXqReportParams params;
        params.ChartKind = kind;
        TXqReport report(nullptr, &h.Run, &params, 1);
        ASSERT_TRUE(report.Prepare());
        TXqTableList *tables = report.OfpTableList();
        ASSERT_EQ(tables->Count(), 4);
        QStringList own;
        QString text;
        // The pictures are first collected table by table as the reference; the combined list must
        // then give the same ones in the same order, even where one of them is reused.
        for (int i = 0; i < tables->Count(); ++i) {
            ASSERT_TRUE(report.ResultZmChart(tables->Items(i), text));
            own << Pictures(text);
        }
        ASSERT_TRUE(report.ResultOfpChartList(text));
        const QStringList listed = Pictures(text);
        EXPECT_EQ(listed.size(), own.size());
        // Compared as a plain condition, so that a failure does not print whole pictures as hex
        // digits.
        EXPECT_TRUE(listed == own);
        // Some charts are alike (the heat flux away from the fire), others not.
        EXPECT_LT(QSet<QString>(own.begin(), own.end()).size(), own.size());
        // The lower and upper bounds keep the test meaningful: with all pictures equal, or with
        // all of them different, a mix-up or a reuse could not be seen.
        EXPECT_GT(QSet<QString>(own.begin(), own.end()).size(), 7);
    }
}

TEST(TXqReport, MaxFireAreaIsTheLastPositiveStoredArea)
{
    struct TCase {
        std::vector<double> Areas;
        double Expected;
    };
    // The search goes back from the end past points where the area is zero, so 0, 1, 2.5, 2.5, 0
    // gives 2.5. If no positive area is found, or there are no points, the result is 0.
    const TCase cases[] = {
        {{0, 1, 2.5, 2.5, 0}, 2.5},
        {{0, 0, 0}, 0}, // nothing burnt: no area rather than a read before the first point
        {{}, 0},
    };
    for (const TCase &c : cases) {
        THandRun h(1, 0.5, 1);
        TRoom *room = h.Add(QStringLiteral("1"), true, 0, 1);
        // The points made by Add are thrown away, so that the entry holds exactly the areas of the
        // case, including none at all.
        room->FDataList[0]->iParams_res.clear();
        for (const double area : c.Areas) {
            TiParams p;
            p.Fp = area;
            room->FDataList[0]->iParams_res.push_back(p);
        }
        EXPECT_EQ(TXqReport(nullptr, &h.Run, nullptr, 1).MaxFpValue(), c.Expected);
    }
    // The cast picks the constructor that takes a run, since the report can also be built from a
    // file name. A report without a run gives 0 as well.
    EXPECT_EQ(TXqReport(nullptr, static_cast<TZoneMath *>(nullptr), nullptr, 1).MaxFpValue(), 0);
}

TEST(TXqReport, RoomHeightTextListsLiveMembersOfAUnion)
{
    TGraphicRoom a, b, c;
    a.Height = 2.75;
    a.SetName(QStringLiteral("А"));
    b.Height = 3;
    b.SetName(QStringLiteral("Б"));
    c.Height = 4;
    c.SetName(QStringLiteral("В"));
    // A single room gives its height alone; names are added only for a union, where they tell the
    // heights apart.
    EXPECT_EQ(GetRoomHeightText(&a), QStringLiteral("2,75"));
    TRoomUnion u;
    ASSERT_TRUE(u.Include(&a));
    ASSERT_TRUE(u.Include(&b));
    ASSERT_TRUE(u.Include(&c));
    // Marked as deleted after it joined, so it is still a member of the union and has to be left
    // out while the text is made.
    c.SetDeleted(true);
    EXPECT_EQ(GetRoomHeightText(&u), QStringLiteral("2,75 (А), 3 (Б)"));
    u.Clear();
}

// ---- Whole documents of a stored run -----------------------------------------------------------

namespace {

// A run stored in a temporary folder together with its plan, for tests that need a report built
// from a file. The order of the members matters: both paths are made from Dir, so it must be
// declared before them.
struct TStoredRun {
    QTemporaryDir Dir;
    TXqReportRunModel Model{
        {QStringLiteral("Очаг"), QStringLiteral("Коридор"), QStringLiteral("Холл {А}")}, 60, 0.1};
    QString FileName = Dir.filePath(QStringLiteral("XqScen1.xqresult"));
    QString HeaderFolder = Dir.filePath(QStringLiteral("heads"));

    TStoredRun()
    {
        // The file is written from the plan as it is now. A later change to the plan makes the
        // stored run out of date, and one test below uses exactly that.
        Model.Store(FileName);
        QDir().mkpath(HeaderFolder);
    }

    void WriteHeader(const char *AName, const QString &AText)
    {
        QFile f(QDir(HeaderFolder).filePath(QString::fromLatin1(AName)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Written in code page 1251, the encoding in which Decode reads the finished document, so
        // Cyrillic text in a head file survives the round trip.
        f.write(StrToCp1251(AText));
    }

    // Builds the whole document and returns it as readable text. Prepare is not called here,
    // because Generate does it itself.
    QString Generate(TXqReportParams *AParams = nullptr)
    {
        TXqReport report(Model.Model.get(), FileName, AParams, 1);
        // Has to be set before Generate, which looks for the head file there.
        report.HeaderFolder = HeaderFolder;
        QByteArray rtf;
        report.Generate(rtf, false);
        return Decode(rtf);
    }
};

} // namespace

// Each floor picture of the hazard factors is the floor at its own time, even where the floor
// looks the same as at the time before, and the document takes the section as its text encoded.
TEST(TXqReportDocument, FactorPicturesShowTheFloorAtTheirOwnTimes)
{
    TStoredRun f;
    TXqReportParams params;
    params.IncludeVisionOFP = true;
    // A run of 60 s with a picture every 10 s gives 7 times, from 0 to 60 inclusive; with seven
    // factors that makes 49 pictures.
    params.VisionOFPStep = 10;
    params.VisionOFPBlack = true;
    TXqReport report(f.Model.Model.get(), f.FileName, &params, 1);
    ASSERT_TRUE(report.Prepare());
    QString text;
    ASSERT_TRUE(report.ResultVisionOfpImages(text));
    QByteArray document("{");
    ASSERT_TRUE(report.WriteResultVisionOfpImages(document));
    EXPECT_EQ(document, QByteArray("{") + RtfEncode(text));

    // Draws from the run the report has already loaded, so both sides use the same data and any
    // difference lies in the pictures the report chose.
    TVisionOFP floor(f.Model.Model.get(), true, report.ZoneMath());
    QImage bitmap(700, 430, QImage::Format_RGB32);
    QStringList expected;
    for (const TXQParameter factor :
         {prOFP_T, prOFP_RoO2, prOFP_L, prOFP_Roi1, prOFP_Roi2, prOFP_Roi3, prOFP_q})
        for (int t = 0; t <= 60; t += 10) {
            // The same bitmap serves all pictures, so the one before has to be wiped, or its marks
            // would show through where the new drawing leaves gaps.
            bitmap.fill(Qt::white);
            floor.DrawTo(bitmap, factor, true, t, 0);
            expected << BitmapToRtfPict(bitmap, true);
        }
    const QStringList pictures = Pictures(text);
    EXPECT_EQ(pictures.size(), expected.size());
    // A plain condition once more, to keep 49 pictures out of a failure message.
    EXPECT_TRUE(pictures == expected);
    // Some times look alike, others not.
    EXPECT_LT(QSet<QString>(expected.begin(), expected.end()).size(), expected.size());
    EXPECT_GT(QSet<QString>(expected.begin(), expected.end()).size(), 7);
}

TEST(TXqReportDocument, StoredRunGivesEverySectionInOrderAndConvertsToPdf)
{
    TStoredRun f;
    // The number in the name follows the plume correlation of the run, and 1 is the one this
    // stored run uses.
    f.WriteHeader("XqReportHeader1", QStringLiteral("{\\pard Голова отчета\\par}"));
    TXqReportParams params;
    params.IncludeVisionOFP = true;
    params.VisionOFPStep = 30;
    const QString doc = f.Generate(&params);
    ASSERT_FALSE(doc.isEmpty());
    EXPECT_TRUE(doc.startsWith(QStringLiteral("{\\rtf1")));
    EXPECT_TRUE(RtfBracesBalanced(doc));
    EXPECT_FALSE(doc.contains(QStringLiteral("\\bin")));

    const QStringList order = {
        QStringLiteral("Голова отчета"),
        QStringLiteral("Исходные данные\\par"),
        QStringLiteral("Размеры помещений\\par"),
        QStringLiteral("Размеры проемов\\par"),
        QStringLiteral("Поверхность горения:\\par"),
        QStringLiteral("Административное помещение (Справочник \\{1\\})"),
        QStringLiteral("Коэффициент полноты горения"),
        QStringLiteral("Таблица результатов\\par"),
        QStringLiteral("\\page Визуализация ОФП: Температура\\par"),
        QStringLiteral("\\page Визуализация ОФП: Тепловой поток\\par"),
        QStringLiteral("Графики среднеобъемных значений\\par"),
        QStringLiteral("Графики развития ОФП\\par"),
        QStringLiteral("Таблицы среднеобъемных значений\\par"),
        QStringLiteral("Таблицы значений ОФП\\par"),
        QStringLiteral("\\page{\\pard\\ql\\fs24\\f1 "),
    };
    // Each search starts where the previous heading was found, so a heading out of order is not
    // found and gives -1, which is below the position. The position does not move after a miss, so
    // the headings that follow are still checked.
    qsizetype at = 0;
    for (const QString &s : order) {
        const qsizetype found = doc.indexOf(s, at);
        EXPECT_GE(found, at) << s.toStdString();
        if (found >= 0)
            at = found;
    }

    EXPECT_TRUE(doc.contains(QStringLiteral(
        "{\\pard\\intbl\\qc\\fs20\\b Параметр\\cell Единица измерения, м\\cell Значение\\cell}")));
    EXPECT_TRUE(doc.contains(
        QStringLiteral("{\\pard\\intbl\\ql\\fs20 Время моделирования\\cell c.\\cell 60\\cell}")));
    EXPECT_TRUE(doc.contains(
        QStringLiteral("{\\pard\\intbl\\ql\\fs20 Начальная температура\\cell °С\\cell 20\\cell}")));
    EXPECT_TRUE(doc.contains(QStringLiteral("{\\pard\\intbl\\ql\\fs20 Холл \\{А\\}\\cell 30\\cell 3\\cell}")))
        << "user names are escaped";
    EXPECT_TRUE(
        doc.contains(QStringLiteral("{\\pard\\intbl\\ql\\b0\\fs20\\f1 L{\\sub CO} - Максимальный выход "
                                    "CO\\cell кг/кг\\cell 0,0022\\cell}")));
    EXPECT_TRUE(
        doc.contains(QStringLiteral("{\\pard\\intbl\\ql\\b0\\fs20\\f1 Максимальная площадь горения\\cell "
                                    "м{\\super 2}\\cell 30 (максимальная площадь горения равна площади "
                                    "помещения очага)\\cell}")));
    EXPECT_TRUE(doc.contains(QStringLiteral("Максимальная фактическая площадь горения")));
    // The summary table lists the three points, the fire room's marked.
    EXPECT_EQ(doc.count(QStringLiteral("\\cell {\\b ")), 3);
    EXPECT_EQ(doc.count(QStringLiteral(" (очаг)\\cell {\\b ")), 1);

    const QString file = f.Dir.filePath(QStringLiteral("report.rtf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(StrToCp1251(doc));
    // Closed before the conversion, so that the buffered end of the document is on disk when the
    // file is read.
    out.close();
    ExpectConvertsToPdf(file);
}

TEST(TXqReportDocument, HeadFileFollowsThePlumeCorrelationAndMayBeMissing)
{
    TStoredRun f;
    f.WriteHeader("XqReportHeader2", QStringLiteral("{\\pard Вторая голова\\par}"));
    const QString source = QStringLiteral("{\\pard\\qc\\b\\fs28\\f1 Исходные данные\\par}");
    // Tanaka: no file "XqReportHeader1" here, so the document begins with the source data.
    QString doc = f.Generate();
    // The first paragraph group is where a head would stand; finding the source data there shows
    // that a missing head file adds nothing and does not stop the document.
    const qsizetype body = doc.indexOf(QStringLiteral("{\\pard"));
    EXPECT_EQ(doc.indexOf(source), body) << doc.mid(body, 200).toStdString();
    EXPECT_FALSE(doc.contains(QStringLiteral("Вторая голова")));

    TZoneMath run;
    // Loaded into a run of its own so that its plume correlation can be changed without writing
    // another file.
    TZoneMathResultStreamSerializer(&run).LoadFromFile(f.FileName, true, false);
    for (int kind = 0; kind < 4; ++kind) {
        run.ModelParams.ProizvodKol = TproizvodKol(kind);
        TXqReport report(f.Model.Model.get(), &run, nullptr, 1);
        report.HeaderFolder = f.HeaderFolder;
        QString text;
        // The file number is the correlation's value plus one, so among the values 0 to 3 only 1
        // finds XqReportHeader2. For the others the function returns false and the text stays
        // empty. The head can be read without calling Prepare.
        EXPECT_EQ(report.Header(text), kind == 1) << kind;
        EXPECT_EQ(text, kind == 1 ? QStringLiteral("{\\pard Вторая голова\\par}") : QString());
    }
}

TEST(TXqReportDocument, RoomFilterOnAStoredRunUsesTheRestoredIds)
{
    TStoredRun f;
    TSetIDs left;
    // The ID is taken from the plan, while the report compares it with the IDs read from the file.
    // The filter works only if storing and loading keep them.
    left.Include(f.Model.Rooms[1]->ID());
    TXqReportParams params;
    params.ReportItem = riRoom;
    params.RoomsNotInReport = &left;
    // Charts and stage images have no part in what is checked here, so they are switched off.
    params.ShowParamCharts = false;
    params.InsertStageImages = false;
    TXqReport report(f.Model.Model.get(), f.FileName, &params, 1);
    ASSERT_TRUE(report.Prepare());
    QStringList names;
    for (const TRoomData *d : report.ReportItemList())
        names << d->name;
    EXPECT_EQ(names, QStringList({QStringLiteral("Очаг"), QStringLiteral("Холл {А}")}));
}

TEST(TXqReportDocument, AStoredRunOfAnotherPlanStateIsReportedOutOfDate)
{
    TStoredRun f;
    // The height is changed after the run was stored, so the plan no longer matches the one it was
    // calculated for.
    f.Model.Rooms[2]->Height = 4;
    TXqReport report(f.Model.Model.get(), f.FileName, nullptr, 1);
    try {
        report.Prepare();
        // Reached only if the report accepted the run; the message is compared below because
        // another error would also be caught.
        FAIL() << "a stale run was reported";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(), TVisionOFP::OutOfDateMessage());
    }
    // The refusal comes before the item list is filled, so a failed Prepare leaves nothing that
    // could be reported by mistake.
    EXPECT_TRUE(report.ReportItemList().isEmpty());
}

TEST(TXqReportDocument, ShowingTellsWhenThereIsNothingToShowAndOpensTheSavedDocument)
{
    TStoredRun f;
    QStringList messages, opened;
    THostServicesScope host;
    HostServices().ShowReport = [&](const QString &AFile) { opened << AFile; };
    // No run, a missing file: told (the shell shows the error), nothing saved or opened.
    const auto show = [&messages](TXqReport &&AReport) {
        try {
            AReport.GenerateAndShow(false);
        } catch (const EQvError &e) {
            messages << e.message();
        }
    };
    show(TXqReport(f.Model.Model.get(), static_cast<TZoneMath *>(nullptr), nullptr, 1));
    show(TXqReport(f.Model.Model.get(), f.Dir.filePath(QStringLiteral("none.xqresult")), nullptr, 1));
    EXPECT_EQ(messages, QStringList({TXqReport::NoResultsMessage(), TXqReport::NoResultsMessage()}));
    QByteArray untouched("kept");
    // Generate and GenerateAndShow treat missing results differently: the first returns without an
    // exception and leaves the buffer as it was, the second throws with a message.
    TXqReport(f.Model.Model.get(), f.Dir.filePath(QStringLiteral("none.xqresult")), nullptr, 1)
        .Generate(untouched, false);
    EXPECT_EQ(untouched, QByteArray("kept"));
    EXPECT_TRUE(opened.isEmpty());

    // A damaged file: the reader's own message.
    const QString damaged = f.Dir.filePath(QStringLiteral("damaged.xqresult"));
    QFile source(f.FileName);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Only the first half of a good file is copied, so the file exists and begins properly but
    // ends too early.
    out.write(source.read(source.size() / 2));
    out.close();
    // A damaged file must not be taken for a missing one: the error has to come from reading the
    // file and not be the message about having no results.
    try {
        TXqReport(f.Model.Model.get(), damaged, nullptr, 1).GenerateAndShow(false);
        ADD_FAILURE() << "a damaged file was shown";
    } catch (const EQvError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Ошибка чтения результатов расчета")))
            << e.message().toStdString();
    }
    EXPECT_TRUE(opened.isEmpty());

    TXqReportParams params;
    params.ShowParamCharts = false;
    TXqReport(f.Model.Model.get(), f.FileName, &params, 1).GenerateAndShow(true);
    // One file for one call: the attempts above must have opened nothing. Fatal, because the next
    // lines use the first element.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened.first()).suffix(), QStringLiteral("rtf"));
    QFile shown(opened.first());
    // The document is read after GenerateAndShow has returned, so it must still be on disk for the
    // program that shows it.
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    const QByteArray bytes = shown.readAll();
    EXPECT_TRUE(bytes.startsWith("{\\rtf1"));
    EXPECT_TRUE(bytes.contains("\\sl360"));
}
