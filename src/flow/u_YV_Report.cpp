/*
 * Builds the body of an evacuation report as RTF text from the network's segments, nodes and the
 * result rows of its last run. Prepare decides whether those rows still fit the network, then
 * numbers the flows, sums their times and indexes the rows, and the table sections read these
 * indexes. GenerateBody reads the outcome without calling Prepare itself, so Prepare has to run
 * first. It then has the section methods fill one shared string in document order and writes that
 * string after them, while FBodyStream lets a long section send finished pieces ahead. The free
 * functions at the end draw the network floor by floor for the picture section.
 */
#include "flow/u_YV_Report.h"

#include "base/RtfColumnFit.h"

#include "base/UtoRTF.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_YV_DrawingSets.h"
#include "flow/engine/u_YV_FlowTables.h"
#include "flow/u_YV_FlowBridge.h"
#include "flow/u_YV_ReportRtf.h"
#include "plan/u_YV_PipeLine.h"

#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Packs two node indexes into one key that does not depend on their order: the smaller goes into
// the upper 32 bits, the larger into the lower. Nodes 7 and 3 give the same key as 3 and 7, so a
// result row matches its segment whichever way the flow ran through it.
quint64 YvPairKey(int ANode1, int ANode2)
{
    const auto lo = static_cast<quint32>(std::min(ANode1, ANode2));
    const auto hi = static_cast<quint32>(std::max(ANode1, ANode2));
    return (quint64(lo) << 32) | hi;
}

// WriteRtfString straight into the stream through the code page's table, a character outside it
// written as RtfEncode writes it: the body of a large network runs to tens of megabytes.
void YvWriteRtf(QByteArray &AStream, const QString &AText)
{
    // ASCII units, braces and backslashes included, go out unchanged, so AText must already be RTF
    // and any free text in it escaped by the caller.
    const QChar *text = AText.constData();
    const unsigned char *const codes = Cp1251CodeTable();
    const qsizetype n = AText.size();
    qsizetype i = 0;
    // A pass writes units as single bytes until it meets one outside the code page, appends that
    // unit in its encoded form and starts again after it. A text fully inside the code page takes
    // one pass.
    while (i < n) {
        const qsizetype start = AStream.size();
        // Room is made for one byte per remaining unit. Asking for at least twice the old capacity
        // keeps the number of reallocations low when many short texts are appended to a large
        // stream.
        if (AStream.capacity() < start + (n - i))
            AStream.reserve(std::max(start + (n - i), 2 * AStream.capacity()));
        AStream.resize(start + (n - i));
        char *out = AStream.data() + start;
        qsizetype k = 0;
        for (; i < n; ++i) {
#ifdef __SSE2__
            // Eight units at a time while they are ASCII, which they mostly are.
            while (n - i >= 8) {
                const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
                const __m128i high = _mm_and_si128(units, _mm_set1_epi16(short(0xFF80)));
                // The mask 0xFF80 leaves zero only for units below 0x80. If one of the eight is
                // higher, the block is left, a single unit goes through the table below, and the
                // next turn tries eight again.
                if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF)
                    break;
                // Stores exactly eight bytes. They fit because k counts the units consumed in this
                // pass and at least eight more remained when the loop condition was tested.
                _mm_storel_epi64(reinterpret_cast<__m128i *>(out + k), _mm_packus_epi16(units, units));
                i += 8;
                k += 8;
            }
            if (i == n)
                break;
#endif
            const char16_t u = text[i].unicode();
            const unsigned char code = codes[u];
            // A zero in the table means that the unit has no code, except for the unit zero
            // itself, whose code really is zero.
            if (code == 0 && u != 0)
                break;
            out[k++] = char(code);
        }
        // Cuts off the unused tail of the reserved room. This must come before the encoded
        // character is appended, or it would land behind uninitialised bytes.
        AStream.resize(start + k);
        if (i < n)
            AStream += RtfEncode(QString(text[i++]));
    }
}

} // namespace

// A null AParams stands for default parameters; otherwise the report keeps its own copy, so the
// caller's object need not outlive the constructor.
TYVReport::TYVReport(const TYvReportModel &AModel, quint16 AVersion, const TYvReportParams *AParams)
    : TYVReportCommon(AModel, AVersion), FReportParams(AParams ? *AParams : TYvReportParams())
{
}

TYVReport::~TYVReport() = default;

QString TYVReport::NoResultText()
{
    return QStringLiteral("Результаты расчета времени эвакуации отсутствуют или устарели: выполните расчет "
                          "заново.");
}

// ---- Preparation ----------------------------------------------------------------------------------

