/*
 * Turns a JSON text or file into a tree of values and reads texts, numbers and codes out of it. A
 * parse brings the input to UTF-8 in FBuffer and measures the strings, on the file's own bytes
 * when these are code page 1251. RapidJSON then rewrites the buffer in place while a builder
 * collects its events into nested values. The values point into that buffer, so nothing taken from
 * Root() may be used after the next parse or after the object is gone. A failed parse leaves a
 * null root, and Refusal() is filled when a limit was the cause.
 */
#include "draft/u_DraftJson.h"

#include "base/FloatUtils.h"
#include "base/u_Cp1251.h"

#include <rapidjson/reader.h>

#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Builds the tree from the reader's events. The reader runs in place and without its own stack
// (strings in the buffer, numbers as doubles), and the depth is bounded here, so neither a deep
// text nor a long one can exhaust the call stack.
class TDraftJsonBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TDraftJsonBuilder> {
public:
    // Set just before an event returns False over a limit, which makes the reader stop with an
    // error. It stays empty after a plain syntax error, so the two can be told apart.
    QString Refusal;

    bool Null() { return Add(TDraftJsonValue()); }
    bool Bool(bool AValue)
    {
        TDraftJsonValue value;
        value.Kind = TDraftJsonValue::jBool;
        value.Bool = AValue;
        return Add(std::move(value));
    }
    bool Int(int AValue) { return AddNumber(AValue); }
    bool Uint(unsigned AValue) { return AddNumber(AValue); }
    bool Int64(std::int64_t AValue) { return AddNumber(double(AValue)); }
    bool Uint64(std::uint64_t AValue) { return AddNumber(double(AValue)); }
    bool Double(double AValue) { return AddNumber(AValue); }
    bool String(const char *AText, rapidjson::SizeType ALength, bool)
    {
        TDraftJsonValue value;
        value.Kind = TDraftJsonValue::jString;
        value.Text = AText;
        value.Length = ALength;
        return Add(std::move(value));
    }
    // A name arrives before its value and waits here until Add or Open moves it to that value and
    // clears it; array elements therefore carry no name.
    bool Key(const char *AText, rapidjson::SizeType ALength, bool)
    {
        FName = AText;
        FNameLength = ALength;
        return true;
    }
    bool StartObject() { return Open(TDraftJsonValue::jObject); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(TDraftJsonValue::jArray); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

    TDraftJsonValue Root;

private:
    bool AddNumber(double ANumber)
    {
        TDraftJsonValue value;
        value.Kind = TDraftJsonValue::jNumber;
        value.Number = ANumber;
        return Add(std::move(value));
    }
    bool Add(TDraftJsonValue AValue)
    {
        AValue.Name = FName;
        AValue.NameLength = FNameLength;
        FName = nullptr;
        FNameLength = 0;
        return Place(std::move(AValue));
    }
    bool Place(TDraftJsonValue AValue)
    {
        // A container is counted when it closes, after its contents: {"a":[1,2]} makes four
        // values, namely 1, 2, the array and the object.
        if (++FValues > TDraftJson::MaxValues) {
            Refusal = QStringLiteral("в нём больше допустимых %1 значений").arg(TDraftJson::MaxValues);
            return false;
        }
        if (FOpen.empty())
            Root = std::move(AValue);
        else
            FOpen.back().Items.push_back(std::move(AValue));
        return true;
    }
    bool Open(TDraftJsonValue::TKind AKind)
    {
        if (FOpen.size() >= TDraftJson::MaxDepth) {
            Refusal =
                QStringLiteral("значения вложены глубже допустимых %1 уровней").arg(TDraftJson::MaxDepth);
            return false;
        }
        TDraftJsonValue value;
        value.Kind = AKind;
        // The name is taken now, because members inside this value will set FName for themselves
        // before it closes.
        value.Name = FName;
        value.NameLength = FNameLength;
        FName = nullptr;
        FNameLength = 0;
        FOpen.push_back(std::move(value));
        return true;
    }
    bool Close()
    {
        // The value leaves the stack before Place runs, so that Place adds it to its parent, or
        // makes it the root when nothing else is open.
        TDraftJsonValue value = std::move(FOpen.back());
        FOpen.pop_back();
        value.Items.shrink_to_fit(); // the tree holds its values without room to grow
        return Place(std::move(value));
    }

    std::vector<TDraftJsonValue> FOpen;
    std::size_t FValues = 0;
    const char *FName = nullptr;
    unsigned FNameLength = 0;
};

} // namespace

