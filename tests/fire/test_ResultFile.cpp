// The result file of a run: its byte layout, the round trip of a computed run, the meta block on
// its own, and damaged files (wrong separators, old versions, truncation, absurd counts), which
// must raise the file's read error rather than crash or allocate without bound.
#include "zone/ZoneTestModel.h"

#include "base/u_BackgroundRun.h"
#include "base/u_Errors.h"
#include "fire/uZoneMathResultStreamSerializer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

// Compared in full, so a change of the message in the reader has to be repeated here.
const QString ReadErrorText = QStringLiteral("Ошибка чтения результатов расчета");
const QString VersionErrorText = QStringLiteral("Сохраненный расчет другой версии. Нужно сделать перерасчет");
constexpr qint64 Sep = TZoneMathResultStreamSerializer::Separator;

// Saves into memory. The optional fill gets the meta block before the save, for the fields that
// the serializer does not take from the run itself.
QByteArray Save(TZoneMath &m, const std::function<void(TXqRezultMeta &)> &fill = {})
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TZoneMathResultStreamSerializer s(&m);
    if (fill)
        fill(s.FMeta);
    s.SaveToStream(buffer);
    return bytes;
}

// How much is read: everything, everything up to the stored points, or the meta block alone.
enum class TRead { Full, Main, Meta };

// Reads the bytes into a fresh model; the message of the error raised, empty when none.
QString ReadError(const QByteArray &bytes, TRead how, TZoneMath *into = nullptr,
                  TXqRezultMeta *meta = nullptr)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // The default target, so that a damaged file does not leave half-read data in a model the test
    // goes on using.
    TZoneMath fresh;
    TZoneMathResultStreamSerializer s(into ? into : &fresh);
    try {
        if (how == TRead::Full)
            s.LoadFromStream(buffer);
        else
            s.LoadMainFromStream(buffer, how == TRead::Meta);
    } catch (const EQvAssertion &e) {
        // The prefixes tell the exception classes apart: a message without a prefix came from the
        // reader's own class, which is what the tests of damaged rooms, openings and points
        // expect.
        return QStringLiteral("assertion: ") + e.text();
    } catch (const EStreamSerializerException &e) {
        return e.message();
    } catch (const EQvError &e) {
        return QStringLiteral("other: ") + e.message();
    }
    // Reached when nothing was raised; after an error the caller's meta stays as it was.
    if (meta)
        *meta = s.FMeta;
    return QString();
}

// Offsets of the fields a damaged-file test changes, found by walking the layout.
struct TLayout {
    qint64 metaEnd = 0; // just after the meta block
    // Like the other counts here, a 32-bit number that a test can overwrite in place without
    // moving what follows.
    qint64 roomCount = 0;
    // The number of calculation points of room 0, stored in its head.
    qint64 firstCalcPointCount = 0;
    // The number of entries of room 0, one more than its calculation points.
    qint64 firstEntryCount = 0;
    qint64 firstName = 0; // character count of the first entry's name
    // The row count of the openings' matrix; the column count of its first row is 4 bytes further.
    qint64 matrixRows = 0;
    qint64 firstCellCount = 0;
    // The point count of the first result block. The block's entry index, room index and separator
    // stand before it.
    qint64 firstPointCount = 0;
    qint64 firstPoints = 0;
    // Offsets of the first byte of each separator, in file order, so an index names a place in the
    // layout.
    std::vector<qint64> separators;
};

// A reading position over the saved bytes, independent of the serializer, so that a mistake made
// alike in its writing and reading still shows up.
class TCursor {
public:
    // Keeps a reference and no copy: the bytes must outlive the cursor.
    explicit TCursor(const QByteArray &bytes) : m_bytes(bytes) {}
    qint64 pos = 0;
    // Reads one little-endian value and moves on by its size. Running past the end records a
    // failure and then throws, since the offsets found after that would mean nothing.
    template <typename T> T Read()
    {
        EXPECT_LE(pos + qint64(sizeof(T)), m_bytes.size());
        if (pos + qint64(sizeof(T)) > m_bytes.size())
            throw std::runtime_error("past the end");
        const T v = qFromLittleEndian<T>(m_bytes.constData() + pos);
        pos += sizeof(T);
        return v;
    }
    qint32 Int() { return Read<qint32>(); }
    // A text is a 32-bit count of characters followed by 2 bytes for each: "Очаг" takes 4 + 8 = 12
    // bytes.
    QString String()
    {
        const qint32 n = Int();
        QString s;
        for (qint32 i = 0; i < n; ++i)
            s += QChar(Read<quint16>());
        return s;
    }
    // Does not check the end; a skip that goes too far is caught by the next Read.
    void Skip(qint64 n) { pos += n; }
    void Sep(TLayout &layout)
    {
        // Noted before the read, so the offset is that of the separator's first byte.
        layout.separators.push_back(pos);
        // The global qualifier is needed because the method's own name hides the constant. The
        // message is built after the read, hence the 8 taken off to get back to the start.
        EXPECT_EQ(Read<qint64>(), ::Sep) << "at offset " << pos - 8;
    }

private:
    const QByteArray &m_bytes;
};

