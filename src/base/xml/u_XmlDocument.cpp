#include "base/xml/u_XmlDocument.h"

#include "base/AtomicFile.h"
#include "base/FileUtils.h"
#include "base/u_Errors.h"
#include "base/xml/u_XmlValues.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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

// ---- What a document may become ----------------------------------------------------------------

// Named, not anonymous: the unity build puts this file beside others with helpers of these names.
namespace xmlmeasure {

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * 1024;

// A size as a user reads it, rounded up so that a value just over a limit never reads as the limit.
QString SizeText(qint64 ABytes)
{
    if (ABytes >= MiB)
        return QStringLiteral("%1 МБ").arg((ABytes + MiB - 1) / MiB);
    if (ABytes >= KiB)
        return QStringLiteral("%1 КБ").arg((ABytes + KiB - 1) / KiB);
    return QStringLiteral("%1 байт").arg(ABytes);
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the name (ALength bytes) matches APattern in any letter case; a pattern starting or
// ending with "*" matches names ending or starting with the rest.
bool NameMatches(const char *AName, size_t ALength, const char *APattern)
{
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : int(c); };
    const auto same = [&](const char *A, const char *B, size_t ACount) {
        for (size_t i = 0; i < ACount; ++i)
            if (lower(static_cast<unsigned char>(A[i])) != lower(static_cast<unsigned char>(B[i])))
                return false;
        return true;
    };
    size_t length = std::strlen(APattern);
    if (length > 0 && APattern[0] == '*') {
        --length;
        return ALength >= length && same(AName + ALength - length, APattern + 1, length);
    }
    if (length > 0 && APattern[length - 1] == '*') {
        --length;
        return ALength >= length && same(AName, APattern, length);
    }
    return ALength == length && same(AName, APattern, length);
}

class TXmlMeasure {
public:
    TXmlMeasure(const char *AData, size_t ASize, const TXmlLimits &ALimits)
        : P(AData), End(AData + ASize), L(ALimits),
          MaxNodes(ALimits.MaxNodes > 0 ? ALimits.MaxNodes : std::numeric_limits<qint64>::max()),
          MaxValue(ALimits.MaxValueBytes > 0 ? ALimits.MaxValueBytes : qint64(ASize))
    {
    }

    QString Run()
    {
        Open.reserve(64);
        while (P < End) {
            const auto *lt = static_cast<const char *>(std::memchr(P, '<', size_t(End - P)));
            const char *textEnd = lt != nullptr ? lt : End;
            if (textEnd > P) {
                if (!AddNode() || !AddText(textEnd - P))
                    return Reason;
            }
            if (lt == nullptr)
                break;
            P = lt;
            if (!Markup())
                return Reason;
        }
        return Reason;
    }

private:
    struct TOpen {
        const char *Name;
        size_t Length;
        qint64 Text;
        qint64 Max; // -1 until asked
    };

    qint64 ValueLimit(const char *AName, size_t ALength) const
    {
        for (const char *name : L.LongValueNames)
            if (NameMatches(AName, ALength, name))
                return std::max(MaxValue, L.MaxLongValueBytes);
        return MaxValue;
    }

    bool AddNode(qint64 ACount = 1)
    {
        Nodes += ACount;
        if (Nodes <= MaxNodes)
            return true;
        Reason = QStringLiteral("в документе больше %1 узлов XML").arg(MaxNodes);
        return false;
    }

    bool ValueWithin(const char *AName, size_t ALength, qint64 ASize, qint64 AMax)
    {
        if (ASize <= AMax)
            return true;
        Reason = QStringLiteral("значение «%1» размером %2 больше допустимых %3")
                     .arg(QString::fromUtf8(AName, qsizetype(std::min<size_t>(ALength, 64))), SizeText(ASize),
                          SizeText(AMax));
        return false;
    }

    // Text inside the innermost open element (outside the root it is blanks or an error).
    bool AddText(qint64 ASize)
    {
        if (Open.empty())
            return true;
        TOpen &open = Open.back();
        open.Text += ASize;
        if (open.Text <= MaxValue)
            return true;
        // Only a long text asks whether its element may have one.
        if (open.Max < 0)
            open.Max = ValueLimit(open.Name, open.Length);
        return ValueWithin(open.Name, open.Length, open.Text, open.Max);
    }

