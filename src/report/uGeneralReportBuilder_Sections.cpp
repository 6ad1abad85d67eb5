// Sections of the report on the floors, the rooms and the people of the building; the people are
// read from the evacuation reports.
#include "base/FloatUtils.h"
#include "base/UtoRTF.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "base/u_ScopeGuards.h"
#include "fire/XqReport.h"
#include "flow/u_YV_Report.h"
#include "ism/IsmReport.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "project/u_YvReportModel.h"
#include "report/WordRtf.h"
#include "report/uGeneralReportBuilder.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"

#include <QDebug>
#include <algorithm>
#include <array>

namespace {

// The room-wise filling is kept for the owners of the reports; the first fill decides, and the
// room tables need the persons by room.
struct TSectionsReportAccess : TYVReportCommon {
    using TYVReportCommon::FillPersonCountInfo;
};

} // namespace

// Builds the sections on rooms, people, zones and schemes as RTF or plain text, and puts several
// of them in place of {Var_...} marks in the Word document. The figures on people come from one
// evacuation report per scenario, which GetYVReport makes and fills on first request and keeps in
// FYVReportList. The person count and the room table both read through that cache, so they work
// from the same filled data. RoomTableRtf only returns text; InsertSchemaPictures places it floor
// by floor. The methods that fill a mark themselves look for it first and build nothing when the
// template lacks it.
TYVReportCommon *TGeneralReportBuilder::GetYVReport(TScenario *AScenario)
{
    QV_CHECK(AScenario != nullptr);
    auto found = FYVReportList.find(AScenario);
    if (found != FYVReportList.end())
        return found->second.get();
    TFireModel *model = AScenario->FireModel();
    const auto version = quint16(FReport->VersionReport());
    std::shared_ptr<TYVReportCommon> report;
    // The kind of report follows the model: without a model, or with a model whose Hollant is nil,
    // it is a TIsmReport, which is then handed the possibly null model.
    if (model == nullptr || model->HollantNil()) {
        report = std::make_shared<TIsmReport>(model, &FReport->IsmReportParams(), version);
    } else {
        report = std::make_shared<TYVReport>(YvReportModelOf(GetScenarioModel(), model), version,
                                             &FReport->YvReportParams());
    }
    report->TablesForSummary = true;
    (report.get()->*(&TSectionsReportAccess::FillPersonCountInfo))(true);
    // Stored only after the fill, so an exception before this point leaves no half-filled report
    // to be found later. The list shares ownership, so the raw pointer returned is valid while the
    // entry stays and callers must not delete it.
    FYVReportList.emplace(AScenario, report);
    return report.get();
}

// Takes for each mobility group the largest count found in one scenario, not the sum: 5 people of
// group 2 in one scenario and 8 in another give 8. The outputs are reset first, so they are
// defined on a false return too. The result is true only when a group from 1 to 19 has people;
// group 0 is collected but never printed.
bool TGeneralReportBuilder::InsertPersonCount21(QString &AText, bool &AIsM4, int &AMaxMGN)
{
    AText.clear();
    AIsM4 = false;
    AMaxMGN = 0;
    constexpr int groupCount = 20;
    std::array<int, groupCount> counts{};
    TScenarioList &list = FReport->ScenarioList();
    TYVReportCommon *last = nullptr;
    for (int i = 0; i < list.Count(); ++i) {
        TYVReportCommon *report = GetYVReport(list[i]);
        // Remembered before the null check below, because the report is needed later to format the
        // lines even if it has no person info itself.
        last = report;
        const TYvPersonCountInfo *info = report->PersonCountInfo();
        if (info == nullptr)
            continue;
        info->LoopMMGroup(-1, [&counts](const TYvPersonCountItem &AItem, bool) {
            // A group number from a damaged file must not index outside the table.
            if (AItem.MMGroup < 0 || AItem.MMGroup >= groupCount) {
                qWarning().noquote() << QStringLiteral("Группа мобильности %1 вне диапазона 0..19 пропущена")
                                            .arg(AItem.MMGroup);
                return;
            }
            counts[size_t(AItem.MMGroup)] = std::max(counts[size_t(AItem.MMGroup)], AItem.PersonCount);
        });
        // This is the largest total of a single scenario. It can differ from what the group maxima
        // would add up to, since those may come from different scenarios.
        AMaxMGN = std::max(AMaxMGN, info->TotalMGN());
    }
    AIsM4 = counts[4] > 0;
    // Null only when the scenario list is empty, as GetYVReport returns an object for each
    // scenario.
    if (last == nullptr)
        return false;
    // The last filled group has to be known before any line is written, because the formatter is
    // told which item closes the list. With people in groups 1 and 3, group 1 is passed false and
    // group 3 true.
    int lastGroup = 0;
    for (int g = 1; g < groupCount; ++g)
        if (counts[size_t(g)] > 0)
            lastGroup = g;
    for (int g = 1; g <= lastGroup; ++g) {
        if (counts[size_t(g)] <= 0)
            continue;
        QString line;
        if (last->SourcePersonCountMMGroupItem(g, counts[size_t(g)], line, g == lastGroup))
            AText += line;
    }
    return lastGroup > 0;
}

