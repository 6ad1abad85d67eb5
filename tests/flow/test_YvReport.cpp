// The flow-model report: flow numbering, the total time and verdict sections, the tables, the
// body of each report kind, the refusal to print stale numbers and a document a word processor opens.
#include "FlowTestNet.h"

#include "base/FloatUtils.h"
#include "base/RtfColumnFit.h"
#include "base/UtoRTF.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "common/RtfTableWidths.h"
#include "common/TestHelpers.h"
#include "flow/u_YV_FlowBridge.h"
#include "flow/u_YV_Report.h"
#include "flow/u_YV_ReportXml.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <numeric>

namespace {

// A network with hand-made report rows over nodes 1 -> 2.
struct TReportRowsNet : TFlowTestNet {
    // Report slot 0 is a placeholder: rows are counted from 1, as `Row(2)` and the loop from 1 to
    // `GetReportSize()` expect, so the constructor pushes one empty row before `AddRow` adds real
    // ones.
    TReportRowsNet()
    {
        Area(Entrance(10), Exit(), 10, 2);
        Net.Report.push_back(std::make_unique<TReport>());
    }
    // Appends a row and returns a reference to it. The vector owns rows through `unique_ptr`, so
    // the reference survives later calls that grow the vector; a test may keep it and fill in more
    // fields afterwards. `ANpot` is the raw flow number and `AFirst` marks the row that opens the
    // flow.
    TReport &AddRow(int ANpot, bool AFirst = true)
    {
        auto row = std::make_unique<TReport>();
        row->InpIndex = 1;
        row->OutpIndex = 2;
        row->Inp = QStringLiteral("1");
        row->Outp = QStringLiteral("2");
        row->type_ = atHorizontal;
        row->MM = 1;
        row->Npot = ANpot;
        row->first = AFirst;
        Net.Report.push_back(std::move(row));
        return *Net.Report.back();
    }
};

// Generates the whole document and decodes its Windows-1251 bytes, so tests can search it for
// Cyrillic text. A report that cannot be prepared leaves the buffer as it was, which here means an
// empty string.
QString ReportBody(TYVReport &AReport)
{
    QByteArray s;
    AReport.Generate(s, false);
    return Cp1251ToStr(s);
}

} // namespace

// The defaults are checked twice, on a bare parameter struct and on a report built without one,
// because the constructor's parameter pointer may be omitted and must then lead to the same
// choice.
TEST(TYVReport, DefaultOptionsAreTheShortTableWithPictures)
{
    const TYvReportParams params;
    EXPECT_EQ(params.ReportType, rtVeryShort);
    EXPECT_TRUE(params.IsInsertStageImages);
    TFlowTestNet n;
    EXPECT_EQ(TYVReport(TYvReportModel{&n.Net}, 2).ReportParams().ReportType, rtVeryShort);
}

// Raw numbers 1, 3, 4 have a gap at 2, and the report must print them as 1, 2, 3 by order of first
// appearance. The lookup goes from raw to printed number and gives 0 for a number that names no
// flow, negative ones included.
TEST(TYVReport, NumbersFlowsInOrderOfAppearanceWithoutTouchingTheRows)
{
    TReportRowsNet n;
    n.AddRow(1);
    n.AddRow(3);
    TReport &merged = n.AddRow(4);
    // A second row of raw flow 3, not its first. It must not open a new flow, so the count stays
    // at three.
    n.AddRow(3, false);
    // A raw number no row carries and one beyond every row's number name no flow.
    merged.setSize(3);
    merged.PotIn = {0, 3, 99, 1};

    // The second pass builds a new report over the same rows. Had the first one written its
    // printed numbers back, raw 3 would have become 2 and the lookups below would fail.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        TYVReport report(TYvReportModel{&n.Net}, 2);
        QString text;
        ASSERT_TRUE(report.ResultTextDetail(text));
        ASSERT_EQ(report.FlowCount(), 3);
        EXPECT_EQ(report.FlowNumber(1), 1);
        EXPECT_EQ(report.FlowNumber(3), 2);
        EXPECT_EQ(report.FlowNumber(4), 3);
        EXPECT_EQ(report.FlowNumber(2), 0);
        EXPECT_EQ(report.FlowNumber(99), 0);
        EXPECT_EQ(report.FlowNumber(-1), 0);
        EXPECT_TRUE(text.contains(QStringLiteral("Поток №3\\par")));
        EXPECT_FALSE(text.contains(QStringLiteral("Поток №4")));
        // `PotIn` is read from index 1, giving 3, 99, 1. Raw 3 prints as 2, raw 99 is dropped
        // because no row has it, and raw 1 stays 1, hence "2, 1" in the order stored, not sorted.
        EXPECT_TRUE(text.contains(QStringLiteral("(Образован слиянием потоков №№ 2, 1)\\par")));
        // The rows keep the calculation's numbers, so the next report starts from the same ones.
        EXPECT_EQ(n.Row(2).Npot, 3);
        EXPECT_EQ(n.Row(3).Npot, 4);
    }
}

