#pragma once
// The zone-model data of a model variant as XML: the rooms and room unions of its fire plan (the
// source data the risk assessment keeps) and the short result of a run ("Root" with "Rooms",
// "RoomUnionList", "SourceData" and "TableResult"), saved after every run and read back by the
// risk assessment; also the RTF tables of the rooms and openings of the source data, and the
// result sections of a run as RTF.
// Writing runs on the GUI thread (it reads the plan and draws floor pictures); the reader may run
// on any thread. The RTF result sections run on the caller's thread, the charts included: they are
// drawn by the chart provider on that thread (TXqImageChartGenerator can do so on any thread).
#include "base/xml/u_XmlStream.h"
#include "fire/XqReportTables.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <vector>

class TFireModel;
class TGraphicXQ;
class TGraphicRoom;
class TRoomExtension;
class TZoneMath;
class TXqReportParams;
class IXqChartGenerator;

// What the risk assessment shows of a room's extension in the room table.
struct TRoomExtText {
    QString Name;
    QString HeightStr;
    bool IsHall = false;
};
using TRoomExtTextProc = std::function<TRoomExtText(const TRoomExtension *AExt)>;

class TXqXmlSouceReport {
public:
    // AFireModel must have a fire plan (EQvAssertion otherwise); it is not owned.
    TXqXmlSouceReport(TFireModel *AFireModel, bool AIsFull);
    virtual ~TXqXmlSouceReport() = default;
    TXqXmlSouceReport(const TXqXmlSouceReport &) = delete;
    TXqXmlSouceReport &operator=(const TXqXmlSouceReport &) = delete;

    // The texts of room extensions in TableRoomProemSizeRtf; set by the risk assessment, which
    // owns the extensions. Without it a room shows its own name and height and is not a hall.
    TRoomExtTextProc RoomExtText;

    // Appends this report's elements under the root of ADoc (which must have one).
    virtual void GenerateReport(pugi::xml_document &ADoc);
    // A new readable document with the root "Root", filled by GenerateReport(ADoc) and written
    // through a temporary file: on any failure the old file stays as it was.
    void GenerateReport(const QString &AFileName);

    // The table of doors and openings of floor AFloorIndex (-1: every floor), windows left out.
    // True when a row was written.
    bool TableDoorSize(QString &ARtf, int AFloorIndex, bool AIsShowSizeColumn, bool AAllowInUnion);
    // A complete RTF document (code page 1251) of the rooms and openings of every floor.
    void TableRoomProemSizeRtf(QByteArray &AStreamRtf1251, bool AIsShowPersonCountColumn,
                               bool AIsShowRoomHallColumn);
    // The floor picture without the fire site as a centred paragraph; nothing for an empty floor.
    void InsertFloorImageToRtf(int AFloorIndex, QByteArray &ARtf);

    // Floor index of the plan's fire room; -1 without one.
    int FloorIndexWithFireSite() const;

protected:
    // "Rooms" and "RoomUnionList".
    void GenerateSourceReport(pugi::xml_node ARoot);

    // No output of this unit depends on it.
    [[maybe_unused]] bool FIsFull;
    TFireModel *FFireModel;
    TGraphicXQ *FGraphicXQ;

private:
    void WriteRoom(int AIndex, TGraphicRoom *ARoom, TXmlOut AParent);
};

class TXqXmlReport : public TXqXmlSouceReport {
public:
    // AZoneMath is the computed run (EQvAssertion when absent); nothing given is owned. The report
    // options and the chart provider may be null: the short result needs neither.
    TXqXmlReport(TZoneMath *AZoneMath, TFireModel *AFireModel, TXqReportParams *AReportParams,
                 IXqChartGenerator *AChartGenerator, bool AIsFull, quint16 AVersion);

    // The whole short result. A plan whose fire room is missing or not in the calculation, or a
    // run without its fire room, is refused (EQvAssertion) before anything is added to ADoc.
    void GenerateReport(pugi::xml_document &ADoc) override;
    using TXqXmlSouceReport::GenerateReport;

