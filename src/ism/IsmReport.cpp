/*
 * Builds the RTF text of an evacuation report from a plan's persons, rooms, openings, stairs and
 * stored movement results. GenerateBody drives the work: it hands one string buffer to the section
 * methods in turn, and what a section wrote reaches the stream only if its method returned true.
 * The sections either join table rows from cell text and row definitions or turn a drawn picture
 * into RTF. Inspector statistics are gathered once by FillInfoList, or supplied through
 * SetInfoList, and then shared by the inspector table and the congestion verdict. The model is
 * held by plain pointer and must outlive the report. Times stay in seconds until IsmMinutes prints
 * them.
 */
#include "ism/IsmReport.h"

#include "base/FloatUtils.h"
#include "base/UtoRTF.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "ism/DensityMap.h"
#include "ism/IsmChart.h"
#include "ism/IsmReportParams.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "plan/u_XqIsmClasses.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_UnionModel.h"

#include <QColor>
#include <QMap>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

// Alignment in RTF belongs to the whole paragraph, and \cell ends that paragraph. So each constant
// aligns the text written before it, not the cell that follows.
const QString kIsmCellLeft = QStringLiteral("\\ql\\cell ");
const QString kIsmCellCentre = QStringLiteral("\\qc\\cell ");

// A data row of n equal bordered columns over 9000 twips.
QString IsmRow(const QString &ACells, int AColumns)
{
    // ACells must already hold AColumns closed cells with their text escaped. The braces keep the
    // font size inside the row, and the row definition comes after the cells.
    return QStringLiteral("{\\pard\\fs20 ") + ACells + QStringLiteral("}") +
           RtfTableRow(AColumns, 1, {}, 9000, false);
}

QString IsmHeader(const QString &AHeader, int AColumns)
{
    // AHeader brings its own braces, formatting and \cell marks, so only the row definition is
    // added. The number of marks in it has to agree with AColumns.
    return AHeader + RtfTableRow(AColumns, 1, {}, 9000, false);
}

QString IsmMinutes(double ASeconds)
{
    // 90 s becomes 1.5 before YvNum formats it.
    return YvNum(ASeconds / 60);
}

QString IsmPicture(const QImage &APicture)
{
    return BitmapToRtfPict(APicture, true);
}

} // namespace

// The base class is built before the constructor body runs, so a null model has to be handled here
// in the initialiser, ahead of the assertion below.
TIsmReport::TIsmReport(TFireModel *AModel, TIsmReportParams *AReportParams, quint16 AVersion)
    : TYVReportCommon(TYvReportModel(AModel != nullptr ? AModel->Hollant() : nullptr), AVersion),
      FModel(AModel), FReportParams(AReportParams)
{
    QV_ASSERT(AModel != nullptr && !AModel->IsmModelNil(),
              "IsmReport: нет модели индивидуально-поточной эвакуации");
    // FReportParams is the pointer the code reads in both cases. FSelfParams owns the object only
    // when the caller gave none; options passed in by the caller must live as long as the report.
    if (FReportParams == nullptr) {
        FSelfParams = std::make_unique<TIsmReportParams>();
        FReportParams = FSelfParams.get();
    }
}

// Defined here because the header only forward-declares the types held by unique_ptr, and
// destroying them needs the complete types.
TIsmReport::~TIsmReport() = default;

// ---- Statistics ---------------------------------------------------------------------------------

bool TIsmReport::FillInfoList()
{
    // A flag, not the emptiness of the list, marks the work as done. A plan without inspectors is
    // not scanned again, and an empty list given to SetInfoList stays in force.
    if (!FInfoListFilled) {
        FInfoListFilled = true;
        TGraphicXQ *plan = FModel->Ovindra();
        TXqInspectorList &inspectors = plan->InspectorList();
        TXqPersonList &persons = plan->PersonList();
        const int personCount = persons.InCalcCount();
        for (int i = 0; i < inspectors.InCalcCount(); ++i) {
            auto info = std::make_unique<TIsmInspectorInfo>(inspectors.GetItemInCalc(i), 0);
            // Each inspector is offered every person in the calculation, so the cost is inspectors
            // times persons. This is the reason for keeping the result.
            for (int n = 0; n < personCount; ++n)
                info->AddInfoByMMGroupSquare(persons.GetItemInCalc(n));
            FInfoList.push_back(std::move(info));
        }
    }
    return !FInfoList.empty();
}

