#pragma once
// What a table looks like once a word processor has set it: the words of a PDF with their boxes
// (pdftotext -bbox), so that a test can tell whether a word or a number was split across lines
// inside its cell and whether anything passes the page's margins.
#include "base/RtfColumnFit.h"
#include "common/RtfTableWidths.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

struct TPdfWord {
    QString Text;
    double XMin = 0, XMax = 0; // points
    int Page = 0;
};

struct TPdfPageWords {
    double Width = 0; // points
    std::vector<TPdfWord> Words;
};

// The pages of APdf with their words; empty, with a failure, when pdftotext gives nothing. Callers
// skip first when PdfToTextMissing().
inline bool PdfToTextMissing()
{
    return QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

inline std::vector<TPdfPageWords> PdfWords(const QString &APdf)
{
    std::vector<TPdfPageWords> pages;
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
                  {QStringLiteral("-bbox"), APdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << "pdftotext did not finish";
        return pages;
    }
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression page(QStringLiteral("<page width=\"([0-9.]+)\""));
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    const QStringList parts = html.split(QStringLiteral("<page "));
    for (qsizetype p = 1; p < parts.size(); ++p) {
        const QString text = QStringLiteral("<page ") + parts[p];
        TPdfPageWords words;
        words.Width = page.match(text).captured(1).toDouble();
        for (const auto &m : word.globalMatch(text)) {
            QString w = m.captured(3);
            w.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
            words.Words.push_back({w, m.captured(1).toDouble(), m.captured(2).toDouble(), int(p)});
        }
        pages.push_back(words);
    }
    if (pages.empty())
        ADD_FAILURE() << "no pages in " << APdf.toStdString();
    return pages;
}

// A word as the tests compare it: without the punctuation around it.
inline QString PdfBareWord(const QString &AWord)
{
    static const QRegularExpression edges(QStringLiteral("^[\\p{P}\\p{S}]+|[\\p{P}\\p{S}]+$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return QString(AWord).remove(edges);
}

// The words of ATexts (split at blanks) that the PDF does not hold whole: a word or a number set
// across two lines of its cell. Words of fewer than three letters or digits are not checked.
inline QStringList PdfWordsSplit(const std::vector<TPdfPageWords> &APages, const QStringList &ATexts)
{
    QSet<QString> seen;
    for (const TPdfPageWords &page : APages)
        for (const TPdfWord &w : page.Words)
            seen.insert(PdfBareWord(w.Text));
    QStringList missing;
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{00A0}]+"));
    for (const QString &text : ATexts)
        for (const QString &raw : text.split(blanks, Qt::SkipEmptyParts)) {
            const QString w = PdfBareWord(raw);
            if (w.size() >= 3 && !seen.contains(w) && !missing.contains(w))
                missing << w;
        }
    return missing;
}

// The words set past the page's left or right margin (in twips), as "word: from x to y of w".
inline QStringList PdfWordsPastMargins(const std::vector<TPdfPageWords> &APages, int ALeftTwips,
                                       int ARightTwips)
{
    QStringList past;
    for (const TPdfPageWords &page : APages)
        for (const TPdfWord &w : page.Words)
            if (w.XMin < ALeftTwips / 20.0 - 1 || w.XMax > page.Width - ARightTwips / 20.0 + 1)
                past << QStringLiteral("%1: from %2 to %3 of %4")
                            .arg(w.Text)
                            .arg(w.XMin)
                            .arg(w.XMax)
                            .arg(page.Width);
    return past;
}

// The words a reader sees in an RTF fragment; a superscript or a subscript stands apart from the
// word it belongs to.
inline QString RtfReaderWords(QString ARtf)
{
    static const QRegularExpression script(QStringLiteral("\\{\\\\(super|sub) [^}]*\\}"));
    return RtfPlainText(ARtf.replace(script, QStringLiteral(" ")));
}

// The words of the table rows of an RTF document: the paragraph before each row definition.
inline QString RtfTableWords(const QString &ARtf)
{
    QString words;
    for (const QString &piece : ARtf.split(QStringLiteral("\\row"))) {
        const qsizetype def = RtfRowDefinitionStart(piece);
        if (def < 0)
            continue;
        const qsizetype start = piece.lastIndexOf(QStringLiteral("{\\pard"), def);
        if (start >= 0)
            words += RtfReaderWords(piece.mid(start, def - start)) + u' ';
    }
    return words;
}
