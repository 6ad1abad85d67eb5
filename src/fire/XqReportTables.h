#pragma once
// Time tables of the zone-model reports: one row per sampled time with the values already
// formatted, equal consecutive rows joined into one row over a span of time, and tables of
// several entries whose rows all agree merged into one table that names all of them.
//
// Threads: built and read by one thread at a time.
#include "zone/u_Ovindra.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// The text of a value in the time tables: "0.###" for the usual magnitudes, else a mantissa with
// a power of ten (as FloatToRtfSci without a pattern, which formats the usual values twice).
QString XqTableValue(double AValue);

// The texts of the values of time tables, each distinct value formatted once. A run repeats its
// values many times over (the air of every room the smoke has not reached keeps its first state),
// and formatting is most of the work of collecting the tables of a big run.
class TXqValueTexts {
public:
    QString Text(double AValue);

private:
    std::unordered_map<uint64_t, QString> FTexts; // by the bits of the value
};

// One row of a time table.
class TXqItemTable {
public:
    explicit TXqItemTable(int AStep);
    virtual ~TXqItemTable() = default;
    TXqItemTable(const TXqItemTable &) = delete;
    TXqItemTable &operator=(const TXqItemTable &) = delete;

    QString Step;     // whole seconds; after joining, the time of the last joined row
    QString StepFrom; // the first time of a joined span
    bool IsOchag = false;

    // "from-to" for a span, else the one time.
    QString StepFromTo() const;
    // Same kind of entry, and with AIsFull the same time label; the kinds add their values.
    virtual bool Same(const TXqItemTable &AItem, bool AIsFull) const;
};

// A row of hazard factors; an empty text is a value that is not reported.
class TOfpItemTable : public TXqItemTable {
public:
    using TXqItemTable::TXqItemTable;
    QString OFP_T, OFP_L, OFP_RoO2, OFP_Roi1, OFP_Roi2, OFP_Roi3, OFP_q;
    // The row of the factors AValues at AStep; the heat flux left out (empty) without AWithQ.
    static std::unique_ptr<TOfpItemTable> Of(TXqValueTexts &ATexts, const TiParams &AValues, int AStep,
                                             bool AWithQ);
    // The heat flux counts only in rows of entries exposed to the fire: elsewhere it is 0.
    bool Same(const TXqItemTable &AItem, bool AIsFull) const override;
};

// A row of room-mean quantities.
class TAvgItemTable : public TXqItemTable {
public:
    using TXqItemTable::TXqItemTable;
    QString Fp, Gk, Ro2, T2, Yk, Gm, Gd;
    bool Same(const TXqItemTable &AItem, bool AIsFull) const override;
};

// The table of one entry (room or calculation point) and, after merging, of every entry whose
// rows were the same.
class TXQTable {
public:
    TXQTable(int ARoomIdx, int ACpIdx, TRoomData *ARoomData);

    TRoomDataList FIndexList; // entries, not owned; never empty
    int32_t FRoomIdx = 0;     // room index in the run of the first entry
    int32_t FCpIdx = 0;       // 0 the room, 1 and up its calculation points

    int Count() const { return int(FItems.size()); }
    TXqItemTable *Items(int AIndex) const { return FItems.at(size_t(AIndex)).get(); }

    // Appends AItem, or joins it into the last row when their values agree (the item is then
    // dropped). True when the table took it as a new row.
    bool Collect(std::unique_ptr<TXqItemTable> AItem);
    TRoomData *RoomData() const { return FIndexList.first(); }
    // The first row holds hazard factors; the table must have a row.
    bool IsOfpTable() const;
    // The entries' full names: quoted and joined by ", ", or compact (no blanks around the
    // slashes, no quotes) and joined by "; ".
    QString FullName(bool ACompact) const;
    // The same number of rows, each the same as the other's, time labels included.
    bool Same(const TXQTable &AOther) const;

private:
    std::vector<std::unique_ptr<TXqItemTable>> FItems;
};

class TXqTableList {
public:
    struct TNameComparer {
        // Short names of the first entries: whole numbers as numbers, else text ignoring case.
        int Compare(const TXQTable *ALeft, const TXQTable *ARight) const;
    };

    int Count() const { return int(FItems.size()); }
    TXQTable *Items(int AIndex) const { return FItems.at(size_t(AIndex)).get(); }
    TXQTable *Add(std::unique_ptr<TXQTable> ATable);
    // True for an absent list as well.
    static bool IsEmpty(const TXqTableList *AList) { return AList == nullptr || AList->FItems.empty(); }
    void SortByName();
    // Sorts, then folds every later table that is the same into the first such table.
    void Merge();

private:
    std::vector<std::unique_ptr<TXQTable>> FItems;
};
