#include "fire/uZoneMathResultStreamSerializer.h"

#include "base/StreamUtils.h"
#include "zone/u_Ovindra.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSysInfo>
#include <QtEndian>

#include <pugixml.hpp>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const QString ReadErrorText = QStringLiteral("Ошибка чтения результатов расчета");
const QString VersionErrorText = QStringLiteral("Сохраненный расчет другой версии. Нужно сделать перерасчет");

[[noreturn]] void RaiseReadError()
{
    throw EStreamSerializerException(ReadErrorText);
}

// Past the meta block a stream that ends early is a damaged result file like any other, so its
// read error becomes the file's own message; the file's own errors and assertions pass as they are.
template <typename F>
void AsResultFileError(F body)
{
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

// Smallest stored sizes, for checking counts against the bytes left in the file.
constexpr int64_t MinEntryBytes = 4 + 4 + 4 + 17 * 8 + 24 + 6 * 8 + 24 + 24 + 3 + 4 + 8;
constexpr int64_t MinRoomBytes = 13 + 8 + 4 + MinEntryBytes + 8;
constexpr int64_t ProemBytes = 4 + 6 * 8 + 4 + 8 + 8 + 4;
constexpr int64_t PointBytes = sizeof(TiParams);
constexpr bool LittleEndianHost = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

// ---- XML values of the meta block ----------------------------------------------------------
// The meta block writes its values the way the project description does: reals to six
// significant digits, date-times to the second, names matched without regard to case on reading.
// The model-parameter attributes mirror the project description's; they live here until that
// codec is shared.

QString RealToXml(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");
    QString sign;
    long double v = value;
    if (v < 0) {
        sign = QStringLiteral("-");
        v = -v;
    }
    int significant = 6;
    int p = 6;
    while (v < 100000.0L) {
        v *= 10;
        --p;
    }
    while (v >= 1000000.0L) {
        v /= 10;
        ++p;
    }
    long long n = std::llrint(v); // ties to even in the default rounding mode
    if (n == 1000000) {
        n = 100000;
        ++p;
    }
    while (n % 10 == 0 && p < significant) {
        n /= 10;
        --significant;
    }
    bool exponent = false;
    int e = 0;
    if (p < -1 || p > significant + 2) {
        exponent = true;
        e = p - 1;
        p = 1;
    }
    QString body = QString::number(n);
    while (p > significant) {
        body += QLatin1Char('0');
        ++significant;
    }
    while (p < 0) {
        body.prepend(QLatin1Char('0'));
        ++p;
    }
    if (p == 0)
        body.prepend(QLatin1Char('.'));
    else if (p < significant)
        body.insert(p, QLatin1Char('.'));
    QString result = sign + body;
    if (exponent)
        result += QLatin1Char('E') + QString::number(e);
    return result;
}

constexpr qint64 MSecsPerDay = 86400000;

// "yyyy-mm-ddThh:nn:ssZ" of the stored clock time, without conversion or fraction.
QString DateTimeToXml(TDateTime value)
{
    const qint64 ms = std::isfinite(value) && std::fabs(value) < 3.0e6 ? DateTimeToMilliseconds(value) : 0;
    qint64 days = ms / MSecsPerDay;
    qint64 timeMs = ms % MSecsPerDay;
    if (timeMs < 0) {
        --days;
        timeMs += MSecsPerDay;
    }
    const QDate date = QDate(1899, 12, 30).addDays(days);
    const qint64 secs = timeMs / 1000;
    return QString::asprintf("%.4d-%.2d-%.2dT%.2d:%.2d:%.2dZ", date.year(), date.month(), date.day(),
                             int(secs / 3600), int(secs / 60 % 60), int(secs % 60));
}

bool TextToInt(const QString &text, int &value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        value = v;
    return ok;
}

// Fixed character positions; a zone suffix is ignored and any fault gives the default.
TDateTime XmlToDateTime(const QString &text, TDateTime defaultValue)
{
    const auto field = [&](int from, int length, int &value) {
        return text.size() >= from + length && TextToInt(text.mid(from, length), value);
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    if (!field(0, 4, year) || !field(5, 2, month) || !field(8, 2, day))
        return defaultValue;
    if (text.size() > 16) {
        if (!field(11, 2, hour) || !field(14, 2, minute))
            return defaultValue;
        if (text.size() >= 19 && !field(17, 2, second))
            return defaultValue;
        if (text.size() >= 23 && !field(20, 3, msec))
            msec = 0;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        return defaultValue;
    return MillisecondsToDateTime(QDate(1899, 12, 30).daysTo(date) * MSecsPerDay + time.msecsSinceStartOfDay());
}

QString Utf8(const char *text)
{
    return QString::fromUtf8(text);
}

pugi::xml_node ChildNoCase(pugi::xml_node node, const char *name)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && qstricmp(child.name(), name) == 0)
            return child;
    return {};
}

pugi::xml_attribute AttrNoCase(pugi::xml_node node, const char *name)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (qstricmp(a.name(), name) == 0)
            return a;
    return {};
}