// Takes ownership of the list. Marking it filled stops FillInfoList from adding the plan's
// inspectors to it, and the negative maximum makes MaxCongestionTimeMin compute again from the new
// list.
void TIsmReport::SetInfoList(std::vector<std::unique_ptr<TIsmInspectorInfo>> AList)
{
    FInfoList = std::move(AList);
    FInfoListFilled = true;
    FMaxCongestionTimeMin = -1;
}

double TIsmReport::MaxCongestionTimeMin()
{
    // A negative value means "not computed yet". The search starts from 0, so a computed result is
    // never negative and a plan without inspectors gives 0 minutes.
    if (FMaxCongestionTimeMin < 0) {
        double worst = 0;
        FillInfoList();
        for (const auto &info : FInfoList)
            worst = std::max(worst, info->Total().MaxCrowding);
        // MaxCrowding is in seconds: a worst case of 330 s is stored as 5.5 minutes.
        FMaxCongestionTimeMin = worst / 60;
    }
    return FMaxCongestionTimeMin;
}

bool TIsmReport::MaxCongestionTimeFit()
{
    // The limit itself does not pass: 359 s fits, while 360 s gives exactly 6 and does not.
    return MaxCongestionTimeMin() < 6;
}

bool TIsmReport::FillPersonCountInfo(bool AUseRoom)
{
    if (FPersonCountInfo == nullptr) {
        FPersonCountInfo = std::make_unique<TYvPersonCountInfo>();
        TGraphicXQ *plan = FModel->Ovindra();
        TXqPersonList &persons = plan->PersonList();
        for (int i = 0; i < persons.InCalcCount(); ++i) {
            const TXqPerson *person = persons.GetItemInCalc(i);
            // Room 0 stands for "no room": it stays when AUseRoom is false or when the start
            // position lies in no room.
            quint32 roomID = 0;
            if (AUseRoom && !FModel->OvindraNil()) {
                if (const TGraphicRoom *room =
                        plan->Rooms.ObjectInPoint(person->StartPos(), person->Floor(), false))
                    roomID = room->UnionRoom() != nullptr ? room->UnionRoom()->ID() : room->ID();
            }
            FPersonCountInfo->Collect(person->Floor(), roomID, 1, person->SquareProj(), person->MMGroup());
        }
    }
    return FPersonCountInfo->Total() > 0;
}

QString TIsmReport::MMGroupLongName(int AMMGroup)
{
    // The leading :: is needed. Inside the class the plain name means the member GetMMGroupName,
    // which itself calls this method.
    QString name = ::GetMMGroupName(AMMGroup, true);
    const qsizetype bracket = name.indexOf(QLatin1Char('('));
    // The bracket and all after it go first, then the spaces left at the end: "Abc (def)" becomes
    // "Abc". A name without a bracket loses only trailing spaces.
    if (bracket >= 0)
        name.truncate(bracket);
    while (!name.isEmpty() && name.back().isSpace())
        name.chop(1);
    return name;
}

QString TIsmReport::GetMMGroupName(int AMMGroup)
{
    return MMGroupLongName(AMMGroup);
}

QString TIsmReport::PersonPlace(const TXqPerson *APerson) const
{
    const TGraphicRoom *room =
        FModel->Ovindra()->Rooms.ObjectInPoint(APerson->StartPos(), APerson->Floor(), false);
    // The returned text is ready for RTF: both names are escaped here, so callers must not escape
    // the result again.
    if (room == nullptr)
        return QStringLiteral("-");
    return RtfEscape(room->Name()) + QLatin1Char('/') + RtfEscape(FModel->FloorName(APerson->Floor()));
}

QString TIsmReport::PersonGroupName(const TXqPerson *APerson) const
{
    return APerson->PersonGroup() != nullptr ? RtfEscape(APerson->PersonGroup()->Name())
                                             : QStringLiteral("-");
}

QList<int> TIsmReport::SchemeSeconds()
{
    // History records are indexed by second, so the last second is the count less one. With 121
    // records and the default options the step is 120 / 4 = 30, giving 0, 30, 60, 90 and 120. With
    // no records the index is -1 and the list comes back empty.
    const int h = FModel->Ovindra()->PersonList().MaxHistoryCount() - 1;
    return FReportParams->StepResultSeconds(h);
}

// ---- Source data ----------------------------------------------------------------------------

