// The tables of the industrial report, built cell by cell in the document at their placeholders.
#include "report/uGeneralReportBuilder.h"

#include "base/FloatUtils.h"
#include "base/UtoRTF.h"
#include "base/misc.h"
#include "base/u_Errors.h"
#include "fire/u_DataModule_FireParams.h"
#include "plan/u_XqClasses.h"
#include "report/WordRtf.h"
#include "risk/CalcPromRisks.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"

#include <QStringList>
#include <cmath>

namespace {

// Rounded to the places, then without trailing zeros.
QString IndRound(double AValue, int APlaces)
{
    // The mask does no rounding of its own: RoundTo limits the places first, and the twenty
    // optional digits then print what is left. With 4 places, 0.12304 becomes "0.123" and 2.00001
    // becomes "2".
    return FormatFloat(QStringLiteral("0.####################"), RoundTo(AValue, APlaces));
}

// A group counts as present in a room when it has an entry there and its presence probability is
// not practically zero. InsertPromRiskIndivTable sizes, measures and fills its table with this one
// test, so those three passes must go on sharing it.
bool IndGroupInRoom(const TRoomR *ARoom, const TGroup *AGroup)
{
    const TGroupInRoom *g = ARoom->SelfGroups().Find(AGroup);
    return g != nullptr && std::abs(g->PromRisk.q_ProbabilityOfPresence) > 1e-12;
}

QString IndPurposeName(const TRoomR *ARoom)
{
    // A room with no plan object is looked up under id 0, the same as a room whose purpose is not
    // set.
    const TGraphicRoom *room = ARoom->GetRoom();
    return TDataModule_FireParams::Instance().RoomQualityNameById(room ? room->QualityId : 0, false);
}

// Table rows and columns count from 1 while the caption list counts from 0, hence the shift by
// one. The captions must not outnumber the columns of the table.
void IndHeader(TWordReport &AWord, TWordTable &ATable, const QStringList &ACaptions, bool ACentred = false)
{
    for (int c = 0; c < ACaptions.size(); ++c)
        ATable.SetCellText(1, c + 1, ACaptions[c]);
    // Bold and alignment act on the selection, so the row has to be selected before they are set.
    // The header row stays selected afterwards.
    ATable.SelectRow(1);
    AWord.SetSelectionBold(true);
    if (ACentred)
        AWord.SetSelectionCellsVerticalAlignment(TWordVAlign::Center);
}

// A new last row of a growing table, not bold; its number.
int IndNewRow(TWordReport &AWord, TWordTable &ATable)
{
    // The row is inserted relative to the selection, so the last row is selected first. Bold is
    // cleared because the row above may be the bold header. Rows are added at the end alone, so
    // row numbers a caller has kept stay valid.
    ATable.SelectRow(ATable.Rows());
    AWord.InsertRowsBelow(1);
    AWord.SetSelectionBold(false);
    return ATable.Rows();
}

// A cell in exponent form. Zero has no power of ten: with a mask such as "0.##E+" it would read
// "0·10+0", so it is written as 0.
void IndExpCell(TWordReport &AWord, TWordTable &ATable, int ARow, int AColumn, double AValue,
                const QString &AMask = QString())
{
    // The limit is a threshold, not an exact zero test: 5e-11 is also printed as 0, while 2e-10
    // still gets an exponent.
    if (std::abs(AValue) < 1e-10)
        ATable.SetCellText(ARow, AColumn, QStringLiteral("0"));
    else
        AWord.InsertFloatAsExpRecord(ATable, ARow, AColumn, AValue, AMask);
}

// A number as the exponent form prints it, for the width it takes.
QString IndExpText(double AValue)
{
    // Zero and non-finite values must leave here, because their logarithm gives no exponent that
    // can be converted to int.
    if (AValue == 0 || !std::isfinite(AValue))
        return QStringLiteral("0");
    // Rounding down keeps the mantissa at 1 or above for small numbers too: for 0.00034 the
    // logarithm is about -3.47, the exponent becomes -4, the mantissa 3.4, and the text
    // "3.4·10-4". The exponent is in plain characters here, which is enough for measuring.
    const int exponent = int(std::floor(std::log10(std::abs(AValue))));
    return FormatFloat(QStringLiteral("0.##"), AValue / std::pow(10.0, exponent)) + QStringLiteral("·10") +
           QString::number(exponent);
}

// The cell texts of a table by column, gathered before it is made, so that its columns are as
// wide as their numbers and header words need.
struct TIndColumns {
    // The lists in Cells may differ in length: a value shown once in a merged cell is added once,
    // while its neighbours are added per row. Code that reads Cells back by row number must itself
    // make sure that its columns were filled in step.
    QStringList Headers;
    std::vector<QStringList> Cells;
    explicit TIndColumns(const QStringList &AHeaders) : Headers(AHeaders), Cells(size_t(AHeaders.size())) {}
    // AColumn counts from 1, as in SetCellText, and must lie within the headers; there is no range
    // check.
    void Add(int AColumn, const QString &AText) { Cells[size_t(AColumn - 1)] << AText; }
};

// The table at the selection: its columns equal over the text width at the text's 12 pt, as a
// new table of the word processor has them, widened where a word or a number would be split; the
// size is kept for the finishing step.
TWordTable IndAddTable(TWordReport &AWord, int ARows, const TIndColumns &AColumns, int &AHalfPoints)
{
    // The captions are escaped because MendColumns takes header texts as RTF fragments, whereas
    // the cell texts go to it plain.
    QStringList headers;
    for (const QString &header : AColumns.Headers)
        headers << RtfEscape(header);
    const int width = TGeneralReportBuilder::TemplateTextWidth;
    // The 24 is in half-points, that is 12 pt. The fit starts from equal widths and gives back
    // both the widths and the font size to use, so the size may differ from 24 and has to travel
    // on to IndFinish through AHalfPoints.
    const TGeneralReportBuilder::TColumnFit fit = TGeneralReportBuilder::MendColumns(
        RtfCellWidths(int(AColumns.Headers.size()), {}, width), headers, AColumns.Cells, 24, width, false);
    TWordTable t = AWord.AddTable(ARows, int(AColumns.Headers.size()), fit.Widths);
    AHalfPoints = fit.HalfPoints;
    t.Select();
    AWord.SetSelectionFontSize(AHalfPoints);
    return t;
}

// Common formatting of a filled table. It selects the whole table, header included, so it is
// called after the cells are written. Bold is left as it is, which keeps the header bold; a size
// of 0 leaves the font size alone as well.
void IndFinish(TWordReport &AWord, TWordTable &ATable, int AHalfPoints = 0)
{
    ATable.Select();
    if (AHalfPoints > 0)
        AWord.SetSelectionFontSize(AHalfPoints);
    AWord.SetSelectionAlignment(TWordAlign::Justify);
    AWord.SetSelectionSingleSpacing();
    AWord.SetSelectionCellsVerticalAlignment(TWordVAlign::Center);
    AWord.SetSelectionItalic(false);
}

// Callers pass the first and last row of a block without checking its height; a block of one row
// has nothing to merge and is left alone.
void IndMergeDown(TWordTable &ATable, int AFirst, int ALast, int AColumn)
{
    if (ALast > AFirst)
        ATable.Merge(AFirst, AColumn, ALast, AColumn);
}

// The pointers are not owned and stay good while the project's room list is unchanged. The order
// is that of the project, and several tables derive row numbers from the index in this vector.
std::vector<TRoomR *> IndRooms(TGeneralProject &AReport)
{
    std::vector<TRoomR *> rooms;
    TRoomRList &list = AReport.RoomList();
    for (int i = 0; i < list.Count(); ++i)
        rooms.push_back(list.GetItem(i));
    return rooms;
}

// A room's risks are indexed by the scenario's position in the project. If the room's list is
// shorter than that, a shared default risk is returned. It is static because a reference to a
// local object would dangle after the return. The index must not be negative.
const TPromRisk &IndRisk(const TRoomR *ARoom, int AScenario)
{
    static const TPromRisk empty;
    const TPromRiskList &list = ARoom->RiskList();
    return AScenario < list.size() ? list[AScenario] : empty;
}

// Every room of a scenario takes the least evacuation probability of the scenario's points (the
// point that evacuates worst, as a rule the fire room's), while each point has its own value in the
// results: the note under the table says which point the rooms' value comes from.
QString IndLeastPepNote(TScenario *AScenario, int APlaces)
{
    // The strict comparison keeps the first of several points with an equal Pep. A scenario
    // without points leaves the pointer null.
    const TResultItem *least = nullptr;
    for (const auto &point : AScenario->CalcPointList())
        if (least == nullptr || point->Pep < least->Pep)
            least = point.get();
    // The empty string tells the callers to type no note and no paragraph for it.
    if (least == nullptr)
        return QString();
    // APlaces has to match the rounding of the Pep column in the table above the note, 4 places in
    // the per-scenario tables and 6 in the joint one; otherwise the two figures could look
    // different.
    return QStringLiteral("Вероятность эвакуации по эвакуационным путям Pэп для всех помещений сценария «") +
           AScenario->Name() +
           QStringLiteral(
               "» принята наименьшей из вероятностей его расчетных точек: по значению расчетной точки «") +
           least->FullCalcPointName() + QStringLiteral("» (Pэп = ") + IndRound(least->Pep, APlaces) +
           QStringLiteral(").");
}

} // namespace

