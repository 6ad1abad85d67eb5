#pragma once
// The column widths of an RTF table fragment against the widths its words take in the reports'
// font (Times New Roman, or its metric twin Liberation Serif), so that a test can tell whether a
// line must break inside a word or number.
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

// The cell widths (twips) of every row definition of the fragment, in order; a row starts at its
// "\trleftN", else at the margin.
inline std::vector<std::vector<int>> RtfRowWidths(const QString &ARtf)
{
    static const QRegularExpression edge(QStringLiteral("\\\\cellx(-?\\d+)"));
    static const QRegularExpression start(QStringLiteral("\\\\trleft(-?\\d+)"));
    std::vector<std::vector<int>> rows;
    for (const QString &piece : ARtf.split(QStringLiteral("\\row"))) {
        std::vector<int> widths;
        const QRegularExpressionMatch m = start.match(piece);
        int left = m.hasMatch() ? m.captured(1).toInt() : 0;
        for (const auto &m : edge.globalMatch(piece)) {
            const int right = m.captured(1).toInt();
            widths.push_back(right - left);
            left = right;
        }
        if (!widths.empty())
            rows.push_back(widths);
    }
    return rows;
}

// The cell margin (each side, twips) a row definition sets, or the word processors' default.
inline int RtfRowGap(const QString &ARtf)
{
    static const QRegularExpression gap(QStringLiteral("\\\\trgaph(\\d+)"));
    const auto m = gap.match(ARtf);
    return m.hasMatch() ? m.captured(1).toInt() : 108;
}

// The text size of the fragment's first "\fsN", in half-points (0 without one).
inline int RtfFirstSize(const QString &ARtf)
{
    static const QRegularExpression size(QStringLiteral("\\\\fs(\\d+)"));
    const auto m = size.match(ARtf);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Where the first row definition ("{\trbrdrt..." or "{\trqc\trbrdrt...") of the text starts; -1
// without one.
inline qsizetype RtfRowDefinitionStart(const QString &AText)
{
    const qsizetype at = AText.indexOf(QStringLiteral("\\trbrdrt"));
    return at < 0 ? -1 : AText.lastIndexOf(QLatin1Char('{'), at);
}

// The family the reports' font is set in on this machine, empty when neither is installed.
inline QString ReportSerifFamily()
{
    for (const char *name : {"Times New Roman", "Liberation Serif"})
        if (QFontDatabase::families().contains(QString::fromLatin1(name)))
            return QString::fromLatin1(name);
    return QString();
}

// The width (twips) of the widest word of a text set in AFamily at AHalfPoints.
inline double WidestWordTwips(const QString &AFamily, const QString &AText, int AHalfPoints, bool ABold)
{
    QFont font(AFamily);
    font.setPixelSize(AHalfPoints * 100); // a half-point is 10 twips: ten times finer
    font.setBold(ABold);
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const QString &word : AText.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word) / 10.0);
    return widest;
}

// The words of a table fragment (rows of "{\pard... text\cell ...}" each followed by its row
// definition) that do not fit their column with its margins, as "word: needs N, has M"; empty when
// every word fits. A row's text is bold when its paragraph starts bold, a cell's when it holds
// "{\b ...}".
inline QStringList ColumnsNarrowerThanTheirWords(const QString &ARtf, const QString &AFamily)
{
    static const QRegularExpression control(QStringLiteral("\\\\[a-z]+-?\\d* ?|[{}]"));
    static const QRegularExpression boldStart(QStringLiteral("^\\{\\\\pard[^ ]*\\\\b(?![0-9a-z])"));
    QStringList faults;
    int checked = 0;
    for (const QString &piece : ARtf.split(QStringLiteral("\\row"))) {
        const qsizetype def = RtfRowDefinitionStart(piece);
        if (def < 0)
            continue;
        const std::vector<std::vector<int>> rows = RtfRowWidths(piece.mid(def));
        if (rows.empty())
            continue;
        const std::vector<int> &widths = rows.front();
        // The row's own paragraph: what the piece holds before it belongs to the text above.
        const qsizetype start = piece.lastIndexOf(QStringLiteral("{\\pard"), def);
        const QString paragraph =
            piece.mid(std::max<qsizetype>(start, 0), def - std::max<qsizetype>(start, 0)).trimmed();
        const int size = RtfFirstSize(paragraph);
        const int margins = 2 * RtfRowGap(piece.mid(def));
        const bool rowBold = boldStart.match(paragraph).hasMatch();
        QStringList cells = paragraph.split(QRegularExpression(QStringLiteral("\\\\cell(?![a-z])")));
        cells.removeLast(); // what follows the last cell
        if (cells.size() != qsizetype(widths.size()) || size == 0)
            continue;
        ++checked;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const bool bold = rowBold || cells[c].contains(QStringLiteral("{\\b "));
            QString text = cells[c];
            text.replace(QStringLiteral("\\{"), QStringLiteral("("))
                .replace(QStringLiteral("\\}"), QStringLiteral(")"))
                .replace(QStringLiteral("\\line"), QStringLiteral(" ")); // a line break between words
            text.remove(control);
            const double need = WidestWordTwips(AFamily, text, size, bold) + margins;
            if (widths[size_t(c)] < need)
                faults << QStringLiteral("%1: needs %2, has %3")
                              .arg(text.trimmed())
                              .arg(need)
                              .arg(widths[size_t(c)]);
        }
    }
    if (checked == 0)
        faults << QStringLiteral("no row of cells with its definition");
    return faults;
}

// The row definitions of the fragment with ACells cells and, unless ABorder is negative, that
// border width.
inline int RtfRowCount(const QString &ARtf, size_t ACells, int ABorder = -1)
{
    int count = 0;
    for (const QString &piece : ARtf.split(QStringLiteral("\\row"))) {
        const qsizetype def = RtfRowDefinitionStart(piece);
        if (def < 0)
            continue;
        const std::vector<std::vector<int>> rows = RtfRowWidths(piece.mid(def));
        if (rows.size() != 1 || rows.front().size() != ACells)
            continue;
        if (ABorder < 0 ||
            piece.mid(def).contains(QStringLiteral("\\trbrdrt\\brdrs\\brdrw%1\\").arg(ABorder)))
            ++count;
    }
    return count;
}

// The text size (half-points) of the paragraph before the fragment's first table row definition.
inline int RtfTableTextSize(const QString &ARtf)
{
    const QString before = ARtf.left(RtfRowDefinitionStart(ARtf));
    static const QRegularExpression size(QStringLiteral("\\\\fs(\\d+)"));
    int last = 0;
    for (const auto &m : size.globalMatch(before))
        last = m.captured(1).toInt();
    return last;
}
