#include "base/xml/u_XmlDocument.h"

#include "base/AtomicFile.h"
#include "base/FileUtils.h"
#include "base/u_Errors.h"
#include "base/xml/u_XmlValues.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QV_XML_WIDE_MARKS 1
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

inline bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

inline bool IsNameEnd(char c)
{
    return IsSpace(c) || c == '/' || c == '>';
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

// The number of bits set: by the instruction where the caller is compiled for it (IsWide), else
// without the library call the baseline instruction set needs.
template <bool IsWide = false> inline int BitCount(quint64 A)
{
    if constexpr (IsWide)
        return __builtin_popcountll(A);
    A -= (A >> 1) & 0x5555555555555555ULL;
    A = (A & 0x3333333333333333ULL) + ((A >> 2) & 0x3333333333333333ULL);
    A = (A + (A >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((A * 0x0101010101010101ULL) >> 56);
}

// The bits at and after each set bit of AMarks up to the next one: set after an odd number of marks.
inline quint64 PrefixXor(quint64 AMarks)
{
    for (int shift = 1; shift < 64; shift *= 2)
        AMarks ^= AMarks << shift;
    return AMarks;
}

// The marks of the 64 bytes from AAt (fewer at the end of the text): bit k set where byte AAt + k
// is the character, or in Text where it is no blank (space, tab, CR or LF) and lies in the text;
// DqInside is PrefixXor(Dq).
struct TMarks {
    quint64 Lt, Gt, Dq, Sq, Text, DqInside;
};

inline TMarks MarksAt(const char *AData, qint64 AAt, qint64 ASize)
{
#if defined(__SSE2__)
    if (ASize - AAt >= 64) {
        quint64 lt = 0, gt = 0, dq = 0, sq = 0, blank = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(AData + AAt + 16 * k));
            const auto bits = [&](__m128i AEqual) {
                return quint64(unsigned(_mm_movemask_epi8(AEqual))) << (16 * k);
            };
            lt |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
            gt |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
            dq |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
            sq |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
            // A tab and a CR are the bytes that read as a CR with bit 2 set.
            blank |= bits(_mm_or_si128(
                _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(4)), _mm_set1_epi8('\r')),
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))));
        }
        return TMarks{lt, gt, dq, sq, ~blank, dq != 0 ? PrefixXor(dq) : 0};
    }
#endif
    TMarks m{0, 0, 0, 0, 0, 0};
    const qint64 n = std::min<qint64>(64, ASize - AAt);
    for (qint64 k = 0; k < n; ++k) {
        const quint64 bit = quint64(1) << k;
        switch (AData[AAt + k]) {
        case '<':
            m.Lt |= bit;
            break;
        case '>':
            m.Gt |= bit;
            m.Text |= bit;
            break;
        case '"':
            m.Dq |= bit;
            m.Text |= bit;
            break;
        case '\'':
            m.Sq |= bit;
            m.Text |= bit;
            break;
        case ' ':
        case '\t':
        case '\r':
        case '\n':
            break;
        default:
            m.Text |= bit;
            break;
        }
    }
    m.DqInside = PrefixXor(m.Dq);
    return m;
}

#if defined(QV_XML_WIDE_MARKS)
// The same marks of the 64 bytes from AData, 32 at a time, where the processor has the instructions
// (WideMarks): the scan spends most of its time on them. The bytes compared with are read from
// memory, each with its compare.
struct alignas(32) TWideBytes {
    char Bytes[32];
};
constexpr TWideBytes WideBytes(char AByte)
{
    TWideBytes bytes{};
    for (char &b : bytes.Bytes)
        b = AByte;
    return bytes;
}
inline constexpr TWideBytes WideLt = WideBytes('<'), WideGt = WideBytes('>'), WideDq = WideBytes('"'),
                            WideSq = WideBytes('\''), WideCr = WideBytes('\r'), WideLf = WideBytes('\n'),
                            WideSpace = WideBytes(' '), WideFour = WideBytes(4);