void TYVReport::Prepare()
{
    // The work is done once per report object. Rows or nodes changed after the first call are not
    // noticed by the later ones.
    if (FPrepared)
        return;
    const TPipeLine *net = FFireModel.Net;
    // A row is current while its two nodes still carry the labels it was computed with and still
    // form a segment: rows of a network edited since (nodes deleted, segments redrawn) would print
    // numbers of another network. A failed run leaves no rows at all. Either way there is nothing
    // current to report.
    FHasResult = net != nullptr && net->GetReportSize() > 0;
    if (FHasResult) {
        std::unordered_set<quint64> segments;
        segments.reserve(static_cast<size_t>(net->GetAreaSize()));
        for (int a = 1; a <= net->GetAreaSize(); ++a)
            segments.insert(
                YvPairKey(net->Area[static_cast<size_t>(a)].Top1, net->Area[static_cast<size_t>(a)].Top2));
        // Rows count from 1, and the first row that fails ends the loop, so a single outdated row
        // discards the whole result. The order of the tests matters: the row must exist and its
        // nodes be valid before their labels are looked up.
        for (int i = 1; FHasResult && i <= net->GetReportSize(); ++i) {
            const TReport *row = net->Report[static_cast<size_t>(i)].get();
            FHasResult = row != nullptr && net->IsValidNode(row->InpIndex) &&
                         net->IsValidNode(row->OutpIndex) &&
                         segments.count(YvPairKey(row->InpIndex, row->OutpIndex)) != 0 &&
                         row->Inp == net->GetNodeNumString(row->InpIndex) &&
                         row->Outp == net->GetNodeNumString(row->OutpIndex);
        }
    }
    // RenumberFlows must precede SumFlowTimes, which walks the row lists it builds. IndexRows uses
    // the node indexes as subscripts, which relies on the validity check above.
    if (FHasResult) {
        RenumberFlows();
        SumFlowTimes();
        IndexRows();
    }
    FPrepared = true;
}

// Gives flows consecutive numbers from 1 in the order in which their rows first appear, and
// collects the row indexes of each. Rows with Npot 5, 5, 2, 5 make raw flow 5 number 1 with rows
// 1, 2, 4 and raw flow 2 number 2 with row 3. Entry 0 of FFlowRows is a filler, so that a number
// is also its subscript.
void TYVReport::RenumberFlows()
{
    const TPipeLine &net = *FFireModel.Net;
    FFlowNumberMap.assign(static_cast<size_t>(LastFlowNumber(net)) + 1, 0);
    FFlowRows.assign(1, {});
    for (int i = 1; i <= net.GetReportSize(); ++i) {
        const int raw = net.Report[i]->Npot;
        // A row whose raw number is out of range joins no flow and so is absent from the flow
        // tables, though IndexRows still finds it by its nodes.
        if (raw <= 0 || raw >= static_cast<int>(FFlowNumberMap.size()))
            continue;
        // The reference points into FFlowNumberMap, so it stays valid while FFlowRows grows below.
        int &number = FFlowNumberMap[static_cast<size_t>(raw)];
        if (number == 0) {
            number = static_cast<int>(FFlowRows.size());
            FFlowRows.emplace_back();
        }
        FFlowRows[static_cast<size_t>(number)].push_back(i);
    }
}

// Writes the running time of its flow into tt of each listed row, thus changing the network's own
// rows. Times 0.5, 0.3 and 0.2 give 0.5, 0.8 and 1.0; a row marked first starts the sum again. The
// result depends on the rows keeping their report order within a flow.
void TYVReport::SumFlowTimes()
{
    const TPipeLine &net = *FFireModel.Net;
    for (size_t f = 1; f < FFlowRows.size(); ++f) {
        double sum = 0;
        for (const int i : FFlowRows[f]) {
            TReport &row = *net.Report[static_cast<size_t>(i)];
            if (row.first)
                sum = 0;
            sum += row.t;
            row.tt = sum;
        }
    }
}

// Builds the two lookups behind RowOfPair and EnterRowOf. In both the row with the lowest index
// wins: try_emplace leaves an existing pair alone, and a node's entry is set only while it is 0.
// Both ends of a first row are entered, so the entrance is found whichever end it is.
void TYVReport::IndexRows()
{
    const TPipeLine &net = *FFireModel.Net;
    FEnterRow.assign(static_cast<size_t>(net.GetNodeSize()) + 1, 0);
    FPairRow.clear();
    FPairRow.reserve(static_cast<size_t>(net.GetReportSize()));
    for (int i = 1; i <= net.GetReportSize(); ++i) {
        const TReport &row = *net.Report[static_cast<size_t>(i)];
        FPairRow.try_emplace(YvPairKey(row.InpIndex, row.OutpIndex), i);
        if (row.first)
            for (const int node : {row.InpIndex, row.OutpIndex})
                if (FEnterRow[static_cast<size_t>(node)] == 0)
                    FEnterRow[static_cast<size_t>(node)] = i;
    }
}

// Translates a raw flow number of the run into the printed one; 0 means that no listed row carries
// it.
int TYVReport::FlowNumber(int ARawNumber) const
{
    if (ARawNumber <= 0 || ARawNumber >= static_cast<int>(FFlowNumberMap.size()))
        return 0;
    return FFlowNumberMap[static_cast<size_t>(ARawNumber)];
}

// Finds the result row of a segment, its ends given in either order, or null if the run left none.
// The row belongs to the network, so the pointer must not be kept beyond the life of its rows.
const TReport *TYVReport::RowOfPair(int ANode1, int ANode2) const
{
    const auto it = FPairRow.find(YvPairKey(ANode1, ANode2));
    return it == FPairRow.end() ? nullptr : FFireModel.Net->Report[static_cast<size_t>(it->second)].get();
}

