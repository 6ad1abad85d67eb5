/*
 * Writes the results of a zone-model run as RTF, appending to a byte array the caller owns. For
 * tables, the stored points are sampled into row texts, equal rows are joined and, for room means
 * and hazard factors, equal tables are merged before captions, headers and rows are written.
 * Charts are drawn one at a time by an IXqChartGenerator into a QImage and embedded.
 * WriteResultCharts and WriteFireAreaChart switch the generator on and off themselves;
 * WriteAvgCharts, WriteOfpCharts and WriteParamCharts leave that to their caller.
 */
#include "fire/uXqChartGenerator.h"

#include "base/FloatUtils.h"
#include "base/RtfColumnFit.h"
#include "base/UtoRTF.h"
#include "base/u_Errors.h"
#include "base/u_ScopeGuards.h"
#include "fire/VisionOFPUtils.h"
#include "fire/XqChart.h"
#include "fire/XqReport.h"
#include "project/u_UnionModel.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

const QString SectionFont = QStringLiteral("f1");

void SectionParagraph(const QString &AText, const QString &AAlign, const QString &ASize, QByteArray &ARtf)
{
    WriteRtfParagraph(AText, AAlign, SectionFont, ASize, ARtf);
}

void SectionEmptyLine(QByteArray &ARtf)
{
    WriteRtfEmptyLines(1, ARtf);
}

// Built on first use and then reused, since each data row of the fire area table closes with the
// same definition: two cells of 4500 with border 10, against 30 in the header.
const QByteArray &FireAreaRowDef()
{
    static const QByteArray row = RtfEncode(RtfTableRow(2, 10, {}, 4500, true));
    return row;
}

// A step of 0 would divide by zero in ForEachTableTime, so the collectors call this before they
// clear or fill anything.
void CheckTableStep(int AStep)
{
    if (AStep < 1)
        throw EQvError(
            QStringLiteral("Шаг вывода результатов должен быть не меньше 1 с (задано %1 с)").arg(AStep));
}

// The time rule of the tables: the first stored point, then the first point of every later
// multiple of AStep seconds. AVisit(point, time label) returns false to stop.
template <typename F> void ForEachTableTime(const TZoneMath &AZoneMath, int APointCount, int AStep, F AVisit)
{
    double r = 0;
    for (int s = 0; s < APointCount; ++s) {
        const double t = AZoneMath.IndexToTValue(s);
        // With AStep 10 and stored times 0, 4, 10.2, 19 and 31, the points visited are 0, 10.2 and
        // 31, labelled 0, 10 and 30: 19 gives trunc(1.9 - 1) = 0 and is passed over, while 31
        // gives trunc(3.1 - 1) = 2. No row is made for 20, because no stored point lies between 20
        // and 30.
        if (s == 0 || std::trunc(t / AStep - r) > 0) {
            r = std::trunc(t / AStep);
            // The label is the multiple of the step, not the stored time, so tables sampled with
            // one step carry comparable labels.
            if (!AVisit(s, int(r) * AStep))
                return;
        }
    }
}

// Entry 0 of a room is the room itself; its calculation points follow. Null means that the run
// names no valid fire room or that the room has no entries, and the callers then treat the result
// as empty.
TRoomData *FireRoomEntry(const TZoneMath &AZoneMath)
{
    const int ochag = AZoneMath.ochag_room;
    if (ochag < 0 || size_t(ochag) >= AZoneMath.Room.size() ||
        AZoneMath.Room[size_t(ochag)]->FDataList.empty())
        return nullptr;
    return AZoneMath.Room[size_t(ochag)]->FDataList[0].get();
}

// Quantities that do not apply to the entry stay empty texts. Two empty texts compare equal, so
// they do not keep rows from being joined.
std::unique_ptr<TAvgItemTable> AvgRow(TXqValueTexts &ATexts, const TRoomData &AEntry, const TiParams &AP,
                                      int ALabel)
{
    auto row = std::make_unique<TAvgItemTable>(ALabel);
    if (AEntry.IsAnyOchag())
        row->Fp = ATexts.Text(AP.Fp);
    row->Gk = ATexts.Text(AP.Gk);
    row->Ro2 = ATexts.Text(AP.Ro2);
    row->T2 = ATexts.Text(AP.T2);
    row->Yk = ATexts.Text(AP.Yk);
    row->Gm = ATexts.Text(AP.Gm);
    if (AEntry.Gd > 0)
        row->Gd = ATexts.Text(AP.Gd);
    return row;
}

