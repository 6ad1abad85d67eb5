#pragma once
// Column widths of the reports' RTF tables: every table keeps the widths and the text size its
// report gives it, mended only where a word or a number would be split inside its cell or the
// table would run past the page margin. The widths are estimated for Times New Roman (the
// reports' font) without a font database, so reports made on a worker thread or without a screen
// get the same widths.
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// Left and right cell margins of the report tables together (twips): what a word processor takes
// for a table that sets none.
constexpr int RtfCellMargins = 216;
// The text width (twips) of the narrowest page a report table is printed on: A4 with the left
// margin of 1701 and the right one of 850 twips (the summary report's template and the flow
// documents; the zone and flow reports are placed into the summary report as they are).
constexpr int RtfPageTextWidth = 9355;

// The cell margin (each side, twips) a table takes when its words do not fit with the usual ones.
constexpr int RtfNarrowCellGap = 57;

struct TRtfColumnFit {
    std::vector<int> Widths; // twips
    int HalfPoints = 24;     // text size of the table
    int Gap = -1;            // the cell margin of each side the rows must set; -1: their own
};

// AWidths mended. A column narrower than its widest word or number (header words bold, the cells
// of the columns ABoldColumns marks bold) with the cell margins is widened to it; when the table
// is then wider than AMaxWidth, the columns wider than their words give up the excess in
// proportion to what they can spare. Every other width stays as given, and so do the text size
// AHalfPoints and the margins AMargins (both sides together), unless the words alone cannot fit in
// AMaxWidth: then the cells take narrow margins (ANarrowMargins, unless it is not below AMargins),
// then the whole table goes down to 10 points and a point at a time to 7, and at 7 points the
// columns are scaled to AMaxWidth. AHeaders: the header cells as RTF (a "\line" or a blank lets a
// line break); ACells: the plain texts by column.
TRtfColumnFit MendRtfColumns(const std::vector<int> &AWidths, const QStringList &AHeaders,
                             const std::vector<QStringList> &ACells, int AHalfPoints,
                             int AMaxWidth = RtfPageTextWidth, int AMargins = RtfCellMargins,
                             const std::vector<bool> &ABoldColumns = {},
                             int ANarrowMargins = 2 * RtfNarrowCellGap);
// Estimated width (twips) of a text on one line in Times New Roman of the size; never narrower
// than the font sets it.
int RtfTextWidthEstimate(const QString &AText, int AHalfPoints, bool ABold);
// The widest piece of the text a line must not break (split at blanks; a no-break space holds).
int RtfLongestWordEstimate(const QString &AText, int AHalfPoints, bool ABold);
// The plain text of an RTF fragment as a reader sees it: "\line", "\par" and "\tab" turn into
// blanks, "\~" into a no-break space, "\uN" into its character (its fallback dropped), other
// control words, braces and the destinations a reader does not show ("{\*...}") vanish.
QString RtfPlainText(const QString &ARtf);
// The cells of a row fragment as RTF: split at "\\cell", what follows the last one dropped when blank.
QStringList RtfCellFragments(const QString &ARtf);
// The plain texts of the cells of a row fragment ("Время, c.\cell Площадь, м{\super 2}\cell"):
// split at "\cell", each as RtfPlainText gives it, trimmed.
QStringList RtfCellTexts(const QString &ARtf);
// The widths as whole percents of their sum, adding up to 100.
QList<quint8> RtfWidthPercents(const std::vector<int> &AWidths);