bool TIsmReport::SourceTablePersonByRoom(QString &ARtf)
{
    ARtf.clear();
    TGraphicXQ *plan = FModel->Ovindra();
    TXqPersonList &persons = plan->PersonList();
    // Accumulators per floor and per room; rooms keep the plan's order within their floor.
    std::map<int, std::unique_ptr<TIsmInspectorInfo>> floors;
    std::map<const TGraphicRoom *, std::unique_ptr<TIsmInspectorInfo>> rooms;
    // Finds the accumulator for a key and creates it when the key is first met. The map slot
    // starts as a null pointer, and the new object has no inspector because it only sums up
    // persons.
    const auto accumulator = [](auto &AMap, auto AKey) -> TIsmInspectorInfo & {
        auto &slot = AMap[AKey];
        if (slot == nullptr)
            slot = std::make_unique<TIsmInspectorInfo>(nullptr, 0);
        return *slot;
    };
    for (int i = 0; i < persons.InCalcCount(); ++i) {
        const TXqPerson *person = persons.GetItemInCalc(i);
        const TGraphicRoom *room = plan->Rooms.ObjectInPoint(person->StartPos(), person->Floor(), false);
        // A person whose start position is in no room is left out of the room rows and of the
        // floor totals alike. If that holds for everybody, the table is not written.
        if (room == nullptr)
            continue;
        TIsmInspectorInfoItem item;
        item.PersonIndex = -1;
        item.MMGroup = person->MMGroup();
        item.SquareProj = person->SquareProj();
        item.PersonCount = 1;
        item.StartEvacTime = person->ModelDelay();
        item.MaxCrowding = 0;
        // The same item goes to both accumulators, so the floor line is built from the same
        // persons as the room rows.
        accumulator(floors, person->Floor()).AddInfo(item);
        accumulator(rooms, room).AddInfo(item);
    }
    if (floors.empty())
        return false;
    // Gives one line per item, as "count - group/area". The \line break starts a new line while
    // staying inside the same table cell.
    const auto lines = [this](const TIsmInspectorInfo &AInfo) {
        QStringList result;
        for (const TIsmInspectorInfoItem &item : AInfo.Items())
            result << QString::number(item.PersonCount) + QStringLiteral(" - ") +
                          ::GetMMGroupName(item.MMGroup, false) + QLatin1Char('/') + YvNum(item.SquareProj);
        return result.join(QStringLiteral("\\line "));
    };
    ARtf +=
        IsmHeader(QStringLiteral("{\\pard\\qc\\fs20\\b Помещение\\cell Количество людей, чел\\cell Группа по "
                                 "общему признаку / Площадь горизонтальной проекции, м2/чел\\cell Время "
                                 "начала эвакуации (наименьшее), мин\\cell}"),
                  4);
    for (const auto &[floor, floorInfo] : floors) {
        // The floor name takes a one-column row of its own, as wide as the four-column rows below
        // it.
        ARtf += QStringLiteral("{\\pard\\qc\\fs20 ") + RtfEscape(FModel->FloorName(floor)) +
                QStringLiteral("\\cell}") + RtfTableRow(1, 1, {}, 9000, false);
        // The rooms map is ordered by pointer, which says nothing about the plan, so the rows
        // follow the plan's room list and the map is used only for lookup.
        for (int r = 0; r < plan->Rooms.Count(); ++r) {
            const TGraphicRoom *room = plan->Rooms.GetItem(r);
            const auto it = rooms.find(room);
            if (it == rooms.end() || !room->InFloor(floor))
                continue;
            const TIsmInspectorInfoItem total = it->second->Total();
            ARtf += IsmRow(RtfEscape(room->Name()) + kIsmCellLeft + QString::number(total.PersonCount) +
                               kIsmCellCentre + lines(*it->second) + kIsmCellLeft +
                               IsmMinutes(total.StartEvacTime) + kIsmCellCentre,
                           4);
            // A printed room is removed, so a room that belongs to several floors appears once,
            // under the lowest listed floor it is in. The iterator is invalid after this and is
            // not used again.
            rooms.erase(it);
        }
        ARtf += IsmRow(QStringLiteral("Итого на этаже") + kIsmCellLeft +
                           QString::number(floorInfo->Total().PersonCount) + kIsmCellCentre +
                           lines(*floorInfo) + kIsmCellLeft + QStringLiteral("-") + kIsmCellCentre,
                       4);
    }
    ARtf += QStringLiteral("\\par ");
    return true;
}

