// The RTF result sections of the zone-model result report over a computed run: the summary table
// of blocking times, when each section is left out, complete documents against appended
// sections, and whole documents that LibreOffice reads.
#include "test_ReportXmlModel.h"

#include "base/UtoRTF.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "common/RtfTableWidths.h"
#include "common/TestHelpers.h"
#include "fire/XqReport.h"
#include "fire/uXqChartGenerator.h"
#include "fire/u_GraphicXQOvindra.h"
#include "zone/ZoneTestModel.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

namespace {

// The fire room "Очаг" with one calculation point and the corridor, joined by a door; 30 s of
// model time calculated over the plan, every entry marked for the report.
struct TComputedRun : TShortResultModel {
    // Owned by the plan's room list; A is the fire room and B the corridor.
    TGraphicRoom *A, *B;

    TComputedRun()
    {
        A = AddPlanRoom(QStringLiteral("Очаг"), Rect(0, 0, 100, 50));
        A->SetFire(true);
        // The room's own flag is set just before, and both are needed to have the plan and the
        // room agree on where the fire is.
        Plan->SetFireRoom(A);
        auto newPoint = std::make_unique<TCalcPoint>(0);
        newPoint->SetName(QStringLiteral("1"));
        newPoint->SetParent(A);
        TCalcPoint *point = A->CalcPointList()->Add(std::move(newPoint));
        point->SetPos(QPoint(10, 10));
        // Differs from the rooms' 1.7 on purpose of the checks: a row that shows 1,5м comes from
        // the point and not from its room.
        point->SetHr(1.5);
        B = AddPlanRoom(QStringLiteral("Коридор"), Rect(100, 0, 100, 50));
        auto newDoor = std::make_unique<TGraphicDoor>(ptDoor);
        // Spans x from 95 to 105, so it lies across the wall the two rooms share at x = 100.
        newDoor->Bounds = Rect(95, 20, 10, 8);
        newDoor->Width = 0.9;
        newDoor->Height = 2;
        newDoor->opened_percent = 100;
        TGraphicDoor *door = Plan->Doors.Add(std::move(newDoor));
        Plan->SetupParent(door);
        door->SetID(Plan->Mapping()->Add(door, 0));

        // Replaces the whole set of constants put in by the base class, so the shorter model time
        // and the step have to be assigned after it.
        Run.ModelParams = TypicalModelParams();
        Run.ModelParams.Tmodel = 30;
        Run.ModelParams.step = 0.5;
        // Rooms go over before doors, since an opening in the run joins rooms that must already be
        // there. The fire room's index is asked for once the rooms are in the run, and the
        // protection parameters are set last, just before the calculation.
        RoomToOvindra(*Plan, Run);
        DoorToOvindra(*Plan, Run);
        Run.ochag_room = Plan->FireRoomIdxInCalc();
        SetProtectParams(Run);
        EXPECT_TRUE(Run.iCalc());
        for (auto &room : Run.Room)
            for (auto &e : room->FDataList)
                e->in_report = true;
        // With 30 s of model time, a step of 10 keeps the result tables to a few rows.
        Params.ShowResStep = 10;
        Params.IncludedAvgParams = TXQParameters{prFp, prGk};
    }

    // The report gets pointers to the fixture's members, so the fixture must outlive it. A new
    // report is made for each call, which lets a test change Params between two calls.
    std::unique_ptr<TXqXmlReport> Report(quint16 AVersion = 0)
    {
        return std::make_unique<TXqXmlReport>(&Run, Model.get(), &Params, &Charts, false, AVersion);
    }

    TXqReportParams Params;
    TXqImageChartGenerator Charts{nullptr, QSize(330, 220)};
};

// Cyrillic text does not stand in RTF as typed, so expected phrases are passed through the encoder
// before they are looked for in the output bytes.
QByteArray Encoded(const QString &AText)
{
    return RtfEncode(AText);
}

using TRtfOperation = bool (TXqXmlReport::*)(QByteArray &, bool);

// Pairs a section method with its name, so that a failure inside a loop over the sections tells
// which one broke.
struct TNamedOperation {
    const char *Name;
    TRtfOperation Operation;
};

// The sections that share the signature (stream, complete document or not); a new one added here
// is covered by the test of replacing and appending.
const TNamedOperation RtfOperations[] = {
    {"TableResultOfpRtf", &TXqXmlReport::TableResultOfpRtf},
    {"VisionOFPImageRtf", &TXqXmlReport::VisionOFPImageRtf},
    {"TableFpRtf", &TXqXmlReport::TableFpRtf},
    {"ChartFpRtf", &TXqXmlReport::ChartFpRtf},
    {"ChartAvgOfpRtf", &TXqXmlReport::ChartAvgOfpRtf},
    {"TableAvgOfpRtf", &TXqXmlReport::TableAvgOfpRtf},
    {"TableResultGraphicOfpRtf", &TXqXmlReport::TableResultGraphicOfpRtf},
};

} // namespace