// Returns true when the table was made. False covers both a document without the placeholder and a
// frequency source other than ffFromManual_0, in which case the placeholder is removed.
bool TGeneralReportBuilder::InsertRoomFireFrequencyTable()
{
    TWordReport &w = *Word();
    if (!w.Locate(QStringLiteral("{Var_RoomFireFrequencyTable}"), true))
        return false;
    if (FReport->PromZdanie().rgFireFrequency != ffFromManual_0) {
        // The presses act on the selection left by Locate, so they must follow it directly: the
        // first deletes the placeholder, the second the character after it.
        w.PressDelete();
        w.PressDelete();
        return false;
    }
    const std::vector<TRoomR *> rooms = IndRooms(*FReport);
    TIndColumns columns({QStringLiteral("Помещение"), QStringLiteral("Тип"),
                         QStringLiteral("Площадь, кв. м."), QStringLiteral("Частота возникновения пожара")});
    // This pass only measures: IndAddTable needs the texts before the table exists, and the loop
    // below writes them. A change to a cell's format belongs in both places. The frequency is
    // measured even for rooms that will show a dash, which can at most ask for more width.
    for (const TRoomR *room : rooms) {
        columns.Add(1, room->NameFloorName());
        columns.Add(2, IndPurposeName(room));
        columns.Add(3, IndRound(room->Square(), 2));
        columns.Add(4, IndExpText(room->QualityValue()));
    }
    int size = 0;
    TWordTable t = IndAddTable(w, int(rooms.size()) + 1, columns, size);
    IndHeader(w, t, columns.Headers);
    for (int i = 0; i < int(rooms.size()); ++i) {
        const TRoomR *room = rooms[std::size_t(i)];
        // Row 1 is the header and the rooms count from 0, so three rooms fill rows 2 to 4 of a
        // four-row table.
        const int r = i + 2;
        t.SetCellText(r, 1, room->NameFloorName());
        t.SetCellText(r, 2, IndPurposeName(room));
        t.SetCellText(r, 3, IndRound(room->Square(), 2));
        const TGraphicRoom *plan = room->GetRoom();
        // A frequency is printed for a room that has a plan object with a purpose set. The others
        // get a dash, so that a missing purpose is not read as a frequency of zero.
        if (plan && plan->QualityId != 0)
            IndExpCell(w, t, r, 4, room->QualityValue(), QStringLiteral("0.###E-"));
        else
            t.SetCellText(r, 4, QStringLiteral("-"));
    }
    IndFinish(w, t, size);
    return true;
}

