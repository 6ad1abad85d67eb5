// The RTF result sections of the zone reports: which columns and values the tables show, where a
// table ends, which charts are asked for and how they are laid out, the captions, and the image
// chart provider off the GUI thread.
#include "base/UtoRTF.h"
#include "base/u_Errors.h"
#include "common/RtfTableWidths.h"
#include "fire/uXqChartGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <thread>

namespace {

QByteArray SectionRtf(const QString &AText)
{
    return RtfEncode(AText);
}

// The row definitions of a section's tables with ACells cells and that border (the widths follow
// the cells' words).
int SectionRows(const QByteArray &ARtf, int ACells, int ABorder)
{
    return RtfRowCount(QString::fromLatin1(ARtf), size_t(ACells), ABorder);
}

// The text size of the section's first table.
QString SectionSize(const QByteArray &ARtf)
{
    return QStringLiteral("\\fs%1").arg(RtfTableTextSize(QString::fromLatin1(ARtf)));
}

// A run made by hand: 0.5 s per stored point over 10 s. The fire room "Очаг" with one point, the
// corridor with smoke exhaust and the store without. Every stored value differs from the one
// before, so that no two sampled rows join; the corridor's heat flux is a recognisable 4321.
struct TSections : testing::Test {
    TZoneMath Run;

    TSections()
    {
        Run.ModelParams.step = 0.5;
        Run.ModelParams.Tmodel = 10;
        Run.StepsInPoint = 1;
        Run.ResultPoints = 20;
        TRoom *fire = Run.AddRoom(25, 20, 3, 50, 0, 1.7, QStringLiteral("Очаг"), 0, false, true, 1, 1);
        fire->AddCalcPoint(0, 1.5, QStringLiteral("1"), 0);
        Run.AddRoom(25, 20, 3, 50, 500, 1.7, QStringLiteral("Коридор"), 0, false, false, 0, 2);
        Run.AddRoom(25, 20, 3, 50, 0, 1.7, QStringLiteral("Склад"), 0, false, false, 0, 3);
        Run.ochag_room = 0;
        int base = 0;
        for (auto &room : Run.Room)
            for (auto &e : room->FDataList) {
                base += 100;
                for (int s = 0; s <= Run.ResultPoints; ++s) {
                    TiParams p;
                    p.Fp = e->IsOchag ? 0.25 * s : 0;
                    p.Gk = base + s + 0.5;
                    p.Ro2 = 1 + s * 0.01;
                    p.T2 = 293 + s;
                    p.Yk = 3 - s * 0.1;
                    p.Gm = 0.1 * s;
                    p.Gd = 0.7;
                    p.OFP_T = 293 + s;
                    p.OFP_L = 30 - s;
                    p.OFP_RoO2 = 0.27;
                    p.OFP_q = e->IsAnyOchag() ? 100.0 * s : 4321;
                    e->iParams_res.push_back(p);
                }
            }
    }

    TRoomData &Entry(int ARoom, int AIndex) { return *Run.Room[size_t(ARoom)]->FDataList[size_t(AIndex)]; }
};

// Records what was asked for and answers with a small picture.
struct TFakeCharts : IXqChartGenerator {
    std::vector<TXQParameter> Params;
    int Enabled = 0, Disabled = 0;

    void GenerateChartBitmap(int, int, TXQParameter AParam, TZoneMath *, bool, QImage &ABitmap) override
    {
        Params.push_back(AParam);
        ABitmap = QImage(4, 3, QImage::Format_ARGB32);
        ABitmap.fill(Qt::white);
    }
    void EnableChart() override { ++Enabled; }
    void DisableChart() override { ++Disabled; }
};

// The paragraphs and pictures of a chart section as letters: P a picture, B a paragraph break
// (" \par"), C a caption.
QString ChartLayoutOf(const QByteArray &ARtf)
{
    const QByteArray breakPar = SectionRtf(RtfParagraph(QStringLiteral(" \\par"), QStringLiteral("ql\\b"),
                                                        QStringLiteral("f1"), QStringLiteral("fs24")));
    QString out;
    for (qsizetype i = 0; i < ARtf.size();) {
        if (ARtf.mid(i).startsWith("{\\pict")) {
            out += QLatin1Char('P');
            i = ARtf.indexOf('}', i) + 1;
        } else if (ARtf.mid(i).startsWith(breakPar)) {
            out += QLatin1Char('B');
            i += breakPar.size();
        } else if (ARtf.mid(i).startsWith(SectionRtf(QStringLiteral("{\\pard\\ql\\b\\fs24\\f1 Для")))) {
            out += QLatin1Char('C');
            i = ARtf.indexOf('}', i) + 1;
        } else
            ++i;
    }
    return out;
}

} // namespace