// Walks a whole file of the model's shape, checking every separator and count on the way.
TLayout Walk(const QByteArray &bytes, const TZoneMath &m)
{
    TLayout l;
    TCursor c(bytes);
    // The file opens with the byte length of the meta XML as a 64-bit number, so the block ends at
    // 8 plus that length.
    const qint64 metaSize = c.Read<qint64>();
    c.Skip(metaSize);
    l.metaEnd = c.pos;
    c.Sep(l);
    l.roomCount = c.pos;
    EXPECT_EQ(c.Int(), qint32(m.Room.size()));
    for (size_t i = 0; i < m.Room.size(); ++i) {
        const TRoom &room = *m.Room[i];
        // Rooms, entries and result blocks carry their own index, which lets a reader notice that
        // it has lost its place.
        EXPECT_EQ(c.Int(), qint32(i));
        if (i == 0)
            l.firstCalcPointCount = c.pos;
        EXPECT_EQ(c.Int(), room.FCalcPointCount);
        EXPECT_EQ(c.Int(), room.calculated_step);
        EXPECT_EQ(c.Read<quint8>(), room.AutoPAvl ? 1 : 0);
        c.Sep(l);
        if (i == 0)
            l.firstEntryCount = c.pos;
        // One entry for the room itself and one for each calculation point.
        EXPECT_EQ(c.Int(), room.FCalcPointCount + 1);
        for (size_t k = 0; k < room.FDataList.size(); ++k) {
            const TRoomData &d = *room.FDataList[k];
            EXPECT_EQ(c.Int(), qint32(k));
            EXPECT_EQ(c.Int(), d.floor);
            if (i == 0 && k == 0)
                l.firstName = c.pos;
            EXPECT_EQ(c.String(), d.name);
            // 32 reals of 8 bytes, 256 in all: the values that the round-trip test lists one by
            // one.
            c.Skip(32 * 8);
            EXPECT_EQ(c.Read<quint8>(), d.in_report ? 1 : 0);
            EXPECT_EQ(c.Read<quint8>(), d.IsOchag ? 1 : 0);
            EXPECT_EQ(c.Read<quint8>(), d.IsCalcPoint ? 1 : 0);
            EXPECT_EQ(c.String(), d.CalcPointName);
            // Closes one entry; the separator after the loop closes the room, and the one after
            // all rooms closes the room section. A room with one point thus has four: its head,
            // two entries and its end.
            c.Sep(l);
        }
        c.Sep(l);
    }
    c.Sep(l);
    l.matrixRows = c.pos;
    // The matrix is square, with one row and one column for each room.
    const size_t n = m.Proems.size();
    EXPECT_EQ(c.Int(), qint32(n));
    for (size_t i = 0; i < n; ++i) {
        // The column count is written again at the start of every row.
        EXPECT_EQ(c.Int(), qint32(n));
        for (size_t j = 0; j < n; ++j) {
            // Zero can serve as "not found yet": the file begins with the meta length, so no field
            // searched for lies at offset 0.
            if (l.firstCellCount == 0)
                l.firstCellCount = c.pos;
            const TProemList &cell = m.Proems.Cell(i, j);
            EXPECT_EQ(c.Int(), qint32(cell.size()));
            // An opening takes 76 bytes; an empty cell is just its count.
            c.Skip(qint64(cell.size()) * 76);
        }
    }
    c.Sep(l);
    for (size_t i = 0; i < m.Room.size(); ++i)
        for (size_t k = 0; k < m.Room[i]->FDataList.size(); ++k) {
            // The stored points come after all rooms and openings, not inside the entries. That is
            // why the main part can be read from a file whose points are cut off.
            c.Sep(l);
            EXPECT_EQ(c.Int(), qint32(i));
            EXPECT_EQ(c.Int(), qint32(k));
            c.Sep(l);
            if (l.firstPointCount == 0)
                l.firstPointCount = c.pos;
            const auto &points = m.Room[i]->FDataList[k]->iParams_res;
            EXPECT_EQ(c.Int(), qint32(points.size()));
            if (l.firstPoints == 0)
                l.firstPoints = c.pos;
            // 128 bytes for each stored point, the same size the tests compare in memory.
            c.Skip(qint64(points.size()) * 128);
            c.Sep(l);
        }
    // The closing separator of the whole file, right after the one that ends the last result
    // block.
    c.Sep(l);
    EXPECT_EQ(c.pos, bytes.size()) << "nothing follows the last separator";
    return l;
}

// Cuts out the XML by the length in the first 8 bytes, without parsing it.
QByteArray MetaXml(const QByteArray &bytes)
{
    const qint64 size = qFromLittleEndian<qint64>(bytes.constData());
    return bytes.mid(8, size);
}

// Overwrites 4 bytes in place. The file keeps its length, so offsets found by Walk in the
// undamaged bytes stay right.
void PutInt(QByteArray &bytes, qint64 at, qint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// One fire room without calculation points and without openings, run for two seconds.
std::unique_ptr<TZoneMath> MinimalRun()
{
    auto m = std::make_unique<TZoneMath>();
    m->ModelParams = TypicalModelParams();
    // Two seconds at a step of 0.1 are 20 steps, enough for stored points and quick enough to be
    // repeated for each row of a table.
    m->ModelParams.Tmodel = 2;
    m->ModelParams.step = 0.1;
    // The 0 near the end is the number of calculation points, so the room has a single entry; 7 is
    // its ID, which the file does not carry.
    m->AddRoom(25, 20, 3, 50, 0, 1.7, QStringLiteral("Очаг"), 0, false, true, 0, 7);
    // An index into Room, not an ID.
    m->ochag_room = 0;
    SetProtectParams(*m);
    EXPECT_TRUE(m->iCalc());
    return m;
}

// A corridor of three rooms with one calculation point each, run for 20 s.
std::unique_ptr<TZoneMath> ThreeRoomRun()
{
    // Fields are given values away from the typical ones, so that a field lost in saving or
    // loading cannot come back right by chance. 12.5 and 1.25 need few digits and survive the
    // six-digit text exactly.
    TModelParams p = TypicalModelParams();
    p.Tmodel = 20;
    p.GorNagruzkaText = QStringLiteral("Здания I-II ст. огнест.; мебель + бытовые изделия");
    p.FpMax = 12.5;
    p.Td = 30;
    p.sredneobyem_ofp = true;
    p.ProizvodKol = mccefry;
    auto m = MakeCorridor(3, p);
    m->GorNagruzkaLiteratura = QStringLiteral("Справочник, табл. 3");
    m->FModelParamsEx->WidthOfStripOfCombustibleLoad_b = 1.25;
    // One room in the middle differs from its neighbours, so a flag stored for the wrong room is
    // noticed.
    m->Room[1]->AutoPAvl = true;
    EXPECT_TRUE(m->iCalc());
    return m;
}

} // namespace

