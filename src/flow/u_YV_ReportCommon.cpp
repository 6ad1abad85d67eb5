/*
 * Frames an evacuation report as one RTF document and supplies what report kinds share: number
 * formatting, person counts and segment tables. Generate runs Prepare, then writes header, body
 * and end; GenerateAndShow stores that stream as a file and hands its name to OnShow. Person
 * counts arrive through Collect into one sorted, merged list, which the Loop methods regroup by
 * floor, group or room for the lines on the number of people. The Source methods obtain that list
 * through FillPersonCountInfo and format each entry through virtual item methods, so a derived
 * report can change a line without repeating the loop.
 */
#include "flow/u_YV_ReportCommon.h"

#include "base/FloatUtils.h"
#include "base/RtfColumnFit.h"
#include "base/UtoRTF.h"
#include "base/misc.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "base/u_ReportOpener.h"
#include "base/u_YV_GrTempFiles.h"
#include "flow/u_YV_ReportRtf.h"
#include "plan/u_YV_PipeLine.h"

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <numeric>

QString YvNum(double AValue)
{
    return YvNum(AValue, DecimalSeparator());
}

// ASeparator only decides whether the cached texts are still valid; the text itself comes from
// FormatFloat, which is not given it. Pass the separator that is in force now, or texts are stored
// under the wrong one.
QString YvNum(double AValue, QChar ASeparator)
{
    // A large report formats the same lengths, widths and speeds thousands of times.
    thread_local QHash<quint64, QString> cache;
    const QChar separator = ASeparator;
    // The key is the bit pattern, not the value: a NaN finds its entry again, and 0.0 and -0.0 get
    // separate entries.
    quint64 bits = 0;
    static_assert(sizeof(bits) == sizeof(AValue));
    std::memcpy(&bits, &AValue, sizeof(bits));
    thread_local QChar cachedSeparator;
    // The cache is dropped whole, either because its texts carry the old separator or to bound its
    // memory. The test comes before the lookup, so an iterator taken below stays valid.
    if (separator != cachedSeparator || cache.size() > 100000) {
        cache.clear();
        cachedSeparator = separator;
    }
    auto it = cache.constFind(bits);
    if (it == cache.constEnd())
        it = cache.insert(bits, FormatFloat(QStringLiteral("0.###"), AValue));
    // Returned by value, so the text outlives a later clearing of the cache.
    return *it;
}

// ---- TYvPersonCountItem / TYvPersonCountInfo ----------------------------------------------------

bool TYvPersonCountItem::Same(const TYvPersonCountItem &AOther) const
{
    // Unlike the comparer, this also compares the persons: two entries may share a place in the
    // order and still not be the same.
    return FloorIndex == AOther.FloorIndex && RoomID == AOther.RoomID && MMGroup == AOther.MMGroup &&
           SquareProj == AOther.SquareProj && PersonCount == AOther.PersonCount;
}

// The room comes first so that the entries of one room lie side by side, which RoomRange depends
// on. PersonCount is left out on purpose: entries that differ only in it compare as 0 and are
// merged by Add.
int TYvPersonCountInfo::TYvPersonCountItemComparer::Compare(const TYvPersonCountItem &ALeft,
                                                            const TYvPersonCountItem &ARight) const
{
    if (ALeft.RoomID != ARight.RoomID)
        return ALeft.RoomID < ARight.RoomID ? -1 : 1;
    if (ALeft.FloorIndex != ARight.FloorIndex)
        return ALeft.FloorIndex < ARight.FloorIndex ? -1 : 1;
    if (ALeft.MMGroup != ARight.MMGroup)
        return ALeft.MMGroup < ARight.MMGroup ? -1 : 1;
    return QString::compare(ALeft.SquareProj, ARight.SquareProj, Qt::CaseSensitive);
}

// Finds the first entry not below AItem and either adds the persons to it or inserts before it, so
// the list stays sorted and free of duplicates. The totals are not touched here; a list built by
// Add alone, as in the Loop methods, has a Total of 0.
void TYvPersonCountInfo::Add(const TYvPersonCountItem &AItem)
{
    const auto it = std::lower_bound(FItems.begin(), FItems.end(), AItem, TYvPersonCountItemComparer());
    if (it != FItems.end() && TYvPersonCountItemComparer().Compare(*it, AItem) == 0)
        it->PersonCount += AItem.PersonCount;
    else
        FItems.insert(it, AItem);
}

