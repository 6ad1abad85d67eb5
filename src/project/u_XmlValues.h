#pragma once
// What the project's documents (the project description "fireModel.xml", the fire-plan clipboard
// and the individual-flow result file) share over the general XML helpers: the reading context
// with its floor count and messages, and the attribute groups of identities, plan objects,
// outlines and calculation stamps. Unreadable values give the default, as the helpers do.
// GUI thread only.
#include "base/xml/u_XmlValues.h"

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct TXmlCost;
class TClonableObject;
class TXqGraphicObject;
class TXqPolygonObject;
class TResultInfo;

// ---- Reading context --------------------------------------------------------------------------

// The most the objects of one document may take in memory together (see TXmlObjectKind) with the
// tree alive while they are read and the strings made of its long values (TXmlReadContext::
// ChargeTree): 1.35 times the 190 MB of the largest real project by this measure (154 MB of objects,
// a variant's tree of 37 MB). Measured, a description read to this budget takes at most 231 MB above
// the idle program, one refused at it 245 MB (u_FireModelXml.h).
constexpr qint64 MaxDocumentObjectBytes = qint64(256) << 20;

// What a reader needs besides the document: the floor count that floor indexes are kept within,
// where dropped entries are reported (Russian texts), and what the objects read so far take.
class TXmlReadContext {
public:
    // Floor indexes read are kept within 0 .. FloorCount - 1; no limit while 0.
    int FloorCount = 0;
    // Calculation points read so far in the variant (they are counted over all its rooms).
    mutable int CalcPointsRead = 0;
    // What the objects read so far take in memory, about, and the most they may take.
    mutable qint64 ObjectBytes = 0;
    qint64 MaxObjectBytes = MaxDocumentObjectBytes;
    QStringList Messages;
    std::function<void(const QString &)> OnMessage;

    void Warn(const QString &AText);
    int ClampFloor(qint64 AFloor) const;
    // Adds ABytes to what the objects take; EQvError when that is more than MaxObjectBytes.
    void Charge(qint64 ABytes) const;
    // A tree about to be read from: its own bytes while it lives, and twice its long values for good
    // (the strings made of them). Freed gives the tree's bytes back.
    void ChargeTree(const TXmlCost &ACost) const;
    void TreeFreed(const TXmlCost &ACost) const;
};

// ---- Object counts --------------------------------------------------------------------------------

