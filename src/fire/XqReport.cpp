/*
 * Builds the RTF report of a zone-model run: source data, blocking times, floor pictures, charts
 * and value tables. Prepare obtains the run, from a file when one was given, and CollectTables
 * thins its stored points into the tables that the chart and table sections read. A section fills
 * its output argument and tells by its result whether there is something to print; GenerateBody
 * puts the sections in order. Sections with pictures are gathered in TXqRtfParts, which is then
 * turned into a string or appended to the document as bytes.
 */
#include "fire/XqReport.h"

#include "base/FloatUtils.h"
#include "base/RtfColumnFit.h"
#include "base/UtoRTF.h"
#include "base/WaitCursor.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/u_ReportOpener.h"
#include "base/u_YV_GrTempFiles.h"
#include "fire/VisionOFPUtils.h"
#include "fire/XqChart.h"
#include "fire/XqReportTables.h"
#include "fire/uZoneMathResultStreamSerializer.h"
#include "fire/u_ReportXml.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_UnionModel.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <map>

// ARoomData narrows the settings to one entry: the heat flux and prFp need an entry with a fire,
// prGd a positive Gd, and OFP_q_InAllRooms lifts the limit for the heat flux. With null the
// settings alone decide, which answers whether the quantity is wanted at all.
bool TXqReportParams::IncludeParam(TXQParameter AParam, const TRoomData *ARoomData) const
{
    if (IsOfpParameter(AParam)) {
        if (!IncludeOFPParams)
            return false;
        if (ARoomData != nullptr && AParam == prOFP_q)
            return ARoomData->IsAnyOchag() || OFP_q_InAllRooms;
        return true;
    }
    if (!IncludedAvgParams.contains(AParam))
        return false;
    if (ARoomData != nullptr) {
        if (AParam == prFp)
            return ARoomData->IsAnyOchag();
        if (AParam == prGd)
            return ARoomData->Gd > 0;
    }
    return true;
}

QString TXqReportParams::IncludedAvgParamsToString() const
{
    return QString::number(IncludedAvgParams.toBits());
}

// Reads the decimal number that IncludedAvgParamsToString writes. An empty string clears the set,
// text that is not a whole number throws EQvError and leaves the set as it was, and bits above the
// lowest sixteen are dropped: 65537 gives 1.
void TXqReportParams::IncludedAvgParamsFromString(const QString &AStr)
{
    if (AStr.isEmpty()) {
        IncludedAvgParams = TXQParameters();
        return;
    }
    bool ok = false;
    const qlonglong value = AStr.trimmed().toLongLong(&ok);
    if (!ok)
        throw EQvError(QStringLiteral("\"%1\" не является целым числом").arg(AStr));
    IncludedAvgParams = TXQParameters::fromBits(static_cast<uint16_t>(value & 0xFFFF));
}

// ---- The report ---------------------------------------------------------------------------------

namespace {

const QString F1 = QStringLiteral("f1");

// AText is taken as RTF, so it may carry control words such as \cell and \par; names and other
// free text must go through RtfEscape first.
QString Par(const QString &AText, const char *AFormat, const char *ASize)
{
    return RtfParagraph(AText, QString::fromLatin1(AFormat), F1, QString::fromLatin1(ASize));
}

void WritePar(QByteArray &S, const QString &AText, const char *AFormat, const char *ASize)
{
    WriteRtfString(S, Par(AText, AFormat, ASize));
}

QString Row(int ACells, int ABorder, int AWidth)
{
    return RtfTableRow(ACells, ABorder, {}, AWidth, true);
}

// Reals in the user's number settings, up to 15 significant digits.
QString RealText(double AValue)
{
    return FloatToStr(AValue);
}

// The order is shared by position with the fields and values arrays in CollectTables and the
// titles and values arrays in ResultAvgTable. A change here must be made in all of them, or values
// end up under the wrong heading.
constexpr TXQParameter AvgParams[] = {prFp, prGk, prRo2, prT2, prYk, prGm, prGd};
constexpr TXQParameter OfpParams[] = {prOFP_T,    prOFP_L,    prOFP_RoO2, prOFP_q,
                                      prOFP_Roi1, prOFP_Roi2, prOFP_Roi3};

struct TVisionFactor {
    TXQParameter Param;
    const char16_t *Title;
};
constexpr TVisionFactor VisionFactors[] = {
    {prOFP_T, u"Температура"},
    {prOFP_RoO2, u"Парциальная плотность кислорода"},
    {prOFP_L, u"Оптическая плотность дыма"},
    {prOFP_Roi1, u"Парциальная плотность оксида углерода"},
    {prOFP_Roi2, u"Парциальная плотность диоксида углерода"},
    {prOFP_Roi3, u"Парциальная плотность хлороводорода"},
    {prOFP_q, u"Тепловой поток"},
};

// Seven cells, each closed by \cell. ResultOfpTable lists its values in the same order and appends
// an eighth cell for the heat flux, so a column added here needs a value and a higher cell count
// there.
const QString OfpHeaderStart = QStringLiteral(
    R"(Время, c.\cell Температура в рабочей зоне, К\cell Дальность видимости, м.\cell Парциальная плотность кислорода, кг/м{\super 3}.\cell Парциальная плотность оксида углерода, кг/м{\super 3}.\cell Парциальная плотность диоксида углерода, кг/м{\super 3}.\cell Парциальная плотность хлороводорода, кг/м{\super 3}.\cell)");

QString CellText(const QString &AText)
{
    // The blank ends the control word; without it a letter at the start of the next cell would be
    // read as part of the word.
    return AText + QStringLiteral("\\cell ");
}

// Texts of the table's rows gathered by column, as they are written (the widths read them plain).
void AddColumns(std::vector<QStringList> &AColumns, const QStringList &ARow)
{
    // Grows to the widest row met. Rows need the same number of cells, otherwise the index of a
    // text in its column is no longer its row number, and ResultOfpTable reads the rows back by
    // that index.
    if (AColumns.size() < size_t(ARow.size()))
        AColumns.resize(size_t(ARow.size()));
    for (int c = 0; c < ARow.size(); ++c)
        AColumns[size_t(c)] << ARow[c];
}

// Widths are to be measured on the visible text, not on control words. value(0) yields an empty
// string where no text comes out, so a column keeps its number of rows.
std::vector<QStringList> PlainColumns(const std::vector<QStringList> &AColumns)
{
    std::vector<QStringList> plain;
    for (const QStringList &column : AColumns) {
        plain.emplace_back();
        for (const QString &text : column)
            plain.back() << RtfCellTexts(text).value(0);
    }
    return plain;
}

// A picture's RTF: shown in the box of the report's pictures (AMaxWidth below 0), or at its own
// size made no wider than AMaxWidth twips (the charts: drawn for the page, they keep their pixels).
QString ImageToPictText(const QImage &AImage, int AMaxWidth)
{
    return AMaxWidth < 0 ? BitmapToRtfPict(AImage, true) : BitmapToRtfPictWithin(AImage, AMaxWidth);
}

// A negative width selects the picture box in ImageToPictText; the floor pictures pass this one.
constexpr int GoalBox = -1;

// Below a chart: why its series that stop before the end of the run stop there.
QString EndNotesRtf(const QStringList &ANotes)
{
    // No notes give an empty string, so callers append the result without a test. The notes
    // contain room names, hence RtfEscape.
    QString rtf;
    for (const QString &note : ANotes)
        rtf += Par(RtfEscape(note) + QStringLiteral("\\par"), "ql", "fs20");
    return rtf;
}

} // namespace

// A section's RTF with its pictures kept apart from its text. A picture is some hundred
// kilobytes of hexadecimal digits: the document takes them as the bytes they are, instead of
// having them encoded character by character with the text; the section's text is the same.
class TXqRtfParts {
public:
    void Clear() { FParts.clear(); }
    bool IsEmpty() const { return FParts.empty(); }

