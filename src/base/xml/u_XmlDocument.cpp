#include "base/xml/u_XmlDocument.h"

#include "base/AtomicFile.h"
#include "base/FileUtils.h"
#include "base/u_Errors.h"
#include "base/xml/u_XmlValues.h"

#include <QDir>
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

// What the scan does seldom (a piece of text, a long value, a child's end, a refusal) stays out of
// the loop that reads the markup.
#define QV_XML_COLD __attribute__((noinline, cold))

constexpr qint64 MiB = 1024 * 1024;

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
// (WideMarks): the scan spends most of its time on them. The bytes compared with, and the blanks by
// their low four bits (a byte shuffled by itself finds the blank it would be; one with its high bit
// set finds none), are read from memory with their instructions: the table is not constant to the
// compiler, which would otherwise build them anew for each block.
struct alignas(32) TWideTable {
    char Lt[32], Gt[32], Dq[32], Sq[32], Blanks[32];
};
constexpr TWideTable MakeWideTable()
{
    TWideTable table{};
    for (int i = 0; i < 32; ++i) {
        table.Lt[i] = '<';
        table.Gt[i] = '>';
        table.Dq[i] = '"';
        table.Sq[i] = '\'';
    }
    for (const char blank : {' ', '\t', '\n', '\r'})
        table.Blanks[blank & 15] = table.Blanks[16 + (blank & 15)] = blank;
    return table;
}
constinit TWideTable WideTable = MakeWideTable();