// A kind of object of the project's documents: the element of one object, the most a file may hold
// of them and what one takes in memory once read (measured, rounded up: its object and its share of
// the tree it is read from). The limits are ten times the largest real project (20 floors; in each
// of its 11 variants 5,000 rooms, 2,500 calculation points, 8,000 doors and a path network of 10,000
// nodes and segments), rounded up: a file over one is refused by its count, before an object of the
// kind is made. Rooms, doors, points, nodes, segments and persons are counted per variant, and all
// objects of a document together by what they take (TXmlReadContext::Charge).
struct TXmlObjectKind {
    const char *Element;
    const char *Plural; // Russian: "этажей"
    int Max;
    qint64 Bytes;
};
namespace xmlobjects {
inline constexpr TXmlObjectKind Floors{"Floor", "этажей", 200, 4096};
inline constexpr TXmlObjectKind Variants{"FireModel", "вариантов модели", 200, 256 * 1024};
inline constexpr TXmlObjectKind Rooms{"Room", "помещений", 50'000, 700};
inline constexpr TXmlObjectKind RoomUnions{"RoomUnion", "объединений помещений", 50'000, 720};
inline constexpr TXmlObjectKind Doors{"Door", "проёмов", 80'000, 300};
inline constexpr TXmlObjectKind CalcPoints{"CalcPoint", "расчётных точек", 50'000, 250};
inline constexpr TXmlObjectKind Nodes{"Node", "узлов сети путей эвакуации", 100'000, 380};
inline constexpr TXmlObjectKind Segments{"Area", "участков пути", 100'000, 360};
inline constexpr TXmlObjectKind Persons{"Person", "людей", 200'000, 380};
inline constexpr TXmlObjectKind PersonGroups{"PersonGroup", "групп людей", 200'000, 220};
// A vertex of an outline (QPolygon).
inline constexpr qint64 VertexBytes = 8;
} // namespace xmlobjects

// Holds ACount objects of AKind (with AAlready of the kind counted before them) to AKind.Max and
// charges what the ACount take to AContext; EQvError naming the kind, the count and the limit, or
// the memory they would take, when over.
void XmlCheckObjectCount(qint64 ACount, const TXmlObjectKind &AKind, const TXmlReadContext &AContext,
                         qint64 AAlready = 0);
// The children of AList that are objects of AKind (their element's name in any letter case; an
// element of another name is no object), counted and checked (XmlCheckObjectCount, with AAlready
// objects of the kind counted before) when made, before any of them is read.
class TXmlObjects {
public:
    TXmlObjects(pugi::xml_node AList, const TXmlObjectKind &AKind, const TXmlReadContext &AContext,
                int AAlready = 0);
    int Count() const { return FCount; }
    // Calls AProc for every one of them in document order.
    template <typename F> void ForEach(F AProc) const
    {
        XmlForEachElement(FList, [&](pugi::xml_node AChild) {
            if (XmlNameIs(AChild, FKind.Element))
                AProc(AChild);
        });
    }

private:
    pugi::xml_node FList;
    const TXmlObjectKind &FKind;
    int FCount = 0;
};

// ---- Objects written ------------------------------------------------------------------------------

// What a document being written will hold by its reader's measure: the writer of each object list
// records the list's count (XmlTallyObjects) and of each outline its vertices (XmlTallyBytes) while a
// TXmlTallyScope is alive on its thread, each in the part (the child of the root) it is written in.
// Charge gives a part to the reader's own count and budget (XmlCheckObjectCount,
// TXmlReadContext::Charge) in the written order, so that a save refuses before writing what the
// open would refuse. Recording is a few additions per list; nothing is recorded without a scope.
class TXmlObjectTally {
public:
    // A child of the root named AName begins: what is recorded from now on is its own.
    void BeginPart(const char *AName);
    void Objects(const TXmlObjectKind &AKind, qint64 ACount, qint64 AAlready);
    void Bytes(qint64 ABytes) { FPending += ABytes; }
    // The objects of AKind recorded so far in the current part.
    qint64 InPart(const TXmlObjectKind &AKind) const;
    int PartCount() const { return int(FParts.size()); }
    const std::string &PartName(int APart) const { return FParts[size_t(APart)].Name; }
    // EQvError as the reader's: the part's objects over a count, or AContext over its budget.
    void Charge(int APart, const TXmlReadContext &AContext) const;

private:
    struct TList {
        const TXmlObjectKind *Kind;
        qint64 Already;
        qint64 Count;
        qint64 BytesBefore; // the vertices written since the list before
    };
    struct TPart {
        std::string Name;
        size_t First = 0;     // its first list
        qint64 LastBytes = 0; // the vertices written after its last list
    };
    void ClosePart();
    std::vector<TList> FLists;
    std::vector<TPart> FParts;
    std::vector<std::pair<const TXmlObjectKind *, qint64>> FInPart;
    qint64 FPending = 0;
};
// Makes ATally the one the writers of this thread record into while it lives.
class TXmlTallyScope {
public:
    explicit TXmlTallyScope(TXmlObjectTally *ATally);
    ~TXmlTallyScope();
    TXmlTallyScope(const TXmlTallyScope &) = delete;
    TXmlTallyScope &operator=(const TXmlTallyScope &) = delete;

private:
    TXmlObjectTally *FBefore;
};
// Records ACount objects of AKind written in one list (AAlready of the kind counted with them, as the
// reader counts them), when a tally is being made on this thread.
void XmlTallyObjects(const TXmlObjectKind &AKind, qint64 ACount, qint64 AAlready = 0);
// The same for objects counted over the whole part (the variant), such as calculation points.
void XmlTallyPartObjects(const TXmlObjectKind &AKind, qint64 ACount);
void XmlTallyPart(const char *AName);
// The tally of this thread, nullptr when none is being made.
TXmlObjectTally *XmlCurrentTally();

// AName when it is bare; otherwise empty, with a message.
QString XmlSafeFileName(const QString &AName, TXmlReadContext &AContext);

// ---- Shared attribute groups ------------------------------------------------------------------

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
// Child elements "DateTimeOfCalc" and "FirstDateTime" holding date-time texts; the writer returns
// the element for what a caller adds to it.
TXmlOut XmlWriteResultInfo(TXmlOut AParent, const char *AName, const TResultInfo *AInfo);
void XmlReadResultInfo(pugi::xml_node AParent, const char *AName, TResultInfo *AInfo);
