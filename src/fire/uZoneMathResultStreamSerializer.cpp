/*
 * Saves the result of a zone-model run to a binary stream and reads it back into a TZoneMath. The
 * stream holds a length-prefixed XML description of the run, then the rooms with their entries,
 * the openings between rooms, and one block of time points per entry, with a fixed Separator value
 * between the sections. Reading must follow the writing order exactly, because nothing but
 * position identifies a value. ReadRooms has to come before ReadProems and ReadResults, which take
 * their sizes from the rooms it built. Room ids are not stored, so MatchPlan puts them back after
 * loading if the plan's hash equals the one in the description.
 */
#include "fire/uZoneMathResultStreamSerializer.h"

#include "base/AtomicFile.h"
#include "base/StreamUtils.h"
#include "base/u_BackgroundRun.h"
#include "base/xml/u_XmlDocument.h"
#include "base/xml/u_XmlValues.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_OvindraXml.h"
#include "zone/u_Ovindra.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>
#include <QtEndian>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

const QString ReadErrorText = QStringLiteral("Ошибка чтения результатов расчета");
const QString VersionErrorText = QStringLiteral("Сохраненный расчет другой версии. Нужно сделать перерасчет");

// Raises the type that AsResultFileError passes on untouched and LoadFromFile completes with the
// file name, so the text here names no file.
[[noreturn]] void RaiseReadError()
{
    throw EStreamSerializerException(ReadErrorText);
}

// Why a result file could not be opened or written, in the user's words (Qt's own are English).
QString FileFailure(const QFileDevice &AFile)
{
    switch (AFile.error()) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("нет прав доступа");
    case QFileDevice::OpenError:
        // Qt reports a missing file and one that exists but cannot be opened with the same code,
        // so the disk is asked again to tell them apart.
        return QFileInfo::exists(AFile.fileName()) ? QStringLiteral("файл не удалось открыть")
                                                   : QStringLiteral("файл не найден");
    case QFileDevice::ResourceError:
        return QStringLiteral("недостаточно места или других ресурсов системы");
    case QFileDevice::WriteError:
        return QStringLiteral("ошибка записи");
    default:
        return QStringLiteral("ошибка ввода-вывода");
    }
}

// A reason raised while reading the stream does not know the file; the file is named once, after it.
QString WithFileName(const QString &AReason, const QString &AFileName)
{
    return AReason + QStringLiteral("\nФайл: ") + QDir::toNativeSeparators(AFileName);
}

// Past the meta block a stream that ends early is a damaged result file like any other, so its
// read error becomes the file's own message; the file's own errors and assertions pass as they are.
template <typename F> void AsResultFileError(F body)
{
    // The two specific types are caught before EQvError so that the general handler cannot turn
    // them into the read error. For example, a short read inside ReadRooms becomes ReadErrorText,
    // while a failed QV_CHECK keeps its own text.
    try {
        body();
    } catch (const EStreamSerializerException &) {
        throw;
    } catch (const EQvAssertion &) {
        throw;
    } catch (const EQvError &) {
        RaiseReadError();
    }
}

// The largest description of a run read (the meta block: a few kilobytes in a real file).
constexpr qint64 MaxMetaBytes = 16 * 1024 * 1024;

// Smallest stored sizes, for checking counts against the bytes left in the file.
constexpr int64_t MinEntryBytes = 4 + 4 + 4 + 17 * 8 + 24 + 6 * 8 + 24 + 24 + 3 + 4 + 8;
// Three ints and a bool (13), a separator (8), the entry count (4), one entry and the closing
// separator (8). An entry with empty strings takes 283 bytes, so a room takes at least 316. Any
// field added to WriteRooms has to be added here too.
constexpr int64_t MinRoomBytes = 13 + 8 + 4 + MinEntryBytes + 8;
// The stored index, six reals, the open percentage, Mu, Width and the floor: 76 bytes, the exact
// size of one opening in WriteProems.
constexpr int64_t ProemBytes = 4 + 6 * 8 + 4 + 8 + 8 + 4;
// Points are stored as raw memory, so the layout of TiParams is part of the file format: changing
// its fields changes what existing files mean.
constexpr int64_t PointBytes = sizeof(TiParams);
constexpr bool LittleEndianHost = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

// ---- XML values of the meta block ----------------------------------------------------------
// The meta block writes its values with the project description's codec (reals to six
// significant digits, date-times to the second, names matched without regard to case on reading),
// so the run settings read back exactly as the description stores them.