// ---- Tables -------------------------------------------------------------------------------------

TEST_F(TSections, HazardTablesShowTheHeatFluxOnlyNearTheFireOrWhenAskedForEverywhere)
{
    const struct {
        int Room;
        bool InAllRooms;
        int Columns;
    } cases[] = {
        {1, false, 7}, // the corridor: not exposed to the fire
        {1, true, 8},
        {0, false, 8}, // the fire room
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.Room << " in all rooms " << c.InAllRooms);
        Run.ClearRoomInReport();
        Entry(c.Room, 0).in_report = true;
        QByteArray rtf;
        WriteOfpTables(&Run, rtf, 5, 0, nullptr, c.InAllRooms);
        EXPECT_TRUE(rtf.startsWith(
            SectionRtf(QStringLiteral("{\\pard\\qc\\b\\fs28\\f1 Таблицы значений ОФП \\par}"))));
        EXPECT_EQ(rtf.contains(SectionRtf(QStringLiteral("Тепловое излучение"))), c.Columns == 8);
        EXPECT_EQ(SectionRows(rtf, c.Columns, 30), 1);
        // Rows at 0, 5 and 10 s.
        EXPECT_EQ(SectionRows(rtf, c.Columns, 10), 3);
        EXPECT_EQ(rtf.contains("4321"), c.Room == 1 && c.InAllRooms);
        const QByteArray firstRow = SectionRtf(QStringLiteral("{\\pard\\ql") + SectionSize(rtf) +
                                               QStringLiteral("\\f1 0\\cell 293\\cell 30\\cell 0,27\\cell "));
        EXPECT_TRUE(rtf.contains(firstRow)) << rtf.toStdString();
    }
}

TEST_F(TSections, SmokeExhaustIsCollectedAndChartedOnlyWhereThereIsOne)
{
    const struct {
        int Room;
        bool HasGd;
    } cases[] = {{1, true}, {2, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Room);
        Run.ClearRoomInReport();
        Entry(c.Room, 0).in_report = true;
        TXqTableList list;
        CollectAvgTables(&Run, 5, list);
        ASSERT_EQ(list.Count(), 1);
        const auto &row = dynamic_cast<const TAvgItemTable &>(*list.Items(0)->Items(0));
        EXPECT_EQ(row.Gd, c.HasGd ? QStringLiteral("0,7") : QString());
        // Only the fire room's rows carry an area.
        EXPECT_TRUE(row.Fp.isEmpty());

        for (TResultChartKind kind : {rgkSinglyWide, rgkSinglyCompact, rgkAllInOne}) {
            TFakeCharts charts;
            QImage bitmap;
            QByteArray rtf;
            WriteParamCharts(XqAvgChartParams, bitmap, 0, list.Items(0), charts, rtf, false, &Run, kind, 0,
                             0);
            const bool gdAsked = std::count(charts.Params.begin(), charts.Params.end(), prGd) == 1;
            EXPECT_EQ(gdAsked, c.HasGd || kind == rgkAllInOne) << int(kind);
        }
        // The smoke exhaust is never a column of the printed table.
        QByteArray table;
        WriteAvgTables(&Run, table, 5, 0, &list);
        EXPECT_EQ(SectionRows(table, 6, 10), 3);
        EXPECT_FALSE(table.contains(SectionRtf(QStringLiteral("0,7\\cell"))));
    }
}