__attribute__((target("avx2,pclmul"))) inline __m256i WideLoad(const char (&ABytes)[32])
{
    return _mm256_load_si256(reinterpret_cast<const __m256i *>(ABytes));
}
__attribute__((target("avx2,pclmul"))) inline quint64 WideBits(__m256i ALow, __m256i AHigh)
{
    return quint64(unsigned(_mm256_movemask_epi8(ALow))) | quint64(unsigned(_mm256_movemask_epi8(AHigh)))
                                                               << 32;
}
__attribute__((target("avx2,pclmul"))) inline __m256i WideBlank(__m256i AV)
{
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(WideLoad(WideTable.Blanks), AV), AV);
}
__attribute__((target("avx2,pclmul"))) inline quint64 WideEqual(__m256i ALow, __m256i AHigh,
                                                                const char (&AByte)[32])
{
    return WideBits(_mm256_cmpeq_epi8(ALow, WideLoad(AByte)), _mm256_cmpeq_epi8(AHigh, WideLoad(AByte)));
}
__attribute__((target("avx2,pclmul"))) inline TMarks WideMarksAt(const char *AData)
{
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(AData));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(AData + 32));
    TMarks m;
    m.Lt = WideEqual(lo, hi, WideTable.Lt);
    m.Gt = WideEqual(lo, hi, WideTable.Gt);
    m.Dq = WideEqual(lo, hi, WideTable.Dq);
    m.Sq = WideEqual(lo, hi, WideTable.Sq);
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

    QV_XML_COLD TStop Over(const QString &AReason)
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
    QV_XML_COLD TStop NodesOver()
    {
        return Over(QStringLiteral("в документе больше %1 узлов XML").arg(S->MaxNodes));
    }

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
                             XmlSizeText(ASize), XmlSizeText(AMax)));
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
    QV_XML_COLD TStop ValuesOver()
    {
        TScope &over = FileScope.Values > FileScope.MaxValueTotal ? FileScope : *S;
        if (&over == &FileScope)
            S = &FileScope; // the file's reason, whichever child is being read
        return Over(
            QStringLiteral("значения XML вместе больше допустимых %1").arg(XmlSizeText(over.MaxValueTotal)));
    }

    // Where the scan stands between the steps of the markup loop (Step), and what it has met and not
    // yet counted against the scope: start tags, attributes and the bytes of values, each value
    // shorter than XmlLongValue.
    enum class TState { Text, Element, Tag, Quoted, EndTag };
    struct TRun {
        qint64 I = 0; // the block being read
        int Pos = 0;  // its byte the scan goes on from
        TState State = TState::Text;
        qint64 TextStart = 0;
        // Whether the text from TextStart up to the block being read holds more than blanks.
        bool TextKept = false;
        qint64 Tag = -1;   // the '<' of the tag being read
        qint64 Value = -1; // the first byte of the quoted value being read
        char Quote = 0;
        size_t Depth = 0; // open elements
        qint64 Elements = 0;
        qint64 Attributes = 0;
        qint64 Values = 0;
        int Blocks = 0; // since the limits were last asked
        // What the scope allows.
        bool ShortValues = true; // no value under XmlLongValue bytes goes over its limit
        size_t DepthLimit = 0;
        qint64 ReleaseAt = 0;
        qint64 At = 0; // where what the step stopped for is
    };
    // What a step stopped for: the text's end, or what the loop leaves to the scan.
    enum class TEvent {
        End,
        Limits,
        Release,
        Text,
        Special,
        ChildBegins,
        ChildEnds,
        RootEnds,
        StrayEnd,
        DepthOver,
        Grow,
        Value,
        Malformed
    };

    // Counts what is pending against the scope, and asks its limits and the file's.
    QV_XML_COLD TStop Count(TRun &ARun)
    {
        S->Nodes += ARun.Elements + ARun.Attributes;
        S->NodeBytes += ARun.Elements * XmlNodeBytes + ARun.Attributes * XmlAttributeBytes;
        S->Values += ARun.Values;
        if (S != &FileScope)
            FileScope.Values += ARun.Values;
        ARun.Elements = ARun.Attributes = ARun.Values = 0;
        if (S->Nodes > S->MaxNodes)
            return NodesOver();
        if (S->Values > S->MaxValueTotal || FileScope.Values > FileScope.MaxValueTotal)
            return ValuesOver();
        return TStop::End;
    }
    // What the scope allows, asked when it begins and ends.
    void ScopeLimits(TRun &ARun) const
    {
        ARun.ShortValues = S->MaxValue >= XmlLongValue;
        ARun.DepthLimit = S->DepthLimit;
    }

    // A piece of text the parser keeps (one that is not only blanks, or a CDATA section) inside the
    // innermost open element; outside the root it is an error the parser reports.
    QV_XML_COLD TStop Kept(qint64 AFrom, qint64 ATo)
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
    QV_XML_COLD TStop Value(qint64 AFrom, qint64 ATo, qint64 ATag)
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

    QV_XML_COLD TStop DepthOver()
    {
        return Over(
            QStringLiteral("вложенность элементов XML глубже допустимых %1 уровней").arg(S->L->MaxDepth));
    }

    QV_XML_COLD void BeginChild(qint64 AAt)
    {
        ChildScope.emplace(*ChildLimits, 1, AAt);
        S = &*ChildScope;
    }
    QV_XML_COLD TStop EndChild(qint64 AEnd)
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
                     .arg(XmlSizeText(AScope.L->MaxTreeBytes)));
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
                     .arg(XmlSizeText(text), XmlSizeText(AScope.L->MaxBytes)));
            return false;
        }
        return TreeWithin(AScope, text);
    }

    // What follows AFrom cannot be measured (an unclosed tag, comment or section): every "<"
    // could still start an element with a piece of text and every "=" an attribute, as far as a
    // lenient parser got before it failed. The text ends there.
    QV_XML_COLD TStop Rest(qint64 AFrom)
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
    QV_XML_COLD TStop Special(qint64 AAt, qint64 &AAfter)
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
        // Whole runs of 2 MB: a file's pages may be mapped so many at a time, and a run handed back
        // in part would be remapped a page at a time first.
        const qint64 run = std::max<qint64>(qint64(sysconf(_SC_PAGESIZE)), 2 * MiB);
        const qint64 to = (AAt - Window) / run * run;
        if (to > Released) {
            madvise(const_cast<char *>(D) + Released, size_t(to - Released), MADV_DONTNEED);
            Released = to;
        }
#else
        Q_UNUSED(AAt);