TEST(TZoneMathResultFile, MinimalRunHasTheDocumentedLayout)
{
    auto m = MinimalRun();
    ASSERT_EQ(m->Room.size(), 1u);
    ASSERT_EQ(m->Proems.size(), 1u);
    // The expected byte counts below rest on this: with an opening in the cell the matrix would be
    // 76 bytes longer.
    ASSERT_TRUE(m->Proems.Cell(0, 0).empty()) << "the run's temporary opening is gone";
    const QByteArray bytes = Save(*m);

    const TLayout l = Walk(bytes, *m);
    // meta, SEP, the room's head SEP, its entry's SEP, the room's SEP, SEP, matrix, SEP, one
    // result block with two SEPs and its closing one, the final SEP.
    EXPECT_EQ(l.separators.size(), 10u);
    // Walk compares separators with the constant of the code itself; the literal bytes here also
    // hold the value and its little-endian order, so changing the constant cannot go unnoticed.
    EXPECT_EQ(bytes.mid(l.metaEnd, 8).toHex(' '), QByteArray("92 83 0d 7c 1f 24 8b 01"));
    // Separator 4 ends the room section: 0 follows the meta, 1 the room's head, 2 its entry and 3
    // the room. The matrix starts 8 bytes after it.
    EXPECT_EQ(l.matrixRows, l.separators[4] + 8);
    EXPECT_EQ(bytes.mid(l.matrixRows, 12).toHex(),
              QByteArray("010000000100000000000000")); // 1 x 1, 0 openings
    // One point more than ResultPoints is stored.
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + l.firstPointCount), m->ResultPoints + 1);
    // The 16 bytes after the points are two separators, the one closing the block and the final
    // one.
    EXPECT_EQ(bytes.size(), l.firstPoints + qint64(m->ResultPoints + 1) * 128 + 16);
    // The stored points are the run's, byte for byte.
    const auto &points = m->Room[0]->FDataList[0]->iParams_res;
    for (size_t k = 0; k < points.size(); ++k)
        EXPECT_EQ(std::memcmp(bytes.constData() + l.firstPoints + k * 128, &points[k], 128), 0) << k;
}

