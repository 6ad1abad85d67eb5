/*
 * Estimates text widths from built-in glyph tables and uses them to fit the columns of an RTF
 * table to a page width. MendRtfColumns tries one combination of text size and margins after
 * another, asks RtfLongestWordEstimate for the least width of each column, and then widens, trims
 * or scales the columns. Headers arrive as RTF and go through RtfPlainText first, while cells are
 * measured as they come, so callers must hand those over as plain text. The remaining functions
 * cut row fragments into cells and turn widths into percents.
 */
#include "base/RtfColumnFit.h"

#include "base/u_Cp1251.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <utility>

namespace {

// Advance widths of Times New Roman (and its metric twin Liberation Serif) at 12 pt in twips,
// rounded up, regular and bold: the printable ASCII characters from the blank, then the Cyrillic
// letters from "Ё" (U+0401) to "ё" (U+0451).
constexpr char16_t AsciiFirst = 0x20, AsciiLast = 0x7E, CyrillicFirst = 0x401, CyrillicLast = 0x451;
constexpr uint16_t AsciiRegular[] = {
    60,  80,  98,  120, 120, 200, 187, 44,  80,  80,  120, 136, 60,  80,  60,  67,  120, 120, 120,
    120, 120, 120, 120, 120, 120, 120, 67,  67,  136, 136, 136, 107, 222, 174, 161, 161, 174, 147,
    134, 174, 174, 80,  94,  174, 147, 214, 174, 174, 134, 174, 161, 134, 147, 174, 174, 227, 174,
    174, 147, 80,  67,  80,  113, 120, 80,  107, 120, 107, 120, 107, 80,  120, 120, 67,  67,  120,
    67,  187, 120, 120, 120, 120, 80,  94,  67,  120, 120, 174, 120, 120, 107, 116, 49,  116, 130};
constexpr uint16_t AsciiBold[] = {
    60,  80,  134, 120, 120, 240, 200, 67,  80,  80,  120, 137, 60,  80,  60,  67,  120, 120, 120,
    120, 120, 120, 120, 120, 120, 120, 80,  80,  137, 137, 137, 120, 224, 174, 161, 174, 174, 161,
    147, 187, 187, 94,  120, 187, 161, 227, 174, 187, 147, 187, 174, 134, 161, 174, 174, 240, 174,
    174, 161, 80,  67,  80,  140, 120, 80,  120, 134, 107, 134, 107, 80,  120, 134, 67,  80,  134,
    67,  200, 134, 120, 134, 134, 107, 94,  80,  134, 120, 174, 120, 120, 107, 95,  53,  95,  125};
constexpr uint16_t CyrillicRegular[] = {
    147, 181, 139, 159, 134, 80,  80,  94,  210, 210, 178, 161, 174, 170, 174, 174, 138, 161, 139, 164, 147,
    216, 121, 174, 174, 161, 163, 214, 174, 174, 174, 134, 161, 147, 170, 190, 174, 174, 156, 243, 243, 170,
    210, 138, 159, 247, 161, 107, 123, 114, 99,  123, 107, 166, 95,  129, 129, 117, 120, 152, 129, 120, 129,
    120, 107, 105, 120, 156, 120, 129, 121, 185, 185, 125, 162, 110, 104, 180, 111, 107, 107};
constexpr uint16_t CyrillicBold[] = {
    161, 192, 153, 163, 134, 94,  94,  120, 241, 241, 192, 175, 187, 177, 187, 174, 159, 161, 153, 166, 161,
    238, 127, 187, 187, 175, 179, 227, 187, 187, 187, 147, 174, 161, 177, 207, 174, 187, 177, 264, 264, 184,
    236, 159, 163, 271, 174, 120, 120, 130, 109, 122, 107, 175, 97,  139, 139, 139, 135, 164, 139, 120, 139,
    134, 107, 118, 120, 167, 120, 139, 136, 203, 203, 140, 188, 127, 104, 184, 130, 107, 107};
// CharWidth indexes the tables by the distance from the first character without another bounds
// check, so a missing entry would make it read past the end or return a neighbour's width.
static_assert(std::size(AsciiRegular) == AsciiLast - AsciiFirst + 1 &&
              std::size(AsciiBold) == std::size(AsciiRegular));
static_assert(std::size(CyrillicRegular) == CyrillicLast - CyrillicFirst + 1 &&
              std::size(CyrillicBold) == std::size(CyrillicRegular));

int CharWidth(char16_t c, bool ABold)
{
    if (c >= AsciiFirst && c <= AsciiLast)
        return (ABold ? AsciiBold : AsciiRegular)[c - AsciiFirst];
    if (c >= CyrillicFirst && c <= CyrillicLast)
        return (ABold ? CyrillicBold : CyrillicRegular)[c - CyrillicFirst];
    switch (c) {
    case 0x2116: // №
        return 242;
    case 0x00B0: // °
        return 96;
    case 0x00B7: // ·
    case 0x00A0: // no-break space
        return 60;
    case 0x00B2: // ²
    case 0x00B3: // ³
        return 72;
    case 0x2013: // –
    case 0x00AB: // «
    case 0x00BB: // »
        return 120;
    case 0x2264: // ≤
        return 132;
    default:
        return 240; // as wide as a dash of the font's full width
    }
}

} // namespace