__attribute__((target("avx2,pclmul"))) inline __m256i WideLoad(const TWideBytes &ABytes)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i *>(ABytes.Bytes));
}
__attribute__((target("avx2,pclmul"))) inline quint64 WideBits(__m256i ALow, __m256i AHigh)
{
    return quint64(unsigned(_mm256_movemask_epi8(ALow))) | quint64(unsigned(_mm256_movemask_epi8(AHigh)))
                                                               << 32;
}
__attribute__((target("avx2,pclmul"))) inline __m256i WideBlank(__m256i AV)
{
    return _mm256_or_si256(
        _mm256_cmpeq_epi8(_mm256_or_si256(AV, WideLoad(WideFour)), WideLoad(WideCr)),
        _mm256_or_si256(_mm256_cmpeq_epi8(AV, WideLoad(WideLf)), _mm256_cmpeq_epi8(AV, WideLoad(WideSpace))));
}
__attribute__((target("avx2,pclmul"))) inline TMarks WideMarksAt(const char *AData)
{
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(AData));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(AData + 32));
    const __m256i lt = WideLoad(WideLt), gt = WideLoad(WideGt), dq = WideLoad(WideDq), sq = WideLoad(WideSq);
    TMarks m;
    m.Lt = WideBits(_mm256_cmpeq_epi8(lo, lt), _mm256_cmpeq_epi8(hi, lt));
    m.Gt = WideBits(_mm256_cmpeq_epi8(lo, gt), _mm256_cmpeq_epi8(hi, gt));
    m.Dq = WideBits(_mm256_cmpeq_epi8(lo, dq), _mm256_cmpeq_epi8(hi, dq));
    m.Sq = WideBits(_mm256_cmpeq_epi8(lo, sq), _mm256_cmpeq_epi8(hi, sq));
    m.Text = ~WideBits(WideBlank(lo), WideBlank(hi));
    // The prefix XOR is a carry-less product with all ones.
    m.DqInside = quint64(_mm_cvtsi128_si64(
        _mm_clmulepi64_si128(_mm_cvtsi64_si128(qint64(m.Dq)), _mm_set1_epi8(char(0xFF)), 0)));
    return m;
}
#endif

std::atomic<bool> WideAllowed{true};