TEST(TZoneMathResultFile, MetaBlockIsCompactXmlInTheDocumentedOrder)
{
    auto m = MinimalRun();
    // The hash and the counts are handed in by the caller and not derived from the run: the block
    // must say 4 rooms although the run has one.
    const QByteArray xml = MetaXml(Save(*m, [](TXqRezultMeta &meta) {
        meta.FGraphicXqHash = QStringLiteral("0123456789abcdef0123456789abcdef");
        meta.FRoomCount = 4;
        meta.FFloorCount = 2;
    }));
    ASSERT_TRUE(
        xml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Root><Meta><Version>2</Version>"));
    // The XML declaration is 38 characters and its line break 2, so the search starts at <Root>;
    // from there on the block is a single line.
    EXPECT_FALSE(xml.mid(40).contains('\n'));

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    // Joins the names of the attributes or child elements in document order, so one comparison
    // covers the set of names as well as their order.
    const auto names = [](pugi::xml_node node, bool attributes) {
        QStringList list;
        if (attributes)
            for (auto a : node.attributes())
                list << QString::fromUtf8(a.name());
        else
            for (auto c : node.children())
                list << QString::fromUtf8(c.name());
        return list.join(QLatin1Char(','));
    };
    const pugi::xml_node root = doc.child("Root");
    EXPECT_EQ(names(root, false), QStringLiteral("Meta,OtherParams,ProtectParams,ModelParams,ModelParamsEx"));
    EXPECT_EQ(
        names(root.child("Meta"), false),
        QStringLiteral("Version,DateTime,GraphicXqHash,RoomCount,DoorCount,RoomInCalcCount,DoorInCalcCount,"
                       "CalcPointCount,FloorCount"));
    EXPECT_STREQ(root.child("Meta").child("GraphicXqHash").text().get(), "0123456789abcdef0123456789abcdef");
    EXPECT_STREQ(root.child("Meta").child("RoomCount").text().get(), "4");
    // Run settings are attributes, while the fields of Meta are child elements.
    EXPECT_EQ(
        names(root.child("OtherParams"), true),
        QStringLiteral("GorNagruzkaLiteratura,Iteration,PointsPerSecond,ResultPoints,StepsInPoint,ochag_room,"
                       "StartCalcDate,EndCalcDate"));
    EXPECT_EQ(names(root.child("ProtectParams"), true),
              QStringLiteral("NuMulPsi,Ro0MulT0Mul1040,Ro0MulT0,Ro0"));
    EXPECT_EQ(names(root.child("ModelParams"), true),
              QStringLiteral(
                  "Step,Tmodel,GorNagruzkaText,Qn,PSIud_orig,D,Lo2,Li_1,Li_2,Li_3,Nu,Dist2Evak,T0,Td,"
                  "ProizvodKol,Sredneobyem_ofp,Mf,Mu,L_pred,T_pred,RoO2_pred,Roi_pred_1,Roi_pred_2,"
                  "Roi_pred_3,Q_pred,GorNagruzka,Vlin,RoJid,FpMax,DefRoomHeight,DefRoomStartLux,DefRoomGd,"
                  "DefRoomHr,DefDoorHeight,DefDoorWidth,DefWindowBottom,DefTv,DefTz"));
    EXPECT_EQ(names(root.child("ModelParamsEx"), true), QStringLiteral("WidthOfStripOfCombustibleLoad_b"));
    EXPECT_STREQ(root.child("ProtectParams").attribute("Ro0MulT0").value(), "353.514");
    EXPECT_STREQ(root.child("ModelParams").attribute("Sredneobyem_ofp").value(), "false");
}

TEST(TZoneMathResultFile, RealsAreWrittenToSixDigitsAndReadBack)
{
    // Columns: the value saved, the text expected in the XML, the value expected back. 1234567
    // becomes 1234570 after rounding to six digits, 123456789 is long enough for an exponent, 0.05
    // is written plainly while 0.005 turns into 5E-3, and 0.9999996 rounds up to 1.
    const struct {
        double value;
        const char *text;
        double back;
    } table[] = {
        {0, "0", 0},
        {0.5, ".5", 0.5},
        {-0.25, "-.25", -0.25},
        {0.05, ".05", 0.05},
        {0.005, "5E-3", 0.005},
        {3.14159265, "3.14159", 3.14159},
        {353.5138, "353.514", 353.514},
        {123456789, "1.23457E8", 1.23457e8},
        {1000000000, "1.00000E9", 1e9},
        {20, "20", 20},
        {1234567, "1234570", 1234570},
        {0.999999, ".999999", 0.999999},
        {0.9999996, "1", 1},
        {2.5e-7, "2.5E-7", 2.5e-7},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(c.text);
        auto m = MinimalRun();
        // FpMax merely carries the number. It is set after the calculation has finished, so odd
        // values such as -0.25 do not enter the run.
        m->ModelParams.FpMax = c.value;
        const QByteArray bytes = Save(*m);
        pugi::xml_document doc;
        const QByteArray xml = MetaXml(bytes);
        ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
        EXPECT_STREQ(doc.child("Root").child("ModelParams").attribute("FpMax").value(), c.text);
        TZoneMath back;
        ASSERT_EQ(ReadError(bytes, TRead::Full, &back), QString());
        // An exact comparison: the text read back must give the same double as the literal in the
        // table.
        EXPECT_EQ(back.ModelParams.FpMax, c.back);
    }
}

TEST(TZoneMathResultFile, ComputedThreeRoomRunReadsBackEqual)
{
    auto m = ThreeRoomRun();
    const TDateTime now = 46000.5 + 1234.567 / 86400; // 12:20:34.567 of a day in 2025
    // Fixes the clock so that the date written to the meta block can be predicted. The provider is
    // global and is taken off again right after the save, or later tests would see a frozen time.
    SetNowProvider([now] { return now; });
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("XqScen3.xqresult"));
    {
        TZoneMathResultStreamSerializer s(m.get());
        s.FMeta.FGraphicXqHash = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
        s.FMeta.FCalcPointCount = 3;
        s.FMeta.FRoomCount = 3;
        s.FMeta.FDoorCount = 3;
        s.FMeta.FFloorCount = 1;
        s.FMeta.FRoomInCalcCount = 3;
        s.FMeta.FDoorInCalcCount = 3;
        s.SaveToFile(file);
        // Version and date are filled in by the save itself; the test has set neither.
        EXPECT_EQ(s.FMeta.FVersion, 2);
        EXPECT_EQ(s.FMeta.FDateTime, now);
    }
    SetNowProvider({});

    TZoneMath back;
    TZoneMathResultStreamSerializer::Load(&back, file);

    ASSERT_EQ(back.Room.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TRoom &a = *m->Room[i];
        const TRoom &b = *back.Room[i];
        // IDs are not stored and come back as 0; RestoreZoneMathRoomIds puts them in afterwards.
        EXPECT_EQ(b.FId, 0u);
        EXPECT_EQ(b.FCalcPointCount, a.FCalcPointCount);
        EXPECT_EQ(b.calculated_step, a.calculated_step);
        EXPECT_EQ(b.AutoPAvl, a.AutoPAvl);
        ASSERT_EQ(b.FDataList.size(), 2u);
        for (size_t k = 0; k < 2; ++k) {
            const TRoomData &x = *a.FDataList[k];
            const TRoomData &y = *b.FDataList[k];
            EXPECT_EQ(y.FId, 0u);
            EXPECT_EQ(y.floor, x.floor);
            EXPECT_EQ(y.name, x.name);
            EXPECT_EQ(y.CalcPointName, x.CalcPointName);
            EXPECT_EQ(y.in_report, x.in_report);
            EXPECT_EQ(y.IsOchag, x.IsOchag);
            EXPECT_EQ(y.IsCalcPoint, x.IsCalcPoint);
            // The 32 reals of an entry, listed in the same order for both sides. They are compared
            // as bytes, so nothing may be lost to rounding: unlike the settings in the XML, these
            // are stored in binary.
            const double xs[] = {
                x.Height,       x.Lux,          x.FS,      x.Fp,        x.FKe,        x.Gkm,
                x.Gmm,          x.Qpozh,        x.Gd,      x.hr,        x.Dist2Evak,  x.T2P,
                x.Ro2P,         x.Qw2,          x.t_OFP_T, x.t_OFP_L,   x.t_OFP_RoO2, x.t_OFP_Roi[0],
                x.t_OFP_Roi[1], x.t_OFP_Roi[2], x.t_OFP_q, x.t_OFP_max, x.M,          x.Sopt,
                x.xO2,          x.mO2,          x.xi[0],   x.xi[1],     x.xi[2],      x.mi[0],
                x.mi[1],        x.mi[2]};
            const double ys[] = {
                y.Height,       y.Lux,          y.FS,      y.Fp,        y.FKe,        y.Gkm,
                y.Gmm,          y.Qpozh,        y.Gd,      y.hr,        y.Dist2Evak,  y.T2P,
                y.Ro2P,         y.Qw2,          y.t_OFP_T, y.t_OFP_L,   y.t_OFP_RoO2, y.t_OFP_Roi[0],
                y.t_OFP_Roi[1], y.t_OFP_Roi[2], y.t_OFP_q, y.t_OFP_max, y.M,          y.Sopt,
                y.xO2,          y.mO2,          y.xi[0],   y.xi[1],     y.xi[2],      y.mi[0],
                y.mi[1],        y.mi[2]};
            EXPECT_EQ(std::memcmp(xs, ys, sizeof xs), 0);
            // Must hold before the points are compared, so that a lost point is reported as a
            // wrong count.
            ASSERT_EQ(y.iParams_res.size(), x.iParams_res.size());
            EXPECT_TRUE(y.iParams_res == x.iParams_res) << "the stored points, bit for bit";
            // The working values of the current step are left at their defaults on loading,
            // because a loaded run is there to be shown and not to be continued from its last
            // step.
            const TiParams zero;
            EXPECT_EQ(std::memcmp(&y.iParams_i0, &zero, 128), 0) << "step values are not stored";
            EXPECT_EQ(std::memcmp(&y.iParams_i1, &zero, 128), 0);
        }
    }
    // Guards the comparisons above: with no fire development the stored points would hardly differ
    // from their starting values, and equality would prove little.
    EXPECT_GT(m->Room[0]->FDataList[0]->iParams_res.back().T2, m->ModelParams.T0 + 2) << "a run with results";

    ASSERT_EQ(back.Proems.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) {
            // Has to be fatal: the loop below indexes both cells by the size of the original one.
            ASSERT_EQ(back.Proems.Cell(i, j).size(), m->Proems.Cell(i, j).size());
            for (size_t k = 0; k < m->Proems.Cell(i, j).size(); ++k) {
                const TProem &x = m->Proems.Cell(i, j)[k];
                const TProem &y = back.Proems.Cell(i, j)[k];
                EXPECT_EQ(y.FId, 0u);
                EXPECT_EQ(y.Gm_in, x.Gm_in);
                EXPECT_EQ(y.T2_in, x.T2_in);
                EXPECT_EQ(y.Height, x.Height);
                EXPECT_EQ(y.Bottom, x.Bottom);
                EXPECT_EQ(y.Tv, x.Tv);
                EXPECT_EQ(y.Tz, x.Tz);
                EXPECT_EQ(y.OpenPercent, x.OpenPercent);
                EXPECT_EQ(y.Mu, x.Mu);
                EXPECT_EQ(y.Width, x.Width);
                EXPECT_EQ(y.Floor, x.Floor);
            }
        }
    // The diagonal can hold openings as well, so a reader may not skip it.
    EXPECT_EQ(back.Proems.Cell(2, 2).size(), 1u);
    EXPECT_EQ(back.Proems.Count(), m->Proems.Count()) << "the cells stored empty hold nothing";

    // Run settings: whole numbers and texts exactly, reals to six significant digits, dates to
    // the second.
    EXPECT_EQ(back.GorNagruzkaLiteratura, m->GorNagruzkaLiteratura);
    EXPECT_EQ(back.Iteration, m->Iteration);
    EXPECT_EQ(back.PointsPerSecond, m->PointsPerSecond);
    EXPECT_EQ(back.ResultPoints, m->ResultPoints);
    EXPECT_EQ(back.StepsInPoint, m->StepsInPoint);
    EXPECT_EQ(back.ochag_room, m->ochag_room);
    // Takes off the milliseconds, because the dates in the XML end at the second.
    const auto toSecond = [](const QDateTime &d) { return d.addMSecs(-d.time().msec()); };
    EXPECT_EQ(back.StartCalcDate, toSecond(m->StartCalcDate));
    EXPECT_EQ(back.EndCalcDate, toSecond(m->EndCalcDate));
    const TModelParams &p = m->ModelParams;
    const TModelParams &q = back.ModelParams;
    EXPECT_EQ(q.Tmodel, p.Tmodel);
    EXPECT_EQ(q.GorNagruzkaText, p.GorNagruzkaText);
    EXPECT_EQ(q.GorNagruzka, p.GorNagruzka);
    // Compared with the value ThreeRoomRun set, which also shows that it was not reset by the
    // calculation.
    EXPECT_EQ(q.ProizvodKol, mccefry);
    EXPECT_TRUE(q.sredneobyem_ofp);
    EXPECT_EQ(q.FpMax, 12.5);
    EXPECT_EQ(q.Td, 30);
    EXPECT_EQ(q.step, 0.05);
    // Original and loaded values of settings that may need more than six digits. Rounding to six
    // significant digits is off by at most half a unit in the last one, which for 1.00000 is
    // 0.000005, hence the relative tolerance of 5e-6.
    const double reals[][2] = {{p.Qn, q.Qn},
                               {p.PSIud_orig, q.PSIud_orig},
                               {p.Lo2, q.Lo2},
                               {p.Li[0], q.Li[0]},
                               {p.Roi_pred[2], q.Roi_pred[2]},
                               {p.Mu, q.Mu},
                               {p.L_pred, q.L_pred},
                               {m->ProtectParams.NuMulPsi, back.ProtectParams.NuMulPsi},
                               {m->ProtectParams.Ro0, back.ProtectParams.Ro0}};
    for (const auto &r : reals)
        EXPECT_NEAR(r[1], r[0], std::fabs(r[0]) * 5e-6);
    EXPECT_EQ(back.ProtectParams.Ro0MulT0, 353.514) << "the documented six-digit difference";
    EXPECT_EQ(back.FModelParamsEx->WidthOfStripOfCombustibleLoad_b, 1.25);

    TZoneMath none;
    // The serializer is given an empty run, so that the check at the end can show that reading the
    // meta block adds no rooms to it.
    TZoneMathResultStreamSerializer meta(&none);
    meta.LoadMetaFromFile(file);
    EXPECT_EQ(meta.FMeta.FVersion, 2);
    EXPECT_EQ(meta.FMeta.FGraphicXqHash, QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    // The time is cut and not rounded: 12:20:34.567 comes back as 12:20:34. The tolerance of 1e-9
    // days is below a tenth of a millisecond.
    EXPECT_NEAR(meta.FMeta.FDateTime, 46000.5 + 1234.0 / 86400, 1e-9) << "to the second";
    EXPECT_EQ(meta.FMeta.FRoomCount, 3);
    EXPECT_EQ(meta.FMeta.FDoorInCalcCount, 3);
    EXPECT_EQ(meta.FMeta.FFloorCount, 1);
    EXPECT_TRUE(none.Room.empty()) << "the meta alone touches no model";
}

TEST(TZoneMathResultFile, VersionOneIsReadAsMetaOnly)
{
    auto m = MinimalRun();
    QByteArray bytes = Save(*m);
    const qsizetype at = bytes.indexOf("<Version>2</Version>");
    ASSERT_GT(at, 0);
    // "<Version>" has 9 characters, so this is the digit itself. One character replaces another,
    // and the length before the XML stays right.
    bytes[at + 9] = '1';

    TXqRezultMeta meta;
    // An old version is no error for the meta block, so a caller can still learn the version; the
    // rooms are refused.
    EXPECT_EQ(ReadError(bytes, TRead::Meta, nullptr, &meta), QString());
    EXPECT_EQ(meta.FVersion, 1);
    EXPECT_EQ(ReadError(bytes, TRead::Full), VersionErrorText);
    EXPECT_EQ(ReadError(bytes, TRead::Main), VersionErrorText);
}

TEST(TZoneMathResultFile, DamagedFilesRaiseTheReadError)
{
    auto m = ThreeRoomRun();
    const QByteArray good = Save(*m);
    const TLayout l = Walk(good, *m);
    // Keeps the indices used below in range and makes sure that separators from several sections
    // exist.
    ASSERT_GT(l.separators.size(), 20u);

    // Any one separator changed.
    for (const qint64 at : {l.separators.front(), l.separators[3], l.separators[14], l.separators.back()}) {
        SCOPED_TRACE(at);
        QByteArray bytes = good;
        // Flips one bit in the middle of the separator, so a check of its first or last byte alone
        // would miss it.
        bytes[at + 3] = char(bytes[at + 3] ^ 0x40);
        EXPECT_EQ(ReadError(bytes, TRead::Full), ReadErrorText);
    }

    // Cut short: after the meta block, inside the rooms, inside the matrix, in the middle of the
    // stored points, before the last separator.
    const struct {
        const char *where;
        qint64 size;
        bool mainReads;
    } cuts[] = {
        {"after the meta", l.metaEnd, false},
        {"in the rooms", l.firstName + 3, false},
        {"in the matrix", l.firstCellCount + 2, false},
        {"in the points", l.firstPoints + 128 * 5 + 17, true},
        {"before the last separator", good.size() - 8, true},
    };
    for (const auto &c : cuts) {
        SCOPED_TRACE(c.where);
        const QByteArray bytes = good.left(c.size);
        // All the cuts lie at or after the end of the meta block, so it can be read from each of
        // them.
        EXPECT_EQ(ReadError(bytes, TRead::Meta), QString());
        EXPECT_EQ(ReadError(bytes, TRead::Main), c.mainReads ? QString() : ReadErrorText);
        EXPECT_EQ(ReadError(bytes, TRead::Full), ReadErrorText);
    }

    // A file cut inside its meta block fails with the stream's own error.
    EXPECT_EQ(ReadError(good.left(20), TRead::Meta), QStringLiteral("other: Ошибка чтения потока"));
    // A meta block that is no XML fails with the parser's error.
    QByteArray garbled = good;
    // Replaces the ">" of the closing root tag. The length is untouched, so the whole block is
    // read and the failure comes from the parser.
    garbled[good.indexOf("</Root>") + 6] = '!';
    EXPECT_TRUE(ReadError(garbled, TRead::Meta).startsWith(QStringLiteral("other: Ошибка разбора XML")));
}

TEST(TZoneMathResultFile, AbsurdCountsRaiseTheReadErrorWithoutAllocating)
{
    auto m = ThreeRoomRun();
    const QByteArray good = Save(*m);
    const TLayout l = Walk(good, *m);
    // Each row overwrites one 32-bit number. 0x7FFFFFFE is chosen for the calculation points
    // because the entry count is one more and so still fits. Small wrong values matter too: 3
    // entries where one point calls for 2, or a matrix of 2 rows for 3 rooms. The last row goes
    // back 16 bytes from the point count, over a separator and the entry index, to the room index.
    const struct {
        const char *field;
        qint64 at;
        qint32 value;
    } table[] = {
        {"rooms", l.roomCount, 0x7FFFFFFF},
        {"rooms negative", l.roomCount, -1},
        {"rooms one more", l.roomCount, 4},
        {"calculation points", l.firstCalcPointCount, 0x7FFFFFFE},
        {"entries", l.firstEntryCount, 0x7FFFFFFF},
        {"entries not one per point", l.firstEntryCount, 3},
        {"name length", l.firstName, 0x7FFFFFFF},
        {"matrix rows", l.matrixRows, 0x7FFFFFFF},
        {"matrix rows not the room count", l.matrixRows, 2},
        {"matrix columns", l.matrixRows + 4, 0x40000000},
        {"openings in a cell", l.firstCellCount, 0x7FFFFFFF},
        {"openings negative", l.firstCellCount, -5},
        {"stored points", l.firstPointCount, 0x7FFFFFFF},
        {"stored points negative", l.firstPointCount, -1},
        {"result block of another room", l.firstPointCount - 16, 1},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(c.field);
        // A new copy for each row, so that one damaged field is tested at a time.
        QByteArray bytes = good;
        PutInt(bytes, c.at, c.value);
        EXPECT_EQ(ReadError(bytes, TRead::Full), ReadErrorText);
    }
}

TEST(TZoneMathResultFile, LoadAssertsAModelAndAFile)
{
    QTemporaryDir dir;
    TZoneMath m;
    // Returns the assertion's text, or an empty one when nothing was raised; an exception of
    // another class passes through and fails the test.
    const auto text = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const EQvAssertion &e) {
            return e.text();
        }
        return QString();
    };
    EXPECT_EQ(text([&] { TZoneMathResultStreamSerializer::Load(&m, dir.filePath(QStringLiteral("none"))); }),
              QStringLiteral("Assertion failure"));
    EXPECT_EQ(text([&] { TZoneMathResultStreamSerializer::Load(nullptr, dir.path()); }),
              QStringLiteral("Assertion failure"));
}