    void Add(const QString &AText)
    {
        // Text joins the last part unless that is a picture, so two text parts never lie side by
        // side, however many small pieces are added.
        if (AText.isEmpty())
            return;
        if (FParts.empty() || FParts.back().IsPicture)
            FParts.push_back({AText, {}, false});
        else
            FParts.back().Text += AText;
    }

    void Add(const TXqRtfParts &AOther)
    {
        // Text goes through the other Add to merge at the seam, while a picture is copied as a
        // part and shares its bytes through Qt's implicit sharing. AOther must be a different
        // object, because the loop reads its vector while this one grows.
        for (const TPart &part : AOther.FParts)
            if (part.IsPicture)
                FParts.push_back(part);
            else
                Add(part.Text);
    }

    // The picture as ImageToPictText writes it (its text is ASCII).
    static QByteArray Picture(const QImage &AImage, int AMaxWidth)
    {
        return ImageToPictText(AImage, AMaxWidth).toLatin1();
    }
    void AddPicture(const QImage &AImage, int AMaxWidth) { AddPicture(Picture(AImage, AMaxWidth)); }
    void AddPicture(const QByteArray &APicture) { FParts.push_back({{}, APicture, true}); }

    QString Text() const
    {
        QString text;
        for (const TPart &part : FParts)
            if (part.IsPicture)
                text += QLatin1String(part.Picture);
            else
                text += part.Text;
        return text;
    }

    // What WriteRtfString(S, Text()) appends.
    void WriteTo(QByteArray &S) const
    {
        for (const TPart &part : FParts)
            if (part.IsPicture)
                S += part.Picture;
            else
                WriteRtfString(S, part.Text);
    }

private:
    // IsPicture tells which of the two contents is filled; the other one stays empty.
    struct TPart {
        QString Text;
        QByteArray Picture;
        bool IsPicture;
    };
    std::vector<TPart> FParts;
};

// Pictures of a run of images, each kept under a key (a quantity, a floor). The tables of entries
// away from the fire often draw the same chart of a quantity (the heat flux is nil in every room
// but the fire's), and a floor looks the same at the next time until the smoke reaches it: an
// image the same as the one before it under its key takes that one's picture instead of being
// encoded again.
class TXqPictures {
public:
    // AMaxWidth as for ImageToPictText.
    explicit TXqPictures(int AMaxWidth) : FMaxWidth(AMaxWidth) {}

    // Keeps the latest image per key, so A, A, B, A under one key is encoded three times. A new
    // key starts with a null image, which Same rejects, so its first picture is encoded.
    QByteArray Picture(int AKey, const QImage &AImage)
    {
        TLast &last = FLast[AKey];
        if (!Same(last.Image, AImage)) {
            // Shares the pixels with AImage until the caller paints on its bitmap again; Qt then
            // detaches the caller's copy and the kept image stays as it was.
            last.Image = AImage;
            last.Picture = TXqRtfParts::Picture(AImage, FMaxWidth);
        }
        return last.Picture;
    }

private:
    // Everything the picture's text is made of.
    static bool Same(const QImage &A, const QImage &B)
    {
        // The pixels are compared last, after the cheaper properties have matched.
        return !A.isNull() && A.dotsPerMeterX() == B.dotsPerMeterX() &&
               A.dotsPerMeterY() == B.dotsPerMeterY() && A.text() == B.text() &&
               A.colorSpace() == B.colorSpace() && A == B;
    }

    struct TLast {
        QImage Image;
        QByteArray Picture;
    };
    // Fixed for the whole object, as the key does not include it: pictures of another width need
    // another TXqPictures.
    int FMaxWidth;
    std::map<int, TLast> FLast;
};

QString TZoneTableLayout::Row(int ABorder, bool ACentred) const
{
    return RtfTableRowOfWidths(Widths, ABorder, ACentred, Gap);
}

// Starts from AWidths and AHalfPoints and lets MendRtfColumns fit the header and the cells, which
// may change the widths and the letter size. Heading and rows must both be written with the
// returned Size and Row, or the text no longer suits the cells. A fit of 20 half-points gives
// fs20, that is 10 pt.
TZoneTableLayout ZoneTableLayout(const QString &AHeader, const std::vector<QStringList> &ACells,
                                 const std::vector<int> &AWidths, int AHalfPoints,
                                 const std::vector<bool> &ABoldColumns)
{
    const TRtfColumnFit fit = MendRtfColumns(AWidths, RtfCellFragments(AHeader), PlainColumns(ACells),
                                             AHalfPoints, RtfPageTextWidth, RtfCellMargins, ABoldColumns);
    return {QStringLiteral("fs%1").arg(fit.HalfPoints), fit.Widths, fit.Gap};
}

std::vector<int> ZoneEqualWidths(int ACells, int ATotalWidth)
{
    return RtfCellWidths(ACells, {}, ATotalWidth);
}

// Ten cells, in the order of the values in BlockingTimeRows and ResultReportItemTable: entry,
// blocking time, necessary time, then the factors, with CO2 before CO. The blanks after the
// hyphens inside words give the narrow headings places to wrap.
QString BlockingTimeHeader(const TXqReportParams &AParams, uint16_t AVersion)
{
    const QString u = AParams.TbUnits == tbuMinutes ? QStringLiteral("мин") : QStringLiteral("c");
    QString element = QStringLiteral("Помещение № / Высота раб. зоны");
    if (AParams.ReportItem == riCalcPoint)
        element.prepend(AVersion > 1 ? QStringLiteral("Контр. точка № / ")
                                     : QStringLiteral("Расч. точка № / "));
    return element + QStringLiteral("\\cell Время блоки- рования, ") + u +
           QStringLiteral(".\\cell Необхо- димое время, ") + u +
           QStringLiteral(".\\cell По темпе- ратуре, ") + u +
           QStringLiteral(".\\cell По потере види- мости, ") + u +
           QStringLiteral(".\\cell По недос- татку кисло- рода, ") + u +
           QStringLiteral(".\\cell По содер- жанию угле- кислого газа, ") + u +
           QStringLiteral(".\\cell По содер- жанию угарного газа, ") + u +
           QStringLiteral(".\\cell По содер- жанию хлоро- водорода, ") + u +
           QStringLiteral(".\\cell По тепло- вому потоку, ") + u + QStringLiteral(".\\cell");
}

// Lists the entries marked in_report whose kind matches ReportItem, sorted by name, ten cells
// each. ATime turns a time into text, so the caller must convert to the unit that the header
// names. The cells are kept by row for writing and by column for measuring widths.
TBlockingTimeRows BlockingTimeRows(const TZoneMath &AZoneMath, const TXqReportParams &AParams,
                                   uint16_t AVersion, const std::function<QString(double)> &ATime)
{
    TBlockingTimeRows table;
    table.Header = BlockingTimeHeader(AParams, AVersion);
    // Borrowed pointers into the run, used inside this call alone; the returned table holds
    // nothing but text.
    TRoomDataList entries;
    const bool points = AParams.ReportItem == riCalcPoint;
    for (const auto &room : AZoneMath.Room)
        for (const auto &entry : room->FDataList)
            if (entry != nullptr && entry->in_report && entry->IsCalcPoint == points)
                entries.append(entry.get());
    entries.SortByName();
    table.Columns.resize(10);
    for (const TRoomData *e : std::as_const(entries)) {
        QStringList cells{e->FullName() + (e->IsOchag ? QStringLiteral(" (очаг)") : QString())};
        // Index 1 goes before index 0 because the header puts CO2 ahead of CO.
        for (double t : {e->GetMinOFP_T(), e->GetMinOFP_T_Need(), e->t_OFP_T, e->t_OFP_L, e->t_OFP_RoO2,
                         e->t_OFP_Roi[1], e->t_OFP_Roi[0], e->t_OFP_Roi[2], e->t_OFP_q})
            cells << ATime(t);
        for (int c = 0; c < cells.size(); ++c)
            table.Columns[size_t(c)] << cells[c];
        table.Rows.push_back(cells);
    }
    return table;
}