    // The first '>', quote or '=' at or after AFrom; End when there is none.
    const char *NextInTag(const char *AFrom) const
    {
        const char *c = AFrom;
#if defined(__SSE2__)
        const __m128i gt = _mm_set1_epi8('>'), dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\''),
                      eq = _mm_set1_epi8('=');
        for (; End - c >= 16; c += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c));
            const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, dq)),
                                             _mm_or_si128(_mm_cmpeq_epi8(v, sq), _mm_cmpeq_epi8(v, eq)));
            if (const int mask = _mm_movemask_epi8(hit))
                return c + __builtin_ctz(unsigned(mask));
        }
#endif
        for (; c < End; ++c)
            if (*c == '>' || *c == '"' || *c == '\'' || *c == '=')
                return c;
        return End;
    }

    // The first AText at or after AFrom; nullptr when there is none.
    const char *Find(const char *AFrom, std::string_view AText) const
    {
        if (AFrom >= End)
            return nullptr;
        return static_cast<const char *>(memmem(AFrom, size_t(End - AFrom), AText.data(), AText.size()));
    }

    bool StartsWith(std::string_view AText) const
    {
        return size_t(End - P) >= AText.size() && std::memcmp(P, AText.data(), AText.size()) == 0;
    }

    // What follows cannot be measured (an unclosed tag, comment or section): every "<" could still
    // start an element with a piece of text and every "=" an attribute, as far as a lenient parser
    // got before it failed.
    bool Rest()
    {
        qint64 count = 0;
        for (const char *c = P; c < End; ++c)
            count += *c == '<' ? 2 : *c == '=' ? 1 : 0;
        P = End;
        return AddNode(count);
    }

    // P at a "<".
    bool Markup()
    {
        if (End - P < 2)
            return Rest();
        const char kind = P[1];
        if (kind == '?') {
            const char *end = Find(P + 2, "?>");
            if (end == nullptr)
                return Rest();
            P = end + 2;
            return AddNode();
        }
        if (kind == '!') {
            if (StartsWith("<!--")) {
                const char *end = Find(P + 4, "-->");
                if (end == nullptr)
                    return Rest();
                P = end + 3;
                return AddNode();
            }
            if (StartsWith("<![CDATA[")) {
                const char *end = Find(P + 9, "]]>");
                if (end == nullptr)
                    return Rest();
                const qint64 size = end - (P + 9);
                P = end + 3;
                return AddNode() && AddText(size);
            }
            return Declaration();
        }
        if (kind == '/') {
            const auto *end = static_cast<const char *>(std::memchr(P, '>', size_t(End - P)));
            if (end == nullptr)
                return Rest();
            if (!Open.empty())
                Open.pop_back();
            P = end + 1;
            return true;
        }
        return StartTag();
    }

    // "<!DOCTYPE ...>" and the like: to the ">" outside brackets, quotes and comments.
    bool Declaration()
    {
        int brackets = 0;
        for (const char *c = P + 2; c < End; ++c) {
            if (*c == '"' || *c == '\'') {
                const auto *q = static_cast<const char *>(std::memchr(c + 1, *c, size_t(End - c - 1)));
                if (q == nullptr)
                    break;
                c = q;
            } else if (*c == '<' && End - c >= 4 && std::memcmp(c, "<!--", 4) == 0) {
                const char *end = Find(c + 4, "-->");
                if (end == nullptr)
                    break;
                c = end + 2;
            } else if (*c == '[') {
                ++brackets;
            } else if (*c == ']') {
                brackets = std::max(0, brackets - 1);
            } else if (*c == '>' && brackets == 0) {
                P = c + 1;
                return AddNode();
            }
        }
        return Rest();
    }

    // A start tag: the name, then to the ">" outside quoted values; each "=" outside them an
    // attribute.
    bool StartTag()
    {
        const char *name = P + 1;
        const char *c = name;
        while (c < End && !IsSpace(*c) && *c != '/' && *c != '>')
            ++c;
        const size_t nameLength = size_t(c - name);
        if (!AddNode())
            return false;
        if (qsizetype(Open.size()) + 1 > L.MaxDepth && L.MaxDepth > 0) {
            Reason = QStringLiteral("вложенность элементов XML глубже допустимых %1 уровней").arg(L.MaxDepth);
            return false;
        }
        const char *attrName = nullptr;
        size_t attrLength = 0;
        for (; (c = NextInTag(c)) < End; ++c) {
            const char ch = *c;
            if (ch == '>') {
                if (c[-1] != '/')
                    Open.push_back(TOpen{name, nameLength, 0, -1});
                P = c + 1;
                return true;
            }
            if (ch == '"' || ch == '\'') {
                const auto *q = static_cast<const char *>(std::memchr(c + 1, ch, size_t(End - c - 1)));
                if (q == nullptr)
                    break;
                const qint64 size = q - c - 1;
                if (size > MaxValue) {
                    const qint64 max = attrName != nullptr ? ValueLimit(attrName, attrLength) : MaxValue;
                    if (!ValueWithin(attrName != nullptr ? attrName : name,
                                     attrName != nullptr ? attrLength : nameLength, size, max))
                        return false;
                }
                c = q;
            } else if (ch == '=') {
                if (!AddNode())
                    return false;
                // The attribute's name: the word before the "=".
                const char *e = c;
                while (e > name && IsSpace(e[-1]))
                    --e;
                const char *b = e;
                while (b > name && !IsSpace(b[-1]) && b[-1] != '"' && b[-1] != '\'')
                    --b;
                attrName = b;
                attrLength = size_t(e - b);
            }
        }
        P = name;
        return Rest();
    }

    const char *P;
    const char *End;
    const TXmlLimits &L;
    const qint64 MaxNodes;
    const qint64 MaxValue;
    qint64 Nodes = 0;
    std::vector<TOpen> Open;
    QString Reason;
};

} // namespace xmlmeasure