// Returns the first row that starts a flow at this node. Null covers a node out of range, a node
// where no flow starts, and an index that Prepare did not fill.
const TReport *TYVReport::EnterRowOf(int ANode) const
{
    if (ANode <= 0 || ANode >= static_cast<int>(FEnterRow.size()) ||
        FEnterRow[static_cast<size_t>(ANode)] == 0)
        return nullptr;
    return FFireModel.Net->Report[static_cast<size_t>(FEnterRow[static_cast<size_t>(ANode)])].get();
}

QString TYVReport::MergedFromText(const TReport &ARow) const
{
    if (ARow.sizeinnnode() <= 1)
        return QString();
    QStringList numbers;
    // PotIn is read from index 1 and bounded by both its own size and the stated count. The raw
    // numbers are turned into the printed ones, so the text agrees with the flow headings, and
    // flows without a number are dropped.
    for (int j = 1; j <= ARow.sizeinnnode() && j < ARow.PotIn.size(); ++j)
        if (const int number = FlowNumber(ARow.PotIn[j]); number > 0)
            numbers << QString::number(number);
    return YvPara(QStringLiteral("(Образован слиянием потоков №№ ") + numbers.join(QStringLiteral(", ")) +
                      QStringLiteral(")\\par"),
                  QStringLiteral("ql"), QStringLiteral("fs24"));
}

// ---- Body -----------------------------------------------------------------------------------------

void TYVReport::GenerateBody(QByteArray &AStream)
{
    if (!FHasResult) {
        WriteRtfString(AStream, YvPara(NoResultText() + QStringLiteral("\\par"), QStringLiteral("ql"),
                                       QStringLiteral("fs24")));
        return;
    }
    FBodyStream = &AStream;
    // Clears the pointer on every way out, an exception included. Afterwards a section called by
    // itself keeps its whole text in its argument instead of writing to a stream that may be gone.
    const auto done = qScopeGuard([this] { FBodyStream = nullptr; });
    QString text;
    // A section may already have sent the front of its text through FlushLarge, so what is left in
    // text has to be written right after it, with nothing in between.
    const auto write = [&] { YvWriteRtf(AStream, text); };
    const TReportType type = FReportParams.ReportType;
    if (type == rtVeryShort && ResultTableSimple(text))
        write();
    if (type == rtFull && ResultTextDetail(text))
        write();
    if (type == rtTable && ResultTableDetail(text)) {
        write();
        WriteRtfEmptyLines(1, AStream);
    }
    ResultTotalEvacTime(text);
    write();
    WriteRtfEmptyLines(1, AStream);
    if (type == rtVeryShort) {
        ResultCongestionTime(text);
        write();
        WriteRtfEmptyLines(1, AStream);
    }
    if (SourcePersonCountFloor(text)) {
        write();
        WriteRtfEmptyLines(1, AStream);
    }
    if (FVersion > 1) {
        // The heading is written after the table is built but before the table itself, so that it
        // appears only if there are points to list. This works because CalcPointTable does not
        // call FlushLarge; if it did, rows would come out ahead of their heading.
        if (ResultCalcPointTableDetail(text)) {
            WriteRtfString(
                AStream,
                YvPara(QStringLiteral("Таблица иллюстрирующая общее время эвакуации, количество людей по "
                                      "контрольным точкам, плотность* людского потока:\\par"),
                       QStringLiteral("qc\\b"), QStringLiteral("fs24")));
            write();
            WriteRtfString(AStream, YvPara(QStringLiteral("* - согласно письму ФГБУ ВНИИПО МЧС России "
                                                          "№113-117-4492-13-4 от 19.01.2021 для "
                                                          "упрощенно-аналитической модели достаточно указать "
                                                          "наиболее продолжительное время скопления\\par"),
                                           QStringLiteral("qj"), QStringLiteral("fs24")));
        }
    } else if (ResultCalcPointTable(text)) {
        WriteRtfString(AStream, YvPara(QStringLiteral("Общее время эвакуации по расчетным точкам:\\par"),
                                       QStringLiteral("qc\\b"), QStringLiteral("fs24")));
        write();
    }
    if (FReportParams.IsInsertStageImages && SourceImageFloor(text))
        write();
}

// Sends the text on once it reaches 262144 characters and empties it for the next piece, which
// bounds the memory a long section needs. Without a body stream it does nothing, so the caller of
// a single section gets the complete text.
void TYVReport::FlushLarge(QString &ARtf)
{
    constexpr qsizetype kChunk = 1 << 18;
    if (FBodyStream != nullptr && ARtf.size() >= kChunk) {
        YvWriteRtf(*FBodyStream, ARtf);
        ARtf.resize(0);
    }
}

// ---- Sections -------------------------------------------------------------------------------------