TEST(TZoneMathResultFile, SavingOverAFileKeepsItUntilTheNewOneIsComplete)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("XqScen1.xqresult"));
    auto m = MinimalRun();
    TZoneMathResultStreamSerializer(m.get()).SaveToFile(file);
    const qint64 size = QFileInfo(file).size();
    EXPECT_GT(size, 0);

    // A model that cannot be written (an entry missing) fails the save and leaves the old file.
    TZoneMath broken;
    // The room declares one calculation point, but AddCalcPoint is not called for it, so it has
    // fewer entries than its count demands.
    broken.AddRoom(10, 13, 3, 50, 0, 1.7, QStringLiteral("A"), 0, false, true, 1, 1);
    EXPECT_THROW(TZoneMathResultStreamSerializer(&broken).SaveToFile(file), EQvAssertion);
    // The size shows that the old file was not cut; loading it afterwards shows that its content
    // can still be read.
    EXPECT_EQ(QFileInfo(file).size(), size);
    TZoneMath back;
    TZoneMathResultStreamSerializer::Load(&back, file);
    EXPECT_EQ(back.Room.size(), 1u);
}

// A run asked to stop while its result file is written (on its worker) leaves off at the next
// entry: neither the file nor its temporary one stays, and an old file keeps its place.
TEST(TZoneMathResultFile, StopWhileTheResultsAreWrittenLeavesNoFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("XqScen1.xqresult"));
    TModelParams p = TypicalModelParams();
    p.Tmodel = 10;
    // 10 s at 0.01 are 1000 steps, to give the writer a result section of some length.
    p.step = 0.01;
    auto m = MakeCorridor(3, p);
    ASSERT_TRUE(m->iCalc());
    for (const bool oldFile : {false, true}) {
        SCOPED_TRACE(oldFile ? "over an old file" : "a new file");
        // The flag is still set from the round before, and with it the plain save of the old file
        // would be stopped as well.
        m->FIsStopCalc.store(false);
        if (oldFile)
            TZoneMathResultStreamSerializer(m.get()).SaveToFile(file);
        // Qt reports a size of 0 for a file that does not exist, which suits the first round.
        const qint64 size = QFileInfo(file).size();
        m->FIsStopCalc.store(true);
        EXPECT_THROW(TZoneMathResultStreamSerializer(m.get()).SaveToFile(file), EQvRunStopped);
        // Hidden files are listed too, so a temporary file cannot be overlooked because of its
        // name.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  oldFile ? QStringList{QStringLiteral("XqScen1.xqresult")} : QStringList{});
        EXPECT_EQ(QFileInfo(file).size(), oldFile ? size : 0);
    }
}