    // Name of the room entry of the run's fire room.
    QString OchagRoomName() const;
    // The largest fire area the run reached: the last positive stored area of the fire room's
    // entry, 0 when there is none.
    double MaxFireAreaFact() const;

    static void WriteNote(pugi::xml_node ANode, const QString &AText);

    // RTF result sections (code page 1251). Each needs the report options (EQvAssertion without
    // them) and returns false, writing nothing, when the options leave its section out. With
    // AIsComplete ARtf is replaced by a whole document; otherwise the section is appended.
    // The room and point tables are collected at the first section that needs them and reused
    // by the later ones, so the run and the options must not change in between.
    // The summary table of blocking times; always written.
    bool TableResultOfpRtf(QByteArray &ARtf, bool AIsComplete);
    bool VisionOFPImageRtf(QByteArray &ARtf, bool AIsComplete);
    bool TableFpRtf(QByteArray &ARtf, bool AIsComplete);
    // The chart sections also need the chart provider (EQvAssertion without it).
    bool ChartFpRtf(QByteArray &ARtf, bool AIsComplete);
    bool ChartAvgOfpRtf(QByteArray &ARtf, bool AIsComplete);
    bool TableAvgOfpRtf(QByteArray &ARtf, bool AIsComplete);
    // Every section above in report order; true.
    bool TableResultGraphicOfpRtf(QByteArray &ARtf, bool AIsComplete);

private:
    void CheckFireRoom() const;
    const TXqReportParams &Params() const;
    // Collects the table lists once, for the sections that show tables or charts.
    void PrepareTables();
    // Writes the head (AIsComplete), the section, and the end; false when AInclude is false.
    template <typename F> bool Section(QByteArray &ARtf, bool AIsComplete, bool AInclude, F AWrite);

    quint16 FVersion;
    TZoneMath *FZoneMath;
    IXqChartGenerator *FChartGenerator;
    TXqReportParams *FReportParams;
    std::unique_ptr<TXqTableList> FAvgTableList;
    std::unique_ptr<TXqTableList> FOfpTableList;
};

// ---- Reading the short result ----

struct TZoneShortResultItem {
    qint32 RoomID = 0;
    int RoomIndex = 0;
    int CpIdx = 0;
    QString CalcPointName;
    bool IsOchag = false;
    bool IsOtherOchag = false;
    double GetMinOFP_T = 0;
    double t_OFP_T = 0;
    double t_OFP_L = 0;
    double t_OFP_RoO2 = 0;
    double t_OFP_Roi[3] = {0, 0, 0}; // CO, CO2, HCl
    double t_OFP_q = 0;
};

// What the program uses of a short result.
struct TZoneShortResult {
    bool AutoPAvl = false;
    int Tmodel = 0;
    double T0 = 0;
    double DefaultRoomHr = 0;
    QString GorNagruzkaLiteratura;
    double FpMaxFact = 0;
    std::vector<TZoneShortResultItem> Items;
};

// Parses the text of a short result. Attribute names with brackets ("t_OFP_Roi[1]"), as the
// writer spells them, are accepted as well as without them ("t_OFP_Roi1"). A document that is
// not a short result, or whose table of results holds an unreadable value, raises EQvError.
TZoneShortResult ReadZoneShortResult(const QByteArray &AData);
TZoneShortResult ReadZoneShortResultFile(const QString &AFileName);
// A short result holds a few values per calculation point: the 5,000-room project of the
// benchmarks needs under 2 MB. A larger file is refused unread.
constexpr qint64 MaxZoneShortResultBytes = qint64(64) << 20;
// Why the readers of a short result would refuse AData for its size, nesting, nodes or values, in
// Russian; empty when they would read it so far. The writer checks its text with it.
QString ZoneShortResultRefusal(const QByteArray &AData);
