#pragma once
// The value encodings and attribute groups shared by the project description "fireModel.xml",
// the fire-plan clipboard and the individual-flow result file: reals to six significant digits,
// booleans, date-times, identity and plan-object attributes, outlines, points and calculation
// stamps. Names are matched without regard to letter case on reading; a missing, empty or
// unreadable value gives the default the caller passes.
// The parser never processes a DOCTYPE and never resolves external entities: documents come
// from outside (files, the clipboard) and are untrusted.
// GUI thread only (the codec functions are pure and may be called from any thread).
#include "base/u_DateTime.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TClonableObject;
class TXqGraphicObject;
class TXqPolygonObject;
class TResultInfo;
struct TFloatRect;

// ---- Values ---------------------------------------------------------------------------------

// Six significant digits, "." as decimal point, no leading zero below 1, exponent form below
// 0.01 and from 1e8 (0.5 -> ".5", 0.005 -> "5E-3", 123456789 -> "1.23457E8").
QString XmlRealToText(double AValue);
// The same into a buffer of at least 32 characters; returns the length written.
int XmlRealToChars(double AValue, char *ABuffer);
// Standard real text with "." (the writer's forms included); false for anything else,
// non-finite values included.
bool XmlTextToReal(const char *AText, double &AValue);
bool XmlTextToInt(const char *AText, qint64 &AValue);
// "true"/"false" in any case, or an integer (0 false).
bool XmlTextToBool(const char *AText, bool &AValue);
// "yyyy-mm-ddThh:nn:ssZ" of the stored clock time, without conversion or fraction.
QString XmlDateTimeToText(TDateTime AValue);
// Fixed positions; a zone suffix is ignored, any fault gives ADefault.
TDateTime XmlTextToDateTime(const QString &AText, TDateTime ADefault);

// ---- Nodes ------------------------------------------------------------------------------------

// The first child element named AName without regard to case.
pugi::xml_node XmlChild(pugi::xml_node ANode, const char *AName);
pugi::xml_attribute XmlAttr(pugi::xml_node ANode, const char *AName);
// While it lives, attribute lookups on nodes of ADoc that follow the written order cost one
// comparison. ADoc must outlive the scope and must not change while it lasts. Scopes nest.
class TXmlReadScope {
public:
    explicit TXmlReadScope(const pugi::xml_document &ADoc);
    ~TXmlReadScope();
    TXmlReadScope(const TXmlReadScope &) = delete;
    TXmlReadScope &operator=(const TXmlReadScope &) = delete;

private:
    // The document of the enclosing scope.
    pugi::xml_node FRoot;
};
bool XmlNameIs(pugi::xml_node ANode, const char *AName);
// Names compared without regard to (ASCII) letter case.
bool XmlSameName(const char *A, const char *B);
// Number of child elements.
int XmlElementCount(pugi::xml_node ANode);

// Calls AProc for every child element in document order.
template <typename F> void XmlForEachElement(pugi::xml_node ANode, F AProc)
{
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            AProc(child);
}

// ---- Output ---------------------------------------------------------------------------------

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

// ---- Attribute writers ------------------------------------------------------------------------

void XmlWriteInt(TXmlOut ANode, const char *AName, qint64 AValue);
void XmlWriteReal(TXmlOut ANode, const char *AName, double AValue);
void XmlWriteBool(TXmlOut ANode, const char *AName, bool AValue);
void XmlWriteText(TXmlOut ANode, const char *AName, const QString &AValue);
void XmlWriteDateTime(TXmlOut ANode, const char *AName, TDateTime AValue);

// ---- Attribute readers (ADefault when absent, empty or unreadable) ----------------------------

qint64 XmlReadInt(pugi::xml_node ANode, const char *AName, qint64 ADefault);
// Outside AMin..AMax gives ADefault too.
int XmlReadIntRange(pugi::xml_node ANode, const char *AName, int ADefault, int AMin, int AMax);
double XmlReadReal(pugi::xml_node ANode, const char *AName, double ADefault);
bool XmlReadBool(pugi::xml_node ANode, const char *AName, bool ADefault);
QString XmlReadText(pugi::xml_node ANode, const char *AName, const QString &ADefault = QString());
TDateTime XmlReadDateTime(pugi::xml_node ANode, const char *AName, TDateTime ADefault);

// ---- Reading context --------------------------------------------------------------------------

// What a reader needs besides the document: the floor count that floor indexes are kept within,
// and where dropped entries are reported (Russian texts).
class TXmlReadContext {
public:
    // Floor indexes read are kept within 0 .. FloorCount - 1; no limit while 0.
    int FloorCount = 0;
    QStringList Messages;
    std::function<void(const QString &)> OnMessage;

    void Warn(const QString &AText);
    int ClampFloor(qint64 AFloor) const;
};

