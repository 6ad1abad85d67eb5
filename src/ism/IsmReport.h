#pragma once
// The RTF report of the individual-flow evacuation of one model variant: the source data (persons
// by room and one by one, rooms, openings, stairs and landings, floor schemes) and the results
// (times and crowding at the inspector lines, per person and per exit, floor schemes at chosen
// seconds with density maps, and the two charts), read from the stored results of the plan's
// persons. Person counts, inspector statistics and the crowding verdict are worked out on first
// use and kept. GUI thread only (it reads the plan and draws the pictures).
#include "flow/u_YV_ReportCommon.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class TFireModel;
class TIsmInspectorInfo;
class TIsmReportParams;
class TXqPerson;

class TIsmReport : public TYVReportCommon {
public:
    // AReportParams is not owned; without it the report uses default options of its own.
    TIsmReport(TFireModel *AModel, TIsmReportParams *AReportParams, quint16 AVersion);
    ~TIsmReport() override;

    TFireModel *Model() const { return FModel; }
    TIsmReportParams *ReportParams() const { return FReportParams; }

    // The longest crowding at any inspector is strictly below 6 minutes.
    bool MaxCongestionTimeFit() override;
    // The longest crowding at any inspector, minutes (computed on first use).
    double MaxCongestionTimeMin();
    // One person per entry: floor, room of the start position (its union when it has one; with
    // AUseRoom only), projection area and mobility group. Filled on the first call only; true when
    // anybody is counted.
    bool FillPersonCountInfo(bool AUseRoom) override;
    // The statistics of every inspector taken into the calculation, in list order; true when
    // there is one.
    bool FillInfoList();
    const std::vector<std::unique_ptr<TIsmInspectorInfo>> &InfoList() const { return FInfoList; }
    // Takes statistics worked out elsewhere in place of the plan's (and of the cached verdict).
    void SetInfoList(std::vector<std::unique_ptr<TIsmInspectorInfo>> AList);

    // Sections: each empties ARtf, fills it and says whether there is anything to show.
    bool SourceTablePersonByRoom(QString &ARtf);
    bool SourceTablePerson(QString &ARtf);
    bool SourceTableRoom(QString &ARtf);
    bool SourceTableDoor(QString &ARtf);
    bool SourceTableStair(QString &ARtf);
    // The schemes of every floor on which somebody stands at second AT (history index).
    bool SourceImageFloor(QString &ARtf, int AT, bool AShowLegend);
    bool ResultTableInspector(QString &ARtf);
    bool ResultTablePerson(QString &ARtf);
    bool ResultTableSafeArea(QString &ARtf);
    bool ResultDinamicChart(QString &ARtf);
    bool ResultDensityChart(QString &ARtf);
    bool ResultDensityMap(QString &ARtf, int AT);
    // The seconds of the timed schemes of the results.
    QList<int> SchemeSeconds();

    // Chart pictures of the report, pixels.
    static constexpr int ChartWidth = 600;
    static constexpr int ChartHeight = 350;
    // Adds below APicture one line per colour of the mobility groups AGroups (1..8) that have a
    // colour in the settings.
    static void DrawMMGroupLegend(QImage &APicture, const QSet<int> &AGroups);
    // The long group name up to its first "(".
    static QString MMGroupLongName(int AMMGroup);

protected:
    void GenerateBody(QByteArray &AStream) override;
    QString GetMMGroupName(int AMMGroup) override;

private:
    // "room/floor" of the person's start position, or "-".
    QString PersonPlace(const TXqPerson *APerson) const;
    QString PersonGroupName(const TXqPerson *APerson) const;

    TFireModel *FModel;
    TIsmReportParams *FReportParams;
    std::unique_ptr<TIsmReportParams> FSelfParams;
    std::vector<std::unique_ptr<TIsmInspectorInfo>> FInfoList;
    bool FInfoListFilled = false;
};
