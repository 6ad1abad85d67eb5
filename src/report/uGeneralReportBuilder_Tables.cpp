// Result tables of the calculation points and the risks of the scenarios.
#include "base/FloatUtils.h"
#include "base/UtoRTF.h"
#include "report/WordRtf.h"
#include "report/dmMainTexts.h"
#include "report/uGeneralReportBuilder.h"
#include "risk/CalcPromRisks.h"
#include "risk/RisksCommon.h"
#include "risk/uScenario.h"
#include "risk/uZdanie.h"

#include <algorithm>

namespace {

QString TablesShortest(double AValue)
{
    return FloatToShortStr(AValue);
}

QString TablesRounded(double AValue, int APlaces)
{
    return FormatFloat(QStringLiteral("0.####################"), RoundTo(AValue, APlaces));
}

// The start of evacuation of a checked point comes from the fire room; the industrial method
// marks it only when that room is a hall.
bool TablesStartEvacMarked(const TGeneralReportBuilder &ABuilder, const TScenario *AScenario,
                           const TResultItem *AItem)
{
    return AItem->Checked && (!ABuilder.IsIndustrial() || AScenario->PromZdanie().IsHall());
}

QString TablesStartEvacText(const TGeneralReportBuilder &ABuilder, const TScenario *AScenario,
                            const TResultItem *AItem)
{
    QString s = TablesRounded(AItem->StartEvacTimeMin(), 3);
    if (TablesStartEvacMarked(ABuilder, AScenario, AItem))
        s += u'*';
    return s;
}

// A time the calculation did not give is said so, never printed as 0.
QString TablesEvacText(const TResultItem *AItem)
{
    return AItem->IsEvacTimeCalculated() ? TablesRounded(AItem->EvacTimeMin(), 3) : NotCalculatedText();
}

QString TablesBlockText(const TResultItem *AItem, double AMinutes)
{
    return AItem->IsBlockTimeCalculated() ? TablesRounded(AMinutes, 3) : NotCalculatedText();
}

// The count the user gave stands; without the point's times nobody was counted.
QString TablesNeevacText(const TResultItem *AItem)
{
    if (!AItem->IsTimesCalculated() && AItem->NeevacCountByUser == 0)
        return NotCalculatedText();
    return QString::number(AItem->NeevacCountByUser);
}

void TablesWriteRow(const QList<int> &AEdges, const QStringList &AValues, QByteArray &S,
                    int AGap = TdmReportMain::CellGap)
{
    QString row =
        TdmReportMain::RowDefinition(AEdges, AGap) + QStringLiteral("\\pard\\intbl\\widctlpar\\qc\\b ");
    for (qsizetype i = 0; i < AValues.size(); ++i) {
        row += RtfEscape(AValues[i]) + QStringLiteral("\\cell");
        row += i == 0 ? QStringLiteral("\\b0 ") : QStringLiteral(" ");
    }
    row += QStringLiteral("\\row\n");
    S += RtfEncode(row);
}

} // namespace

std::vector<TResultItem *> TGeneralReportBuilder::PointsByName(const TScenario *AScenario)
{
    std::vector<TResultItem *> items;
    for (const auto &item : AScenario->CalcPointList())
        items.push_back(item.get());
    std::stable_sort(items.begin(), items.end(), [](const TResultItem *A, const TResultItem *B) {
        return TResultItemList::TCalcPointByNameComparer::Compare(A, B) < 0;
    });
    return items;
}

void TGeneralReportBuilder::WriteResultRow6(const QString &A1, const QString &A2, const QString &A3,
                                            const QString &A4, const QString &A5, const QString &A6,
                                            QByteArray &S)
{
    TablesWriteRow(TdmReportMain::Edges6(), {A1, A2, A3, A4, A5, A6}, S);
}

void TGeneralReportBuilder::WriteResultRow7(const QString &A1, const QString &A2, const QString &A3,
                                            const QString &A4, const QString &A5, const QString &A6,
                                            const QString &A7, QByteArray &S)
{
    TablesWriteRow(TdmReportMain::Edges7(), {A1, A2, A3, A4, A5, A6, A7}, S);
}

