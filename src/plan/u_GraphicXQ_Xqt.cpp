// The old single-model file ".xqt": one fire plan with its floors, rooms, calculation points,
// room labels, doors, fire room, zone-model parameters and floor pictures, little-endian.
// Versions 1 to 12 are read; version 12 is written. The whole file is decoded into records
// first and the plan is filled only once that has worked, so a damaged file leaves the plan
// as it was.
#include "plan/u_GraphicXQ.h"

#include "base/AtomicFile.h"
#include "base/FileUtils.h"
#include "base/FloatUtils.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Both the version SaveToFile writes and the highest one ParseXqt accepts. A new field needs this
// number raised and its read made conditional on the version, or the older files shift out of step
// from that field on.
constexpr qint32 XqtVersion = 12;
// Sits where older files hold the door count. Being negative it cannot be taken for a count, so
// one number tells the two layouts apart.
constexpr qint32 MarkMarker = -10;
// Far above any building, low enough that a damaged count cannot make millions of floors.
constexpr qint32 MaxXqtFloors = 1000;
// The reserved sizes are part of the record layout: the reader skips these bytes and the writer
// fills them with zeros. Another value would misplace everything that follows.
constexpr int RoomReserved = 996;
constexpr int DoorReserved = 1001;
constexpr int TailReserved = 1021;
// Counted in Windows-1251 bytes. The reader refuses a longer name and the writer cuts to this
// length, so a saved name can be read back.
constexpr int MaxRoomNameBytes = 255;
// The 5,000-room project of the benchmarks has 8,000 doors and 2,500 calculation points: ten
// times that and more is no real plan.
constexpr qint64 MaxXqtRooms = 50000;
constexpr qint64 MaxXqtDoors = 100000;
constexpr qint64 MaxXqtPoints = 50000;

// Length, P1 and P2 are the floor's scale; a cleared scale is stored as zero length and two zero
// points. Name stays empty for files before version 9.
struct TXqtFloor {
    double Length = 0;
    QPoint P1;
    QPoint P2;
    QString Name;
};

// Floor is the position of the record in the picture section; the file holds no floor number for
// it.
struct TXqtImage {
    int Floor = 0;
    QByteArray Bytes;
    TFloatRect Location;
    QString FileName;
};

struct TXqtPoint {
    double Hr = 0;
    int X = 0;
    int Y = 0;
    QString Name;
};

// The defaults stand for what older versions lack: version 1 has no floor, so its rooms stay on
// floor 0 with a floor count of 1, and QualityId stays 0 before version 12.
struct TXqtRoom {
    QString Name; // empty: the default name
    QPolygon Bounds;
    double Height = 0;
    double StartLux = 0;
    double Gd = 0;
    bool FixedArea = false;
    double Area = 0;
    int Floor = 0;
    int FloorCount = 1;
    bool AutoPAvl = false;
    double hr = 0;
    int QualityId = 0;
    QList<TXqtPoint> Points;
    bool HasMark = false;
    QPoint Mark;
};

struct TXqtDoor {
    QPolygon Bounds;
    TProemType Type = ptDoor;
    double Height = 0;
    double Width = 0;
    double Bottom = 0;
    quint8 OpenedPercent = 0;
    double Tv = 0;
    double tz = 0;
    int Floor = 0;
};

// Everything decoded from one file, with no link to the plan's objects. Rooms are referred to by
// index (FireRoom and the labels), so the order of Rooms must stay that of the file.
struct TXqtData {
    QList<TXqtFloor> Floors;
    QList<TXqtRoom> Rooms;
    QList<TXqtDoor> Doors;
    QList<TXqtImage> Images;
    // Taken from the file unchecked; LoadFromFile ignores a number outside the room list.
    int FireRoom = -1;
    TModelParams Params;
    int FloorCount = 1; // the floors the plan ends with
    int GorNagruzkaId = -1;
    TFpMaxIndex Rule = fpmSquare1;
};

// Reads values off the file piece by piece; every read and every count is checked against what
// is left. The file is never held whole: a picture's bytes go straight into its own array.
class TXqtReader {
public:
    // Keeps a reference to the device, which must outlive the reader and stand at its first byte.
    // Nobody else may move it meanwhile: its position has to equal FPos plus the unread bytes of
    // the buffer.
    TXqtReader(QIODevice &AFile, qint64 ASize, const QString &AFileName)
        : FFile(AFile), FSize(ASize), FFileName(AFileName)
    {
    }