// Scenarios without a model leave no entry. A model with a default name is given by its index in
// the project's model list, so a default model at index 2 and one named "Hall" read "2, Hall". The
// result is plain text, and the caller must escape it for RTF.
QString TGeneralReportBuilder::ScenarioNamesText(const QList<TScenario *> &AScenarios) const
{
    QStringList names;
    TFMScenario *project = GetScenarioModel();
    for (const TScenario *s : AScenarios) {
        TFireModel *model = s->FireModel();
        if (model == nullptr)
            continue;
        if (model->IsDefaultName() && project != nullptr)
            names << QString::number(project->ModelList()->IndexOf(model));
        else
            names << model->Name();
    }
    return names.join(QStringLiteral(", "));
}

// ---- floors and rooms ------------------------------------------------------------------------------

namespace {

QString SectionsArea(double AValue)
{
    // Rounding has to come first, as the format alone would let through up to twenty decimals. The
    // # places drop trailing zeros, so 12.50 prints as 12.5.
    return FormatFloat(QStringLiteral("0.####################"), RoundTo(AValue, 2));
}

// The risk room's plan room on the model's own plan (the scenario models copy the base plan).
TGraphicRoom *SectionsRoomOn(TFireModel *AModel, const TRoomR *ARoom)
{
    const TGraphicRoom *base = ARoom->GetRoom();
    // The two plans are matched by object ID. The cast turns an object of another type into null,
    // and the room table skips such rooms.
    return base == nullptr ? nullptr : dynamic_cast<TGraphicRoom *>(AModel->SelfObject(base->ID()));
}

} // namespace