// Needs at least two cells. The name is escaped, the other cells go in as they are; the second,
// the blocking time, is bold, and the last one ends without a blank. The cells A, 5 and 7 give
// A\cell {\b 5} \cell 7\cell in one string.
QString TBlockingTimeRows::RowText(const QStringList &ACells)
{
    QString text =
        RtfEscape(ACells[0]) + QStringLiteral("\\cell {\\b ") + ACells[1] + QStringLiteral("} \\cell ");
    for (int c = 2; c < ACells.size(); ++c)
        text += ACells[c] + (c + 1 < ACells.size() ? QStringLiteral("\\cell ") : QStringLiteral("\\cell"));
    return text;
}

// A plain room gives its bare height. A union lists the height and name of each member that is not
// deleted, such as 3 (101), 4 (102), and gives an empty string if none is left. Names are not
// escaped here, so a caller writing RTF has to do it.
QString GetRoomHeightText(const TGraphicRoom *ARoom)
{
    QV_CHECK(ARoom != nullptr);
    const QString format = QStringLiteral("0.###");
    const auto *roomUnion = dynamic_cast<const TRoomUnion *>(ARoom);
    if (roomUnion == nullptr)
        return FormatFloat(format, ARoom->Height);
    QStringList parts;
    for (int i = 0; i < roomUnion->Count(); ++i) {
        const TGraphicRoom *member = roomUnion->GetItems(i);
        if (member == nullptr || member->IsDeleted())
            continue;
        parts << FormatFloat(format, member->Height) + QStringLiteral(" (") + member->GetName() +
                     QLatin1Char(')');
    }
    return parts.join(QStringLiteral(", "));
}

// AModel, AZoneMath and AReportParams are borrowed and read until the last section is written, so
// they must outlive the report. Without parameters the report owns a default set, and
// FReportParams is not null in either case.
TXqReport::TXqReport(TFireModel *AModel, TZoneMath *AZoneMath, TXqReportParams *AReportParams,
                     uint16_t AVersion)
    : FFireModel(AModel), FVersion(AVersion), FReportParams(AReportParams), FZoneMath(AZoneMath)
{
    HeaderFolder = GetExePath();
    if (FReportParams == nullptr) {
        FSelfParams = std::make_unique<TXqReportParams>();
        FReportParams = FSelfParams.get();
    }
}

// Starts with an empty run of its own, so FZoneMath is not null. The file is not opened until
// Prepare, and a missing one shows up there as a result of false.
TXqReport::TXqReport(TFireModel *AModel, const QString &AResultFileName, TXqReportParams *AReportParams,
                     uint16_t AVersion)
    : TXqReport(AModel, static_cast<TZoneMath *>(nullptr), AReportParams, AVersion)
{
    QV_ASSERT(!AResultFileName.isEmpty(), "TXqReport: no result file");
    FOwnZoneMath = std::make_unique<TZoneMath>();
    FZoneMath = FOwnZoneMath.get();
    FResultFileName = AResultFileName;
}

TXqReport::~TXqReport() = default;

QString TXqReport::NoResultsMessage()
{
    return QStringLiteral("Нет результатов расчета для отчета.");
}

// May be called again: a run from a file is loaded anew into a fresh TZoneMath, which frees the
// old one, so no pointer into it may be kept across the call. A borrowed run is taken as it
// stands. False means that there is no run or no file; a loaded run that does not fit the plan
// throws EQvError.
bool TXqReport::Prepare()
{
    if (FZoneMath == nullptr)
        return false;
    if (!FResultFileName.isEmpty()) {
        if (!QFileInfo(FResultFileName).isFile())
            return false;
        // The lists point into the run that is about to be replaced.
        FReportItemList.clear();
        FOfpTableList.reset();
        FAvgTableList.reset();
        FOwnZoneMath = std::make_unique<TZoneMath>();
        FZoneMath = FOwnZoneMath.get();
        TZoneMathResultStreamSerializer serializer(FZoneMath);
        serializer.LoadFromFile(FResultFileName, true, false);
        // Room IDs come back only from the plan the run was made for; with any other plan the
        // room filter and the pictures would name the wrong rooms.
        TGraphicXQ *plan = FFireModel != nullptr ? FFireModel->Ovindra() : nullptr;
        if (!serializer.MatchPlan(plan))
            throw EQvError(TVisionOFP::OutOfDateMessage());
    }
    CollectTables();
    // Set after the tables are filled, as the chart and table sections test it before they read
    // them.
    FPrepared = true;
    return true;
}

// Entry 0 of a room stands for the room itself, the later ones for its calculation points. A
// report by rooms takes the first entry of each room not excluded, a report by points the later
// entries. They join FReportItemList even when no hazard-factor tables are wanted, because the
// results table is built from that list.
void TXqReport::CollectTables()
{
    FReportItemList.clear();
    FOfpTableList.reset();
    FAvgTableList.reset();
    const TXqReportParams &params = *FReportParams;
    if (params.IncludeOFPParams)
        FOfpTableList = std::make_unique<TXqTableList>();
    if (params.IncludeAvgParams())
        FAvgTableList = std::make_unique<TXqTableList>();
    // At least 1, since the times below are divided by the step; a ShowResStep of 0 counts as one
    // second.
    const int step = std::max(1, params.ShowResStep);
    const bool byRoom = params.ReportItem == riRoom;
    TXqValueTexts texts;

    for (int p = 0; p < int(FZoneMath->Room.size()); ++p) {
        TRoom &room = *FZoneMath->Room[size_t(p)];
        for (int k = 0; k < int(room.FDataList.size()); ++k) {
            TRoomData *entry = room.FDataList[size_t(k)].get();
            if (entry == nullptr)
                continue;
            if (byRoom && SetIncluded(params.RoomsNotInReport, entry->FId))
                continue;
            const TiParamsArray &points = entry->iParams_res;
            if ((k == 0 && byRoom) || (k > 0 && !byRoom)) {
                FReportItemList.append(entry);
                if (FOfpTableList) {
                    TXQTable *table = FOfpTableList->Add(std::make_unique<TXQTable>(p, k, entry));
                    // Index of the last point to be printed for this entry, that point included; a
                    // negative index sets no limit.
                    const int m = FZoneMath->Get_step_ofp_max(p, k, false);
                    const bool withQ = params.IncludeParam(prOFP_q, entry);
                    int r = 0;
                    for (int s = 0; s < int(points.size()); ++s) {
                        if (m >= 0 && s > m)
                            break; // the later points lie past the last critical time as well
                        const double t = FZoneMath->IndexToTValue(s);
                        // A row is due when the time has passed at least one whole step since the
                        // last row, which was number r. With a step of 10 s and points at 0, 4, 8,
                        // 12, 16 and 20 s, rows come from 0, 12 and 20 s: at 12 s, 1.2 - 0
                        // truncates to 1, at 16 s, 1.6 - 1 truncates to 0.
                        if (s > 0 && !(std::trunc(t / step - r) > 0))
                            continue;
                        r = int(std::trunc(t / step));
                        const TiParams &v = points[size_t(s)];
                        // The row is labelled with the step, not with the time of its point: the
                        // values stored at 12 s appear under 10 s.
                        table->Collect(TOfpItemTable::Of(texts, v, step * r, withQ));
                    }
                }
            }
            // The averages describe the room as a whole, hence entry 0 alone. In a report by
            // points a room is taken when it has calculation points or a fire.
            if (FAvgTableList && k == 0 && (byRoom || room.FCalcPointCount > 0 || entry->IsAnyOchag())) {
                TXQTable *table = FAvgTableList->Add(std::make_unique<TXQTable>(p, 0, entry));
                bool include[std::size(AvgParams)];
                // Fields of quantities left out are not filled; ResultAvgTable asks IncludeParam
                // again and drops the same columns.
                for (size_t i = 0; i < std::size(AvgParams); ++i)
                    include[i] = params.IncludeParam(AvgParams[i], entry);
                int r = 0;
                for (int s = 0; s < int(points.size()); ++s) {
                    const double t = FZoneMath->IndexToTValue(s);
                    if (s > 0 && !(std::trunc(t / step - r) > 0))
                        continue;
                    r = int(std::trunc(t / step));
                    const TiParams &v = points[size_t(s)];
                    auto row = std::make_unique<TAvgItemTable>(step * r);
                    QString *fields[] = {&row->Fp, &row->Gk, &row->Ro2, &row->T2,
                                         &row->Yk, &row->Gm, &row->Gd};
                    const double values[] = {v.Fp, v.Gk, v.Ro2, v.T2, v.Yk, v.Gm, v.Gd};
                    for (size_t i = 0; i < std::size(AvgParams); ++i)
                        if (include[i])
                            *fields[i] = texts.Text(values[i]);
                    table->Collect(std::move(row));
                }
            }
        }
    }
    FReportItemList.SortByName();
    // Merging works on finished tables, so it follows the loops. A table that covers several
    // entries has them all in FIndexList, and TableCaption then uses the plural.
    if (FOfpTableList)
        FOfpTableList->Merge();
    if (FAvgTableList)
        FAvgTableList->Merge();
}

