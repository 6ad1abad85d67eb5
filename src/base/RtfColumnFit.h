#pragma once
// Column widths of the reports' RTF tables from what the tables hold: no column narrower than its
// widest number or word, so that a line never breaks inside one. The widths are estimated for
// Times New Roman (the reports' font) without a font database, so reports made on a worker thread
// or without a screen get the same widths.
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// Left and right cell margins of the report tables together (twips): what a word processor takes
// for a table that sets none.
constexpr int RtfCellMargins = 216;
// The cell margin (each side, twips) of the wide tables that set their own, smaller, margins.
constexpr int RtfNarrowCellGap = 57;

struct TRtfColumnFit {
    std::vector<int> Widths; // twips, adding up to the table's width
    int HalfPoints = 24;     // text size of the table
};

// No column narrower than its widest number or word (header words bold) with the cell margins,
// the rest of the width shared by the length of the columns' texts. When that cannot fit at the
// wanted text size, the size goes down a point at a time from 10 points to ASmallestHalfPoints (at
// least 7 points; 9 by default); only then are the columns scaled below their words. Texts are plain: a
// header's line breaks are spaces. AMargins: the left and right margins of a cell together.
TRtfColumnFit FitRtfColumns(const QStringList &AHeaders, const std::vector<QStringList> &ACells,
                            int ATotalWidth, int AHalfPoints = 24, int ASmallestHalfPoints = 18,
                            int AMargins = RtfCellMargins);
// Estimated width (twips) of a text on one line in Times New Roman of the size; never narrower
// than the font sets it.
int RtfTextWidthEstimate(const QString &AText, int AHalfPoints, bool ABold);
// The widest piece of the text a line must not break (split at spaces).
int RtfLongestWordEstimate(const QString &AText, int AHalfPoints, bool ABold);
// The plain texts of the cells of a row fragment ("Время, c.\cell Площадь, м{\super 2}\cell"):
// split at "\cell", control words and braces dropped.
QStringList RtfCellTexts(const QString &ARtf);
// The widths as whole percents of their sum, adding up to 100.
QList<quint8> RtfWidthPercents(const std::vector<int> &AWidths);
