// The body of the industrial report: object data and the user's texts, the protection systems by
// room, the groups of people and the risks by the way of calculation.
#include "report/uGeneralReportBuilder.h"

#include "base/FloatUtils.h"
#include "base/UtoRTF.h"
#include "report/WordRtf.h"
#include "risk/CalcPromRisks.h"
#include "risk/uRClasses.h"

#include <QList>
#include <QStringList>
#include <vector>

namespace {

// A protection system as the report shows it.
struct TIndBodySystem {
    QString Caption;
    double Reliability;
    // Points at one flag of the room record, so a single entry can be asked about different rooms
    // as room.*Has, without a switch on the system.
    bool TRoomR::*Has;
};

// The systems chosen for the building (choice above 0), always in this order.
std::vector<TIndBodySystem> IndBodySystems(const TPromZdanie &AZdanie)
{
    std::vector<TIndBodySystem> systems;
    // The value arrives as long double and is narrowed to double. A choice of 0 or below adds no
    // entry, so the length of the result sets the number of system columns in both forms of the
    // table.
    auto add = [&systems](int AChoice, const char *ACaption, long double AValue, bool TRoomR::*AHas) {
        if (AChoice > 0)
            systems.push_back({QString::fromUtf8(ACaption), double(AValue), AHas});
    };
    add(AZdanie.rgAps(), "АПС", AZdanie.FRaps, &TRoomR::Aps);
    add(AZdanie.rgSoue(), "СОУЭ", AZdanie.FRsoue, &TRoomR::Soue);
    add(AZdanie.rgPdz(), "СПДЗ", AZdanie.FRpdz, &TRoomR::Spdz);
    add(AZdanie.rgAupt(), "АУПТ", AZdanie.FRaupt, &TRoomR::Aupt);
    add(AZdanie.rgOpr(), "ОПР", AZdanie.FRopr, &TRoomR::Opr);
    return systems;
}

// Brought to the places, then written without trailing zeros.
QString IndBodyRound(double AValue, int APlaces)
{
    // The mask fixes no number of decimals, so RoundTo alone decides the precision: 0.85004 at 4
    // places becomes 0.85, not 0.8500.
    return FormatFloat(QStringLiteral("0.####################"), RoundTo(AValue, APlaces));
}

QString IndBodySystemText(const TIndBodySystem &ASystem, const TRoomR &ARoom)
{
    // The number belongs to the building and the flag to the room: two rooms with the same system
    // show the same value, and a room without it shows a dash.
    return ARoom.*ASystem.Has ? IndBodyRound(ASystem.Reliability, 6) : QStringLiteral("-");
}

std::vector<TRoomR *> IndBodyRooms(const TGeneralProject &AReport)
{
    // Holds plain pointers taken from the project's room list. Nothing here frees them, and the
    // vector is meant for use while that list stays unchanged.
    std::vector<TRoomR *> rooms;
    TRoomRList &list = AReport.RoomList();
    for (int i = 0; i < list.Count(); ++i)
        rooms.push_back(list.GetItem(i));
    return rooms;
}

} // namespace

// CalcWay23 is the block that ways 2 and 3 share, so it stays with either of them and goes with
// way 1. Each case names all four blocks between its two lists; a block left out of both would be
// neither kept nor deleted.
void TGeneralReportBuilder::InsertCalcWayBlocks()
{
    TWordReport &w = *Word();
    // The way is asked first: a project without a valid way raises its error before any edit.
    const TCalcWayPromRisk way = FReport->CalcWayPromRisk();
    QStringList keep, remove;
    switch (way) {
    case cwCalcWay1:
        keep = {QStringLiteral("CalcWay1")};
        remove = {QStringLiteral("CalcWay2"), QStringLiteral("CalcWay3"), QStringLiteral("CalcWay23")};
        break;
    case cwCalcWay2:
        keep = {QStringLiteral("CalcWay2"), QStringLiteral("CalcWay23")};
        remove = {QStringLiteral("CalcWay1"), QStringLiteral("CalcWay3")};
        break;
    case cwCalcWay3:
        keep = {QStringLiteral("CalcWay3"), QStringLiteral("CalcWay23")};
        remove = {QStringLiteral("CalcWay1"), QStringLiteral("CalcWay2")};
        break;
    }
    for (const QString &name : keep)
        w.KeepBlock(name);
    for (const QString &name : remove)
        w.DeleteBlock(name);
}