// Leaves S as it was when Prepare returns false; GenerateAndShow takes an empty document as the
// sign that there are no results.
void TXqReport::Generate(QByteArray &S, bool AOneHalf)
{
    if (!Prepare())
        return;
    WriteRtfHeader(S, AOneHalf);
    GenerateBody(S);
    WriteRtfEnd(S);
}

// Needs a successful Prepare, as the run is read here without a test, and a model with a plan,
// which the source data sections check for. The sections share the variable text and each starts
// it afresh, so it has to reach S before the next call.
void TXqReport::GenerateBody(QByteArray &S)
{
    QString text;
    if (Header(text)) {
        WriteRtfString(S, text);
        WriteRtfEmptyLines(1, S);
    }
    SourceData(text);
    WritePar(S, QStringLiteral("Исходные данные\\par"), "qc\\b", "fs28");
    WriteRtfEmptyLines(1, S);
    WriteRtfString(S, text);
    WriteRtfEmptyLines(1, S);
    // A floor index of -1 takes in all floors, here and for the openings below.
    if (SourceTableRoomSize(text, -1)) {
        WritePar(S, QStringLiteral("Размеры помещений\\par"), "qc\\b", "fs24");
        WriteRtfString(S, text);
        WriteRtfEmptyLines(1, S);
    }
    if (SourceTableDoorSize(text, -1, true, false)) {
        WritePar(S, QStringLiteral("Размеры проемов\\par"), "qc\\b", "fs24");
        WriteRtfString(S, text);
        WriteRtfEmptyLines(1, S);
    }
    WritePar(S, QStringLiteral("Поверхность горения:\\par"), "qc\\b", "fs24");
    // The label carries no \par, so the value written next continues on the same line, in normal
    // weight.
    WritePar(S, QStringLiteral("Горючая нагрузка: "), "ql\\b", "fs24");
    WritePar(S,
             RtfEscape(FZoneMath->ModelParams.GorNagruzkaText) + QStringLiteral(" (") +
                 RtfEscape(FZoneMath->GorNagruzkaLiteratura) + QLatin1Char(')'),
             "ql\\b0", "fs24");
    WriteRtfEmptyLines(1, S);
    // The last argument leaves out the modelling time and the initial temperature, which
    // SourceData has already listed.
    if (SourceGoreniaTable(text, MaxFpValue(), false)) {
        WriteRtfString(S, text);
        WriteRtfEmptyLines(1, S);
    }
    if (ResultReportItemTable(text)) {
        WritePar(S, QStringLiteral("Таблица результатов\\par"), "qc\\b", "fs28");
        WriteRtfEmptyLines(1, S);
        WriteRtfString(S, text);
        WriteRtfEmptyLines(1, S);
    }
    if (WriteResultVisionOfpImages(S))
        WriteRtfEmptyLines(1, S);
    WriteResultAvgOfpCharts(S);
    if (ResultAvgTableList(text))
        WriteRtfString(S, text);
    if (ResultOfpTableList(text))
        WriteRtfString(S, text);
    // Floors outside the calculation and floors whose picture cannot be exported are passed over;
    // each of the others begins a new page.
    if (FReportParams->InsertStageImages && FFireModel != nullptr && FFireModel->Ovindra() != nullptr) {
        TGraphicXQ *plan = FFireModel->Ovindra();
        for (int floor = 0; floor < FFireModel->FloorCount(); ++floor) {
            if (!plan->GetInCalcFloor(floor, 1) || !SourceFloorImage(text, floor, true))
                continue;
            WriteRtfString(S, QStringLiteral("\\page") +
                                  Par(RtfEscape(FFireModel->FloorName(floor)), "ql", "fs24") +
                                  QStringLiteral("\\par") + text);
        }
    }
}

void TXqReport::GenerateAndShow(bool AOneHalf)
{
    QByteArray document;
    {
        // The scope closes before the error is thrown or the report opened, so the wait cursor is
        // gone by then.
        TWaitCursorScope wait;
        Generate(document, AOneHalf);
    }
    // An empty document would only open as a blank page: the shell shows the error instead.
    if (document.isEmpty())
        throw EQvError(NoResultsMessage());
    OpenReportFile(TGrTemp::WriteReport(QStringLiteral("Отчет.rtf"), document));
}

// Chooses the header file by ProizvodKol taken as an integer, 0 to 2. Another value, a missing
// file or an empty one gives false, and the report goes on without a header. The content is
// inserted unescaped, so the file has to hold RTF, in code page 1251.
bool TXqReport::Header(QString &ARtf)
{
    ARtf.clear();
    if (FZoneMath == nullptr)
        return false;
    QString name;
    switch (int(FZoneMath->ModelParams.ProizvodKol)) {
    case 0:
        name = QStringLiteral("XqReportHeader1");
        break;
    case 1:
        name = QStringLiteral("XqReportHeader2");
        break;
    case 2:
        name = QStringLiteral("XqReportHeader3");
        break;
    default:
        return false;
    }
    QFile file(QDir(HeaderFolder).filePath(name));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    ARtf = Cp1251ToStr(file.readAll());
    return !ARtf.isEmpty();
}

// The values come from the options of the plan, not from the run, and the temperature is converted
// from kelvins for print.
bool TXqReport::SourceData(QString &ARtf)
{
    QV_CHECK(FFireModel != nullptr && FFireModel->Ovindra() != nullptr);
    const TModelParams &mp = FFireModel->Ovindra()->XQOptions()->ModelParams;
    ARtf = QStringLiteral("{\\pard\\qc\\fs20\\b Параметр\\cell Единица измерения, м\\cell Значение\\cell}") +
           Row(3, 30, 9000);
    ARtf += QStringLiteral("{\\pard\\ql\\fs20 Время моделирования\\cell c.\\cell ") +
            QString::number(mp.Tmodel) + QStringLiteral("\\cell}") + Row(3, 10, 9000);
    ARtf += QStringLiteral("{\\pard\\ql\\fs20 Начальная температура\\cell °С\\cell ") +
            RealText(KelvinToCelsius(mp.T0)) + QStringLiteral("\\cell}") + Row(3, 10, 9000);
    return true;
}