// A stop is seen soon wherever the writing is: before the openings of a building of many rooms
// (a square of cells, most of them empty, that grows with the rooms' square) are written, and
// within an entry of the results.
TEST(TZoneMathResultFile, StopIsSeenSoonWhereverTheWritingIs)
{
    // 200 rooms make a matrix of 40000 cells, each with at least a 4-byte count: 160000 bytes of
    // openings even when the cells are empty.
    constexpr int Rooms = 200;
    TModelParams p = TypicalModelParams();
    p.Tmodel = 10;
    p.step = 0.01;
    auto m = MakeCorridor(Rooms, p);
    ASSERT_TRUE(m->iCalc());
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    TZoneMathResultStreamSerializer(m.get()).SaveToStream(whole);
    // The length of a full save, needed to place the second stop halfway.
    const qint64 size = whole.size();

    // A device that asks the run to stop once it has been given AAfter bytes.
    class TStoppingBuffer : public QBuffer {
    public:
        TStoppingBuffer(TZoneMath &AZoneMath, qint64 AAfter) : FZoneMath(AZoneMath), FAfter(AAfter) {}
        // Stays -1 until the stop is asked for, then holds the position at that moment; a later
        // write does not move it.
        qint64 StoppedAt = -1;

    protected:
        qint64 writeData(const char *AData, qint64 ALength) override
        {
            // The bytes are passed on first, so the position checked below includes this write.
            const qint64 written = QBuffer::writeData(AData, ALength);
            if (StoppedAt < 0 && pos() >= FAfter) {
                StoppedAt = pos();
                FZoneMath.FIsStopCalc.store(true);
            }
            return written;
        }

    private:
        TZoneMath &FZoneMath;
        qint64 FAfter;
    };
    // The first limit is the size of the matrix counts alone, so staying below it proves that the
    // cells were not all written. The second, 16 KiB, is worth 128 stored points of 128 bytes.
    struct TCase {
        const char *Where;
        qint64 After;     // bytes written when the stop comes
        qint64 WrittenOn; // bytes written after it at most
    } cases[] = {
        {"at the start: the openings' cells are not written", 1, qint64(Rooms) * Rooms * 4},
        {"in the results: the entry at hand ends the writing", size / 2, 16 * 1024},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Where);
        // The buffer of the previous case has left the stop flag set.
        m->FIsStopCalc.store(false);
        TStoppingBuffer buffer(*m, c.After);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_THROW(TZoneMathResultStreamSerializer(m.get()).SaveToStream(buffer), EQvRunStopped);
        // Shows that the device did ask for the stop; otherwise the difference below would be
        // measured from -1.
        ASSERT_GE(buffer.StoppedAt, 0);
        EXPECT_LT(buffer.size() - buffer.StoppedAt, c.WrittenOn) << "of " << size << " bytes";
    }
    m->FIsStopCalc.store(false);
}