// One table per marked entry, each cut after the first row past its largest critical time.
template <typename MakeRow>
void CollectTables(TZoneMath *AZoneMath, int AStep, TXqTableList &AList, MakeRow AMakeRow)
{
    QV_CHECK(AZoneMath != nullptr);
    CheckTableStep(AStep);
    AList = TXqTableList();
    TXqValueTexts texts;
    for (size_t p = 0; p < AZoneMath->Room.size(); ++p) {
        const TRoom &room = *AZoneMath->Room[p];
        for (size_t k = 0; k < room.FDataList.size(); ++k) {
            TRoomData *entry = room.FDataList[k].get();
            if (!entry->in_report)
                continue;
            // The table is added empty and filled in place; the pointer holds while more tables
            // are added, because the list stores each table on the heap.
            TXQTable *table = AList.Add(std::make_unique<TXQTable>(int(p), int(k), entry));
            const int m = AZoneMath->Get_step_ofp_max(int(p), int(k), false);
            ForEachTableTime(*AZoneMath, int(entry->iParams_res.size()), AStep, [&](int s, int ALabel) {
                table->Collect(AMakeRow(texts, *entry, entry->iParams_res[size_t(s)], ALabel));
                // A negative m means no cut. With m = 57 and sampled points 50, 60 and 70, the
                // rows of 50 and 60 are kept: 60 is the first past m, is collected and then ends
                // the walk.
                return !(m >= 0 && s > m);
            });
        }
    }
    // Merging has to wait until all rows are in, since it compares whole tables. It also sorts by
    // name, so the list no longer follows the run order.
    AList.Merge();
}

// The tables the writer was given, or its own collected by ACollect.
template <typename C>
TXqTableList *TablesOrOwn(TXqTableList *AList, std::unique_ptr<TXqTableList> &AOwn, C ACollect)
{
    // A given list is used as it is, even when empty. AOwn lives in the caller, so the returned
    // pointer stays valid for as long as the caller keeps it.
    if (AList != nullptr)
        return AList;
    AOwn = std::make_unique<TXqTableList>();
    ACollect(*AOwn);
    return AOwn.get();
}

// Runs AWrite between EnableChart and DisableChart, DisableChart also after a failure.
template <typename F> void WithChart(IXqChartGenerator &AChartGenerator, F AWrite)
{
    AChartGenerator.EnableChart();
    // The guard is set up after EnableChart, so if that call throws, DisableChart does not run;
    // once it has returned, DisableChart runs on either way out.
    TScopeExit disable([&] { AChartGenerator.DisableChart(); });
    AWrite();
}

void WriteSectionPicture(const QImage &ABitmap, quint8 APercentX, quint8 APercentY, QByteArray &ARtf)
{
    // A provider that drew nothing leaves no empty picture in the document.
    if (!ABitmap.isNull())
        WriteBitmapScaledToRtf(ABitmap, APercentX, APercentY, ARtf);
}

const QString ParBreak = QStringLiteral(" \\par");

// Calls AVisit(room, entry) for every entry marked for the report, in run order.
template <typename F> void ForEachMarkedEntry(const TZoneMath &AZoneMath, F AVisit)
{
    for (size_t i = 0; i < AZoneMath.Room.size(); ++i) {
        const TRoom &room = *AZoneMath.Room[i];
        for (size_t j = 0; j < room.FDataList.size(); ++j)
            if (room.FDataList[j]->in_report)
                AVisit(int(i), int(j));
    }
}

QString CaptionFor(const TXQTable *ATable, const TZoneMath &AZoneMath, quint16 AVersion, int ARoomIdx,
                   int ACpIdx)
{
    return ATable != nullptr ? XqTableCaption(*ATable, &AZoneMath, AVersion)
                             : RoomDataCaption(AZoneMath, ARoomIdx, ACpIdx);
}

} // namespace

// ---- The image chart provider -------------------------------------------------------------------

TXqImageChartGenerator::TXqImageChartGenerator(TGraphicXQ *APlan, QSize ASize) : FSize(ASize), FPlan(APlan) {}