TEST(TXqXmlReportRtf, SummaryTableWithNothingMarkedHasOneRowOfEmptyCells)
{
    // The version changes the wording of the point header ("Расч." for 0, "Контр." for 2) and the
    // unit its ending. The room header starts at the brace that opens the cell, so a leftover
    // point part before "Помещение" would fail the match.
    const struct {
        TXqReportItem Item;
        quint16 Version;
        TTbUnits Units;
        const char16_t *Header;
    } cases[] = {
        {riCalcPoint, 0, tbuMinutes,
         u"Расч. точка № / Помещение № / Высота раб. зоны\\cell Время блоки- рования, мин."},
        {riCalcPoint, 2, tbuSeconds,
         u"Контр. точка № / Помещение № / Высота раб. зоны\\cell Время блоки- рования, c."},
        {riRoom, 2, tbuSeconds,
         u"{\\pard\\qc\\b\\fs20\\f1 Помещение № / Высота раб. зоны\\cell Время блоки- рования, c."},
    };
    TComputedRun f;
    f.Run.ClearRoomInReport();
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Item));
        f.Params.ReportItem = c.Item;
        f.Params.TbUnits = c.Units;
        QByteArray rtf;
        EXPECT_TRUE(f.Report(c.Version)->TableResultOfpRtf(rtf, false));
        EXPECT_TRUE(
            rtf.startsWith(Encoded(QStringLiteral("{\\pard\\qc\\b\\fs28\\f1 Таблица результатов \\par}"))));
        // The table's text size is the one its words fit at.
        const QString text = Cp1251ToStr(rtf);
        // The headers are written with \fs20 as a placeholder; the real size depends on the words
        // in the table, so it is worked out from the output and put in before comparing.
        const QString size = QStringLiteral("\\fs%1").arg(RtfTableTextSize(text));
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.Header).replace(QStringLiteral("\\fs20"), size)))
            << rtf.toStdString();
        // Nine "\cell " and a closing "\cell}" make the ten empty cells of a row.
        const QString empty = QStringLiteral("{\\pard\\qc\\b0") + size + QStringLiteral("\\f1 ") +
                              QStringLiteral("\\cell ").repeated(9) + QStringLiteral("\\cell}");
        ASSERT_TRUE(text.contains(empty));
        // Nothing but the empty row's definition after it.
        const QString rest = text.mid(text.indexOf(empty) + empty.size());
        EXPECT_EQ(RtfRowCount(rest, 10, 10), 1) << rest.toStdString();
        EXPECT_TRUE(rest.startsWith(QStringLiteral("{\\tr")) && rest.endsWith(QStringLiteral("\\row}")));
        // The header row and the one empty row.
        EXPECT_EQ(RtfRowCount(text, 10, 10), 2);
    }
}

TEST(TXqXmlReportRtf, SummaryTableListsTheMarkedRoomsOrPointsByNameInTheChosenUnit)
{
    TComputedRun f;
    // Entry 0 belongs to the room itself; the entry of its calculation point comes after it and
    // keeps the calculated times.
    TRoomData &fire = *f.Run.Room[0]->FDataList[0];
    TComputedRun::SetTimes(fire, 90);
    // Made the smallest time on purpose. The bold cell shows the minimum, 45 s or 45 / 60 = 0,75
    // min; the cell after it shows 0.8 of that, 36 s or 0,6 min; the other times stay at 90 s or
    // 1,5 min.
    fire.t_OFP_L = 45;
    const struct {
        TXqReportItem Item;
        TTbUnits Units;
        const char16_t *Row; // start of the fire room's row
        int Rows;
    } cases[] = {
        {riRoom, tbuMinutes,
         u"{\\pard\\ql\\b0\\fs20\\f1 Очаг / 1,7м (очаг)\\cell {\\b 0,75} \\cell 0,6\\cell 1,5\\cell "
         u"0,75\\cell 1,5",
         2},
        {riRoom, tbuSeconds, u"Очаг / 1,7м (очаг)\\cell {\\b 45} \\cell 36\\cell 90\\cell 45\\cell 90", 2},
        {riCalcPoint, tbuSeconds, u"{\\pard\\ql\\b0\\fs20\\f1 1 / Очаг / 1,5м (очаг)\\cell {\\b ", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Item) << int(c.Units));
        f.Params.ReportItem = c.Item;
        f.Params.TbUnits = c.Units;
        QByteArray rtf;
        ASSERT_TRUE(f.Report()->TableResultOfpRtf(rtf, false));
        const QString text = Cp1251ToStr(rtf);
        const QString size = QStringLiteral("\\fs%1").arg(RtfTableTextSize(text));
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.Row).replace(QStringLiteral("\\fs20"), size)))
            << rtf.toStdString();
        // One header row plus the listed entries: two rooms, or the single calculation point.
        EXPECT_EQ(RtfRowCount(text, 10, 10), 1 + c.Rows);
        if (c.Item == riRoom) {
            // "Коридор" sorts before "Очаг".
            EXPECT_LT(rtf.indexOf(Encoded(QStringLiteral("Коридор / 1,7м\\cell"))),
                      rtf.indexOf(Encoded(QStringLiteral("Очаг / 1,7м"))));
        }
    }
}