// A negative AFloorIndex takes in every floor. The heading row is in ARtf even when no room
// follows it, so the caller must go by the result, not by whether the text is empty.
bool TXqReport::SourceTableRoomSize(QString &ARtf, int AFloorIndex)
{
    QV_CHECK(FFireModel != nullptr && FFireModel->Ovindra() != nullptr);
    TGraphicXQ *plan = FFireModel->Ovindra();
    ARtf = QStringLiteral(
               "{\\pard\\qc\\fs20\\b Помещение №\\cell Площадь, м{\\super 2}\\cell Высота, м\\cell}") +
           Row(3, 30, 9000);
    bool written = false;
    for (int i = 0; i < plan->Rooms.Count(); ++i) {
        TGraphicRoom *room = plan->Rooms.GetItem(i);
        if (!room->InCalc() || (AFloorIndex >= 0 && !room->InFloor(AFloorIndex)))
            continue;
        ARtf +=
            QStringLiteral("{\\pard\\ql\\fs20 ") + RtfEscape(room->GetName()) + QStringLiteral("\\cell ") +
            FormatFloat(QStringLiteral("0.###"), plan->GetSForRoom(room, false)) + QStringLiteral("\\cell ") +
            RtfEscape(GetRoomHeightText(room)) + QStringLiteral("\\cell}") + Row(3, 10, 9000);
        written = true;
    }
    return written;
}

bool TXqReport::SourceTableDoorSize(QString &ARtf, int AFloorIndex, bool AIsShowSizeColumn,
                                    bool AAllowInUnion)
{
    ARtf.clear();
    QV_CHECK(FFireModel != nullptr);
    TXqXmlSouceReport source(FFireModel, false);
    return source.TableDoorSize(ARtf, AFloorIndex, AIsShowSizeColumn, AAllowInUnion);
}

// Describes the fire load from the options of the plan. An AMaxFpFact of zero or less leaves out
// the row of the actual burning area, and AFull adds the modelling time and initial temperature
// for use without SourceData.
bool TXqReport::SourceGoreniaTable(QString &ARtf, double AMaxFpFact, bool AFull)
{
    QV_CHECK(FFireModel != nullptr && FFireModel->Ovindra() != nullptr);
    TGraphicXQ *plan = FFireModel->Ovindra();
    const TModelParams &mp = plan->XQOptions()->ModelParams;
    const auto row = [](int ABorder) { return RtfTableRow(3, ABorder, {40}, 9000, true); };
    // AText brings two closed cells and the open third one, whose closing \cell is added here. A
    // text with another number of cells would not match the three-cell row.
    const auto data = [&](const QString &AText) {
        return Par(AText + QStringLiteral("\\cell"), "ql\\b0", "fs20") + row(10);
    };
    ARtf = Par(QStringLiteral("Параметр\\cell Единица измерения\\cell Значение\\cell"), "ql\\b", "fs20") +
           row(30);
    // In RTF a decimal Unicode escape is followed by a substitute, here \'3f, the question mark
    // shown by readers that cannot display the character.
    ARtf +=
        data(QStringLiteral("\\u951\\'3f - Коэффициент полноты горения\\cell -\\cell ") + RealText(mp.Nu));
    ARtf += data(QStringLiteral("Q - Низшая теплота сгорания\\cell Дж/кг\\cell ") + RealText(mp.Qn));
    QString psi = QStringLiteral(
                      "\\u968\\'3f - Удельная массовая скорость выгорания\\cell кг/(м{\\super 2}·с)\\cell ") +
                  RealText(mp.PSIud_orig);
    // The undivided rate is printed in any case. With automatic extinguishing in the fire room the
    // halved one follows it in brackets: 0.04 is followed by 0.02.
    const TGraphicRoom *fireRoom = plan->FireRoom();
    if (fireRoom != nullptr && !fireRoom->IsDeleted() && fireRoom->AutoPAvl)
        psi +=
            QStringLiteral(" (т.к. в помещении очага пожара имеется установка автоматического пожаротушения, "
                           "принимаем уменьшенным в 2 раза, т.е. ") +
            RealText(mp.PSIud_orig / 2) + QLatin1Char(')');
    ARtf += data(psi);
    // Loads other than gnHard are described by the density of the liquid, gnHard by the speed of
    // flame spread, so the table has the same number of rows either way.
    if (mp.GorNagruzka != gnHard)
        ARtf +=
            data(QStringLiteral("\\u961\\'3f{\\sub Ж} - Плотность жидкости\\cell кг/м{\\super 3}\\cell ") +
                 RealText(mp.RoJid));
    else
        ARtf += data(QStringLiteral("v - Линейная скорость распространения пламени\\cell м/с\\cell ") +
                     RealText(mp.Vlin));
    ARtf +=
        data(QStringLiteral("L{\\sub O2} - Удельный расход кислорода\\cell кг/кг\\cell ") + RealText(mp.Lo2));
    ARtf += data(
        QStringLiteral("Dm - Дымообразующая способность горящего материала\\cell Нп·м{\\super 2}/кг\\cell ") +
        RealText(mp.D));
    ARtf += data(QStringLiteral("L{\\sub CO2} - Максимальный выход CO{\\sub 2}\\cell кг/кг\\cell ") +
                 RealText(mp.Li[1]));
    ARtf +=
        data(QStringLiteral("L{\\sub CO} - Максимальный выход CO\\cell кг/кг\\cell ") + RealText(mp.Li[0]));
    ARtf +=
        data(QStringLiteral("L{\\sub HCl} - Максимальный выход HCl\\cell кг/кг\\cell ") + RealText(mp.Li[2]));
    QString fpMax = QStringLiteral("Максимальная площадь горения\\cell м{\\super 2}\\cell ") +
                    FormatFloat(QStringLiteral("0.##"), plan->CalcFpMax());
    // Adds in words which multiple of the fire room's area applies: index 0 stands for one, 1 for
    // two, 2 for four. Another value leaves the number without a remark.
    switch (int(plan->XQOptions()->MaxFireSquareIndex())) {
    case 0:
        fpMax += QStringLiteral(" (максимальная площадь горения равна площади помещения очага)");
        break;
    case 1:
        fpMax += QStringLiteral(" (максимальная площадь горения равна удвоенной площади помещения очага)");
        break;
    case 2:
        fpMax += QStringLiteral(" (максимальная площадь горения равна учетверенной площади помещения очага)");
        break;
    default:
        break;
    }
    ARtf += data(fpMax);
    if (AMaxFpFact > 0)
        ARtf += data(QStringLiteral("Максимальная фактическая площадь горения\\cell м{\\super 2}\\cell ") +
                     FormatFloat(QStringLiteral("0.##"), AMaxFpFact));
    if (AFull) {
        ARtf += data(QStringLiteral("Время моделирования\\cell c.\\cell ") + QString::number(mp.Tmodel));
        ARtf +=
            data(QStringLiteral("Начальная температура\\cell °С\\cell ") + RealText(KelvinToCelsius(mp.T0)));
    }
    return true;
}

bool TXqReport::SourceFloorImage(QString &ARtf, int FloorIndex, bool AIsShowFireSite)
{
    ARtf.clear();
    QV_CHECK(FFireModel != nullptr);
    QImage picture;
    if (!FFireModel->ExportImageToSourceData(picture, FloorIndex, AIsShowFireSite))
        return false;
    ARtf = ImageToPictText(picture, GoalBox);
    return true;
}