void TXqImageChartGenerator::GenerateChartBitmap(int ARoomIdx, int ACpIdx, TXQParameter AParam,
                                                 TZoneMath *AZoneMath, bool AFull, QImage &ABitmap)
{
    QV_CHECK(AZoneMath != nullptr);
    TXqChartGenerator chart(FPlan, AParam, AZoneMath);
    const bool isOfp = IsOfpParameter(AParam);
    // In all-in-one mode ARoomIdx and ACpIdx are not used: hazard charts take the calculation
    // points of all rooms, other charts the room entries themselves.
    if (FAllInOne) {
        if (isOfp) {
            for (auto room = AZoneMath->Room.rbegin(); room != AZoneMath->Room.rend(); ++room)
                for (size_t j = (*room)->FDataList.size(); j-- > 1;)
                    chart.AddSeriesRoomData(*(*room)->FDataList[j], (*room)->FDataList[j]->FullName(), AFull);
        } else {
            for (const auto &room : AZoneMath->Room)
                if (!room->FDataList.empty())
                    chart.AddSeriesRoomData(*room->FDataList[0], room->FDataList[0]->FullName(), AFull);
        }
    } else {
        const TRoomData *entry = AZoneMath->Room.at(size_t(ARoomIdx))->FDataList.at(size_t(ACpIdx)).get();
        chart.AddSeriesRoomData(*entry, entry->FullName(), AFull);
    }
    if (isOfp)
        chart.AddRedPointSeries(!FAllInOne);
    chart.Draw(ABitmap, FSize.width(), FSize.height());
}

// ---- Floor pictures -----------------------------------------------------------------------------

void WriteVisionOfpImages(TFireModel *AFireModel, TZoneMath *AZoneMath, int AStep, QByteArray &ARtf,
                          bool ABlack)
{
    QV_CHECK(AFireModel != nullptr && AZoneMath != nullptr);
    // A step of 0 would keep t at 0, and the time loop below would not end.
    if (AStep < 1)
        throw EQvError(
            QStringLiteral("Шаг визуализации ОФП должен быть не меньше 1 с (задано %1 с)").arg(AStep));
    const int floorCount = AFireModel->FloorCount();
    // One renderer per floor is built up front and reused for each factor and time, so a failure
    // to build one comes before any text is written.
    std::vector<std::unique_ptr<TVisionOFP>> floors;
    for (int j = 0; j < floorCount; ++j)
        floors.push_back(std::make_unique<TVisionOFP>(AFireModel, true, AZoneMath));
    QImage bitmap(700, 430, QImage::Format_ARGB32);
    for (const TXqVisionFactor &factor : XqVisionFactors) {
        SectionParagraph(QStringLiteral("\\page Визуализация ОФП: ") + QString::fromUtf16(factor.Title) +
                             QStringLiteral("\\par"),
                         QStringLiteral("qc\\b"), QStringLiteral("fs28"), ARtf);
        // Tmodel itself is included when a step lands on it: a run of 60 gives 0, 30 and 60 with
        // step 30, but 0, 25 and 50 with step 25. Either way two floors make six pictures per
        // factor. The counter is 64-bit so that adding a step near the int limit cannot overflow.
        for (qint64 t = 0; t <= AZoneMath->ModelParams.Tmodel; t += AStep) {
            SectionParagraph(QString::number(t) + QStringLiteral(" сек"), QStringLiteral("ql"),
                             QStringLiteral("fs24"), ARtf);
            for (int j = 0; j < floorCount; ++j) {
                // The same image serves all the pictures, so the previous floor has to be wiped
                // first.
                bitmap.fill(Qt::white);
                floors[size_t(j)]->DrawTo(bitmap, factor.Param, ABlack, double(t), j);
                WriteRtfString(ARtf,
                               QStringLiteral("\\par") +
                                   RtfParagraph(RtfEscape(AFireModel->FloorName(j)), QStringLiteral("ql"),
                                                SectionFont, QStringLiteral("fs24")) +
                                   QStringLiteral("\\par") + BitmapToRtfPict(bitmap, true) +
                                   QStringLiteral("\\par"));
            }
        }
    }
}

// ---- Tables -------------------------------------------------------------------------------------

double MaxFireAreaFact(const TZoneMath &AZoneMath)
{
    const TRoomData *entry = FireRoomEntry(AZoneMath);
    if (entry == nullptr)
        return 0;
    // Searching from the end passes over trailing points without a positive area: stored areas 0,
    // 2, 5, 0 give 5. A run with no positive area falls through to 0.
    for (auto it = entry->iParams_res.rbegin(); it != entry->iParams_res.rend(); ++it)
        if (it->Fp > 0)
            return it->Fp;
    return 0;
}

bool CollectFireAreaTable(TZoneMath *AZoneMath, int AStep, TXQTable &ATable)
{
    QV_CHECK(AZoneMath != nullptr);
    CheckTableStep(AStep);
    // Starts over with no rows but the same indices and first entry; entries merged into the old
    // table are dropped. When false is returned below, the caller is left with this empty table.
    ATable = TXQTable(ATable.FRoomIdx, ATable.FCpIdx, ATable.RoomData());
    const TRoomData *entry = FireRoomEntry(*AZoneMath);
    if (entry == nullptr)
        return false;
    ForEachTableTime(*AZoneMath, int(entry->iParams_res.size()), AStep, [&](int s, int ALabel) {
        auto row = std::make_unique<TAvgItemTable>(ALabel);
        row->Fp = XqTableValue(entry->iParams_res[size_t(s)].Fp);
        ATable.Collect(std::move(row));
        return true;
    });
    return ATable.Count() > 0;
}