// Lists, for each group, the rooms it stays in. The table starts with its header row and grows,
// because the number of rooms per group is not counted beforehand.
void TGeneralReportBuilder::InsertGroupInRoomHoursTable()
{
    TWordReport &w = *Word();
    const QString mark = QStringLiteral("{Var_GroupInRoomHours}");
    if (!FReport->PromZdanie().HaveInfoAboutPersonInRoom()) {
        // With no hours entered for rooms there is nothing to tabulate, so the paragraph of the
        // placeholder goes too.
        w.DeleteParagraph(mark, false);
        return;
    }
    if (!w.Locate(mark, true))
        return;
    const std::vector<TRoomR *> rooms = IndRooms(*FReport);
    TIndColumns columns({QStringLiteral("Группа"), QStringLiteral("Помещение"),
                         QStringLiteral("Время нахождения в помещении, часов"),
                         QStringLiteral("Вероятность присутствия в помещении")});
    for (const auto &group : FReport->GroupList()) {
        columns.Add(1, group->DispName());
        for (TRoomR *room : rooms) {
            // This skip also protects the next statement, which uses the result of Find without a
            // null check. The filling loop below relies on the same order.
            if (room->SelfGroups().IsEmpty(group.get()))
                continue;
            const double hours = room->SelfGroups().Find(group.get())->HoursInDay;
            columns.Add(2, room->Name());
            columns.Add(3, IndRound(hours, 4));
            // The probability is worked out from the hours spent in this room, not from the
            // group's total hours.
            columns.Add(4, IndRound(group->q_ProbabilityOfPresence(hours), 4));
        }
    }
    int size = 0;
    TWordTable t = IndAddTable(w, 1, columns, size);
    IndHeader(w, t, columns.Headers);
    for (const auto &group : FReport->GroupList()) {
        const int first = IndNewRow(w, t);
        t.SetCellText(first, 1, group->DispName());
        int row = first;
        bool any = false;
        for (TRoomR *room : rooms) {
            if (room->SelfGroups().IsEmpty(group.get()))
                continue;
            // The group's first room shares the row already made for the group's name, and further
            // rooms add their own. If a group starting at row 2 has three rooms, it takes rows 2
            // to 4 and the next group starts at row 5. A group without rooms keeps one row with
            // its name alone.
            if (any)
                row = IndNewRow(w, t);
            any = true;
            const double hours = room->SelfGroups().Find(group.get())->HoursInDay;
            t.SetCellText(row, 2, room->Name());
            t.SetCellText(row, 3, IndRound(hours, 4));
            t.SetCellText(row, 4, IndRound(group->q_ProbabilityOfPresence(hours), 4));
        }
        // The name stands in the first row of the block, and the cells below it are empty, so the
        // merge adds no text to it.
        IndMergeDown(t, first, row, 1);
    }
    IndFinish(w, t, size);
}

// Makes its table at the current selection and looks for no placeholder, so the caller has to
// place the cursor first, as InsertPostList does.
void TGeneralReportBuilder::InsertGroupPostTable()
{
    TGroupList &groups = FReport->GroupList();
    if (groups.IsSingle())
        return;
    TWordReport &w = *Word();
    TWordTable t = w.AddTable(1, 2);
    IndHeader(w, t, {QStringLiteral("Группа"), QStringLiteral("Должность")});
    std::vector<std::pair<int, int>> spans;
    for (const auto &group : groups) {
        const int first = IndNewRow(w, t);
        t.SetCellText(first, 1, group->Name);
        int row = first;
        for (int p = 0; p < group->PostList().Count(); ++p) {
            // The first post uses the row that holds the group's name. A group without posts still
            // gets its row, with the second cell empty.
            if (p > 0)
                row = IndNewRow(w, t);
            t.SetCellText(row, 2, group->PostList().Items(p)->Name);
        }
        // The block is noted here and merged after the last row has been added. The numbers remain
        // right because rows are appended at the bottom.
        spans.emplace_back(first, row);
    }
    for (const auto &[first, last] : spans)
        IndMergeDown(t, first, last, 1);
    t.Select();
    w.SetSelectionAlignment(TWordAlign::Justify);
    w.SetSelectionSingleSpacing();
    w.SetSelectionCellsVerticalAlignment(TWordVAlign::Center);
    w.SetSelectionItalic(false);
}