bool TYVReport::ResultTableSimple(QString &ARtf)
{
    ARtf.clear();
    // The density and time cells come from the indexes that Prepare builds, so it is called here
    // too for callers who use this section alone.
    Prepare();
    TPipeLine *net = FFireModel.Net;
    if (net == nullptr)
        return false;
    TYvTable table = YvSegmentTable();
    table.GapLeftOfMargin = TablesForSummary;
    const int floors = FFireModel.FloorCount();
    std::vector<std::vector<int>> byFloor(static_cast<size_t>(std::max(floors, 0)));
    for (int a = 1; a <= net->GetAreaSize(); ++a) {
        // Floors count from 1 in etag and from 0 here: etag 2 goes to byFloor[1]. Segments whose
        // floor the model does not have are left out.
        const int f = net->Area[static_cast<size_t>(a)].etag - 1;
        if (f >= 0 && f < floors)
            byFloor[static_cast<size_t>(f)].push_back(a);
    }
    const QString dash = QStringLiteral("-");
    bool any = false;
    for (int f = 0; f < floors; ++f) {
        const auto &areas = byFloor[static_cast<size_t>(f)];
        if (areas.empty())
            continue;
        // A row with a single cell carries the floor's name above its segments; floors without
        // segments get none.
        table.Rows.push_back({FFireModel.FloorName(f)});
        for (const int a : areas) {
            const TArea &area = net->Area[static_cast<size_t>(a)];
            QString persons = dash, proj = dash, group = dash, density = dash, time = dash;
            // Persons, projection, group and density are filled only if an end of the segment is
            // an entrance; otherwise the dashes stay. If both ends are entrances, Top2 is taken
            // last and its persons, projection and group are the ones shown.
            for (const int top : {area.Top1, area.Top2}) {
                if (!net->IsValidNode(top) || net->Node[static_cast<size_t>(top)]._type != ntEnter)
                    continue;
                const TNode &node = net->Node[static_cast<size_t>(top)];
                persons = QString::number(node.H);
                proj = YvNum(node.Plch);
                group = node.GetMMGroupName(1);
                if (const TReport *row = EnterRowOf(top))
                    density = YvNum(row->D);
            }
            // Every row's time runs from the start of evacuation, after a merge too (the flow's
            // own sum starts again at the merge).
            if (const TReport *row = RowOfPair(area.Top1, area.Top2))
                time = YvNum(row->tob);
            table.Rows.push_back({net->GetAreaNumString(a), YvAreaKindName(area._type), YvNum(area.l),
                                  YvNum(area.Sh), persons, proj, group, density, time});
            any = true;
        }
    }
    // The columns are fitted to every row first; the text then goes out in pieces.
    ARtf = YvTableRtf(table, [this](QString &AText) { FlushLarge(AText); });
    return any;
}