bool TIsmReport::SourceTablePerson(QString &ARtf)
{
    ARtf.clear();
    TXqPersonList &persons = FModel->Ovindra()->PersonList();
    if (persons.InCalcCount() == 0)
        return false;
    ARtf += IsmHeader(QStringLiteral("{\\pard\\qc\\fs20\\b Человек\\cell Группа\\cell Начальное положение "
                                     "(помещение/этаж)\\cell Группа мобильности\\cell Площадь горизонтальной "
                                     "проекции, м2/чел\\cell Время начала эвакуации, мин\\cell}"),
                      6);
    // Each row must close exactly six cells, in the order of the header above. A change to the
    // columns has to be made in the header text, in the row and in both counts.
    for (int i = 0; i < persons.InCalcCount(); ++i) {
        const TXqPerson *p = persons.GetItemInCalc(i);
        ARtf += IsmRow(RtfEscape(p->Name()) + kIsmCellLeft + PersonGroupName(p) + kIsmCellCentre +
                           PersonPlace(p) + kIsmCellCentre + ::GetMMGroupName(p->MMGroup(), false) +
                           kIsmCellCentre + YvNum(p->SquareProj()) + kIsmCellCentre +
                           IsmMinutes(p->ModelDelay()) + kIsmCellCentre,
                       6);
    }
    ARtf += QStringLiteral("\\par ");
    return true;
}

bool TIsmReport::SourceTableRoom(QString &ARtf)
{
    ARtf.clear();
    TGraphicXQ *plan = FModel->Ovindra();
    if (plan->Rooms.InCalcCount() == 0)
        return false;
    ARtf += IsmHeader(
        QStringLiteral("{\\pard\\qc\\fs20\\b Помещение\\cell Площадь, м2\\cell Высота, м\\cell }"), 3);
    for (int i = 0; i < plan->Rooms.InCalcCount(); ++i) {
        const TGraphicRoom *room = plan->Rooms.GetItemInCalc(i);
        // Area comes from the plan's own calculation, while height is read straight from the room.
        ARtf += IsmRow(RtfEscape(room->Name()) + kIsmCellLeft + YvNum(plan->GetSForRoom(room, false)) +
                           kIsmCellCentre + YvNum(room->Height) + kIsmCellCentre,
                       3);
    }
    ARtf += QStringLiteral("\\par ");
    return true;
}

bool TIsmReport::SourceTableDoor(QString &ARtf)
{
    ARtf.clear();
    TGraphicXQ *plan = FModel->Ovindra();
    for (int i = 0; i < plan->Doors.Count(); ++i) {
        TGraphicDoor *door = plan->Doors.GetItem(i);
        // Only unblocked doors and openings are listed. Those for which the plan finds no
        // adjoining places or gives an empty name are dropped below.
        if ((door->ProemType != ptDoor && door->ProemType != ptOpening) || door->IsBlocked())
            continue;
        TXqGraphicObject *places[2] = {nullptr, nullptr};
        if (!plan->PlacesInDoor(door, places))
            continue;
        const QString name = plan->DoorFullName(door, false);
        if (name.isEmpty())
            continue;
        // The header is written with the first opening that passes the checks. ARtf therefore
        // stays empty when none does, and the test after the loop relies on that.
        if (ARtf.isEmpty())
            ARtf += IsmHeader(
                QStringLiteral("{\\pard\\qc\\fs20\\b Проем\\cell Ширина, м\\cell Высота, м\\cell }"), 3);
        ARtf += IsmRow(RtfEscape(name) + kIsmCellLeft + YvNum(door->Width) + kIsmCellCentre +
                           YvNum(door->Height) + kIsmCellCentre,
                       3);
    }
    if (ARtf.isEmpty())
        return false;
    ARtf += QStringLiteral("\\par ");
    return true;
}