// Whether WideMarksAt may be used here.
bool WideMarks()
{
#if defined(QV_XML_WIDE_MARKS)
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul");
    return wide && WideAllowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// One pass over a text, 64 bytes at a time: the marks of a block tell where markup starts ('<',
// which neither text nor a well-formed quoted value holds), where a tag ends (an unquoted '>'),
// its attributes and their values (between quotes, one attribute to each opening quote) and the
// text that is not blank; comments, CDATA sections, instructions and declarations are stepped over
// whole. What it counts is what the parser builds: elements, attributes, pieces of text that are
// not blank, comments and instructions.
// Measured alone (Measure), the text is one document. Split, the root's children are found and
// each is measured as the document it becomes when parsed alone, the file as the root and one node
// for each child.
class TXmlScan {
public:
    TXmlScan(const char *AData, qint64 ASize, const TXmlLimits &ALimits)
        : D(AData), N(ASize), FileScope(ALimits, 0, 0)
    {
        S = &FileScope;
    }

    // The reason the text exceeds the limits; empty when it keeps to them.
    QString Measure()
    {
        const TStop stop = Run(0);
        if (stop == TStop::End)
            EndScope(FileScope, N);
        return Reason_;
    }
    // What the measured text takes once parsed.
    TXmlCost Cost() const { return TXmlCost{N + FileScope.NodeBytes, FileScope.LongValues}; }

    enum class TSplit { Done, Cannot, Over };
    // The root's children from the root's start tag at ARootAt, each held to AChildLimits; with
    // AReleaseBehind the pages of the text are handed back behind the scan (the text is a mapped
    // file). Over: Reason() says why and OverChild() names the child (empty for the file).
    TSplit Split(qint64 ARootAt, const TXmlLimits &AChildLimits,
                 std::vector<TXmlFileChildren::TChild> &AChildren, bool AReleaseBehind)
    {
        ChildLimits = &AChildLimits;
        Children = &AChildren;
        ReleaseBehind = AReleaseBehind;
        FileScope.TextCounts = false; // the split holds no text of its own
        Root = NameAt(ARootAt + 1);
        switch (Run(ARootAt)) {
        case TStop::RootEnded:
            return EndScope(FileScope, N) ? TSplit::Done : TSplit::Over;
        case TStop::Over:
            return TSplit::Over;
        default:
            return TSplit::Cannot;
        }
    }
    const QString &Reason() const { return Reason_; }
    const std::string &OverChild() const { return OverChild_; }
    // What the split's own list takes: the file's nodes at their bytes.
    qint64 SplitBytes() const { return FileScope.NodeBytes; }

private:
    // What is counted against one set of limits: the document, or the child being read.
    struct TScope {
        TScope(const TXmlLimits &ALimits, int ADepthBase, qint64 ABegin)
            : L(&ALimits),
              MaxNodes(ALimits.MaxNodes > 0 ? ALimits.MaxNodes : std::numeric_limits<qint64>::max()),
              MaxValue(ALimits.MaxValueBytes > 0 ? ALimits.MaxValueBytes
                                                 : std::numeric_limits<qint64>::max()),
              MaxValueTotal(ALimits.MaxValueTotalBytes > 0 ? ALimits.MaxValueTotalBytes
                                                           : std::numeric_limits<qint64>::max()),
              DepthLimit(ALimits.MaxDepth > 0 ? size_t(ADepthBase + ALimits.MaxDepth)
                                              : std::numeric_limits<size_t>::max()),
              Begin(ABegin)
        {
        }
        const TXmlLimits *L;
        qint64 MaxNodes;
        qint64 MaxValue;
        qint64 MaxValueTotal;
        size_t DepthLimit; // the open elements outside it and the most it may hold
        qint64 Begin;
        bool TextCounts = true; // its text is held with its tree
        qint64 Nodes = 0;
        qint64 NodeBytes = 0;
        qint64 Values = 0;
        qint64 LongValues = 0;
    };
    // An open element: where its name starts, and its text so far.
    struct TOpen {
        qint64 Name;
        qint64 Text;
    };
    enum class TStop { End, Over, Malformed, Cannot, RootEnded };

    // The length of the element's name at AAt.
    qint64 TagNameLength(qint64 AAt) const
    {
        qint64 end = AAt;
        while (end < N && !IsNameEnd(D[end]))
            ++end;
        return end - AAt;
    }
    std::string NameAt(qint64 AAt) const { return std::string(D + AAt, size_t(TagNameLength(AAt))); }

    TStop Over(const QString &AReason)
    {
        Reason_ = AReason;
        if (S != &FileScope)
            OverChild_ = NameAt(S->Begin + 1);
        return TStop::Over;
    }

    bool AddNode(qint64 ABytes)
    {
        S->NodeBytes += ABytes;
        return ++S->Nodes <= S->MaxNodes;
    }
    TStop NodesOver() { return Over(QStringLiteral("в документе больше %1 узлов XML").arg(S->MaxNodes)); }

    qint64 ValueLimit(qint64 AName, qint64 ALength) const
    {
        for (const char *name : S->L->LongValueNames)
            if (NameMatches(D + AName, size_t(ALength), name))
                return std::max(S->MaxValue, S->L->MaxLongValueBytes);
        return S->MaxValue;
    }
    qint64 NameLength(qint64 AAt) const
    {
        qint64 end = AAt;
        while (end < N && !IsNameEnd(D[end]) && D[end] != '=')
            ++end;
        return end - AAt;
    }
    TStop ValueOver(qint64 AName, qint64 ASize, qint64 AMax)
    {
        return Over(QStringLiteral("значение «%1» размером %2 больше допустимых %3")
                        .arg(QString::fromUtf8(D + AName, qsizetype(std::min<qint64>(NameLength(AName), 64))),
                             SizeText(ASize), SizeText(AMax)));
    }
    // Values together, in the scope and in the file. A value within a block of the scan is shorter
    // than XmlLongValue, so only those counted one at a time may be long.
    bool AddValue(qint64 ASize)
    {
        S->Values += ASize;
        if (ASize >= XmlLongValue) {
            S->LongValues += ASize;
            if (S != &FileScope)
                FileScope.LongValues += ASize;
        }
        if (S != &FileScope)
            FileScope.Values += ASize;
        return S->Values <= S->MaxValueTotal && FileScope.Values <= FileScope.MaxValueTotal;
    }
    TStop ValuesOver()
    {
        TScope &over = FileScope.Values > FileScope.MaxValueTotal ? FileScope : *S;
        if (&over == &FileScope)
            S = &FileScope; // the file's reason, whichever child is being read
        return Over(
            QStringLiteral("значения XML вместе больше допустимых %1").arg(SizeText(over.MaxValueTotal)));
    }

    // What the scan has met and not yet counted against the scope: in the block being read, the
    // opening quotes of attributes and the bytes of their values, each bit a byte of the block
    // (added up at the end of the block, AddBlock); since the last count, start tags, attributes
    // and the bytes of values, each shorter than XmlLongValue. Counted every few blocks, and before a
    // scope begins or ends.
    struct TPending {
        quint64 Attributes = 0;
        quint64 Values = 0;
        qint64 Elements = 0;
        qint64 AttributeCount = 0;
        qint64 ValueBytes = 0;
    };
    template <bool IsWide> static void AddBlock(TPending &APending)
    {
        APending.AttributeCount += BitCount<IsWide>(APending.Attributes);
        APending.ValueBytes += BitCount<IsWide>(APending.Values);
        APending.Attributes = 0;
        APending.Values = 0;
    }
    template <bool IsWide> TStop Count(TPending &APending)
    {
        AddBlock<IsWide>(APending);
        S->Nodes += APending.Elements + APending.AttributeCount;
        S->NodeBytes += APending.Elements * XmlNodeBytes + APending.AttributeCount * XmlAttributeBytes;
        S->Values += APending.ValueBytes;
        if (S != &FileScope)
            FileScope.Values += APending.ValueBytes;
        APending = TPending();
        if (S->Nodes > S->MaxNodes)
            return NodesOver();
        if (S->Values > S->MaxValueTotal || FileScope.Values > FileScope.MaxValueTotal)
            return ValuesOver();
        return TStop::End;
    }

    // A piece of text the parser keeps (one that is not only blanks, or a CDATA section) inside the
    // innermost open element; outside the root it is an error the parser reports.
    TStop Kept(qint64 AFrom, qint64 ATo)
    {
        if (!AddNode(XmlNodeBytes))
            return NodesOver();
        if (Depth == 0)
            return TStop::End;
        const qint64 size = ATo - AFrom;
        if (!AddValue(size))
            return ValuesOver();
        TOpen &open = Open[Depth - 1];
        open.Text += size;
        if (open.Text <= S->MaxValue)
            return TStop::End;
        // Only a long text asks whether its element may have one.
        const qint64 max = ValueLimit(open.Name, NameLength(open.Name));
        return open.Text <= max ? TStop::End : ValueOver(open.Name, open.Text, max);
    }

    // An attribute's value between AFrom and ATo in the tag at ATag.
    TStop Value(qint64 AFrom, qint64 ATo, qint64 ATag)
    {
        const qint64 size = ATo - AFrom;
        if (!AddValue(size))
            return ValuesOver();
        if (size <= S->MaxValue)
            return TStop::End;
        // The attribute's name: the word before the "=" before the opening quote.
        qint64 e = AFrom - 1;
        while (e > ATag && IsSpace(D[e - 1]))
            --e;
        if (e > ATag && D[e - 1] == '=') {
            --e;
            while (e > ATag && IsSpace(D[e - 1]))
                --e;
            qint64 name = e;
            while (name > ATag && !IsSpace(D[name - 1]) && D[name - 1] != '"' && D[name - 1] != '\'')
                --name;
            const qint64 max = ValueLimit(name, e - name);
            return size <= max ? TStop::End : ValueOver(name, size, max);
        }
        return ValueOver(ATag + 1, size, S->MaxValue);
    }

    TStop DepthOver()
    {
        return Over(
            QStringLiteral("вложенность элементов XML глубже допустимых %1 уровней").arg(S->L->MaxDepth));
    }

    void BeginChild(qint64 AAt)
    {
        ChildScope.emplace(*ChildLimits, 1, AAt);
        S = &*ChildScope;
    }
    TStop EndChild(qint64 AEnd)
    {
        TScope &child = *S;
        if (!EndScope(child, AEnd))
            return TStop::Over;
        const qint64 begin = child.Begin;
        const qint64 nameLength = TagNameLength(begin + 1);
        if (nameLength == 0)
            return TStop::Cannot;
        // Parsed alone, the child takes its text and its nodes.
        const TXmlCost cost{AEnd - begin + child.NodeBytes, child.LongValues};
        S = &FileScope;
        ChildScope.reset();
        // Its entry three times over (the list's old room and its new one, twice the size, while it
        // grows), and its name where the entry cannot hold it: charged to the file's nodes and tree
        // before the entry is made, so that a file of millions of children is refused while its
        // list is still small.
        constexpr qint64 Entry = qint64(sizeof(TXmlFileChildren::TChild));
        if (!AddNode(3 * Entry + (nameLength < Entry ? 0 : nameLength + 1)))
            return NodesOver();
        if (!TreeWithin(FileScope, 0))
            return TStop::Over;
        Children->push_back(TXmlFileChildren::TChild{std::string(D + begin + 1, size_t(nameLength)), begin,
                                                     AEnd - begin, cost});
        return TStop::End;
    }
    // Whether the tree of the scope, with AText bytes of its text, keeps to its bound.
    bool TreeWithin(const TScope &AScope, qint64 AText)
    {
        if (AScope.L->MaxTreeBytes > 0 && AText + AScope.NodeBytes > AScope.L->MaxTreeBytes) {
            Over(QStringLiteral("документ XML занял бы в памяти больше допустимых %1")
                     .arg(SizeText(AScope.L->MaxTreeBytes)));
            return false;
        }
        return true;
    }
    // The scope's text ends at AEnd: its size and its tree.
    bool EndScope(TScope &AScope, qint64 AEnd)
    {
        const qint64 text = AScope.TextCounts ? AEnd - AScope.Begin : 0;
        if (AScope.L->MaxBytes > 0 && text > AScope.L->MaxBytes) {
            Over(QStringLiteral("документ размером %1 больше допустимых %2")
                     .arg(SizeText(text), SizeText(AScope.L->MaxBytes)));
            return false;
        }
        return TreeWithin(AScope, text);
    }

    // What follows AFrom cannot be measured (an unclosed tag, comment or section): every "<"
    // could still start an element with a piece of text and every "=" an attribute, as far as a
    // lenient parser got before it failed. The text ends there.
    TStop Rest(qint64 AFrom)
    {
        if (Children != nullptr)
            return TStop::Cannot;
        qint64 elements = 0, attributes = 0;
        for (qint64 c = AFrom; c < N; ++c) {
            elements += D[c] == '<' ? 2 : 0;
            attributes += D[c] == '=' ? 1 : 0;
        }
        S->Nodes += elements + attributes;
        S->NodeBytes += elements * XmlNodeBytes + attributes * XmlAttributeBytes;
        if (S->Nodes > S->MaxNodes)
            return NodesOver();
        return TStop::End;
    }

    // The first AText at or after AFrom; -1 when there is none.
    qint64 Find(qint64 AFrom, std::string_view AText) const
    {
        if (AFrom >= N)
            return -1;
        const void *found = memmem(D + AFrom, size_t(N - AFrom), AText.data(), AText.size());
        return found != nullptr ? static_cast<const char *>(found) - D : -1;
    }
    bool StartsWith(qint64 AAt, std::string_view AText) const
    {
        return N - AAt >= qint64(AText.size()) && std::memcmp(D + AAt, AText.data(), AText.size()) == 0;
    }

    // The markup "<!..." or "<?..." at AAt: where it ends in AAfter.
    TStop Special(qint64 AAt, qint64 &AAfter)
    {
        if (D[AAt + 1] == '?') {
            const qint64 end = Find(AAt + 2, "?>");
            if (end < 0)
                return TStop::Malformed;
            AAfter = end + 2;
            return AddNode(XmlNodeBytes) ? TStop::End : NodesOver();
        }
        if (StartsWith(AAt, "<!--")) {
            const qint64 end = Find(AAt + 4, "-->");
            if (end < 0)
                return TStop::Malformed;
            AAfter = end + 3;
            return AddNode(XmlNodeBytes) ? TStop::End : NodesOver();
        }
        if (StartsWith(AAt, "<![CDATA[")) {
            const qint64 end = Find(AAt + 9, "]]>");
            if (end < 0)
                return TStop::Malformed;
            AAfter = end + 3;
            return Kept(AAt + 9, end);
        }
        if (Children != nullptr)
            return TStop::Cannot;
        return Declaration(AAt, AAfter);
    }

    // "<!DOCTYPE ...>" and the like: to the ">" outside brackets, quotes and comments.
    TStop Declaration(qint64 AAt, qint64 &AAfter)
    {
        int brackets = 0;
        for (qint64 c = AAt + 2; c < N; ++c) {
            if (D[c] == '"' || D[c] == '\'') {
                const auto *q = static_cast<const char *>(std::memchr(D + c + 1, D[c], size_t(N - c - 1)));
                if (q == nullptr)
                    break;
                c = q - D;
            } else if (D[c] == '<' && StartsWith(c, "<!--")) {
                const qint64 end = Find(c + 4, "-->");
                if (end < 0)
                    break;
                c = end + 2;
            } else if (D[c] == '[') {
                ++brackets;
            } else if (D[c] == ']') {
                brackets = std::max(0, brackets - 1);
            } else if (D[c] == '>' && brackets == 0) {
                AAfter = c + 1;
                return AddNode(XmlNodeBytes) ? TStop::End : NodesOver();
            }
        }
        return TStop::Malformed;
    }

    // Hands back the pages of a mapped text that lie well behind AAt; where to ask again.
    qint64 Release(qint64 AAt)
    {
        constexpr qint64 Window = 16 * MiB;
#if defined(MADV_DONTNEED)
        const qint64 page = qint64(sysconf(_SC_PAGESIZE));
        const qint64 to = (AAt - Window) / page * page;
        if (to > Released) {
            madvise(const_cast<char *>(D) + Released, size_t(to - Released), MADV_DONTNEED);
            Released = to;
        }
#if defined(MADV_POPULATE_READ)
        // The pages up to the next call are mapped in one go rather than a fault at a time (where
        // the system cannot, they fault in as they are read).
        const qint64 from = AAt / page * page;
        const qint64 until = std::min(N, Released + 2 * Window);
        if (until > from)
            madvise(const_cast<char *>(D) + from, size_t(until - from), MADV_POPULATE_READ);
#endif
#else
        Q_UNUSED(AAt);
#endif
        return Released + 2 * Window;
    }

    // Scans from the '<' or text at AFrom to where it stops. Each block of 64 bytes is read from
    // the part of the markup it starts in, and within it the scan goes straight from one part to
    // the next (text, a start tag, a value, an end tag); a tag whose values have one kind of quote
    // is taken whole at once.
    TStop Run(qint64 AFrom)
    {
#if defined(QV_XML_WIDE_MARKS)
        if (Wide)
            return RunWide(AFrom);
#endif
        return RunT<false>(AFrom);
    }
#if defined(QV_XML_WIDE_MARKS)
    // The scan compiled for the wider instructions, everything it calls taken into it.
    __attribute__((target("avx2,pclmul,popcnt,bmi,bmi2"), flatten)) TStop RunWide(qint64 AFrom)
    {
        return RunT<true>(AFrom);
    }
#endif
    template <bool IsWide> TStop RunT(qint64 AFrom)
    {
        enum class TState { Text, Tag, Quoted, EndTag };
        TState state = TState::Text;
        qint64 textStart = AFrom;
        // Whether the text from textStart up to the block being read holds more than blanks. Each
        // byte of a text is looked at once: the pages of a long text may have gone back meanwhile.
        bool textKept = false;
        qint64 tag = -1;   // the '<' of the tag being read
        qint64 value = -1; // the first byte of the quoted value being read
        char quote = 0;
        const bool split = Children != nullptr;
        qint64 releaseAt = ReleaseBehind ? Release(0) : std::numeric_limits<qint64>::max();
        TPending pending;
        int blocks = 0; // since the last count
        // What the scope allows, asked again when it changes.
        bool shortValues = S->MaxValue >= 64;
        size_t depthLimit = S->DepthLimit;
        const auto scopeChanged = [&] {
            shortValues = S->MaxValue >= 64;
            depthLimit = S->DepthLimit;
        };
        TStop stop = TStop::End;
        // What cannot be measured from AFrom on, after what the block has met.
        const auto malformed = [&](qint64 AFrom) {
            const TStop counted = Count<IsWide>(pending);
            return counted != TStop::End ? counted : Rest(AFrom);
        };
        for (qint64 i = AFrom; i < N;) {
            __builtin_prefetch(D + std::min(i + Ahead, N - 1));
            TMarks m;
#if defined(QV_XML_WIDE_MARKS)
            if constexpr (IsWide)
                m = N - i >= 64 ? WideMarksAt(D + i) : MarksAt(D, i, N);
            else
#endif
                m = MarksAt(D, i, N);
            // Where one kind of quote alone is in play, the bytes inside quoted values are those
            // after an odd number of its quotes: for the block from its start.
            const quint64 dqInside = m.DqInside;
            qint64 next = i + 64;
            int pos = 0;
            int k = 0;
            switch (state) {
            case TState::Text:
                break;
            case TState::Tag:
                goto tag;
            case TState::Quoted:
                goto quoted;
            case TState::EndTag:
                goto endTag;
            }
        text : {
            if (pos >= 64) {
                state = TState::Text;
                goto blockEnd;
            }
            const quint64 ahead = ~quint64(0) << pos;
            const quint64 lt = m.Lt & ahead;
            if (lt == 0) {
                textKept = textKept || (m.Text & ahead) != 0;
                state = TState::Text;
                goto blockEnd;
            }
            k = __builtin_ctzll(lt);
            const qint64 at = i + k;
            if ((textKept || (m.Text & ahead & ((quint64(1) << k) - 1)) != 0) &&
                (stop = Kept(textStart, at)) != TStop::End)
                return stop;
            if (at + 1 >= N)
                return malformed(at);
            const char kind = D[at + 1];
            tag = at;
            if (kind == '/') {
                pos = k + 2;
                goto endTag;
            }
            if (kind == '!' || kind == '?') {
                qint64 after = -1;
                stop = Special(at, after);
                if (stop == TStop::Malformed)
                    return malformed(at);
                if (stop != TStop::End)
                    return stop;
                textStart = after;
                textKept = false;
                next = after;
                state = TState::Text;
                goto blockEnd;
            }
            // A start tag: the element opens (in a new child of the root, when split).
            if (split && Depth == 1) {
                if ((stop = Count<IsWide>(pending)) != TStop::End)
                    return stop;
                BeginChild(at);
                scopeChanged();
            }
            ++pending.Elements;
            if (Depth >= depthLimit)
                return DepthOver();
            if (Depth == Open.size())
                Open.resize(Open.size() * 2 + 16);
            Open[Depth++] = TOpen{at + 1, 0};
            pos = k + 1;
        }
        tag : {
            if (pos >= 64) {
                state = TState::Tag;
                goto blockEnd;
            }
            const quint64 ahead = ~quint64(0) << pos;
            const quint64 dq = m.Dq & ahead;
            const quint64 sq = m.Sq & ahead;
            if (((dq == 0) | (sq == 0)) & shortValues) {
                // One kind of quote in play: a value that starts and ends within the block is
                // shorter than any value limit, so the tag's attributes and values are marked at
                // once, to be counted with the block's others.
                quint64 quotes = dq;
                quint64 inside = dqInside;
                if (sq != 0) {
                    quotes = sq;
                    inside = PrefixXor(m.Sq);
                }
                // The quotes before the tag's part of the block do not count.
                inside = (inside ^ (quint64(0) - ((inside << 1) >> pos & 1))) & ahead;
                const quint64 ends = (m.Gt | m.Lt) & ahead & ~inside;
                if (ends == 0) {
                    pending.Attributes |= quotes & inside;
                    if (inside >> 63 == 0) {
                        pending.Values |= inside & ~quotes;
                        state = TState::Tag;
                        goto blockEnd;
                    }
                    // A value still open at the block's end: its bytes are counted when it ends.
                    const int open = 63 - __builtin_clzll(quotes);
                    pending.Values |= inside & ~quotes & ((quint64(1) << open) - 1);
                    quote = D[i + open];
                    value = i + open + 1;
                    state = TState::Quoted;
                    goto blockEnd;
                }
                k = __builtin_ctzll(ends);
                const quint64 part = ahead & ((quint64(1) << k) - 1);
                // An opening quote is inside the value it opens, a closing one is not.
                pending.Attributes |= quotes & inside & part;
                pending.Values |= inside & part & ~quotes;
            } else {
                // Both kinds: mark by mark.
                const quint64 marks = (m.Gt | m.Lt | m.Dq | m.Sq) & ahead;
                if (marks == 0) {
                    state = TState::Tag;
                    goto blockEnd;
                }
                k = __builtin_ctzll(marks);
                const char c = D[i + k];
                if (c != '>' && c != '<') {
                    pending.Attributes |= quint64(1) << k;
                    quote = c;
                    value = i + k + 1;
                    pos = k + 1;
                    goto quoted;
                }
            }
            const qint64 end = i + k;
            if (D[end] == '<')
                return malformed(tag + 1);
            // An empty element closes with its tag.
            const bool closes = (D[end - 1] == '/') & (end - 1 > tag);
            Depth -= size_t(closes);
            if (split & closes & (Depth == 1)) {
                if ((stop = Count<IsWide>(pending)) != TStop::End || (stop = EndChild(end + 1)) != TStop::End)
                    return stop;
                scopeChanged();
            }
            textStart = end + 1;
            textKept = false;
            pos = k + 1;
            goto text;
        }
        quoted : {
            const quint64 q = pos < 64 ? (quote == '"' ? m.Dq : m.Sq) & (~quint64(0) << pos) : 0;
            if (q == 0) {
                state = TState::Quoted;
                goto blockEnd;
            }
            k = __builtin_ctzll(q);
            if ((stop = Value(value, i + k, tag)) != TStop::End)
                return stop;
            pos = k + 1;
            goto tag;
        }
        endTag : {
            const quint64 gt = pos < 64 ? m.Gt & (~quint64(0) << pos) : 0;
            if (gt == 0) {
                state = TState::EndTag;
                goto blockEnd;
            }
            k = __builtin_ctzll(gt);
            const qint64 end = i + k;
            if (Depth > 0) {
                if (split && Depth == 1) {
                    // The root's end.
                    if (NameAt(tag + 2) != Root || Children->empty())
                        return TStop::Cannot;
                    stop = Count<IsWide>(pending);
                    return stop == TStop::End ? TStop::RootEnded : stop;
                }
                --Depth;
                if (split && Depth == 1) {
                    if ((stop = Count<IsWide>(pending)) != TStop::End ||
                        (stop = EndChild(end + 1)) != TStop::End)
                        return stop;
                    scopeChanged();
                }
            } else if (split) {
                return TStop::Cannot;
            }
            textStart = end + 1;
            textKept = false;
            pos = k + 1;
            goto text;
        }
        blockEnd:
            AddBlock<IsWide>(pending);
            if (++blocks == 16) {
                blocks = 0;
                if ((stop = Count<IsWide>(pending)) != TStop::End)
                    return stop;
            }
            i = next;
            if (i >= releaseAt)
                releaseAt = Release(i);
        }
        if ((stop = Count<IsWide>(pending)) != TStop::End)
            return stop;
        if (state == TState::Text) {
            if (textKept && (stop = Kept(textStart, N)) != TStop::End)
                return stop;
            return split ? TStop::Cannot : TStop::End;
        }
        return Rest(state == TState::Quoted ? value : tag + 1);
    }

    // How far ahead of the block being read its text is asked for.
    static constexpr qint64 Ahead = 1024;

    const char *D;
    const qint64 N;
    const bool Wide = WideMarks();
    TScope FileScope;
    std::optional<TScope> ChildScope;
    TScope *S;
    // The open elements, Depth of them.
    std::vector<TOpen> Open;
    size_t Depth = 0;
    QString Reason_;
    std::string OverChild_;
    // Splitting
    const TXmlLimits *ChildLimits = nullptr;
    std::vector<TXmlFileChildren::TChild> *Children = nullptr;
    std::string Root;
    bool ReleaseBehind = false;
    qint64 Released = 0;
};

} // namespace xmlmeasure