class TAttrWriter {
public:
    explicit TAttrWriter(pugi::xml_node node) : m_node(node) {}
    void Text(const char *name, const QString &value) { m_node.append_attribute(name) = value.toUtf8().constData(); }
    void Int(const char *name, int value) { Text(name, QString::number(value)); }
    void Real(const char *name, double value) { Text(name, RealToXml(value)); }
    void Bool(const char *name, bool value) { Text(name, value ? QStringLiteral("true") : QStringLiteral("false")); }
    void Date(const char *name, TDateTime value) { Text(name, DateTimeToXml(value)); }

private:
    pugi::xml_node m_node;
};

// Each reader keeps the current value when the attribute is missing, empty or unreadable.
class TAttrReader {
public:
    explicit TAttrReader(pugi::xml_node node) : m_node(node) {}
    QString Raw(const char *name) const
    {
        const pugi::xml_attribute a = AttrNoCase(m_node, name);
        return a ? Utf8(a.value()) : QString();
    }
    void Text(const char *name, QString &value) const
    {
        const QString text = Raw(name);
        if (!text.isEmpty())
            value = text;
    }
    void Int(const char *name, int32_t &value) const
    {
        int v = 0;
        if (TextToInt(Raw(name), v))
            value = v;
    }
    void Real(const char *name, double &value) const
    {
        bool ok = false;
        const double v = QLocale::c().toDouble(Raw(name).trimmed(), &ok);
        if (ok)
            value = v;
    }
    void Bool(const char *name, bool &value) const
    {
        const QString text = Raw(name).trimmed();
        int v = 0;
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            value = true;
        else if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            value = false;
        else if (TextToInt(text, v))
            value = v != 0;
    }
    void Date(const char *name, TDateTime &value) const { value = XmlToDateTime(Raw(name), value); }
    // An enumeration takes only one of its Count values.
    template <typename E>
    void Enum(const char *name, E &value, int count) const
    {
        int v = 0;
        if (TextToInt(Raw(name), v) && v >= 0 && v < count)
            value = E(v);
    }

private:
    pugi::xml_node m_node;
};