// A null AScenario means the base model's plan with no filter by scenario. The result is false,
// with ARtf empty, when there is no plan or when no room of the floor qualifies.
bool TGeneralReportBuilder::RoomTableRtf(QString &ARtf, int AFloorIndex, TScenario *AScenario, bool AIsHall,
                                         bool AIsPersons)
{
    ARtf.clear();
    TFMScenario *project = GetScenarioModel();
    TFireModel *model =
        AScenario != nullptr ? AScenario->FireModel() : (project != nullptr ? project->BaseModel() : nullptr);
    if (model == nullptr || model->OvindraNil())
        return false;
    TGraphicXQ *plan = model->Ovindra();

    // With people and hall there are 6 cells: room, area, height, scenarios, counts, hall. Without
    // people the hall cell moves up to index 3. Each row's text has to follow the same layout as
    // its definition.
    const int cells = 3 + (AIsPersons ? 2 : 0) + (AIsHall ? 1 : 0);
    const int total = AIsPersons ? 9000 : 7000;
    QList<quint8> widths(cells, 0);
    // Cells 3 and 4 are the people cells only in this layout. Without the guard, index 3 would be
    // the hall cell or lie past the end of the list.
    if (AIsPersons) {
        widths[3] = 15;
        widths[4] = 35;
    }
    // The room, area, height and hall cells run down over the rows of one room.
    QList<bool> lead(cells, false);
    lead[0] = lead[1] = lead[2] = true;
    if (AIsHall)
        lead[cells - 1] = true;
    // The masks mark cells that start a vertical merge, cells that continue it and cells joined to
    // their left neighbour; an empty list means none. The definition is appended after the texts
    // of its row.
    const auto rowDef = [&](const QList<bool> &AFirst, const QList<bool> &AMerged, const QList<bool> &AJoin) {
        return RtfTableRowMerged(cells, 1, widths, AFirst, AMerged, AJoin, total, true);
    };

    QString rtf =
        QStringLiteral("{\\pard\\qc\\fs20\\b Помещение №\\cell Площадь, м{\\super 2}\\cell Высота, м\\cell ");
    if (AIsPersons)
        rtf += QStringLiteral("Количество людей, принятых в расчете\\cell ");
    if (AIsHall)
        rtf += QStringLiteral("Зальное\\cell ");
    rtf += u'}';
    if (AIsPersons) {
        QList<bool> join(cells, false);
        join[4] = true;
        rtf += rowDef(lead, {}, join);
        rtf += QStringLiteral(
            "{\\pard\\qc\\fs20\\b \\cell\\cell\\cell Сценарий\\cell Кол-во/ группа мобильности/ "
            "площадь проекции\\cell ");
        if (AIsHall)
            rtf += QStringLiteral("\\cell ");
        rtf += u'}' + rowDef({}, lead, {});
    } else {
        rtf += rowDef({}, {}, {});
    }

    TRoomRList &rooms = FReport->RoomList();
    TScenarioList &scenarios = FReport->ScenarioList();
    bool any = false;
    for (int i = 0; i < rooms.Count(); ++i) {
        TRoomR *room = rooms.GetItem(i);
        TGraphicRoom *planRoom = SectionsRoomOn(model, room);
        if (planRoom == nullptr || planRoom->Floor() != AFloorIndex)
            continue;
        // The scenario narrows the rooms only when one is given; for the base model each room
        // found on the floor stays.
        if (AScenario != nullptr && !AScenario->RoomInCalc(room))
            continue;
        any = true;
        const QString head = QStringLiteral("{\\pard\\qc\\fs20 ") + RtfEscape(room->Name()) +
                             QStringLiteral("\\cell ") + SectionsArea(plan->GetSForRoom(planRoom, false)) +
                             QStringLiteral("\\cell ") + RtfEscape(GetRoomHeightText(planRoom)) +
                             QStringLiteral("\\cell ");
        const QString hall = !AIsHall       ? QString()
                             : room->IsHall ? QStringLiteral("Да\\cell ")
                                            : QStringLiteral("Нет\\cell ");
        if (!AIsPersons) {
            rtf += head + hall + u'}' + rowDef({}, {}, {});
            continue;
        }
        // Scenarios that see the same persons in the room share a row, in the order of first sight.
        QStringList texts;
        // Runs parallel to texts: members[g] holds the scenarios whose text is texts[g]. If three
        // scenarios give A, B, A, the first row lists scenarios one and three and the second row
        // lists scenario two.
        QList<QList<TScenario *>> members;
        for (int k = 0; k < scenarios.Count(); ++k) {
            TScenario *s = scenarios.GetItem(k);
            QString text;
            // All scenarios of the report are asked here, whatever AScenario is. GetRoom() cannot
            // be null at this point, since a room without a base plan room was skipped above.
            GetYVReport(s)->SourcePersonCountRoomItem(room->GetRoom()->ID(), text);
            // Replaced before the search, so that scenarios with nobody in the room fall into one
            // shared row instead of leaving a blank cell.
            if (text.isEmpty())
                text = QStringLiteral("-");
            qsizetype g = texts.indexOf(text);
            if (g < 0) {
                texts << text;
                members.append(QList<TScenario *>());
                g = texts.size() - 1;
            }
            members[g] << s;
        }
        // Happens only with no scenarios at all, because an empty text has already become a dash.
        // The room is still listed, with two blank people cells.
        if (texts.isEmpty()) {
            rtf += head + QStringLiteral("\\cell \\cell ") + hall + u'}' + rowDef({}, {}, {});
            continue;
        }
        const bool merged = texts.size() > 1;
        for (qsizetype g = 0; g < texts.size(); ++g) {
            // The names are plain text and get escaped, while the person text goes in as it is and
            // so must already be valid RTF.
            const QString tail = RtfEscape(ScenarioNamesText(members[g])) + QStringLiteral("\\cell ") +
                                 texts[g] + QStringLiteral("\\cell ");
            // Later rows of a room still need a \cell for each merged position, three in front and
            // one for the hall column, or their texts would slide into the wrong columns.
            if (g == 0)
                rtf += head + tail + hall + u'}';
            else
                rtf += QStringLiteral("{\\pard\\qc\\fs20\\cell\\cell\\cell ") + tail +
                       (AIsHall ? QStringLiteral("\\cell ") : QString()) + u'}';
            // With two or more rows the first one starts the merge and the rest continue it. A
            // single row gets empty masks and is not merged.
            rtf +=
                rowDef(merged && g == 0 ? lead : QList<bool>(), merged && g > 0 ? lead : QList<bool>(), {});
        }
    }
    // The header is built before any room is known, so it is handed out only when at least one
    // room followed it.
    if (any)
        ARtf = rtf;
    return any;
}

