#pragma once
// The RTF body of the flow-model report: the area and flow tables or the step-by-step derivation,
// the total evacuation time, the congestion verdict, the person counts, the calculation-point table
// and the floor pictures, read from what the last flow calculation left in the network. The report
// never changes the network's flow numbers: it numbers the flows 1.. in the order they first appear
// in the rows while it renders, so any number of reports of one run agree. GUI thread only.
#include "flow/u_YV_ReportCommon.h"

#include <QString>

class QImage;

#include <functional>
#include <unordered_map>
#include <vector>

class TReport;

enum TReportType : quint8 {
    rtFull,     // derivation text
    rtTable,    // tables per flow
    rtVeryShort // one table of all areas
};

struct TYvReportParams {
    TReportType ReportType = rtVeryShort;
    bool IsInsertStageImages = true; // append the floor pictures
};

// A doorway of at most 0.7 m (within the double resolution) keeps the speed of the flow that
// enters it, so its derivation shows no speed of its own.
bool IsShortDoorwayRow(const TReport &ARow);

// The network of one floor alone on a white picture, cut to its drawing with a margin.
bool YvDrawNetworkFloor(TPipeLine &ANet, int AFloorIndex, int AMargin, QImage &APicture);
// The same drawn by way of AScratch, memory that the floors of one report share.
bool YvDrawNetworkFloorOn(TPipeLine &ANet, int AFloorIndex, int AMargin, QImage &APicture,
                          std::vector<uchar> &AScratch);

// Each floor of the model that holds network nodes, in floor order, with its picture (the model's
// own, else the network drawn alone); floors whose picture cannot be made are left out. True
// when some floor holds nodes.
bool YvForEachNetworkFloorPicture(const TYvReportModel &AModel,
                                  const std::function<void(int AFloor, const QImage &APicture)> &AVisit);

class TYVReport : public TYVReportCommon {
public:
    // The report version decides the calculation-point table: 0 or 1 the older one, 2 and above
    // the one with the longest congestion time. Without AParams the defaults are used.
    TYVReport(const TYvReportModel &AModel, quint16 AVersion, const TYvReportParams *AParams = nullptr);
    ~TYVReport() override;

    const TYvReportParams &ReportParams() const { return FReportParams; }
    // The largest congestion time is at most 6 minutes (0 when congestion times are off).
    bool MaxCongestionTimeFit() override;

    // Flows numbered 1..FlowCount() in the order they first appear in the rows (after preparation,
    // which every section runs).
    int FlowCount() const { return FFlowRows.empty() ? 0 : static_cast<int>(FFlowRows.size()) - 1; }
    // The consecutive number of a raw flow number of the rows; 0 for a number no row carries.
    int FlowNumber(int ARawNumber) const;
    // The last calculation left results to report: rows that still name nodes of the network.
    bool HasResult()
    {
        Prepare();
        return FHasResult;
    }

    // Sections: each empties ARtf, fills it and says whether there is anything to show.
    bool ResultTableSimple(QString &ARtf);
    bool ResultTextDetail(QString &ARtf);
    bool ResultTableDetail(QString &ARtf);
    bool ResultTotalEvacTime(QString &ARtf);
    bool ResultCongestionTime(QString &ARtf);
    bool ResultCalcPointTable(QString &ARtf);
    bool ResultCalcPointTableDetail(QString &ARtf);
    bool SourceImageFloor(QString &ARtf);
    bool SourceTableArea(QString &ARtf);

    // The line that stands for the whole body when there is nothing current to report.
    static QString NoResultText();

protected:
    void GenerateBody(QByteArray &AStream) override;
    QString GetMMGroupName(int AMMGroup) override;
    bool FillPersonCountInfo(bool AUseRoom) override;
    void Prepare() override;

private:
    void RenumberFlows();
    void SumFlowTimes();
    bool CalcPointTable(QString &ARtf, bool ADetail);
    // "Образован слиянием потоков №№ ..." of a row that opens a merged flow; empty otherwise.
    QString MergedFromText(const TReport &ARow) const;
    // The first row of the segment between two nodes (either direction) and the first row opening a
    // flow at a node, as the network's finders answer them, without a scan per question.
    const TReport *RowOfPair(int ANode1, int ANode2) const;
    const TReport *EnterRowOf(int ANode) const;
    void IndexRows();
    // While the body is written, hands a large section text over to the stream, so that a big
    // network's report never holds its whole text twice.
    void FlushLarge(QString &ARtf);

    TYvReportParams FReportParams;
    bool FHasResult = false;
    std::vector<int> FFlowNumberMap;           // raw flow number -> 1..FlowCount, 0 unused
    std::vector<std::vector<int>> FFlowRows;   // per flow (index 0 unused): its row indexes in order
    std::unordered_map<quint64, int> FPairRow; // node pair (lower index first) -> its first row
    std::vector<int> FEnterRow;                // per node: the first flow-opening row at it, 0 when none
    QByteArray *FBodyStream = nullptr;         // set while GenerateBody runs
};
