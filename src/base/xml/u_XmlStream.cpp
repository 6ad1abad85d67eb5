#include "base/xml/u_XmlStream.h"

#include "base/u_Errors.h"

#include <algorithm>
#include <cstring>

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

void TXmlStream::Reserve(size_t ABytes)
{
    FOut.reserve(ABytes);
}

std::string TXmlStream::TakeData()
{
    std::string data;
    data.swap(FOut);
    return data;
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