// The only place that raises the totals. The area becomes text before entries are compared, so
// 0.1249 and 0.1251 both read as 0.125 and fall into one entry when room, floor and group agree.
void TYvPersonCountInfo::Collect(int AFloorIndex, quint32 ARoomID, int APersonCount, double ASquareProj,
                                 int AMMGroup)
{
    FPersonCount += APersonCount;
    if (AMMGroup > 0)
        FMGNCount += APersonCount;
    Add({AFloorIndex, ARoomID, AMMGroup, YvNum(ASquareProj), APersonCount});
}

namespace {

// An empty list makes no call at all, so no caller sees a last item then.
void CallEachPersonItem(const TYvPersonCountInfo &AInfo, const TLoopPersonCountItemProc &AProc)
{
    for (int i = 0; i < AInfo.Count(); ++i)
        AProc(AInfo.Item(i), i == AInfo.Count() - 1);
}

} // namespace

// Room, group and area are set to the same values for each entry, which leaves the floor as the
// only difference the comparer sees. Three persons in room 5 and four in room 7 of floor 0 thus
// give one call with 7. The items live in a local list, so AProc must not keep references to them.
void TYvPersonCountInfo::LoopFloor(const TLoopPersonCountItemProc &AProc) const
{
    TYvPersonCountInfo floors;
    for (const TYvPersonCountItem &item : FItems)
        floors.Add({item.FloorIndex, 0, -1, QString(), item.PersonCount});
    CallEachPersonItem(floors, AProc);
}

void TYvPersonCountInfo::LoopMMGroup(int AFloorIndex, const TLoopPersonCountItemProc &AProc) const
{
    // The list is ordered by room before floor, so a floor's entries are scattered: filter them all.
    TYvPersonCountInfo groups;
    // The floor is written as -1 even when one floor was asked for, so AProc cannot read it from
    // the item.
    for (const TYvPersonCountItem &item : FItems)
        if (AFloorIndex < 0 || item.FloorIndex == AFloorIndex)
            groups.Add({-1, 0, item.MMGroup, QString(), item.PersonCount});
    CallEachPersonItem(groups, AProc);
}

// Two binary searches over the room order. With rooms 2, 2, 5 room 2 gives [0, 2), while the
// absent room 3 gives the empty range [2, 2).
std::pair<size_t, size_t> TYvPersonCountInfo::RoomRange(quint32 ARoomID) const
{
    const auto first =
        std::partition_point(FItems.begin(), FItems.end(),
                             [&](const TYvPersonCountItem &AItem) { return AItem.RoomID < ARoomID; });
    const auto last = std::partition_point(
        first, FItems.end(), [&](const TYvPersonCountItem &AItem) { return AItem.RoomID == ARoomID; });
    return {static_cast<size_t>(first - FItems.begin()), static_cast<size_t>(last - FItems.begin())};
}

void TYvPersonCountInfo::LoopItemByRoom(quint32 ARoomID, const TLoopPersonCountItemProc &AProc) const
{
    const auto [first, last] = RoomRange(ARoomID);
    for (size_t i = first; i < last; ++i)
        AProc(FItems[i], i + 1 == last);
}

// A room may start at different positions in the two lists, so entries are compared by their
// offset within the range. A room absent from both lists counts as the same.
bool TYvPersonCountInfo::SameRoom(quint32 ARoomID, const TYvPersonCountInfo &AInfo) const
{
    const auto [first, last] = RoomRange(ARoomID);
    const auto [otherFirst, otherLast] = AInfo.RoomRange(ARoomID);
    if (last - first != otherLast - otherFirst)
        return false;
    for (size_t i = 0; i < last - first; ++i)
        if (!FItems[first + i].Same(AInfo.FItems[otherFirst + i]))
            return false;
    return true;
}

// ---- TYvReportModel ----------------------------------------------------------------------------

int TYvReportModel::FloorCount() const
{
    // Without a network there are no floors; the network's floor list takes precedence over
    // etag_num.
    if (Net == nullptr)
        return 0;
    if (Net->FloorList() != nullptr)
        return Net->FloorList()->Count();
    return Net->etag_num;
}

// Floors are 0-based here while captions are asked for from 1: index 0 asks for caption 1.
QString TYvReportModel::FloorName(int AFloorIndex) const
{
    return Net == nullptr ? QString() : Net->GetEtagCaption(AFloorIndex + 1);
}

// ---- TYVReportCommon ---------------------------------------------------------------------------