#endif
        return Released + 2 * Window;
    }

    // Scans from the '<' or text at AFrom to where it stops. The markup loop (Step) reads each block
    // of 64 bytes from the part of the markup it starts in and goes straight from one part to the
    // next (text, a start tag, a value, an end tag), a tag whose values have double quotes alone
    // taken whole at once; it stops for what it leaves to this loop (text that is kept, comments
    // and the like, a child's begin and end, long values, a limit), which then has it go on.
    TStop Run(qint64 AFrom)
    {
        const bool split = Children != nullptr;
        TRun run;
        run.I = AFrom;
        run.TextStart = AFrom;
        run.ReleaseAt = ReleaseBehind ? Release(0) : std::numeric_limits<qint64>::max();
        ScopeLimits(run);
        TStop stop = TStop::End;
        for (;;) {
            TEvent event;
#if defined(QV_XML_WIDE_MARKS)
            if (Wide)
                event = StepWide(run);
            else
#endif
                event = StepBaseline(run);
            switch (event) {
            case TEvent::Limits:
                if ((stop = Count(run)) != TStop::End)
                    return stop;
                break;
            case TEvent::Release:
                run.ReleaseAt = Release(run.I);
                break;
            case TEvent::Text:
                Depth = run.Depth;
                if ((stop = Kept(run.TextStart, run.At)) != TStop::End)
                    return stop;
                run.TextStart = run.At;
                run.TextKept = false;
                break;
            case TEvent::Special: {
                qint64 after = -1;
                Depth = run.Depth;
                stop = Special(run.At, after);
                if (stop == TStop::Malformed)
                    return (stop = Count(run)) != TStop::End ? stop : Rest(run.At);
                if (stop != TStop::End)
                    return stop;
                run.I = run.TextStart = after;
                run.Pos = 0;
                run.TextKept = false;
                break;
            }
            case TEvent::ChildBegins:
                if ((stop = Count(run)) != TStop::End)
                    return stop;
                BeginChild(run.Tag);
                ScopeLimits(run);
                run.State = TState::Element;
                break;
            case TEvent::ChildEnds:
                if ((stop = Count(run)) != TStop::End || (stop = EndChild(run.At)) != TStop::End)
                    return stop;
                ScopeLimits(run);
                break;
            case TEvent::RootEnds:
                if (NameAt(run.Tag + 2) != Root || Children->empty())
                    return TStop::Cannot;
                return (stop = Count(run)) != TStop::End ? stop : TStop::RootEnded;
            case TEvent::StrayEnd:
                return TStop::Cannot;
            case TEvent::DepthOver:
                return DepthOver();
            case TEvent::Grow:
                Open.resize(Open.size() * 2 + 16);
                break;
            case TEvent::Value:
                if ((stop = Value(run.Value, run.At, run.Tag)) != TStop::End)
                    return stop;
                break;
            case TEvent::Malformed:
                return (stop = Count(run)) != TStop::End ? stop : Rest(run.At);
            case TEvent::End:
                if ((stop = Count(run)) != TStop::End)
                    return stop;
                if (run.State == TState::Text) {
                    Depth = run.Depth;
                    if (run.TextKept && (stop = Kept(run.TextStart, N)) != TStop::End)
                        return stop;
                    return split ? TStop::Cannot : TStop::End;
                }
                return Rest(run.State == TState::Quoted ? run.Value : run.Tag + 1);
            }
        }
    }
    __attribute__((noinline)) TEvent StepBaseline(TRun &ARun)
    {
        return Step<false>(ARun);
    }
#if defined(QV_XML_WIDE_MARKS)
    // The loop compiled for the wider instructions.
    __attribute__((noinline, target("avx2,pclmul,popcnt,bmi,bmi2"))) TEvent StepWide(TRun &ARun)
    {
        return Step<true>(ARun);
    }