void WriteFireAreaTable(TZoneMath *AZoneMath, QByteArray &ARtf, int AStep)
{
    QV_CHECK(AZoneMath != nullptr);
    TRoomData *entry = FireRoomEntry(*AZoneMath);
    if (entry == nullptr)
        return;
    TXQTable table(AZoneMath->ochag_room, 0, entry);
    if (!CollectFireAreaTable(AZoneMath, AStep, table))
        return;
    // Reached only with at least one row, so a run without a fire room or without stored points
    // leaves no heading behind.
    SectionParagraph(QStringLiteral("Динамика развития площади очага пожара \\par"), QStringLiteral("qc\\b"),
                     QStringLiteral("fs28"), ARtf);
    SectionEmptyLine(ARtf);
    SectionParagraph(QStringLiteral("Время, c.\\cell Площадь очага пожара, м{\\super 2}\\cell "),
                     QStringLiteral("qc\\b"), QStringLiteral("fs20"), ARtf);
    WriteRtfTableRow(2, 30, {}, 4500, ARtf, true);
    for (int i = 0; i < table.Count(); ++i) {
        const auto &row = static_cast<const TAvgItemTable &>(*table.Items(i));
        SectionParagraph(row.StepFromTo() + QStringLiteral("\\cell ") + row.Fp + QStringLiteral("\\cell "),
                         QStringLiteral("ql"), QStringLiteral("fs20"), ARtf);
        ARtf += FireAreaRowDef();
    }
}

void CollectAvgTables(TZoneMath *AZoneMath, int AStep, TXqTableList &AList)
{
    CollectTables(AZoneMath, AStep, AList,
                  [](TXqValueTexts &ATexts, const TRoomData &AEntry, const TiParams &AP, int ALabel) {
                      return AvgRow(ATexts, AEntry, AP, ALabel);
                  });
}

void CollectOfpTables(TZoneMath *AZoneMath, int AStep, TXqTableList &AList)
{
    CollectTables(AZoneMath, AStep, AList,
                  [](TXqValueTexts &ATexts, const TRoomData &, const TiParams &AP, int ALabel) {
                      // The heat flux is collected for all entries, whether or not it is printed;
                      // the writers decide on that column through AInAllRooms and the fire flag,
                      // so one collected list serves both settings.
                      return TOfpItemTable::Of(ATexts, AP, ALabel, true);
                  });
}

QString XqTableCaption(const TXQTable &ATable, const TZoneMath *, quint16 AVersion)
{
    // The first entry decides between point and room wording for the whole merged table. The
    // result is plain text with quoted names and must go through RtfEscape before it enters a
    // document.
    const bool several = ATable.FIndexList.size() > 1;
    QString caption;
    if (ATable.RoomData()->IsCalcPoint) {
        if (AVersion > 1)
            caption =
                several ? QStringLiteral("Для контрольных точек ") : QStringLiteral("Для контрольной точки ");
        else
            caption =
                several ? QStringLiteral("Для расчетных точек ") : QStringLiteral("Для расчетной точки ");
    } else
        caption = several ? QStringLiteral("Для помещений ") : QStringLiteral("Для помещения ");
    return caption + ATable.FullName(false) + QStringLiteral(": ");
}

QString RoomDataCaption(const TZoneMath &AZoneMath, int ARoomIdx, int AIndex)
{
    const TRoomData &entry = *AZoneMath.Room.at(size_t(ARoomIdx))->FDataList.at(size_t(AIndex));
    return (AIndex != 0 ? QStringLiteral("Для расчетной точки \"") : QStringLiteral("Для помещения \"")) +
           entry.FullName() + QStringLiteral("\":");
}

// The count and order of cells, seven for entries with IsOchag and six otherwise, have to match
// the header in WriteAvgTables and the text built in WriteAvgTableRow, because the column widths
// are measured from these cells.
QStringList AvgTableRowCells(const TAvgItemTable &AItem)
{
    QStringList cells{AItem.StepFromTo()};
    if (AItem.IsOchag)
        cells << AItem.Fp;
    return cells << AItem.Gk << AItem.Ro2 << AItem.T2 << AItem.Yk << AItem.Gm;
}

