#pragma once
// The picker tables of the public-building inputs (".rrt"): a text in code page 1251 without a
// byte-order mark, the column count on line 1, the row count on line 2, then one cell per line,
// column by column. Row 0 and column 0 are headers. Any thread.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

struct TRrtTable {
    int ColCount = 0;
    int RowCount = 0;
    QVector<QStringList> Columns; // Columns[c][r]

    const QString &Cell(int ACol, int ARow) const { return Columns[ACol][ARow]; }
    // The last row goes when its first cell is empty.
    void DropEmptyLastRow();
};

// Counts above these are taken for a damaged file rather than a table.
constexpr int kRrtMaxColumns = 100;
constexpr int kRrtMaxRows = 10000;

// AName is the file's name as the user sees it. EQvError «Файл "<имя>" повреждён: ...» for a count
// that is no number, zero, negative or absurd, and for fewer cells than announced.
TRrtTable ParseRrtTable(const QByteArray &AData, const QString &AName);
// The file of that name in the program's data folder when there is one, else the copy compiled
// into the program. EQvError when neither can be read.
TRrtTable LoadRrtTable(const QString &AName);