bool TIsmReport::SourceTableStair(QString &ARtf)
{
    ARtf.clear();
    TGraphicXQ *plan = FModel->Ovindra();
    TStairList &stairs = plan->StairList();
    TEntryList &entries = plan->EntryList();
    if (stairs.InCalcCount() == 0 && entries.InCalcCount() == 0)
        return false;
    ARtf += IsmHeader(
        QStringLiteral("{\\pard\\qc\\fs20\\b Наименование\\cell Ширина, м\\cell Длина, м\\cell Угол "
                       "наклона (в градусах)\\cell }"),
        4);
    // Ramps and flights are numbered separately in list order: a flight, a ramp and a flight
    // become flight 1, ramp 1 and flight 2.
    int ramps = 0;
    int flights = 0;
    for (int i = 0; i < stairs.InCalcCount(); ++i) {
        const TStairWay *w = stairs.GetItemInCalc(i);
        const QString name = dynamic_cast<const TRamp *>(w) != nullptr
                                 ? QStringLiteral("Пандус %1").arg(++ramps)
                                 : QStringLiteral("Лестничный марш %1").arg(++flights);
        // The slope is the arctangent of height over length, in degrees: 1.5 m over 3 m gives
        // about 26.6. A zero length would divide by zero, so it yields 0 instead.
        const double angle = w->PLength() > 0 ? std::atan(w->Height() / w->PLength()) * 180 / M_PI : 0;
        ARtf += IsmRow(name + kIsmCellLeft + YvNum(w->Width()) + kIsmCellCentre + YvNum(w->PLength()) +
                           kIsmCellCentre + FormatFloat(QStringLiteral("0.#"), angle) + kIsmCellCentre,
                       4);
    }
    // Landings share the table with the stairs but have no slope, hence the dash in the last
    // column.
    for (int i = 0; i < entries.InCalcCount(); ++i) {
        const TEntryWay *e = entries.GetItemInCalc(i);
        ARtf += IsmRow(QStringLiteral("Площадка ") + RtfEscape(e->Name()) + kIsmCellLeft + YvNum(e->Width()) +
                           kIsmCellCentre + YvNum(e->Length()) + kIsmCellCentre + QStringLiteral("-") +
                           kIsmCellCentre,
                       4);
    }
    ARtf += QStringLiteral("\\par ");
    return true;
}