    [[noreturn]] void Fail(const QString &ADetail) const
    {
        throw EQvError(QStringLiteral("Файл \"%1\" повреждён: %2.").arg(FFileName, ADetail));
    }

    // Counts from the next byte to hand out, so bytes already buffered but not yet taken are still
    // included.
    qint64 Remaining() const { return FSize - FPos; }

    // Returns a pointer into the reader's own memory, good only until the next read: a refill
    // moves the buffer's contents and another large read reuses FLarge. Callers decode or copy at
    // once.
    const char *Take(qint64 ASize)
    {
        Check(ASize);
        if (FEnd - FBegin < ASize) {
            if (ASize > BufferSize) {
                // Larger than the buffer: read apart (the caller uses it at once).
                FLarge.resize(qsizetype(ASize));
                // The start of the block may already be in the buffer. For 2,097,152 bytes with
                // 100 buffered, 100 are copied and 2,097,052 read from the file; the buffer is
                // then empty.
                const qint64 kept = FEnd - FBegin;
                std::memcpy(FLarge.data(), FBuffer.constData() + FBegin, size_t(kept));
                ReadFully(FLarge.data() + kept, ASize - kept);
                FBegin = FEnd = 0;
                FPos += ASize;
                return FLarge.constData();
            }
            Refill(ASize);
        }
        const char *result = FBuffer.constData() + FBegin;
        FBegin += ASize;
        FPos += ASize;
        return result;
    }
    // ASize bytes as an array of their own.
    QByteArray Bytes(qint64 ASize)
    {
        Check(ASize);
        QByteArray result(qsizetype(ASize), Qt::Uninitialized);
        // What is buffered goes first and the rest is read straight into the result. If the
        // request exceeds the buffered part, FBegin meets FEnd and the next read refills.
        const qint64 kept = std::min(ASize, FEnd - FBegin);
        std::memcpy(result.data(), FBuffer.constData() + FBegin, size_t(kept));
        FBegin += kept;
        ReadFully(result.data() + kept, ASize - kept);
        FPos += ASize;
        return result;
    }
    // The first bytes of the file, without taking them.
    QByteArray Peek(qint64 ASize)
    {
        // The request is cut to what is left, so a file of two bytes gives two bytes instead of an
        // error and the caller must check the size. The result is a copy and survives later reads.
        Refill(std::min(ASize, Remaining()));
        return QByteArray(FBuffer.constData() + FBegin, qsizetype(std::min(ASize, FEnd - FBegin)));
    }
    // Goes through Take, so skipping past the end fails like any other read.
    void Skip(qint64 ASize) { Take(ASize); }
    quint8 Byte() { return quint8(*Take(1)); }
    qint32 Int() { return qFromLittleEndian<qint32>(Take(4)); }
    qint64 Int64() { return qFromLittleEndian<qint64>(Take(8)); }
    double Double()
    {
        // The byte order is settled on an integer of the same size and the bits are then copied,
        // as a floating-point value must not be formed from swapped or unaligned bytes.
        const quint64 bits = qFromLittleEndian<quint64>(Take(8));
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    float Single()
    {
        const quint32 bits = qFromLittleEndian<quint32>(Take(4));
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    QPoint Point()
    {
        // x is read in a statement of its own because C++ does not fix the order in which
        // arguments are evaluated; two Int() calls in one constructor could swap the coordinates.
        const qint32 x = Int();
        return QPoint(x, Int());
    }
    QString String()
    {
        // The length is in UTF-16 units, not bytes: a text of 3 characters from the basic plane
        // takes 4 + 6 bytes. Zero or a negative length gives a null string and takes nothing more.
        const qint32 count = Int();
        if (count <= 0)
            return QString();
        // Widened before doubling: a damaged length of 1,500,000,000 would overflow 32 bits. The
        // check also comes before the string is allocated.
        if (qint64(count) * 2 > Remaining())
            Fail(QStringLiteral("неверная длина строки (%1)").arg(count));
        const char *data = Take(qint64(count) * 2);
        QString result(count, Qt::Uninitialized);
        for (qint32 i = 0; i < count; ++i)
            result[i] = QChar(qFromLittleEndian<quint16>(data + 2 * i));
        return result;
    }
    // A count of records of at least AMinSize bytes each that must fit in what is left.
    qint32 Count(qint64 AMinSize, const QString &AWhat)
    {
        const qint32 count = Int();
        // The product is taken in 64 bits, since 500,000,000 vertices of 8 bytes already exceed a
        // 32-bit number. Callers may then reserve memory for the count, as it is bounded by the
        // size of the file.
        if (count < 0 || qint64(count) * AMinSize > Remaining())
            Fail(QStringLiteral("неверное число %1 (%2)").arg(AWhat).arg(count));
        return count;
    }
    // The same with a limit far above any real plan: more is refused, naming both.
    qint32 Count(qint64 AMinSize, const QString &AWhat, qint64 ALimit, qint64 &ATotal)
    {
        const qint32 count = Count(AMinSize, AWhat);
        // The total runs over all calls that share ATotal. Calculation points are counted room by
        // room, so two rooms with 30,000 each pass singly but fail together at 60,000 against the
        // limit of 50,000.
        ATotal += count;
        if (ATotal > ALimit)
            Fail(QStringLiteral("%1 %2, больше допустимых %3").arg(AWhat).arg(ATotal).arg(ALimit));
        return count;
    }
    // ACount must have passed Count with 8 bytes per vertex, as memory is reserved for it. It is a
    // parameter because a door has its type byte between the count and the vertices.
    QPolygon Vertices(qint32 ACount)
    {
        QPolygon result;
        result.reserve(ACount);
        for (qint32 i = 0; i < ACount; ++i)
            result << Point();
        return result;
    }
    qint32 FloorIndex()
    {
        // Checked against the fixed limit, not against the floors of this file, so a record may
        // name a floor beyond the floor records.
        const qint32 value = Int();
        if (value < 0 || value >= MaxXqtFloors)
            Fail(QStringLiteral("неверный номер этажа (%1)").arg(value));
        return value;
    }

private:
    // One mebibyte. Take reads anything larger apart, so Refill is not asked for more than fits.
    static constexpr qint64 BufferSize = 1 << 20;

    void Check(qint64 ASize) const
    {
        // Runs before any position changes or memory is sized, and covers a negative size as well.
        if (ASize < 0 || ASize > Remaining())
            Fail(QStringLiteral("данные обрываются"));
    }
    void ReadFully(char *AData, qint64 ASize)
    {
        // Check only compares with the size given at the start; a device that delivers less than
        // that is caught here.
        if (ASize > 0 && FFile.read(AData, ASize) != ASize)
            Fail(QStringLiteral("файл не удалось прочитать"));
    }
    // At least ANeed bytes (no more than the buffer holds) in the buffer.
    void Refill(qint64 ANeed)
    {
        const qint64 kept = FEnd - FBegin;
        if (kept >= ANeed)
            return;
        if (FBuffer.isEmpty())
            FBuffer.resize(BufferSize);
        // The unread bytes move to the front to make room behind them. The two ranges can overlap,
        // hence memmove and not memcpy.
        std::memmove(FBuffer.data(), FBuffer.constData() + FBegin, size_t(kept));
        FBegin = 0;
        FEnd = kept;
        // Fills the free space but stops at the end of the file. With 1,500,000 bytes in all, FPos
        // at 1,000,000 and 48,576 kept, the space is 1,000,000 and the file has 451,424 more, so
        // 451,424 are read.
        const qint64 wanted = std::min(BufferSize - kept, FSize - FPos - kept);
        ReadFully(FBuffer.data() + kept, wanted);
        FEnd += wanted;
    }

    QIODevice &FFile;
    qint64 FSize;
    QString FFileName;
    qint64 FPos = 0; // of the next byte handed out
    QByteArray FBuffer;
    // The unread part of the buffer is [FBegin, FEnd), and FPos is the file position of FBegin.
    // Every method that moves one must keep the others in step.
    qint64 FBegin = 0, FEnd = 0;
    QByteArray FLarge;
};

// The smallest room and door records of a version, for the count checks.
qint64 MinRoomSize(int AVersion)
{
    // In order: name length, vertex count, three doubles, area flag, area, floor, floor count,
    // AutoPAvl, hr and the reserved block, 1057 bytes. Version 12 adds QualityId and the point
    // count for 1065, so 100,000 remaining bytes allow at most 93 rooms. Must follow any change of
    // the room record.
    qint64 size = 4 + 4 + 3 * 8 + 1 + 8 + 4 + 4 + 4 + 8 + RoomReserved;
    if (AVersion >= 12)
        size += 4;
    if (AVersion >= 6)
        size += 4;
    return size;
}

// A door without vertices, 1055 bytes: vertex count, type, three sizes, opened percent, Tv, tz,
// floor, four skipped bytes and the reserved block.
constexpr qint64 MinDoorSize = 4 + 1 + 3 * 8 + 1 + 8 + 8 + 4 + 4 + DoorReserved;

// Reads strictly in file order, as no field carries a tag: a read left out or added shifts all the
// rest. Throws EQvError on bad content. ADefaultHr replaces the rooms' hr for versions below 5.
TXqtData ParseXqt(QIODevice &AFile, qint64 ASize, const QString &AFileName, double ADefaultHr)
{
    TXqtReader in(AFile, ASize, AFileName);
    TXqtData data;

    // Magic: "QV" and a digit; "0" means that a 32-bit version follows. Anything else is a file
    // of version 1, which had no magic.
    int version = 1;
    const QByteArray magic = in.Peek(3);
    const bool marked =
        magic.size() == 3 && magic[0] == 'Q' && magic[1] == 'V' && magic[2] >= '0' && magic[2] <= '9';
    // "QV7" gives version 7 directly, while "QV0" followed by the number 12 gives version 12,
    // which one digit cannot express. Without the mark nothing is skipped, as those bytes already
    // belong to the first floor.
    if (marked) {
        in.Skip(3);
        version = magic[2] - '0';
        if (version == 0)
            version = in.Int();
    }
    if (version > XqtVersion)
        throw EQvError(
            QStringLiteral("Версия программы (%1) слишком старая для открытия этой версии файла (%2).\r\n"
                           "Программа может открыть только файлы до %3 версии включительно.")
                .arg(XqtVersion)
                .arg(version)
                .arg(XqtVersion));
    // Only a 32-bit version can get here, when it holds zero or a negative number.
    if (version < 1)
        in.Fail(QStringLiteral("неверная версия файла (%1)").arg(version));

    // Floors.
    const auto readFloor = [&](bool AWithName) {
        // Before version 6 the file has exactly one such record and no count in front of it.
        TXqtFloor floor;
        floor.Length = in.Double();
        floor.P1 = in.Point();
        floor.P2 = in.Point();
        if (AWithName)
            floor.Name = in.String();
        data.Floors << floor;
    };
    if (version >= 6) {
        const bool withName = version >= 9;
        // 28 bytes are the length, two points and the four bytes of an empty name; without names
        // it is 24.
        const qint32 count = in.Count(withName ? 28 : 24, QStringLiteral("этажей"));
        if (count > MaxXqtFloors)
            in.Fail(QStringLiteral("неверное число этажей (%1)").arg(count));
        for (qint32 i = 0; i < count; ++i)
            readFloor(withName);
    } else {
        readFloor(false);
    }

    // Rooms.
    qint64 rooms = 0, points = 0;
    const qint32 roomCount = in.Count(MinRoomSize(version), QStringLiteral("помещений"), MaxXqtRooms, rooms);
    data.Rooms.reserve(roomCount);
    for (qint32 i = 0; i < roomCount; ++i) {
        TXqtRoom room;
        const qint32 nameLength = in.Int();
        if (nameLength < 0 || nameLength > MaxRoomNameBytes)
            in.Fail(QStringLiteral("неверная длина имени помещения (%1)").arg(nameLength));
        // The name is not part of the minimum record size, so Take is what checks that its bytes
        // are there.
        room.Name = Cp1251ToStr(in.Take(nameLength), nameLength);
        room.Bounds = in.Vertices(in.Count(8, QStringLiteral("вершин")));
        room.Height = in.Double();
        room.StartLux = in.Double();
        room.Gd = in.Double();
        // The writer puts 'n' for a fixed area and 'a' for a computed one; any byte other than 'n'
        // reads as computed.
        room.FixedArea = in.Byte() == 'n';
        room.Area = in.Double();
        // Version 1 has eight bytes in the place of the floor and the floor count; they are passed
        // over and the defaults stay.
        if (version == 1) {
            in.Skip(8);
        } else {
            room.Floor = in.FloorIndex();
            room.FloorCount = in.Int();
            if (room.FloorCount > MaxXqtFloors)
                in.Fail(QStringLiteral("неверное число этажей помещения (%1)").arg(room.FloorCount));
        }
        // Read in every version to keep the position, but used only from version 3; hr below is
        // treated the same way from version 5.
        const qint32 autoPAvl = in.Int();
        room.AutoPAvl = version >= 3 && autoPAvl != 0;
        const double hr = in.Double();
        room.hr = version >= 5 ? hr : ADefaultHr;
        if (version >= 12)
            room.QualityId = in.Int();
        in.Skip(RoomReserved);
        if (version >= 6) {
            const bool withName = version >= 7;
            // A nameless point takes 8 + 4 + 4 = 16 bytes, and the name length makes it 20. The
            // limit covers the points of all rooms together.
            const qint32 roomPoints =
                in.Count(withName ? 20 : 16, QStringLiteral("расчетных точек"), MaxXqtPoints, points);
            for (qint32 k = 0; k < roomPoints; ++k) {
                TXqtPoint point;
                point.Hr = in.Double();
                point.X = in.Int();
                point.Y = in.Int();
                if (withName)
                    point.Name = in.String();
                room.Points << point;
            }
        }
        data.Rooms << room;
    }

    // Room labels, when the marker is there; otherwise the number already is the door count.
    qint32 next = in.Int();
    if (next == MarkMarker) {
        const qint32 marks = in.Count(12, QStringLiteral("меток"));
        for (qint32 k = 0; k < marks; ++k) {
            const qint32 index = in.Int();
            const QPoint pos = in.Point();
            // Labels name their room by index, which is why they follow the rooms. A second label
            // for the same room replaces the first.
            if (index < 0 || index >= data.Rooms.size())
                in.Fail(QStringLiteral("неверный номер помещения метки (%1)").arg(index));
            data.Rooms[index].HasMark = true;
            data.Rooms[index].Mark = pos;
        }
        next = in.Int();
    }
    // The number is already taken from the file, so the checks of Count are repeated here by hand,
    // before memory is reserved.
    if (next < 0 || qint64(next) * MinDoorSize > in.Remaining())
        in.Fail(QStringLiteral("неверное число проемов (%1)").arg(next));
    if (next > MaxXqtDoors)
        in.Fail(QStringLiteral("проемов %1, больше допустимых %2").arg(next).arg(MaxXqtDoors));

    // Doors, windows and openings.
    data.Doors.reserve(next);
    for (qint32 i = 0; i < next; ++i) {
        TXqtDoor door;
        const qint32 vertices = in.Count(8, QStringLiteral("вершин"));
        const quint8 type = in.Byte();
        // Checked before the cast, so that no number above ptOpening becomes a TProemType. The
        // byte is unsigned and needs no lower bound.
        if (type > ptOpening)
            in.Fail(QStringLiteral("неверный тип проема (%1)").arg(type));
        door.Type = TProemType(type);
        door.Bounds = in.Vertices(vertices);
        door.Height = in.Double();
        door.Width = in.Double();
        door.Bottom = in.Double();
        door.OpenedPercent = in.Byte();
        door.Tv = in.Double();
        door.tz = in.Double();
        if (version == 1)
            in.Skip(4);
        else
            door.Floor = in.FloorIndex();
        // The first four bytes are the number 1 the writer puts after the floor; it is not used on
        // reading.
        in.Skip(4 + DoorReserved);
        data.Doors << door;
    }

    data.FireRoom = in.Int();
    in.Skip(4);
    data.Params =
        TModelParams::FromBytes(QByteArrayView(in.Take(TModelParams::ByteSize), TModelParams::ByteSize));
    const qint32 floorCount = in.Int();
    if (floorCount > MaxXqtFloors)
        in.Fail(QStringLiteral("неверное число этажей (%1)").arg(floorCount));
    // The largest of the floor records, the stored number and 1. Three records with a stored 5
    // give 5; a version 1 file gives 1 whatever number it holds. It is never below 1, as
    // LoadFromFile goes on to use floor 0.
    data.FloorCount = std::max<qint64>({qint64(data.Floors.size()), version == 1 ? 1 : floorCount, 1});
    data.GorNagruzkaId = version >= 8 ? in.Int() : -1;
    if (version >= 11) {
        const quint8 rule = in.Byte();
        if (rule > fpmCustom)
            in.Fail(QStringLiteral("неверное правило максимальной площади пожара (%1)").arg(rule));
        data.Rule = TFpMaxIndex(rule);
    } else {
        // Files before version 11 do not store the rule, so it is derived: an FpMax of zero means
        // fpmSquare1, any other value was set by hand and means fpmCustom.
        data.Rule = IsZero(data.Params.FpMax) ? fpmSquare1 : fpmCustom;
    }
    in.Skip(TailReserved);

    // A file without the mark reads as the oldest version whatever it holds (a file of zeros reads
    // as an empty plan): one without a room or a door is no project.
    if (!marked && data.Rooms.isEmpty() && data.Doors.isEmpty())
        throw EQvError(
            QStringLiteral("Файл \"%1\" не является файлом проекта: в нём нет ни помещений, ни проемов.")
                .arg(AFileName));

    // Pictures, one record per floor in order, up to the end of the data.
    if (version >= 4) {
        // A floor without a picture takes only its size field. Sizes of 0, 5000 and 0 put one
        // picture on floor 1. The data may end early, leaving the remaining floors without
        // pictures.
        for (int floor = 0; in.Remaining() > 0; ++floor) {
            if (floor >= data.FloorCount)
                in.Fail(QStringLiteral("изображений больше, чем этажей"));
            const qint64 size = in.Int64();
            if (size <= 0)
                continue;
            // Refused before Bytes allocates the array, with the size in the message.
            if (size > in.Remaining())
                in.Fail(QStringLiteral("неверный размер изображения (%1)").arg(size));
            TXqtImage image;
            image.Floor = floor;
            image.Bytes = in.Bytes(size);
            image.Location.Left = in.Single();
            image.Location.Top = in.Single();
            image.Location.Right = in.Single();
            image.Location.Bottom = in.Single();
            image.FileName = version >= 10 ? in.String() : QStringLiteral("bmp.bmp");
            data.Images << image;
        }
    }
    return data;
}

// ---- Writing ------------------------------------------------------------------------------------

class TXqtWriter {
public:
    // The file is built here in full, so nothing reaches the disk until every record has been
    // produced.
    QByteArray Data;

    void Bytes(const QByteArray &AValue) { Data += AValue; }
    void Zeros(int ACount) { Data.append(ACount, '\0'); }
    void Byte(quint8 AValue) { Data.append(char(AValue)); }
    void Int(qint32 AValue)
    {
        char buf[4];
        qToLittleEndian(AValue, buf);
        Data.append(buf, 4);
    }
    void Int64(qint64 AValue)
    {
        char buf[8];
        qToLittleEndian(AValue, buf);
        Data.append(buf, 8);
    }
    void Double(double AValue)
    {
        quint64 bits;
        // The counterpart of the reader's Double: the bits are copied to an integer, which is then
        // stored little-endian.
        std::memcpy(&bits, &AValue, sizeof bits);
        char buf[8];
        qToLittleEndian(bits, buf);
        Data.append(buf, 8);
    }
    void Single(float AValue)
    {
        quint32 bits;
        std::memcpy(&bits, &AValue, sizeof bits);
        char buf[4];
        qToLittleEndian(bits, buf);
        Data.append(buf, 4);
    }
    void Point(const QPoint &AValue)
    {
        Int(AValue.x());
        Int(AValue.y());
    }
    void String(const QString &AValue)
    {
        // The count is in UTF-16 units, as String of the reader expects, and no terminator
        // follows; an empty text is just four zero bytes.
        Int(qint32(AValue.size()));
        for (QChar c : AValue) {
            char buf[2];
            qToLittleEndian(c.unicode(), buf);
            Data.append(buf, 2);
        }
    }
};

} // namespace

// The order and width of every write must match the version 12 path of ParseXqt.
void TGraphicXQ::SaveToFile(const QString &filename)
{
    // Saving ends any editing of the selection; its frames go as on loading.
    if (FSelection != nullptr)
        DropSelection();
    TXqtWriter out;
    out.Bytes(QByteArrayLiteral("QV0"));
    out.Int(XqtVersion);

    // The same number governs the floor records, the count in the tail and the picture records.
    // They must agree, as the reader refuses more pictures than floors.
    const int floorCount = FloorCount();
    out.Int(floorCount);
    for (int i = 0; i < floorCount; ++i) {
        const TFloor *floor = FFloorList->GetItem(i);
        const TScale *scale = floor->Scale();
        // A scale without its two points is written as a cleared one.
        if (scale->IsSet()) {
            out.Double(scale->Length());
            out.Point(scale->Points[0]);
            out.Point(scale->Points[1]);
        } else {
            out.Double(0);
            out.Point(QPoint());
            out.Point(QPoint());
        }
        out.String(floor->StoredName());
    }

    // One snapshot of the list serves the room records, the label indices and the fire room index,
    // so all three refer to the same order.
    const QList<TGraphicRoom *> rooms = Rooms.ToArray();
    out.Int(qint32(rooms.size()));
    for (TGraphicRoom *room : rooms) {
        // A default name is written with length 0 and comes back as an empty one. The cut is made
        // after the conversion, where one character is one byte, so it cannot split a character.
        const QByteArray name =
            room->IsDefaultName() ? QByteArray() : StrToCp1251(room->StoredName()).left(MaxRoomNameBytes);
        out.Int(qint32(name.size()));
        out.Bytes(name);
        out.Int(qint32(room->Bounds.size()));
        for (const QPoint &p : room->Bounds)
            out.Point(p);
        out.Double(room->Height);
        out.Double(room->StartLux);
        out.Double(room->Gd);
        out.Byte(room->AutoS() ? 'a' : 'n');
        // Written for computed areas too, to keep the record layout; on loading it is used only
        // when the flag is 'n'.
        out.Double(GetSForRoom(room, false));
        out.Int(room->Floor());
        out.Int(room->ActiveFloorCount());
        out.Int(room->AutoPAvl ? 1 : 0);
        out.Double(room->hr);
        out.Int(room->QualityId);
        out.Zeros(RoomReserved);
        const QList<TCalcPoint *> points = room->CalcPointList()->ToArray();
        out.Int(qint32(points.size()));
        for (TCalcPoint *point : points) {
            out.Double(point->Hr());
            out.Int(point->X());
            out.Int(point->Y());
            out.String(point->StoredName());
        }
    }

    out.Int(MarkMarker);
    // The count stands before the labels, so the rooms that have one are collected first.
    QList<int> marked;
    for (int i = 0; i < rooms.size(); ++i)
        if (rooms[i]->Mark()->IsFill())
            marked << i;
    out.Int(qint32(marked.size()));
    for (int i : marked) {
        out.Int(i);
        out.Point(rooms[i]->Mark()->Point());
    }

    const QList<TGraphicDoor *> doors = Doors.ToArray();
    out.Int(qint32(doors.size()));
    for (TGraphicDoor *door : doors) {
        out.Int(qint32(door->Bounds.size()));
        out.Byte(quint8(door->ProemType));
        for (const QPoint &p : door->Bounds)
            out.Point(p);
        out.Double(door->Height);
        out.Double(door->Width);
        out.Double(door->Bottom);
        out.Byte(door->opened_percent);
        out.Double(door->Tv);
        out.Double(door->tz);
        out.Int(door->Floor());
        out.Int(1);
        out.Zeros(DoorReserved);
    }

    // The pointer is tested before use because the room may be gone. No fire room is stored as -1,
    // which is also what indexOf gives for a room not in the list.
    out.Int(TClonableObject::IsAlive(FFireRoom) ? qint32(rooms.indexOf(FFireRoom)) : -1);
    out.Zeros(4);
    // Must give exactly TModelParams::ByteSize bytes, since the reader takes that many.
    out.Bytes(FXQOptions->ModelParams.ToBytes());
    out.Int(floorCount);
    out.Int(FXQOptions->GorNagruzkaId());
    out.Byte(quint8(FXQOptions->MaxFireSquareIndex()));
    out.Zeros(TailReserved);

    for (int i = 0; i < floorCount; ++i) {
        const TFloor *floor = FFloorList->GetItem(i);
        const QByteArray &image = floor->SourceBackgImg();
        // The size is written even when it is 0: the reader finds the floor by counting records,
        // and a missing one would move later pictures a floor down.
        out.Int64(image.size());
        if (image.isEmpty())
            continue;
        out.Bytes(image);
        const TFloatRect &loc = floor->Location();
        out.Single(loc.Left);
        out.Single(loc.Top);
        out.Single(loc.Right);
        out.Single(loc.Bottom);
        out.String(floor->SourceBackgImgFileName());
    }

    WriteFileAtomically(filename, out.Data, QStringLiteral("Не удалось записать файл \"%1\"."));
    // The name and the saved state change only after the write, so an exception from it leaves the
    // plan marked as it was.
    SavedFileName = filename;
    FNeedSave = false;
}

void TGraphicXQ::LoadFromFile(const QString &filename)
{
    // The plan's objects are about to be replaced; the frames would point at freed objects.
    if (FSelection != nullptr)
        DropSelection();
    // An empty name or a missing file is not an error: the plan keeps its contents, though the
    // selection has already been dropped.
    if (filename.isEmpty() || !QFileInfo::exists(filename))
        return;
    // Rooms and doors are only added below, not cleared, so the caller must start with none. This
    // also makes the list indices equal to those in the file.
    QV_CHECK(Rooms.FactCount() == 0 && Doors.FactCount() == 0);
    QV_CHECK(FFloorList != nullptr);
    QFile file(filename);
    // OpenFileWithin returns the reason for a refusal; an empty string means that the file is
    // open.
    if (const QString refused = OpenFileWithin(file, MaxFileBytes); !refused.isEmpty())
        throw EQvError(
            QStringLiteral("Файл \"%1\" не прочитан: %2.").arg(QFileInfo(filename).fileName(), refused));

    // Nothing of the plan changes before the whole file has been decoded.
    const TXqtData data =
        ParseXqt(file, file.size(), QFileInfo(filename).fileName(), FXQOptions->ModelParams.DefaultRoomHr);
    file.close();

    // The floors are replaced: objects left in the plan (unions, individual-flow objects) let go
    // of the states of the old floors first and are linked to the new ones at the end.
    const auto detach = [](auto &AList) {
        for (int i = 0; i < AList.FactCount(); ++i)
            AList.GetFactItem(i)->SetParent(nullptr);
    };
    detach(FRoomUnionList);
    detach(FBuildingBorder);
    detach(FPersonList);
    detach(FSafeAreaList);
    detach(FImpassList);
    detach(FStairList);
    detach(FEntryList);
    detach(FInspectorList);
    detach(FSizeList);
    FActiveFloor = 0;
    FFloorListInner.Clear();
    FFloorList->Clear();
    for (const TXqtFloor &record : data.Floors) {
        auto floor = std::make_unique<TFloor>();
        floor->SetName(record.Name);
        floor->Scale()->SetLength(record.Length);
        floor->Scale()->Points = {record.P1, record.P2};
        // Comes after both the length and the points are set, as the scale is worked out from them
        // together.
        floor->Scale()->Update();
        FFloorList->Add(std::move(floor));
    }

    for (const TXqtRoom &record : data.Rooms) {
        auto newRoom = std::make_unique<TGraphicRoom>(record.Floor);
        // newRoom gives up the object when it is moved into Rooms, so the plain pointer is kept
        // for adding the points and the label.
        TGraphicRoom *room = newRoom.get();
        room->SetName(record.Name);
        room->Bounds = record.Bounds;
        room->Height = record.Height;
        room->StartLux = record.StartLux;
        room->Gd = record.Gd;
        // Zero stands for a computed area; the stored one is passed on only for a room with a
        // fixed area.
        room->SetS(record.FixedArea ? record.Area : 0);
        room->StoreActiveFloorCount(record.FloorCount);
        room->AutoPAvl = record.AutoPAvl;
        room->hr = record.hr;
        room->QualityId = record.QualityId;
        Rooms.Add(std::move(newRoom));
        for (const TXqtPoint &p : record.Points) {
            auto point = std::make_unique<TCalcPoint>(room->Floor());
            point->SetName(p.Name);
            point->SetHr(p.Hr);
            point->SetParent(room);
            point->StoreX(p.X);
            point->StoreY(p.Y);
            room->CalcPointList()->Add(std::move(point));
        }
        if (record.HasMark)
            room->Mark()->SetPoint(record.Mark);
    }

    for (const TXqtDoor &record : data.Doors) {
        auto door = std::make_unique<TGraphicDoor>(record.Type);
        door->Bounds = record.Bounds;
        door->Height = record.Height;
        door->Width = record.Width;
        door->Bottom = record.Bottom;
        door->opened_percent = record.OpenedPercent;
        door->Tv = record.Tv;
        door->tz = record.tz;
        door->SetFloor(record.Floor);
        Doors.Add(std::move(door));
    }

    FXQOptions->ModelParams = data.Params;
    // The number may exceed the floor records just added: a version 4 file has one record but can
    // state 3 floors. It therefore comes before the pictures, which may belong to any floor below
    // this number.
    StoreFloorCount(data.FloorCount);
    ScaleToOther(FFloorList->GetItem(0)->Scale(), false);
    FXQOptions->SetGorNagruzkaId(data.GorNagruzkaId);
    FXQOptions->SetMaxFireSquareIndex(data.Rule);

    for (const TXqtImage &image : data.Images) {
        TFloor *floor = FFloorList->GetItem(image.Floor);
        floor->SourceBackgImg() = image.Bytes;
        floor->SetLocation(image.Location);
        floor->SetSourceBackgImgFileName(image.FileName);
    }

    // Needs the rooms in place, as the number is an index into them. Both -1 and a number past the
    // end leave the plan without a fire room.
    if (data.FireRoom >= 0 && data.FireRoom < Rooms.Count())
        Rooms.GetItem(data.FireRoom)->SetFire(true);
    SavedFileName = filename;
    SetupParent(nullptr);
    UpdateVariables();
    // Cleared last, so that nothing done while filling the plan leaves it marked as changed.
    FNeedSave = false;
}