// Has two layouts. For cwCalcWay1 each scenario gets a title, a table of all rooms and a note,
// placed one after another before the mark. For the other ways a single table lists the rooms with
// their scenarios, followed by the notes of all scenarios.
void TGeneralReportBuilder::InsertRiskTableByScenario()
{
    TWordReport &w = *Word();
    const QString mark = QStringLiteral("{Var_RiskTableByScenario3}");
    // Without the mark there is no place for the tables: typing them wherever the cursor stands
    // would put them into unrelated text.
    if (!w.Locate(mark, true))
        return;
    const std::vector<TRoomR *> rooms = IndRooms(*FReport);
    TScenarioList &scenarios = FReport->ScenarioList();
    if (FReport->CalcWayPromRisk() == cwCalcWay1) {
        for (int k = 0; k < scenarios.Count(); ++k) {
            TScenario *scenario = scenarios.GetItem(k);
            // The columns are gathered anew for each scenario, so the tables may come out with
            // different widths and font sizes.
            TIndColumns columns(
                {QStringLiteral("Помещение №"),
                 QStringLiteral("Эффективность срабатывания средств противопожарной защиты D"),
                 QStringLiteral("Вероятность эвакуации по эвакуационным путям Pэп"),
                 QStringLiteral("Вероятность выхода через аварийные выходы Pдв"),
                 QStringLiteral("Вероятность эвакуации Рэ"),
                 QStringLiteral("Условная вероятность поражения Qd")});
            for (const TRoomR *room : rooms) {
                const TPromRisk &risk = IndRisk(room, k);
                columns.Add(1, room->NameFloorName());
                columns.Add(2, IndRound(risk.D, 6));
                columns.Add(3, IndRound(risk.Pep, 4));
                columns.Add(4, IndRound(risk.Pdv, 4));
                columns.Add(5, IndRound(risk.Pe, 6));
                columns.Add(6, IndExpText(risk.Qd));
            }
            // Typing and table work have moved the selection, so the mark is found again for each
            // scenario. The step to the left drops the selection and puts the cursor before the
            // mark; typing over a selected mark would destroy it, and the next scenario would have
            // no place to go.
            w.Locate(mark, true);
            w.PressLeft();
            w.TypeText(scenario->Name());
            w.TypeParagraph();
            // The note goes below the table: typed first, the table then made before it.
            const int at = w.SelStart();
            const QString note = IndLeastPepNote(scenario, 4);
            if (!note.isEmpty()) {
                w.TypeText(note);
                w.TypeParagraph();
                // The cursor returns to the point between title and note. Without a note it is
                // already there, so both cases continue from the same position.
                w.SetSelection(at, at);
            }
            int size = 0;
            TWordTable t = IndAddTable(w, int(rooms.size()) + 1, columns, size);
            for (int c = 0; c < columns.Headers.size(); ++c)
                t.SetCellText(1, c + 1, columns.Headers[c]);
            for (int i = 0; i < int(rooms.size()); ++i) {
                const TPromRisk &risk = IndRisk(rooms[std::size_t(i)], k);
                const int r = i + 2;
                // The first five cells are read back from the gathered texts, which works because
                // each of these columns received exactly one text per room, in room order. The
                // sixth is written from the number, since the gathered text is merely a plain
                // measure of the exponent form.
                for (int c = 1; c <= 5; ++c)
                    t.SetCellText(r, c, columns.Cells[size_t(c - 1)][i]);
                IndExpCell(w, t, r, 6, risk.Qd);
            }
            IndFinish(w, t, size);
            // IndHeader is not used in this table, so its header is made bold here, after the
            // common formatting.
            t.SelectRow(1);
            w.SetSelectionBold(true);
        }
        // The mark has served as the anchor for all the scenarios and can go only now. With no
        // scenarios this is the one thing that happens to it.
        if (w.Locate(mark, true))
            w.PressDelete();
        return;
    }
    TIndColumns columns(
        {QStringLiteral("Помещение"), QStringLiteral("Сценарий"),
         QStringLiteral("Вероятность эвакуации людей по эвакуационным путям Pэп"),
         QStringLiteral("Вероятность выхода из здания людей через аварийные или иные выходы Pдв"),
         QStringLiteral("Вероятность эвакуации Pэ")});
    QStringList notes;
    for (int k = 0; k < scenarios.Count(); ++k) {
        TScenario *s = scenarios.GetItem(k);
        for (TRoomR *room : rooms) {
            // Rooms outside the scenario's calculation are skipped, but k goes on counting all
            // scenarios, because it is also the index into the room's risk list. A counter of
            // printed rows would fetch the risk of another scenario.
            if (!s->RoomInCalc(room))
                continue;
            const TPromRisk &risk = IndRisk(room, k);
            // The texts are gathered by scenario and printed by room. The order does not matter
            // here, as they serve for the column widths alone.
            columns.Add(1, room->NameFloorName());
            columns.Add(2, s->Name());
            columns.Add(3, IndRound(risk.Pep, 6));
            columns.Add(4, IndRound(risk.Pdv, 4));
            columns.Add(5, IndRound(risk.Pe, 6));
        }
        const QString note = IndLeastPepNote(s, 6);
        if (!note.isEmpty())
            notes << note;
    }
    // The notes below the table: typed before the mark, and the table made before them.
    const int at = w.SelStart();
    // Locate left the mark selected, so the selection is collapsed to its start; otherwise the
    // first note would be typed over the mark.
    w.SetSelection(at, at);
    for (const QString &note : notes) {
        w.TypeText(note);
        w.TypeParagraph();
    }
    // Back in front of the notes, so that the table is made above them.
    w.SetSelection(at, at);
    int size = 0;
    TWordTable t = IndAddTable(w, 1, columns, size);
    IndHeader(w, t, columns.Headers);
    for (TRoomR *room : rooms) {
        int first = 0, row = 0;
        for (int k = 0; k < scenarios.Count(); ++k) {
            TScenario *s = scenarios.GetItem(k);
            if (!s->RoomInCalc(room))
                continue;
            row = IndNewRow(w, t);
            // Zero means that the room has no row yet; it cannot be a real number here, since the
            // header is row 1 and data starts at row 2. The name is written once, in the room's
            // first row, and a room without any scenario does not appear.
            if (first == 0) {
                first = row;
                t.SetCellText(row, 1, room->NameFloorName());
            }
            const TPromRisk &risk = IndRisk(room, k);
            t.SetCellText(row, 2, s->Name());
            t.SetCellText(row, 3, IndRound(risk.Pep, 6));
            t.SetCellText(row, 4, IndRound(risk.Pdv, 4));
            t.SetCellText(row, 5, IndRound(risk.Pe, 6));
        }
        if (first > 0)
            IndMergeDown(t, first, row, 1);
    }
    IndFinish(w, t, size);
    if (w.Locate(mark, true))
        w.TypeText(QString());
}