void TGeneralReportBuilder::InsertTableResultForScenario(TScenario *AScenario)
{
    AScenario->CalcStartEvacTime();
    const bool ext = FReport->IsF11F13F14();
    const int count = ext ? 7 : 6;
    // The rows' texts first: the table keeps the edges of its header unless a word or a number
    // would be split in its cell or the table would pass the right margin.
    const std::vector<TResultItem *> points = PointsByName(AScenario);
    std::vector<QStringList> rows;
    if (points.empty())
        rows.push_back(QStringList(count, QString()));
    for (const TResultItem *p : points) {
        QStringList row{p->FullCalcPointName(),
                        TablesEvacText(p),
                        TablesBlockText(p, p->BlockTimeMin()),
                        TablesBlockText(p, p->NeedTimeMin()),
                        TablesStartEvacText(*this, AScenario, p),
                        p->IsConditionStr()};
        if (ext)
            row << TablesNeevacText(p);
        rows.push_back(row);
    }
    const TRtfTableEdges table = ResultTableEdges(ext, rows);
    QByteArray s = RtfEncode(TdmReportMain::Text(
        ext ? TdmReportMain::ExTableResultCalcPointRtfHeader(table.Edges, table.HalfPoints, table.Gap)
            : TdmReportMain::TableResultCalcPointRtfHeader(table.Edges, table.HalfPoints, table.Gap)));
    s += '\n';
    for (const QStringList &row : rows)
        TablesWriteRow(table.Edges, row, s, table.Gap);
    WriteRtfEnd(s);
    FWord->ReplaceRtf(QStringLiteral("{Var_TableResultForScenario}"), s);

    FWord->ReplaceText(QStringLiteral("{Var_NeevacCount}"),
                       ext ? QStringLiteral("Общее количество неэвакуировавшихся: ") +
                                 TablesShortest(AScenario->Zdanie().FNneev)
                           : QString());
    QString note;
    if (StartEvacNoteRtf(AScenario, note))
        FWord->ReplaceRtfText(QStringLiteral("{Var_TableResultForScenarioNote}"), note, true);
    else
        FWord->ReplaceText(QStringLiteral("{Var_TableResultForScenarioNote}"), QString());
}

TGeneralReportBuilder::TRtfTableEdges
TGeneralReportBuilder::ResultTableEdges(bool AExt, const std::vector<QStringList> &ARows)
{
    const QList<int> &edges = AExt ? TdmReportMain::Edges7() : TdmReportMain::Edges6();
    std::vector<int> widths;
    int left = TdmReportMain::RowLeft;
    for (const int edge : edges) {
        widths.push_back(edge - left);
        left = edge;
    }
    std::vector<QStringList> columns(widths.size());
    for (const QStringList &row : ARows)
        for (int c = 0; c < row.size() && c < int(columns.size()); ++c)
            columns[size_t(c)] << row[c];
    // The rows start left of the margin by the cells' gap, which in the older layout puts the first
    // cell's text at the margin; in the templates' layout (Word 2013's, and LibreOffice's) the
    // table's left border stands at the margin instead. The table is no wider than the text, so its
    // right border stays within the margin either way.
    const TRtfColumnFit fit = MendRtfColumns(
        widths, RtfCellFragments(AExt ? TdmReportMain::CaptionRow7() : TdmReportMain::CaptionRow6()), columns,
        24, RtfPageTextWidth, 2 * TdmReportMain::CellGap, {true});
    TRtfTableEdges result;
    result.HalfPoints = fit.HalfPoints;
    // Narrow margins move the row's start with them: its first text stays at the margin.
    result.Gap = fit.Gap < 0 ? TdmReportMain::CellGap : fit.Gap;
    int edge = -result.Gap;
    for (const int width : fit.Widths) {
        edge += width;
        result.Edges << edge;
    }
    return result;
}