// Works in two passes. The first makes the cells of all flows, because the column widths must be
// known before the first row is written; the second writes a heading, a table and a total per
// flow. The summary table grows alongside in a string of its own and is added after the last flow.
bool TYVReport::ResultTableDetail(QString &ARtf)
{
    ARtf.clear();
    Prepare();
    const TPipeLine *net = FFireModel.Net;
    if (net == nullptr)
        return false;
    const bool vrSk = net->DrawingSets != nullptr && net->DrawingSets->vr_sk;
    const int decimals = SchemeDecimals(net->DrawingSets ? net->DrawingSets->precision : 3);
    const QString nbsp = YvNbsp();
    // The cells of every flow's segment rows first: the flows' tables share one header, and its
    // equal columns widen where a word or a number of any flow would be split in them.
    const QString segmentHeader =
        QStringLiteral("Участок\\cell Тип\\cell Длина,") + nbsp + QStringLiteral("м.\\cell Ширина,") + nbsp +
        QStringLiteral("м.\\cell Интенсивность,") + nbsp + QStringLiteral("м/мин.\\cell Скорость,") + nbsp +
        QStringLiteral("м/мин.\\cell Время,") + nbsp + QStringLiteral("мин. \\cell");
    std::vector<std::vector<QStringList>> flowRows(static_cast<size_t>(FlowCount()) + 1);
    std::vector<QStringList> columns(7);
    for (int i = 1; i <= FlowCount(); ++i) {
        double sum = 0;
        for (const int r : FFlowRows[static_cast<size_t>(i)]) {
            const TReport &row = *net->Report[static_cast<size_t>(r)];
            // The running total starts again at a first row, as in SumFlowTimes: times 0.5 and 0.3
            // show 0.3 with 0.8 in brackets on the second row.
            if (row.first)
                sum = 0;
            sum += row.t;
            QString time;
            // Without a delay the running total is rounded to the drawing's precision. With one it
            // is shown unrounded, followed by the delay and, if the drawing's vr_sk is set, the
            // congestion time.
            if (row.tz <= 0) {
                time = YvNum(row.t) + nbsp + QLatin1Char('(') +
                       YvNum(static_cast<double>(SchemeRound(sum, decimals))) + QStringLiteral(") ");
            } else {
                time = YvNum(row.t) + nbsp + QLatin1Char('(') + YvNum(sum) +
                       QStringLiteral(") (время задержки ") + YvNum(row.tz) + QStringLiteral(" мин.");
                time += vrSk
                            ? QStringLiteral(", время скопления ") + YvNum(row.tsk) + QStringLiteral(" мин.)")
                            : QStringLiteral(")");
            }
            const QStringList cells{row.Inp + QLatin1Char('-') + row.Outp,
                                    YvAreaKindName(row.type_),
                                    YvNum(row.l),
                                    YvNum(row.Sh),
                                    YvNum(row.q),
                                    YvNum(row.v),
                                    time};
            for (int c = 0; c < 7; ++c)
                columns[static_cast<size_t>(c)] << cells[c];
            // The cells are stored in the order of FFlowRows, so the second pass can fetch them by
            // the same flow number and position.
            flowRows[static_cast<size_t>(i)].push_back(cells);
        }
    }
    // One fit serves all flows. The header, the segment rows and the total must all take their
    // widths, gap and font size from it, or the columns would no longer line up.
    const TRtfColumnFit fit =
        MendRtfColumns(RtfCellWidths(7, {}, 9000), RtfCellFragments(segmentHeader), columns, 20);
    const QString size = QStringLiteral("\\fs%1").arg(fit.HalfPoints);
    const QString segmentRowHead = RtfTableRowOfWidths(fit.Widths, 30, false, fit.Gap);
    const QString segmentRow = RtfTableRowOfWidths(fit.Widths, 10, false, fit.Gap);
    // The flow's total spans its table, however wide its columns became.
    const QString totalRow =
        RtfTableRowOfWidths({std::accumulate(fit.Widths.begin(), fit.Widths.end(), 0)}, 10, false, fit.Gap);

    QString summary =
        QStringLiteral("{\\pard\\qc\\fs20\\b № потока\\cell Количество людей\\cell Средняя площадь "
                       "горизонтальной проекции человека, м{\\super 2}\\cell Длина, м\\cell Время") +
        nbsp + QStringLiteral(", мин. \\cell}") + YvRow(5, 30);
    bool legendDone = false;
    for (int i = 1; i <= FlowCount(); ++i) {
        const QString n = QString::number(i);
        double length = 0, endTime = 0;
        qint32 keptLud = 0;
        double keptPlch = 0;
        const std::vector<int> &rows = FFlowRows[static_cast<size_t>(i)];
        for (size_t k = 0; k < rows.size(); ++k) {
            const TReport &row = *net->Report[static_cast<size_t>(rows[k])];
            // The heading, the line of initial data and the table header are written when a row
            // marked first is met. That row also supplies the person count and projection for the
            // summary line.
            if (row.first) {
                // Heading and summary line link to each other: flow 3 has bookmark p3 here and
                // points to pt3, while its summary line has bookmark pt3 and points to p3. The two
                // names must change together.
                ARtf += RtfHyperlink(QStringLiteral(" {\\*\\bkmkstart p") + n + QStringLiteral("} Поток №") +
                                         n + QStringLiteral("\\par"),
                                     QStringLiteral("pt") + n, QStringLiteral("qc"), QStringLiteral("f1"),
                                     QStringLiteral("fs28"));
                ARtf += MergedFromText(row);
                ARtf += YvPara(QStringLiteral("N = ") + QString::number(row.Lud) + QStringLiteral(", f = ") +
                                   YvNum(row.Plch) + QStringLiteral(" м{\\super 2}"),
                               QStringLiteral("ql"), QStringLiteral("fs24"));
                if (row.input)
                    ARtf += YvPara(QStringLiteral(", D = ") + YvNum(row.D) +
                                       QStringLiteral(" м{\\super 2}/м{\\super 2}"),
                                   QStringLiteral("ql"), QStringLiteral("fs24"));
                if (row.MM > 1)
                    ARtf += YvPara(QStringLiteral(", ") + TNode::MMGroupName(0, row.MM - 1),
                                   QStringLiteral("ql"), QStringLiteral("fs24"));
                ARtf += QStringLiteral(".\\par\\fs8");
                if (!legendDone) {
                    ARtf +=
                        YvPara(QStringLiteral(
                                   "Где N - количество людей, f - средняя площадь горизонтальной проекции "
                                   "человека, D - плотность потока.\\par"),
                               QStringLiteral("ql"), QStringLiteral("fs18"));
                    legendDone = true;
                }
                ARtf += QStringLiteral("\\par\\fs8");
                ARtf += QStringLiteral("{\\pard\\qc") + size + QStringLiteral("\\b ") + segmentHeader +
                        QStringLiteral("}") + segmentRowHead;
                keptLud = row.Lud;
                keptPlch = row.Plch;
            }
            const QStringList &cells = flowRows[static_cast<size_t>(i)][k];
            // Only the first cell is escaped, as it holds node labels; the others are made here
            // from numbers, kind names and ready RTF.
            ARtf += QStringLiteral("{\\pard\\qc") + size + QLatin1Char(' ') + RtfEscape(cells[0]) +
                    QStringLiteral("\\cell ") + cells[1] + QStringLiteral("\\cell ") + cells[2] +
                    QStringLiteral("\\cell ") + cells[3] + QStringLiteral("\\cell ") + cells[4] +
                    QStringLiteral("\\cell ") + cells[5] + QStringLiteral("\\cell ") + cells[6] +
                    QStringLiteral("\\cell}") + segmentRow;
            // The end time is simply that of the last row, since tob already counts from the start
            // of evacuation, whereas the length is added up over the rows.
            endTime = row.tob;
            length += row.l;
        }
        // The value is a run of the label's paragraph: a paragraph of its own inside the cell would
        // leave the table and run into the next row.
        ARtf += QStringLiteral("{\\pard\\qr\\fs20 Общее время потока: {\\b\\fs22 ") + YvNum(endTime) +
                QStringLiteral("}\\cell}") + totalRow + QStringLiteral("\\par\\fs8");
        summary += QStringLiteral("{\\pard\\qc\\fs20 {\\*\\bkmkstart pt") + n + QStringLiteral("}") +
                   RtfHyperlink(n, QStringLiteral("p") + n, QStringLiteral("ql\\b\\ul"), QStringLiteral("f1"),
                                QStringLiteral("fs20")) +
                   QStringLiteral("\\cell ") + QString::number(keptLud) + QStringLiteral("\\cell ") +
                   YvNum(keptPlch) + QStringLiteral("\\cell ") + YvNum(length) + QStringLiteral("\\cell ") +
                   YvNum(endTime) + QStringLiteral("\\cell}") + YvRow(5, 10);
        // Pieces leave only between flows. The summary is held back until the end, so its size
        // still grows with the number of flows.
        FlushLarge(ARtf);
    }
    ARtf += RtfEmptyLine() + RtfEmptyLine() +
            YvPara(QStringLiteral("Сводная таблица по потокам:\\par"), QStringLiteral("ql"),
                   QStringLiteral("fs24")) +
            RtfEmptyLine() + summary + RtfEmptyLine();
    return true;
}