TEST(TYVReport, TotalTimeFormulaAndMinutesAndSeconds)
{
    // The expected strings are spelled with a decimal point, so the separator is fixed here and
    // not left to the machine's settings.
    const TFormatSettingsScope point(QLatin1Char('.'));
    struct Case {
        std::vector<double> exitTimes;
        const char *formula;
        const char *tail;
    };
    // Each case gives the arrival times at the exit, the formula line and the closing sentence.
    // One time is printed alone; several are listed in stored order inside max, with the braces
    // escaped for RTF. Below one minute the minutes part is left out: 0.75 min gives "45 сек.",
    // while 2.5 min gives "2 мин. 30 сек.".
    const Case cases[] = {
        {{0.75}, "t{\\sub p} = 0.75 мин. \\par\\par", "0.75 мин. (или 45 сек.)\\par"},
        {{2.5}, "t{\\sub p} = 2.5 мин. \\par\\par", "2.5 мин. (или 2 мин. 30 сек.)\\par"},
        // 0.15 * 60 is 8.999... in doubles: the seconds come from the rounded milliseconds.
        {{1.15}, "t{\\sub p} = 1.15 мин. \\par\\par", "1.15 мин. (или 1 мин. 9 сек.)\\par"},
        {{1.2, 0.8, 1.5},
         "t{\\sub p} = max \\{1.2;0.8;1.5\\} = 1.5 мин. \\par\\par",
         "1.5 мин. (или 1 мин. 30 сек.)\\par"},
        {{}, "t{\\sub p} = 0 мин. \\par\\par", "0 мин. (или 0 сек.)\\par"},
        // 49.8 s is rounded to whole seconds, not cut.
        {{0.83}, "t{\\sub p} = 0.83 мин. \\par\\par", "0.83 мин. (или 50 сек.)\\par"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formula);
        TFlowTestNet n;
        const int exit = n.Exit();
        // No calculation runs here: the section takes its times from the exit node's parameters,
        // so they are set by hand. `Params` is used from index 1, hence `k + 1`, and size 0 is the
        // case of an exit nobody reaches.
        n.Net.Node[exit].SetSize(static_cast<int>(c.exitTimes.size()));
        for (size_t k = 0; k < c.exitTimes.size(); ++k)
            n.Net.Node[exit].Params[k + 1].tob = c.exitTimes[k];
        TYVReport report(TYvReportModel{&n.Net}, 2);
        QString text;
        ASSERT_TRUE(report.ResultTotalEvacTime(text));
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("{\\pard\\ql\\ul\\fs26\\f1 Определим общее расчетное время "
                                           "эвакуации\\par\\par}")));
        EXPECT_TRUE(
            text.contains(QStringLiteral("{\\pard\\qc\\fs24\\f1 ") + QString::fromUtf8(c.formula) + '}'))
            << text.toStdString();
        // Checking the end of the text, closing brace included, also proves that nothing follows
        // the sentence with the minutes and seconds.
        EXPECT_TRUE(text.endsWith(QStringLiteral("общее расчетное время эвакуации равно ") +
                                  QString::fromUtf8(c.tail) + '}'))
            << text.toStdString();
    }
}

TEST(TYVReport, CongestionVerdictAtSixMinutes)
{
    struct Case {
        double tsk;
        bool vrSk;
        bool fit;
    };
    // The limit is inclusive: 6.0 still fits and 6.001 does not. With `vr_sk` off the same 6.001
    // passes, because congestion times then do not count towards the verdict.
    const Case cases[] = {{6.0, true, true}, {6.001, true, false}, {6.001, false, true}, {0, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.tsk << " vr_sk " << c.vrSk);
        TReportRowsNet n;
        n.Sets.vr_sk = c.vrSk;
        // The tested time goes into the second row, behind a harmless 2, so a verdict that looked
        // at the first row alone would miss 6.001. In the zero case the largest time is therefore
        // 2.
        n.AddRow(1).tsk = 2;
        n.AddRow(1, false).tsk = c.tsk;
        TYVReport report(TYvReportModel{&n.Net}, 2);
        EXPECT_EQ(report.MaxCongestionTimeFit(), c.fit);
        QString text;
        ASSERT_TRUE(report.ResultCongestionTime(text));
        EXPECT_EQ(text,
                  c.fit
                      ? QStringLiteral("{\\pard\\ql\\i\\fs24\\f1 Время скопления не превышает 6 минут.\\par}")
                      : QStringLiteral("{\\pard\\ql\\i\\fs24\\f1 Время скопления ПРЕВЫШАЕТ 6 минут.\\par}"));
    }
}