// The table grows in a local string and is handed over only at the end. ARtf stays empty and the
// result is false when no system is chosen or the project has no rooms; IndBodyFill then deletes
// the placeholder's paragraph.
bool TGeneralReportBuilder::BuildFireSafetySystemsRtfTable(QString &ARtf)
{
    ARtf.clear();
    const std::vector<TIndBodySystem> systems = IndBodySystems(FReport->PromZdanie());
    if (systems.empty())
        return false;
    const int n = int(systems.size());
    const int columns = n + 3;  // the room, the systems, two D columns
    const QList<quint8> widths; // equal shares of the width
    constexpr int width = 9000;
    // The merge masks of the header, one flag per column. For n = 2 there are 5 columns: first is
    // 1 1 1 0 0 and starts the vertical merge of the room and system captions, joinD is 0 0 0 0 1
    // and joins the last column to its left neighbour.
    QList<bool> first, none, joinD;
    for (int c = 0; c < columns; ++c) {
        first << (c <= n);
        none << false;
        joinD << (c == columns - 1); // the two D columns are one cell in the first header row
    }
    // Must keep the same pattern as first, because the second header row continues the vertical
    // merges that the first one begins.
    QList<bool> merged;
    for (int c = 0; c < columns; ++c)
        merged << (c <= n);
    const QString head = QStringLiteral("{\\pard\\qc\\b\\fs24 ");
    QString rtf = head + QStringLiteral("Помещение\\cell ");
    for (const TIndBodySystem &s : systems)
        rtf += s.Caption + QStringLiteral("\\cell ");
    // The first header row carries n + 2 texts for n + 3 columns, since this heading spans both D
    // columns.
    rtf += QStringLiteral("Вероятность эффективной работы технических решений противопожарной защиты "
                          "D\\cell}");
    rtf += RtfTableRowMerged(columns, 1, widths, first, none, joinD, width, true);
    // In the second header row n + 1 empty cells lie under the merged captions, and the two D
    // captions follow, n + 3 cells in total.
    rtf += head;
    for (int c = 0; c <= n; ++c)
        rtf += QStringLiteral("\\cell ");
    rtf += QStringLiteral("Является очагом пожара\\cell Не является очагом пожара\\cell}");
    rtf += RtfTableRowMerged(columns, 1, widths, none, merged, none, width, true);
    const QString rowDef = RtfTableRow(columns, 1, widths, width, true);
    bool any = false;
    for (TRoomR *room : IndBodyRooms(*FReport)) {
        // Each later piece begins with \cell, which closes the cell before it, and the final \cell
        // closes the last one: 1 + n + 2 cells, as rowDef expects. The name is escaped because a
        // brace or backslash in it would break the RTF.
        rtf += QStringLiteral("{\\pard\\ql\\b0\\fs24 ") + RtfEscape(room->NameFloorName());
        for (const TIndBodySystem &s : systems)
            rtf += QStringLiteral("\\cell ") + IndBodySystemText(s, *room);
        // The last argument of CalcD picks the column, in the order of the header captions: true
        // for the room as the seat of the fire, false for the room when it is not.
        rtf += QStringLiteral("\\cell ") + IndBodyRound(FReport->CalcD(room, nullptr, true), 4);
        rtf += QStringLiteral("\\cell ") + IndBodyRound(FReport->CalcD(room, nullptr, false), 4);
        rtf += QStringLiteral("\\cell}") + rowDef;
        any = true;
    }
    if (any)
        ARtf = rtf;
    return any;
}

// The form for report version 1, a Word table without the D columns. Unlike the RTF form it is
// also made when there are no systems or no rooms; with neither it is a single header cell.
void TGeneralReportBuilder::InsertFireSafetySystemsWordTable()
{
    TWordReport &w = *Word();
    if (!w.Locate(QStringLiteral("{Var_FireSafetySystemsTable}"), true))
        return;
    const std::vector<TIndBodySystem> systems = IndBodySystems(FReport->PromZdanie());
    const std::vector<TRoomR *> rooms = IndBodyRooms(*FReport);
    // One row and one column more than the data, for the captions. Cells are counted from 1, so
    // room 0 goes to row 2 and system 0 to column 2.
    TWordTable t = w.AddTable(int(rooms.size()) + 1, int(systems.size()) + 1);
    t.SetCellText(1, 1, QStringLiteral("Помещение"));
    for (int c = 0; c < int(systems.size()); ++c)
        t.SetCellText(1, c + 2, systems[std::size_t(c)].Caption);
    t.SelectRow(1);
    w.SetSelectionBold(true);
    w.SetSelectionCellsVerticalAlignment(TWordVAlign::Center);
    for (int i = 0; i < int(rooms.size()); ++i) {
        const TRoomR &room = *rooms[std::size_t(i)];
        t.SetCellText(i + 2, 1, room.NameFloorName());
        for (int c = 0; c < int(systems.size()); ++c)
            t.SetCellText(i + 2, c + 2, IndBodySystemText(systems[std::size_t(c)], room));
    }
}

