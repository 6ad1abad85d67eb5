#pragma once
// The flow results as an XML document (total time, calculation points, persons) and the complete
// flow RTF documents in the three report layouts, with the fragments they are built from. The
// documents use their own header, an 8000-twip table width and an 8000 x 13000 picture box.
// Every fragment function returns text and keeps no state. GUI thread only.
#include "flow/u_YV_Report.h"

#include <QImage>
#include <QList>
#include <QString>

#include <pugixml.hpp>

class TPipeLine;

// ---- Fragments ----------------------------------------------------------------------------------

QString RtfDocHeader();
QString FlowRtfParagraph(const QString &AText, const QString &AAlign, const QString &AFont,
                         const QString &ASize);
QString FlowRtfHyperlink(const QString &AText, const QString &ABookmark, const QString &AAlign,
                         const QString &ASize, const QString &AFont);
QString FlowRtfEqParagraph(const QString &AFormula, const QString &AAlign, const QString &AFont,
                           const QString &ASize);
QString FlowRtfEmptyLine();
QString FlowRtfEnd();
// The definition closing a row of ACells equal cells over 8000 twips.
QString FlowRtfTableRow(int ACells, int ABorder);
// Fits AWidth x AHeight pixels (one pixel one twip) into 8000 x 13000 twips, proportions kept.
void FlowPictGoalSize(int AWidth, int AHeight, int &AGoalWidth, int &AGoalHeight);
QString FlowPngToRtfPict(const QByteArray &APng, int AWidth, int AHeight);
QString FlowGraphicToRtfPict(const QImage &APicture);
// "Количество человек (этаж): N" for every floor of the network.
QString FlowPersonCountByFloor(TPipeLine &ANet);
QString FlowTotalEvacTimeTable(TPipeLine &ANet, bool AWithPersonCounts);
QString FlowFloorPictures(const TYvReportModel &AModel);

// ---- The XML report -------------------------------------------------------------------------------

class TYvXmlReport {
public:
    // Under ARoot: a new "CommonEvacTime", "CalcPointTable" (reused when present) with its items,
    // and "PersonCountInAllEnterNodes" (reused when present).
    static void GenerateReport(const TYvReportModel &AModel, pugi::xml_node ARoot);
    // A readable document with the root "Root", written through a temporary file; EQvError (the
    // old file kept) when it cannot be written.
    static void GenerateReport(const TYvReportModel &AModel, const QString &AFileName);
    // The complete RTF document of the layout AParams.ReportType.
    static void GenerateReportRtf(const TYvReportModel &AModel, const TYvReportParams &AParams,
                                  QString &ARtf);
    static void WriteNote(pugi::xml_node AElement, const QString &ANote);
    static void WriteCalcPointTable(TPipeLine &ANet, pugi::xml_node ARoot);
};

// The rtFull and rtTable documents.
QString FlowDetailText(const TYvReportModel &AModel, bool APictures);
QString FlowTableReportRtf(const TYvReportModel &AModel, bool APictures);

class TYvCustomReport {
public:
    virtual ~TYvCustomReport() = default;
    void GenerateVeryShortReport(const TYvReportModel &AModel, bool APictures, QString &ARtf);
    static QString TotalEvacTimeRtf(TPipeLine &ANet);
    static QString CongestionVerdict(const TPipeLine &ANet);
    static QString SimpleTableRtf(const TYvReportModel &AModel);
};

class TYvVisualReport : public TYvCustomReport {
public:
    // The very short document as Windows-1251 text ("?" for what the code page lacks), written
    // through a temporary file; EQvError (the old file kept) when it cannot be written.
    void GenerateReport(const TYvReportModel &AModel, const QString &AFileName,
                        const TYvReportParams &AParams);
};