QStringList OfpTableRowCells(const TOfpItemTable *AItem, bool AInAllRooms, bool AIsOchag)
{
    const bool withHeat = AInAllRooms || AIsOchag;
    // A row without an item still gets its full number of blank cells, so that it lines up with
    // the header.
    if (AItem == nullptr)
        return QStringList(withHeat ? 8 : 7, QString());
    QStringList cells{AItem->StepFromTo(), AItem->OFP_T,    AItem->OFP_L,   AItem->OFP_RoO2,
                      AItem->OFP_Roi1,     AItem->OFP_Roi2, AItem->OFP_Roi3};
    if (withHeat)
        cells << AItem->OFP_q;
    return cells;
}

namespace {

// The data row of a section table of ACells equal cells over 9000 twips at 10 pt.
TXqSectionRow EqualSectionRow(int ACells)
{
    return {QStringLiteral("fs20"), RtfEncode(RtfTableRow(ACells, 10, {}, 9000))};
}

// One table of a section: its header and its row (the cells equal over 9000 twips at 10 pt,
// mended where a word or number would be split or the table would pass the margin), then its
// rows through AWriteRow.
template <typename F>
void WriteSectionTable(const QString &AHeader, const std::vector<QStringList> &ARows, QByteArray &ARtf,
                       F AWriteRow)
{
    // The header sets the number of columns: a row's cells beyond it are not measured, and a
    // shorter row adds nothing to the later columns. Seven header cells and three full rows give
    // seven columns of three texts each.
    const int cells = RtfCellFragments(AHeader).size();
    std::vector<QStringList> columns(static_cast<size_t>(cells));
    for (const QStringList &row : ARows)
        for (int c = 0; c < row.size() && c < cells; ++c)
            columns[size_t(c)] << row[c];
    const TZoneTableLayout layout = ZoneTableLayout(AHeader, columns, ZoneEqualWidths(cells, 9000));
    SectionParagraph(AHeader, QStringLiteral("qc\\b"), layout.Size, ARtf);
    WriteRtfString(ARtf, layout.Row(30, false));
    const TXqSectionRow row{layout.Size, RtfEncode(layout.Row(10, false))};
    // AWriteRow gets the row number, not the texts, because the caller writes from its own items;
    // ARows must therefore have one element per item, in the same order.
    for (size_t r = 0; r < ARows.size(); ++r)
        AWriteRow(r, row);
}

} // namespace

void WriteAvgTableRow(QByteArray &ARtf, const TAvgItemTable &AItem, const TXqSectionRow *ARow)
{
    const TXqSectionRow own = ARow != nullptr ? TXqSectionRow() : EqualSectionRow(AItem.IsOchag ? 7 : 6);
    const TXqSectionRow &row = ARow != nullptr ? *ARow : own;
    const QString cell = QStringLiteral("\\cell ");
    QString text = AItem.StepFromTo() + cell;
    if (AItem.IsOchag)
        text += AItem.Fp + cell;
    text += AItem.Gk + cell + AItem.Ro2 + cell + AItem.T2 + cell + AItem.Yk + cell + AItem.Gm + cell;
    SectionParagraph(text, QStringLiteral("ql"), row.Size, ARtf);
    ARtf += row.Row;
}

void WriteOfpTableRow(QByteArray &ARtf, const TOfpItemTable *AItem, bool AInAllRooms, bool AIsOchag,
                      const TXqSectionRow *ARow)
{
    // The same condition picks the header in WriteOfpTables; if the two differed, the row would
    // have one cell more or less than its header.
    const bool withHeat = AInAllRooms || AIsOchag;
    const TXqSectionRow own = ARow != nullptr ? TXqSectionRow() : EqualSectionRow(withHeat ? 8 : 7);
    const TXqSectionRow &row = ARow != nullptr ? *ARow : own;
    const QString cell = QStringLiteral("\\cell ");
    QString text;
    if (AItem != nullptr) {
        text = AItem->StepFromTo() + cell + AItem->OFP_T + cell + AItem->OFP_L + cell + AItem->OFP_RoO2 +
               cell + AItem->OFP_Roi1 + cell + AItem->OFP_Roi2 + cell + AItem->OFP_Roi3 + cell;
        if (withHeat)
            text += AItem->OFP_q + cell;
    } else {
        text = cell.repeated(withHeat ? 8 : 7);
    }
    SectionParagraph(text, QStringLiteral("ql"), row.Size, ARtf);
    ARtf += row.Row;
}