bool TYVReport::ResultTotalEvacTime(QString &ARtf)
{
    ARtf.clear();
    const TPipeLine *net = FFireModel.Net;
    // The total is asked from the network and not derived from the list of exit times. Without a
    // network both are zero and the section is still written.
    const double total = net ? LastTotalEvacTime(*net) : 0;
    const QList<double> times = net ? ExitFlowTimes(*net) : QList<double>{0.0};
    ARtf += YvPara(QStringLiteral("Определим общее расчетное время эвакуации\\par\\par"),
                   QStringLiteral("ql\\ul"), QStringLiteral("fs26"));
    QString formula = QStringLiteral("t{\\sub p} = ");
    // Entry 0 of the list is a filler, so size() - 1 is the number of exit flows. The maximum is
    // spelled out only from two flows on: entries 0, 1.2 and 1.5 put 1.2 and 1.5 in the braces,
    // while a single flow shows just the total.
    if (times.size() - 1 > 1) {
        QStringList parts;
        for (qsizetype k = 1; k < times.size(); ++k)
            parts << YvNum(times[k]);
        formula += QStringLiteral("max \\{") + parts.join(QLatin1Char(';')) + QStringLiteral("\\} = ");
    }
    formula += YvNum(total);
    ARtf +=
        YvPara(formula + QStringLiteral(" мин. \\par\\par"), QStringLiteral("qc"), QStringLiteral("fs24"));
    // Rounded to whole seconds: 1.15 min is 69 s even where 0.15 * 60 falls short, and 49.9 s
    // reads 50 s, not 49.
    const long long total_s = std::llround(total * 60.0);
    // Splitting after the rounding keeps the seconds below 60: 59.7 s becomes 60 and reads 1 min 0
    // s. For 1.15 min the 69 s read 1 min 9 s.
    const long long minutes = total_s / 60;
    const long long seconds = total_s % 60;
    QString tail = minutes == 0 ? QStringLiteral(" (или %1 сек.)\\par").arg(seconds)
                                : QStringLiteral(" (или %1 мин. %2 сек.)\\par").arg(minutes).arg(seconds);
    ARtf += YvPara(QStringLiteral("Итак, общее расчетное время эвакуации равно ") + YvNum(total) +
                       QStringLiteral(" мин.") + tail,
                   QStringLiteral("ql\\ul"), QStringLiteral("fs26"));
    return true;
}

// A negative FMaxCongestionTimeMin means not asked yet, so the network is queried once and the
// answer kept. Exactly 6 minutes still fits, and so does a report without a network, which counts
// as 0.
bool TYVReport::MaxCongestionTimeFit()
{
    if (FMaxCongestionTimeMin < 0)
        FMaxCongestionTimeMin = FFireModel.Net ? FFireModel.Net->MaxCongestionTimeAll() : 0;
    return FMaxCongestionTimeMin <= 6;
}

bool TYVReport::ResultCongestionTime(QString &ARtf)
{
    ARtf = YvPara(MaxCongestionTimeFit() ? QStringLiteral("Время скопления не превышает 6 минут.\\par")
                                         : QStringLiteral("Время скопления ПРЕВЫШАЕТ 6 минут.\\par"),
                  QStringLiteral("ql\\i"), QStringLiteral("fs24"));
    return true;
}

// ---- Person counts --------------------------------------------------------------------------------

QString TYVReport::GetMMGroupName(int AMMGroup)
{
    return TNode::MMGroupName(1, AMMGroup);
}

