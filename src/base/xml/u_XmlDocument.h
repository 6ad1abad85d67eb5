#pragma once
// Whole documents: creating, printing, saving, parsing and loading them; a large document written
// piece by piece into a file, and one read a child of the root at a time.
// The parser never processes a DOCTYPE and never resolves external entities: documents come
// from outside (files, the clipboard) and are untrusted.
// One thread per object, unless a function says otherwise.
#include "base/xml/u_XmlStream.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---- What a document may become ----------------------------------------------------------------

// The bounds of a document read from outside. Every recursive walk of a tree takes one call a
// level, and the tree takes the text it points into and XmlNodeBytes for each element, piece of
// text, comment or instruction, XmlAttributeBytes for each attribute; so the text is measured
// against these before any tree is built (XmlOverLimits). Each reader passes the bounds of its own
// kind of document, set from the largest real one and from what the reader may cost. A bound of 0
// is no bound.
constexpr qint64 XmlNodeBytes = 64;
constexpr qint64 XmlAttributeBytes = 40;
struct TXmlLimits {
    qint64 MaxBytes = 0;      // the whole text
    qint64 MaxNodes = 0;      // elements, attributes, pieces of text, comments and instructions
    int MaxDepth = 0;         // elements inside elements, the root at 1
    qint64 MaxValueBytes = 0; // one element's text (its pieces together) or one attribute's value
    // Elements and attributes (any letter case; "*Rtf" ends, "Rtf*" starts so) whose value may
    // reach MaxLongValueBytes instead: pictures, rich text, documents kept as text.
    std::span<const char *const> LongValueNames = {};
    qint64 MaxLongValueBytes = 0;
    // What the tree takes: the text and its nodes at the bytes above.
    qint64 MaxTreeBytes = 0;
    // All values together, which is what the strings a reader makes of them may take.
    qint64 MaxValueTotalBytes = 0;
};
// What a measured text takes once parsed: its tree (the text and its nodes at the bytes above), and
// its values of XmlLongValue bytes or more together, which strings made of them may take well beyond
// the objects holding them (a short value is as much as an object's own fields).
constexpr qint64 XmlLongValue = 64;
struct TXmlCost {
    qint64 Tree = 0;
    qint64 LongValues = 0;
};
// A size as a user reads it ("3 МБ", "12 КБ", "100 байт"), rounded up so that a value just over a
// limit never reads as the limit.
QString XmlSizeText(qint64 ABytes);
// For documents of no kind of their own (settings, dictionaries, small exchange files): 256 MB of
// text, 4 million nodes (a tree of about 250 MB), 256 levels, any value up to the whole text.
const TXmlLimits &XmlDefaultLimits();
// Why the text exceeds ALimits, in Russian and without a file's name; empty when it keeps to
// them. One pass over the text, nothing built. A text that is not well-formed is measured as far
// as it can be and counted with every "<" and "=" after that, so that what a parser builds of it
// before it fails is bounded too. ACost, when given, receives what the text takes once parsed.
QString XmlOverLimits(const char *AData, size_t ASize, const TXmlLimits &ALimits, TXmlCost *ACost = nullptr);
// Why a reader that takes AData a child of the root at a time (TXmlFileChildren, each child held to
// AChildLimits, the whole to AFileLimits) and the whole when it cannot be split would refuse it, in
// Russian and without a file's name ("элемент «X»: ..." for a child); empty when it would read it.
// AMeasure, when given, receives what that reader's trees would take of the text it would read.
struct TXmlChildrenMeasure;
QString XmlChildrenOverLimits(const char *AData, size_t ASize, const TXmlLimits &AChildLimits,
                              const TXmlLimits &AFileLimits, TXmlChildrenMeasure *AMeasure = nullptr);
// The measuring pass takes 64 bytes at a time, with the processor's wider instructions where it has
// them. False keeps it to the baseline instructions until set back, for tests that compare the two;
// returns the previous setting.
bool XmlAllowWideScan(bool AAllow);
// Parses AData (ASize bytes) into ADoc with AFlags when it keeps to ALimits: the reason it is
// refused otherwise (over the limits, or not well-formed), in Russian; empty when parsed. The
// buffer is copied: ADoc does not point into it.
QString XmlParseWithin(pugi::xml_document &ADoc, const char *AData, size_t ASize, unsigned AFlags,
                       const TXmlLimits &ALimits);
// The same parsing AData where it stands: ADoc points into it, which must outlive ADoc's tree.
QString XmlParseInPlaceWithin(pugi::xml_document &ADoc, char *AData, size_t ASize, unsigned AFlags,
                              const TXmlLimits &ALimits);

// ---- Documents --------------------------------------------------------------------------------