TEST(TYVReport, BodyOrderByReportTypeAndVersion)
{
    TReportDoorNet n;
    // Without a calculation point the report leaves out that table and its caption, and the
    // `pointsOld` and `pointsNew` markers could not appear.
    n.Net.Area[n.Door].CalcPoint = QStringLiteral("1");
    const QStringList markers = {
        QStringLiteral("№ участка\\cell Тип участка"),
        QStringLiteral("Поток №1"),
        QStringLiteral("Определим плотность потока"),
        QStringLiteral("Сводная таблица по потокам"),
        QStringLiteral("Определим общее расчетное время эвакуации"),
        QStringLiteral("Время скопления не превышает"),
        QStringLiteral("Количество человек (Этаж № 1): 100"),
        QStringLiteral("Общее время эвакуации по расчетным точкам"),
        QStringLiteral("Таблица иллюстрирующая общее время эвакуации"),
        QStringLiteral("ВНИИПО"),
        QStringLiteral("Схема 1.2"),
    };
    // These constants are indexes into `markers`, so both lists must keep the same order and
    // length.
    enum { simple, flow, density, summary, total, verdict, persons, pointsOld, pointsNew, footnote, picture };
    struct Case {
        TReportType type;
        quint16 version;
        bool pictures;
        std::vector<int> order;
    };
    // The report type picks the opening sections: the short table, flow texts with densities, or
    // flow tables with a summary. The congestion verdict belongs to the short kind only. The
    // version picks the calculation-point part: 0 and 1 give the old heading without a footnote, 2
    // and 3 the new one with it. The pictures flag adds the scheme at the end.
    const Case cases[] = {
        {rtVeryShort, 2, true, {simple, total, verdict, persons, pointsNew, footnote, picture}},
        {rtVeryShort, 0, false, {simple, total, verdict, persons, pointsOld}},
        {rtFull, 1, true, {flow, density, total, persons, pointsOld, picture}},
        {rtFull, 3, false, {flow, density, total, persons, pointsNew, footnote}},
        {rtTable, 0, true, {flow, summary, total, persons, pointsOld, picture}},
        {rtTable, 2, true, {flow, summary, total, persons, pointsNew, footnote, picture}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " version " << c.version);
        const TYvReportParams params{c.type, c.pictures};
        TYVReport report(TYvReportModel{&n.Net}, c.version, &params);
        const QString body = ReportBody(report);
        ASSERT_TRUE(body.startsWith(QStringLiteral("{\\rtf1")));
        qsizetype last = -1;
        // Every marker is tested both ways, so a section that turns up in a report kind where it
        // does not belong fails just as a lost one does.
        for (int m = 0; m < markers.size(); ++m) {
            const bool wanted = std::find(c.order.begin(), c.order.end(), m) != c.order.end();
            EXPECT_EQ(body.contains(markers[m]), wanted) << markers[m].toStdString();
        }
        // Order is judged by the first occurrence of each marker. Starting from -1 lets the first
        // section stand at any position, and each later one must begin strictly after the one
        // before.
        for (const int m : c.order) {
            const qsizetype at = body.indexOf(markers[m]);
            EXPECT_GT(at, last) << markers[m].toStdString();
            last = at;
        }
        if (c.pictures) {
            // Written straight into the document, the pictures read as the section gives them.
            TYVReport alone(TYvReportModel{&n.Net}, c.version, &params);
            QString pictures;
            ASSERT_TRUE(alone.SourceImageFloor(pictures));
            EXPECT_TRUE(body.contains(pictures));
            EXPECT_EQ(body.count(QStringLiteral("{\\pict")), 1);
        }
    }
}

// Versions 0 and 2 cover both wordings of the calculation-point part, each of which must vanish
// together with its heading.
TEST(TYVReport, NoCalculationPointNoTableNorCaption)
{
    TReportDoorNet n;
    for (const quint16 version : {0, 2}) {
        TYVReport report(TYvReportModel{&n.Net}, version);
        // The old content shows that a section with nothing to print clears its output as well as
        // returning false, so a caller that ignores the result does not repeat earlier text.
        QString text = QStringLiteral("old");
        EXPECT_FALSE(report.ResultCalcPointTable(text));
        EXPECT_TRUE(text.isEmpty());
        const QString body = ReportBody(report);
        EXPECT_FALSE(body.contains(QStringLiteral("расчетным точкам")));
        EXPECT_FALSE(body.contains(QStringLiteral("Таблица иллюстрирующая")));
    }
}

