#pragma once
// Where the writers put elements: a node of a pugixml tree, or text streamed straight out, byte
// for byte what pugixml prints for the same tree.
// One thread per stream; different streams may be used from different threads.
#include <QtGlobal>

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TXmlStream;

// Where a writer puts an element: a node of a pugixml tree, or an element being written as text
// by a TXmlStream (a large document is never built as a tree: that costs seconds and gigabytes).
// Both give the same bytes. A streamed element takes attributes until it is closed, which
// happens when an element is appended to it or to one of its ancestors.
class TXmlOut {
public:
    TXmlOut() = default;
    TXmlOut(pugi::xml_node ANode) : FNode(ANode) {}
    TXmlOut(TXmlStream *AStream, int ALevel, quint64 ASerial)
        : FStream(AStream), FLevel(ALevel), FSerial(ASerial)
    {
    }

    explicit operator bool() const { return FStream != nullptr || bool(FNode); }
    TXmlOut append_child(const char *AName) const;
    // AValue is plain text; it is escaped as the tree printer escapes it.
    void AppendAttribute(const char *AName, const char *AValue, size_t ALength) const;
    // The element's only content: text.
    void SetText(const char *AText) const;

private:
    pugi::xml_node FNode;
    TXmlStream *FStream = nullptr;
    int FLevel = 0;
    quint64 FSerial = 0;
};

// A document written straight as text, byte for byte what pugixml prints for the same tree
// (readable: one tab per level; compact: no layout). Text goes to the sink once enough of it is
// final.
class TXmlStream {
public:
    using TSink = std::function<void(const char *, size_t)>;
    // Without a sink the whole text stays in Data().
    explicit TXmlStream(bool AReadable, TSink ASink = {});
    ~TXmlStream();
    TXmlStream(const TXmlStream &) = delete;
    TXmlStream &operator=(const TXmlStream &) = delete;

    // The declaration version "1.0", encoding "utf-8".
    void Declaration();
    // The document: top-level elements are appended to it.
    TXmlOut Document();
    // A top-level element whose start tag is written at once (it takes no attributes), so that
    // its children go to the sink as they close instead of gathering in memory.
    TXmlOut BeginStreamedRoot(const char *AName);
    // Closes every open element and hands the rest of the text to the sink.
    void Finish();
    // The text not yet handed to a sink.
    const std::string &Data() const;
    // Room for ABytes of text taken at once, so that a large text is not moved as it grows.
    void Reserve(size_t ABytes);
    // Hands the text over (after Finish), leaving the stream empty.
    std::string TakeData();

private:
    friend class TXmlOut;
    struct TLevel;
    void CloseAbove(int ALevel);
    void Close();
    TLevel &Level(int ALevel, quint64 ASerial);
    TXmlOut Open(int AParentLevel, const char *AName);
    void Flush(bool AAll);

    bool FReadable;
    TSink FSink;
    std::vector<std::unique_ptr<TLevel>> FLevels;
    std::string FOut;
    size_t FFlushed = 0; // bytes already handed to the sink
    int FTop = 0;
    quint64 FSerial = 0;
};