void TGeneralReportBuilder::InsertPivotRiskTable()
{
    TWordReport &w = *Word();
    if (!w.Locate(QStringLiteral("{Var_PivotRiskTable3}"), true))
        return;
    const std::vector<TRoomR *> rooms = IndRooms(*FReport);
    TScenarioList &scenarios = FReport->ScenarioList();
    const int sc = scenarios.Count();
    if (FReport->CalcWayPromRisk() == cwCalcWay1) {
        TIndColumns columns({QStringLiteral("Помещение №"), QStringLiteral("Сценарий"),
                             QStringLiteral("Частота возникновения пожара Q"),
                             QStringLiteral("Условная вероятность Qd"),
                             QStringLiteral("Потенциальный риск P")});
        for (const TRoomR *room : rooms) {
            columns.Add(1, room->NameFloorName());
            // The room's name and its potential risk are added once per room, because their cells
            // span all its scenarios.
            columns.Add(5, IndExpText(room->PromRisk.P));
            for (int k = 0; k < sc; ++k) {
                const TPromRisk &risk = IndRisk(room, k);
                columns.Add(2, scenarios.GetItem(k)->Name());
                columns.Add(3, IndExpText(risk.Q));
                columns.Add(4, IndExpText(risk.Qd));
            }
        }
        int size = 0;
        // The size is known beforehand, one row per room and scenario plus the header: 3 rooms and
        // 4 scenarios make 13 rows.
        TWordTable t = IndAddTable(w, int(rooms.size()) * sc + 1, columns, size);
        IndHeader(w, t, columns.Headers);
        for (int i = 0; i < int(rooms.size()); ++i) {
            const TRoomR *room = rooms[std::size_t(i)];
            // The room's block starts after the header and the blocks of the rooms before it. With
            // 4 scenarios the third room (i = 2) takes rows 10 to 13.
            const int first = 2 + i * sc;
            for (int k = 0; k < sc; ++k) {
                const int r = first + k;
                const TPromRisk &risk = IndRisk(room, k);
                if (k == 0) {
                    t.SetCellText(r, 1, room->NameFloorName());
                    IndExpCell(w, t, r, 5, room->PromRisk.P);
                }
                t.SetCellText(r, 2, scenarios.GetItem(k)->Name());
                // An index within the scenario list means that this frequency is already counted
                // in that other scenario, and the cell says so. Any other value, such as a
                // negative one, gives the plain number. The range test also guards the GetItem
                // call below.
                if (risk.QContainsInScenarioIdx >= 0 && risk.QContainsInScenarioIdx < sc) {
                    // The note goes in first and the number before it, so that the note does not
                    // take the raised format of the exponent.
                    t.SetCellText(r, 3,
                                  QStringLiteral(" (При расчете потенциального риска данная частота "
                                                 "возникновения пожара учитываться не будет, т.к. она уже "
                                                 "учтена в сценарии \"") +
                                      scenarios.GetItem(risk.QContainsInScenarioIdx)->Name() + u'"');
                    // The cursor is put at the start of the cell, in front of the note, and the
                    // overload without a table writes at the selection. The note was not measured
                    // for the column width, so it wraps within the cell.
                    const int start = t.CellRange(r, 3).first;
                    w.SetSelection(start, start);
                    w.InsertFloatAsExpRecord(risk.Q);
                } else {
                    IndExpCell(w, t, r, 3, risk.Q);
                }
                IndExpCell(w, t, r, 4, risk.Qd);
            }
            // A single scenario gives each room one row, and there is nothing to merge.
            if (sc > 1) {
                t.Merge(first, 1, first + sc - 1, 1);
                t.Merge(first, 5, first + sc - 1, 5);
            }
        }
        IndFinish(w, t, size);
        return;
    }
    TIndColumns columns(
        {QStringLiteral("Помещение"), QStringLiteral("Вероятность эвакуации Pэ"),
         QStringLiteral("Вероятность эффективной работы технических решений противопожарной защиты D"),
         QStringLiteral("Частота возникновения пожара Q"),
         QStringLiteral("Условная вероятность поражения человека Qd"),
         QStringLiteral("Потенциальный риск P")});
    for (const TRoomR *room : rooms) {
        columns.Add(1, room->NameFloorName());
        columns.Add(2, IndRound(room->PromRisk.Pe, 6));
        columns.Add(6, IndExpText(room->PromRisk.P));
        // All three parts are measured, including those that the filling loop may leave out; an
        // unused text can only make a column wider.
        for (const TPromRisk *part : {&room->PromRisk1, &room->PromRisk2, &room->PromRisk}) {
            columns.Add(3, IndRound(part->D, 6));
            columns.Add(4, IndRound(part->Q, 6));
            columns.Add(5, IndExpText(part->Qd));
        }
    }
    int size = 0;
    TWordTable t = IndAddTable(w, 1, columns, size);
    IndHeader(w, t, columns.Headers);
    for (TRoomR *room : rooms) {
        const int first = IndNewRow(w, t);
        t.SetCellText(first, 1, room->NameFloorName());
        t.SetCellText(first, 2, IndRound(room->PromRisk.Pe, 6));
        IndExpCell(w, t, first, 6, room->PromRisk.P);
        int row = first;
        // The lambda captures row by reference and writes to whichever row is current, so row has
        // to be moved on before the next call.
        auto put = [&](const TPromRisk &ARisk) {
            t.SetCellText(row, 3, IndRound(ARisk.D, 6));
            t.SetCellText(row, 4, IndRound(ARisk.Q, 6));
            IndExpCell(w, t, row, 5, ARisk.Qd);
        };
        for (const TPromRisk *part : {&room->PromRisk1, &room->PromRisk2}) {
            // A part with a negative Q is treated as absent and gets no row.
            if (part->Q < 0)
                continue;
            put(*part);
            // The row for the next part or for the total is made as soon as a part is written.
            // With both parts present and first = 2, the parts take rows 2 and 3 and the total row
            // 4. With neither, the total goes into row 2 and no merge follows.
            row = IndNewRow(w, t);
        }
        put(room->PromRisk);
        if (row > first)
            for (int c : {1, 2, 6})
                t.Merge(first, c, row, c);
    }
    IndFinish(w, t, size);
}