// Works from FReportItemList, so Prepare must have run. ARtf holds the heading even without rows;
// the result tells whether any row was written.
bool TXqReport::ResultReportItemTable(QString &ARtf)
{
    ARtf.clear();
    if (!FPrepared)
        return false;
    const TXqReportParams &params = *FReportParams;
    const bool minutes = params.TbUnits == tbuMinutes;
    const QString header = BlockingTimeHeader(params, FVersion);
    // The run keeps seconds; in a report in minutes 90 becomes 1.5.
    const auto blockTime = [minutes](double ATime) {
        return RealText(RoundTo(minutes ? ATime / 60 : ATime, 4));
    };
    // A factor still below its limit when the run ends keeps the modelling time as its value; the
    // report says it was not reached rather than show that time as if it were computed.
    const double tmodel = FZoneMath != nullptr ? FZoneMath->ModelParams.Tmodel : 0;
    // Compares in seconds, before the conversion to minutes. With a modelling time of 600 s a
    // factor time of 600 counts as not reached, while 599 is printed as a number; a modelling time
    // of 0 switches the test off. The blocking and necessary times go through blockTime directly.
    const auto factorTime = [&blockTime, tmodel](double ATime) {
        return tmodel > 0 && ATime >= tmodel ? QStringLiteral("не достигается") : blockTime(ATime);
    };
    std::vector<QStringList> rows, columns;
    for (const TRoomData *d : std::as_const(FReportItemList)) {
        QStringList cells{d->FullName() + (d->IsOchag ? QStringLiteral(" (очаг)") : QString()),
                          blockTime(d->GetMinOFP_T()), blockTime(d->GetMinOFP_T_Need())};
        for (double t : {d->t_OFP_T, d->t_OFP_L, d->t_OFP_RoO2, d->t_OFP_Roi[1], d->t_OFP_Roi[0],
                         d->t_OFP_Roi[2], d->t_OFP_q})
            cells << factorTime(t);
        AddColumns(columns, cells);
        rows.push_back(cells);
    }
    // The blocking time is written bold.
    const TZoneTableLayout layout =
        ZoneTableLayout(header, columns, ZoneEqualWidths(10, 9000), 20, {false, true});
    const QString row = layout.Row(10, true);
    ARtf = RtfParagraph(header, QStringLiteral("qc\\b"), F1, layout.Size) + row;
    for (const QStringList &cells : rows)
        ARtf +=
            RtfParagraph(TBlockingTimeRows::RowText(cells), QStringLiteral("ql\\b0"), F1, layout.Size) + row;
    return !rows.empty();
}

// The string form, for callers that assemble RTF themselves; WriteResultVisionOfpImages appends
// the same section to a document without the detour through QString.
bool TXqReport::ResultVisionOfpImages(QString &ARtf)
{
    TXqRtfParts parts;
    const bool written = VisionOfpImages(parts);
    ARtf = parts.Text();
    return written;
}

bool TXqReport::WriteResultVisionOfpImages(QByteArray &S)
{
    TXqRtfParts parts;
    if (!VisionOfpImages(parts))
        return false;
    parts.WriteTo(S);
    return true;
}

// Starts a new page for each factor and prints the moments from 0 up to the modelling time, each
// with a picture of every floor. A modelling time of 600 s and a step of 250 s give 0, 250 and 500
// s; the end itself appears when the step divides it. With seven factors that makes 21 pictures
// per floor.
bool TXqReport::VisionOfpImages(TXqRtfParts &ARtf)
{
    ARtf.Clear();
    if (!FReportParams->IncludeVisionOFP || FZoneMath == nullptr || FFireModel == nullptr)
        return false;
    const int floorCount = FFireModel->FloorCount();
    // One painter per floor, because a TVisionOFP holds the background and frame of the floor it
    // drew last; a shared one would have to change floors at every picture. Its constructor throws
    // EQvError when the run does not match the plan.
    std::vector<std::unique_ptr<TVisionOFP>> painters;
    for (int j = 0; j < floorCount; ++j)
        painters.push_back(std::make_unique<TVisionOFP>(FFireModel, true, FZoneMath));
    // A step below one second would never reach the end of the run.
    const int step = std::max(1, FReportParams->VisionOFPStep);
    const int tmodel = FZoneMath->ModelParams.Tmodel;
    bool written = false;
    QImage bitmap(700, 430, QImage::Format_RGB32);
    TXqPictures pictures(GoalBox);
    for (const TVisionFactor &factor : VisionFactors) {
        ARtf.Add(Par(QStringLiteral("\\page Визуализация ОФП: ") + QString::fromUtf16(factor.Title) +
                         QStringLiteral("\\par"),
                     "qc\\b", "fs28"));
        for (int t = 0; t <= tmodel; t += step) {
            ARtf.Add(Par(QString::number(t) + QStringLiteral(" сек"), "ql", "fs24"));
            for (int j = 0; j < floorCount; ++j) {
                // An empty floor leaves the bitmap as it is, so without the fill the picture of
                // the floor before would appear under this floor's name.
                bitmap.fill(Qt::white);
                painters[size_t(j)]->DrawTo(bitmap, factor.Param, FReportParams->VisionOFPBlack, t, j);
                ARtf.Add(QStringLiteral("\\par") + Par(RtfEscape(FFireModel->FloorName(j)), "ql", "fs24") +
                         QStringLiteral("\\par"));
                // The floor is the key, so a picture is compared with that of the same floor one
                // step earlier.
                ARtf.AddPicture(pictures.Picture(j, bitmap));
                ARtf.Add(QStringLiteral("\\par"));
                written = true;
            }
        }
    }
    // Without a single floor just the headings have been gathered, and they are thrown away.
    if (!written)
        ARtf.Clear();
    return written;
}

bool TXqReport::ResultAvgOfpCharts(QString &ARtf)
{
    TXqRtfParts parts;
    const bool written = AvgOfpCharts(parts);
    ARtf = parts.Text();
    return written;
}

bool TXqReport::WriteResultAvgOfpCharts(QByteArray &S)
{
    TXqRtfParts parts;
    if (!AvgOfpCharts(parts))
        return false;
    parts.WriteTo(S);
    return true;
}

// Puts the charts of the averages first and those of the hazard factors after them. False leaves
// ARtf empty, whether the tables are not collected yet or neither list has a chart.
bool TXqReport::AvgOfpCharts(TXqRtfParts &ARtf)
{
    ARtf.Clear();
    if (!FPrepared)
        return false;
    TXqRtfParts a, b;
    // Both lists are built before the test, so charts in the first do not keep the second from
    // being made.
    const bool hasA = ChartList(false, a);
    const bool hasB = ChartList(true, b);
    if (!hasA && !hasB)
        return false;
    // Only the combined charts need the landscape section; the other kinds continue in the page
    // layout of the document.
    if (FReportParams->ChartKind != rgkAllInOne) {
        ARtf.Add(a);
        ARtf.Add(b);
        return true;
    }
    // The landscape section of RtfLandscapeSection: the lists that have charts, a page apart.
    ARtf.Add(QStringLiteral("{\\sect\\sectd\\lndscpsxn\\pgwsxn16840\\pghsxn11901 "));
    // The first list that has charts opens the section, and the page break is written only between
    // two lists, so no blank page arises when one is missing.
    ARtf.Add(hasA ? a : b);
    if (hasA && hasB) {
        ARtf.Add(QStringLiteral("\\page "));
        ARtf.Add(b);
    }
    ARtf.Add(QStringLiteral("\\sect\\sectd} "));
    return true;
}

bool TXqReport::ResultAvgChartList(QString &ARtf)
{
    TXqRtfParts parts;
    const bool written = ChartList(false, parts);
    ARtf = parts.Text();
    return written;
}

bool TXqReport::ResultOfpChartList(QString &ARtf)
{
    TXqRtfParts parts;
    const bool written = ChartList(true, parts);
    ARtf = parts.Text();
    return written;
}

// In the combined mode each quantity gets one chart with the lines of all entries, otherwise each
// table gets charts of its own. The heading is added once a chart is known to exist, so an empty
// list leaves no title behind.
bool TXqReport::ChartList(bool AOfp, TXqRtfParts &ARtf)
{
    ARtf.Clear();
    if (!FReportParams->ShowParamCharts)
        return false;
    QString heading =
        AOfp ? QStringLiteral("Графики развития ОФП") : QStringLiteral("Графики среднеобъемных значений");
    const bool allInOne = FReportParams->ChartKind == rgkAllInOne;
    // Separate charts are captioned by TableCaption, which says whether points are meant; combined
    // charts have no such caption, so the heading says it.
    if (AOfp && allInOne && FReportParams->ReportItem == riCalcPoint)
        heading +=
            FVersion > 1 ? QStringLiteral(" для контрольных точек") : QStringLiteral(" для расчетных точек");
    TXqRtfParts charts;
    bool any = false;
    if (allInOne) {
        // One buffer for the loop: ZmChart clears it on entry, and charts keeps its own copy of
        // the parts.
        TXqRtfParts chart;
        if (AOfp) {
            for (TXQParameter param : OfpParams)
                if (ZmChart(param, chart)) {
                    charts.Add(chart);
                    any = true;
                }
        } else {
            for (TXQParameter param : AvgParams)
                if (ZmChart(param, chart)) {
                    charts.Add(chart);
                    any = true;
                }
        }
    } else {
        // A list is null when its group is switched off; ZmChartList then returns false, as it
        // does for an empty one.
        any = ZmChartList(AOfp ? FOfpTableList.get() : FAvgTableList.get(), charts);
    }
    if (!any)
        return false;
    ARtf.Add(Par(heading + QStringLiteral("\\par") + RtfEmptyLine(), "qc\\b", "fs28"));
    ARtf.Add(charts);
    return true;
}

