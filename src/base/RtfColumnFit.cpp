#include "base/RtfColumnFit.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <utility>

int RtfTextWidthEstimate(const QString &AText, int AHalfPoints, bool ABold)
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

int RtfLongestWordEstimate(const QString &AText, int AHalfPoints, bool ABold)
{
    // Compiled once: building the pattern anew for every cell took a seventh of a large report.
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    int widest = 0;
    for (const QString &word : AText.split(spaces, Qt::SkipEmptyParts))
        widest = std::max(widest, RtfTextWidthEstimate(word, AHalfPoints, ABold));
    return widest;
}

TRtfColumnFit FitRtfColumns(const QStringList &AHeaders, const std::vector<QStringList> &ACells,
                            int ATotalWidth, int AHalfPoints, int ASmallestHalfPoints, int AMargins)
{
    const int columns = int(std::max<qsizetype>(AHeaders.size(), qsizetype(ACells.size())));
    TRtfColumnFit fit;
    if (columns == 0)
        return fit;
    std::vector<int> sizes{AHalfPoints};
    for (int smaller : {20, 18, 16, 14})
        if (smaller < AHalfPoints && smaller >= ASmallestHalfPoints)
            sizes.push_back(smaller);
    for (const int size : sizes) {
        std::vector<int> least(size_t(columns), AMargins), wanted(size_t(columns), AMargins);
        for (int c = 0; c < columns; ++c) {
            int word = 0, line = 0;
            if (c < AHeaders.size()) {
                word = RtfLongestWordEstimate(AHeaders[c], size, true);
                // A header may take three lines.
                line = RtfTextWidthEstimate(AHeaders[c], size, true) / 3;
            }
            if (c < int(ACells.size()))
                for (const QString &cell : ACells[size_t(c)]) {
                    word = std::max(word, RtfLongestWordEstimate(cell, size, false));
                    line = std::max(line, RtfTextWidthEstimate(cell, size, false));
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

QList<quint8> RtfWidthPercents(const std::vector<int> &AWidths)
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

QStringList RtfCellTexts(const QString &ARtf)
{
    static const QRegularExpression cell(QStringLiteral("\\\\cell(?![a-z])"));
    static const QRegularExpression control(QStringLiteral("\\\\[a-z]+-?\\d* ?|[{}]"));
    QStringList texts = ARtf.split(cell);
    if (!texts.isEmpty() && texts.last().trimmed().isEmpty())
        texts.removeLast();
    for (QString &text : texts)
        text = text.remove(control).trimmed();
    return texts;
}