void WriteAvgTables(TZoneMath *AZoneMath, QByteArray &ARtf, int AStep, quint16 AVersion, TXqTableList *AList)
{
    std::unique_ptr<TXqTableList> own;
    TXqTableList *list =
        TablesOrOwn(AList, own, [&](TXqTableList &AOwn) { CollectAvgTables(AZoneMath, AStep, AOwn); });
    SectionParagraph(QStringLiteral("Таблицы среднеобъемных значений \\par"), QStringLiteral("qc\\b"),
                     QStringLiteral("fs28"), ARtf);
    SectionEmptyLine(ARtf);
    for (int i = 0; i < list->Count(); ++i) {
        const TXQTable &table = *list->Items(i);
        SectionParagraph(RtfEscape(XqTableCaption(table, AZoneMath, AVersion)), QStringLiteral("ql\\b"),
                         QStringLiteral("fs24"), ARtf);
        SectionEmptyLine(ARtf);
        // The first entry picks the header. That holds for the merged ones too, since tables with
        // rows merge only if their IsOchag flags agree.
        const QString header =
            table.RoomData()->IsAnyOchag()
                ? QStringLiteral(
                      "Время, c.\\cell Площадь очага пожара, м{\\super 2}\\cell Производительность "
                      "конвективной колонки, кг/с.\\cell Среднеобъемная плотность газовой среды в зоне "
                      "нагретых газов, кг/м{\\super 3}\\cell Среднеобъемная температура, K\\cell Координата "
                      "нижней границы зоны нагретых газов, м.\\cell Расход газов через проемы, кг/с.\\cell")
                : QStringLiteral(
                      "Время, c.\\cell Поступление нагретого газа в зону II, кг/с.\\cell "
                      "Среднеобъемная плотность газовой среды в зоне нагретых газов, "
                      "кг/м{\\super 3}\\cell Среднеобъемная температура, K\\cell Координата нижней "
                      "границы зоны нагретых газов, м.\\cell Расход газов через проемы, кг/с.\\cell");
        // The texts are gathered before anything is written, since the widths depend on them. The
        // static casts rely on a given list holding mean-value rows, as CollectAvgTables makes
        // them; a list of hazard-factor tables must not be passed here.
        std::vector<QStringList> rows;
        for (int r = 0; r < table.Count(); ++r)
            rows.push_back(AvgTableRowCells(static_cast<const TAvgItemTable &>(*table.Items(r))));
        WriteSectionTable(header, rows, ARtf, [&](size_t r, const TXqSectionRow &ARow) {
            WriteAvgTableRow(ARtf, static_cast<const TAvgItemTable &>(*table.Items(int(r))), &ARow);
        });
        SectionEmptyLine(ARtf);
    }
}

void WriteOfpTables(TZoneMath *AZoneMath, QByteArray &ARtf, int AStep, quint16 AVersion, TXqTableList *AList,
                    bool AInAllRooms)
{
    std::unique_ptr<TXqTableList> own;
    TXqTableList *list =
        TablesOrOwn(AList, own, [&](TXqTableList &AOwn) { CollectOfpTables(AZoneMath, AStep, AOwn); });
    SectionParagraph(QStringLiteral("Таблицы значений ОФП \\par"), QStringLiteral("qc\\b"),
                     QStringLiteral("fs28"), ARtf);
    SectionEmptyLine(ARtf);
    const QString header = QStringLiteral(
        "Время, c.\\cell Температура в рабочей зоне, К\\cell Дальность видимости, м.\\cell Парциальная "
        "плотность кислорода, кг/м{\\super 3}.\\cell Парциальная плотность оксида углерода, кг/м{\\super "
        "3}.\\cell Парциальная плотность диоксида углерода, кг/м{\\super 3}.\\cell Парциальная плотность "
        "хлороводорода, кг/м{\\super 3}.\\cell");
    for (int i = 0; i < list->Count(); ++i) {
        const TXQTable &table = *list->Items(i);
        SectionParagraph(RtfEscape(XqTableCaption(table, AZoneMath, AVersion)), QStringLiteral("ql\\b"),
                         QStringLiteral("fs24"), ARtf);
        SectionEmptyLine(ARtf);
        const bool isOchag = table.RoomData()->IsAnyOchag();
        // The dynamic cast gives null for a row of another kind, which then comes out as blank
        // cells instead of being read as the wrong type.
        std::vector<QStringList> rows;
        for (int r = 0; r < table.Count(); ++r)
            rows.push_back(
                OfpTableRowCells(dynamic_cast<const TOfpItemTable *>(table.Items(r)), AInAllRooms, isOchag));
        WriteSectionTable(isOchag || AInAllRooms
                              ? header + QStringLiteral(" Тепловое излучение, Вт*м{\\super "
                                                        "-2}\\cell")
                              : header,
                          rows, ARtf, [&](size_t r, const TXqSectionRow &ARow) {
                              WriteOfpTableRow(ARtf, dynamic_cast<const TOfpItemTable *>(table.Items(int(r))),
                                               AInAllRooms, isOchag, &ARow);
                          });
        SectionEmptyLine(ARtf);
    }
}