TYVReportCommon::TYVReportCommon(const TYvReportModel &AModel, quint16 AVersion)
    : OnShow([](const QString &AFileName) { OpenReportFile(AFileName); }), FFireModel(AModel),
      FVersion(AVersion)
{
}

TYVReportCommon::~TYVReportCommon() = default;

// When Prepare leaves FPrepared false, the stream is not touched. GenerateAndShow relies on this:
// its fresh stream stays empty and no file is written.
void TYVReportCommon::Generate(QByteArray &AStream, bool AOneHalf)
{
    Prepare();
    if (!FPrepared)
        return;
    WriteRtfHeader(AStream, AOneHalf);
    GenerateBody(AStream);
    WriteRtfEnd(AStream);
}

QString TYVReportCommon::GenerateAndShow(bool AOneHalf)
{
    QByteArray stream;
    Generate(stream, AOneHalf);
    if (stream.isEmpty())
        return QString();
    const QString fileName = TGrTemp::WriteReport(QStringLiteral("Отчет.rtf"), stream);
    // An emptied OnShow writes the report without opening it; the file name is returned either
    // way.
    if (OnShow)
        OnShow(fileName);
    return fileName;
}

// The report keeps ownership of the list, so the pointer must not be deleted or outlive the
// report. It is null when the fill made no list.
const TYvPersonCountInfo *TYVReportCommon::PersonCountInfo()
{
    FillPersonCountInfo(false);
    return FPersonCountInfo.get();
}

int TYVReportCommon::PersonCountTotal()
{
    FillPersonCountInfo(false);
    return FPersonCountInfo ? FPersonCountInfo->Total() : 0;
}

bool TYVReportCommon::SourcePersonCountFloor(QString &ARtf)
{
    ARtf.clear();
    if (!FillPersonCountInfo(false))
        return false;
    // The item's result can be ignored: for a floor without persons the method below leaves the
    // line empty, and nothing is added.
    FPersonCountInfo->LoopFloor([&](const TYvPersonCountItem &AItem, bool AIsLast) {
        QString line;
        SourcePersonCountFloorItem(AItem.FloorIndex, AItem.PersonCount, line, AIsLast);
        ARtf += line;
    });
    return true;
}

bool TYVReportCommon::SourcePersonCountMMGroup(QString &ARtf)
{
    ARtf.clear();
    if (!FillPersonCountInfo(false))
        return false;
    FPersonCountInfo->LoopMMGroup(-1, [&](const TYvPersonCountItem &AItem, bool AIsLast) {
        QString line;
        SourcePersonCountMMGroupItem(AItem.MMGroup, AItem.PersonCount, line, AIsLast);
        ARtf += line;
    });
    return true;
}

bool TYVReportCommon::SourcePersonCountItem(const TYvPersonCountItem &AItem, QString &ARtf, bool)
{
    ARtf.clear();
    if (AItem.PersonCount <= 0)
        return false;
    // The last two texts go in through one arg call, which replaces %2 and %3 in a single pass; a
    // group name that itself contains "%3" is therefore left as it is.
    ARtf = QStringLiteral("%1 - %2 (%3 м{\\super 2})")
               .arg(AItem.PersonCount)
               .arg(RtfEscape(GetMMGroupName(AItem.MMGroup)), AItem.SquareProj);
    return true;
}

// Works on the list as it stands and never fills it, so the caller must have had it filled with
// rooms distinguished, or the room finds no entries of its own.
bool TYVReportCommon::SourcePersonCountRoomItem(quint32 ARoomID, QString &ARtf)
{
    ARtf.clear();
    if (!FPersonCountInfo)
        return false;
    FPersonCountInfo->LoopItemByRoom(ARoomID, [&](const TYvPersonCountItem &AItem, bool AIsLast) {
        QString line;
        SourcePersonCountItem(AItem, line, AIsLast);
        ARtf += line;
        if (!AIsLast)
            ARtf += QStringLiteral("\\line ");
    });
    return false;
}

bool TYVReportCommon::SourcePersonCountFloorItem(int AFloorIndex, int APersonCount, QString &ARtf, bool)
{
    ARtf.clear();
    if (APersonCount <= 0)
        return false;
    // The floor caption is escaped because a brace or backslash in it would be read as RTF.
    ARtf =
        RtfParagraph(QStringLiteral("Количество человек (") + RtfEscape(FFireModel.FloorName(AFloorIndex)) +
                         QStringLiteral("): ") + QString::number(APersonCount) + QStringLiteral("\\par"),
                     QStringLiteral("ql"), QStringLiteral("f1"), QStringLiteral("fs24"));
    return true;
}

