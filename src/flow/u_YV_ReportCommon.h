#pragma once
// The common frame of the evacuation reports (the flow-model report and, later, the individual-flow
// report): one RTF document of header, the report's own body and end, written into a string stream
// or into a new file of the report folder that is then opened; and the person counts by room,
// floor, mobility group and projection area from which both print their lines on the number of
// people. Headless: opening the file goes through a hook. GUI thread only.
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TPipeLine;

// One entry of the person counts.
struct TYvPersonCountItem {
    int FloorIndex = 0; // -1 in regrouped lists
    quint32 RoomID = 0; // 0 when rooms are not distinguished
    int MMGroup = 0;    // mobility group 0..10; -1 in the per-floor regrouping
    QString SquareProj; // projection area of one person, "0.###"
    int PersonCount = 0;

    // Floor, room, group, area text and persons all equal.
    bool Same(const TYvPersonCountItem &AOther) const;
};

using TLoopPersonCountItemProc = std::function<void(const TYvPersonCountItem &AItem, bool AIsLast)>;

// Person counts sorted by room, floor, group and area text (ordinal); entries that compare equal
// are one entry whose persons add up.
class TYvPersonCountInfo {
public:
    struct TYvPersonCountItemComparer {
        // <0, 0, >0.
        int Compare(const TYvPersonCountItem &ALeft, const TYvPersonCountItem &ARight) const;
        bool operator()(const TYvPersonCountItem &ALeft, const TYvPersonCountItem &ARight) const
        {
            return Compare(ALeft, ARight) < 0;
        }
    };

    void Collect(int AFloorIndex, quint32 ARoomID, int APersonCount, double ASquareProj, int AMMGroup);
    // Persons per floor in floor order.
    void LoopFloor(const TLoopPersonCountItemProc &AProc) const;
    // Persons per group in group order, of every entry (AFloorIndex < 0) or of one floor.
    void LoopMMGroup(int AFloorIndex, const TLoopPersonCountItemProc &AProc) const;
    // The entries of one room in list order; nothing when the room has none.
    void LoopItemByRoom(quint32 ARoomID, const TLoopPersonCountItemProc &AProc) const;
    // Both lists hold the same entries for the room, in the same order.
    bool SameRoom(quint32 ARoomID, const TYvPersonCountInfo &AInfo) const;

    int Total() const { return FPersonCount; }
    // Persons of the groups above 0.
    int TotalMGN() const { return FMGNCount; }
    int Count() const { return static_cast<int>(FItems.size()); }
    const TYvPersonCountItem &Item(int AIndex) const { return FItems.at(static_cast<size_t>(AIndex)); }

private:
    void Add(const TYvPersonCountItem &AItem);
    // [first, last) of the room's entries.
    std::pair<size_t, size_t> RoomRange(quint32 ARoomID) const;

    std::vector<TYvPersonCountItem> FItems;
    int FPersonCount = 0;
    int FMGNCount = 0;
};

// What an evacuation report needs of the model variant it reports on. The project layer fills the
// hooks from the variant (floor pictures of the network over the background, rooms of the fire
// plan); without them the pictures show the network alone and rooms are not distinguished.
struct TYvReportModel {
    explicit TYvReportModel(TPipeLine *ANet = nullptr, int AModelIndex = 1)
        : Net(ANet), ModelIndex(AModelIndex)
    {
    }

    TPipeLine *Net = nullptr; // not owned; floor names and counts come from it
    // The variant's visible index in the model list ("Схема N.2").
    int ModelIndex = 1;
    // Picture of floor AFloorIndex (0-based); false when none was drawn.
    std::function<bool(int AFloorIndex, QImage &APicture)> FloorPicture;
    // ID of the room (or its live union) of the fire plan holding APoint on floor AFloorIndex; 0
    // when none.
    std::function<quint32(int AFloorIndex, const QPoint &APoint)> RoomAt;

    int FloorCount() const;
    QString FloorName(int AFloorIndex) const;
};

class TYVReportCommon {
public:
    TYVReportCommon(const TYvReportModel &AModel, quint16 AVersion);
    virtual ~TYVReportCommon();
    TYVReportCommon(const TYVReportCommon &) = delete;
    TYVReportCommon &operator=(const TYVReportCommon &) = delete;

    // The whole document into AStream (emptied first); nothing when the report cannot be prepared.
    void Generate(QByteArray &AStream, bool AOneHalf);
    // The document into a new ".rtf" file of the report folder, then opened by OnShow. Returns the
    // file name (empty when nothing was written). A write error raises EQvError.
    QString GenerateAndShow(bool AOneHalf);
    // Opens a written report; by default with the desktop's program for RTF files.
    std::function<void(const QString &AFileName)> OnShow;

    const TYvReportModel &FireModel() const { return FFireModel; }
    quint16 Version() const { return FVersion; }
    // For the summary report: a segment table that fills the text width starts its cells' gap left
    // of the margin (YvTableLeft), as the summary's own tables do; an RTF report keeps it at the
    // margin, where a word processor reading RTF puts the first text then.
    bool TablesForSummary = false;
    // Filled on first use.
    const TYvPersonCountInfo *PersonCountInfo();
    int PersonCountTotal();
    // "Количество человек (этаж): N" per floor; false (and empty) when nobody is counted.
    bool SourcePersonCountFloor(QString &ARtf);
    // A line per mobility group; false (and empty) when nobody is counted.
    bool SourcePersonCountMMGroup(QString &ARtf);

    virtual bool SourcePersonCountItem(const TYvPersonCountItem &AItem, QString &ARtf, bool AIsLast);
    // Always false; ARtf gets the room's item lines.
    virtual bool SourcePersonCountRoomItem(quint32 ARoomID, QString &ARtf);
    virtual bool SourcePersonCountFloorItem(int AFloorIndex, int APersonCount, QString &ARtf, bool AIsLast);
    virtual bool SourcePersonCountMMGroupItem(int AMMGroup, int APersonCount, QString &ARtf, bool AIsLast);
    // The report's congestion verdict.
    virtual bool MaxCongestionTimeFit() = 0;

protected:
    virtual void GenerateBody(QByteArray &AStream) = 0;
    virtual QString GetMMGroupName(int AMMGroup) = 0;
    // (Re)fills FPersonCountInfo when missing; true when anybody is counted.
    virtual bool FillPersonCountInfo(bool AUseRoom) = 0;
    virtual void Prepare() { FPrepared = true; }

    TYvReportModel FFireModel;
    quint16 FVersion = 0;
    std::unique_ptr<TYvPersonCountInfo> FPersonCountInfo;
    double FMaxCongestionTimeMin = -1;
    bool FPrepared = false;
};

// "0.###" in the user's number settings.
QString YvNum(double AValue);
// The same with the decimal separator of the settings (DecimalSeparator) asked once by the caller.
QString YvNum(double AValue, QChar ASeparator);
