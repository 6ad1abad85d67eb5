#include "base/xml/u_XmlValues.h"

#include "base/u_Floors.h"

#include <QDate>
#include <QTime>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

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
    // The usual text, digits with an optional minus and trailing blanks at most, read in one
    // pass; up to 18 digits cannot overflow. Anything else takes the general way below.
    {
        const char *p = AText;
        const bool negative = *p == '-';
        if (negative)
            ++p;
        const char *digits = p;
        quint64 magnitude = 0;
        while (*p >= '0' && *p <= '9' && p - digits < 19) {
            magnitude = magnitude * 10 + quint64(*p - '0');
            ++p;
        }
        const qint64 count = p - digits;
        if (count > 0 && count <= 18) {
            while (IsSpace(*p))
                ++p;
            if (*p != 0)
                return false; // the general way stops before it too
            AValue = negative ? -qint64(magnitude) : qint64(magnitude);
            return true;
        }
    }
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
    const auto is = [&](std::string_view AWord) {
        if (end - begin != qint64(AWord.size()))
            return false;
        for (size_t i = 0; i < AWord.size(); ++i)
            if (AsciiLower(static_cast<unsigned char>(begin[i])) != AWord[i])
                return false;
        return true;
    };
    if (is("true")) {
        AValue = true;
        return true;
    }
    if (is("false")) {
        AValue = false;
        return true;
    }
    qint64 value = 0;
    if (!XmlTextToInt(AText, value))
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
    return MillisecondsToDateTime(QDate(1899, 12, 30).daysTo(date) * MSecsPerDay +
                                  time.msecsSinceStartOfDay());
}

// ---- Nodes ------------------------------------------------------------------------------------

pugi::xml_node XmlChild(pugi::xml_node ANode, const char *AName)
{
    pugi::xml_node folded;
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const char *name = child.name();
        if (name[0] == AName[0] && std::strcmp(name, AName) == 0)
            return child;
        if (!folded && SameNoCase(name, AName))
            folded = child;
    }
    return folded;
}