// The expected numbers can be followed by hand. In the corridor 100 people of 0.1 fill 10 of its
// 10 × 2 = 20, a density of 0.5; 33 × 0.5 = 16.5 is the intensity and 10 / 33 = 0.303 the time. At
// the door 0.5 / 15 = 0.033 plus the delay 1.297 gives 1.33, and 0.303 + 1.33 = 1.633 is the total
// in brackets.
TEST(TYVReport, TablesShowTimesDelaysAndCalculationPoints)
{
    const TFormatSettingsScope point(QLatin1Char('.'));
    const QString nb(QChar(0x00A0));
    for (const bool vrSk : {true, false}) {
        SCOPED_TRACE(vrSk);
        TReportDoorNet n(vrSk);
        // Braces are RTF group marks, so a name holding them shows whether the tables escape user
        // text: `{7}` must come out as `\{7\}`.
        n.Net.Area[n.Door].CalcPoint = QStringLiteral("{7}");
        TYVReport report(TYvReportModel{&n.Net}, 2);
        QString text;
        ASSERT_TRUE(report.ResultTableDetail(text));
        // The segment tables' size is the one their words fit at.
        QString size = QStringLiteral("\\fs%1").arg(RtfTableTextSize(text));
        EXPECT_TRUE(text.contains(QStringLiteral("{\\pard\\qc") + size +
                                  QStringLiteral(" 1-3\\cell Горизонтальный путь\\cell 10\\cell 2\\cell "
                                                 "16.5\\cell 33\\cell 0.303") +
                                  nb + QStringLiteral("(0.303) \\cell}")));
        EXPECT_TRUE(text.contains(
            QStringLiteral("{\\pard\\qc") + size +
            QStringLiteral(" 3-2\\cell Дверной проем\\cell 0.5\\cell 1\\cell "
                           "6.25\\cell 15\\cell 1.33") +
            nb +
            (vrSk ? QStringLiteral("(1.633) (время задержки 1.297 мин., время скопления 1.6 мин.)"
                                   "\\cell}")
                  : QStringLiteral("(1.633) (время задержки 1.297 мин.)\\cell}"))));
        EXPECT_TRUE(text.contains(QStringLiteral("Общее время потока: {\\b\\fs22 1.633}\\cell}")));
        // The summary row holds the flow's people, the area per person, the path length 10 + 0.5 =
        // 10.5 and the total time.
        EXPECT_TRUE(text.contains(QStringLiteral("\\cell 100\\cell 0.1\\cell 10.5\\cell 1.633\\cell}")));

        // `text` is reused by each section in turn, and `size` is read again after it, since each
        // table is fitted separately and may end at another text size.
        ASSERT_TRUE(report.ResultTableSimple(text));
        // The text size is the one the table's words fit at.
        size = QStringLiteral("\\fs%1").arg(RtfFirstSize(text));
        EXPECT_TRUE(
            text.contains(QStringLiteral("{\\pard\\qc") + size + QStringLiteral("\\b Этаж № 1\\cell }")));
        EXPECT_TRUE(text.contains(
            QStringLiteral("{\\pard\\qc") + size +
            QStringLiteral(" 1-3\\cell Горизонтальный путь\\cell 10\\cell 2\\cell "
                           "100\\cell 0.1\\cell Без ограничений\\cell 0.5\\cell 0.303\\cell }")));
        // A doorway has no people count, area, mobility group or density in the short table, so
        // those four cells hold dashes. The last cell is the time from the start, 1.633, not the
        // door's own 1.33.
        EXPECT_TRUE(text.contains(QStringLiteral("{\\pard\\qc") + size +
                                  QStringLiteral(" 3-2\\cell Дверной проем\\cell 0.5\\cell 1\\cell "
                                                 "-\\cell -\\cell -\\cell -\\cell 1.633\\cell }")));

        ASSERT_TRUE(report.ResultCalcPointTableDetail(text));
        size = QStringLiteral("\\fs%1").arg(RtfFirstSize(text));
        // The congestion time 1.6 equals 100 × 0.1 / (6.25 × 1), the crowd's area over what the
        // door lets through in a minute. With `vr_sk` off the column stays and shows 0, whereas
        // the flow table above drops the phrase altogether.
        EXPECT_TRUE(text.contains(QStringLiteral("{\\pard\\qc") + size +
                                  QStringLiteral(" 3-2\\cell \\{7\\}\\cell 1.633\\cell 100\\cell ") +
                                  (vrSk ? QStringLiteral("1.6") : QStringLiteral("0")) +
                                  QStringLiteral("\\cell }")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Наиболее продолжительное время скопления")));
        ASSERT_TRUE(report.ResultCalcPointTable(text));
        EXPECT_TRUE(text.contains(QStringLiteral("Номер расчетной точки")));

        ASSERT_TRUE(report.SourceTableArea(text));
        EXPECT_TRUE(
            text.contains(QStringLiteral("{\\pard\\qc\\fs20 1-3\\cell 100\\cell Горизонтальный путь\\cell "
                                         "10\\cell 2\\cell}")));
    }
}

// Two rooms' flows merge in a corridor: every row of the short table's time column runs from the
// start of evacuation, so the merged flow's rows go on from the time the flows reach the merge
// and the last row is the total evacuation time (the flow's own sum starts again at the merge).
TEST(TYVReport, ShortTableTimesRunFromTheStartAfterAMergeToo)
{
    const TFormatSettingsScope point(QLatin1Char('.'));
    TFlowTestNet n;
    const int a = n.Entrance(40), b = n.Entrance(30), merge = n.Junction(), out = n.Exit();
    n.Area(a, merge, 10, 1.2);
    n.Area(b, merge, 6, 1.2);
    n.Area(merge, out, 20, 1.5);
    CalcPipeLineEvacTime(n.Net);
    TYVReport report(TYvReportModel{&n.Net}, 2);
    QString text;
    ASSERT_TRUE(report.ResultTableSimple(text));
    const TReport *last = nullptr;
    double upstream = 0;
    // The only row that starts at the merge is the corridor's. The other rows belong to the two
    // rooms, and the later of their arrivals is when the merged flow can set off.
    for (int i = 1; i <= n.Net.GetReportSize(); ++i) {
        const TReport &row = *n.Net.Report[size_t(i)];
        if (row.InpIndex == merge)
            last = &row;
        else
            upstream = std::max(upstream, row.tob);
    }
    ASSERT_NE(last, nullptr);
    // The merged flow must open as a new flow here; otherwise its own sum would not restart and
    // the test would not reach the case it is meant for.
    ASSERT_TRUE(last->first) << "the corridor carries a merged flow";
    ASSERT_GT(upstream, 0);
    // The corridor's end as seen from the start: the flows' arrival at the merge and its own time.
    EXPECT_NEAR(last->tob, upstream + last->t, 1e-3);
    const QString total = YvNum(last->tob);
    // If the corridor's own time and the total printed alike, the two checks below could not tell
    // a right table from a wrong one.
    ASSERT_NE(YvNum(last->t), total);
    // The pattern ends with the row's closing brace, so the number is matched in the last column
    // only and not in a length or a density.
    EXPECT_TRUE(text.contains(QStringLiteral("\\cell ") + total + QStringLiteral("\\cell }")))
        << "no row ends at " << total.toStdString() << ":\n"
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("\\cell ") + YvNum(last->t) + QStringLiteral("\\cell }")))
        << "the merged row shows the time since the merge";
}