// ---- Charts -------------------------------------------------------------------------------------

void WriteFireAreaChart(TZoneMath *AZoneMath, QByteArray &ARtf, IXqChartGenerator &AChartGenerator)
{
    QV_CHECK(AZoneMath != nullptr);
    WithChart(AChartGenerator, [&] {
        QImage bitmap;
        AChartGenerator.GenerateChartBitmap(AZoneMath->ochag_room, 0, prFp, AZoneMath, true, bitmap);
        WriteSectionPicture(bitmap, 85, 85, ARtf);
        SectionEmptyLine(ARtf);
    });
}

void WriteParamCharts(std::span<const TXQParameter> AParams, QImage &ABitmap, quint16 AVersion,
                      const TXQTable *ATable, IXqChartGenerator &AChartGenerator, QByteArray &ARtf,
                      bool AInAllRooms, TZoneMath *AZoneMath, TResultChartKind AChartKind, int ARoomIdx,
                      int ACpIdx)
{
    QV_CHECK(AZoneMath != nullptr);
    // A table's indices take precedence over the arguments. After merging they are those of its
    // first entry, whose chart stands for all the entries in the caption.
    const int room = ATable != nullptr ? ATable->FRoomIdx : ARoomIdx;
    const int entry = ATable != nullptr ? ATable->FCpIdx : ACpIdx;
    const bool allInOne = AChartKind == rgkAllInOne;
    const bool compact = AChartKind == rgkSinglyCompact;
    if (!allInOne)
        SectionParagraph(RtfEscape(CaptionFor(ATable, *AZoneMath, AVersion, room, entry)) + ParBreak,
                         QStringLiteral("ql\\b"), QStringLiteral("fs24"), ARtf);
    int written = 0;
    for (size_t i = 0; i < AParams.size(); ++i) {
        const TXQParameter param = AParams[i];
        // The skip rules look at one entry, so they do not apply when a chart holds all of them:
        // heat flux is dropped for entries away from the fire unless AInAllRooms is set, and prGd
        // where the entry's Gd is not positive.
        if (!allInOne) {
            if (param == prOFP_q && !AZoneMath->IsOchagAny(room, entry) && !AInAllRooms)
                continue;
            if (param == prGd && AZoneMath->Room.at(size_t(room))->FDataList.at(size_t(entry))->Gd <= 0)
                continue;
        }
        // Cleared each time, so that a generator that draws nothing leaves a null image; otherwise
        // the previous chart would be written again for this quantity.
        ABitmap = QImage();
        AChartGenerator.GenerateChartBitmap(room, entry, param, AZoneMath, false, ABitmap);
        if (ABitmap.isNull())
            continue;
        // 38 % is 55 % of the height times 0.7, to keep the small charts' proportions.
        if (compact)
            WriteBitmapScaledToRtf(ABitmap, 38, 55, ARtf);
        else
            WriteBitmapScaledToRtf(ABitmap, 85, 85, ARtf);
        ++written;
        // Small charts are set in pairs: with five drawn, breaks come after the second, the fourth
        // and the fifth. The count is of charts written, not of quantities, so a skipped one does
        // not shift the pairing.
        if (compact && (written % 2 == 0 || i + 1 == AParams.size()))
            SectionParagraph(ParBreak, QStringLiteral("ql\\b"), QStringLiteral("fs24"), ARtf);
    }
    if (AChartKind == rgkSinglyWide && written > 0)
        SectionParagraph(ParBreak, QStringLiteral("ql\\b"), QStringLiteral("fs24"), ARtf);
}