bool XmlAllowWideScan(bool AAllow)
{
    return xmlmeasure::WideAllowed.exchange(AAllow);
}

const TXmlLimits &XmlDefaultLimits()
{
    static const TXmlLimits limits{256 * xmlmeasure::MiB, 4'000'000, 256, 0, {}, 0};
    return limits;
}

QString XmlOverLimits(const char *AData, size_t ASize, const TXmlLimits &ALimits, TXmlCost *ACost)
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
        xmlmeasure::TXmlScan scan(narrow.data(), qint64(narrow.size()), ALimits);
        QString reason = scan.Measure();
        if (ACost != nullptr)
            *ACost = scan.Cost();
        return reason;
    }
    xmlmeasure::TXmlScan scan(AData, qint64(ASize), ALimits);
    QString reason = scan.Measure();
    if (ACost != nullptr)
        *ACost = scan.Cost();
    return reason;
}

namespace {

// The reason of a failed parse; empty, with ADoc kept, when the document has a root.
QString XmlParseOutcome(pugi::xml_document &ADoc, const pugi::xml_parse_result &AResult)
{
    if (AResult && ADoc.document_element())
        return QString();
    ADoc.reset();
    return QStringLiteral("ошибка разбора XML (позиция %1): %2")
        .arg(AResult.offset)
        .arg(XmlParseErrorText(AResult));
}

} // namespace