namespace {

// Inside a read scope the attributes of the element being read are gathered once into a table,
// so that each lookup is a short search in memory instead of a walk through the parser's list;
// and, as readers ask for attributes mostly in the order they were written, the entry after the
// last one found is tried first, then the one after it (an attribute not read, such as a list
// index). Two tables are kept: one for an element with many attributes, one for small elements
// (the points of an outline), so reading an object's points does not throw away the object's
// table. Only nodes of the scope's document take part, and that document lives and stays
// unchanged while the scope lasts.
struct TAttrEntry {
    const char *Name;
    const char *Value;
    pugi::xml_attribute Attr;
};

struct TAttrTable {
    std::vector<TAttrEntry> Entries;
    size_t Next = 0;
    // A bit for each name, from its first and third letters case folded: most lookups of an
    // attribute the element does not have end here (an object's "InCalc" among its "Index" and
    // "ID", which share the first letter).
    quint64 NameBits = 0;
};

quint64 NameBit(const char *AName)
{
    const unsigned first = unsigned(AsciiLower(static_cast<unsigned char>(AName[0])));
    const unsigned third =
        AName[0] != 0 && AName[1] != 0 ? unsigned(AsciiLower(static_cast<unsigned char>(AName[2]))) : 0;
    return quint64(1) << ((first + 3 * third) & 63);
}

struct TAttrTables {
    pugi::xml_node Root;
    TAttrTable Large;
    TAttrTable Small;
    // The nodes of the two tables, compared without a call into the parser.
    const pugi::xml_node_struct *LargeNode = nullptr;
    const pugi::xml_node_struct *SmallNode = nullptr;
};
thread_local TAttrTables AttrTables;

// Elements with fewer attributes (a point: list index, X, Y) use the small table.
constexpr size_t SmallElement = 4;

// Names are short: a plain loop beats a library call.
bool SameName(const char *A, const char *B)
{
    for (; *A == *B; ++A, ++B)
        if (*A == 0)
            return true;
    return false;
}

// The table entry for AName; nullptr when the element has no such attribute.
const TAttrEntry *FindInTable(TAttrTable &ATable, const char *AName)
{
    const size_t count = ATable.Entries.size();
    if (ATable.Next < count && SameName(ATable.Entries[ATable.Next].Name, AName))
        return &ATable.Entries[ATable.Next++];
    if (ATable.Next + 1 < count && SameName(ATable.Entries[ATable.Next + 1].Name, AName)) {
        ATable.Next += 2;
        return &ATable.Entries[ATable.Next - 1];
    }
    if ((ATable.NameBits & NameBit(AName)) == 0)
        return nullptr;
    const TAttrEntry *folded = nullptr;
    const int first = AsciiLower(static_cast<unsigned char>(AName[0]));
    for (size_t i = 0; i < count; ++i) {
        const TAttrEntry &entry = ATable.Entries[i];
        if (SameName(entry.Name, AName)) {
            ATable.Next = i + 1;
            return &entry;
        }
        if (folded == nullptr && AsciiLower(static_cast<unsigned char>(entry.Name[0])) == first &&
            SameNoCase(entry.Name, AName))
            folded = &entry;
    }
    return folded;
}

// The table of ANode when ANode belongs to the scope's document.
TAttrTable *TableOf(pugi::xml_node ANode)
{
    TAttrTables &tables = AttrTables;
    // One call for the node's identity, then plain comparisons.
    const pugi::xml_node_struct *node = ANode.internal_object();
    if (node == nullptr || tables.Root.internal_object() == nullptr)
        return nullptr;
    if (node == tables.LargeNode)
        return &tables.Large;
    if (node == tables.SmallNode)
        return &tables.Small;
    if (ANode.root() != tables.Root)
        return nullptr;
    // Gathered into the small table; a large element then trades places with the large one.
    TAttrTable &table = tables.Small;
    tables.SmallNode = node;
    table.Entries.clear();
    table.Next = 0;
    table.NameBits = 0;
    for (pugi::xml_attribute attr = ANode.first_attribute(); attr; attr = attr.next_attribute()) {
        table.Entries.push_back(TAttrEntry{attr.name(), attr.value(), attr});
        table.NameBits |= NameBit(table.Entries.back().Name);
    }
    if (table.Entries.size() < SmallElement)
        return &table;
    std::swap(tables.Large, tables.Small);
    std::swap(tables.LargeNode, tables.SmallNode);
    return &tables.Large;
}

pugi::xml_attribute FindAttr(pugi::xml_node ANode, const char *AName)
{
    // One pass: the exact name wins; another letter case (older or hand-edited files) is the
    // fallback.
    pugi::xml_attribute folded;
    const int first = AsciiLower(static_cast<unsigned char>(AName[0]));
    for (pugi::xml_attribute attr = ANode.first_attribute(); attr; attr = attr.next_attribute()) {
        const char *name = attr.name();
        if (SameName(name, AName))
            return attr;
        if (!folded && AsciiLower(static_cast<unsigned char>(name[0])) == first && SameNoCase(name, AName))
            folded = attr;
    }
    return folded;
}

// The text of the attribute; nullptr when there is none.
const char *AttrValue(pugi::xml_node ANode, const char *AName)
{
    if (TAttrTable *table = TableOf(ANode)) {
        const TAttrEntry *entry = FindInTable(*table, AName);
        return entry != nullptr ? entry->Value : nullptr;
    }
    const pugi::xml_attribute attr = FindAttr(ANode, AName);
    return attr ? attr.value() : nullptr;
}

void ResetAttrTables(pugi::xml_node ARoot)
{
    AttrTables.Root = ARoot;
    AttrTables.LargeNode = nullptr;
    AttrTables.SmallNode = nullptr;
    for (TAttrTable *table : {&AttrTables.Large, &AttrTables.Small}) {
        table->Entries.clear();
        table->Next = 0;
        table->NameBits = 0;
    }
}

} // namespace

TXmlReadScope::TXmlReadScope(const pugi::xml_document &ADoc) : FRoot(AttrTables.Root)
{
    ResetAttrTables(ADoc);
}

TXmlReadScope::~TXmlReadScope()
{
    ResetAttrTables(FRoot);
}

pugi::xml_attribute XmlAttr(pugi::xml_node ANode, const char *AName)
{
    if (TAttrTable *table = TableOf(ANode)) {
        const TAttrEntry *entry = FindInTable(*table, AName);
        return entry != nullptr ? entry->Attr : pugi::xml_attribute();
    }
    return FindAttr(ANode, AName);
}

bool XmlSameName(const char *A, const char *B)
{
    return SameNoCase(A, B);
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

void XmlWriteInt(TXmlOut ANode, const char *AName, qint64 AValue)
{
    char buffer[24];
    const auto res = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<long long>(AValue));
    ANode.AppendAttribute(AName, buffer, size_t(res.ptr - buffer));
}