TEST_F(TSections, TablesOfAnEntryEndWithTheFirstRowPastItsLargestCriticalTime)
{
    const struct {
        double CriticalMax; // s
        const char *LastLabel;
        int Rows;
    } cases[] = {
        {3.2, "4", 5},   // point 6 (3 s) is the largest critical time; the row at 4 s is the last
        {3.0, "4", 5},   // the row at 3 s is the critical point itself, not past it
        {0.0, "10", 11}, // never critical: the whole run
        {9.9, "10", 11},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.CriticalMax);
        Run.ClearRoomInReport();
        Entry(2, 0).in_report = true;
        Entry(2, 0).t_OFP_max = c.CriticalMax;
        TXqTableList ofp, avg;
        CollectOfpTables(&Run, 1, ofp);
        CollectAvgTables(&Run, 1, avg);
        for (const TXqTableList *list : {&ofp, &avg}) {
            ASSERT_EQ(list->Count(), 1);
            const TXQTable &table = *list->Items(0);
            ASSERT_EQ(table.Count(), c.Rows);
            EXPECT_EQ(table.Items(table.Count() - 1)->StepFromTo(), QString::fromLatin1(c.LastLabel));
        }
    }
}

TEST_F(TSections, EqualRowsJoinAndEqualTablesMergeUnderOneCaption)
{
    // The corridor and the store differ only in smoke exhaust and their mean flows; their hazard
    // factors are the same, so their hazard tables merge.
    Run.ClearRoomInReport();
    Entry(1, 0).in_report = Entry(2, 0).in_report = true;
    TXqTableList ofp;
    CollectOfpTables(&Run, 5, ofp);
    ASSERT_EQ(ofp.Count(), 1);
    EXPECT_EQ(XqTableCaption(*ofp.Items(0), &Run, 0),
              QStringLiteral("Для помещений \"Коридор / 1,7м\", \"Склад / 1,7м\": "));
    QByteArray rtf;
    WriteOfpTables(&Run, rtf, 5, 0, &ofp, false);
    EXPECT_EQ(SectionRows(rtf, 7, 10), 3);
}

TEST_F(TSections, FireAreaTableFollowsTheFireRoom)
{
    QByteArray rtf;
    WriteFireAreaTable(&Run, rtf, 5);
    EXPECT_TRUE(rtf.startsWith(SectionRtf(
        QStringLiteral("{\\pard\\qc\\b\\fs28\\f1 Динамика развития площади очага пожара \\par}"))));
    EXPECT_EQ(rtf.count(RtfEncode(RtfTableRow(2, 10, {}, 4500, true))), 3);
    EXPECT_TRUE(rtf.contains(SectionRtf(QStringLiteral("{\\pard\\ql\\fs20\\f1 10\\cell 5\\cell }"))));
    EXPECT_TRUE(rtf.contains(SectionRtf(QStringLiteral("{\\pard\\ql\\fs20\\f1 5\\cell 2,5\\cell }"))));

    // A run without stored points has no table at all.
    for (auto &e : Run.Room[0]->FDataList)
        e->iParams_res.clear();
    rtf.clear();
    WriteFireAreaTable(&Run, rtf, 5);
    EXPECT_TRUE(rtf.isEmpty());
}

TEST_F(TSections, TableStepBelowOneSecondIsRefused)
{
    Entry(0, 0).in_report = true;
    TXqTableList list;
    for (int step : {0, -5}) {
        EXPECT_THROW(CollectOfpTables(&Run, step, list), EQvError);
        QByteArray rtf;
        EXPECT_THROW(WriteFireAreaTable(&Run, rtf, step), EQvError);
    }
}

TEST_F(TSections, AnAbsentHazardRowIsARowOfEmptyCells)
{
    EXPECT_EQ(OfpTableRowCells(nullptr, false, false), QStringList(7, QString()));
    EXPECT_EQ(OfpTableRowCells(nullptr, false, true), QStringList(8, QString()));
    EXPECT_EQ(OfpTableRowCells(nullptr, true, false), QStringList(8, QString()));
}

