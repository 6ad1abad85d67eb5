#pragma once
// The stretcher transport time of people who cannot evacuate by themselves: pairs of staff carry
// them out, so the time grows with the people per pair and with the rescue path walked there and
// back. The formula, the checks of its inputs, the time over the entrances of a calculation
// point and the report from its template. GUI thread (the network side).
#include <QDate>
#include <QString>

class TPipeLine;
class TPipelineHelper;

// Rescue time, min: (L1/70 + 0.3 + L2/30 + L1/100 + L2/60) * Nnm / (0.5 * Npers) - (L1/100 + L2/60).
double StretcherTransportTime(double Nnm, double Npers, double L1, double L2);

// The fields of the stretcher window, in the order of their checks.
enum class TStretcherField { None, NemobCount, PersonalCount, HorizontalLength, StairWay };

struct TStretcherInput {
    int Nnm = 0;   // non-mobile people
    int Npers = 0; // staff
    double L1 = 0; // horizontal length of the rescue path, m
    double L2 = 0; // stair length, m
};

// The first failing check's message (empty when the input may be calculated) and its field.
QString CheckStretcherInput(const TStretcherInput &AInput, TStretcherField &AField);

// The largest rescue time over the entrances that reach the calculation point of segment
// ACalcPointArea, each with its own route lengths; 0 when none reaches it.
double MaxStretcherTimeOverEntrances(TPipelineHelper &AHelper, const TPipeLine &APipeLine, int ACalcPointArea,
                                     int ANnm, int ANpers);

// The report text: the template with every placeholder replaced.
QString StretcherReportText(const TStretcherInput &AInput, double AResult);
// Writes the report into AFolder as "Расчет времени транспортировки немобильных людей-<date>.rtf"
// ("_2", "_3" ... before ".rtf" when that name is taken), in code page 1251, read-only; returns
// the file name. Without a folder it goes where temporary reports go (TGrTemp::WriteReport).
// Raises EQvError naming the file (or the folder of temporary reports) and the system's reason
// when the file cannot be written.
QString SaveStretcherReport(const QString &AFolder, const QString &AText, const QDate &ADate);