void TGeneralReportBuilder::InsertPromRiskIndivTable()
{
    TWordReport &w = *Word();
    // Without the mark the table is left out, never made wherever the cursor stands.
    if (!w.Locate(QStringLiteral("{Var_PromRiskIndivTable}"), true))
        return;
    const std::vector<TRoomR *> rooms = IndRooms(*FReport);
    TGroupList &groups = FReport->GroupList();
    const TCalcWayPromRisk way = FReport->CalcWayPromRisk();
    // In this way of calculation the table has no rooms: one row per group, with a single
    // potential risk for all of them.
    if (way == cwCalcWay3) {
        TIndColumns columns({QStringLiteral("Группа"), QStringLiteral("Вероятность присутствия q"),
                             QStringLiteral("Потенциальный риск P"),
                             QStringLiteral("Индивидуальный риск R")});
        for (int g = 0; g < groups.Count(); ++g) {
            const TGroup *group = groups.Items(g);
            columns.Add(1, group->DispName());
            columns.Add(2, IndRound(group->PromRisk.q_ProbabilityOfPresence, 4));
            columns.Add(3, IndExpText(group->PromRisk.P));
            columns.Add(4, IndExpText(group->PromRisk.R));
        }
        int size = 0;
        TWordTable t = IndAddTable(w, groups.Count() + 1, columns, size);
        IndHeader(w, t, columns.Headers, true);
        for (int g = 0; g < groups.Count(); ++g) {
            const TGroup *group = groups.Items(g);
            const int r = g + 2;
            t.SetCellText(r, 1, group->DispName());
            t.SetCellText(r, 2, IndRound(group->PromRisk.q_ProbabilityOfPresence, 4));
            // P is taken from the first group and its cell is then stretched over all the rows, so
            // this layout presumes that the groups carry the same P.
            if (g == 0)
                IndExpCell(w, t, r, 3, group->PromRisk.P);
            IndExpCell(w, t, r, 4, group->PromRisk.R, QStringLiteral("0.##E+"));
        }
        if (groups.Count() > 1)
            t.Merge(2, 3, groups.Count() + 1, 3);
        IndFinish(w, t, size);
        return;
    }
    int pairs = 0;
    // The table is made at its full size, so the rows are counted first. One group present in
    // three rooms and another in one give 4 pairs and, with the header, 5 rows.
    for (const auto &group : groups)
        for (const TRoomR *room : rooms)
            pairs += IndGroupInRoom(room, group.get()) ? 1 : 0;
    TIndColumns columns({QStringLiteral("Группа"), QStringLiteral("Помещение №"),
                         QStringLiteral("Потенциальный риск P"), QStringLiteral("Вероятность присутствия q"),
                         QStringLiteral("Индивидуальный риск R")});
    for (const auto &group : groups)
        for (const TRoomR *room : rooms) {
            if (!IndGroupInRoom(room, group.get()))
                continue;
            const double q = room->SelfGroups().Find(group.get())->PromRisk.q_ProbabilityOfPresence;
            columns.Add(1, group->DispName());
            columns.Add(2, room->NameFloorName());
            columns.Add(3, IndExpText(room->PromRisk.P));
            // cwCalcWay3 has already returned, so the choice is between cwCalcWay2, with q as a
            // decimal of 4 places, and cwCalcWay1, with q in exponent form. The filling loop makes
            // the same choice.
            columns.Add(4, way == cwCalcWay2 ? IndRound(q, 4) : IndExpText(q));
            columns.Add(5, IndExpText(group->PromRisk.R));
        }
    int size = 0;
    TWordTable t = IndAddTable(w, pairs + 1, columns, size);
    IndHeader(w, t, columns.Headers, way == cwCalcWay2);
    std::vector<std::pair<int, int>> spans;
    int row = 1;
    for (const auto &group : groups) {
        int first = 0;
        for (const TRoomR *room : rooms) {
            if (!IndGroupInRoom(room, group.get()))
                continue;
            // The counter starts on the header row and moves on before a row is written, once per
            // counted pair, so it ends exactly at the last row of the table.
            ++row;
            if (first == 0) {
                first = row;
                t.SetCellText(row, 1, group->DispName());
                IndExpCell(w, t, row, 5, group->PromRisk.R, QStringLiteral("0.##E+"));
            }
            t.SetCellText(row, 2, room->NameFloorName());
            IndExpCell(w, t, row, 3, room->PromRisk.P);
            const double q = room->SelfGroups().Find(group.get())->PromRisk.q_ProbabilityOfPresence;
            if (way == cwCalcWay2)
                t.SetCellText(row, 4, IndRound(q, 4));
            else
                IndExpCell(w, t, row, 4, q);
        }
        // Blocks of one row need no merge. A group that is present in no room has first still at 0
        // and leaves no trace in the table.
        if (first > 0 && row > first)
            spans.emplace_back(first, row);
    }
    for (const auto &[first, last] : spans) {
        t.Merge(first, 5, last, 5);
        t.Merge(first, 1, last, 1);
    }
    IndFinish(w, t, size);
}