// No column of the flow tables is narrower than the widest word of its header or the widest word
// or number of its cells, set in the report's font at the table's size: no line breaks inside one.
TEST(TYVReport, TableColumnsHoldTheirLongestWords)
{
    // Column widths are measured with real font metrics, so without a suitable font there is
    // nothing to compare against and the test is skipped.
    const QString family = ReportSerifFamily();
    if (family.isEmpty())
        GTEST_SKIP() << "neither Times New Roman nor Liberation Serif is installed";
    const TFormatSettingsScope comma(QLatin1Char(','));
    TReportDoorNet n;
    n.Net.Area[n.Door].CalcPoint = QStringLiteral("Коридор");
    n.Net.Area[n.Corridor].l = 10.6716;
    TYVReport report(TYvReportModel{&n.Net}, 2);
    QString simple, points, numbered;
    ASSERT_TRUE(report.ResultTableSimple(simple));
    ASSERT_TRUE(report.ResultCalcPointTableDetail(points));
    ASSERT_TRUE(report.ResultCalcPointTable(numbered));
    // `Width` is the sum of the equal columns before any widening, for example 9 × 1000 or 5 ×
    // 1800 = 9000, and serves as a lower bound. The page's text width is the upper one.
    const struct {
        const char *Name;
        QString Rtf;
        int Columns, Width;
    } tables[] = {
        {"segments", simple, 9, 9000},
        {"segments of the custom report", TYvCustomReport::SimpleTableRtf(TYvReportModel{&n.Net}), 9, 8000},
        {"control points", points, 5, 9000},
        {"calculation points", numbered, 5, 9000}};
    for (const auto &t : tables) {
        SCOPED_TRACE(t.Name);
        const std::vector<std::vector<int>> rows = RtfRowWidths(t.Rtf);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(int(rows.front().size()), t.Columns);
        // Equal columns, wider only where a word needs it, never past the page.
        EXPECT_GE(std::accumulate(rows.front().begin(), rows.front().end(), 0), t.Width);
        EXPECT_LE(std::accumulate(rows.front().begin(), rows.front().end(), 0), RtfPageTextWidth);
        // The helper lists the columns that are too narrow. Comparing the joined list with an
        // empty string makes a failure print which columns they are.
        EXPECT_EQ(ColumnsNarrowerThanTheirWords(t.Rtf, family).join(QLatin1Char('\n')).toStdString(), "");
    }
    // The words the equal columns would split; the header breaks "горизонтальной" where it says.
    EXPECT_TRUE(simple.contains(QStringLiteral("горизон\\lineтальной")));
    EXPECT_TRUE(simple.contains(QStringLiteral("Горизонтальный")));
    EXPECT_TRUE(points.contains(QStringLiteral("продолжительное")));
}