// Upper limit for the picture on the page, while ChartSize gives the pixels that are drawn. The
// two go together: the compact chart has 330 of the 660 pixels of a single one, and its limit is
// halved too, so that two stand in a row.
int TXqReport::ChartMaxWidth() const
{
    switch (FReportParams->ChartKind) {
    case rgkAllInOne:
        return RtfLandscapePictureMaxWidth; // on landscape pages
    case rgkSinglyCompact:
        return RtfPictureMaxWidth / 2; // two in a row
    default:
        return RtfPictureMaxWidth;
    }
}

QSize TXqReport::ChartSize() const
{
    switch (FReportParams->ChartKind) {
    case rgkAllInOne:
        return {960, 600};
    case rgkSinglyCompact:
        return {330, 220};
    default:
        return {660, 300};
    }
}

bool TXqReport::ResultZmChart(TXQParameter AParam, QString &ARtf)
{
    TXqRtfParts parts;
    const bool written = ZmChart(AParam, parts);
    ARtf = parts.Text();
    return written;
}

// One chart of AParam with the series of every table that includes it. A merged table is drawn
// from its RoomData record alone. False, with ARtf empty, when there are no tables or none of them
// takes the quantity.
bool TXqReport::ZmChart(TXQParameter AParam, TXqRtfParts &ARtf)
{
    ARtf.Clear();
    TXqTableList *list = IsOfpParameter(AParam) ? FOfpTableList.get() : FAvgTableList.get();
    if (TXqTableList::IsEmpty(list))
        return false;
    TGraphicXQ *plan = FFireModel != nullptr ? FFireModel->Ovindra() : nullptr;
    TXqChartGenerator generator(plan, AParam, FZoneMath);
    for (int i = 0; i < list->Count(); ++i) {
        TXQTable *table = list->Items(i);
        if (FReportParams->IncludeParam(AParam, table->RoomData()))
            generator.AddSeriesRoomData(*table->RoomData(), table->FullName(true), false);
    }
    if (generator.IsEmpty())
        return false;
    // The points need the lines in place first. Passing false keeps the lines in the legend, where
    // their titles also get the critical time.
    if (IsOfpParameter(AParam))
        generator.AddRedPointSeries(false);
    QImage bitmap;
    const QSize size = ChartSize();
    generator.Draw(bitmap, size.width(), size.height());
    ARtf.AddPicture(bitmap, ChartMaxWidth());
    ARtf.Add(QStringLiteral("\\par ") + EndNotesRtf(generator.SeriesEndNotes()));
    return true;
}

bool TXqReport::ResultZmChart(TXQTable *ATable, QString &ARtf)
{
    TXqRtfParts parts;
    const bool written = ZmChart(ATable, parts);
    ARtf = parts.Text();
    return written;
}

// Draws one chart for each included quantity of the table's group, each from a single record.
// APictures may be null; when given, it must have been made with ChartMaxWidth, because its own
// width limit applies.
bool TXqReport::ZmChart(TXQTable *ATable, TXqRtfParts &ARtf, TXqPictures *APictures)
{
    ARtf.Clear();
    if (ATable == nullptr || ATable->Count() == 0)
        return false;
    const bool ofp = ATable->IsOfpTable();
    TRoomData *entry = ATable->RoomData();
    TGraphicXQ *plan = FFireModel != nullptr ? FFireModel->Ovindra() : nullptr;
    const TResultChartKind kind = FReportParams->ChartKind;
    const QSize size = ChartSize();
    int drawn = 0;
    QStringList notes;
    for (int i = 0; i < XQParameterCount; ++i) {
        const auto param = TXQParameter(i);
        if (IsOfpParameter(param) != ofp || !FReportParams->IncludeParam(param, entry))
            continue;
        TXqChartGenerator generator(plan, param, FZoneMath);
        generator.AddSeriesRoomData(*entry, QString(), false);
        // Passing true puts the critical value in the legend in place of the line, which needs no
        // name on a chart of one entry.
        if (ofp)
            generator.AddRedPointSeries(true);
        QImage bitmap;
        generator.Draw(bitmap, size.width(), size.height());
        if (APictures != nullptr)
            ARtf.AddPicture(APictures->Picture(int(param), bitmap));
        else
            ARtf.AddPicture(bitmap, ChartMaxWidth());
        ++drawn;
        // Charts standing in one row share the notes below it, so each note is led by the title of
        // its chart.
        for (const QString &note : generator.SeriesEndNotes())
            notes << XqChartTitle(param) + QStringLiteral(". ") + note;
        // A row of charts is followed by what its series' ends mean.
        if (kind == rgkSinglyWide || (kind == rgkSinglyCompact && drawn % 2 == 0)) {
            ARtf.Add(QStringLiteral("\\par ") + EndNotesRtf(notes));
            notes.clear();
        }
    }
    // An odd last chart has not closed its row yet: of three compact charts the second ends its
    // row in the loop and the third ends here.
    if (kind == rgkSinglyCompact && drawn % 2 == 1)
        ARtf.Add(QStringLiteral("\\par ") + EndNotesRtf(notes));
    return drawn > 0;
}

bool TXqReport::ResultZmChartList(TXqTableList *ATableList, QString &ARtf)
{
    TXqRtfParts parts;
    const bool written = ZmChartList(ATableList, parts);
    ARtf = parts.Text();
    return written;
}

bool TXqReport::ZmChartList(TXqTableList *ATableList, TXqRtfParts &ARtf)
{
    ARtf.Clear();
    if (!FPrepared || TXqTableList::IsEmpty(ATableList))
        return false;
    bool written = false;
    TXqRtfParts chart;
    // Shared by all tables of the list, so a chart that looks the same as the one of the same
    // quantity in the table before is not encoded again.
    TXqPictures pictures(ChartMaxWidth());
    for (int i = 0; i < ATableList->Count(); ++i) {
        TXQTable *table = ATableList->Items(i);
        // A table without charts gets no caption either; chart is cleared by each call, so nothing
        // is carried over.
        if (!ZmChart(table, chart, &pictures))
            continue;
        ARtf.Add(Par(TableCaption(*table) + QStringLiteral("\\par"), "ql\\b", "fs24"));
        ARtf.Add(chart);
        ARtf.Add(RtfEmptyLine());
        written = true;
    }
    return written;
}

// Joins the value tables of a list, each under its caption; a table that yields nothing leaves no
// caption. A list that was not collected is null and is treated as empty.
bool TXqReport::ResultZmTableList(TXqTableList *ATableList, QString &ARtf)
{
    ARtf.clear();
    if (!FPrepared || TXqTableList::IsEmpty(ATableList))
        return false;
    bool written = false;
    QString text;
    for (int i = 0; i < ATableList->Count(); ++i) {
        TXQTable *table = ATableList->Items(i);
        if (!ResultZmTable(table, text))
            continue;
        ARtf += Par(TableCaption(*table) + QStringLiteral("\\par"), "ql\\b", "fs24") + text + RtfEmptyLine();
        written = true;
    }
    return written;
}