const TXmlLimits &XmlDefaultLimits()
{
    static const TXmlLimits limits{256 * xmlmeasure::MiB, 4'000'000, 256, 0, {}, 0};
    return limits;
}

QString XmlOverLimits(const char *AData, size_t ASize, const TXmlLimits &ALimits)
{
    if (ALimits.MaxBytes > 0 && qint64(ASize) > ALimits.MaxBytes)
        return QStringLiteral("документ размером %1 больше допустимых %2")
            .arg(xmlmeasure::SizeText(qint64(ASize)), xmlmeasure::SizeText(ALimits.MaxBytes));
    // The parser reads UTF-16 and UTF-32 too. Their markup is all ASCII, so they are measured as a
    // copy of one byte a code unit, any other character standing as "x" (values then count
    // characters rather than bytes).
    const auto *b = reinterpret_cast<const unsigned char *>(AData);
    const auto starts = [&](std::initializer_list<unsigned char> ABytes) {
        return ASize >= ABytes.size() && std::equal(ABytes.begin(), ABytes.end(), b);
    };
    int unit = 1;
    bool bigEndian = false;
    if (starts({0xFF, 0xFE, 0, 0}) || starts({0x3C, 0, 0, 0}))
        unit = 4;
    else if (starts({0xFF, 0xFE}) || starts({0x3C, 0}))
        unit = 2;
    if (starts({0, 0, 0xFE, 0xFF}) || starts({0, 0, 0, 0x3C})) {
        unit = 4;
        bigEndian = true;
    } else if (starts({0xFE, 0xFF}) || starts({0, 0x3C})) {
        unit = 2;
        bigEndian = true;
    }
    if (unit > 1) {
        std::string narrow(ASize / size_t(unit), 'x');
        for (size_t i = 0; i < narrow.size(); ++i) {
            const unsigned char *u = b + i * size_t(unit);
            quint32 value = 0;
            for (int k = 0; k < unit; ++k)
                value |= quint32(u[bigEndian ? unit - 1 - k : k]) << (8 * k);
            if (value < 0x80)
                narrow[i] = char(value);
        }
        return xmlmeasure::TXmlMeasure(narrow.data(), narrow.size(), ALimits).Run();
    }
    return xmlmeasure::TXmlMeasure(AData, ASize, ALimits).Run();
}