// Adds the step to the level before reporting it; on false IndBodyFill returns at once. Its steps
// 2 + 10 + 5 + 3 + 10 + 10 + 10 make 50 and the appendices open an item of 50, which together fill
// the 100 opened in FillIndustrialReport. A changed step needs another one to balance it.
bool TGeneralReportBuilder::IndBodyGate(int AStep, const QString &AText)
{
    FProgressLevel->Increment(AStep);
    return DoProgress(FProgressLevel->Current(), AText);
}

void TGeneralReportBuilder::IndBodyInsertRtfSections()
{
    TWordReport &w = *Word();
    // An empty text is no RTF document: its placeholder just goes.
    auto rtf = [&w](const QString &AMark, const QString &AText) {
        if (AText.isEmpty())
            w.ReplaceText(AMark, QString());
        else
            w.ReplaceRtfFromUnicodeRtf(AMark, AText);
    };
    // Their headings stay in the document, so an empty text says so instead of leaving them bare.
    for (const auto &[mark, text] : {std::pair{QStringLiteral("{Var_TargetRtf}"), FReport->TargetRtf},
                                     std::pair{QStringLiteral("{Var_TasksRtf}"), FReport->TasksRtf}}) {
        // The trim makes a text of blanks count as missing here, while the rtf helper tests only
        // for a truly empty string.
        if (text.trimmed().isEmpty())
            w.ReplaceText(mark, NoDataText());
        else
            rtf(mark, text);
    }
    rtf(QStringLiteral("{Var_ObjectDescriptionRtf}"), FReport->ObjectDescriptionRtf);
    rtf(QStringLiteral("{Var_EvacuationWaysRtf}"), FReport->FireHazardRtf());
    // Hazard sections the user left empty, or never wrote, take their paragraphs with them.
    const QStringList &hazards = FReport->FireHazardRtfList;
    // The marks count from 1 and the list from 0: with 4 texts, mark 4 takes hazards[3], and marks
    // 5 to 9 get an empty string, which deletes their paragraphs.
    for (int i = 1; i <= 9; ++i)
        ReplaceRtfOrDeleteParagraph(QStringLiteral("{Var_FireHazardRtf_%1}").arg(i),
                                    i <= hazards.size() ? hazards[i - 1] : QString());
    rtf(QStringLiteral("{Var_FireDangerRtf}"), FReport->FireDangerRtf);
    ReplaceRtfOrDeleteParagraph(QStringLiteral("{Var_FireSafetiSystemsRtf}"), FReport->FireSafetiSystemsRtf);
    ReplaceRtfOrDeleteParagraph(QStringLiteral("{Var_PersonsInfoRtf}"), FReport->PersonsInfoRtf);
    // An empty text does not go through InsertRtfWithBlock, which would still pass it on as RTF.
    // The block is deleted first, and the rtf call then clears a mark that the template holds
    // outside the block.
    auto withBlock = [&](const QString &AMark, const QString &AText, const QString &ABlock) {
        if (!AText.isEmpty()) {
            InsertRtfWithBlock(AMark, AText, ABlock);
            return;
        }
        w.DeleteBlock(ABlock);
        rtf(AMark, AText);
    };
    withBlock(QStringLiteral("{Var_DocRetreatRtf}"), FReport->DocRetreatRtf, QStringLiteral("DocRetreat"));
    withBlock(QStringLiteral("{Var_ComplexEventsRtf}"), FReport->ComplexEventsRtf,
              QStringLiteral("ComplexEvents"));
    const QString column = QStringLiteral("chkIsShowPersonCountColumnChecked");
    if (FReport->IsShowPersonCountColumn)
        w.KeepBlock(column);
    else
        w.DeleteBlock(column);
    InsertMaxPersonCount();
    InsertCombustibleLoadTable();
}