// ---- texts ----------------------------------------------------------------------------------------

namespace {

// RTF paragraph settings: justified, not bold, first line indented by 700 twips (about 1.2 cm),
// spacing 360/240 = 1.5 lines. The leading backslash is left out, as in the other control words
// passed to WriteRtfParagraph.
const QString kIndListPara = QStringLiteral("qj\\b0\\fi700\\sl360\\slmult1");
// The same paragraph with a deeper first-line indent, which sets the scenarios off from the groups
// and posts above them.
const QString kIndScenarioPara = QStringLiteral("qj\\b0\\fi999\\sl360\\slmult1");

// Opens an RTF document in a buffer. The caller appends its paragraphs and must close it with
// WriteRtfEnd before handing it to ReplaceRtf.
QByteArray IndRtfStart()
{
    QByteArray s;
    WriteRtfHeader(s, true);
    return s;
}

} // namespace

void TGeneralReportBuilder::InsertPostList()
{
    QByteArray s = IndRtfStart();
    for (const auto &group : FReport->GroupList())
        for (const auto &post : group->PostList())
            WriteRtfParagraph(QStringLiteral("%1 (%2 человек) - не более %3 часов в день, не более %4 дней в "
                                             "году. Вероятность присутствия - %5. \\par")
                                  .arg(RtfEscape(post->Name))
                                  .arg(post->Amount)
                                  .arg(FloatToRtfSci(group->HoursInDay))
                                  .arg(group->DaysInYear)
                                  .arg(IndRound(group->q_ProbabilityOfPresence(), 4)),
                              kIndListPara, QStringLiteral("f1"), QStringLiteral("fs24"), s);
    WriteRtfEnd(s);
    TWordReport &w = *Word();
    const QString mark = QStringLiteral("{Var_PostList}");
    if (!w.Locate(mark, true))
        return;
    // The table goes right after the inserted text, wherever the replacement left the selection.
    const int start = w.SelStart();
    // The length has to be taken before the replacement, as the growth of the text is what tells
    // where the inserted part ends.
    const qsizetype before = w.StoryText().size();
    if (!w.ReplaceRtf(mark, s, true) || FReport->GroupList().IsSingle())
        return;
    // The growth is the inserted length less the mark, so the mark's length is added back. The
    // mark has 14 characters: if 200 characters replace it, the text grows by 186, and the end is
    // start + 186 + 14 = start + 200. This holds while the replacement changes nothing else in the
    // text.
    const int end = start + int(w.StoryText().size() - before) + int(mark.size());
    w.SetSelection(end, end);
    InsertGroupPostTable();
}

void TGeneralReportBuilder::InsertGroupAndScenario()
{
    TWordReport &w = *Word();
    const QString mark = QStringLiteral("{Var_GroupAndScenario}");
    if (!w.Locate(mark, true))
        return;
    TGroupList &groups = FReport->GroupList();
    QByteArray s = IndRtfStart();
    const QString f1 = QStringLiteral("f1"), fs = QStringLiteral("fs24");
    for (const auto &group : groups) {
        // The group's name is a heading that tells groups apart, so it is left out when there is a
        // single one.
        if (!groups.IsSingle())
            WriteRtfParagraph(RtfEscape(group->Name) + QStringLiteral("\\par"), kIndListPara, f1, fs, s);
        // The noun is chosen to agree with the number, as Russian requires: 1 человек, 3 человека,
        // 5 человек.
        for (const auto &post : group->PostList())
            WriteRtfParagraph(RtfEscape(post->Name) + QStringLiteral(" (") + QString::number(post->Amount) +
                                  u' ' +
                                  PluralWord(post->Amount, QStringLiteral("человек"),
                                             QStringLiteral("человека"), QStringLiteral("человек")) +
                                  QStringLiteral(")\\par"),
                              kIndListPara, f1, fs, s);
        QList<TScenario *> scenarios;
        FReport->ScenarioListForGroup(group.get(), scenarios);
        for (TScenario *scenario : scenarios)
            WriteRtfParagraph(RtfEscape(scenario->Name()) + QStringLiteral(" - ") +
                                  RtfEscape(ScenarioFireSitePlace(scenario)) + QStringLiteral("\\par"),
                              kIndScenarioPara, f1, fs, s);
    }
    WriteRtfEnd(s);
    w.ReplaceRtf(mark, s);
}

// The risk is calculated per group, so all posts of one group are printed with the same value.
void TGeneralReportBuilder::InsertIndivRiskForPost()
{
    QByteArray s = IndRtfStart();
    for (const auto &group : FReport->GroupList())
        for (const auto &post : group->PostList())
            WriteRtfParagraph(QStringLiteral("\\tab Индивидуальный пожарный риск для должности \"") +
                                  RtfEscape(post->Name) + QStringLiteral("\" равен ") +
                                  FloatToRtfSci(group->PromRisk.R, QStringLiteral("0.##E-")) +
                                  QStringLiteral("\\par"),
                              QStringLiteral("qj\\b"), QStringLiteral("f1"), QStringLiteral("fs24"), s, true);
    WriteRtfEnd(s);
    Word()->ReplaceRtf(QStringLiteral("{Var_IndivRiskForPost}"), s);
}

