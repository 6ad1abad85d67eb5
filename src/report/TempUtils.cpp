/*
 * Turns a table cell's raw text into parameter items, in one forward pass without backtracking,
 * and strips Word's cell marks.
 */
#include "report/TempUtils.h"

QStringList SplitCommaText(const QString &AText)
{
    QStringList items;
    const qsizetype n = AText.size();
    auto blank = [&](qsizetype i) { return i < n && AText[i] <= u' '; };
    qsizetype i = 0;
    while (blank(i))
        ++i;
    while (i < n) {
        QString item;
        if (AText[i] == u'"') {
            ++i;
            while (i < n) {
                if (AText[i] == u'"') {
                    if (i + 1 < n && AText[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += AText[i++];
            }
        } else {
            const qsizetype from = i;
            // Stops at once on a comma, so "a,,b" gives an empty middle item; a quote inside an
            // unquoted item stays literal.
            while (i < n && AText[i] > u' ' && AText[i] != u',')
                ++i;
            item = AText.mid(from, i - from);
        }
        items << item;
        while (blank(i))
            ++i;
        if (i < n && AText[i] == u',') {
            // The loop ends after a final comma, so "a," gets its empty second item here; "a, "
            // with a trailing blank gets none.
            if (i + 1 == n)
                items << QString();
            do
                ++i;
            while (blank(i));
        }
    }
    return items;
}

QString RemoveCellEndMarks(const QString &AText)
{
    QString text = AText;
    text.remove(QStringLiteral("\r\a"));
    return text;
}
