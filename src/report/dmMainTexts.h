#pragma once
// Fixed RTF texts of the report: the headers of the calculation-point result tables. Each is the
// start of a document and one header row; the caller writes the data rows and closes it.
#include <QString>
#include <QStringList>

class TdmReportMain {
public:
    // The space between a cell's edge and its text, on each side.
    static constexpr int CellGap = 108;
    // Where the rows start: that space to the left of the margin.
    static constexpr int RowLeft = -CellGap;
    // Six columns: point, evacuation, blocking, needed and start times, condition.
    static const QStringList &txtTableResultCalcPointRtfHeader();
    // Seven columns: the six above and the persons not evacuated (classes Ф1.1, Ф1.3, Ф1.4).
    static const QStringList &txtExTableResultCalcPointRtfHeader();
    // The same texts with the cells' right edges and the text size given (Edges6 and Edges7 and
    // 12 pt above).
    static QStringList TableResultCalcPointRtfHeader(const QList<int> &AEdges, int AHalfPoints = 24,
                                                     int AGap = CellGap);
    static QStringList ExTableResultCalcPointRtfHeader(const QList<int> &AEdges, int AHalfPoints = 24,
                                                       int AGap = CellGap);
    // The caption row of each header: its cells, each ended by "\cell".
    static QString CaptionRow6();
    static QString CaptionRow7();
    // The lines joined with line breaks.
    static QString Text(const QStringList &ALines);
    // The row definition shared by a header and its data rows: borders 10, cells centred
    // vertically up to the last one, right edges as given, the cells' margin AGap on each side
    // and the row starting that far left of the margin.
    static QString RowDefinition(const QList<int> &AEdges, int AGap = CellGap);
    static const QList<int> &Edges6();
    static const QList<int> &Edges7();
};