QString XmlParseWithin(pugi::xml_document &ADoc, const char *AData, size_t ASize, unsigned AFlags,
                       const TXmlLimits &ALimits)
{
    ADoc.reset();
    if (QString reason = XmlOverLimits(AData, ASize, ALimits); !reason.isEmpty())
        return reason;
    const pugi::xml_parse_result result = ADoc.load_buffer(AData, ASize, AFlags, pugi::encoding_auto);
    if (!result || !ADoc.document_element()) {
        ADoc.reset();
        return QStringLiteral("ошибка разбора XML (позиция %1): %2")
            .arg(result.offset)
            .arg(XmlParseErrorText(result));
    }
    return QString();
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
    WriteFileAtomically(AFileName, [&ADoc](QIODevice &AFile) {
        TDeviceWriter writer(AFile);
        ADoc.save(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
        return writer.Ok;
    });
}

QString XmlParseErrorText(const pugi::xml_parse_result &AResult)
{
    switch (AResult.status) {
    case pugi::status_ok:
        return QStringLiteral("нет корневого элемента");
    case pugi::status_file_not_found:
    case pugi::status_io_error:
        return QStringLiteral("файл не удалось прочитать");
    case pugi::status_out_of_memory:
        return QStringLiteral("недостаточно памяти");
    case pugi::status_no_document_element:
        return QStringLiteral("нет корневого элемента");
    case pugi::status_end_element_mismatch:
        return QStringLiteral("закрывающий тег не соответствует открывающему");
    case pugi::status_unrecognized_tag:
    case pugi::status_bad_start_element:
    case pugi::status_bad_end_element:
        return QStringLiteral("неверный тег");
    case pugi::status_bad_attribute:
        return QStringLiteral("неверный атрибут");
    case pugi::status_bad_pcdata:
    case pugi::status_bad_cdata:
    case pugi::status_bad_comment:
    case pugi::status_bad_pi:
    case pugi::status_bad_doctype:
        return QStringLiteral("неверная разметка");
    default:
        return QStringLiteral("неверная разметка");
    }
}

void XmlParseDocument(pugi::xml_document &ADoc, const QByteArray &AData, const TXmlLimits &ALimits)
{
    // The default flags leave DOCTYPE unprocessed and expand only the predefined and numeric
    // character references; nothing outside the text is ever fetched.
    if (const QString reason = XmlOverLimits(AData.constData(), size_t(AData.size()), ALimits);
        !reason.isEmpty()) {
        ADoc.reset();
        throw EQvError(QStringLiteral("Документ XML не прочитан: %1.").arg(reason));
    }
    const pugi::xml_parse_result result =
        ADoc.load_buffer(AData.constData(), size_t(AData.size()), pugi::parse_default, pugi::encoding_auto);
    if (!result || !ADoc.document_element())
        throw EQvError(QStringLiteral("Ошибка разбора XML (позиция %1): %2")
                           .arg(result.offset)
                           .arg(XmlParseErrorText(result)));
}

namespace {

// The file's text read into a buffer the parser owns (so it is never copied) and parsed in place
// within the limits; the reason it is refused, in Russian and without the file's name. AParseError
// tells a text that is not well-formed from the other refusals.
QString LoadWithin(pugi::xml_document &ADoc, const QString &AFileName, const TXmlLimits &ALimits,
                   bool &AParseError)
{
    AParseError = false;
    ADoc.reset();
    const QFileInfo info(AFileName);
    if (info.exists() && !info.isFile())
        return QStringLiteral("это не обычный файл");
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("файл не удалось открыть");
    const qint64 size = file.size();
    if (ALimits.MaxBytes > 0 && size > ALimits.MaxBytes)
        return FileTooLargeText(size, ALimits.MaxBytes);
    void *buffer = pugi::get_memory_allocation_function()(size_t(std::max<qint64>(size, 1)));
    if (buffer == nullptr)
        return QStringLiteral("недостаточно памяти");
    if (file.read(static_cast<char *>(buffer), size) != size) {
        pugi::get_memory_deallocation_function()(buffer);
        return QStringLiteral("файл не удалось прочитать");
    }
    if (QString reason = XmlOverLimits(static_cast<const char *>(buffer), size_t(size), ALimits);
        !reason.isEmpty()) {
        pugi::get_memory_deallocation_function()(buffer);
        return reason;
    }
    const pugi::xml_parse_result result =
        ADoc.load_buffer_inplace_own(buffer, size_t(size), pugi::parse_default, pugi::encoding_auto);
    if (!result || !ADoc.document_element()) {
        AParseError = true;
        return QStringLiteral("Ошибка разбора XML (позиция %1): %2")
            .arg(result.offset)
            .arg(XmlParseErrorText(result));
    }
    return QString();
}

} // namespace

QString XmlLoadWithin(pugi::xml_document &ADoc, const QString &AFileName, const TXmlLimits &ALimits)
{
    bool parseError = false;
    QString reason = LoadWithin(ADoc, AFileName, ALimits, parseError);
    if (parseError)
        reason[0] = reason[0].toLower();
    return reason;
}

void XmlLoadDocument(pugi::xml_document &ADoc, const QString &AFileName, const TXmlLimits &ALimits)
{
    bool parseError = false;
    const QString reason = LoadWithin(ADoc, AFileName, ALimits, parseError);
    if (reason.isEmpty())
        return;
    if (parseError)
        throw EQvError(QStringLiteral("Файл \"%1\" повреждён. %2").arg(AFileName, reason));
    throw EQvError(QStringLiteral("Файл \"%1\" не прочитан: %2.").arg(AFileName, reason));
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

    // The marks of the 64 bytes from AAt (fewer at the end of the text): bit k set where byte
    // AAt + k is '<', '>', '"' or '\''.
    struct TMarks {
        quint64 Lt = 0, Gt = 0, Dq = 0, Sq = 0;
    };
    TMarks MarksAt(qint64 AAt) const
    {
        TMarks m;
#if defined(__SSE2__)
        if (Size - AAt >= 64) {
            const auto bits = [&](char AChar) {
                const __m128i c = _mm_set1_epi8(AChar);
                quint64 result = 0;
                for (int k = 0; k < 4; ++k) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Data + AAt + 16 * k));
                    result |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c)))) << (16 * k);
                }
                return result;
            };
            m.Lt = bits('<');
            m.Gt = bits('>');
            m.Dq = bits('"');
            m.Sq = bits('\'');
            return m;
        }