// FIndexList must hold at least one entry. The first decides between rooms and points for all of
// them, as CollectTables puts one kind of entry into a list. The wording for points depends on the
// report version.
QString TXqReport::TableCaption(const TXQTable &ATable) const
{
    const bool several = ATable.FIndexList.size() > 1;
    QString caption;
    if (ATable.FIndexList.first()->IsCalcPoint) {
        if (FVersion > 1)
            caption =
                several ? QStringLiteral("Для контрольных точек ") : QStringLiteral("Для контрольной точки ");
        else
            caption =
                several ? QStringLiteral("Для расчетных точек ") : QStringLiteral("Для расчетной точки ");
    } else {
        caption = several ? QStringLiteral("Для помещений ") : QStringLiteral("Для помещения ");
    }
    return caption + RtfEscape(ATable.FullName(false)) + QStringLiteral(": ");
}

// Chooses the method by the kind of the table. Both cast the items without a test and rely on
// ATable being non-null, so tables should come through here.
bool TXqReport::ResultZmTable(TXQTable *ATable, QString &ARtf)
{
    ARtf.clear();
    if (ATable == nullptr || ATable->Count() == 0)
        return false;
    return ATable->IsOfpTable() ? ResultOfpTable(ATable, ARtf) : ResultAvgTable(ATable, ARtf);
}

bool TXqReport::ResultOfpTable(TXQTable *ATable, QString &ARtf)
{
    ARtf.clear();
    if (!FPrepared || !FReportParams->IncludeOFPParams)
        return false;
    // Decides the cell count, the last heading and the last value together; if the three disagree,
    // the columns shift against their headings. The RoomData record speaks for the merged entries.
    const bool withQ = FReportParams->IncludeParam(prOFP_q, ATable->RoomData());
    const int cells = withQ ? 8 : 7;
    QString header = OfpHeaderStart;
    if (withQ)
        header += QStringLiteral(" Тепловое излучение, Вт*м{\\super -2}\\cell");
    std::vector<QStringList> columns;
    for (int i = 0; i < ATable->Count(); ++i) {
        const auto *item = static_cast<const TOfpItemTable *>(ATable->Items(i));
        QStringList values{item->StepFromTo(), item->OFP_T,    item->OFP_L,   item->OFP_RoO2,
                           item->OFP_Roi1,     item->OFP_Roi2, item->OFP_Roi3};
        if (withQ)
            values << item->OFP_q;
        AddColumns(columns, values);
    }
    const TZoneTableLayout layout = ZoneTableLayout(header, columns, ZoneEqualWidths(cells, 9000));
    ARtf = RtfParagraph(header, QStringLiteral("qc\\b"), F1, layout.Size) + layout.Row(30, true);
    const QString row = layout.Row(10, true);
    for (int i = 0; i < ATable->Count(); ++i) {
        // columns is indexed by column first, so cell c of row i is columns[c][i].
        QString text = QStringLiteral("{\\pard\\ql\\") + layout.Size + QStringLiteral("\\f1 ");
        for (int c = 0; c < cells; ++c)
            text += CellText(columns[size_t(c)][i]);
        ARtf += text + QStringLiteral("}") + row;
    }
    return ATable->Count() > 0;
}

// The columns vary with the entry: cells counts the time column plus the included quantities, and
// a count of 1 means that nothing is left to show beside the time.
bool TXqReport::ResultAvgTable(TXQTable *ATable, QString &ARtf)
{
    ARtf.clear();
    if (!FPrepared)
        return false;
    const TRoomData *entry = ATable->RoomData();
    bool include[std::size(AvgParams)];
    int cells = 1;
    for (size_t i = 0; i < std::size(AvgParams); ++i) {
        include[i] = FReportParams->IncludeParam(AvgParams[i], entry);
        cells += include[i] ? 1 : 0;
    }
    if (cells == 1)
        return false;
    // In the order of AvgParams, which include follows as well. The second title depends on
    // whether the entry has a fire.
    const QString titles[] = {
        QStringLiteral("Площадь очага пожара, м{\\super 2}\\cell "),
        entry->IsAnyOchag() ? QStringLiteral("Производительность конвективной колонки, кг/с.\\cell ")
                            : QStringLiteral("Поступление нагретого газа в зону II, кг/с.\\cell "),
        QStringLiteral(
            "Среднеобъемная плотность газовой среды в зоне нагретых газов, кг/м{\\super 3}\\cell "),
        QStringLiteral("Среднеобъемная температура, K\\cell "),
        QStringLiteral("Координата нижней границы зоны нагретых газов, м.\\cell "),
        QStringLiteral("Расход газов через проемы, кг/с.\\cell "),
        QStringLiteral("Расход через систему дымоудаления, кг/с.\\cell "),
    };
    QString header = QStringLiteral("Время, c.\\cell ");
    for (size_t i = 0; i < std::size(AvgParams); ++i)
        if (include[i])
            header += titles[i];
    // Narrow tables take half the width: the time and three quantities make 4 cells and get 4500,
    // a fourth quantity makes 5 and gets 9000.
    const int width = cells > 4 ? 9000 : 4500;
    std::vector<QStringList> rows, columns;
    for (int r = 0; r < ATable->Count(); ++r) {
        const auto *item = static_cast<const TAvgItemTable *>(ATable->Items(r));
        const QString *values[] = {&item->Fp, &item->Gk, &item->Ro2, &item->T2,
                                   &item->Yk, &item->Gm, &item->Gd};
        QStringList texts{item->StepFromTo()};
        for (size_t i = 0; i < std::size(AvgParams); ++i)
            if (include[i])
                texts << *values[i];
        AddColumns(columns, texts);
        rows.push_back(texts);
    }
    const TZoneTableLayout layout = ZoneTableLayout(header, columns, ZoneEqualWidths(cells, width));
    ARtf = RtfParagraph(header, QStringLiteral("qc\\b"), F1, layout.Size) + layout.Row(30, true);
    const QString row = layout.Row(10, true);
    for (const QStringList &texts : rows) {
        QString text;
        for (const QString &t : texts)
            text += CellText(t);
        ARtf += RtfParagraph(text, QStringLiteral("ql"), F1, layout.Size) + row;
    }
    return ATable->Count() > 0;
}

// ShowParamTables governs the printed tables alone. CollectTables fills the lists regardless of
// it, since the charts are drawn from them too.
bool TXqReport::ResultOfpTableList(QString &ARtf)
{
    ARtf.clear();
    if (!FReportParams->ShowParamTables)
        return false;
    QString tables;
    if (!ResultZmTableList(FOfpTableList.get(), tables))
        return false;
    ARtf = Par(QStringLiteral("Таблицы значений ОФП\\par"), "qc\\b", "fs28") + RtfEmptyLine() + tables;
    return true;
}

bool TXqReport::ResultAvgTableList(QString &ARtf)
{
    ARtf.clear();
    if (!FReportParams->ShowParamTables)
        return false;
    // The tables are built before the heading, so that no title stands above an empty list.
    QString tables;
    if (!ResultZmTableList(FAvgTableList.get(), tables))
        return false;
    ARtf = Par(QStringLiteral("Таблицы среднеобъемных значений\\par"), "qc\\b", "fs28") + RtfEmptyLine() +
           tables;
    return true;
}

// Looks at entry 0 of the fire room. A run without a valid fire room or without that entry gives
// 0, which makes SourceGoreniaTable leave out the row.
double TXqReport::MaxFpValue() const
{
    if (FZoneMath == nullptr || FZoneMath->ochag_room < 0 ||
        FZoneMath->ochag_room >= int(FZoneMath->Room.size()))
        return 0;
    const TRoom &room = *FZoneMath->Room[size_t(FZoneMath->ochag_room)];
    if (room.FDataList.empty() || room.FDataList[0] == nullptr)
        return 0;
    const TiParamsArray &points = room.FDataList[0]->iParams_res;
    // Reads from the end, so the result is the last positive value: 0, 3, 8, 0 gives 8. It is also
    // the largest as long as the values do not fall before that point.
    for (auto it = points.rbegin(); it != points.rend(); ++it)
        if (it->Fp > 0)
            return it->Fp;
    // Nothing burnt yet: no area to report.
    return 0;
}
