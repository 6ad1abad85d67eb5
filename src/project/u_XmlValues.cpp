#include "project/u_XmlValues.h"

#include "base/uResultInfo.h"
#include "base/u_BaseObjects.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "plan/u_XqClasses.h"

#include <QDate>
#include <QFile>
#include <QSaveFile>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr qint64 MSecsPerDay = 86400000;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The text without surrounding blanks, as [ABegin, AEnd).
void Trim(const char *AText, const char *&ABegin, const char *&AEnd)
{
    ABegin = AText;
    AEnd = AText + std::strlen(AText);
    while (ABegin < AEnd && IsSpace(*ABegin))
        ++ABegin;
    while (AEnd > ABegin && IsSpace(AEnd[-1]))
        --AEnd;
}

int AsciiLower(int c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

bool SameNoCase(const char *A, const char *B)
{
    for (;; ++A, ++B) {
        const int a = AsciiLower(static_cast<unsigned char>(*A));
        const int b = AsciiLower(static_cast<unsigned char>(*B));
        if (a != b)
            return false;
        if (a == 0)
            return true;
    }
}

class TByteArrayWriter : public pugi::xml_writer {
public:
    QByteArray Data;
    void write(const void *AData, size_t ASize) override
    {
        Data.append(static_cast<const char *>(AData), static_cast<qsizetype>(ASize));
    }
};

class TDeviceWriter : public pugi::xml_writer {
public:
    explicit TDeviceWriter(QIODevice &ADevice) : FDevice(ADevice) {}
    bool Ok = true;
    void write(const void *AData, size_t ASize) override
    {
        if (Ok && FDevice.write(static_cast<const char *>(AData), qint64(ASize)) != qint64(ASize))
            Ok = false;
    }

private:
    QIODevice &FDevice;
};

} // namespace

// ---- Values ---------------------------------------------------------------------------------

int XmlRealToChars(double AValue, char *ABuffer)
{
    char *out = ABuffer;
    if (std::isnan(AValue)) {
        std::memcpy(out, "NAN", 4);
        return 3;
    }
    if (std::isinf(AValue)) {
        const char *text = AValue < 0 ? "-INF" : "INF";
        const int length = static_cast<int>(std::strlen(text));
        std::memcpy(out, text, size_t(length) + 1);
        return length;
    }
    if (AValue == 0) {
        std::memcpy(out, "0", 2);
        return 1;
    }
    long double v = AValue;
    if (v < 0) {
        *out++ = '-';
        v = -v;
    }
    int significant = 6;
    int p = 6;
    // Scale into [100000, 1000000), counting the decimal point position.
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
    char digits[24];
    const auto res = std::to_chars(digits, digits + sizeof(digits), n);
    int count = static_cast<int>(res.ptr - digits);
    // Body: leading zeros for a point before the digits, trailing zeros for one after them.
    if (p <= 0) {
        *out++ = '.';
        for (int i = p; i < 0; ++i)
            *out++ = '0';
        std::memcpy(out, digits, size_t(count));
        out += count;
    } else {
        for (int i = 0; i < count; ++i) {
            if (i == p && p < significant)
                *out++ = '.';
            *out++ = digits[i];
        }
        for (int i = count; i < p; ++i)
            *out++ = '0';
    }
    if (exponent) {
        *out++ = 'E';
        out = std::to_chars(out, out + 8, e).ptr;
    }
    *out = 0;
    return static_cast<int>(out - ABuffer);
}

QString XmlRealToText(double AValue)
{
    char buffer[40];
    const int length = XmlRealToChars(AValue, buffer);
    return QString::fromLatin1(buffer, length);
}

bool XmlTextToReal(const char *AText, double &AValue)
{
    if (AText == nullptr)
        return false;
    const char *begin = nullptr;
    const char *end = nullptr;
    Trim(AText, begin, end);
    if (begin < end && *begin == '+')
        ++begin;
    if (begin == end)
        return false;
    double value = 0;
    const auto res = std::from_chars(begin, end, value);
    if (res.ec != std::errc() || res.ptr != end || !std::isfinite(value))
        return false;
    AValue = value;
    return true;
}

