#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class IXqChartGenerator;
class TFireModel;
class TGraphicXQ;
class TXqReportParams;
class TZoneMath;

namespace xq {

// RTF report over one computed zone-model run: head by plume correlation, the run's own source
// data, the summary table of blocking times, result pictures, charts and tables, floor pictures.
// Lives in its own namespace because the flow network has a report row of the same name.
//
// Threads: the caller's; the run must not be calculated meanwhile and outlives the report.
class TReport {
public:
    TReport(IXqChartGenerator *AChartGenerator, TZoneMath *AZoneMath, TFireModel *AFireModel,
            TXqReportParams *AReportParams, uint16_t AVersion);
    TReport(const TReport &) = delete;
    TReport &operator=(const TReport &) = delete;

    // Folder of the head files "header1".."header3"; the program's folder unless set.
    QString HeaderFolder;
    // Told when a head file is missing (the document goes on without a head); empty: the text is
    // kept in LastMessage only.
    std::function<void(const QString &AText)> ShowMessage;
    QString LastMessage;
    // Opens the saved document; empty: the desktop's program for RTF files.
    std::function<void(const QString &AFileName)> OpenDocument;

    // Appends the head chosen by the run's plume correlation and an empty line. Returns false.
    bool PasteTitle();
    // Builds the whole document. Returns false.
    bool GenerateReport();
    // The report is only ever opened, never saved under a name: writes nothing.
    bool SaveReport(const QString &AFileName);
    // Saves the document to a new temporary ".rtf" file and opens it; returns the file name.
    // Errors of the file raise EQvError.
    QString OpenReport();

    const QByteArray &Document() const { return rtfsrc; }

private:
    void WriteSourceData();
    void WriteSummaryTable();
    void WriteResults();

    uint16_t FVersion;
    QByteArray rtfsrc;
    IXqChartGenerator *FChartGenerator;
    TZoneMath *FZoneMath;
    TGraphicXQ *FGraphicXQ;
    TFireModel *FFireModel;
    TXqReportParams *FReportParams;
};

} // namespace xq
