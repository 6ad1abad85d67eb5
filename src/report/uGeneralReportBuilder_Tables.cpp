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

#include <QRegularExpression>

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

void TablesWriteRow(const QList<int> &AEdges, const QStringList &AValues, QByteArray &S)
{
    QString row = TdmReportMain::RowDefinition(AEdges) + QStringLiteral("\\pard\\intbl\\widctlpar\\qc\\b ");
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
    QByteArray s = RtfEncode(TdmReportMain::Text(ext ? TdmReportMain::txtExTableResultCalcPointRtfHeader()
                                                     : TdmReportMain::txtTableResultCalcPointRtfHeader()));
    s += '\n';
    const std::vector<TResultItem *> points = PointsByName(AScenario);
    if (points.empty()) {
        if (ext)
            WriteResultRow7({}, {}, {}, {}, {}, {}, {}, s);
        else
            WriteResultRow6({}, {}, {}, {}, {}, {}, s);
    }
    for (const TResultItem *p : points) {
        const QString name = p->FullCalcPointName();
        const QString evac = TablesRounded(p->EvacTimeMin(), 3);
        const QString block = TablesRounded(p->BlockTimeMin(), 3);
        const QString need = TablesRounded(p->NeedTimeMin(), 3);
        const QString start = TablesStartEvacText(*this, AScenario, p);
        if (ext)
            WriteResultRow7(name, evac, block, need, start, p->IsConditionStr(),
                            QString::number(p->NeevacCountByUser), s);
        else
            WriteResultRow6(name, evac, block, need, start, p->IsConditionStr(), s);
    }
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

bool TGeneralReportBuilder::TableResultForScenarioRtf(TScenario *AScenario, QString &ARtf, bool AIsF11F13F14)
{
    const std::vector<TResultItem *> points = PointsByName(AScenario);
    // The cells first: the columns are made as wide as their numbers and header words need.
    std::vector<QStringList> cells(AIsF11F13F14 ? 7 : 6);
    for (const TResultItem *p : points) {
        QStringList row{p->FullCalcPointName(), TablesRounded(p->EvacTimeMin(), 3),
                        TablesRounded(p->BlockTimeMin(), 3), TablesRounded(p->NeedTimeMin(), 3),
                        TablesStartEvacText(*this, AScenario, p)};
        if (AIsF11F13F14)
            row << p->IsConditionStr() << QString::number(p->NeevacCountByUser);
        else
            row << TablesShortest(p->ProbabilityOfEvacuation());
        for (int c = 0; c < row.size(); ++c)
            cells[size_t(c)] << row[c];
    }
    QString rowDef;
    int halfPoints = 20;
    if (AIsF11F13F14) {
        rowDef = RtfTableRow(7, 1, {15, 11, 11, 11, 11, 25, 16}, 9000);
    } else {
        const TColumnFit fit =
            FitColumns({QStringLiteral("Контрольная точка"),
                        QStringLiteral("Фактическое (расчетное) время эвакуации (tp) (мин)"),
                        QStringLiteral("Время блокирования (tбл) (мин)"),
                        QStringLiteral("Необходимое время (tбл · 0,8) (мин)"),
                        QStringLiteral("Время начала эвакуации (tнэ) (мин)"),
                        QStringLiteral("Вероятность эвакуации, Pэ")},
                       cells, 9000);
        halfPoints = fit.HalfPoints;
        rowDef = RtfTableRow(6, 1, WidthPercents(fit.Widths), 9000);
    }
    const QString size = QStringLiteral("\\fs%1 ").arg(halfPoints);
    ARtf = QStringLiteral("{\\pard\\qc\\b") + size +
           QStringLiteral("Контрольная точка\\cell "
                          "Фактическое (расчетное) время эвакуации (t{\\sub p}) (мин)\\cell "
                          "Время блокирования (t{\\sub бл}) (мин)\\cell "
                          "Необходимое время (t{\\sub бл} · 0,8) (мин)\\cell "
                          "Время начала эвакуации (t{\\sub нэ}) (мин)\\cell ");
    if (AIsF11F13F14)
        ARtf += QStringLiteral("Условие\\line t{\\sub p} + t{\\sub нэ} \\u8804\\'3f 0,8 · t{\\sub бл}\\line "
                               "и t{\\sub ск} \\u8804\\'3f 6 мин\\cell "
                               "Количество неэвакуиро-\\line вавшихся людей\\cell}");
    else
        ARtf += QStringLiteral("Вероятность эвакуации, P{\\sub э}\\cell}");
    ARtf += rowDef;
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

// ---- column widths ----------------------------------------------------------------------------------

int TGeneralReportBuilder::TextWidthEstimate(const QString &AText, int AHalfPoints, bool ABold)
{
    // Advance widths of Times New Roman at 12 pt, in twips, rounded up a little.
    static const QString wideUpper = QStringLiteral("ЖШЩЮЫМФMW");
    static const QString wide = QStringLiteral("жшщюымфmw%@");
    static const QString narrow = QStringLiteral(" .,:;'!|il()[]/-·ftrjIJ");
    int units = 0;
    for (const QChar c : AText) {
        if (c.isDigit())
            units += 120;
        else if (wideUpper.contains(c))
            units += 270;
        else if (wide.contains(c))
            units += 180;
        else if (narrow.contains(c))
            units += 70;
        else if (c.isUpper())
            units += 170;
        else
            units += 120;
    }
    if (ABold)
        units = units * 108 / 100;
    return (units * AHalfPoints + 23) / 24;
}

namespace {

// The longest piece of a text that a line must not break: a word of a header, a number or word of
// a cell.
int FitLongestWord(const QString &AText, int AHalfPoints, bool ABold)
{
    // Compiled once: building the pattern anew for every cell took a seventh of a large report.
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    int widest = 0;
    for (const QString &word : AText.split(spaces, Qt::SkipEmptyParts))
        widest = std::max(widest, TGeneralReportBuilder::TextWidthEstimate(word, AHalfPoints, ABold));
    return widest;
}

} // namespace

TGeneralReportBuilder::TColumnFit TGeneralReportBuilder::FitColumns(const QStringList &AHeaders,
                                                                    const std::vector<QStringList> &ACells,
                                                                    int ATotalWidth, int AHalfPoints)
{
    const int columns = int(std::max<qsizetype>(AHeaders.size(), qsizetype(ACells.size())));
    TColumnFit fit;
    if (columns == 0)
        return fit;
    std::vector<int> sizes{AHalfPoints};
    for (int smaller : {20, 18})
        if (smaller < AHalfPoints)
            sizes.push_back(smaller);
    for (const int size : sizes) {
        std::vector<int> least(size_t(columns), CellMargins), wanted(size_t(columns), CellMargins);
        for (int c = 0; c < columns; ++c) {
            int word = 0, line = 0;
            if (c < AHeaders.size()) {
                word = FitLongestWord(AHeaders[c], size, true);
                // A header may take three lines.
                line = TextWidthEstimate(AHeaders[c], size, true) / 3;
            }
            if (c < int(ACells.size()))
                for (const QString &cell : ACells[size_t(c)]) {
                    word = std::max(word, FitLongestWord(cell, size, false));
                    line = std::max(line, TextWidthEstimate(cell, size, false));
                }
            least[size_t(c)] += word;
            wanted[size_t(c)] += std::max(word, line);
        }
        int sumLeast = 0, sumMore = 0;
        for (int c = 0; c < columns; ++c) {
            sumLeast += least[size_t(c)];
            sumMore += wanted[size_t(c)] - least[size_t(c)];
        }
        const bool last = size == sizes.back();
        if (sumLeast > ATotalWidth && !last)
            continue;
        fit.HalfPoints = size;
        fit.Widths = least;
        if (sumLeast > ATotalWidth) {
            // Nothing fits: every column loses the same share.
            for (int &w : fit.Widths)
                w = int(qint64(w) * ATotalWidth / sumLeast);
        } else {
            // What is left goes to the columns that want more, by how much more; then evenly.
            const int spare = ATotalWidth - sumLeast;
            const int toWanted = std::min(spare, sumMore);
            for (int c = 0; c < columns; ++c) {
                const int more = wanted[size_t(c)] - least[size_t(c)];
                if (sumMore > 0)
                    fit.Widths[size_t(c)] += int(qint64(toWanted) * more / sumMore);
                fit.Widths[size_t(c)] += (spare - toWanted) / columns;
            }
        }
        // Rounding leftovers go to the widest column so that the widths add up to the total.
        int sum = 0;
        for (int w : fit.Widths)
            sum += w;
        *std::max_element(fit.Widths.begin(), fit.Widths.end()) += ATotalWidth - sum;
        break;
    }
    return fit;
}

QList<quint8> TGeneralReportBuilder::WidthPercents(const std::vector<int> &AWidths)
{
    int total = 0;
    for (int w : AWidths)
        total += w;
    QList<quint8> result;
    if (total <= 0)
        return result;
    // Whole percents that add up to 100: the rest of the rounding down goes to the largest remainders.
    std::vector<std::pair<int, int>> remainders; // remainder, column
    int given = 0;
    for (int c = 0; c < int(AWidths.size()); ++c) {
        const qint64 scaled = qint64(AWidths[size_t(c)]) * 100;
        result << quint8(std::max<qint64>(1, scaled / total));
        given += result.last();
        remainders.emplace_back(int(scaled % total), c);
    }
    std::sort(remainders.begin(), remainders.end(), std::greater<>());
    for (size_t i = 0; given < 100 && i < remainders.size(); ++i, ++given)
        ++result[remainders[i].second];
    return result;
}