TEST(TYVReport, FloorPicturesOnlyForFloorsWithNodes)
{
    // Three floors, with nodes only on the second: floors 1 and 3 must give neither a picture nor
    // a heading. The braces in the floor's name again check escaping.
    TFlowTestNet n(3);
    const int a = n.Entrance(10, 0.1, 0, 2);
    const int b = n.Exit(2);
    n.Area(a, b, 5, 1, atHorizontal, 2);
    n.Net.EtagList[2].Name = QStringLiteral("Второй {этаж}");
    TYvReportModel model{&n.Net};
    model.ModelIndex = 4;
    TYVReport report(model, 2);
    QString text;
    ASSERT_TRUE(report.SourceImageFloor(text));
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("\\par{\\pard\\keepn\\qc\\b\\fs24\\f1 Второй \\{этаж\\}\\par}{\\pard\\qc{\\pict")));
    // The page break and the scheme heading come with the ground floor's picture, so a network
    // that has nothing there shows neither.
    EXPECT_FALSE(text.contains(QStringLiteral("\\page")));
    EXPECT_FALSE(text.contains(QStringLiteral("Схема")));
    EXPECT_EQ(text.count(QStringLiteral("{\\pict")), 1);

    // A picture from the project layer on the ground floor opens a new page with the scheme heading.
    n.Junction(1);
    std::vector<int> asked;
    // The hook gets floors counted from 0, while the network counts them from 1: the junction's
    // floor 1 is asked for as 0 and floor 2 as 1. The empty third floor is not asked for at all.
    model.FloorPicture = [&asked](int AFloor, QImage &APicture) {
        asked.push_back(AFloor);
        // Returning false leaves the floor without a picture: the count below stays at one, so the
        // report does not fall back to drawing the network itself.
        if (AFloor == 1)
            return false;
        APicture = QImage(20, 10, QImage::Format_RGB32);
        APicture.fill(Qt::white);
        return true;
    };
    TYVReport withHook(model, 2);
    ASSERT_TRUE(withHook.SourceImageFloor(text));
    EXPECT_EQ(asked, (std::vector<int>{0, 1}));
    EXPECT_TRUE(text.startsWith(QStringLiteral("\\page{\\pard\\qr\\i\\b\\fs24\\f1 Схема 4.2\\par}")));
    EXPECT_EQ(text.count(QStringLiteral("{\\pict")), 1);
}

// The floors of one report are drawn in turn by way of shared memory: each picture is the one its
// floor gives drawn alone, whatever smaller or as large floor came before it.
TEST(TYVReport, FloorPicturesInTurnMatchFloorsDrawnAlone)
{
    TFlowTestNet n(3);
    const struct {
        quint8 Floor;
        QPoint From, To;
    } segments[] = {
        {1, QPoint(60, 40), QPoint(90, 45)},   // a small one first
        {2, QPoint(20, 20), QPoint(420, 310)}, // a larger one around it
        {3, QPoint(20, 310), QPoint(420, 20)}, // as large, the other diagonal
    };
    // The order of the segments matters. A small floor followed by a larger one, then one of equal
    // size along the other diagonal, would expose a wrong picture size or lines left over from the
    // floor before.
    for (const auto &s : segments) {
        const int a = n.Entrance(10, 0.1, 0, s.Floor);
        const int b = n.Exit(s.Floor);
        n.Net.Node[a].X = s.From.x();
        n.Net.Node[a].Y = s.From.y();
        n.Net.Node[b].X = s.To.x();
        n.Net.Node[b].Y = s.To.y();
        n.Area(a, b, 5, 1, atHorizontal, s.Floor);
    }
    std::vector<int> floors;
    // The comparison is made inside the callback, while the picture of that floor is current.
    // `ASSERT_TRUE` here leaves only the lambda, so the floor list checked afterwards is what
    // proves that all three floors were visited, in order and counted from 0.
    YvForEachNetworkFloorPicture(TYvReportModel{&n.Net}, [&](int AFloor, const QImage &APicture) {
        SCOPED_TRACE(AFloor);
        floors.push_back(AFloor);
        QImage alone;
        ASSERT_TRUE(YvDrawNetworkFloor(n.Net, AFloor, 15, alone));
        EXPECT_EQ(APicture.size(), alone.size());
        EXPECT_TRUE(APicture == alone);
    });
    EXPECT_EQ(floors, (std::vector<int>{0, 1, 2}));
}