void TIsmReport::DrawMMGroupLegend(QImage &APicture, const QSet<int> &AGroups)
{
    const TISMParams &params = GlobalState().ISMParams();
    // One line per colour, in the order of the groups.
    QList<int> colours;
    // Keyed by colour, so groups with the same colour share one legend line with their names
    // joined by commas. The separate list keeps the order in which colours first appear, which the
    // map would replace by numeric order.
    QMap<int, QString> lines;
    for (int group = 1; group <= 8; ++group) {
        if (!AGroups.contains(group))
            continue;
        const int colour = MMGroupColor(params, group);
        // A negative value means the group has no colour, so it gets no legend line.
        if (colour < 0)
            continue;
        if (!lines.contains(colour)) {
            colours << colour;
            lines[colour] = QStringLiteral("-  ") + MMGroupLongName(group);
        } else
            lines[colour] += QStringLiteral(", ") + MMGroupLongName(group);
    }
    // Without a colour to explain or a picture to extend, APicture is left as it was.
    if (colours.isEmpty() || APicture.isNull())
        return;
    const int oldHeight = APicture.height();
    // Each legend line takes 15 pixels: a picture 400 high with three colours grows to 445. A new
    // image is needed because the legend goes below the old content.
    QImage grown(APicture.width(), oldHeight + 15 * int(colours.size()), QImage::Format_RGB32);
    grown.fill(Qt::white);
    QPainter canvas(&grown);
    canvas.drawImage(0, 0, APicture);
    canvas.setFont(QFont(QStringLiteral("Arial"), 8));
    for (int k = 0; k < colours.size(); ++k) {
        const int y = oldHeight + 15 * k;
        const int c = colours[k];
        // Both corner points belong to the rectangle, so the swatch is 21 by 10 pixels and fits
        // within its 15-pixel line.
        canvas.fillRect(QRect(QPoint(30, y + 3), QPoint(50, y + 12)),
                        QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        canvas.setPen(Qt::black);
        // The width is kept at 1 or more, so a picture narrower than the text offset does not give
        // an empty or negative rectangle.
        canvas.drawText(QRect(60, y, std::max(1, grown.width() - 60), 15), Qt::AlignLeft | Qt::AlignVCenter,
                        lines[c]);
    }
    // Painting has to end before the image is handed over, so that APicture receives a finished
    // image with no painter still open on it.
    canvas.end();
    APicture = grown;
}

bool TIsmReport::SourceImageFloor(QString &ARtf, int AT, bool AShowLegend)
{
    ARtf.clear();
    TGraphicXQ *plan = FModel->Ovindra();
    TXqPersonList &persons = plan->PersonList();
    // An ordered set lists each floor once and in ascending order, however many persons stand on
    // it.
    std::set<int> floors;
    std::map<int, QSet<int>> groups;
    for (int i = 0; i < persons.Count(); ++i) {
        const TXqPerson *p = persons.GetItem(i);
        const TXqHistoryList &h = p->History();
        // A person without history has no known position at any second and adds neither a floor
        // nor a group.
        if (h.isEmpty())
            continue;
        // The floor is the one the person is on at that second, not the starting floor, so the set
        // of pictures changes as people move down. A negative second is looked up as 0.
        const int floor = h.ItemByIndex(std::max(AT, 0)).FloorIndex;
        floors.insert(floor);
        if (p->MMGroup() > 0)
            groups[floor].insert(p->MMGroup());
    }
    if (floors.empty())
        return false;
    for (const int floor : floors) {
        QImage picture;
        // A floor whose picture can't be made is passed over, and the others are still written.
        if (!FModel->ExportImage(picture, floor, dtHollant, true, true, true, 0, false, AT))
            continue;
        // The legend names only groups present on this floor at this second. If nobody there has a
        // group, the set is empty and the picture stays unchanged.
        if (AShowLegend)
            DrawMMGroupLegend(picture, groups[floor]);
        if (!ARtf.isEmpty())
            ARtf += QStringLiteral("\\par ");
        // With a single floor the caption is left out.
        if (floors.size() > 1)
            ARtf += RtfParagraph(RtfEscape(FModel->FloorName(floor)) + QStringLiteral("\\par"),
                                 QStringLiteral("qc\\b"), QString(), QString());
        ARtf += IsmPicture(picture);
    }
    ARtf += QStringLiteral("\\par ");
    return true;
}

// ---- Results --------------------------------------------------------------------------------

bool TIsmReport::ResultTableInspector(QString &ARtf)
{
    ARtf.clear();
    if (!FillInfoList())
        return false;
    ARtf += IsmHeader(
        QStringLiteral("{\\pard\\qc\\fs20\\b Расчетная точка\\cell Количество людей, чел\\cell Время "
                       "скопления, мин\\cell Время эвакуации (с учетом времени начала эвакуации), "
                       "мин\\cellВремя начала эвакуации (наименьшее), мин\\cell}"),
        5);
    for (const auto &info : FInfoList) {
        const TIsmInspectorInfoItem total = info->Total();
        const QString name = RtfEscape(info->Inspector()->Name());
        // An inspector with no persons counted still gets a row, with dashes for its four values.
        if (total.PersonCount == 0) {
            ARtf += IsmRow(
                name + kIsmCellLeft + QStringLiteral("-\\qc\\cell -\\qc\\cell -\\qc\\cell -\\qc\\cell"), 5);
            continue;
        }
        QStringList lines;
        for (const TIsmInspectorInfoItem &item : info->Items())
            lines << QString::number(item.PersonCount) + QStringLiteral(" - ") +
                         ::GetMMGroupName(item.MMGroup, false);
        ARtf += IsmRow(name + kIsmCellLeft + lines.join(QStringLiteral("\\line ")) + kIsmCellLeft +
                           IsmMinutes(total.MaxCrowding) + kIsmCellCentre + IsmMinutes(total.t) +
                           kIsmCellCentre + IsmMinutes(total.StartEvacTime) + kIsmCellCentre,
                       5);
    }
    ARtf += QStringLiteral("\\par ");
    return true;
}

bool TIsmReport::ResultTablePerson(QString &ARtf)
{
    ARtf.clear();
    TGraphicXQ *plan = FModel->Ovindra();
    TXqPersonList &persons = plan->PersonList();
    if (persons.InCalcCount() == 0)
        return false;
    ARtf += IsmHeader(QStringLiteral("{\\pard\\qc\\fs20\\b Человек\\cell Группа\\cell Начальное положение "
                                     "(помещение/этаж)\\cell Время эвакуации/время скопления по расчетным "
                                     "точкам\\cell Время начала эвакуации, мин\\cell Общее время эвакуации, "
                                     "мин\\cell}"),
                      6);
    TXqInspectorList &inspectors = plan->InspectorList();
    for (int i = 0; i < persons.InCalcCount(); ++i) {
        const TXqPerson *p = persons.GetItemInCalc(i);
        QStringList lines;
        for (int k = 0; k < inspectors.Count(); ++k) {
            // A fresh accumulator for each pair of person and inspector makes the total describe
            // this person alone. A false result from AddInfoByPerson means there is nothing to
            // show for the pair.
            TIsmInspectorInfo info(inspectors.GetItem(k), 0);
            if (!info.AddInfoByPerson(p))
                continue;
            const TIsmInspectorInfoItem total = info.Total();
            lines << RtfEscape(inspectors.GetItem(k)->Name()) + QStringLiteral(" - ") + IsmMinutes(total.t) +
                         QLatin1Char('/') + IsmMinutes(std::max(total.MaxCrowding, 0.0));
        }
        // A person that never got out has no evacuation time.
        const double evac = p->EvacTime();
        ARtf += IsmRow(RtfEscape(p->Name()) + kIsmCellLeft + PersonGroupName(p) + kIsmCellCentre +
                           PersonPlace(p) + kIsmCellLeft + lines.join(QStringLiteral("\\line ")) +
                           kIsmCellLeft + IsmMinutes(p->ModelDelay()) + kIsmCellCentre +
                           (evac < 0 ? QStringLiteral("-") : IsmMinutes(evac)) + kIsmCellCentre,
                       6);
    }
    ARtf += QStringLiteral("\\par ");
    return true;
}

bool TIsmReport::ResultTableSafeArea(QString &ARtf)
{
    ARtf.clear();
    TGraphicXQ *plan = FModel->Ovindra();
    TSafeAreaList &safes = plan->SafeAreaList();
    if (safes.InCalcCount() == 0)
        return false;
    ARtf += IsmHeader(
        QStringLiteral("{\\pard\\qc\\fs20\\b Наименование выхода (безопасной зоны)\\cell Количество "
                       "людей\\cell Время эвакуации, мин\\cell }"),
        3);
    TXqPersonList &persons = plan->PersonList();
    for (int i = 0; i < safes.InCalcCount(); ++i) {
        const TSafeArea *safe = safes.GetItemInCalc(i);
        int count = 0;
        double worst = 0;
        for (int n = 0; n < persons.InCalcCount(); ++n) {
            const TXqPerson *p = persons.GetItemInCalc(n);
            // Persons are matched to the exit recorded as their result, so those who reached
            // another exit, or none, are not counted here.
            if (!p->IsResultSafeArea(safe))
                continue;
            ++count;
            // The exit's time is that of its last person: arrivals at 95 s and 130 s give 130 s.
            // It starts at 0, which is printed as a dash when nobody came.
            worst = std::max(worst, p->EvacTime());
        }
        ARtf += IsmRow(RtfEscape(safe->Name()) + kIsmCellLeft + QString::number(count) + kIsmCellCentre +
                           (worst > 0 ? IsmMinutes(worst) : QStringLiteral("-")) + kIsmCellCentre,
                       3);
    }
    ARtf += QStringLiteral("\\par ");
    return true;
}

bool TIsmReport::ResultDinamicChart(QString &ARtf)
{
    ARtf.clear();
    TGraphicXQ *plan = FModel->Ovindra();
    TIsmChartGenerator chart(plan, 1);
    chart.PrepareDinamicChart(QStringLiteral("Графики динамики эвакуации"));
    // A null safe area makes this the overall curve, not tied to one exit.
    chart.AddDinamicChartSeries(QStringLiteral("Общий"), QColor(Qt::red), nullptr, -1);
    TSafeAreaList &safes = plan->SafeAreaList();
    // Curves per exit are added only when there are at least two; with one exit the overall curve
    // stands alone.
    if (safes.Count() > 1)
        for (int i = 0; i < safes.Count(); ++i) {
            const TSafeArea *safe = safes.GetItem(i);
            // A default name gets the word for "exit" in front of it, while a name set by the user
            // goes into the legend unchanged.
            const QString title =
                safe->IsDefaultName() ? QStringLiteral("Выход ") + safe->Name() : safe->Name();
            chart.AddDinamicChartSeries(title, QColor(), safe, -1);
        }
    QImage picture;
    chart.Draw(picture, ChartWidth, ChartHeight);
    if (picture.isNull())
        return false;
    ARtf += IsmPicture(picture) + QStringLiteral("\\par ");
    return true;
}

bool TIsmReport::ResultDensityChart(QString &ARtf)
{
    ARtf.clear();
    TGraphicXQ *plan = FModel->Ovindra();
    TIsmChartGenerator chart(plan, 1);
    chart.PrepareDensityChart(QStringLiteral("Плотность людского потока на путях эвакуации"));
    int series = 0;
    for (int i = 0; i < plan->Doors.Count(); ++i) {
        TGraphicDoor *door = plan->Doors.GetItem(i);
        // A door's validity may not be worked out yet. It has to be settled before the next test,
        // which would otherwise skip the door as not matching.
        if (door->Valid == dvEmpty)
            plan->DoorValidation(door, true, false);
        if (door->Valid != dvTrueOut)
            continue;
        chart.AddDensityChartSeries(QStringLiteral("Дверь ") + door->Name(), door, QColor());
        ++series;
    }
    // No door passed the test, so there is nothing to plot and the section is reported as empty
    // before any drawing.
    if (series == 0)
        return false;
    QImage picture;
    chart.Draw(picture, ChartWidth, ChartHeight);
    if (picture.isNull())
        return false;
    ARtf += IsmPicture(picture) + QStringLiteral("\\par ");
    return true;
}

bool TIsmReport::ResultDensityMap(QString &ARtf, int AT)
{
    ARtf.clear();
    TDensityMap map(FModel, quint16(0), true);
    QImage picture;
    // The map covers the model's active floor only, at second AT.
    map.DrawTo(picture, FModel->ActiveFloor(), AT, true, false);
    if (picture.isNull())
        return false;
    ARtf += IsmPicture(picture) + QStringLiteral("\\par ");
    return true;
}

// ---- Body -----------------------------------------------------------------------------------

void TIsmReport::GenerateBody(QByteArray &AStream)
{
    QString rtf;
    // The heading is written only for a section that has content. The section method runs while
    // the call's arguments are evaluated, so rtf, captured by reference, is already filled when
    // the body reads it.
    const auto section = [&](const QString &AHeading, bool AWritten) {
        if (!AWritten)
            return;
        WriteRtfString(AStream, AHeading);
        WriteRtfString(AStream, rtf);
    };
    const TIsmReportParams &params = *FReportParams;
    // RTF font sizes are in half-points, so this sets 10 pt for the body.
    WriteRtfString(AStream, QStringLiteral("\\fs20 "));
    WriteRtfString(
        AStream,
        QStringLiteral("{\\b 1.Исходные данные для расчета фактического времени эвакуации\\qc\\par\\par}"));
    section(QStringLiteral("1.1 Размещение людей по помещениям:\\ql\\par\\par"),
            SourceTablePersonByRoom(rtf));
    if (params.ShowDetailTable)
        section(QStringLiteral("1.1.1 Информация о размещении отдельного человека:\\ql\\par\\par"),
                SourceTablePerson(rtf));
    section(QStringLiteral("1.2 Геометрические параметры помещений:\\ql\\par\\par"), SourceTableRoom(rtf));
    section(QStringLiteral("1.3 Геометрические параметры проемов:\\ql\\par\\par"), SourceTableDoor(rtf));
    section(QStringLiteral("1.4 Геометрические параметры лестничных маршей, пандусов и площадок (при "
                           "наличии)\\ql\\par\\par"),
            SourceTableStair(rtf));
    // The general scheme shows second 0 with the legend; the timed schemes further down are drawn
    // without it.
    if (params.ShowFloorImages)
        section(QStringLiteral("1.5 Общая схема эвакуации\\ql\\par\\par"), SourceImageFloor(rtf, 0, true));

    WriteRtfString(
        AStream,
        QStringLiteral("{\\par\\b 2.Результаты расчета фактического времени эвакуации\\qc\\par\\par}"));
    section(
        QStringLiteral("2.1 Время фактической эвакуации в расчетных точках/дверных проемах:\\ql\\par\\par"),
        ResultTableInspector(rtf));
    if (params.ShowDetailTable)
        section(QStringLiteral("2.2 Информация  по эвакуации человека/группы:\\ql\\par\\par"),
                ResultTablePerson(rtf));
    section(QStringLiteral("2.3 Информация по эвакуации из здания наружу/в безопасную зону:\\ql\\par\\par"),
            ResultTableSafeArea(rtf));

    const QList<int> seconds = SchemeSeconds();
    // With no seconds to show, the heading of the timed schemes is left out too.
    if (!seconds.isEmpty()) {
        WriteRtfString(AStream, QStringLiteral("2.4 Схемы эвакуации в динамике:\\ql\\par "));
        int k = 0;
        for (const int t : seconds) {
            // A second without a scheme is skipped before the counter moves, so the numbers 2.4.1,
            // 2.4.2 and so on have no gaps.
            if (!SourceImageFloor(rtf, t, false))
                continue;
            WriteRtfString(
                AStream,
                QStringLiteral("\\par 2.4.%1 Расположение людей на %2 сек:\\ql\\par").arg(++k).arg(t));
            // The scheme must be written before the density map is asked for, because
            // ResultDensityMap clears and refills the same buffer.
            WriteRtfString(AStream, rtf);
            if (params.ShowDensityMap && ResultDensityMap(rtf, t))
                WriteRtfString(AStream, rtf);
        }
    }
    // The option is tested first, so a chart that is switched off is not computed at all. The
    // charts have no heading in the text; their titles are part of the pictures.
    if (params.ShowDinamicChart && ResultDinamicChart(rtf))
        WriteRtfString(AStream, rtf);
    if (params.ShowDensityChart && ResultDensityChart(rtf))
        WriteRtfString(AStream, rtf);
}