#endif
        const qint64 n = std::min<qint64>(64, Size - AAt);
        for (qint64 k = 0; k < n; ++k) {
            const quint64 bit = quint64(1) << k;
            switch (Data[AAt + k]) {
            case '<':
                m.Lt |= bit;
                break;
            case '>':
                m.Gt |= bit;
                break;
            case '"':
                m.Dq |= bit;
                break;
            case '\'':
                m.Sq |= bit;
                break;
            default:
                break;
            }
        }
        return m;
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

TXmlFileChildren::TXmlFileChildren(const QString &AFileName, const TXmlLimits &ALimits)
    : d(std::make_unique<TImpl>(AFileName)), FLimits(ALimits)
{
}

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
                if (!encoding.empty() && !XmlSameName(encoding.c_str(), "utf-8") &&
                    !XmlSameName(encoding.c_str(), "utf8"))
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

    // One pass over the root's content, 64 bytes at a time. Markup starts at a '<', which
    // neither text nor a well-formed quoted value holds; comments, CDATA sections and processing
    // instructions are stepped over whole; inside a tag only an unquoted '>' ends it. The depth
    // of the elements tells where each child ends. An end tag whose name does not match its
    // start is left to Parse, which refuses the child's text.
    enum class TState { Text, Tag, EndTag };
    TState state = TState::Text;
    char quote = 0; // the quote of the value the scan is in, inside a tag
    int depth = 0;
    qint64 tagStart = 0;
    qint64 childStart = 0;
    std::string name;
    // A start tag has ended with the '>' at AAt.
    const auto startTagEnded = [&](qint64 AAt) {
        const bool emptyTag = text.Data[AAt - 1] == '/';
        if (depth == 0) {
            name = text.NameAt(tagStart + 1);
            if (name.empty())
                return false;
            childStart = tagStart;
            if (emptyTag)
                FChildren.push_back(TChild{std::move(name), childStart, AAt + 1 - childStart});
            else
                depth = 1;
        } else if (!emptyTag) {
            ++depth;
        }
        return true;
    };
    while (i < text.Size) {
        __builtin_prefetch(text.Data + std::min(i + 1024, text.Size - 1));
        const TTextScan::TMarks marks = text.MarksAt(i);
        qint64 next = i + 64; // where the next block starts
        for (int pos = 0; pos < 64;) {
            const quint64 ahead = ~quint64(0) << pos;
            if (state == TState::Text) {
                const quint64 lt = marks.Lt & ahead;
                if (lt == 0)
                    break;
                const qint64 at = i + __builtin_ctzll(lt);
                if (at + 1 >= text.Size)
                    return false;
                const char kind = text.Data[at + 1];
                if (kind == '!' || kind == '?') {
                    qint64 after = -1;
                    if (kind == '?')
                        after = text.After(at + 2, "?>");
                    else if (text.StartsWith(at, "<!--"))
                        after = text.After(at + 4, "-->");
                    else if (text.StartsWith(at, "<![CDATA["))
                        after = text.After(at + 9, "]]>");
                    if (after < 0)
                        return false;
                    next = after;
                    break;
                }
                if (kind == '/') {
                    if (depth == 0)
                        return text.NameAt(at + 2) == root && !FChildren.empty();
                    state = TState::EndTag;
                    pos = int(at - i) + 2;
                } else {
                    state = TState::Tag;
                    quote = 0;
                    tagStart = at;
                    pos = int(at - i) + 1;
                }
            } else if (state == TState::EndTag) {
                const quint64 gt = marks.Gt & ahead;
                if (gt == 0)
                    break;
                const qint64 at = i + __builtin_ctzll(gt);
                if (--depth == 0)
                    FChildren.push_back(TChild{std::move(name), childStart, at + 1 - childStart});
                state = TState::Text;
                pos = int(at - i) + 1;
            } else {
                const quint64 ends = (marks.Lt | marks.Gt) & ahead;
                const quint64 dq = marks.Dq & ahead;
                const quint64 sq = marks.Sq & ahead;
                qint64 at = -1;
                if ((sq == 0 && quote != '\'') || (dq == 0 && quote != '"')) {
                    // One kind of quote in play: the bytes inside quoted values (opening quote
                    // included) are those after an odd number of quotes.
                    const quint64 quotes = sq == 0 && quote != '\'' ? dq : sq;
                    quint64 inside = quotes;
                    for (int shift = 1; shift < 64; shift *= 2)
                        inside ^= inside << shift;
                    if (quote != 0)
                        inside = ~inside;
                    if (const quint64 open = ends & ~inside)
                        at = i + __builtin_ctzll(open);
                    else if (inside >> 63 == 0)
                        quote = 0;
                    else if (quotes != 0)
                        quote = text.Data[i + 63 - __builtin_clzll(quotes)];
                } else {
                    // Both kinds: mark by mark.
                    for (quint64 m = ends | dq | sq; m != 0 && at < 0; m &= m - 1) {
                        const qint64 k = i + __builtin_ctzll(m);
                        const char c = text.Data[k];
                        if (quote != 0) {
                            if (c == quote)
                                quote = 0;
                        } else if (c == '"' || c == '\'') {
                            quote = c;
                        } else {
                            at = k;
                        }
                    }
                }
                if (at < 0)
                    break;
                if (text.Data[at] == '<' || !startTagEnded(at))
                    return false;
                state = TState::Text;
                pos = int(at - i) + 1;
            }
        }
        i = next;
    }
    return false;
}