bool XmlTextToInt(const char *AText, qint64 &AValue)
{
    if (AText == nullptr)
        return false;
    const char *begin = nullptr;
    const char *end = nullptr;
    Trim(AText, begin, end);
    if (begin < end && *begin == '+')
        ++begin;
    if (begin == end)
        return false;
    long long value = 0;
    const auto res = std::from_chars(begin, end, value);
    if (res.ec != std::errc() || res.ptr != end)
        return false;
    AValue = value;
    return true;
}

bool XmlTextToBool(const char *AText, bool &AValue)
{
    if (AText == nullptr)
        return false;
    const char *begin = nullptr;
    const char *end = nullptr;
    Trim(AText, begin, end);
    const QByteArray text(begin, end - begin);
    if (SameNoCase(text.constData(), "true")) {
        AValue = true;
        return true;
    }
    if (SameNoCase(text.constData(), "false")) {
        AValue = false;
        return true;
    }
    qint64 value = 0;
    if (!XmlTextToInt(text.constData(), value))
        return false;
    AValue = value != 0;
    return true;
}

QString XmlDateTimeToText(TDateTime AValue)
{
    // Values beyond the calendar QDate handles are written as the zero date.
    const qint64 ms = std::isfinite(AValue) && std::fabs(AValue) < 2.9e6 ? DateTimeToMilliseconds(AValue) : 0;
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

TDateTime XmlTextToDateTime(const QString &AText, TDateTime ADefault)
{
    const auto field = [&](int AFrom, int ALength, int &AResult) {
        if (AText.size() < AFrom + ALength)
            return false;
        for (int i = AFrom; i < AFrom + ALength; ++i)
            if (!AText.at(i).isDigit() || AText.at(i).unicode() > 127)
                return false;
        AResult = AText.mid(AFrom, ALength).toInt();
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    if (!field(0, 4, year) || !field(5, 2, month) || !field(8, 2, day))
        return ADefault;
    if (AText.size() > 16) {
        if (!field(11, 2, hour) || !field(14, 2, minute))
            return ADefault;
        if (AText.size() >= 19 && !field(17, 2, second))
            return ADefault;
        if (AText.size() >= 23 && AText.at(19) == QLatin1Char('.') && !field(20, 3, msec))
            msec = 0;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        return ADefault;
    return MillisecondsToDateTime(QDate(1899, 12, 30).daysTo(date) * MSecsPerDay + time.msecsSinceStartOfDay());
}

// ---- Nodes ------------------------------------------------------------------------------------

pugi::xml_node XmlChild(pugi::xml_node ANode, const char *AName)
{
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && SameNoCase(child.name(), AName))
            return child;
    return {};
}

pugi::xml_attribute XmlAttr(pugi::xml_node ANode, const char *AName)
{
    for (pugi::xml_attribute attr = ANode.first_attribute(); attr; attr = attr.next_attribute())
        if (SameNoCase(attr.name(), AName))
            return attr;
    return {};
}

bool XmlNameIs(pugi::xml_node ANode, const char *AName)
{
    return SameNoCase(ANode.name(), AName);
}

int XmlElementCount(pugi::xml_node ANode)
{
    int count = 0;
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            ++count;
    return count;
}

// ---- Attribute writers ------------------------------------------------------------------------

void XmlWriteInt(pugi::xml_node ANode, const char *AName, qint64 AValue)
{
    char buffer[24];
    const auto res = std::to_chars(buffer, buffer + sizeof(buffer) - 1, static_cast<long long>(AValue));
    *res.ptr = 0;
    ANode.append_attribute(AName).set_value(buffer);
}

void XmlWriteReal(pugi::xml_node ANode, const char *AName, double AValue)
{
    char buffer[40];
    XmlRealToChars(AValue, buffer);
    ANode.append_attribute(AName).set_value(buffer);
}

void XmlWriteBool(pugi::xml_node ANode, const char *AName, bool AValue)
{
    ANode.append_attribute(AName).set_value(AValue ? "true" : "false");
}

void XmlWriteText(pugi::xml_node ANode, const char *AName, const QString &AValue)
{
    ANode.append_attribute(AName).set_value(AValue.toUtf8().constData());
}

void XmlWriteDateTime(pugi::xml_node ANode, const char *AName, TDateTime AValue)
{
    XmlWriteText(ANode, AName, XmlDateTimeToText(AValue));
}

// ---- Attribute readers ------------------------------------------------------------------------

qint64 XmlReadInt(pugi::xml_node ANode, const char *AName, qint64 ADefault)
{
    const pugi::xml_attribute attr = XmlAttr(ANode, AName);
    qint64 value = 0;
    return attr && XmlTextToInt(attr.value(), value) ? value : ADefault;
}

int XmlReadIntRange(pugi::xml_node ANode, const char *AName, int ADefault, int AMin, int AMax)
{
    const qint64 value = XmlReadInt(ANode, AName, ADefault);
    return value >= AMin && value <= AMax ? static_cast<int>(value) : ADefault;
}

double XmlReadReal(pugi::xml_node ANode, const char *AName, double ADefault)
{
    const pugi::xml_attribute attr = XmlAttr(ANode, AName);
    double value = 0;
    return attr && XmlTextToReal(attr.value(), value) ? value : ADefault;
}

bool XmlReadBool(pugi::xml_node ANode, const char *AName, bool ADefault)
{
    const pugi::xml_attribute attr = XmlAttr(ANode, AName);
    bool value = false;
    return attr && XmlTextToBool(attr.value(), value) ? value : ADefault;
}

QString XmlReadText(pugi::xml_node ANode, const char *AName, const QString &ADefault)
{
    const pugi::xml_attribute attr = XmlAttr(ANode, AName);
    if (!attr || *attr.value() == 0)
        return ADefault;
    return QString::fromUtf8(attr.value());
}

TDateTime XmlReadDateTime(pugi::xml_node ANode, const char *AName, TDateTime ADefault)
{
    const pugi::xml_attribute attr = XmlAttr(ANode, AName);
    if (!attr)
        return ADefault;
    return XmlTextToDateTime(QString::fromUtf8(attr.value()), ADefault);
}

// ---- Reading context --------------------------------------------------------------------------

void TXmlReadContext::Warn(const QString &AText)
{
    Messages.append(AText);
    if (OnMessage)
        OnMessage(AText);
}

int TXmlReadContext::ClampFloor(qint64 AFloor) const
{
    if (AFloor < 0)
        return 0;
    if (FloorCount > 0 && AFloor >= FloorCount)
        return FloorCount - 1;
    return AFloor > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(AFloor);
}

bool IsBareFileName(const QString &AName)
{
    if (AName.isEmpty())
        return true;
    if (AName == QLatin1String(".") || AName == QLatin1String(".."))
        return false;
    for (const QChar c : AName)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return false;
    return true;
}

QString XmlSafeFileName(const QString &AName, TXmlReadContext &AContext)
{
    if (IsBareFileName(AName))
        return AName;
    AContext.Warn(QStringLiteral("Имя файла \"%1\" в описании проекта отклонено: "
                                 "допускается только имя файла в папке проекта.")
                      .arg(AName));
    return QString();
}

// ---- Shared attribute groups ------------------------------------------------------------------

void XmlWriteListIndex(pugi::xml_node ANode, int AIndex)
{
    XmlWriteInt(ANode, "Index", AIndex);
}

void XmlWriteIdentity(pugi::xml_node ANode, const TClonableObject *AObject)
{
    if (AObject->HasID())
        XmlWriteInt(ANode, "ID", AObject->ID());
    if (!AObject->IsDefaultName())
        XmlWriteText(ANode, "Name", AObject->StoredName());
    if (!AObject->InCalc())
        XmlWriteBool(ANode, "InCalc", false);
}

void XmlReadIdentity(pugi::xml_node ANode, TClonableObject *AObject)
{
    const qint64 id = XmlReadInt(ANode, "ID", 0);
    AObject->SetID(id > 0 && id <= std::numeric_limits<quint32>::max() ? static_cast<quint32>(id) : 0);
    AObject->SetName(XmlReadText(ANode, "Name"));
    bool inCalc = XmlReadBool(ANode, "InCalc", true);
    if (XmlAttr(ANode, "IsIncludeToCalc"))
        inCalc = XmlReadBool(ANode, "IsIncludeToCalc", inCalc);
    AObject->SetInCalc(inCalc);
}

void XmlWritePlanObject(pugi::xml_node ANode, const TXqGraphicObject *AObject)
{
    XmlWriteIdentity(ANode, AObject);
    XmlWriteInt(ANode, "Floor", AObject->Floor());
    if (AObject->Level() != 0)
        XmlWriteInt(ANode, "Level", AObject->Level());
}

void XmlReadPlanObject(pugi::xml_node ANode, TXqGraphicObject *AObject, const TXmlReadContext &AContext)
{
    XmlReadIdentity(ANode, AObject);
    AObject->SetFloor(AContext.ClampFloor(XmlReadInt(ANode, "Floor", AObject->Floor())));
    AObject->SetLevel(static_cast<quint8>(XmlReadIntRange(ANode, "Level", 0, 0, 255)));
}

void XmlWritePolygon(pugi::xml_node ANode, const TXqPolygonObject *AObject)
{
    XmlWritePlanObject(ANode, AObject);
    pugi::xml_node bounds = ANode.append_child("Bounds");
    for (int i = 0; i < AObject->Bounds.size(); ++i) {
        pugi::xml_node point = bounds.append_child("Point");
        XmlWriteListIndex(point, i);
        XmlWriteInt(point, "X", AObject->Bounds.at(i).x());
        XmlWriteInt(point, "Y", AObject->Bounds.at(i).y());
    }
}

void XmlReadPolygon(pugi::xml_node ANode, TXqPolygonObject *AObject, const TXmlReadContext &AContext)
{
    XmlReadPlanObject(ANode, AObject, AContext);
    AObject->Bounds.clear();
    const pugi::xml_node bounds = XmlChild(ANode, "Bounds");
    if (!bounds)
        return;
    constexpr int IntMin = std::numeric_limits<int>::min();
    constexpr int IntMax = std::numeric_limits<int>::max();
    XmlForEachElement(bounds, [&](pugi::xml_node APoint) {
        const QPoint point(XmlReadIntRange(APoint, "X", 0, IntMin, IntMax),
                           XmlReadIntRange(APoint, "Y", 0, IntMin, IntMax));
        // A vertex repeating the one before it adds no edge.
        if (AObject->Bounds.isEmpty() || AObject->Bounds.constLast() != point)
            AObject->Bounds.append(point);
    });
}

void XmlWritePoint(pugi::xml_node AParent, const char *AName, const QPoint &APoint)
{
    pugi::xml_node node = AParent.append_child(AName);
    XmlWriteInt(node, "X", APoint.x());
    XmlWriteInt(node, "Y", APoint.y());
}

bool XmlReadPoint(pugi::xml_node AParent, const char *AName, QPoint &APoint)
{
    const pugi::xml_node node = XmlChild(AParent, AName);
    if (!node)
        return false;
    constexpr int IntMin = std::numeric_limits<int>::min();
    constexpr int IntMax = std::numeric_limits<int>::max();
    APoint = QPoint(XmlReadIntRange(node, "X", APoint.x(), IntMin, IntMax),
                    XmlReadIntRange(node, "Y", APoint.y(), IntMin, IntMax));
    return true;
}

void XmlWriteFloatRect(pugi::xml_node AParent, const char *AName, const TFloatRect &ARect)
{
    pugi::xml_node node = AParent.append_child(AName);
    XmlWriteReal(node, "Left", ARect.Left);
    XmlWriteReal(node, "Top", ARect.Top);
    XmlWriteReal(node, "Right", ARect.Right);
    XmlWriteReal(node, "Bottop", ARect.Bottom);
}

void XmlReadFloatRect(pugi::xml_node AParent, const char *AName, TFloatRect &ARect)
{
    const pugi::xml_node node = XmlChild(AParent, AName);
    if (!node)
        return;
    // Beyond the single-precision range a value would become infinite.
    const auto read = [&](const char *AAttr, float &AValue) {
        const double value = XmlReadReal(node, AAttr, AValue);
        if (std::fabs(value) <= std::numeric_limits<float>::max())
            AValue = static_cast<float>(value);
    };
    read("Left", ARect.Left);
    read("Top", ARect.Top);
    read("Right", ARect.Right);
    read("Bottop", ARect.Bottom);
}

void XmlWriteIntRect(pugi::xml_node AParent, const char *AName, const QRect &ARect)
{
    pugi::xml_node node = AParent.append_child(AName);
    XmlWritePoint(node, "topleft", ARect.topLeft());
    XmlWritePoint(node, "bottomright", ARect.bottomRight());
}

bool XmlReadIntRect(pugi::xml_node AParent, const char *AName, QRect &ARect)
{
    const pugi::xml_node node = XmlChild(AParent, AName);
    if (!node)
        return false;
    QPoint topLeft;
    QPoint bottomRight;
    if (!XmlReadPoint(node, "topleft", topLeft) || !XmlReadPoint(node, "bottomright", bottomRight))
        return false;
    ARect = QRect(topLeft, bottomRight);
    return true;
}

void XmlWriteResultInfo(pugi::xml_node AParent, const char *AName, const TResultInfo *AInfo)
{
    pugi::xml_node node = XmlChild(AParent, AName);
    if (!node)
        node = AParent.append_child(AName);
    node.append_child("DateTimeOfCalc").text().set(XmlDateTimeToText(AInfo->DateTimeOfCalc()).toLatin1().constData());
    node.append_child("FirstDateTime").text().set(XmlDateTimeToText(AInfo->FirstDateTime()).toLatin1().constData());
}

void XmlReadResultInfo(pugi::xml_node AParent, const char *AName, TResultInfo *AInfo)
{
    const pugi::xml_node node = XmlChild(AParent, AName);
    if (!node)
        return;
    const auto read = [&](const char *AChild, TDateTime ADefault) {
        const pugi::xml_node child = XmlChild(node, AChild);
        return child ? XmlTextToDateTime(QString::fromUtf8(child.child_value()), ADefault) : ADefault;
    };
    const TDateTime calc = read("DateTimeOfCalc", AInfo->DateTimeOfCalc());
    const TDateTime first = read("FirstDateTime", AInfo->FirstDateTime());
    AInfo->Setup(calc, first);
}

// ---- Documents --------------------------------------------------------------------------------

void XmlInitDocument(pugi::xml_document &ADoc)
{
    ADoc.reset();
    pugi::xml_node decl = ADoc.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("utf-8");
}

QByteArray XmlDocumentBytes(const pugi::xml_document &ADoc, bool AReadable)
{
    TByteArrayWriter writer;
    const unsigned flags = AReadable ? pugi::format_indent : pugi::format_raw;
    ADoc.save(writer, "\t", flags, pugi::encoding_utf8);
    return writer.Data;
}

void XmlSaveDocument(const pugi::xml_document &ADoc, const QString &AFileName)
{
    // Straight into the file: a large project would otherwise be held twice in memory.
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EQvError(QStringLiteral("Не удалось записать файл \"%1\": %2").arg(AFileName, file.errorString()));
    TDeviceWriter writer(file);
    ADoc.save(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
    if (!writer.Ok || !file.commit())
        throw EQvError(QStringLiteral("Не удалось записать файл \"%1\": %2").arg(AFileName, file.errorString()));
}

void XmlParseDocument(pugi::xml_document &ADoc, const QByteArray &AData)
{
    // The default flags leave DOCTYPE unprocessed and expand only the predefined and numeric
    // character references; nothing outside the text is ever fetched.
    const pugi::xml_parse_result result =
        ADoc.load_buffer(AData.constData(), size_t(AData.size()), pugi::parse_default, pugi::encoding_auto);
    if (!result || !ADoc.document_element())
        throw EQvError(QStringLiteral("Ошибка разбора XML (позиция %1): %2")
                           .arg(result.offset)
                           .arg(QString::fromUtf8(result.description())));
}

void XmlLoadDocument(pugi::xml_document &ADoc, const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EQvError(QStringLiteral("Не удалось открыть файл \"%1\": %2").arg(AFileName, file.errorString()));
    const qint64 size = file.size();
    // The parser works in a buffer it owns, so the text is read once and never copied.
    void *buffer = pugi::get_memory_allocation_function()(size_t(std::max<qint64>(size, 1)));
    if (buffer == nullptr)
        throw EQvError(QStringLiteral("Недостаточно памяти для чтения файла \"%1\"").arg(AFileName));
    if (file.read(static_cast<char *>(buffer), size) != size) {
        pugi::get_memory_deallocation_function()(buffer);
        throw EQvError(QStringLiteral("Не удалось прочитать файл \"%1\": %2").arg(AFileName, file.errorString()));
    }
    const pugi::xml_parse_result result =
        ADoc.load_buffer_inplace_own(buffer, size_t(size), pugi::parse_default, pugi::encoding_auto);
    if (!result || !ADoc.document_element())
        throw EQvError(QStringLiteral("Файл \"%1\" поврежден. Ошибка разбора XML (позиция %2): %3")
                           .arg(AFileName)
                           .arg(result.offset)
                           .arg(QString::fromUtf8(result.description())));
}

// ---- Piecewise writing ----------------------------------------------------------------------------

class TXmlFileWriter::TImpl {
public:
    explicit TImpl(const QString &AFileName) : FileName(AFileName), File(AFileName), Writer(File) {}
    QString FileName;
    QSaveFile File;
    TDeviceWriter Writer;
    QByteArray RootName;

    [[noreturn]] void Fail()
    {
        throw EQvError(QStringLiteral("Не удалось записать файл \"%1\": %2").arg(FileName, File.errorString()));
    }
    void Raw(const QByteArray &AText)
    {
        Writer.write(AText.constData(), size_t(AText.size()));
        if (!Writer.Ok)
            Fail();
    }
};

TXmlFileWriter::TXmlFileWriter(const QString &AFileName) : d(std::make_unique<TImpl>(AFileName))
{
    if (!d->File.open(QIODevice::WriteOnly))
        d->Fail();
}

TXmlFileWriter::~TXmlFileWriter() = default;

void TXmlFileWriter::Begin(const char *ARootName)
{
    d->RootName = ARootName;
    d->Raw("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + d->RootName + ">\n");
}

void TXmlFileWriter::WriteChild(pugi::xml_node ANode)
{
    ANode.print(d->Writer, "\t", pugi::format_indent, pugi::encoding_utf8, 1);
    if (!d->Writer.Ok)
        d->Fail();
}

void TXmlFileWriter::Commit()
{
    d->Raw("</" + d->RootName + ">\n");
    if (!d->File.commit())
        d->Fail();
}