void WriteModelParamsXml(pugi::xml_node node, const TModelParams &p)
{
    TAttrWriter w(node);
    w.Real("Step", p.step);
    w.Int("Tmodel", p.Tmodel);
    w.Text("GorNagruzkaText", p.GorNagruzkaText);
    w.Real("Qn", p.Qn);
    w.Real("PSIud_orig", p.PSIud_orig);
    w.Real("D", p.D);
    w.Real("Lo2", p.Lo2);
    w.Real("Li_1", p.Li[0]);
    w.Real("Li_2", p.Li[1]);
    w.Real("Li_3", p.Li[2]);
    w.Real("Nu", p.Nu);
    w.Real("Dist2Evak", p.Dist2Evak);
    w.Real("T0", p.T0);
    w.Real("Td", p.Td);
    w.Int("ProizvodKol", p.ProizvodKol);
    w.Bool("Sredneobyem_ofp", p.sredneobyem_ofp);
    w.Real("Mf", p.mf);
    w.Real("Mu", p.Mu);
    w.Real("L_pred", p.L_pred);
    w.Real("T_pred", p.T_pred);
    w.Real("RoO2_pred", p.RoO2_pred);
    w.Real("Roi_pred_1", p.Roi_pred[0]);
    w.Real("Roi_pred_2", p.Roi_pred[1]);
    w.Real("Roi_pred_3", p.Roi_pred[2]);
    w.Real("Q_pred", p.q_pred);
    w.Int("GorNagruzka", p.GorNagruzka);
    w.Real("Vlin", p.Vlin);
    w.Real("RoJid", p.RoJid);
    w.Real("FpMax", p.FpMax);
    w.Real("DefRoomHeight", p.DefaultRoomHeight);
    w.Real("DefRoomStartLux", p.DefaultRoomStartLux);
    w.Real("DefRoomGd", p.DefaultRoomGd);
    w.Real("DefRoomHr", p.DefaultRoomHr);
    w.Real("DefDoorHeight", p.DefaultDoorHeight);
    w.Real("DefDoorWidth", p.DefaultDoorWidth);
    w.Real("DefWindowBottom", p.DefaultWindowBottom);
    w.Real("DefTv", p.DefaultTv);
    w.Real("DefTz", p.Defaulttz);
}

void ReadModelParamsXml(pugi::xml_node node, TModelParams &p)
{
    const TAttrReader r(node);
    r.Real("Step", p.step);
    r.Int("Tmodel", p.Tmodel);
    r.Text("GorNagruzkaText", p.GorNagruzkaText);
    p.GorNagruzkaText.truncate(255);
    r.Real("Qn", p.Qn);
    r.Real("PSIud_orig", p.PSIud_orig);
    r.Real("D", p.D);
    r.Real("Lo2", p.Lo2);
    r.Real("Li_1", p.Li[0]);
    r.Real("Li_2", p.Li[1]);
    r.Real("Li_3", p.Li[2]);
    r.Real("Nu", p.Nu);
    r.Real("Dist2Evak", p.Dist2Evak);
    r.Real("T0", p.T0);
    r.Real("Td", p.Td);
    r.Enum("ProizvodKol", p.ProizvodKol, 3);
    r.Bool("Sredneobyem_ofp", p.sredneobyem_ofp);
    r.Real("Mf", p.mf);
    r.Real("Mu", p.Mu);
    r.Real("L_pred", p.L_pred);
    r.Real("T_pred", p.T_pred);
    r.Real("RoO2_pred", p.RoO2_pred);
    r.Real("Roi_pred_1", p.Roi_pred[0]);
    r.Real("Roi_pred_2", p.Roi_pred[1]);
    r.Real("Roi_pred_3", p.Roi_pred[2]);
    r.Real("Q_pred", p.q_pred);
    r.Enum("GorNagruzka", p.GorNagruzka, 3);
    r.Real("Vlin", p.Vlin);
    r.Real("RoJid", p.RoJid);
    r.Real("FpMax", p.FpMax);
    r.Real("DefRoomHeight", p.DefaultRoomHeight);
    r.Real("DefRoomStartLux", p.DefaultRoomStartLux);
    r.Real("DefRoomGd", p.DefaultRoomGd);
    r.Real("DefRoomHr", p.DefaultRoomHr);
    r.Real("DefDoorHeight", p.DefaultDoorHeight);
    r.Real("DefDoorWidth", p.DefaultDoorWidth);
    r.Real("DefWindowBottom", p.DefaultWindowBottom);
    r.Real("DefTv", p.DefaultTv);
    r.Real("DefTz", p.Defaulttz);
}

// The model keeps its run dates as QDateTime; the stored form 0 stands for "no date".
TDateTime StoredDate(const QDateTime &value)
{
    return DateTimeFromQDateTime(value);
}

QDateTime ModelDate(TDateTime value)
{
    return value == 0 ? QDateTime() : QDateTimeFromDateTime(value);
}

