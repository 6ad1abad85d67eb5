/*
 * Builds the opening RTF of two result tables as lists of strings that are joined later. A header
 * method puts together the document prologue, the row definition made from the cell edges, and a
 * bold caption row. The parameterless variants do this once with the default edges and keep the
 * result for the life of the program. Captions have a fixed number of cells, so an edge list
 * passed in must hold six or seven entries to match.
 */
#include "report/dmMainTexts.h"

namespace {

// The condition of a safe evacuation, shown under the "Условие" caption.
QString ConditionFormulaRtf()
{
    // The braces keep the regular weight and the 10 pt size inside the formula, whatever size the
    // caption row has. Code page 1251 has no "≤", so it goes in as a Unicode escape, with "?" for
    // readers that can't show it.
    return QStringLiteral("{\\b0\\fs20 t{\\sub р} + t{\\sub нэ} \\u8804? 0,8\\u183?t{\\sub бл} и t{\\sub ск} "
                          "\\u8804? 6 мин}");
}

} // namespace

// Right edges in twips from the margin, not widths: with the row starting at -108, the first cell
// is 1351 + 108 = 1459 wide and the second 3062 - 1351 = 1711.
const QList<int> &TdmReportMain::Edges6()
{
    static const QList<int> edges{1351, 3062, 4608, 6109, 7700, 10000};
    return edges;
}

const QList<int> &TdmReportMain::Edges7()
{
    static const QList<int> edges{1134, 2410, 3576, 4824, 5989, 7938, 10000};
    return edges;
}

QString TdmReportMain::RowDefinition(const QList<int> &AEdges, int AGap)
{
    // The minus sign is part of the text, so AGap must be passed as a positive number: 108 gives
    // \trleft-108.
    QString s =
        QStringLiteral("\\trowd\\trgaph%1\\trleft-%1\\trbrdrl\\brdrs\\brdrw10 \\trbrdrt\\brdrs\\brdrw10 "
                       "\\trbrdrr\\brdrs\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 "
                       "\\trpaddl%1\\trpaddr%1\\trpaddfl3\\trpaddfr3\n")
            .arg(AGap);
    for (qsizetype i = 0; i < AEdges.size(); ++i) {
        if (i + 1 < AEdges.size())
            s += QStringLiteral("\\clvertalc");
        // \cellx ends a cell's definition, so its alignment and borders have to come before it.
        s += QStringLiteral("\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs"
                            "\\clbrdrb\\brdrw10\\brdrs \\cellx%1\n")
                 .arg(AEdges[i]);
    }
    return s;
}

QString TdmReportMain::CaptionRow6()
{
    // The row is bold; \b0 and \b around "t" make just that letter regular.
    return QStringLiteral("Расчетная точка\\cell "
                          "Фактическое (расчетное) время эвакуации (\\b0 t\\b{\\sub р}) (мин)\\cell "
                          "Время блокирования\\line (t{\\sub бл}) (мин)\\cell "
                          "Необходимое время (t{\\sub бл}\\u183?0,8) (мин)\\cell "
                          "Время начала\\line эвакуации (t{\\sub нэ}) (мин)\\cell "
                          "Условие\\line ") +
           ConditionFormulaRtf() + QStringLiteral("\\cell");
}

QString TdmReportMain::CaptionRow7()
{
    return QStringLiteral("Расчетная точка\\cell "
                          "Фактическое (расчетное) время эвакуации (\\b0 t\\b{\\sub р}) (мин)\\cell "
                          "Время блокировки (t{\\sub бл}) (мин)\\cell "
                          "Необходимое время (t{\\sub бл}\\u183?0,8) (мин)\\cell "
                          "Время начала\\line Эвакуации (t{\\sub нэ}) (мин)\\cell "
                          "Условие\\line ") +
           ConditionFormulaRtf() + QStringLiteral("\\cell Количество неэвакуировавшихся людей\\cell");
}

QStringList TdmReportMain::TableResultCalcPointRtfHeader(const QList<int> &AEdges, int AHalfPoints, int AGap)
{
    const QString size = QString::number(AHalfPoints);
    // The first brace stays open for the rows that follow. \b0 before \row keeps the bold out of
    // them, but the centring lasts until their own \pard.
    return {
        QStringLiteral(
            "{\\rtf1\\ansi\\ansicpg1251\\deff0\\nouicompat\\deflang1049\\deflangfe1049"
            "{\\fonttbl{\\f0\\fnil\\fcharset204 Times New Roman;}{\\f1\\fnil\\fcharset0 Times New Roman;}}"),
        QStringLiteral("{\\colortbl ;\\red0\\green0\\blue0;}"), QStringLiteral("\\pard\\f0\\fs") + size,
        RowDefinition(AEdges, AGap),
        QStringLiteral("\\pard\\intbl\\widctlpar\\qc\\b\\fs") + size + QLatin1Char(' ') + CaptionRow6() +
            QStringLiteral("\\b0\\row")};
}

QStringList TdmReportMain::ExTableResultCalcPointRtfHeader(const QList<int> &AEdges, int AHalfPoints,
                                                           int AGap)
{
    const QString size = QString::number(AHalfPoints);
    return {
        QStringLiteral("{\\rtf1\\ansi\\ansicpg1251\\deff0\\nouicompat\\deflang1049"
                       "{\\fonttbl{\\f0\\fnil\\fcharset204 Times New Roman;}{\\f1\\fnil\\fcharset0 Calibri;}"
                       "{\\f2\\fnil\\fcharset0 Times New Roman;}}"),
        QStringLiteral("\\pard\\f0\\fs") + size, RowDefinition(AEdges, AGap),
        QStringLiteral("\\pard\\intbl\\widctlpar\\qc\\b\\fs") + size + QLatin1Char(' ') + CaptionRow7() +
            QStringLiteral("\\b0\\row")};
}

const QStringList &TdmReportMain::txtTableResultCalcPointRtfHeader()
{
    static const QStringList lines = TableResultCalcPointRtfHeader(Edges6());
    return lines;
}

const QStringList &TdmReportMain::txtExTableResultCalcPointRtfHeader()
{
    static const QStringList lines = ExTableResultCalcPointRtfHeader(Edges7());
    return lines;
}

QString TdmReportMain::Text(const QStringList &ALines)
{
    return ALines.join(u'\n');
}