// Collects the people of all entrances on the first call and reuses them later. While
// FPersonCountInfo exists AUseRoom has no effect, so the first caller decides whether people are
// kept apart by room. Room 0 is used when rooms are not wanted or the model cannot look them up.
// The result tells whether there is anybody to report.
bool TYVReport::FillPersonCountInfo(bool AUseRoom)
{
    if (!FPersonCountInfo) {
        FPersonCountInfo = std::make_unique<TYvPersonCountInfo>();
        const TPipeLine *net = FFireModel.Net;
        for (int i = 1; net != nullptr && i <= net->GetNodeSize(); ++i) {
            const TNode &node = net->Node[static_cast<size_t>(i)];
            if (node._type != ntEnter)
                continue;
            const int floor = node.etag - 1;
            quint32 room = 0;
            if (AUseRoom && FFireModel.RoomAt)
                room = FFireModel.RoomAt(floor, QPoint(node.X, node.Y));
            FPersonCountInfo->Collect(floor, room, node.H, node.Plch, node.MM);
        }
    }
    return FPersonCountInfo->Total() > 0;
}

// ---- Calculation points ---------------------------------------------------------------------------

bool TYVReport::CalcPointTable(QString &ARtf, bool ADetail)
{
    ARtf.clear();
    const TPipeLine *net = FFireModel.Net;
    if (net == nullptr)
        return false;
    TAreaList areas;
    for (int a = 1; a <= net->GetAreaSize(); ++a)
        if (net->Area[static_cast<size_t>(a)].HasCalcPoint())
            areas.append(net->Area[static_cast<size_t>(a)]);
    if (areas.isEmpty())
        return false;
    areas.SortByCalcPoint();
    TYvTable table;
    table.Header = QStringLiteral("Участок\\cell ") +
                   (ADetail ? QStringLiteral("Номер контрольной точки\\cell ")
                            : QStringLiteral("Номер расчетной точки\\cell ")) +
                   QStringLiteral("Общее время от начала эвакуации, мин.\\cell Количество людей\\cell ") +
                   (ADetail ? QStringLiteral("Наиболее продолжительное время скопления, мин\\cell ")
                            : QStringLiteral("Время скопления, мин\\cell "));
    table.HeaderBorder = 30;
    table.RowBorder = 10;
    table.Centred = ADetail;
    for (const TArea &area : areas) {
        // The person count follows the routes of the run; a network without them counts nobody.
        const bool routed = net->IsValidNode(area.Top1) && net->Node[static_cast<size_t>(area.Top1)].EnterSet;
        table.Rows.push_back(
            {net->GetNodeNumString(area.Top1) + QLatin1Char('-') + net->GetNodeNumString(area.Top2),
             area.CalcPoint, YvNum(area.Tob), QString::number(routed ? net->CalcPersonCount(area.Top1) : 0),
             YvNum(net->CalcMaxCongestionTime2(area.Top1, area.Top2))});
    }
    ARtf = YvTableRtf(table);
    return true;
}

bool TYVReport::ResultCalcPointTable(QString &ARtf)
{
    return CalcPointTable(ARtf, false);
}

bool TYVReport::ResultCalcPointTableDetail(QString &ARtf)
{
    return CalcPointTable(ARtf, true);
}

// ---- Pictures and the area table ------------------------------------------------------------------

bool TYVReport::SourceImageFloor(QString &ARtf)
{
    ARtf.clear();
    // The visitor runs once per drawn floor in ascending order, so the text added here follows the
    // order of the floors.
    return YvForEachNetworkFloorPicture(FFireModel, [&](int f, const QImage &picture) {
        if (f == 0)
            ARtf += QStringLiteral("\\page") +
                    YvPara(QStringLiteral("Схема %1.2\\par").arg(FFireModel.ModelIndex),
                           QStringLiteral("qr\\i\\b"), QStringLiteral("fs24"));
        else
            ARtf += QStringLiteral("\\par");
        ARtf += YvPara(RtfEscape(FFireModel.FloorName(f)) + QStringLiteral("\\par"),
                       QStringLiteral("keepn\\qc\\b"), QStringLiteral("fs24"));
        // The caption gathered so far must reach the stream before its picture. The empty line
        // added below then waits in ARtf for the next floor or for the final write in
        // GenerateBody. Without a stream the picture is put into ARtf itself, and the caller gets
        // the whole section.
        if (FBodyStream != nullptr) {
            // Straight into the document: a floor picture's hexadecimal text runs to megabytes.
            YvWriteRtf(*FBodyStream, ARtf);
            ARtf.resize(0);
            WritePngParagraph(ImageToPng(picture), *FBodyStream);
        } else {
            ARtf += QStringLiteral("{\\pard\\qc") + BitmapToRtfPict(picture, true) + QStringLiteral("\\par}");
        }
        ARtf += RtfEmptyLine();
    });
}