QString XmlParseWithin(pugi::xml_document &ADoc, const char *AData, size_t ASize, unsigned AFlags,
                       const TXmlLimits &ALimits)
{
    ADoc.reset();
    if (QString reason = XmlOverLimits(AData, ASize, ALimits); !reason.isEmpty())
        return reason;
    return XmlParseOutcome(ADoc, ADoc.load_buffer(AData, ASize, AFlags, pugi::encoding_auto));
}

QString XmlParseInPlaceWithin(pugi::xml_document &ADoc, char *AData, size_t ASize, unsigned AFlags,
                              const TXmlLimits &ALimits)
{
    ADoc.reset();
    if (QString reason = XmlOverLimits(AData, ASize, ALimits); !reason.isEmpty())
        return reason;
    return XmlParseOutcome(ADoc, ADoc.load_buffer_inplace(AData, ASize, AFlags, pugi::encoding_auto));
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
                   bool &AParseError, TXmlCost *ACost = nullptr)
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
    if (QString reason = XmlOverLimits(static_cast<const char *>(buffer), size_t(size), ALimits, ACost);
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

void XmlLoadDocument(pugi::xml_document &ADoc, const QString &AFileName, const TXmlLimits &ALimits,
                     TXmlCost *ACost)
{
    bool parseError = false;
    const QString reason = LoadWithin(ADoc, AFileName, ALimits, parseError, ACost);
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

TXmlFileChildren::TXmlFileChildren(const QString &AFileName, const TXmlLimits &AChildLimits,
                                   const TXmlLimits &AFileLimits)
    : d(std::make_unique<TImpl>(AFileName)), FLimits(AChildLimits), FFileLimits(AFileLimits)
{
}

TXmlFileChildren::~TXmlFileChildren() = default;

bool TXmlFileChildren::Split()
{
    FChildren.clear();
    FListBytes = 0;
    if (!d->File.open(QIODevice::ReadOnly))
        return false;
    d->Size = d->File.size();
    if (d->Size <= 0)
        return false;
    if (FFileLimits.MaxBytes > 0 && d->Size > FFileLimits.MaxBytes)
        throw EQvError(QStringLiteral("Файл \"%1\" не прочитан: %2.")
                           .arg(d->File.fileName(), FileTooLargeText(d->Size, FFileLimits.MaxBytes)));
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
    if (text.NameAt(i + 1).empty() || text.TagEnd(i, empty) < 0 || empty)
        return false;

    // From the root on, one pass finds the children and measures them.
    xmlmeasure::TXmlScan scan(d->Data, d->Size, FFileLimits);
    switch (scan.Split(i, FLimits, FChildren, true)) {
    case xmlmeasure::TXmlScan::TSplit::Done:
        FListBytes = scan.SplitBytes();
#if defined(MADV_DONTNEED)
        // The children are read from the file: none of its pages need stay.
        madvise(const_cast<char *>(d->Data), size_t(d->Size), MADV_DONTNEED);
#endif
        return true;
    case xmlmeasure::TXmlScan::TSplit::Over:
        FChildren.clear();
        if (!scan.OverChild().empty())
            throw EQvError(QStringLiteral("Элемент «%1» не прочитан: %2.")
                               .arg(QString::fromStdString(scan.OverChild()), scan.Reason()));
        throw EQvError(QStringLiteral("Файл \"%1\" не прочитан: %2.").arg(d->File.fileName(), scan.Reason()));
    default:
        FChildren.clear();
        return false;
    }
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
    // Read from the file rather than copied from the mapping: the split has handed those pages
    // back, and mapping them again costs a fault a page.
    AInto.Text.resize(size_t(child.Size));
    for (qint64 done = 0; done < child.Size;) {
        const ssize_t got = pread(d->File.handle(), AInto.Text.data() + done, size_t(child.Size - done),
                                  off_t(child.Offset + done));
        if (got <= 0)
            return false;
        done += got;
    }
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