int RtfTextWidthEstimate(const QString &AText, int AHalfPoints, bool ABold)
{
    // The tables hold widths for 24 half-points, hence the divisor 2400: 24 times the 100 of the
    // percentage. Adding 2399 rounds up. Two regular digits are 240 units, which at 24 half-points
    // gives 244.8 and so 245 twips.
    qint64 units = 0;
    for (const QChar c : AText)
        units += CharWidth(c.unicode(), ABold);
    // Two percent more: a renderer that hints the glyphs sets them a little wider.
    return int((units * AHalfPoints * 102 + 2399) / 2400);
}

int RtfLongestWordEstimate(const QString &AText, int AHalfPoints, bool ABold)
{
    // Compiled once: building the pattern anew for every cell took a seventh of a large report.
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    int widest = 0;
    // Blank text yields no words and a width of 0, which leaves a column only its margins.
    for (const QString &word : AText.split(spaces, Qt::SkipEmptyParts))
        widest = std::max(widest, RtfTextWidthEstimate(word, AHalfPoints, ABold));
    return widest;
}

TRtfColumnFit MendRtfColumns(const std::vector<int> &AWidths, const QStringList &AHeaders,
                             const std::vector<QStringList> &ACells, int AHalfPoints, int AMaxWidth,
                             int AMargins, const std::vector<bool> &ABoldColumns, int ANarrowMargins)
{
    // Starts as the table was given, with Gap at -1, so a table without columns comes back
    // unchanged.
    TRtfColumnFit fit{AWidths, AHalfPoints, -1};
    const size_t columns = AWidths.size();
    if (columns == 0)
        return fit;
    QStringList headers;
    for (const QString &header : AHeaders)
        headers << RtfPlainText(header);
    // The ways to set the table, the given one first.
    struct TWay {
        int HalfPoints, Margins;
    };
    // Ordered from the least change to the greatest, since the loop below stops at the first way
    // that fits. For 24 half-points and margins of 216 and 114 the ways are 24/216, 24/114,
    // 20/114, 18/114, 16/114 and 14/114.
    std::vector<TWay> ways{{AHalfPoints, AMargins}};
    const bool narrow = ANarrowMargins < AMargins;
    if (narrow)
        ways.push_back({AHalfPoints, ANarrowMargins});
    // Sizes not below the given one are left out, so the text is never enlarged.
    for (int smaller : {20, 18, 16, 14})
        if (smaller < AHalfPoints)
            ways.push_back({smaller, narrow ? ANarrowMargins : AMargins});
    for (size_t w = 0; w < ways.size(); ++w) {
        const TWay way = ways[w];
        // The least width of a column is its margins plus its widest unbreakable word, in the
        // header or in a cell. It is computed anew for each way, as both parts depend on it.
        std::vector<int> least(columns, way.Margins);
        int sumLeast = 0;
        for (size_t c = 0; c < columns; ++c) {
            int word = 0;
            // Headers and cell lists may be shorter than the column list; a column without them
            // needs only its margins.
            if (c < size_t(headers.size()))
                word = RtfLongestWordEstimate(headers[qsizetype(c)], way.HalfPoints, true);
            const bool bold = c < ABoldColumns.size() && ABoldColumns[c];
            if (c < ACells.size())
                for (const QString &cell : ACells[c])
                    word = std::max(word, RtfLongestWordEstimate(cell, way.HalfPoints, bold));
            least[c] += word;
            sumLeast += least[c];
        }
        // The last way is accepted even when the words do not fit, and the scaling below deals
        // with it.
        if (sumLeast > AMaxWidth && w + 1 < ways.size())
            continue;
        fit.HalfPoints = way.HalfPoints;
        // Margins count both sides together while Gap is for one side: 114 becomes 57.
        fit.Gap = way.Margins == AMargins ? -1 : way.Margins / 2;
        int total = 0, spare = 0;
        for (size_t c = 0; c < columns; ++c) {
            // Starts from the given width each time and only widens here. The difference from the
            // least width is what the column can spare later.
            fit.Widths[c] = std::max(AWidths[c], least[c]);
            total += fit.Widths[c];
            spare += fit.Widths[c] - least[c];
        }
        if (total <= AMaxWidth)
            break;
        if (sumLeast > AMaxWidth) {
            // Even the smallest text does not fit: every column loses the same share.
            int sum = 0;
            for (size_t c = 0; c < columns; ++c) {
                // The product is taken in 64 bits, and the division rounds down. The twips lost by
                // that go to the widest column, where they show least, so the sum is exactly
                // AMaxWidth.
                fit.Widths[c] = int(qint64(least[c]) * AMaxWidth / sumLeast);
                sum += fit.Widths[c];
            }
            *std::max_element(fit.Widths.begin(), fit.Widths.end()) += AMaxWidth - sum;
            break;
        }
        // Past the margin: the columns with room to spare give it up by how much they have.
        const int excess = total - AMaxWidth;
        int taken = 0;
        for (size_t c = 0; c < columns; ++c) {
            // The words fit at this point, so spare is at least excess and above zero, and no
            // column is cut below its least width. With an excess of 100 and spare widths of 300
            // and 100, the cuts are 75 and 25.
            const int cut = int(qint64(excess) * (fit.Widths[c] - least[c]) / spare);
            fit.Widths[c] -= cut;
            taken += cut;
        }
        // Rounding down can leave a few twips uncut. They come off the column with the most room,
        // which still has some because the spare widths together cover the excess.
        for (int rest = excess - taken; rest > 0;) {
            size_t most = 0;
            for (size_t c = 1; c < columns; ++c)
                if (fit.Widths[c] - least[c] > fit.Widths[most] - least[most])
                    most = c;
            const int cut = std::min(rest, fit.Widths[most] - least[most]);
            fit.Widths[most] -= cut;
            rest -= cut;
        }
        break;
    }
    return fit;
}