// A meta item; a missing or unreadable one gives 0.
int32_t MetaInt(pugi::xml_node meta, const char *name)
{
    qint64 value = 0;
    // The text is parsed as 64 bits first, so a number too large for the field, such as
    // 3000000000, gives 0 instead of a wrapped value.
    if (!XmlTextToInt(XmlChild(meta, name).text().get(), value) ||
        value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return 0;
    return int32_t(value);
}

// Each reader keeps the current value when the attribute is missing or unreadable.
void ReadMetaInt32(pugi::xml_node node, const char *name, int32_t &value)
{
    value = XmlReadIntRange(node, name, value, std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max());
}

void ReadMetaReal(pugi::xml_node node, const char *name, double &value)
{
    value = XmlReadReal(node, name, value);
}

// The model keeps its run dates as QDateTime; the stored form 0 stands for "no date".
TDateTime StoredDate(const QDateTime &value)
{
    return DateTimeFromQDateTime(value);
}

// Inverse of StoredDate: 0 becomes an invalid QDateTime. ReadMeta passes 0 as its default, so a
// missing date attribute also ends up as "no date".
QDateTime ModelDate(TDateTime value)
{
    return value == 0 ? QDateTime() : QDateTimeFromDateTime(value);
}

struct TMetaWriter : pugi::xml_writer {
    QByteArray data;
    void write(const void *bytes, size_t size) override
    {
        // pugixml may hand the document over in several pieces, so each is appended after what is
        // already there, including the declaration WriteMeta puts in first.
        data.append(static_cast<const char *>(bytes), qsizetype(size));
    }
};

// Stored points are 16 little-endian doubles each, the in-memory layout on little-endian hosts.
void SwapPointBytes(TiParams *points, size_t count)
{
    // One function serves both directions, because reversing the bytes of a word twice restores
    // it. On a little-endian host the loop is compiled out and the points are left as they are.
    if constexpr (!LittleEndianHost) {
        char *bytes = reinterpret_cast<char *>(points);
        for (size_t n = 0; n < count * sizeof(TiParams) / 8; ++n) {
            // Each double is moved through an integer with memcpy, so a byte pattern that is not a
            // valid number in the host's order is never handled as a double.
            quint64 v;
            std::memcpy(&v, bytes + n * 8, 8);
            v = qFromLittleEndian(v);
            std::memcpy(bytes + n * 8, &v, 8);
        }
    } else {
        Q_UNUSED(points);
        Q_UNUSED(count);
    }
}

// Points go through the stream in blocks of this many.
constexpr size_t PointBlock = 256;

void WritePoints(QIODevice &stream, const TiParamsArray &points)
{
    // Each run of equal points is written out point by point, as the file keeps them.
    std::vector<TiParams> block;
    points.ForEachRun([&](size_t, size_t count, const TiParams &value) {
        // The block is filled and swapped once per run and then written as often as needed, which
        // works because its points are all equal. A run of 600 points fills a block of 256 and
        // writes 256, 256 and 88 points.
        block.assign(std::min(count, PointBlock), value);
        SwapPointBytes(block.data(), block.size());
        for (size_t done = 0; done < count;) {
            const size_t part = std::min(block.size(), count - done);
            WriteRaw(stream, block.data(), qint64(part) * PointBytes);
            done += part;
        }
    });
}

// The count is already checked against the file size where the device tells it; the series grows
// with what actually arrives.
void ReadResultPoints(QIODevice &stream, TiParamsArray &points, int32_t count)
{
    points.clear();
    // The block never exceeds 256 points, whatever the file claims, so a false count on a
    // sequential device fails in ReadRaw before much memory is taken. The count must not be
    // negative; CheckCount has refused that before the call.
    std::vector<TiParams> block(std::min(PointBlock, size_t(std::max(count, 0))));
    size_t done = 0;
    while (done < size_t(count)) {
        const size_t part = std::min(block.size(), size_t(count) - done);
        ReadRaw(stream, block.data(), qint64(part) * PointBytes);
        // Only the part just read is swapped: in the last round the rest of the block still holds
        // points of the round before.
        SwapPointBytes(block.data(), part);
        for (size_t k = 0; k < part; ++k)
            points.push_back(block[k]);
        done += part;
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------

void TXqRezultMeta::Clear()
{
    // An empty hash never matches in MatchPlan, so a cleared description cannot be taken for one
    // that belongs to a plan.
    FVersion = 0;
    FDateTime = 0;
    FGraphicXqHash.clear();
}

// The helper starts without a device, so SetStream has to run before anything is read or written;
// SaveToStream and LoadMainFromStream both do this first.
TZoneMathResultStreamSerializer::TZoneMathResultStreamSerializer(TZoneMath *AZoneMath)
    : FZoneMath(AZoneMath), FHelper(std::make_unique<TStreamHelper>(nullptr))
{
}

TZoneMathResultStreamSerializer::~TZoneMathResultStreamSerializer() = default;

void TZoneMathResultStreamSerializer::SetStream(QIODevice &AStream)
{
    // Only the address is kept: the caller owns the device, and it must outlive the reading or
    // writing. FStream and the helper must point to the same device, since point data goes through
    // FStream directly and the rest through the helper.
    FStream = &AStream;
    *FHelper = TStreamHelper(&AStream);
}

// ---- Writing ---------------------------------------------------------------------------------

void TZoneMathResultStreamSerializer::SaveToFile(const QString &FileName)
{
    TAtomicFile file(FileName);
    if (!file.Open())
        throw EQvError(file.Message(QStringLiteral("Не удалось создать файл \"%1\": %2")));
    // An exception from here, such as a requested stop, skips Commit, so a half-written result is
    // never committed under the target name.
    SaveToStream(file.Device());
    if (!file.Commit())
        throw EQvError(file.Message());
}

void TZoneMathResultStreamSerializer::SaveToStream(QIODevice &AStream)
{
    QV_CHECK(FZoneMath);
    SetStream(AStream);
    // The version and the date are set during writing, but the plan hash and the counts in FMeta
    // go out as they stand, so they must be filled in before saving.
    WriteMain();
    WriteResults();
    WriteSeparator();
}

void TZoneMathResultStreamSerializer::WriteSeparator()
{
    FHelper->WriteInt64(Separator);
}

void TZoneMathResultStreamSerializer::WriteMain()
{
    WriteMeta();
    WriteSeparator();
    WriteRooms();
    WriteSeparator();
    WriteProems();
    WriteSeparator();
}

void TZoneMathResultStreamSerializer::WriteMeta()
{
    FMeta.FVersion = CurrentVersion;
    FMeta.FDateTime = Now();
    // The values below are read back by name, not by position, so their order is free, unlike that
    // of the binary sections after the description.
    const TZoneMath &m = *FZoneMath;

    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Root");
    pugi::xml_node meta = root.append_child("Meta");
    const auto item = [&](const char *name, const QString &text) {
        meta.append_child(name).text().set(text.toUtf8().constData());
    };
    item("Version", QString::number(FMeta.FVersion));
    item("DateTime", XmlDateTimeToText(FMeta.FDateTime));
    item("GraphicXqHash", FMeta.FGraphicXqHash);
    item("RoomCount", QString::number(FMeta.FRoomCount));
    item("DoorCount", QString::number(FMeta.FDoorCount));
    item("RoomInCalcCount", QString::number(FMeta.FRoomInCalcCount));
    item("DoorInCalcCount", QString::number(FMeta.FDoorInCalcCount));
    item("CalcPointCount", QString::number(FMeta.FCalcPointCount));
    item("FloorCount", QString::number(FMeta.FFloorCount));

    pugi::xml_node other = root.append_child("OtherParams");
    XmlWriteText(other, "GorNagruzkaLiteratura", m.GorNagruzkaLiteratura);
    XmlWriteInt(other, "Iteration", m.Iteration);
    XmlWriteInt(other, "PointsPerSecond", m.PointsPerSecond);
    XmlWriteInt(other, "ResultPoints", m.ResultPoints);
    XmlWriteInt(other, "StepsInPoint", m.StepsInPoint);
    XmlWriteInt(other, "ochag_room", m.ochag_room);
    XmlWriteDateTime(other, "StartCalcDate", StoredDate(m.StartCalcDate));
    XmlWriteDateTime(other, "EndCalcDate", StoredDate(m.EndCalcDate));

    pugi::xml_node protect = root.append_child("ProtectParams");
    XmlWriteReal(protect, "NuMulPsi", m.ProtectParams.NuMulPsi);
    XmlWriteReal(protect, "Ro0MulT0Mul1040", m.ProtectParams.Ro0MulT0Mul1040);
    XmlWriteReal(protect, "Ro0MulT0", m.ProtectParams.Ro0MulT0);
    XmlWriteReal(protect, "Ro0", m.ProtectParams.Ro0);

    WriteModelParams(root.append_child("ModelParams"), m.ModelParams);
    // A run without extended parameters is written with the default ones. Reading always creates
    // the object, so a null pointer comes back as an object with defaults.
    WriteModelParamsEx(root.append_child("ModelParamsEx"),
                       m.FModelParamsEx ? *m.FModelParamsEx : TModelParamsEx());

    TMetaWriter writer;
    // The declaration is put in by hand and format_no_declaration keeps pugixml from adding a
    // second one. format_raw leaves out indents and line breaks.
    writer.data = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n");
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    // The buffer is opened only after the text is complete, and WriteStream stores its length in
    // front of it; ReadMeta looks at that length before reading the text.
    QBuffer buffer(&writer.data);
    buffer.open(QIODevice::ReadOnly);
    FHelper->WriteStream(buffer);
}

void TZoneMathResultStreamSerializer::WriteRooms()
{
    const auto &rooms = FZoneMath->Room;
    FHelper->WriteInt(int32_t(rooms.size()));
    for (size_t i = 0; i < rooms.size(); ++i) {
        const TRoom &room = *rooms[i];
        FHelper->WriteInt(int32_t(i));
        FHelper->WriteInt(room.FCalcPointCount);
        FHelper->WriteInt(room.calculated_step);
        FHelper->WriteBool(room.AutoPAvl);
        WriteSeparator();
        FHelper->WriteInt(int32_t(room.FDataList.size()));
        for (size_t k = 0; k < room.FDataList.size(); ++k) {
            // A null entry stops the save here, since the reader has no way to represent a missing
            // one.
            QV_CHECK(room.FDataList[k]);
            const TRoomData &d = *room.FDataList[k];
            FHelper->WriteInt(int32_t(k));
            FHelper->WriteInt(d.floor);
            FHelper->WriteString(d.name);
            // These 32 reals carry no names in the file. The list in ReadRooms must keep the same
            // order and length: a swapped pair would load without an error, because the separator
            // after the entry would still be in place.
            for (double v :
                 {d.Height,       d.Lux,          d.FS,      d.Fp,        d.FKe,        d.Gkm,
                  d.Gmm,          d.Qpozh,        d.Gd,      d.hr,        d.Dist2Evak,  d.T2P,
                  d.Ro2P,         d.Qw2,          d.t_OFP_T, d.t_OFP_L,   d.t_OFP_RoO2, d.t_OFP_Roi[0],
                  d.t_OFP_Roi[1], d.t_OFP_Roi[2], d.t_OFP_q, d.t_OFP_max, d.M,          d.Sopt,
                  d.xO2,          d.mO2,          d.xi[0],   d.xi[1],     d.xi[2],      d.mi[0],
                  d.mi[1],        d.mi[2]})
                FHelper->WriteDouble(v);
            FHelper->WriteBool(d.in_report);
            FHelper->WriteBool(d.IsOchag);
            FHelper->WriteBool(d.IsCalcPoint);
            FHelper->WriteString(d.CalcPointName);
            WriteSeparator();
        }
        WriteSeparator();
    }
}

void TZoneMathResultStreamSerializer::WriteProems()
{
    // The file keeps the whole square: every cell with its count, most of them 0.
    const TProemMatrix &proems = FZoneMath->Proems;
    const size_t n = proems.size();
    FHelper->WriteInt(int32_t(n));
    for (size_t i = 0; i < n; ++i) {
        // A row of a large building is thousands of cells: a stop is seen within one.
        if (FZoneMath->FIsStopCalc.load(std::memory_order_relaxed))
            throw EQvRunStopped();
        FHelper->WriteInt(int32_t(n));
        // The matrix row holds only cells with openings, ordered by column, and the iterator moves
        // along with j. With entries at columns 2 and 5 of 6, the file gets 0, 0, a list, 0, 0, a
        // list. An entry out of order would be passed over and lost.
        const TProemMatrix::TRow &row = proems.Row(i);
        auto next = row.begin();
        for (size_t j = 0; j < n; ++j) {
            // The end test has to come first, as the iterator may not be dereferenced once the row
            // is used up.
            if (next == row.end() || size_t(next->j) != j) {
                FHelper->WriteInt(0);
                continue;
            }
            const TProemList &cell = (next++)->List;
            FHelper->WriteInt(int32_t(cell.size()));
            for (size_t k = 0; k < cell.size(); ++k) {
                const TProem &p = cell[k];
                FHelper->WriteInt(int32_t(k));
                for (double v : {p.Gm_in, p.T2_in, p.Height, p.Bottom, p.Tv, p.Tz})
                    FHelper->WriteDouble(v);
                FHelper->WriteInt(p.OpenPercent);
                FHelper->WriteDouble(p.Mu);
                FHelper->WriteDouble(p.Width);
                FHelper->WriteInt(p.Floor);
            }
        }
    }
}

void TZoneMathResultStreamSerializer::WriteResults()
{
    const auto &rooms = FZoneMath->Room;
    // The number of blocks is not stored: the reader walks the rooms and entries it has loaded in
    // this same order. An entry without points still gets its block, with a count of 0.
    for (size_t i = 0; i < rooms.size(); ++i)
        for (size_t k = 0; k < rooms[i]->FDataList.size(); ++k) {
            // A run asked to stop while its results are written leaves no file.
            if (FZoneMath->FIsStopCalc.load(std::memory_order_relaxed))
                throw EQvRunStopped();
            const TiParamsArray &points = rooms[i]->FDataList[k]->iParams_res;
            WriteSeparator();
            FHelper->WriteInt(int32_t(i));
            FHelper->WriteInt(int32_t(k));
            WriteSeparator();
            FHelper->WriteInt(int32_t(points.size()));
            WritePoints(*FStream, points);
            WriteSeparator();
        }
}

// ---- Reading ---------------------------------------------------------------------------------

void TZoneMathResultStreamSerializer::Load(TZoneMath *AZoneMath, const QString &AFileName)
{
    // A null model or a missing file is a caller's error here and fails as an assertion, not with
    // the message LoadFromFile gives. The serializer and its description are dropped on return, so
    // MatchPlan cannot follow; the room ids have to be restored by RestoreZoneMathRoomIds.
    QV_CHECK(AZoneMath);
    QV_CHECK(QFileInfo(AFileName).isFile());
    TZoneMathResultStreamSerializer serializer(AZoneMath);
    serializer.LoadFromFile(AFileName, true, false);
}

void TZoneMathResultStreamSerializer::LoadFromFile(const QString &FileName, bool LoadFull, bool AOnlyMeta)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EQvError(QStringLiteral("Не удалось открыть файл \"%1\": %2")
                           .arg(QDir::toNativeSeparators(FileName), FileFailure(file)));
    // The exception is raised again with the same type, so callers can still tell a damaged or
    // outdated result from other failures. Assertions pass without a file name.
    try {
        if (LoadFull)
            LoadFromStream(file);
        else
            LoadMainFromStream(file, AOnlyMeta);
    } catch (const EStreamSerializerException &e) {
        throw EStreamSerializerException(WithFileName(e.message(), FileName));
    } catch (const EQvAssertion &) {
        throw;
    } catch (const EQvError &e) {
        throw EQvError(WithFileName(e.message(), FileName));
    }
}

void TZoneMathResultStreamSerializer::LoadFromStream(QIODevice &AStream)
{
    LoadMainFromStream(AStream, false);
    AsResultFileError([this] {
        ReadResults();
        ReadSeparator();
    });
}

void TZoneMathResultStreamSerializer::LoadMainFromStream(QIODevice &AStream, bool AOnlyMeta)
{
    // Without a model only the description can be read, which is enough to show what a result file
    // holds.
    QV_CHECK(AOnlyMeta || FZoneMath);
    SetStream(AStream);
    // Stays outside AsResultFileError, so errors in the description, such as the XML position,
    // keep their own text.
    ReadMeta(AOnlyMeta);
    if (AOnlyMeta)
        return;
    AsResultFileError([this] {
        ReadSeparator();
        ReadRooms();
        ReadSeparator();
        ReadProems();
        ReadSeparator();
    });
}

void TZoneMathResultStreamSerializer::ReadSeparator()
{
    // A wrong length or count earlier in the stream shifts everything after it, and the next
    // separator then no longer matches. This stops the reading close to the damage.
    if (FHelper->ReadInt64() != Separator)
        RaiseReadError();
}

void TZoneMathResultStreamSerializer::CheckCount(int64_t ACount, int64_t AMinBytes) const
{
    if (ACount < 0)
        RaiseReadError();
    // A sequential device cannot tell how much is left, so there only a negative count is refused
    // and the rest is left to the read errors.
    if (FStream->isSequential())
        return;
    const int64_t left = FStream->size() - FStream->pos();
    // Dividing the bytes left avoids the overflow that multiplying the count could cause. With
    // 1000 bytes left and 128 per item, 7 items pass and 8 are refused.
    if (ACount > 0 && AMinBytes > 0 && ACount > left / AMinBytes)
        RaiseReadError();
}

void TZoneMathResultStreamSerializer::ReadMeta(bool AOnlyMeta)
{
    FMeta.Clear();
    // Stays set until MatchPlan has confirmed the plan, so a result that was only loaded counts as
    // out of date.
    FMeta.FOutOfDate = true;
    // The description of a run is a few kilobytes: one that claims more is refused before a byte
    // of it is read, with what it claims.
    if (const QByteArray head = FStream->peek(8); head.size() == 8) {
        // The length is peeked, not read, so ReadStream below still finds it at the start of the
        // stream.
        const qint64 size = qFromLittleEndian<qint64>(head.constData());
        if (size > MaxMetaBytes)
            throw EStreamSerializerException(
                QStringLiteral("%1: описание расчета размером %2 МБ больше допустимых %3 МБ")
                    .arg(ReadErrorText)
                    .arg(size / (1 << 20) + (size % (1 << 20) != 0 ? 1 : 0))
                    .arg(MaxMetaBytes >> 20));
    }
    QByteArray text;
    {
        QBuffer buffer(&text);
        buffer.open(QIODevice::WriteOnly);
        FHelper->ReadStream(buffer);
    }
    // What the description may become: some hundred elements in a real file.
    static const TXmlLimits limits{MaxMetaBytes, 100'000, 16, 0, {}, 0};
    // The limits are checked on the raw text, before pugixml builds a tree from it, so an
    // oversized or too deeply nested document costs no memory for nodes.
    if (const QString reason = XmlOverLimits(text.constData(), size_t(text.size()), limits);
        !reason.isEmpty())
        throw EStreamSerializerException(
            QStringLiteral("%1: описание расчета не прочитано: %2").arg(ReadErrorText, reason));
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.constData(), size_t(text.size()));
    // Text without any element is reported by pugixml as a failure of its own kind; it is let
    // through here and handled by the root check below.
    if (!parsed && parsed.status != pugi::status_no_document_element)
        throw EQvError(QStringLiteral("Ошибка разбора XML (позиция %1): %2")
                           .arg(qint64(parsed.offset))
                           .arg(XmlParseErrorText(parsed)));
    const pugi::xml_node root = doc.document_element();
    if (!root)
        return; // nothing to read, nothing to check

    const pugi::xml_node meta = XmlChild(root, "Meta");
    FMeta.FVersion = MetaInt(meta, "Version");
    FMeta.FDateTime = XmlTextToDateTime(QString::fromUtf8(XmlChild(meta, "DateTime").text().get()), 0);
    FMeta.FGraphicXqHash = QString::fromUtf8(XmlChild(meta, "GraphicXqHash").text().get());
    FMeta.FRoomCount = MetaInt(meta, "RoomCount");
    FMeta.FDoorCount = MetaInt(meta, "DoorCount");
    FMeta.FRoomInCalcCount = MetaInt(meta, "RoomInCalcCount");
    FMeta.FDoorInCalcCount = MetaInt(meta, "DoorInCalcCount");
    FMeta.FCalcPointCount = MetaInt(meta, "CalcPointCount");
    FMeta.FFloorCount = MetaInt(meta, "FloorCount");
    // Leaves before the version check, so the description of a result saved by another version can
    // still be shown.
    if (AOnlyMeta)
        return;
    // Up to here only FMeta has changed, so a result of another version is refused with the model
    // still as it was.
    if (FMeta.FVersion != CurrentVersion)
        throw EStreamSerializerException(VersionErrorText);

    TZoneMath &m = *FZoneMath;
    const pugi::xml_node other = XmlChild(root, "OtherParams");
    // The current values serve as defaults: a setting missing from the file keeps what the model
    // already had.
    m.GorNagruzkaLiteratura = XmlReadText(other, "GorNagruzkaLiteratura", m.GorNagruzkaLiteratura);
    ReadMetaInt32(other, "Iteration", m.Iteration);
    ReadMetaInt32(other, "PointsPerSecond", m.PointsPerSecond);
    ReadMetaInt32(other, "ResultPoints", m.ResultPoints);
    ReadMetaInt32(other, "StepsInPoint", m.StepsInPoint);
    ReadMetaInt32(other, "ochag_room", m.ochag_room);
    m.StartCalcDate = ModelDate(XmlReadDateTime(other, "StartCalcDate", 0));
    m.EndCalcDate = ModelDate(XmlReadDateTime(other, "EndCalcDate", 0));

    const pugi::xml_node protect = XmlChild(root, "ProtectParams");
    ReadMetaReal(protect, "NuMulPsi", m.ProtectParams.NuMulPsi);
    ReadMetaReal(protect, "Ro0MulT0Mul1040", m.ProtectParams.Ro0MulT0Mul1040);
    ReadMetaReal(protect, "Ro0MulT0", m.ProtectParams.Ro0MulT0);
    ReadMetaReal(protect, "Ro0", m.ProtectParams.Ro0);

    ReadModelParams(XmlChild(root, "ModelParams"), m.ModelParams);
    if (!m.FModelParamsEx)
        m.FModelParamsEx = std::make_unique<TModelParamsEx>();
    ReadModelParamsEx(XmlChild(root, "ModelParamsEx"), *m.FModelParamsEx);
}

void TZoneMathResultStreamSerializer::ReadRooms()
{
    TZoneMath &m = *FZoneMath;
    const int32_t count = FHelper->ReadInt();
    CheckCount(count, MinRoomBytes);
    // From here on the rooms of the previous run are gone. If the reading fails later, the model
    // holds only the part read so far and must not be used as a run.
    m.Room.clear();
    // The count has been checked against the file size only where the device knows it, so on a
    // sequential one no memory is reserved on its word.
    m.Room.reserve(FStream->isSequential() ? 0 : size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        auto room = std::make_unique<TRoom>();
        FHelper->ReadInt(); // the stored index: rooms are kept in file order
        room->FCalcPointCount = FHelper->ReadInt();
        room->calculated_step = FHelper->ReadInt();
        room->AutoPAvl = FHelper->ReadBool();
        ReadSeparator();
        // The run and every reader rely on one entry per calculation point plus the room's own.
        const int32_t entries = FHelper->ReadInt();
        // A room with 2 calculation points must have 3 entries. The sum is done in 64 bits because
        // a damaged count of 2147483647 would overflow an int when 1 is added.
        if (room->FCalcPointCount < 0 || int64_t(entries) != int64_t(room->FCalcPointCount) + 1)
            RaiseReadError();
        CheckCount(entries, MinEntryBytes);
        room->FDataList.reserve(size_t(entries));
        for (int32_t k = 0; k < entries; ++k) {
            auto d = std::make_unique<TRoomData>();
            FHelper->ReadInt(); // the stored index: entries are kept in file order
            d->floor = FHelper->ReadInt();
            d->name = FHelper->ReadString();
            // Same order as the list in WriteRooms; the two change together, along with
            // MinEntryBytes and CurrentVersion.
            for (double *v : {&d->Height,
                              &d->Lux,
                              &d->FS,
                              &d->Fp,
                              &d->FKe,
                              &d->Gkm,
                              &d->Gmm,
                              &d->Qpozh,
                              &d->Gd,
                              &d->hr,
                              &d->Dist2Evak,
                              &d->T2P,
                              &d->Ro2P,
                              &d->Qw2,
                              &d->t_OFP_T,
                              &d->t_OFP_L,
                              &d->t_OFP_RoO2,
                              &d->t_OFP_Roi[0],
                              &d->t_OFP_Roi[1],
                              &d->t_OFP_Roi[2],
                              &d->t_OFP_q,
                              &d->t_OFP_max,
                              &d->M,
                              &d->Sopt,
                              &d->xO2,
                              &d->mO2,
                              &d->xi[0],
                              &d->xi[1],
                              &d->xi[2],
                              &d->mi[0],
                              &d->mi[1],
                              &d->mi[2]})
                *v = FHelper->ReadDouble();
            d->in_report = FHelper->ReadBool();
            d->IsOchag = FHelper->ReadBool();
            d->IsCalcPoint = FHelper->ReadBool();
            d->CalcPointName = FHelper->ReadString();
            ReadSeparator();
            room->FDataList.push_back(std::move(d));
        }
        ReadSeparator();
        // A room joins the model only after its closing separator has matched.
        m.Room.push_back(std::move(room));
    }
}

void TZoneMathResultStreamSerializer::ReadProems()
{
    TZoneMath &m = *FZoneMath;
    // The run indexes the matrix by room on both sides, so only a square one of the room count fits.
    const size_t n = m.Room.size();
    const int32_t rows = FHelper->ReadInt();
    if (rows < 0 || size_t(rows) != n)
        RaiseReadError();
    // A row takes at least its column count and one opening count per cell: with 10 rooms, 44
    // bytes. This is checked before the matrix is freed and resized.
    CheckCount(rows, 4 + int64_t(n) * 4);
    m.FreeProems();
    m.Proems.Resize(n);
    for (size_t i = 0; i < n; ++i) {
        const int32_t columns = FHelper->ReadInt();
        if (columns < 0 || size_t(columns) != n)
            RaiseReadError();
        for (size_t j = 0; j < n; ++j) {
            const int32_t count = FHelper->ReadInt();
            // A count of 0, the usual case, passes without further reading, and the cell is then
            // never created in the matrix.
            CheckCount(count, ProemBytes);
            for (int32_t k = 0; k < count; ++k) {
                TProem p;
                FHelper->ReadInt(); // the stored index: openings are kept in file order
                for (double *v : {&p.Gm_in, &p.T2_in, &p.Height, &p.Bottom, &p.Tv, &p.Tz})
                    *v = FHelper->ReadDouble();
                p.OpenPercent = FHelper->ReadInt();
                p.Mu = FHelper->ReadDouble();
                p.Width = FHelper->ReadDouble();
                p.Floor = FHelper->ReadInt();
                m.Proems.Add(i, j, p);
            }
        }
    }
}

void TZoneMathResultStreamSerializer::ReadResults()
{
    // Relies on the rooms and entries that ReadRooms has just built; the points are the last part
    // of an entry to be filled.
    const auto &rooms = FZoneMath->Room;
    for (size_t i = 0; i < rooms.size(); ++i)
        for (size_t k = 0; k < rooms[i]->FDataList.size(); ++k) {
            ReadSeparator();
            // A block of another room or entry means a damaged file, not a broken model.
            if (FHelper->ReadInt() != int32_t(i) || FHelper->ReadInt() != int32_t(k))
                RaiseReadError();
            ReadSeparator();
            const int32_t count = FHelper->ReadInt();
            // Must come before ReadResultPoints, which relies on a count that is not negative.
            CheckCount(count, PointBytes);
            TiParamsArray &points = rooms[i]->FDataList[k]->iParams_res;
            ReadResultPoints(*FStream, points, count);
            ReadSeparator();
        }
}

// ---------------------------------------------------------------------------------------------

bool RestoreZoneMathRoomIds(TZoneMath &AZoneMath, const std::vector<uint32_t> &ARoomIds)
{
    // Ids are assigned by position, so the list must be in the order of the run's rooms. Lists of
    // different length are refused before anything is changed.
    if (ARoomIds.size() != AZoneMath.Room.size())
        return false;
    for (size_t i = 0; i < ARoomIds.size(); ++i) {
        TRoom &room = *AZoneMath.Room[i];
        room.FId = ARoomIds[i];
        // The entries carry the id of their room as well, so both are set together; otherwise a
        // lookup by an entry's id would miss its room.
        for (auto &d : room.FDataList)
            if (d)
                d->FId = ARoomIds[i];
    }
    return true;
}

bool TZoneMathResultStreamSerializer::MatchPlan(TGraphicXQ *APlan)
{
    FMeta.FOutOfDate = true;
    // The order of the tests matters: the plan is hashed only when it exists and there is a stored
    // hash to compare with.
    if (APlan == nullptr || FMeta.FGraphicXqHash.isEmpty() || FMeta.FGraphicXqHash != GetXqHash(APlan))
        return false;
    std::vector<uint32_t> ids;
    ids.reserve(size_t(APlan->Rooms.InCalcCount()));
    // The run's rooms stand for the plan's rooms taking part in the calculation, in the same
    // order. The room at index 3 of the run therefore gets the id of item 3 in that list, not of
    // the plan's room 3.
    for (int i = 0; i < APlan->Rooms.InCalcCount(); ++i)
        ids.push_back(APlan->Rooms.GetItemInCalc(i)->ID());
    // Also fails when the rooms have not been loaded yet, as after reading the description alone,
    // because the counts then differ. The result stays out of date in that case.
    if (!RestoreZoneMathRoomIds(*FZoneMath, ids))
        return false;
    FMeta.FOutOfDate = false;
    return true;
}