bool TGeneralReportBuilder::TableResultForScenarioRtf(TScenario *AScenario, QString &ARtf, bool AIsF11F13F14)
{
    const std::vector<TResultItem *> points = PointsByName(AScenario);
    // The cells first: the columns keep their widths unless a word or a number would be split.
    std::vector<QStringList> cells(AIsF11F13F14 ? 7 : 6);
    for (const TResultItem *p : points) {
        QStringList row{p->FullCalcPointName(), TablesEvacText(p), TablesBlockText(p, p->BlockTimeMin()),
                        TablesBlockText(p, p->NeedTimeMin()), TablesStartEvacText(*this, AScenario, p)};
        if (AIsF11F13F14)
            row << p->IsConditionStr() << TablesNeevacText(p);
        else
            row << (p->IsTimesCalculated() ? TablesShortest(p->ProbabilityOfEvacuation())
                                           : NotCalculatedText());
        for (int c = 0; c < row.size(); ++c)
            cells[size_t(c)] << row[c];
    }
    QString header = QStringLiteral("Контрольная точка\\cell "
                                    "Фактическое (расчетное) время эвакуации (t{\\sub p}) (мин)\\cell "
                                    "Время блокирования (t{\\sub бл}) (мин)\\cell "
                                    "Необходимое время (t{\\sub бл} · 0,8) (мин)\\cell "
                                    "Время начала эвакуации (t{\\sub нэ}) (мин)\\cell ");
    if (AIsF11F13F14)
        header +=
            QStringLiteral("Условие\\line t{\\sub p} + t{\\sub нэ} \\u8804\\'3f 0,8 · t{\\sub бл}\\line "
                           "и t{\\sub ск} \\u8804\\'3f 6 мин\\cell "
                           "Количество неэвакуиро-\\line вавшихся людей\\cell}");
    else
        header += QStringLiteral("Вероятность эвакуации, P{\\sub э}\\cell}");
    const TColumnFit fit = MendRtfColumns(
        AIsF11F13F14 ? RtfCellWidths(7, {15, 11, 11, 11, 11, 25, 16}, 9000) : RtfCellWidths(6, {}, 9000),
        RtfCellFragments(header), cells, AIsF11F13F14 ? 20 : 24, RtfPageTextWidth, RtfCellMargins, {true});
    // The rows start left of the margin by the cells' gap, which in the older layout puts the first
    // cell's text at the margin; in the templates' layout (Word 2013's, and LibreOffice's) the
    // table's left border stands at the margin instead. The table is no wider than the text, so its
    // right border stays within the margin either way.
    const int gap = fit.Gap >= 0 ? fit.Gap : RtfCellMargins / 2;
    const QString rowDef = RtfTableRowOfWidths(fit.Widths, 1, false, gap, -gap);
    const QString size = QStringLiteral("\\fs%1 ").arg(fit.HalfPoints);
    ARtf = QStringLiteral("{\\pard\\qc\\b") + size + header + rowDef;
    for (int r = 0; r < int(points.size()); ++r) {
        ARtf += QStringLiteral("{\\pard\\qc") + size + QStringLiteral("{\\b ") + RtfEscape(cells[0][r]) +
                QStringLiteral("}\\cell ");
        for (int c = 1; c < int(cells.size()); ++c)
            ARtf += RtfEscape(cells[size_t(c)][r]) +
                    (c + 1 < int(cells.size()) ? QStringLiteral("\\cell ") : QStringLiteral("\\cell}"));
        ARtf += rowDef;
    }
    return !points.empty();
}

bool TGeneralReportBuilder::StartEvacNoteRtf(TScenario *AScenario, QString &ARtf)
{
    ARtf.clear();
    const TResultItem *checked = nullptr;
    for (const TResultItem *p : PointsByName(AScenario))
        if (p->Checked) {
            checked = p;
            break;
        }
    if (!checked)
        return false;
    if (IsIndustrial()) {
        if (!AScenario->PromZdanie().IsHall())
            return false;
        ARtf = RtfParagraph(
            QStringLiteral("* Время начала эвакуации из зального помещения с очагом пожара\\par"),
            QStringLiteral("ql\\b0"), QStringLiteral("f1"), QStringLiteral("fs24"), true);
        return true;
    }
    const double area = double(AScenario->FireSiteSquare);
    const QString f = TablesRounded(area, 2);
    const QString minutes = TablesRounded(checked->StartEvacTimeMin(), 3);
    // The formula is shown only for the time it gave: a shorter start time of the scenario stands
    // as it is, and the seconds are the formula's, not the stored minutes turned back.
    const long double formulaMin = RiskRoundTo(FireRoomFormulaStartEvacTime(area) / 60.0L, -3);
    if (!RiskSameValue(formulaMin, checked->StartEvacTimeMin())) {
        ARtf = RtfParagraph(
            QStringLiteral("* Время начала эвакуации из помещения с очагом пожара, площадью ") + f +
                QStringLiteral(" кв.м, принято равным ") + minutes + QStringLiteral(" мин.\\par"),
            QStringLiteral("ql\\b0"), QStringLiteral("f1"), QStringLiteral("fs24"), true);
        return true;
    }
    ARtf = RtfParagraph(QStringLiteral("* Время начала эвакуации из помещения с очагом пожара, площадью ") +
                            f + QStringLiteral(" кв.м, определено по формуле:\\par"),
                        QStringLiteral("ql\\b0"), QStringLiteral("f1"), QStringLiteral("fs24"), true);
    const QString formula = QStringLiteral("t{\\sub нэ} = 5 + 0,01 · F = 5 + 0,01 · ") + f +
                            QStringLiteral(" = ") + FireRoomFormulaSecondsText(area) +
                            QStringLiteral(" с = ") + minutes;
    ARtf += QStringLiteral("{\\pard\\sl360\\slmult1\\qc\\b0\\fs24\\f1 {\\field{\\*\\fldinst EQ ") + formula +
            QStringLiteral("}{\\fldrslt ") + formula + QStringLiteral("}} мин. \\par}");
    return true;
}