TEST(RestoreZoneMathRoomIds, GivesEveryEntryItsRoomsIdWhenTheCountsMatch)
{
    auto m = ThreeRoomRun();
    TZoneMath back;
    ASSERT_EQ(ReadError(Save(*m), TRead::Full, &back), QString());
    // Two IDs for three rooms: the call refuses and changes nothing, as the next line checks on
    // the first entry.
    EXPECT_FALSE(RestoreZoneMathRoomIds(back, {5, 6}));
    EXPECT_EQ(back.Room[0]->FDataList[0]->FId, 0u);
    const std::vector<uint32_t> ids = {5, 6, 9};
    ASSERT_TRUE(RestoreZoneMathRoomIds(back, ids));
    // The calculation points' entries get the ID of their room, not one of their own.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.Room[i]->FId, ids[i]);
        for (const auto &d : back.Room[i]->FDataList)
            EXPECT_EQ(d->FId, ids[i]);
    }
}

// A result file that cannot be read is refused by the file name once, with the reason in Russian
// only: the parser's and the file system's English texts never reach the user. The inputs are the
// ones kept for the reader's fuzz harness.
TEST(TZoneMathResultFile, RefusalsNameTheFileOnceAndSpeakRussian)
{
    QTemporaryDir dir;
    // The source directory is a string literal supplied by the build and joined with the path at
    // compile time.
    const QString found = QStringLiteral(QV_SOURCE_DIR "/tests/fuzz/found/zone_result/");
    // Returns the message when Latin letters remain in it, and an empty text otherwise. The file
    // name and the word XML are taken out first, as they may be Latin.
    const auto latinOutside = [](QString AText, const QString &AFileName) {
        AText.remove(AFileName);
        AText.remove(QStringLiteral("XML"));
        for (const QChar c : AText)
            if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
                return AText;
        return QString();
    };
    const struct {
        const char *Input;
        QString Reason;
        bool OfTheReader; // the reader's own exception class, as the result dialogs expect
    } cases[] = {
        {"meta_not_xml.xqresult", QStringLiteral("Ошибка разбора XML (позиция 45): неверный тег"), false},
        {"cut_in_meta.xqresult", QStringLiteral("Ошибка чтения потока"), false},
        {"meta_of_version_1.xqresult", VersionErrorText, true},
        {"wrong_separator.xqresult", ReadErrorText, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Input);
        // A name with a blank and Cyrillic letters, as users give their projects.
        const QString fileName = dir.filePath(QStringLiteral("Склад 2/XqScen1.xqresult"));
        // The folder with the blank does not exist at first. QFile::copy does not overwrite, so
        // the input of the previous case has to be removed.
        QDir().mkpath(QFileInfo(fileName).path());
        QFile::remove(fileName);
        ASSERT_TRUE(QFile::copy(found + QLatin1String(c.Input), fileName));
        TZoneMath m;
        // Stays empty when nothing is raised, and the comparison of the message then fails.
        QString message;
        bool ofTheReader = false;
        try {
            TZoneMathResultStreamSerializer(&m).LoadFromFile(fileName, true, false);
        } catch (const EStreamSerializerException &e) {
            message = e.message();
            ofTheReader = true;
        } catch (const EQvError &e) {
            message = e.message();
        }
        // Compared as UTF-8 strings, which the test output prints as readable Cyrillic.
        EXPECT_EQ(message.toStdString(), (c.Reason + QStringLiteral("\nФайл: ") + fileName).toStdString());
        EXPECT_EQ(ofTheReader, c.OfTheReader);
        EXPECT_EQ(message.count(fileName), 1);
        EXPECT_EQ(latinOutside(message, fileName).toStdString(), "");
    }

    // Its folder is missing as well as the file itself.
    const QString missing = dir.filePath(QStringLiteral("нет/XqScen2.xqresult"));
    TZoneMath m;
    try {
        TZoneMathResultStreamSerializer(&m).LoadFromFile(missing, false, true);
        // Without this a read that raised nothing would let the test pass.
        ADD_FAILURE() << "a missing file was read";
    } catch (const EQvError &e) {
        EXPECT_EQ(
            e.message().toStdString(),
            QStringLiteral("Не удалось открыть файл \"%1\": файл не найден").arg(missing).toStdString());
    }
}