// A new document with the declaration version "1.0", encoding "utf-8".
void XmlInitDocument(pugi::xml_document &ADoc);
// UTF-8 bytes without a byte-order mark; readable layout indents with one tab per level.
QByteArray XmlDocumentBytes(const pugi::xml_document &ADoc, bool AReadable);
// Writes AText, a document the program reads back with ALimits (its reader's), through a
// temporary file in the same folder. What is written reads back: the text is measured first as
// the reader measures it, and one the reader would refuse raises EQvError naming the file and the
// bound (XmlWriteRefusal), the old file left as it was; so does a file that cannot be written,
// saying that a file that was there is left as it was.
void XmlWriteDocument(const QString &AFileName, std::string_view AText, const TXmlLimits &ALimits);
// The same for a tree, in the readable layout.
void XmlSaveDocument(const pugi::xml_document &ADoc, const QString &AFileName, const TXmlLimits &ALimits);
// The refusal of a write whose text the reader would refuse for AReason (XmlOverLimits).
QString XmlWriteRefusal(const QString &AFileName, const QString &AReason);
// A readable document written piece by piece into a file through a temporary file in the same
// folder, so that a large document never has to be held in memory whole. EQvError on any
// failure; nothing replaces the old file unless Commit succeeds.
class TXmlFileWriter {
public:
    explicit TXmlFileWriter(const QString &AFileName);
    ~TXmlFileWriter();
    TXmlFileWriter(const TXmlFileWriter &) = delete;
    TXmlFileWriter &operator=(const TXmlFileWriter &) = delete;

    // The declaration and the start tag of the root element; the children of the returned
    // element reach the file as they are closed.
    TXmlOut Begin(const char *ARootName);
    // Closes the root element and replaces the file.
    void Commit();

private:
    class TImpl;
    std::unique_ptr<TImpl> d;
};

// The parser's reason in Russian, for messages a user reads.
QString XmlParseErrorText(const pugi::xml_parse_result &AResult);
// Parses AData; EQvError with a Russian text when it is not a well-formed document or exceeds
// ALimits.
void XmlParseDocument(pugi::xml_document &ADoc, const QByteArray &AData,
                      const TXmlLimits &ALimits = XmlDefaultLimits());
// Reads and parses the file; EQvError naming the file when it is no regular file, is larger than
// ALimits.MaxBytes (refused unread), cannot be read or parsed, or exceeds the other limits. Peak
// memory is the text and, for an accepted document, its tree; ACost, when given, receives what
// they take.
void XmlLoadDocument(pugi::xml_document &ADoc, const QString &AFileName,
                     const TXmlLimits &ALimits = XmlDefaultLimits(), TXmlCost *ACost = nullptr);
// The same for callers that name the file themselves: the reason it is refused, in Russian and
// without the file's name; empty when read.
QString XmlLoadWithin(pugi::xml_document &ADoc, const QString &AFileName, const TXmlLimits &ALimits);

// A large document read one child of the root at a time, so that its whole tree (several times
// the size of the text) is never built. Split() maps the file, finds the root's child elements and
// measures the text in the same pass; it refuses (false) anything it cannot split with certainty:
// a file that cannot be mapped, another encoding than UTF-8, a DOCTYPE, a root without children, a
// text that is not well-formed as far as the split can tell. A refused or failed split means the
// caller parses the file whole, which also gives the exact error for a malformed file. Pages of the
// mapped file are handed back once they have been seen: at most 34 MB of it are held at a time.
class TXmlFileChildren {
public:
    struct TChild {
        std::string Name;
        qint64 Offset = 0;
        qint64 Size = 0;
        TXmlCost Cost; // parsed alone
    };

    // Each child is held to AChildLimits (its text, nodes, tree and values; its depth counted from
    // the child at 1); the file to AFileLimits: its size, its values together, and the split itself
    // (the root, its attributes and text, and one node for each child) to its nodes and tree, checked
    // as each child is added to the list.
    TXmlFileChildren(const QString &AFileName, const TXmlLimits &AChildLimits = XmlDefaultLimits(),
                     const TXmlLimits &AFileLimits = {});
    ~TXmlFileChildren();
    TXmlFileChildren(const TXmlFileChildren &) = delete;
    TXmlFileChildren &operator=(const TXmlFileChildren &) = delete;

    // EQvError naming the file, or the child and its reason, when the text exceeds the limits.
    bool Split();
    const std::vector<TChild> &Children() const { return FChildren; }
    // What the split holds while it lives, as the file's tree bound counts it: its list of children.
    qint64 ListBytes() const { return FListBytes; }
    // The children's elements: the exact name, else another letter case.
    static int Find(const std::vector<TChild> &AChildren, const char *AName);
    // The first child named AName: the exact name, else another letter case; -1 when none.
    int Find(const char *AName) const;
    // A parsed child: the tree points into its own copy of the text, so the two go together.
    struct TParsed {
        pugi::xml_document Doc;
        std::string Text;
    };
    // Parses the child into AInto, whose document element it becomes (the earlier content is
    // gone); the split has measured it. False when the text of the child is not well-formed.
    // Different TParsed objects may be filled from several threads at once.
    bool Parse(int AIndex, TParsed &AInto) const;

private:
    class TImpl;
    std::unique_ptr<TImpl> d;
    TXmlLimits FLimits;
    TXmlLimits FFileLimits;
    std::vector<TChild> FChildren;
    qint64 FListBytes = 0;
};

// What XmlChildrenOverLimits found: read a child at a time (Split), the children and the split's
// list (TXmlFileChildren::Children, ListBytes); else the whole text's tree (Whole).
struct TXmlChildrenMeasure {
    bool Split = false;
    std::vector<TXmlFileChildren::TChild> Children;
    qint64 ListBytes = 0;
    TXmlCost Whole;
};