// ---- Charts -------------------------------------------------------------------------------------

TEST_F(TSections, WithNothingMarkedAndNoListTheChartSectionsHoldOnlyHeadings)
{
    Run.ClearRoomInReport();
    for (TResultChartKind kind : {rgkSinglyWide, rgkSinglyCompact}) {
        TFakeCharts charts;
        QByteArray rtf;
        WriteResultCharts(&Run, true, false, nullptr, nullptr, 0, charts, rtf, kind, true);
        EXPECT_TRUE(charts.Params.empty());
        EXPECT_EQ(charts.Enabled, 1);
        EXPECT_EQ(charts.Disabled, 1);
        QByteArray expected;
        WriteRtfParagraph(QStringLiteral("Графики среднеобъемных значений \\par"), QStringLiteral("qc\\b"),
                          QStringLiteral("f1"), QStringLiteral("fs28"), expected);
        WriteRtfEmptyLines(2, expected);
        WriteRtfParagraph(QStringLiteral("Графики развития ОФП \\par"), QStringLiteral("qc\\b"),
                          QStringLiteral("f1"), QStringLiteral("fs28"), expected);
        WriteRtfEmptyLines(1, expected);
        EXPECT_EQ(rtf, expected);
    }
}

TEST_F(TSections, ChartLayoutsBreakTheLineWhereTheirPicturesEnd)
{
    const std::array<TXQParameter, 3> three{prOFP_T, prOFP_L, prOFP_RoO2};
    const std::array<TXQParameter, 4> four{prOFP_T, prOFP_L, prOFP_RoO2, prOFP_Roi1};
    const struct {
        TResultChartKind Kind;
        std::span<const TXQParameter> Params;
        const char *Layout;
    } cases[] = {
        {rgkSinglyCompact, three, "CPPBPB"},
        {rgkSinglyCompact, four, "CPPBPPB"},
        {rgkSinglyWide, three, "CPPPB"},
        {rgkAllInOne, three, "PPP"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Layout);
        TFakeCharts charts;
        QImage bitmap;
        QByteArray rtf;
        WriteParamCharts(c.Params, bitmap, 0, nullptr, charts, rtf, false, &Run, c.Kind, 0, 1);
        EXPECT_EQ(ChartLayoutOf(rtf), QString::fromLatin1(c.Layout));
        const char *scale =
            c.Kind == rgkSinglyCompact ? "\\picscalex38\\picscaley55" : "\\picscalex85\\picscaley85";
        EXPECT_EQ(rtf.count(scale), qsizetype(c.Params.size()));
    }
}

TEST_F(TSections, HeatFluxChartIsLeftOutAwayFromTheFireUnlessAskedForEverywhere)
{
    const struct {
        int Room;
        bool InAllRooms;
        bool Asked;
    } cases[] = {{2, false, false}, {2, true, true}, {0, false, true}};
    for (const auto &c : cases) {
        TFakeCharts charts;
        QImage bitmap;
        QByteArray rtf;
        WriteParamCharts(XqOfpChartParams, bitmap, 0, nullptr, charts, rtf, c.InAllRooms, &Run, rgkSinglyWide,
                         c.Room, 0);
        EXPECT_EQ(std::count(charts.Params.begin(), charts.Params.end(), prOFP_q), c.Asked ? 1 : 0) << c.Room;
        EXPECT_EQ(charts.Params.size(), c.Asked ? 7u : 6u);
    }
}

TEST_F(TSections, AllInOneChartsSitInALandscapeSectionUnderThePointHeadings)
{
    TFakeCharts charts;
    QByteArray rtf;
    WriteResultCharts(&Run, true, false, nullptr, nullptr, 2, charts, rtf, rgkAllInOne, false);
    EXPECT_TRUE(rtf.startsWith("{\\sect\\sectd\\lndscpsxn\\pgwsxn16840\\pghsxn11901 "));
    EXPECT_TRUE(rtf.endsWith("\\sect\\sectd}"));
    EXPECT_TRUE(rtf.contains(
        SectionRtf(QStringLiteral("Графики среднеобъемных значений для контрольных точек \\par"))));
    // The hazard heading names "расчетных" points whatever the version.
    EXPECT_TRUE(rtf.contains(SectionRtf(QStringLiteral("Графики развития ОФП для расчетных точек \\par"))));
    EXPECT_EQ(charts.Params.size(), XqAvgChartParams.size() + XqOfpChartParams.size());
}

