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
#include <optional>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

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

// The number of bits set, without the library call the baseline instruction set needs.
inline int BitCount(quint64 A)
{
    A -= (A >> 1) & 0x5555555555555555ULL;
    A = (A & 0x3333333333333333ULL) + ((A >> 2) & 0x3333333333333333ULL);
    A = (A + (A >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((A * 0x0101010101010101ULL) >> 56);
}

// The marks of the 64 bytes from AAt (fewer at the end of the text): bit k set where byte AAt + k
// is the character.
struct TMarks {
    quint64 Lt = 0, Gt = 0, Dq = 0, Sq = 0, Eq = 0;
};

inline TMarks MarksAt(const char *AData, qint64 AAt, qint64 ASize)
{
    TMarks m;
#if defined(__SSE2__)
    if (ASize - AAt >= 64) {
        const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), dq = _mm_set1_epi8('"'),
                      sq = _mm_set1_epi8('\''), eq = _mm_set1_epi8('=');
        const auto bits = [](__m128i AV, __m128i AC) {
            return quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(AV, AC))));
        };
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(AData + AAt + 16 * k));
            m.Lt |= bits(v, lt) << (16 * k);
            m.Gt |= bits(v, gt) << (16 * k);
            m.Dq |= bits(v, dq) << (16 * k);
            m.Sq |= bits(v, sq) << (16 * k);
            m.Eq |= bits(v, eq) << (16 * k);
        }
        return m;
    }
#endif
    const qint64 n = std::min<qint64>(64, ASize - AAt);
    for (qint64 k = 0; k < n; ++k) {
        const quint64 bit = quint64(1) << k;
        switch (AData[AAt + k]) {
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
        case '=':
            m.Eq |= bit;
            break;
        default:
            break;
        }
    }
    return m;
}