void TGeneralReportBuilder::InsertQCalc()
{
    const QString mark = QStringLiteral("{Var_QCalc}");
    // There is no default branch: a further way of calculation would need its own case here, or
    // the placeholder would stay in the report.
    switch (FReport->CalcWayPromRisk()) {
    case cwCalcWay1:
        Word()->DeleteParagraph(mark, false);
        break;
    case cwCalcWay2:
    case cwCalcWay3:
        Word()->ReplaceRtf(mark, RtfEncode(FReport->PromZdanie().QCalcRtfFull()));
        break;
    }
}

// Types plain paragraphs at the cursor, in the order of the scenarios, instead of replacing the
// mark with prepared RTF.
void TGeneralReportBuilder::InsertRoomAndScenario()
{
    TWordReport &w = *Word();
    if (!w.Locate(QStringLiteral("{Var_RoomAndScenario}"), true))
        return;
    w.TypeText(QString());
    TScenarioList &scenarios = FReport->ScenarioList();
    for (int k = 0; k < scenarios.Count(); ++k) {
        TScenario *scenario = scenarios.GetItem(k);
        const QString danger = scenario->GetFireDangerTextAsString();
        // A scenario without a danger text is skipped whole, since its line would break off after
        // the room's name.
        if (danger.isEmpty())
            continue;
        w.TypeText(scenario->Name() + QStringLiteral(" - пожар в помещении №") +
                   FReport->FindOchagRoomName(scenario) + QStringLiteral(". ") + danger + u'.');
        w.TypeParagraph();
    }
}

// Unlike the tables above, this one is returned as RTF text and the document is not touched. When
// no scenario has a fire room the result is false and ARtf is set to an empty string.
bool TGeneralReportBuilder::ScenarioFireFrequencyTableRtf(QString &ARtf)
{
    // Goes in step with the gathered columns: index r means the same scenario in rows and in each
    // list of Cells. The pointers are borrowed from the project.
    struct TRow {
        TScenario *Scenario;
        const TRoomR *Room;
        bool HasFrequency;
    };
    std::vector<TRow> rows;
    TIndColumns columns({QStringLiteral("Сценарий"), QStringLiteral("Помещение очага пожара"),
                         QStringLiteral("Тип помещения очага пожара"), QStringLiteral("Площадь, кв. м."),
                         QStringLiteral("Частота возникновения пожара")});
    TScenarioList &scenarios = FReport->ScenarioList();
    for (int k = 0; k < scenarios.Count(); ++k) {
        TScenario *scenario = scenarios.GetItem(k);
        const TRoomR *room = scenario->FireRoom();
        if (room == nullptr)
            continue;
        const TGraphicRoom *plan = room->GetRoom();
        rows.push_back({scenario, room, plan != nullptr && plan->QualityId > 0});
        columns.Add(1, scenario->Name());
        columns.Add(2, room->NameFloorName());
        columns.Add(3, IndPurposeName(room));
        columns.Add(4, IndRound(room->Square(), 2));
        columns.Add(5, rows.back().HasFrequency ? IndExpText(room->QualityValue()) : QStringLiteral("-"));
    }
    // These are the captions that get printed and measured; the list given to columns merely sets
    // the number of columns here. The closing brace ends the group that is opened in front of the
    // header further down, so the two must be changed together.
    const QString header =
        QStringLiteral("Сценарий\\cell Помещение очага пожара\\cell Тип помещения очага "
                       "пожара\\cell Площадь, кв. м.\\cell Частота возникновения пожара\\cell}");
    // The table starts as five equal columns over 9000 twips, about 15.9 cm, before they are
    // adjusted to the words and numbers.
    const TColumnFit fit = MendColumns(RtfCellWidths(5, {}, 9000), RtfCellFragments(header), columns.Cells);
    const QString size = QStringLiteral("\\fs%1 ").arg(fit.HalfPoints);
    // One row definition is appended after the cells of the header and of each data row, so all
    // rows share the same column edges.
    const QString rowDef = RtfTableRowOfWidths(fit.Widths, 1, true, fit.Gap);
    QString rtf = QStringLiteral("{\\pard\\qc\\b") + size + header + rowDef;
    for (int r = 0; r < int(rows.size()); ++r) {
        const QString frequency = rows[size_t(r)].HasFrequency
                                      ? FloatToRtfSci(rows[size_t(r)].Room->QualityValue())
                                      : QStringLiteral("-");
        // Names can hold characters that are special in RTF and are escaped. The area is a
        // formatted number, and the frequency is already RTF, so escaping it would print its
        // control words as text.
        rtf += QStringLiteral("{\\pard\\qc") + size + RtfEscape(columns.Cells[0][r]) +
               QStringLiteral("\\cell ") + RtfEscape(columns.Cells[1][r]) + QStringLiteral("\\cell ") +
               RtfEscape(columns.Cells[2][r]) + QStringLiteral("\\cell ") + columns.Cells[3][r] +
               QStringLiteral("\\cell ") + frequency + QStringLiteral("\\cell}") + rowDef;
    }
    ARtf = rows.empty() ? QString() : rtf;
    return !rows.empty();
}

void TGeneralReportBuilder::InsertPromRisksBuildingCalc()
{
    // CommonBuildingRtfFull belongs to the industrial method, so the caller has to check the kind
    // of report before calling this.
    QV_ASSERT(IsIndustrial(), "InsertPromRisksBuildingCalc: not the industrial method");
    Word()->ReplaceRtf(QStringLiteral("{Var_PromRisksBuildingCalc}"),
                       RtfEncode(FReport->PromZdanie().CommonBuildingRtfFull()));
}