TEST(TXqXmlReportRtf, SectionsLeftOutByTheOptionsWriteNothing)
{
    // Each change switches off one thing its section depends on. The first changes nothing, since
    // floor pictures are off unless asked for. With prT2 as the sole mean parameter there is no
    // prFp, and so neither table nor chart of the fire area.
    const struct {
        const char *Name;
        std::function<void(TXqReportParams &)> Change;
        TRtfOperation Operation;
    } cases[] = {
        {"no floor pictures", [](TXqReportParams &) {}, &TXqXmlReport::VisionOFPImageRtf},
        {"no fire area", [](TXqReportParams &p) { p.IncludedAvgParams = TXQParameters{prT2}; },
         &TXqXmlReport::TableFpRtf},
        {"no tables", [](TXqReportParams &p) { p.ShowParamTables = false; }, &TXqXmlReport::TableFpRtf},
        {"no tables", [](TXqReportParams &p) { p.ShowParamTables = false; }, &TXqXmlReport::TableAvgOfpRtf},
        {"no fire area", [](TXqReportParams &p) { p.IncludedAvgParams = TXQParameters{prT2}; },
         &TXqXmlReport::ChartFpRtf},
        {"no charts", [](TXqReportParams &p) { p.ShowParamCharts = false; }, &TXqXmlReport::ChartFpRtf},
        {"no charts", [](TXqReportParams &p) { p.ShowParamCharts = false; }, &TXqXmlReport::ChartAvgOfpRtf},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TComputedRun f;
        c.Change(f.Params);
        // A section left out must return false and keep its hands off the stream even when a
        // complete document is asked for, which would otherwise replace the old text.
        for (bool complete : {false, true}) {
            QByteArray rtf("old text");
            EXPECT_FALSE(((*f.Report()).*c.Operation)(rtf, complete));
            EXPECT_EQ(rtf, QByteArray("old text"));
        }
    }
}

TEST(TXqXmlReportRtf, CompleteDocumentsReplaceTheStreamAndSectionsAppendToIt)
{
    TComputedRun f;
    f.Params.IncludeVisionOFP = true;
    // Equal to the model time, which keeps the pictures to the first and the last moment.
    f.Params.VisionOFPStep = 30;
    for (const TNamedOperation &op : RtfOperations) {
        SCOPED_TRACE(op.Name);
        QByteArray complete("old text"), appended("old text");
        ASSERT_TRUE(((*f.Report()).*op.Operation)(complete, true));
        ASSERT_TRUE(((*f.Report()).*op.Operation)(appended, false));
        EXPECT_TRUE(complete.startsWith("{\\rtf1"));
        EXPECT_FALSE(complete.contains("old text"));
        EXPECT_TRUE(RtfBracesBalanced(complete));
        EXPECT_TRUE(appended.startsWith("old text"));
        // Skips the 8 characters of "old text", leaving what the section itself added.
        const QByteArray section = appended.mid(8);
        EXPECT_FALSE(section.startsWith("{\\rtf1"));
        EXPECT_TRUE(RtfBracesBalanced(section));
        QByteArray marked = section; // a whole document is prepared for every reader
        RtfPrepareForReaders(marked);
        EXPECT_TRUE(complete.contains(marked));
    }
}