void XmlWriteReal(TXmlOut ANode, const char *AName, double AValue)
{
    char buffer[40];
    const int length = XmlRealToChars(AValue, buffer);
    ANode.AppendAttribute(AName, buffer, size_t(length));
}

void XmlWriteBool(TXmlOut ANode, const char *AName, bool AValue)
{
    if (AValue)
        ANode.AppendAttribute(AName, "true", 4);
    else
        ANode.AppendAttribute(AName, "false", 5);
}

void XmlWriteText(TXmlOut ANode, const char *AName, const QString &AValue)
{
    if (AValue.isEmpty()) { // most texts of a large plan: no conversion for them
        ANode.AppendAttribute(AName, "", 0);
        return;
    }
    const QByteArray text = AValue.toUtf8();
    ANode.AppendAttribute(AName, text.constData(), size_t(text.size()));
}

qint64 XmlTextBytes(const QString &AValue)
{
    TXmlStream stream(false);
    XmlWriteText(stream.Document().append_child("a"), "v", AValue);
    stream.Finish();
    return qint64(stream.Data().size()) - qint64(std::strlen("<a v=\"\"/>"));
}

void XmlWriteDateTime(TXmlOut ANode, const char *AName, TDateTime AValue)
{
    XmlWriteText(ANode, AName, XmlDateTimeToText(AValue));
}

// ---- Attribute readers ------------------------------------------------------------------------

qint64 XmlReadInt(pugi::xml_node ANode, const char *AName, qint64 ADefault)
{
    qint64 value = 0;
    return XmlTextToInt(AttrValue(ANode, AName), value) ? value : ADefault;
}

int XmlReadInt32(pugi::xml_node ANode, const char *AName, int ADefault)
{
    return XmlReadIntRange(ANode, AName, ADefault, std::numeric_limits<int>::min(),
                           std::numeric_limits<int>::max());
}

int XmlReadIntRange(pugi::xml_node ANode, const char *AName, int ADefault, int AMin, int AMax)
{
    const qint64 value = XmlReadInt(ANode, AName, ADefault);
    return value >= AMin && value <= AMax ? static_cast<int>(value) : ADefault;
}

double XmlReadReal(pugi::xml_node ANode, const char *AName, double ADefault)
{
    double value = 0;
    return XmlTextToReal(AttrValue(ANode, AName), value) ? value : ADefault;
}

bool XmlReadBool(pugi::xml_node ANode, const char *AName, bool ADefault)
{
    bool value = false;
    return XmlTextToBool(AttrValue(ANode, AName), value) ? value : ADefault;
}

QString XmlReadText(pugi::xml_node ANode, const char *AName, const QString &ADefault)
{
    const char *text = AttrValue(ANode, AName);
    if (text == nullptr || *text == 0)
        return ADefault;
    // A stored text equal to the default (a path node's default label) shares its memory.
    if (!ADefault.isEmpty() && QAnyStringView::equal(QUtf8StringView(text), ADefault))
        return ADefault;
    return QString::fromUtf8(text);
}

TDateTime XmlReadDateTime(pugi::xml_node ANode, const char *AName, TDateTime ADefault)
{
    const char *text = AttrValue(ANode, AName);
    if (text == nullptr)
        return ADefault;
    return XmlTextToDateTime(QString::fromUtf8(text), ADefault);
}

// ---- File names ---------------------------------------------------------------------------------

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

// ---- Value groups -----------------------------------------------------------------------------

void XmlWriteListIndex(TXmlOut ANode, int AIndex)
{
    XmlWriteInt(ANode, "Index", AIndex);
}

void XmlWritePoint(TXmlOut AParent, const char *AName, const QPoint &APoint)
{
    TXmlOut node = AParent.append_child(AName);
    XmlWriteInt(node, "X", APoint.x());
    XmlWriteInt(node, "Y", APoint.y());
}

bool XmlReadPoint(pugi::xml_node AParent, const char *AName, QPoint &APoint)
{
    const pugi::xml_node node = XmlChild(AParent, AName);
    if (!node)
        return false;
    const int x = XmlReadInt32(node, "X", APoint.x());
    const int y = XmlReadInt32(node, "Y", APoint.y());
    APoint = QPoint(x, y);
    return true;
}

void XmlWriteFloatRect(TXmlOut AParent, const char *AName, const TFloatRect &ARect)
{
    TXmlOut node = AParent.append_child(AName);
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

void XmlWriteIntRect(TXmlOut AParent, const char *AName, const QRect &ARect)
{
    TXmlOut node = AParent.append_child(AName);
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
