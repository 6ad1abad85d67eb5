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
#include <string_view>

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
    pugi::xml_node Node;
    std::vector<TAttrEntry> Entries;
    size_t Next = 0;
    // The first letters of the names, case folded: most lookups of an attribute the element does
    // not have end here.
    quint64 FirstLetters = 0;
};

quint64 FirstLetterBit(const char *AName)
{
    return quint64(1) << (AsciiLower(static_cast<unsigned char>(AName[0])) & 63);
}

struct TAttrTables {
    pugi::xml_node Root;
    TAttrTable Large;
    TAttrTable Small;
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
    if ((ATable.FirstLetters & FirstLetterBit(AName)) == 0)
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
    if (!tables.Root || !ANode)
        return nullptr;
    if (ANode == tables.Large.Node)
        return &tables.Large;
    if (ANode == tables.Small.Node)
        return &tables.Small;
    if (ANode.root() != tables.Root)
        return nullptr;
    // Gathered into the small table; a large element then trades places with the large one.
    TAttrTable &table = tables.Small;
    table.Node = ANode;
    table.Entries.clear();
    table.Next = 0;
    table.FirstLetters = 0;
    for (pugi::xml_attribute attr = ANode.first_attribute(); attr; attr = attr.next_attribute()) {
        table.Entries.push_back(TAttrEntry{attr.name(), attr.value(), attr});
        table.FirstLetters |= FirstLetterBit(table.Entries.back().Name);
    }
    if (table.Entries.size() < SmallElement)
        return &table;
    std::swap(tables.Large, tables.Small);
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
    for (TAttrTable *table : {&AttrTables.Large, &AttrTables.Small}) {
        table->Node = pugi::xml_node();
        table->Entries.clear();
        table->Next = 0;
        table->FirstLetters = 0;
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

// ---- Output ---------------------------------------------------------------------------------------

namespace {

// What pugixml escapes (format_default, double-quoted attributes): in attributes &, <, " and
// every control character; in text &, <, > and the control characters but tab, CR and LF.
// A control character becomes "&#NN;" with two digits.
template <bool AAttribute> void AppendEscaped(std::string &AOut, const char *AText, size_t ALength)
{
    const char *end = AText + ALength;
    const char *run = AText;
    for (const char *p = AText; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 64 || (c > 34 && c != '&' && c != '<' && c != '>'))
            continue;
        const char *replacement = nullptr;
        if (c == '&')
            replacement = "&amp;";
        else if (c == '<')
            replacement = "&lt;";
        else if (c == '>') {
            if (AAttribute)
                continue;
            replacement = "&gt;";
        } else if (c == '"') {
            if (!AAttribute)
                continue;
            replacement = "&quot;";
        } else if (c >= 32 || (!AAttribute && (c == '\t' || c == '\r' || c == '\n'))) {
            continue;
        }
        AOut.append(run, size_t(p - run));
        run = p + 1;
        if (replacement != nullptr) {
            AOut.append(replacement);
        } else {
            const char code[5] = {'&', '#', char('0' + c / 10), char('0' + c % 10), ';'};
            AOut.append(code, 5);
        }
    }
    AOut.append(run, size_t(end - run));
}

constexpr size_t FlushSize = 1 << 20;
// Fresh memory is costly to touch; the output buffer of one save is kept for the next (up to
// this size).
constexpr size_t KeptBufferSize = size_t(64) << 20;

std::string &KeptBuffer()
{
    thread_local std::string buffer;
    return buffer;
}

} // namespace

// Every element is written where it starts, into one buffer. An attribute that arrives after the
// element's start tag has been closed (the writers add some after the children) waits in Late
// and is inserted behind the last attribute when the element closes: one move of the element's
// text, instead of copying every element into its parent.
struct TXmlStream::TLevel {
    enum TState { stOpen, stChildren, stText };
    std::string Name;
    std::string Late;
    size_t InsertPos = 0; // stream offset of the start tag's '>' once it is written
    TState State = stOpen;
    bool Sealed = false; // takes no attributes after its start tag
    quint64 Serial = 0;
};

TXmlStream::TXmlStream(bool AReadable, TSink ASink) : FReadable(AReadable), FSink(std::move(ASink))
{
    FLevels.push_back(std::make_unique<TLevel>());
    FLevels[0]->State = TLevel::stChildren;
    FLevels[0]->Sealed = true;
    FOut.swap(KeptBuffer());
    FOut.clear();
}

TXmlStream::~TXmlStream()
{
    if (FOut.capacity() <= KeptBufferSize && FOut.capacity() > KeptBuffer().capacity()) {
        FOut.clear();
        KeptBuffer().swap(FOut);
    }
}

void TXmlStream::Declaration()
{
    QV_ASSERT(FTop == 0 && FFlushed == 0 && FOut.empty(), "Assertion failure");
    FOut.append("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    if (FReadable)
        FOut.push_back('\n');
}

TXmlOut TXmlStream::Document()
{
    return TXmlOut(this, 0, 0);
}

const std::string &TXmlStream::Data() const
{
    return FOut;
}

TXmlStream::TLevel &TXmlStream::Level(int ALevel, quint64 ASerial)
{
    // A handle is usable only while its element is open.
    QV_ASSERT(ALevel <= FTop && FLevels[size_t(ALevel)]->Serial == ASerial, "Assertion failure");
    return *FLevels[size_t(ALevel)];
}

void TXmlStream::Close()
{
    TLevel &level = *FLevels[size_t(FTop)];
    const int depth = FTop - 1;
    switch (level.State) {
    case TLevel::stOpen:
        FOut.append(FReadable ? " />" : "/>");
        break;
    case TLevel::stText:
        FOut.append("</").append(level.Name).push_back('>');
        break;
    case TLevel::stChildren:
        if (FReadable)
            FOut.append(size_t(depth), '\t');
        FOut.append("</").append(level.Name).push_back('>');
        break;
    }
    if (FReadable)
        FOut.push_back('\n');
    if (!level.Late.empty()) {
        FOut.insert(level.InsertPos - FFlushed, level.Late);
        level.Late.clear();
    }
    --FTop;
    Flush(false);
}

void TXmlStream::CloseAbove(int ALevel)
{
    while (FTop > ALevel)
        Close();
}

TXmlOut TXmlStream::Open(int AParentLevel, const char *AName)
{
    CloseAbove(AParentLevel);
    TLevel &parent = *FLevels[size_t(AParentLevel)];
    QV_ASSERT(parent.State != TLevel::stText, "Assertion failure");
    if (parent.State == TLevel::stOpen) {
        parent.InsertPos = FFlushed + FOut.size();
        parent.State = TLevel::stChildren;
        FOut.push_back('>');
        if (FReadable)
            FOut.push_back('\n');
    }
    ++FTop;
    if (size_t(FTop) >= FLevels.size())
        FLevels.push_back(std::make_unique<TLevel>());
    TLevel &level = *FLevels[size_t(FTop)];
    level.Name.assign(AName);
    level.Late.clear();
    level.State = TLevel::stOpen;
    level.Sealed = false;
    level.Serial = ++FSerial;
    if (FReadable)
        FOut.append(size_t(FTop - 1), '\t');
    FOut.push_back('<');
    FOut.append(level.Name);
    return TXmlOut(this, FTop, level.Serial);
}

TXmlOut TXmlStream::BeginStreamedRoot(const char *AName)
{
    QV_ASSERT(FTop == 0, "Assertion failure");
    TXmlOut result = Open(0, AName);
    TLevel &level = *FLevels[size_t(FTop)];
    level.Sealed = true;
    level.State = TLevel::stChildren;
    FOut.push_back('>');
    if (FReadable)
        FOut.push_back('\n');
    return result;
}

void TXmlStream::Finish()
{
    CloseAbove(0);
    Flush(true);
}

void TXmlStream::Flush(bool AAll)
{
    if (!FSink || FOut.empty())
        return;
    // Text before the earliest place a late attribute may still go is final.
    size_t end = FFlushed + FOut.size();
    if (!AAll) {
        for (int i = 1; i <= FTop; ++i) {
            const TLevel &level = *FLevels[size_t(i)];
            if (level.State != TLevel::stOpen && !level.Sealed)
                end = std::min(end, level.InsertPos);
        }
        if (end - FFlushed < FlushSize)
            return;
    }
    const size_t count = end - FFlushed;
    FSink(FOut.data(), count);
    FOut.erase(0, count);
    FFlushed = end;
}

TXmlOut TXmlOut::append_child(const char *AName) const
{
    if (FStream == nullptr)
        return TXmlOut(pugi::xml_node(FNode).append_child(AName));
    FStream->Level(FLevel, FSerial);
    return FStream->Open(FLevel, AName);
}

void TXmlOut::AppendAttribute(const char *AName, const char *AValue, size_t ALength) const
{
    if (FStream == nullptr) {
        pugi::xml_node(FNode).append_attribute(AName).set_value(AValue, ALength);
        return;
    }
    TXmlStream::TLevel &level = FStream->Level(FLevel, FSerial);
    QV_ASSERT(FLevel > 0 && !level.Sealed, "Assertion failure");
    const bool inTag = FLevel == FStream->FTop && level.State == TXmlStream::TLevel::stOpen;
    std::string &out = inTag ? FStream->FOut : level.Late;
    out.push_back(' ');
    out.append(AName).append("=\"");
    AppendEscaped<true>(out, AValue, ALength);
    out.push_back('"');
}

void TXmlOut::SetText(const char *AText) const
{
    if (FStream == nullptr) {
        pugi::xml_node(FNode).text().set(AText);
        return;
    }
    TXmlStream::TLevel &level = FStream->Level(FLevel, FSerial);
    QV_ASSERT(FLevel > 0 && FStream->FTop == FLevel && level.State == TXmlStream::TLevel::stOpen,
              "Assertion failure");
    level.State = TXmlStream::TLevel::stText;
    level.InsertPos = FStream->FFlushed + FStream->FOut.size();
    FStream->FOut.push_back('>');
    AppendEscaped<false>(FStream->FOut, AText, std::strlen(AText));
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
    const QByteArray text = AValue.toUtf8();
    ANode.AppendAttribute(AName, text.constData(), size_t(text.size()));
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
    return QString::fromUtf8(text);
}

TDateTime XmlReadDateTime(pugi::xml_node ANode, const char *AName, TDateTime ADefault)
{
    const char *text = AttrValue(ANode, AName);
    if (text == nullptr)
        return ADefault;
    return XmlTextToDateTime(QString::fromUtf8(text), ADefault);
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
    return AFloor > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                    : static_cast<int>(AFloor);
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

void XmlWriteListIndex(TXmlOut ANode, int AIndex)
{
    XmlWriteInt(ANode, "Index", AIndex);
}

void XmlWriteIdentity(TXmlOut ANode, const TClonableObject *AObject)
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

void XmlWritePlanObject(TXmlOut ANode, const TXqGraphicObject *AObject)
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

void XmlWritePolygon(TXmlOut ANode, const TXqPolygonObject *AObject)
{
    XmlWritePlanObject(ANode, AObject);
    TXmlOut bounds = ANode.append_child("Bounds");
    for (int i = 0; i < AObject->Bounds.size(); ++i) {
        TXmlOut point = bounds.append_child("Point");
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
        // In the written order (the lookups are fastest so).
        const int x = XmlReadIntRange(APoint, "X", 0, IntMin, IntMax);
        const int y = XmlReadIntRange(APoint, "Y", 0, IntMin, IntMax);
        const QPoint point(x, y);
        // A vertex repeating the one before it adds no edge.
        if (AObject->Bounds.isEmpty() || AObject->Bounds.constLast() != point)
            AObject->Bounds.append(point);
    });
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
    constexpr int IntMin = std::numeric_limits<int>::min();
    constexpr int IntMax = std::numeric_limits<int>::max();
    const int x = XmlReadIntRange(node, "X", APoint.x(), IntMin, IntMax);
    const int y = XmlReadIntRange(node, "Y", APoint.y(), IntMin, IntMax);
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

TXmlOut XmlWriteResultInfo(TXmlOut AParent, const char *AName, const TResultInfo *AInfo)
{
    TXmlOut node = AParent.append_child(AName);
    node.append_child("DateTimeOfCalc")
        .SetText(XmlDateTimeToText(AInfo->DateTimeOfCalc()).toLatin1().constData());
    node.append_child("FirstDateTime")
        .SetText(XmlDateTimeToText(AInfo->FirstDateTime()).toLatin1().constData());
    return node;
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
        throw EQvError(
            QStringLiteral("Не удалось записать файл \"%1\": %2").arg(AFileName, file.errorString()));
    TDeviceWriter writer(file);
    ADoc.save(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
    if (!writer.Ok || !file.commit())
        throw EQvError(
            QStringLiteral("Не удалось записать файл \"%1\": %2").arg(AFileName, file.errorString()));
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
        throw EQvError(
            QStringLiteral("Не удалось открыть файл \"%1\": %2").arg(AFileName, file.errorString()));
    const qint64 size = file.size();
    // The parser works in a buffer it owns, so the text is read once and never copied.
    void *buffer = pugi::get_memory_allocation_function()(size_t(std::max<qint64>(size, 1)));
    if (buffer == nullptr)
        throw EQvError(QStringLiteral("Недостаточно памяти для чтения файла \"%1\"").arg(AFileName));
    if (file.read(static_cast<char *>(buffer), size) != size) {
        pugi::get_memory_deallocation_function()(buffer);
        throw EQvError(
            QStringLiteral("Не удалось прочитать файл \"%1\": %2").arg(AFileName, file.errorString()));
    }
    const pugi::xml_parse_result result =
        ADoc.load_buffer_inplace_own(buffer, size_t(size), pugi::parse_default, pugi::encoding_auto);
    if (!result || !ADoc.document_element())
        throw EQvError(QStringLiteral("Файл \"%1\" поврежден. Ошибка разбора XML (позиция %2): %3")
                           .arg(AFileName)
                           .arg(result.offset)
                           .arg(QString::fromUtf8(result.description())));
}

// ---- Reading child by child ------------------------------------------------------------------------

namespace {

bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameEnd(char c)
{
    return IsXmlSpace(c) || c == '/' || c == '>';
}

class TTextScan {
public:
    TTextScan(const char *AData, qint64 ASize) : Data(AData), Size(ASize) {}

    bool StartsWith(qint64 AAt, std::string_view AText) const
    {
        return AAt >= 0 && Size - AAt >= qint64(AText.size()) &&
               std::memcmp(Data + AAt, AText.data(), AText.size()) == 0;
    }

    // The position after the first AText at or after AFrom; -1 when there is none.
    qint64 After(qint64 AFrom, std::string_view AText) const
    {
        if (AFrom < 0 || AFrom > Size)
            return -1;
        const void *found = memmem(Data + AFrom, size_t(Size - AFrom), AText.data(), AText.size());
        return found != nullptr ? static_cast<const char *>(found) - Data + qint64(AText.size()) : -1;
    }

    // The position after the '>' of the tag that starts at AFrom, quoted values skipped; -1 when
    // the tag does not end or holds a stray '<'. AEmpty tells an empty-element tag.
    qint64 TagEnd(qint64 AFrom, bool &AEmpty) const
    {
        char quote = 0;
        for (qint64 i = AFrom + 1; i < Size; ++i) {
            const char c = Data[i];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '<') {
                return -1;
            } else if (c == '>') {
                AEmpty = Data[i - 1] == '/';
                return i + 1;
            }
        }
        return -1;
    }

    std::string NameAt(qint64 AAt) const
    {
        qint64 end = AAt;
        while (end < Size && !IsNameEnd(Data[end]))
            ++end;
        return std::string(Data + AAt, size_t(end - AAt));
    }

    // The encoding a declaration names, empty when it names none.
    std::string DeclaredEncoding(qint64 AFrom, qint64 ATo) const
    {
        const std::string_view decl(Data + AFrom, size_t(ATo - AFrom));
        const size_t at = decl.find("encoding");
        if (at == std::string_view::npos)
            return std::string();
        size_t i = at + 8;
        while (i < decl.size() && (IsXmlSpace(decl[i]) || decl[i] == '='))
            ++i;
        if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
            return std::string("?");
        const size_t end = decl.find(decl[i], i + 1);
        if (end == std::string_view::npos)
            return std::string("?");
        return std::string(decl.substr(i + 1, end - i - 1));
    }

    const char *Data;
    qint64 Size;
};

} // namespace

class TXmlFileChildren::TImpl {
public:
    explicit TImpl(const QString &AFileName) : File(AFileName) {}
    QFile File;
    const char *Data = nullptr;
    qint64 Size = 0;
};

TXmlFileChildren::TXmlFileChildren(const QString &AFileName) : d(std::make_unique<TImpl>(AFileName)) {}

TXmlFileChildren::~TXmlFileChildren() = default;

bool TXmlFileChildren::Split()
{
    FChildren.clear();
    if (!d->File.open(QIODevice::ReadOnly))
        return false;
    d->Size = d->File.size();
    if (d->Size <= 0)
        return false;
    // Mapped rather than read: the text is seen once by the split and once per child, and the
    // pages of a mapped file cost far less than a buffer of the same size.
    const uchar *map = d->File.map(0, d->Size);
    if (map == nullptr)
        return false;
    d->Data = reinterpret_cast<const char *>(map);
    const TTextScan text(d->Data, d->Size);

    qint64 i = text.StartsWith(0, "\xEF\xBB\xBF") ? 3 : 0;
    // The prolog: the declaration, comments and processing instructions.
    for (;;) {
        while (i < text.Size && IsXmlSpace(text.Data[i]))
            ++i;
        if (!text.StartsWith(i, "<"))
            return false;
        if (text.StartsWith(i, "<?")) {
            const qint64 end = text.After(i + 2, "?>");
            if (end < 0)
                return false;
            if (text.StartsWith(i, "<?xml") && IsXmlSpace(text.Data[i + 5])) {
                const std::string encoding = text.DeclaredEncoding(i, end);
                if (!encoding.empty() && !SameNoCase(encoding.c_str(), "utf-8") &&
                    !SameNoCase(encoding.c_str(), "utf8"))
                    return false;
            }
            i = end;
        } else if (text.StartsWith(i, "<!--")) {
            i = text.After(i + 4, "-->");
            if (i < 0)
                return false;
        } else if (text.StartsWith(i, "<!")) {
            return false;
        } else {
            break;
        }
    }
    bool empty = false;
    const std::string root = text.NameAt(i + 1);
    i = text.TagEnd(i, empty);
    if (root.empty() || i < 0 || empty)
        return false;

    for (;;) {
        const void *next = std::memchr(text.Data + i, '<', size_t(text.Size - i));
        if (next == nullptr)
            return false;
        i = static_cast<const char *>(next) - text.Data;
        if (text.StartsWith(i, "<!--")) {
            i = text.After(i + 4, "-->");
        } else if (text.StartsWith(i, "<![CDATA[")) {
            i = text.After(i + 9, "]]>");
        } else if (text.StartsWith(i, "<?")) {
            i = text.After(i + 2, "?>");
        } else if (text.StartsWith(i, "</")) {
            if (text.NameAt(i + 2) != root)
                return false;
            break;
        } else if (text.StartsWith(i, "<!")) {
            return false;
        } else {
            std::string name = text.NameAt(i + 1);
            const qint64 tagEnd = text.TagEnd(i, empty);
            if (name.empty() || tagEnd < 0)
                return false;
            qint64 end = tagEnd;
            if (!empty) {
                // The first end tag of that name closes the child. Where it does not (the same
                // name nested, or quoted in a comment), the child's text is not well-formed on
                // its own and Parse says so.
                const std::string closing = "</" + name;
                for (qint64 from = tagEnd;;) {
                    const qint64 after = text.After(from, closing);
                    if (after < 0)
                        return false;
                    qint64 k = after;
                    while (k < text.Size && IsXmlSpace(text.Data[k]))
                        ++k;
                    if (k < text.Size && text.Data[k] == '>') {
                        end = k + 1;
                        break;
                    }
                    from = after;
                }
            }
            FChildren.push_back(TChild{std::move(name), i, end - i});
            i = end;
        }
        if (i < 0)
            return false;
    }
    return !FChildren.empty();
}

int TXmlFileChildren::Find(const char *AName) const
{
    int folded = -1;
    for (size_t i = 0; i < FChildren.size(); ++i) {
        if (FChildren[i].Name == AName)
            return int(i);
        if (folded < 0 && SameNoCase(FChildren[i].Name.c_str(), AName))
            folded = int(i);
    }
    return folded;
}

bool TXmlFileChildren::Parse(int AIndex, TParsed &AInto) const
{
    const TChild &child = FChildren.at(size_t(AIndex));
    AInto.Doc.reset();
    AInto.Text.assign(d->Data + child.Offset, size_t(child.Size));
    const pugi::xml_parse_result result = AInto.Doc.load_buffer_inplace(
        AInto.Text.data(), AInto.Text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result)
        return false;
    // Exactly the one element, as the split saw it.
    const pugi::xml_node element = AInto.Doc.document_element();
    return element && element.next_sibling().empty() && child.Name == element.name();
}

// ---- Piecewise writing ----------------------------------------------------------------------------

class TXmlFileWriter::TImpl {
public:
    explicit TImpl(const QString &AFileName)
        : FileName(AFileName), File(AFileName), Writer(File),
          Stream(true, [this](const char *AData, size_t ASize) {
              Writer.write(AData, ASize);
              if (!Writer.Ok)
                  Fail();
          })
    {
    }
    QString FileName;
    QSaveFile File;
    TDeviceWriter Writer;
    TXmlStream Stream;

    [[noreturn]] void Fail()
    {
        throw EQvError(
            QStringLiteral("Не удалось записать файл \"%1\": %2").arg(FileName, File.errorString()));
    }
};

TXmlFileWriter::TXmlFileWriter(const QString &AFileName) : d(std::make_unique<TImpl>(AFileName))
{
    if (!d->File.open(QIODevice::WriteOnly))
        d->Fail();
}

TXmlFileWriter::~TXmlFileWriter() = default;

TXmlOut TXmlFileWriter::Begin(const char *ARootName)
{
    d->Stream.Declaration();
    return d->Stream.BeginStreamedRoot(ARootName);
}

void TXmlFileWriter::Commit()
{
    d->Stream.Finish();
    if (!d->File.commit())
        d->Fail();
}