int TXmlFileChildren::Find(const char *AName) const
{
    int folded = -1;
    for (size_t i = 0; i < FChildren.size(); ++i) {
        if (FChildren[i].Name == AName)
            return int(i);
        if (folded < 0 && XmlSameName(FChildren[i].Name.c_str(), AName))
            folded = int(i);
    }
    return folded;
}

bool TXmlFileChildren::Parse(int AIndex, TParsed &AInto) const
{
    const TChild &child = FChildren.at(size_t(AIndex));
    AInto.Doc.reset();
    // Measured where it lies, before any copy of it is made.
    if (const QString reason = XmlOverLimits(d->Data + child.Offset, size_t(child.Size), FLimits);
        !reason.isEmpty())
        throw EQvError(
            QStringLiteral("Элемент «%1» не прочитан: %2.").arg(QString::fromStdString(child.Name), reason));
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
        : File(AFileName), Writer(File.Device()), Stream(true, [this](const char *AData, size_t ASize) {
              Writer.write(AData, ASize);
              if (!Writer.Ok)
                  Fail();
          })
    {
    }
    TAtomicFile File;
    TDeviceWriter Writer;
    TXmlStream Stream;

    [[noreturn]] void Fail()
    {
        // A short write without a device error would still commit: drop what was written first.
        if (static_cast<QFileDevice &>(File.Device()).error() == QFileDevice::NoError)
            File.Discard();
        File.Commit(); // refused; it keeps the reason
        throw EQvError(File.Message());
    }
};

TXmlFileWriter::TXmlFileWriter(const QString &AFileName) : d(std::make_unique<TImpl>(AFileName))
{
    if (!d->File.Open())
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
    if (!d->File.Commit())
        throw EQvError(d->File.Message());
}