// Lists the segments as they were entered. It uses no result rows, so it needs neither Prepare nor
// a finished run.
bool TYVReport::SourceTableArea(QString &ARtf)
{
    ARtf.clear();
    const TPipeLine *net = FFireModel.Net;
    if (net == nullptr || net->GetAreaSize() <= 0)
        return false;
    ARtf +=
        QStringLiteral("{\\pard\\qc\\fs20\\b № участка\\cell Количество людей\\cell Тип участка\\cell Длина, "
                       "м.\\cell Ширина, м.\\cell}") +
        YvRow(5, 30);
    for (int a = 1; a <= net->GetAreaSize(); ++a) {
        const TArea &area = net->Area[static_cast<size_t>(a)];
        QString persons = QStringLiteral("-");
        for (const int top : {area.Top1, area.Top2})
            if (net->IsValidNode(top) && net->Node[static_cast<size_t>(top)]._type == ntEnter)
                persons = QString::number(net->Node[static_cast<size_t>(top)].H);
        ARtf += QStringLiteral("{\\pard\\qc\\fs20 ") + RtfEscape(net->GetAreaNumString(a)) +
                QStringLiteral("\\cell ") + persons + QStringLiteral("\\cell ") + YvAreaKindName(area._type) +
                QStringLiteral("\\cell ") + YvNum(area.l) + QStringLiteral("\\cell ") + YvNum(area.Sh) +
                QStringLiteral("\\cell}") + YvRow(5, 10);
    }
    ARtf += RtfEmptyLine();
    return true;
}

// Visits the floors that hold at least one node. The result says whether there was such a floor,
// not whether a picture came out: a floor whose drawing fails is passed over silently. The image
// handed to AVisit is local to the loop, so the visitor must copy it to keep it.
bool YvForEachNetworkFloorPicture(const TYvReportModel &AModel,
                                  const std::function<void(int AFloor, const QImage &APicture)> &AVisit)
{
    TPipeLine *net = AModel.Net;
    if (net == nullptr)
        return false;
    const int floors = AModel.FloorCount();
    std::vector<bool> marked(static_cast<size_t>(std::max(floors, 0)), false);
    bool any = false;
    for (int i = 1; i <= net->GetNodeSize(); ++i) {
        const int f = net->Node[static_cast<size_t>(i)].etag - 1;
        if (f >= 0 && f < floors) {
            marked[static_cast<size_t>(f)] = true;
            any = true;
        }
    }
    constexpr int kMargin = 15;
    std::vector<uchar> scratch;
    for (int f = 0; f < floors; ++f) {
        if (!marked[static_cast<size_t>(f)])
            continue;
        QImage picture;
        // A drawing function supplied by the model takes precedence over the plain network
        // drawing. The scratch memory lives outside the loop so that its allocation is reused from
        // floor to floor.
        const bool drawn = AModel.FloorPicture ? AModel.FloorPicture(f, picture)
                                               : YvDrawNetworkFloorOn(*net, f, kMargin, picture, scratch);
        if (drawn && !picture.isNull())
            AVisit(f, picture);
    }
    return any;
}

bool YvDrawNetworkFloor(TPipeLine &ANet, int AFloorIndex, int AMargin, QImage &APicture)
{
    std::vector<uchar> scratch;
    return YvDrawNetworkFloorOn(ANet, AFloorIndex, AMargin, APicture, scratch);
}

bool YvDrawNetworkFloorOn(TPipeLine &ANet, int AFloorIndex, int AMargin, QImage &APicture,
                          std::vector<uchar> &AScratch)
{
    QRect r = ANet.CalcExportRect(AFloorIndex + 1);
    // A floor with nothing to export still gives a picture, a white square of 100 pixels plus both
    // margins: 130 by 130 for a margin of 15.
    if (r.isNull()) {
        APicture = QImage(100 + 2 * AMargin, 100 + 2 * AMargin, QImage::Format_RGB32);
        APicture.fill(Qt::white);
        return true;
    }
    // The margin may push the rectangle past the drawing's origin, where the plan has no pixels,
    // so left and top are held at 0: a left edge of 5 with a margin of 15 becomes 0, not -10.
    r.adjust(-AMargin, -AMargin, AMargin, AMargin);
    r.setLeft(std::max(r.left(), 0));
    r.setTop(std::max(r.top(), 0));
    // The network is drawn from the drawing's origin onto a transparent plan held in the scratch
    // memory, which the floors of one report share: each plan runs to megabytes.
    const int width = r.right() + 1, height = r.bottom() + 1;
    // The memory only grows, so a smaller floor after a larger one needs no new allocation. The
    // product is taken in size_t because it could exceed an int on a large plan.
    AScratch.resize(std::max(AScratch.size(), size_t(width) * size_t(height) * 4));
    // The image borrows the scratch memory without owning it, so AScratch must not be resized
    // while plan is in use. The memory may still hold the previous floor, which is why it is
    // cleared before drawing.
    QImage plan(AScratch.data(), width, height, width * 4, QImage::Format_ARGB32_Premultiplied);
    plan.fill(Qt::transparent);
    ANet.Draw(plan, AFloorIndex + 1, true, plan.rect());
    APicture = QImage(r.size(), QImage::Format_RGB32);
    APicture.fill(Qt::white);
    QPainter cut(&APicture);
    // Shifting the plan by the rectangle's corner brings that corner to the picture's origin; what
    // falls outside is clipped, and the transparent parts let the white background show.
    cut.drawImage(QPoint(-r.x(), -r.y()), plan);
    return true;
}