QList<quint8> RtfWidthPercents(const std::vector<int> &AWidths)
{
    int total = 0;
    for (int w : AWidths)
        total += w;
    // An empty list, or widths that add up to nothing, gives an empty result and avoids a division
    // by zero.
    QList<quint8> result;
    if (total <= 0)
        return result;
    // Whole percents that add up to 100: the rest of the rounding down goes to the largest remainders.
    std::vector<std::pair<int, int>> remainders; // remainder, column
    int given = 0;
    for (int c = 0; c < int(AWidths.size()); ++c) {
        const qint64 scaled = qint64(AWidths[size_t(c)]) * 100;
        // A share that rounds down to 0 is raised to 1 percent.
        result << quint8(std::max<qint64>(1, scaled / total));
        given += result.last();
        remainders.emplace_back(int(scaled % total), c);
    }
    // The largest remainder comes first, and on a tie the column further right. Three equal widths
    // get 33 each with a remainder of 1, so the missing percent goes to the last: 33, 33, 34.
    std::sort(remainders.begin(), remainders.end(), std::greater<>());
    for (size_t i = 0; given < 100 && i < remainders.size(); ++i, ++given)
        ++result[remainders[i].second];
    return result;
}

QString RtfPlainText(const QString &ARtf)
{
    QString text;
    text.reserve(ARtf.size());
    for (qsizetype i = 0; i < ARtf.size();) {
        const QChar c = ARtf[i];
        // This test has to come before the one for plain braces, which drops the brace but keeps
        // the group's content.
        if (c == u'{' && ARtf.mid(i + 1, 2) == QLatin1String("\\*")) {
            // A destination a reader does not show (a field's instruction, a bookmark).
            int depth = 0;
            for (; i < ARtf.size(); ++i) {
                // Skips the escaped character too, so that "\{" or "\}" inside the group does not
                // disturb the depth. A group that is never closed swallows the rest of the text.
                if (ARtf[i] == u'\\') {
                    ++i;
                    continue;
                }
                if (ARtf[i] == u'{')
                    ++depth;
                else if (ARtf[i] == u'}' && --depth == 0)
                    break;
            }
            ++i;
            continue;
        }
        // Only the brace goes: "м{\super 2}" becomes "м2", the control word having taken the blank
        // after it.
        if (c == u'{' || c == u'}') {
            ++i;
            continue;
        }
        if (c != u'\\') {
            text += c;
            ++i;
            continue;
        }
        // A lone backslash at the end has nothing to escape and is dropped.
        if (i + 1 >= ARtf.size())
            break;
        const QChar next = ARtf[i + 1];
        if (next == u'\\' || next == u'{' || next == u'}') {
            text += next;
            i += 2;
            continue;
        }
        if (next == u'~') {
            text += QChar(0x00A0);
            i += 2;
            continue;
        }
        if (next == u'\'') { // a character of the code page by its number
            bool ok = false;
            const uint hex = ARtf.mid(i + 2, 2).toUInt(&ok, 16);
            // Digits that are not hexadecimal give a question mark; either way four characters are
            // consumed, the backslash, the quote and two digits.
            text += ok ? Cp1251ToStr(QByteArray(1, char(hex))) : QStringLiteral("?");
            i += 4;
            continue;
        }
        if (!(next >= u'a' && next <= u'z')) {
            i += 2; // a control symbol
            continue;
        }
        qsizetype j = i + 1;
        // A control word is a run of lowercase letters, then an optional number with its sign,
        // then at most one blank. A second blank is text and stays.
        while (j < ARtf.size() && ARtf[j] >= u'a' && ARtf[j] <= u'z')
            ++j;
        const QString word = ARtf.mid(i + 1, j - i - 1);
        qsizetype k = j;
        if (k < ARtf.size() && ARtf[k] == u'-')
            ++k;
        while (k < ARtf.size() && ARtf[k].isDigit())
            ++k;
        const QString number = ARtf.mid(j, k - j);
        if (k < ARtf.size() && ARtf[k] == u' ')
            ++k; // the delimiter belongs to the control word
        i = k;
        if (word == QLatin1String("line") || word == QLatin1String("par") || word == QLatin1String("tab") ||
            word == QLatin1String("cell")) {
            text += u' ';
        } else if (word == QLatin1String("u") && !number.isEmpty()) {
            // RTF writes the number as a signed 16-bit value, so the cast brings negative ones
            // back: -10179 becomes 0xD83D. A character outside the basic plane comes as two such
            // words, whose halves join up in the string.
            text += QChar(char16_t(number.toInt()));
            // The fallback for readers without Unicode: one character, or a "\'hh" of the code page.
            if (i < ARtf.size() && ARtf[i] == u'\\' && i + 1 < ARtf.size() && ARtf[i + 1] == u'\'')
                i += 4;
            else if (i < ARtf.size() && ARtf[i] != u'\\' && ARtf[i] != u'{' && ARtf[i] != u'}')
                ++i;
        }
    }
    return text;
}

QStringList RtfCellFragments(const QString &ARtf)
{
    // The lookahead keeps longer words such as "\cellx" from being taken for the end of a cell.
    static const QRegularExpression cell(QStringLiteral("\\\\cell(?![a-z])"));
    QStringList cells = ARtf.split(cell);
    // Text that ends in "\cell" leaves an empty piece after the split. The piece is judged by its
    // plain text, so one holding only control words such as "\row" is dropped too, while empty
    // cells before it stay and keep the column positions.
    if (!cells.isEmpty() && RtfPlainText(cells.last()).trimmed().isEmpty())
        cells.removeLast();
    return cells;
}

QStringList RtfCellTexts(const QString &ARtf)
{
    QStringList texts = RtfCellFragments(ARtf);
    // Trimming also removes the blank that delimits "\cell", which the split leaves at the start
    // of the next fragment.
    for (QString &text : texts)
        text = RtfPlainText(text).trimmed();
    return texts;
}