struct TByteArrayWriter : pugi::xml_writer {
    QByteArray data;
    void write(const void *bytes, size_t size) override { data.append(static_cast<const char *>(bytes), qsizetype(size)); }
};

void WriteRaw(QIODevice &stream, const void *data, qint64 size)
{
    if (size > 0 && stream.write(static_cast<const char *>(data), size) != size)
        throw EQvError(QStringLiteral("Ошибка записи потока"));
}

void ReadRaw(QIODevice &stream, void *data, qint64 size)
{
    char *p = static_cast<char *>(data);
    qint64 done = 0;
    while (done < size) {
        const qint64 got = stream.read(p + done, size - done);
        if (got <= 0)
            throw EQvError(QStringLiteral("Ошибка чтения потока"));
        done += got;
    }
}

// Stored points are 16 little-endian doubles each, the in-memory layout on little-endian hosts.
void SwapPointBytes(TiParams *points, size_t count)
{
    if constexpr (!LittleEndianHost) {
        char *bytes = reinterpret_cast<char *>(points);
        for (size_t n = 0; n < count * sizeof(TiParams) / 8; ++n) {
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

void WritePoints(QIODevice &stream, const TiParamsArray &points)
{
    if constexpr (LittleEndianHost) {
        WriteRaw(stream, points.data(), qint64(points.size()) * PointBytes);
    } else {
        TiParamsArray copy = points;
        SwapPointBytes(copy.data(), copy.size());
        WriteRaw(stream, copy.data(), qint64(copy.size()) * PointBytes);
    }
}

// The count is already checked against the file size; a sequential device cannot be asked, so
// there the array grows with what actually arrives.
void ReadPoints(QIODevice &stream, TiParamsArray &points, int32_t count)
{
    points.clear();
    const size_t chunk = stream.isSequential() ? 8192 : size_t(count);
    size_t done = 0;
    while (done < size_t(count)) {
        const size_t part = std::min(chunk, size_t(count) - done);
        points.resize(done + part);
        ReadRaw(stream, points.data() + done, qint64(part) * PointBytes);
        SwapPointBytes(points.data() + done, part);
        done += part;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

void TXqRezultMeta::Clear()
{
    FVersion = 0;
    FDateTime = 0;
    FGraphicXqHash.clear();
}

TZoneMathResultStreamSerializer::TZoneMathResultStreamSerializer(TZoneMath *AZoneMath)
    : FZoneMath(AZoneMath)
    , FHelper(std::make_unique<TStreamHelper>(nullptr))
{
}

TZoneMathResultStreamSerializer::~TZoneMathResultStreamSerializer() = default;

void TZoneMathResultStreamSerializer::SetStream(QIODevice &AStream)
{
    FStream = &AStream;
    *FHelper = TStreamHelper(&AStream);
}

// ---- Writing ---------------------------------------------------------------------------------

void TZoneMathResultStreamSerializer::SaveToFile(const QString &FileName)
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EQvError(QStringLiteral("Не удалось создать файл \"%1\": %2").arg(FileName, file.errorString()));
    SaveToStream(file);
    if (!file.commit())
        throw EQvError(QStringLiteral("Не удалось записать файл \"%1\": %2").arg(FileName, file.errorString()));
}

void TZoneMathResultStreamSerializer::SaveToStream(QIODevice &AStream)
{
    QV_CHECK(FZoneMath);
    SetStream(AStream);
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
    const TZoneMath &m = *FZoneMath;

    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Root");
    pugi::xml_node meta = root.append_child("Meta");
    const auto item = [&](const char *name, const QString &text) {
        meta.append_child(name).text().set(text.toUtf8().constData());
    };
    item("Version", QString::number(FMeta.FVersion));
    item("DateTime", DateTimeToXml(FMeta.FDateTime));
    item("GraphicXqHash", FMeta.FGraphicXqHash);
    item("RoomCount", QString::number(FMeta.FRoomCount));
    item("DoorCount", QString::number(FMeta.FDoorCount));
    item("RoomInCalcCount", QString::number(FMeta.FRoomInCalcCount));
    item("DoorInCalcCount", QString::number(FMeta.FDoorInCalcCount));
    item("CalcPointCount", QString::number(FMeta.FCalcPointCount));
    item("FloorCount", QString::number(FMeta.FFloorCount));

    TAttrWriter other(root.append_child("OtherParams"));
    other.Text("GorNagruzkaLiteratura", m.GorNagruzkaLiteratura);
    other.Int("Iteration", m.Iteration);
    other.Int("PointsPerSecond", m.PointsPerSecond);
    other.Int("ResultPoints", m.ResultPoints);
    other.Int("StepsInPoint", m.StepsInPoint);
    other.Int("ochag_room", m.ochag_room);
    other.Date("StartCalcDate", StoredDate(m.StartCalcDate));
    other.Date("EndCalcDate", StoredDate(m.EndCalcDate));

    TAttrWriter protect(root.append_child("ProtectParams"));
    protect.Real("NuMulPsi", m.ProtectParams.NuMulPsi);
    protect.Real("Ro0MulT0Mul1040", m.ProtectParams.Ro0MulT0Mul1040);
    protect.Real("Ro0MulT0", m.ProtectParams.Ro0MulT0);
    protect.Real("Ro0", m.ProtectParams.Ro0);

    WriteModelParamsXml(root.append_child("ModelParams"), m.ModelParams);
    TAttrWriter(root.append_child("ModelParamsEx"))
        .Real("WidthOfStripOfCombustibleLoad_b",
              m.FModelParamsEx ? m.FModelParamsEx->WidthOfStripOfCombustibleLoad_b : 0.0);

    TByteArrayWriter writer;
    writer.data = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n");
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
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
            QV_CHECK(room.FDataList[k]);
            const TRoomData &d = *room.FDataList[k];
            FHelper->WriteInt(int32_t(k));
            FHelper->WriteInt(d.floor);
            FHelper->WriteString(d.name);
            for (double v : {d.Height, d.Lux, d.FS, d.Fp, d.FKe, d.Gkm, d.Gmm, d.Qpozh, d.Gd, d.hr, d.Dist2Evak,
                             d.T2P, d.Ro2P, d.Qw2, d.t_OFP_T, d.t_OFP_L, d.t_OFP_RoO2, d.t_OFP_Roi[0],
                             d.t_OFP_Roi[1], d.t_OFP_Roi[2], d.t_OFP_q, d.t_OFP_max, d.M, d.Sopt, d.xO2, d.mO2,
                             d.xi[0], d.xi[1], d.xi[2], d.mi[0], d.mi[1], d.mi[2]})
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
    const auto &proems = FZoneMath->Proems;
    FHelper->WriteInt(int32_t(proems.size()));
    for (const auto &row : proems) {
        FHelper->WriteInt(int32_t(row.size()));
        for (const TProemList &cell : row) {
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
    for (size_t i = 0; i < rooms.size(); ++i)
        for (size_t k = 0; k < rooms[i]->FDataList.size(); ++k) {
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
    QV_CHECK(AZoneMath);
    QV_CHECK(QFileInfo(AFileName).isFile());
    TZoneMathResultStreamSerializer serializer(AZoneMath);
    serializer.LoadFromFile(AFileName, true, false);
}

void TZoneMathResultStreamSerializer::LoadFromFile(const QString &FileName, bool LoadFull, bool AOnlyMeta)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EQvError(QStringLiteral("Не удалось открыть файл \"%1\": %2").arg(FileName, file.errorString()));
    if (LoadFull)
        LoadFromStream(file);
    else
        LoadMainFromStream(file, AOnlyMeta);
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
    QV_CHECK(AOnlyMeta || FZoneMath);
    SetStream(AStream);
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
    if (FHelper->ReadInt64() != Separator)
        RaiseReadError();
}

void TZoneMathResultStreamSerializer::CheckCount(int64_t ACount, int64_t AMinBytes) const
{
    if (ACount < 0)
        RaiseReadError();
    if (FStream->isSequential())
        return;
    const int64_t left = FStream->size() - FStream->pos();
    if (ACount > 0 && AMinBytes > 0 && ACount > left / AMinBytes)
        RaiseReadError();
}

void TZoneMathResultStreamSerializer::ReadMeta(bool AOnlyMeta)
{
    FMeta.Clear();
    QByteArray text;
    {
        QBuffer buffer(&text);
        buffer.open(QIODevice::WriteOnly);
        FHelper->ReadStream(buffer);
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.constData(), size_t(text.size()));
    if (!parsed && parsed.status != pugi::status_no_document_element)
        throw EQvError(QStringLiteral("Ошибка разбора XML: %1 (позиция %2)")
                           .arg(Utf8(parsed.description()))
                           .arg(qint64(parsed.offset)));
    const pugi::xml_node root = doc.document_element();
    if (!root)
        return; // nothing to read, nothing to check

    const pugi::xml_node meta = ChildNoCase(root, "Meta");
    const auto text_of = [&](const char *name) { return Utf8(ChildNoCase(meta, name).text().get()); };
    const auto int_of = [&](const char *name) {
        int v = 0;
        return TextToInt(text_of(name), v) ? v : 0;
    };
    FMeta.FVersion = int_of("Version");
    FMeta.FDateTime = XmlToDateTime(text_of("DateTime"), 0);
    FMeta.FGraphicXqHash = text_of("GraphicXqHash");
    FMeta.FRoomCount = int_of("RoomCount");
    FMeta.FDoorCount = int_of("DoorCount");
    FMeta.FRoomInCalcCount = int_of("RoomInCalcCount");
    FMeta.FDoorInCalcCount = int_of("DoorInCalcCount");
    FMeta.FCalcPointCount = int_of("CalcPointCount");
    FMeta.FFloorCount = int_of("FloorCount");
    if (AOnlyMeta)
        return;
    if (FMeta.FVersion != CurrentVersion)
        throw EStreamSerializerException(VersionErrorText);

    TZoneMath &m = *FZoneMath;
    const TAttrReader other(ChildNoCase(root, "OtherParams"));
    other.Text("GorNagruzkaLiteratura", m.GorNagruzkaLiteratura);
    other.Int("Iteration", m.Iteration);
    other.Int("PointsPerSecond", m.PointsPerSecond);
    other.Int("ResultPoints", m.ResultPoints);
    other.Int("StepsInPoint", m.StepsInPoint);
    other.Int("ochag_room", m.ochag_room);
    TDateTime start = 0, end = 0;
    other.Date("StartCalcDate", start);
    other.Date("EndCalcDate", end);
    m.StartCalcDate = ModelDate(start);
    m.EndCalcDate = ModelDate(end);

    const TAttrReader protect(ChildNoCase(root, "ProtectParams"));
    protect.Real("NuMulPsi", m.ProtectParams.NuMulPsi);
    protect.Real("Ro0MulT0Mul1040", m.ProtectParams.Ro0MulT0Mul1040);
    protect.Real("Ro0MulT0", m.ProtectParams.Ro0MulT0);
    protect.Real("Ro0", m.ProtectParams.Ro0);

    ReadModelParamsXml(ChildNoCase(root, "ModelParams"), m.ModelParams);
    if (!m.FModelParamsEx)
        m.FModelParamsEx = std::make_unique<TModelParamsEx>();
    TAttrReader(ChildNoCase(root, "ModelParamsEx"))
        .Real("WidthOfStripOfCombustibleLoad_b", m.FModelParamsEx->WidthOfStripOfCombustibleLoad_b);
}

void TZoneMathResultStreamSerializer::ReadRooms()
{
    TZoneMath &m = *FZoneMath;
    const int32_t count = FHelper->ReadInt();
    CheckCount(count, MinRoomBytes);
    m.Room.clear();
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
        if (room->FCalcPointCount < 0 || int64_t(entries) != int64_t(room->FCalcPointCount) + 1)
            RaiseReadError();
        CheckCount(entries, MinEntryBytes);
        room->FDataList.reserve(size_t(entries));
        for (int32_t k = 0; k < entries; ++k) {
            auto d = std::make_unique<TRoomData>();
            FHelper->ReadInt(); // the stored index: entries are kept in file order
            d->floor = FHelper->ReadInt();
            d->name = FHelper->ReadString();
            for (double *v : {&d->Height, &d->Lux, &d->FS, &d->Fp, &d->FKe, &d->Gkm, &d->Gmm, &d->Qpozh, &d->Gd,
                              &d->hr, &d->Dist2Evak, &d->T2P, &d->Ro2P, &d->Qw2, &d->t_OFP_T, &d->t_OFP_L,
                              &d->t_OFP_RoO2, &d->t_OFP_Roi[0], &d->t_OFP_Roi[1], &d->t_OFP_Roi[2], &d->t_OFP_q,
                              &d->t_OFP_max, &d->M, &d->Sopt, &d->xO2, &d->mO2, &d->xi[0], &d->xi[1], &d->xi[2],
                              &d->mi[0], &d->mi[1], &d->mi[2]})
                *v = FHelper->ReadDouble();
            d->in_report = FHelper->ReadBool();
            d->IsOchag = FHelper->ReadBool();
            d->IsCalcPoint = FHelper->ReadBool();
            d->CalcPointName = FHelper->ReadString();
            ReadSeparator();
            room->FDataList.push_back(std::move(d));
        }
        ReadSeparator();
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
    CheckCount(rows, 4 + int64_t(n) * 4);
    m.FreeProems();
    m.Proems.assign(n, std::vector<TProemList>(n));
    for (size_t i = 0; i < n; ++i) {
        const int32_t columns = FHelper->ReadInt();
        if (columns < 0 || size_t(columns) != n)
            RaiseReadError();
        for (size_t j = 0; j < n; ++j) {
            const int32_t count = FHelper->ReadInt();
            CheckCount(count, ProemBytes);
            TProemList &cell = m.Proems[i][j];
            cell.reserve(FStream->isSequential() ? 0 : size_t(count));
            for (int32_t k = 0; k < count; ++k) {
                TProem p;
                FHelper->ReadInt(); // the stored index: openings are kept in file order
                for (double *v : {&p.Gm_in, &p.T2_in, &p.Height, &p.Bottom, &p.Tv, &p.Tz})
                    *v = FHelper->ReadDouble();
                p.OpenPercent = FHelper->ReadInt();
                p.Mu = FHelper->ReadDouble();
                p.Width = FHelper->ReadDouble();
                p.Floor = FHelper->ReadInt();
                cell.push_back(p);
            }
        }
    }
}

void TZoneMathResultStreamSerializer::ReadResults()
{
    const auto &rooms = FZoneMath->Room;
    for (size_t i = 0; i < rooms.size(); ++i)
        for (size_t k = 0; k < rooms[i]->FDataList.size(); ++k) {
            ReadSeparator();
            // A block of another room or entry means a damaged file, not a broken model.
            if (FHelper->ReadInt() != int32_t(i) || FHelper->ReadInt() != int32_t(k))
                RaiseReadError();
            ReadSeparator();
            const int32_t count = FHelper->ReadInt();
            CheckCount(count, PointBytes);
            TiParamsArray &points = rooms[i]->FDataList[k]->iParams_res;
            ReadPoints(*FStream, points, count);
            ReadSeparator();
        }
}

// ---------------------------------------------------------------------------------------------

bool RestoreZoneMathRoomIds(TZoneMath &AZoneMath, const std::vector<uint32_t> &ARoomIds)
{
    if (ARoomIds.size() != AZoneMath.Room.size())
        return false;
    for (size_t i = 0; i < ARoomIds.size(); ++i) {
        TRoom &room = *AZoneMath.Room[i];
        room.FId = ARoomIds[i];
        for (auto &d : room.FDataList)
            if (d)
                d->FId = ARoomIds[i];
    }
    return true;
}