namespace {

// Why the strings of a JSON text (names and values) are longer than TDraftJson allows, one or all
// together; empty when they are not. One pass over the bytes, nothing decoded: in UTF-8 a
// character is a byte that does not continue one, in code page 1251 every byte; an escape counts
// as the characters it is written with.
QString DraftJsonStringsOverLimits(QByteArrayView AText, bool AUtf8)
{
    qint64 total = 0;
    qint64 length = -1; // -1: outside a string
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const auto c = uchar(AText[i]);
        if (length < 0) {
            if (c == '"')
                length = 0;
            continue;
        }
        if (c == '"') {
            length = -1;
            continue;
        }
        if (c == '\\' && i + 1 < AText.size()) {
            ++i; // the escaped character neither ends the string nor is a character of its own
            ++length;
            ++total;
        }
        if (AUtf8 && (c & 0xC0) == 0x80)
            continue;
        if (++length > TDraftJson::MaxStringChars)
            return QStringLiteral("в нём есть строка длиннее допустимых %1 знаков")
                .arg(TDraftJson::MaxStringChars);
        if (++total > TDraftJson::MaxTextChars)
            return QStringLiteral("строки в нём вместе длиннее допустимых %1 знаков")
                .arg(TDraftJson::MaxTextChars);
    }
    return QString();
}

// Code page 1251 as UTF-8, byte by byte, without a string of the whole text between.
QByteArray DraftCp1251ToUtf8(QByteArray &&ABytes)
{
    static const std::array<QByteArray, 128> high = [] {
        std::array<QByteArray, 128> table;
        for (int b = 0; b < 128; ++b) {
            const char byte = char(b + 128);
            table[size_t(b)] = Cp1251ToStr(&byte, 1).toUtf8();
        }
        return table;
    }();
    // The exact size is summed first so that the result is allocated once. A Cyrillic letter takes
    // two bytes, so a word of three grows from 3 bytes to 6.
    qsizetype size = 0;
    for (const char c : ABytes)
        size += uchar(c) < 0x80 ? 1 : high[uchar(c) - 0x80].size();
    if (size == ABytes.size())
        return std::move(ABytes); // ASCII: the same bytes
    QByteArray utf8;
    utf8.reserve(size);
    for (const char c : ABytes) {
        if (uchar(c) < 0x80)
            utf8 += c;
        else
            utf8 += high[uchar(c) - 0x80];
    }
    return utf8;
}

} // namespace

bool TDraftJson::Parse(const QString &AText)
{
    FBuffer = AText.toUtf8();
    return ParseBuffer(0, false);
}

bool TDraftJson::ParseFile(QByteArray ABytes)
{
    // Cleared before anything can fail, so that a refusal below leaves no older tree behind,
    // pointing into a buffer that has changed.
    FRoot = TValue();
    FRefusal.clear();
    FBuffer.clear();
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(ABytes);
    if (encoding == QStringConverter::Utf8) {
        FBuffer = std::move(ABytes);
        return ParseBuffer(3, false); // after the byte-order mark
    }
    if (encoding) {
        FBuffer = DraftFileText(ABytes).toUtf8();
        return ParseBuffer(0, false);
    }
    FRefusal = DraftJsonStringsOverLimits(ABytes, false);
    if (!FRefusal.isEmpty())
        return false;
    FBuffer = DraftCp1251ToUtf8(std::move(ABytes));
    return ParseBuffer(0, true);
}