TEST(TXqXmlReportRtf, HazardTablesDoNotDependOnTheHazardOptionButMeanTablesDo)
{
    // The first case turns the hazard option off and keeps a mean parameter, the second does the
    // reverse; hazard tables are expected in both, mean tables in the first alone.
    const struct {
        bool IncludeOfp;
        TXQParameters Avg;
        bool MeanTables;
    } cases[] = {
        {false, TXQParameters{prFp}, true},
        {true, TXQParameters{}, false},
    };
    for (const auto &c : cases) {
        TComputedRun f;
        f.Params.IncludeOFPParams = c.IncludeOfp;
        f.Params.IncludedAvgParams = c.Avg;
        QByteArray rtf;
        ASSERT_TRUE(f.Report()->TableAvgOfpRtf(rtf, false));
        EXPECT_TRUE(rtf.contains(Encoded(QStringLiteral("Таблицы значений ОФП \\par"))));
        // One hazard table for each table of entries with equal rows.
        TXqTableList tables;
        CollectOfpTables(&f.Run, f.Params.ShowResStep, tables);
        EXPECT_GE(tables.Count(), 2);
        // The header phrase opens each hazard table once, so counting it counts the tables.
        EXPECT_EQ(rtf.count(Encoded(QStringLiteral("Время, c.\\cell Температура в рабочей зоне"))),
                  tables.Count());
        EXPECT_EQ(rtf.contains(Encoded(QStringLiteral("Таблицы среднеобъемных значений \\par"))),
                  c.MeanTables);
    }
}

TEST(TXqXmlReportRtf, SectionsNeedOptionsAndChartsNeedAProvider)
{
    TComputedRun f;
    QByteArray rtf;
    // No options and no chart provider: the section has to stop at the assertion before it reads
    // an option.
    TXqXmlReport bare(&f.Run, f.Model.get(), nullptr, nullptr, false, 0);
    EXPECT_THROW(bare.TableResultOfpRtf(rtf, true), EQvAssertion);
    TXqXmlReport noCharts(&f.Run, f.Model.get(), &f.Params, nullptr, false, 0);
    EXPECT_THROW(noCharts.ChartAvgOfpRtf(rtf, true), EQvAssertion);
    EXPECT_THROW(noCharts.ChartFpRtf(rtf, true), EQvAssertion);
    // Checked before the next call, which does write: the refused calls must have left the stream
    // empty, although a complete document was asked for.
    EXPECT_TRUE(rtf.isEmpty());
    // Tables draw nothing, so they work without a provider.
    EXPECT_TRUE(noCharts.TableAvgOfpRtf(rtf, false));
}

TEST(TXqXmlReportRtf, WholeResultDocumentsConvertToPdf)
{
    for (TResultChartKind kind : {rgkAllInOne, rgkSinglyCompact}) {
        SCOPED_TRACE(int(kind));
        TComputedRun f;
        f.Params.IncludeVisionOFP = true;
        f.Params.VisionOFPStep = 15;
        f.Params.ChartKind = kind;
        f.Params.IncludedAvgParams = TXQParameters{prFp, prGk, prT2, prGd};
        // The provider has its own switch for the chart layout, which has to agree with the
        // report's ChartKind.
        f.Charts.FAllInOne = kind == rgkAllInOne;
        QByteArray rtf("old text");
        ASSERT_TRUE(f.Report()->TableResultGraphicOfpRtf(rtf, true));
        EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
        EXPECT_TRUE(RtfBracesBalanced(rtf));
        // Raw binary picture data would put arbitrary bytes, braces among them, into the text.
        EXPECT_FALSE(rtf.contains("\\bin"));
        // 7 factors at 0, 15 and 30 s on one floor, the fire-area chart, then the room and point charts.
        EXPECT_GE(rtf.count("{\\pict"), 21 + 1 + 4);
        for (const char16_t *title : {u"Таблица результатов", u"Визуализация ОФП: Температура",
                                      u"Динамика развития площади очага пожара", u"Графики развития ОФП",
                                      u"Таблицы среднеобъемных значений", u"Таблицы значений ОФП"})
            EXPECT_TRUE(rtf.contains(Encoded(QString::fromUtf16(title))))
                << QString::fromUtf16(title).toStdString();

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("result.rtf"));
        WriteTestFile(file, rtf);
        ExpectConvertsToPdf(file);
        // A skip or a fatal failure inside the helper leaves just the helper, so the loop has to
        // look for it and end the test itself.
        if (IsSkipped() || HasFatalFailure())
            return;
    }
}