bool TGeneralReportBuilder::ScenarioTotalTableRtf(QString &ARtf)
{
    const bool ext = FReport->IsF11F13F14();
    const int columns = ext ? 6 : 7;
    const QList<quint8> widths{20};
    const QString rowDef = RtfTableRow(columns, 1, widths, 9000, true);
    ARtf = QStringLiteral("{\\pard\\qc\\fs24\\b Сценарий\\cell ");
    ARtf +=
        ext ? QStringLiteral(
                  "Q{\\sub п}\\cell P{\\sub сп}\\cell P{\\sub э}\\cell K{\\sub пз}\\cell Q{\\sub в}\\cell}")
            : QStringLiteral(
                  "Q{\\sub п}\\cell K{\\sub ап}\\cell P{\\sub пр}\\cell P{\\sub э}\\cell K{\\sub пз}"
                  "\\cell Q{\\sub в}\\cell}");
    ARtf += rowDef;
    TScenarioList &list = FReport->ScenarioList();
    double maxRisk = 0;
    QStringList names;
    for (int i = 0; i < list.Count(); ++i) {
        TScenario *sc = list[i];
        const TZdanie &z = sc->Zdanie();
        ARtf += QStringLiteral("{\\pard\\qc\\fs24 ") + RtfEscape(sc->Name());
        const QStringList values = ext ? QStringList{FormatFloat(QStringLiteral("0.##########"), z.FQp),
                                                     FormatFloat(QStringLiteral("0.####"), z.FPsp),
                                                     FormatFloat(QStringLiteral("0.####"), z.FRe),
                                                     FormatFloat(QStringLiteral("0.####"), z.FRpz),
                                                     FloatToRtfSci(z.FQv, QStringLiteral("0.##E-"))}
                                       : QStringList{FormatFloat(QStringLiteral("0.##########"), z.FQp),
                                                     FormatFloat(QStringLiteral("0.####"), z.FRap),
                                                     FormatFloat(QStringLiteral("0.###"), z.FRpr),
                                                     FormatFloat(QStringLiteral("0.####"), z.FRe),
                                                     FormatFloat(QStringLiteral("0.####"), z.FRpz),
                                                     FloatToRtfSci(z.FQv, QStringLiteral("0.##E-"))};
        for (const QString &v : values)
            ARtf += QStringLiteral("\\cell ") + v;
        ARtf += QStringLiteral("\\cell}") + rowDef;
        maxRisk = std::max(maxRisk, z.FQv);
        names << QStringLiteral("Q{\\sub в,%1}").arg(i + 1);
    }
    ARtf += RtfEmptyLine();
    ARtf +=
        RtfParagraph(QStringLiteral("\tРасчетная величина пожарного риска в здании, сооружении или строении "
                                    "определяется как максимальное значение пожарного риска из "
                                    "рассмотренных сценариев пожара:\\par"),
                     QStringLiteral("ql"), QStringLiteral("f1"), QStringLiteral("fs24"), true);
    ARtf += RtfEqParagraph(QStringLiteral("Q{\\sub в} = max\\{") + names.join(QStringLiteral(", ")) +
                               QStringLiteral("\\} = ") + FloatToRtfSci(maxRisk, QStringLiteral("0.##E-")),
                           QStringLiteral("qc\\b"), QStringLiteral("f1"), QStringLiteral("fs24"));
    ARtf += RtfEmptyLine();
    return list.Count() > 0;
}

void TGeneralReportBuilder::InsertRiskValue()
{
    const double value = FReport->ScenarioList().FindMaxRiskValue();
    if (!FWord->ReplaceRtfFromUnicodeRtf(QStringLiteral("{Var_RiskValue}"), RiskValueToRtfPar(value)))
        return;
    // The inserted paragraph already took the placeholder's one: a backspace here would join the
    // value to the text before it.
    FWord->AlignParagraphJustify();
}

void TGeneralReportBuilder::InsertCalcRisks(TScenario *AScenario)
{
    const QString mark = QStringLiteral("{Var_CalcRisks}");
    if (!IsIndustrial() && FReport->RisksDisplayMode == rdDetailed) {
        FWord->ReplaceRtfFromUnicodeRtf(mark, AScenario->Zdanie().RtfReport());
    } else {
        FWord->DeleteParagraph(mark, true);
    }
}