bool TDraftJson::ParseBuffer(qsizetype AStart, bool AMeasured)
{
    FRoot = TValue();
    FRefusal.clear();
    if (!AMeasured)
        FRefusal = DraftJsonStringsOverLimits(QByteArrayView(FBuffer).sliced(AStart), true);
    if (!FRefusal.isEmpty())
        return false;
    // The parse writes decoded strings over the text, so the buffer must not be shared with
    // another QByteArray, whose content would change with it.
    FBuffer.detach();
    rapidjson::InsituStringStream stream(FBuffer.data() + AStart);
    rapidjson::Reader reader;
    TDraftJsonBuilder builder;
    // With this flag the reader stops right after the first value, which leaves the check for
    // trailing text to the lines below.
    if (reader.Parse<rapidjson::kParseInsituFlag | rapidjson::kParseStopWhenDoneFlag>(stream, builder)
            .IsError()) {
        FRefusal = builder.Refusal;
        return false;
    }
    // Only blanks may follow the value.
    rapidjson::SkipWhitespace(stream);
    // A zero byte inside the text looks like its end, so the position is compared with the length
    // as well.
    if (stream.Peek() != '\0' || qsizetype(stream.Tell()) != FBuffer.size() - AStart)
        return false;
    FRoot = std::move(builder.Root);
    return true;
}

bool TDraftJson::SameKey(const char *AName, unsigned ALength, const char *AKey)
{
    // Letters outside ASCII must match exactly. Both names must also end together: ROOM against
    // ROOMS stops at 4 with an S left over and fails.
    unsigned i = 0;
    for (; i < ALength && AKey[i] != 0; ++i) {
        char a = AName[i], b = AKey[i];
        if (a >= 'a' && a <= 'z')
            a = char(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = char(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return i == ALength && AKey[i] == 0;
}

const TDraftJson::TValue *TDraftJson::Find(const TValue &AObject, const char *AKey)
{
    if (!AObject.IsObject())
        return nullptr;
    for (const TValue &member : AObject.Items)
        if (SameKey(member.Name, member.NameLength, AKey))
            return &member;
    return nullptr;
}

const TDraftJson::TValue *TDraftJson::FindArray(const TValue &AObject, const char *AKey)
{
    // Just the first member of that name is looked at; when it is no array, a later one of the
    // same name is not tried.
    const TValue *value = Find(AObject, AKey);
    return value != nullptr && value->IsArray() ? value : nullptr;
}

const TDraftJson::TValue *TDraftJson::FindObject(const TValue &AObject, const char *AKey)
{
    const TValue *value = Find(AObject, AKey);
    return value != nullptr && value->IsObject() ? value : nullptr;
}

std::optional<QString> TDraftJson::RawText(const TValue &AValue)
{
    if (AValue.Kind == TValue::jString)
        return QString::fromUtf8(AValue.Text, qsizetype(AValue.Length));
    // The shortest digits that read back as the same number: 3.0 gives "3" and 0.1 gives "0.1".
    if (AValue.Kind == TValue::jNumber)
        return QString::number(AValue.Number, 'g', QLocale::FloatingPointShortest);
    return std::nullopt;
}

double TDraftJson::Number(const TValue &AValue)
{
    if (AValue.Kind == TValue::jNumber)
        return std::isfinite(AValue.Number) ? AValue.Number : 0;
    // A number written as a string is accepted too: "2.5" gives 2.5, while "2,5" does not read and
    // gives 0.
    const std::optional<QString> text = RawText(AValue);
    return text ? DraftNumber(*text).value_or(0) : 0;
}

int TDraftJson::Integer(const TValue &AValue)
{
    const std::int64_t value = Trunc(Number(AValue));
    // Clamped, not wrapped: 3000000000 becomes 2147483647.
    return int(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int TDraftJson::Code(const TValue &AValue)
{
    // A JSON number goes the same way and loses its first digit, so 12 gives 2.
    const std::optional<QString> text = RawText(AValue);
    if (!text || text->size() < 2)
        return 0;
    int value = 0;
    return TryStrToInt(text->mid(1), value) ? value : 0;
}

QString DraftFileText(const QByteArray &ABytes)
{
    if (auto encoding = QStringConverter::encodingForData(ABytes)) {
        QStringDecoder decoder(*encoding, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(ABytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return Cp1251ToStr(ABytes);
}

std::optional<double> DraftNumber(const QString &AText)
{
    // Characters outside Latin-1 become question marks, which from_chars rejects. It takes no
    // leading plus either, hence the removal.
    QByteArray bytes = AText.trimmed().toLatin1();
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    if (bytes.isEmpty())
        return std::nullopt;
    double value = 0;
    const char *end = bytes.constData() + bytes.size();
    const auto [ptr, ec] = std::from_chars(bytes.constData(), end, value);
    // The whole text must be used up, and "inf" and "nan", which from_chars reads, are refused.
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}