#endif

    // The markup loop, from where ARun stands to what it stops for (see Run). It calls nothing: what
    // it keeps lives in registers.
    template <bool IsWide> __attribute__((always_inline)) TEvent Step(TRun &ARun)
    {
        const char *const D = this->D;
        const qint64 N = this->N;
        const bool split = Children != nullptr;
        TOpen *const open = Open.data();
        const size_t room = Open.size();
        const bool shortValues = ARun.ShortValues;
        const size_t depthLimit = ARun.DepthLimit;
        const qint64 releaseAt = ARun.ReleaseAt;
        qint64 i = ARun.I;
        int pos = ARun.Pos;
        TState state = ARun.State;
        qint64 textStart = ARun.TextStart;
        bool textKept = ARun.TextKept;
        qint64 tag = ARun.Tag;
        qint64 value = ARun.Value;
        char quote = ARun.Quote;
        size_t depth = ARun.Depth;
        qint64 elements = ARun.Elements;
        qint64 attributes = ARun.Attributes;
        qint64 values = ARun.Values;
        int blocks = ARun.Blocks;
        qint64 at = ARun.At;
        // The opening quotes of attributes and the bytes of their values in the block, a bit a byte,
        // added up at its end.
        quint64 attributeBits = 0;
        quint64 valueBits = 0;
        TEvent event = TEvent::End;
        TMarks m;
        quint64 dqInside = 0; // where double quotes alone are in play, the bytes inside values
        quint64 ends = 0;     // of a tag, where they are outside quotes
        int k = 0;
    block:
        if (i >= N)
            goto leave;
        // Asked for ahead; an address past the text is no fault for the processor.
        __builtin_prefetch(reinterpret_cast<const void *>(quintptr(D) + quintptr(i + Ahead)));
#if defined(QV_XML_WIDE_MARKS)
        if constexpr (IsWide)
            m = N - i >= 64 ? WideMarksAt(D + i) : MarksAt(D, i, N);
        else
#endif
            m = MarksAt(D, i, N);
        // The bytes after an odd number of double quotes, for the block from its start.
        dqInside = m.DqInside;
        ends = m.Gt | m.Lt;
        switch (state) {
        case TState::Text:
            break;
        case TState::Element:
            goto element;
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
        at = i + k;
        state = TState::Text;
        if (textKept || (m.Text & ahead & ((quint64(1) << k) - 1)) != 0) {
            pos = k;
            event = TEvent::Text;
            goto leave;
        }
        if (at + 1 >= N) {
            event = TEvent::Malformed;
            goto leave;
        }
        const char kind = D[at + 1];
        tag = at;
        if (kind == '/') {
            pos = k + 2;
            goto endTag;
        }
        if (kind == '!' || kind == '?') {
            pos = k;
            event = TEvent::Special;
            goto leave;
        }
        pos = k + 1;
        // A start tag: in a new child of the root, when split.
        if (split && depth == 1) {
            event = TEvent::ChildBegins;
            goto leave;
        }
    }
    element:
        // The element opens.
        if (depth == room) {
            state = TState::Element;
            event = TEvent::Grow;
            goto leave;
        }
        if (depth >= depthLimit) {
            event = TEvent::DepthOver;
            goto leave;
        }
        ++elements;
        open[depth++] = TOpen{tag + 1, 0};
    tag : {
        if (pos >= 64) {
            state = TState::Tag;
            goto blockEnd;
        }
        const quint64 ahead = ~quint64(0) << pos;
        if (((m.Sq & ahead) == 0) & shortValues) {
            // Double quotes alone: a value that starts and ends within the block is shorter than any
            // value limit, so the tag's attributes and values are marked at once. The quotes before
            // the tag's part of the block do not count.
            const quint64 inside = (dqInside ^ (quint64(0) - ((dqInside << 1) >> pos & 1))) & ahead;
            const quint64 end = ends & ahead & ~inside;
            if (end == 0) {
                // An opening quote is inside the value it opens, a closing one is not.
                attributeBits |= m.Dq & inside;
                if (qint64(inside) >= 0) {
                    valueBits |= inside & ~m.Dq;
                    state = TState::Tag;
                    goto blockEnd;
                }
                // A value still open at the block's end: its bytes are counted when it ends.
                const int opening = 63 - __builtin_clzll(m.Dq);
                valueBits |= inside & ~m.Dq & ((quint64(1) << opening) - 1);
                quote = '"';
                value = i + opening + 1;
                state = TState::Quoted;
                goto blockEnd;
            }
            k = __builtin_ctzll(end);
            const quint64 part = inside & ((quint64(1) << k) - 1);
            attributeBits |= m.Dq & part;
            valueBits |= part & ~m.Dq;
        } else {
            // Single quotes too: mark by mark.
            const quint64 marks = (ends | m.Dq | m.Sq) & ahead;
            if (marks == 0) {
                state = TState::Tag;
                goto blockEnd;
            }
            k = __builtin_ctzll(marks);
            const char c = D[i + k];
            if (c != '>' && c != '<') {
                attributeBits |= quint64(1) << k;
                quote = c;
                value = i + k + 1;
                pos = k + 1;
                goto quoted;
            }
        }
        const qint64 end = i + k;
        if (D[end] == '<') {
            at = tag + 1;
            event = TEvent::Malformed;
            goto leave;
        }
        // An empty element closes with its tag.
        const bool closes = D[end - 1] == '/'; // after the '<' and a name at least
        depth -= size_t(closes);
        textStart = end + 1;
        textKept = false;
        pos = k + 1;
        if (split & closes & (depth == 1)) {
            state = TState::Text;
            at = end + 1;
            event = TEvent::ChildEnds;
            goto leave;
        }
        goto text;
    }
    quoted : {
        const quint64 q = pos < 64 ? (quote == '"' ? m.Dq : m.Sq) & (~quint64(0) << pos) : 0;
        if (q == 0) {
            state = TState::Quoted;
            goto blockEnd;
        }
        k = __builtin_ctzll(q);
        pos = k + 1;
        state = TState::Tag;
        // A short value is counted with the others; a long one asks for its limit.
        if (const qint64 size = i + k - value; (size < XmlLongValue) & shortValues) {
            values += size;
        } else {
            at = i + k;
            event = TEvent::Value;
            goto leave;
        }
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
        state = TState::Text;
        if (depth > 0) {
            if (split && depth == 1) {
                event = TEvent::RootEnds;
                goto leave;
            }
            --depth;
        } else if (split) {
            event = TEvent::StrayEnd;
            goto leave;
        }
        textStart = end + 1;
        textKept = false;
        pos = k + 1;
        if (split && depth == 1) {
            at = end + 1;
            event = TEvent::ChildEnds;
            goto leave;
        }
        goto text;
    }
    blockEnd:
        attributes += BitCount<IsWide>(attributeBits);
        values += BitCount<IsWide>(valueBits);
        attributeBits = valueBits = 0;
        i += 64;
        pos = 0;
        if (++blocks == 16) {
            // The limits are asked every few blocks: the scan is stopped only when one is over.
            blocks = 0;
            if (S->Nodes + elements + attributes > S->MaxNodes || S->Values + values > S->MaxValueTotal ||
                FileScope.Values + values > FileScope.MaxValueTotal) {
                event = TEvent::Limits;
                goto leave;
            }
        }
        if (i >= releaseAt) {
            event = TEvent::Release;
            goto leave;
        }
        goto block;
    leave:
        ARun.I = i;
        ARun.Pos = pos;
        ARun.State = state;
        ARun.TextStart = textStart;
        ARun.TextKept = textKept;
        ARun.Tag = tag;
        ARun.Value = value;
        ARun.Quote = quote;
        ARun.Depth = depth;
        ARun.Elements = elements;
        ARun.Attributes = attributes + BitCount<IsWide>(attributeBits);
        ARun.Values = values + BitCount<IsWide>(valueBits);
        ARun.Blocks = blocks;
        ARun.At = at;
        return event;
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

QString XmlSizeText(qint64 ABytes)
{
    constexpr qint64 KiB = 1024;
    constexpr qint64 MiB = 1024 * 1024;
    if (ABytes >= MiB)
        return QStringLiteral("%1 МБ").arg((ABytes + MiB - 1) / MiB);
    if (ABytes >= KiB)
        return QStringLiteral("%1 КБ").arg((ABytes + KiB - 1) / KiB);
    return QStringLiteral("%1 байт").arg(ABytes);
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
            .arg(XmlSizeText(qint64(ASize)), XmlSizeText(ALimits.MaxBytes));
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

QString XmlWriteRefusal(const QString &AFileName, const QString &AReason)
{
    return QStringLiteral("Файл \"%1\" не записан: программа не прочла бы его, %2. Прежний файл оставлен как "
                          "был.")
        .arg(QDir::toNativeSeparators(AFileName), AReason);
}

void XmlWriteDocument(const QString &AFileName, std::string_view AText, const TXmlLimits &ALimits)
{
    if (const QString reason = XmlOverLimits(AText.data(), AText.size(), ALimits); !reason.isEmpty())
        throw EQvError(XmlWriteRefusal(AFileName, reason));
    // Written through a temporary file: a file that was there stays, whatever fails.
    const QString kept =
        QFileInfo(AFileName).isFile() ? QStringLiteral(" Прежний файл оставлен как был.") : QString();
    WriteFileAtomically(
        AFileName,
        [AText](QIODevice &AFile) {
            return AFile.write(AText.data(), qint64(AText.size())) == qint64(AText.size());
        },
        QStringLiteral("Не удалось записать файл \"%1\": %2.") + kept);
}

void XmlSaveDocument(const pugi::xml_document &ADoc, const QString &AFileName, const TXmlLimits &ALimits)
{
    const QByteArray text = XmlDocumentBytes(ADoc, true);
    XmlWriteDocument(AFileName, std::string_view(text.constData(), size_t(text.size())), ALimits);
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

// Where the root's start tag begins, after the prolog (declaration, comments, instructions); -1
// for a text the split cannot take (another encoding than UTF-8, a DOCTYPE, a root without
// children, a malformed prolog).
qint64 SplitRootStart(const char *AData, qint64 ASize)
{
    const TTextScan text(AData, ASize);
    qint64 i = text.StartsWith(0, "\xEF\xBB\xBF") ? 3 : 0;
    // The prolog: the declaration, comments and processing instructions.
    for (;;) {
        while (i < text.Size && IsXmlSpace(text.Data[i]))
            ++i;
        if (!text.StartsWith(i, "<"))
            return -1;
        if (text.StartsWith(i, "<?")) {
            const qint64 end = text.After(i + 2, "?>");
            if (end < 0)
                return -1;
            if (text.StartsWith(i, "<?xml") && IsXmlSpace(text.Data[i + 5])) {
                const std::string encoding = text.DeclaredEncoding(i, end);
                if (!encoding.empty() && !XmlSameName(encoding.c_str(), "utf-8") &&
                    !XmlSameName(encoding.c_str(), "utf8"))
                    return -1;
            }
            i = end;
        } else if (text.StartsWith(i, "<!--")) {
            i = text.After(i + 4, "-->");
            if (i < 0)
                return -1;
        } else if (text.StartsWith(i, "<!")) {
            return -1;
        } else {
            break;
        }
    }
    bool empty = false;
    if (text.NameAt(i + 1).empty() || text.TagEnd(i, empty) < 0 || empty)
        return -1;
    return i;
}

} // namespace

QString XmlChildrenOverLimits(const char *AData, size_t ASize, const TXmlLimits &AChildLimits,
                              const TXmlLimits &AFileLimits, TXmlChildrenMeasure *AMeasure)
{
    if (AFileLimits.MaxBytes > 0 && qint64(ASize) > AFileLimits.MaxBytes)
        return FileTooLargeText(qint64(ASize), AFileLimits.MaxBytes);
    const qint64 root = SplitRootStart(AData, qint64(ASize));
    if (root >= 0) {
        std::vector<TXmlFileChildren::TChild> children;
        xmlmeasure::TXmlScan scan(AData, qint64(ASize), AFileLimits);
        switch (scan.Split(root, AChildLimits, children, false)) {
        case xmlmeasure::TXmlScan::TSplit::Done:
            if (AMeasure != nullptr) {
                AMeasure->Split = true;
                AMeasure->Children = std::move(children);
                AMeasure->ListBytes = scan.SplitBytes();
            }
            return QString();
        case xmlmeasure::TXmlScan::TSplit::Over:
            if (!scan.OverChild().empty())
                return QStringLiteral("элемент «%1»: %2")
                    .arg(QString::fromStdString(scan.OverChild()), scan.Reason());
            return scan.Reason();
        default:
            break;
        }
    }
    // What cannot be split is read whole.
    return XmlOverLimits(AData, ASize, AFileLimits, AMeasure != nullptr ? &AMeasure->Whole : nullptr);
}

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
    const qint64 i = SplitRootStart(d->Data, d->Size);
    if (i < 0)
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
    return Find(FChildren, AName);
}

int TXmlFileChildren::Find(const std::vector<TChild> &AChildren, const char *AName)
{
    int folded = -1;
    for (size_t i = 0; i < AChildren.size(); ++i) {
        if (AChildren[i].Name == AName)
            return int(i);
        if (folded < 0 && XmlSameName(AChildren[i].Name.c_str(), AName))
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