TEST_F(TSections, ChartBracketIsClosedWhenTheProviderFails)
{
    struct TFailing : TFakeCharts {
        void GenerateChartBitmap(int, int, TXQParameter, TZoneMath *, bool, QImage &) override
        {
            throw EQvError(QStringLiteral("нет графика"));
        }
    } charts;
    QByteArray rtf;
    EXPECT_THROW(WriteFireAreaChart(&Run, rtf, charts), EQvError);
    EXPECT_EQ(charts.Enabled, 1);
    EXPECT_EQ(charts.Disabled, 1);
}

TEST_F(TSections, ImageProviderDrawsOnAWorkerThread)
{
    // The hazard chart of the fire room's point, then every point in one chart, drawn off the
    // GUI thread into an image of the provider's size.
    TXqImageChartGenerator charts(nullptr, QSize(330, 220));
    QImage single, all, area;
    std::thread worker([&] {
        charts.GenerateChartBitmap(0, 1, prOFP_T, &Run, false, single);
        charts.GenerateChartBitmap(0, 0, prFp, &Run, true, area);
        charts.FAllInOne = true;
        charts.GenerateChartBitmap(0, 0, prOFP_L, &Run, false, all);
    });
    worker.join();
    for (const QImage *image : {&single, &area, &all}) {
        ASSERT_EQ(image->size(), QSize(330, 220));
        // Something besides the white background was drawn.
        int dark = 0;
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x)
                dark += qGray(image->pixel(x, y)) < 128;
        EXPECT_GT(dark, 100);
    }
}

// ---- Captions and the largest fire area ---------------------------------------------------------

TEST_F(TSections, CaptionsNameRoomsAndPoints)
{
    // A point keeps the "расчетной" wording in the entry caption whatever the version.
    EXPECT_EQ(RoomDataCaption(Run, 0, 0), QStringLiteral("Для помещения \"Очаг / 1,7м\":"));
    EXPECT_EQ(RoomDataCaption(Run, 0, 1), QStringLiteral("Для расчетной точки \"1 / Очаг / 1,5м\":"));

    TXQTable point(0, 1, &Entry(0, 1));
    TXQTable room(1, 0, &Entry(1, 0));
    const struct {
        const TXQTable *Table;
        quint16 Version;
        const char16_t *Caption;
    } cases[] = {
        {&point, 0, u"Для расчетной точки \"1 / Очаг / 1,5м\": "},
        {&point, 2, u"Для контрольной точки \"1 / Очаг / 1,5м\": "},
        {&room, 2, u"Для помещения \"Коридор / 1,7м\": "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(XqTableCaption(*c.Table, &Run, c.Version), QString::fromUtf16(c.Caption));
}

TEST_F(TSections, LargestFireAreaIsTheLastPositiveOneAndZeroWithoutAny)
{
    EXPECT_DOUBLE_EQ(MaxFireAreaFact(Run), 5);
    auto &points = Entry(0, 0).iParams_res;
    TiParams out = points.back();
    out.Fp = 0; // the fire went out at the end
    points.Set(points.size() - 1, out);
    EXPECT_DOUBLE_EQ(MaxFireAreaFact(Run), 4.75);
    for (size_t k = 0; k < points.size(); ++k) {
        TiParams p = points[k];
        p.Fp = 0;
        points.Set(k, p);
    }
    EXPECT_EQ(MaxFireAreaFact(Run), 0);
    points.clear();
    EXPECT_EQ(MaxFireAreaFact(Run), 0);
    Run.ochag_room = 7;
    EXPECT_EQ(MaxFireAreaFact(Run), 0);
}