// Each case leaves a network whose report rows no longer describe it, or that has none. Every
// report kind must then still write a document, but one with the notice in place of times and
// people counts.
TEST(TYVReport, StaleOrMissingResultsAreRefused)
{
    struct Case {
        const char *name;
        std::function<void(TReportDoorNet &)> spoil;
    };
    const Case cases[] = {
        {"never calculated", [](TReportDoorNet &n) { ClearFlowResults(n.Net); }},
        {"the last calculation failed",
         [](TReportDoorNet &n) {
             // A zero width makes the calculation throw after an earlier one had succeeded, so
             // this checks that the earlier numbers are not printed as if they were current.
             n.Net.Area[n.Corridor].Sh = 0;
             EXPECT_THROW(CalcPipeLineEvacTime(n.Net), EQvError);
         }},
        {"rows over a node deleted since", [](TReportDoorNet &n) { n.Net.DeleteNode(n.Middle); }},
        {"a node renamed since",
         [](TReportDoorNet &n) { n.Net.Node[n.Middle].number = QStringLiteral("5"); }},
        {"rows over a segment redrawn since", [](TReportDoorNet &n) { n.Net.Area[n.Door].Top2 = n.Enter; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TReportDoorNet n;
        c.spoil(n);
        // The three kinds build their bodies from different sections, so the refusal is checked
        // for each of them.
        for (const TReportType type : {rtFull, rtTable, rtVeryShort}) {
            const TYvReportParams params{type, true};
            TYVReport report(TYvReportModel{&n.Net}, 2, &params);
            const QString body = ReportBody(report);
            EXPECT_FALSE(report.HasResult());
            EXPECT_TRUE(body.contains(TYVReport::NoResultText()));
            EXPECT_FALSE(body.contains(QStringLiteral("время эвакуации")));
            EXPECT_FALSE(body.contains(QStringLiteral("Количество человек")));
        }
    }
}

TEST(TYVReport, GenerateAndShowWritesAFreshRtfFile)
{
    TReportDoorNet n;
    TYVReport report(TYvReportModel{&n.Net}, 2);
    QStringList shown;
    report.OnShow = [&shown](const QString &AFileName) { shown << AFileName; };
    const QString file = report.GenerateAndShow(true);
    // The handler must be called exactly once, with the same file name that the method returns.
    ASSERT_EQ(shown, QStringList{file});
    EXPECT_TRUE(file.endsWith(QStringLiteral(".rtf")));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("{\\rtf1"));
    EXPECT_TRUE(bytes.contains("\\sl360"));
    f.close();
    TYVReport second(TYvReportModel{&n.Net}, 2);
    second.OnShow = [&shown](const QString &AFileName) { shown << AFileName; };
    // A second report gets a file name of its own, so it does not overwrite one that may still be
    // open in a word processor.
    EXPECT_NE(second.GenerateAndShow(false), file);
}

TEST(TYVReport, FullReportOpensInLibreOffice)
{
    TReportDoorNet n;
    n.Net.Area[n.Door].CalcPoint = QStringLiteral("1");
    const TYvReportParams params{rtFull, true};
    TYVReport report(TYvReportModel{&n.Net}, 2, &params);
    QByteArray s;
    report.Generate(s, true);
    // Braces balance once the escaped ones are skipped.
    int depth = 0;
    // A backslash takes the next character with it, so `\{`, `\}` and `\\` do not count. In
    // `{a\}b}` the depth goes to 1, the escaped brace is passed over and the last one brings it
    // back to 0. For a control word such as `\par` skipping one letter does no harm.
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
            continue;
        }
        depth += s[i] == '{' ? 1 : s[i] == '}' ? -1 : 0;
        // Checked at each step because a stray closing brace could be made up for later and still
        // end at 0. The message gives the byte offset.
        ASSERT_GE(depth, 0) << "at " << i;
    }
    EXPECT_EQ(depth, 0);

    // The skip comes after the brace check, so that part of the test runs on machines without
    // LibreOffice too.
    if (FindLibreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("flow.rtf"));
    WriteTestFile(rtf, s);
    // The filter asks for UTF-8 text, which is what the decoding below relies on.
    const QString converted =
        ConvertWithLibreOffice(rtf, QStringLiteral("txt:Text (encoded):UTF8"), dir.path());
    ASSERT_FALSE(converted.isEmpty());
    QFile txt(converted);
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QString plain = QString::fromUtf8(txt.readAll());
    EXPECT_TRUE(plain.contains(QStringLiteral("Общее расчетное время эвакуации"), Qt::CaseInsensitive));
    EXPECT_TRUE(plain.contains(QStringLiteral("Поток №1")));
}