void WriteAvgCharts(TZoneMath *AZoneMath, bool AIsRoom, TXqTableList *AList, quint16 AVersion,
                    IXqChartGenerator &AChartGenerator, QByteArray &ARtf, TResultChartKind AChartKind,
                    bool AInAllRooms)
{
    QV_CHECK(AZoneMath != nullptr);
    const bool allInOne = AChartKind == rgkAllInOne;
    QString heading = QStringLiteral("Графики среднеобъемных значений ");
    if (allInOne && !AIsRoom)
        heading +=
            AVersion > 1 ? QStringLiteral("для контрольных точек ") : QStringLiteral("для расчетных точек ");
    SectionParagraph(heading + QStringLiteral("\\par"), QStringLiteral("qc\\b"), QStringLiteral("fs28"),
                     ARtf);
    QImage bitmap;
    // The zero indices are placeholders here. AChartKind is not passed to the generator:
    // TXqImageChartGenerator goes by its own FAllInOne, which must be set to match, or it would
    // draw entry 0 of room 0 alone.
    if (allInOne) {
        WriteParamCharts(XqAvgChartParams, bitmap, AVersion, nullptr, AChartGenerator, ARtf, AInAllRooms,
                         AZoneMath, AChartKind, 0, 0);
        WriteRtfEmptyLines(2, ARtf);
        return;
    }
    SectionEmptyLine(ARtf);
    // With a list there is one group of charts per merged table; without one, each marked entry is
    // drawn, even where values repeat. Unlike the table writers, this does not collect a list of
    // its own.
    if (AList != nullptr) {
        for (int i = 0; i < AList->Count(); ++i) {
            WriteParamCharts(XqAvgChartParams, bitmap, AVersion, AList->Items(i), AChartGenerator, ARtf,
                             AInAllRooms, AZoneMath, AChartKind, 0, 0);
            SectionEmptyLine(ARtf);
        }
    } else {
        ForEachMarkedEntry(*AZoneMath, [&](int ARoom, int AEntry) {
            WriteParamCharts(XqAvgChartParams, bitmap, AVersion, nullptr, AChartGenerator, ARtf, AInAllRooms,
                             AZoneMath, AChartKind, ARoom, AEntry);
            SectionEmptyLine(ARtf);
        });
    }
    SectionEmptyLine(ARtf);
}

void WriteOfpCharts(TZoneMath *AZoneMath, bool AIsRoom, TXqTableList *AList, quint16 AVersion,
                    IXqChartGenerator &AChartGenerator, QByteArray &ARtf, TResultChartKind AChartKind,
                    bool AInAllRooms)
{
    QV_CHECK(AZoneMath != nullptr);
    QString heading = QStringLiteral("Графики развития ОФП ");
    if (AChartKind == rgkAllInOne && !AIsRoom)
        heading += QStringLiteral("для расчетных точек ");
    SectionParagraph(heading + QStringLiteral("\\par"), QStringLiteral("qc\\b"), QStringLiteral("fs28"),
                     ARtf);
    QImage bitmap;
    if (AChartKind == rgkAllInOne)
        WriteParamCharts(XqOfpChartParams, bitmap, AVersion, nullptr, AChartGenerator, ARtf, AInAllRooms,
                         AZoneMath, AChartKind, 0, 0);
    else if (AList != nullptr)
        for (int i = 0; i < AList->Count(); ++i)
            WriteParamCharts(XqOfpChartParams, bitmap, AVersion, AList->Items(i), AChartGenerator, ARtf,
                             AInAllRooms, AZoneMath, AChartKind, 0, 0);
    else
        ForEachMarkedEntry(*AZoneMath, [&](int ARoom, int AEntry) {
            WriteParamCharts(XqOfpChartParams, bitmap, AVersion, nullptr, AChartGenerator, ARtf, AInAllRooms,
                             AZoneMath, AChartKind, ARoom, AEntry);
        });
    SectionEmptyLine(ARtf);
}

void WriteResultCharts(TZoneMath *AZoneMath, bool AIncludeAvg, bool AIsRoom, TXqTableList *AAvgList,
                       TXqTableList *AOfpList, quint16 AVersion, IXqChartGenerator &AChartGenerator,
                       QByteArray &ARtf, TResultChartKind AChartKind, bool AInAllRooms)
{
    WithChart(AChartGenerator, [&] {
        // The open brace and section put the all-in-one charts on landscape pages, 16840 by 11901
        // twips. The closing string below must depend on the same condition, or the braces of the
        // document would no longer balance.
        if (AChartKind == rgkAllInOne)
            WriteRtfString(ARtf, QStringLiteral("{\\sect\\sectd\\lndscpsxn\\pgwsxn16840\\pghsxn11901 "));
        if (AIncludeAvg)
            WriteAvgCharts(AZoneMath, AIsRoom, AAvgList, AVersion, AChartGenerator, ARtf, AChartKind,
                           AInAllRooms);
        // AIncludeAvg governs the mean values alone; the hazard charts are written in either case.
        WriteOfpCharts(AZoneMath, AIsRoom, AOfpList, AVersion, AChartGenerator, ARtf, AChartKind,
                       AInAllRooms);
        if (AChartKind == rgkAllInOne)
            WriteRtfString(ARtf, QStringLiteral("\\sect\\sectd}"));
    });
}