// A file name read from a document: accepted only as a bare name (no folder part, no "." or
// "..", no drive, no control characters), so that nothing read can point outside the project
// folder. An empty name is accepted as empty.
bool IsBareFileName(const QString &AName);
// AName when it is bare; otherwise empty, with a message.
QString XmlSafeFileName(const QString &AName, TXmlReadContext &AContext);

// ---- Shared attribute groups ------------------------------------------------------------------

// "Index" of a list item.
void XmlWriteListIndex(TXmlOut ANode, int AIndex);
// "ID" only when set, "Name" only when not the default name, "InCalc" = false only when the
// object's own flag is off.
void XmlWriteIdentity(TXmlOut ANode, const TClonableObject *AObject);
// "InCalc" defaults to true; an older "IsIncludeToCalc" overrides it when present.
void XmlReadIdentity(pugi::xml_node ANode, TClonableObject *AObject);
// Identity, "Floor", "Level" (only when not 0).
void XmlWritePlanObject(TXmlOut ANode, const TXqGraphicObject *AObject);
void XmlReadPlanObject(pugi::xml_node ANode, TXqGraphicObject *AObject, const TXmlReadContext &AContext);
// Plan object plus "Bounds" with one "Point" per vertex.
void XmlWritePolygon(TXmlOut ANode, const TXqPolygonObject *AObject);
void XmlReadPolygon(pugi::xml_node ANode, TXqPolygonObject *AObject, const TXmlReadContext &AContext);
// A named child element with "X" and "Y".
void XmlWritePoint(TXmlOut AParent, const char *AName, const QPoint &APoint);
// False (APoint unchanged) when the element is absent; the current coordinates are the defaults.
bool XmlReadPoint(pugi::xml_node AParent, const char *AName, QPoint &APoint);
// "Left", "Top", "Right", "Bottop".
void XmlWriteFloatRect(TXmlOut AParent, const char *AName, const TFloatRect &ARect);
void XmlReadFloatRect(pugi::xml_node AParent, const char *AName, TFloatRect &ARect);
// Child points "topleft" and "bottomright"; valid only with both.
void XmlWriteIntRect(TXmlOut AParent, const char *AName, const QRect &ARect);
bool XmlReadIntRect(pugi::xml_node AParent, const char *AName, QRect &ARect);
// Child elements "DateTimeOfCalc" and "FirstDateTime" holding date-time texts; the writer returns
// the element for what a caller adds to it.
TXmlOut XmlWriteResultInfo(TXmlOut AParent, const char *AName, const TResultInfo *AInfo);
void XmlReadResultInfo(pugi::xml_node AParent, const char *AName, TResultInfo *AInfo);

// ---- Documents --------------------------------------------------------------------------------

// A new document with the declaration version "1.0", encoding "utf-8".
void XmlInitDocument(pugi::xml_document &ADoc);
// UTF-8 bytes without a byte-order mark; readable layout indents with one tab per level.
QByteArray XmlDocumentBytes(const pugi::xml_document &ADoc, bool AReadable);
// Writes through a temporary file in the same folder; EQvError when it cannot be written.
void XmlSaveDocument(const pugi::xml_document &ADoc, const QString &AFileName);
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

// Parses AData; EQvError with a Russian text when it is not a well-formed document.
void XmlParseDocument(pugi::xml_document &ADoc, const QByteArray &AData);
// Reads and parses the file; EQvError when it cannot be read or parsed.
void XmlLoadDocument(pugi::xml_document &ADoc, const QString &AFileName);

// A large document read one child of the root at a time, so that its whole tree (several times
// the size of the text) is never built. Split() maps the file and finds the root's child
// elements; it refuses (false) anything it cannot split with certainty: a file that cannot be
// mapped, another encoding than UTF-8, a DOCTYPE, a root without children. A refused or failed
// split means the caller parses the file whole, which also gives the exact error for a malformed
// file.
class TXmlFileChildren {
public:
    struct TChild {
        std::string Name;
        qint64 Offset = 0;
        qint64 Size = 0;
    };

    explicit TXmlFileChildren(const QString &AFileName);
    ~TXmlFileChildren();
    TXmlFileChildren(const TXmlFileChildren &) = delete;
    TXmlFileChildren &operator=(const TXmlFileChildren &) = delete;

    bool Split();
    const std::vector<TChild> &Children() const { return FChildren; }
    // The first child named AName: the exact name, else another letter case; -1 when none.
    int Find(const char *AName) const;
    // A parsed child: the tree points into its own copy of the text, so the two go together.
    struct TParsed {
        pugi::xml_document Doc;
        std::string Text;
    };
    // Parses the child into AInto, whose document element it becomes (the earlier content is
    // gone). False when the text of the child is not well-formed. Different TParsed objects may be
    // filled from several threads at once.
    bool Parse(int AIndex, TParsed &AInto) const;

private:
    class TImpl;
    std::unique_ptr<TImpl> d;
    std::vector<TChild> FChildren;
};