bool TYVReportCommon::SourcePersonCountMMGroupItem(int AMMGroup, int APersonCount, QString &ARtf,
                                                   bool AIsLast)
{
    ARtf.clear();
    if (APersonCount <= 0)
        return false;
    // The three word forms serve 1 человек, 2 человека and 5 человек. The full stop closes the
    // list, so the caller must pass AIsLast for its final line.
    ARtf = QStringLiteral("{\\ql\\f1\\fs24 \\tab - ") + RtfEscape(GetMMGroupName(AMMGroup)) +
           QStringLiteral(" - ") + QString::number(APersonCount) + QLatin1Char(' ') +
           PluralWord(APersonCount, QStringLiteral("человек"), QStringLiteral("человека"),
                      QStringLiteral("человек")) +
           (AIsLast ? QStringLiteral(".\\par}") : QStringLiteral(";\\par}"));
    return true;
}

// Fits the columns to their texts first, then writes header and rows with the resulting widths and
// font size. With AFlush the returned text is only what the callback left in the string, not
// necessarily the whole table.
QString YvTableRtf(const TYvTable &ATable, const std::function<void(QString &)> &AFlush)
{
    const QStringList header = RtfCellFragments(ATable.Header);
    const int columns = int(header.size());
    std::vector<QStringList> cells(static_cast<size_t>(columns));
    // A row of one text is a caption across the table; counting it would widen the first column
    // for nothing.
    for (const QStringList &row : ATable.Rows)
        if (row.size() > 1)
            for (int c = 0; c < columns && c < row.size(); ++c)
                cells[size_t(c)] << row[c];
    const TRtfColumnFit fit = MendRtfColumns(RtfCellWidths(columns, {}, ATable.Width), header, cells, 20);
    const QString size = QStringLiteral("\\fs%1").arg(fit.HalfPoints);
    const int left = ATable.GapLeftOfMargin ? YvTableLeft(fit.Gap, ATable.Centred) : 0;
    // One row definition per kind of row is built here and appended after the cells of each such
    // row. All share the fitted widths and left edge, so their borders line up.
    const QString headerRow =
        RtfTableRowOfWidths(fit.Widths, ATable.HeaderBorder, ATable.Centred, fit.Gap, left);
    const QString row = RtfTableRowOfWidths(fit.Widths, ATable.RowBorder, ATable.Centred, fit.Gap, left);
    // A caption spans the whole table, however wide its columns became.
    const QString caption = RtfTableRowOfWidths({std::accumulate(fit.Widths.begin(), fit.Widths.end(), 0)},
                                                ATable.RowBorder, ATable.Centred, fit.Gap, left);
    // The header goes out unescaped because it carries its own RTF marks, such as the cell ends;
    // texts of the rows are escaped.
    QString rtf = QStringLiteral("{\\pard\\qc") + size + QStringLiteral("\\b ") + ATable.Header +
                  QStringLiteral("}") + headerRow;
    for (const QStringList &r : ATable.Rows) {
        if (r.size() == 1) {
            rtf += QStringLiteral("{\\pard\\qc") + size + QStringLiteral("\\b ") + RtfEscape(r[0]) +
                   QStringLiteral("\\cell }") + caption;
        } else {
            // Each text writes one cell end, so a row needs as many texts as the header has cells
            // to match its definition.
            rtf += QStringLiteral("{\\pard\\qc") + size + QLatin1Char(' ');
            for (const QString &text : r)
                rtf += RtfEscape(text) + QStringLiteral("\\cell ");
            rtf += QStringLiteral("}") + row;
        }
        if (AFlush)
            AFlush(rtf);
    }
    return rtf;
}

// Sets only the header, whose nine cells fix the number and order of the texts in each ordinary
// row; the caller adds the rows.
TYvTable YvSegmentTable()
{
    TYvTable table;
    // The line breaks inside "Ширина", "горизонтальной" and "Плотность" and the missing blank after
    // the fourth cell are the report's own.
    table.Header = QStringLiteral(
        "№ участка\\cell Тип участка\\cell Длина, м.\\cell Шири\\lineна, м.\\cellКоличество людей\\cell "
        "Средняя площадь горизон\\lineтальной проекции человека,\\lineм{\\super 2}\\cell Группа "
        "мобильности \\cell Плот\\lineность потока \\cell Время эвакуации, мин \\cell ");
    return table;
}
