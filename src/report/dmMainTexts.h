#pragma once
// Fixed RTF texts of the report: the headers of the calculation-point result tables. Each is the
// start of a document and one header row; the caller writes the data rows and closes it.
#include <QString>
#include <QStringList>

class TdmReportMain {
public:
    // Six columns: point, evacuation, blocking, needed and start times, condition.
    static const QStringList &txtTableResultCalcPointRtfHeader();
    // Seven columns: the six above and the persons not evacuated (classes Ф1.1, Ф1.3, Ф1.4).
    static const QStringList &txtExTableResultCalcPointRtfHeader();
    // The lines joined with line breaks.
    static QString Text(const QStringList &ALines);
    // The row definition shared by a header and its data rows: borders 10, cells centred
    // vertically up to the last one, right edges as given.
    static QString RowDefinition(const QList<int> &AEdges);
    static const QList<int> &Edges6();
    static const QList<int> &Edges7();
};