// Returns false at the first gate that reports a stop. The insertions made up to then stay in the
// document.
bool TGeneralReportBuilder::IndBodyFill()
{
    TWordReport &w = *Word();
    if (!DoProgress(FProgressLevel->Current(), QStringLiteral("Вставка общих данных")))
        return false;
    // Stands before the first edit of the body, so an exception from here leaves the placeholders
    // below as they were.
    ThrowFiguresError();
    InsertCalcWayBlocks();
    InsertObjectNames();
    w.ReplaceText(QStringLiteral("{Var_Year}"), QString::number(FReport->Year));

    if (!IndBodyGate(2, QStringLiteral("Вставка Rtf")))
        return false;
    IndBodyInsertRtfSections();

    if (!IndBodyGate(10, QStringLiteral("Вставка размеров помещений и проемов")))
        return false;
    InsertFloorPlans(QStringLiteral("{Var_FloorList33}"), false);
    InsertRoomSizesAndAttachments();
    InsertScenarioList34();
    InsertScenarioList34(QStringLiteral("{Var_ScenarioTemplate29}"));

    if (!IndBodyGate(5, QStringLiteral("Вставка таблицы частоты возникновения пожара")))
        return false;
    {
        // One of the two frequency tables: with the rooms' table made, the scenarios' place goes too.
        const QString mark = QStringLiteral("{Var_ScenarioFireFrequencyTable}");
        QString table;
        // The order of the operands matters: the first call inserts its table itself, and the
        // scenario table is built only when that call returns false. If both return false, the
        // mark's paragraph is deleted as well.
        if (!InsertRoomFireFrequencyTable() && ScenarioFireFrequencyTableRtf(table))
            w.ReplaceRtfText(mark, table, true);
        else
            w.DeleteParagraph(mark, false);
    }

    if (!IndBodyGate(3, QStringLiteral("Вставка таблицы систем противопожарной защиты по помещениям")))
        return false;
    if (FReport->VersionReport() == 1) {
        InsertFireSafetySystemsWordTable();
    } else {
        const QString mark = QStringLiteral("{Var_FireSafetySystemsTable}");
        QString table;
        if (BuildFireSafetySystemsRtfTable(table))
            w.ReplaceRtfText(mark, table, true);
        else
            w.DeleteParagraph(mark, false);
    }

    if (!IndBodyGate(10, QStringLiteral("Вставка групп и должностей")))
        return false;
    InsertGroupAndScenario();
    InsertPostList();
    InsertGroupInRoomHoursTable();
    InsertPromRisksBuildingCalc();

    if (!IndBodyGate(10, QStringLiteral("Вставка рисков по помещениям")))
        return false;
    // Ways 2 and 3 describe the scenarios first; way 1 leaves nothing of that place, which a
    // template may hold outside the ways' blocks. The tables take their form from the way.
    if (FReport->CalcWayPromRisk() != cwCalcWay1)
        InsertRoomAndScenario();
    else
        w.DeleteParagraph(QStringLiteral("{Var_RoomAndScenario}"), false);
    InsertRiskTableByScenario();
    InsertPivotRiskTable();
    InsertPromRiskIndivTable();
    InsertQCalc();
    InsertConditionBlocks();
    InsertIndivRiskForPost();

    if (!IndBodyGate(10, QStringLiteral("Вставка приложений")))
        return false;
    // When InsertScenarioAppendix3 returns false, the two separate appendices take half of this
    // item each. Every BeginItem needs its EndItem on both paths, or later steps would count in
    // the wrong level.
    FProgressLevel->BeginItem(50, -1);
    if (!InsertScenarioAppendix3()) {
        FProgressLevel->BeginItem(50, -1);
        InsertAppendix51();
        FProgressLevel->EndItem();
        FProgressLevel->BeginItem(50, -1);
        InsertAppendix52();
        FProgressLevel->EndItem();
    }
    FProgressLevel->EndItem();
    return true;
}

void TGeneralReportBuilder::FillIndustrialReport()
{
    FProgressLevel->BeginItem(100, -1);
    const bool done = IndBodyFill();
    // A stopped body still closes its level, so the closing steps count in the right place.
    FProgressLevel->EndItem();
    if (done)
        DoProgress(FProgressLevel->Current(), QString());
}