// One pass over a text, 64 bytes at a time: the marks of a block tell where markup starts ('<',
// which neither text nor a well-formed quoted value holds), where a tag ends (an unquoted '>'),
// its attributes (an unquoted '=') and its values (between quotes); comments, CDATA sections,
// instructions and declarations are stepped over whole. What it counts is what the parser
// builds: elements, attributes, pieces of text that are not blank, comments and instructions.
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
        Open.reserve(64);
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
        Open.reserve(64);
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
              DepthBase(ADepthBase), Begin(ABegin)
        {
        }
        const TXmlLimits *L;
        qint64 MaxNodes;
        qint64 MaxValue;
        qint64 MaxValueTotal;
        int DepthBase; // open elements outside it
        qint64 Begin;
        bool TextCounts = true; // its text is held with its tree
        qint64 Nodes = 0;
        qint64 NodeBytes = 0;
        qint64 Values = 0;
        qint64 LongValues = 0;
    };
    struct TOpen {
        qint64 Name; // where its name starts
        qint64 Text;
        qint64 Max; // -1 until asked
    };
    enum class TStop { End, Over, Malformed, Cannot, RootEnded };

    std::string NameAt(qint64 AAt) const
    {
        qint64 end = AAt;
        while (end < N && !IsNameEnd(D[end]))
            ++end;
        return std::string(D + AAt, size_t(end - AAt));
    }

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
    bool AddNodes(int ACount, qint64 ABytes)
    {
        S->NodeBytes += ACount * ABytes;
        S->Nodes += ACount;
        return S->Nodes <= S->MaxNodes;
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

    bool Blank(qint64 AFrom, qint64 ATo) const
    {
        for (qint64 c = AFrom; c < ATo; ++c)
            if (!IsSpace(D[c]))
                return false;
        return true;
    }
    // A piece of text the parser keeps (one that is not only blanks, or a CDATA section) inside the
    // innermost open element; outside the root it is an error the parser reports.
    TStop Kept(qint64 AFrom, qint64 ATo)
    {
        if (!AddNode(XmlNodeBytes))
            return NodesOver();
        if (Open.empty())
            return TStop::End;
        const qint64 size = ATo - AFrom;
        if (!AddValue(size))
            return ValuesOver();
        TOpen &open = Open.back();
        open.Text += size;
        if (open.Text <= S->MaxValue)
            return TStop::End;
        // Only a long text asks whether its element may have one.
        if (open.Max < 0)
            open.Max = ValueLimit(open.Name, NameLength(open.Name));
        return open.Text <= open.Max ? TStop::End : ValueOver(open.Name, open.Text, open.Max);
    }

    // An attribute's value between AFrom and ATo; AEq is its '=', -1 when there was none.
    TStop Value(qint64 AFrom, qint64 ATo, qint64 AEq, qint64 ATag)
    {
        const qint64 size = ATo - AFrom;
        if (!AddValue(size))
            return ValuesOver();
        if (size <= S->MaxValue)
            return TStop::End;
        qint64 name = ATag + 1;
        if (AEq >= 0) {
            // The attribute's name: the word before the "=".
            qint64 e = AEq;
            while (e > ATag && IsSpace(D[e - 1]))
                --e;
            name = e;
            while (name > ATag && !IsSpace(D[name - 1]) && D[name - 1] != '"' && D[name - 1] != '\'')
                --name;
            const qint64 max = ValueLimit(name, e - name);
            return size <= max ? TStop::End : ValueOver(name, size, max);
        }
        return ValueOver(name, size, S->MaxValue);
    }

    // The '<' of a start tag at AAt.
    TStop StartTag(qint64 AAt)
    {
        if (Children != nullptr && Open.size() == 1)
            BeginChild(AAt);
        if (!AddNode(XmlNodeBytes))
            return NodesOver();
        if (S->L->MaxDepth > 0 && qsizetype(Open.size()) + 1 - S->DepthBase > S->L->MaxDepth)
            return Over(
                QStringLiteral("вложенность элементов XML глубже допустимых %1 уровней").arg(S->L->MaxDepth));
        Open.push_back(TOpen{AAt + 1, 0, -1});
        return TStop::End;
    }

    // An element has ended with the '>' at AAt.
    TStop Closed(qint64 AAt)
    {
        Open.pop_back();
        if (Children == nullptr)
            return TStop::End;
        if (Open.size() == 1)
            return EndChild(AAt + 1);
        return TStop::End;
    }

    // The end tag from ATag to its '>' at AAt.
    TStop EndTag(qint64 ATag, qint64 AAt)
    {
        if (Open.empty())
            return Children != nullptr ? TStop::Cannot : TStop::End;
        if (Children != nullptr && Open.size() == 1)
            return NameAt(ATag + 2) == Root && !Children->empty() ? TStop::RootEnded : TStop::Cannot;
        return Closed(AAt);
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
        std::string name = NameAt(child.Begin + 1);
        if (name.empty())
            return TStop::Cannot;
        // Its entry, twice over while the list grows, and its name where the entry cannot hold it.
        const qint64 bytes = qint64(2 * sizeof(TXmlFileChildren::TChild)) +
                             (name.size() < sizeof(TXmlFileChildren::TChild) ? 0 : qint64(name.size()) + 1);
        Children->push_back(
            TXmlFileChildren::TChild{std::move(name),
                                     child.Begin,
                                     AEnd - child.Begin,
                                     {AEnd - child.Begin + child.NodeBytes, child.LongValues}});
        S = &FileScope;
        ChildScope.reset();
        return AddNode(bytes) ? TStop::End : NodesOver();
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
        if (AScope.L->MaxTreeBytes > 0 && text + AScope.NodeBytes > AScope.L->MaxTreeBytes) {
            Over(QStringLiteral("документ XML занял бы в памяти больше допустимых %1")
                     .arg(SizeText(AScope.L->MaxTreeBytes)));
            return false;
        }
        return true;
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

    // Hands back the pages of a mapped text that lie well behind AAt.
    void Release(qint64 AAt)
    {
#if defined(MADV_DONTNEED)
        constexpr qint64 Window = 16 * MiB;
        if (!ReleaseBehind || AAt - Released < 2 * Window)
            return;
        const qint64 page = qint64(sysconf(_SC_PAGESIZE));
        const qint64 to = (AAt - Window) / page * page;
        madvise(const_cast<char *>(D) + Released, size_t(to - Released), MADV_DONTNEED);
        Released = to;
#else
        Q_UNUSED(AAt);
#endif
    }

    // Scans from the '<' or text at AFrom to where it stops.
    TStop Run(qint64 AFrom)
    {
        enum class TState { Text, Tag, Quoted, EndTag };
        TState state = TState::Text;
        qint64 textStart = AFrom;
        // The text from textStart up to here is only blanks; -1 once it holds more. Each byte of a
        // text is looked at once: the pages of a long text may have gone back meanwhile.
        qint64 blankTo = AFrom;
        qint64 tag = -1;   // the '<' of the tag being read
        qint64 value = -1; // the first byte of the quoted value being read
        qint64 eq = -1;    // the '=' of the attribute being read
        char quote = 0;
        TStop stop = TStop::End;
        for (qint64 i = AFrom; i < N;) {
            const TMarks m = MarksAt(D, i, N);
            qint64 next = i + 64;
            for (int pos = 0; pos < 64;) {
                const quint64 ahead = ~quint64(0) << pos;
                if (state == TState::Text) {
                    const quint64 lt = m.Lt & ahead;
                    if (lt == 0) {
                        if (blankTo >= 0) {
                            const qint64 end = std::min(i + 64, N);
                            blankTo = Blank(std::max(blankTo, i), end) ? end : -1;
                        }
                        break;
                    }
                    const qint64 at = i + __builtin_ctzll(lt);
                    if (at > textStart && (blankTo < 0 || !Blank(blankTo, at)) &&
                        (stop = Kept(textStart, at)) != TStop::End)
                        return stop;
                    if (at + 1 >= N)
                        return Malformed(at);
                    const char kind = D[at + 1];
                    if (kind == '!' || kind == '?') {
                        qint64 after = -1;
                        stop = Special(at, after);
                        if (stop == TStop::Malformed)
                            return Malformed(at);
                        if (stop != TStop::End)
                            return stop;
                        textStart = blankTo = after;
                        next = after;
                        break;
                    }
                    tag = at;
                    if (kind == '/') {
                        state = TState::EndTag;
                        pos = int(at - i) + 2;
                    } else {
                        if ((stop = StartTag(at)) != TStop::End)
                            return stop;
                        eq = -1;
                        state = TState::Tag;
                        pos = int(at - i) + 1;
                    }
                } else if (state == TState::Tag) {
                    const quint64 dq = m.Dq & ahead;
                    const quint64 sq = m.Sq & ahead;
                    if ((dq == 0 || sq == 0) && S->MaxValue >= 64) {
                        // One kind of quote in play: the bytes inside quoted values (the opening
                        // quote with them) are those after an odd number of quotes. A value that
                        // starts and ends within the block is shorter than any value limit, so the
                        // tag's attributes and values are counted at once.
                        const quint64 quotes = dq | sq;
                        quint64 inside = quotes;
                        for (int shift = 1; shift < 64; shift *= 2)
                            inside ^= inside << shift;
                        const quint64 ends = (m.Gt | m.Lt) & ahead & ~inside;
                        quint64 span =
                            ends != 0 ? ahead & ((quint64(1) << __builtin_ctzll(ends)) - 1) : ahead;
                        const quint64 eqs = m.Eq & span & ~inside;
                        int openAt = -1; // the quote of a value still open at the block's end
                        if (ends == 0 && inside >> 63 != 0) {
                            openAt = 63 - __builtin_clzll(quotes);
                            span &= (quint64(1) << openAt) - 1;
                        }
                        const quint64 values = inside & span;
                        if (eqs != 0) {
                            if (!AddNodes(BitCount(eqs), XmlAttributeBytes))
                                return NodesOver();
                            if (const quint64 before = eqs & span)
                                eq = i + 63 - __builtin_clzll(before);
                        }
                        if (values != 0 && !AddValue(BitCount(values & ~quotes)))
                            return ValuesOver();
                        if (ends == 0) {
                            if (openAt >= 0) {
                                quote = D[i + openAt];
                                value = i + openAt + 1;
                                state = TState::Quoted;
                            }
                            break;
                        }
                        const qint64 at = i + __builtin_ctzll(ends);
                        if (D[at] == '<')
                            return Malformed(tag + 1);
                        if (D[at - 1] == '/' && at - 1 > tag && (stop = Closed(at)) != TStop::End)
                            return stop;
                        state = TState::Text;
                        textStart = blankTo = at + 1;
                        pos = int(at - i) + 1;
                        continue;
                    }
                    const quint64 marks = (m.Gt | m.Lt | m.Dq | m.Sq | m.Eq) & ahead;
                    if (marks == 0)
                        break;
                    const qint64 at = i + __builtin_ctzll(marks);
                    const char c = D[at];
                    if (c == '>') {
                        if (D[at - 1] == '/' && at - 1 > tag && (stop = Closed(at)) != TStop::End)
                            return stop;
                        state = TState::Text;
                        textStart = blankTo = at + 1;
                    } else if (c == '=') {
                        if (!AddNode(XmlAttributeBytes))
                            return NodesOver();
                        eq = at;
                    } else if (c == '<') {
                        return Malformed(tag + 1);
                    } else {
                        quote = c;
                        value = at + 1;
                        state = TState::Quoted;
                    }
                    pos = int(at - i) + 1;
                } else if (state == TState::Quoted) {
                    const quint64 q = (quote == '"' ? m.Dq : m.Sq) & ahead;
                    if (q == 0)
                        break;
                    const qint64 at = i + __builtin_ctzll(q);
                    if ((stop = Value(value, at, eq, tag)) != TStop::End)
                        return stop;
                    eq = -1;
                    state = TState::Tag;
                    pos = int(at - i) + 1;
                } else {
                    const quint64 gt = m.Gt & ahead;
                    if (gt == 0)
                        break;
                    const qint64 at = i + __builtin_ctzll(gt);
                    if ((stop = EndTag(tag, at)) != TStop::End)
                        return stop;
                    state = TState::Text;
                    textStart = blankTo = at + 1;
                    pos = int(at - i) + 1;
                }
            }
            i = next;
            Release(i);
        }
        if (state == TState::Text) {
            if (N > textStart && (blankTo < 0 || !Blank(blankTo, N)) &&
                (stop = Kept(textStart, N)) != TStop::End)
                return stop;
            return Children != nullptr ? TStop::Cannot : TStop::End;
        }
        return Malformed(state == TState::Quoted ? value : tag + 1);
    }

    TStop Malformed(qint64 AFrom)
    {
        return Rest(AFrom);
    }

    const char *D;
    const qint64 N;
    TScope FileScope;
    std::optional<TScope> ChildScope;
    TScope *S;
    std::vector<TOpen> Open;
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