TEST(TYVReport, TableReportKeepsEveryValueInItsCellInLibreOffice)
{
    if (FindLibreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    TReportDoorNet n;
    const TYvReportParams params{rtTable, false};
    TYVReport report(TYvReportModel{&n.Net}, 2, &params);
    QByteArray s;
    report.Generate(s, true);
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("flow.rtf"));
    WriteTestFile(rtf, s);
    const QString converted =
        ConvertWithLibreOffice(rtf, QStringLiteral("txt:Text (encoded):UTF8"), dir.path());
    ASSERT_FALSE(converted.isEmpty());
    QFile txt(converted);
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QString plain = QString::fromUtf8(txt.readAll());
    ASSERT_TRUE(plain.contains(QStringLiteral("Общее время потока:")));
    // A value that lost its cell runs straight into the next label ("0,374Общее время потока:").
    const QRegularExpressionMatch joined = QRegularExpression(QStringLiteral("\\d[А-Яа-яЁё]")).match(plain);
    // On failure the message shows up to 60 characters before the match, enough to find the row.
    // With no match `capturedStart` is -1, and the `max` keeps the start of the excerpt from going
    // negative.
    EXPECT_FALSE(joined.hasMatch())
        << plain.mid(std::max<qsizetype>(0, joined.capturedStart() - 60), 120).toStdString();
    // Either decimal separator is accepted, since this test does not fix one.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Общее время потока:\\s*1[.,]633")).match(plain).hasMatch())
        << plain.toStdString();
}

TEST(TYVReport, LargeBodiesAreWrittenWhole)
{
    // 150 rooms along one corridor: each kind's section runs well past what is handed over in parts.
    TFlowTestNet n;
    int tail = n.Exit();
    // The chain is built backwards from the exit. Each step adds a junction leading to the
    // previous `tail`, hangs a room of 5 to 11 people on it and makes it the new `tail`. Every
    // junction therefore merges a room with all those further away, giving 300 segments in all.
    for (int r = 0; r < 150; ++r) {
        const int junction = n.Junction();
        n.Area(junction, tail, 3, 2);
        n.Area(n.Entrance(5 + r % 7), junction, 2, 1);
        tail = junction;
    }
    CalcPipeLineEvacTime(n.Net);
    struct Case {
        TReportType type;
        std::function<bool(TYVReport &, QString &)> section;
    };
    const Case cases[] = {
        {rtFull, [](TYVReport &r, QString &t) { return r.ResultTextDetail(t); }},
        {rtTable, [](TYVReport &r, QString &t) { return r.ResultTableDetail(t); }},
        {rtVeryShort, [](TYVReport &r, QString &t) { return r.ResultTableSimple(t); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        const TYvReportParams params{c.type, false};
        TYVReport report(TYvReportModel{&n.Net}, 2, &params);
        const QString body = ReportBody(report);
        TYVReport alone(TYvReportModel{&n.Net}, 2, &params);
        QString fragment;
        ASSERT_TRUE(c.section(alone, fragment));
        // Guards the premise: if the section shrank, the checks below would still pass without
        // exercising large output.
        EXPECT_GT(fragment.size(), 300000);
        QByteArray marked = fragment.toUtf8(); // a whole document is prepared for every reader
        RtfPrepareForReaders(marked);
        const QString section = QString::fromUtf8(marked);
        EXPECT_TRUE(body.contains(section));
        EXPECT_EQ(body.count(section.left(4000)), 1); // nothing written twice
        QByteArray header;
        WriteRtfHeader(header, false);
        // The section must begin right where the header ends, so nothing is lost or put in
        // between. Windows-1251 uses one byte per character, so the decoded header's length is a
        // valid position in the decoded body.
        EXPECT_EQ(body.indexOf(section), Cp1251ToStr(header).size());
    }
}

TEST(TYVReportCommon, AReportThatIsNotPreparedWritesNothing)
{
    struct TNeverReady : TYVReportCommon {
        using TYVReportCommon::TYVReportCommon;
        // Counts calls to the body, which must stay at zero because preparation is expected to be
        // checked before anything is written.
        int Bodies = 0;
        bool MaxCongestionTimeFit() override { return true; }
        void GenerateBody(QByteArray &) override { ++Bodies; }
        QString GetMMGroupName(int) override { return QString(); }
        bool FillPersonCountInfo(bool) override { return false; }
        // Doing nothing here leaves the report unprepared. That differs from stale results, where
        // a document with a notice is still produced: here the caller's buffer keeps "old", no
        // file name comes back and the handler is not called.
        void Prepare() override {}
    };
    TFlowTestNet n;
    TNeverReady report(TYvReportModel{&n.Net}, 2);
    QStringList shown;
    report.OnShow = [&shown](const QString &AFileName) { shown << AFileName; };
    QByteArray s = "old";
    report.Generate(s, false);
    EXPECT_EQ(s, "old");
    EXPECT_TRUE(report.GenerateAndShow(false).isEmpty());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(report.Bodies, 0);
}