// The result says whether the mark was in the document, not whether anything was drawn. Without a
// model, plan or floor list the mark is still replaced, by RTF with no content.
bool TGeneralReportBuilder::InsertSchemaPictures(TScenario *AScenario, bool AWithTables)
{
    QV_CHECK(AScenario != nullptr);
    const QString mark = QStringLiteral("{Var_SchemaPictureXq3}");
    TWordReport &w = *Word();
    if (!w.StoryText().contains(mark))
        return false;
    const QString f1 = QStringLiteral("f1"), fs24 = QStringLiteral("fs24");
    QByteArray s;
    WriteRtfHeader(s, true);
    TFireModel *model = AScenario->FireModel();
    TFMScenario *project = GetScenarioModel();
    TFloorList *floors = project != nullptr ? project->FloorList() : nullptr;
    if (model != nullptr && !model->OvindraNil() && floors != nullptr) {
        TGraphicXQ *plan = model->Ovindra();
        // The typed null selects the constructor that takes a TZoneMath pointer; InsertZoneReport
        // uses the one that takes a result file name.
        TXqReport report(model, static_cast<TZoneMath *>(nullptr), &FReport->XqReportParams(),
                         quint16(FReport->VersionReport()));
        const bool hall = IsIndustrial() && FReport->VersionReport() > 1;
        for (int f = 0; f < floors->Count(); ++f) {
            // A floor must be in the calculation and also hold a calculation point or a fire room.
            // One with a fire room but no point is shown; one with neither is left out.
            if (!plan->GetInCalcFloor(f, 1) || !(plan->IsFloorHasCalcPoint(f) || plan->IsFloorHasFireRoom(f)))
                continue;
            WriteRtfParagraph(RtfEscape(floors->GetFloorName(f)) + QStringLiteral("\\par"),
                              QStringLiteral("keepn\\qc\\b"), f1, fs24, s);
            // One buffer serves the picture and both tables, so it may be used only right after
            // the call that filled it returned true. A missing picture does not hold back the
            // tables.
            QString part;
            if (report.SourceFloorImage(part, f, true)) {
                s += RtfEncode(QStringLiteral("{\\pard\\qc ") + part + QStringLiteral("\\par}"));
                WriteRtfEmptyLines(2, s);
            }
            if (!AWithTables)
                continue;
            if (RoomTableRtf(part, f, AScenario, hall, false)) {
                WriteRtfParagraph(QStringLiteral("Помещения, включенные в область расчета:\\par"),
                                  QStringLiteral("qc"), f1, fs24, s);
                WriteRtfEmptyLines(1, s);
                s += RtfEncode(part);
                WriteRtfEmptyLines(2, s);
            }
            if (report.SourceTableDoorSize(part, f, false, false)) {
                WriteRtfParagraph(
                    QStringLiteral("Состояние дверных проемов, включенных в область расчета:\\par"),
                    QStringLiteral("qc"), f1, fs24, s);
                WriteRtfEmptyLines(1, s);
                s += RtfEncode(part);
                WriteRtfEmptyLines(1, s);
            }
        }
    }
    WriteRtfEnd(s);
    w.ReplaceRtf(mark, s);
    return true;
}

