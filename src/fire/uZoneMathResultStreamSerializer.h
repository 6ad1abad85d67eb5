#pragma once
// The result file of a zone-model run (".xqresult"): a binary little-endian file that starts with
// an XML meta block (version, plan digest, counts and the run settings), then the rooms with their
// entries, the opening matrix and the stored points of every entry. Every block ends with the
// 64-bit separator, so a damaged or foreign file is caught early.
//
// Threads: one serializer is used by one thread at a time; the model it fills must not be run
// meanwhile.
#include "base/u_DateTime.h"
#include "base/u_Errors.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;
class TGraphicXQ;
class TStreamHelper;
class TZoneMath;

// A result file that cannot be read: a wrong separator, a count that does not fit the file, or
// a stored run of another version.
class EStreamSerializerException : public EQvError {
public:
    using EQvError::EQvError;
};

// The meta block of a result file.
class TXqRezultMeta {
public:
    int32_t FVersion = 0;
    QString FGraphicXqHash;  // digest of the plan's source data when the run started
    TDateTime FDateTime = 0; // when the file was written
    int32_t FCalcPointCount = 0;
    int32_t FRoomCount = 0;
    int32_t FDoorCount = 0;
    int32_t FFloorCount = 0;
    int32_t FRoomInCalcCount = 0;
    int32_t FDoorInCalcCount = 0;
    // Not stored: set on loading until MatchPlan finds the run belongs to the plan as it is now.
    bool FOutOfDate = false;

    // Version, date-time and digest only; the counts stay.
    void Clear();
};

class TZoneMathResultStreamSerializer {
public:
    static constexpr int64_t Separator = 0x018B241F7C0D8392;
    static constexpr int32_t CurrentVersion = 2;

    explicit TZoneMathResultStreamSerializer(TZoneMath *AZoneMath);
    ~TZoneMathResultStreamSerializer();
    TZoneMathResultStreamSerializer(const TZoneMathResultStreamSerializer &) = delete;
    TZoneMathResultStreamSerializer &operator=(const TZoneMathResultStreamSerializer &) = delete;

    // The caller fills the digest and the counts before saving and reads them after loading.
    TXqRezultMeta FMeta;

    // Writes through a temporary file in the same folder, so a failed save keeps the old file.
    void SaveToFile(const QString &FileName);
    void SaveToStream(QIODevice &AStream);

    // Loads the whole file into AZoneMath (a fresh model).
    static void Load(TZoneMath *AZoneMath, const QString &AFileName);
    void LoadFromFile(const QString &FileName, bool LoadFull, bool AOnlyMeta);
    void LoadMainFromFile(const QString &FileName, bool AOnlyMeta)
    {
        LoadFromFile(FileName, false, AOnlyMeta);
    }
    void LoadMetaFromFile(const QString &FileName) { LoadMainFromFile(FileName, true); }
    void LoadFromStream(QIODevice &AStream);
    // The meta block and, unless AOnlyMeta, the rooms and openings without the stored points.
    void LoadMainFromStream(QIODevice &AStream, bool AOnlyMeta);

    // After a load: room IDs are not kept in the file. When the digest stored with the run equals
    // APlan's current digest, every room of the model (and each of its entries) takes the ID of
    // the plan's room at the same place in calculation order, and the results are current.
    // Otherwise (another or no digest, no plan, other room counts) the IDs stay 0 and the results
    // are marked out of date (FMeta.FOutOfDate). True when current.
    bool MatchPlan(TGraphicXQ *APlan);

private:
    void SetStream(QIODevice &AStream);
    void WriteMain();
    void WriteMeta();
    void WriteRooms();
    void WriteProems();
    void WriteResults();
    void WriteSeparator();
    void ReadMeta(bool AOnlyMeta);
    void ReadRooms();
    void ReadProems();
    void ReadResults();
    void ReadSeparator();
    // Raises the read error unless ACount items of at least AMinBytes each fit in what is left.
    void CheckCount(int64_t ACount, int64_t AMinBytes) const;

    TZoneMath *FZoneMath;
    std::unique_ptr<TStreamHelper> FHelper;
    QIODevice *FStream = nullptr;
};

// Room IDs are not kept in the file. When the plan is unchanged since the run (equal digests),
// the caller restores them from the IDs of the plan's rooms in calculation order: every entry of
// room i gets ARoomIds[i]. False, and nothing changed, when the counts differ.
bool RestoreZoneMathRoomIds(TZoneMath &AZoneMath, const std::vector<uint32_t> &ARoomIds);