// The mark goes away in either case: the zone report replaces it, or empty text does when the
// scenario has no results, no file name can be formed or the generator writes nothing.
void TGeneralReportBuilder::InsertZoneReport(TScenario *AScenario)
{
    QV_CHECK(AScenario != nullptr);
    const QString mark = QStringLiteral("{Var_ZoneReport3}");
    TWordReport &w = *Word();
    if (!w.StoryText().contains(mark))
        return;
    QByteArray s;
    TFireModel *model = AScenario->FireModel();
    TFMScenario *project = GetScenarioModel();
    const QString fileName =
        model != nullptr && project != nullptr ? project->GetXqResultFileName(model) : QString();
    if (!AScenario->XqResultInfo.IsEmpty() && !fileName.isEmpty()) {
        TXqReportParams &params = FReport->XqReportParams();
        // The options are the project's; the scenario's rooms must not stay pointed at afterwards.
        const TSetIDs *saved = params.RoomsNotInReport;
        params.RoomsNotInReport = &AScenario->RoomsNotInReport;
        TScopeExit restore([&params, saved] { params.RoomsNotInReport = saved; });
        TXqReport report(model, fileName, &params, quint16(FReport->VersionReport()));
        report.Generate(s, false);
    }
    if (s.isEmpty())
        w.ReplaceText(mark, QString());
    else
        w.ReplaceRtf(mark, s);
}

// Meant to be called once per block: each call replaces the mark with the file name, the picture
// and a fresh mark. The blocks thus appear in call order, and a mark remains after the last one.
void TGeneralReportBuilder::InsertBlockPicture(TBlockXml *ABlock)
{
    QV_CHECK(ABlock != nullptr);
    const QString mark = QStringLiteral("{Var_RoomProemSizeRtf}");
    TWordReport &w = *Word();
    if (!w.StoryText().contains(mark))
        return;
    const QString f1 = QStringLiteral("f1"), fs24 = QStringLiteral("fs24");
    QByteArray s;
    WriteRtfHeader(s, false);
    WriteRtfParagraph(RtfEscape(ABlock->ShortFileName()) + QStringLiteral("\\par"),
                      QStringLiteral("keepn\\qc\\b"), f1, fs24, s);
    s += RtfEncode(QStringLiteral("{\\pard\\qc ") + GraphicToRtfPict(ABlock->CreatePictureFromImage()) +
                   QStringLiteral("\\par}"));
    WriteRtfEmptyLines(3, s);
    // The placeholder goes back after the block, so that the next block lands after this one.
    WriteRtfParagraph(QStringLiteral("\\{Var_RoomProemSizeRtf\\}"), QStringLiteral("ql\\b0"), f1, fs24, s);
    WriteRtfEnd(s);
    w.ReplaceRtf(mark, s, true);
}
